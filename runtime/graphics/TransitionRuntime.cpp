/*
 * Drives one transition through a single snapshot that Start replaces whole and the other calls
 * edit in place. While the manual flag is set, progress comes from SetManualProgress and Advance
 * does nothing; ReleaseManual clears the flag and moves the start frame so that Advance can carry
 * on. Complete, Cancel and an Advance that reaches the end all go through Finish, which releases
 * the clip and counts the result.
 */
#include "runtime/graphics/TransitionRuntime.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/StingerVideoClip.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics
{
namespace
{

constexpr std::int32_t kKindCut = 1;
constexpr std::int32_t kKindStinger = 6;
constexpr std::int32_t kKindLumaWipe = 8;
constexpr std::int32_t kKindBrowser = 10;
constexpr std::int32_t kFirstShaderPreset = 1;
constexpr std::int32_t kLastShaderPreset = 17;
constexpr std::uint32_t kBrowserMatteLayouts = 3;

// NaN is refused too: it would reach every composite that reads the progress.
bool IsUnitProgress(double progress) noexcept
{
    return progress >= 0.0 && progress <= 1.0;
}

void RequireUnitProgress(double progress)
{
    if (!IsUnitProgress(progress))
    {
        throw GraphicsException("Graphics transition progress must be between 0.0 and 1.0.");
    }
}

// A NaN setting takes the low end of its range.
double Clamp(double value, double low, double high) noexcept
{
    // Comparisons with NaN are false, so std::clamp alone would let it through.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

GraphicsTransitionEffectParameters ClampedEffect(const GraphicsTransitionEffectParameters& effect) noexcept
{
    GraphicsTransitionEffectParameters clamped = effect;
    clamped.lumaSoftness = Clamp(effect.lumaSoftness, 0.0, 1.0);
    clamped.swapReflection = Clamp(effect.swapReflection, 0.0, 1.0);
    clamped.swapPerspective = Clamp(effect.swapPerspective, 0.0, 1.0);
    clamped.swapDepth = Clamp(effect.swapDepth, 1.0, 10.0);
    clamped.diffuseSamples = std::clamp(effect.diffuseSamples, 2, 100);
    clamped.pageTransparency = Clamp(effect.pageTransparency, 0.0, 1.0);
    clamped.pixelPower = Clamp(effect.pixelPower, 0.5, 8.0);
    clamped.pixelCenterX = Clamp(effect.pixelCenterX, 0.0, 1.0);
    clamped.pixelCenterY = Clamp(effect.pixelCenterY, 0.0, 1.0);
    clamped.zoomStrength = Clamp(effect.zoomStrength, 0.0, 1.5);
    return clamped;
}

} // namespace

void TransitionRuntime::Start(const GraphicsTransitionStart& start, std::uint64_t frame)
{
    RequireUnitProgress(start.progress);
    const std::uint64_t completed = state_.completedCount;
    // A transition replaced while running never reaches Finish, so its cancellation is counted
    // here, in a local that is dropped if a check below throws.
    const std::uint64_t cancelled = state_.cancelledCount + (state_.active ? 1 : 0);
    const bool cut = start.kind == kKindCut;
    if (cut && start.durationFrames != 0)
    {
        throw GraphicsException("Graphics cut transitions must have zero duration.");
    }
    std::shared_ptr<const GraphicsStingerVideoClip> clip;
    if (start.kind == kKindStinger)
    {
        // The clip stays in a local until state_ is assigned, so a later throw lets go of it and
        // leaves the running transition's clip in place.
        clip = CreateGraphicsStingerPlaybackClip(start.stingerClip);
        if (!clip || !clip->HasFrames())
        {
            throw GraphicsException("Graphics Stinger transitions require a decoded media clip.");
        }
    }
    if (start.kind == kKindBrowser)
    {
        if (start.browser.feedId.empty())
        {
            throw GraphicsException("Graphics Browser transitions require an active browser frame source.");
        }
        if (start.browser.matteLayout >= kBrowserMatteLayouts)
        {
            throw GraphicsException("Graphics Browser transition matte layout is invalid.");
        }
    }
    // Checked for every kind, so even a cut must carry a preset from 1 to 17.
    if (start.effect.shaderPreset < kFirstShaderPreset || start.effect.shaderPreset > kLastShaderPreset)
    {
        throw GraphicsException("Graphics shader transition preset is invalid.");
    }

    GraphicsTransitionSnapshot next;
    next.generation = start.generation;
    next.kind = start.kind;
    next.startFrame = frame;
    next.durationFrames = cut ? 0 : std::max<std::uint64_t>(start.durationFrames, 1);
    next.manual = start.manual;
    next.progress = cut ? 1.0 : start.progress;
    next.easing = start.easing;
    next.direction = start.direction;
    next.swipeIn = start.swipeIn;
    next.fadeColorArgb = start.color;
    next.switchPoint = Clamp(start.switchPoint, 0.01, 0.99);
    next.lumaPattern = start.lumaWipePattern;
    if (start.kind == kKindLumaWipe)
    {
        next.lumaCustomImagePath = start.lumaImagePath;
    }
    next.effect = ClampedEffect(start.effect);
    next.browser = start.browser;
    next.browser.switchFraction = Clamp(start.browser.switchFraction, 0.0, 1.0);
    next.stingerCutPoint = Clamp(start.stingerPoint, 0.0, 1.0);
    next.stingerClip = std::move(clip);
    next.completedCount = completed;
    next.cancelledCount = cancelled;
    next.active = next.progress < 1.0;
    if (!next.active)
    {
        // A cut, or a start at its end: completed within Start.
        next.manual = false;
        next.stingerClip.reset();
        ++next.completedCount;
    }
    // The only write to state_ in Start, placed after every check, so a throw above leaves the
    // previous transition and its counts as they were.
    state_ = std::move(next);
}

void TransitionRuntime::SetManualProgress(double progress)
{
    if (!state_.active || !state_.manual)
    {
        throw GraphicsException("Graphics transition manual progress requires an active manual transition.");
    }
    RequireUnitProgress(progress);
    state_.progress = progress;
}

void TransitionRuntime::ReleaseManual(std::uint64_t frame)
{
    if (!state_.active || !state_.manual)
    {
        throw GraphicsException("Graphics transition manual release requires an active manual transition.");
    }
    state_.manual = false;
    const double progress = Clamp(state_.progress, 0.0, 1.0);
    const double duration = static_cast<double>(std::max<std::uint64_t>(state_.durationFrames, 1));
    // Places the frames already covered before the current one: at duration 60, progress 0.5 and
    // frame 100, covered is 30 and the start becomes 70, so Advance(100) gives 30/60 again.
    // Dropping the fraction can move progress back by less than one frame.
    const double covered = std::trunc(duration * progress);
    // The start stops at 0 when the covered frames reach back that far, because the unsigned
    // subtraction would wrap.
    state_.startFrame = covered >= static_cast<double>(frame) ? 0 : frame - static_cast<std::uint64_t>(covered);
}

void TransitionRuntime::Complete() noexcept
{
    if (state_.active)
    {
        Finish(1.0);
    }
}

void TransitionRuntime::Cancel() noexcept
{
    if (state_.active)
    {
        Finish(0.0);
    }
}

void TransitionRuntime::Advance(std::uint64_t frame) noexcept
{
    if (!state_.active || state_.manual)
    {
        return;
    }
    // A frame before the start counts as 0 elapsed; a wrapped difference would finish the
    // transition at once.
    const std::uint64_t elapsed = frame > state_.startFrame ? frame - state_.startFrame : 0;
    const double duration = static_cast<double>(std::max<std::uint64_t>(state_.durationFrames, 1));
    // Recomputed from the start frame on each call, so skipped frames do not slow the transition:
    // with duration 60 and start 100, frame 145 gives 0.75.
    state_.progress = std::min(static_cast<double>(elapsed) / duration, 1.0);
    if (state_.progress >= 1.0)
    {
        Finish(1.0);
    }
}

// Callers check active first, since a second call would count the same transition twice. They pass
// only 1 or 0, which picks the counter; the rest of the snapshot stays readable afterwards.
void TransitionRuntime::Finish(double progress) noexcept
{
    state_.progress = progress;
    state_.active = false;
    state_.manual = false;
    state_.stingerClip.reset();
    if (progress >= 1.0)
    {
        ++state_.completedCount;
    }
    else
    {
        ++state_.cancelledCount;
    }
}

} // namespace Orvex::Native::Graphics
