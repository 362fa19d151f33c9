// The source demand computation: its lookups, the demand primitive and the order of
// its steps. Feeds and scene walks are in SourceDemandScenes.cpp, grids and host feeds
// in SourceDemandGrids.cpp.

#include "runtime/session/SourceDemand.h"

#include "foundation/text/Ascii.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceViewActivityCatalog.h"
#include "runtime/session/GuestAudioRuntimeDemand.h"
#include "runtime/session/SourceDemandBuilder.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Orvex::Native::Runtime
{

namespace Demand
{

namespace
{

// Values for the `kind` of a display feed descriptor. They differ from the `feed_kind` of an
// output profile, where 1 is program and 2 is preview; OutputProfileFeed translates between the
// two.
constexpr std::uint32_t kPreviewFeed = 1;
constexpr std::uint32_t kProgramFeed = 2;
constexpr std::uint32_t kSceneFeed = 3;
constexpr std::uint32_t kSourceFeed = 4;
constexpr std::uint32_t kMultiviewFeed = 5;
constexpr std::uint32_t kReplayChannelFeed = 6;

bool IsSourceType(const Core::SourceDefinitionRecord& source, Core::SourceType type) noexcept
{
    return source.source_type_value == static_cast<std::uint32_t>(type);
}

// The descriptor an output profile's feed gives on a layout; kind 0 demands nothing.
Graphics::DisplayFeedDescriptor OutputProfileFeed(const Core::OutputProfileRecord& profile,
                                                  const std::wstring& layoutId)
{
    Graphics::DisplayFeedDescriptor descriptor;
    descriptor.layoutId = layoutId;
    // The two numberings must not be mixed up: profile value 1 becomes descriptor kind 2 and
    // profile value 2 becomes kind 1. Profile values 6 and 7 both become kind 6 and differ only in
    // the source id.
    switch (profile.feed_kind)
    {
    case 1:
        descriptor.kind = kProgramFeed;
        break;
    case 2:
        descriptor.kind = kPreviewFeed;
        break;
    case 3:
        descriptor.kind = kSceneFeed;
        descriptor.sceneId = profile.feed_target_id;
        break;
    case 4:
        descriptor.kind = kSourceFeed;
        descriptor.sourceId = profile.feed_target_id;
        break;
    case 5:
        descriptor.kind = kMultiviewFeed;
        descriptor.multiviewId = profile.feed_target_id;
        break;
    case 6:
        descriptor.kind = kReplayChannelFeed;
        descriptor.sourceId = std::wstring(Graphics::kReplayChannelASourceId);
        break;
    case 7:
        descriptor.kind = kReplayChannelFeed;
        descriptor.sourceId = std::wstring(Graphics::kReplayChannelBSourceId);
        break;
    // An unknown value leaves the descriptor with its default kind and only the layout id filled
    // in.
    default:
        break;
    }
    return descriptor;
}

// A camera or device screen that keeps running while no picture shows it.
bool KeptActiveCapture(const Core::SourceDefinitionRecord& source)
{
    const std::wstring_view key = source.provider_key;
    // The provider key is compared first, so the keep-active setting is read only for these two
    // providers.
    return (Core::Text::EqualsIgnoringAsciiCase(key, L"camera") ||
            Core::Text::EqualsIgnoringAsciiCase(key, L"appledevicescreen")) &&
           SourceProviderKeepsActiveWhenHidden(source);
}

} // namespace

// Prepares the lookup tables that every step of Build shares. They hold pointers to records of the
// domain, so the domain must stay alive and unmodified until Build has returned.
SourceDemandBuilder::SourceDemandBuilder(const SourceRenderContextLookups& lookups,
                                         const Core::StudioTransitionSnapshot& studio,
                                         const PresentationFlagsByItemId& presentationFlags,
                                         const Guest::GuestSnapshot* guest, const Core::SceneEditSnapshot* sceneEdit,
                                         const std::vector<GuestGridSpotlightRoute>& routes)
    : lookups_(lookups), domain_(lookups.Domain()), studio_(studio), presentationFlags_(presentationFlags),
      guest_(guest), sceneEdit_(sceneEdit), routes_(routes)
{
    const Core::DomainSnapshot& domain = domain_;
    // One slot per source record, by position; null means the source has no demand waiting to be
    // flushed.
    pendingAt_.resize(domain.source_definitions.size(), nullptr);
    internedItemAt_.resize(domain.scene_items.size(), nullptr);
    // These slots stay null until Build has the view activity catalog fill them; InternSource must
    // not be used for a ranked source before that.
    sourceTextAtRank_.resize(lookups.SourcesInIdOrder().size(), nullptr);
    // 0 means the answer is not known yet; KeepsActiveWhenHidden stores 1 for yes and 2 for no.
    keepsActiveAt_.resize(domain.source_definitions.size(), 0);
    // The ids of the domain's sources and items are kept by position; the index holds
    // the layouts, reasons and ids no record has.
    ids_.reserve(domain.layouts.size() + 64);
    // The first record of an id wins in every lookup, as a scan in domain order would.
    // Items usually come scene by scene: the scene of the item before is checked first.
    const std::wstring* lastScene = nullptr;
    std::vector<const Core::SceneItemRecord*>* lastItems = nullptr;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        // The map is consulted only when the scene changes. Items of scenes A, A, B, A take three
        // map accesses instead of four and still end up in the right lists, in domain order.
        if (lastScene == nullptr || *lastScene != item.scene_id)
        {
            lastScene = &item.scene_id;
            lastItems = &itemsByScene_[item.scene_id];
        }
        lastItems->push_back(&item);
    }
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        // Both flags record whether a kind of source exists at all; RunCaptureKeepActive uses the
        // second to return without walking the items.
        hasGridSources_ = hasGridSources_ || IsSourceType(source, Core::SourceType::DynamicCameraGrid);
        hasKeptActiveCaptures_ = hasKeptActiveCaptures_ || KeptActiveCapture(source);
    }
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        layoutsById_.try_emplace(layout.id, &layout);
        // If several layouts are marked active, the first in domain order is taken.
        if (activeLayout_ == nullptr && layout.is_active)
        {
            activeLayout_ = &layout;
        }
    }
    if (activeLayout_ != nullptr)
    {
        // Interning the id once lets AddResolvedSourceDemand recognise the active layout by
        // comparing pointers.
        activeLayoutText_ = InternUnlessEmpty(activeLayout_->id);
    }
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        collectionsById_.try_emplace(collection.id, &collection);
    }
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        // All scenes of an id are kept, in domain order, because the same id may occur in more
        // than one collection; FindSceneInCollection picks the right one.
        scenesById_[scene.id].push_back(&scene);
    }
    for (const Core::OutputProfileRecord& profile : domain.output_profiles)
    {
        // Profiles are kept the same way, and RunOutputProfiles picks the one from the layout's
        // collection.
        outputProfilesById_[profile.id].push_back(&profile);
    }
}

