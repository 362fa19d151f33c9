// The broadcast event of a broadcast output profile: created on the platform now or
// saved for later, selected or updated, stored on the profile, and cleared; and the
// copies of an account's events and of the saved broadcast details the host shows.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastEvents.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/OutputBroadcastRequests.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include "foundation/text/WideClasses.h"
#include "runtime/output/OutputCoordinator.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace Orvex::Native::Runtime
{
namespace
{

// The message is looked up by key through UiMessage, so a refusal in this file is worded by the
// localized texts and not in the code.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Narrows the view from both ends and copies only what remains. Each loop tests for empty first,
// because front and back must not be called on an empty view. Text made only of spaces therefore
// comes back empty, and the callers below use that to treat a blank id or start time as missing.
std::wstring Trimmed(std::wstring_view text)
{
    while (!text.empty() && Core::Text::IsWideSpace(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && Core::Text::IsWideSpace(text.back()))
    {
        text.remove_suffix(1);
    }
    return std::wstring(text);
}

// The kind must match as well as the id, so a recording profile with this id is reported as not
// found. The pointer leads into the snapshot, so the caller has to keep the snapshot alive for as
// long as it uses the profile.
const Core::OutputProfileRecord* FindBroadcastProfile(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.id == id && profile.kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast))
        {
            return &profile;
        }
    }
    return nullptr;
}

// Works on a copy because profiles are read from a shared, constant snapshot, and the change
// counts only once the copy is passed to UpsertOutputProfile. The account binding stays, so
// another event can be chosen afterwards without connecting the profile again.
Core::OutputProfileRecord WithoutSelectedBroadcastEvent(const Core::OutputProfileRecord& profile)
{
    Core::OutputProfileRecord copy = profile;
    copy.broadcast_event_id.clear();
    copy.broadcast_event_title.clear();
    copy.broadcast_event_description.clear();
    copy.broadcast_event_scheduled_start_utc.clear();
    copy.broadcast_event_status.clear();
    copy.broadcast_event_privacy_status.clear();
    copy.broadcast_event_category_id.clear();
    copy.broadcast_event_thumbnail_url.clear();
    copy.broadcast_event_selected_at_utc.clear();
    return copy;
}

} // namespace

