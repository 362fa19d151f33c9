// Browser pages of show and hide transitions against a real session: prepared from the
// saved transition the start names, left alone while the renderer holds the transition,
// stopped once it lets go, and torn down once their collection or layer has gone.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/BrowserPresetContentTransition.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/browser_transition_fixture.h"
#include "tests/session/support/graphics_session_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;

// Drives page transitions through a running session: a test prepares a start, which puts a page
// handle in start.browser.page, then polls against a domain snapshot and looks at what is left.
// That handle stands for the renderer's hold, so resetting it is how a test lets the page go. Two
// views tell the outcomes apart: FindBrowserTransitionRuntime shows the session's own record and
// whether the page is active, while Runs shows whether the provider still has a session for it. A
// stopped page keeps both; a torn-down page has neither. SetUp has to save the transition first,
// because a start names it by id.
class BrowserVisibilityRuntimes : public OrvexBrowserTransitionTest::BrowserTransitionRuntime
{
protected:
    void SetUp() override
    {
        BrowserTransitionRuntime::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a fixture that was never finished.
        if (HasFatalFailure())
        {
            return;
        }
        Package().SetScenario("steady");
        // Held in a local because layout is read from this snapshot for the rest of the function.
        std::shared_ptr<const Core::DomainSnapshot> snapshot = Snapshot();
        const Core::LayoutRecord* layout = Core::FindActiveLayout(*snapshot);
        ASSERT_NE(layout, nullptr);
        layoutId_ = layout->id;
        Core::SavedSceneTransitionRecord record;
        record.collection_id = layout->collection_id;
        record.name = L"Page wipe";
        // PrepareStart writes the same kind and duration into its starts, so the saved record and
        // the start agree.
        record.transition_kind = 10;
        record.duration_ms = 800;
        record.browser.url = L"https://example.test/wipe";
        Core::SavedSceneTransitionRecord created;
        ASSERT_TRUE(Session().CoreSession()->CreateSavedSceneTransition(record, created, true).Succeeded());
        // The id comes from the created record; the one passed in never had an id set.
        transitionId_ = created.id;
    }

    // Fills in the parts of a start that the tests share and prepares it at 640 by 360 against a
    // snapshot taken at the moment of the call. The start is both input and output: on success its
    // browser block holds the feed id and the page handle, so the caller's variable decides how
    // long the page counts as held.
    Runtime::RuntimeResult PrepareStart(Graphics::SceneRenderVisibilityTransitionStart& start, const std::wstring& key)
    {
        start.kind = 10;
        start.durationMs = 800;
        // A test that sets its own id keeps it, which is how a missing transition can be named.
        if (start.transitionId.empty())
        {
            start.transitionId = transitionId_;
        }
        return Session().PrepareBrowserVisibilityRuntime(start, *Snapshot(), key, 640, 360);
    }

    // Looks the page up by its provider feed id, which is the fixed prefix plus the runtime key:
    // key "guest-screen:a" is found as "orvex.runtime.transition.browser:guest-screen:a". It asks
    // the provider catalog and not the session's record, so a page dropped from one but left in
    // the other would show.
    bool Runs(const std::wstring& key)
    {
        return Session().SourceProviders()->FindSession(L"orvex.runtime.transition.browser:" + key) != nullptr;
    }

    // Needed for layer keys, which carry the id of the layout they belong to.
    std::wstring layoutId_;
    std::wstring transitionId_;
};

// Both starts use one key, so the refused one would replace the running page if it got that far.
// The transition has to be looked up before the page under that key is touched.
TEST_F(BrowserVisibilityRuntimes, AStartWhoseTransitionWasDeletedIsRefusedAndStopsNothing)
{
    // Stays in scope to the end of the test. Dropping it would release the page, and the
    // background poller could then stop it and spoil the count of stops.
    Graphics::SceneRenderVisibilityTransitionStart kept;
    ASSERT_TRUE(PrepareStart(kept, L"guest-screen:a").Succeeded());
    Graphics::SceneRenderVisibilityTransitionStart gone;
    gone.transitionId = L"no-such-transition";
    const Runtime::RuntimeResult result = PrepareStart(gone, L"guest-screen:a");
    EXPECT_EQ(result.code, Runtime::RuntimeCode::NotFound);
    EXPECT_EQ(result.message, Runtime::UiMessage(L"native.43987efc9e929cb6.ApplicationSession.context1"));
    // The first page is still playing, and the log below holds no stop control at all.
    EXPECT_TRUE(Session().FindBrowserTransitionRuntime(L"guest-screen:a")->active);
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 0);
}

