/*
 * Controls an OMT input from outside its worker thread: it validates settings, resolves the
 * library paths, starts and stops the worker, and reports health and playback state. Show has to
 * succeed before StartWorker, because it stores the parsed settings and paths that the worker
 * copies when it begins. UpdateSettings then either replaces the worker, adjusts the running
 * receiver through ApplyActiveReceiverSettings, or just stores the new values. The methods share
 * their state with the worker under stateMutex_ and the published receiver under receiverMutex_.
 * After Destroy, showing and starting are refused.
 */
#include "runtime/media/ndi/OmtInputSourceProviderInstance.h"

#include "foundation/platform/ApplicationFolders.h"

#include <exception>

namespace Orvex::Native::Media::Sources::Omt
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
                                                  L"OMT input source provider is destroyed.");
}

// Turns a standard exception from the root lookup into an ordinary failed result, so callers have
// one kind of error to handle. The output is meaningful only on success.
MediaResult ResolvePaths(OmtRuntimePaths& paths)
{
    std::filesystem::path root;
    try
    {
        root = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (const std::exception&)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.54402ebee3406afd");
    }
    return ResolveLockedOmtRuntimePaths(root, paths);
}

} // namespace

// The address and the colour space, from which the preferred video format is derived, are given to
// the receiver only when it is created. Quality and preview mode have setters, so a change in
// those alone leaves the connection in place.
bool RequiresReceiverRestart(const OmtInputSourceSettings& previous, const OmtInputSourceSettings& next)
{
    return previous.sourceAddress != next.sourceAddress || previous.colorSpace != next.colorSpace;
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
OmtInputSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<OmtInputSourceProviderInstance>(context);
}

OmtInputSourceProviderInstance::OmtInputSourceProviderInstance(
    const Runtime::Providers::SourceProviderCreateContext& context)
    : ReceiverInputInstanceBase(context, BuildOmtInputSourceDescriptor(), L"OMT input source provider ready.")
{
}

// The worker runs RunOmtInput on this object, so it has to be stopped here, before the members of
// this class are destroyed; in the base destructor it would be too late.
OmtInputSourceProviderInstance::~OmtInputSourceProviderInstance()
{
    StopWorker();
}

// Prepares the source but starts no thread. Parsing, validation and path lookup run without the
// lock, so nothing is stored unless all of them succeed.
SourceProviderResult OmtInputSourceProviderInstance::Show()
{
    Runtime::Providers::SourceProviderSettings providerSettings;
    {
        std::lock_guard lock(stateMutex_);
        if (destroyed_)
        {
            return Destroyed();
        }
        providerSettings = providerSettings_;
    }
    const OmtInputSourceSettings settings = ParseOmtInputSettings(providerSettings);
    const MediaResult valid = ValidateOmtInputSourceSettings(settings);
    if (valid.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(valid);
        MarkFailure(failure);
        return failure;
    }
    OmtRuntimePaths paths;
    const MediaResult resolved = ResolvePaths(paths);
    if (resolved.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(resolved);
        MarkFailure(failure);
        return failure;
    }
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, true);
    // Checked again because the lock was released during validation and path lookup, and Destroy
    // may have run in between.
    if (destroyed_)
    {
        return Destroyed();
    }
    settings_ = settings;
    runtimePaths_ = std::move(paths);
    shown_ = true;
    SetHealthMessageLocked(SourceProviderHealthState::Visible, L"status.b624206d0095fd6c");
    return OkProviderResult();
}

// Clears the published receiver without destroying it; RunOmtInput keeps its own handle and does
// that itself.
void OmtInputSourceProviderInstance::ReleaseReceiver()
{
    std::lock_guard lock(receiverMutex_);
    runtime_.reset();
    receiver_ = {};
    activeReceiverSettings_ = {};
}

SourceProviderResult OmtInputSourceProviderInstance::Hide()
{
    // Called before stateMutex_ is taken, since the worker needs that mutex itself while it is
    // finishing.
    StopWorker();
    ReleaseReceiver();
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, true);
    shown_ = false;
    // Hiding after Destroy must not turn the Closed state back into Ready.
    if (!destroyed_)
    {
        SetHealthMessageLocked(SourceProviderHealthState::Ready, L"status.945eb8a8999684a1");
    }
    return OkProviderResult();
}

