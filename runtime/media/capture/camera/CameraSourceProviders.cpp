// The camera source instance: show finds and loads the camera library, activate
// subscribes to the shared coordinator (which delivers frames straight to the sinks),
// settings changes are applied live, by re-opening, or by restarting only the audio,
// and one audio thread per active source captures the camera's sound.
#include "runtime/media/capture/camera/CameraSourceProviders.h"

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/media/capture/CaptureSettings.h"
#include "runtime/media/capture/PortableCaptureProviderBase.h"
#include "runtime/media/capture/camera/CameraProviderDescriptor.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <stdexcept>

namespace Orvex::Native::Media::Capture::Camera
{

namespace Providers = Runtime::Providers;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Clock = std::chrono::steady_clock;

namespace
{

// Longest time a stop waits for the audio thread to report its end. After that the stop fails
// instead of blocking its caller further.
constexpr std::chrono::seconds kAudioStopWait{2};
// Pause between two looks at whether the camera session delivers sound itself. It also bounds how
// late a stop request is noticed during that wait, about 20 ms.
constexpr std::chrono::milliseconds kAudioAvailabilityPoll{20};

// A result from a fixed sentence. The framework's filter may replace the message; the
// sentence stays in the diagnostic, which is never shown.
SourceProviderResult PlainFailure(OrvexRuntimeStatusCode code, std::wstring_view text)
{
    SourceProviderResult result = Providers::MakeProviderResult(code, std::wstring(text));
    result.diagnostic = std::wstring(text);
    return result;
}

// The message is looked up from the key, while the technical detail and the native code travel in
// fields of their own so that the health snapshot can carry them separately.
SourceProviderResult Localized(OrvexRuntimeStatusCode code, std::wstring_view key, std::wstring detail = {},
                               std::uint32_t nativeCode = 0)
{
    SourceProviderResult result = Providers::MakeLocalizedProviderResult(code, key);
    result.technicalDetail = std::move(detail);
    result.nativeCode = nativeCode;
    return result;
}

SourceProviderResult Destroyed()
{
    return PlainFailure(7, L"Camera source provider is destroyed.");
}

// The revision is compared along with the identity fields, so a new revision of the same device
// also counts as a different one and makes UpdateSettings re-open an active camera.
bool SameGpuDevice(const Providers::SourceProviderRuntimeRenderContext& left,
                   const Providers::SourceProviderRuntimeRenderContext& right) noexcept
{
    return left.gpuDevice.size == right.gpuDevice.size && left.gpuDevice.backend == right.gpuDevice.backend &&
           left.gpuDevice.reservedIdentity == right.gpuDevice.reservedIdentity &&
           left.gpuDevice.registryId == right.gpuDevice.registryId &&
           left.gpuDevice.reservedIdentity2 == right.gpuDevice.reservedIdentity2 &&
           left.gpuDeviceRevision == right.gpuDeviceRevision;
}

// Lists the settings that cannot be changed on a running subscription. UpdateSettings re-opens the
// camera when one of them differs; a change to another field, for example flipVertically, goes to
// the live subscription instead. Both arguments are resolved settings, so two spellings that
// resolve to the same values cause no re-open.
bool VideoSettingsDiffer(const CameraSourceSettings& left, const CameraSourceSettings& right) noexcept
{
    return left.deviceId != right.deviceId || left.resolutionFpsMode != right.resolutionFpsMode ||
           left.width != right.width || left.height != right.height || left.fpsNumerator != right.fpsNumerator ||
           left.fpsDenominator != right.fpsDenominator || left.preferHighestFrameRate != right.preferHighestFrameRate ||
           left.videoFormat != right.videoFormat || left.buffering != right.buffering;
}

// A difference here restarts just the audio thread and leaves the video subscription running.
bool AudioSelectionDiffers(const CameraSourceSettings& left, const CameraSourceSettings& right) noexcept
{
    return left.audioOutputMode != right.audioOutputMode || left.useCustomAudioDevice != right.useCustomAudioDevice ||
           left.audioDeviceId != right.audioDeviceId;
}

// The state behind one source. `mutex` guards the settings, sinks, subscription and health, and is
// released before calls into the coordinator and before waiting for the audio thread, because that
// thread takes `mutex` itself. For the same reason audioThreadMutex must not be taken while
// `mutex` is held: a stop holding it would wait for a thread that could not go on. Instances must
// be owned by a shared_ptr, since starting the audio thread calls shared_from_this.
class CameraSourceProviderInstance : public std::enable_shared_from_this<CameraSourceProviderInstance>
{
public:
    CameraSourceProviderInstance(const Providers::SourceProviderCreateContext& context, std::uint32_t type,
                                 std::shared_ptr<CameraCaptureCoordinator> sharedCoordinator)
        : sourceId(context.source.id), sourceType(type), descriptor(BuildCameraDescriptor(type)),
          identity(context.source, ToRuntimeSourceProviderCapabilities(descriptor.capabilities),
                   descriptor.queuePolicy.videoQueueDepth, descriptor.queuePolicy.audioQueueDepth),
          settingsList(context.settings), renderContext(context.renderContext),
          coordinator(std::move(sharedCoordinator)), gpuContextProvider(context.gpuContextProvider)
    {
        health.state = SourceProviderHealthState::Ready;
        Providers::SetProviderHealthText(health, L"Camera source provider ready.", L"");
    }

    Providers::SourceProviderDescriptor DescribeSourceProvider() const { return identity.Describe(); }

    // The sink is borrowed, not owned, and has to stay alive until a stop has succeeded. Activate
    // hands the pointer to the new subscription, so a sink attached while the source is active is
    // first used at the next activation.
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
    {
        std::lock_guard lock(mutex);
        videoSink = &sink;
    }

    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
    {
        std::lock_guard lock(mutex);
        audioSink = &sink;
    }

