// The designer canvas: one designer document rendered into a target. Camera-grid slots
// of a filtered source are rendered and filtered apart first, measured text reshapes
// the document, layers that blend by replacing or adding are rendered apart, and every
// element's textures are made current before the one frame that draws the plan.
#include "runtime/graphics/backend/DesignerCanvasCaches.h"
#include "runtime/graphics/backend/DesignerImageEffects.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerLayers.h"
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"
#include "runtime/graphics/text/PlatformTextLayout.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace
{

// Keeps joined key parts apart, so that "a" with "bc" and "ab" with "c" give different keys.
constexpr wchar_t kUnitSeparator = L'\x1F';
constexpr std::array<float, 4> kTransparent{0.0F, 0.0F, 0.0F, 0.0F};
const std::wstring kDesignerFramePrefix = std::wstring(L"designer-frame") + kUnitSeparator;

// A canvas rendered into a resource's own target: drawn premultiplied, one plane.
void RecordRenderedCanvas(SourceTextureResource& resource, std::uint32_t width, std::uint32_t height)
{
    resource.width = width;
    resource.height = height;
    resource.flags = kSourceTextureBlendHintB;
    resource.planeCount = 1;
    resource.blendHint = true;
    resource.empty = false;
    ++resource.contentRevision;
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring out;
    Core::Text::TryUtf8ToWide(utf8, out);
    return out;
}

// The identity of a delivered frame's picture: its texture, else its surface.
std::uint64_t FrameTextureIdentity(const CachedSourceVideoFrame& frame) noexcept
{
    return frame.textureResource.resourceIdentity != 0 ? frame.textureResource.resourceIdentity
                                                       : frame.textureResource.handle;
}

} // namespace

DesignerTextGeometryCache& MetalSceneRendererBackend::DesignerTextGeometry() noexcept
{
    return designerCaches_->textGeometry;
}

DesignerQrTextureCache& MetalSceneRendererBackend::QrTextures() noexcept
{
    return designerCaches_->qrTextures;
}

// For source "cam" and suffix "x", writing | for the separator, this gives
// "designer-frame|cam|grid-slot|x|". The closing separator matters because the pruning compares by
// prefix: without it, suffix "x" would also claim the keys of suffix "xy".
std::wstring MetalSceneRendererBackend::DesignerFrameKeyPrefix(const std::wstring& sourceId,
                                                               const std::wstring& keySuffix)
{
    std::wstring prefix = kDesignerFramePrefix;
    prefix += sourceId;
    prefix += kUnitSeparator;
    prefix += L"grid-slot";
    prefix += kUnitSeparator;
    prefix += keySuffix;
    prefix += kUnitSeparator;
    return prefix;
}

// Live frames, composited layers and filtered slots share this key space. The inverse, cutting the
// prefix off, is done where a slot's image is built.
std::wstring MetalSceneRendererBackend::DesignerFrameTextureKey(const std::wstring& frameKey)
{
    return kDesignerFramePrefix + frameKey;
}

