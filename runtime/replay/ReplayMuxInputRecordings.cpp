/*
 * Records a replay run as one media file per input: each input gets its own ffmpeg mux session,
 * which pulls pictures through a capture callback and sound through tap readers, while a sidecar
 * index notes what was recorded. Start opens the first set of files, Close ends the set and
 * returns its usable segments, and Continue opens the next set on the same timeline, so a caller
 * alternates Close and Continue. One mutex covers the stream, tap and file lists and the kept
 * close failure; slow work such as stopping a mux or calling the audio graph is done on copies
 * outside it. The free functions at the end choose folders, file names and queue sizes and
 * translate mux results into replay results.
 */
#include "runtime/replay/ReplayMuxInputRecordings.h"

#include "foundation/platform/TimeFacts.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/FfmpegMuxSession.h"
#include "runtime/replay/ReplayAudioSelection.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/replay/ReplayRecordingProfile.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

// One sixtieth of a second, used when the configured frame rate gives no usable interval.
constexpr std::int64_t kFallbackFrameInterval = 16'666'667;
constexpr std::uint32_t kRecordingDisplayKind = 7;
constexpr std::uint64_t kRecordingCaptureFlags = 0x11;
constexpr std::wstring_view kRecordingPurpose = L"replay-recording";
// Ten seconds, the longest a capture waits for the GPU to finish one frame.
constexpr std::uint64_t kPublicationWaitNanoseconds = 10'000'000'000;

// What every recording of one segment set shares.
struct ReplaySetPlan
{
    // Filled once by StartSet and only read by StartStream, so every file of the set has the same
    // start time, frame interval and encoder profile.
    std::filesystem::path ffmpegFolder;
    std::int64_t frameInterval = 0;
    std::int64_t startTime = 0;
    // Empty unless a replay buffer records audio; otherwise the primary bus, then the secondary if
    // one is set.
    std::vector<std::uint32_t> masterBuses;
    Output::OutputRenderProfileConfig profile;
};

// One input's recording of the current segment. The mux session is declared last, so
// it stops calling into the rest of the recording before that goes.
struct RecordingStream
{
    std::uint32_t slot = 0;
    Graphics::DisplayFeedDescriptor feed;
    std::filesystem::path mediaPath;
    std::wstring captureId;
    std::shared_ptr<ReplayBufferSidecarIndexWriter> indexWriter;
    // Gives both the timestamps of the pictures and, in Close, the segment's start, end and frame
    // count.
    ReplayRecordingFrameClock clock;
    // Both audio providers hold pointers to this counter and the dropped one below, so the numbers
    // are sums over the input's own track and the master track.
    std::atomic<std::uint64_t> audioBlocks{0};
    std::atomic<std::uint64_t> droppedFrames{0};
    std::atomic<std::uint64_t> droppedAudioBlocks{0};
    std::shared_ptr<ReplayRecordingAudioProvider> configuredAudio;
    std::shared_ptr<ReplayRecordingAudioProvider> masterAudio;
    std::unique_ptr<Output::FfmpegMuxSession> mux;
};

