/*
 * Translates the camera library's frames and audio blocks into the runtime's view structures and
 * judges from the session's counters whether a capture is healthy. Views refer to the camera's
 * memory and copy no samples, so they last no longer than the buffer behind them. Input is checked
 * before its pointers and sizes reach a view, and a false answer means that the view must not be
 * used. Color is settled in one place for both CPU and GPU frames, in the order of camera
 * metadata, user settings, then a default by format and height.
 */
#include "runtime/media/capture/camera/CameraFrameDescription.h"
#include "runtime/av/VideoFormat.h"

#include <cstring>
#include <string_view>

namespace Orvex::Native::Media::Capture::Camera
{
namespace
{

constexpr std::int32_t MaximumFrameDimension = 8192;
constexpr std::uint64_t MaximumFrameBytes = 64ull * 1024 * 1024;
constexpr std::int64_t DefaultFrameInterval100ns = 333333;
// A floor of five seconds, so that fast cameras are not called stalled after a few late frames.
constexpr std::int64_t MinimumStallThresholdMs = 5000;

constexpr OrvexRuntimeColorSpace ColorSpaceUnknown = 0;
constexpr OrvexRuntimeColorSpace ColorSpaceRgb = 1;
constexpr OrvexRuntimeColorSpace ColorSpaceBt601 = 2;
constexpr OrvexRuntimeColorSpace ColorSpaceBt709 = 3;
constexpr OrvexRuntimeColorSpace ColorSpaceBt2020 = 4;
constexpr OrvexRuntimeColorRange RangeUnknown = 0;
constexpr OrvexRuntimeColorRange RangeVideo = 1;
constexpr OrvexRuntimeColorRange RangeFull = 2;
constexpr OrvexRuntimeTransferFunction TransferDefault = 1;
constexpr OrvexRuntimeTransferFunction TransferPq = 3;
constexpr OrvexRuntimeTransferFunction TransferHlg = 4;

bool Is(std::wstring_view text, std::wstring_view word) noexcept
{
    return SettingEquals(text, word);
}

// An empty setting and the word Default both mean that the camera's own value stands.
bool IsDefault(std::wstring_view text) noexcept
{
    return text.empty() || Is(text, L"Default");
}

bool IsRgbFormat(OrvexRuntimePixelFormat format) noexcept
{
    // Tests the low four bits, so formats 1 and 17 (0x11) count as RGB, while 4 and 14 do not.
    return (format & 0xFu) == 1u;
}

// Writes a value at a byte offset of the view. The template argument fixes how many bytes are
// written, so call sites name the type instead of letting a literal decide, and the offsets have
// to follow the layout of the view structure.
template <typename Field> void Store(OrvexRuntimeVideoFrameView& view, std::size_t offset, Field value) noexcept
{
    std::memcpy(reinterpret_cast<unsigned char*>(&view) + offset, &value, sizeof(value));
}

} // namespace

OrvexRuntimePixelFormat CameraRuntimePixelFormat(std::int32_t pixelKind) noexcept
{
    switch (pixelKind)
    {
    case ORVEX_CAMERA_PIXEL_BGRA32:
        return 1;
    case ORVEX_CAMERA_PIXEL_NV12:
        return 4;
    case ORVEX_CAMERA_PIXEL_YUY2:
        return 14;
    case ORVEX_CAMERA_PIXEL_RGB24:
        return 17;
    default:
        // Format 0 stands for a pixel kind that has no runtime counterpart.
        return 0;
    }
}

OrvexRuntimeVideoFormatDescriptor DescribeCameraFrameFormat(std::int32_t width, std::int32_t height,
                                                            std::int32_t pixelKind,
                                                            const OrvexCameraNativeVideoMetadata& metadata,
                                                            const CameraSourceSettings& settings) noexcept
{
    const OrvexRuntimePixelFormat format = CameraRuntimePixelFormat(pixelKind);
    // Values outside the known range are treated as unknown here and settled further down, not
    // passed on.
    OrvexRuntimeColorSpace colorSpace =
        metadata.colorSpace >= 1 && metadata.colorSpace <= 4 ? metadata.colorSpace : ColorSpaceUnknown;
    OrvexRuntimeTransferFunction transfer =
        metadata.transfer >= 2 && metadata.transfer <= 5 ? metadata.transfer : TransferDefault;
    OrvexRuntimeColorRange range = metadata.colorRange == 2   ? RangeFull
                                   : metadata.colorRange == 1 ? RangeVideo
                                                              : RangeUnknown;

    const std::wstring_view space = settings.colourSpace;
    if (!IsDefault(space))
    {
        // A chosen color space also discards the camera's transfer function. Metadata with PQ and
        // a setting of Rec.601 gives the default transfer, since PQ belongs to the space that was
        // just replaced; the two 2100 settings then set their own.
        transfer = TransferDefault;
        if (Is(space, L"601") || Is(space, L"Rec.601") || Is(space, L"BT.601"))
        {
            colorSpace = ColorSpaceBt601;
        }
        else if (Is(space, L"2100PQ"))
        {
            colorSpace = ColorSpaceBt2020;
            transfer = TransferPq;
        }
        else if (Is(space, L"2100HLG"))
        {
            colorSpace = ColorSpaceBt2020;
            transfer = TransferHlg;
        }
        else if (Is(space, L"Rec.2020") || Is(space, L"BT.2020"))
        {
            colorSpace = ColorSpaceBt2020;
        }
        else
        {
            // Text that matches none of the names above also ends here, so an unrecognized setting
            // gives BT.709 and not the camera's value.
            colorSpace = ColorSpaceBt709;
        }
    }
    const std::wstring_view rangeText = settings.colourRange;
    if (!IsDefault(rangeText))
    {
        // Anything other than Full, Default or an empty text selects video range.
        range = Is(rangeText, L"Full") ? RangeFull : RangeVideo;
    }

    const bool rgb = IsRgbFormat(format);
    if (colorSpace == ColorSpaceUnknown)
    {
        // This applies when neither the camera nor the settings named a space: a YUV picture of
        // 480 or 576 lines is taken as BT.601, one of 720 lines as BT.709.
        colorSpace = rgb ? ColorSpaceRgb : height <= 576 ? ColorSpaceBt601 : ColorSpaceBt709;
    }
    if (range == RangeUnknown)
    {
        range = rgb ? RangeFull : RangeVideo;
    }
    return Runtime::Av::DescribeVideoFormat(format, static_cast<std::uint32_t>(width),
                                            static_cast<std::uint32_t>(height), colorSpace, range, transfer);
}

OrvexRuntimeVideoFormatDescriptor DescribeCameraFrameFormat(const OrvexCameraNativeGpuFrame& frame,
                                                            const CameraSourceSettings& settings) noexcept
{
    return DescribeCameraFrameFormat(static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height),
                                     static_cast<std::int32_t>(frame.pixelKind), frame.metadata, settings);
}

