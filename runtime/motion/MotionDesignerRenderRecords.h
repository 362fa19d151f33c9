/*
 * Plain value records that carry one finished motion graphics frame from whatever produced it to
 * the renderer. A snapshot owns the elements in paint order, and each element holds its geometry,
 * styles, text, image and QR data side by side, with its kind as the key to them. Card regions
 * refer back to the elements by index, so the two lists have to be changed together. Nothing here
 * checks a value: ranges noted beside a field are for the producer to keep. Copies are deep except
 * for the ticker feed, which copied elements share.
 */
#pragma once

#include "runtime/av/VideoFrameLayout.h"
#include "runtime/core/motion/MotionTickerFeed.h"
#include "runtime/motion/MotionResult.h"
#include "runtime/motion/MotionTemplateAuthoringRenderSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One rendered frame of a motion graphics template: the ordered elements and the
// canvas facts the renderer needs. Everything producing motion graphics pictures
// ends in these records; the renderer converts a snapshot into its own render state.
// Texts are wide, positions and sizes canvas pixels (y down), angles degrees; a
// colour is red, green, blue, alpha, each 0..1.
namespace Orvex::Native::Motion
{

// The default has alpha 0 and is therefore fully transparent, so a producer must set the alpha as
// well as the colour.
struct MotionDesignerRenderColor
{
    double Red = 0.0;
    double Green = 0.0;
    double Blue = 0.0;
    double Alpha = 0.0;

