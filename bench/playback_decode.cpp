// File playback against FFmpeg itself: a 10 s 1080p30 H.264 + AAC file played by a
// playback source at speed 200 into counting sinks, its process CPU time beside that of
// `ffmpeg -threads 1 -i <file> -f null -` decoding the same file in the same run
// (`vs_ffmpeg`), and the frames presented more than one frame period late
// (`late_frames`).
//
// Time from activation to the first video frame of an SRT input that calls an ffmpeg
// listener on loopback: with FFmpeg's default probing, and with the probing shortened
// through the source's extra options. A figure, not a race; it shows what the extra
// options buy.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Media sources are driven through the steps a host takes: settings go into a create context,
// sinks are attached, Show and Activate follow, and Destroy ends the run. The SRT runs spawn a
// sender child and block until the sink signals its first frame. The file run makes its clip if it
// is missing, decodes it in an ffmpeg child, then plays it while polling the source's snapshot
// until it ends. A child's CPU time shows up only once it has been waited for, so readings are
// taken around each child's whole life. The totals are averaged over the iterations and leave as
// benchmark counters.
extern char** environ;

namespace
{

using namespace Orvex::Native;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path Program()
{
    // The full path is needed because posix_spawn, unlike posix_spawnp, does not search PATH. The
    // sender, the clip's encoder and the peer decoder all run this one program.
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
}

int FreeUdpPort()
{
    const int socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroing leaves sin_port at 0, which asks the kernel to pick an unused port when the socket
    // is bound. The socket is UDP because SRT runs over UDP.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // getsockname reads this as the buffer's size and writes back the size it used; the call is
    // how the chosen port becomes known.
    socklen_t length = sizeof(address);
    ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketFd);
    // The port is held in network byte order: 40000 (0x9C40) read without the swap on a
    // little-endian machine would come out as 16540 (0x409C).
    return ntohs(address.sin_port);
}

// An ffmpeg SRT listener sending a live 720p30 test pattern until it is killed.
class Sender
{
public:
    explicit Sender(int port)
    {
        const std::string program = Program().string();
        // `-re` paces the generated input at its own rate, so the stream behaves as live instead
        // of running as fast as it encodes. `-g 30` at 30 fps puts keyframes at most one second
        // apart, which bounds how long a receiver joining midway waits for a picture it can
        // decode.
        std::vector<std::string> arguments = {program,
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-nostdin",
                                              "-re",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc2=size=1280x720:rate=30",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:sample_rate=48000",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "ultrafast",
                                              "-tune",
                                              "zerolatency",
                                              "-g",
                                              "30",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-c:a",
                                              "aac",
                                              "-f",
                                              "mpegts",
                                              "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener"};
        // The pointers refer to the strings' own buffers, so `arguments` must not be changed or
        // destroyed before the spawn has returned.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
        {
            argv.push_back(argument.data());
        }
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout and stderr go to /dev/null so that its output cannot mix with the
        // benchmark's report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        {
            // posix_spawn returns an error number and may leave the pid unspecified on failure; -1
            // gives the check below a definite value.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The check waits until the file actions are destroyed, so they are released on both
        // paths. Throwing from the constructor also means the destructor does not run, which
        // matters because kill with pid -1 would signal every process this user may signal.
        if (pid_ < 0)
        {
            throw std::runtime_error("the ffmpeg sender could not start");
        }
    }
    // The sender has no end of its own, so it is killed. Waiting for it afterwards reaps it, so no
    // zombie is left and its port is released before the next iteration starts.
    ~Sender()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// The source may hand over frames in memory or as GPU textures; all three entry points lead to
// Arrived, so whichever kind comes first ends the wait.
class FirstFrameSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Core::MediaFrameOrigin*) override
    {
        return Arrived();
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return Arrived();
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return Arrived();
    }
    bool Wait(std::chrono::seconds bound)
    {
        std::unique_lock lock(mutex_);
        // The predicate covers a frame that arrived before the wait began as well as spurious
        // wakeups. The result is false if the bound passes with no frame.
        return changed_.wait_for(lock, bound, [&] { return arrived_; });
    }

