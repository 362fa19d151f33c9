/*
 * Applies an image's effects one after another, feeding each pass the output of the one before and
 * keeping every result in the backend's source textures. Each stored result carries two
 * identities, one for the effects so far and one for the image file, and a pass is rendered only
 * when either differs. The first overload holds this logic and leaves rendering to a callback; the
 * second supplies a callback that encodes the backend's filter pass.
 */
#include "runtime/graphics/backend/DesignerImageEffects.h"

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include <span>
#include <vector>

namespace Orvex::Native::Graphics
{

const SourceTextureResource* RunImageEffectChain(MetalSceneRendererBackend& backend,
                                                 const MotionDesignerRenderElement& element,
                                                 const StaticAssetResource& image,
                                                 const ImageEffectPassRenderer& renderPass)
{
    if (element.imageEffects.empty())
    {
        return nullptr;
    }
    // Derived from file size and write time, so saving the image again under the same path makes
    // every stored pass stale.
    const std::uint64_t content =
        MotionDesignerComposition::ImageEffectContentIdentity(image.fileSize, image.writeTime);
    const SourceTextureResource view = StaticAssetView(image, content);
    const std::vector<std::uint64_t> prefix = MotionDesignerComposition::ImageEffectPrefixIdentities(element);

    // Points at the local view until the first pass has a result, so the view must outlive the
    // loop.
    const SourceTextureResource* input = &view;
    const SourceTextureResource* output = nullptr;
    auto& textures = backend.SourceTextures();
    for (std::size_t i = 0; i < element.imageEffects.size(); ++i)
    {
        const std::wstring key = MotionDesignerComposition::ImageEffectPassCacheKey(element, i);
        // If the second of three effects changes, pass 0 still matches and is reused, while passes
        // 1 and 2 are rendered again because their prefix identities include the change.
        if (const auto found = textures.find(key); found != textures.end() && found->second.Texture() &&
                                                   found->second.chainIdentity == prefix[i] &&
                                                   found->second.textureIdentity == content)
        {
            output = &found->second;
            input = output;
            continue;
        }
        const MotionDesignerImageEffectConstants constants =
            MotionDesignerComposition::BuildImageEffectConstants(element.imageEffects[i], input->width, input->height);
        SourceTextureResource& rendered = renderPass(*input, key, constants);
        // Stamped only after the pass returns, so one that throws is not marked as current.
        rendered.chainIdentity = prefix[i];
        rendered.textureIdentity = content;
        output = &rendered;
        input = output;
    }
    return output;
}

const SourceTextureResource* RunImageEffectChain(MetalSceneRendererBackend& backend, const GraphicsDevice& device,
                                                 const RenderTarget& frameTarget,
                                                 const MotionDesignerRenderElement& element,
                                                 const StaticAssetResource& image)
{
    const ImageEffectPassRenderer filterPass =
        [&](const SourceTextureResource& input, const std::wstring& key,
            const MotionDesignerImageEffectConstants& constants) -> SourceTextureResource&
    {
        const auto bytes = std::as_bytes(std::span(&constants, 1));
        backend.RenderFilterPass(device, frameTarget, input, key, kMotionDesignerImageEffectPixelShader,
                                 std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0,
                                 input.width, input.height, MetalSceneRendererBackend::kFilterPassQuad, 1, nullptr,
                                 nullptr, nullptr, nullptr, Platform::Gpu::kPixelFormatBGRA8Unorm);
        // The filter pass stores its output under the key; at() throws if no entry is there.
        return backend.SourceTextures().at(key);
    };
    return RunImageEffectChain(backend, element, image, filterPass);
}

} // namespace Orvex::Native::Graphics
