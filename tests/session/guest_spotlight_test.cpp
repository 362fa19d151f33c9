// The guest spotlight: which camera grid of the preview scene receives a spotlighted
// card (nested paths, slot ranges, the temporary grid of a scene without grids), when a
// stored route still fits the workspace, and the application session's solo, plain
// spotlight and batches with the routes and zooms they leave for the render state.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreDomainViewSource.h"
#include "runtime/session/GuestSpotlightRoutes.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;

namespace
{

// Source records keep their type as a plain number in source_type_value, so the enum values are
// cast once here for building and comparing records.
constexpr std::uint32_t kGrid = static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid);
constexpr std::uint32_t kScene = static_cast<std::uint32_t>(Core::SourceType::Scene);
constexpr std::uint32_t kGroup = static_cast<std::uint32_t>(Core::SourceType::Group);

// A workspace of one active collection "c" with the active layout "L1" and the preview
// scene "preview"; every item added gets a layout state on L1.
struct Workspace
{
    // Open to the tests, which copy a workspace and alter one record in it to find out whether a
    // stored route still fits.
    Core::DomainSnapshot domain;

    // Preview and program name the same scene. "preview" is the first scene record, which a later
    // test relies on when it erases scenes.begin(), and the layout's 1280 by 720 is the size the
    // temporary grid's bounds must take.
    Workspace()
    {
        Core::CollectionRecord collection;
        collection.id = L"c";
        collection.is_active = true;
        collection.preview_scene_id = L"preview";
        collection.program_scene_id = L"preview";
        domain.collections.push_back(collection);
        Core::LayoutRecord layout;
        layout.id = L"L1";
        layout.collection_id = L"c";
        layout.is_active = true;
        layout.width = 1280;
        layout.height = 720;
        domain.layouts.push_back(layout);
        Scene(L"preview");
    }

    void Scene(const std::wstring& id)
    {
        Core::SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"c";
        domain.scenes.push_back(scene);
    }

    void Source(const std::wstring& id, std::uint32_t type, std::vector<Core::SourceSettingRecord> settings = {})
    {
        Core::SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = L"c";
        source.source_type_value = type;
        source.settings = std::move(settings);
        domain.source_definitions.push_back(source);
    }

    // participantCount sets how many card slots the grid takes up in the allocation: 4 gives it
    // four consecutive positions.
    void Grid(const std::wstring& id, std::int64_t slots)
    {
        Source(id, kGrid, {{L"participantCount", Core::SettingValue::Int64(slots)}});
    }

    // The item and its layout state are added together, which keeps one state on L1 per item. The
    // source id is not checked, so an item may name a source that has no record; parent is the id
    // of a group item, or empty for the scene's top level.
    void Item(const std::wstring& id, const std::wstring& scene, const std::wstring& source, std::int64_t order,
              const std::wstring& parent = {})
    {
        Core::SceneItemRecord item;
        item.id = id;
        item.scene_id = scene;
        item.source_id = source;
        item.display_order = order;
        item.parent_group_item_id = parent;
        domain.scene_items.push_back(item);
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = L"L1";
        state.scene_item_id = id;
        domain.scene_item_layout_states.push_back(state);
    }

    // Allocates over the preview scene on L1, including grids inside nested scenes. The order of
    // the result matters, since a chosen grid is reported as an index into it.
    std::vector<Core::DynamicCameraGridAllocation> Allocate() const
    {
        return Core::AllocateDynamicCameraGridSlots(domain, L"L1", L"preview", 0, {}, true);
    }

    // The choice is an index into this very allocation, so it is turned into a scene item id
    // before the vector goes away. A nullopt position stands for a card without a slot; a nullopt
    // result means there was no grid to choose.
    std::optional<std::wstring> Chosen(std::optional<std::size_t> position) const
    {
        const std::vector<Core::DynamicCameraGridAllocation> allocations = Allocate();
        const std::optional<std::size_t> grid = ChooseGuestSpotlightGrid(domain, allocations, position);
        return grid ? std::optional<std::wstring>(allocations[*grid].sceneItemId) : std::nullopt;
    }
};

TEST(GuestSpotlightRoutes, TheGridHoldingTheCardsSlotReceivesItElseTheSmallestGrid)
{
    Workspace two;
    two.Grid(L"gridA", 4);
    two.Grid(L"gridB", 4);
    two.Item(L"a", L"preview", L"gridA", 2); // higher order: visited first, slots 0-3
    two.Item(L"b", L"preview", L"gridB", 1); // slots 4-7
    // Visited by falling order: "big" has slots 0-5, "small" 6-7 and "alsoSmall" 8-9. Position 9
    // therefore belongs to "alsoSmall", while 10 lies beyond the last slot.
    Workspace uneven;
    uneven.Grid(L"big", 6);
    uneven.Grid(L"small", 2);
    uneven.Grid(L"alsoSmall", 2);
    uneven.Item(L"big", L"preview", L"big", 3);
    uneven.Item(L"small", L"preview", L"small", 2);
    uneven.Item(L"alsoSmall", L"preview", L"alsoSmall", 1);
    struct Case
    {
        const Workspace* workspace;
        std::optional<std::size_t> position;
        std::optional<std::wstring> grid;
    };
    // Positions outside the slots, and cards without one, go to the smallest grid, and a tie goes
    // to the grid visited first. In two, position 8 follows slots 0-7 and both grids have four, so
    // "a" wins; in uneven, position 10 goes to "small" ahead of the equally small "alsoSmall".
    const Case cases[] = {
        {&two, 0, L"a"},      {&two, 3, L"a"},           {&two, 4, L"b"},
        {&two, 7, L"b"},      {&two, 8, L"a"},           {&two, std::nullopt, L"a"},
        {&uneven, 6, L"small"}, {&uneven, 9, L"alsoSmall"}, {&uneven, 10, L"small"},
        {&uneven, std::nullopt, L"small"},
    };
    for (const Case& c : cases)
    {
        // The 99 only labels the case without a position in a failure message.
        EXPECT_EQ(c.workspace->Chosen(c.position), c.grid) << (c.position ? *c.position : 99);
    }
    EXPECT_EQ(Workspace().Chosen(0), std::nullopt);
}

