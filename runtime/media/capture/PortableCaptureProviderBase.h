#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/CaptureSettings.h"
#include "runtime/media/capture/PlatformAudioCapture.h"
#include "runtime/media/capture/ScreenVideoCapture.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The lifecycle every display, window, audio and game capture source shares: show,
// activate, update, deactivate, hide and destroy around one worker thread that runs
// the concrete class's capture loop, the sinks, the health with its texts, the cleared
// frame a stopping capture leaves behind, and the rule that decides whether a settings
// change restarts the worker.
//
// Instances are shared objects: the worker holds a reference for as long as it runs,
// and the owner holds them through MakeCaptureProviderHandle. An owner that lets go
// while a worker has not finished within the stop wait therefore frees nothing the
// worker still uses; the instance goes when the worker returns.
namespace Orvex::Native::Media::Capture
{

// True when `a` and `b` differ in nothing but the video geometry and the "audio." and
// "behavior." settings, which a running capture takes without restarting. Kinds above
// 6 never compare equal.
bool CaptureSettingsEquivalent(const Runtime::Providers::SourceProviderSettings& a,
                               const Runtime::Providers::SourceProviderSettings& b);

// The shortest frame interval among the frame rates the source is drawn at; 0 when none
// is known.
std::int64_t TargetFrameIntervalNanoseconds(const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// The sessions the capture loops run: the X11 video sessions and the shared audio
// capture unless tests put scripted ones in place (an empty member keeps the
// platform's). Returns the previous.
struct CaptureSessionRunners
{
    std::function<Runtime::Providers::SourceProviderResult(
        const DisplayCaptureSettings&, const DisplayTargetDescriptor&, const PlatformVisualCaptureCallbacks&)>
        display;
    std::function<Runtime::Providers::SourceProviderResult(const WindowCaptureSettings&, const WindowTargetDescriptor&,
                                                           const PlatformVisualCaptureCallbacks&)>
        window;
    std::function<Runtime::Providers::SourceProviderResult(const AudioEndpointCaptureSettings&,
                                                           const AudioCaptureCallbacks&)>
        audio;
};
CaptureSessionRunners ReplaceCaptureSessionRunners(CaptureSessionRunners runners);

Runtime::Providers::SourceProviderResult RunDisplayCaptureSession(const DisplayCaptureSettings& settings,
                                                                  const DisplayTargetDescriptor& target,
                                                                  const PlatformVisualCaptureCallbacks& callbacks);
Runtime::Providers::SourceProviderResult RunWindowCaptureSession(const WindowCaptureSettings& settings,
                                                                 const WindowTargetDescriptor& target,
                                                                 const PlatformVisualCaptureCallbacks& callbacks);
Runtime::Providers::SourceProviderResult RunAudioCaptureSession(const AudioEndpointCaptureSettings& settings,
                                                                const AudioCaptureCallbacks& callbacks);

// Back-off of the capture loops: 250 ms, doubling up to 2000 ms.
inline constexpr std::chrono::milliseconds kCaptureRetryFirstDelay{250};
inline constexpr std::chrono::milliseconds kCaptureRetryLongestDelay{2000};
inline constexpr std::chrono::milliseconds kCaptureWorkerStopWait{2000};

class PortableCaptureProviderBase : public Runtime::Providers::ISourceProviderInstance,
                                    public std::enable_shared_from_this<PortableCaptureProviderBase>
{
public:
    PortableCaptureProviderBase(Runtime::Providers::SourceProviderCreateContext context,
                                MediaProviderDescriptor descriptor);
    ~PortableCaptureProviderBase() override;
    PortableCaptureProviderBase(const PortableCaptureProviderBase&) = delete;
    PortableCaptureProviderBase& operator=(const PortableCaptureProviderBase&) = delete;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    Runtime::Providers::SourceProviderResult
    ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command) override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // Stops and joins the worker within the stop wait; code 8 when it is still running
    // (or when called from the worker itself).
    Runtime::Providers::SourceProviderResult StopWorker();
    // True when stop is requested (also before the call); false when the time ran out.
    bool WaitForStop(std::chrono::milliseconds duration) const;
    bool StopRequested() const noexcept { return stopRequested_.load(); }
    std::uint64_t NextFrameSequence() noexcept { return frameSequence_.fetch_add(1) + 1; }

    void MarkFailure(const Runtime::Providers::SourceProviderResult& result);
    // Degraded and recovered reports count only while the source runs and has not
    // failed.
    void MarkDegraded(const Runtime::Providers::SourceProviderResult& result);
    void MarkRecovered();
    void RememberSelectionToken(std::string token, std::shared_ptr<void> handle);

    // The callbacks of one run of a platform video session on this instance.
    static PlatformVisualCaptureCallbacks VisualCallbacks(PortableCaptureProviderBase& instance);

protected:
    // Whether the last frame may stay on screen while a change to `next` restarts the
    // worker.
    virtual bool RetainFrameOnReconfigureLocked(const Runtime::Providers::SourceProviderSettings& next);
    // Reads the current settings into the class's record and checks that it can run.
    virtual Runtime::Providers::SourceProviderResult ConfigureLocked() = 0;
    virtual Runtime::Providers::SourceProviderResult ValidateSinksLocked() const = 0;
    // Runs on the worker until stop is requested or it ends by itself.
    virtual void CaptureLoop() = 0;

    // The caller holds StateMutex() for these.
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);
    void ClearFrameLocked();
    const Runtime::Providers::SourceProviderSettings& SettingsLocked() const noexcept { return settings_; }
    Runtime::Av::IRuntimeVideoSink* VideoSinkLocked() const noexcept { return videoSink_; }
    Runtime::Av::IRuntimeAudioSink* AudioSinkLocked() const noexcept { return audioSink_; }
    const Runtime::Providers::SourceProviderHealthSnapshot& HealthLocked() const noexcept { return health_; }
    std::mutex& StateMutex() const noexcept { return stateMutex_; }
    std::uint32_t SourceTypeValue() const noexcept { return sourceTypeValue_; }
    const MediaProviderDescriptor& Descriptor() const noexcept { return descriptor_; }

