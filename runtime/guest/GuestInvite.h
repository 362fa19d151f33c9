#pragma once

#include "runtime/guest/GuestRecords.h"
#include "runtime/guest/GuestResult.h"

#include <string>
#include <string_view>

// Invite links of guest participants. The settings the guest page needs travel as a
// URL query; the query is sealed into a token in OpenSSL's salted format
// (AES-256-CBC, key and IV by EVP_BytesToKey with MD5 and one iteration) that the
// short-link service keeps for the guest page, which answers with a short link and
// code. The guest page decrypts the token with the same pass phrase, so every byte of
// the query, the token and the request is part of its protocol.
namespace Orvex::Native::Guest
{

inline constexpr std::string_view kSigraRouteTokenPrefix = "v1.";
inline constexpr std::string_view kSigraRouteTokenPassphrase =
    "VdqcdBajnrh.RrafsLwwvh.u5.5e09b3f7186d2ac4e7f05b91d36c8a2e";
inline constexpr std::wstring_view kGuestShortInviteEndpoint = L"sigraShortInvite";

struct GuestParticipantInviteLink
{
    std::wstring url; // with "?4k=true" for a 4K participant
    std::wstring code;
    std::wstring query;
    std::wstring expiresAt;
    std::wstring streamId;
};

// ASCII letters and digits of the text in lower case; "guest" when none; "g" before a
// leading digit; at most 60 characters.
std::wstring BuildGuestStreamId(std::wstring_view text);
// From the trimmed stream id, or the id when that is empty.
std::wstring ResolveGuestStreamId(const GuestParticipantRecord& participant);
std::wstring BuildGuestInviteQuery(const GuestRoomRecord& room, const GuestParticipantRecord& participant);
// "v1." and the base64url of "Salted__", the salt and the cipher text of the query.
GuestResult SealGuestInviteQuery(std::string_view utf8Query, std::string& token);
// Seals the query and asks the short-link service for a link. Blocks for up to 8 s;
// call it with no guest session lock held. `link` is written only on success.
GuestResult CreateGuestParticipantInviteLink(const GuestRoomRecord& room, const GuestParticipantRecord& participant,
                                             GuestParticipantInviteLink& link);
void ApplyGuestParticipantInviteLink(GuestParticipantRecord& participant, const GuestParticipantInviteLink& link);
// "https://" + the link service's host (optionally ":443") + "/s/" + exactly the code
// (6-16 ASCII letters or digits), then "?4k=true" when `fourK`.
bool IsExpectedGuestInviteUrl(std::wstring_view url, std::wstring_view code, bool fourK);

} // namespace Orvex::Native::Guest
