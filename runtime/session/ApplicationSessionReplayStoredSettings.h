#pragma once

#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/RuntimeResult.h"

#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Runtime
{

// The collection's stored replay rows overlaid on `settings`, whose input list must
// then hold against its next slot; the first fault of the read, the overlay or the
// input check is returned as the caller would report it.
RuntimeResult ReadCheckedReplaySettings(Core::CoreSession& core, std::wstring_view collectionId,
                                        ReplaySettingsState& settings);

} // namespace Orvex::Native::Runtime
