/*
 * Controls the life of one NDI input around the worker thread that receives. Show checks the
 * stored settings and looks up the bridge paths, StartWorker launches the thread, UpdateSettings
 * restarts it after a change, and Hide and Destroy stop it. State shared with the worker is
 * guarded by stateMutex_. The mutex is released during path lookup, joins and thread start, so the
 * flags are tested after it is taken again. A worker can start only after a successful Show, and
 * Destroy is final.
 */
#include "runtime/media/ndi/NdiInputSourceProviderInstance.h"

#include "runtime/media/ndi/RuntimeFileVerification.h"


#include <exception>

namespace Orvex::Native::Media::Sources::Ndi
{

using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackState;
using Runtime::Providers::SourceProviderResult;

namespace
{

SourceProviderResult Destroyed()
{
    return Runtime::Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_CLOSING,
                                                  L"NDI input source provider is destroyed.");
}

} // namespace

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
NdiInputSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<NdiInputSourceProviderInstance>(context);
}

// The paths start empty and settings_ holds its defaults, so StartWorker refuses until Show has
// filled them in.
NdiInputSourceProviderInstance::NdiInputSourceProviderInstance(
    const Runtime::Providers::SourceProviderCreateContext& context)
    : ReceiverInputInstanceBase(context, BuildNdiInputSourceDescriptor(), L"NDI input source provider ready.")
{
}

NdiInputSourceProviderInstance::~NdiInputSourceProviderInstance()
{
    // Must happen in this destructor, not only in the base: the worker runs RunNdiInput on this
    // object, and the members declared here are gone by the time the base destructor runs.
    StopWorker();
}

SourceProviderResult NdiInputSourceProviderInstance::Show()
{
    // Called before stateMutex_ is taken, because the worker side locks the same mutex, for
    // example in RecordBridgeStats. Show does not start a new worker itself; it only prepares what
    // StartWorker needs.
    StopWorker();
    Runtime::Providers::SourceProviderSettings providerSettings;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Destroyed();
        }
        // Copied under the lock so that parsing and path lookup can work on a stable copy without
        // holding it.
        providerSettings = providerSettings_;
    }
    const NdiInputSourceSettings settings = ParseNdiInputSettings(providerSettings);
    const MediaResult valid = ValidateNdiInputSourceSettings(settings);
    if (valid.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(valid);
        MarkFailure(failure);
        return failure;
    }
    std::filesystem::path bridgePath;
    std::filesystem::path runtimePath;
    const MediaResult resolved = ResolveLockedNdiBridgeRuntimePathsOfThisProcess(bridgePath, runtimePath);
    if (resolved.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(resolved);
        MarkFailure(failure);
        return failure;
    }
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, true);
    // Tested a second time because the lock was free during validation and path lookup, and
    // Destroy may have run in between.
    if (destroyed_)
    {
        return Destroyed();
    }
    // Settings, paths and shown_ are set together and only after both checks passed, so a failed
    // Show leaves these fields as they were.
    settings_ = settings;
    bridgePath_ = std::move(bridgePath);
    runtimePath_ = std::move(runtimePath);
    shown_ = true;
    SetHealthMessageLocked(SourceProviderHealthState::Visible, L"status.c443db93bcd8304d");
    return OkProviderResult();
}

SourceProviderResult NdiInputSourceProviderInstance::Hide()
{
    StopWorker();
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, true);
    shown_ = false;
    // Hiding a destroyed provider still succeeds, but its Closed health state must not turn back
    // into Ready.
    if (!destroyed_)
    {
        SetHealthMessageLocked(SourceProviderHealthState::Ready, L"status.6da972d2013906db");
    }
    return OkProviderResult();
}

SourceProviderResult
NdiInputSourceProviderInstance::UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                               const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    // Parsed and checked before any field is touched, so refused settings never replace the stored
    // ones.
    const NdiInputSourceSettings parsed = ParseNdiInputSettings(settings);
    const MediaResult valid = ValidateNdiInputSourceSettings(parsed);
    if (valid.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(valid);
        MarkFailure(failure);
        return failure;
    }
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Destroyed();
        }
        // Set ahead of the comparison below, so a change of the primary source takes effect even
        // when the settings are equal and no restart follows.
        frameDeliveryEnabled_ = context.isPrimarySource;
        if (parsed == settings_ && !bridgePath_.empty() && !runtimePath_.empty())
        {
            // The raw list can differ although the parsed result is equal, for example by a key
            // the parser does not read. It is stored because Show parses it again.
            providerSettings_ = settings;
            return OkProviderResult();
        }
    }
    std::filesystem::path bridgePath;
    std::filesystem::path runtimePath;
    const MediaResult resolved = ResolveLockedNdiBridgeRuntimePathsOfThisProcess(bridgePath, runtimePath);
    if (resolved.Failed())
    {
        // The old settings_ and providerSettings_ stay stored here; only frameDeliveryEnabled_ has
        // already taken its new value.
        const SourceProviderResult failure = FromMediaResult(resolved);
        MarkFailure(failure);
        return failure;
    }
    bool restart = false;
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return Destroyed();
        }
        providerSettings_ = settings;
        settings_ = parsed;
        bridgePath_ = std::move(bridgePath);
        runtimePath_ = std::move(runtimePath);
        // A finished worker whose thread was not joined yet also counts: the receiver
        // ended on its own (a failure or a disconnect) and takes the new settings.
        restart = shown_ && (active_ || workerThread_.joinable());
        // A hidden provider only stores the new values; its health text stays as it is and no
        // worker is started.
        if (shown_)
        {
            if (active_)
            {
                SetHealthMessageLocked(SourceProviderHealthState::Live, L"status.27cf3ddb4b0c208d");
            }
            else
            {
                SetHealthMessageLocked(SourceProviderHealthState::Visible, L"status.1e40f38fa1700d94");
            }
        }
    }
    if (restart)
    {
        // Done after the lock scope has closed, since StartWorker takes stateMutex_ itself. If
        // Hide or Destroy slips in before it, StartWorker refuses and that result is returned to
        // the caller.
        StopWorker();
        return StartWorker();
    }
    return OkProviderResult();
}

