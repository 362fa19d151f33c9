// One meter frame read through the exported entry, as the host polls it at display
// rate, from a runtime whose graph mixes 512 inputs that each send to all nine buses
// (4,608 route meters), with every capacity at its maximum; beside it a plain copy of
// the same number of bytes of one published frame. The counter "vs_copy" is the
// read's CPU time over the copy's.

#include "bench/support/RuntimeOnDatabase.h"
#include "orvex/runtime/audio.h"
#include "orvex/runtime/lifecycle.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/ApplicationSession.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace A = Orvex::Native::Audio;
using namespace Orvex::Native::Runtime;

namespace
{

// Tied to the literal sizes in Buffers: 512 input entries and 512 × 9 = 4608 route entries.
// Raising it means raising those as well, or a full frame no longer fits.
constexpr std::uint32_t kInputs = 512;

// Owns the memory a read writes into. The struct from Args() points into these vectors, so the
// Buffers object must outlive it and the vectors must not be resized in between.
struct Buffers
{
    std::vector<OrvexRuntimeAudioMeterFrameValueSnapshot> buses =
        std::vector<OrvexRuntimeAudioMeterFrameValueSnapshot>(9);
    std::vector<OrvexRuntimeAudioMeterFrameValueSnapshot> monitors =
        std::vector<OrvexRuntimeAudioMeterFrameValueSnapshot>(8);
    std::vector<OrvexRuntimeAudioInputMeterEntry> inputs = std::vector<OrvexRuntimeAudioInputMeterEntry>(512);
    std::vector<OrvexRuntimeAudioRouteMeterEntry> routes = std::vector<OrvexRuntimeAudioRouteMeterEntry>(4608);

    // Built anew before each read, because the call reports its results (hasFrame, the totals, the
    // written counts) in the same struct that carries the capacities.
    OrvexRuntimeAudioMeterFrameReadArgs Args()
    {
        OrvexRuntimeAudioMeterFrameReadArgs args{};
        args.size = sizeof(args);
        args.busCapacity = 9;
        args.monitorCapacity = 8;
        args.inputCapacity = 512;
        args.routeCapacity = 4608;
        args.buses = buses.data();
        args.monitors = monitors.data();
        args.inputs = inputs.data();
        args.routes = routes.data();
        return args;
    }
};

// A runtime over a database of its own whose graph holds the inputs and their sends.
class MixingRuntime
{
public:
    MixingRuntime()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-meter-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            folder_ = pattern;
        }
        ok_ = Orvex::Bench::CreateRuntimeOnDatabase(folder_ / "core.db", handle_);
        if (!ok_)
        {
            return;
        }
        OrvexRuntimeStatus status = WithResolvedRuntime(handle_,
                                     [&](const std::shared_ptr<ApplicationSession>& session)
                                     {
                                         A::AudioGraphSession* graph = session->AudioGraph();
                                         // Without a graph the failure is passed on through ok_,
                                         // not through the status, and the benchmarks then skip.
                                         if (graph == nullptr)
                                         {
                                             ok_ = false;
                                             return OkStatus();
                                         }
                                         A::AudioGraphConfig config;
                                         for (std::uint32_t i = 0; i < kInputs; ++i)
                                         {
                                             A::AudioInputDescriptor input;
                                             input.id = L"input-" + std::to_wstring(i);
                                             input.displayName = input.id;
                                             input.format = A::MakeAudioFormatDescriptor(config);
                                             graph->RegisterInput(input);
                                             // Starts at 1, so this loop sets 512 × 8 = 4096
                                             // sends. ReadFullFrame waits for 512 × 9 = 4608
                                             // routes; the remaining one per input is that to bus
                                             // 0, which is not configured here.
                                             for (A::AudioBusId bus = 1; bus < A::kAudioBusCount; ++bus)
                                             {
                                                 graph->ConfigureInputSend(input.id, bus, 1.0f, true, false, false,
                                                                           1.0f, 1.0f);
                                             }
                                         }
                                         return OkStatus();
                                     });
        orvex_runtime_status_dispose(&status);
    }
    // The order matters: the database lies in the folder, so the runtime is destroyed and its
    // shutdown drained before the folder is removed. The error_code overload reports a failed
    // removal without throwing out of the destructor.
    ~MixingRuntime()
    {
        OrvexRuntimeStatus status = orvex_runtime_destroy(&handle_);
        orvex_runtime_status_dispose(&status);
        status = orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT);
        orvex_runtime_status_dispose(&status);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool Ok() const { return ok_; }
    OrvexRuntimeHandle Handle() const { return handle_; }

private:
    std::filesystem::path folder_;
    OrvexRuntimeHandle handle_{};
    bool ok_ = false;
};

