/*
 * Tests placing existing sources into scenes, the scene type rules applied afterwards, and the
 * free functions that seed durations, normalize geometry and capture an item for copying. The
 * session tests start from a model loaded in SetUp; those that need more take State() back into
 * snapshot_, edit it and call Load again. Placements go through Add, which leaves the new item in
 * last_. The free functions run on a plain snapshot with no session involved.
 */
#include "tests/core/support/N_SessionFixture.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/GeometryNormalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;

// Gives the tests a loaded session with two layouts and one source for each kind of placement they
// try.
class SourcePlacement : public Testing::SessionTest
{
protected:
    void SetUp() override
    {
        LayoutRecord second;
        second.id = L"lay_small";
        second.collection_id = L"col_main";
        second.width = 1280;
        second.height = 720;
        snapshot_.layouts.push_back(second);
        // Keeps the rule that an item has one state on every layout: adding a layout means adding
        // a state for the items already there.
        for (const SceneItemRecord& item : snapshot_.scene_items)
        {
            SceneItemLayoutStateRecord state;
            state.layout_id = second.id;
            state.scene_item_id = item.id;
            snapshot_.scene_item_layout_states.push_back(state);
        }
        // Differs from the fallback of 300, so a new item with 450 must have taken it from the
        // collection.
        snapshot_.collections.front().transition_duration_seed_ms = 450;
        AddSource(L"src_video", 0);
        AddSource(L"src_browser", 5);
        AddSource(L"src_noise", 75);
        AddSource(L"src_media", 81);
        AddSource(L"src_draw", 76);
        AddSource(L"src_group", 15).settings.push_back({L"singleActiveSource", SettingValue::Boolean(false)});
        Load();
    }

    // An empty transform asks for the source's own default placement, which differs by source
    // type. The item is always requested as visible.
    CoreResult Add(const wchar_t* source, const DomainTransform& transform = {}, const wchar_t* scene = L"scn_main",
                   const wchar_t* layout = L"lay_main")
    {
        // Clears the former item so that a refused call cannot leave its values behind for later
        // checks.
        last_ = SceneItemRecord{};
        return session_.AddSourceToScene(scene, layout, source, true, transform, last_);
    }

    SceneItemRecord last_;
};

TEST_F(SourcePlacement, TheNewItemGetsOneStatePerLayoutAndTheTransformOnItsOwnLayout)
{
    ASSERT_TRUE(Testing::Succeeds(Add(L"src_video", {10, 20, 640, 360, 15})));
    EXPECT_TRUE(last_.id.starts_with(L"itm_"));
    EXPECT_EQ(last_.scene_id, L"scn_main");
    // The scene starts without items, so the first gets order 0 and the one added further down
    // gets 1.
    EXPECT_EQ(last_.display_order, 0);
    EXPECT_TRUE(last_.is_enabled && last_.is_group_expanded);
    EXPECT_EQ(last_.show_transition.duration_ms, 450);
    EXPECT_EQ(last_.hide_transition.duration_ms, 450);
    // Both lookups are read before the next Add changes the session.
    const SceneItemLayoutStateRecord* main = session_.FindSceneItemLayoutState(L"lay_main", last_.id);
    const SceneItemLayoutStateRecord* small = session_.FindSceneItemLayoutState(L"lay_small", last_.id);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ((DomainTransform{main->x, main->y, main->scale_x, main->scale_y, main->rotation_degrees}),
              (DomainTransform{10, 20, 640, 360, 15}));
    // The 640 by 360 transform belongs to lay_main alone; on the other layout the item starts at
    // natural scale.
    EXPECT_EQ(small->alignment, 5);
    EXPECT_EQ(small->scale_x, 1.0);
    EXPECT_EQ(small->scale_y, 1.0);
    std::size_t states = 0;
    for (const auto& state : State().scene_item_layout_states)
    {
        // The comparison adds 0 or 1. Counting over all states would reveal a duplicate, which a
        // lookup by layout and item would not.
        states += state.scene_item_id == last_.id;
    }
    EXPECT_EQ(states, 2u);

    // A source placed at the layout size, found by the scene's name.
    ASSERT_TRUE(Add(L"src_noise", {}, L"Scene", L"lay_small").Succeeded());
    EXPECT_EQ(last_.display_order, 1);
    const SceneItemLayoutStateRecord* browser = session_.FindSceneItemLayoutState(L"lay_small", last_.id);
    EXPECT_EQ(browser->scale_x, 1280.0);
    EXPECT_EQ(browser->scale_y, 720.0);
}

