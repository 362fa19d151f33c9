#pragma once

// The render context each demanded source is opened and updated with: which layout is
// its primary one, the further layouts, grid cells and spotlight routes it is drawn
// into, and the canvas a dynamic camera grid renders at (the size of the item that
// shows it, or the size being dragged in the scene editor).

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/SourceDemand.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // The same, given `sourceOrder`: every source position ordered by (id, position), as
    // an earlier workspace had them. It is reused when it is still that order for this
    // domain (checked in one walk of neighbours), else the sources are sorted; either
    // way it holds this domain's order afterwards, for the next pass.
    SourceRenderContextLookups(const Core::DomainSnapshot& domain, std::vector<std::uint32_t>& sourceOrder);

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

    // The position of the first item whose id is the id of the item at `itemPosition`:
    // every lookup of that id finds it.
    std::uint32_t ItemIdPosition(std::uint32_t itemPosition) const noexcept
    {
        return static_cast<std::uint32_t>(itemIdAt_[itemPosition]);
    }

    // The layout states of one layout by item; the first state of an item wins.
    class LayoutStateTable
    {
    public:
        // The state of a domain item by its position, of any other record by its id.
        const Core::SceneItemLayoutStateRecord* Of(const Core::SceneItemRecord& item) const;
        const Core::SceneItemLayoutStateRecord* Of(std::wstring_view itemId) const;

    private:
        friend class SourceRenderContextLookups;
        const SourceRenderContextLookups* lookups_ = nullptr;
        // By ItemIdPosition; states of ids no item has, by id.
        std::vector<const Core::SceneItemLayoutStateRecord*> byItem_;
        std::unordered_map<std::wstring_view, const Core::SceneItemLayoutStateRecord*> byUnknownItem_;
    };
    // The layout states of one layout; null for a layout without any.
    const LayoutStateTable* LayoutStates(std::wstring_view layoutId) const;

    // The positions of the sources, one per distinct id (its first record), ascending by
    // id; and the rank of a source position in that order (kNoPosition for a record that
    // repeats an earlier id).
    std::span<const std::uint32_t> SourcesInIdOrder() const noexcept { return sourcesInIdOrder_; }
    std::uint32_t SourceRank(std::uint32_t sourcePosition) const noexcept { return sourceRank_[sourcePosition]; }
    std::span<const std::uint32_t> SourceRanks() const noexcept { return sourceRank_; }
    // The positions of the sources, one per distinct id (its first record), ascending by
    // id, whose type the opened-media retain rule can keep.
    std::span<const std::uint32_t> RetainableSourcesInIdOrder() const noexcept { return retainableSources_; }
    // SourcePositionOfItem for every item, by item position.
    std::span<const std::uint32_t> SourcePositionsOfItems() const noexcept { return sourceOfItem_; }

    SourceRenderContextLookups(const SourceRenderContextLookups&) = delete;
    SourceRenderContextLookups& operator=(const SourceRenderContextLookups&) = delete;

private:
    void Build(std::vector<std::uint32_t>& sourceOrder);

    const Core::DomainSnapshot& domain_;
    // The indexes are keyed by views of the domain's own ids: the domain outlives them,
    // and the keys cost no copy per record.
    using SourceIndex = Core::RecordIndex<Core::SourceDefinitionRecord>;
    // The sources by id, built when a source is first looked up by its id text: a pass
    // whose items name their sources in the sources' own order never needs it.
    const SourceIndex& Sources() const;
    mutable std::once_flag sourcesBuilt_;
    mutable std::optional<SourceIndex> sources_;
    // By item position: the position of the first item of its id, found while the index
    // places each item.
    std::vector<std::size_t> itemIdAt_;
    Core::RecordIndex<Core::SceneItemRecord> items_;
    std::unordered_map<std::wstring_view, const Core::LayoutRecord*> layouts_;
    std::vector<LayoutStateTable> layoutStates_;
    std::unordered_map<std::wstring_view, std::uint32_t, Core::WorkspaceKeyHash> layoutStateTables_;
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
    std::vector<std::uint32_t> sourcesInIdOrder_;
    std::vector<std::uint32_t> sourceRank_;
    std::vector<std::uint32_t> retainableSources_;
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

    // `previous`: what the last pass shared (Shared()). `inputs` must outlive this object,
    // and its demand must not change while it lives.
    SharedSourceRenderContexts(const SourceRenderContextInputs& inputs, std::vector<Pointer> previous);

    // The context BuildSourceProviderRenderContext gives `source`, shared; null for a
    // source whose context depends on its items. `demandedId`, when given, is the
    // demand's own text of the source's id (from its demandedSourceIds): the demand's
    // other members point to that same text, so their entry for the source is found by
    // its address before any id is compared.
    Pointer For(const Core::SourceDefinitionRecord& source, const std::wstring* demandedId = nullptr);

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
    // The layout text Usable was last asked about and its answer: the sources of a
    // layout share the demand's one text of its id.
    const std::wstring* lastUsableId_ = nullptr;
    LayoutContexts* lastUsable_ = nullptr;
    // A handful of layouts: a vector searched by layout.
    std::vector<std::unique_ptr<LayoutContexts>> layouts_;
};

} // namespace Orvex::Native::Runtime
