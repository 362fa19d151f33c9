// The pictures offered to guests on a started session with the graphics session on the
// CPU Vulkan driver: host feeds published as display feed sources, and host cameras
// kept running as preview sessions of a counting camera provider while a return feed
// or a demanded host card uses them.

#include "support/source_sync_providers.h"

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace GuestArea = Orvex::Native::Guest;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using SourceSyncProviders::CountingFactory;
using namespace std::chrono_literals;

// Runs SynchronizeGuestHostVideoSources on a real session and checks what each pass leaves behind:
// raw camera previews in the provider binding tables and display feeds in the graphics session's
// frame cache. A test hands the pass the demanded source ids, the host cards and the feeds, while
// return feed choices reach it through core settings. A counting factory stands in as the Camera
// provider, so creations and live instances can be counted. Previews are read directly after a
// pass; feeds are polled, because the render thread publishes them in its own time.
constexpr std::uint32_t kVideo = 1;

// Mode and camera go in exactly as given, stray blanks and capitals included, so that the pass
// under test has to do the normalising.
GuestArea::GuestHostInputRecord CameraHost(std::wstring id, std::wstring name, std::wstring mode, std::wstring camera)
{
    GuestArea::GuestHostInputRecord input;
    input.id = std::move(id);
    input.name = std::move(name);
    input.videoFeedMode = std::move(mode);
    input.cameraId = std::move(camera);
    return input;
}

