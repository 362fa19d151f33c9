// One 10 s replay event of a 1280 × 720, 30 fps recording exported at speed 100 against
// the ffmpeg command cutting and re-encoding the same span with the same encoder
// settings (libx264 ultrafast zero latency, a key frame every 30 frames, no B-frames,
// 8,000 kbit/s, AAC 192 kbit/s, Matroska) in the same run. The export reads every frame
// as a surface frame; a frame that needs no composition goes to the encoder as it was
// decoded, and the file is written as fast as the encoder takes frames. ffmpeg_ratio is
// the export's wall time over ffmpeg's.
//
// One 60 Hz playback tick with both channels playing 640 × 360 recordings: the clock
// moves one tick, the channels' snapshot is taken, both channels read their frames
// (with the graphics session's device for the decoder) and hand them to their picture
// sinks and channel A's to the program sink, against ffmpeg decoding the same two
// recordings, per frame pair, in the same run. tick_budget_ratio is the tick's time
// over the 16.67 ms period, ffmpeg_ratio over ffmpeg's time for one frame of each
// recording.
#include "bench/support/StagedFfmpeg.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayExport.h"
#include "runtime/replay/ReplayPlaybackFrames.h"
#include "runtime/replay/ReplayPlaybackSession.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using namespace Orvex::Native;
namespace fs = std::filesystem;
using Orvex::Bench::RunQuietly;

// Times here are in nanoseconds. Catalog times are absolute, so a place in a recording's file is
// the time minus kRecordingStart: 5.5 s in the catalog is 0.5 s into the file.
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kRecordingStart = 5 * kSecond;

// A folder of this process under the temporary folder, removed with everything in it.
struct ScratchFolder
{
    fs::path folder;

