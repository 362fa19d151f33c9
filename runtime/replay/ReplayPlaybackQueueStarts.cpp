// Starting a channel's queue: a playlist's enabled items, or items made from marked
// events, one or two channels on one render-clock instant.

#include "runtime/replay/ReplayPlaybackSession.h"

#include "runtime/replay/ReplayPlaybackSessionDetail.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>
#include <string>

namespace Orvex::Native::Replay
{

using namespace PlaybackDetail;

namespace
{

// Speeds below 1 become 0 instead of being raised to 1, and speeds above kFastestSpeed are cut to
// it, so -20 gives 0. A speed of 0 is kept as a real value: UpdateChannelFromClockLocked then
// works out an advance of 0 and the picture stands still.
std::int32_t ClampOverrideSpeed(std::int32_t speed)
{
    return speed < 1 ? 0 : std::min(speed, kFastestSpeed);
}

// How a started queue plays, as a playlist or an event queue request gives it.
template <typename Request> void TakeQueuePlayOptions(ReplayPlaybackSession::ChannelState& channel, Request& request)
{
    channel.snapshot.loop_enabled = request.loop_enabled;
    channel.snapshot.reverse = request.reverse;
    channel.snapshot.audio_enabled = request.audio_enabled;
    channel.speed_override_enabled = request.speed_override_enabled;
    channel.speed_override_percent = ClampOverrideSpeed(request.speed_override_percent);
    // This one is moved, which is why the request comes in as a non-const reference; the caller
    // must not read its default transition afterwards.
    channel.default_transition = std::move(request.default_transition);
}

// The clip of `input_slot` in the events with this id.
const ReplayClipSnapshot* ClipOfInput(const ReplayCatalogSnapshot& catalog, const std::wstring& event_id,
                                      std::uint32_t input_slot)
{
    // An empty id matches nothing, even if the catalog holds an event whose id is empty.
    if (event_id.empty())
    {
        return nullptr;
    }
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        if (event.event_id != event_id)
        {
            continue;
        }
        for (const ReplayClipSnapshot& clip : event.clips)
        {
            // The first match in catalog order wins. If an event with this id lacks the slot, the
            // search goes on to later events with the same id. The pointer leads into the catalog,
            // so the catalog has to stay put while it is used.
            if (clip.input_slot == input_slot)
            {
                return &clip;
            }
        }
    }
    return nullptr;
}

// Accepts digits 0 to 9 only: a sign, a space or any other character fails. Leading zeros are
// fine, so "007" gives 7. Use the value only when the result is true: a bad character or a too
// large number leaves it unset, and empty text sets it to 0 but returns false.
bool IsDecimalNumber(std::wstring_view text, std::uint32_t& value)
{
    std::uint64_t number = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
        {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(c - L'0');
        // Checking after each digit keeps the number within 32 bits before the next
        // multiplication, so the 64-bit sum cannot wrap however long the text is. "4294967295"
        // passes, while "4294967296" fails on its last digit.
        if (number > 0xFFFF'FFFFull)
        {
            return false;
        }
    }
    value = static_cast<std::uint32_t>(number);
    return !text.empty();
}

// One item of a transient event queue, numbered from 1 in the order made.
ReplayResult AppendEventQueueItem(std::vector<ReplayPlaylistItemSnapshot>& items, const ReplayClipSnapshot* clip,
                                  const ReplayEventSnapshot* event)
{
    // Null is an expected input: callers hand over the result of ClipOfInput unchecked, so an
    // event without the wanted input ends as NotFound here.
    if (clip == nullptr)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.cec2eb2f83080228");
    }
    // LoadClipIntoChannelLocked refuses the same clips. Testing here as well rejects the whole
    // request while the channel is still untouched, not when playback reaches the item.
    if (clip->in_timestamp_ns >= clip->out_timestamp_ns || clip->segments.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.e6f6fc2cdf93ae76");
    }
    // With two items already in the list this one becomes number 3: its id is "queue-item-3" and
    // its sort order 3, so ids are unique within one queue.
    const std::uint32_t number = static_cast<std::uint32_t>(items.size() + 1);
    ReplayPlaylistItemSnapshot item;
    item.item_id = L"queue-item-" + std::to_wstring(number);
    item.playlist_id = L"transient-event-queue";
    item.source_clip_id = clip->clip_id;
    item.sort_order = number;
    item.enabled = true;
    // A clip can name an event that the lookup does not find; the item then shows the clip's event
    // id. Otherwise the event's name is used, or its number if the name is empty.
    if (event == nullptr)
    {
        item.display_name = clip->event_id;
    }
    else
    {
        item.display_name = !event->name.empty() ? event->name : L"Replay Event " + std::to_wstring(event->number);
    }
    item.in_timestamp_ns = clip->in_timestamp_ns;
    item.out_timestamp_ns = clip->out_timestamp_ns;
    item.speed_percent = clip->speed_percent;
    item.tags = clip->tags;
    item.primary_angle_slot = clip->input_slot;
    item.audio_level_percent = 100.0;
    items.push_back(std::move(item));
    return OkReplayResult();
}

} // namespace

