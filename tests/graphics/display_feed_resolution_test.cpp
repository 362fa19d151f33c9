/*
 * Checks how a feed descriptor is resolved against a scene state, and how an output's render state
 * is taken from the feed it captures. The tests start from one shared state, change a flag or an
 * entry and resolve again, so later expectations in a test depend on the changes made before them.
 * The feed kind selects the rule: some kinds look up a scene, source, multiview or layer, others
 * accept the given id.
 */
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/OutputFrameDescription.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using Orvex::Tests::Graphics::ThrownBy;

SceneRenderScene Scene(std::wstring id, std::wstring layout, int visibleItems, int hiddenItems = 0)
{
    SceneRenderScene scene;
    scene.id = std::move(id);
    scene.layoutId = std::move(layout);
    // Visible items come first: counts of 2 and 1 give i0 and i1 visible and i2 hidden.
    for (int index = 0; index < visibleItems + hiddenItems; ++index)
    {
        SceneRenderItem& item = scene.items.emplace_back();
        item.id = L"i" + std::to_wstring(index);
        item.visible = index < visibleItems;
    }
    return scene;
}

// The tests edit scenes by position, so the order prog, prev, only2, holder must stay.
SceneRenderState FeedState()
{
    SceneRenderState state;
    state.generation = 42;
    state.layoutId = L"L1";
    state.programSceneId = L"prog";
    state.previewSceneId = L"prev";
    state.collectionId = L"col";
    state.scenes.push_back(Scene(L"prog", L"L1", 2, 1));
    state.scenes.push_back(Scene(L"prev", L"L1", 3));
    state.scenes.push_back(Scene(L"only2", L"L2", 1));
    state.scenes.push_back(Scene(L"holder", L"L1", 0));
    // The group is tied both ways: the item names the source, and the source names the scene and
    // the item. Removing the item breaks the link.
    SceneRenderItem& groupItem = state.scenes.Edit(3).items.emplace_back();
    groupItem.id = L"gi";
    groupItem.sourceId = L"grp";
    SceneRenderSource plain;
    plain.id = L"cam";
    state.sources.push_back(plain);
    SceneRenderSource group;
    group.id = L"grp";
    group.sourceType = 15;
    group.referenceSceneId = L"holder";
    group.referenceItemId = L"gi";
    state.sources.push_back(group);
    return state;
}

DisplayFeedDescriptor Feed(std::uint32_t kind)
{
    DisplayFeedDescriptor feed;
    feed.kind = kind;
    return feed;
}

TEST(DisplayFeedResolution, SceneFeeds)
{
    SceneRenderState state = FeedState();
    DisplayRenderState result = ResolveDisplayFeed(Feed(1), state);
    EXPECT_TRUE(result.Resolved);
    EXPECT_EQ(result.SceneId, L"prog");
    EXPECT_EQ(result.StateRevision, 42u);
    EXPECT_EQ(result.VisibleItemCount, 2u);
    // Kind 1 gives the program scene until one of two flags is set. The first is cleared again
    // before the second is set, which shows that either suffices.
    state.separatePreviewScene = true;
    EXPECT_EQ(ResolveDisplayFeed(Feed(1), state).SceneId, L"prev");
    state.separatePreviewScene = false;
    state.studioMode = true;
    EXPECT_EQ(ResolveDisplayFeed(Feed(1), state).SceneId, L"prev");
    EXPECT_EQ(ResolveDisplayFeed(Feed(2), state).SceneId, L"prog");

    DisplayFeedDescriptor scene = Feed(3);
    scene.sceneId = L"only2";
    EXPECT_FALSE(ResolveDisplayFeed(scene, state).Resolved); // not in the active layout
    // Without a layout of its own the feed is searched in the state's layout L1; naming L2 finds
    // the scene.
    scene.layoutId = L"L2";
    result = ResolveDisplayFeed(scene, state);
    EXPECT_TRUE(result.Resolved);
    EXPECT_EQ(result.LayoutId, L"L2");
    // With no layout on either side the scene is found by its id alone.
    state.layoutId.clear();
    scene.layoutId.clear();
    EXPECT_TRUE(ResolveDisplayFeed(scene, state).Resolved);
    EXPECT_FALSE(ResolveDisplayFeed(Feed(0), state).Resolved);
    EXPECT_FALSE(ResolveDisplayFeed(Feed(14), state).Resolved);
    // An unresolved result still reports the kind it was asked for.
    EXPECT_EQ(ResolveDisplayFeed(Feed(14), state).FeedKind, 14u);
}

TEST(DisplayFeedResolution, SourceReplayScopeAndDesignerFeeds)
{
    SceneRenderState state = FeedState();
    DisplayFeedDescriptor source = Feed(4);
    source.sourceId = L"cam";
    EXPECT_TRUE(ResolveDisplayFeed(source, state).Resolved);
    source.sourceId = L"grp";
    EXPECT_TRUE(ResolveDisplayFeed(source, state).Resolved);
    state.scenes.Edit(3).items.clear();
    EXPECT_FALSE(ResolveDisplayFeed(source, state).Resolved); // the group item was removed
    source.sourceId = L"missing";
    EXPECT_FALSE(ResolveDisplayFeed(source, state).Resolved);

    DisplayFeedDescriptor replay = Feed(6);
    // An id that names no replay feed falls back to the program replay, while the channel id below
    // is passed through.
    replay.sourceId = L"camera";
    EXPECT_EQ(ResolveDisplayFeed(replay, state).SourceId, L"__orvex_replay_program");
    replay.sourceId = L"__orvex_replay_channel_a";
    EXPECT_EQ(ResolveDisplayFeed(replay, state).SourceId, L"__orvex_replay_channel_a");

    DisplayFeedDescriptor scope = Feed(7);
    scope.sourceId = L"rgb-parade";
    DisplayRenderState result = ResolveDisplayFeed(scope, state);
    EXPECT_EQ(result.SourceId, L"ParadeRgb");
    // The scope follows the preview scene even here, where kind 1 would give prog.
    EXPECT_EQ(result.SceneId, L"prev");

    // These kinds need an id but do not look it up, so a made-up one resolves.
    for (std::uint32_t kind : {8u, 13u})
    {
        DisplayFeedDescriptor given = Feed(kind);
        EXPECT_FALSE(ResolveDisplayFeed(given, state).Resolved);
        given.sourceId = L"not-looked-up";
        EXPECT_TRUE(ResolveDisplayFeed(given, state).Resolved);
    }
    result = ResolveDisplayFeed(Feed(12), state);
    EXPECT_TRUE(result.Resolved);
    EXPECT_TRUE(result.LayoutId.empty());
}

