// The game capture source: window capture of the game the mode picks (the full-screen
// window in the foreground, the window chosen with the capture hot key, or a saved
// window), with its application's audio.

#include "runtime/media/capture/CaptureProviderInstances.h"

#include <chrono>

namespace Orvex::Native::Media::Capture::Game
{

using Runtime::Providers::SourceProviderResult;

namespace
{

constexpr std::uint32_t kChooseHotkeyGameCommand = 140;
constexpr std::uint32_t kForgetHotkeyGameCommand = 141;
// About 60 frames per second. SessionSettings uses it when limiting is switched on but the
// settings carry no positive interval.
constexpr std::int64_t kDefaultLimitedFrameInterval = 16'666'667;
constexpr std::wstring_view kGameReconnecting = L"Game is temporarily unavailable; reconnecting.";
constexpr std::wstring_view kChooseHotkeyGame = L"Choose a game with the capture hotkey.";

// Any text other than the two tested here ends in the window class priority. The settings' default
// text, "MatchTitleOtherwiseExecutable", matches the second test.
WindowMatchPriority GameMatchPriority(const GameCaptureSourceSettings& settings)
{
    if (GameOptionIs(settings.matchPriority, L"windowtitlemustmatch"))
    {
        return WindowMatchPriority::WindowTitleMustMatch;
    }
    if (GameOptionIs(settings.matchPriority, L"matchtitleotherwiseexecutable"))
    {
        return WindowMatchPriority::MatchTitleOtherwiseExecutable;
    }
    return WindowMatchPriority::MatchTitleOtherwiseWindowClass;
}

// The target search and SessionSettings both start from this record. Fields it leaves alone, such
// as captureAudio and the minimum frame interval, keep their struct defaults until SessionSettings
// sets them.
WindowCaptureSettings SearchRecord(WindowMatchPriority priority, std::wstring nativeText, std::uint64_t nativeValue,
                                   std::wstring title, std::wstring className, std::wstring executableName)
{
    WindowCaptureSettings search;
    search.method = WindowCaptureMethod::Automatic;
    search.matchPriority = priority;
    search.windowNativeId = std::move(nativeText);
    search.nativeTargetValue = nativeValue;
    search.windowTitle = std::move(title);
    search.windowClassName = std::move(className);
    search.windowExecutableName = std::move(executableName);
    search.captureCursor = true;
    search.clientArea = true;
    return search;
}

} // namespace

// Only `value` is normalised, so `name` must already be lower case without white space, "-" or
// "_", or it can never match. "Any-Fullscreen Application" becomes "anyfullscreenapplication" and
// equals that name.
bool GameOptionIs(const std::wstring& value, std::wstring_view name)
{
    return LowerInvariant(value) == name;
}

PortableGameCaptureProviderInstance::PortableGameCaptureProviderInstance(
    Runtime::Providers::SourceProviderCreateContext context, MediaProviderDescriptor descriptor)
    : PortableCaptureProviderBase(std::move(context), std::move(descriptor))
{
}

// Commands only change the remembered window and raise a flag; the switch itself happens in
// CaptureLoop, whose session callbacks poll the flag. When no foreground window is found, the
// earlier choice stays and the running session is not disturbed.
SourceProviderResult
PortableGameCaptureProviderInstance::ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command)
{
    if (command.kind == kChooseHotkeyGameCommand)
    {
        std::optional<WindowTargetDescriptor> foreground = CaptureCatalog::FindForegroundWindow();
        if (!foreground)
        {
            return Failure(4, L"No game was found. Keep the game active and try again.");
        }
        {
            // CaptureLoop's search reads the target under the same mutex. The target is stored
            // before the flag is raised, so a loop that reacts to the flag already finds the new
            // window.
            std::lock_guard lock(hotkeyMutex_);
            hotkeyTarget_ = std::move(foreground);
        }
        retargetRequested_.store(true);
        return Runtime::Providers::OkProviderResult();
    }
    if (command.kind == kForgetHotkeyGameCommand)
    {
        {
            std::lock_guard lock(hotkeyMutex_);
            hotkeyTarget_.reset();
        }
        retargetRequested_.store(true);
        return Runtime::Providers::OkProviderResult();
    }
    return Failure(1, L"This Game Capture action is unavailable.");
}

