/*
 * Runs the texture frame validator over tables of frames that are complete except for a chosen
 * change. Two builders supply the starting points, a Vulkan frame with a shared event and a
 * borrowed surface descriptor; small wrappers apply a change to a fresh copy, and one loop
 * compares the verdict with the expected one. The tables cover the record sizes, planes, times,
 * interface, borrowed flag and synchronization kind. Vulkan and Direct3D 11 frames follow
 * different rules, so a kind accepted for one can be refused for the other.
 */
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VideoFrameValidation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace
{

using Orvex::Native::Runtime::Av::DescribeVideoFormat;
using Orvex::Native::Runtime::Av::IsValidGpuTextureFrame;

// The timebase of 1/1000000000 makes the value a count of nanoseconds. The 33366666 used for the
// duration below is about 33.37 ms, one frame at 30000/1001 frames per second.
OrvexRuntimeMediaTime MakeTime(std::int64_t value)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.value = value;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1000000000;
    return time;
}

// Makes the first count planes complete and blanks the rest. The resource handle must be set
// before the call, because the plane handles are derived from it: handle 0x51 with four planes
// gives 0x51, 0x52, 0x53 and 0x54. The count must not exceed the four entries written here.
void SetPlanes(OrvexRuntimeGpuTextureFrameView& frame, std::uint32_t count)
{
    frame.resource.planeCount = count;
    for (std::uint32_t index = 0; index < 4; ++index)
    {
        // Cleared first, so that lowering the count leaves no old plane data behind; with a count
        // of 0 even plane 0 is blank.
        frame.resource.planes[index] = OrvexGpuTexturePlane{};
        if (index < count)
        {
            frame.resource.planes[index].size = sizeof(OrvexGpuTexturePlane);
            frame.resource.planes[index].handle = frame.resource.handle + index;
            frame.resource.planes[index].planeIndex = index;
        }
    }
}

// A complete frame from a Vulkan producer: a registered surface, one plane and a
// timeline semaphore to wait for.
OrvexRuntimeGpuTextureFrameView MakeVulkanFrame()
{
    OrvexRuntimeGpuTextureFrameView frame{};
    frame.size = sizeof(frame);
    frame.format = DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1280, 720, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                                       ORVEX_RUNTIME_COLOR_RANGE_FULL, ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    frame.resource.size = sizeof(frame.resource);
    frame.resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    frame.resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    frame.resource.handle = 0x51;
    frame.resource.deviceIdentity.size = sizeof(OrvexGpuDeviceIdentity);
    frame.resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_VULKAN;
    frame.resource.deviceIdentity.registryId = 0x1122334455667788u;
    // Has to follow the handle assignment above, or plane 0 would not name the resource's handle
    // and the frame would be refused.
    SetPlanes(frame, 1);
    frame.synchronization.size = sizeof(frame.synchronization);
    frame.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    frame.synchronization.waitEvent = 7;
    frame.synchronization.waitValue = 3;
    frame.presentationTime = MakeTime(1000);
    frame.duration = MakeTime(33366666);
    return frame;
}

// A borrowed frame passed as a surface descriptor, guarded by the surface use count,
// as a browser host sends it.
OrvexRuntimeGpuTextureFrameView MakeBorrowedDescriptorFrame()
{
    // Only the handle kind, the flag and the synchronization kind change. The wait event and value
    // of the Vulkan frame stay in place, and the frame is still expected to pass with them.
    OrvexRuntimeGpuTextureFrameView frame = MakeVulkanFrame();
    frame.resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    frame.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    frame.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    return frame;
}

// Holds a function and not a finished frame, so each frame is built only when its case is checked
// and shares no state with the others.
struct FrameCase
{
    const char* name;
    std::function<OrvexRuntimeGpuTextureFrameView()> make;
    bool valid;
};

// Applies the change to a complete frame, so the case differs from an accepted one only in what
// the change touches. That is what ties an expected refusal to its cause.
OrvexRuntimeGpuTextureFrameView Vulkan(const std::function<void(OrvexRuntimeGpuTextureFrameView&)>& change)
{
    OrvexRuntimeGpuTextureFrameView frame = MakeVulkanFrame();
    change(frame);
    return frame;
}

// Same as Vulkan, but for rules that need the borrowed flag and the surface descriptor as their
// starting point.
OrvexRuntimeGpuTextureFrameView Borrowed(const std::function<void(OrvexRuntimeGpuTextureFrameView&)>& change)
{
    OrvexRuntimeGpuTextureFrameView frame = MakeBorrowedDescriptorFrame();
    change(frame);
    return frame;
}

