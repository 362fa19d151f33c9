#pragma once

// The short texts the status bar, the statistics panel and the operations facts show
// for raw counters: CPU load, byte quantities, frame rates, GPU memory and durations.
// Every text is built without the process locale.

#include <chrono>
#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::Ops
{

// The process's average load of all online processors since it started: "4.2%" below
// 10 percent, "37%" from there; "--" when the platform cannot tell.
std::wstring FormatProcessCpuUsage();
// The same text for a measured CPU time, wall time and processor count.
std::wstring FormatCpuPercent(std::uint64_t cpuNanoseconds, std::uint64_t wallNanoseconds, std::uint32_t processors);

// MiB rounded up ("1024 MB") below 1 GiB, then GiB ("1.5 GB", "10 GB").
std::wstring FormatByteQuantity(std::uint64_t bytes);

// "59.9 fps" below 100, "120 fps" from there; "0 fps" below 0.05 and for a rate that
// is not finite.
std::wstring FormatFramesPerSecond(double rate);

// "1.5 GB / 8.0 GB" while rendering runs with a known budget, else "--".
std::wstring FormatGpuMemoryUsage(bool running, std::uint64_t inUseBytes, std::uint64_t budgetBytes);

// The render frame rate measured between successive readers of the frame counter. The
// window grows until it spans 0.25 s; a stopped renderer or a counter that went down
// starts a new window.
struct RenderFrameRateSample
{
    bool hasSample = false;
    std::uint64_t lastFrameCount = 0;
    std::chrono::steady_clock::time_point lastSampleTime{};
};
std::wstring SampleRenderFrameRateStatus(bool running, std::uint64_t frameCount, RenderFrameRateSample& sample,
                                         std::chrono::steady_clock::time_point now);

// Fact texts: "12 KiB" up to 1,047,552 bytes, then tenths of a MiB rounded half up
// ("1.6 MiB").
std::wstring FormatFactBytes(std::uint64_t bytes);
// "999 ns", "999 us", then milliseconds with one truncated decimal ("1.9 ms").
std::wstring FormatFactDuration(std::uint64_t nanoseconds);
// "<average> / <maximum>" of a count of durations, their total and the largest.
std::wstring FormatFactAverageMaximum(std::uint64_t count, std::uint64_t totalNanoseconds,
                                      std::uint64_t maxNanoseconds);

} // namespace Orvex::Native::Runtime::Ops
