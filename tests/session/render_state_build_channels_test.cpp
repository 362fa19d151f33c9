/*
 * Runs the render-state build over small in-memory workspaces and compares the channel layers and
 * multiviews it produces with hand-computed values. The layer tests start from one shared
 * workspace holding a single overlay channel and layer, change their own copy, run the build, and
 * then read either the resulting state or the returned error. The scene collector is called
 * directly, without a build. Order counts as part of the result, so inputs are often added out of
 * order to keep insertion order from passing for sorting.
 */
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/render_state_build_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace RenderStateBuildFixtures;

// Sets just the identity, the collection and the kind. Everything else keeps the record's
// defaults, so a test that needs a colour, a direction or an inactive transition sets it
// afterwards.
Core::SavedSceneTransitionRecord Transition(std::wstring id, std::int32_t kind)
{
    Core::SavedSceneTransitionRecord transition;
    transition.id = std::move(id);
    transition.collection_id = L"col";
    transition.transition_kind = kind;
    return transition;
}

// Names "trn_in" and "trn_out" for whichever scene is passed. A workspace that sends these panels
// through the build therefore has to hold both transitions, as ChannelWorkspace does.
Core::SceneChannelPanelSceneRecord Panel(std::wstring scene, std::int64_t order)
{
    Core::SceneChannelPanelSceneRecord panel;
    panel.collection_id = L"col";
    panel.scene_id = std::move(scene);
    panel.display_order = order;
    panel.in_transition_id = L"trn_in";
    panel.out_transition_id = L"trn_out";
    return panel;
}

// Links a scene to a channel by `channel_id`, the "ch" of the workspace below, and not by the
// channel's entity id.
Core::SceneChannelAssignmentRecord Assignment(std::wstring scene, std::wstring channel, bool active = true)
{
    Core::SceneChannelAssignmentRecord assignment;
    assignment.collection_id = L"col";
    assignment.scene_id = std::move(scene);
    assignment.channel_id = std::move(channel);
    assignment.is_active = active;
    return assignment;
}

// One overlay channel "ch" on "lay" with one layer of the transition "trn_layer".
Core::DomainSnapshot ChannelWorkspace()
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    // "trn_layer" has to stay at index 0, because LayerTransitionParameters replaces that entry by
    // position. The three kinds differ so that a mix-up between layer, in and out transitions
    // shows in the results.
    copy.saved_scene_transitions = {Transition(L"trn_layer", 2), Transition(L"trn_in", 3), Transition(L"trn_out", 4)};
    Core::OverlayChannelRecord channel;
    // The channel has two keys: layers point at "ch-entity", while scene assignments point at
    // "ch". Giving them different values makes a lookup by the wrong key fail.
    channel.id = L"ch-entity";
    channel.collection_id = L"col";
    channel.channel_id = L"ch";
    channel.display_order = 4;
    copy.overlay_channels.push_back(channel);
    Core::OverlayChannelLayerRecord layer;
    layer.id = L"layer";
    layer.channel_entity_id = L"ch-entity";
    layer.collection_id = L"col";
    layer.transition_id = L"trn_layer";
    layer.transition_duration_ms = 640;
    copy.overlay_channel_layers.push_back(layer);
    return copy;
}

TEST(RenderStateBuildChannelsTest, ChannelScenesAreTheActivelyAssignedPanelScenesInOrder)
{
    // "b" and "a" share order 2 and are listed in reverse, which tests the tie-break by scene id.
    // The -1 checks that negative orders sort ahead of the others.
    const std::vector<Core::SceneChannelPanelSceneRecord> panels = {
        Panel(L"b", 2), Panel(L"a", 2), Panel(L"first", -1), Panel(L"inactive", 0), Panel(L"twice", 5),
        Panel(L"other-channel", 0)};
    // The assignment for "foreign" does name "col" and "ch", so the panel's own collection is what
    // has to keep this scene out.
    std::vector<Core::SceneChannelPanelSceneRecord> foreign = {Panel(L"foreign", 0)};
    foreign[0].collection_id = L"col-2";
    std::vector<Core::SceneChannelPanelSceneRecord> all = panels;
    all.push_back(foreign[0]);
    const std::vector<Core::SceneChannelAssignmentRecord> assignments = {
        Assignment(L"b", L"ch"),          Assignment(L"a", L"ch"),     Assignment(L"first", L"ch"),
        Assignment(L"inactive", L"ch", false), Assignment(L"twice", L"ch"), Assignment(L"twice", L"ch"),
        Assignment(L"other-channel", L"ch-2"), Assignment(L"foreign", L"ch")};
    // Sorted by display order, the scenes run -1, 2, 2, 5, with "a" before "b" on the tie. "twice"
    // has two active assignments but is listed once; the inactive, other-channel and
    // other-collection scenes drop out.
    EXPECT_EQ(Runtime::CollectChannelScenes(all, assignments, L"col", L"ch"),
              (std::vector<std::wstring>{L"first", L"a", L"b", L"twice"}));
}

