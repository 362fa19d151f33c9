/*
 * Works out the layout, canvas size and grid slots a source is rendered with, from a domain
 * snapshot, the current demand and an optional scene edit. SourceRenderContextLookups indexes the
 * domain once, and the functions after it ask that index instead of searching the records. It
 * keeps pointers into the domain, whose records must stay in place while it is used.
 * BuildSourceProviderRenderContext makes the full context of one source.
 * SharedSourceRenderContexts serves the simpler sources, which differ only by layout and primary
 * flag, with shared contexts, and answers null for the kinds that need one of their own.
 */
#include "runtime/session/SourceRenderContexts.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/session/SourceDemandIdSort.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Orvex::Native::Runtime
{

namespace
{

using Core::SourceType;

bool IsSourceType(const Core::SourceDefinitionRecord& source, SourceType type) noexcept
{
    return source.source_type_value == static_cast<std::uint32_t>(type);
}

// Sources of these kinds get an entry in layoutContexts for each usable layout that demands them;
// the rest stop at the first usable layout. SharedSourceRenderContexts refuses these kinds too,
// because the list differs from source to source.
bool CollectsAllLayouts(const Core::SourceDefinitionRecord& source) noexcept
{
    switch (static_cast<SourceType>(source.source_type_value))
    {
    case SourceType::Camera:
    case SourceType::DisplayCapture:
    case SourceType::WindowCapture:
    case SourceType::GameCapture:
    case SourceType::AppleDeviceScreen:
    case SourceType::OBrowserCapture:
    case SourceType::DynamicCameraGrid:
        return true;
    default:
        return false;
    }
}

// A size in whole pixels. Zero stands for no size, and ExtentOf lets no extent with a zero side
// through.
struct PixelExtent
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Both sides must give an extent; a pair with one side missing gives none.
std::optional<PixelExtent> ExtentOf(double width, double height)
{
    // RoundPixelExtent answers 0 for a side it cannot use, so 1920 by 0 gives no extent at all and
    // not a flat one.
    const PixelExtent extent{RoundPixelExtent(width), RoundPixelExtent(height)};
    if (extent.width == 0 || extent.height == 0)
    {
        return std::nullopt;
    }
    return extent;
}

// The bounds when a bounds type is set and both sides give an extent, else the scale.
std::optional<PixelExtent> StoredExtent(const Core::DomainBounds& bounds, double scaleX, double scaleY)
{
    // Type 0 means no bounds are set. With a type set but bounds of 0 by 300, the scale below is
    // still tried.
    if (bounds.type != 0)
    {
        if (std::optional<PixelExtent> extent = ExtentOf(bounds.width, bounds.height))
        {
            return extent;
        }
    }
    // The scale numbers are read as pixel counts: a scale of 640 by 360 gives an extent of 640 by
    // 360.
    return ExtentOf(scaleX, scaleY);
}

// An open scene edit is not enough: it must be on this layout, with a move or transform drag under
// way and items in its transaction. ApplyCellExtent uses the edited items under the looser
// condition that the edit is on the layout.
bool SceneEditDragsOn(const Core::SceneEditSnapshot* sceneEdit, const std::wstring& layoutId)
{
    return sceneEdit != nullptr && sceneEdit->layoutId == layoutId &&
           (sceneEdit->moveActive || sceneEdit->transformDragActive) && !sceneEdit->transactionItems.empty();
}

// The slot fields keep their defaults here; ApplyDynamicCameraGridSceneAllocation fills them once
// the winning candidate is known, so the allocation runs once and not per candidate.
DynamicCameraGridSceneItemRenderContext Candidate(const Core::SceneItemRecord& item, PixelExtent extent)
{
    DynamicCameraGridSceneItemRenderContext candidate;
    candidate.found = true;
    candidate.sceneId = item.scene_id;
    candidate.sceneItemId = item.id;
    candidate.hasExtent = true;
    candidate.extentWidth = extent.width;
    candidate.extentHeight = extent.height;
    // Multiplied as doubles, because 100000 by 100000 is already more than 32 bits hold.
    candidate.extentArea = static_cast<double>(extent.width) * static_cast<double>(extent.height);
    return candidate;
}

// A record with the right key but another kind is passed over, and the search goes on to later
// records.
std::optional<std::int64_t> Int64Setting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key && setting.value.kind == Core::SettingValueKind::Int64)
        {
            return setting.value.int64Value;
        }
    }
    return std::nullopt;
}

// Decides whether a scene item's size replaces the grid's own canvas size, for the grid as a whole
// and for its cells.
bool Flexy(const Core::SourceDefinitionRecord& source)
{
    return Core::SourceSettingBoolean(source.settings, L"behavior.flexy", true);
}

} // namespace

// Rounds to the nearest whole pixel, with halves going up in magnitude. The sign is dropped and a
// small value is lifted to one pixel: -2.5 gives 3, 2.4 gives 2 and 0.2 gives 1. Zero, infinity
// and NaN give 0, which ExtentOf reads as no extent.
std::uint32_t RoundPixelExtent(double value) noexcept
{
    if (value == 0.0 || !std::isfinite(value))
    {
        return 0;
    }
    const double magnitude = std::max(std::fabs(value), 1.0);
    const double rounded = std::trunc(magnitude + 0.49999999999999994);
    // The largest 32-bit value. Converting a larger double would be undefined, so it is answered
    // as no extent.
    if (rounded > 4294967295.0)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(rounded);
}

// With no order to try, Build starts from an empty one, finds that its length does not fit and
// sorts the sources.
SourceRenderContextLookups::SourceRenderContextLookups(const Core::DomainSnapshot& domain)
    : domain_(domain), items_(domain.scene_items, itemIdAt_)
{
    std::vector<std::uint32_t> sourceOrder;
    Build(sourceOrder);
}

// The caller's order is tried first. If it does not fit the domain it is replaced by the right
// one, so a vector kept between builds saves the sort while the source ids stay the same.
SourceRenderContextLookups::SourceRenderContextLookups(const Core::DomainSnapshot& domain,
                                                       std::vector<std::uint32_t>& sourceOrder)
    : domain_(domain), items_(domain.scene_items, itemIdAt_)
{
    Build(sourceOrder);
}

