// The platform rules a broadcast request must meet before anything is sent. The rules
// read a copy fitted to the platform; the caller's request stays as it was.
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"

#include <initializer_list>

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastEventRequest;

// Refuse takes a message key for the localization catalog, RefuseText a sentence written in the
// code. Both end in InvalidArgument, so the rules below differ for a caller only in their message.
CoreResult Refuse(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

CoreResult RefuseText(std::wstring text)
{
    return CoreFailure(CoreErrorCode::InvalidArgument, std::move(text));
}

// Compares whole words through EqualsInsensitive. Blanks are not trimmed here, so callers trim
// first, and an empty text matches none of the lists used below.
bool IsOneOf(std::wstring_view text, std::initializer_list<std::wstring_view> words) noexcept
{
    for (std::wstring_view word : words)
    {
        if (EqualsInsensitive(text, word))
        {
            return true;
        }
    }
    return false;
}

// X takes mode 1 alone. A wrong mode and a title of nothing but blanks share one refusal.
CoreResult ValidateX(const BroadcastEventRequest& request)
{
    if (request.mode != 1 || TrimBroadcastText(request.title).empty())
    {
        return RefuseText(L"Enter a title for a new X broadcast.");
    }
    return CoreOk();
}

// Serves the Vimeo, Facebook and LinkedIn subtypes. Mode 2 needs just an event id, mode 1 needs
// privacy and a title, and mode 3 needs all of them.
CoreResult ValidateEventProvider(const BroadcastAccountRecord& account, const BroadcastEventRequest& request)
{
    if (request.mode < 1 || request.mode > 3)
    {
        return Refuse(L"native.08bc647192303e92");
    }
    // Mode 2 returns here, so its privacy and title are never looked at.
    if (request.mode == 2)
    {
        return request.existingEventId.empty() ? RefuseText(L"Select a broadcast event.") : CoreOk();
    }
    const std::wstring privacy = TrimBroadcastText(request.privacyStatus);
    // The first test admits three words, the next two narrow them by subtype: LinkedIn keeps only
    // public, Facebook loses unlisted, Vimeo keeps all three. "unlisted" on a FacebookAccount
    // passes the first test and fails on the third.
    if (!IsOneOf(privacy, {L"public", L"private", L"unlisted"}) ||
        (EqualsInsensitive(account.subtype, L"LinkedInAccount") && !EqualsInsensitive(privacy, L"public")) ||
        (EqualsInsensitive(account.subtype, L"FacebookAccount") && EqualsInsensitive(privacy, L"unlisted")))
    {
        return Refuse(L"native.ea32b532af6b0b5c");
    }
    if (request.mode == 3 && request.existingEventId.empty())
    {
        return RefuseText(L"Select a broadcast event.");
    }
    if (TrimBroadcastText(request.title).empty())
    {
        return RefuseText(L"Enter a broadcast title.");
    }
    return CoreOk();
}

CoreResult ValidateYouTube(const BroadcastEventRequest& request)
{
    if (request.mode < 1 || request.mode > 3)
    {
        return Refuse(L"native.08bc647192303e92.CoreSession.context1");
    }
    // The trimmed id is what both checks below see, so an id made of blanks counts as missing in
    // modes 2 and 3.
    const std::wstring existing = TrimBroadcastText(request.existingEventId);
    if (request.mode != 1 && existing.empty())
    {
        return Refuse(L"native.7e6c43aceab01b67");
    }
    // Applies in mode 1 too, where an id is optional but still bounded: 1024 passes, 1025 is
    // refused.
    if (existing.size() > 1024)
    {
        return Refuse(L"native.445c5cfb2d51ff91");
    }
    // Everything below concerns the text and settings of the event, which mode 2 does not send
    // through these rules.
    if (request.mode == 2)
    {
        return CoreOk();
    }
    if (!Security::IsValidLiveAdsMode(request.liveAds))
    {
        return Refuse(L"broadcast.ads.invalid");
    }
    const std::wstring title = TrimBroadcastText(request.title);
    if (title.empty())
    {
        return Refuse(L"native.8b16dacfd82eb3ce");
    }
    // Measured after trimming and in wchar_t units: 100 units between two blanks pass, 101 do not.
    if (title.size() > 100)
    {
        return Refuse(L"native.2e649409d0408231");
    }
    // These fields are measured untrimmed, and each limit is itself still allowed.
    if (request.description.size() > 5000 || request.categoryId.size() > 128 || request.scheduledStartUtc.size() > 128 ||
        request.thumbnailFilePath.size() > 32768)
    {
        return Refuse(L"native.f65dfdc2005a3510");
    }
    if (!IsOneOf(TrimBroadcastText(request.privacyStatus), {L"private", L"unlisted", L"public"}))
    {
        return Refuse(L"native.ea32b532af6b0b5c.CoreSession.context1");
    }
    if (!IsOneOf(TrimBroadcastText(request.latency), {L"normal", L"low", L"ultraLow"}))
    {
        return Refuse(L"native.5acd05618d80e800");
    }
    return CoreOk();
}

// Restream and Twitch share the mode and category rules but not the text rules. Restream needs a
// title of at most 100 units; the other subtype may leave it empty or use up to 280, and has its
// category and tags checked by ValidateTwitchBroadcastDetails.
CoreResult ValidateChannel(const BroadcastAccountRecord& account, const BroadcastEventRequest& request)
{
    if (request.mode != 1)
    {
        return Refuse(L"native.85ed33d1746bf87d");
    }
    const bool restream = EqualsInsensitive(account.subtype, L"RestreamAccount");
    // A title of 150 units is refused for Restream and accepted otherwise. Its length is taken
    // untrimmed.
    if ((restream && TrimBroadcastText(request.title).empty()) || request.title.size() > (restream ? 100U : 280U) ||
        (restream && (request.description.size() > 5000 || request.tagsOrKeywords.size() > 500)) ||
        request.categoryId.size() > 128)
    {
        return Refuse(L"native.52e353506f900ee0");
    }
    if (!restream)
    {
        std::wstring message;
        if (!Security::ValidateTwitchBroadcastDetails(request.categoryId, request.tagsOrKeywords, message))
        {
            return RefuseText(std::move(message));
        }
    }
    return CoreOk();
}

} // namespace