private:
    OrvexRuntimeQueueAdmission Arrived()
    {
        // The flag is set under the same mutex that Wait holds while testing it, so the
        // notification cannot fall between the test and the sleep. Later frames set it again
        // without effect.
        std::lock_guard lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
};

Runtime::Providers::SourceProviderSetting Setting(std::wstring key, std::wstring text)
{
    Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    // `kind` names the field that carries the value, so each overload sets the two together.
    setting.kind = Runtime::Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(text);
    return setting;
}

Runtime::Providers::SourceProviderSetting Setting(std::wstring key, std::int64_t value)
{
    Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
    // An int such as the port number converts to this overload, since it cannot become a wstring.
    setting.intValue = value;
    return setting;
}

void SrtFirstFrame(benchmark::State& state, const wchar_t* extraArgs)
{
    double totalMilliseconds = 0.0;
    for (auto _ : state)
    {
        const int port = FreeUdpPort();
        // Each iteration has its own port and sender, so each one pays for a full connect and
        // probe and none can join a stream that is already running.
        Sender sender(port);
        // Let the listener come up so the figure is the source's own connect and probe.
        std::this_thread::sleep_for(500ms);
        Runtime::Providers::SourceProviderCreateContext context;
        context.source.id = L"bench-srt";
        context.source.provider_key = L"SrtInput";
        context.source.source_type_value = 32;
        context.settings = {Setting(L"port", port), Setting(L"extraArgs", extraArgs)};
        Media::Sources::NetworkInputSourceProviderInstance instance(context, Media::Sources::NetworkInputProtocol::Srt);
        FirstFrameSink sink;
        instance.AttachVideoSink(sink);
        if (instance.Show().Failed())
        {
            state.SkipWithError("the SRT input could not be shown");
            return;
        }
        // The clock starts after Show, so the figure covers activation, connection, probing and
        // the first decoded frame, without the sender's start or the 500 ms pause.
        const auto start = std::chrono::steady_clock::now();
        // Activation can succeed without any picture following, so the wait is bounded and a
        // timeout is reported as an error instead of hanging the run.
        if (instance.Activate().Failed() || !sink.Wait(60s))
        {
            state.SkipWithError("no video frame arrived");
            return;
        }
        totalMilliseconds +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Teardown comes after the time is added up and is not part of `srt_first_frame_ms`. The
        // benchmark's own real time does include it, along with the pause above.
        instance.Destroy();
    }
    state.counters["srt_first_frame_ms"] = totalMilliseconds / static_cast<double>(state.iterations());
}

// CPU seconds of this process and of its waited-for children.
double CpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    // User and system time are added, seconds and microseconds apart, so no carry is needed: 1 s +
    // 0 s and 600,000 µs + 700,000 µs give 1 + 1.3 = 2.3 s.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the staged ffmpeg to completion; false when it could not run or failed.
