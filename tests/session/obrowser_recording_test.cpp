// Page recording of the built-in browser: the recorded size of an area, the names a
// saved download takes, and, on the real dedicated host, the refusals of the recording
// commands and a whole recording after the countdown that leaves an MP4 in the download
// folder with the page's pixels and sound, read back with ffprobe and ffmpeg.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/obrowser/OBrowserRecording.h"
#include "tests/session/OBrowserSessionFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using namespace OrvexOBrowserTest;
namespace Recording = Orvex::Native::Runtime::OBrowserRecording;
namespace fs = std::filesystem;
using Native::Core::CoreErrorCode;
using Native::Core::CoreResult;

// A page of one colour that plays a 440 Hz tone.
constexpr char kRedTonePage[] =
    "<!doctype html><title>tone</title><body style=\"margin:0;background:#ff0000\"><audio id=\"a\" loop></audio>"
    "<script>"
    "const rate = 48000, frames = rate, data = new DataView(new ArrayBuffer(44 + frames * 2));"
    "const text = (at, value) => { for (let i = 0; i < value.length; ++i) data.setUint8(at + i, value.charCodeAt(i)); };"
    "text(0, 'RIFF'); data.setUint32(4, 36 + frames * 2, true); text(8, 'WAVEfmt ');"
    "data.setUint32(16, 16, true); data.setUint16(20, 1, true); data.setUint16(22, 1, true);"
    "data.setUint32(24, rate, true); data.setUint32(28, rate * 2, true); data.setUint16(32, 2, true);"
    "data.setUint16(34, 16, true); text(36, 'data'); data.setUint32(40, frames * 2, true);"
    "for (let i = 0; i < frames; ++i) data.setInt16(44 + i * 2, Math.sin(2 * Math.PI * 440 * i / rate) * 30000, true);"
    "a.src = URL.createObjectURL(new Blob([data.buffer], { type: 'audio/wav' })); a.play();"
    "</script></body>";

// Runs a shell command and returns its standard output byte for byte, so raw pixel data with zero
// bytes survives. A pipe that can't be opened gives an empty string, and the exit status is not
// reported, so callers judge the text itself.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        std::array<char, 4096> buffer{};
        std::size_t read = 0;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        {
            out.append(buffer.data(), read);
        }
        ::pclose(pipe);
    }
    return out;
}

// Drives the recording commands on a second browser session that borrows the fixture session's
// graphics, audio, output and source parts. When a countdown ends, the callback only notes it; the
// test decides when to send operation 131, which makes late and mismatched ends testable.
class OBrowserRecording : public OBrowserSessionFixture
{
protected:
    // Members are destroyed in reverse order, so without this the two atomics would go before the
    // session whose callback writes to them.
    ~OBrowserRecording() override { recorder_.reset(); }

    // A session of the test's own whose countdown end is handed to the test.
    OBrowserSession& Recorder()
    {
        // Created on first use and then kept, so each command of a test reaches the same session
        // and its recording state.
        if (!recorder_)
        {
            recorder_ = std::make_unique<OBrowserSession>(
                nullptr, *session_->CoreSession(), *session_->GraphicsSession(), *session_->AudioGraph(),
                *session_->OutputCoordinator(), *session_->SourceProviders(), session_->MotionSession(),
                [this](std::uint64_t generation)
                {
                    // Stored before the count goes up, so a test that has seen the new count also
                    // reads the generation belonging to it.
                    generation_ = generation;
                    ++countdownsEnded_;
                    return true;
                },
                [this](Native::Output::RecordingSessionConfig& config)
                { return session_->ProvideOBrowserRecordingConfiguration(config); });
        }
        return *recorder_;
    }

    // The tests use 127 to start a recording, 128 to stop it, 131 to report the end of a
    // countdown, 132 to pause or resume and 133 to move the area. The text a command returns is
    // dropped; tests read the state through RecordingState instead.
    CoreResult Execute(std::uint32_t operation, const std::string& arguments = "{}")
    {
        std::wstring out;
        return Recorder().Execute(operation, 0, Wide(arguments), out, 0);
    }

