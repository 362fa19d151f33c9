// YouTube accounts: channel sign-in through the YouTube client, token refresh with the
// cached path for a token still valid, and the failure marks on the record.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <mutex>

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastAccountFailureKind;
using Security::SecureClear;

// A secret is revealed with the same purpose it was stored under. Connecting, renewing and reading
// therefore share these two constants, and they must not be swapped between the tokens.
constexpr wchar_t kYouTubeAccessTokenPurpose[] = L"output.streaming.youtube-access-token";
constexpr wchar_t kYouTubeRefreshTokenPurpose[] = L"output.streaming.youtube-refresh-token";
// Spare lifetime a cached token must still have. With the clock at 1000, an expiry of 1120 leads
// to a renewal and 1121 is reused.
constexpr std::int64_t kValidityMarginSeconds = 120;

constexpr wchar_t kNotOpen[] = L"YouTube accounts cannot be changed before Core opens.";

// The scope every YouTube account needs; the one the YouTube sign-in asks for.
std::wstring YouTubeDefaultScope()
{
    return std::wstring(Security::DesktopOAuthRequiredScopes(Security::DesktopOAuthFlow::BroadcastYouTube));
}

// Used on the paths that give up a token response before its tokens have gone to the secret store.
void WipeTokens(Security::YouTubeOAuthTokenResponse& token) noexcept
{
    SecureClear(token.accessToken);
    SecureClear(token.refreshToken);
}

// A lifetime below 1 counts as 0. With now at 1000, 3600 gives 4600 and -5 gives 1000, which the
// margin check of a later refresh treats as expired.
std::wstring ExpiryAfter(std::int64_t now, std::int64_t lifetime)
{
    return FormatUtcTimestamp(now + (lifetime < 1 ? 0 : lifetime));
}

} // namespace

