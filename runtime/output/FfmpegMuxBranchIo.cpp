// How a mux session's writer talks to its destination: opening it through the FFmpeg
// muxer, writing one item (cut at a broadcast cutoff), splitting a recording into
// chunk and part files, watching free space, and bounding every blocking call by a
// deadline and an interrupt check.

#include "runtime/core/persistence/RecordingFileCatalog.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/output/FfmpegMuxSessionState.h"
#include "runtime/output/MuxDestinationOptions.h"
#include "runtime/output/MuxRollover.h"
#include "runtime/output/MuxSessionRules.h"
#include "runtime/output/RecordingPaths.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace Orvex::Native::Output
{

namespace
{

using State = FfmpegMuxSession::State;
using Branch = State::Branch;

// The time allowed for one packet write, for a file as for a network destination. AttemptTimeoutMs
// also uses it for opening a file and for network calls made once the muxer is open.
constexpr std::int64_t WriteTimeoutMs = 3000;
constexpr std::int64_t NsPerMs = 1'000'000;

OutputResult LowDiskSpace()
{
    return MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"output.recording.lowDiskSpace");
}

// Packets can carry times earlier than the first item of the file, and these are clamped to the
// start. With firstPtsNs at 1,000 ms, a decode time of 980 ms gives -20 ms and is written as 0.
std::int64_t ZeroBelowOne(std::int64_t value) noexcept
{
    return value < 1 ? 0 : value;
}

} // namespace

// Decides whether the branch creates its folder, watches free space and registers its file in the
// catalog. A finite session does none of this, even when it writes to a file.
bool Branch::IsRecordingBranch() const
{
    return !state.config.finite && (isBackup || state.config.snapshot.kind == OutputDestinationKind::Recording);
}

// The result depends on the phase: a network branch gets a connect or listen timeout only while
// muxSession is still empty. After Open has stored the session, the same call returns the shorter,
// fixed write timeout.
std::int64_t Branch::AttemptTimeoutMs() const
{
    const OutputSessionSnapshot& s = state.config.snapshot;
    if (!isNetwork || muxSession)
    {
        return WriteTimeoutMs;
    }
    if (s.kind == OutputDestinationKind::TcpMpegTs && s.networkMode == 2)
    {
        return s.networkListenTimeoutMs;
    }
    return EffectiveConnectTimeoutMs(s);
}

// Looks at the stop deadline on every poll rather than relying on the value stored when the call
// began. A network write already blocked when the broadcast starts closing therefore switches to
// the stop deadline at once.
std::int64_t Branch::EffectiveIoDeadline() const
{
    const std::int64_t stopDeadline = state.stopDeadlineNs;
    if (isNetwork && muxSession && state.ClosingBroadcast() && stopDeadline != 0)
    {
        return stopDeadline;
    }
    return ioDeadlineNs;
}

// Sets the deadline that ShouldInterruptIo checks, so it has to run before the blocking call it is
// meant to bound. A stop deadline of 0 means none has been set, and the timeout then counts from
// now.
void Branch::BeginIoAttempt(bool finalizing)
{
    const OutputSessionSnapshot& s = state.config.snapshot;
    const std::int64_t now = MuxSteadyNowNs();
    const std::int64_t stopDeadline = state.stopDeadlineNs;
    const bool rtmp =
        s.kind == OutputDestinationKind::Streaming &&
        (s.streamingProtocol == OutputStreamingProtocol::Rtmp || s.streamingProtocol == OutputStreamingProtocol::Rtmps);
    // Finalizing an RTMP output gets 3,000 ms on top of the normal timeout when no stop deadline
    // exists. With the muxer open that makes 3,000 + 3,000 = 6,000 ms.
    if (finalizing && isNetwork && rtmp)
    {
        ioDeadlineNs = stopDeadline != 0 ? stopDeadline : now + (AttemptTimeoutMs() + 3000) * NsPerMs;
    }
    else if (isNetwork && muxSession && state.ClosingBroadcast() && stopDeadline != 0)
    {
        ioDeadlineNs = stopDeadline;
    }
    else
    {
        ioDeadlineNs = now + AttemptTimeoutMs() * NsPerMs;
    }
}

bool Branch::IoAttemptExpired() const
{
    // Zero means that no timed call is running. The write methods and Open put it back to 0 when
    // they finish, so an old deadline cannot interrupt later work.
    if (ioDeadlineNs == 0)
    {
        return false;
    }
    return MuxSteadyNowNs() >= EffectiveIoDeadline();
}

