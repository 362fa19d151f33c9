/*
 * Drives a running graphics session from the test thread and checks what its render thread makes
 * of the requests. A test hands in scene states, filter chains, parameter previews or overlays,
 * steps the virtual clock by one frame, and then has the probe copy the session's private state.
 * The committed state holds what was accepted by revision, while the presented state is that plus
 * previews, edit overlay and theme. Some calls act without a frame, and those tests probe straight
 * after the call. The last tests cover a session that was not started and requests that are
 * refused as invalid.
 */
#include "runtime/graphics/GraphicsSession.h"

#include "support/FilterNodeBuilders.h"
#include "support/SceneItemBuilders.h"
#include "support/SceneStateBuilders.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Graphics
{

// Reads the session's render states where they live: on the render thread.
struct GraphicsSessionRenderStateProbe
{
    // The lambda writes to a local by reference, so this relies on ExecuteAndWait returning only
    // after the lambda has run. The caller gets its own copy, which later frames do not change.
    static SceneRenderState Committed(GraphicsSession& session)
    {
        SceneRenderState copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.committedState_; }, false);
        return copy;
    }
    static SceneRenderState Presented(GraphicsSession& session)
    {
        SceneRenderState copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.presentedState_; }, false);
        return copy;
    }
    // Holds the running item effects by key, with their start frame and length, so a test can
    // check them without rendering a frame.
    static SourceItemVisibilityTransitionMap ItemTransitions(GraphicsSession& session)
    {
        SourceItemVisibilityTransitionMap copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.itemVisibilityTransitions_; }, false);
        return copy;
    }
    // Tells whether a preview is still held, which the presented value cannot show when the
    // committed value happens to be equal.
    static std::size_t AppliedPreviews(GraphicsSession& session)
    {
        std::size_t count = 0;
        session.renderThread_.ExecuteAndWait([&] { count = session.appliedFilterParameterPreviews_.size(); }, false);
        return count;
    }
};

} // namespace Orvex::Native::Graphics

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
using Probe = GraphicsSessionRenderStateProbe;

// Upper limit for a wait on a published frame. A passing test does not use it up, because the wait
// ends as soon as the frame is there.
constexpr std::int64_t kLongWait = 20'000;

// A state of revision `revision` whose source "src" has the crop node "n" with the
// parameter "left", shown by item "i" of scene "main".
SceneRenderState StateAt(std::uint64_t revision, double left = 0, bool revisionSet = true)
{
    // The natural size of 200 by 100 gives the crop something to act on: a "left" of 50 must bring
    // the reference width of this item to 150.
    SceneRenderItem measured = PlacedItem(L"i", L"src", 0, 0, 0, 200, 100);
    measured.naturalWidth = 200;
    measured.naturalHeight = 100;
    SceneRenderState state = StateWith({SourceWithFilters({FilterNode(L"orvex_crop", {Real(L"left", left)}, L"n")})},
                                       {Scene(L"main", {measured, PlacedItem(L"j", L"src", 1, 8, 0, 4, 4)})});
    // With `revisionSet` false the number is still stored, but the session does not use it to
    // refuse the state as older.
    state.generation = revision;
    state.generationSet = revisionSet;
    return state;
}

// Looks only at the first filter of the first source, without bounds checks, so a state like that
// of StateAt must have been committed before. A missing parameter gives -1, which cannot be
// mistaken for the default value 0.
double LeftOf(const SceneRenderState& state)
{
    const std::vector<SceneRenderFilterParameter>& parameters = state.sources[0].filters[0].parameters;
    const auto left = std::find_if(parameters.begin(), parameters.end(), [](const auto& p) { return p.key == L"left"; });
    return left == parameters.end() ? -1.0 : left->doubleValue;
}

// A session on lavapipe whose render thread runs on virtual time; keyed work handed in
// before NextFrame runs before that frame.
class GraphicsSessionRenderState : public ::testing::Test
{
protected:
    // Must stay declared before `session`, whose initializer takes it: members are initialized in
    // the order of their declaration.
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    GraphicsSession session{clock};

