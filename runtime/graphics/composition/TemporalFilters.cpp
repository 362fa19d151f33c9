/*
 * Computes from filter parameters and the frame's clock how long a source is delayed, how many
 * frames recursion remembers, when a history is dropped and when a picture is held. Both Advance
 * functions compare their arguments with what the previous call stored, so they need one call per
 * frame, in order; a repeated call finds no change left to report. The freeze function works in
 * fixed stages: continuity and switching on or off, source transitions, the pending action, expiry
 * of the duration, then capture or release. A later stage can overrule an earlier one, and the
 * state for the next frame is stored last.
 */
#include "TemporalFilters.h"

#include "FilterParameterAccess.h"
#include "VisualFilterChain.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"
#include "runtime/ops/CrashDumpService.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvex::Native::Graphics::FilterComposition
{
namespace
{

// Absorbs rounding in the frame times, so that something due exactly at this frame does not slip
// to the next.
constexpr double kTimeTolerance = 0.000001;
constexpr double kMaximumFreezeMilliseconds = 100000.0;

enum FreezeAction : std::uint32_t
{
    ActionNone = 0,
    ActionFreeze = 1,
    ActionUnfreeze = 2,
};

// A delay or interval parameter in milliseconds, as seconds within 0..100.
double FreezeSeconds(const SceneRenderFilterNode& node, const wchar_t* name) noexcept
{
    return ClampParameter(NumberParameter(node, name, 0.0), 0.0, kMaximumFreezeMilliseconds) / 1000.0;
}

// Percent to fraction: 25 gives 0.25, and anything above 100 gives 1.
double MaskFraction(const SceneRenderFilterNode& node, const wchar_t* name) noexcept
{
    return ClampParameter(NumberParameter(node, name, 0.0) / 100.0, 0.0, 1.0);
}

void LogFreeze(bool enabled, const wchar_t* message) noexcept
{
    if (enabled)
    {
        Runtime::Ops::CrashDumpService::AppendDiagnosticEvent(L"Freeze", message);
    }
}

} // namespace

std::uint32_t SourceRenderDelayMilliseconds(const SceneRenderSource* source)
{
    if (source == nullptr)
    {
        return 0;
    }
    std::vector<const SceneRenderFilterNode*> delays;
    for (const SceneRenderFilterNode& node : source->filters)
    {
        if (node.enabled && node.nodeKind == kRenderDelayFilterKind)
        {
            delays.push_back(&node);
        }
    }
    // Sorting fixes the order of the additions, so rounding in the sum follows the node order and
    // not the order of the list.
    std::sort(delays.begin(), delays.end(),
              [](const SceneRenderFilterNode* a, const SceneRenderFilterNode* b) { return FilterNodeComesBefore(*a, *b); });
    double sum = 0.0;
    for (const SceneRenderFilterNode* node : delays)
    {
        // Each delay is limited before it is added, so a negative one cannot shorten another.
        // Delays of 300 and 400 add up to 700, which the last step cuts to 500.
        sum += ClampParameter(NumberParameter(*node, L"delay_ms", 0.0), 0.0, kMaximumRenderDelayMilliseconds);
    }
    return static_cast<std::uint32_t>(ClampParameter(std::round(sum), 0.0, kMaximumRenderDelayMilliseconds));
}

std::uint32_t RecursionHistoryFrameCount(const SourceFilterEffect& effect, std::uint32_t rateNumerator,
                                         std::uint32_t rateDenominator) noexcept
{
    // A zero in either part of the rate counts as 1, which also rules out a division by zero. The
    // division drops fractions: 30000/1001 with 500 ms is 14.98 frames and gives 14.
    const std::uint64_t numerator = std::max(rateNumerator, 1u);
    const std::uint64_t denominator = std::max(rateDenominator, 1u);
    const std::uint64_t frames = numerator * effect.RecursionDelayMilliseconds / (denominator * 1000u);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(frames, 1, kMaximumRecursionHistoryFrames));
}

// Reports a reset only in the frame where the watched value changes. The last values are stored
// whatever the trigger, so a trigger changed later still compares with the previous frame.
bool AdvanceTemporalFilterLifecycle(TemporalFilterLifecycleState& state, std::uint32_t showing, std::uint32_t active,
                                    bool enabled, std::uint32_t trigger) noexcept
{
    bool reset = false;
    if (state.Initialized)
    {
        switch (trigger)
        {
        case ResetNever: break;
        case ResetOnShow: reset = state.LastShowing == 0 && showing != 0; break;
        case ResetOnHide: reset = state.LastShowing != 0 && showing == 0; break;
        case ResetOnActivate: reset = state.LastActive == 0 && active != 0; break;
        case ResetOnDeactivate: reset = state.LastActive != 0 && active == 0; break;
        default: reset = enabled != state.LastEnabled; break;
        }
    }
    state.Initialized = true;
    state.LastEnabled = enabled;
    state.LastShowing = showing;
    state.LastActive = active;
    return reset;
}

