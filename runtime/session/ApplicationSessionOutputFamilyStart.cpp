// The start of an output family: the request with its optional wait time, the
// destination selection, the countdown, and the start itself, which finds the family's
// outputs on the open layouts, checks each one, waits out the confirmation time,
// starts every ready output through the automatic switcher gate and waits until each
// is confirmed or failed.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastEvents.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/OutputBroadcastRequests.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

using State = Output::OutputSessionState;

// StartOutputFamily lets one start through at a time; it either calls StartOutputFamilyImmediate
// directly or, with a wait time, runs it first as a review and hands the real start to the control
// worker. The immediate start builds one candidate and one result item per destination, and from
// then on an item's flags and status decide whether later steps touch it. outputMutex is released
// around platform calls and waits, so workspace and sessions are read again afterwards. The lock
// order is outputFamilyStartMutex, outputMutex, then lifecycleMutex or outputControlMutex.
// Prepared events that were not confirmed live are rolled back.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// A user text, then the status's own message when it has one.
std::wstring FollowedBy(std::wstring_view text, const RuntimeResult& status)
{
    std::wstring message(text);
    if (!status.message.empty())
    {
        message += L' ';
        message += status.message;
    }
    return message;
}

// Text made only of blanks becomes empty, which callers treat as missing. Destination ids go
// through here before they are compared, so an id with a trailing space counts as a duplicate of
// the same id without it.
std::wstring Trimmed(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back()))
    {
        text.remove_suffix(1);
    }
    return std::wstring(text);
}

bool SameSubtype(std::wstring_view left, std::wstring_view right)
{
    return SameBroadcastAccountSubtype(left, right);
}

// Each comparison goes through SameSubtype rather than plain string equality, so all subtype tests
// here agree on what counts as the same account type.
bool IsOneOf(std::wstring_view subtype, std::initializer_list<std::wstring_view> subtypes)
{
    return std::any_of(subtypes.begin(), subtypes.end(),
                       [&](std::wstring_view candidate) { return SameSubtype(subtype, candidate); });
}

// Both YouTube account types share provider 1. A subtype without an entry, such as
// InstagramAccount, gives 0.
std::uint32_t ProviderOf(std::wstring_view subtype)
{
    static constexpr std::pair<std::wstring_view, std::uint32_t> kProviders[] = {
        {L"YouTubeAccount", 1},  {L"YouTubeHlsAccount", 1}, {L"TwitchAccount", 2},
        {L"RestreamAccount", 3}, {L"XAccount", 4},          {L"KickAccount", 5},
        {L"VimeoAccount", 6},    {L"FacebookAccount", 7},   {L"LinkedInAccount", 8}};
    for (const auto& [key, provider] : kProviders)
    {
        if (SameSubtype(subtype, key))
        {
            return provider;
        }
    }
    return 0;
}

// Starting and paused outputs count as on air, so a start reports them as already running instead
// of starting them again. Stopping is left out, since such an output has to finish before it can
// be started.
bool IsOnAir(State state) noexcept
{
    return state == State::Starting || state == State::Running || state == State::Reconnecting ||
           state == State::Paused;
}

// The wider test, used where an output that is still stopping also matters, as when deciding
// whether the wait time applies.
bool IsActive(State state) noexcept
{
    return IsOnAir(state) || state == State::Stopping;
}

// The pointer refers to an element of the vector passed in and is valid only as long as that
// vector; callers keep the snapshot in a local while they use it.
const Output::OutputSessionSnapshot* FindSession(const std::vector<Output::OutputSessionSnapshot>& sessions,
                                                 std::wstring_view id)
{
    for (const Output::OutputSessionSnapshot& session : sessions)
    {
        if (session.sessionId == id)
        {
            return &session;
        }
    }
    return nullptr;
}

// Searches all collections, so a caller that needs a layout of the active collection has to check
// that itself. The result points into the snapshot.
const Core::LayoutRecord* FindLayoutById(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.id == id)
        {
            return &layout;
        }
    }
    return nullptr;
}

const Core::OutputProfileRecord* FindProfileById(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.id == id)
        {
            return &profile;
        }
    }
    return nullptr;
}

// An empty id means the profile names no account, and it returns before the search so that it
// cannot match a record whose own id is empty.
const Core::BroadcastAccountRecord* FindAccount(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    if (id.empty())
    {
        return nullptr;
    }
    for (const Core::BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        if (account.id == id)
        {
            return &account;
        }
    }
    return nullptr;
}

// Everything other than 1 and 2 gives the external name, so callers have to check the family range
// of 1 to 3 first.
std::wstring_view FamilySettingName(std::uint32_t family)
{
    switch (family)
    {
    case 1:
        return L"broadcast";
    case 2:
        return L"recording";
    default:
        return L"external";
    }
}

// The pointers refer to the workspace snapshot taken at the beginning of a start, which must
// outlive them. The item is an index and not a pointer, because the result list still grows while
// candidates are collected and may move its elements.
struct Candidate
{
    const Core::LayoutRecord* layout = nullptr;
    const Core::OutputProfileRecord* profile = nullptr;
    const Core::BroadcastAccountRecord* account = nullptr;
    std::size_t item = 0;
};

// The failure of one output during its start-up, if any: none while its session
// exists, has not failed and is starting, running, reconnecting or paused.
std::optional<Output::OutputResult> StartupOutputFailure(const std::vector<Output::OutputSessionSnapshot>& sessions,
                                                         std::wstring_view sessionId)
{
    // The pointer is null when the coordinator no longer lists the session; that counts as a
    // failure, because the output was started a moment ago.
    const Output::OutputSessionSnapshot* session = FindSession(sessions, sessionId);
    Output::OutputResult failure;
    failure.code = Output::OutputErrorCode::InvalidState;
    if (session == nullptr)
    {
        failure.localizationKey = L"native.broadcast.startupOutputStopped";
        failure.message = UiMessage(failure.localizationKey);
        return failure;
    }
    if (IsOnAir(session->state) && session->state != State::Failed)
    {
        return std::nullopt;
    }
    failure.message = session->errorMessage;
    failure.localizationKey = session->errorMessageId;
    // The text is chosen in steps: the session's own message, else the text of its message id,
    // else the general text for an output that stopped. A session that ended without any error
    // therefore still gives the user a reason.
    if (failure.message.empty() && failure.localizationKey.empty())
    {
        failure.localizationKey = L"native.broadcast.startupOutputStopped";
    }
    if (failure.message.empty())
    {
        failure.message = UiMessage(failure.localizationKey);
    }
    return failure;
}

} // namespace

// The two numberings differ in the first four kinds: 1 and 2 change places, and so do 3 and 4.
// Kinds 5, 6 and 8 to 12 are the same in both, and any other value, 7 and negative ones included,
// becomes 2.
std::uint32_t OutputSessionKindOfProfileKind(std::int32_t profileKind) noexcept
{
    switch (profileKind)
    {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 3;
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return static_cast<std::uint32_t>(profileKind);
    default:
        return 2;
    }
}

// An empty selection succeeds with an empty set, which the caller reads as no restriction. A
// filled set holds the runtime session id of each selected destination. After a failure the set is
// empty too, so the status has to be checked before the set is used.
RuntimeResult ApplicationSession::ResolveOutputDestinationSelection(const Core::DomainSnapshot& snapshot,
                                                                    std::uint32_t family,
                                                                    const OutputDestinationSelection& selection,
                                                                    std::set<std::wstring>& sessionIds) const
{
    sessionIds.clear();
    if (selection.Empty())
    {
        return RuntimeOk();
    }
    // A selection is one layout with 1 to 128 profiles; a layout without profiles, or profiles
    // without a layout, is refused.
    if (selection.layoutId.empty() || selection.profileIds.empty() || selection.profileIds.size() > 128)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.output.destinations.select");
    }
    const Core::LayoutRecord* layout = FindLayoutById(snapshot, selection.layoutId);
    // The id search covers the whole workspace, so a layout from a collection that is not active
    // is turned away here.
    const bool inActiveCollection =
        layout != nullptr && std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                                         [&](const Core::CollectionRecord& collection)
                                         { return collection.is_active && collection.id == layout->collection_id; });
    if (!inActiveCollection)
    {
        return Refuse(RuntimeCode::NotFound, L"native.output.destinations.layoutUnavailable");
    }
    for (const std::wstring& profileId : selection.profileIds)
    {
        const Core::OutputProfileRecord* profile = profileId.empty() ? nullptr : FindProfileById(snapshot, profileId);
        const bool listed = std::find(layout->destination_profile_ids.begin(), layout->destination_profile_ids.end(),
                                      profileId) != layout->destination_profile_ids.end();
        // The insert stands last, so an id is added only after the other tests pass, and a failed
        // insert means the same profile was named twice. One bad profile refuses the whole
        // selection, and the ids collected before it are cleared.
        if (profile == nullptr || profile->collection_id != layout->collection_id ||
            !OutputProfileKindBelongsToFamily(profile->kind, family) || !listed ||
            !sessionIds.insert(Core::OutputProfileRuntimeSessionId(layout->id, profileId)).second)
        {
            sessionIds.clear();
            return Refuse(RuntimeCode::InvalidArgument, L"native.output.destinations.profileUnavailable");
        }
    }
    return RuntimeOk();
}

