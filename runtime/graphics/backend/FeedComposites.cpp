/*
 * Prepares and draws the transitions of a feed: between program scenes, and within the channel
 * layers beneath and above them. The Prepare methods run first and render scenes, stinger frames
 * and patterns into textures; the Draw methods then find these by key and join them with an
 * encoder whose frame is already open. The two halves share only the texture map and the asset
 * store, so both must build the same keys and resolve layers in the same way. Transitions that mix
 * two pictures through a third end in one helper, which fills three texture slots and keeps both
 * pictures alive for the frame.
 */
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/TransitionShaderConstants.h"
#include "runtime/graphics/composition/ChannelLayerTargeting.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/MoveTransitionPlan.h"
#include "runtime/graphics/composition/ShaderTransitionPass.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/TransitionPlans.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// Values of a channel layer's transition kind. DrawChannelLayers handles 3, 4 and 5 by number, and
// a kind it does not know is drawn as a cut.
constexpr std::int32_t kCutTransition = 1;
constexpr std::int32_t kFadeTransition = 2;
constexpr std::int32_t kStingerTransition = 6;
constexpr std::int32_t kFadeToColorTransition = 7;
constexpr std::int32_t kLumaWipeTransition = 8;
constexpr std::int32_t kShaderTransition = 9;

// Clamps in double precision first and narrows afterwards, so the shader receives a value within
// the unit interval.
float Unit(double value) noexcept
{
    return static_cast<float>(Composition::ClampUnitInterval(value));
}

// Splits 16 floats into four corners of position x, y and texture u, v. ViewportVertices supplies
// them as top left, top right, bottom left, bottom right.
void SetVertices(CompositorDrawRequest& request, const std::array<float, 16>& quad) noexcept
{
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        request.vertices[corner] = {quad[corner * 4], quad[corner * 4 + 1], quad[corner * 4 + 2],
                                    quad[corner * 4 + 3]};
    }
}

// One draw joining two pictures through a third (a pattern, matte or page), with the
// shader's block at fragment buffer index 1; the pictures live until the frame completed.
template <typename Constants>
void DrawJoined(FrameEncoder& encoder, ShaderId shader, const Constants& constants, const std::array<float, 16>& quad,
                const SourceTextureResource& from, const SourceTextureResource& to,
                std::shared_ptr<Gpu::Texture> third)
{
    // The request points at the caller's constants and does not own them, so they must outlive the
    // draw call.
    CompositorDrawRequest request;
    SetVertices(request, quad);
    request.shader = shader;
    request.blendMode = kBlendSourceOver;
    request.fragmentParameters = &constants;
    request.fragmentParameterLength = sizeof(constants);
    request.fragmentParameterIndex = 1;
    // The slot order is fixed: 0 is the outgoing picture, 1 the incoming one and 2 the pattern,
    // matte or page.
    request.sourceTextures[0] = from.Texture();
    request.sourceTextures[1] = to.Texture();
    request.sourceTextures[2] = std::move(third);
    request.sourceTextureCount = 3;
    // Only the two pictures are retained here. A caller whose third texture comes from elsewhere
    // retains its owner itself.
    RetainForFrame(encoder, from);
    RetainForFrame(encoder, to);
    encoder.Draw(request);
}

// The null test has to come first. An entry can exist in the map without a picture, so finding it
// is not enough.
bool HasPicture(const SourceTextureResource* resource) noexcept
{
    return resource != nullptr && !resource->empty && resource->Texture();
}

// The key carries both layout and layer, so one layer id used in two layouts gets separate
// pictures.
std::wstring ChannelLayerKey(const std::wstring& layoutId, const std::wstring& layerId, std::wstring_view part)
{
    return MetalSceneRendererBackend::ChannelResourceKey(Composition::LayoutScopedTextureKey(layoutId, layerId),
                                                         part);
}

// Both sides must name items. A show or hide with one side empty is not a mix of two pictures and
// is drawn from the current picture with the quad its transition gives.
bool InVisibilityTransition(const ChannelLayerRenderDefinition& layer) noexcept
{
    const SceneRenderVisibilityTransition& transition = layer.visibilityTransition;
    return transition.active && !transition.fromItemIds.empty() && !transition.toItemIds.empty();
}

