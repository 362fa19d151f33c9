// Trigger actions become commands of the external command executor: each action kind is
// turned into its command id and payload, transition parameters are checked, and the
// executor's answer becomes the action's status. Also the scheduler the session runs
// while an executor is registered, and the on-demand start of one rule.

#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerExecution.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerReplayObservation.h"
#include "runtime/session/triggers/TriggerScheduler.h"
#include "runtime/session/triggers/TriggerVocabulary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <deque>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Control runs in two directions around the scheduler. Inward, committed domain changes and polled
// playback states reach it as observations; outward, it calls back with an action, which is turned
// into a request and passed through the registered executor's bridge. The scheduler pointer and
// the executor are each copied out under their own mutex before use, and a third mutex keeps polls
// from overlapping. Starting installs the core observers before the scheduler runs; stopping takes
// the scheduler away from the committed state observer first and clears the core observers last.
constexpr wchar_t kActionFailed[] = L"A trigger action could not run. Check its target and settings.";
constexpr std::uint32_t kResultMessageLimit = 511;

RuntimeResult Keyed(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Exact, case-sensitive match. The sound id is let through here although
// BuildTriggerTransitionRequest does not read it; ExecuteTriggerAction picks it up afterwards.
bool AllowedTransitionKey(const std::wstring& key)
{
    for (const wchar_t* allowed :
         {L"kind", L"durationMilliseconds", L"tbarPosition", L"transitionId", L"transitionSoundId", L"flags"})
    {
        if (key == allowed)
        {
            return true;
        }
    }
    return false;
}

// Keeps null apart from empty text: null gives no value, an empty string gives an empty value. A
// conversion failure throws, unlike the parameter readers, which return a result.
std::optional<std::wstring> Wide(const char16_t* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    std::wstring wide;
    if (!Core::Text::TryUtf16ToWide(text, wide))
    {
        throw std::runtime_error("UTF-16 text conversion failed.");
    }
    return wide;
}

// On success the output is replaced, and becomes empty of any value when the reader left the
// pointer null. A failed read leaves it as it was.
RuntimeResult ReadOptionalText(const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                               std::wstring_view key, std::optional<std::wstring>& out)
{
    std::deque<std::u16string> kept;
    const char16_t* text = nullptr;
    RuntimeResult read = ReadOptionalTriggerTextParameter(parameters, key, kept, text);
    if (read.Succeeded())
    {
        // The output gets its own wide copy, so nothing depends on the local deque or the raw
        // pointer after the return.
        out = Wide(text);
    }
    return read;
}

} // namespace

// The first active layout of the collection wins, wherever it stands; otherwise the first one
// listed is taken, and null means the collection has none. With an inactive A followed by an
// active B the result is B; if B were inactive too, it would be A. The result points into the
// snapshot, which has to outlive it.
const Core::LayoutRecord* FindLayoutForCollection(const Core::DomainSnapshot& domain, std::wstring_view collectionId)
{
    const Core::LayoutRecord* first = nullptr;
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        if (layout.collection_id != collectionId)
        {
            continue;
        }
        if (layout.is_active)
        {
            return &layout;
        }
        if (first == nullptr)
        {
            first = &layout;
        }
    }
    return first;
}

