/*
 * Runs the render state build on small workspaces and checks the scenes, items, filters and flags
 * it produces on the layouts. A test fills a DomainSnapshot through the fixture helpers, points
 * build.inputs at the maps, routes or edit data it needs, runs the build and looks results up by
 * layout and scene id. Place adds an item together with its layout state, while Item and State add
 * one half alone, for items on several layouts and for states without an item. Inputs are passed
 * by pointer and must live until Run returns. Changes to a state through the back of the state
 * list have to come before another state is added.
 */
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace RenderStateBuildFixtures;

// The layout is part of the key because the same scene id is built again on other layouts.
std::vector<std::wstring> SceneKeys(const Graphics::SceneRenderState& state)
{
    std::vector<std::wstring> keys;
    for (const Graphics::SceneRenderScene& scene : state.scenes)
    {
        keys.push_back(scene.layoutId + L"/" + scene.id);
    }
    return keys;
}

// Keeps render order and duplicates, so comparing the list checks both which items a scene has and
// how they are ordered.
std::vector<std::wstring> ItemIds(const Graphics::SceneRenderScene& scene)
{
    std::vector<std::wstring> ids;
    for (const Graphics::SceneRenderItem& item : scene.items)
    {
        ids.push_back(item.id);
    }
    return ids;
}

// The active layout leads and the collection's other layouts follow by id, but scenes are not
// sorted: s2 stays before s1 as in the snapshot.
TEST(RenderStateBuildScenesTest, ActiveLayoutComesFirstAndOthersFollowInIdOrder)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    // Listed as b, z, a, so neither the list order nor plain id order gives the expected result.
    // The layout and the scene of col-2 have to drop out.
    copy.layouts = {Layout(L"lay-b", false), Layout(L"lay-z", true), Layout(L"lay-a", false),
                    Layout(L"other", false, L"col-2")};
    copy.scenes = {Scene(L"s2"), Scene(L"s1"), Scene(L"foreign", L"col-2")};
    copy.source_definitions = {Source(L"src", 2)};
    // The state is on an inactive layout, so the item must appear there and be absent from the
    // active one.
    Place(copy, L"i1", L"s1", L"src", 0, L"lay-a");

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(SceneKeys(build.state), (std::vector<std::wstring>{L"lay-z/s2", L"lay-z/s1", L"lay-a/s2", L"lay-a/s1",
                                                                 L"lay-b/s2", L"lay-b/s1"}));
    // An item is in the scenes of the layouts it has a state in, only.
    EXPECT_EQ(ItemIds(*build.FindScene(L"lay-a", L"s1")), (std::vector<std::wstring>{L"i1"}));
    EXPECT_TRUE(build.FindScene(L"lay-z", L"s1")->items.empty());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay-a", L"s1");
    EXPECT_EQ(scene.name, L"Scene s1");
    EXPECT_EQ(scene.width, 1920u);
    EXPECT_EQ(scene.height, 1080u);
    EXPECT_EQ(scene.colorProfile, build.state.colorProfile);
}

// With no collection records, the layouts of a collection cannot be gathered. The active layout is
// built alone, and its own collection picks the scenes: s2 belongs to col-2 like the layout, s1
// does not.
TEST(RenderStateBuildScenesTest, WithoutActiveCollectionTheActiveLayoutAloneIsBuilt)
{
    Core::DomainSnapshot copy;
    copy.layouts = {Layout(L"lay-a", false), Layout(L"lay", true, L"col-2")};
    copy.scenes = {Scene(L"s1"), Scene(L"s2", L"col-2")};
    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(SceneKeys(build.state), (std::vector<std::wstring>{L"lay/s2"}));
}

// The bad profile sits on the inactive layout. A layout that cannot be resolved fails the whole
// run and is not just left out, even when the active one is in order.
TEST(RenderStateBuildScenesTest, AnotherLayoutsUnknownColorProfileFailsTheBuild)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.layouts.push_back(Layout(L"second", false));
    copy.layouts.back().video_color_profile_id = L"no-such-profile";
    copy.scenes = {Scene(L"s1")};
    Build build;
    const Runtime::RuntimeResult result = build.Run(copy);
    EXPECT_EQ(result.code, Runtime::RuntimeCode::InvalidArgument);
    // Comparing with the localized text of the key ties the test to the message key and not to its
    // wording.
    EXPECT_EQ(result.message, Runtime::UiMessage(L"native.graphics.layoutColorUnavailable"));
}

