/*
 * Writes recorded replay clips to media files, one FFmpeg session per planned group.
 * RunReplayExport checks the request, reads the buffer manifest, makes the plan and then, for each
 * group in turn, builds an ExportProvider and hands its ReadVideo and ReadAudio to the session as
 * callbacks. ReadVideo decodes or composes one output frame per call and advances outputFrame_,
 * which ReadAudio reads to keep the sound with the picture. Cancelling and sound errors are kept
 * in failure_, which stops both sides. The cancel callback, the 8-bit flag and the sound format
 * must be set before the session starts.
 */
#include "runtime/replay/ReplayExport.h"

#include "orvex/runtime/gpu_records.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/OutputFrameCapture.h"
#include "runtime/output/FfmpegMuxSession.h"
#include "runtime/replay/ReplayAudioBlockReading.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayExportAudio.h"
#include "runtime/replay/ReplayMuxInputRecordings.h"
#include "runtime/replay/ReplayPlaybackFrames.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::uint64_t kTransitionCaptureFlags = 21;
// Used when the render profile leaves the bitrate at 0; the audio value applies only to a file
// with sound.
constexpr std::uint32_t kDefaultVideoBitrateKbps = 8'000;
constexpr std::uint32_t kDefaultAudioBitrateKbps = 192;

// Shared by all exports in the process and atomic, so providers built at the same time still get
// different names.
std::atomic<std::uint64_t> nextExportId{0};

Output::OutputResult Failed(Output::OutputErrorCode code, std::wstring message, std::wstring detail = {})
{
    return Output::MakeOutputResult(code, std::move(message), std::move(detail));
}

// The recorded time output frame `frame` shows (the item's own rule, clamped).
std::int64_t SourceTime(const ReplayExportWorkItem& item, std::int64_t frame, std::int64_t interval) noexcept
{
    return ReplayExportSourceTime(item, frame, interval);
}

// One export file: its items on the timeline, the decoders the picture and the sound
// read with, and the first failure either side met.
class ExportProvider
{
public:
    // The provider lays out the timeline on its own items, and ReadVideo goes by the frame
    // positions found there. The names built here keep one provider's stream and sinks apart from
    // another's in a shared graphics session; the first provider gets replay-export-transition-1,
    // with -from and -to for its two pictures.
    ExportProvider(std::vector<ReplayExportWorkItem> items, std::filesystem::path ffmpeg,
                   std::function<Core::GpuContextLease()> gpuContext, std::uint32_t fpsNumerator,
                   std::uint32_t fpsDenominator, std::uint32_t audioSource, std::uint32_t audioChannels,
                   Graphics::GraphicsSession* graphics, std::uint32_t width, std::uint32_t height)
        : items_(std::move(items)), ffmpeg_(std::move(ffmpeg)), gpuContext_(std::move(gpuContext)),
          audioSource_(audioSource), audioChannels_(audioChannels), graphics_(graphics), width_(width), height_(height)
    {
        interval_ = ReplayExportFrameInterval(fpsNumerator, fpsDenominator);
        LayOutReplayExportTimeline(items_, fpsNumerator, fpsDenominator);
        const std::wstring base = L"replay-export-transition-" + std::to_wstring(nextExportId.fetch_add(1) + 1);
        transitionId_ = base;
        fromId_ = base + L"-from";
        toId_ = base + L"-to";
    }

    // Learns the export's sound format from one block of every recorded segment.
    // Asked by both sides of the file while it is written.
    void WatchCancel(std::function<bool()> cancelRequested) { cancelRequested_ = std::move(cancelRequested); }