// Fills the request step by step, so after a failure it may be half filled and must not be used.
// The domain may be null; then a fade that names a saved transition ends with NotFound, while
// other requests are unaffected.
RuntimeResult BuildTriggerTransitionRequest(const std::wstring& commandId,
                                            const std::vector<Core::TriggerCommandParameterRecord>& parameters,
                                            const Core::DomainSnapshot* domain, const std::wstring& collectionId,
                                            TriggerCommandRequest& request)
{
    // All keys are checked before anything is written, so a misspelt key is refused instead of
    // being silently passed over.
    for (const Core::TriggerCommandParameterRecord& parameter : parameters)
    {
        if (!AllowedTransitionKey(parameter.parameter_key))
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.9f21a5b04b297331");
        }
    }
    // Marks the request as a check only. ExecuteTriggerAction replaces this kind once the
    // parameters have passed.
    request.kind = TriggerPayloadKind::TransitionCheck;
    const bool cut = commandId == L"transition.cut";
    // Defaults depend on the command: a cut starts with kind 1, 0 ms and position 1.0, any other
    // command with kind 2, 300 ms and position 0.0. They must be set first because the optional
    // reads below work on these same fields.
    request.transitionKind = cut ? 1 : 2;
    request.durationMs = cut ? 0 : 300;
    request.position = cut ? 1.0 : 0.0;
    if (RuntimeResult read = ReadOptionalTriggerUInt32Parameter(parameters, L"kind", request.transitionKind);
        read.Failed())
    {
        return read;
    }
    if (RuntimeResult read =
            ReadOptionalTriggerUInt32Parameter(parameters, L"durationMilliseconds", request.durationMs);
        read.Failed())
    {
        return read;
    }
    for (const Core::TriggerCommandParameterRecord& parameter : parameters)
    {
        if (parameter.parameter_key != L"tbarPosition")
        {
            continue;
        }
        // The position may be given as an integer or a double, so an integer 1 becomes 1.0. Any
        // other value kind is refused instead of being converted.
        const auto kind = static_cast<std::uint32_t>(parameter.value.kind);
        if (kind == kTriggerParameterIntegerKind)
        {
            request.position = static_cast<double>(parameter.value.int64Value);
        }
        else if (kind == kTriggerParameterDoubleKind)
        {
            request.position = parameter.value.doubleValue;
        }
        else
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.6687f9f6683e7dda");
        }
        // NaN and infinity can arrive through the double form and are stopped here, before the
        // value reaches the executor.
        if (!std::isfinite(request.position))
        {
            return Keyed(RuntimeCode::InvalidArgument, L"native.325d9fb6a9959f25");
        }
        // The first position parameter decides; a later duplicate is not looked at.
        break;
    }
    if (RuntimeResult read = ReadOptionalText(parameters, L"transitionId", request.transitionId); read.Failed())
    {
        return read;
    }
    // An absent or empty id means a plain fade with the kind read above. A non-empty one has to
    // match an active saved transition of this very collection.
    if (commandId == L"transition.fade" && request.transitionId && !request.transitionId->empty())
    {
        const Core::SavedSceneTransitionRecord* saved = nullptr;
        if (domain != nullptr)
        {
            for (const Core::SavedSceneTransitionRecord& record : domain->saved_scene_transitions)
            {
                if (record.is_active && record.collection_id == collectionId && record.id == *request.transitionId)
                {
                    saved = &record;
                    break;
                }
            }
        }
        if (saved == nullptr)
        {
            return Keyed(RuntimeCode::NotFound, L"automation.triggers.action.fadeTransitionUnavailable");
        }
        // The saved kind overrides the one from the parameters. A saved 7 stays 7, while 0, 11 or
        // a negative number falls back to 2; the range is tested before the cast to unsigned.
        request.transitionKind = saved->transition_kind >= 1 && saved->transition_kind <= 10
                                     ? static_cast<std::uint32_t>(saved->transition_kind)
                                     : 2;
    }
    if (RuntimeResult read = ReadOptionalTriggerUInt32Parameter(parameters, L"flags", request.flags); read.Failed())
    {
        return read;
    }
    return RuntimeOk();
}

