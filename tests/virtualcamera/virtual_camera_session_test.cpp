#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/VirtualCameraSlots.h"
#include "tests/camera_extension/support/CameraSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using namespace Orvex::Native::Runtime;
using namespace Orvex::Tests::CameraExtension;

// The largest difference of any channel between a client frame and a CPU capture of
// the same feed at the same size.
int LargestDifference(const RawFrames& client, const Graphics::GraphicsOutputVideoFrame& cpu)
{
    int largest = 0;
    for (std::uint32_t y = 0; y < client.height; ++y)
    {
        for (std::uint32_t x = 0; x < client.width; ++x)
        {
            const auto pixel = client.Pixel(0, x, y);
            const std::uint8_t* expected = cpu.cpuPixels.data() + std::size_t{y} * cpu.cpuRowBytes + std::size_t{x} * 4;
            for (int c = 0; c < 3; ++c)
            {
                largest = std::max(largest, std::abs(int(pixel[c]) - int(expected[c])));
            }
        }
    }
    return largest;
}

TEST(VirtualCameraSession, AStartedSlotShowsTheLayoutsProgramToACameraClientUntilItStops)
{
    CameraSession camera;
    camera.StartDaemon();
    const auto path = camera.Root() / "program.raw";
    Child client = camera.StartClient(1, 640, 360, path);
    ASSERT_TRUE(WaitUntil(30s, [&] { return ReadLastRawFrame(path, 640, 360).Count() == 1; }));

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    auto session = std::make_shared<ApplicationSession>(
        std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder)}, OrvexSessionTest::CoreAndGraphicsRows());
    ASSERT_NE(session->GraphicsSession(), nullptr);
    ASSERT_TRUE(OrvexSessionTest::CreateStudioCollection(*session).Succeeded());
    const auto domain = session->CoreSession()->AcquireDomainState();
    ASSERT_FALSE(domain->layouts.empty());
    const Core::LayoutRecord first = domain->layouts[0];

    const auto started = session->StartVirtualCamera(first.id, 1);
    ASSERT_TRUE(started.Succeeded()) << static_cast<int>(started.code) << " "
                                     << std::string(started.message.begin(), started.message.end());
    // The same layout again is no change; another layout is refused while it runs.
    EXPECT_TRUE(session->StartVirtualCamera(L" " + first.id + L" ", 1).Succeeded());
    const std::wstring inUse = L"Virtual camera is already in use in " + first.name + L".";
    const auto elsewhere = session->StartVirtualCamera(L"another-layout", 1);
    EXPECT_EQ(elsewhere.code, RuntimeCode::Conflict);
    EXPECT_EQ(elsewhere.message, inUse);
    const auto refusedStop = session->StopVirtualCamera(L"another-layout", 1, 0);
    EXPECT_EQ(refusedStop.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refusedStop.message, inUse);

    // The client's picture is the layout's program, within one step per channel of a
    // CPU capture of the same feed at the client's size.
    Graphics::GraphicsOutputFrameRequest request;
    request.feed.kind = 2;
    request.feed.layoutId = first.id;
    request.displayKind = 2;
    request.width = 640;
    request.height = 360;
    request.pixelFormat = 1;
    request.cpuReadback = true;
    request.requesterId = L"virtual-camera-test";
    const Graphics::GraphicsOutputVideoFrame cpu = session->GraphicsSession()->CaptureOutputFrame(request);
    ASSERT_TRUE(cpu.valid);
    ASSERT_GE(cpu.cpuPixels.size(), std::size_t{cpu.cpuRowBytes} * 360);
    int difference = 255;
    ASSERT_TRUE(WaitUntil(30s,
                          [&]
                          {
                              const RawFrames frame = ReadLastRawFrame(path, 640, 360);
                              difference = frame.Count() == 1 ? LargestDifference(frame, cpu) : 255;
                              return difference <= 1;
                          }))
        << difference;

    std::vector<VirtualCameraSlotStateSnapshot> slots;
    ASSERT_TRUE(session->CopyVirtualCameraSlots(slots).Succeeded());
    EXPECT_EQ(slots[0].state, 2u);
    EXPECT_EQ(slots[0].stateText, L"Publishing feed");
    EXPECT_EQ(slots[0].layoutName, first.name);
    EXPECT_EQ(slots[0].width, 640u);
    EXPECT_GT(slots[0].framesPublished, 0u);

    // A stop without a layout stops it; the client sees the placeholder again.
    ASSERT_TRUE(session->StopVirtualCamera(L"", 1, 0).Succeeded());
    ASSERT_TRUE(session->CopyVirtualCameraSlots(slots).Succeeded());
    EXPECT_EQ(slots[0].state, 0u);
    ASSERT_TRUE(WaitUntil(30s,
                          [&]
                          {
                              const RawFrames frame = ReadLastRawFrame(path, 640, 360);
                              return frame.Count() == 1 &&
                                     frame.Pixel(0, 320, 180) == std::array<std::uint8_t, 4>{245, 235, 230, 255} &&
                                     frame.Pixel(0, 5, 5) == std::array<std::uint8_t, 4>{0, 0, 0, 255};
                          }));
    session->BeginDestroy();
}

} // namespace
