/*
 * Checks that the constant structs filled in by C++ have the same byte layout as the uniform
 * blocks compiled into the embedded SPIR-V shaders. Contracts builds a table tying a shader and
 * binding to the offsets and sizes the C++ compiler gives the matching struct. The first test
 * walks that table and compares each row with what ReflectUniformBlock reads from the shader. The
 * second goes the other way, from the shader catalog back to the table, so a block with no row is
 * reported. The third edits a copy of a module to show that the reflected offsets really come from
 * its words.
 */
#include "runtime/graphics/PipelineLibrary.h"
#include "runtime/graphics/TransitionShaderConstants.h"
#include "runtime/graphics/composition/DrawingToolStateMachine.h"
#include "runtime/graphics/composition/MultiviewMonitors.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerImageEffectConstants.h"
#include "runtime/graphics/composition/GeneratedColorSources.h"
#include "runtime/graphics/composition/ShaderTransitionPass.h"
#include "runtime/graphics/composition/QuadEffectConstants.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "tests/graphics/support/SpirvBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::ReflectUniformBlock;

// A C++ member as the shader must see it: its offset and size.
struct Member
{
    // Counted in bytes from the start of the whole C++ struct, even when the uploaded block begins
    // further in. The comparison subtracts the contract's base, so entries must not do that
    // themselves.
    std::size_t offset;
    // Size of the complete member in bytes. An array is one member here, so a float[4] is 16, not
    // four entries of 4.
    std::size_t size;
};

// Takes both numbers from one member name, so an offset can't be paired with the size of a
// different field. ORVEX_MEMBER(ColorBlock, color) gives Member{0, 16} and
// ORVEX_MEMBER(OpacityBlock, opacity) gives Member{0, 4}. The Struct argument may be a local
// alias, which is why the lists below can use single letters. Renaming or removing a field stops
// the list from compiling, but adding one does not, so a new field has to be added to its list by
// hand.
#define ORVEX_MEMBER(Struct, name) Member{offsetof(Struct, name), sizeof(Struct::name)}

// One row of the table: a shader, the binding its block sits at, and the layout that block must
// have. Rows are written as positional braces, so the order of these fields is part of how the
// table is read, and a new field belongs at the end with a default. Most rows stop after the
// members and get a base of 0. A shader with blocks at two bindings needs two rows, because a row
// describes exactly one block.
struct BlockContract
{
    // Catalog id, looked up with FindShader in the first test and compared with the entry's id in
    // the second.
    std::uint32_t shader;
    // 3 for fragment buffer index 0, 4 for index 1.
    std::uint32_t binding;
    // Byte size the reflected block must report. It covers only the uploaded part, so a row with a
    // nonzero base must leave out the bytes in front of it.
    std::size_t size;
    // Listed in the shader's own member order, since entry i is compared with reflected member i.
    // Padding and reserved members are included, because the two counts must be equal.
    std::vector<Member> members;
    // Where the block starts in the C++ struct (members before it are not uploaded).
    std::size_t base = 0;
};

struct OpacityBlock
{
    // Lands at offset 0 with size 4, which is the whole block.
    float opacity;
};
// Layout for a block made of one four-component color, 16 bytes in all. It is paired with
// kSolidColorPixelShader in the table.
struct ColorBlock
{
    // Kept as one array so that it matches a single 16-byte shader member. Four separate floats
    // would have the same bytes but give four entries, and the member count check would fail.
    float color[4];
};

