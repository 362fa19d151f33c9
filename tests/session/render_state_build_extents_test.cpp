// The sizes and the edit geometry the render-state build gives items: their natural
// extent before and after their filters, the bounds and placements derived from it, and
// the geometry a running scene edit would give them.

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/SceneEditRenderDelta.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace RenderStateBuildFixtures;
namespace Owners = Core::FilterNodeOwnerKinds;
using Extent = std::pair<double, double>;

// The Source fixture takes the type as a number, hence the cast.
constexpr std::uint32_t kGroup = static_cast<std::uint32_t>(Core::SourceType::Group);
constexpr std::uint32_t kPlain = 2;

// Returns both sides as one pair, so a single comparison covers the size and a failure prints
// width and height together. This is the size before filters.
Extent Natural(const Graphics::SceneRenderItem& item)
{
    return {item.naturalWidth, item.naturalHeight};
}

// The counterpart of Natural: the size left after the filters have been applied.
Extent Reference(const Graphics::SceneRenderItem& item)
{
    return {item.referenceWidth, item.referenceHeight};
}

// Finds an item by layout, scene and item id, because the same item can appear in several scenes
// and layouts with different values. The result refers into `build`, so the build must outlive it.
const Graphics::SceneRenderItem& ItemOf(const Build& build, std::wstring_view layout, std::wstring_view scene,
                                        std::wstring_view item)
{
    const Graphics::SceneRenderScene* found = build.FindScene(layout, scene);
    // The scene is tested first, since FindItem is handed the dereferenced pointer.
    if (found == nullptr || FindItem(*found, item) == nullptr)
    {
        // Being static, the placeholder outlives the call and can be returned by reference.
        // ADD_FAILURE marks the test as failed but lets it go on, as a fatal assertion cannot be
        // used in a function that returns a value.
        static const Graphics::SceneRenderItem kMissing;
        ADD_FAILURE() << "no item in the scene";
        return kMissing;
    }
    return *FindItem(*found, item);
}

Core::SceneEditTransactionItem Moved(std::wstring itemId, double x, double y)
{
    Core::SceneEditTransactionItem item;
    item.itemId = std::move(itemId);
    item.currentTransform = Core::DomainTransform{x, y, 1.0, 1.0, 0.0};
    // Matches the 640 x 360 of the "colour" source behind "item", so an edit built from this
    // changes the position and not the size.
    item.naturalWidth = 640.0;
    item.naturalHeight = 360.0;
    return item;
}

// A move of `items` running in scene `scene` of layout "lay".
Core::SceneEditSnapshot Moving(std::vector<Core::SceneEditTransactionItem> items, std::wstring scene = L"s")
{
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = std::move(scene);
    // Without this flag the listed items would not describe a running move. The layout is fixed to
    // "lay"; a test that edits another one overwrites `layoutId` afterwards.
    edit.moveActive = true;
    edit.transactionItems = std::move(items);
    return edit;
}

TEST(RenderStateBuildExtentsTest, ItemsCarryTheirSizeBeforeAndAfterTheirFilters)
{
    struct Case
    {
        const char* name;
        std::vector<Core::FilterNodeRecord> filters;
        bool solo;
        Extent reference;
    };
    // A crop takes its amount off all four sides: 100 turns 640 x 360 into 440 x 160, and 50 turns
    // it into 540 x 260. Source and item crops add up, 640 - 200 - 100 = 340 and 360 - 200 - 100 =
    // 60. With solo set, the source's chain is replaced by the one the item owns as its source.
    const std::vector<Case> cases = {
        {"no filters", {}, false, {640, 360}},
        {"source crop", {Crop(L"f", Owners::Source, L"colour", 100)}, false, {440, 160}},
        {"item crop", {Crop(L"f", Owners::SceneItem, L"item", 50)}, false, {540, 260}},
        {"source and item crops",
         {Crop(L"f", Owners::Source, L"colour", 100), Crop(L"g", Owners::SceneItem, L"item", 50)},
         false,
         {340, 60}},
        {"crop of another source", {Crop(L"f", Owners::Source, L"other", 100)}, false, {640, 360}},
        {"solo leaves the source's crop out", {Crop(L"f", Owners::Source, L"colour", 100)}, true, {640, 360}},
        {"solo takes the item's own source chain", {Crop(L"f", Owners::SceneItemAsSource, L"item", 100)}, true,
         {440, 160}},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot copy = SolidItemWorkspace();
        copy.filter_nodes = test.filters;
        copy.scene_items.front().visual_filter_solo = test.solo;
        Build build;
        ASSERT_TRUE(build.Run(copy).Succeeded()) << test.name;
        const Graphics::SceneRenderItem& item = ItemOf(build, L"lay", L"s", L"item");
        // The natural size must stay the same in all cases, since filters may affect just the
        // reference size.
        EXPECT_EQ(Natural(item), Extent(640, 360)) << test.name;
        EXPECT_EQ(Reference(item), test.reference) << test.name;
    }

    // An item whose source is gone keeps the record's defaults.
    Core::DomainSnapshot copy = SolidItemWorkspace();
    // No source definition is called "missing". The build still succeeds and keeps the item, with
    // nothing to measure it by.
    Place(copy, L"orphan", L"s", L"missing", 1);
    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderItem& orphan = ItemOf(build, L"lay", L"s", L"orphan");
    EXPECT_EQ(Natural(orphan), Extent(0, 0));
    EXPECT_EQ(Reference(orphan), Extent(1, 1));
}

