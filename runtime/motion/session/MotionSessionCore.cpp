/*
 * Sets up a motion session and measures how long its mutex is waited for and held. Construction
 * settles the configuration, caches, clock and identifier source, then creates the first empty
 * document. The clock and identifier source can be supplied by the caller and otherwise use the
 * platform's own. The timing scope reads that clock around the lock and updates the shared figures
 * while the mutex is held.
 */
#include "foundation/core/RandomIdentifier.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

// Clamped because the clock can be supplied from outside and may step back. From 500 to 300 gives
// 0, where an unsigned subtraction would give a huge span and spoil the maximum for good.
std::uint64_t NonNegativeSpan(std::int64_t from, std::int64_t to)
{
    return to > from ? static_cast<std::uint64_t>(to - from) : 0;
}

std::int64_t SteadyNanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// File system errors are reported through the error code, and the path then comes back as it was
// given. The last parts of the path need not exist.
std::filesystem::path WeaklyCanonicalNoThrow(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
        return path;
    return canonical;
}

// The lock is deferred so that the clock can be read before waiting. With readings of 1000 before
// and 1400 after, the wait is 400 nanoseconds.
MotionSession::MutexDiagnosticsScope::MutexDiagnosticsScope(const MotionSession& session)
    : session_(session), lock_(session.sessionMutex_, std::defer_lock)
{
    const std::int64_t before = session_.Now();
    lock_.lock();
    acquiredAt_ = session_.Now();
    const std::uint64_t wait = NonNegativeSpan(before, acquiredAt_);
    // The figures have no lock of their own, so they are updated only once the mutex is held.
    MotionSessionDiagnostics& figures = session_.diagnostics_;
    ++figures.MutexAcquisitionCount;
    figures.MutexWaitNanosecondsTotal += wait;
    figures.MutexWaitNanosecondsMax = std::max(figures.MutexWaitNanosecondsMax, wait);
}

// The destructor body runs before the lock member is destroyed, so the mutex is still held while
// the figures are written.
MotionSession::MutexDiagnosticsScope::~MutexDiagnosticsScope()
{
    const std::uint64_t hold = NonNegativeSpan(acquiredAt_, session_.Now());
    MotionSessionDiagnostics& figures = session_.diagnostics_;
    ++figures.MutexHoldCount;
    figures.MutexHoldNanosecondsTotal += hold;
    figures.MutexHoldNanosecondsMax = std::max(figures.MutexHoldNanosecondsMax, hold);
}

MotionSession::MotionSession(MotionSessionConfig config) : MotionSession(std::move(config), {}, {}) {}

// Members are initialised in the order they are declared. The image cache reads config_, so
// config_ has to stay declared before it.
MotionSession::MotionSession(MotionSessionConfig config, SteadyClock clock, IdentityFactory identity)
    : config_(std::move(config)),
      imageAssetCache_(std::make_unique<Sources::MotionImageAssetCache>(config_.DecodeImageFile)),
      remoteImageCache_(std::make_shared<Sources::MotionRemoteImageCache>(
          Core::Paths::ResolveApplicationDataPath({L"Cache", L"Motion", L"Remote Images"}))),
      clock_(clock ? std::move(clock) : SteadyClock(&SteadyNanosecondsNow)),
      identity_(identity ? std::move(identity) : IdentityFactory(&Core::Platform::TryCreateRandomIdentifier))
{
    currentDelta_.Result = OkMotionResult();
    // The first delta is marked as changed, so a reader that starts from it treats the initial
    // document as new.
    currentDelta_.DocumentChanged = true;
    if (config_.RuntimeRoot.empty())
        config_.RuntimeRoot = Platform::Foundation::ResolveRuntimePayloadRoot();
    // Done after the default is filled in, so a supplied root and a resolved one go through the
    // same clean-up.
    config_.RuntimeRoot = WeaklyCanonicalNoThrow(config_.RuntimeRoot);
    // The catalog starts in a failed state, so a snapshot taken before it is filled does not look
    // like a valid empty catalog.
    catalog_.Status = MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.17329e4e84b3e111");
    // A failed reset leaves its failure in the document's LastResult; construction goes on.
    static_cast<void>(ResetDocument(L"Untitled Motion Template", 1920, 1080, {}, {}));
}

MotionSession::~MotionSession() = default;

// Called before the mutex is taken, so a supplied clock must cope with calls from several threads
// at once.
std::int64_t MotionSession::Now() const
{
    return clock_();
}

MotionTemplateCatalogSnapshot MotionSession::Snapshot() const
{
    // The copy is made under the lock, so the caller can read it later without holding the mutex.
    std::lock_guard lock(sessionMutex_);
    return catalog_;
}

} // namespace Orvex::Native::Motion
