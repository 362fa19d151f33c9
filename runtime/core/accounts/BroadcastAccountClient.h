#pragma once

#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"

#include <cstdint>
#include <string>
#include <vector>

// The client of every broadcast platform reached only through the sign-in broker
// (Twitch, Restream, X, Kick, Vimeo, Facebook, LinkedIn, Instagram): it connects an
// account, refreshes its token, reads its identity and runs broadcast event and stream
// target operations, fitting broadcast texts to the platform first. It stores nothing;
// the core session keeps the tokens. Also the value types the core session and the
// broadcast clients exchange.
namespace Orvex::Native::Core::Security
{

struct BroadcastAccountTokenResponse
{
    std::wstring accessToken;
    std::wstring refreshToken;
    // Granted scopes separated by single spaces.
    std::wstring scope;
    // Never negative.
    std::int64_t expiresInSeconds = 3600;
};

struct BroadcastAccountIdentity
{
    // Never empty in a successful result.
    std::wstring accountId;
    std::wstring accountHandle;
    // Falls back to the handle, then to the id.
    std::wstring displayName;
};

// A further account one sign-in gives access to (Facebook pages).
struct BroadcastLinkedAccount
{
    BroadcastAccountTokenResponse token;
    BroadcastAccountIdentity identity;
};

struct BroadcastAccountConnectResult
{
    BroadcastAccountTokenResponse token;
    BroadcastAccountIdentity identity;
    // Facebook only, in answer order.
    std::vector<BroadcastLinkedAccount> linkedAccounts;
};

enum class BroadcastEventOperation : std::uint32_t
{
    ListEvents = 0,
    GetEvent = 1,
    CreateEvent = 2,
    UpdateEvent = 3,
    StreamTarget = 4,
    ActivateEvent = 5,
    CompleteEvent = 6,
    DeleteEvent = 7,
};

// The broadcast details a user gives for one output.
struct BroadcastEventRequest
{
    // 1 create a new event, 2 use `existingEventId`, 3 use it and update its details.
    std::int32_t mode = 1;
    std::wstring existingEventId;
    std::wstring providerStreamId;
    std::wstring title;
    std::wstring description;
    // Separated by commas, semicolons or line breaks.
    std::wstring tagsOrKeywords;
    std::wstring privacyStatus;
    std::wstring categoryId;
    bool madeForKids = false;
    std::wstring latency;
    std::wstring liveAds = L"none";
    bool enableDvr = true;
    bool is360Video = false;
    std::wstring scheduledStartUtc;
    std::wstring thumbnailFilePath;
    // Keep these details as the defaults of the next broadcast.
    bool rememberForNext = false;
    // Travels to the broker unchanged.
    std::wstring sourceReference;
};

struct BroadcastEventSummary
{
    std::wstring eventId;
    std::wstring title;
    std::wstring description;
    std::wstring scheduledStartUtc;
    std::wstring status;
    std::wstring privacyStatus;
    std::wstring categoryId;
    std::wstring extraText;
    std::wstring thumbnailUrl;
    std::wstring tagsOrKeywords;
    bool madeForKids = false;
    std::wstring latency = L"normal";
    std::wstring liveAds = L"none";
    bool enableDvr = true;
    bool is360Video = false;
    // Notices for the user.
    std::wstring warning;
};

struct BroadcastAccountStreamTarget
{
    std::wstring ingestUrl;
    // A secret.
    std::wstring streamKey;
    std::wstring providerStreamId;
    std::wstring warning;
    bool flag = false;
};

struct BroadcastEventResult
{
    std::vector<BroadcastEventSummary> events;
    BroadcastEventSummary event;
    BroadcastAccountStreamTarget streamTarget;
};

class BroadcastAccountClient
{
public:
    explicit BroadcastAccountClient(DesktopOAuthBrokerRuntimeConfig config);

    // Interactive sign-in, then the granted scopes and the identity are checked.
    bool Connect(DesktopOAuthFlow flow, BroadcastAccountConnectResult& result, std::wstring& error,
                 const DesktopOAuthCancelCheck& isCanceled) const;

    bool RefreshAccessToken(DesktopOAuthFlow flow, std::wstring refreshToken, BroadcastAccountTokenResponse& token,
                            std::wstring& error, BroadcastAccountFailureKind& kind) const;

    bool GetIdentity(DesktopOAuthFlow flow, std::wstring accessToken, BroadcastAccountIdentity& identity,
                     std::wstring& error, BroadcastAccountFailureKind& kind) const;

    bool ExecuteEvent(DesktopOAuthFlow flow, std::wstring accessToken, BroadcastEventOperation operation,
                      const BroadcastEventRequest& request, BroadcastEventResult& result, std::wstring& error,
                      BroadcastAccountFailureKind& kind) const;

    // Twitch, Restream and Kick hand out a stream target; other platforms use the
    // address and key of the output profile.
    bool PrepareStreamTarget(DesktopOAuthFlow flow, std::wstring accessToken, const BroadcastEventRequest& request,
                             BroadcastAccountStreamTarget& target, std::wstring& error,
                             BroadcastAccountFailureKind& kind) const;

private:
    DesktopOAuthBrokerRuntimeConfig config_;
};

} // namespace Orvex::Native::Core::Security
