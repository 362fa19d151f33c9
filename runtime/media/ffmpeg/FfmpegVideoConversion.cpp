/*
 * Turns decoded FFmpeg frames into the renderer's frame type and hands them to a video sink.
 * Software frames are either scaled to BGRA or copied plane by plane in their own layout; hardware
 * frames are exported as GPU textures by the platform code. These routes first fill in the same
 * times and colour description, then report success or failure inside the returned frame instead
 * of throwing a result away. Submission looks at what the frame holds, a GPU texture, a
 * transparent clear or CPU pixels, and builds the matching view for the sink.
 */
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"

#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"

#include "runtime/media/ffmpeg/FfmpegMediaTime.h"

#include <cstring>

namespace Orvex::Native::Media
{
namespace
{

// Bounds the BGRA buffer: at the limit a row is 65536 bytes and the whole image 1 GiB, so the
// stride still fits an int.
constexpr int MaxImageDimension = 16384;

// A zero denominator or numerator cannot be turned into a time, so callers report an unknown time
// instead.
bool ValidTimebase(AVRational timebase) noexcept
{
    return timebase.num > 0 && timebase.den > 0;
}

// Times, colour range and the source shared by every conversion.
void FillCommon(FfmpegDecodedVideoFrame& out, const std::filesystem::path& path, const AVStream& stream,
                const AVFrame& frame, FfmpegVideoColorRangeOverride colorRange)
{
    out.sourcePath = path;
    const AVRational timebase = stream.time_base;
    // A missing timestamp and an unusable time base both give an unknown time, not 0, which would
    // be a real position.
    out.presentationTime = frame.best_effort_timestamp == AV_NOPTS_VALUE || !ValidTimebase(timebase)
                               ? UnknownMediaTime()
                               : StreamMediaTime(frame.best_effort_timestamp, timebase);
    // A packet without a duration counts as one tick so that the frame never lasts zero time. With
    // a time base of 1/25 that is 40 ms.
    out.duration = ValidTimebase(timebase) ? StreamMediaTime(std::max<std::int64_t>(frame.pkt_duration, 1), timebase)
                                           : UnknownMediaTime();
    // The override wins over what the stream says. Without one, full range needs an explicit JPEG
    // range tag; an unspecified range becomes limited.
    switch (colorRange)
    {
    case FfmpegVideoColorRangeOverride::ForceLimited:
        out.colorRange = ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
        break;
    case FfmpegVideoColorRangeOverride::ForceFull:
        out.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
        break;
    default:
        out.colorRange = frame.color_range == AVCOL_RANGE_JPEG ? ORVEX_RUNTIME_COLOR_RANGE_FULL
                                                               : ORVEX_RUNTIME_COLOR_RANGE_LIMITED;
    }
    // CopyPlanes passes these colour fields on when it asks for the plane geometry, so they must
    // be set before it runs.
    out.colorSpace = ColorSpaceFromFrame(frame.colorspace);
    out.transferFunction = TransferFunctionFromFrame(frame.color_trc);
}

// Writes the size, format and pixels into the output just on success; a failure sets the result
// alone and leaves what FillCommon stored.
void ConvertToBgra(const FunctionTable& ffmpeg, const AVFrame& frame, FfmpegVideoColorRangeOverride colorRange,
                   FfmpegDecodedVideoFrame& out)
{
    if (frame.width < 1 || frame.height < 1 || frame.width > MaxImageDimension || frame.height > MaxImageDimension ||
        ffmpeg.sws_getContext == nullptr || ffmpeg.sws_scale == nullptr || ffmpeg.sws_freeContext == nullptr)
    {
        out.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.059907c47447b764");
        return;
    }
    // Source and target have the same size, so this changes the pixel format and upsamples chroma
    // but does not resize. Null means the scaler cannot handle the source format.
    SwsContext* scaler = ffmpeg.sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                               frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                               nullptr, nullptr);
    if (scaler == nullptr)
    {
        out.result = MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.d97c02891eba406a");
        return;
    }
    // The scaler needs a concrete matrix, so an unspecified one is read as BT.470BG, which uses
    // the Rec. 601 coefficients.
    const int space = frame.colorspace == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT470BG : frame.colorspace;
    const int* coefficients = ffmpeg.sws_getCoefficients(space);
    // Follows the same order as the range choice in FillCommon, so the pixels are converted with
    // the range that the frame reports.
    const int sourceFull = colorRange == FfmpegVideoColorRangeOverride::ForceFull      ? 1
                           : colorRange == FfmpegVideoColorRangeOverride::ForceLimited ? 0
                           : frame.color_range == AVCOL_RANGE_JPEG                     ? 1
                                                                                       : 0;
    // The output is full range, as RGB is expected to be. Brightness 0 and 1 << 16 for contrast
    // and saturation, 1.0 in 16.16 fixed point, leave the picture unadjusted.
    if (coefficients == nullptr ||
        ffmpeg.sws_setColorspaceDetails(scaler, coefficients, sourceFull, coefficients, 1, 0, 1 << 16, 1 << 16) < 0)
    {
        ffmpeg.sws_freeContext(scaler);
        out.result = MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.FfmpegRuntime.imageColorConversion");
        return;
    }
    // Rounds the row up to a multiple of 64 bytes. A width of 1281 needs 5124 bytes, (5124 + 63) /
    // 64 is 81, and 81 * 64 gives 5184.
    const std::uint32_t stride = (static_cast<std::uint32_t>(frame.width) * 4 + 63) / 64 * 64;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frame.height));
    std::uint8_t* destination[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int destinationStride[4] = {static_cast<int>(stride), 0, 0, 0};
    const int rows = ffmpeg.sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, destination,
                                      destinationStride);
    // Freed before the row count is checked, so the failure return below has nothing to release.
    ffmpeg.sws_freeContext(scaler);
    // The scaler returns the number of rows written; fewer than the full height would leave part
    // of the image blank.
    if (rows != frame.height)
    {
        out.result = MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"native.FfmpegRuntime.267adb0cde71");
        return;
    }
    out.width = static_cast<std::uint32_t>(frame.width);
    out.height = static_cast<std::uint32_t>(rows);
    out.stride = stride;
    out.nativePixelFormat = SoftwareBgraNativePixelFormat;
    out.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    // The plane receives a copy and the packed buffer takes the original, so consumers of either
    // form find the picture. The copy must come before the move, which empties the local vector.
    out.planes.push_back({0, stride, pixels});
    out.pixels = std::move(pixels);
    out.result = OkMediaResult();
}

