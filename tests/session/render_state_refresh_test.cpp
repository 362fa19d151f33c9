// The render-state refresh of a running session: a runtime on a temporary database
// with its graphics session on the CPU Vulkan driver, the published state read back
// from the graphics session's render thread.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/graphics_session_probe.h"
#include "runtime/session/CoreSettingReaders.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using Probe = Graphics::GraphicsSessionRenderStateProbe;

// Dispatcher callback. The context must point to a std::atomic<int> that the registering test
// owns; other events are ignored, so the count covers committed-state changes alone.
void CountCommittedStateEvents(void* context, std::uint32_t event, const void*, std::uint32_t)
{
    if (event == HostEvents::CommittedStateChanged)
    {
        ++*static_cast<std::atomic<int>*>(context);
    }
}

// A clock that moves on by `step` at every reading.
RenderStateStageClock SteppingClock(std::chrono::nanoseconds step)
{
    // The time sits behind a shared pointer so that copies of the returned function advance one
    // common clock. The first reading gives one step, not zero, and two readings in a row always
    // differ by exactly one step.
    auto now = std::make_shared<std::chrono::nanoseconds>(0);
    return [now, step] { return *now += step; };
}

// Gives each test a live application session on a database in its own temporary folder. Tests edit
// through Core(), push the result with a refresh or a Complete call, and read back with
// Committed(). The workspace still awaits its first setup until SetUpWorkspace() is called.
class RenderStateRefresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the accessors below can
        // dereference both sessions without a check.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
    }
    void TearDown() override
    {
        // Shutdown is begun before the object is released; tests that build their own session make
        // the same call before it goes out of scope.
        session_->BeginDestroy();
        session_.reset();
    }

    Core::CoreSession& Core() { return *session_->CoreSession(); }
    Graphics::GraphicsSession& Graphics() { return *session_->GraphicsSession(); }
    // The committed state once what was handed over before has been taken in: the
    // handed state is taken at the start of a frame, so two more frames are enough.
    Graphics::SceneRenderState Committed()
    {
        // EXPECT is used because an ASSERT cannot return from a function with a result. If the
        // wait times out the test is marked as failed but still reads whatever state is there.
        EXPECT_TRUE(Graphics().WaitForPublishedFrame(Graphics().RenderedFrames() + 2, 20'000));
        return Probe::Committed(Graphics());
    }

    // The first collection, at `level`, with one 1920 x 1080 layout at 30/1.
    void SetUpWorkspace(std::int32_t level = Core::kProFunctionalityLevel)
    {
        // Only names and the level are filled in; size and frame rate come from the record
        // defaults. The setup goes straight to the core, so nothing reaches the graphics session
        // until a test refreshes.
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = level;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        ASSERT_FALSE(Core().IsInitialSetupPending());
    }

    // The reference points into the snapshot kept in domain_, and the next call replaces that
    // snapshot. Copy the layout or its id, as the tests do, instead of holding the reference.
    const Core::LayoutRecord& ActiveLayout()
    {
        domain_ = Core().AcquireDomainState();
        const auto active = std::find_if(domain_->layouts.begin(), domain_->layouts.end(),
                                         [](const Core::LayoutRecord& layout) { return layout.is_active; });
        EXPECT_NE(active, domain_->layouts.end());
        return *active;
    }

    Orvex::Tests::TemporaryFolder folder_;
    // Records diagnostic events and reports while the fixture lives. It is declared before the
    // session, so it exists before the session starts.
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    // Keeps the snapshot behind ActiveLayout()'s result alive after that method returns.
    std::shared_ptr<const Core::DomainSnapshot> domain_;
};

// Follows one source from the core to the published state, then shows that the generation rises on
// each refresh even when nothing was edited in between.
TEST_F(RenderStateRefresh, PublishesTheCommittedWorkspaceWithAGrowingGeneration)
{
    SetUpWorkspace();
    Core::SourceDefinitionRecord source;
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Logo", source).Succeeded());

    // The source was created directly in the core, so this explicit refresh is what carries it
    // over. The last argument chooses the lightweight form when true.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    const Graphics::SceneRenderState first = Committed();
    EXPECT_TRUE(first.generationSet);
    EXPECT_EQ(first.collectionId, Core().AcquireDomainState()->collections.front().id);
    EXPECT_EQ(first.layoutId, ActiveLayout().id);
    const auto published = std::find_if(first.sources.begin(), first.sources.end(),
                                        [&](const Graphics::SceneRenderSource& rendered) { return rendered.id == source.id; });
    ASSERT_NE(published, first.sources.end());
    EXPECT_EQ(published->name, L"Logo");

    // The first turn is a full refresh and the second a lightweight one; both must publish a
    // strictly higher generation.
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        const std::uint64_t before = Committed().generation;
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, refresh == 1).Succeeded());
        EXPECT_GT(Committed().generation, before);
    }
}

