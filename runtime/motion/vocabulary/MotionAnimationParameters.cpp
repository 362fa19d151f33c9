/*
 * Describes the tunable parameters of each preset in constant tables, reads and writes them on an
 * animation record, and works out the designer preview timeline. A preset id selects a table, and
 * a row of it tells where the value lives: in a start or end keyframe, in the animation's
 * direction, or in a list of overrides that falls back to the row's default. Reading and writing
 * branch in the same order and must stay mirror images. For the preview, storyboard names become
 * phase numbers, enabled animations give the phases their lengths, and a time is then resolved by
 * walking those phases in order.
 */
#include "runtime/motion/vocabulary/MotionAnimationParameters.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Orvex::Native::Motion
{
namespace
{

using K = MotionAnimationParameterKey;
using V = MotionAnimationParameterValueType;
using F = MotionAnimationKeyframeField;
using D = MotionAnimationParameterDescriptor;

// Makes a row whose value is not a keyframe field. F::None is what sends the read and write
// functions past their keyframe branch.
constexpr D Row(K key, std::wstring_view name, std::wstring_view label, double value, double low, double high,
                V type = V::Number)
{
    return D{key, name, label, value, low, high, type, F::None, false};
}

// Makes a row bound to one field of the start or end keyframe; such a value is never looked up in
// the override list.
constexpr D Keyframe(K key, std::wstring_view name, std::wstring_view label, double value, double low, double high,
                     F field, bool end)
{
    return D{key, name, label, value, low, high, V::Number, field, end};
}

// Rows shared by several presets are defined once so that their ranges and defaults agree.
// Opacities here are percentages from 0 to 100.
constexpr D kHiddenOpacity = Row(K::HiddenOpacity, L"hidden-opacity", L"motion.animation.hiddenOpacity", 0, 0, 100);
constexpr D kShownOpacity = Row(K::ShownOpacity, L"shown-opacity", L"motion.animation.shownOpacity", 100, 0, 100);
constexpr D kOriginAnchor = Row(K::Origin, L"origin", L"motion.animation.origin", 4, 0, 8, V::Anchor);
// Same key, name and range as kOriginAnchor; only the label differs. The default 4 is the centre
// cell: column 4 mod 3 = 1, row 4 div 3 = 1.
constexpr D kPivotAnchor = Row(K::Origin, L"origin", L"motion.animation.pivot", 4, 0, 8, V::Anchor);
// The value is derived from the direction, storyboard and Reverse flag, so the default 0 given
// here is not what a read returns.
constexpr D kRotationDirection = Row(K::RotationDirection, L"rotation-direction", L"motion.animation.rotationDirection",
                                     0, 0, 1, V::RotationDirection);
constexpr D kHiddenScale = Row(K::HiddenScale, L"hidden-scale", L"motion.animation.hiddenScale", 5, 0, 6400);
constexpr D kShownScale = Row(K::ShownScale, L"shown-scale", L"motion.animation.shownScale", 100, 0, 6400);
constexpr D kHiddenExtent = Row(K::HiddenExtent, L"hidden-extent", L"motion.animation.hiddenExtent", 0, 0, 100);
constexpr D kShownExtent = Row(K::ShownExtent, L"shown-extent", L"motion.animation.shownExtent", 100, 0, 100);

// Travel is built in place because its default depends on the preset: 115 here, 100 for slide, 85
// for bounce. The key is the same, so an override stored under it is read by whichever of these
// rows is used.
constexpr D kFly[] = {Row(K::Travel, L"travel", L"motion.animation.travel", 115, 0, 6400), kHiddenOpacity,
                      kShownOpacity};
constexpr D kFade[] = {kHiddenOpacity, kShownOpacity};
constexpr D kZoom[] = {kOriginAnchor, kHiddenScale, kShownScale};
constexpr D kZoomFade[] = {kOriginAnchor, kHiddenScale, kShownScale, kHiddenOpacity, kShownOpacity};
constexpr D kSpin[] = {kPivotAnchor, kRotationDirection, Row(K::Turns, L"turns", L"motion.animation.turns", 1, 0, 100),
                       kHiddenOpacity, kShownOpacity};
constexpr D kRotate[] = {kPivotAnchor, kRotationDirection,
                         Row(K::Angle, L"angle", L"motion.animation.angle", 90, 0, 3600), kHiddenOpacity,
                         kShownOpacity};
constexpr D kSlide[] = {Row(K::Travel, L"travel", L"motion.animation.travel", 100, 0, 6400)};
// Cycles must be whole and at least 1; pulse and shake share the key but start from 1 and 8.
constexpr D kPulse[] = {kOriginAnchor, Row(K::Strength, L"strength", L"motion.animation.pulseStrength", 8, 0, 100),
                        Row(K::Cycles, L"cycles", L"motion.animation.cycles", 1, 1, 100, V::WholeNumber)};
constexpr D kShake[] = {Row(K::Strength, L"strength", L"motion.animation.shakeStrength", 3.5, 0, 100),
                        Row(K::Cycles, L"cycles", L"motion.animation.cycles", 8, 1, 100, V::WholeNumber)};
constexpr D kBounce[] = {Row(K::Travel, L"travel", L"motion.animation.travel", 85, 0, 6400),
                         Row(K::Rebound, L"rebound", L"motion.animation.rebound", 18, 0, 100), kHiddenOpacity,
                         kShownOpacity};
constexpr D kReveal[] = {kHiddenExtent, kShownExtent};
constexpr D kExpand[] = {kHiddenExtent, kShownExtent, kHiddenOpacity, kShownOpacity};
constexpr D kOffset[] = {Row(K::StartOffset, L"start-offset", L"motion.animation.startOffset", 0, -100, 100),
                         Row(K::EndOffset, L"end-offset", L"motion.animation.endOffset", 100, -100, 100)};
constexpr D kImageSequence[] = {
    Row(K::FirstFrame, L"first-frame", L"motion.animation.firstFrame", 1, 1, 10000, V::WholeNumber),
    Row(K::LastFrame, L"last-frame", L"motion.animation.lastFrame", 0, 0, 10000, V::WholeNumber)};
// Each start row has an end twin with the same field and range. Positions may be negative, sizes
// may not. The defaults matter only while the keyframe is missing, when
// MotionAnimationParameterValue falls back to them.
constexpr D kCustomKeyframe[] = {
    Keyframe(K::StartX, L"start-x", L"motion.animation.startX", 0, -65536, 65536, F::X, false),
    Keyframe(K::StartY, L"start-y", L"motion.animation.startY", 0, -65536, 65536, F::Y, false),
    Keyframe(K::StartWidth, L"start-width", L"motion.animation.startWidth", 0, 0, 65536, F::Width, false),
    Keyframe(K::StartHeight, L"start-height", L"motion.animation.startHeight", 0, 0, 65536, F::Height, false),
    Keyframe(K::StartRotation, L"start-rotation", L"motion.animation.startRotation", 0, -36000, 36000,
             F::RotationDegrees, false),
    Keyframe(K::StartOpacity, L"start-opacity", L"motion.animation.startOpacity", 100, 0, 100, F::Opacity, false),
    Keyframe(K::EndX, L"end-x", L"motion.animation.endX", 0, -65536, 65536, F::X, true),
    Keyframe(K::EndY, L"end-y", L"motion.animation.endY", 0, -65536, 65536, F::Y, true),
    Keyframe(K::EndWidth, L"end-width", L"motion.animation.endWidth", 0, 0, 65536, F::Width, true),
    Keyframe(K::EndHeight, L"end-height", L"motion.animation.endHeight", 0, 0, 65536, F::Height, true),
    Keyframe(K::EndRotation, L"end-rotation", L"motion.animation.endRotation", 0, -36000, 36000, F::RotationDegrees,
             true),
    Keyframe(K::EndOpacity, L"end-opacity", L"motion.animation.endOpacity", 100, 0, 100, F::Opacity, true),
};

// A view of one constant array. Rows points to static storage, so descriptors handed out by the
// lookups do not expire.
struct PresetTable
{
    std::wstring_view PresetId;
    const D* Rows;
    std::size_t Count;
};

// Deduces the row count from the array type, so a row added to a table is counted without further
// edits.
template <std::size_t N> constexpr PresetTable Table(std::wstring_view id, const D (&rows)[N])
{
    return PresetTable{id, rows, N};
}

// Presets may share an array: slide and scroll use one, as do the three offset presets and the two
// image sequence presets. Changing a shared row changes each preset that uses it.
constexpr PresetTable kPresetTables[] = {
    Table(L"fly", kFly),
    Table(L"fade", kFade),
    Table(L"zoom", kZoom),
    Table(L"zoom-fade", kZoomFade),
    Table(L"spin", kSpin),
    Table(L"rotate", kRotate),
    Table(L"slide", kSlide),
    Table(L"scroll", kSlide),
    Table(L"pulse", kPulse),
    Table(L"shake", kShake),
    Table(L"bounce", kBounce),
    Table(L"reveal", kReveal),
    Table(L"expand", kExpand),
    Table(L"fill-offset", kOffset),
    Table(L"stroke-offset", kOffset),
    Table(L"texture-offset", kOffset),
    Table(L"image-sequence", kImageSequence),
    Table(L"image-sequence-loop", kImageSequence),
    Table(L"custom-keyframe", kCustomKeyframe),
};

// The animation leaves the picture: "Transition Out" or "Data Change Out" as stored.
bool Outgoing(const MotionTemplateDocumentAnimationRecord& animation)
{
    // The comparison is case-sensitive, so a storyboard that is not in its catalog spelling counts
    // as not outgoing.
    return animation.Storyboard == L"Transition Out" || animation.Storyboard == L"Data Change Out";
}

// Splits the directions into two turning senses. Left, Up, UpLeft, None and unknown texts all
// count as not forward.
bool DirectionTurnsForward(const std::wstring& direction)
{
    return direction == L"Down" || direction == L"Right" || direction == L"UpRight" || direction == L"DownLeft" ||
           direction == L"DownRight";
}

// Maps a field to its member so that reading and writing share one switch. It gives null for None,
// and callers dereference the result unchecked, so they must rule out None first.
double* KeyframeFieldOf(MotionTemplateAnimationKeyframeRecord& keyframe, F field)
{
    switch (field)
    {
    case F::X:
        return &keyframe.X;
    case F::Y:
        return &keyframe.Y;
    case F::Width:
        return &keyframe.Width;
    case F::Height:
        return &keyframe.Height;
    case F::RotationDegrees:
        return &keyframe.RotationDegrees;
    case F::Opacity:
        return &keyframe.Opacity;
    default:
        return nullptr;
    }
}

// The position in this array is the phase number and also the index into PhaseSeconds, so the
// order decides the playing order of the preview.
constexpr std::wstring_view kPhaseNames[] = {L"transition in",  L"continuous",   L"data change out",
                                             L"data change in", L"custom event", L"transition out"};

} // namespace

std::pair<const MotionAnimationParameterDescriptor*, std::size_t> MotionAnimationParameters(std::wstring_view presetId)
{
    for (const PresetTable& table : kPresetTables)
    {
        if (table.PresetId == presetId)
        {
            return {table.Rows, table.Count};
        }
    }
    return {nullptr, 0};
}

// Both texts are matched exactly, without trimming or folding. Null covers an empty name, an
// unknown preset and a name that the preset lacks.
const MotionAnimationParameterDescriptor* FindMotionAnimationParameter(std::wstring_view presetId,
                                                                       std::wstring_view name)
{
    if (name.empty())
    {
        return nullptr;
    }
    const auto [rows, count] = MotionAnimationParameters(presetId);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (rows[i].Name == name)
        {
            return &rows[i];
        }
    }
    return nullptr;
}

