#include "runtime/graphics/backend/DesignerImageEffects.h"

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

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
    const std::uint64_t content =
        MotionDesignerComposition::ImageEffectContentIdentity(image.fileSize, image.writeTime);
    const SourceTextureResource view = StaticAssetView(image, content);
    const std::vector<std::uint64_t> prefix = MotionDesignerComposition::ImageEffectPrefixIdentities(element);

    const SourceTextureResource* input = &view;
    const SourceTextureResource* output = nullptr;
    auto& textures = backend.SourceTextures();
    for (std::size_t i = 0; i < element.imageEffects.size(); ++i)
    {
        const std::wstring key = MotionDesignerComposition::ImageEffectPassCacheKey(element, i);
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
        rendered.chainIdentity = prefix[i];
        rendered.textureIdentity = content;
        output = &rendered;
        input = output;
    }
    return output;
}

} // namespace Orvex::Native::Graphics