// Asks the graphics session for one picture and turns it into the mux's capture form. Failure is
// told through the result field: no session gives Unavailable, an exception from the capture gives
// Failed, an invalid or empty frame gives NotFound, and a frame the GPU does not finish in time
// gives TimedOut. Timestamps and owner are left for CaptureVideo to fill.
Output::OutputVideoFrameCapture GraphicsFrame(Graphics::GraphicsSession* graphics,
                                              const Graphics::DisplayFeedDescriptor& feed, const std::wstring& label,
                                              std::uint32_t width, std::uint32_t height)
{
    Output::OutputVideoFrameCapture capture;
    if (graphics == nullptr)
    {
        capture.result = Output::MakeOutputResult(Output::OutputErrorCode::Unavailable, L"No picture.");
        return capture;
    }
    Graphics::GraphicsOutputFrameRequest request;
    request.streamId = label;
    request.requesterId = label;
    request.requesterArea = std::wstring(kRecordingPurpose);
    request.feed = feed;
    request.displayKind = kRecordingDisplayKind;
    request.width = width;
    request.height = height;
    request.canvasCoverage = 1.0;
    request.pixelFormat = 0;
    request.capabilities.flags = kRecordingCaptureFlags;
    Graphics::GraphicsOutputVideoFrame frame;
    try
    {
        frame = graphics->CaptureOutputFrame(request);
    }
    catch (...)
    {
        capture.result = Output::MakeOutputResult(Output::OutputErrorCode::Failed, L"No picture.");
        return capture;
    }
    if (!frame.valid || frame.storage == Graphics::GraphicsOutputFrameStorage::None)
    {
        capture.result = Output::MakeOutputResult(Output::OutputErrorCode::NotFound, L"No picture.");
        return capture;
    }
    capture.format = frame.description;
    capture.gpuPixelFormat = frame.texturePixelFormat;
    capture.rowBytes = frame.cpuRowBytes;
    if (!frame.cpuPixels.empty())
    {
        // The pixels are copied because the graphics frame is local and goes away on return.
        const auto* bytes = reinterpret_cast<const std::byte*>(frame.cpuPixels.data());
        capture.pixels.assign(bytes, bytes + frame.cpuPixels.size());
    }
    // Decided by whether pixels were copied, not by the storage the graphics session reported: a
    // frame that carries both pixels and a texture is treated as a CPU frame and skips the GPU
    // wait below.
    capture.storage = capture.pixels.empty() ? Output::OutputCaptureGpuTexture : Output::OutputCaptureCpuPixels;
    capture.gpuTexture = frame.gpuTexture;
    capture.gpuSync = frame.synchronization;
    // The lease travels with the capture, so the texture stays held until the mux lets go of the
    // frame.
    capture.gpuLifetime = std::move(frame.lease);
    // The frame is handed on once its render has finished, so a recording waits for a
    // slow GPU here instead of filling the encoder with frames it cannot convert yet.
    if (capture.storage == Output::OutputCaptureGpuTexture &&
        capture.gpuTexture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        // The surface id is the low 32 bits of the handle: 0x0000000500000012 looks up surface
        // 0x12.
        const std::shared_ptr<Platform::Gpu::Surface> surface =
            Platform::Gpu::Surface::Lookup(static_cast<std::uint32_t>(capture.gpuTexture.handle & 0xFFFFFFFFu));
        // A surface that can no longer be found is reported the same way as one that was not
        // published in time.
        if (!surface || !surface->WaitForPublication(capture.gpuSync.waitValue, kPublicationWaitNanoseconds))
        {
            // A fresh capture is returned so that the texture and its lease are released here with
            // the old one, not passed on with a failure.
            Output::OutputVideoFrameCapture late;
            late.result = Output::MakeOutputResult(Output::OutputErrorCode::TimedOut, L"No picture.");
            return late;
        }
    }
    return capture;
}