TEST(RenderStateBuildExtentsTest, ASizeIsResolvedForEachLayout)
{
    // A source without a size of its own fills the layout it is shown on.
    Core::DomainSnapshot copy = SolidItemWorkspace();
    copy.source_definitions.push_back(Source(L"plain", kPlain));
    Core::LayoutRecord small = Layout(L"small", false);
    small.width = 1280;
    small.height = 720;
    copy.layouts.push_back(small);
    Place(copy, L"wide", L"s", L"plain", 1);
    // Place has put the item on "lay"; this second state shows the same item on "small" as well,
    // so one item is measured twice in one build.
    copy.scene_item_layout_states.push_back(State(L"small", L"wide"));

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    // Both sizes come from one source record, so a size cached per source rather than per layout
    // would fail one of these two checks.
    EXPECT_EQ(Natural(ItemOf(build, L"lay", L"s", L"wide")), Extent(1920, 1080));
    EXPECT_EQ(Natural(ItemOf(build, L"small", L"s", L"wide")), Extent(1280, 720));
}

TEST(RenderStateBuildExtentsTest, AGroupItemMeasuresItsMembers)
{
    Core::DomainSnapshot copy = SolidItemWorkspace();
    copy.source_definitions.push_back(Source(L"grp", kGroup));
    Place(copy, L"group", L"s", L"grp", 1);
    // The front item and the front layout state both belong to "item", which the workspace holds
    // from the start. Later calls to Place append behind it.
    copy.scene_items.front().parent_group_item_id = L"group";
    copy.scene_item_layout_states.front().x = 100.0;
    Place(copy, L"wide", L"s", L"other", 2).parent_group_item_id = L"group";
    // A member placed on another layout only takes no part here.
    Place(copy, L"elsewhere", L"s", L"other", 3, L"second").parent_group_item_id = L"group";
    // `back()` is the state that the Place call just above added, so the two lines must stay
    // together. If this member counted, the group would reach to 5800.
    copy.scene_item_layout_states.back().x = 5000.0;
    Core::LayoutRecord second = Layout(L"second", false);
    second.width = 1280;
    second.height = 720;
    copy.layouts.push_back(second);
    // A virtual set shows the whole layout unless it keeps its members' extent.
    copy.source_definitions.push_back(Source(L"set", static_cast<std::uint32_t>(Core::SourceType::VirtualSet)));
    Place(copy, L"virtual", L"s", L"set", 4);
    copy.scene_item_layout_states.push_back(State(L"second", L"virtual"));
    // The member is 800 x 600, smaller than either layout, so a virtual set measured by its
    // members would not pass for one that fills the layout.
    Place(copy, L"layer", L"s", L"other", 5).parent_group_item_id = L"virtual";
    copy.source_definitions.push_back(Source(L"kept", static_cast<std::uint32_t>(Core::SourceType::Multilayer),
                                             {Setting(L"virtualSet.inheritedGroupExtent",
                                                      Core::SettingValue::Boolean(true))}));
    Place(copy, L"keeping", L"s", L"kept", 6);
    Place(copy, L"kept-layer", L"s", L"other", 7).parent_group_item_id = L"keeping";

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderItem& group = ItemOf(build, L"lay", L"s", L"group");
    // On "lay" one member spans 100 to 740 across and the other 0 to 800, with heights of 360 and
    // 600. Their union is 800 x 600, and without filters the reference size is the same.
    EXPECT_EQ(Natural(group), Extent(800, 600));
    EXPECT_EQ(Reference(group), Extent(800, 600));
    EXPECT_EQ(Natural(ItemOf(build, L"lay", L"s", L"virtual")), Extent(1920, 1080));
    EXPECT_EQ(Natural(ItemOf(build, L"second", L"s", L"virtual")), Extent(1280, 720));
    // The setting reverses the rule for virtual sets: the single 800 x 600 member decides the
    // size, not the 1920 x 1080 layout.
    EXPECT_EQ(Natural(ItemOf(build, L"lay", L"s", L"keeping")), Extent(800, 600));
}

