/*
 * Plays a music file in a loop into an input of the audio graph from a worker thread. Start checks
 * the request, then either changes the level of the file already playing or stops the old worker
 * and launches a new one. The worker decodes to the mix format, cuts the sound into short chunks
 * and submits them at the pace of the clock until it is stopped or fails. The mutex guards the
 * state shared with callers; the worker runs on its own copy of the configuration and takes the
 * lock briefly to read the stop flag, store an error or mark the session idle.
 */
#include "runtime/replay/ReplayMusicPlayback.h"

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/sources/playback/PlaybackPresentation.h"
#include "runtime/replay/ReplayPlaybackSessionDetail.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <system_error>
#include <vector>

namespace Orvex::Native::Replay
{

namespace
{

constexpr std::uint32_t kMusicQueueDepth = 128;
constexpr std::uint64_t kCompactAfterChunks = 8;

// Asks the file system first and falls back to resolved, then lexical, forms. A false answer makes
// Start launch the music again instead of just changing its level.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error)
    {
        return same;
    }
    std::error_code first;
    const std::filesystem::path left = std::filesystem::weakly_canonical(a, first);
    if (first)
    {
        return a.lexically_normal() == b.lexically_normal();
    }
    std::error_code second;
    const std::filesystem::path right = std::filesystem::weakly_canonical(b, second);
    return !second && left == right;
}

std::int64_t RoundedNanoseconds(std::uint64_t frames, std::uint32_t sampleRate) noexcept
{
    if (sampleRate == 0)
    {
        return 0;
    }
    // The product needs 128 bits: beyond about 9.2 billion frames it would overflow a signed
    // 64-bit value. Adding half the rate rounds to the nearest nanosecond, so 2 frames at 48000 Hz
    // give 41667, not 41666.
    const __int128 scaled = static_cast<__int128>(frames) * 1'000'000'000;
    return PlaybackDetail::Saturate((scaled + sampleRate / 2) / sampleRate);
}

ReplayResult SubmitMusicChunk(Audio::AudioGraphSession& graph, const OrvexRuntimeAudioFormatDescriptor& format,
                              const float* samples, std::uint64_t sampleCount, std::uint64_t frames,
                              std::int64_t mediaTimeNs, std::int64_t durationNs, std::uint64_t sequence,
                              bool discontinuity)
{
    OrvexRuntimeAudioBlockView view{};
    view.size = sizeof(view);
    view.format = format;
    view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    view.planes[0].data = samples;
    view.planes[0].byteLength = sampleCount * sizeof(float);
    // The samples are interleaved, so one plane holds every channel and the stride spans a whole
    // frame: 4 bytes times 2 channels is 8 for stereo float.
    view.planes[0].strideBytes = format.bytesPerSample * format.channelCount;
    view.frameCount = frames;
    view.presentationTime = Media::Sources::Playback::NanosecondMediaTime(mediaTimeNs);
    view.duration = Media::Sources::Playback::NanosecondMediaTime(std::max<std::int64_t>(durationNs, 0));
    view.sequenceNumber = sequence;
    view.discontinuityFlags = discontinuity ? ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY : 0u;
    try
    {
        graph.SubmitInputBlock(std::wstring(kReplayMusicAudioInputId), view, nullptr);
        return OkReplayResult();
    }
    catch (const Audio::AudioException& failure)
    {
        // A full queue drops this chunk but counts as success. The caller still advances its media
        // time, so playback goes on in step after a gap instead of ending.
        if (failure.Code() == Audio::AudioErrorCode::QueueFull)
        {
            return OkReplayResult();
        }
        return MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.b6fa71c71b431370", {},
                                         static_cast<std::uint32_t>(failure.NativeError()));
    }
    catch (...)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.b6fa71c71b431370");
    }
}

} // namespace

