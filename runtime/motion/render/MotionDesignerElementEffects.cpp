/*
 * Folds a node's effects, in list order, into one render element.
 * ApplyDesignerRenderElementEffects walks the list and hands each effect to the branch for its
 * kind, while PassState carries what depends on earlier effects: the running fill and stroke
 * colours, the summed crops and the chosen shape. The remaining results go straight to the
 * element, where single fields take the last effect's value and shadows, glows, boundings, skews
 * and text strokes pile up in lists. Crops and the two colours reach the element only after the
 * loop, so its width and height must be set before the pass.
 */
#include "runtime/motion/render/MotionDesignerElementEffects.h"

#include "runtime/motion/assets/MotionGpuImageAssets.h"
#include "runtime/motion/assets/MotionImageAssetPreparation.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/render/MotionRenderNumbers.h"
#include "runtime/motion/render/MotionRenderVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using FK = MotionTemplateEffectPropertyKey;

// Rounded halves away from zero and held to lo..hi; NaN gives lo.
double RoundClamp(double value, double lo, double hi)
{
    const double rounded = std::round(value);
    // std::clamp returns NaN unchanged because both of its comparisons are false, so NaN is tested
    // first; infinities land on the nearer bound.
    return std::isnan(rounded) ? lo : std::clamp(rounded, lo, hi);
}

// Same range and NaN rule as RoundClamp but keeps fractions, for percentages, scales and offsets.
double Clamp(double value, double lo, double hi)
{
    return std::isnan(value) ? lo : std::clamp(value, lo, hi);
}

// An empty reference gives an empty path without asking the resolver, and the resolver's error
// text is dropped, so callers see only the returned path.
std::wstring ResolveImagePath(const MotionTemplateDocumentSnapshot& document, std::wstring_view reference)
{
    if (reference.empty())
    {
        return {};
    }
    std::wstring error;
    return ResolveMotionDesignerGpuImageAssetPath(document, reference, error);
}

// Text that matches no name, empty text included, becomes Rectangle. None is therefore never
// returned and keeps its meaning of no shape effect applied.
MotionDesignerChosenShape ShapeOf(std::wstring_view text)
{
    const std::wstring s = NormalizeDesignerOption(text);
    if (s == L"square"sv)
    {
        return MotionDesignerChosenShape::Square;
    }
    if (s == L"circle"sv)
    {
        return MotionDesignerChosenShape::Circle;
    }
    if (s == L"oval"sv || s == L"ellipse"sv)
    {
        return MotionDesignerChosenShape::Ellipse;
    }
    if (s == L"triangle"sv)
    {
        return MotionDesignerChosenShape::Triangle;
    }
    if (s == L"star"sv)
    {
        return MotionDesignerChosenShape::Star;
    }
    if (s == L"frommask"sv || s == L"fromamask"sv || s == L"mask"sv)
    {
        return MotionDesignerChosenShape::Mask;
    }
    return MotionDesignerChosenShape::Rectangle;
}

// For other kinds, such as text and QR codes, the whole shape effect is skipped, so their mask
// fields stay untouched too.
bool ShapeEffectApplies(std::int32_t kind)
{
    switch (kind)
    {
    case MotionDesignerRenderElementKindRectangle:
    case MotionDesignerRenderElementKindEllipse:
    case MotionDesignerRenderElementKindTriangle:
    case MotionDesignerRenderElementKindImage:
    case MotionDesignerRenderElementKindSquare:
    case MotionDesignerRenderElementKindCircle:
    case MotionDesignerRenderElementKindStar:
        return true;
    default:
        return false;
    }
}

// Not the same set as for shapes: QR codes and empty elements take corner radii, while ellipses,
// circles, triangles and stars do not.
bool CornerEffectApplies(std::int32_t kind)
{
    return kind == MotionDesignerRenderElementKindRectangle || kind == MotionDesignerRenderElementKindImage ||
           kind == MotionDesignerRenderElementKindQrCode || kind == MotionDesignerRenderElementKindEmpty ||
           kind == MotionDesignerRenderElementKindSquare;
}

// The pass's running colours and crops.
struct PassState
{
    // Straight (not premultiplied) colour of all fills so far, starting from the element's base
    // fill.
    BgraColor fill = 0;
    // Tells the first fill, which replaces the base colour, from later ones, which blend over the
    // result.
    bool fillSeen = false;
    BgraColor stroke = 0;
    // Left, top, right, bottom; the sum over all crop effects, checked against the element's size
    // after the loop.
    double crop[4] = {0, 0, 0, 0};
    MotionDesignerChosenShape shape = MotionDesignerChosenShape::None;
};

