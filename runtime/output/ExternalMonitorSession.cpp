/*
 * Shows a graphics feed in a window on an external monitor and, when audio is enabled, plays the
 * session's audio through an audio monitor. Start opens the audio monitor, gets a window open,
 * attaches its surface to the graphics session and then starts the audio thread. The window thread
 * runs the window until a stop and detaches the display before closing it. After construction, the
 * snapshot, last result, window and monitor pointers change under mutex_, the two thread exit
 * flags under threadMutex_. Stop waits for those flags, and must have joined one start's threads
 * before Start is called again.
 */
#include "runtime/output/ExternalMonitorSession.h"

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioMonitorSession.h"
#include "runtime/graphics/GraphicsSession.h"

#include <chrono>
#include <future>
#include <system_error>
#include <utility>

namespace Orvex::Native::Output
{
namespace
{

using namespace std::chrono_literals;

// How long Start waits for the window thread to report its window. A window opened on the calling
// thread has already set windowReady_, so Start passes that wait at once.
constexpr auto WindowReadyTimeout = 5s;
// What a start that failed late gives its threads to end.
constexpr std::int64_t FailedStartStopTimeoutMs = 5000;
// The pause after a read that gave no block keeps the audio thread from spinning. It also adds up
// to about this much to the time the thread needs to notice a stop.
constexpr auto AudioIdleSleep = 2ms;
// The quantum the audio monitor is opened with; at 48000 Hz, 480 frames last 10 ms. Blocks
// submitted later carry their own frame count and are not cut to this size.
constexpr std::uint32_t MonitorQuantumFrames = 480;
constexpr std::uint32_t Float32Bytes = 4;

// The states in which Start refuses to begin; a stopped or failed session passes this test.
bool IsStartingOrRunning(OutputSessionState state) noexcept
{
    return state == OutputSessionState::Starting || state == OutputSessionState::Running;
}

} // namespace

ExternalMonitorSession::ExternalMonitorSession(ExternalMonitorSessionStartConfig config)
    : config_(std::move(config)), snapshot_(config_.snapshot), lastResult_(OkOutputResult())
{
}

ExternalMonitorSession::~ExternalMonitorSession()
{
    // Waits without limit, because destroying a std::thread that is still joinable ends the
    // process.
    static_cast<void>(Stop(-1));
}

OutputResult ExternalMonitorSession::Localized(OutputErrorCode code, std::wstring_view key) const
{
    return MakeLocalizedOutputResult(code, key, config_.snapshot.sessionId);
}

// The caller must hold mutex_. The observer runs under that lock, so it sees the changes in order,
// but a slow observer holds up every method here that takes the lock.
void ExternalMonitorSession::NotifyLocked() const
{
    if (config_.stateObserver)
    {
        config_.stateObserver(snapshot_, false);
    }
}

// May return null, from the factory or the platform; Start and WindowThreadMain both test for it
// and report Unavailable.
std::unique_ptr<IPlatformExternalMonitorWindow> ExternalMonitorSession::MakeWindow() const
{
    return config_.windowFactory ? config_.windowFactory() : CreatePlatformExternalMonitorWindow();
}

PlatformExternalMonitorWindowConfig ExternalMonitorSession::WindowConfig() const
{
    const OutputSessionSnapshot& configured = config_.snapshot;
    PlatformExternalMonitorWindowConfig window;
    window.sessionId = configured.sessionId;
    window.displayId = configured.monitorId;
    window.title = configured.monitorName.empty() ? std::wstring(L"Orvex External Monitor") : configured.monitorName;
    window.left = configured.monitorX;
    window.top = configured.monitorY;
    window.width = configured.monitorWidth;
    window.height = configured.monitorHeight;
    window.fullscreen = configured.monitorFullscreen;
    return window;
}

// Takes the monitor out under the lock but stops and destroys it outside, so Snapshot is not held
// up meanwhile. A second call finds no monitor and does nothing. The audio thread keeps a raw
// pointer to the monitor, so it must have ended, or never have started, before this runs.
void ExternalMonitorSession::StopAudioMonitor() noexcept
{
    std::unique_ptr<Audio::IAudioMonitorSession> monitor;
    {
        const std::lock_guard lock(mutex_);
        monitor = std::move(audioMonitor_);
    }
    if (monitor)
    {
        monitor->Stop();
    }
}

// Checks the session id first, since the later failures attach it to their result. The audio
// format matters with audio enabled only: it must then be interleaved 32-bit float with a non-zero
// rate and channel count, because Snapshot and AudioThreadMain compute with 4-byte samples and
// that channel count.
OutputResult ExternalMonitorSession::ValidateStartConfig() const
{
    const OutputSessionSnapshot& configured = config_.snapshot;
    if (configured.sessionId.empty())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.e5768520a032cf69");
    }
    if (configured.monitorWidth == 0 || configured.monitorHeight == 0)
    {
        return Localized(OutputErrorCode::InvalidArgument, L"native.9a0aaae3822e16dc");
    }
    if (config_.graphicsSession == nullptr)
    {
        return Localized(OutputErrorCode::InvalidState, L"native.c4a461b59d54936a");
    }
    if (config_.feed.kind == 0)
    {
        return Localized(OutputErrorCode::InvalidArgument, L"native.686cb9595c2f5b77");
    }
    const OrvexRuntimeAudioFormatDescriptor& format = config_.audioFormat;
    if (configured.audioEnabled &&
        (!config_.audioReader || format.size != sizeof(OrvexRuntimeAudioFormatDescriptor) ||
         format.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED || format.sampleRate == 0 ||
         format.channelCount == 0 || format.bytesPerSample != Float32Bytes))
    {
        return Localized(OutputErrorCode::InvalidState, L"native.ExternalMonitorSession.35f8d8d0f631");
    }
    return OkOutputResult();
}