// Returns no value only when the row belongs to a keyframe that the animation does not have; other
// rows always yield a number.
std::optional<double> ReadMotionAnimationParameter(const MotionTemplateDocumentAnimationRecord& animation,
                                                   const MotionAnimationParameterDescriptor& descriptor)
{
    if (descriptor.KeyframeField != F::None)
    {
        if (!(descriptor.EndKeyframe ? animation.HasEndKeyframe : animation.HasStartKeyframe))
        {
            return std::nullopt;
        }
        // A copy is taken because KeyframeFieldOf needs a non-const record and the animation is
        // const here.
        MotionTemplateAnimationKeyframeRecord keyframe =
            descriptor.EndKeyframe ? animation.EndKeyframe : animation.StartKeyframe;
        const double value = *KeyframeFieldOf(keyframe, descriptor.KeyframeField);
        // Keyframes store opacity as a fraction while the rows use percent, so a stored 0.5 reads
        // as 50. The setter divides by 100 in turn.
        return descriptor.KeyframeField == F::Opacity ? value * 100.0 : value;
    }
    if (descriptor.Key == K::RotationDirection)
    {
        const bool d = DirectionTurnsForward(animation.Direction);
        // True when the storyboard and the Reverse flag cancel out or neither applies. For
        // "Transition In" without Reverse it is true, so Right reads as 0 and Left as 1; setting
        // Reverse swaps the two results.
        const bool e = Outgoing(animation) == animation.Reverse;
        return (d != e) ? 1.0 : 0.0;
    }
    for (const MotionAnimationParameterOverride& entry : animation.Parameters)
    {
        if (entry.Key == descriptor.Key)
        {
            return entry.Value;
        }
    }
    return descriptor.DefaultValue;
}