// The layer's quad in the target: resolved at the viewport's size and mapped into it.
Composition::ChannelLayerQuad TargetChannelQuad(const ChannelLayerRenderDefinition& layer,
                                                ChannelLayerRenderKind kind, std::uint32_t width,
                                                std::uint32_t height, const Composition::SceneViewport* viewport)
{
    // With a viewport the layer is laid out as if the viewport were the whole target and then
    // moved into place, so its proportions match the scene's. Without one the target's size is
    // used directly.
    Composition::ChannelLayerQuad quad =
        viewport != nullptr ? Composition::ResolveChannelLayerQuad(layer, kind, viewport->Width, viewport->Height)
                            : Composition::ResolveChannelLayerQuad(layer, kind, width, height);
    // An invalid quad is returned unmapped, and the callers skip the layer.
    if (quad.Valid && viewport != nullptr)
    {
        Composition::SceneItemQuad mapped;
        mapped.Vertices = quad.Vertices;
        mapped.Valid = true;
        mapped = Composition::TransformQuadToViewport(mapped, *viewport, width, height);
        quad.Vertices = mapped.Vertices;
        quad.Valid = mapped.Valid;
    }
    return quad;
}

} // namespace

// Turns a pixel rectangle into clip space, where x and y run from -1 to 1. In a 1920 by 1080
// target a viewport at 480, 0 with size 960 by 540 gives left -0.5, right 0.5, top 1 and bottom 0.
std::array<float, 16> MetalSceneRendererBackend::ViewportVertices(const Composition::SceneViewport& viewport,
                                                                  std::uint32_t targetWidth,
                                                                  std::uint32_t targetHeight) noexcept
{
    // A side of 0 counts as 1, so the divisions below stay defined.
    const double w = std::max(targetWidth, 1u);
    const double h = std::max(targetHeight, 1u);
    const auto left = static_cast<float>(2.0 * viewport.X / w - 1.0);
    // The sum is formed in double, so position plus size cannot overflow an integer.
    const auto right = static_cast<float>(2.0 * (static_cast<double>(viewport.X) + viewport.Width) / w - 1.0);
    // Pixel rows count downwards while clip space points up, hence the subtraction from 1.
    const auto top = static_cast<float>(1.0 - 2.0 * viewport.Y / h);
    const auto bottom = static_cast<float>(1.0 - 2.0 * (static_cast<double>(viewport.Y) + viewport.Height) / h);
    return {left, top, 0, 0, right, top, 1, 0, left, bottom, 0, 1, right, bottom, 1, 1};
}

GeneratedSources::GeneratedShaderConstants MetalSceneRendererBackend::ColorQuadConstants(std::uint32_t argb,
                                                                                          float opacity,
                                                                                          std::uint32_t width,
                                                                                          std::uint32_t height) noexcept
{
    // A one-stop linear gradient: the stop colour everywhere; the noise fields keep
    // their idle values.
    GeneratedSources::GeneratedShaderConstants constants;
    constants.Width = width;
    constants.Height = height;
    constants.OutputWidth = static_cast<float>(std::max(width, 1u));
    constants.OutputHeight = static_cast<float>(std::max(height, 1u));
    constants.StopCount = 1.0F;
    // Takes one byte out of the packed colour. For 0x80FF0000 the alpha is 128 / 255, about 0.502,
    // and red is 1.
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0F; };
    constants.StopColors[0][0] = channel(16);
    constants.StopColors[0][1] = channel(8);
    constants.StopColors[0][2] = channel(0);
    // The opacity scales the alpha alone; the colour channels are not multiplied by it here. An
    // alpha of 0.502 at opacity 0.5 becomes about 0.251.
    constants.StopColors[0][3] = channel(24) * opacity;
    return constants;
}

// Fills a quad with one colour by way of the generated-source shader, using the constants of a
// single-stop gradient.
void MetalSceneRendererBackend::DrawColorQuad(FrameEncoder& encoder, std::uint32_t argb, float opacity,
                                              std::uint32_t width, std::uint32_t height,
                                              const std::array<float, 16>& quad) const
{
    const GeneratedSources::GeneratedShaderConstants constants = ColorQuadConstants(argb, opacity, width, height);
    CompositorDrawRequest request;
    SetVertices(request, quad);
    request.shader = kGeneratedSourcePixelShader;
    request.blendMode = kBlendSourceOver;
    request.blendConstant = 1.0F;
    // The block handed over starts at OutputWidth and runs to the end of the struct, and the
    // length is shortened by the same offset. Moving a field across that point changes what the
    // shader reads.
    request.fragmentParameters = &constants.OutputWidth;
    request.fragmentParameterLength = sizeof(constants) - offsetof(GeneratedSources::GeneratedShaderConstants, OutputWidth);
    request.fragmentParameterIndex = 1;
    encoder.Draw(request);
}

