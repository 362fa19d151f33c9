// What a refresh lays over its render state last: the per-source counters, the sources
// running under a preview id, and the browser runtimes and transition sounds of channel
// layers whose visibility changes.

#include "runtime/session/ChannelLayerVisibilityPreparation.h"
#include "runtime/session/RenderStateSourcePreviews.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using namespace Orvex::Native::Runtime;

// The counters start at zero unless a test gives them, and what is not set here (name, provider
// key, settings) keeps the defaults of a new render source.
Graphics::SceneRenderSource Source(std::wstring id, std::uint32_t showing = 0, std::uint32_t active = 0)
{
    Graphics::SceneRenderSource source;
    source.id = std::move(id);
    source.showing = showing;
    source.active = active;
    return source;
}

// The first entry of a repeated id wins, and a source already in the state counts as that first
// entry. Of the five recordings two join: cam is rendered already, the empty id is dropped, and
// the second rec-ann finds the one added before it, so its name stays Ann.
TEST(RenderStateSourcePreviews, EachGuestRecordingSourceJoinsOnceShownAndActive)
{
    Graphics::SceneRenderState state;
    // The counters 2 and 3 differ from the 1 and 1 that an added recording gets, so an overwrite
    // of this source would show in the checks.
    state.sources = {Source(L"cam", 2, 3)};
    AppendGuestRecordingRenderSources({{L"rec-ann", L"Ann"}, {L"cam", L"Desk"}, {L"", L"Nobody"}, {L"rec-x", L""},
                                       {L"rec-ann", L"Again"}},
                                      state);
    ASSERT_EQ(state.sources.size(), 3u);
    EXPECT_EQ(state.sources[0].showing, 2u) << "a source already rendered is left as it is";
    EXPECT_EQ(state.sources[0].name, L"");
    EXPECT_EQ(state.sources[1].id, L"rec-ann");
    EXPECT_EQ(state.sources[1].name, L"Ann");
    EXPECT_EQ(state.sources[1].showing, 1u);
    EXPECT_EQ(state.sources[1].active, 1u);
    EXPECT_EQ(state.sources[2].id, L"rec-x");
    // A missing name does not drop a recording as a missing id does; it gets this fixed text as
    // its name.
    EXPECT_EQ(state.sources[2].name, L"Guest session recording");
}

// The two maps are applied independently, so a source can take one counter from its map and keep
// the other. An entry of zero is a value and not an absence.
TEST(RenderStateSourcePreviews, CountersComeFromTheMapsAndAnAbsentIdKeepsItsValue)
{
    Graphics::SceneRenderState state;
    state.sources = {Source(L"a"), Source(L"b", 4, 5), Source(L"c", 6, 7)};
    // Source a is in both maps and goes from 0 and 0 to 2 and 3. Source b is in the second map
    // alone: showing stays 4 and active drops from 5 to 1. Source c is in the first alone: showing
    // drops from 6 to 0 and active stays 7.
    ApplyRenderSourceCountersAndPreviews({{L"a", 2}, {L"c", 0}}, {{L"a", 3}, {L"b", 1}}, {}, state);
    ASSERT_EQ(state.sources.size(), 3u);
    EXPECT_EQ(state.sources[0].showing, 2u);
    EXPECT_EQ(state.sources[0].active, 3u);
    EXPECT_EQ(state.sources[1].showing, 4u);
    EXPECT_EQ(state.sources[1].active, 1u);
    EXPECT_EQ(state.sources[2].showing, 0u);
    EXPECT_EQ(state.sources[2].active, 7u);
}

// A preview is appended behind the workspace's sources, provided that its id is still free. Both a
// source and an earlier preview take an id.
TEST(RenderStateSourcePreviews, APreviewIsDrawnUnderItsIdOnceAndNeverOverASource)
{
    Graphics::SceneRenderState state;
    Graphics::SceneRenderSource existing = Source(L"src");
    existing.providerKey = L"Image";
    state.sources = {existing};
    // A copy by value; the check at the end would see it change if the two states shared one
    // source list.
    const Graphics::SceneRenderState before = state;

    // The second entry meets the workspace's src and the third meets the first preview. Both are
    // dropped whole and nothing is merged, so src keeps its Image provider and preview-1 stays a
    // Video with its path.
    const std::vector<RenderSourcePreview> previews = {
        {L"preview-1", L"Video", 4, {{L"path", Core::SettingValue::Text(L"/clips/a.mp4")}}},
        {L"src", L"Video", 4, {}},
        {L"preview-1", L"Image", 2, {}},
    };
    // The counter map names preview-1 with 9, yet the drawn source must report 0.
    ApplyRenderSourceCountersAndPreviews({{L"preview-1", 9}}, {}, previews, state);
    ASSERT_EQ(state.sources.size(), 2u);
    EXPECT_EQ(state.sources[0].providerKey, L"Image");
    const Graphics::SceneRenderSource& drawn = state.sources[1];
    EXPECT_EQ(drawn.id, L"preview-1");
    // A preview brings no display name, so its id stands in for one.
    EXPECT_EQ(drawn.name, L"preview-1");
    EXPECT_EQ(drawn.providerKey, L"Video");
    EXPECT_EQ(drawn.sourceType, 4);
    // Counters are for the workspace's sources; a preview starts from the defaults.
    EXPECT_EQ(drawn.showing, 0u);
    ASSERT_EQ(drawn.settings.size(), 1u);
    EXPECT_EQ(drawn.settings[0].key, L"path");
    EXPECT_EQ(drawn.settings[0].textValue, L"/clips/a.mp4");
    // The state the refresh copied from is not touched.
    EXPECT_EQ(before.sources.size(), 1u);
}