    // Compares the four channels exactly, without tolerance: 0.3 and the sum 0.1 + 0.2 differ, and
    // a NaN channel makes a colour unequal even to itself.
    bool operator==(const MotionDesignerRenderColor&) const = default;
};

// Unscoped with a fixed 32-bit type, so a value goes straight into the element's integer Kind.
// Square and Circle are kinds of their own: code that tests only for Rectangle or Ellipse misses
// them.
enum MotionDesignerRenderElementKind : std::int32_t
{
    MotionDesignerRenderElementKindNone = 0,
    MotionDesignerRenderElementKindRectangle = 1,
    MotionDesignerRenderElementKindEllipse = 2,
    MotionDesignerRenderElementKindTriangle = 3,
    MotionDesignerRenderElementKindText = 4,
    MotionDesignerRenderElementKindImage = 5,
    MotionDesignerRenderElementKindQrCode = 6,
    MotionDesignerRenderElementKindEmpty = 7,
    MotionDesignerRenderElementKindSquare = 8,
    MotionDesignerRenderElementKindCircle = 9,
    MotionDesignerRenderElementKindStar = 10,
};

struct MotionDesignerRenderSkewEffect
{
    double SkewXDegrees = 0.0; // -89..89
    double SkewYDegrees = 0.0;
};

// An outline of a text. The trim defaults of 0 and 100 keep the whole line, while the default
// thickness of 0 leaves it without width until a producer sets one.
struct MotionDesignerRenderTextStroke
{
    MotionDesignerRenderColor Color;
    double Thickness = 0.0; // whole pixels 0..100
    std::wstring Style = L"Solid";
    double Spacing = 0.0;
    std::wstring Direction = L"Normal";
    double Offset = 0.0;    // 0..100
    double TrimStart = 0.0; // 0..100
    double TrimEnd = 100.0; // 0..100
    double TrimOffset = 0.0;
};

// Used for the text's own shadows, for those of the whole element and for those of a character
// range, so a field added here reaches all three.
struct MotionDesignerRenderTextShadow
{
    MotionDesignerRenderColor Color;
    double OffsetX = 0.0;
    double OffsetY = 0.0;
    double Blur = 0.0;
    double Spread = 0.0;
};

// A box with its own padding per side. Like the shadow, it serves the text, the whole element and
// character ranges.
struct MotionDesignerRenderTextBounding
{
    MotionDesignerRenderColor Color;
    double PaddingLeft = 0.0;
    double PaddingTop = 0.0;
    double PaddingRight = 0.0;
    double PaddingBottom = 0.0;
    double CornerRadius = 0.0;
};

// Intensity starts at 0, so a glow has no strength until a producer raises it. Padding, Position
// and BlurType are words, not enums: a misspelt one compiles and is not noticed here.
struct MotionDesignerRenderGlow
{
    MotionDesignerRenderColor Color;
    double Size = 0.0;
    double Intensity = 0.0; // 0..1
    double Threshold = 0.0; // 0..1
    double PaddingAmount = 0.0;
    std::wstring Padding = L"Auto";
    std::wstring Position = L"Outer";
    std::wstring BlurType = L"Box";
    bool IgnoreSourceBorder = false;
};

// Restyled characters of a text: RangeLength code units from RangeStart.
struct MotionDesignerRenderTextRangeOverlay
{
    // Needed because a transparent FillColor is both the default and a colour that can be meant;
    // the flag tells the two apart.
    bool HasFill = false;
    MotionDesignerRenderColor FillColor;
    std::vector<MotionDesignerRenderTextStroke> Strokes;
    std::vector<MotionDesignerRenderTextShadow> Shadows;
    std::vector<MotionDesignerRenderTextBounding> Boundings;
    // Start 3 and length 4 restyle units 3 to 6. Where wide characters are UTF-16, as on Windows,
    // an emoji outside the basic plane takes two units, so counting visible characters would shift
    // the range.
    std::uint32_t RangeStart = 0;
    std::uint32_t RangeLength = 0;
};

// One chat message card: the snapshot elements from FirstElementIndex up to, not
// including, EndElementIndex, rendered from a template of CardWidth x CardHeight.
struct MotionDesignerRenderCardRegion
{
    std::uint64_t CardKey = 0;
    std::uint64_t CardReserved = 0;
    std::uint32_t CardWidth = 0;
    std::uint32_t CardHeight = 0;
    // Indexes into the snapshot's Elements, half open: 4 and 9 cover the five elements 4 to 8, and
    // equal values cover none. Inserting or removing an element before a region means shifting
    // both numbers.
    std::uint64_t FirstElementIndex = 0;
    std::uint64_t EndElementIndex = 0;
    std::vector<std::wstring> CardTexts;
};

// One flat record for all kinds rather than a type for each, so fields that do not belong to the
// element's kind simply keep their defaults. It holds many strings and lists, which makes copying
// costly; move elements into a snapshot where possible.
struct MotionDesignerRenderElement
{
    std::wstring Id;
    std::wstring ElementKind; // the document's element kind text, or a producer's own
    // Stands beside the text in ElementKind, and nothing here keeps the two in step. A producer
    // that sets only the text leaves the number at None.
    std::int32_t Kind = MotionDesignerRenderElementKindNone;
    bool Visible = true;
    bool Locked = false;
    bool Selected = false;
    double X = 0.0;
    double Y = 0.0;
    double Width = 1.0;
    double Height = 1.0;
    double RotationDegrees = 0.0;
    std::wstring CompositingMode;
    bool CubeGeometry = false;
    double RotationXDegrees = 0.0;
    double RotationYDegrees = 0.0;
    double ScaleZ = 1.0;
    // Starts at 1, fully opaque, like MaskOpacity and ImageFillOpacity. ReflectionOpacity starts
    // at 0 instead, so a reflection has to be asked for.
    double Opacity = 1.0;
    double CropLeft = 0.0;
    double CropTop = 0.0;
    double CropRight = 0.0;
    double CropBottom = 0.0;
    // The four clip edges default to 0, which could also be a real, empty clip; the flag says
    // whether they are meant.
    bool HasClip = false;
    double ClipLeft = 0.0;
    double ClipTop = 0.0;
    double ClipRight = 0.0;
    double ClipBottom = 0.0;
    std::wstring MaskImagePath;
    double MaskOpacity = 1.0;
    bool MaskInvert = false;
    std::vector<MotionDesignerRenderSkewEffect> SkewEffects;
    double ReflectionSize = 0.0;
    double ReflectionDistance = 0.0;
    double ReflectionOpacity = 0.0;
    double ReflectionFade = 1.0;
    double ReflectionLength = 0.0;
    bool ReflectionFadeEnabled = false;
    double FeatherAmount = 0.0;
    bool TextureFlipHorizontal = false;
    bool TextureFlipVertical = false;
    bool MirrorHorizontal = false;
    bool ReflectionFlipped = false;
    MotionDesignerRenderColor FillColor;
    MotionDesignerRenderColor StrokeColor;
    double StrokeThickness = 0.0;
    // From here to StrokeTrimOffset the fields and defaults match those of
    // MotionDesignerRenderTextStroke. They are separate declarations, so a change to one has to be
    // made in the other too.
    std::wstring StrokeStyle = L"Solid";
    double StrokeSpacing = 0.0;
    std::wstring StrokeDirection = L"Normal";
    double StrokeOffset = 0.0;
    double StrokeTrimStart = 0.0;
    double StrokeTrimEnd = 100.0;
    double StrokeTrimOffset = 0.0;
    double CornerRadiusTopLeft = 0.0;
    double CornerRadiusTopRight = 0.0;
    double CornerRadiusBottomRight = 0.0;
    double CornerRadiusBottomLeft = 0.0;
    bool GradientEnabled = false;
    MotionDesignerRenderColor GradientStartColor;
    MotionDesignerRenderColor GradientEndColor;
    double GradientAngle = 90.0;
    // Gradient positions default to 0 and 1, unlike the stroke trims, which run from 0 to 100.
    // Copying a number from one to the other needs a factor of 100.
    double GradientStartPosition = 0.0;
    double GradientEndPosition = 1.0;
    double GradientOffset = 0.0;
    std::wstring GradientType = L"Linear";
    std::wstring GradientWrap = L"Clamp";
    bool FitToTextEnabled = false;
    std::wstring FitTargetId;
    double FitPaddingLeft = 0.0;
    double FitPaddingTop = 0.0;
    double FitPaddingRight = 0.0;
    double FitPaddingBottom = 0.0;
    double FitOffsetX = 0.0;
    double FitOffsetY = 0.0;
    std::wstring FitSizing = L"Both";
    std::wstring FitAnchor = L"Text";
    bool FitGrowOnly = false;
    bool FitAdjustContents = false;
    std::wstring LayerId;
    double RuntimeOffsetX = 0.0;
    double RuntimeOffsetY = 0.0;
    // Lists, because a text can carry several of each at once; an empty list means none.
    std::vector<MotionDesignerRenderTextStroke> TextStrokes;
    std::vector<MotionDesignerRenderTextShadow> TextShadows;
    std::vector<MotionDesignerRenderTextBounding> TextBoundings;
    std::vector<MotionDesignerRenderTextShadow> Shadows;
    std::vector<MotionDesignerRenderGlow> Glows;
    std::vector<MotionDesignerRenderTextBounding> Boundings;
    std::vector<MotionDesignerRenderTextRangeOverlay> TextRangeOverlays;
    bool RangeOverlayFlag = false;
    std::int32_t RangeOverlayValueA = 0;
    std::int32_t RangeOverlayValueB = 0;
    std::wstring Text;
    std::vector<std::pair<std::uint32_t, std::wstring>> InlineImages; // character position, image reference
    std::wstring FontFamily;
    double FontSize = 14.0;
    std::wstring FontStyle;
    // On the usual font weight scale 400 is regular and 700 bold.
    std::int32_t FontWeight = 400;
    bool Underline = false;
    bool Strikeout = false;
    std::wstring HorizontalAlign = L"Left";
    std::wstring VerticalAlign = L"Top";
    bool WordWrap = true;
    bool VerticalText = false;
    bool RightToLeft = false;
    bool TextFlipHorizontal = false;
    bool TextFlipVertical = false;
    bool IsTicker = false;
    std::wstring TickerDirection = L"Left";
    double TickerGap = 32.0;
    double TickerSpeed = 80.0;
    // A shared pointer, null by default. Copied elements point to the same feed, so a change made
    // through one copy is seen by the others.
    std::shared_ptr<Core::MotionTickerFeed> TickerFeed;
    double TickerDistance = 0.0;
    bool TickerAppend = false;
    bool TickerLoop = true;
    bool TickerPaused = false;
    double TickerElapsedSeconds = 0.0;
    MotionDesignerRenderColor Text3DColor;
    MotionDesignerRenderColor Text3DBevelColor;
    double Text3DAngle = 45.0;
    double Text3DDepth = 0.0;
    double Text3DBevelSize = 0.0;
    double Text3DLightAngle = 315.0;
    // Its default of 70 does not belong to the 0..1 scale that a glow's Intensity uses.
    double Text3DLightIntensity = 70.0;
    std::wstring Text3DShading = L"Depth Fade";
    double Text3DPerspective = 0.0;
    std::wstring VideoSourceId;
    std::wstring ImagePath;
    // Packed into one integer, unlike the other colours here: 0x80FF0000 is red at about half
    // alpha, 128 of 255. The default 0 is transparent black.
    std::uint32_t ImageFilterColor = 0; // 0xAARRGGBB
    bool ImageFilterEnabled = false;
    std::wstring ImageFillSizeMode = L"Stretch";
    bool ImageFillWrapX = false;
    bool ImageFillWrapY = false;
    double TextureOffsetX = 0.0;
    double TextureOffsetY = 0.0;
    double ImageFillScaleX = 1.0;
    double ImageFillScaleY = 1.0;
    double ImageFillOpacity = 1.0;
    bool ImageFlipHorizontal = false;
    bool ImageFlipVertical = false;
    std::uint32_t QrModuleCount = 0;
    std::vector<std::uint8_t> QrModules;
    MotionDesignerRenderColor QrBackgroundColor;
    // Four modules is the clear margin that the QR code standard asks for around a symbol.
    double QrQuietZoneModules = 4.0;
    std::wstring QrModuleStyle = L"Square";
    std::wstring QrFinderStyle = L"Square";
    bool QrCustomStyle = false;
    std::uint8_t QrModuleShape = 0;
    std::uint8_t QrFinderRingShape = 0;
    std::uint8_t QrFinderCenterShape = 0;
    bool QrCustomFinderColors = false;
    MotionDesignerRenderColor QrFinderRingColor;
    MotionDesignerRenderColor QrFinderCenterColor;
    std::vector<std::uint8_t> QrFunctionModules;
    std::wstring QrLogoPath;
    double QrLogoSizePercent = 0.0;
    MotionDesignerRenderColor QrLogoBackgroundColor;
    std::wstring QrLogoShape = L"Rounded";
};

// Everything the renderer gets for one frame. The order of Elements is the paint order, so a later
// element covers an earlier one where they overlap, and sorting the list would change the picture
// as well as break the card regions.
struct MotionDesignerRenderSnapshot
{
    MotionResult Result;
    // A source's own frame index, or the revision of the document the frame was
    // built from, which every change of the document raises.
    std::uint64_t FrameIndex = 0;
    // A snapshot that is never told otherwise describes a 1920 x 1080 canvas, so a producer with
    // another size has to set both fields.
    std::uint32_t CanvasWidth = 1920;
    std::uint32_t CanvasHeight = 1080;
    MotionTemplateAuthoringRenderSettings RenderSettings;
    // Designer frames only: the document's guides flag.
    bool GuidesVisible = false;
    // Designer frames only, the primary selection first.
    std::vector<std::wstring> SelectedNodeIds;
    // Back to front.
    std::vector<MotionDesignerRenderElement> Elements;
    // Each entry names a run of Elements by index, so it is valid only for the list in this same
    // snapshot.
    std::vector<MotionDesignerRenderCardRegion> CardRegions;
    std::vector<Runtime::Av::CameraGridFrameSlot> CameraGridSlots;
    // Chat frames only: "up", "down", "left" or "right", and the gap between cards.
    std::wstring ChatDirection;
    double ChatCardGap = 0.0;
};

} // namespace Orvex::Native::Motion
