#include "runtime/graphics/PipelineLibrary.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/ShaderSpirv.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{
namespace
{

constexpr ShaderCatalogEntry Entry(std::uint32_t id, ShaderStage stage, std::string_view name)
{
    return {id, stage, name.data(), static_cast<std::uint32_t>(name.size())};
}

constexpr std::uint32_t kMaximumMask = 0xFFFFF;

} // namespace

const std::array<ShaderCatalogEntry, kShaderCount> kShaderCatalog{{
    Entry(0, ShaderStage::Vertex, "TexturedVertexShader"),
    Entry(1, ShaderStage::Fragment, "BasicTexturedPixelShader"),
    Entry(2, ShaderStage::Fragment, "FastTexturedPixelShader"),
    Entry(3, ShaderStage::Fragment, "GeneratedSourcePixelShader"),
    Entry(4, ShaderStage::Fragment, "DrawSourcePixelShader"),
    Entry(5, ShaderStage::Fragment, "BrowserTransitionPixelShader"),
    Entry(6, ShaderStage::Fragment, "LumaTransitionPixelShader"),
    Entry(7, ShaderStage::Fragment, "ShaderTransitionPixelShader"),
    Entry(8, ShaderStage::Fragment, "MotionDesignerCheckerboardPixelShader"),
    Entry(9, ShaderStage::Fragment, "MotionDesignerElementPixelShader"),
    Entry(10, ShaderStage::Fragment, "MotionDesignerMaskedElementPixelShader"),
    Entry(11, ShaderStage::Fragment, "MotionDesignerImagePixelShader"),
    Entry(12, ShaderStage::Fragment, "MotionDesignerMaskedImagePixelShader"),
    Entry(13, ShaderStage::Fragment, "MotionDesignerImageEffectPixelShader"),
    Entry(14, ShaderStage::Fragment, "MotionDesignerQrPixelShader"),
    Entry(15, ShaderStage::Fragment, "MotionDesignerMaskedQrPixelShader"),
    Entry(16, ShaderStage::Fragment, "MotionDesignerTextPixelShader"),
    Entry(17, ShaderStage::Fragment, "MotionDesignerMaskedTextPixelShader"),
    Entry(18, ShaderStage::Fragment, "MotionDesignerGlyphPixelShader"),
    Entry(19, ShaderStage::Fragment, "MotionDesignerMaskedGlyphPixelShader"),
    Entry(20, ShaderStage::Fragment, "ScopeMonitorPixelShader"),
    Entry(21, ShaderStage::Fragment, "SourceVideoConvertPixelShader"),
    Entry(22, ShaderStage::Fragment, "SolidColorPixelShader"),
    Entry(23, ShaderStage::Fragment, "StingerMattePixelShader"),
    Entry(24, ShaderStage::Fragment, "TexturedEffectPixelShader"),
    Entry(25, ShaderStage::Fragment, "PointwiseTexturedPixelShader"),
    Entry(26, ShaderStage::Compute, "OutputRgbToI420ComputeShader"),
}};

const std::array<const std::uint32_t*, kShaderCount> kShaderSpirv = [] {
    std::array<const std::uint32_t*, kShaderCount> table{};
    table[kTexturedVertexShader] = g_orvexTexturedVertexShaderSpirv;
    table[kBasicTexturedPixelShader] = g_orvexBasicTexturedPixelShaderSpirv;
    table[kSolidColorPixelShader] = g_orvexSolidColorPixelShaderSpirv;
    return table;
}();

const std::array<std::size_t, kShaderCount> kShaderSpirvWords = [] {
    std::array<std::size_t, kShaderCount> table{};
    table[kTexturedVertexShader] = g_orvexTexturedVertexShaderSpirvWords;
    table[kBasicTexturedPixelShader] = g_orvexBasicTexturedPixelShaderSpirvWords;
    table[kSolidColorPixelShader] = g_orvexSolidColorPixelShaderSpirvWords;
    return table;
}();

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
        color(BlendFactor::BlendColor, BlendFactor::OneMinusSourceAlpha, BlendOperation::Add);
        break;
    case kBlendAdd:
        color(BlendFactor::SourceAlpha, BlendFactor::One, BlendOperation::Add);
        break;
    case kBlendSubtract:
        color(BlendFactor::SourceAlpha, BlendFactor::One, BlendOperation::ReverseSubtract);
        break;
    case kBlendScreen:
        color(BlendFactor::OneMinusDestinationColor, BlendFactor::One, BlendOperation::Add);
        break;
    case kBlendMultiply:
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
        blend = Platform::Gpu::BlendState{};
        break;
    case kBlendAccumulate:
        color(BlendFactor::One, BlendFactor::One, BlendOperation::Add);
        blend.destinationAlpha = BlendFactor::One;
        break;
    default:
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
        if (entry.id >= kShaderCount)
        {
            throw GraphicsException("Compiled Metal shader data is invalid.");
        }
        if (kShaderSpirv[entry.id] == nullptr || entry.id == kTexturedEffectPixelShader)
        {
            continue;
        }
        const std::span<const std::uint32_t> words(kShaderSpirv[entry.id], kShaderSpirvWords[entry.id]);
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

std::shared_ptr<Platform::Gpu::ShaderModule> ShaderLibrary::Function(std::uint32_t id) const
{
    if (id >= kShaderCount || id == kTexturedEffectPixelShader || kShaderCatalog[id].stage == ShaderStage::Compute)
    {
        return nullptr;
    }
    return functions_[id];
}

PipelineLibrary::PipelineLibrary(const GraphicsDevice& device)
    : lease_(device.AcquireNativeGpuContext(1)), device_(device.Device()), shaders_(device)
{
    if (!lease_.Available() || !device_)
    {
        throw GraphicsException("Metal graphics context is unavailable.");
    }
    sampler_ = Platform::Gpu::Sampler::CreateLinearClamp(device_);
    if (!sampler_)
    {
        throw GraphicsException("Metal compositor sampler creation failed.");
    }
}

std::shared_ptr<Platform::Gpu::Pipeline> PipelineLibrary::Pipeline(std::uint32_t id, std::uint32_t pixelFormat,
                                                                   std::uint32_t blendMode, std::uint32_t mask)
{
    if (id >= kShaderCount || mask > kMaximumMask || pixelFormat == 0 ||
        kShaderCatalog[id].stage != ShaderStage::Fragment || (mask != 0 && id != kTexturedEffectPixelShader) ||
        kShaderSpirv[id] == nullptr)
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
    const auto fragment = shaders_.Function(id);
    if (!vertex || !fragment)
    {
        throw GraphicsException("Metal compositor shader function is unavailable.");
    }
    auto pipeline =
        Platform::Gpu::Pipeline::Create(device_, *vertex, *fragment, mask, pixelFormat, CompositorBlendState(blendMode));
    if (!pipeline)
    {
        throw GraphicsException("Metal compositor pipeline creation failed.", -1);
    }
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
