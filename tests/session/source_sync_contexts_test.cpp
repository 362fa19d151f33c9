/*
 * Checks how a workspace's sources, scene items, layouts and demand become the render contexts
 * that source providers receive. The tests fill a workspace with records, build lookups over the
 * finished domain, and hand these with the demand, an optional scene edit and a theme to the
 * context build. The first tests take the lookups by themselves, the grid tests follow how one
 * source's layout, size and slots are chosen, and the last ones compare contexts shared between
 * sources, or kept between passes, with a full build. Inputs hold pointers to the lookups and the
 * demand, so both have to outlive them. Ids may repeat, so many checks compare positions or
 * addresses and not ids.
 */
#include "support/source_sync_fixtures.h"

#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/media/providers/SourceViewActivityCatalog.h"
#include "runtime/session/SourceRenderContexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using Core::SourceType;
namespace Providers = Runtime::Providers;

// Items come back in the order the domain holds them, whatever their id or scene: a2 lies in
// another scene than a1 and a0, and a0 stays last although its id sorts first. Sorting or grouping
// by scene inside the lookups would break this.
TEST(SourceSyncContexts, TheLookupsListASourcesItemsInDomainOrder)
{
    Workspace workspace;
    workspace.AddSource(L"a");
    workspace.AddSource(L"b");
    workspace.Place(L"a1", L"program", L"a");
    workspace.Place(L"b1", L"program", L"b");
    workspace.Place(L"a2", L"preview", L"a");
    workspace.Place(L"a0", L"program", L"a");
    const Runtime::SourceRenderContextLookups lookups(workspace.domain);

    // The lookups hand out pointers to the domain's own records. Copying the ids into a list lets
    // one comparison check content, order and count together, and an id without items simply gives
    // an empty list.
    const auto ids = [&](const std::wstring& sourceId)
    {
        std::vector<std::wstring> found;
        for (const Core::SceneItemRecord* item : lookups.ItemsOfSource(sourceId))
        {
            found.push_back(item->id);
        }
        return found;
    };
    EXPECT_EQ(ids(L"a"), (std::vector<std::wstring>{L"a1", L"a2", L"a0"}));
    EXPECT_EQ(ids(L"b"), (std::vector<std::wstring>{L"b1"}));
    EXPECT_TRUE(ids(L"unplaced").empty());
}

TEST(SourceSyncContexts, TheLookupsResolveEachItemsSourceByPositionAsTheIdLookupDoes)
{
    // The sources at positions 0 and 2 both have the id "dup". The first record of an id stands
    // for it, so position 2 must not turn up as an answer, even though its type differs.
    Workspace workspace;
    workspace.AddSource(L"dup");
    workspace.AddSource(L"other");
    workspace.AddSource(L"dup", SourceType::Camera, L"Camera");
    workspace.Place(L"a", L"program", L"dup");
    workspace.Place(L"b", L"program", L"ghost");
    workspace.Place(L"c", L"program", L"other");
    workspace.Place(L"d", L"preview", L"ghost");
    workspace.Place(L"e", L"program", L"dup");
    const Runtime::SourceRenderContextLookups lookups(workspace.domain);
    constexpr std::uint32_t none = Runtime::SourceRenderContextLookups::kNoPosition;

    // One entry per item in placement order: a and e name "dup" and give 0, c names "other" and
    // gives 1, while b and d name "ghost", which no source has, and give kNoPosition.
    const std::uint32_t expected[] = {0, none, 1, none, 0};
    for (std::uint32_t position = 0; position < workspace.domain.scene_items.size(); ++position)
    {
        const Core::SceneItemRecord& item = workspace.domain.scene_items[position];
        SCOPED_TRACE(item.id);
        EXPECT_EQ(lookups.ItemPosition(item), position);
        EXPECT_EQ(lookups.SourcePositionOfItem(position), expected[position]);
        // The same question asked by id: the record found is turned back into its position, and a
        // missing record counts as kNoPosition. Both routes have to agree for each item, otherwise
        // code using positions and code using ids would work on different sources.
        const Core::SourceDefinitionRecord* byId = lookups.Source(item.source_id);
        EXPECT_EQ(byId != nullptr ? lookups.SourcePosition(*byId) : none, expected[position]);
    }
    const auto ids = [&](const std::wstring& sourceId)
    {
        std::vector<std::wstring> found;
        for (const Core::SceneItemRecord* item : lookups.ItemsOfSource(sourceId))
        {
            found.push_back(item->id);
        }
        return found;
    };
    EXPECT_EQ(ids(L"dup"), (std::vector<std::wstring>{L"a", L"e"}));
    EXPECT_EQ(ids(L"ghost"), (std::vector<std::wstring>{L"b", L"d"})) << "items of an id no source has";
    EXPECT_EQ(ids(L"other"), (std::vector<std::wstring>{L"c"}));

    // Records that are not the domain's own have no position.
    const Core::SceneItemRecord copy = workspace.domain.scene_items.front();
    // The copies equal the domain's records in content but lie at other addresses. A position
    // therefore belongs to the record itself and not to its id, and a caller holding a copy must
    // be ready for kNoPosition.
    const Core::SourceDefinitionRecord source = workspace.domain.source_definitions.front();
    EXPECT_EQ(lookups.ItemPosition(copy), none);
    EXPECT_EQ(lookups.SourcePosition(source), none);
}

