/*
 * Turns a Motion render snapshot into the render state of the Graphics namespace, moving strings
 * and lists across instead of copying them where it can. The builder first checks the result and
 * the output format; if either is refused, the caller gets a default state with no elements.
 * Otherwise it fills the surface settings, then the card regions, then the elements, which pass
 * one by one through the converters in the unnamed namespace. A caller that passes the same state
 * again lets the builder refill its old elements, so list storage carries over between builds.
 * That reuse needs a fixed order: an old element is reset first and converted second.
 */
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"

#include <limits>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

// The braces fill the target by position, so red, green, blue, alpha must stay in the order in
// which MotionDesignerColor declares its fields. The channel values are passed on without scaling.
MotionDesignerColor ToColor(const Motion::MotionDesignerRenderColor& color) noexcept
{
    return {color.Red, color.Green, color.Blue, color.Alpha};
}

// Gate for the whole build: one failed test and no part of the snapshot is converted. Both size
// limits are inclusive, so 1 and 8192 pass while 0 and 8193 are refused. Later code leans on these
// tests, for instance on a frame rate denominator that is not zero and on a scale quality of
// exactly 1.
bool RenderableFormat(const Motion::MotionTemplateAuthoringRenderSettings& settings) noexcept
{
    return settings.Configured && settings.OutputWidth >= 1 && settings.OutputWidth <= 8192 &&
           settings.OutputHeight >= 1 && settings.OutputHeight <= 8192 && settings.FrameRateNumerator != 0 &&
           settings.FrameRateDenominator != 0 && settings.PixelFormat != 0 && settings.ColorSpace != 0 &&
           settings.ColorRange != 0 && settings.TransferFunction != 0 && !settings.FrameType.empty() &&
           settings.SdrWhiteLevelNits != 0 && settings.ResizePolicy >= 1 && settings.ResizePolicy <= 4 &&
           settings.ScaleQuality == 1;
}

// Source and target types share their names here: the one qualified with Motion is read from, the
// unqualified one is filled. The strings are moved out, so the source stroke is used up
// afterwards.
MotionDesignerRenderTextStroke ToStroke(Motion::MotionDesignerRenderTextStroke&& from)
{
    MotionDesignerRenderTextStroke to;
    to.color = ToColor(from.Color);
    to.width = from.Thickness;
    to.style = std::move(from.Style);
    to.spacing = from.Spacing;
    to.direction = std::move(from.Direction);
    to.offset = from.Offset;
    to.trimStart = from.TrimStart;
    to.trimEnd = from.TrimEnd;
    to.trimOffset = from.TrimOffset;
    return to;
}

// The list converters fill `to` in place, so that an element refilled frame after frame
// keeps its lists' storage.
void ToStrokes(std::vector<Motion::MotionDesignerRenderTextStroke>&& from, std::vector<MotionDesignerRenderTextStroke>& to)
{
    // Clearing drops the old entries but keeps the capacity, so the reserve below allocates only
    // when this list is longer than the storage already held.
    to.clear();
    to.reserve(from.size());
    for (auto& stroke : from)
        to.push_back(ToStroke(std::move(stroke)));
    // Moving from the single strokes leaves their emptied shells in the source list; clearing it
    // gives the source a definite empty state.
    from.clear();
}

// For targets that are built anew and have no storage to keep, such as the lists inside a text
// range overlay.
std::vector<MotionDesignerRenderTextStroke> ToStrokes(std::vector<Motion::MotionDesignerRenderTextStroke>&& from)
{
    std::vector<MotionDesignerRenderTextStroke> to;
    ToStrokes(std::move(from), to);
    return to;
}

void ToShadows(std::vector<Motion::MotionDesignerRenderTextShadow>&& from, std::vector<MotionDesignerRenderTextShadow>& to)
{
    to.clear();
    to.reserve(from.size());
    // A shadow holds just a colour and numbers, so reading it through a const reference costs
    // nothing compared with moving. The braces below depend on the field order of the target type.
    for (const auto& shadow : from)
        to.push_back({ToColor(shadow.Color), shadow.OffsetX, shadow.OffsetY, shadow.Blur, shadow.Spread});
    from.clear();
}