    // Probes the segments, insists on one common format and then builds audio_. It must run before
    // the session is set up, as FileRecording takes the format from here. If no segment yields a
    // format it still succeeds, with AudioKnown() false, and the file is written without sound.
    ReplayResult InitializeAudio()
    {
        ReplayAudioReadState probe;
        for (const ReplayExportWorkItem& item : items_)
        {
            for (const ReplayBufferSegmentSnapshot& segment : item.clip.segments)
            {
                if (cancelRequested_ && cancelRequested_())
                {
                    return MakeLocalizedReplayResult(ReplayErrorCode::Cancelled, L"native.d4db43d13b6098b8");
                }
                // Only the part of the segment inside the item counts. For an item at 60 to 150, a
                // segment at 0 to 100 is probed at 60, and one at 0 to 60 has nothing in common
                // with it and is skipped.
                const std::int64_t start = std::max(segment.startTime, item.startTime);
                const std::int64_t end = std::min(segment.endTime, item.endTime);
                if (start >= end)
                {
                    continue;
                }
                // A window of one time unit is enough, since only the format is of interest.
                ReplayAudioBlockReadResult read =
                    ReadReplayAudioBlocksInRange(probe, {segment}, start, end, start, std::min(start + 1, end), 1,
                                                 item.clip.input_slot, AudioTrack(), ffmpeg_);
                if (read.result.Failed())
                {
                    return read.result;
                }
                // If the rate or channel count of the whole read is 0, the first block's own
                // format is tried. A segment that gives neither is passed over and does not fail
                // the export.
                OrvexRuntimeAudioFormatDescriptor format = read.format;
                if ((format.sampleRate == 0 || format.channelCount == 0) && !read.blocks.empty())
                {
                    format = read.blocks.front().format;
                }
                if (format.sampleRate == 0 || format.channelCount == 0)
                {
                    continue;
                }
                // Called with no samples, this only tests whether the requested channel choice
                // fits the format, so a bad choice is refused before a file is opened.
                std::vector<float> none;
                if (!SelectReplayExportChannels(audioChannels_, format, none, 0))
                {
                    return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.1ae6283b12cac458");
                }
                // The first format found becomes the file's format. A later segment that differs
                // in sample format, speaker layout, rate or channel count fails the export, for
                // example 44100 Hz after 48000 Hz, as the file carries a single format.
                if (!audioKnown_)
                {
                    audioFormat_ = format;
                    audioKnown_ = true;
                }
                else if (format.sampleFormat != audioFormat_.sampleFormat ||
                         format.speakerLayout != audioFormat_.speakerLayout ||
                         format.sampleRate != audioFormat_.sampleRate ||
                         format.channelCount != audioFormat_.channelCount)
                {
                    return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.7858ee094a98713a");
                }
            }
        }
        probe.Reset();
        if (audioKnown_)
        {
            // The callback reads through one of two states, so two neighbouring items can be read
            // side by side without losing each other's position. Modulo 2 keeps the index inside
            // the array: a parity of 5 uses state 1.
            audio_ = std::make_unique<ReplayExportAudio>(
                items_, interval_, audioFormat_, audioChannels_,
                [this](const ReplayExportWorkItem& item, std::size_t parity, std::int64_t start, std::int64_t end)
                {
                    return ReadReplayAudioBlocksInRange(audioReads_[parity % 2], item.clip.segments, item.startTime,
                                                        item.endTime, start, end, 256, item.clip.input_slot,
                                                        AudioTrack(), ffmpeg_);
                });
        }
        return OkReplayResult();
    }

    bool AudioKnown() const noexcept { return audioKnown_; }
    const OrvexRuntimeAudioFormatDescriptor& AudioFormat() const noexcept { return audioFormat_; }

    // Returns a copy made under the lock, since the other side may be storing a failure at the
    // same moment.
    ReplayResult Failure() const
    {
        std::lock_guard lock(failureMutex_);
        return failure_;
    }

    // False can mean no audio, a failure, a cancel or the end of the sound. RunReplayExport tells
    // a failure or cancel from a normal end afterwards, through Failure().
    bool ReadAudio(Audio::AudioOutputTapBlock& block)
    {
        if (!audio_ || Failure().Failed())
        {
            return false;
        }
        if (cancelRequested_ && cancelRequested_())
        {
            // Storing the cancel as a failure makes ReadVideo stop at its next call as well.
            Fail(MakeLocalizedReplayResult(ReplayErrorCode::Cancelled, L"native.ReplayBufferSession.60d627b44b2b"));
            return false;
        }
        // The count of pictures delivered so far tells the sound how far the video has come.
        // Relaxed order is enough, as only the number itself passes between the sides.
        if (audio_->Next(static_cast<std::int64_t>(outputFrame_.load(std::memory_order_relaxed)), block))
        {
            return true;
        }
        if (audio_->Failure().Failed())
        {
            Fail(audio_->Failure());
        }
        return false;
    }