    void SetUp() override
    {
        GraphicsSessionConfig config;
        // The rate must match the 60/1 interval by which NextFrame advances the clock, or one
        // advance would no longer be one frame.
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        session.Start(config);
        // Waiting for the first frame gives the tests a session that is already rendering, so
        // NextFrame can count on from there.
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }
    // Also runs after a test that has stopped the session itself, so Stop has to accept a second
    // call.
    void TearDown() override { session.Stop(); }

    // Lets exactly one frame pass. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void NextFrame()
    {
        // Read before the clock moves. Read afterwards, the count could already include the new
        // frame, and the wait below would be for one that never comes.
        const std::uint64_t next = session.RenderedFrames() + 1;
        // The render thread must be waiting on the clock before time advances, so that the advance
        // wakes it for the next frame and does not fall into one still being worked on.
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
        clock->Advance(FrameIntervalNanoseconds(60, 1));
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
    }

    // The frame passes whether or not the session accepts the state, so tests use this for refused
    // revisions too.
    void Commit(SceneRenderState state)
    {
        session.UpdateSceneRenderState(std::move(state));
        NextFrame();
    }
};

TEST_F(GraphicsSessionRenderState, OnlyTheNewestStateBeforeAFrameIsCommitted)
{
    // Had the first been committed, the second would be older and refused.
    session.UpdateSceneRenderState(StateAt(10, 1));
    // Revision 5 takes the place of the pending 10, so a whole state is compared with the
    // committed revision and not with the one still waiting. Pending filter chain updates behave
    // differently.
    session.UpdateSceneRenderState(StateAt(5, 2));
    NextFrame();
    const SceneRenderState committed = Probe::Committed(session);
    EXPECT_EQ(committed.generation, 5u);
    EXPECT_EQ(LeftOf(committed), 2.0);
    EXPECT_EQ(LeftOf(Probe::Presented(session)), 2.0);
}

TEST_F(GraphicsSessionRenderState, AnOlderRevisionIsIgnoredUnlessEitherRevisionIsUnset)
{
    Commit(StateAt(5, 1));
    // Revision 4 is below the committed 5, so its value 2 must reach neither the committed nor the
    // presented state.
    Commit(StateAt(4, 2));
    EXPECT_EQ(Probe::Committed(session).generation, 5u);
    EXPECT_EQ(LeftOf(Probe::Presented(session)), 1.0);
    Commit(StateAt(5, 3)); // an equal revision is accepted
    EXPECT_EQ(LeftOf(Probe::Committed(session)), 3.0);
    // Without a set revision the state is accepted although 4 is below 5, and the committed
    // revision goes down to 4 with it.
    Commit(StateAt(4, 4, false));
    EXPECT_EQ(LeftOf(Probe::Committed(session)), 4.0);
    EXPECT_EQ(Probe::Committed(session).generation, 4u);
}

TEST_F(GraphicsSessionRenderState, APreviewSurvivesOlderCommitsAndGoesWithTheOneThatCarriesIt)
{
    Commit(StateAt(3, 0));
    // The preview belongs to revision 5 while 3 is committed. It changes only the presented copy,
    // so the committed value stays 0 and the presented revision becomes 5.
    session.PreviewFilterNodeParameter(L"n", Real(L"left", 40), 5);
    NextFrame();
    SceneRenderState presented = Probe::Presented(session);
    EXPECT_EQ(LeftOf(presented), 40.0);
    EXPECT_EQ(presented.generation, 5u) << "the presented revision rises to the preview's";
    EXPECT_EQ(LeftOf(Probe::Committed(session)), 0.0);

    Commit(StateAt(4, 10)); // changes the parameter, but is older than the preview
    EXPECT_EQ(LeftOf(Probe::Presented(session)), 40.0);
    EXPECT_EQ(Probe::AppliedPreviews(session), 1u);

    // This state reaches the preview's revision and holds the same 40, so the shown value does not
    // jump when the preview is dropped.
    Commit(StateAt(5, 40));
    presented = Probe::Presented(session);
    EXPECT_EQ(LeftOf(presented), 40.0);
    EXPECT_EQ(presented.generation, 5u);
    EXPECT_EQ(Probe::AppliedPreviews(session), 0u);
    // A value other than 40 is needed here: only then can one see that the state, and no leftover
    // preview, decides what is shown.
    Commit(StateAt(6, 7));
    EXPECT_EQ(LeftOf(Probe::Presented(session)), 7.0) << "the dropped preview no longer shows";
}