// Looks a value up by key and always returns a number: a missing keyframe gives the row's default,
// and a key that the preset lacks gives 0. For fade without overrides, ShownOpacity gives 100 and
// Travel gives 0.
double MotionAnimationParameterValue(const MotionTemplateDocumentAnimationRecord& animation,
                                     MotionAnimationParameterKey key)
{
    const auto [rows, count] = MotionAnimationParameters(animation.PresetId);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (rows[i].Key == key)
        {
            return ReadMotionAnimationParameter(animation, rows[i]).value_or(rows[i].DefaultValue);
        }
    }
    return 0.0;
}

bool IsValidMotionAnimationParameter(const MotionAnimationParameterDescriptor& descriptor, double value)
{
    // The finite test is needed for NaN, which would pass both range comparisons because each of
    // them is false for it.
    if (!std::isfinite(value) || value < descriptor.Minimum || value > descriptor.Maximum)
    {
        return false;
    }
    // Every type but Number must be whole: 2.5 cycles fail because floor gives 2. The limits of
    // anchors and rotation directions come from the row's range.
    return descriptor.ValueType == V::Number || std::floor(value) == value;
}

// Stores the value as given, without a range check; IsValidMotionAnimationParameter is the
// separate test for that.
void SetMotionAnimationParameter(MotionTemplateDocumentAnimationRecord& animation,
                                 const MotionAnimationParameterDescriptor& descriptor, double value,
                                 const MotionTemplateAnimationKeyframeRecord& current)
{
    if (descriptor.KeyframeField != F::None)
    {
        bool& has = descriptor.EndKeyframe ? animation.HasEndKeyframe : animation.HasStartKeyframe;
        MotionTemplateAnimationKeyframeRecord& keyframe =
            descriptor.EndKeyframe ? animation.EndKeyframe : animation.StartKeyframe;
        // A new keyframe is first filled from current, so the fields not being set keep sensible
        // values instead of zeros. The copy must precede the field write below, or it would
        // overwrite the new value.
        if (!has)
        {
            keyframe = current;
            has = true;
        }
        *KeyframeFieldOf(keyframe, descriptor.KeyframeField) =
            descriptor.KeyframeField == F::Opacity ? value / 100.0 : value;
        return;
    }
    if (descriptor.Key == K::RotationDirection)
    {
        // Inverts the formula of the read. With e true, 1 stores Left and 0 stores Right; with e
        // false it is the other way round. Only these two are written, so a previous Down or
        // diagonal is replaced even if the turning sense stays the same.
        const bool e = Outgoing(animation) == animation.Reverse;
        animation.Direction = ((value == 1.0) == !e) ? L"Right" : L"Left";
        return;
    }
    const auto found =
        std::find_if(animation.Parameters.begin(), animation.Parameters.end(),
                     [&](const MotionAnimationParameterOverride& entry) { return entry.Key == descriptor.Key; });
    // A value equal to the default is not stored; an existing override is removed instead. Setting
    // travel to 115 on fly thus drops the entry, and the next read finds 115 in the row.
    if (value == descriptor.DefaultValue)
    {
        if (found != animation.Parameters.end())
        {
            animation.Parameters.erase(found);
        }
        return;
    }
    if (found != animation.Parameters.end())
    {
        found->Value = value;
    }
    else
    {
        animation.Parameters.push_back({descriptor.Key, value});
    }
}

