// The sources a running virtual camera slot shows run while it publishes: a slot of a
// layout's program, published to a private camera session, opens the program scene's
// source through the source providers as it starts and lets it go as the slot stops.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/VirtualCameraSlots.h"
#include "tests/camera_extension/support/CameraSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;
using namespace Orvex::Tests::CameraExtension;

TEST(SourceSyncVirtualCamera, ASlotRunsTheSourcesOfThePictureItPublishes)
{
    // Declared first and so destroyed last: the private camera session is up before the
    // application session starts and is still there when that one goes away.
    CameraSession camera;
    camera.StartDaemon();

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ApplicationSessionTables rows = OrvexSessionTest::CoreAndGraphicsRows();
    AppendMotionSessionRows(rows);
    AppendSourceProviderSessionRows(rows);
    auto session = std::make_shared<ApplicationSession>(
        std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder)}, std::move(rows));
    ASSERT_NE(session->GraphicsSession(), nullptr);
    ASSERT_NE(session->SourceProviders(), nullptr);
    ASSERT_TRUE(OrvexSessionTest::CreateStudioCollection(*session).Succeeded());
    const auto domain = session->CoreSession()->AcquireDomainState();
    ASSERT_FALSE(domain->layouts.empty());
    // Copied out of the snapshot, since its id is used again when the slot starts.
    const Core::LayoutRecord layout = domain->layouts[0];
    // The layout names its collection by id, and the collection holds the program scene into which
    // the source has to go for the slot to show it.
    const auto collection = std::find_if(domain->collections.begin(), domain->collections.end(),
                                         [&](const Core::CollectionRecord& c) { return c.id == layout.collection_id; });
    ASSERT_NE(collection, domain->collections.end());

    Core::SourceDefinitionRecord solid;
    ASSERT_TRUE(session->CoreSession()->CreateSourceDefinition(L"Solid", L"Backdrop", solid).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(
        session->CoreSession()->AddSourceToScene(collection->program_scene_id, layout.id, solid.id, item).Succeeded());
    ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    // Nothing shows the program yet.
    EXPECT_FALSE(session->SourceProviderBindingTablesSnapshot().running.contains(solid.id));

    // Takes a new snapshot on every call; one kept from before the start would not show the
    // change.
    const auto running = [&] { return session->SourceProviderBindingTablesSnapshot().running.contains(solid.id); };
    const RuntimeResult started = session->StartVirtualCamera(layout.id, 1);
    ASSERT_TRUE(started.Succeeded()) << std::string(started.message.begin(), started.message.end());
    std::vector<VirtualCameraSlotStateSnapshot> slots;
    ASSERT_TRUE(session->CopyVirtualCameraSlots(slots).Succeeded());
    // The state is read straight after the start, with no waiting or polling in between.
    ASSERT_EQ(slots[0].state, 2u);
    // The start itself runs what the slot publishes.
    EXPECT_TRUE(running());
    const SourceProviderBindingTables bindings = session->SourceProviderBindingTablesSnapshot();
    ASSERT_TRUE(bindings.demandCounts.contains(solid.id));
    // One slot showing the source counts as one demand, so a source used once must not be counted
    // twice.
    EXPECT_EQ(bindings.demandCounts.at(solid.id), 1u);

    // Addresses the slot by the number it was started with and leaves the layout id empty.
    ASSERT_TRUE(session->StopVirtualCamera(L"", 1, 0).Succeeded());
    // No refresh runs in between, so it is the stop itself that has to withdraw the demand and let
    // the source go.
    EXPECT_FALSE(running());
    // Begins the shutdown while the camera session, the environment and the temporary folder still
    // exist.
    session->BeginDestroy();
}

} // namespace
