// Validating an account by reading its identity from the platform, and disconnecting
// it: the record leaves the workspace and its token secrets are deleted after the
// commit (X accounts are disconnected at the platform first).
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <mutex>

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastAccountFailureKind;
using Security::SecureClear;

void WipeNarrow(std::string& text) noexcept
{
    Security::SecureClear(text);
}

} // namespace

CoreResult CoreSession::ValidateBroadcastAccount(std::wstring_view accountId, BroadcastAccountRecord& account)
{
    std::lock_guard lock(sessionMutex_);
    {
        const DomainSnapshot snapshot = workspace_.Snapshot();
        const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
        if (found != nullptr && IsYouTubeAccount(*found))
        {
            return ValidateYouTubeAccount(accountId, account);
        }
    }
    Security::BroadcastAccountIdentity identity;
    std::wstring accessToken;
    CoreResult read = ReadBroadcastAccountIdentity(accountId, account, accessToken, identity);
    SecureClear(accessToken);
    if (read.Failed())
    {
        return read;
    }
    const DomainSnapshot current = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(current, account.id);
    if (found == nullptr || !IsBroadcastAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.b36d88edec47");
    }
    BroadcastAccountRecord updated = *found;
    updated.name = UniqueBroadcastAccountName(current, EffectiveBroadcastAccountName(identity), updated.id);
    updated.provider_account_id = TrimBroadcastText(identity.accountId);
    updated.provider_account_handle = TrimBroadcastText(identity.accountHandle);
    updated.provider_reauthentication_required_utc.clear();
    updated.provider_last_auth_error.clear();
    return SaveBroadcastAccountProviderMutation(current, updated, account);
}

CoreResult CoreSession::ValidateYouTubeAccount(std::wstring_view accountId, BroadcastAccountRecord& account)
{
    std::lock_guard lock(sessionMutex_);
    account = BroadcastAccountRecord{};
    BroadcastAccountRecord refreshed;
    std::wstring accessToken;
    if (CoreResult result = RefreshYouTubeAccountInternal(accountId, refreshed, &accessToken, true); result.Failed())
    {
        SecureClear(accessToken);
        account = std::move(refreshed);
        return result;
    }
    const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
    Security::YouTubeChannelIdentity identity;
    std::wstring message;
    const bool read = client.GetChannelIdentity(std::move(accessToken), identity, message);
    SecureClear(accessToken);
    if (!read)
    {
        if (message.empty())
        {
            message = L"YouTube account validation failed.";
        }
        const CoreResult saved =
            SaveYouTubeAccountAuthFailure(refreshed.id, message, IsReauthenticationRequiredError(message), account);
        return ReturnFailureAfterStatusSave(saved, message);
    }
    const DomainSnapshot current = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(current, refreshed.id);
    if (found == nullptr || !IsYouTubeAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.d9162a957a18");
    }
    BroadcastAccountRecord updated = *found;
    updated.name = UniqueBroadcastAccountName(current, EffectiveYouTubeAccountName(identity), updated.id);
    updated.provider_account_id = TrimBroadcastText(identity.channelId);
    updated.provider_account_handle = TrimBroadcastText(identity.handle);
    updated.provider_reauthentication_required_utc.clear();
    updated.provider_last_auth_error.clear();
    return SaveBroadcastAccountProviderMutation(current, updated, account);
}

