#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/FilterParameterAccess.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/QuadEffectPlan.h"
#include "runtime/graphics/composition/SourceFilterGeometry.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;
namespace Filters = FilterComposition;

namespace
{

// The revision pair a chain output was made from: content revision, texture identity.
struct RevisionPair
{
    std::uint64_t content = 0;
    std::uint64_t texture = 0;
};

std::uint64_t FoldLane(std::uint64_t lane, std::uint64_t other) noexcept
{
    return lane ^ ((lane << 6) + (lane >> 2) + other + 0x9e3779b97f4a7c15ULL);
}

// Filters whose picture moves with the clock even when nothing else changes.
bool IsTimeDependent(const SceneRenderFilterNode& node)
{
    if (node.nodeKind == L"orvex_source_scroll" || node.nodeKind == L"orvex_recursion_effect" ||
        node.nodeKind == L"orvex_freeze_filter")
    {
        return true;
    }
    return node.nodeKind == L"orvex_composite_blur" &&
           (Filters::EnumParameter(node, L"blur_algorithm", 1) == 5 ||
            Filters::BooleanParameter(node, L"pixelate_animate", false));
}

// The size a chain is planned at: the first scene of the layout with an area, else the
// input's size.
void ChainSize(const SceneRenderState& state, const std::wstring& layoutId, const SourceTextureResource& working,
               std::uint32_t& width, std::uint32_t& height)
{
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.layoutId == layoutId && scene.width != 0 && scene.height != 0)
        {
            width = scene.width;
            height = scene.height;
            return;
        }
    }
    width = std::max<std::uint32_t>(working.width, 1);
    height = std::max<std::uint32_t>(working.height, 1);
}

std::uint32_t EffectSide(double side) noexcept
{
    const double rounded = std::round(side);
    if (!(rounded >= 1.0))
    {
        return 1;
    }
    return rounded > Filters::kMaximumFilteredTextureSide ? static_cast<std::uint32_t>(Filters::kMaximumFilteredTextureSide)
                                                          : static_cast<std::uint32_t>(rounded);
}

template <typename T>
std::span<const std::uint8_t> BlockBytes(const T& block) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(&block), sizeof(T)};
}

} // namespace