// Preview and program flags come from the collection, the edit flags from the edit snapshot and
// the exclusion flags from the two channel lists. Each source of flags has a scene that must get
// the flag and one that must not.
TEST(RenderStateBuildScenesTest, SceneFlagsComeFromTheCollectionEditAndExclusions)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.collections[0].preview_scene_id = L"preview";
    copy.collections[0].program_scene_id = L"program";
    copy.layouts.push_back(Layout(L"lay-2", false));
    copy.scenes = {Scene(L"preview"), Scene(L"program"), Scene(L"plain")};
    // An entry without an item_scene_id excludes the scene from the whole channel, and just such
    // an entry sets the scene's flag.
    Core::SceneChannelExcludedSceneRecord whole;
    whole.collection_id = L"col";
    whole.scene_id = L"preview";
    // Names a single scene of the channel, so program must not count as excluded from overlays
    // altogether.
    Core::SceneChannelExcludedSceneRecord oneScene = whole;
    oneScene.scene_id = L"program";
    oneScene.item_scene_id = L"channel-scene";
    // Has the form of a whole-channel entry but belongs to col-2, so it must not reach plain in
    // the active collection.
    Core::SceneChannelExcludedSceneRecord otherCollection = whole;
    otherCollection.scene_id = L"plain";
    otherCollection.collection_id = L"col-2";
    copy.overlay_excluded_scenes = {whole, oneScene, otherCollection};
    copy.underlay_excluded_scenes = {oneScene};
    // Clearing the channel scene turns this copy into a whole-channel entry. program is therefore
    // excluded from underlays but not from overlays, which also shows that the two lists are kept
    // apart.
    copy.underlay_excluded_scenes.back().item_scene_id.clear();
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = L"plain";
    // This id becomes the scene's edit text, even with the transform drag below in progress.
    edit.sourceSizeItemId = L"resized";
    edit.transformDragActive = true;
    edit.transformDragFlags = 1;

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& preview = *build.FindScene(L"lay", L"preview");
    const Graphics::SceneRenderScene& program = *build.FindScene(L"lay", L"program");
    const Graphics::SceneRenderScene& plain = *build.FindScene(L"lay", L"plain");
    EXPECT_TRUE(preview.isPreview);
    EXPECT_FALSE(preview.isProgram);
    EXPECT_TRUE(program.isProgram);
    EXPECT_TRUE(preview.excludedFromOverlays);
    EXPECT_FALSE(program.excludedFromOverlays);
    EXPECT_TRUE(program.excludedFromUnderlays);
    EXPECT_FALSE(plain.excludedFromOverlays);
    EXPECT_TRUE(plain.editScene);
    EXPECT_EQ(plain.editSessionText, L"resized");
    EXPECT_FALSE(preview.editScene);
    EXPECT_TRUE(preview.editSessionText.empty());
    // The same scene on another layout is not the edit target.
    EXPECT_FALSE(build.FindScene(L"lay-2", L"plain")->editScene);
    EXPECT_TRUE(build.FindScene(L"lay-2", L"plain")->editSessionText.empty());
}

// Items are sorted by display order and then by id: z at -4 comes first, and a and b, both at 1,
// follow by id although b was placed first. The rest checks that the fields of the item record and
// of its layout state arrive in the right render fields.
TEST(RenderStateBuildScenesTest, ItemsCarryTheirRecordAndGeometryInRenderOrder)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"s")};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"b", L"s", L"src", 1);
    Place(copy, L"a", L"s", L"src", 1);
    // The reference points into the snapshot, so the changes below reach the stored item. No
    // further item is added while it is in use, as a growing list could move the record.
    Core::SceneItemRecord& first = Place(copy, L"z", L"s", L"src", -4);
    first.parent_group_item_id = L"group";
    first.is_enabled = false;
    first.is_group_expanded = false;
    first.scale_filtering = 2;
    first.blending_mode = 3;
    first.blending_method = 1;
    first.deinterlacing_mode = 4;
    first.deinterlacing_field_order = 1;
    first.visual_filter_solo = true;
    first.solo_original_filter_edges = true;
    // The last state in the list is the one Place has just added for z.
    Core::SceneItemLayoutStateRecord& state = copy.scene_item_layout_states.back();
    // Neighbouring fields get different values, so two fields copied crosswise would show. The
    // negative scale has to keep its sign.
    state.alignment = 9;
    state.x = 10;
    state.y = 20;
    state.scale_x = -2;
    state.scale_y = 3;
    state.rotation_degrees = 45;
    // Crop is given as left, top, right, bottom, and the bounds below as type, alignment, width,
    // height.
    state.crop = {1, 2, 3, 4};
    state.bounds = {6, 8, 640, 360};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
    EXPECT_EQ(ItemIds(scene), (std::vector<std::wstring>{L"z", L"a", L"b"}));
    const Graphics::SceneRenderItem& item = scene.items[0];
    EXPECT_EQ(scene.items[1].sourceId, L"src");
    // A soloed item shows a private copy of its source.
    EXPECT_NE(item.sourceId, L"src");
    EXPECT_EQ(item.parentGroupItemId, L"group");
    EXPECT_EQ(item.displayOrder, -4);
    EXPECT_FALSE(item.visible);
    EXPECT_FALSE(item.groupExpanded);
    EXPECT_EQ(item.scaleFiltering, 2);
    EXPECT_EQ(item.blendingMode, 3);
    EXPECT_EQ(item.blendingMethod, 1);
    EXPECT_EQ(item.deinterlacingMode, 4);
    EXPECT_EQ(item.deinterlacingFieldOrder, 1);
    EXPECT_TRUE(item.visualFilterSolo);
    EXPECT_TRUE(item.soloOriginalFilterEdges);
    EXPECT_EQ(item.alignment, 9);
    EXPECT_EQ(item.x, 10);
    EXPECT_EQ(item.y, 20);
    EXPECT_EQ(item.horizontalScale, -2);
    EXPECT_EQ(item.verticalScale, 3);
    EXPECT_EQ(item.rotationDegrees, 45);
    EXPECT_EQ(item.cropLeft, 1);
    EXPECT_EQ(item.cropTop, 2);
    EXPECT_EQ(item.cropRight, 3);
    EXPECT_EQ(item.cropBottom, 4);
    EXPECT_EQ(item.boundsType, 6);
    EXPECT_EQ(item.boundsAlignment, 8);
    EXPECT_EQ(item.boundsWidth, 640);
    EXPECT_EQ(item.boundsHeight, 360);
    EXPECT_FALSE(item.locked);
}

