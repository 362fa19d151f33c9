/*
 * Encodes Vulkan-backed GPU frames to H.264 or HEVC through FFmpeg: by VA-API when a render node
 * and its encoder open, else with libx264 or libx265. Encode checks a frame and queues a job; the
 * worker thread waits for the producer's GPU work, fills a 4:2:0 frame, feeds the codec and queues
 * packets, which a later Encode or Drain hands out. One mutex guards the queues, slots, counters
 * and failures, but the codec context is used without it, so Drain waits for an idle worker and
 * Stop joins it first. Start comes before both, and Encode and Drain calls must not overlap.
 */
#include "foundation/platform/EnvironmentFacts.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"
#include "runtime/output/OutputGpuFrameReader.h"
#include "runtime/output/OutputGpuTextureReadback.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <syslog.h>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

namespace Gpu = Platform::Gpu;

// The number of reusable frames and slots, and also the limit on frames queued, in conversion and
// inside the codec together. The VA-API pool is sized from it too, at twice this number, 16
// surfaces.
constexpr std::size_t FramesInFlight = 8;
// Bounds on packets waiting for the caller. A packet that would pass either one is dropped and
// recorded as a lasting failure, so a caller that stops collecting ends the encoding and does not
// grow memory without limit.
constexpr std::size_t MaximumQueuedPackets = 64;
// 32 MiB. It limits the packet queue as a whole, and AppendLengthPrefixedNalUnits applies the same
// figure to a single sample.
constexpr std::size_t MaximumQueuedBytes = 33'554'432;
// One step of a GPU wait, 100 ms. It is the longest a worker in such a wait goes before it looks
// at `stopping_` again, so it bounds how long that wait can delay Stop.
constexpr std::uint64_t PublicationWaitNanoseconds = 100'000'000;
constexpr std::int32_t PropertyNotSupported = -12900;

// The "[encoder-stage]" lines on standard error, with broadcast diagnostics on; the
// switch is read once per process.
bool EncoderStageLinesEnabled()
{
    // The first call may come from the caller's thread or from the worker; a function-local static
    // is initialised once even when both arrive together.
    static const bool enabled = []
    {
        // An unset variable and a value other than exactly "1" both leave the lines off.
        const auto value = Platform::Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS");
        return value && *value == L"1";
    }();
    return enabled;
}

// Built on the steady clock, so a change of the system time cannot bend the figures in the stage
// lines.
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The signed native status is kept as its unsigned bit pattern: -12900 is stored as 4294954396,
// and a reader has to cast it back to see the sign. Zero, the default, goes with failures that
// carry no native status.
OutputResult Fail(const std::wstring& owner, OutputErrorCode code, std::wstring message, std::int32_t native = 0)
{
    return MakeOutputResult(code, std::move(message), owner, static_cast<std::uint32_t>(native));
}

// Scales a time to nanoseconds, rounded to the nearest one: value 1001 on the timebase 1/30000
// gives 33,366,667. `valid` is only ever cleared here, so one flag can collect the outcome of
// several calls, provided the caller sets it to true first. The denominator must already be known
// to be non-zero.
std::int64_t MediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, bool& valid) noexcept
{
    const long double value = std::nearbyint(static_cast<long double>(time.value) * time.timebaseNumerator *
                                             1'000'000'000.0L / time.timebaseDenominator);
    // The upper bound is exclusive because 2^63 is one more than a signed 64-bit integer holds;
    // casting a value outside the range would be undefined behaviour, so it is refused before the
    // cast.
    if (!std::isfinite(value) || value < -9223372036854775808.0L || value >= 9223372036854775808.0L)
    {
        valid = false;
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

// Appends the four bytes 00 00 00 01, the start code that goes before a NAL unit in an Annex B
// stream. No length is written.
void StoreBigEndianLength(std::vector<std::byte>& out)
{
    out.insert(out.end(), {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{1}});
}

// Luma and 4:2:0 chroma of packed 8-bit RGB rows, quantised to 10 bits and stored as
// little-endian 16-bit samples: in three planes (yuv420p10le), or for P010 in the
// high bits with Cb Cr pairs in one plane.
void ConvertRgbToYuv420TenBit(const std::uint8_t* source, std::size_t sourceRowBytes, bool rgba,
                              const OutputRgbToI420Constants& k, AVFrame& frame)
{
    const bool p010 = frame.format == AV_PIX_FMT_P010LE;
    // P010 keeps its ten bits at the top of each 16-bit sample, so the value moves up by six: 1023
    // is stored as 65472. The planar layout stores 1023 as it is.
    const unsigned shift = p010 ? 6 : 0;
    const std::uint32_t w = k.outputWidth;
    const std::uint32_t h = k.outputHeight;
    // Coordinates are clamped to the last row and column, so the 2x2 chroma block at the edge of
    // an odd-sized picture would repeat its edge pixels and not read past the source. `rgba` picks
    // which end of the four bytes holds red; the fourth byte is not read.
    const auto read = [&](std::uint32_t x, std::uint32_t y, float rgb[3])
    {
        const std::uint8_t* p = source + std::min(y, h - 1) * sourceRowBytes + std::size_t{std::min(x, w - 1)} * 4;
        rgb[0] = (rgba ? p[0] : p[2]) / 255.0f;
        rgb[1] = p[1] / 255.0f;
        rgb[2] = (rgba ? p[2] : p[0]) / 255.0f;
    };
    // Clamping comes first because the matrix can give values slightly outside 0 to 1, which would
    // wrap in 16 bits. For example 0.5 becomes 511.5, which rounds to the even 512 in the default
    // rounding mode, and P010 then stores 32768.
    const auto quantise = [](float v)
    { return static_cast<std::uint16_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 1023.0f)); };
    // One row of the colour matrix: three weights for red, green and blue, and the fourth
    // coefficient as a constant offset.
    const auto dot = [](const float rgb[3], const float c[4])
    { return rgb[0] * c[0] + rgb[1] * c[1] + rgb[2] * c[2] + c[3]; };
    for (std::uint32_t y = 0; y < h; ++y)
    {
        auto* luma = reinterpret_cast<std::uint16_t*>(frame.data[0] + std::size_t(frame.linesize[0]) * y);
        for (std::uint32_t x = 0; x < w; ++x)
        {
            float rgb[3];
            read(x, y, rgb);
            luma[x] = static_cast<std::uint16_t>(quantise(dot(rgb, k.yCoefficients)) << shift);
        }
        // Chroma has half the rows, so it is written on even rows only; those rows also read the
        // row below for the average.
        if (y % 2 != 0)
        {
            continue;
        }
        auto* cb = reinterpret_cast<std::uint16_t*>(frame.data[1] + std::size_t(frame.linesize[1]) * (y / 2));
        // In P010 the Cr samples sit in the same plane one sample after Cb, so both pointers
        // advance two samples per pixel pair. In the planar layout each has its own plane and
        // advances by one.
        auto* cr =
            p010 ? cb + 1 : reinterpret_cast<std::uint16_t*>(frame.data[2] + std::size_t(frame.linesize[2]) * (y / 2));
        const std::size_t step = p010 ? 2 : 1;
        for (std::uint32_t x = 0; x < w; x += 2)
        {
            float sum[3] = {};
            for (const auto& [dx, dy] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}})
            {
                float rgb[3];
                read(x + dx, y + dy, rgb);
                sum[0] += rgb[0];
                sum[1] += rgb[1];
                sum[2] += rgb[2];
            }
            // The four pixels are averaged in RGB before the matrix is applied, so each chroma
            // pair costs two dot products and not eight.
            const float average[3] = {sum[0] * 0.25f, sum[1] * 0.25f, sum[2] * 0.25f};
            cb[x / 2 * step] = static_cast<std::uint16_t>(quantise(dot(average, k.uCoefficients)) << shift);
            cr[x / 2 * step] = static_cast<std::uint16_t>(quantise(dot(average, k.vCoefficients)) << shift);
        }
    }
}

// The planes of a GPU conversion laid out by its constants into a frame's planes.
void CopyConvertedPlanes(const std::uint8_t* from, const OutputRgbToI420Constants& k, AVFrame& frame)
{
    // Copying goes row by row because the conversion's strides and the frame's line sizes may
    // differ; one copy of the whole plane would shear the picture.
    const std::size_t w = k.outputWidth;
    const std::size_t chromaWidth = (w + 1) / 2;
    for (std::size_t y = 0; y < k.outputHeight; ++y)
    {
        std::memcpy(frame.data[0] + y * static_cast<std::size_t>(frame.linesize[0]),
                    from + k.yPlaneOffsetBytes + y * k.yStrideBytes, w);
    }
    for (std::size_t y = 0; y < (k.outputHeight + 1) / 2; ++y)
    {
        const std::uint8_t* row = from + k.uPlaneOffsetBytes + y * k.chromaStrideBytes;
        if (k.interleavedUv != 0)
        {
            // An interleaved row holds one Cb and one Cr byte per two pixels, which for the even
            // widths Start accepts is exactly the luma width: 960 pairs, or 1920 bytes, for 1920
            // pixels.
            std::memcpy(frame.data[1] + y * static_cast<std::size_t>(frame.linesize[1]), row, w);
        }
        else
        {
            std::memcpy(frame.data[1] + y * static_cast<std::size_t>(frame.linesize[1]), row, chromaWidth);
            std::memcpy(frame.data[2] + y * static_cast<std::size_t>(frame.linesize[2]),
                        from + k.vPlaneOffsetBytes + y * k.chromaStrideBytes, chromaWidth);
        }
    }
}

