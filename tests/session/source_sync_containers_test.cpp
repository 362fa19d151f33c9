/*
 * Exercises the id containers behind source syncing and the demand snapshot that is built with
 * them. Several tests apply the same writes to a container and to a standard set, map or sort, and
 * require equal contents in equal order. Others destroy an original or an interner before reading
 * what was made from it, because ids are held as pointers into shared text pools and a container
 * has to keep the pools it reads from. The binding map is checked through its ordered list, which
 * must follow each change to the entries.
 */
#include "support/source_sync_fixtures.h"

#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "runtime/session/SourceDemandIdSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using Core::SourceType;

// Returns the ids in iteration order, so a comparison with a plain vector also checks the sorting.
std::vector<std::wstring> Ids(const Runtime::SourceIdSet& set)
{
    return {set.begin(), set.end()};
}

TEST(SourceSyncContainers, ASetKeepsItsIdsSortedAndOnceWhateverTheInsertionOrder)
{
    struct Case
    {
        std::vector<std::wstring> inserted;
        std::vector<std::wstring> expected;
    };
    // Ids are ordered as text, not by number: solid_10 comes before solid_9 because '1' is less
    // than '9', and solid_1 comes first as a prefix of solid_10. The empty id is a valid member
    // and sorts before the others.
    const Case cases[] = {
        {{L"a", L"b", L"c"}, {L"a", L"b", L"c"}},
        {{L"c", L"b", L"a"}, {L"a", L"b", L"c"}},
        {{L"b", L"a", L"c", L"a", L"b"}, {L"a", L"b", L"c"}},
        {{L"a", L"b", L"b"}, {L"a", L"b"}},
        {{L"solid_10", L"solid_9", L"solid_1"}, {L"solid_1", L"solid_10", L"solid_9"}},
        {{L"", L"x"}, {L"", L"x"}},
    };
    for (const Case& c : cases)
    {
        Runtime::SourceIdSet set;
        std::size_t added = 0;
        for (const std::wstring& id : c.inserted)
        {
            // Counts only the insertions that report a new id: the five writes of the third case
            // add three.
            added += set.insert(id).second ? 1 : 0;
        }
        EXPECT_EQ(Ids(set), c.expected);
        EXPECT_EQ(added, c.expected.size()) << "a repeated id is not inserted again";
        for (const std::wstring& id : c.expected)
        {
            EXPECT_TRUE(set.contains(id));
        }
        // The id "solid_" is a prefix of stored ids in one case and must still be a miss; a match
        // needs the whole text.
        EXPECT_FALSE(set.contains(L"solid_"));
        EXPECT_EQ(set.find(L"missing"), set.end());
    }
    Runtime::SourceIdSet set{L"b", L"a", L"c"};
    // Erasing by id returns the number of ids removed, so a second try on the same id gives zero
    // and leaves the set alone.
    EXPECT_EQ(set.erase(L"b"), 1u);
    EXPECT_EQ(set.erase(L"b"), 0u);
    EXPECT_EQ(Ids(set), (std::vector<std::wstring>{L"a", L"c"}));
    EXPECT_EQ(set, (Runtime::SourceIdSet{L"c", L"a"})) << "equal contents compare equal";
    EXPECT_NE(set, (Runtime::SourceIdSet{L"a"}));
}

TEST(SourceSyncContainers, LookupsFromACursorFindWhatFindFindsInAnyOrder)
{
    Runtime::SourceIdSet set;
    Runtime::SortedIdMap<int> map;
    // Stores the 40 even numbers from id_100 to id_178. They have three digits each, so text order
    // and number order agree, and each odd number is a miss between two hits.
    for (int index = 0; index < 40; ++index)
    {
        const std::wstring id = L"id_" + std::to_wstring(100 + 2 * index);
        set.insert(id);
        map.try_emplace(id, index);
    }
    const auto id = [](int number) { return L"id_" + std::to_wstring(number); };
    struct Case
    {
        const char* name;
        std::vector<std::wstring> lookups;
    };
    std::vector<std::wstring> ascending, everyOther, descending, gaps;
    // Starts one below the first stored number and ends beyond the last, so the cursor meets
    // misses at both ends as well as in the gaps.
    for (int number = 99; number <= 181; ++number)
    {
        ascending.push_back(id(number));
    }
    for (int number = 100; number < 180; number += 4)
    {
        everyOther.push_back(id(number));
    }
    descending.assign(ascending.rbegin(), ascending.rend());
    // Goes against the ascending order the cursor is meant for: 178 is followed by 104, 200 lies
    // past the end and is followed by 100, and the empty id lies before the start.
    gaps = {id(100), id(101), id(150), id(150), id(178), id(104), id(200), id(100), L"", L"zz", id(120)};
    const Case cases[] = {
        {"every id and the ones between, ascending", ascending},
        {"every other id, ascending", everyOther},
        {"descending", descending},
        {"jumps back, repeats, past the end, before the start", gaps},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cursors start at zero for each case and then carry over from one lookup to the next.
        // They may only be a hint about where to start: whatever the last lookup left in them, the
        // answer has to be the one find gives.
        std::size_t setCursor = 0;
        std::size_t mapCursor = 0;
        for (const std::wstring& lookup : c.lookups)
        {
            SCOPED_TRACE(lookup);
            EXPECT_EQ(set.FindAscending(lookup, setCursor), set.find(lookup));
            EXPECT_EQ(map.FindAscending(lookup, mapCursor), std::as_const(map).find(lookup));
        }
    }
    const Runtime::SourceIdSet empty;
    // A cursor beyond the end, here 5 in an empty set, must be tolerated and must not be used as
    // an index unchecked.
    std::size_t cursor = 5;
    EXPECT_EQ(empty.FindAscending(L"id_100", cursor), empty.end());
}

