/*
 * Checks the diagnostics helpers of the NDI and OMT senders: the video code chosen for a pixel
 * format, the metadata text, the timing statistics and the record of timing anomalies. Anomalies
 * go into a snapshot one by one, are grouped into windows of two seconds, and take one slot per
 * window in one of two rings of 16, video first and audio after it. Order matters, since a later
 * anomaly in the same window may replace the earlier one.
 */
#include "runtime/output/OutputSenderDiagnostics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

constexpr std::uint64_t Second = 1'000'000'000;

// Receivers and tools read the block as laid out naturally: 168 bytes an anomaly.
static_assert(sizeof(OutputNdiTimingAnomaly) == 168);
// The two rings make up 32 * 168 = 5376 of these bytes. A field added or moved may change the
// layout, and a changed size then stops the build.
static_assert(sizeof(OutputNdiDiagnosticsSnapshot) == 6104);

// "None" in upper, lower or mixed case drops alpha and gives the X variant; the other texts keep
// it, even "None " with a trailing space or an empty one. BGRX8 has no alpha to keep, NV12 ignores
// the mode, and formats that cannot be sent give 0.
TEST(NdiSenderSession, TheFourCcFollowsThePixelFormatAndTheAlphaMode)
{
    struct Case
    {
        OrvexRuntimePixelFormat format;
        const wchar_t* alpha;
        const char* fourCc; // empty: not sent
    };
    const std::vector<Case> cases{
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, L"None", "BGRX"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, L"NONE", "BGRX"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, L"Straight", "BGRA"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, L"None ", "BGRA"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, L"", "BGRA"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8, L"Straight", "BGRX"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, L"none", "RGBX"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, L"Premultiplied", "RGBA"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NV12, L"NONE", "NV12"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NV12, L"Straight", "NV12"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_P010, L"None", ""},
        {ORVEX_RUNTIME_PIXEL_FORMAT_R10G10B10A2, L"None", ""},
        {ORVEX_RUNTIME_PIXEL_FORMAT_NONE, L"None", ""},
    };
    for (const Case& c : cases)
    {
        const std::uint32_t fourCc = ResolveNdiVideoFourCc(c.format, c.alpha);
        if (*c.fourCc == '\0')
        {
            EXPECT_EQ(fourCc, 0u) << c.format;
        }
        else
        {
            EXPECT_EQ(FourCcText(fourCc), c.fourCc) << c.format;
        }
    }
    // The letters sit in memory order: 'B' is the lowest byte.
    EXPECT_EQ(ResolveNdiVideoFourCc(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, L"Straight"), 0x41524742u);
}

TEST(NdiSenderSession, TheMetadataDescribesTheOutput)
{
    OutputSessionSnapshot snapshot;
    snapshot.width = 1920;
    snapshot.height = 1080;
    snapshot.frameRateNumerator = 30;
    snapshot.frameRateDenominator = 1;
    snapshot.audioEnabled = true;
    // The whole text is compared, so attribute order and spacing are fixed too. No feed is set
    // here, and the default kind is written as Program.
    EXPECT_EQ(SenderSessionMetadataText(SenderMetadataFlavor::Ndi, snapshot),
              "<orvex_ndi_output product=\"OrvexStudio\" engine=\"orvex\" feed=\"Program\" width=\"1920\" "
              "height=\"1080\" fps_numerator=\"30\" fps_denominator=\"1\" audio=\"true\" />");
    snapshot.audioEnabled = false;
    snapshot.frameRateNumerator = 30000;
    snapshot.frameRateDenominator = 1001;
    snapshot.feed.kind = 6;
    EXPECT_EQ(SenderSessionMetadataText(SenderMetadataFlavor::Omt, snapshot),
              "<orvex_omt_output product=\"OrvexStudio\" engine=\"orvex\" feed=\"ReplayChannelA\" width=\"1920\" "
              "height=\"1080\" fps_numerator=\"30000\" fps_denominator=\"1001\" audio=\"false\" />");
}

// The flavors differ only for kind 8, which is ProviderPreview for OMT and Program for NDI. Kinds
// 0 and 9 give the same name as kind 1.
TEST(NdiSenderSession, FeedNamesByKind)
{
    struct Case
    {
        std::uint32_t kind;
        const char* ndi;
        const char* omt;
    };
    const std::vector<Case> cases{
        {0, "Program", "Program"},         {1, "Program", "Program"},
        {2, "Preview", "Preview"},         {3, "Scene", "Scene"},
        {4, "Source", "Source"},           {5, "Multiview", "Multiview"},
        {6, "ReplayChannelA", "ReplayChannelA"}, {7, "ReplayChannelB", "ReplayChannelB"},
        {8, "Program", "ProviderPreview"}, {9, "Program", "Program"},
    };
    for (const Case& c : cases)
    {
        OutputSessionSnapshot snapshot;
        snapshot.feed.kind = c.kind;
        // The quotes are part of the search, so a name cannot pass by being the start or the end
        // of a longer one.
        EXPECT_NE(SenderSessionMetadataText(SenderMetadataFlavor::Ndi, snapshot).find(std::string(" feed=\"") + c.ndi + "\""),
                  std::string::npos)
            << c.kind;
        EXPECT_NE(SenderSessionMetadataText(SenderMetadataFlavor::Omt, snapshot).find(std::string(" feed=\"") + c.omt + "\""),
                  std::string::npos)
            << c.kind;
    }
}