SourceProviderResult
OmtInputSourceProviderInstance::UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                               const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    const OmtInputSourceSettings parsed = ParseOmtInputSettings(settings);
    const MediaResult valid = ValidateOmtInputSourceSettings(parsed);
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
        // Stored ahead of the comparison below, so a source that gains or loses its primary role
        // changes delivery at once, even with the same settings. The loops read this flag for each
        // frame and need no restart.
        frameDeliveryEnabled_ = context.isPrimarySource;
        // Nothing to do if the parsed settings are equal and the paths are known; empty paths
        // still go on to be resolved. The raw settings are stored all the same, because Show
        // parses them again.
        if (parsed == settings_ && !runtimePaths_.runtimeLibrary.empty())
        {
            providerSettings_ = settings;
            return OkProviderResult();
        }
    }
    OmtRuntimePaths paths;
    const MediaResult resolved = ResolvePaths(paths);
    if (resolved.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(resolved);
        MarkFailure(failure);
        return failure;
    }
    // The decision is made under the lock but carried out after its release: StartWorker locks
    // stateMutex_ itself, and a worker being stopped needs it too.
    bool restart = false;
    bool apply = false;
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return Destroyed();
        }
        // Copied before settings_ is overwritten, as the comparisons below need the old values.
        const OmtInputSourceSettings previous = settings_;
        providerSettings_ = settings;
        settings_ = parsed;
        runtimePaths_ = std::move(paths);
        const bool liveChange = previous.quality != parsed.quality || previous.previewMode != parsed.previewMode;
        if (shown_ && active_)
        {
            restart = RequiresReceiverRestart(previous, parsed);
            // A restart replaces the live change. If both address and quality change, only the
            // restart happens, since the new receiver reads all of settings_; if only quality
            // changes, the running receiver is adjusted.
            apply = !restart && liveChange;
        }
        else if (shown_)
        {
            // A worker that ended on its own takes the new settings with a new receiver.
            restart = workerThread_.joinable();
        }
        else if (active_)
        {
            apply = liveChange;
        }
        if (shown_)
        {
            if (active_)
            {
                SetHealthMessageLocked(SourceProviderHealthState::Live,
                                       restart ? L"status.3c15f1beb87799ef" : L"status.a7c009a5e41d5391");
            }
            else
            {
                SetHealthMessageLocked(SourceProviderHealthState::Visible,
                                       L"status.OmtInputSourceProviders.e601d061d8f9");
            }
        }
    }
    if (restart)
    {
        StopWorker();
        return StartWorker();
    }
    if (apply)
    {
        return ApplyActiveReceiverSettings(parsed);
    }
    return OkProviderResult();
}

SourceProviderResult OmtInputSourceProviderInstance::ApplyActiveReceiverSettings(const OmtInputSourceSettings& settings)
{
    // Held during the library calls, so the worker cannot withdraw and destroy the receiver in the
    // middle of them.
    std::lock_guard lock(receiverMutex_);
    // With no published receiver this is a success: a worker still creating one reads settings_
    // again after creation.
    if (!runtime_ || !receiver_)
    {
        return OkProviderResult();
    }
    MediaResult applied =
        runtime_->SetReceiverSuggestedQuality(receiver_, static_cast<OmtQuality>(OmtQualityValue(settings.quality)));
    if (applied.Succeeded())
    {
        applied = runtime_->SetReceiverFlags(receiver_, settings.previewMode ? 1u : 0u);
    }
    if (applied.Failed())
    {
        const SourceProviderResult failure = FromMediaResult(applied);
        MarkFailure(failure);
        return failure;
    }
    // Recorded only after both calls succeeded, so it does not claim settings the receiver has
    // refused.
    activeReceiverSettings_ = settings;
    return OkProviderResult();
}

// This source has no commands; each one is refused without being looked at.
SourceProviderResult OmtInputSourceProviderInstance::ExecuteCommand(const Runtime::Providers::SourceProviderCommand&)
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                           L"native.4f9dfd924f64ab20");
}

