/*
 * Turns a stinger request into a clip the renderer can play, and streams a media file's pictures
 * while the transition runs. Building a clip probes the file and decodes its first frame on the
 * caller's thread, then hands that frame with the timing to a source object. Each playback made
 * from the source starts a worker with its own FFmpeg runtime and cursor, which fills a short
 * queue that the renderer drains by progress. The first frame's presentation time is the clip's
 * zero, and later frames are placed against it. A prepared motion template takes a short way round
 * all of this and is only passed on.
 */
#include "runtime/media/stingers/StingerVideoClips.h"

#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegSoftwareFrameExport.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace Orvex::Native::Media
{
namespace
{

// Frames decoded ahead of the one on screen.
constexpr std::size_t kFramesAhead = 6;
// A quarter second, added to the probed length only when the request carries no duration of its
// own. A 2 s file then plays over 2.25 s, and its last picture stays up for the rest.
constexpr std::uint64_t kExtraPlaybackNanoseconds = 250000000;

MediaResult Refuse(MediaErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMediaResult(code, key);
}

// Shared by the clip builder and the playback worker, so the first frame and the streamed ones are
// decoded under the same settings.
FfmpegVideoDecodeOptions DecodeOptions(const StingerPreviewClipRequest& request)
{
    FfmpegVideoDecodeOptions options;
    // Hardware where a decoder exists; a software picture is copied to a surface on
    // the same device, so every frame still reaches the renderer as a GPU frame.
    options.hardwareMode = FfmpegVideoDecodeMemoryRequirement::PreferHardware;
    options.gpuContext = request.gpuContext;
    return options;
}

// The decoded picture as a GPU frame on the request's device.
MediaResult EnsureGpuFrame(const StingerPreviewClipRequest& request, FfmpegDecodedVideoFrame& decoded)
{
    // A picture that already has a texture passes through untouched; only a software picture needs
    // the export. Populating a frame later refuses one without a texture, so this has to run
    // first.
    if (HasDecodedGpuTexture(decoded))
    {
        return OkMediaResult();
    }
    if (ExportSoftwareFrameToSurface(request.gpuContext, decoded).Failed())
    {
        return Refuse(MediaErrorCode::Unavailable, L"native.4494a71574981000");
    }
    return OkMediaResult();
}

using SharedFrame = std::shared_ptr<const StreamedStingerFrame>;

// Plays the clip once, forwards. The worker is the only producer and AcquireFrame the only
// consumer of the queue; the mutex guards the queue, the current frame and the stop flag. The
// first frame is handed in ready, so there is a picture before the worker has decoded anything.
class StreamingStingerVideoPlayback final : public Graphics::IGraphicsStingerVideoPlayback
{
public:
    StreamingStingerVideoPlayback(std::filesystem::path toolsRoot, StingerPreviewClipRequest request, SharedFrame first,
                                  std::uint64_t startOffset, std::uint64_t duration)
        : toolsRoot_(std::move(toolsRoot)), request_(std::move(request)), current_(std::move(first)),
          startOffset_(startOffset), duration_(std::max<std::uint64_t>(duration, 1))
    {
        // A thread that cannot be started does not escape as an exception: the playback reports
        // Failed() and can still show its first frame.
        try
        {
            worker_ = std::thread([this] { Decode(); });
        }
        catch (const std::exception&)
        {
            failed_ = true;
        }
    }

    ~StreamingStingerVideoPlayback() override
    {
        {
            // The flag is set under the mutex so that the worker cannot test its wait condition,
            // miss the notification and then sleep for good.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
        {
            // The join waits for a read in progress to end. The worker first looks at the stop
            // flag in its loop, so an early destruction also waits for the runtime to load and the
            // cursor to open.
            worker_.join();
        }
    }

    bool HasFrame() const override
    {
        std::lock_guard lock(mutex_);
        return current_ != nullptr;
    }

    // Needs no lock because the flag is atomic. It can be true while a frame is held: pictures
    // queued before the failure can still be shown.
    bool Failed() const override { return failed_; }

    // Maps progress to a time on the clip and returns the newest picture due by then. With a
    // duration of 2.25 s, progress 0.5 gives 1.125 s: at 30 frames a second the picture of 1.100 s
    // is shown and the one of 1.133 s waits. Lower progress in a later call does not go back,
    // since passed frames have left the queue.
    Graphics::GraphicsStingerVideoFrameLease AcquireFrame(double progress) override
    {
        // NaN and infinities become 0 here, as clamping would let NaN through and its conversion
        // to an integer is undefined.
        const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
        const auto target = static_cast<std::uint64_t>(clamped * static_cast<double>(duration_));
        SharedFrame shown;
        bool took = false;
        {
            std::lock_guard lock(mutex_);
            // The newest frame that is due: late ones are skipped, an early one waits.
            while (!queue_.empty() && queue_.front()->presentationTimeNanoseconds <= target)
            {
                current_ = std::move(queue_.front());
                queue_.pop_front();
                took = true;
            }
            shown = current_;
        }
        if (took)
        {
            // One notification is enough because only the worker waits on this condition. It is
            // sent after the lock is released, and only when a queue place came free.
            wake_.notify_one();
        }
        if (!shown)
        {
            return {};
        }
        // The address is taken before the move: as arguments of one call the two could be
        // evaluated in either order, and a moved-from pointer must not be read. The lease then
        // holds the shared frame, so it outlives its replacement as the current one.
        const Graphics::GraphicsStingerVideoFrame* frame = &shown->frame;
        return Graphics::GraphicsStingerVideoFrameLease(frame, std::move(shown));
    }

private:
    // Marks the playback as failed without clearing the queue or the current frame.
    void Fail()
    {
        failed_ = true;
        wake_.notify_all();
    }

    // The worker's whole life: load FFmpeg, open the file again, pass the first picture, then
    // decode until the end of the stream, a stop or a failure. The end of the stream is no
    // failure; the last frame simply stays current.
    void Decode()
    {
        // The runtime and the cursor live and die on this thread.
        FfmpegRuntime runtime(toolsRoot_);
        if (runtime.Load().Failed())
        {
            Fail();
            return;
        }
        std::filesystem::path path;
        try
        {
            path = Core::Paths::FromWideText(request_.mediaPath);
        }
        catch (const std::exception&)
        {
            Fail();
            return;
        }
        FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(path, DecodeOptions(request_));
        if (opened.result.Failed() || opened.cursor == nullptr)
        {
            Fail();
            return;
        }
        // The time for a next frame that carries none: where the one before it ends. With a first
        // frame at 0 lasting 33,333,333 ns, an untimed second frame is placed at 33,333,333 ns.
        std::uint64_t fallback = 0;
        {
            std::lock_guard lock(mutex_);
            if (current_)
            {
                fallback = current_->presentationTimeNanoseconds + current_->durationNanoseconds;
            }
        }
        // The first picture is already on screen: decode past it.
        if (const FfmpegVideoCursorRead skipped = opened.cursor->ReadNextFrame(); skipped.result.Failed())
        {
            Fail();
            return;
        }
        // The builder gave the first picture index 1, so streamed frames go on from 2. The index
        // is also the frame stamp and must not repeat within a clip.
        std::uint64_t index = 2;
        while (true)
        {
            {
                std::unique_lock lock(mutex_);
                // Sleeps while six frames are waiting, which bounds the number of GPU surfaces
                // held ahead. Nobody else adds to the queue, so the place found here is still free
                // when the frame is pushed.
                wake_.wait(lock, [this] { return stop_ || queue_.size() < kFramesAhead; });
                if (stop_)
                {
                    break;
                }
            }
            // Reading and exporting run outside the lock; otherwise the renderer's AcquireFrame
            // would wait for a whole decode.
            FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
            if (read.result.Failed())
            {
                Fail();
                break;
            }
            if (read.endOfStream)
            {
                break;
            }
            auto frame = std::make_shared<StreamedStingerFrame>();
            if (EnsureGpuFrame(request_, read.frame).Failed() ||
                PopulateStreamingStingerFrame(request_, std::move(read.frame), index, startOffset_, fallback, *frame)
                    .Failed())
            {
                Fail();
                break;
            }
            ++index;
            fallback = frame->presentationTimeNanoseconds + frame->durationNanoseconds;
            std::lock_guard lock(mutex_);
            // A stop may have come during the read, so the flag is tested again and the finished
            // frame is dropped.
            if (stop_)
            {
                break;
            }
            queue_.push_back(std::move(frame));
        }
        opened.cursor->Close();
    }

    const std::filesystem::path toolsRoot_;
    // Constant after construction, which lets the worker read it without the mutex.
    const StingerPreviewClipRequest request_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // In decode order, at most six frames. AcquireFrame looks only at the front, so a frame behind
    // one that is not yet due waits as well.
    std::deque<SharedFrame> queue_;
    SharedFrame current_;
    const std::uint64_t startOffset_;
    const std::uint64_t duration_;
    bool stop_ = false;
    std::atomic<bool> failed_ = false;
    // Started in the constructor's body, when every other member is ready, and joined in the
    // destructor before any of them is destroyed.
    std::thread worker_;
};

// An unchanging recipe for playbacks. Everything in it is constant, so each call of CreatePlayback
// starts afresh from the same shared first frame, with a worker and decoder of its own.
class StreamingStingerVideoSource final : public Graphics::IGraphicsStingerVideoSource
{
public:
    StreamingStingerVideoSource(std::filesystem::path toolsRoot, StingerPreviewClipRequest request, SharedFrame first,
                                std::uint64_t startOffset, std::uint64_t duration, std::uint64_t frameCount)
        : toolsRoot_(std::move(toolsRoot)), request_(std::move(request)), first_(std::move(first)),
          startOffset_(startOffset), duration_(duration), frameCount_(std::max<std::uint64_t>(frameCount, 1))
    {
    }

    bool HasFrame() const override { return first_ != nullptr; }
    std::uint64_t EstimatedFrameCount() const override { return frameCount_; }

    std::shared_ptr<Graphics::IGraphicsStingerVideoPlayback> CreatePlayback() const override
    {
        try
        {
            return std::make_shared<StreamingStingerVideoPlayback>(toolsRoot_, request_, first_, startOffset_,
                                                                   duration_);
        }
        catch (const std::bad_alloc&)
        {
            // An empty pointer means that memory ran out. A worker that could not start is not
            // reported here but through the playback's Failed().
            return {};
        }
    }

private:
    const std::filesystem::path toolsRoot_;
    const StingerPreviewClipRequest request_;
    const SharedFrame first_;
    const std::uint64_t startOffset_;
    const std::uint64_t duration_;
    const std::uint64_t frameCount_;
};

// Passes the three known layouts on and turns any other value into no matte, so an unknown number
// never reaches the clip.
std::uint32_t MatteKind(std::uint32_t layout) noexcept
{
    switch (layout)
    {
    case kStingerMatteHorizontal:
    case kStingerMatteVertical:
    case kStingerMatteMask:
        return layout;
    default:
        return kStingerMatteNone;
    }
}

} // namespace

// Computes value x numerator x 1e9 / denominator, rounded to the nearest nanosecond: value 3 on a
// time base of 1/30 gives 100,000,000. The output is left alone when the answer is false.
bool StingerMediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept
{
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0 ||
        (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) != 0)
    {
        return false;
    }
    const long double value =
        std::roundl(static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L / time.timebaseDenominator);
    // Written as a negated range test so that NaN is refused too. The upper bound is exclusive
    // because the largest 64-bit value can round up to 2^63 as a floating-point number, which
    // would no longer fit.
    if (!(value >= static_cast<long double>(std::numeric_limits<std::int64_t>::min()) &&
          value < static_cast<long double>(std::numeric_limits<std::int64_t>::max())))
    {
        return false;
    }
    nanoseconds = static_cast<std::int64_t>(value);
    return true;
}

MediaResult StingerMediaFailure(const MediaResult& result)
{
    if (result.Succeeded())
    {
        return OkMediaResult();
    }
    return MakeLocalizedMediaResult(result.code, L"native.ae009addc9594fcd", {}, result.nativeCode);
}

MediaResult ResolveStingerFfmpegToolsRoot(const StingerPreviewClipRequest& request, std::filesystem::path& toolsRoot)
{
    toolsRoot.clear();
    if (request.runtimePayloadRoot.empty())
    {
        return Refuse(MediaErrorCode::InvalidArgument, L"native.29deba12b4ef577f");
    }
    const MediaResult resolved = ResolveLockedFfmpegToolsRoot(request.runtimePayloadRoot, toolsRoot);
    if (resolved.Failed())
    {
        return MakeMediaResult(resolved.code, L"Stinger transition media support is unavailable.", {},
                               resolved.nativeCode);
    }
    return OkMediaResult();
}

MediaResult OpenStingerMedia(const StingerPreviewClipRequest& request, std::wstring_view loadFailureKey,
                             OpenedStingerMedia& opened)
{
    // Whatever an earlier call left is dropped first. After a failure the record may be partly
    // filled, so the result decides whether it can be used.
    opened = OpenedStingerMedia{};
    std::filesystem::path toolsRoot;
    if (MediaResult resolved = ResolveStingerFfmpegToolsRoot(request, toolsRoot); resolved.Failed())
    {
        return resolved;
    }
    FfmpegRuntime& runtime = opened.runtime.emplace(toolsRoot);
    opened.toolsRoot = toolsRoot;
    if (const MediaResult loaded = runtime.Load(); loaded.Failed())
    {
        return MakeLocalizedMediaResult(loaded.code, loadFailureKey, {}, loaded.nativeCode);
    }
    try
    {
        opened.path = Core::Paths::FromWideText(request.mediaPath);
    }
    catch (const std::exception&)
    {
        // A path text that cannot be converted is reported like a file that is not there.
        return Refuse(MediaErrorCode::NotFound, L"native.ae009addc9594fcd");
    }
    opened.probe = runtime.ProbeMediaFile(opened.path);
    return StingerMediaFailure(opened.probe.result);
}

MediaResult PopulateStreamingStingerFrame(const StingerPreviewClipRequest& request, FfmpegDecodedVideoFrame&& decoded,
                                          std::uint64_t frameIndex, std::uint64_t startOffsetNanoseconds,
                                          std::uint64_t fallbackTimeNanoseconds, StreamedStingerFrame& out)
{
    const FfmpegDecodedVideoFrame::GpuTexture& texture = decoded.gpuTexture;
    // Checked before anything is taken from the decoded frame. The owner is required because it is
    // what keeps the texture alive once the frame is handed on.
    if (texture.resource.size != sizeof(OrvexGpuTextureResource) || texture.resource.handle == 0 || !texture.owner ||
        decoded.width == 0 || decoded.height == 0 || decoded.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE)
    {
        return Refuse(MediaErrorCode::Unavailable, L"native.4494a71574981000");
    }
    StreamedStingerFrame filled;
    filled.frameIndex = frameIndex;
    std::int64_t presentation = 0;
    if (StingerMediaTimeNanoseconds(decoded.presentationTime, presentation) && presentation >= 0)
    {
        const auto unsignedTime = static_cast<std::uint64_t>(presentation);
        // A frame timed before the clip's zero is held at 0, as the unsigned subtraction would
        // otherwise wrap to a huge time and the frame would never come due. With an offset of 40
        // ms, 140 ms becomes 100 ms and 30 ms becomes 0.
        filled.presentationTimeNanoseconds =
            unsignedTime < startOffsetNanoseconds ? 0 : unsignedTime - startOffsetNanoseconds;
    }
    else
    {
        filled.presentationTimeNanoseconds = fallbackTimeNanoseconds;
    }
    std::int64_t duration = 0;
    filled.durationNanoseconds = StingerMediaTimeNanoseconds(decoded.duration, duration) && duration > 0
                                     ? static_cast<std::uint64_t>(duration)
                                     : kStingerFallbackFrameNanoseconds;

    Graphics::GraphicsStingerVideoFrame& frame = filled.frame;
    const std::uint32_t width = decoded.width;
    const std::uint32_t height = decoded.height;
    frame.AtlasWidth = width;
    frame.AtlasHeight = height;
    frame.FillWidth = width;
    frame.FillHeight = height;
    // Without a matte the fill covers the whole picture and the matte fields keep their defaults.
    // Mask uses the full picture for both; the split layouts give the fill the upper or left half
    // and the matte the other.
    if (request.trackMatteEnabled && request.matteLayout != kStingerMatteNone)
    {
        switch (request.matteLayout)
        {
        case kStingerMatteMask:
            frame.MatteWidth = width;
            frame.MatteHeight = height;
            break;
        case kStingerMatteVertical:
            // Both halves must have the same size, so an odd height is refused. A 1920 x 2160
            // picture gives a fill of 1920 x 1080 and a matte of the same size from y = 1080.
            if (height < 2 || height % 2 != 0)
            {
                return Refuse(MediaErrorCode::InvalidArgument, L"native.745c9bd2f34216d9");
            }
            frame.FillHeight = frame.MatteHeight = height / 2;
            frame.MatteWidth = width;
            frame.MatteY = height / 2;
            break;
        case kStingerMatteHorizontal:
            // The same rule across: 3840 x 1080 splits into two regions 1920 wide, the matte
            // starting at x = 1920.
            if (width < 2 || width % 2 != 0)
            {
                return Refuse(MediaErrorCode::InvalidArgument, L"native.eefc7816051eb2d5");
            }
            frame.FillWidth = frame.MatteWidth = width / 2;
            frame.MatteHeight = height;
            frame.MatteX = width / 2;
            break;
        default:
            return Refuse(MediaErrorCode::InvalidArgument, L"native.f7bde6e8d8a63789");
        }
    }
    frame.PresentationFlags = decoded.frameFlags;
    // Unique per decoded picture, so the renderer never takes one frame for another.
    frame.FrameStamp = frameIndex;
    frame.PixelFormat =
        decoded.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE ? 1u : static_cast<std::uint32_t>(decoded.pixelFormat);
    frame.ColorSpace = static_cast<std::uint32_t>(decoded.colorSpace);
    frame.ColorRange = static_cast<std::uint32_t>(decoded.colorRange);
    frame.TransferFunction = static_cast<std::uint32_t>(decoded.transferFunction);
    frame.Texture = texture.resource;
    frame.Synchronization = texture.synchronization;
    // Ownership moves last, after the texture fields have been read through the reference into the
    // decoded frame. The output is assigned only after this, so a refusal leaves it unchanged.
    frame.RetainedTexture = std::move(decoded.gpuTexture.owner);
    out = std::move(filled);
    return OkMediaResult();
}

// Runs its checks from cheap to costly and sets the clip only at the end. The empty path is
// refused before the template is looked at, so a template request needs a path too.
MediaResult BuildStingerVideoClip(const StingerPreviewClipRequest& request, std::uint64_t requestedFrameCount,
                                  std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip)
{
    clip.reset();
    if (request.mediaPath.empty())
    {
        return Refuse(MediaErrorCode::InvalidArgument, L"native.StingerPreviewClip.97498dd440bd");
    }
    // A template needs neither the graphics context nor FFmpeg, so it returns before both are
    // asked for.
    if (request.templateStinger)
    {
        auto built = std::make_shared<Graphics::GraphicsStingerVideoClip>();
        built->TemplateStinger = request.templateStinger->stinger;
        clip = std::move(built);
        return OkMediaResult();
    }
    if (!request.gpuContext.Available())
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument,
                               L"This Stinger media cannot run with the available graphics capability.");
    }
    OpenedStingerMedia opened;
    if (MediaResult result = OpenStingerMedia(request, L"native.StingerPreviewClip.1c74ba57e8c0", opened);
        result.Failed())
    {
        return result;
    }
    FfmpegRuntime& runtime = *opened.runtime;
    const std::filesystem::path& path = opened.path;
    const MediaProbeResult& probe = opened.probe;
    const auto video = std::find_if(probe.streams.begin(), probe.streams.end(),
                                    [](const CodecStreamDescriptor& stream) { return stream.streamKind == 1; });
    if (video == probe.streams.end())
    {
        return Refuse(MediaErrorCode::InvalidArgument, L"native.StingerPreviewClip.b946b65b5e29");
    }
    if (probe.durationNanoseconds <= 0)
    {
        return Refuse(MediaErrorCode::InvalidArgument, L"native.StingerPreviewClip.1ace063ad281");
    }
    // A matte switched on without a layout is refused here because filling the frame would quietly
    // treat it as no matte.
    if (request.trackMatteEnabled && request.matteLayout == kStingerMatteNone)
    {
        return Refuse(MediaErrorCode::InvalidArgument, L"native.09ef52eb5a70a24d");
    }

    FfmpegVideoDecodeCursorOpenResult decoder = runtime.OpenVideoDecodeCursor(path, DecodeOptions(request));
    if (decoder.result.Failed())
    {
        return StingerMediaFailure(decoder.result);
    }
    if (decoder.cursor == nullptr)
    {
        return Refuse(MediaErrorCode::Unavailable, L"native.12e320e8ff237567");
    }
    FfmpegVideoCursorRead read = decoder.cursor->ReadNextFrame();
    if (read.result.Failed())
    {
        return StingerMediaFailure(read.result);
    }
    if (read.endOfStream)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument,
                               L"Stinger transitions require a media file with at least one video frame.");
    }
    std::int64_t firstTime = 0;
    // Some files do not start at time 0. The first picture's own time becomes the offset
    // subtracted from all later ones; a missing or negative time counts as 0.
    const std::uint64_t startOffset =
        StingerMediaTimeNanoseconds(read.frame.presentationTime, firstTime) && firstTime >= 0
            ? static_cast<std::uint64_t>(firstTime)
            : 0;
    if (MediaResult gpu = EnsureGpuFrame(request, read.frame); gpu.Failed())
    {
        return gpu;
    }
    auto first = std::make_shared<StreamedStingerFrame>();
    if (MediaResult filled = PopulateStreamingStingerFrame(request, std::move(read.frame), 1, startOffset, 0, *first);
        filled.Failed())
    {
        return filled;
    }
    // This cursor served the first frame only. Every playback opens its own, since a cursor reads
    // forwards and cannot be shared between runs.
    if (const MediaResult closed = decoder.cursor->Close(); closed.Failed())
    {
        return StingerMediaFailure(closed);
    }

    const auto probed = static_cast<std::uint64_t>(probe.durationNanoseconds);
    // Widened to 64 bits before the multiplication: 5,000 ms is 5,000,000,000 ns, more than 32
    // bits hold.
    const std::uint64_t duration = request.durationMilliseconds != 0
                                       ? static_cast<std::uint64_t>(request.durationMilliseconds) * 1000000u
                                       : probed + kExtraPlaybackNanoseconds;
    std::uint64_t frameCount = video->frameCount;
    if (frameCount == 0)
    {
        // Rounded up so that a last, partial frame counts: 2,010 ms with frames of 40 ms gives 51,
        // not 50.
        frameCount = first->durationNanoseconds != 0
                         ? (probed + first->durationNanoseconds - 1) / first->durationNanoseconds
                         : requestedFrameCount;
    }
    if (frameCount < 2)
    {
        frameCount = 1;
    }

    auto built = std::make_shared<Graphics::GraphicsStingerVideoClip>();
    const bool matte = request.trackMatteEnabled && request.matteLayout != kStingerMatteNone;
    built->TrackMatteEnabled = matte;
    // A matte region beside or below the picture is grey; a mask frame carries it in alpha.
    built->LumaMatte = matte && request.matteLayout != kStingerMatteMask;
    built->MatteLayout = MatteKind(request.matteLayout);
    built->Source = std::make_shared<StreamingStingerVideoSource>(std::move(opened.toolsRoot), request, std::move(first),
                                                                  startOffset, duration, frameCount);
    clip = std::move(built);
    return OkMediaResult();
}

