// The diagnostic log against spdlog's flushing file sink: 100,000 Info events of 120
// characters each, both writing one line per event with one write call and nothing
// buffered, in the same run; and 100,000 breadcrumbs while the log filters them out
// (ring only).

#include "runtime/ops/CrashDumpService.h"

#include <benchmark/benchmark.h>

#if ORVEX_BENCH_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using Orvex::Native::Runtime::Ops::CrashDumpService;
using Orvex::Native::Runtime::Ops::DiagnosticLogLevel;

// Two benchmarks drive CrashDumpService's static append calls from a fresh temporary folder: one
// writes events that pass the Info filter, the other leaves breadcrumbs. Both follow the same
// order: configure the level, install the service on the folder, run kEvents calls per iteration,
// uninstall, then delete the folder. The framework's own time covers the whole iteration, so each
// loop is also timed by hand with SecondsSince, and the sums become the per-event counters.
constexpr int kEvents = 100000;

std::filesystem::path MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bench-log-XXXXXX").string();
    // mkdtemp overwrites the six trailing X characters in place, so it needs this writable buffer,
    // and the returned path is the folder it really created.
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::abort();
    }
    return pattern;
}

const std::wstring& Message()
{
    // Built once on first use. The sentence has 77 characters, so the loop appends 43 to reach
    // exactly 120.
    static const std::wstring message = []
    {
        std::wstring text = L"Output session 7 delivered frame batch to the recording mux at a steady pace ";
        while (text.size() < 120)
        {
            text += L'x';
        }
        return text;
    }();
    return message;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DiagnosticEvents(benchmark::State& state)
{
    const std::filesystem::path folder = MakeFolder();
    CrashDumpService service;
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Info, 10485760);
    service.Install(folder / "CrashDumps", {});
    const std::wstring category = L"Benchmark";
    // Copying character by character is lossless because the text is plain ASCII. Doing it here
    // keeps the conversion out of the peer's timed loop.
    const std::string narrow(Message().begin(), Message().end());
#if ORVEX_BENCH_SPDLOG
    auto logger = spdlog::basic_logger_mt("peer", (folder / "spdlog.log").string(), true);
    logger->set_pattern("%E%e\t%l\t%n\t%v");
    // Flushing at Info makes every one of these events reach the file at once, which matches the
    // unbuffered log it is compared with.
    logger->flush_on(spdlog::level::info);
#endif
    double orvexSeconds = 0;
    double spdlogSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEvents; ++i)
        {
            CrashDumpService::AppendDiagnosticEvent(category, Message());
        }
        orvexSeconds += SecondsSince(start);
#if ORVEX_BENCH_SPDLOG
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEvents; ++i)
        {
            logger->info(narrow);
        }
        spdlogSeconds += SecondsSince(start);
#endif
    }
    const double runs = static_cast<double>(state.iterations());
    // With 3 iterations the divisor is 300,000 events, so a total of 0.6 s reads as 2,000 ns per
    // event.
    state.counters["orvex_ns_per_event"] = orvexSeconds * 1e9 / (runs * kEvents);
#if ORVEX_BENCH_SPDLOG
    state.counters["spdlog_ns_per_event"] = spdlogSeconds * 1e9 / (runs * kEvents);
    // Above 1 the diagnostic log is the slower of the two.
    state.counters["spdlog_ratio"] = orvexSeconds / spdlogSeconds;
    // The registry refuses a second logger of the same name, so a repeated run of this function
    // depends on the name being released here.
    spdlog::drop("peer");
#endif
    service.Uninstall();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(DiagnosticEvents)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void FilteredBreadcrumbs(benchmark::State& state)
{
    const std::filesystem::path folder = MakeFolder();
    CrashDumpService service;
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Info, 10485760);
    service.Install(folder / "CrashDumps", {});
    const std::wstring component = L"Output";
    const std::wstring operation = L"Deliver";
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEvents; ++i)
        {
            // The loop index goes along as the last argument, so successive breadcrumbs are not
            // identical.
            CrashDumpService::AppendDiagnosticBreadcrumb(component, operation, Message(), 1,
                                                         static_cast<std::uint64_t>(i));
        }
        seconds += SecondsSince(start);
    }
    state.counters["breadcrumb_ns"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * kEvents);
    service.Uninstall();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(FilteredBreadcrumbs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