// Reports a snapshot in every state, also after Destroy, so callers should read the state field
// and not the return value. The size is that of the last received picture with positive
// dimensions, delivered or not.
bool OmtInputSourceProviderInstance::TryGetPlaybackSnapshot(
    Runtime::Providers::SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, false);
    out = {};
    out.available = true;
    out.state = PlaybackStateLocked();
    out.naturalWidth = lastVideoWidth_;
    out.naturalHeight = lastVideoHeight_;
    out.status = health_.statusText;
    out.detail = health_.detail;
    out.statusKey = health_.messageKey;
    return true;
}

SourceProviderResult OmtInputSourceProviderInstance::Destroy()
{
    // The worker is stopped before the sinks are cleared below, because it calls them without
    // holding stateMutex_.
    StopWorker();
    ReleaseReceiver();
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, true);
    destroyed_ = true;
    shown_ = false;
    active_ = false;
    videoSink_ = nullptr;
    audioSink_ = nullptr;
    health_.state = SourceProviderHealthState::Closed;
    Runtime::Providers::SetProviderHealthText(health_, L"OMT input source provider destroyed.", {});
    health_.detail.clear();
    health_.nativeCode = 0;
    return OkProviderResult();
}

SourceProviderResult OmtInputSourceProviderInstance::StartWorker()
{
    {
        std::lock_guard lock(stateMutex_);
        // Tested before the join below, which would otherwise wait for a worker that is still
        // running.
        if (active_)
        {
            return OkProviderResult();
        }
    }
    // A worker that ended on its own leaves a joinable thread, and assigning a new std::thread
    // over it would end the process. The join is done without the lock, so the old worker can
    // still take it to finish.
    if (workerThread_.joinable())
    {
        workerThread_.join();
    }
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, true);
        // All conditions are tested under this lock, because the state may have changed while it
        // was released for the join.
        if (destroyed_)
        {
            return Destroyed();
        }
        if (!shown_ || runtimePaths_.runtimeLibrary.empty())
        {
            return Runtime::Providers::MakeProviderResult(
                ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"OMT input source provider must be shown before activation.");
        }
        if (active_)
        {
            return OkProviderResult();
        }
        if (videoSink_ == nullptr)
        {
            const SourceProviderResult failure = Runtime::Providers::MakeProviderResult(
                ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"OMT input source provider requires a video sink.");
            MarkFailedLocked(failure);
            return failure;
        }
        // Both values are set before the thread exists. A stop request left from the last run
        // would end the loops at once, and active_ makes a second StartWorker return early and
        // lets UpdateSettings treat the run as live.
        stopRequested_.store(false);
        active_ = true;
        SetHealthMessageLocked(SourceProviderHealthState::Live, L"status.9e5d542a009808ee");
    }
    try
    {
        workerThread_ = std::thread([this] { RunOmtInput(); });
    }
    catch (...)
    {
        std::lock_guard lock(stateMutex_);
        Observation observation(*this, false);
        // Creating a thread can throw; active_ is taken back so that a later start is not mistaken
        // for a running worker.
        active_ = false;
        const SourceProviderResult failure =
            Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"native.1ad546ff6aecb598");
        MarkFailedLocked(failure);
        return failure;
    }
    return OkProviderResult();
}

// Called with stateMutex_ held. In states other than Visible and Live the text is left alone, so a
// failure's detail is not replaced by counters. Metadata frames are counted by the worker as they
// arrive, while the other numbers come from the last statistics reading and may be about a second
// older.
void OmtInputSourceProviderInstance::RefreshDetailLocked()
{
    if (health_.state != SourceProviderHealthState::Visible && health_.state != SourceProviderHealthState::Live)
    {
        return;
    }
    health_.detail = L"OMT metadata frames=" + std::to_wstring(metadataFrames_) + L", video frames=" +
                     std::to_wstring(statistics_.videoCounters[2]) + L", audio frames=" +
                     std::to_wstring(statistics_.audioCounters[2]) + L", dropped video=" +
                     std::to_wstring(statistics_.videoCounters[4]) + L", dropped audio=" +
                     std::to_wstring(statistics_.audioCounters[4]);
}

} // namespace Orvex::Native::Media::Sources::Omt
