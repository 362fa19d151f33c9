// The delta an interactive scene edit hands to the graphics session, built from a
// workspace and a scene edit snapshot made by hand.

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/session/SceneEditRenderDelta.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace RenderStateBuildFixtures;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using Role = Core::SceneEditTransformDragRole;

constexpr std::uint32_t kImage = static_cast<std::uint32_t>(Core::SourceType::Image);
constexpr std::uint32_t kCameraGrid = static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid);

// Scene "s" holds "img" (an image) and "grid" (a dynamic camera grid); scene "t" holds
// "far", which shows the same grid.
Core::DomainSnapshot Workspace()
{
    Core::DomainSnapshot workspace = ActiveWorkspace();
    workspace.scenes = {Scene(L"s"), Scene(L"t")};
    workspace.source_definitions = {Source(L"picture", kImage), Source(L"cameras", kCameraGrid)};
    Place(workspace, L"img", L"s", L"picture");
    Place(workspace, L"grid", L"s", L"cameras", 1);
    Place(workspace, L"far", L"t", L"cameras");
    return workspace;
}

Core::SceneEditTransactionItem Moved(std::wstring itemId, double x = 0.0, double y = 0.0)
{
    Core::SceneEditTransactionItem item;
    item.itemId = std::move(itemId);
    item.currentTransform = Core::DomainTransform{x, y, 1.0, 1.0, 0.0};
    return item;
}

Core::SceneEditSnapshot Edit(std::vector<Core::SceneEditTransactionItem> items = {})
{
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = L"s";
    edit.revision = 7;
    edit.transactionItems = std::move(items);
    return edit;
}

TEST(SceneEditProviderContext, OnlyAMoveOrResizeOfAGridItemInTheEditedSceneChangesTheProvider)
{
    struct Case
    {
        const char* name;
        bool move;
        bool drag;
        Role role;
        std::wstring itemId;
        std::wstring sceneId;
        bool dropSources;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"move of the grid item", true, false, Role::None, L"grid", L"s", false, true},
        {"resize of the grid item", false, true, Role::BottomRight, L"grid", L"s", false, true},
        {"rotation of the grid item", false, true, Role::Rotate, L"grid", L"s", false, false},
        {"no running gesture", false, false, Role::None, L"grid", L"s", false, false},
        {"move of an image item", true, false, Role::None, L"img", L"s", false, false},
        {"grid item of another scene", true, false, Role::None, L"far", L"s", false, false},
        {"grid item whose source is gone", true, false, Role::None, L"grid", L"s", true, false},
        {"unknown item", true, false, Role::None, L"ghost", L"s", false, false},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot workspace = Workspace();
        if (test.dropSources)
        {
            workspace.source_definitions.clear();
        }
        Core::SceneEditSnapshot edit = Edit({Moved(L"img"), Moved(test.itemId)});
        edit.sceneId = test.sceneId;
        edit.moveActive = test.move;
        edit.transformDragActive = test.drag;
        edit.transformDragRole = test.role;
        EXPECT_EQ(SceneEditChangesProviderRenderContext(workspace, edit), test.expected) << test.name;
    }
}

TEST(SceneEditDelta, CarriesTheEditStateWithoutARunningGesture)
{
    Core::SceneEditSnapshot edit = Edit();
    edit.selectedItemIds = {L"grid", L"img"};
    edit.sourceSizeItemId = L"img";
    edit.transformDragFlags = 1;

    const Graphics::SceneEditRenderDelta delta = BuildGraphicsSceneEditDelta(Workspace(), edit, nullptr);
    EXPECT_EQ(delta.revision, 7u);
    EXPECT_EQ(delta.layoutId, L"lay");
    EXPECT_EQ(delta.sceneId, L"s");
    EXPECT_EQ(delta.selectedItemIds, (std::vector<std::wstring>{L"grid", L"img"}));
    EXPECT_EQ(delta.editSessionText, L"img");
    EXPECT_FALSE(delta.sceneEditActive);
    EXPECT_TRUE(delta.items.empty());
}

