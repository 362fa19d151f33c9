#include "runtime/motion/vocabulary/MotionText.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CLocale.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <cmath>
#include <cwchar>

namespace Orvex::Native::Motion
{
namespace
{

// Reads a number from the start of `text` in the C locale; `consumed` is the count of
// characters read (0 when none).
double ReadLeadingNumber(const std::wstring& text, std::size_t& consumed)
{
    wchar_t* end = nullptr;
    const double value = wcstod_l(text.c_str(), &end, Core::Text::CLocale());
    consumed = end == nullptr ? 0 : static_cast<std::size_t>(end - text.c_str());
    return value;
}

} // namespace

std::wstring TrimWhitespace(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimNameWhiteSpace(text));
}

std::wstring TrimLower(std::wstring_view text)
{
    return Core::Text::LowerCodePoints(Core::Text::TrimNameWhiteSpace(text));
}

std::optional<bool> ParseElementPropertyBool(std::wstring_view text)
{
    const std::wstring folded = TrimLower(text);
    if (folded == L"true" || folded == L"1" || folded == L"yes" || folded == L"on")
    {
        return true;
    }
    if (folded == L"false" || folded == L"0" || folded == L"no" || folded == L"off")
    {
        return false;
    }
    return std::nullopt;
}

std::optional<double> ParseElementPropertyNumber(std::wstring_view text)
{
    const std::wstring trimmed = TrimWhitespace(text);
    if (trimmed.empty() || Core::Text::IsWideSpace(trimmed.front()))
    {
        // wcstod would skip further leading white space; the rule reads from the start.
        return std::nullopt;
    }
    std::size_t consumed = 0;
    const double value = ReadLeadingNumber(trimmed, consumed);
    if (consumed == 0)
    {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseWholeFiniteNumber(std::wstring_view text)
{
    const std::wstring trimmed = TrimWhitespace(text);
    if (trimmed.empty() || Core::Text::IsWideSpace(trimmed.front()))
    {
        return std::nullopt;
    }
    std::size_t consumed = 0;
    const double value = ReadLeadingNumber(trimmed, consumed);
    if (consumed == 0 || consumed != trimmed.size() || !std::isfinite(value))
    {
        return std::nullopt;
    }
    return value;
}

} // namespace Orvex::Native::Motion