// Returns 0 for an empty id or an empty list, and the list's size if the id is not found. The
// caller must compare the result with the size before indexing: in a list of three, an unknown id
// gives 3. An empty list gives 0, which is its size too, so the same check covers it.
std::size_t FindPlaylistItemIndex(const std::vector<ReplayPlaylistItemSnapshot>& items, std::wstring_view item_id)
{
    if (item_id.empty() || items.empty())
    {
        return 0;
    }
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const ReplayPlaylistItemSnapshot& item) { return item.item_id == item_id; });
    return static_cast<std::size_t>(found - items.begin());
}

// Goes through the events once and tries the exact id, the name without regard to case, and the
// number on each. Catalog order therefore counts for more than the kind of match: for "7", an
// earlier event with number 7 is returned before a later one whose id is "7". The result points
// into `events` and is valid only as long as that vector is unchanged.
const ReplayEventSnapshot* FindCatalogEventByIdentifier(const std::vector<ReplayEventSnapshot>& events,
                                                        std::wstring_view identifier)
{
    if (identifier.empty())
    {
        return nullptr;
    }
    std::uint32_t number = 0;
    const bool numeric = IsDecimalNumber(identifier, number);
    const std::wstring lowered = Core::Text::LowerCodePoints(identifier);
    for (const ReplayEventSnapshot& event : events)
    {
        if (event.event_id == identifier)
        {
            return &event;
        }
        // Comparing lengths first spares lowering names of another length, and an event without a
        // name cannot match by name.
        if (!event.name.empty() && event.name.size() == identifier.size() &&
            Core::Text::LowerCodePoints(event.name) == lowered)
        {
            return &event;
        }
        if (numeric && event.number == number)
        {
            return &event;
        }
    }
    return nullptr;
}

// Checks the whole request before touching the channel, so a refusal up to and including the range
// check leaves what is playing as it was. The caller holds the state lock and has brought the
// channels up to `now`.
ReplayResult ReplayPlaybackSession::PlayPlaylistLocked(ReplayPlaylistPlaybackRequest request, std::int64_t now)
{
    if (request.session_directory.empty() || request.playlist_id.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.195e7650b46ee07d");
    }
    if (request.catalog.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.f80c37a67b648f7f");
    }
    const auto playlist = std::find_if(request.catalog.playlists.begin(), request.catalog.playlists.end(),
                                       [&](const ReplayPlaylistSnapshot& candidate)
                                       { return candidate.playlist_id == request.playlist_id; });
    if (playlist == request.catalog.playlists.end())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayPlaybackSession.f236a2ac2633");
    }
    if (!playlist->enabled)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.1ceb5677567ff8c6");
    }
    // Indexes from here on count enabled items only, not positions in the stored playlist.
    std::vector<ReplayPlaylistItemSnapshot> queue;
    std::copy_if(playlist->items.begin(), playlist->items.end(), std::back_inserter(queue),
                 [](const ReplayPlaylistItemSnapshot& item) { return item.enabled; });
    if (queue.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.e579469cd27eca54");
    }
    // The sort is stable so that items sharing a sort_order keep their order in the playlist.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const ReplayPlaylistItemSnapshot& left, const ReplayPlaylistItemSnapshot& right)
                     { return left.sort_order < right.sort_order; });
    // A named start item takes precedence over the direction. Without one, a reversed queue of
    // four items starts at index 3 and a forward one at 0. The queue is known not to be empty, so
    // size() - 1 cannot wrap.
    const std::size_t start = !request.start_item_id.empty() ? FindPlaylistItemIndex(queue, request.start_item_id)
                              : request.reverse              ? queue.size() - 1
                                                             : 0;
    // FindPlaylistItemIndex reports an unknown or disabled start item as the queue's size.
    if (start >= queue.size())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayPlaybackSession.7868bcda7f34");
    }
    const std::optional<ReplayClipSnapshot> clip =
        ResolvePlaylistItemClip(request.catalog, queue[start], request.angle_override_slot);
    if (!clip)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayPlaybackSession.3f64cc1c54a6");
    }
    const ReplayPlaylistItemSnapshot& first = queue[start];
    // The item may use part of the clip but not reach outside it: for a clip from 100 to 200, an
    // item from 150 to 200 passes and one from 150 to 201 fails. Only the starting item is checked
    // here.
    if (first.in_timestamp_ns < clip->in_timestamp_ns || first.in_timestamp_ns >= first.out_timestamp_ns ||
        first.out_timestamp_ns > clip->out_timestamp_ns)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplayPlaybackSession.abcc198d01db");
    }

    const ReplayChannelId id = ChannelIdOf(request.channel);
    ChannelState& channel = ChannelLocked(id);
    // The catalog is moved, not copied, so `playlist`, which points into the request's catalog,
    // must not be used through the request from here on.
    channel.catalog = std::move(request.catalog);
    channel.queue_items = std::move(queue);
    channel.item_transitions = std::move(request.item_transitions);
    channel.queue_index = start;
    channel.angle_override_slot = request.angle_override_slot;
    // The options have to be in the channel before a clip is loaded, because
    // LoadClipIntoChannelLocked carries them over from the channel's current state into the new
    // one.
    TakeQueuePlayOptions(channel, request);
    return LoadQueuedItemAtIndexLocked(channel, id, start, now, true);
}