// The mode and start time pick one of four paths. Mode 1 without a start time saves a local draft,
// mode 1 with one schedules an event on the platform, mode 2 reads an existing event, and the
// remaining modes update one. The last three then store the resulting event on the profile.
RuntimeResult ApplicationSession::SelectOutputProfileBroadcastEvent(const OutputFamilyBroadcastDetails& details,
                                                                    Core::Security::BroadcastEventSummary& event)
{
    // Reset first, so that a caller reusing the object never sees an earlier event after a
    // refusal. It is filled again only once the saves have succeeded.
    event = {};
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.609d75dba3c99d9c");
    }
    const std::wstring profileId = Trimmed(details.destinationId);
    // Holding this shared pointer for the whole call keeps the profile and account pointers below
    // valid, even after the profile has been saved again.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
    const Core::OutputProfileRecord* profile = FindBroadcastProfile(*workspace, profileId);
    if (profile == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.c839e08d848bcfc6");
    }
    const Core::BroadcastAccountRecord* account = nullptr;
    for (const Core::BroadcastAccountRecord& candidate : workspace->broadcast_accounts)
    {
        // An empty account id on the profile must not match, or an account record with an empty id
        // would be taken for the profile's own.
        if (!profile->broadcast_account_id.empty() && candidate.id == profile->broadcast_account_id)
        {
            account = &candidate;
        }
    }
    // A missing account and an account whose platform does not prepare the stream target per
    // broadcast get the same refusal.
    if (account == nullptr || !RequiresProviderPreparedBroadcastTarget(account->subtype))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.288e8d8a9986697f");
    }
    const Core::Security::BroadcastEventRequest request = ToBroadcastEventRequest(details);
    // A start time of only spaces counts as none, so mode 1 with "  " is saved for later and not
    // sent to the platform.
    const bool scheduleNow = request.mode == 1 && !Trimmed(request.scheduledStartUtc).empty();
    // Reading or updating needs an event that exists on the platform. Mode 1 is let through here
    // because its draft can be kept locally.
    if (request.mode != 1 && !UsesRemoteBroadcastEvent(account->subtype))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.71feeaffcb3c913e");
    }
    if (request.mode == 1 && !scheduleNow)
    {
        // Saved for later: the platform hears of it only when the broadcast starts.
        Core::OutputProfileRecord stored;
        // The earlier event is taken off the profile before the new details are saved. Otherwise
        // the profile would still name a platform event that the draft is meant to replace.
        if (const Core::CoreResult saved =
                coreSession->UpsertOutputProfile(WithoutSelectedBroadcastEvent(*profile), L"", stored, false, false);
            saved.Failed())
        {
            return CoreResultToRuntimeStatus(saved);
        }
        if (const Core::CoreResult saved = coreSession->SaveBroadcastCreateDefaults(profile->id, request);
            saved.Failed())
        {
            return CoreResultToRuntimeStatus(saved);
        }
        // Nothing was created on the platform, so the summary is built from the request itself.
        // Its event id stays empty, and the status "draft" tells the host that this is not a
        // platform event yet.
        event.title = Trimmed(request.title);
        event.description = Trimmed(request.description);
        event.scheduledStartUtc = Trimmed(request.scheduledStartUtc);
        event.privacyStatus = Trimmed(request.privacyStatus);
        event.categoryId = Trimmed(request.categoryId);
        event.tagsOrKeywords = Trimmed(request.tagsOrKeywords);
        event.latency = Trimmed(request.latency);
        event.liveAds = Trimmed(request.liveAds);
        event.status = L"draft";
        event.madeForKids = request.madeForKids;
        event.enableDvr = request.enableDvr;
        event.is360Video = request.is360Video;
        return MakeResult(RuntimeCode::Success, UiMessage(L"native.broadcast.details.savedLocally"));
    }
    Core::Security::BroadcastEventSummary chosen;
    Core::CoreResult asked;
    if (scheduleNow)
    {
        // The event exists on the platform as soon as this succeeds, before the profile knows of
        // it. That is why the failed save further down has to delete it again.
        asked = coreSession->ScheduleBroadcastEvent(account->id, request, chosen);
    }
    else if (request.mode == 2)
    {
        asked = coreSession->GetBroadcastEvent(account->id, request.existingEventId, chosen);
    }
    else
    {
        asked = coreSession->UpdateBroadcastEvent(account->id, request, chosen);
    }
    if (asked.Failed())
    {
        return CoreResultToRuntimeStatus(asked);
    }
    // A warning from scheduling or updating is passed on as the message of a successful result.
    // For mode 2, which only reads the event, it is dropped.
    const std::wstring notice = request.mode == 2 ? std::wstring() : chosen.warning;
    Core::OutputProfileRecord stored;
    if (const Core::CoreResult saved =
            coreSession->UpsertOutputProfile(WithSelectedBroadcastEvent(*profile, chosen), L"", stored, false, false);
        saved.Failed())
    {
        // Only an event that this call has just scheduled is deleted, since a read or updated one
        // existed before. If the deletion fails too, the caller gets a message of its own, because
        // an event is then left on the platform that no profile refers to.
        if (scheduleNow && coreSession->DeleteBroadcastEvent(account->id, chosen.eventId).Failed())
        {
            return Refuse(RuntimeCode::Failed, L"broadcast.schedule.saveFailed");
        }
        return CoreResultToRuntimeStatus(saved);
    }
    event = chosen;
    return notice.empty() ? RuntimeOk() : MakeResult(RuntimeCode::Success, notice);
}

// Clears the event fields on the profile first and then closes its saved create details. The
// second step is skipped when the first fails. The event itself is not deleted on the platform.
RuntimeResult ApplicationSession::ClearOutputProfileBroadcastEvent(const std::wstring& profileId)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.891c567380a8ffc7");
    }
    const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
    const Core::OutputProfileRecord* profile = FindBroadcastProfile(*workspace, Trimmed(profileId));
    if (profile == nullptr)
    {
        return Refuse(RuntimeCode::NotFound, L"native.ApplicationSession.cb5757c24ba7");
    }
    Core::OutputProfileRecord stored;
    if (const Core::CoreResult saved =
            coreSession->UpsertOutputProfile(WithoutSelectedBroadcastEvent(*profile), L"", stored, false, false);
        saved.Failed())
    {
        return CoreResultToRuntimeStatus(saved);
    }
    return CoreResultToRuntimeStatus(coreSession->CompleteBroadcastCreateDefaults(profile->id, false));
}

// A blank event id asks for the account's whole list, any other id for that one event, which is
// returned as a list of one. The list is emptied first, so entries from an earlier call do not
// survive a refusal.
RuntimeResult ApplicationSession::CopyBroadcastEvents(const std::wstring& accountId, const std::wstring& eventId,
                                                      std::vector<Core::Security::BroadcastEventSummary>& events)
{
    events.clear();
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.59eda32710a4");
    }
    // Trimming only decides whether an id was given; the id goes on to the core session as the
    // caller wrote it.
    if (Trimmed(eventId).empty())
    {
        return CoreResultToRuntimeStatus(coreSession->ListBroadcastEvents(accountId, events));
    }
    Core::Security::BroadcastEventSummary event;
    if (const Core::CoreResult read = coreSession->GetBroadcastEvent(accountId, eventId, event); read.Failed())
    {
        return CoreResultToRuntimeStatus(read);
    }
    events.push_back(std::move(event));
    return RuntimeOk();
}

