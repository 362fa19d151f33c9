// The replay playback exports as a host meets them: every record checked whole before
// the handle, the fields a control reads checked after it, and through a runtime the
// playback snapshot, live mode and the playback settings a settings change hands on.

#include "orvex/runtime/triggers.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

using ControlExport = OrvexRuntimeStatus (*)(OrvexRuntimeHandle, const OrvexRuntimeReplayPlaybackControlArgs*);

// A record that passes the checks of all the one-channel controls as it stands. Fields not set
// here are zero, which the flags accept. Tests change the one field they are about, so a new rule
// in the exports has to be met here first.
OrvexRuntimeReplayPlaybackControlArgs ControlRecord(std::uint32_t channel = 1)
{
    OrvexRuntimeReplayPlaybackControlArgs args{};
    args.size = sizeof(args);
    args.channel = channel;
    args.audio_enabled = 1;
    return args;
}

// The same idea for controls that name a target instead of a channel. Value and speed are
// parameters because their permitted range depends on the operation: a seek checks the value, a
// fast playback the speed.
OrvexRuntimeReplayPlaybackTargetControlArgs TargetRecord(std::uint32_t operation, std::int64_t value = 0,
                                                         std::uint32_t speed = 100)
{
    OrvexRuntimeReplayPlaybackTargetControlArgs args{};
    args.size = sizeof(args);
    args.target = 3;
    args.operation = operation;
    args.value = value;
    args.speed_percent = speed;
    return args;
}

// Runs each of the 8 faults against each of the 13 exports, 104 refusals in all. The exports share
// one signature, so a table of function pointers covers them. An export gives the same message for
// all its faults, and that message tells it apart from the other twelve.
TEST(ReplayPlaybackExports, EveryOneChannelControlChecksItsRecordBeforeTheHandle)
{
    struct Export
    {
        const char* name;
        ControlExport call;
        std::u16string message;
    };
    const Export exports[] = {
        {"next", orvex_runtime_replay_next_playlist_item, u"Replay playlist next-item arguments are not valid."},
        {"previous", orvex_runtime_replay_previous_playlist_item,
         u"Replay playlist previous-item arguments are not valid."},
        {"play", orvex_runtime_replay_play_channel, u"Replay channel play arguments are not valid."},
        {"pause", orvex_runtime_replay_pause_channel, u"Replay channel pause arguments are not valid."},
        {"stop", orvex_runtime_replay_stop_channel, u"Replay channel stop arguments are not valid."},
        {"clear", orvex_runtime_replay_clear_channel, u"Replay channel clear arguments are not valid."},
        {"seek", orvex_runtime_replay_seek_channel, u"Replay channel seek arguments are not valid."},
        {"speed", orvex_runtime_replay_set_channel_speed, u"Replay channel speed arguments are not valid."},
        {"loop", orvex_runtime_replay_set_channel_loop, u"Replay channel loop arguments are not valid."},
        {"direction", orvex_runtime_replay_set_channel_direction, u"Replay channel direction arguments are not valid."},
        {"audio", orvex_runtime_replay_set_channel_audio_enabled, u"Replay channel audio arguments are not valid."},
        {"program", orvex_runtime_replay_push_channel_to_program,
         u"Replay channel Program push arguments are not valid."},
        {"preview", orvex_runtime_replay_push_channel_to_preview,
         u"Replay channel Preview push arguments are not valid."},
    };
    struct Fault
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayPlaybackControlArgs&)> change;
    };
    // The values sit just outside what is allowed: channels are 1 and 2, so 0 and 3 are tried, and
    // flags are 0 or 1, so 2 is tried.
    const Fault faults[] = {
        {"size 39", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.size = 39; }},
        {"channel 0", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.channel = 0; }},
        {"channel 3", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.channel = 3; }},
        {"restart 2", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.restart_queue = 2; }},
        {"loop 2", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.loop_enabled = 2; }},
        {"reverse 2", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.reverse = 2; }},
        {"audio 2", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.audio_enabled = 2; }},
        {"reserved", [](OrvexRuntimeReplayPlaybackControlArgs& a) { a.reserved = 1; }},
    };
    const OrvexRuntimeHandle none{};
    for (const Export& e : exports)
    {
        SCOPED_TRACE(e.name);
        for (const Fault& fault : faults)
        {
            SCOPED_TRACE(fault.name);
            // Built anew for each fault, so that no earlier fault is still in the record and
            // causes the refusal.
            OrvexRuntimeReplayPlaybackControlArgs args = ControlRecord();
            fault.change(args);
            const Outcome refused = Take(e.call(none, &args));
            EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(refused.message, e.message);
        }
        EXPECT_EQ(Take(e.call(none, nullptr)).message, e.message);
        // A whole record reaches the handle, whatever its value and speed.
        OrvexRuntimeReplayPlaybackControlArgs whole = ControlRecord(2);
        // One record layout serves all these controls, and most do not need the value or the
        // speed. The shared check therefore lets -1 through; the seek and speed controls refuse it
        // later with messages of their own.
        whole.value = -1;
        whole.speed_percent = -1;
        EXPECT_NE(Take(e.call(none, &whole)).message, e.message);
    }
}

