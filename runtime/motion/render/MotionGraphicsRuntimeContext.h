#pragma once

#include <cstdint>
#include <string>

namespace Orvex::Native::Motion::Sources
{

// When one frame of a motion graphics source is, relative to the source's activation
// and to the start of its current playback phase. Built per frame by the running source
// and passed down by reference; the guest info fields are filled only by camera grids.
struct MotionGraphicsRuntimeContext
{
    // Seconds since activation; 0 before it.
    double elapsedSeconds = 0.0;
    // Seconds since the current phase began; 0 before it.
    double phaseElapsedSeconds = 0.0;
    std::uint64_t frameIndex = 0;
    // 0 none, 1 transition in, 2 transition out, 3 custom event.
    std::int32_t phase = 0;
    // Element id of the running custom event, empty otherwise.
    std::wstring activeCustomEvent;
    bool guestInfoPresentationActive = false;
    bool guestInfoShowing = false;
    double guestInfoPhaseSeconds = 0.0;
    double guestInfoCycleSeconds = 0.0;
};

} // namespace Orvex::Native::Motion::Sources