TEST_F(SourcePlacement, TransformLimits)
{
    // The size of a scale must lie from 0.0001 to 1000000, both ends included, and its sign does
    // not matter: -2 by -0.5 passes, 0.00009 and 1000000.5 do not. A rotation that is not a number
    // is refused as well.
    const struct
    {
        DomainTransform transform;
        bool accepted;
    } cases[] = {
        {{0, 0, 0, 0, 1}, false},          {{0, 0, 0.0001, 1, 0}, true},     {{0, 0, 0.00009, 1, 0}, false},
        {{0, 0, 1000000, 1, 0}, true},     {{0, 0, 1000000.5, 1, 0}, false}, {{0, 0, -2, -0.5, 0}, true},
        {{0, 0, 1, 1, std::nan("")}, false},
    };
    for (const auto& c : cases)
    {
        // Accepted rows pile up in the same scene, which is fine because a video source may be
        // placed more than once.
        const CoreResult result = Add(L"src_video", c.transform);
        EXPECT_EQ(result.Succeeded(), c.accepted) << c.transform.scale_x;
        if (!c.accepted)
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
        }
    }
}

TEST_F(SourcePlacement, BoxSourcesStayWithinTheLayoutAndInheritTheirBox)
{
    EXPECT_TRUE(FailsWith(Add(L"src_media", {0, 0, 1921, 1080, 0}), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.dad5164c50c9"));
    // Only the size is held against the layout: starting at 50, 50 this box reaches past the edges
    // and is still accepted.
    ASSERT_TRUE(Add(L"src_media", {50, 50, 1920, 1080, 0}).Succeeded());
    // A smaller, later box, there to show which placement is inherited. The next Add gets 1920 by
    // 1080 from the first one, not 300 by 200, and starts at x 0, so the offset of 50 is not taken
    // over.
    ASSERT_TRUE(Add(L"src_media", {0, 0, 300, 200, 0}, L"scn_main").Succeeded());
    ASSERT_TRUE(Add(L"src_media").Succeeded());
    const SceneItemLayoutStateRecord* inherited = session_.FindSceneItemLayoutState(L"lay_main", last_.id);
    EXPECT_EQ(inherited->x, 0.0);
    EXPECT_EQ(inherited->scale_x, 1920.0); // the first placement's box
    EXPECT_EQ(inherited->scale_y, 1080.0);
}

TEST_F(SourcePlacement, RefusalsComeInOrderAndChangeNothing)
{
    // Starts from what the session holds after SetUp, so the additions below extend a complete
    // model.
    snapshot_ = State();
    // An item whose shared_source_id names another source makes src_browser private to it, and a
    // private source cannot be placed from the catalog.
    AddItem(L"itm_private", L"src_browser").shared_source_id = L"src_video";
    snapshot_.scenes.push_back(snapshot_.scenes.front());
    snapshot_.scenes.back().id = L"scn_asset";
    snapshot_.scenes.back().name = L"Asset";
    // Only this field sets the copy apart in behavior; id and name are changed so that it can be
    // addressed.
    snapshot_.scenes.back().fixed_source = L"src_video";
    Load();
    const struct
    {
        const wchar_t* scene;
        const wchar_t* layout;
        const wchar_t* source;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"scn_main", L"lay_gone", L"src_video", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_gone", L"lay_main", L"src_video", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_asset", L"lay_main", L"src_video", CoreErrorCode::InvalidState,
         L"Sources cannot be added to this asset scene."},
        {L"scn_main", L"lay_main", L"src_gone", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", L"lay_main", L"src_browser", CoreErrorCode::InvalidState,
         L"native.source.propertiesSolo.catalogAddPrivate"},
        {L"scn_main", L"lay_main", L"src_replay_a", CoreErrorCode::InvalidState, L"native.1a32f949b592fa33"},
    };
    for (const auto& c : cases)
    {
        // A fresh record per row keeps one row's output from reaching the next.
        SceneItemRecord item;
        EXPECT_TRUE(FailsWith(session_.AddSourceToScene(c.scene, c.layout, c.source, true, {}, item), c.code, c.text))
            << c.scene << " " << c.source;
        EXPECT_TRUE(Unchanged());
    }
    // Comes last because the session draws ids from the failing source from here on, so no later
    // placement could succeed.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    EXPECT_EQ(Add(L"src_video").code, CoreErrorCode::InternalError);
    EXPECT_TRUE(Unchanged());
}

TEST_F(SourcePlacement, DrawItemsFillTheirLayoutWhateverTheTransform)
{
    // Position, size and rotation are all replaced: 50 by 50 at 100, 100 turned by 30 becomes 1920
    // by 1080 at the origin, unturned.
    ASSERT_TRUE(Add(L"src_draw", {100, 100, 50, 50, 30}).Succeeded());
    const SceneItemLayoutStateRecord* state = session_.FindSceneItemLayoutState(L"lay_main", last_.id);
    EXPECT_EQ((DomainTransform{state->x, state->y, state->scale_x, state->scale_y, state->rotation_degrees}),
              (DomainTransform{0, 0, 1920, 1080, 0}));
}

TEST_F(SourcePlacement, AGroupPlacedAgainBringsItsMembersOnANewDefinition)
{
    ASSERT_TRUE(Add(L"src_group").Succeeded());
    const std::wstring firstGroup = last_.id;
    // The first placement uses the definition itself; only a repeated one makes a copy.
    EXPECT_EQ(last_.source_id, L"src_group");
    ASSERT_TRUE(Add(L"src_video").Succeeded());
    snapshot_ = State();
    // The video is made a member by editing the snapshot, so the group has something to bring
    // along when placed again.
    Find(snapshot_.scene_items, last_.id)->parent_group_item_id = firstGroup;
    Load();
    // Taken before the second placement, so the comparison below shows exactly one added
    // definition.
    const std::size_t sources = snapshot_.source_definitions.size();
    ASSERT_TRUE(Testing::Succeeds(Add(L"src_group")));
    const DomainSnapshot state = State();
    EXPECT_NE(last_.source_id, L"src_group");
    EXPECT_EQ(state.source_definitions.size(), sources + 1); // the group copy; members share their sources
    std::size_t members = 0;
    for (const SceneItemRecord& item : state.scene_items)
    {
        // Counts only members of the new group; the original member still belongs to firstGroup.
        if (item.parent_group_item_id == last_.id)
        {
            ++members;
            EXPECT_EQ(item.source_id, L"src_video");
        }
    }
    EXPECT_EQ(members, 1u);
}

TEST(SeedSourceTransitionDurations, FallsBackToThreeHundredWithoutTheCollection)
{
    const DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SceneItemRecord item;
    // Filled in beforehand to show that seeding writes the durations and leaves the rest of the
    // transition as it was.
    item.show_transition.transition_id = L"kept";
    SeedSourceTransitionDurations(snapshot, L"col_gone", item);
    EXPECT_EQ(item.show_transition.duration_ms, 300);
    EXPECT_EQ(item.hide_transition.duration_ms, 300);
    EXPECT_EQ(item.show_transition.transition_id, L"kept");
}

} // namespace
} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{
namespace
{

// Adds nothing to the fixture; it only gives the scene type tests a suite name of their own.
class SceneTypeRules : public SourcePlacement
{
};

TEST_F(SceneTypeRules, ASingleSourceSceneKeepsOnlyTheNewItemAtTheFront)
{
    snapshot_ = State();
    snapshot_.scenes.front().scene_type = kSceneTypeSingleSource;
    // Hidden and at order 4, so neither visibility nor position can save an old item from being
    // removed.
    AddItem(L"itm_old", L"src_video", L"scn_main", 4).is_enabled = false;
    // A filter owned by the old item, to show that removing an item also removes what hangs on it:
    // its filters and its layout states.
    FilterNodeRecord filter;
    filter.id = L"flt_old";
    filter.owner_kind = FilterNodeOwnerKinds::SceneItem;
    filter.owner_id = L"itm_old";
    filter.node_kind = L"orvex_sharpen";
    ASSERT_TRUE(BuildDefaultFilterParameterValues(filter.node_kind, filter.parameters).Succeeded());
    snapshot_.filter_nodes.push_back(filter);
    Load();
    ASSERT_TRUE(Testing::Succeeds(Add(L"src_browser")));
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.scene_items, L"itm_old"), nullptr);
    EXPECT_TRUE(state.filter_nodes.empty());
    EXPECT_EQ(session_.FindSceneItemLayoutState(L"lay_main", L"itm_old"), nullptr);
    const SceneItemRecord* kept = Find(state.scene_items, last_.id);
    // The remaining item is renumbered to 0; counting the old item would have given it 1.
    EXPECT_EQ(kept->display_order, 0);
    EXPECT_TRUE(kept->is_enabled);
}