// Wraps a nanosecond count as a media time in units of one 1,000,000,000th of a second; the first
// field is the size of the structure.
OrvexRuntimeMediaTime Nanoseconds(std::int64_t value) noexcept
{
    return {sizeof(OrvexRuntimeMediaTime), 0, value, 1, 1'000'000'000, 0, 0};
}

// The set that is currently recording lives in streams_, while taps_ and files_ collect over the
// whole run and are cleared only by Start.
class MuxInputRecordings final : public ReplayInputRecordings
{
public:
    explicit MuxInputRecordings(ReplayMuxRecordingsConfig config) : config_(std::move(config)) {}

    ~MuxInputRecordings() override { Close(5000); }

    // Begins a new run and forgets the taps, files and close failure of the one before. The
    // counters are kept by pointer and written from the mux callbacks, so they must outlive the
    // recordings.
    ReplayResult Start(const ReplayBufferConfig& config, const std::vector<ReplayCaptureInputSlot>& inputs,
                       const std::filesystem::path& sessionFolder, ReplayCaptureCounters& counters) override
    {
        {
            std::lock_guard lock(mutex_);
            run_ = config;
            inputs_ = inputs;
            folder_ = sessionFolder;
            counters_ = &counters;
            taps_.clear();
            files_.clear();
            closeFailure_ = OkReplayResult();
        }
        // Called after the lock is released, because StartStream takes the same non-recursive
        // mutex.
        ReplayResult started = StartSet();
        if (started.Failed())
        {
            // Some inputs may already be recording when a later one fails, so the whole set is
            // ended; the segments Close returns are dropped, as the caller gets only the start
            // failure.
            Close(5000);
        }
        return started;
    }

    // Works on a copy of the bindings so that the mutex is not held while the audio graph is
    // called. Without a graph there is nothing to register and the call succeeds.
    ReplayResult RegisterAudioTaps() override
    {
        if (config_.audioGraph == nullptr)
        {
            return OkReplayResult();
        }
        std::vector<ReplayAudioCaptureTapBinding> taps;
        {
            std::lock_guard lock(mutex_);
            taps = taps_;
        }
        RegisterReplayAudioTapsOfPresentInputs(*config_.audioGraph, taps);
        return OkReplayResult();
    }

    void RefreshAudioTaps() noexcept override
    {
        if (config_.audioGraph == nullptr)
        {
            return;
        }
        std::vector<ReplayAudioCaptureTapBinding> taps;
        // Locking and copying the list can throw, and this method must not; on failure this
        // refresh is skipped and the bindings stay listed for the next one.
        try
        {
            std::lock_guard lock(mutex_);
            taps = taps_;
        }
        catch (...)
        {
            return;
        }
        RefreshReplayInputTaps(*config_.audioGraph, taps);
    }

    // Takes the taps out of the audio graph but leaves taps_ as it is, so the same bindings can be
    // registered again later in the run.
    void RemoveAudioTaps() noexcept override
    {
        if (config_.audioGraph == nullptr)
        {
            return;
        }
        std::vector<ReplayAudioCaptureTapBinding> taps;
        try
        {
            std::lock_guard lock(mutex_);
            taps = taps_;
        }
        catch (...)
        {
            return;
        }
        RemoveReplayAudioTaps(*config_.audioGraph, taps);
    }

    // Ends the current set and returns a segment for each file that holds something. The timeout
    // is handed to each mux in turn, not shared, so a set of four inputs closed with 5000 may take
    // about four times that. With no set open it returns an empty list.
    std::vector<ReplayBufferSegmentSnapshot> Close(std::uint32_t timeoutMilliseconds) noexcept override
    {
        std::vector<std::unique_ptr<RecordingStream>> streams;
        std::vector<ReplayBufferSegmentSnapshot> closed;
        try
        {
            {
                std::lock_guard lock(mutex_);
                // Swapping the list out lets Live answer, with no recordings, while the muxes are
                // stopping, and makes a second Close find nothing to do.
                streams.swap(streams_);
            }
            for (const std::unique_ptr<RecordingStream>& stream : streams)
            {
                ReplayResult failure;
                try
                {
                    if (stream->mux)
                    {
                        const Output::OutputResult stopped =
                            stream->mux->Stop(std::chrono::milliseconds(timeoutMilliseconds), 0);
                        failure = OutputToReplayResult(stopped);
                    }
                }
                catch (...)
                {
                    // One mux that throws must not keep the remaining streams from being stopped
                    // and reported.
                    failure = MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.77462032c97c9ab3");
                }
                // Closed only after the mux has stopped, since the picture and audio callbacks
                // append to this index until then.
                if (stream->indexWriter)
                {
                    stream->indexWriter->CloseNoThrow();
                    stream->indexWriter.reset();
                }
                ReplayBufferSegmentSnapshot segment;
                segment.path = stream->mediaPath;
                std::error_code error;
                if (std::filesystem::is_regular_file(stream->mediaPath, error))
                {
                    const std::uintmax_t size = std::filesystem::file_size(stream->mediaPath, error);
                    // A size that cannot be read counts as 0, which leaves the segment out below.
                    segment.sizeBytes = error ? 0 : static_cast<std::uint64_t>(size);
                }
                segment.videoFrames = stream->clock.nextFrame.load();
                segment.startTime = stream->clock.baseTime;
                // The end follows from the count of frames: a base of 16,666,667 with 600 frames
                // of 16,666,667 ns ends at 10,016,666,867.
                segment.endTime = stream->clock.baseTime +
                                  static_cast<std::int64_t>(segment.videoFrames) * stream->clock.frameInterval;
                segment.audioBlocks = stream->audioBlocks.load();
                segment.inputSlots = {stream->slot};
                // A file without bytes or without frames is no segment to replay, so it is not
                // returned; its path still stays in MediaFiles.
                if (!segment.path.empty() && segment.sizeBytes != 0 && segment.videoFrames != 0)
                {
                    closed.push_back(std::move(segment));
                }
                std::lock_guard lock(mutex_);
                // Only the first failure is kept until CloseFailure collects it; later ones of the
                // same or a following Close are dropped.
                if (failure.Failed() && closeFailure_.Succeeded())
                {
                    closeFailure_ = std::move(failure);
                }
            }
        }
        catch (...)
        {
        }
        // Reached after a caught exception too: streams not yet handled are released here, and the
        // segments gathered so far are still returned.
        streams.clear();
        return closed;
    }

    // Hands over the kept failure and resets it, so each failure is reported once and a second
    // call returns success.
    ReplayResult CloseFailure() noexcept override
    {
        try
        {
            std::lock_guard lock(mutex_);
            ReplayResult failure = std::move(closeFailure_);
            closeFailure_ = OkReplayResult();
            return failure;
        }
        catch (...)
        {
            return OkReplayResult();
        }
    }

    // Opens the next set with the run's settings and inputs. It does not end the previous set, so
    // Close has to come first. Unlike Start it does not clean up after a failure: inputs that did
    // start stay in streams_ until the next Close.
    ReplayResult Continue() override { return StartSet(); }

    // Copies the numbers out under the lock, so the caller holds no reference to a stream that
    // Close may release. The counters keep moving meanwhile, so frames and audio blocks may be
    // from slightly different moments.
    std::vector<ReplayLiveRecording> Live() const override
    {
        std::lock_guard lock(mutex_);
        std::vector<ReplayLiveRecording> live;
        live.reserve(streams_.size());
        for (const std::unique_ptr<RecordingStream>& stream : streams_)
        {
            ReplayLiveRecording recording;
            recording.slot = stream->slot;
            recording.mediaPath = stream->mediaPath;
            recording.startTime = stream->clock.baseTime;
            recording.frameInterval = stream->clock.frameInterval;
            recording.videoFrames = stream->clock.nextFrame.load();
            recording.audioBlocks = stream->audioBlocks.load();
            recording.droppedFrames = stream->droppedFrames.load();
            recording.droppedAudioBlocks = stream->droppedAudioBlocks.load();
            live.push_back(std::move(recording));
        }
        return live;
    }

    // Lists the files of every set since Start, not just the current one.
    std::vector<std::filesystem::path> MediaFiles() const override
    {
        std::lock_guard lock(mutex_);
        return files_;
    }

private:
    ReplayResult StartSet();
    ReplayResult StartStream(const ReplayCaptureInputSlot& input, const ReplaySetPlan& plan);
    Output::OutputVideoFrameCapture CaptureVideo(RecordingStream& stream);

    ReplayMuxRecordingsConfig config_;
    ReplayBufferConfig run_;
    std::vector<ReplayCaptureInputSlot> inputs_;
    std::filesystem::path folder_;
    // Not owned; null until the first Start.
    ReplayCaptureCounters* counters_ = nullptr;

    mutable std::mutex mutex_;
    // Held by pointer because the mux callback and the audio providers keep addresses into each
    // stream, which must not move when the vector grows.
    std::vector<std::unique_ptr<RecordingStream>> streams_;
    std::vector<ReplayAudioCaptureTapBinding> taps_;
    std::vector<std::filesystem::path> files_;
    ReplayResult closeFailure_;
};

// Checks dependencies, inputs and master buses before any stream is started, so a bad setting
// leaves nothing running. Streams then start in input order, and the first failure ends the loop
// with the earlier ones still recording.
ReplayResult MuxInputRecordings::StartSet()
{
    const std::optional<Output::OutputDependencySnapshot> dependencies =
        config_.dependencies ? config_.dependencies() : std::nullopt;
    if (!dependencies)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.0f76b42f0eb46233");
    }
    if (!dependencies->ffmpegAvailable || dependencies->ffmpegPath.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.ReplayBufferSession.82af0e77900b");
    }
    ReplaySetPlan plan;
    plan.ffmpegFolder = dependencies->ffmpegPath;
    // The interval must be positive or the timeline would not advance, so an exception and a zero
    // or negative result both lead to the fallback.
    try
    {
        plan.frameInterval = Graphics::FrameIntervalNanoseconds(run_.fpsNumerator, run_.fpsDenominator);
    }
    catch (const std::exception&)
    {
        plan.frameInterval = 0;
    }
    if (plan.frameInterval <= 0)
    {
        plan.frameInterval = kFallbackFrameInterval;
    }
    if (inputs_.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.c2d1e7dc39098e83");
    }
    // Only a replay buffer has a master track. The primary bus is required; the secondary is
    // optional, but one that cannot be parsed or repeats the primary fails the start.
    if (run_.kind == kReplayBufferKind && run_.recordAudio)
    {
        std::uint32_t primary = 0;
        if (!TryParseReplayAudioBusSelection(run_.settings.masterAudioPrimaryBus, primary))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                             L"native.ReplayBufferSession.748734340ac0");
        }
        plan.masterBuses.push_back(primary);
        if (!run_.settings.masterAudioSecondaryBus.empty())
        {
            std::uint32_t secondary = 0;
            if (!TryParseReplayAudioBusSelection(run_.settings.masterAudioSecondaryBus, secondary) ||
                secondary == primary)
            {
                return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                                 L"native.ReplayBufferSession.d0708511b23e");
            }
            plan.masterBuses.push_back(secondary);
        }
    }
    plan.profile = ResolveReplayRecordedGpuProfile(run_.renderProfile, run_.width, run_.height, run_.fpsNumerator,
                                                   run_.fpsDenominator, run_.quality, run_.useLayoutSettings,
                                                   run_.kind == kReplayBufferKind);
    // The encoder's real-time preset (ultrafast, zero latency, no B-frames) keeps each
    // frame's packet close behind it, as a recording that runs for hours needs.
    plan.profile.videoEncoderPreset = L"realtime";
    // A new set continues the timeline of the one before.
    const std::int64_t latest = counters_ != nullptr ? counters_->latestCapturedTime.load() : 0;
    // One interval past the latest captured time. At 60 frames a second, a latest time of 0 starts
    // the set at 16,666,667, and 10,016,666,867 starts it at 10,033,333,534. If the sum would
    // overflow, the timeline begins again at one interval.
    plan.startTime = latest > std::numeric_limits<std::int64_t>::max() - plan.frameInterval
                         ? plan.frameInterval
                         : latest + plan.frameInterval;
    for (const ReplayCaptureInputSlot& input : inputs_)
    {
        if (ReplayResult started = StartStream(input, plan); started.Failed())
        {
            return started;
        }
    }
    return OkReplayResult();
}

