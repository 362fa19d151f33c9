// The one-button instant replay save through the runtime's export: the record checked
// before the handle, the session's refusals, and the last seconds of a recording
// instant replay buffer cut into one file named after the layout.

#include "foundation/process/ChildProcess.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/replay.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"
#include "tests/replay_exports/ReplayRecordingEndToEnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

// Runs one save call with a complete record. The record borrows the characters of `layoutId`, so
// that string has to live until the export returns. The snapshot is overwritten without being
// disposed: a caller must dispose a filled one first, or its owner pointer is lost. Refused saves
// leave nothing to dispose, which lets one test pass the same snapshot four times.
Outcome Save(OrvexRuntimeHandle runtime, const std::u16string& layoutId, OrvexRuntimeReplayExportSnapshot& snapshot,
             std::uint32_t timeoutMs = 60'000)
{
    OrvexRuntimeInstantReplaySaveArgs args{};
    args.size = sizeof(args);
    args.layout_id = layoutId.c_str();
    args.timeout_milliseconds = timeoutMs;
    // Clears the owner too, because the export refuses a snapshot that already has one.
    snapshot = OrvexRuntimeReplayExportSnapshot{};
    snapshot.size = sizeof(snapshot);
    return Take(orvex_runtime_replay_save_instant_buffer(runtime, &args, &snapshot));
}

// Every decoded frame's mean luma: each frame scaled to one grey pixel.
std::vector<std::uint8_t> FrameLumas(const std::filesystem::path& file)
{
    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = file.parent_path();
    // Grey raw video has no header and takes one byte per pixel, so a one-pixel frame is exactly
    // one byte: 81 frames give 81 bytes, and a byte's index is its frame number.
    request.arguments = {L"-v",        L"error",    L"-nostdin", L"-i", file.wstring(), L"-vf",
                         L"scale=1:1", L"-pix_fmt", L"gray",     L"-f", L"rawvideo",    L"-"};
    std::vector<std::uint8_t> lumas;
    // The output arrives in chunks of any length. Appending them in order is enough, since no
    // frame is larger than one byte and so none can be split.
    request.standardOutput = [&lumas](std::span<const std::uint8_t> chunk)
    { lumas.insert(lumas.end(), chunk.begin(), chunk.end()); };
    request.timeoutMilliseconds = 120'000;
    // The result of the run is not looked at here. A run that decodes nothing returns an empty
    // vector, so a caller has to check the size before it reads the front or the back.
    Process::Run(request);
    return lumas;
}

// Starts each case from one good record and breaks a single rule, so a refusal can be traced to
// that rule. The handle is empty throughout: if the handle were looked at first, the message would
// not be the one about the arguments.
TEST(ReplayInstantSaveExports, ARecordThatBreaksItsContractIsRefusedBeforeTheHandle)
{
    const std::u16string layout = u"layout";
    OrvexRuntimeInstantReplaySaveArgs good{};
    good.size = sizeof(good);
    good.layout_id = layout.c_str();
    struct Case
    {
        const char* name;
        // Left empty by the two null-pointer cases, which have no record to change.
        std::function<void(OrvexRuntimeInstantReplaySaveArgs&, OrvexRuntimeReplayExportSnapshot&)> change;
        bool nullArgs = false;
        bool nullSnapshot = false;
    };
    // The owner case points the snapshot at itself simply to have a non-null pointer. The null and
    // the empty layout are separate cases because a null check alone would let the empty string
    // through.
    const std::vector<Case> cases = {
        {"no record", {}, true, false},
        {"no snapshot", {}, false, true},
        {"record one byte short", [](auto& a, auto&) { a.size -= 1; }},
        {"snapshot of another size", [](auto&, auto& s) { s.size = 63; }},
        {"snapshot with an owner", [](auto&, auto& s) { s.owner = &s; }},
        {"no layout", [](auto& a, auto&) { a.layout_id = nullptr; }},
        {"empty layout", [](auto& a, auto&) { a.layout_id = u""; }},
        {"reserved set", [](auto& a, auto&) { a.reserved = 1; }},
    };
    for (const Case& c : cases)
    {
        OrvexRuntimeInstantReplaySaveArgs args = good;
        OrvexRuntimeReplayExportSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // Calling an empty std::function throws std::bad_function_call, so the null-pointer cases
        // must skip this.
        if (c.change)
        {
            c.change(args, snapshot);
        }
        // A handle that names no runtime: the record is refused before it is looked at.
        const Outcome refused = Take(orvex_runtime_replay_save_instant_buffer(
            OrvexRuntimeHandle{}, c.nullArgs ? nullptr : &args, c.nullSnapshot ? nullptr : &snapshot));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(refused.message, u"Instant Replay save arguments are not valid.") << c.name;
    }
    // A whole record reaches the handle.
    OrvexRuntimeReplayExportSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    // The handle still names no runtime, so the call cannot succeed. What shows that the record
    // passed is that the message is no longer the one about the arguments.
    EXPECT_NE(Take(orvex_runtime_replay_save_instant_buffer(OrvexRuntimeHandle{}, &good, &snapshot)).message,
              u"Instant Replay save arguments are not valid.");
}

using ReplayInstantSaveEndToEnd = ReplayRecordingEndToEnd;

// Walks through the refusals in steps, removing one obstacle at a time: first a bad layout, then a
// missing folder, then a recorder that is not running. Each message shows how far the save got.
TEST_F(ReplayInstantSaveEndToEnd, TheSessionRefusesWhatItCannotSave)
{
    OrvexRuntimeReplayExportSnapshot snapshot{};
    const Outcome unknown = Save(runtime, u"no such layout", snapshot);
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(unknown.message, u"Instant Replay layout is unavailable.");
    // Three spaces are not an empty string, so they pass the record check that refuses u"" and are
    // turned down later, with a message of their own.
    const Outcome blank = Save(runtime, u"   ", snapshot);
    EXPECT_EQ(blank.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(blank.message, u"Open a layout before saving Instant Replay.");

    // Saved before `instantReplayFolder` is given a value. The second SaveSettings below differs
    // only in that folder, and it moves the refusal on from the settings to the recorder.
    SaveSettings(RecordingFolder(), {}, 320, 180);
    const Outcome disabled = Save(runtime, ActiveLayoutId(), snapshot);
    EXPECT_EQ(disabled.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(disabled.message, u"Instant Replay is disabled in settings.");

    instantReplayFolder = U16((std::filesystem::path(database.Folder()) / "saved").string());
    SaveSettings(RecordingFolder(), {}, 320, 180);
    const Outcome notRecording = Save(runtime, ActiveLayoutId(), snapshot);
    EXPECT_EQ(notRecording.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(notRecording.message, u"Start Replay Buffer before saving Instant Replay.");
    // A refused save hands over nothing, so there is no snapshot to dispose.
    EXPECT_EQ(snapshot.owner, nullptr);
}

// The save cuts the marked seconds up to the live edge into "instant replay_" plus the
// layout name, and a second save from the same layout replaces that one file.
TEST_F(ReplayInstantSaveEndToEnd, TheLastSecondsOfTheInstantBufferSaveToOneFileNamedAfterTheLayout)
{
    SceneId();
    const std::filesystem::path saved = std::filesystem::path(database.Folder()) / "saved";
    instantReplayFolder = U16(saved.string());
    // One second at 30 frames per second is where the 30 expected frames further down come from.
    instantReplayMaximumSeconds = 1;
    SaveSettings(RecordingFolder(), {}, 320, 180);
    ASSERT_EQ(Start(2), u"");
    // The wait also ends when the state leaves 3, so a recorder that fails is reported at once
    // with its error instead of after the full wait. 75 frames are 2.5 seconds, more than the one
    // second to be saved.
    ASSERT_TRUE(WaitFor([this] { return Read(2).capturedFrames >= 75 || Read(2).state != 3; }));
    ASSERT_EQ(Read(2).state, 3u) << std::string(Read(2).error.begin(), Read(2).error.end());

    for (int save = 0; save < 2; ++save)
    {
        OrvexRuntimeReplayExportSnapshot snapshot{};
        const Outcome outcome = Save(runtime, ActiveLayoutId(), snapshot);
        ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS)
            << save << " " << std::string(outcome.message.begin(), outcome.message.end());
        ASSERT_EQ(snapshot.file_count, 1u);
        // Copies the path out of the snapshot by pointer and length. The copy is still needed
        // after the snapshot has been disposed.
        const std::filesystem::path file(
            std::u16string(snapshot.files[0].file_path.data, snapshot.files[0].file_path.length));
        EXPECT_EQ(file.parent_path(), saved);
        EXPECT_EQ(file.extension(), ".mkv");
        // rfind with position 0 can match only at the start of the name, which makes this a prefix
        // test.
        EXPECT_EQ(file.filename().string().rfind("instant replay_", 0), 0u) << file;
        const std::vector<double> frames = Orvex::Tests::Replay::VideoFrameTimes(file);
        // Compares the count the runtime reports with the frames actually found in the file, so a
        // wrong report fails even when the clip has the right length.
        EXPECT_EQ(frames.size(), snapshot.files[0].video_frame_count);
        // One marked second at 30 frames per second.
        EXPECT_NEAR(static_cast<double>(frames.size()), 30.0, 1.0) << save;
        orvex_runtime_replay_export_snapshot_dispose(&snapshot);
        std::vector<std::filesystem::path> files;
        // Counts everything in the folder, so a leftover work file or a second file with a
        // numbered name would fail this as well.
        for (const auto& entry : std::filesystem::directory_iterator(saved))
        {
            files.push_back(entry.path());
        }
        EXPECT_EQ(files.size(), 1u) << "the second save overwrites the first";
    }
    // The saved clip is on channel A, playing or already played out.
    OrvexRuntimeReplayPlaybackSnapshot playback{};
    playback.size = sizeof(playback);
    ASSERT_EQ(Take(orvex_runtime_replay_get_playback_snapshot(runtime, &playback)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_GE(playback.channel_count, 1u);
    EXPECT_EQ(playback.channels[0].channel, 1u);
    // The clip lasts one second, so it may have ended by the time the snapshot is read. That is
    // why both states are accepted.
    EXPECT_TRUE(playback.channels[0].state == 2 || playback.channels[0].state == 5) << playback.channels[0].state;
    EXPECT_GT(playback.channels[0].event_id.length, 0u);
    orvex_runtime_replay_playback_snapshot_dispose(&playback);
    EXPECT_EQ(Stop(2), u"");
}

// The newest fragment of the instant recording is readable only once the next key frame
// closes it: the save waits for it, so the file ends on the picture the live edge showed
// when the save began instead of the last readable one repeated.
TEST_F(ReplayInstantSaveEndToEnd, TheSavedFileEndsOnTheLiveEdgeNotOnTheLastReadableFrameRepeated)
{
    const std::u16string scene = SceneId();
    const std::u16string layoutId = ActiveLayoutId();
    // Builds the one-entry settings list for a colour. The core records take a raw pointer to the
    // entries, so the returned vector has to be kept in a variable until the call is over.
    const auto solid = [&](std::int64_t color)
    {
        std::vector<OrvexRuntimeCoreSourceSettingArg> settings(1);
        settings[0].size = sizeof(settings[0]);
        settings[0].key = u"color";
        settings[0].kind = ORVEX_RUNTIME_CORE_SETTING_INT64;
        settings[0].int64Value = color;
        return settings;
    };
    // 0xFF000000 is 4278190080, which stays positive in the 64-bit setting; the alpha byte does
    // not turn it into a negative number.
    std::vector<OrvexRuntimeCoreSourceSettingArg> black = solid(0xFF000000);
    OrvexRuntimeCoreSourceInSceneCreateSettingsArgs source{};
    source.size = sizeof(source);
    source.sceneId = scene.c_str();
    source.layoutId = layoutId.c_str();
    source.sourceType = u"Solid";
    source.name = u"Live edge";
    source.enabled = 1;
    source.settings = black.data();
    source.settingCount = black.size();
    ASSERT_EQ(Take(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &source)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The create call is checked for its status alone, so the new source's id is looked up by its
    // name. The colour change below needs that id.
    const std::u16string solidId = IdNamed(u"Live edge", true);
    ASSERT_FALSE(solidId.empty());

    const std::filesystem::path saved = std::filesystem::path(database.Folder()) / "saved";
    instantReplayFolder = U16(saved.string());
    // At least 75 black frames and 6 later ones are captured before the save. That is 81 frames or
    // 2.7 seconds, so the clip can be shorter than this maximum, and the frame check below asks
    // for just 60.
    instantReplayMaximumSeconds = 3;
    SaveSettings(RecordingFolder(), {}, 320, 180);
    ASSERT_EQ(Start(2), u"");
    ASSERT_TRUE(WaitFor([this] { return Read(2).capturedFrames >= 75 || Read(2).state != 3; }));
    ASSERT_EQ(Read(2).state, 3u);

    // White for a few recorded frames only: far less than one key interval, so the
    // newest closed fragment still ends in black.
    std::vector<OrvexRuntimeCoreSourceSettingArg> white = solid(0xFFFFFFFF);
    OrvexRuntimeCoreSourceSettingsArgs change{};
    change.size = sizeof(change);
    change.sourceId = solidId.c_str();
    change.settings = white.data();
    change.settingCount = white.size();
    ASSERT_EQ(Take(orvex_runtime_core_set_source_settings(runtime, &change)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Read after the colour change has returned, so the 6 frames waited for next are counted from
    // that moment. At 30 frames per second they last about 0.2 seconds.
    const std::uint64_t changedAt = Read(2).capturedFrames;
    ASSERT_TRUE(WaitFor([&] { return Read(2).capturedFrames >= changedAt + 6 || Read(2).state != 3; }));

    OrvexRuntimeReplayExportSnapshot snapshot{};
    const Outcome outcome = Save(runtime, layoutId, snapshot);
    ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(outcome.message.begin(), outcome.message.end());
    ASSERT_EQ(snapshot.file_count, 1u);
    const std::filesystem::path file(
        std::u16string(snapshot.files[0].file_path.data, snapshot.files[0].file_path.length));
    orvex_runtime_replay_export_snapshot_dispose(&snapshot);
    EXPECT_EQ(Stop(2), u"");

    const std::vector<std::uint8_t> lumas = FrameLumas(file);
    // Also guards front() and back(), which must not be called on an empty vector.
    ASSERT_GE(lumas.size(), 60u);
    EXPECT_LT(lumas.front(), 64) << "the cut starts in black";
    // The limits 64 and 192 leave a wide margin, since lossy video need not give exactly 0 and
    // 255. A file padded with the last black frame would end below 64 and fail here.
    EXPECT_GT(lumas.back(), 192) << "the last frame is the white live edge, not the last black frame repeated";
}

} // namespace