// Separates what the two kinds of refresh do: both publish the workspace, but only the full one
// applies the layout's frame rate to the graphics session and raises the source demand generation.
TEST_F(RenderStateRefresh, ALightweightRefreshPublishesButLeavesTheFrameRateAndDemandAlone)
{
    SetUpWorkspace();
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    EXPECT_EQ(Graphics().FrameRateSnapshot(), (std::pair<std::uint32_t, std::uint32_t>{30, 1}));
    // One full refresh has run so far, and the setup itself raised no demand, hence 1.
    const std::uint64_t demand = session_->LatestSourceDemandGeneration();
    EXPECT_EQ(demand, 1u);

    // A copy, since the layout in the snapshot is const and the edit goes through UpdateLayout.
    // The denominator is left at 1, which makes the new rate 60/1.
    Core::LayoutRecord layout = ActiveLayout();
    layout.frame_rate_num = 60;
    layout.video_preset_id = L"video-layout-hd60";
    ASSERT_TRUE(Core().UpdateLayout(layout).Succeeded());
    const std::uint64_t before = Committed().generation;
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_GT(Committed().generation, before);
    // The published state already says 60 while the graphics session still runs at 30/1. The two
    // stay apart until a full refresh.
    EXPECT_EQ(Committed().frameRateNumerator, 60u);
    EXPECT_EQ(Graphics().FrameRateSnapshot(), (std::pair<std::uint32_t, std::uint32_t>{30, 1}));
    EXPECT_EQ(session_->LatestSourceDemandGeneration(), demand);

    // The full refresh catches up with the edit. Demand rises by one from the value noted at the
    // start, which confirms that the lightweight refresh in between added nothing.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    EXPECT_EQ(Graphics().FrameRateSnapshot(), (std::pair<std::uint32_t, std::uint32_t>{60, 1}));
    EXPECT_EQ(session_->LatestSourceDemandGeneration(), demand + 1);
}

// Leaves out SetUpWorkspace() on purpose. The refresh still succeeds and publishes a numbered
// state, but with no collection in it, and the graphics session keeps its 30/1.
TEST_F(RenderStateRefresh, AWorkspaceAwaitingItsSetupKeepsTheGraphicsFrameRate)
{
    ASSERT_TRUE(Core().IsInitialSetupPending());
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    const Graphics::SceneRenderState state = Committed();
    EXPECT_TRUE(state.generationSet);
    EXPECT_TRUE(state.collectionId.empty());
    EXPECT_EQ(Graphics().FrameRateSnapshot(), (std::pair<std::uint32_t, std::uint32_t>{30, 1}));
}

// Replaces real time with a clock that moves by a fixed step at each reading, so slow-stage
// messages can be checked to the exact text without any waiting.
TEST_F(RenderStateRefresh, EveryStageIsMarkedInOrderOnTheInjectedClock)
{
    SetUpWorkspace();
    // Every stage takes exactly 100 ms on this clock, so every stage is slow.
    session_->SetRenderStateStageClock(SteppingClock(std::chrono::milliseconds(100)));
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    std::vector<std::wstring> messages;
    for (const RecordedEvent& event : capture_->Events(L"SceneTiming"))
    {
        EXPECT_EQ(event.level, Ops::DiagnosticLogLevel::Info);
        messages.push_back(event.message);
    }
    // The expected list is built from the stage table itself, so a new or moved stage is followed
    // here. An elapsed time of 100 also means one reading per stage end: with two readings a stage
    // would report 200.
    std::vector<std::wstring> expected;
    for (const std::wstring_view stage : kRenderStateRefreshStages)
    {
        expected.push_back(std::wstring(stage) + L" elapsed-ms=100");
    }
    // Comparing whole lists checks order and count as well as text; a stage marked twice or left
    // out would show.
    EXPECT_EQ(messages, expected);

    // A clock a nanosecond short of the threshold writes nothing.
    session_->SetRenderStateStageClock(SteppingClock(std::chrono::milliseconds(100) - std::chrono::nanoseconds(1)));
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    // The capture keeps the events of the first refresh, so an unchanged total means that the
    // second added none. At 99.999999 ms a stage stays just under the limit.
    EXPECT_EQ(capture_->Events(L"SceneTiming").size(), expected.size());
}

// Covers the calls that finish a core edit. Each takes the edit's result and decides from it
// whether to rebuild the render state and whether to tell the host.
TEST_F(RenderStateRefresh, ACompletedCoreEditShowsInTheNextCommittedStateAndIsAnnounced)
{
    SetUpWorkspace();
    std::atomic<int> events{0};
    // Registered after the workspace setup, so the counter starts at zero for the edits under
    // test.
    ASSERT_TRUE(session_->RegisterDispatcher(HostDispatcher{CountCommittedStateEvents, &events}).Succeeded());
    Core::SourceDefinitionRecord source;
    // The edit has already run by the time CompleteCoreOperation sees its result. No refresh is
    // called here: the completion itself publishes the state.
    ASSERT_TRUE(session_->CompleteCoreOperation(Core().CreateSourceDefinition(L"Image", L"Logo", source)).Succeeded());
    ASSERT_TRUE(session_->CompleteCoreOperation(Core().RenameSourceDefinition(source.id, L"Brand")).Succeeded());
    EXPECT_EQ(events.load(), 2);
    const Graphics::SceneRenderState state = Committed();
    const auto published = std::find_if(state.sources.begin(), state.sources.end(),
                                        [&](const Graphics::SceneRenderSource& rendered) { return rendered.id == source.id; });
    ASSERT_NE(published, state.sources.end());
    EXPECT_EQ(published->name, L"Brand");

    // A refused edit returns its failure, rebuilds nothing and announces nothing.
    const std::uint64_t generation = state.generation;
    // The core refuses the rename because the id is unknown, and the completion passes that
    // failure on to its caller.
    const RuntimeResult refused = session_->CompleteCoreOperation(Core().RenameSourceDefinition(L"no-such-source", L"X"));
    EXPECT_TRUE(refused.Failed());
    // Committed() waits for two more frames before reading, so a rebuild that had been handed over
    // would show up as a new generation.
    EXPECT_EQ(Committed().generation, generation);
    EXPECT_EQ(events.load(), 2);
    // A presentation change is announced without a rebuild; a scene edit is neither.
    EXPECT_TRUE(session_->CompleteCorePresentationOperation(Core::CoreResult{}).Succeeded());
    EXPECT_EQ(events.load(), 3);
    // A default CoreResult counts as a success, so these completions run their success path
    // without any edit behind them.
    EXPECT_TRUE(session_->CompleteCoreEditOperation(Core::CoreResult{}).Succeeded());
    EXPECT_EQ(events.load(), 3);
    EXPECT_EQ(Committed().generation, generation);
    // The announcement depends on the result: a presentation change that failed leaves the count
    // at 3.
    EXPECT_TRUE(session_->CompleteCorePresentationOperation(Core().RenameSourceDefinition(L"none", L"X")).Failed());
    EXPECT_EQ(events.load(), 3);
}

