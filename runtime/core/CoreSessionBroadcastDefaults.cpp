// The broadcast details kept between starts: per broadcast output the details last used
// to create an event, and the multi-output start form with its pending marks. All of it
// lives in the draft store, never in the workspace model, so nothing here commits.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/accounts/YouTubeThumbnails.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastEventRequest;

constexpr std::int32_t kBroadcastOutputKind = 1;
// SaveBroadcastForm compares this with the size of its request map: 128 outputs pass, 129 are
// refused before any of them is looked at.
constexpr std::size_t kMaximumFormOutputs = 128;

// Turns a request into what the draft store keeps. Mode and event id are not carried over, since a
// draft describes a future event and not an existing one. Text is trimmed here, so the checks in
// IsStorableDraft see the same characters that will be stored.
BroadcastCreateDefaultsRecord BroadcastDraftFromRequest(const BroadcastEventRequest& request)
{
    BroadcastCreateDefaultsRecord record;
    record.rememberForNext = request.rememberForNext;
    record.madeForKids = request.madeForKids;
    record.enableDvr = request.enableDvr;
    record.is360Video = request.is360Video;
    record.title = TrimBroadcastText(request.title);
    record.description = TrimBroadcastText(request.description);
    record.tagsOrKeywords = TrimBroadcastText(request.tagsOrKeywords);
    record.privacyStatus = TrimBroadcastText(request.privacyStatus);
    record.categoryId = TrimBroadcastText(request.categoryId);
    record.latency = TrimBroadcastText(request.latency);
    record.liveAds = TrimBroadcastText(request.liveAds);
    record.scheduledStartUtc = TrimBroadcastText(request.scheduledStartUtc);
    record.thumbnailFilePath = TrimBroadcastText(request.thumbnailFilePath);
    // The defaults are applied after trimming, so a privacy of two spaces becomes empty and then
    // "unlisted". Without this step an unset privacy or latency would fail the word lists in
    // IsStorableDraft.
    if (record.privacyStatus.empty())
    {
        record.privacyStatus = L"unlisted";
    }
    if (record.latency.empty())
    {
        record.latency = L"normal";
    }
    return record;
}

// Accounts whose outputs create events from these details.
bool CreatesEventsFromDetails(const BroadcastAccountRecord& account) noexcept
{
    // Account kinds not matched here are refused by FindBroadcastOutput even when the account
    // exists.
    return IsYouTubeAccount(account) || EqualsInsensitive(account.subtype, L"TwitchAccount") ||
           EqualsInsensitive(account.subtype, L"RestreamAccount") ||
           EqualsInsensitive(account.subtype, L"KickAccount") || IsRemoteProviderAccountSubtype(account.subtype);
}

// The keys of the two failures of the output and account lookup.
struct OutputRefusals
{
    const wchar_t* noOutput;
    const wchar_t* noAccount;
};

// Resolves a profile id to its account in two steps, profile first and then account, and reports
// each failure under the key the caller chose. The account is looked up in the caller's snapshot,
// so the snapshot must outlive every use of the pointer.
CoreResult FindBroadcastOutput(const DomainSnapshot& snapshot, std::wstring_view profileId,
                               const OutputRefusals& refusals, const BroadcastAccountRecord*& account)
{
    account = nullptr;
    const OutputProfileRecord* profile = FindOutputProfileById(snapshot, TrimBroadcastText(profileId));
    // A broadcast output without an account id counts as a missing output, not as a missing
    // account, so the first of the two keys is reported.
    if (profile == nullptr || profile->kind != kBroadcastOutputKind || profile->broadcast_account_id.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, refusals.noOutput);
    }
    account = FindBroadcastAccount(snapshot, profile->broadcast_account_id);
    if (account == nullptr || !CreatesEventsFromDetails(*account))
    {
        // The lookup may have found an account of the wrong kind. The pointer is reset so that a
        // failure leaves null behind in both cases.
        account = nullptr;
        return Localization::Failure(CoreErrorCode::InvalidArgument, refusals.noAccount);
    }
    return CoreOk();
}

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