// Polled through the callback that BuildOpenConfig installs; returning true asks the muxer to give
// up its current blocking call.
bool Branch::ShouldInterruptIo() const
{
    // A file writer is not cut short by an abort: what it still writes is recorded
    // media, and every file write has its own deadline.
    if (isNetwork && state.abortRequested)
    {
        return true;
    }
    // A stop request cancels only a connection still being made. Once the muxer is open, queued
    // items may still be written, bounded by the deadline.
    if (isNetwork && !muxSession && state.stopRequested)
    {
        return true;
    }
    // Unlike the session-wide abort above, abortIo and an expired deadline also end a file
    // branch's call.
    if (abortIo || IoAttemptExpired())
    {
        return true;
    }
    if (state.config.interruptRequested)
    {
        // An exception from the caller's check counts as a request to interrupt, so it does not
        // travel out through the muxer callback.
        try
        {
            return state.config.interruptRequested();
        }
        catch (...)
        {
            return true;
        }
    }
    return false;
}

// Translates the session snapshot into the muxer's settings. Both callbacks capture this branch by
// pointer, so the branch must stay alive and in place for as long as the muxer can call them.
Media::FfmpegEncodedMuxConfig Branch::BuildOpenConfig()
{
    const OutputSessionSnapshot& s = state.config.snapshot;
    const OutputRenderProfileConfig& profile = s.renderProfile;
    Media::FfmpegEncodedMuxConfig config;
    config.target = target.wstring();
    config.formatName = muxer;
    // A file may replace an existing one only if it is the first file of an unchunked recording.
    // Chunks and later parts never overwrite, even when the user setting allows it.
    config.overwriteExisting = isNetwork || (s.overwriteIfFileExists && !chunked && chunkIndex == 1);
    config.hasVideo = s.recordVideo;
    if (s.recordVideo)
    {
        config.videoCodec = CodecForEncoder(profile.videoEncoder).value_or(Media::EncodedVideoCodec::H264);
    }
    config.width = s.width;
    config.height = s.height;
    config.frameRateNumerator = s.frameRateNumerator;
    config.frameRateDenominator = s.frameRateDenominator;
    config.videoBitrateKbps = profile.videoBitrateKbps;
    config.videoCodecConfiguration = codecConfiguration;
    if (s.audioEnabled)
    {
        for (const FfmpegMuxAudioInputConfig& input : state.config.audioInputs)
        {
            Media::FfmpegAudioStreamConfig stream;
            stream.encoderName = profile.audioEncoder;
            stream.inputSampleRate = input.format.sampleRate;
            stream.inputChannels = input.format.channelCount;
            // A sample rate of 0 in the profile means that the input's own rate is kept.
            stream.sampleRate = profile.audioSampleRate != 0 ? profile.audioSampleRate : input.format.sampleRate;
            // Interleaved tracks keep every input channel whatever the profile says. For an
            // 8-channel input and a profile of 2, that mode yields 8 channels and the others yield
            // 2; a profile value of 0 also yields 8.
            stream.channels =
                s.audioDeliveryMode == OutputAudioDeliveryMode::InterleavedTracks || profile.audioChannels == 0
                    ? input.format.channelCount
                    : profile.audioChannels;
            stream.bitrateKbps = profile.audioBitrateKbps;
            stream.delayMilliseconds = input.delayMs;
            config.audioStreams.push_back(std::move(stream));
        }
    }
    AppendMuxBranchOptions(s, {isNetwork, isBackup, state.config.tcpLocalAddressAvailable}, config);
    // Calling beforeOpen restarts the deadline, so time spent before that call does not count
    // against the attempt.
    config.beforeOpen = [this] { BeginIoAttempt(false); };
    config.shouldInterrupt = [this] { return ShouldInterruptIo(); };
    return config;
}

// Callers act on two results: 2 means there is too little space to go on, and 1 means space was
// reclaimed and an unchunked recording should move to a new part file.
std::uint32_t Branch::CheckFileSpace()
{
    const OutputSessionSnapshot& s = state.config.snapshot;
    const std::uint64_t required = RequiredRecordingBytes(
        s.renderProfile.videoBitrateKbps, s.renderProfile.audioBitrateKbps, state.config.audioInputs.size());
    return static_cast<std::uint32_t>(CheckRecordingSpace(target, s.outputProfileId, s.recordingReclaimEnabled, chunked,
                                                          state.config.recordingCatalog, required,
                                                          state.config.queryFreeSpace));
}