TEST_F(GraphicsSessionRenderState, APreviewOfANodeTheStateLacksIsDroppedAtOnce)
{
    Commit(StateAt(3));
    session.PreviewFilterNodeParameter(L"absent", Real(L"left", 40), 9);
    NextFrame();
    EXPECT_EQ(Probe::AppliedPreviews(session), 0u);
    // A preview that found no node must not raise the presented revision either: it stays at 3 and
    // does not become 9.
    EXPECT_EQ(Probe::Presented(session).generation, 3u);
}

// Builds an update that carries the full node list of source "src". Each acknowledged pair is a
// node id and a parameter key, naming a preview whose value the chain already takes into account.
SceneRenderFilterChainUpdate ChainUpdate(std::uint64_t revision, double left,
                                         std::vector<std::pair<std::wstring, std::wstring>> acknowledged = {})
{
    SceneRenderFilterChainUpdate update;
    update.ownerKind = SceneRenderFilterOwnerKind::Source;
    update.ownerId = L"src";
    update.revision = revision;
    update.nodes = {FilterNode(L"orvex_crop", {Real(L"left", left)}, L"n")};
    update.idPairs = std::move(acknowledged);
    return update;
}

TEST_F(GraphicsSessionRenderState, FilterChainUpdatesPatchTheCommittedStateInRevisionOrder)
{
    Commit(StateAt(4, 0));
    // Both updates wait for the same frame. The later call with revision 3 does not replace the
    // pending 5, unlike whole states, where the last one handed in wins.
    session.UpdateFilterChain(ChainUpdate(5, 50));
    session.UpdateFilterChain(ChainUpdate(3, 30)); // older than the pending one: dropped
    NextFrame();
    SceneRenderState committed = Probe::Committed(session);
    EXPECT_EQ(LeftOf(committed), 50.0);
    EXPECT_EQ(committed.generation, 5u);
    EXPECT_EQ(LeftOf(Probe::Presented(session)), 50.0);
    // The item is 200 wide by nature and the chain now crops 50 from the left, which leaves 150.
    EXPECT_EQ(committed.scenes[0].items[0].referenceWidth, 150.0) << "item extents follow the new chain";

    session.UpdateFilterChain(ChainUpdate(4, 44)); // older than the committed state
    NextFrame();
    EXPECT_EQ(LeftOf(Probe::Committed(session)), 50.0);
}

TEST_F(GraphicsSessionRenderState, AChainUpdateDropsThePreviewsItAcknowledges)
{
    Commit(StateAt(8, 0));
    session.PreviewFilterNodeParameter(L"n", Real(L"left", 9), 9);
    NextFrame();
    ASSERT_EQ(Probe::AppliedPreviews(session), 1u);
    // The chain keeps the old value for "left" but says it carries the preview of 9.
    SceneRenderFilterChainUpdate update = ChainUpdate(9, 0, {{L"n", L"left"}});
    // The value 0 in the chain differs from the previewed 9, so the drop can only come from the
    // acknowledged pair, not from matching values.
    session.UpdateFilterChain(update);
    NextFrame();
    EXPECT_EQ(Probe::AppliedPreviews(session), 0u);

    session.PreviewFilterNodeParameter(L"n", Real(L"left", 10), 10);
    NextFrame();
    // Now the revision equals that of the new preview, but no pair names it and "left" is still 0
    // as before. Reaching the revision alone must not drop the preview, or the value being edited
    // would jump back.
    update.revision = 10;
    update.idPairs.clear();
    update.nodes[0].parameters.push_back(Real(L"top", 1)); // another parameter changes
    session.UpdateFilterChain(update);
    NextFrame();
    EXPECT_EQ(Probe::AppliedPreviews(session), 1u);
    EXPECT_EQ(LeftOf(Probe::Presented(session)), 10.0);
}