// Translates the action kind into a payload and hands it to ExecuteExternalCommand. Targets that
// need the domain are resolved here, so a missing item, scene or collection is reported without
// calling the executor.
RuntimeResult ApplicationSession::ExecuteTriggerAction(const Core::TriggerActionRecord& action)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return Keyed(RuntimeCode::Closing, L"native.ceb5f510baf02570");
    }
    const auto kind = static_cast<TriggerActionKind>(action.action_kind);
    // A preview scene can be set only while the studio transition state is enabled. This is tested
    // before the target scene is used.
    if (kind == TriggerActionKind::SetPreviewScene && !core->StudioTransitionState().enabled)
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.001e210f16bc4de7");
    }
    TriggerCommandRequest request;
    // The id follows from the action kind and is already needed by the transition branch below,
    // which picks its defaults by it.
    request.commandId = std::wstring(TriggerActionCommandId(action.action_kind));
    switch (kind)
    {
    case TriggerActionKind::SwitchScene:
    case TriggerActionKind::SetPreviewScene:
        request.kind = TriggerPayloadKind::Scene;
        request.sceneId = action.target_scene_id;
        break;
    case TriggerActionKind::ShowSource:
    case TriggerActionKind::HideSource:
    case TriggerActionKind::LockSource:
    case TriggerActionKind::UnlockSource:
    {
        // A local snapshot for the whole branch: item, scene and layout are pointers into it, and
        // the request takes over only their ids.
        const Core::DomainSnapshot domain = core->DomainState();
        const Core::SceneItemRecord* item = nullptr;
        for (const Core::SceneItemRecord& candidate : domain.scene_items)
        {
            if (candidate.id == action.target_scene_item_id)
            {
                item = &candidate;
                break;
            }
        }
        if (item == nullptr)
        {
            return Keyed(RuntimeCode::NotFound, L"native.2f4b2bea70c72881");
        }
        // The item names its scene, and the scene names the collection in which the layout is
        // searched, so the lookups have to run in this order.
        const Core::SceneRecord* scene = nullptr;
        for (const Core::SceneRecord& candidate : domain.scenes)
        {
            if (candidate.id == item->scene_id)
            {
                scene = &candidate;
                break;
            }
        }
        if (scene == nullptr)
        {
            return Keyed(RuntimeCode::NotFound, L"native.a07c45172fe296d6");
        }
        const Core::LayoutRecord* layout = FindLayoutForCollection(domain, scene->collection_id);
        // Visibility changes are refused without a layout. Locking and unlocking carry on without
        // one and then leave the layout id untouched.
        const bool visibility = kind == TriggerActionKind::ShowSource || kind == TriggerActionKind::HideSource;
        if (visibility && layout == nullptr)
        {
            return Keyed(RuntimeCode::NotFound, L"native.a3425959dee20e41");
        }
        request.kind = TriggerPayloadKind::SourceState;
        request.sceneId = scene->id;
        if (layout != nullptr)
        {
            request.layoutId = layout->id;
        }
        request.sceneItemId = item->id;
        // One field serves both pairs: 1 for show and lock, 0 for hide and unlock.
        request.state = kind == TriggerActionKind::ShowSource || kind == TriggerActionKind::LockSource ? 1 : 0;
        break;
    }
    case TriggerActionKind::MuteSource:
    case TriggerActionKind::UnmuteSource:
        request.kind = TriggerPayloadKind::Audio;
        // Muting addresses the source definition and not a scene item, so no domain lookup is made
        // and an unknown id is left for the executor to judge.
        request.sourceId = action.target_source_definition_id;
        request.mute = kind == TriggerActionKind::MuteSource;
        break;
    case TriggerActionKind::StartAutoSwitcher:
        request.kind = TriggerPayloadKind::AutoSwitcher;
        request.autoSwitcherId = action.target_auto_switcher_id;
        break;
    case TriggerActionKind::StopAutoSwitcher:
        // Stopping carries no target; the command id alone says what to do.
        request.kind = TriggerPayloadKind::None;
        break;
    case TriggerActionKind::CutTransition:
    case TriggerActionKind::FadeTransition:
    {
        // The shared pointer must live through the branch because both the active collection and
        // the raw pointer given to the builder depend on it. A null snapshot leaves no active
        // collection, so the builder is not reached with null from here.
        const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
        const Core::CollectionRecord* active = nullptr;
        if (domain)
        {
            for (const Core::CollectionRecord& collection : domain->collections)
            {
                if (collection.is_active)
                {
                    active = &collection;
                    break;
                }
            }
        }
        if (active == nullptr)
        {
            return Keyed(RuntimeCode::NotFound,
                         L"automation.triggers.action.unavailable.ApplicationSession.ExecuteTriggerAction");
        }
        if (RuntimeResult built = BuildTriggerTransitionRequest(request.commandId, action.command_parameters,
                                                                domain.get(), active->id, request);
            built.Failed())
        {
            return built;
        }
        // Read separately because the builder accepts this key without storing it.
        if (RuntimeResult read =
                ReadOptionalText(action.command_parameters, L"transitionSoundId", request.transitionSoundId);
            read.Failed())
        {
            return read;
        }
        // Has to come after the builder, which set the kind to a mere check; in the other order
        // the transition would be sent as a check.
        request.kind = TriggerPayloadKind::Transition;
        request.collectionId = active->id;
        request.actionId = action.id;
        break;
    }
    case TriggerActionKind::RunCommand:
        request.kind = TriggerPayloadKind::Command;
        // Replaces the id derived from the action kind with the one stored in the action. If that
        // is empty, ExecuteExternalCommand refuses the request.
        request.commandId = action.command_id;
        request.parametersJson = TriggerParameterJson(action.command_parameters);
        break;
    default:
        return Keyed(RuntimeCode::InvalidArgument, L"native.6771d2bcca5b18d7");
    }
    return ExecuteExternalCommand(request);
}

