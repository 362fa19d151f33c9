// The replay status bodies built from hand-made snapshot records.

#include "automation/src/ReplayStatusResponse.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/CommandRegistry.h"

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

// The view borrows the characters and copies nothing, so the string must outlive it and stay
// unchanged while a record points at it. The length counts UTF-16 units without the terminator.
OrvexRuntimeTextView View(const std::u16string& text)
{
    return OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, text.c_str(), text.size()};
}

// A recording buffer snapshot with known figures. Its record points into its own id member, so a
// copied Buffer would still refer to the original's text; the tests build it in place and hand out
// the record by reference.
struct Buffer
{
    OrvexRuntimeReplayBufferSnapshot record{};
    std::u16string id = u"buffer-1";

    explicit Buffer(std::uint32_t state)
    {
        record.size = sizeof(record);
        record.state = state;
        record.buffer_id = View(id);
        record.width = 1920;
        record.height = 1080;
        // 30000/1001 is about 29.97 frames a second. Together with the 300 captured frames below
        // it gives 300 * 1001 / 30000 = 10.01 seconds, the duration the body must show. Working
        // from the 11 segment frames would give about 0.37 instead.
        record.fps_numerator = 30000;
        record.fps_denominator = 1001;
        record.include_audio = 1;
        record.segment_count = 4;
        record.total_bytes = 123456789;
        // The kept segments' figures are not the captured ones.
        record.segment_video_frames = 11;
        record.segment_audio_blocks = 12;
        record.captured_video_frames = 300;
        record.captured_audio_blocks = 470;
    }
};

// A playback snapshot together with the storage it points at. The record holds raw pointers into
// views and into the two id strings, so it is only usable while this object stays alive and in
// place.
struct Playback
{
    OrvexRuntimeReplayPlaybackSnapshot record{};
    std::vector<OrvexRuntimeReplayPlaybackChannelView> views;
    std::u16string eventId = u"event-9";
    std::u16string clipId = u"clip-2";

    Playback(std::uint32_t mode, std::uint32_t previewId, std::uint32_t programId)
    {
        // AddView hands out a reference into the vector. Up to four views fit without a
        // reallocation, so earlier references stay valid until a fifth is added.
        views.reserve(4);
        record.size = sizeof(record);
        // The tests pass 1 for channel A, 2 for channel B and 3 for both. The preview and program
        // channels beside it use 1 for A and 2 for B.
        record.control_target = mode;
        record.preview_channel = previewId;
        record.program_channel = programId;
        // The input slots of channels C and D live in the record itself, so they are reported even
        // when no channel view was added.
        record.quad_input_c = 5;
        record.quad_input_d = 6;
    }

    // Adds a view; the snapshot is pointed at the views again after every addition.
    OrvexRuntimeReplayPlaybackChannelView& AddView(std::uint32_t channel, std::uint32_t state, std::uint32_t slot,
                                                   std::int64_t position)
    {
        // The new element is value-initialised, so a field not set below starts from its default
        // and not from leftover memory.
        OrvexRuntimeReplayPlaybackChannelView& view = views.emplace_back();
        view.size = sizeof(view);
        view.channel = channel;
        view.state = state;
        view.is_loaded = 1;
        view.loop_enabled = 1;
        view.speed_percent = 50;
        view.input_slot = slot;
        view.event_id = View(eventId);
        view.clip_id = View(clipId);
        view.position_ns = position;
        // Positions and durations are in nanoseconds while the body writes seconds: 10'000'000'000
        // here becomes 10.
        view.duration_ns = 10'000'000'000;
        // Neither the offset nor the media range is a position or a duration.
        view.offset_ns = 77'000'000'000;
        view.out_timestamp_ns = 88'000'000'000;
        view.queue_position = 1;
        view.queue_count = 3;
        record.channels = views.data();
        record.channel_count = views.size();
        return view;
    }
};

