/*
 * Reduces language tags to lower-case primary codes and decides with them whether a model fits a
 * requested language.
 */
#include "tools/src/speech/SpeechCatalog.h"

#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Tools::Speech
{

// "EN-us" gives "en" and "zh_Hans" gives "zh". A separator in first place is not cut at, since
// that would leave nothing.
std::wstring PrimaryLanguageCode(std::wstring_view text)
{
    std::wstring_view code = Core::Text::TrimNameWhiteSpace(text);
    const std::size_t separator = code.find_first_of(L"-_");
    if (separator != std::wstring_view::npos && separator != 0)
    {
        code = code.substr(0, separator);
    }
    std::wstring primary = Core::Text::AsciiLowered(code);
    if (primary == L"multilingual")
    {
        primary = L"multi";
    }
    return primary;
}

std::vector<std::wstring> ModelLanguageCodes(std::wstring_view languageCodes)
{
    constexpr std::wstring_view separators = L"\t\n\r ,/;|";
    std::vector<std::wstring> codes;
    std::size_t start = 0;
    // Runs up to and including the size, so the last code needs no separator after it. Empty
    // pieces are dropped: "en, de-DE;" gives "en" and "de".
    while (start <= languageCodes.size())
    {
        std::size_t end = languageCodes.find_first_of(separators, start);
        if (end == std::wstring_view::npos)
        {
            end = languageCodes.size();
        }
        std::wstring code = PrimaryLanguageCode(languageCodes.substr(start, end - start));
        if (!code.empty())
        {
            codes.push_back(std::move(code));
        }
        start = end + 1;
    }
    return codes;
}

// Lenient where nothing is known: an empty or "auto" request fits, and so does a model that lists
// no codes.
bool ModelSupportsLanguage(std::wstring_view languageCodes, std::wstring_view language)
{
    const std::wstring requested = PrimaryLanguageCode(language);
    if (requested.empty() || requested == L"auto")
    {
        return true;
    }
    const std::vector<std::wstring> codes = ModelLanguageCodes(languageCodes);
    if (codes.empty())
    {
        return true;
    }
    for (const std::wstring& code : codes)
    {
        if (code == L"multi" || code == requested)
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Tools::Speech
