/*
 * Turns the compiled shader table into GPU modules and hands out render pipelines built from them.
 * ShaderLibrary checks and creates the graphics modules once, when it is constructed;
 * PipelineLibrary then combines the shared vertex shader with a fragment shader, a target format
 * and a blend mode on request. Finished pipelines are kept in a bounded cache that gives up the
 * least recently used one. Failures are reported as GraphicsException, so a returned pipeline is
 * never null.
 */
#include "runtime/graphics/PipelineLibrary.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/ShaderSpirv.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{
namespace
{

// The low 20 bits. Pipeline refuses a mask of 0x100000 or above.
constexpr std::uint32_t kMaximumMask = 0xFFFFF;

} // namespace

// A row names its compiled module by the shader's name.
#define ORVEX_SHADER_ROW(id, stage, Name)                                                                       \
    {id, ShaderStage::stage, #Name, sizeof(#Name) - 1, g_orvex##Name##Spirv, g_orvex##Name##SpirvWords}

// Each row joins the name into its symbols: TexturedVertexShader gets the 20-character name,
// without the terminator, and the data g_orvexTexturedVertexShaderSpirv. Row order is free because
// lookups compare ids, but more rows than kShaderCatalogRows will not compile.
const std::array<ShaderCatalogEntry, kShaderCatalogRows> kShaderCatalog{{
    ORVEX_SHADER_ROW(kTexturedVertexShader, Vertex, TexturedVertexShader),
    ORVEX_SHADER_ROW(kBasicTexturedPixelShader, Fragment, BasicTexturedPixelShader),
    ORVEX_SHADER_ROW(kFastTexturedPixelShader, Fragment, FastTexturedPixelShader),
    ORVEX_SHADER_ROW(kGeneratedSourcePixelShader, Fragment, GeneratedSourcePixelShader),
    ORVEX_SHADER_ROW(kDrawSourcePixelShader, Fragment, DrawSourcePixelShader),
    ORVEX_SHADER_ROW(kBrowserTransitionPixelShader, Fragment, BrowserTransitionPixelShader),
    ORVEX_SHADER_ROW(kLumaTransitionPixelShader, Fragment, LumaTransitionPixelShader),
    ORVEX_SHADER_ROW(kShaderTransitionPixelShader, Fragment, ShaderTransitionPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerCheckerboardPixelShader, Fragment, MotionDesignerCheckerboardPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerElementPixelShader, Fragment, MotionDesignerElementPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerMaskedElementPixelShader, Fragment, MotionDesignerMaskedElementPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerImagePixelShader, Fragment, MotionDesignerImagePixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerMaskedImagePixelShader, Fragment, MotionDesignerMaskedImagePixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerImageEffectPixelShader, Fragment, MotionDesignerImageEffectPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerQrPixelShader, Fragment, MotionDesignerQrPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerMaskedQrPixelShader, Fragment, MotionDesignerMaskedQrPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerTextPixelShader, Fragment, MotionDesignerTextPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerMaskedTextPixelShader, Fragment, MotionDesignerMaskedTextPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerGlyphPixelShader, Fragment, MotionDesignerGlyphPixelShader),
    ORVEX_SHADER_ROW(kMotionDesignerMaskedGlyphPixelShader, Fragment, MotionDesignerMaskedGlyphPixelShader),
    ORVEX_SHADER_ROW(kScopeMonitorPixelShader, Fragment, ScopeMonitorPixelShader),
    ORVEX_SHADER_ROW(kSourceVideoConvertPixelShader, Fragment, SourceVideoConvertPixelShader),
    ORVEX_SHADER_ROW(kSolidColorPixelShader, Fragment, SolidColorPixelShader),
    ORVEX_SHADER_ROW(kStingerMattePixelShader, Fragment, StingerMattePixelShader),
    ORVEX_SHADER_ROW(kTexturedEffectPixelShader, Fragment, TexturedEffectPixelShader),
    ORVEX_SHADER_ROW(kPointwiseTexturedPixelShader, Fragment, PointwiseTexturedPixelShader),
    ORVEX_SHADER_ROW(kOutputRgbToI420ComputeShader, Compute, OutputRgbToI420ComputeShader),
}};

#undef ORVEX_SHADER_ROW

// Ids are searched for, not used as an index, so an unknown id gives null. If two rows shared an
// id, the first would win.
const ShaderCatalogEntry* FindShader(std::uint32_t id) noexcept
{
    for (const ShaderCatalogEntry& entry : kShaderCatalog)
    {
        if (entry.id == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Walks the SPIR-V instruction stream after its five-word header. The upper half of an
// instruction's first word is its length in words and the lower half its opcode, so 0x0005000F is
// a five-word OpEntryPoint. A malformed module counts as 0, even if entry points were already
// found.
std::uint32_t CountSpirvEntryPoints(std::span<const std::uint32_t> words) noexcept
{
    constexpr std::uint32_t kOpEntryPoint = 15;
    if (words.size() < 5 || words[0] != 0x07230203U)
    {
        return 0;
    }
    std::uint32_t count = 0;
    std::size_t at = 5;
    while (at < words.size())
    {
        const std::uint32_t length = words[at] >> 16;
        // A zero length would keep the loop on the same word forever, and a length beyond the
        // remaining words would step past the end.
        if (length == 0 || length > words.size() - at)
        {
            return 0;
        }
        if ((words[at] & 0xFFFF) == kOpEntryPoint)
        {
            ++count;
        }
        at += length;
    }
    return count;
}

// Alpha is set once for all modes as source + destination * (1 - source alpha), and the cases
// mostly choose only the colour equation. Kinds that need another alpha rule must change it
// themselves.
Platform::Gpu::BlendState CompositorBlendState(std::uint32_t mode) noexcept
{
    using Platform::Gpu::BlendFactor;
    using Platform::Gpu::BlendOperation;
    Platform::Gpu::BlendState blend;
    blend.enabled = true;
    blend.sourceAlpha = BlendFactor::One;
    blend.destinationAlpha = BlendFactor::OneMinusSourceAlpha;
    blend.alphaOperation = BlendOperation::Add;
    auto color = [&](BlendFactor source, BlendFactor destination, BlendOperation operation) {
        blend.sourceColor = source;
        blend.destinationColor = destination;
        blend.colorOperation = operation;
    };
    switch (mode)
    {
    case kBlendPremultipliedOver:
        // The source colour is scaled by the blend constant, which is not part of this state and
        // has to be set when drawing. With constant 0.5, source 0.8, destination 0.4 and source
        // alpha 0.5 the result is 0.4 + 0.2 = 0.6.
        color(BlendFactor::BlendColor, BlendFactor::OneMinusSourceAlpha, BlendOperation::Add);
        break;
    case kBlendAdd:
        color(BlendFactor::SourceAlpha, BlendFactor::One, BlendOperation::Add);
        break;
    case kBlendSubtract:
        // Reverse subtract takes the source from the destination: 0.9 - 0.4 * 0.5 = 0.7 for source
        // 0.4 at alpha 0.5.
        color(BlendFactor::SourceAlpha, BlendFactor::One, BlendOperation::ReverseSubtract);
        break;
    case kBlendScreen:
        // Works out as s + d - s * d, so 0.5 over 0.5 gives 0.75 and the result cannot exceed 1
        // for inputs within 0..1.
        color(BlendFactor::OneMinusDestinationColor, BlendFactor::One, BlendOperation::Add);
        break;
    case kBlendMultiply:
        // The second term keeps the destination where the source is transparent; with an opaque
        // source only the product of the two colours remains.
        color(BlendFactor::DestinationColor, BlendFactor::OneMinusSourceAlpha, BlendOperation::Add);
        break;
    case kBlendLighten:
        color(BlendFactor::One, BlendFactor::One, BlendOperation::Max);
        break;
    case kBlendDarken:
        color(BlendFactor::One, BlendFactor::One, BlendOperation::Min);
        break;
    case kBlendInverseDestinationOver:
        color(BlendFactor::OneMinusDestinationColor, BlendFactor::OneMinusSourceAlpha, BlendOperation::Add);
        break;
    case kBlendReplace:
        // Starts again from a default state, which also discards the alpha setup made above.
        blend = Platform::Gpu::BlendState{};
        break;
    case kBlendAccumulate:
        color(BlendFactor::One, BlendFactor::One, BlendOperation::Add);
        // Alpha is summed like the colours, so layers of 0.25 and 0.5 add up to 0.75.
        blend.destinationAlpha = BlendFactor::One;
        break;
    default:
        // Unknown modes also land here and are drawn as ordinary blending with straight alpha.
        color(BlendFactor::SourceAlpha, BlendFactor::OneMinusSourceAlpha, BlendOperation::Add);
        break;
    }
    return blend;
}

ShaderLibrary::ShaderLibrary(const GraphicsDevice& device)
{
    if (!device.Device())
    {
        throw GraphicsException("Metal graphics device is unavailable.");
    }
    for (const ShaderCatalogEntry& entry : kShaderCatalog)
    {
        // The id indexes functions_ below, so it must be under kShaderCount before anything is
        // stored.
        if (entry.id >= kShaderCount || entry.spirv == nullptr)
        {
            throw GraphicsException("Compiled Metal shader data is invalid.");
        }
        // Compute shaders get no module here; Function returns null for them as well.
        if (entry.stage == ShaderStage::Compute)
        {
            continue;
        }
        const std::span<const std::uint32_t> words(entry.spirv, entry.spirvWords);
        if (CountSpirvEntryPoints(words) != 1)
        {
            throw GraphicsException("Metal shader library entry-point contract is invalid.");
        }
        functions_[entry.id] = Platform::Gpu::ShaderModule::Create(device.Device(), words);
        if (!functions_[entry.id])
        {
            throw GraphicsException("Metal shader library creation failed.", -1);
        }
    }
}

// The effect shader is refused because it needs a mask along with its module; SpecializedEffect
// supplies both.
std::shared_ptr<Platform::Gpu::ShaderModule> ShaderLibrary::Function(std::uint32_t id) const
{
    const ShaderCatalogEntry* entry = FindShader(id);
    if (entry == nullptr || id == kTexturedEffectPixelShader || entry->stage == ShaderStage::Compute)
    {
        return nullptr;
    }
    return functions_[id];
}

// Every mask shares one module and differs only in the constant passed at pipeline creation. The
// mask is not checked here; Pipeline does that beforehand.
ShaderLibrary::Specialized ShaderLibrary::SpecializedEffect(std::uint32_t mask) const
{
    return {functions_[kTexturedEffectPixelShader], mask};
}

// Members are built before the body runs, so a shader failure is thrown before the lease and
// samplers are checked.
PipelineLibrary::PipelineLibrary(const GraphicsDevice& device)
    : lease_(device.AcquireNativeGpuContext(1)), device_(device.Device()), shaders_(device)
{
    if (!lease_.Available() || !device_)
    {
        throw GraphicsException("Metal graphics context is unavailable.");
    }
    sampler_ = Platform::Gpu::Sampler::CreateLinearClamp(device_);
    nearestSampler_ = Platform::Gpu::Sampler::CreateNearestClamp(device_);
    if (!sampler_ || !nearestSampler_)
    {
        throw GraphicsException("Metal compositor sampler creation failed.");
    }
}

// Looks up the pipeline by all four arguments and creates it on a miss. It changes the cache and
// the use counter without a lock, so calls must not overlap.
std::shared_ptr<Platform::Gpu::Pipeline> PipelineLibrary::Pipeline(std::uint32_t id, std::uint32_t pixelFormat,
                                                                   std::uint32_t blendMode, std::uint32_t mask)
{
    const ShaderCatalogEntry* entry = FindShader(id);
    // A nonzero mask is accepted for the effect shader alone; for another shader it would only
    // create duplicate cache entries, since the mask is part of the key.
    if (entry == nullptr || mask > kMaximumMask || pixelFormat == 0 || entry->stage != ShaderStage::Fragment ||
        (mask != 0 && id != kTexturedEffectPixelShader))
    {
        throw GraphicsException("Metal compositor pipeline request is invalid.");
    }
    const Key key{id, pixelFormat, blendMode, mask};
    auto found = cache_.find(key);
    if (found != cache_.end())
    {
        found->second.lastUse = ++useCounter_;
        return found->second.pipeline;
    }
    const auto vertex = shaders_.Function(kTexturedVertexShader);
    const ShaderLibrary::Specialized fragment = id == kTexturedEffectPixelShader
                                                    ? shaders_.SpecializedEffect(mask)
                                                    : ShaderLibrary::Specialized{shaders_.Function(id), 0};
    if (!vertex || !fragment.module)
    {
        throw GraphicsException("Metal compositor shader function is unavailable.");
    }
    auto pipeline = Platform::Gpu::Pipeline::Create(device_, *vertex, *fragment.module, fragment.constant0,
                                                    pixelFormat, CompositorBlendState(blendMode));
    if (!pipeline)
    {
        throw GraphicsException("Metal compositor pipeline creation failed.", -1);
    }
    // Room is made only after creation has succeeded, so a failure leaves the cache as it was.
    // With last uses 7, 3 and 9 the entry marked 3 goes; callers still holding that pipeline keep
    // it alive through their shared pointer.
    if (cache_.size() >= kCapacity)
    {
        auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        cache_.erase(oldest);
    }
    cache_.emplace(key, Cached{pipeline, ++useCounter_});
    return pipeline;
}

} // namespace Orvex::Native::Graphics