int MotionTemplateDesignerPreviewPhase(std::wstring_view storyboard)
{
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(storyboard);
    for (std::size_t phase = 0; phase < std::size(kPhaseNames); ++phase)
    {
        if (Core::Text::EqualsIgnoringAsciiCase(trimmed, kPhaseNames[phase]))
        {
            return static_cast<int>(phase);
        }
    }
    // One past the last valid phase, so callers must test for it before indexing PhaseSeconds.
    return 6;
}

// Animations of the same phase overlap, so the longest one sets the phase length; the phases
// follow one another, so their lengths add up to the total.
MotionTemplateDesignerPreviewTimeline
BuildMotionTemplateDesignerPreviewTimeline(const std::vector<MotionTemplateDocumentAnimationRecord>& animations)
{
    MotionTemplateDesignerPreviewTimeline timeline;
    for (const MotionTemplateDocumentAnimationRecord& animation : animations)
    {
        const int phase = MotionTemplateDesignerPreviewPhase(animation.Storyboard);
        if (!animation.Enabled || phase > 5)
        {
            continue;
        }
        // The sign of the speed is ignored, and the floor of 0.01 prevents a division by zero; a
        // speed of 0 stretches one second to 100.
        const double speed = std::max(std::fabs(animation.Speed), 0.01);
        // Speed scales the duration but not the delay: delay 0.5, duration 1 and speed 2 give 0.5
        // + 0.5 = 1 second. The 0.001 floor gives even an instant animation a positive length, so
        // its phase is not skipped when a time is resolved.
        const double span = std::max(animation.DelaySeconds, 0.0) + std::max(animation.DurationSeconds / speed, 0.001);
        timeline.PhaseSeconds[phase] = std::max(timeline.PhaseSeconds[phase], span);
    }
    for (const double length : timeline.PhaseSeconds)
    {
        timeline.TotalSeconds += length;
    }
    return timeline;
}