// Ends the catalog's claim on the current file. Clearing the path makes a second call harmless.
// The stamp is handed over only if the file was finalized successfully and the stamp could be read
// after opening; otherwise the catalog gets null.
void Branch::ReleaseCatalogFile(bool complete)
{
    if (catalogRecordPath.empty() || state.config.recordingCatalog == nullptr)
    {
        catalogRecordPath.clear();
        stampValid = false;
        return;
    }
    state.config.recordingCatalog->EndRecordingFile(catalogRecordPath, state.config.snapshot.outputProfileId, chunked,
                                                    complete && stampValid ? &stamp : nullptr);
    catalogRecordPath.clear();
    stampValid = false;
}

// Requires an open muxer. The session is dropped even when finalizing fails, so it cannot be
// finalized twice. No deadline is set here; a caller that wants one calls BeginIoAttempt first.
Media::MediaResult Branch::FinalizeMuxer()
{
    Media::MediaResult result = muxSession->Finalize();
    muxSession.reset();
    ioDeadlineNs = 0;
    return result;
}

// Opens the destination using the first item to be written. The order matters: folder and free
// space are checked before the catalog claim, and the claim is taken before the muxer creates the
// file, so a refusal at any of these steps leaves no new output file.
OutputResult Branch::Open(const EncodedItem& item)
{
    const OutputSessionSnapshot& s = state.config.snapshot;
    const std::int64_t t0 = MuxSteadyNowNs();
    const bool carriesConfiguration = item.codecConfiguration && !item.codecConfiguration->empty();
    // With video enabled, the muxer can be set up only from a video packet that brings its codec
    // configuration, because BuildOpenConfig passes that configuration on.
    if (s.recordVideo && !(item.kind == EncodedItem::Video && item.videoPacket && carriesConfiguration))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.80f497ee9ed95c48");
    }
    if (carriesConfiguration)
    {
        codecConfiguration = *item.codecConfiguration;
    }
    if (IsRecordingBranch())
    {
        if (target.has_parent_path())
        {
            std::error_code error;
            std::filesystem::create_directories(target.parent_path(), error);
            if (error)
            {
                return MakeOutputResult(OutputErrorCode::InvalidState, L"Recording folder could not be created.", {},
                                        static_cast<std::uint32_t>(error.value()));
            }
        }
        if (CheckFileSpace() == 2)
        {
            return LowDiskSpace();
        }
        nextSpaceCheckAt = MuxSteadyNowNs() + 1000 * NsPerMs;
        if (state.config.recordingCatalog != nullptr && !s.outputProfileId.empty())
        {
            // An empty path means the claim was refused. A successful claim must be ended through
            // ReleaseCatalogFile, as the failure path below does.
            catalogRecordPath = state.config.recordingCatalog->BeginRecordingFile(target);
            if (catalogRecordPath.empty())
            {
                return MakeOutputResult(OutputErrorCode::InvalidState, L"Recording file is already in use.");
            }
        }
    }
    BeginIoAttempt(false);
    Media::FfmpegEncodedMuxOpenResult opened =
        Media::FfmpegRuntime(state.config.ffmpegRuntimeDirectory).OpenEncodedMux(BuildOpenConfig());
    if (opened.result.Failed() || !opened.session)
    {
        if (BroadcastDiagnosticsEnabled())
        {
            std::fprintf(stderr, "[broadcast-open] deadline_expired=%d effective_timeout_ms=%u\n",
                         IoAttemptExpired() ? 1 : 0, EffectiveConnectTimeoutMs(s));
            std::fflush(stderr);
        }
        ioDeadlineNs = 0;
        ReleaseCatalogFile(false);
        return FromMediaResult(opened.result, L"Output could not open its destination.");
    }
    ioDeadlineNs = 0;
    if (!catalogRecordPath.empty())
    {
        // The stamp is read only now because the file exists once the muxer has opened it.
        stampValid = Platform::Foundation::ReadRecordingFileStamp(catalogRecordPath, stamp);
    }
    // From here on the branch counts as connected: timeouts change to the write timeout and a
    // plain stop request no longer interrupts its calls.
    muxSession = std::move(opened.session);
    if (isNetwork)
    {
        const std::lock_guard lock(mutex);
        connectedAt = MuxSteadyNowNs();
        connectionOpen = true;
        if (BroadcastDiagnosticsEnabled())
        {
            std::fprintf(stderr,
                         "[broadcast-connect] branch=%llu bitrate=%u open_us=%lld queued_items=%zu "
                         "queued_bytes=%zu\n",
                         static_cast<unsigned long long>(branchId), s.renderProfile.videoBitrateKbps,
                         static_cast<long long>((connectedAt - t0) / 1000), queue.Size(),
                         static_cast<std::size_t>(queue.QueuedBytes()));
        }
    }
    return OkOutputResult();
}

