// The coordinator's operations (prepare, subscribe, update, unsubscribe, shut down)
// and its recovery worker, which restarts stalled and failed sessions and re-opens
// missing cameras with a growing back-off.
#include "runtime/media/capture/camera/CameraCaptureCoordinator.h"

#include <cwchar>

namespace Orvex::Native::Media::Capture::Camera
{

namespace Providers = Runtime::Providers;
using Clock = std::chrono::steady_clock;

namespace
{

// The longest pause between two recovery passes; a signal cuts it short.
constexpr std::chrono::milliseconds kRecoveryPeriod{250};
// With these limits, repeated temporary failures are scheduled 250, 500, 1000, 2000 and then again
// 2000 ms apart. An attempt happens on the first pass after its time is due, so the real gap can
// be longer.
constexpr std::int64_t kFirstBackoffMs = 250;
constexpr std::int64_t kLongestBackoffMs = 2000;
constexpr std::size_t kLogBufferLength = 384;

Providers::SourceProviderResult Localized(OrvexRuntimeStatusCode code, std::wstring_view key)
{
    return Providers::MakeLocalizedProviderResult(code, key);
}

// Decides between retrying and giving up. With code 4 or 8 the subscriber is kept and the recovery
// worker takes over; other failure codes go back to the caller.
bool IsTemporary(const Providers::SourceProviderResult& result) noexcept
{
    return result.code == 4 || result.code == 8;
}

// Works on the text of the path alone and does not touch the file system: "lib/x/../cam.dll"
// equals "lib/cam.dll", but a symbolic link is not resolved to its target.
std::wstring NormalizedLibraryPath(const std::filesystem::path& path)
{
    return NormalizeMatchText(path.lexically_normal().wstring());
}

} // namespace

// Shared by the coordinator and its worker through a shared_ptr, so a detached worker still has
// valid state. stateMutex guards the runtime and the device map, and recoveryMutex guards the two
// flags at the end. stateMutex is released before a device's sessionMutex is taken, so a slow open
// on one camera does not block lookups for others.
struct CameraCaptureCoordinator::WorkerState
{
    std::mutex stateMutex;
    std::mutex preparationMutex;
    std::mutex shutdownMutex;
    std::shared_ptr<CameraNativeRuntime> runtime;
    std::unordered_map<std::wstring, std::shared_ptr<CameraCaptureDevice>> devices;
    // Goes from false to true once and is not reset. It is atomic because it is also read without
    // stateMutex, both in the worker and after waiting for a session lock.
    std::atomic<bool> shutDown{false};
    LogFunction log;
    std::mutex recoveryMutex;
    std::condition_variable recoveryWake;
    std::condition_variable recoveryExited;
    // Remembers a wake-up that arrives while the worker is busy with a pass and not yet waiting.
    bool wakeRequested = false;
    bool workerExited = false;
};

CameraCaptureCoordinator::CameraCaptureCoordinator(LogFunction log) : state_(std::make_shared<WorkerState>())
{
    // Set before the thread starts, so the worker can read it without a lock.
    state_->log = std::move(log);
    // The worker gets its own shared_ptr and not a pointer to the coordinator, which it may
    // outlive.
    recoveryThread_ = std::thread(&CameraCaptureCoordinator::RecoveryLoop, state_);
}

CameraCaptureCoordinator::~CameraCaptureCoordinator()
{
    Shutdown();
    if (recoveryThread_.joinable())
    {
        // A worker that did not report its exit in time keeps the shared state alive.
        recoveryThread_.detach();
    }
}

// The flag is set under the mutex before the notification. Without it, a signal sent between the
// end of a pass and the start of the wait would be lost until the next period.
void CameraCaptureCoordinator::SignalRecoveryWorker()
{
    {
        std::lock_guard lock(state_->recoveryMutex);
        state_->wakeRequested = true;
    }
    state_->recoveryWake.notify_one();
}

// Returns a shared_ptr, so the device stays alive for the caller even if Shutdown clears the map
// right afterwards.
std::shared_ptr<CameraCaptureDevice> CameraCaptureCoordinator::FindDevice(const std::wstring& matchKey) const
{
    std::lock_guard lock(state_->stateMutex);
    const auto found = state_->devices.find(matchKey);
    return found != state_->devices.end() ? found->second : nullptr;
}

// Loads the camera library once. Asking again for the same path succeeds without loading, and a
// different path is refused while a runtime is in place.
Providers::SourceProviderResult CameraCaptureCoordinator::PrepareRuntime(const std::filesystem::path& path)
{
    WorkerState& state = *state_;
    if (path.empty())
    {
        return Localized(1, L"native.CameraSourceProviders.e8892c913178");
    }
    // Held through the whole load, so two callers can't both load the library. stateMutex is taken
    // for short steps only, which leaves other operations free during a slow load.
    std::lock_guard preparation(state.preparationMutex);
    {
        std::lock_guard lock(state.stateMutex);
        if (state.shutDown.load())
        {
            return Localized(7, L"native.27e638952d8b6787");
        }
        if (state.runtime)
        {
            return NormalizedLibraryPath(state.runtime->ModulePath()) == NormalizedLibraryPath(path)
                       ? Providers::OkProviderResult()
                       : Localized(1, L"native.07d85ed70284d5b9");
        }
    }
    std::shared_ptr<CameraNativeRuntime> runtime;
    try
    {
        runtime = std::make_shared<CameraNativeRuntime>(path);
    }
    catch (const std::bad_alloc&)
    {
        return Localized(8, L"native.c9f34e19cd30866a");
    }
    const MediaResult loaded = runtime->Load();
    if (loaded.Failed())
    {
        return FromMediaResult(loaded);
    }
    std::lock_guard lock(state.stateMutex);
    // Shutdown may have run while the library was loading. The new runtime is then dropped with
    // the local pointer and not published after the cleanup.
    if (state.shutDown.load())
    {
        return Localized(7, L"native.CameraSourceProviders.dbdc1dd92eca");
    }
    // Published after a successful load, so code that finds a runtime here can rely on its having
    // been loaded.
    state.runtime = std::move(runtime);
    return Providers::OkProviderResult();
}

// Attaches a subscriber to the camera's shared session, opening or adapting that session to the
// merged needs of its subscribers. A temporary failure still returns success: the subscriber stays
// attached as degraded, activeFormat is left unwritten, and the recovery worker opens the camera
// later.
Providers::SourceProviderResult
CameraCaptureCoordinator::Subscribe(const std::shared_ptr<CameraCaptureSubscription>& subscription,
                                    const CameraCaptureProfile& profile, OrvexCameraNativeCapability& activeFormat)
{
    WorkerState& state = *state_;
    bool adding = false;
    try
    {
        std::shared_ptr<CameraNativeRuntime> runtime;
        std::shared_ptr<CameraCaptureDevice> device;
        {
            std::lock_guard lock(state.stateMutex);
            if (state.shutDown.load())
            {
                return Localized(7, L"native.CameraSourceProviders.64b804057e95");
            }
            if (!state.runtime)
            {
                return Localized(1, L"native.1ee2e58ad3e1157d");
            }
            runtime = state.runtime;
            // Indexing creates an empty entry for a new key, which is filled just below.
            // Subscribers with the same match key therefore share one device.
            std::shared_ptr<CameraCaptureDevice>& entry = state.devices[profile.matchKey];
            if (!entry)
            {
                entry = std::make_shared<CameraCaptureDevice>(profile);
            }
            device = entry;
        }
        std::lock_guard session(device->sessionMutex);
        // Checked again because shutdown may have begun during the wait for the session lock.
        // Shutdown sets the flag before it takes that lock, so no session is opened behind its
        // back.
        if (state.shutDown.load())
        {
            return Localized(7, L"native.CameraSourceProviders.7157c6192e55");
        }
        CameraCaptureProfile merged = profile;
        // The second argument names the subscriber whose profile merged already carries. It is
        // null here because the new one is not attached yet; UpdateSubscription passes its own.
        if (!Devices::MergeSubscriberProfiles(*device, nullptr, merged))
        {
            return Localized(1, L"native.4cae23b4a01c5914");
        }
        // Records how far the work got, so the catch block can tell a failed attachment from
        // another failure.
        adding = true;
        // Attached before the session is ensured, so that after a temporary failure the worker
        // finds it among the device's subscribers.
        device->AddSubscriber(subscription);
        adding = false;
        const Providers::SourceProviderResult ensured = Devices::EnsureNativeSession(*device, runtime, merged);
        if (ensured.Failed() && IsTemporary(ensured))
        {
            subscription->MarkDegraded(CameraRecoveringResult());
            // Due at once and with the shortest back-off. The worker still has to wait for
            // sessionMutex, which is held until this method returns.
            device->nextRecoveryTime = Clock::now();
            device->recoveryBackoffMs = kFirstBackoffMs;
            SignalRecoveryWorker();
            return Providers::OkProviderResult();
        }
        if (ensured.Failed())
        {
            device->RemoveSubscriber(subscription);
            // Other subscribers may still be using the session, so it is stopped only if the
            // rejected one was alone.
            if (!device->HasSubscribers())
            {
                Devices::StopNativeSession(*device, runtime);
            }
            return ensured;
        }
        activeFormat = device->activeFormat;
        subscription->audioStatus.exchange(device->activeFormat.audioStatus);
        // Reduces any nonzero value from the native format to 1.
        subscription->audioAvailability.exchange(device->activeFormat.audioAvailable != 0 ? 1 : 0);
        subscription->MarkDegraded(CameraRecoveringResult());
        subscription->MarkActive();
        // No reopening is pending now. The worker still checks the running session's health on
        // each pass, whatever this time says.
        device->nextRecoveryTime = CameraCaptureDevice::NotScheduled();
        device->recoveryBackoffMs = kFirstBackoffMs;
        return Providers::OkProviderResult();
    }
    catch (...)
    {
        return Localized(8, adding ? L"native.07838415dd482ca8" : L"native.camera.capture.subscription_failed");
    }
}

// Applies new settings to an attached subscriber. The session is ensured first, so a permanent
// refusal leaves the subscriber with its previous settings.
Providers::SourceProviderResult
CameraCaptureCoordinator::UpdateSubscription(const std::shared_ptr<CameraCaptureSubscription>& subscription,
                                             const CameraSourceSettings& settings, Core::GpuContextLease lease)
{
    WorkerState& state = *state_;
    if (!subscription)
    {
        return Localized(4, L"native.80f1b42a23012161");
    }
    const CameraCaptureProfile profile = BuildCaptureProfile(settings, std::move(lease));
    // A subscription stays bound to the camera it was made for, so settings that lead to another
    // match key are refused here.
    if (profile.matchKey.empty() || profile.matchKey != subscription->matchKey)
    {
        return Localized(1, L"native.44a78d8365da4a50");
    }
    std::shared_ptr<CameraNativeRuntime> runtime;
    std::shared_ptr<CameraCaptureDevice> device;
    {
        std::lock_guard lock(state.stateMutex);
        const auto found = state.devices.find(subscription->matchKey);
        if (found == state.devices.end() || !found->second || !state.runtime || state.shutDown.load())
        {
            return Localized(4, L"native.CameraSourceProviders.2860945dd4ed");
        }
        runtime = state.runtime;
        device = found->second;
    }
    try
    {
        std::lock_guard session(device->sessionMutex);
        CameraCaptureProfile merged = profile;
        // The subscriber's own old profile is left out of the merge; otherwise its previous
        // demands would still constrain the new ones.
        if (!Devices::MergeSubscriberProfiles(*device, subscription.get(), merged))
        {
            return Localized(1, L"native.CameraSourceProviders.868316e46298");
        }
        const Providers::SourceProviderResult ensured = Devices::EnsureNativeSession(*device, runtime, merged);
        if (ensured.Succeeded())
        {
            subscription->UpdateSettings(settings, profile);
            subscription->MarkDegraded(CameraRecoveringResult());
            subscription->MarkActive();
            device->nextRecoveryTime = CameraCaptureDevice::NotScheduled();
            device->recoveryBackoffMs = kFirstBackoffMs;
            return ensured;
        }
        if (IsTemporary(ensured))
        {
            subscription->UpdateSettings(settings, profile);
            subscription->MarkDegraded(CameraRecoveringResult());
            // Stores the wanted profile although no session could be brought up with it; the
            // worker then makes the next attempt.
            device->SetProfile(merged);
            device->nextRecoveryTime = Clock::now();
            device->recoveryBackoffMs = kFirstBackoffMs;
            SignalRecoveryWorker();
            return Providers::OkProviderResult();
        }
        return ensured;
    }
    catch (...)
    {
        return Localized(8, L"native.704fdcc0791754ad");
    }
}

// Takes the caller's pointer by reference and clears it on success alone. After a timeout or a
// failed stop the caller still holds the subscription. A null pointer counts as already
// unsubscribed.
Providers::SourceProviderResult
CameraCaptureCoordinator::Unsubscribe(std::shared_ptr<CameraCaptureSubscription>& subscription)
{
    WorkerState& state = *state_;
    if (!subscription)
    {
        return Providers::OkProviderResult();
    }
    {
        // Marked closed before waiting for the session lock, which the worker may hold for as long
        // as an open or a stop takes.
        std::lock_guard lock(subscription->mutex);
        subscription->closed = true;
    }
    std::shared_ptr<CameraNativeRuntime> runtime;
    std::shared_ptr<CameraCaptureDevice> device;
    {
        std::lock_guard lock(state.stateMutex);
        const auto found = state.devices.find(subscription->matchKey);
        if (found != state.devices.end())
        {
            device = found->second;
        }
        runtime = state.runtime;
    }
    if (!device)
    {
        // Without a device entry, as after Shutdown has emptied the map, there is no session to
        // stop, but callbacks in progress must still finish.
        if (!subscription->CloseAndWaitUntil(Clock::now() + kCameraCallbackDrainTimeout))
        {
            return Localized(8, L"native.d549d110c2a444e7");
        }
        subscription.reset();
        return Providers::OkProviderResult();
    }
    bool stopped = true;
    {
        std::lock_guard session(device->sessionMutex);
        device->RemoveSubscriber(subscription);
        const auto remaining = device->SubscribersSnapshot();
        if (remaining.empty())
        {
            // The last subscriber has left, so the native session is stopped. A false result is
            // kept and reported after the callbacks have been waited for.
            stopped = Devices::StopNativeSession(*device, runtime);
        }
        else
        {
            // Starts from the first remaining profile and merges the others into it, so the
            // demands of the subscriber that left drop out.
            CameraCaptureProfile merged = remaining.front()->CaptureProfile();
            if (Devices::MergeSubscriberProfiles(*device, remaining.front().get(), merged))
            {
                // Narrowed for the next open; the running session stays as it is.
                device->SetProfile(std::move(merged));
            }
        }
    }
    // Done after sessionMutex is released, so waiting for callbacks does not hold up other work on
    // the same camera.
    if (!subscription->CloseAndWaitUntil(Clock::now() + kCameraCallbackDrainTimeout))
    {
        return Localized(8, L"native.CameraSourceProviders.85d95b4f924e");
    }
    if (!stopped)
    {
        return Localized(8, L"native.348104f17c078aa6");
    }
    subscription.reset();
    return Providers::OkProviderResult();
}

// Waits a limited time for the worker and joins it if it has finished. On a timeout it simply
// returns, leaving the thread joinable for the destructor to detach. The check of the thread id
// prevents the worker from waiting for itself.
void CameraCaptureCoordinator::StopRecoveryWorkerOrTerminate()
{
    if (!recoveryThread_.joinable() || recoveryThread_.get_id() == std::this_thread::get_id())
    {
        return;
    }
    std::unique_lock lock(state_->recoveryMutex);
    // The predicate also covers a worker that exited before this wait began and whose notification
    // has already passed.
    if (state_->recoveryExited.wait_for(lock, kCameraRecoveryWorkerStopTimeout,
                                        [this] { return state_->workerExited; }))
    {
        lock.unlock();
        // This join is short, because after setting workerExited the worker has little left to do
        // but notify.
        recoveryThread_.join();
    }
}

// The order matters: the flag turns new work away, the worker is woken and given time to finish,
// and then the devices are taken out of the map and stopped one by one. Later calls return at
// once, and a simultaneous one waits for the first to finish.
void CameraCaptureCoordinator::Shutdown()
{
    WorkerState& state = *state_;
    std::lock_guard shutdown(state.shutdownMutex);
    if (state.shutDown.exchange(true))
    {
        return;
    }
    {
        std::lock_guard lock(state.recoveryMutex);
        state.wakeRequested = true;
    }
    state.recoveryWake.notify_all();
    StopRecoveryWorkerOrTerminate();

    std::shared_ptr<CameraNativeRuntime> runtime;
    std::vector<std::shared_ptr<CameraCaptureDevice>> devices;
    {
        std::lock_guard lock(state.stateMutex);
        // The local pointer keeps the library available while the sessions below are stopped, even
        // though the shared state no longer offers it.
        runtime = std::move(state.runtime);
        state.runtime.reset();
        for (auto& [key, device] : state.devices)
        {
            if (device)
            {
                devices.push_back(std::move(device));
            }
        }
        state.devices.clear();
    }
    for (const auto& device : devices)
    {
        // Worked out anew for each device, so a device that uses up its time does not shorten the
        // wait for the next one.
        const Clock::time_point deadline = Clock::now() + kCameraCallbackDrainTimeout;
        // A device a stuck worker still holds is left to it; the worker keeps it alive.
        std::unique_lock session(device->sessionMutex, std::defer_lock);
        if (!session.try_lock_until(deadline))
        {
            continue;
        }
        // A copy, because RemoveSubscriber changes the device's own list during the loop.
        const auto subscribers = device->SubscribersSnapshot();
        for (const auto& subscription : subscribers)
        {
            {
                std::lock_guard lock(subscription->mutex);
                subscription->closed = true;
            }
            device->RemoveSubscriber(subscription);
        }
        const bool stopped = Devices::StopNativeSession(*device, runtime);
        // One deadline shared by the device's subscribers, so the total wait does not grow with
        // their number.
        const Clock::time_point closeDeadline = Clock::now() + kCameraCallbackDrainTimeout;
        bool closed = true;
        for (const auto& subscription : subscribers)
        {
            // The call stands before the "&&", so each subscriber is waited for even after an
            // earlier one has timed out.
            closed = subscription->CloseAndWaitUntil(closeDeadline) && closed;
        }
        if (stopped && closed && device->session == nullptr)
        {
            device->state = CameraCaptureDevice::ShutDown;
        }
        else
        {
            // The library may still call into bindings of this device: keep them, and
            // the library, for the life of the process.
            static std::mutex keptMutex;
            // Allocated and deliberately not deleted, so no destructor releases these objects when
            // the process exits.
            static auto* kept = new std::vector<std::shared_ptr<void>>();
            std::lock_guard keep(keptMutex);
            kept->push_back(device);
            // The device alone is not enough: late callbacks come from the library's code, which
            // must stay loaded as well.
            kept->push_back(runtime);
        }
    }
}

// Runs a pass at once and then after each signal or period until shutdown. It takes the shared
// state by value, which keeps that state alive after a detach.
void CameraCaptureCoordinator::RecoveryLoop(std::shared_ptr<WorkerState> state)
{
    while (!state->shutDown.load())
    {
        // An exception leaving the thread function would terminate the process. One that escapes a
        // pass abandons that pass, and the next one starts over.
        try
        {
            RecoveryPass(*state);
        }
        catch (...)
        {
        }
        if (state->shutDown.load())
        {
            break;
        }
        std::unique_lock lock(state->recoveryMutex);
        state->recoveryWake.wait_for(lock, kRecoveryPeriod,
                                     [&] { return state->wakeRequested || state->shutDown.load(); });
        // Cleared after the wait and under the mutex. A signal that arrives during the next pass
        // sets it again and makes the following wait return at once.
        state->wakeRequested = false;
    }
    {
        std::lock_guard lock(state->recoveryMutex);
        // Set under the mutex before notifying, so StopRecoveryWorkerOrTerminate sees it whether
        // it is already waiting or arrives later.
        state->workerExited = true;
    }
    state->recoveryExited.notify_all();
}

// Visits a snapshot of the devices, so that stateMutex is not held during slow native calls. For
// each device it finishes a pending stop, checks a running session, and opens one that is missing
// and due.
void CameraCaptureCoordinator::RecoveryPass(WorkerState& state)
{
    std::shared_ptr<CameraNativeRuntime> runtime;
    std::vector<std::shared_ptr<CameraCaptureDevice>> devices;
    {
        std::lock_guard lock(state.stateMutex);
        runtime = state.runtime;
        for (const auto& [key, device] : state.devices)
        {
            if (device)
            {
                devices.push_back(device);
            }
        }
    }
    if (!runtime)
    {
        return;
    }
    for (const auto& devicePointer : devices)
    {
        if (state.shutDown.load())
        {
            return;
        }
        CameraCaptureDevice& device = *devicePointer;
        std::lock_guard session(device.sessionMutex);
        // The wait for the session lock can be long, so shutdown is tested again before any native
        // work.
        if (state.shutDown.load())
        {
            continue;
        }
        if (device.state == CameraCaptureDevice::StopPending)
        {
            // An earlier stop did not complete, and no new session is opened until it does. After
            // success the device is due at once and can be reopened in this same pass.
            if (!Devices::StopNativeSession(device, runtime))
            {
                Devices::MarkSubscribersDegraded(device);
                continue;
            }
            device.nextRecoveryTime = Clock::now();
            device.recoveryBackoffMs = kFirstBackoffMs;
        }
        if (device.state == CameraCaptureDevice::ShutDown)
        {
            continue;
        }
        const auto subscribers = device.SubscribersSnapshot();
        // A camera that nobody uses is not opened.
        if (subscribers.empty())
        {
            continue;
        }
        CameraCaptureProfile merged = subscribers.front()->CaptureProfile();
        if (!Devices::MergeSubscriberProfiles(device, subscribers.front().get(), merged))
        {
            Devices::MarkSubscribersFailed(device);
            device.state = CameraCaptureDevice::OpenFailed;
            continue;
        }
        if (device.state == CameraCaptureDevice::Running && device.session != nullptr)
        {
            OrvexCameraNativeSessionDiagnostics diagnostics{};
            const bool read = runtime->GetDiagnostics(device.session, diagnostics).Succeeded();
            // A session counts as usable only if the diagnostics could be read, the native state
            // is as expected, the decoder has not failed, and the active format still meets the
            // merged profile. Failing one of these leads to a restart without the stall check.
            bool healthy = read && diagnostics.state == 2 && !device.decoderFailed.load() &&
                           ActiveFormatSatisfiesProfile(device.activeFormat, merged);
            if (healthy)
            {
                const std::int64_t elapsedMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - device.sessionStartTime)
                        .count();
                // Stall detection is switched off for device-screen sources.
                const bool checkStall = merged.request.appleDeviceScreen == 0;
                const CameraCaptureHealth health = EvaluateCameraCaptureHealth(
                    diagnostics, device.progressFrames.load(), elapsedMs, device.progress, checkStall);
                if (health == CameraCaptureHealth::Starting || health == CameraCaptureHealth::Healthy)
                {
                    device.SetProfile(merged);
                    device.nextRecoveryTime = CameraCaptureDevice::NotScheduled();
                    device.recoveryBackoffMs = kFirstBackoffMs;
                    if (health == CameraCaptureHealth::Healthy)
                    {
                        Devices::MarkSubscribersActive(device);
                    }
                    else
                    {
                        // A session that is still starting is left running, but its subscribers
                        // stay degraded until frames show it to be healthy.
                        Devices::MarkSubscribersDegraded(device);
                    }
                    continue;
                }
                if (health == CameraCaptureHealth::Stalled && state.log)
                {
                    wchar_t buffer[kLogBufferLength] = {};
                    // The reported time counts from the last progress: with 9000 ms elapsed and
                    // progress last seen at 4000 ms, the text says 5000 ms.
                    std::swprintf(buffer, kLogBufferLength,
                                  L"Restarting camera after %lld ms without video progress. epoch=%llu "
                                  L"nativeEpoch=%lld state=%d callbacks=%lld delivered=%lld dropped=%lld "
                                  L"audioBlocks=%llu",
                                  static_cast<long long>(elapsedMs - device.progress.lastProgressMs),
                                  static_cast<unsigned long long>(device.callbackEpoch.load()),
                                  static_cast<long long>(diagnostics.startGeneration), diagnostics.state,
                                  static_cast<long long>(diagnostics.framesReceived),
                                  static_cast<long long>(diagnostics.framesDelivered),
                                  static_cast<long long>(diagnostics.framesDropped),
                                  static_cast<unsigned long long>(diagnostics.audioBlocksDelivered));
                    // Called on the worker with the device's sessionMutex held, so a slow log
                    // function delays other operations on this camera.
                    state.log(buffer);
                }
            }
            Devices::MarkSubscribersDegraded(device);
            if (!Devices::StopNativeSession(device, runtime))
            {
                Devices::MarkSubscribersFailed(device);
                continue;
            }
            // Makes the device due immediately, so the restart goes on to the open below without
            // waiting for another pass.
            device.nextRecoveryTime = Clock::now();
            device.recoveryBackoffMs = kFirstBackoffMs;
        }
        const Clock::time_point now = Clock::now();
        // Applies to devices without a usable session: until the back-off has run out, they are
        // left for a later pass.
        if (now < device.nextRecoveryTime)
        {
            continue;
        }
        device.SetProfile(merged);
        const Providers::SourceProviderResult opened = Devices::OpenNativeSession(device, runtime, merged);
        if (opened.Succeeded())
        {
            device.nextRecoveryTime = CameraCaptureDevice::NotScheduled();
            device.recoveryBackoffMs = kFirstBackoffMs;
            Devices::MarkSubscribersActive(device);
        }
        else if (IsTemporary(opened))
        {
            Devices::MarkSubscribersDegraded(device);
            // The lower bound keeps a missing or too small back-off from causing retries without a
            // pause.
            const std::int64_t delay = std::max(device.recoveryBackoffMs, kFirstBackoffMs);
            // Counted from the time taken before the open. If the attempt itself lasted 300 ms and
            // the delay is 250 ms, the next one is already due.
            device.nextRecoveryTime = now + std::chrono::milliseconds(delay);
            device.recoveryBackoffMs = std::min(2 * delay, kLongestBackoffMs);
        }
        else
        {
            Devices::MarkSubscribersFailed(device);
        }
    }
}

} // namespace Orvex::Native::Media::Capture::Camera