// Builds the full item list before touching the channel. Each identifier is tried as an event
// first and as a clip id second. Blank identifiers are skipped, but one that is unknown, disabled
// or without a usable clip fails the whole request.
ReplayResult ReplayPlaybackSession::PlayEventQueueLocked(ReplayEventQueuePlaybackRequest request, std::int64_t now)
{
    if (request.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.b84875c14f15db0d");
    }
    if (request.event_identifiers.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.d6c3afb1849e05fc");
    }
    if (request.catalog.session_directory.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.1f22d080b6190d20");
    }
    const ReplayCatalogSnapshot& catalog = request.catalog;
    std::vector<ReplayPlaylistItemSnapshot> items;
    for (const std::wstring& raw : request.event_identifiers)
    {
        const std::wstring identifier = TrimReplayText(raw);
        if (identifier.empty())
        {
            continue;
        }
        if (const ReplayEventSnapshot* event = FindCatalogEventByIdentifier(catalog.events, identifier))
        {
            if (!event->enabled || event->clips.empty())
            {
                return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.f2084fac4715a943");
            }
            // With an angle override an event gives exactly one item, the clip of that input, and
            // its selected inputs are ignored.
            if (request.angle_override_slot != 0)
            {
                if (ReplayResult added = AppendEventQueueItem(
                        items, ClipOfInput(catalog, event->event_id, request.angle_override_slot), event);
                    added.Failed())
                {
                    return added;
                }
                continue;
            }
            // Adds one item per selected input, in the event's order: slots 1 and 3 give two
            // items. An event with none selected adds nothing and is not an error in itself.
            for (const std::uint32_t slot : event->selected_input_slots)
            {
                if (ReplayResult added =
                        AppendEventQueueItem(items, ClipOfInput(catalog, event->event_id, slot), event);
                    added.Failed())
                {
                    return added;
                }
            }
            continue;
        }
        // No event matched, so the identifier is compared with clip ids, exactly and with regard
        // to case. The first clip in catalog order is taken.
        const ReplayClipSnapshot* named = nullptr;
        for (const ReplayEventSnapshot& event : catalog.events)
        {
            for (const ReplayClipSnapshot& clip : event.clips)
            {
                if (clip.clip_id == identifier)
                {
                    named = &clip;
                    break;
                }
            }
            if (named != nullptr)
            {
                break;
            }
        }
        if (named == nullptr)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayPlaybackSession.a397262efd56");
        }
        const ReplayEventSnapshot* event = FindCatalogEventByIdentifier(catalog.events, named->event_id);
        // A missing event is tolerated here, and AppendEventQueueItem names the item accordingly;
        // only a found but disabled event stops the request.
        if (event != nullptr && !event->enabled)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.ReplayPlaybackSession.b2b71ae1482a");
        }
        // If the named clip already has the override's input it is kept as it is. Looking it up by
        // slot could return another clip of the same event that shares the input.
        const ReplayClipSnapshot* used =
            request.angle_override_slot != 0 && request.angle_override_slot != named->input_slot
                ? ClipOfInput(catalog, named->event_id, request.angle_override_slot)
                : named;
        if (ReplayResult added = AppendEventQueueItem(items, used, event); added.Failed())
        {
            return added;
        }
    }
    // Reached when every identifier was blank or belonged to an event without selected inputs. It
    // also keeps size() - 1 below from wrapping.
    if (items.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::NotFound, L"native.13213226105909a5");
    }

    // The channel's angle override and per-item transitions stay as they are: the
    // items name the chosen clips' inputs, so they resolve to them with override 0.
    const ReplayChannelId id = ChannelIdOf(request.channel);
    ChannelState& channel = ChannelLocked(id);
    const std::uint64_t start = request.reverse ? items.size() - 1 : 0;
    // This also empties what `catalog` refers to, so it must come after the last lookup. The items
    // hold their own copies of the ids, names and times.
    channel.catalog = std::move(request.catalog);
    channel.queue_items = std::move(items);
    channel.queue_index = start;
    TakeQueuePlayOptions(channel, request);
    return LoadQueuedItemAtIndexLocked(channel, id, start, now, true);
}