// A transition start handed to a refresh must begin together with the state published by that
// refresh, under that state's number.
TEST_F(RenderStateRefresh, ATransitionStartsWithTheStateItWasGiven)
{
    SetUpWorkspace();
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    const std::uint64_t before = Committed().generation;
    Graphics::GraphicsTransitionStart start;
    start.kind = 3;
    // Long enough to be still running when it is inspected: at 30 frames a second, 100,000 frames
    // last about 55 minutes.
    start.durationFrames = 100'000;
    // Whatever the caller numbered it, the start joins the state's transition record.
    start.generation = 12345;
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(&start, nullptr, false).Succeeded());
    const Graphics::GraphicsTransitionSnapshot transition = Graphics().TransitionSnapshot();
    EXPECT_TRUE(transition.active);
    EXPECT_EQ(transition.kind, 3);
    // The caller's 12345 is replaced by the sequence in the committed state, which ties the
    // running transition to the state it belongs to.
    EXPECT_EQ(transition.generation, Committed().transition.sequence);
    EXPECT_GT(Committed().generation, before);
}

// Stops the graphics session under a live application session, then refreshes once with a
// transition start and once without. Either way the caller gets the same failure and message.
TEST_F(RenderStateRefresh, AGraphicsFailureBecomesTheRefreshsResult)
{
    SetUpWorkspace();
    Graphics().Stop();
    const Graphics::GraphicsTransitionStart start;
    // The cast gives both list entries one type; a bare nullptr next to &start would leave the
    // element type of the list undeducible.
    for (const Graphics::GraphicsTransitionStart* transition : {&start, static_cast<const Graphics::GraphicsTransitionStart*>(nullptr)})
    {
        const RuntimeResult result = session_->RefreshGraphicsSceneRenderState(transition, nullptr, true);
        EXPECT_EQ(result.code, RuntimeCode::Failed);
        EXPECT_EQ(result.message, L"Graphics operation could not be completed.");
    }
}

// With no arguments and empty tables neither area starts. A render-state refresh is then a
// successful no-op, while a filter chain refresh reports a failure.
TEST(RenderStateRefreshWithoutSessions, SucceedsAndDoesNothing)
{
    ScopedCapture capture;
    ApplicationSession session({}, ApplicationSessionTables{});
    ASSERT_EQ(session.CoreSession(), nullptr);
    // One second per reading is far above the 100 ms limit, so any stage that was timed would
    // leave an event. The empty list below therefore shows that none was marked.
    session.SetRenderStateStageClock(SteppingClock(std::chrono::seconds(1)));
    EXPECT_TRUE(session.RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    EXPECT_TRUE(capture->Events(L"SceneTiming").empty());
    EXPECT_EQ(session.LatestSourceDemandGeneration(), 0u);
    EXPECT_EQ(session.RefreshGraphicsFilterChain(1, L"s", Core::DomainSnapshot{}, {}).code, RuntimeCode::Failed);
    session.BeginDestroy();
}

} // namespace

namespace
{

// The pointer leads into the given state and is valid as long as that state lives; null means that
// no source has the id.
const Graphics::SceneRenderSource* FindRendered(const Graphics::SceneRenderState& state, const std::wstring& id)
{
    for (const Graphics::SceneRenderSource& source : state.sources)
    {
        if (source.id == id)
        {
            return &source;
        }
    }
    return nullptr;
}

// Lists the published filter ids in chain order. A source that is not in the state gives the same
// empty list as a source without filters.
std::vector<std::wstring> FilterIds(const Graphics::SceneRenderState& state, const std::wstring& sourceId)
{
    std::vector<std::wstring> ids;
    if (const Graphics::SceneRenderSource* source = FindRendered(state, sourceId))
    {
        for (const Graphics::SceneRenderFilterNode& node : source->filters)
        {
            ids.push_back(node.id);
        }
    }
    return ids;
}

// Counts the filters stored in the core, the counterpart of FilterIds(), which reads the published
// state. The filter tests compare the two sides.
std::size_t NodesOf(const Core::DomainSnapshot& snapshot, const std::wstring& ownerId)
{
    return static_cast<std::size_t>(std::count_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(),
                                                  [&](const Core::FilterNodeRecord& node) { return node.owner_id == ownerId; }));
}

constexpr wchar_t kVisualFilterKind[] = L"orvex_pixel_art";