// Builds the member list for QuadEffectConstants once, because two rows of the table,
// kTexturedEffectPixelShader and kPointwiseTexturedPixelShader, expect the identical block. Both
// shaders therefore have to declare every member listed here, in this order, even those they have
// no use for. A field added to the struct must be added to both shaders and to this list in the
// same change, otherwise either the block size or the member count stops matching.
std::vector<Member> QuadEffectMembers()
{
    using Q = QuadEffectConstants;
    // The order is that of the block and not one of theme, so do not regroup it. For example,
    // maskTextureWidth and maskTextureHeight are separated by the scale members, starCornerRadius
    // follows the lut group, and maskBoundaryVertical sits between scrollLoop and scrollPadding1.
    // Moving an entry here does not move the field: it only pairs that field's offset with a
    // different shader member, and the offset checks then fail for the entries that shifted. The
    // padding entries stay because the shader block declares them as members too.
    return {
        ORVEX_MEMBER(Q, opacity), ORVEX_MEMBER(Q, brightness), ORVEX_MEMBER(Q, contrast),
        ORVEX_MEMBER(Q, saturation), ORVEX_MEMBER(Q, gamma), ORVEX_MEMBER(Q, hueRadians),
        ORVEX_MEMBER(Q, colorMultiplyR), ORVEX_MEMBER(Q, colorMultiplyG), ORVEX_MEMBER(Q, colorMultiplyB),
        ORVEX_MEMBER(Q, colorAddR), ORVEX_MEMBER(Q, colorAddG), ORVEX_MEMBER(Q, colorAddB),
        ORVEX_MEMBER(Q, lumaKeyEnabled), ORVEX_MEMBER(Q, lumaMin), ORVEX_MEMBER(Q, lumaMax),
        ORVEX_MEMBER(Q, lumaMinSmooth), ORVEX_MEMBER(Q, lumaMaxSmooth), ORVEX_MEMBER(Q, colorKeyEnabled),
        ORVEX_MEMBER(Q, keyColorR), ORVEX_MEMBER(Q, keyColorG), ORVEX_MEMBER(Q, keyColorB),
        ORVEX_MEMBER(Q, keySimilarity), ORVEX_MEMBER(Q, keySmoothness), ORVEX_MEMBER(Q, keySpill),
        ORVEX_MEMBER(Q, sharpenEnabled), ORVEX_MEMBER(Q, sharpness), ORVEX_MEMBER(Q, sharpenRadius),
        ORVEX_MEMBER(Q, sharpenThreshold), ORVEX_MEMBER(Q, texelWidth), ORVEX_MEMBER(Q, texelHeight),
        ORVEX_MEMBER(Q, fillEnabled), ORVEX_MEMBER(Q, fillR), ORVEX_MEMBER(Q, fillG), ORVEX_MEMBER(Q, fillB),
        ORVEX_MEMBER(Q, fillOpacity), ORVEX_MEMBER(Q, blurEnabled), ORVEX_MEMBER(Q, blurTexelWidth),
        ORVEX_MEMBER(Q, blurTexelHeight), ORVEX_MEMBER(Q, blurOpacity), ORVEX_MEMBER(Q, maskEnabled),
        ORVEX_MEMBER(Q, maskBlendMode), ORVEX_MEMBER(Q, maskOpacity), ORVEX_MEMBER(Q, maskInvert),
        ORVEX_MEMBER(Q, maskFeather), ORVEX_MEMBER(Q, maskColorR), ORVEX_MEMBER(Q, maskColorG),
        ORVEX_MEMBER(Q, maskColorB), ORVEX_MEMBER(Q, maskUvMulX), ORVEX_MEMBER(Q, maskUvMulY),
        ORVEX_MEMBER(Q, maskUvAddX), ORVEX_MEMBER(Q, maskUvAddY), ORVEX_MEMBER(Q, advancedMaskEnabled),
        ORVEX_MEMBER(Q, advancedMaskEffect), ORVEX_MEMBER(Q, advancedMaskType), ORVEX_MEMBER(Q, advancedShowMatte),
        ORVEX_MEMBER(Q, advancedShapeType), ORVEX_MEMBER(Q, shapeInvert), ORVEX_MEMBER(Q, shapeFrameCheck),
        ORVEX_MEMBER(Q, sourceZoom), ORVEX_MEMBER(Q, shapeCenterX), ORVEX_MEMBER(Q, shapeCenterY),
        ORVEX_MEMBER(Q, shapeRotationRadians), ORVEX_MEMBER(Q, shapeFeatherAmount), ORVEX_MEMBER(Q, rectangleWidth),
        ORVEX_MEMBER(Q, rectangleHeight), ORVEX_MEMBER(Q, rectangleCornerRadius), ORVEX_MEMBER(Q, circleRadius),
        ORVEX_MEMBER(Q, ellipseWidth), ORVEX_MEMBER(Q, ellipseHeight), ORVEX_MEMBER(Q, polygonSides),
        ORVEX_MEMBER(Q, shapeCornerRadius), ORVEX_MEMBER(Q, starPoints), ORVEX_MEMBER(Q, starOuterRadius),
        ORVEX_MEMBER(Q, starInnerRadius), ORVEX_MEMBER(Q, heartSize), ORVEX_MEMBER(Q, superMode),
        ORVEX_MEMBER(Q, superSquircleSize), ORVEX_MEMBER(Q, superSquircleCurvature),
        ORVEX_MEMBER(Q, superEllipseWidth), ORVEX_MEMBER(Q, superEllipseHeight),
        ORVEX_MEMBER(Q, superEllipseCurvature), ORVEX_MEMBER(Q, superWidth), ORVEX_MEMBER(Q, superHeight),
        ORVEX_MEMBER(Q, superM), ORVEX_MEMBER(Q, superN1), ORVEX_MEMBER(Q, superN2), ORVEX_MEMBER(Q, superN3),
        ORVEX_MEMBER(Q, gradientWidth), ORVEX_MEMBER(Q, gradientPosition), ORVEX_MEMBER(Q, gradientRotationRadians),
        ORVEX_MEMBER(Q, gradientInvert), ORVEX_MEMBER(Q, featherSize), ORVEX_MEMBER(Q, imageChannel),
        ORVEX_MEMBER(Q, imageCompression), ORVEX_MEMBER(Q, imageInvert), ORVEX_MEMBER(Q, imageMultiplier),
        ORVEX_MEMBER(Q, imageRed), ORVEX_MEMBER(Q, imageGreen), ORVEX_MEMBER(Q, imageBlue),
        ORVEX_MEMBER(Q, imageAlpha), ORVEX_MEMBER(Q, threshold), ORVEX_MEMBER(Q, rangeMin),
        ORVEX_MEMBER(Q, rangeMax), ORVEX_MEMBER(Q, imageScalingType), ORVEX_MEMBER(Q, maskSourceScalePercent),
        ORVEX_MEMBER(Q, maskSourceMaskWidth), ORVEX_MEMBER(Q, maskSourceMaskHeight),
        ORVEX_MEMBER(Q, maskSourceRotationRadians), ORVEX_MEMBER(Q, maskSourcePositionX),
        ORVEX_MEMBER(Q, maskSourcePositionY), ORVEX_MEMBER(Q, maskSourceOffsetX), ORVEX_MEMBER(Q, maskSourceOffsetY),
        ORVEX_MEMBER(Q, maskSourceScaleBy), ORVEX_MEMBER(Q, advancedKeySuperMode),
        ORVEX_MEMBER(Q, advancedKeyOpacity), ORVEX_MEMBER(Q, advancedKeyContrast), ORVEX_MEMBER(Q, advancedKeyGamma),
        ORVEX_MEMBER(Q, advancedKeyColorR), ORVEX_MEMBER(Q, advancedKeyColorG), ORVEX_MEMBER(Q, advancedKeyColorB),
        ORVEX_MEMBER(Q, advancedKeyBrightness), ORVEX_MEMBER(Q, advancedKeySimilarity),
        ORVEX_MEMBER(Q, advancedKeySmoothness), ORVEX_MEMBER(Q, advancedKeySpill), ORVEX_MEMBER(Q, superKeyK),
        ORVEX_MEMBER(Q, superKeyK2), ORVEX_MEMBER(Q, superKeyVeil), ORVEX_MEMBER(Q, adjustBrightness),
        ORVEX_MEMBER(Q, minBrightness), ORVEX_MEMBER(Q, maxBrightness), ORVEX_MEMBER(Q, adjustContrast),
        ORVEX_MEMBER(Q, minContrast), ORVEX_MEMBER(Q, maxContrast), ORVEX_MEMBER(Q, adjustSaturation),
        ORVEX_MEMBER(Q, minSaturation), ORVEX_MEMBER(Q, maxSaturation), ORVEX_MEMBER(Q, adjustHue),
        ORVEX_MEMBER(Q, minHueShift), ORVEX_MEMBER(Q, maxHueShift), ORVEX_MEMBER(Q, sourceUvBorderZero),
        ORVEX_MEMBER(Q, sourceUvMinX), ORVEX_MEMBER(Q, sourceUvMinY), ORVEX_MEMBER(Q, sourceUvMaxX),
        ORVEX_MEMBER(Q, sourceUvMaxY), ORVEX_MEMBER(Q, lutEnabled), ORVEX_MEMBER(Q, lutAmount),
        ORVEX_MEMBER(Q, lutWidth), ORVEX_MEMBER(Q, lutHeight), ORVEX_MEMBER(Q, lutMacroWidth),
        ORVEX_MEMBER(Q, lutMacroHeight), ORVEX_MEMBER(Q, lutSize), ORVEX_MEMBER(Q, lutInputLinear),
        ORVEX_MEMBER(Q, starCornerRadius), ORVEX_MEMBER(Q, gradientDebug), ORVEX_MEMBER(Q, maskTextureWidth),
        ORVEX_MEMBER(Q, scaleSamplingMode), ORVEX_MEMBER(Q, scaleUndistortEnabled),
        ORVEX_MEMBER(Q, scaleUndistortFactor), ORVEX_MEMBER(Q, scaleOutputWidth), ORVEX_MEMBER(Q, scaleOutputHeight),
        ORVEX_MEMBER(Q, maskTextureHeight), ORVEX_MEMBER(Q, maskSourceAlignment),
        ORVEX_MEMBER(Q, maskBoundaryHorizontal), ORVEX_MEMBER(Q, scrollEnabled), ORVEX_MEMBER(Q, scrollOffsetX),
        ORVEX_MEMBER(Q, scrollOffsetY), ORVEX_MEMBER(Q, scrollMulX), ORVEX_MEMBER(Q, scrollMulY),
        ORVEX_MEMBER(Q, scrollLoop), ORVEX_MEMBER(Q, maskBoundaryVertical), ORVEX_MEMBER(Q, scrollPadding1),
        ORVEX_MEMBER(Q, borderEnabled), ORVEX_MEMBER(Q, borderWidth), ORVEX_MEMBER(Q, borderOpacity),
        ORVEX_MEMBER(Q, borderR), ORVEX_MEMBER(Q, borderG), ORVEX_MEMBER(Q, borderB),
        ORVEX_MEMBER(Q, borderPadding0), ORVEX_MEMBER(Q, borderPadding1), ORVEX_MEMBER(Q, shadowEnabled),
        ORVEX_MEMBER(Q, shadowOffsetX), ORVEX_MEMBER(Q, shadowOffsetY), ORVEX_MEMBER(Q, shadowBlurRadius),
        ORVEX_MEMBER(Q, shadowOpacity), ORVEX_MEMBER(Q, shadowR), ORVEX_MEMBER(Q, shadowG), ORVEX_MEMBER(Q, shadowB),
        ORVEX_MEMBER(Q, glowEnabled), ORVEX_MEMBER(Q, glowRadius), ORVEX_MEMBER(Q, glowIntensity),
        ORVEX_MEMBER(Q, glowR), ORVEX_MEMBER(Q, glowG), ORVEX_MEMBER(Q, glowB), ORVEX_MEMBER(Q, glowPadding0),
        ORVEX_MEMBER(Q, glowPadding1), ORVEX_MEMBER(Q, sourcePremultipliedAlpha),
        ORVEX_MEMBER(Q, premultiplyOutputAlpha), ORVEX_MEMBER(Q, sourceLinearPremultipliedAlpha),
        ORVEX_MEMBER(Q, alphaCompositionPadding2), ORVEX_MEMBER(Q, forceOpaqueSourceAlpha),
        ORVEX_MEMBER(Q, gpuLinearPremultiplyAlpha), ORVEX_MEMBER(Q, sourceTransferMode),
        ORVEX_MEMBER(Q, sourceTransferScale), ORVEX_MEMBER(Q, chromaKeyEnabled), ORVEX_MEMBER(Q, outlinePosition),
        ORVEX_MEMBER(Q, outlineIgnoreSourceBorder), ORVEX_MEMBER(Q, outlinePaddingMode),
        ORVEX_MEMBER(Q, outlinePaddingAmount), ORVEX_MEMBER(Q, outlineBlurType),
        ORVEX_MEMBER(Q, outlineThresholdInner), ORVEX_MEMBER(Q, outlineThresholdOuter),
        ORVEX_MEMBER(Q, outlineFillType), ORVEX_MEMBER(Q, strokeFillZeroOffset), ORVEX_MEMBER(Q, strokeOffset),
        ORVEX_MEMBER(Q, contourSpacing), ORVEX_MEMBER(Q, contourSpacingPower), ORVEX_MEMBER(Q, contourOffset),
        ORVEX_MEMBER(Q, contourFalloffStart), ORVEX_MEMBER(Q, contourFalloffEnd),
        ORVEX_MEMBER(Q, outlineFillPremultipliedAlpha), ORVEX_MEMBER(Q, outlineFillPadding),
        ORVEX_MEMBER(Q, blurCompositeOriginal), ORVEX_MEMBER(Q, blurCompositePadding),
        ORVEX_MEMBER(Q, auxiliaryPassMode), ORVEX_MEMBER(Q, auxiliaryPassValue),
        ORVEX_MEMBER(Q, auxiliarySeedTransparent), ORVEX_MEMBER(Q, auxiliaryFieldAvailable),
        ORVEX_MEMBER(Q, auxiliaryFieldWidth), ORVEX_MEMBER(Q, auxiliaryFieldHeight),
        ORVEX_MEMBER(Q, auxiliaryPadding), ORVEX_MEMBER(Q, recursionEnabled), ORVEX_MEMBER(Q, recursionAlpha),
        ORVEX_MEMBER(Q, recursionOffsetX), ORVEX_MEMBER(Q, recursionOffsetY), ORVEX_MEMBER(Q, recursionScaleX),
        ORVEX_MEMBER(Q, recursionScaleY), ORVEX_MEMBER(Q, recursionRotationRadians),
        ORVEX_MEMBER(Q, recursionInversed), ORVEX_MEMBER(Q, recursionHistoryAvailable),
        ORVEX_MEMBER(Q, recursionPadding), ORVEX_MEMBER(Q, pixelArtEnabled), ORVEX_MEMBER(Q, pixelArtOutputWidth),
        ORVEX_MEMBER(Q, pixelArtOutputHeight), ORVEX_MEMBER(Q, pixelArtDitherSpread),
        ORVEX_MEMBER(Q, pixelArtBayerLevel), ORVEX_MEMBER(Q, pixelArtRedColorCount),
        ORVEX_MEMBER(Q, pixelArtGreenColorCount), ORVEX_MEMBER(Q, pixelArtBlueColorCount),
        ORVEX_MEMBER(Q, effect3dEnabled), ORVEX_MEMBER(Q, effect3dTransformValid),
        ORVEX_MEMBER(Q, effect3dPerspective), ORVEX_MEMBER(Q, virtualSetUvEnabled),
        ORVEX_MEMBER(Q, effect3dInverseRow0), ORVEX_MEMBER(Q, effect3dInverseRow1),
        ORVEX_MEMBER(Q, effect3dInverseRow2), ORVEX_MEMBER(Q, effect3dDepthRow),
        ORVEX_MEMBER(Q, freezeCompositeEnabled), ORVEX_MEMBER(Q, freezeMaskEnabled), ORVEX_MEMBER(Q, freezeMaskLeft),
        ORVEX_MEMBER(Q, freezeMaskRight), ORVEX_MEMBER(Q, freezeMaskTop), ORVEX_MEMBER(Q, freezeMaskBottom),
        ORVEX_MEMBER(Q, freezePadding), ORVEX_MEMBER(Q, compositeBlurPassMode),
        ORVEX_MEMBER(Q, compositeBlurAlgorithm), ORVEX_MEMBER(Q, compositeBlurType),
        ORVEX_MEMBER(Q, compositeBlurRadius), ORVEX_MEMBER(Q, compositeBlurAngleRadians),
        ORVEX_MEMBER(Q, compositeBlurCenterX), ORVEX_MEMBER(Q, compositeBlurCenterY),
        ORVEX_MEMBER(Q, compositeBlurInactiveRadius), ORVEX_MEMBER(Q, compositeTiltCenter),
        ORVEX_MEMBER(Q, compositeTiltWidth), ORVEX_MEMBER(Q, compositeTiltAngleRadians),
        ORVEX_MEMBER(Q, compositePixelateType), ORVEX_MEMBER(Q, compositePixelateSmoothing),
        ORVEX_MEMBER(Q, compositePixelateOriginX), ORVEX_MEMBER(Q, compositePixelateOriginY),
        ORVEX_MEMBER(Q, compositePixelateRotationRadians), ORVEX_MEMBER(Q, compositePixelateTime),
        ORVEX_MEMBER(Q, compositePixelateAnimationSpeed), ORVEX_MEMBER(Q, compositeTemporalCurrentWeight),
        ORVEX_MEMBER(Q, compositeTemporalClearThreshold), ORVEX_MEMBER(Q, compositeVectorChannel),
        ORVEX_MEMBER(Q, compositeVectorGradientType), ORVEX_MEMBER(Q, compositeVectorAmount),
        ORVEX_MEMBER(Q, compositeVectorSmoothing), ORVEX_MEMBER(Q, compositeMaskType),
        ORVEX_MEMBER(Q, compositeMaskCropTop), ORVEX_MEMBER(Q, compositeMaskCropBottom),
        ORVEX_MEMBER(Q, compositeMaskCropLeft), ORVEX_MEMBER(Q, compositeMaskCropRight),
        ORVEX_MEMBER(Q, compositeMaskCropCornerRadius), ORVEX_MEMBER(Q, compositeMaskCropFeathering),
        ORVEX_MEMBER(Q, compositeMaskCropInvert), ORVEX_MEMBER(Q, compositeMaskCircleCenterX),
        ORVEX_MEMBER(Q, compositeMaskCircleCenterY), ORVEX_MEMBER(Q, compositeMaskCircleRadius),
        ORVEX_MEMBER(Q, compositeMaskCircleFeathering), ORVEX_MEMBER(Q, compositeMaskCircleInvert),
        ORVEX_MEMBER(Q, compositeMaskRectCenterX), ORVEX_MEMBER(Q, compositeMaskRectCenterY),
        ORVEX_MEMBER(Q, compositeMaskRectWidth), ORVEX_MEMBER(Q, compositeMaskRectHeight),
        ORVEX_MEMBER(Q, compositeMaskRectCornerRadius), ORVEX_MEMBER(Q, compositeMaskRectFeathering),
        ORVEX_MEMBER(Q, compositeMaskRectInvert), ORVEX_MEMBER(Q, compositeMaskWeightR),
        ORVEX_MEMBER(Q, compositeMaskWeightG), ORVEX_MEMBER(Q, compositeMaskWeightB),
        ORVEX_MEMBER(Q, compositeMaskWeightA), ORVEX_MEMBER(Q, compositeMaskMultiplier),
        ORVEX_MEMBER(Q, compositeMaskSourceInvert), ORVEX_MEMBER(Q, compositeBlurAuxiliaryAvailable),
        ORVEX_MEMBER(Q, compositeBlurFieldAvailable), ORVEX_MEMBER(Q, compositeBlurMixRatio),
        ORVEX_MEMBER(Q, shapeFeatherType), ORVEX_MEMBER(Q, compositeBlurPadding),
        ORVEX_MEMBER(Q, pointwiseColorRow0), ORVEX_MEMBER(Q, pointwiseColorRow1),
        ORVEX_MEMBER(Q, pointwiseColorRow2), ORVEX_MEMBER(Q, assetInverseRow0), ORVEX_MEMBER(Q, assetInverseRow1),
        ORVEX_MEMBER(Q, assetInverseRow2), ORVEX_MEMBER(Q, assetCrop), ORVEX_MEMBER(Q, layerCrop),
    };
}