TEST_F(BrowserVisibilityRuntimes, APreparedStartCarriesThePageAndItsCompletionFlag)
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    ASSERT_TRUE(PrepareStart(start, L"scene-spotlight:s1").Succeeded());
    // The feed id is built from the key, in the same form that Runs looks up.
    EXPECT_EQ(start.browser.feedId, L"orvex.runtime.transition.browser:scene-spotlight:s1");
    EXPECT_NE(start.browser.page, nullptr);
    const auto page = Session().FindBrowserTransitionRuntime(L"scene-spotlight:s1");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->transitionId, transitionId_);
    EXPECT_EQ(page->width, 640u);
    // Preparing a page is enough to have the poller running; the test does not start it.
    EXPECT_TRUE(Session().BrowserVisibilityPollerRunning());
    // The duration is the start's 800. The saved record sets no transition point, and 0.5 is what
    // the page is told.
    EXPECT_EQ(Package().CountLog("{\"transition\":\"Page wipe\",\"trackMatte\":false,\"duration\":800,"
                                 "\"transitionPoint\":0.5}"),
              1);

    // A second start of the same key stops the page first and plays it again.
    Graphics::SceneRenderVisibilityTransitionStart again;
    ASSERT_TRUE(PrepareStart(again, L"scene-spotlight:s1").Succeeded());
    // Two transitionStart controls against a single "start" show that the second play reuses the
    // page already running instead of launching another. The one stop lies between the two plays.
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 2);
    EXPECT_EQ(Package().CountLog("start"), 1);
}

// Both polls use the same snapshot, so the released handle is the one thing the test changes
// between them. The first must leave the page active; the second must stop it without removing its
// record or its provider session.
TEST_F(BrowserVisibilityRuntimes, APageHeldByItsTransitionIsLeftAloneThenStoppedAndKept)
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    ASSERT_TRUE(PrepareStart(start, L"guest-screen:a").Succeeded());
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = Snapshot();
    Session().PollBrowserVisibilityRuntimes(snapshot.get());
    EXPECT_TRUE(Session().FindBrowserTransitionRuntime(L"guest-screen:a")->active);

    // The renderer lets go: the next poll stops the page and keeps it for reuse.
    start.browser.page.reset();
    Session().PollBrowserVisibilityRuntimes(snapshot.get());
    const auto kept = Session().FindBrowserTransitionRuntime(L"guest-screen:a");
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->active);
    EXPECT_TRUE(Runs(L"guest-screen:a"));
    // The background poller may reach the released page before the explicit poll does. The count
    // must be one either way, so a page that is already stopped gets no second stop.
    EXPECT_EQ(Package().CountLog("control 15 transitionStop"), 1);
}

// No explicit poll is made here, so the stop can come from nothing but the background poller.
TEST_F(BrowserVisibilityRuntimes, ThePollerStopsAReleasedPageByItself)
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    ASSERT_TRUE(PrepareStart(start, L"guest-screen:b").Succeeded());
    start.browser.page.reset();
    // The poller works in its own time, so the condition is retried until it holds. Reading active
    // through the result also relies on the record being kept after the stop.
    EXPECT_TRUE(
        Orvex::Tests::Eventually([&] { return !Session().FindBrowserTransitionRuntime(L"guest-screen:b")->active; }));
    // Without a snapshot nothing counts as stale: the page stays.
    EXPECT_TRUE(Runs(L"guest-screen:b"));
}

// The key names neither a layer nor a scene item, so the collection alone decides whether this
// page is stale. It is polled with two snapshots in turn: the real one, where its collection is
// still active, and a copy in which another has taken over.
TEST_F(BrowserVisibilityRuntimes, APageOfAnotherCollectionIsTornDownByTheFirstPoll)
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    ASSERT_TRUE(PrepareStart(start, L"guest-screen:c").Succeeded());
    // Released before any poll, since a held page would be left alone whatever the snapshot says.
    start.browser.page.reset();
    // The workspace as it reads once collection B has become the active one.
    Core::DomainSnapshot switched = *Snapshot();
    // Clearing the flag on all rows first leaves collection-b as the single active one. The edit
    // is made on a copy, so the session's stored workspace does not change.
    for (Core::CollectionRecord& collection : switched.collections)
    {
        collection.is_active = false;
    }
    Core::CollectionRecord other;
    other.id = L"collection-b";
    other.name = L"B";
    other.is_active = true;
    switched.collections.push_back(other);
    // Still in collection A, the page is only stopped.
    Session().PollBrowserVisibilityRuntimes(Snapshot().get());
    EXPECT_TRUE(Runs(L"guest-screen:c"));
    Session().PollBrowserVisibilityRuntimes(&switched);
    // Teardown takes away the session's record as well as the provider session.
    EXPECT_FALSE(Session().FindBrowserTransitionRuntime(L"guest-screen:c").has_value());
    EXPECT_FALSE(Runs(L"guest-screen:c"));
}