// The steps build on each other: ranking the sources comes first because matching items to sources
// reads the ranks, and grouping the items reads those matches. Where an id occurs twice, the first
// record stands for it throughout.
void SourceRenderContextLookups::Build(std::vector<std::uint32_t>& sourceOrder)
{
    // How many steps ahead a text is prefetched. It affects speed and not the result.
    constexpr std::size_t kTextsAhead = 8;
    const Core::DomainSnapshot& domain = domain_;
    const std::size_t sourceCount = domain.source_definitions.size();
    const std::size_t itemCount = domain.scene_items.size();
    // A source still at kNoPosition after the ranking repeats the id of an earlier record.
    sourceRank_.assign(sourceCount, kNoPosition);
    sourcesInIdOrder_.reserve(sourceCount);
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        // Kept ascending and without repeats, as the binary search in HasSourceOfType requires:
        // types 5, 2, 5 give 2, 5.
        if (std::find(sourceTypes_.begin(), sourceTypes_.end(), source.source_type_value) == sourceTypes_.end())
        {
            sourceTypes_.insert(std::upper_bound(sourceTypes_.begin(), sourceTypes_.end(), source.source_type_value),
                                source.source_type_value);
        }
    }
    // Every source ordered by id, then position: records of one id are neighbours and
    // the first of them is the one every lookup finds. Ranks the first record of each
    // id. Unless `sorted`, the order is checked on the way, pair by pair: a strictly
    // ascending walk through every position is the one order a sort gives, so the
    // sources of an unchanged workspace need no sort. Answers false, with nothing
    // ranked, when the order is not that one.
    const auto rankInOrder = [&](bool sorted)
    {
        const std::vector<Core::SourceDefinitionRecord>& sources = domain.source_definitions;
        // An empty order, or one from a domain with another number of sources, is turned down
        // before it is read.
        if (sourceOrder.size() != sourceCount)
        {
            return false;
        }
        std::size_t at = 0;
        for (; at < sourceCount; ++at)
        {
            const std::uint32_t position = sourceOrder[at];
            bool repeat = false;
            if (!sorted)
            {
                // The walk goes in id order, not in memory order: the texts a few steps
                // on are asked for early.
                if (at + kTextsAhead < sourceCount && sourceOrder[at + kTextsAhead] < sourceCount)
                {
                    __builtin_prefetch(sources[sourceOrder[at + kTextsAhead]].id.data());
                }
                // The order may come from another domain, so a position is checked before it is
                // used as an index.
                if (position >= sourceCount)
                {
                    break;
                }
                if (at > 0)
                {
                    const std::uint32_t before = sourceOrder[at - 1];
                    const int order = std::wstring_view(sources[before].id).compare(sources[position].id);
                    // Equal ids must come with rising positions. For ids a, b, a the accepted
                    // order is 0, 2, 1. Since no pair may stand still or go back, no position can
                    // occur twice, and a walk of full length has visited every source.
                    if (order > 0 || (order == 0 && before >= position))
                    {
                        break;
                    }
                    repeat = order == 0;
                }
            }
            else
            {
                // After a sort the order needs no check; what is left to find out is whether this
                // id repeats the one before.
                repeat = at > 0 && sources[sourceOrder[at - 1]].id == sources[position].id;
            }
            if (repeat)
            {
                continue;
            }
            // The rank is the index in sourcesInIdOrder_. For ids a, b, a the positions 0 and 1
            // get the ranks 0 and 1, and position 2 gets none.
            sourceRank_[position] = static_cast<std::uint32_t>(sourcesInIdOrder_.size());
            sourcesInIdOrder_.push_back(position);
            // Filled during the same walk, so these positions are in id order as well.
            if (Lifecycle::MayRetainOpenedMediaSourceOfType(sources[position].source_type_value))
            {
                retainableSources_.push_back(position);
            }
        }
        if (at == sourceCount)
        {
            return true;
        }
        // The walk may have ranked some sources before it broke off; the pass after the sort must
        // start from nothing.
        sourceRank_.assign(sourceCount, kNoPosition);
        sourcesInIdOrder_.clear();
        retainableSources_.clear();
        return false;
    };
    if (!rankInOrder(false))
    {
        // The ids sort as views held beside their positions: no indirection per
        // comparison.
        std::vector<std::pair<std::wstring_view, std::uint32_t>> byId;
        byId.reserve(sourceCount);
        for (std::size_t position = 0; position < sourceCount; ++position)
        {
            byId.emplace_back(domain.source_definitions[position].id, static_cast<std::uint32_t>(position));
        }
        SortByIdText(byId);
        sourceOrder.resize(sourceCount);
        for (std::size_t at = 0; at < sourceCount; ++at)
        {
            // Written into the caller's vector, where a later build can find it.
            sourceOrder[at] = byId[at].second;
        }
        // The result needs no test: the order now has the right length, and a sorted walk has no
        // way to break off.
        rankInOrder(true);
    }
    // For each item the position of its source, or kNoPosition when the domain has no such source.
    sourceOfItem_.resize(itemCount, kNoPosition);
    itemsBySourcePosition_.resize(sourceCount);
    // Items usually place the sources in their own order: the source after the last
    // item's is checked before the index is asked. Only the first record of an id is
    // the one the index finds.
    std::size_t guessedSource = 0;
    const auto sourceOf = [&](const std::wstring& sourceId) -> std::size_t
    {
        if (guessedSource < sourceCount && sourceRank_[guessedSource] != kNoPosition &&
            domain.source_definitions[guessedSource].id == sourceId)
        {
            // The guess moves on by one. Items whose sources are at 0, 1, 2 are matched in a row
            // without the index.
            return guessedSource++;
        }
        // Sources() builds its index on first use, so a domain in which the guesses hold does not
        // pay for it here.
        const std::size_t found = Sources().PositionOf(sourceId);
        // After a hit the guess continues behind the source found; an unknown id leaves it where
        // it was.
        guessedSource = found != SourceIndex::npos ? found + 1 : guessedSource;
        return found;
    };
    for (std::size_t position = 0; position < itemCount; ++position)
    {
        const Core::SceneItemRecord& item = domain.scene_items[position];
        // Each text lives in a block of its own: those of the items and guessed sources a
        // few steps on are asked for early.
        if (position + kTextsAhead < itemCount)
        {
            __builtin_prefetch(domain.scene_items[position + kTextsAhead].source_id.data());
        }
        if (guessedSource + kTextsAhead < sourceCount)
        {
            __builtin_prefetch(domain.source_definitions[guessedSource + kTextsAhead].id.data());
        }
        if (const std::size_t source = sourceOf(item.source_id); source != SourceIndex::npos)
        {
            sourceOfItem_[position] = static_cast<std::uint32_t>(source);
            // On this first pass the second member counts the source's items; the start of its
            // range is not known yet.
            ++itemsBySourcePosition_[source].second;
        }
        else
        {
            // Items that name a missing source are grouped by that id, so that ItemsOfSource can
            // still list them.
            ++itemsByUnknownSource_[item.source_id].second;
        }
    }
    // Each source's range starts where the one before ends; the count is raised again
    // as its items are placed, in domain order.
    std::uint32_t next = 0;
    // Turns counts into starts: the counts 2, 0, 3 give the starts 0, 2, 2 and leave `next` at 5.
    // The count goes back to 0 to serve as the write position of the second pass.
    const auto place = [&](std::pair<std::uint32_t, std::uint32_t>& range)
    {
        range.first = next;
        next += range.second;
        range.second = 0;
    };
    for (auto& range : itemsBySourcePosition_)
    {
        place(range);
    }
    for (auto& [sourceId, range] : itemsByUnknownSource_)
    {
        place(range);
    }
    itemsGroupedBySource_.resize(itemCount);
    for (std::size_t position = 0; position < itemCount; ++position)
    {
        const Core::SceneItemRecord& item = domain.scene_items[position];
        auto& range = sourceOfItem_[position] != kNoPosition ? itemsBySourcePosition_[sourceOfItem_[position]]
                                                             : itemsByUnknownSource_.find(item.source_id)->second;
        // The ranges lie one after another in a single array, so the items of a source can be
        // handed out as one span.
        itemsGroupedBySource_[range.first + range.second++] = &item;
    }
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        // try_emplace keeps the first layout of a repeated id. The active layout is likewise the
        // first one marked active.
        layouts_.try_emplace(layout.id, &layout);
        if (activeLayout_ == nullptr && layout.is_active)
        {
            activeLayout_ = &layout;
        }
    }
    // States usually come layout by layout or alternating between a few: the tables of
    // the last few layouts met are checked before the index is asked.
    LayoutStateTable* last = nullptr;
    std::wstring_view lastLayoutId;
    constexpr std::size_t kRecentLayouts = 4;
    std::array<std::pair<std::wstring_view, std::uint32_t>, kRecentLayouts> recentLayouts{};
    std::size_t recentCount = 0;
    std::size_t recentNext = 0;
    const auto tableOf = [&](std::wstring_view layoutId) -> std::uint32_t
    {
        for (std::size_t at = 0; at < recentCount; ++at)
        {
            if (recentLayouts[at].first == layoutId)
            {
                return recentLayouts[at].second;
            }
        }
        // A layout met for the first time gets the number its table will have. The table itself is
        // appended by the loop below, which must happen before another new layout is numbered.
        const std::uint32_t table =
            layoutStateTables_.try_emplace(layoutId, static_cast<std::uint32_t>(layoutStates_.size())).first->second;
        // Four entries used in turn: a fifth layout overwrites the oldest one.
        recentLayouts[recentNext] = {layoutId, table};
        recentNext = (recentNext + 1) % kRecentLayouts;
        recentCount = std::min(recentCount + 1, kRecentLayouts);
        return table;
    };
    // States usually follow the items, one or a few per item: the item of the state
    // before and the one after it are checked before the index is asked. An item that
    // repeats an earlier id stands for that earlier one.
    std::size_t lastItem = 0;
    const auto itemOf = [&](const std::wstring& itemId) -> std::size_t
    {
        // The same item is tried first, for several states of one item, and then the next, for one
        // state per item.
        for (const std::size_t guess : {lastItem, lastItem + 1})
        {
            // Neighbouring ids mostly differ in their last character: a wrong guess is
            // told apart there without comparing the texts.
            if (guess < itemCount && Core::SameIdText(domain.scene_items[guess].id, itemId))
            {
                lastItem = guess;
                return itemIdAt_[guess];
            }
        }
        const std::size_t found = items_.PositionOf(itemId);
        lastItem = found != items_.npos ? found : lastItem;
        return found;
    };
    const std::vector<Core::SceneItemLayoutStateRecord>& states = domain.scene_item_layout_states;
    for (std::size_t at = 0; at < states.size(); ++at)
    {
        const Core::SceneItemLayoutStateRecord& state = states[at];
        if (at + kTextsAhead < states.size())
        {
            __builtin_prefetch(states[at + kTextsAhead].scene_item_id.data());
        }
        if (lastItem + kTextsAhead / 2 < itemCount)
        {
            __builtin_prefetch(domain.scene_items[lastItem + kTextsAhead / 2].id.data());
        }
        // A run of states with the same layout id keeps using the same table and skips the search.
        if (last == nullptr || lastLayoutId != state.layout_id)
        {
            const std::uint32_t table = tableOf(state.layout_id);
            // A number equal to the table count is the sign of a new layout.
            if (table == layoutStates_.size())
            {
                LayoutStateTable& added = layoutStates_.emplace_back();
                added.lookups_ = this;
                // One slot per item of the domain, null until a state of this layout is found for
                // it.
                added.byItem_.assign(itemCount, nullptr);
            }
            // Set after a possible append, since it points into layoutStates_.
            last = &layoutStates_[table];
            lastLayoutId = state.layout_id;
        }
        if (const std::size_t item = itemOf(state.scene_item_id); item != items_.npos)
        {
            // The first state of an item on a layout wins; later ones are ignored, as try_emplace
            // does for unknown items.
            if (last->byItem_[item] == nullptr)
            {
                last->byItem_[item] = &state;
            }
        }
        else
        {
            // A state whose item is not in the domain can still be found by the item's id.
            last->byUnknownItem_.try_emplace(state.scene_item_id, &state);
        }
    }
}