// Uses a check that does not stop the test, so one wrong verdict does not hide the cases after it;
// the printed name tells which one failed.
void ExpectCases(const std::vector<FrameCase>& cases)
{
    for (const FrameCase& entry : cases)
    {
        EXPECT_EQ(IsValidGpuTextureFrame(entry.make()), entry.valid) << entry.name;
    }
}

// These are the counterparts of the refusals below. Surface use passes without the borrowed flag
// on a surface id but not on texture objects, and producer done passes only once the flag is set.
TEST(IsValidGpuTextureFrame, AcceptsCompleteVulkanFrames)
{
    ExpectCases({
        {"surface id with a shared event", [] { return MakeVulkanFrame(); }, true},
        {"borrowed surface descriptor with surface use", [] { return MakeBorrowedDescriptorFrame(); }, true},
        {"texture objects, four planes",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     f.resource.handleKind = ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
                     SetPlanes(f, 4);
                 });
         },
         true},
        {"no synchronization", [] { return Vulkan([](auto& f) { f.synchronization.kind = 0; }); }, true},
        {"surface use on a surface id that is not borrowed",
         [] { return Vulkan([](auto& f) { f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE; }); }, true},
        {"producer done on a borrowed frame",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     f.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
                     f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE;
                 });
         },
         true},
    });
}

// Each case makes one part of the record incomplete. For planes past the first, the count is
// raised as well, because a plane has to be within the count to matter.
TEST(IsValidGpuTextureFrame, RefusesIncompleteRecords)
{
    ExpectCases({
        {"view size", [] { return Vulkan([](auto& f) { f.size = 599; }); }, false},
        {"resource size", [] { return Vulkan([](auto& f) { f.resource.size = 263; }); }, false},
        {"identity size", [] { return Vulkan([](auto& f) { f.resource.deviceIdentity.size = 0; }); }, false},
        {"synchronization size", [] { return Vulkan([](auto& f) { f.synchronization.size = 40; }); }, false},
        {"no handle",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     // Both handles are cleared together. With only one of them at zero, the
                     // mismatch between plane 0 and the resource would already be a ground for
                     // refusal.
                     f.resource.handle = 0;
                     f.resource.planes[0].handle = 0;
                 });
         },
         false},
        {"no planes", [] { return Vulkan([](auto& f) { SetPlanes(f, 0); }); }, false},
        {"five planes", [] { return Vulkan([](auto& f) { f.resource.planeCount = 5; }); }, false},
        {"plane 0 names another handle", [] { return Vulkan([](auto& f) { f.resource.planes[0].handle = 9; }); },
         false},
        {"plane 0 with index 1", [] { return Vulkan([](auto& f) { f.resource.planes[0].planeIndex = 1; }); }, false},
        {"plane 1 without a record size",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     // Completes plane 1 first, so that the missing size set next is the only
                     // defect.
                     SetPlanes(f, 2);
                     f.resource.planes[1].size = 0;
                 });
         },
         false},
        {"plane 1 without a handle",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     SetPlanes(f, 2);
                     f.resource.planes[1].handle = 0;
                 });
         },
         false},
        {"plane 2 with index 1",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     // The planes start out with indexes 0, 1 and 2 and end as 0, 1 and 1. A
                     // plane's index has to match its position, not merely be in range.
                     SetPlanes(f, 3);
                     f.resource.planes[2].planeIndex = 1;
                 });
         },
         false},
        {"format size", [] { return Vulkan([](auto& f) { f.format.size = 0; }); }, false},
        {"format width 0", [] { return Vulkan([](auto& f) { f.format.width = 0; }); }, false},
        {"format height 0", [] { return Vulkan([](auto& f) { f.format.height = 0; }); }, false},
        {"format without planes", [] { return Vulkan([](auto& f) { f.format.planeCount = 0; }); }, false},
        {"presentation time size", [] { return Vulkan([](auto& f) { f.presentationTime.size = 0; }); }, false},
        {"presentation denominator 0",
         [] { return Vulkan([](auto& f) { f.presentationTime.timebaseDenominator = 0; }); }, false},
        {"presentation numerator 0", [] { return Vulkan([](auto& f) { f.presentationTime.timebaseNumerator = 0; }); },
         false},
        {"duration denominator 0", [] { return Vulkan([](auto& f) { f.duration.timebaseDenominator = 0; }); }, false},
        {"duration numerator 0", [] { return Vulkan([](auto& f) { f.duration.timebaseNumerator = 0; }); }, false},
    });
}

