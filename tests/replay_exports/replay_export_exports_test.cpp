// The replay export through the runtime's export: the record checked whole before the
// handle, the session's own refusals, and a recorded event exported to a file that
// ffprobe reads frame for frame.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/recording_profile_fixture.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"
#include "tests/replay_exports/ReplayRecordingEndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

// Builds the record the tests start from, one that passes the check made before the handle. Each
// case then changes what it wants refused, so a refusal can be put down to that change alone.
OrvexRuntimeReplayExportArgs ExportRecord()
{
    // Zeroing leaves the id and folder pointers null, the selection count 0, and separate_items,
    // overwrite_existing and reserved 0. Several cases lean on these defaults, such as the one
    // that sets a count of 1 while the ids are still null.
    OrvexRuntimeReplayExportArgs args{};
    args.size = sizeof(args);
    args.scope = 3;
    args.include_audio = 1;
    args.audio_source = 1;
    args.audio_channels = 1;
    return args;
}

// Runs one synchronous export into a freshly reset snapshot and returns the status code with its
// message. On success the snapshot owns its file list, and the caller must dispose it.
Outcome Export(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportArgs& args,
               OrvexRuntimeReplayExportSnapshot& snapshot)
{
    // The reset drops whatever pointers the snapshot held, so a caller that reuses one has to
    // dispose a successful result before it calls again.
    snapshot = OrvexRuntimeReplayExportSnapshot{};
    snapshot.size = sizeof(snapshot);
    return Take(orvex_runtime_replay_export(runtime, &args, &snapshot));
}

// Passes a zero handle with each broken record. Getting the argument message, and not a complaint
// about the handle, shows that the record is checked first.
TEST(ReplayExportExports, ARecordThatBreaksItsContractIsRefusedBeforeTheHandle)
{
    // The first entry is valid, so with a count of 2 the null is found only if the check walks the
    // whole array and does not stop at its first element.
    const char16_t* nullEntry[] = {u"e1", nullptr};
    struct Case
    {
        const char* name;
        // A std::function and not a plain function pointer, because the null id case captures
        // nullEntry and a capturing lambda does not convert to a pointer.
        std::function<void(OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportSnapshot&)> change;
    };
    // Each entry breaks one rule of either the arguments or the snapshot. The flags take 0 or 1,
    // so 2 is the first value past their range, and a snapshot handed in must have no owner yet.
    const Case cases[] = {
        {"size", [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.size = 144; }},
        {"scope 0", [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.scope = 0; }},
        {"scope 7", [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.scope = 7; }},
        {"include audio 2",
         [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.include_audio = 2; }},
        {"overwrite 2",
         [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.overwrite_existing = 2; }},
        {"separate 2",
         [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.separate_items = 2; }},
        {"snapshot size", [](OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportSnapshot& s) { s.size = 56; }},
        {"snapshot owner", [](OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportSnapshot& s) { s.owner = &s; }},
        {"a null selected id",
         [&](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&)
         {
             a.selected_event_ids = nullEntry;
             a.selected_event_id_count = 2;
         }},
        {"a count without ids",
         [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportSnapshot&) { a.selected_event_id_count = 1; }},
    };
    const OrvexRuntimeHandle none{};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplayExportArgs args = ExportRecord();
        OrvexRuntimeReplayExportSnapshot snapshot{};
        // Set before the change runs, so that the snapshot size case can overwrite it.
        snapshot.size = sizeof(snapshot);
        c.change(args, snapshot);
        const Outcome refused = Take(orvex_runtime_replay_export(none, &args, &snapshot));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, u"Replay export arguments are not valid.");
    }
    OrvexRuntimeReplayExportSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    EXPECT_EQ(Take(orvex_runtime_replay_export(none, nullptr, &snapshot)).message,
              u"Replay export arguments are not valid.");
    // A whole record reaches the handle.
    const OrvexRuntimeReplayExportArgs whole = ExportRecord();
    // Only the message is compared. What the empty handle is answered with is left open here, as
    // long as it is not the argument refusal.
    EXPECT_NE(Take(orvex_runtime_replay_export(none, &whole, &snapshot)).message,
              u"Replay export arguments are not valid.");
}

// Adds nothing to its base: it gives these tests a suite name of their own and serves as the base
// of the job fixture further down.
class ReplayPlaybackExportEndToEnd : public ReplayRecordingEndToEnd
{
};

