// A recording start through the runtime's export: the record checked whole before the
// handle, then the start's own refusals in the order a host meets them.

#include "orvex/runtime/audio.h"
#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"
#include "tests/replay_exports/ReplayRecordingEndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

TEST(ReplayBufferStartExports, ARecordThatBreaksItsContractIsRefusedBeforeTheHandle)
{
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayBufferConfig&)> change;
    };
    const Case cases[] = {
        {"size", [](OrvexRuntimeReplayBufferConfig& c) { c.size = 160; }},
        {"recorder kind 0", [](OrvexRuntimeReplayBufferConfig& c) { c.recorder_kind = 0; }},
        {"recorder kind 3", [](OrvexRuntimeReplayBufferConfig& c) { c.recorder_kind = 3; }},
        {"no buffer id", [](OrvexRuntimeReplayBufferConfig& c) { c.buffer_id = nullptr; }},
        {"no storage root", [](OrvexRuntimeReplayBufferConfig& c) { c.storage_root = nullptr; }},
        {"reserved", [](OrvexRuntimeReplayBufferConfig& c) { c.reserved = 1; }},
        {"feed size", [](OrvexRuntimeReplayBufferConfig& c) { c.feed.size = 0; }},
    };
    const OrvexRuntimeHandle none{};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplayBufferConfig config = StartRecord(1);
        c.change(config);
        const Outcome refused = Take(orvex_runtime_replay_start_buffer(none, &config));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, u"Replay buffer start arguments are not valid.");
    }
    EXPECT_EQ(Take(orvex_runtime_replay_start_buffer(none, nullptr)).message,
              u"Replay buffer start arguments are not valid.");
    // A whole record reaches the handle.
    const OrvexRuntimeReplayBufferConfig whole = StartRecord(2);
    EXPECT_NE(Take(orvex_runtime_replay_start_buffer(none, &whole)).message,
              u"Replay buffer start arguments are not valid.");
}

class ReplayBufferStart : public ReplayRuntime
{
};

TEST_F(ReplayBufferStart, TheReplayRecorderNeedsAFolderAndAnInputThatRecords)
{
    EXPECT_EQ(Start(1), u"Select an empty Darara Didir recording folder before recording.");
    SaveSettings(RecordingFolder());
    EXPECT_EQ(Start(1), u"Select at least one Replay input before starting Darara Didir recording.");
}
} // namespace

namespace
{

TEST_F(ReplayBufferStart, AnInstantReplayStartReachesItsRecorderWithAFolderBelowTheRecordingFolder)
{
    SaveSettings(RecordingFolder());
    // Everything the start checks holds and the recorder records.
    EXPECT_EQ(Start(2), u"");
    EXPECT_EQ(Stop(2), u"");
    const std::filesystem::path instant = std::filesystem::path(database.Folder()) / "replay" / "Instant Replay";
    ASSERT_TRUE(std::filesystem::is_directory(instant));
    std::size_t layoutFolders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(instant))
    {
        EXPECT_TRUE(entry.is_directory());
        ++layoutFolders;
    }
    EXPECT_EQ(layoutFolders, 1u);
}

} // namespace

namespace
{

TEST_F(ReplayBufferStart, AnInputWithASceneRecordsAndAnUnreadableManifestInTheFolderStopsTheStart)
{
    const std::u16string inputs =
        u"[{\"Slot\":1,\"SceneId\":\"" + SceneId() + u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    SaveSettings(RecordingFolder(), inputs);
    // Inputs, layout, render profile, storage and folder all hold: the recorder records.
    EXPECT_EQ(Start(1), u"");
    EXPECT_EQ(Stop(1), u"");
    // What it recorded stays the folder's session; an unreadable manifest in its place
    // stops the next start before anything is touched.
    const std::filesystem::path manifest = std::filesystem::path(database.Folder()) / "replay" / "session.oxrbmanifest";
    std::ofstream(manifest) << "not a manifest";
    const std::u16string refused = Start(1);
    EXPECT_EQ(refused, u"Replay session data is not valid.");
    EXPECT_TRUE(std::filesystem::exists(manifest));
}

} // namespace