TEST(SourceSyncContainers, AMapKeepsTheFirstValueOfAKeyUnlessAssigned)
{
    Runtime::SourceCountMap counts;
    EXPECT_TRUE(counts.try_emplace(L"m", 1u).second);
    EXPECT_TRUE(counts.try_emplace(L"a", 2u).second) << "a key before the last one";
    EXPECT_FALSE(counts.try_emplace(L"m", 9u).second);
    // The refused try_emplace with 9 has left the first value in place.
    EXPECT_EQ(counts.at(L"m"), 1u);
    // A missing key starts from zero, so "z" becomes 0 + 3 = 3, while "a" goes from 2 to 3.
    counts[L"z"] += 3;
    counts[L"a"] += 1;
    counts.insert_or_assign(L"m", 7u);
    std::vector<std::pair<std::wstring, std::uint32_t>> entries(counts.begin(), counts.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::wstring, std::uint32_t>>{{L"a", 3}, {L"m", 7}, {L"z", 3}}));
    EXPECT_THROW((void)counts.at(L"b"), std::out_of_range);
    EXPECT_EQ(counts.erase(L"m"), 1u);
    EXPECT_FALSE(counts.contains(L"m"));
    // The expected map is written with its keys out of order, so equality depends on the entries
    // and not on how they were added.
    EXPECT_EQ(counts, (Runtime::SourceCountMap{{L"z", 3}, {L"a", 3}}));
}

TEST(SourceSyncContainers, TheViewsOfASourceAddUpOverFeedsLayoutsAndNestedScenes)
{
    Workspace workspace;
    workspace.AddScene(L"inner");
    workspace.AddScene(L"other");
    workspace.AddSource(L"img");
    workspace.AddSource(L"deep");
    workspace.AddSource(L"unseen");
    // A source that shows the scene "inner" through its sceneId setting. The source "deep" is
    // placed only in that scene, so it can be seen only by way of "nest".
    workspace.AddSource(L"nest", SourceType::Scene, L"Scene",
                        {Setting(L"sceneId", Core::SettingValue::Text(L"inner"))});
    workspace.Place(L"i1", L"program", L"img", {L"L1", L"L2"});
    workspace.Place(L"i2", L"preview", L"img", {L"L1"});
    workspace.Place(L"n1", L"program", L"nest", {L"L1"});
    workspace.Place(L"n2", L"preview", L"nest", {L"L1"});
    workspace.Place(L"d1", L"inner", L"deep", {L"L1"});
    workspace.Place(L"u1", L"other", L"unseen", {L"L1"});
    workspace.studio.enabled = true;

    const Runtime::SourceDemandSnapshot demand =
        workspace.Demand({Feed(2, L"L1"), Feed(1, L"L1", L"display:1", false, false, false), Feed(2, L"L2")});

    // Gives -1 for a missing entry, which keeps it apart from an entry that exists with no bits
    // set.
    const auto bits = [&](const std::wstring& id, const std::wstring& layout) -> int
    {
        const auto found = demand.viewActivity.find({id, layout});
        return found != demand.viewActivity.end() ? found->second : -1;
    };
    EXPECT_EQ(bits(L"img", L"L1"), 3) << "program and preview on one layout";
    // On L2 the source is placed in the program scene only, which gives 2. On L1 the preview
    // placement adds 1, hence the 3 above.
    EXPECT_EQ(bits(L"img", L"L2"), 2);
    // The entry under the empty layout id joins the bits of the separate layouts: 3 | 2 = 3.
    EXPECT_EQ(bits(L"img", L""), 3) << "over all layouts";
    EXPECT_EQ(bits(L"nest", L"L1"), 3) << "a scene placed in both pictures";
    EXPECT_EQ(bits(L"nest", L""), 3);
    EXPECT_EQ(bits(L"deep", L"L1"), 3);
    EXPECT_EQ(bits(L"unseen", L"L1"), 0) << "the workspace's views stay, unseen";
    EXPECT_EQ(bits(L"unseen", L""), 0);
    // Having view bits is not the same as being demanded: the scene source "nest" has bits 3 and
    // is not listed, while "deep", which is seen through it, is. The source "unseen" has no bits
    // and is missing too.
    EXPECT_EQ(demand.demandedSourceIds, (Runtime::SourceIdSet{L"deep", L"img"}));

    // Ids no source has, and a layout outside the source's collection, are seen without
    // a catalog entry: each pair becomes one entry, in key order, whatever the feeds' order.
    workspace.AddLayout(L"L9", false).collection_id = L"col2";
    std::vector<Runtime::SourceDemandFeed> feeds;
    // The pairs come neither sorted nor grouped, and (zz_ghost, L1) comes twice with different
    // bits, so the snapshot has to order and join them itself.
    for (const auto& [id, layout, kind] :
         {std::tuple{L"zz_ghost", L"L1", 1}, std::tuple{L"aa_ghost", L"L2", 2}, std::tuple{L"zz_ghost", L"L1", 2},
          std::tuple{L"img", L"L9", 1}, std::tuple{L"aa_ghost", L"", 1}})
    {
        Runtime::SourceDemandFeed feed = Feed(4, layout);
        feed.descriptor.sourceId = id;
        feed.viewKind = static_cast<std::uint8_t>(kind);
        feeds.push_back(feed);
    }
    // The one feed here that shows the program scene. It is what gives "img" its bit 2 on L2; the
    // other feeds name a source directly.
    feeds.push_back(Feed(2, L"L2"));
    const Runtime::SourceDemandSnapshot unknown = workspace.Demand(feeds);
    std::vector<std::pair<std::wstring, std::wstring>> keys;
    std::vector<int> values;
    // Collected into vectors and not into a map, so a repeated key or a wrong order would show in
    // the comparison.
    for (const auto& [key, value] : unknown.viewActivity)
    {
        keys.push_back(key);
        values.push_back(value);
    }
    // The feed for aa_ghost with an empty layout is expected under L1. The entry with the empty
    // layout id is the sum over the layouts and not a layout of its own.
    const std::vector<std::pair<std::wstring, std::wstring>> expectedKeys = {
        {L"aa_ghost", L""}, {L"aa_ghost", L"L1"}, {L"aa_ghost", L"L2"}, {L"deep", L""},   {L"deep", L"L1"},
        {L"deep", L"L2"},   {L"img", L""},        {L"img", L"L1"},      {L"img", L"L2"},  {L"img", L"L9"},
        {L"nest", L""},     {L"nest", L"L1"},     {L"nest", L"L2"},     {L"unseen", L""}, {L"unseen", L"L1"},
        {L"unseen", L"L2"}, {L"zz_ghost", L""},   {L"zz_ghost", L"L1"}};
    EXPECT_EQ(keys, expectedKeys);
    // For aa_ghost, 1 on L1 and 2 on L2 join to 3. For "img", 2 on L2 and 1 on L9 join to 3 as
    // well. The two feeds for zz_ghost on L1 make 1 | 2 = 3 in one entry. Sources of the workspace
    // that these feeds do not reach keep their entries with 0.
    EXPECT_EQ(values, (std::vector<int>{3, 1, 2, 0, 0, 0, 3, 0, 2, 1, 0, 0, 0, 0, 0, 0, 3, 3}));
}

