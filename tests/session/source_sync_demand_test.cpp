/*
 * Checks how scenes, items and sources, together with feeds, recordings and an edit state, turn
 * into a demand snapshot: which sources are needed, in which layouts, for which reasons and with
 * what counts. Each test fills a Workspace, calls Demand and reads the snapshot it returns, partly
 * through the small helpers below. Demand works from the workspace as it stands at the call, so a
 * test can change a field, call again and compare two separate snapshots. A table whose rows
 * change the workspace builds a fresh one per row, because records left by one row would add
 * demands to the next.
 */
#include "support/source_sync_fixtures.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using Core::SourceType;

bool Has(const Runtime::SourceIdSet& set, const std::wstring& id)
{
    return set.contains(id);
}

// An id without any reasons gives false rather than an exception. A negative check therefore also
// passes when the source is not demanded at all, so it says more next to a positive check on the
// same id.
bool HasReason(const Runtime::SourceDemandSnapshot& demand, const std::wstring& id, const std::wstring& reason)
{
    const auto reasons = demand.reasonsBySource.find(id);
    return reasons != demand.reasonsBySource.end() && reasons->second.contains(reason);
}

// Activity is keyed by source and layout together. Zero comes back both for a pair that was never
// recorded and for one recorded without bits, so a test cannot tell the two apart here.
std::uint8_t ViewBits(const Runtime::SourceDemandSnapshot& demand, const std::wstring& id, const std::wstring& layout)
{
    const auto found = demand.viewActivity.find({id, layout});
    return found != demand.viewActivity.end() ? found->second : 0;
}

// The fixed collection id has to match the one on the channel, layer and assignment records that
// the exclusion test builds. The overlay and the underlay list both take this record type, so one
// helper serves both sides.
Core::SceneChannelPanelSceneRecord PanelScene(std::wstring sceneId)
{
    Core::SceneChannelPanelSceneRecord record;
    record.collection_id = L"col";
    record.scene_id = std::move(sceneId);
    return record;
}

