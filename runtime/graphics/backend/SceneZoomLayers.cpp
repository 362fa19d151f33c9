// Scene zoom layers: for each zoom item of a scene, the items below it (with the output
// of the zoom item below) are baked into an input layer, which is drawn magnified about
// the zoom's focus point into an output layer, with the pointer ring on top. Scene
// drawing shows the topmost output layer in place of everything below it.

#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "runtime/graphics/composition/SceneZoomSources.h"

#include <algorithm>
#include <string_view>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

constexpr std::array<float, 4> kTransparent{0.0F, 0.0F, 0.0F, 0.0F};

// The separator after the kind and before each id keeps the parts apart: without it, ids "ab" and
// "c" would give the same key as "a" and "bc". The kind comes first so that the input and output
// layers of one zoom item get different keys.
std::wstring ZoomLayerKey(std::wstring_view kind, const SceneRenderScene& scene, const SceneRenderItem& item)
{
    std::wstring key(kind);
    for (const std::wstring* part : {&scene.layoutId, &scene.id, &item.id, &item.sourceId})
    {
        key += L'\x1F';
        key += *part;
    }
    return key;
}

// Call this after the layer has been encoded, since it records the size of what was drawn and
// marks the picture as present. The input layer must be marked before the output pass draws from
// it. The filter chain reads blendHint as premultiplied alpha when it uses a picture as a mask.
void MarkLayer(SourceTextureResource& layer, std::uint32_t width, std::uint32_t height)
{
    layer.width = width;
    layer.height = height;
    layer.planeCount = 1;
    layer.blendHint = true;
    layer.empty = false;
}

// Where the magnified layer lies along one axis: the focus point lands on the anchor
// unless that would uncover an edge.
double MagnifiedOffset(double anchor, double focus, double scale, double size)
{
    // With size 1920 and scale 2, focus 0.5 on anchor 0.5 gives -960, which lies within -1920 to 0
    // and is kept. Focus 0.1 on anchor 0.5 gives +576, which would leave a gap at the near edge,
    // so it becomes 0. The scale must be at least 1, or the lower bound turns positive and the
    // layer no longer covers the target.
    const double t = (anchor - scale * focus) * size;
    return std::max(std::min(t, 0.0), (1.0 - scale) * size);
}

} // namespace

GeneratedSources::GeneratedShaderConstants MetalSceneRendererBackend::SceneZoomRingConstants(double diameter,
                                                                                             double strokeWidth,
                                                                                             std::uint32_t rgba,
                                                                                             double opacity) noexcept
{
    // A radial gradient over the ring's square: transparent inside the inner edge, the
    // ring colour between the outer edge and 0.98, transparent again at the rim.
    GeneratedSources::GeneratedShaderConstants constants;
    constants.OutputWidth = static_cast<float>(diameter);
    constants.OutputHeight = static_cast<float>(diameter);
    constants.GradientType = 3;
    constants.Smoothness = 0.15F;
    constants.StopCount = 4.0F;
    // Red is in the top byte and alpha in the lowest, so 0xFF800040 gives red 1.0, green about
    // 0.5, blue 0 and alpha about 0.25.
    const auto channel = [rgba](int shift) { return static_cast<float>((rgba >> shift) & 0xFFu) / 255.0F; };
    for (const int stop : {1, 2})
    {
        constants.StopColors[stop][0] = channel(24);
        constants.StopColors[stop][1] = channel(16);
        constants.StopColors[stop][2] = channel(8);
        constants.StopColors[stop][3] = channel(0) * static_cast<float>(opacity);
    }
    // The stroke is in pixels and the stops are fractions of the radius, hence the factor 2:
    // diameter 100 with stroke 5 puts the inner edge at 0.9 and the start of its ramp at 0.88. A
    // stroke wider than the radius gives 0, a filled disc. The upper limit of 0.98 keeps the stops
    // in ascending order, and the floor on the diameter avoids a division by zero.
    const double edge = std::clamp(1.0 - 2.0 * strokeWidth / std::max(diameter, 1.0), 0.0, 0.98);
    constants.StopOffsets[0][0] = static_cast<float>(std::max(edge - 0.02, 0.0));
    constants.StopOffsets[1][0] = static_cast<float>(edge);
    constants.StopOffsets[2][0] = 0.98F;
    constants.StopOffsets[3][0] = 1.0F;
    return constants;
}

std::wstring MetalSceneRendererBackend::SceneZoomOutputKey(const SceneRenderScene& scene, const SceneRenderItem& item)
{
    return ZoomLayerKey(L"scene-zoom-output", scene, item);
}