void MetalSceneRendererBackend::ApplySourceFilterChain(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                       const SceneRenderState& state,
                                                       const SceneRenderSource& source,
                                                       const std::wstring& layoutId, const std::wstring& inputKey,
                                                       const std::wstring& outputKey,
                                                       const std::wstring& /*ownerScope*/,
                                                       const std::wstring& /*motionId*/)
{
    const auto inputEntry = sourceTextures_.find(inputKey);
    if (inputEntry == sourceTextures_.end() || inputEntry->second.empty || !inputEntry->second.Texture())
    {
        return;
    }
    const SourceTextureResource working = inputEntry->second;

    // The key of another source's picture as filters read it: a nested scene's under the
    // layout, any other under its frame source id.
    const auto sourcePictureKey = [&](const SceneRenderSource& other)
    {
        return other.referenceSceneId.empty()
                   ? Composition::ResolveSceneItemFrameSourceId(&other, other.id, layoutId)
                   : Composition::LayoutScopedTextureKey(layoutId, other.id);
    };

    const std::vector<SceneRenderFilterNode> faceFilters =
        source.sourceType == 0 ? ProviderVisualFilters::SelectedFaceFilters(source)
                               : std::vector<SceneRenderFilterNode>{};
    const std::vector<const SceneRenderFilterNode*> ordered = Filters::OrderedActiveVisualFilters(source.filters);

    bool perFrame = !faceFilters.empty();
    bool timeDependent = false;
    for (const SceneRenderFilterNode* node : ordered)
    {
        perFrame = perFrame || ProviderVisualFilters::RequiresFrameEvaluation(*node);
        timeDependent = timeDependent || IsTimeDependent(*node);
    }

    RevisionPair revisions{working.contentRevision, working.textureIdentity};
    for (const std::wstring& referencedId : Filters::ReferencedVisualSourceIds(source.filters))
    {
        const SceneRenderSource* referenced = Composition::FindSource(state, referencedId);
        if (referenced == nullptr)
        {
            continue;
        }
        std::wstring key = sourcePictureKey(*referenced);
        if (Filters::HasActiveVisualFilters(referenced))
        {
            key = Filters::FilterInputTextureKey(key);
        }
        const auto entry = sourceTextures_.find(key);
        if (entry != sourceTextures_.end())
        {
            revisions.content = FoldLane(revisions.content, entry->second.contentRevision);
            revisions.texture = FoldLane(revisions.texture, entry->second.textureIdentity);
        }
    }

    std::uint32_t chainWidth = 1;
    std::uint32_t chainHeight = 1;
    ChainSize(state, layoutId, working, chainWidth, chainHeight);
    const Filters::DynamicMotionFrame motion{};
    const std::uint64_t identity =
        Filters::VisualFilterChainIdentity(source.filters, chainWidth, chainHeight, &state, motion);

    const auto stored = sourceTextures_.find(outputKey);
    const bool hasOutput = stored != sourceTextures_.end() && stored->second.Texture();
    const bool sameFrame =
        !(perFrame || timeDependent) || (hasOutput && stored->second.chainFrameNumber == state.frameNumber);
    FilterChainStatistics& stats = filterChainStatistics_;
    if (hasOutput && stored->second.chainIdentity == identity && stored->second.chainRevisions[0] == revisions.content &&
        stored->second.chainRevisions[1] == revisions.texture && sameFrame)
    {
        ++stats.reuses;
        return;
    }
    ++stats.evaluations;
    stats.inputPixelsEvaluated += static_cast<std::uint64_t>(working.width) * working.height;
    if (!hasOutput)
    {
        ++stats.missingOutput;
    }
    else if (stored->second.chainIdentity != identity)
    {
        ++stats.changedSettings;
    }
    else if (stored->second.chainRevisions[0] != revisions.content)
    {
        ++stats.changedInput;
    }
    else if (stored->second.chainRevisions[1] != revisions.texture)
    {
        ++stats.changedTexture;
    }
    else
    {
        ++stats.timeDependent;
    }

    SourceTextureResource current = working;
    for (std::size_t position = 0; position < ordered.size(); ++position)
    {
        const SceneRenderFilterNode& node = *ordered[position];
        if (Filters::ShouldBypassChromaKey(node, current.format.transferFunction, current.format.colorSpace) ||
            ProviderVisualFilters::IsExecutable(node))
        {
            continue;
        }

        SceneRenderSource oneNode;
        oneNode.id = source.id;
        oneNode.name = source.name;
        oneNode.filters.push_back(node);
        const Filters::SourceFilterGeometryPlan plan = Filters::BuildSourceFilterGeometryPlan(
            &oneNode, current.width, current.height, chainWidth, chainHeight, state.frameTimeSeconds, motion);
        const Filters::SourceFilterEffect& effect = plan.Effect;
        const std::uint32_t width = EffectSide(plan.OutputWidth);
        const std::uint32_t height = EffectSide(plan.OutputHeight);
        const std::wstring chainKey =
            FilterPassKey(outputKey, L"chain-" + std::to_wstring(position) + L"-" + node.id);

        const StaticAssetResource* maskAsset = nullptr;
        const StaticAssetResource* lutAsset = nullptr;
        if (!effect.MaskFile.empty())
        {
            maskAsset = staticAssets_.Load(device, effect.MaskFile, false, 0, source.id,
                                           source.name.empty() ? L"source-filter-mask" : source.name, L"");
        }
        if (!effect.LutFile.empty())
        {
            lutAsset = staticAssets_.Load(device, effect.LutFile, true, 0, source.id,
                                          source.name.empty() ? L"source-filter-lut" : source.name, L"");
        }

        std::optional<SourceTextureResource> filterSource;
        if (effect.AdvancedMaskEnabled && effect.AdvancedMaskType == 2 && !effect.MaskSourceId.empty())
        {
            if (const SceneRenderSource* masking = Composition::FindSource(state, effect.MaskSourceId))
            {
                std::wstring key = sourcePictureKey(*masking);
                if (Filters::HasActiveVisualFilters(masking))
                {
                    key = Filters::FilterInputTextureKey(key);
                }
                const auto entry = sourceTextures_.find(key);
                if (entry != sourceTextures_.end() && !entry->second.empty && entry->second.Texture())
                {
                    filterSource = entry->second;
                }
            }
        }

        Filters::QuadEffectBuildContext context;
        context.Width = current.width;
        context.Height = current.height;
        context.Flags = current.flags;
        context.TransferFunction = current.format.transferFunction;
        context.ColorSpace = current.format.colorSpace;
        context.Opacity = static_cast<float>(effect.Opacity);
        context.SamplingMode = 1.0F;
        if (filterSource)
        {
            context.AuxiliaryTextureBound = true;
            context.OutlineFillPremultiplied = filterSource->blendHint;
            context.AuxiliaryWidth = filterSource->width;
            context.AuxiliaryHeight = filterSource->height;
        }
        else if (maskAsset != nullptr && maskAsset->texture && maskAsset->texture->Texture())
        {
            context.AuxiliaryTextureBound = true;
            context.AuxiliaryWidth = maskAsset->texture->Width();
            context.AuxiliaryHeight = maskAsset->texture->Height();
        }
        if (lutAsset != nullptr && lutAsset->texture && lutAsset->texture->Texture())
        {
            context.LutTextureBound = true;
            context.LutWidth = lutAsset->texture->Width();
            context.LutHeight = lutAsset->texture->Height();
            context.LutSize = lutAsset->texture->LutSize();
        }

        std::array<float, 16> quad = kFilterPassQuad;
        const float u0 = static_cast<float>(plan.SourceUvMinX);
        const float v0 = static_cast<float>(plan.SourceUvMinY);
        const float u1 = static_cast<float>(plan.SourceUvMaxX);
        const float v1 = static_cast<float>(plan.SourceUvMaxY);
        const float coordinates[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            quad[corner * 4 + 2] = coordinates[corner * 2];
            quad[corner * 4 + 3] = coordinates[corner * 2 + 1];
        }

        // One pass of the effect shader with `passEffect` in place of the node's effect,
        // planned for the pass's input.
        const auto renderEffectPass = [&](const SourceTextureResource& passInput, std::wstring_view step,
                                          const Filters::SourceFilterEffect& passEffect, std::uint32_t passWidth,
                                          std::uint32_t passHeight, bool useSamplingQuad)
        {
            Filters::SourceFilterGeometryPlan passPlan = plan;
            passPlan.Effect = passEffect;
            Filters::QuadEffectBuildContext passContext = context;
            passContext.Width = passInput.width;
            passContext.Height = passInput.height;
            passContext.Flags = passInput.flags;
            passContext.TransferFunction = passInput.format.transferFunction;
            passContext.ColorSpace = passInput.format.colorSpace;
            const Filters::QuadEffectShaderPlan passShader = Filters::BuildQuadEffectShaderPlan(passPlan, passContext);
            return RenderFilterPass(device, frameTarget, passInput, FilterPassKey(chainKey, step),
                                    kTexturedEffectPixelShader, BlockBytes(passShader.Constants), 0, passWidth,
                                    passHeight, useSamplingQuad ? quad : kFilterPassQuad, 3, nullptr, nullptr,
                                    nullptr, nullptr, Gpu::kPixelFormatBGRA8Unorm);
        };

        // Separable blur: 2p passes alternating horizontal and vertical, the last one
        // at the blur's opacity with the unblurred input bound as first auxiliary.
        const auto renderSeparableBlur = [&](const SourceTextureResource& start,
                                             const Filters::SourceFilterEffect& nodeEffect, std::uint32_t passWidth,
                                             std::uint32_t passHeight)
        {
            const SourceTextureResource original = start;
            SourceTextureResource blurred = start;
            const std::uint32_t passes = 2 * std::max<std::uint32_t>(1, nodeEffect.BlurPasses);
            for (std::uint32_t pass = 0; pass < passes; ++pass)
            {
                const bool last = pass + 1 == passes;
                Filters::SourceFilterEffect passEffect = nodeEffect;
                passEffect.BlurDirectionX = pass % 2 == 0 ? 1.0 : 0.0;
                passEffect.BlurDirectionY = pass % 2 == 0 ? 0.0 : 1.0;
                passEffect.BlurCompositeOriginal = last;
                passEffect.BlurOpacity = last ? nodeEffect.BlurOpacity : 1.0;
                Filters::SourceFilterGeometryPlan passPlan = plan;
                passPlan.Effect = passEffect;
                Filters::QuadEffectBuildContext passContext = context;
                passContext.Width = blurred.width;
                passContext.Height = blurred.height;
                passContext.Flags = blurred.flags;
                if (last)
                {
                    passContext.AuxiliaryTextureBound = true;
                    passContext.OutlineFillPremultiplied = original.blendHint;
                    passContext.AuxiliaryWidth = original.width;
                    passContext.AuxiliaryHeight = original.height;
                }
                const Filters::QuadEffectShaderPlan passShader =
                    Filters::BuildQuadEffectShaderPlan(passPlan, passContext);
                blurred = RenderFilterPass(device, frameTarget, blurred,
                                           FilterPassKey(chainKey, L"blur-" + std::to_wstring(pass)),
                                           kTexturedEffectPixelShader, BlockBytes(passShader.Constants), 0,
                                           passWidth, passHeight, quad, 3, nullptr, nullptr,
                                           last ? &original : nullptr, nullptr, Gpu::kPixelFormatBGRA8Unorm);
            }
            return blurred;
        };
        // The node's effect: the effect shader, the fast copy or a plain opacity pass,
        // or nothing when the picture already is what the node shows.
        const auto renderNodeEffect = [&](const Filters::QuadEffectShaderPlan& nodePlan)
        {
            if (nodePlan.UsesEffectShader)
            {
                const bool highPrecision = effect.ChromaKeyMode && (current.format.pixelFormat == 12 ||
                                                                    current.format.pixelFormat == 13);
                current = RenderFilterPass(
                    device, frameTarget, current, FilterPassKey(chainKey, L"effect"),
                    nodePlan.UsesPointwiseColorMatrix ? kPointwiseTexturedPixelShader : kTexturedEffectPixelShader,
                    BlockBytes(nodePlan.Constants), 0, width, height, quad, 3, maskAsset, lutAsset,
                    filterSource ? &*filterSource : nullptr, nullptr,
                    highPrecision ? Gpu::kPixelFormatRGBA16Float : Gpu::kPixelFormatBGRA8Unorm);
            }
            else if (nodePlan.UsesFastSourceOptions)
            {
                current = RenderFilterPass(device, frameTarget, current, FilterPassKey(chainKey, L"fast"),
                                           kFastTexturedPixelShader, BlockBytes(nodePlan.FastConstants), 0, width,
                                           height, quad, 1, nullptr, nullptr, nullptr, nullptr,
                                           Gpu::kPixelFormatBGRA8Unorm);
            }
            else
            {
                float opacity = 1.0F;
                std::memcpy(&opacity, &nodePlan.Constants, sizeof(opacity));
                if (std::fabs(opacity - 1.0F) > 0.0001F || current.width != width || current.height != height)
                {
                    current = RenderFilterPass(device, frameTarget, current, FilterPassKey(chainKey, L"basic"),
                                               kBasicTexturedPixelShader, BlockBytes(opacity), 0, width, height, quad,
                                               1, nullptr, nullptr, nullptr, nullptr, Gpu::kPixelFormatBGRA8Unorm);
                }
            }
        };

        const Filters::QuadEffectShaderPlan shaderPlan = Filters::BuildQuadEffectShaderPlan(plan, context);
        if (effect.PixelArtEnabled)
        {
            // Pixel art: an optional plain downscale by 2^k, then the node's effect at the
            // node's size.
            SourceTextureResource pixelInput = current;
            const std::uint32_t downscales = std::min<std::uint32_t>(effect.PixelArtDownscales, 8);
            if (downscales != 0)
            {
                pixelInput = renderEffectPass(current, L"pixel-downscale", Filters::SourceFilterEffect{},
                                              std::max<std::uint32_t>(1, width >> downscales),
                                              std::max<std::uint32_t>(1, height >> downscales), false);
            }
            current = renderEffectPass(pixelInput, L"pixel-effect", effect, width, height, true);
        }
        else
        {
            if (effect.BlurEnabled)
            {
                current = renderSeparableBlur(current, effect, width, height);
            }
            renderNodeEffect(shaderPlan);
        }
    }

    SourceTextureResource& output = AcquireResource(outputKey);
    output = current;
    output.chainIdentity = identity;
    output.chainRevisions[0] = revisions.content;
    output.chainRevisions[1] = revisions.texture;
    output.chainFrameNumber = state.frameNumber;
}

} // namespace Orvex::Native::Graphics