// The layout states are held by item position; every answer must be the first state of
// the (layout, item id) pair in domain order, as a scan finds it.
TEST(SourceSyncContexts, TheLookupsFindTheFirstLayoutStateOfAnItemIdWhicheverWayItIsAsked)
{
    Workspace workspace;
    workspace.AddSource(L"a");
    workspace.Place(L"x", L"program", L"a", {L"L1", L"L2"});
    workspace.Place(L"y", L"program", L"a", {L"L1"});
    // A second item of the id "x"; its states, one on a layout the first has none on,
    // stand for the first item of the id.
    workspace.Place(L"x", L"preview", L"a", {L"L2", L"L4"});
    workspace.Place(L"z", L"program", L"a", {});      // no state anywhere
    // Neighbours whose ids share their length and last character.
    workspace.Place(L"ab1", L"program", L"a", {L"L1"});
    workspace.Place(L"cd1", L"program", L"a", {L"L1", L"L2"});
    // These states are appended by hand to get pairs that no placement gives. Each record is
    // filled in before the next emplace_back, because growing a vector can move its elements and
    // leave earlier references dangling.
    Core::SceneItemLayoutStateRecord& ghost = workspace.domain.scene_item_layout_states.emplace_back();
    ghost.layout_id = L"L1";
    ghost.scene_item_id = L"ghost"; // no item has the id
    Core::SceneItemLayoutStateRecord& again = workspace.domain.scene_item_layout_states.emplace_back();
    again.layout_id = L"L1";
    again.scene_item_id = L"y"; // a second state of the pair
    Core::SceneItemLayoutStateRecord& onlyHere = workspace.domain.scene_item_layout_states.emplace_back();
    onlyHere.layout_id = L"L3";
    onlyHere.scene_item_id = L"z";
    const Runtime::SourceRenderContextLookups lookups(workspace.domain);

    // The plain linear search serves as the reference answer. It returns the address of the first
    // match, so the comparisons below are about identity: for L1 and "y" there are two states with
    // the same pair of ids, and only the one made by the placement, which comes first, is
    // accepted.
    const auto scan = [&](const std::wstring& layoutId, const std::wstring& itemId) -> const Core::SceneItemLayoutStateRecord*
    {
        for (const Core::SceneItemLayoutStateRecord& state : workspace.domain.scene_item_layout_states)
        {
            if (state.layout_id == layoutId && state.scene_item_id == itemId)
            {
                return &state;
            }
        }
        return nullptr;
    };
    for (const std::wstring layoutId : {L"L1", L"L2", L"L3", L"L4", L"none"})
    {
        const Runtime::SourceRenderContextLookups::LayoutStateTable* table = lookups.LayoutStates(layoutId);
        // A table exists for a layout as soon as one state names it. L3 has one although its
        // single state was appended by hand, and "none", which no state names, gives a null
        // pointer that callers have to check before asking for an item.
        EXPECT_EQ(table == nullptr, layoutId == L"none") << layoutId;
        for (const std::wstring itemId : {L"x", L"y", L"z", L"ab1", L"cd1", L"ghost", L"never"})
        {
            SCOPED_TRACE(layoutId + L"/" + itemId);
            EXPECT_EQ(lookups.LayoutState(layoutId, itemId), scan(layoutId, itemId));
            if (table != nullptr)
            {
                EXPECT_EQ(table->Of(std::wstring_view(itemId)), scan(layoutId, itemId));
            }
        }
        // Asking by record must give the answer of the record's id, not the state placed with that
        // very record. On L4 the first "x" has no state of its own and still gets the one of the
        // second "x"; on L2 the second "x" gets the state of the first.
        for (const Core::SceneItemRecord& item : workspace.domain.scene_items)
        {
            SCOPED_TRACE(layoutId + L"/" + item.id + L" in " + item.scene_id);
            // The copy has no position in the domain, so the table cannot use one for it and has
            // to arrive at the same state through the id.
            const Core::SceneItemRecord copy = item;
            if (table != nullptr)
            {
                EXPECT_EQ(table->Of(item), scan(layoutId, item.id));
                EXPECT_EQ(table->Of(copy), scan(layoutId, item.id)) << "a record outside the domain";
            }
        }
    }
}

// One order of the sources by id serves the whole pass: the first record of each id,
// ascending, and no rank for a record that repeats an id.
TEST(SourceSyncContexts, TheLookupsOrderTheFirstSourceOfEachIdById)
{
    // The ids "b" and "a" each appear twice, at positions 0 and 3 and at 1 and 6, and "B" differs
    // from "b" only in case. Together they cover ties and the case-sensitive order.
    Workspace workspace;
    for (const wchar_t* id : {L"b", L"a", L"", L"b", L"ab", L"B", L"a"})
    {
        workspace.AddSource(id);
    }
    const Runtime::SourceRenderContextLookups lookups(workspace.domain);
    constexpr std::uint32_t none = Runtime::SourceRenderContextLookups::kNoPosition;

    const std::span<const std::uint32_t> order = lookups.SourcesInIdOrder();
    // The result lists positions, not ids. "B" at position 5 comes before "a" because upper case
    // letters have smaller character codes, "a" comes before its longer form "ab", and the repeats
    // at positions 3 and 6 are left out.
    EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.end()), (std::vector<std::uint32_t>{2, 5, 1, 4, 0}));
    // The ranks are the inverse of the order above: position 4 ("ab") stands at index 3 there, so
    // its rank is 3. The repeats at 3 and 6 get kNoPosition, so a rank must be checked before it
    // is used as an index.
    const std::uint32_t ranks[] = {4, 2, 0, none, 3, 1, none};
    for (std::uint32_t position = 0; position < std::size(ranks); ++position)
    {
        EXPECT_EQ(lookups.SourceRank(position), ranks[position]) << position;
    }
    EXPECT_EQ(lookups.Source(L"a"), &workspace.domain.source_definitions[1]);
    EXPECT_EQ(lookups.Source(L""), &workspace.domain.source_definitions[2]);
    // A source "a" exists, but the lookup by id does not fold case, so "A" finds nothing.
    EXPECT_EQ(lookups.Source(L"A"), nullptr);
}

