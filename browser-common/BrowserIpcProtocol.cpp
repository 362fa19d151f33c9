/*
 * Encodes and decodes the payloads of the browser IPC and checks the values that arrive with them.
 * A payload is a fixed record followed by its texts as UTF-16 code units, with the byte length of
 * each text in the record. Encoders measure the texts first, refuse what exceeds the limit, then
 * append record and text. Decoders read the record, demand that the stated lengths add up to
 * exactly the payload size, and only then convert the texts. The functions share no state; failure
 * is reported through the return value.
 */
#include "browser-common/BrowserIpcProtocol.h"

#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <limits>

namespace Orvex::Native::Browser
{

// The size, magic and version fields keep the defaults of the struct. The payload length is not
// checked here, and a header above kBrowserIpcMaxPayload fails IsValidBrowserIpcHeader.
BrowserIpcMessageHeader MakeBrowserIpcHeader(BrowserIpcMessageType type, std::uint32_t payloadLength,
                                             std::uint64_t sequence) noexcept
{
    BrowserIpcMessageHeader header;
    header.type = static_cast<std::uint16_t>(type);
    header.payloadLength = payloadLength;
    header.sequence = sequence;
    return header;
}

// Does not look at the type or the sequence, so an unknown type passes and has to be handled by
// the caller.
bool IsValidBrowserIpcHeader(const BrowserIpcMessageHeader& header) noexcept
{
    return header.headerSize == kBrowserIpcHeaderSize && header.magic == kBrowserIpcMagic &&
           header.version == kBrowserIpcVersion && header.payloadLength <= kBrowserIpcMaxPayload;
}

// Text that is not valid Unicode yields the largest size_t, so a caller that compares the result
// with a limit refuses it without a separate test. A letter and one character outside the basic
// plane make 3 units, so 6 bytes.
std::size_t WireTextBytes(std::wstring_view text) noexcept
{
    const std::size_t units = Core::Text::Utf16LengthOfWide(text);
    if (units == Core::Text::kNotUnicode)
    {
        return std::numeric_limits<std::size_t>::max();
    }
    return units * sizeof(char16_t);
}

// Adds to the end of out and leaves it untouched when the text cannot be converted. No length or
// terminator is written, so the record in front must carry the byte count.
bool AppendWireText(std::vector<std::uint8_t>& out, std::wstring_view text)
{
    const std::size_t units = Core::Text::Utf16LengthOfWide(text);
    if (units == Core::Text::kNotUnicode)
    {
        return false;
    }
    std::u16string utf16(units, u'\0');
    Core::Text::WriteWideAsUtf16(text, utf16.data());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf16.data());
    out.insert(out.end(), bytes, bytes + units * sizeof(char16_t));
    return true;
}

// Clears out first, so an odd byte count leaves an empty text and not the previous one.
bool ReadWireText(std::span<const std::uint8_t> bytes, std::wstring& out)
{
    out.clear();
    if (bytes.size() % 2 != 0)
    {
        return false;
    }
    std::u16string utf16(bytes.size() / 2, u'\0');
    if (!bytes.empty())
    {
        // Copied rather than cast, because the bytes may start at an address not aligned for
        // char16_t. The test above avoids passing memcpy the null pointer an empty span may have.
        std::memcpy(utf16.data(), bytes.data(), bytes.size());
    }
    return Core::Text::TryUtf16ToWide(utf16, out);
}

// The caller's recordSize and textBytes are ignored and filled in from the real sizes. A refused
// text leaves out as it was, since the check precedes the clear.
bool EncodeControlPayload(const BrowserIpcControlPayload& record, std::wstring_view text,
                          std::vector<std::uint8_t>& out)
{
    const std::size_t textBytes = WireTextBytes(text);
    if (textBytes == std::numeric_limits<std::size_t>::max() || textBytes > kBrowserIpcMaxControlTextBytes)
    {
        return false;
    }
    BrowserIpcControlPayload sized = record;
    sized.recordSize = sizeof(BrowserIpcControlPayload);
    sized.textBytes = static_cast<std::uint32_t>(textBytes);
    out.clear();
    out.reserve(sizeof(sized) + textBytes);
    AppendRecord(out, sized);
    return AppendWireText(out, text);
}

