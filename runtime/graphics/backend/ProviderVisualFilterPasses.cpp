/*
 * Runs visual filters supplied by registered providers as a chain on the GPU, each reading the
 * texture that the one before it wrote. For each filter the input is brought to BGRA8, the
 * provider's instance is created, updated or reused, an output target is made ready and cleared,
 * and the provider then records into the frame's command buffer. Instances live in
 * providerRuntimes_ across frames under a key made from owner and node, and an entry is erased
 * when preparing it fails. The order of steps matters, because the output size is known only from
 * the provider and its work has to follow the clear.
 */
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/ProviderVisualFilters.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;

namespace
{

// A texture a provider may read besides its input, with what keeps it alive.
struct ProviderBinding
{
    std::wstring name;
    std::shared_ptr<Gpu::Texture> texture;
    // Set for pictures of other sources, which are then retained through their resource; null for
    // static assets.
    const SourceTextureResource* resource = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t transferFunction = 0;
    // Stays 0 for static assets, which are given no revision here.
    std::uint64_t contentRevision = 0;
};

// Lets through only BGRA8 textures with a real size. The pointer is tested first, so the format is
// never asked of a null texture.
bool UsableBinding(const ProviderBinding& binding)
{
    return binding.texture && binding.texture->Format() == Gpu::kPixelFormatBGRA8Unorm && binding.width != 0 &&
           binding.height != 0;
}

} // namespace

// Also names the converted input, with "normalized" folded into the inner key, so that a filter's
// input copy and its output do not land in the same texture.
std::wstring MetalSceneRendererBackend::ProviderOutputKey(const std::wstring& key)
{
    return FilterPassKey(L"provider-visual", key);
}

