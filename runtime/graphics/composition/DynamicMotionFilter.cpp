/*
 * Turns a source's motion filter node and the clocks of one frame into a 2 x 3 matrix.
 * DynamicMotionProgress picks a clock and maps it to an eased progress from 0 to 1;
 * ResolveDynamicMotionTransform blends a start and an end pose by it, adds the wave of a loop
 * effect and builds the matrix. An empty result means that no transform applies, either because
 * the motion cannot run yet or because the pose is the identity. DynamicMotionContentIdentity
 * separately hashes what a source is showing, so that two contents can be compared. Nothing is
 * remembered between calls.
 */
#include "DynamicMotionFilter.h"

#include "FilterParameterAccess.h"
#include "GeneratedSourceHash.h"
#include "HashCombine.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <numbers>
#include <string>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

constexpr double kPi = std::numbers::pi;
// Differences below this in scale, offset or rotation count as no motion, so rounding residue does
// not produce a matrix.
constexpr double kIdentityTolerance = 1e-8;

struct DynamicMotionPose
{
    double OffsetX = 0.0; // fractions of the frame, positive right and down
    double OffsetY = 0.0;
    double Scale = 1.0;
    double Rotation = 0.0; // radians, clockwise on screen
};

struct Direction
{
    double X = 0.0;
    double Y = 0.0;
};

// Mode texts take the first parameter that has both the name and the text kind.
std::wstring_view ModeText(const SceneRenderFilterNode& node, std::wstring_view name,
                           std::wstring_view fallback = {}) noexcept
{
    for (const SceneRenderFilterParameter& parameter : node.parameters)
    {
        if (parameter.key == name && parameter.kind == SceneRenderValueText)
        {
            return parameter.textValue;
        }
    }
    return fallback;
}

// Vertical values are positive downwards, so up is -1. The flag selects the parameter read and the
// fallback: a missing or unlisted text means down-right for a diagonal and right otherwise.
// Diagonals use 1 on both axes and are not normalised.
Direction MotionDirection(const SceneRenderFilterNode& node, bool diagonal) noexcept
{
    const std::wstring_view text = ModeText(node, diagonal ? L"diagonal_direction" : L"pan_direction");
    if (text == L"up")
    {
        return {0.0, -1.0};
    }
    if (text == L"down")
    {
        return {0.0, 1.0};
    }
    if (text == L"left")
    {
        return {-1.0, 0.0};
    }
    if (text == L"up_left")
    {
        return {-1.0, -1.0};
    }
    if (text == L"up_right")
    {
        return {1.0, -1.0};
    }
    if (text == L"down_left")
    {
        return {-1.0, 1.0};
    }
    return diagonal ? Direction{1.0, 1.0} : Direction{1.0, 0.0};
}

// Reads the start or the end pose from its own set of percent parameters; missing ones give the
// identity. The lower scale limit of 5 percent matters because the matrix divides by the scale.
DynamicMotionPose CustomDynamicMotionPose(const SceneRenderFilterNode& node, bool start)
{
    DynamicMotionPose pose;
    pose.OffsetX =
        ClampParameter(NumberParameter(node, start ? L"start_x_percent" : L"end_x_percent", 0.0), -100.0, 100.0) /
        100.0;
    pose.OffsetY =
        ClampParameter(NumberParameter(node, start ? L"start_y_percent" : L"end_y_percent", 0.0), -100.0, 100.0) /
        100.0;
    pose.Scale =
        ClampParameter(NumberParameter(node, start ? L"start_scale_percent" : L"end_scale_percent", 100.0), 5.0,
                       400.0) /
        100.0;
    const double degrees = ClampParameter(
        NumberParameter(node, start ? L"start_rotation_degrees" : L"end_rotation_degrees", 0.0), -360.0, 360.0);
    // A full turn is exactly 2 pi, so the identity test recognises it.
    pose.Rotation = degrees >= 360.0 ? 2.0 * kPi : degrees <= -360.0 ? -2.0 * kPi : degrees * kDegreesToRadians;
    return pose;
}

bool IsLoopType(std::wstring_view type) noexcept
{
    return type == L"swing" || type == L"pulse" || type == L"shake" || type == L"float";
}

