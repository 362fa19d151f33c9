/*
 * Tests a replay session with single clips on its two channels: loading, playing, switching the
 * input, timeline previews, clearing, stopping and the reports to observers. The fixture starts
 * the session with a clock that is a plain number, so time passes just when a test changes it. The
 * playback tests load a clip, set a position, call PlayA and move the clock, then take a snapshot
 * that gives the position for the new time. The position has to be set before PlayA, which takes
 * it as its starting point.
 */
#include "runtime/replay/ReplayPlaybackSession.h"

#include "ReplayTestCatalogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Orvex::Native::Replay
{
namespace
{

using State = ReplayPlaybackChannelState;
using Testing::kSecond;
using Testing::Segment;

// An event with clips of inputs 1 (10..30 s) and 3 (20..40 s).
ReplayCatalogSnapshot CatalogWithEvent()
{
    ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/rec/s1", L"");
    ReplayEventSnapshot event;
    event.event_id = L"e1";
    event.event_list_id = catalog.event_lists[0].event_list_id;
    // Clip ids end in the slot number, e1-c1 and e1-c3. The two ranges share 20..30 s, which the
    // test for switching the input relies on.
    for (const auto& [slot, in_s, out_s] : {std::tuple{1u, 10, 30}, std::tuple{3u, 20, 40}})
    {
        ReplayClipSnapshot clip;
        clip.clip_id = L"e1-c" + std::to_wstring(slot);
        clip.event_id = L"e1";
        clip.session_directory = "/rec/s1";
        clip.input_slot = slot;
        clip.in_timestamp_ns = in_s * kSecond;
        clip.out_timestamp_ns = out_s * kSecond;
        clip.tags = {L"Goal"};
        // The clip needs at least one segment; without any, loading refuses it as invalid.
        clip.segments = {Segment("s-" + std::to_string(slot) + ".avi", 0, 60, {slot})};
        event.clips.push_back(clip);
    }
    catalog.events.push_back(event);
    return catalog;
}

// Besides its public calls, the tests reach into the session's channel state to put a channel at a
// chosen position or to read its anchors.
class ReplayPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReplayPlaybackSessionConfig config;
        // Captures the fixture and not a value, so a later change of clock_ns_ is what the session
        // reads next.
        config.render_clock_nanoseconds = [this] { return clock_ns_; };
        config.control_state_observer_factory = [this]
        {
            ++observers_made_;
            return [this](ReplayPlaybackControlState state, bool republish)
            {
                // Throws before recording, so a failed report leaves no entry in published_ and is
                // seen through failures_ instead.
                if (throw_from_observer_)
                {
                    throw std::runtime_error("observer");
                }
                published_.push_back({state, republish});
            };
        };
        config.observer_failure_handler = [this] { ++failures_; };
        ASSERT_TRUE(session_.Start(config).Succeeded());
    }

    // Sends catalog_ as it is at the time of the call, so a test can edit the catalog and load
    // again. Slot 0 asks for no particular input.
    ReplayResult Load(std::wstring event_id, std::wstring clip_id, std::uint32_t slot = 0,
                      ReplayChannelId channel = ReplayChannelId::A)
    {
        ReplayPlaybackLoadRequest request;
        request.channel = channel;
        request.session_directory = "/rec/s1";
        request.catalog = catalog_;
        request.event_id = std::move(event_id);
        request.clip_id = std::move(clip_id);
        request.input_slot = slot;
        return session_.LoadChannel(request);
    }

    ReplayPlaybackChannelSnapshot ChannelA() { return session_.Snapshot().channels.at(0); }

    // Plays channel A from its position now (the controls do the same when they start).
    void PlayA(std::int32_t speed, bool reverse = false, bool loop = false)
    {
        ReplayPlaybackSession::ChannelState& channel = session_.ChannelLocked(ReplayChannelId::A);
        channel.snapshot.state = State::Playing;
        // The speed is written as given, without a limit, so a test can check that playing itself
        // holds 1000 to 400.
        channel.snapshot.speed_percent = speed;
        channel.snapshot.reverse = reverse;
        channel.snapshot.loop_enabled = loop;
        // The two anchors belong together: the position is the anchor position plus the clock time
        // since the anchor, scaled by the speed. Setting one without the other would make the
        // channel jump.
        channel.anchor_position_ns = channel.snapshot.position_ns;
        channel.anchor_clock_ns = clock_ns_;
    }

    // Starts well above zero, so the test that turns the clock back by 5 s still has a positive
    // time.
    std::int64_t clock_ns_ = 100 * kSecond;
    ReplayCatalogSnapshot catalog_ = CatalogWithEvent();
    ReplayPlaybackSession session_;
    std::vector<std::pair<ReplayPlaybackControlState, bool>> published_;
    int observers_made_ = 0;
    int failures_ = 0;
    bool throw_from_observer_ = false;
};