// A scene source shown both as a feed's source and as an item of a walked scene is seen
// twice on the same layout. When that layout's collection is not the one of the first
// scene record with the item's scene id, the catalog has no entry for the pair: the two
// sightings still make one entry holding both bits, whichever feed comes first.
TEST(SourceSyncContainers, ASceneSourceSeenTwiceOnALayoutOutsideTheCatalogIsOneEntry)
{
    Workspace workspace;
    workspace.AddScene(L"inner");
    workspace.AddScene(L"outer");
    // A second record under the same scene id. The first record stays in its default collection
    // while L9 belongs to col2, so the pair of "nest" and L9 gets no entry from the catalog.
    workspace.AddScene(L"outer").collection_id = L"col2";
    workspace.AddLayout(L"L9", false).collection_id = L"col2";
    workspace.AddSource(L"nest", SourceType::Scene, L"Scene",
                        {Setting(L"sceneId", Core::SettingValue::Text(L"inner"))});
    workspace.Place(L"n1", L"outer", L"nest", {L"L9"});

    // This feed walks the scene "outer" and meets "nest" as an item placed on L9. The other feed
    // names "nest" directly on the same layout, so the pair is reached by two different paths.
    Runtime::SourceDemandFeed sceneFeed = Feed(3, L"L9");
    sceneFeed.descriptor.sceneId = L"outer";
    sceneFeed.viewKind = Runtime::kSourceViewActivityProgram;
    Runtime::SourceDemandFeed sourceFeed = Feed(4, L"L9");
    sourceFeed.descriptor.sourceId = L"nest";
    sourceFeed.viewKind = Runtime::kSourceViewActivityPreview;

    const std::vector<std::pair<std::wstring, std::wstring>> expectedKeys = {
        {L"nest", L""}, {L"nest", L"L1"}, {L"nest", L"L2"}, {L"nest", L"L9"}};
    // Program and preview join to 3 on L9 and so in the sum over the layouts. L1 and L2 are known
    // to the catalog but shown by neither feed, so they stay at 0.
    const std::vector<int> expectedValues = {3, 0, 0, 3};
    for (const auto& feeds : {std::vector{sceneFeed, sourceFeed}, std::vector{sourceFeed, sceneFeed}})
    {
        // Names the kind of the first feed, which tells the two orders apart when a check fails.
        SCOPED_TRACE(feeds.front().descriptor.kind);
        const Runtime::SourceDemandSnapshot demand = workspace.Demand(feeds);
        std::vector<std::pair<std::wstring, std::wstring>> keys;
        std::vector<int> values;
        for (const auto& [key, value] : demand.viewActivity)
        {
            keys.push_back(key);
            values.push_back(value);
        }
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(values, expectedValues);
    }
}

