#pragma once

#include "runtime/motion/psd/PsdImportRecords.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

// The reading steps of the PSD importer, over the whole file held as bytes. Every read
// checks the bytes left first and leaves the position unchanged when too few remain.
namespace Orvex::Native::Motion::Import
{

// The most bytes a PSD file may have.
inline constexpr std::uint64_t kPsdLargestFileBytes = 536'870'912;
// The most pixels one layer may have.
inline constexpr std::uint64_t kPsdLargestLayerPixels = 67'108'864;

class ByteReader
{
public:
    explicit ByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::size_t Position() const noexcept { return position_; }
    std::size_t Size() const noexcept { return bytes_.size(); }
    std::size_t Remaining() const noexcept { return position_ < bytes_.size() ? bytes_.size() - position_ : 0; }
    void Seek(std::size_t position) noexcept { position_ = position; }

    std::optional<std::uint8_t> ReadU8();
    std::optional<std::uint16_t> ReadU16();
    std::optional<std::uint32_t> ReadU32();
    std::optional<std::vector<std::uint8_t>> ReadBytes(std::size_t count);
    // A view of the next `count` bytes without moving; empty optional when too few.
    std::optional<std::basic_string_view<std::uint8_t>> Peek(std::size_t count) const;
    bool Skip(std::size_t count);

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// position + length as an end offset, or none when it wraps or passes `limit`.
std::optional<std::size_t> EndWithin(std::size_t position, std::uint64_t length, std::size_t limit);

MotionResult ValidateCanvas(std::uint32_t width, std::uint32_t height);
MotionResult ReadLayerRecords(ByteReader& reader, std::uint32_t count, std::vector<PsdLayer>& layers);
MotionResult ReadLayerChannelPixels(ByteReader& reader, std::vector<PsdLayer>& layers);
MotionResult ValidateLayerFeatureCompatibility(const PsdLayer& layer);
MotionResult RejectUnsupportedTag(const PsdLayer& layer, std::initializer_list<std::string_view> keys,
                                  std::wstring_view featureName);
std::optional<std::wstring> ReadPascalLayerName(ByteReader& reader);

// Decodes one PackBits row into exactly `width` bytes.
MotionResult DecodePackBitsRow(const std::uint8_t* row, std::size_t rowBytes, std::uint32_t width, std::uint8_t* out);

} // namespace Orvex::Native::Motion::Import