std::vector<MotionDesignerRenderTextShadow> ToShadows(std::vector<Motion::MotionDesignerRenderTextShadow>&& from)
{
    std::vector<MotionDesignerRenderTextShadow> to;
    ToShadows(std::move(from), to);
    return to;
}

// Replaces whatever the target list held, so entries left from an earlier frame do not survive.
// Padding is passed in the order left, top, right, bottom, followed by the corner radius.
void ToBoundings(std::vector<Motion::MotionDesignerRenderTextBounding>&& from,
                 std::vector<MotionDesignerRenderTextBounding>& to)
{
    to.clear();
    to.reserve(from.size());
    for (const auto& box : from)
        to.push_back({ToColor(box.Color), box.PaddingLeft, box.PaddingTop, box.PaddingRight, box.PaddingBottom,
                      box.CornerRadius});
    from.clear();
}

std::vector<MotionDesignerRenderTextBounding> ToBoundings(
    std::vector<Motion::MotionDesignerRenderTextBounding>&& from)
{
    std::vector<MotionDesignerRenderTextBounding> to;
    ToBoundings(std::move(from), to);
    return to;
}

// Builds a new list each time, unlike the converters that fill a list in place. ConvertElement
// assigns the result over the old list, which is why ResetKeepingLists does not save the glows.
std::vector<MotionDesignerRenderGlow> ToGlows(std::vector<Motion::MotionDesignerRenderGlow>&& from)
{
    std::vector<MotionDesignerRenderGlow> to;
    to.reserve(from.size());
    for (auto& glow : from)
    {
        // This reference is good only until the list grows again, so each glow is completed before
        // the next one is added.
        MotionDesignerRenderGlow& out = to.emplace_back();
        out.color = ToColor(glow.Color);
        out.size = glow.Size;
        out.intensity = glow.Intensity;
        out.threshold = glow.Threshold;
        out.paddingAmount = glow.PaddingAmount;
        out.padding = std::move(glow.Padding);
        out.position = std::move(glow.Position);
        out.blurType = std::move(glow.BlurType);
        out.ignoreSourceBorder = glow.IgnoreSourceBorder;
    }
    from.clear();
    return to;
}

std::vector<MotionDesignerRenderTextRangeOverlay> ToOverlays(
    std::vector<Motion::MotionDesignerRenderTextRangeOverlay>&& from)
{
    std::vector<MotionDesignerRenderTextRangeOverlay> to;
    to.reserve(from.size());
    for (auto& overlay : from)
    {
        MotionDesignerRenderTextRangeOverlay& out = to.emplace_back();
        // The fill colour is copied even when this flag is false, so readers have to test the flag
        // before using the colour.
        out.hasFill = overlay.HasFill;
        out.fillColor = ToColor(overlay.FillColor);
        out.strokes = ToStrokes(std::move(overlay.Strokes));
        out.shadows = ToShadows(std::move(overlay.Shadows));
        out.boundings = ToBoundings(std::move(overlay.Boundings));
        out.rangeStart = overlay.RangeStart;
        out.rangeLength = overlay.RangeLength;
    }
    from.clear();
    return to;
}

// Packs two switches into one number: the first is worth 1, the second 2. Both set give 3, only
// the second gives 2. The order of the arguments is therefore part of the format that readers of
// the packed fields rely on.
std::uint16_t Bits(bool first, bool second) noexcept
{
    return static_cast<std::uint16_t>((first ? 1u : 0u) | (second ? 2u : 0u));
}