// Closes the current file and opens the next one with the item that triggered the change, which
// the caller then writes as its first. A failure leaves the branch without an open muxer.
OutputResult Branch::Rollover(const EncodedItem& item, bool chunk)
{
    const Media::MediaResult finalized = FinalizeMuxer();
    // The old file is released before Open runs, because Open overwrites catalogRecordPath with
    // the new claim.
    ReleaseCatalogFile(finalized.Succeeded());
    if (finalized.Failed())
    {
        return FromMediaResult(finalized, L"Recording segment could not be finalized.");
    }
    chunkIndex += 1;
    if (chunk)
    {
        target = RecordingChunkPathAt(chunkPattern, chunkIndex);
    }
    else
    {
        rolloverRequested = false;
        if (partBasePath.empty())
        {
            // The first file's path is kept as the base, so each later part name derives from it
            // and not from the previous part's name.
            partBasePath = target;
        }
        const std::optional<NextPartFile> next = NextFreePartFile(partBasePath, chunkIndex, FileSystemPathExists);
        if (!next)
        {
            return LowDiskSpace();
        }
        target = next->path;
        // The number found replaces the one asked for, so the next rollover continues after the
        // part really created.
        chunkIndex = next->partNumber;
    }
    if (OutputResult opened = Open(item); opened.Failed())
    {
        return opened;
    }
    // Restarts the file's timeline. An item at 600 s becomes time 0 of the new file, and one at
    // 601 s is written at 1 s.
    firstPtsNs = MuxItemTime(item);
    // The snapshot is updated only after the open succeeded, so it does not name a file that could
    // not be opened.
    const std::lock_guard lock(state.mutex);
    if (isBackup)
    {
        state.snapshot.broadcastBackupOutputPath = target;
        state.backupDurationNs = 0;
    }
    else
    {
        if (chunked)
        {
            state.snapshot.currentChunkNumber = chunkIndex;
            // While chunk 3 is being written, 2 chunks are complete.
            state.snapshot.completedChunkCount = chunkIndex - 1;
        }
        state.snapshot.outputPath = target;
    }
    return OkOutputResult();
}

// Returns the start time of the write, or 0 when nothing is measured; EndWriteDiagnostic takes
// that 0 as the signal to do nothing.
std::int64_t Branch::BeginWriteDiagnostic(const EncodedItem& item)
{
    if (!isNetwork || !BroadcastDiagnosticsEnabled())
    {
        return 0;
    }
    const std::int64_t now = MuxSteadyNowNs();
    if (lastReportAt == 0)
    {
        lastReportAt = now;
    }
    if (item.enqueuedAt != 0)
    {
        windowQueueMaxUs = std::max(windowQueueMaxUs, (now - item.enqueuedAt) / 1000);
    }
    activeWriteStartedAt = now;
    return now;
}