    // The page shown in the browser view, once its frames reach the graphics session.
    void ShowPage(const std::string& name, const std::string& html)
    {
        // The page has to be written before the browser is sent to it, and the browser has to be
        // open before it can navigate. The wait matters too: without a frame the view has no size
        // to record from.
        WritePage(name, html);
        ASSERT_TRUE(Recorder().Open(false).Succeeded());
        ASSERT_TRUE(Execute(5, "{\"url\":\"" + Page(name) + "\"}").Succeeded());
        // Width and height come packed in one number, and 0 means no frame has arrived yet.
        ASSERT_TRUE(Eventually([&] { return session_->GraphicsSession()->SourceVideoDimensions(L"obrowser") != 0; }))
            << "the browser view never showed a frame";
    }

    // Reads a new snapshot on each call, so a value kept from an earlier call does not follow
    // later changes. The part is returned by value because the parsed state ends with this
    // function.
    Json::JsonValue RecordingState()
    {
        std::wstring out;
        EXPECT_TRUE(Recorder().Snapshot(out, -1).Succeeded());
        const Json::JsonValue state = ParseText(out);
        const Json::JsonValue* recording = state.Find("recording");
        return recording != nullptr ? *recording : Json::JsonValue{};
    }

    std::unique_ptr<OBrowserSession> recorder_;
    // Both are written by the countdown callback while the test body polls them, hence atomic.
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<int> countdownsEnded_{0};
};

// Positions and sizes are ten-thousandths of the view, so 10000 is its full width or height
// whatever its pixel size.
TEST(OBrowserRecordingParts, AnAreaIsRecordedInWholeEvenPixelsOfAtLeastSixtyFour)
{
    struct Case
    {
        std::uint32_t viewWidth, viewHeight;
        std::int64_t x, y, width, height;
        // Null means the area is accepted, and only then are the two recorded sizes compared.
        const wchar_t* refusal;
        std::uint32_t recordedWidth, recordedHeight;
    };
    // 6000 of a 100-pixel view is 60 pixels, under the minimum of 64, while 6400 is exactly 64. A
    // 1281 by 721 view loses its odd pixel each way. 5000 + 5001 passes 10000 and is refused. With
    // the largest 64-bit values the sum of x and width would overflow, and that has to be refused
    // as well.
    const Case cases[] = {
        {100, 100, 0, 0, 6000, 10000, L"oBrowser.capture.areaTooSmall", 0, 0},
        {100, 100, 0, 0, 6400, 10000, nullptr, 64, 100},
        {1281, 721, 0, 0, 10000, 10000, nullptr, 1280, 720},
        {1280, 720, 0, 0, 469, 10000, L"oBrowser.capture.areaTooSmall", 0, 0},
        {1280, 720, 5000, 0, 5001, 10000, L"oBrowser.capture.invalidBounds", 0, 0},
        {1280, 720, 0, 5000, 10000, 5001, L"oBrowser.capture.invalidBounds", 0, 0},
        {1280, 720, -1, 0, 5000, 10000, L"oBrowser.capture.invalidBounds", 0, 0},
        {1280, 720, 0, 0, 0, 10000, L"oBrowser.capture.invalidBounds", 0, 0},
        {1280, 720, 0, 0, 10000, 10000, nullptr, 1280, 720},
        {1280, 720, 9223372036854775807, 0, 9223372036854775807, 10000, L"oBrowser.capture.invalidBounds", 0, 0},
        {0, 720, 0, 0, 10000, 10000, L"oBrowser.capture.invalidBounds", 0, 0},
        {1280, 720, 2500, 2500, 5000, 5000, nullptr, 640, 360},
    };
    for (const Case& c : cases)
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const CoreResult result =
            Recording::RecordedSize(c.viewWidth, c.viewHeight, c.x, c.y, c.width, c.height, width, height);
        if (c.refusal != nullptr)
        {
            // Both kinds of refusal share one code and one message; only the message key tells
            // them apart.
            EXPECT_EQ(result.code, CoreErrorCode::InternalError) << c.width;
            EXPECT_EQ(result.messageKey, c.refusal) << c.width;
            EXPECT_EQ(result.message, L"Select a larger area within the page and try again.");
        }
        else
        {
            ASSERT_TRUE(result.Succeeded()) << c.width;
            EXPECT_EQ(width, c.recordedWidth);
            EXPECT_EQ(height, c.recordedHeight);
        }
    }
    EXPECT_EQ(Recording::RecordingFileName(1700000000123, 42), L"Orvex Recording 1700000000123-42.mp4");
}