// A locked flag, a render lock or source type 76 locks an item, each on its own. An arranged scene
// locks its items too and marks them as arranged, but leaves out the audio source of type 35.
TEST(RenderStateBuildScenesTest, LockedItems)
{
    struct Case
    {
        // The source type and the three flags after it are inputs; locked and autoArranged are the
        // expected results.
        const char* name;
        std::uint32_t sourceType;
        bool isLocked;
        bool renderLocked;
        bool arranged;
        bool locked;
        bool autoArranged;
    };
    const Case cases[] = {
        {"plain", 2, false, false, false, false, false},
        {"locked flag", 2, true, false, false, true, false},
        {"render lock", 2, false, true, false, true, false},
        {"draw source", 76, false, false, false, true, false},
        {"arranged scene", 2, false, false, true, true, true},
        {"arranged scene, audio source", 35, false, false, true, false, false},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot copy = ActiveWorkspace();
        copy.scenes = {Scene(L"s")};
        copy.scenes[0].auto_arrange = test.arranged ? 1 : 0;
        copy.source_definitions = {Source(L"src", test.sourceType)};
        Core::SceneItemRecord& item = Place(copy, L"i", L"s", L"src");
        item.is_locked = test.isLocked;
        item.spotlight_state.renderLocked = test.renderLocked;
        Build build;
        ASSERT_TRUE(build.Run(copy).Succeeded()) << test.name;
        // at throws when the scene has no items, so a missing item fails the test and is not read
        // past the end of the list.
        const Graphics::SceneRenderItem& render = build.FindScene(L"lay", L"s")->items.at(0);
        EXPECT_EQ(render.locked, test.locked) << test.name;
        EXPECT_EQ(render.autoArranged, test.autoArranged) << test.name;
    }
}

// A scene gets arrange values when its mode is not 0 and it is neither managed, a normal
// background, bound to a fixed source nor of scene type 3. Its own transition then supplies
// duration and easing, and one of kind 5 supplies the move data as well.
TEST(RenderStateBuildScenesTest, ArrangedScenesTakeTheirTransition)
{
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        bool managed;
        bool background;
        const wchar_t* fixedSource;
        std::int32_t sceneType;
        const wchar_t* transitionId; // the scene's own transition
        std::int32_t duration;
        bool move;
    };
    // The first row has mode 0. The next four are arranged scenes with a single excluding field
    // set in each, so every exclusion is tested by itself. The last three differ in the transition
    // they name.
    const Case cases[] = {
        {"not arranged", 0, false, false, L"", 0, L"trn_move", 0, false},
        {"managed", 1, true, false, L"", 0, L"trn_move", 0, false},
        {"normal background", 1, false, true, L"", 0, L"trn_move", 0, false},
        {"fixed source", 1, false, false, L"src", 0, L"trn_move", 0, false},
        {"channel scene", 1, false, false, L"", 3, L"trn_move", 0, false},
        {"move transition", 2, false, false, L"", 0, L"trn_move", 450, true},
        {"fade transition", 1, false, false, L"", 0, L"trn_fade", 450, false},
        {"unresolvable", 1, false, false, L"", 0, L"trn_missing", 300, false},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot copy = ActiveWorkspace();
        Core::SavedSceneTransitionRecord move;
        move.id = L"trn_move";
        move.collection_id = L"col";
        move.transition_kind = 5;
        move.easing = 7;
        move.move.move_switch_point_percent = 25;
        // A copy of move, so fade also has easing 7 and a switch point. That it yields no
        // arrangeMove is down to its kind alone.
        Core::SavedSceneTransitionRecord fade = move;
        fade.id = L"trn_fade";
        fade.transition_kind = 2;
        copy.saved_scene_transitions = {move, fade};
        Core::SceneRecord scene = Scene(L"s");
        scene.auto_arrange = test.mode;
        scene.managed_by_system = test.managed;
        scene.normal_background = test.background;
        scene.fixed_source = test.fixedSource;
        scene.scene_type = test.sceneType;
        scene.transition_id = test.transitionId;
        // Set in all cases, so an expected duration of 0 or 300 cannot have come from the record.
        scene.transition_duration_ms = 450;
        copy.scenes = {scene};
        Build build;
        ASSERT_TRUE(build.Run(copy).Succeeded()) << test.name;
        const Graphics::SceneRenderScene& render = *build.FindScene(L"lay", L"s");
        EXPECT_EQ(render.arrangeDurationMs, test.duration) << test.name;
        EXPECT_EQ(render.arrangeMove.has_value(), test.move) << test.name;
        // The optional is read just where a move is expected, since it is empty in the other
        // cases.
        if (test.move)
        {
            EXPECT_EQ(render.arrangeMove->switchPointPercent, 25) << test.name;
        }
        // 450 marks the rows whose transition was found, and these use its easing of 7. The others
        // have easing 4, whether the scene is not arranged (0) or its transition is missing (300).
        EXPECT_EQ(render.arrangeEasing, test.duration == 450 ? 7 : 4) << test.name;
    }
}