// Built by the first call that needs it. call_once makes that hold for a const object asked from
// several threads at once: one builds, the others wait.
const SourceRenderContextLookups::SourceIndex& SourceRenderContextLookups::Sources() const
{
    std::call_once(sourcesBuilt_, [this] { sources_.emplace(domain_.source_definitions); });
    return *sources_;
}

// Goes by address, not by id: the record must be the one inside the domain's own vector. A copy of
// it gives kNoPosition, and LayoutStateTable::Of then falls back to the id.
std::uint32_t SourceRenderContextLookups::ItemPosition(const Core::SceneItemRecord& item) const noexcept
{
    const std::vector<Core::SceneItemRecord>& items = domain_.scene_items;
    if (items.empty() || &item < items.data() || &item >= items.data() + items.size())
    {
        return kNoPosition;
    }
    return static_cast<std::uint32_t>(&item - items.data());
}

// Goes by address like ItemPosition, so a copied record has no position here either.
std::uint32_t SourceRenderContextLookups::SourcePosition(const Core::SourceDefinitionRecord& source) const noexcept
{
    const std::vector<Core::SourceDefinitionRecord>& sources = domain_.source_definitions;
    if (sources.empty() || &source < sources.data() || &source >= sources.data() + sources.size())
    {
        return kNoPosition;
    }
    return static_cast<std::uint32_t>(&source - sources.data());
}

