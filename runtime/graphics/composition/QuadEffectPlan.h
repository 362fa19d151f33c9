#pragma once

#include "QuadEffectConstants.h"
#include "SourceFilterGeometry.h"

#include <cstdint>

// Fills the quad effect shader's constant block and its fast copy block for one filter
// pass or draw from the pass's geometry plan and what the backend binds, and tells which
// shader runs and which textures the pass samples.
namespace Orvex::Native::Graphics::FilterComposition
{

enum QuadEffectContextFlag : std::uint32_t
{
    QuadEffectSourceLinearPremultiplied = 0x1,
    QuadEffectSourcePremultiplied = 0x2,
    QuadEffectSourceOpaque = 0x4,
    QuadEffectGpuLinearPremultiply = 0x10,
};

struct QuadEffectBuildContext
{
    std::uint32_t Width = 0; // the pass's target; 0 counts as 1
    std::uint32_t Height = 0;
    std::uint32_t Flags = 0; // QuadEffectContextFlag bits
    std::uint32_t TransferFunction = 0;
    std::uint32_t ColorSpace = 0;
    bool AuxiliaryTextureBound = false; // mask, recursion history, freeze or blur auxiliary
    bool OutlineFillPremultiplied = false;
    std::uint32_t AuxiliaryWidth = 0;
    std::uint32_t AuxiliaryHeight = 0;
    bool LutTextureBound = false;
    std::uint32_t LutWidth = 0;
    std::uint32_t LutHeight = 0;
    std::uint32_t LutSize = 0; // edge of the lookup cube; below 2 it comes from the texture
    bool FieldTextureBound = false;
    std::uint32_t FieldWidth = 0;
    std::uint32_t FieldHeight = 0;
    bool MaskSuppressed = false;
    float Opacity = 1.0f;
    float SamplingMode = 1.0f; // used when the plan keeps the default sampling
};

struct QuadEffectShaderPlan
{
    QuadEffectConstants Constants;
    FastQuadEffectConstants FastConstants;
    bool UsesEffectShader = false;
    bool UsesPointwiseColorMatrix = false; // the colour adjustments are folded into the pointwise rows
    bool UsesFastSourceOptions = false;
    bool BindsAuxiliaryTexture = false;
    bool BindsFieldOrLutTexture = false;
};

QuadEffectShaderPlan BuildQuadEffectShaderPlan(const SourceFilterGeometryPlan& plan,
                                               const QuadEffectBuildContext& context) noexcept;

} // namespace Orvex::Native::Graphics::FilterComposition