TEST_F(ReplayPlayback, ThePositionFollowsTheRenderClockAtTheChannelsSpeed)
{
    struct Case
    {
        std::int32_t speed;
        std::int64_t clock_step_ns;
        std::int64_t moved_ns;
    };
    // The step of -5 s shows that a clock running backwards does not move the position, and a
    // speed of 0 holds it still. At 1000 the speed is limited to 400, so 1 s moves 4 s. The step
    // of 3 ns must not be lost to rounding.
    const Case cases[] = {{200, kSecond, 2 * kSecond}, {50, kSecond, kSecond / 2},   {100, -5 * kSecond, 0},
                          {0, 3 * kSecond, 0},         {1000, kSecond, 4 * kSecond}, {100, 3, 3}};
    for (const Case& entry : cases)
    {
        // Loading again puts the channel back on the in point, 10 s, so the cases do not add up.
        ASSERT_TRUE(Load(L"e1", L"").Succeeded());
        PlayA(entry.speed);
        clock_ns_ += entry.clock_step_ns;
        const ReplayPlaybackChannelSnapshot channel = ChannelA();
        EXPECT_EQ(channel.position_ns, 10 * kSecond + entry.moved_ns) << entry.speed << " " << entry.clock_step_ns;
        // The offset counts from the in point of the clip, the position from the start of the
        // recording's timestamps.
        EXPECT_EQ(channel.offset_ns, entry.moved_ns);
        EXPECT_EQ(channel.state, State::Playing);
    }
}

TEST_F(ReplayPlayback, PlayingEndsAtTheRangeEndOrLoopsAround)
{
    ASSERT_TRUE(Load(L"e1", L"e1-c1").Succeeded());
    // One second before the out point, so the end is reached 1 s into the 3 s step.
    session_.ChannelLocked(ReplayChannelId::A).snapshot.position_ns = 29 * kSecond;
    PlayA(100);
    const std::int64_t started = clock_ns_;
    clock_ns_ += 3 * kSecond;
    ReplayPlaybackChannelSnapshot channel = ChannelA();
    EXPECT_EQ(channel.state, State::Ended);
    EXPECT_EQ(channel.position_ns, 30 * kSecond);
    const ReplayPlaybackSession::ChannelState& state = session_.ChannelLocked(ReplayChannelId::A);
    // The end is dated to the moment the range ran out, 1 s after the start, and not to the later
    // look at 3 s. The anchor is instead set to the time of that look.
    EXPECT_EQ(state.ended_clock_ns, started + kSecond);
    EXPECT_EQ(state.anchor_position_ns, 30 * kSecond);
    EXPECT_EQ(state.anchor_clock_ns, clock_ns_);

    // Backwards it ends at the start, or with the loop switch wraps below the end.
    session_.ChannelLocked(ReplayChannelId::A).snapshot.position_ns = 11 * kSecond;
    PlayA(100, true);
    // 11 s - 2 s would be 9 s, below the in point, so the position is held at 10 s.
    clock_ns_ += 2 * kSecond;
    channel = ChannelA();
    EXPECT_EQ(channel.state, State::Ended);
    EXPECT_EQ(channel.position_ns, 10 * kSecond);
    session_.ChannelLocked(ReplayChannelId::A).snapshot.position_ns = 11 * kSecond;
    PlayA(100, true, true);
    // The first second leads down to 10 s, and the second one continues from the out point: 30 s -
    // 1 s = 29 s.
    clock_ns_ += 2 * kSecond;
    channel = ChannelA();
    EXPECT_EQ(channel.state, State::Playing);
    EXPECT_EQ(channel.position_ns, 29 * kSecond);
}