// Checks the request, takes a copy of the registered executor and turns its answer into a result.
// The lifecycle mutex covers only the shutdown test and the copy; the bridge is called without it,
// so a slow command does not hold up others that need the mutex, and a command may enter this
// method again.
RuntimeResult ApplicationSession::ExecuteExternalCommand(const TriggerCommandRequest& request)
{
    if (request.commandId.empty())
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.595dc85f419293a1");
    }
    ExternalCommandExecutor registered;
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return MakeResult(RuntimeCode::Closing, L"Runtime is shutting down.");
        }
        registered = executor;
    }
    // Registration counts as complete only with both the callback and the bridge, although this
    // method calls the bridge alone.
    if (registered.callback == nullptr || !registered.bridge)
    {
        return Keyed(RuntimeCode::InvalidArgument, L"native.a6ee4005ad8b9aa7");
    }
    const TriggerCommandResponse response = registered.bridge(request);
    // Without an answer the response code means nothing, so this is tested before the code is
    // read.
    if (!response.answered)
    {
        return MakeResult(RuntimeCode::Failed,
                          L"Automation CommandRegistry returned an invalid external command result.");
    }
    RuntimeResult result;
    result.code = static_cast<RuntimeCode>(response.code);
    // On success any message in the response is dropped; text is passed on only with another code.
    if (result.code == RuntimeCode::Success)
    {
        return RuntimeOk();
    }
    return MakeResult(result.code,
                      response.message.empty()
                          ? std::wstring(L"Automation CommandRegistry executed the trigger command action.")
                          : response.message);
}

// Asks the scheduler for one rule by id and name. An empty answer counts as accepted; any other
// text is passed on as the message of an InvalidArgument result.
RuntimeResult ApplicationSession::ExecuteTrigger(const std::wstring& ruleId, const std::wstring& ruleName)
{
    const std::shared_ptr<Triggers::TriggerScheduler> scheduler = TriggerSchedulerInstance();
    if (!scheduler)
    {
        return MakeResult(RuntimeCode::NotFound, L"Trigger service is not ready.");
    }
    const std::wstring answer = scheduler->Request(ruleId, ruleName);
    if (answer.empty())
    {
        return MakeResult(RuntimeCode::Success, UiMessage(L"native.282121ecc087e294"));
    }
    return MakeResult(RuntimeCode::InvalidArgument, answer);
}

