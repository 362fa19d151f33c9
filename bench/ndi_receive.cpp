// 1920 x 1080 'UYVY' frames sent through the stand-in runtimes and taken out by an NDI
// input (bridge capture, the binding's copy, the latest-frame dispatch, a counting video
// sink) and by a media transport input (the binding's copy, the in-place description),
// process CPU time per frame, against a plain memcpy of the same 4,147,200 bytes in the
// same run. Counter vs_memcpy: the receiving side's CPU per frame (the process's CPU
// time less the sending thread's, which holds the stand-in's copy of each frame at
// send) over the memcpy's (goal at most 2.0); with_send_vs_memcpy counts both sides.

#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/ndi/OmtInputSourceSettings.h"
#include "runtime/media/ndi/OmtLibraryDeclarations.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"

#include "foundation/platform/ApplicationFolders.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace
{

using namespace Orvex::Native;
namespace Providers = Orvex::Native::Runtime::Providers;

// The two receive benchmarks push one reused frame from the benchmark thread through a sender, and
// the input under test hands it to a counting sink that wakes that thread again. One frame is in
// play per iteration: the next is sent only after the sink's count has risen. Process and thread
// CPU readings taken around that round trip are summed over the run and turned into counters at
// the end. The figure they are divided by is a global left behind by the memcpy benchmark, which
// therefore has to run first.
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
// UYVY stores two bytes per pixel, so a row is 1920 * 2 = 3840 bytes with no padding.
constexpr std::int32_t kStride = kWidth * 2;
constexpr std::size_t kBytes = static_cast<std::size_t>(kStride) * kHeight;

// Stays zero until the memcpy benchmark has run; the ratio counters are then left out instead of
// dividing by zero.
double g_memcpyMicrosecondsPerFrame = 0.0;

// Counts only the calling thread, and time spent blocked in a wait adds nothing. A reading of 2 s
// and 500,000 ns gives 2,000,500.
double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Sums user and system time over all threads of the process, so work done on the receivers' own
// threads is included.
double ProcessCpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micro = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + t.tv_usec; };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

// Counts the frames it is handed and touches their first byte.
class CountingSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        // Reading a single byte keeps the sink's own cost out of the result; DoNotOptimize stops
        // the compiler from dropping the read. Plane 0 must hold at least one byte.
        benchmark::DoNotOptimize(*static_cast<const std::uint8_t*>(frame.planes[0].data));
        {
            // The lock ends before the notify, so the woken thread does not run straight into a
            // held mutex.
            std::lock_guard lock(mutex_);
            ++frames_;
        }
        arrived_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    // Both GPU paths refuse the frame without counting it, so only frames delivered in CPU memory
    // can end a wait.
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }

    std::uint64_t Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // False when no frame beyond `seen` came within the bound.
    bool WaitBeyond(std::uint64_t seen, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a frame that arrived between reading the
        // count and this call is not missed. On a timeout the predicate's last value is returned.
        return arrived_.wait_for(lock, bound, [&] { return frames_ > seen; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::uint64_t frames_ = 0;
};

Providers::SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

// The sink is attached before the input is shown and activated, so it is in place for the first
// frame. It is passed by reference and must outlive the input; both callers declare it first, so
// it is destroyed last. Activate is not tried when Show fails.
std::unique_ptr<Providers::ISourceProviderInstance>
StartInput(Providers::ISourceProviderFactory& factory, Providers::SourceProviderSettings settings, CountingSink& sink)
{
    Providers::SourceProviderCreateContext context;
    context.source.id = L"bench-source";
    context.settings = std::move(settings);
    auto input = factory.CreateProvider(context);
    input->AttachVideoSink(sink);
    if (input->Show().Failed() || input->Activate().Failed())
    {
        throw std::runtime_error("input did not start");
    }
    return input;
}

// Sends until the sink has taken one more frame; the receivers connect asynchronously.
template <typename Send> void SendUntilReceived(CountingSink& sink, Send&& send)
{
    // Read before sending, since the frame may reach the sink before send returns.
    const std::uint64_t seen = sink.Frames();
    // 400 attempts of up to 50 ms bound the waiting at about 20 s. Each attempt sends again,
    // because a frame sent before the receiver connected may never arrive.
    for (int attempt = 0; attempt < 400; ++attempt)
    {
        send();
        if (sink.WaitBeyond(seen, std::chrono::milliseconds(50)))
        {
            return;
        }
    }
    throw std::runtime_error("no frame reached the sink");
}

// Takes totals for the whole run, not per frame. With 100 iterations, 90,000 process and 40,000
// sender microseconds and a memcpy of 250, receiving is 500, vs_memcpy is 2.0 and
// with_send_vs_memcpy is 3.6.
void ReportAgainstMemcpy(benchmark::State& state, double processMicroseconds, double senderMicroseconds)
{
    const double frames = static_cast<double>(state.iterations());
    const double receiving = (processMicroseconds - senderMicroseconds) / frames;
    state.counters["cpu_us_per_frame"] = receiving;
    if (g_memcpyMicrosecondsPerFrame > 0.0)
    {
        state.counters["vs_memcpy"] = receiving / g_memcpyMicrosecondsPerFrame;
        state.counters["with_send_vs_memcpy"] = processMicroseconds / frames / g_memcpyMicrosecondsPerFrame;
    }
}

void BM_Memcpy(benchmark::State& state)
{
    // Filling both buffers here touches their pages before the clock is read, so first-use page
    // faults stay out of the figure.
    std::vector<std::uint8_t> source(kBytes, 0x5A);
    std::vector<std::uint8_t> target(kBytes);
    const double before = ProcessCpuMicroseconds();
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        // Changing the source each round, together with the clobber above, keeps the copies from
        // being merged or removed.
        ++source[0];
    }
    // The library may call this function several times with growing iteration counts; the last
    // call's value stays.
    g_memcpyMicrosecondsPerFrame = (ProcessCpuMicroseconds() - before) / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_frame"] = g_memcpyMicrosecondsPerFrame;
}

void BM_NdiInputReceive(benchmark::State& state)
{
    std::filesystem::path bridgePath;
    std::filesystem::path runtimePath;
    if (Media::ResolveLockedNdiBridgeRuntimePaths(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), bridgePath,
                                                  runtimePath)
            .Failed())
    {
        state.SkipWithError("the NDI payload is not staged");
        return;
    }
    Media::NdiBridgeRuntime runtime(bridgePath, runtimePath);
    Media::NdiBridgeSenderHandle sender;
    if (runtime.CreateSender({L"Bench NDI Sender", L""}, sender).Failed())
    {
        state.SkipWithError("no NDI sender");
        return;
    }
    std::vector<std::uint8_t> pixels(kBytes, 0x80);
    Media::NdiBridgeSenderVideoFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.fourCc = Media::OmtLibrary::FourCc('U', 'Y', 'V', 'Y');
    frame.frameRateN = 60000;
    frame.frameRateD = 1001;
    frame.lineStride = kStride;
    frame.dataSize = static_cast<std::int32_t>(kBytes);
    // The frame only points at the pixels, so the vector must stay alive and unresized while
    // frames are sent.
    frame.data = pixels.data();
    // The first byte changes with every send, so consecutive frames differ. The drain runs on the
    // calling thread too, so its CPU time there counts as sending.
    const auto send = [&]
    {
        ++pixels[0];
        benchmark::DoNotOptimize(runtime.SendVideoFrame(sender, frame));
        benchmark::DoNotOptimize(runtime.DrainSenderVideo(sender));
    };

    CountingSink sink;
    Media::Sources::Ndi::NdiInputSourceProviderFactory factory;
    auto input = StartInput(factory, {Text(L"sourceName", L"Bench NDI Sender")}, sink);
    // Waits for a first frame outside the loop, so connecting is not timed.
    SendUntilReceived(sink, send);
    double process = 0.0;
    double sending = 0.0;
    for (auto _ : state)
    {
        // The process reading encloses the thread reading, so the sender's share is contained in
        // the total it is later subtracted from.
        const double before = ProcessCpuMicroseconds();
        const double sendBefore = ThreadCpuMicroseconds();
        SendUntilReceived(sink, send);
        sending += ThreadCpuMicroseconds() - sendBefore;
        process += ProcessCpuMicroseconds() - before;
    }
    ReportAgainstMemcpy(state, process, sending);
    // The input goes before the sender it receives from, and while the sink still exists.
    input->Destroy();
    runtime.DestroySender(sender);
}