// The ids live in shared pools: a copy must read its ids after the original and its
// pools are gone, neither may see the other's later insertions, and an interned id
// must outlive the interner that made it.
TEST(SourceSyncContainers, CopiesAndInternedIdsKeepTheirTextsWhateverOutlivesWhat)
{
    // Held in an optional so that the original can be destroyed in the middle of the test while
    // the copy lives on.
    std::optional<Runtime::SourceIdSet> original(std::in_place, std::initializer_list<std::wstring>{
                                                                    L"camera_long_id_1", L"camera_long_id_0"});
    Runtime::SourceIdSet copy = *original;
    // Both sets grow after the copy was made, each by a different id, so a write that reached a
    // shared list would show up in the other set.
    original->insert(L"camera_long_id_2");
    copy.insert(L"camera_long_id_3");
    EXPECT_EQ(Ids(*original), (std::vector<std::wstring>{L"camera_long_id_0", L"camera_long_id_1",
                                                         L"camera_long_id_2"}));
    original.reset();
    // Allocates many strings of a similar size right after the original is gone, so freed text
    // memory is likely to be overwritten and a dangling id to read as something else.
    std::vector<std::wstring> churn(64, std::wstring(40, L'x'));
    EXPECT_EQ(Ids(copy), (std::vector<std::wstring>{L"camera_long_id_0", L"camera_long_id_1",
                                                     L"camera_long_id_3"}));

    // Declared outside the block that holds the interner, because it has to be readable after the
    // interner is destroyed.
    Runtime::SourceIdSet interned;
    {
        Runtime::IdInterner ids;
        const std::wstring* a = ids.Intern(L"source_a_with_a_long_id");
        // An equal text from a separate string yields the same pointer, so one id has one address
        // within an interner.
        EXPECT_EQ(ids.Intern(std::wstring(L"source_a_with_a_long_id")), a) << "one text per id";
        // The pool is passed along with the pointer, since the pointer alone gives the set nothing
        // with which to keep the text alive.
        EXPECT_TRUE(interned.InsertInterned(a, ids.Pool()).second);
        EXPECT_FALSE(interned.InsertInterned(a, ids.Pool()).second);
        EXPECT_FALSE(interned.insert(L"source_a_with_a_long_id").second) << "equal to a copied id";
    }
    // Here the key is an interned text while the id in its set is a copied one. Both are read
    // again after the interner has gone.
    Runtime::SortedIdMap<Runtime::SourceIdSet> byLayout;
    {
        Runtime::IdInterner ids;
        byLayout.TryEmplaceInterned(ids.Intern(L"layout_with_a_long_id"), ids.Pool())
            .first->second.insert(L"source_a_with_a_long_id");
    }
    // Adds a copied id to a set whose other id is interned, and one that sorts before it, so texts
    // of different origin are ordered together.
    interned.insert(L"source_0");
    std::vector<std::wstring> more(64, std::wstring(40, L'y'));
    EXPECT_EQ(Ids(interned), (std::vector<std::wstring>{L"source_0", L"source_a_with_a_long_id"}));
    EXPECT_EQ(interned, (Runtime::SourceIdSet{L"source_a_with_a_long_id", L"source_0"}))
        << "equality reads the ids, not where they live";
    EXPECT_EQ(byLayout.begin()->first, L"layout_with_a_long_id");
    EXPECT_EQ(byLayout.at(L"layout_with_a_long_id"), (Runtime::SourceIdSet{L"source_a_with_a_long_id"}));
}

// A long-lived container that keeps inserting and erasing ids drops the erased texts
// now and then; what it holds and the iterators it returns stay right.
TEST(SourceSyncContainers, ManyInsertionsAndErasuresKeepTheContentsAndTheReturnedPositions)
{
    Runtime::SourceIdSet set;
    Runtime::SourceCountMap counts;
    for (int round = 0; round < 500; ++round)
    {
        const std::wstring id = L"source_" + std::to_wstring(round);
        // The position is checked right after each insertion because the insertion may also clear
        // out erased texts; it has to point to the new id afterwards.
        const auto [at, inserted] = set.insert(id);
        ASSERT_TRUE(inserted);
        ASSERT_EQ(*at, id) << "round " << round;
        const auto [entry, added] = counts.try_emplace(id, static_cast<std::uint32_t>(round));
        ASSERT_TRUE(added);
        ASSERT_EQ(entry->first, id) << "round " << round;
        ASSERT_EQ(entry->second, static_cast<std::uint32_t>(round));
        // Keeps one id in ten. Round 0 is among those kept, so the set is never empty when its
        // first id is inserted again below.
        if (round % 10 != 0)
        {
            set.erase(id);
            counts.erase(id);
        }
        // An id read from the container itself, inserted into it again.
        ASSERT_FALSE(set.insert(*set.begin()).second);
    }
    // The rounds 0, 10, ..., 490 remain, which makes 50 entries.
    ASSERT_EQ(set.size(), 50u);
    ASSERT_EQ(counts.size(), 50u);
    std::uint32_t sum = 0;
    for (const auto& [id, count] : counts)
    {
        EXPECT_TRUE(set.contains(id)) << id;
        EXPECT_EQ(L"source_" + std::to_wstring(count), id);
        sum += count;
    }
    // Ten times the sum of 0 to 49: 10 * 1225 = 12250.
    EXPECT_EQ(sum, 12250u) << "0 + 10 + ... + 490";
    // Written with auto&& so that the loop binds whether the iterator gives a reference or a
    // temporary pair. The value must refer to the map's own storage either way, or the increment
    // would be lost.
    for (auto&& [id, count] : counts)
    {
        count += 1;
    }
    EXPECT_EQ(counts.at(L"source_490"), 491u) << "values are written through the iteration";
    counts.erase(counts.find(L"source_0"));
    EXPECT_FALSE(counts.contains(L"source_0"));
    // With source_0 gone, source_10 is first in text order, ahead of source_100 and source_20.
    EXPECT_EQ(counts.begin()->first, L"source_10");
}