// Built on first use and shared by both benchmarks, so the costly setup happens once and both see
// the same graph. It is torn down at process exit.
MixingRuntime& Runtime()
{
    static MixingRuntime runtime;
    return runtime;
}

// Reads until the published frame holds every input and route.
bool ReadFullFrame(Buffers& buffers, OrvexRuntimeAudioMeterFrameReadArgs& args)
{
    // With a 1 ms sleep after each miss, this waits at least 20 s before giving up. Frames
    // published before all inputs and routes are in place are passed over.
    for (int attempt = 0; attempt < 20000; ++attempt)
    {
        args = buffers.Args();
        OrvexRuntimeStatus status = orvex_runtime_audio_read_meter_frame(Runtime().Handle(), &args);
        // The code is read before the status is disposed. A successful call may still have no
        // frame to give, hence the second test.
        const bool read = status.code == ORVEX_RUNTIME_STATUS_SUCCESS && args.hasFrame == 1;
        orvex_runtime_status_dispose(&status);
        // On success the buffers hold the full frame that args describes; BM_CopyPublishedFrame
        // uses them as its source.
        if (read && args.inputTotal == kInputs && args.routeTotal == kInputs * A::kAudioBusCount)
        {
            return true;
        }
        ::usleep(1000);
    }
    return false;
}

// CPU time of the calling thread: the mix thread runs beside the reads.
double ThreadCpuNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Set by BM_CopyPublishedFrame; while it is zero BM_ReadMeterFrame leaves out vs_copy.
double g_copyNanoseconds = 0.0;

void BM_ReadMeterFrame(benchmark::State& state)
{
    Buffers buffers;
    OrvexRuntimeAudioMeterFrameReadArgs args{};
    // Ok() is tested first, so a runtime that failed to start skips at once instead of polling for
    // 20 s. The wait itself stays outside the measured time.
    if (!Runtime().Ok() || !ReadFullFrame(buffers, args))
    {
        state.SkipWithError("the runtime's graph did not publish the full frame");
        return;
    }
    const double start = ThreadCpuNanoseconds();
    for (auto _ : state)
    {
        // Rebuilding the arguments and disposing the status are part of the measured cost, since a
        // caller needs both for each read.
        args = buffers.Args();
        OrvexRuntimeStatus status = orvex_runtime_audio_read_meter_frame(Runtime().Handle(), &args);
        benchmark::DoNotOptimize(status.code);
        orvex_runtime_status_dispose(&status);
        // Makes the compiler treat the filled buffers as observed, so the writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    const double perRead = (ThreadCpuNanoseconds() - start) / static_cast<double>(state.iterations());
    // Taken from the last read; a full frame shows 512 inputs and 4608 routes.
    state.counters["inputs"] = static_cast<double>(args.inputsWritten);
    state.counters["routes"] = static_cast<double>(args.routesWritten);
    state.counters["cpu_ns_per_read"] = perRead;
    if (g_copyNanoseconds > 0.0)
    {
        state.counters["vs_copy"] = perRead / g_copyNanoseconds;
    }
}

// The bytes one full read hands over, copied from one published frame.
void BM_CopyPublishedFrame(benchmark::State& state)
{
    Buffers source;
    OrvexRuntimeAudioMeterFrameReadArgs args{};
    if (!Runtime().Ok() || !ReadFullFrame(source, args))
    {
        state.SkipWithError("the runtime's graph did not publish the full frame");
        return;
    }
    Buffers target;
    const double start = ThreadCpuNanoseconds();
    for (auto _ : state)
    {
        OrvexRuntimeAudioMeterFrameReadArgs copy = args;
        // The four copies cover the whole vectors, that is 9, 8, 512 and 4608 entries, however
        // many the read filled.
        std::memcpy(target.buses.data(), source.buses.data(), source.buses.size() * sizeof(source.buses[0]));
        std::memcpy(target.monitors.data(), source.monitors.data(),
                    source.monitors.size() * sizeof(source.monitors[0]));
        std::memcpy(target.inputs.data(), source.inputs.data(), source.inputs.size() * sizeof(source.inputs[0]));
        std::memcpy(target.routes.data(), source.routes.data(), source.routes.size() * sizeof(source.routes[0]));
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(target.routes.data());
        benchmark::ClobberMemory();
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the value, so the last one stands.
    g_copyNanoseconds = (ThreadCpuNanoseconds() - start) / static_cast<double>(state.iterations());
    state.counters["cpu_ns_per_copy"] = g_copyNanoseconds;
}

} // namespace

// Must stay ahead of BM_ReadMeterFrame, which divides by its result.
BENCHMARK(BM_CopyPublishedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadMeterFrame)->Unit(benchmark::kMicrosecond);