// Fills an element that is either newly made or has just been through ResetKeepingLists. Most
// fields are overwritten, but skew and image effects are appended, so with a target still holding
// old ones they would pile up frame after frame. The source is used up: its strings and lists are
// moved out.
void ConvertElement(Motion::MotionDesignerRenderElement&& from, MotionDesignerRenderElement& to)
{
    to.id = std::move(from.Id);
    to.elementKind = std::move(from.ElementKind);
    // Kinds outside 1 to 10 collapse to 0, so 10 stays 10 and 11 becomes 0. A new kind needs this
    // range widened before it can get through.
    to.kind = from.Kind >= 1 && from.Kind <= 10 ? from.Kind : 0;
    to.visible = from.Visible;
    to.locked = from.Locked;
    to.selected = from.Selected;
    to.x = from.X;
    to.y = from.Y;
    to.width = from.Width;
    to.height = from.Height;
    to.rotationDegrees = from.RotationDegrees;
    to.compositingMode = std::move(from.CompositingMode);
    to.cubeGeometry = from.CubeGeometry ? 1u : 0u;
    to.rotationXDegrees = from.RotationXDegrees;
    to.rotationYDegrees = from.RotationYDegrees;
    to.scaleZ = from.ScaleZ;
    to.opacity = from.Opacity;
    to.cropLeft = from.CropLeft;
    to.cropTop = from.CropTop;
    to.cropRight = from.CropRight;
    to.cropBottom = from.CropBottom;
    to.hasClip = from.HasClip;
    to.clipLeft = from.ClipLeft;
    to.clipTop = from.ClipTop;
    to.clipRight = from.ClipRight;
    to.clipBottom = from.ClipBottom;
    to.maskImagePath = std::move(from.MaskImagePath);
    to.maskOpacity = from.MaskOpacity;
    to.maskInvert = from.MaskInvert;
    to.reflectionSize = from.ReflectionSize;
    to.reflectionDistance = from.ReflectionDistance;
    to.reflectionOpacity = from.ReflectionOpacity;
    to.reflectionFade = from.ReflectionFade;
    to.reflectionLength = from.ReflectionLength;
    to.featherAmount = from.FeatherAmount;
    to.reflectionFadeEnabled = from.ReflectionFadeEnabled;
    to.textureFlipHorizontal = from.TextureFlipHorizontal;
    to.textureFlipVertical = from.TextureFlipVertical;
    to.mirrorHorizontal = from.MirrorHorizontal;
    to.reflectionFlipped = from.ReflectionFlipped;
    to.fillColor = ToColor(from.FillColor);
    to.strokeColor = ToColor(from.StrokeColor);
    to.strokeThickness = from.StrokeThickness;
    to.strokeStyle = std::move(from.StrokeStyle);
    to.strokeSpacing = from.StrokeSpacing;
    to.strokeDirection = std::move(from.StrokeDirection);
    to.strokeOffset = from.StrokeOffset;
    to.strokeTrimStart = from.StrokeTrimStart;
    to.strokeTrimEnd = from.StrokeTrimEnd;
    to.strokeTrimOffset = from.StrokeTrimOffset;
    to.cornerRadiusTopLeft = from.CornerRadiusTopLeft;
    to.cornerRadiusTopRight = from.CornerRadiusTopRight;
    to.cornerRadiusBottomRight = from.CornerRadiusBottomRight;
    to.cornerRadiusBottomLeft = from.CornerRadiusBottomLeft;
    to.gradientEnabled = from.GradientEnabled;
    to.gradientStartColor = ToColor(from.GradientStartColor);
    to.gradientEndColor = ToColor(from.GradientEndColor);
    to.gradientAngle = from.GradientAngle;
    to.gradientStartPosition = from.GradientStartPosition;
    to.gradientEndPosition = from.GradientEndPosition;
    to.gradientOffset = from.GradientOffset;
    to.gradientType = std::move(from.GradientType);
    to.gradientWrap = std::move(from.GradientWrap);
    to.fitToTextEnabled = from.FitToTextEnabled;
    to.fitTargetId = std::move(from.FitTargetId);
    to.fitPaddingLeft = from.FitPaddingLeft;
    to.fitPaddingTop = from.FitPaddingTop;
    to.fitPaddingRight = from.FitPaddingRight;
    to.fitPaddingBottom = from.FitPaddingBottom;
    to.fitOffsetX = from.FitOffsetX;
    to.fitOffsetY = from.FitOffsetY;
    to.fitSizing = std::move(from.FitSizing);
    to.fitAnchor = std::move(from.FitAnchor);
    to.fitFlags = Bits(from.FitGrowOnly, from.FitAdjustContents);
    to.layerId = std::move(from.LayerId);
    to.runtimeOffsetX = from.RuntimeOffsetX;
    to.runtimeOffsetY = from.RuntimeOffsetY;
    // The lists filled in place here and just below are the same five that ResetKeepingLists
    // saves. Keep the two sets in step when changing either one.
    ToStrokes(std::move(from.TextStrokes), to.textStrokes);
    ToShadows(std::move(from.TextShadows), to.textShadows);
    ToBoundings(std::move(from.TextBoundings), to.textBoundings);
    ToShadows(std::move(from.Shadows), to.shadows);
    to.glows = ToGlows(std::move(from.Glows));
    ToBoundings(std::move(from.Boundings), to.boundings);
    to.textRangeOverlays = ToOverlays(std::move(from.TextRangeOverlays));
    to.rangeOverlayFlag = from.RangeOverlayFlag;
    // Two values share one 64-bit field, A in the low half and B in the high half: A = 1 and B = 2
    // give 0x0000000200000001. Going through 32 unsigned bits keeps a negative A from spreading
    // its sign into B's half; B must be widened before the shift, as a 32-bit value cannot be
    // shifted by 32.
    to.rangeOverlayValues = static_cast<std::uint32_t>(from.RangeOverlayValueA) |
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from.RangeOverlayValueB)) << 32);
    to.text = std::move(from.Text);
    to.inlineImages = std::move(from.InlineImages);
    to.fontFamily = std::move(from.FontFamily);
    to.fontSize = from.FontSize;
    to.fontStyle = std::move(from.FontStyle);
    to.fontWeight = from.FontWeight;
    to.textDecorations = Bits(from.Underline, from.Strikeout);
    to.horizontalAlign = std::move(from.HorizontalAlign);
    to.verticalAlign = std::move(from.VerticalAlign);
    to.wordWrap = from.WordWrap;
    // One bit per switch: 1 vertical, 2 right to left, 4 horizontal flip, 8 vertical flip.
    // Vertical text flipped horizontally gives 1 + 4 = 5.
    to.textLayoutFlags = (from.VerticalText ? 1u : 0u) | (from.RightToLeft ? 2u : 0u) |
                         (from.TextFlipHorizontal ? 4u : 0u) | (from.TextFlipVertical ? 8u : 0u);
    to.isTicker = from.IsTicker;
    to.tickerDirection = std::move(from.TickerDirection);
    to.tickerGap = from.TickerGap;
    to.tickerSpeed = from.TickerSpeed;
    to.tickerFeed = std::move(from.TickerFeed);
    to.tickerDistance = from.TickerDistance;
    to.tickerLoop = from.TickerLoop ? 1 : 0;
    to.tickerAppend = from.TickerAppend;
    to.tickerPaused = from.TickerPaused;
    to.tickerElapsedSeconds = from.TickerElapsedSeconds;
    to.text3DColor = ToColor(from.Text3DColor);
    to.text3DBevelColor = ToColor(from.Text3DBevelColor);
    to.text3DAngle = from.Text3DAngle;
    to.text3DDepth = from.Text3DDepth;
    to.text3DBevelSize = from.Text3DBevelSize;
    to.text3DLightAngle = from.Text3DLightAngle;
    to.text3DLightIntensity = from.Text3DLightIntensity;
    to.text3DShading = std::move(from.Text3DShading);
    to.text3DPerspective = from.Text3DPerspective;
    to.videoSourceId = std::move(from.VideoSourceId);
    to.imageFillSizeMode = std::move(from.ImageFillSizeMode);
    to.imageFillWrap = Bits(from.ImageFillWrapX, from.ImageFillWrapY);
    to.textureOffsetX = from.TextureOffsetX;
    to.textureOffsetY = from.TextureOffsetY;
    to.imageFillScaleX = from.ImageFillScaleX;
    to.imageFillScaleY = from.ImageFillScaleY;
    to.imageFillOpacity = from.ImageFillOpacity;
    to.imageFlip = Bits(from.ImageFlipHorizontal, from.ImageFlipVertical);
    // There is no clear before this, because the list is expected to arrive empty from the reset
    // or from a new element.
    to.skewEffects.reserve(from.SkewEffects.size());
    for (const auto& skew : from.SkewEffects)
        to.skewEffects.push_back({skew.SkewXDegrees, skew.SkewYDegrees});
    from.SkewEffects.clear();
    to.qrModuleCount = from.QrModuleCount;
    to.qrModules = std::move(from.QrModules);
    to.qrBackgroundColor = ToColor(from.QrBackgroundColor);
    to.qrQuietZoneModules = from.QrQuietZoneModules;
    to.qrModuleStyle = std::move(from.QrModuleStyle);
    to.qrFinderStyle = std::move(from.QrFinderStyle);
    // The lowest bit tells whether the custom style is on, and the three shapes start at bits 8,
    // 16 and 24. Custom style with module shape 1, ring shape 2 and centre shape 3 gives
    // 0x03020101. Each shape has eight bits of room; a larger value would run into its neighbour.
    // The work is done unsigned so that the top shape can reach the sign bit.
    to.qrShapes = static_cast<std::int32_t>((from.QrCustomStyle ? 1u : 0u) |
                                            (static_cast<std::uint32_t>(from.QrModuleShape) << 8) |
                                            (static_cast<std::uint32_t>(from.QrFinderRingShape) << 16) |
                                            (static_cast<std::uint32_t>(from.QrFinderCenterShape) << 24));
    to.qrCustomFinderColors = from.QrCustomFinderColors;
    to.qrFinderRingColor = ToColor(from.QrFinderRingColor);
    to.qrFinderCenterColor = ToColor(from.QrFinderCenterColor);
    to.qrFunctionModules = std::move(from.QrFunctionModules);
    to.qrLogoPath = std::move(from.QrLogoPath);
    to.qrLogoSizePercent = from.QrLogoSizePercent;
    to.qrLogoBackgroundColor = ToColor(from.QrLogoBackgroundColor);
    to.qrLogoShape = std::move(from.QrLogoShape);

    // The image colour filter becomes a full-strength recolouring effect in the
    // (opaque) filter colour; it needs an image to act on.
    if (from.ImageFilterEnabled && !from.ImagePath.empty())
    {
        // The OR forces the top byte to full, so 0x80336699 becomes 0xFF336699 and any alpha in
        // the filter colour is ignored.
        MotionDesignerImageEffect& effect = to.imageEffects.emplace_back();
        effect.kind = 5;
        effect.parameters[0] = 100.0;
        effect.color = from.ImageFilterColor | 0xFF000000u;
    }
    // Has to stay after the filter test above, which reads this path; once moved from, the path
    // could look empty and the filter would be lost.
    to.imagePath = std::move(from.ImagePath);
}