TEST(RenderStateBuildExtentsTest, AFlexyContainersUnsetBoundsFitItsNaturalSize)
{
    Core::DomainSnapshot copy = SolidItemWorkspace();
    copy.source_definitions.push_back(
        SizedSolid(L"flexy", 640, 360, {Setting(L"behavior.flexy", Core::SettingValue::Boolean(true))}));
    // The filter changes the drawn outline, not the size the bounds fit.
    copy.filter_nodes = {Crop(L"f", Owners::Source, L"flexy", 100)};
    Place(copy, L"box", L"s", L"flexy", 1);
    // This crop belongs to the placement and not to a filter, and it does count towards the fitted
    // bounds.
    copy.scene_item_layout_states.back().crop.left = 40.0;
    Place(copy, L"sized", L"s", L"flexy", 2);
    // Bounds that are already set, here type 3 with 200 x 100, have to come through unchanged.
    copy.scene_item_layout_states.back().bounds = {3, 0, 200, 100};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderItem& box = ItemOf(build, L"lay", L"s", L"box");
    EXPECT_EQ(box.boundsType, 2);
    // 640 less the 40 cropped at the left gives 600, and the height stays 360. Had the filter
    // counted, the size would have started from 440 x 160.
    EXPECT_EQ(box.boundsWidth, 600.0);
    EXPECT_EQ(box.boundsHeight, 360.0);
    const Graphics::SceneRenderItem& sized = ItemOf(build, L"lay", L"s", L"sized");
    EXPECT_EQ(sized.boundsType, 3);
    EXPECT_EQ(sized.boundsWidth, 200.0);
}

TEST(RenderStateBuildExtentsTest, ARoutedPlacementCarriesTheSourcesNaturalSize)
{
    Core::DomainSnapshot copy = SolidItemWorkspace();
    Place(copy, L"target", L"s", L"other", 1);
    Core::VirtualSets::AssignmentRoutes routes;
    // Routes "item" to "target". Their sources differ in size, 640 x 360 against 800 x 600, so the
    // result shows whose size is carried.
    routes.VirtualSetLayers = {{L"item", L"target"}};

    Build build;
    // The build inputs hold a pointer, so the routes have to stay alive until Run has returned.
    build.inputs.assignmentRoutes = &routes;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderItem& routed = ItemOf(build, L"lay", L"s", L"item");
    ASSERT_TRUE(routed.referencePlacement.has_value());
    // The size is that of the routed item's own source, not that of the target's.
    EXPECT_EQ(routed.referencePlacement->sourceWidth, 640.0);
    EXPECT_EQ(routed.referencePlacement->sourceHeight, 360.0);
}

// Layout "second" shows "item" too; the hidden scene "ref" shows "item" by reference.
Core::DomainSnapshot EditedWorkspace()
{
    Core::DomainSnapshot copy = SolidItemWorkspace();
    // A saved x of 10 on both layouts makes an untouched item easy to tell from one previewed at
    // 300.
    copy.scene_item_layout_states.front().x = 10.0;
    copy.layouts.push_back(Layout(L"second", false));
    copy.scene_item_layout_states.push_back(State(L"second", L"item", 10.0));
    Core::SceneRecord reference = Scene(L"ref");
    reference.is_hidden = true;
    reference.scene_type = 1;
    // The scene has no items of its own. These two ids make it show "item" from "s", which is why
    // the tests look up "item" inside "ref".
    reference.source_reference_scene_id = L"s";
    reference.source_reference_scene_item_id = L"item";
    copy.scenes.push_back(reference);
    return copy;
}

TEST(RenderStateBuildExtentsTest, ADraggedItemShowsItsPreviewWhereItIsEdited)
{
    struct Case
    {
        const char* name;
        std::wstring editedScene;
        std::wstring editedLayout;
        double onLay;       // "item" in "s" on "lay"
        double onSecond;    // "item" in "s" on "second"
        double byReference; // "item" in "ref" on "lay"
    };
    // An edit in "s" moves the item there and leaves the reference scene at 10, while an edit
    // through "ref" moves it in both. Neither reaches the other layout. The last case keeps the
    // move flag but lists no items, so the saved positions stand.
    const std::vector<Case> cases = {
        {"edited in its scene", L"s", L"lay", 300, 10, 10},
        {"edited through the reference scene", L"ref", L"lay", 300, 10, 300},
        {"edited on the other layout", L"s", L"second", 10, 300, 10},
        {"no running edit", L"", L"", 10, 10, 10},
    };
    for (const Case& test : cases)
    {
        Core::SceneEditSnapshot edit =
            Moving(test.editedScene.empty() ? std::vector<Core::SceneEditTransactionItem>{}
                                            : std::vector<Core::SceneEditTransactionItem>{Moved(L"item", 300, 40)},
                   test.editedScene);
        // Moving has set "lay", so the case's layout must be written afterwards.
        edit.layoutId = test.editedLayout;
        Build build;
        build.inputs.sceneEdit = &edit;
        ASSERT_TRUE(build.Run(EditedWorkspace()).Succeeded()) << test.name;
        EXPECT_EQ(ItemOf(build, L"lay", L"s", L"item").x, test.onLay) << test.name;
        EXPECT_EQ(ItemOf(build, L"second", L"s", L"item").x, test.onSecond) << test.name;
        EXPECT_EQ(ItemOf(build, L"lay", L"ref", L"item").x, test.byReference) << test.name;
        // The preview of an item outside a group knows no frame size: the item keeps its own.
        EXPECT_EQ(Natural(ItemOf(build, L"lay", L"s", L"item")), Extent(640, 360)) << test.name;
    }
}