// Walks the phases and subtracts each length until the time fits. With lengths 1 and 2 in phases 0
// and 1, 1.5 seconds gives phase 1 at 0.5. phaseSeconds is set on each path.
int ResolveMotionTemplateDesignerPreviewPhase(const MotionTemplateDesignerPreviewTimeline& timeline, double seconds,
                                              double& phaseSeconds)
{
    // NaN would pass through clamp and end up at the last phase, so it is turned into 0 first. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
    double remaining = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, std::max(timeline.TotalSeconds, 0.0));
    int lastPositive = 6;
    for (int phase = 0; phase < 6; ++phase)
    {
        const double length = timeline.PhaseSeconds[phase];
        if (!(length > 0.0))
        {
            continue;
        }
        lastPositive = phase;
        // The strict comparison gives a boundary to the next phase: with lengths 1 and 2, exactly
        // 1 second is phase 1 at 0.
        if (remaining < length)
        {
            phaseSeconds = remaining;
            return phase;
        }
        remaining -= length;
    }
    // Reached at the very end of the timeline, where the last phase with a length is reported at
    // its full length, or with no such phase at all, which gives 6 and 0.
    phaseSeconds = lastPositive == 6 ? 0.0 : timeline.PhaseSeconds[lastPositive];
    return lastPositive;
}

} // namespace Orvex::Native::Motion