// Returns the stored entry itself, or null without creating one. The pointer must not be used
// after the entry has been erased.
const SourceTextureResource* MetalSceneRendererBackend::FindTexture(const std::wstring& key) const
{
    const auto it = sourceTextures_.find(key);
    return it == sourceTextures_.end() ? nullptr : &it->second;
}

// Joins two pictures through a luma pattern. Both must have a texture, and a custom image must
// have been loaded beforehand, because this method looks it up and does not load it.
void MetalSceneRendererBackend::DrawLumaComposite(FrameEncoder& encoder, const SourceTextureResource& from,
                                                  const SourceTextureResource& to, const std::array<float, 16>& quad,
                                                  const GraphicsTransitionSnapshot& transition, double opacity) const
{
    if (!HasPicture(&from) || !HasPicture(&to))
    {
        throw GraphicsException("The Metal Luma Wipe inputs are unavailable.", 22);
    }
    // Built-in patterns are chosen by patternMode, so the third slot is filled with the outgoing
    // picture, which keeps the count of three textures valid.
    std::shared_ptr<Gpu::Texture> pattern = from.Texture();
    if (transition.lumaPattern == 100)
    {
        const StaticAssetResource* asset = staticAssets_.Find(transition.lumaCustomImagePath, false, 0);
        if (asset == nullptr || !asset->texture || !asset->texture->Texture())
        {
            throw GraphicsException("The Metal custom Luma Wipe image is unavailable.", 2);
        }
        pattern = asset->texture->Texture();
        // The asset store owns this image, and DrawJoined does not retain its third texture, so it
        // is held for the frame here.
        encoder.Retain(asset->texture);
    }
    LumaTransitionConstants constants;
    constants.progress = Unit(transition.progress);
    constants.softness = Unit(transition.effect.lumaSoftness);
    constants.patternMode = Composition::LumaPatternShaderMode(transition.lumaPattern);
    constants.invert = transition.effect.lumaInvert != 0 ? 1.0F : 0.0F;
    constants.opacity = Unit(opacity);
    DrawJoined(encoder, kLumaTransitionPixelShader, constants, quad, from, to, std::move(pattern));
}

// Joins two pictures through a matte, read as luma or as alpha depending on matteIsLuma. A missing
// picture among the three is an error here, so callers that tolerate absence test for it first.
void MetalSceneRendererBackend::DrawStingerMatteComposite(FrameEncoder& encoder, const SourceTextureResource& from,
                                                          const SourceTextureResource& to,
                                                          const SourceTextureResource& matte,
                                                          const std::array<float, 16>& quad, bool matteIsLuma,
                                                          double opacity) const
{
    if (!HasPicture(&from) || !HasPicture(&to) || !HasPicture(&matte))
    {
        throw GraphicsException("The Metal Stinger matte inputs are unavailable.", 22);
    }
    StingerMatteConstants constants;
    constants.matteIsLuma = matteIsLuma ? 1.0F : 0.0F;
    constants.opacity = Unit(opacity);
    // DrawJoined retains the outgoing and incoming pictures but not the matte.
    RetainForFrame(encoder, matte);
    DrawJoined(encoder, kStingerMattePixelShader, constants, quad, from, to, matte.Texture());
}