// Keeps the decoder's pixel layout and line sizes and makes the output independent of FFmpeg's
// buffers. A layout the renderer does not know is an error here, not a reason to convert.
void CopyPlanes(const AVFrame& frame, FfmpegDecodedVideoFrame& out)
{
    if (frame.width < 1 || frame.height < 1)
    {
        out.result = MakeMediaResult(MediaErrorCode::InvalidArgument, L"Decoded FFmpeg video frame has invalid dimensions.");
        return;
    }
    const OrvexRuntimePixelFormat format = RuntimePixelFormatFromFfmpeg(frame.format);
    if (format == ORVEX_RUNTIME_PIXEL_FORMAT_NONE)
    {
        out.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                     L"FFmpeg decoded frame format requires software conversion before renderer upload.");
        return;
    }
    out.width = static_cast<std::uint32_t>(frame.width);
    out.height = static_cast<std::uint32_t>(frame.height);
    out.pixelFormat = format;
    const OrvexRuntimeVideoFormatDescriptor geometry = Runtime::Av::DescribeVideoFormat(
        format, out.width, out.height, out.colorSpace, out.colorRange, out.transferFunction);
    for (std::uint32_t index = 0; index < geometry.planeCount; ++index)
    {
        const OrvexRuntimeVideoPlaneFormat& plane = geometry.planes[index];
        // A subsampling of 0 is treated as 1, which avoids a division by zero for planes that are
        // not subsampled.
        const std::uint32_t horizontal = std::max<std::uint32_t>(plane.horizontalSubsampling, 1);
        const std::uint32_t vertical = std::max<std::uint32_t>(plane.verticalSubsampling, 1);
        // Rounded up so that an odd last column or row keeps its chroma: 1921 pixels at a
        // subsampling of 2 give 961 blocks.
        const std::uint64_t blocks = (out.width + horizontal - 1) / horizontal;
        const std::uint64_t rows = (out.height + vertical - 1) / vertical;
        const std::uint64_t needed = blocks * plane.elementSize;
        const int lineSize = frame.linesize[index];
        // FFmpeg uses negative line sizes for bottom-up images. Those are refused because the copy
        // below runs forward from the first row, and so is a line too short for its pixels.
        if (frame.data[index] == nullptr || lineSize <= 0 || needed > static_cast<std::uint64_t>(lineSize))
        {
            // Planes copied in earlier rounds are dropped, so a failed frame carries no partial
            // picture.
            out.planes.clear();
            out.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                         L"FFmpeg decoded frame planes are not compatible with the renderer.");
            return;
        }
        // The last row ends at its pixels, since its padding need not be readable. For 1920x1080
        // luma with a line size of 1984 this is 1079 * 1984 + 1920 = 2142656 bytes.
        // ExportSoftwareFrameToSurface allows for that short row.
        const std::uint64_t length = (rows - 1) * static_cast<std::uint64_t>(lineSize) + needed;
        FfmpegDecodedVideoFrame::Plane copy;
        copy.planeIndex = index;
        copy.bytesPerRow = static_cast<std::uint32_t>(lineSize);
        copy.bytes.assign(frame.data[index], frame.data[index] + length);
        out.planes.push_back(std::move(copy));
    }
    if (geometry.planeCount == 1)
    {
        out.stride = out.planes[0].bytesPerRow;
        // BGRA also fills the packed buffer, giving the same two forms as ConvertToBgra.
        if (format == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
        {
            out.pixels = out.planes[0].bytes;
        }
    }
    out.result = OkMediaResult();
}

