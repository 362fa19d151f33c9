// Display and window capture sources, and the companion that captures the audio of a
// captured window's application.

#include "runtime/media/capture/CaptureProviderInstances.h"

#include "runtime/media/capture/ProcessWatch.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <chrono>
#include <system_error>

namespace Orvex::Native::Media::Capture
{

using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSettings;
using Sources::BoolSetting;
using Sources::StringSetting;

namespace
{

// A capture loop hands these texts to Degrade and EndOfSession when its target can't be used,
// while it goes on retrying.
constexpr std::wstring_view kDisplayReconnecting = L"Display is temporarily unavailable; reconnecting.";
constexpr std::wstring_view kWindowReconnecting = L"Window is temporarily unavailable; reconnecting.";

} // namespace

// Text that matches neither name, including an empty string, falls through to the
// title-then-window-class rule. The default that ReadSettings passes,
// "MatchTitleOtherwiseWindowClass", takes that same route because it is not compared here.
WindowMatchPriority ParseMatchPriority(const std::wstring& text)
{
    if (EqualsIgnoreCase(text, L"WindowTitleMustMatch"))
    {
        return WindowMatchPriority::WindowTitleMustMatch;
    }
    if (EqualsIgnoreCase(text, L"MatchTitleOtherwiseExecutable"))
    {
        return WindowMatchPriority::MatchTitleOtherwiseExecutable;
    }
    return WindowMatchPriority::MatchTitleOtherwiseWindowClass;
}

// Runs one application audio session on its own thread. The thread holds instance and sink by
// reference, so both must outlive it, and StopAndJoin has to run before either goes away. The
// optional alsoStop is polled on the audio thread as a further reason to stop.
bool ApplicationAudioCompanion::Start(PortableCaptureProviderBase& instance, Runtime::Av::IRuntimeAudioSink& sink,
                                      std::uint32_t processId, std::function<bool()> alsoStop)
{
    // Cleared before the thread exists, because the thread itself may set the flag as soon as it
    // runs.
    audioStopped_.store(false);
    try
    {
        thread_ = std::thread(
            [this, &instance, &sink, processId, alsoStop = std::move(alsoStop)]
            {
                AudioEndpointCaptureSettings settings;
                settings.kind = AudioCaptureEndpointKind::Application;
                // The target process is given both as text and as a number: process 4242 yields
                // the endpoint id L"4242" and the processId 4242.
                settings.endpointId = std::to_wstring(processId);
                settings.processId = static_cast<std::int32_t>(processId);
                settings.useDeviceTimestamps = true;

                // The shared capture keeps retrying a stream that went away; the watch
                // ends the session once the application's process is gone.
                ProcessWatch watch(processId);
                // Declared outside the callback so that it can still be read after the session
                // returns, to tell an ended application from an ordinary stop.
                bool processGone = false;
                AudioCaptureCallbacks callbacks;
                callbacks.sink = &sink;
                callbacks.shouldStop = [&]
                {
                    // The cheap stop flags are tested first, so the process is not queried once a
                    // stop has been asked for.
                    if (instance.StopRequested() || audioStopped_.load() || (alsoStop && alsoStop()))
                    {
                        return true;
                    }
                    // Latches the answer: once the process has been seen gone, the watch is not
                    // asked again and the result stays true.
                    processGone = processGone || watch.Gone();
                    return processGone;
                };
                callbacks.nextFrameSequence = [&instance] { return instance.NextFrameSequence(); };
                callbacks.admissionReport = [](OrvexRuntimeQueueAdmission, std::uint32_t) {};
                callbacks.degraded = [&instance](const SourceProviderResult& result) { instance.MarkDegraded(result); };
                callbacks.recovered = [&instance] { instance.MarkRecovered(); };

                SourceProviderResult result;
                try
                {
                    result = RunAudioCaptureSession(settings, callbacks);
                }
                catch (...)
                {
                    // An exception that escaped the thread function would terminate the whole
                    // process, so it is turned into a failed result and handled like any other
                    // failure below.
                    result = Failure(8, L"Application audio capture could not start.");
                }
                // When the instance itself is stopping, the way the audio ended no longer matters,
                // so no degraded state is reported.
                if (instance.StopRequested())
                {
                    return;
                }
                if (result.Failed())
                {
                    instance.MarkDegraded(result);
                    // Setting the flag also ends the video session, because the window capture
                    // loop polls AudioStopped in its stop callback. Sound and picture are then
                    // restarted together.
                    audioStopped_.store(true);
                }
                else if (processGone)
                {
                    // A vanished process is not reported as a fault here. The flag just ends the
                    // window session, so that the capture loop can look for the target again.
                    audioStopped_.store(true);
                }
            });
    }
    catch (const std::system_error&)
    {
        // The std::thread constructor throws system_error when no thread can be created. The
        // caller gets false and nothing is left to join.
        return false;
    }
    return true;
}

// Can be called when Start never ran or failed, since a thread that is not joinable is skipped.
// Otherwise it blocks until the audio session notices the flag and returns.
void ApplicationAudioCompanion::StopAndJoin() noexcept
{
    audioStopped_.store(true);
    if (thread_.joinable())
    {
        try
        {
            thread_.join();
        }
        catch (...)
        {
        }
    }
}

DisplayCaptureProviderInstance::DisplayCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                                               MediaProviderDescriptor descriptor)
    : PortableCaptureProviderBase(std::move(context), std::move(descriptor))
{
}