// A call while starting or running returns InvalidState and leaves the session as it was. Each
// later failure goes through MarkFailed, so the snapshot shows Failed with the same error that is
// returned.
OutputResult ExternalMonitorSession::Start()
{
    {
        const std::lock_guard lock(mutex_);
        if (IsStartingOrRunning(snapshot_.state))
        {
            return Localized(OutputErrorCode::InvalidState, L"native.d9fa0617ce9217a9");
        }
        // MarkFailed and Stop leave this flag set, so without the reset the new window and audio
        // threads would end at once.
        stopRequested_ = false;
        snapshot_.state = OutputSessionState::Starting;
        NotifyLocked();
        snapshot_.errorMessage.clear();
        snapshot_.errorMessageId.clear();
        lastResult_ = OkOutputResult();
        // Cleared so that the wait further down cannot take the window of an earlier start for
        // this one.
        windowReady_ = false;
    }
    startFinished_ = false;
    // Every return from here on lets the window thread go on.
    const auto finish = [this](OutputResult result)
    {
        startFinished_ = true;
        return result;
    };
    // For failures before the window thread exists: there is nothing to join, so the failure is
    // recorded and returned without calling Stop.
    const auto failEarly = [&](OutputResult failure)
    {
        MarkFailed(failure);
        return finish(std::move(failure));
    };

    if (OutputResult valid = ValidateStartConfig(); valid.Failed())
    {
        return failEarly(std::move(valid));
    }

    if (snapshot_.audioEnabled)
    {
        bool opened = false;
        try
        {
            Audio::AudioGraphConfig graph;
            graph.sampleRate = config_.audioFormat.sampleRate;
            graph.channelCount = config_.audioFormat.channelCount;
            graph.speakerLayout = config_.audioFormat.speakerLayout;
            graph.sampleFormat = config_.audioFormat.sampleFormat;
            graph.quantumFrames = MonitorQuantumFrames;
            std::unique_ptr<Audio::IAudioMonitorSession> monitor = Audio::CreatePlatformAudioMonitorSession();
            if (monitor)
            {
                Audio::IAudioMonitorSession* started = monitor.get();
                {
                    // The monitor becomes a member before it is started, so that StopAudioMonitor
                    // can still reach it if Start or ConfigureChannel throws.
                    const std::lock_guard lock(mutex_);
                    audioMonitor_ = std::move(monitor);
                }
                started->Start(graph);
                const std::wstring& device = config_.snapshot.audioOutputDeviceId;
                // Channel 0 is the one used throughout: AudioThreadMain fills monitors[0] and
                // Snapshot reads monitors[0]. An empty device id selects "default".
                started->ConfigureChannel(0, device.empty() ? std::wstring(L"default") : device, true, 1.0F);
                opened = true;
            }
        }
        catch (...)
        {
            opened = false;
        }
        // Covers both a platform without an audio monitor and one that threw while opening.
        if (!opened)
        {
            OutputResult failure = Localized(OutputErrorCode::Unavailable, L"native.a59c1023c0e30c36");
            MarkFailed(failure);
            StopAudioMonitor();
            return finish(std::move(failure));
        }
    }

    try
    {
        std::unique_ptr<IPlatformExternalMonitorWindow> window = MakeWindow();
        if (!window)
        {
            // A started audio monitor stays until Stop.
            return failEarly(Localized(OutputErrorCode::Unavailable, L"native.b66bdbc0a3a5f45a"));
        }
        // Some windows must be opened on the thread that calls Start. For the others this object
        // is dropped at the end of the block, and the window thread makes and opens its own.
        if (window->RequiresCallingThreadOpen())
        {
            auto state = std::make_unique<PlatformExternalMonitorWindowState>();
            OutputResult opened = window->Open(WindowConfig(), *state);
            if (opened.Failed())
            {
                MarkFailed(opened);
                StopAudioMonitor();
                return finish(std::move(opened));
            }
            const std::lock_guard lock(mutex_);
            window_ = std::move(window);
            // A non-null windowState_ is how WindowThreadMain knows that the window is open
            // already and goes straight to running it.
            windowState_ = std::move(state);
            readyWindowState_ = windowState_.get();
            lastResult_ = OkOutputResult();
            // No notify is needed: nothing waits yet, and the wait below tests this flag before it
            // sleeps.
            windowReady_ = true;
        }
    }
    catch (...)
    {
        OutputResult failure = Localized(OutputErrorCode::Failed, L"native.9ca38d96551d323d");
        MarkFailed(failure);
        StopAudioMonitor();
        return finish(std::move(failure));
    }

    {
        const std::lock_guard lock(threadMutex_);
        // Cleared before the thread is created, so that a Stop from now on waits for it. If
        // creation fails the flag has to go back to true, or a Stop without a time limit would
        // never return.
        windowThreadExited_ = false;
    }
    try
    {
        windowThread_ = std::thread([this] { WindowThreadMain(); });
    }
    catch (const std::system_error&)
    {
        {
            const std::lock_guard lock(threadMutex_);
            windowThreadExited_ = true;
        }
        threadsExitedCondition_.notify_all();
        OutputResult failure = Localized(OutputErrorCode::Failed, L"native.ExternalMonitorSession.7bcd1a45f1d8");
        MarkFailed(failure);
        StopAudioMonitor();
        return finish(std::move(failure));
    }

    OutputResult ready;
    PlatformExternalMonitorWindowState surface;
    {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wake-ups and a signal sent before the wait began.
        // False means that five seconds passed without any report, good or bad.
        if (windowReadyCondition_.wait_for(lock, WindowReadyTimeout, [this] { return windowReady_; }))
        {
            ready = lastResult_;
            if (ready.Succeeded() && readyWindowState_ != nullptr)
            {
                // Copied under the lock, because the window thread clears the pointer when it
                // releases the window, while the attach below runs without the lock.
                surface = *readyWindowState_;
            }
        }
        else
        {
            ready = Localized(OutputErrorCode::TimedOut, L"native.ExternalMonitorSession.a166575ca35e");
        }
    }
    const auto failLate = [&](OutputResult failure)
    {
        // Has to come before Stop: the window thread loops in ReleaseWindowAfterDisplayDetach
        // until this is set, so Stop would otherwise use up its whole time-out waiting for it.
        startFinished_ = true;
        MarkFailed(failure);
        // Its result is dropped so that the caller gets the first cause. If the threads do not end
        // in time they stay unjoined, and a later Stop or the destructor waits for them again.
        static_cast<void>(Stop(FailedStartStopTimeoutMs));
        return failure;
    };
    if (ready.Failed())
    {
        return failLate(std::move(ready));
    }

    try
    {
        Graphics::DisplayAttachDescriptor display;
        display.surfaceKind = surface.surfaceKind;
        display.nativeSurface = surface.nativeSurface;
        display.displayKind = config_.displayKind;
        display.feed = config_.feed;
        display.width = surface.width;
        display.height = surface.height;
        display.contentsScale = surface.horizontalScale;
        display.secondScale = surface.verticalScale;
        display.canvasCoverage = 1.0;
        display.visible = true;
        // The session id keeps the keys of several monitor sessions apart.
        display.displayKey = L"output-external-monitor:" + config_.snapshot.sessionId;
        displayId_ = config_.graphicsSession->AttachDisplay(std::move(display));
    }
    catch (...)
    {
        return failLate(Localized(OutputErrorCode::Failed, L"native.412936a97b29452c"));
    }
    // Set after displayId_ is stored, so that a window thread waiting to release the surface sees
    // the id and detaches the display.
    startFinished_ = true;

    // A stop may have come from outside, or from the window thread's MarkFailed, while the display
    // was being attached. Stop then lets the window thread detach it again.
    if (stopRequested_)
    {
        return failLate(Localized(OutputErrorCode::InvalidState, L"native.ExternalMonitor.StartCancelled"));
    }

    if (snapshot_.audioEnabled)
    {
        {
            const std::lock_guard lock(threadMutex_);
            audioThreadExited_ = false;
        }
        try
        {
            audioThread_ = std::thread([this] { AudioThreadMain(); });
        }
        catch (const std::system_error&)
        {
            {
                const std::lock_guard lock(threadMutex_);
                audioThreadExited_ = true;
            }
            threadsExitedCondition_.notify_all();
            return failLate(Localized(OutputErrorCode::Failed, L"native.ExternalMonitorSession.e15a469e2d72"));
        }
    }

    const std::lock_guard lock(mutex_);
    // The window thread can fail after the check of stopRequested_ above; its Failed state must
    // not be replaced by Running.
    if (snapshot_.state == OutputSessionState::Failed)
    {
        snapshot_.settledState = OutputSessionState::Failed;
    }
    else
    {
        snapshot_.state = OutputSessionState::Running;
        snapshot_.settledState = OutputSessionState::Running;
    }
    NotifyLocked();
    return OkOutputResult();
}