// Reads the record of the broadcast form. CopyBroadcastDefaults uses it for mode 1 and as the
// fallback for mode 2.
RuntimeResult ApplicationSession::CopyBroadcastFormDefaults(const std::wstring& profileId,
                                                            Core::BroadcastCreateDefaultsRecord& record)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.e10f7edea500");
    }
    return CoreResultToRuntimeStatus(coreSession->BroadcastFormDefaults(profileId, record));
}

// Reads the profile's own saved record. Success does not mean that details were saved:
// hasSavedDetails tells that, and CopyBroadcastDefaults checks it.
RuntimeResult ApplicationSession::CopyBroadcastProfileCreateDefaults(const std::wstring& profileId,
                                                                     Core::BroadcastCreateDefaultsRecord& record)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.cb36a43616ed");
    }
    return CoreResultToRuntimeStatus(coreSession->BroadcastCreateDefaults(profileId, record));
}

// Mode 1 reads the form's record and every other mode the profile's. Only mode 2 falls back to the
// form when the profile has no saved details; mode 0, for example, returns the profile's record
// even then. A failed read is returned as it is, without the fallback.
RuntimeResult ApplicationSession::CopyBroadcastDefaults(const std::wstring& profileId, std::uint32_t mode,
                                                        Core::BroadcastCreateDefaultsRecord& record)
{
    if (mode == 1)
    {
        return CopyBroadcastFormDefaults(profileId, record);
    }
    RuntimeResult read = CopyBroadcastProfileCreateDefaults(profileId, record);
    if (read.Succeeded() && mode == 2 && !record.hasSavedDetails)
    {
        // Cleared so that values from the profile's record cannot mix with those of the form.
        record = {};
        read = CopyBroadcastFormDefaults(profileId, record);
    }
    return read;
}

