// Drawing a planned designer document: checkerboard, backdrop, every element (clear,
// shadows and outer glows, content, outline stroke, inner glows), then the editor's
// selection overlay. Geometry, colours and constant blocks come from the plan; this
// decides the draws, their order, shaders, blending and textures.
#include "runtime/graphics/backend/BitmapGlyphDrawing.h"
#include "runtime/graphics/backend/DesignerCanvasCaches.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerImageEffects.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/TextDrawPlans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvex::Native::Graphics
{

namespace
{

using MotionDesignerComposition::CornerQuad;
using MotionDesignerComposition::ElementPlan;
using MotionDesignerComposition::RenderPlan;
using MotionDesignerComposition::SolidRectanglePass;
using MotionDesignerComposition::StrokePass;

// Asset lookups take a wide path while the plan keeps mask and image paths in UTF-8, so those two
// pass through here; the QR logo path is handed to the lookup unconverted.
std::wstring Wide(const std::string& utf8)
{
    std::wstring out;
    Core::Text::TryUtf8ToWide(utf8, out);
    return out;
}

// The request keeps the address of the constants, not a copy, so they must stay alive and
// unchanged until encoder.Draw has run. That is why callers hold adjusted constants in named
// locals. The defaults are source-over blending and constants at index 1; callers with other needs
// overwrite the fields afterwards.
template <typename Constants>
CompositorDrawRequest QuadRequest(const CornerQuad& quad, std::uint32_t shader, const Constants& constants)
{
    CompositorDrawRequest request;
    std::copy(quad.begin(), quad.end(), request.vertices);
    request.shader = shader;
    request.blendMode = kBlendSourceOver;
    request.fragmentParameters = &constants;
    request.fragmentParameterLength = sizeof(Constants);
    request.fragmentParameterIndex = 1;
    return request;
}

// Both the vertex data and the constants are borrowed: growing, refilling or destroying the vector
// before the draw leaves the request with a stale pointer.
CompositorDrawRequest TriangleRequest(const std::vector<CompositorVertex>& vertices, std::uint32_t shader,
                                      const MotionDesignerTextConstants& constants)
{
    CompositorDrawRequest request;
    request.vertexData = vertices.data();
    request.vertexCount = vertices.size();
    request.primitiveKind = 1;
    request.shader = shader;
    request.blendMode = kBlendSourceOver;
    request.fragmentParameters = &constants;
    request.fragmentParameterLength = sizeof(constants);
    request.fragmentParameterIndex = 1;
    return request;
}

// The mask goes in the slot right after the draw's own textures: 0 for solids, strokes, text and
// plain shapes, 1 for pictures, 2 for QR codes. Because the count becomes slot + 1, the lower
// slots must be filled first. With no mask the request stays as it was, so the caller must also
// have picked the unmasked shader.
void BindMask(CompositorDrawRequest& request, const std::shared_ptr<Platform::Gpu::Texture>& mask,
              std::uint32_t slot)
{
    if (mask)
    {
        request.sourceTextures[slot] = mask;
        request.sourceTextureCount = slot + 1;
    }
}

void DrawSolidPass(FrameEncoder& encoder, const SolidRectanglePass& pass, std::uint32_t shader,
                   const std::shared_ptr<Platform::Gpu::Texture>& mask)
{
    CompositorDrawRequest request = QuadRequest(pass.vertices, shader, pass.constants);
    BindMask(request, mask, 0);
    encoder.Draw(request);
}

void DrawStroke(FrameEncoder& encoder, const StrokePass& pass, std::uint32_t shader,
                const std::shared_ptr<Platform::Gpu::Texture>& mask)
{
    // A plan without an outline carries no stroke triangles, so callers can pass its stroke
    // without checking.
    if (pass.vertices.empty())
    {
        return;
    }
    CompositorDrawRequest request = TriangleRequest(pass.vertices, shader, pass.constants);
    BindMask(request, mask, 0);
    encoder.Draw(request);
}

// Vertex i fills floats 4i to 4i + 3 as x, y, u, v, so the third corner sits in floats 8 to 11.
// Corner order is kept, since the text transforms take the quad in this form.
std::array<float, 16> QuadFloats(const CornerQuad& quad) noexcept
{
    std::array<float, 16> out{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        out[i * 4] = quad[i].x;
        out[i * 4 + 1] = quad[i].y;
        out[i * 4 + 2] = quad[i].u;
        out[i * 4 + 3] = quad[i].v;
    }
    return out;
}

// The editor's 3-pixel outline of a selected element: its shape and opacity, no fill,
// no crop, feather or reflection, a dark border.
MotionDesignerElementConstants SelectionOutlineConstants(const ElementPlan& plan)
{
    MotionDesignerElementConstants c = plan.constants;
    c.shapeKind = 0.0F;
    // The width is given as a fraction of the element, so the line stays 3 pixels wide at any
    // size: an element 300 pixels wide and 150 high gets 0.01 across and 0.02 down.
    c.strokeUvX = static_cast<float>(3.0 / plan.pixelSize.x);
    c.strokeUvY = static_cast<float>(3.0 / plan.pixelSize.y);
    c.featherUvX = c.featherUvY = 0.0F;
    c.cornerTopLeft = c.cornerTopRight = c.cornerBottomRight = c.cornerBottomLeft = 0.0F;
    c.gradientEnabled = 0.0F;
    c.reflectionClipRatio = 1.0F;
    c.reflectionFade = 0.0F;
    c.cropUvMinX = c.cropUvMinY = 0.0F;
    c.cropUvMaxX = c.cropUvMaxY = 1.0F;
    c.clipEnabled = 0.0F;
    c.maskUvScaleX = c.maskUvScaleY = 1.0F;
    c.maskUvOffsetX = c.maskUvOffsetY = 0.0F;
    c.fillColor[3] = 0.0F;
    c.strokeColor = {0.004F, 0.012F, 0.032F, 0.82F};
    return c;
}

// The element's box in target pixels: its quad's extent clamped to the target, rounded
// outwards.
struct PixelBounds
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    // Written as negated comparisons so that a NaN edge also counts as empty; a plain right <=
    // left would be false for NaN and let the box through.
    bool Empty() const noexcept { return !(right > left) || !(bottom > top); }
};

// Turns clip space, -1 to 1 with y upwards, into pixels with y downwards. On a 1920 by 1080
// target, x = -0.5 gives 480 and y = 0.5 gives 270. Taking the extent over the four corners makes
// this work for rotated quads too, where the result is the upright box around them.
PixelBounds QuadPixelBounds(const CornerQuad& quad, std::uint32_t width, std::uint32_t height)
{
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const CompositorVertex& vertex : quad)
    {
        const double x = (static_cast<double>(vertex.x) + 1.0) / 2.0 * width;
        const double y = (1.0 - static_cast<double>(vertex.y)) / 2.0 * height;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    PixelBounds bounds;
    // Only the near edges are clamped to 0 and the far edges to the target size, so a quad wholly
    // off the target ends up inverted and reports Empty. One that ends at x = -10 gets left 0 and
    // right -10.
    bounds.left = std::floor(std::max(minX, 0.0));
    bounds.top = std::floor(std::max(minY, 0.0));
    bounds.right = std::ceil(std::min(maxX, static_cast<double>(width)));
    bounds.bottom = std::ceil(std::min(maxY, static_cast<double>(height)));
    // If every x is NaN, the comparisons inside std::min and std::max keep the starting
    // infinities, and the sum is no longer finite. Returning a zero box makes such a quad empty
    // and keeps infinities away from the integer casts of the clip rectangle.
    if (!std::isfinite(bounds.left + bounds.top + bounds.right + bounds.bottom))
    {
        return {};
    }
    return bounds;
}

} // namespace