void ExternalMonitorSession::WindowThreadMain()
{
    try
    {
        IPlatformExternalMonitorWindow* window = nullptr;
        bool opened = false;
        {
            const std::lock_guard lock(mutex_);
            // Empty when Start did not open the window itself; this thread then makes it and opens
            // it below.
            if (!window_)
            {
                window_ = MakeWindow();
            }
            window = window_.get();
            opened = windowState_ != nullptr;
        }
        if (window == nullptr)
        {
            SignalWindowReady(nullptr, Localized(OutputErrorCode::Unavailable,
                                                 L"native.ExternalMonitorSession.e8495ebf1452"));
        }
        else
        {
            bool run = true;
            if (!opened)
            {
                auto state = std::make_unique<PlatformExternalMonitorWindowState>();
                OutputResult result = window->Open(WindowConfig(), *state);
                if (result.Failed())
                {
                    window->RequestClose();
                    // Wakes Start with the failure, so that it need not wait out its time-out.
                    SignalWindowReady(nullptr, std::move(result));
                    run = false;
                }
                else
                {
                    PlatformExternalMonitorWindowState* ready = nullptr;
                    {
                        const std::lock_guard lock(mutex_);
                        windowState_ = std::move(state);
                        ready = windowState_.get();
                    }
                    SignalWindowReady(ready, OkOutputResult());
                }
            }
            if (run)
            {
                // Run gets the stop flag itself and is expected to return once it is set.
                OutputResult result = window->Run(stopRequested_);
                if (result.Failed() && !stopRequested_)
                {
                    MarkFailed(std::move(result));
                }
                // Reached with the flag clear when Run ended successfully although nobody asked
                // for a stop, which counts as a failure. After a failed Run, MarkFailed has set
                // the flag, so this is skipped and the first error stays.
                if (!stopRequested_)
                {
                    MarkFailed(Localized(OutputErrorCode::InvalidState, L"native.ExternalMonitor.WindowStopped"));
                }
                ReleaseWindowAfterDisplayDetach();
            }
        }
    }
    catch (...)
    {
        OutputResult failure = Localized(OutputErrorCode::Failed, L"native.ExternalMonitorSession.54719d8fddcb");
        MarkFailed(failure);
        // Start may still be waiting for the window, so the failure is signalled as well as
        // recorded. If Start has gone on already, the signal merely repeats the failure.
        SignalWindowReady(nullptr, std::move(failure));
        try
        {
            ReleaseWindowAfterDisplayDetach();
        }
        catch (...)
        {
        }
    }
    {
        const std::lock_guard lock(threadMutex_);
        // Comes after the window's release on every path, so a Stop that sees the flag can join
        // and destroy the window.
        windowThreadExited_ = true;
    }
    threadsExitedCondition_.notify_all();
}

