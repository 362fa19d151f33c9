// The events of a broadcast account: one broker operation for the accounts whose events
// live behind the sign-in broker, the YouTube client's calls for YouTube accounts, and
// the listing, reading, editing and scheduling the host drives before going live.
#include "runtime/core/CoreSessionBroadcastEvents.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <mutex>

namespace Orvex::Native::Core
{

using Security::BroadcastEventOperation;
using Security::BroadcastEventRequest;
using Security::BroadcastEventResult;
using Security::BroadcastEventSummary;
using Security::SecureClear;
using Security::YouTubeBroadcastMetadata;
using Security::YouTubeBroadcastSummary;

// Maps YouTube's record to the summary shared by all platforms. Some fields change their name on
// the way: latencyPreference becomes latency, adsCuepointSchedule becomes liveAds and
// projection360 becomes is360Video. A field added to the summary stays at its default for YouTube
// until it is mapped here.
BroadcastEventSummary BroadcastEventFromYouTube(const YouTubeBroadcastSummary& broadcast)
{
    BroadcastEventSummary event;
    event.eventId = broadcast.broadcastId;
    event.title = broadcast.title;
    event.description = broadcast.description;
    event.scheduledStartUtc = broadcast.scheduledStartTime;
    event.status = broadcast.lifeCycleStatus;
    event.privacyStatus = broadcast.privacyStatus;
    event.categoryId = broadcast.categoryId;
    event.thumbnailUrl = broadcast.thumbnailUrl;
    event.tagsOrKeywords = broadcast.tags;
    event.madeForKids = broadcast.madeForKids;
    event.latency = broadcast.latencyPreference;
    event.liveAds = broadcast.adsCuepointSchedule;
    event.enableDvr = broadcast.enableDvr;
    event.is360Video = broadcast.projection360;
    event.warning = broadcast.warning;
    return event;
}

// The opposite direction, used for creating and updating. The metadata holds no event id and no
// mode, which is why UpdateYouTubeBroadcast takes the id as a separate argument.
YouTubeBroadcastMetadata YouTubeMetadataFromRequest(const BroadcastEventRequest& request)
{
    YouTubeBroadcastMetadata metadata;
    metadata.title = request.title;
    metadata.description = request.description;
    metadata.tags = request.tagsOrKeywords;
    metadata.privacyStatus = request.privacyStatus;
    metadata.categoryId = request.categoryId;
    metadata.madeForKids = request.madeForKids;
    metadata.latencyPreference = request.latency;
    metadata.adsSchedule = request.liveAds;
    metadata.enableDvr = request.enableDvr;
    metadata.projection360 = request.is360Video;
    metadata.scheduledStartTime = request.scheduledStartUtc;
    metadata.thumbnailPath = request.thumbnailFilePath;
    return metadata;
}

// Returns a pointer into the given list, valid only while that list lives and is not changed;
// PrepareBroadcastEvent copies the broadcast for this reason. Null means that the id is not in the
// list.
const YouTubeBroadcastSummary* FindYouTubeBroadcastForRequest(const std::vector<YouTubeBroadcastSummary>& broadcasts,
                                                              const BroadcastEventRequest& request)
{
    for (const YouTubeBroadcastSummary& broadcast : broadcasts)
    {
        // An exact comparison: an id with a trailing space or different case is not found.
        if (broadcast.broadcastId == request.existingEventId)
        {
            return &broadcast;
        }
    }
    return nullptr;
}

// The single path for provider operations: get a token, run the operation through the broker
// client, and record a failure on the account. It takes no lock itself. ListBroadcastEvents calls
// it with the session mutex held and ActivateBroadcastEvent without, so code added here must not
// count on either.
CoreResult CoreSession::ExecuteProviderBroadcastEvent(const std::wstring& accountId, BroadcastEventOperation operation,
                                                      const BroadcastEventRequest& request,
                                                      BroadcastEventResult& result)
{
    // Callers reuse one result for several operations, so it is emptied first. Whatever they need
    // from an earlier answer has to be moved out before they call again.
    result = BroadcastEventResult{};
    BroadcastAccountRecord record;
    std::wstring accessToken;
    // The false asks for no forced renewal. PrepareBroadcastEvent passes true to the YouTube
    // counterpart after a token has been refused.
    if (CoreResult refreshed = RefreshBroadcastAccountInternal(accountId, record, &accessToken, false);
        refreshed.Failed())
    {
        SecureClear(accessToken);
        return refreshed;
    }
    const Security::BroadcastAccountClient client(Security::ResolveDesktopOAuthBrokerRuntimeConfig());
    std::wstring message;
    Security::BroadcastAccountFailureKind kind = Security::BroadcastAccountFailureKind::None;
    // The flow comes from the refreshed record and not from the caller, so it matches the account
    // the token belongs to.
    const bool done = client.ExecuteEvent(BroadcastAccountFlow(record.subtype), std::move(accessToken), operation,
                                          request, result, message, kind);
    // Wiped before the outcome is examined, so both the success and the failure path leave without
    // a token in this variable.
    SecureClear(accessToken);
    if (done)
    {
        return CoreOk();
    }
    // The failure is stored with the account, but only the kind ReconnectRequired marks it for a
    // new sign-in. A temporary failure keeps its message without asking the user to reconnect.
    const CoreResult saved = SaveBroadcastAccountAuthFailure(
        record.id, message, kind == Security::BroadcastAccountFailureKind::ReconnectRequired, record);
    return ReturnFailureAfterStatusSave(saved, message);
}

// The frame around every simple YouTube call: token, client, call, cleanup, and the record of a
// failure. The call runs before this function returns and is not kept, so the lambdas may capture
// the callers' arguments by reference. The fallback must not be null, because it is assigned to a
// string.
CoreResult RunYouTubeAccountCall(CoreSession& session, const std::wstring& accountId, const wchar_t* fallback,
                                 const YouTubeAccountCall& call)
{
    BroadcastAccountRecord record;
    std::wstring accessToken;
    if (CoreResult refreshed = session.RefreshYouTubeAccountInternal(accountId, record, &accessToken, false);
        refreshed.Failed())
    {
        SecureClear(accessToken);
        return refreshed;
    }
    const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
    std::wstring message;
    // The token is passed by value, and the callers' lambdas move it on into the client, so each
    // call uses up its token and a further call needs a new refresh.
    const bool done = call(client, std::move(accessToken), message);
    SecureClear(accessToken);
    if (done)
    {
        return CoreOk();
    }
    // Replaced before the failure is saved, so the account and the caller get the same text. The
    // reconnect test below then reads the fallback as well.
    if (message.empty())
    {
        message = fallback;
    }
    const CoreResult saved =
        session.SaveYouTubeAccountAuthFailure(record.id, message, IsReauthenticationRequiredError(message), record);
    return ReturnFailureAfterStatusSave(saved, message);
}

// Takes no lock and expects the account id as it is stored. ListBroadcastEvents and
// PrepareBroadcastEvent hold the mutex and pass the id from the account record.
CoreResult CoreSession::ListYouTubeBroadcasts(const std::wstring& accountId,
                                              std::vector<YouTubeBroadcastSummary>& broadcasts)
{
    broadcasts.clear();
    return RunYouTubeAccountCall(*this, accountId, L"YouTube broadcasts could not be loaded.",
                          [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                          { return client.ListBroadcasts(std::move(token), broadcasts, message); });
}

CoreResult CoreSession::GetYouTubeBroadcast(const std::wstring& accountId, const std::wstring& broadcastId,
                                            YouTubeBroadcastSummary& summary)
{
    // Emptied first, so a refused token leaves a blank summary and not the details of a broadcast
    // read earlier.
    summary = YouTubeBroadcastSummary{};
    return RunYouTubeAccountCall(*this, accountId, L"YouTube broadcast details could not be loaded.",
                          [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                          { return client.GetBroadcast(std::move(token), broadcastId, summary, message); });
}

// Creates the broadcast only. Binding a stream to it is a separate step, which
// PrepareBroadcastEvent takes afterwards and ScheduleBroadcastEvent leaves out.
CoreResult CoreSession::CreateYouTubeBroadcast(const std::wstring& accountId, const YouTubeBroadcastMetadata& metadata,
                                               YouTubeBroadcastSummary& summary)
{
    summary = YouTubeBroadcastSummary{};
    return RunYouTubeAccountCall(*this, accountId, L"YouTube broadcast could not be created.",
                          [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                          { return client.CreateBroadcast(std::move(token), metadata, summary, message); });
}

// The broadcast to change is named by the id argument alone. The summary is filled by the client,
// so the caller gets the state after the update and not an echo of its request.
CoreResult CoreSession::UpdateYouTubeBroadcast(const std::wstring& accountId, const std::wstring& broadcastId,
                                               const YouTubeBroadcastMetadata& metadata,
                                               YouTubeBroadcastSummary& summary)
{
    summary = YouTubeBroadcastSummary{};
    return RunYouTubeAccountCall(*this, accountId, L"YouTube broadcast could not be updated.",
                          [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                          { return client.UpdateBroadcast(std::move(token), broadcastId, metadata, summary, message); });
}

// Lists the events of either account family in one common form. The mutex is held during the
// network call, so other methods that take it wait until the platform has answered.
CoreResult CoreSession::ListBroadcastEvents(const std::wstring& accountId, std::vector<BroadcastEventSummary>& events)
{
    std::lock_guard lock(sessionMutex_);
    events.clear();
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    if (found != nullptr && IsRemoteProviderAccountSubtype(found->subtype))
    {
        BroadcastEventResult result;
        // Listing concerns no particular event, so an empty request is enough.
        const CoreResult listed =
            ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::ListEvents, BroadcastEventRequest{}, result);
        if (listed.Succeeded())
        {
            // Taken over only on success; after a failure the list stays empty.
            events = std::move(result.events);
        }
        return listed;
    }
    if (found != nullptr && IsYouTubeAccount(*found))
    {
        std::vector<YouTubeBroadcastSummary> broadcasts;
        if (CoreResult listed = ListYouTubeBroadcasts(found->id, broadcasts); listed.Failed())
        {
            return listed;
        }
        events.reserve(broadcasts.size());
        for (const YouTubeBroadcastSummary& broadcast : broadcasts)
        {
            events.push_back(BroadcastEventFromYouTube(broadcast));
        }
        return CoreOk();
    }
    // Reached when the account is unknown and also when its kind has no events to list, so both
    // cases give the same error.
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f110f614c09ff76f");
}

// Reads one event afresh from the platform. YouTube accounts go through the client and its
// mapping, provider accounts through the broker, whose answer already has the common form.
CoreResult CoreSession::GetBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId,
                                          BroadcastEventSummary& event)
{
    std::lock_guard lock(sessionMutex_);
    event = BroadcastEventSummary{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    if (found != nullptr && IsYouTubeAccount(*found))
    {
        YouTubeBroadcastSummary broadcast;
        if (CoreResult read = GetYouTubeBroadcast(found->id, eventId, broadcast); read.Failed())
        {
            return read;
        }
        event = BroadcastEventFromYouTube(broadcast);
        return CoreOk();
    }
    if (found != nullptr && IsRemoteProviderAccountSubtype(found->subtype))
    {
        BroadcastEventRequest request;
        // The request serves only to carry the id. The remaining fields keep their defaults, and
        // no request validation is run for a read.
        request.existingEventId = eventId;
        BroadcastEventResult result;
        const CoreResult read = ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::GetEvent, request, result);
        if (read.Succeeded())
        {
            event = std::move(result.event);
        }
        return read;
    }
    return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.CoreSession.38d79acf129f");
}

// Changes an existing event named by request.existingEventId. All checks come before the first
// network call, so a refused request changes nothing on the platform.
CoreResult CoreSession::UpdateBroadcastEvent(const std::wstring& accountId, const BroadcastEventRequest& request,
                                             BroadcastEventSummary& event)
{
    std::lock_guard lock(sessionMutex_);
    event = BroadcastEventSummary{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    // The first of two refusals: the id is unknown or does not belong to a broadcast account. The
    // second, below, is for broadcast accounts whose events cannot be edited here, so the user
    // gets a different reason.
    if (found == nullptr || !IsBroadcastAccountSubtype(found->subtype))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.efb983d6bceb7bbe");
    }
    const bool youTube = IsYouTubeAccount(*found);
    if (!youTube && !IsRemoteProviderAccountSubtype(found->subtype))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.8ced491398f2759f");
    }
    if (CoreResult valid = ValidateBroadcastEventRequest(*found, request); valid.Failed())
    {
        return valid;
    }
    if (youTube)
    {
        YouTubeBroadcastSummary broadcast;
        if (CoreResult updated = UpdateYouTubeBroadcast(found->id, request.existingEventId,
                                                        YouTubeMetadataFromRequest(request), broadcast);
            updated.Failed())
        {
            return updated;
        }
        event = BroadcastEventFromYouTube(broadcast);
        return CoreOk();
    }
    BroadcastEventResult result;
    const CoreResult updated =
        ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::UpdateEvent, request, result);
    if (updated.Succeeded())
    {
        // What comes back is the event as the provider reports it after the change. After a
        // failure the caller keeps the blank summary set at the top.
        event = std::move(result.event);
    }
    return updated;
}

// Creates an event for a later time without preparing a stream for it. Compared with
// PrepareBroadcastEvent it asks for less, no stream target and no channel check, but it insists on
// a start in the future.
CoreResult CoreSession::ScheduleBroadcastEvent(const std::wstring& accountId, const BroadcastEventRequest& request,
                                               BroadcastEventSummary& event)
{
    std::lock_guard lock(sessionMutex_);
    event = BroadcastEventSummary{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    // Both flags include the null check, so once one of them is true, found can be used without
    // another test.
    const bool youTube = found != nullptr && IsYouTubeAccount(*found);
    // X is left out although it is a provider account, because PrepareBroadcastEvent creates no
    // event for it either and there would be nothing to schedule.
    const bool provider = found != nullptr && IsRemoteProviderAccountSubtype(found->subtype) &&
                          !EqualsInsensitive(found->subtype, L"XAccount");
    if (!(youTube || provider) || request.mode != 1)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"broadcast.schedule.unavailable");
    }
    if (CoreResult valid = ValidateBroadcastEventRequest(*found, request); valid.Failed())
    {
        return valid;
    }
    // A start in the current second is already too late.
    std::int64_t start = 0;
    // The text has to parse before the times are compared; the "or" stops at a failed parse, so
    // the initial 0 is never judged. If the current time is 1000, a start of 1000 is refused and
    // 1001 is accepted.
    if (!Security::TryParseUtcTimestamp(Security::WideToUtf8(TrimBroadcastText(request.scheduledStartUtc)), start) ||
        start <= BroadcastAccountNow())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"broadcast.schedule.futureRequired");
    }
    // Both paths create exactly one event. The provider's answer is moved over as it is, while the
    // YouTube broadcast further down still has to be mapped.
    if (provider)
    {
        BroadcastEventResult result;
        const CoreResult created =
            ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::CreateEvent, request, result);
        if (created.Succeeded())
        {
            event = std::move(result.event);
        }
        return created;
    }
    YouTubeBroadcastSummary broadcast;
    if (CoreResult created = CreateYouTubeBroadcast(found->id, YouTubeMetadataFromRequest(request), broadcast);
        created.Failed())
    {
        return created;
    }
    event = BroadcastEventFromYouTube(broadcast);
    return CoreOk();
}

} // namespace Orvex::Native::Core