const Core::SourceDefinitionRecord* SourceRenderContextLookups::Source(const std::wstring& sourceId) const
{
    return Sources().Find(sourceId);
}

const Core::SceneItemRecord* SourceRenderContextLookups::Item(const std::wstring& itemId) const
{
    return items_.Find(itemId);
}

const Core::LayoutRecord* SourceRenderContextLookups::Layout(const std::wstring& layoutId) const
{
    const auto found = layouts_.find(layoutId);
    return found != layouts_.end() ? found->second : nullptr;
}

// Finds the layout's table and then the item in it. For many items of one layout, taking the table
// once through LayoutStates saves the first step.
const Core::SceneItemLayoutStateRecord* SourceRenderContextLookups::LayoutState(const std::wstring& layoutId,
                                                                                const std::wstring& itemId) const
{
    const LayoutStateTable* table = LayoutStates(layoutId);
    return table != nullptr ? table->Of(std::wstring_view(itemId)) : nullptr;
}

// Null when no state in the domain names the layout, even if the layout itself exists. The pointer
// leads into this object.
const SourceRenderContextLookups::LayoutStateTable*
SourceRenderContextLookups::LayoutStates(std::wstring_view layoutId) const
{
    const auto found = layoutStateTables_.find(layoutId);
    return found != layoutStateTables_.end() ? &layoutStates_[found->second] : nullptr;
}

const Core::SceneItemLayoutStateRecord*
SourceRenderContextLookups::LayoutStateTable::Of(const Core::SceneItemRecord& item) const
{
    const std::uint32_t position = lookups_->ItemPosition(item);
    // For a record of the domain no text is compared. Its position is first mapped to that of the
    // first record with the same id, because Build stores the states there.
    return position != kNoPosition ? byItem_[lookups_->ItemIdPosition(position)] : Of(std::wstring_view(item.id));
}

const Core::SceneItemLayoutStateRecord* SourceRenderContextLookups::LayoutStateTable::Of(std::wstring_view itemId) const
{
    if (const std::size_t item = lookups_->items_.PositionOf(itemId); item != lookups_->items_.npos)
    {
        // A known item without a state on this layout gives null here; the table of unknown items
        // is not asked, as it holds no known ids.
        return byItem_[item];
    }
    const auto found = byUnknownItem_.find(itemId);
    return found != byUnknownItem_.end() ? found->second : nullptr;
}

// Gives the items in domain order, as a view into this object's own array. A source without items
// gives an empty span.
std::span<const Core::SceneItemRecord* const>
SourceRenderContextLookups::ItemsOfSource(const std::wstring& sourceId) const
{
    std::pair<std::uint32_t, std::uint32_t> range{0, 0};
    // Items of a repeated source id are gathered under its first record, the one the index finds.
    if (const std::size_t source = Sources().PositionOf(sourceId); source != SourceIndex::npos)
    {
        range = itemsBySourcePosition_[source];
    }
    else if (const auto unknown = itemsByUnknownSource_.find(sourceId); unknown != itemsByUnknownSource_.end())
    {
        range = unknown->second;
    }
    return std::span<const Core::SceneItemRecord* const>(itemsGroupedBySource_).subspan(range.first, range.second);
}

bool SourceRenderContextLookups::HasSourceOfType(std::uint32_t sourceType) const noexcept
{
    // Relies on Build having kept the list ascending.
    return std::binary_search(sourceTypes_.begin(), sourceTypes_.end(), sourceType);
}

// Runs the slot allocation for the scene and takes over the slots of the context's own item. A
// context without a scene, an item or a layout is left as it is.
void ApplyDynamicCameraGridSceneAllocation(DynamicCameraGridSceneItemRenderContext& context,
                                           const SourceRenderContextLookups& lookups, const std::wstring& layoutId)
{
    if (!context.found || context.sceneId.empty() || context.sceneItemId.empty() || layoutId.empty())
    {
        return;
    }
    for (const Core::DynamicCameraGridAllocation& allocation :
         Core::AllocateDynamicCameraGridSlots(lookups.Domain(), layoutId, context.sceneId, 0, {}, false))
    {
        // Depth 0 is an item placed directly in the scene. An entry deeper down does not match
        // even with the right item id.
        if (allocation.depth == 0 && allocation.sceneItemId == context.sceneItemId && allocation.isCameraGrid)
        {
            context.gridFirstSlot = allocation.firstSlot;
            // A negative count becomes 0 before it is converted to an unsigned number.
            context.gridSlotCount = static_cast<std::uint32_t>(std::max(allocation.slotCount, 0));
            return;
        }
    }
    // Nested below the scene, the grid takes its own count from the first slot.
    if (const Core::SceneItemRecord* item = lookups.Item(context.sceneItemId))
    {
        // If the item or its source is missing, the slot fields stay as they were.
        if (const Core::SourceDefinitionRecord* source = lookups.Source(item->source_id))
        {
            context.gridSlotCount = Core::DynamicCameraGridConfiguredSlotCount(*source);
        }
    }
}

