// Keeping the access token of a broker account usable: the stored token while it is
// valid, a renewal through the broker, or a recorded demand for a new sign-in.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastAccountFailureKind;
using Security::DesktopOAuthFlow;
using Security::SecureClear;

// A stored token counts as valid only while its expiry lies further ahead than this.
constexpr std::int64_t kValidityMarginSeconds = 120;
// Instagram grants are not renewed again within a day of the last renewal.
constexpr std::int64_t kRecentRefreshSeconds = 86'400;

constexpr wchar_t kReconnectMessage[] = L"Reconnect the broadcast account and try again.";

enum class TokenPath
{
    Stored,
    Renew,
    Reconnect,
};

bool ParsesAfter(const std::wstring& stamp, std::int64_t bound)
{
    std::int64_t seconds = 0;
    return Security::TryParseBroadcastAccountTimestamp(stamp, seconds) && seconds > bound;
}

} // namespace

CoreResult CoreSession::RefreshBroadcastAccount(std::wstring_view accountId, BroadcastAccountRecord& account)
{
    std::lock_guard lock(sessionMutex_);
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    if (found != nullptr && IsYouTubeAccount(*found))
    {
        return RefreshYouTubeAccountInternal(accountId, account, nullptr, false);
    }
    return RefreshBroadcastAccountInternal(accountId, account, nullptr, false);
}