TEST(RenderStateBuildChannelsTest, ALayerIsPlacedOnEveryLayoutOfItsCollection)
{
    Core::DomainSnapshot copy = ChannelWorkspace();
    // The added layouts give three in total, but "foreign" belongs to another collection. The
    // layer is thus expected twice, on "lay" and on "small".
    copy.layouts.push_back(Layout(L"small", false));
    copy.layouts.back().width = 1280;
    copy.layouts.back().height = 720;
    copy.layouts.push_back(Layout(L"foreign", false, L"col-2"));
    Core::OverlayChannelLayerRecord& layer = copy.overlay_channel_layers[0];
    layer.width = 0;
    layer.height = 0;
    layer.alpha = 128;
    // Binary fractions are used on purpose: their products with the layout sizes are exact, so the
    // placements can be compared with EXPECT_EQ instead of a tolerance.
    layer.overlay_x = 0.25;
    layer.overlay_y = 0.5;
    layer.overlay_width = 0.5;
    layer.overlay_height = 0.25;
    layer.overlay_rotation = 30;
    copy.overlay_panel_scenes = {Panel(L"shown", 0)};
    copy.overlay_scene_channel_assignments = {Assignment(L"shown", L"ch")};
    Core::SceneChannelExcludedSceneRecord exclusion;
    exclusion.collection_id = L"col";
    exclusion.scene_id = L"program";
    exclusion.item_scene_id = L"shown";
    // This second exclusion differs from the first just by its empty item scene. The layer is
    // expected to list the first one and leave this one out.
    Core::SceneChannelExcludedSceneRecord whole = exclusion;
    whole.item_scene_id.clear();
    copy.overlay_excluded_scenes = {exclusion, whole};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    ASSERT_EQ(build.state.channelLayers.size(), 2u);
    // Both definitions are overlays of the same channel and layer, so the layout id decides their
    // order: "lay" comes before "small".
    const Graphics::ChannelLayerRenderDefinition& full = build.state.channelLayers[0];
    EXPECT_EQ(full.layoutId, L"lay");
    EXPECT_EQ(full.layerId, L"layer");
    EXPECT_EQ(full.channelEntityId, L"ch-entity");
    EXPECT_EQ(full.channelId, L"ch");
    EXPECT_EQ(full.kind, Graphics::ChannelLayerRenderKind::Overlay);
    EXPECT_EQ(full.channelDisplayOrder, 4);
    EXPECT_EQ(full.layoutWidth, 1920u);
    EXPECT_EQ(full.alpha, 128);
    // A 0 x 0 layer scales its placement by the layout's size.
    EXPECT_EQ(full.placementX, 0.25 * 1920);
    // Vertical values scale by the layout's height and horizontal ones by its width, giving x 480,
    // y 540, width 960 and height 270 on the 1920 x 1080 layout.
    EXPECT_EQ(full.placementY, 0.5 * 1080);
    EXPECT_EQ(full.placementWidth, 0.5 * 1920);
    EXPECT_EQ(full.placementHeight, 0.25 * 1080);
    EXPECT_EQ(full.placementRotation, 30);
    EXPECT_EQ(full.sceneIds, (std::vector<std::wstring>{L"shown"}));
    ASSERT_EQ(full.sceneExclusions.size(), 1u);
    EXPECT_EQ(full.sceneExclusions[0].sceneId, L"program");
    EXPECT_EQ(full.sceneExclusions[0].itemSceneId, L"shown");
    EXPECT_EQ(full.transitionId, L"trn_layer");
    EXPECT_EQ(full.transitionKind, 2);
    EXPECT_EQ(full.transitionDurationMs, 640);
    ASSERT_EQ(full.sceneTransitions.size(), 1u);
    const Graphics::ChannelLayerSceneTransitionDefinition& transitions = full.sceneTransitions[0];
    EXPECT_EQ(transitions.sceneId, L"shown");
    // `show` tells the directions apart: true for the transition that brings the scene in, false
    // for the one that takes it out. The panel supplies the ids, and the kinds 3 and 4 come from
    // the saved transitions those ids name.
    EXPECT_TRUE(transitions.inTransition.show);
    EXPECT_EQ(transitions.inTransition.transitionId, L"trn_in");
    EXPECT_EQ(transitions.inTransition.kind, 3);
    EXPECT_FALSE(transitions.outTransition.show);
    EXPECT_EQ(transitions.outTransition.transitionId, L"trn_out");
    EXPECT_EQ(transitions.outTransition.kind, 4);
    const Graphics::ChannelLayerRenderDefinition& small = build.state.channelLayers[1];
    EXPECT_EQ(small.layoutId, L"small");
    // The same fractions give 320 and 180 here, which shows that each definition is scaled by its
    // own layout rather than by the first one.
    EXPECT_EQ(small.placementX, 0.25 * 1280);
    EXPECT_EQ(small.placementHeight, 0.25 * 720);
}