// Picks the one scene item whose size a grid is rendered for on a layout. The items being dragged
// are looked at first, with their live size, then the stored layout states. In both rounds the
// largest area wins.
std::optional<DynamicCameraGridSceneItemRenderContext>
ResolveDynamicCameraGridSceneItemRenderContext(const SourceRenderContextLookups& lookups,
                                               const SourceDemandSnapshot& demand, const std::wstring& gridSourceId,
                                               const std::wstring& layoutId, const Core::SceneEditSnapshot* sceneEdit)
{
    std::optional<DynamicCameraGridSceneItemRenderContext> kept;
    if (SceneEditDragsOn(sceneEdit, layoutId))
    {
        for (const Core::SceneEditTransactionItem& edited : sceneEdit->transactionItems)
        {
            const Core::SceneItemRecord* item = lookups.Item(edited.itemId);
            // The edit may hold items of other sources, which do not matter here. An edit without
            // a scene id accepts the grid's items from any scene.
            if (item == nullptr || item->source_id != gridSourceId ||
                (!sceneEdit->sceneId.empty() && item->scene_id != sceneEdit->sceneId))
            {
                continue;
            }
            const std::optional<PixelExtent> extent =
                StoredExtent(edited.currentBounds, edited.currentTransform.scale_x, edited.currentTransform.scale_y);
            if (!extent)
            {
                continue;
            }
            DynamicCameraGridSceneItemRenderContext candidate = Candidate(*item, *extent);
            // On equal areas the item that comes first in the transaction stays.
            if (!kept || candidate.extentArea > kept->extentArea)
            {
                kept = std::move(candidate);
            }
        }
        // One dragged item with a usable size settles it: dragged at 640 by 360 it wins over a
        // stored item of 1920 by 1080.
        if (kept)
        {
            ApplyDynamicCameraGridSceneAllocation(*kept, lookups, layoutId);
            return kept;
        }
    }

    // Null means the demand names no items of this source on this layout. The filter below is then
    // off as a whole, and disabled items take part too.
    const SortedIdSpan* shown = nullptr;
    if (const auto bySource = demand.itemIdsBySourceAndLayout.find(gridSourceId);
        bySource != demand.itemIdsBySourceAndLayout.end())
    {
        if (const auto byLayout = bySource->second.find(layoutId);
            byLayout != bySource->second.end() && !byLayout->second.empty())
        {
            shown = &byLayout->second;
        }
    }
    for (const Core::SceneItemRecord* item : lookups.ItemsOfSource(gridSourceId))
    {
        if (shown != nullptr && (!shown->contains(item->id) || !item->is_enabled))
        {
            continue;
        }
        // An item without a state on this layout has no size there and cannot be chosen.
        const Core::SceneItemLayoutStateRecord* state = lookups.LayoutState(layoutId, item->id);
        if (state == nullptr)
        {
            continue;
        }
        const std::optional<PixelExtent> extent = StoredExtent(state->bounds, state->scale_x, state->scale_y);
        if (!extent)
        {
            continue;
        }
        DynamicCameraGridSceneItemRenderContext candidate = Candidate(*item, *extent);
        // 1280 by 720 is 921600 and beats 640 by 360 with 230400. On equal areas the smaller item
        // id wins, so the choice does not depend on the order of the items.
        if (!kept || candidate.extentArea > kept->extentArea ||
            (candidate.extentArea == kept->extentArea && candidate.sceneItemId < kept->sceneItemId))
        {
            kept = std::move(candidate);
        }
    }
    if (kept)
    {
        ApplyDynamicCameraGridSceneAllocation(*kept, lookups, layoutId);
    }
    return kept;
}

// Builds the whole index for a single answer. With several questions about one domain, build the
// lookups once and use the other overload.
std::optional<DynamicCameraGridSceneItemRenderContext>
ResolveDynamicCameraGridSceneItemRenderContext(const Core::DomainSnapshot& domain, const SourceDemandSnapshot& demand,
                                               const std::wstring& gridSourceId, const std::wstring& layoutId,
                                               const Core::SceneEditSnapshot* sceneEdit)
{
    return ResolveDynamicCameraGridSceneItemRenderContext(SourceRenderContextLookups(domain), demand, gridSourceId,
                                                          layoutId, sceneEdit);
}

// Sets a grid's canvas in steps, the later one winning: the layout's canvas already in the
// context, the configured width and height, then the chosen item's size if the grid is flexible.
// Other source types and a context without a layout are left alone.
void ApplyDynamicCameraGridSceneItemRenderExtent(Providers::SourceProviderRuntimeRenderContext& context,
                                                 const SourceRenderContextLookups& lookups,
                                                 const SourceDemandSnapshot& demand, const std::wstring& gridSourceId,
                                                 const std::wstring& layoutId, const Core::SceneEditSnapshot* sceneEdit)
{
    if (!context.hasLayout)
    {
        return;
    }
    const Core::SourceDefinitionRecord* source = lookups.Source(gridSourceId);
    if (source == nullptr || !IsSourceType(*source, SourceType::DynamicCameraGrid))
    {
        return;
    }
    // The sides are filled in separately: a configured width of 1280 without a height, on a 1920
    // by 1080 canvas, gives 1280 by 1080.
    const std::int64_t width = Int64Setting(*source, L"width").value_or(context.canvasWidth);
    const std::int64_t height = Int64Setting(*source, L"height").value_or(context.canvasHeight);
    // A side that gives no extent, such as a width of 0, discards the pair, and the layout's
    // canvas stays.
    if (const std::optional<PixelExtent> configured = ExtentOf(static_cast<double>(width), static_cast<double>(height)))
    {
        context.canvasWidth = configured->width;
        context.canvasHeight = configured->height;
    }
    const std::optional<DynamicCameraGridSceneItemRenderContext> item =
        ResolveDynamicCameraGridSceneItemRenderContext(lookups, demand, gridSourceId, layoutId, sceneEdit);
    // The configured size set above still stands; scene, item and slots are not touched.
    if (!item)
    {
        return;
    }
    context.sceneId = item->sceneId;
    context.sceneItemId = item->sceneItemId;
    // The scene and item ids above are set for a fixed-size grid as well; being flexible decides
    // the size alone.
    if (Flexy(*source) && item->hasExtent)
    {
        context.canvasWidth = item->extentWidth;
        context.canvasHeight = item->extentHeight;
    }
    context.gridFirstSlot = item->gridFirstSlot;
    context.gridSlotCount = item->gridSlotCount;
}

