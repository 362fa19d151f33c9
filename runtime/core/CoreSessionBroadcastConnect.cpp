// Connecting a broker account: the browser sign-in runs without the session mutex, the
// granted tokens are sealed as protected secrets and the account record points at them.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <mutex>

namespace Orvex::Native::Core
{
namespace
{

using Security::SecureClear;

void WipeTokens(Security::BroadcastAccountTokenResponse& token) noexcept
{
    SecureClear(token.accessToken);
    SecureClear(token.refreshToken);
}

void WipeLinkedAccounts(Security::BroadcastAccountConnectResult& result) noexcept
{
    for (Security::BroadcastLinkedAccount& linked : result.linkedAccounts)
    {
        WipeTokens(linked.token);
    }
}

} // namespace

CoreResult CoreSession::ConnectBroadcastAccount(std::wstring_view subtype, std::wstring_view accountId,
                                                BroadcastAccountRecord& account, std::function<bool()> isCanceled)
{
    std::unique_lock lock(sessionMutex_);
    const std::wstring kind = TrimBroadcastText(subtype);
    if (!IsBroadcastAccountSubtype(kind))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Select a supported broadcast account provider.");
    }
    if (EqualsInsensitive(kind, L"YouTubeAccount") || EqualsInsensitive(kind, L"YouTubeHlsAccount"))
    {
        lock.unlock();
        return ConnectYouTubeAccount(kind, accountId, account, std::move(isCanceled));
    }
    account = BroadcastAccountRecord{};
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Broadcast accounts cannot be changed before Core opens.");
    }
    const std::wstring id = TrimBroadcastText(accountId);
    std::wstring expectedAccount;
    if (!id.empty())
    {
        const DomainSnapshot snapshot = workspace_.Snapshot();
        const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
        if (found == nullptr || !IsBroadcastAccount(*found) || !EqualsInsensitive(found->subtype, kind))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.9e3e7a2b0de84319");
        }
        expectedAccount = found->provider_account_id;
    }

    const Security::BroadcastAccountClient client(Security::ResolveDesktopOAuthBrokerRuntimeConfig());
    Security::BroadcastAccountConnectResult result;
    std::wstring message;
    const std::uint64_t closeCount = CloseCount();
    lock.unlock();
    const bool connected = client.Connect(BroadcastAccountFlow(kind), result, message, isCanceled);
    lock.lock();

    if (!IsOpen() || CloseCount() != closeCount || (isCanceled && isCanceled()))
    {
        WipeTokens(result.token);
        WipeLinkedAccounts(result);
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Account sign-in was canceled.");
    }
    if (!connected)
    {
        WipeTokens(result.token);
        WipeLinkedAccounts(result);
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           message.empty() ? std::wstring(L"Broadcast account authentication could not complete.")
                                           : message);
    }
    if (!id.empty())
    {
        for (Security::BroadcastLinkedAccount& linked : result.linkedAccounts)
        {
            if (EqualsInsensitive(linked.identity.accountId, expectedAccount))
            {
                WipeTokens(result.token);
                result.token = linked.token;
                result.identity = linked.identity;
                break;
            }
        }
        WipeLinkedAccounts(result);
        result.linkedAccounts.clear();
        if (!EqualsInsensitive(result.identity.accountId, expectedAccount))
        {
            WipeTokens(result.token);
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.2fc8bbc3f07abd51");
        }
    }

    CoreResult outcome = PersistConnectedBroadcastAccount(kind, id, result, account);
    for (Security::BroadcastLinkedAccount& linked : result.linkedAccounts)
    {
        if (outcome.Succeeded() && id.empty())
        {
            Security::BroadcastAccountConnectResult one;
            one.token = linked.token;
            one.identity = linked.identity;
            BroadcastAccountRecord scratch;
            outcome = PersistConnectedBroadcastAccount(kind, L"", one, scratch);
            WipeTokens(one.token);
        }
        WipeTokens(linked.token);
    }
    return outcome;
}

CoreResult CoreSession::PersistConnectedBroadcastAccount(std::wstring_view subtype, std::wstring_view accountId,
                                                         Security::BroadcastAccountConnectResult& result,
                                                         BroadcastAccountRecord& account)
{
    NewAccountSecrets newSecrets(persistence_);
    if (CoreResult stored = newSecrets.StoreAccess(BroadcastAccountAccessPurpose(subtype), result.token.accessToken);
        stored.Failed())
    {
        SecureClear(result.token.refreshToken);
        return stored;
    }
    if (!result.token.refreshToken.empty())
    {
        if (CoreResult stored = newSecrets.StoreRefresh(BroadcastAccountRefreshPurpose(subtype), result.token.refreshToken);
            stored.Failed())
        {
            newSecrets.Drop();
            return stored;
        }
    }
    const auto dropNewSecrets = [&] { newSecrets.Drop(); };

    const DomainSnapshot previous = workspace_.Snapshot();
    const std::wstring platformId = TrimBroadcastText(result.identity.accountId);
    const BroadcastAccountRecord* found = nullptr;
    if (!accountId.empty())
    {
        found = FindBroadcastAccount(previous, accountId);
    }
    else if (!platformId.empty())
    {
        for (const BroadcastAccountRecord& candidate : previous.broadcast_accounts)
        {
            if (IsBroadcastAccount(candidate) && EqualsInsensitive(candidate.subtype, subtype) &&
                EqualsInsensitive(candidate.provider_account_id, platformId))
            {
                found = &candidate;
                break;
            }
        }
    }
    BroadcastAccountRecord record;
    if (found != nullptr)
    {
        if (!IsBroadcastAccount(*found) || !EqualsInsensitive(found->subtype, subtype))
        {
            dropNewSecrets();
            return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.8c3923c30e55");
        }
        record = *found;
    }
    const std::wstring oldAccessId = record.provider_access_token_secret_id;
    const std::wstring oldRefreshId = record.provider_refresh_token_secret_id;

    const std::int64_t now = BroadcastAccountNow();
    record.subtype = CanonicalBroadcastAccountSubtype(subtype);
    record.name = UniqueBroadcastAccountName(previous, EffectiveBroadcastAccountName(result.identity), record.id);
    record.provider_account_id = platformId;
    record.provider_account_handle = TrimBroadcastText(result.identity.accountHandle);
    record.provider_account_scope = TrimBroadcastText(result.token.scope);
    record.provider_access_token_secret_id = newSecrets.AccessId();
    record.provider_refresh_token_secret_id = newSecrets.RefreshId();
    record.provider_access_token_expires_utc =
        result.token.expiresInSeconds != 0 ? FormatUtcTimestamp(now + result.token.expiresInSeconds) : std::wstring();
    record.provider_last_token_refresh_utc = FormatUtcTimestamp(now);
    record.provider_reauthentication_required_utc.clear();
    record.provider_last_auth_error.clear();
    if (CoreResult committed = SaveBroadcastAccountProviderMutation(previous, record, account); committed.Failed())
    {
        dropNewSecrets();
        return committed;
    }
    newSecrets.DeleteReplaced(oldAccessId, oldRefreshId, false);
    return CoreOk();
}

} // namespace Orvex::Native::Core
