#include "runtime/graphics/composition/CubeLutFiles.h"

#include "foundation/text/Ascii.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Graphics::Assets
{
namespace
{

using Core::Text::EqualsIgnoringAsciiCase;
using Core::Text::IsAsciiDigit;
using Core::Text::IsAsciiSpace;

using Triple = std::array<float, 3>;

constexpr float kDomainTolerance = 0.000001f;

std::string_view Trimmed(std::string_view line) noexcept
{
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32)
    {
        line.remove_prefix(1);
    }
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32)
    {
        line.remove_suffix(1);
    }
    return line;
}

std::vector<std::string_view> Tokens(std::string_view line)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && IsAsciiSpace(line[at]))
        {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !IsAsciiSpace(line[at]))
        {
            ++at;
        }
        if (at > start)
        {
            tokens.push_back(line.substr(start, at - start));
        }
    }
    return tokens;
}

std::size_t Digits(std::string_view text, std::size_t at) noexcept
{
    std::size_t end = at;
    while (end < text.size() && IsAsciiDigit(text[end]))
    {
        ++end;
    }
    return end - at;
}

// The classic number syntax: optional sign, digits with an optional decimal point (at least
// one digit), optional exponent. No hex, no infinities, no digit grouping.
bool IsDecimalNumber(std::string_view text) noexcept
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        ++at;
    }
    const std::size_t whole = Digits(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        fraction = Digits(text, at);
        at += fraction;
    }
    if (whole + fraction == 0)
    {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        {
            ++at;
        }
        const std::size_t exponent = Digits(text, at);
        if (exponent == 0)
        {
            return false;
        }
        at += exponent;
    }
    return at == text.size();
}

std::optional<float> ReadFloat(std::string_view token) noexcept
{
    if (!IsDecimalNumber(token))
    {
        return std::nullopt;
    }
    if (token.front() == '+')
    {
        token.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error == std::errc::result_out_of_range && end == token.data() + token.size())
    {
        // Too small for a double: it reads as zero, as it would as a float.
        return 0.0f;
    }
    if (error != std::errc{} || end != token.data() + token.size() ||
        std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

std::optional<Triple> ReadTriple(const std::vector<std::string_view>& tokens, std::size_t first)
{
    if (tokens.size() != first + 3)
    {
        return std::nullopt;
    }
    Triple triple{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto value = ReadFloat(tokens[first + i]);
        if (!value)
        {
            return std::nullopt;
        }
        triple[i] = *value;
    }
    return triple;
}

std::optional<long long> ReadInteger(std::string_view token) noexcept
{
    if (!token.empty() && token.front() == '+')
    {
        token.remove_prefix(1);
        if (!token.empty() && token.front() == '-')
        {
            return std::nullopt;
        }
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size() || token.empty())
    {
        return std::nullopt;
    }
    return value;
}

bool Near(const Triple& triple, float target) noexcept
{
    for (const float value : triple)
    {
        if (!(std::fabs(value - target) <= kDomainTolerance))
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool IsCubeLutPath(const std::filesystem::path& path)
{
    return Core::Text::AsciiLowered(path.extension().wstring()) == L".cube";
}

std::uint16_t FloatToHalf(float value) noexcept
{
    if (!std::isfinite(value))
    {
        return 0;
    }
    value = std::fmax(-65504.0f, std::fmin(65504.0f, value));
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent < 102)
    {
        return sign;
    }
    if (exponent < 113)
    {
        // A half subnormal counts units of 2^-24; a rounding carry yields the smallest normal.
        const std::uint32_t shift = 126 - exponent;
        const std::uint32_t full = mantissa | 0x800000u;
        return static_cast<std::uint16_t>(sign | ((full + (1u << (shift - 1))) >> shift));
    }
    std::uint32_t halfExponent = exponent - 112;
    mantissa += 0x1000u;
    if ((mantissa & 0x800000u) != 0)
    {
        mantissa = 0;
        ++halfExponent;
    }
    if (halfExponent >= 31)
    {
        return static_cast<std::uint16_t>(sign | 0x7BFFu);
    }
    return static_cast<std::uint16_t>(sign | (halfExponent << 10) | (mantissa >> 13));
}

std::optional<CubeLutPayload> ParseCubeLutFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
    {
        return std::nullopt;
    }
    std::uint32_t size = 0;
    std::vector<Triple> entries;
    Triple domainMinimum{0, 0, 0};
    Triple domainMaximum{1, 1, 1};
    std::string raw;
    while (std::getline(file, raw, '\n'))
    {
        std::string_view line = raw;
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
        {
            line = line.substr(0, hash);
        }
        line = Trimmed(line);
        if (line.empty())
        {
            continue;
        }
        const auto tokens = Tokens(line);
        const char first = line.front();
        if (IsAsciiDigit(first) || first == '+' || first == '-' || first == '.')
        {
            // The size cannot change after the first entry, so more than N^3 entries can
            // never form a table: stop there instead of reading an endless file into memory.
            const std::uint64_t capacity = static_cast<std::uint64_t>(size) * size * size;
            const auto entry = ReadTriple(tokens, 0);
            if (size == 0 || !entry || entries.size() >= capacity)
            {
                return std::nullopt;
            }
            entries.push_back(*entry);
            continue;
        }
        const std::string_view keyword = tokens.front();
        if (EqualsIgnoringAsciiCase(keyword, std::string_view("LUT_3D_SIZE")))
        {
            const auto value = tokens.size() == 2 ? ReadInteger(tokens[1]) : std::nullopt;
            if (!value || *value < kCubeLutMinimumSize || *value > kCubeLutMaximumSize || !entries.empty())
            {
                return std::nullopt;
            }
            size = static_cast<std::uint32_t>(*value);
        }
        else if (EqualsIgnoringAsciiCase(keyword, std::string_view("DOMAIN_MIN")) ||
                 EqualsIgnoringAsciiCase(keyword, std::string_view("DOMAIN_MAX")))
        {
            const auto domain = ReadTriple(tokens, 1);
            if (!domain)
            {
                return std::nullopt;
            }
            (EqualsIgnoringAsciiCase(keyword, std::string_view("DOMAIN_MIN")) ? domainMinimum : domainMaximum) = *domain;
        }
        else if (!EqualsIgnoringAsciiCase(keyword, std::string_view("TITLE")))
        {
            return std::nullopt;
        }
    }
    const std::uint64_t count = static_cast<std::uint64_t>(size) * size * size;
    if (size < kCubeLutMinimumSize || !Near(domainMinimum, 0.0f) || !Near(domainMaximum, 1.0f) ||
        entries.size() != count)
    {
        return std::nullopt;
    }
    CubeLutPayload payload;
    payload.lutSize = size;
    payload.width = size * size;
    payload.height = size;
    payload.texels.resize(count);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::size_t r = i % size;
        const std::size_t g = (i / size) % size;
        const std::size_t b = i / (static_cast<std::size_t>(size) * size);
        const Triple& entry = entries[i];
        payload.texels[r + b * size + g * payload.width] =
            PackHalfRgba(FloatToHalf(entry[0]), FloatToHalf(entry[1]), FloatToHalf(entry[2]), kHalfOne);
    }
    return payload;
}

} // namespace Orvex::Native::Graphics::Assets
