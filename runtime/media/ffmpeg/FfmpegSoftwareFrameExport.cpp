/*
 * Moves a decoded picture from CPU memory into a shareable planar graphics surface and rewrites
 * the frame to describe that surface. Both public overloads run the same routine, which differs
 * just in where the surface comes from: a pool, or a fresh allocation. The path is validate, lay
 * out, obtain, copy, publish, describe, then drop the CPU bytes. The frame is first modified after
 * the surface is filled and published, so the failure returns leave it as it came in.
 */
#include "runtime/media/ffmpeg/FfmpegSoftwareFrameExport.h"

#include "runtime/media/ffmpeg/SoftwareFrameSurfacePool.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"

#include "foundation/platform/ProcessIdentity.h"
#include "platform-linux/gpu/GpuSurface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Orvex::Native::Media
{

namespace
{

namespace Gpu = Orvex::Platform::Gpu;

// A borrowed view of one CPU plane. It points into the frame's own vectors, so it is valid just
// until those are cleared at the end of Export.
struct SourcePlane
{
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;
    std::uint64_t bytesPerRow = 0;
};

MediaResult ExportFailure(const wchar_t* message)
{
    return MakeMediaResult(MediaErrorCode::InvalidArgument, message);
}

// A null pool means a new surface for this call. A frame that already has a GPU texture returns
// success before the lease is looked at, so repeating the call is harmless.
MediaResult Export(const Core::GpuContextLease& lease, FfmpegDecodedVideoFrame& frame, SoftwareFrameSurfacePool* pool)
{
    if (HasDecodedGpuTexture(frame))
    {
        return OkMediaResult();
    }
    if (!Platform::Media::LeaseQualifiesForHardwareDecoding(lease))
    {
        return ExportFailure(L"Software video frame sharing requires the active graphics device.");
    }
    std::vector<SourcePlane> sources;
    // Separate planes win over packed pixels; a frame that has both, as ConvertToBgra produces, is
    // exported from its planes.
    if (!frame.planes.empty())
    {
        for (const FfmpegDecodedVideoFrame::Plane& plane : frame.planes)
        {
            sources.push_back({plane.bytes.data(), plane.bytes.size(), plane.bytesPerRow});
        }
    }
    else if (!frame.pixels.empty())
    {
        sources.push_back({frame.pixels.data(), frame.pixels.size(), frame.stride});
    }
    // Four is the size of the layout array below, so a larger plane count must stop here.
    if (sources.empty() || sources.size() > 4 || frame.width == 0 || frame.height == 0)
    {
        return ExportFailure(L"Decoded video frame has no pixels to share.");
    }

    std::array<Gpu::SurfacePlane, 4> layout{};
    std::uint64_t allocation = 0;
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        const SourcePlane& source = sources[i];
        if (source.size == 0 || source.bytesPerRow == 0)
        {
            return ExportFailure(L"Decoded video frame has no pixels to share.");
        }
        // Rounds up because the last row may lack its padding. With 64 bytes per row and 240
        // bytes, (240 + 63) / 64 gives 4 rows, the last holding 48 bytes.
        const std::uint64_t rows = (source.size + source.bytesPerRow - 1) / source.bytesPerRow;
        const std::uint64_t bytesPerRow = Gpu::AlignSurfaceBytesPerRow(source.bytesPerRow);
        const std::uint64_t planeBytes = Gpu::AlignSurfaceAllocationSize(bytesPerRow * rows);
        // A plane with more rows than the picture is high is refused, as its row size cannot match
        // the frame.
        if (bytesPerRow == 0 || planeBytes == 0 || rows > frame.height)
        {
            return ExportFailure(L"Decoded video frame has no pixels to share.");
        }
        // The plane's width in samples of one byte; chroma planes are as wide as their rows.
        layout[i] = Gpu::SurfacePlane{0, bytesPerRow, static_cast<std::uint32_t>(source.bytesPerRow),
                                      static_cast<std::uint32_t>(rows)};
        allocation += planeBytes;
    }
    const Gpu::SurfaceProperties properties{
        frame.width, frame.height, 1, layout[0].bytesPerRow, allocation, static_cast<std::uint32_t>(frame.pixelFormat)};
    const auto planeCount = static_cast<std::uint32_t>(sources.size());
    // The layout offsets are still 0 here; the real ones are read back from the surface after it
    // exists.
    std::shared_ptr<Gpu::Surface> surface = pool != nullptr ? pool->Take(properties, layout.data(), planeCount)
                                                            : Gpu::Surface::CreatePlanar(properties, layout.data(), planeCount);
    if (!surface)
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed,
                               L"Decoded video frame could not be copied to a graphics surface.");
    }
    for (std::uint32_t i = 0; i < sources.size(); ++i)
    {
        const SourcePlane& source = sources[i];
        const Gpu::SurfacePlane plane = surface->Plane(i);
        std::uint8_t* target = surface->PlaneData(i);
        for (std::uint64_t row = 0; row < plane.height; ++row)
        {
            const std::uint64_t at = row * source.bytesPerRow;
            // Source and surface strides can differ, so rows are copied singly. The minimum keeps
            // the short last row from reading past the source: in the 240 byte example row 3
            // starts at 192 and copies 48 bytes.
            const std::uint64_t bytes = std::min(source.bytesPerRow, source.size - at);
            std::memcpy(target + row * plane.bytesPerRow, source.bytes + at, bytes);
        }
    }
    // A new surface publishes 1; a reused one moves past its last picture, so that a
    // reader waiting for this picture never takes the one before.
    const std::uint64_t published = surface->PublicationCounter() + 1;
    // Publishing comes after the copy, so the new counter value stands for a complete picture.
    surface->Publish(published);

    OrvexGpuTextureResource& resource = frame.gpuTexture.resource;
    resource = {};
    resource.size = sizeof(OrvexGpuTextureResource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    resource.handle = surface->Id();
    resource.resourceIdentity = surface->Id();
    resource.deviceIdentity = lease.context.adapter;
    resource.ownerProcessId = Orvex::Platform::Foundation::CurrentProcessId();
    resource.planeCount = surface->PlaneCount();
    // Plane offsets count from the start of the mapping, header included, so the end must include
    // the header too. Each record's size then runs from its plane to the end of the mapping, not
    // just to the end of that plane.
    const std::uint64_t mappingEnd = Gpu::Surface::kHeaderBytes + properties.allocationSize;
    for (std::uint32_t i = 0; i < resource.planeCount; ++i)
    {
        const Gpu::SurfacePlane plane = surface->Plane(i);
        OrvexGpuTexturePlane& record = resource.planes[i];
        record.size = sizeof(OrvexGpuTexturePlane);
        record.handle = surface->Id();
        record.offset = plane.offset;
        record.allocationSize = mappingEnd - plane.offset;
        record.bytesPerRow = static_cast<std::uint32_t>(plane.bytesPerRow);
        record.planeIndex = i;
    }
    frame.gpuTexture.synchronization = {};
    frame.gpuTexture.synchronization.size = sizeof(OrvexGpuSynchronizationPoint);
    frame.gpuTexture.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;
    // A reader waits for this exact publication, which on a reused surface is higher than 1.
    frame.gpuTexture.synchronization.waitValue = published;
    frame.reservedPictureWord = surface->Id();
    frame.stride = static_cast<std::uint32_t>(layout[0].bytesPerRow);
    // The owner keeps the surface alive for as long as the frame refers to its id. The move leaves
    // the local pointer empty, so the id must be read before it.
    frame.gpuTexture.owner = std::move(surface);
    frame.planes.clear();
    frame.pixels.clear();
    return OkMediaResult();
}

} // namespace

MediaResult ExportSoftwareFrameToSurface(const Core::GpuContextLease& lease, FfmpegDecodedVideoFrame& frame)
{
    return Export(lease, frame, nullptr);
}

MediaResult ExportSoftwareFrameToSurface(const Core::GpuContextLease& lease, FfmpegDecodedVideoFrame& frame,
                                         SoftwareFrameSurfacePool& pool)
{
    return Export(lease, frame, &pool);
}

} // namespace Orvex::Native::Media