// Builds one input's recording in the order its parts depend on each other: folder, index, audio
// bindings, providers, then the mux that calls them all. The stream joins streams_ only once its
// mux runs; on an earlier return it is destroyed here.
ReplayResult MuxInputRecordings::StartStream(const ReplayCaptureInputSlot& input, const ReplaySetPlan& plan)
{
    const bool replayBuffer = run_.kind == kReplayBufferKind;
    auto stream = std::make_unique<RecordingStream>();
    stream->slot = input.slot;
    stream->feed = input.visualFeed;
    stream->clock.baseTime = plan.startTime;
    stream->clock.frameInterval = plan.frameInterval;

    const std::filesystem::path inputFolder = ReplayRecordingInputFolder(run_.kind, folder_, input);
    const auto now = std::chrono::system_clock::now();
    const std::int64_t unixMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    Platform::Foundation::LocalCalendarTime local;
    if (!Platform::Foundation::TryGetLocalCalendarTime(local))
    {
        // Without a local time the name is built from the default calendar value; the milliseconds
        // and the slot still go into it.
        local = Platform::Foundation::LocalCalendarTime{};
    }
    stream->mediaPath =
        inputFolder /
        ReplayRecordingFileName(run_.kind, local, static_cast<std::uint32_t>(unixMilliseconds % 1000), input.slot);
    stream->captureId = ReplayRecordingCaptureId(run_.sessionName, input.slot);

    std::error_code error;
    // A folder that already exists is no error, so later sets reuse it.
    std::filesystem::create_directories(inputFolder, error);
    if (error)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.ReplayBufferSession.5005667fce3a",
                                         {}, static_cast<std::uint32_t>(error.value()));
    }
    // Index files left beside the same media path are removed first, so old entries do not mix
    // with the new recording, which overwrites the media file as well.
    ReplayBufferSidecarIndexWriter::DeleteIndexes(stream->mediaPath);
    stream->indexWriter = ReplayBufferSidecarIndexWriter::Open(stream->mediaPath);
    if (!stream->indexWriter)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.81fa62875f33b25f");
    }

    std::vector<ReplayAudioCaptureTapBinding> configuredBindings;
    std::vector<ReplayAudioCaptureTapBinding> masterBindings;
    {
        // The tap list is shared with the register, refresh and remove calls, so it is extended
        // under the lock.
        std::lock_guard lock(mutex_);
        if (run_.recordAudio)
        {
            AppendReplayTapBindings(input.audioRoute, stream->captureId, L"Configured", input.slot, configuredBindings,
                                    taps_);
            if (replayBuffer && configuredBindings.empty() && !plan.masterBuses.empty())
            {
                // The input's own track is in every file of the run; without a sound of
                // its own it records silence timed by the first master bus.
                ReplayAudioCaptureTapBinding pacer{
                    stream->captureId + L":Configured", L"", plan.masterBuses.front(), input.slot, kReplayBusTap, true};
                // The capture id is made from session name and slot, not from the set, so a later
                // set produces the same tap id again; the check keeps it in the run's list once.
                // The stream's own binding is added either way.
                if (std::none_of(taps_.begin(), taps_.end(),
                                 [&](const ReplayAudioCaptureTapBinding& b) { return b.tapId == pacer.tapId; }))
                {
                    taps_.push_back(pacer);
                }
                configuredBindings.push_back(std::move(pacer));
            }
            if (replayBuffer)
            {
                for (std::size_t j = 0; j < plan.masterBuses.size(); ++j)
                {
                    ReplayCaptureAudioRoute bus;
                    bus.routeKind = 2;
                    bus.busIndex = plan.masterBuses[j];
                    // The labels count from 1: the first bus becomes Master1, the second Master2.
                    AppendReplayTapBindings(bus, stream->captureId, L"Master" + std::to_wstring(j + 1), input.slot,
                                            masterBindings, taps_);
                }
            }
        }
    }
    // A configured reader takes the place of the audio graph as the source of all blocks.
    const ReplayTapReader reader =
        config_.tapReader ? config_.tapReader : ReplayAudioGraphTapReader(config_.audioGraph);
    const bool configuredSeparate = false;
    stream->configuredAudio = std::make_shared<ReplayRecordingAudioProvider>(
        reader, configuredBindings, stream->indexWriter, &stream->audioBlocks, &stream->droppedAudioBlocks,
        configuredSeparate);
    if (replayBuffer)
    {
        stream->masterAudio = std::make_shared<ReplayRecordingAudioProvider>(
            reader, masterBindings, stream->indexWriter, &stream->audioBlocks, &stream->droppedAudioBlocks, true);
    }
    // A replay buffer that records audio has both tracks even if the input is silent, so all its
    // files have the same layout. Any other recording gets audio only if its input has at least
    // one binding.
    const bool hasAudio = run_.recordAudio && (replayBuffer || !configuredBindings.empty());

    Output::OutputSessionSnapshot snapshot;
    snapshot.sessionId = stream->captureId;
    snapshot.kind = Output::OutputDestinationKind::Recording;
    snapshot.outputPath = stream->mediaPath;
    snapshot.recordingFormat = replayBuffer ? L"avi" : L"mp4";
    snapshot.width = run_.width;
    snapshot.height = run_.height;
    snapshot.frameRateNumerator = run_.fpsNumerator;
    snapshot.frameRateDenominator = run_.fpsDenominator;
    snapshot.renderProfile = plan.profile;
    snapshot.recordVideo = true;
    snapshot.recordAudio = hasAudio;
    snapshot.audioEnabled = hasAudio;
    // Every track keeps the channels of its provider: two master buses are two pairs.
    snapshot.audioDeliveryMode = Output::OutputAudioDeliveryMode::InterleavedTracks;
    snapshot.overwriteIfFileExists = true;
    snapshot.delayBufferMaxPackets = ReplayRecordingQueueCapacity(run_.kind, run_.recordingBufferSeconds,
                                                                  run_.fpsNumerator, run_.fpsDenominator, hasAudio);
    if (!replayBuffer)
    {
        // Has ffmpeg shift timestamps so that none in the file is negative.
        snapshot.customMuxerArgumentList = {L"-avoid_negative_ts", L"make_non_negative"};
    }

    Output::FfmpegMuxSessionStartConfig start;
    start.snapshot = std::move(snapshot);
    start.ffmpegRuntimeDirectory = plan.ffmpegFolder;
    start.finite = true;
    // A plain pointer is enough: the stream keeps its heap address when it moves into streams_,
    // and its mux is destroyed before the other members.
    RecordingStream* recording = stream.get();
    start.captureVideoFrame = [this, recording](std::vector<std::byte>&) { return CaptureVideo(*recording); };
    Graphics::GraphicsSession* graphics = config_.graphics;
    // The default lease function copies the graphics pointer and returns an empty lease when there
    // is none.
    start.acquireGpuContext =
        config_.gpuContext
            ? config_.gpuContext
            : std::function<Core::GpuContextLease()>(
                  [graphics]
                  { return graphics != nullptr ? graphics->AcquireNativeGpuContext() : Core::GpuContextLease{}; });
    if (hasAudio)
    {
        ReplayCaptureCounters* counters = counters_;
        const auto addTrack =
            [&](std::uint32_t track, std::wstring_view label, std::shared_ptr<ReplayRecordingAudioProvider> provider)
        {
            Output::FfmpegMuxAudioInputConfig audio;
            audio.trackNumber = track;
            audio.label = stream->captureId + L":" + std::wstring(label);
            audio.format = ReplayRecordingTrackFormat(provider->Channels());
            // The reader shares ownership of its provider, so the provider lasts as long as the
            // mux keeps the reader. Only delivered blocks are counted, and both tracks add to the
            // same total.
            audio.reader = [provider, counters](Audio::AudioOutputTapBlock& block)
            {
                if (!provider || !provider->Read(block))
                {
                    return false;
                }
                if (counters != nullptr)
                {
                    counters->capturedAudioBlocks.fetch_add(1);
                }
                return true;
            };
            start.audioInputs.push_back(std::move(audio));
        };
        // The input's own track must be added first: it is track 1, and the front entry also fills
        // the single-track fields below.
        addTrack(1, L"ConfiguredAudio", stream->configuredAudio);
        if (replayBuffer)
        {
            addTrack(2, L"MasterAudio", stream->masterAudio);
        }
        start.audioLabel = start.audioInputs.front().label;
        start.audioFormat = start.audioInputs.front().format;
        start.primaryAudioReader = start.audioInputs.front().reader;
    }

    {
        std::lock_guard lock(mutex_);
        // Noted before the mux starts, so a file left by a failed start is still listed in
        // MediaFiles.
        files_.push_back(stream->mediaPath);
    }
    Output::OutputResult started;
    try
    {
        stream->mux = std::make_unique<Output::FfmpegMuxSession>(std::move(start));
        // From here the mux may call back before the stream is in streams_, so everything the
        // callbacks use is set up above.
        started = stream->mux->Start();
    }
    catch (...)
    {
        started = Output::MakeLocalizedOutputResult(Output::OutputErrorCode::Failed, L"native.b23d2c50980f620f");
    }
    if (started.Failed())
    {
        // The mux goes first, while the index and the providers its callbacks use still exist.
        stream->mux.reset();
        return OutputToReplayResult(started);
    }
    std::lock_guard lock(mutex_);
    streams_.push_back(std::move(stream));
    return OkReplayResult();
}