TEST(OBrowserRecordingParts, ADownloadTakesASafeNameThatNoFileHoldsYet)
{
    // Separators, reserved characters and control characters each become one underscore, and
    // trailing dots go. A name of only dots and spaces becomes Download. An empty name gives no
    // result, and neither does one of 241 characters: it is refused, not shortened.
    const std::pair<std::wstring, std::optional<std::wstring>> names[] = {
        {L"a/b:c.", L"a_b_c"},
        {L"..  . ", L"Download"},
        {L"x\\y*z?\"<>|\x01.txt", L"x_y_z______.txt"},
        {L"", std::nullopt},
        {std::wstring(240, L'n'), std::wstring(240, L'n')},
        {std::wstring(241, L'n'), std::nullopt},
    };
    for (const auto& [name, clean] : names)
    {
        EXPECT_EQ(Recording::CleanDownloadName(name), clean) << Utf8(name);
    }

    const Orvex::Tests::TemporaryFolder temporary;
    const fs::path folder = temporary.Path();
    // A free name is returned unchanged. Otherwise a number from 1 upwards goes in front of the
    // extension until nothing has that name: with Download and Download (1) present, the answer is
    // Download (2).
    EXPECT_EQ(Recording::FreeDownloadPath(folder, L"Download"), folder / "Download");
    std::ofstream(folder / "Download") << "x";
    std::ofstream(folder / "Download (1)") << "x";
    EXPECT_EQ(Recording::FreeDownloadPath(folder, L"Download"), folder / "Download (2)");
    std::ofstream(folder / "Talk.mp4") << "x";
    EXPECT_EQ(Recording::FreeDownloadPath(folder, L"Talk.mp4"), folder / "Talk (1).mp4");
    fs::create_directories(folder / "Folder");
    EXPECT_EQ(Recording::FreeDownloadPath(folder, L"Folder"), folder / "Folder (1)") << "a folder takes the name too";
}

TEST_F(OBrowserRecording, WithoutAnActiveLayoutOrAUsableAreaNothingIsRecorded)
{
    ShowPage("plain", "<!doctype html><title>plain</title><body style=\"background:#00ff00\"></body>");
    const std::uint64_t size = session_->GraphicsSession()->SourceVideoDimensions(L"obrowser");
    // The upper 32 bits hold the width and the lower 32 bits the height.
    const std::uint32_t viewWidth = static_cast<std::uint32_t>(size >> 32);
    // With at least 128 pixels, an area 60 pixels wide is clearly a part of the view and can be
    // written as a share below 10000.
    ASSERT_GE(viewWidth, 128u);

    // The page is showing and the whole view is a valid area, so the missing layout is the only
    // thing left to refuse.
    const CoreResult noLayout = Execute(127);
    EXPECT_EQ(noLayout.code, CoreErrorCode::NotFound);
    EXPECT_EQ(noLayout.messageKey, L"oBrowser.capture.layoutUnavailable");

    // A width that gives 60 pixels of the view.
    const std::int64_t narrow = (60 * 10000 + viewWidth - 1) / viewWidth;
    // For a view of 1280 pixels the share is 469, and 1280 * 469 / 10000 gives 60 pixels. There is
    // still no layout, so getting an area error shows that the area is checked first.
    EXPECT_EQ(Execute(127, "{\"width\":" + std::to_string(narrow) + "}").messageKey, L"oBrowser.capture.areaTooSmall");
    EXPECT_EQ(Execute(127, R"({"x":5000,"width":5001})").messageKey, L"oBrowser.capture.invalidBounds");
    // Pausing and moving need a recording and are refused without one, while a stop succeeds with
    // nothing to do.
    EXPECT_EQ(Execute(132, R"({"paused":true})").messageKey, L"oBrowser.capture.pauseUnavailable");
    EXPECT_EQ(Execute(133, R"({"x":0,"y":0})").messageKey, L"oBrowser.capture.moveInvalid");
    EXPECT_TRUE(Execute(128).Succeeded()) << "nothing to stop";
    const Json::JsonValue recording = RecordingState();
    EXPECT_EQ(TextOf(recording, "state"), "");
    EXPECT_EQ(Native::Core::OBrowser::Integer(&recording, "id", -1), 0);
    // The render entry has to be present even when idle, holding null, because the pointer from
    // Find is used without a check.
    EXPECT_EQ(recording.Find("render")->Kind(), Json::JsonType::Null);
    EXPECT_FALSE(fs::exists(Downloads()) && !fs::is_empty(Downloads())) << "no file was made";
}