// Draws one frame of the program transition by the kind the plan names. A return of false means
// that nothing was drawn. Some missing inputs lead to that result, while a missing stinger clip,
// browser page or pattern throws.
bool MetalSceneRendererBackend::DrawProgramTransition(FrameEncoder& encoder, const SceneRenderState& state,
                                                      const std::wstring& layoutId, std::uint32_t width,
                                                      std::uint32_t height,
                                                      const Composition::SceneViewport& viewport,
                                                      const GraphicsTransitionSnapshot& transition,
                                                      SourceFrameCache* frameCache)
{
    const Composition::ProgramTransitionPlan plan = Composition::BuildProgramTransitionPlan(state, layoutId, transition);
    const std::array<float, 16> viewportQuad = ViewportVertices(viewport, width, height);
    const SourceTextureResource* from = FindTexture(ChannelResourceKey(layoutId, L"program-transition-from"));
    const SourceTextureResource* to = FindTexture(ChannelResourceKey(layoutId, L"program-transition-to"));
    // With ownOpacity the layers use the opacity and offset from the plan. Without it they are
    // drawn opaque and in place, as a stinger without a matte needs.
    const auto drawLayers = [&](bool ownOpacity) {
        for (std::uint32_t i = 0; i < plan.LayerCount; ++i)
        {
            const Composition::ProgramTransitionLayer& layer = plan.Layers[i];
            if (layer.Scene != nullptr)
            {
                DrawScene(encoder, state, *layer.Scene, width, height, viewport, ownOpacity ? layer.Opacity : 1.0,
                          ownOpacity ? layer.OffsetX : 0.0, ownOpacity ? layer.OffsetY : 0.0);
            }
        }
    };
    switch (plan.Kind)
    {
    case Composition::ProgramTransitionNothing:
        return false;
    case Composition::ProgramTransitionLayers:
        drawLayers(true);
        if (plan.CoverOpacity > 0.0)
        {
            // The cover is drawn after the layers so that it lies over them, and its opacity is
            // limited to 1.
            DrawColorQuad(encoder, plan.CoverColor, static_cast<float>(std::min(plan.CoverOpacity, 1.0)), width,
                          height, kFilterPassQuad);
        }
        return true;
    case Composition::ProgramTransitionMove: {
        const SceneRenderScene* source = Composition::FindScene(state, layoutId, state.transition.fromSceneId);
        const SceneRenderScene* target = Composition::FindScene(state, layoutId, state.transition.toSceneId);
        if (source == nullptr || target == nullptr)
        {
            return false;
        }
        // The plan is built again here from the same kind of input as in PrepareMoveTransition.
        // Both calls need matching arguments, or an entry drawn here may lack a prepared picture.
        const Composition::MoveTransitionRenderPlan move =
            Composition::BuildMoveTransitionRenderPlan(state, *source, *target, transition, frameCache);
        for (const Composition::MoveTransitionRenderEntry& entry : move.Entries)
        {
            // An entry may carry a scene made for this plan or point at an existing one. The owned
            // scene lives as long as the plan, so it must not be kept beyond this block.
            const SceneRenderScene* scene = entry.OwnedScene ? entry.OwnedScene.get() : entry.Scene;
            if (scene != nullptr)
            {
                DrawSceneItem(encoder, state, *scene, entry.Item, width, height, viewport, entry.OpacityScale);
            }
        }
        return true;
    }
    case Composition::ProgramTransitionStinger: {
        // The plan can name a stinger although the snapshot holds no clip, so this is checked
        // before the pointer is followed.
        if (!transition.stingerClip)
        {
            throw GraphicsException("The requested Metal transition GPU effect is unavailable.", 45);
        }
        const GraphicsStingerVideoClip& clip = *transition.stingerClip;
        // With a track matte the clip decides for each pixel which scene shows. Otherwise the
        // plan's layers are drawn whole.
        if (clip.TrackMatteEnabled)
        {
            const SourceTextureResource* matte = FindTexture(ChannelResourceKey(layoutId, L"stinger-matte"));
            if (from == nullptr || to == nullptr || matte == nullptr)
            {
                return false;
            }
            DrawStingerMatteComposite(encoder, *from, *to, *matte, viewportQuad, clip.LumaMatte, 1.0);
        }
        else
        {
            drawLayers(false);
        }
        // The clip's own picture goes over the scenes. If it is absent the transition is drawn
        // without it and still counts as drawn.
        if (!clip.MatteOnly)
        {
            if (const SourceTextureResource* content = FindTexture(ChannelResourceKey(layoutId, L"stinger-content")))
            {
                DrawResource(encoder, *content, viewportQuad, 1.0, false, false);
            }
        }
        return true;
    }
    case Composition::ProgramTransitionLumaWipe:
        if (from == nullptr || to == nullptr)
        {
            return false;
        }
        DrawLumaComposite(encoder, *from, *to, viewportQuad, transition, 1.0);
        return true;
    case Composition::ProgramTransitionShader:
        if (from == nullptr || to == nullptr)
        {
            return false;
        }
        DrawShaderTransitionComposite(encoder, *from, *to, viewportQuad, transition, width, height, 1.0);
        return true;
    case Composition::ProgramTransitionBrowser: {
        const SourceTextureResource* page = FindTexture(transition.browser.feedId);
        if (page == nullptr || !page->Texture())
        {
            throw GraphicsException("The Metal Browser transition frame is unavailable.", 35);
        }
        // The switch fraction is clamped first, so a setting above 1 still switches at full
        // progress.
        const bool reached = plan.Progress >= Composition::ClampUnitInterval(transition.browser.switchFraction);
        // Layout 0 has no matte: one scene is drawn whole and the page is laid over it, so the
        // from and to pictures are not needed.
        if (transition.browser.matteLayout == 0)
        {
            // Shows the first layer until the switch point and the second one after it. A plan
            // with a single layer keeps showing that one.
            const std::uint32_t shown = reached && plan.LayerCount > 1 ? 1 : 0;
            if (plan.LayerCount > 0 && plan.Layers[shown].Scene != nullptr)
            {
                DrawScene(encoder, state, *plan.Layers[shown].Scene, width, height, viewport, 1.0, 0, 0);
            }
            DrawResource(encoder, *page, viewportQuad, 1.0, false, false);
            return true;
        }
        if (from == nullptr || to == nullptr)
        {
            throw GraphicsException("The Metal Browser transition scenes are unavailable.", 35);
        }
        if (!HasPicture(from) || !HasPicture(to))
        {
            throw GraphicsException("The Metal Browser transition inputs are unavailable.", 22);
        }
        BrowserTransitionConstants constants;
        constants.trackMatteEnabled = 1.0F;
        constants.matteLayout = static_cast<float>(transition.browser.matteLayout);
        constants.invertMatte = 0.0F;
        constants.transitionPointReached = reached ? 1.0F : 0.0F;
        // One of the bits 1, 2 or 16 is enough for the page to count as premultiplied: flags of 18
        // give 1, flags of 4 give 0.
        constants.framePremultiplied = (page->flags & (1u | 2u | 16u)) != 0 ? 1.0F : 0.0F;
        constants.opacity = 1.0F;
        // The page goes into the third slot, which DrawJoined does not retain.
        RetainForFrame(encoder, *page);
        DrawJoined(encoder, kBrowserTransitionPixelShader, constants, viewportQuad, *from, *to, page->Texture());
        return true;
    }
    default:
        throw GraphicsException("The requested Metal transition GPU effect is unavailable.", 45);
    }
}

