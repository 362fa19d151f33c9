#pragma once

// The pieces every broadcast account operation of the core session shares: the subtype
// vocabulary with its sign-in flows and token purposes, the account naming rules, the
// time-stamp text of account records, the platform checks of a broadcast request and
// the failure shape of recorded account failures. Pure functions; no lock.

#include "foundation/core/CoreResult.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/accounts/YouTubeOAuthClient.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

class PersistenceSession;

// Same length, and equal once A-Z are lowered on both sides.
bool EqualsInsensitive(std::wstring_view left, std::wstring_view right) noexcept;
// The text without leading and trailing wide-character white space.
std::wstring TrimBroadcastText(std::wstring_view text);

// One of the ten account subtypes (letter case ignored).
bool IsBroadcastAccountSubtype(std::wstring_view subtype) noexcept;
// X, Vimeo, Facebook and LinkedIn: their events live behind the sign-in broker.
bool IsRemoteProviderAccountSubtype(std::wstring_view subtype) noexcept;
bool IsBroadcastAccount(const BroadcastAccountRecord& account) noexcept;
// "YouTubeAccount" or "YouTubeHlsAccount", letter case ignored, untrimmed.
bool IsYouTubeAccount(const BroadcastAccountRecord& account) noexcept;
// The sign-in flow of a subtype; the YouTube flow for anything but the eight others.
Security::DesktopOAuthFlow BroadcastAccountFlow(std::wstring_view subtype) noexcept;
// The secret purposes of a subtype's tokens; the YouTube ones for anything but the
// eight others.
std::wstring_view BroadcastAccountAccessPurpose(std::wstring_view subtype) noexcept;
std::wstring_view BroadcastAccountRefreshPurpose(std::wstring_view subtype) noexcept;
// The subtype as the vocabulary writes it; "XAccount" for a text that names none of
// the other non-YouTube subtypes.
std::wstring_view CanonicalBroadcastAccountSubtype(std::wstring_view subtype) noexcept;

// Display name, else handle, else account id, each trimmed.
std::wstring EffectiveBroadcastAccountName(const Security::BroadcastAccountIdentity& identity);
// Title, else handle, else channel id, each trimmed.
std::wstring EffectiveYouTubeAccountName(const Security::YouTubeChannelIdentity& identity);
// Whether another account than `ownId` of the snapshot already uses `candidate`.
bool IsBroadcastAccountNameTaken(const DomainSnapshot& snapshot, std::wstring_view candidate,
                                 std::wstring_view ownId) noexcept;
// The trimmed wanted name ("YouTube Account" when blank), else "<name> (n)" for the
// first free n of 2 to 9999, else "<name> " and a fresh "ytname" id.
std::wstring UniqueBroadcastAccountName(const DomainSnapshot& snapshot, std::wstring_view wanted,
                                        std::wstring_view ownId);
// The first YouTube account of that subtype holding the channel; none for an empty id.
const BroadcastAccountRecord* FindYouTubeAccountByChannelId(const DomainSnapshot& snapshot, std::wstring_view subtype,
                                                            std::wstring_view channelId) noexcept;
// Whether a platform failure text says the grant is gone and a new sign-in is needed.
bool IsReauthenticationRequiredError(std::wstring_view message);

// "YYYY-MM-DD HH:MM:SS" in UTC; empty for 0, negative or unrepresentable times.
std::wstring FormatUtcTimestamp(std::int64_t unixSeconds);
// The broadcast clock's current Unix time.
std::int64_t BroadcastAccountNow();

// The failure to hand back after a failure was recorded on an account: the recording's
// own failure when it failed, else code 1 with the message.
CoreResult ReturnFailureAfterStatusSave(const CoreResult& saved, const std::wstring& message);

// Checks a broadcast request against the rules of the account's platform; the first
// broken rule as a code 1 failure.
CoreResult ValidateBroadcastEventRequest(const BroadcastAccountRecord& account,
                                         const Security::BroadcastEventRequest& request);

// The token secrets a sign-in or renewal stores before its record is committed. Each
// token is sealed and wiped; the secrets are dropped again unless the commit succeeds,
// after which the secrets they replace are deleted (failures of deletions ignored).
class NewAccountSecrets
{
public:
    explicit NewAccountSecrets(PersistenceSession& persistence) noexcept : persistence_(persistence) {}

    CoreResult StoreAccess(std::wstring_view purpose, std::wstring& token);
    CoreResult StoreRefresh(std::wstring_view purpose, std::wstring& token);
    const std::wstring& AccessId() const noexcept { return accessId_; }
    const std::wstring& RefreshId() const noexcept { return refreshId_; }
    // Stores a renewal's tokens (the refresh token only when one came), wiping both
    // texts; `handOut`, when given, receives a copy of the access token. On failure
    // nothing stays stored and no copy is handed out.
    CoreResult StoreRenewal(std::wstring_view accessPurpose, std::wstring_view refreshPurpose,
                            std::wstring& accessToken, std::wstring& refreshToken, std::wstring* handOut);
    // Deletes the secrets stored so far.
    void Drop();
    // Drop, and wipe the copy StoreRenewal handed out.
    void DropAndWipe(std::wstring* handOut);
    // Deletes each old id that is not empty and differs from its new one; with
    // `keepRefreshWithoutNew` the old refresh secret stays when no new one was stored.
    void DeleteReplaced(const std::wstring& oldAccessId, const std::wstring& oldRefreshId,
                        bool keepRefreshWithoutNew);

private:
    PersistenceSession& persistence_;
    std::wstring accessId_;
    std::wstring refreshId_;
};

// Records a renewal on the account: the new secret ids (the refresh id only when one was
// stored), the expiry `lifetime` seconds after `now` (none when below 1), the renewal
// time, and no failure or reconnect mark.
void ApplyRenewedTokens(BroadcastAccountRecord& account, const NewAccountSecrets& secrets, std::int64_t now,
                        std::int64_t lifetime);

// The account marked with a failed operation's message (`fallback` when it is empty),
// and with the reconnect mark when asked.
BroadcastAccountRecord WithAuthFailure(const BroadcastAccountRecord& account, std::wstring_view message,
                                       std::wstring_view fallback, bool reauthenticationRequired);

// Deletes the two token secrets of an account that has left the workspace.
void DeleteAccountSecrets(PersistenceSession& persistence, const std::wstring& accessId, const std::wstring& refreshId);

// Deletes every stored account token no account of `snapshot` references.
CoreResult PruneBroadcastAccountSecrets(const DomainSnapshot& snapshot, PersistenceSession& persistence);

} // namespace Orvex::Native::Core
