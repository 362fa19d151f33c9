/*
 * Tracks one scene transition at a time and turns its progress into a gain for the outgoing and
 * the incoming scene. Start, SetProgress, Complete and Cancel write the inputs into state_ and
 * then call RecomputeGains, which reads them from there, so the inputs must be stored first.
 * Snapshots copy that same state.
 */
#include "runtime/audio/TransitionAudioPolicy.h"

#include "runtime/audio/AudioException.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Audio
{

namespace
{

bool ValidProgress(double progress) noexcept
{
    return std::isfinite(progress) && progress >= 0.0 && progress <= 1.0;
}

[[noreturn]] void ThrowProgressRange()
{
    throw AudioException("Audio transition progress must be between 0.0 and 1.0.", AudioErrorCode::InvalidArgument);
}

} // namespace

void TransitionAudioPolicy::Start(AudioTransitionKind kind, bool manual, double progress, double splitPoint,
                                  bool linearCrossfade)
{
    // Arguments are checked before any write, so a refused Start leaves a running transition
    // untouched.
    if (!ValidProgress(progress) || !std::isfinite(splitPoint))
    {
        ThrowProgressRange();
    }
    if (state_.active)
    {
        ++state_.cancelledCount;
    }
    ++state_.generation;
    state_.kind = static_cast<std::uint32_t>(kind);
    state_.manual = manual;
    // A cut has no duration: it takes progress 1.0, never becomes active and is counted as
    // completed below. Other kinds started at 1.0 end the same way.
    state_.progress = kind == AudioTransitionKind::Cut ? 1.0 : progress;
    // Keeps both divisors in RecomputeGains, s and 1 - s, above zero.
    state_.splitPoint = std::clamp(splitPoint, 0.001, 0.999);
    state_.linearCrossfade = linearCrossfade;
    state_.active = kind != AudioTransitionKind::Cut && state_.progress < 1.0;
    RecomputeGains();
    if (!state_.active)
    {
        ++state_.completedCount;
        state_.manual = false;
    }
}

void TransitionAudioPolicy::SetProgress(double progress)
{
    if (!state_.active)
    {
        throw AudioException("Audio transition progress requires an active transition.", AudioErrorCode::InvalidState);
    }
    if (!ValidProgress(progress))
    {
        ThrowProgressRange();
    }
    // Reaching 1.0 here does not end the transition; it stays active until Complete, Cancel or a
    // new Start.
    state_.progress = progress;
    RecomputeGains();
}

void TransitionAudioPolicy::ReleaseManual()
{
    if (!state_.active || !state_.manual)
    {
        throw AudioException("Audio transition manual release requires an active manual transition.",
                             AudioErrorCode::InvalidState);
    }
    // Progress and gains stay where they are, since the curves do not depend on manual.
    state_.manual = false;
    RecomputeGains();
}

void TransitionAudioPolicy::Complete() noexcept
{
    if (!state_.active)
    {
        return;
    }
    // At progress 1.0 every curve gives outgoing 0 and incoming 1.
    state_.progress = 1.0;
    state_.active = false;
    state_.manual = false;
    RecomputeGains();
    ++state_.completedCount;
}

void TransitionAudioPolicy::Cancel() noexcept
{
    if (!state_.active)
    {
        return;
    }
    // Back to the outgoing scene alone: at progress 0.0 the curves of the kinds that can be active
    // give 1 and 0.
    state_.progress = 0.0;
    state_.active = false;
    state_.manual = false;
    RecomputeGains();
    ++state_.cancelledCount;
}

void TransitionAudioPolicy::RecomputeGains() noexcept
{
    const double t = std::clamp(state_.progress, 0.0, 1.0);
    double outgoing = 1.0 - t;
    double incoming = t;
    switch (static_cast<AudioTransitionKind>(state_.kind))
    {
    case AudioTransitionKind::Cut:
        outgoing = 0.0;
        incoming = 1.0;
        break;
    case AudioTransitionKind::Swipe:
    case AudioTransitionKind::Slide:
    {
        // Cubic ease in and out: t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375. The two gains
        // still add up to 1.
        const double eased = t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(2.0 - 2.0 * t, 3.0) / 2.0;
        outgoing = 1.0 - eased;
        incoming = eased;
        break;
    }
    case AudioTransitionKind::Stinger:
    case AudioTransitionKind::Browser:
        if (!state_.linearCrossfade)
        {
            // The outgoing scene fades to silence at the split point and the incoming one rises
            // from there. With s = 0.5, t = 0.25 gives 0.5 and 0, and t = 0.75 gives 0 and 0.5.
            // With linearCrossfade the plain 1 - t and t remain.
            const double s = state_.splitPoint;
            const double out = t / s;
            const double in = (1.0 - t) / (1.0 - s);
            outgoing = out > 1.0 ? 0.0 : 1.0 - out;
            incoming = in > 1.0 ? 0.0 : 1.0 - in;
        }
        break;
    case AudioTransitionKind::FadeToColour:
    {
        const auto smooth = [](double a) { return a * a * (3.0 - 2.0 * a); };
        // Each half of the progress drives one scene, and both are silent at t = 0.5. At t = 0.25,
        // a is 0.5 and smooth(a) is 0.5, so outgoing is 0.75 * 0.5 = 0.375 and incoming is 0.
        const double a = std::clamp(2.0 * t, 0.0, 1.0);
        const double b = std::clamp(2.0 * t - 1.0, 0.0, 1.0);
        outgoing = (1.0 - t) * (1.0 - smooth(a));
        incoming = t * smooth(b);
        break;
    }
    // The remaining kinds keep the linear crossfade set above.
    default:
        break;
    }
    state_.outgoingGain = static_cast<float>(outgoing);
    state_.incomingGain = static_cast<float>(incoming);
}

} // namespace Orvex::Native::Audio
