// The natural extent of scene items: their source's size, or their group's content, after
// the visual filters that change their outline.

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/SceneItemNaturalExtent.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace RenderStateBuildFixtures;
namespace Core = Orvex::Native::Core;
using Extent = std::pair<double, double>;

// Checks how the size of a scene item is worked out in a small hand-built workspace, without a
// running session. ResolveSceneItemNaturalExtent is given one item with its source and returns the
// extent after filters, and through its last argument the extent before them. A group takes its
// extent from its members instead. BuildSceneEditItemExtents does this for a scene and layout
// chosen by text and returns one entry for each item that has a source.
TEST(SceneItemNaturalExtent, FiltersOfTheItemsOwnersChangeItsExtent)
{
    namespace Owners = Core::FilterNodeOwnerKinds;
    struct Case
    {
        // The name is streamed into the failure message, which is how a failing row is told apart
        // in the loop.
        const char* name;
        std::vector<Core::FilterNodeRecord> filters;
        bool solo;
        std::wstring sharedSource;
        Extent expected;
    };
    // A crop of 100 takes 100 from each side, so 640 by 360 becomes 440 by 160. With an item crop
    // of 50 on top, another 100 goes from each dimension, giving 340 by 60. Filters count when
    // their owner kind and owner id both fit the item, so a crop owned by "other" changes nothing
    // until the item shares that source.
    const std::vector<Case> cases = {
        {"no filters", {}, false, L"", {640, 360}},
        {"source filter", {Crop(L"f", Owners::Source, L"colour", 100)}, false, L"", {440, 160}},
        {"item filter", {Crop(L"f", Owners::SceneItem, L"item", 50)}, false, L"", {540, 260}},
        {"source then item filter",
         {Crop(L"f", Owners::Source, L"colour", 100), Crop(L"g", Owners::SceneItem, L"item", 50)},
         false,
         L"",
         {340, 60}},
        {"filter of another source", {Crop(L"f", Owners::Source, L"other", 100)}, false, L"", {640, 360}},
        {"unknown filter kind", {Crop(L"f", Owners::Source, L"colour", 100, L"no_such_filter")}, false, L"", {640, 360}},
        {"solo leaves the source's filters out", {Crop(L"f", Owners::Source, L"colour", 100)}, true, L"", {640, 360}},
        {"solo takes the item's own source chain",
         {Crop(L"f", Owners::SceneItemAsSource, L"item", 100)},
         true,
         L"",
         {440, 160}},
        {"source chain of the shared source", {Crop(L"f", Owners::Source, L"other", 100)}, false, L"other", {440, 160}},
        {"own source's chain is not the shared one's",
         {Crop(L"f", Owners::Source, L"colour", 100)},
         false,
         L"other",
         {640, 360}},
    };
    for (const Case& test : cases)
    {
        // Each case starts from a new workspace, so the filters, solo flag and shared source of
        // one row cannot leak into the next.
        Core::DomainSnapshot workspace = SolidItemWorkspace();
        workspace.filter_nodes = test.filters;
        Core::SceneItemRecord& item = workspace.scene_items.front();
        item.visual_filter_solo = test.solo;
        item.shared_source_id = test.sharedSource;
        Extent base;
        const Extent extent = ResolveSceneItemNaturalExtent(workspace, workspace.layouts.front(), item,
                                                            workspace.source_definitions.front(), nullptr, &base);
        EXPECT_EQ(extent, test.expected) << test.name;
        // The base extent stays 640 by 360 in each row, even where the filtered result is smaller.
        EXPECT_EQ(base, Extent(640, 360)) << test.name;
    }
}

TEST(SceneItemNaturalExtent, AGroupMeasuresItsMembers)
{
    // The first item is 640 by 360 and moves to x 100 inside the group, next to a member of 800 by
    // 600. The group comes out at 800 by 600, so the smaller member adds nothing to the outline.
    Core::DomainSnapshot workspace = SolidItemWorkspace();
    workspace.source_definitions.push_back(Source(L"grp", static_cast<std::uint32_t>(Core::SourceType::Group)));
    Place(workspace, L"group", L"s", L"grp", 1);
    workspace.scene_items.front().parent_group_item_id = L"group";
    workspace.scene_item_layout_states.front().x = 100.0;
    Place(workspace, L"wide", L"s", L"other", 2).parent_group_item_id = L"group";

    // The indexes follow the order of the additions above: item 1 is the group and source 2 is its
    // definition.
    const Extent extent = ResolveSceneItemNaturalExtent(workspace, workspace.layouts.front(),
                                                        workspace.scene_items[1], workspace.source_definitions[2],
                                                        nullptr);
    EXPECT_EQ(extent, Extent(800, 600));
}

TEST(SceneEditItemExtents, ListTheSceneItemsWithASourceOnAnExistingLayout)
{
    Core::DomainSnapshot workspace = SolidItemWorkspace();
    Place(workspace, L"orphan", L"s", L"missing", 1);
    Place(workspace, L"second", L"s", L"other", 2);
    // This second workspace differs in just one thing, the collection of its layout, so an empty
    // result in its row can come from nothing else. The cases keep pointers to both workspaces,
    // which must outlive the loop.
    Core::DomainSnapshot foreign = SolidItemWorkspace();
    foreign.layouts.front().collection_id = L"elsewhere";

    struct Case
    {
        const char* name;
        const Core::DomainSnapshot* domain;
        std::wstring scene;
        std::wstring layout;
        // An empty text lists the whole scene; an id narrows the result to that item.
        std::wstring only;
        std::vector<std::wstring> expected;
    };
    // The item "orphan" is expected in none of the rows, because its source "missing" is not
    // defined. An unknown scene or layout gives an empty list rather than an error.
    const std::vector<Case> cases = {
        {"by id", &workspace, L"s", L"lay", L"", {L"item", L"second"}},
        {"by name in the active collection", &workspace, L"Scene s", L"lay", L"", {L"item", L"second"}},
        {"one item", &workspace, L"s", L"lay", L"second", {L"second"}},
        {"unknown scene", &workspace, L"nope", L"lay", L"", {}},
        {"unknown layout", &workspace, L"s", L"nope", L"", {}},
        {"layout of another collection", &foreign, L"s", L"lay", L"", {}},
    };
    for (const Case& test : cases)
    {
        std::vector<std::wstring> ids;
        for (const Core::SceneEditItemExtent& extent :
             BuildSceneEditItemExtents(*test.domain, test.scene, test.layout, nullptr, test.only))
        {
            ids.push_back(extent.itemId);
        }
        EXPECT_EQ(ids, test.expected) << test.name;
    }
    const std::vector<Core::SceneEditItemExtent> extents = BuildSceneEditItemExtents(workspace, L"s", L"lay", nullptr);
    // Stops the test before extents[1] is read from a shorter list. Index 1 is "second", whose
    // source measures 800 by 600.
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_DOUBLE_EQ(extents[1].width, 800.0);
    EXPECT_DOUBLE_EQ(extents[1].height, 600.0);
}

} // namespace