TEST_F(SceneTypeRules, ASingleVisibleSourceSceneShowsOnlyTheNewVisibleItem)
{
    snapshot_ = State();
    snapshot_.scenes.front().scene_type = kSceneTypeSingleVisibleSource;
    // One visible and one hidden item. Unlike in a single source scene both stay in place, and
    // only their visibility is affected.
    AddItem(L"itm_p", L"src_video", L"scn_main", 0);
    AddItem(L"itm_q", L"src_browser", L"scn_main", 1).is_enabled = false;
    Load();
    ASSERT_TRUE(Add(L"src_noise").Succeeded());
    DomainSnapshot state = State();
    EXPECT_FALSE(Find(state.scene_items, L"itm_p")->is_enabled);
    EXPECT_FALSE(Find(state.scene_items, L"itm_q")->is_enabled);
    EXPECT_TRUE(Find(state.scene_items, last_.id)->is_enabled);

    // A hidden new item changes nothing.
    SceneItemRecord hidden;
    // Calls the session directly because Add always asks for a visible item. last_ therefore still
    // names the noise item, which must stay the visible one.
    ASSERT_TRUE(session_.AddSourceToScene(L"scn_main", L"lay_main", L"src_video", false, {}, hidden).Succeeded());
    state = State();
    EXPECT_TRUE(Find(state.scene_items, last_.id)->is_enabled);
    EXPECT_FALSE(Find(state.scene_items, hidden.id)->is_enabled);
    EXPECT_EQ(session_.ApplySceneTypeSourceRulesLocked(L"scn_gone", L"", false).code, CoreErrorCode::NotFound);
}

