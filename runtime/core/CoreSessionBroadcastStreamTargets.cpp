// The ingest address and stream key a broker account's platform hands out for the
// broadcast about to start. The key stays in memory with the caller.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <mutex>

namespace Orvex::Native::Core
{

CoreResult CoreSession::PrepareBroadcastAccountStreamTarget(std::wstring_view accountId,
                                                            const Security::BroadcastEventRequest& request,
                                                            Security::BroadcastAccountStreamTarget& target)
{
    std::lock_guard lock(sessionMutex_);
    target = Security::BroadcastAccountStreamTarget{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    if (found == nullptr ||
        !(EqualsInsensitive(found->subtype, L"TwitchAccount") || EqualsInsensitive(found->subtype, L"RestreamAccount") ||
          EqualsInsensitive(found->subtype, L"KickAccount") || IsRemoteProviderAccountSubtype(found->subtype)))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.9c5a1414a4e4f14a");
    }
    if (CoreResult valid = ValidateBroadcastEventRequest(*found, request); valid.Failed())
    {
        return valid;
    }
    BroadcastAccountRecord record;
    std::wstring accessToken;
    Security::BroadcastAccountIdentity identity;
    if (CoreResult read = ReadBroadcastAccountIdentity(accountId, record, accessToken, identity); read.Failed())
    {
        Security::SecureClear(accessToken);
        return read;
    }
    const Security::BroadcastAccountClient client(Security::ResolveDesktopOAuthBrokerRuntimeConfig());
    std::wstring message;
    Security::BroadcastAccountFailureKind kind = Security::BroadcastAccountFailureKind::None;
    const bool prepared = client.PrepareStreamTarget(BroadcastAccountFlow(record.subtype), std::move(accessToken),
                                                     request, target, message, kind);
    Security::SecureClear(accessToken);
    if (prepared)
    {
        return CoreOk();
    }
    if (message.empty())
    {
        message = L"Broadcast destination could not be prepared.";
    }
    const CoreResult saved = SaveBroadcastAccountAuthFailure(
        record.id, message, kind == Security::BroadcastAccountFailureKind::ReconnectRequired, record);
    return ReturnFailureAfterStatusSave(saved, message);
}

CoreResult CoreSession::PrepareYouTubeStreamTarget(std::wstring_view accountId, const std::wstring& broadcastId,
                                                   const std::wstring& broadcastTitle,
                                                   Security::YouTubeLiveStreamTarget& target)
{
    target = Security::YouTubeLiveStreamTarget{};
    BroadcastAccountRecord record;
    std::wstring accessToken;
    if (CoreResult refreshed = RefreshYouTubeAccountInternal(accountId, record, &accessToken, false); refreshed.Failed())
    {
        Security::SecureClear(accessToken);
        return refreshed;
    }
    const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
    const Security::YouTubeIngestionProtocol protocol = EqualsInsensitive(record.subtype, L"YouTubeHlsAccount")
                                                            ? Security::YouTubeIngestionProtocol::Hls
                                                            : Security::YouTubeIngestionProtocol::Rtmp;
    std::wstring message;
    const bool prepared =
        client.PrepareStreamTarget(std::move(accessToken), broadcastId, broadcastTitle, protocol, target, message);
    Security::SecureClear(accessToken);
    if (prepared)
    {
        return CoreOk();
    }
    if (message.empty())
    {
        message = L"YouTube stream target could not be resolved.";
    }
    const CoreResult saved =
        SaveYouTubeAccountAuthFailure(record.id, message, IsReauthenticationRequiredError(message), record);
    return ReturnFailureAfterStatusSave(saved, message);
}

} // namespace Orvex::Native::Core
