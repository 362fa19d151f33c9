#pragma once

// Told when a picture transition starts, so that what accompanies it (a transition
// sound, for example) can start on the same rendered frame.

#include <cstdint>

namespace Orvex::Native::Graphics
{

class SceneRenderTransitionSignal
{
public:
    virtual ~SceneRenderTransitionSignal() = default;

    // `clock` is the render-clock time in nanoseconds at which the transition (or a
    // hard cut between queued replay items) starts.
    virtual void Observe(std::uint64_t clock) = 0;
};

} // namespace Orvex::Native::Graphics
