/*
 * Translates the settings of five filters into fields of a shared SourceFilterEffect. Each
 * function reads its node's parameters, applies defaults and limits, and converts degrees to
 * radians and percentages to fractions where the effect needs them. The functions keep no state of
 * their own, but some write the same fields: VirtualSetProjection and Effect3d both set
 * ProjectionEnabled and the X and Y rotations. The order in which filters are applied therefore
 * decides which values remain.
 */
#include "BuiltInFilterEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Recursion, pixel art, virtual set projection, 3D effect and the freeze mask: filters
// that change geometry or time. Only their parameters are resolved here; every field is
// overwritten, so the last filter of each kind wins.
namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
{

namespace
{

// The magnitude within 0.000001..1000 with the sign kept (-0 stays negative).
double SignedZoom(double zoom) noexcept
{
    // The lower limit keeps a zoom from being zero: 0 becomes 0.000001 and -0 becomes -0.000001. A
    // zoom of -5000 becomes -1000, so the mirroring expressed by the sign survives the clamp.
    const double magnitude = ClampParameter(std::abs(zoom), 0.000001, 1000.0);
    return std::signbit(zoom) ? -magnitude : magnitude;
}

} // namespace

void Recursion(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.RecursionEnabled = true;
    effect.RecursionDelayMilliseconds = NearestCount(Number(node, L"delay_ms", 1.0, 1.0, 1000.0));
    effect.RecursionOffsetX = Number(node, L"offset_x", 0.0, -1000.0, 1000.0);
    effect.RecursionOffsetY = Number(node, L"offset_y", 0.0, -1000.0, 1000.0);
    // The scale limits exclude zero and negative values, unlike the asset zoom of the virtual set,
    // which may be negative.
    effect.RecursionScaleX = Number(node, L"scale_x", 1.0, 0.01, 10.0);
    effect.RecursionScaleY = Number(node, L"scale_y", 1.0, 0.01, 10.0);
    effect.RecursionRotation = Number(node, L"rotation", 0.0, -360.0, 360.0) * kDegreesToRadians;
    effect.RecursionAlpha = Number(node, L"alpha", 1.0, 0.001, 1.0);
    effect.RecursionInversed = BooleanParameter(node, L"inversed", false);
    // Values above 5 are reduced to 5, so 9 selects the same trigger as 5. The unsigned suffix
    // matters because std::min needs both arguments to have one type.
    effect.RecursionResetTrigger = std::min(EnumParameter(node, L"reset_trigger", 0), 5u);
}

void PixelArt(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.PixelArtEnabled = true;
    effect.PixelArtDownscales = NearestCount(Number(node, L"downscales", 0.0, 0.0, 8.0));
    effect.PixelArtDitherSpread = Number(node, L"ditherspread", 0.0, 0.0, 1.0);
    effect.PixelArtBayerLevel = NearestCount(Number(node, L"bayerlevel", 0.0, 0.0, 2.0));
    // The default of 16 is also the upper limit, so these settings can only lower the number of
    // levels per channel.
    effect.PixelArtRedCount = NearestCount(Number(node, L"redcount", 16.0, 1.0, 16.0));
    effect.PixelArtGreenCount = NearestCount(Number(node, L"greencount", 16.0, 1.0, 16.0));
    effect.PixelArtBlueCount = NearestCount(Number(node, L"bluecount", 16.0, 1.0, 16.0));
}

void VirtualSetProjection(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.VirtualSetEnabled = true;
    // The map image shares the mask file with the image masks.
    effect.MaskFile = TextParameter(node, L"mapAsset", {});
    // Has to follow the assignment of MaskFile, since it tests the value just stored.
    effect.VirtualSetHasMap = !effect.MaskFile.empty();
    effect.Effect3dRotationX = NumberParameter(node, L"rot_x", 0.0) * kDegreesToRadians;
    effect.Effect3dRotationY = NumberParameter(node, L"rot_y", 0.0) * kDegreesToRadians;
    // The exact comparison works because zero degrees convert to exactly zero radians. Any other
    // angle, however small, normally turns the projection on.
    effect.ProjectionEnabled = effect.Effect3dRotationX != 0.0 || effect.Effect3dRotationY != 0.0;
    effect.AssetX = NumberParameter(node, L"asset_x", 0.0);
    effect.AssetY = NumberParameter(node, L"asset_y", 0.0);
    effect.AssetZoomX = SignedZoom(NumberParameter(node, L"asset_zoom_x", 1.0));
    effect.AssetZoomY = SignedZoom(NumberParameter(node, L"asset_zoom_y", 1.0));
    effect.AssetRotationX = NumberParameter(node, L"asset_rot_x", 0.0) * kDegreesToRadians;
    effect.AssetRotationY = NumberParameter(node, L"asset_rot_y", 0.0) * kDegreesToRadians;
    // Only the Z rotation changes sign: 90 degrees are stored as about -1.5708. A setting of 0
    // gives -0.0, which still equals 0.0 in the identity test below.
    effect.AssetRotationZ = -NumberParameter(node, L"asset_rot_z", 0.0) * kDegreesToRadians;
    // Edge positions: right and bottom are where the kept part ends.
    effect.LayerCropLeft = Number(node, L"layer_crop_left", 0.0, 0.0, 1.0);
    effect.LayerCropTop = Number(node, L"layer_crop_top", 0.0, 0.0, 1.0);
    effect.LayerCropRight = Number(node, L"layer_crop_right", 1.0, 0.0, 1.0);
    effect.LayerCropBottom = Number(node, L"layer_crop_bottom", 1.0, 0.0, 1.0);
    // The defaults 0, 0, 1, 1 keep the whole asset. Left 0.25 with right 0.75 keeps the middle
    // half of its width.
    effect.AssetCropLeft = Number(node, L"asset_crop_left", 0.0, 0.0, 1.0);
    effect.AssetCropTop = Number(node, L"asset_crop_top", 0.0, 0.0, 1.0);
    effect.AssetCropRight = Number(node, L"asset_crop_right", 1.0, 0.0, 1.0);
    effect.AssetCropBottom = Number(node, L"asset_crop_bottom", 1.0, 0.0, 1.0);
    // Compares the resolved values, after limits and conversion, with the neutral ones. A zoom of
    // -1 is not neutral, because it mirrors. The layer crop is left out, so cropping the layer
    // alone does not activate the asset transform.
    const bool identity = effect.AssetX == 0.0 && effect.AssetY == 0.0 && effect.AssetZoomX == 1.0 &&
                          effect.AssetZoomY == 1.0 && effect.AssetRotationX == 0.0 && effect.AssetRotationY == 0.0 &&
                          effect.AssetRotationZ == 0.0 && effect.AssetCropLeft == 0.0 && effect.AssetCropTop == 0.0 &&
                          effect.AssetCropRight == 1.0 && effect.AssetCropBottom == 1.0;
    effect.AssetTransformActive = !identity;
}

void Effect3d(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.ProjectionEnabled = true;
    // Any nonzero mode is stored as 1.
    effect.Effect3dMode = EnumParameter(node, L"mode", 0) != 0 ? 1 : 0;
    // The field of view is at least 0.1 degrees, and from 180 upwards it is stored as exactly pi.
    // The default of 90 gives about 1.5708.
    const double fieldOfView = std::max(NumberParameter(node, L"fov", 90.0), 0.1);
    effect.Effect3dFieldOfView = fieldOfView >= 180.0 ? std::numbers::pi : fieldOfView * kDegreesToRadians;
    effect.Effect3dRotationX = Number(node, L"rot_x", 0.0, -180.0, 180.0) * kDegreesToRadians;
    effect.Effect3dRotationY = Number(node, L"rot_y", 0.0, -180.0, 180.0) * kDegreesToRadians;
    effect.Effect3dRotationZ = Number(node, L"rot_z", 0.0, -180.0, 180.0) * kDegreesToRadians;
    effect.Effect3dPositionX = Number(node, L"pos_x", 0.0, -100000.0, 100000.0);
    effect.Effect3dPositionY = Number(node, L"pos_y", 0.0, -100000.0, 100000.0);
    effect.Effect3dPositionZ = Number(node, L"pos_z", 0.0, -100000.0, 100000.0);
    // Scale and shear arrive as percentages: a scale of 100 becomes 1.0, and the shear range of
    // -200 to 200 becomes -2 to 2.
    effect.Effect3dScaleX = Number(node, L"scale_x", 100.0, 0.0, 10000.0) / 100.0;
    effect.Effect3dScaleY = Number(node, L"scale_y", 100.0, 0.0, 10000.0) / 100.0;
    effect.Effect3dShearX = Number(node, L"shear_x", 0.0, -200.0, 200.0) / 100.0;
    effect.Effect3dShearY = Number(node, L"shear_y", 0.0, -200.0, 200.0) / 100.0;
}

void FreezeMask(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    // Duration, refresh and actions belong to the freeze runtime, not to the effect.
    effect.FreezeMask = BooleanParameter(node, L"mask", false);
    // The division comes before the clamp, so 25 becomes 0.25, 150 becomes 1 and -5 becomes 0. All
    // four sides default to 0, unlike the crop edges above, and are stored even when the mask is
    // off.
    effect.FreezeMaskLeft = ClampParameter(NumberParameter(node, L"mask_left", 0.0) / 100.0, 0.0, 1.0);
    effect.FreezeMaskRight = ClampParameter(NumberParameter(node, L"mask_right", 0.0) / 100.0, 0.0, 1.0);
    effect.FreezeMaskTop = ClampParameter(NumberParameter(node, L"mask_top", 0.0) / 100.0, 0.0, 1.0);
    effect.FreezeMaskBottom = ClampParameter(NumberParameter(node, L"mask_bottom", 0.0) / 100.0, 0.0, 1.0);
}

} // namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
