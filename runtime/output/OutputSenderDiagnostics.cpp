/*
 * Turns frame formats, timings and audio blocks into the values a sender transmits or reports. The
 * functions keep no state of their own: the caller passes in the statistics, the anomaly rings and
 * the planar buffer, and nothing here locks them. Anomalies go through a severity ranking that
 * decides which one stands for its time window. The time conversions work in long double
 * nanoseconds, so large media times do not overflow an integer on the way.
 */
#include "runtime/output/OutputSenderDiagnostics.h"

#include "foundation/text/Ascii.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/media/ndi/OmtLibraryDeclarations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Output
{
namespace
{

// The packing of four letters in memory order has one home, beside the OMT library's
// declarations; NDI packs its FourCCs the same way.
using Media::OmtLibrary::FourCc;

constexpr std::uint64_t AnomalyWindowNs = 2'000'000'000;
constexpr std::uint32_t SevereFlags = 0x2 | 0x8 | 0x10;

std::uint64_t Severity(const OutputNdiTimingAnomaly& anomaly) noexcept
{
    // One of these flags outranks any duration, so a severe anomaly is not displaced by a merely
    // long one. Without them the longest single measurement counts, not the sum.
    if ((anomaly.flags & SevereFlags) != 0)
    {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return std::max({anomaly.captureWaitNs, anomaly.conversionNs, anomaly.audioReadNs, anomaly.audioConversionNs,
                     anomaly.sendNs, anomaly.sendIntervalNs, anomaly.latenessNs, anomaly.startLatenessNs,
                     anomaly.loopIntervalNs});
}

std::string_view FeedName(SenderMetadataFlavor flavor, std::uint32_t kind) noexcept
{
    // Kinds without a case of their own, such as 1 and 9, are reported as the program.
    switch (kind)
    {
    case 2: return "Preview";
    case 3: return "Scene";
    case 4: return "Source";
    case 5: return "Multiview";
    case 6: return "ReplayChannelA";
    case 7: return "ReplayChannelB";
    case 8: return flavor == SenderMetadataFlavor::Omt ? "ProviderPreview" : "Program";
    default: return "Program";
    }
}

} // namespace

std::uint32_t ResolveNdiVideoFourCc(OrvexRuntimePixelFormat format, std::wstring_view alphaChannelMode) noexcept
{
    const bool opaque = Core::Text::EqualsIgnoringAsciiCase(alphaChannelMode, std::wstring_view(L"None"));
    switch (format)
    {
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8: return opaque ? FourCc('B', 'G', 'R', 'X') : FourCc('B', 'G', 'R', 'A');
    case ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8: return FourCc('B', 'G', 'R', 'X');
    case ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8: return opaque ? FourCc('R', 'G', 'B', 'X') : FourCc('R', 'G', 'B', 'A');
    case ORVEX_RUNTIME_PIXEL_FORMAT_NV12: return FourCc('N', 'V', '1', '2');
    default: return 0;
    }
}

std::string FourCcText(std::uint32_t fourCc)
{
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
    {
        // The lowest byte comes first, which matches the memory order the code was packed in and
        // does not depend on the machine's byte order.
        text[i] = static_cast<char>((fourCc >> (8 * i)) & 0xFFu);
    }
    return text;
}

std::string SenderSessionMetadataText(SenderMetadataFlavor flavor, const OutputSessionSnapshot& snapshot)
{
    std::string text = flavor == SenderMetadataFlavor::Omt ? "<orvex_omt_output" : "<orvex_ndi_output";
    // Values are written without XML escaping. That holds because they are fixed words and
    // numbers; free text such as a session name would need escaping first.
    const auto attribute = [&text](std::string_view name, std::string_view value) {
        text.append(" ").append(name).append("=\"").append(value).append("\"");
    };
    attribute("product", "OrvexStudio");
    attribute("engine", "orvex");
    attribute("feed", FeedName(flavor, snapshot.feed.kind));
    attribute("width", std::to_string(snapshot.width));
    attribute("height", std::to_string(snapshot.height));
    attribute("fps_numerator", std::to_string(snapshot.frameRateNumerator));
    attribute("fps_denominator", std::to_string(snapshot.frameRateDenominator));
    attribute("audio", snapshot.audioEnabled ? "true" : "false");
    text.append(" />");
    return text;
}

void RecordTiming(OutputNdiTimingStatistics& statistics, std::uint64_t valueNs, std::uint64_t thresholdNs) noexcept
{
    ++statistics.count;
    statistics.totalNs += valueNs;
    statistics.maxNs = std::max(statistics.maxNs, valueNs);
    if (valueNs > thresholdNs)
    {
        ++statistics.overThreshold;
    }
}

void RetainAnomaly(OutputNdiDiagnosticsSnapshot& diagnostics, OutputNdiTimingAnomaly anomaly) noexcept
{
    if (anomaly.flags == 0)
    {
        return;
    }
    // Counted before the window test, so the total and the sequence numbers also cover anomalies
    // that are then dropped or overwritten. Gaps in the kept sequence numbers show how many.
    anomaly.sequence = ++diagnostics.anomalyCount;
    const bool audio = anomaly.kind == OutputTimingAnomalyAudio;
    std::uint32_t& count = audio ? diagnostics.audioAnomalyCount : diagnostics.videoAnomalyCount;
    std::uint32_t& next = audio ? diagnostics.audioAnomalyNext : diagnostics.videoAnomalyNext;
    // Both rings share one array: video takes the first OutputTimingAnomalyRingSize entries, audio
    // the ones after them.
    OutputNdiTimingAnomaly* ring = diagnostics.anomalies.data() + (audio ? OutputTimingAnomalyRingSize : 0);
    if (count != 0)
    {
        // The newest entry lies one before the write position. Adding the size first keeps the
        // unsigned index from wrapping below zero: with next at 0 it gives the last slot.
        OutputNdiTimingAnomaly& newest = ring[(next + OutputTimingAnomalyRingSize - 1) % OutputTimingAnomalyRingSize];
        // Windows are fixed slices counted from the start, not a distance between two anomalies:
        // 2.1 s and 3.9 s share window 1, while 1.9 s and 2.1 s fall into windows 0 and 1.
        if (newest.sinceStartNs / AnomalyWindowNs == anomaly.sinceStartNs / AnomalyWindowNs)
        {
            // On equal severity the later anomaly wins, so among several severe ones the window
            // keeps the last.
            if (Severity(anomaly) >= Severity(newest))
            {
                newest = anomaly;
            }
            return;
        }
    }
    ring[next] = anomaly;
    next = (next + 1) % OutputTimingAnomalyRingSize;
    count = std::min(count + 1, OutputTimingAnomalyRingSize);
}

std::uint64_t SenderFrameIntervalNs(std::uint32_t rateNumerator, std::uint32_t rateDenominator) noexcept
{
    const long double numerator = rateNumerator == 0 ? 1 : rateNumerator;
    const long double denominator = rateDenominator == 0 ? 1 : rateDenominator;
    // At 30000/1001 this is 1001 x 1e9 / 30000, rounded to 33366667 ns.
    const long long rounded = std::llround(denominator * 1e9L / numerator);
    return rounded < 2 ? 1 : static_cast<std::uint64_t>(rounded);
}

void MakePlanarSenderAudio(const Audio::AudioOutputTapBlock& block, std::vector<float>& planar)
{
    const std::size_t channels = block.format.channelCount;
    const std::size_t frames = block.frameCount;
    planar.resize(channels * frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        for (std::size_t c = 0; c < channels; ++c)
        {
            // With 2 channels and 480 frames, samples[3] is frame 1 of channel 1 and lands at
            // planar[481].
            planar[c * frames + i] = block.samples[i * channels + c];
        }
    }
}

bool AudioBlockHostNanoseconds(const Audio::AudioOutputTapBlock& block, long double& hostNs) noexcept
{
    const auto usable = [](const OrvexRuntimeMediaTime& time) {
        return time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 &&
               time.timebaseDenominator != 0;
    };
    const auto nanoseconds = [](const OrvexRuntimeMediaTime& time) {
        return std::round(static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L /
                          time.timebaseDenominator);
    };
    const OrvexRuntimeClockObservation& clock = block.clock;
    const OrvexRuntimeMediaTime& time = block.presentationTime;
    // The size fields must match exactly, and the frequency and timebase terms tested here are
    // divisors or scale factors below, so a zero would make the result meaningless.
    if (clock.size != sizeof(OrvexRuntimeClockObservation) || clock.monotonicFrequency == 0 || !usable(time) ||
        (time.flags & 0x1u) != 0 || !usable(clock.position))
    {
        return false;
    }
    constexpr long double I64 = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
    const long double blockAt = nanoseconds(time);
    const long double observedAt = nanoseconds(clock.position);
    if (std::fabs(blockAt) > I64 || std::fabs(observedAt) > I64)
    {
        return false;
    }
    // The block's distance from the observed position is added to the host time of that
    // observation. Observed at 10.00 s of media time when the host clock read 5 s, a block at
    // 10.02 s gets 5.02 s.
    const long double host =
        static_cast<long double>(clock.monotonicTime) * 1e9L / clock.monotonicFrequency + blockAt - observedAt;
    // The upper bound is exclusive because 2^63-1 may round up to 2^63 as a floating-point value.
    // On failure hostNs keeps its old value.
    if (!std::isfinite(host) || host < 0 || host >= I64)
    {
        return false;
    }
    hostNs = host;
    return true;
}

} // namespace Orvex::Native::Output