    // The pointers are cleared only after a successful stop, because until then the subscription
    // or the audio thread may still be delivering to the sinks. Exceptions are swallowed because
    // the function is noexcept.
    void DetachSinks() noexcept
    {
        try
        {
            if (StopCameraSession().Succeeded())
            {
                std::lock_guard lock(mutex);
                videoSink = nullptr;
                audioSink = nullptr;
            }
        }
        catch (...)
        {
        }
    }

    Providers::SourceProviderHealthSnapshot Health() const;
    SourceProviderResult Show();
    SourceProviderResult Hide();
    SourceProviderResult Activate();
    SourceProviderResult Deactivate();
    SourceProviderResult UpdateSettings(const Providers::SourceProviderSettings& next,
                                        const Providers::SourceProviderRuntimeRenderContext& nextContext);
    SourceProviderResult Destroy();
    SourceProviderResult StopCameraSession();

    // The end of a handle: stops what runs; a stop that fails leaves the audio thread
    // holding this instance until it returns.
    void Release() noexcept;

private:
    void MarkFailedLocked(const SourceProviderResult& result);
    SourceProviderResult MarkFailure(const SourceProviderResult& result);
    void SetHealthLocked(SourceProviderHealthState state, std::wstring_view key);
    void SetPlainHealthLocked(SourceProviderHealthState state, std::wstring_view text);
    void MarkSettingsApplied(std::wstring_view text);
    // Without a provider function a default-constructed lease is returned; Activate tests
    // Available() on whatever comes back.
    Core::GpuContextLease Lease() const { return gpuContextProvider ? gpuContextProvider() : Core::GpuContextLease{}; }

    SourceProviderResult StartCameraAudioSession(std::shared_ptr<CameraCaptureSubscription> given);
    SourceProviderResult StopCameraAudioSession();
    void MarkAudioDegraded(const SourceProviderResult& result);
    static void RunCameraAudioLoop(std::shared_ptr<CameraSourceProviderInstance> self, CameraSourceSettings settings,
                                   std::shared_ptr<CameraCaptureSubscription> subscription);

    mutable std::mutex mutex;
    const std::wstring sourceId;
    const std::uint32_t sourceType;
    // Must stay declared before `identity`: members are initialised in declaration order, and the
    // identity is built from this descriptor's capabilities and queue depths.
    const MediaProviderDescriptor descriptor;
    const Sources::ProviderIdentity identity;
    // The settings as received; `settings` below is their parsed form. Show parses this list
    // again, which is how an update made while the source was hidden takes effect.
    Providers::SourceProviderSettings settingsList;
    CameraSourceSettings settings;
    Providers::SourceProviderRuntimeRenderContext renderContext;
    std::shared_ptr<CameraCaptureCoordinator> coordinator;
    const std::function<Core::GpuContextLease()> gpuContextProvider;
    std::shared_ptr<CameraCaptureSubscription> subscription;
    OrvexCameraNativeCapability activeFormat{};
    Runtime::Av::IRuntimeVideoSink* videoSink = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink = nullptr;
    Providers::SourceProviderHealthSnapshot health;
    std::int32_t state = 0;
    MediaResult lastResult;
    std::uint64_t audioBlocksAdmitted = 0;
    std::uint64_t audioBlocksRefused = 0;
    std::uint64_t audioBlocksAdmittedWithDiscontinuity = 0;
    // Set by the audio thread when it cannot choose an endpoint by itself, cleared by each audio
    // stop. It is kept apart from `health` because Activate starts the thread before it writes the
    // Live state, which would otherwise wipe out the warning.
    bool audioSelectionRequired = false;
    bool shown = false;
    bool active = false;
    bool destroyed = false;