    // For the capture loops. A session that ended with code 1 or 9 fails the source and
    // ends the loop (true); any other end degrades with the session's failure or with
    // `reconnecting` and the loop goes on (false). Stop requested also ends the loop.
    bool EndOfSession(const Runtime::Providers::SourceProviderResult& result, std::wstring_view reconnecting);
    // Fails the source and requests stop, so that the loop ends and the source stays
    // failed until it is activated again.
    void FailAndStop(const Runtime::Providers::SourceProviderResult& result);
    // Waits `delay` for stop (true: the loop ends), then doubles it up to the longest.
    bool BackOff(std::chrono::milliseconds& delay);
    // A degraded report with code 4 and a fixed text.
    void Degrade(std::wstring_view message);

private:
    void SetPlainHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view text);
    void RequestStop();
    void WorkerBody() noexcept;
    Runtime::Providers::SourceProviderResult ClosingFailure() const;

    const Sources::ProviderIdentity identity_;
    const std::uint32_t sourceTypeValue_;
    const MediaProviderDescriptor descriptor_;
    const std::function<Core::GpuContextLease()> gpuContextProvider_;
    const std::shared_ptr<Runtime::Providers::SourceProviderCaptureConsent> selection_;

    mutable std::mutex stateMutex_;
    Runtime::Providers::SourceProviderSettings settings_;
    std::int64_t targetFrameInterval_ = 0;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    bool shown_ = false;
    bool active_ = false;
    bool destroyed_ = false;
    // A worker thread object exists (running or waiting to be joined).
    bool workerExists_ = false;

    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> retainFrameOnReconfigure_{false};
    std::atomic<std::uint64_t> frameSequence_{0};
    mutable std::mutex stopMutex_;
    mutable std::condition_variable stopCondition_;

    // Serialises starting, stopping and joining the worker thread object.
    std::recursive_mutex threadMutex_;
    std::thread worker_;
    std::mutex workerMutex_;
    std::condition_variable workerFinishedCondition_;
    bool workerFinished_ = true;
};

// The owner of one capture instance for the source provider framework. Destroying it
// stops the worker; one that does not finish in time keeps the instance alive until it
// returns.
std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
MakeCaptureProviderHandle(std::shared_ptr<PortableCaptureProviderBase> instance);

} // namespace Orvex::Native::Media::Capture