TEST(RenderStateBuildChannelsTest, LayersStandUnderlaysFirstThenByLayoutChannelAndId)
{
    Core::DomainSnapshot copy = ChannelWorkspace();
    // Appended after "lay" but sorted ahead of it, so layouts are ordered by id and not by their
    // position in the workspace.
    copy.layouts.push_back(Layout(L"a-layout", false));
    Core::OverlayChannelRecord early = copy.overlay_channels[0];
    early.id = L"early-entity";
    // Order 1 against the original channel's 4 puts this channel first, although it is appended
    // last.
    early.display_order = 1;
    copy.overlay_channels.push_back(early);
    Core::OverlayChannelLayerRecord second = copy.overlay_channel_layers[0];
    second.id = L"a-layer";
    Core::OverlayChannelLayerRecord onEarly = second;
    // The highest layer id sits on the earliest channel. If ids were compared before channel
    // order, "z-layer" would come last within its layout instead of first.
    onEarly.id = L"z-layer";
    onEarly.channel_entity_id = L"early-entity";
    Core::OverlayChannelLayerRecord orphan = second;
    orphan.id = L"orphan";
    // No channel has this entity id. The layer is expected to be left out without failing the
    // build.
    orphan.channel_entity_id = L"missing";
    copy.overlay_channel_layers.insert(copy.overlay_channel_layers.end(), {second, onEarly, orphan});
    Core::UnderlayChannelRecord underlay;
    underlay.id = L"under-entity";
    underlay.channel_id = L"under";
    copy.underlay_channels.push_back(underlay);
    Core::UnderlayChannelLayerRecord underLayer;
    underLayer.id = L"under-layer";
    underLayer.channel_entity_id = L"under-entity";
    underLayer.collection_id = L"col";
    underLayer.transition_id = L"trn_layer";
    copy.underlay_channel_layers.push_back(underLayer);

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    std::vector<std::wstring> order;
    for (const Graphics::ChannelLayerRenderDefinition& layer : build.state.channelLayers)
    {
        order.push_back(layer.layoutId + L"/" + layer.layerId);
    }
    // The sort keys are kind, layout id, channel display order and layer id, in that sequence.
    // Both underlays therefore precede the overlays, even "lay/under-layer" before
    // "a-layout/z-layer". Four usable layers on two layouts make eight entries, and the orphan
    // adds none.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a-layout/under-layer", L"lay/under-layer", L"a-layout/z-layer",
                                                L"a-layout/a-layer", L"a-layout/layer", L"lay/z-layer", L"lay/a-layer",
                                                L"lay/layer"}));
    EXPECT_EQ(build.state.channelLayers[0].kind, Graphics::ChannelLayerRenderKind::Underlay);
}