// The size must match exactly, so both a cut-off text and trailing bytes are refused. The record
// in out may already be overwritten when this returns false, so use it only after success.
bool DecodeControlPayload(std::span<const std::uint8_t> payload, BrowserIpcControl& out)
{
    if (!ReadRecord(payload, out.record) || out.record.recordSize != sizeof(BrowserIpcControlPayload) ||
        out.record.textBytes % 2 != 0 ||
        payload.size() != sizeof(BrowserIpcControlPayload) + static_cast<std::size_t>(out.record.textBytes))
    {
        return false;
    }
    return ReadWireText(payload.subspan(sizeof(BrowserIpcControlPayload)), out.text);
}

bool EncodeStatusPayload(std::int32_t code, std::uint32_t nativeCode, std::wstring_view message,
                         std::wstring_view detail, std::vector<std::uint8_t>& out)
{
    const std::size_t messageBytes = WireTextBytes(message);
    const std::size_t detailBytes = WireTextBytes(detail);
    constexpr std::size_t room = kBrowserIpcMaxPayload - sizeof(BrowserIpcStatusPayload);
    // Compares by subtraction because adding the lengths could wrap, above all with the size_t
    // maximum for invalid text. With room for 100 bytes and a message of 60, a detail of 50
    // exceeds the remaining 40 and is refused.
    if (messageBytes > room || detailBytes > room - messageBytes)
    {
        return false;
    }
    BrowserIpcStatusPayload record;
    record.code = code;
    record.nativeCode = nativeCode;
    record.messageBytes = static_cast<std::uint32_t>(messageBytes);
    record.detailBytes = static_cast<std::uint32_t>(detailBytes);
    out.clear();
    out.reserve(sizeof(record) + messageBytes + detailBytes);
    AppendRecord(out, record);
    // The message has to go first: the decoder splits the texts at messageBytes.
    return AppendWireText(out, message) && AppendWireText(out, detail);
}

// TooShort means not even the record could be read; wrong sizes or texts that do not convert are
// Malformed. The codes are stored only on success, but the message may have changed before a bad
// detail is found.
BrowserIpcStatusCheck DecodeStatusPayload(std::span<const std::uint8_t> payload, BrowserIpcStatus& out)
{
    BrowserIpcStatusPayload record;
    if (!ReadRecord(payload, record))
    {
        return BrowserIpcStatusCheck::TooShort;
    }
    // Summed in 64 bits, so two 32-bit lengths near their maximum cannot wrap round to the real
    // payload size.
    const std::uint64_t total = std::uint64_t{sizeof(record)} + record.messageBytes + record.detailBytes;
    if (record.recordSize != sizeof(record) || record.messageBytes % 2 != 0 || record.detailBytes % 2 != 0 ||
        total != payload.size())
    {
        return BrowserIpcStatusCheck::Malformed;
    }
    const auto texts = payload.subspan(sizeof(record));
    if (!ReadWireText(texts.first(record.messageBytes), out.message) ||
        !ReadWireText(texts.subspan(record.messageBytes), out.detail))
    {
        return BrowserIpcStatusCheck::Malformed;
    }
    out.code = record.code;
    out.nativeCode = record.nativeCode;
    return BrowserIpcStatusCheck::Valid;
}

// Returns 0 for an unknown format, which IsAcceptedBrowserAudioFormat uses as its test for one.
std::uint32_t BrowserAudioBytesPerSample(std::uint32_t sampleFormat) noexcept
{
    switch (sampleFormat)
    {
    case 1:
    case 2:
    case 5:
    case 6:
        return 4;
    case 3:
    case 4:
        return 2;
    default:
        return 0;
    }
}