// A pass hands the lookups the order of the pass before: it is taken only when it is
// exactly the order of this workspace (ties by position), and is left as that order.
TEST(SourceSyncContexts, AnEarlierSourceOrderIsTakenOnlyWhenItIsThisWorkspacesOrder)
{
    Workspace workspace;
    const std::pair<const wchar_t*, SourceType> sources[] = {
        {L"b", SourceType::Image}, {L"a", SourceType::Video},  {L"", SourceType::Image},  {L"b", SourceType::Video},
        {L"ab", SourceType::Browser}, {L"B", SourceType::Image}, {L"a", SourceType::Image}};
    for (const auto& [id, type] : sources)
    {
        workspace.AddSource(id, type);
    }
    constexpr std::uint32_t none = Runtime::SourceRenderContextLookups::kNoPosition;
    // Unlike SourcesInIdOrder, the order carried from pass to pass keeps the repeated ids. Records
    // with the same id follow each other by position: 1 before 6 for "a", and 0 before 3 for "b".
    const std::vector<std::uint32_t> sorted{2, 5, 1, 6, 4, 0, 3};
    // Each wrong order breaks one condition. With the last position given as 0 twice the ids are
    // still in ascending order, so comparing ids alone would accept it; 7 is one past the last
    // valid position and must be rejected before it is used as an index; the short and the long
    // list differ from the source count of seven.
    const struct
    {
        const char* what;
        std::vector<std::uint32_t> given;
    } cases[] = {
        {"none", {}},
        {"this workspace's", sorted},
        {"a tie out of position order", {2, 5, 6, 1, 4, 0, 3}},
        {"a tie out of position order at the end", {2, 5, 1, 6, 4, 3, 0}},
        {"two ids swapped", {2, 1, 5, 6, 4, 0, 3}},
        {"a position twice", {2, 5, 1, 6, 4, 0, 0}},
        {"a position past the end", {2, 5, 1, 6, 4, 0, 7}},
        {"one short", {2, 5, 1, 6, 4, 0}},
        {"one too many", {2, 5, 1, 6, 4, 0, 3, 3}},
        {"the order of another workspace", {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        // The lookups write to the vector they are given, so each case works on its own copy.
        // Afterwards it has to hold the sorted order, whether the given one was kept or replaced.
        std::vector<std::uint32_t> order = c.given;
        const Runtime::SourceRenderContextLookups lookups(workspace.domain, order);
        EXPECT_EQ(order, sorted) << c.what;
        const std::span<const std::uint32_t> byId = lookups.SourcesInIdOrder();
        EXPECT_EQ(std::vector<std::uint32_t>(byId.begin(), byId.end()), (std::vector<std::uint32_t>{2, 5, 1, 4, 0}))
            << c.what;
        const std::span<const std::uint32_t> ranks = lookups.SourceRanks();
        EXPECT_EQ(std::vector<std::uint32_t>(ranks.begin(), ranks.end()),
                  (std::vector<std::uint32_t>{4, 2, 0, none, 3, 1, none}))
            << c.what;
        // Of the seven records only 1 (Video) and 4 (Browser) are listed. Position 3 is a Video
        // source too, but it repeats the id "b", whose first record is an Image, and a repeat does
        // not stand for its id.
        const std::span<const std::uint32_t> retainable = lookups.RetainableSourcesInIdOrder();
        EXPECT_EQ(std::vector<std::uint32_t>(retainable.begin(), retainable.end()), (std::vector<std::uint32_t>{1, 4}))
            << c.what;
    }

    // The same order after the workspace changed is this workspace's only if still sorted.
    std::vector<std::uint32_t> order = sorted;
    // Renaming "B" to "c" moves position 5 from near the front to the end, so the order that was
    // right a moment ago no longer fits, although the number of sources is unchanged. Its rank
    // becomes 4, because four different ids now sort before it.
    workspace.domain.source_definitions[5].id = L"c";
    const Runtime::SourceRenderContextLookups renamed(workspace.domain, order);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 6, 4, 0, 3, 5}));
    EXPECT_EQ(renamed.SourceRank(5), 4u);
    Workspace empty;
    // With no sources the only valid order is an empty one, so the seven old positions have to be
    // cleared and not left for the next pass.
    std::vector<std::uint32_t> stale = sorted;
    const Runtime::SourceRenderContextLookups nothing(empty.domain, stale);
    EXPECT_TRUE(stale.empty());
    EXPECT_TRUE(nothing.SourcesInIdOrder().empty());
}

// The pass builds the catalog of views from the lookups' order; it must be the catalog
// the workspace alone gives.
TEST(SourceSyncContexts, TheViewCatalogFromTheLookupsIsTheWorkspacesOwn)
{
    // The workspace mixes the cases in which the two ways of building the catalog could drift
    // apart: a repeated source id, a source without items, an item naming no source, an item in a
    // scene without a record, and a layout belonging to another collection.
    Workspace workspace;
    workspace.AddSource(L"m");
    workspace.AddSource(L"c");
    workspace.AddSource(L"m", SourceType::Camera, L"Camera");
    workspace.AddSource(L"unplaced");
    workspace.Place(L"i1", L"program", L"m");
    workspace.Place(L"i2", L"preview", L"c");
    workspace.Place(L"i3", L"program", L"ghost");
    workspace.Place(L"i4", L"nowhere", L"c"); // a scene without a record
    workspace.Place(L"i5", L"program", L"c");
    Core::LayoutRecord& elsewhere = workspace.domain.layouts.emplace_back();
    elsewhere.id = L"E";
    elsewhere.collection_id = L"other";
    const Runtime::SourceRenderContextLookups lookups(workspace.domain);

    // This overload takes the order, the ranks and the source position of each item from the
    // lookups. All three have to come from lookups over the same domain, since they are positions
    // into its records.
    const Runtime::SourceViewActivityMap fromLookups = Runtime::SourceViewActivityCatalog(
        workspace.domain, lookups.SourcesInIdOrder(), lookups.SourceRanks(), lookups.SourcePositionsOfItems());
    EXPECT_EQ(fromLookups, Runtime::SourceViewActivityCatalog(workspace.domain));
    EXPECT_TRUE(fromLookups.contains({L"c", L"L2"}));
    // A source that is placed nowhere still has an entry, under an empty layout id. "ghost" gets
    // none because no source record has that id, and "c" gets none for E because that layout is in
    // another collection.
    EXPECT_TRUE(fromLookups.contains({L"unplaced", L""}));
    EXPECT_FALSE(fromLookups.contains({L"c", L"E"}));
    EXPECT_FALSE(fromLookups.contains({L"ghost", L""}));
}