// The samples of an 8-bit 4:2:0 surface (NV12, or I420 in three planes) copied into a
// frame of either layout: the picture is already what the encoder takes.
void CopyYuv420Surface(Gpu::Surface& surface, bool interleavedSource, std::size_t width, std::size_t height,
                       AVFrame& frame)
{
    // The caller has checked that the planes are large enough for this width and height. Row
    // lengths come from the surface, so padding at the end of its rows is skipped.
    const std::uint8_t* luma = surface.PlaneData(0);
    const std::size_t lumaRow = static_cast<std::size_t>(surface.Plane(0).bytesPerRow);
    for (std::size_t y = 0; y < height; ++y)
    {
        std::memcpy(frame.data[0] + y * static_cast<std::size_t>(frame.linesize[0]), luma + y * lumaRow, width);
    }
    // The target layout follows from the encoder: VA-API and libx264 take NV12 for 8-bit video and
    // libx265 takes three planes. With the two source layouts that makes four cases, two of them
    // plain copies and two that split or merge the chroma.
    const bool interleavedTarget = frame.format == AV_PIX_FMT_NV12;
    const std::size_t chromaWidth = (width + 1) / 2;
    const std::uint8_t* first = surface.PlaneData(1);
    const std::size_t firstRow = static_cast<std::size_t>(surface.Plane(1).bytesPerRow);
    const std::uint8_t* second = interleavedSource ? nullptr : surface.PlaneData(2);
    const std::size_t secondRow = interleavedSource ? 0 : static_cast<std::size_t>(surface.Plane(2).bytesPerRow);
    for (std::size_t y = 0; y < (height + 1) / 2; ++y)
    {
        std::uint8_t* u = frame.data[1] + y * static_cast<std::size_t>(frame.linesize[1]);
        const std::uint8_t* from = first + y * firstRow;
        if (interleavedSource && interleavedTarget)
        {
            // Both sides hold Cb Cr pairs, so a row is `chromaWidth` pairs of two bytes.
            std::memcpy(u, from, chromaWidth * 2);
        }
        else if (interleavedSource)
        {
            std::uint8_t* v = frame.data[2] + y * static_cast<std::size_t>(frame.linesize[2]);
            for (std::size_t x = 0; x < chromaWidth; ++x)
            {
                // Splits the pairs: even bytes go to the U plane and odd bytes to the V plane.
                u[x] = from[2 * x];
                v[x] = from[2 * x + 1];
            }
        }
        else if (interleavedTarget)
        {
            const std::uint8_t* cr = second + y * secondRow;
            for (std::size_t x = 0; x < chromaWidth; ++x)
            {
                // Merges the two source planes into pairs, U first, the order NV12 stores them in.
                u[2 * x] = from[x];
                u[2 * x + 1] = cr[x];
            }
        }
        else
        {
            std::memcpy(u, from, chromaWidth);
            std::memcpy(frame.data[2] + y * static_cast<std::size_t>(frame.linesize[2]), second + y * secondRow,
                        chromaWidth);
        }
    }
}

class FfmpegGpuVideoEncoder final : public IPlatformGpuVideoEncoder
{
public:
    // `runtime_` is built from `config_` after the move, which works because `config_` is declared
    // before it; members are initialised in the order of their declaration.
    explicit FfmpegGpuVideoEncoder(PlatformGpuVideoEncoderConfig config)
        : config_(std::move(config)), runtime_(config_.ffmpegToolsRoot)
    {
    }
    // Stop joins the worker. Destroying a std::thread that is still joinable would end the
    // process, and the worker uses nearly every other member.
    ~FfmpegGpuVideoEncoder() override { Stop(); }

    OutputResult Start() override;
    // Uses the same conversion as Encode, so the value equals the timestamp put on the frame given
    // to the codec. `nanoseconds` is left alone when the timing is refused.
    bool ResolvePacketTimestamp(const OutputVideoFrameCapture& capture, std::int64_t& nanoseconds) const override
    {
        PlatformVideoFrameTiming timing;
        if (ResolvePlatformVideoFrameTiming(capture, timing).Failed())
        {
            return false;
        }
        nanoseconds = timing.presentationTimeNanoseconds;
        return true;
    }
    OutputResult Encode(OutputVideoFrameCapture& capture, bool forceKeyFrame,
                        std::vector<PlatformEncodedVideoPacket>& packets) override;
    // Tells whether Encode would find room now. It says nothing about whether a particular frame
    // has a compatible format, device or timing.
    bool AcceptsFrame() const override
    {
        const std::lock_guard lock(mutex_);
        return started_ && !drained_ && !BusyLocked() && !freeSlots_.empty();
    }
    OutputResult UpdateRates(std::uint32_t bitrateKbps, std::uint32_t framesPerSecond) override;
    OutputResult Drain(std::vector<PlatformEncodedVideoPacket>& packets) override;
    void Stop() override;
    // Empty until the codec has produced its first key frame, because SendAndReceive copies the
    // parameter sets at that point.
    std::vector<std::byte> CodecConfiguration() const override
    {
        const std::lock_guard lock(mutex_);
        return codecConfiguration_;
    }
    PlatformGpuVideoEncoderSnapshot Snapshot() const override
    {
        const std::lock_guard lock(mutex_);
        return snapshot_;
    }

private:
    // What the worker needs to handle one frame without going back to the caller's capture. Encode
    // fills it completely before it queues it, and from then on the worker owns it.
    struct Job
    {
        // Index into `frames_`. It is taken from `freeSlots_` when the job is queued and given
        // back after the codec call.
        std::size_t slot = 0;
        // A surface frame, or a texture object of this process with its event.
        std::shared_ptr<Gpu::Surface> surface;
        std::shared_ptr<Gpu::Texture> texture;
        std::shared_ptr<Gpu::SharedEvent> event;
        // The publication count or event value that shows the producer has finished writing the
        // picture.
        std::uint64_t waitValue = 0;
        // Keeps the producer's resource alive until its pixels have been converted; the worker
        // lets go of it before the codec call.
        std::shared_ptr<void> lifetime;
        PlatformVideoFrameTiming timing;
        bool keyFrame = false;
        bool rgba = false;
        // An 8-bit 4:2:0 surface whose samples are copied as they are.
        bool yuv420 = false;
        bool interleavedChroma = false;
        // Used for the stage lines alone, to number the frame and to choose which frames are
        // reported.
        std::uint64_t attempt = 0;
        std::chrono::steady_clock::time_point submitted;
    };

    // Opens `codec` as the plan says; a VA-API encoder gets a frames context of 8-bit
    // or 10-bit surfaces on `device`.
    OutputResult OpenCodec(const AVCodec& codec, const PlatformEncoderOpenPlan& plan, AVBufferRef* device);
    // h264_vaapi or hevc_vaapi on the render node, when its device and the encoder
    // open; false leaves nothing open.
    bool OpenHardwareEncoder();
    // Frees the frames, the packet and the context but keeps the VA-API device, which Drain needs
    // to open the codec again. The worker must be idle or joined, since it uses these objects
    // without the lock.
    void ReleaseCodec();
    void WorkerMain();
    // Waits in bounded steps for the job's producer, then converts its pixels into
    // the frame; false when the encoder stopped first or the GPU failed.
    bool ConvertJob(Job& job, AVFrame& frame);
    // Waits in bounded steps for the GPU readback; false when it failed (recorded)
    // or the encoder stopped first.
    bool AwaitReadback();
    // The converted frame on a VA-API surface with its timing and picture type; null
    // (the frame dropped and the failure recorded) when it cannot be uploaded.
    AVFrame* UploadToSurface(const AVFrame& frame);
    // Sends one frame (or the end with null) and queues every packet that comes out;
    // called with the codec owned by the caller's thread or the worker.
    void SendAndReceive(AVFrame* frame);
    // The frames inside the compressor and those waiting for or in conversion fill
    // the frames in flight.
    bool BusyLocked() const noexcept { return framesInCompressor_ + jobs_.size() + converting_ >= FramesInFlight; }
    // Keeps the first failure, since later ones are usually its consequences. From then on Encode
    // and Drain report it, and SendAndReceive discards further packets.
    void RecordFailureLocked(OutputResult failure)
    {
        if (callbackFailure_.Succeeded())
        {
            callbackFailure_ = std::move(failure);
        }
    }
    // Appends to `packets` without clearing it, because Encode may collect twice in one call. The
    // byte count is reset together with the queue so that the two stay in step.
    void TakePacketsLocked(std::vector<PlatformEncodedVideoPacket>& packets)
    {
        for (PlatformEncodedVideoPacket& packet : queued_)
        {
            packets.push_back(std::move(packet));
        }
        queued_.clear();
        queuedBytes_ = 0;
    }
    // Usable once `runtime_` has loaded, so clean-up code first checks that, or holds an object
    // that could not exist without it.
    const Media::FunctionTable& Ffmpeg() const { return runtime_.Functions(); }