    // Delivers the picture for frame outputFrame_ and moves on only after success, so frame
    // numbers have no holes. A decode or compose error reaches the session through capture.result
    // and is not put in failure_. currentItem_, the read states and the sinks have no lock, so
    // calls must not overlap.
    Output::OutputVideoFrameCapture ReadVideo()
    {
        Output::OutputVideoFrameCapture capture;
        capture.result = ReplayToOutputResult(Failure());
        if (capture.result.Failed())
        {
            return capture;
        }
        if (cancelRequested_ && cancelRequested_())
        {
            Fail(MakeLocalizedReplayResult(ReplayErrorCode::Cancelled, L"native.ReplayBufferSession.60d627b44b2b"));
            capture.result = ReplayToOutputResult(Failure());
            return capture;
        }
        const std::int64_t frame = static_cast<std::int64_t>(outputFrame_.load(std::memory_order_relaxed));
        // The end frame is exclusive: with an item ending at 100, frame 99 still belongs to it and
        // frame 100 to the next. The loop can also pass over several items at once.
        while (currentItem_ < items_.size() && items_[currentItem_].endFrame <= frame)
        {
            ++currentItem_;
        }
        if (currentItem_ == items_.size())
        {
            capture.endOfStream = true;
            return capture;
        }
        const ReplayExportWorkItem& item = items_[currentItem_];
        ReplayVideoFrameReadResult read = ReadFrame(videoRead_, item, frame);
        if (read.result.Failed())
        {
            capture.result = ReplayToOutputResult(read.result);
            return capture;
        }
        if (!read.has_frame)
        {
            capture.result = Failed(Output::OutputErrorCode::NotFound,
                                    L"Replay export could not resolve a video frame for the requested timestamp.",
                                    item.clip.clip_id);
            return capture;
        }
        if (!IsReplayGpuFrame(read.frame) || read.frame.reserved_picture_word == 0)
        {
            capture.result = Failed(Output::OutputErrorCode::InvalidState,
                                    L"Replay export requires compatible recorded video frames.", item.clip.clip_id);
            return capture;
        }
        // Fills in the recorded picture and the timing first; Compose and Render then replace only
        // the picture and keep the timing.
        Fill(capture, read.frame, frame);
        const std::size_t nextIndex = currentItem_ + 1;
        Output::OutputResult composed = Output::OkOutputResult();
        // While two items overlap, both are shown. If the current item ends at 100 and the next
        // starts at 90 with 10 overlapping frames, frames 90 to 99 are composed, even where the
        // recorded frame could be encoded directly.
        if (nextIndex < items_.size() && items_[nextIndex].overlapFrames > 0 && frame >= items_[nextIndex].startFrame)
        {
            composed = Compose(capture, read.frame, items_[nextIndex], frame);
        }
        else if (!Encodable(read.frame))
        {
            composed = Render(capture, read.frame, frame);
        }
        if (composed.Failed())
        {
            Output::OutputVideoFrameCapture failed;
            failed.result = std::move(composed);
            return failed;
        }
        outputFrame_.fetch_add(1, std::memory_order_relaxed);
        return capture;
    }

    Core::GpuContextLease GpuContext() const { return gpuContext_ ? gpuContext_() : Core::GpuContextLease{}; }

private:
    // The master source is read from track 1, every other source from track 0.
    std::uint32_t AudioTrack() const noexcept { return audioSource_ == kReplayExportAudioMaster ? 1 : 0; }

    // Only the first failure is kept, so a cancel that follows a sound error does not hide the
    // cause.
    void Fail(ReplayResult failure)
    {
        std::lock_guard lock(failureMutex_);
        if (failure_.Succeeded())
        {
            failure_ = std::move(failure);
        }
    }