// Builds the whole table afresh on each call, from values the compiler already knows. The
// single-letter aliases keep the rows short and are local to this function: Q means
// MotionDesignerQrConstants here, while in QuadEffectMembers it means QuadEffectConstants. To
// cover a new shader, add a row with its id, its binding, the size of the uploaded part and the
// members in shader order, plus a base if the upload does not start at the beginning of the
// struct. The order of the rows themselves does not matter to the tests.
std::vector<BlockContract> Contracts()
{
    using C = SourceVideoConvertConstants;
    using F = FastQuadEffectConstants;
    using G = GeneratedSources::GeneratedShaderConstants;
    using L = LumaTransitionConstants;
    using S = StingerMatteConstants;
    using B = BrowserTransitionConstants;
    using D = DrawSources::DrawConstants;
    using T = Composition::ShaderTransitionConstants;
    using K = MotionDesignerCheckerboardConstants;
    using E = MotionDesignerElementConstants;
    using I = MotionDesignerImageConstants;
    using Q = MotionDesignerQrConstants;
    using X = MotionDesignerTextConstants;
    using M = MotionDesignerImageEffectConstants;
    using Scope = Composition::ScopeMonitorRenderPlan;
    // Where the Constants member starts inside the render plan, not to be confused with the alias
    // Scope, which is the plan type. On the C++ side Constants is one member, while the row
    // expects the shader to declare four values of 4 bytes, so its entries are written by hand
    // instead of with the macro. They are scope, scope + 4, scope + 8 and scope + 12. With scope
    // also passed as the base, they compare as 0, 4, 8 and 12, wherever Constants sits in the
    // plan.
    constexpr std::size_t scope = offsetof(Scope, Constants);
    // Shaders that share a struct repeat its full list, so one struct change touches several rows:
    // two each for the element, image and QR constants, and four for the text constants. Those
    // four do not share a binding: the text shaders use 4 and the glyph shaders 3. The
    // kGeneratedSourcePixelShader row describes only the tail of its struct, from OutputWidth on.
    // If OutputWidth were at byte 64, the expected size would be sizeof(G) - 64 and OutputWidth
    // itself would compare as 64 - 64 = 0.
    return {
        {kMotionDesignerCheckerboardPixelShader,
         4,
         sizeof(K),
         {ORVEX_MEMBER(K, viewportLeft), ORVEX_MEMBER(K, viewportTop), ORVEX_MEMBER(K, tileSize),
          ORVEX_MEMBER(K, opacity), ORVEX_MEMBER(K, baseColor), ORVEX_MEMBER(K, alternateColor)}},
        {kMotionDesignerElementPixelShader,
         4,
         sizeof(E),
         {ORVEX_MEMBER(E, shapeKind), ORVEX_MEMBER(E, opacity), ORVEX_MEMBER(E, strokeUvX),
          ORVEX_MEMBER(E, strokeUvY), ORVEX_MEMBER(E, featherUvX), ORVEX_MEMBER(E, featherUvY),
          ORVEX_MEMBER(E, cornerTopLeft), ORVEX_MEMBER(E, cornerTopRight), ORVEX_MEMBER(E, cornerBottomRight),
          ORVEX_MEMBER(E, cornerBottomLeft), ORVEX_MEMBER(E, gradientEnabled), ORVEX_MEMBER(E, gradientKind),
          ORVEX_MEMBER(E, gradientAngleRadians), ORVEX_MEMBER(E, gradientStart), ORVEX_MEMBER(E, gradientEnd),
          ORVEX_MEMBER(E, gradientOffset), ORVEX_MEMBER(E, gradientWrap), ORVEX_MEMBER(E, reflectionClipRatio),
          ORVEX_MEMBER(E, reflectionFade), ORVEX_MEMBER(E, cropUvMinX), ORVEX_MEMBER(E, cropUvMinY),
          ORVEX_MEMBER(E, cropUvMaxX), ORVEX_MEMBER(E, cropUvMaxY), ORVEX_MEMBER(E, clipEnabled),
          ORVEX_MEMBER(E, clipLeft), ORVEX_MEMBER(E, clipTop), ORVEX_MEMBER(E, clipRight),
          ORVEX_MEMBER(E, clipBottom), ORVEX_MEMBER(E, maskEnabled), ORVEX_MEMBER(E, maskOpacity),
          ORVEX_MEMBER(E, maskInvert), ORVEX_MEMBER(E, shapeAspectRatio), ORVEX_MEMBER(E, visualEffectMode),
          ORVEX_MEMBER(E, visualEffectSpreadUv), ORVEX_MEMBER(E, visualEffectBlurUv),
          ORVEX_MEMBER(E, visualEffectFlags), ORVEX_MEMBER(E, maskUvScaleX), ORVEX_MEMBER(E, maskUvScaleY),
          ORVEX_MEMBER(E, maskUvOffsetX), ORVEX_MEMBER(E, maskUvOffsetY), ORVEX_MEMBER(E, fillColor),
          ORVEX_MEMBER(E, strokeColor), ORVEX_MEMBER(E, gradientStartColor), ORVEX_MEMBER(E, gradientEndColor)}},
        {kMotionDesignerMaskedElementPixelShader,
         4,
         sizeof(E),
         {ORVEX_MEMBER(E, shapeKind), ORVEX_MEMBER(E, opacity), ORVEX_MEMBER(E, strokeUvX),
          ORVEX_MEMBER(E, strokeUvY), ORVEX_MEMBER(E, featherUvX), ORVEX_MEMBER(E, featherUvY),
          ORVEX_MEMBER(E, cornerTopLeft), ORVEX_MEMBER(E, cornerTopRight), ORVEX_MEMBER(E, cornerBottomRight),
          ORVEX_MEMBER(E, cornerBottomLeft), ORVEX_MEMBER(E, gradientEnabled), ORVEX_MEMBER(E, gradientKind),
          ORVEX_MEMBER(E, gradientAngleRadians), ORVEX_MEMBER(E, gradientStart), ORVEX_MEMBER(E, gradientEnd),
          ORVEX_MEMBER(E, gradientOffset), ORVEX_MEMBER(E, gradientWrap), ORVEX_MEMBER(E, reflectionClipRatio),
          ORVEX_MEMBER(E, reflectionFade), ORVEX_MEMBER(E, cropUvMinX), ORVEX_MEMBER(E, cropUvMinY),
          ORVEX_MEMBER(E, cropUvMaxX), ORVEX_MEMBER(E, cropUvMaxY), ORVEX_MEMBER(E, clipEnabled),
          ORVEX_MEMBER(E, clipLeft), ORVEX_MEMBER(E, clipTop), ORVEX_MEMBER(E, clipRight),
          ORVEX_MEMBER(E, clipBottom), ORVEX_MEMBER(E, maskEnabled), ORVEX_MEMBER(E, maskOpacity),
          ORVEX_MEMBER(E, maskInvert), ORVEX_MEMBER(E, shapeAspectRatio), ORVEX_MEMBER(E, visualEffectMode),
          ORVEX_MEMBER(E, visualEffectSpreadUv), ORVEX_MEMBER(E, visualEffectBlurUv),
          ORVEX_MEMBER(E, visualEffectFlags), ORVEX_MEMBER(E, maskUvScaleX), ORVEX_MEMBER(E, maskUvScaleY),
          ORVEX_MEMBER(E, maskUvOffsetX), ORVEX_MEMBER(E, maskUvOffsetY), ORVEX_MEMBER(E, fillColor),
          ORVEX_MEMBER(E, strokeColor), ORVEX_MEMBER(E, gradientStartColor), ORVEX_MEMBER(E, gradientEndColor)}},
        {kMotionDesignerImagePixelShader,
         4,
         sizeof(I),
         {ORVEX_MEMBER(I, opacity), ORVEX_MEMBER(I, displayScaleX), ORVEX_MEMBER(I, displayScaleY),
          ORVEX_MEMBER(I, wrapX), ORVEX_MEMBER(I, wrapY), ORVEX_MEMBER(I, featherUvX), ORVEX_MEMBER(I, featherUvY),
          ORVEX_MEMBER(I, reflectionClipRatio), ORVEX_MEMBER(I, reflectionFade), ORVEX_MEMBER(I, cropUvMinX),
          ORVEX_MEMBER(I, cropUvMinY), ORVEX_MEMBER(I, cropUvMaxX), ORVEX_MEMBER(I, cropUvMaxY),
          ORVEX_MEMBER(I, clipEnabled), ORVEX_MEMBER(I, clipLeft), ORVEX_MEMBER(I, clipTop),
          ORVEX_MEMBER(I, clipRight), ORVEX_MEMBER(I, clipBottom), ORVEX_MEMBER(I, maskEnabled),
          ORVEX_MEMBER(I, maskOpacity), ORVEX_MEMBER(I, maskInvert), ORVEX_MEMBER(I, maskReserved),
          ORVEX_MEMBER(I, clipPadding0), ORVEX_MEMBER(I, clipPadding1), ORVEX_MEMBER(I, clipPadding2),
          ORVEX_MEMBER(I, shapeClipEnabled), ORVEX_MEMBER(I, shapeKind), ORVEX_MEMBER(I, cornerTopLeft),
          ORVEX_MEMBER(I, cornerTopRight), ORVEX_MEMBER(I, cornerBottomRight), ORVEX_MEMBER(I, cornerBottomLeft),
          ORVEX_MEMBER(I, shapeAspectRatio), ORVEX_MEMBER(I, maskUvScaleX), ORVEX_MEMBER(I, maskUvScaleY),
          ORVEX_MEMBER(I, maskUvOffsetX), ORVEX_MEMBER(I, maskUvOffsetY), ORVEX_MEMBER(I, flipX),
          ORVEX_MEMBER(I, flipY), ORVEX_MEMBER(I, textureOffsetX), ORVEX_MEMBER(I, textureOffsetY)}},
        {kMotionDesignerMaskedImagePixelShader,
         4,
         sizeof(I),
         {ORVEX_MEMBER(I, opacity), ORVEX_MEMBER(I, displayScaleX), ORVEX_MEMBER(I, displayScaleY),
          ORVEX_MEMBER(I, wrapX), ORVEX_MEMBER(I, wrapY), ORVEX_MEMBER(I, featherUvX), ORVEX_MEMBER(I, featherUvY),
          ORVEX_MEMBER(I, reflectionClipRatio), ORVEX_MEMBER(I, reflectionFade), ORVEX_MEMBER(I, cropUvMinX),
          ORVEX_MEMBER(I, cropUvMinY), ORVEX_MEMBER(I, cropUvMaxX), ORVEX_MEMBER(I, cropUvMaxY),
          ORVEX_MEMBER(I, clipEnabled), ORVEX_MEMBER(I, clipLeft), ORVEX_MEMBER(I, clipTop),
          ORVEX_MEMBER(I, clipRight), ORVEX_MEMBER(I, clipBottom), ORVEX_MEMBER(I, maskEnabled),
          ORVEX_MEMBER(I, maskOpacity), ORVEX_MEMBER(I, maskInvert), ORVEX_MEMBER(I, maskReserved),
          ORVEX_MEMBER(I, clipPadding0), ORVEX_MEMBER(I, clipPadding1), ORVEX_MEMBER(I, clipPadding2),
          ORVEX_MEMBER(I, shapeClipEnabled), ORVEX_MEMBER(I, shapeKind), ORVEX_MEMBER(I, cornerTopLeft),
          ORVEX_MEMBER(I, cornerTopRight), ORVEX_MEMBER(I, cornerBottomRight), ORVEX_MEMBER(I, cornerBottomLeft),
          ORVEX_MEMBER(I, shapeAspectRatio), ORVEX_MEMBER(I, maskUvScaleX), ORVEX_MEMBER(I, maskUvScaleY),
          ORVEX_MEMBER(I, maskUvOffsetX), ORVEX_MEMBER(I, maskUvOffsetY), ORVEX_MEMBER(I, flipX),
          ORVEX_MEMBER(I, flipY), ORVEX_MEMBER(I, textureOffsetX), ORVEX_MEMBER(I, textureOffsetY)}},
        {kMotionDesignerQrPixelShader,
         4,
         sizeof(Q),
         {ORVEX_MEMBER(Q, elementPixelWidth), ORVEX_MEMBER(Q, elementPixelHeight), ORVEX_MEMBER(Q, matrixSize),
          ORVEX_MEMBER(Q, quietZoneModules), ORVEX_MEMBER(Q, moduleStyle), ORVEX_MEMBER(Q, finderStyle),
          ORVEX_MEMBER(Q, opacity), ORVEX_MEMBER(Q, matrixValid), ORVEX_MEMBER(Q, foregroundColor),
          ORVEX_MEMBER(Q, backgroundColor), ORVEX_MEMBER(Q, cornerTopLeft), ORVEX_MEMBER(Q, cornerTopRight),
          ORVEX_MEMBER(Q, cornerBottomRight), ORVEX_MEMBER(Q, cornerBottomLeft), ORVEX_MEMBER(Q, logoEnabled),
          ORVEX_MEMBER(Q, logoSizeFraction), ORVEX_MEMBER(Q, logoShape), ORVEX_MEMBER(Q, finderCenterStyle),
          ORVEX_MEMBER(Q, logoBackgroundColor), ORVEX_MEMBER(Q, featherUvX), ORVEX_MEMBER(Q, featherUvY),
          ORVEX_MEMBER(Q, reflectionClipRatio), ORVEX_MEMBER(Q, reflectionFade), ORVEX_MEMBER(Q, cropUvMinX),
          ORVEX_MEMBER(Q, cropUvMinY), ORVEX_MEMBER(Q, cropUvMaxX), ORVEX_MEMBER(Q, cropUvMaxY),
          ORVEX_MEMBER(Q, clipEnabled), ORVEX_MEMBER(Q, clipLeft), ORVEX_MEMBER(Q, clipTop),
          ORVEX_MEMBER(Q, clipRight), ORVEX_MEMBER(Q, clipBottom), ORVEX_MEMBER(Q, maskEnabled),
          ORVEX_MEMBER(Q, maskOpacity), ORVEX_MEMBER(Q, maskInvert), ORVEX_MEMBER(Q, logoTextureAvailable),
          ORVEX_MEMBER(Q, flipX), ORVEX_MEMBER(Q, flipY), ORVEX_MEMBER(Q, styledPatterns),
          ORVEX_MEMBER(Q, finderRingColor), ORVEX_MEMBER(Q, finderCenterColor)}},
        {kMotionDesignerMaskedQrPixelShader,
         4,
         sizeof(Q),
         {ORVEX_MEMBER(Q, elementPixelWidth), ORVEX_MEMBER(Q, elementPixelHeight), ORVEX_MEMBER(Q, matrixSize),
          ORVEX_MEMBER(Q, quietZoneModules), ORVEX_MEMBER(Q, moduleStyle), ORVEX_MEMBER(Q, finderStyle),
          ORVEX_MEMBER(Q, opacity), ORVEX_MEMBER(Q, matrixValid), ORVEX_MEMBER(Q, foregroundColor),
          ORVEX_MEMBER(Q, backgroundColor), ORVEX_MEMBER(Q, cornerTopLeft), ORVEX_MEMBER(Q, cornerTopRight),
          ORVEX_MEMBER(Q, cornerBottomRight), ORVEX_MEMBER(Q, cornerBottomLeft), ORVEX_MEMBER(Q, logoEnabled),
          ORVEX_MEMBER(Q, logoSizeFraction), ORVEX_MEMBER(Q, logoShape), ORVEX_MEMBER(Q, finderCenterStyle),
          ORVEX_MEMBER(Q, logoBackgroundColor), ORVEX_MEMBER(Q, featherUvX), ORVEX_MEMBER(Q, featherUvY),
          ORVEX_MEMBER(Q, reflectionClipRatio), ORVEX_MEMBER(Q, reflectionFade), ORVEX_MEMBER(Q, cropUvMinX),
          ORVEX_MEMBER(Q, cropUvMinY), ORVEX_MEMBER(Q, cropUvMaxX), ORVEX_MEMBER(Q, cropUvMaxY),
          ORVEX_MEMBER(Q, clipEnabled), ORVEX_MEMBER(Q, clipLeft), ORVEX_MEMBER(Q, clipTop),
          ORVEX_MEMBER(Q, clipRight), ORVEX_MEMBER(Q, clipBottom), ORVEX_MEMBER(Q, maskEnabled),
          ORVEX_MEMBER(Q, maskOpacity), ORVEX_MEMBER(Q, maskInvert), ORVEX_MEMBER(Q, logoTextureAvailable),
          ORVEX_MEMBER(Q, flipX), ORVEX_MEMBER(Q, flipY), ORVEX_MEMBER(Q, styledPatterns),
          ORVEX_MEMBER(Q, finderRingColor), ORVEX_MEMBER(Q, finderCenterColor)}},
        {kMotionDesignerTextPixelShader,
         4,
         sizeof(X),
         {ORVEX_MEMBER(X, color), ORVEX_MEMBER(X, featherUvX), ORVEX_MEMBER(X, featherUvY),
          ORVEX_MEMBER(X, reflectionClipRatio), ORVEX_MEMBER(X, reflectionFade), ORVEX_MEMBER(X, cropUvMinX),
          ORVEX_MEMBER(X, cropUvMinY), ORVEX_MEMBER(X, cropUvMaxX), ORVEX_MEMBER(X, cropUvMaxY),
          ORVEX_MEMBER(X, clipEnabled), ORVEX_MEMBER(X, clipLeft), ORVEX_MEMBER(X, clipTop),
          ORVEX_MEMBER(X, clipRight), ORVEX_MEMBER(X, clipBottom), ORVEX_MEMBER(X, maskEnabled),
          ORVEX_MEMBER(X, maskOpacity), ORVEX_MEMBER(X, maskInvert), ORVEX_MEMBER(X, glyphUvRect),
          ORVEX_MEMBER(X, glyphImageEnabled), ORVEX_MEMBER(X, glyphColorEnabled), ORVEX_MEMBER(X, glyphReserved),
          ORVEX_MEMBER(X, padding)}},
        {kMotionDesignerMaskedTextPixelShader,
         4,
         sizeof(X),
         {ORVEX_MEMBER(X, color), ORVEX_MEMBER(X, featherUvX), ORVEX_MEMBER(X, featherUvY),
          ORVEX_MEMBER(X, reflectionClipRatio), ORVEX_MEMBER(X, reflectionFade), ORVEX_MEMBER(X, cropUvMinX),
          ORVEX_MEMBER(X, cropUvMinY), ORVEX_MEMBER(X, cropUvMaxX), ORVEX_MEMBER(X, cropUvMaxY),
          ORVEX_MEMBER(X, clipEnabled), ORVEX_MEMBER(X, clipLeft), ORVEX_MEMBER(X, clipTop),
          ORVEX_MEMBER(X, clipRight), ORVEX_MEMBER(X, clipBottom), ORVEX_MEMBER(X, maskEnabled),
          ORVEX_MEMBER(X, maskOpacity), ORVEX_MEMBER(X, maskInvert), ORVEX_MEMBER(X, glyphUvRect),
          ORVEX_MEMBER(X, glyphImageEnabled), ORVEX_MEMBER(X, glyphColorEnabled), ORVEX_MEMBER(X, glyphReserved),
          ORVEX_MEMBER(X, padding)}},
        {kMotionDesignerGlyphPixelShader,
         3,
         sizeof(X),
         {ORVEX_MEMBER(X, color), ORVEX_MEMBER(X, featherUvX), ORVEX_MEMBER(X, featherUvY),
          ORVEX_MEMBER(X, reflectionClipRatio), ORVEX_MEMBER(X, reflectionFade), ORVEX_MEMBER(X, cropUvMinX),
          ORVEX_MEMBER(X, cropUvMinY), ORVEX_MEMBER(X, cropUvMaxX), ORVEX_MEMBER(X, cropUvMaxY),
          ORVEX_MEMBER(X, clipEnabled), ORVEX_MEMBER(X, clipLeft), ORVEX_MEMBER(X, clipTop),
          ORVEX_MEMBER(X, clipRight), ORVEX_MEMBER(X, clipBottom), ORVEX_MEMBER(X, maskEnabled),
          ORVEX_MEMBER(X, maskOpacity), ORVEX_MEMBER(X, maskInvert), ORVEX_MEMBER(X, glyphUvRect),
          ORVEX_MEMBER(X, glyphImageEnabled), ORVEX_MEMBER(X, glyphColorEnabled), ORVEX_MEMBER(X, glyphReserved),
          ORVEX_MEMBER(X, padding)}},
        {kMotionDesignerMaskedGlyphPixelShader,
         3,
         sizeof(X),
         {ORVEX_MEMBER(X, color), ORVEX_MEMBER(X, featherUvX), ORVEX_MEMBER(X, featherUvY),
          ORVEX_MEMBER(X, reflectionClipRatio), ORVEX_MEMBER(X, reflectionFade), ORVEX_MEMBER(X, cropUvMinX),
          ORVEX_MEMBER(X, cropUvMinY), ORVEX_MEMBER(X, cropUvMaxX), ORVEX_MEMBER(X, cropUvMaxY),
          ORVEX_MEMBER(X, clipEnabled), ORVEX_MEMBER(X, clipLeft), ORVEX_MEMBER(X, clipTop),
          ORVEX_MEMBER(X, clipRight), ORVEX_MEMBER(X, clipBottom), ORVEX_MEMBER(X, maskEnabled),
          ORVEX_MEMBER(X, maskOpacity), ORVEX_MEMBER(X, maskInvert), ORVEX_MEMBER(X, glyphUvRect),
          ORVEX_MEMBER(X, glyphImageEnabled), ORVEX_MEMBER(X, glyphColorEnabled), ORVEX_MEMBER(X, glyphReserved),
          ORVEX_MEMBER(X, padding)}},
        {kMotionDesignerImageEffectPixelShader,
         3,
         sizeof(M),
         {ORVEX_MEMBER(M, kind), ORVEX_MEMBER(M, texelWidth), ORVEX_MEMBER(M, texelHeight), ORVEX_MEMBER(M, reserved),
          ORVEX_MEMBER(M, parameters), ORVEX_MEMBER(M, color)}},
        {kScopeMonitorPixelShader,
         4,
         sizeof(Scope::Constants),
         {Member{scope, 4}, Member{scope + 4, 4}, Member{scope + 8, 4}, Member{scope + 12, 4}},
         scope},
        {kDrawSourcePixelShader,
         4,
         sizeof(D),
         {ORVEX_MEMBER(D, CanvasWidth), ORVEX_MEMBER(D, CanvasHeight), ORVEX_MEMBER(D, PreviousX),
          ORVEX_MEMBER(D, PreviousY), ORVEX_MEMBER(D, CurrentX), ORVEX_MEMBER(D, CurrentY),
          ORVEX_MEMBER(D, SelectionAX), ORVEX_MEMBER(D, SelectionAY), ORVEX_MEMBER(D, SelectionBX),
          ORVEX_MEMBER(D, SelectionBY), ORVEX_MEMBER(D, HasToolImage), ORVEX_MEMBER(D, HasCursorImage),
          ORVEX_MEMBER(D, ToolColor), ORVEX_MEMBER(D, CursorColor), ORVEX_MEMBER(D, StrokeSize),
          ORVEX_MEMBER(D, CursorSize), ORVEX_MEMBER(D, Tool), ORVEX_MEMBER(D, Mode), ORVEX_MEMBER(D, CursorMode),
          ORVEX_MEMBER(D, Modifier), ORVEX_MEMBER(D, SelectionVisible), ORVEX_MEMBER(D, Reserved)}},
        {kShaderTransitionPixelShader,
         4,
         sizeof(T),
         {ORVEX_MEMBER(T, Progress), ORVEX_MEMBER(T, Mode), ORVEX_MEMBER(T, Opacity), ORVEX_MEMBER(T, SwapReflection),
          ORVEX_MEMBER(T, SwapPerspective), ORVEX_MEMBER(T, SwapDepth), ORVEX_MEMBER(T, DiffuseSamples),
          ORVEX_MEMBER(T, PageTransparency), ORVEX_MEMBER(T, SwapBackground), ORVEX_MEMBER(T, PageColor),
          ORVEX_MEMBER(T, PixelPower), ORVEX_MEMBER(T, PixelCenterX), ORVEX_MEMBER(T, PixelCenterY),
          ORVEX_MEMBER(T, ZoomStrength), ORVEX_MEMBER(T, Aspect), ORVEX_MEMBER(T, Width), ORVEX_MEMBER(T, Height),
          ORVEX_MEMBER(T, Reserved), ORVEX_MEMBER(T, DirectionX), ORVEX_MEMBER(T, DirectionY),
          ORVEX_MEMBER(T, SwipeIn), ORVEX_MEMBER(T, SwitchPoint), ORVEX_MEMBER(T, FadeColor)}},
        {kGeneratedSourcePixelShader,
         4,
         sizeof(G) - offsetof(G, OutputWidth),
         {ORVEX_MEMBER(G, OutputWidth), ORVEX_MEMBER(G, OutputHeight), ORVEX_MEMBER(G, GradientType),
          ORVEX_MEMBER(G, AngleRadians), ORVEX_MEMBER(G, CenterX), ORVEX_MEMBER(G, CenterY), ORVEX_MEMBER(G, RadiusX),
          ORVEX_MEMBER(G, RadiusY), ORVEX_MEMBER(G, Smoothness), ORVEX_MEMBER(G, StopCount),
          ORVEX_MEMBER(G, Reserved0), ORVEX_MEMBER(G, StopColors), ORVEX_MEMBER(G, StopOffsets),
          ORVEX_MEMBER(G, NoiseEnabled), ORVEX_MEMBER(G, NoiseTime), ORVEX_MEMBER(G, NoiseType),
          ORVEX_MEMBER(G, Channels), ORVEX_MEMBER(G, Billow), ORVEX_MEMBER(G, Ridged), ORVEX_MEMBER(G, Contour),
          ORVEX_MEMBER(G, ContourCount), ORVEX_MEMBER(G, Brightness), ORVEX_MEMBER(G, Contrast),
          ORVEX_MEMBER(G, Exponent), ORVEX_MEMBER(G, Layers), ORVEX_MEMBER(G, LayerCombination),
          ORVEX_MEMBER(G, BaseRotation), ORVEX_MEMBER(G, BaseOffsetX), ORVEX_MEMBER(G, BaseOffsetY),
          ORVEX_MEMBER(G, PixelWidth), ORVEX_MEMBER(G, PixelHeight), ORVEX_MEMBER(G, SubScaleX),
          ORVEX_MEMBER(G, SubScaleY), ORVEX_MEMBER(G, SubInfluence), ORVEX_MEMBER(G, SubRotation),
          ORVEX_MEMBER(G, SubDisplaceX), ORVEX_MEMBER(G, SubDisplaceY), ORVEX_MEMBER(G, DomainWarpIterations),
          ORVEX_MEMBER(G, DomainWarpStrengthX), ORVEX_MEMBER(G, DomainWarpStrengthY), ORVEX_MEMBER(G, Reserved1),
          ORVEX_MEMBER(G, ColorOne), ORVEX_MEMBER(G, ColorTwo)},
         offsetof(G, OutputWidth)},
        {kBrowserTransitionPixelShader,
         4,
         sizeof(B),
         {ORVEX_MEMBER(B, trackMatteEnabled), ORVEX_MEMBER(B, matteLayout), ORVEX_MEMBER(B, invertMatte),
          ORVEX_MEMBER(B, transitionPointReached), ORVEX_MEMBER(B, framePremultiplied), ORVEX_MEMBER(B, opacity),
          ORVEX_MEMBER(B, reserved)}},
        {kLumaTransitionPixelShader,
         4,
         sizeof(L),
         {ORVEX_MEMBER(L, progress), ORVEX_MEMBER(L, softness), ORVEX_MEMBER(L, patternMode), ORVEX_MEMBER(L, invert),
          ORVEX_MEMBER(L, opacity), ORVEX_MEMBER(L, reserved)}},
        {kStingerMattePixelShader,
         4,
         sizeof(S),
         {ORVEX_MEMBER(S, matteIsLuma), ORVEX_MEMBER(S, opacity), ORVEX_MEMBER(S, reserved)}},
        {kFastTexturedPixelShader,
         3,
         sizeof(F),
         {ORVEX_MEMBER(F, opacity), ORVEX_MEMBER(F, forceOpaqueSourceAlpha), ORVEX_MEMBER(F, gpuLinearPremultiplyAlpha),
          ORVEX_MEMBER(F, sourceUvBorderZero), ORVEX_MEMBER(F, sourceUvMinX), ORVEX_MEMBER(F, sourceUvMinY),
          ORVEX_MEMBER(F, sourceUvMaxX), ORVEX_MEMBER(F, sourceUvMaxY), ORVEX_MEMBER(F, sourceTransferMode),
          ORVEX_MEMBER(F, sourceTransferScale), ORVEX_MEMBER(F, reserved)}},
        {kTexturedEffectPixelShader, 3, sizeof(QuadEffectConstants), QuadEffectMembers()},
        {kPointwiseTexturedPixelShader, 3, sizeof(QuadEffectConstants), QuadEffectMembers()},
        {kBasicTexturedPixelShader, 3, sizeof(OpacityBlock), {ORVEX_MEMBER(OpacityBlock, opacity)}},
        {kSolidColorPixelShader, 3, sizeof(ColorBlock), {ORVEX_MEMBER(ColorBlock, color)}},
        {kSourceVideoConvertPixelShader,
         4,
         sizeof(C),
         {ORVEX_MEMBER(C, LumaOffset), ORVEX_MEMBER(C, LumaScale), ORVEX_MEMBER(C, ChromaOffset),
          ORVEX_MEMBER(C, ChromaScale), ORVEX_MEMBER(C, CrToR), ORVEX_MEMBER(C, CbToG), ORVEX_MEMBER(C, CrToG),
          ORVEX_MEMBER(C, CbToB), ORVEX_MEMBER(C, AlphaMode), ORVEX_MEMBER(C, FormatKind),
          ORVEX_MEMBER(C, RgbOffset), ORVEX_MEMBER(C, RgbScale), ORVEX_MEMBER(C, ChromaSubsampleX),
          ORVEX_MEMBER(C, ChromaSubsampleY), ORVEX_MEMBER(C, FrameWidth), ORVEX_MEMBER(C, FrameHeight),
          ORVEX_MEMBER(C, Reserved)}},
    };
}