// Must be used after the size, pixel format and colour fields are set, since the description is
// built from them.
OrvexRuntimeVideoFormatDescriptor DescribeFrame(const FfmpegDecodedVideoFrame& frame)
{
    return Runtime::Av::DescribeVideoFormat(frame.pixelFormat, frame.width, frame.height, frame.colorSpace,
                                            frame.colorRange, frame.transferFunction);
}

} // namespace

// Maps layouts that can be passed on without touching a byte. The YUVJ variants share the layout
// of their plain forms and lose nothing here, because the range travels separately in the frame.
// NONE tells the caller that the format needs conversion or cannot be used.
OrvexRuntimePixelFormat RuntimePixelFormatFromFfmpeg(int format) noexcept
{
    switch (format)
    {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return ORVEX_RUNTIME_PIXEL_FORMAT_I420;
    case AV_PIX_FMT_YUYV422:
        return ORVEX_RUNTIME_PIXEL_FORMAT_YUYV;
    case AV_PIX_FMT_RGB24:
        return ORVEX_RUNTIME_PIXEL_FORMAT_RGB24;
    case AV_PIX_FMT_BGR24:
        return ORVEX_RUNTIME_PIXEL_FORMAT_BGR24;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return ORVEX_RUNTIME_PIXEL_FORMAT_YUV422_PLANAR;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        return ORVEX_RUNTIME_PIXEL_FORMAT_YUV444_PLANAR;
    case AV_PIX_FMT_UYVY422:
        return ORVEX_RUNTIME_PIXEL_FORMAT_UYVY;
    case AV_PIX_FMT_NV12:
        return ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    case AV_PIX_FMT_RGBA:
        return ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
    case AV_PIX_FMT_BGRA:
        return ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    case AV_PIX_FMT_BGR0:
        return ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8;
    case AV_PIX_FMT_P010LE:
        return ORVEX_RUNTIME_PIXEL_FORMAT_P010;
    case AV_PIX_FMT_P016LE:
        return ORVEX_RUNTIME_PIXEL_FORMAT_P016;
    default:
        return ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    }
}

// Several matrices collapse into one runtime value: SMPTE 240M joins the Rec. 601 group, and
// unspecified or unlisted ones become Rec. 709.
OrvexRuntimeColorSpace ColorSpaceFromFrame(AVColorSpace space) noexcept
{
    switch (space)
    {
    case AVCOL_SPC_RGB:
        return ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
        return ORVEX_RUNTIME_COLOR_SPACE_REC601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return ORVEX_RUNTIME_COLOR_SPACE_REC2020;
    default:
        return ORVEX_RUNTIME_COLOR_SPACE_REC709;
    }
}

