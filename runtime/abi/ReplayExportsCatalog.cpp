// The replay catalog snapshot and tag file exports. Each checks its whole record before
// the handle is resolved; a catalog snapshot owns the catalog and every text and array
// its views point into until it is disposed.

#include "orvex/runtime/replay.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ReplayExportsShared.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/replay/ReplayCatalogFilter.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeResult.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

using ReplayExports::HasText;
using ReplayExports::IsFlag;
using ReplayExports::Refused;
using ReplayExports::TextsOf;
using ReplayExports::TextsValid;

// The arrays are filled once and never grow afterwards, except the per-entity lists,
// which live in deques so that a pointer handed out earlier stays valid.
struct OwnedReplayCatalogSnapshot
{
    // Holds the text that the views point at. It lives in the same owner as the arrays of views,
    // so freeing the owner ends both together and no view may be used after that.
    RuntimeAbiTextOwner texts;
    // Moved in before the first view is made, and not to be changed afterwards, since the pointers
    // and counts in the record are worked out from it.
    Replay::ReplayCatalogSnapshot catalog;
    // One inner list per non-empty set of tags, shared by events, clips and playlist items. Only
    // TagViews fills a list, and it is left alone afterwards because a view holds its data
    // pointer.
    std::deque<std::vector<OrvexRuntimeTextView>> tagLists;
    std::deque<std::vector<std::uint32_t>> slotLists;
    std::deque<std::vector<OrvexRuntimeReplayBufferSegmentView>> segmentLists;
    std::vector<OrvexRuntimeReplayTagView> tags;
    std::vector<OrvexRuntimeReplayEventListView> eventLists;
    std::vector<OrvexRuntimeReplayEventView> events;
    // The clips of all events in one flat array, in event order. An event names its own clips by a
    // first index and a count, not by a pointer.
    std::vector<OrvexRuntimeReplayClipView> clips;
    std::vector<OrvexRuntimeReplayPlaylistView> playlists;
    // The items of all playlists, laid out in the same way as the clips: one unbroken run per
    // playlist.
    std::vector<OrvexRuntimeReplayPlaylistItemView> items;
};

// data() on an empty vector may or may not be null, so an empty array is turned into a definite
// null to go with its count of 0. The pointer lasts only until the vector reallocates, so call
// this once the array is full.
template <typename T> const T* DataOrNull(const std::vector<T>& values) noexcept
{
    return values.empty() ? nullptr : values.data();
}

// Makes one text view per name, in the order of `names`, and returns the first; the caller sets
// the count from the same list. Two names add one list of two views to the owner. No names add no
// list and give null.
const OrvexRuntimeTextView* TagViews(OwnedReplayCatalogSnapshot& owner, const std::vector<std::wstring>& names)
{
    if (names.empty())
    {
        return nullptr;
    }
    // The list is built in place inside the deque, so the pointer returned below belongs to memory
    // that the owner frees. The reference holds through the loop because nothing in it appends to
    // tagLists.
    std::vector<OrvexRuntimeTextView>& views = owner.tagLists.emplace_back();
    views.reserve(names.size());
    for (const std::wstring& name : names)
    {
        views.push_back(owner.texts.View(name));
    }
    return views.data();
}

// Adds one clip to the end of the flat clip array, with its tags and segments in lists of their
// own. It does not record which event the position belongs to; AppendEventView works that out from
// the array's size before and after.
void AppendClipView(OwnedReplayCatalogSnapshot& owner, const Replay::ReplayClipSnapshot& clip)
{
    RuntimeAbiTextOwner& t = owner.texts;
    // The braces zero the whole view, so a field that is skipped below, such as `segments` for a
    // clip that has none, goes out as null or 0.
    OrvexRuntimeReplayClipView view{};
    view.size = sizeof(OrvexRuntimeReplayClipView);
    view.clip_id = t.View(clip.clip_id);
    view.event_id = t.View(clip.event_id);
    view.session_directory = t.View(Core::Paths::ToWideText(clip.session_directory));
    view.input_slot = clip.input_slot;
    view.in_timestamp_ns = clip.in_timestamp_ns;
    view.out_timestamp_ns = clip.out_timestamp_ns;
    view.speed_percent = static_cast<std::uint32_t>(clip.speed_percent);
    view.tags = TagViews(owner, clip.tags);
    view.tag_count = clip.tags.size();
    // A clip without segments adds no list: the pointer keeps its null and the count below is 0.
    // Otherwise data() is taken after the loop, when the vector has its final size.
    if (!clip.segments.empty())
    {
        std::vector<OrvexRuntimeReplayBufferSegmentView>& segments = owner.segmentLists.emplace_back();
        segments.reserve(clip.segments.size());
        for (const Replay::ReplayBufferSegmentSnapshot& segment : clip.segments)
        {
            segments.push_back(ReplayExports::SegmentView(t, segment));
        }
        view.segments = segments.data();
    }
    view.segment_count = clip.segments.size();
    view.comment = t.View(clip.comment);
    owner.clips.push_back(view);
}