// True with 0 seconds means start without waiting; false means the setting could not be used and
// status says why. Callers must not read seconds as an answer when the result is false.
bool ApplicationSession::TryReadOutputFamilyWaitTime(std::uint32_t family, std::uint32_t& seconds,
                                                     RuntimeResult& status) const
{
    seconds = 0;
    status = RuntimeOk();
    if (!coreSession)
    {
        status = Refuse(RuntimeCode::Failed, L"native.80b3d8a12ff2fb7f");
        return false;
    }
    if (family < 1 || family > 3)
    {
        status = Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.661ca4340e95");
        return false;
    }
    // For family 2 the settings read are output.wait.recording.enabled and
    // output.wait.recording.seconds.
    const std::wstring prefix = L"output.wait." + std::wstring(FamilySettingName(family));
    bool enabled = false;
    if (status = ReadCoreBooleanSetting(*coreSession, prefix + L".enabled", enabled); status.Failed())
    {
        return false;
    }
    // With the wait disabled the stored seconds are not read, so a bad number there cannot block a
    // start.
    if (!enabled)
    {
        return true;
    }
    std::int64_t value = 0;
    if (status = ReadCoreInt64Setting(*coreSession, prefix + L".seconds", value); status.Failed())
    {
        return false;
    }
    // The range is tested on the 64-bit value before it is narrowed. A stored 4 or 3601 is refused
    // and not moved to the nearest limit.
    if (value < 5 || value > 3600)
    {
        status = Refuse(RuntimeCode::InvalidArgument, L"native.7253cd0f0b8a7550");
        return false;
    }
    seconds = static_cast<std::uint32_t>(value);
    return true;
}

// Stores the start for the control worker and returns at once. The family number is not checked
// here; StartOutputFamily has already had it checked while reading the wait time.
RuntimeResult ApplicationSession::ScheduleOutputFamilyStart(std::uint32_t family, std::uint32_t seconds,
                                                            std::function<OutputFamilyStartResult()> start,
                                                            OutputFamilyStartResult& result)
{
    std::lock_guard lock(outputMutex);
    {
        std::lock_guard lifecycle(lifecycleMutex);
        if (destroying || restartPrepared)
        {
            return Refuse(RuntimeCode::Closing, L"output.start.restart_pending.scheduled");
        }
    }
    if (seconds < 5 || seconds > 3600 || !start)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.1128c3d6039324ea");
    }
    {
        std::lock_guard controls(outputControlMutex);
        // Without a running worker nobody would ever pick up the countdown, so the request is
        // refused instead of being left pending.
        if (!outputControlWorker.joinable() || outputControlWorkerStopping)
        {
            return Refuse(RuntimeCode::Closing, L"native.a7cb7a15fc1be50b");
        }
        OutputFamilyControlRecord& record = outputFamilyControls[family];
        // A family has one countdown or one start at a time; a second request would overwrite the
        // stored closure and its deadline.
        if (record.scheduledStart || record.startupInProgress)
        {
            return Refuse(RuntimeCode::Conflict, L"native.c16d95a46c319aa5");
        }
        record.countdownDeadline = OutputControlNow() + std::chrono::seconds(seconds);
        record.countdownSeconds = seconds;
        // With the generation at 4, the countdown gets 5 and the record moves to 5 as well. The
        // worker later uses this number to make sure the generation it writes at the end is
        // higher.
        record.countdownGeneration = record.generation + 1;
        record.scheduledStart = std::move(start);
        record.generation = record.countdownGeneration;
        // A cancel left from an earlier start would make the deferred start give up as soon as it
        // is due.
        record.cancelRequested = false;
        record.active = true;
        record.phase = 1;
        record.message = UiMessage(L"native.output.countdown.running");
    }
    // Only these fields are changed, so the item list from the preceding review stays in the
    // result for the host. The start counts as ready although startedCount is 0, and
    // countdownStarted tells the two cases apart.
    result.ready = true;
    result.countdownStarted = true;
    result.startedCount = 0;
    result.waitSeconds = seconds;
    result.message = UiMessage(L"native.output.countdown.began");
    // The worker may be in an idle wait that knows nothing of this deadline.
    outputControlCondition.notify_all();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::StartOutputFamily(const OutputFamilyStartRequest& request,
                                                    OutputFamilyStartResult& result)
{
    // Held until the function returns, so a start, a review and a saving of details cannot
    // overlap. The deferred start takes the same mutex later on the worker thread.
    std::unique_lock startLock(outputFamilyStartMutex);
    result = {};
    // Saving details is tested first and starts nothing, whatever other flags are set.
    if ((request.flags & kOutputFamilyStartSaveBroadcastDetails) != 0)
    {
        return SaveOutputBroadcastDetails(request, result);
    }
    // A review reports only what a start would do, so the wait time is neither read nor applied.
    if ((request.flags & kOutputFamilyStartReview) != 0)
    {
        return StartOutputFamilyImmediate(request, result, {});
    }
    std::uint32_t seconds = 0;
    if (RuntimeResult status; !TryReadOutputFamilyWaitTime(request.family, seconds, status))
    {
        return status;
    }
    // Outputs of every family are looked at here, not just those of the requested one, and an
    // output that is still stopping also cancels the wait.
    if (seconds != 0)
    {
        // While anything is live, a start never waits.
        for (const Output::OutputSessionSnapshot& session : OutputSessionSnapshots())
        {
            if (IsActive(session.state))
            {
                seconds = 0;
                break;
            }
        }
    }
    if (seconds == 0)
    {
        return StartOutputFamilyImmediate(request, result, {});
    }

    // Before a countdown the same checks run once as a review on a copy of the request, so the
    // user hears about a missing account or missing details now and not when the countdown ends.
    OutputFamilyStartRequest review = request;
    review.flags |= kOutputFamilyStartReview;
    if (RuntimeResult reviewed = StartOutputFamilyImmediate(review, result, {}); reviewed.Failed())
    {
        return reviewed;
    }
    // Success with ready false is the normal answer for outputs that cannot start; the reasons are
    // in the items and in the message.
    if (!result.ready)
    {
        return RuntimeOk();
    }
    // A profile shown on two layouts gives two items but one entry here, since broadcast details
    // belong to the profile.
    std::set<std::wstring> needed;
    for (const OutputFamilyStartItemResult& item : result.items)
    {
        if ((item.flags & kOutputStartItemNeedsBroadcastDetails) != 0)
        {
            needed.insert(item.profileId);
        }
    }
    std::set<std::wstring> given;
    for (const OutputFamilyBroadcastDetails& details : request.details)
    {
        const std::wstring destination = Trimmed(details.destinationId);
        // An empty destination or one given twice makes the request unclear, so nothing is
        // scheduled.
        if (destination.empty() || !given.insert(destination).second)
        {
            result.ready = false;
            result.message = UiMessage(L"native.output.broadcastDetails.duplicate");
            return RuntimeOk();
        }
    }
    // The sets have to match exactly. With P1 and P2 needed, details for P1 alone are refused, and
    // so are details that include an extra P3.
    if (needed != given)
    {
        result.ready = false;
        result.message = UiMessage(L"native.output.broadcastDetails.fixHighlighted");
        return RuntimeOk();
    }

    // The countdown keeps its own copy of the request.
    auto owned = std::make_shared<const OutputFamilyStartRequest>(request);
    const std::uint32_t family = request.family;
    auto deferred = [this, owned, family]
    {
        std::lock_guard deferredStart(outputFamilyStartMutex);
        OutputFamilyStartResult started;
        {
            std::lock_guard controls(outputControlMutex);
            // A cancel may arrive after the worker has taken the start but before this point. It
            // has to be looked for here, because StartOutputFamilyImmediate clears cancelRequested
            // when it begins and would lose it.
            if (outputControlWorkerStopping || outputFamilyControls[family].cancelRequested)
            {
                started.message = UiMessage(L"native.output.startupCanceled");
                return started;
            }
        }
        if (RuntimeResult status = StartOutputFamilyImmediate(*owned, started, {}); status.Failed())
        {
            started.ready = false;
            // The worker shows only the result, so a failed status is turned into its message
            // here.
            started.message = StatusMessage(status, UiMessage(L"native.output.start.couldNotStart"));
        }
        return started;
    };
    return ScheduleOutputFamilyStart(family, seconds, std::move(deferred), result);
}

