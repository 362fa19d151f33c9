// The graphics topology snapshot through the exports of a running session on the CPU
// Vulkan driver, with headless views standing in for the host's surfaces.

#include "orvex/runtime/displays.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Gpu = Orvex::Platform::Gpu;

// One size serves the headless view, the attach arguments and the figures expected back from the
// snapshot, so the three cannot drift apart.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 36;

// Copies the characters out, so the result stays valid after the snapshot is disposed. The copy
// goes unit by unit without joining surrogate pairs, which is enough for the plain ASCII ids used
// here. A null pointer gives an empty string.
std::wstring Text(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::wstring() : std::wstring(view.data, view.data + view.length);
}

// Each test gets its own session, published as a runtime handle so that the exports can reach it.
// Displays are attached only where a test calls AttachProgram, so a test can also look at the
// topology with none. Whoever takes a snapshot must dispose it.
class TopologySnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        Orvex::Native::Core::CollectionRecord collection;
        collection.name = L"Show";
        Orvex::Native::Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        std::uint64_t token = 0;
        // The creation is reserved first because its token has to be passed when the session is
        // registered below.
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
        view_ = Gpu::HeadlessView::Create(kWidth, kHeight);
    }

    // Runs even when an assertion in SetUp has failed, so it must cope with a session or handle
    // that was never made. The fixture gives up its own session reference before the handle is
    // destroyed, so it holds no share while the drain waits.
    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        session_.reset();
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
        Gpu::WaitForQueuedBlocks();
    }

    Outcome AttachProgram()
    {
        OrvexRuntimeDisplayAttachArgs args{};
        args.size = sizeof(args);
        args.nativeSurfaceSize = 32;
        args.nativeSurfaceKind = ORVEX_RUNTIME_NATIVE_SURFACE_HEADLESS_VIEW;
        // The view crosses the boundary as a plain integer, which holds no reference. The view_
        // member is what the fixture keeps it alive with for the whole test.
        args.nativeSurfaceHandle = reinterpret_cast<std::uint64_t>(view_->Handle());
        args.surfaceId = surfaceView_;
        args.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM;
        args.pixelWidth = kWidth;
        args.pixelHeight = kHeight;
        args.contentsScale = 1.0;
        args.secondScale = 1.0;
        args.canvasCoverage = 1.0;
        args.visible = 1;
        args.generation = 1;
        return Take(orvex_runtime_graphics_attach_display(runtime_, &args));
    }

    // Clears the record and sets its size, so callers may pass an uninitialised one. The clearing
    // also overwrites the owner, so a filled record must be disposed before it is passed in again.
    Outcome Snapshot(OrvexRuntimeGraphicsTopologySnapshot& snapshot)
    {
        snapshot = OrvexRuntimeGraphicsTopologySnapshot{};
        snapshot.size = sizeof(snapshot);
        return Take(orvex_runtime_graphics_get_topology_snapshot(runtime_, &snapshot));
    }

    // The presented count of the only display once it exceeds `above`; 0 on time out.
    std::uint64_t PresentedAbove(std::uint64_t above, std::uint32_t& state)
    {
        // A steady clock keeps the 30 second limit independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            OrvexRuntimeGraphicsTopologySnapshot snapshot;
            if (Snapshot(snapshot).code == 0 && snapshot.displayCount == 1 &&
                snapshot.displays[0].presentedFrames > above)
            {
                // The figures are copied before the dispose, since the display array belongs to
                // the snapshot.
                const std::uint64_t presented = snapshot.displays[0].presentedFrames;
                state = snapshot.displays[0].displayState;
                orvex_runtime_graphics_topology_snapshot_dispose(&snapshot);
                return presented;
            }
            // A poll that does not match still releases its snapshot, or each round of the loop
            // would leave one behind.
            orvex_runtime_graphics_topology_snapshot_dispose(&snapshot);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Zero cannot be mistaken for a result: a returned count is greater than `above`, so it is
        // at least 1. The caller's state is left untouched here.
        return 0;
    }

    // Declared before the session so that it is destroyed after it, as the session's database lies
    // in this folder.
    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
    std::shared_ptr<Gpu::HeadlessView> view_;
    const std::u16string surfaceId_ = u"program-window";
    // Borrows the characters of surfaceId_, which must therefore be declared first. The length is
    // 14 units, without the terminator.
    const OrvexRuntimeTextView surfaceView_{sizeof(OrvexRuntimeTextView), 0, surfaceId_.data(), surfaceId_.size()};
};

