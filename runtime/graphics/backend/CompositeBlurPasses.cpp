/*
 * Blurs the picture of a filter node with the chosen algorithm, then can mix the blurred picture
 * with the sharp one under a mask. The picture travels in node.current: a pass reads it and puts
 * its own output there, so the passes depend on their order. The incoming picture is copied before
 * the first pass because the mask stage still needs it at the end. The Kawase variant walks down a
 * pyramid of smaller textures and back up, and hands its result back for the caller to store in
 * node.current.
 */
#include "runtime/graphics/backend/FilterNodePasses.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;
namespace Filters = FilterComposition;

namespace
{

constexpr std::uint32_t kCompositeKawaseLevelCap = 1024;

Filters::SourceFilterEffect KawaseLevel(std::uint32_t pass, double value = 0.0)
{
    Filters::SourceFilterEffect effect;
    effect.AuxiliaryPassMode = pass;
    effect.AuxiliaryPassValue = value;
    return effect;
}

} // namespace

// Goes down to 1/scale of the size, where scale is the largest power of two not above levels, then
// doubles the size back up to full. With levels = 5 the passes are down-0 at 1/2, down-1 at 1/4,
// the residual passes, up-2 at 1/2 and up-3 at full size. levels must be at least 2: the first
// down pass is unconditional, and the unsigned subtraction for the remainder would wrap below
// that.
SourceTextureResource MetalSceneRendererBackend::RunKawaseSequence(FilterNodePasses& node,
                                                                   const SourceTextureResource& input,
                                                                   std::wstring_view prefix, std::uint32_t levels,
                                                                   std::uint32_t levelCap, std::uint32_t width,
                                                                   std::uint32_t height)
{
    const auto key = [&](std::wstring_view step)
    {
        std::wstring text(prefix);
        text.append(step);
        return node.Key(text);
    };
    // Small pictures bottom out at one texel instead of zero: a side of 3 at scale 4 divides to 0
    // and becomes 1.
    const auto level = [](std::uint32_t side, std::uint64_t scale)
    { return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, side / scale)); };

    SourceTextureResource current = input;
    std::uint32_t index = 0;
    std::uint64_t scale = 2;
    for (;;)
    {
        current = RenderEffectPass(node, current, key(L"down-" + std::to_wstring(index)), KawaseLevel(4), nullptr,
                                   nullptr, level(width, scale), level(height, scale), Gpu::kPixelFormatBGRA8Unorm,
                                   false);
        ++index;
        // The second condition stops the doubling at the cap. With a cap of 1024, scale 512 may
        // still double but 1024 may not, so any count from 1024 up gives the same chain.
        if (scale * 2 <= levels && scale < levelCap / 2 + 1)
        {
            scale *= 2;
            continue;
        }
        break;
    }

    // The levels between the last power of two and the asked count: one more level down
    // and up, mixed into the last level by the share of the remainder.
    const std::uint64_t residual = levels - scale;
    // At the cap the remainder is dropped, since it would need a level beyond the deepest one
    // allowed.
    if (residual != 0 && scale < levelCap)
    {
        // The copy keeps the deepest level at hand, because it feeds both the extra down pass and
        // the mix that replaces current.
        const SourceTextureResource last = current;
        const SourceTextureResource down =
            RenderEffectPass(node, last, key(L"residual-down"), KawaseLevel(4), nullptr, nullptr,
                             level(width, 2 * scale), level(height, 2 * scale), Gpu::kPixelFormatBGRA8Unorm, false);
        const SourceTextureResource up = RenderEffectPass(node, down, key(L"residual-up"), KawaseLevel(5), nullptr,
                                                          nullptr, last.width, last.height,
                                                          Gpu::kPixelFormatBGRA8Unorm, false);
        // For levels = 5, scale is 4 and the remainder 1, so the mix value is 0.25; for 7 it is
        // 0.75. It stays below 1 here, as a remainder equal to scale would have doubled scale
        // instead.
        current = RenderEffectPass(node, last, key(L"residual-mix"),
                                   KawaseLevel(6, static_cast<double>(residual) / static_cast<double>(scale)), &up,
                                   nullptr, last.width, last.height, Gpu::kPixelFormatBGRA8Unorm, false);
    }

    // The index runs on from the down passes, so no two steps of the sequence share a number. The
    // loop ends after the pass at scale 1, which is the full width and height.
    while (scale >= 2)
    {
        scale /= 2;
        current = RenderEffectPass(node, current, key(L"up-" + std::to_wstring(index)), KawaseLevel(5), nullptr,
                                   nullptr, level(width, scale), level(height, scale), Gpu::kPixelFormatBGRA8Unorm,
                                   false);
        ++index;
    }
    return current;
}