// Goes from the table to the shaders. For each row it finds the shader, reflects the block at the
// row's binding, then compares total size, member count, and each member's offset and size. The
// ASSERT checks guard what the following lines dereference or index. A failed ASSERT leaves the
// test at once, so rows after it are not looked at in that run, while a failed EXPECT is recorded
// and the walk goes on.
TEST(ShaderBlocks, EveryEmbeddedBlockLaysOutItsMembersAsTheCppStruct)
{
    // The table is returned by value, and the range-for keeps that temporary alive until the loop
    // ends, so the reference to each row stays valid.
    for (const BlockContract& contract : Contracts())
    {
        // A null result means the catalog holds no shader with this id.
        const ShaderCatalogEntry* entry = FindShader(contract.shader);
        // Prints the numeric id because there is no entry to take a name from at this point. It
        // has to come before the reflection, which reads through the pointer.
        ASSERT_NE(entry, nullptr) << contract.shader;
        // The braces pass the module as a pointer and a length. The length is in 32-bit words, not
        // bytes, since SPIR-V is a stream of words.
        const auto block = ReflectUniformBlock({entry->spirv, entry->spirvWords}, contract.binding);
        // An empty result means the shader declares no block at this binding, for instance when a
        // row says 4 but the shader reads its constants at 3. The lines below dereference the
        // result, so the test can't go on without it.
        ASSERT_TRUE(block.has_value()) << entry->name << " has no block at binding " << contract.binding;
        // Catches a difference at the end of the block, such as trailing padding that only one
        // side has, which no member offset would show.
        EXPECT_EQ(block->size, contract.size) << entry->name;
        // Must hold before the loop, which uses one index for both lists. It also catches a member
        // that was added to the shader and the struct but forgotten in the table.
        ASSERT_EQ(block->members.size(), contract.members.size()) << entry->name;
        // Members are paired by position. The reflected name is used only to label a failure, so
        // the C++ field and the shader member may be spelled differently.
        for (std::size_t i = 0; i < contract.members.size(); ++i)
        {
            // Turns the offset within the C++ struct into an offset within the block. For the
            // scope monitor's second value that is (scope + 4) - scope = 4, and for rows with a
            // base of 0 nothing changes. The base must not be larger than any listed offset: the
            // subtraction is unsigned and would wrap to a huge number, which then fails the
            // comparison.
            EXPECT_EQ(block->members[i].offset, contract.members[i].offset - contract.base)
                << entry->name << " member " << block->members[i].name;
            // Offsets alone would miss a member that got narrower with padding after it. If the
            // shader had a 12-byte vector where C++ has a 16-byte array, the next member could
            // still start at the same place, and only the sizes, 12 against 16, would differ.
            EXPECT_EQ(block->members[i].size, contract.members[i].size)
                << entry->name << " member " << block->members[i].name;
        }
    }
}