// The size is fixed because it comes back in the test: the browser callback receives the layout's
// width and height as the size of the page.
Graphics::ChannelLayerRenderDefinition Layer(std::wstring id, std::wstring layout,
                                             Graphics::ChannelLayerRenderKind kind)
{
    Graphics::ChannelLayerRenderDefinition layer;
    layer.layerId = std::move(id);
    layer.layoutId = std::move(layout);
    layer.kind = kind;
    layer.layoutWidth = 1920;
    layer.layoutHeight = 1080;
    return layer;
}

// The items in from were shown before the change and those in to are shown after it; the
// difference between the two gives the item sounds. newLayer lands in startPending, which keeps a
// start from adding sounds.
Graphics::SceneRenderVisibilityTransitionStart Start(std::int32_t kind, std::int32_t durationMs, bool newLayer,
                                                     std::vector<std::wstring> from, std::vector<std::wstring> to)
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    start.kind = kind;
    start.durationMs = durationMs;
    start.startPending = newLayer;
    start.fromItemIds = std::move(from);
    start.toItemIds = std::move(to);
    return start;
}

// One preparation is called for layer after layer and carries its status and its sound keys from
// call to call, so the order of the calls below matters: l3 fails, and what l4 still does shows
// which part goes on.
TEST(ChannelLayerVisibilityPreparation, AFailedBrowserRuntimeStopsLaterRuntimesButNotTheSounds)
{
    struct Call
    {
        std::wstring key;
        std::uint32_t width;
        std::uint32_t height;
    };
    std::vector<Call> calls;
    ChannelLayerVisibilityPreparation preparation(
        L"lay",
        [&calls](const Graphics::SceneRenderVisibilityTransitionStart&, const std::wstring& key, std::uint32_t width,
                 std::uint32_t height)
        {
            calls.push_back({key, width, height});
            // The first page succeeds and the second fails, so a third entry in calls would mean
            // that a failure did not stop the pages after it.
            return calls.size() == 1 ? RuntimeOk() : MakeResult(RuntimeCode::Failed, L"no browser");
        });

    using Kind = Graphics::ChannelLayerRenderKind;
    // A new layer prepares its page but plays no sound.
    auto first = Start(10, 500, true, {}, {L"s1"});
    preparation(Layer(L"l1", L"lay", Kind::Overlay), first);
    // A browser transition without duration needs no page.
    auto instant = Start(10, 0, false, {}, {L"s2"});
    preparation(Layer(L"l2", L"lay", Kind::Underlay), instant);
    // Here s1 gives way to s3, which adds a sound going out and one going in beside the key of the
    // channel itself. The failed page does not take them away.
    auto failing = Start(10, 500, false, {L"s1"}, {L"s3"});
    preparation(Layer(L"l3", L"lay", Kind::Underlay), failing);
    // Comes after the failure: its page is no longer asked for, while its two sound keys are still
    // collected.
    auto later = Start(10, 500, false, {}, {L"s4"});
    preparation(Layer(L"l4", L"lay", Kind::Overlay), later);
    // Another layout's layer plays no sound of the active one.
    auto other = Start(2, 500, false, {}, {L"s5"});
    preparation(Layer(L"l5", L"other", Kind::Overlay), other);

    ASSERT_EQ(calls.size(), 2u);
    // The key joins the layout id, the layer kind as a number and the layer id. Overlay gives 1
    // and Underlay 2, so l1 becomes layer:lay:1:l1 and l3 becomes layer:lay:2:l3.
    EXPECT_EQ(calls[0].key, L"layer:lay:1:l1");
    EXPECT_EQ(calls[0].width, 1920u);
    EXPECT_EQ(calls[0].height, 1080u);
    EXPECT_EQ(calls[1].key, L"layer:lay:2:l3");
    EXPECT_TRUE(preparation.Status().Failed());
    EXPECT_EQ(preparation.Status().message, L"no browser");
    // Nothing of l1 or l5 is in the set, while l2 is there although it needed no page: whether a
    // page is prepared and whether a sound plays are decided separately.
    EXPECT_EQ(preparation.SoundKeys(),
              (std::set<std::wstring>{L"underlay-channel:l2", L"underlay-item:s2:in", L"underlay-channel:l3",
                                      L"underlay-item:s3:in", L"underlay-item:s1:out", L"overlay-channel:l4",
                                      L"overlay-item:s4:in"}));
}

TEST(ChannelLayerVisibilityPreparation, ALayerShownBeforeAndAfterCollectsOnlyItsChannelKey)
{
    // No browser callback is given; a start of kind 2 has to get through without one.
    ChannelLayerVisibilityPreparation preparation(L"lay", {});
    // s1 is in both lists, so it neither comes in nor goes out and adds no item key.
    auto start = Start(2, 500, false, {L"s1"}, {L"s1"});
    preparation(Layer(L"l1", L"lay", Graphics::ChannelLayerRenderKind::Overlay), start);
    EXPECT_TRUE(preparation.Status().Succeeded());
    EXPECT_EQ(preparation.SoundKeys(), (std::set<std::wstring>{L"overlay-channel:l1"}));
}

} // namespace
