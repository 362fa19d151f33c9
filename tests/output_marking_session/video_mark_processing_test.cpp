// Keeping and cutting out marked ranges of recordings through the export, on clips and
// growing recordings that the tests make with the system's ffmpeg.

#include "orvex/runtime/media.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/VideoMarkProcessing.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "tests/output_marking_session/MarkProcessingSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/plan/FfmpegToolPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;

// Runs the video mark export through its ABI call and through the helpers below it, and checks
// status codes, message texts, file names, durations and what is left in the folders. A kind 1
// request keeps the marked range and a kind 2 request cuts it out. The fixture registers a session
// behind a runtime handle, builds request records and takes ownership of what a call returns;
// ffprobe then measures the result independently of the export. Some tests stop before any
// processing, by using an unresolvable handle or by only building the ffmpeg argument list, while
// others cut real clips or a recording that is still being written.
constexpr wchar_t kInvalid[] = L"Video processing request is invalid.";

// A status copied into plain values, so it stays readable after the ABI's own memory has been
// released.
struct Answer
{
    std::uint32_t code = 0;
    std::wstring text;
};

Answer Take(OrvexRuntimeStatus status)
{
    Answer answer{status.code, {}};
    if (status.message.data != nullptr)
    {
        // The text has to be copied before the status is disposed below, because the message
        // belongs to the status. A status without a message leaves the text empty.
        answer.text = Abi::FromAbiText(std::u16string_view(status.message.data, status.message.length));
    }
    DisposeRuntimeStatus(status);
    return answer;
}

using Testing::Reports;

std::vector<fs::path> Entries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        entries.push_back(entry.path().filename());
    }
    // Directory iteration has no fixed order, so the names are sorted to compare as a list. A
    // space sorts before an underscore and '-' before '.', which is why "Show_1...-1.mov" is
    // expected ahead of "Show_1....mov".
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What the system's ffprobe prints for the entries, as CSV without keys.
std::string Probed(const fs::path& path, std::vector<std::wstring> selection)
{
    Platform::Process::ProcessRunRequest request;
    request.executable = "/usr/bin/ffprobe";
    request.workingDirectory = path.parent_path();
    request.arguments = {L"-v", L"error"};
    request.arguments.insert(request.arguments.end(), selection.begin(), selection.end());
    request.arguments.insert(request.arguments.end(), {L"-of", L"csv=p=0", path.wstring()});
    request.timeoutMilliseconds = 60'000;
    std::string text;
    // Output may arrive in several chunks, so each is appended. The callback refers to the local
    // text, which is read only after Run has returned.
    request.standardOutput = [&](std::span<const std::uint8_t> chunk)
    { text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    if (Platform::Process::Run(request).status != Platform::Process::ProcessRunStatus::Completed)
    {
        // A failed probe gives the same empty text as a probe that finds nothing, so an expected
        // empty answer needs another check that the file can be read at all.
        return {};
    }
    // The line end is dropped so that callers can compare with exact text such as "h264,80,46".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
        text.pop_back();
    }
    return text;
}

// The container's duration in seconds as the system's ffprobe reads it; 0 when unknown.
double ProbedSeconds(const fs::path& path)
{
    const std::string text = Probed(path, {L"-show_entries", L"format=duration"});
    double seconds = 0.0;
    // Text that does not start with a number, such as ffprobe's "N/A", fails to parse and becomes
    // 0. The parser ignores the locale, so the decimal point is read the same everywhere.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() ? seconds : 0.0;
}