TEST(RenderStateBuildChannelsTest, LayerTransitionFailuresStopTheBuild)
{
    // Each of these records differs from a usable transition in one respect, so the failure can be
    // traced to that single field.
    Core::SavedSceneTransitionRecord badColor = Transition(L"trn_bad", 2);
    badColor.color = L"#F00";
    Core::SavedSceneTransitionRecord badShader = Transition(L"trn_shader", 9);
    badShader.shader.shader_page_color = L"white";
    Core::SavedSceneTransitionRecord inactive = Transition(L"trn_inactive", 2);
    inactive.is_active = false;
    struct Case
    {
        const char* name;
        const wchar_t* transitionId;
        Runtime::RuntimeCode code;
        std::wstring message;
    };
    // An empty id is an invalid argument, while an id that matches nothing and one that matches an
    // inactive transition give the same NotFound result. The stinger case fails because this test
    // leaves `stingerClipResolver` unset.
    const Case cases[] = {
        {"no transition", L"", Runtime::RuntimeCode::InvalidArgument, Runtime::UiMessage(L"native.44f469a5fd8d4413")},
        {"unknown", L"trn_missing", Runtime::RuntimeCode::NotFound, Runtime::UiMessage(L"native.43987efc9e929cb6")},
        {"inactive", L"trn_inactive", Runtime::RuntimeCode::NotFound, Runtime::UiMessage(L"native.43987efc9e929cb6")},
        // The two technical sentences reach the user as the wording filter's sentence.
        {"bad colour", L"trn_bad", Runtime::RuntimeCode::InvalidArgument, L"Request could not be completed."},
        {"bad shader colour", L"trn_shader", Runtime::RuntimeCode::InvalidArgument,
         Runtime::UiMessage(L"native.eb134d51ffb355ef")},
        {"stinger without resolver", L"trn_stinger", Runtime::RuntimeCode::Failed, L"Request could not be completed."},
    };
    for (const Case& test : cases)
    {
        Core::DomainSnapshot copy = ChannelWorkspace();
        // All the faulty transitions are present in each case, and the layer's id picks one. The
        // differing results show that a transition no layer refers to does not stop the build.
        copy.saved_scene_transitions.insert(copy.saved_scene_transitions.end(),
                                            {badColor, badShader, inactive, Transition(L"trn_stinger", 6)});
        copy.overlay_channel_layers[0].transition_id = test.transitionId;
        Build build;
        const Runtime::RuntimeResult result = build.Run(copy);
        EXPECT_EQ(result.code, test.code) << test.name;
        EXPECT_EQ(result.message, test.message) << test.name;
    }

    // Without a layout the layer's own transition is never built.
    Core::DomainSnapshot copy = ChannelWorkspace();
    // An empty id is the first case of the table, which fails as soon as a layout exists. With the
    // layouts cleared, the same layer yields no definitions and no error.
    copy.overlay_channel_layers[0].transition_id.clear();
    copy.layouts.clear();
    Build build;
    EXPECT_TRUE(build.Run(copy).Succeeded());
    EXPECT_TRUE(build.state.channelLayers.empty());
}

TEST(RenderStateBuildChannelsTest, LayerTransitionParameters)
{
    Core::SavedSceneTransitionRecord shader = Transition(L"trn_layer", 9);
    // The direction is not copied through unchanged: 5 in the record is expected as 1 in the
    // layer.
    shader.direction = 5;
    shader.swipe_in = false;
    shader.color = L"#80FF0000";
    shader.switch_point = 0.25;
    shader.shader.shader_preset = 7;
    shader.shader.shader_page_color = L"#FF00FF00";
    shader.move.move_scale_type = 1;
    Core::SavedSceneTransitionRecord cut = Transition(L"trn_cut", 1);
    Core::SavedSceneTransitionRecord stinger = Transition(L"trn_stinger", 6);
    stinger.switch_point = 0.75;

    Core::DomainSnapshot copy = ChannelWorkspace();
    // Replaces the entry instead of appending it, since a second "trn_layer" would make the
    // layer's lookup ambiguous.
    copy.saved_scene_transitions[0] = shader;
    copy.saved_scene_transitions.push_back(cut);
    copy.saved_scene_transitions.push_back(stinger);
    Core::OverlayChannelLayerRecord cutLayer = copy.overlay_channel_layers[0];
    // The ids extend "layer", so on the shared channel they sort as "layer", "layer-cut",
    // "layer-stinger". The indices 0, 1 and 2 used below rely on this.
    cutLayer.id = L"layer-cut";
    cutLayer.transition_id = L"trn_cut";
    Core::OverlayChannelLayerRecord stingerLayer = copy.overlay_channel_layers[0];
    stingerLayer.id = L"layer-stinger";
    stingerLayer.transition_id = L"trn_stinger";
    copy.overlay_channel_layers.push_back(cutLayer);
    copy.overlay_channel_layers.push_back(stingerLayer);

    Build build;
    std::uint32_t resolvedDuration = 0;
    // Plays the part of the clip loader: it records the duration it was given, overrides the
    // switch point and leaves the clip pointer untouched. It captures locals by reference, so they
    // must live until the build has run.
    build.inputs.stingerClipResolver = [&](const Core::SavedSceneTransitionRecord& record, std::uint32_t durationMs,
                                           std::shared_ptr<const Graphics::GraphicsStingerVideoClip>&,
                                           double& switchPoint) {
        // Also guards against the resolver being called for the shader or the cut transition,
        // because either id would fail this check.
        EXPECT_EQ(record.id, L"trn_stinger");
        resolvedDuration = durationMs;
        switchPoint = 0.9;
        return Runtime::RuntimeOk();
    };
    ASSERT_TRUE(build.Run(copy).Succeeded());
    ASSERT_EQ(build.state.channelLayers.size(), 3u);
    const Graphics::ChannelLayerRenderDefinition& layer = build.state.channelLayers[0];
    EXPECT_EQ(layer.transitionKind, 9);
    EXPECT_EQ(layer.transitionDirection, 1);
    EXPECT_FALSE(layer.transitionSwipeIn);
    EXPECT_EQ(layer.transitionColor, 0x80FF0000u);
    EXPECT_EQ(layer.transitionSwitchPoint, 0.25);
    // Without a resolved clip the stinger point follows the transition's switch point, here 0.25.
    EXPECT_EQ(layer.stingerPoint, 0.25);
    EXPECT_EQ(layer.transitionEffect.shaderPreset, 7);
    EXPECT_EQ(layer.transitionEffect.pageColor, 0xFF00FF00u);
    EXPECT_EQ(layer.transitionEffect.moveSettings.scaleType, 1u);
    EXPECT_EQ(build.state.channelLayers[1].layerId, L"layer-cut");
    EXPECT_EQ(build.state.channelLayers[1].transitionKind, 1);
    // The cut layer was copied with a duration of 640, yet a transition of kind 1 is given no
    // duration.
    EXPECT_EQ(build.state.channelLayers[1].transitionDurationMs, 0);
    // The resolver's 0.9 wins over the 0.75 stored in the record, so its output is read after the
    // record's value.
    EXPECT_EQ(build.state.channelLayers[2].stingerPoint, 0.9);
    EXPECT_EQ(resolvedDuration, 640u);
}