// Works in a fixed order: slots, text layout, card regions, layer compositing, plan, resources,
// draw. It calls itself for slots and layers, and those nested canvases finish before this one
// begins its own frame on the encoder. They pass no source, so they neither render nor prune slot
// textures, and no regions, so the caller's list holds only the outer canvas.
void MetalSceneRendererBackend::RenderMotionDesignerCanvas(
    const GraphicsDevice& device, RenderTarget& target, std::uint32_t width, std::uint32_t height,
    const MotionDesignerRenderState& state, SourceFrameCache* frameCache, bool checkerboard, bool designerOverlay,
    const SceneRenderState* sceneState, const SceneRenderSource* source, const std::wstring& keySuffix,
    std::vector<Runtime::Av::VideoFrameRegion>* regions)
{
    using namespace MotionDesignerComposition;
    // Checked outside the try, so a bad target throws without cancelling the encoder or encoding
    // signals. The target must already have exactly the requested size; it is not resized here.
    if (!target.CommandBuffer() || width == 0 || height == 0 || target.Width() != width ||
        target.Height() != height)
    {
        throw GraphicsException("The Metal Viruzi Dedovazu target is invalid.", 22);
    }
    FrameEncoder& encoder = Encoder(device);
    try
    {
        // An invalid document still clears the target to transparent, so no earlier picture stays
        // in it. Slot textures and the regions list are left untouched.
        if (!state.valid)
        {
            encoder.Begin(target, kTransparent);
            encoder.Submit();
            return;
        }

        // Each pre-pass that changes the document works on a copy; the caller's state
        // is never touched.
        std::optional<MotionDesignerRenderState> working;
        // Has to be called again after each pre-pass, since a pre-pass may have filled or replaced
        // the working copy.
        const auto current = [&]() -> const MotionDesignerRenderState& { return working ? *working : state; };

        // Only a source's canvas has camera-grid slot textures of its own.
        if (source != nullptr)
        {
            const std::wstring prefix = DesignerFrameKeyPrefix(source->id, keySuffix);
            std::vector<std::wstring> liveSlotKeys;
            if (sceneState != nullptr)
            {
                RenderDesignerCameraGridSlots(device, target, working, state, frameCache, *sceneState, *source,
                                              prefix, keySuffix, liveSlotKeys);
            }
            // Runs even when no slot was rendered. With the list empty, as when the source has no
            // active filters, every slot texture under the prefix goes.
            PruneDesignerSlotResources(prefix, liveSlotKeys);
        }

        if (HasTextLayoutEffects(current()))
        {
            // A copy of the current document, so slot images placed by the step before are kept
            // when this becomes the working copy.
            MotionDesignerRenderState measured = current();
            const Viewport viewport = ResolveViewport(measured, width, height);
            const double scaleX = viewport.pixelsPerUnitX;
            const double scaleY = viewport.pixelsPerUnitY;
            ResolveTextLayoutEffects(measured, scaleX, scaleY, designerCaches_->textMetrics,
                                     [scaleX, scaleY](const MotionDesignerRenderElement& element) {
                                         // Layout is measured in target pixels while the document
                                         // is in its own units, so the size is scaled up and the
                                         // bounds back down. At a scale of 2, a box 100 units wide
                                         // is measured at 200 pixels, and a right edge at 180
                                         // pixels comes back as 90 units.
                                         Text::LayoutBounds bounds = Text::MeasurePlatformTextLayout(
                                             element, element.width * scaleX, element.height * scaleY, scaleX,
                                             scaleY);
                                         bounds.minX /= scaleX;
                                         bounds.maxX /= scaleX;
                                         bounds.minY /= scaleY;
                                         bounds.maxY /= scaleY;
                                         bounds.suggestedHeight /= scaleY;
                                         return bounds;
                                     });
            working = std::move(measured);
        }

        // Read after the slot and text steps, so the regions come from the document as those steps
        // left it. The list is cleared first and can be reused between calls.
        if (regions != nullptr)
        {
            regions->clear();
            for (const MotionDesignerRenderCardRegion& card : current().cardRegions)
            {
                regions->push_back({card.cardKey, card.cardX, card.cardY, card.cardWidth, card.cardHeight});
            }
        }

        // Layers that replace or add are rendered apart into full-size textures that
        // the composited document shows as plain images.
        const MotionDesignerRenderState& beforeCompositing = current();
        std::optional<MotionDesignerRenderState> composited;
        if (HasLayerCompositing(beforeCompositing))
        {
            composited.emplace(beforeCompositing);
            ResolveLayerCompositing(*composited, [&](const std::wstring& key, const MotionDesignerRenderState& layer) {
                // Each layer has a texture of the full canvas size under its own key, drawn
                // without checkerboard or overlay so that only the layer's content ends up in it.
                SourceTextureResource& resource = AcquireResource(DesignerFrameTextureKey(key));
                EnsureOutputTarget(device, target, resource, width, height, target.Format());
                RenderMotionDesignerCanvas(device, *resource.outputTarget, width, height, layer, frameCache, false,
                                           false, nullptr, nullptr, {}, nullptr);
                RecordRenderedCanvas(resource, width, height);
            });
        }
        const MotionDesignerRenderState& drawn = composited ? *composited : beforeCompositing;

        // A plan kept from an earlier frame is rebuilt in place and kept again after.
        std::unique_ptr<RenderPlan> kept;
        // Nested canvases have already put back any plan they took, so this one can pick up the
        // same plan.
        std::vector<std::unique_ptr<RenderPlan>>& idlePlans = designerCaches_->idlePlans;
        if (!idlePlans.empty())
        {
            kept = std::move(idlePlans.back());
            idlePlans.pop_back();
        }
        else
        {
            kept = std::make_unique<RenderPlan>();
        }
        // Gives the plan back on every way out, including an exception. It is declared after kept
        // and so destroyed before it, while the pointer is still valid. Moving the pointer leaves
        // the plan itself where it is.
        struct KeepPlan
        {
            std::vector<std::unique_ptr<RenderPlan>>& idle;
            std::unique_ptr<RenderPlan>& plan;
            ~KeepPlan() { idle.push_back(std::move(plan)); }
        } keepPlan{idlePlans, kept};
        BuildRenderPlan(drawn, width, height, designerOverlay, *kept);
        const RenderPlan& plan = *kept;
        std::optional<RenderPlan> overlayPlan;
        // Needed only when compositing changed the document; otherwise the drawn plan serves for
        // the outlines as well.
        if (designerOverlay && composited)
        {
            // The editor outlines the elements as the user placed them, not the
            // composited stand-ins.
            overlayPlan.emplace(BuildRenderPlan(beforeCompositing, width, height, true));
        }

        // Assigned over earlier frames' keys, whose storage they reuse; keys past this
        // frame's count stay for a later frame with more texts.
        std::vector<std::wstring>& textKeys = designerCaches_->frameTextKeys;
        // Nested canvases refill the same list, so it is filled only now that they are done. If it
        // holds 5 keys from before and this frame has 3 texts, the first 3 are overwritten and
        // only those are passed on.
        std::size_t textCount = 0;
        for (const ElementPlan& element : plan.elements)
        {
            // The same condition decides which elements ask for geometry in
            // PrepareDesignerElementResources. The two must stay alike, or the budget would count
            // other texts than those looked up.
            if (element.passKind == 3 && element.element != nullptr)
            {
                if (textCount < textKeys.size())
                {
                    textKeys[textCount] = element.elementId;
                }
                else
                {
                    textKeys.push_back(element.elementId);
                }
                ++textCount;
            }
        }
        // Has to come before the geometry is requested, because a full cache refuses new keys and
        // would fail the frame even if its entries belong to texts no longer shown.
        designerCaches_->textGeometry.ApplyBudget(std::span(textKeys).first(textCount));
        PrepareDesignerElementResources(device, target, plan, frameCache);

        encoder.Begin(target, kTransparent);
        DrawMotionDesignerPlan(&device, encoder, plan, overlayPlan ? *overlayPlan : plan, width, height, checkerboard,
                               designerOverlay);
        encoder.Submit();
        EncodePendingSignals(*target.CommandBuffer());
    }
    catch (...)
    {
        if (frameEncoder_)
        {
            frameEncoder_->Cancel();
        }
        EncodePendingSignals(*target.CommandBuffer());
        throw;
    }
}