// The first fill replaces the base fill; each later one is composited over the running colour by
// the source-over rule. Example: opaque red, then blue with alpha 128, gives n = 0.502 and out =
// 1, so red becomes 127, blue 128 and alpha stays 255.
void ApplyFill(const MotionTemplateDocumentEffectRecord& effect, PassState& state, MotionDesignerRenderElement& e)
{
    // The running fill is the fallback colour, so a fill effect without its own colour builds on
    // what came before it.
    const BgraColor c = ApplyEffectAlpha(EffectColorOr(effect, state.fill), EffectOpacityOr(effect));
    if (!state.fillSeen)
    {
        state.fill = c;
    }
    else
    {
        const double n = BgraAlpha(c) / 255.0;
        const double o = BgraAlpha(state.fill) / 255.0;
        const double out = o * (1.0 - n) + n;
        // Both layers are practically transparent here; the blend below divides by out, so this
        // case must be taken first.
        if (out <= 0.000001)
        {
            state.fill = 0;
        }
        else
        {
            const auto blend = [&](std::uint8_t next, std::uint8_t old)
            {
                // Each channel is weighted by its layer's alpha, and dividing by out turns the sum
                // back into a straight colour.
                const double value = ((next / 255.0) * n + (old / 255.0) * o * (1.0 - n)) / out * 255.0;
                return static_cast<std::uint8_t>(RoundClamp(value, 0.0, 255.0));
            };
            state.fill =
                MakeBgraColor(blend(BgraRed(c), BgraRed(state.fill)), blend(BgraGreen(c), BgraGreen(state.fill)),
                              blend(BgraBlue(c), BgraBlue(state.fill)),
                              static_cast<std::uint8_t>(RoundClamp(out * 255.0, 0.0, 255.0)));
        }
    }
    // A fill cancels a gradient or image set by an earlier effect; one that comes later in the
    // list can set them again.
    e.GradientEnabled = false;
    e.ImagePath.clear();
    state.fillSeen = true;
}

// One stroke record is filled for every kind. Text appends it, so several strokes stack, while
// other elements have a single set of stroke fields and the last stroke effect wins.
void ApplyStroke(const MotionDesignerEffectPassInputs& in, const MotionTemplateDocumentEffectRecord& effect,
                 PassState& state, MotionDesignerRenderElement& e)
{
    // Kept in the state even for text, so the next stroke effect falls back to this colour and the
    // end of the pass can write it to the element.
    state.stroke = ApplyEffectAlpha(EffectColorOr(effect, state.stroke), EffectOpacityOr(effect));
    MotionDesignerRenderTextStroke stroke;
    stroke.Color = ToRenderColor(state.stroke);
    stroke.Thickness = RoundClamp(EffectNumberOr(effect, FK::StrokeThicknessLeft, 2.0), 0.0, 100.0);
    // An offset from the transform replaces the effect's own value instead of adding to it, and is
    // held to the same 0 to 100 range.
    stroke.Offset =
        Clamp(in.transform.strokeOffsetPercent.value_or(EffectNumberOr(effect, FK::StrokeOffset, 0.0)), 0.0, 100.0);
    stroke.TrimStart = Clamp(EffectNumberOr(effect, FK::StrokeTrimStart, 0.0), 0.0, 100.0);
    stroke.TrimEnd = Clamp(EffectNumberOr(effect, FK::StrokeTrimEnd, 100.0), 0.0, 100.0);
    stroke.TrimOffset = EffectNumberOr(effect, FK::StrokeTrimOffset, 0.0);
    stroke.Spacing = EffectNumberOr(effect, FK::StrokeSpacing, 2.0);
    stroke.Style = EffectTextOr(effect, FK::StrokeStyle, L"Solid");
    stroke.Direction = EffectTextOr(effect, FK::StrokeDirection, L"Normal");
    if (in.kind == MotionDesignerRenderElementKindText)
    {
        e.TextStrokes.push_back(std::move(stroke));
        return;
    }
    e.StrokeThickness = stroke.Thickness;
    e.StrokeStyle = std::move(stroke.Style);
    e.StrokeSpacing = stroke.Spacing;
    e.StrokeDirection = std::move(stroke.Direction);
    e.StrokeOffset = stroke.Offset;
    e.StrokeTrimStart = stroke.TrimStart;
    e.StrokeTrimEnd = stroke.TrimEnd;
    e.StrokeTrimOffset = stroke.TrimOffset;
}