// The sort must give exactly the order of (text, number) pairs compared as such, for ids
// that share prefixes, end inside one another, repeat, or hold characters the sort does
// not encode.
TEST(SourceSyncContainers, SortingIdsByTextGivesTheOrderOfAComparisonSort)
{
    // Yields the numbers 0 to count - 1 in a scrambled order. Each comes exactly once as long as
    // step and count share no factor, as with 7 and 2000; a step of 1 gives them in order.
    const auto numbered = [](const std::wstring& prefix, int count, int step)
    {
        std::vector<std::wstring> ids;
        for (int index = 0; index < count; ++index)
        {
            ids.push_back(prefix + std::to_wstring((index * step) % count));
        }
        return ids;
    };
    struct Case
    {
        const char* name;
        std::vector<std::wstring> ids;
    };
    std::vector<Case> cases = {
        {"numbered", numbered(L"solid_", 2000, 7)},
        {"numbered in order", numbered(L"item_", 300, 1)},
        {"no shared prefix", {L"b", L"a", L"ab", L"", L"ba", L"aa", L"a", L"abc", L"abcd", L"abcde", L"z", L"zz",
                              L"y", L"x", L"w", L"v", L"u"}},
        {"ends inside another", {L"abcdef", L"abc", L"abcdefg", L"ab", L"abcd", L"abcde", L"a", L"abcdefgh",
                                 L"abcdefghi", L"abcdefghij", L"abcdefghijk", L"abcdefghijkl", L"", L"abcdefghijklm",
                                 L"abcdefghijklmn", L"abcdefghijklmno"}},
        {"repeated", {L"s_1", L"s_2", L"s_1", L"s_3", L"s_2", L"s_1", L"s_10", L"s_10", L"s_1", L"s_4", L"s_5",
                      L"s_6", L"s_7", L"s_8", L"s_9", L"s_0", L"s_1"}},
        {"case and wide characters", {L"Src", L"src", L"SRC", L"sr\u00e9", L"sr\u4e2d", L"sr\U0001F600",
                                      L"sr\U0001F600a", L"sr\u00e9a", L"srz", L"sra", L"Sra", L"s", L"S",
                                      L"src_1", L"src_01", L"src_001"}},
    };
    // Characters the sort does not encode: the whole range falls back to comparing.
    std::vector<std::wstring> unencodable = numbered(L"id_", 40, 3);
    // Where wchar_t has 32 bits, 0x7FFFFFFF and 0x1FFFFF lie above the last Unicode code point,
    // 0x10FFFF, and -5 is negative if the type is signed. They are mixed with ordinary ids, which
    // must come out in the right order as well.
    unencodable.push_back(std::wstring(L"id_") + static_cast<wchar_t>(-5));
    unencodable.push_back(std::wstring(L"id_") + static_cast<wchar_t>(0x7FFFFFFF));
    unencodable.push_back(std::wstring(L"id_") + static_cast<wchar_t>(0x1FFFFF));
    cases.push_back({"unencodable", unencodable});
    // Many ids with one long shared prefix and one run much larger than the others.
    std::vector<std::wstring> skewed = numbered(L"collection/main/scene/", 500, 3);
    // Adds 600 ids that all go on with 7777 but have only 37 different endings, so each one occurs
    // 16 or 17 times. The numbers before them stop at 499, which leaves one crowded run beside
    // many small ones.
    for (int index = 0; index < 600; ++index)
    {
        skewed.push_back(L"collection/main/scene/7777" + std::to_wstring(index % 37));
    }
    cases.push_back({"skewed", skewed});

    for (const Case& c : cases)
    {
        // The views point into the strings of the case, which outlive both lists.
        std::vector<std::pair<std::wstring_view, std::uint32_t>> sorted;
        // In the "repeated" case there are 17 ids, so the numbers are at * 13 % 18. The s_1 at
        // position 5 gets 11 and the one at position 16 gets 10, so the later one must come first.
        // A sort that merely kept insertion order for equal texts would fail.
        for (std::size_t at = 0; at < c.ids.size(); ++at)
        {
            // Numbers out of insertion order, so ties show which order they keep.
            sorted.emplace_back(c.ids[at], static_cast<std::uint32_t>((at * 13) % (c.ids.size() + 1)));
        }
        std::vector<std::pair<std::wstring_view, std::uint32_t>> expected = sorted;
        // The reference order: pairs compare by text first and by number where the texts are
        // equal.
        std::sort(expected.begin(), expected.end());
        Runtime::SortByIdText(sorted);
        EXPECT_EQ(sorted, expected) << c.name;
    }
}

} // namespace