// Each region needs a non-zero id unlike the others and must lie wholly inside the surface. An
// empty list is valid, and overlapping regions are allowed.
bool IsValidBrowserIpcRegionLayout(std::span<const BrowserIpcRegion> regions, std::uint32_t width,
                                   std::uint32_t height) noexcept
{
    if (regions.size() > kBrowserIpcMaxRegions)
    {
        return false;
    }
    for (std::size_t i = 0; i < regions.size(); ++i)
    {
        const BrowserIpcRegion& region = regions[i];
        // Testing x against width first keeps the subtraction from wrapping. On a width of 1920, a
        // region at x 1900 may be 20 wide but not 21.
        if (region.id == 0 || region.width == 0 || region.height == 0 || region.x >= width ||
            region.width > width - region.x || region.y >= height || region.height > height - region.y)
        {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j)
        {
            if (regions[j].id == region.id)
            {
                return false;
            }
        }
    }
    return true;
}

// The layout number doubles as the channel count, so the two must be equal, and 7 is not accepted.
// Format 4 passes with one channel and fails with two. The frame count and data size only have to
// be non-zero; their relation is not checked here.
bool IsAcceptedBrowserAudioFormat(const BrowserIpcAudioPayload& record) noexcept
{
    const std::uint32_t layout = record.speakerLayout;
    const bool knownLayout = (layout >= 1 && layout <= 6) || layout == 8;
    if (!knownLayout || record.channelCount != layout || BrowserAudioBytesPerSample(record.sampleFormat) == 0)
    {
        return false;
    }
    // Planar formats are even-numbered; only their one-channel form is a single plane.
    const bool planar = record.sampleFormat % 2 == 0;
    if (planar && record.channelCount != 1)
    {
        return false;
    }
    return record.frameCount != 0 && record.dataBytes != 0;
}

// Accepts only the four lowest flag bits and a zoom from 25 to 500, both ends included.
bool DecodeNavigationPayload(std::span<const std::uint8_t> payload, BrowserIpcNavigationPayload& record,
                             std::wstring& url)
{
    if (!ReadRecord(payload, record) || record.recordSize != sizeof(record) ||
        record.urlBytes > kBrowserIpcMaxNavigationUrlBytes || record.urlBytes % 2 != 0 ||
        payload.size() != sizeof(record) + static_cast<std::size_t>(record.urlBytes) || record.flags > 15 ||
        record.zoomPercent < 25 || record.zoomPercent > 500)
    {
        return false;
    }
    return ReadWireText(payload.subspan(sizeof(record)), url);
}

// Flags and zoom are written unchecked, so the caller must keep them within what
// DecodeNavigationPayload accepts.
bool EncodeNavigationPayload(std::uint32_t flags, std::uint32_t zoomPercent, std::wstring_view url,
                             std::vector<std::uint8_t>& out)
{
    const std::size_t urlBytes = WireTextBytes(url);
    if (urlBytes > kBrowserIpcMaxNavigationUrlBytes)
    {
        return false;
    }
    BrowserIpcNavigationPayload record;
    record.flags = flags;
    record.urlBytes = static_cast<std::uint32_t>(urlBytes);
    record.zoomPercent = zoomPercent;
    out.clear();
    AppendRecord(out, record);
    return AppendWireText(out, url);
}

bool DecodeFrameAckPayload(std::span<const std::uint8_t> payload, BrowserIpcFrameAckPayload& record) noexcept
{
    return payload.size() == sizeof(record) && ReadRecord(payload, record) && record.recordSize == sizeof(record);
}

// Inserts cursorJson as it is, without escaping, so it must already be a complete JSON value.
// Serial 7 with {"x":1} gives {"serial":7,"cursor":{"x":1}}.
std::wstring WrapBrowserCursorText(std::uint64_t serial, std::wstring_view cursorJson)
{
    std::wstring text = L"{\"serial\":";
    // The largest 64-bit value has 20 digits, so the conversion always fits and its error code
    // need not be read.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), serial).ptr;
    text.append(digits, end);
    text += L",\"cursor\":";
    text += cursorJson;
    text += L"}";
    return text;
}

} // namespace Orvex::Native::Browser
