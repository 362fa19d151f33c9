/*
 * Turns palette and sample table rows into the strings templates use; the functions keep no state
 * and read the tables afresh on each call.
 */
#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>

namespace Orvex::Native::Motion::Templates::Detail
{

std::wstring OpaqueBackground(const Palette& palette)
{
    // Skips "#" and the two alpha digits; a background shorter than three characters makes substr
    // throw.
    return L"#FF" + std::wstring(palette.Background.substr(3));
}

std::wstring_view Sample(std::wstring_view key)
{
    const auto samples = SampleTexts();
    const auto found =
        std::find_if(samples.begin(), samples.end(), [key](const SampleText& s) { return s.Key == key; });
    return found == samples.end() ? std::wstring_view() : found->Text;
}

std::wstring WithSamples(std::wstring_view text)
{
    std::wstring result;
    while (!text.empty())
    {
        const std::size_t open = text.find(L'{');
        const std::size_t close = open == std::wstring_view::npos ? open : text.find(L'}', open);
        // True for no "{" as well as for one never closed; either way the rest is kept literally.
        if (close == std::wstring_view::npos)
        {
            result.append(text);
            break;
        }
        result.append(text.substr(0, open));
        // An unknown key vanishes, braces included, and inserted text is not searched for further
        // keys.
        result.append(Sample(text.substr(open + 1, close - open - 1)));
        text.remove_prefix(close + 1);
    }
    return result;
}

} // namespace Orvex::Native::Motion::Templates::Detail