// The first half compares the whole body, which also pins the member order and rules out extra
// members. A new member in the body means a new piece of this literal.
TEST(ReplayStatusResponse, TheBufferBodyWritesEveryMemberInOrder)
{
    const Buffer active(3);
    EXPECT_EQ(ReplayBufferStatusBody(active.record),
              "{\"outputActive\":true,\"outputState\":\"active\",\"outputStatus\":\"active\","
              "\"outputDurationSeconds\":10.01,\"bufferId\":\"buffer-1\",\"width\":1920,\"height\":1080,"
              "\"fpsNumerator\":30000,\"fpsDenominator\":1001,\"includeAudio\":true,\"segmentCount\":4,"
              "\"totalBytes\":123456789,\"capturedVideoFrames\":300,\"capturedAudioBlocks\":470}");

    // State 6 is written as failed and is not active. A frame rate numerator of zero leaves no
    // rate to work a duration from, so the body must give 0 and still be a complete number.
    Buffer stalled(6);
    stalled.record.fps_numerator = 0;
    const std::string body = ReplayBufferStatusBody(stalled.record);
    EXPECT_NE(body.find("\"outputActive\":false,\"outputState\":\"failed\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"outputDurationSeconds\":0,"), std::string::npos) << body;
}

// The table runs past the last named state of both kinds. An unknown buffer state falls back to
// "configured" (7) and an unknown playback state to "empty" (6 and 7), so a newer value still
// gives a readable text.
TEST(ReplayStatusResponse, StateTextsCoverEveryValue)
{
    struct Case
    {
        std::uint32_t value;
        const wchar_t* buffer;
        const wchar_t* playback;
    };
    const Case cases[] = {{0, L"configured", L"empty"}, {1, L"configured", L"loaded"}, {2, L"starting", L"playing"},
                          {3, L"active", L"paused"},    {4, L"stopping", L"stopped"},  {5, L"stopped", L"ended"},
                          {6, L"failed", L"empty"},     {7, L"configured", L"empty"}};
    for (const Case& entry : cases)
    {
        // Adds the state value to a failure message, since both comparisons below look the same
        // for every row.
        SCOPED_TRACE(entry.value);
        EXPECT_EQ(ReplayBufferStateText(entry.value), entry.buffer);
        EXPECT_EQ(ReplayPlaybackStateText(entry.value), entry.playback);
    }
}

// With no channel view at all, the letters still come from the record's channel numbers, while
// names, statuses and positions fall back to empty texts, zeros and a speed of 100.
TEST(ReplayStatusResponse, AHardwareStatusWithoutViewsStillNamesItsChannels)
{
    const Playback playback(1, 1, 2);
    // A null buffer record is allowed and reads as a replay buffer that is not active.
    const std::string body = ReplayHardwareStatusBody(playback.record, nullptr);
    // rfind with position 0 can only match at the very start, so this is a prefix check: the deck
    // block must come first and be followed directly by the selected channel and speed.
    EXPECT_EQ(body.rfind("{\"decks\":{\"programDeckName\":\"Program output is empty.\","
                         "\"previewDeckName\":\"Preview output is empty.\",\"programAssignmentCount\":0,"
                         "\"previewAssignmentCount\":0,\"programStatus\":\"Program output is empty.\","
                         "\"previewStatus\":\"Preview output is empty.\"},\"selectedReplayChannel\":\"A\","
                         "\"selectedSpeedPercent\":100,",
                         0),
              0u)
        << body;
    // Each entry is searched for anywhere in the body. Members joined in one entry must therefore
    // be neighbours in that order, while the order of the entries themselves is not checked.
    for (const char* member : {
             "\"isReplayBufferActive\":false,",
             "\"programReplayChannel\":\"B\",\"previewReplayChannel\":\"A\",",
             "\"channelAInputSlot\":0,\"channelBInputSlot\":0,",
             "\"channelCInputSlot\":5,\"channelDInputSlot\":6,",
             "\"channelC\":{\"channel\":\"C\",\"inputSlot\":5,\"restrictedAngle\":true},",
             "\"channelD\":{\"channel\":\"D\",\"inputSlot\":6,\"restrictedAngle\":true},",
             "\"channelA\":{\"channel\":\"A\",\"inputSlot\":0,\"loadedClipId\":\"\",\"loadedEventId\":\"\","
             "\"isLoaded\":false,\"isPlaying\":false,\"isPaused\":false,\"positionSeconds\":0,\"durationSeconds\":0,"
             "\"assignmentInputSlots\":[]},",
             "\"channelB\":{\"channel\":\"B\",\"inputSlot\":0,",
         })
    {
        EXPECT_NE(body.find(member), std::string::npos) << member << "\n" << body;
    }
    EXPECT_EQ(body.back(), '}');
}

