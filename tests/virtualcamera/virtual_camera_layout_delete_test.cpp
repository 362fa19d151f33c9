// A layout that a running virtual camera slot publishes is kept: deleting it is refused
// while the slot runs, under a private camera session with the built camera daemon, and
// succeeds once the slot stops. Other layouts delete as usual meanwhile.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/VirtualCameraSlots.h"
#include "tests/camera_extension/support/CameraSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;
using namespace Orvex::Tests::CameraExtension;

// Each wide character is cut down to one char, so text outside ASCII would come out garbled. The
// message compared below is plain ASCII.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(VirtualCameraLayoutDelete, TheLayoutOfARunningSlotIsKeptUntilTheSlotStops)
{
    CameraSession camera;
    camera.StartDaemon();

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Both variables are set before the session is constructed, so paths it resolves from them
    // land in the temporary folder.
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    auto session = std::make_shared<ApplicationSession>(
        std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder)}, OrvexSessionTest::CoreAndGraphicsRows());
    ASSERT_NE(session->GraphicsSession(), nullptr);
    ASSERT_TRUE(OrvexSessionTest::CreateStudioCollection(*session).Succeeded());
    Core::CoreSession& core = *session->CoreSession();
    const auto domain = core.AcquireDomainState();
    ASSERT_FALSE(domain->layouts.empty());
    const std::wstring collectionId = domain->layouts[0].collection_id;
    Core::LayoutRecord published;
    ASSERT_TRUE(core.CreateLayout(collectionId, L"Camera", published).Succeeded());
    Core::LayoutRecord spare;
    ASSERT_TRUE(core.CreateLayout(collectionId, L"Spare", spare).Succeeded());
    // Acquires the domain state anew on each call, because `domain` above was taken before the two
    // layouts were created.
    const auto exists = [&](const std::wstring& id)
    {
        const auto layouts = core.AcquireDomainState()->layouts;
        return std::any_of(layouts.begin(), layouts.end(), [&](const Core::LayoutRecord& l) { return l.id == id; });
    };

    const RuntimeResult started = session->StartVirtualCamera(published.id, 1);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    std::vector<VirtualCameraSlotStateSnapshot> slots;
    ASSERT_TRUE(session->CopyVirtualCameraSlots(slots).Succeeded());
    // Slots are numbered from 1 but the snapshots are indexed from 0, so slot 1 is slots[0].
    // Without this check the refusal below could be tested against a slot that is not running.
    ASSERT_EQ(slots[0].state, 2u);

    const RuntimeResult refused = session->DeleteCoreLayout(published.id);
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    // This line ties the message to its key and the next one pins the text the key resolves to, so
    // a key that leads to the wrong text fails as well.
    EXPECT_EQ(refused.message, UiMessage(L"native.ba5b2c8da6383964"));
    EXPECT_EQ(Narrow(refused.message), "Stop active virtual cameras before deleting their layout.");
    EXPECT_TRUE(exists(published.id));
    // The refusal left the slot publishing.
    ASSERT_TRUE(session->CopyVirtualCameraSlots(slots).Succeeded());
    EXPECT_EQ(slots[0].state, 2u);
    EXPECT_EQ(slots[0].layoutId, published.id);

    // A layout no camera shows is not held back.
    const RuntimeResult other = session->DeleteCoreLayout(spare.id);
    EXPECT_TRUE(other.Succeeded()) << Narrow(other.message);
    EXPECT_FALSE(exists(spare.id));

    // An empty layout id stops whatever the slot is running. The delete follows without a wait, so
    // the layout has to be released by the time the stop returns.
    ASSERT_TRUE(session->StopVirtualCamera(L"", 1, 0).Succeeded());
    const RuntimeResult deleted = session->DeleteCoreLayout(published.id);
    EXPECT_TRUE(deleted.Succeeded()) << Narrow(deleted.message);
    EXPECT_FALSE(exists(published.id));
    session->BeginDestroy();
}

} // namespace