TEST(GuestSpotlightRoutes, ANestedGridsPathNamesTheNestedSceneItemsOutermostFirst)
{
    Workspace workspace;
    workspace.Scene(L"inner");
    workspace.Source(L"nest", kScene, {{L"sceneId", Core::SettingValue::Text(L"inner")}});
    workspace.Source(L"box", kGroup);
    workspace.Grid(L"innerGrid", 3);
    // The nesting is preview, nestItem, scene "inner", boxItem, gridItem. The grid can be reached
    // only through a nested scene and a group, and the route must record the first but not the
    // second.
    workspace.Item(L"nestItem", L"preview", L"nest", 1);
    workspace.Item(L"boxItem", L"inner", L"box", 1);
    workspace.Item(L"gridItem", L"inner", L"innerGrid", 1, L"boxItem");
    const std::vector<Core::DynamicCameraGridAllocation> allocations = workspace.Allocate();
    // Position 1 falls in slots 0-2 of the only grid, so the nested grid is chosen although no
    // grid lies directly in the preview scene.
    const std::optional<std::size_t> grid = ChooseGuestSpotlightGrid(workspace.domain, allocations, 1);
    ASSERT_TRUE(grid.has_value());
    const std::vector<GuestGridSpotlightRoute::Placement> path = GuestSpotlightNestedPath(allocations, *grid);
    // The group in between is passed over.
    const std::vector<GuestGridSpotlightRoute::Placement> expected{{L"preview", L"nestItem", L"nest"},
                                                                   {L"inner", L"gridItem", L"innerGrid"}};
    EXPECT_EQ(path, expected);

    // sceneId is the outermost scene, whereas the grid ids name the item inside "inner". The outer
    // item and source are taken from the first placement of the path, here nestItem and its source
    // "nest".
    GuestGridSpotlightRoute route;
    route.collectionId = L"c";
    route.sceneId = L"preview";
    route.gridItemId = L"gridItem";
    route.gridSourceId = L"innerGrid";
    route.placements = path;
    EXPECT_EQ(GuestSpotlightOuterItemId(route), L"nestItem");
    EXPECT_EQ(GuestSpotlightOuterSourceId(route), L"nest");
    EXPECT_TRUE(IsGuestSpotlightRouteValid(workspace.domain, route));

    // The grid taken out of the group into the nested scene's top level is no longer on
    // the same path... it still is: the path does not name containers.
    Workspace moved = workspace;
    // The grid item was added last, so back() is the item whose group is cleared.
    moved.domain.scene_items.back().parent_group_item_id.clear();
    EXPECT_TRUE(IsGuestSpotlightRouteValid(moved.domain, route));
    // A path of another length, another collection or preview scene, or no active
    // layout, no longer fits.
    GuestGridSpotlightRoute shortened = route;
    // The last placement is swapped for one with the same scene and item but another source. The
    // path still has two entries, so the source id alone makes it stop fitting.
    shortened.placements.pop_back();
    shortened.placements.push_back({L"inner", L"gridItem", L"other"});
    EXPECT_FALSE(IsGuestSpotlightRouteValid(workspace.domain, shortened));
    Workspace otherPreview = workspace;
    // "inner" is an existing scene. The route fails only because it was made for "preview", which
    // is no longer the collection's preview scene.
    otherPreview.domain.collections[0].preview_scene_id = L"inner";
    EXPECT_FALSE(IsGuestSpotlightRouteValid(otherPreview.domain, route));
    GuestGridSpotlightRoute otherCollection = route;
    otherCollection.collectionId = L"d";
    EXPECT_FALSE(IsGuestSpotlightRouteValid(workspace.domain, otherCollection));
    Workspace noLayout = workspace;
    noLayout.domain.layouts[0].is_active = false;
    EXPECT_FALSE(IsGuestSpotlightRouteValid(noLayout.domain, route));
}