// Gathers exports with different record types into one table by hiding each call behind a function
// without arguments. All calls use the empty handle, so the expected message can come only from
// checks on the record.
TEST(ReplayPlaybackExports, TheOtherRecordsAreCheckedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    struct Case
    {
        const char* name;
        std::function<OrvexRuntimeStatus()> call;
        std::u16string message;
    };
    const std::u16string control = u"Replay playback control arguments are not valid.";
    // Takes the record by value and keeps a copy inside the returned function. That lets the table
    // use temporaries from TargetRecord, which are gone before the loop makes the call.
    const auto target = [none](OrvexRuntimeReplayPlaybackTargetControlArgs args)
    { return [none, args] { return orvex_runtime_replay_control_channels(none, &args); }; };
    // Operation 1 is itself accepted, so the field changed on the next line is the only thing
    // wrong. The same holds for the flag and size records below.
    OrvexRuntimeReplayPlaybackTargetControlArgs badTarget = TargetRecord(1);
    badTarget.target = 0;
    OrvexRuntimeReplayPlaybackTargetControlArgs badFlag = TargetRecord(1);
    badFlag.reverse = 2;
    OrvexRuntimeReplayPlaybackTargetControlArgs badSize = TargetRecord(1);
    badSize.size = 40;
    // From here on each record has one bad field and is captured by reference in the table. These
    // locals must therefore stay alive, and unchanged, until the loop has run.
    OrvexRuntimeReplayLiveModeArgs live{sizeof(live), 2, 0};
    OrvexRuntimeReplayChannelInputArgs input{sizeof(input), 1, 0, 0};
    OrvexRuntimeReplayQuadModeArgs quad{sizeof(quad), 1, 1};
    OrvexRuntimeReplayQuadInputArgs quadInput{sizeof(quadInput), 5, 1, 0};
    // The music record has no reserved field: 12 bytes are refused.
    OrvexRuntimeReplayMusicControlArgs music{12, 1};
    OrvexRuntimeReplayControlTargetArgs controlTarget{sizeof(controlTarget), 4, 0};
    // Both channels are 1: a channel cannot be synchronized to itself.
    OrvexRuntimeReplayChannelSyncArgs sync{sizeof(sync), 1, 1, 0, 0};
    OrvexRuntimeReplayTimelinePreviewArgs preview{sizeof(preview), 1, 1, 0, -1, 0, 0};
    // The messages show two stages. Size, target, flags, operation (1 to 20) and speed (up to 400)
    // share the general message. Then come the rules of single operations: 5 and 13 need a
    // position of at least 0, 14 needs a movement other than 0 and no more than 1,000,000 either
    // way, and 18 and 19 need a speed above 0.
    const Case cases[] = {
        {"target 0", target(badTarget), control},
        {"operation 21", target(TargetRecord(21)), control},
        {"operation 0", target(TargetRecord(0)), control},
        {"speed 401", target(TargetRecord(6, 0, 401)), control},
        {"flag 2", target(badFlag), control},
        {"size 40", target(badSize), control},
        {"seek -1", target(TargetRecord(5, -1)), u"Replay playback position is not valid."},
        {"seek from in -1", target(TargetRecord(13, -1)), u"Replay playback position is not valid."},
        {"step 0", target(TargetRecord(14, 0)), u"Replay frame movement is not valid."},
        {"step 1,000,001", target(TargetRecord(14, 1'000'001)), u"Replay frame movement is not valid."},
        {"step -1,000,001", target(TargetRecord(14, -1'000'001)), u"Replay frame movement is not valid."},
        {"fast forward at 0", target(TargetRecord(18, 0, 0)), u"Replay fast playback speed is not valid."},
        {"fast reverse at 0", target(TargetRecord(19, 0, 0)), u"Replay fast playback speed is not valid."},
        {"live flag 2", [&] { return orvex_runtime_replay_set_live_mode(none, &live); },
         u"Replay Live Mode arguments are not valid."},
        {"input slot 0", [&] { return orvex_runtime_replay_set_channel_input(none, &input); },
         u"Replay channel input arguments are not valid."},
        {"quad reserved", [&] { return orvex_runtime_replay_set_quad_mode(none, &quad); },
         u"Replay Quad mode arguments are not valid."},
        {"quad channel 5", [&] { return orvex_runtime_replay_set_quad_input(none, &quadInput); },
         u"Replay Quad input arguments are not valid."},
        {"music 12 bytes", [&] { return orvex_runtime_replay_set_music_enabled(none, &music); },
         u"Replay music arguments are not valid."},
        {"target 4", [&] { return orvex_runtime_replay_set_control_target(none, &controlTarget); },
         u"Replay control target arguments are not valid."},
        {"sync 1 to 1", [&] { return orvex_runtime_replay_sync_channels(none, &sync); },
         u"Replay channel synchronization arguments are not valid."},
        {"preview at -1", [&] { return orvex_runtime_replay_load_timeline_preview(none, &preview); },
         u"Replay timeline preview arguments are not valid."},
        {"toggle input 0", [&] { return orvex_runtime_replay_toggle_event_input(none, 0); },
         u"Select an available Replay input."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome refused = Take(c.call());
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, c.message);
    }
    // The edges that pass reach the handle.
    for (const OrvexRuntimeReplayPlaybackTargetControlArgs& passing :
         {TargetRecord(14, 1'000'000), TargetRecord(14, -1'000'000), TargetRecord(6, 0, 400), TargetRecord(20)})
    {
        // These calls still fail, because the handle is empty. The test can only show that neither
        // the general message nor the one about frame movement comes back, so the limits
        // themselves count as valid.
        const Outcome reached = Take(orvex_runtime_replay_control_channels(none, &passing));
        EXPECT_NE(reached.message, control);
        EXPECT_NE(reached.message, u"Replay frame movement is not valid.");
    }
    OrvexRuntimeReplayMusicControlArgs eight{8, 1};
    EXPECT_NE(Take(orvex_runtime_replay_set_music_enabled(none, &eight)).message,
              u"Replay music arguments are not valid.");

    // One size is too small and one too large. Both are refused, so the size has to match exactly;
    // a larger record is not accepted as a newer one.
    for (const std::uint32_t size : {87u, 96u})
    {
        OrvexRuntimeReplayPlaybackSnapshot snapshot{};
        snapshot.size = size;
        EXPECT_EQ(Take(orvex_runtime_replay_get_playback_snapshot(none, &snapshot)).message,
                  u"Replay playback status output is not valid.");
    }
    OrvexRuntimeReplayPlaybackSnapshot owned{};
    owned.size = sizeof(owned);
    // Any non-null owner marks the record as still holding a result. Filling it again would lose
    // that result, so the export refuses it.
    owned.owner = &owned;
    EXPECT_EQ(Take(orvex_runtime_replay_get_playback_snapshot(none, &owned)).message,
              u"Replay playback status output is not valid.");
    EXPECT_EQ(Take(orvex_runtime_replay_get_playback_snapshot(none, nullptr)).message,
              u"Replay playback status output is not valid.");
}

