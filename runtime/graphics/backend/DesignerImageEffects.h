#pragma once

#include "runtime/graphics/StaticAssetCache.h"
#include "runtime/graphics/backend/SourceTextureResource.h"
#include "runtime/graphics/designer/MotionDesignerImageEffects.h"

#include <functional>
#include <string>

namespace Orvex::Native::Graphics
{

class MetalSceneRendererBackend;

// Renders one effect pass: `input` through the image effect shader with `constants`, at
// the input's size in 8-bit BGRA, into the backend's source texture under `key`;
// returns the stored entry. The canvas binds the backend's filter pass to it.
using ImageEffectPassRenderer = std::function<SourceTextureResource&(
    const SourceTextureResource& input, const std::wstring& key, const MotionDesignerImageEffectConstants& constants)>;

// Runs the image element's effects over the cached image, one pass per effect, each
// reading the previous output. A pass whose stored output still carries the identity of
// the effects up to it and the image's content identity is reused without rendering.
// Returns the last pass's output; nothing when the element has no effects. Failures of
// the passes propagate.
const SourceTextureResource* RunImageEffectChain(MetalSceneRendererBackend& backend,
                                                 const MotionDesignerRenderElement& element,
                                                 const StaticAssetResource& image,
                                                 const ImageEffectPassRenderer& renderPass);

// The same chain through the backend's filter passes, encoded on the frame target's
// command buffer.
const SourceTextureResource* RunImageEffectChain(MetalSceneRendererBackend& backend, const GraphicsDevice& device,
                                                 const RenderTarget& frameTarget,
                                                 const MotionDesignerRenderElement& element,
                                                 const StaticAssetResource& image);

} // namespace Orvex::Native::Graphics