    PlatformGpuVideoEncoderConfig config_;
    Media::FfmpegRuntime runtime_;
    // `started_` and `drained_` are changed by the caller's thread only. `drained_` means that
    // reopening the codec after a drain failed, so there is no codec left to take frames.
    bool started_ = false;
    bool drained_ = false;
    bool tenBit_ = false;
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    // How the codec was opened, to open it again after a drain; for VA-API the render
    // node's device and the surface a converted frame is uploaded to.
    PlatformEncoderOpenPlan plan_;
    // True while the open codec takes VA-API surfaces; the worker then uploads each converted
    // frame before sending it.
    bool hardware_ = false;
    AVBufferRef* hardwareDevice_ = nullptr;
    // One frame object reused for each upload. It holds a pool surface only between the upload and
    // the unref that follows the codec call.
    AVFrame* surfaceFrame_ = nullptr;
    // Frames in system memory, one per slot, that conversions write into. With VA-API they are the
    // source of the upload; in software they go to the codec directly.
    std::vector<AVFrame*> frames_;
    std::vector<std::size_t> freeSlots_;
    std::uint64_t attempts_ = 0;

    // Guards the queues, counts, failures and snapshot declared below, and `freeSlots_` as well,
    // while the worker runs. It is not held while pixels are converted or the codec works, so
    // Snapshot and AcceptsFrame are not held up for the length of a frame.
    mutable std::mutex mutex_;
    // Wakes the worker for a new job or a stop; `idle_` tells Drain that a job is finished.
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Jobs taken off the queue whose slot is not yet free again. It covers the codec call as well
    // as the conversion.
    std::size_t converting_ = 0;
    // Frames sent to the codec minus packets received from it, an estimate of how many it still
    // holds. Drain sets it back to zero.
    std::size_t framesInCompressor_ = 0;
    std::deque<PlatformEncodedVideoPacket> queued_;
    std::size_t queuedBytes_ = 0;
    std::vector<std::byte> codecConfiguration_;
    // The first codec, upload or packet-queue failure. It is not cleared when it is returned,
    // unlike `conversionFailure_`.
    OutputResult callbackFailure_;
    // The latest bit rate asked for and not yet applied; a newer request replaces it.
    std::optional<std::int32_t> pendingBitRate_;
    // A failed GPU conversion, returned once by the next Encode or Drain.
    std::optional<OutputResult> conversionFailure_;
    // Only the encoder thread reads texture objects back.
    OutputGpuTextureReadback readback_;
    PlatformGpuVideoEncoderSnapshot snapshot_;
    std::thread worker_;
};

OutputResult FfmpegGpuVideoEncoder::Start()
{
    const std::wstring& owner = config_.ownerId;
    if (started_)
    {
        return Fail(owner, OutputErrorCode::InvalidState, L"Video encoder is already active.");
    }
    const Core::GpuContextLease& lease = config_.gpuContext;
    // Width and height must be even because 4:2:0 stores one chroma sample per 2x2 block, and the
    // copy of an interleaved row relies on it.
    const bool usable = !owner.empty() && config_.width != 0 && config_.height != 0 && config_.width % 2 == 0 &&
                        config_.height % 2 == 0 && config_.frameRateNumerator != 0 &&
                        config_.frameRateDenominator != 0 && config_.bitrateKbps != 0 &&
                        IsKnownVideoRateControl(config_.rateControl) && lease.Available() &&
                        lease.context.backend == ORVEX_GPU_BACKEND_VULKAN && (config_.codec == 1 || config_.codec == 2);
    if (!usable)
    {
        return Fail(owner, OutputErrorCode::Unsupported, L"Selected hardware video encoder is unavailable.");
    }
    if (lease.context.device == nullptr || lease.context.commandQueue == nullptr)
    {
        return Fail(owner, OutputErrorCode::Unsupported, L"The active graphics device cannot encode video.");
    }
    tenBit_ = IsTenBitPlatformEncoderConfig(config_);
    // Codec 1 is H.264. Ten-bit colour is refused for it here, before a library is loaded or a
    // device opened.
    if (tenBit_ && config_.codec == 1)
    {
        return Fail(owner, OutputErrorCode::Unsupported, L"HDR output requires the HEVC hardware encoder.");
    }
    // Refused up front because neither path below carries it out: VA-API gets no speed preset, and
    // the software plan would quietly turn it into "medium".
    if (config_.preset == L"slow")
    {
        return Fail(owner, OutputErrorCode::Unsupported,
                    L"This encoder does not support the selected speed preset. Choose another video encoder.",
                    PropertyNotSupported);
    }
    if (runtime_.Load().Failed())
    {
        Stop();
        return Fail(owner, OutputErrorCode::Unavailable, L"Hardware video encoder could not be opened.");
    }
    // A false result has already released whatever was partly opened, so the software encoder
    // starts from empty members.
    if (!OpenHardwareEncoder())
    {
        {
            const std::lock_guard lock(mutex_);
            ++snapshot_.hardwareUnavailableStarts;
        }
        syslog(LOG_INFO, "Orvex hardware output is encoding in software: no hardware video encoder is available");
        // Resolved again and not reused, since the encoder name, frame layout and options all
        // differ between hardware and software.
        const PlatformEncoderOpenPlan plan = ResolvePlatformEncoderOpenPlan(config_, false);
        const AVCodec* codec = Ffmpeg().avcodec_find_encoder_by_name(plan.encoder.c_str());
        if (codec == nullptr)
        {
            Stop();
            return Fail(owner, OutputErrorCode::Unavailable, L"Hardware video encoder could not be opened.");
        }
        // OpenCodec leaves what it had created in the members when it fails; Stop frees it.
        if (OutputResult opened = OpenCodec(*codec, plan, nullptr); opened.Failed())
        {
            Stop();
            return opened;
        }
    }
    // The flags are set before the thread exists because the worker reads `stopping_` first. With
    // a value left at true by an earlier Stop it would return at once, and queued frames would
    // stay where they are.
    started_ = true;
    drained_ = false;
    stopping_ = false;
    worker_ = std::thread([this] { WorkerMain(); });
    return OkOutputResult();
}

void FfmpegGpuVideoEncoder::ReleaseCodec()
{
    // Without a loaded library there are no functions to free with, and nothing can have been
    // allocated either.
    if (runtime_.Loaded())
    {
        const Media::FunctionTable& ffmpeg = Ffmpeg();
        // Entries may be null when OpenCodec failed part of the way; av_frame_free accepts that
        // and sets each freed pointer to null.
        for (AVFrame*& frame : frames_)
        {
            ffmpeg.av_frame_free(&frame);
        }
        if (packet_ != nullptr)
        {
            ffmpeg.av_packet_free(&packet_);
        }
        if (surfaceFrame_ != nullptr)
        {
            ffmpeg.av_frame_free(&surfaceFrame_);
        }
        // Freeing the context releases its VA-API frames context too.
        if (context_ != nullptr)
        {
            ffmpeg.avcodec_free_context(&context_);
        }
    }
    frames_.clear();
    const std::lock_guard lock(mutex_);
    // With no free slot left, AcceptsFrame answers false until OpenCodec has built a complete new
    // set.
    freeSlots_.clear();
}

bool FfmpegGpuVideoEncoder::OpenHardwareEncoder()
{
    // No render node is an ordinary case on a machine without a usable GPU driver; Start then goes
    // on in software.
    const std::filesystem::path node = Platform::Media::FindRenderNode();
    if (node.empty())
    {
        return false;
    }
    const Media::FunctionTable& ffmpeg = Ffmpeg();
    AVBufferRef* device = nullptr;
    if (ffmpeg.av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) < 0)
    {
        return false;
    }
    const PlatformEncoderOpenPlan plan = ResolvePlatformEncoderOpenPlan(config_, true);
    const AVCodec* codec = ffmpeg.avcodec_find_encoder_by_name(plan.encoder.c_str());
    if (codec == nullptr || OpenCodec(*codec, plan, device).Failed())
    {
        // Clears what OpenCodec left behind before the local device reference is dropped, so the
        // software attempt does not overwrite pointers that are still owned.
        ReleaseCodec();
        ffmpeg.av_buffer_unref(&device);
        return false;
    }
    // Ownership moves to the member only after success. Stop releases it; ReleaseCodec leaves it
    // alone.
    hardwareDevice_ = device;
    if (plan.defaultSpeed)
    {
        syslog(LOG_INFO, "Orvex hardware output is using the encoder's default speed and quality settings");
    }
    return true;
}

