// Colour emoji and chat emotes exist only as pictures: each is drawn as a textured quad
// over the text layer's triangles, its picture placed at the glyph's rectangle of the
// element's uv space, through the designer glyph shaders.
#include "runtime/graphics/backend/BitmapGlyphDrawing.h"

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/text/GlyphTriangulation.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace
{

bool OverlapsLayerRange(const Text::BitmapGlyph& glyph, const Text::DrawLayer& layer) noexcept
{
    if (!layer.limitToTextRange)
    {
        return true;
    }
    // A glyph standing for no characters lies in no range.
    if (glyph.textLength == 0)
    {
        return false;
    }
    const std::uint64_t glyphEnd = static_cast<std::uint64_t>(glyph.textStart) + glyph.textLength;
    const std::uint64_t layerEnd = static_cast<std::uint64_t>(layer.textStart) + layer.textLength;
    return glyph.textStart < layerEnd && layer.textStart < glyphEnd;
}

} // namespace

void DrawBitmapGlyphs(MetalSceneRendererBackend& backend, const GraphicsDevice* device, FrameEncoder& encoder,
                      const Text::LayoutGeometry& geometry, const std::array<float, 16>& quad, double pixelWidth,
                      double pixelHeight, double offsetX, double offsetY, bool mirrorX, bool mirrorY,
                      const Text::DrawLayer& layer, CompositorDrawRequest request,
                      MotionDesignerTextConstants constants)
{
    const bool masked = request.shader == kMotionDesignerMaskedTextPixelShader;
    const bool hadTexture = request.sourceTextures[0] != nullptr;
    for (const Text::BitmapGlyph& glyph : geometry.bitmapGlyphs)
    {
        if (!OverlapsLayerRange(glyph, layer))
        {
            continue;
        }

        std::shared_ptr<StaticImageTexture> picture;
        if (!glyph.artworkName.empty())
        {
            const StaticAssetResource* asset = backend.StaticAssets().Find(glyph.artworkName, false, 0);
            if (asset == nullptr || !asset->texture || !asset->texture->Texture())
            {
                continue;
            }
            picture = asset->texture;
        }
        else
        {
            if (!glyph.png || glyph.png->empty() || device == nullptr || !device->Device())
            {
                continue;
            }
            picture = backend.GlyphTextures().Obtain(*device, GlyphTextureCache::Key(*glyph.png), glyph.png);
        }

        const std::vector<CompositorVertex> vertices =
            Text::TransformTriangles(Text::BitmapGlyphQuad(glyph), quad, pixelWidth, pixelHeight, offsetX, offsetY, 1.0,
                                     mirrorX, mirrorY, 0, Text::kAllCharacters);

        MotionDesignerTextConstants glyphConstants = constants;
        float u = static_cast<float>((glyph.x + offsetX) / pixelWidth);
        float v = static_cast<float>((glyph.y + offsetY) / pixelHeight);
        float width = static_cast<float>(glyph.width / pixelWidth);
        float height = static_cast<float>(glyph.height / pixelHeight);
        if (mirrorX)
        {
            u = 1.0F - u;
            width = -width;
        }
        if (mirrorY)
        {
            v = 1.0F - v;
            height = -height;
        }
        glyphConstants.glyphUvRect = {u, v, width, height};
        glyphConstants.glyphImageEnabled = 1.0F;
        // Only the element's own fill shows a colour glyph in its colours; every other
        // layer (shadows, strokes, glows) draws it as a silhouette in the layer colour.
        glyphConstants.glyphColorEnabled = layer.fill ? 0.0F : 1.0F;

        CompositorDrawRequest draw = request;
        draw.vertexData = vertices.data();
        draw.vertexCount = vertices.size();
        draw.primitiveKind = 1;
        draw.shader = masked ? kMotionDesignerMaskedGlyphPixelShader : kMotionDesignerGlyphPixelShader;
        draw.blendMode = kBlendSourceOver;
        draw.fragmentParameters = &glyphConstants;
        draw.fragmentParameterLength = sizeof(glyphConstants);
        draw.fragmentParameterIndex = 0;
        draw.sourceTextures[1] = picture->Texture();
        if (!hadTexture)
        {
            draw.sourceTextures[0] = picture->Texture();
        }
        draw.sourceTextureCount = 2;

        // A later glyph of this frame may empty the cache and drop the last reference.
        encoder.Retain(picture);
        encoder.Draw(draw);
    }
}

} // namespace Orvex::Native::Graphics
