/*
 * Checks the map that holds activity bits for pairs of source and layout, where an empty layout
 * stands for the source as a whole. The catalog tests turn a small workspace into the pairs that
 * can exist, each starting at 0, and the next test ORs bits into such a map. The later tests drive
 * the container itself: its order is compared with a standard map given the same insertions, and
 * its texts are read after the maps and pools they came from are destroyed. Each test builds its
 * own maps, so none depends on another having run.
 */
#include "runtime/media/providers/SourceViewActivity.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;

// The sources are listed out of order on purpose, so a catalog that merely copied their order
// would not come out sorted. The items cover one normal placement and three that must add no
// layout: a source without a definition, a scene whose collection has no layouts, and a scene that
// does not exist.
Core::DomainSnapshot Workspace()
{
    Core::DomainSnapshot domain;
    for (const wchar_t* id : {L"b", L"a", L"unplaced"})
    {
        Core::SourceDefinitionRecord source;
        source.id = id;
        domain.source_definitions.push_back(source);
    }
    Core::SceneRecord scene;
    scene.id = L"scene";
    scene.collection_id = L"c1";
    domain.scenes.push_back(scene);
    scene.collection_id = L"c2"; // a second scene with the same id: the first counts
    domain.scenes.push_back(scene);
    Core::SceneRecord bare;
    bare.id = L"bare";
    bare.collection_id = L"c3"; // a collection without layouts
    domain.scenes.push_back(bare);
    for (const auto& [id, collection] : {std::pair{L"L1", L"c1"}, std::pair{L"L2", L"c1"}, std::pair{L"L3", L"c2"}})
    {
        Core::LayoutRecord layout;
        layout.id = id;
        layout.collection_id = collection;
        domain.layouts.push_back(layout);
    }
    for (const auto& [sceneId, sourceId] :
         {std::pair{L"scene", L"a"}, std::pair{L"scene", L"ghost"}, std::pair{L"bare", L"b"}, std::pair{L"none", L"b"}})
    {
        Core::SceneItemRecord item;
        item.scene_id = sceneId;
        item.source_id = sourceId;
        domain.scene_items.push_back(item);
    }
    return domain;
}

TEST(SourceViewActivityTest, CatalogListsEveryPairThatCanExist)
{
    // Source a sits in a scene of collection c1, so it gets the overall entry plus L1 and L2. L3
    // belongs to c2, which only the ignored second scene names. Source b is placed twice but
    // reaches no layout, and keeps just its overall entry.
    const SourceViewActivityMap map = SourceViewActivityCatalog(Workspace());
    const SourceViewActivityMap expected = {
        {{L"a", L""}, 0}, {{L"a", L"L1"}, 0}, {{L"a", L"L2"}, 0}, {{L"b", L""}, 0}, {{L"unplaced", L""}, 0}};
    EXPECT_EQ(map, expected);

    // Without scenes and layouts each source still has its overall entry, so two sources give two
    // entries.
    Core::DomainSnapshot sourcesOnly;
    sourcesOnly.source_definitions.resize(2);
    sourcesOnly.source_definitions[0].id = L"x";
    sourcesOnly.source_definitions[1].id = L"y";
    EXPECT_EQ(SourceViewActivityCatalog(sourcesOnly).size(), 2u);
}

// Repeated ids give one entry per pair: a second source of an id, a layout id listed
// twice, and a layout without an id, which names the overall entry itself.
TEST(SourceViewActivityTest, CatalogHasOneEntryPerPairWhateverRepeats)
{
    Core::DomainSnapshot domain = Workspace();
    Core::SourceDefinitionRecord again;
    again.id = L"a";
    domain.source_definitions.push_back(again);
    for (const wchar_t* id : {L"", L"L1"})
    {
        Core::LayoutRecord layout;
        layout.id = id;
        layout.collection_id = L"c1";
        domain.layouts.push_back(layout);
    }
    // This repeats a placement that Workspace already has, so the same pairs are reached twice
    // through the items as well.
    Core::SceneItemRecord item;
    item.scene_id = L"scene";
    item.source_id = L"a";
    domain.scene_items.push_back(item);
    const SourceViewActivityMap expected = {
        {{L"a", L""}, 0}, {{L"a", L"L1"}, 0}, {{L"a", L"L2"}, 0}, {{L"b", L""}, 0}, {{L"unplaced", L""}, 0}};
    EXPECT_EQ(SourceViewActivityCatalog(domain), expected);
}

TEST(SourceViewActivityTest, ActivityIsOredIntoTheOverallAndLayoutEntries)
{
    SourceViewActivityMap map;
    // Bits given for a layout also go to the source's overall entry, while bits given without a
    // layout stay there. The layout entry therefore remains 2 and the overall one becomes 3. Zero
    // bits change nothing, and an empty source id adds no entry.
    AddSourceViewActivity(map, L"s", L"L", kSourceViewActivityProgram);
    AddSourceViewActivity(map, L"s", L"", kSourceViewActivityPreview);
    AddSourceViewActivity(map, L"s", L"L", 0);
    AddSourceViewActivity(map, L"", L"L", 2);
    const SourceViewActivityMap expected = {{{L"s", L""}, 3}, {{L"s", L"L"}, 2}};
    EXPECT_EQ(map, expected);
}