// With a threshold of 40, the value 40 is not over and 41 is. The total is 10 + 40 + 41 + 0 = 91,
// and the zero still counts as a value.
TEST(NdiSenderSession, TimingStatisticsCountOnlyStrictlyLongerValuesAsOver)
{
    OutputNdiTimingStatistics statistics;
    for (const std::uint64_t value : {10u, 40u, 41u, 0u})
    {
        RecordTiming(statistics, value, 40);
    }
    EXPECT_EQ(statistics.count, 4u);
    EXPECT_EQ(statistics.totalNs, 91u);
    EXPECT_EQ(statistics.maxNs, 41u);
    EXPECT_EQ(statistics.overThreshold, 1u);
}

OutputNdiTimingAnomaly Anomaly(std::uint32_t kind, std::uint64_t sinceStartNs, std::uint32_t flags,
                               std::uint64_t latenessNs = 0, std::uint64_t frame = 0)
{
    OutputNdiTimingAnomaly anomaly;
    anomaly.kind = kind;
    anomaly.sinceStartNs = sinceStartNs;
    anomaly.flags = flags;
    anomaly.latenessNs = latenessNs;
    anomaly.frameSequence = frame;
    return anomaly;
}

TEST(NdiSenderSession, SeventeenAnomaliesInSeventeenWindowsKeepTheNewestSixteen)
{
    OutputNdiDiagnosticsSnapshot diagnostics;
    for (std::uint64_t i = 0; i < 17; ++i)
    {
        // Frame i falls at i * 2 seconds, at the start of a window of its own, so nothing is
        // merged and the ring has to wrap.
        RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyVideo, i * 2 * Second, 0x2000, 1, i));
    }
    // All 17 are counted, but the ring holds 16 and its own count stops there. The next slot is 17
    // mod 16 = 1.
    EXPECT_EQ(diagnostics.anomalyCount, 17u);
    EXPECT_EQ(diagnostics.videoAnomalyCount, 16u);
    EXPECT_EQ(diagnostics.videoAnomalyNext, 1u);
    EXPECT_EQ(diagnostics.audioAnomalyCount, 0u);
    // The seventeenth took the oldest slot; the others hold windows 1 to 15.
    EXPECT_EQ(diagnostics.anomalies[0].frameSequence, 16u);
    // Sequence numbers start at 1, the frame numbers of this test at 0.
    EXPECT_EQ(diagnostics.anomalies[0].sequence, 17u);
    for (std::uint64_t slot = 1; slot < 16; ++slot)
    {
        EXPECT_EQ(diagnostics.anomalies[slot].frameSequence, slot);
    }
    // Slots 16 to 31 are the audio ring, which video does not touch.
    for (std::size_t slot = 16; slot < 32; ++slot)
    {
        EXPECT_EQ(diagnostics.anomalies[slot].kind, 0u);
    }
}

TEST(NdiSenderSession, OneWindowKeepsItsMostSevereAnomaly)
{
    OutputNdiDiagnosticsSnapshot diagnostics;
    // Without flags nothing is counted or kept.
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 0, 0, 900));
    EXPECT_EQ(diagnostics.anomalyCount, 0u);
    EXPECT_EQ(diagnostics.audioAnomalyCount, 0u);

    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 100, 0x800, 500, 1));
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 200, 0x800, 400, 2)); // milder: dropped
    EXPECT_EQ(diagnostics.anomalies[16].frameSequence, 1u);
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 300, 0x800, 500, 3)); // as severe: replaces
    EXPECT_EQ(diagnostics.anomalies[16].frameSequence, 3u);
    // A failed send outranks any duration.
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 2 * Second - 1, 0x10, 0, 4));
    EXPECT_EQ(diagnostics.anomalies[16].frameSequence, 4u);
    // Still inside the first window, which ends one nanosecond later. Even this extreme lateness
    // does not displace the failed send.
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 2 * Second - 1, 0x800,
                                       std::numeric_limits<std::uint64_t>::max() - 1, 5));
    EXPECT_EQ(diagnostics.anomalies[16].frameSequence, 4u);
    EXPECT_EQ(diagnostics.audioAnomalyCount, 1u);
    // Flagged anomalies are counted whether kept or dropped. The fifth was dropped, so the slot
    // still carries sequence 4.
    EXPECT_EQ(diagnostics.anomalyCount, 5u);
    EXPECT_EQ(diagnostics.anomalies[16].sequence, 4u);
    // The next window opens a new slot; video keeps its own ring.
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyAudio, 2 * Second, 0x800, 1, 6));
    RetainAnomaly(diagnostics, Anomaly(OutputTimingAnomalyVideo, 2 * Second, 0x1, 1, 7));
    EXPECT_EQ(diagnostics.audioAnomalyCount, 2u);
    EXPECT_EQ(diagnostics.anomalies[17].frameSequence, 6u);
    EXPECT_EQ(diagnostics.videoAnomalyCount, 1u);
    EXPECT_EQ(diagnostics.anomalies[0].frameSequence, 7u);
}

} // namespace
