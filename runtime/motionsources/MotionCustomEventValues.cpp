/*
 * Strict parsing of the numbers that custom event rules compare, with the matching validity check
 * and the reading of the playback mode. Both number parsers first pass the text through
 * NumberText, then filter its characters, convert it and demand that the conversion used all of
 * it. Bad input gives none and never a partial number.
 */
#include "runtime/motionsources/MotionCustomEventValues.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CLocale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// Numbers are measured after trimming and without the plus, text values as they come.
constexpr std::size_t kMaximumValueLength = 4096;

// The trimmed value without its one leading plus, as narrow ASCII; none when nothing
// is left, the plus stands alone or before another sign, the text is too long or a
// character is not plain ASCII.
std::optional<std::string> NumberText(std::wstring_view value)
{
    std::size_t first = 0;
    std::size_t last = value.size();
    while (first < last && Core::Text::IsAsciiSpace(value[first]))
    {
        ++first;
    }
    while (last > first && Core::Text::IsAsciiSpace(value[last - 1]))
    {
        --last;
    }
    std::wstring_view text = value.substr(first, last - first);
    if (text.empty())
    {
        return std::nullopt;
    }
    // The plus has to go because from_chars accepts none. " +5 " becomes "5", while "+-5" is
    // refused here, as dropping its plus would leave a valid "-5".
    if (text.front() == L'+')
    {
        if (text.size() == 1 || text[1] == L'+' || text[1] == L'-')
        {
            return std::nullopt;
        }
        text.remove_prefix(1);
    }
    if (text.size() > kMaximumValueLength)
    {
        return std::nullopt;
    }
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t c : text)
    {
        // The range check makes the cast to char below lossless.
        if (c == L'\0' || static_cast<std::uint32_t>(c) > 0x7Fu)
        {
            return std::nullopt;
        }
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

} // namespace

template <> std::optional<std::int64_t> ParseMotionCustomEventNumber<std::int64_t>(std::wstring_view value)
{
    const std::optional<std::string> text = NumberText(value);
    if (!text)
    {
        return std::nullopt;
    }
    // A minus may stand only in front, so "1.0" and "5e3" are no whole numbers. A lone "-" passes
    // this loop and fails in from_chars.
    for (std::size_t i = 0; i < text->size(); ++i)
    {
        const char c = (*text)[i];
        if (!Core::Text::IsAsciiDigit(c) && !(c == '-' && i == 0))
        {
            return std::nullopt;
        }
    }
    std::int64_t number = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    // Overflow comes back as an error, not as a clamped number: 9223372036854775807 is read,
    // 9223372036854775808 is refused.
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end)
    {
        return std::nullopt;
    }
    return number;
}

template <> std::optional<double> ParseMotionCustomEventNumber<double>(std::wstring_view value)
{
    const std::optional<std::string> text = NumberText(value);
    if (!text)
    {
        return std::nullopt;
    }
    // strtod_l would also take "inf", "nan" and hexadecimal such as "0x10"; this filter keeps them
    // out.
    for (const char c : *text)
    {
        if (!Core::Text::IsAsciiDigit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
        {
            return std::nullopt;
        }
    }
    char* stop = nullptr;
    // The C locale fixes the point as the decimal sign whatever the user's locale. "1.5.2" stops
    // early and "1e999" becomes infinite, so both are refused.
    const double number = strtod_l(text->c_str(), &stop, Core::Text::CLocale());
    if (stop != text->c_str() + text->size() || !std::isfinite(number))
    {
        return std::nullopt;
    }
    if (number == 0.0)
    {
        // Zero is a number only when the mantissa was zero; a non-zero mantissa that
        // vanished below the smallest subnormal is out of range.
        const std::size_t exponent = text->find_first_of("eE");
        // The exponent is cut off so that its digits do not count: "0e5" is a true zero, "1e-999"
        // is not. Without an exponent the whole text is the mantissa.
        const std::string_view mantissa = std::string_view(*text).substr(0, exponent);
        if (mantissa.find_first_of("123456789") != std::string_view::npos)
        {
            return std::nullopt;
        }
    }
    return number;
}

bool IsMotionCustomEventValueValid(MotionCustomEventDataType type, std::wstring_view value)
{
    switch (type)
    {
    case MotionCustomEventDataType::Text:
        return value.size() <= kMaximumValueLength;
    case MotionCustomEventDataType::WholeNumber:
        return ParseMotionCustomEventNumber<std::int64_t>(value).has_value();
    case MotionCustomEventDataType::DecimalNumber:
        return ParseMotionCustomEventNumber<double>(value).has_value();
    }
    // Reached by a type outside the enum, such as a number cast from a setting.
    return false;
}

// "One Time" folds to "onetime" and matches, but only white space is dropped: "one-time" gives
// EveryTime, as does an empty text.
MotionTemplateAnimationPlaybackMode NormalizeMotionTemplateAnimationPlaybackMode(std::wstring_view text)
{
    std::wstring folded;
    folded.reserve(text.size());
    for (const wchar_t c : text)
    {
        if (!Core::Text::IsAsciiSpace(c))
        {
            folded.push_back(Core::Text::AsciiLower(c));
        }
    }
    if (folded == L"off")
    {
        return MotionTemplateAnimationPlaybackMode::Off;
    }
    if (folded == L"onetime" || folded == L"once")
    {
        return MotionTemplateAnimationPlaybackMode::OneTime;
    }
    return MotionTemplateAnimationPlaybackMode::EveryTime;
}

} // namespace Orvex::Native::Motion::Sources
