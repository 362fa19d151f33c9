/*
 * Converts between monotonic time, media time, video frame indices and audio frame counts for a
 * mux session. The free functions keep no state; the conversions widen to 128 bits and divide with
 * an explicit rounding direction. The clock class holds the start, the pause total and the audio
 * epoch, which PlaceLiveAudioBlock reads to trim a captured block and give it a media time.
 * Nothing here locks, so callers must serialise changes to a clock with its readers.
 */
#include "runtime/output/MuxMediaClock.h"

#include <algorithm>
#include <limits>

namespace Orvex::Native::Output
{
namespace
{

using Wide = __int128;

constexpr Wide NsPerSecond = 1'000'000'000;
constexpr Wide Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide Int64Min = std::numeric_limits<std::int64_t>::min();

// Integer division truncates toward zero, so a negative inexact quotient needs one taken off: -7 /
// 2 gives -3, but the floor is -4. The divisor must be positive, here and in the two helpers
// below.
Wide FloorDiv(Wide value, Wide divisor) noexcept
{
    const Wide quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

Wide CeilDiv(Wide value, Wide divisor) noexcept
{
    const Wide quotient = value / divisor;
    return (value % divisor != 0 && value > 0) ? quotient + 1 : quotient;
}

// Half away from zero, as the encoder's and muxer's rescaling rounds.
Wide RoundDiv(Wide value, Wide divisor) noexcept
{
    // Doubling both sides keeps the half exact without fractions: 5 / 2 becomes (10 + 2) / 4 = 3,
    // and -5 / 2 becomes -3.
    const Wide magnitude = value < 0 ? -value : value;
    const Wide rounded = (magnitude * 2 + divisor) / (divisor * 2);
    return value < 0 ? -rounded : rounded;
}

std::int64_t Saturated(Wide value) noexcept
{
    return static_cast<std::int64_t>(std::clamp(value, Int64Min, Int64Max));
}

bool InInt64(Wide value) noexcept
{
    return value >= Int64Min && value <= Int64Max;
}

} // namespace

std::int64_t FrameIntervalNs(MuxFrameRate rate) noexcept
{
    if (!rate.IsValid())
    {
        return 0;
    }
    // At 30000/1001 this is 33366667 ns. A rate above two frames per nanosecond would round to 0,
    // hence the minimum of 1.
    return std::max<std::int64_t>(1, Saturated(RoundDiv(Wide{rate.denominator} * NsPerSecond, rate.numerator)));
}

std::int64_t FrameIndexAtMediaTime(std::int64_t mediaNs, MuxFrameRate rate) noexcept
{
    if (!rate.IsValid() || mediaNs <= 0)
    {
        return 0;
    }
    return Saturated(FloorDiv(Wide{mediaNs} * rate.numerator, Wide{rate.denominator} * NsPerSecond));
}

std::int64_t FrameStartMediaTimeNs(std::int64_t index, MuxFrameRate rate) noexcept
{
    if (!rate.IsValid())
    {
        return 0;
    }
    // Rounding up here matches the floor in FrameIndexAtMediaTime: at 30000/1001 frame 1 starts at
    // 33366667 ns, which maps back to index 1, while 33366666 still maps to 0.
    return Saturated(CeilDiv(Wide{index} * NsPerSecond * rate.denominator, rate.numerator));
}

std::int64_t MediaDurationThroughFrameNs(std::int64_t index, MuxFrameRate rate) noexcept
{
    if (!rate.IsValid())
    {
        return 0;
    }
    const Wide end = RoundDiv((Wide{index} + 1) * rate.denominator * NsPerSecond, rate.numerator);
    return InInt64(end) ? static_cast<std::int64_t>(end) : 0;
}

std::int64_t LastFrameBeforeCutoff(std::int64_t cutoffNs, MuxFrameRate rate) noexcept
{
    if (!rate.IsValid())
    {
        return -1;
    }
    // The ceiling counts the frames that start in [0, cutoff). At 50/1 a cutoff of 40000000 ns
    // gives 2, so frame 1 is the last; the frame starting exactly at the cutoff stays out.
    const Wide frames = CeilDiv(Wide{cutoffNs} * rate.numerator, Wide{rate.denominator} * NsPerSecond);
    return frames < 1 ? -1 : Saturated(frames - 1);
}

std::int64_t AudioFramesDurationNs(std::uint64_t frames, std::uint32_t sampleRate) noexcept
{
    if (sampleRate == 0)
    {
        return 0;
    }
    const Wide duration = RoundDiv(Wide{frames} * NsPerSecond, sampleRate);
    return InInt64(duration) ? static_cast<std::int64_t>(duration) : 0;
}

std::uint64_t AudioFramesStartingWithin(std::int64_t spanNs, std::uint32_t sampleRate,
                                        std::uint64_t frameCount) noexcept
{
    if (sampleRate == 0 || spanNs <= 0)
    {
        return 0;
    }
    const Wide frames = CeilDiv(Wide{spanNs} * sampleRate, NsPerSecond);
    return frames >= Wide{frameCount} ? frameCount : static_cast<std::uint64_t>(frames);
}

bool AudioReachesCutoff(std::int64_t acceptedEndNs, std::int64_t cutoffNs) noexcept
{
    return acceptedEndNs >= 0 && Wide{acceptedEndNs} + 1 >= cutoffNs;
}

bool AudioGapBefore(std::int64_t acceptedEndNs, std::int64_t ptsNs, std::uint32_t sampleRate) noexcept
{
    if (acceptedEndNs < 0 || sampleRate == 0)
    {
        return false;
    }
    return Wide{acceptedEndNs} + RoundDiv(NsPerSecond, sampleRate) + 1 < ptsNs;
}

// At 48000 Hz, a 480-frame block at 1000000 ns and a cutoff at 3500000 ns give a span of 2500000
// ns: 120 frames kept, firstFrame 360, startNs 3500000. Rate 0 keeps no frames, so the division by
// the rate is not reached.
BroadcastAudioTail LocateBroadcastAudioTail(std::int64_t cutoffNs, std::int64_t lastBlockPtsNs,
                                            std::uint64_t lastBlockFrames, std::int64_t acceptedEndNs,
                                            std::uint32_t sampleRate) noexcept
{
    BroadcastAudioTail tail;
    tail.keptFrames =
        AudioFramesStartingWithin(Saturated(Wide{cutoffNs} - lastBlockPtsNs), sampleRate, lastBlockFrames);
    tail.firstFrame = lastBlockFrames - tail.keptFrames;
    tail.startNs = tail.keptFrames == 0
                       ? acceptedEndNs
                       : Saturated(Wide{lastBlockPtsNs} + RoundDiv(Wide{tail.keptFrames} * NsPerSecond, sampleRate));
    return tail;
}

MuxMediaClock::MuxMediaClock(std::int64_t startNs) noexcept : m_startNs(startNs), m_audioEpochNs(startNs) {}

void MuxMediaClock::NotePaused(std::int64_t monotonicNs) noexcept
{
    if (m_pausedAtNs == 0)
    {
        // 0 marks "not paused": a clock that reads exactly 0 still counts as paused.
        m_pausedAtNs = std::max<std::int64_t>(monotonicNs, 1);
    }
}

void MuxMediaClock::Resume(std::int64_t monotonicNs) noexcept
{
    if (m_pausedAtNs == 0)
    {
        return;
    }
    // Start 1000, pause 5000, resume 7000: the total becomes 2000, and media time at the resume is
    // 7000 - 1000 - 2000 = 4000, the value it had at the pause. Until this runs, MediaTimeNs still
    // counts the pause in progress.
    m_pausedTotalNs = Saturated(Wide{m_pausedTotalNs} + std::max<std::int64_t>(0, monotonicNs - m_pausedAtNs));
    m_pausedAtNs = 0;
    m_audioEpochNs = monotonicNs;
}

std::int64_t MuxMediaClock::MediaTimeNs(std::int64_t monotonicNs) const noexcept
{
    return Saturated(Wide{monotonicNs} - m_startNs - m_pausedTotalNs);
}

std::int64_t MuxMediaClock::MonotonicNs(std::int64_t mediaNs) const noexcept
{
    return Saturated(Wide{mediaNs} + m_startNs + m_pausedTotalNs);
}

PlacedAudioBlock PlaceLiveAudioBlock(const MuxMediaClock& clock, std::int64_t blockStartNs, std::uint32_t sampleRate,
                                     std::uint64_t frameCount) noexcept
{
    PlacedAudioBlock placed;
    Wide startNs = blockStartNs;
    if (clock.AudioEpochNs() > blockStartNs && sampleRate != 0)
    {
        placed.droppedFrames =
            AudioFramesStartingWithin(Saturated(Wide{clock.AudioEpochNs()} - blockStartNs), sampleRate, frameCount);
        if (placed.droppedFrames == frameCount)
        {
            placed.placement = AudioPlacement::BeforeEpoch;
            return placed;
        }
        // The dropped count is a ceiling, so the first kept frame starts at or after the epoch. A
        // span of 990000 ns at 48000 Hz drops 48 frames and moves the start by 1000000 ns.
        startNs += RoundDiv(Wide{placed.droppedFrames} * NsPerSecond, sampleRate);
    }
    const Wide ptsNs = startNs - clock.StartNs() - clock.PausedTotalNs();
    if (ptsNs < 0 || ptsNs > Int64Max)
    {
        placed.placement = AudioPlacement::OutOfRange;
        return placed;
    }
    placed.ptsNs = static_cast<std::int64_t>(ptsNs);
    return placed;
}

} // namespace Orvex::Native::Output
