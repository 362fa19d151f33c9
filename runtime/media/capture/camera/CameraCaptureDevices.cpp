// One camera's native session: opening it with the merged profile, keeping a running
// session that already fits, stopping it only after every callback has left, and the
// states its subscriptions show meanwhile.
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/media/capture/camera/CameraCaptureCoordinator.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <cstring>

namespace Orvex::Native::Media::Capture::Camera
{

namespace Providers = Runtime::Providers;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr std::uint32_t kClearPresentationFlag = 0x20;
constexpr std::uint32_t kTimeFlagMonotonic = 8;
constexpr std::uint32_t kFrameFlagCapture = 8;

OrvexGpuDeviceIdentity AdapterIdentityOf(const CameraCaptureProfile& profile) noexcept
{
    return profile.gpuContext.adapter;
}

} // namespace

Providers::SourceProviderResult CameraRecoveringResult()
{
    return Providers::MakeLocalizedProviderResult(4, L"native.57a71c091968c09b");
}

// Members are initialised in declaration order, and matchKey is declared before profile. The key
// is therefore copied out of sourceProfile before profile moves from it; reversing the two
// declarations would read the key from a moved-from object.
CameraCaptureSubscription::CameraCaptureSubscription(std::wstring id, Runtime::Av::IRuntimeVideoSink* video,
                                                     Runtime::Av::IRuntimeAudioSink* audio,
                                                     CameraSourceSettings sourceSettings,
                                                     CameraCaptureProfile sourceProfile)
    : sourceId(std::move(id)), matchKey(sourceProfile.matchKey), videoSink(video), audioSink(audio),
      settings(std::make_shared<const CameraSourceSettings>(std::move(sourceSettings))),
      profile(std::move(sourceProfile))
{
}

// Returns a copy made under the lock, so a merge can work on it while UpdateSettings replaces the
// original.
CameraCaptureProfile CameraCaptureSubscription::CaptureProfile() const
{
    std::lock_guard lock(mutex);
    return profile;
}

// Settings and profile change together under one lock, so no reader holding it sees the new one
// beside the old. A closed subscription ignores the update, and matchKey is const, so it keeps its
// first value whatever nextProfile carries.
void CameraCaptureSubscription::UpdateSettings(const CameraSourceSettings& next,
                                               const CameraCaptureProfile& nextProfile)
{
    std::lock_guard lock(mutex);
    if (!closed)
    {
        // A fresh object is published instead of editing the current one, because a callback may
        // still hold the old pointer outside the lock; its settings stay intact until it lets go.
        settings = std::make_shared<const CameraSourceSettings>(next);
        profile = nextProfile;
    }
}

void CameraCaptureSubscription::MarkActive()
{
    std::lock_guard lock(mutex);
    // A started session alone does not make a subscription active: without a video frame on
    // record, the earlier state and result stay as they are. Once closed, the last state is
    // frozen, here and in the other two Mark methods.
    if (!closed && hasVideoFrame.load())
    {
        state = CameraSubscriptionState::Active;
        result = Providers::OkProviderResult();
    }
}

void CameraCaptureSubscription::MarkDegraded(const Providers::SourceProviderResult& next)
{
    std::lock_guard lock(mutex);
    if (!closed)
    {
        state = CameraSubscriptionState::Degraded;
        result = next;
    }
}

void CameraCaptureSubscription::MarkFailed(const Providers::SourceProviderResult& next)
{
    std::lock_guard lock(mutex);
    if (!closed)
    {
        state = CameraSubscriptionState::Failed;
        result = next;
    }
}

