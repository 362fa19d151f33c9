/*
 * Converts doubles to text and back with to_chars and from_chars, so the decimal separator is a
 * point under any locale.
 */
#include "runtime/core/virtualsets/NumberText.h"

#include <array>
#include <charconv>
#include <system_error>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void AppendNumber(std::string& out, double value, int digits)
{
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, digits);
    if (error == std::errc())
    {
        out.append(buffer.data(), end);
    }
}

std::string NumberText(double value, int digits)
{
    std::string text;
    AppendNumber(text, value, digits);
    return text;
}

std::optional<double> ParseNumber(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back()))
    {
        text.remove_suffix(1);
    }
    // from_chars refuses a leading "+", which C's strtod takes.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
    {
        text.remove_prefix(1);
    }
    if (text.empty())
    {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

} // namespace Orvex::Native::Core::VirtualSets