void Branch::EndWriteDiagnostic(const EncodedItem& item, std::int64_t start)
{
    if (start == 0)
    {
        return;
    }
    activeWriteStartedAt = 0;
    const std::int64_t now = MuxSteadyNowNs();
    const std::int64_t durationUs = (now - start) / 1000;
    windowBusyUs += durationUs;
    if (item.kind == EncodedItem::Video)
    {
        windowVideoBytes += MuxItemSize(item);
        windowVideoPackets += 1;
        windowVideoMaxUs = std::max(windowVideoMaxUs, durationUs);
    }
    else
    {
        windowAudioBlocks += 1;
        windowAudioMaxUs = std::max(windowAudioMaxUs, durationUs);
    }
    // Totals gather until at least one second has passed. The check runs only after a write, so
    // the real interval can be longer and is printed with the figures.
    if (now - lastReportAt < 1000 * NsPerMs)
    {
        return;
    }
    std::fprintf(stderr,
                 "[broadcast-writer] branch=%llu bitrate=%u interval_us=%lld video_packets=%llu video_bytes=%llu "
                 "audio_blocks=%llu video_max_us=%lld audio_max_us=%lld busy_us=%lld queue_max_us=%lld\n",
                 static_cast<unsigned long long>(branchId), state.config.snapshot.renderProfile.videoBitrateKbps,
                 static_cast<long long>((now - lastReportAt) / 1000),
                 static_cast<unsigned long long>(windowVideoPackets), static_cast<unsigned long long>(windowVideoBytes),
                 static_cast<unsigned long long>(windowAudioBlocks), static_cast<long long>(windowVideoMaxUs),
                 static_cast<long long>(windowAudioMaxUs), static_cast<long long>(windowBusyUs),
                 static_cast<long long>(windowQueueMaxUs));
    lastReportAt = now;
    windowVideoPackets = windowVideoBytes = windowAudioBlocks = 0;
    windowVideoMaxUs = windowAudioMaxUs = windowBusyUs = windowQueueMaxUs = 0;
}

OutputResult Branch::WriteItemTraced(const EncodedItem& item)
{
    const std::int64_t start = BeginWriteDiagnostic(item);
    OutputResult written = WriteItem(item);
    EndWriteDiagnostic(item, start);
    return written;
}

// Opens the destination on first use, checks disk space, changes file if needed and then writes
// the item. The rollover comes before the write so that the key frame that allows it lands at the
// start of the new file.
OutputResult Branch::WriteItem(const EncodedItem& item)
{
    const bool recordVideo = state.config.snapshot.recordVideo;
    if (!muxSession)
    {
        // Audio that arrives before the first video is dropped and reported as success, since the
        // muxer cannot be opened without a video packet.
        if (recordVideo && item.kind != EncodedItem::Video)
        {
            return OkOutputResult();
        }
        if (OutputResult opened = Open(item); opened.Failed())
        {
            return opened;
        }
        firstPtsNs = MuxItemTime(item);
    }
    // Checks space at most about once a second instead of for every packet.
    if (IsRecordingBranch() && MuxSteadyNowNs() >= nextSpaceCheckAt)
    {
        nextSpaceCheckAt = MuxSteadyNowNs() + 1000 * NsPerMs;
        const std::uint32_t space = CheckFileSpace();
        if (space == 2)
        {
            // The file is closed properly before the recording ends for lack of space. If closing
            // fails, that error is reported instead of the space error.
            const Media::MediaResult finalized = FinalizeMuxer();
            ReleaseCatalogFile(finalized.Succeeded());
            if (finalized.Failed())
            {
                return FromMediaResult(finalized, L"Recording could not be finalized.");
            }
            return LowDiskSpace();
        }
        if (space == 1 && !chunked)
        {
            // Space was reclaimed: go on in a new part file from the next key frame.
            rolloverRequested = true;
            state.forceKeyFrame = true;
        }
    }
    MuxRolloverState rollover;
    rollover.partRolloverRequested = rolloverRequested;
    rollover.recordsVideo = recordVideo;
    rollover.itemIsVideoKeyFrame = IsMuxKeyFrame(item);
    rollover.chunked = chunked;
    rollover.muxerOpen = muxSession != nullptr;
    rollover.chunkMinutes = chunkMinutes;
    rollover.itemTimeNs = MuxItemTime(item);
    rollover.firstPtsNs = firstPtsNs;
    if (const MuxRollover decision = DecideRollover(rollover); decision != MuxRollover::None)
    {
        if (OutputResult rolled = Rollover(item, decision == MuxRollover::Chunk); rolled.Failed())
        {
            return rolled;
        }
    }
    if (item.kind == EncodedItem::Video && item.videoPacket)
    {
        return WriteVideo(item);
    }
    if (item.audio)
    {
        return WriteAudio(item);
    }
    return OkOutputResult();
}