// Takes the last picture off the sink by submitting a replacement frame marked with the clear
// flag. With no frame outstanding it succeeds at once, which makes repeated calls harmless. On
// failure hasVideoFrame stays set, so a later stop or close tries again.
bool CameraCaptureSubscription::ClearVideoFrameLocked()
{
    if (!hasVideoFrame.load())
    {
        return true;
    }
    // A frame is recorded but there is no sink left to take the clear, so this counts as a
    // failure.
    if (videoSink == nullptr)
    {
        return false;
    }
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(view);
    view.format = Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 1, 3, 1, 1);
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    // The timestamp is the steady clock's count in nanoseconds, expressed with a time base of
    // 1/1,000,000,000.
    view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, now.count(), 1, 1'000'000'000, kTimeFlagMonotonic, 0};
    view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 0, 1, 1'000'000'000, 0, 0};
    // The number follows everything counted so far: with 10 delivered and 2 dropped frames the
    // clear gets 13. If it is refused, the dropped count rises to 3 and the next attempt gets 14.
    view.sequenceNumber = deliveredFrames.load() + droppedFrames.load() + 1;
    view.frameFlags = kFrameFlagCapture;
    view.presentationFlags = kClearPresentationFlag;
    try
    {
        const OrvexRuntimeQueueAdmission admission = videoSink->SubmitVideoFrame(view, nullptr);
        // Just these two admissions count as taken. Any other value, like an exception from the
        // sink, falls through to the dropped count and a false result.
        if (admission == 0 || admission == 2)
        {
            hasVideoFrame.store(false);
            return true;
        }
    }
    catch (...)
    {
    }
    droppedFrames.fetch_add(1);
    return false;
}

bool CameraCaptureSubscription::CloseAndWaitUntil(Clock::time_point deadline)
{
    std::unique_lock lock(mutex);
    // Set before the wait and never reset here, so the subscription stays closed even when this
    // call returns false, and the caller can call again with a later deadline.
    closed = true;
    // The wait releases the mutex while it sleeps, which lets callbacks take it to lower
    // callbacksInFlight. With a deadline already past, the count is still checked once.
    idleCondition.wait_until(lock, deadline, [this] { return callbacksInFlight == 0; });
    if (callbacksInFlight != 0)
    {
        return false;
    }
    if (!ClearVideoFrameLocked())
    {
        return false;
    }
    // The sinks are dropped only after the callbacks have left and the clear was accepted. On the
    // failing paths above they are kept, since a repeated close still needs videoSink to clear the
    // frame.
    videoSink = nullptr;
    audioSink = nullptr;
    return true;
}

CameraSubscriptionState CameraCaptureSubscription::State() const
{
    std::lock_guard lock(mutex);
    return state;
}

Providers::SourceProviderResult CameraCaptureSubscription::Result() const
{
    std::lock_guard lock(mutex);
    return result;
}

bool CameraCaptureSubscription::Closed() const
{
    std::lock_guard lock(mutex);
    return closed;
}

CameraCaptureDevice::CameraCaptureDevice(CameraCaptureProfile initialProfile)
{
    SetProfile(std::move(initialProfile));
}

// Each change builds a new immutable list next to the working vector. The allocation is paid here,
// when a source comes or goes, instead of on each frame.
void CameraCaptureDevice::AddSubscriber(const std::shared_ptr<CameraCaptureSubscription>& subscription)
{
    std::lock_guard lock(subscribersMutex);
    subscribers.push_back(subscription);
    publishedSubscribers = std::make_shared<const std::vector<std::shared_ptr<CameraCaptureSubscription>>>(subscribers);
}

void CameraCaptureDevice::RemoveSubscriber(const std::shared_ptr<CameraCaptureSubscription>& subscription)
{
    std::lock_guard lock(subscribersMutex);
    // Removes every entry equal to the pointer and does nothing when there is none. A callback
    // that took the earlier published list can still visit the removed subscription, so the
    // subscription's own close has to wait for it.
    std::erase(subscribers, subscription);
    publishedSubscribers = std::make_shared<const std::vector<std::shared_ptr<CameraCaptureSubscription>>>(subscribers);
}

bool CameraCaptureDevice::HasSubscribers() const
{
    std::lock_guard lock(subscribersMutex);
    return !subscribers.empty();
}

// Copies the vector so that callers can lock each subscription in turn without holding
// subscribersMutex at the same time.
std::vector<std::shared_ptr<CameraCaptureSubscription>> CameraCaptureDevice::SubscribersSnapshot() const
{
    std::lock_guard lock(subscribersMutex);
    return subscribers;
}