// The pose at progress 0, from which the motion runs to the end pose. Loop effects and unknown
// types start at the identity, and a custom start mode overrides the effect type. At intensity
// 0.35 a zoom in starts at 1 / 1.35, about 0.74, and a zoom out at 1.2975.
DynamicMotionPose StartPose(const SceneRenderFilterNode& node, std::wstring_view type, double intensity)
{
    if (ModeText(node, L"start_mode") == L"custom")
    {
        return CustomDynamicMotionPose(node, true);
    }
    DynamicMotionPose pose;
    if (type == L"zoom_in")
    {
        pose.Scale = 1.0 / (1.0 + intensity);
    }
    else if (type == L"zoom_out")
    {
        pose.Scale = 1.0 + 0.85 * intensity;
    }
    else if (type == L"rotation")
    {
        const bool counterclockwise = ModeText(node, L"rotation_direction") == L"counterclockwise";
        // The start is turned back against the motion, so running to 0 gives the named direction.
        // Intensity 1 is a full turn, 0.35 is 126 degrees.
        pose.Rotation = (counterclockwise ? 2.0 : -2.0) * kPi * intensity;
    }
    else if (type == L"ken_burns")
    {
        const Direction direction = MotionDirection(node, true);
        pose.OffsetX = -0.12 * intensity * direction.X;
        pose.OffsetY = -0.12 * intensity * direction.Y;
        pose.Scale = 1.0 / (1.0 + 0.9 * intensity);
    }
    else if (type == L"diagonal_pan" || type == L"directional_pan")
    {
        const Direction direction = MotionDirection(node, type == L"diagonal_pan");
        pose.OffsetX = -0.28 * intensity * direction.X;
        pose.OffsetY = -0.28 * intensity * direction.Y;
        // The extra scale is twice the offset factor. Enlarging about the centre by 0.56 adds 0.28
        // on each side, just what the offset uses up, and with an identity end pose both shrink
        // together, so no edge of the picture enters the frame.
        pose.Scale = 1.0 + 0.56 * intensity;
    }
    return pose;
}

// The fixed point of scale and rotation, in fractions of the frame. Pans, shake and float ignore
// the setting and use the centre, since the scale margin of pans and shake is worked out for equal
// room on both sides. For the rest, top_left gives 0, 0 and top gives 0.5, 0.
Direction Anchor(const SceneRenderFilterNode& node, std::wstring_view type) noexcept
{
    if (type == L"diagonal_pan" || type == L"directional_pan" || type == L"shake" || type == L"float")
    {
        return {0.5, 0.5};
    }
    const std::wstring_view anchor = ModeText(node, L"anchor", L"center");
    if (anchor.size() < 3)
    {
        return {0.5, 0.5};
    }
    const double x = anchor.ends_with(L"left") ? 0.0 : anchor.ends_with(L"right") ? 1.0 : 0.5;
    const double y = anchor.starts_with(L"top") ? 0.0 : anchor.starts_with(L"bottom") ? 1.0 : 0.5;
    return {x, y};
}

// Adds a wave over the eased progress on top of the blended pose. Each wave is zero at progress 0
// and 1, so a loop joins without a jump. At full intensity swing peaks at 30 degrees at a quarter,
// and pulse adds 0.45 to the scale halfway.
void AddLoopMotion(const SceneRenderFilterNode& node, std::wstring_view type, double intensity, double p,
                   DynamicMotionPose& pose)
{
    const double turn = 2.0 * kPi * p;
    if (type == L"swing")
    {
        const bool counterclockwise = ModeText(node, L"rotation_direction") == L"counterclockwise";
        pose.Rotation += std::sin(turn) * (counterclockwise ? -1.0 : 1.0) * intensity * kPi / 6.0;
    }
    else if (type == L"pulse")
    {
        pose.Scale += (1.0 - std::cos(turn)) * 0.225 * intensity;
    }
    else if (type == L"shake")
    {
        // The half sine fades the shake in and out; under it x makes 7 swings and y makes 5, so
        // the path does not follow a straight line.
        const double amplitude = std::sin(kPi * p) * intensity;
        const double stepX = 0.045 * amplitude * std::sin(14.0 * kPi * p);
        const double stepY = 0.028 * amplitude * std::sin(10.0 * kPi * p);
        pose.OffsetX += stepX;
        pose.OffsetY += stepY;
        // The enlarged picture still covers the frame.
        pose.Scale += 2.0 * std::max(std::abs(stepX), std::abs(stepY));
    }
    else if (type == L"float")
    {
        const Direction direction = MotionDirection(node, false);
        const double amount = 0.055 * intensity * (1.0 - std::cos(turn));
        pose.OffsetX += direction.X * amount;
        pose.OffsetY += direction.Y * amount;
    }
}

} // namespace

bool HasDynamicMotionFilter(const SceneRenderSource* source) noexcept
{
    return source != nullptr && FirstDynamicMotionNode(*source) != nullptr;
}

