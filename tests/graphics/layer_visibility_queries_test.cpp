/*
 * Checks the questions asked when one scene state is to replace another, and the step that marks
 * channel layers for a transition. A channel layer is identified by kind, layout and layer id;
 * PrepareSceneVisibilityTransitions matches layers of the committed and the candidate state that
 * way and writes the starts into the candidate. The guest screen queries compare placements within
 * one collection, program scene and layout, and gather the frame sources shown around the guest
 * item. The last tests walk item parents and nested scenes, where missing links, loops and great
 * depth must not trap the walk.
 */
#include "runtime/graphics/LayerVisibilityTransitions.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::PlacedItem;
using Orvex::Tests::Graphics::Scene;
using Orvex::Tests::Graphics::Source;
using Orvex::Tests::Graphics::StateWith;

// The scene ids are what the comparison of two states looks at. The kind 2 and the 300 ms set here
// are the values a prepared start has to carry over.
ChannelLayerRenderDefinition Layer(ChannelLayerRenderKind kind, std::wstring layoutId, std::wstring layerId,
                                   std::vector<std::wstring> sceneIds)
{
    ChannelLayerRenderDefinition layer;
    layer.kind = kind;
    layer.layoutId = std::move(layoutId);
    layer.layerId = std::move(layerId);
    layer.sceneIds = std::move(sceneIds);
    layer.transitionKind = 2;
    layer.transitionDurationMs = 300;
    return layer;
}

SceneRenderSource MotionSource(std::wstring id)
{
    SceneRenderSource source = Source(std::move(id));
    SceneRenderFilterNode node;
    // This filter node is what makes the source count as one with motion; a source from Source
    // alone is passed over.
    node.nodeKind = L"orvex_dynamic_motion";
    source.filters.push_back(node);
    return source;
}

SceneRenderSource SceneSource(std::wstring id, std::wstring sceneId)
{
    SceneRenderSource source = Source(std::move(id));
    // Makes the source show a whole scene, which is the link the motion search follows from one
    // scene into the next.
    source.displayedSceneId = std::move(sceneId);
    return source;
}

// Scene, route and item together say where the guest appears. Changing the route alone is enough
// for the outgoing frame query to return nothing, as a later test does with M.
GuestScreenRenderPlacement Placement()
{
    GuestScreenRenderPlacement placement;
    placement.sceneId = L"main";
    placement.routeText = L"L";
    placement.itemId = L"guest";
    return placement;
}

TEST(LayerVisibilityQueries, ChannelLayerKeysTellKindLayoutAndLayerApart)
{
    // The kind is part of the key, so an underlay and an overlay with the same layout and id don't
    // share a transition.
    EXPECT_EQ(ChannelLayerTransitionKey(ChannelLayerRenderKind::Underlay, L"L", L"a"), L"underlay:L:a");
    EXPECT_EQ(ChannelLayerTransitionKey(ChannelLayerRenderKind::Overlay, L"L", L"a"), L"overlay:L:a");
    // A kind other than the two named ones is keyed as an overlay, and an empty layout keeps its
    // place between the colons.
    EXPECT_EQ(ChannelLayerTransitionKey(static_cast<ChannelLayerRenderKind>(7), L"", L"b"), L"overlay::b");
    EXPECT_EQ(SpotlightLeavingItemPrefix(12), L"spotlight-out:12:");
    EXPECT_EQ(GuestScreenRetentionKey(L"cam"), std::wstring(L"\x1F") + L"guest-screen-out:cam");
}

TEST(LayerVisibilityQueries, FindsChannelLayerDefinitionByKindLayoutAndLayer)
{
    // The first and last entries agree in kind, layout and id, and the lookup returns the earlier
    // one, so the order of channelLayers decides between duplicates. The two between them differ
    // from it in one part each.
    SceneRenderState state = StateWith({}, {});
    state.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"a", {L"first"}));
    state.channelLayers.push_back(Layer(ChannelLayerRenderKind::Underlay, L"L", L"a", {L"under"}));
    state.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"M", L"a", {L"other layout"}));
    state.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"a", {L"second"}));

    const ChannelLayerRenderDefinition* overlay =
        FindChannelLayerDefinition(state, ChannelLayerRenderKind::Overlay, L"L", L"a");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->sceneIds, std::vector<std::wstring>{L"first"});
    const ChannelLayerRenderDefinition* underlay =
        FindChannelLayerDefinition(state, ChannelLayerRenderKind::Underlay, L"L", L"a");
    ASSERT_NE(underlay, nullptr);
    EXPECT_EQ(underlay->sceneIds, std::vector<std::wstring>{L"under"});
    const ChannelLayerRenderDefinition* otherLayout =
        FindChannelLayerDefinition(state, ChannelLayerRenderKind::Overlay, L"M", L"a");
    ASSERT_NE(otherLayout, nullptr);
    EXPECT_EQ(otherLayout->sceneIds, std::vector<std::wstring>{L"other layout"});
    EXPECT_EQ(FindChannelLayerDefinition(state, ChannelLayerRenderKind::Overlay, L"L", L"b"), nullptr);
}

