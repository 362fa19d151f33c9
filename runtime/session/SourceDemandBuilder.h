#pragma once

// The working state of one source demand computation, shared by its files: the lookups
// built once per call, the current demand flags and the records collected for the later
// steps. Only the demand computation uses it.

#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/guest/GuestRecords.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/session/SourceDemand.h"
#include "runtime/session/SourceRenderContexts.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime::Demand
{

struct DemandFlags
{
    bool countsInActiveLayout = true;
    bool countsAsPrimary = true;
    bool engagesLayout = true;
    bool carriesGridAudio = true;
    bool countsAsNonPreview = true;

    bool operator==(const DemandFlags&) const = default;
};

struct HostFeedDemand
{
    std::uint8_t viewKinds = 0;
    DemandFlags flags{false, false, false, false, false};

    bool operator==(const HostFeedDemand&) const = default;
};

struct SourceGridDemand
{
    const Core::SourceDefinitionRecord* source = nullptr;
    const Core::LayoutRecord* layout = nullptr;
    std::wstring reason;
    std::uint8_t viewKind = 0;
    DemandFlags flags;
};

// The demand of one item: the scene item id and the options AddSourceDemand takes.
struct SourceDemandOptions
{
    bool visible = false;
    bool fromTransition = false;
    bool fromCollectionScene = false;
    bool keepActive = false;
    std::uint8_t viewKind = 0;
    bool hiddenBySpotlight = false;
};

// Many short lists in one vector: each list chains its links, so once the vector has
// grown, appending to any list allocates nothing. Lists keep their insertion order.
template <typename Value> class ChainedLists
{
public:
    struct List
    {
        std::uint32_t first = kEnd;
        std::uint32_t last = kEnd;
        std::uint32_t size = 0;
    };

    void Append(List& list, const Value& value)
    {
        const auto at = static_cast<std::uint32_t>(links_.size());
        links_.push_back(Link{value, kEnd});
        if (list.last == kEnd)
        {
            list.first = at;
        }
        else
        {
            links_[list.last].next = at;
        }
        list.last = at;
        ++list.size;
    }
    // The first value of the list `matches` accepts; null for none.
    template <typename Matches> Value* Find(const List& list, const Matches& matches)
    {
        for (std::uint32_t at = list.first; at != kEnd; at = links_[at].next)
        {
            if (matches(links_[at].value))
            {
                return &links_[at].value;
            }
        }
        return nullptr;
    }
    template <typename Visit> void ForEach(const List& list, const Visit& visit) const
    {
        for (std::uint32_t at = list.first; at != kEnd; at = links_[at].next)
        {
            visit(links_[at].value);
        }
    }
    // Every list made so far is then empty: the caller drops them too.
    void clear() noexcept { links_.clear(); }

private:
    static constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
    struct Link
    {
        Value value;
        std::uint32_t next = kEnd;
    };
    std::vector<Link> links_;
};

class SourceDemandBuilder
{
public:
    SourceDemandBuilder(const SourceRenderContextLookups& lookups, const Core::StudioTransitionSnapshot& studio,
                        const PresentationFlagsByItemId& presentationFlags, const Guest::GuestSnapshot* guest,
                        const Core::SceneEditSnapshot* sceneEdit, const std::vector<GuestGridSpotlightRoute>& routes);

    SourceDemandSnapshot Build(const std::vector<SourceDemandFeed>& feeds,
                               const std::vector<GuestIndividualRecordingDemand>* individualRecordings);

    void AddSourceDemand(const std::wstring& sourceId, const std::wstring& layoutId, const std::wstring& itemId,
                         const std::wstring& reason, const SourceDemandOptions& options);
    // The same for an id already resolved: `source` is FindSource(sourceId), and
    // `itemPosition` the position of the domain item whose id is `itemId` (or
    // kNoPosition).
    // `layout` and `reason` are interned (Intern), or null for an empty id and reason.
    void AddResolvedSourceDemand(const Core::SourceDefinitionRecord* source, const std::wstring& sourceId,
                                 const std::wstring* layout, const std::wstring& itemId, std::uint32_t itemPosition,
                                 const std::wstring* reason, const SourceDemandOptions& options);

    // Feeds and scenes.
    void DemandFeed(const Graphics::DisplayFeedDescriptor& descriptor, const std::wstring& reason,
                    std::optional<std::uint8_t> viewKind);
    void DemandScene(const std::wstring& sceneId, const Core::LayoutRecord& layout, const std::wstring& reason,
                     bool fromTransition, bool fromCollectionScene, const std::wstring& rootItemId,
                     std::uint8_t viewKind);
    void DemandSource(const std::wstring& sourceId, const Core::LayoutRecord* layout, const std::wstring& reason,
                      std::uint8_t viewKind);
    void DemandCollectionScene(const Core::LayoutRecord& layout, const Core::CollectionRecord& collection,
                               const std::wstring& reason, bool wantPreview, std::uint8_t viewKind);
    void DemandChannelLayers(const Core::LayoutRecord& layout, const std::wstring& reason, std::uint8_t viewKind,
                             std::uint32_t feedKind, const std::wstring& layerId, const std::wstring& shownSceneId);

    // Grids and host feeds.
    void DemandGrid(const Core::SourceDefinitionRecord& source, const Core::LayoutRecord& layout,
                    const Core::SceneItemRecord* item, const std::wstring& reason, bool visible, bool fromTransition,
                    bool fromCollectionScene, std::uint8_t viewKind,
                    const Core::DynamicCameraGridAllocation* allocation, const Guest::GuestCardIndex* card = nullptr);
    void RunGridDemands();
    void RunHostFeeds();
    void MergeHostFeedDemand(const std::wstring& hostFeedId, std::uint8_t viewKinds);

    const Core::LayoutRecord* FindLayout(const std::wstring& layoutId) const;
    const Core::CollectionRecord* FindCollection(const std::wstring& collectionId) const;
    const Core::SourceDefinitionRecord* FindSource(const std::wstring& sourceId) const;
    const Core::SceneRecord* FindSceneInCollection(const std::wstring& sceneId, const std::wstring& collectionId) const;
    bool StudioModeOn() const noexcept { return studio_.enabled; }

private:
    struct SceneWalk;
    void WalkScene(SceneWalk& walk, const std::wstring& sceneId, bool visible, const std::wstring& rootItemId,
                   std::optional<std::size_t> routeIndex);
    std::vector<Core::DynamicCameraGridAllocation> Allocate(const Core::LayoutRecord& layout,
                                                            const std::wstring& sceneId, std::uint32_t firstSlot,
                                                            const std::wstring& rootItemId);
    bool HostFeedLoops(const std::wstring& hostFeedId, const Graphics::DisplayFeedDescriptor& descriptor,
                       std::set<std::wstring>& visited) const;
    // The rendered return feed a host card shows in `layout` and its host feed source
    // id; none for a camera, no picture or a scene outside the layout's collection.
    std::optional<std::pair<Graphics::DisplayFeedDescriptor, std::wstring>>
    HostInputReturnFeed(const Guest::GuestHostInputRecord& hostInput, const Core::LayoutRecord& layout) const;
    void RunGuestMediaAudio();
    void RunRecordings(const std::vector<GuestIndividualRecordingDemand>& recordings);
    void RunOutputProfiles();
    void RunTransition();
    void RunCaptureKeepActive();
    void RunAssetEditing();

    const SourceRenderContextLookups& lookups_;
    const Core::DomainSnapshot& domain_;
    const Core::StudioTransitionSnapshot& studio_;
    const PresentationFlagsByItemId& presentationFlags_;
    const Guest::GuestSnapshot* guest_;
    const Core::SceneEditSnapshot* sceneEdit_;
    const std::vector<GuestGridSpotlightRoute>& routes_;

    // Every index is keyed by views of the domain's own ids; the items, sources and
    // layout states are the lookups' own.
    std::unordered_map<std::wstring_view, const Core::LayoutRecord*> layoutsById_;
    std::unordered_map<std::wstring_view, const Core::CollectionRecord*> collectionsById_;
    std::unordered_map<std::wstring_view, std::vector<const Core::SceneRecord*>> scenesById_;
    std::unordered_map<std::wstring_view, std::vector<const Core::SceneItemRecord*>> itemsByScene_;
    std::unordered_map<std::wstring_view, std::vector<const Core::OutputProfileRecord*>> outputProfilesById_;
    const Core::LayoutRecord* activeLayout_ = nullptr;
    // Without grid sources no allocation is ever read, so none is made.
    bool hasGridSources_ = false;
    // Without a camera that keeps active when hidden, the keep-active step has nothing
    // to find, so it does not walk the items.
    bool hasKeptActiveCaptures_ = false;
    std::unordered_map<std::wstring, Core::DynamicCameraGridSlotIndex> slotIndexes_;

    // From the guest snapshot: the on-screen card order and the guests whose audio the
    // plan allows; both empty without one.
    std::vector<Guest::GuestCardIndex> cardOrder_;
    std::set<std::pair<std::wstring, std::wstring>> planParticipants_;

    // The demand of one source gathered since the last flush. Every member of the
    // snapshot that AddSourceDemand writes is a set or a sum, so gathering per source
    // and writing once in id order gives the same snapshot as writing each demand, at
    // one ordered search per source instead of one per demand and member.
    struct PendingSourceDemand
    {
        const std::wstring* sourceId = nullptr;
        // In the domain's sources, or kNoPosition for an id no source has.
        std::uint32_t sourcePosition = SourceRenderContextLookups::kNoPosition;
        bool nonPreview = false;
        bool primary = false;
        bool activeLayout = false;
        bool keepActive = false;
        std::uint32_t demands = 0;
        std::uint32_t visibleDemands = 0;
        std::uint32_t transitionDemands = 0;
        std::uint32_t collectionSceneDemands = 0;
        // Interned layout ids and reasons, each at most once; visible items by layout
        // (lists of the builder's pendingLayouts_, pendingReasons_, pendingItems_).
        ChainedLists<const std::wstring*>::List layoutIds;
        ChainedLists<const std::wstring*>::List reasons;
        ChainedLists<std::pair<const std::wstring*, const std::wstring*>>::List items;
        // How the source is seen: over all layouts, then in each interned layout
        // (pendingLayoutViews_).
        std::uint8_t views = 0;
        ChainedLists<std::pair<const std::wstring*, std::uint8_t>>::List layoutViews;
    };
    ChainedLists<const std::wstring*> pendingLayouts_;
    ChainedLists<const std::wstring*> pendingReasons_;
    ChainedLists<std::pair<const std::wstring*, const std::wstring*>> pendingItems_;
    ChainedLists<std::pair<const std::wstring*, std::uint8_t>> pendingLayoutViews_;
    // One source's view bits on one layout (null: over all layouts), gathered during the
    // pass and merged into the snapshot's view map once at its end.
    struct GatheredView
    {
        const std::wstring* sourceId = nullptr;
        const std::wstring* layoutId = nullptr;
        std::uint8_t bits = 0;
    };
    void AddViewActivity(const std::wstring& sourceId, const std::wstring& layoutId, std::uint8_t bits);
    void MergeGatheredViews();
    // Every id and reason the snapshot holds is one text of the pass's pool.
    const std::wstring* Intern(const std::wstring& text) { return ids_.Intern(text); }
    // The same, null for an empty text.
    const std::wstring* InternUnlessEmpty(const std::wstring& text) { return text.empty() ? nullptr : Intern(text); }
    // The same for a text that usually repeats the one before (a scene walk's layout
    // and reason): one comparison instead of a hash lookup.
    const std::wstring* InternRepeated(const std::wstring& text, const std::wstring*& last)
    {
        if (last == nullptr || *last != text)
        {
            last = Intern(text);
        }
        return last;
    }
    // Writes the gathered demand into the snapshot; the steps that read the snapshot's
    // per-source members call it first.
    void FlushPendingDemand();

    // An item id the walk shows, interned once per pass (items are walked once per
    // layout and feed).
    const std::wstring* InternItem(const std::wstring& itemId, std::uint32_t itemPosition);
    // A source id, once per pass for a source of the domain (`sourcePosition`, or
    // kNoPosition): the view catalog's text of the id.
    const std::wstring* InternSource(const std::wstring& sourceId, std::uint32_t sourcePosition);
    // SourceProviderKeepsActiveWhenHidden, read once per source of the domain.
    bool KeepsActiveWhenHidden(const Core::SourceDefinitionRecord& source);

    IdInterner ids_;
    std::deque<PendingSourceDemand> pending_;
    // The pending record of a source by its position in the domain's sources; by id
    // for an id no source has.
    std::vector<PendingSourceDemand*> pendingAt_;
    std::unordered_map<std::wstring_view, PendingSourceDemand*> pendingBySource_;
    std::vector<const std::wstring*> internedItemAt_;
    // The text of each ranked source id, interned by the view catalog.
    std::vector<const std::wstring*> sourceTextAtRank_;
    // By source position: 0 not read yet, 1 keeps active when hidden, 2 does not.
    std::vector<std::uint8_t> keepsActiveAt_;
    const std::wstring* lastLayout_ = nullptr;
    const std::wstring* lastReason_ = nullptr;
    // The active layout's id, interned; null without an active layout.
    const std::wstring* activeLayoutText_ = nullptr;
    std::vector<GatheredView> gatheredViews_;

    DemandFlags flags_;
    std::set<std::wstring> engagedLayoutIds_;
    std::vector<SourceGridDemand> gridDemands_;
    std::map<std::wstring, HostFeedDemand> hostFeedDemands_;
    SourceDemandSnapshot snapshot_;
};

} // namespace Orvex::Native::Runtime::Demand
