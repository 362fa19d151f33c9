// Broadcast account records: the subtype vocabulary, naming, time stamps, the two plain
// edits and the two commit paths of provider state, which never enter undo history.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/core/domain/DomainIds.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <array>
#include <ctime>
#include <cwchar>
#include <span>

namespace Orvex::Native::Core
{
namespace
{

using Security::DesktopOAuthFlow;

constexpr wchar_t kYouTubeAccountSubtype[] = L"YouTubeAccount";
constexpr wchar_t kYouTubeHlsAccountSubtype[] = L"YouTubeHlsAccount";
constexpr wchar_t kTwitchAccountSubtype[] = L"TwitchAccount";
constexpr wchar_t kRestreamAccountSubtype[] = L"RestreamAccount";
constexpr wchar_t kXAccountSubtype[] = L"XAccount";
constexpr wchar_t kKickAccountSubtype[] = L"KickAccount";
constexpr wchar_t kVimeoAccountSubtype[] = L"VimeoAccount";
constexpr wchar_t kFacebookAccountSubtype[] = L"FacebookAccount";
constexpr wchar_t kLinkedInAccountSubtype[] = L"LinkedInAccount";
constexpr wchar_t kInstagramAccountSubtype[] = L"InstagramAccount";

constexpr wchar_t kYouTubeAccessTokenPurpose[] = L"output.streaming.youtube-access-token";
constexpr wchar_t kYouTubeRefreshTokenPurpose[] = L"output.streaming.youtube-refresh-token";

struct SubtypeRow
{
    const wchar_t* subtype;
    DesktopOAuthFlow flow;
    const wchar_t* accessPurpose;
    const wchar_t* refreshPurpose;
    bool remoteProvider;
};

// The eight subtypes signed in through the broker; the two YouTube subtypes share the
// YouTube flow and purposes, which every other text falls back to.
constexpr std::array<SubtypeRow, 8> kBrokerSubtypes{{
    {kTwitchAccountSubtype, DesktopOAuthFlow::BroadcastTwitch, L"output.streaming.twitch-access-token",
     L"output.streaming.twitch-refresh-token", false},
    {kRestreamAccountSubtype, DesktopOAuthFlow::BroadcastRestream, L"output.streaming.restream-access-token",
     L"output.streaming.restream-refresh-token", false},
    {kXAccountSubtype, DesktopOAuthFlow::BroadcastX, L"output.streaming.x-access-token",
     L"output.streaming.x-refresh-token", true},
    {kKickAccountSubtype, DesktopOAuthFlow::BroadcastKick, L"output.streaming.kick-access-token",
     L"output.streaming.kick-refresh-token", false},
    {kVimeoAccountSubtype, DesktopOAuthFlow::BroadcastVimeo, L"output.streaming.vimeo-access-token",
     L"output.streaming.vimeo-refresh-token", true},
    {kFacebookAccountSubtype, DesktopOAuthFlow::BroadcastFacebook, L"output.streaming.facebook-access-token",
     L"output.streaming.facebook-refresh-token", true},
    {kLinkedInAccountSubtype, DesktopOAuthFlow::BroadcastLinkedIn, L"output.streaming.linkedin-access-token",
     L"output.streaming.linkedin-refresh-token", true},
    {kInstagramAccountSubtype, DesktopOAuthFlow::BroadcastInstagram, L"output.streaming.instagram-access-token",
     L"output.streaming.instagram-refresh-token", false},
}};

const SubtypeRow* FindBrokerSubtype(std::wstring_view subtype) noexcept
{
    for (const SubtypeRow& row : kBrokerSubtypes)
    {
        if (EqualsInsensitive(subtype, row.subtype))
        {
            return &row;
        }
    }
    return nullptr;
}

bool IsYouTubeSubtype(std::wstring_view subtype) noexcept
{
    return EqualsInsensitive(subtype, kYouTubeAccountSubtype) || EqualsInsensitive(subtype, kYouTubeHlsAccountSubtype);
}

constexpr std::uint32_t kLastNumberedName = 9999;

} // namespace

bool EqualsInsensitive(std::wstring_view left, std::wstring_view right) noexcept
{
    return Text::EqualsIgnoringAsciiCase(left, right);
}

std::wstring TrimBroadcastText(std::wstring_view text)
{
    return std::wstring(Text::TrimWideSpace(text));
}

bool IsBroadcastAccountSubtype(std::wstring_view subtype) noexcept
{
    return IsYouTubeSubtype(subtype) || FindBrokerSubtype(subtype) != nullptr;
}

bool IsRemoteProviderAccountSubtype(std::wstring_view subtype) noexcept
{
    const SubtypeRow* row = FindBrokerSubtype(subtype);
    return row != nullptr && row->remoteProvider;
}

bool IsBroadcastAccount(const BroadcastAccountRecord& account) noexcept
{
    return IsBroadcastAccountSubtype(account.subtype);
}

bool IsYouTubeAccount(const BroadcastAccountRecord& account) noexcept
{
    return IsYouTubeSubtype(account.subtype);
}

Security::DesktopOAuthFlow BroadcastAccountFlow(std::wstring_view subtype) noexcept
{
    const SubtypeRow* row = FindBrokerSubtype(subtype);
    return row != nullptr ? row->flow : DesktopOAuthFlow::BroadcastYouTube;
}

std::wstring_view BroadcastAccountAccessPurpose(std::wstring_view subtype) noexcept
{
    const SubtypeRow* row = FindBrokerSubtype(subtype);
    return row != nullptr ? row->accessPurpose : kYouTubeAccessTokenPurpose;
}

std::wstring_view BroadcastAccountRefreshPurpose(std::wstring_view subtype) noexcept
{
    const SubtypeRow* row = FindBrokerSubtype(subtype);
    return row != nullptr ? row->refreshPurpose : kYouTubeRefreshTokenPurpose;
}

std::wstring_view CanonicalBroadcastAccountSubtype(std::wstring_view subtype) noexcept
{
    const SubtypeRow* row = FindBrokerSubtype(subtype);
    return row != nullptr ? row->subtype : kXAccountSubtype;
}

std::wstring EffectiveBroadcastAccountName(const Security::BroadcastAccountIdentity& identity)
{
    for (const std::wstring* text : {&identity.displayName, &identity.accountHandle})
    {
        if (std::wstring trimmed = TrimBroadcastText(*text); !trimmed.empty())
        {
            return trimmed;
        }
    }
    return TrimBroadcastText(identity.accountId);
}

std::wstring EffectiveYouTubeAccountName(const Security::YouTubeChannelIdentity& identity)
{
    for (const std::wstring* text : {&identity.title, &identity.handle})
    {
        if (std::wstring trimmed = TrimBroadcastText(*text); !trimmed.empty())
        {
            return trimmed;
        }
    }
    return TrimBroadcastText(identity.channelId);
}

bool IsBroadcastAccountNameTaken(const DomainSnapshot& snapshot, std::wstring_view candidate,
                                 std::wstring_view ownId) noexcept
{
    for (const BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        if (EqualsInsensitive(account.id, ownId))
        {
            continue;
        }
        if (EqualsInsensitive(account.name, candidate))
        {
            return true;
        }
    }
    return false;
}

std::wstring UniqueBroadcastAccountName(const DomainSnapshot& snapshot, std::wstring_view wanted,
                                        std::wstring_view ownId)
{
    std::wstring name = TrimBroadcastText(wanted);
    if (name.empty())
    {
        name = L"YouTube Account";
    }
    if (!IsBroadcastAccountNameTaken(snapshot, name, ownId))
    {
        return name;
    }
    for (std::uint32_t n = 2; n <= kLastNumberedName; ++n)
    {
        std::wstring candidate = name + L" (" + std::to_wstring(n) + L")";
        if (!IsBroadcastAccountNameTaken(snapshot, candidate, ownId))
        {
            return candidate;
        }
    }
    return name + L" " + GenerateDomainId(L"ytname");
}

const BroadcastAccountRecord* FindYouTubeAccountByChannelId(const DomainSnapshot& snapshot, std::wstring_view subtype,
                                                            std::wstring_view channelId) noexcept
{
    if (channelId.empty())
    {
        return nullptr;
    }
    for (const BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        if (IsYouTubeAccount(account) && EqualsInsensitive(account.subtype, subtype) &&
            EqualsInsensitive(account.provider_account_id, channelId))
        {
            return &account;
        }
    }
    return nullptr;
}

bool IsReauthenticationRequiredError(std::wstring_view message)
{
    static constexpr std::wstring_view kMarkers[] = {L"invalid_grant", L"invalid_request", L"unauthorized_client",
                                                     L"revoked",       L"expired",         L"reconnect",
                                                     L"reauth"};
    const std::wstring lowered = Text::AsciiLowered(message);
    for (std::wstring_view marker : kMarkers)
    {
        if (lowered.find(marker) != std::wstring::npos)
        {
            return true;
        }
    }
    return false;
}

std::wstring FormatUtcTimestamp(std::int64_t unixSeconds)
{
    if (unixSeconds <= 0)
    {
        return {};
    }
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    if (gmtime_r(&seconds, &parts) == nullptr)
    {
        return {};
    }
    wchar_t buffer[32] = {};
    const std::size_t written = std::wcsftime(buffer, std::size(buffer), L"%Y-%m-%d %H:%M:%S", &parts);
    return written == 0 ? std::wstring() : std::wstring(buffer, written);
}

std::int64_t BroadcastAccountNow()
{
    return Security::CurrentBroadcastClock().UnixSeconds();
}

CoreResult ReturnFailureAfterStatusSave(const CoreResult& saved, const std::wstring& message)
{
    if (saved.Failed())
    {
        return saved;
    }
    return CoreFailure(CoreErrorCode::InvalidArgument, message);
}

CoreResult PruneBroadcastAccountSecrets(const DomainSnapshot& snapshot, PersistenceSession& persistence)
{
    std::vector<std::wstring> referenced;
    for (const BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        for (const std::wstring* id : {&account.provider_access_token_secret_id, &account.provider_refresh_token_secret_id})
        {
            if (!id->empty())
            {
                referenced.push_back(*id);
            }
        }
    }
    std::vector<std::wstring_view> purposes{kYouTubeAccessTokenPurpose, kYouTubeRefreshTokenPurpose};
    for (const SubtypeRow& row : kBrokerSubtypes)
    {
        purposes.push_back(row.accessPurpose);
        purposes.push_back(row.refreshPurpose);
    }
    return persistence.ExecuteTransaction(
        [&]() -> CoreResult
        {
            for (std::wstring_view purpose : purposes)
            {
                if (CoreResult deleted =
                        persistence.DeleteUnreferencedSecretsByPurpose(purpose, std::span<const std::wstring>(referenced));
                    deleted.Failed())
                {
                    return deleted;
                }
            }
            return CoreOk();
        });
}

CoreResult NewAccountSecrets::StoreAccess(std::wstring_view purpose, std::wstring& token)
{
    CoreResult stored = ProtectedSecretStore(persistence_).StoreSecret(purpose, token, accessId_);
    Security::SecureClear(token);
    return stored;
}

CoreResult NewAccountSecrets::StoreRefresh(std::wstring_view purpose, std::wstring& token)
{
    CoreResult stored = ProtectedSecretStore(persistence_).StoreSecret(purpose, token, refreshId_);
    Security::SecureClear(token);
    return stored;
}

CoreResult NewAccountSecrets::StoreRenewal(std::wstring_view accessPurpose, std::wstring_view refreshPurpose,
                                           std::wstring& accessToken, std::wstring& refreshToken,
                                           std::wstring* handOut)
{
    std::wstring handedOut = accessToken;
    if (CoreResult storedAccess = StoreAccess(accessPurpose, accessToken); storedAccess.Failed())
    {
        Security::SecureClear(handedOut);
        Security::SecureClear(refreshToken);
        return storedAccess;
    }
    if (handOut != nullptr)
    {
        *handOut = handedOut;
    }
    Security::SecureClear(handedOut);
    if (!refreshToken.empty())
    {
        if (CoreResult storedRefresh = StoreRefresh(refreshPurpose, refreshToken); storedRefresh.Failed())
        {
            DropAndWipe(handOut);
            return storedRefresh;
        }
    }
    return CoreOk();
}

void NewAccountSecrets::Drop()
{
    DeleteAccountSecrets(persistence_, accessId_, refreshId_);
    accessId_.clear();
    refreshId_.clear();
}

void ApplyRenewedTokens(BroadcastAccountRecord& account, const NewAccountSecrets& secrets, std::int64_t now,
                        std::int64_t lifetime)
{
    account.provider_access_token_secret_id = secrets.AccessId();
    if (!secrets.RefreshId().empty())
    {
        account.provider_refresh_token_secret_id = secrets.RefreshId();
    }
    account.provider_access_token_expires_utc = FormatUtcTimestamp(now + (lifetime < 1 ? 0 : lifetime));
    account.provider_last_token_refresh_utc = FormatUtcTimestamp(now);
    account.provider_reauthentication_required_utc.clear();
    account.provider_last_auth_error.clear();
}

BroadcastAccountRecord WithAuthFailure(const BroadcastAccountRecord& account, std::wstring_view message,
                                       std::wstring_view fallback, bool reauthenticationRequired)
{
    BroadcastAccountRecord marked = account;
    marked.provider_last_auth_error = TrimBroadcastText(message);
    if (marked.provider_last_auth_error.empty())
    {
        marked.provider_last_auth_error = fallback;
    }
    if (reauthenticationRequired)
    {
        marked.provider_reauthentication_required_utc = FormatUtcTimestamp(BroadcastAccountNow());
    }
    return marked;
}

void NewAccountSecrets::DropAndWipe(std::wstring* handOut)
{
    Drop();
    if (handOut != nullptr)
    {
        Security::SecureClear(*handOut);
    }
}

void NewAccountSecrets::DeleteReplaced(const std::wstring& oldAccessId, const std::wstring& oldRefreshId,
                                       bool keepRefreshWithoutNew)
{
    ProtectedSecretStore secrets(persistence_);
    if (!oldAccessId.empty() && oldAccessId != accessId_)
    {
        static_cast<void>(secrets.DeleteSecret(oldAccessId));
    }
    if (!oldRefreshId.empty() && oldRefreshId != refreshId_ && !(keepRefreshWithoutNew && refreshId_.empty()))
    {
        static_cast<void>(secrets.DeleteSecret(oldRefreshId));
    }
}

void DeleteAccountSecrets(PersistenceSession& persistence, const std::wstring& accessId, const std::wstring& refreshId)
{
    ProtectedSecretStore secrets(persistence);
    for (const std::wstring* secretId : {&accessId, &refreshId})
    {
        if (!secretId->empty())
        {
            static_cast<void>(secrets.DeleteSecret(*secretId));
        }
    }
}

// ---- The two plain edits --------------------------------------------------------------

CoreResult CoreSession::UpsertBroadcastAccount(const BroadcastAccountRecord& record, BroadcastAccountRecord& saved)
{
    std::lock_guard lock(sessionMutex_);
    saved = BroadcastAccountRecord{};
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Broadcast accounts cannot be changed before Core opens.");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    BroadcastAccountRecord stored;
    if (CoreResult result = workspace_.UpsertBroadcastAccount(record, stored); result.Failed())
    {
        return result;
    }
    CoreResult result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    if (result.Succeeded())
    {
        saved = std::move(stored);
    }
    return result;
}

CoreResult CoreSession::DeleteBroadcastAccount(std::wstring_view accountId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Broadcast accounts cannot be changed before Core opens.");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    if (CoreResult result = workspace_.DeleteBroadcastAccount(accountId); result.Failed())
    {
        return result;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

// ---- Provider state, outside undo history ---------------------------------------------

CoreResult CoreSession::SaveBroadcastAccountProviderMutation(const DomainSnapshot& previous,
                                                             const BroadcastAccountRecord& record,
                                                             BroadcastAccountRecord& saved)
{
    std::lock_guard lock(sessionMutex_);
    saved = BroadcastAccountRecord{};
    const bool isNew = record.id.empty() || FindBroadcastAccount(previous, record.id) == nullptr;
    BroadcastAccountRecord stored;
    if (CoreResult result = workspace_.UpsertBroadcastAccountProviderState(record, stored); result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    if (CoreResult result = SaveAgainstPublished(); result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    PublishDomainState();
    if (isNew)
    {
        workspace_.ClearDomainMutationHistory();
    }
    else
    {
        workspace_.RebaseBroadcastAccountProviderState(stored);
    }
    saved = std::move(stored);
    return CoreOk();
}

CoreResult CoreSession::SaveBroadcastAccountDisconnectMutation(const DomainSnapshot& previous)
{
    std::lock_guard lock(sessionMutex_);
    if (CoreResult result = SaveAgainstPublished(); result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    PublishDomainState();
    workspace_.ClearDomainMutationHistory();
    return CoreOk();
}

} // namespace Orvex::Native::Core