// Elements are painted in plan order, so a later one covers an earlier one. The selection marks
// come from overlayPlan, a separate plan, and are drawn only after the last element, which keeps
// outlines and handles visible even when the selected element is covered.
void MetalSceneRendererBackend::DrawMotionDesignerPlan(const GraphicsDevice* device, FrameEncoder& encoder,
                                                       const RenderPlan& plan, const RenderPlan& overlayPlan,
                                                       std::uint32_t width, std::uint32_t height, bool checkerboard,
                                                       bool designerOverlay)
{
    if (checkerboard)
    {
        const auto& viewport = plan.viewport;
        // Maps the viewport rectangle from target pixels to clip space. With a width of 1920, an
        // offset of 240 and a viewport 1440 wide, left is -0.75 and right is 0.75. The y terms are
        // subtracted from 1 because pixel rows count downwards.
        const float left = static_cast<float>(2.0 * viewport.offsetX / width - 1.0);
        const float right = static_cast<float>(2.0 * (viewport.offsetX + viewport.width) / width - 1.0);
        const float top = static_cast<float>(1.0 - 2.0 * viewport.offsetY / height);
        const float bottom = static_cast<float>(1.0 - 2.0 * (viewport.offsetY + viewport.height) / height);
        const CornerQuad quad{{{left, top, 0, 0}, {right, top, 1, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}}};
        encoder.Draw(QuadRequest(quad, kMotionDesignerCheckerboardPixelShader, plan.checkerboard));
    }
    for (const SolidRectanglePass& pass : plan.guidePasses)
    {
        DrawSolidPass(encoder, pass, kMotionDesignerElementPixelShader, nullptr);
    }
    for (const ElementPlan& element : plan.elements)
    {
        DrawDesignerElement(device, encoder, element, width, height);
    }
    if (!designerOverlay)
    {
        return;
    }
    for (const ElementPlan& element : overlayPlan.elements)
    {
        if (!element.selected)
        {
            continue;
        }
        // A named local, because the request built on the next line points at it while it is being
        // drawn.
        const MotionDesignerElementConstants outline = SelectionOutlineConstants(element);
        encoder.Draw(QuadRequest(element.quad, kMotionDesignerElementPixelShader, outline));
        for (const StrokePass& stroke : element.selectionStrokes)
        {
            DrawStroke(encoder, stroke, kMotionDesignerTextPixelShader, nullptr);
        }
        for (const SolidRectanglePass& handle : element.selectionPasses)
        {
            DrawSolidPass(encoder, handle, kMotionDesignerElementPixelShader, nullptr);
        }
    }
    // Group marks follow the loop over the selected elements, so they lie above each element's own
    // outline and handles.
    for (const SolidRectanglePass& pass : overlayPlan.groupSelectionPasses)
    {
        DrawSolidPass(encoder, pass, kMotionDesignerElementPixelShader, nullptr);
    }
    for (const StrokePass& stroke : overlayPlan.groupSelectionStrokes)
    {
        DrawStroke(encoder, stroke, kMotionDesignerTextPixelShader, nullptr);
    }
}