// Produces the pictures a stinger needs at this progress, under keys made from ownerId. Drawing
// looks them up by layer id for channel layers and by layout id for the program, so the caller
// must pass the matching one. A motion template yields content alone; a video clip is uploaded and
// cut into content and matte.
void MetalSceneRendererBackend::PrepareStingerResources(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                        const std::wstring& ownerId,
                                                        const GraphicsStingerVideoClip& clip, double progress)
{
    if (clip.TemplateStinger)
    {
        // A motion template is drawn by the designer canvas at the progress.
        const MotionDesignerRenderState designer = clip.TemplateStinger->Evaluate(progress);
        SourceTextureResource& content = AcquireResource(ChannelResourceKey(ownerId, L"stinger-content"));
        const std::uint32_t width = std::max(designer.canvasWidth, 1u);
        const std::uint32_t height = std::max(designer.canvasHeight, 1u);
        // The target must exist before the canvas is drawn, since outputTarget is dereferenced in
        // the next call.
        EnsureOutputTarget(device, frameTarget, content, width, height, Gpu::kPixelFormatBGRA8Unorm);
        RenderMotionDesignerCanvas(device, *content.outputTarget, width, height, designer, nullptr, false, false,
                                   nullptr, nullptr, {}, nullptr);
        content.width = width;
        content.height = height;
        content.planeCount = 1;
        content.blendHint = true;
        content.flags = 2;
        content.empty = false;
        // Each call draws the template anew at its progress, so the picture is counted as changed
        // each time.
        ++content.contentRevision;
        return;
    }
    StingerComposition::StingerGpuFramePlan plan;
    try
    {
        plan = StingerComposition::BuildGpuFramePlan(clip, progress);
    }
    catch (const GraphicsException&)
    {
        // Passes through with its own error code instead of being wrapped with code 22 below.
        throw;
    }
    catch (const std::exception& error)
    {
        // A clip without a usable GPU frame at this progress is a missing input.
        throw GraphicsException(error.what(), 22);
    }
    SourceTextureResource& atlas = AcquireResource(ChannelResourceKey(ownerId, L"stinger-atlas"));
    // The frame is uploaded if there is no picture yet or if its stamp or identity differs. A
    // resource identity of 0 means none was given, and the texture handle takes its place.
    if (atlas.empty || !atlas.Texture() || atlas.contentRevision != plan.Frame.frameStamp ||
        atlas.textureIdentity != (plan.Frame.textureResource.resourceIdentity != 0
                                      ? plan.Frame.textureResource.resourceIdentity
                                      : plan.Frame.textureResource.handle))
    {
        UpdateSourceTexture(device, frameTarget, atlas, plan.Frame);
    }
    // A copy: the passes below may add map entries.
    const SourceTextureResource input = atlas;
    // Cuts one region out of the uploaded frame. The vertices choose the region, and the target
    // gets that region's own size.
    const auto cut = [&](std::wstring_view part, const std::array<float, 16>& vertices, std::uint32_t width,
                         std::uint32_t height) {
        const float opacity = 1.0F;
        RenderFilterPass(device, frameTarget, input, ChannelResourceKey(ownerId, part), kBasicTexturedPixelShader,
                         std::span(reinterpret_cast<const std::uint8_t*>(&opacity), sizeof(opacity)), 0, width,
                         height, vertices, 1, nullptr, nullptr, nullptr, nullptr, Gpu::kPixelFormatBGRA8Unorm);
    };
    // Content and matte can share one video frame, so the single upload above serves both cuts.
    if (plan.HasContent)
    {
        cut(L"stinger-content", plan.FillVertices, plan.FillWidth, plan.FillHeight);
    }
    if (plan.HasMatte)
    {
        cut(L"stinger-matte", plan.MatteVertices, plan.MatteWidth, plan.MatteHeight);
    }
}