TEST_F(TopologySnapshot, WithoutDisplaysTheArrayIsNull)
{
    OrvexRuntimeGraphicsTopologySnapshot snapshot;
    ASSERT_EQ(Snapshot(snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.displays, nullptr);
    EXPECT_EQ(snapshot.displayCount, 0u);
    EXPECT_EQ(snapshot.available, 1u);
    EXPECT_EQ(snapshot.clockTicksPerSecond, 1'000'000'000u);
    // There is an owner even with no displays, so an empty snapshot has to be disposed too.
    EXPECT_NE(snapshot.owner, nullptr);
    // A record that still owns a snapshot is not filled again.
    OrvexRuntimeGraphicsTopologySnapshot again = snapshot;
    // The export is called directly because the Snapshot helper would clear the owner. `again` is
    // a copy sharing that owner, so only the original is disposed.
    EXPECT_EQ(Take(orvex_runtime_graphics_get_topology_snapshot(runtime_, &again)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_graphics_topology_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);
    // The dispose kept the size and cleared the owner, so the size alone is wrong now. An odd 527
    // can never match, since a record holding pointers has an even size.
    snapshot.size = 527;
    const Outcome outcome = Take(orvex_runtime_graphics_get_topology_snapshot(runtime_, &snapshot));
    EXPECT_EQ(outcome.message,
              SanitizeUserVisibleRuntimeText(L"Graphics topology snapshot output did not match the G0 ABI contract."));
}

TEST_F(TopologySnapshot, AnAttachedProgramDisplayIsListedAsItPresents)
{
    ASSERT_EQ(AttachProgram().code, ORVEX_RUNTIME_STATUS_SUCCESS);
    std::uint32_t state = 0;
    const std::uint64_t first = PresentedAbove(0, state);
    ASSERT_GT(first, 0u);
    EXPECT_EQ(state, 3u);
    // A second, strictly higher count shows that presenting goes on after the first frame.
    EXPECT_GT(PresentedAbove(first, state), first);

    OrvexRuntimeGraphicsTopologySnapshot snapshot;
    ASSERT_EQ(Snapshot(snapshot).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.displayCount, 1u);
    // This reference points into the snapshot's array and is valid only until the dispose at the
    // end.
    const OrvexRuntimeGraphicsDisplaySnapshot& display = snapshot.displays[0];
    EXPECT_EQ(display.size, sizeof(OrvexRuntimeGraphicsDisplaySnapshot));
    EXPECT_EQ(Text(display.surfaceId), L"program-window");
    EXPECT_EQ(display.displayKind, ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM);
    EXPECT_EQ(display.feed.size, sizeof(OrvexRuntimeDisplayFeedDescriptor));
    EXPECT_EQ(display.feed.kind, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM);
    EXPECT_EQ(display.pixelWidth, kWidth);
    EXPECT_EQ(display.pixelHeight, kHeight);
    EXPECT_EQ(display.visible, 1u);
    EXPECT_EQ(display.attached, 1u);
    EXPECT_GT(snapshot.presentCount, 0u);
    orvex_runtime_graphics_topology_snapshot_dispose(&snapshot);
}

TEST_F(TopologySnapshot, SceneEditTimingsFollowTheGraphicsFigures)
{
    OrvexRuntimeGraphicsTopologySnapshot before;
    ASSERT_EQ(Snapshot(before).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // No move is open: the core refuses the update, which still counts.
    EXPECT_NE(session_->UpdateSceneItemMove(1.0, 1.0, 0).code, RuntimeCode::Success);
    OrvexRuntimeGraphicsTopologySnapshot after;
    ASSERT_EQ(Snapshot(after).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The figures are compared as differences from the first snapshot, so the test does not depend
    // on what start-up has already counted. The refused update adds one to entry 0 and nothing to
    // entry 4.
    EXPECT_EQ(after.sceneEditTimings[0], before.sceneEditTimings[0] + 1);
    EXPECT_GE(after.sceneEditTimings[1], after.sceneEditTimings[2]);
    EXPECT_EQ(after.sceneEditTimings[4], before.sceneEditTimings[4]);
    orvex_runtime_graphics_topology_snapshot_dispose(&before);
    orvex_runtime_graphics_topology_snapshot_dispose(&after);
}

// Checks both ends of the range and their outer neighbours: 1 and 4 have a text, 0 and 5 give an
// empty one.
TEST(RenderFailureTexts, KindsOutsideOneToFourHaveNone)
{
    EXPECT_EQ(RenderFailureText(1), L"Graphics render work failed.");
    EXPECT_EQ(RenderFailureText(4), L"Graphics frame rendering failed.");
    EXPECT_TRUE(RenderFailureText(0).empty());
    EXPECT_TRUE(RenderFailureText(5).empty());
}

} // namespace