namespace
{

TEST(ReplayRecordingEstimateExports, RecordsThatBreakTheirContractAreRefusedBeforeTheHandle)
{
    OrvexRuntimeReplayRecordingEstimateArgs args{};
    args.size = sizeof(args);
    args.quality = 2;
    OrvexRuntimeReplayRecordingEstimateSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayRecordingEstimateArgs&, OrvexRuntimeReplayRecordingEstimateSnapshot&)>
            change;
    };
    using A = OrvexRuntimeReplayRecordingEstimateArgs;
    using S = OrvexRuntimeReplayRecordingEstimateSnapshot;
    const Case cases[] = {
        {"args size", [](A& a, S&) { a.size = 56; }},
        {"snapshot size", [](A&, S& s) { s.size = 40; }},
        {"args reserved", [](A& a, S&) { a.reserved = 1; }},
        {"snapshot reserved", [](A&, S& s) { s.reserved = 1; }},
        {"quality 0", [](A& a, S&) { a.quality = 0; }},
        {"quality 3", [](A& a, S&) { a.quality = 3; }},
        {"layout flag 2", [](A& a, S&) { a.use_layout_settings = 2; }},
    };
    const OrvexRuntimeHandle none{};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A a = args;
        S s = snapshot;
        c.change(a, s);
        EXPECT_EQ(Take(orvex_runtime_replay_get_recording_storage_estimate(none, &a, &s)).message,
                  u"Replay recording storage arguments are not valid.");
    }
    EXPECT_EQ(Code(orvex_runtime_replay_get_recording_storage_estimate(none, nullptr, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_replay_get_recording_storage_estimate(none, &args, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(ReplayBufferStart, AnEstimateCountsTheInputsWithScenesAndFillsTheSnapshot)
{
    const std::u16string folderText = RecordingFolder();
    OrvexRuntimeReplayRecordingEstimateArgs args{};
    args.size = sizeof(args);
    args.recording_folder = folderText.c_str();
    args.width = 640;
    args.height = 360;
    args.fps_numerator = 30;
    args.fps_denominator = 1;
    args.quality = 1;
    args.use_layout_settings = 0;
    args.next_slot = 9;
    OrvexRuntimeReplayRecordingEstimateSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);

    const std::u16string noScene = u"[{\"Slot\":1,\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    args.inputs = noScene.c_str();
    EXPECT_EQ(Take(orvex_runtime_replay_get_recording_storage_estimate(runtime, &args, &snapshot)).message,
              u"Select at least one Replay input to estimate recording time.");
    const std::u16string missing =
        u"[{\"Slot\":1,\"SceneId\":\"scene_gone\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    args.inputs = missing.c_str();
    EXPECT_EQ(Take(orvex_runtime_replay_get_recording_storage_estimate(runtime, &args, &snapshot)).message,
              u"A selected Replay input is unavailable.");
    args.inputs = noScene.c_str();
    args.recording_folder = u"  ";
    EXPECT_EQ(Take(orvex_runtime_replay_get_recording_storage_estimate(runtime, &args, &snapshot)).message,
              u"Select a Darara Didir recording folder.");

    const std::u16string inputs =
        u"[{\"Slot\":1,\"SceneId\":\"" + SceneId() + u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    args.inputs = inputs.c_str();
    args.recording_folder = folderText.c_str();
    const Outcome estimated = Take(orvex_runtime_replay_get_recording_storage_estimate(runtime, &args, &snapshot));
    ASSERT_EQ(estimated.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(estimated.message.begin(), estimated.message.end());
    EXPECT_EQ(snapshot.input_count, 1u);
    // 640 x 360 at quality 1 records the lowest video rate, 4,000 kbit/s; with two
    // channels of float audio and the container, and 2 % more, that is 1,293,360 B/s.
    EXPECT_EQ(snapshot.bytes_per_second, 1'293'360u);
    EXPECT_EQ(snapshot.bitrate_kbps, 10'347u);
    EXPECT_GT(snapshot.available_bytes, 0u);
    EXPECT_EQ(snapshot.estimated_seconds, snapshot.available_bytes / snapshot.bytes_per_second);

    // A refused estimate leaves no figures behind.
    args.inputs = noScene.c_str();
    EXPECT_EQ(Code(orvex_runtime_replay_get_recording_storage_estimate(runtime, &args, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(snapshot.available_bytes + snapshot.bytes_per_second + snapshot.bitrate_kbps, 0u);
    EXPECT_EQ(snapshot.input_count, 0u);
}

} // namespace

namespace
{

TEST_F(ReplayRecordingEndToEnd, AStartedBufferRecordsSegmentsFfprobeReadsTakesMarksAndFinishesThemAtTheStop)
{
    const std::u16string inputs =
        u"[{\"Slot\":1,\"SceneId\":\"" + SceneId() + u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    SaveSettings(RecordingFolder(), inputs, 320, 180);
    ASSERT_EQ(Start(1), u"");
    ASSERT_TRUE(WaitFor([this] { return Read(1).capturedFrames >= 45 || Read(1).state != 3; }));
    const Recorder recording = Read(1);
    ASSERT_EQ(recording.state, 3u) << std::string(recording.error.begin(), recording.error.end());
    EXPECT_EQ(recording.state, 3u);
    ASSERT_EQ(recording.segments.size(), 1u) << "the live file";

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
    EXPECT_EQ(marked.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(marked.message.begin(), marked.message.end());
    EXPECT_FALSE(OrvexAbiTest::Text(eventId).empty());
    orvex_runtime_owned_string_dispose(&eventId);

    ASSERT_EQ(Stop(1), u"");
    const Recorder stopped = Read(1);
    EXPECT_EQ(stopped.state, 5u);
    ASSERT_EQ(stopped.segments.size(), 1u);
    const Segment& segment = stopped.segments.front();
    EXPECT_EQ(segment.path.extension(), ".avi");
    EXPECT_GE(segment.videoFrames, 45u);
    EXPECT_EQ(segment.end - segment.start, static_cast<std::int64_t>(segment.videoFrames) * 33'333'333);
    const std::vector<std::uint64_t> indexed = Orvex::Tests::Replay::VideoIndexTimes(segment.path);
    const std::vector<double> frames = Orvex::Tests::Replay::VideoFrameTimes(segment.path);
    EXPECT_EQ(indexed.size(), segment.videoFrames);
    ASSERT_EQ(frames.size(), indexed.size());
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        ASSERT_EQ(indexed[k], k * 33'333'333u / 100) << k;
        ASSERT_NEAR(frames[k] - frames.front(), static_cast<double>(k) / 30.0, 0.0011) << k;
    }
    const std::vector<std::string> streams = Orvex::Tests::Replay::Streams(segment.path);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0], "h264,video");
    EXPECT_EQ(streams[1], "pcm_f32le,audio,2") << "the input's own sound";
    EXPECT_EQ(streams[2], "pcm_f32le,audio,2") << "the master bus";
}

} // namespace

namespace
{

TEST_F(ReplayRecordingEndToEnd, AFolderThatHoldsAnotherCollectionsSessionIsRefused)
{
    const auto activeCollection = [this]
    {
        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        const std::u16string id = OrvexAbiTest::Text(collection);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        return id;
    };
    const auto activate = [this](const std::u16string& id)
    {
        OrvexRuntimeCoreEntityIdArgs args{};
        args.size = sizeof(args);
        args.id = id.c_str();
        return Code(orvex_runtime_core_set_active_collection(runtime, &args));
    };
    const std::u16string inputs =
        u"[{\"Slot\":1,\"SceneId\":\"" + SceneId() + u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    const std::u16string first = activeCollection();
    // A copy of the collection chooses the folder while it is still empty.
    OrvexRuntimeCoreEntityIdArgs copy{};
    copy.size = sizeof(copy);
    copy.id = first.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_duplicate_collection(runtime, &copy)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string second = activeCollection();
    ASSERT_NE(second, first);
    SaveSettings(RecordingFolder(), inputs, 320, 180);

    // The first collection chooses it too and records a session there.
    ASSERT_EQ(activate(first), ORVEX_RUNTIME_STATUS_SUCCESS);
    SaveSettings(RecordingFolder(), inputs, 320, 180);
    ASSERT_EQ(Start(1), u"");
    ASSERT_EQ(Stop(1), u"");

    ASSERT_EQ(activate(second), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Start(1), u"The selected Darara Didir session belongs to a different collection.");
    EXPECT_EQ(Read(1).state, 5u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(database.Folder()) / "replay" / "session.oxrbmanifest"));
}

} // namespace

namespace
{

// The sound a recorder writes is the graph's sound: a scene that plays a looping
// 1 kHz sine records it on the master bus track.
TEST_F(ReplayRecordingEndToEnd, TheMasterBusTrackHoldsTheSineTheRecordedScenePlays)
{
    const std::u16string scene = SceneId();
    AddSound(scene, u"Tone", MakeSound("sine", L"sine=frequency=1000:duration=4"));
    const std::u16string inputs =
        u"[{\"Slot\":1,\"SceneId\":\"" + scene + u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    SaveSettings(RecordingFolder(), inputs, 320, 180);
    ASSERT_EQ(Start(1), u"");
    // Nothing else shows the scene here (no display, no output), so only the recorder's
    // own demand starts the source; a scene change makes the runtime sync its sources
    // with that demand.
    OrvexRuntimeCoreSceneSelectArgs select{};
    select.size = sizeof(select);
    select.sceneId = scene.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_set_program_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_TRUE(WaitFor([this] { return SubmittedAudioFrames() > 0; })) << "the source never played";
    // Two seconds of recording past the first submitted sound: 60 frames at 30 fps.
    const std::uint64_t from = Read(1).capturedFrames;
    ASSERT_TRUE(WaitFor([&] { return Read(1).capturedFrames >= from + 60 || Read(1).state != 3; }));
    ASSERT_EQ(Read(1).state, 3u);
    ASSERT_EQ(Stop(1), u"");
    const Recorder stopped = Read(1);
    ASSERT_EQ(stopped.segments.size(), 1u);

    // The master bus track (the input's own track is the first).
    const Tone tone =
        Analyse(Orvex::Tests::Replay::DecodedAudio(ORVEX_TEST_FFMPEG_PROGRAM, stopped.segments.front().path, 1));
    EXPECT_GT(tone.frames, 48'000u);
    EXPECT_NEAR(tone.frequency, 1000.0, 20.0);
    // The sine is made at an eighth of full scale; the mix may pan it by up to 3 dB.
    EXPECT_GT(tone.peak, 0.08f);
    EXPECT_LT(tone.peak, 0.14f);
}

} // namespace

namespace
{

// The instant recorder writes the program as fragmented MP4 that ffprobe reads frame
// for frame on the recording's timeline, with its sound as AAC.
TEST_F(ReplayRecordingEndToEnd, AnInstantReplayRecordingIsAnMp4ThatFfprobeReadsFrameForFrame)
{
    SceneId();
    SaveSettings(RecordingFolder(), {}, 320, 180);
    ASSERT_EQ(Start(2), u"");
    ASSERT_TRUE(WaitFor([this] { return Read(2).capturedFrames >= 45 || Read(2).state != 3; }));
    ASSERT_EQ(Read(2).state, 3u) << std::string(Read(2).error.begin(), Read(2).error.end());
    ASSERT_EQ(Stop(2), u"");
    const Recorder stopped = Read(2);
    EXPECT_EQ(stopped.state, 5u);
    ASSERT_EQ(stopped.segments.size(), 1u);
    const Segment& segment = stopped.segments.front();
    EXPECT_EQ(segment.path.extension(), ".mp4");
    EXPECT_NE(std::find(segment.path.begin(), segment.path.end(), std::filesystem::path("Instant Replay")),
              segment.path.end())
        << segment.path;
    const std::string name = segment.path.filename().string();
    EXPECT_EQ(name.substr(name.size() - 6), "-1.mp4") << "the program input writes as slot 1";
    const std::vector<double> frames = Orvex::Tests::Replay::VideoFrameTimes(segment.path);
    EXPECT_GE(segment.videoFrames, 45u);
    ASSERT_EQ(frames.size(), segment.videoFrames);
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        ASSERT_NEAR(frames[k] - frames.front(), static_cast<double>(k) / 30.0, 0.0011) << k;
    }
    const std::vector<std::string> streams = Orvex::Tests::Replay::Streams(segment.path);
    ASSERT_GE(streams.size(), 1u);
    EXPECT_EQ(streams[0], "h264,video");
}

} // namespace