// The mux's picture callback: takes the next place on the stream's clock, fetches a picture for it
// and stamps it. The times come from the clock, not from when the picture was rendered, so they
// stay evenly spaced.
Output::OutputVideoFrameCapture MuxInputRecordings::CaptureVideo(RecordingStream& stream)
{
    // Taken before the picture is known to exist, so a dropped picture leaves a gap in the
    // timeline instead of moving later ones forward.
    const std::uint64_t index = stream.clock.Take();
    const std::int64_t pts = stream.clock.PresentationTime(index);
    Output::OutputVideoFrameCapture frame =
        config_.captureFrame ? config_.captureFrame(stream.feed, stream.captureId, run_.width, run_.height)
                             : GraphicsFrame(config_.graphics, stream.feed, stream.captureId, run_.width, run_.height);
    // Whatever the cause, the mux is given NotFound with a message naming the input; the original
    // result is not passed on.
    if (frame.result.Failed() || frame.storage == Output::OutputCaptureNoFrame)
    {
        stream.droppedFrames.fetch_add(1);
        Output::OutputVideoFrameCapture failed;
        failed.ownerId = stream.captureId;
        failed.result = Output::MakeOutputResult(Output::OutputErrorCode::NotFound,
                                                 L"Replay Input " + std::to_wstring(stream.slot) +
                                                     L" is not available. Select an available scene for this "
                                                     L"input in Replay Settings.",
                                                 stream.captureId);
        return failed;
    }
    // Result, owner and times are overwritten, so a configured capture function needs to supply
    // only the picture.
    frame.result = Output::OkOutputResult();
    frame.ownerId = stream.captureId;
    frame.presentationTime = Nanoseconds(pts);
    frame.duration = Nanoseconds(stream.clock.frameInterval);
    if (counters_ != nullptr)
    {
        counters_->capturedVideoFrames.fetch_add(1);
        counters_->RecordSpan(pts, pts + stream.clock.frameInterval);
    }
    if (stream.indexWriter)
    {
        // Only delivered pictures are indexed, under the time of their own place, so a dropped one
        // has no entry.
        stream.indexWriter->AppendVideo(stream.clock.IndexTime(index));
    }
    return frame;
}

} // namespace