TEST(GeometryNormalization, DynamicBoxesShrinkToFitKeepingTheirSign)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SourceDefinitionRecord media;
    media.id = L"src_media";
    media.source_type_value = 81;
    snapshot.source_definitions.push_back(media);
    // Both sides shrink by one factor, the smaller of the two fits. 2400 by 1350 gives 0.8 and so
    // 1920 by 1080; 1000 by 3000 gives 0.36 and so 360 by 1080. Boxes that fit are not enlarged,
    // and one with a side of 0.00005 is left alone even though its other side is too large.
    const struct
    {
        double sx, sy, ex, ey;
    } cases[] = {{2400, 1350, 1920, 1080}, {1000, 3000, 360, 1080}, {800, 600, 800, 600},
                 {-2400, 1350, -1920, 1080}, {0.00005, 5000, 0.00005, 5000}};
    for (const auto& c : cases)
    {
        SceneItemRecord item;
        // The list grows with every pass, so its size gives a new id each time.
        item.id = L"itm_" + std::to_wstring(snapshot.scene_items.size());
        item.source_id = L"src_media";
        snapshot.scene_items.push_back(item);
        SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_main";
        state.scene_item_id = item.id;
        state.scale_x = c.sx;
        state.scale_y = c.sy;
        snapshot.scene_item_layout_states.push_back(state);
    }
    // A sixth state on a layout that does not exist. With no size to fit into, its 99999 must
    // survive.
    snapshot.scene_item_layout_states.push_back(snapshot.scene_item_layout_states.back());
    snapshot.scene_item_layout_states.back().layout_id = L"lay_gone";
    snapshot.scene_item_layout_states.back().scale_x = 99999;
    NormalizeDynamicMediaBoxLayoutGeometries(snapshot);
    // Five case states and the extra one were added last, so counting back six finds the first
    // case however many states the workspace began with.
    const std::size_t first = snapshot.scene_item_layout_states.size() - 6;
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(snapshot.scene_item_layout_states[first + i].scale_x, cases[i].ex, 1e-9) << i;
        EXPECT_NEAR(snapshot.scene_item_layout_states[first + i].scale_y, cases[i].ey, 1e-9) << i;
    }
    EXPECT_EQ(snapshot.scene_item_layout_states.back().scale_x, 99999);
}

TEST(GeometryNormalization, CenterAndFitTouchesTopLevelItemsOfItsScenesOnly)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    snapshot.scenes.front().center_and_fit = true;
    SourceDefinitionRecord browser;
    browser.id = L"src_noise";
    browser.source_type_value = 75;
    snapshot.source_definitions.push_back(browser);
    // The second item names the first as its parent, which makes it a group member and not a
    // top-level item.
    for (const auto& [id, parent] : {std::pair{L"itm_top", L""}, std::pair{L"itm_member", L"itm_top"}})
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = L"scn_main";
        item.source_id = L"src_noise";
        item.parent_group_item_id = parent;
        snapshot.scene_items.push_back(item);
        SceneItemLayoutStateRecord state;
        state.layout_id = L"lay_main";
        state.scene_item_id = id;
        // The offset and the crop are there to be reset on the top-level item and kept on the
        // member.
        state.x = 33;
        state.crop.left = 4;
        snapshot.scene_item_layout_states.push_back(state);
    }
    // Copied before normalizing, so the second half of the test starts from the same unfitted
    // geometry.
    DomainSnapshot arranged = snapshot;
    NormalizeCenterAndFitSceneGeometries(snapshot);
    // The top-level item's state was added just before the member's, so it is second from the end.
    const auto& top = snapshot.scene_item_layout_states[snapshot.scene_item_layout_states.size() - 2];
    EXPECT_EQ(top.x, 0);
    EXPECT_EQ(top.crop, DomainCrop{});
    EXPECT_EQ(top.scale_x, 1920);
    EXPECT_EQ(top.bounds, (DomainBounds{2, 0, 1920, 1080}));
    EXPECT_EQ(snapshot.scene_item_layout_states.back().x, 33);

    // With auto_arrange set, center and fit stands back, and the whole snapshot must stay the
    // same.
    arranged.scenes.front().auto_arrange = 1;
    const DomainSnapshot before = arranged;
    NormalizeCenterAndFitSceneGeometries(arranged);
    EXPECT_EQ(arranged, before);
}