// Hands Start the outcome of opening the window. `state` is null on failure; on success it points
// into windowState_, which keeps ownership.
void ExternalMonitorSession::SignalWindowReady(PlatformExternalMonitorWindowState* state, OutputResult result)
{
    {
        const std::lock_guard lock(mutex_);
        readyWindowState_ = state;
        if (result.Failed())
        {
            snapshot_.errorMessage = result.message;
            snapshot_.errorMessageId = result.localizationKey;
            snapshot_.state = OutputSessionState::Failed;
            snapshot_.settledState = OutputSessionState::Failed;
            NotifyLocked();
        }
        // A window that opens after the start gave up on it must not turn the
        // recorded failure back into success: Failed stays what Stop reports.
        if (result.Failed() || lastResult_.Succeeded())
        {
            lastResult_ = std::move(result);
        }
        windowReady_ = true;
    }
    windowReadyCondition_.notify_all();
}

// Runs on the window thread once the window has stopped running. It returns when the display is
// detached, and retries without limit if detaching fails, so a Stop with a time limit can time out
// here.
void ExternalMonitorSession::ReleaseWindowAfterDisplayDetach()
{
    IPlatformExternalMonitorWindow* window = nullptr;
    {
        const std::lock_guard lock(mutex_);
        window = window_.get();
    }
    if (window == nullptr)
    {
        return;
    }
    // Start may still be attaching the display, and displayId_ is final only once startFinished_
    // is set. Leaving earlier could close the window under a display attached a moment later.
    while (!startFinished_)
    {
        window->WaitForSurfaceRelease();
    }
    const std::uint64_t displayId = displayId_;
    if (displayId != 0 && config_.graphicsSession != nullptr)
    {
        // The render thread must let go of the surface before the window is hidden.
        bool reported = false;
        std::shared_future<void> detach;
        while (true)
        {
            try
            {
                if (!detach.valid())
                {
                    detach = config_.graphicsSession->DetachDisplay(displayId);
                }
                // Polls with a zero wait instead of blocking, so that the window gets its
                // WaitForSurfaceRelease call between checks.
                if (detach.wait_for(0s) == std::future_status::ready)
                {
                    // Rethrows a failed detach into the handler below, so the loop ends only after
                    // a successful one.
                    detach.get();
                    break;
                }
                window->WaitForSurfaceRelease();
            }
            catch (...)
            {
                // The loop may fail many times; the error is recorded and the observer told once.
                if (!reported)
                {
                    reported = true;
                    MarkFailed(Localized(OutputErrorCode::Failed, L"native.693a6f689fc8b742"));
                }
                // A shared_future that holds an exception would throw it again on each get, so it
                // is dropped and the next pass asks for a new detach.
                detach = {};
                window->WaitForSurfaceRelease();
            }
        }
    }
    displayId_ = 0;
    window->RequestClose();
    const std::lock_guard lock(mutex_);
    readyWindowState_ = nullptr;
}