// The order of the draws is the layering: clear, passes behind, content, outline stroke, inner
// glows. A mask, QR, logo, picture or text resource that must exist but does not raises a
// GraphicsException, which ends the element at that point with its earlier draws already handed to
// the encoder.
void MetalSceneRendererBackend::DrawDesignerElement(const GraphicsDevice* device, FrameEncoder& encoder,
                                                    const ElementPlan& plan, std::uint32_t width,
                                                    std::uint32_t height)
{
    const MotionDesignerRenderElement* element = plan.element;
    // Replace blending writes transparent black over the whole shape quad, so whatever earlier
    // elements left there is gone before this element's first pass. It has to come before the
    // shadows, or it would wipe them out as well.
    if (element != nullptr && element->replaceBlend)
    {
        static constexpr std::array<float, 4> kCleared{0.0F, 0.0F, 0.0F, 0.0F};
        CompositorDrawRequest clear = QuadRequest(plan.shapeQuad, kSolidColorPixelShader, kCleared);
        clear.blendMode = kBlendReplace;
        // Overrides the index 1 set by QuadRequest, as the colour for this shader is bound at
        // index 0.
        clear.fragmentParameterIndex = 0;
        encoder.Draw(clear);
    }

    std::shared_ptr<Platform::Gpu::Texture> mask;
    if (!plan.maskPath.empty())
    {
        const StaticAssetResource* asset = staticAssets_.Find(Wide(plan.maskPath), false, 0);
        mask = asset != nullptr && asset->texture ? asset->texture->Texture() : nullptr;
        // A named mask that cannot be found stops the draw; going on with a null mask would select
        // the unmasked shaders and show the element uncut.
        if (!mask)
        {
            throw GraphicsException("A Metal Viruzi Dedovazu shape-mask texture is unavailable.", 2);
        }
    }
    const bool masked = mask != nullptr;
    const std::uint32_t elementShader =
        masked ? kMotionDesignerMaskedElementPixelShader : kMotionDesignerElementPixelShader;

    // These passes get neither the mask nor the masked shader, so that they can show outside the
    // masked shape. The inner glows at the end get both.
    for (const SolidRectanglePass& pass : plan.behindPasses)
    {
        DrawSolidPass(encoder, pass, kMotionDesignerElementPixelShader, nullptr);
    }

    // Pictures and QR codes cover the shape, so their border is a separate draw on top with the
    // fill alpha and gradient switched off. It is skipped when the stroke is fully transparent or
    // has no width in either direction. Plain shapes do not use it: their fill and border come out
    // of one draw.
    const auto drawBorder = [&] {
        const MotionDesignerElementConstants& c = plan.constants;
        if (c.strokeColor[3] > 0.0F && (c.strokeUvX > 0.0F || c.strokeUvY > 0.0F))
        {
            MotionDesignerElementConstants border = c;
            border.fillColor[3] = 0.0F;
            border.gradientEnabled = 0.0F;
            CompositorDrawRequest request = QuadRequest(plan.shapeQuad, elementShader, border);
            BindMask(request, mask, 0);
            encoder.Draw(request);
        }
    };

    // Kind 1 counts as a picture only when it has an image source; otherwise it falls through to
    // the plain shape branch at the end.
    const bool imageFill = plan.passKind == 2 || (plan.passKind == 1 && plan.hasImageSource);
    if (plan.passKind == 3)
    {
        DrawDesignerText(device, encoder, plan, mask, width, height);
    }
    else if (plan.passKind == 4)
    {
        const QrTextureResource* qr = designerCaches_->qrTextures.Find(plan.elementId);
        if (qr == nullptr || !qr->texture || !qr->texture->Texture())
        {
            throw GraphicsException("A Metal Viruzi Dedovazu QR module texture is unavailable.", 2);
        }
        // Copied because the plan is const and logoTextureAvailable is set only once the logo
        // texture has really been found.
        MotionDesignerQrConstants constants = plan.qr;
        // The QR texture stands in for the logo, so slot 1 is bound even when the logo is disabled
        // and the mask can keep its fixed slot 2.
        std::shared_ptr<Platform::Gpu::Texture> logo = qr->texture->Texture();
        if (constants.logoEnabled > 0.5F)
        {
            const StaticAssetResource* asset = staticAssets_.Find(plan.logoPath, false, 0);
            if (asset == nullptr || !asset->texture || !asset->texture->Texture())
            {
                throw GraphicsException("A Metal Viruzi Dedovazu QR logo texture is unavailable.", 2);
            }
            logo = asset->texture->Texture();
            constants.logoTextureAvailable = 1.0F;
        }
        CompositorDrawRequest request = QuadRequest(
            plan.shapeQuad, masked ? kMotionDesignerMaskedQrPixelShader : kMotionDesignerQrPixelShader, constants);
        request.sourceTextures[0] = qr->texture->Texture();
        request.sourceTextures[1] = logo;
        request.sourceTextureCount = 2;
        BindMask(request, mask, 2);
        encoder.Draw(request);
        drawBorder();
    }
    else if (imageFill)
    {
        const MotionDesignerElementConstants& c = plan.constants;
        // The background goes under the picture and shows wherever the picture is transparent. Its
        // stroke is turned off here because drawBorder adds the border after the picture; leaving
        // it on would draw a translucent border twice.
        if (c.fillColor[3] > 0.0F || c.gradientEnabled > 0.5F)
        {
            MotionDesignerElementConstants fill = c;
            fill.strokeUvX = fill.strokeUvY = 0.0F;
            fill.strokeColor[3] = 0.0F;
            CompositorDrawRequest request = QuadRequest(plan.shapeQuad, elementShader, fill);
            BindMask(request, mask, 0);
            encoder.Draw(request);
        }

        const std::uint32_t imageShader =
            masked ? kMotionDesignerMaskedImagePixelShader : kMotionDesignerImagePixelShader;
        // The constants depend on the size of the picture actually chosen, so they are built for
        // each draw. They live only inside this lambda, which is why it also issues the draw
        // instead of returning the request.
        const auto drawPicture = [&](const std::shared_ptr<Platform::Gpu::Texture>& texture, std::uint32_t pictureWidth,
                                     std::uint32_t pictureHeight, std::uint32_t blendMode) {
            const MotionDesignerImageConstants constants =
                MotionDesignerComposition::BuildImageConstants(plan, pictureWidth, pictureHeight);
            CompositorDrawRequest request = QuadRequest(plan.shapeQuad, imageShader, constants);
            request.blendMode = blendMode;
            request.sourceTextures[0] = texture;
            request.sourceTextureCount = 1;
            BindMask(request, mask, 1);
            encoder.Draw(request);
        };

        // Three sources are tried in turn: the live frame, the output of the last image effect,
        // then the unfiltered image file. The first one with a texture wins, and the flag stops
        // the later ones from drawing over it.
        bool drawn = false;
        if (!plan.liveSourceId.empty())
        {
            const auto found = sourceTextures_.find(DesignerFrameTextureKey(plan.liveSourceId));
            if (found != sourceTextures_.end() && !found->second.empty)
            {
                const SourceTextureResource& frame = found->second;
                if (std::shared_ptr<Platform::Gpu::Texture> texture = frame.Texture())
                {
                    // Additive blending on the element takes precedence over the frame's own hint;
                    // without it, the hint selects premultiplied over, and an unhinted frame uses
                    // plain source-over.
                    const std::uint32_t blend = element != nullptr && element->additiveBlend ? kBlendAccumulate
                                                : frame.blendHint                           ? kBlendPremultipliedOver
                                                                                            : kBlendSourceOver;
                    RetainForFrame(encoder, frame);
                    drawPicture(texture, frame.width, frame.height, blend);
                    drawn = true;
                }
            }
        }
        if (!drawn && element != nullptr && !element->imageEffects.empty())
        {
            // Looks up the final pass of RunImageEffectChain: with three effects that is the key
            // for index 2. The check for an empty list above keeps size() - 1 from wrapping round.
            // Nothing is rendered here, so if the chain has stored no output, the plain image is
            // used instead.
            const auto found = sourceTextures_.find(MotionDesignerComposition::ImageEffectPassCacheKey(
                *element, element->imageEffects.size() - 1));
            if (found != sourceTextures_.end())
            {
                if (std::shared_ptr<Platform::Gpu::Texture> texture = found->second.Texture())
                {
                    if (found->second.outputTarget)
                    {
                        encoder.Retain(found->second.outputTarget);
                    }
                    drawPicture(texture, found->second.width, found->second.height, kBlendSourceOver);
                    drawn = true;
                }
            }
        }
        if (!drawn && !plan.imagePath.empty())
        {
            const StaticAssetResource* image = staticAssets_.Find(Wide(plan.imagePath), false, 0);
            if (image != nullptr && image->texture && image->texture->Texture())
            {
                drawPicture(image->texture->Texture(), image->texture->Width(), image->texture->Height(),
                            kBlendSourceOver);
                drawn = true;
            }
        }
        // A missing picture is an error only for kind 2 with an image path and no live source. A
        // live source may have no frame yet, and then just the background and border appear.
        if (!drawn && plan.passKind == 2 && !plan.imagePath.empty() && plan.liveSourceId.empty())
        {
            throw GraphicsException("A Metal Viruzi Dedovazu image texture is unavailable.", 2);
        }
        drawBorder();
    }
    else
    {
        CompositorDrawRequest request = QuadRequest(plan.shapeQuad, elementShader, plan.constants);
        BindMask(request, mask, 0);
        encoder.Draw(request);
    }

    // For elements without outline triangles this does nothing. It runs after every kind of
    // content, text included, so the outline lies over the content and under the inner glows.
    DrawStroke(encoder, plan.stroke, masked ? kMotionDesignerMaskedTextPixelShader : kMotionDesignerTextPixelShader,
               mask);
    for (const SolidRectanglePass& pass : plan.innerGlowPasses)
    {
        DrawSolidPass(encoder, pass, elementShader, mask);
    }
}

