#pragma once

// Whether a newer stable release exists for this system: a worker checks the release
// catalog once a day or on request, and the host shows the snapshot and opens the
// product's update page. Nothing is downloaded or installed. The state that outlives a
// launch (snooze, read notes, last result) lives in the "updates." settings.

#include "foundation/threading/JoiningThread.h"
#include "runtime/ops/ReleaseUpdate.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime::Ops
{

// The build target catalog entries and the update page name.
inline constexpr std::wstring_view kReleaseTarget = L"linux-x64";

// Seconds until the first automatic check after a start: soon when the last attempt
// is unknown or a day old, else the rest of the day (at least 20 s), a full day when
// the stored attempt lies in the future.
std::int64_t AutomaticReleaseCheckDelay(std::int64_t lastAttempt, std::int64_t now) noexcept;

struct ReleaseUpdateHosts
{
    // "https://host[:port]" of the catalog and notes documents; empty: not configured,
    // every check fails its request.
    std::wstring catalogOrigin;
    // "https://host" of the product web site with the update page.
    std::wstring websiteOrigin;
};

struct ReleaseUpdateClock
{
    std::function<std::int64_t()> unixSeconds;
    std::function<std::int64_t()> monotonicNanoseconds;
};

class ReleaseUpdateService
{
public:
    ReleaseUpdateService(Core::CoreSession& core, ReleaseUpdateHosts hosts, ReleaseUpdateClock clock = {});
    ~ReleaseUpdateService();
    ReleaseUpdateService(const ReleaseUpdateService&) = delete;
    ReleaseUpdateService& operator=(const ReleaseUpdateService&) = delete;

    // Throws std::runtime_error with the user's sentence on failure.
    void Execute(ReleaseUpdateCommand command, std::wstring_view argument);
    ReleaseUpdateSnapshot Snapshot() const;
    // Terminal and idempotent: aborts a running request and joins the worker.
    void Stop();

private:
    void Initialize(std::wstring_view argument);
    void Run(Core::Threading::StopToken stop);
    void Check(Core::Threading::StopToken stop);
    std::string Fetch(std::wstring_view url, Core::Threading::StopToken stop) const;
    void UpdateAnnouncementLocked();
    std::int64_t UnixNow() const;
    std::int64_t MonotonicNow() const;

    Core::CoreSession& coreSession;
    ReleaseUpdateHosts hosts;
    ReleaseUpdateClock clock;
    std::wstring target{kReleaseTarget};
    std::wstring updatePageUrl;

    mutable std::mutex mutex;
    std::condition_variable wake;
    ReleaseUpdateSnapshot snapshot;
    bool initialized = false;
    bool checkRequested = false;
    bool openRequested = false;
    bool opening = false;
    bool stopped = false;
    std::int64_t remindAfter = 0;
    std::wstring acknowledgedVersion;
    std::int64_t nextCheck = 0;
    // Absent until the first accepted manual check: a clock that counts from boot must
    // not refuse the first check of a runtime started within 30 s of boot.
    bool hasManualCheck = false;
    std::int64_t lastManualCheck = 0;
    Core::Threading::JoiningThread worker;
};

} // namespace Orvex::Native::Runtime::Ops