TEST(SourceSyncContexts, PixelExtentsRoundHalfAwayFromZeroAndDropWhatDoesNotFit)
{
    struct Case
    {
        double value;
        std::uint32_t extent;
    };
    // Zero, infinity and NaN give 0. Otherwise the sign is dropped, so -1280 gives 1280, and a
    // value too small to round up still gives 1, so that 0.3 does not vanish. The upper limit
    // applies after rounding: 4294967295 fits, but 4294967295.6 rounds to 4294967296, which no
    // longer fits 32 bits and gives 0 instead of wrapping around.
    const Case cases[] = {
        {0.0, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
        {0.3, 1},
        {std::numeric_limits<double>::denorm_min(), 1},
        {-1280.0, 1280},
        {2.5, 3},
        {2.4999, 2},
        {0.4, 1},
        {2.6, 3},
        {4294967295.0, 4294967295u},
        {4294967295.6, 0},
        {5000000000.0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Runtime::RoundPixelExtent(c.value), c.extent) << c.value;
    }
}

// A workspace with one extra scene and a first layout of 1920 by 1080, to which a test adds a
// camera grid with the fixed id "grid". The helpers place items of that grid and build the context
// of a source the way a pass would. It is a plain class, so tests can also create a fresh one for
// each case in a loop.
class GridWorkspace
{
public:
    GridWorkspace()
    {
        workspace.AddScene(L"gridscene");
        workspace.domain.layouts[0].width = 1920;
        workspace.domain.layouts[0].height = 1080;
    }

    Core::SourceDefinitionRecord& Grid(std::vector<Core::SourceSettingRecord> settings = {})
    {
        return workspace.AddSource(L"grid", SourceType::DynamicCameraGrid, L"DynamicCameraGrid", std::move(settings));
    }

    // Places an item of the grid and sets its scale on layout L1. The tests read the scale as a
    // size in pixels, so 800 and 450 stand for an item of 800 by 450. The returned reference
    // points into the workspace's items and should be used before the next item is placed.
    Core::SceneItemRecord& GridItem(std::wstring id, double scaleX, double scaleY, std::wstring scene = L"program")
    {
        Core::SceneItemRecord& item = workspace.Place(id, std::move(scene), L"grid");
        Core::SceneItemLayoutStateRecord& state = workspace.StateOf(item.id, L"L1");
        state.scale_x = scaleX;
        state.scale_y = scaleY;
        return item;
    }

    // Builds the lookups anew on each call, so a test can change the domain between two calls and
    // see the effect. The lookups and the inputs live only inside the call, and the context is
    // returned by value. The id must belong to a source of the workspace, because the record found
    // is dereferenced without a check.
    Providers::SourceProviderRuntimeRenderContext Context(const Runtime::SourceDemandSnapshot& demand,
                                                          const std::wstring& sourceId,
                                                          const Core::SceneEditSnapshot* edit = nullptr,
                                                          std::wstring theme = L"dark")
    {
        const Runtime::SourceRenderContextLookups lookups(workspace.domain);
        Runtime::SourceRenderContextInputs inputs;
        inputs.lookups = &lookups;
        inputs.demand = &demand;
        inputs.sceneEdit = edit;
        inputs.spotlightRoutes = &workspace.routes;
        inputs.appearanceTheme = std::move(theme);
        const Core::SourceDefinitionRecord* source = nullptr;
        for (const Core::SourceDefinitionRecord& candidate : workspace.domain.source_definitions)
        {
            if (candidate.id == sourceId)
            {
                source = &candidate;
            }
        }
        return Runtime::BuildSourceProviderRenderContext(inputs, *source);
    }

    Workspace workspace;
};

// Inheriting from GridWorkspace lets the test bodies call Grid, GridItem and Context and reach the
// workspace directly, with a new workspace for each test.
class SourceSyncGridContexts : public testing::Test, protected GridWorkspace
{
};

TEST_F(SourceSyncGridContexts, TheConfiguredSizeIsTakenAsAbsolutePixelsOnlyWhenBothSidesAreValid)
{
    struct Case
    {
        std::int64_t width;
        std::int64_t height;
        std::uint32_t canvasWidth;
        std::uint32_t canvasHeight;
    };
    // A negative side counts by its magnitude, so -1280 gives 1280. With a width of 0 the pair is
    // dropped as a whole: the height of 720 is not combined with the layout's width, and the
    // context stays at 1920 by 1080.
    const Case cases[] = {{-1280, 720, 1280, 720}, {0, 720, 1920, 1080}, {640, 360, 640, 360}};
    for (const Case& c : cases)
    {
        // Each case needs a workspace of its own, otherwise a second source with the id "grid"
        // would be added next to the first. No item is placed, so the configured size is the only
        // thing that can change the layout's size.
        GridWorkspace fixture;
        fixture.Grid({Setting(L"width", Core::SettingValue::Int64(c.width)),
                      Setting(L"height", Core::SettingValue::Int64(c.height))});
        Providers::SourceProviderRuntimeRenderContext context = Runtime::SourceProviderRenderContextFromLayout(
            fixture.workspace.domain, &fixture.workspace.domain.layouts[0], {}, 0);
        Runtime::ApplyDynamicCameraGridSceneItemRenderExtent(context, fixture.workspace.domain, {}, L"grid", L"L1",
                                                             nullptr);
        EXPECT_EQ(context.canvasWidth, c.canvasWidth) << c.width;
        EXPECT_EQ(context.canvasHeight, c.canvasHeight) << c.width;
    }
}

TEST_F(SourceSyncGridContexts, TheItemExtentIsAppliedUnlessTheGridIsNotFlexible)
{
    // The flag decides about the size alone. In both runs the context names the scene and the item
    // it was resolved to, but only the flexible grid takes the item's 800 by 450; the fixed one
    // keeps 1920 by 1080. No participantCount is set here, and the grid then has four slots.
    for (const bool flexy : {true, false})
    {
        GridWorkspace fixture;
        fixture.Grid({Setting(L"behavior.flexy", Core::SettingValue::Boolean(flexy))});
        fixture.GridItem(L"g1", 800, 450);
        Providers::SourceProviderRuntimeRenderContext context = Runtime::SourceProviderRenderContextFromLayout(
            fixture.workspace.domain, &fixture.workspace.domain.layouts[0], {}, 0);
        Runtime::ApplyDynamicCameraGridSceneItemRenderExtent(context, fixture.workspace.domain, {}, L"grid", L"L1",
                                                             nullptr);
        SCOPED_TRACE(flexy ? "flexible" : "fixed");
        EXPECT_EQ(context.sceneId, L"program");
        EXPECT_EQ(context.sceneItemId, L"g1");
        EXPECT_EQ(context.canvasWidth, flexy ? 800u : 1920u);
        EXPECT_EQ(context.canvasHeight, flexy ? 450u : 1080u);
        EXPECT_EQ(context.gridSlotCount, 4u);
    }
}

TEST_F(SourceSyncGridContexts, EqualStoredAreasKeepTheSmallerItemIdAndEditedGeometryWins)
{
    Grid();
    // The areas are 400 x 300 = 120000 for b, 300 x 400 = 120000 for a and 100 x 100 = 10000 for
    // c. The largest area wins, and the tie between a and b goes to the smaller id, although b was
    // placed first.
    GridItem(L"b", 400, 300);
    GridItem(L"a", 300, 400);
    GridItem(L"c", 100, 100);
    // Bounds with a zero side fall back to the scale.
    workspace.StateOf(L"c", L"L1").bounds = Core::DomainBounds{2, 0, 0.0, 900.0};

    const auto stored =
        Runtime::ResolveDynamicCameraGridSceneItemRenderContext(workspace.domain, {}, L"grid", L"L1", nullptr);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->sceneItemId, L"a");

    // During a move the items of the transaction come before the stored ones. Both edited areas
    // are 20000, far below the 120000 stored for a, and yet an edited item is chosen. Between the
    // two it is c, which the transaction lists first, and not b with the smaller id.
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"L1";
    edit.moveActive = true;
    edit.transactionItems.resize(2);
    edit.transactionItems[0].itemId = L"c";
    edit.transactionItems[0].currentTransform.scale_x = 200;
    edit.transactionItems[0].currentTransform.scale_y = 100;
    edit.transactionItems[1].itemId = L"b";
    edit.transactionItems[1].currentTransform.scale_x = 100;
    edit.transactionItems[1].currentTransform.scale_y = 200;
    const auto edited =
        Runtime::ResolveDynamicCameraGridSceneItemRenderContext(workspace.domain, {}, L"grid", L"L1", &edit);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->sceneItemId, L"c");
    EXPECT_EQ(edited->extentWidth, 200u);

    // Neither a move nor a drag: the edit is ignored.
    edit.moveActive = false;
    EXPECT_EQ(Runtime::ResolveDynamicCameraGridSceneItemRenderContext(workspace.domain, {}, L"grid", L"L1", &edit)
                  ->sceneItemId,
              L"a");
}