// A scene names one spotlight item. If no item has the spotlight flag, an item with a zoom frame
// is named as the fallback instead, and spotlightValue is the zoom frame of whichever was chosen.
TEST(RenderStateBuildScenesTest, TheSpotlightItemIsTheGreatestOrderAndTheZoomItemTheFallback)
{
    const auto spotlight = [] {
        return Source(L"spot", 2, {Setting(L"behavior.spotlight", Core::SettingValue::Boolean(true))});
    };
    {
        Core::DomainSnapshot copy = ActiveWorkspace();
        copy.scenes = {Scene(L"s")};
        copy.source_definitions = {spotlight(), Source(L"plain", 2)};
        Place(copy, L"a-low", L"s", L"spot", 3);
        // c and b tie at order 7. b is placed later but c has the greater id, so c is last in
        // render order and wins, and its frame of 5 becomes the value.
        Place(copy, L"c", L"s", L"spot", 7).spotlight_state.spotlightZoomFrame = 5;
        Place(copy, L"b", L"s", L"spot", 7);
        // Has a greater order and a zoom frame of its own, but it must be ignored while a flagged
        // item exists.
        Place(copy, L"zoom", L"s", L"plain", 9).spotlight_state.spotlightZoomFrame = 8;
        Build build;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
        EXPECT_EQ(scene.spotlightItemId, L"c");
        EXPECT_EQ(scene.spotlightValue, 5u);
        EXPECT_TRUE(scene.spotlightFallbackItemId.empty());
    }
    {
        // Without a spotlight item, the last item with a zoom frame; the presentation
        // map decides over the source's flags.
        Core::DomainSnapshot copy = ActiveWorkspace();
        copy.scenes = {Scene(L"s")};
        copy.source_definitions = {spotlight(), Source(L"plain", 2)};
        Place(copy, L"first", L"s", L"plain", 1).spotlight_state.spotlightZoomFrame = 3;
        // Both first and this item have a zoom frame, 3 and 4. This one comes later in render
        // order and is chosen; the item after it has no frame and does not count.
        Place(copy, L"overridden", L"s", L"spot", 2).spotlight_state.spotlightZoomFrame = 4;
        Place(copy, L"none", L"s", L"plain", 3);
        // The entry takes the place of the flags from the spot source: the item no longer counts
        // as a spotlight item, but its presentationFlag is set.
        const std::unordered_map<std::wstring, Core::SourcePresentationFlags> flags{
            {L"overridden", Core::SourcePresentationFlags{true, false}}};
        const auto effect = std::make_shared<const Graphics::SceneRenderVisibilityTransitionStart>();
        const Runtime::SpotlightVisibilityTransitions transitions{{L"s", effect}};
        Build build;
        build.inputs.sourcePresentationFlags = &flags;
        build.inputs.spotlightVisibilityTransitions = &transitions;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
        EXPECT_TRUE(scene.spotlightItemId.empty());
        EXPECT_EQ(scene.spotlightFallbackItemId, L"overridden");
        EXPECT_EQ(scene.spotlightValue, 4u);
        // Compares pointers: the scene refers to the transition object it was given and does not
        // copy it.
        EXPECT_EQ(scene.spotlightEffect, effect);
        EXPECT_TRUE(FindItem(scene, L"overridden")->presentationFlag);
        EXPECT_FALSE(FindItem(scene, L"first")->presentationFlag);
    }
    {
        // A frame of 0 takes no spotlight effect.
        Core::DomainSnapshot copy = ActiveWorkspace();
        copy.scenes = {Scene(L"s")};
        copy.source_definitions = {spotlight()};
        Place(copy, L"spot-item", L"s", L"spot");
        // A transition is on offer for the scene, so the empty effect below is due to the item's
        // zoom frame alone.
        const Runtime::SpotlightVisibilityTransitions transitions{
            {L"s", std::make_shared<const Graphics::SceneRenderVisibilityTransitionStart>()}};
        Build build;
        build.inputs.spotlightVisibilityTransitions = &transitions;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
        EXPECT_EQ(scene.spotlightItemId, L"spot-item");
        EXPECT_EQ(scene.spotlightEffect, nullptr);
    }
}

// A hidden scene of type 1 is a view of one item in another scene. Its content comes from the host
// and not from its own items, and a reference to an item that does not exist gives an empty scene
// without failing the build.
TEST(RenderStateBuildScenesTest, AHiddenReferenceSceneShowsItsReferencedItemAlone)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    Core::SceneRecord reference = Scene(L"ref");
    reference.is_hidden = true;
    reference.scene_type = 1;
    reference.source_reference_scene_id = L"host";
    reference.source_reference_scene_item_id = L"target";
    Core::SceneRecord missing = reference;
    missing.id = L"missing";
    missing.source_reference_scene_item_id = L"gone";
    copy.scenes = {Scene(L"host"), reference, missing};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"other", L"host", L"src");
    Place(copy, L"target", L"host", L"src").parent_group_item_id = L"group";
    // An item placed in the reference scene itself, which must not show up there.
    Place(copy, L"own", L"ref", L"src");

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"ref");
    ASSERT_EQ(ItemIds(scene), (std::vector<std::wstring>{L"target"}));
    // The group is not part of this view, so the parent link is cleared here, while the host's own
    // item keeps it.
    EXPECT_TRUE(scene.items[0].parentGroupItemId.empty());
    EXPECT_EQ(FindItem(*build.FindScene(L"lay", L"host"), L"target")->parentGroupItemId, L"group");
    EXPECT_TRUE(build.FindScene(L"lay", L"missing")->items.empty());
}

// Filter nodes go to a chain by owner kind: 1 to the source, 2 to the item, 3 to the scene and 6
// to the item's sourceFilters. A chain is sorted by display order and then by id.
TEST(RenderStateBuildScenesTest, VisualFilterChainsByOwner)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"s")};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"i", L"s", L"src");
    // Each node gets the same single parameter, so the conversion can be checked on whichever node
    // is at hand.
    const auto node = [](std::wstring id, Core::FilterNodeOwnerKind owner, std::wstring ownerId, std::wstring kind,
                         std::int64_t order) {
        Core::FilterNodeRecord record;
        record.id = std::move(id);
        record.owner_kind = owner;
        record.owner_id = std::move(ownerId);
        record.node_kind = std::move(kind);
        record.display_order = order;
        record.parameters.push_back({L"amount", Core::SettingValue::Double(0.5)});
        return record;
    };
    // s1 and s0 share order 1 and are listed in reverse, so the id has to break the tie. The audio
    // node and the one of unknown kind must drop out of the source's visual chain, and the node of
    // owner kind 4 appears in neither chain of the item.
    copy.filter_nodes = {
        node(L"s2", 1, L"src", L"orvex_crop", 2),       node(L"s1", 1, L"src", L"orvex_sharpen", 1),
        node(L"s0", 1, L"src", L"orvex_sharpen", 1),    node(L"audio", 1, L"src", L"orvex_audio_gain", 0),
        node(L"unknown", 1, L"src", L"orvex_nothing", 0), node(L"i2", 2, L"i", L"orvex_crop", 5),
        node(L"i1", 2, L"i", L"orvex_crop", 4),         node(L"scene", 3, L"s", L"orvex_crop", 0),
        node(L"shared-b", 6, L"i", L"orvex_crop", 1),   node(L"shared-a", 6, L"i", L"orvex_crop", 0),
        node(L"input", 4, L"i", L"orvex_crop", 0),
    };
    const auto ids = [](const std::vector<Graphics::SceneRenderFilterNode>& chain) {
        std::vector<std::wstring> result;
        for (const Graphics::SceneRenderFilterNode& filter : chain)
        {
            result.push_back(filter.id);
        }
        return result;
    };

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    EXPECT_EQ(ids(build.state.sources[0].filters), (std::vector<std::wstring>{L"s0", L"s1", L"s2"}));
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
    EXPECT_EQ(ids(scene.filters), (std::vector<std::wstring>{L"scene"}));
    EXPECT_EQ(ids(scene.items[0].filters), (std::vector<std::wstring>{L"i1", L"i2"}));
    EXPECT_EQ(ids(scene.items[0].sourceFilters), (std::vector<std::wstring>{L"shared-a", L"shared-b"}));
    // Index 2 is s2, the crop node, which sorts last with order 2.
    const Graphics::SceneRenderFilterNode& converted = build.state.sources[0].filters[2];
    EXPECT_EQ(converted.nodeKind, L"orvex_crop");
    EXPECT_EQ(converted.displayOrder, 2);
    ASSERT_EQ(converted.parameters.size(), 1u);
    EXPECT_EQ(converted.parameters[0].key, L"amount");
    EXPECT_EQ(converted.parameters[0].kind, 3);
    EXPECT_EQ(converted.parameters[0].doubleValue, 0.5);
}