TEST(LayerVisibilityQueries, GuestScreenChangeOnlyWithinOneContext)
{
    struct Case
    {
        const char* name;
        bool placedBefore;
        bool placedAfter;
        std::wstring collection;
        std::wstring program;
        std::wstring layout;
        // True when the guest appears, false when it disappears, and empty when there is no change
        // to show.
        std::optional<bool> expected;
    };
    // The last three rows place a guest just as the first one does but change one part of the
    // context each, so their empty result is due to the context alone.
    const std::vector<Case> cases = {
        {"appears", false, true, L"c", L"main", L"L", true},
        {"disappears", true, false, L"c", L"main", L"L", false},
        {"stays", true, true, L"c", L"main", L"L", std::nullopt},
        {"never there", false, false, L"c", L"main", L"L", std::nullopt},
        {"other collection", false, true, L"d", L"main", L"L", std::nullopt},
        {"other program scene", false, true, L"c", L"other", L"L", std::nullopt},
        {"other layout", false, true, L"c", L"main", L"M", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SceneRenderState committed = StateWith({}, {});
        committed.collectionId = L"c";
        if (c.placedBefore)
        {
            committed.guestScreenPlacement = Placement();
        }
        SceneRenderState next = committed;
        // The copy may bring the committed guest along. Without this reset the "disappears" row
        // would still have one in the next state.
        next.guestScreenPlacement.reset();
        if (c.placedAfter)
        {
            next.guestScreenPlacement = Placement();
        }
        next.collectionId = c.collection;
        next.programSceneId = c.program;
        next.layoutId = c.layout;
        EXPECT_EQ(FindGuestScreenVisibilityChange(committed, next), c.expected) << c.name;
    }
}

TEST(LayerVisibilityQueries, PresetSelectionsKeepTheFirstStateOfAGroup)
{
    SceneRenderState state = StateWith({}, {});
    MultilayerPresetRenderState preset;
    preset.targetId = L"main";
    preset.presetId = L"group";
    preset.selection = L"wide";
    state.multilayerPresets.push_back(preset);
    // The same object is pushed again, so "group" is listed twice, with "wide" ahead of "close".
    // The third push changes only the id and keeps "close".
    preset.selection = L"close";
    state.multilayerPresets.push_back(preset);
    preset.presetId = L"other";
    state.multilayerPresets.push_back(preset);

    const std::map<std::wstring, std::wstring> expected = {{L"group", L"wide"}, {L"other", L"close"}};
    EXPECT_EQ(CurrentMultilayerPresetSelections(state), expected);
}

TEST(LayerVisibilityQueries, PreparedChannelStartsCarryOutgoingAndIncomingScenes)
{
    SceneRenderState committed = StateWith({}, {});
    committed.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"changed", {L"a"}));
    committed.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"reordered", {L"a", L"b"}));
    // Committed as an overlay only. The candidate lists the same id and scene as an underlay
    // instead.
    committed.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"underlay twin", {L"x"}));

    // Starting from a copy keeps the rest of the two states equal, so only the layers can cause a
    // start.
    SceneRenderState candidate = committed;
    candidate.channelLayers.clear();
    candidate.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"changed", {L"b"}));
    candidate.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"reordered", {L"b", L"a"}));
    candidate.channelLayers.push_back(Layer(ChannelLayerRenderKind::Overlay, L"L", L"new", {L"n"}));
    // Same layer id as a committed overlay, but an underlay: a layer of its own.
    candidate.channelLayers.push_back(Layer(ChannelLayerRenderKind::Underlay, L"L", L"underlay twin", {L"x"}));

    PrepareSceneVisibilityTransitions(committed, candidate);

    // The indices follow the order of the pushes above: 0 changed, 1 reordered, 2 new, 3 the
    // underlay twin.
    const auto& changed = candidate.channelLayers[0].transitionStart;
    ASSERT_TRUE(changed.has_value());
    // The committed state already has this layer, so its outgoing scenes are known and the start
    // is not pending.
    EXPECT_FALSE(changed->startPending);
    EXPECT_EQ(changed->fromItemIds, std::vector<std::wstring>{L"a"});
    EXPECT_EQ(changed->toItemIds, std::vector<std::wstring>{L"b"});
    EXPECT_EQ(changed->kind, 2);
    EXPECT_EQ(changed->durationMs, 300);

    EXPECT_FALSE(candidate.channelLayers[1].transitionStart.has_value()) << "same scenes in another order";

    const auto& fresh = candidate.channelLayers[2].transitionStart;
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(fresh->startPending) << "a layer the committed state lacks starts from an absent layer";
    EXPECT_TRUE(fresh->fromItemIds.empty());
    EXPECT_EQ(fresh->toItemIds, std::vector<std::wstring>{L"n"});

    // If the kind were left out of the match, scene x would be found on both sides and no start
    // would be set.
    const auto& twin = candidate.channelLayers[3].transitionStart;
    ASSERT_TRUE(twin.has_value());
    EXPECT_TRUE(twin->startPending);
    EXPECT_TRUE(twin->fromItemIds.empty());

    EXPECT_FALSE(committed.channelLayers[0].transitionStart.has_value()) << "the committed state is only read";
}

