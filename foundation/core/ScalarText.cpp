/*
 * Converts integers to wide decimal text through a narrow stack buffer, and lowers ASCII letters
 * in a by-value copy.
 */
#include "foundation/core/ScalarText.h"

#include "foundation/text/Ascii.h"

#include <array>
#include <charconv>

namespace Orvex::Native::Core
{
namespace
{

template <typename Integer> std::wstring DecimalText(Integer value)
{
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)error; // 24 characters hold every 64-bit value
    // `end` points just past the last digit; the characters are ASCII, so widening them one by one
    // is exact.
    return std::wstring(digits.data(), end);
}

} // namespace

std::wstring ToWide(std::uint32_t value)
{
    return DecimalText(value);
}

std::wstring ToWide(std::int64_t value)
{
    return DecimalText(value);
}

std::wstring ToLowerInvariant(std::wstring text)
{
    Text::LowerAsciiInPlace(text);
    return text;
}

} // namespace Orvex::Native::Core