// Appends the event's clips first and then the event itself. Events have to be handled one after
// another, because the clips of one event must lie next to each other in the shared array.
void AppendEventView(OwnedReplayCatalogSnapshot& owner, const Replay::ReplayEventSnapshot& event)
{
    RuntimeAbiTextOwner& t = owner.texts;
    OrvexRuntimeReplayEventView view{};
    view.size = sizeof(OrvexRuntimeReplayEventView);
    // The run starts at the present end of the clip array. Events with 2, 0 and 3 clips get first
    // indexes 0, 2 and 2. An event without clips can therefore share its index with the next
    // event, or have one equal to the array's length, so a reader must look at the count first.
    view.first_clip_index = owner.clips.size();
    for (const Replay::ReplayClipSnapshot& clip : event.clips)
    {
        AppendClipView(owner, clip);
    }
    // Taken as a difference, so it counts the views added since the first index was read. Nothing
    // but this event's clips may be appended in between.
    view.clip_count = owner.clips.size() - view.first_clip_index;
    view.event_id = t.View(event.event_id);
    view.event_list_id = t.View(event.event_list_id);
    view.number = event.number;
    view.sort_order = event.sort_order;
    view.name = t.View(event.name);
    view.enabled = event.enabled ? 1u : 0u;
    view.created_timestamp_ns = event.created_timestamp_ns;
    view.in_timestamp_ns = event.in_timestamp_ns;
    view.out_timestamp_ns = event.out_timestamp_ns;
    view.tags = TagViews(owner, event.tags);
    view.tag_count = event.tags.size();
    if (!event.selected_input_slots.empty())
    {
        // The slots are copied into the owner's deque and the view points at that copy, which
        // stays put when later events add theirs. An event with no selected slots keeps a null
        // pointer and a count of 0.
        view.selected_input_slots = owner.slotLists.emplace_back(event.selected_input_slots).data();
    }
    view.selected_input_slot_count = event.selected_input_slots.size();
    owner.events.push_back(view);
}

// Follows the same plan as AppendEventView: the items go into the shared array and the playlist
// keeps the start and length of its run. Item order within the run is the order in the catalog;
// sort_order is passed on and not applied here.
void AppendPlaylistView(OwnedReplayCatalogSnapshot& owner, const Replay::ReplayPlaylistSnapshot& playlist)
{
    RuntimeAbiTextOwner& t = owner.texts;
    OrvexRuntimeReplayPlaylistView view{};
    view.size = sizeof(OrvexRuntimeReplayPlaylistView);
    // Playlists of 3 and 2 items give the runs 0 to 2 and 3 to 4, so the second playlist has first
    // index 3 and count 2.
    view.first_item_index = owner.items.size();
    for (const Replay::ReplayPlaylistItemSnapshot& item : playlist.items)
    {
        OrvexRuntimeReplayPlaylistItemView itemView{};
        itemView.size = sizeof(OrvexRuntimeReplayPlaylistItemView);
        itemView.item_id = t.View(item.item_id);
        itemView.playlist_id = t.View(item.playlist_id);
        itemView.source_clip_id = t.View(item.source_clip_id);
        itemView.sort_order = item.sort_order;
        itemView.enabled = item.enabled ? 1u : 0u;
        itemView.display_name = t.View(item.display_name);
        itemView.in_timestamp_ns = item.in_timestamp_ns;
        itemView.out_timestamp_ns = item.out_timestamp_ns;
        itemView.speed_percent = static_cast<std::uint32_t>(item.speed_percent);
        itemView.tags = TagViews(owner, item.tags);
        itemView.tag_count = item.tags.size();
        itemView.primary_angle_slot = item.primary_angle_slot;
        itemView.transition_name = t.View(item.transition_name);
        itemView.audio_level_percent = item.audio_level_percent;
        itemView.memo = t.View(item.memo);
        owner.items.push_back(itemView);
    }
    view.item_count = owner.items.size() - view.first_item_index;
    view.playlist_id = t.View(playlist.playlist_id);
    view.number = playlist.number;
    view.name = t.View(playlist.name);
    view.tab_name = t.View(playlist.tab_name);
    view.enabled = playlist.enabled ? 1u : 0u;
    owner.playlists.push_back(view);
}

