#pragma once

// The conversions between the YouTube client's broadcast records and the platform-neutral
// event records the host exchanges with the core session. Pure functions; no lock.

#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include <vector>

namespace Orvex::Native::Core
{

// The event as the host sees a YouTube broadcast; the second privacy copy, the studio
// address and the three automation flags stay behind.
Security::BroadcastEventSummary BroadcastEventFromYouTube(const Security::YouTubeBroadcastSummary& broadcast);
// The editable details of a request, copied unchanged (no trimming, no fitting).
Security::YouTubeBroadcastMetadata YouTubeMetadataFromRequest(const Security::BroadcastEventRequest& request);
// The first broadcast whose id equals the request's existing event id exactly.
const Security::YouTubeBroadcastSummary* FindYouTubeBroadcastForRequest(
    const std::vector<Security::YouTubeBroadcastSummary>& broadcasts, const Security::BroadcastEventRequest& request);

} // namespace Orvex::Native::Core