bool RunFfmpeg(std::vector<std::string> arguments)
{
    // The list is taken by value, so the program path can go in front as argv[0] and the strings
    // stay alive while argv points into them.
    arguments.insert(arguments.begin(), Program().string());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // The outcome is kept in a variable so that the file actions are destroyed whether or not the
    // child started.
    const bool spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
    {
        return false;
    }
    // Waiting is also what moves the child's CPU time into RUSAGE_CHILDREN, which FilePlayback
    // reads right after this returns. A child ended by a signal fails the WIFEXITED test and
    // counts as a failure.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The 10 s 1080p30 H.264 + AAC 48 kHz stereo file, made once per run.
fs::path PlaybackFile()
{
    const fs::path folder = Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "bench-media";
    const fs::path file = folder / "playback-1080p30.mp4";
    // A file already in place is used as it is, even one from an earlier run, so changed encoder
    // arguments take effect only once the old file is deleted.
    if (fs::exists(file))
    {
        return file;
    }
    fs::create_directories(folder);
    // The clip is encoded under a name of its own and renamed when finished, so an interrupted
    // encode cannot be taken for the finished file. The process id keeps two runs from writing to
    // the same partial file.
    const fs::path partial = folder / ("partial-" + std::to_string(::getpid()) + ".mp4");
    if (!RunFfmpeg({"-y",
                    "-hide_banner",
                    "-loglevel",
                    "error",
                    "-nostdin",
                    "-f",
                    "lavfi",
                    "-i",
                    "testsrc2=size=1920x1080:rate=30:duration=10",
                    "-f",
                    "lavfi",
                    "-i",
                    "sine=frequency=440:sample_rate=48000:duration=10",
                    "-ac",
                    "2",
                    "-c:v",
                    "libx264",
                    "-preset",
                    "veryfast",
                    "-pix_fmt",
                    "yuv420p",
                    "-g",
                    "30",
                    "-c:a",
                    "aac",
                    "-shortest",
                    "-movflags",
                    "+faststart",
                    partial.string()}))
    {
        // An empty path is the failure signal that FilePlayback tests for.
        return {};
    }
    fs::rename(partial, file);
    return file;
}

// Counts frames and how many arrive more than one output frame period after the time
// their spacing from the first frame asks for.
class PacedVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        // Frames with this flag bit are admitted but neither counted nor timed. The two GPU paths
        // apply no such filter.
        if ((frame.presentationFlags & 0x20u) == 0)
        {
            Arrived(frame.presentationTime);
        }
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Arrived(frame.presentationTime);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Arrived(frame.presentationTime);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    // The counters have no lock; FilePlayback reads `late` after the source instance has been
    // destroyed.
    std::size_t frames = 0;
    std::size_t late = 0;

private:
    void Arrived(const OrvexRuntimeMediaTime& time)
    {
        // The value becomes a double before it is multiplied, which avoids integer overflow and
        // division: value 50 in a 1/60 timebase is about 0.833 s. A zero denominator gives 0.0
        // instead of a division by zero.
        const double media = time.timebaseDenominator == 0
                                 ? 0.0
                                 : static_cast<double>(time.value) * time.timebaseNumerator / time.timebaseDenominator;
        const auto now = std::chrono::steady_clock::now();
        // The first frame sets the origin of both clocks and so cannot be late itself.
        if (frames++ == 0)
        {
            firstArrival_ = now;
            firstMedia_ = media;
            return;
        }
        // Output times are already scaled by the speed: one period is 1/60 s at 200 %.
        const double due = media - firstMedia_;
        // Both sides are measured from the first frame and are not re-anchored. With a frame due
        // at 1.000 s, arrival at 1.010 s passes and arrival at 1.020 s counts as late, since 0.020
        // exceeds 1/60 (about 0.0167). A lasting lag therefore counts against each frame it
        // touches, while early frames count for nothing.
        const double actual = std::chrono::duration<double>(now - firstArrival_).count();
        if (actual - due > 1.0 / 60.0)
        {
            ++late;
        }
    }
    std::chrono::steady_clock::time_point firstArrival_;
    double firstMedia_ = 0.0;
};

// Attaching this sink gives the audio track a consumer, as the peer's null output has. The count
// is atomic, so blocks may come from whichever thread the source uses.
class CountingAudioSink final : public Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Runtime::Av::AudioPlaybackPosition*) override
    {
        blocks.fetch_add(1);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::atomic<std::size_t> blocks{0};
};

