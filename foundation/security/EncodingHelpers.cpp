#include "foundation/security/EncodingHelpers.h"

#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace Orvex::Native::Core::Security
{

namespace
{

constexpr char kBase64UrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Sextet of each character, or -1 for characters outside both alphabets.
constexpr std::array<std::int8_t, 256> MakeDecodeTable()
{
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int index = 0; index < 64; ++index)
    {
        table[static_cast<unsigned char>(kBase64UrlAlphabet[index])] = static_cast<std::int8_t>(index);
    }
    table[static_cast<unsigned char>('+')] = 62;
    table[static_cast<unsigned char>('/')] = 63;
    return table;
}

constexpr std::array<std::int8_t, 256> kDecodeTable = MakeDecodeTable();

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) noexcept
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

constexpr bool IsLeapYear(int year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr unsigned DaysInMonth(int year, unsigned month) noexcept
{
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Reads `count` decimal digits at `position`.
bool ReadDigits(std::string_view text, std::size_t position, std::size_t count, int& value) noexcept
{
    if (position + count > text.size())
    {
        return false;
    }
    value = 0;
    for (std::size_t index = position; index < position + count; ++index)
    {
        if (!IsDigit(text[index]))
        {
            return false;
        }
        value = value * 10 + (text[index] - '0');
    }
    return true;
}

} // namespace

std::string Base64Encode(std::span<const std::byte> bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < bytes.size(); index += 3)
    {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - index);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
        {
            group = (group << 8) | (k < count ? std::to_integer<std::uint32_t>(bytes[index + k]) : 0u);
        }
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(count > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        text.push_back(count > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    return text;
}

std::string Base64UrlEncode(std::span<const std::byte> bytes)
{
    std::string text;
    text.reserve((bytes.size() / 3) * 4 + 3);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3)
    {
        const auto group = (std::to_integer<std::uint32_t>(bytes[index]) << 16) |
                           (std::to_integer<std::uint32_t>(bytes[index + 1]) << 8) |
                           std::to_integer<std::uint32_t>(bytes[index + 2]);
        text.push_back(kBase64UrlAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kBase64UrlAlphabet[(group >> 12) & 0x3F]);
        text.push_back(kBase64UrlAlphabet[(group >> 6) & 0x3F]);
        text.push_back(kBase64UrlAlphabet[group & 0x3F]);
    }
    const std::size_t remaining = bytes.size() - index;
    if (remaining == 1)
    {
        const auto group = std::to_integer<std::uint32_t>(bytes[index]) << 16;
        text.push_back(kBase64UrlAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kBase64UrlAlphabet[(group >> 12) & 0x3F]);
    }
    else if (remaining == 2)
    {
        const auto group = (std::to_integer<std::uint32_t>(bytes[index]) << 16) |
                           (std::to_integer<std::uint32_t>(bytes[index + 1]) << 8);
        text.push_back(kBase64UrlAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kBase64UrlAlphabet[(group >> 12) & 0x3F]);
        text.push_back(kBase64UrlAlphabet[(group >> 6) & 0x3F]);
    }
    return text;
}

bool Base64UrlDecode(std::string_view text, std::vector<std::byte>& bytes)
{
    if (text.empty() || text.size() % 4 == 1)
    {
        bytes.clear();
        return false;
    }
    // The first "=" ends the text: whatever follows it is not read.
    const std::string_view data = text.substr(0, text.find('='));
    const std::size_t groups = data.size() / 4;
    const std::size_t tail = data.size() % 4;
    // A last group of one character holds fewer than 8 bits and gives no byte.
    constexpr std::size_t kTailBytes[4] = {0, 0, 1, 2};
    bytes.resize(groups * 3 + kTailBytes[tail]);

    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    // Negative once any character is outside both alphabets; checked once at the end.
    std::int32_t foreign = 0;
    for (std::size_t group = 0; group < groups; ++group, in += 4, out += 3)
    {
        const std::int32_t a = kDecodeTable[in[0]];
        const std::int32_t b = kDecodeTable[in[1]];
        const std::int32_t c = kDecodeTable[in[2]];
        const std::int32_t d = kDecodeTable[in[3]];
        foreign |= a | b | c | d;
        const auto value = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
        out[0] = static_cast<std::uint8_t>(value >> 16);
        out[1] = static_cast<std::uint8_t>(value >> 8);
        out[2] = static_cast<std::uint8_t>(value);
    }
    // The bits left over past the last whole byte are dropped without a check.
    std::int32_t sextets[3] = {0, 0, 0};
    for (std::size_t index = 0; index < tail; ++index)
    {
        sextets[index] = kDecodeTable[in[index]];
        foreign |= sextets[index];
    }
    if (tail >= 2)
    {
        out[0] = static_cast<std::uint8_t>((sextets[0] << 2) | (sextets[1] >> 4));
    }
    if (tail == 3)
    {
        out[1] = static_cast<std::uint8_t>((sextets[1] << 4) | (sextets[2] >> 2));
    }
    if (foreign < 0)
    {
        bytes.clear();
        return false;
    }
    return true;
}

bool Sha256(std::span<const std::byte> bytes, std::vector<std::byte>& digest, std::wstring& error)
{
    if (!Orvex::Platform::Security::Sha256(bytes, digest).succeeded)
    {
        digest.clear();
        error = L"Secure hashing is unavailable on this device.";
        return false;
    }
    return true;
}

namespace
{

std::wstring HexWithDigits(std::span<const std::byte> bytes, const wchar_t* digits)
{
    std::wstring text(bytes.size() * 2, L'0');
    for (std::size_t index = 0; index < bytes.size(); ++index)
    {
        const auto value = std::to_integer<unsigned>(bytes[index]);
        text[index * 2] = digits[value >> 4];
        text[index * 2 + 1] = digits[value & 0x0F];
    }
    return text;
}

} // namespace

std::wstring HexLower(std::span<const std::byte> bytes)
{
    return HexWithDigits(bytes, kHexDigits);
}

std::wstring HexUpper(std::span<const std::byte> bytes)
{
    return HexWithDigits(bytes, L"0123456789ABCDEF");
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string utf8;
    Text::TryWideToUtf8(text, utf8);
    return utf8;
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring wide;
    Text::TryUtf8ToWide(text, wide);
    return wide;
}

bool TryParseUtcTimestamp(std::string_view text, std::int64_t& unixSeconds)
{
    unixSeconds = 0;
    if (text.size() < 20)
    {
        return false;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadDigits(text, 0, 4, year) || text[4] != '-' || !ReadDigits(text, 5, 2, month) || text[7] != '-' ||
        !ReadDigits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        !ReadDigits(text, 11, 2, hour) || text[13] != ':' || !ReadDigits(text, 14, 2, minute) || text[16] != ':' ||
        !ReadDigits(text, 17, 2, second))
    {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
    {
        return false;
    }

    std::size_t position = 19;
    if (text[position] == '.')
    {
        ++position;
        const std::size_t fractionStart = position;
        while (position < text.size() && IsDigit(text[position]))
        {
            ++position;
        }
        if (position == fractionStart)
        {
            return false;
        }
    }
    if (position >= text.size())
    {
        return false;
    }

    std::int64_t offsetSeconds = 0;
    const char zone = text[position];
    if (zone == 'Z' || zone == 'z')
    {
        ++position;
    }
    else if (zone == '+' || zone == '-')
    {
        int offsetHours = 0;
        int offsetMinutes = 0;
        if (!ReadDigits(text, position + 1, 2, offsetHours) || position + 3 >= text.size() ||
            text[position + 3] != ':' || !ReadDigits(text, position + 4, 2, offsetMinutes) || offsetHours > 23 ||
            offsetMinutes > 59)
        {
            return false;
        }
        offsetSeconds = static_cast<std::int64_t>(offsetHours) * 3600 + static_cast<std::int64_t>(offsetMinutes) * 60;
        if (zone == '-')
        {
            offsetSeconds = -offsetSeconds;
        }
        position += 6;
    }
    else
    {
        return false;
    }
    if (position != text.size())
    {
        return false;
    }

    unixSeconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                  static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second -
                  offsetSeconds;
    return true;
}

std::int64_t CurrentUnixTimeSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SecureClear(std::string& text) noexcept
{
    if (!text.empty())
    {
        Orvex::Platform::Foundation::SecureErase(std::as_writable_bytes(std::span(text.data(), text.size())));
    }
    std::string().swap(text);
}

void SecureClear(std::wstring& text) noexcept
{
    if (!text.empty())
    {
        Orvex::Platform::Foundation::SecureErase(std::as_writable_bytes(std::span(text.data(), text.size())));
    }
    std::wstring().swap(text);
}

} // namespace Orvex::Native::Core::Security
