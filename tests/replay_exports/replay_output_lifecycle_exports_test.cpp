// The replay output lifecycle as a host meets it: a recorded event played on a channel
// takes the program to that channel's managed scene, which controls bring the program
// back to the scene that was on air, and what pushing a channel to preview needs.

#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/transitions.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"
#include "tests/replay_exports/ReplayRecordingEndToEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace OrvexLifecycleTest;
using namespace OrvexReplayExportsTest;

namespace
{

class ReplayOutputLifecycle : public ReplayRecordingEndToEnd
{
protected:
    // The active collection's program and preview scene ids.
    struct OnAir
    {
        std::u16string program;
        std::u16string preview;
    };

    OnAir Scenes()
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OnAir scenes;
        for (std::uint64_t i = 0; i < snapshot.collectionCount; ++i)
        {
            const OrvexRuntimeCoreCollectionView& c = snapshot.collections[i];
            if (c.active != 0)
            {
                scenes.program.assign(c.programSceneId.data, c.programSceneId.length);
                scenes.preview.assign(c.previewSceneId.data, c.previewSceneId.length);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return scenes;
    }

    void PutOnProgram(const std::u16string& scene)
    {
        OrvexRuntimeCoreSceneSelectArgs select{};
        select.size = sizeof(select);
        select.sceneId = scene.c_str();
        ASSERT_EQ(Code(orvex_runtime_core_set_program_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // Records input 1 (the scene `camera`) for a while and marks its last second as one
    // finished event.
    void RecordOneEvent(const std::u16string& camera)
    {
        takeToOutput = true;
        SaveSettings(RecordingFolder(), InputsText({{camera, u""}}), 320, 180);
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
        ASSERT_EQ(marked.code, ORVEX_RUNTIME_STATUS_SUCCESS)
            << std::string(marked.message.begin(), marked.message.end());
        orvex_runtime_owned_string_dispose(&eventId);
        ASSERT_EQ(Stop(1), u"");
    }

    // Plays the newest event on `target`, looping so it does not end by itself.
    Outcome PlayLastEvent(std::uint32_t target)
    {
        OrvexRuntimeReplayLastEventPlaybackArgs last{sizeof(last), target, -1, 1, 0, 0};
        return Take(orvex_runtime_replay_play_last_event(runtime, &last));
    }

    Outcome Control(std::uint32_t target, std::uint32_t operation, std::int64_t value = 0)
    {
        OrvexRuntimeReplayPlaybackTargetControlArgs args{};
        args.size = sizeof(args);
        args.target = target;
        args.operation = operation;
        args.value = value;
        args.speed_percent = 100;
        return Take(orvex_runtime_replay_control_channels(runtime, &args));
    }

    std::uint32_t ChannelState(std::uint32_t index)
    {
        OrvexRuntimeReplayPlaybackSnapshot playback{};
        playback.size = sizeof(playback);
        EXPECT_EQ(Code(orvex_runtime_replay_get_playback_snapshot(runtime, &playback)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const std::uint32_t state = index < playback.channel_count ? playback.channels[index].state : 0u;
        orvex_runtime_replay_playback_snapshot_dispose(&playback);
        return state;
    }

    std::uint32_t ProgramChannel()
    {
        OrvexRuntimeReplayPlaybackSnapshot playback{};
        playback.size = sizeof(playback);
        EXPECT_EQ(Code(orvex_runtime_replay_get_playback_snapshot(runtime, &playback)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const std::uint32_t channel = playback.program_channel;
        orvex_runtime_replay_playback_snapshot_dispose(&playback);
        return channel;
    }
};

// A seek (5) changes the playing channel only; a stop (3) ends the replay on air and
// brings back the scene that was on program before the take.
TEST_F(ReplayOutputLifecycle, AStopReturnsTheProgramToThePreviousSceneAndASeekDoesNot)
{
    const std::u16string camera = SceneId();
    const std::u16string channelA = IdNamed(u"Replay Channel A", false);
    ASSERT_FALSE(channelA.empty());
    ASSERT_NO_FATAL_FAILURE(RecordOneEvent(camera));
    PutOnProgram(camera);

    const Outcome played = PlayLastEvent(1);
    ASSERT_EQ(played.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(played.message.begin(), played.message.end());
    ASSERT_TRUE(WaitFor([&] { return Scenes().program == channelA; })) << "the take never reached program";

    ASSERT_EQ(Control(1, 5, 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The return would start at once; give it time to show if it wrongly does.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Scenes().program, channelA) << "a seek left the replay";
    EXPECT_NE(ChannelState(0), 0u);

    ASSERT_EQ(Control(1, 3).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(WaitFor([&] { return Scenes().program == camera; })) << "the stop left the replay on air";
}

} // namespace
