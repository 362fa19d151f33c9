/*
 * Turns draw requests into commands on a target's command buffer, one frame at a time. Begin opens
 * a cleared pass and BeginCopy records a whole-texture transfer; either one claims the target and
 * resets the clip and the per-frame budgets. Draw checks a request against fixed limits, picks
 * pipeline and sampler, uploads vertices and parameters, then narrows the destination to a
 * scissor. Submit and Cancel both close the frame through EndEncoding. A non-null `target_` is
 * what marks a frame as active, so a begin call must come first and an ending call before the next
 * begin.
 */
#include "runtime/graphics/FrameEncoder.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// Byte offsets of the floats that switch the effect shader's features, by bit.
constexpr std::array<std::uint32_t, 20> kEffectVariantOffsets{48,  68,  96,  120, 140, 156, 204, 576, 624, 652,
                                                              684, 716, 748, 812, 944, 992, 1024, 1104, 1108, 1036};

// The lease is checked here so that the encoder's constructor throws before it builds any
// pipelines when no context can be had.
Core::GpuContextLease AcquireEncoderLease(const GraphicsDevice& device)
{
    Core::GpuContextLease lease = device.AcquireNativeGpuContext(1);
    if (!lease.Available())
    {
        throw GraphicsException("The Metal compositor context is unavailable.");
    }
    return lease;
}

// True when the request's quad is an upright rectangle on whole pixels whose every pixel
// centre falls on a texel centre of each of its textures (one texel per pixel, edges on
// texel edges), and its shader samples only at the interpolated coordinate: there nearest
// filtering samples exactly what linear filtering does.
bool MapsTexelsOneToOne(const CompositorDrawRequest& request, std::uint64_t width, std::uint64_t height) noexcept
{
    // Only the four inline vertices can qualify, since the checks below read them as top left, top
    // right, bottom left, bottom right. With no texture there is nothing to compare.
    if (request.vertexCount != 0 || request.primitiveKind == 1 || request.sourceTextureCount == 0 ||
        (request.shader != kBasicTexturedPixelShader && request.shader != kFastTexturedPixelShader))
    {
        return false;
    }
    const CompositorVertex& topLeft = request.vertices[0];
    const CompositorVertex& topRight = request.vertices[1];
    const CompositorVertex& bottomLeft = request.vertices[2];
    const CompositorVertex& bottomRight = request.vertices[3];
    if (topLeft.y != topRight.y || bottomLeft.y != bottomRight.y || topLeft.x != bottomLeft.x ||
        topRight.x != bottomRight.x || topLeft.v != topRight.v || bottomLeft.v != bottomRight.v ||
        topLeft.u != bottomLeft.u || topRight.u != bottomRight.u)
    {
        return false;
    }
    constexpr double kTolerance = 1e-3;
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < kTolerance; };
    // Clip space to pixels: on a 1920 wide target, x = -0.5 gives 480 and x = 0.5 gives 1440. The
    // vertical formula is negated because clip space y points up while pixel rows count down.
    const double left = (static_cast<double>(topLeft.x) + 1.0) * 0.5 * static_cast<double>(width);
    const double right = (static_cast<double>(topRight.x) + 1.0) * 0.5 * static_cast<double>(width);
    const double top = (1.0 - static_cast<double>(topLeft.y)) * 0.5 * static_cast<double>(height);
    const double bottom = (1.0 - static_cast<double>(bottomLeft.y)) * 0.5 * static_cast<double>(height);
    // A quad mirrored on the target has a negative extent and fails here, as does one thinner than
    // half a pixel.
    if (!(right - left > 0.5) || !(bottom - top > 0.5) || !whole(left) || !whole(top))
    {
        return false;
    }
    const std::shared_ptr<Gpu::Texture>& first = request.sourceTextures[0];
    if (!first)
    {
        return false;
    }
    // One sampler serves every bound texture, so all of them must share the first one's size for a
    // single answer to hold.
    for (std::uint32_t i = 1; i < request.sourceTextureCount; ++i)
    {
        if (!request.sourceTextures[i] || request.sourceTextures[i]->Width() != first->Width() ||
            request.sourceTextures[i]->Height() != first->Height())
        {
            return false;
        }
    }
    const double texelsWide = static_cast<double>(first->Width());
    const double texelsHigh = static_cast<double>(first->Height());
    const double u0 = static_cast<double>(topLeft.u) * texelsWide;
    const double u1 = static_cast<double>(topRight.u) * texelsWide;
    const double v0 = static_cast<double>(topLeft.v) * texelsHigh;
    const double v1 = static_cast<double>(bottomLeft.v) * texelsHigh;
    // The span in texels must equal the span in pixels: 960 pixels need u to cover 960 texels, for
    // example 0.25 to 0.75 of a 1920 wide texture. A mirrored u gives -960 and fails, so it gets
    // linear filtering.
    return whole(u0) && whole(v0) && std::abs((u1 - u0) - (right - left)) < kTolerance &&
           std::abs((v1 - v0) - (bottom - top)) < kTolerance;
}

} // namespace

