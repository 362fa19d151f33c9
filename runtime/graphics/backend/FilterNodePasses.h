#pragma once

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/composition/QuadEffectPlan.h"
#include "runtime/graphics/composition/SourceFilterGeometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Orvex::Native::Graphics
{

// What every pass of one built-in filter node shares: the frame, the node's plan and
// effect context, its sampling quad, size and assets, and the texture the next pass
// reads (replaced as the passes run). Lives for one node of one chain evaluation.
struct MetalSceneRendererBackend::FilterNodePasses
{
    const GraphicsDevice& device;
    const RenderTarget& frameTarget;
    const SceneRenderState& state;
    const SceneRenderSource& source;
    const SceneRenderFilterNode& node;
    const std::wstring& layoutId;
    FilterComposition::SourceFilterGeometryPlan plan;
    FilterComposition::QuadEffectBuildContext context;
    std::array<float, 16> samplingQuad{};
    std::wstring chainKey;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    const StaticAssetResource* maskAsset = nullptr;
    const StaticAssetResource* lutAsset = nullptr;
    std::optional<SourceTextureResource> filterSource;
    SourceTextureResource current;

    const FilterComposition::SourceFilterEffect& Effect() const noexcept { return plan.Effect; }
    std::wstring Key(std::wstring_view step) const { return FilterPassKey(chainKey, step); }
};

template <typename T>
std::span<const std::uint8_t> FilterBlockBytes(const T& block) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(&block), sizeof(T)};
}

// The context's input fields from the picture a pass reads.
inline void SetContextInput(FilterComposition::QuadEffectBuildContext& context, const SourceTextureResource& input)
{
    context.Width = input.width;
    context.Height = input.height;
    context.Flags = input.flags;
    context.TransferFunction = input.format.transferFunction;
    context.ColorSpace = input.format.colorSpace;
}

// The context's first auxiliary (the slot a pass reads besides its input) from a picture.
inline void SetContextAuxiliary(FilterComposition::QuadEffectBuildContext& context,
                                const SourceTextureResource& auxiliary)
{
    context.MaskSuppressed = true;
    if (auxiliary.Texture())
    {
        context.AuxiliaryTextureBound = true;
        context.OutlineFillPremultiplied = auxiliary.blendHint;
        context.AuxiliaryWidth = auxiliary.width;
        context.AuxiliaryHeight = auxiliary.height;
    }
}

} // namespace Orvex::Native::Graphics