TEST(DisplayFeedResolution, MultiviewsChannelLayersAndTransitionPreviews)
{
    SceneRenderState state = FeedState();
    MultiviewRenderDefinition foreign;
    foreign.id = L"a";
    foreign.collectionId = L"other";
    foreign.displayOrder = -5;
    MultiviewRenderDefinition late;
    late.id = L"c";
    late.collectionId = L"col";
    late.displayOrder = 3;
    MultiviewRenderDefinition best;
    best.id = L"b";
    best.collectionId = L"col";
    best.displayOrder = 3;
    best.scenes = {{L"gone", 0}};
    // The foreign collection is passed over despite its order of -5. The other two tie at 3, and
    // the smaller id b wins although c is listed first.
    state.multiviews = {foreign, late, best};
    DisplayRenderState result = ResolveDisplayFeed(Feed(5), state);
    EXPECT_TRUE(result.Resolved);
    EXPECT_EQ(result.MultiviewId, L"b");
    // The one scene it names does not exist, so none is counted.
    EXPECT_EQ(result.SceneCount, 0u);
    // Lookup by id does not ask for the collection.
    EXPECT_EQ(FindMultiview(state, L"a")->id, L"a");
    EXPECT_EQ(FindMultiview(state, L"zz"), nullptr);

    ChannelLayerRenderDefinition layer;
    layer.layerId = L"lay";
    layer.channelId = L"ch";
    layer.kind = ChannelLayerRenderKind::Underlay;
    state.channelLayers.push_back(layer);
    DisplayFeedDescriptor under = Feed(10);
    // For channel layers the layout id carries the channel's id.
    under.layoutId = L"ch";
    under.channelLayerId = L"lay";
    result = ResolveDisplayFeed(under, state);
    EXPECT_TRUE(result.Resolved);
    EXPECT_EQ(result.LayoutId, L"ch");
    DisplayFeedDescriptor over = under;
    over.kind = 9;
    EXPECT_FALSE(ResolveDisplayFeed(over, state).Resolved);

    // The same scene at both ends of the transition is counted once.
    state.transition.fromSceneId = L"prev";
    state.transition.toSceneId = L"prev";
    result = ResolveDisplayFeed(Feed(11), state);
    EXPECT_EQ(result.SceneCount, 1u);
    state.transition.fromSceneId = L"gone";
    state.transition.toSceneId = L"prog";
    result = ResolveDisplayFeed(Feed(11), state);
    EXPECT_EQ(result.SceneId, L"prog");
    EXPECT_EQ(result.SceneCount, 1u);
    state.transition.fromSceneId = L"prev";
    result = ResolveDisplayFeed(Feed(11), state);
    EXPECT_EQ(result.SceneCount, 2u);
    // Three visible items in prev and two in prog.
    EXPECT_EQ(result.VisibleItemCount, 5u);
}

TEST(OutputFeedRenderState, ContractsOfTheCapturedFeed)
{
    SceneRenderState state = FeedState();
    state.canvasWidth = 1920;
    state.canvasHeight = 1080;
    state.scenes.Edit(2).width = 720;
    state.scenes.Edit(2).colorProfile = {4, 3, 1, 1};
    GraphicsOutputFrameRequest request;
    request.feed.kind = 12;
    EXPECT_EQ(ThrownBy([&] { ResolveOutputFeedRenderState(state, request); }).message,
              "The output designer render contract is unavailable.");
    // A designer feed needs a valid designer state, except for an analysis capture, which keeps
    // the canvas size.
    request.analysisCapture = true;
    EXPECT_EQ(ResolveOutputFeedRenderState(state, request).canvasWidth, 1920u);
    request.analysisCapture = false;
    state.motionDesigner.valid = true;
    state.motionDesigner.surfaceWidth = 800;
    EXPECT_EQ(ResolveOutputFeedRenderState(state, request).canvasWidth, 800u);

    request.feed.kind = 3;
    request.feed.layoutId = L"L2";
    request.feed.sceneId = L"only2";
    SceneRenderState other = ResolveOutputFeedRenderState(state, request);
    EXPECT_EQ(other.layoutId, L"L2");
    EXPECT_EQ(other.canvasWidth, 720u);
    EXPECT_EQ(other.colorProfile.pixelFormat, 4u);

    request.feed.kind = 8;
    // No scene uses L9, so there is no layout to render in even though this kind accepts the
    // source id as given.
    request.feed.layoutId = L"L9";
    request.feed.sourceId = L"x";
    EXPECT_EQ(ThrownBy([&] { ResolveOutputFeedRenderState(state, request); }).message,
              "The output feed has no resolved layout render contract.");
    request.feed.kind = 3;
    EXPECT_EQ(ResolveOutputFeedRenderState(state, request).layoutId, L"L1"); // unresolved: unchanged
}

} // namespace