TEST(GuestSpotlightRoutes, FlatAndTemporaryRoutesFitWhileTheirItemOrSceneIsThere)
{
    Workspace workspace;
    workspace.Scene(L"other");
    workspace.Grid(L"grid", 4);
    workspace.Item(L"gridItem", L"preview", L"grid", 1);
    // Uses the same grid source in another scene, so the wrongScene route below has a matching
    // source and fails on the item's scene alone.
    workspace.Item(L"elsewhere", L"other", L"grid", 1);
    // Without placements the route is flat: the grid item must be in the route's scene and show
    // the route's source.
    GuestGridSpotlightRoute flat;
    flat.collectionId = L"c";
    flat.sceneId = L"preview";
    flat.gridItemId = L"gridItem";
    flat.gridSourceId = L"grid";
    EXPECT_TRUE(IsGuestSpotlightRouteValid(workspace.domain, flat));
    GuestGridSpotlightRoute wrongSource = flat;
    wrongSource.gridSourceId = L"camera";
    EXPECT_FALSE(IsGuestSpotlightRouteValid(workspace.domain, wrongSource));
    GuestGridSpotlightRoute wrongScene = flat;
    wrongScene.gridItemId = L"elsewhere";
    EXPECT_FALSE(IsGuestSpotlightRouteValid(workspace.domain, wrongScene));

    // A temporary route names a source and an item that have no record in the workspace, so its
    // validity cannot depend on finding them; it depends on the scene.
    GuestGridSpotlightRoute temporary;
    temporary.collectionId = L"c";
    temporary.sceneId = L"preview";
    temporary.temporaryGrid = true;
    temporary.gridSourceId = GuestSpotlightTemporaryGridSourceId(L"preview");
    temporary.gridItemId = GuestSpotlightTemporaryGridItemId(L"preview");
    // The ids are derived from the scene id alone, so routes for the same scene name the same
    // temporary grid. For "preview" the item id is the source id with ":item" added.
    EXPECT_EQ(temporary.gridSourceId, L"__orvex_guest_spotlight_grid__:preview");
    EXPECT_EQ(temporary.gridItemId, L"__orvex_guest_spotlight_grid__:preview:item");
    EXPECT_TRUE(IsGuestSpotlightRouteValid(workspace.domain, temporary));
    Workspace sceneless = workspace;
    // The first scene record is "preview", added by the Workspace constructor; "other" remains, so
    // the route fails for its own missing scene and not for an empty list.
    sceneless.domain.scenes.erase(sceneless.domain.scenes.begin());
    EXPECT_FALSE(IsGuestSpotlightRouteValid(sceneless.domain, temporary));
}

TEST(GuestSpotlightRoutes, TheTemporaryGridIsAddedOnceAboveEveryItem)
{
    GuestGridSpotlightRoute route;
    route.collectionId = L"c";
    route.sceneId = L"preview";
    route.temporaryGrid = true;
    route.active = true;
    route.gridSourceId = GuestSpotlightTemporaryGridSourceId(L"preview");
    route.gridItemId = GuestSpotlightTemporaryGridItemId(L"preview");
    struct Case
    {
        std::vector<std::int64_t> orders;
        std::int64_t expected;
    };
    // The grid's order is the highest existing order plus one: -5 and -9 give -4, so the search
    // must not start from zero, and 3 and 7 give 8. The largest 64-bit value has no successor, and
    // the expected order there is 0.
    const Case cases[] = {
        {{}, 0},
        {{-5, -9}, -4},
        {{3, 7}, 8},
        {{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()}, 0},
    };
    for (const Case& c : cases)
    {
        Workspace workspace;
        // A layout of another collection. It must get no state for the temporary grid, which the
        // state count and the layout id check below.
        Core::LayoutRecord foreign;
        foreign.id = L"L9";
        foreign.collection_id = L"d";
        workspace.domain.layouts.push_back(foreign);
        for (std::size_t index = 0; index < c.orders.size(); ++index)
        {
            // No source "s" exists; only the display orders matter for this test.
            workspace.Item(L"i" + std::to_wstring(index), L"preview", L"s", c.orders[index]);
        }
        const std::size_t states = workspace.domain.scene_item_layout_states.size();
        AppendGuestSpotlightTemporaryGrid(workspace.domain, route, L"Guest spotlight");
        // The second call must find the grid already there. The sizes below allow exactly one more
        // item and one more state than before.
        AppendGuestSpotlightTemporaryGrid(workspace.domain, route, L"Guest spotlight");
        ASSERT_EQ(workspace.domain.scene_items.size(), c.orders.size() + 1);
        const Core::SceneItemRecord& item = workspace.domain.scene_items.back();
        EXPECT_EQ(item.display_order, c.expected);
        EXPECT_TRUE(item.is_enabled);
        EXPECT_TRUE(item.is_locked);
        EXPECT_TRUE(item.spotlight_state.spotlightTemporaryItem);
        const Core::SourceDefinitionRecord& source = workspace.domain.source_definitions.back();
        EXPECT_EQ(source.id, route.gridSourceId);
        EXPECT_EQ(source.source_type_value, kGrid);
        // One slot is enough, since the temporary grid holds just the spotlighted card.
        EXPECT_EQ(Core::DynamicCameraGridConfiguredSlotCount(source), 1u);
        EXPECT_TRUE(source.hidden_in_mixer);
        // One full-canvas state on the collection's own layout only.
        ASSERT_EQ(workspace.domain.scene_item_layout_states.size(), states + 1);
        const Core::SceneItemLayoutStateRecord& state = workspace.domain.scene_item_layout_states.back();
        EXPECT_EQ(state.layout_id, L"L1");
        EXPECT_EQ(state.alignment, 5);
        EXPECT_EQ(state.bounds.type, 1);
        // The bounds come from the layout's own width and height, 1280 by 720 here.
        EXPECT_EQ(state.bounds.width, 1280.0);
        EXPECT_EQ(state.bounds.height, 720.0);
    }
}