// `lease_` is declared before `pipelines_`, so it is acquired first and released last; the
// pipelines live entirely within the lease.
FrameEncoder::FrameEncoder(const GraphicsDevice& device) : lease_(AcquireEncoderLease(device)), pipelines_(device) {}

// Cancelling touches the target through a raw pointer, so a target with an open frame must outlive
// the encoder or the frame must be ended first.
FrameEncoder::~FrameEncoder()
{
    Cancel();
}

// Bit n is set when the float at the n-th offset exceeds 0.5; if only the float at offset 96 is
// 1.0, the mask is 4. The last float read starts at byte 1108, so the caller must supply at least
// 1112 bytes; Draw demands the full 1488. A new feature must be appended to the table, because
// reordering changes the meaning of every mask.
std::uint32_t FrameEncoder::EffectVariant(const std::uint8_t* parameters) noexcept
{
    std::uint32_t mask = 0;
    for (std::uint32_t bit = 0; bit < kEffectVariantOffsets.size(); ++bit)
    {
        float value = 0;
        // Copying the bytes avoids assuming that the parameter block is aligned for floats.
        std::memcpy(&value, parameters + kEffectVariantOffsets[bit], sizeof(value));
        if (value > 0.5F)
        {
            mask |= 1U << bit;
        }
    }
    return mask;
}

void FrameEncoder::Begin(RenderTarget& target, const std::array<float, 4>& clearColor)
{
    if (Active() || !target.Texture() || !target.CommandBuffer() || target.Width() == 0 || target.Height() == 0)
    {
        throw GraphicsException("The Metal compositor render target is invalid.");
    }
    const auto& commandBuffer = target.CommandBuffer();
    // Commands can only be added while the buffer has not been enqueued, so a target whose buffer
    // is already on its way is refused.
    if (commandBuffer->Status() != Gpu::kCommandBufferNotEnqueued)
    {
        throw GraphicsException("The Metal compositor render encoder could not be created.", 12);
    }
    commandBuffer->BeginRendering(target.Texture(), clearColor);
    commandBuffer->SetViewport(0, 0, static_cast<float>(target.Width()), static_cast<float>(target.Height()));
    // These are set after the pass has begun, so an exception from the calls above leaves the
    // encoder inactive and ready for another Begin.
    commandBuffer_ = commandBuffer;
    target_ = &target;
    // The target counts as incomplete from here until EndEncoding(true), so an abandoned frame is
    // not taken for finished content.
    target.SetContentComplete(false);
    drawCount_ = 0;
    geometryBytes_ = 0;
    // A clip lasts for one frame only, so SetClipRect has to be called after Begin to have an
    // effect.
    clip_.reset();
}

void FrameEncoder::BeginCopy(RenderTarget& target, const std::shared_ptr<Gpu::Texture>& source)
{
    // The copy neither scales nor converts, hence the exact match of size and format. It covers
    // the whole target, which is why no clear colour is needed.
    if (Active() || !target.Texture() || !target.CommandBuffer() || target.Width() == 0 || target.Height() == 0 ||
        !source || source->Width() != target.Width() || source->Height() != target.Height() ||
        source->Format() != target.Format())
    {
        throw GraphicsException("The Metal compositor copy is invalid.");
    }
    const auto& commandBuffer = target.CommandBuffer();
    if (commandBuffer->Status() != Gpu::kCommandBufferNotEnqueued)
    {
        throw GraphicsException("The Metal compositor render encoder could not be created.", 12);
    }
    commandBuffer_ = commandBuffer;
    target_ = &target;
    target.SetContentComplete(false);
    // Makes Draw throw until EndEncoding resets it, as no render pass is open for draws to go
    // into.
    copying_ = true;
    drawCount_ = 0;
    geometryBytes_ = 0;
    clip_.reset();
    commandBuffer->CopyTexture(source, Gpu::Region{0, 0, target.Width(), target.Height()}, target.Texture(), 0, 0);
    ++copiedFrames_;
}

