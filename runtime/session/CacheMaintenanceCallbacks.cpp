/*
 * Reads the cache cleanup schedule from the core session's settings and records a finished cleanup
 * there. Completing prunes the face analysis assets first and then stores the time, which the next
 * read of the schedule returns as the last cleanup.
 */
#include "runtime/session/CacheMaintenanceCallbacks.h"

#include "runtime/core/CoreSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

constexpr wchar_t kIntervalDaysKey[] = L"general.cacheCleanupIntervalDays";
constexpr wchar_t kLastCleanupKey[] = L"maintenance.cacheLastCleanupUtc";

Motion::MotionResult MaintenanceFailure(std::wstring_view key)
{
    return Motion::MakeLocalizedMotionResult(Motion::MotionErrorCode::StorageFailure, key);
}

} // namespace

Motion::MotionResult ReadCacheMaintenanceSchedule(const Core::CoreSession* core, std::int64_t& intervalDays,
                                                  std::int64_t& lastCleanup)
{
    Core::SettingValue interval;
    Core::SettingValue last;
    // The null test comes first, so a missing session ends in the same failure as an unreadable
    // setting. Both outputs are written only after both reads succeed, so a failure leaves the
    // caller's values as they were.
    if (core == nullptr || core->GetSettingValue(kIntervalDaysKey, interval).Failed() ||
        core->GetSettingValue(kLastCleanupKey, last).Failed())
    {
        return MaintenanceFailure(L"native.5c70e16d2915b7c1");
    }
    intervalDays = interval.int64Value;
    lastCleanup = last.int64Value;
    return Motion::OkMotionResult();
}

Motion::MotionResult CompleteCacheMaintenance(Core::CoreSession* core, std::int64_t cleanupTime)
{
    if (core == nullptr || core->PruneFaceAnalysisAssets().Failed())
    {
        return MaintenanceFailure(L"native.bbabd4d356e7ed79");
    }
    Core::SettingSnapshot update;
    update.key = kLastCleanupKey;
    update.value = Core::SettingValue::Int64(cleanupTime);
    if (core->ApplySettingsAtomically({update}, L"").Failed())
    {
        return MaintenanceFailure(L"native.ad807ea02af9f2af");
    }
    return Motion::OkMotionResult();
}

} // namespace Orvex::Native::Runtime