// A runtime with the core, graphics and guest areas over a temporary workspace, with the
// collection "Studio", a room and on-screen host inputs.
class GuestSpotlight : public testing::Test
{
protected:
    // The order matters. The environment is redirected before the session starts, the collection
    // must exist before its ids and preview scene can be read, and the guest configuration is
    // replaced last because it has to name that collection. A failed assertion here keeps the test
    // body from running.
    void SetUp() override
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendGuestSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->ActiveGuestSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, &layoutId_);
        const Core::DomainSnapshot domain = session_->CoreSession()->DomainState();
        const Core::CollectionRecord* collection = Core::FindActiveCollection(domain);
        ASSERT_NE(collection, nullptr);
        sceneId_ = collection->preview_scene_id;
        ASSERT_FALSE(sceneId_.empty());
        // Counting starts once the collection has been created. The tests compare the counter with
        // a reading taken just before the step they check, not with a fixed total.
        ASSERT_TRUE(CountCommittedStateChanges(*session_, events_));

        GuestArea::GuestRoomRecord room;
        room.id = L"studio";
        room.name = L"Studio";
        room.roomCode = L"studioCode";
        GuestArea::GuestParticipantRecord waiting;
        waiting.roomId = L"studio";
        waiting.id = L"ann";
        waiting.name = L"Ann";
        // Kept backstage to serve as the card that must be refused.
        waiting.stage = GuestArea::GuestParticipantStage::Backstage;
        std::vector<GuestArea::GuestHostInputRecord> hosts;
        for (const wchar_t* id : {L"cam1", L"cam2"})
        {
            GuestArea::GuestHostInputRecord host;
            host.id = id;
            host.name = id;
            host.stage = GuestArea::GuestParticipantStage::OnScreen;
            hosts.push_back(host);
        }
        ASSERT_TRUE(Guest()
                        .ReplaceConfiguration(collectionId_, {room}, {waiting}, hosts, true, true, 100.0)
                        .Succeeded());
    }

    GuestArea::GuestSession& Guest() { return *session_->ActiveGuestSession(); }

    // Builds a target of kind 2, the host inputs; the guest "ann" is addressed with kind 1 and a
    // room. The room argument exists to show that a host request carrying one still ends up
    // without it.
    static GuestArea::GuestSpotlightTarget Host(const std::wstring& id, const std::wstring& room = {})
    {
        return GuestArea::GuestSpotlightTarget{2, room, id};
    }

    // Reads the flag from a fresh snapshot, so it shows the state after the last operation. A host
    // that is no longer configured gives false, the same as one without the solo.
    bool HostHoldsSolo(const std::wstring& id)
    {
        for (const GuestArea::GuestHostInputRecord& host : Guest().Snapshot().hostInputs)
        {
            if (host.id == id)
            {
                return host.duzedazuzUziv;
            }
        }
        return false;
    }

    // Creates the source and its item in the preview scene on the active layout. It reports a
    // failure with EXPECT because googletest's ASSERT macros cannot be used in a function that
    // returns a value, so the test goes on after a failed creation.
    std::wstring AddItem(const std::wstring& type, const std::wstring& name,
                         const std::vector<Core::SourceSettingRecord>& settings)
    {
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        const Core::CoreResult created =
            session_->CoreSession()->CreateSourceInScene(sceneId_, layoutId_, type, name, true, settings, source, item);
        EXPECT_TRUE(created.Succeeded()) << std::string(created.message.begin(), created.message.end());
        return item.id;
    }

    // The folder and the environment are declared before session_, so the session is destroyed
    // while its database folder still exists.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    std::atomic<int> events_{0};
};

TEST_F(GuestSpotlight, OnlyAnOnScreenCardTakesTheSoloAndUnchangedRequestsDoNothing)
{
    // The second argument switches the spotlight on or off; the third chooses between the solo
    // (true) and the plain spotlight (false).
    const RuntimeResult backstage =
        session_->SetGuestSpotlightTarget(GuestArea::GuestSpotlightTarget{1, L"studio", L"ann"}, true, true);
    EXPECT_EQ(backstage.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(backstage.message, L"Only an on-screen guest or host can be spotlighted.");
    // Clearing a solo nobody holds succeeds without a change or an event.
    const int before = events_.load();
    EXPECT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), false, true).Succeeded());
    EXPECT_EQ(events_.load(), before);
    EXPECT_FALSE(session_->CurrentGuestSpotlightRoute().has_value());
    EXPECT_TRUE(session_->PendingGuestSpotlightZooms().empty());

    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, true).Succeeded());
    const int afterSolo = events_.load();
    EXPECT_GT(afterSolo, before);
    // The sequence goes up with a new zoom, so finding the same number after the repeated request
    // shows that the zoom was not restarted.
    const std::uint64_t sequence = session_->PendingGuestSpotlightZooms().at(sceneId_).sequence;
    // Enabling the solo that is on changes nothing.
    EXPECT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, true).Succeeded());
    EXPECT_EQ(session_->PendingGuestSpotlightZooms().at(sceneId_).sequence, sequence);
    EXPECT_EQ(events_.load(), afterSolo);
    // Without a guest session every spotlight operation is unavailable.
    const auto bare = std::make_unique<ApplicationSession>(std::vector<std::wstring>{}, ApplicationSessionTables{});
    for (const RuntimeResult& result :
         {bare->SetGuestSpotlightTarget(Host(L"cam1"), true, true), bare->SetGuestSpotlightTarget(Host(L"cam1"), true, false),
          bare->BeginGuestSpotlightBatch(0), bare->CommitGuestSpotlightBatch(0), bare->CancelGuestSpotlightBatch(0)})
    {
        EXPECT_EQ(result.code, RuntimeCode::Failed);
        EXPECT_EQ(result.message, L"Guest service is unavailable.");
    }
}