void ExternalMonitorSession::AudioThreadMain()
{
    Audio::IAudioMonitorSession* monitor = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // The raw pointer stays valid for the whole loop, because Stop joins this thread before it
        // lets go of the monitor.
        monitor = audioMonitor_.get();
    }
    if (snapshot_.audioEnabled && monitor != nullptr)
    {
        const std::uint64_t channels = config_.audioFormat.channelCount;
        while (!stopRequested_)
        {
            Audio::AudioOutputTapBlock block;
            bool read = false;
            try
            {
                read = config_.audioReader(block);
            }
            catch (...)
            {
                // A reader that throws is treated like one with no block ready: the thread sleeps
                // and tries again.
                read = false;
            }
            if (!read)
            {
                std::this_thread::sleep_for(AudioIdleSleep);
                continue;
            }
            if (block.frameCount == 0)
            {
                continue;
            }
            // `samples` is interleaved, so 480 frames of two channels need at least 960 values. A
            // shorter block is recorded as an error and dropped, and the loop goes on.
            if (block.samples.size() < block.frameCount * channels)
            {
                RecordAudioFailure(Localized(OutputErrorCode::Failed, L"native.84369b2ee8a7b82b"));
                continue;
            }
            Audio::AudioMixQuantum quantum;
            quantum.format = config_.audioFormat;
            quantum.clock = block.clock;
            quantum.presentationTime = block.presentationTime;
            quantum.duration = block.duration;
            quantum.frameCount = block.frameCount;
            quantum.monitors[0] = std::move(block.samples);
            monitor->SubmitQuantum(quantum);
            const std::lock_guard lock(mutex_);
            ++snapshot_.audioBlocksSubmitted;
        }
    }
    {
        const std::lock_guard lock(threadMutex_);
        audioThreadExited_ = true;
    }
    threadsExitedCondition_.notify_all();
}