// A filter edit on one source can change the chains of others through filter sync. Completing it
// must republish the owner's chain and those changed chains, without a general refresh from the
// test.
TEST_F(RenderStateRefresh, AFilterEditRepublishesTheOwnersChainAndTheSynchronisedSourcesItChanged)
{
    SetUpWorkspace();
    const std::wstring sceneId = Core().AcquireDomainState()->scenes.front().id;
    // Both scene sources show the same scene, which is what links them for the filter sync. The
    // image source shows none and serves as the control.
    const std::vector<Core::SourceSettingRecord> showsScene = {
        {L"sceneId", Core::SettingValue::Text(sceneId)}};
    Core::SourceDefinitionRecord first;
    Core::SourceDefinitionRecord second;
    Core::SourceDefinitionRecord image;
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Scene", L"Shown once", showsScene, first).Succeeded());
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Scene", L"Shown twice", showsScene, second).Succeeded());
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Logo", image).Succeeded());
    // Sync is switched on through the first source alone, yet the second receives the filter as
    // well, as the node count further down shows.
    ASSERT_TRUE(Core().SetSourceVisualFilterSync(first.id, true).Succeeded());
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());

    // The edit of the first scene source reaches its twin through the workspace's sync.
    const Core::DomainSnapshot previous = *Core().AcquireDomainState();
    Core::FilterNodeRecord node;
    const Core::CoreResult created = Core().CreateFilterNode(Core::FilterNodeOwnerKinds::Source, first.id,
                                                             kVisualFilterKind, node);
    ASSERT_TRUE(created.Succeeded());
    // The core has already copied the filter to the twin at this point. What remains to be tested
    // is whether the completion publishes that second chain too.
    ASSERT_EQ(NodesOf(*Core().AcquireDomainState(), second.id), 1u);
    ASSERT_TRUE(session_->CompleteCoreFilterOperation(created, previous, Core::FilterNodeOwnerKinds::Source, first.id,
                                                      1, {})
                    .Succeeded());
    const Graphics::SceneRenderState state = Committed();
    // The owner's chain must hold exactly the node just created. For the twin only the number is
    // compared, as the returned record describes the owner's node.
    EXPECT_EQ(FilterIds(state, first.id), std::vector<std::wstring>{node.id});
    EXPECT_EQ(FilterIds(state, second.id).size(), 1u);
    EXPECT_TRUE(FilterIds(state, image.id).empty());

    // An image's own edit changes no synchronised chain: only the owner is republished.
    const Core::DomainSnapshot beforeImage = *Core().AcquireDomainState();
    Core::FilterNodeRecord imageNode;
    const Core::CoreResult onImage = Core().CreateFilterNode(Core::FilterNodeOwnerKinds::Source, image.id,
                                                             kVisualFilterKind, imageNode);
    ASSERT_TRUE(onImage.Succeeded());
    ASSERT_TRUE(session_->CompleteCoreFilterOperation(onImage, beforeImage, Core::FilterNodeOwnerKinds::Source,
                                                      image.id, 1, {})
                    .Succeeded());
    EXPECT_EQ(FilterIds(Committed(), image.id), std::vector<std::wstring>{imageNode.id});
}

// The filter is in the core before the graphics side is asked to follow. When that fails, the
// completion must take the edit back out so that the stored and the published chains agree again.
TEST_F(RenderStateRefresh, AFilterEditTheEngineCannotFollowIsRolledBack)
{
    SetUpWorkspace();
    Core::SourceDefinitionRecord image;
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Logo", image).Succeeded());
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());

    // The owner kind and processing domain told to the completion, with the result that the pair
    // must produce.
    struct Case
    {
        std::int32_t ownerKind;
        std::uint32_t domain;
        RuntimeCode code;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        // No processing domain of that number: rolled back, refused.
        {Core::FilterNodeOwnerKinds::Source, 3, RuntimeCode::InvalidArgument,
         L"The filter processing domain is unsupported."},
        // The visual chain of an audio owner cannot be published, nor its previous one.
        {Core::FilterNodeOwnerKinds::AudioInput, 1, RuntimeCode::Failed, L"The previous filter state could not be restored."},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        // Each turn starts again from an image without filters, because the turn before was rolled
        // back.
        const Core::DomainSnapshot previous = *Core().AcquireDomainState();
        Core::FilterNodeRecord node;
        // The node is created on the image source in both cases. Only the owner kind and domain
        // passed to the completion differ, and those are what make it fail.
        const Core::CoreResult created =
            Core().CreateFilterNode(Core::FilterNodeOwnerKinds::Source, image.id, kVisualFilterKind, node);
        ASSERT_TRUE(created.Succeeded());
        const RuntimeResult completed = session_->CompleteCoreFilterOperation(created, previous, cases[index].ownerKind,
                                                                              image.id, cases[index].domain, {});
        EXPECT_EQ(completed.code, cases[index].code);
        EXPECT_EQ(completed.message, cases[index].message);
        // The node must be gone from the core and from the published chain alike. This holds in
        // the second case too, although its message says the earlier filter state could not be
        // restored.
        EXPECT_EQ(NodesOf(*Core().AcquireDomainState(), image.id), 0u);
        EXPECT_TRUE(FilterIds(Committed(), image.id).empty());
    }

    // A refused edit is only mapped.
    const Core::DomainSnapshot previous = *Core().AcquireDomainState();
    Core::FilterNodeRecord node;
    const Core::CoreResult refused =
        Core().CreateFilterNode(Core::FilterNodeOwnerKinds::Source, L"no-such-source", kVisualFilterKind, node);
    // Here the core itself refused, so no node exists and there is nothing to roll back; the
    // completion returns a failure.
    ASSERT_TRUE(refused.Failed());
    EXPECT_TRUE(session_->CompleteCoreFilterOperation(refused, previous, 1, L"no-such-source", 1, {}).Failed());
}

} // namespace