// Linear, sRGB and the two HDR curves keep their identity; anything else, including an unspecified
// curve, is reported as standard.
OrvexRuntimeTransferFunction TransferFunctionFromFrame(AVColorTransferCharacteristic transfer) noexcept
{
    switch (transfer)
    {
    case AVCOL_TRC_LINEAR:
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR;
    case AVCOL_TRC_IEC61966_2_1:
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    case AVCOL_TRC_SMPTE2084:
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ;
    case AVCOL_TRC_ARIB_STD_B67:
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG;
    default:
        return ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD;
    }
}

// The returned frame is also the error report: check its result before using the pixels. Its times
// and colour fields are set even when the conversion failed.
FfmpegDecodedVideoFrame ConvertFrameForRenderer(const FunctionTable& ffmpeg, const std::filesystem::path& path,
                                                const AVStream& stream, const AVFrame& frame,
                                                FfmpegVideoColorRangeOverride colorRange, bool convertToBgra)
{
    FfmpegDecodedVideoFrame out;
    FillCommon(out, path, stream, frame, colorRange);
    if (convertToBgra)
    {
        ConvertToBgra(ffmpeg, frame, colorRange, out);
    }
    else
    {
        CopyPlanes(frame, out);
    }
    if (out.result.Failed())
    {
        out.failureKind = VideoFrameSoftwareConversionFailed;
    }
    return out;
}

// The pixels stay on the GPU: the platform exporter fills in the texture, while this function
// supplies the times, colours, size and layout around it.
FfmpegDecodedVideoFrame ConvertHardwareFrameForRenderer(const FunctionTable& ffmpeg, const Core::GpuContextLease& lease,
                                                        const std::filesystem::path& path, const AVStream& stream,
                                                        const AVFrame& frame, FfmpegVideoColorRangeOverride colorRange)
{
    FfmpegDecodedVideoFrame out;
    FillCommon(out, path, stream, frame, colorRange);
    if (frame.width < 1 || frame.height < 1)
    {
        out.failureKind = VideoFrameHardwareFrameMissing;
        out.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.e63700e2e012622e");
        return out;
    }
    // The format of a hardware frame just names the kind of device surface. The layout inside it
    // is the software format of the frame pool, so a frame without a pool cannot be described.
    const auto* frames = frame.hw_frames_ctx != nullptr
                             ? reinterpret_cast<const AVHWFramesContext*>(frame.hw_frames_ctx->data)
                             : nullptr;
    const OrvexRuntimePixelFormat format =
        frames != nullptr ? RuntimePixelFormatFromFfmpeg(frames->sw_format) : ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    if (format == ORVEX_RUNTIME_PIXEL_FORMAT_NONE)
    {
        out.failureKind = VideoFrameHardwareFrameMissing;
        out.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.b28e29140005f939");
        return out;
    }
    // Set before the export, which receives this frame and adds to it.
    out.width = static_cast<std::uint32_t>(frame.width);
    out.height = static_cast<std::uint32_t>(frame.height);
    out.pixelFormat = format;
    // Passes on the three frame functions for allocating, freeing and mapping; the first three
    // entries stay null.
    const Platform::Media::FfmpegHardwareFrameApi api{nullptr, nullptr, nullptr, ffmpeg.av_frame_alloc,
                                                      ffmpeg.av_frame_free, ffmpeg.av_hwframe_map};
    out.result = Platform::Media::ExportFfmpegHardwareFrame(api, lease, path, frame, out);
    // A more specific failure kind set by the exporter is kept; the general one fills in when
    // there is none.
    if (out.result.Failed() && out.failureKind == 0)
    {
        out.failureKind = VideoFrameHardwareExportFailed;
    }
    return out;
}