// Null until the first AddSubscriber; after the last removal it is an empty list instead, so a
// caller has to handle both.
CameraCaptureDevice::SubscriberList CameraCaptureDevice::PublishedSubscribers() const
{
    std::lock_guard lock(subscribersMutex);
    return publishedSubscribers;
}

void CameraCaptureDevice::SetProfile(CameraCaptureProfile next)
{
    // The profile itself is written outside gateMutex. Code that holds only that lock must read
    // adapterIdentity, the copy made for it below.
    profile = std::move(next);
    const OrvexGpuDeviceIdentity identity = AdapterIdentityOf(profile);
    std::lock_guard lock(gateMutex);
    adapterIdentity = identity;
}

// Closing comes before waiting, under the same lock. On a timeout the gate stays closed and the
// result is false, so a later call merely resumes the wait for the callbacks still inside.
bool CameraCaptureDevice::CloseCallbackGateAndWaitUntil(Clock::time_point deadline)
{
    std::unique_lock lock(gateMutex);
    gateClosed = true;
    gateCondition.wait_until(lock, deadline, [this] { return callbacksInFlight == 0; });
    return callbacksInFlight == 0;
}

void CameraCaptureDevice::OpenCallbackGate()
{
    std::lock_guard lock(gateMutex);
    gateClosed = false;
}

bool CameraCaptureDevice::CloseCompressedVideo()
{
    std::lock_guard lock(decoderMutex);
    if (decoder)
    {
        // A decoder that fails to close is kept, so the next stop can try again. decoderFailed is
        // cleared only once no decoder is left.
        if (decoder->Close().Failed())
        {
            return false;
        }
        decoder.reset();
    }
    decoderFailed.store(false);
    return true;
}

CameraCaptureDevice::CallbackBinding* CameraCaptureDevice::NewBinding()
{
    lastEpoch += 1;
    // Epoch 0 is reserved: callbackEpoch holds it whenever no open is current. If the counter
    // wraps from its maximum to 0, it moves on to 1 so that no binding ever carries the reserved
    // value.
    if (lastEpoch == 0)
    {
        lastEpoch = 1;
    }
    // Each binding is its own heap object, so the pointer handed to the library stays valid when
    // the vector grows. Bindings of earlier opens remain until FreeBindings, as late callbacks may
    // still carry them.
    bindings.push_back(std::make_unique<CallbackBinding>(CallbackBinding{this, lastEpoch}));
    return bindings.back().get();
}

// Invalidates every pointer NewBinding has returned, so it may run only when the library can no
// longer call back with one of them.
void CameraCaptureDevice::FreeBindings()
{
    bindings.clear();
}

namespace Devices
{

namespace
{

// Fail-and-stop: the session of a failed open is cleaned up; when even that fails the
// device stays stop pending and the caller sees a temporary failure.
Providers::SourceProviderResult FailAndStop(CameraCaptureDevice& device,
                                            const std::shared_ptr<CameraNativeRuntime>& runtime,
                                            Providers::SourceProviderResult result)
{
    if (StopNativeSession(device, runtime))
    {
        // Replaces the Idle that the successful stop has just set, so the device shows that its
        // last open failed. If the stop fails, its own state is left alone, and
        // EnsureNativeSession relies on that to skip the fallback open.
        device.state = CameraCaptureDevice::OpenFailed;
        return result;
    }
    return CameraRecoveringResult();
}

// Builds the MJPEG decoder for the size the camera really delivers, so activeFormat must be filled
// in first. Each failure returns before device.decoder is touched.
Providers::SourceProviderResult PrepareDecoder(CameraCaptureDevice& device, const CameraCaptureProfile& profile)
{
    const auto failure = [](MediaErrorCode code)
    {
        return Providers::MakeLocalizedProviderResult(ToRuntimeStatusCode(code),
                                                      L"native.camera.capture.preparation_failed");
    };
    std::filesystem::path toolsRoot;
    const MediaResult located =
        ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), toolsRoot);
    if (located.Failed())
    {
        return failure(located.code);
    }
    // Declared outside the block because the decoder has to outlive the local FfmpegRuntime that
    // opens it.
    FfmpegPacketVideoDecoderOpenResult opened;
    {
        FfmpegRuntime ffmpeg(toolsRoot);
        const MediaResult loaded = ffmpeg.Load();
        if (loaded.Failed())
        {
            return failure(loaded.code);
        }
        FfmpegPacketVideoDecoderConfig config;
        config.videoCodec = EncodedVideoCodec::Mjpeg;
        config.width = static_cast<std::uint32_t>(device.activeFormat.width);
        config.height = static_cast<std::uint32_t>(device.activeFormat.height);
        config.gpuContext.context = profile.gpuContext;
        config.gpuContext.deviceOwner = profile.gpuContextOwner;
        config.gpuContext.secondaryOwner = profile.gpuContextKeepAlive;
        config.hardwareMode = FfmpegVideoDecodeMemoryRequirement::PreferHardware;
        config.sourceLabel = L"camera-video";
        config.stageLabel = L"camera-capture";
        opened = ffmpeg.OpenPacketVideoDecoder(std::move(config));
    }
    if (opened.result.Failed())
    {
        return failure(opened.result.code);
    }
    if (!opened.decoder)
    {
        return Providers::MakeLocalizedProviderResult(ToRuntimeStatusCode(MediaErrorCode{6}),
                                                      L"native.CameraSourceProviders.ccc2cfb928c2");
    }
    // The lock is taken only to install the finished decoder; locating, loading and opening all
    // happen without it.
    std::lock_guard lock(device.decoderMutex);
    device.decoder = std::move(opened.decoder);
    device.decoderFailed.store(false);
    return Providers::OkProviderResult();
}