// Builds the context, its surfaces and all frame slots in that order. A null `device` means
// software. After a failure the members may be half filled, and the caller has to run ReleaseCodec
// or Stop.
OutputResult FfmpegGpuVideoEncoder::OpenCodec(const AVCodec& codec, const PlatformEncoderOpenPlan& plan,
                                              AVBufferRef* device)
{
    const Media::FunctionTable& ffmpeg = Ffmpeg();
    const std::wstring& owner = config_.ownerId;
    // Stored before anything can fail, because Drain uses it to open an encoder again with the
    // same settings.
    plan_ = plan;
    hardware_ = device != nullptr;
    context_ = ffmpeg.avcodec_alloc_context3(&codec);
    packet_ = ffmpeg.av_packet_alloc();
    if (context_ == nullptr || packet_ == nullptr)
    {
        return Fail(owner, OutputErrorCode::Unavailable, L"Hardware video encoder could not be opened.");
    }
    const AVPixelFormat pixelFormat = plan.frameFormat == "nv12"          ? AV_PIX_FMT_NV12
                                      : plan.frameFormat == "p010le"      ? AV_PIX_FMT_P010LE
                                      : plan.frameFormat == "yuv420p10le" ? AV_PIX_FMT_YUV420P10LE
                                                                          : AV_PIX_FMT_YUV420P;
    context_->width = static_cast<int>(config_.width);
    context_->height = static_cast<int>(config_.height);
    context_->pix_fmt = pixelFormat;
    if (device != nullptr)
    {
        AVBufferRef* surfaces = ffmpeg.av_hwframe_ctx_alloc(device);
        if (surfaces == nullptr)
        {
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not allocate its GPU surface pool.");
        }
        auto* frames = reinterpret_cast<AVHWFramesContext*>(surfaces->data);
        // The surfaces have a hardware format and, beneath it, a layout in system memory, which
        // must match the slot frames they are filled from. These fields have to be set before the
        // pool is initialised.
        frames->format = AV_PIX_FMT_VAAPI;
        frames->sw_format = pixelFormat;
        frames->width = context_->width;
        frames->height = context_->height;
        // Sixteen surfaces: twice the frames in flight, because the encoder can keep references to
        // surfaces after the worker has let go of its own.
        frames->initial_pool_size = static_cast<int>(FramesInFlight) * 2;
        if (const int initialised = ffmpeg.av_hwframe_ctx_init(surfaces); initialised < 0)
        {
            // The context does not own the reference yet, so it has to be released here. After the
            // assignment to `hw_frames_ctx` below, freeing the context does it.
            ffmpeg.av_buffer_unref(&surfaces);
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not allocate its GPU surface pool.",
                        initialised);
        }
        // Both must be set before the codec is opened; the VA-API encoder takes its surface format
        // and device from them.
        context_->pix_fmt = AV_PIX_FMT_VAAPI;
        context_->hw_frames_ctx = surfaces;
        surfaceFrame_ = ffmpeg.av_frame_alloc();
        if (surfaceFrame_ == nullptr)
        {
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not allocate a GPU surface.");
        }
    }
    // One tick is one nanosecond, so timestamps go in and come out in the unit the rest of the
    // class uses, with no rescaling.
    context_->time_base = AVRational{1, 1'000'000'000};
    context_->framerate =
        AVRational{static_cast<int>(config_.frameRateNumerator), static_cast<int>(config_.frameRateDenominator)};
    context_->gop_size = plan.groupOfPictures;
    // Without B-frames packets leave in presentation order, which is what lets SendAndReceive use
    // the presentation time when a decode time is missing.
    context_->max_b_frames = 0;
    // Puts the parameter sets into the context's extradata, the place CodecConfiguration is filled
    // from.
    context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Values not named here, zero included, are tagged as BT.709. These tags describe the samples
    // and do not convert them; ConvertJob has to use matching constants, or a player would show
    // wrong colours.
    context_->color_primaries = config_.colorSpace == 4   ? AVCOL_PRI_BT2020
                                : config_.colorSpace == 2 ? AVCOL_PRI_SMPTE170M
                                                          : AVCOL_PRI_BT709;
    context_->colorspace = config_.colorSpace == 4   ? AVCOL_SPC_BT2020_NCL
                           : config_.colorSpace == 2 ? AVCOL_SPC_SMPTE170M
                                                     : AVCOL_SPC_BT709;
    context_->color_trc = config_.transferFunction == 2   ? AVCOL_TRC_IEC61966_2_1
                          : config_.transferFunction == 3 ? AVCOL_TRC_SMPTE2084
                          : config_.transferFunction == 4 ? AVCOL_TRC_ARIB_STD_B67
                          : config_.transferFunction == 5 ? AVCOL_TRC_LINEAR
                                                          : AVCOL_TRC_BT709;
    context_->color_range = config_.colorRange == 2 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    context_->bit_rate = plan.bitRate;
    context_->rc_max_rate = plan.maximumRate;
    context_->rc_buffer_size = static_cast<int>(plan.bufferBits);
    for (const auto& [name, value] : plan.options)
    {
        // These are private options of the chosen encoder, so they go to `priv_data`, and they
        // have to be there before the codec is opened.
        ffmpeg.av_opt_set(context_->priv_data, name.c_str(), value.c_str(), 0);
    }
    const int opened = ffmpeg.avcodec_open2(context_, &codec, nullptr);
    if (opened < 0)
    {
        {
            const std::lock_guard lock(mutex_);
            snapshot_.lastNativeStatus = opened;
        }
        return Fail(owner, OutputErrorCode::Unsupported,
                    L"Hardware video encoder could not prepare the selected profile.", opened);
    }
    // Filled with nulls first, so that ReleaseCodec can walk the whole vector if an allocation
    // fails halfway.
    frames_.assign(FramesInFlight, nullptr);
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < FramesInFlight; ++i)
    {
        AVFrame* frame = ffmpeg.av_frame_alloc();
        if (frame == nullptr)
        {
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not allocate its GPU surface pool.");
        }
        // av_frame_get_buffer works out the planes from the format and size, so these come first.
        frame->format = pixelFormat;
        frame->width = context_->width;
        frame->height = context_->height;
        frame->color_primaries = context_->color_primaries;
        frame->colorspace = context_->colorspace;
        frame->color_trc = context_->color_trc;
        frame->color_range = context_->color_range;
        // Stored before its buffer is allocated, so that the failure return just below does not
        // lose the frame.
        frames_[i] = frame;
        if (const int allocated = ffmpeg.av_frame_get_buffer(frame, 0); allocated < 0)
        {
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not allocate its GPU surface pool.",
                        allocated);
        }
        slots.push_back(i);
    }
    const std::lock_guard lock(mutex_);
    // The slots appear together and last: until every frame has its buffer, no job can be given
    // one.
    freeSlots_ = std::move(slots);
    return OkOutputResult();
}

