#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace Orvex::GuestWebRtc
{

// One peer's queue of return audio: a fixed ring of 200 ms of interleaved 48 kHz
// stereo 16-bit samples and a ring of the queued blocks' sizes, so that pushing and
// pulling allocate nothing. Overflow drops the oldest blocks, never the new one.
class ReturnAudioBuffer
{
public:
    static constexpr std::size_t kSamples = 19200;
    static constexpr std::size_t kBlocks = 20;
    static constexpr std::size_t kPullSamples = 960; // 10 ms of stereo at 48 kHz

    enum class PushResult
    {
        Queued = 0,
        NotAccepting = 1,
        Invalid = 2,
        Stale = 3,
    };

    struct Counters
    {
        std::uint64_t blocksAccepted = 0;
        std::uint64_t blocksDropped = 0;
        std::uint64_t samplesDropped = 0;
        std::uint64_t nonFiniteSamples = 0;
        std::uint64_t pullsWithAudio = 0;
        std::int32_t firstSampleOfLastBlock = 0;
        std::int32_t firstSampleOfLastPull = 0;
        std::uint32_t queuedFrames = 0;
    };

    PushResult Push(const OrvexGuestWebRtcAudioFrameInfo& block);
    // Fills exactly kPullSamples samples, silence where the queue runs dry.
    void Pull(std::int16_t* out);
    // Stops accepting and empties the queue; the counters stay.
    void Close();
    Counters Read() const;

private:
    mutable std::mutex mutex_;
    std::array<std::int16_t, kSamples> samples_{};
    std::array<std::uint64_t, kBlocks> blockSizes_{};
    std::uint64_t readIndex_ = 0;
    std::uint64_t queuedSamples_ = 0;
    std::uint64_t firstBlock_ = 0;
    std::uint64_t queuedBlocks_ = 0;
    std::int64_t lastSequence_ = 0;
    Counters counters_;
    bool accepting_ = true;
};

// The block shape return audio accepts: 10 to 20 ms of 48 kHz stereo, 16-bit or float.
bool IsReturnAudioShape(const OrvexGuestWebRtcAudioFrameInfo& block) noexcept;
bool HasReturnAudioByteLength(const OrvexGuestWebRtcAudioFrameInfo& block) noexcept;

} // namespace Orvex::GuestWebRtc