CoreResult ValidateBroadcastEventRequest(const BroadcastAccountRecord& account, const BroadcastEventRequest& request)
{
    // Fitting needs a request it can change. The length limits are then measured on the fitted
    // text, so text must be fitted before any rule runs.
    BroadcastEventRequest fitted = request;
    const Security::DesktopOAuthFlow flow = BroadcastAccountFlow(account.subtype);
    Security::FormatBroadcastPublishingText(flow, fitted.title, fitted.description, fitted.tagsOrKeywords);
    Security::FormatBroadcastPublishingPrivacy(flow, fitted.privacyStatus);

    const std::wstring_view subtype = account.subtype;
    if (EqualsInsensitive(subtype, L"XAccount"))
    {
        return ValidateX(fitted);
    }
    if (IsOneOf(subtype, {L"VimeoAccount", L"FacebookAccount", L"LinkedInAccount"}))
    {
        return ValidateEventProvider(account, fitted);
    }
    if (EqualsInsensitive(subtype, L"KickAccount"))
    {
        return fitted.mode == 1 ? CoreOk() : RefuseText(L"Kick uses the connected channel instead of separate events.");
    }
    // Asks the same question of the record as the YouTube methods of the session do, instead of
    // comparing one subtype name.
    if (IsYouTubeAccount(account))
    {
        return ValidateYouTube(fitted);
    }
    if (IsOneOf(subtype, {L"TwitchAccount", L"RestreamAccount"}))
    {
        return ValidateChannel(account, fitted);
    }
    // A subtype with no rules of its own is refused, so a new one must be added above before it
    // can broadcast.
    return Refuse(L"native.85ed33d1746bf87d");
}

} // namespace Orvex::Native::Core
