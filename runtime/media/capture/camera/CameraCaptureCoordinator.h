#pragma once

#include "orvex/camera/camera.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/capture/camera/CameraCaptureProfile.h"
#include "runtime/media/capture/camera/CameraFrameDescription.h"
#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"
#include "runtime/media/ffmpeg/FfmpegPacketVideoDecoder.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Every camera source of one physical camera shares one native capture session: the
// coordinator keeps one device record per camera, attaches each source's subscription
// to it, opens the session with the merge of the subscribers' profiles, fans the
// frames the library delivers out to the subscribers' sinks, and re-opens lost or
// stalled sessions from a recovery worker.
namespace Orvex::Native::Media::Capture::Camera
{

class CameraCaptureDevice;

enum class CameraSubscriptionState : std::int32_t
{
    New = 0,
    Active = 1,
    Degraded = 2,
    Failed = 3,
};

// One source's attachment to its camera, shared by the source, the device and the
// callbacks delivering to it.
class CameraCaptureSubscription
{
public:
    // What a callback copies out of the subscription before it calls the sinks; the
    // settings are shared, so that a frame's fan-out allocates nothing.
    struct CallbackTarget
    {
        Runtime::Av::IRuntimeVideoSink* videoSink = nullptr;
        Runtime::Av::IRuntimeAudioSink* audioSink = nullptr;
        std::shared_ptr<const CameraSourceSettings> settings;
    };

    CameraCaptureSubscription(std::wstring sourceId, Runtime::Av::IRuntimeVideoSink* videoSink,
                              Runtime::Av::IRuntimeAudioSink* audioSink, CameraSourceSettings settings,
                              CameraCaptureProfile profile);

    CameraCaptureProfile CaptureProfile() const;
    void UpdateSettings(const CameraSourceSettings& settings, const CameraCaptureProfile& profile);
    void MarkActive();
    void MarkDegraded(const Runtime::Providers::SourceProviderResult& result);
    void MarkFailed(const Runtime::Providers::SourceProviderResult& result);
    // The caller holds `mutex`.
    bool ClearVideoFrameLocked();
    // Closes the subscription, waits for the callbacks inside it and clears its frame;
    // false when callbacks are still delivering at `deadline` or the clear failed.
    bool CloseAndWaitUntil(std::chrono::steady_clock::time_point deadline);

    CameraSubscriptionState State() const;
    Runtime::Providers::SourceProviderResult Result() const;
    bool Closed() const;

    // -1 unknown, 1 the camera's session delivers sound itself, 0 it does not.
    std::atomic<std::int32_t> audioAvailability{-1};
    std::atomic<std::int32_t> audioStatus{0};
    const std::wstring sourceId;
    const std::wstring matchKey;

    mutable std::mutex mutex;
    std::condition_variable idleCondition;
    Runtime::Av::IRuntimeVideoSink* videoSink = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink = nullptr;
    // Replaced as a whole, never changed in place.
    std::shared_ptr<const CameraSourceSettings> settings;
    CameraCaptureProfile profile;
    CameraSubscriptionState state = CameraSubscriptionState::New;
    Runtime::Providers::SourceProviderResult result;
    std::int32_t callbacksInFlight = 0;
    bool closed = false;
    std::atomic<bool> hasVideoFrame{false};
    std::atomic<std::uint64_t> deliveredFrames{0};
    std::atomic<std::uint64_t> droppedFrames{0};
};

// The per-camera record. Its callbacks are the library's entry points; their context
// is a CallbackBinding, which names the device and the open that registered it.
class CameraCaptureDevice
{
public:
    struct CallbackBinding
    {
        CameraCaptureDevice* device = nullptr;
        std::uint64_t epoch = 0;
    };

    enum State : std::int32_t
    {
        Idle = 0,
        Opening = 1,
        Running = 2,
        Stopping = 3,
        OpenFailed = 4,
        StopPending = 5,
        ShutDown = 6,
    };

    static constexpr std::chrono::steady_clock::time_point NotScheduled() noexcept
    {
        return std::chrono::steady_clock::time_point::max();
    }

    explicit CameraCaptureDevice(CameraCaptureProfile initialProfile);
    CameraCaptureDevice(const CameraCaptureDevice&) = delete;
    CameraCaptureDevice& operator=(const CameraCaptureDevice&) = delete;

    void AddSubscriber(const std::shared_ptr<CameraCaptureSubscription>& subscription);
    void RemoveSubscriber(const std::shared_ptr<CameraCaptureSubscription>& subscription);
    bool HasSubscribers() const;
    std::vector<std::shared_ptr<CameraCaptureSubscription>> SubscribersSnapshot() const;
    using SubscriberList = std::shared_ptr<const std::vector<std::shared_ptr<CameraCaptureSubscription>>>;
    // The subscribers as published at the last change: what the callbacks visit, taken
    // without allocating.
    SubscriberList PublishedSubscribers() const;
    void SetProfile(CameraCaptureProfile next);
    bool CloseCallbackGateAndWaitUntil(std::chrono::steady_clock::time_point deadline);
    // Called with the gate closed.
    bool CloseCompressedVideo();
    // Opens the gate for a new session (the caller holds sessionMutex).
    void OpenCallbackGate();
    // A binding for the next open; the device keeps it until it is fully stopped.
    CallbackBinding* NewBinding();
    void FreeBindings();

