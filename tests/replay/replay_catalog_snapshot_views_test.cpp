// A catalog handed to the host as one record of views: every event names its own range
// of the shared clip array, every playlist its range of the item array, empty lists are
// null pointers, and the record owns everything until it is disposed.

#include "runtime/abi/ReplayExportsShared.h"
#include "tests/replay/ReplayTestCatalogs.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native;
using Replay::Testing::Segment;

// The length is passed along, so the view needs no terminator. A null view and an empty text both
// come back as an empty string here, which is why the empty-catalog test looks at data itself.
std::u16string Text(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string{} : std::u16string(view.data, view.length);
}

// Tags, segments and comment stay empty unless a test fills them in, and the null checks on the
// first clip depend on that.
Replay::ReplayClipSnapshot Clip(std::wstring id, std::wstring eventId, std::uint32_t slot)
{
    Replay::ReplayClipSnapshot clip;
    clip.clip_id = std::move(id);
    clip.event_id = std::move(eventId);
    clip.session_directory = "/rec/s1";
    clip.input_slot = slot;
    clip.in_timestamp_ns = 1'000;
    clip.out_timestamp_ns = 2'000;
    clip.speed_percent = 100;
    return clip;
}

// The id is copied rather than moved because the name and the clips still need it. Clip ids count
// from 0 and input slots from 1: "a" with three clips gives a-clip-0 to a-clip-2 on slots 1 to 3.
Replay::ReplayEventSnapshot Event(std::wstring id, std::size_t clips)
{
    Replay::ReplayEventSnapshot event;
    event.event_id = id;
    event.event_list_id = L"bank-1";
    event.name = L"Goal " + id;
    event.enabled = true;
    for (std::size_t index = 0; index < clips; ++index)
    {
        event.clips.push_back(Clip(id + L"-clip-" + std::to_wstring(index), id, static_cast<std::uint32_t>(index + 1)));
    }
    return event;
}

class ReplayCatalogSnapshotViews : public testing::Test
{
protected:
    // TearDown also runs after a failed ASSERT, so the record gives back what it owns in that case
    // too. After the second test it meets a record that has already been disposed.
    void TearDown() override { orvex_runtime_replay_catalog_snapshot_dispose(&record); }

