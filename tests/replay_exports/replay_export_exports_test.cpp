// The replay export through the runtime's export: the record checked whole before the
// handle, the session's own refusals, and a recorded event exported to a file that
// ffprobe reads frame for frame.

#include "orvex/runtime/replay.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"
#include "tests/replay_exports/ReplayRecordingEndToEnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

OrvexRuntimeReplayExportArgs ExportRecord()
{
    OrvexRuntimeReplayExportArgs args{};
    args.size = sizeof(args);
    args.scope = 3;
    args.include_audio = 1;
    args.audio_source = 1;
    args.audio_channels = 1;
    return args;
}

Outcome Export(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportArgs& args,
               OrvexRuntimeReplayExportSnapshot& snapshot)
{
    snapshot = OrvexRuntimeReplayExportSnapshot{};
    snapshot.size = sizeof(snapshot);
    return Take(orvex_runtime_replay_export(runtime, &args, &snapshot));
}

TEST(ReplayExportExports, ARecordThatBreaksItsContractIsRefusedBeforeTheHandle)
{
    const char16_t* nullEntry[] = {u"e1", nullptr};
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayExportArgs&, OrvexRuntimeReplayExportSnapshot&)> change;
    };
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
    EXPECT_NE(Take(orvex_runtime_replay_export(none, &whole, &snapshot)).message,
              u"Replay export arguments are not valid.");
}

class ReplayPlaybackExportEndToEnd : public ReplayRecordingEndToEnd
{
};

TEST_F(ReplayPlaybackExportEndToEnd, TheSessionRefusesArgumentsThatDoNotGoTogether)
{
    const std::u16string folder = RecordingFolder();
    SaveSettings(folder);
    const std::u16string exports = U16((std::filesystem::path(database.Folder()) / "exports").string());
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayExportArgs&)> change;
        const char16_t* message;
    };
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
        c.change(args);
        OrvexRuntimeReplayExportSnapshot snapshot{};
        EXPECT_EQ(Export(runtime, args, snapshot).message, c.message);
        EXPECT_EQ(snapshot.owner, nullptr);
    }
}

TEST_F(ReplayPlaybackExportEndToEnd, AMarkedEventExportsToAFileFfprobeReadsFrameForFrame)
{
    SaveSettings(RecordingFolder(), InputsText({{SceneId(), u""}}), 320, 180);
    ASSERT_EQ(Start(1), u"");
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
    const std::u16string event = OrvexAbiTest::Text(eventId);
    orvex_runtime_owned_string_dispose(&eventId);
    ASSERT_EQ(Stop(1), u"");

    const std::u16string folder = RecordingFolder();
    const std::filesystem::path exports = std::filesystem::path(database.Folder()) / "exports";
    const std::u16string exportsText = U16(exports.string());
    OrvexRuntimeReplayExportArgs args = ExportRecord();
    args.scope = 2;
    args.event_id = event.c_str();
    args.session_directory = folder.c_str();
    args.output_folder = exportsText.c_str();
    args.file_base_name = u"Goal Replay";
    // A file of its own names the event it holds.
    args.separate_items = 1;
    OrvexRuntimeReplayExportSnapshot snapshot{};
    const Outcome exported = Export(runtime, args, snapshot);
    ASSERT_EQ(exported.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(exported.message.begin(), exported.message.end());
    ASSERT_EQ(snapshot.file_count, 1u);
    const OrvexRuntimeReplayExportFileView& file = snapshot.files[0];
    const std::u16string path(file.file_path.data, file.file_path.length);
    EXPECT_EQ(std::filesystem::path(std::string(path.begin(), path.end())), exports / "Goal_Replay.mkv");
    EXPECT_EQ(std::u16string(file.event_id.data, file.event_id.length), event);
    EXPECT_GE(file.video_frame_count, 30u) << "at least the marked second";
    EXPECT_EQ(snapshot.total_video_frame_count, file.video_frame_count);
    const std::vector<double> frames = Orvex::Tests::Replay::VideoFrameTimes(exports / "Goal_Replay.mkv");
    EXPECT_EQ(frames.size(), file.video_frame_count);
    const std::vector<std::string> streams = Orvex::Tests::Replay::Streams(exports / "Goal_Replay.mkv");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], "h264,video");
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.files, nullptr);

    // The same export again refuses to replace the file unless asked to.
    EXPECT_NE(Export(runtime, args, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    args.overwrite_existing = 1;
    EXPECT_EQ(Export(runtime, args, snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
}

} // namespace