    static std::int32_t GpuFrameCallback(void* context, const OrvexCameraNativeGpuFrame* frame,
                                         const OrvexCameraNativeSessionDiagnostics* diagnostics);
    static std::int32_t ExternalCpuCallback(void* context, const OrvexCameraNativeExternalCpuFrame* frame);
    static std::int32_t CompressedCallback(void* context, const OrvexCameraNativeCompressedFrame* frame);
    static std::int32_t AudioCallback(void* context, const OrvexCameraNativeAudioBlock* block);

    OrvexCameraNativeSession* session = nullptr;
    OrvexCameraNativeCapability activeFormat{};
    // Timed, so that a shutdown never waits without bound for a device a stuck worker
    // holds.
    std::timed_mutex sessionMutex;
    std::int32_t state = Idle;
    CameraCaptureProfile profile;
    std::atomic<std::uint64_t> progressFrames{0};
    CameraCaptureProgress progress;
    std::chrono::steady_clock::time_point sessionStartTime{};
    std::mutex decoderMutex;
    std::unique_ptr<FfmpegPacketVideoDecoder> decoder;
    std::atomic<bool> decoderFailed{false};
    std::vector<std::unique_ptr<CallbackBinding>> bindings;
    std::atomic<std::uint64_t> callbackEpoch{0};
    std::atomic<std::uint64_t> staleCallbacks{0};
    std::uint64_t lastEpoch = 0;
    mutable std::mutex subscribersMutex;
    std::vector<std::shared_ptr<CameraCaptureSubscription>> subscribers;
    SubscriberList publishedSubscribers;
    mutable std::mutex gateMutex;
    OrvexGpuDeviceIdentity adapterIdentity{};
    std::condition_variable gateCondition;
    std::int32_t callbacksInFlight = 0;
    bool gateClosed = true;
    std::chrono::steady_clock::time_point nextRecoveryTime = NotScheduled();
    std::int64_t recoveryBackoffMs = 250;
};

// The result every temporarily unavailable camera reports: code 4, "Camera is
// temporarily unavailable; reconnecting.".
Runtime::Providers::SourceProviderResult CameraRecoveringResult();

// How long a recovery worker may take to see a shutdown before it is left behind.
inline constexpr std::chrono::milliseconds kCameraRecoveryWorkerStopTimeout{5000};
// How long a stop waits for callbacks still delivering.
inline constexpr std::chrono::seconds kCameraCallbackDrainTimeout{7};

class CameraCaptureCoordinator
{
public:
    using LogFunction = std::function<void(const wchar_t*)>;

    explicit CameraCaptureCoordinator(LogFunction log);
    ~CameraCaptureCoordinator();
    CameraCaptureCoordinator(const CameraCaptureCoordinator&) = delete;
    CameraCaptureCoordinator& operator=(const CameraCaptureCoordinator&) = delete;

    Runtime::Providers::SourceProviderResult PrepareRuntime(const std::filesystem::path& path);
    Runtime::Providers::SourceProviderResult Subscribe(const std::shared_ptr<CameraCaptureSubscription>& subscription,
                                                       const CameraCaptureProfile& profile,
                                                       OrvexCameraNativeCapability& activeFormat);
    Runtime::Providers::SourceProviderResult
    UpdateSubscription(const std::shared_ptr<CameraCaptureSubscription>& subscription,
                       const CameraSourceSettings& settings, Core::GpuContextLease lease);
    // Resets `subscription` on success.
    Runtime::Providers::SourceProviderResult Unsubscribe(std::shared_ptr<CameraCaptureSubscription>& subscription);
    void Shutdown();
    void SignalRecoveryWorker();

    // The device of a match key, if one was ever subscribed (for diagnostics and tests).
    std::shared_ptr<CameraCaptureDevice> FindDevice(const std::wstring& matchKey) const;

private:
    // What the recovery worker and the coordinator share; the worker holds it too, so
    // that a worker that does not stop in time never touches freed state.
    struct WorkerState;

    static void RecoveryLoop(std::shared_ptr<WorkerState> state);
    static void RecoveryPass(WorkerState& state);
    void StopRecoveryWorkerOrTerminate();

    std::shared_ptr<WorkerState> state_;
    std::thread recoveryThread_;
};

// The device operations, shared by the coordinator and its recovery worker. The caller
// holds the device's sessionMutex.
namespace Devices
{

Runtime::Providers::SourceProviderResult EnsureNativeSession(CameraCaptureDevice& device,
                                                             const std::shared_ptr<CameraNativeRuntime>& runtime,
                                                             const CameraCaptureProfile& profile);
Runtime::Providers::SourceProviderResult OpenNativeSession(CameraCaptureDevice& device,
                                                           const std::shared_ptr<CameraNativeRuntime>& runtime,
                                                           const CameraCaptureProfile& profile);
bool StopNativeSession(CameraCaptureDevice& device, const std::shared_ptr<CameraNativeRuntime>& runtime);
bool MergeSubscriberProfiles(const CameraCaptureDevice& device, const CameraCaptureSubscription* excluded,
                             CameraCaptureProfile& profile);
void MarkSubscribersActive(const CameraCaptureDevice& device);
void MarkSubscribersDegraded(const CameraCaptureDevice& device);
void MarkSubscribersFailed(const CameraCaptureDevice& device);

} // namespace Devices

} // namespace Orvex::Native::Media::Capture::Camera
