/*
 * Converts text between the engine's wide strings and the UTF-16 and UTF-8 forms at its interface,
 * and prepares text for JSON. The writers fill a caller's buffer and answer with a status code,
 * while the readers return an optional, or a substitute text when the input is malformed. Record
 * writing goes through WriteText, and terminated reading measures the text and then goes through
 * ReadRecordText. No state is kept between calls.
 */
#include "guest-webrtc/src/EngineText.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace Orvex::GuestWebRtc
{

namespace Text = Orvex::Native::Core::Text;

std::int32_t WriteText(std::wstring_view text, std::uint16_t* buffer, std::int32_t capacity) noexcept
{
    if (buffer == nullptr || capacity <= 0)
    {
        return -2;
    }
    std::u16string utf16;
    if (!Text::TryWideToUtf16(text, utf16))
    {
        // Text that cannot be converted is written as the empty text, and the result is then 0,
        // not an error.
        utf16.clear();
    }
    // One unit is kept for the terminator. With capacity 4, "hello" becomes "hel" plus zero and
    // gives -7, while "abc" fits exactly and gives 0.
    const std::size_t room = static_cast<std::size_t>(capacity) - 1;
    const std::size_t count = std::min(utf16.size(), room);
    std::memcpy(buffer, utf16.data(), count * sizeof(char16_t));
    buffer[count] = 0;
    return utf16.size() < static_cast<std::size_t>(capacity) ? 0 : -7;
}

std::int32_t WriteUtf8(std::string_view text, char* buffer, std::int32_t capacity) noexcept
{
    if (buffer == nullptr || capacity <= 0)
    {
        return -2;
    }
    // Terminated first, so that the early return below leaves an empty text behind.
    buffer[0] = 0;
    if (text.size() >= static_cast<std::size_t>(capacity))
    {
        return -7;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return 0;
}

void CopyToRecord(std::wstring_view text, std::uint16_t* out, std::size_t units) noexcept
{
    if (units == 0)
    {
        return;
    }
    (void)WriteText(text, out, static_cast<std::int32_t>(units));
}

std::optional<std::wstring> ReadRecordText(const std::uint16_t* units, std::size_t count)
{
    std::size_t length = 0;
    // The bound is tested before the unit is read, so an array filled to its end without a zero is
    // read whole and never past it.
    while (length < count && units[length] != 0)
    {
        ++length;
    }
    std::u16string utf16(reinterpret_cast<const char16_t*>(units), length);
    std::wstring wide;
    if (!Text::TryUtf16ToWide(utf16, wide))
    {
        return std::nullopt;
    }
    return wide;
}

std::optional<std::wstring> ReadTerminatedUtf16(const std::uint16_t* text)
{
    std::size_t length = 0;
    // Nothing bounds this scan: the text must be non-null and end in a zero unit.
    while (text[length] != 0)
    {
        ++length;
    }
    return ReadRecordText(text, length);
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring wide;
    if (!Text::TryUtf8ToWide(text, wide))
    {
        return L"<invalid utf8>";
    }
    return wide;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        utf8.clear();
    }
    return utf8;
}

std::string EscapeJson(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text)
    {
        // Made unsigned because bytes from 0x80 up can be negative as char and would pass the
        // control test below. This way multi-byte UTF-8 goes through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte)
        {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20)
            {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            }
            else
            {
                out += c;
            }
        }
    }
    return out;
}

bool IsBlank(std::string_view text) noexcept
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

std::wstring Decimal(std::uint64_t value)
{
    return std::to_wstring(value);
}

} // namespace Orvex::GuestWebRtc