void ApplyDynamicCameraGridSceneItemRenderExtent(Providers::SourceProviderRuntimeRenderContext& context,
                                                 const Core::DomainSnapshot& domain, const SourceDemandSnapshot& demand,
                                                 const std::wstring& gridSourceId, const std::wstring& layoutId,
                                                 const Core::SceneEditSnapshot* sceneEdit)
{
    // The lookups built here serve this one call.
    ApplyDynamicCameraGridSceneItemRenderExtent(context, SourceRenderContextLookups(domain), demand, gridSourceId,
                                                layoutId, sceneEdit);
}

namespace
{

// A grid cell is drawn at its item's size when the grid is flexible; an item being
// edited on the layout gives its edited size, or none.
void ApplyCellExtent(Providers::SourceProviderLayoutRenderContext& cell, const SourceRenderContextInputs& inputs,
                     const Core::SourceDefinitionRecord& source, const std::wstring& layoutId,
                     const std::wstring& itemId)
{
    if (!Flexy(source))
    {
        return;
    }
    const Core::SceneItemLayoutStateRecord* state = inputs.lookups->LayoutState(layoutId, itemId);
    // An item without a stored state keeps the size it has, even while it is being edited, because
    // the edit is looked at further down.
    if (state == nullptr)
    {
        return;
    }
    // The stored size is the starting value and stays unless the edit names this item.
    std::optional<PixelExtent> extent = StoredExtent(state->bounds, state->scale_x, state->scale_y);
    if (inputs.sceneEdit != nullptr && inputs.sceneEdit->layoutId == layoutId)
    {
        for (const Core::SceneEditTransactionItem& edited : inputs.sceneEdit->transactionItems)
        {
            if (edited.itemId != itemId)
            {
                continue;
            }
            // An edited item with a bounds type never falls back to its scale.
            extent = edited.currentBounds.type != 0
                         ? ExtentOf(edited.currentBounds.width, edited.currentBounds.height)
                         : ExtentOf(edited.currentTransform.scale_x, edited.currentTransform.scale_y);
        }
    }
    // When an edited size is unusable, such as a bounds width of 0, the stored size is gone too,
    // and the cell keeps the canvas it was copied with.
    if (extent)
    {
        cell.canvasWidth = extent->width;
        cell.canvasHeight = extent->height;
    }
}

// The source's layouts, the scene edit's first: views of the demand's own ids.
std::vector<const std::wstring*> LayoutOrder(const SourceRenderContextInputs& inputs, const std::wstring& sourceId)
{
    // The pointers lead into the demand's own texts and are good as long as the demand is. With
    // the layouts a, b, c and an edit on b the order is b, a, c.
    std::vector<const std::wstring*> order;
    const auto entry = inputs.demand->layoutIdsBySource.find(sourceId);
    if (entry == inputs.demand->layoutIdsBySource.end())
    {
        return order;
    }
    order.reserve(entry->second.size());
    const std::wstring* first = nullptr;
    if (inputs.sceneEdit != nullptr && !inputs.sceneEdit->layoutId.empty())
    {
        // An edit on a layout the source is not demanded on changes nothing in the order.
        if (const auto edited = entry->second.find(inputs.sceneEdit->layoutId); edited != entry->second.end())
        {
            first = &*edited;
            order.push_back(first);
        }
    }
    for (const std::wstring& layoutId : entry->second)
    {
        // The edited layout is already in front and must not come a second time.
        if (first == nullptr || layoutId != *first)
        {
            order.push_back(&layoutId);
        }
    }
    return order;
}

} // namespace