// Renders each slot as a canvas of its own, runs the source's filter chain over it and puts the
// result back into the document as one image. working is set only when there are active filters
// and at least one slot; otherwise the original document is drawn. The keys of rendered slots go
// to liveSlotKeys, which shields them from the pruning that follows.
void MetalSceneRendererBackend::RenderDesignerCameraGridSlots(
    const GraphicsDevice& device, RenderTarget& target, std::optional<MotionDesignerRenderState>& working,
    const MotionDesignerRenderState& state, SourceFrameCache* frameCache, const SceneRenderState& sceneState,
    const SceneRenderSource& source, const std::wstring& prefix, const std::wstring& keySuffix,
    std::vector<std::wstring>& liveSlotKeys)
{
    using namespace MotionDesignerComposition;
    if (!FilterComposition::HasActiveVisualFilters(source.filters))
    {
        return;
    }
    const std::vector<CameraGridSlotPlan> slots = BuildCameraGridSlotPlans(state);
    if (slots.empty())
    {
        return;
    }
    // Changes gather in a local copy that is handed over at the end, so an exception halfway
    // leaves working as it was.
    MotionDesignerRenderState copy = state;
    for (const CameraGridSlotPlan& slot : slots)
    {
        // Ends in a separator so that slot "1" is not taken for a prefix of slot "10" when stale
        // keys are sorted out.
        const std::wstring slotKey = prefix + slot.slotId + kUnitSeparator;
        liveSlotKeys.push_back(slotKey);
        const std::wstring canvasKey = slotKey + L"canvas";
        const std::wstring filteredKey = slotKey + L"filtered";
        const std::uint32_t slotWidth = slot.state.canvasWidth;
        const std::uint32_t slotHeight = slot.state.canvasHeight;

        SourceTextureResource& canvas = AcquireResource(canvasKey);
        EnsureOutputTarget(device, target, canvas, slotWidth, slotHeight, target.Format());
        RenderMotionDesignerCanvas(device, *canvas.outputTarget, slotWidth, slotHeight, slot.state, frameCache, false,
                                   false, nullptr, nullptr, {}, nullptr);
        RecordRenderedCanvas(canvas, slotWidth, slotHeight);
        // The slot canvas takes over the document's colour description and its own size before the
        // filter chain runs on it. The casts carry the numbers over unchanged, so both sets of
        // enums must keep the same values.
        canvas.format.pixelFormat = static_cast<OrvexRuntimePixelFormat>(state.pixelFormat);
        canvas.format.colorSpace = static_cast<OrvexRuntimeColorSpace>(state.colorSpace);
        canvas.format.colorRange = static_cast<OrvexRuntimeColorRange>(state.colorRange);
        canvas.format.transferFunction = static_cast<OrvexRuntimeTransferFunction>(state.transferFunction);
        canvas.format.width = slotWidth;
        canvas.format.height = slotHeight;

        ApplySourceFilterChain(device, target, sceneState, source, keySuffix, canvasKey, filteredKey, slotKey, L"");
        // Looked up only after the chain has run, as the size of the filtered texture may differ
        // from the canvas and is needed for the image.
        const auto filtered = sourceTextures_.find(filteredKey);
        if (filtered == sourceTextures_.end())
        {
            throw std::out_of_range("The filtered camera-grid slot texture is missing.");
        }
        // All the slot's elements are hidden, then the first is replaced by the filtered image,
        // which so takes that element's place in the order. No element is added or removed, so the
        // indices of the later slots still hold. A slot needs at least one index.
        for (const std::uint64_t index : slot.elementIndices)
        {
            copy.elements[index].visible = false;
        }
        copy.elements[slot.elementIndices.front()] =
            BuildCameraGridSlotImage(slot, filteredKey.substr(kDesignerFramePrefix.size()), filtered->second.width,
                                     filtered->second.height);
    }
    working = std::move(copy);
}

