/*
 * Marks events in an in-memory replay catalog and checks the times, clips, tags and order that
 * result, as well as the messages of refused marks. Most tests go through Mark, which passes the
 * fixture's catalog, settings and segments over a recorded range of 0 to 60 s and keeps the
 * returned catalog only on success. Successive marks in a test therefore build on each other, and
 * a refused one leaves the catalog as it was. Tests change the settings or segments before the
 * mark that should see them. Calls that need another range or catalog bypass Mark.
 */
#include "runtime/replay/ReplayEventMarking.h"

#include "ReplayTestCatalogs.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Replay
{
namespace
{

using Testing::ClipSlots;
using Testing::EventById;
using Testing::kSecond;
using Testing::Segment;
using Testing::TwoInputSegments;

class ReplayEventMarking : public ::testing::Test
{
protected:
    // The kind and bank arguments overwrite those in the request, which is taken by value, so a
    // test can fill one request and reuse it for several marks. Times are given in whole seconds
    // and scaled to nanoseconds here.
    ReplayEventMarkResult Mark(ReplayEventMarkKind kind, std::uint32_t bank, std::int64_t at_s, bool live = false,
                               ReplayEventMarkRequest request = {})
    {
        request.kind = kind;
        request.event_list_number = bank;
        ReplayEventMarkResult result =
            MarkReplayEventInCatalog(catalog_, request, settings_, 0, 60 * kSecond, at_s * kSecond, live, segments_);
        // A refused mark returns an empty catalog, so storing it unchecked would wipe the events
        // built up so far.
        if (result.result.Succeeded())
        {
            catalog_ = result.catalog;
        }
        return result;
    }

    ReplayCatalogSnapshot catalog_ = CreateDefaultReplayCatalog("/rec/s1", L"");
    ReplaySessionSettingsSnapshot settings_;
    // Gives inputs 1 and 2 recorded media, which is why marks without requested slots produce
    // clips for both.
    std::vector<ReplayBufferSegmentSnapshot> segments_ = TwoInputSegments();
};

TEST_F(ReplayEventMarking, InThenOutCompletesThePendingEvent)
{
    const ReplayEventMarkResult in = Mark(ReplayEventMarkKind::In, 1, 10);
    ASSERT_TRUE(in.result.Succeeded()) << in.result.message;
    EXPECT_EQ(catalog_.mark_in_timestamp_ns, 10 * kSecond);
    // Until the Out arrives the event is already in the catalog, marked as pending, and the
    // catalog remembers the mark-in time.
    ASSERT_TRUE(IsReplayEventPending(*EventById(catalog_, in.event_id)));

    const ReplayEventMarkResult out = Mark(ReplayEventMarkKind::Out, 1, 25);
    ASSERT_TRUE(out.result.Succeeded()) << out.result.message;
    // The Out completes the event that the In created and adds no second one. Afterwards the
    // catalog's mark-in time goes back to 0.
    EXPECT_EQ(out.event_id, in.event_id);
    ASSERT_EQ(catalog_.events.size(), 1u);
    const ReplayEventSnapshot& event = catalog_.events.front();
    EXPECT_EQ(event.in_timestamp_ns, 10 * kSecond);
    EXPECT_EQ(event.out_timestamp_ns, 25 * kSecond);
    EXPECT_EQ(ClipSlots(event), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(event.name, L"Event 1");
    EXPECT_EQ(catalog_.mark_in_timestamp_ns, 0);
}

// The earlier time becomes the in point whatever the marks were called: Out at 20 s and then In at
// 30 s give an event from 20 to 30 s.
TEST_F(ReplayEventMarking, OutFirstWaitsForItsInOutsideLiveModeOnly)
{
    ASSERT_TRUE(Mark(ReplayEventMarkKind::Out, 1, 20).result.Succeeded());
    const ReplayEventMarkResult in = Mark(ReplayEventMarkKind::In, 1, 30);
    ASSERT_TRUE(in.result.Succeeded()) << in.result.message;
    ASSERT_EQ(catalog_.events.size(), 1u);
    EXPECT_EQ(catalog_.events[0].in_timestamp_ns, 20 * kSecond);
    EXPECT_EQ(catalog_.events[0].out_timestamp_ns, 30 * kSecond);

    // The first event is complete by now, so this Out has no pending In to close and live mode
    // refuses it. Only the returned catalog is empty; the fixture keeps its event.
    const ReplayEventMarkResult live = Mark(ReplayEventMarkKind::Out, 1, 40, true);
    EXPECT_EQ(live.result.message, L"Mark In before marking Out in Live mode.");
    EXPECT_TRUE(live.catalog.events.empty());
}

TEST_F(ReplayEventMarking, RefusedMarksCarryTheirMessages)
{
    ReplayEventMarkRequest request;
    request.kind = ReplayEventMarkKind::Whole;
    request.event_list_number = 1;
    // Each case gives the recorded range, the position of the mark, the bank and the expected
    // message. The function is called directly because Mark fixes the range at 0 to 60 s.
    struct Case
    {
        std::int64_t start;
        std::int64_t end;
        std::int64_t at;
        std::uint32_t bank;
        std::wstring message;
    };
    // The first three rows have a position past the end, a range of no length and a negative
    // start. The next two name banks that cannot be used, and in the last the mark sits at the
    // start of the range, which leaves no time before it for an event.
    const Case cases[] = {
        {0, 60 * kSecond, 61 * kSecond, 1, L"Select a recorded frame before marking an event."},
        {5 * kSecond, 5 * kSecond, 5 * kSecond, 1, L"Select a recorded frame before marking an event."},
        {-1, 60 * kSecond, 5 * kSecond, 1, L"Select a recorded frame before marking an event."},
        {0, 60 * kSecond, 5 * kSecond, 11, L"Select an enabled Replay event bank before marking an event."},
        {0, 60 * kSecond, 5 * kSecond, 99, L"Select an enabled Replay event bank before marking an event."},
        {0, 60 * kSecond, 0, 1, L"Choose a later recorded frame to create an event."},
    };
    for (const Case& entry : cases)
    {
        request.event_list_number = entry.bank;
        const ReplayEventMarkResult result =
            MarkReplayEventInCatalog(catalog_, request, settings_, entry.start, entry.end, entry.at, false, segments_);
        EXPECT_EQ(result.result.code, ReplayErrorCode::InvalidArgument) << entry.message;
        EXPECT_EQ(result.result.message, entry.message);
        EXPECT_TRUE(result.event_id.empty());
        EXPECT_TRUE(result.catalog.event_lists.empty());
    }
}

TEST_F(ReplayEventMarking, CompletingAtTheSameFrameFails)
{
    ASSERT_TRUE(Mark(ReplayEventMarkKind::In, 1, 25).result.Succeeded());
    // In and Out at 25 s would make an event of no length. The refusal does not use up the pending
    // event, so another Out could still complete it.
    const ReplayEventMarkResult out = Mark(ReplayEventMarkKind::Out, 1, 25);
    EXPECT_EQ(out.result.message, L"Choose a different recorded frame to complete this event.");
    // The caller's catalog still has its pending event.
    ASSERT_EQ(catalog_.events.size(), 1u);
    EXPECT_TRUE(IsReplayEventPending(catalog_.events[0]));
}

TEST_F(ReplayEventMarking, AnotherMarkClosesThePendingEventByTheRolls)
{
    struct Case
    {
        ReplayEventMarkKind boundary;
        std::int64_t boundary_s;
        std::uint64_t roll_s;
        std::int64_t in_s;
        std::int64_t out_s;
    };
    // A lone In closes at the roll after the mark, a lone Out at the roll before it; a
    // close that would land on the boundary itself goes to the buffer's end or start.
    const Case cases[] = {{ReplayEventMarkKind::In, 5, 3, 5, 23},
                          {ReplayEventMarkKind::Out, 30, 4, 16, 30},
                          {ReplayEventMarkKind::In, 20, 0, 20, 60},
                          {ReplayEventMarkKind::Out, 20, 0, 0, 20}};
    for (const Case& entry : cases)
    {
        // Each case needs a new catalog, or events from the case before would break the count of
        // two.
        catalog_ = CreateDefaultReplayCatalog("/rec/s1", L"");
        settings_.postRollSeconds = entry.roll_s;
        settings_.preRollSeconds = entry.roll_s;
        // The pending event is in bank 2 and the next mark goes to bank 1, so a mark closes a
        // pending event in another bank too.
        const ReplayEventMarkResult pending = Mark(entry.boundary, 2, entry.boundary_s);
        ASSERT_TRUE(pending.result.Succeeded());

        ReplayEventMarkRequest whole;
        // The whole event reaches back from the mark: 2 s before 20 s gives 18 to 20 s, untouched
        // by the rolls.
        whole.duration_seconds = 2;
        const ReplayEventMarkResult made = Mark(ReplayEventMarkKind::Whole, 1, 20, false, whole);
        ASSERT_TRUE(made.result.Succeeded()) << made.result.message;
        ASSERT_EQ(catalog_.events.size(), 2u);
        // The reference points into catalog_, so it must not be used after another successful Mark
        // replaces the catalog.
        const ReplayEventSnapshot& closed = *EventById(catalog_, pending.event_id);
        EXPECT_EQ(closed.in_timestamp_ns, entry.in_s * kSecond);
        EXPECT_EQ(closed.out_timestamp_ns, entry.out_s * kSecond);
        EXPECT_EQ(ClipSlots(closed), (std::vector<std::uint32_t>{1, 2}));
        const ReplayEventSnapshot& created = *EventById(catalog_, made.event_id);
        EXPECT_EQ(created.in_timestamp_ns, 18 * kSecond);
        EXPECT_EQ(created.out_timestamp_ns, 20 * kSecond);
        EXPECT_EQ(catalog_.mark_in_timestamp_ns, 0);
    }
}

TEST_F(ReplayEventMarking, PostRollStopsAtTheBufferEnd)
{
    settings_.postRollSeconds = 30;
    const ReplayEventMarkResult pending = Mark(ReplayEventMarkKind::In, 2, 5);
    ASSERT_TRUE(Mark(ReplayEventMarkKind::Whole, 1, 50).result.Succeeded());
    // The roll would reach 50 + 30 = 80 s, beyond the recording, so the out point is cut to 60 s.
    EXPECT_EQ(EventById(catalog_, pending.event_id)->out_timestamp_ns, 60 * kSecond);
}

TEST_F(ReplayEventMarking, AWholeEventOfADurationIsClampedToTheBufferStart)
{
    ReplayEventMarkRequest request;
    request.duration_seconds = 10;
    const ReplayEventMarkResult made = Mark(ReplayEventMarkKind::Whole, 1, 4, false, request);
    ASSERT_TRUE(made.result.Succeeded()) << made.result.message;
    const ReplayEventSnapshot& event = *EventById(catalog_, made.event_id);
    // Ten seconds back from 4 s would be -6 s, so the in point becomes 0 and the event is shorter
    // than requested.
    EXPECT_EQ(event.in_timestamp_ns, 0);
    EXPECT_EQ(event.out_timestamp_ns, 4 * kSecond);
}

TEST_F(ReplayEventMarking, ClipsFollowTheRequestedSlotsAndTheSelectionKeepsRecordedOnes)
{
    // Adds a third recorded input. The requests below can then leave out an input that does have
    // media.
    segments_.push_back(Segment("stream-3.avi", 0, 60, {3}));
    struct Case
    {
        std::vector<std::uint32_t> requested;
        std::vector<std::uint32_t> selected;
        std::vector<std::uint32_t> clips;
        std::vector<std::uint32_t> selection;
    };
    // Requested slots are sorted, freed of duplicates and limited to recorded ones, so {3, 1, 3}
    // gives clips {1, 3} and {2, 9} gives {2}; an empty request takes every recorded input. The
    // selection keeps the slots that got a clip, as {1, 3} over clips {1, 2} leaves {1}. If none
    // is left, the first clip's slot is selected.
    const Case cases[] = {
        {{3, 1, 3}, {}, {1, 3}, {1}}, {{}, {1, 3}, {1, 2, 3}, {1, 3}}, {{1, 2}, {1, 3}, {1, 2}, {1}},
        {{1, 2}, {3}, {1, 2}, {1}},   {{2, 9}, {}, {2}, {2}},
    };
    for (const Case& entry : cases)
    {
        ReplayEventMarkRequest request;
        request.input_slots = entry.requested;
        request.selected_input_slots = entry.selected;
        // Explicit in and out times set the event's span. It lies within all three recordings, so
        // overlap does not affect which clips are made.
        request.in_timestamp_ns = 1 * kSecond;
        request.out_timestamp_ns = 5 * kSecond;
        const ReplayEventMarkResult made = Mark(ReplayEventMarkKind::Whole, 1, 5, false, request);
        ASSERT_TRUE(made.result.Succeeded()) << made.result.message;
        // The catalog grows with each case, so the event is looked up by its id and not by its
        // place.
        const ReplayEventSnapshot& event = *EventById(catalog_, made.event_id);
        EXPECT_EQ(ClipSlots(event), entry.clips);
        EXPECT_EQ(event.selected_input_slots, entry.selection);
    }
}

TEST_F(ReplayEventMarking, ClipsKeepOnlyOverlappingSegmentsOnceByFileName)
{
    // The event runs from 12 to 18 s, so only b.avi overlaps it; a.avi ends at 10 s and c.avi
    // starts at 20 s.
    segments_ = {Segment("a.avi", 0, 10, {1}), Segment("b.avi", 10, 20, {1}), Segment("c.avi", 20, 30, {1})};
    // The same file listed under another folder counts once.
    ReplayBufferSegmentSnapshot again = segments_[1];
    again.path = "/elsewhere/b.avi";
    segments_.push_back(again);

    ReplayEventMarkRequest request;
    request.in_timestamp_ns = 12 * kSecond;
    request.out_timestamp_ns = 18 * kSecond;
    const ReplayEventMarkResult made = Mark(ReplayEventMarkKind::Whole, 1, 18, false, request);
    ASSERT_TRUE(made.result.Succeeded());
    const ReplayClipSnapshot& clip = EventById(catalog_, made.event_id)->clips.at(0);
    ASSERT_EQ(clip.segments.size(), 1u);
    // Of two segments with the same file name, the one listed first is kept.
    EXPECT_EQ(clip.segments[0].path, "/rec/s1/b.avi");
}

TEST_F(ReplayEventMarking, TagsJoinTheEventAndTheVocabularyOnce)
{
    ReplayEventMarkRequest request;
    request.tag = L"  Goal ";
    request.name = L" Header ";
    request.buffer_id = L"Final";
    ASSERT_TRUE(Mark(ReplayEventMarkKind::Whole, 1, 10, false, request).result.Succeeded());
    // Name and buffer id stay in the request, so only the tag differs. It matches the stored one
    // once spaces are trimmed and case is ignored: the vocabulary keeps the first spelling, Goal,
    // while the event and its clips carry GOAL.
    request.tag = L"GOAL";
    const ReplayEventMarkResult second = Mark(ReplayEventMarkKind::Whole, 1, 20, false, request);
    ASSERT_TRUE(second.result.Succeeded());
    ASSERT_EQ(catalog_.tags.size(), 1u);
    EXPECT_EQ(catalog_.tags[0].name, L"Goal");
    EXPECT_EQ(catalog_.tags[0].scope, ReplayTagScope::Event);
    const ReplayEventSnapshot& event = *EventById(catalog_, second.event_id);
    EXPECT_EQ(event.tags, std::vector<std::wstring>{L"GOAL"});
    EXPECT_EQ(event.clips.at(0).tags, std::vector<std::wstring>{L"GOAL"});
    EXPECT_EQ(event.name, L"Header");
    EXPECT_EQ(event.number, 2u);
    EXPECT_EQ(catalog_.buffer_id, L"Final");
}

TEST_F(ReplayEventMarking, WithoutRecordedMediaNoEventIsMade)
{
    // The recording starts at 40 s and the event ends at 5 s, so no segment overlaps and the mark
    // fails before inputs matter.
    segments_ = {Segment("late.avi", 40, 60, {1})};
    ReplayEventMarkRequest request;
    request.in_timestamp_ns = 1 * kSecond;
    request.out_timestamp_ns = 5 * kSecond;
    const ReplayEventMarkResult made = Mark(ReplayEventMarkKind::Whole, 1, 5, false, request);
    EXPECT_EQ(made.result.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(made.result.message, L"Replay event mark did not overlap any captured replay segment.");

    segments_ = {Segment("early.avi", 0, 60, {1})};
    // Now a segment overlaps, but it holds input 1 only. With no requested slot recorded there
    // would be no clips, so the mark fails with a different message.
    request.input_slots = {4};
    const ReplayEventMarkResult missing = Mark(ReplayEventMarkKind::Whole, 1, 5, false, request);
    EXPECT_EQ(missing.result.message,
              L"Replay event mark did not contain recorded media for the configured Replay inputs.");
    EXPECT_TRUE(catalog_.events.empty());
}

TEST_F(ReplayEventMarking, SortByTimePutsAnEarlierMarkFirst)
{
    ReplayEventMarkRequest request;
    ASSERT_TRUE(Mark(ReplayEventMarkKind::Whole, 1, 40, false, request).result.Succeeded());
    settings_.sortNewByTime = true;
    // An in time of 1 s puts this event before the one marked at 40 s. Sorting moves it to the
    // front and renumbers both, so the older event ends up with sort order 2.
    request.in_timestamp_ns = 1 * kSecond;
    const ReplayEventMarkResult early = Mark(ReplayEventMarkKind::Whole, 1, 5, false, request);
    ASSERT_TRUE(early.result.Succeeded());
    EXPECT_EQ(catalog_.events.front().event_id, early.event_id);
    EXPECT_EQ(catalog_.events.front().sort_order, 1u);
    EXPECT_EQ(catalog_.events.back().sort_order, 2u);

    settings_.sortNewByTime = false;
    // With sorting off the new event goes to the end, although it lies earlier than the one marked
    // at 40 s.
    const ReplayEventMarkResult appended = Mark(ReplayEventMarkKind::Whole, 1, 3, false, request);
    EXPECT_EQ(catalog_.events.back().event_id, appended.event_id);
}

// Calls AddReplayEventToCatalog directly with a valid span of one second, so the empty session
// directory is the reason for the refusal.
TEST(ReplayEventAdd, ACatalogWithoutAFolderIsRefused)
{
    ReplayEventMarkRequest request;
    request.event_list_number = 1;
    request.in_timestamp_ns = 0;
    request.out_timestamp_ns = kSecond;
    const ReplayEventMarkResult result =
        AddReplayEventToCatalog(CreateDefaultReplayCatalog({}, L""), request, TwoInputSegments());
    EXPECT_EQ(result.result.message, L"Replay event catalog requires a session directory.");
    EXPECT_EQ(result.result.message_key, L"native.ReplayCatalog.310c96d7ff6f");

    // This catalog has a directory but no events, so the pending id matches nothing. The call is
    // refused and does not fall back to adding a new event.
    request.pending_event_id = L"replay-event_missing";
    const ReplayEventMarkResult pending =
        AddReplayEventToCatalog(CreateDefaultReplayCatalog("/rec/s1", L""), request, TwoInputSegments());
    EXPECT_EQ(pending.result.message, L"The pending Replay event is no longer available.");
}

} // namespace
} // namespace Orvex::Native::Replay