    // Serialises starting, stopping and joining the audio thread object.
    std::mutex audioThreadMutex;
    std::thread audioThread;
    // True whenever no audio is meant to run, hence the initial value. It ends the thread's loops
    // and also silences late reports from the thread.
    std::atomic<bool> audioStopRequested{true};
    // Not reset when audio restarts, so block numbers keep rising over the life of the instance.
    std::atomic<std::uint64_t> audioBlockSequence{0};
    std::mutex audioMutex;
    std::condition_variable audioFinishedCondition;
    // Tells a stop that the thread has left its work. std::thread::join has no timeout, so the
    // stop waits on this flag first and joins afterwards.
    bool audioFinished = true;
};

// The caller must hold `mutex`. Detail and native code are cleared so that those of an earlier
// failure do not linger beside the new message.
void CameraSourceProviderInstance::SetHealthLocked(SourceProviderHealthState next, std::wstring_view key)
{
    health.state = next;
    Providers::SetProviderHealthMessage(health, key);
    health.detail.clear();
    health.nativeCode = 0;
}

void CameraSourceProviderInstance::SetPlainHealthLocked(SourceProviderHealthState next, std::wstring_view text)
{
    health.state = next;
    Providers::SetProviderHealthText(health, std::wstring(text), L"");
    health.detail.clear();
    health.nativeCode = 0;
}

// The caller must hold `mutex`. Reports from the audio thread do not overwrite the Failed state
// set here; a later successful Show or Activate does.
void CameraSourceProviderInstance::MarkFailedLocked(const SourceProviderResult& result)
{
    state = 7;
    lastResult = MakeMediaResult(MediaErrorCode{6}, result.message, result.technicalDetail, result.nativeCode);
    health.state = SourceProviderHealthState::Failed;
    health.statusText = result.message;
    health.messageKey = result.messageKey;
    health.detail = result.technicalDetail;
    health.nativeCode = result.nativeCode;
}

// Records the failure and returns it, so that callers can do both in one statement. It locks
// `mutex`, which is not recursive, so code already holding the lock must use MarkFailedLocked.
SourceProviderResult CameraSourceProviderInstance::MarkFailure(const SourceProviderResult& result)
{
    std::lock_guard lock(mutex);
    MarkFailedLocked(result);
    return result;
}

// The given text is used only for a source that is not active; an active one gets the fixed Live
// message. `destroyed` is tested again because UpdateSettings released the lock after its own
// test, and a Closed state must not be overwritten.
void CameraSourceProviderInstance::MarkSettingsApplied(std::wstring_view text)
{
    std::lock_guard lock(mutex);
    if (destroyed)
    {
        return;
    }
    lastResult = OkMediaResult();
    if (active)
    {
        state = 3;
        SetHealthLocked(SourceProviderHealthState::Live, L"status.CameraSourceProviders.2de12e525573");
        return;
    }
    state = shown ? 2 : 6;
    SetPlainHealthLocked(shown ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready, text);
}

// Adds warnings to a copy at the moment of reading and leaves the stored health alone, so a
// warning disappears by itself once its cause is gone. Later checks win over earlier ones: camera
// audio status, then missing audio selection, then the state of the subscription.
Providers::SourceProviderHealthSnapshot CameraSourceProviderInstance::Health() const
{
    Providers::SourceProviderHealthSnapshot copy;
    std::shared_ptr<CameraCaptureSubscription> current;
    {
        std::lock_guard lock(mutex);
        copy = health;
        current = subscription;
        if (active)
        {
            // A negative status is an error from the camera session's own sound, so it counts only
            // if audio is enabled and no custom device replaces it. The cast keeps the bit
            // pattern: -1 is reported as 4294967295.
            const std::int32_t status = current ? current->audioStatus.load() : 0;
            if (current && !settings.useCustomAudioDevice && CameraAudioCaptureEnabled(settings) && status < 0 &&
                copy.state != SourceProviderHealthState::Failed)
            {
                copy.state = SourceProviderHealthState::Warning;
                Providers::SetProviderHealthMessage(copy, L"native.7e61e91f8b92f5f7");
                copy.nativeCode = static_cast<std::uint32_t>(status);
            }
            if (audioSelectionRequired && copy.state != SourceProviderHealthState::Failed)
            {
                copy.state = SourceProviderHealthState::Warning;
                Providers::SetProviderHealthMessage(copy, L"status.CameraSourceProviders.audioSelectionRequired");
                copy.detail.clear();
                copy.nativeCode = 0;
            }
        }
    }
    if (current)
    {
        // Asked after `mutex` is released; the shared_ptr copy keeps the subscription alive
        // meanwhile. Its verdict comes last and replaces both the stored state and the audio
        // warnings.
        const CameraSubscriptionState subscriptionState = current->State();
        if (subscriptionState == CameraSubscriptionState::Failed ||
            subscriptionState == CameraSubscriptionState::Degraded)
        {
            const SourceProviderResult result = current->Result();
            copy.state = subscriptionState == CameraSubscriptionState::Failed ? SourceProviderHealthState::Failed
                                                                              : SourceProviderHealthState::Warning;
            copy.statusText = result.message;
            copy.messageKey = result.messageKey;
            copy.detail.clear();
            copy.nativeCode = 0;
        }
    }
    return copy;
}

// Parses and checks the settings, then locates and prepares the library, with the lock released
// during the slow part. `shown` is set only after every step has succeeded, so a failed Show
// leaves Activate refusing to run. No camera is opened yet.
SourceProviderResult CameraSourceProviderInstance::Show()
{
    CameraSourceSettings parsed;
    std::shared_ptr<CameraCaptureCoordinator> shared;
    {
        std::lock_guard lock(mutex);
        if (destroyed)
        {
            return Destroyed();
        }
        parsed = ParseSettings(settingsList, sourceType);
        shared = coordinator;
    }
    const MediaResult valid = ValidateCameraSourceSettings(parsed);
    if (valid.Failed())
    {
        return MarkFailure(FromMediaResult(valid));
    }
    if (!shared)
    {
        return MarkFailure(Localized(8, L"native.f6d684e30b37187f"));
    }
    std::filesystem::path library;
    const MediaResult resolved =
        ResolveCameraNativeRuntimePath(Platform::Foundation::ResolveRuntimePayloadRoot(), library);
    if (resolved.Failed())
    {
        return MarkFailure(FromMediaResult(resolved));
    }
    const SourceProviderResult prepared = shared->PrepareRuntime(library);
    if (prepared.Failed())
    {
        return MarkFailure(prepared);
    }
    std::lock_guard lock(mutex);
    settings = std::move(parsed);
    shown = true;
    state = 2;
    lastResult = OkMediaResult();
    SetHealthLocked(SourceProviderHealthState::Visible, L"status.59236e4486c6fe21");
    return Providers::OkProviderResult();
}

// Opens the camera for a shown source: resolve the settings, take a GPU lease, subscribe, start
// audio, and only then mark the source active. Calling it on an active source succeeds and changes
// nothing. Failures from the resolving step onwards are recorded in the health before they are
// returned, so callers need not mark them again.
SourceProviderResult CameraSourceProviderInstance::Activate()
{
    CameraSourceSettings current;
    Providers::SourceProviderRuntimeRenderContext context;
    std::shared_ptr<CameraCaptureCoordinator> shared;
    Runtime::Av::IRuntimeVideoSink* video = nullptr;
    {
        std::lock_guard lock(mutex);
        if (destroyed)
        {
            return Destroyed();
        }
        if (!shown || !coordinator)
        {
            return PlainFailure(1, L"Camera source provider must be shown before activation.");
        }
        if (active)
        {
            return Providers::OkProviderResult();
        }
        // A source the user has switched off counts as successfully activated but stays closed.
        // UpdateSettings opens it once this setting is cleared.
        if (settings.manuallyDeactivated)
        {
            state = 2;
            lastResult = OkMediaResult();
            SetHealthLocked(SourceProviderHealthState::Visible, L"status.dbb9f55d51e78bbb");
            return Providers::OkProviderResult();
        }
        if (videoSink == nullptr)
        {
            const SourceProviderResult failure = PlainFailure(1, L"Camera source provider requires a video sink.");
            MarkFailedLocked(failure);
            return failure;
        }
        // Everything needed is copied under the lock so that the device work below can run without
        // it.
        current = settings;
        context = renderContext;
        shared = coordinator;
        video = videoSink;
    }
    CameraSourceSettings resolved;
    const MediaResult resolution = ResolveCameraCaptureSettings(current, context, resolved);
    if (resolution.Failed())
    {
        return MarkFailure(FromMediaResult(resolution));
    }
    Core::GpuContextLease lease = Lease();
    Runtime::Av::IRuntimeAudioSink* audio = nullptr;
    {
        std::lock_guard lock(mutex);
        audio = audioSink;
    }
    // Must be read before the lease is moved into the profile on the next line; the moved-from
    // lease could no longer answer.
    const bool leaseUsable = lease.Available();
    CameraCaptureProfile profile = BuildCaptureProfile(resolved, std::move(lease));
    if (sourceId.empty() || profile.deviceId.empty())
    {
        return MarkFailure(Localized(1, L"native.2736a56ca866bc3a"));
    }
    if (!leaseUsable)
    {
        return MarkFailure(Localized(1, L"native.9386971e3f6ab18a"));
    }
    // A device screen gets no audio thread of its own, so its sink is told here which physical
    // input the sound belongs to: device id "abc" becomes "apple-device-screen:abc". A sink
    // without this interface is passed over; an answer of 2 or more abandons the activation before
    // anything is subscribed.
    if (audio != nullptr && resolved.isAppleDeviceScreen != 0)
    {
        if (auto* identitySink = dynamic_cast<Runtime::Av::IRuntimeAudioCaptureIdentitySink*>(audio))
        {
            if (identitySink->SetPhysicalAudioInputId(L"apple-device-screen:" + profile.deviceId) >= 2)
            {
                return MarkFailure(Localized(1, L"native.appleDeviceScreen.audioUnavailable"));
            }
        }
    }
    std::shared_ptr<CameraCaptureSubscription> attached;
    OrvexCameraNativeCapability format{};
    SourceProviderResult subscribed;
    // Building the subscription or subscribing may throw; either is turned into an ordinary failed
    // result so that no exception reaches the framework from here.
    try
    {
        attached = std::make_shared<CameraCaptureSubscription>(sourceId, video, audio, resolved, profile);
        subscribed = shared->Subscribe(attached, profile, format);
    }
    catch (...)
    {
        subscribed = Localized(8, L"native.camera.capture.subscription_failed");
    }
    if (subscribed.Failed())
    {
        return MarkFailure(subscribed);
    }
    {
        std::lock_guard lock(mutex);
        activeFormat = format;
    }
    // The subscription is passed explicitly because the member is not set until the end of this
    // function, while the audio thread needs it at once.
    const SourceProviderResult audioStarted = StartCameraAudioSession(attached);
    if (audioStarted.Failed())
    {
        // Without its audio the activation is undone. If the undo fails as well, the subscription
        // is still attached to the coordinator, so it is stored although the source is not active:
        // the next StopCameraSession then finds it and tries again.
        const SourceProviderResult detached = shared->Unsubscribe(attached);
        if (detached.Succeeded())
        {
            return MarkFailure(audioStarted);
        }
        std::lock_guard lock(mutex);
        subscription = attached;
        active = false;
        MarkFailedLocked(detached);
        return detached;
    }
    std::lock_guard lock(mutex);
    subscription = attached;
    activeFormat = format;
    active = true;
    state = 3;
    lastResult = OkMediaResult();
    SetHealthLocked(SourceProviderHealthState::Live, L"status.8e93a175a13b2156");
    return Providers::OkProviderResult();
}

// The common stop behind Deactivate, Hide, Destroy, DetachSinks, Release and the re-open in
// UpdateSettings. Audio goes first, and if it fails to stop, the video subscription is left
// attached and the whole call can be repeated. With nothing running it succeeds, so callers need
// not check first.
SourceProviderResult CameraSourceProviderInstance::StopCameraSession()
{
    SourceProviderResult audioStopped = StopCameraAudioSession();
    if (audioStopped.Failed())
    {
        return audioStopped;
    }
    std::shared_ptr<CameraCaptureCoordinator> shared;
    std::shared_ptr<CameraCaptureSubscription> taken;
    {
        std::lock_guard lock(mutex);
        shared = coordinator;
        taken = subscription;
    }
    if (taken && !shared)
    {
        return Localized(8, L"native.f8b879694f73749d");
    }
    if (taken)
    {
        // A separate pointer is handed over so that `taken` stays unchanged for the comparison
        // below, whatever the call does to its argument.
        std::shared_ptr<CameraCaptureSubscription> detaching = taken;
        const SourceProviderResult detached = shared->Unsubscribe(detaching);
        if (detached.Failed())
        {
            return detached;
        }
    }
    std::lock_guard lock(mutex);
    // The lock was released during the detach, so the member may hold a different subscription by
    // now; only the one just detached is dropped.
    if (subscription == taken)
    {
        subscription.reset();
    }
    active = false;
    state = 6;
    // Only Live is lowered here. A Warning or Failed state stays visible until the caller or a
    // later operation replaces it.
    if (!destroyed && health.state == SourceProviderHealthState::Live)
    {
        if (shown)
        {
            SetHealthLocked(SourceProviderHealthState::Visible, L"status.0e0703fe424d742a");
        }
        else
        {
            SetHealthLocked(SourceProviderHealthState::Ready, L"status.CameraSourceProviders.227de805a213");
        }
    }
    return Providers::OkProviderResult();
}

// `shown` is left as it is, so Activate can follow without another Show.
SourceProviderResult CameraSourceProviderInstance::Deactivate()
{
    const SourceProviderResult stopped = StopCameraSession();
    return stopped.Failed() ? MarkFailure(stopped) : stopped;
}

// The camera is stopped whatever deactivateWhenNotShowing says; that setting only chooses the
// status message.
SourceProviderResult CameraSourceProviderInstance::Hide()
{
    const SourceProviderResult stopped = StopCameraSession();
    if (stopped.Failed())
    {
        return MarkFailure(stopped);
    }
    std::lock_guard lock(mutex);
    shown = false;
    if (!destroyed)
    {
        state = 6;
        SetHealthLocked(SourceProviderHealthState::Ready,
                        settings.deactivateWhenNotShowing ? L"status.2cf142ca34551b89" : L"status.1978ff990b9049c3");
    }
    return Providers::OkProviderResult();
}

// `destroyed` is set only after a successful stop, so a Destroy that failed can be called again.
// Afterwards Show and Activate answer with the destroyed result, and the sink pointers are gone.
SourceProviderResult CameraSourceProviderInstance::Destroy()
{
    const SourceProviderResult stopped = StopCameraSession();
    if (stopped.Failed())
    {
        return MarkFailure(stopped);
    }
    std::lock_guard lock(mutex);
    destroyed = true;
    shown = false;
    active = false;
    videoSink = nullptr;
    audioSink = nullptr;
    state = 6;
    SetPlainHealthLocked(SourceProviderHealthState::Closed, L"Camera source provider destroyed.");
    return Providers::OkProviderResult();
}

// Checks the new settings fully before storing them, so a rejected update leaves the old ones in
// force. After storing, one of several paths runs: a hidden source does nothing more, a manual
// deactivation stops the camera, a changed device, mode or GPU re-opens it, and other changes go
// to the running subscription, with an audio restart if the audio choice changed.
SourceProviderResult
CameraSourceProviderInstance::UpdateSettings(const Providers::SourceProviderSettings& next,
                                             const Providers::SourceProviderRuntimeRenderContext& nextContext)
{
    const CameraSourceSettings parsed = ParseSettings(next, sourceType);
    const MediaResult valid = ValidateCameraSourceSettings(parsed);
    if (valid.Failed())
    {
        return MarkFailure(FromMediaResult(valid));
    }
    CameraSourceSettings nextResolved;
    const MediaResult resolution = ResolveCameraCaptureSettings(parsed, nextContext, nextResolved);
    if (resolution.Failed())
    {
        return MarkFailure(FromMediaResult(resolution));
    }
    bool reopen = false;
    bool audioChanged = false;
    bool wasActive = false;
    bool wasShown = false;
    bool previouslyDeactivated = false;
    std::shared_ptr<CameraCaptureCoordinator> shared;
    std::shared_ptr<CameraCaptureSubscription> current;
    {
        std::lock_guard lock(mutex);
        if (destroyed)
        {
            return Destroyed();
        }
        CameraSourceSettings previousResolved;
        // The old settings are resolved with the old render context, the new ones with the new
        // context, so the comparison is between what runs now and what would run next. This has to
        // happen before the members are overwritten below.
        const bool previousResolves =
            ResolveCameraCaptureSettings(settings, renderContext, previousResolved).Succeeded();
        wasActive = active;
        wasShown = shown;
        previouslyDeactivated = settings.manuallyDeactivated;
        // Old settings that no longer resolve leave nothing to compare with, so they count as
        // changed.
        reopen = active && !parsed.manuallyDeactivated &&
                 (!previousResolves || VideoSettingsDiffer(previousResolved, nextResolved) ||
                  !SameGpuDevice(renderContext, nextContext));
        // Left false on a re-open, because Activate starts audio afresh anyway and a second
        // restart would only interrupt it.
        audioChanged = active && !reopen && !parsed.manuallyDeactivated && AudioSelectionDiffers(settings, parsed);
        // Stored before any of the actions below, since Activate and StartCameraAudioSession read
        // their settings and render context from these members.
        settingsList = next;
        settings = parsed;
        renderContext = nextContext;
        lastResult = OkMediaResult();
        shared = coordinator;
        current = subscription;
    }
    // Storing is enough for a hidden source; its next Show parses the stored list.
    if (!wasShown)
    {
        MarkSettingsApplied(L"Camera source settings updated.");
        return Providers::OkProviderResult();
    }
    if (parsed.manuallyDeactivated)
    {
        const SourceProviderResult stopped = StopCameraSession();
        if (stopped.Failed())
        {
            return MarkFailure(stopped);
        }
        std::lock_guard lock(mutex);
        if (!destroyed)
        {
            active = false;
            state = 2;
            lastResult = OkMediaResult();
            SetHealthLocked(shown ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready,
                            L"status.CameraSourceProviders.60c542ce23ca");
        }
        return Providers::OkProviderResult();
    }
    if (reopen)
    {
        const SourceProviderResult stopped = StopCameraSession();
        if (stopped.Failed())
        {
            return MarkFailure(stopped);
        }
        // Activate has already recorded its own failure, so the result is returned as it is.
        const SourceProviderResult activated = Activate();
        if (activated.Failed())
        {
            return activated;
        }
        MarkSettingsApplied(L"Camera source settings applied.");
        return Providers::OkProviderResult();
    }
    if (wasActive && shared && current)
    {
        // Passes the remaining settings and a fresh GPU lease to the running subscription. If that
        // is refused the camera is stopped, and should the stop fail too, its error is the one
        // reported.
        const SourceProviderResult updated = shared->UpdateSubscription(current, nextResolved, Lease());
        if (updated.Failed())
        {
            const SourceProviderResult stopped = StopCameraSession();
            return MarkFailure(stopped.Failed() ? stopped : updated);
        }
    }
    else if (!wasActive && previouslyDeactivated)
    {
        // Reached when manual deactivation has just been switched off. A source that is inactive
        // for another reason, such as a call to Deactivate, is not started by a settings change.
        const SourceProviderResult activated = Activate();
        if (activated.Failed())
        {
            return activated;
        }
    }
    if (audioChanged)
    {
        // The null argument makes the start use the subscription stored in the member, which is
        // set here because the source is active.
        SourceProviderResult restarted = StopCameraAudioSession();
        if (restarted.Succeeded())
        {
            restarted = StartCameraAudioSession(nullptr);
        }
        if (restarted.Failed())
        {
            return MarkFailure(restarted);
        }
    }
    MarkSettingsApplied(L"Camera source settings applied.");
    return Providers::OkProviderResult();
}

// Ends any earlier audio thread first: assigning to a std::thread that is still joinable
// terminates the process. Having no thread to start is a success, be it for a device screen,
// disabled audio or a missing sink, so a camera can run with video alone.
SourceProviderResult
CameraSourceProviderInstance::StartCameraAudioSession(std::shared_ptr<CameraCaptureSubscription> given)
{
    CameraSourceSettings copy;
    {
        std::lock_guard lock(mutex);
        copy = settings;
    }
    const SourceProviderResult stopped = StopCameraAudioSession();
    if (stopped.Failed())
    {
        return stopped;
    }
    if (copy.isAppleDeviceScreen != 0 || !CameraAudioCaptureEnabled(copy))
    {
        return Providers::OkProviderResult();
    }
    {
        std::lock_guard lock(mutex);
        if (!given)
        {
            given = subscription;
        }
        if (audioSink == nullptr)
        {
            return Providers::OkProviderResult();
        }
    }
    std::lock_guard threadLock(audioThreadMutex);
    // Both flags must be set before the thread exists. The thread reads the stop request at once,
    // and resetting audioFinished later could erase the thread's own final report, leaving the
    // next stop to wait out its full two seconds.
    audioStopRequested.store(false);
    {
        std::lock_guard lock(audioMutex);
        audioFinished = false;
    }
    try
    {
        // The thread owns a reference to this instance and its own copy of the settings, so a
        // later change to `settings` does not affect a capture already under way.
        audioThread = std::thread(&CameraSourceProviderInstance::RunCameraAudioLoop, shared_from_this(),
                                  std::move(copy), std::move(given));
    }
    catch (...)
    {
        // No thread came into being, so both flags go back to their idle values.
        audioStopRequested.store(true);
        {
            std::lock_guard lock(audioMutex);
            audioFinished = true;
        }
        return Localized(8, L"native.89e6ca5c41c6e390");
    }
    return Providers::OkProviderResult();
}

// The stop request is raised before any lock is taken, so the thread can begin to wind down while
// this call still waits for its turn. After a timeout the thread object stays joinable, and a
// later call waits for it again.
SourceProviderResult CameraSourceProviderInstance::StopCameraAudioSession()
{
    audioStopRequested.store(true);
    {
        std::lock_guard lock(mutex);
        audioSelectionRequired = false;
    }
    std::lock_guard threadLock(audioThreadMutex);
    if (!audioThread.joinable())
    {
        return Providers::OkProviderResult();
    }
    // A thread cannot join itself. This is met when a stop is called from within the audio thread,
    // for example out of a sink it is delivering to.
    if (audioThread.get_id() == std::this_thread::get_id())
    {
        return Localized(8, L"native.68c686d3d7f4470d");
    }
    {
        std::unique_lock lock(audioMutex);
        // `mutex` is not held here, because the audio thread may need it to finish. The predicate
        // covers both a thread that ended before the wait began and spurious wake-ups.
        if (!audioFinishedCondition.wait_for(lock, kAudioStopWait, [this] { return audioFinished; }))
        {
            return Localized(8, L"native.CameraSourceProviders.66738e535d82");
        }
    }
    try
    {
        audioThread.join();
    }
    catch (...)
    {
        return Localized(8, L"native.c2881f405d62ea66");
    }
    return Providers::OkProviderResult();
}

// Lowers the health to Warning and lets the video go on. Reports are dropped once a stop is
// requested, since errors caused by stopping are expected, and they do not soften a Failed state.
void CameraSourceProviderInstance::MarkAudioDegraded(const SourceProviderResult& result)
{
    std::lock_guard lock(mutex);
    if (destroyed || audioStopRequested.load() || health.state == SourceProviderHealthState::Failed)
    {
        return;
    }
    health.state = SourceProviderHealthState::Warning;
    health.statusText = result.message;
    health.messageKey = result.messageKey;
    health.detail = result.technicalDetail;
    health.nativeCode = result.nativeCode;
    lastResult = MakeMediaResult(MediaErrorCode{2}, result.message, result.technicalDetail, result.nativeCode);
}

// Body of the audio thread. It waits to learn whether the camera delivers sound itself, otherwise
// picks an endpoint, captures from it until stopped, and finally reports its end. `self` keeps the
// instance alive for the whole run, even if the handle that created it is gone.
void CameraSourceProviderInstance::RunCameraAudioLoop(std::shared_ptr<CameraSourceProviderInstance> self,
                                                      CameraSourceSettings settings,
                                                      std::shared_ptr<CameraCaptureSubscription> subscription)
{
    CameraSourceProviderInstance& instance = *self;
    try
    {
        // audioAvailability is below zero while the answer is not known. Zero means an endpoint
        // has to be found here; any other value means the camera session brings its own sound. A
        // custom audio device makes the question pointless and skips the wait.
        while (!settings.useCustomAudioDevice && subscription && subscription->audioAvailability.load() < 0 &&
               !instance.audioStopRequested.load())
        {
            std::this_thread::sleep_for(kAudioAvailabilityPoll);
        }
        bool run = !instance.audioStopRequested.load();
        Audio::AudioCaptureAssociation association;
        if (run && !settings.useCustomAudioDevice)
        {
            if (subscription && subscription->audioAvailability.load() != 0)
            {
                // The camera's own session delivers its sound.
                run = false;
            }
            else
            {
                association = Audio::AudioEndpointCatalog::FindCaptureEndpointForVideoDevice(settings.deviceId);
            }
        }
        Runtime::Av::IRuntimeAudioSink* sink = nullptr;
        CameraAudioEndpointSelection selection;
        if (run)
        {
            // With a custom device the association is still empty, as no lookup was made for it.
            selection = SelectCameraAudioEndpoint(settings, association);
            if (selection.kind == CameraAudioEndpointKind::SelectionRequired)
            {
                std::lock_guard lock(instance.mutex);
                instance.audioSelectionRequired = true;
                run = false;
            }
            else if (selection.kind == CameraAudioEndpointKind::None)
            {
                run = false;
            }
            else
            {
                // Read once, at the start of the capture; a sink attached later is used from the
                // next audio start.
                std::lock_guard lock(instance.mutex);
                sink = instance.audioSink;
                run = sink != nullptr;
            }
        }
        if (run)
        {
            AudioEndpointCaptureSettings capture;
            capture.kind = AudioCaptureEndpointKind::Input;
            capture.endpointId = selection.endpointId;
            capture.processId = 0;
            capture.useDeviceTimestamps = true;
            AudioCaptureCallbacks callbacks;
            callbacks.sink = sink;
            // The callbacks refer to the instance by reference, which holds because `self` lives
            // until RunAudioCaptureSession has returned.
            callbacks.shouldStop = [&instance] { return instance.audioStopRequested.load(); };
            // fetch_add returns the value before the increment, so the first block of a new
            // instance gets 0 and the next gets 1.
            callbacks.nextFrameSequence = [&instance] { return instance.audioBlockSequence.fetch_add(1); };
            callbacks.admissionReport = [&instance](OrvexRuntimeQueueAdmission admission, std::uint32_t flags)
            {
                std::lock_guard lock(instance.mutex);
                // Admission 0 means the sink took the block. Reports of (0, 0), (0, 1) and (1, 1)
                // as admission and flags give two admitted, one of them with discontinuity, and
                // one refused; flags of refused blocks are not counted.
                if (admission != 0)
                {
                    instance.audioBlocksRefused += 1;
                    return;
                }
                instance.audioBlocksAdmitted += 1;
                if (flags != 0)
                {
                    instance.audioBlocksAdmittedWithDiscontinuity += 1;
                }
            };
            // Keeps the code, detail and native code of the capture's result but swaps its message
            // for the camera's own.
            callbacks.degraded = [&instance](const SourceProviderResult& result)
            {
                instance.MarkAudioDegraded(Localized(result.code,
                                                     L"native.7e61e91f8b92f5f7.CameraSourceProviders.context1",
                                                     result.technicalDetail, result.nativeCode));
            };
            // Counterpart of MarkAudioDegraded with the same three conditions: a destroyed,
            // stopping or failed source must not be turned back to Live by a late recovery.
            callbacks.recovered = [&instance]
            {
                std::lock_guard lock(instance.mutex);
                if (instance.destroyed || instance.audioStopRequested.load() ||
                    instance.health.state == SourceProviderHealthState::Failed)
                {
                    return;
                }
                instance.state = 3;
                instance.lastResult = OkMediaResult();
                instance.SetHealthLocked(SourceProviderHealthState::Live, L"status.CameraSourceProviders.e3b204f9c0e0");
            };
            const SourceProviderResult ended = RunAudioCaptureSession(capture, callbacks);
            // A session that ends with an error after a stop request has merely been interrupted,
            // so nothing is reported then.
            if (ended.Failed() && !instance.audioStopRequested.load())
            {
                instance.MarkAudioDegraded(Localized(ended.code, L"native.CameraSourceProviders.3cb5fae00e08",
                                                     ended.technicalDetail, ended.nativeCode));
            }
        }
    }
    catch (...)
    {
        // An exception leaving a thread function terminates the process. The report has its own
        // try block because building its message can throw too.
        if (!instance.audioStopRequested.load())
        {
            try
            {
                instance.MarkAudioDegraded(Localized(8, L"native.cbad2f893ba64520"));
            }
            catch (...)
            {
            }
        }
    }
    {
        // Reached on every path, since the handlers above let no exception through. The flag is
        // set under audioMutex so that a stop cannot check it and then fall asleep just as the
        // notification goes by.
        std::lock_guard lock(instance.audioMutex);
        instance.audioFinished = true;
    }
    instance.audioFinishedCondition.notify_all();
}

// Last call made by the handle. Normally it is a plain stop; if that fails, the video subscription
// is detached separately and the audio thread is left to finish alone.
void CameraSourceProviderInstance::Release() noexcept
{
    try
    {
        if (StopCameraSession().Succeeded())
        {
            return;
        }
        // The audio thread holds this instance: let it end on its own. The frames must
        // stop reaching the sinks, which go with the owner, even so.
        std::shared_ptr<CameraCaptureCoordinator> shared;
        std::shared_ptr<CameraCaptureSubscription> attached;
        {
            std::lock_guard lock(mutex);
            shared = coordinator;
            attached = subscription;
        }
        // StopCameraSession returns early when audio will not stop, so the subscription may still
        // be attached at this point.
        if (shared && attached)
        {
            (void)shared->Unsubscribe(attached);
        }
        audioStopRequested.store(true);
        std::lock_guard threadLock(audioThreadMutex);
        if (audioThread.joinable() && audioThread.get_id() != std::this_thread::get_id())
        {
            // Once detached, the thread may drop the last reference to this instance itself.
            // Destroying a std::thread that is still joinable would terminate the process.
            audioThread.detach();
        }
    }
    catch (...)
    {
    }
}

// What the framework owns; the instance itself may outlive it (see Release).
class CameraSourceProviderHandle final : public Providers::ISourceProviderInstance
{
public:
    explicit CameraSourceProviderHandle(std::shared_ptr<CameraSourceProviderInstance> instance)
        : instance_(std::move(instance))
    {
    }
    // Dropping the pointer would not be enough: a running audio thread holds its own reference, so
    // the instance would live on and continue to capture.
    ~CameraSourceProviderHandle() override { instance_->Release(); }
    CameraSourceProviderHandle(const CameraSourceProviderHandle&) = delete;
    CameraSourceProviderHandle& operator=(const CameraSourceProviderHandle&) = delete;

