/*
 * Reads audio files for three purposes: the first audio block, a bounded sequence of blocks, and a
 * peak waveform. The two decode calls need this runtime loaded and share the same opening steps,
 * with a guard object that closes the session when they return. The waveform call instead probes
 * the file and reads it through a decode cursor, then scales each sample's time to a bucket. Its
 * results go into a process-wide cache guarded by one mutex.
 */
#include "runtime/media/ffmpeg/FfmpegAudioConversion.h"
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegCodecSession.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;

namespace
{

bool SelectFirstAudio(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream.codecpar->sample_rate >= 1;
}

// Keeps FFmpeg's negative code bit for bit in an unsigned field: -22 is stored as 4294967274.
MediaResult FfmpegFailure(const wchar_t* message, int error)
{
    MediaResult result = MakeMediaResult(MediaErrorCode::InvalidArgument, message);
    result.nativeCode = static_cast<std::uint32_t>(error);
    return result;
}

// Closes a session opened on a loaded table when the call ends.
struct SessionCloser
{
    const FunctionTable& ffmpeg;
    OpenedCodecSession& session;
    // Runs on each return path. Callers create the guard before opening the session, so a failed
    // opening passes through here too.
    ~SessionCloser() { CloseOpenedCodecSession(ffmpeg, session); }
};

// Resolves the input and opens the decoder of its first audio stream.
MediaResult OpenFirstAudioStream(const FunctionTable& ffmpeg, const fs::path& path, const wchar_t* notFound,
                                 const wchar_t* notAbsolute, FfmpegInputLocator& locator, OpenedCodecSession& session)
{
    // The locator is filled before the session opens, so callers can report the resolved path even
    // when opening the decoder fails.
    if (MediaResult resolved = ResolveFfmpegInputLocator(path, notFound, notAbsolute, locator); resolved.Failed())
    {
        return resolved;
    }
    return OpenCodecSession(ffmpeg, locator, {}, SelectFirstAudio, L"FFmpeg media file has no supported audio stream.",
                            L"FFmpeg locked runtime has no decoder for the selected audio stream.", session);
}

struct CachedWaveform
{
    // Write time and size as they were before the analysis; an entry counts only while both still
    // match the file.
    fs::file_time_type lastWriteTime;
    std::uint64_t fileSize = 0;
    std::int64_t durationNanoseconds = 0;
    std::vector<float> peaks;
};

// With 4096 buckets as the limit, 32 entries hold at most 32 * 4096 * 4 bytes = 512 KiB of peaks.
constexpr std::size_t MaxCachedWaveforms = 32;
constexpr std::size_t MaxWaveformBuckets = 4096;

// One lock for the whole process, held for a complete analysis and not just for cache access, so
// two analyses never run side by side.
std::mutex& AnalysisMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Keyed by path and bucket count, so one file asked for with 200 and with 400 buckets takes two
// entries.
std::map<std::pair<fs::path, std::size_t>, CachedWaveform>& WaveformCache()
{
    static std::map<std::pair<fs::path, std::size_t>, CachedWaveform> cache;
    return cache;
}

} // namespace