// Makes every view of the owner's catalog and writes the record; the owner is stored
// in the record last, so a throw leaves the record as the caller passed it.
void PopulateReplayCatalogSnapshot(std::unique_ptr<OwnedReplayCatalogSnapshot> owner,
                                   OrvexRuntimeReplayCatalogSnapshot& record)
{
    // Both references stay good after release() at the end, since that gives up the pointer
    // without moving or destroying the object.
    const Replay::ReplayCatalogSnapshot& catalog = owner->catalog;
    RuntimeAbiTextOwner& t = owner->texts;
    // Everything is gathered in this local record first. If a step throws, the unique_ptr still
    // frees the owner and the half-filled local is dropped.
    OrvexRuntimeReplayCatalogSnapshot filled{};
    filled.size = sizeof(OrvexRuntimeReplayCatalogSnapshot);
    filled.session_directory = t.View(Core::Paths::ToWideText(catalog.session_directory));
    filled.buffer_id = t.View(catalog.buffer_id);
    filled.mark_in_timestamp_ns = catalog.mark_in_timestamp_ns;
    owner->tags.reserve(catalog.tags.size());
    for (const Replay::ReplayTagSnapshot& tag : catalog.tags)
    {
        OrvexRuntimeReplayTagView view{};
        view.size = sizeof(OrvexRuntimeReplayTagView);
        view.tag_id = t.View(tag.tag_id);
        view.name = t.View(tag.name);
        // The host sees the scope as a number: 2 for Playlist and 1 for any other value. A scope
        // added to the enum would go out as 1 until this line is changed.
        view.scope = tag.scope == Replay::ReplayTagScope::Playlist ? 2u : 1u;
        owner->tags.push_back(view);
    }
    owner->eventLists.reserve(catalog.event_lists.size());
    for (const Replay::ReplayEventListSnapshot& list : catalog.event_lists)
    {
        OrvexRuntimeReplayEventListView view{};
        view.size = sizeof(OrvexRuntimeReplayEventListView);
        view.event_list_id = t.View(list.event_list_id);
        view.number = list.number;
        view.name = t.View(list.name);
        view.tab_name = t.View(list.tab_name);
        view.enabled = list.enabled ? 1u : 0u;
        owner->eventLists.push_back(view);
    }
    // A first pass adds up the clips so that one reserve covers the flat array: events with 2, 0
    // and 3 clips make room for 5. The sum must cover the same lists that AppendEventView walks.
    std::size_t clipCount = 0;
    for (const Replay::ReplayEventSnapshot& event : catalog.events)
    {
        clipCount += event.clips.size();
    }
    owner->clips.reserve(clipCount);
    owner->events.reserve(catalog.events.size());
    for (const Replay::ReplayEventSnapshot& event : catalog.events)
    {
        AppendEventView(*owner, event);
    }
    // The same first pass for the playlist items, kept apart from the clips because playlists have
    // their own flat array.
    std::size_t itemCount = 0;
    for (const Replay::ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        itemCount += playlist.items.size();
    }
    owner->items.reserve(itemCount);
    owner->playlists.reserve(catalog.playlists.size());
    for (const Replay::ReplayPlaylistSnapshot& playlist : catalog.playlists)
    {
        AppendPlaylistView(*owner, playlist);
    }
    // The array pointers are read only now, after the last append, when no vector can reallocate
    // any more. Reading them earlier would make them depend on the reserved counts being exact.
    filled.tags = DataOrNull(owner->tags);
    filled.tag_count = owner->tags.size();
    filled.event_lists = DataOrNull(owner->eventLists);
    filled.event_list_count = owner->eventLists.size();
    filled.events = DataOrNull(owner->events);
    filled.event_count = owner->events.size();
    filled.clips = DataOrNull(owner->clips);
    filled.clip_count = owner->clips.size();
    filled.playlists = DataOrNull(owner->playlists);
    filled.playlist_count = owner->playlists.size();
    filled.playlist_items = DataOrNull(owner->items);
    filled.playlist_item_count = owner->items.size();
    // release() comes after the last step that can fail. From here on the record's pointer is the
    // only way to free the owner, so no step that may throw belongs between this line and the copy
    // into `record`.
    filled.owner = owner.release();
    record = filled;
}

} // namespace