CoreResult CoreSession::ReadBroadcastAccountIdentity(std::wstring_view accountId, BroadcastAccountRecord& account,
                                                     std::wstring& accessToken,
                                                     Security::BroadcastAccountIdentity& identity)
{
    if (CoreResult refreshed = RefreshBroadcastAccountInternal(accountId, account, &accessToken, false);
        refreshed.Failed())
    {
        return refreshed;
    }
    const Security::BroadcastAccountClient client(Security::ResolveDesktopOAuthBrokerRuntimeConfig());
    const Security::DesktopOAuthFlow flow = BroadcastAccountFlow(account.subtype);
    std::wstring message;
    BroadcastAccountFailureKind kind = BroadcastAccountFailureKind::None;
    bool read = client.GetIdentity(flow, accessToken, identity, message, kind);
    if (!read && kind == BroadcastAccountFailureKind::ReconnectRequired &&
        !account.provider_refresh_token_secret_id.empty())
    {
        SecureClear(accessToken);
        if (CoreResult renewed = RefreshBroadcastAccountInternal(accountId, account, &accessToken, true);
            renewed.Failed())
        {
            return renewed;
        }
        message.clear();
        kind = BroadcastAccountFailureKind::None;
        read = client.GetIdentity(flow, accessToken, identity, message, kind);
    }
    const bool mismatch =
        read && !account.provider_account_id.empty() && account.provider_account_id != identity.accountId;
    if (read && !mismatch)
    {
        return CoreOk();
    }
    SecureClear(accessToken);
    std::wstring_view key = L"native.broadcastBroker.unavailable.CoreSession2";
    CoreErrorCode code = CoreErrorCode::DependencyUnavailable;
    const bool reconnect = mismatch || kind == BroadcastAccountFailureKind::ReconnectRequired;
    if (reconnect)
    {
        key = L"native.broadcastBroker.reconnect.CoreSession5";
        code = CoreErrorCode::SecurityFailed;
    }
    else if (kind == BroadcastAccountFailureKind::Rejected)
    {
        key = L"native.broadcastBroker.requestRejected.CoreSession1";
    }
    CoreResult keyed = Localization::Failure(code, key);
    BroadcastAccountRecord marked;
    const CoreResult saved = SaveBroadcastAccountAuthFailure(std::wstring(accountId), keyed.message, reconnect, marked);
    if (saved.Failed())
    {
        return saved;
    }
    account = std::move(marked);
    return keyed;
}

CoreResult CoreSession::DisconnectBroadcastAccount(std::wstring_view accountId)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring id = TrimBroadcastText(accountId);
    {
        const DomainSnapshot snapshot = workspace_.Snapshot();
        const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
        if (found == nullptr || !IsBroadcastAccount(*found))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.f158c9b85b70");
        }
        if (IsYouTubeAccount(*found))
        {
            return DisconnectYouTubeAccount(accountId);
        }
        if (EqualsInsensitive(found->subtype, L"XAccount") && !found->provider_access_token_secret_id.empty())
        {
            const std::wstring ownId = found->id;
            if (std::any_of(snapshot.output_profiles.begin(), snapshot.output_profiles.end(),
                            [&](const OutputProfileRecord& profile) { return profile.broadcast_account_id == ownId; }))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.6da676a104d02d14", ownId);
            }
            BroadcastAccountRecord refreshed;
            std::wstring accessToken;
            if (RefreshBroadcastAccountInternal(accountId, refreshed, &accessToken, false).Succeeded())
            {
                const Security::DesktopOAuthBrokerClient broker(Security::ResolveDesktopOAuthBrokerRuntimeConfig());
                std::string response;
                std::wstring message;
                BroadcastAccountFailureKind kind = BroadcastAccountFailureKind::None;
                const bool done =
                    broker.ExecuteBroadcastAccountOperation(Security::DesktopOAuthFlow::BroadcastX, L"disconnect",
                                                            std::move(accessToken), "{}", response, message, kind);
                WipeNarrow(response);
                SecureClear(accessToken);
                if (!done && kind != BroadcastAccountFailureKind::ReconnectRequired)
                {
                    return CoreFailure(CoreErrorCode::InvalidArgument, message);
                }
            }
            SecureClear(accessToken);
        }
    }

    const DomainSnapshot previous = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(previous, id);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Broadcast account is unavailable.");
    }
    const std::wstring accessId = found->provider_access_token_secret_id;
    const std::wstring refreshId = found->provider_refresh_token_secret_id;
    if (CoreResult removed = workspace_.DeleteBroadcastAccount(found->id); removed.Failed())
    {
        return removed;
    }
    if (CoreResult committed = SaveBroadcastAccountDisconnectMutation(previous); committed.Failed())
    {
        return committed;
    }
    DeleteAccountSecrets(persistence_, accessId, refreshId);
    return CoreOk();
}

CoreResult CoreSession::DisconnectYouTubeAccount(std::wstring_view accountId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"YouTube accounts cannot be changed before Core opens.");
    }
    const std::wstring id = TrimBroadcastText(accountId);
    if (id.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.cee479f11e67b701");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(previous, id);
    if (found == nullptr || !IsYouTubeAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.08ed30d10aaa");
    }
    const std::wstring accessId = found->provider_access_token_secret_id;
    const std::wstring refreshId = found->provider_refresh_token_secret_id;
    if (CoreResult removed = workspace_.DeleteBroadcastAccount(found->id); removed.Failed())
    {
        return removed;
    }
    if (CoreResult committed = SaveBroadcastAccountDisconnectMutation(previous); committed.Failed())
    {
        return committed;
    }
    DeleteAccountSecrets(persistence_, accessId, refreshId);
    return CoreOk();
}

} // namespace Orvex::Native::Core