FfmpegDecodedAudioBlock FfmpegRuntime::DecodeFirstAudioBlockFloat32Interleaved(const fs::path& path) const
{
    FfmpegDecodedAudioBlock block;
    block.sourcePath = path;
    if (!Loaded())
    {
        block.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                       L"FFmpeg audio decode requires the locked runtime to be loaded first.",
                                       Root().wstring());
        return block;
    }
    const FunctionTable& ffmpeg = Functions();
    FfmpegInputLocator locator;
    OpenedCodecSession session;
    // Declared after the session and thus destroyed before it; the converter below comes later
    // still and is freed first. Both use the function table, which outlives the call.
    const SessionCloser closer{ffmpeg, session};
    MediaResult opened = OpenFirstAudioStream(ffmpeg, path, L"Media file was not found for FFmpeg audio decode.",
                                              L"Media file path could not be made absolute for FFmpeg audio decode.",
                                              locator, session);
    if (!locator.path.empty())
    {
        block.sourcePath = locator.path;
    }
    if (opened.Failed())
    {
        block.result = std::move(opened);
        return block;
    }
    FfmpegFrameResampler resampler(ffmpeg);
    // The null target keeps the source rate and channel count, so a source with an unsupported
    // count such as 7 fails.
    const auto convert = [&]
    {
        FfmpegDecodedAudioBlock converted =
            resampler.Convert(locator.path, *session.stream, *session.codec, *session.frame, nullptr);
        ffmpeg.av_frame_unref(session.frame);
        return converted;
    };
    ArmInputIo(session.interruption);
    for (;;)
    {
        if (MediaResult checked = CheckInputIo(session.interruption); checked.Failed())
        {
            block.result = std::move(checked);
            return block;
        }
        const int read = ffmpeg.av_read_frame(session.format, session.packet);
        if (read == AVERROR_EOF)
        {
            // A null packet starts the drain: a decoder that buffers can still give a frame after
            // the last packet, which matters for very short files.
            if (ffmpeg.avcodec_send_packet(session.codec, nullptr) >= 0 &&
                ffmpeg.avcodec_receive_frame(session.codec, session.frame) == 0)
            {
                FfmpegDecodedAudioBlock last = convert();
                if (last.result.Succeeded())
                {
                    return last;
                }
            }
            block.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                           L"FFmpeg could not decode any audio block from the media file.");
            return block;
        }
        if (read < 0)
        {
            // AVERROR_EXIT is what FFmpeg returns when its interrupt callback stopped the read, so
            // it counts as cancelled and not as bad input.
            block.result = MakeLocalizedMediaResult(
                read == AVERROR_EXIT ? MediaErrorCode::Cancelled : MediaErrorCode::InvalidArgument,
                L"native.audio.read.failed");
            block.result.nativeCode = static_cast<std::uint32_t>(read);
            return block;
        }
        if (session.packet->stream_index != session.streamIndex)
        {
            // av_read_frame does not release the packet's earlier contents, so each skipped packet
            // must be released here.
            ffmpeg.av_packet_unref(session.packet);
            continue;
        }
        const int sent = ffmpeg.avcodec_send_packet(session.codec, session.packet);
        ffmpeg.av_packet_unref(session.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
        {
            block.result = FfmpegFailure(L"FFmpeg audio decoder rejected a packet.", sent);
            return block;
        }
        const int received = ffmpeg.avcodec_receive_frame(session.codec, session.frame);
        if (received == 0)
        {
            return convert();
        }
        // EAGAIN only means the decoder wants more packets, so the loop reads on.
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
        {
            block.result = FfmpegFailure(L"FFmpeg audio decoder failed while receiving a frame.", received);
            return block;
        }
    }
}

FfmpegDecodedAudioSequence FfmpegRuntime::DecodeAudioBlocksFloat32Interleaved(const fs::path& path,
                                                                              unsigned maxBlocks) const
{
    return DecodeAudioBlocksFloat32Interleaved(path, maxBlocks, nullptr);
}

FfmpegDecodedAudioSequence FfmpegRuntime::DecodeAudioBlocksFloat32Interleaved(
    const fs::path& path, unsigned maxBlocks, const OrvexRuntimeAudioFormatDescriptor& target) const
{
    return DecodeAudioBlocksFloat32Interleaved(path, maxBlocks, &target);
}

