#pragma once

#include "FilterParameterAccess.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The built-in visual filters of a source folded into one flat record: which effects are
// active and with which resolved values. The geometry planning and the quad effect
// shader plan read it; the renderer sets the pass controls on the records of its own
// passes. Angles are radians unless stated; "fraction" is a share of width or height.
namespace Orvex::Native::Graphics::FilterComposition
{

inline constexpr double kAutomaticPosition = -1e9;

// Crop true: cut the four edges from the current picture. Crop false: a Width x Height
// window whose top-left corner lies at (Left, Top); a window past the picture pads it.
struct SourceCropPadEffect
{
    bool Crop = true;
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
    double Width = 0.0;
    double Height = 0.0;

    bool operator==(const SourceCropPadEffect&) const = default;
};

// One scale-aspect filter: "none", "base", "WxH" or "W:H", its sampling and undistortion.
struct SourceScaleAspectEffect
{
    std::wstring Resolution = L"none";
    std::uint32_t Sampling = ScaleSamplingBicubic;
    bool Undistort = false;

    bool operator==(const SourceScaleAspectEffect&) const = default;
};

// One scroll filter: speeds in pixels per second, an optional fixed window.
struct SourceScrollEffect
{
    double SpeedX = 0.0;
    double SpeedY = 0.0;
    bool LimitWidth = false;
    bool LimitHeight = false;
    double Width = 100.0;
    double Height = 100.0;
    bool Loop = true;

    bool operator==(const SourceScrollEffect&) const = default;
};

struct SourceFilterEffect
{
    // Colour adjustment (accumulated).
    bool PremultiplyOutputAlpha = false;
    double Opacity = 1.0;
    double Brightness = 0.0;
    double Contrast = 1.0;
    double Saturation = 1.0;
    double Gamma = 1.0;
    double HueShift = 0.0;
    double MultiplyRed = 1.0;
    double MultiplyGreen = 1.0;
    double MultiplyBlue = 1.0;
    double AddRed = 0.0;
    double AddGreen = 0.0;
    double AddBlue = 0.0;

    // Keys.
    bool LumaKeyEnabled = false;
    double LumaMin = 0.0;
    double LumaMax = 1.0;
    double LumaMinSmooth = 0.0;
    double LumaMaxSmooth = 0.0;
    bool ColorKeyEnabled = false;
    bool ChromaKeyMode = false; // the key is "orvex_chroma_key"
    FilterColor KeyColor{0.0, 1.0, 0.0};
    double KeySimilarity = 0.4;
    double KeySmoothness = 0.08;
    double KeySpill = 0.1;

    // Sharpen, fill and blur.
    bool SharpenEnabled = false;
    double SharpenAmount = 0.0;
    double SharpenRadius = 1.0;
    double SharpenThreshold = 0.0;
    bool FillEnabled = false;
    FilterColor FillColor{1.0, 1.0, 1.0};
    double FillOpacity = 1.0;
    bool BlurEnabled = false;
    double BlurRadius = 0.0;
    double BlurOpacity = 1.0;
    std::uint32_t BlurPasses = 1;
    double BlurDirectionX = 1.0; // the direction of one blur pass, set per pass by the renderer
    double BlurDirectionY = 0.0;
    bool BlurCompositeOriginal = false;

    // Recursion and pixel art.
    bool RecursionEnabled = false;
    bool RecursionHistoryAvailable = false;
    std::uint32_t RecursionDelayMilliseconds = 1;
    double RecursionOffsetX = 0.0; // pixels
    double RecursionOffsetY = 0.0;
    double RecursionScaleX = 1.0;
    double RecursionScaleY = 1.0;
    double RecursionRotation = 0.0;
    double RecursionAlpha = 1.0;
    bool RecursionInversed = false;
    std::uint32_t RecursionResetTrigger = 0; // 0 none, 1 show, 2 hide, 3 activate, 4 deactivate, 5 enable
    bool PixelArtEnabled = false;
    std::uint32_t PixelArtDownscales = 0;
    double PixelArtDitherSpread = 0.0;
    std::uint32_t PixelArtBayerLevel = 0;
    std::uint32_t PixelArtRedCount = 16;
    std::uint32_t PixelArtGreenCount = 16;
    std::uint32_t PixelArtBlueCount = 16;

