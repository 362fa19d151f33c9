#pragma once

#include "runtime/media/MediaResult.h"

// Maps the timestamps of a live network stream onto the local receive clock: the first
// item lands on its arrival, later ones keep their spacing from it, and jumps, steps
// back and stalls are repaired and marked as discontinuities.
namespace Orvex::Native::Media::Sources::Playback
{

struct NetworkInputMapping
{
    double mappedSeconds = 0.0;
    bool discontinuity = false;
    // A video frame too far behind its arrival: drop it.
    bool late = false;
};

class NetworkInputTimeline
{
public:
    struct StreamState
    {
        double lastInputSeconds = 0.0;
        double lastOutputSeconds = 0.0;
        bool hasInput = false;
        bool hasOutput = false;
        bool discontinuity = true;
    };

    // Seconds since the receive epoch for both `arrivalSeconds` and the result.
    NetworkInputMapping Map(bool video, double inputSeconds, bool inputValid, double arrivalSeconds,
                            double durationSeconds) noexcept;

    // A new connection: a new base and fresh input marks, while the output marks stay
    // so mapped times keep increasing across reconnections.
    void StartConnection() noexcept;

    const StreamState& Video() const noexcept { return video_; }
    const StreamState& Audio() const noexcept { return audio_; }

private:
    StreamState video_;
    StreamState audio_;
    double baseInputSeconds_ = 0.0;
    double baseArrivalSeconds_ = 0.0;
    bool hasBase_ = false;
};

// Video more than this far behind its arrival is dropped rather than shown late.
inline constexpr double kNetworkInputLateLimitSeconds = 0.25;

// Retrying cannot help: the component is unavailable, or FFmpeg refused the request
// itself (unauthorized, forbidden, no such protocol, demuxer, decoder or option).
bool IsTerminalNetworkPlaybackFailure(const MediaResult& result) noexcept;

} // namespace Orvex::Native::Media::Sources::Playback