TEST_F(GuestSpotlight, ASceneWithoutGridsGetsATemporaryGridAndTheSoloMovesAndClears)
{
    // A host card keeps no room id, whatever the request carries.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L" cam1 ", L"studio"), true, true).Succeeded());
    EXPECT_TRUE(HostHoldsSolo(L"cam1"));
    std::optional<GuestGridSpotlightRoute> route = session_->CurrentGuestSpotlightRoute();
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->target, Host(L"cam1"));
    EXPECT_EQ(route->collectionId, collectionId_);
    EXPECT_EQ(route->sceneId, sceneId_);
    EXPECT_TRUE(route->temporaryGrid);
    EXPECT_TRUE(route->active);
    EXPECT_EQ(route->gridSourceId, L"__orvex_guest_spotlight_grid__:" + sceneId_);
    EXPECT_EQ(route->gridItemId, L"__orvex_guest_spotlight_grid__:" + sceneId_ + L":item");
    // The number at the end counts solos. The first one gets 1, and moving the solo to cam2 below
    // gives 2 on the same grid source, so the frame id changes although the grid does not.
    EXPECT_EQ(route->frameId, route->gridSourceId + L":guest-spotlight-frame:1");
    EXPECT_FALSE(session_->PreviousGuestSpotlightRoute().has_value());
    ApplicationSession::PendingSpotlightZoom zoom = session_->PendingGuestSpotlightZooms().at(sceneId_);
    EXPECT_EQ(zoom.sourceId, route->gridSourceId);
    EXPECT_EQ(zoom.itemId, route->gridItemId);
    // Sequences start at 1, which leaves 0 for a grid that carries no zoom frame.
    EXPECT_EQ(zoom.sequence, 1u);
    EXPECT_FALSE(zoom.zoomOut);

    // The render projection adds the grid and makes it its scene's spotlight.
    Core::DomainSnapshot copy = session_->CoreSession()->DomainState();
    std::unordered_map<std::wstring, Core::SourcePresentationFlags> flags;
    // With a flags map the spotlight mark goes into the map under the grid's item id; with
    // nullptr, as in the view below, it is set on the grid's source instead. One route comes back
    // because there is no outgoing one yet.
    const std::vector<GuestGridSpotlightRoute> projected = session_->ProjectGuestGridSpotlight(copy, &flags);
    ASSERT_EQ(projected.size(), 1u);
    const Core::SceneItemRecord* grid = Core::FindSceneItemById(copy, route->gridItemId);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->is_enabled);
    EXPECT_TRUE(flags.at(route->gridItemId).spotlight);
    // The stored view leaves the render flags alone and marks the grid's source.
    Core::DomainSnapshot view = session_->CoreSession()->DomainState();
    ASSERT_EQ(session_->ProjectGuestGridSpotlight(view, nullptr).size(), 1u);
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(view, route->gridSourceId);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(Core::GetSourcePresentationFlags(*source).spotlight);

    // Moving the solo keeps the old route, inactive, for its zoom out.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam2"), true, true).Succeeded());
    EXPECT_TRUE(HostHoldsSolo(L"cam2"));
    EXPECT_FALSE(HostHoldsSolo(L"cam1"));
    route = session_->CurrentGuestSpotlightRoute();
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->target, Host(L"cam2"));
    EXPECT_EQ(route->frameId, route->gridSourceId + L":guest-spotlight-frame:2");
    std::optional<GuestGridSpotlightRoute> previous = session_->PreviousGuestSpotlightRoute();
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->target, Host(L"cam1"));
    EXPECT_FALSE(previous->active);
    zoom = session_->PendingGuestSpotlightZooms().at(sceneId_);
    EXPECT_EQ(zoom.sequence, 2u);
    // Names the grid the solo came from; here that is the same temporary grid the new route uses.
    EXPECT_EQ(zoom.previousItemId, previous->gridItemId);

    // Clearing it zooms out of the route that was on.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam2"), false, true).Succeeded());
    EXPECT_FALSE(session_->CurrentGuestSpotlightRoute().has_value());
    previous = session_->PreviousGuestSpotlightRoute();
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->target, Host(L"cam2"));
    zoom = session_->PendingGuestSpotlightZooms().at(sceneId_);
    EXPECT_TRUE(zoom.zoomOut);
    EXPECT_EQ(zoom.sequence, 3u);
    EXPECT_FALSE(HostHoldsSolo(L"cam2"));
    // The render thread's report for an older zoom changes nothing; the current one
    // ends the zoom and the outgoing route.
    EXPECT_FALSE(session_->CompleteGuestSpotlightZoom(sceneId_, 2));
    EXPECT_TRUE(session_->CompleteGuestSpotlightZoom(sceneId_, 3));
    EXPECT_TRUE(session_->PendingGuestSpotlightZooms().empty());
    EXPECT_FALSE(session_->PreviousGuestSpotlightRoute().has_value());
}