TEST(RenderStateBuildExtentsTest, ASynchronisedFollowerMovesAndKeepsItsSize)
{
    // Scene "d" duplicates "s" and follows its transforms: "copy" follows "item".
    Core::DomainSnapshot copy = SolidItemWorkspace();
    Core::SceneRecord duplicate = Scene(L"d");
    duplicate.duplicate_source = L"s";
    duplicate.transform_sync = true;
    copy.scenes.push_back(duplicate);
    Place(copy, L"copy", L"d", L"colour");
    // The edit names just "item". Whatever happens to "copy" in scene "d" must come from the
    // synchronisation.
    const Core::SceneEditSnapshot edit = Moving({Moved(L"item", 120, 80)});

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderItem& follower = ItemOf(build, L"lay", L"d", L"copy");
    EXPECT_EQ(follower.x, 120.0);
    EXPECT_EQ(follower.y, 80.0);
    // The follower takes over the position but is still measured by its own source.
    EXPECT_EQ(Natural(follower), Extent(640, 360));
    EXPECT_EQ(ItemOf(build, L"lay", L"s", L"item").x, 120.0);
}

TEST(RenderStateBuildExtentsTest, AGroupPreviewGivesTheGroupItsProjectedContentSize)
{
    Core::DomainSnapshot copy = SolidItemWorkspace();
    copy.source_definitions.push_back(Source(L"grp", kGroup));
    Place(copy, L"group", L"s", L"grp", 1);
    copy.scene_items.front().parent_group_item_id = L"group";
    Place(copy, L"wide", L"s", L"other", 2).parent_group_item_id = L"group";
    // Shifts the member to 500, so it ends at 500 + 640 = 1140, beyond the 800 of the other
    // member. The group has to grow although the edit does not mention it.
    const Core::SceneEditSnapshot edit = Moving({Moved(L"item", 500, 0)});

    Extent projected;
    // The expected size is taken from the same preview function that describes the edit, so the
    // test checks that the build passes it on and does not repeat the geometry.
    for (const Core::SourceGroups::GeometryPreview& preview : Runtime::BuildSceneEditGeometryPreview(copy, edit, nullptr))
    {
        if (preview.state.scene_item_id == L"group")
        {
            projected = {preview.contentWidth, preview.contentHeight};
        }
    }
    // Also catches a missing preview for the group: `projected` would then still be 0 x 0 and the
    // comparisons below would prove nothing.
    ASSERT_GT(projected.first, 800.0) << "the move widens the group";

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(Natural(ItemOf(build, L"lay", L"s", L"group")), projected);
    // The preview replaces the reference size as well as the natural one; updating one alone would
    // make the unfiltered group look cropped.
    EXPECT_EQ(Reference(ItemOf(build, L"lay", L"s", L"group")), projected);
}

TEST(RenderStateBuildExtentsTest, AFailingTransformSynchronisationFailsTheBuild)
{
    // A synchronised scene without an origin cannot be synchronised.
    Core::DomainSnapshot copy = SolidItemWorkspace();
    Core::SceneRecord orphan = Scene(L"o");
    // Asks for synchronisation while `duplicate_source` stays unset, unlike scene "d" in the
    // follower test.
    orphan.transform_sync = true;
    copy.scenes.push_back(orphan);

    // Runs the same workspace without an edit first, which shows that the broken scene alone does
    // not fail the build.
    Build idle;
    EXPECT_TRUE(idle.Run(copy).Succeeded()) << "nothing to synchronise without a running edit";

    // The edit takes place in "s" and has no link to scene "o". One scene that cannot be
    // synchronised is still enough to fail the whole build.
    const Core::SceneEditSnapshot edit = Moving({Moved(L"item", 5, 5)});
    Build build;
    build.inputs.sceneEdit = &edit;
    const Runtime::RuntimeResult result = build.Run(copy);
    EXPECT_EQ(result.code, Runtime::RuntimeCode::Failed);
    EXPECT_EQ(result.message, Runtime::UiMessage(L"native.43f0d91db9bc1253"));
}

} // namespace
