/*
 * Runs whole application sessions against a camera daemon and compares what a camera client
 * receives with what the graphics session renders. Each test connects its clients first, then
 * builds a session on a temporary database, starts slots and polls the client's file until its
 * last frame matches a CPU capture of the same feed. The studio collection supplies the layouts
 * and scenes the slots show, so it has to be created before the domain state is read. Slots count
 * from 1, while their snapshots are indexed from 0.
 */
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/VirtualCameraSlotSettings.h"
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
    // The loops run over the client's size, so the CPU capture has to be at least as large.
    // Callers check its validity and buffer size first, since the pixels below are read through a
    // bare pointer.
    for (std::uint32_t y = 0; y < client.height; ++y)
    {
        for (std::uint32_t x = 0; x < client.width; ++x)
        {
            const auto pixel = client.Pixel(0, x, y);
            // Rows are stepped by cpuRowBytes, which may be larger than width * 4, and the offsets
            // are computed in size_t so they do not wrap at 32 bits.
            const std::uint8_t* expected = cpu.cpuPixels.data() + std::size_t{y} * cpu.cpuRowBytes + std::size_t{x} * 4;
            // Only the three colour channels are compared; alpha is left out.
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
    // A first frame in the file shows that the client is connected before the slot starts. The
    // slot then publishes at the client's 640 by 360, which the snapshot's width confirms later.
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
    Core::LayoutRecord second;
    // A second layout in the same collection, used to ask for slot 1 while the first layout holds
    // it.
    ASSERT_TRUE(session->CoreSession()->CreateLayout(first.collection_id, L"Second", second).Succeeded());
    ASSERT_NE(second.id, first.id);

    const auto started = session->StartVirtualCamera(first.id, 1);
    ASSERT_TRUE(started.Succeeded()) << static_cast<int>(started.code) << " "
                                     << std::string(started.message.begin(), started.message.end());
    // The same layout again is no change; another layout is refused while it runs.
    EXPECT_TRUE(session->StartVirtualCamera(L" " + first.id + L" ", 1).Succeeded());
    // The message names the layout that holds the slot, not the one asked for. Start and stop
    // share this text but differ in code: Conflict for the start, InvalidArgument for the stop.
    const std::wstring inUse = L"Virtual camera is already in use in " + first.name + L".";
    const auto elsewhere = session->StartVirtualCamera(second.id, 1);
    EXPECT_EQ(elsewhere.code, RuntimeCode::Conflict);
    EXPECT_EQ(elsewhere.message, inUse);
    const auto refusedStop = session->StopVirtualCamera(second.id, 1, 0);
    EXPECT_EQ(refusedStop.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refusedStop.message, inUse);
    // Neither refusal touched the running slot.
    std::vector<VirtualCameraSlotStateSnapshot> running;
    ASSERT_TRUE(session->CopyVirtualCameraSlots(running).Succeeded());
    EXPECT_EQ(running[0].state, 2u);
    EXPECT_EQ(running[0].layoutId, first.id);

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
    // Makes sure that all 360 rows are in the buffer before LargestDifference reads them by
    // pointer.
    ASSERT_GE(cpu.cpuPixels.size(), std::size_t{cpu.cpuRowBytes} * 360);
    // Starts at the largest possible difference and goes back to it whenever no frame can be read,
    // so a missing frame cannot pass as a match. It lives outside the lambda so that a failure can
    // print the last value.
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
    // Read right after the stop without polling, so the slot has to be stopped by the time the
    // call returns. Only the client's picture may take longer to change.
    EXPECT_EQ(slots[0].state, 0u);
    ASSERT_TRUE(WaitUntil(30s,
                          [&]
                          {
                              // The placeholder is recognised by two points of different colour,
                              // the light centre and the black corner, so a frame of one flat
                              // colour cannot be mistaken for it.
                              const RawFrames frame = ReadLastRawFrame(path, 640, 360);
                              return frame.Count() == 1 &&
                                     frame.Pixel(0, 320, 180) == std::array<std::uint8_t, 4>{245, 235, 230, 255} &&
                                     frame.Pixel(0, 5, 5) == std::array<std::uint8_t, 4>{0, 0, 0, 255};
                          }));
    session->BeginDestroy();
}

// Scene slots render under the projector display kind and replay channels under the
// replay kind: the program kind accepts only the program feed, so they could not start.
TEST(VirtualCameraSession, SceneAndReplayChannelSlotsPublishTheirOwnFeeds)
{
    CameraSession camera;
    camera.StartDaemon();
    const auto scenePath = camera.Root() / "scene.raw";
    const auto replayPath = camera.Root() / "replay.raw";
    Child sceneClient = camera.StartClient(2, 640, 360, scenePath);
    Child replayClient = camera.StartClient(3, 640, 360, replayPath);
    ASSERT_TRUE(WaitUntil(30s, [&] { return ReadLastRawFrame(scenePath, 640, 360).Count() == 1; }));
    ASSERT_TRUE(WaitUntil(30s, [&] { return ReadLastRawFrame(replayPath, 640, 360).Count() == 1; }));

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
    const Core::LayoutRecord layout = domain->layouts[0];
    // Takes the first scene that is not hidden and belongs to the layout's own collection. The
    // iterator points into `domain`, which therefore has to stay alive until the slot table has
    // copied the scene's id.
    const auto scene = std::find_if(domain->scenes.begin(), domain->scenes.end(),
                                    [&](const Core::SceneRecord& record)
                                    { return record.collection_id == layout.collection_id && !record.is_hidden; });
    ASSERT_NE(scene, domain->scenes.end());

    // Each row pairs the settings of a slot with the feed and display kind that the CPU capture
    // needs to render the same picture.
    struct Slot
    {
        std::uint32_t slot;
        std::uint32_t outputType;
        // Empty for the replay channel, whose output type alone names what is shown.
        std::wstring target;
        std::uint32_t feedKind;
        std::uint32_t displayKind;
        std::filesystem::path path;
    };
    const Slot slots[] = {
        {2, kVirtualCameraOutputScene, scene->id, 3, 4, scenePath},
        {3, kVirtualCameraOutputReplayChannelA, L"", 6, 7, replayPath},
    };
    for (const Slot& item : slots)
    {
        // The settings have to be stored before the start, because StartVirtualCamera takes only a
        // layout and a slot number and has no parameter for the output type or the scene.
        VirtualCameraSlotSettingsState settings;
        settings.slot = item.slot;
        settings.outputType = item.outputType;
        settings.targetId = item.target;
        ASSERT_TRUE(session->SetVirtualCameraSettings(settings).Succeeded()) << item.slot;
        const auto started = session->StartVirtualCamera(layout.id, item.slot);
        ASSERT_TRUE(started.Succeeded()) << item.slot << " " << static_cast<int>(started.code) << " "
                                         << std::string(started.message.begin(), started.message.end());
    }
    // Both slots are running before either one is compared, so each feed is checked while the
    // other is being published too.
    for (const Slot& item : slots)
    {
        Graphics::GraphicsOutputFrameRequest request;
        request.feed.kind = item.feedKind;
        request.feed.layoutId = layout.id;
        // A scene feed is addressed by its scene id and a replay channel by its source id; the
        // other field stays empty.
        if (item.feedKind == 3)
        {
            request.feed.sceneId = item.target;
        }
        else
        {
            request.feed.sourceId = std::wstring(Graphics::kReplayChannelASourceId);
        }
        request.displayKind = item.displayKind;
        request.width = 640;
        request.height = 360;
        request.pixelFormat = 1;
        request.cpuReadback = true;
        request.requesterId = L"virtual-camera-test";
        const Graphics::GraphicsOutputVideoFrame cpu = session->GraphicsSession()->CaptureOutputFrame(request);
        ASSERT_TRUE(cpu.valid) << item.slot;
        ASSERT_GE(cpu.cpuPixels.size(), std::size_t{cpu.cpuRowBytes} * 360);
        int difference = 255;
        // An EXPECT, so that a mismatch in one slot still lets the other be compared and both be
        // stopped below.
        EXPECT_TRUE(WaitUntil(30s,
                              [&]
                              {
                                  const RawFrames frame = ReadLastRawFrame(item.path, 640, 360);
                                  difference = frame.Count() == 1 ? LargestDifference(frame, cpu) : 255;
                                  return difference <= 1;
                              }))
            << item.slot << " " << difference;
    }
    std::vector<VirtualCameraSlotStateSnapshot> states;
    ASSERT_TRUE(session->CopyVirtualCameraSlots(states).Succeeded());
    for (const Slot& item : slots)
    {
        // Slot 2 is found at index 1 and slot 3 at index 2.
        EXPECT_EQ(states[item.slot - 1].stateText, L"Publishing feed") << item.slot;
        EXPECT_GT(states[item.slot - 1].framesPublished, 0u) << item.slot;
        EXPECT_TRUE(session->StopVirtualCamera(L"", item.slot, 0).Succeeded()) << item.slot;
    }
    session->BeginDestroy();
}

} // namespace