// With an account id this reconnects that record and insists on its recorded channel; without one
// it updates the record of the signed-in channel or makes a new one. The steps are: check, sign in
// without the lock, check again, store the new secrets, commit the record, delete the old secrets.
CoreResult CoreSession::ConnectYouTubeAccount(std::wstring_view subtype, std::wstring_view accountId,
                                              BroadcastAccountRecord& account, std::function<bool()> isCanceled)
{
    // A unique_lock, because the lock has to be released and taken again around the sign-in.
    std::unique_lock lock(sessionMutex_);
    account = BroadcastAccountRecord{};
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kNotOpen);
    }
    // A bad id is refused here, before the user is taken through a sign-in. Only the channel id is
    // copied out, since the snapshot ends with this block and the record pointer with it.
    const std::wstring id = TrimBroadcastText(accountId);
    std::wstring expectedChannel;
    if (!id.empty())
    {
        const DomainSnapshot snapshot = workspace_.Snapshot();
        const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
        if (found == nullptr || !IsYouTubeAccount(*found) || !EqualsInsensitive(found->subtype, subtype))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.2513a3fd0b20547f");
        }
        expectedChannel = found->provider_account_id;
    }

    const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
    Security::YouTubeOAuthConnectResult result;
    std::wstring message;
    // Read while the lock is still held. If the session is closed and opened again during the
    // sign-in, IsOpen() is true once more and only the count tells the difference.
    const std::uint64_t closeCount = CloseCount();
    // Connect may wait on the user, so other calls must be able to take the lock meanwhile.
    // Anything read from the workspace before this point may be out of date afterwards.
    lock.unlock();
    const bool connected = client.Connect(result, message, isCanceled);
    lock.lock();

    // Tested before the outcome of Connect, so a cancellation wins over both success and failure.
    // The result may already hold tokens and is wiped either way.
    if (!IsOpen() || CloseCount() != closeCount || (isCanceled && isCanceled()))
    {
        WipeTokens(result.token);
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Account sign-in was canceled.");
    }
    if (!connected)
    {
        WipeTokens(result.token);
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           message.empty() ? std::wstring(L"YouTube account authentication could not complete.")
                                           : message);
    }
    // Keeps a reconnect from turning the record into another channel. A record with no channel id
    // yet accepts whichever channel signed in.
    if (!expectedChannel.empty() && !EqualsInsensitive(expectedChannel, result.channel.channelId))
    {
        WipeTokens(result.token);
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.b59a1ff46d76917e");
    }

    // Secrets are stored before the record that names them, so a saved record does not point at
    // secrets still to be written. Until the commit succeeds, an exit has to take them back.
    NewAccountSecrets newSecrets(persistence_);
    // If the first store fails, the refresh token has not been handed over yet and must be wiped
    // here.
    if (CoreResult stored = newSecrets.StoreAccess(kYouTubeAccessTokenPurpose, result.token.accessToken); stored.Failed())
    {
        SecureClear(result.token.refreshToken);
        return stored;
    }
    // The access token is already stored at this point, so a failure has to drop it as well.
    if (CoreResult stored = newSecrets.StoreRefresh(kYouTubeRefreshTokenPurpose, result.token.refreshToken);
        stored.Failed())
    {
        newSecrets.Drop();
        return stored;
    }
    const auto dropNewSecrets = [&] { newSecrets.Drop(); };

    // A second snapshot, since the workspace could change while the lock was released. The record
    // is looked up again in it, and the save below is based on it.
    const DomainSnapshot previous = workspace_.Snapshot();
    const BroadcastAccountRecord* found = nullptr;
    if (id.empty())
    {
        // Matching by channel makes a second sign-in to the same channel update its record instead
        // of adding another.
        found = FindYouTubeAccountByChannelId(previous, subtype, result.channel.channelId);
    }
    else
    {
        found = FindBroadcastAccount(previous, id);
        // The same test as before the sign-in: the account may have been removed in between.
        if (found == nullptr || !IsYouTubeAccount(*found) || !EqualsInsensitive(found->subtype, subtype))
        {
            dropNewSecrets();
            return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.dab0e9cf820c");
        }
    }
    // Starting from the found record keeps the fields that a sign-in does not set. A new account
    // starts out empty, so its old secret ids are empty too.
    BroadcastAccountRecord record = found != nullptr ? *found : BroadcastAccountRecord{};
    // Taken before the new ids overwrite them; the deletion at the end needs them.
    const std::wstring oldAccessId = record.provider_access_token_secret_id;
    const std::wstring oldRefreshId = record.provider_refresh_token_secret_id;

    const std::int64_t now = BroadcastAccountNow();
    record.subtype = std::wstring(subtype);
    record.name = UniqueBroadcastAccountName(previous, EffectiveYouTubeAccountName(result.channel), record.id);
    record.provider_account_id = TrimBroadcastText(result.channel.channelId);
    record.provider_account_handle = TrimBroadcastText(result.channel.handle);
    record.provider_account_scope = TrimBroadcastText(result.token.scope);
    // OAuth lets a server leave the scope out when it granted what was asked for, so an empty one
    // is recorded as the requested scope.
    if (record.provider_account_scope.empty())
    {
        record.provider_account_scope = YouTubeDefaultScope();
    }
    record.provider_access_token_secret_id = newSecrets.AccessId();
    record.provider_refresh_token_secret_id = newSecrets.RefreshId();
    record.provider_access_token_expires_utc = ExpiryAfter(now, result.token.expiresInSeconds);
    record.provider_last_token_refresh_utc = FormatUtcTimestamp(now);
    // Both failure marks go. While the first is set, RefreshYouTubeAccountInternal will not use
    // the cached token.
    record.provider_reauthentication_required_utc.clear();
    record.provider_last_auth_error.clear();
    // On failure the stored record still names the old secrets, which have not been touched, so
    // only the new ones are dropped.
    if (CoreResult committed = SaveBroadcastAccountProviderMutation(previous, record, account); committed.Failed())
    {
        dropNewSecrets();
        return committed;
    }
    // Comes last on purpose: deleting earlier would leave the stored record without usable tokens
    // if the commit failed.
    newSecrets.DeleteReplaced(oldAccessId, oldRefreshId, false);
    return CoreOk();
}

