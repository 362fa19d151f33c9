/*
 * Audio and video share one base, a pair of input time and arrival time, which keeps their offset
 * to each other, while each has its own last input, last output and pending break. Map places an
 * item relative to the base, takes a new base when the result is unusable, forces the stream's
 * output to rise, and then refuses late video. StartConnection has to run before the first item of
 * each connection.
 */
#include "runtime/media/sources/playback/NetworkInputTimeline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

constexpr double kBackwardToleranceSeconds = 0.001;
constexpr double kMaxLeadSeconds = 2.0;
constexpr double kMinimumStepSeconds = 0.000001;

// FFmpeg's error codes that no retry can mend.
constexpr std::array<std::int32_t, 6> kTerminalFfmpegErrors{
    -825242872,  // HTTP 401
    -858797304,  // HTTP 403
    -1330794744, // protocol not found
    -1296385272, // demuxer not found
    -1128613112, // decoder not found
    -1414549496, // option not found
};

} // namespace

NetworkInputMapping NetworkInputTimeline::Map(bool video, double inputSeconds, bool inputValid, double arrivalSeconds,
                                              double durationSeconds) noexcept
{
    const double b = std::isfinite(arrivalSeconds) && arrivalSeconds > 0.0 ? arrivalSeconds : 0.0;
    // A duration that is NaN, not positive or above one second counts as unknown.
    const double duration = durationSeconds > 0.0 && durationSeconds <= 1.0 ? durationSeconds : 0.0;
    StreamState& s = video ? video_ : audio_;
    double m = b;
    if (inputValid && std::isfinite(inputSeconds))
    {
        const double a = inputSeconds;
        if (!hasBase_)
        {
            hasBase_ = true;
            baseInputSeconds_ = a;
            baseArrivalSeconds_ = b;
        }
        const double candidate = baseArrivalSeconds_ + (a - baseInputSeconds_);
        // With base input 100 and arrival 5, input 100.04 maps to 5.04. An input of 250 arriving
        // at 5.1 would map to 155, so the base becomes 250 and 5.1. Both streams are marked
        // because both use the base.
        if ((s.hasInput && a < s.lastInputSeconds - kBackwardToleranceSeconds) || !std::isfinite(candidate) ||
            std::abs(candidate - b) > kMaxLeadSeconds)
        {
            baseInputSeconds_ = a;
            baseArrivalSeconds_ = b;
            video_.discontinuity = true;
            audio_.discontinuity = true;
            m = b;
        }
        else
        {
            m = candidate;
        }
        s.lastInputSeconds = a;
        s.hasInput = true;
    }
    else
    {
        if (s.hasInput)
        {
            s.discontinuity = true;
        }
        // Forgets the input mark, so the next valid timestamp is not judged as a step back from
        // one before the gap.
        s.hasInput = false;
        m = duration > 0.0 && s.hasOutput ? std::max(s.lastOutputSeconds + duration, b) : b;
    }

    if (s.hasOutput)
    {
        // Output must strictly rise within a stream. After 5.04 with no known duration, a repeat
        // becomes 5.040001, or the arrival time if that is later.
        if (m <= s.lastOutputSeconds)
        {
            m = std::max(s.lastOutputSeconds + std::max(duration, kMinimumStepSeconds), b);
            s.discontinuity = true;
        }
        if (m > b + kMaxLeadSeconds)
        {
            m = std::max(s.lastOutputSeconds + kMinimumStepSeconds, b);
            s.discontinuity = true;
        }
    }
    else if (m > b + kMaxLeadSeconds)
    {
        m = b;
        s.discontinuity = true;
    }

    // Returns before the output mark is stored, so a dropped frame does not move the stream's
    // output forward.
    if (video && b - m > kNetworkInputLateLimitSeconds)
    {
        // The dropped frame leaves a gap: the next presented frame starts a break.
        s.discontinuity = true;
        return {m, true, true};
    }
    s.lastOutputSeconds = m;
    s.hasOutput = true;
    // The mark is handed out once, with the first item that is kept, and then cleared.
    const bool discontinuity = s.discontinuity;
    s.discontinuity = false;
    return {m, discontinuity, false};
}

void NetworkInputTimeline::StartConnection() noexcept
{
    hasBase_ = false;
    video_.hasInput = false;
    audio_.hasInput = false;
    video_.discontinuity = true;
    audio_.discontinuity = true;
}

bool IsTerminalNetworkPlaybackFailure(const MediaResult& result) noexcept
{
    if (result.code == MediaErrorCode::Unavailable)
    {
        return true;
    }
    // The signed form is needed to match the negative codes in the table.
    const auto native = static_cast<std::int32_t>(result.nativeCode);
    return std::find(kTerminalFfmpegErrors.begin(), kTerminalFfmpegErrors.end(), native) != kTerminalFfmpegErrors.end();
}

} // namespace Orvex::Native::Media::Sources::Playback
