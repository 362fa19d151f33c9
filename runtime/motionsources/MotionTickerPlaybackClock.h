#pragma once

#include "runtime/core/motion/MotionTickerFeed.h"

#include <memory>
#include <string>

// One ticker element's scroll state across the frames of a running source: playing
// time without the paused spans, the distance scrolled, and in append mode the feed of
// texts the renderer chains.
namespace Orvex::Native::Motion
{

struct MotionTickerPlaybackClock
{
    double playingSeconds = 0.0;
    double lastTimeSeconds = 0.0;
    double distance = 0.0;
    std::shared_ptr<Core::MotionTickerFeed> feed;
    std::wstring lastText;
    bool textSeen = false;
    bool timeSeen = false;
    bool wasPaused = false;

    // Time never runs backwards; exactly 0 after a later time restarts the ticker. The
    // pause flag of the previous update decides whether the span up to now counts.
    void Update(double timeSeconds, bool paused, double speed, bool publish, const std::wstring& text);
};

} // namespace Orvex::Native::Motion