// Runs one start method under the state lock with a single clock reading. The first update brings
// both channels up to `now` before the queue is replaced, and the second refreshes flags and queue
// progress for the new item.
template <typename Request>
ReplayResult ReplayPlaybackSession::PlayQueue(Request request, QueueStartLocked<Request> start)
{
    const std::lock_guard lock(state_mutex_);
    // Declared after the lock, so it is destroyed first, while the mutex is still held.
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    const std::int64_t now = CurrentRenderClockNanoseconds();
    UpdateAllChannelsLocked(now);
    ReplayResult played = (this->*start)(std::move(request), now);
    if (played.Succeeded())
    {
        UpdateAllChannelsLocked(now);
    }
    return played;
}

// Starts one or two queues as a unit: if the second fails, the first is undone as well, and the
// caller gets the failed result.
template <typename Request>
ReplayResult ReplayPlaybackSession::PlayQueues(std::vector<Request> requests, QueueStartLocked<Request> start,
                                               std::wstring_view count_key, std::wstring_view same_channel_key)
{
    const std::lock_guard lock(state_mutex_);
    const ControlObservation observation(*this, true);
    if (!started_)
    {
        return NotStarted();
    }
    if (requests.empty() || requests.size() > 2)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, count_key);
    }
    // Two queues on one channel would have the second replace the first at once.
    if (requests.size() == 2 && requests[0].channel == requests[1].channel)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, same_channel_key);
    }
    // One clock value for both channels keeps linked channels in step.
    const std::int64_t now = CurrentRenderClockNanoseconds();
    UpdateAllChannelsLocked(now);
    // The copies are taken after the update, so undoing a failed start returns the channels to
    // their state at `now`. Both are saved because a request may name either channel.
    const ChannelState savedA = channel_a_;
    const ChannelState savedB = channel_b_;
    for (Request& request : requests)
    {
        if (ReplayResult played = (this->*start)(std::move(request), now); played.Failed())
        {
            channel_a_ = savedA;
            channel_b_ = savedB;
            return played;
        }
    }
    UpdateAllChannelsLocked(now);
    return OkReplayResult();
}

ReplayResult ReplayPlaybackSession::PlayPlaylist(ReplayPlaylistPlaybackRequest request)
{
    // The request type and the start method have to agree, since both fix the template's Request.
    return PlayQueue(std::move(request), &ReplayPlaybackSession::PlayPlaylistLocked);
}

ReplayResult ReplayPlaybackSession::PlayEventQueue(ReplayEventQueuePlaybackRequest request)
{
    return PlayQueue(std::move(request), &ReplayPlaybackSession::PlayEventQueueLocked);
}

ReplayResult ReplayPlaybackSession::PlayPlaylists(std::vector<ReplayPlaylistPlaybackRequest> requests)
{
    // The first key is the message for a wrong number of requests, the second for two requests on
    // the same channel.
    return PlayQueues(std::move(requests), &ReplayPlaybackSession::PlayPlaylistLocked, L"native.e9e9e0164896b093",
                      L"native.6f76a439f6f61bf0");
}

ReplayResult ReplayPlaybackSession::PlayEventQueues(std::vector<ReplayEventQueuePlaybackRequest> requests)
{
    return PlayQueues(std::move(requests), &ReplayPlaybackSession::PlayEventQueueLocked, L"native.9e194f40cb720e27",
                      L"native.041ba6f5888948e2");
}

} // namespace Orvex::Native::Replay