const Core::LayoutRecord* SourceDemandBuilder::FindLayout(const std::wstring& layoutId) const
{
    const auto found = layoutsById_.find(layoutId);
    return found != layoutsById_.end() ? found->second : nullptr;
}

const Core::CollectionRecord* SourceDemandBuilder::FindCollection(const std::wstring& collectionId) const
{
    const auto found = collectionsById_.find(collectionId);
    return found != collectionsById_.end() ? found->second : nullptr;
}

const Core::SourceDefinitionRecord* SourceDemandBuilder::FindSource(const std::wstring& sourceId) const
{
    return lookups_.Source(sourceId);
}

// Both ids must match. An id that exists only in other collections gives null, just like an
// unknown id.
const Core::SceneRecord* SourceDemandBuilder::FindSceneInCollection(const std::wstring& sceneId,
                                                                    const std::wstring& collectionId) const
{
    const auto found = scenesById_.find(sceneId);
    if (found == scenesById_.end())
    {
        return nullptr;
    }
    for (const Core::SceneRecord* scene : found->second)
    {
        if (scene->collection_id == collectionId)
        {
            return scene;
        }
    }
    return nullptr;
}

namespace
{

// The order of two texts that stay where they are, remembered by their addresses: a
// flush compares the same few layout ids and reasons again for every source.
class TextOrder
{
public:
    // As a.compare(b): below, equal to or above 0.
    int Compare(const std::wstring* a, const std::wstring* b)
    {
        if (a == b)
        {
            return 0;
        }
        // A pair is stored by address order, so (a, b) and (b, a) share one slot and the answer is
        // negated for the swapped one. std::less is used because the plain operator gives no
        // guaranteed order for pointers to unrelated objects.
        const bool swapped = std::less<const std::wstring*>{}(b, a);
        const std::wstring* low = swapped ? b : a;
        const std::wstring* high = swapped ? a : b;
        // The shifts drop low address bits, which tend to be alike because of alignment. The key
        // only chooses one of the 64 slots; it does not identify the pair.
        const auto key = (reinterpret_cast<std::uintptr_t>(low) >> 4) ^ (reinterpret_cast<std::uintptr_t>(high) >> 6);
        Known& known = known_[key % known_.size()];
        // Both addresses are checked, so two pairs that fall into one slot cannot be confused: the
        // newer replaces the older, which costs a fresh comparison later. An unused slot holds
        // null pointers and matches no real text.
        if (known.low != low || known.high != high)
        {
            const int order = low->compare(*high);
            known = Known{low, high, order < 0 ? -1 : (order > 0 ? 1 : 0)};
        }
        return swapped ? -known.order : known.order;
    }
    bool Less(const std::wstring* a, const std::wstring* b) { return Compare(a, b) < 0; }
    bool Same(const std::wstring* a, const std::wstring* b) { return Compare(a, b) == 0; }

private:
    // `low` and `high` refer to the addresses, not to the texts; `order` is the result of
    // comparing the text at `low` with the one at `high`.
    struct Known
    {
        const std::wstring* low = nullptr;
        const std::wstring* high = nullptr;
        int order = 0;
    };
    std::array<Known, 64> known_{};
};

// Searches the list from its start before appending. Items are compared with ==, which for texts
// means by pointer, so equal texts must have been interned to one pointer.
template <typename Item>
void AppendOnce(ChainedLists<Item>& lists, typename ChainedLists<Item>::List& list, const Item& item)
{
    if (lists.Find(list, [&](const Item& existing) { return existing == item; }) == nullptr)
    {
        lists.Append(list, item);
    }
}

} // namespace

const std::wstring* SourceDemandBuilder::InternItem(const std::wstring& itemId, std::uint32_t itemPosition)
{
    if (itemPosition == SourceRenderContextLookups::kNoPosition)
    {
        return Intern(itemId);
    }
    // Every item of one id stands for the first of them, so the id is one text.
    const std::wstring*& interned = internedItemAt_[lookups_.ItemIdPosition(itemPosition)];
    if (interned == nullptr)
    {
        // The text is stored without an index entry, so a later Intern of the same id may return
        // another pointer. Item ids therefore have to be compared as texts, which
        // FlushPendingDemand does.
        interned = ids_.AddUnindexed(itemId);
    }
    return interned;
}

const std::wstring* SourceDemandBuilder::InternSource(const std::wstring& sourceId, std::uint32_t sourcePosition)
{
    // Only the first record of an id is the one the id finds: a record that repeats an
    // earlier id shares the index's text.
    if (sourcePosition == SourceRenderContextLookups::kNoPosition ||
        lookups_.SourceRank(sourcePosition) == SourceRenderContextLookups::kNoPosition)
    {
        return Intern(sourceId);
    }
    // The text comes from the table the catalog step filled, so neither a hash nor a text
    // comparison is needed.
    return sourceTextAtRank_[lookups_.SourceRank(sourcePosition)];
}

// Remembers the answer per source record, since one source may be asked about many times in a
// build. A source without a position in the lookups is evaluated on each call.
bool SourceDemandBuilder::KeepsActiveWhenHidden(const Core::SourceDefinitionRecord& source)
{
    const std::uint32_t position = lookups_.SourcePosition(source);
    if (position == SourceRenderContextLookups::kNoPosition)
    {
        return SourceProviderKeepsActiveWhenHidden(source);
    }
    std::uint8_t& known = keepsActiveAt_[position];
    if (known == 0)
    {
        // A negative answer is stored as 2, because 0 would read as "not asked yet" and repeat the
        // work.
        known = SourceProviderKeepsActiveWhenHidden(source) ? 1 : 2;
    }
    return known == 1;
}