// Uses a live runtime, unlike the test above. Each record is well formed field by field but
// combines values that the export does not accept together, and the exact message is compared.
TEST_F(ReplayPlaybackExportEndToEnd, TheSessionRefusesArgumentsThatDoNotGoTogether)
{
    // The argument record holds raw pointers, so this string and the exports string need to stay
    // alive for the whole loop.
    const std::u16string folder = RecordingFolder();
    SaveSettings(folder);
    const std::u16string exports = U16((std::filesystem::path(database.Folder()) / "exports").string());
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayExportArgs&)> change;
        const char16_t* message;
    };
    // The loop fills in a session folder for each case. Setting collection_id therefore names two
    // sources at once, and setting saved_session_id names a saved session with no collection to
    // look it up in.
    const Case cases[] = {
        {"follow with channels 3-4", [](OrvexRuntimeReplayExportArgs& a) { a.audio_channels = 3; },
         u"Replay export arguments are not valid."},
        {"a collection and a folder", [](OrvexRuntimeReplayExportArgs& a) { a.collection_id = u"c"; },
         u"Replay export arguments are not valid."},
        {"a saved session without a collection", [](OrvexRuntimeReplayExportArgs& a) { a.saved_session_id = u"s"; },
         u"Replay export arguments are not valid."},
        {"reserved", [](OrvexRuntimeReplayExportArgs& a) { a.reserved = 1; },
         u"Replay export arguments are not valid."},
        {"a selection over the limit",
         [](OrvexRuntimeReplayExportArgs& a)
         {
             a.scope = 2;
             // The ids pointer stays null. A count of 1 without ids gets the invalid arguments
             // message, so the other text expected here shows that the size of the selection is
             // judged before the missing array.
             a.selected_event_id_count = 1'000'001;
         },
         u"The Replay export selection is too large."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplayExportArgs args = ExportRecord();
        args.session_directory = folder.c_str();
        args.output_folder = exports.c_str();
        // Runs after the folders are set, since the collection case is wrong only in combination
        // with the session folder.
        c.change(args);
        OrvexRuntimeReplayExportSnapshot snapshot{};
        EXPECT_EQ(Export(runtime, args, snapshot).message, c.message);
        // A refused export leaves nothing to dispose, which is why the loop has no dispose call.
        EXPECT_EQ(snapshot.owner, nullptr);
    }
}