    Providers::SourceProviderDescriptor DescribeSourceProvider() const override
    {
        return instance_->DescribeSourceProvider();
    }
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override { instance_->AttachVideoSink(sink); }
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override { instance_->AttachAudioSink(sink); }
    void DetachSinks() noexcept override { instance_->DetachSinks(); }
    Providers::SourceProviderHealthSnapshot Health() const override { return instance_->Health(); }
    SourceProviderResult Show() override { return instance_->Show(); }
    SourceProviderResult Hide() override { return instance_->Hide(); }
    SourceProviderResult Activate() override { return instance_->Activate(); }
    SourceProviderResult Deactivate() override { return instance_->Deactivate(); }
    SourceProviderResult UpdateSettings(const Providers::SourceProviderSettings& settings,
                                        const Providers::SourceProviderRuntimeRenderContext& context) override
    {
        return instance_->UpdateSettings(settings, context);
    }
    // The camera offers no commands, so each one is refused with code 1.
    SourceProviderResult ExecuteCommand(const Providers::SourceProviderCommand&) override
    {
        return Localized(1, L"native.de87f223b282f737");
    }
    SourceProviderResult Destroy() override { return instance_->Destroy(); }

private:
    std::shared_ptr<CameraSourceProviderInstance> instance_;
};

} // namespace

// Creates the coordinator that all instances made by this factory share.
CameraSourceProviderFactory::CameraSourceProviderFactory(CameraCaptureCoordinator::LogFunction log)
    : coordinator_(std::make_shared<CameraCaptureCoordinator>(std::move(log))), sourceType_(CameraSourceTypeValue)
{
}

// Takes over the existing factory's coordinator, so cameras and device screens go through the same
// one. Only the device screen type is accepted; another value throws.
CameraSourceProviderFactory::CameraSourceProviderFactory(std::uint32_t sourceType,
                                                         const CameraSourceProviderFactory& existing)
    : coordinator_(existing.coordinator_), sourceType_(sourceType)
{
    if (sourceType != AppleDeviceScreenSourceTypeValue)
    {
        throw std::invalid_argument("Unsupported capture source type.");
    }
}

CameraSourceProviderFactory::~CameraSourceProviderFactory() = default;

Providers::SourceProviderCatalogEntry CameraSourceProviderFactory::DescribeProvider() const
{
    return DescribeCameraProvider(sourceType_);
}

SourceProviderResult
CameraSourceProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    // Looks at the settings alone, without touching a device. Show and UpdateSettings repeat the
    // check on the settings they are given.
    return FromMediaResult(ValidateCameraSourceSettings(ParseSettings(context.settings, sourceType_)));
}

