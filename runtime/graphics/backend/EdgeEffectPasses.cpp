/*
 * Carries a filter node's picture through chains of render passes, each reading the previous
 * result and writing under a key of its own. One method handles pixel art by shrinking the picture
 * and drawing it back at the node's size. The other either builds a helper field from the
 * picture's alpha and draws the effect with it, or runs an optional blur followed by the node's
 * effect. Results travel in node.current, which holds the finished picture when a method returns.
 */
#include "runtime/graphics/backend/FilterNodePasses.h"
#include "runtime/graphics/composition/FilterAuxiliaryPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;
namespace Filters = FilterComposition;

namespace
{

// A shift of 8 divides each side by 256. The cap also keeps the shift well below the 32 bits of
// the operand.
constexpr std::uint32_t kPixelArtShiftCap = 8;
constexpr std::uint32_t kBlurredAlphaLevelCap = 8192;
// This is 2 to the power of 14, which limits the jump flooding below to 15 passes.
constexpr double kMaximumDistanceSteps = 16384.0;

} // namespace

// Shrinks the picture with an empty effect, so that the node's own effect is applied once, in the
// second pass at full size. Without downscales the second pass reads node.current directly.
void MetalSceneRendererBackend::RunPixelArtPasses(FilterNodePasses& node)
{
    SourceTextureResource pixelInput = node.current;
    const std::uint32_t downscales = std::min(node.Effect().PixelArtDownscales, kPixelArtShiftCap);
    if (downscales != 0)
    {
        // Three downscales turn 1920 by 1080 into 240 by 135. A side shifted down to 0 becomes 1,
        // since a target needs at least one pixel.
        pixelInput = RenderEffectPass(node, node.current, node.Key(L"pixel-downscale"), Filters::SourceFilterEffect{},
                                      nullptr, nullptr, std::max<std::uint32_t>(1, node.width >> downscales),
                                      std::max<std::uint32_t>(1, node.height >> downscales),
                                      Gpu::kPixelFormatBGRA8Unorm, false);
    }
    node.current = RenderEffectPass(node, pixelInput, node.Key(L"pixel-effect"), node.Effect(), nullptr, nullptr,
                                    node.width, node.height, Gpu::kPixelFormatBGRA8Unorm, true);
}

