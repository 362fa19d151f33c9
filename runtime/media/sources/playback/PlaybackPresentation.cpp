/*
 * Adjusts decoded frames and audio blocks to a source's marks, speed and colour settings. Times
 * are converted to nanoseconds for the arithmetic and written back with a timebase of
 * 1/1,000,000,000, while audio durations are counted in frames over the sample rate. Trimming
 * relies on the true sample rate and on media time, so it has to come before the speed change,
 * which relabels both. Nothing is shared between calls; the functions work only on their
 * arguments.
 */
#include "runtime/media/sources/playback/PlaybackPresentation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

constexpr std::uint32_t kLinearAlphaFlags = 0x11;
constexpr double kEpsilon = 0.000001;

// NaN, infinite, zero and negative speeds count as normal speed, which also protects the later
// divisions.
bool SpeedApplies(double speedPercent) noexcept
{
    return std::isfinite(speedPercent) && speedPercent > 0.0 && std::abs(speedPercent - 100.0) > kEpsilon;
}

std::optional<std::int64_t> FitsInt64(long double value) noexcept
{
    // The negated test also refuses NaN. The upper bound is exclusive because, where long double
    // is no wider than double, the limit rounds up to 2^63, which does not fit.
    if (!(value >= static_cast<long double>(std::numeric_limits<std::int64_t>::min()) &&
          value < static_cast<long double>(std::numeric_limits<std::int64_t>::max())))
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// Divides a valid record by the speed, in nanoseconds; an unusable one stays as it is.
void RescaleTime(OrvexRuntimeMediaTime& time, double speedPercent, bool checkFlags) noexcept
{
    const std::optional<std::int64_t> nanoseconds = MediaTimeNanoseconds(time, checkFlags);
    if (!nanoseconds)
    {
        return;
    }
    // At 200 % a time of 4,000,000,000 ns becomes 2,000,000,000; at 50 % it becomes 8,000,000,000.
    const std::optional<std::int64_t> scaled = FitsInt64(
        std::roundl(static_cast<long double>(*nanoseconds) * 100.0L / static_cast<long double>(speedPercent)));
    if (!scaled)
    {
        return;
    }
    // Value and timebase must change together, since the result is in nanoseconds whatever unit
    // the record had; its flags are kept.
    time.value = *scaled;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1'000'000'000;
    time.reserved0 = 0;
    time.reserved1 = 0;
}

} // namespace

std::optional<std::int64_t> MediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, bool checkFlags) noexcept
{
    // A wrong size marks a record that was never filled in properly, and a zero in the timebase
    // gives no meaningful time.
    if ((checkFlags && (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) != 0) ||
        time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return std::nullopt;
    }
    // A value of 48 with timebase 1/24 gives 2,000,000,000 ns.
    return FitsInt64(
        std::roundl(static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L / time.timebaseDenominator));
}

OrvexRuntimeMediaTime NanosecondMediaTime(std::int64_t nanoseconds, std::uint32_t flags) noexcept
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.value = nanoseconds;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1'000'000'000;
    time.flags = flags;
    return time;
}

FfmpegDecodedVideoFrame PrepareVideoFrameForPresentation(const FfmpegDecodedVideoFrame& frame,
                                                         const FilePlaybackSourceSettings& settings)
{
    return PrepareVideoFrameForPresentation(FfmpegDecodedVideoFrame(frame), settings);
}

FfmpegDecodedVideoFrame PrepareVideoFrameForPresentation(FfmpegDecodedVideoFrame&& frame,
                                                         const FilePlaybackSourceSettings& settings)
{
    FfmpegDecodedVideoFrame copy = std::move(frame);
    // Frames with no pixels in memory or another pixel format pass through without the mark.
    if (settings.applyAlphaInLinearSpace && copy.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 &&
        !copy.pixels.empty())
    {
        copy.frameFlags |= kLinearAlphaFlags;
    }
    if (SpeedApplies(settings.speedPercent))
    {
        // With flag checking off, a time flagged as missing is rescaled too if its record is
        // otherwise usable.
        RescaleTime(copy.presentationTime, settings.speedPercent, false);
        RescaleTime(copy.duration, settings.speedPercent, false);
    }
    return copy;
}