namespace
{

// Sets only the provider key, which is enough to tell one binding from another in these checks.
Runtime::SourceProviderRuntimeBinding BindingOf(const std::wstring& providerKey)
{
    Runtime::SourceProviderRuntimeBinding binding;
    binding.providerKey = providerKey;
    return binding;
}

// The ordered list read after every step: exactly the map's own entries, in id order.
void ExpectOrderIsTheMap(Runtime::SourceProviderBindingMap& bindings, const std::vector<std::wstring>& ids,
                         const std::vector<std::wstring>& providerKeys)
{
    const auto order = bindings.InIdOrder();
    // Fatal, because the loop below indexes both expected lists by position. It ends this helper
    // only; the calling test goes on.
    ASSERT_EQ(order.size(), ids.size());
    auto entry = bindings.begin();
    for (std::size_t at = 0; at < order.size(); ++at, ++entry)
    {
        // Compares addresses, so the list must refer to the map's own entries and not to copies of
        // them.
        EXPECT_EQ(order[at], &*entry) << at;
        EXPECT_EQ(order[at]->first, ids[at]) << at;
        EXPECT_EQ(order[at]->second.providerKey, providerKeys[at]) << at;
    }
}

} // namespace

TEST(SourceSyncContainers, TheBindingsInIdOrderFollowEveryEntryThatComesOrGoes)
{
    // The order is read after nearly each change, the empty map included, so a list made for an
    // earlier state would be noticed at the next read.
    Runtime::SourceProviderBindingMap bindings;
    ExpectOrderIsTheMap(bindings, {}, {});
    bindings.insert_or_assign(L"b", BindingOf(L"Solid"));
    ExpectOrderIsTheMap(bindings, {L"b"}, {L"Solid"});
    bindings.insert_or_assign(L"a", BindingOf(L"Image"));
    bindings.insert_or_assign(L"c", BindingOf(L"Solid"));
    ExpectOrderIsTheMap(bindings, {L"a", L"b", L"c"}, {L"Image", L"Solid", L"Solid"});
    // A new binding for a running id keeps its entry.
    bindings.insert_or_assign(L"b", BindingOf(L"Text"));
    ExpectOrderIsTheMap(bindings, {L"a", L"b", L"c"}, {L"Image", L"Text", L"Solid"});
    // An entry from the middle goes, and the list has to close up without keeping a pointer to it.
    bindings.erase(bindings.find(L"b"));
    ExpectOrderIsTheMap(bindings, {L"a", L"c"}, {L"Image", L"Solid"});
    // As many entries as before, but another one.
    bindings.insert_or_assign(L"d", BindingOf(L"Browser"));
    // The order is not read between the insertion and this erasure. The size goes from 2 to 3 and
    // back to 2, so a check of the size at the two reads would miss the change.
    bindings.erase(bindings.find(L"a"));
    ExpectOrderIsTheMap(bindings, {L"c", L"d"}, {L"Solid", L"Browser"});

    // A copy lists its own entries, whatever happens to the original afterwards.
    Runtime::SourceProviderBindingMap copy(bindings);
    ExpectOrderIsTheMap(copy, {L"c", L"d"}, {L"Solid", L"Browser"});
    // This map has an entry and an ordered list of its own before it is assigned to, and both have
    // to give way to the assigned contents.
    Runtime::SourceProviderBindingMap assigned;
    assigned.insert_or_assign(L"z", BindingOf(L"Solid"));
    ExpectOrderIsTheMap(assigned, {L"z"}, {L"Solid"});
    assigned = bindings;
    // The original first loses an entry and is then replaced by an empty map. The copy and the
    // assigned map are read only after that, so a pointer to an entry of the original would show.
    bindings.erase(bindings.find(L"c"));
    bindings = Runtime::SourceProviderBindingMap();
    ExpectOrderIsTheMap(bindings, {}, {});
    ExpectOrderIsTheMap(copy, {L"c", L"d"}, {L"Solid", L"Browser"});
    ExpectOrderIsTheMap(assigned, {L"c", L"d"}, {L"Solid", L"Browser"});
}

namespace
{

using SetsModel = std::map<std::wstring, std::set<std::wstring>>;
using NestedModel = std::map<std::wstring, SetsModel>;

// Turns a map of id sets into standard containers. Those would silently drop repeated ids and sort
// the rest, so size and order are checked on the original first.
template <typename Sets> SetsModel ContentsOf(const Sets& map)
{
    SetsModel contents;
    for (const auto& [key, ids] : map)
    {
        contents[key] = std::set<std::wstring>(ids.begin(), ids.end());
        EXPECT_EQ(ids.size(), contents[key].size()) << "each id once";
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    }
    // A key that appeared twice in the map would fall together in the contents and make the sizes
    // differ.
    EXPECT_EQ(map.size(), contents.size());
    return contents;
}

// For the nested map this overload is preferred to the template; it hands each key's rows to the
// template, so the same checks run on each level.
NestedModel ContentsOf(const Runtime::NestedSortedIdSetMap& map)
{
    NestedModel contents;
    for (const auto& [key, rows] : map)
    {
        contents[key] = ContentsOf(rows);
    }
    return contents;
}

// Writes that make sets outgrow their room again and again, in every order.
std::vector<std::pair<std::wstring, std::wstring>> Interleaved(int keys, int ids)
{
    // Walks the keys downwards for each step and scatters the ids. With 4 keys and 23 ids the
    // writes begin with key_3/id_3, key_2/id_2, key_1/id_1, key_0/id_0 and key_3/id_10. As 7 and
    // 23 share no factor, each key receives each id once.
    std::vector<std::pair<std::wstring, std::wstring>> writes;
    for (int id = 0; id < ids; ++id)
    {
        for (int key = keys - 1; key >= 0; --key)
        {
            writes.emplace_back(L"key_" + std::to_wstring(key), L"id_" + std::to_wstring((id * 7 + key) % ids));
        }
    }
    return writes;
}

} // namespace