    // The catalog is taken by value and moved on. The tests read the views after this parameter is
    // gone, so the views must point into storage held by the record. ASSERT_EQ returns from the
    // enclosing function without a value, hence the void return type.
    void HandOut(Replay::ReplayCatalogSnapshot catalog)
    {
        record.size = sizeof(record);
        ASSERT_EQ(Runtime::HandOutReplayCatalogSnapshot(std::move(catalog), record).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // The braces zero the record, so TearDown finds a null owner if a test ends before anything
    // was handed out.
    OrvexRuntimeReplayCatalogSnapshot record{};
};

TEST_F(ReplayCatalogSnapshotViews, EachEventAndPlaylistNamesItsOwnRangeOfTheSharedArrays)
{
    Replay::ReplayCatalogSnapshot catalog = Replay::CreateDefaultReplayCatalog("/rec/s1", L"Final");
    catalog.mark_in_timestamp_ns = 77;
    catalog.tags = {{L"replay-tag-1", L"Goal", Replay::ReplayTagScope::Event},
                    {L"replay-tag-2", L"Save", Replay::ReplayTagScope::Playlist}};
    catalog.events.push_back(Event(L"a", 3));
    // An event without clips sits between two that have some, to show what a range looks like when
    // it is empty and that the next event still starts at the right place.
    catalog.events.push_back(Event(L"empty", 0));
    catalog.events.push_back(Event(L"b", 2));
    catalog.events[0].tags = {L"Goal", L"Wide"};
    catalog.events[0].selected_input_slots = {1, 3};
    // These segments belong to the second clip of "b". It follows the three clips of "a" and the
    // first of "b", so it is clip 4 in the shared array.
    catalog.events[2].clips[1].segments = {Segment("stream-2.avi", 0, 60, {2}), Segment("stream-3.avi", 60, 90, {2})};
    catalog.events[2].clips[1].tags = {L"Save"};
    catalog.events[2].clips[1].comment = L"late";
    Replay::ReplayPlaylistItemSnapshot item;
    item.item_id = L"item-1";
    item.playlist_id = catalog.playlists[1].playlist_id;
    item.source_clip_id = L"a-clip-0";
    item.transition_name = L"None";
    item.audio_level_percent = 80.0;
    item.memo = L"slow";
    item.tags = {L"Save"};
    // Playlists at indexes 1 and 3 get items while 0 and 2 stay empty, so the item ranges have
    // gaps to step over.
    catalog.playlists[1].items = {item, item};
    catalog.playlists[1].items[1].item_id = L"item-2";
    catalog.playlists[3].items = {item};
    catalog.playlists[3].items[0].item_id = L"item-3";
    HandOut(catalog);

    EXPECT_EQ(record.size, sizeof(record));
    EXPECT_NE(record.owner, nullptr);
    EXPECT_EQ(Text(record.session_directory), u"/rec/s1");
    EXPECT_EQ(Text(record.buffer_id), u"Final");
    EXPECT_EQ(record.mark_in_timestamp_ns, 77);
    ASSERT_EQ(record.tag_count, 2u);
    EXPECT_EQ(Text(record.tags[1].name), u"Save");
    EXPECT_EQ(record.tags[0].scope, 1u);
    EXPECT_EQ(record.tags[1].scope, 2u);
    ASSERT_EQ(record.event_list_count, 20u);
    // Indexes 9 and 10 are lists 10 and 11, the two sides of the default limit of ten enabled
    // lists.
    EXPECT_EQ(record.event_lists[9].enabled, 1u);
    EXPECT_EQ(record.event_lists[10].enabled, 0u);
    EXPECT_EQ(Text(record.event_lists[10].tab_name), u"E11");

    // Clips of all events in one array: a at 0..2, none for the empty event, b at 3 and 4.
    ASSERT_EQ(record.event_count, 3u);
    ASSERT_EQ(record.clip_count, 5u);
    EXPECT_EQ(record.events[0].first_clip_index, 0u);
    EXPECT_EQ(record.events[0].clip_count, 3u);
    // An empty range still gets the running total as its start: three clips came before it, so it
    // begins at 3, the same index as the next event. A reader has to go by the count, since the
    // start index alone may point at another event's clip.
    EXPECT_EQ(record.events[1].first_clip_index, 3u);
    EXPECT_EQ(record.events[1].clip_count, 0u);
    EXPECT_EQ(record.events[1].tags, nullptr);
    EXPECT_EQ(record.events[1].selected_input_slots, nullptr);
    EXPECT_EQ(record.events[2].first_clip_index, 3u);
    EXPECT_EQ(record.events[2].clip_count, 2u);
    for (std::uint64_t index = 0; index < record.clip_count; ++index)
    {
        EXPECT_EQ(record.clips[index].size, sizeof(OrvexRuntimeReplayClipView));
    }
    // Clips 2 and 3 lie on either side of the border between "a" and "b", where a wrong offset
    // would show first.
    EXPECT_EQ(Text(record.clips[2].clip_id), u"a-clip-2");
    EXPECT_EQ(Text(record.clips[3].event_id), u"b");
    ASSERT_EQ(record.events[0].tag_count, 2u);
    EXPECT_EQ(Text(record.events[0].tags[1]), u"Wide");
    ASSERT_EQ(record.events[0].selected_input_slot_count, 2u);
    EXPECT_EQ(record.events[0].selected_input_slots[1], 3u);

    const OrvexRuntimeReplayClipView& clip = record.clips[4];
    EXPECT_EQ(Text(clip.session_directory), u"/rec/s1");
    EXPECT_EQ(clip.input_slot, 2u);
    EXPECT_EQ(clip.speed_percent, 100u);
    EXPECT_EQ(Text(clip.comment), u"late");
    ASSERT_EQ(clip.tag_count, 1u);
    EXPECT_EQ(Text(clip.tags[0]), u"Save");
    ASSERT_EQ(clip.segment_count, 2u);
    EXPECT_EQ(clip.segments[1].size, sizeof(OrvexRuntimeReplayBufferSegmentView));
    // The helper was given just a file name and times in seconds; the view carries the full path
    // and nanoseconds.
    EXPECT_EQ(Text(clip.segments[1].file_path), u"/rec/s1/stream-3.avi");
    EXPECT_EQ(clip.segments[1].start_timestamp_ns, 60 * Replay::Testing::kSecond);
    EXPECT_EQ(record.clips[0].segments, nullptr);
    EXPECT_EQ(record.clips[0].tags, nullptr);

    // Items of all playlists in one array: two of playlist 2, one of playlist 4.
    ASSERT_EQ(record.playlist_count, 20u);
    ASSERT_EQ(record.playlist_item_count, 3u);
    // The starts are again running totals: playlist index 1 takes items 0 and 1, index 2 is empty
    // at 2, and index 3 takes item 2.
    EXPECT_EQ(record.playlists[0].item_count, 0u);
    EXPECT_EQ(record.playlists[1].first_item_index, 0u);
    EXPECT_EQ(record.playlists[1].item_count, 2u);
    EXPECT_EQ(record.playlists[2].first_item_index, 2u);
    EXPECT_EQ(record.playlists[2].item_count, 0u);
    EXPECT_EQ(record.playlists[3].first_item_index, 2u);
    EXPECT_EQ(record.playlists[3].item_count, 1u);
    EXPECT_EQ(Text(record.playlist_items[2].item_id), u"item-3");
    const OrvexRuntimeReplayPlaylistItemView& view = record.playlist_items[1];
    EXPECT_EQ(Text(view.item_id), u"item-2");
    EXPECT_EQ(Text(view.source_clip_id), u"a-clip-0");
    EXPECT_EQ(Text(view.transition_name), u"None");
    EXPECT_EQ(Text(view.memo), u"slow");
    EXPECT_DOUBLE_EQ(view.audio_level_percent, 80.0);
    ASSERT_EQ(view.tag_count, 1u);
    EXPECT_EQ(Text(view.tags[0]), u"Save");
}

TEST_F(ReplayCatalogSnapshotViews, AnEmptyCatalogHasNullArraysAndDisposeRestoresTheRecord)
{
    Replay::ReplayCatalogSnapshot catalog;
    catalog.buffer_id = L"Empty";
    HandOut(catalog);
    EXPECT_EQ(record.tags, nullptr);
    EXPECT_EQ(record.event_lists, nullptr);
    EXPECT_EQ(record.events, nullptr);
    EXPECT_EQ(record.clips, nullptr);
    EXPECT_EQ(record.playlists, nullptr);
    EXPECT_EQ(record.playlist_items, nullptr);
    EXPECT_EQ(record.session_directory.data, nullptr);
    EXPECT_EQ(record.session_directory.length, 0u);
    // The owner is set even though all the arrays are null, so it is the owner, not an array
    // pointer, that tells whether a record holds something to dispose.
    EXPECT_NE(record.owner, nullptr);

    orvex_runtime_replay_catalog_snapshot_dispose(&record);
    // Dispose clears the pointers but keeps size.
    EXPECT_EQ(record.size, sizeof(record));
    EXPECT_EQ(record.owner, nullptr);
    EXPECT_EQ(record.buffer_id.data, nullptr);
    // A second dispose and a null record are both accepted. TearDown relies on the first of these,
    // because it disposes this record once more.
    orvex_runtime_replay_catalog_snapshot_dispose(&record);
    orvex_runtime_replay_catalog_snapshot_dispose(nullptr);
    EXPECT_EQ(record.size, sizeof(record));
}

} // namespace
