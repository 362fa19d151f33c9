#pragma once

// The network reconnect policy of the outputs as the user saved it.

#include "runtime/output/OutputSessionRecords.h"

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Output
{

// "output.reconnect.enabled" (default on), "output.reconnect.retryDelaySeconds"
// (default 2, clamped to 1..120) and "output.reconnect.maximumRetries" (default 25,
// clamped to 1..1000) as a policy: no retries while reconnecting is off, the delay in
// milliseconds, and the larger of that delay and 30 seconds as the longest delay. A
// setting that cannot be read or holds another kind keeps its default.
OutputReconnectPolicy ReadOutputReconnectPolicy(const Core::CoreSession& core);

} // namespace Orvex::Native::Output