OutputResult FfmpegGpuVideoEncoder::Encode(OutputVideoFrameCapture& capture, bool forceKeyFrame,
                                           std::vector<PlatformEncodedVideoPacket>& packets)
{
    // Packets can come back with a failure too: finished ones are collected before the timing,
    // room and surface checks, so a caller that ignores `packets` on a failed result loses encoded
    // data.
    packets.clear();
    const std::wstring& owner = config_.ownerId;
    if (!started_ || drained_)
    {
        return Fail(owner, OutputErrorCode::InvalidState, L"Video encoder is not ready.");
    }
    const OrvexGpuTextureResource& texture = capture.gpuTexture;
    const OrvexGpuDeviceIdentity& identity = config_.gpuContext.context.adapter;
    // A decoded 8-bit 4:2:0 picture in a surface needs no conversion: its planes go to
    // the encoder as they are, once its publication counter says they are written.
    const OrvexRuntimePixelFormat format = capture.format.pixelFormat;
    // Needs an 8-bit encoder, a surface handle and the plane count of the format, two for NV12 and
    // three for I420. A 10-bit encoder has no path for such a frame, and it fails the plane count
    // test below.
    const bool yuv420 = !tenBit_ && texture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID &&
                        ((format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12 && texture.planeCount == 2) ||
                         (format == ORVEX_RUNTIME_PIXEL_FORMAT_I420 && texture.planeCount == 3));
    // A 4:2:0 surface must bring a non-zero publication count and packed RGB a shared event;
    // without one there would be nothing to tell when the pixels are complete.
    const bool synchronised = yuv420 ? capture.gpuSync.waitValue != 0
                                     : capture.gpuSync.kind == ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT &&
                                           capture.gpuSync.waitEvent != 0;
    // Handles mean something only on the device that made them, so the frame's adapter identity
    // must equal the configured one field by field. The size must match exactly too, since nothing
    // is scaled.
    const bool compatible =
        HasGpuTextureResource(capture) && texture.backend == ORVEX_GPU_BACKEND_VULKAN &&
        texture.deviceIdentity.size == sizeof(OrvexGpuDeviceIdentity) &&
        texture.deviceIdentity.backend == identity.backend &&
        texture.deviceIdentity.registryId == identity.registryId &&
        texture.deviceIdentity.reservedIdentity == identity.reservedIdentity &&
        texture.deviceIdentity.reservedIdentity2 == identity.reservedIdentity2 &&
        (texture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID ||
         texture.handleKind == ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS) &&
        (texture.planeCount == 1 || yuv420) && capture.format.width == config_.width &&
        capture.format.height == config_.height && synchronised;
    if (!compatible)
    {
        const std::lock_guard lock(mutex_);
        ++snapshot_.incompatibleFrames;
        return Fail(owner, OutputErrorCode::Unsupported, L"Video encoder requires a compatible GPU frame.");
    }
    {
        const std::lock_guard lock(mutex_);
        // A lasting failure is returned before packets are taken, so `packets` stays empty here;
        // Drain still hands out what is queued.
        if (callbackFailure_.Failed())
        {
            return callbackFailure_;
        }
        // Reported once and then cleared. The frame passed to this call is not queued, but the
        // next call can go on.
        if (conversionFailure_)
        {
            OutputResult failed = std::move(*conversionFailure_);
            conversionFailure_.reset();
            return failed;
        }
        TakePacketsLocked(packets);
    }
    ++attempts_;
    PlatformVideoFrameTiming timing;
    if (OutputResult timed = ResolvePlatformVideoFrameTiming(capture, timing); timed.Failed())
    {
        return timed;
    }
    Job job;
    job.attempt = attempts_;
    job.submitted = std::chrono::steady_clock::now();
    job.timing = timing;
    job.keyFrame = forceKeyFrame;
    job.waitValue = capture.gpuSync.waitValue;
    job.lifetime = capture.gpuLifetime;
    {
        const std::lock_guard lock(mutex_);
        // Counts queued jobs, the one in conversion and frames inside the codec: 5, 1 and 2 make
        // 8, and the new frame is dropped. Waiting here would block the caller behind the encoder.
        if (BusyLocked())
        {
            ++snapshot_.droppedFrames;
            return Fail(owner, OutputErrorCode::TimedOut,
                        L"Video encoder is busy. Reduce the output workload and try again.");
        }
        if (freeSlots_.empty())
        {
            ++snapshot_.droppedFrames;
            if (EncoderStageLinesEnabled() && attempts_ % 30 == 0)
            {
                std::fprintf(stderr, "[encoder-stage] attempt=%llu stage=surface_pool submitted=%llu\n",
                             static_cast<unsigned long long>(attempts_),
                             static_cast<unsigned long long>(snapshot_.framesSubmitted));
            }
            return Fail(owner, OutputErrorCode::TimedOut, L"Video encoder is waiting for a GPU surface.", -6689);
        }
    }
    if (format != 1 && format != 2 && format != 3 && !yuv420)
    {
        return Fail(owner, OutputErrorCode::Unsupported, L"The selected video format cannot be encoded.");
    }
    job.rgba = format == ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
    job.yuv420 = yuv420;
    // Matters only together with `yuv420`; packed RGB frames do not read it.
    job.interleavedChroma = format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    if (texture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        // Surface identifiers are 32 bits wide, so the low half of the handle is used. The lookup
        // result keeps the surface open for as long as the job lives.
        job.surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(texture.handle & 0xFFFFFFFFu));
        if (!job.surface)
        {
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not open the GPU frame.");
        }
        const Gpu::SurfaceProperties properties = job.surface->Properties();
        // The bytes a chroma row needs. At width 1920 that is 960 pairs, or 1920 bytes, for NV12,
        // and 960 bytes for each I420 plane.
        const std::uint64_t chromaRow = job.interleavedChroma ? std::uint64_t{(config_.width + 1) / 2} * 2
                                                              : std::uint64_t{(config_.width + 1) / 2};
        // The worker copies rows without further checks, so each plane must be proven large enough
        // here. Packed RGB needs four bytes per pixel, 7680 for a row of 1920, and longer rows
        // with padding pass.
        const bool planesFit = job.yuv420 ? job.surface->PlaneCount() == texture.planeCount &&
                                                job.surface->Plane(0).bytesPerRow >= config_.width &&
                                                job.surface->Plane(0).height >= config_.height &&
                                                job.surface->Plane(1).bytesPerRow >= chromaRow &&
                                                job.surface->Plane(1).height >= (config_.height + 1) / 2 &&
                                                (job.interleavedChroma ||
                                                 (job.surface->Plane(2).bytesPerRow >= chromaRow &&
                                                  job.surface->Plane(2).height >= (config_.height + 1) / 2))
                                          : job.surface->Plane(0).bytesPerRow >= std::uint64_t{config_.width} * 4;
        if (properties.width != config_.width || properties.height != config_.height || !planesFit)
        {
            return Fail(owner, OutputErrorCode::Unsupported, L"Video encoder requires a compatible GPU texture.");
        }
    }
    else
    {
        job.texture = Gpu::Texture::FromHandle(texture.planes[0].handle);
        job.event = Gpu::SharedEvent::FromHandle(capture.gpuSync.waitEvent);
        if (!job.texture || !job.event)
        {
            return Fail(owner, OutputErrorCode::Failed, L"Video encoder could not open the GPU frame.");
        }
        const std::uint32_t expected = job.rgba ? Gpu::kPixelFormatRGBA8Unorm : Gpu::kPixelFormatBGRA8Unorm;
        // A texture object belongs to one device of this process, so beyond the adapter it must
        // come from the very device the encoder was given. Its format must also agree with `rgba`,
        // or red and blue would be swapped.
        if (job.texture->OwningDevice()->Handles().device != config_.gpuContext.context.device ||
            job.texture->Width() != config_.width || job.texture->Height() != config_.height ||
            job.texture->Format() != expected || (job.texture->Usage() & Gpu::kTextureUsageShaderRead) == 0)
        {
            return Fail(owner, OutputErrorCode::Unsupported, L"Video encoder requires a compatible GPU texture.");
        }
    }
    {
        const std::lock_guard lock(mutex_);
        // The slot is taken last, so the failure returns above have none to give back. It is still
        // there although the lock was released in between, because the worker only adds slots and
        // Encode calls do not overlap.
        job.slot = freeSlots_.back();
        freeSlots_.pop_back();
        jobs_.push_back(std::move(job));
        ++snapshot_.framesSubmitted;
        snapshot_.peakQueueDepth =
            std::max<std::uint64_t>(snapshot_.peakQueueDepth, framesInCompressor_ + jobs_.size() + converting_);
        // Collects again, for packets the worker finished while this frame was being checked.
        TakePacketsLocked(packets);
    }
    wake_.notify_one();
    Runtime::Diagnostics::RecordVisualFrameBoundary(
        Runtime::Diagnostics::VisualFrameBoundaryKind::GpuSubmission,
        static_cast<Runtime::Diagnostics::VisualFramePathKind>(1), owner, L"encoded-output",
        tenBit_ ? L"surface to 10-bit video encoder" : L"surface to video encoder", 1, 0, FramesInFlight, false, L"");
    const std::lock_guard lock(mutex_);
    // The frame has been queued even if this reports a failure, which then comes from an earlier
    // frame.
    return callbackFailure_;
}

