#include "runtime/motion/templates/TemplateTables.h"

#include <algorithm>

namespace Orvex::Native::Motion::Templates::Detail
{

std::wstring_view Sample(std::wstring_view key)
{
    const auto samples = SampleTexts();
    const auto found =
        std::find_if(samples.begin(), samples.end(), [key](const SampleText& s) { return s.Key == key; });
    return found == samples.end() ? std::wstring_view() : found->Text;
}

} // namespace Orvex::Native::Motion::Templates::Detail