// Makes a used element as an unfilled one is, keeping the storage of the lists the
// conversion fills in place.
void ResetKeepingLists(MotionDesignerRenderElement& element)
{
    // The five lists are taken out before the assignment below, which would otherwise replace them
    // and give up their storage. They come back with last frame's entries still inside; the
    // in-place converters clear those, so a reset element is not ready for use until
    // ConvertElement has run.
    auto textStrokes = std::move(element.textStrokes);
    auto textShadows = std::move(element.textShadows);
    auto textBoundings = std::move(element.textBoundings);
    auto shadows = std::move(element.shadows);
    auto boundings = std::move(element.boundings);
    element = MotionDesignerRenderElement(MotionDesignerRenderElement::Unfilled{});
    element.textStrokes = std::move(textStrokes);
    element.textShadows = std::move(textShadows);
    element.textBoundings = std::move(textBoundings);
    element.shadows = std::move(shadows);
    element.boundings = std::move(boundings);
}

} // namespace

// Starts from a new state, so there is no storage to reuse. Code that builds frame after frame
// does better to keep one state and call the other overload.
MotionDesignerRenderState BuildMotionDesignerRenderState(Motion::MotionDesignerRenderSnapshot snapshot)
{
    MotionDesignerRenderState state;
    BuildMotionDesignerRenderState(std::move(snapshot), state);
    return state;
}

