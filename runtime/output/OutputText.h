#pragma once

#include "runtime/output/OutputResult.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text rules every output part shares. None reads the process locale.
namespace Orvex::Native::Output
{

// Empty, or only wide white space (characters above 127 included).
bool IsBlank(std::wstring_view text) noexcept;
// Same length, equal once A-Z are lowered on both sides.
bool OutputTextEqualsInsensitive(std::wstring_view text, std::wstring_view literal) noexcept;
// Same length, equal once every code point is lowered on both sides.
bool WideEqualsInsensitive(std::wstring_view a, std::wstring_view b);
// `needle` (already lower case) inside the lower-cased `text`; an empty needle always is.
bool LowercaseTextContains(std::wstring_view text, std::wstring_view lowerNeedle);
// The bus of a route's bus name: "a".."h" in any case are buses 1..8, every other
// name (the default "master") the master bus 0.
std::uint32_t ToAudioBusId(std::wstring_view busName) noexcept;
// A name safe as a file name: the nine characters files may not hold become "_"
// (with `replaceWhitespace`, white space too), trailing dots and white space go, and
// a name with nothing left is "OrvexRecording".
std::wstring SanitizeFileName(std::wstring name, bool replaceWhitespace);
// One line of user text split as a simple shell would, with quotes and without
// escapes; `arguments` is cleared first.
OutputResult SplitExtraFfmpegArguments(const std::wstring& text, std::vector<std::wstring>& arguments);

} // namespace Orvex::Native::Output
