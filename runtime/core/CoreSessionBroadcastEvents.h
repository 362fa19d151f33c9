#pragma once

// The YouTube calls of an account, the prepared event, and the conversions between the
// YouTube client's broadcast records and the platform-neutral event records the host
// exchanges with the core session.

#include "foundation/core/CoreResult.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

namespace Security
{
// What an output streams into once its broadcast event is prepared.
struct BroadcastPreparedEvent
{
    BroadcastEventSummary event;
    BroadcastAccountStreamTarget streamTarget;
    // This preparation created the event on the platform.
    bool eventCreated = false;
};
} // namespace Security

class CoreSession;

// One call of the YouTube client with the account's renewed token, handed over.
using YouTubeAccountCall =
    std::function<bool(const Security::YouTubeOAuthClient& client, std::wstring accessToken, std::wstring& message)>;
// Renews the YouTube account's token and makes the call; a refusal (its message, else
// `fallback`) is recorded on the account, marked when it asks for a new sign-in.
CoreResult RunYouTubeAccountCall(CoreSession& session, const std::wstring& accountId, const wchar_t* fallback,
                                 const YouTubeAccountCall& call);

// The event as the host sees a YouTube broadcast; the second privacy copy, the studio
// address and the three automation flags stay behind.
Security::BroadcastEventSummary BroadcastEventFromYouTube(const Security::YouTubeBroadcastSummary& broadcast);
// The editable details of a request, copied unchanged (no trimming, no fitting).
Security::YouTubeBroadcastMetadata YouTubeMetadataFromRequest(const Security::BroadcastEventRequest& request);
// The first broadcast whose id equals the request's existing event id exactly.
const Security::YouTubeBroadcastSummary* FindYouTubeBroadcastForRequest(
    const std::vector<Security::YouTubeBroadcastSummary>& broadcasts, const Security::BroadcastEventRequest& request);

} // namespace Orvex::Native::Core
