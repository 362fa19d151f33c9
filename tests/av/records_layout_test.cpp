/*
 * Pins the sizes and field offsets of the GPU and media records, which separately built code must
 * agree on to the byte. Each test hands a table of measured and expected numbers to one helper,
 * which reports every difference by name. The numbers depend on one another: growing a nested
 * record moves all the fields behind it in the records that embed it, so a single change can fail
 * several tables. The expected values assume 8-byte pointers.
 */
#include "orvex/runtime/gpu_records.h"
#include "orvex/runtime/media_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{

// Pairs a measured size or offset with the number the interface fixes. The measured side comes
// from sizeof and offsetof, so no record is ever created.
struct LayoutCase
{
    const char* field;
    std::size_t actual;
    std::size_t expected;
};

// Goes on after a mismatch, so one run lists every field that moved. The first wrong offset in a
// record usually points to the change, and those after it are often only shifted by it.
void ExpectLayout(std::initializer_list<LayoutCase> cases)
{
    for (const LayoutCase& entry : cases)
    {
        EXPECT_EQ(entry.actual, entry.expected) << entry.field;
    }
}

// The sizes tie in with the offsets below. A texture resource has four planes of 40 bytes from
// offset 96, which end at 256 where its flags sit, and its total is 264.
TEST(GpuRecordsLayout, RecordsHaveTheirInterfaceSizes)
{
    ExpectLayout({
        {"OrvexGpuDeviceIdentity", sizeof(OrvexGpuDeviceIdentity), 32},
        {"OrvexGpuTexturePlane", sizeof(OrvexGpuTexturePlane), 40},
        {"OrvexGpuTextureResource", sizeof(OrvexGpuTextureResource), 264},
        {"OrvexGpuSynchronizationPoint", sizeof(OrvexGpuSynchronizationPoint), 48},
        {"OrvexNativeGpuVulkanInterop", sizeof(OrvexNativeGpuVulkanInterop), 48},
        {"OrvexNativeGpuContext", sizeof(OrvexNativeGpuContext), 112},
    });
}

// The adapter identity is embedded at 48 and takes 32 bytes, which puts adapterToken at 80; its
// registryId is at 48 + 16 = 64. The interop record is only pointed to: 8 bytes separate interop
// from capabilities, while the record itself is 48 bytes long. Offsets named with "interop."
// therefore count from the start of that record and not from the context.
TEST(GpuRecordsLayout, ContextPlacesTheVulkanHandlesWhereBorrowersReadThem)
{
    ExpectLayout({
        {"backend", offsetof(OrvexNativeGpuContext, backend), 4},
        {"instance", offsetof(OrvexNativeGpuContext, instance), 8},
        {"physicalDevice", offsetof(OrvexNativeGpuContext, physicalDevice), 16},
        {"device", offsetof(OrvexNativeGpuContext, device), 24},
        {"commandQueue", offsetof(OrvexNativeGpuContext, commandQueue), 32},
        {"commandBuffer", offsetof(OrvexNativeGpuContext, commandBuffer), 40},
        {"adapter", offsetof(OrvexNativeGpuContext, adapter), 48},
        {"adapter.registryId", offsetof(OrvexNativeGpuContext, adapter) + offsetof(OrvexGpuDeviceIdentity, registryId),
         64},
        {"adapterToken", offsetof(OrvexNativeGpuContext, adapterToken), 80},
        {"contextValue", offsetof(OrvexNativeGpuContext, contextValue), 88},
        {"adapterValue", offsetof(OrvexNativeGpuContext, adapterValue), 92},
        {"interop", offsetof(OrvexNativeGpuContext, interop), 96},
        {"capabilities", offsetof(OrvexNativeGpuContext, capabilities), 104},
        {"interop.getInstanceProcAddr", offsetof(OrvexNativeGpuVulkanInterop, getInstanceProcAddr), 8},
        {"interop.lockQueue", offsetof(OrvexNativeGpuVulkanInterop, lockQueue), 24},
        {"interop.unlockQueue", offsetof(OrvexNativeGpuVulkanInterop, unlockQueue), 32},
    });
    // The number itself is stored in the records' backend fields, so it is as much a part of the
    // layout as the offsets and must not be renumbered.
    EXPECT_EQ(ORVEX_GPU_BACKEND_VULKAN, 2u);
}

