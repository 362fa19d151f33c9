#include "runtime/ops/OperationsValueFormat.h"

#include "foundation/platform/ProcessFacts.h"

#include <charconv>
#include <cmath>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

std::wstring Widen(const char* begin, const char* end)
{
    return std::wstring(begin, end);
}

std::wstring Decimal(std::uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    return Widen(digits, end);
}

// Fixed-point text with `precision` decimals, correctly rounded.
template <typename Floating> std::wstring Fixed(Floating value, int precision)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, precision);
    return result.ec == std::errc{} ? Widen(digits, result.ptr) : std::wstring(L"--");
}

} // namespace

std::wstring FormatCpuPercent(std::uint64_t cpuNanoseconds, std::uint64_t wallNanoseconds, std::uint32_t processors)
{
    if (wallNanoseconds == 0 || processors == 0)
    {
        return L"--";
    }
    const long double percent = static_cast<long double>(cpuNanoseconds) * 100.0L /
                                (static_cast<long double>(wallNanoseconds) * static_cast<long double>(processors));
    if (percent < 10.0L)
    {
        return Fixed(percent < 0.0L ? 0.0L : percent, 1) + L"%";
    }
    return Fixed(percent, 0) + L"%";
}

std::wstring FormatProcessCpuUsage()
{
    const ::Orvex::Platform::Foundation::ProcessCpuUsage usage = ::Orvex::Platform::Foundation::QueryProcessCpuUsage();
    if (!usage.available)
    {
        return L"--";
    }
    return FormatCpuPercent(usage.cpuTimeNanoseconds, usage.elapsedNanoseconds, usage.logicalProcessorCount);
}

std::wstring FormatByteQuantity(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = 1048576;
    constexpr std::uint64_t kGiB = 1073741824;
    if (bytes < kGiB)
    {
        return Decimal((bytes + kMiB - 1) / kMiB) + L" MB";
    }
    const double gibibytes = static_cast<double>(bytes) / static_cast<double>(kGiB);
    return Fixed(gibibytes, gibibytes < 10.0 ? 1 : 0) + L" GB";
}

std::wstring FormatFramesPerSecond(double rate)
{
    if (!std::isfinite(rate) || rate < 0.05)
    {
        return L"0 fps";
    }
    return Fixed(rate, rate < 100.0 ? 1 : 0) + L" fps";
}

std::wstring FormatGpuMemoryUsage(bool running, std::uint64_t inUseBytes, std::uint64_t budgetBytes)
{
    if (!running || budgetBytes == 0)
    {
        return L"--";
    }
    return FormatByteQuantity(inUseBytes) + L" / " + FormatByteQuantity(budgetBytes);
}

std::wstring SampleRenderFrameRateStatus(bool running, std::uint64_t frameCount, RenderFrameRateSample& sample,
                                         std::chrono::steady_clock::time_point now)
{
    if (!running)
    {
        sample = RenderFrameRateSample{};
        return L"--";
    }
    if (!sample.hasSample || sample.lastSampleTime >= now || frameCount < sample.lastFrameCount)
    {
        sample = RenderFrameRateSample{true, frameCount, now};
        return L"--";
    }
    const double elapsed =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - sample.lastSampleTime).count()) /
        1'000'000'000.0;
    if (elapsed < 0.25)
    {
        return L"--";
    }
    const std::uint64_t frames = frameCount - sample.lastFrameCount;
    sample = RenderFrameRateSample{true, frameCount, now};
    return FormatFramesPerSecond(static_cast<double>(frames) / elapsed);
}

std::wstring FormatFactBytes(std::uint64_t bytes)
{
    if (bytes <= 1047552)
    {
        return Decimal((bytes + 1023) / 1024) + L" KiB";
    }
    // Tenths of a MiB, rounded half up; computed in 128 bits so no count overflows.
    const unsigned __int128 tenths = (static_cast<unsigned __int128>(bytes) * 10 + 524288) / 1048576;
    return Decimal(static_cast<std::uint64_t>(tenths / 10)) + L"." + Decimal(static_cast<std::uint64_t>(tenths % 10)) +
           L" MiB";
}

std::wstring FormatFactDuration(std::uint64_t nanoseconds)
{
    if (nanoseconds < 1000)
    {
        return Decimal(nanoseconds) + L" ns";
    }
    if (nanoseconds < 1000000)
    {
        return Decimal(nanoseconds / 1000) + L" us";
    }
    return Decimal(nanoseconds / 1000000) + L"." + Decimal((nanoseconds / 1000) % 1000 / 100) + L" ms";
}

std::wstring FormatFactAverageMaximum(std::uint64_t count, std::uint64_t totalNanoseconds, std::uint64_t maxNanoseconds)
{
    const std::wstring average = count != 0 ? FormatFactDuration(totalNanoseconds / count) : std::wstring(L"0 ns");
    return average + L" / " + FormatFactDuration(maxNanoseconds);
}

} // namespace Orvex::Native::Runtime::Ops