// Returns true just when the sink admitted the frame; the admission value tells the caller why it
// did not. The views point into the frame's memory without copying, so the frame must stay alive
// and unchanged during the call.
bool SubmitDecodedVideoFrame(Runtime::Av::IRuntimeVideoSink& sink, const std::wstring& sourceLabel,
                             const std::wstring& stageLabel, const FfmpegDecodedVideoFrame& frame,
                             unsigned long long frameNumber, OrvexRuntimeQueueAdmission& admission)
{
    // Tested first, because an exported frame has dropped its CPU planes and would fail the pixel
    // check below.
    if (HasDecodedGpuTexture(frame))
    {
        OrvexRuntimeGpuTextureFrameView view{};
        view.size = sizeof(view);
        view.format = DescribeFrame(frame);
        view.resource = frame.gpuTexture.resource;
        view.synchronization = frame.gpuTexture.synchronization;
        view.presentationTime = frame.presentationTime;
        view.duration = frame.duration;
        view.sequenceNumber = frameNumber;
        // For a frame from ExportSoftwareFrameToSurface this is the surface's publication number
        // for this picture.
        view.waitValue = frame.gpuTexture.synchronization.waitValue;
        view.presentationFlags = frame.frameFlags;
        // A borrowed texture has its own entry point in the sink and must not be submitted as an
        // owned one.
        if ((frame.gpuTexture.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0)
        {
            admission = sink.SubmitBorrowedGpuTextureFrame(view, &frame.origin, Runtime::Av::GpuFrameRegion{}, nullptr);
        }
        else
        {
            admission = sink.SubmitGpuTextureFrame(view, &frame.origin, nullptr, nullptr);
        }
        return admission == ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(view);
    view.presentationTime = frame.presentationTime;
    view.duration = frame.duration;
    view.sequenceNumber = frameNumber;
    // A clear frame is described by its format and flags without any planes, so it has to be
    // handled before the check that demands pixels.
    if (IsTransparentClearFrame(frame))
    {
        view.format = DescribeFrame(frame);
        view.presentationFlags = frame.frameFlags;
        admission = sink.SubmitVideoFrame(view, &frame.origin);
        return admission == ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    // A frame that names no format is read as packed BGRA, and the packed test below then ignores
    // its planes.
    const OrvexRuntimePixelFormat format =
        frame.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE ? ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 : frame.pixelFormat;
    view.format = Runtime::Av::DescribeVideoFormat(format, frame.width, frame.height, frame.colorSpace, frame.colorRange,
                                                   frame.transferFunction);
    if (!HasDecodedVideoPixels(frame))
    {
        admission = ORVEX_RUNTIME_QUEUE_INVALID;
        return false;
    }
    const bool packed = frame.planes.empty() || frame.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    if (packed)
    {
        view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, frame.pixels.data(), frame.pixels.size(), frame.stride, 0};
    }
    else
    {
        // The loop below indexes one plane per plane of the format, so too few would read past the
        // vector. Extra planes are ignored.
        if (frame.planes.size() < view.format.planeCount)
        {
            admission = ORVEX_RUNTIME_QUEUE_INVALID;
            return false;
        }
        for (std::uint32_t i = 0; i < view.format.planeCount; ++i)
        {
            const FfmpegDecodedVideoFrame::Plane& plane = frame.planes[i];
            view.planes[i] = {sizeof(OrvexRuntimeVideoPlaneView), 0, plane.bytes.data(), plane.bytes.size(),
                              plane.bytesPerRow, plane.planeIndex};
        }
    }
    // Frames in memory from a decoder: the renderer knows they are CPU planes.
    view.presentationFlags = frame.frameFlags | ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    // Recorded before submission, so the entry exists whether or not the sink admits the frame.
    // Frames rejected above for missing pixels or planes are not recorded.
    Runtime::Diagnostics::RecordVisualFrameBoundary(
        Runtime::Diagnostics::VisualFrameBoundaryKind::ExternalCpu, static_cast<Runtime::Diagnostics::VisualFramePathKind>(2),
        sourceLabel, stageLabel, L"FFmpeg decoded media CPU ingress", 1, DecodedVideoPixelByteCount(frame), 0, false,
        L"The platform decoder exposed CPU planes for this codec; renderer upload and all downstream processing remain "
        L"GPU-owned.");
    admission = sink.SubmitVideoFrame(view, &frame.origin);
    return admission == ORVEX_RUNTIME_QUEUE_ADMITTED;
}

} // namespace Orvex::Native::Media
