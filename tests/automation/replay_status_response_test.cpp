// The replay status bodies built from hand-made snapshot records.

#include "automation/src/ReplayStatusResponse.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

template <typename Value> void Put(void* record, std::size_t offset, Value value)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof(Value));
}

struct Buffer
{
    std::array<std::uint8_t, 304> bytes{};
    std::u16string id = u"buffer-1";

    explicit Buffer(std::uint32_t state)
    {
        Put(bytes.data(), 0, std::uint32_t{304});
        Put(bytes.data(), 8, state);
        Put(bytes.data(), 24, id.c_str());
        Put(bytes.data(), 32, static_cast<std::uint64_t>(id.size()));
        Put(bytes.data(), 88, std::uint32_t{1920});
        Put(bytes.data(), 92, std::uint32_t{1080});
        Put(bytes.data(), 96, std::uint32_t{30000});
        Put(bytes.data(), 100, std::uint32_t{1001});
        Put(bytes.data(), 104, std::uint32_t{1});
        Put(bytes.data(), 160, std::uint64_t{4});
        Put(bytes.data(), 168, std::uint64_t{123456789});
        Put(bytes.data(), 176, std::uint64_t{300});
        Put(bytes.data(), 184, std::uint64_t{470});
    }
};

struct Playback
{
    std::array<std::uint8_t, 88> bytes{};
    std::vector<std::uint8_t> views;
    std::u16string eventId = u"event-9";
    std::u16string clipId = u"clip-2";

    Playback(std::uint32_t mode, std::uint32_t previewId, std::uint32_t programId)
    {
        Put(bytes.data(), 0, std::uint32_t{88});
        Put(bytes.data(), 4, mode);
        Put(bytes.data(), 8, previewId);
        Put(bytes.data(), 12, programId);
        Put(bytes.data(), 40, std::uint32_t{5});
        Put(bytes.data(), 44, std::uint32_t{6});
    }

    // Adds a view; the views array is pointed at again after every addition.
    std::uint8_t* AddView(std::uint32_t channel, std::uint32_t state, std::uint32_t slot, std::int64_t position)
    {
        views.resize(views.size() + 288);
        std::uint8_t* view = views.data() + views.size() - 288;
        Put(view, 0, std::uint32_t{288});
        Put(view, 4, channel);
        Put(view, 8, state);
        Put(view, 12, std::uint32_t{1});
        Put(view, 24, std::uint32_t{1});
        Put(view, 48, std::int32_t{50});
        Put(view, 52, slot);
        Put(view, 72, eventId.c_str());
        Put(view, 80, static_cast<std::uint64_t>(eventId.size()));
        Put(view, 96, clipId.c_str());
        Put(view, 104, static_cast<std::uint64_t>(clipId.size()));
        Put(view, 208, std::int64_t{10'000'000'000});
        Put(view, 216, position);
        Put(view, 224, std::uint32_t{1});
        Put(view, 228, std::uint32_t{3});
        Put(bytes.data(), 64, static_cast<const void*>(views.data()));
        Put(bytes.data(), 72, static_cast<std::uint64_t>(views.size() / 288));
        return view;
    }
};

TEST(ReplayStatusResponse, TheBufferBodyWritesEveryMemberInOrder)
{
    const Buffer active(3);
    EXPECT_EQ(ReplayBufferStatusBody(active.bytes.data()),
              "{\"outputActive\":true,\"outputState\":\"active\",\"outputStatus\":\"active\","
              "\"outputDurationSeconds\":10.01,\"bufferId\":\"buffer-1\",\"width\":1920,\"height\":1080,"
              "\"fpsNumerator\":30000,\"fpsDenominator\":1001,\"includeAudio\":true,\"segmentCount\":4,"
              "\"totalBytes\":123456789,\"capturedVideoFrames\":300,\"capturedAudioBlocks\":470}");

    Buffer stalled(6);
    Put(stalled.bytes.data(), 96, std::uint32_t{0});
    const std::string body = ReplayBufferStatusBody(stalled.bytes.data());
    EXPECT_NE(body.find("\"outputActive\":false,\"outputState\":\"failed\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"outputDurationSeconds\":0,"), std::string::npos) << body;
}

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
        SCOPED_TRACE(entry.value);
        EXPECT_EQ(ReplayBufferStateText(entry.value), entry.buffer);
        EXPECT_EQ(ReplayPlaybackStateText(entry.value), entry.playback);
    }
}

TEST(ReplayStatusResponse, AHardwareStatusWithoutViewsStillNamesItsChannels)
{
    const Playback playback(1, 1, 2);
    const std::string body = ReplayHardwareStatusBody(playback.bytes.data(), nullptr);
    EXPECT_EQ(body.rfind("{\"decks\":{\"programDeckName\":\"Program output is empty.\","
                         "\"previewDeckName\":\"Preview output is empty.\",\"programAssignmentCount\":0,"
                         "\"previewAssignmentCount\":0,\"programStatus\":\"Program output is empty.\","
                         "\"previewStatus\":\"Preview output is empty.\"},\"selectedReplayChannel\":\"A\","
                         "\"selectedSpeedPercent\":100,",
                         0),
              0u)
        << body;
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

TEST(ReplayStatusResponse, TheSelectedModeAndTheViewsShapeTheHardwareStatus)
{
    Playback playback(3, 2, 1);
    playback.AddView(1, 2, 3, -5);
    playback.AddView(2, 3, 0, 2'500'000'000);
    const Buffer buffer(2);
    const std::string body = ReplayHardwareStatusBody(playback.bytes.data(), buffer.bytes.data());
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
    Put(playback.bytes.data(), 4, std::uint32_t{2});
    const std::string channelB = ReplayHardwareStatusBody(playback.bytes.data(), nullptr);
    EXPECT_NE(channelB.find("\"selectedReplayChannel\":\"B\",\"selectedSpeedPercent\":50,"
                            "\"timelinePositionSeconds\":2.5,"),
              std::string::npos)
        << channelB;
    EXPECT_NE(channelB.find("\"isReplayBufferActive\":false"), std::string::npos);
}

} // namespace
