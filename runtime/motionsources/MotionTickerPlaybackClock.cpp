/*
 * Advances one ticker's scroll: an accepted update turns the time since the last one into playing
 * time and distance, then publishes the text to the feed or drops the feed.
 */
#include "runtime/motionsources/MotionTickerPlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion
{

void MotionTickerPlaybackClock::Update(double timeSeconds, bool paused, double speed, bool publish,
                                       const std::wstring& text)
{
    if (timeSeen && timeSeconds != 0.0 && lastTimeSeconds > timeSeconds)
    {
        return;
    }
    if (timeSeconds == 0.0 && timeSeen && lastTimeSeconds > 0.0)
    {
        feed.reset();
        textSeen = false;
        distance = 0.0;
    }
    const double previousPlaying = playingSeconds;
    // NaN or infinity holds the clock at the last time; a negative first time counts as 0.
    const double now = !std::isfinite(timeSeconds) ? lastTimeSeconds : timeSeconds > 0.0 ? timeSeconds : 0.0;
    double base = lastTimeSeconds;
    if (!timeSeen || (now == 0.0 && lastTimeSeconds > 0.0))
    {
        playingSeconds = 0.0;
        timeSeen = true;
        base = now;
    }
    const double last = std::max(now, base);
    if (!wasPaused)
    {
        playingSeconds += std::max(last - base, 0.0);
    }
    lastTimeSeconds = last;
    wasPaused = paused;
    // With speed 100, running updates at 1.0 and 1.5 add 0.5 playing seconds and 50 of distance. A
    // restart can make the difference negative, which counts as 0.
    distance += std::max(speed, 0.0) * std::max(playingSeconds - previousPlaying, 0.0);
    if (publish)
    {
        if (!feed)
        {
            feed = std::make_shared<Core::MotionTickerFeed>();
            distance = 0.0;
        }
        feed->Publish(text, distance);
    }
    else if (feed)
    {
        distance = 0.0;
        playingSeconds = 0.0;
        feed.reset();
    }
    else if (textSeen && text != lastText)
    {
        distance = 0.0;
        playingSeconds = 0.0;
    }
    if (!textSeen || text != lastText)
    {
        lastText = text;
    }
    textSeen = true;
}

} // namespace Orvex::Native::Motion
