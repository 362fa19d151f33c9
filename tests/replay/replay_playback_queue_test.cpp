/*
 * Checks how a replay session plays a queue of items against a clock that the tests move by hand.
 * A test fills a playlist or a small event catalog, sends a play request, calls Advance and
 * compares the channel's snapshot with times worked out beforehand. The first fixture covers
 * playlists: overlaps, cuts, direction, looping, speeds and order. The second builds queues from
 * event identifiers and looks at which clips end up in them. Both also send requests that must be
 * refused and check that the channels still hold what they held before, including the case where
 * one of two channels fails.
 */
#include "ReplayPlaybackTestSession.h"

#include <gtest/gtest.h>

#include <limits>

namespace Orvex::Native::Replay
{
namespace
{

using State = ReplayPlaybackChannelState;
using namespace Testing;

// Gives the playlist tests a suite name of their own; setup and helpers come unchanged from
// PlaybackSessionTest.
class ReplayQueuePlayback : public PlaybackSessionTest
{
};

// The second item starts 9 s after the first, so the clock is stopped at 8.5 s (before the fade),
// 9 s (its start), 9.5 s (its middle), 10 s (its end) and 19 s (the end of the queue). The steps
// add up, so changing one Advance shifts the expected values after it.
TEST_F(ReplayQueuePlayback, AFadeOverlapsTheEndOfOneItemWithTheStartOfTheNext)
{
    const auto signal = std::make_shared<RecordingTransitionSignal>();
    ASSERT_TRUE(PlayItems({MakeItem(L"i1", L"c1", 0, 10), MakeItem(L"i2", L"c1", 20, 30)}, Fade(1000, false, signal))
                    .Succeeded());
    ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_EQ(channel.state, State::Playing);
    EXPECT_EQ(channel.item_id, L"i1");
    EXPECT_EQ(channel.playlist_id, L"pl-test");
    EXPECT_EQ(channel.queue_position, 1u);
    EXPECT_EQ(channel.queue_count, 2u);
    // 10 s + 10 s - 1 s, because the second in which both items run counts once.
    EXPECT_EQ(channel.queue_duration_ns, 19 * kSecond);
    EXPECT_EQ(channel.queue_remaining_ns, 19 * kSecond);

    Advance(8'500'000'000);
    EXPECT_FALSE(Channel().transition_active);
    EXPECT_TRUE(signal->clocks.empty());

    // With one second of the first item left the transition starts.
    Advance(500'000'000);
    channel = Channel();
    EXPECT_TRUE(channel.transition_active);
    EXPECT_EQ(channel.transition_duration_ms, 1000);
    EXPECT_EQ(channel.transition_kind, 2) << "the kind of the channel's default transition";
    // The signal fires once, stamped with the clock at which the overlap began, 9 s after the
    // start.
    ASSERT_EQ(signal->clocks.size(), 1u);
    EXPECT_EQ(signal->clocks[0], static_cast<std::uint64_t>(kStart + 9 * kSecond));

    Advance(500'000'000);
    channel = Channel();
    // Half a second of the 1000 ms has passed.
    EXPECT_DOUBLE_EQ(channel.transition_progress, 0.5);
    EXPECT_EQ(channel.item_id, L"i1") << "the outgoing item plays on";
    EXPECT_EQ(channel.position_ns, 9'500'000'000);

    Advance(500'000'000);
    channel = Channel();
    EXPECT_FALSE(channel.transition_active);
    EXPECT_EQ(channel.item_id, L"i2");
    EXPECT_EQ(channel.queue_position, 2u);
    // The incoming item has been running since 9 s, so at 10 s it stands at 20 s + 1 s and not at
    // its in point. What remains of the queue is 19 s - 10 s = 9 s.
    EXPECT_EQ(channel.position_ns, 21 * kSecond) << "the second item is one second in";
    EXPECT_EQ(channel.queue_remaining_ns, 9 * kSecond);

    Advance(9 * kSecond);
    channel = Channel();
    // The position stays on the out point of the last item although the queue's own fields are
    // emptied.
    EXPECT_EQ(channel.state, State::Ended);
    EXPECT_EQ(channel.position_ns, 30 * kSecond);
    EXPECT_EQ(channel.queue_count, 0u) << "the end of a queue that does not loop drops it";
    EXPECT_TRUE(channel.playlist_id.empty());
    // The last item has no successor, so its end must not fire the signal again.
    EXPECT_EQ(signal->clocks.size(), 1u);
}

// The duration is the sum of the items' playing times, length divided by speed, minus the overlaps
// between them. The clock stands still during the loop, so the remaining time must equal the whole
// duration.
TEST_F(ReplayQueuePlayback, TheQueueTimelineCountsSpeedsAndOverlaps)
{
    struct Case
    {
        const char* name;
        std::vector<ReplayPlaylistItemSnapshot> items;
        ReplayPlaybackTransitionConfig transition;
        std::int64_t duration_ns;
        bool override_zero = false;
    };
    // Keeps the length of 1000 ms and changes just the kind, so the missing overlap in that case
    // comes from the kind and not from the length.
    ReplayPlaybackTransitionConfig cut = Fade(1000);
    cut.graphics.kind = 1;
    // At 50 % the first 10 s take 20 s and match_speed stretches the 1 s fade to 2 s, giving 20 +
    // 10 - 2 = 28. The 30 s transition shrinks to 4 s, the length of the shorter item: 4 + 6 - 4 =
    // 6. The one of 900 s gives 1000 + 1000 - 600 = 1400. An expected -1 stands for a duration
    // that cannot be known.
    const Case cases[] = {
        {"1 s fade", {MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30)}, Fade(1000), 19 * kSecond},
        {"first at 50 % with match_speed",
         {MakeItem(L"a", L"c1", 0, 10, 50), MakeItem(L"b", L"c1", 20, 30, 100)},
         Fade(1000, true),
         28 * kSecond},
        {"a 30 s transition between 4 s and 6 s items",
         {MakeItem(L"a", L"c1", 0, 4), MakeItem(L"b", L"c1", 10, 16)},
         Fade(30'000),
         6 * kSecond},
        {"900 s is held to 600 s",
         {MakeItem(L"a", L"c1", 0, 1000), MakeItem(L"b", L"c1", 1000, 2000)},
         Fade(900'000),
         1400 * kSecond},
        {"a cut never overlaps", {MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30)}, cut, 20 * kSecond},
        {"nor does a fade of 0 ms",
         {MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30)},
         Fade(0),
         20 * kSecond},
        {"speed 0 makes it unknown",
         {MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30)},
         Fade(1000),
         -1,
         true},
    };
    for (const Case& entry : cases)
    {
        TestPlaylist().items = entry.items;
        ReplayPlaylistPlaybackRequest request = PlaylistRequest();
        request.default_transition = entry.transition;
        request.speed_override_enabled = entry.override_zero;
        // The flagged case sends -3, so a negative override has to lead to the same unknown
        // duration as a speed of 0.
        request.speed_override_percent = entry.override_zero ? -3 : 100;
        // Playing a playlist replaces the queue of the case before, so nothing is cleared between
        // the cases.
        ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded()) << entry.name;
        const ReplayPlaybackChannelSnapshot channel = Channel();
        EXPECT_EQ(channel.queue_duration_ns, entry.duration_ns) << entry.name;
        EXPECT_EQ(channel.queue_remaining_ns, entry.duration_ns) << entry.name;
    }