FreezeFilterDecision AdvanceFreezeFilterRuntime(FreezeFilterRuntimeState& state, const SceneRenderFilterNode& node,
                                                std::uint32_t showing, std::uint32_t active,
                                                std::uint64_t frameNumber, double timeSeconds)
{
    // An unusable time repeats the last one: the clock stands still, which does not count as
    // running backwards.
    const double t = std::isfinite(timeSeconds) && timeSeconds >= 0.0 ? timeSeconds : state.LastTime;
    const bool enabled = node.enabled;
    const bool log = BooleanParameter(node, L"log_enable", false);
    // Taken before anything changes the state, restart included, because release and logging below
    // need the previous frame's answer.
    const bool wasFrozen = state.FreezeActive;

    const bool continues = state.Initialized && state.LastTime <= t + kTimeTolerance;
    if (continues)
    {
        if (!enabled)
        {
            // Switching off also cancels a scheduled action, so it cannot fire after the filter is
            // switched on again.
            state.FreezeActive = false;
            state.PendingAction = ActionNone;
        }
        else if (!state.WasEnabled)
        {
            // Switching the filter on freezes at once.
            state.FreezeActive = true;
            // HasCapture needs no clearing here: the frame that saw the filter off has already
            // released the capture.
            state.ActivatedAt = state.LastCaptureAt = t;
        }
    }
    else
    {
        // The first frame, or time ran backwards: start over.
        state = FreezeFilterRuntimeState{};
        state.Initialized = true;
        state.FreezeActive = enabled;
        state.ActivatedAt = state.LastCaptureAt = t;
    }
    state.WasEnabled = enabled;

    const auto apply = [&state, t](std::uint32_t action) {
        if (action == ActionFreeze)
        {
            state.FreezeActive = true;
            state.ActivatedAt = state.LastCaptureAt = t;
            // Freezing again while frozen takes a fresh picture and restarts the duration.
            state.HasCapture = false;
        }
        else
        {
            state.FreezeActive = false;
        }
        // An action carried out at once also cancels one still waiting.
        state.PendingAction = ActionNone;
    };
    if (enabled)
    {
        const double startDelay = FreezeSeconds(node, L"start_delay");
        const double endDelay = FreezeSeconds(node, L"end_delay");
        const auto act = [&](const wchar_t* name) {
            const std::uint32_t value = EnumParameter(node, name, ActionNone);
            if (value == ActionNone)
            {
                return;
            }
            // Values above 2 count as unfreeze.
            const std::uint32_t action = std::min<std::uint32_t>(value, ActionUnfreeze);
            const double delay = action == ActionFreeze ? startDelay : endDelay;
            if (delay > 0.0)
            {
                // There is one pending slot, so a new schedule replaces the waiting one. With
                // start_delay 2000 and duration 5000, a freeze triggered at 10 s begins at 12 s
                // and ends with the first frame after 17 s.
                state.PendingAction = action;
                state.PendingAt = t + delay;
                LogFreeze(log, action == ActionFreeze ? L"Freeze activation was scheduled."
                                                      : L"Freeze deactivation was scheduled.");
            }
            else
            {
                apply(action);
            }
        };
        const bool isActive = active != 0;
        const bool isShowing = showing != 0;
        // The activation pair first, so that the showing pair wins when both schedule.
        if (continues)
        {
            if (isActive != (state.LastActive != 0))
            {
                act(isActive ? L"activate_action" : L"deactivate_action");
            }
            if (isShowing != (state.LastShowing != 0))
            {
                act(isShowing ? L"show_action" : L"hide_action");
            }
        }
        else
        {
            // With no earlier frame to compare, a source already active or shown is treated as
            // having just become so; the deactivate and hide actions do not run here.
            if (isActive)
            {
                act(L"activate_action");
            }
            if (isShowing)
            {
                act(L"show_action");
            }
        }
    }
    if (state.PendingAction != ActionNone && state.PendingAt <= t + kTimeTolerance)
    {
        apply(state.PendingAction);
    }
    const double duration = FreezeSeconds(node, L"duration");
    // A duration of 0 holds without limit.
    if (state.FreezeActive && duration > 0.0 && t - state.ActivatedAt > duration)
    {
        state.FreezeActive = false;
        state.PendingAction = ActionNone;
    }

    FreezeFilterDecision decision;
    if (state.FreezeActive)
    {
        const double refresh = FreezeSeconds(node, L"refresh_interval");
        // A refresh interval of 0 keeps the first picture. The next interval counts from the
        // actual capture time, so it is stretched to whole frames.
        if (!state.HasCapture || (refresh > 0.0 && t - state.LastCaptureAt >= refresh - kTimeTolerance))
        {
            state.HasCapture = true;
            state.LastCaptureAt = t;
            decision.CaptureNow = true;
        }
        decision.Frozen = true;
    }
    else if (state.HasCapture && (wasFrozen || !enabled))
    {
        // Reported once, since clearing HasCapture closes this branch for the next frame.
        decision.Release = true;
        state.HasCapture = false;
    }
    decision.MaskEnabled = BooleanParameter(node, L"mask", false);
    decision.MaskLeft = MaskFraction(node, L"mask_left");
    decision.MaskRight = MaskFraction(node, L"mask_right");
    decision.MaskTop = MaskFraction(node, L"mask_top");
    decision.MaskBottom = MaskFraction(node, L"mask_bottom");

    // A restart is logged as a new activation even when the previous frame was frozen.
    if (state.FreezeActive && (!wasFrozen || !continues))
    {
        LogFreeze(log, L"Freeze became active.");
    }
    else if (wasFrozen && !state.FreezeActive)
    {
        LogFreeze(log, L"Freeze became inactive.");
    }
    state.LastShowing = showing;
    state.LastActive = active;
    state.LastTime = t;
    state.LastFrame = frameNumber;
    return decision;
}

} // namespace Orvex::Native::Graphics::FilterComposition