TEST_F(SourceSyncGridContexts, AGridNestedInASceneSourceTakesItsConfiguredSlotCount)
{
    Grid({Setting(L"participantCount", Core::SettingValue::Int64(6))});
    GridItem(L"g1", 640, 360, L"gridscene");
    workspace.AddSource(L"nest", SourceType::Scene, L"Scene",
                        {Setting(L"sceneId", Core::SettingValue::Text(L"gridscene"))});
    workspace.Place(L"n1", L"program", L"nest");

    // The context is filled in by hand as if the item had already been resolved. It names the
    // scene "program", while g1 lies in "gridscene" and is reached only through the scene source
    // "nest" placed as n1. The allocation has to descend through that source to find the grid and
    // its six slots.
    Runtime::DynamicCameraGridSceneItemRenderContext context;
    context.found = true;
    context.sceneId = L"program";
    context.sceneItemId = L"g1";
    const Runtime::SourceRenderContextLookups lookups(workspace.domain);
    Runtime::ApplyDynamicCameraGridSceneAllocation(context, lookups, L"L1");
    EXPECT_EQ(context.gridFirstSlot, 0u);
    EXPECT_EQ(context.gridSlotCount, 6u);
}

TEST_F(SourceSyncGridContexts, ACaptureGetsOneContextPerLayoutAndOtherSourcesOnlyTheirFirst)
{
    workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    workspace.AddSource(L"web", SourceType::Browser, L"Browser");
    workspace.Place(L"c1", L"program", L"cam", {L"L1", L"L2"});
    workspace.Place(L"w1", L"program", L"web", {L"L1", L"L2"});
    // The second feed is on L2, so together with the first the demand shows both sources in two
    // layouts.
    Runtime::SourceDemandFeed second = Feed(2, L"L2");
    const Runtime::SourceDemandSnapshot demand = workspace.Demand({Feed(2), second});

    // For a camera the main context describes the first layout and layoutContexts lists both, the
    // first one included. A browser source in the same two layouts gets just the main context and
    // an empty list.
    const Providers::SourceProviderRuntimeRenderContext camera = Context(demand, L"cam");
    EXPECT_EQ(camera.layoutId, L"L1");
    ASSERT_EQ(camera.layoutContexts.size(), 2u);
    EXPECT_EQ(camera.layoutContexts[0].layoutId, L"L1");
    EXPECT_EQ(camera.layoutContexts[1].layoutId, L"L2");

    const Providers::SourceProviderRuntimeRenderContext browser = Context(demand, L"web");
    EXPECT_EQ(browser.layoutId, L"L1");
    EXPECT_TRUE(browser.layoutContexts.empty());

    // The edit names a layout but has no move in progress. That is enough to bring L2 to the
    // front, both for the main context and for the list, and it applies to cameras and browsers
    // alike.
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"L2";
    EXPECT_EQ(Context(demand, L"cam", &edit).layoutId, L"L2");
    EXPECT_EQ(Context(demand, L"cam", &edit).layoutContexts[0].layoutId, L"L2");
    EXPECT_EQ(Context(demand, L"web", &edit).layoutId, L"L2");
}

TEST_F(SourceSyncGridContexts, ASourceShownInNoLayoutGetsTheActiveLayoutOrNone)
{
    workspace.AddSource(L"lonely");
    // The demand is empty, so the source has no layout of its own and falls back to the active
    // one. Once L1 is no longer active nothing is left to fall back to, and hasLayout reports
    // that; callers must check it before using the layout's values.
    const Runtime::SourceDemandSnapshot demand;
    EXPECT_EQ(Context(demand, L"lonely").layoutId, L"L1");
    EXPECT_TRUE(Context(demand, L"lonely").hasLayout);
    workspace.domain.layouts[0].is_active = false;
    EXPECT_FALSE(Context(demand, L"lonely").hasLayout);
}