// The parsed settings replace settings_ before they are checked, so settings_ holds the new values
// even when this returns a failure. Process audio support is required only when audio capture is
// on.
SourceProviderResult PortableGameCaptureProviderInstance::ConfigureLocked()
{
    settings_ = ParseGameSettings(SettingsLocked());
    SourceProviderResult valid = FromMediaResult(ValidateGameCaptureSourceSettings(settings_));
    if (valid.Failed())
    {
        return valid;
    }
    if (!CaptureCatalog::IsDisplayCaptureAvailable())
    {
        return Failure(9, L"Game capture is unavailable on this system.");
    }
    if (settings_.captureAudio && !CaptureCatalog::IsProcessAudioCaptureAvailable())
    {
        return Failure(9, L"Application audio capture is unavailable for this capture session.");
    }
    return Runtime::Providers::OkProviderResult();
}

// Reads the captureAudio value that ConfigureLocked stored, so it is meaningful only after that
// call. A missing audio sink is an error only when audio is wanted.
SourceProviderResult PortableGameCaptureProviderInstance::ValidateSinksLocked() const
{
    if (VideoSinkLocked() == nullptr)
    {
        return Failure(1, L"Game Capture requires a video sink.");
    }
    if (settings_.captureAudio && AudioSinkLocked() == nullptr)
    {
        return Failure(1, L"Game audio capture setup is incomplete.");
    }
    return Runtime::Providers::OkProviderResult();
}

// The window identity comes from the target that was actually found, not from the saved texts in
// the settings, which may be empty or name an earlier window. The capture options come from the
// game settings.
WindowCaptureSettings PortableGameCaptureProviderInstance::SessionSettings(const GameCaptureSourceSettings& game,
                                                                           const WindowTargetDescriptor& target)
{
    WindowCaptureSettings session = SearchRecord(GameMatchPriority(game), target.nativeTargetText, target.nativeId,
                                                 target.title, target.className, target.executableName);
    session.method = WindowCaptureMethod::PlatformNative;
    session.captureCursor = game.captureCursor;
    session.captureAudio = game.captureAudio;
    session.allowTransparency = game.allowTransparency;
    session.premultipliedAlpha = game.premultipliedAlpha;
    session.crossAdapterCapture = false;
    session.clientArea = true;
    // On X11 frames are SDR whatever is chosen; the choice is kept for the session.
    session.forceSdr = !GameOptionIs(game.rgb10A2ColorSpace, L"rec2100pq");
    session.minimumFrameIntervalNanoseconds = 0;
    // With limiting off the interval stays 0, even if the settings contain one. With it on, an
    // interval of 33333333 is passed through, while 0 or a negative one becomes 16666667.
    if (game.limitCaptureFramerate)
    {
        session.minimumFrameIntervalNanoseconds =
            game.frameIntervalNanoseconds > 0 ? game.frameIntervalNanoseconds : kDefaultLimitedFrameInterval;
    }
    return session;
}

// Picks the window for one pass of CaptureLoop. An empty result is an ordinary outcome that the
// loop answers by waiting and searching again. Every mode other than the two tested here searches
// for the saved window.
std::optional<WindowTargetDescriptor> PortableGameCaptureProviderInstance::FindTarget() const
{
    if (GameOptionIs(settings_.mode, L"anyfullscreenapplication"))
    {
        return CaptureCatalog::FindForegroundFullscreenWindow();
    }
    if (GameOptionIs(settings_.mode, L"hotkey"))
    {
        std::optional<WindowTargetDescriptor> chosen;
        {
            // The choice is copied so that the catalog search below runs without the lock and a
            // command need not wait for it.
            std::lock_guard lock(hotkeyMutex_);
            chosen = hotkeyTarget_;
        }
        if (!chosen)
        {
            return std::nullopt;
        }
        // The remembered window is searched for again instead of being used as it was stored,
        // because it may have closed or changed since. This search uses a fixed match priority and
        // ignores the one in the settings.
        return CaptureCatalog::FindWindowTarget(SearchRecord(WindowMatchPriority::MatchTitleOtherwiseWindowClass,
                                                             chosen->nativeTargetText, chosen->nativeId, chosen->title,
                                                             chosen->className, chosen->executableName));
    }
    return CaptureCatalog::FindWindowTarget(SearchRecord(GameMatchPriority(settings_), settings_.windowNativeId,
                                                         settings_.nativeTargetValue, settings_.windowTitle,
                                                         settings_.windowClassName, settings_.windowExecutableName));
}

