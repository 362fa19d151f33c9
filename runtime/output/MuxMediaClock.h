#pragma once

// The media clock of a mux session: every video packet and audio block a session hands
// its writers carries a media time in nanoseconds, counted from the session's start on
// the monotonic clock with every pause taken out. Frame indices, pacing deadlines and
// the broadcast cutoff are all derived from it at the session's frame rate, and audio
// is trimmed at the cutoff and at the audio epoch (the start, then each resume) to the
// frames that start on the right side of it. Integer arithmetic in 128 bits: a week of
// nanoseconds times a frame rate numerator of a few thousand does not fit 64.

#include <cstdint>
#include <optional>

namespace Orvex::Native::Output
{

struct MuxFrameRate
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;

    bool IsValid() const noexcept { return numerator != 0 && denominator != 0; }
};

// Length of one frame in ns, rounded, at least 1; 0 for an invalid rate.
std::int64_t FrameIntervalNs(MuxFrameRate rate) noexcept;

// Index of the frame that is showing at `mediaNs`: floor(mediaNs / frame length); 0 for
// an invalid rate or a media time before the start.
std::int64_t FrameIndexAtMediaTime(std::int64_t mediaNs, MuxFrameRate rate) noexcept;

// Media time at which frame `index` starts, rounded up to the next ns, so a producer
// that waits for it never encodes a frame early; 0 for an invalid rate.
std::int64_t FrameStartMediaTimeNs(std::int64_t index, MuxFrameRate rate) noexcept;

// Media duration once frame `index` has been written: the end of that frame, rounded;
// 0 for an invalid rate or an end outside the signed 64-bit range.
std::int64_t MediaDurationThroughFrameNs(std::int64_t index, MuxFrameRate rate) noexcept;

// Index of the last frame that starts before a cutoff at media time `cutoffNs`; -1 when
// no frame does (a cutoff at or before the start, or an invalid rate).
std::int64_t LastFrameBeforeCutoff(std::int64_t cutoffNs, MuxFrameRate rate) noexcept;

// Media length of `frames` audio frames at `sampleRate`, rounded; 0 for rate 0 or a
// length outside the signed 64-bit range.
std::int64_t AudioFramesDurationNs(std::uint64_t frames, std::uint32_t sampleRate) noexcept;

// How many of a block's `frameCount` frames start within the first `spanNs` of the
// block: min(ceil(spanNs x rate / 10^9), frameCount); 0 for rate 0 or a span <= 0. A
// cutoff `spanNs` after a block's start keeps these frames; an epoch `spanNs` after it
// drops them.
std::uint64_t AudioFramesStartingWithin(std::int64_t spanNs, std::uint32_t sampleRate,
                                        std::uint64_t frameCount) noexcept;

// Whether an audio input's accepted audio, ending at media time `acceptedEndNs` (-1 when
// none was accepted), reaches a cutoff: the last accepted frame ends within 1 ns of it.
bool AudioReachesCutoff(std::int64_t acceptedEndNs, std::int64_t cutoffNs) noexcept;

// Whether a block starting at `ptsNs` leaves more than one frame (plus 1 ns of rounding)
// of silence after the accepted audio: audio of a closing broadcast was lost. No gap
// before the first block or at rate 0.
bool AudioGapBefore(std::int64_t acceptedEndNs, std::int64_t ptsNs, std::uint32_t sampleRate) noexcept;

// Where the audio held back behind a broadcast cutoff begins. The last accepted block
// started at `lastBlockPtsNs` with `lastBlockFrames` frames; of those, `keptFrames`
// start before the cutoff. The tail reader resumes at `firstFrame` (counted from the end
// of that block's capture) and the tail's media time starts at `startNs`: right after the
// kept frames, or at the end of the accepted audio when none were kept.
struct BroadcastAudioTail
{
    std::uint64_t keptFrames = 0;
    std::uint64_t firstFrame = 0;
    std::int64_t startNs = 0;
};

BroadcastAudioTail LocateBroadcastAudioTail(std::int64_t cutoffNs, std::int64_t lastBlockPtsNs,
                                            std::uint64_t lastBlockFrames, std::int64_t acceptedEndNs,
                                            std::uint32_t sampleRate) noexcept;

// The session's start and its pauses on the monotonic clock.
class MuxMediaClock
{
public:
    explicit MuxMediaClock(std::int64_t startNs) noexcept;

    std::int64_t StartNs() const noexcept { return m_startNs; }
    std::int64_t PausedTotalNs() const noexcept { return m_pausedTotalNs; }
    // Monotonic ns before which captured audio belongs to no media time: the start, then
    // the instant of the last resume.
    std::int64_t AudioEpochNs() const noexcept { return m_audioEpochNs; }
    bool IsPaused() const noexcept { return m_pausedAtNs != 0; }

    // The first call of a pause notes its instant; later calls while paused do nothing.
    void NotePaused(std::int64_t monotonicNs) noexcept;
    // Takes the pause out of every later media time and moves the audio epoch to now.
    // Does nothing when not paused; a resume that reads a clock earlier than the pause
    // counts the pause as empty.
    void Resume(std::int64_t monotonicNs) noexcept;

    // Media time of a monotonic instant (negative before the start).
    std::int64_t MediaTimeNs(std::int64_t monotonicNs) const noexcept;
    // Monotonic instant of a media time, for pacing deadlines and cutoffs.
    std::int64_t MonotonicNs(std::int64_t mediaNs) const noexcept;

private:
    std::int64_t m_startNs = 0;
    std::int64_t m_pausedTotalNs = 0;
    std::int64_t m_pausedAtNs = 0;
    std::int64_t m_audioEpochNs = 0;
};

// Where a live audio block lands on the session clock.
enum class AudioPlacement
{
    Placed,      // `droppedFrames` frames before the audio epoch go, the rest start at `ptsNs`
    BeforeEpoch, // every frame was captured before the start or during a pause
    OutOfRange,  // the block would start before media time zero or past the 64-bit range:
                 // the audio clock disagrees with the session's
};

struct PlacedAudioBlock
{
    AudioPlacement placement = AudioPlacement::Placed;
    std::uint64_t droppedFrames = 0;
    std::int64_t ptsNs = 0;
};

// Places a block that starts at monotonic `blockStartNs` with `frameCount` frames at
// `sampleRate`: frames that start before the audio epoch are dropped.
PlacedAudioBlock PlaceLiveAudioBlock(const MuxMediaClock& clock, std::int64_t blockStartNs, std::uint32_t sampleRate,
                                     std::uint64_t frameCount) noexcept;

} // namespace Orvex::Native::Output
