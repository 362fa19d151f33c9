/*
 * Converts values between memory and the text fields of the journal. The line writer appends what
 * the encoders return, and the store's loader hands its fields to the matching decoders, so a
 * change of form on one side needs the same change on the other. No function keeps state between
 * calls. The decoders throw at the first character or value they cannot accept, and the loader
 * turns that into a failed status.
 */
#include "tools/src/MediaToolJournalCodecs.h"

#include "foundation/text/TextEncoding.h"

#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace Orvex::Native::Tools
{
namespace
{

constexpr std::string_view hexDigits = "0123456789ABCDEF";

// Takes lower-case digits as well, though the encoder writes upper-case ones; -1 marks a character
// that is no hexadecimal digit.
int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return -1;
}

bool IsSpace(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::string HexEncodeUtf8(std::wstring_view text)
{
    std::string utf8;
    // One wchar_t is handed over as one whole code point, so surrogate pairs are not joined here;
    // a value that is refused ends the encoding with an exception.
    for (const wchar_t c : text)
    {
        if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(c), utf8))
        {
            throw std::runtime_error("UTF-8 conversion failed.");
        }
    }
    std::string field;
    field.reserve(utf8.size() * 2);
    for (const char byte : utf8)
    {
        // Without the cast a byte above 0x7F could be a negative char and index outside the
        // digits. U+00E9 becomes the bytes C3 A9 and so the field "C3A9".
        const auto value = static_cast<unsigned char>(byte);
        field.push_back(hexDigits[value >> 4]);
        field.push_back(hexDigits[value & 0x0F]);
    }
    return field;
}

std::wstring HexDecodeUtf8(std::string_view field)
{
    // The even length keeps the read of index + 1 below in range; an empty field passes this test
    // and skips the loop.
    if (field.size() % 2 != 0)
    {
        throw std::runtime_error("Invalid journal encoded string length.");
    }
    std::string utf8;
    utf8.reserve(field.size() / 2);
    for (std::size_t index = 0; index < field.size(); index += 2)
    {
        const int high = HexValue(field[index]);
        const int low = HexValue(field[index + 1]);
        if (high < 0 || low < 0)
        {
            throw std::runtime_error("Invalid journal hex value.");
        }
        utf8.push_back(static_cast<char>((high << 4) | low));
    }
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(utf8, text))
    {
        throw std::runtime_error("UTF-8 conversion failed.");
    }
    return text;
}

std::uint64_t ParseUInt64(std::string_view field)
{
    if (field.empty())
    {
        throw std::runtime_error("Missing unsigned integer.");
    }
    std::uint64_t value = 0;
    for (const char c : field)
    {
        if (c < '0' || c > '9')
        {
            throw std::runtime_error("Invalid unsigned integer.");
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, because unsigned overflow would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 gives the largest 64-bit value and is
        // taken, while 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        {
            throw std::runtime_error("Invalid unsigned integer.");
        }
        value = value * 10 + digit;
    }
    return value;
}

std::uint32_t ParseUInt32(std::string_view field)
{
    const auto value = ParseUInt64(field);
    if (value > std::numeric_limits<std::uint32_t>::max())
    {
        throw std::runtime_error("Unsigned integer exceeds uint32 range.");
    }
    return static_cast<std::uint32_t>(value);
}

bool ParseBool(std::string_view field)
{
    if (field == "1")
    {
        return true;
    }
    if (field == "0")
    {
        return false;
    }
    throw std::runtime_error("Invalid boolean value.");
}

double ParseDouble(std::string_view field)
{
    // The standard conversion's grammar without the locale: leading white space, a
    // sign, decimal, hexadecimal ("0x"), inf and nan forms.
    std::string_view text = field;
    while (!text.empty() && IsSpace(text.front()))
    {
        text.remove_prefix(1);
    }
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
    {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
    {
        format = std::chars_format::hex;
        // std::from_chars does not take the prefix, so it is cut here: "-0x1p3" is converted as
        // "1p3" and returned as -8.
        body.remove_prefix(2);
    }
    // A sign left after the one taken is no number.
    if (body.empty() || body.front() == '+' || body.front() == '-')
    {
        throw std::invalid_argument("stod");
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, format);
    if (error == std::errc::invalid_argument)
    {
        throw std::invalid_argument("stod");
    }
    if (error == std::errc::result_out_of_range)
    {
        throw std::out_of_range("stod");
    }
    // The conversion stops at the first character it cannot use, so without this test "1.5x" would
    // pass as 1.5.
    if (end != body.data() + body.size())
    {
        throw std::runtime_error("Invalid floating point value.");
    }
    return negative ? -value : value;
}

std::string DoubleText(double value)
{
    std::array<char, 64> buffer{};
    // 17 significant digits are enough to read the same double back; 0.1 is written as
    // 0.10000000000000001. No terminator is written, so the returned pointer sets the length.
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17);
    return std::string(buffer.data(), written.ptr);
}

} // namespace Orvex::Native::Tools