void FfmpegGpuVideoEncoder::WorkerMain()
{
    std::unique_lock lock(mutex_);
    while (true)
    {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // An empty queue after the wait can only mean a stop. Jobs still queued at that moment are
        // handled first: those whose producer has finished are encoded, the rest are dropped by
        // ConvertJob.
        if (jobs_.empty())
        {
            return;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Raised under the same lock as the removal, so Drain cannot see a moment when the job is
        // in neither count and take the worker for idle.
        ++converting_;
        lock.unlock();
        // Read without the lock: the vector changes only when the codec is opened or released, and
        // that happens while the worker is idle, joined or not yet running.
        AVFrame* frame = frames_[job.slot];
        const auto conversionStart = std::chrono::steady_clock::now();
        const bool published = ConvertJob(job, *frame);
        if (EncoderStageLinesEnabled() && (job.attempt < 10 || job.attempt % 30 == 0))
        {
            std::fprintf(stderr, "[encoder-stage] attempt=%llu stage=completed status=%lu total_ms=%.3f gpu_ms=%.3f\n",
                         static_cast<unsigned long long>(job.attempt), published ? 4ul : 5ul,
                         MillisecondsSince(job.submitted), MillisecondsSince(conversionStart));
        }
        // The producer's frame is no longer needed once its pixels are converted.
        job.lifetime.reset();
        job.surface.reset();
        job.texture.reset();
        job.event.reset();
        // A new bit rate is taken only along with a converted frame; when a conversion fails it
        // stays pending for the next one.
        if (published)
        {
            std::optional<std::int32_t> bitRate;
            {
                const std::lock_guard rates(mutex_);
                // Swapping with an empty optional takes the request and clears it in one step, so
                // it is applied once.
                bitRate.swap(pendingBitRate_);
            }
            if (bitRate)
            {
                context_->bit_rate = *bitRate;
                // At a constant rate the ceiling and the one-second buffer follow the new rate, as
                // in the opening plan. For the average rate there is only the target to change.
                if (config_.rateControl == L"cbr")
                {
                    context_->rc_max_rate = *bitRate;
                    context_->rc_buffer_size = *bitRate;
                }
            }
            frame->pts = job.timing.presentationTimeNanoseconds;
            frame->pkt_duration = job.timing.durationNanoseconds;
            // Written for each frame because slots are reused: a slot that once held a forced key
            // frame would otherwise force another the next time. NONE leaves the choice to the
            // encoder.
            frame->pict_type = job.keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            if (AVFrame* encoded = hardware_ ? UploadToSurface(*frame) : frame; encoded != nullptr)
            {
                SendAndReceive(encoded);
            }
            if (hardware_)
            {
                // Gives up this side's reference to the pool surface, also after a failed upload,
                // so that the frame is empty for the next av_hwframe_get_buffer.
                Ffmpeg().av_frame_unref(surfaceFrame_);
            }
        }
        lock.lock();
        if (!published)
        {
            ++snapshot_.droppedFrames;
        }
        --converting_;
        // The slot is freed only after the codec call, since `frame` was in use until then.
        freeSlots_.push_back(job.slot);
        idle_.notify_all();
    }
}

bool FfmpegGpuVideoEncoder::ConvertJob(Job& job, AVFrame& frame)
{
    // The producer's publication counter or event stands for its GPU work: wait in
    // bounded steps so that a stop is seen.
    const auto published = [&job]
    {
        // A surface carries its own publication counter, so `event` stays null for it; a texture
        // object relies on the event passed with the frame.
        return job.surface ? job.surface->WaitForPublication(job.waitValue, PublicationWaitNanoseconds)
                           : job.event->WaitForValue(job.waitValue, PublicationWaitNanoseconds);
    };
    // There is no overall time limit. A producer that is late holds this job, and those queued
    // behind it, until it publishes or the encoder stops.
    while (!published())
    {
        const std::lock_guard check(mutex_);
        if (stopping_)
        {
            return false;
        }
    }
    // A software encoder may still hold a reference to the slot's buffer from an earlier frame.
    // This call then gives the frame a buffer of its own, so that writing does not change a
    // picture the encoder still reads.
    if (Ffmpeg().av_frame_make_writable(&frame) < 0)
    {
        return false;
    }
    // Zero means unspecified and is replaced by a definite value. OpenCodec tags colour spaces 0
    // and 3 alike as BT.709, and ranges 0 and 1 alike as limited.
    const std::uint32_t colorSpace = config_.colorSpace != 0 ? config_.colorSpace : 3;
    const std::uint32_t colorRange = config_.colorRange != 0 ? config_.colorRange : 1;
    const bool nv12 = frame.format == AV_PIX_FMT_NV12;
    const OutputRgbToI420Constants tenBit =
        BuildOutputRgbToP010Constants(config_.width, config_.height, colorSpace, colorRange);
    const OutputRgbToI420Constants eightBit =
        BuildOutputRgbToI420Constants(config_.width, config_.height, colorSpace, colorRange, nv12);
    // Comes before the RGB paths because these samples are not converted: the colour constants
    // play no part, and the picture goes on with the values it has.
    if (job.yuv420)
    {
        CopyYuv420Surface(*job.surface, job.interleavedChroma, config_.width, config_.height, frame);
        return true;
    }
    const std::uint8_t* source = nullptr;
    std::size_t sourceRow = 0;
    if (job.surface)
    {
        source = job.surface->PlaneData(0);
        sourceRow = static_cast<std::size_t>(job.surface->Plane(0).bytesPerRow);
    }
    else if (!tenBit_)
    {
        // Texture objects convert on the GPU; the frame takes the planes.
        const std::uint64_t length = std::uint64_t{eightBit.vPlaneOffsetBytes} +
                                     std::uint64_t{eightBit.chromaStrideBytes} * ((config_.height + 1) / 2);
        // `length` runs to the end of the last V row, counting half as many chroma rows as luma
        // rows, 540 for a height of 1080. If the submission fails there is nothing to wait for, so
        // the second call is skipped.
        if (!readback_.SubmitConversion(job.texture, eightBit, length, job.lifetime) || !AwaitReadback())
        {
            return false;
        }
        CopyConvertedPlanes(readback_.Contents(), eightBit, frame);
        return true;
    }
    else
    {
        // The 10-bit samples come from the texture's own rows, copied back by the GPU.
        sourceRow = static_cast<std::size_t>(PackedReadbackLayout(config_.width, config_.height, 4).alignedRowBytes);
        if (!readback_.SubmitCopy(job.texture, static_cast<std::uint32_t>(sourceRow), job.lifetime) || !AwaitReadback())
        {
            return false;
        }
        // These rows have the padded length worked out above, which is why `sourceRow` goes with
        // the pointer and not width times four.
        source = readback_.Contents();
    }
    if (tenBit_)
    {
        ConvertRgbToYuv420TenBit(source, sourceRow, job.rgba, tenBit, frame);
    }
    else
    {
        OutputYuvPlanes planes;
        planes.y = frame.data[0];
        planes.yStride = static_cast<std::size_t>(frame.linesize[0]);
        planes.u = frame.data[1];
        planes.uStride = static_cast<std::size_t>(frame.linesize[1]);
        // In NV12 both chroma pointers name the same interleaved plane; otherwise V has its own.
        planes.v = nv12 ? frame.data[1] : frame.data[2];
        planes.vStride = static_cast<std::size_t>(nv12 ? frame.linesize[1] : frame.linesize[2]);
        ConvertRgbToYuv420Planes(source, sourceRow, job.rgba, eightBit, planes, 4);
    }
    return true;
}

bool FfmpegGpuVideoEncoder::AwaitReadback()
{
    while (true)
    {
        switch (readback_.WaitForCompletion(PublicationWaitNanoseconds))
        {
        case OutputGpuTextureReadback::Wait::Completed:
            return true;
        case OutputGpuTextureReadback::Wait::Failed:
        {
            const std::lock_guard lock(mutex_);
            snapshot_.lastNativeStatus = readback_.LastError();
            // Kept apart from `callbackFailure_` on purpose: Encode or Drain returns it once, and
            // later frames can still be converted.
            conversionFailure_ =
                Fail(config_.ownerId, OutputErrorCode::Failed,
                     L"Video processing stopped. Try starting the output again.", readback_.LastError());
            return false;
        }
        case OutputGpuTextureReadback::Wait::Pending:
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
            {
                return false;
            }
            // Leaves the switch and not the loop, so the wait starts another step.
            break;
        }
        }
    }
}

// The surface comes from the fixed pool and the samples are then copied from system memory. The
// status of whichever step failed is recorded as a lasting failure.
AVFrame* FfmpegGpuVideoEncoder::UploadToSurface(const AVFrame& frame)
{
    const Media::FunctionTable& ffmpeg = Ffmpeg();
    int status = ffmpeg.av_hwframe_get_buffer(context_->hw_frames_ctx, surfaceFrame_, 0);
    if (status >= 0)
    {
        status = ffmpeg.av_hwframe_transfer_data(surfaceFrame_, &frame, 0);
    }
    if (status < 0)
    {
        const std::lock_guard lock(mutex_);
        ++snapshot_.droppedFrames;
        snapshot_.lastNativeStatus = status;
        RecordFailureLocked(Fail(config_.ownerId, OutputErrorCode::Failed,
                                 L"Video encoding stopped. Try starting the output again.", status));
        return nullptr;
    }
    // The transfer copies the picture and not its timing or type, so these are carried over by
    // hand; without them the packet would lose its timestamp and a forced key frame its mark.
    surfaceFrame_->pts = frame.pts;
    surfaceFrame_->pkt_duration = frame.pkt_duration;
    surfaceFrame_->pict_type = frame.pict_type;
    return surfaceFrame_;
}