// Prepares each item the move will draw, with the source first and the item's filters after it,
// because the filters work on the source's picture.
void MetalSceneRendererBackend::PrepareMoveTransition(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                      const SceneRenderState& state, const std::wstring& layoutId,
                                                      const SceneRenderScene& from, const SceneRenderScene& to,
                                                      const GraphicsTransitionSnapshot& transition,
                                                      SourceFrameCache* frameCache)
{
    const Composition::MoveTransitionRenderPlan move =
        Composition::BuildMoveTransitionRenderPlan(state, from, to, transition, frameCache);
    // One set serves the whole loop, so the entries share the record of keys being prepared.
    std::set<std::wstring> preparingKeys;
    for (const Composition::MoveTransitionRenderEntry& entry : move.Entries)
    {
        const SceneRenderScene* scene = entry.OwnedScene ? entry.OwnedScene.get() : entry.Scene;
        if (scene != nullptr)
        {
            PrepareSource(device, frameTarget, state, entry.Item.sourceId, layoutId, frameCache, preparingKeys, false,
                          &entry.Item, scene);
            PrepareSceneItemFilters(device, frameTarget, state, *scene, entry.Item);
        }
    }
}

// Renders the pictures that DrawChannelLayers will look up, for layers below and above the
// program. For each layer it loads transition inputs, prepares the scenes involved and renders
// them into textures named current, from and to.
void MetalSceneRendererBackend::PrepareChannelLayers(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                     const SceneRenderState& state, const std::wstring& layoutId,
                                                     std::uint32_t width, std::uint32_t height,
                                                     SourceFrameCache* frameCache, const std::wstring& targetSceneId)
{
    const auto findScenes = [&](const ChannelLayerRenderDefinition& layer, const std::vector<std::wstring>& ids) {
        std::vector<const SceneRenderScene*> scenes;
        // Ids without a scene in the layer's layout are left out, and the order of the others is
        // kept.
        for (const std::wstring& id : ids)
        {
            if (const SceneRenderScene* scene = Composition::FindScene(state, layer.layoutId, id))
            {
                scenes.push_back(scene);
            }
        }
        return scenes;
    };
    for (const ChannelLayerRenderKind kind : {ChannelLayerRenderKind::Underlay, ChannelLayerRenderKind::Overlay})
    {
        for (const ChannelLayerRenderDefinition* active : Composition::OrderedActiveChannelLayers(state, layoutId, kind))
        {
            // Drawing adapts the layer to the target scene with the same call, so both need the
            // same targetSceneId to agree on scenes and keys.
            const ChannelLayerRenderDefinition layer = Composition::ChannelLayerForTargetScene(*active, targetSceneId);
            const SceneRenderVisibilityTransition& transition = layer.visibilityTransition;
            // Does not wait for the transition to become active, so the image is already loaded
            // when the first frame of the wipe needs it.
            if (transition.kind == kLumaWipeTransition && transition.lumaWipePattern == 100)
            {
                staticAssets_.Load(device, transition.lumaImagePath, false, 0, L"", L"channel-transition-luma", L"");
            }
            if (transition.active && transition.kind == kStingerTransition && transition.stingerClip)
            {
                // The layer id is the owner, and DrawChannelLayers asks for the stinger pictures
                // under the same id.
                PrepareStingerResources(device, frameTarget, layer.layerId, *transition.stingerClip,
                                        transition.progress);
            }
            const std::vector<const SceneRenderScene*> current = findScenes(layer, layer.sceneIds);
            const bool inTransition = InVisibilityTransition(layer);
            // Outside a transition both lists stay empty, so the preparing loop below passes over
            // them without a special case.
            const std::vector<const SceneRenderScene*> outgoing =
                inTransition ? findScenes(layer, transition.fromItemIds) : std::vector<const SceneRenderScene*>{};
            const std::vector<const SceneRenderScene*> incoming =
                inTransition ? findScenes(layer, transition.toItemIds) : std::vector<const SceneRenderScene*>{};
            std::set<std::wstring> preparingKeys;
            for (const auto* scenes : {&current, &outgoing, &incoming})
            {
                for (const SceneRenderScene* scene : *scenes)
                {
                    // Scenes are prepared for the three lists before any of them is rendered,
                    // because rendering draws from the sources' prepared pictures.
                    PrepareScene(device, frameTarget, state, *scene, frameCache, preparingKeys);
                }
            }
            // Resolved as the drawing resolves it: during a transition the pictures are
            // needed whole, whatever the transition does to the layer's own placement.
            ChannelLayerRenderDefinition still = layer;
            if (inTransition)
            {
                still.visibilityTransition = SceneRenderVisibilityTransition{};
            }
            const Composition::ChannelLayerQuad quad = Composition::ResolveChannelLayerQuad(still, kind, width, height);
            // Without a valid quad there is no size to render at. The scenes above have been
            // prepared by then, but no layer picture is made.
            if (!quad.Valid)
            {
                continue;
            }
            // Starts from full transparency, so whatever lies behind the layer shows where its
            // scenes leave gaps.
            const auto render = [&](const std::vector<const SceneRenderScene*>& scenes, std::wstring_view part) {
                RenderScenesInto(device, frameTarget, state, scenes,
                                 AcquireResource(ChannelLayerKey(layoutId, layer.layerId, part)), quad.RenderWidth,
                                 quad.RenderHeight, {0, 0, 0, 0}, true);
            };
            render(current, L"current");
            if (inTransition)
            {
                render(outgoing, L"from");
                render(incoming, L"to");
            }
        }
    }
}

