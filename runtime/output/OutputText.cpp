/*
 * Checks, compares, cleans and splits wide strings, keeping no state between calls. Case is
 * ignored in two ways: for A-Z alone, or by lowering code points, which builds new strings. The
 * blank test also serves the file name cleaner, for its fallback, and the argument splitter, for
 * text that yields no arguments. Failure is reported by the splitter alone, through its
 * OutputResult.
 */
#include "runtime/output/OutputText.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Output
{

bool IsBlank(std::wstring_view text) noexcept
{
    for (const wchar_t c : text)
    {
        if (!Core::Text::IsWideSpace(c))
        {
            return false;
        }
    }
    return true;
}

bool OutputTextEqualsInsensitive(std::wstring_view text, std::wstring_view literal) noexcept
{
    return Core::Text::EqualsIgnoringAsciiCase(text, literal);
}

bool WideEqualsInsensitive(std::wstring_view a, std::wstring_view b)
{
    // Sizes are compared first, so strings of different length are unequal before either is
    // lowered.
    return a.size() == b.size() && Core::Text::LowerCodePoints(a) == Core::Text::LowerCodePoints(b);
}

bool LowercaseTextContains(std::wstring_view text, std::wstring_view lowerNeedle)
{
    return lowerNeedle.empty() || Core::Text::LowerCodePoints(text).find(lowerNeedle) != std::wstring::npos;
}

std::uint32_t ToAudioBusId(std::wstring_view busName) noexcept
{
    if (busName.size() == 1)
    {
        // The size test makes index 0 valid. "C" is lowered to c, and c - a + 1 gives bus 3.
        const wchar_t c = Core::Text::AsciiLower(busName[0]);
        if (c >= L'a' && c <= L'h')
        {
            return static_cast<std::uint32_t>(c - L'a') + 1;
        }
    }
    return 0;
}

std::wstring SanitizeFileName(std::wstring name, bool replaceWhitespace)
{
    for (wchar_t& c : name)
    {
        switch (c)
        {
        case L'"':
        case L'*':
        case L'/':
        case L':':
        case L'<':
        case L'>':
        case L'?':
        case L'\\':
        case L'|':
            c = L'_';
            break;
        default:
            if (replaceWhitespace && Core::Text::IsWideSpace(c))
            {
                c = L'_';
            }
            break;
        }
    }
    // Trimming follows the replacement: "Take 1. " becomes "Take 1", but with replaceWhitespace
    // the last space is already "_", so "Take_1._" stays whole.
    while (!name.empty() && (name.back() == L'.' || Core::Text::IsWideSpace(name.back())))
    {
        name.pop_back();
    }
    if (IsBlank(name))
    {
        return L"OrvexRecording";
    }
    return name;
}

OutputResult SplitExtraFfmpegArguments(const std::wstring& text, std::vector<std::wstring>& arguments)
{
    constexpr std::size_t MaximumText = 8192;
    constexpr std::size_t MaximumArgument = 1024;
    constexpr std::size_t MaximumArguments = 128;
    arguments.clear();
    if (IsBlank(text))
    {
        return OkOutputResult();
    }
    if (text.size() > MaximumText)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.58da9fa81aa3cf74");
    }
    std::wstring token;
    token.reserve(64);
    wchar_t quote = 0;
    // Quotes group characters and are dropped, even inside a word: -metadata title="My Show" gives
    // -metadata and title=My Show. Inside one kind of quote, the other kind is an ordinary
    // character.
    for (const wchar_t c : text)
    {
        if (quote == 0 && (c == L'\'' || c == L'"'))
        {
            quote = c;
            continue;
        }
        if (quote != 0 && c == quote)
        {
            quote = 0;
            continue;
        }
        if (quote == 0 && Core::Text::IsWideSpace(c))
        {
            if (token.empty())
            {
                continue;
            }
            // A failure from here on leaves the arguments split so far in the vector.
            if (token.size() > MaximumArgument)
            {
                return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.a398e9c099b2ba8f");
            }
            arguments.push_back(std::move(token));
            // A moved-from string has an unspecified value, so it is emptied before the next
            // argument.
            token.clear();
            if (arguments.size() > MaximumArguments)
            {
                return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.30ce04dd56e71fa6");
            }
            continue;
        }
        token.push_back(c);
    }
    if (quote != 0)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.e1c01f6aa980dbb9");
    }
    // No white space ended the last argument, so it is added here under the same limits.
    if (!token.empty())
    {
        if (token.size() > MaximumArgument)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                             L"native.OutputCoordinator.84a475d8bed2");
        }
        arguments.push_back(std::move(token));
        if (arguments.size() > MaximumArguments)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                             L"native.OutputCoordinator.97c730866923");
        }
    }
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
