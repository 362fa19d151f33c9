/*
 * Finds a DRM render node, opens a VAAPI device on it for FFmpeg, and exports decoded frames as
 * DRM PRIME surfaces that the Vulkan backend can be handed. CreateFfmpegHardwareDevice and
 * ExportFfmpegHardwareFrame both demand a qualifying GPU lease first. An export maps the frame,
 * then DescribeDrmPrimeFrame copies the descriptor's layout into the output record. The record
 * carries plain file descriptor numbers, so the mapped frame travels along as `owner` to keep them
 * open. The only shared state is the replaceable render node probe, guarded by a mutex.
 */
#include "runtime/media/platform/FfmpegHardwareDevice.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace Orvex::Platform::Media
{
namespace fs = std::filesystem;
using Native::Media::MakeMediaResult;
using Native::Media::MediaErrorCode;
using Native::Media::OkMediaResult;

namespace
{

std::mutex& ProbeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<fs::path()>& RenderNodeProbe()
{
    static std::function<fs::path()> probe;
    return probe;
}

fs::path ScanRenderNodes()
{
    // With the error_code overloads a missing or unreadable "/dev/dri" ends the loop instead of
    // throwing, and the result is an empty path.
    std::error_code error;
    std::vector<fs::path> nodes;
    for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
    {
        if (it->path().filename().string().starts_with("renderD"))
        {
            nodes.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting makes the choice repeatable: with renderD129 and
    // renderD128 present, renderD128 is returned.
    std::sort(nodes.begin(), nodes.end());
    return nodes.empty() ? fs::path() : nodes.front();
}

MediaResult ExportError(const wchar_t* message)
{
    return MakeMediaResult(MediaErrorCode::InvalidArgument, message);
}

} // namespace

fs::path FindRenderNode()
{
    std::function<fs::path()> probe;
    {
        // The probe is copied under the lock and called after its release, so a probe may itself
        // call SetRenderNodeProbeForTesting without deadlocking.
        std::lock_guard lock(ProbeMutex());
        probe = RenderNodeProbe();
    }
    return probe ? probe() : ScanRenderNodes();
}

// Passing an empty function brings back the scan of "/dev/dri".
void SetRenderNodeProbeForTesting(std::function<fs::path()> probe)
{
    std::lock_guard lock(ProbeMutex());
    RenderNodeProbe() = std::move(probe);
}

AVHWDeviceType PreferredFfmpegHardwareDeviceType()
{
    return FindRenderNode().empty() ? AV_HWDEVICE_TYPE_NONE : AV_HWDEVICE_TYPE_VAAPI;
}

// Both halves are needed: the exported resource is labelled as Vulkan and takes its device
// identity from this lease.
bool LeaseQualifiesForHardwareDecoding(const GpuContextLease& lease) noexcept
{
    return lease.Available() && lease.context.backend == ORVEX_GPU_BACKEND_VULKAN;
}

// On success `device` holds a buffer reference that the caller must release; on every failure it
// is null. Failures here are reported as Unavailable, whereas the export functions use
// InvalidArgument.
MediaResult CreateFfmpegHardwareDevice(const FfmpegHardwareFrameApi& api, const GpuContextLease& lease,
                                       const fs::path& /*source*/, AVBufferRef*& device)
{
    device = nullptr;
    if (!LeaseQualifiesForHardwareDecoding(lease))
    {
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Hardware video decoding requires the active graphics device.");
    }
    const fs::path node = FindRenderNode();
    if (api.av_hwdevice_ctx_create == nullptr || node.empty())
    {
        return MakeMediaResult(MediaErrorCode::Unavailable, L"Hardware video decoding is unavailable.");
    }
    const int created = api.av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0);
    if (created < 0 || device == nullptr || device->data == nullptr)
    {
        device = nullptr;
        return MakeMediaResult(MediaErrorCode::Unavailable,
                               L"Hardware video decoding could not access the graphics device.");
    }
    return OkMediaResult();
}

// `out` can be partly written when this fails, so its contents count only after an Ok result.
// `owner` must keep the descriptor and its file descriptors alive.
MediaResult DescribeDrmPrimeFrame(const AVDRMFrameDescriptor& descriptor, const GpuContextLease& lease,
                                  std::shared_ptr<void> owner, FfmpegDecodedVideoFrame& out)
{
    // The counts are tested before `objects[0]` is read, and their upper bounds keep the later
    // loops inside the descriptor's fixed arrays.
    if (descriptor.nb_objects < 1 || descriptor.nb_objects > AV_DRM_MAX_PLANES || descriptor.nb_layers < 1 ||
        descriptor.nb_layers > AV_DRM_MAX_PLANES || descriptor.objects[0].fd <= 0)
    {
        return ExportError(L"Decoded hardware video surface has no shareable identity.");
    }
    OrvexGpuTextureResource& resource = out.gpuTexture.resource;
    resource = {};
    resource.size = sizeof(resource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_DESCRIPTOR;
    // The number is stored without duplicating the descriptor. It has meaning only in the process
    // named by `ownerProcessId` and while `owner` lives.
    resource.handle = static_cast<std::uint64_t>(descriptor.objects[0].fd);
    resource.deviceIdentity = lease.context.adapter;
    resource.ownerProcessId = Foundation::CurrentProcessId();
    out.nativePixelFormat = static_cast<std::int32_t>(descriptor.layers[0].format);

    std::uint32_t count = 0;
    for (int layer = 0; layer < descriptor.nb_layers; ++layer)
    {
        // A negative plane count adds nothing, just as the fill loop below runs zero times for it,
        // so `count` equals the number of records written.
        count += static_cast<std::uint32_t>(std::max(descriptor.layers[layer].nb_planes, 0));
    }
    if (count == 0)
    {
        return ExportError(L"Decoded hardware video surface has an invalid graphics plane.");
    }
    // Checked before anything is written to `resource.planes`. As no layer can then have more than
    // four planes, this also bounds the reads of `planes[p]`.
    if (count > 4)
    {
        return ExportError(L"Decoded hardware video surface has too many graphics planes.");
    }
    resource.planeCount = count;
    std::uint32_t index = 0;
    for (int layer = 0; layer < descriptor.nb_layers; ++layer)
    {
        // `index` runs on across layers while `p` restarts. Two layers of one plane each and one
        // layer of two planes both fill records 0 and 1.
        for (int p = 0; p < descriptor.layers[layer].nb_planes; ++p, ++index)
        {
            const AVDRMPlaneDescriptor& plane = descriptor.layers[layer].planes[p];
            // Negative offsets must be refused before the cast below, which would turn them into
            // huge unsigned values.
            if (plane.object_index < 0 || plane.object_index >= descriptor.nb_objects || plane.offset < 0)
            {
                return ExportError(L"Decoded hardware video surface has an invalid graphics plane.");
            }
            const AVDRMObjectDescriptor& object = descriptor.objects[plane.object_index];
            const auto offset = static_cast<std::uint64_t>(plane.offset);
            // An offset below the object size keeps the subtraction for `allocationSize` from
            // wrapping and leaves at least one byte. For an object of 3110400 bytes and an offset
            // of 2073600, 1036800 bytes remain.
            if (object.fd <= 0 || offset >= object.size)
            {
                return ExportError(L"Decoded hardware video surface has an invalid graphics plane.");
            }
            if (plane.pitch <= 0)
            {
                return ExportError(L"Decoded hardware video surface has an invalid graphics stride.");
            }
            OrvexGpuTexturePlane& record = resource.planes[index];
            record.size = sizeof(record);
            record.handle = static_cast<std::uint64_t>(object.fd);
            record.offset = offset;
            record.allocationSize = object.size - offset;
            record.bytesPerRow = static_cast<std::uint32_t>(plane.pitch);
            record.planeIndex = index;
        }
    }
    out.gpuTexture.synchronization = {};
    out.gpuTexture.synchronization.size = sizeof(OrvexGpuSynchronizationPoint);
    // Handed over last, so any error return above drops `owner` with the parameter and does not
    // store it in `out`.
    out.gpuTexture.owner = std::move(owner);
    return OkMediaResult();
}

MediaResult ExportFfmpegHardwareFrame(const FfmpegHardwareFrameApi& api, const GpuContextLease& lease,
                                      const fs::path& /*source*/, const AVFrame& frame, FfmpegDecodedVideoFrame& out)
{
    if (!LeaseQualifiesForHardwareDecoding(lease))
    {
        return ExportError(L"Hardware video frame sharing requires the active graphics device.");
    }
    if (frame.hw_frames_ctx == nullptr || api.av_frame_alloc == nullptr || api.av_frame_free == nullptr ||
        api.av_hwframe_map == nullptr)
    {
        return ExportError(L"Decoded hardware video frame has an invalid graphics surface.");
    }
    AVFrame* mapped = api.av_frame_alloc();
    if (mapped == nullptr)
    {
        return ExportError(L"Decoded hardware video frame cannot be shared with the graphics device.");
    }
    // Copied out of `api` because the deleter may run long after this call, when the function
    // table need no longer exist.
    const auto freeFrame = api.av_frame_free;
    // Taking ownership right after allocation means that every error return below frees the frame,
    // and the mapping with it.
    std::shared_ptr<void> owner(mapped, [freeFrame](void* held) {
        auto* frameToFree = static_cast<AVFrame*>(held);
        freeFrame(&frameToFree);
    });
    // av_hwframe_map reads the wanted target format from the destination frame, so this must be
    // set before the call.
    mapped->format = AV_PIX_FMT_DRM_PRIME;
    if (api.av_hwframe_map(mapped, &frame, AV_HWFRAME_MAP_READ) < 0 || mapped->data[0] == nullptr)
    {
        return ExportError(L"Decoded hardware video frame cannot be shared with the graphics device.");
    }
    if (mapped->width != frame.width || mapped->height != frame.height)
    {
        return ExportError(L"Decoded hardware video frame has an invalid graphics surface.");
    }
    // For a DRM PRIME frame `data[0]` points to the descriptor, which belongs to the mapped frame.
    // It stays readable during the call because the callee holds `owner` throughout.
    const auto* descriptor = reinterpret_cast<const AVDRMFrameDescriptor*>(mapped->data[0]);
    return DescribeDrmPrimeFrame(*descriptor, lease, std::move(owner), out);
}

} // namespace Orvex::Platform::Media