    // Projection, virtual set and 3D effect.
    bool ProjectionEnabled = false;
    bool VirtualSetHasMap = false;
    bool VirtualSetEnabled = false;
    double AssetX = 0.0;
    double AssetY = 0.0;
    double AssetZoomX = 1.0;
    double AssetZoomY = 1.0;
    double AssetRotationX = 0.0;
    double AssetRotationY = 0.0;
    double AssetRotationZ = 0.0;
    double AssetCropLeft = 0.0; // edges as fractions
    double AssetCropTop = 0.0;
    double AssetCropRight = 1.0;
    double AssetCropBottom = 1.0;
    double LayerCropLeft = 0.0;
    double LayerCropTop = 0.0;
    double LayerCropRight = 1.0;
    double LayerCropBottom = 1.0;
    bool AssetTransformActive = false;
    // M00, M01, M02, M10, M11, M12: texture coordinates of the drawn frame to the source.
    std::array<double, 6> DynamicMotionTransform{};
    bool DynamicMotionTransformActive = false;
    std::uint32_t Effect3dMode = 0; // 0 perspective, 1 orthographic
    double Effect3dFieldOfView = 3.14159265358979323846 / 2.0;
    double Effect3dRotationX = 0.0;
    double Effect3dRotationY = 0.0;
    double Effect3dRotationZ = 0.0;
    double Effect3dPositionX = 0.0;
    double Effect3dPositionY = 0.0;
    double Effect3dPositionZ = 0.0;
    double Effect3dScaleX = 1.0;
    double Effect3dScaleY = 1.0;
    double Effect3dShearX = 0.0;
    double Effect3dShearY = 0.0;
    bool FreezeCompositeEnabled = false;
    bool FreezeMask = false;
    double FreezeMaskLeft = 0.0; // fractions
    double FreezeMaskRight = 0.0;
    double FreezeMaskTop = 0.0;
    double FreezeMaskBottom = 0.0;

    // Composite blur.
    bool CompositeBlurEnabled = false;
    std::uint32_t CompositeBlurAlgorithm = 1; // 1 Gaussian, 2 box, 3 dual Kawase, 4 pixelate, 5 temporal
    std::uint32_t CompositeBlurType = 1;
    std::uint32_t CompositePixelateType = 0;
    double CompositeBlurRadius = 10.0;
    std::uint32_t CompositeBlurPasses = 1;
    double CompositeKawasePasses = 10.0;
    double CompositeBlurAngle = 0.0;
    double CompositeCenterX = 0.0;
    double CompositeCenterY = 0.0;
    double CompositeInactiveRadius = 0.0;
    double TiltShiftCenter = 0.0;
    double TiltShiftWidth = 0.0;
    double TiltShiftAngle = 0.0;
    double TemporalCurrentWeight = 0.95;
    double TemporalClearThreshold = 0.05;
    double PixelateSmoothing = 0.0;
    double PixelateOriginX = 0.0;
    double PixelateOriginY = 0.0;
    double PixelateRotation = 0.0;
    bool PixelateAnimate = false;
    double PixelateTime = 0.0;
    double PixelateAnimationSpeed = 0.5;
    std::wstring VectorSourceId;
    std::uint32_t VectorBlurChannel = 0;
    std::uint32_t VectorGradientType = 0;
    double VectorBlurAmount = 0.0;
    double VectorBlurSmoothing = 0.0;
    std::wstring BackgroundSourceId;
    std::uint32_t EffectMaskKind = 0; // 0 none, 1 crop frame, 2 rectangle, 3 circle, 4 source, 5 image file
    std::wstring EffectMaskSourceId;
    std::wstring EffectMaskFile;
    std::uint32_t EffectMaskChannelList = 0;
    std::array<double, 4> EffectMaskChannelWeights{0.0, 0.0, 0.0, 1.0};
    double EffectMaskMultiplier = 1.0;
    bool EffectMaskInvert = false;
    double EffectMaskCropTop = 0.2;
    double EffectMaskCropBottom = 0.2;
    double EffectMaskCropLeft = 0.2;
    double EffectMaskCropRight = 0.2;
    double EffectMaskCropCornerRadius = 0.0;
    double EffectMaskCropFeathering = 0.0;
    bool EffectMaskCropInvert = false;
    double EffectMaskCircleCenterX = 0.5;
    double EffectMaskCircleCenterY = 0.5;
    double EffectMaskCircleRadius = 0.4;
    double EffectMaskCircleFeathering = 0.0;
    bool EffectMaskCircleInvert = false;
    double EffectMaskRectCenterX = 0.5;
    double EffectMaskRectCenterY = 0.5;
    double EffectMaskRectWidth = 0.5;
    double EffectMaskRectHeight = 0.5;
    double EffectMaskRectCornerRadius = 0.0;
    double EffectMaskRectFeathering = 0.0;
    bool EffectMaskRectInvert = false;
    std::uint32_t CompositeBlurPassMode = 0; // renderer only: which pass of the blur is drawn
    double CompositeBlurMixRatio = 0.0;
    bool CompositeBlurUsesAuxiliary = false;
    bool CompositeBlurUsesField = false;