TEST_F(GraphicsSessionRenderState, TheSceneEditOverlayAndThemeReachThePresentedState)
{
    SceneRenderState state = StateAt(2);
    // An unusual colour, so that the theme's canvas colour and the return to the state's own can
    // be told apart.
    state.canvasColor = 0xFF000001u;
    Commit(state);
    SceneEditRenderDelta delta;
    delta.layoutId = L"L";
    delta.sceneId = L"main";
    // Selection and drag are on different items, "j" at index 1 and "i" at index 0, so each effect
    // is checked on its own.
    delta.selectedItemIds = {L"j"};
    SceneEditRenderDeltaItem drag;
    drag.itemId = L"i";
    drag.x = 77;
    delta.items = {drag};
    session.UpdateSceneEditState(delta); // synchronous: no frame needed
    SceneRenderState presented = Probe::Presented(session);
    EXPECT_TRUE(presented.scenes[0].items[1].editSelected);
    EXPECT_EQ(presented.scenes[0].items[0].x, 77.0);
    EXPECT_TRUE(presented.scenes[0].items[0].editGeometryPreview);
    // Every frame lays the stored overlay over the new copy.
    NextFrame();
    EXPECT_EQ(Probe::Presented(session).scenes[0].items[0].x, 77.0);

    session.PreviewApplicationTheme(L"light");
    NextFrame();
    // This is the canvas colour of the light theme written out, so it has to change together with
    // that theme.
    EXPECT_EQ(Probe::Presented(session).canvasColor, 0xFFE8EEF6u);
    session.PreviewApplicationTheme(L"");
    NextFrame();
    // The committed colour comes back without a new commit, because the theme only changed the
    // presented copy.
    EXPECT_EQ(Probe::Presented(session).canvasColor, 0xFF000001u);

    // An empty delta replaces the stored overlay, so the dragged item returns to its committed x
    // of 0 and the selection is gone, again without a frame.
    session.UpdateSceneEditState(SceneEditRenderDelta{});
    presented = Probe::Presented(session);
    EXPECT_EQ(presented.scenes[0].items[0].x, 0.0);
    EXPECT_FALSE(presented.scenes[0].items[1].editSelected);
}

TEST_F(GraphicsSessionRenderState, AZoomCommandForAnotherSceneQueuesNothing)
{
    Commit(StateAt(2));
    SceneZoomSources::Command command;
    command.sourceId = L"src";
    // The committed state has only the scene "main", so the command is refused because of its
    // scene. The second call names the right scene and is refused because of its source.
    EXPECT_FALSE(session.ExecuteSceneZoomSourceCommand(L"", L"L", L"other", command));
    EXPECT_FALSE(session.ExecuteSceneZoomSourceCommand(L"", L"L", L"main", command))
        << "the source is no scene zoom source";
}

TEST_F(GraphicsSessionRenderState, MultiviewHitTestsReadThePresentedState)
{
    SceneRenderState state = StateAt(2);
    MultiviewRenderDefinition multiview;
    multiview.id = L"m";
    multiview.showScenes = true;
    multiview.scenes = {{L"main", 0}};
    state.multiviews.push_back(multiview);
    // A 16 × 8 layout: the four-column grid is 16 × 4, drawn 2 down in a 16 × 8 window.
    session.UpdateSceneRenderState(state); // applied first by the hit test itself
    // Filled beforehand to show that the hit test overwrites both results, also the one for which
    // it finds nothing.
    std::wstring scene = L"stale";
    std::wstring source = L"stale";
    // The point (1, 3) lies 1 below the top of the grid, which starts at 2, and in the first of
    // the four columns, where "main" is.
    EXPECT_TRUE(session.HitTestMultiviewItem(L"m", L"L", 1, 3, 16, 8, 0, false, scene, source));
    EXPECT_EQ(scene, L"main");
    EXPECT_TRUE(source.empty());
    // A window of width 0 has no grid to hit. The call returns false and also clears the scene
    // found before.
    EXPECT_FALSE(session.HitTestMultiviewItem(L"m", L"L", 1, 1, 0, 8, 0, false, scene, source));
    EXPECT_TRUE(scene.empty());
}