// The device identity at 32 ends at 64, where ownerProcessId follows. Plane 1 begins one plane
// record after plane 0, at 96 + 40 = 136. Names starting with "plane.", "sync." or "identity." are
// measured from the start of their own record, so a plane's handle inside the resource is at 96 +
// 8 = 104 for plane 0.
TEST(GpuRecordsLayout, TextureResourceAndSynchronizationPointMatchTheWireLayout)
{
    ExpectLayout({
        {"resource.backend", offsetof(OrvexGpuTextureResource, backend), 4},
        {"resource.handleKind", offsetof(OrvexGpuTextureResource, handleKind), 8},
        {"resource.handle", offsetof(OrvexGpuTextureResource, handle), 16},
        {"resource.resourceIdentity", offsetof(OrvexGpuTextureResource, resourceIdentity), 24},
        {"resource.deviceIdentity", offsetof(OrvexGpuTextureResource, deviceIdentity), 32},
        {"resource.ownerProcessId", offsetof(OrvexGpuTextureResource, ownerProcessId), 64},
        {"resource.planeCount", offsetof(OrvexGpuTextureResource, planeCount), 80},
        {"resource.planes", offsetof(OrvexGpuTextureResource, planes), 96},
        {"resource.planes[1]", offsetof(OrvexGpuTextureResource, planes) + sizeof(OrvexGpuTexturePlane), 136},
        {"resource.flags", offsetof(OrvexGpuTextureResource, flags), 256},
        {"plane.handle", offsetof(OrvexGpuTexturePlane, handle), 8},
        {"plane.offset", offsetof(OrvexGpuTexturePlane, offset), 16},
        {"plane.allocationSize", offsetof(OrvexGpuTexturePlane, allocationSize), 24},
        {"plane.bytesPerRow", offsetof(OrvexGpuTexturePlane, bytesPerRow), 32},
        {"plane.planeIndex", offsetof(OrvexGpuTexturePlane, planeIndex), 36},
        {"sync.kind", offsetof(OrvexGpuSynchronizationPoint, kind), 4},
        {"sync.waitEvent", offsetof(OrvexGpuSynchronizationPoint, waitEvent), 8},
        {"sync.waitValue", offsetof(OrvexGpuSynchronizationPoint, waitValue), 16},
        {"sync.releaseEvent", offsetof(OrvexGpuSynchronizationPoint, releaseEvent), 24},
        {"sync.releaseValue", offsetof(OrvexGpuSynchronizationPoint, releaseValue), 32},
        {"identity.backend", offsetof(OrvexGpuDeviceIdentity, backend), 4},
        {"identity.registryId", offsetof(OrvexGpuDeviceIdentity, registryId), 16},
    });
}

// Embedded records make up much of these sizes. The video format descriptor is a 32-byte head and
// four plane formats of 24 bytes, so 32 + 96 = 128. Both frame views end with the 64-byte cursor:
// 352 + 64 = 416 and 536 + 64 = 600. A field added to the cursor would therefore change three
// sizes in this table.
TEST(MediaRecordsLayout, RecordsHaveTheirInterfaceSizes)
{
    ExpectLayout({
        {"OrvexRuntimeMediaTime", sizeof(OrvexRuntimeMediaTime), 32},
        {"OrvexRuntimeVideoPlaneFormat", sizeof(OrvexRuntimeVideoPlaneFormat), 24},
        {"OrvexRuntimeVideoFormatDescriptor", sizeof(OrvexRuntimeVideoFormatDescriptor), 128},
        {"OrvexRuntimeVideoPlaneView", sizeof(OrvexRuntimeVideoPlaneView), 32},
        {"OrvexRuntimeCursorImage", sizeof(OrvexRuntimeCursorImage), 64},
        {"OrvexRuntimeVideoFrameView", sizeof(OrvexRuntimeVideoFrameView), 416},
        {"OrvexRuntimeGpuTextureFrameView", sizeof(OrvexRuntimeGpuTextureFrameView), 600},
        {"OrvexRuntimeAudioFormatDescriptor", sizeof(OrvexRuntimeAudioFormatDescriptor), 28},
        {"OrvexRuntimeAudioFormat", sizeof(OrvexRuntimeAudioFormat), 28},
        {"OrvexRuntimeAudioPlaneView", sizeof(OrvexRuntimeAudioPlaneView), 32},
        {"OrvexRuntimeAudioBlockView", sizeof(OrvexRuntimeAudioBlockView), 392},
        {"OrvexRuntimeQueueAdmission", sizeof(OrvexRuntimeQueueAdmission), 4},
    });
}