// Both default colours come from the running fill as it stands at this point in the list, so fills
// placed earlier matter. The state is only read: the fill colour survives beneath the gradient and
// is still written at the end.
void ApplyGradient(const MotionDesignerEffectPassInputs& in, const MotionTemplateDocumentEffectRecord& effect,
                   const PassState& state, MotionDesignerRenderElement& e)
{
    const double opacity = EffectOpacityOr(effect);
    // The default end colour borrows the fill's alpha, so a half transparent fill gets an equally
    // transparent far end.
    const BgraColor endDefault = MakeBgraColor(0x0F, 0x3A, 0x0A, BgraAlpha(state.fill));
    e.GradientEnabled = true;
    e.GradientStartColor =
        ToRenderColor(ApplyEffectAlpha(EffectColorPropertyOr(effect, FK::GradientStartColor, state.fill), opacity));
    e.GradientEndColor =
        ToRenderColor(ApplyEffectAlpha(EffectColorPropertyOr(effect, FK::GradientEndColor, endDefault), opacity));
    e.GradientAngle = EffectNumberOr(effect, FK::GradientAngle, 90.0);
    e.GradientStartPosition = EffectNumberOr(effect, FK::GradientStartPosition, 0.0);
    e.GradientEndPosition = EffectNumberOr(effect, FK::GradientEndPosition, 1.0);
    // Unlike the stroke offset, the transform's value is added to the effect's, so the authored
    // offset remains the starting point.
    e.GradientOffset = EffectNumberOr(effect, FK::GradientOffset, 0.0) + in.transform.gradientOffset;
    e.GradientType = EffectTextOr(effect, FK::GradientType, L"Linear");
    e.GradientWrap = EffectTextOr(effect, FK::GradientWrap, L"Clamp");
    // Gradient and image exclude each other; whichever effect comes last stays.
    e.ImagePath.clear();
}

// One amount serves all corners unless the reduce mode is individual. Example: corner amounts 4,
// 0, 0, 0 with slot "Corner 2" and CornerAmount 12 give 4, 12, 0, 0.
void ApplyCorner(const MotionTemplateDocumentEffectRecord& effect, MotionDesignerRenderElement& e)
{
    const double r = RoundClamp(EffectNumberOr(effect, FK::CornerAmount, 0.0), 0.0, 8192.0);
    double corners[4] = {r, r, r, r};
    if (NormalizeDesignerOption(EffectTextOr(effect, FK::CornerReduceMode, L"All")) == L"individual"sv)
    {
        const FK keys[4] = {FK::Corner1Amount, FK::Corner2Amount, FK::Corner3Amount, FK::Corner4Amount};
        for (int i = 0; i < 4; ++i)
        {
            // In individual mode a corner without its own amount gets 0, not the common amount r.
            corners[i] = RoundClamp(EffectNumberOr(effect, keys[i], 0.0), 0.0, 8192.0);
        }
        // The corner named by the slot takes CornerAmount over its own value; an unknown slot name
        // leaves the four amounts as read.
        const std::wstring slot = NormalizeDesignerOption(EffectTextOr(effect, FK::CornerSlot, L"Corner 1"));
        if (slot == L"corner1"sv || slot == L"1"sv || slot == L"topleft"sv)
        {
            corners[0] = r;
        }
        else if (slot == L"corner2"sv || slot == L"2"sv || slot == L"topright"sv)
        {
            corners[1] = r;
        }
        else if (slot == L"corner3"sv || slot == L"3"sv || slot == L"bottomright"sv)
        {
            corners[2] = r;
        }
        else if (slot == L"corner4"sv || slot == L"4"sv || slot == L"bottomleft"sv)
        {
            corners[3] = r;
        }
    }
    // The array runs clockwise from the top left, and the slot names above rely on that order.
    e.CornerRadiusTopLeft = corners[0];
    e.CornerRadiusTopRight = corners[1];
    e.CornerRadiusBottomRight = corners[2];
    e.CornerRadiusBottomLeft = corners[3];
}