CoreResult CoreSession::RefreshBroadcastAccountInternal(std::wstring_view accountId, BroadcastAccountRecord& account,
                                                        std::wstring* accessToken, bool forceRenewal)
{
    std::lock_guard lock(sessionMutex_);
    account = BroadcastAccountRecord{};
    if (accessToken != nullptr)
    {
        SecureClear(*accessToken);
    }
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Broadcast accounts cannot be changed before Core opens.");
    }
    const std::wstring id = TrimBroadcastText(accountId);
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
    if (found == nullptr || !IsBroadcastAccount(*found) || IsYouTubeAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.7fc831789ea0");
    }
    const BroadcastAccountRecord stored = *found;
    const DesktopOAuthFlow flow = BroadcastAccountFlow(stored.subtype);
    const auto failureExit = [&](const std::wstring& message, bool reauthenticate) {
        const CoreResult saved = SaveBroadcastAccountAuthFailure(id, message, reauthenticate, account);
        return ReturnFailureAfterStatusSave(saved, message);
    };
    if (!Security::HasRequiredBroadcastAccountPermissions(flow, stored.provider_account_scope))
    {
        return failureExit(Security::BroadcastAccountPermissionsMessage(flow), true);
    }

    const std::int64_t now = BroadcastAccountNow();
    const bool stillValid = ParsesAfter(stored.provider_access_token_expires_utc, now + kValidityMarginSeconds);
    const bool recentlyRefreshed = flow == DesktopOAuthFlow::BroadcastInstagram &&
                                   ParsesAfter(stored.provider_last_token_refresh_utc, now - kRecentRefreshSeconds);
    const std::wstring refreshSecretId = TrimBroadcastText(stored.provider_refresh_token_secret_id);
    const bool noRenewal = refreshSecretId.empty() || flow == DesktopOAuthFlow::BroadcastVimeo ||
                           flow == DesktopOAuthFlow::BroadcastFacebook || recentlyRefreshed;

    TokenPath path = TokenPath::Renew;
    if (forceRenewal)
    {
        path = noRenewal ? TokenPath::Reconnect : TokenPath::Renew;
    }
    else if (noRenewal)
    {
        bool useStored = false;
        switch (flow)
        {
        case DesktopOAuthFlow::BroadcastVimeo:
            useStored = true;
            break;
        case DesktopOAuthFlow::BroadcastLinkedIn:
            useStored = stillValid;
            break;
        case DesktopOAuthFlow::BroadcastFacebook:
            useStored = stillValid || stored.provider_access_token_expires_utc.empty();
            break;
        default:
            useStored = recentlyRefreshed && stillValid;
            break;
        }
        path = useStored ? TokenPath::Stored : TokenPath::Reconnect;
    }
    else if (accessToken != nullptr && stillValid && stored.provider_reauthentication_required_utc.empty())
    {
        path = TokenPath::Stored;
    }

    ProtectedSecretStore secrets(persistence_);
    const std::wstring_view accessPurpose = BroadcastAccountAccessPurpose(stored.subtype);
    const std::wstring_view refreshPurpose = BroadcastAccountRefreshPurpose(stored.subtype);
    if (path == TokenPath::Stored)
    {
        std::wstring token;
        const bool revealed = !stored.provider_access_token_secret_id.empty() &&
                              secrets.RevealSecret(stored.provider_access_token_secret_id, accessPurpose, token)
                                  .Succeeded() &&
                              !token.empty();
        if (revealed)
        {
            account = stored;
            if (accessToken != nullptr)
            {
                *accessToken = token;
            }
            SecureClear(token);
            return CoreOk();
        }
        SecureClear(token);
        path = noRenewal ? TokenPath::Reconnect : TokenPath::Renew;
    }
    if (path == TokenPath::Reconnect)
    {
        return failureExit(kReconnectMessage, true);
    }

    // Renewal through the broker; the session mutex stays held across the request.
    std::wstring refreshToken;
    if (secrets.RevealSecret(refreshSecretId, refreshPurpose, refreshToken).Failed())
    {
        SecureClear(refreshToken);
        return failureExit(kReconnectMessage, true);
    }
    const Security::BroadcastAccountClient client(Security::ResolveDesktopOAuthBrokerRuntimeConfig());
    Security::BroadcastAccountTokenResponse response;
    std::wstring message;
    BroadcastAccountFailureKind kind = BroadcastAccountFailureKind::None;
    const bool renewed = client.RefreshAccessToken(flow, std::move(refreshToken), response, message, kind);
    SecureClear(refreshToken);
    if (!renewed)
    {
        SecureClear(response.accessToken);
        SecureClear(response.refreshToken);
        return failureExit(message.empty() ? std::wstring(L"Broadcast account refresh failed.") : message,
                           kind == BroadcastAccountFailureKind::ReconnectRequired);
    }

    NewAccountSecrets renewedSecrets(persistence_);
    if (CoreResult stored = renewedSecrets.StoreRenewal(accessPurpose, refreshPurpose, response.accessToken,
                                                        response.refreshToken, accessToken);
        stored.Failed())
    {
        return stored;
    }
    const auto dropNewSecrets = [&] { renewedSecrets.DropAndWipe(accessToken); };

    const DomainSnapshot current = workspace_.Snapshot();
    const BroadcastAccountRecord* again = FindBroadcastAccount(current, id);
    if (again == nullptr || !IsBroadcastAccount(*again) || IsYouTubeAccount(*again))
    {
        dropNewSecrets();
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.a7f56b44347a");
    }
    BroadcastAccountRecord updated = *again;
    const std::wstring oldAccessId = updated.provider_access_token_secret_id;
    const std::wstring oldRefreshId = updated.provider_refresh_token_secret_id;
    if (std::wstring scope = TrimBroadcastText(response.scope); !scope.empty())
    {
        updated.provider_account_scope = std::move(scope);
    }
    ApplyRenewedTokens(updated, renewedSecrets, BroadcastAccountNow(), response.expiresInSeconds);
    if (CoreResult committed = SaveBroadcastAccountProviderMutation(current, updated, account); committed.Failed())
    {
        dropNewSecrets();
        return committed;
    }
    renewedSecrets.DeleteReplaced(oldAccessId, oldRefreshId, true);
    return CoreOk();
}

CoreResult CoreSession::SaveBroadcastAccountAuthFailure(std::wstring accountId, std::wstring_view message,
                                                        bool reauthenticationRequired, BroadcastAccountRecord& account)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring id = TrimBroadcastText(accountId);
    account = BroadcastAccountRecord{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
    if (found == nullptr || !IsBroadcastAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.79242d6523f5");
    }
    return SaveBroadcastAccountProviderMutation(
        snapshot, WithAuthFailure(*found, message, L"Broadcast account operation failed.", reauthenticationRequired),
        account);
}

} // namespace Orvex::Native::Core