// An exception thrown from here leaves the frame open with whatever was already recorded; the
// caller must then Cancel, as Encode does.
void FrameEncoder::Draw(const CompositorDrawRequest& request)
{
    // Zero selects the four inline vertices, which only work as a strip: as a triangle list they
    // are rejected, since 4 is not a multiple of 3.
    const std::uint64_t vertexCount = request.vertexCount == 0 ? 4 : request.vertexCount;
    const bool triangleList = request.primitiveKind == 1;
    if (!Active() || copying_ || request.shader == kShaderCount || request.fragmentParameterIndex > 1 ||
        request.sourceTextureCount > 3 || vertexCount < 3 || (triangleList && vertexCount % 3 != 0) ||
        vertexCount > kMaximumVerticesPerDraw || request.fragmentParameterLength > kMaximumParameterBytes ||
        (request.vertexCount != 0 && request.vertexData == nullptr) ||
        (request.fragmentParameterLength != 0 && request.fragmentParameters == nullptr))
    {
        throw GraphicsException("The Metal compositor draw request is invalid.");
    }
    // Draws that are later clipped away count against this budget too. The 4096th passes and the
    // 4097th throws.
    if (++drawCount_ > kMaximumDraws)
    {
        throw GraphicsException("The Metal compositor frame exceeds its bounded draw budget.", 12);
    }
    std::uint32_t variant = 0;
    if (request.shader == kTexturedEffectPixelShader)
    {
        // EffectVariant reads at fixed offsets without knowing the length, so the size must be
        // verified before the call.
        if (request.fragmentParameterLength != kEffectParameterBytes)
        {
            throw GraphicsException("The Metal effect parameter contract is invalid.");
        }
        variant = EffectVariant(static_cast<const std::uint8_t*>(request.fragmentParameters));
    }
    const auto pipeline = pipelines_.Pipeline(request.shader, target_->Format(), request.blendMode, variant);
    Gpu::CommandBuffer& commandBuffer = *commandBuffer_;
    commandBuffer.SetPipeline(pipeline);

    const std::uint64_t vertexBytes = vertexCount * sizeof(CompositorVertex);
    // The vertex limit above keeps this sum far from overflow: the largest draw is 0x100000
    // vertices of 16 bytes, or 16 MiB, so four of them fill the 64 MiB budget exactly.
    if (geometryBytes_ + vertexBytes > kMaximumGeometryBytes)
    {
        throw GraphicsException("The Metal compositor geometry exceeds its bounded upload budget.", 12);
    }
    geometryBytes_ += vertexBytes;
    const void* vertices = request.vertexCount == 0 ? static_cast<const void*>(request.vertices) : request.vertexData;
    const std::span bytes(static_cast<const std::uint8_t*>(vertices), vertexBytes);
    // The command buffer's upload ring takes all but the largest draws: its chunks are
    // reused frame after frame once the GPU is done with them, where a buffer of the
    // draw's own would be made and freed every frame.
    if (vertexBytes <= Gpu::CommandBuffer::kMaximumUploadBytes)
    {
        if (!commandBuffer.SetVertexBytes(bytes))
        {
            throw GraphicsException("The Metal geometry buffer could not be allocated.", 12);
        }
    }
    else
    {
        auto buffer = Gpu::Buffer::Create(commandBuffer.OwningDevice(), vertexBytes, true);
        if (!buffer)
        {
            throw GraphicsException("The Metal geometry buffer could not be allocated.", 12);
        }
        std::memcpy(buffer->Contents(), bytes.data(), bytes.size());
        commandBuffer.SetVertexBuffer(buffer);
    }
    if (request.fragmentParameterLength != 0 &&
        !commandBuffer.SetUniformBytes(
            request.fragmentParameterIndex,
            std::span(static_cast<const std::uint8_t*>(request.fragmentParameters), request.fragmentParameterLength)))
    {
        throw GraphicsException("The Metal geometry buffer could not be allocated.", 12);
    }
    for (std::uint32_t i = 0; i < request.sourceTextureCount; ++i)
    {
        if (!request.sourceTextures[i])
        {
            throw GraphicsException("A Metal compositor source texture is unavailable.");
        }
        commandBuffer.SetTexture(i, request.sourceTextures[i]);
    }
    if (request.sourceTextureCount > 0)
    {
        commandBuffer.SetSampler(MapsTexelsOneToOne(request, target_->Width(), target_->Height())
                                     ? pipelines_.NearestClampSampler()
                                     : pipelines_.LinearClampSampler());
    }

    const std::uint64_t width = target_->Width();
    const std::uint64_t height = target_->Height();
    std::uint64_t x = request.destinationX;
    std::uint64_t y = request.destinationY;
    std::uint64_t w = request.destinationWidth;
    std::uint64_t h = request.destinationHeight;
    // An empty destination means the whole target, whereas an empty clip further down means that
    // nothing is drawn.
    if (w == 0 || h == 0)
    {
        x = 0;
        y = 0;
        w = width;
        h = height;
    }
    // The origin is clamped first so that `width - x0` cannot wrap below zero. On a 1920 wide
    // target, x = 1800 with w = 400 becomes 120 pixels, and x = 2000 becomes none.
    const std::uint64_t x0 = std::min(x, width);
    const std::uint64_t y0 = std::min(y, height);
    const std::uint64_t w0 = std::min(width - x0, w);
    const std::uint64_t h0 = std::min(height - y0, h);
    Gpu::Region scissor{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                        static_cast<std::uint32_t>(w0), static_cast<std::uint32_t>(h0)};
    if (clip_)
    {
        const std::uint64_t cx0 = std::min(clip_->x, width);
        const std::uint64_t cy0 = std::min(clip_->y, height);
        const std::uint64_t left = std::max(x0, cx0);
        const std::uint64_t top = std::max(y0, cy0);
        const std::uint64_t right = std::min(x0 + w0, cx0 + std::min(width - cx0, clip_->width));
        const std::uint64_t bottom = std::min(y0 + h0, cy0 + std::min(height - cy0, clip_->height));
        // Comparing before subtracting keeps the unsigned differences from wrapping when the two
        // rectangles do not meet. With the 1800 to 1920 span above, a clip at 1850 of width 100
        // leaves 70 pixels.
        if (right <= left || bottom <= top)
        {
            return;
        }
        scissor = {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                   static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
    }
    // Reached with an empty size when the destination lies outside the target. Both early returns
    // skip the count of encoded draws, which covers recorded draws only.
    if (scissor.width == 0 || scissor.height == 0)
    {
        return;
    }
    commandBuffer.SetScissor(scissor);
    commandBuffer.SetBlendConstant(request.blendConstant);
    commandBuffer.Draw(static_cast<std::uint32_t>(vertexCount), triangleList);
    ++encodedDraws_;
}

void FrameEncoder::Retain(std::shared_ptr<const void> resource)
{
    if (!Active() || !resource)
    {
        throw GraphicsException("A Metal compositor resource lifetime is invalid.");
    }
    // The command buffer keeps it until the GPU completed it.
    commandBuffer_->Retain(std::move(resource));
}

void FrameEncoder::Submit()
{
    if (!Active())
    {
        throw GraphicsException("No Metal compositor frame is active.");
    }
    EndEncoding(true);
}

void FrameEncoder::Cancel()
{
    if (Active())
    {
        EndEncoding(false);
    }
}

// Does nothing without an active frame, so a Cancel after a Submit is harmless.
void FrameEncoder::EndEncoding(bool complete)
{
    if (!Active())
    {
        return;
    }
    auto commandBuffer = std::move(commandBuffer_);
    commandBuffer->EndRendering();
    target_->SetContentComplete(complete);
    // The publication is encoded after the rendering has ended, so it follows the frame's work in
    // the buffer. A cancelled frame publishes nothing.
    if (complete && target_->PublicationEvent())
    {
        target_->EncodePublication(*commandBuffer);
    }
    // Clearing the target frees the encoder for the next frame, so it comes after the last use of
    // the pointer.
    target_ = nullptr;
    copying_ = false;
    drawCount_ = 0;
}

} // namespace Orvex::Native::Graphics