    // The process id in the name keeps two runs at the same time out of each other's folder. The
    // folder exists once this constructor is done, so a derived constructor can write into it
    // straight away.
    explicit ScratchFolder(const std::string& name)
        : folder(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
    }
    // Copying is off because the destructor deletes the folder: a copy going out of scope would
    // take the files away from the object still using them.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    ~ScratchFolder()
    {
        // The error_code overload reports a failed removal here instead of throwing, since an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// An 11 s recording made once for both benchmarks, the exported event its 0.5 to
// 10.5 s.
struct Recording : ScratchFolder
{
    fs::path media;
    // Stays false unless both ffmpeg and the manifest write succeed. The benchmarks test it before
    // they use media.
    bool ready = false;

    // The base constructor has made the folder by the time ffmpeg starts. The source runs 11 s so
    // that the 10 s event has half a second of recording before it and after it. The key frame
    // interval and the lack of B-frames are the ones the peer command encodes with.
    Recording() : ScratchFolder("orvex-bench-replay-export")
    {
        media = folder / "stream-1.avi";
        ready = RunQuietly(Orvex::Bench::StagedFfmpegRoot() / "ffmpeg", {L"-v",
                                                                         L"error",
                                                                         L"-y",
                                                                         L"-f",
                                                                         L"lavfi",
                                                                         L"-i",
                                                                         L"testsrc2=s=1280x720:r=30:d=11",
                                                                         L"-f",
                                                                         L"lavfi",
                                                                         L"-i",
                                                                         L"sine=frequency=440:sample_rate=48000:d=11",
                                                                         L"-c:v",
                                                                         L"libx264",
                                                                         L"-preset",
                                                                         L"ultrafast",
                                                                         L"-tune",
                                                                         L"zerolatency",
                                                                         L"-g",
                                                                         L"30",
                                                                         L"-bf",
                                                                         L"0",
                                                                         L"-pix_fmt",
                                                                         L"yuv420p",
                                                                         L"-c:a",
                                                                         L"pcm_f32le",
                                                                         L"-ac",
                                                                         L"2",
                                                                         media.wstring()});
        if (!ready)
        {
            return;
        }
        Replay::ReplayBufferManifest manifest;
        // The manifest describes the file just made: same folder, 1280 × 720, 30/1 fps, with
        // sound. The export request names this folder as its session folder, so a change to the
        // ffmpeg source above has to be repeated here and in the segment built in BM_ReplayExport.
        manifest.sessionFolder = folder;
        manifest.sessionName = L"bench";
        manifest.recordingFeed.kind = 3;
        manifest.recordingFeed.sceneId = L"scene-1";
        manifest.width = 1280;
        manifest.height = 720;
        manifest.fpsNumerator = 30;
        manifest.fpsDenominator = 1;
        manifest.recordAudio = true;
        manifest.maxBytes = 1ull << 30;
        manifest.mediaFileDurationSeconds = 20;
        manifest.state = 5;
        // From here ready reports the manifest's write, the ffmpeg step having passed already.
        ready = Replay::WriteReplayBufferManifest(manifest).Succeeded();
    }
};

Recording& SharedRecording()
{
    // Built on the first call and kept until the process exits, when its folder is removed. Both
    // benchmarks call this ahead of their timed loop, so making the recording is not measured and
    // both work on the very same file.
    static Recording recording;
    return recording;
}

// Wall time of the peer's export, left for BM_ReplayExport to divide by. It is 0 until the peer
// has run, for example when a filter picks the export alone, and the ratio is then left out.
double g_peerSeconds = 0.0;

// The graphics session on lavapipe at 60 Hz, as the runtime runs it.
void StartGraphics(Graphics::GraphicsSession& graphics)
{
    ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
    // The driver variable above is set before the session starts, because the Vulkan loader looks
    // at it when it searches for drivers. Its last argument, 0, leaves a value already in the
    // environment as it is, so another driver can be picked from outside.
    Graphics::GraphicsSessionConfig config;
    // 60/1 is the rate that kTickNanoseconds stands for: 1,000,000,000 / 60 = 16,666,667 ns when
    // rounded.
    config.frameRateNumerator = 60;
    config.frameRateDenominator = 1;
    graphics.Start(config);
}

void BM_ReplayExportPeerFfmpeg(benchmark::State& state)
{
    Recording& recording = SharedRecording();
    if (!recording.ready)
    {
        state.SkipWithError("the recording could not be made");
        return;
    }
    // Written beside the recording so that it goes away with the scratch folder; -y lets a
    // repeated run replace it.
    const fs::path out = recording.folder / "peer.mkv";
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Both -ss and -t come before -i and so apply to the input: ffmpeg seeks to 0.5 s and
        // reads 10 s from there. With re-encoding the seek is exact, so it decodes from the key
        // frame at 0 and drops the first 15 frames (0.5 s × 30) before it encodes 300.
        const bool ran = RunQuietly(Orvex::Bench::StagedFfmpegRoot() / "ffmpeg",
                                    {L"-v",        L"error",   L"-y",
                                     L"-ss",       L"0.5",     L"-t",
                                     L"10",        L"-i",      recording.media.wstring(),
                                     L"-c:v",      L"libx264", L"-preset",
                                     L"ultrafast", L"-tune",   L"zerolatency",
                                     L"-g",        L"30",      L"-bf",
                                     L"0",         L"-b:v",    L"8000k",
                                     L"-pix_fmt",  L"yuv420p", L"-c:a",
                                     L"aac",       L"-b:a",    L"192k",
                                     out.wstring()});
        // The measured span covers the whole child process, its start and the opening of the file
        // included.
        g_peerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(g_peerSeconds);
        if (!ran)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.counters["seconds_per_export"] = g_peerSeconds;
    }
}
// Benchmarks run in the order they are registered, so this has to stay ahead of BM_ReplayExport
// for g_peerSeconds to be filled. UseManualTime makes the reported time the one given to
// SetIterationTime.
BENCHMARK(BM_ReplayExportPeerFfmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReplayExport(benchmark::State& state)
{
    Recording& recording = SharedRecording();
    if (!recording.ready)
    {
        state.SkipWithError("the recording could not be made");
        return;
    }
    // Declared ahead of the services, which keep a pointer and a reference to it, so it outlives
    // both.
    Graphics::GraphicsSession graphics;
    StartGraphics(graphics);

    Replay::ReplayExportRequest request;
    request.sessionFolder = recording.folder;
    request.outputFile = recording.folder / "export.mkv";
    // A repeated run finds the export.mkv of the run before in the shared folder and has to be
    // able to write over it.
    request.overwrite = true;
    // This id has to match the clip put in the catalog below, and that clip's event_id has to
    // match the event's.
    request.clipId = L"c1";
    request.renderProfile.videoEncoder = L"h264_hardware";
    request.renderProfile.videoEncoderPreset = L"realtime";
    // The bitrates are the peer's 8000k and 192k. A key frame each second at 30 fps is one every
    // 30 frames, the peer's -g 30. Change either side and the ratio no longer compares equal work.
    request.renderProfile.videoBitrateKbps = 8'000;
    request.renderProfile.keyframeIntervalSeconds = 1;
    request.renderProfile.audioEncoder = L"aac";
    request.renderProfile.audioBitrateKbps = 192;
    request.catalog.session_directory = recording.folder;
    Replay::ReplayClipSnapshot clip;
    clip.clip_id = L"c1";
    clip.event_id = L"e1";
    clip.session_directory = recording.folder;
    clip.input_slot = 1;
    // The event runs from 5.5 s to 15.5 s in catalog time, which is 0.5 s to 10.5 s in the file,
    // the span the peer cuts with -ss 0.5 -t 10.
    clip.in_timestamp_ns = kRecordingStart + kSecond / 2;
    clip.out_timestamp_ns = clip.in_timestamp_ns + 10 * kSecond;
    clip.speed_percent = 100;
    Replay::ReplayBufferSegmentSnapshot segment;
    segment.path = recording.media;
    segment.startTime = kRecordingStart;
    // The segment spans the whole file, 5 s to 16 s, and so holds 11 × 30 = 330 frames, more than
    // the clip takes from it.
    segment.endTime = kRecordingStart + 11 * kSecond;
    segment.videoFrames = 330;
    segment.inputSlots = {1};
    // Segment, clip and event are copied into their holders, so each has to be complete before it
    // is put into the next. A field set on clip after event.clips is filled would not reach the
    // request.
    clip.segments = {segment};
    Replay::ReplayEventSnapshot event;
    event.event_id = L"e1";
    event.enabled = true;
    event.clips = {clip};
    request.catalog.events = {event};

    Replay::ReplayExportServices services;
    services.ffmpegFolder = Orvex::Bench::StagedFfmpegRoot();
    services.graphics = &graphics;
    // A lease is taken from the session when the export calls this, not when the services are
    // filled in.
    services.gpuContext = [&graphics] { return graphics.AcquireNativeGpuContext(); };
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const Replay::ReplayExportResult exported = Replay::RunReplayExport(request, services);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        // 10 s at 30 fps make 300 frames. An export that succeeds with fewer or more has done
        // other work than the peer, so its time is turned down as well.
        if (exported.result.Failed() || exported.videoFrames != 300)
        {
            const std::wstring& why = exported.result.message;
            // Each wide character is narrowed to one char, which keeps ASCII text readable and is
            // meant for nothing more than the report.
            const std::string message = "the export did not write every frame (" +
                                        std::to_string(exported.videoFrames) +
                                        "): " + std::string(why.begin(), why.end());
            state.SkipWithError(message.c_str());
            // Leaves the loop instead of returning, so the graphics session is still stopped
            // below.
            break;
        }
        state.counters["seconds_per_export"] = seconds;
        // Guards the division when the peer has not run. A value under 1 means the export was
        // quicker: 2 s against the peer's 4 s gives 0.5.
        if (g_peerSeconds > 0)
        {
            state.counters["ffmpeg_ratio"] = seconds / g_peerSeconds;
        }
    }
    graphics.Stop();
}
BENCHMARK(BM_ReplayExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two 20 s 640 × 360 30 fps recordings, one per input, for the playback tick.
constexpr std::int64_t kTickNanoseconds = 16'666'667;
constexpr int kTickRecordingSeconds = 20;
// 20 × 30 = 600 frames in each recording, and so 600 frame pairs in the peer's run.
constexpr int kTickRecordingFrames = kTickRecordingSeconds * 30;

struct TickRecordings : ScratchFolder
{
    // Index 0 is stream-1.avi for input slot 1 and index 1 is stream-2.avi for slot 2, hence the
    // slot - 1 where the clips are built.
    fs::path inputs[2];
    bool ready = false;

    TickRecordings() : ScratchFolder("orvex-bench-replay-tick")
    {
        // Set first because the loop's condition tests it. A failed ffmpeg run turns it false and
        // ends the loop, so a good second file can't hide a bad first one.
        ready = true;
        for (int index = 0; index < 2 && ready; ++index)
        {
            inputs[index] = folder / ("stream-" + std::to_string(index + 1) + ".avi");
            // The two inputs show different pictures, and neither has a sound track.
            const std::wstring source = index == 0 ? L"testsrc2=s=640x360:r=30:d=20" : L"smptebars=s=640x360:r=30:d=20";
            ready = RunQuietly(Orvex::Bench::StagedFfmpegRoot() / "ffmpeg",
                               {L"-v",        L"error", L"-y",          L"-f",      L"lavfi",
                                L"-i",        source,   L"-c:v",        L"libx264", L"-preset",
                                L"ultrafast", L"-tune", L"zerolatency", L"-g",      L"30",
                                L"-bf",       L"0",     L"-pix_fmt",    L"yuv420p", inputs[index].wstring()});
        }
    }
};

TickRecordings& SharedTickRecordings()
{
    static TickRecordings recordings;
    return recordings;
}

// The peer's time for one frame of both recordings, in seconds; 0 until it has run, and
// BM_ReplayPlaybackTick then gives no ratio.
double g_peerFramePairSeconds = 0.0;

void BM_ReplayPlaybackTickPeerFfmpeg(benchmark::State& state)
{
    TickRecordings& recordings = SharedTickRecordings();
    if (!recordings.ready)
    {
        state.SkipWithError("the recordings could not be made");
        return;
    }
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // One process decodes the video of both files from end to end and hands it to the null
        // output, so no encoded file is written.
        const bool ran =
            RunQuietly(Orvex::Bench::StagedFfmpegRoot() / "ffmpeg",
                       {L"-v", L"error", L"-i", recordings.inputs[0].wstring(), L"-i", recordings.inputs[1].wstring(),
                        L"-map", L"0:v", L"-map", L"1:v", L"-f", L"null", L"-"});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ran)
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        // The run covers 600 pairs, so 1.2 s for the process becomes 2 ms a pair. That share is
        // also what is reported as the iteration's time, to stand beside the time of one tick. Of
        // the three iterations the last one's value stays in the global.
        g_peerFramePairSeconds = seconds / kTickRecordingFrames;
        state.SetIterationTime(g_peerFramePairSeconds);
        state.counters["seconds_per_frame_pair"] = g_peerFramePairSeconds;
    }
}
BENCHMARK(BM_ReplayPlaybackTickPeerFfmpeg)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReplayPlaybackTick(benchmark::State& state)
{
    TickRecordings& recordings = SharedTickRecordings();
    if (!recordings.ready)
    {
        state.SkipWithError("the recordings could not be made");
        return;
    }
    Graphics::GraphicsSession graphics;
    StartGraphics(graphics);

    Replay::ReplayCatalogSnapshot catalog = Replay::CreateDefaultReplayCatalog(recordings.folder, L"");
    Replay::ReplayEventSnapshot event;
    event.event_id = L"e1";
    event.number = 1;
    event.enabled = true;
    // Slots count from 1. Each gets a clip of its own, c1 or c2, that covers its whole recording
    // from 5 s to 25 s, and both clips belong to the one event.
    for (std::uint32_t slot = 1; slot <= 2; ++slot)
    {
        Replay::ReplayClipSnapshot clip;
        clip.clip_id = L"c" + std::to_wstring(slot);
        clip.event_id = L"e1";
        clip.session_directory = recordings.folder;
        clip.input_slot = slot;
        clip.in_timestamp_ns = kRecordingStart;
        clip.out_timestamp_ns = kRecordingStart + kTickRecordingSeconds * kSecond;
        Replay::ReplayBufferSegmentSnapshot segment;
        segment.path = recordings.inputs[slot - 1];
        segment.startTime = kRecordingStart;
        segment.endTime = clip.out_timestamp_ns;
        segment.videoFrames = kTickRecordingFrames;
        segment.inputSlots = {slot};
        clip.segments = {segment};
        event.clips.push_back(clip);
        event.selected_input_slots.push_back(slot);
    }
    catalog.events = {event};

    // Playback reads this variable through the lambda below, so time moves only when the loop adds
    // a tick, however long the tick really took. It is declared before playback so that the
    // captured reference outlives the session.
    std::int64_t clock = 100 * kSecond;
    Replay::ReplayPlaybackSession playback;
    Replay::ReplayPlaybackSessionConfig playbackConfig;
    playbackConfig.render_clock_nanoseconds = [&clock] { return clock; };
    playbackConfig.acquire_gpu_context = [&graphics] { return graphics.AcquireNativeGpuContext(); };
    playbackConfig.ffmpeg_runtime_path = Orvex::Bench::StagedFfmpegRoot();
    // The steps depend on each other: start, then load both channels, then play. Each && skips the
    // step once an earlier one has failed, and one check after the last covers them all.
    bool ready = playback.Start(playbackConfig).Succeeded();
    for (const Replay::ReplayChannelId channel : {Replay::ReplayChannelId::A, Replay::ReplayChannelId::B})
    {
        Replay::ReplayPlaybackLoadRequest load;
        load.channel = channel;
        load.session_directory = recordings.folder;
        load.catalog = catalog;
        // Channel A plays input 1 and channel B input 2, so a tick reads from two files, as the
        // peer does.
        load.clip_id = channel == Replay::ReplayChannelId::A ? L"c1" : L"c2";
        ready = ready && playback.LoadChannel(load).Succeeded();
    }
    Replay::ReplayPlaybackTargetControlRequest play;
    play.target = Replay::ReplayControlTarget::Both;
    play.operation = Replay::ReplayPlaybackControlOperation::Play;
    // A recording lasts 20 s, or about 1,200 ticks, while the number of ticks depends on how fast
    // they run. Looping lets playback go on past the end of the clip.
    play.loop_enabled = true;
    ready = ready && playback.ControlChannels(play).Succeeded();
    if (!ready)
    {
        state.SkipWithError("the channels could not be loaded and played");
        graphics.Stop();
        return;
    }

    // Ties a channel to the sink that takes its frames and to the source id sent with each of
    // them. The sinks are made once, ahead of the loop, so creating them is not part of a tick.
    struct Channel
    {
        Replay::ReplayChannelId id;
        std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink;
        std::wstring_view sourceId;
    } channels[] = {
        {Replay::ReplayChannelId::A, graphics.CreateSourceVideoSink(std::wstring(Graphics::kReplayChannelASourceId), 4),
         Graphics::kReplayChannelASourceId},
        {Replay::ReplayChannelId::B, graphics.CreateSourceVideoSink(std::wstring(Graphics::kReplayChannelBSourceId), 4),
         Graphics::kReplayChannelBSourceId},
    };
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> program =
        graphics.CreateSourceVideoSink(std::wstring(Graphics::kReplayProgramSourceId), 4);

    std::uint64_t sequence = 0;
    std::uint64_t read_frames = 0;
    // The counters come from this one measurement around the whole loop, apart from the time the
    // library reports itself.
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // The clock moves before the reads, so the first tick already shows 100 s plus one period.
        // Both channels are read at the same clock value.
        clock += kTickNanoseconds;
        // Every tick starts from the channels' snapshot.
        benchmark::DoNotOptimize(playback.Snapshot());
        for (const Channel& channel : channels)
        {
            const Replay::ReplayChannelVideoReadResult read = playback.ReadChannelVideoFrames(channel.id);
            // A read that succeeds without a frame counts as a failure too, because a tick with no
            // picture would look cheaper than it is.
            if (!read.result.Succeeded() || !read.has_frame)
            {
                const std::string why(read.result.message.begin(), read.result.message.end());
                state.SkipWithError(("a channel read failed: " + why).c_str());
                break;
            }
            ++read_frames;
            Replay::SubmitReplayDecodedFrame(*channel.sink, read.frame, Replay::ReplayFrameOwnStamp(read.frame),
                                             {channel.sourceId, L"replay-playback", L"bench"});
            if (channel.id == Replay::ReplayChannelId::A)
            {
                // The program sink gets channel A's picture with a stamp of its own: the clock,
                // one tick's length and a number that grows by one each tick. The channel sinks
                // get the frame's own stamp. A 30 fps picture spans two 60 Hz ticks, so the
                // program's stamp moves on even when the picture is the same.
                Replay::ReplayFrameStamp stamp;
                stamp.presentationTimeNs = clock;
                stamp.durationNs = kTickNanoseconds;
                stamp.sequence = ++sequence;
                Replay::SubmitReplayDecodedFrame(*program, read.frame, stamp,
                                                 {Graphics::kReplayProgramSourceId, L"replay-playback", L"bench"});
            }
        }
    }
    const double ticks = static_cast<double>(state.iterations());
    // The floor of 1 keeps the division valid if no iteration was counted.
    const double tickSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / std::max(ticks, 1.0);
    state.counters["seconds_per_tick"] = tickSeconds;
    // 2 when both channels gave a frame on each tick.
    state.counters["frames_per_tick"] = static_cast<double>(read_frames) / std::max(ticks, 1.0);
    // A tick of 4 ms gives 4,000,000 / 16,666,667, about 0.24 of the period; over 1 the tick does
    // not fit.
    state.counters["tick_budget_ratio"] = tickSeconds * 1e9 / kTickNanoseconds;
    if (g_peerFramePairSeconds > 0)
    {
        state.counters["ffmpeg_ratio"] = tickSeconds / g_peerFramePairSeconds;
    }
    // Playback stops first because its callback takes leases from the graphics session.
    playback.Stop();
    graphics.Stop();
}
// The library picks the number of ticks to fill 3 s and may call the function more than once while
// it searches. The setup is then done again, outside the timed loop.
BENCHMARK(BM_ReplayPlaybackTick)->MinTime(3.0)->Unit(benchmark::kMillisecond);

} // namespace