// The frame (from 0) an image sequence shows at the transform's progress.
std::uint32_t ImageSequenceFrame(const MotionTemplateDocumentNodeRecord& node, const MotionNodeRuntimeTransform& t)
{
    // The count is at least 1, so the zero-based limits computed from it below have a valid frame
    // to land on.
    const std::int64_t n = static_cast<std::int64_t>(RoundClamp(
        ElementNumberProperty(node, MotionTemplateElementPropertyKey::ImageSequenceFrameCount, 1.0), 1.0, 10000.0));
    // The progress is dereferenced without a check; the caller must have tested that it holds a
    // value.
    const double q = Clamp(*t.imageSequenceProgress, 0.0, 1.0);
    // The stored first and last frames count from 1, with 0 meaning not set: the range then starts
    // at the first frame or ends at the last. Values beyond the count are cut to it, and both
    // become zero-based here.
    const std::int64_t first =
        t.imageSequenceFirstFrame == 0 ? 0 : std::min<std::int64_t>(t.imageSequenceFirstFrame, n) - 1;
    const std::int64_t lastFrame = t.imageSequenceLastFrame == 0 ? n : t.imageSequenceLastFrame;
    const std::int64_t last = std::min<std::int64_t>(lastFrame, n) - 1;
    const std::int64_t span = first <= last ? last - first : first - last;
    // Multiplying by span + 1 gives each frame an equal share of the progress, and the min catches
    // progress 1. Example: frames 3 to 7 give first 2, last 6 and span 4; progress 0.5 gives step
    // 2, so frame 4, and progress 1 gives 5, cut to 4, so frame 6.
    const std::int64_t step = std::min(static_cast<std::int64_t>(std::floor((span + 1) * q)), span);
    // A first frame after the last one plays backwards: 7 to 3 at progress 0.5 gives 6 - 2 = 4.
    return static_cast<std::uint32_t>(first <= last ? first + step : first - step);
}

// The image comes from the node's own source settings; the effect supplies only how it is sized,
// wrapped, scaled and faded.
void ApplyImageFill(const MotionDesignerEffectPassInputs& in, const MotionTemplateDocumentEffectRecord& effect,
                    MotionDesignerRenderElement& e)
{
    MotionNodeImageSourceSettings sourceSettings;
    sourceSettings.WidgetTemplate = in.settings.isWidget;
    std::wstring reference = ResolveMotionNodeImageSourcePath(in.document, in.node, sourceSettings);
    // Only an image sequence with a running progress swaps its reference for that of a single
    // frame; anything else keeps the node's reference as resolved.
    if (in.kind == MotionDesignerRenderElementKindImage && in.transform.imageSequenceProgress.has_value() &&
        NormalizeMotionTemplateElementKind(in.node.ElementKind) == L"Image Sequence"sv)
    {
        reference = ImageSequenceFrameReference(reference, ImageSequenceFrame(in.node, in.transform));
    }
    e.ImagePath = ResolveImagePath(in.document, reference);
    e.ImageFillSizeMode = EffectTextOr(effect, FK::ImageFillSizeMode, L"Stretch");
    e.ImageFillWrapX = EffectBoolOr(effect, FK::ImageFillWrapX);
    e.ImageFillWrapY = EffectBoolOr(effect, FK::ImageFillWrapY);
    // The lower bound keeps the scale above zero; zero, negative and NaN input all give 0.01.
    e.ImageFillScaleX = Clamp(EffectNumberOr(effect, FK::ImageFillScaleX, 1.0), 0.01, 64.0);
    e.ImageFillScaleY = Clamp(EffectNumberOr(effect, FK::ImageFillScaleY, 1.0), 0.01, 64.0);
    e.ImageFillOpacity = EffectOpacityOr(effect);
    // An image fill switches off an earlier gradient, just as a later fill or gradient clears the
    // image path.
    e.GradientEnabled = false;
}

// Crops add up instead of replacing each other: left crops of 30 and 50 give 80. Each amount is
// rounded to a whole number and both it and the running sum are held to 0..8192.
void ApplyCrop(const MotionTemplateDocumentEffectRecord& effect, PassState& state)
{
    const FK keys[4] = {FK::CropLeft, FK::CropTop, FK::CropRight, FK::CropBottom};
    for (int i = 0; i < 4; ++i)
    {
        state.crop[i] =
            std::clamp(state.crop[i] + RoundClamp(EffectNumberOr(effect, keys[i], 0.0), 0.0, 8192.0), 0.0, 8192.0);
    }
}