// Shared last step of the three catalog queries. It moves the catalog into a heap owner before any
// view is made, because views into the caller's local catalog could outlive it. It returns the
// success status or throws; there is no other failure result.
OrvexRuntimeStatus HandOutReplayCatalogSnapshot(Replay::ReplayCatalogSnapshot catalog,
                                                OrvexRuntimeReplayCatalogSnapshot& record)
{
    auto owner = std::make_unique<OwnedReplayCatalogSnapshot>();
    owner->catalog = std::move(catalog);
    PopulateReplayCatalogSnapshot(std::move(owner), record);
    return OkStatus();
}

// Hands out the catalog that the session supplies for buffer_id. The id is not part of the record
// check, so an absent one is passed on for the session to deal with.
OrvexRuntimeStatus
orvex_runtime_replay_get_default_catalog_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeReplayDefaultCatalogQuery* query,
                                                        OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    // The null test comes first because the tests after it read the query. The size must match
    // exactly, so a query laid out for a longer or shorter record is refused.
    if (query == nullptr || query->size != sizeof(OrvexRuntimeReplayDefaultCatalogQuery) || query->reserved != 0 ||
        !IsEmptyRecordOfSize(snapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Replay default catalog query arguments are not valid.");
    }
    // The lambda captures the query and the snapshot by reference, so it must run before this
    // function returns. The snapshot is not written until the catalog has been copied and all its
    // views made.
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Replay::ReplayCatalogSnapshot catalog;
                                   session->CopyDefaultReplayCatalog(Abi::FromAbiText(query->buffer_id), catalog);
                                   return HandOutReplayCatalogSnapshot(std::move(catalog), *snapshot);
                               });
}

// Accepts two kinds of question. With the flag 0 and no saved session id, folder and collection id
// are passed on without further checks. With the flag 1 or a saved session id, a collection id is
// required and a folder is refused. So flag 1 with a collection id passes, and the same query with
// a folder added does not.
OrvexRuntimeStatus orvex_runtime_replay_get_catalog_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeReplayCatalogQuery* query,
                                                                   OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    // Naming the active collection's session (by a saved session id or as the active
    // one) goes by the collection alone; a folder would name it a second way.
    const bool valid = query != nullptr && query->size == sizeof(OrvexRuntimeReplayCatalogQuery) &&
                       IsFlag(query->require_active_collection) &&
                       ((query->require_active_collection == 0 && !HasText(query->saved_session_id)) ||
                        (HasText(query->collection_id) && !HasText(query->session_directory))) &&
                       IsEmptyRecordOfSize(snapshot);
    if (!valid)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Replay catalog query arguments are not valid.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Replay::ReplayCatalogSnapshot catalog;
                                   // On failure the session's own status is returned before
                                   // anything is handed out, so the caller's record stays as it
                                   // was and there is nothing to dispose.
                                   if (RuntimeResult copied = session->CopyReplayCatalog(
                                           Core::Paths::FromWideText(Abi::FromAbiText(query->session_directory)),
                                           query->require_active_collection == 1,
                                           Abi::FromAbiText(query->collection_id),
                                           Abi::FromAbiText(query->saved_session_id), catalog);
                                       copied.code != RuntimeCode::Success)
                                   {
                                       return ToStatus(copied);
                                   }
                                   return HandOutReplayCatalogSnapshot(std::move(catalog), *snapshot);
                               });
}

// Unlike the plain catalog query, this one needs a session folder. The tag names come as a pointer
// and a count, and TextsValid has to accept the pair before TextsOf reads it inside the lambda.
OrvexRuntimeStatus orvex_runtime_replay_filter_catalog_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeReplayCatalogFilterQuery* query,
                                                                      OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    if (query == nullptr || query->size != sizeof(OrvexRuntimeReplayCatalogFilterQuery) ||
        !HasText(query->session_directory) || !IsFlag(query->include_disabled) || query->reserved != 0 ||
        !TextsValid(query->tag_names, query->tag_name_count) || !IsEmptyRecordOfSize(snapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Replay catalog filter arguments are not valid.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Replay::ReplayCatalogFilterRequest request;
            request.session_directory = Core::Paths::FromWideText(Abi::FromAbiText(query->session_directory));
            request.search_text = Abi::FromAbiText(query->search_text);
            request.tags = TextsOf(query->tag_names, query->tag_name_count);
            request.include_disabled = query->include_disabled == 1;
            Replay::ReplayCatalogFilterResult result;
            if (RuntimeResult filtered = session->FilterReplayCatalog(std::move(request), result);
                filtered.code != RuntimeCode::Success)
            {
                return ToStatus(filtered);
            }
            // Only the catalog is taken from the filter result. It goes out in the same record
            // type as an unfiltered catalog, so the same dispose call frees it.
            return HandOutReplayCatalogSnapshot(std::move(result.catalog), *snapshot);
        });
}