// Status and result have separate jobs: a failed status means the start could not be carried out
// as a whole, while problems of single outputs come back with a success status in the items and
// the message. A filled sessionId limits the start to that one output; an empty one leaves the
// choice to the request's selection or the open layouts.
RuntimeResult ApplicationSession::StartOutputFamilyImmediate(const OutputFamilyStartRequest& request,
                                                             OutputFamilyStartResult& result,
                                                             const std::wstring& sessionId)
{
    std::unique_lock lock(outputMutex);
    {
        std::lock_guard lifecycle(lifecycleMutex);
        // Checked again here, as a deferred start runs long after it was scheduled.
        if (destroying || restartPrepared)
        {
            return Refuse(RuntimeCode::Closing, L"output.start.restart_pending.family");
        }
    }
    result = {};
    if (!coreSession || !outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ab84604f2589704b");
    }
    const std::uint32_t family = request.family;
    if (family < 1 || family > 3)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.9a259864b094091a");
    }
    // A review stops after the readiness checks. The details check leaves the sessions as they are
    // and also asks about pending forms. The scheduled flag keeps only accounts with remote
    // events, without X, and asks for details on each.
    const bool review = (request.flags & kOutputFamilyStartReview) != 0;
    const bool detailsCheck = (request.flags & kOutputFamilyStartCheckBroadcastDefaults) != 0;
    const bool scheduled = (request.flags & kOutputFamilyStartScheduledBroadcasts) != 0;
    // A review must not disturb the record of a countdown or start that is shown to the host, so
    // only a real start enters a phase.
    if (!review)
    {
        std::lock_guard controls(outputControlMutex);
        OutputFamilyControlRecord& record = outputFamilyControls[family];
        record.phase = 1;
        record.cancelRequested = false;
        record.phaseMarker = 0;
        record.phaseDeadline = {};
        ++record.generation;
    }
    // Every start that began ends its phase, whatever path it leaves by.
    auto finishPhase = [&, this]
    {
        if (review)
        {
            return;
        }
        // Runs on its own with outputControlMutex, so no path may leave the function while still
        // holding that mutex.
        std::lock_guard controls(outputControlMutex);
        OutputFamilyControlRecord& record = outputFamilyControls[family];
        // Started outputs leave the failed list and failed ones enter it. Status 0 means nothing
        // went wrong, and 6 is the status given to canceled items below, so neither counts as a
        // failure.
        for (const OutputFamilyStartItemResult& item : result.items)
        {
            const OutputDestination destination{item.layoutId, item.profileId};
            if ((item.flags & kOutputStartItemStarted) != 0)
            {
                record.failedOutputs.erase(destination);
            }
            else if (item.status != 0 && item.status != 6 && !item.layoutId.empty())
            {
                record.failedOutputs.insert(destination);
            }
        }
        // A canceled start goes back to phase 0, even when the confirmation wait had already set
        // 5. A phase of 4 is left as it is, and any other becomes 5.
        if (record.cancelRequested || outputControlWorkerStopping)
        {
            record.phase = 0;
        }
        else if (record.phase != 4)
        {
            record.phase = 5;
        }
        record.phaseMarker = 0;
        record.phaseDeadline = {};
        record.startingOutputs.clear();
        ++record.generation;
    };
    // The destructor runs the function on each return below this point. The returns above it
    // happen before the phase was opened, so they have nothing to close. The guard is declared
    // after the outputMutex lock and is destroyed before it, which keeps the lock order.
    struct PhaseGuard
    {
        std::function<void()> finish;
        ~PhaseGuard() { finish(); }
    } phaseGuard{finishPhase};

    std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
    if (!workspace)
    {
        // An empty snapshot stands in for a missing one, so the code below can dereference it and
        // simply finds no layouts.
        workspace = std::make_shared<const Core::DomainSnapshot>();
    }
    // The candidates point into this snapshot; it lives as long as the start, also after
    // the sessions are rebuilt from a fresher one.
    const std::shared_ptr<const Core::DomainSnapshot> candidatesWorkspace = workspace;
    std::set<std::wstring> selected;
    if (RuntimeResult resolved = ResolveOutputDestinationSelection(*workspace, family, request.selection, selected);
        resolved.Failed())
    {
        return resolved;
    }
    // The layouts come from the first source that applies: the explicit selection, the layout that
    // owns the single requested session, or else the open layouts with the active one first.
    std::vector<std::wstring> layoutIds;
    if (!selected.empty())
    {
        layoutIds.push_back(request.selection.layoutId);
    }
    else if (!sessionId.empty())
    {
        for (const Core::LayoutRecord& layout : workspace->layouts)
        {
            for (const std::wstring& profileId : layout.destination_profile_ids)
            {
                // The session id is compared with the one computed for each layout and profile
                // pair, so it never has to be taken apart. After a match the search goes on with
                // the next layout.
                if (Core::OutputProfileRuntimeSessionId(layout.id, profileId) == sessionId)
                {
                    layoutIds.push_back(layout.id);
                    break;
                }
            }
        }
        // No match means the output is gone, and several matches would leave it open which layout
        // is meant.
        if (layoutIds.size() != 1)
        {
            return Refuse(RuntimeCode::NotFound, L"native.eb26564acf676d50");
        }
    }
    else if (RuntimeResult open = ResolveOpenLayoutOutputIds(*workspace, layoutIds); open.Failed())
    {
        return open;
    }

    std::vector<Candidate> candidates;
    // Keyed by profile id, so a profile used on several open layouts has its saved details loaded
    // once, and the preparation step later reads the same copy.
    std::map<std::wstring, Core::BroadcastCreateDefaultsRecord> defaultsCache;
    for (const std::wstring& layoutId : layoutIds)
    {
        const Core::LayoutRecord* layout = FindLayoutById(*workspace, layoutId);
        if (layout == nullptr)
        {
            return Refuse(RuntimeCode::NotFound, L"native.669115e4883bd1f9");
        }
        for (const std::wstring& profileId : layout->destination_profile_ids)
        {
            const std::wstring runtimeId = Core::OutputProfileRuntimeSessionId(layout->id, profileId);
            const Core::OutputProfileRecord* profile = FindProfileById(*workspace, profileId);
            // Outputs outside the selection, profiles that no longer exist and profiles of other
            // families are passed over without an item, so they do not count as failures.
            if ((!selected.empty() && !selected.contains(runtimeId)) ||
                (!sessionId.empty() && sessionId != runtimeId) || profile == nullptr ||
                !OutputProfileKindBelongsToFamily(profile->kind, family))
            {
                continue;
            }
            const Core::BroadcastAccountRecord* account = FindAccount(*workspace, profile->broadcast_account_id);
            if (scheduled && (account == nullptr || !UsesRemoteBroadcastEvent(account->subtype) ||
                              SameSubtype(account->subtype, L"XAccount")))
            {
                continue;
            }
            OutputFamilyStartItemResult item;
            item.layoutId = layout->id;
            item.layoutName = layout->name;
            item.profileId = profile->id;
            item.profileName = profile->name;
            item.runtimeSessionId = runtimeId;
            item.destinationKind = OutputSessionKindOfProfileKind(profile->kind);
            // Each item begins as ready. Later checks take it out by clearing this flag, and the
            // item stays in the list so that its reason can be shown.
            item.flags = kOutputStartItemSelected;
            const std::wstring_view subtype = profile->broadcast_provider_subtype;
            // Only broadcast profiles of these platforms need a connected account. Other outputs,
            // a recording or a custom stream for example, keep the ready flag without an account
            // check.
            if (profile->kind == 1 &&
                IsOneOf(subtype,
                        {L"YouTubeAccount", L"YouTubeHlsAccount", L"TwitchAccount", L"RestreamAccount", L"XAccount",
                         L"InstagramAccount", L"KickAccount", L"VimeoAccount", L"FacebookAccount", L"LinkedInAccount"}))
            {
                const std::wstring name = BroadcastAccountDisplayName(subtype);
                // An account of another platform is refused like a missing one; this can happen
                // when the platform of a profile changes but its account id stays.
                if (account == nullptr || !SameSubtype(account->subtype, subtype))
                {
                    item.status = 1;
                    item.flags &= ~kOutputStartItemSelected;
                    item.message = L"Select a connected " + name + L" account.";
                }
                else
                {
                    item.accountDisplayName =
                        account->provider_account_handle.empty() ? account->name : account->provider_account_handle;
                    item.accountId = account->id;
                    item.provider = ProviderOf(account->subtype);
                    // Tells whether a mark for renewed sign-in can be ignored because a refresh
                    // token may still give access. Facebook and Vimeo accounts are excluded even
                    // when a refresh token id is stored.
                    const bool canRefresh = !account->provider_refresh_token_secret_id.empty() &&
                                            !SameSubtype(account->subtype, L"FacebookAccount") &&
                                            !SameSubtype(account->subtype, L"VimeoAccount");
                    // Three things take the item out: no provider account id, neither token
                    // stored, or a renewal mark that cannot be refreshed. A Twitch account with
                    // the mark and a refresh token passes, while a Facebook account with both is
                    // sent to reconnect.
                    if (account->provider_account_id.empty() ||
                        (account->provider_refresh_token_secret_id.empty() &&
                         account->provider_access_token_secret_id.empty()) ||
                        (!account->provider_reauthentication_required_utc.empty() && !canRefresh))
                    {
                        item.status = 1;
                        item.flags &= ~kOutputStartItemSelected;
                        item.message = L"The selected " + name +
                                       L" account needs renewed access. Reconnect it and approve all requested "
                                       L"permissions.";
                    }
                    else if (scheduled)
                    {
                        item.flags |= kOutputStartItemNeedsBroadcastDetails;
                    }
                    else if (RequiresProviderPreparedBroadcastTarget(account->subtype) &&
                             !(UsesRemoteBroadcastEvent(account->subtype) &&
                               !SameSubtype(account->subtype, L"XAccount") && !profile->broadcast_event_id.empty()))
                    {
                        // Reached for accounts whose target the platform prepares, except where
                        // the profile already names a remote event. X is always handled here,
                        // because its events are made anew for each output.
                        auto cached = defaultsCache.find(profile->id);
                        if (cached == defaultsCache.end())
                        {
                            Core::BroadcastCreateDefaultsRecord defaults;
                            // Failing to load the details ends the whole start and not just this
                            // item, since it is then unknown whether details have to be asked for.
                            if (const Core::CoreResult loaded =
                                    coreSession->BroadcastCreateDefaults(profile->id, defaults);
                                loaded.Failed())
                            {
                                return CoreResultToRuntimeStatus(loaded);
                            }
                            cached = defaultsCache.emplace(profile->id, std::move(defaults)).first;
                        }
                        const Core::BroadcastCreateDefaultsRecord& defaults = cached->second;
                        if (defaults.hasSavedDetails)
                        {
                            // Saved details are enough for a start, except when the host asked for
                            // the details check and a form is still pending.
                            if (detailsCheck && defaults.hasPendingForm)
                            {
                                item.flags |= kOutputStartItemNeedsBroadcastDetails;
                            }
                            std::wstring error;
                            // Twitch details are validated even when they were saved, so a
                            // category or tag that is not accepted is shown next to the item
                            // before the platform is asked.
                            if (SameSubtype(account->subtype, L"TwitchAccount") &&
                                !Core::Security::ValidateTwitchBroadcastDetails(defaults.categoryId,
                                                                                defaults.tagsOrKeywords, error))
                            {
                                item.flags |= kOutputStartItemNeedsBroadcastDetails;
                                item.message = error;
                            }
                        }
                        else
                        {
                            item.flags |= kOutputStartItemNeedsBroadcastDetails;
                        }
                    }
                }
            }
            result.items.push_back(std::move(item));
            // The index is taken right after the push, which makes it the position of the item
            // just added. The order of candidates is the order in which outputs are started.
            candidates.push_back({layout, profile, account, result.items.size() - 1});
        }
    }
    // Having no assigned outputs is an answer for the user and not an error, so the status is a
    // success and ready stays false.
    if (result.items.empty())
    {
        result.message = UiMessage(L"native.output.family.noAssignedOutputs");
        return RuntimeOk();
    }

    // Shared by all steps below. An item that has started keeps this flag as well, so it shows
    // that the item was not taken out, not that it is still waiting.
    const auto ready = [](const OutputFamilyStartItemResult& item)
    { return (item.flags & kOutputStartItemSelected) != 0; };
    // Only the ready flag is cleared. The flag that asks for details stays, so the host can still
    // open the form for an item taken out for that reason.
    const auto takeOut = [](OutputFamilyStartItemResult& item, std::uint32_t status, std::wstring message)
    {
        item.status = status;
        item.flags &= ~kOutputStartItemSelected;
        item.message = std::move(message);
    };
    const auto needsPreparedTarget = [&](const Candidate& candidate)
    { return candidate.account != nullptr && RequiresProviderPreparedBroadcastTarget(candidate.account->subtype); };
    // Brings the sessions in line with the workspace one output at a time, so a profile that
    // cannot be turned into a session takes out only its own item. The first call has no stream
    // targets; the second, after the platforms were asked, passes them along.
    const auto rebuild = [&](const std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget>* targets)
    {
        for (const Candidate& candidate : candidates)
        {
            OutputFamilyStartItemResult& item = result.items[candidate.item];
            if (!ready(item))
            {
                continue;
            }
            const std::set<std::wstring> ids{item.runtimeSessionId};
            if (RuntimeResult synced = SyncOutputSessionsFromProfiles(*workspace, &ids, targets); synced.Failed())
            {
                takeOut(item, static_cast<std::uint32_t>(synced.code),
                        FollowedBy(UiMessage(L"native.output.profileNotReady"), synced));
            }
        }
    };

    // The details check only reads, so it leaves the sessions as they are.
    if (!detailsCheck)
    {
        rebuild(nullptr);
    }
    {
        const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->Snapshot();
        for (const Candidate& candidate : candidates)
        {
            OutputFamilyStartItemResult& item = result.items[candidate.item];
            if (!ready(item))
            {
                continue;
            }
            const Output::OutputSessionSnapshot* session = FindSession(sessions, item.runtimeSessionId);
            if (session != nullptr && IsOnAir(session->state))
            {
                // The flags are replaced, not added to, so a running output is neither ready nor
                // asked for broadcast details. Starting again with one output live touches only
                // the others.
                item.flags = kOutputStartItemStarted;
                item.status = 0;
                item.message = UiMessage(L"native.output.alreadyRunning");
            }
            else if (session != nullptr && session->state == State::Stopping)
            {
                // An output that is winding down cannot be started now; the user can try again
                // once it has stopped.
                takeOut(item, 1, UiMessage(L"native.output.stillStopping"));
            }
            else if (detailsCheck || needsPreparedTarget(candidate))
            {
                // Rebuilt with its prepared target before it starts.
            }
            else if (session == nullptr || (session->state != State::Configured && session->state != State::Stopped &&
                                            session->state != State::Failed))
            {
                takeOut(item, 1, UiMessage(L"native.output.preparationMissing"));
            }
        }
    }
    const auto readyCount = [&]
    { return static_cast<std::size_t>(std::count_if(result.items.begin(), result.items.end(), ready)); };
    if (review)
    {
        // Running outputs are not ready ones. With three items, one of them running and two ready,
        // the count is 2 and the text is the one for some; with all three running, ready is false.
        const std::size_t count = readyCount();
        result.ready = count > 0;
        result.message = UiMessage(count == result.items.size() ? L"native.output.review.allReady"
                                   : count > 0                  ? L"native.output.review.someReady"
                                                                : L"native.output.review.noneReady");
        return RuntimeOk();
    }

    // The pointers refer to request.details, which the caller keeps unchanged for the whole call.
    std::map<std::wstring, const OutputFamilyBroadcastDetails*> details;
    for (const OutputFamilyBroadcastDetails& record : request.details)
    {
        const std::wstring destination = Trimmed(record.destinationId);
        if (destination.empty() || !details.emplace(destination, &record).second)
        {
            result.message = UiMessage(L"native.output.broadcastDetails.duplicate");
            return RuntimeOk();
        }
    }
    std::set<std::wstring> needDetails;
    for (OutputFamilyStartItemResult& item : result.items)
    {
        if ((item.flags & kOutputStartItemNeedsBroadcastDetails) != 0)
        {
            needDetails.insert(item.profileId);
            // An item without its details is taken out alone, and the other outputs still start.
            if (!details.contains(item.profileId))
            {
                takeOut(item, 1, UiMessage(L"native.output.broadcastDetails.required"));
            }
        }
    }
    // Details for a profile that does not need any suggest that the form was filled in for an
    // older state, for example when the output has gone live since. The whole start is turned down
    // before any platform is asked.
    for (const auto& [destination, record] : details)
    {
        if (!needDetails.contains(destination))
        {
            result.message = UiMessage(L"native.output.broadcastDetails.mismatch");
            return RuntimeOk();
        }
    }
    if (readyCount() == 0)
    {
        result.message = UiMessage(L"native.output.family.nothingReady");
        return RuntimeOk();
    }

    // The broadcasts the platforms prepare: an event (or the selected one) with its
    // stream target, or a stream target alone; the platforms are asked without the lock.
    struct PreparedRemoteStart
    {
        std::wstring profileId;
        std::wstring accountId;
        std::wstring eventId;
        std::wstring subtype;
        Core::Security::BroadcastEventRequest request;
        Core::Security::BroadcastPreparedEvent prepared;
    };
    // Both maps are keyed by runtime session id, so outputs that share an event have one entry
    // each with the same event id. Code that acts on the event itself has to remove the repeats by
    // account and event.
    std::map<std::wstring, PreparedRemoteStart> remote;
    std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget> targets;
    std::set<std::wstring> preparedProfiles;
    // Events for which going live was tried, whatever came of it; rollBack has to complete these
    // before it may delete them.
    std::set<std::pair<std::wstring, std::wstring>> activationAttempted;
    std::set<std::pair<std::wstring, std::wstring>> confirmed;
    bool savedDetailsNeedReview = false;
    std::wstring addendum;
    const auto detailsFor = [&](const std::wstring& profileId) -> const OutputFamilyBroadcastDetails*
    {
        const auto found = details.find(profileId);
        return found == details.end() ? nullptr : found->second;
    };
    // A failed load gives null here, and the caller goes on as if nothing was saved. The returned
    // pointer stays valid while other profiles are added, since std::map does not move its nodes.
    const auto defaultsFor = [&](const std::wstring& profileId) -> const Core::BroadcastCreateDefaultsRecord*
    {
        auto cached = defaultsCache.find(profileId);
        if (cached == defaultsCache.end())
        {
            Core::BroadcastCreateDefaultsRecord defaults;
            if (coreSession->BroadcastCreateDefaults(profileId, defaults).Failed())
            {
                return nullptr;
            }
            cached = defaultsCache.emplace(profileId, std::move(defaults)).first;
        }
        return &cached->second;
    };
    // The items of one prepared broadcast: every ready item of the profile, or for an X
    // account only the one output.
    const auto itemsOf = [&](const Candidate& candidate, bool perOutput)
    {
        // Computed from the flags at the time of the call, so items taken out earlier are not
        // prepared or given a message.
        std::vector<std::size_t> indexes;
        for (const Candidate& other : candidates)
        {
            if (ready(result.items[other.item]) &&
                (perOutput ? other.item == candidate.item : other.profile->id == candidate.profile->id))
            {
                indexes.push_back(other.item);
            }
        }
        return indexes;
    };
    // Ends or deletes the prepared events that were not confirmed live; false when a
    // platform call failed.
    const auto rollBack = [&]
    {
        bool clean = true;
        // Several outputs can share one event, and this set makes sure it is completed and deleted
        // once.
        std::set<std::pair<std::wstring, std::wstring>> handled;
        for (const auto& [id, start] : remote)
        {
            const std::pair<std::wstring, std::wstring> pair{start.accountId, start.eventId};
            if (start.eventId.empty() || confirmed.contains(pair) || !handled.insert(pair).second)
            {
                continue;
            }
            const std::wstring& streamId = start.prepared.streamTarget.providerStreamId;
            // An event is completed when going live was tried, even without success, because the
            // platform may have started it anyway. A stream id of LinkedIn's media asset form is
            // completed in either case.
            if (activationAttempted.contains(pair) || streamId.starts_with(L"urn:li:digitalmediaAsset:"))
            {
                // The call stands before the && so that it runs even after an earlier failure; the
                // other way round, one failed event would leave the rest behind.
                clean =
                    coreSession->CompleteBroadcastEvent(start.accountId, start.eventId, streamId).Succeeded() && clean;
            }
            // Only events created by this start are deleted. An event the user selected existed
            // before and is kept.
            if (start.prepared.eventCreated)
            {
                const bool deleted = coreSession->DeleteBroadcastEvent(start.accountId, start.eventId).Succeeded();
                clean = deleted && clean;
                // A YouTube stream is a separate object from its broadcast and would be left over.
                // It is removed only after the broadcast that uses it is gone.
                if (deleted && !streamId.empty() &&
                    (SameSubtype(start.subtype, L"YouTubeAccount") || SameSubtype(start.subtype, L"YouTubeHlsAccount")))
                {
                    clean = coreSession->DeleteYouTubeStream(start.accountId, streamId).Succeeded() && clean;
                }
            }
        }
        return clean;
    };

    // Platform requests can take seconds. With the lock released, other session commands go on
    // meanwhile, and so session states have to be read again afterwards.
    lock.unlock();
    for (const Candidate& candidate : candidates)
    {
        if (!ready(result.items[candidate.item]) || candidate.profile->kind != 1 || candidate.account == nullptr ||
            !RequiresProviderPreparedBroadcastTarget(candidate.account->subtype))
        {
            continue;
        }
        const std::wstring& subtype = candidate.account->subtype;
        const bool isX = SameSubtype(subtype, L"XAccount");
        // The first ready output of a profile prepares the broadcast for all outputs of that
        // profile. X is left out of this rule and gets a broadcast for each output.
        if (!isX && !preparedProfiles.insert(candidate.profile->id).second)
        {
            continue;
        }
        const std::vector<std::size_t> indexes = itemsOf(candidate, isX);
        // Outputs that share the broadcast fail together, since none of them has a target to
        // stream to.
        const auto failAll = [&](const RuntimeResult& status, std::wstring message)
        {
            for (std::size_t index : indexes)
            {
                takeOut(result.items[index], static_cast<std::uint32_t>(status.code), message);
            }
        };
        const OutputFamilyBroadcastDetails* given = detailsFor(candidate.profile->id);
        const Core::BroadcastCreateDefaultsRecord* saved = defaultsFor(candidate.profile->id);
        Core::Security::BroadcastEventRequest request;
        // Details given with the request come first, then saved ones that have a title. Without
        // either, mode 2 asks for the event already selected in the profile.
        if (given != nullptr)
        {
            request = ToBroadcastEventRequest(*given);
        }
        else if (saved != nullptr && !Trimmed(saved->title).empty())
        {
            request = ToBroadcastEventRequest(*saved);
        }
        else
        {
            request.mode = 2;
            request.existingEventId = candidate.profile->broadcast_event_id;
        }
        // These accounts have no event to create or to end, only a stream target. They never enter
        // the remote map, so rollBack does not see them and they are confirmed by their local
        // session alone.
        if (!UsesRemoteBroadcastEvent(subtype))
        {
            // The details are stored before the platform is asked, so the user does not have to
            // type them again if the request fails.
            if (given != nullptr)
            {
                if (const RuntimeResult stored = CoreResultToRuntimeStatus(
                        coreSession->SaveBroadcastCreateDefaults(candidate.profile->id, request));
                    stored.Failed())
                {
                    failAll(stored, FollowedBy(L"Check broadcast details and try again.", stored));
                    continue;
                }
            }
            Core::Security::BroadcastAccountStreamTarget target;
            const std::wstring name = BroadcastAccountDisplayName(subtype);
            if (const RuntimeResult prepared = CoreResultToRuntimeStatus(
                    coreSession->PrepareBroadcastAccountStreamTarget(candidate.account->id, request, target));
                prepared.Failed())
            {
                failAll(prepared,
                        FollowedBy(name + L" stream settings could not be loaded. Reconnect the account and try again.",
                                   prepared));
                continue;
            }
            for (std::size_t index : indexes)
            {
                // Each output gets its own copy of the target under its session id, which is how
                // the second rebuild finds it.
                targets[result.items[index].runtimeSessionId] = target;
                result.items[index].message = name + L" stream target is ready.";
            }
            continue;
        }
        if (isX)
        {
            // For X a new broadcast is always requested, so an event id from the details is
            // dropped. The session id goes in as the source reference, which is why these
            // broadcasts cannot be shared between outputs.
            request.mode = 1;
            request.existingEventId.clear();
            request.sourceReference = result.items[candidate.item].runtimeSessionId;
            if (Trimmed(request.title).empty())
            {
                // A title made only of blanks counts as missing, and the name of the profile takes
                // its place.
                request.title = candidate.profile->name;
            }
        }
        if (given != nullptr)
        {
            if (const RuntimeResult stored =
                    CoreResultToRuntimeStatus(coreSession->SaveBroadcastCreateDefaults(candidate.profile->id, request));
                stored.Failed())
            {
                failAll(stored, FollowedBy(L"Broadcast details could not be saved. Try again.", stored));
                continue;
            }
        }
        Core::Security::BroadcastPreparedEvent prepared;
        const Core::CoreResult preparation =
            coreSession->PrepareBroadcastEvent(candidate.account->id, request, prepared);
        if (preparation.Failed())
        {
            const RuntimeResult status = CoreResultToRuntimeStatus(preparation);
            if (SameSubtype(subtype, L"YouTubeAccount") || SameSubtype(subtype, L"YouTubeHlsAccount"))
            {
                // The diagnostic line is chosen from fixed texts, so account data and the
                // platform's own message stay out of the log. The first matching case wins, so an
                // access failure is reported as such whatever its message key is.
                std::wstring_view line = L"Broadcast preparation failed.";
                if (preparation.code == Core::CoreErrorCode::SecurityFailed)
                {
                    line = L"Account access needs reconnect.";
                }
                else if (preparation.messageKey == L"native.broadcastBroker.requestRejected.ApplicationSession1")
                {
                    line = L"OAuth refresh request rejected.";
                }
                else if (preparation.messageKey == L"native.broadcastBroker.unavailable.ApplicationSession1")
                {
                    line = L"OAuth refresh temporarily unavailable.";
                }
                else if (preparation.code == Core::CoreErrorCode::DependencyUnavailable)
                {
                    line = L"Channel access check did not complete.";
                }
                Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"YouTubeBroadcast",
                                                             std::wstring(line));
            }
            std::wstring message = FollowedBy(
                L"Broadcast details could not be prepared. Review the connected account and try again.", status);
            if (!prepared.event.warning.empty())
            {
                message += L" " + prepared.event.warning;
            }
            // The event may exist although its preparation failed. It is not in the remote map
            // yet, so rollBack would not know of it, and it has to be deleted here.
            if (prepared.eventCreated && !prepared.event.eventId.empty() &&
                coreSession->DeleteBroadcastEvent(candidate.account->id, prepared.event.eventId).Failed())
            {
                message += L" The unused broadcast could not be removed. Remove it from the connected service.";
            }
            failAll(status, message);
            continue;
        }
        for (std::size_t index : indexes)
        {
            OutputFamilyStartItemResult& item = result.items[index];
            targets[item.runtimeSessionId] = prepared.streamTarget;
            PreparedRemoteStart& start = remote[item.runtimeSessionId];
            start.profileId = candidate.profile->id;
            start.accountId = candidate.account->id;
            // When an existing event was used the answer may carry no id, and the requested one is
            // taken. The id can still be empty after this and is then filled in when the broadcast
            // goes live.
            start.eventId = prepared.event.eventId.empty() ? request.existingEventId : prepared.event.eventId;
            start.subtype = subtype;
            start.request = request;
            start.prepared = prepared;
            if (given != nullptr)
            {
                item.flags |= kOutputStartItemBroadcastDetailsSaved;
            }
            if (!prepared.event.warning.empty())
            {
                item.message = prepared.event.warning;
            }
        }
    }
    lock.lock();

    // Other commands may have changed the workspace while the lock was released, so the sessions
    // are built from a new snapshot. The candidates still point into the first one.
    workspace = coreSession->AcquireDomainState();
    rebuild(&targets);
    // The sessions' bindings carry the prepared events, so their stops end them.
    for (const auto& [id, start] : remote)
    {
        const auto binding = outputProfileBindings.find(id);
        const auto item = std::find_if(result.items.begin(), result.items.end(),
                                       [&](const OutputFamilyStartItemResult& i) { return i.runtimeSessionId == id; });
        // Items taken out by the rebuild keep their old binding, so a later stop does not end an
        // event they never streamed to.
        if (binding != outputProfileBindings.end() && item != result.items.end() && ready(*item))
        {
            Core::Security::BroadcastEventSummary event = start.prepared.event;
            event.eventId = start.eventId;
            binding->second.profile = WithSelectedBroadcastEvent(binding->second.profile, event);
        }
    }
    {
        // The same look at the sessions as before the platforms were asked, because an output may
        // have been started or stopped meanwhile.
        const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->Snapshot();
        for (OutputFamilyStartItemResult& item : result.items)
        {
            if (!ready(item))
            {
                continue;
            }
            const Output::OutputSessionSnapshot* session = FindSession(sessions, item.runtimeSessionId);
            if (session != nullptr && IsOnAir(session->state))
            {
                // Unlike the first check this keeps the other flags, so the host still learns that
                // the details for this item were saved.
                item.flags = (item.flags & ~kOutputStartItemSelected) | kOutputStartItemStarted;
                item.status = 0;
                item.message = UiMessage(L"native.output.alreadyRunning");
            }
            else if (session != nullptr && session->state == State::Stopping)
            {
                takeOut(item, 1, UiMessage(L"native.output.stillStopping"));
            }
            else if (session == nullptr || (session->state != State::Configured && session->state != State::Stopped &&
                                            session->state != State::Failed))
            {
                takeOut(item, 1, UiMessage(L"native.output.preparationMissing"));
            }
        }
    }

    // The confirmation time: a short wait in which a stop of the family still cancels
    // the start before anything goes on air.
    bool confirm = false;
    const std::wstring confirmationKey =
        L"output.confirmation." + std::wstring(FamilySettingName(family)) + L".enabled";
    if (RuntimeResult read = ReadCoreBooleanSetting(*coreSession, confirmationKey, confirm); read.Failed())
    {
        // rollBack talks to the platforms, so the lock is released first.
        lock.unlock();
        (void)rollBack();
        return read;
    }
    // The wait is skipped when nothing is ready or when any output is active already, since the
    // program is then on air anyway.
    if (confirm && readyCount() > 0 && !HasActiveOutputSessions())
    {
        // A stop of the family needs the session while this wait runs, so outputMutex must not be
        // held here.
        lock.unlock();
        bool canceled = false;
        {
            std::unique_lock controls(outputControlMutex);
            OutputFamilyControlRecord& record = outputFamilyControls[family];
            record.phase = 2;
            record.phaseMarker = 1;
            // Gives the user three seconds. The deadline is kept in the record, where the host can
            // read it to show the time left.
            record.phaseDeadline = OutputControlNow() + std::chrono::seconds(3);
            ++record.generation;
            while (true)
            {
                // The cancel flag is read before the time is compared, so a cancel that arrives
                // together with the deadline still wins.
                canceled = outputControlWorkerStopping || record.cancelRequested;
                const OutputControlClock::time_point now = OutputControlNow();
                if (canceled || now >= record.phaseDeadline)
                {
                    break;
                }
                // Short waits, so a clock moved forward by tests is seen at once.
                outputControlCondition.wait_for(
                    controls,
                    std::min<OutputControlClock::duration>(record.phaseDeadline - now, std::chrono::milliseconds(20)));
            }
            record.phase = canceled ? 5 : 3;
            record.phaseMarker = 0;
            record.phaseDeadline = {};
            ++record.generation;
        }
        if (canceled)
        {
            (void)rollBack();
            // Nothing has gone on air yet, so undoing the prepared events is all that is needed.
            // The phase guard then sets the phase back to 0.
            return Refuse(RuntimeCode::Closing, L"native.0919f032242a0b40");
        }
        lock.lock();
    }
    else
    {
        std::lock_guard controls(outputControlMutex);
        // Without a confirmation wait the family goes straight to the phase that the wait would
        // have ended in.
        outputFamilyControls[family].phase = 3;
    }
    {
        std::lock_guard controls(outputControlMutex);
        OutputFamilyControlRecord& record = outputFamilyControls[family];
        for (const OutputFamilyStartItemResult& item : result.items)
        {
            if (ready(item))
            {
                // Each output about to start is listed as not confirmed yet. The list is emptied
                // when the phase ends.
                record.startingOutputs[{item.layoutId, item.profileId}] = false;
            }
        }
    }

    const auto canceled = [this, family] { return IsOutputStartupCanceled(family); };
    std::vector<std::size_t> started;
    // Holds indexes into result.items for started outputs without a platform event whose delivery
    // is still open. The outputs in the remote map are settled by the loop that takes their
    // broadcasts live.
    std::set<std::size_t> waiting;
    // Settles the started outputs that confirmed delivery or failed; true while some
    // still wait.
    const auto poll = [&]
    {
        // The callers do not hold outputMutex here. States and the cancel flag are read once per
        // pass, so all waiting outputs are judged by the same picture.
        const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->ReadStates();
        const bool stop = canceled();
        for (auto it = waiting.begin(); it != waiting.end();)
        {
            OutputFamilyStartItemResult& item = result.items[*it];
            const Output::OutputSessionSnapshot* session = FindSession(sessions, item.runtimeSessionId);
            const std::optional<Output::OutputResult> failure = StartupOutputFailure(sessions, item.runtimeSessionId);
            // Running alone is not enough: the session also has to report a connection before the
            // output counts as live.
            const bool live = session != nullptr && session->connected && session->state == State::Running;
            // The order matters: a failure is reported even during a cancel, and an output that is
            // already confirmed live is not stopped by a cancel here. Only those still undecided
            // are stopped.
            if (failure)
            {
                item.flags &= ~kOutputStartItemStarted;
                item.status = static_cast<std::uint32_t>(OutputResultToRuntimeStatus(*failure).code);
                item.message = UiMessage(L"native.output.start.couldNotStart.review") + L" " + failure->message;
                RecordOutputStartOutcome(family, item, false);
            }
            else if (live)
            {
                RecordOutputStartOutcome(family, item, true);
            }
            else if (stop)
            {
                item.flags &= ~kOutputStartItemStarted;
                // The zero timeout asks for the stop without waiting, so one slow output does not
                // hold up the others in this pass.
                const RuntimeResult stopped = OutputResultToRuntimeStatus(
                    outputCoordinator->StopSession(item.runtimeSessionId, std::chrono::milliseconds(0), 0));
                if (stopped.Failed())
                {
                    item.status = static_cast<std::uint32_t>(stopped.code);
                    item.message = FollowedBy(UiMessage(L"native.output.stop.couldNotStop"), stopped);
                }
                else
                {
                    // Status 6 keeps a canceled output out of the failed list and out of the
                    // failure count at the end.
                    item.status = 6;
                    item.message = UiMessage(L"native.output.startupCanceled.ApplicationSession.context1");
                }
                RecordOutputStartOutcome(family, item, false);
            }
            else
            {
                ++it;
                continue;
            }
            // Each settled item leaves the set, so its outcome is recorded once. The branch that
            // keeps an item has already moved the iterator on.
            it = waiting.erase(it);
        }
        return !waiting.empty();
    };

    for (const Candidate& candidate : candidates)
    {
        OutputFamilyStartItemResult& item = result.items[candidate.item];
        if (!ready(item))
        {
            continue;
        }
        // Checked before each output, so a cancel in the middle of the list leaves the remaining
        // outputs unstarted and marks them as canceled, not failed.
        if (canceled())
        {
            takeOut(item, 6, UiMessage(L"native.output.startupCanceled.ApplicationSession.context2"));
            RecordOutputStartOutcome(family, item, false);
            continue;
        }
        // Only recordings pass their destination kind to the switcher gate; the others are started
        // without one.
        const std::optional<Output::OutputDestinationKind> kind =
            candidate.profile->kind == static_cast<std::int32_t>(Core::OutputProfileKind::Recording)
                ? std::optional(Output::OutputDestinationKind::Recording)
                : std::nullopt;
        const std::wstring id = item.runtimeSessionId;
        // The gate may wait for the switcher and asks the cancel function meanwhile. With the lock
        // held, neither the switcher pump nor a stop could get in.
        lock.unlock();
        const RuntimeResult status = StartOutputWithAutoSwitcher(id, kind, canceled);
        lock.lock();
        if (status.Failed())
        {
            // A failed start takes out only this item, and the loop goes on with the next
            // candidate.
            takeOut(item, static_cast<std::uint32_t>(status.code),
                    FollowedBy(UiMessage(L"native.output.start.couldNotStart.review"), status));
            RecordOutputStartOutcome(family, item, false);
            continue;
        }
        item.flags |= kOutputStartItemStarted;
        item.message = UiMessage(L"native.output.start.started");
        if (const auto target = targets.find(id); target != targets.end() && !target->second.warning.empty())
        {
            // A warning that came with the stream target replaces the plain started text, and the
            // flag tells the host that the message is a notice.
            item.flags |= kOutputStartItemTargetNotice;
            item.message = target->second.warning;
        }
        started.push_back(candidate.item);
        // Polling between starts lets the first outputs be confirmed, or reported as failed, while
        // the later ones are still being started.
        if (!remote.contains(id))
        {
            waiting.insert(candidate.item);
            lock.unlock();
            (void)poll();
            lock.lock();
        }
    }

    lock.unlock();
    // The remote broadcasts go live once their streams arrive; a broadcast the platform
    // does not confirm has its local outputs stopped again.
    std::map<std::pair<std::wstring, std::wstring>, Core::Security::BroadcastEventSummary> confirmedEvents;
    std::set<std::pair<std::wstring, std::wstring>> failedPairs;
    for (auto& [id, start] : remote)
    {
        // Outputs in the remote map that never started are passed over. Their events are not
        // confirmed, so rollBack removes them later.
        const auto itemIt = std::find_if(started.begin(), started.end(),
                                         [&](std::size_t index) { return result.items[index].runtimeSessionId == id; });
        if (itemIt == started.end())
        {
            continue;
        }
        OutputFamilyStartItemResult& item = result.items[*itemIt];
        const std::pair<std::wstring, std::wstring> pair{start.accountId, start.eventId};
        // The first failure of this event has already stopped the outputs that share it.
        if (failedPairs.contains(pair))
        {
            continue;
        }
        // With two outputs on one event the platform is asked once, and the second output takes
        // over the confirmed summary.
        if (const auto known = confirmedEvents.find(pair); known != confirmedEvents.end())
        {
            start.prepared.event = known->second;
            item.message = L"The service confirmed this broadcast is live.";
            RecordOutputStartOutcome(family, item, true);
            continue;
        }
        // Recorded before the call, because rollBack has to complete the event even if the call
        // fails halfway.
        activationAttempted.insert(pair);
        std::optional<Output::OutputResult> kept;
        auto lastPoll = std::chrono::steady_clock::time_point{};
        // Handed to the platform call, which can ask it whether to give up. It answers yes after a
        // cancel or once the local output has failed, as waiting for a dead stream would be
        // pointless. The session states are read at most every 100 ms, however often it is asked.
        const auto abort = [&]
        {
            if (canceled())
            {
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (!kept && now - lastPoll >= std::chrono::milliseconds(100))
            {
                lastPoll = now;
                (void)poll();
                // poll settles the outputs without an event in the meantime. This output is not
                // among them, so its own state is looked at separately.
                kept = StartupOutputFailure(outputCoordinator->ReadStates(), id);
            }
            return kept.has_value();
        };
        Core::Security::BroadcastEventSummary summary;
        RuntimeResult activated = CoreResultToRuntimeStatus(coreSession->ActivateBroadcastEvent(
            start.accountId, start.eventId, start.prepared.streamTarget.providerStreamId, summary, abort,
            start.request.title));
        if (start.eventId.empty())
        {
            start.eventId = summary.eventId;
        }
        if (!kept)
        {
            // One more look after the call, because the output may have failed since the last
            // check or the call may never have asked.
            kept = StartupOutputFailure(outputCoordinator->ReadStates(), id);
        }
        if (kept)
        {
            // The failure of the local output overrides the answer of the platform: an event
            // reported live without a stream behind it is not a success.
            activated = OutputResultToRuntimeStatus(*kept);
            if (activated.Succeeded())
            {
                // Guards against a failure whose code maps to success, which would otherwise be
                // taken as a confirmation below.
                activated = MakeResult(RuntimeCode::Failed, kept->message);
            }
        }
        if (activated.Succeeded())
        {
            confirmed.insert(pair);
            confirmedEvents[pair] = summary;
            start.prepared.event = summary;
            item.message = L"The service confirmed this broadcast is live.";
            RecordOutputStartOutcome(family, item, true);
            continue;
        }
        failedPairs.insert(pair);
        const std::wstring message = FollowedBy(
            L"The service did not confirm that the broadcast is live. The local stream was stopped.", activated);
        std::lock_guard relock(outputMutex);
        // All started outputs of the event are stopped, not only the one being looked at, since
        // they feed a broadcast that nobody can see.
        for (const auto& [otherId, other] : remote)
        {
            if (other.accountId != pair.first || other.eventId != pair.second)
            {
                continue;
            }
            for (std::size_t index : started)
            {
                OutputFamilyStartItemResult& stoppedItem = result.items[index];
                if (stoppedItem.runtimeSessionId != otherId || (stoppedItem.flags & kOutputStartItemStarted) == 0)
                {
                    continue;
                }
                const RuntimeResult stopped = OutputResultToRuntimeStatus(
                    outputCoordinator->StopSession(otherId, std::chrono::milliseconds(request.stopTimeoutMs), 0));
                // The second flag tells the host that the output did run and was taken down again,
                // which differs from one that never started.
                stoppedItem.flags =
                    (stoppedItem.flags & ~kOutputStartItemStarted) | kOutputStartItemStoppedAfterFailure;
                stoppedItem.status = static_cast<std::uint32_t>(activated.code);
                // A failed stop gets a different text, because that output may still be running
                // and a retry is not the right advice.
                stoppedItem.message =
                    stopped.Succeeded()
                        ? message + L" You can retry this destination from Broadcasts."
                        : std::wstring(
                              L"The service did not confirm this broadcast is live, and this output needs attention.");
                RecordOutputStartOutcome(family, stoppedItem, false);
            }
        }
    }
    // Waits until the outputs without an event are settled. A cancel ends the wait early; the next
    // poll then stops what is still open and empties the set, which ends the loop.
    while (poll())
    {
        // The flags are read directly because outputControlMutex is already held for the wait.
        std::unique_lock controls(outputControlMutex);
        outputControlCondition.wait_for(
            controls, std::chrono::milliseconds(100),
            [&] { return outputControlWorkerStopping || outputFamilyControls[family].cancelRequested; });
    }
    // A broadcast that went live begins the platform chat broadcast; a chat that cannot
    // begin is only told, the outputs keep running.
    std::wstring chatAddendum;
    if (family == 1 && std::any_of(result.items.begin(), result.items.end(), [](const OutputFamilyStartItemResult& item)
                                   { return (item.flags & kOutputStartItemStarted) != 0; }))
    {
        // Called without outputMutex, and once per start, however many outputs went live.
        if (const RuntimeResult chat = BeginPlatformChatBroadcastForOutputs(*this); chat.Failed())
        {
            chatAddendum = L" " + (chat.message.empty()
                                       ? std::wstring(L"Platform Chat is unavailable, but live outputs were left running.")
                                       : chat.message);
        }
    }
    lock.lock();
    // Outputs that started but failed later have lost their flag and are dropped, so the steps
    // below see only those that are still up.
    std::erase_if(started,
                  [&](std::size_t index) { return (result.items[index].flags & kOutputStartItemStarted) == 0; });

    // The bindings of running outputs carry the event confirmed live.
    for (std::size_t index : started)
    {
        const auto start = remote.find(result.items[index].runtimeSessionId);
        if (start == remote.end() || !confirmed.contains({start->second.accountId, start->second.eventId}))
        {
            continue;
        }
        if (const auto binding = outputProfileBindings.find(start->first); binding != outputProfileBindings.end())
        {
            Core::Security::BroadcastEventSummary event = start->second.prepared.event;
            // The summary from the platform may come without an id. The known one is put in, since
            // a binding without an event id would keep the later stop from ending the event.
            if (event.eventId.empty())
            {
                event.eventId = start->second.eventId;
            }
            binding->second.profile = WithSelectedBroadcastEvent(binding->second.profile, event);
        }
    }
    lock.unlock();
    // Comes after all confirmations, because it treats each event not confirmed by now as unused.
    // The platform calls need the lock released.
    const bool cleanedUp = rollBack();
    // The recordings just started begin their mark sessions; a marking failure leaves
    // the live outputs running and is only told.
    if (!started.empty())
    {
        // Taken again only for this call, whose name marks it as one that expects the lock to be
        // held.
        const std::lock_guard outputs(outputMutex);
        if (SynchronizeOutputMarkingLocked().Failed())
        {
            addendum = L" Output marking is unavailable, but live outputs were left running.";
        }
    }
    // Saved details used for a started broadcast are cleared unless kept for the next.
    std::set<std::wstring> completedDefaults;
    const auto running = [&](const std::wstring& profileId)
    {
        return std::any_of(started.begin(), started.end(),
                           [&](std::size_t index) { return result.items[index].profileId == profileId; });
    };
    for (const auto& [id, start] : remote)
    {
        // Details are cleared only for a newly made broadcast, mode 1, that was confirmed and
        // still has a running output. After a failure they remain for the retry. The set keeps a
        // profile with several outputs from being cleared twice.
        if (start.request.mode != 1 || !confirmed.contains({start.accountId, start.eventId}) ||
            !running(start.profileId) || !completedDefaults.insert(start.profileId).second)
        {
            continue;
        }
        if (coreSession->CompleteBroadcastCreateDefaults(start.profileId, start.request.rememberForNext).Failed())
        {
            savedDetailsNeedReview = true;
            for (OutputFamilyStartItemResult& item : result.items)
            {
                if (item.profileId == start.profileId)
                {
                    item.message += L" Saved details could not be cleared; review them before the next start.";
                }
            }
        }
    }
    // The same clean-up for accounts that have a stream target but no event. There is no platform
    // confirmation to ask for, so a running output is enough.
    for (const Candidate& candidate : candidates)
    {
        if (candidate.account == nullptr || !RequiresProviderPreparedBroadcastTarget(candidate.account->subtype) ||
            UsesRemoteBroadcastEvent(candidate.account->subtype) || !running(candidate.profile->id) ||
            !completedDefaults.insert(candidate.profile->id).second)
        {
            continue;
        }
        const OutputFamilyBroadcastDetails* given = detailsFor(candidate.profile->id);
        const Core::BroadcastCreateDefaultsRecord* saved = defaultsFor(candidate.profile->id);
        // The choice sent with this start wins over the stored one; with neither, the details are
        // not kept.
        const bool keep = given != nullptr ? given->rememberForNext : saved != nullptr && saved->rememberForNext;
        if (coreSession->CompleteBroadcastCreateDefaults(candidate.profile->id, keep).Failed())
        {
            savedDetailsNeedReview = true;
        }
    }
    lock.lock();

    // Counts only outputs started by this call. The running count below also includes those that
    // were on air before: two new ones beside an old one give startedCount 2 and a running count
    // of 3.
    result.startedCount = static_cast<std::uint32_t>(started.size());
    std::size_t runningCount = 0;
    std::size_t failed = 0;
    for (const OutputFamilyStartItemResult& item : result.items)
    {
        // An item is running, failed or canceled, and status 6 belongs to neither count.
        if ((item.flags & kOutputStartItemStarted) != 0)
        {
            ++runningCount;
        }
        else if (item.status != 6)
        {
            ++failed;
        }
    }
    // One failed output is enough to make ready false, even when others are live; the host tells
    // the cases apart by the count and the items.
    result.ready = failed == 0 && runningCount > 0;
    // A cancel decides the text even if some outputs had gone live before it; the items show which
    // ones.
    if (canceled())
    {
        result.message = UiMessage(L"native.output.startupCanceled.ApplicationSession.context3");
    }
    else if (runningCount > 0 && failed > 0)
    {
        result.message = std::to_wstring(runningCount) +
                         (runningCount == 1 ? L" output is live. " : L" outputs are live. ") + std::to_wstring(failed) +
                         (failed == 1 ? L" output could not start and can be retried from Broadcasts."
                                      : L" outputs could not start and can be retried from Broadcasts.");
    }
    else if (runningCount > 0)
    {
        // The text that speaks of confirmation is used when at least one platform event was
        // confirmed in this start.
        result.message = UiMessage(confirmed.empty() ? L"native.output.family.allStarted"
                                                     : L"native.output.family.allStartedConfirmed");
    }
    else
    {
        result.message = UiMessage(L"native.output.family.noneStarted");
    }
    // These notes are added to whichever text was chosen, so a leftover event or a missing chat is
    // told even when the start itself went well.
    if (savedDetailsNeedReview)
    {
        result.message += L" Some saved details need review before the next start.";
    }
    if (!cleanedUp)
    {
        result.message += L" An unused provider broadcast needs attention in the connected service.";
    }
    result.message += addendum;
    result.message += chatAddendum;
    // A success status even when no output started, since each item carries its own reason. The
    // phase guard runs on this return and closes the phase.
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