OutputResult Branch::WriteVideo(const EncodedItem& item)
{
    const PlatformEncodedVideoPacket& packet = *item.videoPacket;
    const bool closing = state.ClosingBroadcast();
    const std::int64_t stopDeadline = state.stopDeadlineNs;
    // The cutoff is on the session clock, while packet times count from the item's time base. With
    // stopAtNs at 10,000 ms and a base of 4,000 ms, packets at 6,000 ms or later are skipped and
    // count as success.
    if (closing && packet.presentationTimeNanoseconds >= static_cast<std::int64_t>(state.stopAtNs) - item.timeBaseNs)
    {
        return OkOutputResult();
    }
    ioDeadlineNs =
        isNetwork && closing && stopDeadline != 0 ? stopDeadline : MuxSteadyNowNs() + WriteTimeoutMs * NsPerMs;
    const Media::MediaResult result = muxSession->WriteVideoPacket(
        packet.data, ZeroBelowOne(packet.presentationTimeNanoseconds - firstPtsNs),
        ZeroBelowOne(packet.decodeTimeNanoseconds - firstPtsNs), packet.durationNanoseconds, packet.keyFrame);
    ioDeadlineNs = 0;
    if (result.Succeeded())
    {
        videoPacketsWritten += 1;
        // Packets arrive in decode order, so presentation times can step backwards; the maximum
        // keeps the recorded end from shrinking.
        videoEndNs = std::max(videoEndNs, packet.presentationTimeNanoseconds + packet.durationNanoseconds);
    }
    if (isNetwork && packet.keyFrame && BroadcastDiagnosticsEnabled())
    {
        std::fprintf(stderr,
                     "[broadcast-output] branch=%llu keyframe pts_ns=%lld dts_ns=%lld base_ns=%lld bytes=%zu "
                     "written=%u\n",
                     static_cast<unsigned long long>(branchId),
                     static_cast<long long>(packet.presentationTimeNanoseconds),
                     static_cast<long long>(packet.decodeTimeNanoseconds), static_cast<long long>(firstPtsNs),
                     packet.data.size(), result.Succeeded() ? 1u : 0u);
    }
    return FromMediaResult(result, L"Output could not write video.");
}

OutputResult Branch::WriteAudio(const EncodedItem& item)
{
    const MuxAudioPayload& audio = *item.audio;
    // A block for an input that is not configured has no stream to go to and is skipped without an
    // error.
    if (audio.inputIndex >= state.config.audioInputs.size())
    {
        return OkOutputResult();
    }
    const OrvexRuntimeAudioFormatDescriptor& format = state.config.audioInputs[audio.inputIndex].format;
    const std::uint32_t rate = format.sampleRate;
    std::uint64_t frames = audio.frameCount;
    const bool closing = state.ClosingBroadcast();
    // Blocks marked as tail audio bypass the cutoff and are written whole.
    if (closing && !item.tailAudio)
    {
        if (rate == 0)
        {
            return OkOutputResult();
        }
        // A block that crosses the cutoff is shortened, not dropped. With a stop at 10,000 ms, a
        // base of 4,000 ms and a block at 5,990 ms, 10 ms remain, which is about 480 frames at 48
        // kHz.
        const std::int64_t remaining = static_cast<std::int64_t>(state.stopAtNs) - item.timeBaseNs - audio.ptsNs;
        frames = AudioFramesStartingWithin(remaining, rate, frames);
        if (frames == 0)
        {
            return OkOutputResult();
        }
    }
    const std::int64_t stopDeadline = state.stopDeadlineNs;
    ioDeadlineNs =
        isNetwork && closing && stopDeadline != 0 ? stopDeadline : MuxSteadyNowNs() + WriteTimeoutMs * NsPerMs;
    // Samples are interleaved floats, so 480 stereo frames need 960 of them. The minimum keeps the
    // span inside the buffer if the block holds fewer than its frame count implies.
    const std::span<const float> samples(audio.samples.data(),
                                         std::min<std::size_t>(audio.samples.size(), frames * format.channelCount));
    const Media::MediaResult result = muxSession->WriteFloatAudioPacket(
        static_cast<std::uint32_t>(audio.inputIndex), samples, frames, ZeroBelowOne(audio.ptsNs - firstPtsNs));
    ioDeadlineNs = 0;
    if (result.Succeeded())
    {
        audioFramesWrittenTotal += frames;
        // The end is tracked per input, from the shortened frame count and in the block's own
        // time, not relative to the file start. audioLastBlockNs instead holds the latest block
        // start across all inputs.
        std::int64_t& end = audioWrittenEndNs[audio.inputIndex];
        end = std::max(end, audio.ptsNs + AudioFramesDurationNs(frames, rate));
        audioLastBlockNs = std::max(audioLastBlockNs, audio.ptsNs);
    }
    return FromMediaResult(result, L"Output could not write audio.");
}

} // namespace Orvex::Native::Output
