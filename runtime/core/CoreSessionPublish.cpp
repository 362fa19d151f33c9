// Publication of the committed workspace state: the immutable record readers take
// under the publish mutex alone, its readers, and the two observers.

#include "runtime/core/CoreSession.h"

#include "foundation/shortcuts/ShortcutBindings.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

// Both flags share one atomic byte; the writer and FilterClipboardState must use the same bits.
constexpr std::uint8_t kVisualClipboardBit = 1U << 0U;
constexpr std::uint8_t kAudioClipboardBit = 1U << 1U;

} // namespace

// An empty string stands for no active collection.
std::wstring ActiveCollectionId(const DomainSnapshot& snapshot)
{
    const CollectionRecord* collection = FindActiveCollection(snapshot);
    return collection != nullptr ? collection->id : std::wstring();
}

void CoreSession::PublishDomainState()
{
    PublishDomainState(workspace_.Snapshot());
}

void CoreSession::RefreshFilterClipboardCache()
{
    // One store, so a reader never sees the bits of two states mixed.
    const WorkspaceSession::FilterClipboardFlags clipboard = workspace_.FilterClipboardState();
    // With both filled the byte is 3, with only audio it is 2. The release store pairs with the
    // acquire load in FilterClipboardState.
    filterClipboardFlags_.store(static_cast<std::uint8_t>((clipboard.visual ? kVisualClipboardBit : 0U) |
                                                          (clipboard.audio ? kAudioClipboardBit : 0U)),
                                std::memory_order_release);
}

// Builds the complete new record before taking publishMutex_, so readers wait only for a pointer
// swap. The previous record is read and the new one swapped in under separate locks, so callers
// must not let two publications overlap: both would count their shortcut revision from the same
// predecessor.
void CoreSession::PublishDomainState(DomainSnapshot snapshot)
{
    RefreshFilterClipboardCache();

    auto state = std::make_shared<PublishedDomainState>();
    // The parameter is moved from here on; later steps must read state->snapshot.
    state->snapshot = std::move(snapshot);
    sceneEdit_.RevalidateSourceSize(state->snapshot);
    state->layoutPresetOptions = BuildLayoutPresetCatalogForState(state->snapshot);
    state->shortcutDocument = SerializeShortcutBindings(state->snapshot.shortcut_bindings);
    const CollectionRecord* active = FindActiveCollection(state->snapshot);
    if (active != nullptr)
    {
        state->activeCollectionId = active->id;
    }

    // Holding the old record keeps its shortcut document and collection id alive while the next
    // revision is worked out from them.
    const std::shared_ptr<const PublishedDomainState> previous = ReadPublishedDomain();
    // Refreshed at every publication, not only when the active collection changes: an
    // appearance edit of the same collection must move the studio mode key with it.
    floatingAppearance_.store(active != nullptr && active->use_floating_ui, std::memory_order_release);
    // The first publication has no predecessor and starts from revision 0 with an empty document
    // and collection id.
    state->shortcutRevision =
        previous ? NextShortcutRevision(previous->shortcutRevision, previous->shortcutDocument,
                                        previous->activeCollectionId, state->shortcutDocument,
                                        state->activeCollectionId)
                 : NextShortcutRevision(0, {}, {}, state->shortcutDocument, state->activeCollectionId);

    // After the swap this pointer holds the old record. It is declared outside the locked block,
    // so if this was the last reference the record is destroyed after the mutex is released.
    std::shared_ptr<const PublishedDomainState> released = std::move(state);
    {
        std::lock_guard lock(publishMutex_);
        published_.swap(released);
    }
}

std::shared_ptr<const CoreSession::PublishedDomainState> CoreSession::ReadPublishedDomain() const
{
    // Only the pointer is copied under the lock. The caller's copy keeps the record alive even if
    // a newer one is published right after.
    std::lock_guard lock(publishMutex_);
    return published_;
}

std::shared_ptr<const DomainSnapshot> CoreSession::AcquireDomainState() const
{
    std::shared_ptr<const PublishedDomainState> state = ReadPublishedDomain();
    if (!state)
    {
        return {};
    }
    // Taken before the move below, which empties state.
    const DomainSnapshot* snapshot = &state->snapshot;
    // Aliasing constructor: the result points at the snapshot member but shares ownership of the
    // whole record, so no snapshot is copied.
    return std::shared_ptr<const DomainSnapshot>(std::move(state), snapshot);
}

// Returns a full copy, or an empty snapshot before the first publication; AcquireDomainState
// avoids the copy.
DomainSnapshot CoreSession::DomainState() const
{
    const std::shared_ptr<const PublishedDomainState> state = ReadPublishedDomain();
    return state ? state->snapshot : DomainSnapshot{};
}

// Swaps in a ready record without refreshing the clipboard flags or floatingAppearance_. The old
// record leaves through the parameter, which is destroyed after the lock guard.
void CoreSession::ReplacePublishedDomain(std::shared_ptr<const PublishedDomainState> state)
{
    std::lock_guard lock(publishMutex_);
    published_.swap(state);
}

// No value means that nothing is published or the layout is unknown; false means that it belongs
// to another collection.
std::optional<bool> CoreSession::LayoutBelongsToActiveCollection(std::wstring_view layoutId) const
{
    const std::shared_ptr<const PublishedDomainState> state = ReadPublishedDomain();
    if (!state)
    {
        return std::nullopt;
    }
    const LayoutRecord* layout = FindLayoutById(state->snapshot, layoutId);
    if (layout == nullptr)
    {
        return std::nullopt;
    }
    return layout->collection_id == state->activeCollectionId;
}

std::vector<LayoutPresetOptionRecord> CoreSession::LayoutPresetOptions() const
{
    const std::shared_ptr<const PublishedDomainState> state = ReadPublishedDomain();
    // Before the first publication there are no custom presets to merge in, so the catalog built
    // without a state is returned.
    return state ? state->layoutPresetOptions : BuildLayoutPresetCatalog();
}

std::vector<SourceTypeMetadataRecord> CoreSession::SourceTypes() const
{
    const auto rows = SourceTypeRegistry::All();
    return std::vector<SourceTypeMetadataRecord>(rows.begin(), rows.end());
}

FilterClipboardSnapshot CoreSession::FilterClipboardState() const noexcept
{
    const std::uint8_t flags = filterClipboardFlags_.load(std::memory_order_acquire);
    return FilterClipboardSnapshot{(flags & kVisualClipboardBit) != 0, (flags & kAudioClipboardBit) != 0};
}

void CoreSession::SetDomainObserver(DomainObserver observer)
{
    std::lock_guard lock(sessionMutex_);
    domainObserver_ = std::move(observer);
}

void CoreSession::SetStudioModeObserver(StudioModeObserver observer)
{
    std::lock_guard lock(sessionMutex_);
    studioModeObserver_ = std::move(observer);
}

void CoreSession::SetSceneEditDomainProjection(SceneEditDomainProjection projection)
{
    std::lock_guard lock(sessionMutex_);
    sceneEditDomainProjection_ = std::move(projection);
}

// Reads the live workspace, not the published record, and calls the observer with sessionMutex_
// held, so a slow observer holds up other users of that mutex.
void CoreSession::PublishStudioMode()
{
    std::lock_guard lock(sessionMutex_);
    if (!studioModeObserver_)
    {
        return;
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    studioModeObserver_(studioTransition_.Snapshot(snapshot).enabled, true);
}

} // namespace Orvex::Native::Core