namespace
{

// Adds the render-state rows to the usual set. With them the first refresh runs while the session
// is being constructed, which the fixture's own rows do not do.
ApplicationSessionTables StartupRows()
{
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendRenderStateRows(tables);
    return tables;
}

// Runs sqlite3 on the database file between two sessions.
void ChangeDatabase(const Orvex::Tests::TemporaryFolder& folder, const std::string& statement)
{
    // The path stands in single quotes and the statement in double quotes, so the SQL may contain
    // single-quoted text, as the update below does, but no double quotes.
    const std::string command = "sqlite3 '" + (folder.Path() / "core.db").string() + "' \"" + statement + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// No refresh is called in this test. The demand generation of 1 and the numbered state come from
// the one full refresh made during start-up.
TEST(RenderStateStartup, TheFirstRefreshRunsAtStartUp)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)}, StartupRows());
    ASSERT_NE(session.GraphicsSession(), nullptr);
    EXPECT_TRUE(session.Outcome().startupContentNotice.empty());
    EXPECT_TRUE(capture->Reports().empty());
    EXPECT_EQ(session.LatestSourceDemandGeneration(), 1u);
    Graphics::GraphicsSession& graphics = *session.GraphicsSession();
    EXPECT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    EXPECT_TRUE(Probe::Committed(graphics).generationSet);
    session.BeginDestroy();
}

// Stored content that cannot be rendered must not stop the application: both areas come up, the
// user gets a notice, and one report is filed.
TEST(RenderStateStartup, AFailingFirstRefreshLeavesTheContentNoticeAndAReport)
{
    Orvex::Tests::TemporaryFolder folder;
    {
        // This session only prepares the database. It runs without the render-state rows and ends
        // with the block, so the file is closed before sqlite3 changes it.
        ApplicationSession first({DatabaseArgument(folder)}, CoreAndGraphicsRows());
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(first.CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        first.BeginDestroy();
    }
    // A colour profile this build does not know, as an older or newer file may hold.
    ChangeDatabase(folder, "UPDATE core_layouts SET video_color_profile_id = 'no-such-profile';");

    // Started after the preparing session has gone, so the single report counted below belongs to
    // the second start.
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)}, StartupRows());
    ASSERT_NE(session.CoreSession(), nullptr) << session.Outcome().coreStartupMessage;
    ASSERT_NE(session.GraphicsSession(), nullptr) << session.Outcome().graphicsStartupMessage;
    EXPECT_EQ(session.Outcome().startupContentNotice,
              L"Some saved content could not be loaded. Your workspace is open and your saved work has been kept. "
              L"Edit or remove the affected content, then try again.");
    const std::vector<Ops::CrashDiagnosticRecord> reports = capture->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].category, L"Startup");
    EXPECT_EQ(reports[0].component, L"Collection content");
    EXPECT_EQ(reports[0].operation, L"Initial render state");
    // The cause is free text and is only required to be there; the fields around it are fixed and
    // compared exactly.
    EXPECT_FALSE(reports[0].message.empty());
    EXPECT_EQ(reports[0].severity, 3u);
    EXPECT_EQ(reports[0].recoverability, 2u);
    EXPECT_FALSE(reports[0].fatal);
    // Start-up goes on: the areas stay and nothing else failed.
    EXPECT_FALSE(session.Outcome().graphicsStartupFailed);
    EXPECT_FALSE(session.Outcome().coreStartupFailed);
    session.BeginDestroy();
}

} // namespace

namespace
{

// As with FindRendered(), the result points into the given state, so the state has to be kept in a
// variable while the scene is used.
const Graphics::SceneRenderScene* FindRenderedScene(const Graphics::SceneRenderState& state, const std::wstring& id)
{
    for (const Graphics::SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == id)
        {
            return &scene;
        }
    }
    return nullptr;
}