// The caller gets its own reference, so the scheduler stays alive during use while the mutex is
// already free again.
std::shared_ptr<Triggers::TriggerScheduler> ApplicationSession::TriggerSchedulerInstance() const
{
    std::lock_guard lock(triggerSchedulerMutex);
    return triggerScheduler;
}

// Brackets a stretch of work with one poll before and one after. The polling mutex is held for the
// whole lifetime of the scope, so no other thread can poll in between. PollTriggerSources locks
// the same mutex again on this thread, which requires it to be recursive.
ApplicationSession::TriggerPollScope::TriggerPollScope(ApplicationSession& session)
    : session_(session), polling_(session.triggerPollingMutex)
{
    session_.PollTriggerSources();
}

// Members are destroyed after this body, so the closing poll still runs under the lock.
// PollTriggerSources lets no exception out, which a destructor relies on.
ApplicationSession::TriggerPollScope::~TriggerPollScope()
{
    session_.PollTriggerSources();
}

// Takes one observation of each watched source and reports it to the scheduler. First the replay
// sources are sorted out, then every watched source is looked up in the catalog, with the replay
// state applied on top where it is needed.
void ApplicationSession::PollTriggerSources()
{
    try
    {
        std::lock_guard polling(triggerPollingMutex);
        const std::shared_ptr<Triggers::TriggerScheduler> scheduler = TriggerSchedulerInstance();
        if (!scheduler || !sourceProviderCatalog)
        {
            return;
        }
        const std::vector<std::wstring> watched = scheduler->WatchedSources();
        // With nothing watched the round ends before the bindings lock is taken and before any
        // playback state is read.
        if (watched.empty())
        {
            return;
        }
        // A replay source shows a replay channel and has no playback of its own: the
        // frame source it names picks the channel.
        std::map<std::wstring, std::wstring> replayFed;
        {
            // The bindings are locked only while the replay sources are collected; providers,
            // replay buffer and scheduler are called after the lock is released.
            std::lock_guard bindings(bindingsMutex);
            for (const std::wstring& id : watched)
            {
                const auto binding = sourceProviderBindings.find(id);
                if (binding == sourceProviderBindings.end() ||
                    (binding->second.sourceType != static_cast<std::uint32_t>(Core::SourceType::Replay) &&
                     binding->second.sourceType != static_cast<std::uint32_t>(Core::SourceType::InstantReplay)))
                {
                    continue;
                }
                // Stays empty if the setting is absent. The source is still entered in the map, so
                // it goes through the replay path with an empty frame source.
                std::wstring frameSource;
                for (const Core::SourceSettingRecord& setting : binding->second.settings)
                {
                    if (setting.key == L"sourceFrameId")
                    {
                        frameSource = setting.value.textValue;
                        break;
                    }
                }
                replayFed.emplace(id, std::move(frameSource));
            }
        }
        // Fetched on the first replay source of a round and then reused. Three replay sources are
        // thus judged from one snapshot, and a round without any does not ask the replay buffer.
        std::optional<Replay::ReplayPlaybackSnapshot> replay;
        for (const std::wstring& id : watched)
        {
            // Starts fresh for each source. If there is no session, or it gives no snapshot, the
            // defaults are still reported, so the scheduler hears about every watched source.
            Triggers::SourceObservation observation;
            Providers::SourceProviderPlaybackSnapshot playback;
            if (const std::shared_ptr<Providers::SourceProviderSession> session = sourceProviderCatalog->FindSession(id);
                session && session->TryGetPlaybackSnapshot(playback))
            {
                observation.available = playback.available;
                observation.state = playback.state;
                observation.looping = playback.loop;
                observation.positionNs = playback.positionNanoseconds;
                observation.durationNs = playback.durationNanoseconds;
            }
            const auto fed = replayFed.find(id);
            if (fed != replayFed.end() && replayBuffer)
            {
                if (!replay)
                {
                    replay = replayBuffer->PlaybackSnapshot();
                }
                // Applied after the provider's own values, so that the replay channel has the last
                // word on the observation.
                Triggers::ObserveReplayChannel(*replay, fed->second, observation);
            }
            scheduler->ObserveSource(id, observation);
        }
    }
    catch (...)
    {
        // A poll that could not finish is taken again 20 ms later.
    }
}

