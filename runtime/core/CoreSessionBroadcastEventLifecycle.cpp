// A broadcast event's way from preparation to live and to its end: the preparation holds
// the session mutex while it talks to the platform; activation, completion and deletion
// work on a copy of the published workspace so that edits proceed while they wait.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"
#include "runtime/core/CoreSessionBroadcastEvents.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/accounts/BroadcastClock.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <mutex>

namespace Orvex::Native::Core
{
namespace
{

using Security::BroadcastEventOperation;
using Security::BroadcastEventRequest;
using Security::BroadcastEventResult;
using Security::BroadcastEventSummary;
using Security::SecureClear;

constexpr wchar_t kRenewedAccess[] =
    L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.";
// Together with the pause below this bounds the polling: 20 pauses of 100 ms make 2 seconds
// between questions, so 90 seconds allow about 45 of them, fewer when the calls themselves take
// time.
constexpr std::int64_t kProviderActivationMilliseconds = 90'000;
constexpr int kActivationPauses = 20;
constexpr std::uint32_t kActivationPauseMilliseconds = 100;

bool Canceled(const std::function<bool()>& isCanceled)
{
    // An empty function means the caller offers no way to cancel. It has to be tested first,
    // because calling an empty std::function throws.
    return isCanceled && isCanceled();
}

CoreResult StartupCanceled()
{
    return CoreFailure(CoreErrorCode::InvalidArgument, L"Broadcast startup was canceled.");
}

// The account as the published workspace holds it, looked up by the id as given.
std::optional<BroadcastAccountRecord> PublishedAccount(const CoreSession& session, const std::wstring& accountId)
{
    // The shared pointer keeps the published state alive only until this function returns, so the
    // account is handed out as a copy and not as a pointer into that state.
    const std::shared_ptr<const DomainSnapshot> published = session.AcquireDomainState();
    if (!published)
    {
        return std::nullopt;
    }
    const BroadcastAccountRecord* found = FindBroadcastAccount(*published, accountId);
    return found != nullptr ? std::optional(*found) : std::nullopt;
}

// False for an account that was not found. Callers then take the YouTube path, where the token
// refresh has to deal with the unknown id.
bool IsProviderAccount(const std::optional<BroadcastAccountRecord>& account)
{
    return account && IsRemoteProviderAccountSubtype(account->subtype);
}

} // namespace

// Brings an account to the point where a stream can be sent: check the account and request, obtain
// the event, then fetch the stream target. The order matters, since the target is requested for
// the id of the event from the step before.
CoreResult CoreSession::PrepareBroadcastEvent(const std::wstring& accountId, const BroadcastEventRequest& request,
                                              Security::BroadcastPreparedEvent& prepared)
{
    std::lock_guard lock(sessionMutex_);
    // The caller may pass in an object from an earlier preparation. Its stream key is wiped before
    // the assignment, which alone would release the old text without overwriting it.
    SecureClear(prepared.streamTarget.streamKey);
    prepared = Security::BroadcastPreparedEvent{};
    const DomainSnapshot snapshot = workspace_.Snapshot();
    const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, TrimBroadcastText(accountId));
    // From here on an account that is not YouTube is a remote provider account, which the second
    // half of the method relies on.
    if (found == nullptr || !(IsYouTubeAccount(*found) || IsRemoteProviderAccountSubtype(found->subtype)))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.CoreSession.1e16139c0c0d");
    }
    if (CoreResult valid = ValidateBroadcastEventRequest(*found, request); valid.Failed())
    {
        return valid;
    }
    const BroadcastAccountRecord account = *found;
    if (IsYouTubeAccount(account))
    {
        BroadcastAccountRecord record;
        std::wstring accessToken;
        if (CoreResult refreshed = RefreshYouTubeAccountInternal(account.id, record, &accessToken, false);
            refreshed.Failed())
        {
            SecureClear(accessToken);
            return refreshed;
        }
        const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
        Security::YouTubeChannelIdentity channel;
        std::wstring message;
        std::uint32_t status = 0;
        // Reads the channel before anything is created, which proves that the token works and
        // shows which channel it belongs to. The status is kept to tell a rejected token from a
        // service that cannot answer.
        bool read = client.GetChannelIdentity(std::move(accessToken), channel, message, &status);
        // The string has been moved from, so its content is unspecified. Clearing it gives the
        // possible second refresh below an empty string to fill.
        SecureClear(accessToken);
        if (!read && status == 401)
        {
            // The stored token may have been revoked early: one forced renewal, one retry.
            if (CoreResult refreshed = RefreshYouTubeAccountInternal(account.id, record, &accessToken, true);
                refreshed.Failed())
            {
                SecureClear(accessToken);
                return refreshed;
            }
            message.clear();
            read = client.GetChannelIdentity(std::move(accessToken), channel, message, &status);
            SecureClear(accessToken);
        }
        // Any failure other than 401 says nothing about the sign-in. With a status of 503, for
        // example, the caller is told to wait and the account is not marked as needing a
        // reconnect.
        if (!read && status != 401)
        {
            return CoreFailure(CoreErrorCode::DependencyUnavailable,
                               L"The broadcast service is temporarily unavailable. Wait a moment and try again.");
        }
        // A failed read gets here only with status 401, that is, after the renewed token was
        // refused too. A successful read of a different channel is treated the same way, so no
        // event is created on a channel the account was not connected to.
        if (!read || channel.channelId != record.provider_account_id)
        {
            // The true stands where other callers pass the result of
            // IsReauthenticationRequiredError: the account is marked as needing a reconnect
            // without judging the message.
            if (CoreResult saved = SaveYouTubeAccountAuthFailure(record.id, kRenewedAccess, true, record); saved.Failed())
            {
                return saved;
            }
            return Localization::Failure(CoreErrorCode::SecurityFailed, L"native.broadcastBroker.reconnect.CoreSession1");
        }
        Security::YouTubeBroadcastSummary broadcast;
        // Mode 1 creates the broadcast. Every other mode looks for the requested id among the
        // account's broadcasts and fails if it is not there.
        if (request.mode == 1)
        {
            if (CoreResult created = CreateYouTubeBroadcast(record.id, YouTubeMetadataFromRequest(request), broadcast);
                created.Failed())
            {
                return created;
            }
        }
        else
        {
            std::vector<Security::YouTubeBroadcastSummary> broadcasts;
            if (CoreResult listed = ListYouTubeBroadcasts(record.id, broadcasts); listed.Failed())
            {
                return listed;
            }
            const Security::YouTubeBroadcastSummary* selected = FindYouTubeBroadcastForRequest(broadcasts, request);
            if (selected == nullptr)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.4b362c5d90d0ee92");
            }
            broadcast = *selected;
        }
        // Filled in before the stream is bound. If binding fails, the caller still learns which
        // event exists on the platform and whether this call created it.
        prepared.event = BroadcastEventFromYouTube(broadcast);
        prepared.eventCreated = request.mode == 1;
        Security::YouTubeLiveStreamTarget target;
        const CoreResult bound = PrepareYouTubeStreamTarget(record.id, broadcast.broadcastId, broadcast.title, target);
        if (bound.Succeeded())
        {
            prepared.streamTarget.ingestUrl = target.ingestionAddress;
            prepared.streamTarget.streamKey = target.streamKey;
            prepared.streamTarget.providerStreamId = target.streamId;
            // Carries over whether the stream was created for this call, the one thing the ids and
            // the address cannot tell.
            prepared.streamTarget.flag = target.streamCreated;
        }
        // The key now lives in the prepared event. This second copy is wiped on success and on
        // failure alike.
        SecureClear(target.streamKey);
        return bound;
    }

    BroadcastAccountRecord record;
    std::wstring accessToken;
    Security::BroadcastAccountIdentity identity;
    // Only success or failure counts here. The token is dropped at once, because
    // ExecuteProviderBroadcastEvent obtains its own for each operation.
    const CoreResult identified = ReadBroadcastAccountIdentity(accountId, record, accessToken, identity);
    SecureClear(accessToken);
    if (identified.Failed())
    {
        return identified;
    }
    BroadcastEventResult result;
    // For X no event is created or looked up, only a stream target is requested. The event id
    // therefore stays empty and eventCreated stays false, while title and privacy are filled in
    // locally.
    if (EqualsInsensitive(account.subtype, L"XAccount"))
    {
        const CoreResult target =
            ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::StreamTarget, request, result);
        if (target.Succeeded())
        {
            prepared.streamTarget = std::move(result.streamTarget);
            prepared.event.title = request.title;
            prepared.event.privacyStatus = L"public";
        }
        SecureClear(result.streamTarget.streamKey);
        return target;
    }
    // Mode 1 creates, mode 3 updates, and every other mode reads the existing event.
    const BroadcastEventOperation operation = request.mode == 1   ? BroadcastEventOperation::CreateEvent
                                              : request.mode == 3 ? BroadcastEventOperation::UpdateEvent
                                                                  : BroadcastEventOperation::GetEvent;
    if (CoreResult event = ExecuteProviderBroadcastEvent(accountId, operation, request, result); event.Failed())
    {
        return event;
    }
    // Has to be moved out before the next call, because ExecuteProviderBroadcastEvent resets the
    // result it is given.
    prepared.event = std::move(result.event);
    prepared.eventCreated = request.mode == 1;
    BroadcastEventRequest targetRequest = request;
    // A new event's id is known only from the answer and not from the caller's request, so the
    // target is requested with a copy that names it.
    targetRequest.existingEventId = prepared.event.eventId;
    const CoreResult target =
        ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::StreamTarget, targetRequest, result);
    if (target.Succeeded())
    {
        prepared.streamTarget = std::move(result.streamTarget);
    }
    // On failure the move above did not happen, so a key left in the result would otherwise stay
    // in memory.
    SecureClear(result.streamTarget.streamKey);
    return target;
}