    // Border, shadow, glow and the shared outline values.
    bool BorderEnabled = false;
    double BorderThickness = 0.0;
    double BorderOpacity = 1.0;
    FilterColor BorderColor{1.0, 1.0, 1.0};
    bool ShadowEnabled = false;
    double ShadowOffsetX = 0.0;
    double ShadowOffsetY = 0.0;
    double ShadowBlurRadius = 0.0;
    double ShadowOpacity = 1.0;
    FilterColor ShadowColor{0.0, 0.0, 0.0};
    bool GlowEnabled = false;
    double GlowRadius = 0.0;
    double GlowIntensity = 0.0;
    FilterColor GlowColor{1.0, 1.0, 1.0};
    double OutlinePosition = 1.0;
    bool OutlineIgnoreSourceBorder = false;
    double OutlinePaddingMode = 0.0; // above 0.5 the geometry pads for the border, glow or shadow
    double OutlinePaddingAmount = 0.0;
    double OutlineBlurType = 1.0;
    double OutlineThresholdInner = 0.0;
    double OutlineThresholdOuter = 1.0; // alpha above which a pixel is inside the silhouette
    double OutlineFillType = 1.0;

    // Strings, stroke and contour values, auxiliary pass controls.
    std::wstring AuxiliaryText;
    std::wstring MaskSourceId;
    bool StrokeFillZeroOffset = true;
    double StrokeOffset = 0.0;
    double ContourSpacing = 10.0;
    double ContourSpacingPower = 1.0;
    double ContourOffset = 0.0;
    double ContourFalloffStart = 0.0;
    double ContourFalloffEnd = 2000.0;
    // Renderer only: 1 distance seed, 2 distance step, 3 alpha threshold, 4 Kawase down,
    // 5 Kawase up, 6 Kawase residual mix, 7 triangular blur.
    std::uint32_t AuxiliaryPassMode = 0;
    double AuxiliaryPassValue = 0.0;
    bool AuxiliarySeedTransparent = false;
    bool AuxiliaryUsesField = false;

    // Ordered effect lists, one entry per filter in chain order.
    std::vector<SourceCropPadEffect> CropPadEffects;
    std::vector<SourceScaleAspectEffect> ScaleAspectEffects;
    std::vector<SourceScrollEffect> ScrollEffects;

    // Lookup table and image mask.
    std::wstring LutFile;
    double LutMix = 0.0;
    std::wstring MaskFile; // image mask, advanced mask image or virtual set map: last writer wins
    std::uint32_t MaskBlendMode = 0;
    double MaskOpacity = 1.0;
    FilterColor MaskColor{1.0, 1.0, 1.0};
    bool MaskStretch = true;
    bool MaskInvert = false;
    double MaskFeather = 0.0; // pixels