// Applies the node list's executable provider filters in order and returns the last output. With
// none to run, the result is simply a copy of the input. A failure throws and ends the chain.
SourceTextureResource MetalSceneRendererBackend::ApplyProviderVisualFilters(
    const GraphicsDevice& device, const RenderTarget& frameTarget, const std::wstring& owner,
    const std::vector<SceneRenderFilterNode>& nodes, const SourceTextureResource& input,
    const SceneRenderState& state, const std::wstring& layoutKey)
{
    Core::FilterProviderRegistry& registry = Core::FilterProviderRegistry::Instance();
    // Holds the current link of the chain: the input at first, then each filter's output in turn.
    SourceTextureResource result = input;
    for (const SceneRenderFilterNode* node : ProviderVisualFilters::OrderedExecutable(nodes))
    {
        const std::wstring runtimeKey = ProviderVisualFilters::RuntimeKey(owner, *node);
        const std::wstring outputKey = ProviderOutputKey(runtimeKey);
        std::shared_ptr<Gpu::Texture> inputTexture = result.Texture();
        if (!inputTexture)
        {
            throw GraphicsException("A Metal provider visual filter input is unavailable.", 2);
        }
        // Providers are handed BGRA8 only. Another format is first drawn at its own size into a
        // BGRA8 texture; the opacity of 1 leaves the picture unscaled in strength.
        if (inputTexture->Format() != Gpu::kPixelFormatBGRA8Unorm)
        {
            const float opacity = 1.0F;
            result = RenderFilterPass(
                device, frameTarget, result, ProviderOutputKey(FilterPassKey(runtimeKey, L"normalized")),
                kBasicTexturedPixelShader,
                {reinterpret_cast<const std::uint8_t*>(&opacity), sizeof(opacity)}, 0, result.width, result.height,
                kFilterPassQuad, 1, nullptr, nullptr, nullptr, nullptr, Gpu::kPixelFormatBGRA8Unorm);
            inputTexture = result.Texture();
        }
        // Put back on each step because the conversion pass returns a new resource, and the face
        // bounds further down are computed from the origin.
        result.origin = input.origin;
        // Checked again after the conversion, so that a conversion without a usable result, or a
        // picture of zero size, stops here rather than in the provider.
        if (!inputTexture || result.width == 0 || result.height == 0 ||
            inputTexture->Format() != Gpu::kPixelFormatBGRA8Unorm)
        {
            throw GraphicsException("A Metal provider visual filter requires a BGRA8 GPU texture.", 22);
        }

        // Taken first: an encoder for another device empties the texture map.
        FrameEncoder& encoder = Encoder(device);
        SourceTextureResource& out = AcquireResource(outputKey);
        Core::GpuContextLease lease = device.AcquireNativeGpuContext(deviceGeneration_);
        if (!lease.Available())
        {
            throw GraphicsException("The Metal provider visual graphics context is unavailable.", 19);
        }
        const std::shared_ptr<Gpu::CommandBuffer>& commandBuffer = frameTarget.CommandBuffer();
        // With the frame's command buffer in the context, the provider's commands fall in line
        // with the backend's own passes. The handle is null when the target has no command buffer.
        lease.context.commandBuffer = commandBuffer ? commandBuffer->NativeHandle() : nullptr;

        // The first use of a key adds a blank entry, whose instance is not valid and is therefore
        // not reusable.
        ProviderVisualRuntime& runtime = providerRuntimes_[runtimeKey];
        // An instance may carry on only for the same filter, input size, colour description and
        // device generation. An input going from 1280 by 720 to 1920 by 1080 gets a new instance,
        // while a mere parameter change updates the old one.
        const bool reusable = runtime.instance.Valid() && runtime.filterId == node->nodeKind &&
                              runtime.inputWidth == result.width && runtime.inputHeight == result.height &&
                              runtime.planeCount == 1 && runtime.colorSpace == result.format.colorSpace &&
                              runtime.transferFunction == result.format.transferFunction &&
                              runtime.deviceGeneration == deviceGeneration_;

        Core::FilterProviderVisualInstanceConfig config;
        config.filterId = node->nodeKind;
        config.filterNodeId = runtimeKey;
        config.frame.inputWidth = result.width;
        config.frame.inputHeight = result.height;
        config.frame.pixelFormat = 1;
        config.frame.colorSpace = result.format.colorSpace;
        config.frame.transferFunction = result.format.transferFunction;
        config.frame.resourceGeneration = deviceGeneration_;
        config.gpu = lease.context;
        // The config's parameters are filled in only on a change; an unchanged filter never hands
        // the config to the registry, so the missing values do not matter.
        const bool changed = !reusable || !ProviderVisualFilters::ParametersEqual(runtime.parameters, node->parameters);
        if (changed)
        {
            config.parameters = ProviderVisualFilters::ParameterValues(*node);
            try
            {
                if (reusable)
                {
                    registry.UpdateVisualInstance(runtime.instance, config);
                }
                else
                {
                    Core::FilterProviderVisualInstance created = registry.CreateVisualInstance(config);
                    // The new instance exists before the old one is given up: after the swap the
                    // old one sits in created and ends with this block.
                    std::swap(runtime.instance, created);
                }
            }
            catch (...)
            {
                // Dropping the entry makes the next attempt start from nothing instead of from a
                // half-prepared instance. The runtime reference is dead after this, so throwing is
                // all that may follow.
                providerRuntimes_.erase(runtimeKey);
                throw GraphicsException("The Metal provider visual filter could not be prepared.", 5);
            }
        }
        runtime.filterId = node->nodeKind;
        runtime.inputWidth = result.width;
        runtime.inputHeight = result.height;
        runtime.planeCount = 1;
        runtime.colorSpace = result.format.colorSpace;
        runtime.transferFunction = result.format.transferFunction;
        runtime.deviceGeneration = deviceGeneration_;
        if (changed)
        {
            try
            {
                // One 64-bit number carries both sizes, width in the low half and height in the
                // high half. 0x0000043800000780 splits into width 0x780 = 1920 and height 0x438 =
                // 1080.
                const std::uint64_t geometry = registry.GetVisualOutputGeometry(config, &runtime.instance);
                runtime.outputWidth = static_cast<std::uint32_t>(geometry & 0xFFFFFFFFU);
                runtime.outputHeight = static_cast<std::uint32_t>(geometry >> 32);
                // Remembered only once the provider has accepted the parameters and reported a
                // size, so later comparisons are made against values that really took effect.
                runtime.parameters = node->parameters;
            }
            catch (...)
            {
                providerRuntimes_.erase(runtimeKey);
                throw GraphicsException("The Metal provider visual filter output size is unavailable.", 5);
            }
        }

        // The target takes the size the provider reported, which may differ from the input's. The
        // texture reference is fetched after this call because the call may replace the target.
        EnsureOutputTarget(device, frameTarget, out, runtime.outputWidth, runtime.outputHeight,
                           Gpu::kPixelFormatBGRA8Unorm);
        const std::shared_ptr<Gpu::Texture>& outputTexture = out.outputTarget->Texture();

        Core::FilterProviderVisualFrame frame;
        frame.gpu = lease.context;
        frame.inputTexture = inputTexture->NativeImage();
        frame.inputTextureView = inputTexture->NativeView();
        frame.outputTexture = outputTexture->NativeImage();
        frame.outputTextureView = outputTexture->NativeView();
        // These are the input's dimensions; the output's are known to the provider, which reported
        // them.
        frame.width = result.width;
        frame.height = result.height;
        frame.pixelFormat = 1;
        frame.colorSpace = result.format.colorSpace;
        frame.transferFunction = result.format.transferFunction;
        frame.inputFlags = result.flags;
        frame.sourceSequence = result.contentRevision;
        frame.resourceGeneration = deviceGeneration_;
        frame.frameIndex = state.frameNumber;
        frame.timeSeconds = state.frameTimeSeconds;
        const std::vector<float> bounds = ProviderVisualFilters::SelectedFaceBounds(*node, result.origin);
        // Takes the bounds in groups of four and ignores an incomplete last group: with 10 values
        // the groups at 0 and 4 are used, and at 8 the test 11 < 10 fails.
        for (std::size_t at = 0; at + 3 < bounds.size(); at += 4)
        {
            frame.regions.push_back({bounds[at], bounds[at + 1], bounds[at + 2], bounds[at + 3]});
        }
        if (const auto levels = ProviderVisualFilters::ResolveAudioLevels(*node, state))
        {
            frame.audioLevels[0] = levels->first;
            frame.audioLevels[1] = levels->second;
        }

        std::vector<ProviderBinding> bindings;
        // Gathers the extra textures the filter asks for. One that cannot be found or used is left
        // out instead of failing the filter; the others still reach the provider under their own
        // names.
        for (const ProviderVisualFilters::TextureRequest& request : ProviderVisualFilters::TextureRequests(*node))
        {
            ProviderBinding binding;
            binding.name = request.Name;
            if (request.Kind == ProviderVisualFilters::TextureRequestSource)
            {
                const SceneRenderSource* other = Composition::FindSource(state, request.Value);
                if (other == nullptr)
                {
                    continue;
                }
                const SourceTextureResource* resource = nullptr;
                // Another source is read with its filters applied when that output exists, and as
                // its plain frame otherwise.
                if (FilterComposition::HasActiveVisualFilters(other))
                {
                    const auto filtered =
                        sourceTextures_.find(FilterComposition::FilterOutputTextureKey(layoutKey, request.Value));
                    resource = filtered != sourceTextures_.end() ? &filtered->second : nullptr;
                }
                if (resource == nullptr)
                {
                    const auto plain = sourceTextures_.find(
                        Composition::ResolveSceneItemFrameSourceId(other, request.Value, layoutKey));
                    resource = plain != sourceTextures_.end() ? &plain->second : nullptr;
                }
                if (resource == nullptr)
                {
                    continue;
                }
                binding.resource = resource;
                binding.texture = resource->Texture();
                binding.width = resource->width;
                binding.height = resource->height;
                binding.colorSpace = resource->format.colorSpace;
                binding.transferFunction = resource->format.transferFunction;
                binding.contentRevision = resource->contentRevision;
            }
            else
            {
                const StaticAssetResource* asset = staticAssets_.Load(device, request.Value, false, 0, runtimeKey,
                                                                      L"provider-visual-asset", L"");
                if (asset == nullptr || !asset->texture || !asset->texture->Texture())
                {
                    continue;
                }
                binding.texture = asset->texture->Texture();
                binding.width = asset->texture->Width();
                binding.height = asset->texture->Height();
                // No colour description is taken from the asset itself, so it is declared to match
                // the input it will be combined with.
                binding.colorSpace = result.format.colorSpace;
                binding.transferFunction = result.format.transferFunction;
            }
            if (UsableBinding(binding))
            {
                bindings.push_back(std::move(binding));
            }
        }
        // Everything the provider reads, starting with the input. The list is handed over for the
        // lending below, and its shared pointers keep the textures alive until the provider
        // returns.
        std::vector<std::shared_ptr<Gpu::Texture>> reads{inputTexture};
        for (const ProviderBinding& binding : bindings)
        {
            frame.auxiliaryTextures.push_back({binding.name, binding.texture->NativeImage(),
                                               binding.texture->NativeView(), binding.width, binding.height, 1,
                                               binding.colorSpace, binding.transferFunction,
                                               binding.contentRevision});
            reads.push_back(binding.texture);
        }

        // The output starts transparent; the provider records after that clear, into the
        // same command buffer, with everything it reads kept alive until it completed.
        try
        {
            encoder.Begin(*out.outputTarget, {0, 0, 0, 0});
            RetainForFrame(encoder, out);
            RetainForFrame(encoder, result);
            for (const ProviderBinding& binding : bindings)
            {
                if (binding.resource != nullptr)
                {
                    RetainForFrame(encoder, *binding.resource);
                }
            }
            encoder.Submit();
        }
        catch (...)
        {
            // Gives up the pass that was begun, so the encoder is not left open when the error
            // travels on.
            encoder.Cancel();
            throw;
        }

        // Marked incomplete until the provider has returned; if it throws, the mark stays and the
        // texture does not pass for a finished picture.
        out.outputTarget->SetContentComplete(false);
        if (commandBuffer)
        {
            // Lending brackets the provider's work on these textures. Each begin needs its end
            // with the same lists, which is why the end appears on the failure path as well as on
            // the normal one.
            commandBuffer->BeginLending(reads, outputTexture);
        }
        try
        {
            registry.ProcessVisual(runtime.instance, frame);
        }
        catch (...)
        {
            if (commandBuffer)
            {
                commandBuffer->EndLending(reads, outputTexture);
            }
            throw GraphicsException("The Metal provider visual filter could not process the GPU frame.", 5);
        }
        if (commandBuffer)
        {
            commandBuffer->EndLending(reads, outputTexture);
        }
        out.outputTarget->SetContentComplete(true);

        // The output keeps the input's colour description, revision, origin, publication and
        // motion data, so later stages can treat it as the same picture. Pixel format and size are
        // replaced with those of the new texture.
        out.format = result.format;
        out.format.pixelFormat = 1;
        out.format.width = runtime.outputWidth;
        out.format.height = runtime.outputHeight;
        out.contentRevision = result.contentRevision;
        out.origin = result.origin;
        out.publicationId = result.publicationId;
        out.dynamicMotion = result.dynamicMotion;
        // The texture's address serves as its identity, so a target recreated at another address
        // reads as a different picture even when the revision is the same.
        out.textureIdentity = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(outputTexture.get()));
        out.flags = kSourceTextureBlendHintB;
        out.width = runtime.outputWidth;
        out.height = runtime.outputHeight;
        out.planeCount = 1;
        out.blendHint = true;
        out.empty = false;
        // Drops whatever the resource carried under this key before, so that no earlier planes or
        // owners are mistaken for part of the new output.
        out.layout.reset();
        out.keepAlive.reset();
        for (auto& plane : out.planes)
        {
            plane.reset();
        }
        // The next filter reads this copy, so it does not depend on the map entry staying
        // unchanged.
        result = out;
    }
    return result;
}

} // namespace Orvex::Native::Graphics
