#pragma once

#include "runtime/graphics/GraphicsDevice.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <tuple>

namespace Orvex::Native::Graphics
{

// The compositor's shader catalog: 27 entries, 0..26; 27 is the count and no shader.
enum ShaderId : std::uint32_t
{
    kTexturedVertexShader = 0,
    kBasicTexturedPixelShader = 1,
    kFastTexturedPixelShader = 2,
    kGeneratedSourcePixelShader = 3,
    kDrawSourcePixelShader = 4,
    kBrowserTransitionPixelShader = 5,
    kLumaTransitionPixelShader = 6,
    kShaderTransitionPixelShader = 7,
    kMotionDesignerCheckerboardPixelShader = 8,
    kMotionDesignerElementPixelShader = 9,
    kMotionDesignerMaskedElementPixelShader = 10,
    kMotionDesignerImagePixelShader = 11,
    kMotionDesignerMaskedImagePixelShader = 12,
    kMotionDesignerImageEffectPixelShader = 13,
    kMotionDesignerQrPixelShader = 14,
    kMotionDesignerMaskedQrPixelShader = 15,
    kMotionDesignerTextPixelShader = 16,
    kMotionDesignerMaskedTextPixelShader = 17,
    kMotionDesignerGlyphPixelShader = 18,
    kMotionDesignerMaskedGlyphPixelShader = 19,
    kScopeMonitorPixelShader = 20,
    kSourceVideoConvertPixelShader = 21,
    kSolidColorPixelShader = 22,
    kStingerMattePixelShader = 23,
    kTexturedEffectPixelShader = 24,
    kPointwiseTexturedPixelShader = 25,
    kOutputRgbToI420ComputeShader = 26,
    kShaderCount = 27,
};

enum class ShaderStage : std::uint32_t
{
    Vertex = 1,
    Fragment = 2,
    Compute = 3,
};

// One compiled shader of the catalog: its id, stage, function name and SPIR-V module.
struct ShaderCatalogEntry
{
    std::uint32_t id;
    ShaderStage stage;
    const char* name;
    std::uint32_t nameLength;
    const std::uint32_t* spirv;
    std::size_t spirvWords;
};

// The shaders this build ships, in id order: every id below the count has its row. The
// compute entry (26) converts output frames to planar YUV; it is no compositor pipeline.
inline constexpr std::size_t kShaderCatalogRows = 27;
extern const std::array<ShaderCatalogEntry, kShaderCatalogRows> kShaderCatalog;
// The catalog row of an id, or null.
const ShaderCatalogEntry* FindShader(std::uint32_t id) noexcept;

// Entry points declared by a SPIR-V module (OpEntryPoint instructions); 0 for a
// malformed module.
std::uint32_t CountSpirvEntryPoints(std::span<const std::uint32_t> words) noexcept;

enum CompositorBlendMode : std::uint32_t
{
    kBlendSourceOver = 0,
    kBlendPremultipliedOver = 1,
    kBlendAdd = 2,
    kBlendSubtract = 3,
    kBlendScreen = 4,
    kBlendMultiply = 5,
    kBlendLighten = 6,
    kBlendDarken = 7,
    kBlendInverseDestinationOver = 8,
    kBlendReplace = 9,
    kBlendAccumulate = 10,
};

// The blending of a compositor blend mode on colour attachment 0; unknown modes blend
// as SourceOver.
Platform::Gpu::BlendState CompositorBlendState(std::uint32_t mode) noexcept;

// The device's shader modules, made from the compiled catalog.
class ShaderLibrary
{
public:
    explicit ShaderLibrary(const GraphicsDevice& device);
    // The module of a vertex or fragment entry; none for 24 and ids without a row.
    std::shared_ptr<Platform::Gpu::ShaderModule> Function(std::uint32_t id) const;
    // The effect shader (24) with its feature mask as specialization constant 0, which
    // Vulkan applies when the pipeline is made; the module is none without a row.
    struct Specialized
    {
        std::shared_ptr<Platform::Gpu::ShaderModule> module;
        std::uint32_t constant0 = 0;
    };
    Specialized SpecializedEffect(std::uint32_t mask) const;

private:
    std::array<std::shared_ptr<Platform::Gpu::ShaderModule>, kShaderCount> functions_;
};

// The compositor pipelines of one device: a bounded least-recently-used cache keyed by
// shader, pixel format, blend mode and specialization mask, and the two samplers.
class PipelineLibrary
{
public:
    static constexpr std::size_t kCapacity = 256;

    explicit PipelineLibrary(const GraphicsDevice& device);
    std::shared_ptr<Platform::Gpu::Pipeline> Pipeline(std::uint32_t id, std::uint32_t pixelFormat,
                                                       std::uint32_t blendMode, std::uint32_t mask);
    const std::shared_ptr<Platform::Gpu::Sampler>& LinearClampSampler() const noexcept { return sampler_; }
    // For draws whose pixel centres fall on texel centres, where it samples what the
    // linear one does at a fraction of the cost on a CPU rasterizer.
    const std::shared_ptr<Platform::Gpu::Sampler>& NearestClampSampler() const noexcept { return nearestSampler_; }
    std::size_t CachedPipelines() const noexcept { return cache_.size(); }

private:
    struct Cached
    {
        std::shared_ptr<Platform::Gpu::Pipeline> pipeline;
        std::uint64_t lastUse = 0;
    };
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

    Core::GpuContextLease lease_;
    std::shared_ptr<Platform::Gpu::Device> device_;
    ShaderLibrary shaders_;
    std::shared_ptr<Platform::Gpu::Sampler> sampler_;
    std::shared_ptr<Platform::Gpu::Sampler> nearestSampler_;
    std::uint64_t useCounter_ = 0;
    std::map<Key, Cached> cache_;
};

} // namespace Orvex::Native::Graphics
