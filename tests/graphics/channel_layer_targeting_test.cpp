/*
 * Checks how a channel layer is narrowed to the program scene it is drawn over, and when a change
 * in its shown scenes starts a visibility transition. The first test sends one half-finished swap
 * through ChannelLayerForTargetScene for several targets and looks at the scenes and the
 * transition that remain. The second hands pairs of a previous and a current layer to
 * ResolveChannelVisibilityTransitionStart, which returns no start when there is nothing to
 * animate.
 */
#include "runtime/graphics/composition/ChannelLayerTargeting.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using Ids = std::vector<std::wstring>;

ChannelLayerRenderDefinition SwapLayer()
{
    ChannelLayerRenderDefinition layer;
    // C takes no part in the swap from A to B, so its presence in a result tells whether the list
    // was cut down to the transition's scenes or merely filtered.
    layer.sceneIds = {L"A", L"C", L"B"};
    // Channel scene A is not shown over program scene s1; B not over s2; both not over s3.
    layer.sceneExclusions = {{L"s1", L"A"}, {L"s2", L"B"}, {L"s3", L"A"}, {L"s3", L"B"}};
    layer.visibilityTransition.active = true;
    layer.visibilityTransition.kind = 3;
    layer.visibilityTransition.fromItemIds = {L"A"};
    layer.visibilityTransition.toItemIds = {L"B"};
    return layer;
}

TEST(ChannelLayerTargeting, ExclusionsFollowTheTargetScene)
{
    const ChannelLayerRenderDefinition layer = SwapLayer();
    EXPECT_FALSE(IsChannelItemExcluded(layer, L"A", L""));
    EXPECT_TRUE(IsChannelItemExcluded(layer, L"A", L"s1"));
    EXPECT_FALSE(IsChannelItemExcluded(layer, L"s1", L"A")); // the pair is read by meaning, not position
    EXPECT_FALSE(IsChannelItemExcluded(layer, L"", L"s1"));

    // An empty target matches no exclusion, so the scenes and the running swap come back as they
    // were.
    const ChannelLayerRenderDefinition unchanged = ChannelLayerForTargetScene(layer, L"");
    EXPECT_EQ(unchanged.sceneIds, (Ids{L"A", L"C", L"B"}));
    EXPECT_TRUE(unchanged.visibilityTransition.active);

    // Over s3 both sides of the swap are excluded, so the transition is switched off and its kind
    // goes from 3 back to 1. C is not shown either.
    const ChannelLayerRenderDefinition both = ChannelLayerForTargetScene(layer, L"s3");
    EXPECT_EQ(both.sceneIds, (Ids{}));
    EXPECT_FALSE(both.visibilityTransition.active);
    EXPECT_EQ(both.visibilityTransition.kind, 1);

    // Over s1 the outgoing A drops out, which turns the swap into a plain show of B.
    const ChannelLayerRenderDefinition showB = ChannelLayerForTargetScene(layer, L"s1");
    EXPECT_TRUE(showB.visibilityTransition.active);
    EXPECT_TRUE(showB.visibilityTransition.show);
    EXPECT_EQ(showB.sceneIds, (Ids{L"B"}));

    ChannelLayerRenderDefinition hiding = layer;
    // Set to true first, so that the false below must come from the call. Over s2 the incoming B
    // drops out and hiding A is left.
    hiding.visibilityTransition.show = true;
    const ChannelLayerRenderDefinition hideA = ChannelLayerForTargetScene(hiding, L"s2");
    EXPECT_FALSE(hideA.visibilityTransition.show);
    EXPECT_EQ(hideA.sceneIds, (Ids{L"A"}));

    ChannelLayerRenderDefinition plain = layer;
    plain.visibilityTransition.active = false;
    EXPECT_EQ(ChannelLayerForTargetScene(plain, L"s1").sceneIds, (Ids{L"C", L"B"}));
}

TEST(ChannelLayerTargeting, TransitionStartsWhenTheShownSetChanges)
{
    ChannelLayerRenderDefinition previous;
    previous.sceneIds = {L"A", L"B"};
    ChannelLayerRenderDefinition current = previous;
    current.sceneIds = {L"B", L"A"};
    current.transitionKind = 7;
    current.transitionDurationMs = 400;
    // The same scenes in another order count as no change.
    EXPECT_FALSE(ResolveChannelVisibilityTransitionStart(&previous, current).has_value());

    ChannelLayerSceneTransitionDefinition perScene;
    perScene.sceneId = L"N";
    perScene.inTransition.kind = 4;
    perScene.inTransition.transitionId = L"in";
    perScene.outTransition.kind = 6;
    perScene.outTransition.transitionId = L"out";

    ChannelLayerRenderDefinition fresh = current;
    fresh.sceneIds = {L"N"};
    fresh.sceneTransitions = {perScene};
    // A null previous layer counts as showing nothing. N is the one scene added, so its own kind 4
    // wins over the layer's 7.
    std::optional<SceneRenderVisibilityTransitionStart> start = ResolveChannelVisibilityTransitionStart(nullptr, fresh);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->transitionId, L"in");
    EXPECT_EQ(start->kind, 4);

    // With two scenes added no single scene decides, so the layer's kind and duration apply.
    fresh.sceneIds = {L"N", L"M"};
    start = ResolveChannelVisibilityTransitionStart(nullptr, fresh);
    EXPECT_TRUE(start->show);
    EXPECT_EQ(start->kind, 7);
    EXPECT_EQ(start->durationMs, 400);

    ChannelLayerRenderDefinition before = fresh;
    before.sceneIds = {L"N"};
    ChannelLayerRenderDefinition emptied = current;
    emptied.sceneIds = {};
    // The outgoing settings come from the previous layer, as the emptied one has no scene
    // transitions.
    start = ResolveChannelVisibilityTransitionStart(&before, emptied);
    EXPECT_EQ(start->transitionId, L"out");
    before.sceneTransitions.clear();
    start = ResolveChannelVisibilityTransitionStart(&before, emptied);
    EXPECT_FALSE(start->show);
    EXPECT_EQ(start->kind, 7);

    // One added and one removed: the added scene's own start.
    ChannelLayerRenderDefinition swapped = fresh;
    swapped.sceneIds = {L"N"};
    ChannelLayerRenderDefinition old = current;
    old.sceneIds = {L"O"};
    start = ResolveChannelVisibilityTransitionStart(&old, swapped);
    EXPECT_EQ(start->transitionId, L"in");
}

} // namespace