TEST(SourceSyncContainers, AMapOfSetsHoldsWhatOrderedSetsHoldWhateverTheOrderOfTheWrites)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::wstring, std::wstring>> writes;
    };
    const Case cases[] = {
        {"in order", {{L"a", L"1"}, {L"a", L"2"}, {L"b", L"1"}, {L"c", L"3"}}},
        {"keys and ids backwards", {{L"c", L"9"}, {L"b", L"8"}, {L"b", L"7"}, {L"a", L"6"}, {L"a", L"5"}}},
        {"repeats", {{L"a", L"x"}, {L"a", L"x"}, {L"b", L"x"}, {L"a", L"x"}, {L"a", L""}}},
        {"sets growing side by side", Interleaved(4, 23)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetsModel model;
        Runtime::SortedIdSetMap map;
        // An optional, so that the interner can be destroyed while the map still holds texts from
        // it.
        std::optional<Runtime::IdInterner> ids(std::in_place);
        bool interned = false;
        for (const auto& [key, id] : c.writes)
        {
            // The standard set decides whether the id is new, and the tested map has to report the
            // same.
            const bool added = model[key].insert(id).second;
            // Copied and interned texts alternate; the interner goes before the map.
            if ((interned = !interned))
            {
                EXPECT_EQ(map.SlotInterned(ids->Intern(key), ids->Pool()).InsertInterned(ids->Intern(id), ids->Pool()),
                          added);
            }
            else
            {
                EXPECT_EQ(map[key].insert(id), added);
            }
            // The whole contents are compared after each write, so a set that ran into its
            // neighbour while growing is caught at the write that did it.
            ASSERT_EQ(ContentsOf(map), model);
        }
        ids.reset();
        // A copy of a copy: neither of the maps it came from may outgrow or outlive it.
        std::optional<Runtime::SortedIdSetMap> original(map);
        Runtime::SortedIdSetMap copy = *original;
        // Adds 40 ids to each set of the original and of the first map, which forces both to grow.
        // The copy must see none of them.
        for (int later = 0; later < 40; ++later)
        {
            for (const auto& [key, set] : model)
            {
                (*original)[key].insert(L"later_" + std::to_wstring(later));
                map[key].insert(L"later_" + std::to_wstring(later));
            }
        }
        original.reset();
        std::vector<std::wstring> churn(64, std::wstring(40, L'x'));
        EXPECT_EQ(ContentsOf(copy), model) << "a copy reads its own ids";

        // The model's keys and ids come out sorted, which the appending calls count on: they take
        // keys and ids in ascending order.
        Runtime::SortedIdSetMap appended;
        Runtime::IdInterner texts;
        for (const auto& [key, set] : model)
        {
            std::vector<const std::wstring*> sorted;
            for (const std::wstring& id : set)
            {
                sorted.push_back(texts.Intern(id));
            }
            appended.AppendInterned(texts.Intern(key), sorted, texts.Pool());
        }
        EXPECT_EQ(appended, copy) << "appending in order gives the same map";
    }

    Runtime::SortedIdSetMap map;
    map[L"b"].insert(L"1");
    EXPECT_FALSE(map.try_emplace(L"b", Runtime::SourceIdSet{L"9"}).second) << "an existing key keeps its set";
    EXPECT_TRUE(map.try_emplace(L"a", Runtime::SourceIdSet{L"3", L"2"}).second);
    // Assigning through the subscript replaces the whole set; the earlier "1" is gone, and the ids
    // given backwards come out sorted.
    map[L"b"] = Runtime::SourceIdSet{L"z", L"y", L"x"};
    // Reading a missing key through the subscript creates it with an empty set, which then counts
    // as an entry.
    map[L"c"];
    EXPECT_EQ(ContentsOf(map), (SetsModel{{L"a", {L"2", L"3"}}, {L"b", {L"x", L"y", L"z"}}, {L"c", {}}}));
    EXPECT_EQ(map.at(L"b"), (Runtime::SourceIdSet{L"x", L"y", L"z"}));
    EXPECT_NE(map.at(L"a"), (Runtime::SourceIdSet{L"2"}));
    EXPECT_THROW((void)map.at(L"d"), std::out_of_range);
    // The key "b" is a prefix of "bb" and must not be taken for it.
    EXPECT_EQ(map.find(L"bb"), map.end());
    std::size_t cursor = 0;
    EXPECT_EQ(map.FindAscending(L"b", cursor), map.find(L"b"));
    EXPECT_EQ(map.FindAscending(L"a", cursor), map.find(L"a")) << "a key below the cursor";
}