// For callers that hold only ids: finds the source, interns layout and reason, and passes
// everything on. The item is given without a position, so its id is interned through the index. An
// id no source has is still recorded as demanded.
void SourceDemandBuilder::AddSourceDemand(const std::wstring& sourceId, const std::wstring& layoutId,
                                          const std::wstring& itemId, const std::wstring& reason,
                                          const SourceDemandOptions& options)
{
    if (sourceId.empty())
    {
        return;
    }
    AddResolvedSourceDemand(FindSource(sourceId), sourceId,
                            layoutId.empty() ? nullptr : InternRepeated(layoutId, lastLayout_), itemId,
                            SourceRenderContextLookups::kNoPosition,
                            reason.empty() ? nullptr : InternRepeated(reason, lastReason_), options);
}

// Folds one demand into the pending entry of its source. Nothing reaches the snapshot here;
// FlushPendingDemand writes it, so a step that reads the snapshot must flush first. `layout` and
// `reason` must be interned texts or null, because they are compared by pointer.
void SourceDemandBuilder::AddResolvedSourceDemand(const Core::SourceDefinitionRecord* source,
                                                  const std::wstring& sourceId, const std::wstring* layout,
                                                  const std::wstring& itemId, std::uint32_t itemPosition,
                                                  const std::wstring* reason, const SourceDemandOptions& options)
{
    if (sourceId.empty())
    {
        return;
    }
    const std::uint32_t position =
        source != nullptr ? lookups_.SourcePosition(*source) : SourceRenderContextLookups::kNoPosition;
    PendingSourceDemand* entry = nullptr;
    // Sources with a position find their entry by array access; other ids go through the map.
    if (position != SourceRenderContextLookups::kNoPosition)
    {
        entry = pendingAt_[position];
    }
    else if (const auto found = pendingBySource_.find(sourceId); found != pendingBySource_.end())
    {
        entry = found->second;
    }
    if (entry == nullptr)
    {
        // Pointers to the new entry are kept in `pendingAt_` or `pendingBySource_` until the next
        // flush, so `pending_` has to leave its elements in place while it grows.
        entry = &pending_.emplace_back();
        entry->sourceId = InternSource(sourceId, position);
        entry->sourcePosition = position;
        if (position != SourceRenderContextLookups::kNoPosition)
        {
            pendingAt_[position] = entry;
        }
        else
        {
            pendingBySource_.emplace(*entry->sourceId, entry);
        }
    }
    // The flags only ever turn on. One demand that counts as non-preview marks the source, however
    // many preview demands come before or after; a keep-active demand counts as non-preview and
    // primary whatever the current step's flags say.
    entry->nonPreview = entry->nonPreview || flags_.countsAsNonPreview || options.keepActive;
    bool primary = flags_.countsAsPrimary || options.keepActive;
    // A camera grid shown visibly in a layout the step engages is primary even when the step's
    // other demands are not.
    if (!primary && options.visible && flags_.engagesLayout)
    {
        primary = source != nullptr && IsSourceType(*source, Core::SourceType::DynamicCameraGrid);
    }
    entry->primary = entry->primary || primary;
    // Interned texts are equal exactly when they are the same text.
    if (flags_.countsInActiveLayout && !options.hiddenBySpotlight && activeLayout_ != nullptr &&
        (layout != nullptr ? layout == activeLayoutText_ : activeLayout_->id.empty()))
    {
        entry->activeLayout = true;
    }
    // A demand without a layout still counts below, but adds neither a layout, an item nor a
    // per-layout view.
    if (layout != nullptr)
    {
        AppendOnce(pendingLayouts_, entry->layoutIds, layout);
    }
    if (options.visible && layout != nullptr && !itemId.empty())
    {
        // Repeated pairs are allowed here; the flush removes them after sorting, which spares a
        // search on every call.
        pendingItems_.Append(entry->items, {layout, InternItem(itemId, itemPosition)});
    }
    if (reason != nullptr)
    {
        AppendOnce(pendingReasons_, entry->reasons, reason);
    }
    // Each call counts, including repeats. A source demanded twice visibly and once hidden ends up
    // with 3 demands and 2 visible ones.
    ++entry->demands;
    if (options.visible)
    {
        ++entry->visibleDemands;
        if (options.viewKind != 0)
        {
            // View kinds are bits. They are gathered once for the source as a whole and once per
            // layout, so bits 1 and 4 from two layouts give 5 overall and one bit for each layout.
            entry->views = static_cast<std::uint8_t>(entry->views | options.viewKind);
            if (layout != nullptr)
            {
                auto* seen =
                    pendingLayoutViews_.Find(entry->layoutViews, [&](const auto& view) { return view.first == layout; });
                if (seen != nullptr)
                {
                    seen->second = static_cast<std::uint8_t>(seen->second | options.viewKind);
                }
                else
                {
                    pendingLayoutViews_.Append(entry->layoutViews, {layout, options.viewKind});
                }
            }
        }
    }
    entry->transitionDemands += options.fromTransition ? 1 : 0;
    entry->collectionSceneDemands += options.fromCollectionScene ? 1 : 0;
    entry->keepActive = entry->keepActive || options.keepActive;
}