void FilePlayback(benchmark::State& state)
{
    // The clip is made before the loop, so its encoding is outside the timed iterations.
    const fs::path file = PlaybackFile();
    if (file.empty())
    {
        state.SkipWithError("the playback file could not be made");
        return;
    }
    double ours = 0.0;
    double theirs = 0.0;
    double late = 0.0;
    for (auto _ : state)
    {
        // RUSAGE_CHILDREN adds up over every child waited for so far, the clip's encoder included,
        // so only the difference across the call belongs to this decode.
        const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
        if (!RunFfmpeg({"-hide_banner", "-loglevel", "error", "-nostdin", "-threads", "1", "-i", file.string(), "-f",
                        "null", "-"}))
        {
            state.SkipWithError("ffmpeg could not decode the file");
            return;
        }
        theirs += CpuSeconds(RUSAGE_CHILDREN) - childBefore;

        Runtime::Providers::SourceProviderCreateContext context;
        context.source.id = L"bench-playback";
        context.source.provider_key = L"Video";
        context.source.source_type_value = 0;
        Runtime::Providers::SourceProviderSetting path = Setting(L"filePath", file.wstring());
        // Built by hand because a double passed to Setting would convert to the integer overload
        // and be marked Int64.
        Runtime::Providers::SourceProviderSetting speed;
        speed.key = L"speedPercent";
        speed.kind = Runtime::Providers::SourceProviderSettingKind::Double;
        speed.doubleValue = 200.0;
        context.settings = {path, speed};
        // The sinks are declared outside the block that holds the instance, so they outlive it and
        // remain valid while it shuts down.
        PacedVideoSink video;
        CountingAudioSink audio;
        // Both baselines come before the instance is built, so construction, probing, playback and
        // teardown all fall between them and the final readings.
        const double selfBefore = CpuSeconds(RUSAGE_SELF);
        const double probeBefore = CpuSeconds(RUSAGE_CHILDREN);
        {
            Media::Sources::Playback::FilePlaybackSourceProviderInstance instance(context);
            instance.AttachVideoSink(video);
            instance.AttachAudioSink(audio);
            if (instance.Show().Failed() || instance.Activate().Failed())
            {
                state.SkipWithError("the playback source could not start");
                return;
            }
            // Ten seconds of media at double speed take about five, so this limit is reached only
            // if playback stalls or runs far behind.
            const auto deadline = std::chrono::steady_clock::now() + 120s;
            Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
            // The loop also ends when no snapshot can be had. The last state read is kept for the
            // check below, which takes anything but a normal end as a failure.
            while (instance.TryGetPlaybackSnapshot(snapshot) && snapshot.state != Runtime::Providers::kPlaybackEnded &&
                   snapshot.state != Runtime::Providers::kPlaybackFailed && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for(10ms);
            }
            if (snapshot.state != Runtime::Providers::kPlaybackEnded)
            {
                state.SkipWithError("playback did not reach the end");
                return;
            }
            instance.Destroy();
        }
        // The metadata probe runs in an ffprobe child: it is part of our cost.
        ours += (CpuSeconds(RUSAGE_SELF) - selfBefore) + (CpuSeconds(RUSAGE_CHILDREN) - probeBefore);
        late += static_cast<double>(video.late);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["playback_cpu_s"] = ours / runs;
    state.counters["ffmpeg_cpu_s"] = theirs / runs;
    // Both totals cover the same iterations, so their ratio is also that of the averages: 1.2 s
    // against 1.5 s gives 0.8, and a value under 1 means the source used less CPU than ffmpeg.
    state.counters["vs_ffmpeg"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["late_frames"] = late / runs;
}

// Real time is reported because the calling thread mostly sleeps or waits while other threads and
// processes do the work.
BENCHMARK(FilePlayback)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SrtFirstFrame, default_probing, L"")->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// FFmpeg takes the first value in microseconds and the second in bytes, so probing is limited to
// half a second of stream or 500,000 bytes.
BENCHMARK_CAPTURE(SrtFirstFrame, short_probing, L"-analyzeduration 500000 -probesize 500000")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