// Frees the owner that PopulateReplayCatalogSnapshot released into the record. The type named here
// must be the type released there; change both together.
void orvex_runtime_replay_catalog_snapshot_dispose_implementation(OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedReplayCatalogSnapshot>(snapshot);
}

// Reads a tag file and hands the event tags and the playlist tags back as two separate owned
// strings. Both output records are required, even if the host wants only one of them.
OrvexRuntimeStatus orvex_runtime_replay_import_tag_file_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeReplayTagFileImportArgs* args,
                                                                       OrvexRuntimeOwnedString* eventTags,
                                                                       OrvexRuntimeOwnedString* playlistTags)
{
    if (args == nullptr || eventTags == nullptr || playlistTags == nullptr ||
        args->size != sizeof(OrvexRuntimeReplayTagFileImportArgs) || !HasText(args->file_path) || args->reserved != 0)
    {
        return Refused(L"native.8e39af4c52339c28");
    }
    // The sizes are set before the handle is resolved, so both records carry a size even when the
    // handle or the import then fails. A refused argument check returns earlier and leaves them
    // untouched.
    eventTags->size = OwnedStringSize;
    playlistTags->size = OwnedStringSize;
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            std::wstring events;
            std::wstring playlists;
            if (RuntimeResult imported = session->ImportReplayTagFile(
                    Core::Paths::FromWideText(Abi::FromAbiText(args->file_path)), events, playlists);
                imported.code != RuntimeCode::Success)
            {
                return ToStatus(imported);
            }
            OrvexRuntimeOwnedString eventText = MakeOwnedString(events);
            OrvexRuntimeOwnedString playlistText = MakeOwnedString(playlists);
            *eventTags = eventText;
            *playlistTags = playlistText;
            return OkStatus();
        });
}

// Only the file path must be present. The two tag texts are not checked, so an export with one or
// both of them absent still reaches the session.
OrvexRuntimeStatus orvex_runtime_replay_export_tag_file_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeReplayTagFileExportArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayTagFileExportArgs) || !HasText(args->file_path) ||
        args->reserved != 0)
    {
        return Refused(L"native.97040d40df2b4821");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->ExportReplayTagFile(
                                       Core::Paths::FromWideText(Abi::FromAbiText(args->file_path)),
                                       Abi::FromAbiText(args->event_tags), Abi::FromAbiText(args->playlist_tags)));
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The implementation allocates and so can throw, and an exception must not leave a C function. All
// the work is therefore done inside the guard, and the other exports follow the same pattern.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_get_default_catalog(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayDefaultCatalogQuery* query,
                                         OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_replay_get_default_catalog_implementation(runtime, query, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_get_catalog(OrvexRuntimeHandle runtime,
                                                                            const OrvexRuntimeReplayCatalogQuery* query,
                                                                            OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_get_catalog_implementation(runtime, query, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_filter_catalog(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayCatalogFilterQuery* query,
                                    OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_filter_catalog_implementation(runtime, query, snapshot); });
}

// Returns nothing, so the host cannot learn from this call whether the disposal went through.
extern "C" ORVEX_EXPORT void orvex_runtime_replay_catalog_snapshot_dispose(OrvexRuntimeReplayCatalogSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_replay_catalog_snapshot_dispose_implementation(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_import_tag_file(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayTagFileImportArgs* args,
                                     OrvexRuntimeOwnedString* event_tags, OrvexRuntimeOwnedString* playlist_tags)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_replay_import_tag_file_implementation(runtime, args, event_tags, playlist_tags); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_export_tag_file(OrvexRuntimeHandle runtime, const OrvexRuntimeReplayTagFileExportArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_export_tag_file_implementation(runtime, args); });
}