bool ClearSubscriberFrames(const CameraCaptureDevice& device)
{
    bool cleared = true;
    for (const auto& subscription : device.SubscribersSnapshot())
    {
        std::lock_guard lock(subscription->mutex);
        // The running result comes last in the chain, so one subscriber's failure does not stop
        // the others from being cleared. A subscriber with callbacks still inside is not cleared
        // and makes the whole result false.
        cleared = subscription->callbacksInFlight == 0 && subscription->ClearVideoFrameLocked() && cleared;
    }
    return cleared;
}

} // namespace

// Folds the other subscribers' profiles into the caller's profile, one after another. The excluded
// subscriber is left out so its old profile does not weigh on the merge. On false, merges done
// before the conflict may remain in profile, so the caller should discard it.
bool MergeSubscriberProfiles(const CameraCaptureDevice& device, const CameraCaptureSubscription* excluded,
                             CameraCaptureProfile& profile)
{
    for (const auto& subscription : device.SubscribersSnapshot())
    {
        if (!subscription || subscription.get() == excluded)
        {
            continue;
        }
        const CameraCaptureProfile other = subscription->CaptureProfile();
        if (!MergeCaptureProfile(profile, other))
        {
            return false;
        }
    }
    return true;
}

void MarkSubscribersActive(const CameraCaptureDevice& device)
{
    for (const auto& subscription : device.SubscribersSnapshot())
    {
        subscription->MarkActive();
    }
}

void MarkSubscribersDegraded(const CameraCaptureDevice& device)
{
    const Providers::SourceProviderResult result = CameraRecoveringResult();
    for (const auto& subscription : device.SubscribersSnapshot())
    {
        subscription->MarkDegraded(result);
    }
}

void MarkSubscribersFailed(const CameraCaptureDevice& device)
{
    const Providers::SourceProviderResult result =
        Providers::MakeLocalizedProviderResult(8, L"native.CameraSourceProviders.b9e2baa4fac6");
    for (const auto& subscription : device.SubscribersSnapshot())
    {
        subscription->MarkFailed(result);
    }
}