SourceProviderResult DisplayCaptureProviderInstance::ConfigureLocked()
{
    const SourceProviderSettings& current = SettingsLocked();
    const std::wstring method = StringSetting(current, L"method", L"Automatic");
    // Matching ignores case, so "platformprimary" selects PlatformPrimary, while an unknown or
    // empty method becomes Automatic instead of an error.
    settings_.method = EqualsIgnoreCase(method, L"PlatformPrimary")     ? DisplayCaptureMethod::PlatformPrimary
                       : EqualsIgnoreCase(method, L"PlatformSecondary") ? DisplayCaptureMethod::PlatformSecondary
                                                                        : DisplayCaptureMethod::Automatic;
    settings_.displayId = StringSetting(current, L"displayId", {});
    settings_.captureCursor = BoolSetting(current, L"captureCursor", true);
    settings_.forceSdr = BoolSetting(current, L"forceSdr", false);
    SourceProviderResult valid = FromMediaResult(ValidateDisplaySettings(settings_));
    if (valid.Failed())
    {
        return valid;
    }
    if (!CaptureCatalog::IsDisplayCaptureAvailable())
    {
        return Failure(9, L"Display capture is unavailable on this system.");
    }
    // A display that is not there now is waited for by the capture loop.
    if (const auto display = CaptureCatalog::FindDisplayById(settings_.displayId))
    {
        // A display that is present now is checked at once, so an unsuitable one is refused during
        // configuration and not first met by the capture loop.
        return FromMediaResult(ValidateDisplayTarget(*display));
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult DisplayCaptureProviderInstance::ValidateSinksLocked() const
{
    if (VideoSinkLocked() == nullptr)
    {
        return Failure(1, L"Display capture requires a video sink.");
    }
    return Runtime::Providers::OkProviderResult();
}

// Looks the display up afresh on each round, so one that was unplugged and came back is picked up
// by its configured id. The loop ends on a stop request, when EndOfSession returns true, or when
// BackOff does.
void DisplayCaptureProviderInstance::CaptureLoop()
{
    const PlatformVisualCaptureCallbacks callbacks = VisualCallbacks(*this);
    // Lives outside the loop so that one delay variable serves all the rounds.
    std::chrono::milliseconds delay = kCaptureRetryFirstDelay;
    while (!StopRequested())
    {
        const auto display = CaptureCatalog::FindDisplayById(settings_.displayId);
        if (!display || ValidateDisplayTarget(*display).Failed())
        {
            Degrade(kDisplayReconnecting);
        }
        else if (EndOfSession(RunDisplayCaptureSession(settings_, *display, callbacks), kDisplayReconnecting))
        {
            return;
        }
        // Reached both after a missing or unsuitable display and after a session that should be
        // retried, so neither case can spin without a pause.
        if (BackOff(delay))
        {
            return;
        }
    }
}

WindowCaptureProviderInstance::WindowCaptureProviderInstance(Runtime::Providers::SourceProviderCreateContext context,
                                                             MediaProviderDescriptor descriptor)
    : PortableCaptureProviderBase(std::move(context), std::move(descriptor))
{
}

// Builds a fresh value from the given settings without touching settings_. This lets
// RetainFrameOnReconfigureLocked parse the current and the next settings side by side.
WindowCaptureSettings WindowCaptureProviderInstance::ReadSettings(const SourceProviderSettings& settings)
{
    WindowCaptureSettings read;
    const std::wstring method = StringSetting(settings, L"method", L"Automatic");
    read.method = EqualsIgnoreCase(method, L"BitBlt")           ? WindowCaptureMethod::BitBlt
                  : EqualsIgnoreCase(method, L"PlatformNative") ? WindowCaptureMethod::PlatformNative
                                                                : WindowCaptureMethod::Automatic;
    read.matchPriority =
        ParseMatchPriority(StringSetting(settings, L"matchPriority", L"MatchTitleOtherwiseWindowClass"));
    ReadNativeTargetSettings(settings, read.windowNativeId, read.nativeTargetValue);
    read.windowTitle = StringSetting(settings, L"windowTitle", {});
    read.windowClassName = StringSetting(settings, L"windowClassName", {});
    read.windowExecutableName = StringSetting(settings, L"windowExecutableName", {});
    read.captureCursor = BoolSetting(settings, L"captureCursor", true);
    read.captureAudio = BoolSetting(settings, L"captureAudio", false);
    read.crossAdapterCapture = BoolSetting(settings, L"crossAdapterCapture", false);
    read.clientArea = BoolSetting(settings, L"clientArea", true);
    read.forceSdr = BoolSetting(settings, L"forceSdr", false);
    return read;
}

SourceProviderResult WindowCaptureProviderInstance::ConfigureLocked()
{
    settings_ = ReadSettings(SettingsLocked());
    // BitBlt is recognised when the settings are read just so that it can be refused here with its
    // own message, where an unknown method name would silently become Automatic.
    if (settings_.method == WindowCaptureMethod::BitBlt)
    {
        return Runtime::Providers::MakeLocalizedProviderResult(9, L"capture.window.method.windows_only");
    }
    SourceProviderResult valid = FromMediaResult(ValidateWindowSettings(settings_));
    if (valid.Failed())
    {
        return valid;
    }
    if (!CaptureCatalog::IsDisplayCaptureAvailable())
    {
        return Failure(9, L"Window capture is unavailable on this system.");
    }
    const auto target = CaptureCatalog::FindWindowTarget(settings_);
    if (!target)
    {
        // A window that is not open yet is no configuration error; CaptureLoop keeps looking for
        // it.
        return Runtime::Providers::OkProviderResult();
    }
    // The audio companion follows a process id, so a window without one cannot supply application
    // audio.
    if (settings_.captureAudio && target->processId == 0)
    {
        return Failure(1, L"Application audio capture requires an active target.");
    }
    return FromMediaResult(ValidateWindowTarget(*target));
}

SourceProviderResult WindowCaptureProviderInstance::ValidateSinksLocked() const
{
    if (VideoSinkLocked() == nullptr)
    {
        return Failure(1, L"Window capture requires a video sink.");
    }
    // Relies on settings_.captureAudio, so ConfigureLocked must have filled settings_ beforehand.
    if (settings_.captureAudio && AudioSinkLocked() == nullptr)
    {
        return Failure(1, L"Application audio capture setup is incomplete.");
    }
    return Runtime::Providers::OkProviderResult();
}

// Compares the windows that the settings resolve to, not the settings themselves. Two different
// titles that lead to the same native id keep the frame; if either lookup finds nothing, the
// answer is false.
bool WindowCaptureProviderInstance::RetainFrameOnReconfigureLocked(const SourceProviderSettings& next)
{
    const auto before = CaptureCatalog::FindWindowTarget(ReadSettings(SettingsLocked()));
    const auto after = CaptureCatalog::FindWindowTarget(ReadSettings(next));
    return before && after && before->nativeId == after->nativeId;
}

// Each round finds the window again, runs a video session with an optional audio companion, and
// joins the companion before deciding whether to retry.
void WindowCaptureProviderInstance::CaptureLoop()
{
    std::chrono::milliseconds delay = kCaptureRetryFirstDelay;
    while (!StopRequested())
    {
        const auto target = CaptureCatalog::FindWindowTarget(settings_);
        if (!target || ValidateWindowTarget(*target).Failed())
        {
            Degrade(kWindowReconnecting);
            if (BackOff(delay))
            {
                return;
            }
            continue;
        }
        // Created anew for each session, so a stop flag left by the previous audio thread cannot
        // end the next session.
        ApplicationAudioCompanion companion;
        if (settings_.captureAudio)
        {
            Runtime::Av::IRuntimeAudioSink* sink = nullptr;
            {
                // The lock covers just the sink lookup and is released before the audio thread is
                // started.
                std::lock_guard lock(StateMutex());
                sink = AudioSinkLocked();
            }
            if (sink == nullptr)
            {
                // Unlike a missing window, a missing sink or a thread that can't be created ends
                // the loop with a failure instead of another try.
                MarkFailure(Failure(1, L"Application audio capture setup is incomplete."));
                return;
            }
            if (!companion.Start(*this, *sink, target->processId, {}))
            {
                MarkFailure(Failure(8, L"Application audio capture could not start."));
                return;
            }
        }
        PlatformVisualCaptureCallbacks callbacks = VisualCallbacks(*this);
        // Keeps the original stop test and adds the companion's flag. The companion is captured by
        // reference, which holds because the callbacks are used within this iteration.
        callbacks.shouldStop = [base = callbacks.shouldStop, &companion] { return base() || companion.AudioStopped(); };
        const SourceProviderResult result = RunWindowCaptureSession(settings_, *target, callbacks);
        // Joined before the result is examined, so no audio thread is running during the back-off
        // or after the loop returns.
        companion.StopAndJoin();
        if (EndOfSession(result, kWindowReconnecting) || BackOff(delay))
        {
            return;
        }
    }
}

} // namespace Orvex::Native::Media::Capture