// Writes all pending demand into the snapshot in ascending id order, then empties the pending
// state. It may run several times in one build: later runs add to the counts and merge into the
// sets. Views only move on to `gatheredViews_`, which MergeGatheredViews handles at the end.
void SourceDemandBuilder::FlushPendingDemand()
{
    if (pending_.empty())
    {
        return;
    }
    // In id order. A source of the domain has its rank in the lookups' id order, so those
    // sort as integers; ids no source has sort as texts and are merged in.
    std::vector<std::pair<std::uint32_t, PendingSourceDemand*>> ranked;
    std::vector<std::pair<std::wstring_view, PendingSourceDemand*>> unranked;
    ranked.reserve(pending_.size());
    for (PendingSourceDemand& entry : pending_)
    {
        const std::uint32_t rank = entry.sourcePosition != SourceRenderContextLookups::kNoPosition
                                       ? lookups_.SourceRank(entry.sourcePosition)
                                       : SourceRenderContextLookups::kNoPosition;
        // A record that repeats an earlier id has a position but no rank, so it joins the ids
        // without a source.
        if (rank != SourceRenderContextLookups::kNoPosition)
        {
            ranked.emplace_back(rank, &entry);
        }
        else
        {
            unranked.emplace_back(*entry.sourceId, &entry);
        }
    }
    // Ranks are distinct and below the number of distinct ids: when many sources are
    // pending, placing each at its rank orders them in one walk.
    if (const std::size_t ranks = lookups_.SourcesInIdOrder().size(); ranked.size() >= ranks / 16)
    {
        std::vector<PendingSourceDemand*> byRank(ranks, nullptr);
        for (const auto& [rank, entry] : ranked)
        {
            byRank[rank] = entry;
        }
        std::size_t at = 0;
        for (std::size_t rank = 0; rank < ranks; ++rank)
        {
            if (byRank[rank] != nullptr)
            {
                // Writing back into `ranked` is possible because its entries were copied to the
                // table; distinct ranks mean the number written equals the number read.
                ranked[at++] = {static_cast<std::uint32_t>(rank), byRank[rank]};
            }
        }
    }
    else
    {
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::sort(unranked.begin(), unranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Records of one id follow each other: ranked ids are distinct, and an unranked id
    // (a record that repeats an earlier id, or an id no source has) may equal its
    // neighbour.
    std::vector<PendingSourceDemand*> sorted;
    sorted.reserve(pending_.size());
    bool repeatsAnId = false;
    {
        // An unranked entry follows a ranked one of the same id.
        const auto place = [&](PendingSourceDemand* entry, bool unranked)
        {
            // Only an unranked entry can equal the one before it, since ranked ids are distinct
            // and come first among equals.
            if (unranked && !sorted.empty() && *sorted.back()->sourceId == *entry->sourceId)
            {
                repeatsAnId = true;
            }
            sorted.push_back(entry);
        };
        auto next = unranked.begin();
        for (const auto& [rank, entry] : ranked)
        {
            // The comparison is strict, so an unranked entry with the same id as a ranked one is
            // placed after it, which is where the check above looks.
            for (; next != unranked.end() && next->first < std::wstring_view(*entry->sourceId); ++next)
            {
                place(next->second, true);
            }
            place(entry, false);
        }
        for (; next != unranked.end(); ++next)
        {
            place(next->second, true);
        }
    }
    SourceDemandSnapshot& out = snapshot_;
    const std::shared_ptr<const IdTextPool>& pool = ids_.Pool();
    // A member that is still empty takes the ids in order by appending them: no id is
    // compared again. Otherwise (a later flush, or ids written by another step) each id
    // is placed by search.
    const auto appends = [&](const auto& member) { return !repeatsAnId && member.empty(); };
    struct SetWriter
    {
        SourceIdSet& set;
        bool append;
        void Put(const std::wstring* id, const std::shared_ptr<const IdTextPool>& pool) const
        {
            if (append)
            {
                set.AppendInterned(id, pool);
            }
            else
            {
                set.InsertInterned(id, pool);
            }
        }
    };
    // Whether to append is decided here, before the first write. Asking again inside the loop
    // would find the member no longer empty and switch to searching after one id.
    const SetWriter demanded{out.demandedSourceIds, appends(out.demandedSourceIds)};
    const SetWriter nonPreview{out.nonPreviewSourceIds, appends(out.nonPreviewSourceIds)};
    const SetWriter primary{out.primarySourceIds, appends(out.primarySourceIds)};
    const SetWriter activeLayout{out.activeLayoutSourceIds, appends(out.activeLayoutSourceIds)};
    const SetWriter keepActive{out.keepActiveSourceIds, appends(out.keepActiveSourceIds)};
    // Returns the value stored for the id: a new one at the end when appending, otherwise the
    // existing or newly inserted one.
    const auto entryOf = [&](auto& map, bool append, const std::wstring* id) -> auto&
    { return append ? map.AppendInterned(id, pool) : map.TryEmplaceInterned(id, pool).first->second; };
    const bool appendLayouts = appends(out.layoutIdsBySource);
    const bool appendItems = appends(out.itemIdsBySourceAndLayout);
    const bool appendReasons = appends(out.reasonsBySource);
    const bool appendDemandCounts = appends(out.demandCounts);
    const bool appendVisibleCounts = appends(out.visibleDemandCounts);
    const bool appendTransitionCounts = appends(out.transitionDemandCounts);
    const bool appendCollectionSceneCounts = appends(out.collectionSceneDemandCounts);
    {
        // The sets of all sources are one block per member: room for all of them first.
        std::size_t layouts = 0, reasons = 0, sourcesWithItems = 0, itemLayouts = 0, items = 0;
        for (const PendingSourceDemand* entry : sorted)
        {
            layouts += entry->layoutIds.size;
            reasons += entry->reasons.size;
            if (entry->items.size > 0)
            {
                ++sourcesWithItems;
                // This may be too high, because a source's layouts include those where it has no
                // visible item; it is used only to reserve room.
                itemLayouts += entry->layoutIds.size; // its items' layouts are among them
                items += entry->items.size;
            }
        }
        if (appendLayouts)
        {
            out.layoutIdsBySource.reserve(sorted.size(), layouts);
        }
        if (appendReasons)
        {
            out.reasonsBySource.reserve(sorted.size(), reasons);
        }
        if (appendItems)
        {
            out.itemIdsBySourceAndLayout.reserve(sourcesWithItems, itemLayouts, items);
        }
    }
    if (appendDemandCounts)
    {
        out.demandCounts.reserve(sorted.size());
    }
    if (appendVisibleCounts)
    {
        out.visibleDemandCounts.reserve(sorted.size());
    }
    if (demanded.append)
    {
        out.demandedSourceIds.reserve(sorted.size());
    }
    const auto count = [&](SourceCountMap& counts, bool append, const std::wstring* id, std::uint32_t added)
    {
        // Zero is not written, so the maps filled through this helper list only sources with at
        // least one such demand.
        if (added > 0)
        {
            entryOf(counts, append, id) += added;
        }
    };
    // A source's gathered ids in ascending order, each once. Layout ids and reasons are
    // interned through the index, so each text is one pointer and was gathered once; an
    // item's id, interned by position, may repeat the text of another and is compared.
    TextOrder order;
    const auto sameText = [&](const std::wstring* a, const std::wstring* b) { return order.Same(a, b); };
    const auto textLess = [&](const std::wstring* a, const std::wstring* b) { return order.Less(a, b); };
    std::vector<const std::wstring*> ordered;
    std::vector<std::pair<const std::wstring*, const std::wstring*>> orderedItems;
    const auto orderSet = [&](const ChainedLists<const std::wstring*>::List& list,
                              const ChainedLists<const std::wstring*>& lists)
    {
        // `ordered` is a buffer shared by all sources. writeSet writes whatever it holds, so each
        // call must directly follow the orderSet for the same list.
        ordered.clear();
        lists.ForEach(list, [&](const std::wstring* text) { ordered.push_back(text); });
        std::sort(ordered.begin(), ordered.end(), textLess);
    };
    const auto writeSet = [&](SortedIdSetMap& map, bool append, const std::wstring* id)
    {
        if (append)
        {
            map.AppendInterned(id, ordered, pool);
            return;
        }
        // Inserting one by one joins the ids to those an earlier flush stored for this source.
        SortedIdSetMap::Slot set = map.SlotInterned(id, pool);
        for (const std::wstring* text : ordered)
        {
            set.InsertInterned(text, pool);
        }
    };
    for (PendingSourceDemand* entry : sorted)
    {
        const std::wstring* id = entry->sourceId;
        demanded.Put(id, pool);
        if (entry->nonPreview)
        {
            nonPreview.Put(id, pool);
        }
        if (entry->primary)
        {
            primary.Put(id, pool);
        }
        if (entry->activeLayout)
        {
            activeLayout.Put(id, pool);
        }
        if (entry->layoutIds.size > 0)
        {
            orderSet(entry->layoutIds, pendingLayouts_);
            writeSet(out.layoutIdsBySource, appendLayouts, id);
        }
        if (entry->items.size > 0)
        {
            orderedItems.clear();
            pendingItems_.ForEach(entry->items, [&](const auto& visible) { orderedItems.push_back(visible); });
            // Sorted by layout, then by item, so that a layout's items form one run and repeated
            // items are neighbours.
            std::sort(orderedItems.begin(), orderedItems.end(),
                      [&](const auto& a, const auto& b)
                      {
                          return sameText(a.first, b.first) ? textLess(a.second, b.second)
                                                            : textLess(a.first, b.first);
                      });
            NestedSortedIdSetMap& itemMap = out.itemIdsBySourceAndLayout;
            if (appendItems)
            {
                itemMap.AppendInterned(id, pool);
                // Each pass takes the run of one layout and writes it as a row. The pairs (L1, a),
                // (L1, a), (L1, b), (L2, a) become the rows L1 with a and b, and L2 with a.
                for (std::size_t first = 0; first < orderedItems.size();)
                {
                    const std::wstring* layout = orderedItems[first].first;
                    ordered.clear();
                    std::size_t next = first;
                    for (; next < orderedItems.size() && sameText(orderedItems[next].first, layout); ++next)
                    {
                        // Comparing with the last id kept is enough, because equal ids stand next
                        // to each other after the sort.
                        if (ordered.empty() || !sameText(ordered.back(), orderedItems[next].second))
                        {
                            ordered.push_back(orderedItems[next].second);
                        }
                    }
                    itemMap.AppendRowInterned(layout, ordered);
                    first = next;
                }
            }
            else
            {
                for (const auto& [layout, item] : orderedItems)
                {
                    itemMap.InsertInterned(id, layout, item, pool);
                }
            }
        }
        if (entry->reasons.size > 0)
        {
            orderSet(entry->reasons, pendingReasons_);
            writeSet(out.reasonsBySource, appendReasons, id);
        }
        // Adding rather than assigning keeps the total of an earlier flush in the same build.
        entryOf(out.demandCounts, appendDemandCounts, id) += entry->demands;
        count(out.visibleDemandCounts, appendVisibleCounts, id, entry->visibleDemands);
        count(out.transitionDemandCounts, appendTransitionCounts, id, entry->transitionDemands);
        count(out.collectionSceneDemandCounts, appendCollectionSceneCounts, id, entry->collectionSceneDemands);
        if (entry->keepActive)
        {
            keepActive.Put(id, pool);
        }
        if (entry->views != 0)
        {
            // In key order: the overall entry (the empty layout id) first, then the
            // layouts by id, so that the views of one flush need no sorting.
            gatheredViews_.push_back({id, nullptr, entry->views});
            // Sorting starts behind the overall entry just added. That entry has a null layout
            // pointer, which the comparison below would dereference.
            const std::size_t first = gatheredViews_.size();
            pendingLayoutViews_.ForEach(entry->layoutViews, [&](const auto& view)
                                        { gatheredViews_.push_back({id, view.first, view.second}); });
            std::sort(gatheredViews_.begin() + static_cast<std::ptrdiff_t>(first), gatheredViews_.end(),
                      [](const GatheredView& a, const GatheredView& b) { return *a.layoutId < *b.layoutId; });
        }
    }
    // Only the slots in use are reset, which avoids clearing one slot per source in the domain. It
    // has to happen before `pending_` is cleared, because the positions are read from its entries.
    for (const PendingSourceDemand& entry : pending_)
    {
        if (entry.sourcePosition != SourceRenderContextLookups::kNoPosition)
        {
            pendingAt_[entry.sourcePosition] = nullptr;
        }
    }
    pendingBySource_.clear();
    pending_.clear();
    pendingLayouts_.clear();
    pendingReasons_.clear();
    pendingItems_.clear();
    pendingLayoutViews_.clear();
}

// Records view bits without creating a demand: the source gets no count, layout or reason. The
// bits go to the source as a whole and, when a layout is given, to that layout too.
void SourceDemandBuilder::AddViewActivity(const std::wstring& sourceId, const std::wstring& layoutId,
                                          std::uint8_t bits)
{
    if (bits == 0 || sourceId.empty())
    {
        return;
    }
    const std::wstring* id = Intern(sourceId);
    // A null layout stands for the source as a whole and later becomes the entry with the empty
    // layout id.
    gatheredViews_.push_back({id, nullptr, bits});
    if (!layoutId.empty())
    {
        gatheredViews_.push_back({id, Intern(layoutId), bits});
    }
}

// Folds the gathered views into the catalog's view activity. Must run after the last flush, since
// each flush adds views. With catalog sources a and c, and views a with bit 1, b with bit 2 and b
// with bit 4, the result is a with bit 1 added, b with 6, and c unchanged.
void SourceDemandBuilder::MergeGatheredViews()
{
    const auto layoutOf = [](const GatheredView& view)
    { return view.layoutId != nullptr ? std::wstring_view(*view.layoutId) : std::wstring_view(); };
    // Orders a gathered view against a key (source id, then layout id). Ids are mostly
    // the same texts of the pool, which need no comparison.
    const auto compare = [&](const GatheredView& view, const std::wstring& sourceId, const std::wstring& layoutId)
    {
        // Equal pointers mean equal ids, but different pointers may still hold the same text, so
        // the texts decide then.
        if (view.sourceId != &sourceId)
        {
            if (const int order = view.sourceId->compare(sourceId); order != 0)
            {
                return order;
            }
        }
        return view.layoutId == &layoutId ? 0 : layoutOf(view).compare(layoutId);
    };
    const auto less = [&](const GatheredView& a, const GatheredView& b)
    {
        if (a.sourceId != b.sourceId)
        {
            if (const int order = a.sourceId->compare(*b.sourceId); order != 0)
            {
                return order < 0;
            }
        }
        return a.layoutId != b.layoutId && layoutOf(a) < layoutOf(b);
    };
    // One flush writes its views in key order; views from several steps need sorting.
    if (!std::is_sorted(gatheredViews_.begin(), gatheredViews_.end(), less))
    {
        std::sort(gatheredViews_.begin(), gatheredViews_.end(), less);
    }
    // The catalog's entries and the gathered views merge into a new map in one walk:
    // every key is appended in order, pointing to the texts the catalog's entries and the
    // views point to. A view is compared once with each catalog entry it passes, and the
    // entry it meets takes its bits.
    SourceViewActivityMap& map = snapshot_.viewActivity;
    const std::shared_ptr<const IdTextPool>& pool = ids_.Pool();
    SourceViewActivityMap merged;
    merged.reserve(map.size());
    // The merged map points to texts that belong to the old one, so it has to share ownership of
    // them before the old map is replaced below.
    merged.KeepTextsOf(map);
    auto old = map.begin();
    const auto copyOld = [&]
    {
        const auto [key, bits] = *old;
        merged.AppendInterned(&key.first, &key.second, bits, pool);
        ++old;
    };
    // The last key appended from the views, which the catalog does not have.
    const GatheredView* lastUnknown = nullptr;
    for (const GatheredView& view : gatheredViews_)
    {
        // Holds the result for the catalog entry where the walk stops: 0 for a match, negative
        // when the view belongs before that entry. The starting value 1 covers a walk that is
        // already past the end.
        int order = 1;
        while (old != map.end() && (order = compare(view, (*old).first.first, (*old).first.second)) > 0)
        {
            copyOld();
        }
        if (old != map.end() && order == 0)
        {
            // The entry is updated in the old map and not yet copied. Several views with the same
            // key therefore all reach it, and copyOld takes the combined bits along later.
            std::uint8_t& bits = (*old).second;
            bits = static_cast<std::uint8_t>(bits | view.bits);
            continue;
        }
        // A key the catalog does not have; equal views follow each other.
        if (lastUnknown != nullptr && !less(*lastUnknown, view))
        {
            // The last element is still the one appended for `lastUnknown`: an equal view passes
            // no further catalog entry, so nothing was copied in between.
            std::uint8_t& bits = (*std::prev(merged.end())).second;
            bits = static_cast<std::uint8_t>(bits | view.bits);
            continue;
        }
        merged.AppendInterned(view.sourceId, view.layoutId, view.bits, pool);
        lastUnknown = &view;
    }
    // Catalog entries behind the last view are taken over unchanged.
    while (old != map.end())
    {
        copyOld();
    }
    map = std::move(merged);
    gatheredViews_.clear();
}

// Demands the source of each individual recording and notes the audio or host feed that goes with
// it. The demand is keep-active, so it counts as primary and non-preview even though Build runs
// this step before any feed sets the flags.
void SourceDemandBuilder::RunRecordings(const std::vector<GuestIndividualRecordingDemand>& recordings)
{
    for (const GuestIndividualRecordingDemand& recording : recordings)
    {
        AddSourceDemand(
            recording.sourceId, recording.layoutId, {}, recording.reason,
            SourceDemandOptions{.visible = true, .keepActive = true, .viewKind = kSourceViewActivityProgram});
        // A participant's recording needs only its audio source noted; the host fields below do
        // not apply to it.
        if (recording.forParticipant)
        {
            if (!recording.auxiliarySourceId.empty())
            {
                snapshot_.participantAudioSourceIds.insert(recording.auxiliarySourceId);
            }
            continue;
        }
        if (!recording.hostInputId.empty() && !recording.auxiliarySourceId.empty())
        {
            snapshot_.recordedHostInputIds.insert(recording.hostInputId);
        }
        // A camera, or no video kind at all, needs no feed beyond the source demanded above.
        if (recording.hostVideoKind.empty() || TextEqualsInvariant(recording.hostVideoKind, L"camera"))
        {
            continue;
        }
        Graphics::DisplayFeedDescriptor feed;
        feed.layoutId = recording.layoutId;
        if (TextEqualsInvariant(recording.hostVideoKind, L"program"))
        {
            feed.kind = kProgramFeed;
        }
        else if (TextEqualsInvariant(recording.hostVideoKind, L"preview"))
        {
            feed.kind = kPreviewFeed;
        }
        else if (TextEqualsInvariant(recording.hostVideoKind, L"return_scene"))
        {
            feed.kind = kSceneFeed;
            feed.sceneId = recording.returnSceneId;
        }
        else
        {
            // An unknown video kind adds no host feed, but the source demand made above stays.
            continue;
        }
        // The auxiliary source id is the key of the host feed, so without one there is nothing to
        // store.
        if (recording.auxiliarySourceId.empty())
        {
            continue;
        }
        // When two recordings name the same auxiliary source, the later one's feed replaces the
        // earlier one's.
        snapshot_.hostFeeds[recording.auxiliarySourceId] = std::move(feed);
        MergeHostFeedDemand(recording.auxiliarySourceId, kSourceViewActivityProgram);
    }
}

void SourceDemandBuilder::RunOutputProfiles()
{
    // Replaces every flag the last feed left behind. Build turns four of them on again right after
    // this step, so the later steps depend on running behind it.
    flags_ = DemandFlags{true, false, false, false, false};
    for (const Core::LayoutRecord& layout : domain_.layouts)
    {
        for (const std::wstring& profileId : layout.destination_profile_ids)
        {
            const auto candidates = outputProfilesById_.find(profileId);
            if (candidates == outputProfilesById_.end())
            {
                continue;
            }
            const Core::OutputProfileRecord* profile = nullptr;
            // Ids can repeat across collections; only a profile from the layout's own collection
            // is used, and the first one if there are several.
            for (const Core::OutputProfileRecord* candidate : candidates->second)
            {
                if (candidate->collection_id == layout.collection_id)
                {
                    profile = candidate;
                    break;
                }
            }
            // Kinds 0, 7 and everything from 13 up demand nothing, so kinds 6, 8 and 12 go on
            // while 7 and 13 stop here.
            if (profile == nullptr || profile->kind == 0 || profile->kind == 7 || profile->kind >= 13)
            {
                continue;
            }
            // The reason contains the session id made from layout and profile, which keeps demands
            // of one profile in two layouts apart. The view kind 0 carries no view bits.
            DemandFeed(OutputProfileFeed(*profile, layout.id),
                       kOutputProfileDemandReasonPrefix + Core::OutputProfileRuntimeSessionId(layout.id, profile->id),
                       std::uint8_t{0});
        }
    }
}

void SourceDemandBuilder::RunTransition()
{
    // Both scenes must be known; with only one of them nothing is demanded.
    if (!studio_.active || studio_.fromSceneId.empty() || studio_.toSceneId.empty())
    {
        return;
    }
    // The sequence number ends the reason, so transition 7 and transition 8 between the same
    // scenes have different reasons.
    const std::wstring reason = kTransitionDemandReasonPrefix + std::to_wstring(studio_.transitionSequence);
    // Walking may engage further layouts; the transition plays in the ones engaged so far.
    const std::set<std::wstring> engaged = engagedLayoutIds_;
    for (const std::wstring& layoutId : engaged)
    {
        if (const Core::LayoutRecord* layout = FindLayout(layoutId))
        {
            // Both scenes are demanded for the whole transition, because the outgoing picture is
            // needed as well as the incoming one.
            DemandScene(studio_.fromSceneId, *layout, reason, true, false, {}, 0);
            DemandScene(studio_.toSceneId, *layout, reason, true, false, {}, 0);
        }
    }
}

// Keeps hidden cameras and device screens running when their setting asks for it. Engaged layouts
// come first, each with the sources of its own collection; then the active layout's collection
// adds those not yet kept active. Only sources that some scene item uses are considered.
void SourceDemandBuilder::RunCaptureKeepActive()
{
    if (!hasKeptActiveCaptures_)
    {
        return;
    }
    FlushPendingDemand();
    std::map<std::wstring, std::set<std::wstring>> keptByCollection;
    for (const Core::SceneItemRecord& item : domain_.scene_items)
    {
        const auto scene = scenesById_.find(item.scene_id);
        const Core::SourceDefinitionRecord* source = FindSource(item.source_id);
        if (scene == scenesById_.end() || source == nullptr)
        {
            continue;
        }
        if (KeptActiveCapture(*source))
        {
            // The set removes repeats, so a camera used by five items of a collection is handled
            // once for it.
            keptByCollection[scene->second.front()->collection_id].insert(source->id);
        }
    }
    if (keptByCollection.empty())
    {
        return;
    }
    const SourceDemandOptions kept{.keepActive = true};
    const std::set<std::wstring> engaged = engagedLayoutIds_;
    for (const std::wstring& layoutId : engaged)
    {
        const Core::LayoutRecord* layout = FindLayout(layoutId);
        if (layout == nullptr)
        {
            continue;
        }
        const auto sources = keptByCollection.find(layout->collection_id);
        if (sources == keptByCollection.end())
        {
            continue;
        }
        for (const std::wstring& sourceId : sources->second)
        {
            // The demand is not marked visible: it raises the total count and keeps the source
            // active, but adds no visible count, item or view.
            AddSourceDemand(sourceId, layout->id, {}, kCaptureKeepActiveReasonPrefix + layout->id, kept);
        }
    }
    if (activeLayout_ == nullptr)
    {
        return;
    }
    // The sources just kept active in engaged layouts are not demanded twice.
    FlushPendingDemand();
    const auto sources = keptByCollection.find(activeLayout_->collection_id);
    if (sources == keptByCollection.end())
    {
        return;
    }
    for (const std::wstring& sourceId : sources->second)
    {
        // This also skips sources an individual recording already keeps active.
        if (snapshot_.keepActiveSourceIds.contains(sourceId))
        {
            continue;
        }
        // A layout that already demands the source is preferred, and the first in the sorted set
        // is taken: with layouts b and c recorded, the demand names b even if a is active. The
        // active layout is used only when none is recorded.
        std::wstring layoutId = activeLayout_->id;
        if (const auto layouts = snapshot_.layoutIdsBySource.find(sourceId);
            layouts != snapshot_.layoutIdsBySource.end() && !layouts->second.empty())
        {
            layoutId = *layouts->second.begin();
        }
        // The reason ends with the collection id here, not with a layout id as in the loop above.
        AddSourceDemand(sourceId, layoutId, {}, kCaptureKeepActiveReasonPrefix + activeLayout_->collection_id, kept);
    }
}

void SourceDemandBuilder::RunGuestMediaAudio()
{
    // A guest media source of the active layout carries its guest's audio.
    if (guest_ == nullptr)
    {
        return;
    }
    // The loop below reads the demanded and active layout ids from the snapshot, so pending demand
    // must be written first.
    FlushPendingDemand();
    // The loop inserts only into the participant audio set, so the set being walked does not
    // change.
    for (const std::wstring& id : snapshot_.demandedSourceIds)
    {
        const Core::SourceDefinitionRecord* source = FindSource(id);
        if (!snapshot_.activeLayoutSourceIds.contains(id) || source == nullptr ||
            source->source_type_value != static_cast<std::uint32_t>(Core::SourceType::GuestMedia))
        {
            continue;
        }
        const std::wstring roomId = Core::SourceSettingText(source->settings, L"guestRoomId");
        const std::wstring participantId = Core::SourceSettingText(source->settings, L"guestParticipantId");
        // Room and participant id must both match, and a participant at the Removed stage is
        // treated as absent.
        const auto participant =
            std::find_if(guest_->participants.begin(), guest_->participants.end(),
                         [&](const Guest::GuestParticipantRecord& candidate)
                         {
                             return candidate.roomId == roomId && candidate.id == participantId &&
                                    candidate.stage != Guest::GuestParticipantStage::Removed;
                         });
        if (participant == guest_->participants.end())
        {
            continue;
        }
        if (std::wstring audio = GuestParticipantAudioSourceId(participant->roomId, participant->id); !audio.empty())
        {
            snapshot_.participantAudioSourceIds.insert(std::move(audio));
        }
    }
}

void SourceDemandBuilder::RunAssetEditing()
{
    // Applies only when the scene being edited is an asset scene; editing any other scene adds
    // nothing here.
    if (sceneEdit_ == nullptr || !Core::NormalAssetEdit::IsAssetScene(domain_, sceneEdit_->sceneId))
    {
        return;
    }
    // Selected items are demanded as primary without counting as shown in the active layout. The
    // flags are not restored, so this has to stay the last step that adds demand; the flush after
    // it does not read them.
    flags_.countsInActiveLayout = false;
    flags_.countsAsPrimary = true;
    for (const Core::SceneItemRecord& item : domain_.scene_items)
    {
        if (Core::NormalAssetEdit::IsSelected(*sceneEdit_, item))
        {
            AddSourceDemand(item.source_id, sceneEdit_->layoutId, item.id, kNormalAssetEditorDemandReason,
                            SourceDemandOptions{.visible = true});
        }
    }
}

// Runs all steps in a fixed order, since later ones use what earlier ones leave behind: interned
// texts, flags, engaged layouts and flushed demand. A builder is good for one call, because the
// result is moved out at the end.
SourceDemandSnapshot SourceDemandBuilder::Build(const std::vector<SourceDemandFeed>& feeds,
                                                const std::vector<GuestIndividualRecordingDemand>* individualRecordings)
{
    // The catalog receives position tables made by the lookups, so both must use the same value
    // for "no position".
    static_assert(SourceRenderContextLookups::kNoPosition == kSourceViewNoPosition);
    // First: every ranked source id's text comes from the catalog.
    snapshot_.viewActivity = SourceViewActivityCatalog(domain_, lookups_.SourcesInIdOrder(), lookups_.SourceRanks(),
                                                       lookups_.SourcePositionsOfItems(), ids_, sourceTextAtRank_);
    // Without a guest snapshot the on-screen host inputs, planned participants and card order stay
    // empty.
    if (guest_ != nullptr)
    {
        Lifecycle::GuestAudioRuntimeDemandPlan plan = Lifecycle::BuildGuestAudioRuntimeDemandPlan(*guest_);
        snapshot_.onScreenHostInputIds =
            SourceIdSet(plan.onScreenHostInputIds.begin(), plan.onScreenHostInputIds.end());
        planParticipants_ = std::move(plan.onScreenParticipants);
        cardOrder_ = GuestOnScreenCardOrder(*guest_);
    }
    flags_ = DemandFlags{};
    if (individualRecordings != nullptr)
    {
        RunRecordings(*individualRecordings);
    }
    for (const SourceDemandFeed& feed : feeds)
    {
        flags_.countsInActiveLayout = feed.countsInActiveLayout;
        // A feed's demands are primary exactly when they count in the active layout; there is no
        // separate setting for it.
        flags_.countsAsPrimary = feed.countsInActiveLayout;
        flags_.engagesLayout = feed.engagesLayout;
        flags_.countsAsNonPreview = feed.countsAsNonPreview;
        DemandFeed(feed.descriptor, feed.reason, feed.viewKind);
    }
    RunOutputProfiles();
    // From here on demands count as primary and non-preview and engage their layout, whatever the
    // last feed said.
    flags_.carriesGridAudio = true;
    flags_.countsAsPrimary = true;
    flags_.engagesLayout = true;
    flags_.countsAsNonPreview = true;
    // Transition and keep-active demands follow the feeds because both go by the layouts engaged
    // so far; run earlier, they would find too few.
    RunTransition();
    RunCaptureKeepActive();
    RunGridDemands();
    RunHostFeeds();
    RunGuestMediaAudio();
    RunAssetEditing();
    // Writes what the steps since the last flush gathered. It has to come before the merge,
    // because it still adds views.
    FlushPendingDemand();
    MergeGatheredViews();
    // The explicit move is needed because `snapshot_` is a member, which a plain return would
    // copy.
    return std::move(snapshot_);
}

} // namespace Demand

// For callers without lookups of their own. Those that build several snapshots from one domain can
// make the lookups once and use the other overload.
SourceDemandSnapshot BuildSourceDemandSnapshot(
    const Core::DomainSnapshot& domain, const std::vector<SourceDemandFeed>& feeds,
    const Core::StudioTransitionSnapshot& studioTransition,
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& presentationFlags,
    const Guest::GuestSnapshot* guest, const std::vector<GuestIndividualRecordingDemand>* individualRecordings,
    const Core::SceneEditSnapshot* sceneEdit, const std::vector<GuestGridSpotlightRoute>& spotlightRoutes)
{
    // The temporary lookups live until this whole statement has finished, which covers the
    // builder's use of them.
    return BuildSourceDemandSnapshot(SourceRenderContextLookups(domain), feeds, studioTransition, presentationFlags,
                                     guest, individualRecordings, sceneEdit, spotlightRoutes);
}

SourceDemandSnapshot BuildSourceDemandSnapshot(
    const SourceRenderContextLookups& lookups, const std::vector<SourceDemandFeed>& feeds,
    const Core::StudioTransitionSnapshot& studioTransition,
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& presentationFlags,
    const Guest::GuestSnapshot* guest, const std::vector<GuestIndividualRecordingDemand>* individualRecordings,
    const Core::SceneEditSnapshot* sceneEdit, const std::vector<GuestGridSpotlightRoute>& spotlightRoutes)
{
    Demand::SourceDemandBuilder builder(lookups, studioTransition, presentationFlags, guest, sceneEdit,
                                        spotlightRoutes);
    return builder.Build(feeds, individualRecordings);
}

} // namespace Orvex::Native::Runtime