// The 64-bit time value starts at 8 and not directly behind the size field, because it is aligned
// to 8 bytes; the two timebase parts then follow at 16 and 20 with no gap.
TEST(MediaRecordsLayout, TimeAndFormatFieldsSitAtTheirOffsets)
{
    ExpectLayout({
        {"time.value", offsetof(OrvexRuntimeMediaTime, value), 8},
        {"time.timebaseNumerator", offsetof(OrvexRuntimeMediaTime, timebaseNumerator), 16},
        {"time.timebaseDenominator", offsetof(OrvexRuntimeMediaTime, timebaseDenominator), 20},
        {"time.flags", offsetof(OrvexRuntimeMediaTime, flags), 24},
        {"format.pixelFormat", offsetof(OrvexRuntimeVideoFormatDescriptor, pixelFormat), 4},
        {"format.colorSpace", offsetof(OrvexRuntimeVideoFormatDescriptor, colorSpace), 8},
        {"format.colorRange", offsetof(OrvexRuntimeVideoFormatDescriptor, colorRange), 12},
        {"format.transferFunction", offsetof(OrvexRuntimeVideoFormatDescriptor, transferFunction), 16},
        {"format.width", offsetof(OrvexRuntimeVideoFormatDescriptor, width), 20},
        {"format.height", offsetof(OrvexRuntimeVideoFormatDescriptor, height), 24},
        {"format.planeCount", offsetof(OrvexRuntimeVideoFormatDescriptor, planeCount), 28},
        {"format.planes", offsetof(OrvexRuntimeVideoFormatDescriptor, planes), 32},
        {"planeFormat.horizontalSubsampling", offsetof(OrvexRuntimeVideoPlaneFormat, horizontalSubsampling), 8},
        {"planeFormat.elementSize", offsetof(OrvexRuntimeVideoPlaneFormat, elementSize), 16},
        {"planeFormat.elementStride", offsetof(OrvexRuntimeVideoPlaneFormat, elementStride), 20},
        {"audioFormat.sampleRate", offsetof(OrvexRuntimeAudioFormatDescriptor, sampleRate), 12},
        {"audioFormat.bytesPerSample", offsetof(OrvexRuntimeAudioFormatDescriptor, bytesPerSample), 24},
    });
}