SourceProviderResult NdiInputSourceProviderInstance::ExecuteCommand(const Runtime::Providers::SourceProviderCommand&)
{
    // Every command is refused, whatever it contains.
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                           L"native.a36fc1c383025355");
}

bool NdiInputSourceProviderInstance::TryGetPlaybackSnapshot(
    Runtime::Providers::SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, false);
    out = {};
    out.available = true;
    out.state = PlaybackStateLocked();
    // Both sizes start at 0, so a snapshot taken before any video size was recorded reports 0 by
    // 0.
    out.naturalWidth = static_cast<std::uint32_t>(lastVideoWidth_);
    out.naturalHeight = static_cast<std::uint32_t>(lastVideoHeight_);
    out.status = health_.statusText;
    out.detail = health_.detail;
    out.statusKey = health_.messageKey;
    return true;
}

SourceProviderResult NdiInputSourceProviderInstance::Destroy()
{
    // Comes before the sinks are cleared below, so that the worker is not left delivering into
    // them.
    StopWorker();
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, true);
    // Never reset in this class. From here on Show and StartWorker answer with Destroyed(), and so
    // does UpdateSettings once its settings pass the check. A repeated Destroy only sets the same
    // values again.
    destroyed_ = true;
    shown_ = false;
    active_ = false;
    videoSink_ = nullptr;
    audioSink_ = nullptr;
    health_.state = SourceProviderHealthState::Closed;
    Runtime::Providers::SetProviderHealthText(health_, L"NDI input source provider destroyed.", {});
    health_.detail.clear();
    health_.nativeCode = 0;
    return OkProviderResult();
}

SourceProviderResult NdiInputSourceProviderInstance::StartWorker()
{
    {
        std::lock_guard lock(stateMutex_);
        if (active_)
        {
            return OkProviderResult();
        }
    }
    // A worker that ended on its own is joined before a new one starts.
    if (workerThread_.joinable())
    {
        // Joined without the lock, since a worker still on its way out may need it. The join
        // cannot be left out: assigning a new std::thread to one that is still joinable terminates
        // the process.
        workerThread_.join();
    }
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_ || bridgePath_.empty() || runtimePath_.empty())
        {
            return Runtime::Providers::MakeProviderResult(
                ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"NDI input source provider must be shown before activation.");
        }
        // Another caller may have started the worker while the lock was released for the join.
        if (active_)
        {
            return OkProviderResult();
        }
        const std::int32_t bandwidth = NdiBandwidthModeValue(settings_.bandwidth);
        // Only the modes that carry video need a sink: metadata only (-10) and audio only (10)
        // start without one, while lowest (0) and highest (100) are refused.
        if (bandwidth != -10 && bandwidth != 10 && videoSink_ == nullptr)
        {
            const SourceProviderResult failure = Runtime::Providers::MakeProviderResult(
                ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"NDI input source provider requires a video sink.");
            MarkFailedLocked(failure);
            return failure;
        }
        // Both flags are set before the thread exists. A leftover stop request would otherwise
        // reach the new worker, and a worker that ends at once could be marked active afterwards.
        stopRequested_.store(false);
        active_ = true;
        SetHealthMessageLocked(SourceProviderHealthState::Live, L"status.a7c69805cc5738dd");
    }
    try
    {
        workerThread_ = std::thread([this] { RunNdiInput(); });
    }
    catch (...)
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, false);
        // std::thread throws when no thread can be created. Without this reset, later calls would
        // take the input for running and return success without a worker.
        active_ = false;
        const SourceProviderResult failure =
            Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"native.366995da58802432");
        MarkFailedLocked(failure);
        return failure;
    }
    return OkProviderResult();
}

void NdiInputSourceProviderInstance::RecordBridgeStats(const NdiBridgeReceiverStatsSnapshot& snapshot)
{
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, false);
    // The snapshot holds running totals, so it replaces the previous one instead of being added to
    // it.
    bridgeStats_ = snapshot;
    RefreshNdiDetailLocked();
}

void NdiInputSourceProviderInstance::RefreshNdiDetailLocked()
{
    // The caller holds stateMutex_. In other states, such as Closed, the detail is left alone so
    // that counters do not overwrite it.
    if (health_.state != SourceProviderHealthState::Visible && health_.state != SourceProviderHealthState::Live)
    {
        return;
    }
    health_.detail = L"NDI metadata frames=" + std::to_wstring(metadataFrames_) + L", status changes=" +
                     std::to_wstring(statusChanges_) + L", bridge received video=" +
                     std::to_wstring(bridgeStats_.totalVideoFrames) + L", bridge received audio=" +
                     std::to_wstring(bridgeStats_.totalAudioFrames) + L", bridge received metadata=" +
                     std::to_wstring(bridgeStats_.totalMetadataFrames) + L", bridge dropped video=" +
                     std::to_wstring(bridgeStats_.droppedVideoFrames) + L", bridge dropped audio=" +
                     std::to_wstring(bridgeStats_.droppedAudioFrames) + L", bridge connections=" +
                     std::to_wstring(bridgeStats_.connections);
}

} // namespace Orvex::Native::Media::Sources::Ndi