bool TrimAudioBlockToRange(FfmpegDecodedAudioBlock& block, double startSeconds, double passStartSeconds,
                           std::optional<double> markOutSeconds)
{
    const double rate = block.format.sampleRate;
    const auto frames = static_cast<double>(block.frameCount);
    // Index of the first frame at or after a time, limited to the block. For a block starting at
    // 10.0 s with 48000 Hz, 10.01 s gives 480. The small epsilon keeps rounding noise such as
    // 480.0000000001 from being pushed up to 481.
    const auto frameIndex = [&](double seconds) {
        return static_cast<std::uint64_t>(
            std::clamp(std::ceil((seconds - startSeconds) * rate - kEpsilon), 0.0, frames));
    };
    const std::uint64_t first = frameIndex(passStartSeconds);
    const std::uint64_t last = markOutSeconds ? frameIndex(*markOutSeconds) : block.frameCount;
    if (first >= last)
    {
        return false;
    }
    // An uncut block keeps its original time and duration records.
    if (first == 0 && last == block.frameCount)
    {
        return true;
    }
    const std::size_t channels = block.format.channelCount;
    // Samples are interleaved, so frame positions are multiplied by the channel count: frames 480
    // to 960 in stereo are samples 960 to 1920.
    block.samples = std::vector<float>(block.samples.begin() + static_cast<std::ptrdiff_t>(first * channels),
                                       block.samples.begin() + static_cast<std::ptrdiff_t>(last * channels));
    block.frameCount = last - first;
    // Derived from the frame actually kept, not from the requested time, so the start stays on a
    // sample boundary.
    const double start = startSeconds + static_cast<double>(first) / rate;
    block.presentationTime = NanosecondMediaTime(std::llround(start * 1e9));
    block.duration.size = sizeof(OrvexRuntimeMediaTime);
    block.duration.value = static_cast<std::int64_t>(block.frameCount);
    block.duration.timebaseNumerator = 1;
    block.duration.timebaseDenominator = block.format.sampleRate;
    block.duration.flags = 0;
    return true;
}

void ApplyPlaybackSpeedToAudio(FfmpegDecodedAudioBlock& block, double speedPercent) noexcept
{
    if (!SpeedApplies(speedPercent))
    {
        return;
    }
    RescaleTime(block.presentationTime, speedPercent, true);
    if (block.format.sampleRate == 0)
    {
        // Without a rate no duration can be worked out, so it is flagged as missing; the start
        // time has already been rescaled.
        block.duration.flags |= ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
        return;
    }
    const long double rate = std::roundl(static_cast<long double>(block.format.sampleRate) * speedPercent / 100.0L);
    // 48000 Hz at 200 % becomes 96000. The lower limit of 1 keeps the rate usable as a timebase
    // denominator at very slow speeds.
    block.format.sampleRate = static_cast<std::uint32_t>(std::clamp(rate, 1.0L, 4294967295.0L));
    block.duration.size = sizeof(OrvexRuntimeMediaTime);
    block.duration.value = static_cast<std::int64_t>(block.frameCount);
    block.duration.timebaseNumerator = 1;
    block.duration.timebaseDenominator = block.format.sampleRate;
}

FfmpegVideoColorRangeOverride PlaybackColorRangeOverride(const FilePlaybackSourceSettings& settings) noexcept
{
    // The match is exact, so "full" in lower case falls through to the frame's own range.
    if (settings.yuvColorRange == L"Full")
    {
        return FfmpegVideoColorRangeOverride::ForceFull;
    }
    if (settings.yuvColorRange == L"Partial")
    {
        return FfmpegVideoColorRangeOverride::ForceLimited;
    }
    return FfmpegVideoColorRangeOverride::FromFrame;
}

} // namespace Orvex::Native::Media::Sources::Playback
