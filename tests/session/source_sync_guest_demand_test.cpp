// The guest half of the source demand: the cards a dynamic camera grid shows bring their
// guests' audio and their host inputs' cameras or return feeds, a host feed that would
// show itself is dropped, and a guest media source of the active layout carries its
// guest's audio.

#include "support/source_sync_fixtures.h"

#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using Core::SourceType;
using Guest::GuestParticipantStage;

constexpr wchar_t kRoom[] = L"room";

// A room switched on with three connected guests on screen and one host card before
// them in card order.
Guest::GuestSnapshot OnScreenGuests(std::wstring hostMode = L"camera")
{
    Guest::GuestSnapshot guest;
    Guest::GuestRoomRecord& room = guest.rooms.emplace_back();
    room.id = kRoom;
    room.active = true;
    std::int64_t order = 1;
    for (const wchar_t* id : {L"ann", L"bob", L"cy"})
    {
        Guest::GuestParticipantRecord& participant = guest.participants.emplace_back();
        participant.roomId = kRoom;
        participant.id = id;
        participant.name = id;
        participant.stage = GuestParticipantStage::OnScreen;
        participant.connected = true;
        participant.displayOrder = order++;
    }
    Guest::GuestHostInputRecord& host = guest.hostInputs.emplace_back();
    host.id = L"h1";
    host.name = L"Desk";
    host.videoFeedMode = std::move(hostMode);
    host.cameraId = L"cam";
    host.audioInputId = L"mic";
    host.stage = GuestParticipantStage::OnScreen;
    host.displayOrder = 0;
    return guest;
}

class SourceSyncGuestDemand : public testing::Test
{
protected:
    void SetUp() override
    {
        workspace.AddSource(L"grid", SourceType::DynamicCameraGrid, L"DynamicCameraGrid",
                            {Setting(L"participantCount", Core::SettingValue::Int64(3)),
                             Setting(L"audio.grid.monitoring", Core::SettingValue::Boolean(true))});
        workspace.Place(L"g1", L"program", L"grid");
    }

    Runtime::SourceDemandSnapshot Demand(const std::vector<Runtime::SourceDemandFeed>& feeds,
                                         const Guest::GuestSnapshot* guest) const
    {
        return Runtime::BuildSourceDemandSnapshot(workspace.domain, feeds, workspace.studio, workspace.presentation,
                                                  guest, nullptr, nullptr, workspace.routes);
    }

    Workspace workspace;
};

TEST_F(SourceSyncGuestDemand, AGridShowsItsSlotsOfTheCardOrderWithTheirAudioAndCameras)
{
    const Guest::GuestSnapshot guest = OnScreenGuests();
    const std::wstring ann = Runtime::GuestParticipantAudioSourceId(kRoom, L"ann");
    const std::wstring bob = Runtime::GuestParticipantAudioSourceId(kRoom, L"bob");
    const std::wstring cy = Runtime::GuestParticipantAudioSourceId(kRoom, L"cy");
    const std::wstring camera = Runtime::GuestHostRawCameraSourceId(L"cam");

    const Runtime::SourceDemandSnapshot demand = Demand({Feed(2)}, &guest);
    EXPECT_EQ(demand.participantAudioSourceIds, (Runtime::SourceIdSet{ann, bob})) << "three slots, the host first";
    ASSERT_TRUE(demand.participantGridAudioRoutes.contains(ann));
    EXPECT_TRUE(demand.participantGridAudioRoutes.at(ann).audible);
    EXPECT_TRUE(demand.participantGridAudioRoutes.at(ann).gridMonitoring);
    EXPECT_FALSE(demand.participantGridAudioRoutes.contains(cy));
    ASSERT_TRUE(demand.hostInputGridAudioRoutes.contains(L"h1"));
    EXPECT_EQ(demand.onScreenHostInputIds, Runtime::SourceIdSet{L"h1"}) << "the audio plan";
    EXPECT_TRUE(demand.demandedSourceIds.contains(camera));
    EXPECT_TRUE(demand.reasonsBySource.at(camera).contains(L"feed:dynamic-camera-grid-host"));

    // Without a guest snapshot the grid demands only itself.
    const Runtime::SourceDemandSnapshot alone = Demand({Feed(2)}, nullptr);
    EXPECT_TRUE(alone.demandedSourceIds.contains(L"grid"));
    EXPECT_TRUE(alone.participantAudioSourceIds.empty());
    EXPECT_TRUE(alone.hostInputGridAudioRoutes.empty());
    EXPECT_FALSE(alone.demandedSourceIds.contains(camera));

    // A picture that does not count in the active layout routes no grid audio; a muted
    // grid's route is not audible.
    const Runtime::SourceDemandSnapshot preview = Demand({Feed(2, L"L1", L"preview", false, false, true)}, &guest);
    EXPECT_TRUE(preview.participantAudioSourceIds.empty());
    EXPECT_TRUE(preview.demandedSourceIds.contains(camera));
    workspace.domain.source_definitions[0].settings.push_back(Setting(L"audio.muted", Core::SettingValue::Boolean(true)));
    EXPECT_FALSE(Demand({Feed(2)}, &guest).participantGridAudioRoutes.at(ann).audible);
}