// A null target keeps the source format. The target isn't checked here; Convert refuses a bad one
// at the first frame. On failure the blocks decoded so far stay in the sequence beside the failed
// result.
FfmpegDecodedAudioSequence FfmpegRuntime::DecodeAudioBlocksFloat32Interleaved(
    const fs::path& path, unsigned maxBlocks, const OrvexRuntimeAudioFormatDescriptor* target) const
{
    FfmpegDecodedAudioSequence sequence;
    sequence.sourcePath = path;
    if (!Loaded())
    {
        sequence.result = MakeMediaResult(MediaErrorCode::InvalidArgument,
                                          L"FFmpeg audio sequence decode requires the locked runtime to be loaded first.");
        return sequence;
    }
    if (maxBlocks == 0)
    {
        sequence.result =
            MakeMediaResult(MediaErrorCode::InvalidArgument, L"FFmpeg audio sequence decode requires a non-zero block limit.");
        return sequence;
    }
    const FunctionTable& ffmpeg = Functions();
    FfmpegInputLocator locator;
    OpenedCodecSession session;
    const SessionCloser closer{ffmpeg, session};
    MediaResult opened = OpenFirstAudioStream(ffmpeg, path, L"Media file was not found for FFmpeg audio sequence decode.",
                                              L"Media file path could not be made absolute for FFmpeg audio sequence decode.",
                                              locator, session);
    if (!locator.path.empty())
    {
        sequence.sourcePath = locator.path;
    }
    if (opened.Failed())
    {
        sequence.result = std::move(opened);
        return sequence;
    }
    // One converter for the whole call: what a rate change holds back at the end of
    // one frame comes out with the next, and the rest in one last block.
    FfmpegFrameResampler resampler(ffmpeg);
    bool drainSent = false;
    const auto full = [&] { return sequence.blocks.size() >= maxBlocks; };
    for (;;)
    {
        if (full())
        {
            sequence.result = OkMediaResult();
            return sequence;
        }
        // Takes each frame the decoder has ready before feeding it again, because one packet may
        // yield several.
        while (!full())
        {
            const int received = ffmpeg.avcodec_receive_frame(session.codec, session.frame);
            if (received == 0)
            {
                FfmpegDecodedAudioBlock block =
                    resampler.Convert(locator.path, *session.stream, *session.codec, *session.frame, target);
                ffmpeg.av_frame_unref(session.frame);
                if (block.result.Failed())
                {
                    sequence.result = block.result;
                    return sequence;
                }
                // Blocks that are still empty while the filter fills don't count toward the limit.
                if (block.frameCount > 0)
                {
                    sequence.blocks.push_back(std::move(block));
                }
                continue;
            }
            if (received == AVERROR_EOF)
            {
                sequence.endOfStream = true;
                break;
            }
            if (received == AVERROR(EAGAIN))
            {
                break;
            }
            sequence.result = FfmpegFailure(L"FFmpeg audio decoder failed while receiving sequence blocks.", received);
            return sequence;
        }
        // At the limit endOfStream stays false, even if the file holds exactly that many blocks,
        // since the end hasn't been seen yet. Samples held in the converter are left out.
        if (full())
        {
            sequence.result = OkMediaResult();
            return sequence;
        }
        // The decoder is empty after its drain, so the converter's remainder is all that's left.
        // The limit isn't reached here, so one more block can't exceed it.
        if (drainSent)
        {
            sequence.endOfStream = true;
            FfmpegDecodedAudioBlock last = resampler.Flush(locator.path);
            if (last.frameCount > 0)
            {
                sequence.blocks.push_back(std::move(last));
            }
            sequence.result = sequence.blocks.empty()
                                  ? MakeMediaResult(MediaErrorCode::InvalidArgument,
                                                    L"FFmpeg could not decode any audio block from the media file.")
                                  : OkMediaResult();
            return sequence;
        }
        // The last text is null because this function receives frames itself and words that
        // failure on its own.
        static constexpr DecodeLoopMessages Messages{
            L"FFmpeg audio decoder rejected sequence drain.", L"FFmpeg audio sequence read failed.",
            L"FFmpeg audio decoder rejected a sequence packet.", nullptr};
        ArmInputIo(session.interruption);
        if (DecodeLoopStep fed = FeedDecoder(ffmpeg, session, drainSent, Messages); fed.outcome == DecodeLoopOutcome::Failed)
        {
            sequence.result = std::move(fed.result);
            return sequence;
        }
    }
}