// Waits until the platform reports the event as live. Provider accounts are polled here, one
// question at a time; for YouTube the waiting is left to the client, which receives the cancel
// function.
CoreResult CoreSession::ActivateBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId,
                                               const std::wstring& providerStreamId, BroadcastEventSummary& event,
                                               const std::function<bool()>& isCanceled, const std::wstring& title)
{
    event = BroadcastEventSummary{};
    const std::optional<BroadcastAccountRecord> account = PublishedAccount(*this, accountId);
    if (IsProviderAccount(account))
    {
        BroadcastEventRequest request;
        request.existingEventId = eventId;
        request.providerStreamId = providerStreamId;
        request.title = title;
        const bool isX = EqualsInsensitive(account->subtype, L"XAccount");
        Security::BroadcastClock& clock = Security::CurrentBroadcastClock();
        const std::int64_t deadline = clock.SteadyMilliseconds() + kProviderActivationMilliseconds;
        // The deadline is tested only between questions. A question asked shortly before it still
        // runs to its end, and its answer still counts.
        while (clock.SteadyMilliseconds() < deadline)
        {
            if (Canceled(isCanceled))
            {
                return StartupCanceled();
            }
            BroadcastEventResult result;
            if (CoreResult asked =
                    ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::ActivateEvent, request, result);
                asked.Failed())
            {
                // A failed call ends the wait at once. Only an answer with a status that is not
                // yet final leads to another round.
                return asked;
            }
            // X makes a broadcast ready to go live and starts it with the stream itself.
            if (result.event.status == L"live" || (isX && result.event.status == L"ready"))
            {
                event = std::move(result.event);
                return CoreOk();
            }
            // A completed event cannot become live any more, so the loop ends early and shares the
            // message of an expired deadline.
            if (result.event.status == L"complete")
            {
                break;
            }
            // The pause is cut into slices so that a cancel is noticed after about 100 ms instead
            // of the full 2 seconds.
            for (int pause = 0; pause < kActivationPauses; ++pause)
            {
                if (Canceled(isCanceled))
                {
                    return StartupCanceled();
                }
                clock.SleepMilliseconds(kActivationPauseMilliseconds);
            }
        }
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"The connected service did not confirm that the broadcast is live.");
    }

    BroadcastAccountRecord record;
    std::wstring accessToken;
    if (CoreResult refreshed = RefreshYouTubeAccountInternal(accountId, record, &accessToken, false); refreshed.Failed())
    {
        SecureClear(accessToken);
        return refreshed;
    }
    const Security::YouTubeOAuthClient client(Security::ResolveYouTubeOAuthRuntimeConfig());
    Security::YouTubeBroadcastSummary broadcast;
    std::wstring message;
    const bool live =
        client.ActivateBroadcast(std::move(accessToken), eventId, providerStreamId, broadcast, message, isCanceled);
    SecureClear(accessToken);
    if (live)
    {
        // Sets six fields, fewer than BroadcastEventFromYouTube does. The others keep the defaults
        // from the reset at the top.
        event.eventId = broadcast.broadcastId;
        event.title = broadcast.title;
        event.description = broadcast.description;
        event.scheduledStartUtc = broadcast.scheduledStartTime;
        event.status = broadcast.lifeCycleStatus;
        event.privacyStatus = broadcast.privacyStatus;
        return CoreOk();
    }
    if (message.empty())
    {
        message = L"YouTube did not confirm that the broadcast is live.";
    }
    // A canceled start says nothing about the account, so it returns before the failure is saved.
    // Otherwise stopping a start would leave an error on a working account.
    if (Canceled(isCanceled))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, message);
    }
    // The message decides whether the account is also marked for a reconnect, so a missing message
    // has to be replaced before this point.
    const CoreResult saved =
        SaveYouTubeAccountAuthFailure(record.id, message, IsReauthenticationRequiredError(message), record);
    return ReturnFailureAfterStatusSave(saved, message);
}