// Three maps fill three different fields. The preview map is the strict one: it sets originItemId
// if the item is mapped, sits in a group and has an id of the vsp- form.
TEST(RenderStateBuildScenesTest, ItemTextsComeFromTheProjectionMaps)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"s")};
    copy.source_definitions = {Source(L"src", 2)};
    // Meets all three conditions. Each of the next three items misses one: vsp-top has no group,
    // vsp-unmapped has no entry and plain has another kind of id.
    Place(copy, L"vsp-grouped", L"s", L"src").parent_group_item_id = L"g";
    Place(copy, L"vsp-top", L"s", L"src");
    Place(copy, L"vsp-unmapped", L"s", L"src").parent_group_item_id = L"g";
    Place(copy, L"plain", L"s", L"src").parent_group_item_id = L"g";
    const Runtime::SceneItemTextMap previews{
        {L"vsp-grouped", L"orig-1"}, {L"vsp-top", L"orig-2"}, {L"plain", L"orig-3"}};
    const Runtime::SceneItemTextMap presets{{L"plain", L"preset-text"}};
    const Runtime::SceneItemTextMap replacements{{L"vsp-top", L"stand-in"}};

    Build build;
    build.inputs.virtualSetPreviewMap = &previews;
    build.inputs.multilayerPresetMap = &presets;
    build.inputs.itemSourceMap = &replacements;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
    EXPECT_EQ(FindItem(scene, L"vsp-grouped")->originItemId, L"orig-1");
    EXPECT_TRUE(FindItem(scene, L"vsp-top")->originItemId.empty());
    EXPECT_TRUE(FindItem(scene, L"vsp-unmapped")->originItemId.empty());
    EXPECT_TRUE(FindItem(scene, L"plain")->originItemId.empty());
    EXPECT_EQ(FindItem(scene, L"plain")->itemText, L"preset-text");
    EXPECT_TRUE(FindItem(scene, L"vsp-top")->itemText.empty());
    EXPECT_EQ(FindItem(scene, L"vsp-top")->mappedText, std::optional<std::wstring>(L"stand-in"));
    // mappedText is optional, so an item without an entry has no value at all, which differs from
    // being mapped to an empty text.
    EXPECT_FALSE(FindItem(scene, L"plain")->mappedText.has_value());
}

// A routed item keeps its own geometry and gets the target's placement beside it as
// referencePlacement. A target that cannot be found gives no placement and does not fail the
// build.
TEST(RenderStateBuildScenesTest, AssignmentRoutesPlaceAnItemLikeItsTarget)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"s")};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"routed", L"s", L"src");
    Place(copy, L"to-missing", L"s", L"src");
    Place(copy, L"locked-asset", L"s", L"src");
    Place(copy, L"editable-asset", L"s", L"src");
    Place(copy, L"target", L"s", L"src");
    // target was placed last, so the last state in the list is its own.
    Core::SceneItemLayoutStateRecord& target = copy.scene_item_layout_states.back();
    target.x = 12;
    target.scale_x = 0.5;
    target.crop.left = 3;
    // Type 0 with a size of 99 by 99: the alignment of 4 is carried over, the size is not.
    target.bounds = {0, 4, 99, 99};
    Core::VirtualSets::AssignmentRoutes routes;
    // nowhere has neither an item nor a layout state, so there is nothing to take a placement
    // from.
    routes.VirtualSetLayers = {{L"routed", L"target"}, {L"to-missing", L"nowhere"}};
    // This list decides inAssignmentRoutes. to-missing has a route but is not listed, so its flag
    // stays off. For asset items, the list also decides whether they follow their layer.
    routes.LockedItems = {L"routed", L"target", L"locked-asset"};
    // A locked asset item follows its layer; an editable one keeps its own placement.
    routes.AssetLayers = {{L"locked-asset", L"target"}, {L"editable-asset", L"target"}};

    Build build;
    build.inputs.assignmentRoutes = &routes;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
    const Graphics::SceneRenderItem& routed = *FindItem(scene, L"routed");
    EXPECT_TRUE(routed.inAssignmentRoutes);
    ASSERT_TRUE(routed.referencePlacement.has_value());
    EXPECT_EQ(routed.referencePlacement->itemId, L"target");
    EXPECT_EQ(routed.referencePlacement->layoutWidth, 1920u);
    EXPECT_EQ(routed.referencePlacement->x, 12);
    EXPECT_EQ(routed.referencePlacement->horizontalScale, 0.5);
    EXPECT_EQ(routed.referencePlacement->cropLeft, 3);
    EXPECT_EQ(routed.referencePlacement->boundsAlignment, 4);
    EXPECT_EQ(routed.referencePlacement->boundsWidth, 0); // bounds type 0 gives no size
    EXPECT_FALSE(FindItem(scene, L"to-missing")->referencePlacement.has_value());
    EXPECT_FALSE(FindItem(scene, L"to-missing")->inAssignmentRoutes);
    EXPECT_TRUE(FindItem(scene, L"target")->inAssignmentRoutes);
    ASSERT_TRUE(FindItem(scene, L"locked-asset")->referencePlacement.has_value());
    EXPECT_EQ(FindItem(scene, L"locked-asset")->referencePlacement->itemId, L"target");
    EXPECT_FALSE(FindItem(scene, L"editable-asset")->referencePlacement.has_value());
}