// Gives each test a folder, a session without any table rows and a handle that resolves to that
// session, plus helpers that fill request records and release returned memory.
class VideoMarkProcessingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(Folder());
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{}, ApplicationSessionTables{});
        // Creation takes two steps: the token from the reservation is what CreateRuntimeHandle
        // needs to register the session.
        std::uint64_t token = 0;
        ASSERT_TRUE(ReserveRuntimeCreation(token).Succeeded());
        ASSERT_TRUE(CreateRuntimeHandle(session_, handle_, token).Succeeded());
    }
    void TearDown() override
    {
        // The handle goes first and then the test's own reference, so that draining, with a limit
        // of 60 seconds, waits for a runtime that nothing here still holds.
        DestroyRuntimeHandle(handle_);
        session_.reset();
        EXPECT_TRUE(DrainRetiringRuntime(60000).Succeeded());
    }

    // The space and the apostrophe are deliberate test material: any step that writes these paths
    // into text has to quote them properly.
    fs::path Folder() const { return folder_.Path() / "Today's clips"; }

    // A clip with a key frame every 2 s, with a tone when `audio`.
    void MakeClip(const fs::path& path, int seconds, bool audio = false)
    {
        // The 2 s key frame spacing explains the 2.1 s tolerance on copied cuts below, because a
        // stream copy can only begin on a key frame.
        Testing::MakeTestClip(path, seconds, 2, audio);
    }

    OrvexRuntimeVideoMarkProcessingArgs Args(const std::u16string& source, std::uint32_t kind, double in, double out)
    {
        // The record stores a bare pointer, so the text is kept in a member that outlives it. A
        // later call with a different source replaces the text that earlier records point at.
        source_ = source;
        // Zeroing leaves the optional fields off: no callback, not growing, and no output folder,
        // in which case the result lands beside the source.
        OrvexRuntimeVideoMarkProcessingArgs args{};
        args.struct_size = sizeof(args);
        args.kind = kind;
        args.source_path = source_.c_str();
        args.mark_in_seconds = in;
        args.mark_out_seconds = out;
        return args;
    }

    std::u16string Utf16(const fs::path& path) const
    {
        // Each byte becomes one UTF-16 unit, which is right only for ASCII paths.
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

    // The call's answer and the path it returned (empty on failure).
    Answer Process(const OrvexRuntimeVideoMarkProcessingArgs& args, std::wstring& output,
                   const OrvexRuntimeOutputMarkExportSettings* settings = nullptr)
    {
        // The string starts with values the call would not produce, so the size of 32 expected
        // afterwards proves that the call filled the record in itself, on failure as well as on
        // success.
        OrvexRuntimeOwnedString path{};
        path.size = 99;
        path.length = 7;
        // Without settings the request goes through the public entry point; with settings it goes
        // to the inner function, which takes them as an extra argument.
        const Answer answer =
            Take(settings == nullptr ? orvex_runtime_media_process_video_mark_area(ToAbiHandle(handle_), &args, &path)
                                     : ProcessVideoMarkArea(ToAbiHandle(handle_), &args, &path, settings));
        EXPECT_EQ(path.size, 32u);
        output = path.data == nullptr ? std::wstring() : Abi::FromAbiText(std::u16string_view(path.data, path.length));
        // Success and a returned path must come together: an error with a path, or a success
        // without one, fails the test that called.
        EXPECT_EQ(answer.code == 0, !output.empty()) << std::string(answer.text.begin(), answer.text.end());
        // The path has been copied into output by now, so the ABI's memory can be released.
        DisposeOwnedString(path);
        return answer;
    }

    Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    RuntimeHandle handle_;
    std::u16string source_;
};