TEST_F(GuestSpotlight, ACurrentRouteWhoseGuestLeftIsDroppedWithItsZoomInOneReconcile)
{
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, true).Succeeded());
    // The second solo leaves two routes to clean up: cam2's as current and cam1's as previous,
    // still waiting for its zoom.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam2"), true, true).Succeeded());
    ASSERT_TRUE(session_->PreviousGuestSpotlightRoute().has_value());
    // The host is deleted on the guest session directly, and the reconcile that follows has to
    // find that the current route's target is gone. One call must then clear both routes and the
    // zoom.
    ASSERT_TRUE(Guest().DeleteHostInput(L"cam2", {}).code == GuestArea::GuestErrorCode::Ok);
    session_->ReconcileGuestGridSpotlight(session_->CoreSession()->DomainState());
    EXPECT_FALSE(session_->CurrentGuestSpotlightRoute().has_value());
    EXPECT_FALSE(session_->PreviousGuestSpotlightRoute().has_value());
    EXPECT_TRUE(session_->PendingGuestSpotlightZooms().empty());
}

TEST_F(GuestSpotlight, ACameraGridOfThePreviewSceneReceivesTheCardAndASceneSpotlightIsSwitchedOff)
{
    // A real grid in the preview scene, so the solo must use it and create no temporary one.
    const std::wstring gridItem =
        AddItem(L"DynamicCameraGrid", L"Guests", {{L"participantCount", Core::SettingValue::Int64(4)}});
    const std::wstring spotlightItem = AddItem(L"Solid", L"Host spotlight", {});
    ASSERT_FALSE(gridItem.empty());
    Core::DomainSnapshot before = session_->CoreSession()->DomainState();
    // The id is copied into a string because before is assigned again below, which would leave a
    // pointer into the old snapshot dangling.
    const std::wstring solidSource = Core::FindSceneItemById(before, spotlightItem)->source_id;
    ASSERT_TRUE(session_->CoreSession()->SetSourceMetadataFlag(solidSource, L"behavior.spotlight", true).Succeeded());
    before = session_->CoreSession()->DomainState();
    ASSERT_TRUE(Core::GetSourcePresentationFlags(*Core::FindSourceDefinition(before, solidSource)).spotlight);
    // These pointers are taken only after before was refreshed for the last time, so they stay
    // valid for the comparisons further down.
    const Core::SceneItemRecord* grid = Core::FindSceneItemById(before, gridItem);
    const Core::SceneItemRecord* solid = Core::FindSceneItemById(before, spotlightItem);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(solid, nullptr);

    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam2"), true, true).Succeeded());
    const std::optional<GuestGridSpotlightRoute> route = session_->CurrentGuestSpotlightRoute();
    ASSERT_TRUE(route.has_value());
    EXPECT_FALSE(route->temporaryGrid);
    EXPECT_EQ(route->gridItemId, gridItem);
    EXPECT_EQ(route->gridSourceId, grid->source_id);
    // The grid lies directly in the preview scene, so the route is flat and needs no nested path.
    EXPECT_TRUE(route->placements.empty());
    // cam2 gets number 1 here because it is the first solo of this session; the number does not
    // follow the order of the hosts.
    EXPECT_EQ(route->frameId, grid->source_id + L":guest-spotlight-frame:1");
    // The scene's own spotlight gave way to the guest's and is the zoom's previous item.
    const Core::DomainSnapshot after = session_->CoreSession()->DomainState();
    const Core::SourceDefinitionRecord* switched = Core::FindSourceDefinition(after, solid->source_id);
    ASSERT_NE(switched, nullptr);
    EXPECT_FALSE(Core::GetSourcePresentationFlags(*switched).spotlight);
    EXPECT_EQ(session_->PendingGuestSpotlightZooms().at(sceneId_).previousItemId, spotlightItem);

    // The grid leaving the scene ends the route at the next reconcile, and the guest
    // session's solo with it.
    ASSERT_TRUE(session_->CoreSession()->RemoveSceneItem(sceneId_, gridItem).Succeeded());
    session_->ReconcileGuestGridSpotlight(session_->CoreSession()->DomainState());
    EXPECT_FALSE(session_->CurrentGuestSpotlightRoute().has_value());
    EXPECT_FALSE(HostHoldsSolo(L"cam2"));
}

TEST_F(GuestSpotlight, ABatchHoldsPlainSpotlightsUntilItIsCommitted)
{
    // The plain spotlight follows the same on-screen rule as the solo.
    const RuntimeResult backstage =
        session_->SetGuestSpotlightTarget(GuestArea::GuestSpotlightTarget{1, L"studio", L"ann"}, true, false);
    EXPECT_EQ(backstage.message, L"Only an on-screen guest or host can be spotlighted.");

    ASSERT_TRUE(session_->BeginGuestSpotlightBatch(0).Succeeded());
    // Within the batch the request succeeds but is only held back: spotlightInUse stays false
    // until the commit, which also ends the batch.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, false).Succeeded());
    EXPECT_FALSE(Guest().Snapshot().spotlightInUse);
    ASSERT_TRUE(session_->CommitGuestSpotlightBatch(0).Succeeded());
    const GuestArea::GuestSnapshot committed = Guest().Snapshot();
    EXPECT_TRUE(committed.spotlightInUse);
    EXPECT_FALSE(committed.spotlightBatchActive);

    // The second batch starts with cam1 spotlighted and asks to switch it off. Cancelling discards
    // that request, so the spotlight is still in use afterwards.
    ASSERT_TRUE(session_->BeginGuestSpotlightBatch(0).Succeeded());
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), false, false).Succeeded());
    ASSERT_TRUE(session_->CancelGuestSpotlightBatch(0).Succeeded());
    EXPECT_TRUE(Guest().Snapshot().spotlightInUse);
    // Outside a batch the change applies at once.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), false, false).Succeeded());
    EXPECT_FALSE(Guest().Snapshot().spotlightInUse);
}