// Brings the device to a running session that fits the profile, touching the camera as little as
// possible: finish a pending stop, keep a session that fits, otherwise stop and open again.
Providers::SourceProviderResult EnsureNativeSession(CameraCaptureDevice& device,
                                                    const std::shared_ptr<CameraNativeRuntime>& runtime,
                                                    const CameraCaptureProfile& profile)
{
    if (!runtime)
    {
        return Providers::MakeLocalizedProviderResult(7, L"native.1fe56bb5389482c4");
    }
    // An unfinished stop must complete before anything else, because opening now would overwrite
    // the session handle that still has to be destroyed.
    if (device.state == CameraCaptureDevice::StopPending && !StopNativeSession(device, runtime))
    {
        return CameraRecoveringResult();
    }
    if (device.state == CameraCaptureDevice::ShutDown)
    {
        return Providers::MakeLocalizedProviderResult(7, L"native.CameraSourceProviders.cc060375c974");
    }
    const bool wasRunning = device.session != nullptr && device.state == CameraCaptureDevice::Running;
    // The test is against the format the camera delivers, not the one requested earlier, so a new
    // subscriber whose needs are already met joins without interrupting the others.
    if (wasRunning && ActiveFormatSatisfiesProfile(device.activeFormat, profile))
    {
        device.SetProfile(profile);
        return Providers::OkProviderResult();
    }
    // Copied now because OpenNativeSession may store the new profile in the device and still fail
    // at a later step, when the old one would be gone.
    const CameraCaptureProfile previous = device.profile;
    if (device.session != nullptr && !StopNativeSession(device, runtime))
    {
        return Providers::MakeLocalizedProviderResult(8, L"native.CameraSourceProviders.0012ad13cfd2");
    }
    Providers::SourceProviderResult result = OpenNativeSession(device, runtime, profile);
    // Falling back needs a clean device: in StopPending the failed session is still held. The
    // result stays that of the first open, so the caller learns its profile was refused even when
    // the old configuration runs again.
    if (result.Failed() && wasRunning && device.state != CameraCaptureDevice::StopPending)
    {
        // The other subscribers keep the configuration they had.
        (void)OpenNativeSession(device, runtime, previous);
    }
    return result;
}

// Expects a device without a session. Steps run from create to start, and each failure after the
// create goes through FailAndStop, so no half-open session is left as if usable.
Providers::SourceProviderResult OpenNativeSession(CameraCaptureDevice& device,
                                                  const std::shared_ptr<CameraNativeRuntime>& runtime,
                                                  const CameraCaptureProfile& profile)
{
    device.state = CameraCaptureDevice::Opening;
    device.callbackEpoch.store(0);
    OrvexCameraNativeSession* session = nullptr;
    const MediaResult created = runtime->CreateSession(session);
    if (created.Failed())
    {
        device.state = CameraCaptureDevice::OpenFailed;
        return FromMediaResult(created);
    }
    device.session = session;
    CameraCaptureDevice::CallbackBinding* binding = device.NewBinding();
    // The epoch becomes current before the library receives the binding, so the two already match
    // when the first callback can arrive.
    device.callbackEpoch.store(binding->epoch);

    OrvexCameraNativeRequest request = profile.request;
    request.externalCpuFrameCallback = &CameraCaptureDevice::ExternalCpuCallback;
    request.externalCpuFrameUserData = binding;
    request.compressedFrameCallback = &CameraCaptureDevice::CompressedCallback;
    request.compressedFrameUserData = binding;
    // Sound is requested from the library only when this flag is 1; otherwise the audio fields
    // stay as profile.request had them.
    if (request.appleDeviceScreen == 1)
    {
        request.audioCallback = &CameraCaptureDevice::AudioCallback;
        request.audioUserData = binding;
    }
    const MediaResult opened = runtime->OpenSession(device.session, profile.deviceId, request);
    if (opened.Failed())
    {
        return FailAndStop(device, runtime, FromMediaResult(opened));
    }
    const MediaResult format = runtime->GetActiveFormat(device.session, device.activeFormat);
    if (format.Failed())
    {
        return FailAndStop(device, runtime, FromMediaResult(format));
    }
    // An open that succeeds can still settle on a format that does not fit the merged profile;
    // such a session is torn down instead of kept.
    if (!ActiveFormatSatisfiesProfile(device.activeFormat, profile))
    {
        return FailAndStop(device, runtime, Providers::MakeLocalizedProviderResult(1, L"native.10d0ed7eefceec9e"));
    }
    // For this format the decoder has to be in place before the gate opens, or the first
    // compressed frames would find none.
    if (device.activeFormat.videoFormat == 6)
    {
        Providers::SourceProviderResult prepared = PrepareDecoder(device, profile);
        if (prepared.Failed())
        {
            return FailAndStop(device, runtime, std::move(prepared));
        }
    }
    for (const auto& subscription : device.SubscribersSnapshot())
    {
        subscription->audioStatus.exchange(device.activeFormat.audioStatus);
        subscription->audioAvailability.exchange(device.activeFormat.audioAvailable != 0 ? 1 : 0);
    }
    device.SetProfile(profile);
    // The gate opens only after the decoder, audio state and adapter identity are set, and before
    // the frame callback is registered.
    device.OpenCallbackGate();
    const MediaResult callback =
        runtime->SetGpuFrameCallback(device.session, &CameraCaptureDevice::GpuFrameCallback, binding);
    if (callback.Failed())
    {
        device.callbackEpoch.store(0);
        return FailAndStop(device, runtime, FromMediaResult(callback));
    }
    // Reset before the start, since frames may arrive before StartSession returns and a later
    // reset would wipe out their progress.
    device.progressFrames.store(0);
    device.progress = {};
    device.sessionStartTime = Clock::now();
    const MediaResult started = runtime->StartSession(device.session);
    if (started.Failed())
    {
        device.callbackEpoch.store(0);
        return FailAndStop(device, runtime, FromMediaResult(started));
    }
    device.state = CameraCaptureDevice::Running;
    return Providers::OkProviderResult();
}