// Reads packets after each send until the codec has no more, which keeps it ready to accept the
// next frame. One frame may yield no packet or several, so sends and packets are counted apart.
void FfmpegGpuVideoEncoder::SendAndReceive(AVFrame* frame)
{
    const Media::FunctionTable& ffmpeg = Ffmpeg();
    // Called without the lock because encoding takes time. A null frame tells the codec that the
    // input has ended, and it then gives out what it still holds.
    const int sent = ffmpeg.avcodec_send_frame(context_, frame);
    {
        const std::lock_guard lock(mutex_);
        // AVERROR_EOF means the codec has already been told of the end. That is no failure, and
        // the loop below finds out whether packets are left.
        if (sent < 0 && sent != AVERROR_EOF)
        {
            ++snapshot_.droppedFrames;
            snapshot_.lastNativeStatus = sent;
            RecordFailureLocked(Fail(config_.ownerId, OutputErrorCode::Failed,
                                     L"Video encoding stopped. Try starting the output again.", sent));
            return;
        }
        if (frame != nullptr)
        {
            ++framesInCompressor_;
        }
    }
    while (true)
    {
        const int received = ffmpeg.avcodec_receive_packet(context_, packet_);
        // EAGAIN means more input is needed before the next packet; EOF means that a flush is
        // complete.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (received < 0)
        {
            ++snapshot_.droppedFrames;
            snapshot_.lastNativeStatus = received;
            RecordFailureLocked(Fail(config_.ownerId, OutputErrorCode::Failed,
                                     L"Hardware video encoder failed while producing data.", received));
            return;
        }
        // Stops at zero so that an extra packet cannot wrap the unsigned count, which would make
        // the encoder look busy for good.
        framesInCompressor_ = framesInCompressor_ > 0 ? framesInCompressor_ - 1 : 0;
        const auto size = static_cast<std::size_t>(packet_->size);
        // After a failure packets are still read and released so that the codec empties, but they
        // are counted as dropped and not queued.
        if (callbackFailure_.Failed())
        {
            ++snapshot_.droppedFrames;
        }
        else if (queuedBytes_ + size > MaximumQueuedBytes || queued_.size() >= MaximumQueuedPackets)
        {
            ++snapshot_.droppedFrames;
            OutputResult overflow =
                Fail(config_.ownerId, OutputErrorCode::Failed, L"Video encoder packet queue could not keep up.");
            overflow.subcode = 2;
            RecordFailureLocked(std::move(overflow));
        }
        else
        {
            PlatformEncodedVideoPacket encoded;
            const auto* bytes = reinterpret_cast<const std::byte*>(packet_->data);
            // Copied because the packet's memory goes back to FFmpeg at the unref below.
            encoded.data.assign(bytes, bytes + size);
            encoded.presentationTimeNanoseconds = packet_->pts;
            encoded.decodeTimeNanoseconds = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
            // At least one nanosecond, so a packet for which the codec reports no duration does
            // not come out with zero.
            encoded.durationNanoseconds = std::max<std::int64_t>(packet_->duration, 1);
            encoded.keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
            // Taken once, at the first key frame, and kept when the codec is opened again or
            // stopped.
            if (encoded.keyFrame && codecConfiguration_.empty() && context_->extradata != nullptr)
            {
                const auto* extra = reinterpret_cast<const std::byte*>(context_->extradata);
                codecConfiguration_.assign(extra, extra + context_->extradata_size);
            }
            queuedBytes_ += size;
            ++snapshot_.packetsProduced;
            snapshot_.bytesProduced += size;
            queued_.push_back(std::move(encoded));
        }
        ffmpeg.av_packet_unref(packet_);
    }
}

// Checks the request, hands the bit rate to the worker and stores both rates in `config_`. The
// fields it changes there are not ones the worker reads, so they need no lock. The frame rate does
// not reach the running codec; OpenCodec reads it if the codec is opened again.
OutputResult FfmpegGpuVideoEncoder::UpdateRates(std::uint32_t bitrateKbps, std::uint32_t framesPerSecond)
{
    if (!started_ || bitrateKbps == 0 || framesPerSecond == 0 || framesPerSecond > 240)
    {
        return Fail(config_.ownerId, OutputErrorCode::InvalidArgument,
                    L"The hardware video encoder rate request is invalid.");
    }
    // In this mode the encoder works to a fixed quality setting, so there is no target rate to
    // change.
    if (config_.rateControl == L"quality")
    {
        return Fail(config_.ownerId, OutputErrorCode::Unsupported,
                    L"Bitrate changes are unavailable for this recording quality mode.");
    }
    // A copy is changed so that the rate passes through the same clamp as at the start; 6000 kbps
    // becomes 6,000,000 bits a second.
    PlatformGpuVideoEncoderConfig changed = config_;
    changed.bitrateKbps = bitrateKbps;
    const std::int32_t bitRate = ResolvePlatformEncoderRates(changed).bitRate;
    {
        // The codec belongs to the encoder thread while it runs: it takes the new rate
        // before its next frame.
        const std::lock_guard lock(mutex_);
        pendingBitRate_ = bitRate;
    }
    config_.bitrateKbps = bitrateKbps;
    config_.frameRateNumerator = framesPerSecond;
    config_.frameRateDenominator = 1;
    return OkOutputResult();
}

// Finishes the frames queued so far and hands out their packets, after which Encode can be called
// again. Without a running encoder it succeeds with no packets.
OutputResult FfmpegGpuVideoEncoder::Drain(std::vector<PlatformEncodedVideoPacket>& packets)
{
    packets.clear();
    if (!started_ || drained_)
    {
        return OkOutputResult();
    }
    {
        std::unique_lock lock(mutex_);
        // Once nothing is queued or in conversion the worker sleeps until the next Encode, so this
        // thread may use the codec. That is why no Encode may run during a drain.
        idle_.wait(lock, [this] { return jobs_.empty() && converting_ == 0; });
    }
    SendAndReceive(nullptr);
    OutputResult reopened = OkOutputResult();
    // The session stays open: an encoder that cannot flush is opened again with the
    // same settings (its parameter sets come out the same).
    if ((context_->codec->capabilities & AV_CODEC_CAP_ENCODER_FLUSH) != 0)
    {
        Ffmpeg().avcodec_flush_buffers(context_);
    }
    else
    {
        // Both are read before ReleaseCodec frees the context. The codec description itself is
        // static data of the library and outlives it.
        const AVCodec* codec = context_->codec;
        const PlatformEncoderOpenPlan plan = plan_;
        ReleaseCodec();
        reopened = OpenCodec(*codec, plan, hardware_ ? hardwareDevice_ : nullptr);
        // If opening fails there is no usable codec, and later Encode calls return InvalidState.
        drained_ = reopened.Failed();
    }
    const std::lock_guard lock(mutex_);
    // The codec is now empty or new, so frames that never produced a packet must not go on
    // counting against the limit.
    framesInCompressor_ = 0;
    TakePacketsLocked(packets);
    // The lasting failure comes first, then a conversion failure reported once, then the result of
    // reopening. `packets` is filled in each of these cases.
    if (callbackFailure_.Failed())
    {
        return callbackFailure_;
    }
    if (conversionFailure_)
    {
        OutputResult failed = std::move(*conversionFailure_);
        conversionFailure_.reset();
        return failed;
    }
    return reopened;
}

// The order matters: ask the worker to stop, join it, free the codec, then the device. It must not
// be called on the worker thread, which cannot join itself. A repeated call finds nothing left to
// free, and the snapshot and codec configuration stay readable.
void FfmpegGpuVideoEncoder::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot test the flag, miss the change and then
        // fall asleep after the notification.
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
    {
        worker_.join();
    }
    {
        const std::lock_guard lock(mutex_);
        snapshot_.droppedFrames += jobs_.size();
        jobs_.clear();
    }
    ReleaseCodec();
    if (hardwareDevice_ != nullptr)
    {
        Ffmpeg().av_buffer_unref(&hardwareDevice_);
    }
    hardware_ = false;
    // Gives up the GPU context lease once no thread is using it; Start needs a lease to succeed.
    config_.gpuContext = {};
    started_ = false;
}

} // namespace