// The last gate before SaveBroadcastCreateDefaults writes. Privacy and latency must be one of the
// listed words, and the length limits count wide characters: a category id of 128 passes, one of
// 129 does not. Title, description and tags are not checked here.
bool IsStorableDraft(const BroadcastCreateDefaultsRecord& record) noexcept
{
    return IsOneOf(record.privacyStatus, {L"private", L"unlisted", L"public"}) &&
           IsOneOf(record.latency, {L"normal", L"low", L"ultraLow"}) && Security::IsValidLiveAdsMode(record.liveAds) &&
           record.categoryId.size() <= 128 && record.scheduledStartUtc.size() <= 128 &&
           record.thumbnailFilePath.size() <= 32768;
}

} // namespace

// Reads the details remembered for one output. The output and its account are checked first, so
// details left in the store for a profile that no longer qualifies are not returned.
CoreResult CoreSession::BroadcastCreateDefaults(std::wstring_view profileId, BroadcastCreateDefaultsRecord& record)
{
    std::lock_guard lock(sessionMutex_);
    record = BroadcastCreateDefaultsRecord{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* account = nullptr;
    if (CoreResult found = FindBroadcastOutput(snapshot, profileId,
                                               {L"native.8d294f6b684730a5", L"native.dcebdd7ab016bbbd"}, account);
        found.Failed())
    {
        return found;
    }
    // Loading goes into a local record, so a failed load leaves the caller with the default record
    // set above and never with half-filled values.
    BroadcastCreateDefaultsRecord loaded;
    CoreResult result = draftStore_.Load(TrimBroadcastText(profileId), loaded);
    if (result.Succeeded())
    {
        record = std::move(loaded);
    }
    return result;
}

// Remembers the details of a request that creates an event. The request passes the account's own
// validation first and the stricter draft check second, and only then reaches the store.
CoreResult CoreSession::SaveBroadcastCreateDefaults(std::wstring_view profileId, const BroadcastEventRequest& request)
{
    std::lock_guard lock(sessionMutex_);
    // Only mode 1 creates an event. The other modes report success without looking at the profile
    // or the store, so a caller can call this for any request.
    if (request.mode != 1)
    {
        return CoreOk();
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* account = nullptr;
    if (CoreResult found = FindBroadcastOutput(
            snapshot, profileId, {L"native.CoreSession.e08af079f57b", L"native.CoreSession.467d8201d5ca"}, account);
        found.Failed())
    {
        return found;
    }
    if (CoreResult valid = ValidateBroadcastEventRequest(*account, request); valid.Failed())
    {
        return valid;
    }
    BroadcastCreateDefaultsRecord record = BroadcastDraftFromRequest(request);
    // Must run before IsStorableDraft, because that check judges the privacy word in the form in
    // which it will be stored.
    Security::FormatBroadcastPublishingPrivacy(BroadcastAccountFlow(account->subtype), record.privacyStatus);
    if (!IsStorableDraft(record))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.38e90eed5762503a");
    }
    return draftStore_.Save(TrimBroadcastText(profileId), record);
}

CoreResult CoreSession::BroadcastFormDefaults(std::wstring_view profileId, BroadcastCreateDefaultsRecord& record)
{
    std::lock_guard lock(sessionMutex_);
    // Nothing remembered: the caller's values stay, only the two flags are cleared.
    BroadcastCreateDefaultsRecord loaded;
    // The result of the load is returned in both cases, so a failed load also keeps the caller's
    // values but still reports its error.
    CoreResult result = draftStore_.LoadFormDefaults(profileId, loaded);
    if (result.Succeeded() && loaded.hasSavedDetails)
    {
        record = std::move(loaded);
        return result;
    }
    record.hasSavedDetails = false;
    record.hasPendingForm = false;
    return result;
}

// Stores the whole multi-output form or nothing. Every output is checked and collected first, and
// the store is written once at the end, so one refused output leaves the earlier form as it was.
CoreResult CoreSession::SaveBroadcastForm(const std::map<std::wstring, BroadcastEventRequest>& requestsByProfile,
                                          const BroadcastEventRequest& sharedRequest)
{
    std::lock_guard lock(sessionMutex_);
    if (requestsByProfile.empty() || requestsByProfile.size() > kMaximumFormOutputs)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.af41e38d65f700ce");
    }
    {
        BroadcastEventRequest shared = sharedRequest;
        if (TrimBroadcastText(shared.title).empty())
        {
            shared.title = L"Broadcast";
        }
        // The shared part belongs to no single account, so it is checked against a made-up YouTube
        // account that carries nothing but its subtype.
        BroadcastAccountRecord youTube;
        youTube.subtype = L"YouTubeAccount";
        if (CoreResult valid = ValidateBroadcastEventRequest(youTube, shared); valid.Failed())
        {
            return valid;
        }
    }

    const DomainSnapshot snapshot = workspace_.Snapshot();
    std::map<std::wstring, BroadcastCreateDefaultsRecord> records;
    for (const auto& [profileId, request] : requestsByProfile)
    {
        const OutputProfileRecord* profile = FindOutputProfileById(snapshot, profileId);
        // An output that already has an event id is refused, since the form describes events still
        // to be created.
        if (profile == nullptr || profile->kind != kBroadcastOutputKind ||
            !TrimBroadcastText(profile->broadcast_event_id).empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.60057e9a0e336356");
        }
        const BroadcastAccountRecord* account = FindBroadcastAccount(snapshot, profile->broadcast_account_id);
        if (account == nullptr)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.CoreSession.92d3262150a2");
        }
        if (request.mode != 1)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.212de7d840dd52ca");
        }
        // The per-output draft is built from this adjusted copy: it is not marked to be remembered
        // and has no start time, whatever the caller passed in.
        BroadcastEventRequest copy = request;
        copy.rememberForNext = false;
        copy.scheduledStartUtc.clear();
        const bool youTube = IsYouTubeAccount(*account);
        // Outputs other than YouTube get fixed values for the settings below. This happens before
        // validation, so a value meant for YouTube can neither fail the check nor end up in the
        // draft.
        if (!youTube)
        {
            copy.thumbnailFilePath.clear();
            if (IsRemoteProviderAccountSubtype(account->subtype))
            {
                Security::FormatBroadcastPublishingPrivacy(BroadcastAccountFlow(account->subtype), copy.privacyStatus);
            }
            else
            {
                copy.privacyStatus = L"unlisted";
            }
            copy.latency = L"normal";
            copy.madeForKids = false;
            copy.enableDvr = true;
            copy.is360Video = false;
        }
        if (CoreResult valid = ValidateBroadcastEventRequest(*account, copy); valid.Failed())
        {
            return valid;
        }
        // The file itself is checked only for YouTube, as the path was cleared for the others. The
        // check returns finished text instead of a catalog key, hence CoreFailure and not
        // Localization::Failure.
        if (youTube && !TrimBroadcastText(copy.thumbnailFilePath).empty())
        {
            std::wstring message;
            if (!Security::ValidateBroadcastThumbnailFile(copy.thumbnailFilePath, message))
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, std::move(message));
            }
        }
        records.emplace(profileId, BroadcastDraftFromRequest(copy));
    }
    return draftStore_.SaveForm(records, BroadcastDraftFromRequest(sharedRequest));
}

// Called with the user's choice once the details have served their purpose. Keeping them needs no
// work, so an unknown profile is reported only when the details are to be dropped.
CoreResult CoreSession::CompleteBroadcastCreateDefaults(std::wstring_view profileId, bool keep)
{
    std::lock_guard lock(sessionMutex_);
    if (keep)
    {
        return CoreOk();
    }
    const std::wstring id = TrimBroadcastText(profileId);
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const OutputProfileRecord* profile = FindOutputProfileById(snapshot, id);
    // No account is required here, unlike in FindBroadcastOutput, so the details can still be
    // deleted after the output has lost its account.
    if (profile == nullptr || profile->kind != kBroadcastOutputKind)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.CoreSession.2efae6267c88");
    }
    return draftStore_.Delete(id);
}

} // namespace Orvex::Native::Core