TEST_F(BrowserVisibilityRuntimes, ALayerPageWhoseLayerHasGoneIsTornDownOnceReleased)
{
    // The layout id is real and the layer id is not, so the missing layer is what makes this page
    // stale.
    const std::wstring key = L"layer:" + layoutId_ + L":1:deleted-layer";
    Graphics::SceneRenderVisibilityTransitionStart start;
    // Preparing does not ask whether the layer exists; that is judged later, when a poll gets a
    // snapshot.
    ASSERT_TRUE(PrepareStart(start, key).Succeeded());
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = Snapshot();
    // Still held by its transition: left alone although its layer is gone.
    Session().PollBrowserVisibilityRuntimes(snapshot.get());
    EXPECT_TRUE(Runs(key));
    start.browser.page.reset();
    // One poll after the release goes straight to teardown; the page is not kept for reuse as it
    // is when its owner still exists.
    Session().PollBrowserVisibilityRuntimes(snapshot.get());
    EXPECT_FALSE(Session().FindBrowserTransitionRuntime(key).has_value());
    EXPECT_FALSE(Runs(key));
}

// The same rule for keys that start with "item:": the start succeeds although no such item exists,
// and the first poll after the release with a snapshot removes the page.
TEST_F(BrowserVisibilityRuntimes, APageWhoseSceneItemHasGoneIsTornDown)
{
    Graphics::SceneRenderVisibilityTransitionStart start;
    ASSERT_TRUE(PrepareStart(start, L"item:no-such-item").Succeeded());
    start.browser.page.reset();
    Session().PollBrowserVisibilityRuntimes(Snapshot().get());
    EXPECT_FALSE(Runs(L"item:no-such-item"));
}

// Builds a scene with one source in it, then hides that item through ApplySourceEyeChanges. The
// page must turn up under the item's own key with the transition the scene names, and the change
// itself must still be applied.
TEST_F(BrowserVisibilityRuntimes, HidingAnItemWithAPageTransitionPreparesItsItemPageFirst)
{
    Core::CoreSession& core = *Session().CoreSession();
    // Copied by value because the snapshot it is read from is a temporary that may be gone after
    // this statement.
    const Core::LayoutRecord layout = *Core::FindActiveLayout(*Snapshot());
    Core::SceneRecord scene;
    ASSERT_TRUE(core.CreateScene(layout.collection_id, L"Interview", scene).Succeeded());
    Core::SourceDefinitionRecord source;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Solid", L"Backdrop", source).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(core.AddSourceToScene(scene.id, layout.id, source.id, item).Succeeded());
    // The scene's content transition is the page transition.
    Core::DomainSnapshot before = *Snapshot();
    // The transition is written into the copy handed to the call, not into the store, so the
    // session has to take the scene's transition from that argument.
    for (Core::SceneRecord& row : before.scenes)
    {
        if (row.id == scene.id)
        {
            row.content_transition = transitionId_;
            row.content_transition_duration_ms = 800;
        }
    }
    // Set by the callback, which shows that preparing a page does not replace the real change.
    bool applied = false;
    const Runtime::RuntimeResult hidden = Session().ApplySourceEyeChanges(before, {{item.id, false}},
                                                                          [&]
                                                                          {
                                                                              applied = true;
                                                                              return Runtime::RuntimeOk();
                                                                          });
    ASSERT_TRUE(hidden.Succeeded()) << Text(hidden.message);
    EXPECT_TRUE(applied);
    const auto page = Session().FindBrowserTransitionRuntime(L"item:" + item.id);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->transitionId, transitionId_);
    EXPECT_EQ(Package().CountLog("control 15 transitionStart"), 1);
}

// A preset has two separate keys: for "p1", true gives "preset:p1:in" and false gives
// "preset:p1:out". A page prepared for one direction therefore does not stand in for the other.
TEST_F(BrowserVisibilityRuntimes, APresetPagePlaysUnderThePresetsInOrOutId)
{
    // Filled in by hand because PrepareStart always asks for 640 by 360, while this test checks
    // that a width of 1280 reaches the record.
    Graphics::SceneRenderVisibilityTransitionStart in;
    in.kind = 10;
    in.durationMs = 800;
    in.transitionId = transitionId_;
    EXPECT_TRUE(Session()
                    .PrepareBrowserVisibilityRuntime(in, *Snapshot(), Runtime::BrowserPresetRuntimeId(L"p1", true),
                                                     1280, 720)
                    .Succeeded());
    EXPECT_EQ(in.browser.feedId, L"orvex.runtime.transition.browser:preset:p1:in");
    EXPECT_EQ(Session().FindBrowserTransitionRuntime(L"preset:p1:in")->width, 1280u);

    // A transition that is gone leaves the caller's own block: nothing is prepared.
    Graphics::SceneRenderVisibilityTransitionStart out;
    out.kind = 10;
    out.durationMs = 800;
    out.transitionId = L"deleted";
    EXPECT_FALSE(Session()
                     .PrepareBrowserVisibilityRuntime(out, *Snapshot(), Runtime::BrowserPresetRuntimeId(L"p1", false),
                                                      1280, 720)
                     .Succeeded());
    // A refused start leaves its browser block empty and creates no record under its key.
    EXPECT_TRUE(out.browser.feedId.empty());
    EXPECT_FALSE(Session().FindBrowserTransitionRuntime(L"preset:p1:out").has_value());
}

} // namespace