// Notes an error without ending the session: state and stop flag stay as they are and the observer
// is not called. As lastResult_ now holds a failure, the final Stop reports it and settles on
// Failed. An earlier failure of the whole session is not overwritten.
void ExternalMonitorSession::RecordAudioFailure(OutputResult result)
{
    const std::lock_guard lock(mutex_);
    if (snapshot_.state != OutputSessionState::Failed)
    {
        snapshot_.errorMessage = result.message;
        snapshot_.errorMessageId = result.localizationKey;
        lastResult_ = std::move(result);
    }
}

void ExternalMonitorSession::MarkFailed(OutputResult result)
{
    // Set before the lock is taken, so that both thread loops can begin to end even while another
    // thread holds mutex_.
    stopRequested_ = true;
    const std::lock_guard lock(mutex_);
    snapshot_.errorMessage = result.message;
    snapshot_.errorMessageId = result.localizationKey;
    snapshot_.state = OutputSessionState::Failed;
    snapshot_.settledState = OutputSessionState::Failed;
    lastResult_ = std::move(result);
    NotifyLocked();
}

// Failed is sticky here. Starting and Stopping are passing states and leave settledState alone:
// going from Running to Stopping keeps Running as the settled state, while going to Stopped
// changes both.
void ExternalMonitorSession::SetState(OutputSessionState state)
{
    const std::lock_guard lock(mutex_);
    if (snapshot_.state == OutputSessionState::Failed)
    {
        snapshot_.settledState = OutputSessionState::Failed;
    }
    else
    {
        snapshot_.state = state;
        if (state != OutputSessionState::Starting && state != OutputSessionState::Stopping)
        {
            snapshot_.settledState = state;
        }
    }
    NotifyLocked();
}