// Ends an event on the platform. The stream id matters only on the provider path, as the YouTube
// call finishes a broadcast by its id alone. The provider's answer is dropped and just the outcome
// is returned.
CoreResult CoreSession::CompleteBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId,
                                               const std::wstring& providerStreamId)
{
    if (IsProviderAccount(PublishedAccount(*this, accountId)))
    {
        BroadcastEventRequest request;
        request.existingEventId = eventId;
        request.providerStreamId = providerStreamId;
        BroadcastEventResult result;
        return ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::CompleteEvent, request, result);
    }
    return RunYouTubeAccountCall(*this, accountId,
                              L"YouTube could not finish this broadcast. Try stopping it from YouTube Studio.",
                              [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                              { return client.CompleteBroadcast(std::move(token), eventId, message); });
}

// Removes an event by its id, with the same split between provider and YouTube accounts as
// CompleteBroadcastEvent. It does not check whether the event was ever used, so that decision is
// the caller's.
CoreResult CoreSession::DeleteBroadcastEvent(const std::wstring& accountId, const std::wstring& eventId)
{
    if (IsProviderAccount(PublishedAccount(*this, accountId)))
    {
        BroadcastEventRequest request;
        request.existingEventId = eventId;
        BroadcastEventResult result;
        return ExecuteProviderBroadcastEvent(accountId, BroadcastEventOperation::DeleteEvent, request, result);
    }
    return RunYouTubeAccountCall(*this, accountId,
                              L"The unused YouTube broadcast could not be removed. Remove it from YouTube Studio.",
                              [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                              { return client.DeleteBroadcast(std::move(token), eventId, message); });
}

// Has no provider branch: the id goes straight to the YouTube client, so the account must be a
// YouTube account. For such accounts PrepareBroadcastEvent reports the stream id as
// providerStreamId.
CoreResult CoreSession::DeleteYouTubeStream(const std::wstring& accountId, const std::wstring& streamId)
{
    return RunYouTubeAccountCall(*this, accountId, L"Unused YouTube stream settings could not be removed.",
                              [&](const Security::YouTubeOAuthClient& client, std::wstring token, std::wstring& message)
                              { return client.DeleteStream(std::move(token), streamId, message); });
}

CoreResult CoreSession::SuggestBroadcastOutputProfileName(std::wstring& name) const
{
    std::lock_guard lock(sessionMutex_);
    // Cleared before the open check, so a failure cannot leave an older suggestion in the caller's
    // string.
    name.clear();
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.d839652ab89bd1c4");
    }
    return workspace_.SuggestBroadcastOutputProfileName(name);
}

} // namespace Orvex::Native::Core