// Returns true only when the device is fully idle. On false the remaining work stays recorded in
// the device, and the same call can be repeated to carry on.
bool StopNativeSession(CameraCaptureDevice& device, const std::shared_ptr<CameraNativeRuntime>& runtime)
{
    // Fixed at entry, so time spent unregistering the callback counts against the 7 seconds as
    // well.
    const Clock::time_point deadline = Clock::now() + kCameraCallbackDrainTimeout;
    // Reached when no session exists, including after a stop that destroyed the session but could
    // not clear a sink. Only the decoder and the frames are retried, and the bindings can go in
    // either case because no session is left to use them.
    if (device.session == nullptr)
    {
        device.callbackEpoch.store(0);
        if (!device.CloseCallbackGateAndWaitUntil(deadline))
        {
            return false;
        }
        bool cleared = device.CloseCompressedVideo();
        cleared = ClearSubscriberFrames(device) && cleared;
        device.state = cleared ? CameraCaptureDevice::Idle : CameraCaptureDevice::StopPending;
        device.FreeBindings();
        return cleared;
    }
    device.state = CameraCaptureDevice::Stopping;
    device.callbackEpoch.store(0);
    // Unregistering first cuts off new GPU frames, so the drain below can finish. A null runtime
    // also gives false here, and the check on unregistered further down then returns before
    // runtime is dereferenced.
    const bool unregistered = runtime && runtime->SetGpuFrameCallback(device.session, nullptr, nullptr).Succeeded();
    if (!device.CloseCallbackGateAndWaitUntil(deadline))
    {
        device.state = CameraCaptureDevice::StopPending;
        return false;
    }
    // The decoder and the subscribers' frames are handled only after the drain, when no callback
    // can still be using them.
    bool cleared = device.CloseCompressedVideo();
    cleared = ClearSubscriberFrames(device) && cleared;
    if (!unregistered)
    {
        device.state = CameraCaptureDevice::StopPending;
        return false;
    }
    (void)runtime->StopSession(device.session);
    // The chain stops at the first failure, so a session is never destroyed without having been
    // closed. Whatever failed is tried again from the top by the next stop.
    if (runtime->SetGpuFrameCallback(device.session, nullptr, nullptr).Succeeded() &&
        runtime->CloseSession(device.session).Succeeded() && runtime->DestroySession(device.session).Succeeded())
    {
        device.activeFormat = {};
        // If the session is gone but cleared is false, the state becomes StopPending with a null
        // session and the bindings are kept; the next stop then takes the short branch above.
        if (device.session == nullptr && cleared)
        {
            device.state = CameraCaptureDevice::Idle;
            device.FreeBindings();
            return true;
        }
    }
    device.state = CameraCaptureDevice::StopPending;
    return false;
}

} // namespace Devices

} // namespace Orvex::Native::Media::Capture::Camera
