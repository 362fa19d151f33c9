#pragma once

// The trigger commands of the session laid out as the executor's records.

#include "orvex/runtime/lifecycle.h"
#include "runtime/session/triggers/TriggerCommandRequest.h"

namespace Orvex::Native::Runtime
{

// Calls `callback` with the records of each request and reads its result back.
TriggerCommandBridge MakeExternalCommandBridge(OrvexRuntimeExternalCommandExecutorCallback callback, void* context);

} // namespace Orvex::Native::Runtime
