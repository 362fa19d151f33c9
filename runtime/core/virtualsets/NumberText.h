#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as text for the virtual set files, never through the process locale.
namespace Orvex::Native::Core::VirtualSets
{

// General format with `digits` significant digits (printf's %.<digits>g).
void AppendNumber(std::string& out, double value, int digits = 17);
std::string NumberText(double value, int digits = 17);

// The whole text as one decimal floating-point number, surrounding ASCII blanks
// allowed; none for empty text, trailing characters or an out-of-range value.
std::optional<double> ParseNumber(std::string_view text);

} // namespace Orvex::Native::Core::VirtualSets