TEST(SceneItemCapture, TakesTheSourceFiltersAndMembersInOrder)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SourceDefinitionRecord group;
    group.id = L"src_group";
    group.source_type_value = 15;
    group.settings = {{L"behavior.spotlight", SettingValue::Boolean(true)}, {L"x", SettingValue::Int64(1)}};
    snapshot.source_definitions.push_back(group);
    SourceDefinitionRecord video;
    video.id = L"src_video";
    snapshot.source_definitions.push_back(video);
    // Member b is stored before a but has the higher order, so the captured children match only if
    // sorted by display order.
    for (const auto& [id, source, parent, order] :
         {std::tuple{L"itm_group", L"src_group", L"", 0}, std::tuple{L"itm_b", L"src_video", L"itm_group", 2},
          std::tuple{L"itm_a", L"src_video", L"itm_group", 1}})
    {
        SceneItemRecord item;
        item.id = id;
        item.scene_id = L"scn_main";
        item.source_id = source;
        item.parent_group_item_id = parent;
        item.display_order = order;
        snapshot.scene_items.push_back(item);
    }
    // The first two belong to the source and end up in source_filters, the third in item_filters.
    // The last carries the item's id under the Scene kind and is taken by neither, so the kind
    // counts as well as the owner id.
    for (const auto& [id, kind, owner] :
         {std::tuple{L"flt_src", FilterNodeOwnerKinds::Source, L"src_group"},
          std::tuple{L"flt_audio", FilterNodeOwnerKinds::AudioInput, L"src_group"},
          std::tuple{L"flt_item", FilterNodeOwnerKinds::SceneItemAsSource, L"itm_group"},
          std::tuple{L"flt_other", FilterNodeOwnerKinds::Scene, L"itm_group"}})
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        snapshot.filter_nodes.push_back(node);
    }
    // Three items were added with the group first, so it is third from the end.
    const SceneItemRecord groupItem = snapshot.scene_items[snapshot.scene_items.size() - 3];
    SceneItemCopyRecord copy;
    ASSERT_TRUE(CaptureSceneItemCopy(snapshot, groupItem, copy).Succeeded());
    // One of the group's two settings is not carried into the copy.
    EXPECT_EQ(copy.source.settings.size(), 1u);
    EXPECT_EQ(copy.source_filters.size(), 2u);
    ASSERT_EQ(copy.item_filters.size(), 1u);
    ASSERT_EQ(copy.children.size(), 2u);
    EXPECT_EQ(copy.children[0].item.id, L"itm_a");
    EXPECT_EQ(copy.children[1].item.id, L"itm_b");

    // The last definition is the one both members use. The group's own source is still fine, so a
    // member alone can stop the capture.
    snapshot.source_definitions.back().source_type_value = 86;
    SceneItemCopyRecord untouched;
    EXPECT_TRUE(Testing::FailsWith(CaptureSceneItemCopy(snapshot, groupItem, untouched), CoreErrorCode::InvalidState,
                                   L"native.9b0ab9195dff5537"));
    // A refused capture must leave the out record as it was, with nothing half filled.
    EXPECT_EQ(untouched, SceneItemCopyRecord{});
    // The item is passed by itself and need not be in the snapshot; only its source is looked up
    // there and not found.
    SceneItemRecord orphan = groupItem;
    orphan.source_id = L"src_gone";
    EXPECT_TRUE(Testing::FailsWith(CaptureSceneItemCopy(snapshot, orphan, untouched), CoreErrorCode::NotFound,
                                   L"native.24b5e66d50afac14"));
}

} // namespace
} // namespace Orvex::Native::Core
