/*
 * Turns the raw byte strings of a PSD into wide text and numbers. ExtractTextFromTySh first
 * collects the unescaped bytes of a literal string, then picks a decoder by the first two:
 * DecodeUtf16Bytes after a byte order mark, otherwise Utf8OrMacRomanToWide. Unescaping comes first
 * because an escape stands for one byte, not one character. Data that cannot be read gives an
 * empty optional, while a blank name gives way to the caller's fallback. The functions share no
 * state and can be called in any order.
 */
#include "runtime/motion/psd/PsdText.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CLocale.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Orvex::Native::Motion::Import
{
namespace
{

// The published Mac OS Roman mapping of bytes 0x80-0xFF.
constexpr char32_t kMacRomanHighCharacters[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

bool IsPosixSpace(wchar_t c)
{
    return Core::Text::IsAsciiSpace(c);
}

} // namespace

std::wstring Utf8OrMacRomanToWide(std::string_view bytes)
{
    std::wstring decoded;
    if (Core::Text::TryUtf8ToWide(bytes, decoded))
    {
        return decoded;
    }
    // Drops whatever the failed UTF-8 attempt may have left, so the Mac OS Roman pass starts from
    // an empty string.
    decoded.clear();
    decoded.reserve(bytes.size());
    for (const char byte : bytes)
    {
        // char may be signed, and a byte from 0x80 up would then index the table with a wrong
        // value. Byte 0x8E reads entry 14, which is 0x00E9.
        const auto value = static_cast<unsigned char>(byte);
        decoded.push_back(value < 0x80 ? static_cast<wchar_t>(value)
                                       : static_cast<wchar_t>(kMacRomanHighCharacters[value - 0x80]));
    }
    return decoded;
}

std::optional<std::wstring> DecodeUtf16Bytes(const std::vector<std::uint8_t>& bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
    {
        return std::nullopt;
    }
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
    {
        // Bytes 00 41 give 0x0041 when big-endian and 0x4100 when little-endian.
        const unsigned unit =
            bigEndian ? (unsigned{bytes[i]} << 8) | bytes[i + 1] : (unsigned{bytes[i + 1]} << 8) | bytes[i];
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

std::wstring TrimWhitespace(std::wstring text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsPosixSpace(text[begin]))
    {
        ++begin;
    }
    // For a blank text begin has already reached the size, so this loop does not run and substr
    // returns an empty string.
    std::size_t end = text.size();
    while (end > begin && IsPosixSpace(text[end - 1]))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::wstring SanitizeName(std::wstring text, const std::wstring& fallback)
{
    // Trimming comes before the replacement below; otherwise a trailing tab or line feed would
    // turn into "_" instead of vanishing. " a/b " becomes "a_b".
    text = TrimWhitespace(std::move(text));
    if (text.empty())
    {
        text = fallback;
    }
    // The fallback passes through this loop too, so it gets the same replacements. One character
    // replaces one, so the length stays.
    for (wchar_t& c : text)
    {
        if (c < 0x20 || c == L'"' || c == L'*' || c == L'/' || c == L':' || c == L'<' || c == L'>' || c == L'?' ||
            c == L'\\' || c == L'|')
        {
            c = L'_';
        }
    }
    return text.empty() ? fallback : text;
}

std::optional<std::wstring> ExtractTextFromTySh(const std::vector<std::uint8_t>& payload)
{
    constexpr std::string_view marker = "/Text (";
    if (payload.size() < marker.size())
    {
        return std::nullopt;
    }
    const auto found = std::search(payload.begin(), payload.end(), marker.begin(), marker.end(),
                                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (found == payload.end())
    {
        return std::nullopt;
    }
    // Starts just behind the marker. Its "(" is already open, hence a depth of 1.
    std::size_t i = static_cast<std::size_t>(found - payload.begin()) + marker.size();
    int depth = 1;
    std::vector<std::uint8_t> buffer;
    bool closed = false;
    while (i < payload.size())
    {
        const std::uint8_t byte = payload[i];
        if (byte == '(')
        {
            // Balanced inner parentheses belong to the text: "a(b)c)" yields "a(b)c" and ends at
            // the last one.
            buffer.push_back(byte);
            ++depth;
            ++i;
        }
        else if (byte == ')')
        {
            if (depth == 1)
            {
                closed = true;
                break;
            }
            buffer.push_back(byte);
            --depth;
            ++i;
        }
        else if (byte == '\\')
        {
            // A backslash as the last byte has nothing to escape, so the string is cut off and
            // gives none.
            if (i + 1 >= payload.size())
            {
                return std::nullopt;
            }
            // An escaped parenthesis or backslash takes the default case and is stored as it is,
            // without touching the depth. This lets a text hold an unbalanced ")" and lets a
            // UTF-16 half equal to one of these bytes get through.
            std::uint8_t next = payload[i + 1];
            switch (next)
            {
            case 'b':
                next = 0x08;
                break;
            case 'f':
                next = 0x0C;
                break;
            case 'n':
                next = 0x0A;
                break;
            case 'r':
                next = 0x0D;
                break;
            case 't':
                next = 0x09;
                break;
            default:
                break;
            }
            buffer.push_back(next);
            i += 2;
        }
        else
        {
            buffer.push_back(byte);
            ++i;
        }
    }
    // None means no closing parenthesis or no bytes at all. A string of white space alone passes
    // here and ends as an empty text, so callers must tell the two apart.
    if (!closed || buffer.empty())
    {
        return std::nullopt;
    }
    std::wstring text;
    // The byte order mark is left out of the decoded bytes: FF FE 41 00 gives "A". An odd count
    // after the mark gives none.
    if (buffer.size() >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE)
    {
        const std::optional<std::wstring> decoded =
            DecodeUtf16Bytes(std::vector<std::uint8_t>(buffer.begin() + 2, buffer.end()), false);
        if (!decoded)
        {
            return std::nullopt;
        }
        text = *decoded;
    }
    else if (buffer.size() >= 2 && buffer[0] == 0xFE && buffer[1] == 0xFF)
    {
        const std::optional<std::wstring> decoded =
            DecodeUtf16Bytes(std::vector<std::uint8_t>(buffer.begin() + 2, buffer.end()), true);
        if (!decoded)
        {
            return std::nullopt;
        }
        text = *decoded;
    }
    else
    {
        text = Utf8OrMacRomanToWide(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    }
    // TrimWhitespace does not remove null characters, and one at the end would shield the line
    // breaks before it. "Hi\r\0" loses both here.
    while (!text.empty() && (text.back() == L'\0' || text.back() == L'\n' || text.back() == L'\r'))
    {
        text.pop_back();
    }
    std::replace(text.begin(), text.end(), L'\r', L'\n');
    return TrimWhitespace(std::move(text));
}

std::optional<double> ExtractEngineDataNumber(const std::vector<std::uint8_t>& payload, std::string_view key)
{
    const auto found = std::search(payload.begin(), payload.end(), key.begin(), key.end(),
                                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    // An empty key matches at the start, which in an empty payload is also the end; that case is
    // left to the length check below.
    if (found == payload.end() && !key.empty())
    {
        return std::nullopt;
    }
    std::size_t i = static_cast<std::size_t>(found - payload.begin()) + key.size();
    while (i < payload.size() && Core::Text::IsAsciiSpace(static_cast<char>(payload[i])))
    {
        ++i;
    }
    if (i >= payload.size())
    {
        return std::nullopt;
    }
    // strtod needs a terminated text; a number never spans more than a short run.
    const std::size_t take = std::min<std::size_t>(payload.size() - i, 512);
    const std::string number(reinterpret_cast<const char*>(payload.data() + i), take);
    char* end = nullptr;
    // The locale is passed in, so the program's global locale has no say in the decimal separator.
    // Parsing stops at the first character that cannot continue the number: "24.5 /X" gives 24.5.
    const double value = strtod_l(number.c_str(), &end, Core::Text::CLocale());
    // An unmoved end means no number was there. The finite check refuses "inf", "nan" and overflow
    // such as 1e999, all of which strtod accepts.
    if (end == number.c_str() || !std::isfinite(value))
    {
        return std::nullopt;
    }
    return value;
}

} // namespace Orvex::Native::Motion::Import