void ApplyFitToText(const MotionDesignerEffectPassInputs& in, const MotionTemplateDocumentEffectRecord& effect,
                    MotionDesignerRenderElement& e)
{
    std::wstring id =
        ResolveMotionDesignerFitTargetNodeId(in.document, in.node, EffectTextOr(effect, FK::FitTarget, L""));
    // Without a target nothing is written, so the settings of an earlier fit to text effect stay
    // in force.
    if (id.empty())
    {
        return;
    }
    e.FitToTextEnabled = true;
    e.FitTargetId = std::move(id);
    e.FitSizing = EffectTextOr(effect, FK::FitSizing, L"Both");
    e.FitAnchor = EffectTextOr(effect, FK::FitAnchor, L"Text");
    e.FitGrowOnly = EffectBoolOr(effect, FK::FitGrowOnly);
    e.FitAdjustContents = EffectBoolOr(effect, FK::FitAdjustContents);
    e.FitPaddingLeft = Clamp(EffectNumberOr(effect, FK::FitPaddingLeft, 0.0), 0.0, 8192.0);
    e.FitPaddingTop = Clamp(EffectNumberOr(effect, FK::FitPaddingTop, 0.0), 0.0, 8192.0);
    e.FitPaddingRight = Clamp(EffectNumberOr(effect, FK::FitPaddingRight, 0.0), 0.0, 8192.0);
    e.FitPaddingBottom = Clamp(EffectNumberOr(effect, FK::FitPaddingBottom, 0.0), 0.0, 8192.0);
    // Offsets may point either way, whereas the paddings above cannot go below zero.
    e.FitOffsetX = Clamp(EffectNumberOr(effect, FK::FitOffsetX, 0.0), -8192.0, 8192.0);
    e.FitOffsetY = Clamp(EffectNumberOr(effect, FK::FitOffsetY, 0.0), -8192.0, 8192.0);
}

} // namespace

// Turns distance and angle in degrees into an x and y offset: the defaults 8 and 45 give about
// 5.66 on both axes. The result depends on the effect alone, so it can be used outside the pass.
MotionDesignerRenderTextShadow MotionDesignerShadowOfEffect(const MotionTemplateDocumentEffectRecord& effect)
{
    MotionDesignerRenderTextShadow shadow;
    shadow.Color =
        ToRenderColor(ApplyEffectAlpha(EffectColorOr(effect, MakeBgraColor(0, 0, 0, 0x60)), EffectOpacityOr(effect)));
    const double distance = Clamp(EffectNumberOr(effect, FK::ShadowDistance, 8.0), 0.0, 8192.0);
    const double theta = EffectNumberOr(effect, FK::ShadowAngle, 45.0) * std::numbers::pi / 180.0;
    shadow.OffsetX = distance * std::cos(theta);
    shadow.OffsetY = distance * std::sin(theta);
    shadow.Blur = EffectNumberOr(effect, FK::ShadowBlur, 12.0);
    shadow.Spread = EffectNumberOr(effect, FK::ShadowSpread, 0.0);
    return shadow;
}

MotionDesignerRenderGlow MotionDesignerGlowOfEffect(const MotionTemplateDocumentEffectRecord& effect)
{
    MotionDesignerRenderGlow glow;
    glow.Color = ToRenderColor(
        ApplyEffectAlpha(EffectColorOr(effect, MakeBgraColor(0x38, 0xBD, 0xF8, 0x60)), EffectOpacityOr(effect)));
    glow.Size = EffectNumberOr(effect, FK::GlowSize, 6.0);
    // Intensity and threshold are authored as percentages and stored as 0..1, so the default 45
    // becomes 0.45.
    glow.Intensity = Clamp(EffectNumberOr(effect, FK::GlowIntensity, 45.0) / 100.0, 0.0, 1.0);
    glow.Threshold = Clamp(EffectNumberOr(effect, FK::GlowThreshold, 0.0) / 100.0, 0.0, 1.0);
    glow.PaddingAmount = EffectNumberOr(effect, FK::GlowPaddingAmount, 0.0);
    glow.Padding = EffectTextOr(effect, FK::GlowPadding, L"Auto");
    glow.Position = EffectTextOr(effect, FK::GlowPosition, L"Outer");
    glow.BlurType = EffectTextOr(effect, FK::GlowBlurType, L"Box");
    glow.IgnoreSourceBorder = EffectBoolOr(effect, FK::GlowIgnoreSourceBorder);
    return glow;
}