TEST_F(ReplayPlayback, ClipSpeedsLoadInsideTheSupportedRange)
{
    // Zero and negative clip speeds count as not set and load as 100; 1000 is held to 400.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 100}, {250, 250}, {1000, 400}, {-5, 100}};
    for (const auto& [clip_speed, loaded] : cases)
    {
        catalog_.events[0].clips[0].speed_percent = clip_speed;
        ASSERT_TRUE(Load(L"", L"e1-c1").Succeeded());
        EXPECT_EQ(ChannelA().speed_percent, loaded) << clip_speed;
    }
    // The override is stored on the channel and not in the request, so it outlasts the load and
    // replaces the 100 for a clip without a speed.
    session_.ChannelLocked(ReplayChannelId::A).speed_override_enabled = true;
    session_.ChannelLocked(ReplayChannelId::A).speed_override_percent = 50;
    catalog_.events[0].clips[0].speed_percent = 0;
    ASSERT_TRUE(Load(L"", L"e1-c1").Succeeded());
    EXPECT_EQ(ChannelA().speed_percent, 50);
}

TEST_F(ReplayPlayback, LoadingFindsTheClipByEventClipAndInput)
{
    struct Case
    {
        std::wstring event_id;
        std::wstring clip_id;
        std::uint32_t slot;
        std::wstring loaded;
    };
    // An event alone gives its first clip. A slot outranks the clip id: e1-c1 with slot 3 loads
    // e1-c3 from the same event. An event that does not match is not ignored, so e2 with e1-c1
    // finds nothing, and neither does input 2, which has no clip. An empty last field marks a load
    // that must be refused.
    const Case cases[] = {
        {L"", L"e1-c3", 0, L"e1-c3"}, {L"e1", L"", 0, L"e1-c1"},    {L"e1", L"e1-c3", 0, L"e1-c3"},
        {L"e1", L"", 3, L"e1-c3"},    {L"", L"e1-c1", 3, L"e1-c3"}, {L"e2", L"e1-c1", 0, L""},
        {L"e1", L"", 2, L""},
    };
    for (const Case& entry : cases)
    {
        const ReplayResult result = Load(entry.event_id, entry.clip_id, entry.slot);
        if (entry.loaded.empty())
        {
            EXPECT_EQ(result.code, ReplayErrorCode::NotFound);
            EXPECT_EQ(result.message, L"Replay channel load could not find the requested clip.");
            continue;
        }
        ASSERT_TRUE(result.Succeeded()) << result.message;
        const ReplayPlaybackChannelSnapshot channel = ChannelA();
        EXPECT_EQ(channel.clip_id, entry.loaded);
        EXPECT_EQ(channel.state, State::Loaded);
        EXPECT_EQ(channel.position_ns, channel.in_timestamp_ns);
        EXPECT_EQ(channel.tags, std::vector<std::wstring>{L"Goal"});
    }
}

TEST_F(ReplayPlayback, RefusedLoadsKeepTheChannel)
{
    ASSERT_TRUE(Load(L"e1", L"e1-c1").Succeeded());
    // Index 1 is e1-c3; the clip already loaded, e1-c1, is left intact.
    catalog_.events[0].clips[1].segments.clear();
    EXPECT_EQ(Load(L"", L"e1-c3").message, L"Replay channel load found an invalid clip.");
    EXPECT_EQ(ChannelA().clip_id, L"e1-c1");
    EXPECT_EQ(Load(L"", L"").message, L"Replay channel load requires an event id or clip id.");
    catalog_.session_directory.clear();
    EXPECT_EQ(Load(L"e1", L"").message, L"Replay channel load requires catalog data.");
    EXPECT_EQ(ChannelA().clip_id, L"e1-c1");
    // The channel still has the catalog of the load that succeeded, although the one in the
    // fixture has lost its folder.
    EXPECT_EQ(session_.ChannelLocked(ReplayChannelId::A).catalog.session_directory, "/rec/s1");
}