// One chunk is a fiftieth of a second: 48000 Hz stereo gives 960 frames, 1920 samples and
// 20,000,000 ns. The minimum of one frame matters because a chunk of zero samples would keep the
// worker's submit loop from ever using up its buffer. The duration comes from the whole frame
// count, so a rate that 50 does not divide still gets the true length.
ReplayMusicChunkGeometry ReplayMusicChunks(std::uint32_t sampleRate, std::uint32_t channels) noexcept
{
    ReplayMusicChunkGeometry chunk;
    chunk.frames = std::max<std::uint32_t>(sampleRate / 50, 1);
    chunk.samples = static_cast<std::uint64_t>(chunk.frames) * channels;
    chunk.duration_ns = RoundedNanoseconds(chunk.frames, sampleRate);
    return chunk;
}

double SanitizeReplayMusicVolume(double volume) noexcept
{
    // Clamping can't repair a NaN, so non-finite values take 75, the same level an idle session
    // reports. Finite ones are clamped: 150 gives 100 and -5 gives 0.
    if (!std::isfinite(volume))
    {
        return 75.0;
    }
    return std::clamp(volume, 0.0, 100.0);
}

ReplayMusicPlaybackSession::~ReplayMusicPlaybackSession()
{
    // Destroying a std::thread that is still joinable terminates the program, so the worker has to
    // be joined first.
    Stop();
}

// The checks come before any change of state, so a refused request leaves music that is already
// playing untouched.
ReplayResult ReplayMusicPlaybackSession::Start(ReplayMusicPlaybackConfig config)
{
    if (config.audio_graph == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState,
                                         L"native.ReplayMusicPlaybackSession.44cacb29196a");
    }
    if (config.ffmpeg_runtime_path.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.05089dcab35f65b1");
    }
    if (config.music_path.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.6d0d1ec63eed3b25");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(config.music_path, error) || error)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.35358278e32e6624");
    }
    config.volume_percent = SanitizeReplayMusicVolume(config.volume_percent);
    {
        // This lock must end before Stop below: Stop waits for the worker, and the worker needs
        // the mutex to finish, so holding it across the call would deadlock.
        std::lock_guard lock(mutex_);
        if (active_ && audio_graph_ == config.audio_graph && SamePath(music_path_, config.music_path))
        {
            volume_percent_ = config.volume_percent;
            try
            {
                // The graph takes a factor, not a percentage: 75 becomes 0.75.
                audio_graph_->SetInputGain(std::wstring(kReplayMusicAudioInputId),
                                           static_cast<float>(volume_percent_ / 100.0));
            }
            catch (...)
            {
                // The level follows with the next start of the file.
            }
            return OkReplayResult();
        }
    }
    // Must come before the new state is stored. The old worker and Stop itself both reset the
    // session to idle on their way out, which would wipe the new values.
    Stop();
    std::lock_guard lock(mutex_);
    stop_requested_ = false;
    audio_graph_ = config.audio_graph;
    music_path_ = config.music_path;
    volume_percent_ = config.volume_percent;
    active_ = true;
    last_error_ = OkReplayResult();
    try
    {
        // Launched with the lock held, so the worker's first look at the shared state waits until
        // Start is done with it.
        worker_ = std::thread([this, config] { WorkerMain(config); });
    }
    catch (...)
    {
        // Without a worker nothing else would reset the session, and Snapshot would go on
        // reporting it as active.
        MarkIdleLocked();
        return MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.0f66bc7bfcbfab40");
    }
    return OkReplayResult();
}

// The caller holds the mutex. The last error is left alone on purpose of the snapshot: it still
// tells why playback ended.
void ReplayMusicPlaybackSession::MarkIdleLocked() noexcept
{
    active_ = false;
    audio_graph_ = nullptr;
    music_path_.clear();
    volume_percent_ = 75.0;
}

void ReplayMusicPlaybackSession::Stop() noexcept
{
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stop_requested_ = true;
        // The thread is moved out under the lock and joined outside it, because the worker takes
        // the same lock before it ends. A second Stop at the same time finds an empty thread and
        // does not join twice.
        worker = std::move(worker_);
    }
    if (worker.joinable())
    {
        try
        {
            worker.join();
        }
        catch (...)
        {
        }
    }
    std::lock_guard lock(mutex_);
    MarkIdleLocked();
}

