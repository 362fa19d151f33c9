// Guest control from the spotlight request to the render state the graphics session
// publishes on lavapipe: on-screen cards fill a camera grid of the program scene, a solo
// publishes its route's frame, zoom and transition, and clearing it zooms back out.

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace GuestArea = Orvex::Native::Guest;

namespace
{

struct Studio
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
    std::wstring collectionId;
    std::wstring layoutId;
    std::wstring sceneId;
};

// A session on the workspace database with the core, graphics and guest areas, the
// collection "Studio" and `hosts` on-screen host inputs.
std::unique_ptr<Studio> OpenStudio(int hosts)
{
    auto studio = std::make_unique<Studio>();
    studio->environment.Set("HOME", studio->folder.Path().string());
    studio->environment.Set("XDG_DATA_HOME", (studio->folder.Path() / "data").string());
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendGuestSessionRows(tables);
    studio->session = std::make_unique<ApplicationSession>(
        std::vector<std::wstring>{DatabaseArgument(studio->folder)}, std::move(tables));
    ApplicationSession& session = *studio->session;
    EXPECT_TRUE(CreateStudioCollection(session).Succeeded());
    session.ReadActiveWorkspaceIds(studio->collectionId, &studio->layoutId);
    const Core::DomainSnapshot domain = session.CoreSession()->DomainState();
    studio->sceneId = Core::FindActiveCollection(domain)->preview_scene_id;
    std::vector<GuestArea::GuestHostInputRecord> inputs;
    for (int index = 0; index < hosts; ++index)
    {
        GuestArea::GuestHostInputRecord input;
        input.id = L"host" + std::to_wstring(index);
        input.name = input.id;
        input.displayOrder = index;
        input.stage = GuestArea::GuestParticipantStage::OnScreen;
        inputs.push_back(input);
    }
    GuestArea::GuestRoomRecord room;
    room.id = L"studio";
    room.name = L"Studio";
    room.roomCode = L"studioCode";
    EXPECT_EQ(session.ActiveGuestSession()
                  ->ReplaceConfiguration(studio->collectionId, {room}, {}, inputs, true, true, 100.0)
                  .code,
              GuestArea::GuestErrorCode::Ok);
    return studio;
}

std::wstring AddGrid(Studio& studio, const std::wstring& name, std::int64_t slots)
{
    Core::SourceDefinitionRecord source;
    Core::SceneItemRecord item;
    EXPECT_TRUE(studio.session->CoreSession()
                    ->CreateSourceInScene(studio.sceneId, studio.layoutId, L"DynamicCameraGrid", name, true,
                                          {{L"participantCount", Core::SettingValue::Int64(slots)}}, source, item)
                    .Succeeded());
    return item.id;
}

// The render state the graphics session shows once the newest refresh is committed.
Graphics::SceneRenderState Published(Studio& studio)
{
    Graphics::GraphicsSession& graphics = *studio.session->GraphicsSession();
    EXPECT_TRUE(studio.session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    EXPECT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    return Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
}

const Graphics::SceneRenderScene* SceneOf(const Graphics::SceneRenderState& state, const std::wstring& sceneId)
{
    for (const Graphics::SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId)
        {
            return &scene;
        }
    }
    return nullptr;
}

bool HasSource(const Graphics::SceneRenderState& state, const std::wstring& id)
{
    for (const Graphics::SceneRenderSource& source : state.sources)
    {
        if (source.id == id)
        {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(GuestControlEndToEnd, ASoloSpotlightPublishesItsGridRouteZoomAndTransition)
{
    const std::unique_ptr<Studio> studio = OpenStudio(6);
    ApplicationSession& session = *studio->session;
    ASSERT_NE(session.GraphicsSession(), nullptr);
    const std::wstring first = AddGrid(*studio, L"Front", 4);
    const std::wstring second = AddGrid(*studio, L"Back", 4);
    const Core::DomainSnapshot domain = session.CoreSession()->DomainState();
    // The first grid in visiting order holds cards 0-3, the other 4-7: the fifth card
    // goes to the grid met second.
    const std::vector<Core::DynamicCameraGridAllocation> slots =
        Core::AllocateDynamicCameraGridSlots(domain, studio->layoutId, studio->sceneId, 0, {}, true);
    ASSERT_EQ(slots.size(), 2u);
    const std::wstring laterGrid = slots[1].sceneItemId;
    EXPECT_TRUE(laterGrid == first || laterGrid == second);

    ASSERT_TRUE(session.SetGuestSpotlightTarget({2, L"", L"host4"}, true, true).Succeeded());
    const GuestGridSpotlightRoute route = *session.CurrentGuestSpotlightRoute();
    EXPECT_EQ(route.gridItemId, laterGrid);
    const Graphics::SceneRenderState state = Published(*studio);
    // The route's frame is a source of its own, and the grid is the scene's spotlight,
    // zooming with the scene's spotlight transition.
    EXPECT_TRUE(HasSource(state, route.frameId));
    const Graphics::SceneRenderScene* scene = SceneOf(state, studio->sceneId);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->spotlightItemId, route.gridItemId);
    EXPECT_EQ(scene->spotlightValue, session.PendingGuestSpotlightZooms().at(studio->sceneId).sequence);
    EXPECT_NE(scene->spotlightEffect, nullptr);

    // Cleared, the grid the solo leaves carries the zoom out and the frame goes.
    ASSERT_TRUE(session.SetGuestSpotlightTarget({2, L"", L"host4"}, false, true).Succeeded());
    const Graphics::SceneRenderState cleared = Published(*studio);
    const Graphics::SceneRenderScene* out = SceneOf(cleared, studio->sceneId);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->spotlightItemId.empty());
    EXPECT_EQ(out->spotlightFallbackItemId, route.gridItemId);
    EXPECT_EQ(out->spotlightValue, session.PendingGuestSpotlightZooms().at(studio->sceneId).sequence);
}

TEST(GuestControlEndToEnd, AProgramSceneWithoutGridsShowsTheSoloInATemporaryGrid)
{
    const std::unique_ptr<Studio> studio = OpenStudio(2);
    ApplicationSession& session = *studio->session;
    ASSERT_TRUE(session.SetGuestSpotlightTarget({2, L"", L"host1"}, true, true).Succeeded());
    const GuestGridSpotlightRoute route = *session.CurrentGuestSpotlightRoute();
    ASSERT_TRUE(route.temporaryGrid);
    const Graphics::SceneRenderState state = Published(*studio);
    EXPECT_TRUE(HasSource(state, route.gridSourceId));
    EXPECT_TRUE(HasSource(state, route.frameId));
    const Graphics::SceneRenderScene* scene = SceneOf(state, studio->sceneId);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->spotlightItemId, route.gridItemId);
    // The stored workspace never sees the temporary grid.
    EXPECT_EQ(Core::FindSceneItemById(session.CoreSession()->DomainState(), route.gridItemId), nullptr);
}