TEST_F(ReplayPlayback, SwitchingTheInputKeepsThePlaceInsideTheOverlap)
{
    ASSERT_TRUE(Load(L"e1", L"e1-c1").Succeeded());
    session_.ChannelLocked(ReplayChannelId::A).snapshot.position_ns = 25 * kSecond;
    PlayA(100);
    clock_ns_ += kSecond;
    // Input 1 covers 10..30 s and input 3 covers 20..40 s, so the switch narrows the range to
    // 20..30 s. The channel has played from 25 s to 26 s by now and must go on from there.
    ASSERT_TRUE(session_.SetChannelInput(ReplayChannelId::A, 3).Succeeded());
    ReplayPlaybackChannelSnapshot channel = ChannelA();
    EXPECT_EQ(channel.input_slot, 3u);
    EXPECT_EQ(channel.in_timestamp_ns, 20 * kSecond);
    EXPECT_EQ(channel.out_timestamp_ns, 30 * kSecond);
    EXPECT_EQ(channel.position_ns, 26 * kSecond);
    EXPECT_EQ(channel.state, State::Playing);
    // Playing continues from the place of the switch at the same speed.
    clock_ns_ += kSecond;
    EXPECT_EQ(ChannelA().position_ns, 27 * kSecond);
    EXPECT_EQ(session_.SetChannelInput(ReplayChannelId::A, 2).message,
              L"This Replay input is not available at the current position.");
    // On a channel without a clip the call succeeds but loads nothing.
    EXPECT_TRUE(session_.SetChannelInput(ReplayChannelId::B, 3).Succeeded());
    EXPECT_FALSE(session_.Snapshot().channels[1].is_loaded);
}

TEST_F(ReplayPlayback, ATimelinePreviewLoadsPausedAndThenOnlySeeks)
{
    ReplayTimelinePreviewLoadRequest request;
    request.catalog = catalog_;
    request.input_slot = 1;
    request.position_ns = 15 * kSecond;
    ASSERT_TRUE(session_.LoadTimelinePreview(request, catalog_.events[0].clips[0]).Succeeded());
    EXPECT_EQ(ChannelA().state, State::Paused);
    EXPECT_EQ(ChannelA().position_ns, 15 * kSecond);

    struct Case
    {
        std::int64_t position_ns;
        std::uint32_t slot;
        bool keep_loaded;
        bool handled;
    };
    // A seek is handled when the loaded clip has the wanted input and contains the position. Here
    // 31 s lies outside 10..30 s, input 3 is not the loaded one, and keep_loaded turns the
    // shortcut off.
    const Case cases[] = {{20 * kSecond, 1, false, true},
                          {31 * kSecond, 1, false, false},
                          {20 * kSecond, 3, false, false},
                          {20 * kSecond, 1, true, false}};
    for (const Case& entry : cases)
    {
        request.position_ns = entry.position_ns;
        request.input_slot = entry.slot;
        request.keep_loaded = entry.keep_loaded;
        // Set to the opposite of the expected value, so the check fails if the call leaves it
        // untouched. A seek that is not handled still succeeds.
        bool handled = !entry.handled;
        ASSERT_TRUE(session_.TrySeekTimelinePreview(request, handled).Succeeded());
        EXPECT_EQ(handled, entry.handled) << entry.position_ns << " " << entry.slot;
    }
    // The position is from the first case; the request for 31 s has not moved it.
    EXPECT_EQ(ChannelA().position_ns, 20 * kSecond);
    request.input_slot = 0;
    EXPECT_EQ(session_.LoadTimelinePreview(request, catalog_.events[0].clips[0]).message,
              L"Replay timeline preview requires an input slot.");
}