SceneRenderVisibilityTransitionStart Effect(std::int32_t kind, std::int32_t durationMs, std::int32_t direction = 1)
{
    SceneRenderVisibilityTransitionStart start;
    start.kind = kind;
    start.durationMs = durationMs;
    start.direction = direction;
    return start;
}

TEST_F(GraphicsSessionRenderState, ItemEffectsLastTheirFramesAndRestartOnTheSameKey)
{
    Commit(StateAt(2));
    // An empty key, the cut kind 1 and a duration of 0 each leave nothing to animate, so none of
    // them is stored.
    session.StartSourceItemVisibilityTransition(L"", Effect(4, 500));
    session.StartSourceItemVisibilityTransition(L"cut", Effect(1, 500));
    session.StartSourceItemVisibilityTransition(L"instant", Effect(4, 0));
    EXPECT_TRUE(Probe::ItemTransitions(session).empty());

    session.StartSourceItemVisibilityTransition(L"short", Effect(4, 1));
    session.StartSourceItemVisibilityTransition(L"slide", Effect(4, 1000, 2));
    SourceItemVisibilityTransitionMap transitions = Probe::ItemTransitions(session);
    ASSERT_EQ(transitions.size(), 2u);
    // 1 ms is 0.06 of a frame at this rate. The length is kept at one frame at least, while 1000
    // ms gives 60.
    EXPECT_EQ(transitions.at(L"short").durationFrames, 1u) << "1 ms at 60/1 is one frame";
    EXPECT_EQ(transitions.at(L"slide").durationFrames, 60u);
    const std::uint64_t firstStart = transitions.at(L"slide").startFrame;
    // Virtual time stands still between the calls, so the start frame is exactly the number of
    // frames rendered so far.
    EXPECT_EQ(firstStart, session.RenderedFrames());

    NextFrame();
    // Starting again on a key in use replaces the whole entry: the start moves on by the one frame
    // rendered, 500 ms become 30 frames, and kind and direction are the new ones.
    session.StartSourceItemVisibilityTransition(L"slide", Effect(5, 500, 3));
    transitions = Probe::ItemTransitions(session);
    EXPECT_EQ(transitions.at(L"slide").startFrame, firstStart + 1);
    EXPECT_EQ(transitions.at(L"slide").durationFrames, 30u);
    EXPECT_EQ(transitions.at(L"slide").start.kind, 5);
    EXPECT_EQ(transitions.at(L"slide").start.direction, 3);

    // No frame runs in between: only the clear removes it.
    session.ClearSourceItemVisibilityTransition(L"unknown");
    EXPECT_TRUE(Probe::ItemTransitions(session).contains(L"slide"));
    session.ClearSourceItemVisibilityTransition(L"slide");
    EXPECT_FALSE(Probe::ItemTransitions(session).contains(L"slide"));
}