// Draws the active layers of one kind in their given order, each later one over those before. A
// layer outside a transition is one textured quad; inside one, the from and to pictures are joined
// by the transition's kind. A layer without a valid quad is skipped, as is one in transition with
// a picture missing.
void MetalSceneRendererBackend::DrawChannelLayers(FrameEncoder& encoder, const SceneRenderState& state,
                                                  const std::wstring& layoutId, ChannelLayerRenderKind kind,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const Composition::SceneViewport* viewport,
                                                  const std::wstring& targetSceneId)
{
    for (const ChannelLayerRenderDefinition* active : Composition::OrderedActiveChannelLayers(state, layoutId, kind))
    {
        const ChannelLayerRenderDefinition layer = Composition::ChannelLayerForTargetScene(*active, targetSceneId);
        const SceneRenderVisibilityTransition& transition = layer.visibilityTransition;
        const bool inTransition = InVisibilityTransition(layer);
        ChannelLayerRenderDefinition still = layer;
        if (inTransition)
        {
            // Both pictures are drawn whole; the transition is what joins them.
            still.visibilityTransition = SceneRenderVisibilityTransition{};
        }
        const Composition::ChannelLayerQuad quad = TargetChannelQuad(still, kind, width, height, viewport);
        if (!quad.Valid)
        {
            continue;
        }
        const std::array<float, 16>& vertices = quad.Vertices;
        const double o = quad.Opacity;
        // A picture that was not prepared is passed over silently.
        const auto draw = [&](std::wstring_view part, double opacity, const std::array<float, 16>& through) {
            if (const SourceTextureResource* picture = FindTexture(ChannelLayerKey(layoutId, layer.layerId, part)))
            {
                DrawResource(encoder, *picture, through, opacity, false, false);
            }
        };
        // Stays true unless a transition draws its own colour, so the colour is not laid on twice.
        bool colorCover = true;
        if (!inTransition)
        {
            draw(L"current", o, vertices);
        }
        else
        {
            const SourceTextureResource* from = FindTexture(ChannelLayerKey(layoutId, layer.layerId, L"from"));
            const SourceTextureResource* to = FindTexture(ChannelLayerKey(layoutId, layer.layerId, L"to"));
            if (from == nullptr || to == nullptr)
            {
                continue;
            }
            // Clamped once here, so the opacities computed from it below do not leave their range.
            const double p = Composition::ClampUnitInterval(transition.progress);
            switch (transition.kind)
            {
            case kFadeTransition:
                // At progress 0.25 and layer opacity 0.8 the outgoing picture gets 0.6 and the
                // incoming one 0.2. The order matters, since the second is blended over the first.
                DrawResource(encoder, *from, vertices, (1.0 - p) * o, false, false);
                DrawResource(encoder, *to, vertices, p * o, false, false);
                break;
            case kStingerTransition: {
                if (!transition.stingerClip)
                {
                    break;
                }
                const GraphicsStingerVideoClip& clip = *transition.stingerClip;
                if (clip.TrackMatteEnabled)
                {
                    const SourceTextureResource* matte = FindTexture(ChannelResourceKey(layer.layerId, L"stinger-matte"));
                    if (matte == nullptr)
                    {
                        break;
                    }
                    // The layer's opacity goes into the composite, so a half-transparent layer
                    // stays so while the matte works.
                    DrawStingerMatteComposite(encoder, *from, *to, *matte, vertices, clip.LumaMatte, o);
                }
                else
                {
                    // Without a matte the pictures change in one step. With a stinger point of 0.4
                    // the outgoing one shows at 0.39 and the incoming one from 0.4 on.
                    const bool switched = p >= Composition::ClampUnitInterval(transition.stingerPoint);
                    DrawResource(encoder, switched ? *to : *from, vertices, o, false, false);
                }
                if (!clip.MatteOnly)
                {
                    if (const SourceTextureResource* content =
                            FindTexture(ChannelResourceKey(layer.layerId, L"stinger-content")))
                    {
                        // Uses the layer's quad and opacity, so the clip stays within the layer
                        // and fades with it.
                        DrawResource(encoder, *content, vertices, o, false, false);
                    }
                }
                break;
            }
            case kFadeToColorTransition: {
                // Keeping the switch point between 0.01 and 0.99 makes both divisions below safe
                // from zero. A value that is not finite becomes 0.01.
                const double m = std::isfinite(transition.switchPoint) ? std::clamp(transition.switchPoint, 0.01, 0.99)
                                                                       : 0.01;
                // With a switch point of 0.5, progress 0.25 shows the outgoing picture at half the
                // layer's opacity, and 0.75 shows the incoming one at half.
                if (p <= m)
                {
                    DrawResource(encoder, *from, vertices, (1.0 - p / m) * o, false, false);
                }
                else
                {
                    DrawResource(encoder, *to, vertices, (p - m) / (1.0 - m) * o, false, false);
                }
                // An alpha above 255 counts as 255. An alpha of 128 gives about 0.502, which is
                // then scaled by the transition's colour curve.
                const double cover = std::min(layer.alpha, 255) / 255.0 *
                                     Composition::VisibilityTransitionColorOpacityScale(transition);
                if (cover > 0.0)
                {
                    DrawColorQuad(encoder, transition.color, static_cast<float>(std::min(cover, 1.0)), width, height,
                                  vertices);
                }
                // This branch has drawn the colour already, so the common step after the switch
                // must leave it out.
                colorCover = false;
                break;
            }
            case kLumaWipeTransition:
                DrawLumaComposite(encoder, *from, *to, vertices, Composition::VisibilityLumaTransitionSnapshot(transition),
                                  o);
                break;
            case kShaderTransition:
                DrawShaderTransitionComposite(encoder, *from, *to, vertices,
                                              Composition::VisibilityShaderTransitionSnapshot(transition), width,
                                              height, o);
                break;
            case 3:
            case 4:
            case 5: {
                // The outgoing picture leaves as a hide does and the incoming one arrives
                // as a show does.
                for (const bool show : {false, true})
                {
                    // Starts from the layer with its transition intact, not from still, because
                    // here the transition's movement is wanted. The incoming picture is drawn
                    // second and lies on top.
                    ChannelLayerRenderDefinition placement = layer;
                    placement.visibilityTransition.show = show;
                    const Composition::ChannelLayerQuad moved = TargetChannelQuad(placement, kind, width, height, viewport);
                    // Each picture has its own quad, so one can be out of view while the other is
                    // still drawn.
                    if (moved.Valid)
                    {
                        DrawResource(encoder, show ? *to : *from, moved.Vertices, moved.Opacity, false, false);
                    }
                }
                break;
            }
            case kCutTransition:
            default:
                // Keeps the outgoing picture until progress reaches 1. Unknown kinds share this
                // path, so a new one shows a plain cut until it gets a case.
                DrawResource(encoder, p >= 1.0 ? *to : *from, vertices, o, false, false);
                break;
            }
        }
        // Lays the transition's colour over the layer's own quad, for layers in or out of a
        // transition, if the quad asks for it.
        if (colorCover && quad.ColorOpacity > 0.0)
        {
            DrawColorQuad(encoder, transition.color, static_cast<float>(std::min(quad.ColorOpacity, 1.0)), width,
                          height, vertices);
        }
    }
}

} // namespace Orvex::Native::Graphics