TEST_F(SourceSyncGridContexts, TwoGridAllocationsAddTwoCellContextsWithTheirFrameIdsAndExtents)
{
    Grid({Setting(L"participantCount", Core::SettingValue::Int64(2))});
    // The scale of 0.4 by 2.6 goes through the pixel rounding and becomes 1 by 3, so a very small
    // item still gets a picture it can be drawn into. The display orders run against the order of
    // placement.
    GridItem(L"g1", 0.4, 2.6).display_order = 2;
    GridItem(L"g2", 640, 360).display_order = 1;
    const Runtime::SourceDemandSnapshot demand = workspace.Demand({Feed(2)});

    const Providers::SourceProviderRuntimeRenderContext context = Context(demand, L"grid");
    // Three contexts: one without a frame id and one for each of the two items. The items need
    // their own because they differ in size and slots although they show the same source in the
    // same layout.
    ASSERT_EQ(context.layoutContexts.size(), 3u);
    const Providers::SourceProviderLayoutRenderContext* first = nullptr;
    const Providers::SourceProviderLayoutRenderContext* second = nullptr;
    for (const auto& cell : context.layoutContexts)
    {
        if (!cell.frameId.empty())
        {
            (cell.sceneItemId == L"g1" ? first : second) = &cell;
        }
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The expected id is built from the slot the cell itself reports, so this checks how the id is
    // put together from grid, item, first slot and layout. Which item gets which slots is left
    // open; the check further down requires only that they differ, since the same first slot would
    // show the same participants twice.
    EXPECT_EQ(first->frameId, Graphics::LayoutScopedSourceFrameId(
                                  Core::DynamicCameraGridItemFrameId(L"grid", L"g1", first->gridFirstSlot), L"L1"));
    EXPECT_EQ(second->frameId, Graphics::LayoutScopedSourceFrameId(
                                   Core::DynamicCameraGridItemFrameId(L"grid", L"g2", second->gridFirstSlot), L"L1"));
    EXPECT_NE(first->gridFirstSlot, second->gridFirstSlot);
    EXPECT_EQ(first->canvasWidth, 1u);
    EXPECT_EQ(first->canvasHeight, 3u);
    EXPECT_EQ(second->canvasWidth, 640u);
    EXPECT_EQ(second->canvasHeight, 360u);
}

TEST_F(SourceSyncGridContexts, AChatSourceWithOnlyDisabledItemsIsNotPresented)
{
    workspace.AddSource(L"chat", SourceType::PlatformChat, L"PlatformChat");
    workspace.Place(L"ch1", L"program", L"chat", {L"L1"}, false);
    // The demand stays empty in both checks, so isPresented here follows the enabled state of the
    // chat's items and not the demand.
    const Runtime::SourceDemandSnapshot demand;
    EXPECT_FALSE(Context(demand, L"chat").isPresented);
    workspace.domain.scene_items.back().is_enabled = true;
    EXPECT_TRUE(Context(demand, L"chat").isPresented);
}

TEST_F(SourceSyncGridContexts, TheAppearanceThemeReachesOnlyGridContexts)
{
    Grid();
    GridItem(L"g1", 640, 360);
    workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    workspace.Place(L"c1", L"program", L"cam");
    const Runtime::SourceDemandSnapshot demand = workspace.Demand({Feed(2)});

    const Providers::SourceProviderRuntimeRenderContext grid = Context(demand, L"grid", nullptr, L"light");
    EXPECT_EQ(grid.appearanceTheme, L"light");
    for (const auto& further : grid.layoutContexts)
    {
        EXPECT_EQ(further.appearanceTheme, L"light");
    }
    // The inputs say "light" for this source too, but a camera's contexts keep "dark", in the main
    // context as well as in the list. A change of theme therefore leaves the contexts of cameras
    // as they were.
    const Providers::SourceProviderRuntimeRenderContext camera = Context(demand, L"cam", nullptr, L"light");
    EXPECT_EQ(camera.appearanceTheme, L"dark");
    EXPECT_EQ(camera.layoutContexts.at(0).appearanceTheme, L"dark");
    EXPECT_TRUE(grid.isPrimarySource);
}

// Sources drawn into one layout share their context: what the shared one gives must be
// what the full build gives, in every case that picks the layout differently.
struct SharedContextsWorkspace
{
    SharedContextsWorkspace()
    {
        workspace.AddSource(L"image");
        workspace.AddSource(L"web", SourceType::Browser, L"Browser");
        workspace.AddSource(L"other");
    }

    // The result points to the given lookups, to this object's demand and to its routes, so later
    // calls of Show are seen through it. The revision and the theme are copied, and a test that
    // changes the revision has to ask for new inputs.
    Runtime::SourceRenderContextInputs Inputs(const Runtime::SourceRenderContextLookups& lookups,
                                              const Core::SceneEditSnapshot* edit = nullptr) const
    {
        Runtime::SourceRenderContextInputs inputs;
        inputs.lookups = &lookups;
        inputs.demand = &demand;
        inputs.sceneEdit = edit;
        inputs.spotlightRoutes = &workspace.routes;
        inputs.gpuDevice.backend = 2;
        inputs.gpuDeviceRevision = revision;
        inputs.appearanceTheme = L"light";
        return inputs;
    }

    // A second call for the same source replaces its layouts but does not take back a primary flag
    // set earlier, since passing false simply adds nothing.
    void Show(const std::wstring& sourceId, Runtime::SourceIdSet layouts, bool primary)
    {
        demand.demandedSourceIds.insert(sourceId);
        demand.layoutIdsBySource[sourceId] = std::move(layouts);
        if (primary)
        {
            demand.primarySourceIds.insert(sourceId);
        }
    }

    // Returns the workspace's own record, not a copy, because the lookups know a record by its
    // address. An unknown id throws, so a misspelt one fails the test at once.
    const Core::SourceDefinitionRecord& SourceOf(const std::wstring& id) const
    {
        for (const Core::SourceDefinitionRecord& source : workspace.domain.source_definitions)
        {
            if (source.id == id)
            {
                return source;
            }
        }
        throw std::out_of_range("no such source");
    }

    Workspace workspace;
    Runtime::SourceDemandSnapshot demand;
    std::uint64_t revision = 4;
};

TEST(SourceSyncSharedContexts, ASharedContextIsTheOneTheFullBuildGives)
{
    struct Case
    {
        const char* name;
        std::function<void(SharedContextsWorkspace&)> arrange;
        const wchar_t* editedLayout;
        const wchar_t* layoutId; // of the image's context; empty: none
    };
    // Each case leads the choice of layout for "image" down a different path. The layout under
    // edit comes first if the source is on it, then the source's layouts in order; those without a
    // width, with a zero frame rate denominator, without a record or of an unknown collection are
    // passed over. If none remains the active layout is used, and without an active one the
    // context has no layout.
    const std::vector<Case> cases = {
        {"first of its layouts", [](auto& t) { t.Show(L"image", {L"L1", L"L2"}, true); }, L"", L"L1"},
        {"not primary", [](auto& t) { t.Show(L"image", {L"L1"}, false); }, L"", L"L1"},
        {"only the inactive layout", [](auto& t) { t.Show(L"image", {L"L2"}, true); }, L"", L"L2"},
        {"the scene edit's layout first", [](auto& t) { t.Show(L"image", {L"L1", L"L2"}, true); }, L"L2", L"L2"},
        {"a scene edit of a layout it is not on", [](auto& t) { t.Show(L"image", {L"L1"}, true); }, L"L2", L"L1"},
        {"a layout without size is skipped",
         [](auto& t)
         {
             t.workspace.domain.layouts[0].width = 0;
             t.Show(L"image", {L"L1", L"L2"}, true);
         },
         L"", L"L2"},
        {"an unknown layout is skipped", [](auto& t) { t.Show(L"image", {L"L0", L"L2"}, true); }, L"", L"L2"},
        {"a layout of an unknown collection is skipped",
         [](auto& t)
         {
             t.workspace.domain.layouts[0].collection_id = L"gone";
             t.Show(L"image", {L"L1", L"L2"}, true);
         },
         L"", L"L2"},
        {"shown nowhere: the active layout", [](auto& t) { t.demand.demandedSourceIds.insert(L"image"); }, L"", L"L1"},
        {"only unusable layouts: the active one",
         [](auto& t)
         {
             t.workspace.domain.layouts[1].frame_rate_den = 0;
             t.Show(L"image", {L"L2"}, true);
         },
         L"", L"L1"},
        {"no active layout: none",
         [](auto& t)
         {
             t.workspace.domain.layouts[0].is_active = false;
             t.demand.demandedSourceIds.insert(L"image");
         },
         L"", L""},
    };
    for (const Case& c : cases)
    {
        SharedContextsWorkspace t;
        c.arrange(t);
        // The browser source is shown on both layouts in each case without being primary, and
        // "other" is not shown at all. They make the shared contexts serve several kinds of
        // request in the same pass.
        t.Show(L"web", {L"L1", L"L2"}, false);
        const Runtime::SourceRenderContextLookups lookups(t.workspace.domain);
        Core::SceneEditSnapshot edit;
        edit.layoutId = c.editedLayout;
        const Runtime::SourceRenderContextInputs inputs = t.Inputs(lookups, &edit);
        Runtime::SharedSourceRenderContexts shared(inputs, {});
        for (const wchar_t* id : {L"image", L"web", L"other"})
        {
            const Runtime::SharedSourceRenderContexts::Pointer context = shared.For(t.SourceOf(id));
            ASSERT_NE(context, nullptr) << c.name;
            const Providers::SourceProviderRuntimeRenderContext built =
                Runtime::BuildSourceProviderRenderContext(inputs, t.SourceOf(id));
            EXPECT_TRUE(Providers::SourceProviderRenderContextEqual(*context, built)) << c.name << " " << id;
            EXPECT_EQ(context->gpuDeviceRevision, built.gpuDeviceRevision) << c.name;
        }
        // Asking again after the other sources were served must still give the image its own
        // context. The layout is checked against the table as well, because a mistake made by both
        // the shared and the full build would go unnoticed when they are only compared with each
        // other.
        const Runtime::SharedSourceRenderContexts::Pointer image = shared.For(t.SourceOf(L"image"));
        EXPECT_EQ(image->layoutId, c.layoutId) << c.name;
        EXPECT_EQ(image->hasLayout, std::wstring_view(c.layoutId) != L"") << c.name;
    }
}

TEST(SourceSyncSharedContexts, SourcesWhoseContextDependsOnTheirItemsGetNone)
{
    SharedContextsWorkspace t;
    t.workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    t.workspace.AddSource(L"grid", SourceType::DynamicCameraGrid, L"DynamicCameraGrid");
    t.workspace.AddSource(L"chat", SourceType::PlatformChat, L"PlatformChat");
    const Runtime::SourceRenderContextLookups lookups(t.workspace.domain);
    const Runtime::SourceRenderContextInputs inputs = t.Inputs(lookups);
    Runtime::SharedSourceRenderContexts shared(inputs, {});
    for (const wchar_t* id : {L"cam", L"grid", L"chat"})
    {
        // Shown after the inputs were made, which works because these point to the demand. A null
        // result tells the caller to build the context for that source by itself; it is not an
        // error, and nothing is added to the shared list for it.
        t.Show(id, {L"L1"}, true);
        EXPECT_EQ(shared.For(t.SourceOf(id)), nullptr) << id;
    }
    EXPECT_TRUE(shared.Shared().empty());
}

TEST(SourceSyncSharedContexts, OnePassSharesOneContextPerLayoutAndPrimaryFlag)
{
    SharedContextsWorkspace t;
    t.Show(L"image", {L"L1"}, true);
    // "other" is on L2 as well, but its first layout is L1 and it is primary, just like "image",
    // so both get the same pointer. "web" is on L1 too and differs only in the primary flag, which
    // is enough for a context of its own. Asking for it twice adds no third one.
    t.Show(L"other", {L"L1", L"L2"}, true);
    t.Show(L"web", {L"L1"}, false);
    const Runtime::SourceRenderContextLookups lookups(t.workspace.domain);
    const Runtime::SourceRenderContextInputs inputs = t.Inputs(lookups);
    Runtime::SharedSourceRenderContexts shared(inputs, {});
    const auto image = shared.For(t.SourceOf(L"image"));
    EXPECT_EQ(shared.For(t.SourceOf(L"other")), image);
    EXPECT_NE(shared.For(t.SourceOf(L"web")), image);
    EXPECT_FALSE(shared.For(t.SourceOf(L"web"))->isPrimarySource);
    EXPECT_EQ(shared.Shared().size(), 2u);
}

// The pass names each source by the demand's own text of its id, which the demand's
// other members share when the demand built them and copy when something else added
// the id: whichever way an entry is held, the source gets the context its id gives.
TEST(SourceSyncSharedContexts, ASourceNamedByTheDemandsOwnIdTextGetsTheContextItsIdGives)
{
    // Describes one demanded source and how its entries are stored. The list of a case has to be
    // in ascending id order, because the loop at the end pairs it by index with the ids of the
    // demand.
    struct Shown
    {
        const wchar_t* id;
        std::vector<const wchar_t*> layouts; // empty: no entry in layoutIdsBySource
        bool primary;
        bool shared; // the entries point to the demanded text; otherwise they copy it
    };
    struct Case
    {
        const char* name;
        std::vector<Shown> shown; // in id order, as the pass asks
        std::vector<const wchar_t*> notDemanded; // entries of ids the pass does not ask about
    };
    // The cases place gaps and extra entries around the ids asked for. In the third one b, c and d
    // have layouts and primary flags but are not demanded, and they lie between a and e; in the
    // last one "bb" sorts between b and c. None of them may shift the answer for the next demanded
    // id.
    const std::vector<Case> cases = {
        {"all shared, layouts and primary flags alternating",
         {{L"a", {L"L1"}, true, true},
          {L"b", {L"L2"}, false, true},
          {L"c", {L"L1"}, false, true},
          {L"d", {L"L2"}, true, true}},
         {}},
        {"sources without a layout entry between others",
         {{L"a", {L"L2"}, true, true},
          {L"b", {}, false, true},
          {L"c", {}, true, true},
          {L"d", {L"L2"}, false, true}},
         {}},
        {"entries of ids nobody asks about between the asked ones",
         {{L"a", {L"L1"}, false, true}, {L"e", {L"L2"}, true, true}},
         {L"b", L"c", L"d"}},
        {"copied and shared entries mixed",
         {{L"a", {L"L2"}, true, false},
          {L"b", {L"L1"}, false, true},
          {L"c", {L"L2"}, false, false},
          {L"d", {L"L1", L"L2"}, true, true}},
         {L"bb"}},
    };
    for (const Case& c : cases)
    {
        SharedContextsWorkspace t;
        for (const Shown& shown : c.shown)
        {
            t.workspace.AddSource(shown.id);
        }
        Runtime::IdInterner interner;
        // Adds the layout and primary entries of an id, either under the interned text, which the
        // demanded ids use as well, or under a separate copy of it. An empty layout list adds no
        // entry at all, which is not the same as an entry with an empty set.
        const auto add = [&](const std::wstring& id, const std::vector<const wchar_t*>& layouts, bool primary,
                             bool shared)
        {
            const std::wstring* text = interner.Intern(id);
            if (!layouts.empty())
            {
                Runtime::SourceIdSet layoutIds;
                for (const wchar_t* layout : layouts)
                {
                    layoutIds.insert(layout);
                }
                if (shared)
                {
                    t.demand.layoutIdsBySource.TryEmplaceInterned(text, interner.Pool(), std::move(layoutIds));
                }
                else
                {
                    t.demand.layoutIdsBySource.try_emplace(id, std::move(layoutIds));
                }
            }
            if (primary)
            {
                if (shared)
                {
                    t.demand.primarySourceIds.InsertInterned(text, interner.Pool());
                }
                else
                {
                    t.demand.primarySourceIds.insert(id);
                }
            }
        };
        for (const Shown& shown : c.shown)
        {
            t.demand.demandedSourceIds.InsertInterned(interner.Intern(shown.id), interner.Pool());
            add(shown.id, shown.layouts, shown.primary, shown.shared);
        }
        for (const wchar_t* id : c.notDemanded)
        {
            add(id, {L"L1"}, true, true);
        }
        const Runtime::SourceRenderContextLookups lookups(t.workspace.domain);
        const Runtime::SourceRenderContextInputs inputs = t.Inputs(lookups);
        Runtime::SharedSourceRenderContexts byText(inputs, {});
        std::size_t asked = 0;
        // The loop variable has to be a reference: its address is passed to For as the demand's
        // own text of the id. A copy would have the same characters at another address and would
        // no longer test the shared text.
        for (const std::wstring& id : t.demand.demandedSourceIds)
        {
            const Core::SourceDefinitionRecord& source = t.SourceOf(id);
            const Runtime::SharedSourceRenderContexts::Pointer context = byText.For(source, &id);
            ASSERT_NE(context, nullptr) << c.name << " " << id;
            const Providers::SourceProviderRuntimeRenderContext built =
                Runtime::BuildSourceProviderRenderContext(inputs, source);
            EXPECT_TRUE(Providers::SourceProviderRenderContextEqual(*context, built)) << c.name << " " << id;
            const Shown& shown = c.shown[asked++];
            // The expected layout is the first in the list, so d with L1 and L2 gives L1. A source
            // without a layout entry falls back to the active layout, which is L1 as well.
            EXPECT_EQ(context->layoutId, shown.layouts.empty() ? L"L1" : shown.layouts.front()) << c.name << " " << id;
            EXPECT_EQ(context->isPrimarySource, shown.primary) << c.name << " " << id;
        }
        // Makes sure that the loop really visited each demanded source; with an empty demand the
        // checks inside it would pass without having run.
        EXPECT_EQ(asked, c.shown.size()) << c.name;
    }
}

// A context kept from the last pass is handed out again only while nothing it holds
// changed; any change gives a new context, equal to a fresh build.
TEST(SourceSyncSharedContexts, TheNextPassReusesAContextOnlyWhileItsInputsAreUnchanged)
{
    struct Case
    {
        const char* name;
        std::function<void(SharedContextsWorkspace&)> change;
        bool reused;
    };
    // Another source joining the layout changes nothing in the image's context, so the pointer is
    // reused. The other changes each alter something the context holds or the way it is chosen:
    // showing the image on L2 replaces L1, and clearing the primary ids turns its flag off.
    const std::vector<Case> cases = {
        {"nothing", [](auto&) {}, true},
        {"another source on the layout", [](auto& t) { t.Show(L"other", {L"L1"}, true); }, true},
        {"the canvas", [](auto& t) { t.workspace.domain.layouts[0].width = 1280; }, false},
        {"the frame rate", [](auto& t) { t.workspace.domain.layouts[0].frame_rate_num = 25; }, false},
        {"the video preset", [](auto& t) { t.workspace.domain.layouts[0].video_preset_id = L"p"; }, false},
        {"the brand colour", [](auto& t) { t.workspace.domain.collections[0].brand_primary_color = L"#00FF00"; },
         false},
        {"the device revision", [](auto& t) { t.revision = 5; }, false},
        {"the layout it is shown on", [](auto& t) { t.Show(L"image", {L"L2"}, true); }, false},
        {"the primary flag", [](auto& t) { t.demand.primarySourceIds.clear(); }, false},
    };
    for (const Case& c : cases)
    {
        SharedContextsWorkspace t;
        t.Show(L"image", {L"L1"}, true);
        // The kept contexts outlive the first pass. Its lookups and inputs end with the block
        // below, before the workspace is changed, so nothing left over from them can describe the
        // old records.
        std::vector<Runtime::SharedSourceRenderContexts::Pointer> kept;
        Runtime::SharedSourceRenderContexts::Pointer first;
        {
            const Runtime::SourceRenderContextLookups lookups(t.workspace.domain);
            const Runtime::SourceRenderContextInputs inputs = t.Inputs(lookups);
            Runtime::SharedSourceRenderContexts pass(inputs, {});
            first = pass.For(t.SourceOf(L"image"));
            kept = pass.Shared();
        }
        // A copy by value, taken before the change. Comparing it with the first context at the end
        // shows whether the second pass altered the kept context in place, which would change it
        // for those still holding the pointer.
        const Providers::SourceProviderRuntimeRenderContext before = *first;

        c.change(t);
        // Lookups and inputs are made again after the change, as in a real new pass. With the old
        // inputs the new device revision would go unnoticed, because it is copied when they are
        // made.
        const Runtime::SourceRenderContextLookups lookups(t.workspace.domain);
        const Runtime::SourceRenderContextInputs inputs = t.Inputs(lookups);
        Runtime::SharedSourceRenderContexts pass(inputs, kept);
        const auto next = pass.For(t.SourceOf(L"image"));
        // Compares the pointers, not the contents. When a context may not be reused, an equal one
        // at another address is still expected, so that holders can take a different pointer as
        // the sign of a change.
        EXPECT_EQ(next == first, c.reused) << c.name;
        EXPECT_TRUE(Providers::SourceProviderRenderContextEqual(
            *next, Runtime::BuildSourceProviderRenderContext(inputs, t.SourceOf(L"image"))))
            << c.name;
        // The kept context itself never changes.
        EXPECT_TRUE(Providers::SourceProviderRenderContextEqual(*first, before)) << c.name;
    }
}

} // namespace