// The corner radius is passed in because the pass reads it from a property of the node, not of the
// effect. Paddings are rounded to whole numbers.
MotionDesignerRenderTextBounding MotionDesignerBoundingOfEffect(const MotionTemplateDocumentEffectRecord& effect,
                                                                double cornerRadius)
{
    MotionDesignerRenderTextBounding bounding;
    bounding.Color = ToRenderColor(
        ApplyEffectAlpha(EffectColorOr(effect, MakeBgraColor(0xFF, 0xD4, 0x00, 0xFF)), EffectOpacityOr(effect)));
    bounding.PaddingLeft = RoundClamp(EffectNumberOr(effect, FK::BoundingPaddingLeft, 0.0), 0.0, 8192.0);
    bounding.PaddingTop = RoundClamp(EffectNumberOr(effect, FK::BoundingPaddingTop, 0.0), 0.0, 8192.0);
    bounding.PaddingRight = RoundClamp(EffectNumberOr(effect, FK::BoundingPaddingRight, 0.0), 0.0, 8192.0);
    bounding.PaddingBottom = RoundClamp(EffectNumberOr(effect, FK::BoundingPaddingBottom, 0.0), 0.0, 8192.0);
    bounding.CornerRadius = cornerRadius;
    return bounding;
}

MotionDesignerChosenShape ApplyDesignerRenderElementEffects(const MotionDesignerEffectPassInputs& in,
                                                            MotionDesignerRenderElement& e)
{
    const auto started = std::chrono::steady_clock::now();
    PassState state;
    // The base colours seed the running state, so an element without fill or stroke effects ends
    // up with them unchanged.
    state.fill = in.baseFill;
    state.stroke = in.baseStroke;
    const bool text = in.kind == MotionDesignerRenderElementKindText;

    for (const MotionTemplateDocumentEffectRecord* effect : in.effects)
    {
        // Null and disabled entries change nothing, but they still count in the diagnostics below,
        // which add the size of the whole list.
        if (effect == nullptr || !effect->Enabled)
        {
            continue;
        }
        // The kind is folded once and compared with lower-case names. A kind without a branch
        // here, such as follow transform, leaves the element as it is.
        const RenderFoldedText kind(effect->Kind);
        if (kind == L"shape"sv)
        {
            // The test uses the kind from the start of the pass, so a shape chosen earlier does
            // not change which later effects apply.
            if (!ShapeEffectApplies(in.kind))
            {
                continue;
            }
            state.shape = ShapeOf(EffectTextOr(*effect, FK::ShapeKind, L"Rectangle"));
            // Any shape other than Mask clears the mask path, and every shape effect resets mask
            // opacity and inversion. A mask effect must therefore come later in the list to keep
            // its own values.
            e.MaskImagePath = state.shape == MotionDesignerChosenShape::Mask
                                  ? ResolveImagePath(in.document, EffectTextOr(*effect, FK::ShapeMaskPath, L""))
                                  : std::wstring();
            e.MaskOpacity = 1.0;
            e.MaskInvert = false;
        }
        else if (kind == L"fill"sv)
        {
            ApplyFill(*effect, state, e);
        }
        else if (kind == L"stroke"sv)
        {
            ApplyStroke(in, *effect, state, e);
        }
        else if (kind == L"gradient"sv)
        {
            ApplyGradient(in, *effect, state, e);
        }
        else if (kind == L"corner"sv)
        {
            if (CornerEffectApplies(in.kind))
            {
                ApplyCorner(*effect, e);
            }
        }
        else if (kind == L"imagefill"sv || kind == L"image fill"sv)
        {
            ApplyImageFill(in, *effect, e);
        }
        else if (kind == L"crop"sv)
        {
            ApplyCrop(*effect, state);
        }
        else if (kind == L"skew"sv)
        {
            const double x = Clamp(EffectNumberOr(*effect, FK::SkewX, 0.0), -89.0, 89.0);
            const double y = Clamp(EffectNumberOr(*effect, FK::SkewY, 0.0), -89.0, 89.0);
            // A skew that is zero on both axes adds no entry, so an effect left at its defaults
            // does not lengthen the list.
            if (std::fabs(x) > 0.0001 || std::fabs(y) > 0.0001)
            {
                e.SkewEffects.push_back({x, y});
            }
        }
        else if (kind == L"reflection"sv)
        {
            // The size is text that is first turned into a length and then held to 0..1. All four
            // reflection fields are rewritten, so the last reflection wins as a whole.
            e.ReflectionSize =
                Clamp(ReflectionLengthFromSizeText(EffectTextOr(*effect, FK::ReflectionSize, L"Half")), 0.0, 1.0);
            e.ReflectionOpacity = Clamp(EffectNumberOr(*effect, FK::ReflectionOpacity, 45.0) / 100.0, 0.0, 1.0);
            e.ReflectionDistance = Clamp(EffectNumberOr(*effect, FK::ReflectionDistance, 0.0), -8192.0, 8192.0);
            e.ReflectionFade = Clamp(EffectNumberOr(*effect, FK::ReflectionFade, 100.0) / 100.0, 0.0, 1.0);
        }
        else if (kind == L"feather"sv)
        {
            e.FeatherAmount = Clamp(EffectNumberOr(*effect, FK::FeatherAmount, 8.0), 0.0, 512.0);
        }
        else if (kind == L"textureflip"sv || kind == L"texture flip"sv)
        {
            e.TextureFlipHorizontal = EffectBoolOr(*effect, FK::TextureFlipHorizontal);
            e.TextureFlipVertical = EffectBoolOr(*effect, FK::TextureFlipVertical);
        }
        else if (kind == L"fittotext"sv || kind == L"fit to text"sv)
        {
            ApplyFitToText(in, *effect, e);
        }
        else if (kind == L"shadow"sv)
        {
            (text ? e.TextShadows : e.Shadows).push_back(MotionDesignerShadowOfEffect(*effect));
        }
        else if (kind == L"glow"sv)
        {
            e.Glows.push_back(MotionDesignerGlowOfEffect(*effect));
        }
        else if (kind == L"bounding"sv)
        {
            (text ? e.TextBoundings : e.Boundings)
                .push_back(MotionDesignerBoundingOfEffect(
                    *effect, ElementNumberProperty(
                                 in.node, MotionTemplateElementPropertyKey::SubtitleHighlightCornerRadius, 0.0)));
        }
        else if (kind == L"mask"sv)
        {
            // Reads the same path property as a shape effect of kind Mask, but does not touch the
            // chosen shape, so the returned value is unaffected.
            e.MaskImagePath = ResolveImagePath(in.document, EffectTextOr(*effect, FK::ShapeMaskPath, L""));
            e.MaskOpacity = Clamp(EffectNumberOr(*effect, FK::MaskOpacity, 100.0) / 100.0, 0.0, 1.0);
            e.MaskInvert = EffectBoolOr(*effect, FK::MaskInvert);
        }
    }

    if (in.diagnostics != nullptr && !in.effects.empty())
    {
        in.diagnostics->EffectCount += in.effects.size();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // A clock too coarse to see the pass gives zero, and then no time is added although the
        // effects are counted.
        if (elapsed.count() > 0)
        {
            in.diagnostics->EffectNanoseconds +=
                static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        }
    }

    // Crops are settled only now because the test needs the sum of all crop effects.
    if (state.crop[0] > 0 || state.crop[1] > 0 || state.crop[2] > 0 || state.crop[3] > 0)
    {
        // If nothing is left on either axis the element is hidden and its crop fields stay
        // unwritten. Example: width 100 with left 60 and right 40 leaves 0, so it is hidden; right
        // 39 leaves 1 and the crop is stored.
        if (e.Width - (state.crop[0] + state.crop[2]) <= 0.0 || e.Height - (state.crop[1] + state.crop[3]) <= 0.0)
        {
            e.Visible = false;
        }
        else
        {
            e.CropLeft = state.crop[0];
            e.CropTop = state.crop[1];
            e.CropRight = state.crop[2];
            e.CropBottom = state.crop[3];
        }
    }

    // Written after the loop, since any later fill or stroke could still have changed the running
    // colours.
    e.FillColor = ToRenderColor(state.fill);
    e.StrokeColor = ToRenderColor(state.stroke);
    // A visible stroke colour without a thickness gets a thickness of 1, even when the colour is
    // just the base stroke. Text is left out because its strokes carry their own thickness in
    // TextStrokes.
    if (!text && e.StrokeThickness <= 0.0 && BgraAlpha(state.stroke) != 0)
    {
        e.StrokeThickness = 1.0;
    }
    // None tells the caller that no shape effect applied to this kind of element.
    return state.shape;
}

} // namespace Orvex::Native::Motion::Sources