// Walks the stack from the bottom up and encodes two passes for each zoom item whose source is
// found. For entries A, Z1, B, Z2, the input of Z1 holds A, and the input of Z2 holds the output
// of Z1 with B on top. Items above the last zoom item are not drawn here.
void MetalSceneRendererBackend::RenderSceneZoomLayers(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                      const SceneRenderState& state, const SceneRenderScene& scene)
{
    const std::vector<SceneZoomSources::StackEntry> entries = SceneZoomSources::BuildStackEntries(state, scene);
    // A scene without a size still gets a 1 by 1 target, as a texture cannot have a zero side.
    const std::uint32_t width = std::max(scene.width, 1u);
    const std::uint32_t height = std::max(scene.height, 1u);
    const Composition::SceneViewport viewport = Composition::FullTargetViewport(scene, width, height);
    FrameEncoder& encoder = Encoder(device);
    const auto encodeInto = [&](SourceTextureResource& layer, const auto& draw)
    {
        EnsureOutputTarget(device, frameTarget, layer, width, height, Gpu::kPixelFormatBGRA8Unorm);
        encoder.Encode(*layer.outputTarget, kTransparent, draw);
    };

    // The first entry not yet baked into a layer. It moves only when a zoom item has been
    // rendered, so each plain item goes into at most one input layer.
    std::size_t next = 0;
    std::wstring previousOutput;
    for (std::size_t k = 0; k < entries.size(); ++k)
    {
        const SceneRenderItem* item = entries[k].item;
        if (item == nullptr || !entries[k].zoomSource)
        {
            continue;
        }
        const SceneRenderSource* source = Composition::FindSource(state, item->sourceId);
        // Neither next nor previousOutput changes here, so the next zoom item that can be rendered
        // also takes in the items below this one.
        if (source == nullptr)
        {
            continue;
        }

        SourceTextureResource& input = AcquireResource(ZoomLayerKey(L"scene-zoom-input", scene, *item));
        encodeInto(input,
                   [&]
                   {
                       // This must be drawn first, because it already contains everything below
                       // the previous zoom item. The key is empty for the first zoom item
                       // rendered, which then starts from the transparent clear.
                       if (const SourceTextureResource* below =
                               previousOutput.empty() ? nullptr : FindTexture(previousOutput))
                       {
                           DrawResource(encoder, *below, kFilterPassQuad, 1.0, false, false);
                       }
                       for (std::size_t i = next; i < k; ++i)
                       {
                           if (entries[i].item != nullptr && !entries[i].zoomSource)
                           {
                               DrawSceneItem(encoder, state, scene, *entries[i].item, width, height, viewport, 1.0);
                           }
                       }
                   });
        MarkLayer(input, width, height);

        const std::wstring outputKey = SceneZoomOutputKey(scene, *item);
        SourceTextureResource& output = AcquireResource(outputKey);
        const SceneZoomSources::ResolvedZoom zoom = sceneZoomRegistry_.Resolve(
            *source, SceneZoomSources::InstanceKey(scene, *item), state.frameTimeSeconds, width, height);
        // Keeps the precondition of MagnifiedOffset. At scale 1 both offsets are 0 and the input
        // layer fills the output exactly.
        const double scale = std::max(zoom.scale, 1.0);
        const double offsetX = MagnifiedOffset(zoom.screenX, zoom.centerX, scale, width);
        const double offsetY = MagnifiedOffset(zoom.screenY, zoom.centerY, scale, height);
        encodeInto(
            output,
            [&]
            {
                DrawResource(encoder, input,
                             GeneratedSources::PixelRectVertices(width, height, offsetX, offsetY,
                                                                 offsetX + scale * width, offsetY + scale * height),
                             1.0, false, false);
                if (zoom.markerVisible && zoom.markerIntensity > 0.0)
                {
                    // The pointer position goes through the same scale and offset as the layer, so
                    // the ring stays on the spot it marks: 0.5 across a width of 1920 at scale 2
                    // with offset -960 lands at 960. The diameter is not scaled, so the ring keeps
                    // its pixel size at every zoom.
                    const double diameter = zoom.markerSize;
                    const double centreX = zoom.markerX * width * scale + offsetX;
                    const double centreY = zoom.markerY * height * scale + offsetY;
                    const GeneratedSources::GeneratedShaderConstants ring =
                        SceneZoomRingConstants(diameter, zoom.markerThickness, zoom.markerColor, zoom.markerIntensity);
                    const auto quad = GeneratedSources::PixelRectVertices(
                        width, height, centreX - diameter / 2, centreY - diameter / 2, centreX + diameter / 2,
                        centreY + diameter / 2);
                    CompositorDrawRequest request;
                    for (std::uint32_t corner = 0; corner < 4; ++corner)
                    {
                        request.vertices[corner] = {quad[corner * 4], quad[corner * 4 + 1], quad[corner * 4 + 2],
                                                    quad[corner * 4 + 3]};
                    }
                    request.shader = kGeneratedSourcePixelShader;
                    request.blendMode = kBlendSourceOver;
                    // The shader block begins at OutputWidth, not at the start of the struct, so
                    // the length leaves out the bytes before that field. Moving fields across it
                    // changes what the shader receives.
                    request.fragmentParameters = &ring.OutputWidth;
                    request.fragmentParameterLength =
                        sizeof(ring) - offsetof(GeneratedSources::GeneratedShaderConstants, OutputWidth);
                    request.fragmentParameterIndex = 1;
                    encoder.Draw(request);
                }
            });
        MarkLayer(output, width, height);
        output.flags = 1;

        previousOutput = outputKey;
        next = k + 1;
    }
}

} // namespace Orvex::Native::Graphics