TEST_F(SourceSyncGuestDemand, GuestsOutsideTheAudioPlanOrTheCardOrderBringNoAudio)
{
    Guest::GuestSnapshot guest = OnScreenGuests();
    guest.participants[0].connected = false; // ann leaves the card order
    guest.rooms[0].active = false;
    EXPECT_TRUE(Demand({Feed(2)}, &guest).participantAudioSourceIds.empty()) << "the room is switched off";

    guest.rooms[0].active = true;
    const Runtime::SourceDemandSnapshot demand = Demand({Feed(2)}, &guest);
    EXPECT_EQ(demand.participantAudioSourceIds,
              (Runtime::SourceIdSet{Runtime::GuestParticipantAudioSourceId(kRoom, L"bob"),
                                    Runtime::GuestParticipantAudioSourceId(kRoom, L"cy")}));
}

TEST_F(SourceSyncGuestDemand, AHostFeedThatWouldShowItselfIsDroppedAndAReturnSceneIsDemanded)
{
    workspace.AddSource(L"img");
    workspace.Place(L"i1", L"program", L"img");
    const Guest::GuestSnapshot program = OnScreenGuests(L"program");
    const std::wstring feedId = Runtime::DynamicCameraGridHostFeedSourceId(L"program", {}, L"L1");
    EXPECT_TRUE(Demand({Feed(2)}, &program).hostFeeds.contains(feedId));

    // A spotlight on the program scene shows the same host card: the feed would show itself.
    Runtime::GuestGridSpotlightRoute& route = workspace.routes.emplace_back();
    route.sceneId = L"program";
    route.target.kind = 2;
    route.target.id = L"h1";
    EXPECT_FALSE(Demand({Feed(2)}, &program).hostFeeds.contains(feedId));
    workspace.routes.clear();

    workspace.AddScene(L"ret");
    workspace.AddSource(L"retimg");
    workspace.Place(L"r1", L"ret", L"retimg");
    Guest::GuestSnapshot returned = OnScreenGuests(L" Return_Scene ");
    returned.hostInputs[0].returnSceneId = L"ret";
    const std::wstring returnFeed = Runtime::DynamicCameraGridHostFeedSourceId(L"return_scene", L"ret", L"L1");
    const Runtime::SourceDemandSnapshot demand = Demand({Feed(2)}, &returned);
    ASSERT_TRUE(demand.hostFeeds.contains(returnFeed));
    EXPECT_EQ(demand.hostFeeds.at(returnFeed).kind, 3u);
    EXPECT_TRUE(demand.reasonsBySource.at(L"retimg").contains(L"dynamic-camera-grid-host-feed:" + returnFeed));

    // A host whose picture is off shows neither.
    returned.hostInputs[0].videoEnabled = false;
    EXPECT_TRUE(Demand({Feed(2)}, &returned).hostFeeds.empty());
}

TEST_F(SourceSyncGuestDemand, AGuestMediaSourceOfTheActiveLayoutCarriesItsGuestsAudio)
{
    workspace.AddSource(L"bobcam", SourceType::GuestMedia, L"GuestMedia",
                        {Setting(L"guestRoomId", Core::SettingValue::Text(kRoom)),
                         Setting(L"guestParticipantId", Core::SettingValue::Text(L"bob"))});
    workspace.Place(L"b1", L"program", L"bobcam");
    Guest::GuestSnapshot guest = OnScreenGuests();
    guest.participants[1].stage = GuestParticipantStage::Backstage;
    const std::wstring bob = Runtime::GuestParticipantAudioSourceId(kRoom, L"bob");

    // Shown only on a picture outside the active layout's count: no audio.
    EXPECT_FALSE(Demand({Feed(2, L"L1", L"preview", false, false, true)}, &guest).participantAudioSourceIds.contains(bob));
    EXPECT_TRUE(Demand({Feed(2)}, &guest).participantAudioSourceIds.contains(bob)) << "backstage, yet in the layout";
    guest.participants[1].stage = GuestParticipantStage::Removed;
    EXPECT_FALSE(Demand({Feed(2)}, &guest).participantAudioSourceIds.contains(bob));
}