// Checks every entry and builds the result items before anything is stored. Without the scheduling
// flag, the form and the destination details are saved together in the core session. With it, each
// destination's event is created on its platform through SelectOutputProfileBroadcastEvent.
RuntimeResult ApplicationSession::SaveOutputBroadcastDetails(const OutputFamilyStartRequest& request,
                                                             OutputFamilyStartResult& result)
{
    // A unique_lock and not a lock_guard, because the scheduling path has to release it before the
    // end of the function.
    std::unique_lock lock(outputMutex);
    if (!coreSession || !outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.9ae4e7befbd4");
    }
    std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
    if (!workspace)
    {
        // A missing snapshot is treated as an empty workspace, so the checks below need no null
        // tests.
        workspace = std::make_shared<const Core::DomainSnapshot>();
    }
    std::set<std::wstring> selected;
    if (RuntimeResult resolved = ResolveOutputDestinationSelection(*workspace, 1, request.selection, selected);
        resolved.Failed())
    {
        return resolved;
    }
    std::vector<std::wstring> layoutIds;
    // Without an explicit selection the open layouts are considered, otherwise only the layout
    // named in the selection.
    if (selected.empty())
    {
        if (RuntimeResult open = ResolveOpenLayoutOutputIds(*workspace, layoutIds); open.Failed())
        {
            return open;
        }
    }
    else
    {
        layoutIds.push_back(request.selection.layoutId);
    }
    // Copied once, so all destinations are checked against the same moment.
    const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->Snapshot();

    std::optional<Core::Security::BroadcastEventRequest> shared;
    std::map<std::wstring, Core::Security::BroadcastEventRequest> requests;
    // The pointers lead into request.details, which outlives this map because the caller owns the
    // request.
    std::map<std::wstring, const OutputFamilyBroadcastDetails*> scheduled;
    const bool scheduling = (request.flags & kOutputFamilyStartScheduledBroadcasts) != 0;
    for (const OutputFamilyBroadcastDetails& details : request.details)
    {
        if (details.isFormEntry)
        {
            // Exactly one form entry is allowed. A second is refused here, a missing one after the
            // loop, since the form entry may stand anywhere in the list.
            if (shared)
            {
                return Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.a43c7063c484");
            }
            shared = ToBroadcastEventRequest(details);
            continue;
        }
        const std::wstring destination = Trimmed(details.destinationId);
        // Ids are compared after trimming, so "P7" and " P7 " are duplicates and the whole request
        // is refused.
        if (destination.empty() || requests.contains(destination))
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.82e89fafc8a40a6c");
        }
        requests.emplace(destination, ToBroadcastEventRequest(details));
        if (scheduling)
        {
            const Core::OutputProfileRecord* profile = FindBroadcastProfile(*workspace, destination);
            const Core::BroadcastAccountRecord* account = nullptr;
            for (const Core::BroadcastAccountRecord& candidate : workspace->broadcast_accounts)
            {
                if (profile != nullptr && !profile->broadcast_account_id.empty() &&
                    candidate.id == profile->broadcast_account_id)
                {
                    account = &candidate;
                }
            }
            // Mode 1 and a start time are required here so that SelectOutputProfileBroadcastEvent
            // later takes its scheduling path. Without the time it would quietly save a local
            // draft and still report success.
            if (account == nullptr || !UsesRemoteBroadcastEvent(account->subtype) ||
                SameBroadcastAccountSubtype(account->subtype, L"XAccount") || details.eventMode != 1 ||
                Trimmed(details.scheduledStartUtc).empty())
            {
                return Refuse(RuntimeCode::InvalidArgument, L"broadcast.create.scheduleRequired");
            }
            scheduled.emplace(destination, &details);
        }
        bool assigned = false;
        for (const Core::LayoutRecord& layout : workspace->layouts)
        {
            const bool considered = std::find(layoutIds.begin(), layoutIds.end(), layout.id) != layoutIds.end();
            // Layout "L1" and destination "P7" give "L1|P7", the same form as the ids in the
            // selection and in the coordinator's sessions.
            const std::wstring sessionId = layout.id + L"|" + destination;
            if (!considered ||
                std::find(layout.destination_profile_ids.begin(), layout.destination_profile_ids.end(), destination) ==
                    layout.destination_profile_ids.end() ||
                (!selected.empty() && !selected.contains(sessionId)))
            {
                continue;
            }
            for (const Output::OutputSessionSnapshot& session : sessions)
            {
                using State = Output::OutputSessionState;
                // Details cannot be changed while a session of this destination is active, and
                // stopping or paused still counts as active. One such session refuses the whole
                // request.
                if (session.sessionId == sessionId &&
                    (session.state == State::Starting || session.state == State::Running ||
                     session.state == State::Stopping || session.state == State::Reconnecting ||
                     session.state == State::Paused))
                {
                    return Refuse(RuntimeCode::InvalidArgument, L"native.fc72b60ceb608f26");
                }
            }
            const Core::OutputProfileRecord* profile = nullptr;
            for (const Core::OutputProfileRecord& candidate : workspace->output_profiles)
            {
                if (candidate.id == destination)
                {
                    profile = &candidate;
                }
            }
            OutputFamilyStartItemResult item;
            // One item is made for each layout that carries the destination, so a destination used
            // in two open layouts appears twice.
            item.layoutId = layout.id;
            item.layoutName = layout.name;
            item.profileId = destination;
            item.profileName = profile != nullptr ? profile->name : L"Broadcast";
            item.runtimeSessionId = sessionId;
            item.destinationKind = 2;
            result.items.push_back(std::move(item));
            assigned = true;
        }
        // A destination that no considered layout carries, or that the selection leaves out, would
        // otherwise be dropped without a word.
        if (!assigned)
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.6066fecf0967c645");
        }
    }
    if (!shared)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.ae2ddf1b2dbfe969");
    }
    if (!scheduling)
    {
        if (const Core::CoreResult saved = coreSession->SaveBroadcastForm(requests, *shared); saved.Failed())
        {
            return CoreResultToRuntimeStatus(saved);
        }
        for (OutputFamilyStartItemResult& item : result.items)
        {
            item.flags = kOutputStartItemBroadcastDetailsSaved;
            item.status = 0;
            item.message = UiMessage(L"native.broadcast.details.saved");
        }
        result.ready = true;
        result.message = UiMessage(L"native.broadcast.details.saved");
        return RuntimeOk();
    }
    // The platforms are asked without the session mutex.
    lock.unlock();
    // Starts as false when the request held only the form entry, so a call that scheduled nothing
    // is not reported as ready.
    result.ready = !scheduled.empty();
    for (const auto& [destination, details] : scheduled)
    {
        Core::Security::BroadcastEventSummary event;
        // A failure does not end the loop. Events already created for other destinations stay, and
        // each destination reports its own outcome.
        const RuntimeResult created = SelectOutputProfileBroadcastEvent(*details, event);
        for (OutputFamilyStartItemResult& item : result.items)
        {
            // The event is created once per destination, and its outcome is copied to the items of
            // all layouts that share it.
            if (item.profileId != destination)
            {
                continue;
            }
            item.flags = created.Succeeded() ? kOutputStartItemBroadcastDetailsSaved : 0;
            item.message = created.Succeeded() ? UiMessage(L"broadcast.create.destinationSaved")
                                               : StatusMessage(created, UiMessage(L"broadcast.create.resultFailed"));
            item.status = static_cast<std::uint32_t>(created.code);
        }
        result.ready = result.ready && created.Succeeded();
    }
    result.message = UiMessage(result.ready ? L"broadcast.create.saved" : L"broadcast.create.resultFailed");
    // Ok even when some destinations failed; the caller has to read result.ready and the status of
    // each item.
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