// The first usable layout gives the result its own layout fields. Sources that collect layouts
// also get a list with an entry per layout, then one per grid cell and one per spotlight route.
// Flags and theme are set at the end, when the list is complete.
Providers::SourceProviderRuntimeRenderContext
BuildSourceProviderRenderContext(const SourceRenderContextInputs& inputs, const Core::SourceDefinitionRecord& source)
{
    const SourceRenderContextLookups& lookups = *inputs.lookups;
    const SourceDemandSnapshot& demand = *inputs.demand;
    const Core::DomainSnapshot& domain = lookups.Domain();
    const std::wstring& id = source.id;
    const bool collectsAll = CollectsAllLayouts(source);
    const bool isGrid = IsSourceType(source, SourceType::DynamicCameraGrid);

    Providers::SourceProviderRuntimeRenderContext result;
    bool hasPrimary = false;
    for (const std::wstring* layoutIdOfOrder : LayoutOrder(inputs, id))
    {
        const std::wstring& layoutId = *layoutIdOfOrder;
        const Core::LayoutRecord* layout = lookups.Layout(layoutId);
        if (layout == nullptr)
        {
            continue;
        }
        Providers::SourceProviderRuntimeRenderContext context =
            SourceProviderRenderContextFromLayout(domain, layout, inputs.gpuDevice, inputs.gpuDeviceRevision);
        // A layout that gives no usable context is passed over and does not become the primary
        // one.
        if (!context.hasLayout)
        {
            continue;
        }
        ApplyDynamicCameraGridSceneItemRenderExtent(context, lookups, demand, id, layoutId, inputs.sceneEdit);
        // For the other kinds the first usable layout is the whole answer, which makes the order
        // from LayoutOrder decisive.
        if (!collectsAll)
        {
            result = std::move(context);
            hasPrimary = true;
            break;
        }
        // Seen as its layout part, the context can be copied without the fields that belong to the
        // source as a whole.
        const Providers::SourceProviderLayoutRenderContext& layoutContext = context;
        if (!hasPrimary)
        {
            // The first layout ends up in two places: in the result's own fields and as the first
            // entry of the list.
            static_cast<Providers::SourceProviderLayoutRenderContext&>(result) = layoutContext;
            hasPrimary = true;
        }
        result.layoutContexts.push_back(layoutContext);
        if (!isGrid)
        {
            continue;
        }
        const auto bySource = demand.gridAllocationsBySource.find(id);
        if (bySource == demand.gridAllocationsBySource.end())
        {
            continue;
        }
        const auto byLayout = bySource->second.find(layoutId);
        if (byLayout == bySource->second.end())
        {
            continue;
        }
        for (const Core::DynamicCameraGridAllocation& allocation : byLayout->second)
        {
            // A cell starts as a copy of its layout's entry; scene, item, slots and frame id are
            // then replaced, and the size where the item has one of its own.
            Providers::SourceProviderLayoutRenderContext cell = layoutContext;
            cell.sceneId = allocation.sceneId;
            cell.sceneItemId = allocation.sceneItemId;
            cell.gridFirstSlot = allocation.firstSlot;
            cell.gridSlotCount = static_cast<std::uint32_t>(std::max(allocation.slotCount, 0));
            // Built from the grid, the item, the first slot and the layout, so that a grid placed
            // twice draws into two different frames.
            cell.frameId = Graphics::LayoutScopedSourceFrameId(
                Core::DynamicCameraGridItemFrameId(id, allocation.sceneItemId, allocation.firstSlot), layoutId);
            ApplyCellExtent(cell, inputs, source, layoutId, allocation.sceneItemId);
            result.layoutContexts.push_back(std::move(cell));
        }
    }
    // No demanded layout was usable, or none is demanded. The active layout, which may be null,
    // gives the context, and the list stays empty.
    if (!hasPrimary)
    {
        const Core::LayoutRecord* active = lookups.ActiveLayout();
        result = SourceProviderRenderContextFromLayout(domain, active, inputs.gpuDevice, inputs.gpuDeviceRevision);
        if (active != nullptr)
        {
            ApplyDynamicCameraGridSceneItemRenderExtent(result, lookups, demand, id, active->id, inputs.sceneEdit);
        }
    }

    // Adds one entry per route and layout for a grid shown through a guest spotlight. These come
    // after the normal entries, because they are copied from them.
    if (inputs.spotlightRoutes != nullptr)
    {
        const auto layouts = demand.layoutIdsBySource.find(id);
        for (const GuestGridSpotlightRoute& route : *inputs.spotlightRoutes)
        {
            if (route.gridSourceId != id || layouts == demand.layoutIdsBySource.end())
            {
                continue;
            }
            for (const std::wstring& layoutId : layouts->second)
            {
                const Core::LayoutRecord* layout = lookups.Layout(layoutId);
                // The first entry of a layout is the layout's own, as its cells are added behind
                // it. Without an entry there is nothing to copy and the route is skipped.
                const auto further = std::find_if(result.layoutContexts.begin(), result.layoutContexts.end(),
                                                  [&](const Providers::SourceProviderLayoutRenderContext& context)
                                                  { return context.layoutId == layoutId; });
                if (layout == nullptr || further == result.layoutContexts.end())
                {
                    continue;
                }
                // A copy and not a reference, since the append below may move the entries of the
                // list.
                Providers::SourceProviderLayoutRenderContext routed = *further;
                // A route is drawn at the full layout size, whatever size the grid or its item
                // has.
                routed.canvasWidth = layout->width;
                routed.canvasHeight = layout->height;
                // The last placement names the scene; a route without placements gives its own.
                routed.sceneId = route.placements.empty() ? route.sceneId : route.placements.back().sceneId;
                routed.sceneItemId = route.gridItemId;
                // Slot 0 and a count of 1: the route shows a single guest.
                routed.gridFirstSlot = 0;
                routed.gridSlotCount = 1;
                routed.frameId = Graphics::LayoutScopedSourceFrameId(route.frameId, layoutId);
                routed.spotlightRouteFirstText = route.target.roomId;
                routed.spotlightRouteSecondText = route.target.id;
                // Kind 2 is a host input, as in FindOnScreenGuestSpotlightCard; the flag is false
                // for a participant.
                routed.spotlightRouteKindFlag = route.target.kind == 2;
                result.layoutContexts.push_back(std::move(routed));
            }
        }
    }

    result.isPrimarySource = demand.primarySourceIds.contains(id);
    result.isPresented = true;
    if (IsSourceType(source, SourceType::PlatformChat))
    {
        const std::span<const Core::SceneItemRecord* const> items = lookups.ItemsOfSource(id);
        // A chat source counts as presented while at least one of its items is enabled. With no
        // items at all any_of gives false.
        result.isPresented =
            std::any_of(items.begin(), items.end(), [](const Core::SceneItemRecord* item) { return item->is_enabled; });
    }
    if (isGrid)
    {
        result.appearanceTheme = inputs.appearanceTheme;
    }
    // The entries were copied before the theme was set, so it is handed on here, after the last
    // entry was added.
    for (Providers::SourceProviderLayoutRenderContext& further : result.layoutContexts)
    {
        further.appearanceTheme = result.appearanceTheme;
    }
    return result;
}

// `previous` holds contexts from an earlier round to be reused when equal. For dereferences them,
// so it must contain no null pointer.
SharedSourceRenderContexts::SharedSourceRenderContexts(const SourceRenderContextInputs& inputs,
                                                       std::vector<Pointer> previous)
    : inputs_(inputs), previous_(std::move(previous))
{
}