// Each bucket gets the largest absolute sample of its time span, from 0 to 1. After a late failure
// the peaks may be partly filled, but the duration stays 0 until success.
MediaResult FfmpegRuntime::AnalyzeAudioWaveform(const fs::path& path, std::span<float> peaks,
                                                std::int64_t& durationNanoseconds) const
{
    durationNanoseconds = 0;
    std::fill(peaks.begin(), peaks.end(), 0.0f);
    // An empty span must stop here, since size() - 1 below would wrap around.
    if (peaks.empty() || peaks.size() > MaxWaveformBuckets || !path.has_root_directory())
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Audio waveform input is invalid.");
    }
    std::lock_guard lock(AnalysisMutex());
    std::error_code error;
    // Read before decoding: if the file changes meanwhile, the entry carries the old stamp and the
    // next call analyses it anew.
    const fs::file_time_type lastWriteTime = fs::last_write_time(path, error);
    if (error)
    {
        return MakeMediaResult(MediaErrorCode::NotFound, L"Audio file is unavailable.");
    }
    const std::uintmax_t fileSize = fs::file_size(path, error);
    if (error)
    {
        return MakeMediaResult(MediaErrorCode::NotFound, L"Audio file is unavailable.");
    }
    auto& cache = WaveformCache();
    const auto key = std::make_pair(path, peaks.size());
    if (const auto hit = cache.find(key);
        hit != cache.end() && hit->second.lastWriteTime == lastWriteTime && hit->second.fileSize == fileSize)
    {
        std::copy(hit->second.peaks.begin(), hit->second.peaks.end(), peaks.begin());
        durationNanoseconds = hit->second.durationNanoseconds;
        return OkMediaResult();
    }

    // One limit of 60 seconds covers probe and decode together; the lambda holds the deadline by
    // value, so its copies in the options agree.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    FfmpegInputOpenOptions input;
    input.timeoutMilliseconds = 5000;
    input.shouldInterrupt = [deadline] { return std::chrono::steady_clock::now() >= deadline; };

    const MediaProbeResult probe = ProbeMediaFile(path, input);
    if (probe.result.Failed())
    {
        return probe.result;
    }
    if (probe.durationNanoseconds == 0)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Audio duration is unavailable.");
    }
    FfmpegAudioDecodeOptions options;
    options.inputOptions = input;
    FfmpegAudioDecodeCursorOpenResult opened = OpenAudioDecodeCursor(path, options);
    if (opened.result.Failed())
    {
        return opened.result;
    }
    const double duration = static_cast<double>(probe.durationNanoseconds);
    const double lastBucket = static_cast<double>(peaks.size() - 1);
    std::uint64_t processed = 0;
    for (;;)
    {
        // Also tested between blocks, as decoding can use up the time without any input call to
        // interrupt.
        if (input.shouldInterrupt())
        {
            return MakeMediaResult(MediaErrorCode::Incomplete, L"Audio waveform analysis timed out.");
        }
        FfmpegAudioCursorRead read = opened.cursor->ReadNextBlock();
        if (read.result.Failed())
        {
            return read.result;
        }
        if (read.endOfStream)
        {
            break;
        }
        const FfmpegDecodedAudioBlock& block = read.block;
        const std::uint32_t rate = block.format.sampleRate;
        const std::uint32_t channels = block.format.channelCount;
        if (rate == 0 || channels == 0)
        {
            continue;
        }
        const OrvexRuntimeMediaTime& time = block.presentationTime;
        const double start = time.timebaseDenominator != 0
                                 ? static_cast<double>(time.value) * time.timebaseNumerator / time.timebaseDenominator
                                 : static_cast<double>(processed) / rate;
        // The smaller count keeps the sample index inside the vector.
        const std::uint64_t frames = std::min<std::uint64_t>(block.samples.size() / channels, block.frameCount);
        for (std::uint64_t i = 0; i < frames; ++i)
        {
            // Sample time over duration, clamped to 0-1. With 1000 buckets and 10 s, a sample at
            // 2.5 s gives 0.25 * 999 = 249.75, so bucket 249; at the end or past it, the last
            // bucket, 999.
            const double position =
                std::clamp((static_cast<double>(i) / rate + start) * 1e9 / duration, 0.0, 1.0);
            float& bucket = peaks[static_cast<std::size_t>(position * lastBucket)];
            for (std::uint32_t c = 0; c < channels; ++c)
            {
                const float value = std::fabs(block.samples[i * channels + c]);
                // NaN and infinities are skipped; an infinity would otherwise pin the bucket at
                // full scale.
                if (std::isfinite(value))
                {
                    bucket = std::max(bucket, std::min(value, 1.0f));
                }
            }
        }
        processed += frames;
    }
    if (processed == 0)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Audio samples are unavailable.");
    }
    durationNanoseconds = probe.durationNanoseconds;
    // The entry with the lowest key goes, by path order and not by age. Replacing a stale entry
    // under the same key needs no room.
    if (cache.size() >= MaxCachedWaveforms && cache.find(key) == cache.end())
    {
        cache.erase(cache.begin());
    }
    // Only a complete analysis gets here, so timeouts and failures aren't cached.
    cache[key] = CachedWaveform{lastWriteTime, fileSize, durationNanoseconds, {peaks.begin(), peaks.end()}};
    return OkMediaResult();
}

} // namespace Orvex::Native::Media