    // The caller picks the state: videoRead_ for the current item, nextVideoRead_ for the incoming
    // one, so each keeps its own place in the recording while both are shown.
    ReplayVideoFrameReadResult ReadFrame(ReplayVideoReadState& state, const ReplayExportWorkItem& item,
                                         std::int64_t frame)
    {
        return ReadReplayVideoFrameAt(state, item.clip.segments, item.startTime, item.endTime,
                                      SourceTime(item, frame, interval_), item.clip.input_slot,
                                      ReplayVideoFrameMemoryRequirement::GpuTexture, GpuContext(), ffmpeg_);
    }

    void Fill(Output::OutputVideoFrameCapture& capture, const ReplayDecodedVideoFrame& frame, std::int64_t index) const
    {
        capture.storage = Output::OutputCaptureGpuTexture;
        capture.format = Runtime::Av::DescribeVideoFormat(
            static_cast<OrvexRuntimePixelFormat>(frame.pixel_format), frame.width, frame.height,
            static_cast<OrvexRuntimeColorSpace>(frame.color_description[0]),
            static_cast<OrvexRuntimeColorRange>(frame.color_description[1]),
            static_cast<OrvexRuntimeTransferFunction>(frame.color_description[2]));
        capture.gpuTexture = frame.gpu_texture.resource;
        capture.gpuSync = frame.gpu_texture.synchronization;
        capture.gpuPixelFormat = frame.reserved_picture_word;
        capture.rowBytes = frame.row_bytes;
        capture.gpuLifetime = frame.lifetime;
        capture.graphicsFrameFigures[0] = static_cast<std::uint64_t>(index);
        // Times come from the output frame number, not from the recording, so they run on evenly
        // across cuts. At 50 frames a second the interval is 20,000,000 ns, and frame 150 starts
        // at 3 s.
        capture.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, interval_ * index, 1, 1'000'000'000, 0, 0};
        capture.duration = {sizeof(OrvexRuntimeMediaTime), 0, interval_, 1, 1'000'000'000, 0, 0};
    }

    // Draws the transition from the current item's frame to the frame the next item shows at the
    // same output position. Once the next item is the current one, its frames are read through
    // videoRead_ instead.
    Output::OutputResult Compose(Output::OutputVideoFrameCapture& capture, const ReplayDecodedVideoFrame& outgoing,
                                 const ReplayExportWorkItem& next, std::int64_t frame)
    {
        ReplayVideoFrameReadResult incoming = ReadFrame(nextVideoRead_, next, frame);
        if (incoming.result.Failed())
        {
            return ReplayToOutputResult(incoming.result);
        }
        if (!incoming.has_frame || !IsReplayGpuFrame(incoming.frame))
        {
            return Failed(Output::OutputErrorCode::NotFound, L"Replay export could not read the next event.");
        }
        // Starts at 0 and stays below 1 during the overlap: with the next item starting at 90 and
        // 10 overlapping frames, frame 90 gives 0, 95 gives 0.5 and 99 gives 0.9. The lower bound
        // of 1 keeps the divisor from being zero.
        const double progress = static_cast<double>(frame - next.startFrame) /
                                static_cast<double>(std::max<std::int64_t>(next.overlapFrames, 1));
        // The transition's stored duration is replaced by the overlap laid out on the timeline, so
        // that length and progress agree.
        Graphics::GraphicsTransitionStart transition = next.transition.graphics;
        transition.durationFrames = static_cast<std::uint64_t>(next.overlapFrames);
        return ComposeThroughGraphics(capture, outgoing, incoming.frame, progress, transition,
                                      (frame - next.startFrame) * interval_, frame,
                                      L"The selected transition is unavailable for export.");
    }

    // The encoder takes packed RGB frames of the file's size, and for an 8-bit file the
    // decoded 4:2:0 surfaces as they are; any other recorded frame is drawn into one by
    // the graphics session, as a cut that shows it whole.
    bool Encodable(const ReplayDecodedVideoFrame& frame) const noexcept
    {
        if (frame.width != width_ || frame.height != height_)
        {
            return false;
        }
        const bool yuv420 = frame.pixel_format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12 ||
                            frame.pixel_format == ORVEX_RUNTIME_PIXEL_FORMAT_I420;
        // A 4:2:0 frame passes only for an 8-bit file and only as a surface. In any other case it
        // is redrawn, as are frames in pixel formats not named here.
        return frame.pixel_format == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 ||
               frame.pixel_format == ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8 ||
               (yuv420 && eightBitFile_ && frame.gpu_texture.resource.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID);
    }

public:
    // Whether the file is encoded with 8 bits a sample (any profile that is neither
    // BT.2020 nor PQ or HLG).
    void EncodeEightBit(bool eightBit) noexcept { eightBitFile_ = eightBit; }

private:

    // Gives the same frame as both pictures, with progress 1, so that the result is this frame in
    // the file's size. It uses the same two sinks as the transitions.
    Output::OutputResult Render(Output::OutputVideoFrameCapture& capture, const ReplayDecodedVideoFrame& shown,
                                std::int64_t frame)
    {
        Graphics::GraphicsTransitionStart cut;
        cut.kind = 1;
        return ComposeThroughGraphics(capture, shown, shown, 1.0, cut, frame * interval_, frame,
                                      L"Replay export requires compatible recorded video frames.");
    }

    // Submits both pictures to their sinks, asks the session for the composed frame and puts it
    // into the capture, which is written only after success. The unavailable text is for a
    // composition that yields no GPU texture; the earlier failures give the fixed text of
    // unprepared.
    Output::OutputResult ComposeThroughGraphics(Output::OutputVideoFrameCapture& capture,
                                                const ReplayDecodedVideoFrame& outgoing,
                                                const ReplayDecodedVideoFrame& incoming, double progress,
                                                const Graphics::GraphicsTransitionStart& transition,
                                                std::int64_t elapsed, std::int64_t frame, const wchar_t* unavailable)
    {
        const auto unprepared = []
        {
            return Failed(Output::OutputErrorCode::InvalidState,
                          L"Replay export could not prepare the transition. Try again.");
        };
        // Without a graphics session an export can still run, as long as its frames are Encodable
        // and no items overlap.
        if (graphics_ == nullptr)
        {
            return unprepared();
        }
        // Created at the first frame that needs them and kept for the rest of the file; a file
        // whose frames can all be encoded directly never makes them.
        if (!fromSink_ || !toSink_)
        {
            try
            {
                fromSink_ = graphics_->CreateSourceVideoSink(fromId_, 1);
                toSink_ = graphics_->CreateSourceVideoSink(toId_, 1);
            }
            catch (...)
            {
                return unprepared();
            }
        }
        ReplayFrameStamp stamp;
        stamp.presentationTimeNs = elapsed;
        stamp.sequence = static_cast<std::uint64_t>(frame);
        ReplayFrameStamp from = stamp;
        from.durationNs = std::max<std::int64_t>(outgoing.duration_ns, 0);
        ReplayFrameStamp to = stamp;
        to.durationNs = std::max<std::int64_t>(incoming.duration_ns, 0);
        if (!fromSink_ || !toSink_ || !SubmitReplayDecodedFrame(*fromSink_, outgoing, from, {}) ||
            !SubmitReplayDecodedFrame(*toSink_, incoming, to, {}))
        {
            return unprepared();
        }
        Graphics::GraphicsReplayTransitionFrameRequest request;
        request.streamId = transitionId_;
        request.outgoingSourceId = fromId_;
        request.incomingSourceId = toId_;
        request.width = width_;
        request.height = height_;
        request.progress = progress;
        request.transition = transition;
        request.capabilities.flags = kTransitionCaptureFlags;
        request.capabilities.consumerId = transitionId_;
        request.capabilities.purpose = L"replay-export";
        Graphics::GraphicsOutputVideoFrame composed;
        // A throw leaves an empty frame, which the payload check below turns into the unavailable
        // message.
        try
        {
            composed = graphics_->CaptureReplayTransitionFrame(request);
        }
        catch (...)
        {
            composed = {};
        }
        if (!HasGraphicsOutputGpuTexturePayload(composed))
        {
            return Failed(Output::OutputErrorCode::InvalidState, unavailable);
        }
        capture.format = composed.description;
        capture.gpuTexture = composed.gpuTexture;
        capture.gpuSync = composed.synchronization;
        capture.gpuPixelFormat = composed.texturePixelFormat;
        capture.rowBytes = composed.cpuRowBytes;
        // The lease replaces the recorded frame's lifetime set by Fill, because the capture now
        // shows the composed texture.
        capture.gpuLifetime = std::move(composed.lease);
        return Output::OkOutputResult();
    }

    std::vector<ReplayExportWorkItem> items_;
    std::filesystem::path ffmpeg_;
    std::function<Core::GpuContextLease()> gpuContext_;
    std::uint32_t audioSource_;
    std::uint32_t audioChannels_;
    Graphics::GraphicsSession* graphics_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::int64_t interval_ = 0;
    std::wstring transitionId_;
    std::wstring fromId_;
    std::wstring toId_;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> fromSink_;
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> toSink_;
    ReplayVideoReadState videoRead_;
    ReplayVideoReadState nextVideoRead_;
    ReplayAudioReadState audioReads_[2];
    // Declared after audioReads_ and so destroyed before it, as its read callback uses those
    // states.
    std::unique_ptr<ReplayExportAudio> audio_;
    std::function<bool()> cancelRequested_;
    bool audioKnown_ = false;
    bool eightBitFile_ = false;
    OrvexRuntimeAudioFormatDescriptor audioFormat_{};
    std::size_t currentItem_ = 0;
    // Frames delivered so far, and so the number of the next one. ReadVideo writes it and
    // ReadAudio reads it.
    std::atomic<std::uint64_t> outputFrame_{0};
    mutable std::mutex failureMutex_;
    ReplayResult failure_ = OkReplayResult();
};

// The recording of one file: the export's encoder settings, the picture and sound of
// the provider, its own file only unless the export may overwrite.
Output::FfmpegMuxSessionStartConfig FileRecording(const ReplayExportRequest& request, const ReplayExportPlan& plan,
                                                  std::size_t group, const std::shared_ptr<ExportProvider>& provider,
                                                  const std::filesystem::path& ffmpeg, bool audio)
{
    Output::OutputSessionSnapshot snapshot;
    snapshot.sessionId = L"ReplayExport:" + std::to_wstring(group + 1);
    snapshot.kind = Output::OutputDestinationKind::Recording;
    snapshot.outputPath = plan.paths[group];
    snapshot.recordingFormat = request.format.empty() ? L"mkv" : request.format;
    snapshot.width = plan.width;
    snapshot.height = plan.height;
    snapshot.frameRateNumerator = plan.fpsNumerator;
    snapshot.frameRateDenominator = plan.fpsDenominator;
    snapshot.renderProfile = request.renderProfile;
    // Refers to the snapshot's copy, so the request's profile stays as it was for the next file.
    // Only empty or zero settings get a default here.
    Output::OutputRenderProfileConfig& profile = snapshot.renderProfile;
    if (profile.videoEncoder.empty())
    {
        profile.videoEncoder = L"h264_hardware";
    }
    if (profile.videoBitrateKbps == 0)
    {
        profile.videoBitrateKbps = kDefaultVideoBitrateKbps;
    }
    if (profile.keyframeIntervalSeconds == 0)
    {
        profile.keyframeIntervalSeconds = 1;
    }
    if (audio)
    {
        if (profile.audioEncoder.empty())
        {
            profile.audioEncoder = L"aac";
        }
        // Rate and channel count are set from the recorded format, replacing whatever the profile
        // held.
        profile.audioSampleRate = provider->AudioFormat().sampleRate;
        profile.audioChannels = provider->AudioFormat().channelCount;
        if (profile.audioBitrateKbps == 0)
        {
            profile.audioBitrateKbps = kDefaultAudioBitrateKbps;
        }
    }
    snapshot.recordVideo = true;
    snapshot.recordAudio = audio;
    snapshot.audioEnabled = audio;
    snapshot.overwriteIfFileExists = request.overwrite;

    Output::FfmpegMuxSessionStartConfig start;
    start.snapshot = std::move(snapshot);
    start.ffmpegRuntimeDirectory = ffmpeg;
    start.finite = true;
    // The recording is read from its files: nothing is gained by waiting for the clock.
    start.pacedFinite = false;
    // The callbacks share ownership of the provider, so it lives as long as one of them exists.
    // The byte buffer goes unused because the frames travel as GPU textures.
    start.captureVideoFrame = [provider](std::vector<std::byte>&) { return provider->ReadVideo(); };
    start.acquireGpuContext = [provider] { return provider->GpuContext(); };
    start.interruptRequested = request.cancelRequested;
    if (audio)
    {
        Output::FfmpegMuxAudioInputConfig input;
        input.label = start.snapshot.sessionId + L":Audio";
        input.format = provider->AudioFormat();
        input.reader = [provider](Audio::AudioOutputTapBlock& block) { return provider->ReadAudio(block); };
        start.audioLabel = input.label;
        start.audioFormat = input.format;
        start.primaryAudioReader = input.reader;
        start.audioInputs.push_back(std::move(input));
    }
    return start;
}

} // namespace