TEST_F(VideoMarkProcessingTest, RecordsAreCheckedBeforeTheHandle)
{
    // A handle that never resolves: a refused record answers before it is looked at.
    const OrvexRuntimeHandle stale{};
    // Both pointers are null, and the text is the one about the output, so the place for the
    // result is checked before the request.
    EXPECT_EQ(Take(orvex_runtime_media_process_video_mark_area(stale, nullptr, nullptr)).text,
              L"Video processing output could not be returned.");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A record of 64 bytes with kind 1, marks at 1 and 2 and growing 0 is acceptable, and the rows
    // depart from it. Size must match exactly, growing is 0 or 1 and goes only with kind 1, and
    // the marks must be finite, not negative and in strict order, so 2 and 2 is refused.
    const struct
    {
        const char* name;
        std::uint32_t size;
        std::uint32_t kind;
        bool source;
        double in;
        double out;
        std::uint32_t growing;
    } cases[] = {
        {"size 63", 63, 1, true, 1, 2, 0},        {"size 65", 65, 1, true, 1, 2, 0},
        {"no source", 64, 1, false, 1, 2, 0},     {"kind 3", 64, 3, true, 1, 2, 0},
        {"growing trim", 64, 2, true, 1, 2, 1},   {"growing 2", 64, 1, true, 1, 2, 2},
        {"negative in", 64, 1, true, -0.5, 2, 0}, {"equal marks", 64, 1, true, 2, 2, 0},
        {"NaN in", 64, 1, true, nan, 2, 0},       {"infinite out", 64, 2, true, 1, INFINITY, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeVideoMarkProcessingArgs args = Args(u"/r/a.mov", c.kind, c.in, c.out);
        // Args has filled in the right size, so the row's size has to be written after it.
        args.struct_size = c.size;
        args.growing_source = c.growing;
        if (!c.source)
        {
            args.source_path = nullptr;
        }
        OrvexRuntimeOwnedString path{};
        const Answer answer = Take(orvex_runtime_media_process_video_mark_area(stale, &args, &path));
        EXPECT_EQ(answer.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(answer.text, kInvalid);
        // Even a refused request leaves a well-formed empty string behind, with its size set and
        // no data.
        EXPECT_EQ(path.size, 32u);
        EXPECT_EQ(path.data, nullptr);
    }

    // Limits on the optional settings, tested at their edges: 240 frames per second passes and 241
    // does not. All zeros is valid and means defaults, but half a pair is not, such as a width
    // without a height or a numerator without a denominator.
    const struct
    {
        const char* name;
        void (*fill)(OrvexRuntimeOutputMarkExportSettings&);
        bool accepted;
    } settings[] = {
        {"width without height", [](OrvexRuntimeOutputMarkExportSettings& s) { s.width = 1920; }, false},
        {"241 frames per second",
         [](OrvexRuntimeOutputMarkExportSettings& s)
         {
             s.frame_rate_numerator = 241;
             s.frame_rate_denominator = 1;
         },
         false},
        {"numerator over zero", [](OrvexRuntimeOutputMarkExportSettings& s) { s.frame_rate_numerator = 30; }, false},
        {"quality 52", [](OrvexRuntimeOutputMarkExportSettings& s) { s.quality = 52; }, false},
        {"nine channels", [](OrvexRuntimeOutputMarkExportSettings& s) { s.audio_channels = 9; }, false},
        {"container 4", [](OrvexRuntimeOutputMarkExportSettings& s) { s.container = 4; }, false},
        {"240 frames per second",
         [](OrvexRuntimeOutputMarkExportSettings& s)
         {
             s.frame_rate_numerator = 240;
             s.frame_rate_denominator = 1;
         },
         true},
        {"defaults", [](OrvexRuntimeOutputMarkExportSettings&) {}, true},
    };
    for (const auto& c : settings)
    {
        SCOPED_TRACE(c.name);
        const OrvexRuntimeVideoMarkProcessingArgs args = Args(u"/r/a.mov", 1, 1, 2);
        OrvexRuntimeOwnedString path{};
        OrvexRuntimeOutputMarkExportSettings filled{};
        c.fill(filled);
        const Answer answer = Take(ProcessVideoMarkArea(stale, &args, &path, &filled));
        // No row can succeed, because the handle resolves to nothing. What tells an accepted
        // record from a refused one is the text: an accepted one gets past the check and fails
        // later with a different message.
        EXPECT_EQ(answer.text == kInvalid, !c.accepted);
        EXPECT_NE(answer.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    }
}

TEST_F(VideoMarkProcessingTest, AKeptRangeGetsANameOfItsOwnBesideTheSource)
{
    const fs::path source = Folder() / "Show 1.mov";
    MakeClip(source, 24);
    // Marks at 12.5 and 20 ask for 7.5 s. With key frames every 2 s a copy can start at 12 and
    // come out near 8 s, which the tolerance below allows.
    OrvexRuntimeVideoMarkProcessingArgs args = Args(Utf16(source), 1, 12.5, 20);
    Reports reports;
    args.progress_callback = &Reports::Record;
    args.progress_context = &reports;
    std::wstring first;
    ASSERT_EQ(Process(args, first).code, 0u);
    // The space in the stem becomes an underscore, and the marks appear in whole milliseconds,
    // 12.5 s as 12500.
    EXPECT_EQ(fs::path(first), Folder() / "Show_1.keep-mark-12500-20000.mov");
    EXPECT_GT(fs::file_size(first), 0u);
    EXPECT_NEAR(ProbedSeconds(first), 7.5, 2.1);
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_EQ(reports.percents.front(), 0);
    EXPECT_EQ(reports.percents.back(), 100);
    EXPECT_EQ(reports.texts.front(), u"Processing video...");

    std::wstring second;
    // The same request again does not overwrite the first result; the name gets "-1" before its
    // extension.
    ASSERT_EQ(Process(args, second).code, 0u);
    EXPECT_EQ(fs::path(second), Folder() / "Show_1.keep-mark-12500-20000-1.mov");
    // The complete listing also shows that no working folder stays behind beside the source.
    EXPECT_EQ(Entries(Folder()), (std::vector<fs::path>{"Show 1.mov", "Show_1.keep-mark-12500-20000-1.mov",
                                                        "Show_1.keep-mark-12500-20000.mov"}));
}

TEST_F(VideoMarkProcessingTest, NamesKeepTheSourceStemSafeAndItsExtension)
{
    // The name is built from the cleaned stem, the kind, both marks in milliseconds and an
    // extension. In "...mov" the stem is "..", which leaves nothing usable, so "video" stands in.
    // Marks round to the nearest millisecond: 0.0004 s gives 0 and 1.0006 s gives 1001. A source
    // without an extension gets .mp4, and an extension passed by the caller wins over the source's
    // own.
    const struct
    {
        const char* source;
        std::uint32_t kind;
        double in;
        double out;
        const wchar_t* extension;
        const char* expected;
    } cases[] = {
        {"Show 1.mov", 1, 12.5, 20, L"", "Show_1.keep-mark-12500-20000.mov"},
        {"...mov", 2, 0.0004, 1.0006, L"", "video.trim-mark-0-1001.mov"},
        {"a&b.v1", 1, 1, 2, L"", "a_b.keep-mark-1000-2000.v1"},
        {"clip", 1, 1, 2, L"", "clip.keep-mark-1000-2000.mp4"},
        {"clip.mov", 1, 1, 2, L"webm", "clip.keep-mark-1000-2000.webm"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        // The function only works out a name here and the expected files do not exist, so no
        // numbered suffix appears.
        EXPECT_EQ(UniqueMarkedVideoOutputPath(Folder(), Folder() / c.source, c.kind, c.in, c.out, c.extension),
                  Folder() / c.expected);
    }
    const fs::path made = UniqueMarkedVideoTemporaryFolder(Folder());
    ASSERT_FALSE(made.empty());
    // The function creates the folder as well as naming it, so the second call below has to come
    // up with another name.
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(made.filename().string().rfind(".orvex-video-mark-", 0), 0u);
    EXPECT_NE(UniqueMarkedVideoTemporaryFolder(Folder()), made);
}

TEST_F(VideoMarkProcessingTest, TrimsRunOnceAtAnEndAndInThreeStagesInside)
{
    const fs::path source = Folder() / "Show.mov";
    MakeClip(source, 60);
    Reports reports;
    // Cutting 20 to 30 out of 60 s leaves a piece on either side, 0 to 20 and 30 to 60, which are
    // joined into 50 s.
    OrvexRuntimeVideoMarkProcessingArgs middle = Args(Utf16(source), 2, 20, 30);
    middle.progress_callback = &Reports::Record;
    middle.progress_context = &reports;
    std::wstring output;
    ASSERT_EQ(Process(middle, output).code, 0u);
    EXPECT_EQ(fs::path(output), Folder() / "Show.trim-mark-20000-30000.mov");
    EXPECT_NEAR(ProbedSeconds(output), 50, 2.1);
    // Each stage starts at its base; the whole never goes back.
    std::vector<double> starts;
    for (std::size_t i = 0; i < reports.texts.size(); ++i)
    {
        // A change of text marks a new stage, so the percentage is noted only there. The first
        // stage begins at 0, the second at 35 and the last at 70.
        if (i == 0 || reports.texts[i] != reports.texts[i - 1])
        {
            starts.push_back(reports.percents[i]);
        }
        if (i > 0)
        {
            EXPECT_GE(reports.percents[i], reports.percents[i - 1]);
        }
    }
    EXPECT_EQ(starts, (std::vector<double>{0, 35, 70}));
    EXPECT_EQ(reports.percents.back(), 100);
    EXPECT_EQ(reports.texts.back(), u"Finalizing processed video...");
    EXPECT_EQ(Entries(Folder()), (std::vector<fs::path>{"Show.mov", "Show.trim-mark-20000-30000.mov"}));

    // Record adds to what is there, so the reports of the first run are cleared before the next.
    reports = {};
    // A range that touches the start leaves a single piece, 5 to 60, so one run is enough. That
    // shows in the one text that all its reports carry.
    OrvexRuntimeVideoMarkProcessingArgs head = Args(Utf16(source), 2, 0, 5);
    head.progress_callback = &Reports::Record;
    head.progress_context = &reports;
    ASSERT_EQ(Process(head, output).code, 0u);
    EXPECT_NEAR(ProbedSeconds(output), 55, 2.1);
    for (const std::u16string& text : reports.texts)
    {
        EXPECT_EQ(text, u"Processing video...");
    }
    // The range reaches the end of the clip, so what is kept is the first 50 s. This request has
    // no progress callback, which is allowed.
    ASSERT_EQ(Process(Args(Utf16(source), 2, 50, 60), output).code, 0u);
    EXPECT_NEAR(ProbedSeconds(output), 50, 2.1);
}

TEST_F(VideoMarkProcessingTest, RangesAndPlacesThatCannotBeProcessedAreNamed)
{
    const fs::path source = Folder() / "Show.mov";
    MakeClip(source, 60);
    const fs::path file = Folder() / "not a folder";
    {
        // The inner block closes the stream, so the file has its content before the cases use it.
        std::ofstream(file) << "x";
    }
    // The records point into these strings, so they live outside the loop.
    const std::u16string fileFolder = Utf16(file);
    const std::u16string missingFolder = Utf16(Folder() / "gone");
    // Ranges that do not fit the clip answer with code 1, and a missing source or output folder
    // with code 4. A trim to 59.9999995 would leave half a microsecond and counts as removing
    // everything. The last row has no text because only its failure matters, not the wording.
    const struct
    {
        const char* name;
        std::u16string source;
        std::uint32_t kind;
        double in;
        double out;
        const std::u16string* folder;
        std::uint32_t code;
        const wchar_t* text;
    } cases[] = {
        {"whole trim", Utf16(source), 2, 0, 60, nullptr, 1,
         L"Video mark processing trim range would remove the entire input."},
        {"nearly whole trim", Utf16(source), 2, 0, 59.9999995, nullptr, 1,
         L"Video mark processing trim range would remove the entire input."},
        {"in at the end", Utf16(source), 1, 60, 61, nullptr, 1,
         L"Video mark processing Mark In is outside the input duration."},
        {"missing source", Utf16(Folder() / "gone.mov"), 1, 1, 2, nullptr, 4,
         L"Video mark processing input file was not found."},
        {"source is a folder", Utf16(Folder()), 1, 1, 2, nullptr, 4,
         L"Video mark processing input file was not found."},
        {"folder is a file", Utf16(source), 1, 1, 2, &fileFolder, 4,
         L"Video mark processing output folder was not found."},
        {"folder is missing", Utf16(source), 1, 1, 2, &missingFolder, 4,
         L"Video mark processing output folder was not found."},
        {"not a video", Utf16(file), 1, 1, 2, nullptr, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeVideoMarkProcessingArgs args = Args(c.source, c.kind, c.in, c.out);
        if (c.folder != nullptr)
        {
            // Rows without a folder leave this null, so their output would go beside the source
            // and show up in the listing at the end.
            args.output_folder = c.folder->c_str();
        }
        std::wstring output;
        const Answer answer = Process(args, output);
        if (c.text == nullptr)
        {
            EXPECT_NE(answer.code, 0u);
            continue;
        }
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.text, c.text);
    }
    // None of the failed requests left a file or a working folder behind.
    EXPECT_EQ(Entries(Folder()), (std::vector<fs::path>{"Show.mov", "not a folder"}));
}

TEST_F(VideoMarkProcessingTest, AMiddleTrimWithExportSettingsPublishesTheJoinedFile)
{
    const fs::path source = Folder() / "Show.mov";
    MakeClip(source, 30);
    const fs::path elsewhere = folder_.Path() / "exports";
    fs::create_directories(elsewhere);
    const std::u16string folder = Utf16(elsewhere);
    // Cutting 10 to 16 out of 30 s leaves 24 s in two pieces, so this takes the route with a join
    // while settings are in force.
    OrvexRuntimeVideoMarkProcessingArgs args = Args(Utf16(source), 2, 10, 16);
    args.output_folder = folder.c_str();
    OrvexRuntimeOutputMarkExportSettings settings{};
    // Container 2 gives the result the .mkv extension, although the source is a .mov.
    settings.container = 2;
    std::wstring output;
    ASSERT_EQ(Process(args, output, &settings).code, 0u);
    EXPECT_EQ(fs::path(output), elsewhere / "Show.trim-mark-10000-16000.mkv");
    EXPECT_NEAR(ProbedSeconds(output), 24, 2.1);
    // Only the joined file reaches the chosen folder; the two pieces it was made from do not stay
    // there.
    EXPECT_EQ(Entries(elsewhere), (std::vector<fs::path>{"Show.trim-mark-10000-16000.mkv"}));
}

// The staged tools folder the export runs from.
fs::path StagedTools()
{
    fs::path tools;
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns a path.
    EXPECT_TRUE(
        Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), tools).Succeeded());
    return tools;
}

using Arguments = std::vector<std::wstring>;

// Whether `part` stands in `arguments` as consecutive arguments.
bool Holds(const Arguments& arguments, const Arguments& part)
{
    // The match has to be unbroken and in order, so a test can pin where an option stands, such as
    // -ss before or after -i. An empty part counts as found.
    return std::search(arguments.begin(), arguments.end(), part.begin(), part.end()) != arguments.end();
}

TEST_F(VideoMarkProcessingTest, ExportPlansFollowTheSettingsAndKeepWhatTheCallKeeps)
{
    const fs::path source = Folder() / "Show.mov";
    MakeClip(source, 2, true);
    const fs::path target = Folder() / "out.mp4";
    const std::wstring input = source.wstring();
    // The probe's numbering: MPEG-4 part 2 video and AAC audio, a minute long.
    Media::MediaProbeResult probe;
    // The duration is made up: the clip on disk lasts 2 s. Marks at 55 and 60 therefore work only
    // because the plan goes by the probe it is given, and no plan here is ever run.
    probe.durationNanoseconds = 60'000'000'000;
    probe.streams.resize(2);
    probe.streams[0].streamKind = 1;
    probe.streams[0].codecKind = static_cast<Media::MediaCodecKind>(23);
    probe.streams[1].streamKind = 2;
    probe.streams[1].codecKind = static_cast<Media::MediaCodecKind>(7);

    using Fill = void (*)(OrvexRuntimeOutputMarkExportSettings&);
    // Each row lists argument runs that must appear and single arguments that must not. A copy
    // seeks before -i, to a key frame, while re-encoding puts -ss after -i to cut at the exact
    // frame. Times have three decimals: 1.2344 becomes 1.234, and the length 2.2656 becomes 2.266.
    // A length of 0.4 ms would round to zero and is raised to 0.001. A trim at the start needs
    // only -ss, and one at the end only -t.
    const struct
    {
        const char* name;
        std::uint32_t kind;
        double in;
        double out;
        Fill fill;
        std::vector<Arguments> held;
        std::vector<std::wstring> absent;
    } cases[] = {
        {"defaults copy the range, seeking on the input",
         1,
         1.2344,
         3.5,
         [](OrvexRuntimeOutputMarkExportSettings&) {},
         {{L"-ss", L"1.234", L"-noaccurate_seek", L"-i", input},
          {L"-t", L"2.266"},
          {L"-c:v", L"copy"},
          {L"-c:a", L"copy"},
          {L"-map", L"0:v:0"},
          {L"-avoid_negative_ts", L"make_zero"},
          {L"-movflags", L"+faststart"}},
         {}},
        {"an encoder mode re-encodes with the platform's H.264",
         1,
         1.2344,
         3.5,
         [](OrvexRuntimeOutputMarkExportSettings& s) { s.encoder_mode = 2; },
         {{L"-i", input, L"-ss", L"1.234", L"-t", L"2.266"}, {L"-c:v", L"libx264", L"-preset", L"veryfast"}},
         {L"-noaccurate_seek"}},
        {"picture, rate and quality",
         1,
         1,
         2,
         [](OrvexRuntimeOutputMarkExportSettings& s)
         {
             // The size and the rate are set as full pairs, since half a pair is refused. A
             // denominator of 1 is left out of the argument, so 30 over 1 becomes "30".
             s.video_codec = 1;
             s.width = 80;
             s.height = 46;
             s.frame_rate_numerator = 30;
             s.frame_rate_denominator = 1;
             s.quality = 30;
         },
         {{L"-vf", L"scale=80:46"}, {L"-r", L"30"}, {L"-crf", L"30"}},
         {}},
        {"mov keeps fast start",
         1,
         1,
         2,
         [](OrvexRuntimeOutputMarkExportSettings& s) { s.container = 1; },
         {{L"-movflags", L"+faststart"}},
         {}},
        {"mkv has no fast start",
         1,
         1,
         2,
         [](OrvexRuntimeOutputMarkExportSettings& s) { s.container = 2; },
         {},
         {L"-movflags"}},
        {"audio codec 6 is none",
         1,
         1,
         2,
         [](OrvexRuntimeOutputMarkExportSettings& s) { s.audio_codec = 6; },
         {{L"-an"}},
         {L"-c:a"}},
        {"audio codec 1 is AAC",
         1,
         1,
         2,
         [](OrvexRuntimeOutputMarkExportSettings& s)
         {
             // Bitrate is given in kilobits and gets a "k" suffix, while sample rate and channel
             // count are passed on as plain numbers.
             s.audio_codec = 1;
             s.audio_bitrate_kbps = 96;
             s.audio_sample_rate = 44'100;
             s.audio_channels = 1;
         },
         {{L"-c:a", L"aac", L"-b:a", L"96k", L"-ar", L"44100", L"-ac", L"1"}},
         {}},
        {"marks under a millisecond apart keep one",
         1,
         1,
         1.0004,
         [](OrvexRuntimeOutputMarkExportSettings&) {},
         {{L"-t", L"0.001"}},
         {}},
        {"a trim from the start keeps what follows the range",
         2,
         0,
         5,
         [](OrvexRuntimeOutputMarkExportSettings&) {},
         {{L"-ss", L"5.000", L"-noaccurate_seek", L"-i"}},
         {L"-t"}},
        {"a trim to the end keeps what precedes the range",
         2,
         55,
         60,
         [](OrvexRuntimeOutputMarkExportSettings&) {},
         {{L"-i", input, L"-t", L"55.000"}},
         {L"-ss"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const OrvexRuntimeVideoMarkProcessingArgs args = Args(Utf16(source), c.kind, c.in, c.out);
        // Zeroed settings are the defaults, so a row states only what it changes.
        OrvexRuntimeOutputMarkExportSettings settings{};
        c.fill(settings);
        Tools::Media::FfmpegToolPlan plan;
        const Answer answer =
            Take(BuildOutputMarkExportPlan(args, settings, probe, StagedTools(), source, target, plan));
        ASSERT_EQ(answer.code, 0u) << std::string(answer.text.begin(), answer.text.end());
        ASSERT_FALSE(plan.arguments.empty());
        // Never over an existing file, progress on standard error, the target last.
        EXPECT_TRUE(Holds(plan.arguments, {L"-n", L"-hide_banner", L"-nostdin", L"-progress", L"pipe:2"}));
        EXPECT_EQ(plan.arguments.back(), target.wstring());
        for (const Arguments& part : c.held)
        {
            // The first argument of the missing run is printed, to tell the runs of one row apart.
            EXPECT_TRUE(Holds(plan.arguments, part)) << std::string(part.front().begin(), part.front().end());
        }
        for (const std::wstring& argument : c.absent)
        {
            EXPECT_EQ(std::count(plan.arguments.begin(), plan.arguments.end(), argument), 0)
                << std::string(argument.begin(), argument.end());
        }
    }

    // A refused plan answers with the plan's own text (a user's words, free of codec
    // names): code 1 for a wrong choice, 8 for tools that are not all there; the plan
    // is left as it was.
    const OrvexRuntimeVideoMarkProcessingArgs args = Args(Utf16(source), 1, 1, 2);
    OrvexRuntimeOutputMarkExportSettings proRes{};
    proRes.video_codec = 4;
    Tools::Media::FfmpegToolPlan plan;
    // The marker argument shows whether a refused call wrote to the plan.
    plan.arguments = {L"untouched"};
    Answer refused = Take(BuildOutputMarkExportPlan(args, proRes, probe, StagedTools(), source, target, plan));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.text, L"Check the selected options and try again.");
    EXPECT_EQ(plan.arguments, Arguments{L"untouched"});

    const fs::path halfTools = folder_.Path() / "half-tools";
    fs::create_directories(halfTools);
    // The folder holds a file named ffmpeg and nothing else, so the set of tools is incomplete.
    std::ofstream(halfTools / "ffmpeg") << "#!/bin/sh\n";
    OrvexRuntimeOutputMarkExportSettings vp9{};
    // Container, codec and the .webm target agree with each other, so the refusal comes from the
    // tools and answers with code 8 instead of 1.
    vp9.container = 3;
    vp9.video_codec = 3;
    refused = Take(BuildOutputMarkExportPlan(args, vp9, probe, halfTools, source, Folder() / "out.webm", plan));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(refused.text, UiMessage(L"native.FfmpegToolPlan.c568f8e39cc1"));
    EXPECT_EQ(plan.arguments, Arguments{L"untouched"});
}

TEST_F(VideoMarkProcessingTest, AnExportWithSettingsPublishesOnlyItsCheckedClip)
{
    const fs::path source = Folder() / "Show.mov";
    MakeClip(source, 12, true);
    const fs::path elsewhere = folder_.Path() / "exports";
    fs::create_directories(elsewhere);
    const std::u16string folder = Utf16(elsewhere);

    // Re-encoded into an MP4 of its own size, with the progress of one run.
    OrvexRuntimeVideoMarkProcessingArgs keep = Args(Utf16(source), 1, 2, 6);
    keep.output_folder = folder.c_str();
    Reports reports;
    keep.progress_callback = &Reports::Record;
    keep.progress_context = &reports;
    // The size and codec force a re-encode. The container is left at its default, and with
    // settings that gives .mp4 even though the source is a .mov; without settings the source's
    // extension is kept.
    OrvexRuntimeOutputMarkExportSettings h264{};
    h264.video_codec = 1;
    h264.width = 80;
    h264.height = 46;
    h264.audio_codec = 6;
    std::wstring output;
    ASSERT_EQ(Process(keep, output, &h264).code, 0u);
    EXPECT_EQ(fs::path(output), elsewhere / "Show.keep-mark-2000-6000.mp4");
    EXPECT_EQ(Probed(output, {L"-select_streams", L"v:0", L"-show_entries", L"stream=codec_name,width,height"}),
              "h264,80,46");
    // Audio codec 6 leaves no audio stream, so the answer is empty. The video check just above
    // shows that the file can be probed, so the empty text is not a failed probe.
    EXPECT_EQ(Probed(output, {L"-select_streams", L"a", L"-show_entries", L"stream=codec_name"}), "");
    // Re-encoding can cut between key frames, so the tolerance here is 0.3 s instead of the 2.1 s
    // used for copies.
    EXPECT_NEAR(ProbedSeconds(output), 4, 0.3);
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_EQ(reports.percents.front(), 0);
    EXPECT_EQ(reports.percents.back(), 100);
    for (const std::u16string& text : reports.texts)
    {
        EXPECT_EQ(text, u"Processing video...");
    }

    // A trim from the start with settings keeps what follows the range.
    OrvexRuntimeVideoMarkProcessingArgs head = Args(Utf16(source), 2, 0, 5);
    head.output_folder = folder.c_str();
    OrvexRuntimeOutputMarkExportSettings mkv{};
    mkv.container = 2;
    ASSERT_EQ(Process(head, output, &mkv).code, 0u);
    EXPECT_EQ(fs::path(output), elsewhere / "Show.trim-mark-0-5000.mkv");
    EXPECT_NEAR(ProbedSeconds(output), 7, 2.1);

    // A plan the settings cannot make leaves nothing behind.
    OrvexRuntimeOutputMarkExportSettings proRes{};
    proRes.video_codec = 4;
    const Answer refused = Process(keep, output, &proRes);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.text, L"Check the selected options and try again.");
    // The listing holds just the two earlier results, so the refused export added neither a file
    // nor a working folder.
    EXPECT_EQ(Entries(elsewhere), (std::vector<fs::path>{"Show.keep-mark-2000-6000.mp4", "Show.trim-mark-0-5000.mkv"}));
}

// Writes a fragmented MP4 in real time until stopped.
class GrowingRecording
{
public:
    explicit GrowingRecording(const fs::path& path)
        : thread_(
              [this, path]
              {
                  Platform::Process::ProcessRunRequest request;
                  request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
                  request.workingDirectory = path.parent_path();
                  // The -re option feeds the generated picture at its own speed, so one second of
                  // video takes one second to write. With 25 frames per second and a key frame
                  // every 25, a new fragment starts each second, and the empty header written at
                  // the start makes the file readable while it grows.
                  request.arguments = {L"-hide_banner",
                                       L"-v",
                                       L"error",
                                       L"-re",
                                       L"-f",
                                       L"lavfi",
                                       L"-i",
                                       L"testsrc=size=160x90:rate=25:duration=300",
                                       L"-g",
                                       L"25",
                                       L"-c:v",
                                       L"mpeg4",
                                       L"-flush_packets",
                                       L"1",
                                       L"-movflags",
                                       L"frag_keyframe+empty_moov+default_base_moof",
                                       L"-f",
                                       L"mp4",
                                       path.wstring()};
                  // The limit is longer than the 300 s of video, so the process ends by itself or
                  // by cancellation before it is reached.
                  request.timeoutMilliseconds = 400'000;
                  request.isCancelled = [this] { return stop_.load(); };
                  Platform::Process::Run(request);
              })
    {
    }
    ~GrowingRecording()
    {
        // The flag has to be set before the join, or the join would wait for the full 300 s
        // recording to finish.
        stop_.store(true);
        thread_.join();
    }

private:
    // Declared before the thread because members are initialized in order: the thread starts at
    // once and its cancel check reads this flag.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(VideoMarkProcessingTest, AGrowingRecordingGivesOnlyWhatIsWritten)
{
    const fs::path source = Folder() / "Live.mp4";
    // As a local object it also stops the writer when an assertion leaves the test early.
    GrowingRecording recording(source);
    double written = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The file may not exist yet, and until its first fragments are written it may have no
    // readable duration; both count as 0. The wait ends at 3 s of material or after two minutes.
    while ((written = fs::exists(source) ? ProbedSeconds(source) : 0.0) < 3.0 &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GE(written, 3.0) << "the recording did not grow";

    std::wstring output;
    // The out mark lies a minute past what was just measured, which a writer running in real time
    // cannot have reached.
    OrvexRuntimeVideoMarkProcessingArgs ahead = Args(Utf16(source), 1, 1, written + 60);
    ahead.growing_source = 1;
    const Answer refused = Process(ahead, output);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.text, L"This part of the recording is still being written. Wait a moment and try again.");

    // The range ends at 2.5 s, inside the 3 s already seen on disk, so it can be exported while
    // the recording goes on.
    OrvexRuntimeVideoMarkProcessingArgs writtenRange = Args(Utf16(source), 1, 0.5, 2.5);
    writtenRange.growing_source = 1;
    ASSERT_EQ(Process(writtenRange, output).code, 0u);
    EXPECT_EQ(fs::path(output), Folder() / "Live.keep-mark-500-2500.mp4");
    // The range is 2 s long, and the result may fall short of it by 0.12 s.
    EXPECT_GE(ProbedSeconds(output), 1.88);
    EXPECT_EQ(Entries(Folder()), (std::vector<fs::path>{"Live.keep-mark-500-2500.mp4", "Live.mp4"}));
}

TEST_F(VideoMarkProcessingTest, AGrowingRecordingsShortClipIsNotPublished)
{
    // A recording whose container already counts 6 s while its pictures stop after 2 s,
    // as a recording does whose last part is not written yet: a range of 3 s to 5.9 s
    // passes the first look, and the clip then proves to hold far less than the range.
    const fs::path source = Folder() / "Live.mkv";
    // At 25 frames per second the filter keeps the 50 frames before 2 s and the single frame at 6
    // s. The vfr mode leaves the gap as it is instead of filling it with repeated frames, so the
    // container still counts 6.04 s.
    Testing::RunTestFfmpeg(folder_.Path(), {L"-f", L"lavfi", L"-i", L"testsrc=size=160x90:rate=25:duration=6.04",
                                            L"-vf", L"select='lt(t\\,2)+gte(t\\,6)'", L"-fps_mode", L"vfr", L"-g",
                                            L"50", L"-c:v", L"mpeg4", source.wstring()});
    ASSERT_NEAR(ProbedSeconds(source), 6.04, 0.05);

    OrvexRuntimeVideoMarkProcessingArgs args = Args(Utf16(source), 1, 3, 5.9);
    args.growing_source = 1;
    std::wstring output;
    const Answer refused = Process(args, output);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.text, L"This part of the recording is still being written. Wait a moment and try again.");
    // The clip that turned out too short is gone, and only the recording remains.
    EXPECT_EQ(Entries(Folder()), (std::vector<fs::path>{"Live.mkv"}));

    // The same range of a finished file is what it is: published as written.
    args.growing_source = 0;
    ASSERT_EQ(Process(args, output).code, 0u);
    // The range is 2.9 s, so anything under 2.78 s is more than 0.12 s short. The clip is just
    // that, which confirms that the refusal above came from the growing flag and not from a
    // different cut.
    EXPECT_LT(ProbedSeconds(output), 5.9 - 3 - 0.12);
}

} // namespace
} // namespace Orvex::Native::Runtime
