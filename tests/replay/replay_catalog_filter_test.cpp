/*
 * Tests filtering and segment invalidation on catalogs held in memory, with no session or files
 * behind them. The fixture builds a default catalog, adds three events whose tags differ between
 * event and clip, and links playlist items to clips by id. Both functions take the catalog and
 * return a result with a catalog of its own, so the tests compare that output with the fixture's
 * input. Refused calls are expected to hand back an empty catalog along with their message.
 */
#include "runtime/replay/ReplayCatalogFilter.h"

#include "ReplayTestCatalogs.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Replay
{
namespace
{

using Testing::kSecond;
using Testing::Segment;

// Derives the ids from one name: L"goal" gives event "goal", clip "goal-clip" and file "goal.avi".
// The playlist items and the invalidation paths rely on this pattern. The id is copied rather than
// moved because later lines still read it, and the narrowing for the file name suits plain ASCII
// ids.
ReplayEventSnapshot TaggedEvent(std::wstring id, std::vector<std::wstring> event_tags,
                                std::vector<std::wstring> clip_tags, bool enabled = true)
{
    ReplayEventSnapshot event;
    event.event_id = id;
    event.event_list_id = L"replay-event-list-default-1";
    event.enabled = enabled;
    event.tags = std::move(event_tags);
    event.in_timestamp_ns = kSecond;
    event.out_timestamp_ns = 2 * kSecond;
    ReplayClipSnapshot clip;
    clip.clip_id = id + L"-clip";
    clip.event_id = id;
    clip.tags = std::move(clip_tags);
    clip.segments = {Segment(std::string(id.begin(), id.end()) + ".avi", 0, 10, {1})};
    event.clips.push_back(clip);
    return event;
}

ReplayPlaylistItemSnapshot Item(std::wstring id, std::wstring clip, std::vector<std::wstring> tags, bool enabled = true)
{
    ReplayPlaylistItemSnapshot item;
    item.item_id = std::move(id);
    item.source_clip_id = std::move(clip);
    item.tags = std::move(tags);
    item.enabled = enabled;
    return item;
}

std::vector<std::wstring> EventIds(const ReplayCatalogSnapshot& catalog)
{
    std::vector<std::wstring> ids;
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        ids.push_back(event.event_id);
    }
    return ids;
}

class ReplayCatalogFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The events cover separate cases: "goal" is tagged on event and clip, "own" on the event
        // alone, and "off" is disabled. Item i2 is disabled too, and i3 uses the same clip as i1
        // from another playlist.
        catalog_.events = {TaggedEvent(L"goal", {L"goal"}, {L"Goal"}), TaggedEvent(L"own", {L"Goal"}, {}),
                           TaggedEvent(L"off", {L"Home"}, {L"Home"}, false)};
        catalog_.playlists[0].items = {Item(L"i1", L"goal-clip", {L"Goal"}),
                                       Item(L"i2", L"off-clip", {L"Home"}, false)};
        catalog_.playlists[10].items = {Item(L"i3", L"goal-clip", {L"Goal"})};
    }

    // Initialised before SetUp runs and anew for each test, so a test may change it freely. SetUp
    // indexes playlists 0 and 10, which needs a default catalog with at least eleven playlists.
    ReplayCatalogSnapshot catalog_ = CreateDefaultReplayCatalog("/rec/s1", L"");
};

TEST_F(ReplayCatalogFilter, NoConditionsWithDisabledEntriesGiveTheCatalogBack)
{
    ReplayCatalogFilterRequest request;
    request.include_disabled = true;
    const ReplayCatalogFilterResult filtered = FilterReplayCatalog(catalog_, request);
    ASSERT_TRUE(filtered.result.Succeeded());
    // Compares the whole snapshot, so a filter that reordered or dropped anything would fail even
    // if the events looked right.
    EXPECT_EQ(filtered.catalog, catalog_);
}

TEST_F(ReplayCatalogFilter, DisabledEntriesAreDroppedWithoutTheFlag)
{
    // An empty request leaves include_disabled off. Event "off" and item i2 disappear and ten
    // playlists remain, while the event lists stay at twenty because they are not cut down.
    const ReplayCatalogFilterResult filtered = FilterReplayCatalog(catalog_, {});
    EXPECT_EQ(EventIds(filtered.catalog), (std::vector<std::wstring>{L"goal", L"own"}));
    ASSERT_EQ(filtered.catalog.playlists.size(), 10u);
    ASSERT_EQ(filtered.catalog.playlists[0].items.size(), 1u);
    EXPECT_EQ(filtered.catalog.playlists[0].items[0].item_id, L"i1");
    EXPECT_EQ(filtered.catalog.event_lists.size(), 20u);
}

TEST_F(ReplayCatalogFilter, RequiredTagsIgnoreCaseAndTheSearchLooksAtClipTagsOnly)
{
    struct Case
    {
        std::vector<std::wstring> tags;
        std::wstring search;
        std::vector<std::wstring> events;
    };
    // Tags are trimmed, compared without case, and blank ones ignored, so " home ", "HOME" and ""
    // together just ask for Home. The search is trimmed and matches part of a clip tag: "oa" finds
    // "goal" through its clip's Goal, but not "own", whose tag is on the event. In the last row
    // both conditions must hold, and no event has tag goal together with a clip tagged Home.
    const Case cases[] = {
        {{L"Goal"}, L"", {L"goal", L"own"}},
        {{L" home ", L"HOME", L""}, L"", {L"off"}},
        {{}, L" oa ", {L"goal"}},
        {{}, L"nothing", {}},
        {{L"goal"}, L"home", {}},
    };
    for (const Case& entry : cases)
    {
        ReplayCatalogFilterRequest request;
        request.tags = entry.tags;
        request.search_text = entry.search;
        // Needed for the second row, since "off" is disabled and would be dropped whatever its
        // tags.
        request.include_disabled = true;
        const ReplayCatalogFilterResult filtered = FilterReplayCatalog(catalog_, request);
        ASSERT_TRUE(filtered.result.Succeeded());
        EXPECT_EQ(EventIds(filtered.catalog), entry.events) << entry.search;
    }
}