// Drops an entry when its key starts with the prefix but with none of the live slot keys. Entries
// of other sources, other suffixes and live frames lie outside the prefix and stay.
void MetalSceneRendererBackend::PruneDesignerSlotResources(const std::wstring& prefix,
                                                           const std::vector<std::wstring>& liveSlotKeys)
{
    // Slot textures and the filter runtimes made for them all live under the prefix.
    const auto stale = [&](const auto& entry) {
        const std::wstring& key = entry.first;
        if (!key.starts_with(prefix))
        {
            return false;
        }
        for (const std::wstring& live : liveSlotKeys)
        {
            if (key.starts_with(live))
            {
                return false;
            }
        }
        return true;
    };
    // The textures and the per-filter runtimes are cleared by the same test, so no runtime of a
    // removed slot outlives its textures.
    std::erase_if(sourceTextures_, stale);
    std::erase_if(ProviderVisualRuntimes(), stale);
    std::erase_if(RecursionRuntimes(), stale);
    std::erase_if(FreezeRuntimes(), stale);
    std::erase_if(CompositeBlurTemporalRuntimes(), stale);
}

// Goes through the elements once. The checks are independent, so one element can load a mask, a
// live frame and an image in the same turn. Assets are loaded under the element's key together
// with a name for their role, which keeps an element's mask and image apart.
void MetalSceneRendererBackend::PrepareDesignerElementResources(const GraphicsDevice& device,
                                                                const RenderTarget& target,
                                                                const MotionDesignerComposition::RenderPlan& plan,
                                                                SourceFrameCache* frameCache)
{
    for (const MotionDesignerComposition::ElementPlan& element : plan.elements)
    {
        const std::wstring& key = element.elementId;
        if (!element.maskPath.empty())
        {
            staticAssets_.Load(device, Wide(element.maskPath), false, 0, L"", key, L"motion-designer-shape-mask");
        }
        if (frameCache != nullptr && !element.liveSourceId.empty())
        {
            CachedSourceVideoFrame frame;
            // Without a frame from the cache the texture is not touched and keeps its last
            // picture.
            if (frameCache->TryConsumeLatestVideoFrame(element.liveSourceId, frame))
            {
                SourceTextureResource& resource = AcquireResource(DesignerFrameTextureKey(element.liveSourceId));
                // The upload is skipped only if the stamp and the identity both match and the
                // texture still exists; any one of them differing brings the frame in again.
                const bool unchanged = resource.contentRevision == frame.frameStamp &&
                                       resource.textureIdentity == FrameTextureIdentity(frame) && resource.Texture();
                if (!unchanged)
                {
                    UpdateSourceTexture(device, target, resource, frame);
                }
            }
        }
        if (!element.imagePath.empty())
        {
            const StaticAssetResource* image = staticAssets_.Load(device, Wide(element.imagePath), false, 0, L"", key,
                                                                  L"motion-designer-image");
            // The chain needs the loaded picture as its input. Until the image has a texture the
            // effects are skipped, and the next render of the canvas tries again.
            if (element.element != nullptr && !element.element->imageEffects.empty() && image != nullptr &&
                image->texture && image->texture->Texture())
            {
                RunImageEffectChain(*this, device, target, *element.element, *image);
            }
        }
        if (element.passKind == 3 && element.element != nullptr)
        {
            const MotionDesignerRenderElement& text = *element.element;
            // A box narrower than one pixel is laid out at one. The same clamped width goes into
            // the request and the layout, so the cache records the width really used.
            const double frameWidth = std::max(element.pixelSize.x, 1.0);
            designerCaches_->textGeometry.Obtain(
                key, {element.textIdentity, element.textAnyWidthIdentity, frameWidth},
                [&](Text::LayoutGeometry& geometry) {
                    Text::BuildPlatformTextGeometry(text, frameWidth, std::max(element.pixelSize.y, 1.0),
                                                    element.viewportScale.x, element.viewportScale.y, geometry);
                });
            // Loaded on every pass, even when the geometry came from the cache and no layout ran.
            for (const auto& [position, emote] : text.inlineImages)
            {
                if (!emote.empty())
                {
                    staticAssets_.Load(device, emote, false, 0, L"", key, L"motion-chat-emote");
                }
            }
        }
        if (element.passKind == 4)
        {
            // A null element is allowed here and yields the placeholder texture.
            designerCaches_->qrTextures.Obtain(device, key, element.qrContentHash, element.element);
            if (!element.logoPath.empty())
            {
                staticAssets_.Load(device, element.logoPath, false, 0, L"", key, L"motion-designer-qr-logo");
            }
        }
    }
}

} // namespace Orvex::Native::Graphics