    // The overlap of the 900 s transition, once it runs, is the ten-minute limit.
    TestPlaylist().items = {MakeItem(L"a", L"c1", 0, 1000), MakeItem(L"b", L"c1", 1000, 2000)};
    ReplayPlaylistPlaybackRequest request = PlaylistRequest();
    request.default_transition = Fade(900'000);
    ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
    // With 600 s of overlap the transition starts 1000 - 600 = 400 s into the first item, which is
    // the earliest clock at which the channel can report its length.
    Advance(400 * kSecond);
    EXPECT_EQ(Channel().transition_duration_ms, 600'000);
}

// The transition has a length of 1000 ms here too, but its kind is a cut. The first item therefore
// plays its full 10 s, and the second begins exactly at its in point, 20 s.
TEST_F(ReplayQueuePlayback, WithoutAnOverlapTheNextItemStartsAtTheHardCut)
{
    const auto signal = std::make_shared<RecordingTransitionSignal>();
    ReplayPlaybackTransitionConfig cut = Fade(1000, false, signal);
    cut.graphics.kind = 1;
    ASSERT_TRUE(PlayItems({MakeItem(L"i1", L"c1", 0, 10), MakeItem(L"i2", L"c1", 20, 30)}, cut).Succeeded());
    // Starting the queue is not a change of items, so the first item fires no signal.
    EXPECT_TRUE(signal->clocks.empty());
    Advance(10 * kSecond);
    const ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_EQ(channel.item_id, L"i2");
    EXPECT_EQ(channel.state, State::Playing);
    EXPECT_EQ(channel.position_ns, 20 * kSecond);
    EXPECT_FALSE(channel.transition_active);
    ASSERT_EQ(signal->clocks.size(), 1u) << "the cut still starts the item's transition sound";
    // Stamped at the boundary of the items, 10 s, where a fade of the same length is stamped at 9
    // s.
    EXPECT_EQ(signal->clocks[0], static_cast<std::uint64_t>(kStart + 10 * kSecond));
}

// Guards against measuring the second item from the moment of the update. It has to be measured
// from the start of the overlap: 12 s - 9 s = 3 s, so it stands at 20 s + 3 s. One update must
// also carry the channel through both the start and the end of the transition.
TEST_F(ReplayQueuePlayback, ALateUpdatePlacesTheOverlapAsIfItHadBeenOnTime)
{
    ASSERT_TRUE(PlayItems({MakeItem(L"i1", L"c1", 0, 10), MakeItem(L"i2", L"c1", 20, 30)}, Fade(1000)).Succeeded());
    // The first look after the start comes 12 s later: the whole overlap (9..10 s) is
    // past, so the second item is current and 3 s in.
    Advance(12 * kSecond);
    const ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_EQ(channel.item_id, L"i2");
    EXPECT_EQ(channel.state, State::Playing);
    EXPECT_FALSE(channel.transition_active);
    EXPECT_EQ(channel.position_ns, 23 * kSecond);
}

TEST_F(ReplayQueuePlayback, ReverseAndLoopChooseTheNextItem)
{
    const std::vector<ReplayPlaylistItemSnapshot> items = {MakeItem(L"i1", L"c1", 0, 10),
                                                           MakeItem(L"i2", L"c1", 20, 30)};
    TestPlaylist().items = items;
    // No transition is set on this request, and the items below follow each other at 10 s without
    // an overlap.
    ReplayPlaylistPlaybackRequest request = PlaylistRequest();
    request.reverse = true;
    ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
    ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_EQ(channel.item_id, L"i2");
    EXPECT_EQ(channel.position_ns, 30 * kSecond) << "backwards from the last item's out point";
    Advance(4 * kSecond);
    // 30 s - 4 s: going backwards, the elapsed time is taken from the out point.
    EXPECT_EQ(Channel().position_ns, 26 * kSecond);
    Advance(6 * kSecond);
    channel = Channel();
    // After 10 s the last item has run back to its in point at 20 s, and the item before it is
    // entered from its own out point at 10 s.
    EXPECT_EQ(channel.item_id, L"i1");
    EXPECT_EQ(channel.position_ns, 10 * kSecond);
    Advance(10 * kSecond);
    channel = Channel();
    EXPECT_EQ(channel.state, State::Ended);
    // Backwards the queue ends on the in point of the first item.
    EXPECT_EQ(channel.position_ns, 0);
    EXPECT_EQ(channel.queue_count, 0u);

    // Looping forwards, the first item follows the last; backwards, the last the first.
    for (const bool reverse : {false, true})
    {
        // The request is used again with other switches. At 0, 10 and 20 s the channel shows i1,
        // i2, i1 forwards and i2, i1, i2 backwards.
        request.reverse = reverse;
        request.loop_enabled = true;
        ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
        Advance(10 * kSecond);
        EXPECT_EQ(Channel().item_id, reverse ? L"i1" : L"i2") << reverse;
        Advance(10 * kSecond);
        channel = Channel();
        EXPECT_EQ(channel.item_id, reverse ? L"i2" : L"i1") << reverse;
        EXPECT_EQ(channel.state, State::Playing);
        // A looping queue is kept when it wraps, whereas the run without the loop switch dropped
        // it at its end.
        EXPECT_EQ(channel.queue_count, 2u);
    }
}

// An item speed of 0 means that the item has none of its own. Item a has no earlier neighbour and
// gets 100, c takes the 200 of b, and the 900 of d is held to 400.
TEST_F(ReplayQueuePlayback, ItemsWithoutASpeedInheritTheNearestEarlierOne)
{
    TestPlaylist().items = {MakeItem(L"a", L"c1", 0, 10, 0), MakeItem(L"b", L"c1", 0, 10, 200),
                            MakeItem(L"c", L"c1", 0, 10, 0), MakeItem(L"d", L"c1", 0, 10, 900)};
    const std::pair<const wchar_t*, std::int32_t> cases[] = {{L"a", 100}, {L"b", 200}, {L"c", 200}, {L"d", 400}};
    for (const auto& [item, speed] : cases)
    {
        ReplayPlaylistPlaybackRequest request = PlaylistRequest();
        // Starting on c passes over b, yet the speed of b must still count: a speed is inherited
        // by the order of the queue and not from what has been played.
        request.start_item_id = item;
        ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
        EXPECT_EQ(Channel().speed_percent, speed) << item;
    }
    // No start item is set, so this plays from a, which has neither a speed nor an earlier item to
    // take one from.
    ReplayPlaylistPlaybackRequest request = PlaylistRequest();
    request.speed_override_enabled = true;
    request.speed_override_percent = 50;
    ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
    EXPECT_EQ(Channel().speed_percent, 50) << "the override stands in for 100";
}

// The items are listed out of order. The two with sort order 2 must keep their listed order, and
// 0x80000000 must be compared as unsigned: read as a signed 32-bit number it would be negative and
// come first instead of last.
TEST_F(ReplayQueuePlayback, APlaylistPlaysItsEnabledItemsInSortOrder)
{
    ReplayPlaylistSnapshot& playlist = TestPlaylist();
    playlist.items = {MakeItem(L"three", L"c1", 0, 1, 0, 3), MakeItem(L"one", L"c1", 0, 1, 0, 1),
                      MakeItem(L"off", L"c1", 0, 1, 0, 0),   MakeItem(L"two-a", L"c1", 0, 1, 0, 2),
                      MakeItem(L"two-b", L"c1", 0, 1, 0, 2), MakeItem(L"high", L"c1", 0, 1, 0, 0x8000'0000u)};
    // Index 2 is the item named off; its sort order 0 would put it first if it were not left out.
    playlist.items[2].enabled = false;
    ASSERT_TRUE(session_.PlayPlaylist(PlaylistRequest()).Succeeded());
    std::vector<std::wstring> order;
    // The order of the ids is read from the session's internal channel state; the snapshot is used
    // here for the count and the position.
    for (const ReplayPlaylistItemSnapshot& item : session_.ChannelLocked(ReplayChannelId::A).queue_items)
    {
        order.push_back(item.item_id);
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"one", L"two-a", L"two-b", L"three", L"high"}));
    EXPECT_EQ(Channel().queue_count, 5u);

    ReplayPlaylistPlaybackRequest request = PlaylistRequest();
    request.start_item_id = L"two-b";
    ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
    // Positions count from 1 over the whole queue, so a start in the middle does not renumber it:
    // one, two-a, two-b.
    EXPECT_EQ(Channel().queue_position, 3u);

    request.start_item_id = L"off";
    // A disabled item cannot be the starting point. It is reported as not found although the
    // playlist contains it.
    const ReplayResult disabled = session_.PlayPlaylist(request);
    EXPECT_EQ(disabled.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(disabled.message, L"Replay playlist item was not found.");
}

TEST_F(ReplayQueuePlayback, RefusedPlaylistsLeaveTheChannelAsItWas)
{
    TestPlaylist().items = {MakeItem(L"i1", L"c1", 0, 10)};
    // A clip loaded directly gives the channel a state that a refused request could damage.
    ASSERT_TRUE(LoadClip(L"c1").Succeeded());
    const ReplayPlaybackChannelSnapshot before = Channel();

    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(ReplayPlaylistPlaybackRequest&);
        ReplayErrorCode code;
        const wchar_t* message;
    };
    // Each entry spoils one thing in a request that would otherwise play. In the two range cases
    // the in point stays at 0 s: an out point of 3001 s lies past the clip, and one of 0 s leaves
    // no length to play. A missing angle is reported in the same words as a missing clip.
    const Case cases[] = {
        {"no folder", [](ReplayPlaylistPlaybackRequest& r) { r.session_directory.clear(); },
         ReplayErrorCode::InvalidArgument, L"Replay playlist playback requires a session directory and playlist id."},
        {"no catalog", [](ReplayPlaylistPlaybackRequest& r) { r.catalog.session_directory.clear(); },
         ReplayErrorCode::InvalidArgument, L"Replay playlist playback requires catalog data."},
        {"unknown", [](ReplayPlaylistPlaybackRequest& r) { r.playlist_id = L"missing"; }, ReplayErrorCode::NotFound,
         L"Replay playlist was not found."},
        {"disabled", [](ReplayPlaylistPlaybackRequest& r) { r.catalog.playlists.back().enabled = false; },
         ReplayErrorCode::NotFound, L"Replay playlist is disabled."},
        {"no enabled item",
         [](ReplayPlaylistPlaybackRequest& r) { r.catalog.playlists.back().items[0].enabled = false; },
         ReplayErrorCode::NotFound, L"Replay playlist has no enabled items."},
        {"no clip", [](ReplayPlaylistPlaybackRequest& r) { r.catalog.playlists.back().items[0].source_clip_id = L"x"; },
         ReplayErrorCode::NotFound, L"Replay playlist source clip was not found."},
        {"no clip of the angle", [](ReplayPlaylistPlaybackRequest& r) { r.angle_override_slot = 2; },
         ReplayErrorCode::NotFound, L"Replay playlist source clip was not found."},
        {"range outside the clip",
         [](ReplayPlaylistPlaybackRequest& r)
         { r.catalog.playlists.back().items[0].out_timestamp_ns = 3001 * kSecond; },
         ReplayErrorCode::InvalidState, L"Replay playlist item range is outside its source clip."},
        {"empty range",
         [](ReplayPlaylistPlaybackRequest& r) { r.catalog.playlists.back().items[0].out_timestamp_ns = 0; },
         ReplayErrorCode::InvalidState, L"Replay playlist item range is outside its source clip."},
    };
    for (const Case& entry : cases)
    {
        // A new request for each case keeps the change of one entry from reaching the next.
        ReplayPlaylistPlaybackRequest request = PlaylistRequest();
        entry.change(request);
        const ReplayResult played = session_.PlayPlaylist(request);
        EXPECT_EQ(played.code, entry.code) << entry.name;
        EXPECT_EQ(played.message, entry.message) << entry.name;
        const ReplayPlaybackChannelSnapshot after = Channel();
        EXPECT_EQ(after.clip_id, before.clip_id) << entry.name;
        EXPECT_EQ(after.state, before.state) << entry.name;
        // The clip was loaded without a queue, so a count above 0 would show that a refused
        // playlist had been partly taken over.
        EXPECT_EQ(after.queue_count, 0u) << entry.name;
    }
}

TEST_F(ReplayQueuePlayback, TwoPlaylistsStartTogetherOrNotAtAll)
{
    TestPlaylist().items = {MakeItem(L"i1", L"c1", 0, 10)};
    ReplayPlaylistPlaybackRequest other = PlaylistRequest(ReplayChannelId::B);
    // One call starts both channels, so 3 s later they must stand at the same position.
    ASSERT_TRUE(session_.PlayPlaylists({PlaylistRequest(ReplayChannelId::A), other}).Succeeded());
    Advance(3 * kSecond);
    EXPECT_EQ(Channel(ReplayChannelId::A).position_ns, 3 * kSecond);
    EXPECT_EQ(Channel(ReplayChannelId::B).position_ns, 3 * kSecond);

    // Brings both channels back to a loaded clip without a queue, so that a start left over on
    // channel A would show in its state.
    ASSERT_TRUE(LoadClip(L"c1", ReplayChannelId::A).Succeeded());
    ASSERT_TRUE(LoadClip(L"c1", ReplayChannelId::B).Succeeded());
    // The fault sits in the second request. The first is complete and would start channel A if it
    // were sent alone.
    other.playlist_id = L"missing";
    const ReplayResult missing = session_.PlayPlaylists({PlaylistRequest(ReplayChannelId::A), other});
    EXPECT_EQ(missing.message, L"Replay playlist was not found.");
    EXPECT_EQ(Channel(ReplayChannelId::A).state, State::Loaded) << "channel A is restored";
    EXPECT_EQ(Channel(ReplayChannelId::A).queue_count, 0u);

    const ReplayResult none = session_.PlayPlaylists({});
    EXPECT_EQ(none.message, L"Replay playlist playback requires one or two channel requests.");
    // This list also repeats channel A, so the test compares just the code and not the message.
    const ReplayResult three =
        session_.PlayPlaylists({PlaylistRequest(), PlaylistRequest(ReplayChannelId::B), PlaylistRequest()});
    EXPECT_EQ(three.code, ReplayErrorCode::InvalidArgument);
    const ReplayResult twice =
        session_.PlayPlaylists({PlaylistRequest(ReplayChannelId::B), PlaylistRequest(ReplayChannelId::B)});
    EXPECT_EQ(twice.message, L"Replay playlist playback cannot target the same channel twice.");
    // Being named twice in a refused call leaves channel B with the clip it had loaded.
    EXPECT_EQ(Channel(ReplayChannelId::B).state, State::Loaded);
}

// Events "e1" (number 1, "Goal", inputs 1, 3 and 2 selected), "e2" (number 7), "e3"
// (disabled, number 7 too), "e4" (no clips) and "12a"; and a clip whose event is
// not in the catalog.
class ReplayEventQueuePlayback : public PlaybackSessionTest
{
protected:
    void SetUp() override
    {
        // This override hides the base fixture's setup, so it has to be called by name, and it
        // comes before the catalog is built.
        PlaybackSessionTest::SetUp();
        catalog_ = CreateDefaultReplayCatalog("/rec/s1", L"");
        ReplayEventSnapshot goal = MakeEvent(L"e1", 1, L"Goal",
                                             {MakeClip(L"e1", L"e1-1", 1, 0, 10), MakeClip(L"e1", L"e1-2", 2, 2, 12),
                                              MakeClip(L"e1", L"e1-3", 3, 4, 14)});
        // The inputs are selected as 1, 3, 2 while the clips are listed as 1, 2, 3, so a queue
        // built in the order of the clips would be noticed.
        goal.selected_input_slots = {1, 3, 2};
        ReplayEventSnapshot disabled = MakeEvent(L"e3", 7, L"", {MakeClip(L"e3", L"e3-1", 1, 0, 5)});
        disabled.enabled = false;
        // Event e5 holds a clip that names another event, gone, as its own. This is how a catalog
        // can contain a clip whose event is missing.
        ReplayEventSnapshot orphanHolder =
            MakeEvent(L"e5", 5, L"", {MakeClip(L"e5", L"e5-1", 1, 0, 5), MakeClip(L"gone", L"orphan", 1, 40, 50)});
        // The order matters: e2 and e3 share the number 7, and a lookup of 7 has to stop at e2,
        // which comes first.
        catalog_.events = {goal,
                           MakeEvent(L"e2", 7, L"", {MakeClip(L"e2", L"e2-1", 1, 20, 30)}),
                           disabled,
                           MakeEvent(L"e4", 4, L"Empty", {}),
                           MakeEvent(L"12a", 12, L"", {MakeClip(L"12a", L"12a-1", 1, 0, 5)}),
                           orphanHolder};
    }

    // Builds a complete request; the refusal tests then spoil single fields of it.
    ReplayEventQueuePlaybackRequest Request(std::vector<std::wstring> identifiers,
                                            ReplayChannelId channel = ReplayChannelId::A)
    {
        ReplayEventQueuePlaybackRequest request;
        request.channel = channel;
        request.session_directory = "/rec/s1";
        request.catalog = catalog_;
        request.event_identifiers = std::move(identifiers);
        return request;
    }

    std::vector<std::wstring> QueuedClips()
    {
        std::vector<std::wstring> clips;
        for (const ReplayPlaylistItemSnapshot& item : session_.ChannelLocked(ReplayChannelId::A).queue_items)
        {
            clips.push_back(item.source_clip_id);
        }
        return clips;
    }
};

TEST_F(ReplayEventQueuePlayback, IdentifiersFindTheEarliestEventByIdNameOrNumber)
{
    // Letter case and leading zeros make no difference, a number finds its event (12 finds 12a),
    // and a part of a name finds nothing. 4294967297 is 2^32 + 1: cut to 32 bits it would become 1
    // and find e1, so a number that overflows must match no event.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"e2", L"e2"},  {L"GOAL", L"e1"}, {L"goal", L"e1"},  {L"7", L"e2"},  {L"007", L"e2"},
        {L"12", L"12a"}, {L"12a", L"12a"}, {L"Goa", nullptr}, {L"", nullptr}, {L"4294967297", nullptr},
    };
    for (const auto& [identifier, expected] : cases)
    {
        const ReplayEventSnapshot* event = FindCatalogEventByIdentifier(catalog_.events, identifier);
        if (expected == nullptr)
        {
            EXPECT_EQ(event, nullptr) << identifier;
        }
        else
        {
            // A null pointer has to end the test here, because the next check dereferences it.
            ASSERT_NE(event, nullptr) << identifier;
            EXPECT_EQ(event->event_id, expected) << identifier;
        }
    }
}

TEST_F(ReplayEventQueuePlayback, AnEventPlaysOneItemPerSelectedInput)
{
    // Spaces around an identifier are trimmed, and a blank identifier is passed over as long as
    // another one remains.
    ASSERT_TRUE(session_.PlayEventQueue(Request({L" Goal ", L"  "})).Succeeded());
    EXPECT_EQ(QueuedClips(), (std::vector<std::wstring>{L"e1-1", L"e1-3", L"e1-2"}));
    // A reference into the channel's own queue, so it is read before the next PlayEventQueue fills
    // that queue again.
    const auto& items = session_.ChannelLocked(ReplayChannelId::A).queue_items;
    ASSERT_EQ(items.size(), 3u);
    // Index 1 is the second entry. Ids and sort orders count from 1, and the entry belongs to
    // input 3 because the event's selection puts that input second.
    EXPECT_EQ(items[1].item_id, L"queue-item-2");
    EXPECT_EQ(items[1].playlist_id, L"transient-event-queue");
    EXPECT_EQ(items[1].sort_order, 2u);
    EXPECT_EQ(items[1].display_name, L"Goal");
    EXPECT_EQ(items[1].primary_angle_slot, 3u);
    EXPECT_EQ(items[1].in_timestamp_ns, 4 * kSecond);
    const ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_EQ(channel.state, State::Playing);
    EXPECT_EQ(channel.clip_id, L"e1-1");
    EXPECT_EQ(channel.playlist_id, L"transient-event-queue");

    ReplayEventQueuePlaybackRequest request = Request({L"e1", L"7"});
    // The override picks one angle for the whole queue, so e1 now gives the single clip of input 1
    // instead of three clips.
    request.angle_override_slot = 1;
    ASSERT_TRUE(session_.PlayEventQueue(request).Succeeded());
    EXPECT_EQ(QueuedClips(), (std::vector<std::wstring>{L"e1-1", L"e2-1"}));
    // The entry of e2 is labelled with the event's number.
    EXPECT_EQ(session_.ChannelLocked(ReplayChannelId::A).queue_items[1].display_name, L"Replay Event 7");

    // A clip named directly plays even when its event is gone; backwards from the
    // last item's out point.
    request = Request({L"e2-1", L"orphan"});
    request.reverse = true;
    ASSERT_TRUE(session_.PlayEventQueue(request).Succeeded());
    EXPECT_EQ(QueuedClips(), (std::vector<std::wstring>{L"e2-1", L"orphan"}));
    // With no event to take a name from, the event id stored in the clip serves as the display
    // name.
    EXPECT_EQ(session_.ChannelLocked(ReplayChannelId::A).queue_items[1].display_name, L"gone");
    EXPECT_EQ(Channel().clip_id, L"orphan");
    EXPECT_EQ(Channel().position_ns, 50 * kSecond);
}

TEST_F(ReplayEventQueuePlayback, RefusedEventQueuesLeaveTheChannelAsItWas)
{
    struct Case
    {
        std::vector<std::wstring> identifiers;
        std::uint32_t angle;
        const wchar_t* message;
    };
    // One identifier that fails refuses the whole queue, as e2 with e3 shows. An event without
    // clips counts as unavailable, and so does a clip of a disabled event, e3-1, even when it is
    // named directly. A list of blanks gets another message than an empty list.
    const Case cases[] = {
        {{L"e1"}, 5, L"Replay event queue contains an unavailable angle."},
        {{L"e2", L"e3"}, 0, L"Replay event queue contains an unavailable event."},
        {{L"Empty"}, 0, L"Replay event queue contains an unavailable event."},
        {{L"nothing"}, 0, L"Replay event queue contains an unavailable event."},
        {{L"e3-1"}, 0, L"Replay event queue contains an unavailable event."},
        {{L" ", L""}, 0, L"Replay event queue has no playable events."},
        {{}, 0, L"Replay event queue playback requires at least one event identifier."},
    };
    for (const Case& entry : cases)
    {
        ReplayEventQueuePlaybackRequest request = Request(entry.identifiers);
        // An angle of 0 sets no override, so the entries after the first fail because of their
        // identifiers.
        request.angle_override_slot = entry.angle;
        EXPECT_EQ(session_.PlayEventQueue(request).message, entry.message);
        EXPECT_EQ(Channel().state, State::Empty);
    }
    ReplayEventQueuePlaybackRequest request = Request({L"e1"});
    // The clip of input 1 is the first that e1 puts in the queue, and a clip without segments
    // cannot be played.
    request.catalog.events[0].clips[0].segments.clear();
    EXPECT_EQ(session_.PlayEventQueue(request).message, L"Replay event queue contains an invalid clip.");
    // Starts again from a complete request, because the one above has lost its segments and would
    // hide the reason tested here.
    request = Request({L"e1"});
    request.catalog.session_directory.clear();
    EXPECT_EQ(session_.PlayEventQueue(request).message, L"Replay event queue playback requires catalog data.");
}

TEST_F(ReplayEventQueuePlayback, TwoEventQueuesStartTogetherOrNotAtAll)
{
    ASSERT_TRUE(session_.PlayEventQueues({Request({L"e2"}, ReplayChannelId::A), Request({L"e2"}, ReplayChannelId::B)})
                    .Succeeded());
    Advance(2 * kSecond);
    // The clip e2-1 begins at 20 s, and 2 s have passed on both channels.
    EXPECT_EQ(Channel(ReplayChannelId::A).position_ns, 22 * kSecond);
    EXPECT_EQ(Channel(ReplayChannelId::B).position_ns, 22 * kSecond);

    // Sent alone, the request for channel A would replace e2-1 with e1-1. The request for B names
    // an unknown event, so A has to return to the clip it had.
    const ReplayResult failed =
        session_.PlayEventQueues({Request({L"e1"}, ReplayChannelId::A), Request({L"unknown"}, ReplayChannelId::B)});
    EXPECT_EQ(failed.message, L"Replay event queue contains an unavailable event.");
    EXPECT_EQ(Channel(ReplayChannelId::A).clip_id, L"e2-1") << "channel A is restored";
    EXPECT_EQ(session_.PlayEventQueues({}).message, L"Replay event playback requires one or two channel requests.");
    // Neither request names a channel, so both fall on the default, channel A.
    EXPECT_EQ(session_.PlayEventQueues({Request({L"e1"}), Request({L"e2"})}).message,
              L"Replay event playback cannot target the same channel twice.");
}

} // namespace
} // namespace Orvex::Native::Replay