TEST_F(GraphicsSessionRenderState, ChannelLayerChangesOfACandidateStateGetTheirStartsThroughTheCallback)
{
    const auto layer = [](std::wstring id, std::vector<std::wstring> scenes) {
        ChannelLayerRenderDefinition definition;
        definition.layerId = std::move(id);
        definition.layoutId = L"L";
        definition.transitionKind = 2;
        definition.transitionDurationMs = 300;
        definition.sceneIds = std::move(scenes);
        return definition;
    };
    SceneRenderState committed = StateAt(2);
    // Layers are matched by id between the committed state and the candidate: one changes its
    // scenes from "a" to "b", one stays the same, and the candidate adds a third.
    committed.channelLayers.push_back(layer(L"changing", {L"a"}));
    committed.channelLayers.push_back(layer(L"steady", {L"s"}));
    Commit(committed);

    SceneRenderState candidate = StateAt(3);
    candidate.channelLayers.push_back(layer(L"changing", {L"b"}));
    candidate.channelLayers.push_back(layer(L"steady", {L"s"}));
    candidate.channelLayers.push_back(layer(L"new", {L"c"}));
    std::vector<std::wstring> called;
    // Changes the candidate in place, before it is handed in. The callback runs for each start
    // after it is filled in and may still alter it.
    session.PrepareSceneVisibilityTransitions(
        candidate, [&](const ChannelLayerRenderDefinition& definition, SceneRenderVisibilityTransitionStart& start) {
            called.push_back(definition.layerId);
            start.durationMs = 1234;
        });
    EXPECT_EQ(called, (std::vector<std::wstring>{L"changing", L"new"}));
    ASSERT_TRUE(candidate.channelLayers[0].transitionStart.has_value());
    EXPECT_EQ(candidate.channelLayers[0].transitionStart->durationMs, 1234) << "the callback may change the start";
    // The outgoing ids come from the committed layer, so this must run while the old state is
    // still the committed one.
    EXPECT_EQ(candidate.channelLayers[0].transitionStart->fromItemIds, std::vector<std::wstring>{L"a"});
    EXPECT_FALSE(candidate.channelLayers[1].transitionStart.has_value());
    EXPECT_TRUE(candidate.channelLayers[2].transitionStart->startPending) << "the layer did not exist";

    // The committed state never keeps these one-shot starts.
    Commit(candidate);
    // Were a start kept, later frames or comparisons would find it again and could repeat the
    // transition.
    for (const ChannelLayerRenderDefinition& definition : Probe::Committed(session).channelLayers)
    {
        EXPECT_FALSE(definition.transitionStart.has_value()) << std::string(definition.layerId.begin(), definition.layerId.end());
    }
}

// The refresh asks which selection each preset shows to decide whether a change
// animates: the answer is the committed state's, not that of a state handed in and not
// yet committed, nor of one refused as older.
TEST_F(GraphicsSessionRenderState, PresetSelectionsAreThoseOfTheCommittedState)
{
    const auto withPresets = [](std::uint64_t revision, std::vector<std::pair<std::wstring, std::wstring>> presets) {
        SceneRenderState state = StateAt(revision);
        for (auto& [preset, selection] : presets)
        {
            MultilayerPresetRenderState& rendered = state.multilayerPresets.emplace_back();
            rendered.targetId = L"main";
            rendered.presetId = std::move(preset);
            rendered.selection = std::move(selection);
        }
        return state;
    };
    using Selections = std::map<std::wstring, std::wstring>;
    // The session runs but has no state yet, which gives an empty answer and not an error.
    EXPECT_TRUE(session.CurrentMultilayerPresetSelections().empty());

    Commit(withPresets(2, {{L"p1", L"original"}, {L"p2", L"z1"}}));
    EXPECT_EQ(session.CurrentMultilayerPresetSelections(), (Selections{{L"p1", L"original"}, {L"p2", L"z1"}}));

    session.UpdateSceneRenderState(withPresets(3, {{L"p1", L"s2"}}));
    EXPECT_EQ(session.CurrentMultilayerPresetSelections(), (Selections{{L"p1", L"original"}, {L"p2", L"z1"}}))
        << "handed in, not yet committed";
    NextFrame();
    // The new state replaces the whole set, so "p2", which it does not name, disappears.
    EXPECT_EQ(session.CurrentMultilayerPresetSelections(), (Selections{{L"p1", L"s2"}}));

    Commit(withPresets(1, {{L"p1", L"older"}}));
    EXPECT_EQ(session.CurrentMultilayerPresetSelections(), (Selections{{L"p1", L"s2"}})) << "an older revision";

    Commit(StateAt(4));
    EXPECT_TRUE(session.CurrentMultilayerPresetSelections().empty());

    session.Stop();
    // After Stop the call throws. It does not answer from the last committed state.
    EXPECT_THROW(session.CurrentMultilayerPresetSelections(), GraphicsException);
}