TEST_F(SourceSyncGuestDemand, SpotlightRoutesShowTheirCardInTheGrid)
{
    const Guest::GuestSnapshot guest = OnScreenGuests();
    const std::wstring bob = Runtime::GuestParticipantAudioSourceId(kRoom, L"bob");
    const std::wstring camera = Runtime::GuestHostRawCameraSourceId(L"cam");

    // A solo on the grid item: its slots carry no audio, the spotlighted card does.
    Runtime::GuestGridSpotlightRoute& solo = workspace.routes.emplace_back();
    solo.sceneId = L"program";
    solo.gridItemId = L"g1";
    solo.gridSourceId = L"grid";
    solo.target = {1, kRoom, L"bob"};
    solo.active = true;
    const Runtime::SourceDemandSnapshot soloed = Demand({Feed(2)}, &guest);
    EXPECT_EQ(soloed.participantAudioSourceIds, Runtime::SourceIdSet{bob});
    EXPECT_TRUE(soloed.demandedSourceIds.contains(camera)) << "the grid's own slots still show the host";

    // A spotlight placed in a nested scene but not shown yet runs its grid for the card,
    // even though the grid item itself is hidden.
    workspace.routes.clear();
    workspace.domain.scene_items[0].is_enabled = false;
    EXPECT_FALSE(Demand({Feed(2)}, &guest).demandedSourceIds.contains(camera));
    Runtime::GuestGridSpotlightRoute& pending = workspace.routes.emplace_back();
    pending.sceneId = L"program";
    pending.gridItemId = L"g1";
    pending.gridSourceId = L"grid";
    pending.target = {2, {}, L"h1"};
    pending.placements.push_back({L"program", L"g1", L"grid"});
    const Runtime::SourceDemandSnapshot placed = Demand({Feed(2)}, &guest);
    EXPECT_TRUE(placed.demandedSourceIds.contains(camera));
    EXPECT_TRUE(placed.demandedSourceIds.contains(L"grid"));
    EXPECT_TRUE(placed.hostInputGridAudioRoutes.empty()) << "a placement not shown carries no grid audio";
    // Once shown, the route's own walk decides, and the hidden grid item shows nothing.
    workspace.routes[0].active = true;
    EXPECT_FALSE(Demand({Feed(2)}, &guest).demandedSourceIds.contains(camera));
}

TEST_F(SourceSyncGuestDemand, ASpotlightOnANestedGridCarriesOnlyItsCardsAudio)
{
    const Guest::GuestSnapshot guest = OnScreenGuests();
    const std::wstring ann = Runtime::GuestParticipantAudioSourceId(kRoom, L"ann");
    const std::wstring bob = Runtime::GuestParticipantAudioSourceId(kRoom, L"bob");
    const std::wstring cy = Runtime::GuestParticipantAudioSourceId(kRoom, L"cy");
    // The grid shows only inside a nested scene of the program.
    workspace.domain.scene_items[0].is_enabled = false;
    workspace.AddScene(L"inner");
    workspace.AddSource(L"nested", SourceType::Scene, L"Scene",
                        {Setting(L"sceneId", Core::SettingValue::Text(L"inner"))});
    workspace.Place(L"nest", L"program", L"nested");
    workspace.Place(L"g2", L"inner", L"grid");
    EXPECT_EQ(Demand({Feed(2)}, &guest).participantAudioSourceIds, (Runtime::SourceIdSet{ann, bob}));

    // Soloing cy through the nested path: the grid's own slots fall silent and the
    // spotlighted card brings its audio.
    Runtime::GuestGridSpotlightRoute& route = workspace.routes.emplace_back();
    route.sceneId = L"program";
    route.gridItemId = L"g2";
    route.gridSourceId = L"grid";
    route.target = {1, kRoom, L"cy"};
    route.active = true;
    route.placements = {{L"program", L"nest", L"nested"}, {L"inner", L"g2", L"grid"}};
    const Runtime::SourceDemandSnapshot soloed = Demand({Feed(2)}, &guest);
    EXPECT_EQ(soloed.participantAudioSourceIds, Runtime::SourceIdSet{cy});
    ASSERT_TRUE(soloed.participantGridAudioRoutes.contains(cy));
    EXPECT_TRUE(soloed.participantGridAudioRoutes.at(cy).gridMonitoring);
    EXPECT_TRUE(soloed.hostInputGridAudioRoutes.empty()) << "the host's slot is silent too";

    // A route of another root scene does not reach this walk.
    workspace.routes[0].sceneId = L"preview";
    EXPECT_EQ(Demand({Feed(2)}, &guest).participantAudioSourceIds, (Runtime::SourceIdSet{ann, bob}));
}

} // namespace
