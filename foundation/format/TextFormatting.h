#pragma once

#include "foundation/core/Export.h"

#include <cstdint>
#include <string>
#include <string_view>

// Formatting rules of live texts: the text mode setting of text sources, full Unicode
// upper-casing, countdown and timer texts, and the current date and time in a zone.
// Numbers are plain decimal digits without grouping, whatever the process locale.
namespace Orvex::Native::Core::Text
{

enum class RenderTextMode : std::int32_t
{
    PlainText = 0,
    Countdown = 1,
    CountUp = 2,
    DateTime = 3,
    Stopwatch = 4,
};

// Reads a text mode in any accepted spelling ("Count-Down Timer", "date_time", "4",
// ...). `mode` is written only when the spelling is known.
ORVEX_EXPORT bool TryParseRenderTextMode(std::wstring_view text, RenderTextMode& mode);

// Upper-cases with the full Unicode case mapping (U+00DF gives "SS"); no
// language-specific rules.
ORVEX_EXPORT std::wstring Uppercase(std::wstring_view text);

// "m:ss" below an hour, "h:mm:ss" from an hour on; negative values and NaN count as 0,
// and the seconds are rounded half away from zero.
ORVEX_EXPORT std::wstring FormatClockText(double seconds);

// Timer text in a named pattern ("auto", "mm:ss", "m:ss", "hh:mm:ss", "h:mm:ss",
// "d.hh:mm:ss", "ss"), "custom" with `customPattern`, or any other pattern of d, h, m
// and s fields.
ORVEX_EXPORT std::wstring FormatDurationText(double seconds, std::wstring format, std::wstring customPattern);

// The present date and time in `timeZone` (empty or "local" for the system zone,
// "utc", or a zone name) with a standard one-letter format, "custom" with
// `customPattern`, or any other date pattern. English names, independent of the
// system language.
ORVEX_EXPORT std::wstring FormatDateTimeText(std::wstring format, std::wstring customPattern, std::wstring timeZone);

} // namespace Orvex::Native::Core::Text
