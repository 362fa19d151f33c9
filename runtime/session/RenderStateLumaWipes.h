#pragma once

#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime
{

// The luma pattern value that plays an image; 1 is the renderer's own default pattern.
inline constexpr std::int32_t kLumaWipeImagePattern = 100;

// Which grey image a saved luma wipe plays. A custom image path wins when set (it must
// name an existing regular file); otherwise the wipe name, normalised, selects a
// built-in image below the payload's "Resources/Transitions/LumaWipes". On success
// `pattern` becomes 100 and `imagePath` the file; `imagePath` is cleared first in
// every case and `pattern` changes only on success.
RuntimeResult ResolveLumaWipePattern(const Core::SavedSceneTransitionRecord& record, std::int32_t& pattern,
                                     std::wstring& imagePath);

} // namespace Orvex::Native::Runtime