TEST_F(ReplayPlayback, ClearingStopsAndStoppingEmptiesBothChannels)
{
    ASSERT_TRUE(Load(L"e1", L"e1-c1").Succeeded());
    // A cleared channel ends up as Stopped, while stopping the session makes its channels Empty.
    session_.ClearChannelLocked(session_.ChannelLocked(ReplayChannelId::A), ReplayChannelId::A, clock_ns_);
    ReplayPlaybackChannelSnapshot channel = ChannelA();
    EXPECT_EQ(channel.state, State::Stopped);
    EXPECT_FALSE(channel.is_loaded);
    EXPECT_EQ(ReplayPlaybackSession::ValidateLoadedChannelLocked(session_.ChannelLocked(ReplayChannelId::A)).message,
              L"Replay channel has no loaded clip.");

    ASSERT_TRUE(Load(L"e1", L"e1-c1", 0, ReplayChannelId::B).Succeeded());
    session_.Stop();
    const ReplayPlaybackSnapshot stopped = session_.Snapshot();
    for (const ReplayPlaybackChannelSnapshot& entry : stopped.channels)
    {
        EXPECT_EQ(entry.state, State::Empty);
        EXPECT_FALSE(entry.is_program);
        EXPECT_FALSE(entry.is_preview);
    }
    EXPECT_EQ(Load(L"e1", L"").message, L"Replay playback session is not started.");

    // This configuration has no observer and no failure handler, so a start needs just the clock.
    ReplayPlaybackSessionConfig config;
    config.render_clock_nanoseconds = [this] { return clock_ns_; };
    ASSERT_TRUE(session_.Start(config).Succeeded());
    const ReplayPlaybackSnapshot restarted = session_.Snapshot();
    // The roles that Stop took away return with the start: program on the first channel and
    // preview on the second.
    EXPECT_TRUE(restarted.channels[0].is_program);
    EXPECT_TRUE(restarted.channels[1].is_preview);
    EXPECT_EQ(restarted.channels[1].channel, ReplayChannelId::B);
}

TEST_F(ReplayPlayback, AStartWithoutARenderClockFails)
{
    // A separate session, since the one in the fixture has already been started with a clock.
    ReplayPlaybackSession session;
    const ReplayResult started = session.Start(ReplayPlaybackSessionConfig{});
    EXPECT_EQ(started.message, L"Replay playback video is not available.");
    EXPECT_EQ(started.code, ReplayErrorCode::InvalidArgument);
    ReplayPlaybackLoadRequest request;
    request.session_directory = "/rec/s1";
    request.event_id = L"e1";
    request.catalog = catalog_;
    // The request is filled in, and it is refused because the failed start leaves the session not
    // started.
    EXPECT_EQ(session.LoadChannel(request).code, ReplayErrorCode::InvalidState);
}

TEST_F(ReplayPlayback, ObserversSeeOnlyChangedStatesAndTheirFailuresStayInside)
{
    // The start published both channels' program and preview roles.
    ASSERT_EQ(published_.size(), 2u);
    EXPECT_TRUE(published_[0].first.is_program);
    EXPECT_TRUE(published_[1].first.is_preview);
    EXPECT_FALSE(published_[0].second);

    published_.clear();
    // The load changes channel A alone, so B is not reported again.
    ASSERT_TRUE(Load(L"e1", L"e1-c1").Succeeded());
    ASSERT_EQ(published_.size(), 1u);
    EXPECT_EQ(published_[0].first.channel, ReplayChannelId::A);
    EXPECT_EQ(published_[0].first.state, State::Loaded);

    published_.clear();
    // Taking a snapshot of an unchanged channel must not report anything.
    session_.Snapshot();
    EXPECT_TRUE(published_.empty());

    // Reports both channels again although nothing has changed, with the second value of the pair
    // set to mark the repeat.
    session_.PublishControlStates();
    ASSERT_EQ(published_.size(), 2u);
    EXPECT_TRUE(published_[0].second);

    throw_from_observer_ = true;
    // The exception must not reach the caller: the load succeeds, and the failure handler is
    // called once.
    ASSERT_TRUE(Load(L"e1", L"e1-c3", 0, ReplayChannelId::B).Succeeded());
    EXPECT_EQ(failures_, 1);
}

} // namespace
} // namespace Orvex::Native::Replay