void MetalSceneRendererBackend::DrawDesignerText(const GraphicsDevice* device, FrameEncoder& encoder,
                                                 const ElementPlan& plan,
                                                 const std::shared_ptr<Platform::Gpu::Texture>& mask,
                                                 std::uint32_t width, std::uint32_t height)
{
    // The text must already have been laid out and cached under the element's id, as nothing is
    // laid out here. A plan without an element takes the same path as a cache miss and throws.
    const TextGeometryResource* cached =
        plan.element != nullptr ? designerCaches_->textGeometry.Find(plan.elementId) : nullptr;
    if (cached == nullptr)
    {
        throw GraphicsException("The Metal GPU text geometry is unavailable.", 2);
    }
    const MotionDesignerRenderElement& element = *plan.element;
    const Text::LayoutGeometry& geometry = cached->geometry;
    const PixelBounds bounds = QuadPixelBounds(plan.quad, width, height);
    if (bounds.Empty())
    {
        return;
    }

    // The draw plan is a shared object in the caches, refilled for each text element to reuse its
    // storage. The loops below refer into it, so nothing they call may rebuild it before they
    // finish.
    Text::DrawPlan& draw = designerCaches_->textDrawPlan;
    Text::BuildDrawPlan(element, geometry, plan.pixelSize.x, plan.pixelSize.y, plan.viewportScale.x,
                        plan.viewportScale.y, draw);
    // Bounding boxes are drawn before the first text layer so that they lie behind the glyphs, and
    // without the element's mask.
    for (const Text::BoundingLayer& box : draw.boundingLayers)
    {
        const SolidRectanglePass pass = MotionDesignerComposition::BuildSolidRectanglePass(
            plan, box.minX, box.minY, box.maxX, box.maxY, box.color, box.cornerRadius);
        DrawSolidPass(encoder, pass, kMotionDesignerElementPixelShader, nullptr);
    }

    const std::array<float, 16> quad = QuadFloats(plan.quad);
    // The inequality acts as an exclusive or: a texture flip and a layout flip on the same axis
    // cancel out. With layout flags 12 both bits are set, so an element with only
    // textureFlipHorizontal ends up with mirrorX false and mirrorY true.
    const bool mirrorX = element.textureFlipHorizontal != ((element.textLayoutFlags & 4U) != 0);
    const bool mirrorY = element.textureFlipVertical != ((element.textLayoutFlags & 8U) != 0);
    const std::uint32_t shader = mask ? kMotionDesignerMaskedTextPixelShader : kMotionDesignerTextPixelShader;
    for (const Text::DrawLayer& layer : draw.layers)
    {
        const std::uint32_t count = layer.limitToTextRange ? layer.textLength : Text::kAllCharacters;
        // One scratch vector serves all layers and is overwritten on each turn. The request points
        // into it, so a layer has to be drawn before the next one is transformed.
        std::vector<CompositorVertex>& triangles = designerCaches_->textTriangles;
        Text::TransformTriangles(geometry, quad, plan.pixelSize.x, plan.pixelSize.y, layer.offsetX, layer.offsetY,
                                 1.0, mirrorX, mirrorY, layer.textStart, count, triangles);
        // Text made up only of bitmap glyphs yields no triangles but must still reach
        // DrawBitmapGlyphs, so the layer is skipped only when both are missing.
        if (triangles.empty() && geometry.bitmapGlyphs.empty())
        {
            continue;
        }
        const MotionDesignerTextConstants constants = MotionDesignerComposition::BuildTextConstants(plan, layer.color);
        CompositorDrawRequest request = TriangleRequest(triangles, shader, constants);
        BindMask(request, mask, 0);

        // Glows and tickers stay within the element's box (a glow's box grows by its
        // padding); everything else may reach past it.
        if (layer.glow || draw.ticker)
        {
            PixelBounds clip = bounds;
            // A box from 100 to 300 with a padding of 12.5 becomes 87 to 313, a clip 226 pixels
            // wide, unless the target's edge cuts it shorter. A ticker keeps the tight box even
            // for its glow, so scrolling text does not show outside the element.
            if (!draw.ticker && layer.glowPadding > 0.0)
            {
                clip.left = std::floor(std::max(clip.left - layer.glowPadding, 0.0));
                clip.top = std::floor(std::max(clip.top - layer.glowPadding, 0.0));
                clip.right = std::ceil(std::min(clip.right + layer.glowPadding, static_cast<double>(width)));
                clip.bottom = std::ceil(std::min(clip.bottom + layer.glowPadding, static_cast<double>(height)));
            }
            if (clip.Empty())
            {
                continue;
            }
            // The edges are whole numbers and not negative by now, so the casts to unsigned lose
            // nothing.
            request.destinationX = static_cast<std::uint64_t>(clip.left);
            request.destinationY = static_cast<std::uint64_t>(clip.top);
            request.destinationWidth = static_cast<std::uint64_t>(clip.right - clip.left);
            request.destinationHeight = static_cast<std::uint64_t>(clip.bottom - clip.top);
        }
        if (!triangles.empty())
        {
            encoder.Draw(request);
        }
        // Gets the same request, with its mask and clip rectangle already set, so bitmap glyphs
        // follow the limits of the outline glyphs. Running inside the loop keeps both kinds of
        // glyph in the same layer order.
        DrawBitmapGlyphs(*this, device, encoder, geometry, quad, plan.pixelSize.x, plan.pixelSize.y, layer.offsetX,
                         layer.offsetY, mirrorX, mirrorY, layer, request, constants);
    }
}

} // namespace Orvex::Native::Graphics