// Goes the opposite way to the previous test, from the shaders to the table. The first test can
// only check rows that exist, so a shader added without a row would pass it unnoticed; here it
// fails by name. This test looks only at whether a row is present and leaves the layout to the
// first one.
TEST(ShaderBlocks, EveryFragmentShaderWithABlockHasItsContract)
{
    // A shader reading constants must be listed above, so no block goes unchecked.
    const auto contracts = Contracts();
    // Entries are not filtered by shader stage, so whatever is in the catalog needs a row as soon
    // as it has a block at one of the bindings tried below.
    for (const ShaderCatalogEntry& entry : kShaderCatalog)
    {
        // These are the two values a row's binding can take. If shaders start to use a further
        // buffer index, its binding has to be added here as well as to the table.
        for (std::uint32_t binding : {3u, 4u})
        {
            // Only the presence of a block matters here, so the reflected result is tested and
            // dropped.
            if (!ReflectUniformBlock({entry.spirv, entry.spirvWords}, binding))
            {
                // No block at this binding means there are no constants to describe, so no row is
                // required. A shader with neither block passes without being listed.
                continue;
            }
            // Searches the whole table for each block found. The table was built once before the
            // loops so that it is not rebuilt for every shader and binding.
            const bool listed = std::any_of(contracts.begin(), contracts.end(), [&](const BlockContract& c) {
                // Both parts must match. A shader with blocks at 3 and 4 but a row only for 3 is
                // still reported for 4.
                return c.shader == entry.id && c.binding == binding;
            });
            // An EXPECT, so one run reports every unlisted block instead of stopping at the first.
            EXPECT_TRUE(listed) << entry.name << " binding " << binding;
        }
    }
}

