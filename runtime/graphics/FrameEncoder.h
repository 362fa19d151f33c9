#pragma once

#include "runtime/graphics/PipelineLibrary.h"
#include "runtime/graphics/RenderTarget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Orvex::Native::Graphics
{

struct CompositorVertex
{
    float x = 0;
    float y = 0;
    float u = 0;
    float v = 0;
};
static_assert(sizeof(CompositorVertex) == 16);

// One bounded compositor draw.
struct CompositorDrawRequest
{
    // Used when vertexCount is 0.
    CompositorVertex vertices[4]{};
    const CompositorVertex* vertexData = nullptr;
    std::uint64_t vertexCount = 0;
    // 1 a triangle list; any other value a triangle strip.
    std::uint32_t primitiveKind = 0;
    std::uint32_t shader = kShaderCount;
    std::uint32_t blendMode = kBlendSourceOver;
    const void* fragmentParameters = nullptr;
    std::uint64_t fragmentParameterLength = 0;
    // Fragment buffer index 0 or 1.
    std::uint32_t fragmentParameterIndex = 0;
    std::shared_ptr<Platform::Gpu::Texture> sourceTextures[3];
    std::uint32_t sourceTextureCount = 0;
    // Width or height 0 means the whole target.
    std::uint64_t destinationX = 0;
    std::uint64_t destinationY = 0;
    std::uint64_t destinationWidth = 0;
    std::uint64_t destinationHeight = 0;
    float blendConstant = 1.0F;
};

struct ScissorRect
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Records one compositor frame at a time into a render target's command buffer: a
// cleared pass, bounded draws, resources kept alive until the GPU is done, and the end
// of the frame as submitted (content complete, a shared target's value signalled) or
// cancelled. The encoder never commits; the command buffer's owner does.
class FrameEncoder
{
public:
    static constexpr std::uint32_t kMaximumDraws = 4096;
    static constexpr std::uint64_t kMaximumGeometryBytes = 0x4000000;
    static constexpr std::uint64_t kMaximumVerticesPerDraw = 0x100000;
    static constexpr std::uint64_t kMaximumParameterBytes = 4096;
    static constexpr std::uint64_t kEffectParameterBytes = 1488;

    explicit FrameEncoder(const GraphicsDevice& device);
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    void Begin(RenderTarget& target, const std::array<float, 4>& clearColor);
    // Begins a frame that is a transfer copy of `source` (the target's size and format) in
    // place of a pass: what a one-to-one replacing draw of it gives, without running a
    // fragment per pixel. The frame takes Retain until Submit or Cancel, and no draws.
    void BeginCopy(RenderTarget& target, const std::shared_ptr<Platform::Gpu::Texture>& source);
    void Draw(const CompositorDrawRequest& request);
    void SetClipRect(std::optional<ScissorRect> clip) noexcept { clip_ = clip; }
    void Retain(std::shared_ptr<const void> resource);
    void Submit();
    void Cancel();
    void EndEncoding(bool complete);
    // Begins the target, records `draw()` and submits; a failure cancels the frame and
    // passes on, so the encoder stays free for the next target.
    template <typename Draw> void Encode(RenderTarget& target, const std::array<float, 4>& clearColor, Draw&& draw)
    {
        Begin(target, clearColor);
        try
        {
            draw();
            Submit();
        }
        catch (...)
        {
            Cancel();
            throw;
        }
    }

    bool Active() const noexcept { return target_ != nullptr; }
    // Every frame this encoder recorded as a copy since it was made.
    std::uint64_t CopiedFrames() const noexcept { return copiedFrames_; }
    // Every draw recorded by this encoder since it was made.
    std::uint64_t EncodedDraws() const noexcept { return encodedDraws_; }
    PipelineLibrary& Pipelines() noexcept { return pipelines_; }
    // The specialization mask of the effect shader for its 1488 parameter bytes.
    static std::uint32_t EffectVariant(const std::uint8_t* parameters) noexcept;

private:
    Core::GpuContextLease lease_;
    PipelineLibrary pipelines_;
    std::shared_ptr<Platform::Gpu::CommandBuffer> commandBuffer_;
    RenderTarget* target_ = nullptr;
    bool copying_ = false;
    std::uint32_t drawCount_ = 0;
    std::uint64_t copiedFrames_ = 0;
    std::uint64_t encodedDraws_ = 0;
    std::uint64_t geometryBytes_ = 0;
    std::optional<ScissorRect> clip_;
};

} // namespace Orvex::Native::Graphics