TEST_F(OBrowserRecording, AStopDuringTheCountdownCancelsItAndItsLateEndDoesNothing)
{
    // Gives the session an active layout, without which a start is refused as in the test above.
    ASSERT_TRUE(session_
                    ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                           true, L"", L"", true, false, 0)
                    .Succeeded());
    ShowPage("plain", "<!doctype html><title>plain</title><body style=\"background:#00ff00\"></body>");
    // Stands still until the test moves it. It is atomic because the session reads it through the
    // lambda while the test may change it.
    std::atomic<std::int64_t> now{1'000'000'000'000};
    // Two clocks are at work: the 50 ms pass in real time and trigger the callback, while the
    // deadline is judged by the injected clock. That separates the notice of an end from the end
    // itself.
    Recorder().SetRecordingClockForTesting([&now] { return now.load(); }, std::chrono::milliseconds(50));

    ASSERT_TRUE(Execute(127, R"({"mode":"custom","x":1000,"y":1000,"width":5000,"height":5000})").Succeeded());
    Json::JsonValue recording = RecordingState();
    EXPECT_EQ(TextOf(recording, "state"), "countdown");
    EXPECT_EQ(Native::Core::OBrowser::Integer(&recording, "id", 0), 1);
    EXPECT_EQ(Native::Core::OBrowser::Integer(&recording, "countdown", 0), 1) << "50 ms rounds up to a second";
    EXPECT_TRUE(Native::Core::OBrowser::Boolean(&recording, "custom"));
    EXPECT_EQ(Execute(127).messageKey, L"oBrowser.capture.recordingAlreadyActive");
    // 5000 + 5000 reaches the right edge exactly, so 5001 in the next line is the first position
    // that no longer fits.
    ASSERT_TRUE(Execute(133, R"({"x":5000,"y":0})").Succeeded()) << "a custom area moves during the countdown";
    EXPECT_EQ(Execute(133, R"({"x":5001,"y":0})").messageKey, L"oBrowser.capture.moveInvalid");
    // A move carries a position only; one that also names a width is refused.
    EXPECT_EQ(Execute(133, R"({"x":0,"y":0,"width":100})").messageKey, L"oBrowser.capture.moveInvalid");
    const Json::JsonValue moved = RecordingState();
    // Still 5000, so the two refused moves changed nothing.
    EXPECT_EQ(Native::Core::OBrowser::Integer(&moved, "x", -1), 5000);

    ASSERT_TRUE(Eventually([&] { return countdownsEnded_.load() == 1; }));
    const std::uint64_t generation = generation_;
    const std::string end = "{\"generation\":" + std::to_string(generation) + "}";
    EXPECT_TRUE(Execute(131, end).Succeeded());
    EXPECT_EQ(TextOf(RecordingState(), "state"), "countdown") << "the injected clock has not reached the deadline";
    // Sent with a number one higher than the current countdown's. The command succeeds but has no
    // effect, so an end meant for another countdown can't start this one.
    EXPECT_TRUE(Execute(131, "{\"generation\":" + std::to_string(generation + 1) + "}").Succeeded());
    EXPECT_EQ(TextOf(RecordingState(), "state"), "countdown") << "another generation's end";

    ASSERT_TRUE(Execute(128).Succeeded());
    // Stopping before anything was recorded ends as canceled, not as saved.
    EXPECT_EQ(TextOf(RecordingState(), "state"), "canceled");
    // Puts the clock well past the deadline. From here only the cancellation can explain why the
    // end has no effect.
    now += 10'000'000'000;
    EXPECT_TRUE(Execute(131, end).Succeeded());
    EXPECT_EQ(TextOf(RecordingState(), "state"), "canceled") << "the old countdown's end does nothing";
    // Starting the countdown already configures an output session, so a cancel has to take it out
    // again. An empty list passes too.
    for (const Native::Output::OutputSessionSnapshot& state : session_->OutputCoordinator()->ReadStates())
    {
        EXPECT_NE(state.sessionId, L"obrowser-recording") << "the configured recording was removed";
    }
}

