#pragma once

// How long a stinger transition runs: exactly as long as its stinger. A media file
// runs its own length and a quarter second more; a motion template runs its
// "Transition In" and "Transition Out" storyboards.

#include "runtime/media/MediaResult.h"
#include "runtime/media/stingers/StingerClipRequest.h"

#include <cstdint>
#include <string_view>

namespace Orvex::Native::Media
{

// A motion template package: the extension ".orvextemplet", A-Z folded only.
bool IsMotionTemplateStingerPath(std::wstring_view path) noexcept;

// Clears the request's template stinger and `durationMilliseconds` first, then sets
// the fixed duration (at most ten minutes). `detectedMilliseconds`, when given,
// receives the stinger's own length rounded up (without the quarter second) and makes
// the length limit slightly stricter. Motion templates cannot be prepared as stingers
// in this build and are refused.
MediaResult ProbeStingerFixedDurationMilliseconds(StingerPreviewClipRequest& request,
                                                  std::uint32_t& durationMilliseconds,
                                                  std::uint32_t* detectedMilliseconds = nullptr);

} // namespace Orvex::Native::Media