// Records, marks one event, stops, then exports that event. The frame count in the snapshot is
// checked against the frames ffprobe finds in the file, so neither side is taken on its own word.
TEST_F(ReplayPlaybackExportEndToEnd, AMarkedEventExportsToAFileFfprobeReadsFrameForFrame)
{
    SaveSettings(RecordingFolder(), InputsText({{SceneId(), u""}}), 320, 180);
    ASSERT_EQ(Start(1), u"");
    // The wait also ends when the state leaves 3, so a recording that breaks off does not use up
    // the whole timeout. The assertion after it tells the two endings apart. At 30 frames a
    // second, 75 frames are 2.5 seconds, more than the one second marked below.
    ASSERT_TRUE(WaitFor([this] { return Read(1).capturedFrames >= 75 || Read(1).state != 3; }));
    ASSERT_EQ(Read(1).state, 3u);
    OrvexRuntimeReplayEventMarkArgs mark{};
    mark.size = sizeof(mark);
    mark.recorder_kind = 1;
    mark.buffer_id = u"";
    mark.name = u"Goal";
    mark.tag = u"";
    mark.event_list_number = 1;
    mark.duration_seconds = 1;
    mark.time_source = 2;
    OrvexRuntimeOwnedString eventId{};
    const Outcome marked = Take(orvex_runtime_replay_mark_event(runtime, &mark, &eventId));
    ASSERT_EQ(marked.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(marked.message.begin(), marked.message.end());
    // The id is copied out before the owned string is disposed, because the export further down
    // still needs it.
    const std::u16string event = OrvexAbiTest::Text(eventId);
    orvex_runtime_owned_string_dispose(&eventId);
    ASSERT_EQ(Stop(1), u"");

    const std::u16string folder = RecordingFolder();
    const std::filesystem::path exports = std::filesystem::path(database.Folder()) / "exports";
    const std::u16string exportsText = U16(exports.string());
    OrvexRuntimeReplayExportArgs args = ExportRecord();
    args.scope = 2;
    // With scope 2 the event is named here directly, and the selected id list stays empty.
    args.event_id = event.c_str();
    args.session_directory = folder.c_str();
    args.output_folder = exportsText.c_str();
    // The space comes back as an underscore in the file name, so the file expected below is
    // Goal_Replay.mkv.
    args.file_base_name = u"Goal Replay";
    // A file of its own names the event it holds.
    args.separate_items = 1;
    OrvexRuntimeReplayExportSnapshot snapshot{};
    const Outcome exported = Export(runtime, args, snapshot);
    ASSERT_EQ(exported.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(exported.message.begin(), exported.message.end());
    ASSERT_EQ(snapshot.file_count, 1u);
    const OrvexRuntimeReplayExportFileView& file = snapshot.files[0];
    // The view is a pointer with a length, so the string is built from both and does not count on
    // a terminator. It is also a copy that outlives the dispose.
    const std::u16string path(file.file_path.data, file.file_path.length);
    // Each UTF-16 unit is narrowed to one char, which keeps the path intact as long as it is plain
    // ASCII.
    EXPECT_EQ(std::filesystem::path(std::string(path.begin(), path.end())), exports / "Goal_Replay.mkv");
    EXPECT_EQ(std::u16string(file.event_id.data, file.event_id.length), event);
    // One marked second at 30 frames a second gives 30. This is a lower bound, while the
    // comparisons with the total and with ffprobe are exact.
    EXPECT_GE(file.video_frame_count, 30u) << "at least the marked second";
    EXPECT_EQ(snapshot.total_video_frame_count, file.video_frame_count);
    const std::vector<double> frames = Orvex::Tests::Replay::VideoFrameTimes(exports / "Goal_Replay.mkv");
    EXPECT_EQ(frames.size(), file.video_frame_count);
    const std::vector<std::string> streams = Orvex::Tests::Replay::Streams(exports / "Goal_Replay.mkv");
    // The record asks for audio, so a second stream is expected beside the video. Only the codec
    // of the first one is pinned.
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], "h264,video");
    // Must come before the next Export, which would overwrite the pointers. The dispose clears the
    // files but keeps the size, so the record can be handed in again.
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.files, nullptr);

    // The same export again refuses to replace the file unless asked to.
    EXPECT_NE(Export(runtime, args, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The refused call above handed out no files, so the snapshot is free to be used again without
    // a dispose. The successful one needs its own.
    args.overwrite_existing = 1;
    EXPECT_EQ(Export(runtime, args, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
}

} // namespace

namespace
{

// Makes the record shared by the get and cancel calls. It keeps the collection pointer as given,
// so the caller's string must outlive the call. Null leaves the lookup to the job id alone.
OrvexRuntimeReplayExportJobArgs JobRecord(std::uint64_t jobId, const char16_t* collectionId = nullptr)
{
    OrvexRuntimeReplayExportJobArgs args{};
    args.size = sizeof(args);
    args.job_id = jobId;
    args.collection_id = collectionId;
    return args;
}

// A copy of a job snapshot that stays valid after the snapshot is disposed. When the call fails
// only the outcome is filled in, and the other fields keep their zero or empty defaults.
struct Job
{
    Outcome outcome;
    std::uint64_t id = 0;
    // The tests below see 1 for a queued job, 3 for a completed one and 5 for a canceled one.
    // Values under 3 count as not ended, and 0 means no state was read.
    std::uint32_t state = 0;
    std::uint64_t completedFiles = 0;
    std::uint64_t totalFiles = 0;
    std::uint32_t percent = 0;
    std::u16string text;
    std::u16string currentFile;
    std::uint32_t errorCode = 0;
    std::vector<std::filesystem::path> files;
    std::uint64_t videoFrames = 0;
};

// The API call that produces the status is made in the caller's argument list, so the snapshot is
// already filled when this body runs. It copies the content, disposes the snapshot and checks that
// the dispose left it reusable.
Job Read(OrvexRuntimeStatus status, OrvexRuntimeReplayExportJobSnapshot& snapshot)
{
    Job job;
    job.outcome = Take(status);
    if (job.outcome.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        EXPECT_EQ(snapshot.owner, nullptr) << "a failure hands out nothing";
        return job;
    }
    // The views point at data the snapshot owns, so they are turned into strings before the
    // dispose below.
    const auto text = [](const OrvexRuntimeTextView& view) { return std::u16string(view.data, view.length); };
    job.id = snapshot.job_id;
    job.state = snapshot.state;
    job.completedFiles = snapshot.completed_files;
    job.totalFiles = snapshot.total_files;
    job.percent = snapshot.progress_percent;
    job.text = text(snapshot.status_text);
    job.currentFile = text(snapshot.current_file_path);
    job.errorCode = snapshot.error_code;
    for (std::uint64_t i = 0; i < snapshot.file_count; ++i)
    {
        const std::u16string path = text(snapshot.files[i].file_path);
        job.files.emplace_back(std::string(path.begin(), path.end()));
    }
    job.videoFrames = snapshot.total_video_frame_count;
    // Placed after the last copy. Reading a view or a file entry past this point would use
    // released memory.
    orvex_runtime_replay_export_job_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);
    return job;
}

// Returns the job as it stood when the start call answered, not its result. Later states have to
// be fetched with GetJob.
Job StartJob(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportArgs& args)
{
    OrvexRuntimeReplayExportJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    return Read(orvex_runtime_replay_start_export_job(runtime, &args, &snapshot), snapshot);
}

// The scope is matched against the job's collection id. A scope that does not fit is answered just
// like an unknown job id.
Job GetJob(OrvexRuntimeHandle runtime, std::uint64_t jobId, const char16_t* scope = nullptr)
{
    const OrvexRuntimeReplayExportJobArgs args = JobRecord(jobId, scope);
    OrvexRuntimeReplayExportJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    return Read(orvex_runtime_replay_get_export_job(runtime, &args, &snapshot), snapshot);
}

// The same idea as for the synchronous export, over three entry points: start shares that export's
// argument message, while get and cancel have a message of their own.
TEST(ReplayExportJobExports, RecordsThatBreakTheirContractAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    {
        SCOPED_TRACE("start");
        struct Case
        {
            const char* name;
            std::function<void(OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportJobSnapshot&)> change;
        };
        const Case cases[] = {
            {"scope 7", [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportJobSnapshot&) { a.scope = 7; }},
            {"size", [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportJobSnapshot&) { a.size = 148; }},
            {"separate 2",
             [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportJobSnapshot&) { a.separate_items = 2; }},
            {"the export's snapshot size",
             [](OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportJobSnapshot& s) { s.size = 64; }},
            {"snapshot owner",
             [](OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportJobSnapshot& s) { s.owner = &s; }},
            {"a count without ids",
             [](OrvexRuntimeReplayExportArgs& a, OrvexRuntimeReplayExportJobSnapshot&)
             { a.selected_event_id_count = 1; }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            OrvexRuntimeReplayExportArgs args = ExportRecord();
            OrvexRuntimeReplayExportJobSnapshot snapshot{};
            snapshot.size = sizeof(snapshot);
            c.change(args, snapshot);
            const Outcome refused = Take(orvex_runtime_replay_start_export_job(none, &args, &snapshot));
            EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(refused.message, u"Replay export arguments are not valid.");
        }
        const OrvexRuntimeReplayExportArgs whole = ExportRecord();
        OrvexRuntimeReplayExportJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_NE(Take(orvex_runtime_replay_start_export_job(none, &whole, &snapshot)).message,
                  u"Replay export arguments are not valid.");
    }
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayExportJobArgs&)> change;
    };
    // Job ids begin at 1, so 0 can never name a job and is refused as an argument, not reported as
    // a job that was not found.
    const Case cases[] = {
        {"job id 0", [](OrvexRuntimeReplayExportJobArgs& a) { a.job_id = 0; }},
        {"reserved", [](OrvexRuntimeReplayExportJobArgs& a) { a.reserved = 1; }},
        {"size 24", [](OrvexRuntimeReplayExportJobArgs& a) { a.size = 24; }},
        {"size 40", [](OrvexRuntimeReplayExportJobArgs& a) { a.size = 40; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplayExportJobArgs args = JobRecord(1);
        c.change(args);
        OrvexRuntimeReplayExportJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        const Outcome read = Take(orvex_runtime_replay_get_export_job(none, &args, &snapshot));
        EXPECT_EQ(read.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(read.message, u"Replay export job arguments are not valid.");
        // The same broken record goes through cancel as well, so the two entry points cannot drift
        // apart in what they accept.
        const Outcome cancel = Take(orvex_runtime_replay_cancel_export_job(none, &args));
        EXPECT_EQ(cancel.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(cancel.message, u"Replay export job arguments are not valid.");
    }
    const OrvexRuntimeReplayExportJobArgs args = JobRecord(1);
    OrvexRuntimeReplayExportJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    EXPECT_EQ(Take(orvex_runtime_replay_get_export_job(none, nullptr, &snapshot)).message,
              u"Replay export job arguments are not valid.");
    EXPECT_EQ(Take(orvex_runtime_replay_get_export_job(none, &args, nullptr)).message,
              u"Replay export job arguments are not valid.");
    // The wrong size goes in here only for the next call. It is put back before the whole records
    // are tried, or those would be refused for the snapshot.
    snapshot.size = 152;
    EXPECT_EQ(Take(orvex_runtime_replay_get_export_job(none, &args, &snapshot)).message,
              u"Replay export job arguments are not valid.");
    EXPECT_EQ(Take(orvex_runtime_replay_cancel_export_job(none, nullptr)).message,
              u"Replay export job arguments are not valid.");
    // Whole records reach the handle.
    snapshot.size = sizeof(snapshot);
    EXPECT_NE(Take(orvex_runtime_replay_get_export_job(none, &args, &snapshot)).message,
              u"Replay export job arguments are not valid.");
    EXPECT_NE(Take(orvex_runtime_replay_cancel_export_job(none, &args)).message,
              u"Replay export job arguments are not valid.");
}

// Two events recorded through the runtime, exported one file each by background jobs.
class ReplayExportJobEndToEnd : public ReplayPlaybackExportEndToEnd
{
protected:
    // Has to run first in each test of this fixture, because it fills the two strings that
    // JobArgs, ClipIds and AddItem point into. An ASSERT that fails in here leaves this method
    // only, and the test body carries on.
    void RecordTwoEvents()
    {
        SaveSettings(RecordingFolder(), InputsText({{SceneId(), u""}}), 320, 180);
        ASSERT_EQ(Start(1), u"");
        // 110 frames at 30 a second are about 3.7 seconds, which covers the three seconds that
        // each mark asks for.
        ASSERT_TRUE(WaitFor([this] { return Read(1).capturedFrames >= 110 || Read(1).state != 3; }));
        ASSERT_EQ(Read(1).state, 3u);
        // Both marks are made one right after the other, so their spans largely overlap. Each
        // still counts as a full event of about 90 frames when it is exported.
        for (const char16_t* name : {u"First", u"Second"})
        {
            OrvexRuntimeReplayEventMarkArgs mark{};
            mark.size = sizeof(mark);
            mark.recorder_kind = 1;
            mark.buffer_id = u"";
            mark.name = name;
            mark.tag = u"";
            mark.event_list_number = 1;
            mark.duration_seconds = 3;
            mark.time_source = 2;
            OrvexRuntimeOwnedString eventId{};
            ASSERT_EQ(Code(orvex_runtime_replay_mark_event(runtime, &mark, &eventId)), ORVEX_RUNTIME_STATUS_SUCCESS);
            // The ids are not kept: the tests reach the events through the scope of the export or
            // through the catalog.
            orvex_runtime_owned_string_dispose(&eventId);
        }
        ASSERT_EQ(Stop(1), u"");
        folder = RecordingFolder();
        exportsText = U16(Exports().string());
    }

    std::filesystem::path Exports() const { return std::filesystem::path(database.Folder()) / "exports"; }

    // Every event of the recording, one file each.
    OrvexRuntimeReplayExportArgs JobArgs() const
    {
        // The record points into the fixture's folder and exportsText, so it is valid only while
        // the fixture lives and those strings are not assigned again.
        OrvexRuntimeReplayExportArgs args = ExportRecord();
        args.scope = 3;
        args.session_directory = folder.c_str();
        args.output_folder = exportsText.c_str();
        args.file_base_name = u"Job";
        args.separate_items = 1;
        // Several jobs of one test use the same base name in the same folder. Without this flag
        // the files of an earlier job would stand in the way, as the repeated synchronous export
        // shows.
        args.overwrite_existing = 1;
        return args;
    }

    // Polls until the job ends and returns the last reading. If the wait times out, the
    // expectation fails and the job returned is still an unfinished one.
    Job WaitForEnd(std::uint64_t jobId)
    {
        Job job;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                job = GetJob(runtime, jobId);
                // A failed read ends the wait too, so a job that can no longer be found shows up
                // at once and not after the full timeout.
                return job.outcome.code != ORVEX_RUNTIME_STATUS_SUCCESS || job.state >= 3;
            }));
        return job;
    }

    // A saved fade of the active collection that playlist items can name.
    void SaveFade(const char16_t* name, std::uint32_t durationMs)
    {
        // Held in a local because the record stores only its pointer, which must last until the
        // create call.
        const std::u16string collection = ActiveCollectionId();
        OrvexRuntimeCoreSavedSceneTransitionMutationArgs args{};
        args.size = sizeof(args);
        args.collectionId = collection.c_str();
        args.name = name;
        args.transitionKind = 2;
        args.durationMs = durationMs;
        args.easing = 1;
        args.direction = 1;
        args.swipeIn = 1;
        args.color = u"#FF000000";
        args.switchPoint = 0.5;
        args.lumaWipeName = u"Linear Horizontal";
        args.lumaSoftness = 0.03;
        args.shader.preset = 1;
        args.shader.swapBackgroundColor = u"#FF000000";
        args.shader.pageColor = u"#FFFFFFFF";
        args.browser.url = u"https://example.com/";
        args.browser.localFilePath = u"";
        args.browser.customCss = u"";
        args.browser.frameRate = 30;
        args.browser.pagePermissionLevel = 1;
        args.browser.transitionPointPercent = 50.0;
        args.browser.audioVolumePercent = 100.0;
        args.stingerPointType = 1;
        // The nested record carries a size of its own, apart from the size of the outer one.
        args.move.size = sizeof(args.move);
        args.isActive = 1;
        const Outcome created = Take(orvex_runtime_core_create_saved_scene_transition(runtime, &args));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS)
            << std::string(created.message.begin(), created.message.end());
    }

    // The clip ids of the recording's events, in catalog order.
    std::vector<std::u16string> ClipIds()
    {
        OrvexRuntimeReplayCatalogQuery query{};
        query.size = sizeof(query);
        query.session_directory = folder.c_str();
        OrvexRuntimeReplayCatalogSnapshot catalog{};
        catalog.size = sizeof(catalog);
        // An EXPECT, since an ASSERT needs a method that returns void. After a failure the zeroed
        // catalog normally gives an empty list, which the caller's check of the clip count
        // catches.
        EXPECT_EQ(Code(orvex_runtime_replay_get_catalog(runtime, &query, &catalog)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::vector<std::u16string> clips;
        for (std::uint64_t i = 0; i < catalog.clip_count; ++i)
        {
            clips.emplace_back(catalog.clips[i].clip_id.data, catalog.clips[i].clip_id.length);
        }
        orvex_runtime_replay_catalog_snapshot_dispose(&catalog);
        return clips;
    }

    // Appends one clip to a playlist, naming its transition by name and not by id. The order of
    // the calls is the order in which the items play.
    void AddItem(const char16_t* playlistId, const std::u16string& clipId, const char16_t* transition)
    {
        OrvexRuntimeReplayCatalogMutationArgs add{};
        add.size = sizeof(add);
        add.session_directory = folder.c_str();
        add.operation = 7;
        add.scope = 1;
        add.playlist_id = playlistId;
        add.source_clip_id = clipId.c_str();
        add.enabled = 1;
        // Normal speed, so an item contributes as many frames as its clip and the frame arithmetic
        // in the playlist test holds.
        add.speed_percent = 100;
        add.transition_name = transition;
        add.audio_level_percent = 100.0;
        OrvexRuntimeOwnedString item{};
        const Outcome added = Take(orvex_runtime_replay_mutate_catalog(runtime, &add, &item));
        ASSERT_EQ(added.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(added.message.begin(), added.message.end());
        orvex_runtime_owned_string_dispose(&item);
    }

    // Empty until RecordTwoEvents has stopped the recording.
    std::u16string folder;
    std::u16string exportsText;
};

// Follows a job from queued to complete, tries a second start and lookups that must miss while it
// is under way, and then checks that a new start takes its place.
TEST_F(ReplayExportJobEndToEnd, AJobWritesTheFilesInTheBackgroundAndStaysReadableUntilTheNextStart)
{
    RecordTwoEvents();
    const Job started = StartJob(runtime, JobArgs());
    ASSERT_EQ(started.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(started.outcome.message.begin(), started.outcome.message.end());
    // The runtime is new for this test, so its first job gets the first id.
    EXPECT_EQ(started.id, 1u);
    EXPECT_EQ(started.state, 1u);
    EXPECT_EQ(started.text, u"Replay export is queued.");

    // One job at a time: a start while it is queued or running changes nothing.
    const Job second = StartJob(runtime, JobArgs());
    // This depends on the first job not having ended yet, so nothing slow should be put between
    // the two starts.
    EXPECT_EQ(second.outcome.code, ORVEX_RUNTIME_STATUS_CONFLICT);
    EXPECT_EQ(second.outcome.message, u"Replay export is already running.");
    // Id 2 does not exist yet, and id 1 exists but not under the collection named here. Both get
    // the same answer from get and from cancel.
    for (const auto& [id, scope] : {std::pair<std::uint64_t, const char16_t*>{2, nullptr}, {1, u"another"}})
    {
        const Job missing = GetJob(runtime, id, scope);
        EXPECT_EQ(missing.outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
        EXPECT_EQ(missing.outcome.message, u"Replay export was not found.");
        const OrvexRuntimeReplayExportJobArgs cancel = JobRecord(id, scope);
        EXPECT_EQ(Take(orvex_runtime_replay_cancel_export_job(runtime, &cancel)).message,
                  u"Replay export was not found.");
    }

    const Job done = WaitForEnd(1);
    ASSERT_EQ(done.state, 3u) << std::string(done.text.begin(), done.text.end());
    EXPECT_EQ(done.text, u"Replay export complete.");
    EXPECT_EQ(done.errorCode, 0u);
    EXPECT_EQ(done.percent, 100u);
    EXPECT_EQ(done.completedFiles, 2u);
    EXPECT_EQ(done.totalFiles, 2u);
    ASSERT_EQ(done.files.size(), 2u);
    // Once the job has ended, the current file stays at the last one written.
    EXPECT_EQ(std::filesystem::path(std::string(done.currentFile.begin(), done.currentFile.end())), done.files[1]);
    std::uint64_t decoded = 0;
    for (const std::filesystem::path& file : done.files)
    {
        EXPECT_EQ(file.parent_path(), Exports());
        // Adds up the frames ffprobe finds in each file, to be compared exactly with the total the
        // job reports.
        decoded += Orvex::Tests::Replay::VideoFrameTimes(file).size();
    }
    // Two events of 3 seconds at 30 frames a second: 2 x 90 = 180.
    EXPECT_GE(done.videoFrames, 180u) << "two marked spans of three seconds";
    EXPECT_EQ(decoded, done.videoFrames);
    // The empty scope matches any job, the job's own collection id (none here) only it.
    EXPECT_EQ(GetJob(runtime, 1, u"").state, 3u);

    // A finished job is replaced by the next start, whose id is the next one.
    const Job next = StartJob(runtime, JobArgs());
    ASSERT_EQ(next.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(next.id, 2u);
    // Only the latest job is kept, so a result that is still needed must be read before the next
    // start.
    EXPECT_EQ(GetJob(runtime, 1).outcome.message, u"Replay export was not found.");
    EXPECT_EQ(WaitForEnd(2).state, 3u);
}

// Covers two ways to end a job early: a cancel, after which the job can still be read, and a
// shutdown, after which only the files on disk are left to judge by.
TEST_F(ReplayExportJobEndToEnd, ACancelEndsTheJobCanceledAndAShutdownStopsARunningOne)
{
    RecordTwoEvents();
    const Job started = StartJob(runtime, JobArgs());
    ASSERT_EQ(started.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const OrvexRuntimeReplayExportJobArgs cancel = JobRecord(started.id);
    // Success means that the request was taken, not that the job has stopped. The next read still
    // finds it unfinished, with the canceling text.
    ASSERT_EQ(Code(orvex_runtime_replay_cancel_export_job(runtime, &cancel)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const Job canceling = GetJob(runtime, started.id);
    // The text below exists only while the job is winding down. If the job had already ended, this
    // stops the test with a message that says so.
    ASSERT_LE(canceling.state, 2u) << "the job ended before its cancel";
    EXPECT_EQ(canceling.text, u"Canceling Replay export.");
    const Job canceled = WaitForEnd(started.id);
    EXPECT_EQ(canceled.state, 5u);
    EXPECT_EQ(canceled.text, u"Replay export was canceled.");
    EXPECT_EQ(canceled.errorCode, 8u);
    // An event already written may remain listed, but the job must not have got through both.
    EXPECT_LT(canceled.files.size(), 2u);
    // Cancelling an ended job succeeds and changes nothing.
    EXPECT_EQ(Code(orvex_runtime_replay_cancel_export_job(runtime, &cancel)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(GetJob(runtime, started.id).state, 5u);

    // A job still writing when the runtime goes is stopped at its next check instead of
    // writing the rest.
    std::filesystem::remove_all(Exports());
    // The export folder was removed just before, so the files counted at the end can only come
    // from this job.
    const Job running = StartJob(runtime, JobArgs());
    ASSERT_EQ(running.outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(running.id, started.id + 1);
    // Waits for the job to leave the queue, so that the shutdown meets one that has started and
    // not one that never ran.
    ASSERT_TRUE(WaitFor([&] { return GetJob(runtime, running.id).state != 1; }));
    // The destroy hands the session to the drain, which runs its shutdown.
    Code(orvex_runtime_destroy(&runtime));
    // The files are counted only after the drain has succeeded. Counting earlier could miss a file
    // that the job was still going to write.
    ASSERT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::size_t written = 0;
    std::error_code error;
    // The error code form does not throw when the folder is missing, which happens if the job
    // stopped before creating it. The loop then has no entries and the count stays 0.
    for (const auto& entry : std::filesystem::directory_iterator(Exports(), error))
    {
        written += entry.path().extension() == ".mkv" ? 1 : 0;
    }
    EXPECT_LT(written, 2u) << "the second file was written after the shutdown";
}

// Exports the same two items first as separate files and then as one. The difference between the
// two frame totals is the overlap made by the fade.
TEST_F(ReplayExportJobEndToEnd, APlaylistWrittenAsOneFileRunsTheTransitionsItsItemsName)
{
    RecordTwoEvents();
    SaveFade(u"Replay Fade", 500);
    const std::vector<std::u16string> clips = ClipIds();
    ASSERT_EQ(clips.size(), 2u);
    // This playlist is used by its fixed id without being created here.
    const char16_t* playlist = u"replay-playlist-default-1";
    AddItem(playlist, clips[0], u"None");
    // Written in lower case although the fade was saved as Replay Fade, so the lookup by name has
    // to ignore case. The transition set on the second item is the one that joins it to the first.
    AddItem(playlist, clips[1], u"replay fade");

    OrvexRuntimeReplayExportArgs args = ExportRecord();
    args.scope = 4;
    args.playlist_id = playlist;
    args.session_directory = folder.c_str();
    args.output_folder = exportsText.c_str();
    args.overwrite_existing = 1;
    // One file per item has nothing to go between: the items' own frames.
    args.separate_items = 1;
    args.file_base_name = u"Items";
    OrvexRuntimeReplayExportSnapshot snapshot{};
    const Outcome separate = Export(runtime, args, snapshot);
    ASSERT_EQ(separate.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(separate.message.begin(), separate.message.end());
    ASSERT_EQ(snapshot.file_count, 2u);
    // Read before the dispose, as the reference for the joined file.
    const std::uint64_t itemFrames = snapshot.total_video_frame_count;
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);

    args.separate_items = 0;
    args.file_base_name = u"Reel";
    const Outcome joined = Export(runtime, args, snapshot);
    ASSERT_EQ(joined.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(joined.message.begin(), joined.message.end());
    ASSERT_EQ(snapshot.file_count, 1u);
    // 500 ms at 30 frames a second: the second item starts 15 frames before the first ends.
    EXPECT_EQ(snapshot.total_video_frame_count + 15, itemFrames);
    // The 15 is added to the shorter side and not subtracted from the longer, which keeps unsigned
    // numbers from wrapping. With items of 90 frames each, 180 separate frames become 165 in the
    // reel.
    EXPECT_EQ(Orvex::Tests::Replay::VideoFrameTimes(Exports() / "Reel.mkv").size() + 15, itemFrames);
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
}

// Here the source is a collection and the target a recording profile, which supplies both the
// folder and the container. The file name is generated, so the test checks its shape and not a
// fixed text.
TEST_F(ReplayExportJobEndToEnd, ACatalogExportWritesToItsRecordingProfilesFolderUnderAFreshName)
{
    RecordTwoEvents();
    const std::u16string collection = ActiveCollectionId();
    const std::u16string profile =
        OrvexAbiTest::UpsertRecordingProfile(runtime, collection, u"Replay archive", exportsText, u"mp4");
    ASSERT_FALSE(profile.empty());
    OrvexRuntimeReplayExportArgs args = ExportRecord();
    args.scope = 3;
    // The session folder and output folder stay null in this mode. A collection together with a
    // session folder is refused.
    args.collection_id = collection.c_str();
    args.output_profile_id = profile.c_str();
    OrvexRuntimeReplayExportSnapshot snapshot{};
    const Outcome exported = Export(runtime, args, snapshot);
    ASSERT_EQ(exported.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(exported.message.begin(), exported.message.end());
    // separate_items is still 0, so both events go into a single file.
    ASSERT_EQ(snapshot.file_count, 1u);
    const std::u16string path(snapshot.files[0].file_path.data, snapshot.files[0].file_path.length);
    const std::filesystem::path file(std::string(path.begin(), path.end()));
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
    EXPECT_EQ(file.parent_path(), Exports());
    // The profile's container, not the export's default.
    EXPECT_EQ(file.extension(), ".mp4");
    const std::string stem = file.stem().string();
    // The prefix is 13 characters long, so the whole stem has 13 + 32 = 45.
    ASSERT_EQ(stem.size(), std::string("ReplayExport_").size() + 32) << stem;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(stem.rfind("ReplayExport_", 0), 0u);
    // Starts at index 13, right behind the prefix, and looks for a character that is not a
    // hexadecimal digit. Finding none means that all 32 are.
    EXPECT_EQ(stem.find_first_not_of("0123456789abcdefABCDEF", 13), std::string::npos) << stem;
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    // The host names nothing of the target in this mode.
    args.file_base_name = u"Mine";
    EXPECT_EQ(Export(runtime, args, snapshot).message, u"Replay export arguments are not valid.");
    // Cleared so that the next refusal can come only from the profile id.
    args.file_base_name = nullptr;
    // Nor a profile of any other kind or collection.
    args.output_profile_id = u"output-profile-elsewhere";
    const Outcome unknown = Export(runtime, args, snapshot);
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(unknown.message, u"Replay export profile is unavailable.");
}

} // namespace