// The auxiliary plan picks the route. A blur field or a distance field is built from the input,
// used by one closing effect pass, and the method returns. Otherwise the separable blur runs if
// enabled, followed by at most one pass for the node's effect.
void MetalSceneRendererBackend::RunEdgeAndEffectPasses(FilterNodePasses& node)
{
    const Filters::SourceFilterEffect& effect = node.Effect();
    const Filters::FilterAuxiliaryPlan auxiliary = Filters::BuildFilterAuxiliaryPlan(effect, node.width, node.height);
    const SourceTextureResource* filterSource = node.filterSource ? &*node.filterSource : nullptr;

    if (auxiliary.Kind == Filters::AuxiliaryBlurField)
    {
        // The picture's alpha above the threshold, blurred: the field of a glow or shadow.
        const SourceTextureResource saved = node.current;
        // Starts from the node's effect and switches the pass to thresholding. The field flag is
        // off because no field exists yet.
        Filters::SourceFilterEffect threshold = effect;
        threshold.AuxiliaryPassMode = 3;
        threshold.AuxiliaryPassValue = auxiliary.Threshold;
        threshold.AuxiliaryUsesField = false;
        SourceTextureResource alpha =
            RenderEffectPass(node, saved, node.Key(L"alpha-threshold"), threshold, nullptr, nullptr, node.width,
                             node.height, Gpu::kPixelFormatBGRA8Unorm, true);
        const double radius = auxiliary.BlurRadius;
        // Without downsampling the blur takes two passes, horizontal and then vertical. The radius
        // travels in AuxiliaryPassValue, while BlurRadius stays at 1.
        if (radius > 0.0 && auxiliary.Downsample == 1)
        {
            for (std::uint32_t pass = 0; pass < 2; ++pass)
            {
                // A blank effect, so nothing of the node's own look is applied to the field.
                Filters::SourceFilterEffect triangular;
                triangular.AuxiliaryPassMode = 7;
                triangular.AuxiliaryPassValue = radius;
                triangular.BlurEnabled = true;
                triangular.BlurRadius = 1.0;
                triangular.BlurDirectionX = pass == 0 ? 1.0 : 0.0;
                triangular.BlurDirectionY = pass == 0 ? 0.0 : 1.0;
                alpha = RenderEffectPass(node, alpha, node.Key(L"triangular-" + std::to_wstring(pass)), triangular,
                                         nullptr, nullptr, node.width, node.height, Gpu::kPixelFormatBGRA8Unorm,
                                         false);
            }
        }
        else if (radius > 1.0)
        {
            // A radius of 2.7 gives 2 levels. One of 1.6 gives 1, which is too few for the
            // sequence, so the thresholded alpha is used as it is.
            const auto levels = static_cast<std::uint32_t>(std::floor(radius));
            if (levels >= 2)
            {
                alpha = RunKawaseSequence(node, alpha, L"kawase-", levels, kBlurredAlphaLevelCap, node.width,
                                          node.height);
            }
        }
        // The closing pass reads the saved input, not the thresholded alpha, and takes the blurred
        // alpha as its field.
        Filters::SourceFilterEffect final = effect;
        final.AuxiliaryUsesField = true;
        node.current = RenderEffectPass(node, saved, node.Key(L"effect"), final, filterSource, &alpha, node.width,
                                        node.height, Gpu::kPixelFormatBGRA8Unorm, true);
        return;
    }

    if (auxiliary.Kind == Filters::AuxiliaryDistanceField)
    {
        // Nearest seed positions by jump flooding: the field of a border or a feathered mask.
        const SourceTextureResource saved = node.current;
        // The seeds are positions, so they go into a target with two 32-bit floats per pixel;
        // 8-bit channels could not hold them. Inside selects transparent pixels as seeds.
        Filters::SourceFilterEffect seed = effect;
        seed.AuxiliaryPassMode = 1;
        seed.AuxiliarySeedTransparent = auxiliary.Inside;
        seed.AuxiliaryUsesField = false;
        SourceTextureResource field =
            RenderEffectPass(node, saved, node.Key(L"distance-seed"), seed, nullptr, nullptr, node.width, node.height,
                             Gpu::kPixelFormatRG32Float, true);
        // The first step is the smallest power of two that covers the reach. An extent of 10.2
        // becomes 11, so step grows to 16 and the passes run at 16, 8, 4, 2 and 1.
        const double reach = std::min(std::ceil(std::max(1.0, auxiliary.Extent)), kMaximumDistanceSteps);
        std::uint32_t step = 1;
        while (step < reach)
        {
            step *= 2;
        }
        // Jump flooding goes from coarse to fine. After step 1 the integer division gives 0 and
        // ends the loop. The index in the key keeps each pass from writing the texture it reads.
        for (std::uint32_t index = 0; step >= 1; step /= 2, ++index)
        {
            Filters::SourceFilterEffect jump;
            jump.AuxiliaryPassMode = 2;
            jump.AuxiliaryPassValue = step;
            field = RenderEffectPass(node, field, node.Key(L"distance-step-" + std::to_wstring(index)), jump, nullptr,
                                     nullptr, node.width, node.height, Gpu::kPixelFormatRG32Float, false);
        }
        Filters::SourceFilterEffect final = effect;
        final.AuxiliaryUsesField = true;
        node.current = RenderEffectPass(node, saved, node.Key(L"effect"), final, filterSource, &field, node.width,
                                        node.height, Gpu::kPixelFormatBGRA8Unorm, true);
        return;
    }

    // Taken from the node's own plan and context before the blur; the blur passes change copies,
    // so these constants stay as they are.
    const Filters::QuadEffectShaderPlan shaderPlan = Filters::BuildQuadEffectShaderPlan(node.plan, node.context);
    if (effect.BlurEnabled)
    {
        // Separable blur: 2p passes alternating horizontal and vertical, the last one at
        // the blur's opacity with the unblurred input bound as first auxiliary.
        const SourceTextureResource original = node.current;
        // A setting of 0 or 1 gives two passes and 3 gives six, so horizontal and vertical passes
        // stay paired.
        const std::uint32_t passes = 2 * std::max<std::uint32_t>(1, effect.BlurPasses);
        for (std::uint32_t pass = 0; pass < passes; ++pass)
        {
            const bool last = pass + 1 == passes;
            Filters::SourceFilterGeometryPlan passPlan = node.plan;
            Filters::SourceFilterEffect& passEffect = passPlan.Effect;
            passEffect.BlurDirectionX = pass % 2 == 0 ? 1.0 : 0.0;
            passEffect.BlurDirectionY = pass % 2 == 0 ? 0.0 : 1.0;
            passEffect.BlurCompositeOriginal = last;
            passEffect.BlurOpacity = last ? effect.BlurOpacity : 1.0;
            // Describes the pass's actual input, which can have another size than the node on the
            // first pass and has the node's size after that.
            Filters::QuadEffectBuildContext passContext = node.context;
            passContext.Width = node.current.width;
            passContext.Height = node.current.height;
            passContext.Flags = node.current.flags;
            if (last)
            {
                // The last pass mixes the blurred picture with the unblurred one at the blur's
                // opacity. The mask is held back here and bound in the node's effect pass below.
                passContext.MaskSuppressed = true;
                passContext.AuxiliaryTextureBound = true;
                passContext.OutlineFillPremultiplied = original.blendHint;
                passContext.AuxiliaryWidth = original.width;
                passContext.AuxiliaryHeight = original.height;
            }
            const Filters::QuadEffectShaderPlan passShader = Filters::BuildQuadEffectShaderPlan(passPlan, passContext);
            node.current = RenderFilterPass(node.device, node.frameTarget, node.current,
                                            node.Key(L"blur-" + std::to_wstring(pass)), kTexturedEffectPixelShader,
                                            FilterBlockBytes(passShader.Constants), 0, node.width, node.height,
                                            node.samplingQuad, 3, nullptr, nullptr, last ? &original : nullptr,
                                            nullptr, Gpu::kPixelFormatBGRA8Unorm);
        }
    }

    // The node's effect: the effect shader, the fast copy or a plain opacity pass, or
    // nothing when the picture already is what the node shows.
    if (shaderPlan.UsesEffectShader)
    {
        // Chroma keying of these two formats keeps its result in 16-bit floats, which hold finer
        // steps than 8 bits per channel.
        const bool highPrecision =
            effect.ChromaKeyMode && (node.current.format.pixelFormat == 12 || node.current.format.pixelFormat == 13);
        node.current = RenderFilterPass(
            node.device, node.frameTarget, node.current, node.Key(L"effect"),
            shaderPlan.UsesPointwiseColorMatrix ? kPointwiseTexturedPixelShader : kTexturedEffectPixelShader,
            FilterBlockBytes(shaderPlan.Constants), 0, node.width, node.height, node.samplingQuad, 3, node.maskAsset,
            node.lutAsset, filterSource, nullptr,
            highPrecision ? Gpu::kPixelFormatRGBA16Float : Gpu::kPixelFormatBGRA8Unorm);
    }
    else if (shaderPlan.UsesFastSourceOptions)
    {
        node.current = RenderFilterPass(node.device, node.frameTarget, node.current, node.Key(L"fast"),
                                        kFastTexturedPixelShader, FilterBlockBytes(shaderPlan.FastConstants), 0,
                                        node.width, node.height, node.samplingQuad, 1, nullptr, nullptr, nullptr,
                                        nullptr, Gpu::kPixelFormatBGRA8Unorm);
    }
    else
    {
        float opacity = 1.0F;
        // Reads the first four bytes of the constants as the opacity, so a float holding it must
        // stay the first field of that block.
        std::memcpy(&opacity, &shaderPlan.Constants, sizeof(opacity));
        // An opacity of 0.99995 at the right size counts as unchanged and saves the pass. A
        // different size still needs one, because the caller expects a picture of the node's
        // dimensions.
        if (std::fabs(opacity - 1.0F) > 0.0001F || node.current.width != node.width ||
            node.current.height != node.height)
        {
            node.current = RenderFilterPass(node.device, node.frameTarget, node.current, node.Key(L"basic"),
                                            kBasicTexturedPixelShader, FilterBlockBytes(opacity), 0, node.width,
                                            node.height, node.samplingQuad, 1, nullptr, nullptr, nullptr, nullptr,
                                            Gpu::kPixelFormatBGRA8Unorm);
        }
    }
}

} // namespace Orvex::Native::Graphics