// Searches one scene's own item list and does not look inside other scenes. Null means that the
// item was not published there.
const Graphics::SceneRenderItem* FindRenderedItem(const Graphics::SceneRenderScene& scene, const std::wstring& id)
{
    for (const Graphics::SceneRenderItem& item : scene.items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// Automatic arrangement is worked out for the published state. The test compares the drawn
// geometry with the grid and then checks that the stored geometry was not overwritten.
TEST_F(RenderStateRefresh, AnAutomaticallyArrangedScenesItemsArePublishedInTheirGridCells)
{
    SetUpWorkspace();
    const std::wstring collectionId = Core().AcquireDomainState()->collections.front().id;
    const std::wstring layoutId = ActiveLayout().id;
    Core::SceneCreateOptions options;
    options.auto_arrange = 3;
    Core::SceneRecord scene;
    ASSERT_TRUE(Core().CreateScene(collectionId, L"Grid", 0, L"", true, true, true, true, scene, options).Succeeded());
    // Ids are kept in the order of adding, so index 0 is the bottom of the stack and index 3 the
    // top; the cell list uses the same order.
    std::vector<std::wstring> itemIds;
    for (int index = 0; index < 4; ++index)
    {
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Tile " + std::to_wstring(index), source).Succeeded());
        Core::SceneItemRecord item;
        ASSERT_TRUE(Core().AddSourceToScene(scene.id, layoutId, source.id, item).Succeeded());
        itemIds.push_back(item.id);
    }
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());

    const Graphics::SceneRenderState state = Committed();
    const Graphics::SceneRenderScene* rendered = FindRenderedScene(state, scene.id);
    ASSERT_NE(rendered, nullptr);
    // Four items on 1920 x 1080 without margin or padding: two rows of two 960 x 540 cells,
    // the top of the stack (the item added last) in the first.
    struct Cell
    {
        double x;
        double y;
    };
    // These are cell centres: the first cell's is 960 / 2 = 480 by 540 / 2 = 270, and the last
    // cell's is 960 + 480 = 1440 by 540 + 270 = 810. The list runs backwards because the item
    // added last takes the first cell.
    const std::vector<Cell> cells = {{1440, 810}, {480, 810}, {1440, 270}, {480, 270}};
    for (std::size_t index = 0; index < itemIds.size(); ++index)
    {
        SCOPED_TRACE(index);
        const Graphics::SceneRenderItem* item = FindRenderedItem(*rendered, itemIds[index]);
        ASSERT_NE(item, nullptr);
        EXPECT_DOUBLE_EQ(item->x, cells[index].x);
        EXPECT_DOUBLE_EQ(item->y, cells[index].y);
        EXPECT_EQ(item->boundsType, 2);
        EXPECT_DOUBLE_EQ(item->boundsWidth, 960);
        EXPECT_DOUBLE_EQ(item->boundsHeight, 540);
    }
    // The stored workspace keeps its own geometry.
    for (const Core::SceneItemLayoutStateRecord& stored : Core().AcquireDomainState()->scene_item_layout_states)
    {
        // Looks at the item added last. Its stored bounds type must differ from the published 2,
        // which shows that the arrangement was not written back to the workspace.
        if (stored.scene_item_id == itemIds.back())
        {
            EXPECT_NE(stored.bounds.type, 2);
        }
    }
}

// While the preview is locked, a selection is drawn only if it is one single drawing item. The
// editor's selection must survive unchanged, so that unlocking brings it back.
TEST_F(RenderStateRefresh, ALockedPreviewKeepsOnlyASingleDrawingItemSelected)
{
    SetUpWorkspace();
    const std::wstring sceneId = Core().AcquireDomainState()->collections.front().program_scene_id;
    const std::wstring layoutId = ActiveLayout().id;
    std::map<std::wstring, std::wstring> items;
    // The kind also serves as the source's name and as the key under which its item id is looked
    // up in the cases.
    for (const wchar_t* kind : {L"Draw", L"Image"})
    {
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(Core().CreateSourceDefinition(kind, kind, source).Succeeded());
        Core::SceneItemRecord item;
        ASSERT_TRUE(Core().AddSourceToScene(sceneId, layoutId, source.id, item).Succeeded());
        items[kind] = item.id;
    }

    // The lock state, the selection made in the editor, and the part of it that should reach the
    // published state.
    struct Case
    {
        bool locked;
        std::vector<std::wstring> selected;
        std::vector<std::wstring> published;
    };
    // Locked with the drawing item alone, the selection passes; with the image alone, or with
    // both, nothing is drawn. Unlocked, the same selections pass in full.
    const std::vector<Case> cases = {
        {true, {items[L"Draw"]}, {items[L"Draw"]}},
        {true, {items[L"Image"]}, {}},
        {true, {items[L"Draw"], items[L"Image"]}, {}},
        {false, {items[L"Draw"], items[L"Image"]}, {items[L"Draw"], items[L"Image"]}},
        {false, {items[L"Image"]}, {items[L"Image"]}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        ASSERT_TRUE(Core().SetSettingValue(L"workspace.preview.locked", Core::SettingValue::Boolean(cases[index].locked))
                        .Succeeded());
        // Replace mode drops the selection of the case before, so the cases do not build on each
        // other.
        ASSERT_TRUE(Core()
                        .SceneEdit()
                        .SetSelection(*Core().AcquireDomainState(), sceneId, layoutId, cases[index].selected,
                                      Core::SceneEditSelectionMode::Replace)
                        .Succeeded());
        // The lightweight refresh is enough here: it carries both the changed setting and the new
        // selection.
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
        EXPECT_EQ(Committed().editSelection, cases[index].published);
        // Only the drawn selection is restricted: the editor's own stays as made.
        EXPECT_EQ(Core().SceneEdit().Snapshot().selectedItemIds, cases[index].selected);
    }
}

// The same lock on a collection of the normal level has no effect. Two selected images, which a
// locked preview would hide at the level used in the test before, are published in full.
TEST_F(RenderStateRefresh, AReducedLevelCollectionsPreviewIsNeverRestricted)
{
    SetUpWorkspace(Core::kNormalFunctionalityLevel);
    const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
    ASSERT_EQ(domain->collections.front().functionality_level, Core::kNormalFunctionalityLevel);
    const std::wstring sceneId = domain->collections.front().program_scene_id;
    const std::wstring layoutId = ActiveLayout().id;
    std::vector<std::wstring> selected;
    for (int index = 0; index < 2; ++index)
    {
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Logo " + std::to_wstring(index), source).Succeeded());
        Core::SceneItemRecord item;
        ASSERT_TRUE(Core().AddSourceToScene(sceneId, layoutId, source.id, item).Succeeded());
        selected.push_back(item.id);
    }
    // Starts at false so that the assertion below proves the value was read. The test never sets
    // the lock: it is on already, and without it the final comparison would say nothing about the
    // level.
    bool locked = false;
    ASSERT_TRUE(ReadCoreBooleanSetting(Core(), L"workspace.preview.locked", locked).Succeeded());
    ASSERT_TRUE(locked);
    ASSERT_TRUE(Core()
                    .SceneEdit()
                    .SetSelection(*Core().AcquireDomainState(), sceneId, layoutId, selected,
                                  Core::SceneEditSelectionMode::Replace)
                    .Succeeded());
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_EQ(Committed().editSelection, selected);
}

} // namespace

namespace
{

// Returns -1 if the source or its width setting is missing. The null check follows the EXPECT
// because an EXPECT records the failure and carries on.
std::int64_t PublishedWidth(const Graphics::SceneRenderState& state, const std::wstring& sourceId)
{
    const Graphics::SceneRenderSource* source = FindRendered(state, sourceId);
    EXPECT_NE(source, nullptr);
    if (source != nullptr)
    {
        for (const Graphics::SceneRenderSourceSetting& setting : source->settings)
        {
            if (setting.key == L"width")
            {
                return setting.int64Value;
            }
        }
    }
    return -1;
}

// A running drag lives in the edit session, not in the stored workspace. The published state must
// show the dragged size meanwhile and go back to the stored one when the drag is cancelled.
TEST_F(RenderStateRefresh, ASourceSizeDragShowsInThePublishedStateUntilItEnds)
{
    SetUpWorkspace();
    const std::wstring sceneId = Core().AcquireDomainState()->collections.front().program_scene_id;
    const std::wstring layoutId = ActiveLayout().id;
    Core::SourceDefinitionRecord page;
    ASSERT_TRUE(Core()
                    .CreateSourceDefinition(L"Browser", L"Page",
                                            {{L"width", Core::SettingValue::Int64(1280)},
                                             {L"height", Core::SettingValue::Int64(720)}},
                                            page)
                    .Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(Core().AddSourceToScene(sceneId, layoutId, page.id, true, {0, 0, 1, 1, 0}, item).Succeeded());
    const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
    Core::SceneEditSession& edit = Core().SceneEdit();
    ASSERT_TRUE(edit.SetSelection(*domain, sceneId, layoutId, {item.id}, Core::SceneEditSelectionMode::Replace)
                    .Succeeded());
    // Switches the item to source sizing, so that the drag below changes the page's width setting,
    // which is the value this test reads back.
    ASSERT_TRUE(edit.ToggleSourceSize(*domain, item.id).Succeeded());
    // Without snapping the pointer position alone decides the result, which keeps the expected
    // width exact.
    Core::SceneEditSnapConfig noSnapping;
    noSnapping.enabled = false;
    // The right handle is taken at x = 1280 and moved to x = 1600. That is 320 further, so the
    // width becomes 1280 + 320 = 1600; y stays at 360.
    ASSERT_TRUE(edit.BeginTransformDrag(*domain, sceneId, layoutId, item.id, Core::SceneEditTransformDragRole::Right,
                                        1280, 360, noSnapping, {})
                    .Succeeded());
    ASSERT_TRUE(edit.UpdateTransformDrag(1600, 360, 0).Succeeded());

    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_EQ(PublishedWidth(Committed(), page.id), 1600);
    // The stored source keeps its size while the drag runs.
    const std::shared_ptr<const Core::DomainSnapshot> stored = Core().AcquireDomainState();
    const auto storedPage = std::find_if(stored->source_definitions.begin(), stored->source_definitions.end(),
                                         [&](const Core::SourceDefinitionRecord& source) { return source.id == page.id; });
    ASSERT_NE(storedPage, stored->source_definitions.end());
    const auto storedWidth = std::find_if(storedPage->settings.begin(), storedPage->settings.end(),
                                          [](const Core::SourceSettingRecord& setting) { return setting.key == L"width"; });
    ASSERT_NE(storedWidth, storedPage->settings.end());
    EXPECT_EQ(storedWidth->value.int64Value, 1280);

    // Cancelling changes the edit session only, so one more refresh is needed before the published
    // width is back at 1280.
    ASSERT_TRUE(edit.CancelTransformDrag().Succeeded());
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_EQ(PublishedWidth(Committed(), page.id), 1280);
}

} // namespace

namespace
{

// A layer in a virtual set follows the asset item, that is, the item outside the set that shows
// the same source. The layer takes its placement and visibility from it, while the asset item
// itself is no longer drawn.
TEST_F(RenderStateRefresh, AVirtualSetLayerIsDrawnWhereAndWhileItsAssetItemIs)
{
    SetUpWorkspace();
    const std::wstring sceneId = Core().AcquireDomainState()->collections.front().program_scene_id;
    const std::wstring layoutId = ActiveLayout().id;
    Core::SourceDefinitionRecord camera;
    ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Camera", camera).Succeeded());
    Core::SceneItemRecord layer;
    ASSERT_TRUE(Core().AddSourceToScene(sceneId, layoutId, camera.id, layer).Succeeded());
    // A group made from a virtual set library entry is a layered source; its child is a layer.
    Core::SourceDefinitionRecord set;
    Core::SceneItemRecord setItem;
    // Grouping moves the camera item into a new source and returns both that source and the item
    // that shows it.
    ASSERT_TRUE(Core().GroupSceneItems(sceneId, L"Studio set", {layer.id}, set, setItem).Succeeded());
    std::vector<Core::SourceSettingRecord> settings = set.settings;
    // Added to a copy of the group's own settings, so that the list handed over keeps them. This
    // entry is what turns a plain group into a virtual set.
    settings.push_back({Core::VirtualSets::kSetId, Core::SettingValue::Text(L"studio-set")});
    ASSERT_TRUE(Core().SetSourceDefinitionSettings(set.id, settings, nullptr, false, L"").Succeeded());
    // The same source outside the set is the layer's asset item.
    Core::SceneItemRecord asset;
    ASSERT_TRUE(Core().AddSourceToScene(sceneId, layoutId, camera.id, asset).Succeeded());

    // Off and on again: the third turn shows that a hidden layer comes back with its asset item.
    // Ending on true also matters for the stored flags checked after the loop.
    for (const bool assetEnabled : {true, false, true})
    {
        SCOPED_TRACE(assetEnabled);
        ASSERT_TRUE(Core().SetSceneItemEnabled(sceneId, layoutId, asset.id, assetEnabled, false).Succeeded());
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
        const Graphics::SceneRenderState state = Committed();
        const Graphics::SceneRenderScene* scene = FindRenderedScene(state, sceneId);
        ASSERT_NE(scene, nullptr);
        const Graphics::SceneRenderItem* drawnLayer = FindRenderedItem(*scene, layer.id);
        const Graphics::SceneRenderItem* drawnAsset = FindRenderedItem(*scene, asset.id);
        ASSERT_NE(drawnLayer, nullptr);
        ASSERT_NE(drawnAsset, nullptr);
        EXPECT_EQ(drawnLayer->visible, assetEnabled);
        // The layer is locked and routed in the published state in every turn, whether or not the
        // asset is enabled.
        EXPECT_TRUE(drawnLayer->locked);
        EXPECT_TRUE(drawnLayer->inAssignmentRoutes);
        // Checked before the value is read. The placement names the asset's item, which is how the
        // layer is drawn where the asset stands.
        ASSERT_TRUE(drawnLayer->referencePlacement.has_value());
        EXPECT_EQ(drawnLayer->referencePlacement->itemId, asset.id);
        // The asset's picture shows only through its layer.
        EXPECT_FALSE(drawnAsset->visible);
    }
    // The stored items keep their own flags.
    for (const Core::SceneItemRecord& stored : Core().AcquireDomainState()->scene_items)
    {
        // Both items must still be enabled and unlocked in the core, although the drawn layer was
        // locked and the drawn asset hidden. The asset is enabled here because the last turn left
        // it so.
        if (stored.id == asset.id || stored.id == layer.id)
        {
            EXPECT_TRUE(stored.is_enabled);
            EXPECT_FALSE(stored.is_locked);
        }
    }
}

} // namespace

namespace
{

// The template item is stored as disabled. While its collection's scene is being edited it is
// published as visible all the same, and it is hidden again once editing ends.
TEST_F(RenderStateRefresh, TheReducedLevelsProgramTemplateIsDrawnWhileItsSceneIsEdited)
{
    SetUpWorkspace(Core::kNormalFunctionalityLevel);
    std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
    const std::wstring collectionId = domain->collections.front().id;
    // The reduced level keeps its headline template in a scene of its own, hidden there.
    const auto banner = std::find_if(domain->source_definitions.begin(), domain->source_definitions.end(),
                                     [](const Core::SourceDefinitionRecord& source) {
                                         return source.provider_key == L"MotionTemplate" &&
                                                Core::SourceSettingText(source.settings, L"normal.assetRole") ==
                                                    L"banner";
                                     });
    ASSERT_NE(banner, domain->source_definitions.end());
    const auto scene = std::find_if(domain->scenes.begin(), domain->scenes.end(),
                                    [&](const Core::SceneRecord& candidate) { return candidate.fixed_source == banner->id; });
    ASSERT_NE(scene, domain->scenes.end());
    const auto item = std::find_if(domain->scene_items.begin(), domain->scene_items.end(),
                                   [&](const Core::SceneItemRecord& candidate) {
                                       return candidate.scene_id == scene->id && candidate.source_id == banner->id;
                                   });
    ASSERT_NE(item, domain->scene_items.end());
    // The test rests on this: with an enabled item, being visible during editing would prove
    // nothing.
    ASSERT_FALSE(item->is_enabled);
    // Copied out because the iterators point into the snapshot in domain, which is replaced at the
    // end of the test.
    const std::wstring sceneId = scene->id;
    const std::wstring itemId = item->id;
    ASSERT_TRUE(Core().SetProgramScene(sceneId).Succeeded());

    for (const bool editing : {true, false})
    {
        SCOPED_TRACE(editing);
        // The collection id marks whose scene is being edited. The mark is kept in the edit
        // session, so the stored item is not touched by it.
        Core().SceneEdit().SetNormalSceneEditing(editing ? collectionId : L"");
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
        const Graphics::SceneRenderState state = Committed();
        const Graphics::SceneRenderScene* rendered = FindRenderedScene(state, sceneId);
        ASSERT_NE(rendered, nullptr);
        const Graphics::SceneRenderItem* drawn = FindRenderedItem(*rendered, itemId);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->visible, editing);
    }
    // Read again after both turns, since the snapshot taken at the start could not show a flag
    // changed by the refreshes.
    domain = Core().AcquireDomainState();
    for (const Core::SceneItemRecord& stored : domain->scene_items)
    {
        if (stored.id == itemId)
        {
            EXPECT_FALSE(stored.is_enabled);
        }
    }
}

} // namespace
