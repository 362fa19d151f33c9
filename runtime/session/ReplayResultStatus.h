#pragma once

// Replay results as the runtime results the exported replay functions return.

#include "runtime/replay/ReplayResult.h"
#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Runtime
{

// Success stays success; replay codes 0..8 become runtime codes 0, 1, 8, 4, 3, 8, 8,
// 8, 6 (any other 8); the text is the key's in the interface language, else the
// message.
RuntimeResult ReplayResultToRuntimeStatus(const Replay::ReplayResult& result);

} // namespace Orvex::Native::Runtime
