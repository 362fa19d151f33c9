#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Orvex::Native::Media
{

// Decides, access unit by access unit, whether an H.264 Annex B stream suits the
// hardware decoder: every profile but Baseline passes; Baseline passes only within
// the tools of Constrained Baseline, and without constraint_set1_flag only with the
// decoder told to ignore the profile. Parameter sets are remembered across calls.
class H264HardwareProfile
{
public:
    // Inspect's verdicts.
    static constexpr int Decodable = 0;
    static constexpr int DecodableIgnoringProfile = 1;
    static constexpr int NotDecodable = 2;

    // An RBSP reader over one NAL unit's payload, skipping emulation prevention bytes.
    class Bits
    {
    public:
        Bits(const std::byte* payload, std::size_t size) noexcept : data_(payload), size_(size) {}
        bool Read(std::uint32_t count, std::uint32_t& value);
        bool Ue(std::uint32_t& value);
        bool MoreRbspData() const;

    private:
        bool LoadByte();
        bool ReadBit(std::uint32_t& bit);

        const std::byte* data_;
        std::size_t size_;
        std::size_t next_ = 0;
        std::uint32_t bitsLeft_ = 0;
        std::uint8_t current_ = 0;
        std::uint32_t zeros_ = 0;
    };

    int Inspect(std::span<const std::byte> accessUnit);
    bool ReadSequence(Bits& bits);
    bool ReadPicture(Bits& bits);

private:
    struct Sequence
    {
        bool present = false;
        bool baseline = false;
        bool constrained = false;
        bool frameMbsOnly = false;
    };
    struct Picture
    {
        bool present = false;
        bool baselineCompatible = false;
        std::uint32_t sequenceId = 0;
    };

    std::array<Sequence, 32> sequences_{};
    std::array<Picture, 256> pictures_{};
};

} // namespace Orvex::Native::Media