TEST_F(OBrowserRecording, ARecordingOfTheWholeViewLeavesAnMp4WithThePagesPixelsAndSound)
{
    ASSERT_TRUE(session_
                    ->CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                           true, L"", L"", true, false, 0)
                    .Succeeded());
    ShowPage("tone", kRedTonePage);
    const std::uint64_t size = session_->GraphicsSession()->SourceVideoDimensions(L"obrowser");
    // Clearing the lowest bit rounds down to an even number, as the recorded size does: 1281
    // becomes 1280.
    const std::uint32_t viewWidth = static_cast<std::uint32_t>(size >> 32) & ~1u;
    const std::uint32_t viewHeight = static_cast<std::uint32_t>(size & 0xFFFFFFFFu) & ~1u;

    // Without arguments the whole view is recorded: the area is not custom, its width is 10000,
    // and it can't be moved.
    ASSERT_TRUE(Execute(127).Succeeded());
    Json::JsonValue recording = RecordingState();
    EXPECT_EQ(TextOf(recording, "state"), "countdown");
    EXPECT_EQ(Native::Core::OBrowser::Integer(&recording, "countdown", 0), 3);
    EXPECT_FALSE(Native::Core::OBrowser::Boolean(&recording, "custom"));
    EXPECT_EQ(Native::Core::OBrowser::Integer(&recording, "width", 0), 10000);
    EXPECT_EQ(Execute(133, R"({"x":0,"y":0})").messageKey, L"oBrowser.capture.moveInvalid") << "the whole view";

    // The real three seconds pass before the countdown posts its end.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return countdownsEnded_.load() == 1; }));
    // The bound is below three seconds because the measuring begins only after the recording
    // command has returned.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    // This session runs on its own clock, so by now the deadline has passed and the same command
    // that did nothing in the cancel test starts the recording.
    ASSERT_TRUE(Execute(131, "{\"generation\":" + std::to_string(generation_.load()) + "}").Succeeded());
    recording = RecordingState();
    ASSERT_EQ(TextOf(recording, "state"), "recording");
    EXPECT_EQ(recording.Find("render")->Kind(), Json::JsonType::Object);
    // Only a boolean counts; the text is refused and the recording goes on.
    EXPECT_EQ(Execute(132, R"({"paused":"yes"})").messageKey, L"oBrowser.capture.pauseUnavailable");
    EXPECT_TRUE(Execute(132, R"({"paused":false})").Succeeded()) << "resuming a running recording changes nothing";

    // Paused time does not count: the elapsed seconds stand still until the resume.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(Execute(132, R"({"paused":true})").Succeeded());
    ASSERT_TRUE(Execute(132, R"({"paused":true})").Succeeded()) << "a second pause changes nothing";
    recording = RecordingState();
    EXPECT_EQ(TextOf(recording, "state"), "paused");
    // Whole seconds after a sleep of 1.5, so 1 is expected and 2 leaves room for a slow machine.
    const std::int64_t pausedAt = Native::Core::OBrowser::Integer(&recording, "elapsedSeconds", -1);
    EXPECT_GE(pausedAt, 1);
    EXPECT_LE(pausedAt, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    recording = RecordingState();
    // Another 1.5 seconds have passed, yet the count must equal the one read at the start of the
    // pause.
    EXPECT_EQ(Native::Core::OBrowser::Integer(&recording, "elapsedSeconds", -1), pausedAt);
    ASSERT_TRUE(Execute(132, R"({"paused":false})").Succeeded());
    EXPECT_EQ(TextOf(RecordingState(), "state"), "recording");

    std::this_thread::sleep_for(std::chrono::seconds(2));
    recording = RecordingState();
    // 1.5 + 2 seconds of running time give 3. With the pause counted in it would be 5, which the
    // upper bound rules out.
    EXPECT_GE(Native::Core::OBrowser::Integer(&recording, "elapsedSeconds", -1), 3);
    EXPECT_LT(Native::Core::OBrowser::Integer(&recording, "elapsedSeconds", -1), 5) << "the pause is not counted";
    ASSERT_TRUE(Execute(128).Succeeded());
    EXPECT_EQ(TextOf(RecordingState(), "state"), "saved");
    // The state already says saved while the output may still be finishing, so the file must not
    // be read before this wait ends. A session that has left the list counts as finished as well.
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto states = session_->OutputCoordinator()->ReadStates();
            return std::none_of(states.begin(), states.end(),
                                [](const Native::Output::OutputSessionSnapshot& state)
                                {
                                    return state.sessionId == L"obrowser-recording" &&
                                           state.state != Native::Output::OutputSessionState::Stopped;
                                });
        }))
        << "the recording never finished";

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Downloads()))
    {
        files.push_back(entry.path());
    }
    // Has to be fatal, since the code below uses the first entry. It also shows that no second
    // file is left beside the recording.
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(name.rfind("Orvex Recording ", 0), 0u) << name;
    EXPECT_EQ(files[0].extension(), ".mp4");

    // The file name contains spaces, so the path needs quotes to reach the shell as one argument.
    const std::string quoted = "'" + files[0].string() + "'";
    const std::string streams =
        Output("/usr/bin/ffprobe -v error -show_entries stream=codec_type,width,height -of csv=p=0 " + quoted);
    // The probe prints type, width and height on one comma-separated line, so a match ties the
    // size to the video stream.
    EXPECT_NE(streams.find("video," + std::to_string(viewWidth) + "," + std::to_string(viewHeight)),
              std::string::npos)
        << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;

    // The middle pixel of a frame a second in is the page's red.
    const std::string pixel = Output("/usr/bin/ffmpeg -v error -ss 1 -i " + quoted +
                                  " -frames:v 1 -vf crop=2:2:iw/2:ih/2 -f rawvideo -pix_fmt rgb24 -");
    // The crop of 2 by 2 pixels at 3 bytes each gives 12 bytes; the first three are red, green and
    // blue of one pixel. Video coding shifts colours a little, so the limits below are ranges and
    // not exact values.
    ASSERT_GE(pixel.size(), 3u);
    EXPECT_GT(static_cast<unsigned char>(pixel[0]), 200);
    EXPECT_LT(static_cast<unsigned char>(pixel[1]), 60);
    EXPECT_LT(static_cast<unsigned char>(pixel[2]), 60);

    // The tone is in the sound.
    const std::string volume =
        Output("/usr/bin/ffmpeg -v info -i " + quoted + " -vn -af volumedetect -f null - 2>&1 | grep max_volume");
    // The filter reports through the log on standard error, which is why the command redirects it
    // and runs at info level.
    const std::size_t at = volume.find("max_volume: ");
    ASSERT_NE(at, std::string::npos) << volume;
    // 12 is the length of the label, and stod stops at the unit after the number. The page's tone
    // peaks at 30000 of 32767, about -0.8 dB, so -20 leaves room for mixing and coding but still
    // fails on silence.
    EXPECT_GT(std::stod(volume.substr(at + 12)), -20.0) << volume;
}

} // namespace