TEST_F(ReplayCatalogFilter, PlaylistsStayVisibleWithoutASearchText)
{
    ReplayCatalogFilterRequest request;
    // A tag that matches nothing empties the playlists but keeps them listed. A search text that
    // matches nothing removes the playlists themselves.
    request.tags = {L"Nowhere"};
    const ReplayCatalogFilterResult byTag = FilterReplayCatalog(catalog_, request);
    ASSERT_EQ(byTag.catalog.playlists.size(), 10u);
    EXPECT_TRUE(byTag.catalog.playlists[0].items.empty());

    request.tags.clear();
    request.search_text = L"nowhere";
    EXPECT_TRUE(FilterReplayCatalog(catalog_, request).catalog.playlists.empty());

    request.search_text = L"goal";
    const ReplayCatalogFilterResult bySearch = FilterReplayCatalog(catalog_, request);
    // Playlist 10 also holds an item tagged Goal, but it is not returned because include_disabled
    // is off.
    ASSERT_EQ(bySearch.catalog.playlists.size(), 1u);
    EXPECT_EQ(bySearch.catalog.playlists[0].playlist_id, L"replay-playlist-default-1");
}

TEST_F(ReplayCatalogFilter, AFolderComesFromTheRequestOrTheFilterFails)
{
    // With no folder in either the catalog or the request the filter fails. Once the request names
    // one, that folder also appears in the returned catalog.
    catalog_.session_directory.clear();
    const ReplayCatalogFilterResult refused = FilterReplayCatalog(catalog_, {});
    EXPECT_EQ(refused.result.message, L"Replay catalog filter requires a session directory.");
    EXPECT_TRUE(refused.catalog.event_lists.empty());

    ReplayCatalogFilterRequest request;
    request.session_directory = "/rec/other";
    EXPECT_EQ(FilterReplayCatalog(catalog_, request).catalog.session_directory, "/rec/other");
}

TEST_F(ReplayCatalogFilter, InvalidatingASegmentRemovesItsEventsAndRenumbersItems)
{
    catalog_.playlists[0].items.push_back(Item(L"i4", L"own-clip", {}));
    for (std::uint32_t i = 0; i < catalog_.playlists[0].items.size(); ++i)
    {
        // Gives i1, i2 and i4 the orders 10, 11 and 12, so the expected 1 and 2 can only come from
        // renumbering.
        catalog_.playlists[0].items[i].sort_order = 10 + i;
    }
    // The path has to be normalised to /rec/s1/goal.avi before it matches. Removing event "goal"
    // takes its clip along, so i1 and i3 go from both playlists, while the disabled "off" and i2
    // stay.
    const ReplayCatalogMutationResult result = InvalidateReplayCatalogSegments(catalog_, {"/rec/s1/sub/../goal.avi"});
    ASSERT_TRUE(result.result.Succeeded()) << result.result.message;
    // The id field carries a count as text: 1 when the one event is hit, 0 below when no segment
    // has the path. It does not count playlist items, as two were removed.
    EXPECT_EQ(result.entity_id, L"1");
    EXPECT_EQ(EventIds(result.catalog), (std::vector<std::wstring>{L"own", L"off"}));
    const auto& items = result.catalog.playlists[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].item_id, L"i2");
    EXPECT_EQ(items[0].sort_order, 1u);
    EXPECT_EQ(items[1].item_id, L"i4");
    EXPECT_EQ(items[1].sort_order, 2u);
    EXPECT_TRUE(result.catalog.playlists[10].items.empty());

    EXPECT_EQ(InvalidateReplayCatalogSegments(catalog_, {"/rec/s1/none.avi"}).entity_id, L"0");
}

TEST_F(ReplayCatalogFilter, InvalidationRefusesIncompleteRequests)
{
    EXPECT_EQ(InvalidateReplayCatalogSegments(catalog_, {}).result.message_key, L"native.4725e3a46c0f68a6");
    // One empty path refuses the whole request, although goal.avi alone would be valid. The
    // returned catalog is empty and must not replace the caller's.
    const ReplayCatalogMutationResult withEmpty = InvalidateReplayCatalogSegments(catalog_, {"/rec/s1/goal.avi", ""});
    EXPECT_EQ(withEmpty.result.message, L"Replay media cleanup metadata is incomplete.");
    EXPECT_EQ(withEmpty.result.message_key, L"native.ReplayCatalog.c02eedb2a9cb");
    EXPECT_TRUE(withEmpty.catalog.events.empty());
    catalog_.session_directory.clear();
    EXPECT_EQ(InvalidateReplayCatalogSegments(catalog_, {"/rec/s1/goal.avi"}).result.code,
              ReplayErrorCode::InvalidArgument);
}

} // namespace
} // namespace Orvex::Native::Replay