// Scene "s" also holds the multilayer item "ml" with the layer "layer" showing the
// picture, whose asset item is "img"; and the virtual set item "vs" with the layer "vl"
// showing "other", whose asset item "oa" stays editable.
Core::DomainSnapshot LayeredWorkspace()
{
    Core::DomainSnapshot workspace = Workspace();
    workspace.source_definitions.push_back(Source(L"multi", static_cast<std::uint32_t>(Core::SourceType::Multilayer)));
    workspace.source_definitions.push_back(Source(L"set", static_cast<std::uint32_t>(Core::SourceType::VirtualSet),
                                                  {Setting(Core::VirtualSets::kSetId, Core::SettingValue::Text(L"lib"))}));
    workspace.source_definitions.push_back(Source(L"other", kImage));
    Place(workspace, L"ml", L"s", L"multi", 10);
    Place(workspace, L"layer", L"s", L"picture").parent_group_item_id = L"ml";
    Place(workspace, L"vs", L"s", L"set", 11);
    Place(workspace, L"vl", L"s", L"other").parent_group_item_id = L"vs";
    Place(workspace, L"oa", L"s", L"other", 2);
    return workspace;
}

TEST(SceneEditDelta, TheSelectionIsRoutedToWhereItsEditsGo)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> selected;
        std::vector<std::wstring> published;
    };
    const std::vector<Case> cases = {
        {"a multilayer asset item stands for its layer", {L"img", L"grid"}, {L"layer", L"grid"}},
        {"the asset and its layer select the layer once", {L"img", L"layer"}, {L"layer"}},
        {"an editable virtual set asset stays", {L"oa", L"vl"}, {L"oa", L"vl"}},
        {"nothing selected", {}, {}},
    };
    for (const Case& test : cases)
    {
        Core::SceneEditSnapshot edit = Edit();
        edit.selectedItemIds = test.selected;
        EXPECT_EQ(BuildGraphicsSceneEditDelta(LayeredWorkspace(), edit, nullptr).selectedItemIds, test.published)
            << test.name;
    }
}

TEST(SceneEditDelta, NormalModeAndIdleFollowTheActiveCollectionAndTheEdit)
{
    struct Case
    {
        const char* name;
        std::int32_t level;
        bool active;
        std::wstring normalSceneId;
        std::wstring assetEditItemId;
        bool normalMode;
        bool idle;
    };
    const std::vector<Case> cases = {
        {"full collection with an asset edit", Core::kProFunctionalityLevel, true, L"", L"img", false, true},
        {"normal collection without edits", Core::kNormalFunctionalityLevel, true, L"", L"", true, true},
        {"normal collection with an asset edit", Core::kNormalFunctionalityLevel, true, L"", L"img", true, false},
        {"normal collection editing its scene", Core::kNormalFunctionalityLevel, true, L"s", L"", true, false},
        {"inactive normal collection", Core::kNormalFunctionalityLevel, false, L"s", L"img", false, true},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot workspace = Workspace();
        workspace.collections.front().functionality_level = test.level;
        workspace.collections.front().is_active = test.active;
        Core::SceneEditSnapshot edit = Edit();
        edit.normalSceneId = test.normalSceneId;
        edit.assetEditItemId = test.assetEditItemId;
        const Graphics::SceneEditRenderDelta delta = BuildGraphicsSceneEditDelta(workspace, edit, nullptr);
        EXPECT_EQ(delta.basicFunctionality, test.normalMode) << test.name;
        EXPECT_EQ(delta.noSceneEdit, test.idle) << test.name;
    }
}

TEST(SceneEditDelta, DragPreviewNeedsARunningGestureWithTheCropModifier)
{
    struct Case
    {
        bool move;
        bool drag;
        std::uint32_t flags;
        bool expected;
    };
    const std::vector<Case> cases = {
        {false, false, 1, false}, {false, true, 1, true}, {true, false, 1, true},
        {false, true, 2, false},  {false, true, 3, true}, {false, true, 0, false},
    };
    for (const Case& test : cases)
    {
        Core::SceneEditSnapshot edit = Edit();
        edit.moveActive = test.move;
        edit.transformDragActive = test.drag;
        edit.transformDragFlags = test.flags;
        EXPECT_EQ(BuildGraphicsSceneEditDelta(Workspace(), edit, nullptr).sceneEditActive, test.expected)
            << test.move << test.drag << test.flags;
    }
}

