#pragma once

#include "runtime/motion/render/MotionTemplateSettings.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The comparison values of custom event rules and the playback mode of custom event
// animations, as source settings and the host's input checks give them.
namespace Orvex::Native::Motion::Sources
{

enum class MotionCustomEventDataType : std::int32_t
{
    Text = 0,
    WholeNumber = 1,
    DecimalNumber = 2,
};

// Text: at most 4096 characters; numbers: ParseMotionCustomEventNumber gives one; any
// other type: never.
bool IsMotionCustomEventValueValid(MotionCustomEventDataType type, std::wstring_view value);

// Trimmed of POSIX white space, one leading "+" dropped, ASCII only and at most 4096
// characters; a signed 64-bit decimal integer, or a finite double read in the C locale
// to the end (an underflow to zero refused unless the mantissa is zero).
// Number is std::int64_t or double.
template <typename Number> std::optional<Number> ParseMotionCustomEventNumber(std::wstring_view value);
template <> std::optional<std::int64_t> ParseMotionCustomEventNumber<std::int64_t>(std::wstring_view value);
template <> std::optional<double> ParseMotionCustomEventNumber<double>(std::wstring_view value);

// White space dropped everywhere, lower-cased: "off" is Off, "onetime" and "once"
// OneTime, everything else EveryTime.
MotionTemplateAnimationPlaybackMode NormalizeMotionTemplateAnimationPlaybackMode(std::wstring_view text);

} // namespace Orvex::Native::Motion::Sources