PlatformEncoderRates ResolvePlatformEncoderRates(const PlatformGpuVideoEncoderConfig& config) noexcept
{
    PlatformEncoderRates rates;
    // Widened to 64 bits before multiplying: 3,000,000 kbps is 3,000,000,000 bits, which does not
    // fit the signed 32-bit result and is cut to 2,147,483,647.
    const std::uint64_t bits = std::uint64_t{config.bitrateKbps} * 1000;
    rates.bitRate = static_cast<std::int32_t>(std::min<std::uint64_t>(bits, 2'147'483'647));
    const double fps = config.frameRateDenominator == 0
                           ? 0.0
                           : static_cast<double>(config.frameRateNumerator) / config.frameRateDenominator;
    // Rounded to whole frames and at least 1, since the key frame distance is computed from it:
    // 30000/1001 gives 30, and a zero denominator gives 1.
    rates.expectedFrameRate = static_cast<std::int32_t>(std::max(1.0, std::min(std::round(fps), 2'147'483'647.0)));
    rates.keyFrameIntervalSeconds = std::max<std::uint32_t>(config.keyFrameIntervalSeconds, 1);
    return rates;
}

bool IsTenBitPlatformEncoderConfig(const PlatformGpuVideoEncoderConfig& config) noexcept
{
    // One sign is enough: the colour space that is tagged BT.2020, or one of the transfer
    // functions tagged SMPTE 2084 and ARIB STD-B67. Start and the open plan both ask here, so they
    // agree on the bit depth.
    return config.colorSpace == 4 || config.transferFunction == 3 || config.transferFunction == 4;
}

// Turns a configuration into an encoder name, frame layout, rates and private options without
// touching a device. OpenCodec applies the result, and Drain can apply it again.
PlatformEncoderOpenPlan ResolvePlatformEncoderOpenPlan(const PlatformGpuVideoEncoderConfig& config, bool hardware)
{
    PlatformEncoderOpenPlan plan;
    const bool h264 = config.codec == 1;
    const bool tenBit = IsTenBitPlatformEncoderConfig(config);
    const PlatformEncoderRates rates = ResolvePlatformEncoderRates(config);
    // Key frame distance in frames: 30 frames a second with an interval of 2 seconds gives 60.
    plan.groupOfPictures = static_cast<int>(rates.expectedFrameRate * rates.keyFrameIntervalSeconds);
    const auto option = [&plan](const char* name, const char* value) { plan.options.emplace_back(name, value); };
    const bool quality = config.rateControl == L"quality";
    const bool cbr = config.rateControl == L"cbr";
    // Quality mode sets no rate here; it is steered by the fixed "qp" or "crf" value below.
    if (!quality)
    {
        plan.bitRate = rates.bitRate;
    }
    if (cbr)
    {
        // One second of buffer at the constant rate.
        plan.maximumRate = rates.bitRate;
        plan.bufferBits = rates.bitRate;
    }
    if (hardware)
    {
        // VA-API takes NV12 or P010 surfaces, has no speed presets and forces an IDR
        // frame for a frame marked as intra.
        plan.encoder = h264 ? "h264_vaapi" : "hevc_vaapi";
        plan.frameFormat = tenBit ? "p010le" : "nv12";
        // The names map as "quality" to CQP, "cbr" to CBR and the remaining "abr" to VBR.
        option("rc_mode", quality ? "CQP" : cbr ? "CBR" : "VBR");
        if (quality)
        {
            option("qp", "23");
        }
        const char* profile = !h264                     ? (tenBit ? "main10" : "main")
                              : config.h264Profile == 0 ? "constrained_baseline"
                              : config.h264Profile == 2 ? "high"
                                                        : "main";
        option("profile", profile);
        // A preset that was asked for cannot be passed on here, so the flag makes
        // OpenHardwareEncoder log that default settings are used.
        plan.defaultSpeed = !config.preset.empty();
        return plan;
    }
    // libx265 takes neither NV12 nor P010.
    plan.encoder = h264 ? "libx264" : "libx265";
    plan.frameFormat = h264 ? "nv12" : tenBit ? "yuv420p10le" : "yuv420p";
    if (quality)
    {
        option("crf", "23");
    }
    if (cbr && h264)
    {
        // Signals a constant rate in the stream. x264 needs a maximum rate and a buffer size for
        // this, and both were set above for "cbr".
        option("nal-hrd", "cbr");
    }
    const bool realtime = config.preset == L"realtime";
    // No preset counts as "veryfast", "realtime" becomes "ultrafast", and other names become
    // "medium".
    option("preset", config.preset.empty() || config.preset == L"veryfast" ? "veryfast"
                     : realtime                                            ? "ultrafast"
                                                                           : "medium");
    if (realtime)
    {
        option("tune", "zerolatency");
    }
    if (h264)
    {
        option("profile", config.h264Profile == 0 ? "baseline" : config.h264Profile == 2 ? "high" : "main");
        option("forced-idr", "1");
        // Threads share each frame's slices, so a frame is answered by the next one at
        // the latest: frame threads would hold six frames back before the first packet,
        // and a recording on a busy machine that renders a few frames a second would fill
        // its start-up queue with sound before any picture arrived.
        option("x264-params", "threads=7:sliced-threads=1:rc-lookahead=0:sync-lookahead=0");
    }
    else
    {
        // No B-frames and no lookahead, so x265 does not hold frames back to study later ones;
        // each frame held would count against the frames in flight.
        option("x265-params", "bframes=0:rc-lookahead=0:log-level=error");
        if (tenBit)
        {
            option("profile", "main10");
        }
    }
    return plan;
}

std::unique_ptr<IPlatformGpuVideoEncoder> CreatePlatformGpuVideoEncoder(PlatformGpuVideoEncoderConfig config)
{
    return std::make_unique<FfmpegGpuVideoEncoder>(std::move(config));
}

// The names are compared exactly, upper and lower case included. ResolvePlatformEncoderOpenPlan
// treats whatever is neither "cbr" nor "quality" as an average rate, so Start uses this to refuse
// unknown names first.
bool IsKnownVideoRateControl(std::wstring_view rateControl) noexcept
{
    return rateControl == L"cbr" || rateControl == L"abr" || rateControl == L"quality";
}

// Accepts a capture whose presentation time is present and not negative and whose duration is
// above zero once rounded to nanoseconds. `timing` is written only on success.
OutputResult ResolvePlatformVideoFrameTiming(const OutputVideoFrameCapture& capture, PlatformVideoFrameTiming& timing)
{
    const OrvexRuntimeMediaTime& pts = capture.presentationTime;
    const OrvexRuntimeMediaTime& duration = capture.duration;
    // The denominators are tested here because the conversion below divides by them.
    bool valid = pts.size == sizeof(OrvexRuntimeMediaTime) &&
                 (pts.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) == 0 && pts.timebaseNumerator != 0 &&
                 pts.timebaseDenominator != 0 && duration.size == sizeof(OrvexRuntimeMediaTime) &&
                 duration.timebaseNumerator != 0 && duration.timebaseDenominator != 0;
    PlatformVideoFrameTiming resolved;
    if (valid)
    {
        resolved.presentationTimeNanoseconds = MediaTimeNanoseconds(pts, valid);
        resolved.durationNanoseconds = MediaTimeNanoseconds(duration, valid);
    }
    if (!valid || resolved.presentationTimeNanoseconds < 0 || resolved.durationNanoseconds <= 0)
    {
        return MakeOutputResult(OutputErrorCode::InvalidArgument, L"Video timing is unavailable. Try starting again.",
                                capture.ownerId);
    }
    timing = resolved;
    return OkOutputResult();
}

// Rewrites NAL units that each follow a four-byte big-endian length so that each follows a start
// code: 00 00 00 02 67 42 becomes 00 00 00 01 67 42. The result is added after what `packet`
// already holds; malformed input returns false and leaves those contents as they were.
bool AppendLengthPrefixedNalUnits(std::span<const std::byte> sample, std::vector<std::byte>& packet)
{
    if (sample.empty() || sample.size() > MaximumQueuedBytes)
    {
        return false;
    }
    const std::size_t start = packet.size();
    std::size_t at = 0;
    while (at + 4 <= sample.size())
    {
        const std::uint32_t length = (std::to_integer<std::uint32_t>(sample[at]) << 24) |
                                     (std::to_integer<std::uint32_t>(sample[at + 1]) << 16) |
                                     (std::to_integer<std::uint32_t>(sample[at + 2]) << 8) |
                                     std::to_integer<std::uint32_t>(sample[at + 3]);
        // The subtraction cannot wrap, since the loop condition guarantees four bytes from `at`. A
        // zero length, or one that reaches past the end, stops the loop with `at` short of the
        // size, which is treated as malformed below.
        if (length == 0 || length > sample.size() - at - 4)
        {
            break;
        }
        StoreBigEndianLength(packet);
        packet.insert(packet.end(), sample.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      sample.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        at += 4 + length;
    }
    // The units must fill the sample exactly. One to three bytes left over, too few for another
    // length, also fail, and resizing to `start` removes the units already added.
    if (at != sample.size() || packet.size() == start)
    {
        packet.resize(start);
        return false;
    }
    return true;
}

} // namespace Orvex::Native::Output
