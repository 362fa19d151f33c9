#pragma once

// One external monitor output: the program (or another feed) in a window on a chosen
// display, drawn by the graphics session's render thread into the window's surface,
// and, when the output carries audio, its routed audio played on an output device.
// Three threads take part: the caller of Start, which opens the window, a window
// thread that runs it until it closes or a stop is asked for, and an audio thread.
#include "orvex/runtime/media_records.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/output/PlatformExternalMonitorWindow.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Orvex::Native::Audio
{
class IAudioMonitorSession;
struct AudioOutputTapBlock;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Output
{

struct ExternalMonitorSessionStartConfig
{
    // The configured session, Configured.
    OutputSessionSnapshot snapshot;
    // Called under the session's lock on every state change; the flag is true only for
    // PublishState. May be empty.
    std::function<void(const OutputSessionSnapshot&, bool republish)> stateObserver;
    // Not owned; null means no video.
    Graphics::GraphicsSession* graphicsSession = nullptr;
    // What the window shows; kind 0 is a feed that could not be resolved.
    Graphics::DisplayFeedDescriptor feed;
    // The display kind the window's surface is attached as.
    std::uint32_t displayKind = 2;
    // The blocks `audioReader` returns: 32-bit float interleaved.
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    // The next routed block; false while none is ready. Required with audio.
    std::function<bool(Audio::AudioOutputTapBlock&)> audioReader;
    // Makes the window; empty makes the platform's.
    std::function<std::unique_ptr<IPlatformExternalMonitorWindow>()> windowFactory;
};

class ExternalMonitorSession
{
public:
    explicit ExternalMonitorSession(ExternalMonitorSessionStartConfig config);
    ~ExternalMonitorSession();
    ExternalMonitorSession(const ExternalMonitorSession&) = delete;
    ExternalMonitorSession& operator=(const ExternalMonitorSession&) = delete;

    // Once per object. Returns success once the window shows; a failure that comes
    // later is read from Snapshot.
    OutputResult Start();
    // Never from the session's own threads; a negative time-out waits without limit.
    OutputResult Stop(std::int64_t timeoutMilliseconds);
    void RequestStopForShutdown() noexcept;
    void SetState(OutputSessionState state);
    void PublishState() const;
    OutputSessionSnapshot Snapshot() const;

private:
    OutputResult ValidateStartConfig() const;
    void MarkFailed(OutputResult result);
    void NotifyLocked() const;
    void WindowThreadMain();
    void SignalWindowReady(PlatformExternalMonitorWindowState* state, OutputResult result);
    void ReleaseWindowAfterDisplayDetach();
    void AudioThreadMain();
    void RecordAudioFailure(OutputResult result);
    std::unique_ptr<IPlatformExternalMonitorWindow> MakeWindow() const;
    PlatformExternalMonitorWindowConfig WindowConfig() const;
    void StopAudioMonitor() noexcept;
    OutputResult Localized(OutputErrorCode code, std::wstring_view key) const;

    ExternalMonitorSessionStartConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable windowReadyCondition_;
    OutputSessionSnapshot snapshot_;
    OutputResult lastResult_;
    std::thread windowThread_;
    std::thread audioThread_;
    PlatformExternalMonitorWindowState* readyWindowState_ = nullptr;
    std::unique_ptr<IPlatformExternalMonitorWindow> window_;
    std::unique_ptr<PlatformExternalMonitorWindowState> windowState_;
    std::unique_ptr<Audio::IAudioMonitorSession> audioMonitor_;
    std::atomic<std::uint64_t> displayId_{0};
    std::atomic<bool> startFinished_{true};
    bool windowReady_ = false;
    std::atomic<bool> stopRequested_{false};
    std::mutex threadMutex_;
    std::condition_variable threadsExitedCondition_;
    bool windowThreadExited_ = true;
    bool audioThreadExited_ = true;
};

} // namespace Orvex::Native::Output