// Takes the snapshot by value, so its contents can be moved out freely; a caller that still needs
// its own snapshot passes a copy.
void BuildMotionDesignerRenderState(Motion::MotionDesignerRenderSnapshot snapshot, MotionDesignerRenderState& state)
{
    // The element list and its elements stay for reuse; everything else starts over.
    std::vector<MotionDesignerRenderElement> elements = std::move(state.elements);
    // The elements must already be moved out at this point, as the assignment replaces the whole
    // state. It also means that fields not set below hold their defaults and not the previous
    // frame's values.
    state = MotionDesignerRenderState{};
    const Motion::MotionTemplateAuthoringRenderSettings& surface = snapshot.RenderSettings;
    // On this path the saved elements are released with the local list, so the next accepted
    // snapshot builds its elements anew.
    if (snapshot.Result.Failed() || !RenderableFormat(surface))
        return;

    state.valid = true;
    // Holds the snapshot's frame index; it is not a count of edits to the document.
    state.documentRevision = snapshot.FrameIndex;
    state.canvasWidth = snapshot.CanvasWidth;
    state.canvasHeight = snapshot.CanvasHeight;
    state.surfaceWidth = surface.OutputWidth;
    state.surfaceHeight = surface.OutputHeight;
    state.frameRateNumerator = surface.FrameRateNumerator;
    state.frameRateDenominator = surface.FrameRateDenominator;
    // Goes through the snapshot because surface is a const reference to the same settings, and
    // moving through it would only copy. From here on surface.FrameType must not be read.
    state.frameType = std::move(snapshot.RenderSettings.FrameType);
    state.pixelFormat = surface.PixelFormat;
    state.colorSpace = surface.ColorSpace;
    state.colorRange = surface.ColorRange;
    state.transferFunction = surface.TransferFunction;
    state.sdrWhiteLevelNits = surface.SdrWhiteLevelNits;
    // The format gate does not test the peak level, so this can be zero even in a valid state.
    state.hdrNominalPeakLevelNits = surface.HdrNominalPeakLevelNits;
    state.hdrEnabled = surface.HdrEnabled;
    state.resizePolicy = static_cast<std::int32_t>(surface.ResizePolicy);
    // The constant agrees with the snapshot, since RenderableFormat lets only a scale quality of 1
    // through. Allowing more values there means copying the field here.
    state.scaleQuality = 1;
    state.designerDocumentFlag = snapshot.GuidesVisible;

    state.selectedNodeIds = std::move(snapshot.SelectedNodeIds);
    state.cameraGridSlots = std::move(snapshot.CameraGridSlots);
    state.cardDirection = std::move(snapshot.ChatDirection);
    state.cardGap = snapshot.ChatCardGap;
    state.cardRegions.reserve(snapshot.CardRegions.size());
    for (auto& region : snapshot.CardRegions)
    {
        MotionDesignerRenderCardRegion& out = state.cardRegions.emplace_back();
        out.cardKey = region.CardKey;
        // One 64-bit value carries both coordinates, cardX in the low half and cardY in the high
        // half: 0x0000000200000001 gives 1 and 2.
        out.cardX = static_cast<std::uint32_t>(region.CardReserved);
        out.cardY = static_cast<std::uint32_t>(region.CardReserved >> 32);
        out.cardWidth = region.CardWidth;
        out.cardHeight = region.CardHeight;
        // The end index is exclusive: a start of 4 and an end of 9 cover elements 4 to 8, a count
        // of 5, and equal indices give 0. The indices stay meaningful because the elements below
        // are converted one for one in their original order.
        out.firstElementIndex = region.FirstElementIndex;
        // An end before the start cannot name any elements; a count no element list
        // can hold makes the card step refuse it instead of showing nothing.
        out.elementCount = region.EndElementIndex >= region.FirstElementIndex
                               ? region.EndElementIndex - region.FirstElementIndex
                               : std::numeric_limits<std::uint64_t>::max();
        out.cardTexts = std::move(region.CardTexts);
    }
    snapshot.CardRegions.clear();

    const std::size_t count = snapshot.Elements.size();
    // Surplus elements go first, so that the loop below never indexes past the snapshot. With 5
    // old and 3 new elements, two are erased and three refilled; with 3 old and 5 new, three are
    // refilled and two appended.
    if (elements.size() > count)
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(count), elements.end());
    // Elements are reused by position, not by id: a slot may have held a quite different element
    // before, which is why each one is reset before it is converted.
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        ResetKeepingLists(elements[i]);
        ConvertElement(std::move(snapshot.Elements[i]), elements[i]);
    }
    // Growing once to the final size spares the append loop repeated reallocations, each of which
    // would move the elements already converted.
    elements.reserve(count);
    for (std::size_t i = elements.size(); i < count; ++i)
        ConvertElement(std::move(snapshot.Elements[i]), elements.emplace_back(MotionDesignerRenderElement::Unfilled{}));
    snapshot.Elements.clear();
    state.elements = std::move(elements);
}

} // namespace Orvex::Native::Graphics