// Channel roles are swapped against the test above: program is channel 1 and preview is channel 2.
// A body that took the roles from fixed letters would fail one of the two tests.
TEST(ReplayStatusResponse, TheSelectedModeAndTheViewsShapeTheHardwareStatus)
{
    Playback playback(3, 2, 1);
    // Channel A is playing from slot 3 at -5 nanoseconds. The negative position has to be written
    // as 0, both on the timeline and in the channel's own block.
    playback.AddView(1, 2, 3, -5);
    // Channel B is paused at 2.5 seconds with slot 0. Slot 0 means no assigned input, so its list
    // of assigned slots stays empty while channel A's is [3].
    playback.AddView(2, 3, 0, 2'500'000'000);
    // State 2 is "starting", and the hardware status already reports the replay buffer as active
    // then.
    const Buffer buffer(2);
    const std::string body = ReplayHardwareStatusBody(playback.record, &buffer.record);
    for (const char* member : {
             "\"programDeckName\":\"A\",\"previewDeckName\":\"B\",\"programAssignmentCount\":1,",
             "\"programStatus\":\"playing\",\"previewStatus\":\"paused\"},",
             // Mode 3 shows both letters and selects channel A, whose position is negative.
             "\"selectedReplayChannel\":\"A|B\",\"selectedSpeedPercent\":50,\"timelinePositionSeconds\":0,"
             "\"timelineMaximumSeconds\":10,\"selectedEventId\":\"event-9\",\"selectedEventClipId\":\"clip-2\","
             "\"isReplayBufferActive\":true,\"isLoopEnabled\":true,",
             "\"isProgramDeckPlaying\":true,\"isProgramDeckPaused\":false,",
             "\"isPreviewDeckPlaying\":false,\"isPreviewDeckPaused\":true,\"previewDeckPositionSeconds\":2.5,",
             "\"canTakePreviewToProgram\":true,",
             "\"isReplayEventPlaybackActive\":true,\"isReplayEventPlaybackPlaying\":true,"
             "\"replayEventPlaybackQueueCount\":3,\"replayEventPlaybackQueueIndex\":1,",
             "\"programReplayChannel\":\"A\",\"previewReplayChannel\":\"B\",\"channelAInputSlot\":3,",
             "\"channelA\":{\"channel\":\"A\",\"inputSlot\":3,\"loadedClipId\":\"clip-2\","
             "\"loadedEventId\":\"event-9\",\"isLoaded\":true,\"isPlaying\":true,\"isPaused\":false,"
             "\"positionSeconds\":0,\"durationSeconds\":10,\"assignmentInputSlots\":[3]}",
             "\"channelB\":{\"channel\":\"B\",\"inputSlot\":0,",
             "\"assignmentInputSlots\":[]}}",
         })
    {
        EXPECT_NE(body.find(member), std::string::npos) << member << "\n" << body;
    }

    // Mode 2 selects channel B.
    playback.record.control_target = 2;
    // Only the control target changed and the views are the same, so the timeline moves from A's
    // clamped 0 to B's 2.5 seconds. The null buffer also turns the active flag back to false.
    const std::string channelB = ReplayHardwareStatusBody(playback.record, nullptr);
    EXPECT_NE(channelB.find("\"selectedReplayChannel\":\"B\",\"selectedSpeedPercent\":50,"
                            "\"timelinePositionSeconds\":2.5,"),
              std::string::npos)
        << channelB;
    EXPECT_NE(channelB.find("\"isReplayBufferActive\":false"), std::string::npos);
}

// Looks the id up by name so that the tests hold no command numbers. A name the catalog lacks
// gives 0, so the names passed in have to match the catalog exactly.
std::uint32_t CommandId(const wchar_t* name)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor == nullptr ? 0 : descriptor->id;
}