// Whatever is keyed by item id (texts, routes, filters, presentation flags, layout
// states) holds for every item of that id alike, and a route may name a target that only
// a layout state still holds.
TEST(RenderStateBuildScenesTest, KeyedInputsReachEveryItemOfAnIdAndTargetsWithoutAnItem)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.layouts.push_back(Layout(L"lay-2", false));
    copy.scenes = {Scene(L"s"), Scene(L"t")};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"first", L"s", L"src");
    Place(copy, L"twin", L"s", L"src");
    // A second item with the id twin, in another scene and without a state of its own; it relies
    // on the states recorded for the id.
    copy.scene_items.push_back(Item(L"twin", L"t", L"src"));
    Place(copy, L"to-gone", L"t", L"src");
    // States of the two layouts interleaved; the first state of an id on a layout counts.
    copy.scene_item_layout_states.push_back(State(L"lay", L"twin", 99));
    copy.scene_item_layout_states.push_back(State(L"lay-2", L"twin", 21));
    // No item has the id gone. The state exists so that a route can take a placement from it.
    copy.scene_item_layout_states.push_back(State(L"lay", L"gone", 7));
    // Repeats twin on lay-2, where 21 came first and has to win over 22.
    copy.scene_item_layout_states.push_back(State(L"lay-2", L"twin", 22));
    // Index 1 is the state added with twin, the second item placed.
    copy.scene_item_layout_states[1].x = 5;
    // The first two nodes belong to twin by id and must reach both items. The third has an owner
    // without an item and has to be left unused without harm to the build.
    copy.filter_nodes = {Crop(L"twin-crop", 2, L"twin", 0), Crop(L"twin-shared", 6, L"twin", 0),
                         Crop(L"gone-crop", 2, L"gone", 0)};
    const Runtime::SceneItemTextMap texts{{L"twin", L"text"}, {L"gone", L"unused"}};
    Core::VirtualSets::AssignmentRoutes routes;
    routes.LockedItems = {L"twin", L"to-gone", L"gone"};
    // twin is listed as locked above, so as an asset item it follows its layer, first.
    routes.AssetLayers = {{L"twin", L"first"}};
    routes.VirtualSetLayers = {{L"to-gone", L"gone"}};
    std::unordered_map<std::wstring, Core::SourcePresentationFlags> flags;
    // This flag is what arrives as presentationFlag on the render item.
    flags[L"twin"].gerro = true;

    Build build;
    build.inputs.itemSourceMap = &texts;
    build.inputs.multilayerPresetMap = &texts;
    build.inputs.assignmentRoutes = &routes;
    build.inputs.sourcePresentationFlags = &flags;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    // Found in two different scenes. Either pointer may be null, so the loop checks it before
    // reading.
    const Graphics::SceneRenderItem* twins[] = {FindItem(*build.FindScene(L"lay", L"s"), L"twin"),
                                                FindItem(*build.FindScene(L"lay", L"t"), L"twin")};
    for (const Graphics::SceneRenderItem* twin : twins)
    {
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->x, 5);
        EXPECT_EQ(twin->mappedText, std::optional<std::wstring>(L"text"));
        EXPECT_EQ(twin->itemText, L"text");
        EXPECT_TRUE(twin->inAssignmentRoutes);
        EXPECT_TRUE(twin->presentationFlag);
        ASSERT_TRUE(twin->referencePlacement.has_value());
        EXPECT_EQ(twin->referencePlacement->itemId, L"first");
        ASSERT_EQ(twin->filters.size(), 1u);
        EXPECT_EQ(twin->filters[0].id, L"twin-crop");
        ASSERT_EQ(twin->sourceFilters.size(), 1u);
        EXPECT_EQ(twin->sourceFilters[0].id, L"twin-shared");
    }
    const Graphics::SceneRenderItem& first = *FindItem(*build.FindScene(L"lay", L"s"), L"first");
    EXPECT_FALSE(first.inAssignmentRoutes);
    EXPECT_FALSE(first.presentationFlag);
    EXPECT_TRUE(first.filters.empty());
    // Both items of the id take 21, the first lay-2 state, independent of the values on lay.
    EXPECT_EQ(FindItem(*build.FindScene(L"lay-2", L"t"), L"twin")->x, 21);
    EXPECT_EQ(FindItem(*build.FindScene(L"lay-2", L"s"), L"twin")->x, 21);
    // first has a state on lay alone, so it is not part of the scene on lay-2.
    EXPECT_EQ(FindItem(*build.FindScene(L"lay-2", L"s"), L"first"), nullptr);

    const Graphics::SceneRenderItem& toGone = *FindItem(*build.FindScene(L"lay", L"t"), L"to-gone");
    ASSERT_TRUE(toGone.referencePlacement.has_value());
    EXPECT_EQ(toGone.referencePlacement->itemId, L"gone");
    // The x of 7 comes from the state of gone, as there is no item of that id.
    EXPECT_EQ(toGone.referencePlacement->x, 7);
}