namespace
{

TEST_F(OBrowserRecording, ARecordingOrADownloadNeedsAFolderItCanUse)
{
    // The collection's assets folder without an active collection is no folder at all.
    SetText(L"oBrowser.preferences", Preferences("\"useCollectionAssetsFolder\":true"));
    // Opened only after the preferences are set. No page is shown and no layout exists, so the
    // refusals below also show that the folder is looked at before either of those.
    ASSERT_TRUE(Recorder().Open(false).Succeeded());
    // Starting a recording and saving a download need the same folder. The download is sent
    // without an id and still gets the folder refusal, so that check comes first.
    for (const std::uint32_t operation : {127u, 130u})
    {
        const CoreResult refused = Execute(operation);
        EXPECT_EQ(refused.code, CoreErrorCode::InternalError) << operation;
        EXPECT_EQ(refused.messageKey, L"oBrowser.capture.targetFolderUnavailable") << operation;
        EXPECT_EQ(refused.message, L"Choose an available download folder in Browser settings.");
    }
    // Closing and opening again between the cases lets each one begin with the preferences just
    // written.
    ASSERT_TRUE(Recorder().Close().Succeeded());

    // A download folder that is a file cannot be made.
    const fs::path file = folder_.Path() / "taken";
    std::ofstream(file) << "x";
    // The parent of this path is a regular file, so no directory can be created below it.
    SetText(L"oBrowser.preferences", Preferences("\"downloadDirectory\":\"" + (file / "sub").string() + "\""));
    ASSERT_TRUE(Recorder().Open(false).Succeeded());
    EXPECT_EQ(Execute(127).messageKey, L"oBrowser.capture.targetFolderCreateFailed");

    // A usable folder is made with its parents; the host's state then names the download.
    const fs::path made = folder_.Path() / "made" / "here";
    SetText(L"oBrowser.preferences", Preferences("\"downloadDirectory\":\"" + made.string() + "\""));
    ASSERT_TRUE(Recorder().Close().Succeeded());
    ASSERT_TRUE(Recorder().Open(false).Succeeded());
    // The answer is about the unknown download and no longer about the folder, so the folder step
    // has passed. The folder stays even though nothing was saved into it.
    EXPECT_EQ(Execute(130, R"({"id":424242,"name":"x.bin"})").messageKey, L"oBrowser.downloadNotFound");
    EXPECT_TRUE(fs::is_directory(made));
}

} // namespace