// An id reaches the demand through its items and through feeds naming it; both ways
// count into one record, whether the id names one source, two (the first counts) or
// none, and however often the demand is written out in between (the kept-active
// cameras write it before they are demanded again).
TEST(SourceSyncDemand, ItemsAndFeedsOfOneIdCountTogetherWhateverSourcesTheIdNames)
{
    Workspace workspace;
    workspace.AddSource(L"dup");
    workspace.AddSource(L"dup", SourceType::Camera, L"Camera");
    workspace.AddSource(L"plain");
    workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    // Without a layout list an item gets a state on L1 alone, and with an empty list it gets none.
    // That is how plain reaches three demands: i4 on L1, i4 on L2 and i5 on L1.
    workspace.Place(L"i1", L"program", L"dup");
    workspace.Place(L"i2", L"program", L"dup", {});
    workspace.Place(L"i3", L"program", L"ghost");
    workspace.Place(L"i4", L"program", L"plain", {L"L1", L"L2"});
    workspace.Place(L"c1", L"program", L"cam", {});
    workspace.Place(L"c2", L"program", L"cam", {});
    workspace.Place(L"i5", L"program", L"plain");
    // The first and last feed walk the program scene, once on L1 and once on L2, while the two of
    // kind 4 name a source directly. So dup gets one count from i1 on L1 and one from feeds[1],
    // two in all, and ghost gets its two the same way although no source has that id.
    std::vector<Runtime::SourceDemandFeed> feeds{Feed(2), Feed(4), Feed(4), Feed(2, L"L2", L"second")};
    feeds[1].descriptor.sourceId = L"dup";
    feeds[2].descriptor.sourceId = L"ghost";
    const Runtime::SourceDemandSnapshot demand = workspace.Demand(feeds);

    struct Case
    {
        std::wstring id;
        std::uint32_t demands;
        std::uint32_t visible;
        // Item ids in the order the snapshot's set yields them. Hidden items are not listed, so
        // cam expects an empty list despite its two items.
        std::vector<std::wstring> itemsOnL1;
        bool keptActive;
    };
    const Case cases[] = {
        // i2 has no state: hidden, and an image does not keep running.
        {L"dup", 2, 2, {L"i1"}, false},
        {L"ghost", 2, 2, {L"i3"}, false},
        {L"plain", 3, 3, {L"i4", L"i5"}, false},
        // Two hidden items in each of the two layouts walked, then the keep-active step
        // of each engaged layout.
        {L"cam", 6, 0, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(Has(demand.demandedSourceIds, c.id));
        EXPECT_EQ(CountOf(demand.demandCounts, c.id), c.demands);
        EXPECT_EQ(CountOf(demand.visibleDemandCounts, c.id), c.visible);
        EXPECT_EQ(Has(demand.keepActiveSourceIds, c.id), c.keptActive);
        std::vector<std::wstring> items;
        // Either level may lack an entry, and then the list stays empty. This lets the row for cam
        // compare against an empty list without a branch of its own.
        if (const auto bySource = demand.itemIdsBySourceAndLayout.find(c.id);
            bySource != demand.itemIdsBySourceAndLayout.end())
        {
            if (const auto onL1 = bySource->second.find(L"L1"); onL1 != bySource->second.end())
            {
                items.assign(onL1->second.begin(), onL1->second.end());
            }
        }
        EXPECT_EQ(items, c.itemsOnL1);
    }
    // Catches ids the table does not name: the four rows must be the whole demand.
    EXPECT_EQ(demand.demandedSourceIds.size(), 4u);
    EXPECT_TRUE(HasReason(demand, L"plain", L"second"));
    // Only the second program feed walks L2. There i4 has a state and marks plain, while i1 has a
    // state on L1 alone, so dup gets no bits on L2.
    EXPECT_EQ(ViewBits(demand, L"plain", L"L2"), Runtime::kSourceViewActivityProgram);
    EXPECT_EQ(ViewBits(demand, L"dup", L"L2"), 0);
}

// However the demand comes in, a source's layouts, reasons and visible items read in id
// order, each once; also when a later write adds to the sets an earlier one wrote (a kept
// active camera is written out before it is demanded again).
TEST(SourceSyncDemand, ASourcesLayoutsReasonsAndItemsReadInIdOrderWhateverOrderTheyCameIn)
{
    struct Case
    {
        const char* name;
        SourceType type;
        const wchar_t* provider;
        // The complete list in the expected order, not a subset. The camera's row has one
        // keep-active reason for each engaged layout besides the two feed reasons.
        std::vector<std::wstring> reasons;
    };
    const Case cases[] = {
        {"written once", SourceType::Image, L"Image", {L"feed_a", L"feed_z"}},
        {"kept active, written twice",
         SourceType::Camera,
         L"Camera",
         {L"capture-keep-active:L1", L"capture-keep-active:L2", L"feed_a", L"feed_z"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Workspace workspace;
        workspace.AddSource(L"s", c.type, c.provider);
        // Items, layouts and feeds all go in against id order: item_b before item_a, L2 before L1,
        // feed_z before feed_a. The last feed repeats the first, so a reason stored twice would
        // show up as well.
        workspace.Place(L"item_b", L"program", L"s", {L"L2", L"L1"});
        workspace.Place(L"item_a", L"program", L"s", {L"L2", L"L1"});
        const Runtime::SourceDemandSnapshot demand =
            workspace.Demand({Feed(2, L"L2", L"feed_z"), Feed(2, L"L1", L"feed_a"), Feed(2, L"L2", L"feed_z")});
        // Copies in iteration order and does not sort, so the comparisons below test the order of
        // the sets themselves. Sorting here would make them pass for any order.
        const auto ids = [](const auto& set) { return std::vector<std::wstring>(set.begin(), set.end()); };
        EXPECT_EQ(ids(demand.layoutIdsBySource.at(L"s")), (std::vector<std::wstring>{L"L1", L"L2"}));
        EXPECT_EQ(ids(demand.reasonsBySource.at(L"s")), c.reasons);
        // Stops the test if a layout is absent or an extra one appears, before the loop looks both
        // up with at(), which throws for an absent key.
        ASSERT_EQ(demand.itemIdsBySourceAndLayout.at(L"s").size(), 2u);
        for (const wchar_t* layout : {L"L1", L"L2"})
        {
            EXPECT_EQ(ids(demand.itemIdsBySourceAndLayout.at(L"s").at(layout)),
                      (std::vector<std::wstring>{L"item_a", L"item_b"}))
                << layout;
        }
    }
}

// An empty id is offered by four routes: a source record, an item, a source feed that names
// nothing and a recording that leaves its source ids unset. None of them may leave an entry under
// the empty key.
TEST(SourceSyncDemand, AnEmptySourceIdIsNeverStored)
{
    Workspace workspace;
    workspace.AddSource(L"");
    workspace.Place(L"blank", L"program", L"");
    workspace.AddSource(L"img");
    workspace.Place(L"i1", L"program", L"img");
    Runtime::SourceDemandFeed emptySource = Feed(4);
    Runtime::SourceDemandFeed program = Feed(2);
    Runtime::GuestIndividualRecordingDemand recording;
    recording.reason = L"recording";
    recording.layoutId = L"L1";
    recording.hostVideoKind = L"program";
    const std::vector<Runtime::GuestIndividualRecordingDemand> recordings{recording};

    const Runtime::SourceDemandSnapshot demand = workspace.Demand({emptySource, program}, &recordings);

    // Shows that the demand was really worked out. Without it the negative checks below would also
    // pass on an empty snapshot.
    EXPECT_TRUE(Has(demand.demandedSourceIds, L"img"));
    for (const Runtime::SourceIdSet* set :
         {&demand.demandedSourceIds, &demand.activeLayoutSourceIds, &demand.primarySourceIds,
          &demand.nonPreviewSourceIds, &demand.keepActiveSourceIds, &demand.recordedHostInputIds})
    {
        EXPECT_FALSE(set->contains(L""));
    }
    EXPECT_FALSE(demand.demandCounts.contains(L""));
    EXPECT_FALSE(demand.visibleDemandCounts.contains(L""));
    EXPECT_FALSE(demand.layoutIdsBySource.contains(L""));
    EXPECT_FALSE(demand.reasonsBySource.contains(L""));
    EXPECT_FALSE(demand.hostFeeds.contains(L""));
}

// The display's feed names L1, which is the active layout, and still the cell must stay out of the
// active-layout and primary sets. It is demanded all the same and keeps the display's reason, so
// being demanded and counting in the active layout are separate facts.
TEST(SourceSyncDemand, AMultiviewOnADisplayThatDoesNotCountDemandsItsSourcesOutsideTheActiveLayout)
{
    Workspace workspace;
    workspace.AddSource(L"cell");
    Core::MultiviewRecord& multiview = workspace.domain.multiviews.emplace_back();
    multiview.id = L"mv";
    multiview.collection_id = L"col";
    multiview.show_preview = false;
    multiview.show_program = false;
    multiview.scene_selection_mode = 3;
    multiview.sources.push_back({L"cell", 0});

    Runtime::SourceDemandFeed display = Feed(5, L"L1", L"display:7", false, true, true);
    display.descriptor.multiviewId = L"mv";
    const Runtime::SourceDemandSnapshot demand = workspace.Demand({display});

    EXPECT_TRUE(Has(demand.demandedSourceIds, L"cell"));
    EXPECT_TRUE(Has(demand.nonPreviewSourceIds, L"cell"));
    EXPECT_FALSE(Has(demand.activeLayoutSourceIds, L"cell"));
    EXPECT_FALSE(Has(demand.primarySourceIds, L"cell"));
    EXPECT_TRUE(HasReason(demand, L"cell", L"display:7"));
}

// A demand counts in the active layout when its layout id is the active layout's, the
// empty id of an active layout that has none included.
TEST(SourceSyncDemand, ADemandCountsInTheActiveLayoutExactlyWhenItsLayoutIsTheActiveOne)
{
    struct Case
    {
        const char* name;
        std::wstring activeLayoutId;
        std::uint32_t feedKind;
        std::wstring feedLayoutId;
        bool inActiveLayout;
    };
    const Case cases[] = {
        {"a source feed on the active layout", L"L1", 4, L"L1", true},
        {"a source feed on another layout", L"L1", 4, L"L2", false},
        {"a walked scene on the active layout", L"L1", 2, L"L1", true},
        {"a walked scene on another layout", L"L1", 2, L"L2", false},
        {"a source feed on an active layout without an id", L"", 4, L"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Workspace workspace;
        // The first layout is the active one, so renaming it changes which layout id a demand must
        // carry to count as active.
        workspace.domain.layouts[0].id = c.activeLayoutId;
        workspace.AddSource(L"img");
        // A state on both layouts keeps the item visible whichever one the scene walk uses. With a
        // state on L1 alone, the row that walks L2 would fail for want of a demand, not because of
        // the active layout.
        workspace.Place(L"i1", L"program", L"img", {L"L1", L"L2"});
        Runtime::SourceDemandFeed feed = Feed(c.feedKind, c.feedLayoutId);
        // Set for each row, but it matters for kind 4 only; the rows of kind 2 reach img through
        // its item in the program scene.
        feed.descriptor.sourceId = L"img";
        const Runtime::SourceDemandSnapshot demand = workspace.Demand({feed});
        EXPECT_TRUE(Has(demand.demandedSourceIds, L"img"));
        EXPECT_EQ(Has(demand.activeLayoutSourceIds, L"img"), c.inActiveLayout);
    }
}

// The sequence number ends up in the reason, here transition:12. Each scene holds a source of its
// own, so a and b show separately that both ends of the transition were walked, once each.
TEST(SourceSyncDemand, ARunningTransitionDemandsBothScenesUnderItsSequenceNumber)
{
    Workspace workspace;
    workspace.AddScene(L"from");
    workspace.AddScene(L"to");
    workspace.AddSource(L"a");
    workspace.AddSource(L"b");
    workspace.Place(L"ia", L"from", L"a");
    workspace.Place(L"ib", L"to", L"b");
    workspace.studio.active = true;
    workspace.studio.transitionSequence = 12;
    workspace.studio.fromSceneId = L"from";
    workspace.studio.toSceneId = L"to";

    // A scene feed engages L1 without showing either transition scene.
    Runtime::SourceDemandFeed scene = Feed(3);
    scene.descriptor.sceneId = L"preview";
    const Runtime::SourceDemandSnapshot running = workspace.Demand({scene});
    for (const wchar_t* id : {L"a", L"b"})
    {
        EXPECT_TRUE(HasReason(running, id, L"transition:12")) << id;
        EXPECT_EQ(CountOf(running.transitionDemandCounts, id), 1u) << id;
    }

    // Both ends are required. With the target cleared, even the source of the scene still named as
    // the origin is no longer demanded.
    workspace.studio.toSceneId.clear();
    const Runtime::SourceDemandSnapshot withoutTarget = workspace.Demand({scene});
    EXPECT_FALSE(Has(withoutTarget.demandedSourceIds, L"a"));
}

// No feed is passed, so no layout is engaged and no scene is walked, yet the camera has to keep
// running. The reason then ends in the collection id, col, where an engaged layout would put its
// own id. It counts as one demand and no visible one.
TEST(SourceSyncDemand, AKeptActiveCameraOfAnUnengagedLayoutIsDemandedThroughTheActiveCollection)
{
    Workspace workspace;
    workspace.AddScene(L"elsewhere");
    workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    workspace.Place(L"c1", L"elsewhere", L"cam", {L"L2"});

    const Runtime::SourceDemandSnapshot demand = workspace.Demand({});

    EXPECT_TRUE(HasReason(demand, L"cam", L"capture-keep-active:col"));
    EXPECT_TRUE(Has(demand.keepActiveSourceIds, L"cam"));
    EXPECT_TRUE(Has(demand.primarySourceIds, L"cam"));
    EXPECT_TRUE(Has(demand.nonPreviewSourceIds, L"cam"));
    EXPECT_EQ(CountOf(demand.visibleDemandCounts, L"cam"), 0u);
    EXPECT_EQ(CountOf(demand.demandCounts, L"cam"), 1u);
    // Not in a layout of its own: the active layout takes it.
    EXPECT_EQ(demand.layoutIdsBySource.at(L"cam"), (Runtime::SourceIdSet{L"L1"}));
}

// The count of one is the point: a camera already kept active through its layout must not be
// counted a second time through the collection. Compare the test before this one, where no layout
// is engaged and the collection is the reason.
TEST(SourceSyncDemand, ACameraKeptActiveInAnEngagedLayoutIsNotDemandedAgainThroughTheCollection)
{
    Workspace workspace;
    workspace.AddScene(L"elsewhere");
    workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    workspace.Place(L"c1", L"elsewhere", L"cam", {L"L1"});

    // The program feed engages L1 without showing the camera's scene.
    const Runtime::SourceDemandSnapshot demand = workspace.Demand({Feed(2)});

    EXPECT_TRUE(HasReason(demand, L"cam", L"capture-keep-active:L1"));
    EXPECT_FALSE(HasReason(demand, L"cam", L"capture-keep-active:col"));
    EXPECT_EQ(CountOf(demand.demandCounts, L"cam"), 1u);
    EXPECT_TRUE(Has(demand.keepActiveSourceIds, L"cam"));
}

// The two cameras differ only in a setting. Both items have a state on L1 that says hidden; cam
// stays demanded and kept active, while off, which asks to be deactivated when not showing, drops
// out altogether.
TEST(SourceSyncDemand, AHiddenCameraThatKeepsActiveCountsInNoVisibleCount)
{
    Workspace workspace;
    workspace.AddSource(L"cam", SourceType::Camera, L"Camera");
    workspace.AddSource(L"off", SourceType::Camera, L"Camera",
                        {Setting(L"deactivateWhenNotShowing", Core::SettingValue::Boolean(true))});
    workspace.Place(L"c1", L"program", L"cam", {L"L1"}, false);
    workspace.Place(L"c2", L"program", L"off", {L"L1"}, false);

    const Runtime::SourceDemandSnapshot demand = workspace.Demand({Feed(2)});

    EXPECT_TRUE(Has(demand.keepActiveSourceIds, L"cam"));
    // The hidden item is also counted by the feed's own scene walk, so the feed's reason appears
    // and not just a keep-active one.
    EXPECT_TRUE(HasReason(demand, L"cam", L"feed"));
    EXPECT_EQ(CountOf(demand.visibleDemandCounts, L"cam"), 0u);
    EXPECT_FALSE(Has(demand.demandedSourceIds, L"off"));
}

// No feed is passed: the demand comes only from the profile listed on the active layout. The
// reason joins layout and profile id, as in output-profile:L1|out, and such a demand counts in the
// active layout but is neither primary nor non-preview.
TEST(SourceSyncDemand, OutputProfilesDemandWhatTheirFeedShows)
{
    struct Case
    {
        std::int32_t kind;
        // Numbered differently from the kinds that Feed takes. A value of 6 gives replay channel a
        // here but the program replay source in the feed table further down, and 1 shows the
        // program here while a feed of kind 1 is the preview feed.
        std::int32_t feedKind;
        const wchar_t* target;
        // Used by the row with feed kind 4, which names its source; the other rows leave it empty.
        const wchar_t* demanded;
    };
    const Case cases[] = {
        {1, 6, L"", L"__orvex_replay_channel_a"},
        {2, 7, L"", L"__orvex_replay_channel_b"},
        {1, 4, L"img", L"img"},
        {1, 1, L"", L"progimg"},
        {7, 1, L"", nullptr},
        {13, 1, L"", nullptr},
        {0, 1, L"", nullptr},
        {1, 9, L"", nullptr},
    };
    for (const Case& c : cases)
    {
        Workspace workspace;
        workspace.AddSource(L"img");
        workspace.AddSource(L"progimg");
        workspace.Place(L"p1", L"program", L"progimg");
        Core::OutputProfileRecord& profile = workspace.domain.output_profiles.emplace_back();
        profile.id = L"out";
        profile.collection_id = L"col";
        profile.kind = c.kind;
        profile.feed_kind = c.feedKind;
        profile.feed_target_id = c.target;
        // Links the profile to the layout. The reason expected below takes its layout part from
        // here.
        workspace.domain.layouts[0].destination_profile_ids = {L"out"};

        const Runtime::SourceDemandSnapshot demand = workspace.Demand({});
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " feed " << c.feedKind);
        // Null marks a row that must demand nothing. It has to be handled before the checks below,
        // which build a std::wstring from the pointer, and that is undefined for null.
        if (c.demanded == nullptr)
        {
            EXPECT_TRUE(demand.demandedSourceIds.empty());
            continue;
        }
        EXPECT_TRUE(HasReason(demand, c.demanded, L"output-profile:L1|out"));
        EXPECT_TRUE(Has(demand.activeLayoutSourceIds, c.demanded));
        EXPECT_FALSE(Has(demand.primarySourceIds, c.demanded));
        EXPECT_FALSE(Has(demand.nonPreviewSourceIds, c.demanded));
    }
}

// Outside studio mode the preview feed shows progimg with view kind 2, the kind a program feed
// leaves, and the scenes of the running transition come with it. In studio mode it shows previmg
// with view kind 1, and those scenes stay out even though the transition is still marked active.
TEST(SourceSyncDemand, APreviewFeedShowsTheProgramOutsideStudioModeAndThePreviewInIt)
{
    struct Case
    {
        bool studioMode;
        const wchar_t* shown;
        const wchar_t* hidden;
        std::uint8_t viewKind;
        bool transitionScenes;
    };
    const Case cases[] = {{false, L"progimg", L"previmg", 2, true}, {true, L"previmg", L"progimg", 1, false}};
    for (const Case& c : cases)
    {
        Workspace workspace;
        workspace.AddScene(L"from");
        workspace.AddScene(L"to");
        for (const wchar_t* id : {L"progimg", L"previmg", L"fromimg", L"toimg"})
        {
            workspace.AddSource(id);
        }
        workspace.Place(L"i1", L"program", L"progimg");
        workspace.Place(L"i2", L"preview", L"previmg");
        workspace.Place(L"i3", L"from", L"fromimg");
        workspace.Place(L"i4", L"to", L"toimg");
        workspace.studio.enabled = c.studioMode;
        workspace.studio.active = true;
        workspace.studio.fromSceneId = L"from";
        workspace.studio.toSceneId = L"to";

        const Runtime::SourceDemandSnapshot demand =
            workspace.Demand({Feed(1, L"L1", L"display:1", true, true, false)});
        SCOPED_TRACE(c.studioMode ? "studio mode" : "no studio mode");
        EXPECT_TRUE(Has(demand.demandedSourceIds, c.shown));
        EXPECT_FALSE(Has(demand.demandedSourceIds, c.hidden));
        EXPECT_EQ(ViewBits(demand, c.shown, L"L1"), c.viewKind);
        EXPECT_EQ(Has(demand.demandedSourceIds, L"fromimg"), c.transitionScenes);
        EXPECT_EQ(Has(demand.demandedSourceIds, L"toimg"), c.transitionScenes);
    }
}

// The bounds are inclusive cell indexes. Grid mode 5 at row 1 covers 6 to 17, twelve cells or two
// pages of six. Grid mode 1 at row 4 still starts at 0, so a higher row need not move the start,
// and grid mode 4 at row 4 begins at 16 and ends at 19 because there are only twenty cells.
TEST(SourceSyncDemand, AMultiviewPageDemandsTwoPagesOfCellsFromItsRow)
{
    struct Case
    {
        std::int32_t gridMode;
        std::uint32_t row;
        std::size_t first;
        std::size_t last;
    };
    const Case cases[] = {{3, 1, 0, 15}, {5, 1, 6, 17}, {1, 4, 0, 7}, {4, 4, 16, 19}};
    for (const Case& c : cases)
    {
        Workspace workspace;
        Core::MultiviewRecord& multiview = workspace.domain.multiviews.emplace_back();
        multiview.id = L"mv";
        multiview.collection_id = L"col";
        multiview.show_preview = false;
        multiview.show_program = false;
        multiview.scene_selection_mode = 3;
        multiview.grid_mode = c.gridMode;
        for (int cell = 0; cell < 20; ++cell)
        {
            const std::wstring id = L"cell" + std::to_wstring(cell);
            workspace.AddSource(id);
            multiview.sources.push_back({id, cell});
        }
        Runtime::SourceDemandFeed feed = Feed(5);
        feed.descriptor.sceneRow = c.row;

        const Runtime::SourceDemandSnapshot demand = workspace.Demand({feed});
        SCOPED_TRACE(testing::Message() << "grid mode " << c.gridMode << " row " << c.row);
        for (std::size_t cell = 0; cell < 20; ++cell)
        {
            // Tests both directions for each of the twenty cells, so a window that is too wide
            // fails just like one that is too narrow.
            EXPECT_EQ(Has(demand.demandedSourceIds, L"cell" + std::to_wstring(cell)), cell >= c.first && cell <= c.last)
                << cell;
        }
    }
}

// The program scene holds a source that points back at the program scene. The walk must end, and
// img must be counted once, not again for the nested visit.
TEST(SourceSyncDemand, ASceneThatContainsItselfIsWalkedOncePerVisibility)
{
    Workspace workspace;
    workspace.AddSource(L"self", SourceType::Scene, L"Scene",
                        {Setting(L"sceneId", Core::SettingValue::Text(L"program"))});
    workspace.AddSource(L"img");
    workspace.Place(L"loop", L"program", L"self");
    workspace.Place(L"pic", L"program", L"img");

    const Runtime::SourceDemandSnapshot demand = workspace.Demand({Feed(2)});

    EXPECT_EQ(CountOf(demand.demandCounts, L"img"), 1u);
    // A source that stands for a scene is not demanded itself, only what the scene holds. Its view
    // activity is recorded all the same, as the next check shows.
    EXPECT_FALSE(Has(demand.demandedSourceIds, L"self"));
    EXPECT_EQ(ViewBits(demand, L"self", L"L1"), 2);
}

// The feed shows ref, which has no items of its own and points at one item of holder. That item is
// a group, so its child comes along, while the sibling in the same scene does not.
TEST(SourceSyncDemand, AReferenceSceneDemandsOnlyItsItemAndAReferencedGroupsChildren)
{
    Workspace workspace;
    workspace.AddScene(L"holder");
    Core::SceneRecord& reference = workspace.AddScene(L"ref");
    reference.is_hidden = true;
    reference.scene_type = Core::kSceneTypeSingleSource;
    reference.source_reference_scene_id = L"holder";
    // This is the id of the item, not of its source grp. The child below names its parent by the
    // same item id, which is how it is found as part of the group.
    reference.source_reference_scene_item_id = L"group";
    workspace.AddSource(L"grp", SourceType::Group, L"Group");
    workspace.AddSource(L"child");
    workspace.AddSource(L"sibling");
    workspace.Place(L"group", L"holder", L"grp");
    workspace.Place(L"kid", L"holder", L"child").parent_group_item_id = L"group";
    workspace.Place(L"other", L"holder", L"sibling");

    Runtime::SourceDemandFeed feed = Feed(3);
    feed.descriptor.sceneId = L"ref";
    const Runtime::SourceDemandSnapshot demand = workspace.Demand({feed});

    EXPECT_TRUE(Has(demand.demandedSourceIds, L"grp"));
    EXPECT_TRUE(Has(demand.demandedSourceIds, L"child"));
    EXPECT_FALSE(Has(demand.demandedSourceIds, L"sibling"));
}

// Builds the same chain on both sides: a channel, a layer, a panel scene and an assignment. An
// exclusion entered on the overlay side must then silence the overlay scene and leave the underlay
// one running.
TEST(SourceSyncDemand, AnExclusionWithoutSceneTurnsOffOnlyItsSidesChannelScenes)
{
    Workspace workspace;
    workspace.AddScene(L"over");
    workspace.AddScene(L"under");
    workspace.AddSource(L"overimg");
    workspace.AddSource(L"underimg");
    workspace.Place(L"o1", L"over", L"overimg");
    workspace.Place(L"u1", L"under", L"underimg");
    Core::DomainSnapshot& domain = workspace.domain;
    Core::OverlayChannelRecord& overlay = domain.overlay_channels.emplace_back();
    overlay.id = L"oc";
    overlay.collection_id = L"col";
    // A channel carries two ids that are easy to mix up: the layer refers to the record's id, oc,
    // while the scene assignment refers to the channel id, ochan.
    overlay.channel_id = L"ochan";
    Core::OverlayChannelLayerRecord& overlayLayer = domain.overlay_channel_layers.emplace_back();
    overlayLayer.id = L"ol";
    overlayLayer.collection_id = L"col";
    overlayLayer.channel_entity_id = L"oc";
    domain.overlay_panel_scenes.push_back(PanelScene(L"over"));
    domain.overlay_scene_channel_assignments.push_back({L"col", L"over", L"ochan", true});
    Core::UnderlayChannelRecord& underlay = domain.underlay_channels.emplace_back();
    underlay.id = L"uc";
    underlay.collection_id = L"col";
    underlay.channel_id = L"uchan";
    Core::UnderlayChannelLayerRecord& underlayLayer = domain.underlay_channel_layers.emplace_back();
    underlayLayer.id = L"ul";
    underlayLayer.collection_id = L"col";
    underlayLayer.channel_entity_id = L"uc";
    domain.underlay_panel_scenes.push_back(PanelScene(L"under"));
    domain.underlay_scene_channel_assignments.push_back({L"col", L"under", L"uchan", true});

    // Proves that both chains work before the exclusion is added. Otherwise a mistake in the setup
    // would look like a successful exclusion.
    const Runtime::SourceDemandSnapshot before = workspace.Demand({Feed(2)});
    EXPECT_TRUE(Has(before.demandedSourceIds, L"overimg"));
    EXPECT_TRUE(Has(before.demandedSourceIds, L"underimg"));

    domain.overlay_excluded_scenes.push_back({L"col", L"program", 0, L""});
    const Runtime::SourceDemandSnapshot after = workspace.Demand({Feed(2)});
    EXPECT_FALSE(Has(after.demandedSourceIds, L"overimg"));
    EXPECT_TRUE(Has(after.demandedSourceIds, L"underimg"));
}

// One recording feeds several parts of the snapshot: the auxiliary source id becomes the key of
// the host feed and the end of its reason, the host input id is noted as recorded, and the source
// id is kept active. The return scene's own sources are demanded under the host feed's reason.
TEST(SourceSyncDemand, AHostRecordingOfAReturnSceneIsDemandedAsAHostFeed)
{
    Workspace workspace;
    workspace.AddScene(L"ret");
    workspace.AddSource(L"retimg");
    workspace.Place(L"r1", L"ret", L"retimg");
    Runtime::GuestIndividualRecordingDemand recording;
    recording.reason = L"rec-host";
    recording.sourceId = L"hostvideo";
    recording.auxiliarySourceId = L"hostfeed";
    recording.hostInputId = L"host";
    // The blanks and capitals are deliberate: the kind must still be recognised as a return scene,
    // and the feed gets kind 3.
    recording.hostVideoKind = L" Return_Scene ";
    recording.returnSceneId = L"ret";
    recording.layoutId = L"L1";
    const std::vector<Runtime::GuestIndividualRecordingDemand> recordings{recording};

    const Runtime::SourceDemandSnapshot demand = workspace.Demand({}, &recordings);

    ASSERT_TRUE(demand.hostFeeds.contains(L"hostfeed"));
    EXPECT_EQ(demand.hostFeeds.at(L"hostfeed").kind, 3u);
    EXPECT_TRUE(HasReason(demand, L"retimg", L"dynamic-camera-grid-host-feed:hostfeed"));
    EXPECT_TRUE(Has(demand.recordedHostInputIds, L"host"));
    EXPECT_TRUE(Has(demand.keepActiveSourceIds, L"hostvideo"));

    // A return scene the layout's collection does not hold is dropped.
    recording.returnSceneId = L"missing";
    // The first vector holds its own copy of the recording, so changing the scene id needs a new
    // vector to have any effect.
    const std::vector<Runtime::GuestIndividualRecordingDemand> missing{recording};
    EXPECT_FALSE(workspace.Demand({}, &missing).hostFeeds.contains(L"hostfeed"));
}

// The demanded set is compared as a whole, so each row also shows that its kind demands nothing
// else. An unknown layout stops a scene feed but not a source feed: kind 4 on nowhere still
// demands img, only without a layout. Kind 12 demands nothing.
TEST(SourceSyncDemand, FeedsOfEveryKindDemandTheirSourcesWithTheirDefaultViewKinds)
{
    struct Case
    {
        std::uint32_t kind;
        const wchar_t* layout;
        const wchar_t* demanded;
        const wchar_t* demandedLayout;
        std::uint8_t viewKind;
    };
    const Case cases[] = {
        {4, L"L1", L"img", L"L1", 0},         {4, L"nowhere", L"img", L"", 0},
        {3, L"nowhere", nullptr, nullptr, 0}, {6, L"L1", L"__orvex_replay_program", L"L1", 0},
        {7, L"L1", L"previmg", L"L1", 0},     {2, L"", L"progimg", L"L1", 2},
        {12, L"L1", nullptr, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        Workspace workspace;
        workspace.AddSource(L"img");
        workspace.AddSource(L"progimg");
        workspace.AddSource(L"previmg");
        workspace.Place(L"i1", L"program", L"progimg");
        workspace.Place(L"i2", L"preview", L"previmg");
        Runtime::SourceDemandFeed feed = Feed(c.kind, c.layout);
        feed.descriptor.sourceId = c.kind == 4 ? L"img" : L"";
        feed.descriptor.sceneId = L"program";
        const Runtime::SourceDemandSnapshot demand = workspace.Demand({feed});
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        if (c.demanded == nullptr)
        {
            EXPECT_TRUE(demand.demandedSourceIds.empty());
            continue;
        }
        EXPECT_EQ(demand.demandedSourceIds, (Runtime::SourceIdSet{c.demanded}));
        // An empty text means that no layout may be recorded. The rows where this pointer is null
        // never get here, since they also have no demanded source and leave the loop body above.
        if (*c.demandedLayout != L'\0')
        {
            EXPECT_TRUE(demand.layoutIdsBySource.at(c.demanded).contains(c.demandedLayout));
        }
        else
        {
            EXPECT_FALSE(demand.layoutIdsBySource.contains(c.demanded));
        }
        // Activity is read under the empty layout id, so only the program feed without a layout
        // finds bits here. Its demand lands on L1, while its view activity stays under the id the
        // feed carried.
        EXPECT_EQ(ViewBits(demand, c.demanded, L""), c.viewKind);
    }
}

// No feed is passed; the edit state alone causes the demand. Both items sit in the same asset
// scene with a state on L2, so selection is the only difference between them. The demand is
// primary but not in the active layout, because the edited layout is L2 and the active one is L1.
TEST(SourceSyncDemand, SelectedItemsOfAnEditedAssetSceneAreDemandedInTheEditedLayout)
{
    Workspace workspace;
    workspace.domain.collections[0].functionality_level = Core::kNormalFunctionalityLevel;
    Core::SceneRecord& asset = workspace.AddScene(L"asset");
    asset.normal_background = true;
    workspace.AddSource(L"bg");
    workspace.AddSource(L"unselected");
    workspace.Place(L"b1", L"asset", L"bg", {L"L2"});
    workspace.Place(L"b2", L"asset", L"unselected", {L"L2"});
    Core::SceneEditSnapshot edit;
    edit.sceneId = L"asset";
    edit.layoutId = L"L2";
    edit.selectedItemIds = {L"b1"};

    const Runtime::SourceDemandSnapshot demand = workspace.Demand({}, nullptr, &edit);

    EXPECT_TRUE(HasReason(demand, L"bg", L"normal-asset-editor"));
    EXPECT_TRUE(Has(demand.primarySourceIds, L"bg"));
    EXPECT_FALSE(Has(demand.activeLayoutSourceIds, L"bg"));
    EXPECT_EQ(demand.itemIdsBySourceAndLayout.at(L"bg").at(L"L2"), (Runtime::SourceIdSet{L"b1"}));
    EXPECT_FALSE(Has(demand.demandedSourceIds, L"unselected"));
}

} // namespace