// Asks the threads to end but does not wait for them; Stop calls this first and then does the
// waiting.
void ExternalMonitorSession::RequestStopForShutdown() noexcept
{
    stopRequested_ = true;
    // The lock or the observer may throw, and this method is noexcept. The stop flag is set by
    // then, so the request stands either way.
    try
    {
        const std::lock_guard lock(mutex_);
        if (snapshot_.state == OutputSessionState::Failed)
        {
            snapshot_.settledState = OutputSessionState::Failed;
        }
        else
        {
            snapshot_.state = OutputSessionState::Stopping;
        }
        NotifyLocked();
    }
    catch (...)
    {
    }
}

// Sends the current snapshot again without a change of state; the second argument, true, marks it
// as a repeat.
void ExternalMonitorSession::PublishState() const
{
    const std::lock_guard lock(mutex_);
    if (config_.stateObserver)
    {
        config_.stateObserver(snapshot_, true);
    }
}

OutputSessionSnapshot ExternalMonitorSession::Snapshot() const
{
    const std::lock_guard lock(mutex_);
    OutputSessionSnapshot copy = snapshot_;
    copy.graphicsDisplayId = displayId_;
    if (audioMonitor_)
    {
        Audio::AudioMonitorSnapshots monitors{};
        audioMonitor_->ApplyOutputState(monitors);
        const Audio::AudioMonitorSnapshot& channel = monitors[0];
        // Bytes are derived from the frames the device has rendered: 2 channels x 4 bytes x 48000
        // frames give 384000. Starting with a 64-bit factor keeps the product from wrapping at 32
        // bits.
        copy.audioBytesSubmitted =
            std::uint64_t{config_.audioFormat.channelCount} * Float32Bytes * channel.outputRenderedFrames;
        // The playback error goes into the returned copy alone, and only when no other message is
        // there, so it neither hides a session error nor changes what Stop returns.
        if (channel.outputErrorCount != 0 && copy.errorMessage.empty())
        {
            copy.errorMessage = L"External monitor audio could not be played.";
            copy.errorMessageId = L"native.beac1198997bf44a";
        }
    }
    return copy;
}

// On a time-out nothing is joined or released and the stop request stays in force, so the call can
// be repeated. Otherwise it returns the recorded failure, if there is one, even though stopping
// itself went well.
OutputResult ExternalMonitorSession::Stop(std::int64_t timeoutMilliseconds)
{
    RequestStopForShutdown();
    {
        std::unique_lock lock(threadMutex_);
        const auto exited = [this] { return windowThreadExited_ && audioThreadExited_; };
        // A wait without a limit returns nothing, so the comma expression supplies true for it.
        const bool done = timeoutMilliseconds < 0
                              ? (threadsExitedCondition_.wait(lock, exited), true)
                              : threadsExitedCondition_.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                                                 exited);
        if (!done)
        {
            return Localized(OutputErrorCode::TimedOut, L"native.eb55ca166c7097b0");
        }
    }
    if (audioThread_.joinable())
    {
        // Must come before StopAudioMonitor, as the audio thread submits through a raw pointer to
        // the monitor.
        audioThread_.join();
    }
    StopAudioMonitor();
    if (windowThread_.joinable())
    {
        windowThread_.join();
    }
    std::unique_ptr<IPlatformExternalMonitorWindow> window;
    std::unique_ptr<PlatformExternalMonitorWindowState> windowState;
    OutputResult result;
    {
        const std::lock_guard lock(mutex_);
        readyWindowState_ = nullptr;
        // Moved out under the lock and destroyed after it is released, so that tearing down the
        // window does not run with mutex_ held.
        window = std::move(window_);
        windowState = std::move(windowState_);
        if (lastResult_.Failed())
        {
            snapshot_.state = OutputSessionState::Failed;
            snapshot_.settledState = OutputSessionState::Failed;
            result = lastResult_;
        }
        else
        {
            snapshot_.state = OutputSessionState::Stopped;
            snapshot_.settledState = OutputSessionState::Stopped;
            result = OkOutputResult();
        }
        NotifyLocked();
    }
    // The window goes before the state that Open was given by reference, so the state outlives it.
    window.reset();
    windowState.reset();
    return result;
}

} // namespace Orvex::Native::Output