TEST_F(GuestSpotlight, TheZoomStampsItsFrameAndWithATransitionHidesOnlyWhatWasHidden)
{
    // Two ordinary enabled items, there to be hidden by the solo and to come back after it.
    const std::wstring first = AddItem(L"Solid", L"First", {});
    const std::wstring second = AddItem(L"Solid", L"Second", {});
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, true).Succeeded());
    // Route and zoom are copied, because completing the zoom and clearing the solo below remove
    // them from the session while their ids and sequence are still needed.
    const GuestGridSpotlightRoute route = *session_->CurrentGuestSpotlightRoute();
    const ApplicationSession::PendingSpotlightZoom zoom = session_->PendingGuestSpotlightZooms().at(sceneId_);
    // The new collection's scene spotlight transition is not a cut.
    ASSERT_NE(zoom.effect, nullptr);
    EXPECT_TRUE(zoom.hiddenItemIds.empty()); // nothing was hidden before the solo

    // Runs the two projections on a fresh copy of the stored workspace, so no state carries over
    // from one call to the next. Passing a map asks for the scene transitions as well; nullptr
    // projects without them.
    const auto project = [&](std::map<std::wstring, std::shared_ptr<const Orvex::Native::Graphics::SceneRenderVisibilityTransitionStart>>* transitions)
    {
        Core::DomainSnapshot copy = session_->CoreSession()->DomainState();
        std::unordered_map<std::wstring, Core::SourcePresentationFlags> flags;
        (void)session_->ProjectGuestGridSpotlight(copy, &flags);
        // Has to come second: it hides items according to the spotlight flags and the grid that
        // ProjectGuestGridSpotlight has just added.
        session_->ProjectSpotlightVisibility(copy.scene_items, copy.source_definitions, flags, transitions);
        return copy;
    };
    std::map<std::wstring, std::shared_ptr<const Orvex::Native::Graphics::SceneRenderVisibilityTransitionStart>>
        transitions;
    Core::DomainSnapshot zoomingIn = project(&transitions);
    // Compares shared pointers: the scene is handed the very effect object stored with the zoom,
    // not an equal copy.
    EXPECT_EQ(transitions.at(sceneId_), zoom.effect);
    // The grid the solo zooms into carries the zoom's sequence as its frame, which ties the
    // rendered frame to the pending zoom.
    EXPECT_EQ(Core::FindSceneItemById(zoomingIn, route.gridItemId)->spotlight_state.spotlightZoomFrame, zoom.sequence);
    for (const std::wstring& id : {first, second})
    {
        const Core::SceneItemRecord* item = Core::FindSceneItemById(zoomingIn, id);
        // The items are already marked as hidden by the spotlight, and spotlightHidEnabled records
        // that they were enabled, yet they stay enabled while the transition needs them visible.
        EXPECT_TRUE(item->spotlight_state.spotlightHidden);
        EXPECT_TRUE(item->spotlight_state.spotlightHidEnabled);
        // The transition fades them out with the zoom.
        EXPECT_TRUE(item->is_enabled);
    }

    // Once the zoom has played, the spotlight hides them outright.
    ASSERT_TRUE(session_->CompleteGuestSpotlightZoom(sceneId_, zoom.sequence));
    const Core::DomainSnapshot settled = project(nullptr);
    // With the zoom completed nothing is pending, and the frame goes back to 0.
    EXPECT_EQ(Core::FindSceneItemById(settled, route.gridItemId)->spotlight_state.spotlightZoomFrame, 0u);
    for (const std::wstring& id : {first, second})
    {
        EXPECT_FALSE(Core::FindSceneItemById(settled, id)->is_enabled);
    }

    // Clearing zooms out: the grid the solo leaves carries the frame, nothing is hidden.
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), false, true).Succeeded());
    const ApplicationSession::PendingSpotlightZoom out = session_->PendingGuestSpotlightZooms().at(sceneId_);
    EXPECT_TRUE(out.zoomOut);
    const Core::DomainSnapshot zoomingOut = project(nullptr);
    // Although the solo is off, the temporary grid is still found: the previous route keeps
    // projecting it while its zoom out is pending.
    const Core::SceneItemRecord* grid = Core::FindSceneItemById(zoomingOut, route.gridItemId);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->is_enabled); // the outgoing route's temporary grid stays, switched off
    EXPECT_EQ(grid->spotlight_state.spotlightZoomFrame, out.sequence);
    for (const std::wstring& id : {first, second})
    {
        const Core::SceneItemRecord* item = Core::FindSceneItemById(zoomingOut, id);
        // The items are enabled again at once, during the zoom out and not after it, so they can
        // be seen behind the shrinking card.
        EXPECT_TRUE(item->is_enabled);
        EXPECT_FALSE(item->spotlight_state.spotlightHidden);
    }
}