TEST(SourceSyncContainers, AMapOfMapsOfSetsHoldsWhatOrderedMapsHoldWhateverTheOrderOfTheWrites)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> writes;
    };
    // Makes 3 * 11 * 3 = 99 writes. The sources come as s2, s0, s1 and the layouts backwards, so
    // new sources and rows have to be put before and between those already there.
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> interleaved;
    for (const auto& [layout, item] : Interleaved(3, 11))
    {
        for (const wchar_t* source : {L"s2", L"s0", L"s1"})
        {
            interleaved.emplace_back(source, layout, item);
        }
    }
    const Case cases[] = {
        {"in order", {{L"a", L"L1", L"i1"}, {L"a", L"L2", L"i1"}, {L"b", L"L1", L"i2"}}},
        {"backwards, with repeats",
         {{L"b", L"L2", L"i9"}, {L"b", L"L1", L"i8"}, {L"a", L"L2", L"i7"}, {L"b", L"L2", L"i9"}, {L"a", L"L2", L"i6"}}},
        {"rows and sets growing side by side", interleaved},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NestedModel model;
        Runtime::NestedSortedIdSetMap map;
        {
            // The interner lives only in this block, so the map has to hold on to the texts by
            // itself for the copies and comparisons that follow.
            Runtime::IdInterner ids;
            for (const auto& [source, layout, item] : c.writes)
            {
                model[source][layout].insert(item);
                map.InsertInterned(ids.Intern(source), ids.Intern(layout), ids.Intern(item), ids.Pool());
                ASSERT_EQ(ContentsOf(map), model);
            }
        }
        std::optional<Runtime::NestedSortedIdSetMap> original(map);
        Runtime::NestedSortedIdSetMap copy = *original;
        {
            Runtime::IdInterner later;
            // Gives each source 40 more rows in the original and in the first map, while the copy
            // has to stay equal to the model.
            for (int row = 0; row < 40; ++row)
            {
                for (const auto& [source, rows] : model)
                {
                    const std::wstring layout = L"L_later_" + std::to_wstring(row);
                    original->InsertInterned(later.Intern(source), later.Intern(layout), later.Intern(L"i"),
                                             later.Pool());
                    map.InsertInterned(later.Intern(source), later.Intern(layout), later.Intern(L"i"), later.Pool());
                }
            }
        }
        original.reset();
        std::vector<std::wstring> churn(64, std::wstring(40, L'y'));
        EXPECT_EQ(ContentsOf(copy), model);

        Runtime::NestedSortedIdSetMap appended;
        Runtime::IdInterner texts;
        for (const auto& [source, rows] : model)
        {
            // Starts a new source. The row calls that follow name neither a source nor a pool, so
            // they belong to the source appended last and their texts have to come from the pool
            // given here.
            appended.AppendInterned(texts.Intern(source), texts.Pool());
            for (const auto& [layout, items] : rows)
            {
                std::vector<const std::wstring*> sorted;
                for (const std::wstring& item : items)
                {
                    sorted.push_back(texts.Intern(item));
                }
                appended.AppendRowInterned(texts.Intern(layout), sorted);
            }
        }
        EXPECT_EQ(appended, copy) << "appending in order gives the same map";
        // The iterators in this expression are temporaries and are gone by the next line, so the
        // set's span must live in the map itself for the pointer to stay valid.
        const Runtime::SortedIdSpan* held = &appended.find(std::get<0>(c.writes.front()))->second.begin()->second;
        EXPECT_FALSE(held->empty()) << "a set read through the iterators is held by address";
    }
    Runtime::NestedSortedIdSetMap map;
    EXPECT_THROW((void)map.at(L"a"), std::out_of_range);
}

// An interner writes its texts into the buffers a dropped one left: each text reads as it
// was added, however long the texts before it were, and a live pool is never reused.
TEST(SourceSyncContainers, AnInternerReusingTheTextsOfADroppedOneHoldsExactlyItsOwnTexts)
{
    std::vector<std::wstring> first, second;
    // The first texts have 34 to 36 characters. The second ones alternate between a few characters
    // and more than 80, so a reused buffer is at times too long and at times too short for its new
    // text.
    for (int index = 0; index < 300; ++index)
    {
        first.push_back(L"first_pass_source_with_a_long_id_" + std::to_wstring(index));
        second.push_back(index % 2 == 0 ? L"s" + std::to_wstring(index)
                                        : std::wstring(80, L'v') + std::to_wstring(index));
    }
    std::optional<Runtime::IdInterner> dropped(std::in_place);
    for (const std::wstring& text : first)
    {
        dropped->AddUnindexed(text);
    }
    // Created while the first interner still exists, so its pool is in use when the later one
    // looks for buffers to take over.
    Runtime::IdInterner alive;
    const std::wstring* kept = alive.Intern(L"kept_by_a_live_pool_of_the_same_kind");
    // Has to happen before the next interner is made, or there would be no dropped texts for it to
    // reuse.
    dropped.reset();

    Runtime::IdInterner reusing;
    std::vector<const std::wstring*> texts;
    for (const std::wstring& text : second)
    {
        // The pointers are kept and read only after all 300 texts have been added, so adding must
        // not move the earlier ones.
        texts.push_back(reusing.AddUnindexed(text));
    }
    EXPECT_EQ(reusing.Intern(second[7]), reusing.Intern(std::wstring(second[7]))) << "interned once";
    // Intern does not find texts that were added unindexed, so the first call above adds second[7]
    // once more and the second call finds that one: 300 + 1 = 301.
    EXPECT_EQ(reusing.Pool()->size(), second.size() + 1);
    for (std::size_t at = 0; at < second.size(); ++at)
    {
        ASSERT_EQ(*texts[at], second[at]) << at;
        if (at > 0)
        {
            // Neighbouring texts need addresses of their own, or one would have been written over
            // the other.
            ASSERT_NE(texts[at], texts[at - 1]);
        }
    }
    EXPECT_EQ(*kept, L"kept_by_a_live_pool_of_the_same_kind");
}