// Holds a committed state without a guest, whose main scene has one item for each reason to be
// collected or left out.
class GuestScreenOutgoingFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneRenderSource camera = Source(L"camera");
        SceneRenderSource relay = Source(L"relay");
        // Frames of this source go by another name than its id, so the query has to report
        // relay-frames and not relay.
        relay.frameSourceId = L"relay-frames";
        committed = StateWith({camera, relay, Source(L"guest-source"), Source(L"hidden-source")},
                              {Scene(L"main", {PlacedItem(L"cam", L"camera", 0, 0, 0),
                                               PlacedItem(L"rel", L"relay", 1, 0, 0),
                                               PlacedItem(L"guest", L"guest-source", 2, 0, 0),
                                               PlacedItem(L"hid", L"hidden-source", 3, 0, 0),
                                               PlacedItem(L"orphan", L"missing-source", 4, 0, 0)}),
                               Scene(L"other", {PlacedItem(L"o", L"camera", 0, 0, 0)})});
        committed.collectionId = L"c";
        // Index 3 is the item "hid" in the list above. An item added ahead of it would take the
        // flag instead, and the hidden case would no longer be covered.
        committed.scenes.Edit(0).items[3].visible = false;
    }

    SceneRenderState committed;
};

TEST_F(GuestScreenOutgoingFrames, CollectsTheFrameSourcesAroundTheGuestItem)
{
    // Two of the five items remain: "guest" is the placement's own item, "hid" is not visible, and
    // "orphan" names a source the state does not have.
    const std::set<std::wstring> expected = {L"camera", L"relay-frames"};
    EXPECT_EQ(CollectGuestScreenOutgoingContentFrames(committed, Placement(), L"c", L"main"), expected);
}

TEST_F(GuestScreenOutgoingFrames, CollectsNothingOutsideTheContextOrWhileAGuestShows)
{
    EXPECT_TRUE(CollectGuestScreenOutgoingContentFrames(committed, Placement(), L"d", L"main").empty());
    // The scene "other" does hold a camera item, so the empty set comes from the scene mismatch
    // and not from a scene with nothing in it.
    EXPECT_TRUE(CollectGuestScreenOutgoingContentFrames(committed, Placement(), L"c", L"other").empty());
    GuestScreenRenderPlacement otherLayout = Placement();
    otherLayout.routeText = L"M";
    EXPECT_TRUE(CollectGuestScreenOutgoingContentFrames(committed, otherLayout, L"c", L"main").empty());
    // With a guest already committed the set is empty, although the rest of the context matches.
    committed.guestScreenPlacement = Placement();
    EXPECT_TRUE(CollectGuestScreenOutgoingContentFrames(committed, Placement(), L"c", L"main").empty());
}

TEST(LayerVisibilityQueries, EffectivelyVisibleItemsNeedAVisibleChainToTheTop)
{
    std::vector<SceneRenderItem> items;
    const auto add = [&items](std::wstring id, std::wstring parent, bool visible) {
        SceneRenderItem item = PlacedItem(std::move(id), L"s", 0, 0, 0);
        item.parentGroupItemId = std::move(parent);
        item.visible = visible;
        items.push_back(item);
    };
    add(L"top", L"", true);
    add(L"group", L"", true);
    add(L"child", L"group", true);
    // Takes two steps up, over child and group, to an item with an empty parent, which is the top.
    add(L"grandchild", L"child", true);
    add(L"hiddenGroup", L"", false);
    add(L"underHidden", L"hiddenGroup", true);
    // A parent id that no item has is not a top, so the item counts as not visible in spite of its
    // own flag.
    add(L"orphan", L"gone", true);
    // Each of these two is the other's parent, so the chain does not reach a top. The walk has to
    // notice the loop and stop, also for "self", which is its own parent.
    add(L"loopA", L"loopB", true);
    add(L"loopB", L"loopA", true);
    add(L"self", L"self", true);
    add(L"hidden", L"", false);

    const std::unordered_set<std::wstring> expected = {L"top", L"group", L"child", L"grandchild"};
    EXPECT_EQ(EffectivelyVisibleItemIds(Scene(L"s", items)), expected);
}

