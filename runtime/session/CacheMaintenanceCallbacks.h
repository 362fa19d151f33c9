#pragma once

#include "runtime/motion/MotionResult.h"

#include <cstdint>

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Runtime
{

// The remote image cache's maintenance schedule: the cleanup interval in days and the
// Unix time of the last cleanup, both from the settings.
Motion::MotionResult ReadCacheMaintenanceSchedule(const Core::CoreSession* core, std::int64_t& intervalDays,
                                                  std::int64_t& lastCleanup);

// After the cache was cleaned: unused face analysis goes too, and only then is the
// cleanup time stored, so a failed pruning is retried at the next run.
Motion::MotionResult CompleteCacheMaintenance(Core::CoreSession* core, std::int64_t cleanupTime);

} // namespace Orvex::Native::Runtime
