/*
 * Turns a face analysis into one self-checking byte sequence and back. Encoding validates first,
 * then a Writer appends the header and records, and the SHA-256 of those bytes goes last. Decoding
 * runs the other way: size limits, digest, magic, counts, a minimum-size check, then a Reader
 * walks the records and the finished result is validated. The two record sequences must stay in
 * step field by field, since nothing in the bytes names a field. The trailing digest also supplies
 * the asset id, so a changed byte in the encoding means a different id.
 */
#include "runtime/core/persistence/FaceAnalysisAssets.h"

#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace Orvex::Native::Core::Faces
{
namespace
{

// "ORVXFAF1", low byte first.
constexpr std::uint64_t kMagic = 0x314641465856524FULL;
// Counts UTF-8 bytes, not characters, and is enforced on both writing and reading.
constexpr std::size_t kMaxPathBytes = 131072;
// Eight bytes of magic and four 4-byte counts. With the 32-byte digest this gives
// kEncodedAnalysisMinBytes, 56.
constexpr std::size_t kHeaderBytes = 24;
// Size of an asset with an empty path; the path bytes come on top, so totals built from this are
// lower bounds. The record sizes below are exact and must change with the fields written in
// EncodeAnalysis: a frame, for example, is 4 + 8 + 8 + 4 + 4 = 28.
constexpr std::uint64_t kAssetRecordBytes = 45;
constexpr std::uint64_t kPersonRecordBytes = 584;
constexpr std::uint64_t kFrameRecordBytes = 28;
constexpr std::uint64_t kObservationRecordBytes = 24;

// Shared exit for structural failures in both directions, so a failed encode reports the same
// message as a damaged file.
[[noreturn]] void Invalid()
{
    throw std::invalid_argument("Saved face analysis could not be read. Scan the media again.");
}

class Writer
{
public:
    // The estimate only reserves memory; the vector still grows for path bytes, and the ceiling is
    // enforced by the writes, not here.
    explicit Writer(std::size_t expected) { bytes_.reserve(std::min(expected, kEncodedAnalysisMaxBytes)); }

    // The width comes from the argument's own type, so changing a field's type in the analysis
    // changes the format, while the reader spells its types out. Shifting makes the byte order
    // independent of the machine: 1920 (0x780) as a 32-bit value becomes 80 07 00 00.
    template <typename Value> void Number(Value value)
    {
        static_assert(sizeof(Value) == 4 || sizeof(Value) == 8);
        // Subtracting from the ceiling keeps the test free of overflow and lets a value end
        // exactly on the ceiling.
        if (bytes_.size() > kEncodedAnalysisMaxBytes - sizeof(Value))
        {
            Invalid();
        }
        auto bits = static_cast<std::make_unsigned_t<Value>>(value);
        for (std::size_t i = 0; i < sizeof(Value); ++i)
        {
            bytes_.push_back(static_cast<std::byte>(bits & 0xFFU));
            bits = static_cast<decltype(bits)>(bits >> 8U);
        }
    }

    // Stores the exact bit pattern, so no rounding occurs and equal bits always give equal bytes,
    // which the digest depends on.
    void Float(float value) { Number(std::bit_cast<std::uint32_t>(value)); }

    template <std::size_t N> void Floats(const std::array<float, N>& values)
    {
        for (const float value : values)
        {
            Float(value);
        }
    }

    void Box(const FaceBox& box)
    {
        Float(box.left);
        Float(box.top);
        Float(box.right);
        Float(box.bottom);
    }

    // The caller has checked the ceiling.
    void Raw(std::span<const std::byte> raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }
    void Byte(std::uint8_t value) { bytes_.push_back(static_cast<std::byte>(value)); }

    std::vector<std::byte>& Bytes() noexcept { return bytes_; }

private:
    std::vector<std::byte> bytes_;
};

// Forward-only cursor over the payload. It doesn't own the bytes, so they must outlive it and the
// spans it hands out.
class Reader
{
public:
    explicit Reader(std::span<const std::byte> payload) : payload_(payload) {}

    std::size_t Remaining() const noexcept { return payload_.size() - position_; }
    bool AtEnd() const noexcept { return position_ == payload_.size(); }

    template <typename Value> Value Number()
    {
        static_assert(sizeof(Value) == 4 || sizeof(Value) == 8);
        const std::span<const std::byte> raw = Take(sizeof(Value));
        std::make_unsigned_t<Value> bits = 0;
        // Goes from the last byte to the first because the highest byte is stored last: 80 07 00
        // 00 builds up as 0, 0, 7, then 0x780.
        for (std::size_t i = sizeof(Value); i-- > 0;)
        {
            bits = static_cast<decltype(bits)>((bits << 8U) | std::to_integer<std::uint8_t>(raw[i]));
        }
        return static_cast<Value>(bits);
    }

    float Float() { return std::bit_cast<float>(Number<std::uint32_t>()); }

    template <std::size_t N> void Floats(std::array<float, N>& values)
    {
        for (float& value : values)
        {
            value = Float();
        }
    }

    void Box(FaceBox& box)
    {
        box.left = Float();
        box.top = Float();
        box.right = Float();
        box.bottom = Float();
    }

    std::uint8_t Byte() { return std::to_integer<std::uint8_t>(Take(1)[0]); }

    // Every read passes through here, so this one check bounds them all. Comparing with what
    // remains, rather than adding to the position, can't overflow on a huge count.
    std::span<const std::byte> Take(std::size_t count)
    {
        if (count > Remaining())
        {
            Invalid();
        }
        const std::span<const std::byte> taken = payload_.subspan(position_, count);
        position_ += count;
        return taken;
    }

private:
    std::span<const std::byte> payload_;
    std::size_t position_ = 0;
};

std::vector<std::byte> Digest(std::span<const std::byte> bytes)
{
    std::vector<std::byte> digest;
    // The length is checked as well because DecodeAnalysis compares as many bytes as this returns;
    // a short digest would match on a prefix alone.
    if (!::Orvex::Platform::Security::Sha256(bytes, digest).succeeded || digest.size() != kAnalysisDigestBytes)
    {
        Invalid();
    }
    return digest;
}

void WriteAsset(Writer& writer, const Asset& asset)
{
    std::string path;
    if (!Text::TryWideToUtf8(asset.path, path))
    {
        Invalid();
    }
    // Covers the 4-byte length and the path together, because Raw doesn't check the ceiling
    // itself.
    if (path.size() > kMaxPathBytes || writer.Bytes().size() + 4 + path.size() > kEncodedAnalysisMaxBytes)
    {
        Invalid();
    }
    writer.Number(static_cast<std::uint32_t>(path.size()));
    writer.Raw(std::as_bytes(std::span(path)));
    for (const std::uint8_t b : asset.contentDigest)
    {
        if (writer.Bytes().size() >= kEncodedAnalysisMaxBytes)
        {
            Invalid();
        }
        writer.Byte(b);
    }
    writer.Number(asset.fileSize);
    writer.Number(asset.lastWriteTime);
    writer.Number(asset.width);
    writer.Number(asset.height);
    if (writer.Bytes().size() >= kEncodedAnalysisMaxBytes)
    {
        Invalid();
    }
    writer.Byte(asset.stillImage ? 1 : 0);
}

void ReadAsset(Reader& reader, Asset& asset)
{
    const auto length = reader.Number<std::uint32_t>();
    if (length > kMaxPathBytes || length > reader.Remaining())
    {
        Invalid();
    }
    const std::span<const std::byte> raw = reader.Take(length);
    const std::string_view utf8(reinterpret_cast<const char*>(raw.data()), raw.size());
    // An embedded null is refused, since code treating the path as a C string would see a shorter
    // one.
    if (!Text::TryUtf8ToWide(utf8, asset.path) || asset.path.find(L'\0') != std::wstring::npos)
    {
        Invalid();
    }
    const std::span<const std::byte> digest = reader.Take(asset.contentDigest.size());
    std::transform(digest.begin(), digest.end(), asset.contentDigest.begin(),
                   [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
    asset.fileSize = reader.Number<std::uint64_t>();
    asset.lastWriteTime = reader.Number<std::int64_t>();
    asset.width = reader.Number<std::uint32_t>();
    asset.height = reader.Number<std::uint32_t>();
    const std::uint8_t still = reader.Byte();
    // Only 0 and 1 are accepted, so a flag has a single stored form and the same analysis can't
    // appear under two digests.
    if (still > 1)
    {
        Invalid();
    }
    asset.stillImage = still == 1;
}

} // namespace

std::vector<std::byte> EncodeAnalysis(const Analysis& analysis)
{
    ValidateAnalysis(analysis);
    // Left without the path bytes, so it is a reservation hint rather than the final size.
    const std::uint64_t expected = kHeaderBytes + kAnalysisDigestBytes +
                                   kAssetRecordBytes * analysis.assets.size() +
                                   kPersonRecordBytes * analysis.persons.size() +
                                   kFrameRecordBytes * analysis.frames.size() +
                                   kObservationRecordBytes * analysis.observations.size();
    Writer writer(static_cast<std::size_t>(expected));
    writer.Number(kMagic);
    writer.Number(static_cast<std::uint32_t>(analysis.assets.size()));
    writer.Number(static_cast<std::uint32_t>(analysis.persons.size()));
    writer.Number(static_cast<std::uint32_t>(analysis.frames.size()));
    writer.Number(static_cast<std::uint32_t>(analysis.observations.size()));
    for (const Asset& asset : analysis.assets)
    {
        WriteAsset(writer, asset);
    }
    for (const Person& person : analysis.persons)
    {
        writer.Floats(person.embedding);
        writer.Number(person.firstAssetIndex);
        writer.Number(person.firstTime);
        writer.Box(person.box);
        writer.Floats(person.landmarks);
        writer.Float(person.confidence);
    }
    for (const Frame& frame : analysis.frames)
    {
        writer.Number(frame.assetIndex);
        writer.Number(frame.start);
        writer.Number(frame.duration);
        writer.Number(frame.firstObservation);
        writer.Number(frame.observationCount);
    }
    for (const Observation& observation : analysis.observations)
    {
        writer.Number(observation.personIndex);
        writer.Box(observation.box);
        writer.Float(observation.confidence);
    }
    std::vector<std::byte>& bytes = writer.Bytes();
    const std::vector<std::byte> digest = Digest(bytes);
    // Keeps room for the 32 digest bytes, so the records must end at least that far below the
    // ceiling.
    if (bytes.size() > kEncodedAnalysisMaxBytes - kAnalysisDigestBytes)
    {
        Invalid();
    }
    bytes.insert(bytes.end(), digest.begin(), digest.end());
    // Bytes() returns a reference to the writer's member, so without the move the whole buffer
    // would be copied.
    return std::move(bytes);
}

Analysis DecodeAnalysis(std::span<const std::byte> bytes)
{
    // Must come first: the lower bound makes it valid to split off the digest and to subtract the
    // minimum size further down.
    if (bytes.size() < kEncodedAnalysisMinBytes || bytes.size() > kEncodedAnalysisMaxBytes)
    {
        Invalid();
    }
    const std::span<const std::byte> payload = bytes.first(bytes.size() - kAnalysisDigestBytes);
    const std::vector<std::byte> digest = Digest(payload);
    if (!std::equal(digest.begin(), digest.end(), bytes.end() - kAnalysisDigestBytes))
    {
        Invalid();
    }

    Reader reader(payload);
    if (reader.Number<std::uint64_t>() != kMagic)
    {
        Invalid();
    }
    const auto assetCount = reader.Number<std::uint32_t>();
    const auto personCount = reader.Number<std::uint32_t>();
    const auto frameCount = reader.Number<std::uint32_t>();
    const auto observationCount = reader.Number<std::uint32_t>();
    if (assetCount < 1 || assetCount > kMaxAssets || personCount > kMaxPersons || frameCount > kMaxFrames ||
        observationCount > kMaxObservations)
    {
        Invalid();
    }
    // One asset, two persons, three frames and four observations need at least 45 + 1168 + 84 + 96
    // = 1393 bytes beyond the fixed 56. The 64-bit record sizes keep these products from wrapping.
    const std::uint64_t least = kAssetRecordBytes * assetCount + kPersonRecordBytes * personCount +
                                kFrameRecordBytes * frameCount + kObservationRecordBytes * observationCount;
    if (bytes.size() - kEncodedAnalysisMinBytes < least)
    {
        Invalid();
    }

    // Counts are now capped and backed by enough bytes, so a small input can't force a large
    // allocation. Paths may still use up bytes needed later, which Take catches.
    Analysis analysis;
    analysis.assets.resize(assetCount);
    analysis.persons.resize(personCount);
    analysis.frames.resize(frameCount);
    analysis.observations.resize(observationCount);
    for (Asset& asset : analysis.assets)
    {
        ReadAsset(reader, asset);
    }
    for (Person& person : analysis.persons)
    {
        reader.Floats(person.embedding);
        person.firstAssetIndex = reader.Number<std::uint32_t>();
        person.firstTime = reader.Number<std::int64_t>();
        reader.Box(person.box);
        reader.Floats(person.landmarks);
        person.confidence = reader.Float();
    }
    for (Frame& frame : analysis.frames)
    {
        frame.assetIndex = reader.Number<std::uint32_t>();
        frame.start = reader.Number<std::int64_t>();
        frame.duration = reader.Number<std::int64_t>();
        frame.firstObservation = reader.Number<std::uint32_t>();
        frame.observationCount = reader.Number<std::uint32_t>();
    }
    for (Observation& observation : analysis.observations)
    {
        observation.personIndex = reader.Number<std::uint32_t>();
        reader.Box(observation.box);
        observation.confidence = reader.Float();
    }
    // Leftover bytes mean the counts don't describe the payload, even though the digest matched.
    if (!reader.AtEnd())
    {
        Invalid();
    }
    // Reading checks layout only; the content rules need the complete analysis, so they run last.
    ValidateAnalysis(analysis);
    return analysis;
}

// Reads the stored digest without recomputing it, so the id is only meaningful for bytes that came
// from EncodeAnalysis or passed DecodeAnalysis.
std::wstring AnalysisAssetId(std::span<const std::byte> encoded)
{
    if (encoded.size() < kAnalysisDigestBytes)
    {
        return {};
    }
    return Security::HexLower(encoded.last(kAnalysisDigestBytes));
}

// Checks form only, not whether such an asset exists. Upper-case digits fail because ids are
// produced in lower case, 64 digits for 32 bytes.
bool IsAnalysisAssetId(std::wstring_view id) noexcept
{
    return id.size() == kAnalysisAssetIdLength &&
           std::all_of(id.begin(), id.end(), [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

} // namespace Orvex::Native::Core::Faces
