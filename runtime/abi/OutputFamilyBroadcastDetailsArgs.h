#pragma once

// The broadcast details of a family start, a save for later and an event selection, read
// from the host's record into the session's own type: one reader for every export that
// takes them.

#include "orvex/runtime/output.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/OutputFamilyStart.h"

namespace Orvex::Native::Runtime
{

inline OutputFamilyBroadcastDetails
ToOutputFamilyBroadcastDetails(const OrvexRuntimeOutputFamilyBroadcastDetails& details)
{
    OutputFamilyBroadcastDetails copy;
    copy.destinationId = Abi::FromAbiText(details.destination_profile_id);
    copy.eventMode = details.event_mode;
    copy.eventId = Abi::FromAbiText(details.event_id);
    copy.title = Abi::FromAbiText(details.title);
    copy.description = Abi::FromAbiText(details.description);
    copy.tagsOrKeywords = Abi::FromAbiText(details.tags_or_keywords);
    copy.privacyStatus = Abi::FromAbiText(details.privacy_status);
    copy.categoryId = Abi::FromAbiText(details.category_id);
    copy.madeForKids = details.made_for_kids != 0;
    copy.latency = Abi::FromAbiText(details.latency);
    if (details.live_ads != nullptr)
    {
        copy.liveAds = Abi::FromAbiText(details.live_ads);
    }
    copy.enableDvr = details.enable_dvr != 0;
    copy.is360Video = details.is_360_video != 0;
    copy.scheduledStartUtc = Abi::FromAbiText(details.scheduled_start_utc);
    copy.thumbnailFilePath = Abi::FromAbiText(details.thumbnail_file_path);
    copy.rememberForNext = details.remember_for_next != 0;
    copy.isFormEntry = details.is_form_entry != 0;
    return copy;
}

} // namespace Orvex::Native::Runtime