TEST(SceneEditDelta, ItemsCarryTheDraggedGeometryTheirSceneAndTheirSourceSize)
{
    Core::SceneEditTransactionItem image = Moved(L"img", 100.0, 50.0);
    image.currentTransform.scale_x = 2.0;
    image.currentTransform.scale_y = 0.5;
    image.currentTransform.rotation_degrees = 30.0;
    image.alignment = 5;
    image.naturalWidth = 640.0;
    image.naturalHeight = 360.0;
    Core::SceneEditTransactionItem ghost = Moved(L"ghost", 3.0, 4.0);
    ghost.naturalWidth = 20.0;
    ghost.naturalHeight = 10.0;
    Core::SceneEditSnapshot edit = Edit({image, ghost});
    edit.moveActive = true;

    const Graphics::SceneEditRenderDelta delta = BuildGraphicsSceneEditDelta(Workspace(), edit, nullptr);
    ASSERT_EQ(delta.items.size(), 2u);
    const Graphics::SceneEditRenderDeltaItem& moved = delta.items[0];
    EXPECT_EQ(moved.itemId, L"img");
    EXPECT_EQ(moved.sceneId, L"s");
    EXPECT_DOUBLE_EQ(moved.x, 100.0);
    EXPECT_DOUBLE_EQ(moved.y, 50.0);
    EXPECT_DOUBLE_EQ(moved.horizontalScale, 2.0);
    EXPECT_DOUBLE_EQ(moved.verticalScale, 0.5);
    EXPECT_DOUBLE_EQ(moved.rotationDegrees, 30.0);
    EXPECT_EQ(moved.alignment, 5);
    // Items outside groups have no projected frame size: the gesture's own is taken.
    EXPECT_DOUBLE_EQ(moved.width, 640.0);
    EXPECT_DOUBLE_EQ(moved.height, 360.0);

    const Graphics::SceneEditRenderDeltaItem& unknown = delta.items[1];
    EXPECT_EQ(unknown.itemId, L"ghost");
    EXPECT_TRUE(unknown.sceneId.empty());
    EXPECT_DOUBLE_EQ(unknown.x, 3.0);
    EXPECT_DOUBLE_EQ(unknown.width, 20.0);
    EXPECT_DOUBLE_EQ(unknown.height, 10.0);
}

// Scene "d" duplicates "s" and follows its transforms: "copy" shows the image of "img".
Core::DomainSnapshot SynchronisedWorkspace()
{
    Core::DomainSnapshot workspace = Workspace();
    Core::SceneRecord duplicate = Scene(L"d");
    duplicate.duplicate_source = L"s";
    duplicate.transform_sync = true;
    workspace.scenes.push_back(duplicate);
    Place(workspace, L"copy", L"d", L"picture");
    return workspace;
}

TEST(SceneEditGeometryPreview, SynchronisedScenesAddTheItemsThatFollowWithoutAFrameSize)
{
    Core::SceneEditTransactionItem image = Moved(L"img", 120.0, 80.0);
    image.naturalWidth = 640.0;
    image.naturalHeight = 360.0;
    Core::SceneEditSnapshot edit = Edit({image});
    edit.moveActive = true;

    const std::vector<Core::SourceGroups::GeometryPreview> previews =
        BuildSceneEditGeometryPreview(SynchronisedWorkspace(), edit, nullptr);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0].state.scene_item_id, L"img");
    EXPECT_EQ(previews[1].state.scene_item_id, L"copy");
    EXPECT_EQ(previews[1].state.layout_id, L"lay");
    EXPECT_DOUBLE_EQ(previews[1].state.x, 120.0);
    EXPECT_DOUBLE_EQ(previews[1].state.y, 80.0);
    EXPECT_DOUBLE_EQ(previews[1].contentWidth, 0.0);
    EXPECT_DOUBLE_EQ(previews[1].contentHeight, 0.0);

    // The follower has no transaction item of its own, so its size stays unknown.
    const Graphics::SceneEditRenderDelta delta = BuildGraphicsSceneEditDelta(SynchronisedWorkspace(), edit, nullptr);
    ASSERT_EQ(delta.items.size(), 2u);
    EXPECT_EQ(delta.items[1].sceneId, L"d");
    EXPECT_DOUBLE_EQ(delta.items[1].width, 0.0);
    EXPECT_DOUBLE_EQ(delta.items[0].width, 640.0);
}

TEST(SceneEditGeometryPreview, SynchronisationRunsOnlyForAnEditWithPreviews)
{
    // A synchronised scene without an origin cannot be synchronised.
    Core::DomainSnapshot broken = Workspace();
    Core::SceneRecord orphan = Scene(L"o");
    orphan.transform_sync = true;
    broken.scenes.push_back(orphan);

    EXPECT_TRUE(BuildSceneEditGeometryPreview(broken, Edit(), nullptr).empty());
    Core::SceneEditSnapshot edit = Edit({Moved(L"img", 5.0, 5.0)});
    edit.moveActive = true;
    try
    {
        BuildSceneEditGeometryPreview(broken, edit, nullptr);
        ADD_FAILURE() << "no failure";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Scene transform sync projection failed.");
    }
    // Without a synchronised scene the edit is previewed as it is.
    EXPECT_EQ(BuildSceneEditGeometryPreview(Workspace(), edit, nullptr).size(), 1u);
}

} // namespace