TEST(ReadReplayStatusResponse, AnotherCommandOrNoRuntimeLeavesTheBodyUntouched)
{
    // The value-initialised handle stands for no runtime. Both commands below do answer in the
    // fixture test further down, so the refusal here comes from the missing runtime and not from
    // the command.
    CommandRegistry registry{OrvexRuntimeHandle{}};
    std::string json = "kept";
    EXPECT_FALSE(registry.ReadReplayStatusResponse(CommandId(L"replay.buffer.status.get"), json));
    EXPECT_FALSE(registry.ReadReplayStatusResponse(CommandId(L"replay.hardware.status.get"), json));
    EXPECT_EQ(json, "kept");
}

// Adds nothing of its own; it gives the tests a suite name of their own and takes the runtime
// handle from the base fixture.
class ReplayStatusFromTheRuntime : public OrvexLifecycleTest::LifecycleRuntime
{
};

TEST_F(ReplayStatusFromTheRuntime, BothCommandsAnswerFromTheRuntimesSnapshots)
{
    CommandRegistry registry{runtime};
    std::string json = "kept";
    // With a live runtime, a playlist command and an id of all ones are still refused, and the
    // caller's text must survive the refusal.
    EXPECT_FALSE(registry.ReadReplayStatusResponse(CommandId(L"replay.playlist.items.add"), json));
    EXPECT_FALSE(registry.ReadReplayStatusResponse(0xFFFFFFFFu, json));
    EXPECT_EQ(json, "kept");

    // No recorder runs: the buffer reads as stopped with no figures.
    ASSERT_TRUE(registry.ReadReplayStatusResponse(CommandId(L"replay.buffer.status.get"), json));
    EXPECT_EQ(json.rfind("{\"outputActive\":false,\"outputState\":\"stopped\",\"outputStatus\":\"stopped\","
                         "\"outputDurationSeconds\":0,",
                         0),
              0u)
        << json;
    // The closing brace is part of the searched text, so the two captured counts must be the last
    // members of the body.
    EXPECT_NE(json.find("\"capturedVideoFrames\":0,\"capturedAudioBlocks\":0}"), std::string::npos) << json;

    // Nothing is loaded: both channels are there and empty, and the control target
    // is both channels.
    ASSERT_TRUE(registry.ReadReplayStatusResponse(CommandId(L"replay.hardware.status.get"), json));
    // Unlike the hand-made record without views, the runtime lists both channels even when nothing
    // is loaded. The decks are therefore named by letter and read "empty" instead of "Program
    // output is empty."
    for (const char* member : {
             "{\"decks\":{\"programDeckName\":\"A\",\"previewDeckName\":\"B\",\"programAssignmentCount\":0,",
             "\"programStatus\":\"empty\",\"previewStatus\":\"empty\"},",
             "\"selectedReplayChannel\":\"A|B\",\"selectedSpeedPercent\":100,",
             "\"isReplayBufferActive\":false,",
             "\"programReplayChannel\":\"A\",\"previewReplayChannel\":\"B\",",
             "\"channelB\":{\"channel\":\"B\",\"inputSlot\":0,",
         })
    {
        EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
    }
}

} // namespace