// Passing no token target rules out the cached path, so this goes on to a renewal even when the
// stored token is still valid.
CoreResult CoreSession::RefreshYouTubeAccount(std::wstring_view accountId, BroadcastAccountRecord& account)
{
    return RefreshYouTubeAccountInternal(accountId, account, nullptr, false);
}

// Tries the cached token first, then renews with the refresh token. A caller that wants the token
// passes accessToken; forceRefresh skips the cache. Failures of the refresh token or of the
// request are also recorded on the account.
CoreResult CoreSession::RefreshYouTubeAccountInternal(std::wstring_view accountId, BroadcastAccountRecord& account,
                                                      std::wstring* accessToken, bool forceRefresh)
{
    // Held through the whole call, the request to the platform included.
    // SaveYouTubeAccountAuthFailure locks the same mutex from inside this call, so the mutex has
    // to allow re-entry.
    std::lock_guard lock(sessionMutex_);
    account = BroadcastAccountRecord{};
    if (accessToken != nullptr)
    {
        // Cleared before the first check, so a refusal cannot leave the caller with a token from
        // an earlier call.
        SecureClear(*accessToken);
    }
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kNotOpen);
    }
    const std::wstring id = TrimBroadcastText(accountId);
    if (id.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.cd732fc447b384ad");
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
    if (found == nullptr || !IsYouTubeAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.775706e737e0");
    }
    const BroadcastAccountRecord stored = *found;
    ProtectedSecretStore secrets(persistence_);

    // A recorded need to sign in again bars the cache even if the expiry looks good. An expiry
    // that cannot be parsed leads to a renewal as well.
    if (accessToken != nullptr && !forceRefresh && stored.provider_reauthentication_required_utc.empty() &&
        !stored.provider_access_token_secret_id.empty())
    {
        std::int64_t expiry = 0;
        if (Security::TryParseBroadcastAccountTimestamp(stored.provider_access_token_expires_utc, expiry) &&
            expiry > BroadcastAccountNow() + kValidityMarginSeconds)
        {
            // A token that cannot be revealed, or comes back empty, is no error here: the target
            // is wiped and the renewal below takes over.
            if (secrets.RevealSecret(stored.provider_access_token_secret_id, kYouTubeAccessTokenPurpose, *accessToken)
                    .Succeeded() &&
                !accessToken->empty())
            {
                account = stored;
                return CoreOk();
            }
            SecureClear(*accessToken);
        }
    }

    // A recorded failure: the save's own failure, else the keyed failure.
    const auto recordFailure = [&](std::wstring_view text, bool reauthenticate, CoreErrorCode code,
                                   std::wstring_view key) {
        // The keyed result must outlive the save, because its message is passed on as a view when
        // no text is given.
        CoreResult keyed = Localization::Failure(code, key);
        const CoreResult saved =
            SaveYouTubeAccountAuthFailure(id, text.empty() ? std::wstring_view(keyed.message) : text, reauthenticate,
                                          account);
        return saved.Failed() ? saved : keyed;
    };
    const std::wstring refreshSecretId = TrimBroadcastText(stored.provider_refresh_token_secret_id);
    if (refreshSecretId.empty())
    {
        return recordFailure(L"Refresh token is missing. Reconnect the account.", true, CoreErrorCode::SecurityFailed,
                             L"native.broadcastBroker.reconnect.CoreSession2");
    }
    std::wstring refreshToken;
    // A refresh token that cannot be read is as good as none: only a new sign-in helps, so the
    // account is marked for it.
    if (secrets.RevealSecret(refreshSecretId, kYouTubeRefreshTokenPurpose, refreshToken).Failed())
    {
        SecureClear(refreshToken);
        return recordFailure(L"YouTube account needs to be reconnected.", true, CoreErrorCode::SecurityFailed,
                             L"native.broadcastBroker.reconnect.CoreSession3");
    }

    const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
    Security::YouTubeOAuthTokenResponse response;
    std::wstring message;
    BroadcastAccountFailureKind kind = BroadcastAccountFailureKind::None;
    const bool refreshed = client.RefreshAccessToken(std::move(refreshToken), response, message, kind);
    // A moved-from string may still hold its characters, so it is wiped after the call.
    SecureClear(refreshToken);
    if (!refreshed)
    {
        WipeTokens(response);
        std::wstring_view key = L"native.broadcastBroker.unavailable.CoreSession1";
        CoreErrorCode code = CoreErrorCode::DependencyUnavailable;
        // Only ReconnectRequired marks the account for a new sign-in. A rejection gets its own
        // message but keeps DependencyUnavailable, and the remaining kinds count as an outage, so
        // a later call may still use a cached token that is valid.
        if (kind == BroadcastAccountFailureKind::ReconnectRequired)
        {
            key = L"native.broadcastBroker.reconnect.CoreSession4";
            code = CoreErrorCode::SecurityFailed;
        }
        else if (kind == BroadcastAccountFailureKind::Rejected)
        {
            key = L"native.broadcastBroker.requestRejected";
        }
        // The key's own text is recorded, never the platform's message.
        return recordFailure({}, kind == BroadcastAccountFailureKind::ReconnectRequired, code, key);
    }

    NewAccountSecrets renewedSecrets(persistence_);
    // The stored in this condition is a CoreResult and hides the account record of the same name.
    // The caller's token target is passed along here, which is why later failures must wipe it
    // too.
    if (CoreResult stored = renewedSecrets.StoreRenewal(kYouTubeAccessTokenPurpose, kYouTubeRefreshTokenPurpose,
                                                        response.accessToken, response.refreshToken, accessToken);
        stored.Failed())
    {
        return stored;
    }
    const auto dropNewSecrets = [&] { renewedSecrets.DropAndWipe(accessToken); };

    // Read again so that the new ids go onto the record as it stands now and the save compares
    // against the same state.
    const DomainSnapshot current = workspace_.Snapshot();
    const BroadcastAccountRecord* again = FindBroadcastAccount(current, id);
    if (again == nullptr || !IsYouTubeAccount(*again))
    {
        dropNewSecrets();
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.20b87c0296ad");
    }
    BroadcastAccountRecord updated = *again;
    const std::wstring oldAccessId = updated.provider_access_token_secret_id;
    const std::wstring oldRefreshId = updated.provider_refresh_token_secret_id;
    // Scope by preference: the one in the response, then the one already recorded, then the
    // default.
    if (std::wstring scope = TrimBroadcastText(response.scope); !scope.empty())
    {
        updated.provider_account_scope = std::move(scope);
    }
    else if (updated.provider_account_scope.empty())
    {
        updated.provider_account_scope = YouTubeDefaultScope();
    }
    ApplyRenewedTokens(updated, renewedSecrets, BroadcastAccountNow(), response.expiresInSeconds);
    // A failed save must leave the caller without a token, because the secrets behind it are
    // dropped again.
    if (CoreResult committed = SaveBroadcastAccountProviderMutation(current, updated, account); committed.Failed())
    {
        dropNewSecrets();
        return committed;
    }
    renewedSecrets.DeleteReplaced(oldAccessId, oldRefreshId, true);
    return CoreOk();
}

// Puts a failure on the record and saves it; on success account receives the saved record. The id
// comes by value, so resetting account cannot disturb it even when the caller took it from there.
CoreResult CoreSession::SaveYouTubeAccountAuthFailure(std::wstring accountId, std::wstring_view message,
                                                      bool reauthenticationRequired, BroadcastAccountRecord& account)
{
    std::lock_guard lock(sessionMutex_);
    const std::wstring id = TrimBroadcastText(accountId);
    account = BroadcastAccountRecord{};
    if (id.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.CoreSession.25521325cf61");
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
    if (found == nullptr || !IsYouTubeAccount(*found))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.CoreSession.95fb53f9da6b");
    }
    // The marks go onto a copy of the found record and are committed against the snapshot it came
    // from.
    return SaveBroadcastAccountProviderMutation(
        snapshot, WithAuthFailure(*found, message, L"YouTube account operation failed.", reauthenticationRequired),
        account);
}

} // namespace Orvex::Native::Core