    // Advanced mask.
    bool AdvancedMaskEnabled = false;
    std::uint32_t AdvancedMaskEffect = 1; // 1 alpha mask, 2 adjustment mask
    std::uint32_t AdvancedMaskType = 1;
    std::uint32_t ShapeType = 1; // 1 rectangle, 2 circle, 3 ellipse, 4 polygon, 5 star, 6 heart, 7 superformula
    std::uint32_t SourceMaskProperties = 1;
    std::uint32_t SourceMaskCompression = 1;
    std::uint32_t SourceMaskScalingType = 0; // 0 stretch, 1 manual
    bool ShowMatte = false;
    bool ShapeInvert = false;
    bool ShapeFrameCheck = false;
    bool GradientInvert = false;
    bool SourceInvert = false;
    bool AdjustBrightness = false;
    bool AdjustContrast = false;
    bool AdjustSaturation = false;
    bool AdjustHueShift = false;
    bool SuperKey = false;
    double SourceZoom = 1.0;
    double ShapeCenterX = kAutomaticPosition;
    double ShapeCenterY = kAutomaticPosition;
    double ShapeRotation = 0.0;
    double ShapeFeatherAmount = 0.0;
    std::uint32_t ShapeFeatherType = 1; // 1 none, 2 inner, 3 middle, 4 outer
    double RectangleWidth = 800.0;
    double RectangleHeight = 600.0;
    double RectangleCornerRadius = 0.0;
    double CircleRadius = 400.0;
    double EllipseA = 800.0;
    double EllipseB = 600.0;
    double PolygonSides = 6.0;
    double PolygonCornerRadius = 0.0;
    double StarPoints = 5.0;
    double StarOuterRadius = 400.0;
    double StarInnerRadius = 50.0;
    double StarCornerRadius = 0.0;
    double HeartSize = 800.0;
    double SuperMode = 1.0; // 1 squircle, 2 superellipse, 3 superformula
    double SquircleSize = 800.0;
    double SquircleCurvature = 3.0;
    double SuperEllipseWidth = 800.0;
    double SuperEllipseHeight = 600.0;
    double SuperEllipseCurvature = 4.0;
    double SuperShapeWidth = 0.5;
    double SuperShapeHeight = 1.9;
    double SuperShapeM = 16.0;
    double SuperShapeN1 = 0.5;
    double SuperShapeN2 = 0.5;
    double SuperShapeN3 = 16.0;
    double GradientWidth = 500.0;
    double GradientPosition = kAutomaticPosition;
    double GradientRotation = 0.0;
    bool GradientDebug = false;
    double MaskFeatherSize = 0.0;
    double SourceFilterMultiplier = 1.0;
    double SourceFilterRed = 0.0;
    double SourceFilterGreen = 0.0;
    double SourceFilterBlue = 0.0;
    double SourceFilterAlpha = 1.0;
    double SourceThreshold = 0.5;
    double SourceRangeMin = 0.0;
    double SourceRangeMax = 1.0;
    double SourceMaskScale = 1.0;
    double SourceMaskWidth = -1.0; // -1: natural size
    double SourceMaskHeight = -1.0;
    double SourceMaskPositionX = 0.0;
    double SourceMaskPositionY = 0.0;
    double SourceMaskOffsetX = 0.0;
    double SourceMaskOffsetY = 0.0;
    double SourceMaskRotation = 0.0;
    double SourceMaskScaleBy = 0.0; // 0 percent, 1 width, 2 height, 3 both
    double SourceMaskAlignment = 0.0; // nine anchors row by row, 0 top left .. 8 bottom right
    double SourceMaskBoundaryHorizontal = 0.0; // 0 transparent, 1 extend, 2 tile, 3 mirror
    double SourceMaskBoundaryVertical = 0.0;
    double MinBrightness = 0.0;
    double MaxBrightness = 0.2;
    double MinContrast = 0.0;
    double MaxContrast = 1.0;
    double MinSaturation = 0.0;
    double MaxSaturation = 4.0;
    double MinHueShift = -180.0; // degrees
    double MaxHueShift = 180.0;
    FilterColor AdvancedKeyColor{0.157, 0.475, 0.353};
    double AdvancedKeySimilarity = 0.065;
    double AdvancedKeySmoothness = 0.035;
    double AdvancedKeySpillReduction = 0.04;
    double AdvancedKeyOpacity = 1.0;
    double AdvancedKeyContrast = 1.0;
    double AdvancedKeyBrightness = 0.0;
    double AdvancedKeyGamma = 1.0;
    double SuperKeyK = 1.0;
    double SuperKeyK2 = 1.5;
    double SuperKeyVeil = 0.1;
};

// The enabled nodes of the source folded in chain order (Order, then Id); a null source
// gives the default record.
SourceFilterEffect BuildSourceFilterEffect(const SceneRenderSource* source);

// Folds one node into the record by its filter id; an id of no built-in filter changes nothing.
void ApplySourceFilterEffect(const SceneRenderFilterNode& node, SourceFilterEffect& effect);

} // namespace Orvex::Native::Graphics::FilterComposition
