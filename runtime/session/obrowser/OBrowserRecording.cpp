/*
 * Records the browser page to an mp4 through the output coordinator and hands downloads to the
 * workspace under free file names. StartRecording configures an output session and starts a
 * countdown thread, which posts a follow-up carrying its generation number; EndRecordingCountdown
 * then starts the output. The recordingState text moves from countdown to recording, paused,
 * saved, canceled or failed, and the commands here check it before they act. RecordingPresentation
 * reports that state as JSON and also picks up failures that the countdown thread or the output
 * ran into meanwhile.
 */
#include "runtime/session/obrowser/OBrowserRecording.h"

#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "runtime/browser/OBrowserCapture.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/obrowser/OBrowserAudio.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace Json = Core::Security;
using Core::OBrowser::Integer;
using Core::OBrowser::Text;

namespace OBrowserRecording
{

namespace
{

// Counted in wchar_t units before FreeDownloadPath adds its suffix, which takes at most 7 more, as
// in " (9999)".
constexpr std::size_t kLongestDownloadName = 240;
constexpr int kLastNumberedName = 9999;

// The longest 64-bit values take 20 characters, sign included, so 24 always hold them and the end
// pointer needs no error check.
void Append(std::string& out, std::uint64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

void Append(std::string& out, std::int64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// Writes its own leading comma, so the object must already hold a member. The name goes in
// unescaped and must be a plain literal, while the value goes through Quote.
void AppendText(std::string& out, const char* name, const std::wstring& text)
{
    out += ",\"";
    out += name;
    out += "\":" + Core::OBrowser::Quote(text);
}

void AppendNumber(std::string& out, const char* name, std::uint32_t value)
{
    out += ",\"";
    out += name;
    out += "\":";
    // The cast picks an overload: a 32-bit value converts equally well to both, and the call would
    // be ambiguous.
    Append(out, static_cast<std::uint64_t>(value));
}

} // namespace

Core::CoreResult CaptureError(const wchar_t* key)
{
    return Core::Localization::Failure(Core::CoreErrorCode::InternalError, key);
}

// Turns an area given in kAreaUnits per page side into the pixel size of the video. The two
// outputs are written only on success.
Core::CoreResult RecordedSize(std::uint32_t viewWidth, std::uint32_t viewHeight, std::int64_t x, std::int64_t y,
                              std::int64_t width, std::int64_t height, std::uint32_t& recordedWidth,
                              std::uint32_t& recordedHeight)
{
    // Each test alone, so that no sum can overflow.
    const bool inside = x >= 0 && y >= 0 && width > 0 && height > 0 && x <= kAreaUnits && y <= kAreaUnits &&
                        width <= kAreaUnits - x && height <= kAreaUnits - y;
    // A page side of zero passes the area test but leaves nothing to scale, so it is refused here
    // too.
    if (!inside || viewWidth == 0 || viewHeight == 0)
    {
        return CaptureError(L"oBrowser.capture.invalidBounds");
    }
    // Clearing the lowest bit rounds down to an even number, which 4:2:0 video needs. Half the
    // width of a 1366 pixel page gives 683 and is recorded as 682.
    const std::int64_t w = (static_cast<std::int64_t>(viewWidth) * width / kAreaUnits) & ~std::int64_t{1};
    const std::int64_t h = (static_cast<std::int64_t>(viewHeight) * height / kAreaUnits) & ~std::int64_t{1};
    // Tested after scaling and rounding, so the limit holds for real pixels: the same area can
    // pass on a large page and fail on a small one.
    if (w < kSmallestSide || h < kSmallestSide)
    {
        return CaptureError(L"oBrowser.capture.areaTooSmall");
    }
    recordedWidth = static_cast<std::uint32_t>(w);
    recordedHeight = static_cast<std::uint32_t>(h);
    return {};
}

// The wall clock time makes the name sortable, and the monotonic reading keeps two names apart
// when both fall in the same millisecond or the wall clock was set back.
std::wstring RecordingFileName(std::int64_t unixMilliseconds, std::uint64_t monotonicNanoseconds)
{
    return L"Orvex Recording " + std::to_wstring(unixMilliseconds) + L"-" + std::to_wstring(monotonicNanoseconds) +
           L".mp4";
}

// Turns a wanted name into a single path component. Names that are empty or too long are refused,
// not shortened. Forbidden characters become underscores one for one, so the length never grows:
// "a/b?.txt. " ends as "a_b_.txt".
std::optional<std::wstring> CleanDownloadName(const std::wstring& name)
{
    if (name.empty() || name.size() > kLongestDownloadName)
    {
        return std::nullopt;
    }
    std::wstring clean = name;
    for (wchar_t& c : clean)
    {
        if (c < 32 || std::wstring_view(L"/\\:*?\"<>|").find(c) != std::wstring_view::npos)
        {
            c = L'_';
        }
    }
    // Windows drops dots and spaces at the end of a file name, so the stored name would differ
    // from the one asked for. A name such as "..." loses everything here and falls back to
    // "Download".
    while (!clean.empty() && (clean.back() == L'.' || clean.back() == L' '))
    {
        clean.pop_back();
    }
    return clean.empty() ? std::wstring(L"Download") : clean;
}

std::optional<std::filesystem::path> FreeDownloadPath(const std::filesystem::path& folder, const std::wstring& name)
{
    const std::filesystem::path file = Core::Paths::FromWideText(name);
    const std::wstring stem = Core::Paths::ToWideText(file.stem());
    const std::wstring extension = Core::Paths::ToWideText(file.extension());
    std::filesystem::path candidate = folder / file;
    for (int number = 1;; ++number)
    {
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // taken.
        const bool taken = std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
        // Must come before the test of taken: a status that could not be read also counts as not
        // existing, and the path would wrongly pass as free. A missing file is the expected case
        // and no error.
        if (error && error != std::errc::no_such_file_or_directory)
        {
            return std::nullopt;
        }
        if (!taken)
        {
            return candidate;
        }
        // The path just tested carries the suffix number - 1, so " (9999)" is still tried, at
        // number 10000, before the search gives up.
        if (number > kLastNumberedName)
        {
            return std::nullopt;
        }
        candidate = folder / Core::Paths::FromWideText(stem + L" (" + std::to_wstring(number) + L")" + extension);
    }
}

// Builds the JSON by hand from the session's facts and, when the output knows the recording, its
// render settings and frame counters.
std::string Presentation(const RecordingFacts& facts, const Output::OutputSessionSnapshot* session)
{
    std::string out = "{\"id\":";
    Append(out, facts.serial);
    out += ",\"state\":" + Core::OBrowser::Quote(facts.state) + ",\"countdown\":";
    Append(out, facts.countdownSeconds);
    out += ",\"elapsedSeconds\":";
    Append(out, facts.elapsedSeconds);
    out += ",\"custom\":";
    out += facts.custom ? "true" : "false";
    // std::pair turns the literals of different lengths into const char*, which gives the four
    // entries the one type the list needs.
    for (const auto& [name, value] : {std::pair{",\"x\":", facts.x}, std::pair{",\"y\":", facts.y},
                                      std::pair{",\"width\":", facts.width}, std::pair{",\"height\":", facts.height}})
    {
        out += name;
        Append(out, value);
    }
    out += ",\"render\":";
    // Without an output session the same keys are still written, with a null render and zero
    // counters, so a reader finds one shape in either case.
    if (session == nullptr)
    {
        out += "null,\"gpuFrames\":0,\"cpuFrames\":0,\"gpuReadbacks\":0}";
        return out;
    }
    const Output::OutputRenderProfileConfig& profile = session->renderProfile;
    out += "{\"layoutId\":" + Core::OBrowser::Quote(session->feed.layoutId);
    AppendNumber(out, "fpsNumerator", session->frameRateNumerator);
    AppendNumber(out, "fpsDenominator", session->frameRateDenominator);
    AppendText(out, "videoEncoder", profile.videoEncoder);
    AppendText(out, "preset", profile.videoEncoderPreset);
    AppendText(out, "profile", profile.videoProfile);
    AppendText(out, "tune", profile.videoTune);
    AppendText(out, "rateControl", profile.rateControl);
    AppendNumber(out, "videoBitrateKbps", profile.videoBitrateKbps);
    AppendNumber(out, "keyframeSeconds", profile.keyframeIntervalSeconds);
    AppendText(out, "pixelFormat", profile.pixelFormat);
    AppendText(out, "colorSpace", profile.colorSpace);
    AppendText(out, "colorRange", profile.colorRange);
    AppendNumber(out, "paddingArgb", profile.paddingColor);
    AppendText(out, "audioEncoder", profile.audioEncoder);
    AppendNumber(out, "audioSampleRate", profile.audioSampleRate);
    AppendNumber(out, "audioChannels", profile.audioChannels);
    AppendNumber(out, "audioBitrateKbps", profile.audioBitrateKbps);
    out += "},\"gpuFrames\":";
    Append(out, session->sharedTextureCaptures);
    out += ",\"cpuFrames\":";
    Append(out, session->renderThreadCpuReadbacks);
    out += ",\"gpuReadbacks\":";
    Append(out, session->workerGpuReadbacks);
    out += "}";
    return out;
}

} // namespace OBrowserRecording

namespace
{

namespace R = OBrowserRecording;

constexpr std::uint32_t kStart = 127;
constexpr std::uint32_t kStop = 128;
constexpr std::uint32_t kSaveDownload = 130;
constexpr std::uint32_t kCountdownEnded = 131;
constexpr std::uint32_t kPause = 132;
constexpr std::uint32_t kMove = 133;
constexpr std::chrono::milliseconds kStopTimeout{30000};
constexpr wchar_t kRecordingAudioInput[] = L"obrowser-audio";

// The command's own result carries only a message key, so the output's code, native code and
// detail have to be logged here.
void LogRecordingFailure(const wchar_t* action, const Output::OutputResult& result)
{
    Ops::CrashDumpService::AppendDiagnosticEvent(
        Ops::DiagnosticLogLevel::Error, L"OBrowser recording",
        std::wstring(action) + L" failed. Output code=" + std::to_wstring(static_cast<std::uint32_t>(result.code)) +
            L", native code=" + std::to_wstring(result.nativeError) + L", diagnostic=" + result.detail);
}

// A paused recording counts as running. The countdown does not, and callers that accept it test
// for it separately.
bool Recording(const std::wstring& state)
{
    return state == L"recording" || state == L"paused";
}

} // namespace

// Nanoseconds, from recordingClock when one is set. The start, pause and deadline fields are
// compared with each other, so they must all be read through this method.
std::int64_t OBrowserSession::RecordingNow() const
{
    return recordingClock ? recordingClock()
                          : static_cast<std::int64_t>(::Orvex::Platform::Foundation::MonotonicNanosecondsNow());
}

Core::CoreResult OBrowserSession::CaptureCommand(std::uint32_t operation, const Json::JsonValue& arguments)
{
    switch (operation)
    {
    case kStart:
        return StartRecording(arguments);
    case kStop:
        return StopRecording();
    case kSaveDownload:
        return SaveDownload(arguments);
    case kCountdownEnded:
        return EndRecordingCountdown(arguments);
    case kPause:
        return PauseRecording(arguments);
    case kMove:
        return MoveRecordingArea(arguments);
    default:
        return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, L"oBrowser.command.invalid");
    }
}

// Ends the countdown thread and returns whether it had failed to post its follow-up. It joins, so
// it must not run on the countdown thread itself; with no thread to join it only moves the
// generation on.
bool OBrowserSession::CancelRecordingCountdown()
{
    // Makes a follow-up that was already posted stale: EndRecordingCountdown ignores one that
    // carries an older number.
    ++countdownGeneration;
    if (countdownThread.joinable())
    {
        countdownThread.request_stop();
        {
            // The thread gives up this mutex only while it waits or once it is done. Taking it
            // once therefore ensures that the notify below cannot fall between the thread's stop
            // check and its wait.
            const std::lock_guard lock(countdownMutex);
        }
        countdownWake.notify_all();
        countdownThread.join();
    }
    // Read after the join, so the thread's last write is included, and cleared so that an old
    // failure is not charged to the next countdown.
    return countdownFailure.exchange(false);
}

Core::CoreResult OBrowserSession::RecordingFolder(std::filesystem::path& folder) const
{
    folder = DownloadFolder();
    // A path without a root would be resolved against the process's current directory, so it is
    // refused.
    if (!folder.has_root_directory())
    {
        return R::CaptureError(L"oBrowser.capture.targetFolderUnavailable");
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
    {
        return R::CaptureError(L"oBrowser.capture.targetFolderCreateFailed");
    }
    return {};
}

// Prepares the recording and starts the countdown; the output itself starts only in
// EndRecordingCountdown. The area and path fields change only once the output has accepted the
// configuration, so a refused start leaves the previous values in place.
Core::CoreResult OBrowserSession::StartRecording(const Json::JsonValue& arguments)
{
    std::filesystem::path folder;
    if (Core::CoreResult checked = RecordingFolder(folder); checked.Failed())
    {
        return checked;
    }
    if (Recording(recordingState) || recordingState == L"countdown")
    {
        return R::CaptureError(L"oBrowser.capture.recordingAlreadyActive");
    }
    // A failed recording can still have its session in the output under the same fixed id, so that
    // one is stopped first. A session that is already gone counts as stopped, and the start goes
    // on.
    if (recordingState == L"failed")
    {
        if (Core::CoreResult stopped = StopRecording(); stopped.Failed())
        {
            return stopped;
        }
    }
    // Width and height come packed in one value, width in the upper half: 0x0000078000000438 is
    // 1920 by 1080. A zero half is refused by RecordedSize.
    const std::uint64_t dimensions = graphics.SourceVideoDimensions(kOBrowserFrameId);
    const auto viewWidth = static_cast<std::uint32_t>(dimensions >> 32);
    const auto viewHeight = static_cast<std::uint32_t>(dimensions & 0xFFFFFFFFu);
    const std::int64_t x = Integer(&arguments, "x", 0);
    const std::int64_t y = Integer(&arguments, "y", 0);
    // The defaults, together with x and y of 0, record the whole page.
    const std::int64_t width = Integer(&arguments, "width", R::kAreaUnits);
    const std::int64_t height = Integer(&arguments, "height", R::kAreaUnits);
    std::uint32_t recordedWidth = 0;
    std::uint32_t recordedHeight = 0;
    if (Core::CoreResult sized = R::RecordedSize(viewWidth, viewHeight, x, y, width, height, recordedWidth,
                                                 recordedHeight);
        sized.Failed())
    {
        return sized;
    }

    // Read once and kept in pageAudio, so a preference changed during the countdown cannot make
    // the audio feed disagree with the configured session.
    const bool withAudio = preferences.recordPageAudio;
    Output::RecordingSessionConfig config;
    config.sessionId = R::kSessionId;
    const auto unixMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    config.outputPath =
        folder / Core::Paths::FromWideText(R::RecordingFileName(
                     unixMilliseconds, ::Orvex::Platform::Foundation::MonotonicNanosecondsNow()));
    config.recordingFormat = L"mp4";
    config.feed.kind = 9;
    config.feed.sourceId = kOBrowserFrameId;
    config.width = recordedWidth;
    config.height = recordedHeight;
    config.recordAudio = withAudio;
    config.includeAudio = withAudio;
    config.alphaChannelMode = L"None";
    if (withAudio)
    {
        config.audioRoutes.push_back({1, L"", L"master", kRecordingAudioInput, 0});
    }
    if (!recordingConfiguration)
    {
        return R::CaptureError(L"oBrowser.capture.recordingPrepareFailed");
    }
    if (Core::CoreResult resolved = recordingConfiguration(config); resolved.Failed())
    {
        return resolved;
    }
    // Over whatever the layout's profile held: the area and the page's own size.
    constexpr double units = static_cast<double>(R::kAreaUnits);
    // Each crop value is the share cut away from its own side. An area that starts at a quarter of
    // the width and spans half of it gives 0.25 on the left and 1 - 0.25 - 0.5 = 0.25 on the
    // right.
    config.renderProfile.cropLeft = static_cast<double>(x) / units;
    config.renderProfile.cropTop = static_cast<double>(y) / units;
    config.renderProfile.cropRight = static_cast<double>(R::kAreaUnits - x - width) / units;
    config.renderProfile.cropBottom = static_cast<double>(R::kAreaUnits - y - height) / units;
    config.renderProfile.captureWidth = viewWidth;
    config.renderProfile.captureHeight = viewHeight;
    // Copied now because config is moved into the output on the next step.
    const std::filesystem::path outputPath = config.outputPath;
    if (output.ConfigureRecordingSession(std::move(config)).Failed())
    {
        return R::CaptureError(L"oBrowser.capture.recordingPrepareFailed");
    }
    (void)CancelRecordingCountdown();

    pageAudio = withAudio;
    areaX = x;
    areaY = y;
    areaWidth = width;
    areaHeight = height;
    customArea = Text(&arguments, "mode") == L"custom";
    pauseStarted = 0;
    pausedTotal = 0;
    recordingPath = Core::Paths::ToWideText(outputPath);
    recordingState = L"countdown";
    recordingStarted = 0;
    recordingElapsed = 0;
    ++recordingSerial;
    // Read before the thread's own deadline below, so with both clocks running alike the follow-up
    // does not come too soon; EndRecordingCountdown would drop it and nothing posts a second one.
    // The count is added as nanoseconds, the unit of RecordingNow.
    countdownDeadline = RecordingNow() + countdownLength.count();

    // The thread gets its own copy, taken after the cancel above has raised the number, so its
    // follow-up matches until the next cancel.
    const std::uint64_t generation = countdownGeneration;
    const auto deadline = std::chrono::steady_clock::now() + countdownLength;
    try
    {
        countdownThread = std::jthread(
            [this, generation, deadline](std::stop_token stop)
            {
                std::unique_lock lock(countdownMutex);
                if (!stop.stop_requested())
                {
                    // Wakes on the deadline or, through the token's callback, on a stop.
                    (void)countdownWake.wait_until(lock, stop, deadline, [] { return false; });
                }
                if (stop.stop_requested())
                {
                    return;
                }
                bool posted = false;
                try
                {
                    // Runs with countdownMutex held, so the job must only be queued: if it waited
                    // for the session while the session is canceling, neither would go on. An
                    // exception must not leave the thread either, since that would end the
                    // process.
                    posted = followUpJob && followUpJob(generation);
                }
                catch (...)
                {
                }
                if (!posted)
                {
                    // The thread does not touch recordingState. It leaves this atomic flag, which
                    // RecordingPresentation or the next cancel picks up.
                    countdownFailure.store(true);
                }
            });
    }
    catch (const std::system_error&)
    {
        (void)output.RemoveSession(R::kSessionId);
        recordingState = L"failed";
        return R::CaptureError(L"oBrowser.capture.countdownStartFailed");
    }
    return {};
}

// Starts the prepared output once the countdown is over. A missing generation reads as 0, and a
// follow-up that does not fit the current countdown succeeds without doing anything.
Core::CoreResult OBrowserSession::EndRecordingCountdown(const Json::JsonValue& arguments)
{
    const auto generation = static_cast<std::uint64_t>(Integer(&arguments, "generation", 0));
    if (recordingState != L"countdown" || generation != countdownGeneration || RecordingNow() < countdownDeadline)
    {
        // A superseded or early end: the current countdown goes on.
        return {};
    }
    // The audio is switched before the output starts, so the first blocks are not lost, and is
    // switched off again if the start fails.
    if (toolAudio)
    {
        toolAudio->SetRecordingAudio(pageAudio);
    }
    const Output::OutputResult started = output.StartRecordingSession(R::kSessionId);
    if (started.Failed())
    {
        LogRecordingFailure(L"Start", started);
        if (toolAudio)
        {
            toolAudio->SetRecordingAudio(false);
        }
        (void)output.RemoveSession(R::kSessionId);
        recordingState = L"failed";
        return R::CaptureError(L"oBrowser.capture.recordingStartFailed");
    }
    recordingState = L"recording";
    // Taken after the start has succeeded, so the time the output needs to start is not counted as
    // recorded.
    recordingStarted = RecordingNow();
    return {};
}

// Can be called in any state. A countdown ends as canceled, a running, paused or failed recording
// is stopped and removed, and with nothing to stop it succeeds unchanged.
Core::CoreResult OBrowserSession::StopRecording()
{
    (void)CancelRecordingCountdown();
    // Nothing has been recorded yet, so the configured session only has to be removed.
    if (recordingState == L"countdown")
    {
        const bool removed = output.RemoveSession(R::kSessionId).Succeeded();
        recordingState = removed ? L"canceled" : L"failed";
        recordingElapsed = 0;
        return removed ? Core::CoreResult{} : R::CaptureError(L"oBrowser.capture.countdownRemoveFailed");
    }
    if (!Recording(recordingState) && recordingState != L"failed")
    {
        return {};
    }
    const Output::OutputResult stopped = output.StopSession(R::kSessionId, kStopTimeout, 0);
    if (toolAudio)
    {
        toolAudio->SetRecordingAudio(false);
    }
    // PauseRecording has already fixed the elapsed time of a paused recording; computing it again
    // would count the open pause. A start time of 0 means the output never started.
    if (recordingState != L"paused")
    {
        recordingElapsed = recordingStarted != 0 ? RecordingNow() - recordingStarted - pausedTotal : 0;
    }
    // The output no longer has the failed session, so there is nothing left to stop. The state
    // stays failed, but the call succeeds and a new start can go on.
    if (recordingState == L"failed" && stopped.code == Output::OutputErrorCode::NotFound)
    {
        return {};
    }
    if (stopped.Failed())
    {
        LogRecordingFailure(L"Stop", stopped);
        recordingState = L"failed";
        return R::CaptureError(L"oBrowser.capture.recordingStopFailed");
    }
    if (output.RemoveSession(R::kSessionId).Failed())
    {
        recordingState = L"failed";
        return R::CaptureError(L"oBrowser.capture.recordingRemoveFailed");
    }
    // Reached only when both the stop and the removal succeeded; after either failure the state is
    // failed, and a later stop tries again.
    recordingState = L"saved";
    return {};
}

// Asking for the state that already holds succeeds without touching the output. A missing or
// non-boolean "paused" is an error, as is a call with no recording under way.
Core::CoreResult OBrowserSession::PauseRecording(const Json::JsonValue& arguments)
{
    const bool* paused = Json::JsonBoolean(arguments.Find("paused"));
    if (paused == nullptr || !Recording(recordingState))
    {
        return R::CaptureError(L"oBrowser.capture.pauseUnavailable");
    }
    if (*paused && recordingState == L"recording")
    {
        if (output.PauseRecordingSession(R::kSessionId).Failed())
        {
            return R::CaptureError(L"oBrowser.capture.pauseFailed");
        }
        // One reading serves both fields, so the elapsed time freezes exactly where the pause
        // begins.
        const std::int64_t now = RecordingNow();
        pauseStarted = now;
        recordingElapsed = now - recordingStarted - pausedTotal;
        recordingState = L"paused";
    }
    else if (!*paused && recordingState == L"paused")
    {
        if (output.ResumeRecordingSession(R::kSessionId).Failed())
        {
            return R::CaptureError(L"oBrowser.capture.resumeFailed");
        }
        // Started at 10 s, paused at 30 s and resumed at 35 s, pausedTotal is 5 s. At 40 s the
        // elapsed time is 40 - 10 - 5 = 25 s, going on from the 20 s shown during the pause.
        pausedTotal += RecordingNow() - pauseStarted;
        recordingState = L"recording";
    }
    return {};
}

// Moves a custom area during the countdown or the recording. Its size is fixed at the start, so a
// request that names a width or height is refused, and a missing coordinate reads as -1 and fails
// the range test.
Core::CoreResult OBrowserSession::MoveRecordingArea(const Json::JsonValue& arguments)
{
    const std::int64_t x = Integer(&arguments, "x", -1);
    const std::int64_t y = Integer(&arguments, "y", -1);
    const bool resized = arguments.Find("width") != nullptr || arguments.Find("height") != nullptr;
    const bool active = Recording(recordingState) || recordingState == L"countdown";
    // The limits are formed by subtraction, so a huge coordinate cannot overflow. An area 40
    // percent wide may start at 60 percent at most.
    if (!customArea || !active || resized || x < 0 || y < 0 || x > R::kAreaUnits - areaWidth ||
        y > R::kAreaUnits - areaHeight)
    {
        return R::CaptureError(L"oBrowser.capture.moveInvalid");
    }
    constexpr double units = static_cast<double>(R::kAreaUnits);
    if (output.MoveOBrowserRecording(R::kSessionId, static_cast<double>(x) / units, static_cast<double>(y) / units)
            .Failed())
    {
        return R::CaptureError(L"oBrowser.capture.moveFailed");
    }
    // Stored only after the output has accepted the move, so the reported area matches the
    // recorded one.
    areaX = x;
    areaY = y;
    return {};
}

// Looks the download up in the broker's current workspace, picks a free path in the download
// folder and passes both to the workspace as a command. Image conversions leave for
// PrepareImageDownload instead.
Core::CoreResult OBrowserSession::SaveDownload(const Json::JsonValue& arguments)
{
    std::filesystem::path folder;
    if (Core::CoreResult checked = RecordingFolder(folder); checked.Failed())
    {
        return checked;
    }
    Json::JsonValue workspace;
    std::wstring error;
    bool parsed = false;
    // Text that cannot be converted or parsed leaves parsed false and ends in the same error as a
    // failed parse.
    try
    {
        parsed = Json::ParseJson(Core::OBrowser::Utf8(broker.Snapshot().workspaceJson), workspace, error,
                                 Json::kDefaultJsonMaxBytes);
    }
    catch (const std::invalid_argument&)
    {
    }
    if (!parsed)
    {
        return R::CaptureError(L"oBrowser.downloadStateUnavailable");
    }
    const Json::JsonValue::Array* downloads = Json::JsonArrayValue(workspace.Find("downloads"));
    if (downloads == nullptr)
    {
        return R::CaptureError(L"oBrowser.downloadListUnavailable");
    }
    const std::int64_t id = Integer(&arguments, "id", 0);
    const auto download = std::find_if(downloads->begin(), downloads->end(),
                                       [&](const Json::JsonValue& item) { return Integer(&item, "id", 0) == id; });
    if (download == downloads->end())
    {
        return R::CaptureError(L"oBrowser.downloadNotFound");
    }
    // A download with an import id of 1 or more is reported as busy and is not saved.
    if (Integer(&*download, "importId", 0) >= 1)
    {
        return Core::Localization::Failure(Core::CoreErrorCode::InternalError, L"oBrowser.add.busy");
    }
    const std::optional<std::wstring> name = R::CleanDownloadName(Text(&arguments, "name"));
    if (!name)
    {
        return R::CaptureError(L"oBrowser.downloadNameInvalid");
    }
    const std::int64_t imageFormat = Integer(&arguments, "imageFormat", -1);
    // Formats 0 to 4 take the image path, which receives the folder and the cleaned name, not a
    // free path. A missing or other number goes on as a plain save.
    if (imageFormat >= 0 && imageFormat <= 4)
    {
        return PrepareImageDownload(id, static_cast<std::int32_t>(imageFormat), *name, folder);
    }
    const std::optional<std::filesystem::path> path = R::FreeDownloadPath(folder, *name);
    if (!path)
    {
        return R::CaptureError(L"oBrowser.downloadNameUnavailable");
    }
    std::string command = "{\"id\":" + std::to_string(id) + ",\"path\":";
    try
    {
        command += Core::OBrowser::Quote(Core::Paths::ToWideText(*path)) + "}";
    }
    catch (const std::exception&)
    {
        return R::CaptureError(L"oBrowser.downloadNameUnavailable");
    }
    if (Workspace(16, 0, command).Failed())
    {
        return R::CaptureError(L"oBrowser.downloadSaveFailed");
    }
    return {};
}

// More than a read: it also moves recordingState to failed when the countdown thread or the output
// has failed since the last call.
std::string OBrowserSession::RecordingPresentation()
{
    // The exchange clears the flag even when the countdown is already over, so a late failure
    // cannot hit a later one.
    if (countdownFailure.exchange(false) && recordingState == L"countdown")
    {
        (void)output.RemoveSession(R::kSessionId);
        recordingState = L"failed";
    }
    const std::vector<Output::OutputSessionSnapshot> states = output.ReadStates();
    const auto session = std::find_if(states.begin(), states.end(), [](const Output::OutputSessionSnapshot& state)
                                      { return state.sessionId == R::kSessionId; });
    const Output::OutputSessionSnapshot* found = session != states.end() ? &*session : nullptr;
    // The output failed on its own. Its session is left in place here, and the next stop or start
    // clears it.
    if (found != nullptr && found->state == Output::OutputSessionState::Failed && Recording(recordingState))
    {
        recordingState = L"failed";
    }
    const std::int64_t now = RecordingNow();
    // Only a running recording is measured live; the other states show the value fixed by the last
    // pause or stop.
    const std::int64_t elapsed = recordingState == L"recording" ? now - recordingStarted - pausedTotal : recordingElapsed;
    R::RecordingFacts facts;
    facts.serial = recordingSerial;
    facts.state = recordingState;
    // Clamped before the cast, because a negative time would become a huge unsigned number. Whole
    // seconds are rounded down, so 2.9 s shows as 2.
    facts.elapsedSeconds = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0) / 1'000'000'000);
    if (recordingState == L"countdown" && now < countdownDeadline)
    {
        // Rounded up, so 2.1 s left shows as 3, and 1 stays until the deadline, after which the
        // count is 0.
        facts.countdownSeconds = static_cast<std::uint64_t>((countdownDeadline - now + 999'999'999) / 1'000'000'000);
    }
    facts.custom = customArea;
    facts.x = areaX;
    facts.y = areaY;
    facts.width = areaWidth;
    facts.height = areaHeight;
    return R::Presentation(facts, found);
}

void OBrowserSession::ConfigureToolAudio(Browser::BrowserProcessStartRequest& request)
{
    toolAudio = std::make_shared<OBrowserAudio>(audio);
    // The callback copies both pointers and does not capture the session, so it can still run
    // after CloseToolAudio. The result of Submit goes back to the caller whether or not the
    // capture link took the block.
    request.audioCallback = [tool = toolAudio, link = capture](std::int32_t tab, bool current,
                                                               const OrvexRuntimeAudioBlockView& block)
    {
        if (link)
        {
            try
            {
                link->Audio(tab, current, block);
            }
            catch (...)
            {
                // Capture sources miss this block; the mix graph still takes it.
            }
        }
        return tool->Submit(tab, current, block);
    };
}

void OBrowserSession::CloseToolAudio()
{
    // The host's callback keeps its own reference until the connection lets it go.
    toolAudio.reset();
}

void OBrowserSession::ReconcileToolAudio(const Json::JsonValue& workspace)
{
    // There is no audio object before ConfigureToolAudio or after CloseToolAudio, and the
    // workspace is then ignored.
    if (toolAudio)
    {
        toolAudio->Reconcile(workspace);
    }
}

} // namespace Orvex::Native::Runtime