// Guards the reflection helper that the other two tests depend on. If it returned fixed or
// computed offsets instead of those stored in the module, the layout checks could pass without
// proving anything. The test changes one stored offset and expects the reflected value to follow.
TEST(ShaderBlocks, ReflectionSeesAMovedMember)
{
    // The walker reads the offsets it is given: a module whose block member moved by 4
    // bytes no longer matches.
    const ShaderCatalogEntry& entry = *FindShader(kSourceVideoConvertPixelShader);
    // Works on a private copy, so the embedded module that the catalog points to keeps its words
    // for the other tests.
    std::vector<std::uint32_t> words(entry.spirv, entry.spirv + entry.spirvWords);
    // Walks the module one instruction at a time. The first 5 words are the SPIR-V header, and the
    // high 16 bits of an instruction's first word give its length in words, that word included. A
    // five-word member decoration starts with 0x00050048: shifted right by 16 it gives 5, the step
    // to the next instruction, and masked with 0xFFFF it gives 72, the opcode. Starting anywhere
    // but 5 would read operands as instructions.
    for (std::size_t at = 5; at < words.size(); at += words[at] >> 16)
    {
        // OpMemberDecorate <struct> 1 Offset 4 becomes Offset 8.
        if ((words[at] & 0xFFFF) == 72 && words[at + 2] == 1 && words[at + 3] == 35 && words[at + 4] == 4)
        {
            // Overwrites only the last operand. The length in the first word stays as it was, so
            // the loop's step still lands on the next instruction. The struct id in words[at + 1]
            // is not compared, so every struct whose member 1 sits at 4 is changed, but only the
            // block at binding 4 is looked at afterwards. The edited words go to the reflection
            // helper and nowhere else, so they need not remain a usable shader.
            words[at + 4] = 8;
        }
    }
    // Binding 4 is the one the table gives for this shader. The vector is passed directly here,
    // where the other tests pass a pointer and a length.
    const auto block = ReflectUniformBlock(words, 4);
    // Changing an offset must not make the block itself disappear, and the next line needs a value
    // to dereference.
    ASSERT_TRUE(block.has_value());
    // Index 1 is the second member, LumaScale in the table, and matches the member number 1 in the
    // decoration edited above. The numbers assume that this member starts at 4 in the embedded
    // shader. If the block is reordered so that it starts elsewhere, the loop finds nothing to
    // edit for it, and the 4 and 8 have to be chosen again.
    EXPECT_EQ(block->members[1].offset, 8u);
    // The same module asked about a binding it does not use must give an empty result, not some
    // other block. The first test relies on this to notice a wrong binding, and the second to skip
    // shaders that have no block there.
    EXPECT_FALSE(ReflectUniformBlock(words, 3).has_value());
}

} // namespace