// Follows the same steps as the NDI benchmark, but the input finds its sender by address, not by
// name.
void BM_OmtInputReceive(benchmark::State& state)
{
    Media::OmtRuntimePaths paths;
    if (Media::ResolveLockedOmtRuntimePaths(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), paths).Failed())
    {
        state.SkipWithError("the media transport payload is not staged");
        return;
    }
    Media::OmtRuntime runtime(paths);
    Media::OmtSenderHandle sender;
    if (runtime.CreateSender({L"Bench OMT Sender", Media::OmtQuality::Default}, sender).Failed())
    {
        state.SkipWithError("no media transport sender");
        return;
    }
    std::wstring address;
    // The address can be asked for only once the sender exists, and the input's settings below
    // need it.
    runtime.GetSenderAddress(sender, address);
    std::vector<std::uint8_t> pixels(kBytes, 0x80);
    Media::OmtSenderVideoFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.codec = Media::OmtLibrary::FourCc('U', 'Y', 'V', 'Y');
    frame.stride = kStride;
    frame.frameRateN = 60000;
    frame.frameRateD = 1001;
    frame.dataLength = static_cast<std::int32_t>(kBytes);
    frame.data = pixels.data();
    const auto send = [&]
    {
        ++pixels[0];
        benchmark::DoNotOptimize(runtime.SendVideoFrame(sender, frame));
    };

    CountingSink sink;
    Media::Sources::Omt::OmtInputSourceProviderFactory factory;
    auto input = StartInput(factory, {Text(L"sourceAddress", address)}, sink);
    SendUntilReceived(sink, send);
    double process = 0.0;
    double sending = 0.0;
    for (auto _ : state)
    {
        const double before = ProcessCpuMicroseconds();
        const double sendBefore = ThreadCpuMicroseconds();
        SendUntilReceived(sink, send);
        sending += ThreadCpuMicroseconds() - sendBefore;
        process += ProcessCpuMicroseconds() - before;
    }
    ReportAgainstMemcpy(state, process, sending);
    input->Destroy();
    runtime.DestroySender(sender);
}

// Benchmarks run in the order they are registered, so this one must stay first to supply the
// divisor.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
// Wall time decides the iteration count, as the benchmark thread spends part of each round blocked
// while other threads work.
BENCHMARK(BM_NdiInputReceive)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OmtInputReceive)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