// Disabled nodes are skipped and later motion nodes have no effect. The pointer refers into the
// source's filter list and lasts only as long as that list is unchanged.
const SceneRenderFilterNode* FirstDynamicMotionNode(const SceneRenderSource& source) noexcept
{
    for (const SceneRenderFilterNode& node : source.filters)
    {
        if (node.enabled && node.nodeKind == kDynamicMotionFilterKind)
        {
            return &node;
        }
    }
    return nullptr;
}

// Empty differs from 0 here: 0 shows the start pose, while empty means no motion for this frame,
// as with an invalid frame, a time that is not finite or a transition that has not settled.
std::optional<double> DynamicMotionProgress(const SceneRenderFilterNode& node, const DynamicMotionFrame& frame)
{
    if (!node.enabled || node.nodeKind != kDynamicMotionFilterKind || !frame.Valid)
    {
        return std::nullopt;
    }
    // The item clock unless a present content or appearance clock is named.
    const std::wstring_view trigger = ModeText(node, L"restart_trigger");
    double elapsed = frame.ElapsedSeconds;
    double settledSeconds = frame.SettledSeconds;
    bool settled = frame.Settled;
    if (trigger == L"content" && frame.HasContent)
    {
        elapsed = frame.ContentElapsedSeconds;
        settledSeconds = frame.ContentSettledSeconds;
        settled = frame.ContentSettled;
    }
    else if (trigger == L"appearance" && frame.HasAppearance)
    {
        elapsed = frame.AppearanceElapsedSeconds;
        settledSeconds = frame.AppearanceSettledSeconds;
        settled = frame.AppearanceSettled;
    }
    double t = elapsed;
    if (ModeText(node, L"execution_timing") == L"after_transition")
    {
        if (!settled)
        {
            return std::nullopt;
        }
        // Time counts from the moment the transition settled, so the motion begins at its start
        // pose.
        t = settledSeconds;
    }
    if (!std::isfinite(t))
    {
        return std::nullopt;
    }
    // The lower limit of 100 ms also keeps the division below away from zero.
    const double duration = ClampParameter(NumberParameter(node, L"duration_ms", 3000.0), 100.0, 60000.0) / 1000.0;
    const double f = std::max(t, 0.0) / duration;
    // Without a repeating playback the progress stops at 1 and holds the end pose. With 3000 ms
    // and 3.75 s elapsed, f is 1.25: a single run gives 1, loop 0.25 and ping_pong 0.75 on its way
    // back.
    double g = std::min(f, 1.0);
    const std::wstring_view playback = ModeText(node, L"playback");
    if (playback == L"loop")
    {
        g = std::fmod(f, 1.0);
    }
    else if (playback == L"ping_pong")
    {
        g = 1.0 - std::abs(std::fmod(f, 2.0) - 1.0);
    }
    const std::wstring_view easing = ModeText(node, L"easing");
    if (easing == L"linear")
    {
        return g;
    }
    if (easing == L"ease_in")
    {
        return g * g;
    }
    if (easing == L"ease_out")
    {
        return g * (2.0 - g);
    }
    // Any other easing text gets a curve that is slow at both ends. For g = 0.25 it gives 0.156,
    // against 0.0625 for ease_in and 0.4375 for ease_out; each curve keeps 0 and 1 fixed.
    return (3.0 - 2.0 * g) * g * g;
}