void MetalSceneRendererBackend::RunCompositeBlurPasses(FilterNodePasses& node)
{
    const Filters::SourceFilterEffect& effect = node.Effect();
    // Taken before the background pass, so the sharp side of the mask stage is the picture without
    // the background.
    const SourceTextureResource blurInput = node.current;
    const auto pass = [&](const std::wstring& key, const Filters::SourceFilterEffect& passEffect,
                          const SourceTextureResource* auxiliary)
    {
        node.current = RenderEffectPass(node, node.current, key, passEffect, auxiliary, nullptr, node.width,
                                        node.height, Gpu::kPixelFormatBGRA8Unorm, true);
    };

    // Runs ahead of the algorithm, so the background is part of what gets blurred. A source that
    // is not found just skips the pass.
    if (const auto background = FindFilterSourceTexture(node.state, node.layoutId, effect.BackgroundSourceId))
    {
        Filters::SourceFilterEffect backgroundEffect = effect;
        backgroundEffect.CompositeBlurPassMode = 1;
        backgroundEffect.CompositeBlurUsesAuxiliary = true;
        pass(node.Key(L"composite-background"), backgroundEffect, &*background);
    }

    switch (effect.CompositeBlurAlgorithm)
    {
    case 1:
    {
        std::optional<SourceTextureResource> vector;
        if (effect.CompositeBlurType == 6)
        {
            // This type needs its vector texture. Without one the break leaves the whole switch,
            // so the picture stays unblurred but the mask stage below still runs.
            vector = FindFilterSourceTexture(node.state, node.layoutId, effect.VectorSourceId);
            if (!vector)
            {
                break;
            }
        }
        // Type 1 splits the blur into a horizontal pass and then a vertical one over its result;
        // the other types take a single pass.
        const std::uint32_t passes = effect.CompositeBlurType == 1 ? 2 : 1;
        for (std::uint32_t index = 0; index < passes; ++index)
        {
            Filters::SourceFilterEffect gaussian = effect;
            gaussian.CompositeBlurPassMode = 2;
            gaussian.BlurRadius = effect.CompositeBlurRadius;
            gaussian.BlurDirectionX = index == 0 ? 1.0 : 0.0;
            gaussian.BlurDirectionY = index == 0 ? 0.0 : 1.0;
            gaussian.CompositeBlurUsesAuxiliary = vector.has_value();
            pass(node.Key(L"composite-gaussian-" + std::to_wstring(index)), gaussian, vector ? &*vector : nullptr);
        }
        break;
    }
    case 2:
    {
        const bool twoDirections = effect.CompositeBlurType == 1;
        // With type 1 each round is a horizontal and a vertical pass, so 3 rounds make 6
        // alternating passes. A count of 0 leaves the picture as it is.
        const std::uint32_t passes = effect.CompositeBlurPasses * (twoDirections ? 2 : 1);
        for (std::uint32_t index = 0; index < passes; ++index)
        {
            const bool vertical = twoDirections && index % 2 == 1;
            Filters::SourceFilterEffect box = effect;
            box.CompositeBlurPassMode = 3;
            box.BlurRadius = effect.CompositeBlurRadius;
            box.BlurDirectionX = vertical ? 0.0 : 1.0;
            box.BlurDirectionY = vertical ? 1.0 : 0.0;
            pass(node.Key(L"composite-box-" + std::to_wstring(index)), box, nullptr);
        }
        break;
    }
    case 3:
    {
        // Fractions are dropped: 5.7 runs 5 levels, while 1.9 becomes 1 and skips the blur, which
        // also keeps the sequence's minimum of 2.
        const double kawase = std::floor(effect.CompositeKawasePasses);
        if (kawase >= 2)
        {
            node.current = RunKawaseSequence(node, node.current, L"composite-kawase-",
                                             static_cast<std::uint32_t>(kawase), kCompositeKawaseLevelCap, node.width,
                                             node.height);
        }
        break;
    }
    case 4:
    {
        Filters::SourceFilterEffect pixelate = effect;
        pixelate.CompositeBlurPassMode = 4;
        pass(node.Key(L"composite-pixelate"), pixelate, nullptr);
        break;
    }
    case 5:
        RunTemporalCompositeBlur(node);
        break;
    default:
        break;
    }

    if (effect.EffectMaskKind == 0)
    {
        return;
    }
    // The sharp input in slot 0, the blurred picture in slot 1 and the mask in slot 2.
    const StaticAssetResource* maskImage = nullptr;
    std::optional<SourceTextureResource> maskSource;
    if (effect.EffectMaskKind == 5 && !effect.EffectMaskFile.empty())
    {
        maskImage = staticAssets_.Load(node.device, effect.EffectMaskFile, false, 0, node.source.id,
                                       node.source.name.empty() ? L"composite-blur-mask" : node.source.name, L"");
    }
    else if (effect.EffectMaskKind == 4)
    {
        maskSource = FindFilterSourceTexture(node.state, node.layoutId, effect.EffectMaskSourceId);
    }
    // A loaded asset may still lack a GPU texture, so both are checked before its size is read.
    const bool imagePresent = maskImage != nullptr && maskImage->texture && maskImage->texture->Texture();
    const SourceTextureResource blurred = node.current;

    // The mask pass works on copies of the plan and context, so the node's own stay as they were
    // for the blur.
    Filters::SourceFilterGeometryPlan plan = node.plan;
    plan.Effect.CompositeBlurPassMode = 6;
    plan.Effect.CompositeBlurUsesAuxiliary = true;
    plan.Effect.CompositeBlurUsesField = maskSource.has_value() || imagePresent;
    Filters::QuadEffectBuildContext context = node.context;
    SetContextInput(context, blurInput);
    SetContextAuxiliary(context, blurred);
    // Must agree with CompositeBlurUsesField above. When the mask texture is missing, both are
    // false and the size is 0, yet the pass still runs.
    context.FieldTextureBound = maskSource.has_value() || imagePresent;
    context.FieldWidth = maskSource ? maskSource->width : imagePresent ? maskImage->texture->Width() : 0;
    context.FieldHeight = maskSource ? maskSource->height : imagePresent ? maskImage->texture->Height() : 0;
    const Filters::QuadEffectShaderPlan shader = Filters::BuildQuadEffectShaderPlan(plan, context);
    node.current = RenderFilterPass(node.device, node.frameTarget, blurInput, node.Key(L"composite-mask"),
                                    kTexturedEffectPixelShader, FilterBlockBytes(shader.Constants), 0, node.width,
                                    node.height, node.samplingQuad, 3, nullptr, maskImage, &blurred,
                                    maskSource ? &*maskSource : nullptr, Gpu::kPixelFormatBGRA8Unorm);
}

} // namespace Orvex::Native::Graphics
