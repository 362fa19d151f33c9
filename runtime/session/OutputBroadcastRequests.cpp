// Broadcast details as a platform request, and a profile's selected event.

#include "runtime/session/OutputBroadcastRequests.h"

#include "runtime/core/CoreSessionBroadcastAccounts.h"

namespace Orvex::Native::Runtime
{

Core::Security::BroadcastEventRequest ToBroadcastEventRequest(const OutputFamilyBroadcastDetails& details)
{
    Core::Security::BroadcastEventRequest request;
    // Only checked values reach the signed cast: 2 stays 2 and 3 stays 3, while 0 or 7 gives 1.
    request.mode = details.eventMode == 2 || details.eventMode == 3 ? static_cast<std::int32_t>(details.eventMode) : 1;
    request.existingEventId = details.eventId;
    request.title = details.title;
    request.description = details.description;
    request.tagsOrKeywords = details.tagsOrKeywords;
    request.privacyStatus = details.privacyStatus;
    request.categoryId = details.categoryId;
    request.madeForKids = details.madeForKids;
    request.latency = details.latency;
    // Only an absent value gets the fallback; a text that is present but empty is copied as it is.
    request.liveAds = details.liveAds.value_or(L"none");
    request.enableDvr = details.enableDvr;
    request.is360Video = details.is360Video;
    request.scheduledStartUtc = details.scheduledStartUtc;
    request.thumbnailFilePath = details.thumbnailFilePath;
    request.rememberForNext = details.rememberForNext;
    return request;
}

Core::Security::BroadcastEventRequest ToBroadcastEventRequest(const Core::BroadcastCreateDefaultsRecord& defaults)
{
    Core::Security::BroadcastEventRequest request;
    // Neither a mode nor an event id is read from the record, so the mode is fixed and
    // existingEventId keeps the value the request is constructed with.
    request.mode = 1;
    request.title = defaults.title;
    request.description = defaults.description;
    request.tagsOrKeywords = defaults.tagsOrKeywords;
    request.privacyStatus = defaults.privacyStatus;
    request.categoryId = defaults.categoryId;
    request.madeForKids = defaults.madeForKids;
    request.latency = defaults.latency;
    // Copied directly, without the "none" fallback of the overload above, so an empty saved text
    // reaches the request empty.
    request.liveAds = defaults.liveAds;
    request.enableDvr = defaults.enableDvr;
    request.is360Video = defaults.is360Video;
    request.scheduledStartUtc = defaults.scheduledStartUtc;
    request.thumbnailFilePath = defaults.thumbnailFilePath;
    request.rememberForNext = defaults.rememberForNext;
    return request;
}

Core::OutputProfileRecord WithSelectedBroadcastEvent(const Core::OutputProfileRecord& profile,
                                                     const Core::Security::BroadcastEventSummary& event)
{
    // Working on a copy leaves the caller's record unchanged; fields not assigned below carry over
    // from it.
    Core::OutputProfileRecord copy = profile;
    // These fields belong together: a new event id beside the previous event's title or status
    // would describe two events at once.
    copy.broadcast_event_id = event.eventId;
    copy.broadcast_event_title = event.title;
    copy.broadcast_event_description = event.description;
    copy.broadcast_event_scheduled_start_utc = event.scheduledStartUtc;
    copy.broadcast_event_status = event.status;
    copy.broadcast_event_privacy_status = event.privacyStatus;
    copy.broadcast_event_category_id = event.categoryId;
    copy.broadcast_event_thumbnail_url = event.thumbnailUrl;
    // The time comes from the clock and not from the summary, so selecting the same event again
    // can give a different timestamp.
    copy.broadcast_event_selected_at_utc = Core::FormatUtcTimestamp(Core::BroadcastAccountNow());
    return copy;
}

} // namespace Orvex::Native::Runtime