MediaResult BuildStingerPreviewClip(const StingerPreviewClipRequest& request, std::uint64_t requestedFrameCount,
                                    std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip)
{
    return BuildStingerVideoClip(request, requestedFrameCount, clip);
}

// A template with 1 s in and 3 s out switches at 0.25; so does frame 30 of 120, or 500 ms of 2,000
// ms.
double ResolveStingerPreviewSwitchPoint(const StingerPreviewClipRequest& request, std::uint64_t frameCount)
{
    if (request.templateStinger)
    {
        const PreparedTemplateStinger& prepared = *request.templateStinger;
        return prepared.transitionInSeconds / (prepared.transitionInSeconds + prepared.transitionOutSeconds);
    }
    double point = 0.5;
    if (request.pointType == kStingerPointFrame)
    {
        if (frameCount == 0)
        {
            return 0.5;
        }
        point = static_cast<double>(request.pointFrame) / static_cast<double>(frameCount);
    }
    else
    {
        if (request.durationMilliseconds == 0)
        {
            return 0.5;
        }
        point = static_cast<double>(request.pointMilliseconds) / static_cast<double>(request.durationMilliseconds);
    }
    if (!std::isfinite(point) || point < 0.0)
    {
        return 0.001;
    }
    // Keeps the switch off both ends of the clip: a point of 2,500 ms in a clip of 2,000 ms gives
    // 1.25 and is brought down to 0.999.
    return std::clamp(point, 0.001, 0.999);
}

} // namespace Orvex::Native::Media