// Finds the record of a layout, or makes it with its base context on first use. Null is a valid
// key and stands for having no active layout.
SharedSourceRenderContexts::LayoutContexts& SharedSourceRenderContexts::ContextsOf(const Core::LayoutRecord* layout)
{
    for (const std::unique_ptr<LayoutContexts>& contexts : layouts_)
    {
        if (contexts->layout == layout)
        {
            return *contexts;
        }
    }
    // Held by unique_ptr, so the references given out, and those in lastUsable_, stay good while
    // the vector grows.
    auto& contexts = *layouts_.emplace_back(std::make_unique<LayoutContexts>());
    contexts.layout = layout;
    contexts.base = SourceProviderRenderContextFromLayout(inputs_.lookups->Domain(), layout, inputs_.gpuDevice,
                                                          inputs_.gpuDeviceRevision);
    return contexts;
}

// Gives null for a layout that is unknown or yields no usable context.
SharedSourceRenderContexts::LayoutContexts* SharedSourceRenderContexts::Usable(const std::wstring& layoutId)
{
    // The last answer is recognised by the address of the id, not its text. That is why the ids
    // passed in must be the demand's own, which stay in place and unchanged; a temporary string
    // could reuse an address.
    if (&layoutId == lastUsableId_)
    {
        return lastUsable_;
    }
    LayoutContexts* usable = nullptr;
    if (const Core::LayoutRecord* layout = inputs_.lookups->Layout(layoutId))
    {
        LayoutContexts& contexts = ContextsOf(layout);
        usable = contexts.base.hasLayout ? &contexts : nullptr;
    }
    // A null answer is remembered as well, so an unusable layout is not looked up again straight
    // away.
    lastUsableId_ = &layoutId;
    lastUsable_ = usable;
    return usable;
}

namespace
{

// FindAscending of a demand member for a source asked about in id order: the entry at
// the cursor or the one after it is the source's when its key is the demand's own text
// of the id (`demandedId`); otherwise the ids are compared.
template <typename Member>
typename Member::const_iterator FindDemandedAscending(const Member& member, const std::wstring& id,
                                                      const std::wstring* demandedId, std::size_t& cursor)
{
    if (demandedId != nullptr)
    {
        // At most two entries are tried by address: the one at the cursor, which may belong to the
        // source before, and the next.
        const std::size_t last = std::min(cursor + 2, member.size());
        for (std::size_t at = cursor; at < last; ++at)
        {
            const typename Member::const_iterator entry = member.begin() + static_cast<std::ptrdiff_t>(at);
            const std::wstring* key;
            // An entry with a second member is a key and value pair; otherwise the entry is the
            // key itself.
            if constexpr (requires { entry->second; })
            {
                key = &entry->first;
            }
            else
            {
                key = &*entry;
            }
            // Addresses are compared, which is cheap. An equal text stored elsewhere does not
            // match here and is left to the search below.
            if (key == demandedId)
            {
                // The cursor stays on the match, so the next id in ascending order finds its entry
                // here or one further on.
                cursor = at;
                return entry;
            }
        }
    }
    return member.FindAscending(id, cursor);
}

} // namespace

// Gives a source the context shared by its layout and primary flag, and null for a kind that needs
// its own. Asking for the sources in ascending id order lets the two cursors move along with them.
SharedSourceRenderContexts::Pointer SharedSourceRenderContexts::For(const Core::SourceDefinitionRecord& source,
                                                                    const std::wstring* demandedId)
{
    // A chat source is excluded because its isPresented flag depends on its own items.
    if (CollectsAllLayouts(source) || IsSourceType(source, SourceType::PlatformChat))
    {
        return nullptr;
    }
    const SourceDemandSnapshot& demand = *inputs_.demand;
    // The first usable layout of the source, the scene edit's first; else the active one.
    LayoutContexts* chosen = nullptr;
    if (const auto entry = FindDemandedAscending(demand.layoutIdsBySource, source.id, demandedId, layoutsCursor_);
        entry != demand.layoutIdsBySource.end())
    {
        const std::wstring* edited = nullptr;
        if (inputs_.sceneEdit != nullptr && !inputs_.sceneEdit->layoutId.empty())
        {
            if (const auto found = entry->second.find(inputs_.sceneEdit->layoutId); found != entry->second.end())
            {
                edited = &*found;
                // The edited layout is tried first; if it is not usable, the loop below goes on
                // with the others.
                chosen = Usable(*edited);
            }
        }
        for (auto layoutId = entry->second.begin(); chosen == nullptr && layoutId != entry->second.end(); ++layoutId)
        {
            // The edited layout has had its turn already.
            if (edited == nullptr || *layoutId != *edited)
            {
                chosen = Usable(*layoutId);
            }
        }
    }
    if (chosen == nullptr)
    {
        // With no active layout this is the record kept for null.
        chosen = &ContextsOf(inputs_.lookups->ActiveLayout());
    }
    // The set of primary sources is walked with a cursor of its own, since it holds other ids than
    // the layout map.
    const bool primary = FindDemandedAscending(demand.primarySourceIds, source.id, demandedId, primaryCursor_) !=
                         demand.primarySourceIds.end();
    // Two contexts per layout: index 0 for ordinary sources and index 1 for primary ones.
    Pointer& shared = chosen->shared[primary ? 1 : 0];
    if (!shared)
    {
        // The base is copied and stays unchanged, as the other primary flag may still need it.
        Providers::SourceProviderRuntimeRenderContext context = chosen->base;
        context.isPrimarySource = primary;
        context.isPresented = true;
        // An equal context from before is handed out again as the same object, so an unchanged
        // context keeps its address from one round to the next.
        const auto same = std::find_if(previous_.begin(), previous_.end(), [&](const Pointer& earlier)
                                       { return Providers::SourceProviderRenderContextEqual(*earlier, context); });
        shared = same != previous_.end() ? *same
                                         : std::make_shared<const Providers::SourceProviderRuntimeRenderContext>(
                                               std::move(context));
    }
    return shared;
}

// Collects the contexts made or reused so far. Slots not yet asked for are left out, so the list
// holds no null and fits the constructor's `previous`.
std::vector<SharedSourceRenderContexts::Pointer> SharedSourceRenderContexts::Shared() const
{
    std::vector<Pointer> shared;
    for (const std::unique_ptr<LayoutContexts>& contexts : layouts_)
    {
        for (const Pointer& context : contexts->shared)
        {
            if (context)
            {
                shared.push_back(context);
            }
        }
    }
    return shared;
}

} // namespace Orvex::Native::Runtime