namespace
{

// A channel layer whose page transition cannot start still shows its new scene: the
// refresh publishes the state without that page, reports it under its own operation and
// answers its failure afterwards; the next change of the layer reaches the screen too.
TEST_F(BrowserVisibilityRuntimes, ALayerWhosePageCannotStartStillPublishesAndAnswersTheFailure)
{
    // Sets up one channel layer with a page transition and two scenes, then makes page starts fail
    // while the layer changes twice. Each refresh must answer the failure and still put the new
    // scene into the committed render state.
    Core::CoreSession& core = *Session().CoreSession();
    const Core::LayoutRecord layout = *Core::FindActiveLayout(*Snapshot());
    Core::OverlayChannelRecord channel;
    ASSERT_TRUE(core.CreateOverlayChannel(layout.collection_id, L"Lower third", L"Q",
                                          Core::kOverlayChannelTypeFullScreen, channel)
                    .Succeeded());
    const std::shared_ptr<const Core::DomainSnapshot> domain = Snapshot();
    // The iterator points into domain, and the lambda below reads it again, so that snapshot must
    // stay alive to the end of the test.
    const auto layer =
        std::find_if(domain->overlay_channel_layers.begin(), domain->overlay_channel_layers.end(),
                     [&](const Core::OverlayChannelLayerRecord& l) { return l.channel_entity_id == channel.id; });
    ASSERT_NE(layer, domain->overlay_channel_layers.end());
    ASSERT_TRUE(core.SetChannelLayerTransition(layout.collection_id, layer->id, transitionId_, false, 800u).Succeeded());
    Core::SceneRecord first;
    ASSERT_TRUE(core.CreateScene(layout.collection_id, L"Name strap", first).Succeeded());
    Core::SceneRecord second;
    ASSERT_TRUE(core.CreateScene(layout.collection_id, L"Score", second).Succeeded());
    for (const Core::SceneRecord* scene : {&first, &second})
    {
        ASSERT_TRUE(core.AddOverlayPanelScene(layout.id, scene->id).Succeeded());
    }
    // A refresh with nothing shown gives the baseline, so that the toggle below counts as a change
    // of the layer.
    ASSERT_TRUE(Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());

    Graphics::GraphicsSession& graphics = *Session().GraphicsSession();
    // Reads the committed state, once two more frames have been published, and returns the scenes
    // of this one layer. The wait uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto shownScenes = [&]
    {
        EXPECT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
        const Graphics::SceneRenderState state = Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
        for (const Graphics::ChannelLayerRenderDefinition& published : state.channelLayers)
        {
            // Both ids are compared, so the same layer published for a different layout is not
            // taken by mistake.
            if (published.layerId == layer->id && published.layoutId == layout.id)
            {
                return published.sceneIds;
            }
        }
        // A layer that is not published reads as an empty list, which fails both comparisons made
        // below.
        return std::vector<std::wstring>{};
    };

    OrvexSessionTest::ScopedCapture capture;
    // Far more failures than one, so that neither another attempt nor the second toggle finds a
    // page that starts.
    Package().FailNextStarts(100);
    ASSERT_TRUE(core.ToggleOverlaySceneChannel(layout.id, first.id, L"Q").Succeeded());
    const Runtime::RuntimeResult shown = Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    EXPECT_TRUE(shown.Failed());
    EXPECT_EQ(shownScenes(), std::vector<std::wstring>{first.id}) << "the shown scene never reached the screen";
    // Counted before the second toggle, so the one report belongs to the first failed refresh.
    std::size_t reports = 0;
    for (const auto& report : capture->Reports())
    {
        reports += report.operation == L"Channel layer visibility" ? 1 : 0;
    }
    EXPECT_EQ(reports, 1u);

    ASSERT_TRUE(core.ToggleOverlaySceneChannel(layout.id, second.id, L"Q").Succeeded());
    EXPECT_TRUE(Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Failed());
    const std::vector<std::wstring> later = shownScenes();
    // Asks just for the presence of the second scene, so the check does not depend on whether the
    // first is still listed beside it.
    EXPECT_NE(std::find(later.begin(), later.end(), second.id), later.end()) << "a later change was held back";
}

} // namespace