// States are matched to items by id and not by position. The rows reorder, repeat, add or omit
// states, and an item that has a state gets the same x in each of them.
TEST(RenderStateBuildScenesTest, EachItemTakesTheFirstStateOfItsIdWhateverOrderTheStatesComeIn)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::wstring, double>> states; // item id, x, on the one layout
        double a, b, twin, c;                                // the x each item gets; -1 for no item built
    };
    // In the row with repeated ids, twin has 3 and then 9, and b has 2 and then 8. The first of
    // each counts, so the expected values stay 3 and 2.
    const Case cases[] = {
        {"in item order", {{L"a", 1}, {L"b", 2}, {L"twin", 3}, {L"c", 4}}, 1, 2, 3, 4},
        {"reversed", {{L"c", 4}, {L"twin", 3}, {L"b", 2}, {L"a", 1}}, 1, 2, 3, 4},
        {"the next item skipped", {{L"a", 1}, {L"c", 4}, {L"b", 2}, {L"twin", 3}}, 1, 2, 3, 4},
        {"an id twice, the second after the first",
         {{L"twin", 3}, {L"twin", 9}, {L"c", 4}, {L"a", 1}, {L"b", 2}, {L"b", 8}},
         1, 2, 3, 4},
        {"an id no item holds in between", {{L"a", 1}, {L"gone", 7}, {L"b", 2}, {L"twin", 3}, {L"c", 4}}, 1, 2, 3, 4},
        {"an item without a state", {{L"a", 1}, {L"twin", 3}, {L"c", 4}}, 1, -1, 3, 4},
    };
    for (const Case& test : cases)
    {
        // Adds the row's name to the failure messages of this pass, so the checks below need none
        // of their own.
        SCOPED_TRACE(test.name);
        Core::DomainSnapshot copy = ActiveWorkspace();
        copy.scenes = {Scene(L"s"), Scene(L"t")};
        copy.source_definitions = {Source(L"src", 2)};
        // The second "twin" is no first item of its id: it takes the first one's state.
        for (const auto& [id, scene] : {std::pair{L"a", L"s"}, {L"b", L"s"}, {L"twin", L"s"}, {L"twin", L"t"}, {L"c", L"s"}})
        {
            copy.scene_items.push_back(Item(id, scene, L"src"));
        }
        for (const auto& [id, x] : test.states)
        {
            copy.scene_item_layout_states.push_back(State(L"lay", id, x));
        }
        Build build;
        ASSERT_TRUE(build.Run(copy).Succeeded());
        const Graphics::SceneRenderScene& s = *build.FindScene(L"lay", L"s");
        // An item that was not built gives -1. No row uses -1 as a position, so the two cannot be
        // confused.
        const auto x = [](const Graphics::SceneRenderItem* item) { return item != nullptr ? item->x : -1.0; };
        EXPECT_EQ(x(FindItem(s, L"a")), test.a);
        EXPECT_EQ(x(FindItem(s, L"b")), test.b);
        EXPECT_EQ(x(FindItem(s, L"twin")), test.twin);
        EXPECT_EQ(x(FindItem(*build.FindScene(L"lay", L"t"), L"twin")), test.twin);
        EXPECT_EQ(x(FindItem(s, L"c")), test.c);
    }
}

// An item counts as selected if it is in the selection list or part of the open transaction. Only
// the latter also sets editSelectionContext.
TEST(RenderStateBuildScenesTest, EditSelectionMarksItemsOfTheEditedSceneOnly)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.layouts.push_back(Layout(L"lay-2", false));
    copy.scenes = {Scene(L"s")};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"selected", L"s", L"src");
    Place(copy, L"moving", L"s", L"src");
    Place(copy, L"idle", L"s", L"src");
    // Puts the items on the second layout too, so the negative checks at the end read real items
    // and not null pointers.
    for (const wchar_t* id : {L"selected", L"moving", L"idle"})
    {
        copy.scene_item_layout_states.push_back(State(L"lay-2", id));
    }
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = L"s";
    edit.selectedItemIds = {L"selected"};
    edit.transactionItems.push_back({});
    // moving is left out of selectedItemIds, so its selected flag can come from the transaction
    // alone.
    edit.transactionItems.back().itemId = L"moving";

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
    EXPECT_TRUE(FindItem(scene, L"selected")->editSelected);
    EXPECT_FALSE(FindItem(scene, L"selected")->editSelectionContext);
    EXPECT_TRUE(FindItem(scene, L"moving")->editSelected);
    EXPECT_TRUE(FindItem(scene, L"moving")->editSelectionContext);
    EXPECT_FALSE(FindItem(scene, L"idle")->editSelected);
    const Graphics::SceneRenderScene& other = *build.FindScene(L"lay-2", L"s");
    // Same scene and items, but the edit names the layout lay, so nothing is marked here.
    EXPECT_FALSE(FindItem(other, L"selected")->editSelected);
    EXPECT_FALSE(FindItem(other, L"moving")->editSelected);
}