// The factory can be called repeatedly: each call copies the configuration into a new object. The
// graph and graphics pointers in it are shared by all of them and must outlive them.
ReplayInputRecordingsFactory MakeReplayMuxInputRecordingsFactory(ReplayMuxRecordingsConfig config)
{
    return [config = std::move(config)]() -> std::unique_ptr<ReplayInputRecordings>
    { return std::make_unique<MuxInputRecordings>(config); };
}

// Several mux codes fold into one replay code, so the mapping cannot be reversed. Unsupported
// becomes InvalidArgument while Unavailable becomes Unsupported, and a mux stop that times out
// shows up as InvalidState.
ReplayResult OutputToReplayResult(const Output::OutputResult& output)
{
    if (output.Succeeded())
    {
        return OkReplayResult();
    }
    ReplayErrorCode code = ReplayErrorCode::OperationFailed;
    switch (output.code)
    {
    case Output::OutputErrorCode::InvalidArgument:
    case Output::OutputErrorCode::Unsupported:
        code = ReplayErrorCode::InvalidArgument;
        break;
    case Output::OutputErrorCode::InvalidState:
    case Output::OutputErrorCode::TimedOut:
        code = ReplayErrorCode::InvalidState;
        break;
    case Output::OutputErrorCode::NotFound:
        code = ReplayErrorCode::NotFound;
        break;
    case Output::OutputErrorCode::Unavailable:
        code = ReplayErrorCode::Unsupported;
        break;
    case Output::OutputErrorCode::Canceled:
        code = ReplayErrorCode::Cancelled;
        break;
    default:
        code = ReplayErrorCode::OperationFailed;
        break;
    }
    ReplayResult result = MakeReplayResult(code, output.message);
    result.native_error = output.nativeError;
    // The localization key belongs to the mux's own text, so it is carried over only if that text
    // came through unchanged.
    if (result.message == output.message)
    {
        result.message_key = output.localizationKey;
    }
    return result;
}

