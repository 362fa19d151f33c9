// OMT discovery for the host: the media transport library is loaded and checked on the
// first discovery, kept for the later ones and released at shutdown. A discovery holds
// the discovery mutex for its whole time-out, so a second one waits for the first.

#include "runtime/session/ApplicationSession.h"

#include "runtime/media/MediaResult.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/session/UiLocalization.h"

#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Lists OMT sources on the network within a time-out chosen by the caller. DiscoverOmtSources
// checks the time-out, then the destroying flag, and only then takes omtDiscoveryMutex, under
// which the runtime is created if none is kept. The shutdown step registered at the end takes the
// same mutex, so it waits for a running discovery. The lifecycle mutex is released before the
// discovery mutex is taken, so the two are never held together here.
constexpr std::uint32_t kOmtDiscoveryShutdownOrder = 25;
constexpr std::int32_t kMinimumDiscoveryTimeoutMs = 1000;
constexpr std::int32_t kMaximumDiscoveryTimeoutMs = 30000;

// A message key, when present, wins over the plain message and is turned into localized text.
RuntimeResult OmtMediaResultToRuntimeStatus(const Media::MediaResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    return MakeResult(static_cast<RuntimeCode>(Media::ToRuntimeStatusCode(result.code)),
                      result.messageKey.empty() ? result.message : UiMessage(result.messageKey));
}

} // namespace

// The caller must hold omtDiscoveryMutex. The member is set only after path lookup, loading and
// the lifecycle check have all succeeded, so a failure leaves it empty and the next discovery
// starts again from the beginning.
RuntimeResult ApplicationSession::EnsureOmtDiscoveryRuntimeStartedLocked()
{
    if (omtDiscoveryRuntime)
    {
        return RuntimeOk();
    }
    Media::OmtRuntimePaths paths;
    if (const Media::MediaResult resolved = Media::ResolveLockedOmtRuntimePaths(PayloadRoot(), paths);
        resolved.Failed())
    {
        return OmtMediaResultToRuntimeStatus(resolved);
    }
    auto runtime = std::make_shared<Media::OmtRuntime>(std::move(paths));
    if (const Media::MediaResult loaded = runtime->Load(); loaded.Failed())
    {
        return OmtMediaResultToRuntimeStatus(loaded);
    }
    if (const Media::MediaResult verified = runtime->VerifyDiscoveryLifecycle(); verified.Failed())
    {
        return OmtMediaResultToRuntimeStatus(verified);
    }
    omtDiscoveryRuntime = std::move(runtime);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::DiscoverOmtSources(std::int32_t timeoutMs, std::vector<Media::OmtSource>& sources)
{
    // Cleared before any check, so every failure leaves the caller with an empty list instead of
    // old sources.
    sources.clear();
    // Both limits are allowed: 1000 and 30000 pass, 999 and 30001 are refused.
    if (timeoutMs < kMinimumDiscoveryTimeoutMs || timeoutMs > kMaximumDiscoveryTimeoutMs)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.92e86426ec6380ba"));
    }
    {
        // Held just long enough to read the flag, so a discovery of up to 30 seconds doesn't block
        // other users of this mutex.
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return MakeResult(RuntimeCode::Closing, UiMessage(L"native.780ccf9a15c388e7"));
        }
    }
    std::lock_guard lock(omtDiscoveryMutex);
    if (RuntimeResult started = EnsureOmtDiscoveryRuntimeStartedLocked(); started.Failed())
    {
        return started;
    }
    Media::OmtDiscoveryResult found = omtDiscoveryRuntime->DiscoverSources(timeoutMs);
    if (found.result.Failed())
    {
        return OmtMediaResultToRuntimeStatus(found.result);
    }
    sources = std::move(found.sources);
    return RuntimeOk();
}

void ApplicationSession::ShutdownOmtDiscoveryRuntime() noexcept
{
    // Declared outside the locked block so that this reference is dropped after the mutex is
    // released. It stays empty if no discovery ever started the runtime.
    std::shared_ptr<Media::OmtRuntime> released;
    {
        std::lock_guard lock(omtDiscoveryMutex);
        released = std::move(omtDiscoveryRuntime);
    }
}

void AppendOmtDiscoverySessionRows(ApplicationSessionTables& tables)
{
    ShutdownStep release;
    release.order = kOmtDiscoveryShutdownOrder;
    release.name = L"OMT discovery";
    release.phase = ShutdownPhase::AfterDrain;
    release.run = [](ApplicationSession& session) { session.ShutdownOmtDiscoveryRuntime(); };
    tables.shutdown.push_back(std::move(release));
}

} // namespace Orvex::Native::Runtime
