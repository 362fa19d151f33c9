#pragma once

#include "runtime/graphics/FrameEncoder.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/text/TextDrawPlans.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <array>

namespace Orvex::Native::Graphics
{

class MetalSceneRendererBackend;

// Draws the colour glyph pictures and emote images of one text layer over its
// triangles, through the element quad that maps the text's pixel space (pixelWidth x
// pixelHeight, shifted by the layer's offsets) onto the target. `request` carries the
// layer's shader, clip, blend and mask; `constants` its text block. Pictures are decoded
// on `device` into the backend's glyph cache; emote images come from its static assets.
// Glyphs without a picture (no bytes, missing emote asset, no device) are skipped;
// decode and draw failures propagate.
void DrawBitmapGlyphs(MetalSceneRendererBackend& backend, const GraphicsDevice* device, FrameEncoder& encoder,
                      const Text::LayoutGeometry& geometry, const std::array<float, 16>& quad, double pixelWidth,
                      double pixelHeight, double offsetX, double offsetY, bool mirrorX, bool mirrorY,
                      const Text::DrawLayer& layer, CompositorDrawRequest request,
                      MotionDesignerTextConstants constants);

} // namespace Orvex::Native::Graphics