// Outside a replay buffer, slot 0 records straight into the session folder and slot 3 into
// input_03. Numbers are capped at 99, so slot 120 shares input_99 and is told apart by the slot in
// its file name.
std::filesystem::path ReplayRecordingInputFolder(std::uint32_t kind, const std::filesystem::path& sessionFolder,
                                                 const ReplayCaptureInputSlot& input)
{
    if (kind == kReplayBufferKind)
    {
        return ReplayInputStorageDirectory(sessionFolder, input.storageFolder, input.slot);
    }
    if (input.slot == 0)
    {
        return sessionFolder;
    }
    char name[16];
    std::snprintf(name, sizeof(name), "input_%02u", input.slot > 99 ? 99u : input.slot);
    return sessionFolder / name;
}

// Milliseconds and slot close the name: 7 ms and slot 3 end it in -007-3. Slot 0 is written as 1,
// the same as slot 1, so the folder has to separate those two.
std::wstring ReplayRecordingFileName(std::uint32_t kind, const Platform::Foundation::LocalCalendarTime& time,
                                     std::uint32_t milliseconds, std::uint32_t slot)
{
    wchar_t stamp[64];
    std::swprintf(stamp, std::size(stamp), L"stream-%04d%02d%02d-%02d%02d%02d-%03u-%u", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, milliseconds % 1000, slot == 0 ? 1u : slot);
    return std::wstring(stamp) + (kind == kReplayBufferKind ? L".avi" : L".mp4");
}

// Sizes the mux queue to hold the given seconds of packets plus 128 spare, which is also the
// result for zero seconds. Ten seconds at 30000/1001 with replay buffer audio give 10 * (30 + 400)
// + 128 = 4428, without audio 428.
std::uint64_t ReplayRecordingQueueCapacity(std::uint32_t kind, std::uint32_t bufferSeconds, std::uint32_t fpsNumerator,
                                           std::uint32_t fpsDenominator, bool hasAudio)
{
    const std::uint64_t denominator = fpsDenominator == 0 ? 1 : fpsDenominator;
    // Rounds up, so 29.97 frames a second count as 30 and the queue is not a little short.
    const std::uint64_t framesPerSecond = (fpsNumerator + denominator - 1) / denominator;
    const std::uint64_t audioPackets = hasAudio ? (kind == kReplayBufferKind ? 400 : 200) : 0;
    // With the largest seconds and frame rate the product passes 64 bits, so it is computed in 128
    // and then capped at 4,294,967,295.
    const unsigned __int128 packets =
        static_cast<unsigned __int128>(bufferSeconds) * (framesPerSecond + audioPackets) + 128;
    return static_cast<std::uint64_t>(std::min<unsigned __int128>(packets, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace Orvex::Native::Replay