// Each pass finds a target, starts its audio if wanted, runs one window session until it ends,
// then backs off and starts over. It returns on a stop request, on a failure to set up audio, or
// on a session result that retrying is not meant to cure.
void PortableGameCaptureProviderInstance::CaptureLoop()
{
    const bool hotkeyMode = GameOptionIs(settings_.mode, L"hotkey");
    std::chrono::milliseconds delay = kCaptureRetryFirstDelay;
    while (!StopRequested())
    {
        // Cleared before the search, not after it: a command that arrives while FindTarget runs
        // raises the flag again and ends the new session at once, where a later clear would lose
        // it.
        retargetRequested_.store(false);
        const std::optional<WindowTargetDescriptor> target = FindTarget();
        if (!target || ValidateWindowTarget(*target).Failed())
        {
            Degrade(hotkeyMode ? kChooseHotkeyGame : kGameReconnecting);
            if (BackOff(delay))
            {
                return;
            }
            continue;
        }
        ApplicationAudioCompanion companion;
        bool withAudio = false;
        if (settings_.captureAudio)
        {
            if (target->processId != 0)
            {
                Runtime::Av::IRuntimeAudioSink* sink = nullptr;
                {
                    // AudioSinkLocked needs the state lock, and the failure inside this block is
                    // reported with MarkFailedLocked because the lock is still held. Companion
                    // start and MarkFailure come after its release.
                    std::lock_guard lock(StateMutex());
                    sink = AudioSinkLocked();
                    if (sink == nullptr)
                    {
                        MarkFailedLocked(Failure(1, L"Game audio capture setup is incomplete."));
                        return;
                    }
                }
                // The companion gets its own check of the retarget flag, so that a hotkey command
                // ends the audio along with the video.
                if (!companion.Start(*this, *sink, target->processId, [this] { return retargetRequested_.load(); }))
                {
                    MarkFailure(Failure(8, L"Game audio capture could not start."));
                    return;
                }
                withAudio = true;
            }
            else
            {
                // Without a process id there is no application to record, so the video goes on
                // alone and the source is only marked degraded.
                MarkDegraded(Failure(9, L"Application audio is unavailable for the selected capture target."));
            }
        }
        PlatformVisualCaptureCallbacks callbacks = VisualCallbacks(*this);
        // The init-capture copies the original shouldStop before the assignment replaces it, so
        // base() is not a call to itself. The companion is held by reference and must outlive the
        // callbacks. Audio that stops also ends the video session, and the next pass restarts
        // both.
        callbacks.shouldStop = [this, base = callbacks.shouldStop, &companion, withAudio]
        { return base() || retargetRequested_.load() || (withAudio && companion.AudioStopped()); };
        const SourceProviderResult result =
            RunWindowCaptureSession(SessionSettings(settings_, *target), *target, callbacks);
        // The audio is joined before the result is judged, so no path below leaves it running and
        // the next pass can start a fresh companion.
        companion.StopAndJoin();
        if (StopRequested())
        {
            return;
        }
        // These are the codes this source also uses for invalid setup (1) and missing system
        // support (9), so the loop gives up. Other failures lead to another attempt.
        if (result.code == 1 || result.code == 9)
        {
            FailAndStop(result);
            return;
        }
        // A session ended by a hotkey command was interrupted on purpose, so it is not reported as
        // degraded. A session that ended without failure still is, since the window is no longer
        // being captured.
        if (!retargetRequested_.load())
        {
            if (result.Failed())
            {
                MarkDegraded(result);
            }
            else
            {
                Degrade(kGameReconnecting);
            }
        }
        if (BackOff(delay))
        {
            return;
        }
    }
}

} // namespace Orvex::Native::Media::Capture::Game