class ReplayPlaybackRuntime : public ReplayRuntime
{
protected:
    // Owns one snapshot record and disposes it on scope exit, also when a failed ASSERT leaves the
    // test early. Pass it by reference: a copy would hold the same owner, and both destructors
    // would dispose it.
    struct Snapshot
    {
        OrvexRuntimeReplayPlaybackSnapshot record{};
        Snapshot() { record.size = sizeof(record); }
        ~Snapshot() { orvex_runtime_replay_playback_snapshot_dispose(&record); }
    };

    // Needs a record that is new or disposed, since a filled one is refused. The ASSERT leaves
    // just this helper, so after a failed read the calling test reports the failure and carries
    // on.
    void Read(Snapshot& snapshot)
    {
        const Outcome read = Take(orvex_runtime_replay_get_playback_snapshot(runtime, &snapshot.record));
        ASSERT_EQ(read.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(read.message.begin(), read.message.end());
    }
};

TEST_F(ReplayPlaybackRuntime, TheSnapshotShowsTheChannelsAndIsDisposedForReuse)
{
    Snapshot snapshot;
    Read(snapshot);
    const OrvexRuntimeReplayPlaybackSnapshot& s = snapshot.record;
    // The starting state of a new runtime: channel 1 on program, channel 2 on preview, live mode
    // off. Other tests measure their changes against these values.
    EXPECT_EQ(s.control_target, 3u);
    EXPECT_EQ(s.preview_channel, 2u);
    EXPECT_EQ(s.program_channel, 1u);
    EXPECT_EQ(s.live_mode, 0u);
    // The two ASSERTs come before the first access to `channels`, which would otherwise read past
    // the array or through a null pointer.
    ASSERT_EQ(s.channel_count, 2u);
    ASSERT_NE(s.channels, nullptr);
    EXPECT_EQ(s.channels[0].size, sizeof(OrvexRuntimeReplayPlaybackChannelView));
    EXPECT_EQ(s.channels[0].channel, 1u);
    EXPECT_EQ(s.channels[1].channel, 2u);
    EXPECT_EQ(s.channels[0].state, 0u);
    // A channel without a clip gives a null pointer with length 0 and not an empty string, so a
    // host has to go by the length before it touches the data.
    EXPECT_EQ(s.channels[0].clip_id.data, nullptr);
    EXPECT_EQ(s.channels[0].clip_id.length, 0u);
    EXPECT_EQ(s.channels[0].tags, nullptr);
    EXPECT_NE(s.owner, nullptr);

    // Passed in again without disposal it is refused; disposed it can be used again.
    EXPECT_EQ(Take(orvex_runtime_replay_get_playback_snapshot(runtime, &snapshot.record)).message,
              u"Replay playback status output is not valid.");
    orvex_runtime_replay_playback_snapshot_dispose(&snapshot.record);
    // Disposal clears the owner and the channels but keeps the size. That is what makes the record
    // usable again at once, and it also lets the destructor dispose it a second time.
    EXPECT_EQ(snapshot.record.size, sizeof(OrvexRuntimeReplayPlaybackSnapshot));
    EXPECT_EQ(snapshot.record.owner, nullptr);
    EXPECT_EQ(snapshot.record.channels, nullptr);
    Read(snapshot);
}

// Follows valid records past the handle to the rules behind it. The status tells the two kinds of
// refusal apart: INVALID_ARGUMENT for a speed out of range, FAILED for a request that does not fit
// the present state.
TEST_F(ReplayPlaybackRuntime, ControlsReachTheReplayRecorder)
{
    OrvexRuntimeReplayLiveModeArgs live{sizeof(live), 1, 0};
    const Outcome refused = Take(orvex_runtime_replay_set_live_mode(runtime, &live));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(refused.message, u"Start Darara Didir recording before enabling Live Mode.");

    OrvexRuntimeReplayPlaybackControlArgs speed = ControlRecord();
    // The value the record check let through above is refused here, now that a real runtime
    // handles the speed control.
    speed.speed_percent = -1;
    const Outcome slow = Take(orvex_runtime_replay_set_channel_speed(runtime, &speed));
    EXPECT_EQ(slow.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(slow.message, u"Replay channel speed must be between 0 and 400 percent.");
    OrvexRuntimeReplayPlaybackControlArgs seek = ControlRecord();
    seek.value = -1;
    EXPECT_EQ(Take(orvex_runtime_replay_seek_channel(runtime, &seek)).message,
              u"Replay channel seek requires a non-negative cursor timestamp.");

    // Nothing is loaded: the recorder's refusal comes back as it is.
    OrvexRuntimeReplayPlaybackControlArgs play = ControlRecord();
    const Outcome empty = Take(orvex_runtime_replay_play_channel(runtime, &play));
    EXPECT_EQ(empty.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(empty.message, u"Replay channel has no loaded clip.");

    OrvexRuntimeReplayControlTargetArgs target{sizeof(target), 2, 0};
    ASSERT_EQ(Take(orvex_runtime_replay_set_control_target(runtime, &target)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Channel 2 starts on preview and channel 1 on program. Pushing 2 to program exchanges them,
    // so the snapshot below must show program 2 and preview 1.
    OrvexRuntimeReplayPlaybackControlArgs toProgram = ControlRecord(2);
    ASSERT_EQ(Take(orvex_runtime_replay_push_channel_to_program(runtime, &toProgram)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    Snapshot snapshot;
    Read(snapshot);
    EXPECT_EQ(snapshot.record.control_target, 2u);
    EXPECT_EQ(snapshot.record.program_channel, 2u);
    EXPECT_EQ(snapshot.record.preview_channel, 1u);

    // Outside studio mode the managed scene cannot become the preview scene: the
    // failure comes back and the recorder's channels stay where they are.
    OrvexRuntimeReplayPlaybackControlArgs toPreview = ControlRecord(2);
    EXPECT_NE(Take(orvex_runtime_replay_push_channel_to_preview(runtime, &toPreview)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // A second snapshot is needed because the first still has its owner and would be refused.
    Snapshot after;
    Read(after);
    EXPECT_EQ(after.record.program_channel, 2u);
    EXPECT_EQ(after.record.preview_channel, 1u);
}

// Configures two inputs, of which slot 3 has a scene and slot 5 has none, and then looks at which
// slot the channels chose by themselves.
TEST_F(ReplayPlaybackRuntime, SavedSettingsGiveTheChannelsTheInputsWithScenes)
{
    const std::u16string inputs = u"[{\"Slot\":3,\"SceneId\":\"" + SceneId() +
                                  u"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"},{\"Slot\":5,\"SceneId\":\"\","
                                  u"\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]";
    SaveSettings(RecordingFolder(), inputs);
    Snapshot snapshot;
    Read(snapshot);
    ASSERT_EQ(snapshot.record.channel_count, 2u);
    // Only slot 3 carries a picture: both channels follow it.
    EXPECT_EQ(snapshot.record.channels[0].selected_input_slot, 3u);
    EXPECT_EQ(snapshot.record.channels[1].selected_input_slot, 3u);
    // The record is valid and slot 5 is in the saved list, yet the input is refused: a slot
    // without a scene counts as not configured.
    OrvexRuntimeReplayChannelInputArgs five{sizeof(five), 1, 5, 0};
    EXPECT_EQ(Take(orvex_runtime_replay_set_channel_input(runtime, &five)).message,
              u"Selected Replay input is not configured.");
}

} // namespace

namespace
{

// The record points into `ids` and copies nothing, so the vector must outlive the call that uses
// the record. A temporary passed within the same full expression as the call lives just long
// enough.
OrvexRuntimeReplayEventQueuePlaybackArgs QueueRecord(const std::vector<const char16_t*>& ids)
{
    OrvexRuntimeReplayEventQueuePlaybackArgs args{};
    args.size = sizeof(args);
    args.channel = 1;
    args.session_directory = u"/replay/session";
    args.event_ids = ids.data();
    args.event_id_count = ids.size();
    args.speed_percent = -1;
    args.audio_enabled = 1;
    return args;
}

TEST(ReplayPlaybackExports, LoadAndQueueRecordsAreCheckedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    const std::u16string queueMessage = u"Replay event queue playback arguments are not valid.";
    const auto queue = [none](const OrvexRuntimeReplayEventQueuePlaybackArgs& args)
    { return Take(orvex_runtime_replay_play_event_queue(none, &args)).message; };
    // 1024 identifiers are the most a queue may hold, so the 1025th, added below, causes the
    // refusal. All of them are equal, which shows that the record check does not object to
    // duplicates.
    std::vector<const char16_t*> ids(1024, u"e1");
    EXPECT_NE(queue(QueueRecord(ids)), queueMessage);
    ids.push_back(u"e1");
    EXPECT_EQ(queue(QueueRecord(ids)), queueMessage);
    EXPECT_EQ(queue(QueueRecord({})), queueMessage);
    // The empty identifier stands second, so a check of the first entry alone would miss it. It
    // gets a different message from a bad count, which tells the host that the list and not the
    // record is at fault.
    const std::vector<const char16_t*> emptySecond = {u"e1", u"", u"e3"};
    EXPECT_EQ(queue(QueueRecord(emptySecond)), u"Replay event queue playback identifiers are not valid.");
    const std::vector<const char16_t*> one = {u"e1"};
    // -1 and 0 to 400 are the accepted speeds; these are the nearest values on either side.
    for (const std::int32_t speed : {-2, 401})
    {
        OrvexRuntimeReplayEventQueuePlaybackArgs args = QueueRecord(one);
        args.speed_percent = speed;
        EXPECT_EQ(Take(orvex_runtime_replay_play_event_queue(none, &args)).message, queueMessage);
    }

    OrvexRuntimeReplayPlaybackLoadArgs load{};
    load.size = sizeof(load);
    load.channel = 1;
    // The directory stays empty for the rest of this test. The record is refused while the clip id
    // is null and accepted once it is set, so an empty directory alone is no reason for a refusal
    // at this stage.
    load.session_directory = u"";
    const std::u16string loadMessage = u"Replay channel load arguments are not valid.";
    EXPECT_EQ(Take(orvex_runtime_replay_load_channel(none, &load)).message, loadMessage);
    load.clip_id = u"clip_1";
    EXPECT_NE(Take(orvex_runtime_replay_load_channel(none, &load)).message, loadMessage);
    load.channel = 7;
    EXPECT_EQ(Take(orvex_runtime_replay_load_channel(none, &load)).message, loadMessage);

    OrvexRuntimeReplayLastEventPlaybackArgs last{sizeof(last), 3, -1, 0, 0, 0};
    const std::u16string lastMessage = u"Replay last-event playback arguments are not valid.";
    EXPECT_NE(Take(orvex_runtime_replay_play_last_event(none, &last)).message, lastMessage);
    // Each change is made to its own copy of a record that has just been accepted, so the changed
    // field alone explains the refusal.
    for (const auto& change :
         std::vector<std::function<void(OrvexRuntimeReplayLastEventPlaybackArgs&)>>{
             [](auto& a) { a.target = 4; }, [](auto& a) { a.speed_percent = -2; },
             [](auto& a) { a.speed_percent = 401; }, [](auto& a) { a.reverse = 2; }, [](auto& a) { a.size = 20; }})
    {
        OrvexRuntimeReplayLastEventPlaybackArgs changed = last;
        change(changed);
        EXPECT_EQ(Take(orvex_runtime_replay_play_last_event(none, &changed)).message, lastMessage);
    }
}

// Makes the same request before and after a recording folder is set. The answer moves from FAILED,
// no session at all, to NOT_FOUND, a session without a finished event, so a host can tell the two
// apart.
TEST_F(ReplayPlaybackRuntime, TheNewestEventNeedsARecordingFolderAndAFinishedEvent)
{
    OrvexRuntimeReplayLastEventPlaybackArgs last{sizeof(last), 3, -1, 0, 0, 0};
    const Outcome noFolder = Take(orvex_runtime_replay_play_last_event(runtime, &last));
    EXPECT_EQ(noFolder.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(noFolder.message, u"No Replay session is available.");

    SaveSettings(RecordingFolder());
    const Outcome noEvent = Take(orvex_runtime_replay_play_last_event(runtime, &last));
    EXPECT_EQ(noEvent.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(noEvent.message, u"No completed Replay event is available.");

    // A clip the catalog does not hold is not loaded; the channel stays empty.
    const std::u16string folder = RecordingFolder();
    OrvexRuntimeReplayPlaybackLoadArgs load{};
    load.size = sizeof(load);
    load.channel = 2;
    load.session_directory = folder.c_str();
    load.clip_id = u"clip_0123456789abcdef0123456789abcdef";
    const Outcome missing = Take(orvex_runtime_replay_load_channel(runtime, &load));
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, u"Replay channel load could not find the requested clip.");
    Snapshot snapshot;
    Read(snapshot);
    // State 0 is what an untouched channel shows, so the failed load has left no trace on channel
    // 2.
    EXPECT_EQ(snapshot.record.channels[1].state, 0u);
}

} // namespace

namespace
{

TEST(ReplayPlaybackExports, PlaylistAndLinkedRecordsAreCheckedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    OrvexRuntimeReplayPlaylistPlaybackArgs playlist{};
    playlist.size = sizeof(playlist);
    playlist.channel = 2;
    playlist.session_directory = u"/replay/session";
    playlist.playlist_id = u"playlist_1";
    playlist.speed_percent = -1;
    const std::u16string playlistMessage = u"Replay playlist playback arguments are not valid.";
    // -1 asks for no speed override and reaches the handle; -2 and 401 do not.
    EXPECT_NE(Take(orvex_runtime_replay_play_playlist(none, &playlist)).message, playlistMessage);
    // The same limits as for the event queue, tried on a copy so that the good record stays good
    // for the cases below.
    for (const std::int32_t speed : {-2, 401})
    {
        OrvexRuntimeReplayPlaylistPlaybackArgs changed = playlist;
        changed.speed_percent = speed;
        EXPECT_EQ(Take(orvex_runtime_replay_play_playlist(none, &changed)).message, playlistMessage);
    }
    OrvexRuntimeReplayPlaylistPlaybackArgs noPlaylist = playlist;
    noPlaylist.playlist_id = u"";
    EXPECT_EQ(Take(orvex_runtime_replay_play_playlist(none, &noPlaylist)).message, playlistMessage);
    OrvexRuntimeReplayPlaylistPlaybackArgs spare = playlist;
    // The field is checked as a flag like the others: 2 is refused here, so a host cannot leave
    // arbitrary data in it.
    spare.spare_flag = 2;
    EXPECT_EQ(Take(orvex_runtime_replay_play_playlist(none, &spare)).message, playlistMessage);

    OrvexRuntimeReplayLinkedPlaylistPlaybackArgs linked{};
    linked.size = sizeof(linked);
    // Unlike the spare flag, this field is not checked. 77 is there to show that a host may leave
    // any value in it and still reach the handle.
    linked.unused = 77;
    linked.session_directory = u"/replay/session";
    linked.playlist_id = u"playlist_1";
    linked.speed_percent = 50;
    const std::u16string linkedMessage = u"Replay linked playlist playback arguments are not valid.";
    EXPECT_NE(Take(orvex_runtime_replay_play_linked_playlist(none, &linked)).message, linkedMessage);
    // Changes the record that was accepted a line earlier, so the second channel's audio flag must
    // be the cause.
    linked.audio_enabled_b = 2;
    EXPECT_EQ(Take(orvex_runtime_replay_play_linked_playlist(none, &linked)).message, linkedMessage);

    const std::vector<const char16_t*> a = {u"e1"};
    // The null second entry serves all three calls below, which differ in the count alone. With 2
    // it is inside the list and the identifiers are refused, with 0 the record itself is refused,
    // and with 1 the null lies beyond the end and is not a reason to refuse.
    std::vector<const char16_t*> b = {u"e2", nullptr};
    OrvexRuntimeReplayLinkedEventQueuePlaybackArgs queues{};
    queues.size = sizeof(queues);
    queues.session_directory = u"/replay/session";
    queues.event_ids_a = a.data();
    queues.event_id_count_a = a.size();
    queues.event_ids_b = b.data();
    queues.event_id_count_b = b.size();
    queues.speed_percent = -1;
    EXPECT_EQ(Take(orvex_runtime_replay_play_linked_event_queues(none, &queues)).message,
              u"Replay linked event queue playback identifiers are not valid.");
    queues.event_id_count_b = 0;
    EXPECT_EQ(Take(orvex_runtime_replay_play_linked_event_queues(none, &queues)).message,
              u"Replay linked event queue playback arguments are not valid.");
    queues.event_id_count_b = 1;
    EXPECT_NE(Take(orvex_runtime_replay_play_linked_event_queues(none, &queues)).message,
              u"Replay linked event queue playback arguments are not valid.");
}

// The id has the usual shape but names no stored playlist. Besides the failed status, the channel
// has to remain in state 0, so the request may not start anything before the playlist is found.
TEST_F(ReplayPlaybackRuntime, APlaylistTheCatalogLacksStartsNothing)
{
    SaveSettings(RecordingFolder());
    const std::u16string folder = RecordingFolder();
    OrvexRuntimeReplayPlaylistPlaybackArgs playlist{};
    playlist.size = sizeof(playlist);
    playlist.channel = 1;
    playlist.session_directory = folder.c_str();
    playlist.playlist_id = u"playlist_0123456789abcdef0123456789abcdef";
    playlist.speed_percent = -1;
    playlist.audio_enabled = 1;
    const Outcome missing = Take(orvex_runtime_replay_play_playlist(runtime, &playlist));
    EXPECT_NE(missing.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Snapshot snapshot;
    Read(snapshot);
    EXPECT_EQ(snapshot.record.channels[0].state, 0u);
}

} // namespace

namespace
{

// The host's state feedback, written by the runtime's threads and read by the test's.
struct StateFeedback
{
    // Holds its own strings, so a recorded change can still be read after the callback that
    // delivered it has returned.
    struct Fact
    {
        std::uint32_t kind = 0;
        std::u16string key;
        std::u16string value;
        std::u16string scope;
        std::uint32_t initial = 0;
    };
    // Guards `facts`, which the runtime's threads append to while the test thread searches it.
    // Both methods take the lock for their whole run.
    std::mutex mutex;
    std::vector<Fact> facts;

    // Static, so that it can be registered as a plain function pointer; the object comes back
    // through `user`. One call may deliver several changes, and all of them are added under a
    // single lock, so a search never sees half a batch.
    static std::int32_t Receive(void* user, const OrvexRuntimeStateChange* changes, std::uint64_t count,
                                const OrvexRuntimeChar16*)
    {
        StateFeedback& host = *static_cast<StateFeedback*>(user);
        std::lock_guard lock(host.mutex);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            host.facts.push_back({changes[i].kind, changes[i].key, changes[i].value, changes[i].scope,
                                  changes[i].initial});
        }
        return 1;
    }

    // Searches everything received so far, not just the latest value, so the order in which
    // changes arrive does not matter. A change flagged as initial does not count: the test wants
    // the one caused by its own control.
    bool Reported(std::uint32_t kind, const std::u16string& key, const std::u16string& value)
    {
        std::lock_guard lock(mutex);
        return std::any_of(facts.begin(), facts.end(),
                           [&](const Fact& fact)
                           {
                               return fact.kind == kind && fact.key == key && fact.value == value &&
                                      fact.scope == u"Global" && fact.initial == 0;
                           });
    }
};

TEST_F(ReplayPlaybackRuntime, AChannelThatChangesReachesTheHostsStateFeedback)
{
    // The runtime is given a pointer to this local, so it has to stay alive for as long as Receive
    // can be called.
    StateFeedback host;
    OrvexRuntimeStateObserverRegistration registration{};
    registration.size = sizeof(registration);
    registration.callback = &StateFeedback::Receive;
    registration.user = &host;
    ASSERT_EQ(Code(orvex_runtime_register_state_observer(runtime, &registration)), ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeReplayControlTargetArgs target{sizeof(target), 2, 0};
    ASSERT_EQ(Code(orvex_runtime_replay_set_control_target(runtime, &target)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Channel 1 is on program in a new runtime, so this single push changes both channels. That is
    // why the test expects two facts, true for ChannelB and false for ChannelA.
    OrvexRuntimeReplayPlaybackControlArgs toProgram = ControlRecord(2);
    ASSERT_EQ(Code(orvex_runtime_replay_push_channel_to_program(runtime, &toProgram)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The feedback comes from another thread at a time the test cannot know. The loop ends as soon
    // as both facts are there, and the 60 seconds are spent only when one is missing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(host.Reported(ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_ON_PROGRAM, u"ChannelB", u"true") &&
             host.Reported(ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_ON_PROGRAM, u"ChannelA", u"false")) &&
           std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asked again because the loop also ends at the deadline. Two separate checks show which of
    // the channels was not reported.
    EXPECT_TRUE(host.Reported(ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_ON_PROGRAM, u"ChannelB", u"true"));
    EXPECT_TRUE(host.Reported(ORVEX_RUNTIME_STATE_REPLAY_CHANNEL_ON_PROGRAM, u"ChannelA", u"false"));

    // Registers once more, without a callback, before `host` goes out of scope, so that Receive is
    // not left registered with a pointer to a destroyed object.
    registration.callback = nullptr;
    EXPECT_EQ(Code(orvex_runtime_register_state_observer(runtime, &registration)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace
