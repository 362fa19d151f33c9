/*
 * Applies one moment of an animation preset to a node's transform, in place.
 * ApplyMotionAnimationPreset turns the step into a PresetContext, with a clamped presence and a
 * unit direction, and then picks a branch by preset id. The helpers read their settings through
 * that context and move, scale, turn, cut or fade the box. Position and opacity changes build on
 * what the transform holds, whereas the stroke offset and image sequence fields are overwritten.
 * An unknown preset id changes nothing.
 */
#include "runtime/motion/render/MotionAnimationPresets.h"

#include "runtime/motion/render/MotionRenderNumbers.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using Key = MotionAnimationParameterKey;

// What the helpers share for one step: v is the shown share from 0 to 1, u the hidden rest, and dx
// and dy a unit vector or zero. It refers to the step without copying it, so it must not outlive
// the call.
struct PresetContext
{
    const MotionAnimationPresetStep& step;
    double v = 1.0;
    double u = 0.0;
    double dx = 0.0;
    double dy = 0.0;

    double Par(Key key) const { return MotionPresetParameter(step.animation, step.presetId, key); }
    double Fade(double t) const
    {
        // Percentages become a factor: hidden 20, shown 100 and t 0.25 give 0.4.
        return std::lerp(Par(Key::HiddenOpacity) / 100.0, Par(Key::ShownOpacity) / 100.0, t);
    }
};

struct Anchor
{
    double ax = 0.0;
    double ay = 0.0;
};

// Origin 0 is the top-left of a 3 x 3 grid, 4 the centre, 8 the bottom-right; each at
// +-0.5 of the box from its centre.
Anchor AnchorOf(double origin)
{
    // The remainder is the column and the quotient the row: origin 5 has column 2 and row 1,
    // giving (0.5, 0).
    const std::int64_t o = TruncatedInt64(origin);
    return {static_cast<double>(o % 3) * 0.5 - 0.5, static_cast<double>(o / 3) * 0.5 - 0.5};
}

// Scales the box by k keeping the anchor point of the rotated box in place.
void ScaleAboutAnchor(MotionNodeRuntimeTransform& t, Anchor anchor, double k)
{
    // x and y are the unrotated top-left corner, and the box turns about its centre. Half the lost
    // size holds the centre still, and the rotated offset then moves it so that the anchor stays.
    // With width 200, k 0.5, a left anchor and no rotation, x changes by 50 - 50 = 0.
    const double w = t.width;
    const double h = t.height;
    const double c = 1.0 - k;
    const auto [rx, ry] = RotateMotionOffset(t.rotationDegrees, anchor.ax * c * w, anchor.ay * c * h);
    t.x += 0.5 * c * w + rx;
    t.y += 0.5 * c * h + ry;
    t.width = k * w;
    t.height = k * h;
}

// Turns the box by delta degrees about its anchor point.
void RotateAboutAnchor(MotionNodeRuntimeTransform& t, Anchor anchor, double delta)
{
    // Turning about the centre alone would carry the anchor from one rotated offset to the other;
    // adding the difference brings it back. For a centre anchor both offsets are zero and the
    // position stays.
    const double qx = anchor.ax * t.width;
    const double qy = anchor.ay * t.height;
    const double theta0 = t.rotationDegrees;
    const auto [fromX, fromY] = RotateMotionOffset(theta0, qx, qy);
    const auto [toX, toY] = RotateMotionOffset(theta0 + delta, qx, qy);
    t.rotationDegrees = theta0 + delta;
    t.x += fromX - toX;
    t.y += fromY - toY;
}

void Travel(const PresetContext& p, MotionNodeRuntimeTransform& t, double w, double h, double amount)
{
    // The distance is a percentage of the box's own size: travel 100, dx -1, width 200 and amount
    // 0.25 move it by -50. Amount 0 leaves it at rest.
    const double travel = p.Par(Key::Travel) / 100.0 * amount;
    t.x += p.dx * w * travel;
    t.y += p.dy * h * travel;
}

// The cut of "reveal" and "expand": across when |dx| >= |dy|, else down.
struct Cut
{
    bool across = true;
    double amount = 0.0;
    double extent = 1.0;
};

Cut CutOf(const PresetContext& p, double w, double h)
{
    // Hidden extent 0, shown extent 100, v 0.25 and width 200 leave 0.25 of the box and cut 150.
    // Diagonals and a missing direction count as across.
    Cut cut;
    cut.extent = std::lerp(p.Par(Key::HiddenExtent) / 100.0, p.Par(Key::ShownExtent) / 100.0, p.v);
    cut.across = std::fabs(p.dx) >= std::fabs(p.dy);
    cut.amount = (1.0 - cut.extent) * (cut.across ? w : h);
    return cut;
}

void Reveal(const PresetContext& p, MotionNodeRuntimeTransform& t)
{
    const Cut cut = CutOf(p, t.width, t.height);
    const double component = cut.across ? p.dx : p.dy;
    // A negative component keeps the right or bottom edge fixed and a positive one the left or
    // top. Zero occurs only without a direction and cuts both sides equally.
    const double shift = component < 0.0 ? cut.amount : (component == 0.0 ? cut.amount * 0.5 : 0.0);
    if (cut.across)
    {
        t.x += shift;
        t.width -= cut.amount;
    }
    else
    {
        t.y += shift;
        t.height -= cut.amount;
    }
}

void Expand(const PresetContext& p, MotionNodeRuntimeTransform& t)
{
    // The original size is kept because the shifts need it. Half the cut holds the centre and the
    // direction term moves it: dx 1, width 200 and extent 0.25 shift x by 150, so the right edge
    // stays, the opposite of Reveal. A diagonal shifts both axes but shrinks just the width.
    const double w = t.width;
    const double h = t.height;
    const Cut cut = CutOf(p, w, h);
    const double c = 1.0 - cut.extent;
    t.x += 0.5 * (c * p.dx * w + (cut.across ? cut.amount : 0.0));
    t.y += 0.5 * (c * p.dy * h + (cut.across ? 0.0 : cut.amount));
    t.opacity *= p.Fade(p.v);
    if (cut.across)
    {
        t.width -= cut.amount;
    }
    else
    {
        t.height -= cut.amount;
    }
}

void Turn(const PresetContext& p, MotionNodeRuntimeTransform& t, double turn)
{
    const bool reverse = p.step.animation.Reverse;
    const bool clockwiseSwitch = p.Par(Key::RotationDirection) == 1.0;
    const Anchor anchor = AnchorOf(p.Par(Key::Origin));
    if (p.step.continuous)
    {
        // A continuous turn grows with the eased progress and returns before the fade, so opacity
        // is untouched.
        const double delta = (reverse != clockwiseSwitch ? 1.0 : -1.0) * p.step.eased * turn;
        RotateAboutAnchor(t, anchor, delta);
        return;
    }
    // Full presence makes u zero, so the box rests at its own rotation. Flipping any one of the
    // switch, reverse or out flips the sign; with all three false, v 0.75 and a turn of 90 give
    // +22.5.
    const double delta = (clockwiseSwitch != (reverse == p.step.out) ? 1.0 : -1.0) * p.u * turn;
    RotateAboutAnchor(t, anchor, delta);
    t.opacity *= p.Fade(p.v);
}

double OscillationProgress(const PresetContext& p)
{
    // Reverse runs the oscillation backwards, and easing that overshoots is held at the ends.
    return std::clamp(p.step.animation.Reverse ? 1.0 - p.step.eased : p.step.eased, 0.0, 1.0);
}

} // namespace

std::pair<double, double> ResolveMotionAnimationDirection(std::wstring_view direction)
{
    const RenderFoldedText name(direction);
    double dx = 0.0;
    double dy = 0.0;
    if (name == L"left"sv)
    {
        dx = -1.0;
    }
    else if (name == L"right"sv)
    {
        dx = 1.0;
    }
    else if (name == L"up"sv)
    {
        dy = -1.0;
    }
    else if (name == L"down"sv)
    {
        dy = 1.0;
    }
    else if (name == L"upleft"sv)
    {
        dx = -1.0;
        dy = -1.0;
    }
    else if (name == L"upright"sv)
    {
        dx = 1.0;
        dy = -1.0;
    }
    else if (name == L"downleft"sv)
    {
        dx = -1.0;
        dy = 1.0;
    }
    else if (name == L"downright"sv)
    {
        dx = 1.0;
        dy = 1.0;
    }
    // Diagonals shrink to unit length, about 0.707 per axis, so they travel no farther than
    // straight directions. An unknown name keeps zero, and the check avoids dividing by it.
    const double length = std::hypot(dx, dy);
    if (length > 0.0)
    {
        dx /= length;
        dy /= length;
    }
    return {dx, dy};
}

double ResolveMotionAnimationOffsetProgress(std::wstring_view direction, double value)
{
    const auto [dx, dy] = ResolveMotionAnimationDirection(direction);
    // Folds a direction into a sign for offsets with one axis. Any leftward or upward part is
    // enough: "upright" turns 0.25 into -0.25.
    return dx < 0.0 || dy < 0.0 ? -value : value;
}

double MotionPresetParameter(const MotionTemplateDocumentAnimationRecord& animation, std::wstring_view presetId,
                             MotionAnimationParameterKey key)
{
    const auto [descriptors, count] = MotionAnimationParameters(presetId);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (descriptors[i].Key == key)
        {
            return ReadMotionAnimationParameter(animation, descriptors[i]).value_or(descriptors[i].DefaultValue);
        }
    }
    // A key the preset does not declare reads as 0. A new branch therefore needs descriptors for
    // its keys; without the opacity ones, Fade would return 0 and hide the node.
    return 0.0;
}