TEST(RenderStateBuildChannelsTest, MultiviewsListTheirScenesAndExistingSources)
{
    Core::DomainSnapshot copy = ActiveWorkspace();
    copy.scenes = {Scene(L"s1"), Scene(L"s2")};
    copy.source_definitions = {Source(L"src-b", 2), Source(L"src-a", 2)};
    const auto multiview = [](std::wstring id, std::int64_t order) {
        Core::MultiviewRecord record;
        record.id = std::move(id);
        record.collection_id = L"col";
        // Reads `record.id` because the parameter `id` has already been moved from.
        record.name = L"View " + record.id;
        record.display_order = order;
        record.scene_selection_mode = 3;
        record.grid_mode = 4;
        record.show_program = false;
        // Scenes and sources are listed in reverse id order with equal numbers, so sources can be
        // put in order by id alone. "gone" has no source definition and has to disappear from the
        // view.
        record.scenes = {{L"s2", 1}, {L"s1", 1}};
        record.sources = {{L"src-b", 0}, {L"gone", 0}, {L"src-a", 0}};
        return record;
    };
    // "mv-first" leads through its lower order, and the two at order 1 are separated by id, which
    // leaves "mv-b" at index 2.
    copy.multiviews = {multiview(L"mv-b", 1), multiview(L"mv-a", 1), multiview(L"mv-first", 0)};

    Build build;
    ASSERT_TRUE(build.Run(copy).Succeeded());
    ASSERT_EQ(build.state.multiviews.size(), 3u);
    EXPECT_EQ(build.state.multiviews[0].id, L"mv-first");
    EXPECT_EQ(build.state.multiviews[1].id, L"mv-a");
    const Graphics::MultiviewRenderDefinition& view = build.state.multiviews[2];
    EXPECT_EQ(view.id, L"mv-b");
    EXPECT_EQ(view.name, L"View mv-b");
    EXPECT_EQ(view.collectionId, L"col");
    EXPECT_EQ(view.gridMode, 4);
    EXPECT_FALSE(view.showProgram);
    // The record leaves this flag at its default, in contrast to `show_program`, which is cleared
    // explicitly.
    EXPECT_TRUE(view.showPreview);
    ASSERT_EQ(view.sources.size(), 2u);
    EXPECT_EQ(view.sources[0].sourceId, L"src-a");
    // The multiview entry holds no name, so this text has to come from the source definition.
    EXPECT_EQ(view.sources[0].sourceName, L"Name src-a");
    EXPECT_EQ(view.sources[1].sourceId, L"src-b");
    ASSERT_EQ(view.scenes.size(), 2u);
    // Checks just that the orders do not decrease. Both scenes were given the same number, and
    // which of them comes first is left open.
    EXPECT_LE(view.scenes[0].displayOrder, view.scenes[1].displayOrder);
}

} // namespace