// Keeps the message and native error, but the codes narrow: AlreadyExists becomes InvalidState,
// Unsupported becomes Unavailable, and a code without a case becomes Failed.
Output::OutputResult ReplayToOutputResult(const ReplayResult& result)
{
    if (result.Succeeded())
    {
        return Output::OkOutputResult();
    }
    Output::OutputErrorCode code = Output::OutputErrorCode::Failed;
    switch (result.code)
    {
    case ReplayErrorCode::Ok:
        code = Output::OutputErrorCode::None;
        break;
    case ReplayErrorCode::InvalidArgument:
        code = Output::OutputErrorCode::InvalidArgument;
        break;
    case ReplayErrorCode::InvalidState:
    case ReplayErrorCode::AlreadyExists:
        code = Output::OutputErrorCode::InvalidState;
        break;
    case ReplayErrorCode::NotFound:
        code = Output::OutputErrorCode::NotFound;
        break;
    case ReplayErrorCode::Unsupported:
        code = Output::OutputErrorCode::Unavailable;
        break;
    case ReplayErrorCode::Cancelled:
        code = Output::OutputErrorCode::Canceled;
        break;
    default:
        break;
    }
    return Output::MakeOutputResult(code, result.message, {}, result.native_error);
}

// Files are written one after another, and the first failure ends the run. Files finished before
// it stay listed in the result next to the error, and nothing here removes them from disk.
ReplayExportResult RunReplayExport(ReplayExportRequest request, const ReplayExportServices& services)
{
    ReplayExportResult exported;
    exported.result = OkReplayResult();
    if (!services.ffmpegFolder)
    {
        exported.result =
            MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.5141a7cc2bef");
        return exported;
    }
    if (ReplayResult checked = CheckReplayExportRequest(request); checked.Failed())
    {
        exported.result = std::move(checked);
        return exported;
    }
    const ReplayManifestReadResult manifest = ReadReplayBufferManifest(request.sessionFolder / "session.oxrbmanifest");
    if (manifest.result.Failed())
    {
        exported.result = manifest.result;
        return exported;
    }
    ReplayExportPlan plan;
    const ReplayExportRecordedFormat recorded{manifest.manifest.width, manifest.manifest.height,
                                              manifest.manifest.fpsNumerator, manifest.manifest.fpsDenominator};
    if (ReplayResult planned = PlanReplayExport(request, recorded, plan); planned.Failed())
    {
        exported.result = std::move(planned);
        return exported;
    }
    // Zero means the default. The limit is given to each file anew, not to the whole export.
    const std::uint32_t timeout = request.finishTimeoutMilliseconds != 0 ? request.finishTimeoutMilliseconds
                                                                         : kReplayExportDefaultFinishTimeoutMs;
    const std::size_t count = plan.groups.size();
    for (std::size_t group = 0; group < count; ++group)
    {
        if (request.cancelRequested && request.cancelRequested())
        {
            exported.result =
                MakeLocalizedReplayResult(ReplayErrorCode::Cancelled, L"native.ReplayBufferSession.71150f10c355");
            return exported;
        }
        auto provider =
            std::make_shared<ExportProvider>(plan.groups[group].items, *services.ffmpegFolder, services.gpuContext,
                                             plan.fpsNumerator, plan.fpsDenominator, request.audioSource,
                                             request.audioChannels, services.graphics, plan.width, plan.height);
        // Comes before InitializeAudio, which already asks for a cancel at each segment.
        provider->WatchCancel(request.cancelRequested);
        const Output::OutputRenderProfileConfig& profile = request.renderProfile;
        // All three tests must hold. A profile with bt709 for both counts as 8-bit, while
        // smpte2084 as the transfer alone rules it out, and 4:2:0 frames are then redrawn instead
        // of passed through.
        provider->EncodeEightBit(profile.colorSpace != L"bt2020nc" && profile.colorTransfer != L"smpte2084" &&
                                 profile.colorTransfer != L"arib-std-b67");
        if (request.includeAudio)
        {
            if (ReplayResult audio = provider->InitializeAudio(); audio.Failed())
            {
                exported.result = std::move(audio);
                return exported;
            }
        }
        // Sound that was asked for but not found in the recording gives a file without a sound
        // track, not an error.
        const bool audio = request.includeAudio && provider->AudioKnown();
        // The host names a folder that may not exist yet; the file's writer opens the
        // file only. A folder that cannot be made fails at that open.
        std::error_code folderError;
        std::filesystem::create_directories(plan.paths[group].parent_path(), folderError);
        Output::OutputResult ran;
        Output::OutputSessionSnapshot finished;
        // The session lives only inside the try block, so it is destroyed before the outcome is
        // judged, and its snapshot has to be copied out first. When Start fails, the finish is
        // skipped but the snapshot is still taken.
        try
        {
            Output::FfmpegMuxSession session(
                FileRecording(request, plan, group, provider, *services.ffmpegFolder, audio));
            ran = session.Start();
            if (ran.Succeeded())
            {
                ran = session.FinishFinite(std::chrono::milliseconds(timeout));
            }
            finished = session.Snapshot();
        }
        catch (...)
        {
            ran = Output::MakeLocalizedOutputResult(Output::OutputErrorCode::Failed, L"native.b23d2c50980f620f");
        }
        // Asked before ran, because the provider holds the original replay error, while ran is
        // expressed in the narrower output codes.
        if (ReplayResult failure = provider->Failure(); failure.Failed())
        {
            exported.result = std::move(failure);
            return exported;
        }
        if (ran.Failed())
        {
            exported.result = OutputToReplayResult(ran);
            return exported;
        }
        const ReplayExportGroup& source = plan.groups[group];
        // The fields are filled by position, so this list has to keep the member order of
        // ReplayExportFileSnapshot.
        ReplayExportFileSnapshot file{plan.paths[group],
                                      source.eventId,
                                      source.clipId,
                                      source.playlistId,
                                      source.playlistItemId,
                                      finished.videoFramesSubmitted,
                                      finished.audioBlocksSubmitted,
                                      finished.videoBytesSubmitted,
                                      finished.audioBytesSubmitted};
        exported.videoFrames += file.videoFrames;
        exported.audioBlocks += file.audioBlocks;
        exported.videoBytes += file.videoBytes;
        exported.audioBytes += file.audioBytes;
        exported.files.push_back(std::move(file));
        // Called only after a file is complete, counting from 1: with three files the first call
        // says 1 of 3. A failed file is not reported here.
        if (request.progress)
        {
            request.progress(group + 1, count, plan.paths[group]);
        }
    }
    return exported;
}

} // namespace Orvex::Native::Replay
