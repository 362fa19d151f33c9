// A display capture session on one Xvfb 1920 x 1080 display, delivering to a counting
// sink with a 1 ms frame interval, against ffmpeg's x11grab on the same display in the
// same run. Both report milliseconds per frame; the session also reports the heap
// allocations its loop makes per delivered frame.

#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/ScreenVideoCapture.h"
#include "tests/support/CountedAllocations.h"
#include "tests/support/XvfbDisplayName.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Both benchmarks obtain the display from SharedDisplay, whose first call starts the server and
// puts its name in DISPLAY, so that call has to come before the monitors are listed or a grab is
// launched. Spawn starts both the server and the grabber. The session benchmark takes its time
// inside the frame callback, between two frame counts, while the peer times whole child processes
// and subtracts a short run from a long one. Failures end as a skipped benchmark with a message.
extern char** environ;

namespace
{

using namespace Orvex::Native::Media::Capture;
namespace CountedAllocations = Orvex::Tests::CountedAllocations;

constexpr std::uint64_t kFrames = 600;
constexpr std::uint64_t kWarmUpFrames = 20;

// Looks the program up on PATH and returns its pid, or -1 if it could not be started. The caller
// has to wait for a returned pid. Standard streams go to /dev/null so child output cannot mix with
// the benchmark report.
pid_t Spawn(const std::vector<std::string>& arguments, int descriptorThree = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (descriptorThree >= 0)
    {
        // The duplicate at 3 does not inherit close-on-exec, so a pipe opened with O_CLOEXEC
        // reaches the child at this number alone.
        posix_spawn_file_actions_adddup2(&actions, descriptorThree, 3);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        // These pointers borrow from `arguments`, which outlives the spawn call. The cast is
        // needed because the spawn interface takes non-const strings.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One Xvfb for the whole run, ended at exit.
struct Display
{
    pid_t pid = -1;
    std::string name;

    Display()
    {
        // If the pipe cannot be made, pid stays -1 and name stays empty; the benchmarks test the
        // empty name.
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
        {
            return;
        }
        pid =
            Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-noreset", "-nolisten", "tcp"}, pipe[1]);
        ::close(pipe[1]);
        // The write end is closed in this process first, since the pipe cannot reach end of file
        // while a copy is open here. A server that dies early then ends the read instead of
        // leaving it to the 20 second limit.
        name = Orvex::Tests::ReadXvfbDisplayName(pipe[0], std::chrono::seconds(20));
        if (!name.empty())
        {
            ::setenv("DISPLAY", name.c_str(), 1);
        }
    }

    ~Display()
    {
        // The guard matters because kill with pid -1 would signal every process this user may
        // signal.
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

Display& SharedDisplay()
{
    // Built on the first call, so a run whose filter excludes both benchmarks starts no server.
    static Display display;
    return display;
}

// A context record the session accepts: the sink below never imports the frames.
Orvex::Native::Core::GpuContextLease CountingLease()
{
    // Static, so the address put in each lease is non-null and stays valid after this function
    // returns.
    static int device = 0;
    Orvex::Native::Core::GpuContextLease lease;
    lease.context.size = sizeof(OrvexNativeGpuContext);
    lease.context.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.device = &device;
    lease.context.adapterToken = 1;
    lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY | kGpuContextCapabilitySurfaceImport;
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

void BM_DisplaySessionFrames(benchmark::State& state)
{
    if (SharedDisplay().name.empty())
    {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const auto displays = CaptureCatalog::EnumerateDisplays();
    if (displays.empty())
    {
        state.SkipWithError("the display lists no monitor");
        return;
    }
    double allocationsPerFrame = 0.0;
    for (auto _ : state)
    {
        std::atomic<std::uint64_t> frames{0};
        std::uint64_t allocationsAtWarmUp = 0;
        std::uint64_t allocationsAtEnd = 0;
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::time_point ended;
        PlatformVisualCaptureCallbacks callbacks;
        callbacks.targetFrameIntervalNanoseconds = 1'000'000;
        // The session is asked to stop at 620 frames: 20 to warm up and 600 measured.
        callbacks.shouldStop = [&] { return frames.load() >= kWarmUpFrames + kFrames; };
        std::uint64_t sequence = 0;
        callbacks.nextFrameSequence = [&] { return ++sequence; };
        callbacks.acquireGpuContext = CountingLease;
        callbacks.submitGpuFrame =
            [&](const OrvexRuntimeGpuTextureFrameView& view, const Orvex::Native::Runtime::Av::GpuFrameRegion&)
        {
            benchmark::DoNotOptimize(view.resource.handle);
            // fetch_add returns the old value, so adding one gives this frame's own number. Each
            // equality below therefore matches one frame: the 20th opens the measured span and the
            // 620th closes it, which leaves session start and stop outside.
            const std::uint64_t count = frames.fetch_add(1) + 1;
            if (count == kWarmUpFrames)
            {
                allocationsAtWarmUp = CountedAllocations::t_allocations;
                started = std::chrono::steady_clock::now();
            }
            else if (count == kWarmUpFrames + kFrames)
            {
                allocationsAtEnd = CountedAllocations::t_allocations;
                ended = std::chrono::steady_clock::now();
            }
            // Reporting every frame as admitted keeps the sink from pushing back on the session.
            return OrvexRuntimeQueueAdmission{ORVEX_RUNTIME_QUEUE_ADMITTED};
        };
        callbacks.reportDegraded = [](const Orvex::Native::Runtime::Providers::SourceProviderResult&) {};
        callbacks.reportRecovered = [] {};
        callbacks.takeSelectionToken = [] { return std::string(); };
        callbacks.rememberSelectionToken = [](std::string, std::shared_ptr<void>) {};
        DisplayCaptureSettings settings;
        settings.captureCursor = false;
        const auto result = RunPlatformDisplayCaptureSession(settings, displays.front(), callbacks);
        // Below 620 frames the end mark was never set, so the times must not be used.
        if (result.Failed() || frames.load() < kWarmUpFrames + kFrames)
        {
            state.SkipWithError("the session ended early");
            return;
        }
        const double seconds = std::chrono::duration<double>(ended - started).count();
        state.SetIterationTime(seconds);
        // Each iteration overwrites the counters, so the report shows the last of the three.
        state.counters["ms_per_frame"] = seconds * 1000.0 / static_cast<double>(kFrames - 1);
        allocationsPerFrame =
            static_cast<double>(allocationsAtEnd - allocationsAtWarmUp) / static_cast<double>(kFrames - 1);
    }
    state.counters["allocations_per_frame"] = allocationsPerFrame;
}
BENCHMARK(BM_DisplaySessionFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs ffmpeg's x11grab for `frames` frames and returns the wall time.
double X11GrabSeconds(std::uint64_t frames)
{
    // Taken before the spawn, so process start is part of the result. Returns -1.0 if the program
    // cannot start, is killed by a signal or exits with a nonzero code.
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid =
        Spawn({"ffmpeg", "-nostdin", "-v", "error", "-f", "x11grab", "-framerate", "1000", "-video_size", "1920x1080",
               "-i", SharedDisplay().name, "-frames:v", std::to_string(frames), "-f", "null", "-"});
    if (pid <= 0)
    {
        return -1.0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_X11GrabPeerFrames(benchmark::State& state)
{
    if (SharedDisplay().name.empty())
    {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state)
    {
        // The program's start and its first grab are timed alone and taken off, so the
        // figure compares frame against frame.
        const double startup = X11GrabSeconds(kWarmUpFrames);
        // The two runs differ by 600 frames, and subtracting them cancels the start-up cost they
        // share.
        const double whole = X11GrabSeconds(kWarmUpFrames + kFrames);
        if (startup < 0.0 || whole < 0.0)
        {
            state.SkipWithError("ffmpeg x11grab failed");
            return;
        }
        state.SetIterationTime(whole - startup);
        // With 0.3 s for the short run and 2.0 s for the long one, this gives 1.7 s over 600
        // frames, about 2.83 ms; the figure with start gives 2.0 s over 620 frames, about 3.23 ms.
        state.counters["ms_per_frame"] = (whole - startup) * 1000.0 / static_cast<double>(kFrames);
        state.counters["ms_per_frame_with_start"] = whole * 1000.0 / static_cast<double>(kWarmUpFrames + kFrames);
    }
}
BENCHMARK(BM_X11GrabPeerFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
