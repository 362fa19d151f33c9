// The status bar's and the operations facts' value texts: rounding points, unit
// boundaries and the frame-rate sampling window.

#include "runtime/ops/OperationsValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Orvex::Tests::Ops
{
namespace
{

namespace RuntimeOps = Orvex::Native::Runtime::Ops;
using namespace std::chrono_literals;

struct BytesCase
{
    std::uint64_t bytes;
    const wchar_t* text;
};

TEST(OperationsFacts, FactBytesSwitchToTenthsOfAMebibyteRoundedHalfUp)
{
    const BytesCase cases[] = {
        {0, L"0 KiB"},
        {1, L"1 KiB"},
        {1024, L"1 KiB"},
        {1025, L"2 KiB"},
        {1047552, L"1023 KiB"},
        {1047553, L"1.0 MiB"},
        {1572864, L"1.5 MiB"},
        {1625292, L"1.5 MiB"},
        {1625293, L"1.6 MiB"},
        {10485760, L"10.0 MiB"},
        {std::numeric_limits<std::uint64_t>::max(), L"17592186044416.0 MiB"},
    };
    for (const BytesCase& c : cases)
    {
        EXPECT_EQ(RuntimeOps::FormatFactBytes(c.bytes), c.text) << c.bytes;
    }
}

TEST(OperationsFacts, FactDurationsTruncateToTheirUnit)
{
    const BytesCase cases[] = {
        {0, L"0 ns"},         {999, L"999 ns"},     {1000, L"1 us"},        {999999, L"999 us"},
        {1000000, L"1.0 ms"}, {1999999, L"1.9 ms"}, {12345678, L"12.3 ms"},
    };
    for (const BytesCase& c : cases)
    {
        EXPECT_EQ(RuntimeOps::FormatFactDuration(c.bytes), c.text) << c.bytes;
    }
    EXPECT_EQ(RuntimeOps::FormatFactAverageMaximum(0, 5000, 2000), L"0 ns / 2 us");
    EXPECT_EQ(RuntimeOps::FormatFactAverageMaximum(3, 3000001, 2500000), L"1.0 ms / 2.5 ms");
}

TEST(OperationsFacts, ByteQuantitiesRoundMebibytesUpAndShowGibibytes)
{
    const BytesCase cases[] = {
        {0, L"0 MB"},
        {1, L"1 MB"},
        {1048576, L"1 MB"},
        {1048577, L"2 MB"},
        {1073741823, L"1024 MB"},
        {1073741824, L"1.0 GB"},
        {1610612736, L"1.5 GB"},
        {10737418240, L"10 GB"},
    };
    for (const BytesCase& c : cases)
    {
        EXPECT_EQ(RuntimeOps::FormatByteQuantity(c.bytes), c.text) << c.bytes;
    }
    EXPECT_EQ(RuntimeOps::FormatGpuMemoryUsage(true, 1610612736, 8589934592), L"1.5 GB / 8.0 GB");
    EXPECT_EQ(RuntimeOps::FormatGpuMemoryUsage(true, 1610612736, 0), L"--");
    EXPECT_EQ(RuntimeOps::FormatGpuMemoryUsage(false, 1610612736, 8589934592), L"--");
}

TEST(OperationsFacts, FrameRatesAndCpuLoadKeepOneDecimalBelowTheirThreshold)
{
    struct RateCase
    {
        double rate;
        const wchar_t* text;
    };
    const RateCase rates[] = {
        {0.04, L"0 fps"},
        {0.05, L"0.1 fps"},
        {59.94, L"59.9 fps"},
        {99.9, L"99.9 fps"},
        {100.0, L"100 fps"},
        {std::nan(""), L"0 fps"},
        {std::numeric_limits<double>::infinity(), L"0 fps"},
        {-5.0, L"0 fps"},
    };
    for (const RateCase& c : rates)
    {
        EXPECT_EQ(RuntimeOps::FormatFramesPerSecond(c.rate), c.text) << c.rate;
    }
    // 9.96 percent keeps one decimal although it rounds to 10.0.
    EXPECT_EQ(RuntimeOps::FormatCpuPercent(996, 10000, 1), L"10.0%");
    EXPECT_EQ(RuntimeOps::FormatCpuPercent(1040, 10000, 1), L"10%");
    // The load is the average over every processor.
    EXPECT_EQ(RuntimeOps::FormatCpuPercent(4000, 1000, 8), L"50%");
    EXPECT_EQ(RuntimeOps::FormatCpuPercent(0, 1000, 4), L"0.0%");
    EXPECT_EQ(RuntimeOps::FormatCpuPercent(1, 0, 4), L"--");
    EXPECT_EQ(RuntimeOps::FormatCpuPercent(1, 10, 0), L"--");
    const std::wstring live = RuntimeOps::FormatProcessCpuUsage();
    EXPECT_TRUE(live == L"--" || live.ends_with(L"%")) << std::string(live.begin(), live.end());
}

TEST(OperationsFacts, RenderFrameRateWindowGrowsToAQuarterSecond)
{
    RuntimeOps::RenderFrameRateSample sample;
    const auto start = std::chrono::steady_clock::time_point{} + 100s;
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(true, 1000, sample, start), L"--");
    EXPECT_TRUE(sample.hasSample);
    // 0.1 s later the window is too short and the first sample stays.
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(true, 1006, sample, start + 100ms), L"--");
    EXPECT_EQ(sample.lastFrameCount, 1000u);
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(true, 1018, sample, start + 300ms), L"60.0 fps");
    EXPECT_EQ(sample.lastFrameCount, 1018u);
    EXPECT_EQ(sample.lastSampleTime, start + 300ms);

    // A counter that went down (rendering restarted) starts a new window.
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(true, 5, sample, start + 1s), L"--");
    EXPECT_EQ(sample.lastFrameCount, 5u);
    // A clock that did not move on starts a new window too.
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(true, 50, sample, start + 1s), L"--");
    EXPECT_EQ(sample.lastFrameCount, 50u);
    // Stopped rendering clears the sample, so the next running call shows "--" again.
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(false, 80, sample, start + 2s), L"--");
    EXPECT_FALSE(sample.hasSample);
    EXPECT_EQ(sample.lastFrameCount, 0u);
    EXPECT_EQ(RuntimeOps::SampleRenderFrameRateStatus(true, 80, sample, start + 3s), L"--");
}

} // namespace
} // namespace Orvex::Tests::Ops