// In both views the format starts at 4 and ends at 132, and the next field is aligned up to 136.
// From there the CPU view has four planes of 32 bytes, which end at 264 where the presentation
// time begins. The GPU view has the 264-byte resource, up to 400, and then the 48-byte
// synchronization point, up to 448. Nested offsets are sums: the resource flags are at 136 + 256 =
// 392.
TEST(MediaRecordsLayout, FrameViewsPlaceEveryFieldAtItsInterfaceOffset)
{
    ExpectLayout({
        {"cpu.format", offsetof(OrvexRuntimeVideoFrameView, format), 4},
        {"cpu.planes", offsetof(OrvexRuntimeVideoFrameView, planes), 136},
        {"cpu.plane.byteCount", offsetof(OrvexRuntimeVideoPlaneView, byteCount), 16},
        {"cpu.plane.rowStride", offsetof(OrvexRuntimeVideoPlaneView, rowStride), 24},
        {"cpu.plane.planeIndex", offsetof(OrvexRuntimeVideoPlaneView, planeIndex), 28},
        {"cpu.presentationTime", offsetof(OrvexRuntimeVideoFrameView, presentationTime), 264},
        {"cpu.duration", offsetof(OrvexRuntimeVideoFrameView, duration), 296},
        {"cpu.sequenceNumber", offsetof(OrvexRuntimeVideoFrameView, sequenceNumber), 328},
        {"cpu.secondaryStamp", offsetof(OrvexRuntimeVideoFrameView, secondaryStamp), 336},
        {"cpu.frameFlags", offsetof(OrvexRuntimeVideoFrameView, frameFlags), 344},
        {"cpu.presentationFlags", offsetof(OrvexRuntimeVideoFrameView, presentationFlags), 348},
        {"cpu.cursor", offsetof(OrvexRuntimeVideoFrameView, cursor), 352},
        {"cursor.rowStride", offsetof(OrvexRuntimeCursorImage, rowStride), 24},
        {"cursor.flags", offsetof(OrvexRuntimeCursorImage, flags), 52},
        {"gpu.format", offsetof(OrvexRuntimeGpuTextureFrameView, format), 4},
        {"gpu.resource", offsetof(OrvexRuntimeGpuTextureFrameView, resource), 136},
        {"gpu.resource.flags",
         offsetof(OrvexRuntimeGpuTextureFrameView, resource) + offsetof(OrvexGpuTextureResource, flags), 392},
        {"gpu.synchronization", offsetof(OrvexRuntimeGpuTextureFrameView, synchronization), 400},
        {"gpu.synchronization.kind",
         offsetof(OrvexRuntimeGpuTextureFrameView, synchronization) + offsetof(OrvexGpuSynchronizationPoint, kind),
         404},
        {"gpu.presentationTime", offsetof(OrvexRuntimeGpuTextureFrameView, presentationTime), 448},
        {"gpu.duration", offsetof(OrvexRuntimeGpuTextureFrameView, duration), 480},
        {"gpu.sequenceNumber", offsetof(OrvexRuntimeGpuTextureFrameView, sequenceNumber), 512},
        {"gpu.waitValue", offsetof(OrvexRuntimeGpuTextureFrameView, waitValue), 520},
        {"gpu.frameFlags", offsetof(OrvexRuntimeGpuTextureFrameView, frameFlags), 528},
        {"gpu.presentationFlags", offsetof(OrvexRuntimeGpuTextureFrameView, presentationFlags), 532},
        {"gpu.cursor", offsetof(OrvexRuntimeGpuTextureFrameView, cursor), 536},
    });
}

// The 28-byte format at offset 4 ends exactly at 32, so the planes follow without padding. Eight
// planes of 32 bytes run to 288, the last one starting at 32 + 7 * 32 = 256. The two 32-byte times
// then put the frame count at 352. Checking the last plane as well as the field behind the array
// catches a changed plane size or plane count.
TEST(MediaRecordsLayout, AudioBlockPlacesEveryFieldAtItsInterfaceOffset)
{
    ExpectLayout({
        {"block.format", offsetof(OrvexRuntimeAudioBlockView, format), 4},
        {"block.planes", offsetof(OrvexRuntimeAudioBlockView, planes), 32},
        {"block.planes[7]", offsetof(OrvexRuntimeAudioBlockView, planes) + 7 * sizeof(OrvexRuntimeAudioPlaneView), 256},
        {"block.presentationTime", offsetof(OrvexRuntimeAudioBlockView, presentationTime), 288},
        {"block.duration", offsetof(OrvexRuntimeAudioBlockView, duration), 320},
        {"block.frameCount", offsetof(OrvexRuntimeAudioBlockView, frameCount), 352},
        {"block.sequenceNumber", offsetof(OrvexRuntimeAudioBlockView, sequenceNumber), 360},
        {"block.timeOrigin", offsetof(OrvexRuntimeAudioBlockView, timeOrigin), 372},
        {"block.discontinuityFlags", offsetof(OrvexRuntimeAudioBlockView, discontinuityFlags), 376},
        {"block.nominalFrameCount", offsetof(OrvexRuntimeAudioBlockView, nominalFrameCount), 380},
        {"block.targetLatencyFrames", offsetof(OrvexRuntimeAudioBlockView, targetLatencyFrames), 384},
        {"plane.data", offsetof(OrvexRuntimeAudioPlaneView, data), 8},
        {"plane.byteLength", offsetof(OrvexRuntimeAudioPlaneView, byteLength), 16},
        {"plane.planeIndex", offsetof(OrvexRuntimeAudioPlaneView, planeIndex), 24},
        {"plane.strideBytes", offsetof(OrvexRuntimeAudioPlaneView, strideBytes), 28},
    });
}

} // namespace