std::unique_ptr<Providers::ISourceProviderInstance>
CameraSourceProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    // The source's own type wins if it is one of the two known ones; otherwise the type this
    // factory was made for is used.
    const std::uint32_t type = context.source.source_type_value == AppleDeviceScreenSourceTypeValue ||
                                       context.source.source_type_value == CameraSourceTypeValue
                                   ? context.source.source_type_value
                                   : sourceType_;
    // The instance has to be created through make_shared, as shared_from_this would throw when
    // audio starts on an object no shared_ptr owns.
    return std::make_unique<CameraSourceProviderHandle>(
        std::make_shared<CameraSourceProviderInstance>(context, type, coordinator_));
}

// Registers the camera first and the device screen only if that worked. If the second registration
// fails, its error is returned and the camera remains registered.
SourceProviderResult RegisterCameraSourceProviders(Providers::SourceProviderCatalog& catalog,
                                                   CameraCaptureCoordinator::LogFunction log)
{
    auto camera = std::make_shared<CameraSourceProviderFactory>(std::move(log));
    // The pointer is copied and not moved, because the device screen factory below still needs the
    // camera factory for its coordinator.
    const SourceProviderResult registered = catalog.RegisterProvider(camera);
    if (registered.Failed())
    {
        return registered;
    }
    auto screen = std::make_shared<CameraSourceProviderFactory>(AppleDeviceScreenSourceTypeValue, *camera);
    return catalog.RegisterProvider(std::move(screen));
}

} // namespace Orvex::Native::Media::Capture::Camera