// While the background scene is edited, the selection decides what is visible there: the selected
// item shows even if disabled, and the others are hidden even if enabled. The item's locked flag
// and the lock by source type 76 are lifted, but a render lock holds. On lay-2 the usual rules for
// visibility and locks apply.
TEST(RenderStateBuildScenesTest, TheEditedAssetSceneShowsTheSelectionAndItsOwnLocks)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.collections[0].functionality_level = 0;
    copy.layouts.push_back(Layout(L"lay-2", false));
    Core::SceneRecord background = Scene(L"bg");
    background.normal_background = true;
    copy.scenes = {background};
    copy.source_definitions = {Source(L"src", 2), Source(L"draw", 76)};
    Core::SceneItemRecord& picked = Place(copy, L"picked", L"bg", L"src");
    // Disabled and locked, so on the edited layout both values must come out reversed, and on
    // lay-2 unchanged.
    picked.is_enabled = false;
    picked.is_locked = true;
    Place(copy, L"other", L"bg", L"src").spotlight_state.renderLocked = true;
    Place(copy, L"sketch", L"bg", L"draw");
    // The same items on a layout that is not being edited serve as the comparison.
    for (const wchar_t* id : {L"picked", L"other", L"sketch"})
    {
        copy.scene_item_layout_states.push_back(State(L"lay-2", id));
    }
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = L"bg";
    edit.selectedItemIds = {L"picked"};

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    struct Expected
    {
        const wchar_t* layout;
        const wchar_t* item;
        bool visible;
        bool locked;
    };
    // The first row holds the results on the edited layout and the second those on lay-2. sketch,
    // for example, goes from hidden and unlocked to visible and locked.
    const Expected expected[] = {
        {L"lay", L"picked", true, false},    {L"lay", L"other", false, true},   {L"lay", L"sketch", false, false},
        {L"lay-2", L"picked", false, true}, {L"lay-2", L"other", true, true}, {L"lay-2", L"sketch", true, true},
    };
    for (const Expected& row : expected)
    {
        const Graphics::SceneRenderItem* item = FindItem(*build.FindScene(row.layout, L"bg"), row.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->visible, row.visible) << row.layout << L" " << row.item;
        EXPECT_EQ(item->locked, row.locked) << row.layout << L" " << row.item;
    }
}

// The edit snapshot carries layout states of its own. For the edited reference scene they replace
// the stored geometry of the referenced item, while the host scene goes on using the stored state.
TEST(RenderStateBuildScenesTest, AnEditedAssetReferenceSceneTakesTheAssetEditsGeometry)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.collections[0].functionality_level = 0;
    Core::SceneRecord reference = Scene(L"ref");
    reference.normal_background = true;
    reference.is_hidden = true;
    reference.scene_type = 1;
    reference.source_reference_scene_id = L"host";
    reference.source_reference_scene_item_id = L"target";
    copy.scenes = {Scene(L"host"), reference};
    copy.source_definitions = {Source(L"src", 2)};
    Place(copy, L"target", L"host", L"src").is_enabled = false;
    // The stored position, which the host has to keep while the edited view shows 90.
    copy.scene_item_layout_states.back().x = 5;
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = L"ref";
    Core::SceneItemLayoutStateRecord other = State(L"lay-2", L"target", 70);
    Core::SceneItemLayoutStateRecord edited = State(L"lay", L"target", 90);
    // The state for lay-2 is listed first, so picking by item id alone would give 70; the layout
    // has to match as well.
    edit.assetEditLayoutStates = {other, edited};

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderItem& shown = *FindItem(*build.FindScene(L"lay", L"ref"), L"target");
    EXPECT_EQ(shown.x, 90);
    // A referenced item keeps its own visibility; the selection rule is for the scene's own items.
    EXPECT_FALSE(shown.visible);
    EXPECT_EQ(FindItem(*build.FindScene(L"lay", L"host"), L"target")->x, 5);
}

// Two items show different instances of one template origin. An instance can be hidden on a single
// layout, and selecting one instance marks the other one of the same origin as selected through
// the template.
TEST(RenderStateBuildScenesTest, TemplateInstancesFollowTheirLayoutVisibilityAndTheEditSelection)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.layouts.push_back(Layout(L"lay-2", false));
    copy.scenes = {Scene(L"s")};
    // The two settings tie the source to its template: the origin is the same for both sources,
    // and the instance id tells them apart.
    const auto instance = [](std::wstring id, std::wstring instanceId) {
        return Source(std::move(id), 20,
                      {Setting(L"__orvexDynamicOriginSourceId", Core::SettingValue::Text(L"origin")),
                       Setting(L"__orvexDynamicTemplateInstanceId", Core::SettingValue::Text(std::move(instanceId)))});
    };
    copy.source_definitions = {instance(L"first", L"one"), instance(L"second", L"two")};
    Place(copy, L"t1", L"s", L"first");
    Place(copy, L"t2", L"s", L"second");
    // t2 is also on lay-2, where neither the hidden record nor the edit applies.
    copy.scene_item_layout_states.push_back(State(L"lay-2", L"t2"));
    Core::DynamicMediaTemplateLayoutStateRecord hidden;
    hidden.layout_id = L"lay";
    hidden.source_id = L"origin";
    hidden.template_instance_id = L"two";
    hidden.is_visible = false;
    // Differs from hidden in the instance id alone and is listed first, so a match on layout and
    // origin without the instance would be seen as a match for the wrong record.
    Core::DynamicMediaTemplateLayoutStateRecord otherInstance = hidden;
    otherInstance.template_instance_id = L"three";
    copy.dynamic_media_template_layout_states = {otherInstance, hidden};
    Core::SceneEditSnapshot edit;
    edit.layoutId = L"lay";
    edit.sceneId = L"s";
    // Only t1 is selected; t2 is marked because its source has the same origin.
    edit.selectedItemIds = {L"t1"};

    Build build;
    build.inputs.sceneEdit = &edit;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    const Graphics::SceneRenderScene& scene = *build.FindScene(L"lay", L"s");
    // There is no layout state for instance one, and an instance without a record stays visible.
    EXPECT_TRUE(FindItem(scene, L"t1")->visible);
    EXPECT_FALSE(FindItem(scene, L"t2")->visible);
    EXPECT_TRUE(FindItem(scene, L"t2")->editSelectedThroughTemplate);
    const Graphics::SceneRenderItem& elsewhere = *FindItem(*build.FindScene(L"lay-2", L"s"), L"t2");
    EXPECT_TRUE(elsewhere.visible);
    EXPECT_FALSE(elsewhere.editSelectedThroughTemplate);
}

} // namespace