std::optional<DynamicMotionMatrix> ResolveDynamicMotionTransform(const SceneRenderFilterNode& node,
                                                                 const DynamicMotionFrame& frame, double width,
                                                                 double height)
{
    const std::optional<double> progress = DynamicMotionProgress(node, frame);
    if (!progress)
    {
        return std::nullopt;
    }
    const double p = *progress;
    const std::wstring_view type = ModeText(node, L"effect_type", L"zoom_in");
    const double intensity = ClampParameter(NumberParameter(node, L"intensity", 35.0), 0.0, 100.0) / 100.0;
    const DynamicMotionPose start = StartPose(node, type, intensity);
    const DynamicMotionPose end =
        ModeText(node, L"end_mode") == L"custom" ? CustomDynamicMotionPose(node, false) : DynamicMotionPose{};

    DynamicMotionPose pose;
    pose.OffsetX = std::lerp(start.OffsetX, end.OffsetX, p);
    pose.OffsetY = std::lerp(start.OffsetY, end.OffsetY, p);
    pose.Scale = std::lerp(start.Scale, end.Scale, p);
    pose.Rotation = std::lerp(start.Rotation, end.Rotation, p);
    // The ends are left out so that the blended pose is met exactly there, without rounding from
    // the sine and cosine.
    if (p > 0.0 && p < 1.0 && IsLoopType(type))
    {
        AddLoopMotion(node, type, intensity, p, pose);
    }
    // The remainder makes whole turns count as no rotation, so a start pose turned by 2 pi is
    // still recognised as the identity.
    if (std::abs(pose.Scale - 1.0) < kIdentityTolerance &&
        std::abs(std::remainder(pose.Rotation, 2.0 * kPi)) < kIdentityTolerance &&
        std::abs(pose.OffsetX) < kIdentityTolerance && std::abs(pose.OffsetY) < kIdentityTolerance)
    {
        return std::nullopt;
    }

    const Direction anchor = Anchor(node, type);
    const double s = pose.Scale;
    const double r = pose.Rotation;
    // Offsets are fractions of width and height, so rotation needs the aspect ratio to avoid
    // skewing. The floor of 1 guards against zero sizes.
    const double aspect = std::max(width, 1.0) / std::max(height, 1.0);
    const double x = pose.OffsetX + anchor.X;
    const double y = pose.OffsetY + anchor.Y;
    // The matrix runs from frame position to picture position, hence the division by scale. Its
    // first three values give x, the last three y, and the frame point at anchor plus offset lands
    // on the anchor. For scale 2 about the centre, m[0] is 0.5 and m[2] is 0.25, so the frame
    // shows the picture from 0.25 to 0.75.
    DynamicMotionMatrix m{};
    m[0] = std::cos(r) / s;
    m[1] = std::sin(r) / (s * aspect);
    m[2] = anchor.X - x * m[0] - y * m[1];
    m[3] = -aspect * std::sin(r) / s;
    m[4] = std::cos(r) / s;
    m[5] = anchor.Y - x * m[3] - y * m[4];
    return m;
}

namespace
{

std::uint64_t TextHash(std::wstring_view text) noexcept
{
    GeneratedSources::PlanHash hash;
    hash.Text(text);
    return hash.Value();
}

// Settings that decide which content is shown; a change to one outside this list leaves the
// identity alone.
constexpr std::wstring_view kContentIdentityKeys[] = {
    L"filePath",   L"url",       L"text",      L"templatePath", L"templateId",     L"documentPath",
    L"slideIndex", L"layoutPath", L"assetPath", L"html",         L"firstFramePath", L"pdfPage"};

} // namespace

// Doubles are taken by bit pattern, so a fraction is not lost. Text and other kinds give 0, and
// the caller hashes the text separately.
std::uint64_t SettingNumericValue(const SceneRenderSourceSetting& setting) noexcept
{
    switch (setting.kind)
    {
    case SceneRenderValueBoolean:
        return setting.boolValue ? 1 : 0;
    case SceneRenderValueInt64:
        return static_cast<std::uint64_t>(setting.int64Value);
    case SceneRenderValueDouble:
        return std::bit_cast<std::uint64_t>(setting.doubleValue);
    default:
        return 0;
    }
}

std::uint64_t DynamicMotionContentIdentity(const SceneRenderSource& source, const Core::MediaFrameOrigin& origin,
                                           std::uint64_t number, std::uint64_t value)
{
    std::uint64_t h = HashCombine(static_cast<std::uint64_t>(static_cast<std::uint32_t>(source.sourceType)), number);
    h = HashCombine(h, value);
    h = HashCombine(h, origin.Generation);
    // With a media time, the media's key and identities settle the matter and the settings are not
    // read.
    if (origin.HasMediaTime)
    {
        h = HashCombine(h, TextHash(origin.MediaKey));
        h = HashCombine(h, origin.MediaIdentityA);
        return HashCombine(h, origin.MediaIdentityB);
    }
    // A nonzero value or generation already tells contents apart; the settings serve as a fallback
    // when both are zero.
    if (value != 0 || origin.Generation != 0)
    {
        return h;
    }
    for (const SceneRenderSourceSetting& setting : source.settings)
    {
        if (std::find(std::begin(kContentIdentityKeys), std::end(kContentIdentityKeys), setting.key) ==
            std::end(kContentIdentityKeys))
        {
            continue;
        }
        h = HashCombine(h, TextHash(setting.key));
        h = HashCombine(h, TextHash(setting.textValue));
        h = HashCombine(h, SettingNumericValue(setting));
    }
    return h;
}

} // namespace Orvex::Native::Graphics::FilterComposition
