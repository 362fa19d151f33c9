#pragma once

#include "runtime/graphics/TransitionFrameClock.h"
#include "runtime/graphics/renderstate/TransitionRecords.h"

#include <cstdint>

// The state machine of one running transition between two scenes. Time is counted in
// rendered frames of the render thread; the scenes themselves are named by the render
// state's transition record, which carries the same generation. Render thread only.
namespace Orvex::Native::Graphics
{

class TransitionRuntime
{
public:
    // Begins a transition at render frame `frame`, replacing (and counting as
    // cancelled) one that still runs. Throws GraphicsException on an invalid start
    // and then changes nothing.
    void Start(const GraphicsTransitionStart& start, std::uint64_t frame);
    // The T-bar position of a running manual transition, 0..1. Reaching 1 by hand does
    // not complete it.
    void SetManualProgress(double progress);
    // Hands a running manual transition to the frame clock, continuing from where the
    // T-bar left it.
    void ReleaseManual(std::uint64_t frame);
    // Ends a running transition at progress 1 (completed) or 0 (cancelled); nothing
    // when idle.
    void Complete() noexcept;
    void Cancel() noexcept;
    // Moves a running automatic transition to the progress of `frame` (linear in
    // frames; the composites apply the easing) and completes it at 1.
    void Advance(std::uint64_t frame) noexcept;

    // A copy of the whole state.
    GraphicsTransitionSnapshot Snapshot() const { return state_; }

private:
    void Finish(double progress) noexcept;

    GraphicsTransitionSnapshot state_;
};

} // namespace Orvex::Native::Graphics
