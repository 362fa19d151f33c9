#pragma once

#include "foundation/memory/InlineFunction.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/StaticImageTexture.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"
#include "runtime/graphics/text/TextDrawPlans.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The per-element caches of the designer canvas, keyed by the element plan's key: laid
// out text (the expensive step: platform layout and tessellation) and QR module
// textures. Both are bounded at 512 entries and refuse a new key past that. Render
// thread only.
namespace Orvex::Native::Graphics
{

struct TextGeometryResource
{
    Text::LayoutGeometry geometry;
    std::uint64_t identity = 0;
    std::uint64_t anyWidthIdentity = 0;
    double frameWidth = 0.0;
};

// What a text's geometry was, or is to be, laid out for: its identity at this frame
// width and without the width, and the frame width.
struct TextGeometryRequest
{
    std::uint64_t identity = 0;
    std::uint64_t anyWidthIdentity = 0;
    double frameWidth = 0.0;
};

class DesignerTextGeometryCache
{
public:
    static constexpr std::size_t kMaximumEntries = 512;

    // Before a frame's texts are looked up: when fewer free entries remain than the
    // frame has texts not cached yet (`frameTextKeys` holds one key per text plan), every
    // entry the frame does not use goes at once.
    void ApplyBudget(std::span<const std::wstring> frameTextKeys);
    // The geometry of the key, built again when absent or made for another identity.
    // A geometry that holds in wider frames (LayoutGeometry::sameInWiderFrames) also
    // serves a request of its identity at any width and any wider frame, so text whose
    // box grows or slides does not lay out again every frame. `build` fills the
    // entry's geometry in place, keeping its storage; an entry whose build throws is
    // dropped. Throws GraphicsException (code 12) for a new key while the cache is full.
    const Text::LayoutGeometry& Obtain(const std::wstring& key, const TextGeometryRequest& request,
                                       Core::Memory::InlineFunction<void(Text::LayoutGeometry&)> build);
    const TextGeometryResource* Find(const std::wstring& key) const;
    std::size_t Size() const noexcept { return entries_.size(); }
    void Clear() noexcept { entries_.clear(); }

private:
    std::unordered_map<std::wstring, TextGeometryResource> entries_;
};

struct QrTextureResource
{
    std::shared_ptr<StaticImageTexture> texture; // one byte per module
    std::uint64_t identity = 0;
    std::uint32_t moduleCount = 0;
};

class DesignerQrTextureCache
{
public:
    static constexpr std::size_t kMaximumEntries = 512;

    // The module texture of the element's QR code (element may be null). An element
    // without a valid N x N module grid gets a 1 x 1 texture of 0, made again every time
    // and stored even when the cache is full. Otherwise a cached texture of the same
    // identity and module count is reused; a stale entry is replaced; a new key while
    // the cache holds 512 entries throws GraphicsException (code 12).
    const QrTextureResource& Obtain(const GraphicsDevice& device, const std::wstring& key, std::uint64_t identity,
                                    const MotionDesignerRenderElement* element);
    const QrTextureResource* Find(const std::wstring& key) const;
    std::size_t Size() const noexcept { return entries_.size(); }
    void Clear() noexcept { entries_.clear(); }
    // Calls `visit` with every cached texture, in no particular order.
    template <typename Visit> void ForEachEntry(Visit&& visit) const
    {
        for (const auto& [key, entry] : entries_)
        {
            visit(entry);
        }
    }

private:
    std::unordered_map<std::wstring, QrTextureResource> entries_;
};

// What the backend keeps of the designer canvas across frames.
struct DesignerCanvasCaches
{
    DesignerTextGeometryCache textGeometry;
    DesignerQrTextureCache qrTextures;
    MotionDesignerComposition::TextLayoutMetricsCache textMetrics;
    // Render plans kept for the next frames, rebuilt in place: one per canvas being
    // drawn at once (a canvas draws its layers and camera grid slots as canvases of
    // their own first).
    std::vector<std::unique_ptr<MotionDesignerComposition::RenderPlan>> idlePlans;
    // The keys of one frame's text plans, refilled in place each frame (the first as
    // many as the frame has texts).
    std::vector<std::wstring> frameTextKeys;
    // The text being drawn: its layers and one layer's triangles, refilled in place.
    Text::DrawPlan textDrawPlan;
    std::vector<CompositorVertex> textTriangles;

    void Clear()
    {
        textGeometry.Clear();
        qrTextures.Clear();
        textMetrics = {};
        idlePlans.clear();
        frameTextKeys.clear();
        textDrawPlan = {};
        textTriangles = {};
    }
};

} // namespace Orvex::Native::Graphics