class GuestHostVideo : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are redirected before the session is constructed, so that what it
        // resolves from them lands in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendGuestSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->GraphicsSession(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, &layoutId_);
        ASSERT_FALSE(layoutId_.empty());
        (void)session_->SourceProviders()->UnregisterProvider(L"Camera");
        // The result of the unregister is discarded, so setup goes on whether or not the key was
        // taken. The fixture keeps its own reference to the factory, which lets a test read the
        // counts and change the behaviour after registration.
        cameras_ = std::make_shared<CountingFactory>(L"Camera", 2, kVideo);
        ASSERT_TRUE(session_->SourceProviders()->RegisterProvider(cameras_).Succeeded());
    }
    void TearDown() override
    {
        if (session_)
        {
            session_->BeginDestroy();
            session_.reset();
        }
    }

    // A failed assertion in here ends only this helper; the test body carries on with the failure
    // recorded.
    void Set(const std::wstring& key, std::wstring text)
    {
        ASSERT_TRUE(session_->CoreSession()->SetSettingValue(key, Core::SettingValue::Text(std::move(text))).Succeeded())
            << key;
    }

    // The domain state is read afresh for each pass, so settings written through Set since the
    // last one take effect. Leaving out feeds means that none are wanted, which ends those of an
    // earlier pass.
    RuntimeResult Pass(const SourceIdSet& demanded, const std::vector<GuestArea::GuestHostInputRecord>& hosts,
                       const std::map<std::wstring, Graphics::DisplayFeedDescriptor>& feeds = {})
    {
        return session_->SynchronizeGuestHostVideoSources(session_->CoreSession()->DomainState(), demanded, feeds,
                                                          hosts, OrvexGpuDeviceIdentity{}, 1);
    }

    std::vector<std::wstring> RawCameraPreviews() const
    {
        std::vector<std::wstring> ids;
        for (const auto& [id, binding] : session_->SourceProviderBindingTablesSnapshot().previews)
        {
            // The preview table is not limited to guest cameras, so the id prefix picks them out.
            // A preview opened by hand under such an id is listed too.
            if (id.starts_with(L"__orvex_guest_host_raw_camera__"))
            {
                ids.push_back(id);
            }
        }
        return ids;
    }

    // Whether the graphics session publishes the source, once its render thread agrees.
    bool Published(const std::wstring& sourceId, bool expected) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;)
        {
            bool present = false;
            for (const Graphics::SourceFrameCacheSourceSnapshot& source :
                 session_->GraphicsSession()->SourceFrameCacheSnapshot())
            {
                present = present || source.sourceId == sourceId;
            }
            // Returns on the first snapshot that agrees, or with the last reading after five
            // seconds. A source that is already absent therefore answers an expected false without
            // any wait.
            if (present == expected || std::chrono::steady_clock::now() > deadline)
            {
                return present;
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    // The folder and environment are declared before the session and so are destroyed after it,
    // even if TearDown did not release it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    std::shared_ptr<CountingFactory> cameras_;
    std::wstring collectionId_;
    std::wstring layoutId_;
};

TEST_F(GuestHostVideo, AReturnFeedAndTwoHostCardsOnOneCameraShareOneRawCamera)
{
    Set(L"guest.returnFeed.backstage.videoFeedMode", L"camera");
    Set(L"guest.returnFeed.backstage.cameraId", L" Cam1 ");
    // "camera" with an empty camera adds nothing.
    Set(L"guest.returnFeed.onScreen.videoFeedMode", L"camera");
    Set(L"guest.returnFeed.onScreen.cameraId", L"  ");
    const std::wstring cam1 = GuestHostRawCameraSourceId(L"cam1");
    const std::wstring other = GuestHostRawCameraSourceId(L"Other");
    // The return feed's " Cam1 ", h1's "CAM1" and h2's "cam1" all come down to the one id cam1,
    // since blanks and case do not count. The mode is compared the same way, so "CAMERA " is a
    // camera host.
    const std::vector<GuestArea::GuestHostInputRecord> hosts = {
        CameraHost(L"h1", L"Desk", L"CAMERA ", L"CAM1"), CameraHost(L"h2", L"", L"camera", L"cam1"),
        // Not demanded: no camera, even though it is a camera host.
        CameraHost(L"h3", L"Side", L"camera", L"Other"), CameraHost(L"h4", L"Wide", L"cameras", L"Wide")};

    ASSERT_TRUE(Pass({cam1}, hosts).Succeeded());
    EXPECT_EQ(RawCameraPreviews(), std::vector<std::wstring>{cam1});
    EXPECT_EQ(cameras_->counts->creates, 1);
    const SourceProviderRuntimeBinding binding = session_->SourceProviderBindingTablesSnapshot().previews.at(cam1);
    EXPECT_EQ(binding.providerKey, L"Camera");
    ASSERT_EQ(binding.settings.size(), 22u);
    EXPECT_EQ(binding.settings[0].key, L"deviceId");
    // The id ignores case, but the device setting keeps the spelling of whoever needed the camera
    // first, with the blanks trimmed. Return feeds come before host cards, hence "Cam1" and not
    // h1's "CAM1".
    EXPECT_EQ(binding.settings[0].value.textValue, L"Cam1") << "the return feed needed it first";
    EXPECT_EQ(binding.settings[21].key, L"manuallyDeactivated");

    // The same cameras again change nothing.
    ASSERT_TRUE(Pass({cam1}, hosts).Succeeded());
    EXPECT_EQ(cameras_->counts->creates, 1);

    // The return feed turns to the program and the host card's camera is not demanded:
    // nothing needs a camera any more.
    Set(L"guest.returnFeed.backstage.videoFeedMode", L"program");
    // Demand now names h3's camera only. The preview for cam1 closes although h1 and h2 still list
    // that camera, because a host card counts only while its id is demanded.
    ASSERT_TRUE(Pass({other}, hosts).Succeeded()) << "a raw camera id alone asks for cameras";
    EXPECT_EQ(RawCameraPreviews(), std::vector<std::wstring>{other});
    ASSERT_TRUE(Pass({}, hosts).Succeeded());
    EXPECT_TRUE(RawCameraPreviews().empty());
    // An empty binding table alone would not show that the camera was let go, so the provider's
    // live instances are checked as well.
    EXPECT_EQ(cameras_->counts->instancesAlive, 0);
}

TEST_F(GuestHostVideo, ACameraThatFailsToStartLeavesTheOnesBeforeItRunning)
{
    const std::wstring first = GuestHostRawCameraSourceId(L"first");
    const std::wstring second = GuestHostRawCameraSourceId(L"second");
    const std::vector<GuestArea::GuestHostInputRecord> hosts = {CameraHost(L"h1", L"A", L"camera", L"first"),
                                                                CameraHost(L"h2", L"B", L"camera", L"second")};
    int started = 0;
    // The hook runs ahead of each creation: the first makes started 1 and leaves failure off, the
    // second makes it 2 and turns failure on.
    cameras_->beforeCreate = [&] { cameras_->behaviour->failCreation = ++started == 2; };
    // The pass reports the failure as a whole but does not roll back the camera it had already
    // started.
    EXPECT_TRUE(Pass({first, second}, hosts).Failed());
    EXPECT_EQ(RawCameraPreviews(), std::vector<std::wstring>{first});
}

TEST_F(GuestHostVideo, ACameraAnOpenedPreviewHoldsOutlivesTheSweep)
{
    const std::wstring held = GuestHostRawCameraSourceId(L"held");
    const std::wstring loose = GuestHostRawCameraSourceId(L"loose");
    // Opened under the very id a pass would use, so the sweep meets it among the raw cameras and
    // has to tell it apart by its opener.
    ASSERT_TRUE(session_
                    ->OpenSourceProviderPreviewSource(held, L"Camera", 2, L"Held",
                                                      {TextSourceSetting(L"deviceId", L"held")})
                    .Succeeded());
    ASSERT_TRUE(Pass({loose}, {CameraHost(L"h1", L"Loose", L"camera", L"loose")}).Succeeded());
    EXPECT_EQ(RawCameraPreviews().size(), 2u);

    ASSERT_TRUE(Pass({}, {}).Succeeded());
    EXPECT_EQ(RawCameraPreviews(), std::vector<std::wstring>{held});
    // The close still succeeds after the sweep, so the opener's hold was left for the opener to
    // end.
    EXPECT_TRUE(session_->CloseSourceProviderPreviewSource(held).Succeeded());
}

TEST_F(GuestHostVideo, HostFeedsOfLiveLayoutsArePublishedAndTheRestEnds)
{
    Graphics::DisplayFeedDescriptor program;
    program.kind = 2;
    program.layoutId = layoutId_;
    // Copied from the live descriptor with only the layout changed, so the layout alone decides
    // which of the two is published.
    Graphics::DisplayFeedDescriptor deleted = program;
    deleted.layoutId = L"deleted-layout";
    const std::wstring live = DynamicCameraGridHostFeedSourceId(L"program", {}, layoutId_);
    const std::wstring gone = DynamicCameraGridHostFeedSourceId(L"program", {}, L"deleted-layout");

    ASSERT_TRUE(Pass({}, {}, {{live, program}, {gone, deleted}}).Succeeded());
    // The live feed is awaited first. Absence is accepted at first sight, so checking the other
    // feed before the render thread had shown anything from this pass would prove little.
    EXPECT_TRUE(Published(live, true));
    EXPECT_FALSE(Published(gone, false));

    ASSERT_TRUE(Pass({}, {}).Succeeded());
    EXPECT_FALSE(Published(live, false)) << "a feed no longer demanded stops";
}

} // namespace