TEST(SourceViewActivityTest, TheMapOrdersBySourceThenLayoutWhateverTheInsertionOrder)
{
    using Key = std::pair<std::wstring, std::wstring>;
    struct Case
    {
        const char* name;
        std::vector<std::pair<Key, std::uint8_t>> added;
    };
    // A source id that is a prefix of another sorts first with all its layouts.
    const Case cases[] = {
        {"in order", {{{L"a", L""}, 1}, {{L"a", L"L1"}, 2}, {{L"ab", L""}, 1}}},
        {"reversed", {{{L"ab", L""}, 1}, {{L"a", L"L2"}, 2}, {{L"a", L"L1"}, 2}, {{L"a", L""}, 1}}},
        {"repeated keys or their bits", {{{L"s", L"L"}, 2}, {{L"s", L""}, 1}, {{L"s", L"L"}, 1}, {{L"s", L""}, 1}}},
        {"between existing keys", {{{L"c", L""}, 1}, {{L"a", L""}, 2}, {{L"b", L"L"}, 1}, {{L"b", L""}, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourceViewActivityMap map;
        std::map<Key, std::uint8_t> expected;
        for (const auto& [key, bits] : c.added)
        {
            // The OR of two bytes is computed as int, hence the cast back. A key seen for the
            // first time starts at 0; in the repeated case the layout key gets 2 and then 1 and
            // ends at 3.
            map[key] = static_cast<std::uint8_t>(map[key] | bits);
            expected[key] = static_cast<std::uint8_t>(expected[key] | bits);
        }
        // Equal sizes are required before the walk, because a longer map would move the second
        // iterator past its end.
        ASSERT_EQ(map.size(), expected.size());
        auto want = expected.begin();
        for (const auto& [key, bits] : map)
        {
            EXPECT_EQ(key, want->first);
            EXPECT_EQ(bits, want->second);
            ++want;
        }
        for (const auto& [key, bits] : expected)
        {
            ASSERT_TRUE(map.contains(key));
            EXPECT_EQ(map.at(key), bits);
        }
        // No case inserts this pair, though some hold source a with other layouts, so a lookup
        // that matched the source alone would fail here.
        EXPECT_FALSE(map.contains({L"a", L"L"}));
        EXPECT_THROW(map.at({L"missing", L""}), std::out_of_range);
    }
    // The first of two equal keys in a list stays, as in the standard map.
    const SourceViewActivityMap listed = {{{L"s", L""}, 1}, {{L"s", L""}, 2}};
    EXPECT_EQ(listed.at({L"s", L""}), 1);
    // Same key but other bits: equality has to compare the values too.
    EXPECT_NE(listed, (SourceViewActivityMap{{{L"s", L""}, 2}}));
}

// Entries point to texts in pools: a map must read its keys after the maps and pools it
// took them from are gone, a copy must not see the original's later insertions, and a
// key copied in must not depend on the text it was read from.
TEST(SourceViewActivityTest, KeysStayReadableWhateverOutlivesWhat)
{
    SourceViewActivityMap merged;
    {
        IdInterner ids;
        const std::wstring* source = ids.Intern(L"source_with_a_long_id");
        const std::wstring* layout = ids.Intern(L"layout_with_a_long_id");
        SourceViewActivityMap catalog;
        // A null layout pointer makes the overall entry, which reads back as an empty layout text.
        // Handing over the pool lets the map keep the texts its entries point to.
        catalog.AppendInterned(source, nullptr, 1, ids.Pool());
        catalog.AppendInterned(source, layout, 2, ids.Pool());
        // The kept entries below store pointers into the catalog's texts, so the merged map has to
        // hold on to those texts before the catalog and the interner go at the end of this block.
        merged.KeepTextsOf(catalog);
        for (const auto& [key, bits] : catalog)
        {
            merged.AppendKept(&key.first, &key.second, bits);
        }
        std::wstring renamed = L"source_with_a_long_id_renamed";
        merged.AppendKept(merged.CopyText(renamed), layout, 3);
        renamed.assign(40, L'x');
    }
    // Allocating many strings right after the block makes it likely that freed memory is
    // overwritten, so a dangling key would show up as a wrong text.
    std::vector<std::wstring> churn(64, std::wstring(40, L'y'));
    ASSERT_EQ(merged.size(), 3u);
    std::vector<std::pair<std::pair<std::wstring, std::wstring>, int>> read;
    for (const auto& [key, bits] : merged)
    {
        read.emplace_back(key, bits);
    }
    EXPECT_EQ(read, (std::vector<std::pair<std::pair<std::wstring, std::wstring>, int>>{
                        {{L"source_with_a_long_id", L""}, 1},
                        {{L"source_with_a_long_id", L"layout_with_a_long_id"}, 2},
                        {{L"source_with_a_long_id_renamed", L"layout_with_a_long_id"}, 3}}));

    // The optional lets the original be destroyed in the middle of the test, while its copy is
    // still in use.
    std::optional<SourceViewActivityMap> original(std::in_place);
    (*original)[{L"camera_long_id_1", L"L1"}] = 2;
    SourceViewActivityMap copy = *original;
    (*original)[{L"camera_long_id_2", L""}] = 1;
    // The copy takes its own insertion after the original has changed, and this key must sort in
    // front of the copied one.
    copy[{L"camera_long_id_0", L"layout_long_id"}] = 3;
    original.reset();
    std::vector<std::wstring> more(64, std::wstring(40, L'z'));
    EXPECT_EQ(copy, (SourceViewActivityMap{{{L"camera_long_id_1", L"L1"}, 2}, {{L"camera_long_id_0", L"layout_long_id"}, 3}}));
    EXPECT_EQ(copy.begin()->first.first, L"camera_long_id_0");
}

} // namespace