void ApplyMotionAnimationPreset(const MotionAnimationPresetStep& step, MotionNodeRuntimeTransform& t)
{
    PresetContext p{step};
    // clamp would let NaN through into the position and opacity, so NaN counts as fully hidden.
    p.v = std::isnan(step.presence) ? 0.0 : std::clamp(step.presence, 0.0, 1.0);
    p.u = 1.0 - p.v;
    std::tie(p.dx, p.dy) = ResolveMotionAnimationDirection(step.animation.Direction);
    const std::wstring_view preset = step.presetId;
    const double w = t.width;
    const double h = t.height;

    if (preset == L"fade"sv)
    {
        t.opacity *= p.Fade(p.v);
    }
    else if (preset == L"fly"sv)
    {
        Travel(p, t, w, h, p.u);
        t.opacity *= p.Fade(p.v);
    }
    else if (preset == L"slide"sv || preset == L"scroll"sv)
    {
        Travel(p, t, w, h, p.u);
    }
    else if (preset == L"bounce"sv)
    {
        const double rebound = p.Par(Key::Rebound) / 100.0;
        // The sine pulls the box in early and vanishes at both ends; max stops it from passing its
        // rest position. With rebound 30 and v 0.5 the amount is 0.5 - 0.3 = 0.2.
        Travel(p, t, w, h, std::max(p.u - rebound * std::sin(std::numbers::pi * p.v), 0.0));
        // Full opacity is reached at v 0.8, before the movement ends.
        t.opacity *= p.Fade(std::min(1.25 * p.v, 1.0));
    }
    else if (preset == L"zoom"sv || preset == L"zoom-fade"sv)
    {
        const double k = std::lerp(p.Par(Key::HiddenScale) / 100.0, p.Par(Key::ShownScale) / 100.0, p.v);
        ScaleAboutAnchor(t, AnchorOf(p.Par(Key::Origin)), k);
        if (preset == L"zoom-fade"sv)
        {
            t.opacity *= p.Fade(p.v);
        }
    }
    else if (preset == L"rotate"sv)
    {
        Turn(p, t, p.Par(Key::Angle));
    }
    else if (preset == L"spin"sv)
    {
        Turn(p, t, p.Par(Key::Turns) * 360.0);
    }
    else if (preset == L"pulse"sv)
    {
        const double q = OscillationProgress(p);
        // Strength 10, one cycle and q 0.25 give the peak scale of 1.1. Whole cycles bring it back
        // to 1 at the end.
        const double k = 1.0 + p.Par(Key::Strength) / 100.0 * std::sin(p.Par(Key::Cycles) * 2.0 * std::numbers::pi * q);
        ScaleAboutAnchor(t, AnchorOf(p.Par(Key::Origin)), k);
    }
    else if (preset == L"shake"sv)
    {
        const double q = OscillationProgress(p);
        // The envelope is zero at both ends, so a finite shake starts and stops at rest whatever
        // the cycle count. A continuous one keeps full strength.
        const double envelope = step.continuous ? 1.0 : std::sin(std::numbers::pi * q);
        // The longer side sets the reach: strength 10 on a 200 by 100 box moves it at most 20.
        const double s = envelope * std::sin(p.Par(Key::Cycles) * 2.0 * std::numbers::pi * q) * p.Par(Key::Strength) /
                         100.0 * std::max(w, h);
        // Without a direction the shake runs horizontally.
        const bool still = p.dx == 0.0 && p.dy == 0.0;
        t.x += s * (still ? 1.0 : p.dx);
        t.y += s * (still ? 0.0 : p.dy);
    }
    else if (preset == L"reveal"sv)
    {
        Reveal(p, t);
    }
    else if (preset == L"expand"sv)
    {
        Expand(p, t);
    }
    else if (preset == L"fill-offset"sv || preset == L"stroke-offset"sv)
    {
        double o = std::lerp(p.Par(Key::StartOffset) / 100.0, p.Par(Key::EndOffset) / 100.0, p.v);
        o = ResolveMotionAnimationOffsetProgress(step.animation.Direction, o);
        if (preset == L"fill-offset"sv)
        {
            t.gradientOffset += o;
        }
        else
        {
            // fmod keeps the sign, so a negative remainder is moved up by a full turn: -0.25
            // becomes -25 and then 75.
            double m = std::fmod(100.0 * o, 100.0);
            if (m < 0.0)
            {
                m += 100.0;
            }
            t.strokeOffsetPercent = m;
        }
    }
    else if (preset == L"texture-offset"sv)
    {
        const double o = std::lerp(p.Par(Key::StartOffset) / 100.0, p.Par(Key::EndOffset) / 100.0, p.v);
        // Both axes follow the direction here, so without one the texture stays put.
        t.textureOffsetX += o * p.dx;
        t.textureOffsetY += o * p.dy;
    }
    else if (preset == L"image-sequence"sv || preset == L"image-sequence-loop"sv)
    {
        // Stores the progress and the frame bounds; no frame is picked here.
        t.imageSequenceProgress = p.v;
        t.imageSequenceFirstFrame = TruncatedUint32(p.Par(Key::FirstFrame));
        t.imageSequenceLastFrame = TruncatedUint32(p.Par(Key::LastFrame));
    }
}

} // namespace Orvex::Native::Motion::Sources