TEST_F(GuestSpotlight, SwitchingThePreviewSceneDropsTheRouteAndItsZoom)
{
    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, true).Succeeded());
    // Only this copy gets another preview scene; the stored collection stays as it is. The
    // reconcile judges the route by the snapshot it is given.
    Core::DomainSnapshot moved = session_->CoreSession()->DomainState();
    // No scene has this id. It only has to differ from the route's scene.
    Core::FindActiveCollection(moved)->preview_scene_id = L"another-scene";
    session_->ReconcileGuestGridSpotlight(moved);
    EXPECT_FALSE(session_->CurrentGuestSpotlightRoute().has_value());
    EXPECT_TRUE(session_->PendingGuestSpotlightZooms().empty());
    // Dropping the route also releases the solo in the guest session, so no card goes on holding a
    // solo that is not shown.
    EXPECT_FALSE(HostHoldsSolo(L"cam1"));
}

TEST_F(GuestSpotlight, TheWorkspaceViewShowsTheSpotlightRouteAsTheRenderStateDoes)
{
    CoreDomainViewSource plain;
    ASSERT_TRUE(session_->CopyCoreDomainViewSource(plain).Succeeded());
    // Nothing to project: the view shares the current domain.
    EXPECT_EQ(plain.domain, session_->CoreSession()->AcquireDomainState());

    ASSERT_TRUE(session_->SetGuestSpotlightTarget(Host(L"cam1"), true, true).Succeeded());
    const GuestGridSpotlightRoute route = *session_->CurrentGuestSpotlightRoute();
    CoreDomainViewSource view;
    // With a route the view's domain does contain the temporary grid, while the stored domain read
    // further down does not, so the two can no longer be the same object.
    ASSERT_TRUE(session_->CopyCoreDomainViewSource(view).Succeeded());
    const Core::SceneItemRecord* grid = Core::FindSceneItemById(*view.domain, route.gridItemId);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->is_enabled);
    // The view has no separate flags map, so the spotlight must be readable from the grid's source
    // itself.
    EXPECT_TRUE(Core::GetSourcePresentationFlags(*Core::FindSourceDefinition(*view.domain, route.gridSourceId)).spotlight);
    // The stored workspace is not changed by the view.
    EXPECT_EQ(Core::FindSceneItemById(session_->CoreSession()->DomainState(), route.gridItemId), nullptr);
    EXPECT_FALSE(view.spotlightSceneItems.empty());
}

// The screen share operations of the same session: what they refuse before the guest
// session is asked, and that a refused share leaves no route.
using GuestScreens = GuestSpotlight;

// The suite runs on the GuestSpotlight fixture through the alias above, so it starts with the same
// collection, room "studio", backstage guest "ann" and two hosts.
TEST_F(GuestScreens, AShareNeedsAGuestScreenInTheProgramSceneAndARefusedShareLeavesNoRoute)
{
    const GuestArea::GuestScreenShareId share{L"studio", L"ann", 7, 1};
    const int before = events_.load();
    const RuntimeResult missing = session_->ShowGuestScreen(share, true);
    EXPECT_EQ(missing.code, RuntimeCode::NotFound);
    EXPECT_EQ(missing.message, L"Add Dynamic Guest Screen to the Program scene first.");
    // Hiding a share that is not on air is the guest session's refusal, without an event.
    const RuntimeResult hidden = session_->ShowGuestScreen(share, false);
    EXPECT_EQ(hidden.code, RuntimeCode::NotFound);
    EXPECT_EQ(events_.load(), before);

    const Core::DomainSnapshot domain = session_->CoreSession()->DomainState();
    // Looked up as the program scene, not taken from sceneId_, because a share is checked against
    // the Program scene while sceneId_ holds the preview scene.
    const std::wstring program = Core::FindActiveCollection(domain)->program_scene_id;
    Core::SourceDefinitionRecord source;
    Core::SceneItemRecord item;
    ASSERT_TRUE(session_->CoreSession()
                    ->CreateSourceInScene(program, layoutId_, L"DynamicGuestScreen", L"Screen", true, {}, source, item)
                    .Succeeded());
    // No room runs, so the guest session cannot accept the share.
    const RuntimeResult refused = session_->ShowGuestScreen(share, true);
    EXPECT_EQ(refused.code, RuntimeCode::NotFound);
    // The code is NotFound both times, so the differing message is what shows that the added
    // source satisfied the scene check and the refusal came from a later step.
    EXPECT_NE(refused.message, missing.message);
    EXPECT_FALSE(session_->ActiveGuestScreenPlacement(session_->CoreSession()->DomainState()).has_value());
    Core::DomainSnapshot target = session_->CoreSession()->DomainState();
    // The same snapshot serves as both domain arguments. With the share refused there is no route,
    // so there is no placement to return.
    EXPECT_FALSE(session_->ProjectGuestScreenPlacement(target, target, false).has_value());

    // A session without tables has neither a guest session nor a program scene, and the message
    // names the guest session, so that check comes first. The code is NotFound here, unlike the
    // Failed of the spotlight operations.
    const auto bare = std::make_unique<ApplicationSession>(std::vector<std::wstring>{}, ApplicationSessionTables{});
    const RuntimeResult unavailable = bare->ShowGuestScreen(share, true);
    EXPECT_EQ(unavailable.code, RuntimeCode::NotFound);
    EXPECT_EQ(unavailable.message, L"The guest session is unavailable.");
}

} // namespace