std::uint32_t CameraFrameOrientationFlags(const OrvexCameraNativeVideoMetadata& metadata, bool autorotation) noexcept
{
    if (!autorotation)
    {
        return 0;
    }
    // The rotation fills bits 6 and 7 and the mirror flag bit 3, so rotation 3 with mirroring
    // gives 192 + 8 = 200. The rotation must be below 4, which the frame checks ensure, or it
    // would spill into higher bits.
    return metadata.rotation * 64u + (metadata.mirrored != 0 ? 8u : 0u);
}

bool PrepareCameraExternalCpuFrame(const OrvexCameraNativeExternalCpuFrame& frame, const CameraSourceSettings& settings,
                                   OrvexRuntimeVideoFrameView& view) noexcept
{
    // Cleared first, because the code below fills in just part of the view and the rest has to
    // read as zero.
    std::memset(&view, 0, sizeof(view));
    const OrvexCameraNativeCapability& format = frame.format;
    const OrvexCameraNativeVideoMetadata& metadata = format.metadata;
    if (frame.data == nullptr || format.width < 1 || format.width > MaximumFrameDimension || format.height < 1 ||
        format.height > MaximumFrameDimension || format.stride <= 0 || format.bottomUp < 0 || format.bottomUp > 1 ||
        format.pixelKind < ORVEX_CAMERA_PIXEL_BGRA32 || format.pixelKind > ORVEX_CAMERA_PIXEL_YUY2)
    {
        return false;
    }
    // Widened to 64 bits before multiplying: a stride near the 32-bit limit times 8192 rows does
    // not fit in 32 bits.
    const std::uint64_t width = static_cast<std::uint64_t>(format.width);
    const std::uint64_t height = static_cast<std::uint64_t>(format.height);
    const std::uint64_t stride = static_cast<std::uint64_t>(format.stride);
    std::uint64_t minimumRowBytes = 0;
    switch (format.pixelKind)
    {
    case ORVEX_CAMERA_PIXEL_BGRA32:
        minimumRowBytes = width * 4;
        break;
    case ORVEX_CAMERA_PIXEL_RGB24:
        minimumRowBytes = width * 3;
        break;
    case ORVEX_CAMERA_PIXEL_NV12:
        // NV12 shares each chroma pair between two columns and two rows, so odd sizes cannot be
        // described. Bottom-up order is accepted for the two RGB formats alone.
        if (width % 2 != 0 || height % 2 != 0 || format.bottomUp != 0)
        {
            return false;
        }
        minimumRowBytes = width;
        break;
    default: // YUY2
        // YUY2 shares chroma across two columns but not across rows, so an odd height is allowed.
        if (width % 2 != 0 || format.bottomUp != 0)
        {
            return false;
        }
        minimumRowBytes = width * 2;
        break;
    }
    if (stride < minimumRowBytes)
    {
        return false;
    }
    const bool twoPlanes = format.pixelKind == ORVEX_CAMERA_PIXEL_NV12;
    const std::uint64_t lumaBytes = stride * height;
    // The chroma plane has the luma stride and half its rows: 1920 x 1080 with stride 1920 is
    // 2,073,600 + 1,036,800 = 3,110,400 bytes.
    const std::uint64_t chromaBytes = twoPlanes ? stride * (height / 2) : 0;
    const std::uint64_t totalBytes = lumaBytes + chromaBytes;
    // The size limit can refuse a frame whose width and height were each allowed: 8192 x 8192 in
    // NV12 needs 100,663,296 bytes, above 67,108,864. A buffer larger than the picture is
    // accepted, a shorter one is not.
    if (totalBytes > MaximumFrameBytes || frame.dataSize > MaximumFrameBytes || frame.dataSize < totalBytes)
    {
        return false;
    }
    if (frame.timestamp100ns <= 0 || frame.sequence <= 0 || metadata.mirrored >= 2 || metadata.rotation >= 4 ||
        metadata.colorSpace >= 5 || metadata.colorRange >= 3 || metadata.transfer > 5)
    {
        return false;
    }

    const std::uint32_t planeCount = twoPlanes ? 2u : 1u;
    view.size = sizeof(OrvexRuntimeVideoFrameView);
    view.format = DescribeCameraFrameFormat(format.width, format.height, format.pixelKind, metadata, settings);
    // The plane count of the description must agree with the planes filled in below, or a consumer
    // would read a plane that was not set.
    if (view.format.planeCount != planeCount)
    {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(frame.data);
    // The second plane starts right after the last luma row, padding included.
    const std::uint64_t offsets[2] = {0, lumaBytes};
    const std::uint64_t sizes[2] = {lumaBytes, chromaBytes};
    for (std::uint32_t plane = 0; plane < planeCount; ++plane)
    {
        OrvexRuntimeVideoPlaneView& planeView = view.planes[plane];
        planeView.size = sizeof(OrvexRuntimeVideoPlaneView);
        planeView.data = bytes + offsets[plane];
        planeView.byteCount = sizes[plane];
        planeView.rowStride = static_cast<std::uint32_t>(stride);
        planeView.planeIndex = plane;
    }
    // Times in 100 ns units; the flags word of the presentation time marks it valid.
    Store<std::uint32_t>(view, 264, 32);
    Store<std::int64_t>(view, 272, frame.timestamp100ns);
    Store<std::uint32_t>(view, 280, 1);
    Store<std::uint32_t>(view, 284, 10000000);
    Store<std::uint32_t>(view, 288, 8);
    Store<std::uint32_t>(view, 296, 32);
    Store<std::int64_t>(view, 304,
                        format.frameInterval100ns > 0 ? format.frameInterval100ns : DefaultFrameInterval100ns);
    Store<std::uint32_t>(view, 312, 1);
    Store<std::uint32_t>(view, 316, 10000000);
    Store<std::int64_t>(view, 328, frame.sequence);
    // The fixed bits do not overlap the orientation bits 3, 6 and 7, so the addition acts like an
    // OR.
    std::uint32_t flags = 0x80000004u + CameraFrameOrientationFlags(metadata, settings.autorotation);
    if (format.bottomUp == 1)
    {
        // The bit is toggled, not set: for a frame already marked as mirrored, bottom-up order
        // clears it again.
        flags ^= 8u;
    }
    Store<std::uint32_t>(view, 348, flags);
    if (frame.discontinuity != 0)
    {
        // Replaces the 8 written above with 10, which keeps the valid bit and adds the
        // discontinuity bit 2.
        Store<std::uint32_t>(view, 288, 10);
        Store<std::uint32_t>(view, 344, ORVEX_RUNTIME_VIDEO_FRAME_FLAG_DISCONTINUITY);
    }
    return true;
}

bool PrepareCameraAudioBlock(const OrvexCameraNativeAudioBlock& block, OrvexRuntimeAudioBlockView& view) noexcept
{
    std::memset(&view, 0, sizeof(view));
    // These limits also bound the byte count below: 48,000 frames of two channels take 384,000
    // bytes.
    if (block.data == nullptr || block.frameCount < 1 || block.frameCount > 48000 || block.channelCount < 1 ||
        block.channelCount > 2 || block.sampleRate < 8000 || block.sampleRate > 192000)
    {
        return false;
    }
    constexpr std::uint32_t bytesPerSample = sizeof(float);
    const auto sampleRate = static_cast<std::uint32_t>(block.sampleRate);
    view.size = sizeof(OrvexRuntimeAudioBlockView);
    view.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    view.format.sampleFormat = 1; // interleaved 32-bit float
    view.format.speakerLayout = block.channelCount;
    view.format.sampleRate = sampleRate;
    view.format.channelCount = block.channelCount;
    view.format.planeCount = 1;
    view.format.bytesPerSample = bytesPerSample;
    view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    view.planes[0].data = block.data;
    // Interleaved samples share one plane, so 480 stereo frames take 2 x 480 x 4 = 3,840 bytes,
    // with a stride of 8 bytes from one frame to the next.
    view.planes[0].byteLength = static_cast<std::uint64_t>(block.channelCount) * block.frameCount * bytesPerSample;
    view.planes[0].strideBytes = block.channelCount * bytesPerSample;
    view.presentationTime.size = sizeof(OrvexRuntimeMediaTime);
    view.presentationTime.value = block.timestampNs;
    view.presentationTime.timebaseNumerator = 1;
    view.presentationTime.timebaseDenominator = 1'000'000'000;
    view.presentationTime.flags = 8;
    view.duration.size = sizeof(OrvexRuntimeMediaTime);
    // Counted in samples over the sample rate, so the length is exact: 480 frames at 48,000 Hz are
    // 10 ms with no rounding.
    view.duration.value = block.frameCount;
    view.duration.timebaseNumerator = 1;
    view.duration.timebaseDenominator = sampleRate;
    view.frameCount = block.frameCount;
    view.sequenceNumber = block.sequence;
    view.discontinuityFlags = block.discontinuity != 0 ? 8u : 0u;
    // One fiftieth of a second, or 960 frames at 48,000 Hz, whatever the block itself holds.
    view.nominalFrameCount = sampleRate / 50;
    return true;
}

std::int64_t CameraStallThresholdMs(std::int64_t frameInterval100ns) noexcept
{
    const std::int64_t interval = frameInterval100ns > 0 ? frameInterval100ns : 0;
    // Rounded up to whole milliseconds, so 333,333 becomes 34. Three intervals are 102 ms, and the
    // floor of 5,000 applies; an interval of two seconds gives 6,000 ms instead.
    const std::int64_t intervalMs = (interval + 9999) / 10000;
    const std::int64_t threshold = 3 * intervalMs;
    return threshold > MinimumStallThresholdMs ? threshold : MinimumStallThresholdMs;
}

CameraCaptureHealth EvaluateCameraCaptureHealth(const OrvexCameraNativeSessionDiagnostics& diagnostics,
                                                std::uint64_t frameCount, std::int64_t elapsedMs,
                                                CameraCaptureProgress& progress, bool checkStall) noexcept
{
    // Tested first, so a session that has left the running state is failed whatever its counters
    // say, and the progress record stays unchanged.
    if (diagnostics.state != ORVEX_CAMERA_STATE_RUNNING)
    {
        return CameraCaptureHealth::Failed;
    }
    const std::int64_t threshold = CameraStallThresholdMs(diagnostics.frameInterval100ns);
    // Progress means exceeding the highest count seen so far; a count that stays level or falls
    // back does not move the time mark. The mark is updated before the stall test, so a new frame
    // in this call prevents a stall verdict.
    if (frameCount > progress.highestFrameCount)
    {
        progress.highestFrameCount = frameCount;
        progress.lastProgressMs = elapsedMs;
    }
    if (diagnostics.framesDelivered <= 0)
    {
        // Until the first frame arrives the session may be starting, but only for as long as the
        // threshold, measured from elapsed time 0. This holds even when checkStall is off.
        return elapsedMs >= threshold ? CameraCaptureHealth::Failed : CameraCaptureHealth::Starting;
    }
    // With a threshold of 5,000 and the last progress at 12,000 ms, the capture counts as stalled
    // from 17,000 ms on.
    if (checkStall && elapsedMs - progress.lastProgressMs >= threshold)
    {
        return CameraCaptureHealth::Stalled;
    }
    return CameraCaptureHealth::Healthy;
}

} // namespace Orvex::Native::Media::Capture::Camera
