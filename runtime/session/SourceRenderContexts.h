#pragma once

// The render context each demanded source is opened and updated with: which layout is
// its primary one, the further layouts, grid cells and spotlight routes it is drawn
// into, and the canvas a dynamic camera grid renders at (the size of the item that
// shows it, or the size being dragged in the scene editor).

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/SourceDemand.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core
{
struct SceneEditSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// A pixel extent: 0 (none) for zero, infinite or NaN values and for values that round
// above 4294967295; otherwise |value| raised to at least 1 and rounded half away from
// zero.
std::uint32_t RoundPixelExtent(double value) noexcept;

// The item that shows a dynamic camera grid in one layout.
struct DynamicCameraGridSceneItemRenderContext
{
    bool found = false;
    std::wstring sceneId;
    std::wstring sceneItemId;
    bool hasExtent = false;
    std::uint32_t extentWidth = 0;
    std::uint32_t extentHeight = 0;
    double extentArea = 0.0;
    std::uint32_t gridFirstSlot = 0;
    std::uint32_t gridSlotCount = 0;
};

// The workspace indexed once for the render contexts of one pass. Keeps pointers into
// `domain`, which must outlive it unchanged.
class SourceRenderContextLookups
{
public:
    explicit SourceRenderContextLookups(const Core::DomainSnapshot& domain);

    const Core::DomainSnapshot& Domain() const noexcept { return domain_; }
    const Core::SourceDefinitionRecord* Source(const std::wstring& sourceId) const;
    const Core::SceneItemRecord* Item(const std::wstring& itemId) const;
    const Core::LayoutRecord* Layout(const std::wstring& layoutId) const;
    const Core::LayoutRecord* ActiveLayout() const noexcept { return activeLayout_; }
    const Core::SceneItemLayoutStateRecord* LayoutState(const std::wstring& layoutId, const std::wstring& itemId) const;
    // The items that place the source, in domain order.
    std::span<const Core::SceneItemRecord* const> ItemsOfSource(const std::wstring& sourceId) const;
    // Whether any source of the workspace has the type.
    bool HasSourceOfType(std::uint32_t sourceType) const noexcept;

    // Positions in the domain's own vectors, so that a pass that resolved an id once
    // follows integers from there. kNoPosition: no such record.
    static constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;
    // The position of a record of the domain's items; kNoPosition for any other record.
    std::uint32_t ItemPosition(const Core::SceneItemRecord& item) const noexcept;
    // The position of the source record Source(item.source_id) gives for the item at
    // `itemPosition`.
    std::uint32_t SourcePositionOfItem(std::uint32_t itemPosition) const noexcept
    {
        return sourceOfItem_[itemPosition];
    }
    // The position of a record of the domain's sources; kNoPosition for any other record.
    std::uint32_t SourcePosition(const Core::SourceDefinitionRecord& source) const noexcept;

    // The indexes themselves, for the source demand of the same pass.
    using SourceIndex = std::unordered_map<std::wstring_view, const Core::SourceDefinitionRecord*>;
    using ItemIndex = std::unordered_map<std::wstring_view, const Core::SceneItemRecord*>;
    using LayoutStateIndex = std::unordered_map<std::wstring_view, const Core::SceneItemLayoutStateRecord*>;
    const SourceIndex& Sources() const noexcept { return sources_; }
    const ItemIndex& Items() const noexcept { return items_; }
    // The layout states of one layout by item id; null for a layout without any.
    const LayoutStateIndex* LayoutStates(const std::wstring& layoutId) const;

private:
    const Core::DomainSnapshot& domain_;
    // Keyed by views of the domain's own ids: the domain outlives the indexes, and the
    // keys cost no copy per record.
    SourceIndex sources_;
    ItemIndex items_;
    std::unordered_map<std::wstring_view, const Core::LayoutRecord*> layouts_;
    std::unordered_map<std::wstring_view, LayoutStateIndex> layoutStates_;
    // By item position: the position of its source, or kNoPosition.
    std::vector<std::uint32_t> sourceOfItem_;
    // The items grouped by source in one vector; each source (by position) names its
    // first item there and its count. Items whose source id names no source keep their
    // ranges by that id.
    std::vector<const Core::SceneItemRecord*> itemsGroupedBySource_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> itemsBySourcePosition_;
    std::unordered_map<std::wstring_view, std::pair<std::uint32_t, std::uint32_t>> itemsByUnknownSource_;
    const Core::LayoutRecord* activeLayout_ = nullptr;
    // The types of the workspace's sources, ascending.
    std::vector<std::uint32_t> sourceTypes_;
};

// The grid's item in the layout: the largest item being moved or dragged in the scene
// editor on that layout, else the largest enabled stored item the demand shows there
// (equal areas keep the smaller item id), with its slot allocation.
std::optional<DynamicCameraGridSceneItemRenderContext>
ResolveDynamicCameraGridSceneItemRenderContext(const SourceRenderContextLookups& lookups,
                                               const SourceDemandSnapshot& demand, const std::wstring& gridSourceId,
                                               const std::wstring& layoutId, const Core::SceneEditSnapshot* sceneEdit);
std::optional<DynamicCameraGridSceneItemRenderContext>
ResolveDynamicCameraGridSceneItemRenderContext(const Core::DomainSnapshot& domain, const SourceDemandSnapshot& demand,
                                               const std::wstring& gridSourceId, const std::wstring& layoutId,
                                               const Core::SceneEditSnapshot* sceneEdit);

// The first and count of the slots the item takes in its scene on the layout; an item
// nested below the scene gets the grid's configured count from slot 0.
void ApplyDynamicCameraGridSceneAllocation(DynamicCameraGridSceneItemRenderContext& context,
                                           const SourceRenderContextLookups& lookups, const std::wstring& layoutId);

// The grid's configured "width" and "height", then its item's scene, extent (unless
// "behavior.flexy" is false) and slots, written into the primary layout context.
void ApplyDynamicCameraGridSceneItemRenderExtent(Providers::SourceProviderRuntimeRenderContext& context,
                                                 const SourceRenderContextLookups& lookups,
                                                 const SourceDemandSnapshot& demand, const std::wstring& gridSourceId,
                                                 const std::wstring& layoutId,
                                                 const Core::SceneEditSnapshot* sceneEdit);
void ApplyDynamicCameraGridSceneItemRenderExtent(Providers::SourceProviderRuntimeRenderContext& context,
                                                 const Core::DomainSnapshot& domain, const SourceDemandSnapshot& demand,
                                                 const std::wstring& gridSourceId, const std::wstring& layoutId,
                                                 const Core::SceneEditSnapshot* sceneEdit);

struct SourceRenderContextInputs
{
    const SourceRenderContextLookups* lookups = nullptr;
    const SourceDemandSnapshot* demand = nullptr;
    OrvexGpuDeviceIdentity gpuDevice{};
    std::uint64_t gpuDeviceRevision = 0;
    const Core::SceneEditSnapshot* sceneEdit = nullptr;
    const std::vector<GuestGridSpotlightRoute>* spotlightRoutes = nullptr;
    std::wstring appearanceTheme = L"dark";
};

// The context `source` must be given in this pass. Captures and grids get one further
// context per layout they are shown in (the scene edit's layout first); grids also one
// per grid cell and spotlight route. Everything else gets its first usable layout, or
// the active layout when it is shown in none.
Providers::SourceProviderRuntimeRenderContext
BuildSourceProviderRenderContext(const SourceRenderContextInputs& inputs, const Core::SourceDefinitionRecord& source);

// The contexts of the sources drawn into one layout and not by their items (all but
// captures, grids and chats) depend only on that layout and on whether the source is
// primary: a pass builds each of them once and shares it. Kept from one pass to the next,
// a context that did not change keeps its pointer, so a binding that holds it is known
// to be unchanged without comparing it.
class SharedSourceRenderContexts
{
public:
    using Pointer = std::shared_ptr<const Providers::SourceProviderRuntimeRenderContext>;

    // `previous`: what the last pass shared (Shared()). `inputs` must outlive this object.
    SharedSourceRenderContexts(const SourceRenderContextInputs& inputs, std::vector<Pointer> previous);

    // The context BuildSourceProviderRenderContext gives `source`, shared; null for a
    // source whose context depends on its items.
    Pointer For(const Core::SourceDefinitionRecord& source);

    // The contexts this pass handed out, for the next pass.
    std::vector<Pointer> Shared() const;

private:
    struct LayoutContexts
    {
        const Core::LayoutRecord* layout = nullptr;
        Providers::SourceProviderRuntimeRenderContext base;
        // Not primary, primary.
        std::array<Pointer, 2> shared;
    };
    LayoutContexts& ContextsOf(const Core::LayoutRecord* layout);
    // The layout's contexts when it exists and gives one with a layout.
    LayoutContexts* Usable(const std::wstring& layoutId);

    const SourceRenderContextInputs& inputs_;
    std::vector<Pointer> previous_;
    // The pass asks for its sources in id order: the demand's sorted members are read
    // on from where the last source was found.
    std::size_t layoutsCursor_ = 0;
    std::size_t primaryCursor_ = 0;
    // A handful of layouts: a vector searched by layout.
    std::vector<std::unique_ptr<LayoutContexts>> layouts_;
};

} // namespace Orvex::Native::Runtime