ReplayMusicPlaybackRuntimeSnapshot ReplayMusicPlaybackSession::Snapshot() const
{
    // One lock covers the whole copy, so the fields belong to the same moment.
    std::lock_guard lock(mutex_);
    ReplayMusicPlaybackRuntimeSnapshot snapshot;
    snapshot.active = active_;
    snapshot.music_path = music_path_;
    snapshot.volume_percent = volume_percent_;
    snapshot.last_error = last_error_;
    return snapshot;
}

// Takes the mutex itself, so it must not be called with the lock held, unlike MarkIdleLocked.
void ReplayMusicPlaybackSession::SetLastError(ReplayResult failure)
{
    std::lock_guard lock(mutex_);
    last_error_ = std::move(failure);
}

void ReplayMusicPlaybackSession::WorkerMain(ReplayMusicPlaybackConfig config)
{
    Audio::AudioGraphSession& graph = *config.audio_graph;
    const auto stopping = [this]
    {
        std::lock_guard lock(mutex_);
        return stop_requested_;
    };
    // Set once the input exists, so the clean-up at the end does not remove an input this run
    // failed to register.
    bool registered = false;
    // An exception that leaves a thread's function terminates the program, so whatever is thrown
    // inside is turned into the last error.
    try
    {
        const Audio::AudioGraphSnapshot mix = graph.Snapshot();
        const OrvexRuntimeAudioFormatDescriptor format = mix.format;
        // The mix format is read once and used for the whole run as decoder target, chunk size and
        // block format, so it has to be usable before the input is registered.
        if (!mix.running || !Audio::IsSupportedAudioFormat(format))
        {
            SetLastError(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState,
                                                   L"native.ReplayMusicPlaybackSession.0145a5b734f1"));
        }
        else
        {
            Audio::AudioInputDescriptor descriptor;
            descriptor.id = std::wstring(kReplayMusicAudioInputId);
            descriptor.format = format;
            descriptor.queueDepth = kMusicQueueDepth;
            graph.RegisterInput(std::move(descriptor));
            registered = true;
            graph.SetInputGain(std::wstring(kReplayMusicAudioInputId),
                               static_cast<float>(std::clamp(config.volume_percent / 100.0, 0.0, 1.0)));
            const Media::FfmpegRuntime ffmpeg(config.ffmpeg_runtime_path);
            const ReplayMusicChunkGeometry chunk = ReplayMusicChunks(format.sampleRate, format.channelCount);
            // Pacing runs against this fixed start, not from chunk to chunk, so delays don't add
            // up. The first chunk has media time 0 and is followed by a sleep until 20 ms, the
            // second until 40 ms; a late chunk merely shortens the next sleep.
            const auto started = std::chrono::steady_clock::now();
            std::int64_t mediaTime = 0;
            std::uint64_t sequence = 0;
            bool first = true;
            const auto submit =
                [&](const float* samples, std::uint64_t sampleCount, std::uint64_t frames, std::int64_t duration)
            {
                ReplayResult sent = SubmitMusicChunk(graph, format, samples, sampleCount, frames, mediaTime, duration,
                                                     ++sequence, first);
                // Just the first block of the run is flagged as a discontinuity. Media time and
                // sequence number carry on when the file starts over, so a repeat follows without
                // a break in the timeline.
                first = false;
                mediaTime = PlaybackDetail::SaturatingAdd(mediaTime, duration);
                std::this_thread::sleep_until(started + std::chrono::nanoseconds(mediaTime));
                return sent;
            };
            bool ended = false;
            // Each pass opens the file anew and plays it to its end. A normal end leads to the
            // next pass, while a failure leaves the loop.
            while (!ended && !stopping())
            {
                Media::FfmpegAudioDecodeOptions options;
                options.convertToTargetFormat = true;
                options.targetFormat = format;
                Media::FfmpegAudioDecodeCursorOpenResult opened =
                    ffmpeg.OpenAudioDecodeCursor(config.music_path, options);
                if (opened.result.code == Media::MediaErrorCode::NotFound)
                {
                    // A file without a sound stream (a video-only file) has nothing to play.
                    SetLastError(MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.fcf655511a050b1d"));
                    break;
                }
                if (opened.result.Failed())
                {
                    SetLastError(MediaToReplayResult(opened.result, L"Replay music file could not be opened."));
                    break;
                }
                if (opened.cursor == nullptr)
                {
                    SetLastError(MakeLocalizedReplayResult(ReplayErrorCode::Unsupported,
                                                           L"native.ReplayMusicPlaybackSession.48159f1aedf3"));
                    break;
                }
                // Decoded blocks need not match the chunk size. Samples gather here, and those
                // before the consumed index have been submitted already.
                std::vector<float> pending;
                std::size_t consumed = 0;
                bool decodedAny = false;
                for (;;)
                {
                    if (stopping())
                    {
                        ended = true;
                        break;
                    }
                    Media::FfmpegAudioCursorRead next = opened.cursor->ReadNextBlock();
                    if (next.result.Failed())
                    {
                        SetLastError(MediaToReplayResult(next.result, L"Replay music audio could not be decoded."));
                        ended = true;
                        break;
                    }
                    if (next.endOfStream)
                    {
                        break;
                    }
                    const OrvexRuntimeAudioFormatDescriptor& got = next.block.format;
                    // The samples are handed on as interleaved floats in the mix format, so a
                    // block in another layout would be read wrongly; playback ends instead.
                    if (got.sampleRate != format.sampleRate || got.channelCount != format.channelCount ||
                        got.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
                    {
                        SetLastError(
                            MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.46d0898ab74bcf39"));
                        ended = true;
                        break;
                    }
                    decodedAny = decodedAny || !next.block.samples.empty();
                    pending.insert(pending.end(), next.block.samples.begin(), next.block.samples.end());
                    while (pending.size() - consumed >= chunk.samples && !stopping())
                    {
                        if (ReplayResult sent =
                                submit(pending.data() + consumed, chunk.samples, chunk.frames, chunk.duration_ns);
                            sent.Failed())
                        {
                            SetLastError(std::move(sent));
                            ended = true;
                            break;
                        }
                        consumed += chunk.samples;
                    }
                    if (ended)
                    {
                        break;
                    }
                    // Erasing shifts the remaining samples, so it waits until at least half the
                    // buffer is used up or eight chunks are. With 5000 samples and chunks of 1920,
                    // two chunks go out, 3840 are consumed, twice that exceeds 5000, and 1160
                    // samples move to the front.
                    if (consumed * 2 >= pending.size() || consumed >= kCompactAfterChunks * chunk.samples)
                    {
                        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(consumed));
                        consumed = 0;
                    }
                }
                if (ended)
                {
                    break;
                }
                // A file that opens but yields no samples would otherwise be reopened over and
                // over without a pause, since the sleep happens in submit.
                if (!decodedAny)
                {
                    SetLastError(MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.fcf655511a050b1d"));
                    break;
                }
                // Sends the tail that is shorter than a chunk, so the end of the file is heard
                // before it repeats. With 1160 stereo samples left that is 580 frames, or
                // 12,083,333 ns at 48000 Hz. The division leaves out an incomplete frame.
                const std::uint64_t left = (pending.size() - consumed) / format.channelCount;
                if (left > 0 && !stopping())
                {
                    if (ReplayResult sent = submit(pending.data() + consumed, left * format.channelCount, left,
                                                   RoundedNanoseconds(left, format.sampleRate));
                        sent.Failed())
                    {
                        SetLastError(std::move(sent));
                        break;
                    }
                }
            }
        }
    }
    catch (const Audio::AudioException& failure)
    {
        SetLastError(MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.0f66bc7bfcbfab40", {},
                                               static_cast<std::uint32_t>(failure.NativeError())));
    }
    catch (...)
    {
        SetLastError(MakeLocalizedReplayResult(ReplayErrorCode::OperationFailed, L"native.0f66bc7bfcbfab40"));
    }
    // Runs after success and failure alike, and before the session is marked idle, so a start that
    // follows Stop finds the input id released unless the removal itself threw.
    if (registered)
    {
        try
        {
            graph.RemoveInput(std::wstring(kReplayMusicAudioInputId));
        }
        catch (...)
        {
        }
    }
    std::lock_guard lock(mutex_);
    // Playback can also end by itself on an error, so the worker marks the session idle without
    // waiting for Stop.
    MarkIdleLocked();
}

} // namespace Orvex::Native::Replay
