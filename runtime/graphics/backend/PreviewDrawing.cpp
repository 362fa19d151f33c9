/*
 * Draws monitor-style pictures into a frame that is already being encoded: overlay shapes and
 * labels on a preview, a multiview of tiles, and one source fitted to a target. The multiview and
 * source draws look textures up by key and leave the background showing when a picture is absent,
 * so PrepareMultiview has to run before DrawMultiview in the same frame. Both build their tiles
 * from the same kind of plan and must agree on which cells reuse the finished program picture.
 * Label layouts are kept between draws in overlayLabels_, so unchanged text is not laid out again.
 */
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "runtime/graphics/backend/BitmapGlyphDrawing.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/MultiviewMonitors.h"
#include "runtime/graphics/composition/PreviewOverlay.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/PlatformTextLayout.h"
#include "runtime/graphics/text/TextDrawPlans.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics
{
namespace
{

// A control character that is unlikely to occur in text. Without it, text "A1" with size 2 and
// text "A" with size 12 would run together into the same characters and share one key.
constexpr wchar_t kKeySeparator = L'\x1F';
constexpr std::uint32_t kMultiviewBackground = 0xFF999999u;
constexpr std::uint32_t kMultiviewContentBackground = 0xFF000000u;
// Packed like the overlay command colours, with alpha in the top byte: 0x80 is 128/255, so the
// lines let about half of the picture through.
constexpr std::uint32_t kSafeAreaColor = 0x80FFFFFFu;

// Builds the cache key from the text, its size and its box rounded to whole pixels, so a box of
// 120.4 by 18.6 ends in "120x19". Boxes that round alike share an entry; DrawOverlayLabel tells
// them apart by the identity it computes from the unrounded size. Position is left out, so a label
// that only moves keeps its layout.
std::wstring LabelKey(const PreviewOverlay::Command& command)
{
    return L"preview-overlay-label" + std::wstring(1, kKeySeparator) + command.Text + kKeySeparator +
           std::to_wstring(command.TextSize) + kKeySeparator +
           std::to_wstring(static_cast<long long>(std::llround(command.TextWidth))) + L"x" +
           std::to_wstring(static_cast<long long>(std::llround(command.TextHeight)));
}

// Expresses a label as a text element, so that labels go through the same layout and draw-plan
// code as other text instead of a path of their own.
MotionDesignerRenderElement LabelElement(const PreviewOverlay::Command& command)
{
    MotionDesignerRenderElement element;
    element.elementKind = L"GeneratedText";
    element.kind = 4;
    element.text = command.Text;
    element.fontWeight = 700;
    element.horizontalAlign = L"Center";
    element.verticalAlign = L"Center";
    // Splits a packed colour into fractions in red, green, blue, alpha order. For 0x80FF9900,
    // shift 16 gives 255/255 = 1.0, shift 8 gives 153/255 = 0.6, shift 0 gives 0 and shift 24
    // gives 128/255, about 0.5.
    const auto channel = [&command](int shift) { return ((command.Color >> shift) & 0xFFu) / 255.0; };
    element.fillColor = {channel(16), channel(8), channel(0), channel(24)};
    element.fontSize = command.TextSize;
    return element;
}

// A pixel rectangle (left, top, width, height) of the target as a quad.
std::array<float, 16> PixelQuad(std::uint32_t width, std::uint32_t height, double x, double y, double w, double h)
{
    // The helper wants edges, not a size: x 10 and w 5 are passed on as left 10 and right 15.
    return GeneratedSources::PixelRectVertices(width, height, x, y, x + w, y + h);
}

} // namespace

// Draws the plan's commands in their order, so later ones cover earlier ones. Whatever is not a
// solid quad goes to DrawOverlayLabel, which itself turns away kinds other than text labels.
void MetalSceneRendererBackend::DrawPreviewOverlay(FrameEncoder& encoder, const SceneRenderState& state,
                                                   const SceneRenderScene& scene,
                                                   const Composition::SceneViewport& viewport, std::uint32_t width,
                                                   std::uint32_t height, bool previewFeed)
{
    const PreviewOverlay::RenderPlan plan =
        PreviewOverlay::BuildRenderPlan(state, scene, viewport, width, height, previewFeed, true);
    for (const PreviewOverlay::Command& command : plan.Commands)
    {
        if (command.Kind == PreviewOverlay::SolidQuad)
        {
            DrawColorQuad(encoder, command.Color, 1.0F, width, height, command.Vertices);
            continue;
        }
        DrawOverlayLabel(frameDevice_, encoder, command, width, height);
    }
}

// Draws one label clipped to its own box. The layout comes from overlayLabels_ or is built on the
// spot; then each layer of the draw plan is drawn as coloured triangles, followed by the bitmap
// glyphs if the layout has some. Nothing is drawn for empty text, a tiny box or a box outside the
// target.
void MetalSceneRendererBackend::DrawOverlayLabel(const GraphicsDevice* device, FrameEncoder& encoder,
                                                 const PreviewOverlay::Command& command, std::uint32_t width,
                                                 std::uint32_t height)
{
    // The sizes are tested as "not greater than" so that a NaN is turned away as well; "less than
    // or equal" would let it pass into the layout.
    if (command.Kind != PreviewOverlay::TextLabel || command.Text.empty() || !(command.TextWidth > 0.5) ||
        !(command.TextHeight > 0.5))
    {
        return;
    }
    const MotionDesignerRenderElement element = LabelElement(command);
    const std::uint64_t identity = Text::ContentIdentity(element, command.TextWidth, command.TextHeight);
    const std::wstring key = LabelKey(command);
    auto it = overlayLabels_.find(key);
    if (it == overlayLabels_.end())
    {
        // The cache is bounded by dropping everything at once when a new label meets a full cache.
        // This comes before the emplace, because clearing invalidates iterators and would
        // otherwise throw away the new entry too.
        if (overlayLabels_.size() >= kMaximumOverlayLabels)
        {
            overlayLabels_.clear();
        }
        it = overlayLabels_.emplace(key, OverlayLabel{}).first;
    }
    // A new entry has no layout yet, and a found one may have been built for a slightly different
    // box that rounds to the same key; both are laid out here.
    if (it->second.identity != identity || !it->second.geometry)
    {
        it->second.geometry = std::make_shared<const Text::LayoutGeometry>(
            Text::BuildPlatformTextGeometry(element, command.TextWidth, command.TextHeight, 1.0, 1.0));
        // Stored after the layout was built, so that an exception from the build leaves the entry
        // mismatched and the next draw tries again.
        it->second.identity = identity;
    }
    // The entry owns the layout, so this reference is good only while the entry keeps it.
    const auto& geometry = *static_cast<const Text::LayoutGeometry*>(it->second.geometry.get());
    // The clip box grows outwards to whole pixels and is then held inside the target. With TextX
    // 10.3 and TextWidth 50 the left edge is 10 and the right edge is ceil(60.3) = 61, so 51
    // columns stay open. The limit of zero comes before the cast, since a negative value cannot be
    // converted to an unsigned one.
    const auto left = static_cast<std::uint32_t>(std::max(std::floor(command.TextX), 0.0));
    const auto top = static_cast<std::uint32_t>(std::max(std::floor(command.TextY), 0.0));
    const double right = std::min(std::ceil(command.TextX + command.TextWidth), static_cast<double>(width));
    const double bottom = std::min(std::ceil(command.TextY + command.TextHeight), static_cast<double>(height));
    // True for a label wholly beyond an edge: TextX -80 with width 50 gives left 0 and right -30.
    // Leaving here also keeps the subtractions for the clip size from going below zero.
    if (!(right > left) || !(bottom > top))
    {
        return;
    }
    const Text::DrawPlan drawPlan =
        Text::BuildDrawPlan(element, geometry, command.TextWidth, command.TextHeight, 1.0, 1.0);
    encoder.SetClipRect(ScissorRect{left, top, static_cast<std::uint64_t>(right) - left,
                                    static_cast<std::uint64_t>(bottom) - top});
    // The clip rectangle stays in force on the encoder until it is changed, so it is lifted on the
    // normal path and on an exception alike; otherwise later draws would be cut to this label's
    // box.
    try
    {
        for (const Text::DrawLayer& layer : drawPlan.layers)
        {
            // A layer may cover just a range of the text; if it is not limited, the start 0 and
            // kAllCharacters take in the whole text.
            const std::vector<CompositorVertex> triangles = Text::TransformTriangles(
                geometry, command.Vertices, command.TextWidth, command.TextHeight, layer.offsetX, layer.offsetY, 1.0,
                false, false, layer.limitToTextRange ? layer.textStart : 0,
                layer.limitToTextRange ? layer.textLength : Text::kAllCharacters);
            // The request holds bare pointers into triangles and the layer's colour, so it must
            // not be used after this iteration.
            CompositorDrawRequest request;
            request.vertexData = triangles.data();
            request.vertexCount = triangles.size();
            request.primitiveKind = 1;
            request.shader = kSolidColorPixelShader;
            request.blendMode = kBlendSourceOver;
            request.fragmentParameters = layer.color.data();
            request.fragmentParameterLength = sizeof(layer.color);
            request.fragmentParameterIndex = 0;
            // Text made up of bitmap glyphs alone may leave no triangles; the draw is skipped but
            // the glyph step below still runs.
            if (!triangles.empty())
            {
                encoder.Draw(request);
            }
            if (!geometry.bitmapGlyphs.empty())
            {
                // Colour glyphs (emoji) have no outlines: their pictures are drawn over the
                // same box, in their own colours for the label's fill.
                MotionDesignerTextConstants constants;
                constants.color = layer.color;
                // The same request is reused for the glyph pictures. The outline vertices and
                // colour block are taken out so that they do not leak into those draws, while the
                // blend mode and the rest stay as set.
                request.vertexData = nullptr;
                request.vertexCount = 0;
                request.fragmentParameters = nullptr;
                request.fragmentParameterLength = 0;
                DrawBitmapGlyphs(*this, device, encoder, geometry, command.Vertices, command.TextWidth,
                                 command.TextHeight, layer.offsetX, layer.offsetY, false, false, layer, request,
                                 constants);
            }
        }
    }
    catch (...)
    {
        encoder.SetClipRect(std::nullopt);
        throw;
    }
    encoder.SetClipRect(std::nullopt);
}

// Makes current the textures that DrawMultiview will look up. It walks the tiles of a plan for the
// same layout and size, and prepares either a tile's scene or its single source.
void MetalSceneRendererBackend::PrepareMultiview(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                 const FeedFrame& frame, const MultiviewRenderDefinition& multiview,
                                                 std::set<std::wstring>& preparingKeys)
{
    const MultiviewRenderPlan plan = Composition::BuildMultiviewRenderPlan(frame.state, frame.layoutId, multiview,
                                                                           frame.width, frame.height, 0, false);
    for (const MultiviewTilePlan& cell : plan.Tiles)
    {
        // When the finished program picture is at hand, a program cell shows that picture, so its
        // scene need not be prepared. DrawMultiview makes the matching choice; changing one test
        // without the other would compose a scene whose textures are not current.
        if (cell.Scene != nullptr && !(frame.program != nullptr && cell.UsesProgramComposition))
        {
            PrepareScene(device, frameTarget, frame.state, *cell.Scene, frame.frameCache, preparingKeys);
        }
        else if (cell.Scene == nullptr && cell.Source != nullptr)
        {
            // The filter chain is forced because a source tile is drawn as a plain picture,
            // without the scene item path that can apply some filters while drawing.
            PrepareSource(device, frameTarget, frame.state, cell.Source->sourceId, frame.layoutId, frame.frameCache,
                          preparingKeys, true);
        }
    }
}

// Paints the canvas background, then for each tile its frame, a black content area, the scene or
// source picture, and the guide lines last so that they lie on top. A source without a picture
// leaves the black area visible.
void MetalSceneRendererBackend::DrawMultiview(FrameEncoder& encoder, const SceneRenderState& state,
                                              const std::wstring& layoutId,
                                              const MultiviewRenderDefinition& multiview, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t cellParameter, bool cellFlag,
                                              const GraphicsTransitionSnapshot* transition,
                                              const SourceTextureResource* program, SourceFrameCache* frameCache)
{
    const MultiviewRenderPlan plan =
        Composition::BuildMultiviewRenderPlan(state, layoutId, multiview, width, height, cellParameter, cellFlag);
    const double s = plan.Scale;
    const double ox = plan.OffsetX;
    const double oy = plan.OffsetY;
    // Maps canvas units to target pixels by scale and offset. Sizes are raised to at least one
    // pixel so that thin frames do not vanish: 2 units at scale 0.25 would be half a pixel and
    // become 1.
    const auto fill = [&](std::uint32_t color, double x, double y, double w, double h) {
        DrawColorQuad(encoder, color, 1.0F, width, height,
                      PixelQuad(width, height, ox + s * x, oy + s * y, std::max(s * w, 1.0), std::max(s * h, 1.0)));
    };
    fill(kMultiviewBackground, 0, 0, plan.CanvasWidth, plan.CanvasHeight);
    const DisplayFeedDescriptor noDescriptor;
    const DisplayRenderState noPlan;
    for (const MultiviewTilePlan& cell : plan.Tiles)
    {
        fill(cell.FrameColor, cell.X, cell.Y, cell.Width, cell.Height);
        fill(kMultiviewContentBackground, cell.ContentX, cell.ContentY, cell.ContentWidth, cell.ContentHeight);

        // Whole pixels, halves away from zero, never before the target's origin.
        const double contentX = std::max(std::round(ox + s * cell.ContentX), 0.0);
        const double contentY = std::max(std::round(oy + s * cell.ContentY), 0.0);
        // A tile's content never shrinks to nothing: width 1 at scale 0.25 rounds to 0 and is
        // raised to 1, which also keeps the scene scale below above zero.
        const double contentWidth = std::max(std::round(s * cell.ContentWidth), 1.0);
        const double contentHeight = std::max(std::round(s * cell.ContentHeight), 1.0);
        Composition::SceneViewport viewport;
        viewport.X = static_cast<std::uint32_t>(contentX);
        viewport.Y = static_cast<std::uint32_t>(contentY);
        viewport.Width = static_cast<std::uint32_t>(contentWidth);
        viewport.Height = static_cast<std::uint32_t>(contentHeight);
        const std::array<float, 16> contentQuad = ViewportVertices(viewport, width, height);
        const bool programCell = cell.UsesProgramComposition;
        if (cell.Scene != nullptr)
        {
            // Scene units to viewport pixels: a scene 1920 wide in a viewport 480 wide gives 0.25.
            // A scene size of zero counts as 1 to avoid dividing by zero.
            viewport.ScaleX = viewport.Width / static_cast<double>(std::max(cell.Scene->width, 1u));
            viewport.ScaleY = viewport.Height / static_cast<double>(std::max(cell.Scene->height, 1u));
            if (programCell && program != nullptr)
            {
                DrawResource(encoder, *program, contentQuad, 1.0, true, false);
            }
            else
            {
                // Only the program cell gets the running transition; other cells show their scene
                // without it.
                const FeedFrame frame{5,         width,    height,   noDescriptor, state, noPlan, layoutId,
                                      programCell ? transition : nullptr, frameCache, nullptr, 1.0};
                ComposeSceneWithLayers(encoder, frame, *cell.Scene, viewport, cell.DrawChannelLayers, programCell);
            }
        }
        else if (cell.Source != nullptr)
        {
            const std::wstring& sourceId = cell.Source->sourceId;
            const SceneRenderSource* source = Composition::FindSource(state, sourceId);
            const SourceTextureResource* picture = nullptr;
            // The filtered picture is tried first, then the source's own frame, then the layout's
            // texture for the source. A filter output that is absent therefore falls back to the
            // unfiltered picture rather than to black.
            if (FilterComposition::HasActiveVisualFilters(source))
            {
                picture = FindTexture(FilterComposition::FilterOutputTextureKey(layoutId, sourceId));
            }
            if (picture == nullptr)
            {
                picture = FindTexture(Composition::ResolveSceneItemFrameSourceId(source, sourceId, layoutId));
            }
            if (picture == nullptr)
            {
                picture = FindTexture(Composition::LayoutScopedTextureKey(layoutId, sourceId));
            }
            if (picture != nullptr)
            {
                DrawResource(encoder, *picture, contentQuad, 1.0, false, false);
            }
        }
        if (cell.DrawSafeAreas)
        {
            // Lines grow with the multiview scale but stay at least one pixel thick.
            const double line = std::max(s, 1.0);
            const double x = ox + s * cell.ContentX;
            const double y = oy + s * cell.ContentY;
            const double w = s * cell.ContentWidth;
            const double h = s * cell.ContentHeight;
            // Each inset is taken from both sides. For content of 640 by 360, 0.05 moves the
            // corner in by 32 and 18 and leaves a rectangle of 576 by 324; 0.10 leaves 512 by 288.
            for (const double inset : {0.05, 0.10})
            {
                const double left = x + w * inset;
                const double top = y + h * inset;
                const double frameWidth = w * (1.0 - 2.0 * inset);
                const double frameHeight = h * (1.0 - 2.0 * inset);
                // Each outline is four filled strips. The bottom and right strips are pulled back
                // by the line thickness so that they stay within the rectangle.
                for (const std::array<double, 4>& edge :
                     {std::array<double, 4>{left, top, frameWidth, line},
                      std::array<double, 4>{left, top + frameHeight - line, frameWidth, line},
                      std::array<double, 4>{left, top, line, frameHeight},
                      std::array<double, 4>{left + frameWidth - line, top, line, frameHeight}})
                {
                    DrawColorQuad(encoder, kSafeAreaColor, 1.0F, width, height,
                                  PixelQuad(width, height, edge[0], edge[1], edge[2], edge[3]));
                }
            }
        }
    }
}

// Shows one source alone. A playback poster, if there is one, takes precedence over the live
// picture; the keys must match those under which TakeVideoFrame stores and removes posters.
void MetalSceneRendererBackend::DrawSourceProviderPreviewFrame(FrameEncoder& encoder, const SceneRenderState& state,
                                                               const std::wstring& sourceId,
                                                               const std::wstring& layoutId, std::uint32_t width,
                                                               std::uint32_t height, bool nativeSize,
                                                               bool snapToTarget)
{
    const SceneRenderSource* source = Composition::FindSource(state, sourceId);
    const bool filtered = FilterComposition::HasActiveVisualFilters(source);
    const std::wstring frameKey = Composition::ResolveSceneItemFrameSourceId(source, sourceId, layoutId);
    const std::wstring posterKey = frameKey + kKeySeparator + L"playback-poster";
    const SourceTextureResource* picture = nullptr;
    if (const SourceTextureResource* poster = FindTexture(posterKey))
    {
        // The filtered poster is used when it exists; otherwise the plain poster is shown, not the
        // live frame.
        const SourceTextureResource* filteredPoster =
            filtered ? FindTexture(posterKey + kKeySeparator + L"filtered") : nullptr;
        picture = filteredPoster != nullptr ? filteredPoster : poster;
    }
    else
    {
        picture = filtered ? FindTexture(FilterComposition::FilterOutputTextureKey(layoutId, sourceId)) : nullptr;
        if (picture == nullptr)
        {
            picture = FindTexture(frameKey);
        }
        if (picture == nullptr)
        {
            picture = FindTexture(Composition::LayoutScopedTextureKey(layoutId, sourceId));
        }
    }
    // Without a usable picture nothing is drawn and the target keeps what it already holds.
    // Testing here also keeps an empty picture's size out of the geometry below.
    if (picture == nullptr || picture->empty || !picture->Texture())
    {
        return;
    }
    const GeneratedSources::SourcePreviewGeometry geometry = GeneratedSources::BuildSourcePreviewGeometry(
        width, height, picture->width, picture->height, nativeSize, snapToTarget);
    DrawResource(encoder, *picture, geometry.Vertices, 1.0, false, false);
}

} // namespace Orvex::Native::Graphics