// Uses no fixture, because the fixture would start the session.
TEST(GraphicsSessionRenderStateStopped, CallsBeforeStartAreRefusedOrAnswerEmpty)
{
    GraphicsSession session;
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    std::wstring scene;
    std::wstring source;
    // The item effect below has an empty key and no duration, which a running session ignores. It
    // still throws here, so the check for a started session comes before those on the arguments.
    const std::vector<Case> cases = {
        {[&] { session.UpdateSceneRenderState(StateAt(1)); },
         "GraphicsSession must be started before updating scene render state."},
        {[&] { session.PreviewApplicationTheme(L"light"); },
         "GraphicsSession must be started before previewing an application theme."},
        {[&] { session.PreviewFilterNodeParameter(L"n", Real(L"left", 1), 1); },
         "GraphicsSession must be started before previewing a filter parameter."},
        {[&] { session.UpdateFilterChain(ChainUpdate(1, 1)); },
         "GraphicsSession must be started before updating a filter chain."},
        {[&] { session.UpdateSceneEditState(SceneEditRenderDelta{}); },
         "GraphicsSession must be started before updating scene edit state."},
        {[&] { session.HitTestSceneEdit({}, {}); }, "GraphicsSession must be started before scene edit hit testing."},
        {[&] { session.StartSourceItemVisibilityTransition(L"", Effect(1, 0)); },
         "GraphicsSession must be started before running source-item visibility transitions."},
        {[&] { session.ClearSourceItemVisibilityTransition(L"key"); },
         "GraphicsSession must be started before clearing source-item visibility transitions."},
        {[&] { session.HitTestMultiviewItem(L"", L"", 0, 0, 1, 1, 0, false, scene, source); },
         "GraphicsSession must be started before multiview hit testing."},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(ThrownBy(test.call).message, test.message);
    }
    // This read returns no value on a stopped session where the calls above throw.
    EXPECT_FALSE(session.ReadSourceCanvasEditScene(L"src", L"L").has_value());
    session.ClearSourceItemVisibilityTransition(L""); // an empty key is not even checked
}

TEST_F(GraphicsSessionRenderState, InvalidPreviewAndChainRequestsStoreNothing)
{
    const char* preview = "A filter parameter preview request is invalid.";
    // The three requests lack a node id, a parameter key and a revision in turn; a revision of 0
    // counts as none.
    EXPECT_EQ(ThrownBy([&] { session.PreviewFilterNodeParameter(L"", Real(L"left", 1), 1); }).message, preview);
    EXPECT_EQ(ThrownBy([&] { session.PreviewFilterNodeParameter(L"n", Real(L"", 1), 1); }).message, preview);
    EXPECT_EQ(ThrownBy([&] { session.PreviewFilterNodeParameter(L"n", Real(L"left", 1), 0); }).message, preview);
    const char* chain = "A filter chain update request is invalid.";
    SceneRenderFilterChainUpdate ownerless = ChainUpdate(2, 1);
    ownerless.ownerId.clear();
    EXPECT_EQ(ThrownBy([&] { session.UpdateFilterChain(ownerless); }).message, chain);
    EXPECT_EQ(ThrownBy([&] { session.UpdateFilterChain(ChainUpdate(0, 1)); }).message, chain);
    // Gives anything wrongly stored a frame in which to show. The refused requests all carry 1 for
    // "left", and the ownerless chain has the newer revision 2, so a committed 0 proves that none
    // was kept.
    Commit(StateAt(1));
    EXPECT_EQ(Probe::AppliedPreviews(session), 0u);
    EXPECT_EQ(LeftOf(Probe::Committed(session)), 0.0);
}

} // namespace
