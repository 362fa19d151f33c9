/*
 * Encodes one picture in memory to a compressed still image through FFmpeg's encoder API. A
 * request is checked against a small table of encoders and pixel layouts, its buffer size is
 * verified, and the pixels are copied into an FFmpeg frame that is sent through a codec context
 * opened for this call. The packet that comes back becomes the output. Failures share one
 * localized result and leave the output empty, and the FFmpeg objects are released by a scope
 * guard.
 */
#include "runtime/media/ffmpeg/FfmpegStillImage.h"

#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <cstring>

namespace Orvex::Native::Media
{
namespace
{

// Keeps the later casts of width and height to int lossless and bounds the memory one request can
// ask for.
constexpr std::uint32_t MaxDimension = 16384;

// Pairs what the encoder is given with the layout a caller may name for its input. A null encoder
// marks a format this path does not write.
struct StillEncoding
{
    const char* encoder;
    AVPixelFormat pixelFormat;
    OrvexRuntimePixelFormat accepted;
};

// JPEG takes full range planar 4:2:0, the others four bytes per pixel. Png falls to the default
// entry and is refused by the caller.
StillEncoding EncodingOf(StillImageFormat format) noexcept
{
    switch (format)
    {
    case StillImageFormat::Jpeg: return {"mjpeg", AV_PIX_FMT_YUVJ420P, ORVEX_RUNTIME_PIXEL_FORMAT_I420};
    case StillImageFormat::Bmp: return {"bmp", AV_PIX_FMT_BGRA, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8};
    case StillImageFormat::Tiff: return {"tiff", AV_PIX_FMT_RGBA, ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8};
    case StillImageFormat::WebP: return {"libwebp", AV_PIX_FMT_BGRA, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8};
    default: return {nullptr, AV_PIX_FMT_NONE, ORVEX_RUNTIME_PIXEL_FORMAT_NONE};
    }
}

MediaResult Refused()
{
    return MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, L"screenshot.encoder.failed");
}

// Everything one encode allocates, freed on every way out.
struct EncodeResources
{
    const FunctionTable& ffmpeg;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVDictionary* options = nullptr;
    ~EncodeResources()
    {
        // FFmpeg's free functions accept a pointer to null, so this also works when an allocation
        // failed or no option was set.
        ffmpeg.av_dict_free(&options);
        ffmpeg.av_packet_free(&packet);
        ffmpeg.av_frame_free(&frame);
        ffmpeg.avcodec_free_context(&context);
    }
};

// Relies on the size and stride checks of EncodeStillImage; it does no bounds checks itself.
void CopyPixels(StillImageFormat format, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                std::span<const std::byte> pixels, OrvexRuntimePixelFormat pixelFormat, AVFrame& frame)
{
    const auto* source = reinterpret_cast<const std::uint8_t*>(pixels.data());
    if (format == StillImageFormat::Jpeg)
    {
        // Odd sizes round up, so a 5x3 picture has 3x2 chroma planes.
        const std::uint32_t chromaWidth = (width + 1) / 2;
        const std::uint32_t chromaHeight = (height + 1) / 2;
        const std::uint32_t widths[3] = {width, chromaWidth, chromaWidth};
        const std::uint32_t heights[3] = {height, chromaHeight, chromaHeight};
        for (int plane = 0; plane < 3; ++plane)
        {
            for (std::uint32_t row = 0; row < heights[plane]; ++row)
            {
                // The three planes lie back to back in the input without row padding, while the
                // frame's rows are linesize apart. The source pointer therefore advances by the
                // plane width and not by stride.
                std::memcpy(frame.data[plane] + static_cast<std::size_t>(row) * frame.linesize[plane], source,
                            widths[plane]);
                source += widths[plane];
            }
        }
        return;
    }
    // The TIFF encoder is given RGBA, so BGRA input needs bytes 0 and 2 exchanged. TIFF input with
    // no named layout is taken as RGBA and copied as it is.
    const bool swapRedBlue = format == StillImageFormat::Tiff && pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    for (std::uint32_t row = 0; row < height; ++row)
    {
        const std::uint8_t* from = source + static_cast<std::size_t>(row) * stride;
        std::uint8_t* to = frame.data[0] + static_cast<std::size_t>(row) * frame.linesize[0];
        if (!swapRedBlue)
        {
            std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x)
        {
            to[4 * x] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
}

} // namespace

MediaResult FfmpegRuntime::EncodeStillImage(StillImageFormat format, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t stride, std::span<const std::byte> pixels,
                                            std::vector<std::byte>& output, OrvexRuntimePixelFormat pixelFormat) const
{
    // Cleared first, so a refused call never leaves an earlier image behind.
    output.clear();
    const StillEncoding encoding = EncodingOf(format);
    // A caller that names no layout is taken to supply the accepted one. TIFF alone takes a second
    // layout, which CopyPixels reorders.
    const bool pixelFormatAccepted =
        pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE || pixelFormat == encoding.accepted ||
        (format == StillImageFormat::Tiff && pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    if (width == 0 || height == 0 || width > MaxDimension || height > MaxDimension || !Loaded() ||
        encoding.encoder == nullptr || !pixelFormatAccepted)
    {
        return Refused();
    }
    // Computed in 64 bits. For a 5x3 JPEG this is 15 luma bytes plus 2 rows of 3 * 2 chroma bytes,
    // 27 in total, exactly what CopyPixels reads. The other formats need a full stride for the
    // last row as well.
    const std::uint64_t needed =
        format == StillImageFormat::Jpeg
            ? static_cast<std::uint64_t>(width) * height + static_cast<std::uint64_t>((height + 1) / 2) * ((width + 1) / 2 * 2)
            : static_cast<std::uint64_t>(height) * stride;
    const std::uint64_t minimumStride = format == StillImageFormat::Jpeg ? width : static_cast<std::uint64_t>(width) * 4;
    if (pixels.size() < needed || stride < minimumStride)
    {
        return Refused();
    }
    const FunctionTable& ffmpeg = Functions();
    // Debian's FFmpeg has libwebp; without it there is no other WebP encoder here.
    const AVCodec* encoder = ffmpeg.avcodec_find_encoder_by_name(encoding.encoder);
    if (encoder == nullptr)
    {
        return Refused();
    }
    EncodeResources resources{ffmpeg};
    resources.context = ffmpeg.avcodec_alloc_context3(encoder);
    resources.frame = ffmpeg.av_frame_alloc();
    resources.packet = ffmpeg.av_packet_alloc();
    if (resources.context == nullptr || resources.frame == nullptr || resources.packet == nullptr)
    {
        return Refused();
    }
    AVCodecContext& context = *resources.context;
    context.width = static_cast<int>(width);
    context.height = static_cast<int>(height);
    context.pix_fmt = encoding.pixelFormat;
    // Video encoders need a time base to open; with a single picture at time 0 its value has no
    // other effect.
    context.time_base = AVRational{1, 1};
    context.thread_count = 1;
    if (format == StillImageFormat::Jpeg)
    {
        context.colorspace = AVCOL_SPC_SMPTE170M;
        context.color_range = AVCOL_RANGE_JPEG;
        // Selects a fixed quantizer instead of a bit rate. The value is in lambda units, 2 * 118 =
        // 236, and is copied to the frame below because the encoder reads it per picture.
        context.flags |= AV_CODEC_FLAG_QSCALE;
        context.global_quality = 2 * FF_QP2LAMBDA;
    }
    if (format == StillImageFormat::WebP && ffmpeg.av_dict_set(&resources.options, "lossless", "1", 0) < 0)
    {
        return Refused();
    }
    // Opening removes the options the encoder understood. One left over means lossless was not
    // applied, and failing is preferred to writing a lossy image.
    if (ffmpeg.avcodec_open2(&context, encoder, &resources.options) < 0 || ffmpeg.av_dict_count(resources.options) > 0)
    {
        return Refused();
    }
    AVFrame& frame = *resources.frame;
    frame.format = encoding.pixelFormat;
    frame.width = context.width;
    frame.height = context.height;
    frame.pts = 0;
    frame.quality = context.global_quality;
    frame.color_range = context.color_range;
    frame.colorspace = context.colorspace;
    // Format and size must be set before this call, which derives the plane layout from them. It
    // may pad rows, hence the use of linesize when copying.
    if (ffmpeg.av_frame_get_buffer(&frame, 32) < 0)
    {
        return Refused();
    }
    CopyPixels(format, width, height, stride, pixels, pixelFormat, frame);
    if (ffmpeg.avcodec_send_frame(&context, &frame) < 0)
    {
        return Refused();
    }
    int received = ffmpeg.avcodec_receive_packet(&context, resources.packet);
    // The encoder may hold the picture back until it knows no more follow. A null frame signals
    // the end of input, after which the packet is requested once more.
    if (received == AVERROR(EAGAIN))
    {
        if (ffmpeg.avcodec_send_frame(&context, nullptr) < 0)
        {
            return Refused();
        }
        received = ffmpeg.avcodec_receive_packet(&context, resources.packet);
    }
    if (received < 0 || resources.packet->size <= 0)
    {
        return Refused();
    }
    const auto* data = reinterpret_cast<const std::byte*>(resources.packet->data);
    // Copied here because the packet is freed when this function returns.
    output.assign(data, data + resources.packet->size);
    return OkMediaResult();
}

} // namespace Orvex::Native::Media