// Creates the scheduler on the first call and reuses it on later ones; the observers are set and
// Start is called each time. Without a core session nothing happens.
void ApplicationSession::StartTriggerScheduler()
{
    if (!coreSession)
    {
        return;
    }
    std::shared_ptr<Triggers::TriggerScheduler> scheduler;
    {
        std::lock_guard lock(triggerSchedulerMutex);
        if (!triggerScheduler)
        {
            // The callbacks run actions, poll and log errors. An action reports empty text for
            // success and one fixed message for any failure, so the exact result code does not
            // reach the scheduler. Two of them capture this session, which must therefore outlive
            // their use.
            triggerScheduler = std::make_shared<Triggers::TriggerScheduler>(
                [this](const Core::TriggerActionRecord& action)
                { return ExecuteTriggerAction(action).Succeeded() ? std::wstring() : std::wstring(kActionFailed); },
                [this] { PollTriggerSources(); },
                [](const std::wstring& text)
                { Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"Triggers", text); });
        }
        scheduler = triggerScheduler;
    }
    // Captures the observer pointer and not the session, unlike the domain observer below, which
    // needs the session's catalog and scheduler.
    coreSession->SetStudioModeObserver([observer = committedStateObserver](bool enabled, bool initial)
                                       { observer->ObserveStudioMode(enabled, initial); });
    coreSession->SetDomainObserver([this](const Core::DomainSnapshot& previous, const Core::DomainSnapshot& current)
                                   { ObserveCommittedDomain(previous, current); });
    // The state is read after the domain observer is in place: a change committed in between is
    // either in this snapshot or reported through the observer. Reading it earlier would leave a
    // gap.
    scheduler->Start(coreSession->DomainState());
    // Comes last, so the committed state observer is handed a scheduler that has already been
    // started.
    committedStateObserver->SetTriggerScheduler(scheduler);
}

// Ends trigger activity but keeps the scheduler object, which a later start takes up again. It may
// run when nothing was started: each part is skipped if its object is absent. Since the method is
// noexcept, an escaping exception would end the process, hence the catch-all.
void ApplicationSession::StopTriggerScheduler() noexcept
{
    try
    {
        // Detached before the stop, so the committed state observer is no longer given this
        // scheduler while it shuts down.
        committedStateObserver->SetTriggerScheduler({});
        if (const std::shared_ptr<Triggers::TriggerScheduler> scheduler = TriggerSchedulerInstance())
        {
            scheduler->Stop();
        }
        if (coreSession)
        {
            coreSession->SetDomainObserver({});
            coreSession->SetStudioModeObserver({});
        }
    }
    catch (...)
    {
    }
}

// Runs for a committed domain change with the state before and after it. The committed state
// observer is served first and also gets the current providers, an empty list if there is no
// catalog; the scheduler follows with the two states alone, and is skipped if none exists.
void ApplicationSession::ObserveCommittedDomain(const Core::DomainSnapshot& previous,
                                                const Core::DomainSnapshot& current)
{
    std::vector<Providers::SourceProviderCatalogEntry> providers;
    if (sourceProviderCatalog)
    {
        providers = sourceProviderCatalog->RegisteredProviders();
    }
    committedStateObserver->ObserveDomain(previous, current, providers);
    if (const std::shared_ptr<Triggers::TriggerScheduler> scheduler = TriggerSchedulerInstance())
    {
        scheduler->ObserveDomain(previous, current);
    }
}

} // namespace Orvex::Native::Runtime