TEST(LayerVisibilityQueries, MotionSourcesAreFoundThroughVisibleItemsNestedScenesAndGroups)
{
    SceneRenderSource group = Source(L"group", 85);
    SceneRenderItem groupItem = PlacedItem(L"g", L"group", 2, 0, 0);
    SceneRenderItem member = PlacedItem(L"member", L"in-group", 0, 0, 0);
    // Puts the item into the group item g. Both are visible, so its motion source is expected in
    // the result.
    member.parentGroupItemId = L"g";
    SceneRenderItem faded = PlacedItem(L"faded", L"transparent", 3, 0, 0);
    // The visible flag stays on, but with an opacity of 0 the source is left out just like that of
    // the hidden item.
    faded.opacity = 0.0;
    SceneRenderItem hidden = PlacedItem(L"hidden", L"invisible", 4, 0, 0);
    hidden.visible = false;

    // Has the same id as the scene added last but belongs to layout M, and it comes first in the
    // state. A search by id alone would stop here and report wrong-layout-motion.
    SceneRenderScene nestedOther = Scene(L"nested", {PlacedItem(L"n", L"nested-motion", 0, 0, 0)});
    nestedOther.layoutId = L"M";
    nestedOther.items[0].sourceId = L"wrong-layout-motion";
    const SceneRenderState state =
        StateWith({MotionSource(L"direct"), MotionSource(L"nested-motion"), MotionSource(L"wrong-layout-motion"),
                   MotionSource(L"in-group"), MotionSource(L"transparent"), MotionSource(L"invisible"),
                   Source(L"plain"), SceneSource(L"scene-source", L"nested"), group},
                  {Scene(L"main", {PlacedItem(L"d", L"direct", 0, 0, 0), PlacedItem(L"p", L"plain", 1, 0, 0),
                                   groupItem, member, faded, hidden, PlacedItem(L"s", L"scene-source", 5, 0, 0)}),
                   nestedOther, Scene(L"nested", {PlacedItem(L"n", L"nested-motion", 0, 0, 0)})});

    const std::unordered_set<std::wstring> expected = {L"direct", L"nested-motion", L"in-group"};
    EXPECT_EQ(VisibleMotionSources(state, L"main"), expected);
    // An empty or unknown scene id gives an empty set and not an error.
    EXPECT_TRUE(VisibleMotionSources(state, L"").empty());
    EXPECT_TRUE(VisibleMotionSources(state, L"no such scene").empty());
}

TEST(LayerVisibilityQueries, MotionSourceWalkStopsAt33LevelsAndOnScenesThatShowThemselves)
{
    // s0 shows s1 shows ... s40; every scene also has a motion source of its own.
    std::vector<SceneRenderSource> sources;
    std::vector<SceneRenderScene> scenes;
    constexpr int kLevels = 40;
    for (int level = 0; level <= kLevels; ++level)
    {
        const std::wstring n = std::to_wstring(level);
        sources.push_back(MotionSource(L"m" + n));
        std::vector<SceneRenderItem> items = {PlacedItem(L"i" + n, L"m" + n, 0, 0, 0)};
        // The last scene links no further, so no source asks for a scene s41 that does not exist.
        if (level < kLevels)
        {
            sources.push_back(SceneSource(L"show" + n, L"s" + std::to_wstring(level + 1)));
            items.push_back(PlacedItem(L"j" + n, L"show" + n, 1, 0, 0));
        }
        scenes.push_back(Scene(L"s" + n, items));
    }
    // The scene "loop" shows itself through this source. The walk must end there and still report
    // the motion source placed beside it.
    sources.push_back(SceneSource(L"self", L"loop"));
    sources.push_back(MotionSource(L"loop-motion"));
    scenes.push_back(Scene(L"loop", {PlacedItem(L"a", L"self", 0, 0, 0), PlacedItem(L"b", L"loop-motion", 1, 0, 0)}));
    const SceneRenderState state = StateWith(sources, scenes);

    const std::unordered_set<std::wstring> found = VisibleMotionSources(state, L"s0");
    // The scenes s0 to s32 make 33 levels with one motion source each, so m32 is the last one
    // found and m33 lies past the limit.
    EXPECT_EQ(found.size(), 33u);
    EXPECT_TRUE(found.contains(L"m32"));
    EXPECT_FALSE(found.contains(L"m33"));

    const std::unordered_set<std::wstring> expected = {L"loop-motion"};
    EXPECT_EQ(VisibleMotionSources(state, L"loop"), expected);
}

} // namespace