// Covers rules that join several fields: the resource and its device identity must name the same
// interface, and the borrowed flag limits which handle kinds and synchronization kinds go
// together.
TEST(IsValidGpuTextureFrame, ChecksTheInterfaceAgainstTheProducerAndTheBorrowedFlag)
{
    ExpectCases({
        {"no interface",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     // The identity is changed along with the resource, so the two still agree and
                     // the refusal rests on the missing interface, not on a mismatch.
                     f.resource.backend = 0;
                     f.resource.deviceIdentity.backend = 0;
                 });
         },
         false},
        {"identity of another interface",
         [] { return Vulkan([](auto& f) { f.resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_DIRECT3D11; }); },
         false},
        {"Metal frames have no reader here",
         []
         {
             return Borrowed(
                 [](auto& f)
                 {
                     // Both fields again agree, so it is interface 3 itself that is refused.
                     f.resource.backend = 3;
                     f.resource.deviceIdentity.backend = 3;
                 });
         },
         false},
        {"borrowed flag word 2", [] { return Borrowed([](auto& f) { f.resource.flags = 2; }); }, false},
        {"descriptor that is not borrowed", [] { return Borrowed([](auto& f) { f.resource.flags = 0; }); }, false},
        {"descriptor with a shared event",
         [] { return Borrowed([](auto& f) { f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT; }); },
         false},
        {"producer done without borrowing",
         [] { return Vulkan([](auto& f) { f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE; }); },
         false},
        {"surface use on texture objects that are not borrowed",
         []
         {
             return Vulkan(
                 [](auto& f)
                 {
                     // With the surface id of the base frame, surface use would pass without the
                     // borrowed flag. Changing the handle kind as well is what turns the verdict.
                     f.resource.handleKind = ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
                     f.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
                 });
         },
         false},
        {"unknown synchronization kind", [] { return Vulkan([](auto& f) { f.synchronization.kind = 9; }); }, false},
        {"keyed mutex on Vulkan", [] { return Vulkan([](auto& f) { f.synchronization.kind = 1; }); }, false},
    });
}

// Tries the numbers 2, 3 and 7 once as handle kinds and once as synchronization kinds, each time
// with the rest of the Vulkan frame left complete.
TEST(IsValidGpuTextureFrame, VulkanTakesNoneOfTheFormerInterfaceTwoKinds)
{
    for (const std::uint32_t kind : {2u, 3u, 7u})
    {
        EXPECT_FALSE(IsValidGpuTextureFrame(Vulkan([kind](auto& f) { f.resource.handleKind = kind; })))
            << "handle kind " << kind;
    }
    for (const std::uint32_t syncKind : {2u, 3u, 7u})
    {
        EXPECT_FALSE(IsValidGpuTextureFrame(Vulkan(
            [syncKind](auto& f)
            {
                f.synchronization.kind = syncKind;
                // The wait fields are nonzero, so the refusal cannot be put down to a missing
                // event or value.
                f.synchronization.waitEvent = 1;
                f.synchronization.waitValue = 1;
            })))
            << "synchronization kind " << syncKind;
    }
}

TEST(IsValidGpuTextureFrame, Direct3DFramesKeepTheirOwnRules)
{
    // Turns the Vulkan frame into a Direct3D 11 one by moving both interface fields, then sets the
    // four properties under test. In the calls below, direct3d(8, 1, 6, 1) reads as handle kind 8,
    // borrowed, synchronization kind 6 and one plane.
    const auto direct3d = [](std::uint32_t kind, std::uint32_t flags, std::uint32_t syncKind, std::uint32_t planes)
    {
        return Vulkan(
            [=](auto& f)
            {
                f.resource.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
                f.resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
                f.resource.handleKind = kind;
                f.resource.flags = flags;
                f.synchronization.kind = syncKind;
                SetPlanes(f, planes);
            });
    };
    // Several verdicts are the reverse of the Vulkan ones: the keyed mutex passes here, while the
    // shared event, the surface id and a second plane do not. SetPlanes fills both planes in the
    // two-plane case, so the count is what gets it refused.
    ExpectCases({
        {"shared handle with a keyed mutex", [=] { return direct3d(1, 0, 1, 1); }, true},
        {"NT handle", [=] { return direct3d(6, 0, 0, 1); }, true},
        {"borrowed kind 8 with surface use", [=] { return direct3d(8, 1, 6, 1); }, true},
        {"kind 8 not borrowed", [=] { return direct3d(8, 0, 6, 1); }, false},
        {"two complete planes", [=] { return direct3d(1, 0, 0, 2); }, false},
        {"surface id kind", [=] { return direct3d(4, 0, 0, 1); }, false},
        {"shared event", [=] { return direct3d(1, 0, 4, 1); }, false},
    });
}

} // namespace
