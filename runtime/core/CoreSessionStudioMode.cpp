// The core session's program and preview scenes and studio mode: the scene selection
// edits, turning studio mode on and off with its enabled setting, the option settings,
// every step of a studio transition and the two studio reads.

#include "runtime/core/CoreSession.h"

#include <utility>

namespace Orvex::Native::Core
{

namespace
{

// Each operation names its own refusal here. Methods that take the lock themselves return
// `Result()` of it when the session is not open, while the scene selection edits hand it to
// `RunDomainEdit`.
constexpr NotOpenRefusal kPreviewScene{EditSubject::PreviewScene, EditVerb::BeChanged};
constexpr NotOpenRefusal kProgramScene{EditSubject::ProgramScene, EditVerb::BeChanged};
constexpr NotOpenRefusal kPreviewProgramScenes{EditSubject::PreviewProgramScenes, EditVerb::BeChanged};
constexpr NotOpenRefusal kEnable{EditSubject::StudioMode, EditVerb::BeEnabled};
constexpr NotOpenRefusal kDisable{EditSubject::StudioMode, EditVerb::BeDisabled};
constexpr NotOpenRefusal kConfigure{EditSubject::StudioModeTransition, EditVerb::BeConfigured};
constexpr NotOpenRefusal kOptions{EditSubject::StudioModeOptions, EditVerb::BeChanged};
constexpr NotOpenRefusal kStart{EditSubject::StudioModeTransition, EditVerb::Start};
constexpr NotOpenRefusal kTBarChange{EditSubject::StudioModeTBar, EditVerb::Change};
constexpr NotOpenRefusal kTransitionChange{EditSubject::StudioModeTransition, EditVerb::Change};
constexpr NotOpenRefusal kTBarRelease{EditSubject::StudioModeTBar, EditVerb::Release};
constexpr NotOpenRefusal kTBarCancel{EditSubject::StudioModeTBar, EditVerb::Cancel};
constexpr NotOpenRefusal kTransitionCancel{EditSubject::StudioModeTransition, EditVerb::Cancel};
constexpr NotOpenRefusal kTransitionComplete{EditSubject::StudioModeTransition, EditVerb::Complete};

// The enabled flag has two keys and `UsesFloatingAppearance()` picks one per call, so switching
// studio mode in one appearance leaves the other's stored flag alone. The option keys below have
// no such pair and are shared.
constexpr const wchar_t* kStudioModeEnabledSetting = L"studioMode.enabled";
constexpr const wchar_t* kFloatingStudioModeEnabledSetting = L"studioMode.floating.enabled";
constexpr const wchar_t* kStudioModeAutoTransitionEnabledSetting = L"studioMode.autoTransitionEnabled";
constexpr const wchar_t* kStudioModeDuplicateSceneSetting = L"studioMode.duplicateScene";
constexpr const wchar_t* kStudioModeDuplicateSourcesSetting = L"studioMode.duplicateSources";
constexpr const wchar_t* kStudioModeSwapPreviewProgramScenesSetting =
    L"studioMode.swapPreviewProgramScenesAfterTransition";

} // namespace

// ---- Preview and program scenes ----------------------------------------------------------

CoreResult CoreSession::SetPreviewScene(std::wstring_view scene)
{
    return RunDomainEdit(
        kPreviewScene,
        [&](WorkspaceSession& workspace) {
            // An open scene edit is cancelled before the preview scene moves. When the cancel
            // fails its result is returned and the preview selection is not attempted.
            CoreResult cancelled = CancelActiveSceneEditTransaction(sceneEdit_);
            return cancelled.Failed() ? cancelled : workspace.SetPreviewScene(scene);
        },
        DomainMutationScope::SceneSelection);
}

CoreResult CoreSession::SetProgramScene(std::wstring_view scene)
{
    // Changing only the program scene leaves a scene edit in progress alone, unlike the two edits
    // that set the preview.
    return RunDomainEdit(
        kProgramScene, [&](WorkspaceSession& workspace) { return workspace.SetProgramScene(scene); },
        DomainMutationScope::SceneSelection);
}

CoreResult CoreSession::SetPreviewProgramScenes(std::wstring_view preview, std::wstring_view program)
{
    return RunDomainEdit(
        kPreviewProgramScenes,
        [&](WorkspaceSession& workspace) {
            // The pair sets the preview as well, so the scene edit is cancelled here too, even if
            // only the program scene differs from the current selection.
            CoreResult cancelled = CancelActiveSceneEditTransaction(sceneEdit_);
            return cancelled.Failed() ? cancelled : workspace.SetPreviewProgramScenes(preview, program);
        },
        DomainMutationScope::SceneSelection);
}

// ---- Studio mode on and off ------------------------------------------------------------------

CoreResult CoreSession::EnableStudioMode()
{
    // The lock is held until the method returns, so the observer at the end is also called under
    // `sessionMutex_`.
    std::lock_guard lock(sessionMutex_);
    const wchar_t* key = UsesFloatingAppearance() ? kFloatingStudioModeEnabledSetting : kStudioModeEnabledSetting;
    if (!IsOpen())
    {
        return kEnable.Result();
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    // Read before the draft is written, since afterwards the old value could not be told. A key
    // that was never stored counts as off here.
    const bool wasEnabled = ReadBooleanSettingOrDefault(settings_, key, false);
    // The transition goes first because it can refuse: a failure at this point returns with the
    // settings still untouched.
    CoreResult result = studioTransition_.EnableStudioMode(snapshot);
    if (result.Failed())
    {
        return result;
    }
    result = settings_.SetDraftValue(key, SettingValue::Boolean(true));
    if (result.Succeeded())
    {
        result = settings_.Commit(persistence_);
    }
    if (result.Failed())
    {
        // A failed draft or commit puts the draft back without a second commit and turns studio
        // mode off. The completion lands in `scratch` and is not applied, so this path leaves the
        // scene selection as it is, and the caller gets the settings error.
        settings_.SetDraftValue(key, SettingValue::Boolean(wasEnabled));
        StudioTransitionCompletion scratch;
        studioTransition_.DisableStudioMode(snapshot, scratch);
        return result;
    }
    if (studioModeObserver_)
    {
        // The observer gets the flag as read back from the transition, not a constant, and is
        // reached only after the commit succeeded.
        studioModeObserver_(studioTransition_.Snapshot(workspace_.Snapshot()).enabled, false);
    }
    return CoreOk();
}

CoreResult CoreSession::DisableStudioMode()
{
    std::lock_guard lock(sessionMutex_);
    const wchar_t* key = UsesFloatingAppearance() ? kFloatingStudioModeEnabledSetting : kStudioModeEnabledSetting;
    if (!IsOpen())
    {
        return kDisable.Result();
    }
    // Taken before studio mode ends: `ApplyStudioTransitionCompletion` needs the state from before
    // the step along with the completion.
    const DomainSnapshot snapshot = workspace_.Snapshot();
    StudioTransitionCompletion completion;
    CoreResult result = studioTransition_.DisableStudioMode(snapshot, completion);
    if (result.Failed())
    {
        return result;
    }
    // The order is transition off, scene result applied, setting saved. Saving the setting last
    // means a failed apply has no setting to undo, only studio mode to turn back on.
    result = ApplyStudioTransitionCompletion(snapshot, completion);
    if (result.Failed())
    {
        studioTransition_.EnableStudioMode(workspace_.Snapshot());
        return result;
    }
    // The default is true here and false in `EnableStudioMode`, because each call assumes the
    // state it is leaving. With no stored key, a failed commit here puts the draft to true, and
    // there to false.
    const bool wasEnabled = ReadBooleanSettingOrDefault(settings_, key, true);
    result = settings_.SetDraftValue(key, SettingValue::Boolean(false));
    if (result.Succeeded())
    {
        result = settings_.Commit(persistence_);
    }
    if (result.Failed())
    {
        // The scene selection just committed stays; only studio mode comes back.
        settings_.SetDraftValue(key, SettingValue::Boolean(wasEnabled));
        // A fresh snapshot is needed, since applying the completion may have changed the scenes
        // since `snapshot` was taken.
        studioTransition_.EnableStudioMode(workspace_.Snapshot());
        return result;
    }
    if (studioModeObserver_)
    {
        studioModeObserver_(studioTransition_.Snapshot(workspace_.Snapshot()).enabled, false);
    }
    return CoreOk();
}

// ---- Options -------------------------------------------------------------------------------------

CoreResult CoreSession::ConfigureStudioTransition(StudioTransitionKind kind, std::uint32_t durationMilliseconds)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kConfigure.Result();
    }
    // The kind and duration go to `studioTransition_` only; unlike the options below, this method
    // does not write them to the settings.
    return studioTransition_.ConfigureSelectedTransition(kind, durationMilliseconds);
}

CoreResult CoreSession::SetStudioModeOptions(bool autoTransition, bool duplicateScene, bool duplicateSources,
                                             bool swapScenes)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kOptions.Result();
    }
    // All four old values are collected before anything changes, so a failed read can return at
    // once and the rollback below has a complete set.
    SettingValue oldAuto;
    SettingValue oldSwap;
    SettingValue oldScene;
    SettingValue oldSources;
    const std::pair<const wchar_t*, SettingValue*> reads[] = {
        {kStudioModeAutoTransitionEnabledSetting, &oldAuto},
        {kStudioModeSwapPreviewProgramScenesSetting, &oldSwap},
        {kStudioModeDuplicateSceneSetting, &oldScene},
        {kStudioModeDuplicateSourcesSetting, &oldSources},
    };
    for (const auto& [key, value] : reads)
    {
        CoreResult read = settings_.GetValue(key, *value);
        if (read.Failed())
        {
            return read;
        }
    }
    // Only the two duplicate options are known to `studioTransition_`. Auto transition and swap
    // exist just as settings in this method, which is why the rollback calls `ConfigureOptions`
    // with two values but rewrites four drafts.
    CoreResult result = studioTransition_.ConfigureOptions(workspace_.Snapshot(), duplicateScene, duplicateSources);
    if (result.Failed())
    {
        return result;
    }
    const std::pair<const wchar_t*, bool> drafts[] = {
        {kStudioModeAutoTransitionEnabledSetting, autoTransition},
        {kStudioModeDuplicateSceneSetting, duplicateScene},
        {kStudioModeDuplicateSourcesSetting, duplicateSources},
        {kStudioModeSwapPreviewProgramScenesSetting, swapScenes},
    };
    // The loop stops at the first draft that fails, and the commit is then skipped. If the third
    // one fails, two drafts already hold new values and the fourth is untouched.
    for (const auto& [key, value] : drafts)
    {
        result = settings_.SetDraftValue(key, SettingValue::Boolean(value));
        if (result.Failed())
        {
            break;
        }
    }
    if (result.Succeeded())
    {
        result = settings_.Commit(persistence_);
    }
    if (result.Failed())
    {
        // All four drafts are rewritten however far the loop came; for one that was not reached
        // this just sets the value it already had. The results are ignored so that the caller sees
        // the first failure.
        settings_.SetDraftValue(kStudioModeAutoTransitionEnabledSetting, oldAuto);
        settings_.SetDraftValue(kStudioModeDuplicateSceneSetting, oldScene);
        settings_.SetDraftValue(kStudioModeDuplicateSourcesSetting, oldSources);
        settings_.SetDraftValue(kStudioModeSwapPreviewProgramScenesSetting, oldSwap);
        studioTransition_.ConfigureOptions(workspace_.Snapshot(), oldScene.booleanValue, oldSources.booleanValue);
        return result;
    }
    return CoreOk();
}

// ---- Transition steps ----------------------------------------------------------------------------

CoreResult CoreSession::StartStudioTransition(StudioTransitionKind kind, std::uint32_t durationMilliseconds,
                                              bool manual, double initialProgress)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kStart.Result();
    }
    // Snapshot, step and apply happen under one lock, so the completion is applied against the
    // same state the transition started from. The other steps that can change scenes follow this
    // pattern.
    const DomainSnapshot snapshot = workspace_.Snapshot();
    StudioTransitionCompletion completion;
    // Starting has a completion output as well, so a successful start goes through the same apply
    // step as a release, a cancel or a complete.
    CoreResult result =
        studioTransition_.StartTransition(snapshot, kind, durationMilliseconds, manual, initialProgress, completion);
    return result.Failed() ? result : ApplyStudioTransitionCompletion(snapshot, completion);
}

CoreResult CoreSession::SetStudioTransitionTBarPosition(double position)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTBarChange.Result();
    }
    // Moving the T-bar changes progress only. No completion comes back, so nothing is applied to
    // the workspace until the release.
    return studioTransition_.SetManualProgress(position);
}

CoreResult CoreSession::SetStudioTransitionAutoProgress(double progress)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTransitionChange.Result();
    }
    // The automatic counterpart of the T-bar position: progress alone, with no completion and no
    // scene change here.
    return studioTransition_.SetAutomaticProgress(progress);
}

CoreResult CoreSession::ReleaseStudioTransitionTBar()
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTBarRelease.Result();
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    StudioTransitionCompletion completion;
    // `ReleaseManual` reports its outcome through `completion`, and this method does not look into
    // it: whatever it holds is passed on.
    CoreResult result = studioTransition_.ReleaseManual(completion);
    return result.Failed() ? result : ApplyStudioTransitionCompletion(snapshot, completion);
}

CoreResult CoreSession::CancelStudioTransitionTBar()
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTBarCancel.Result();
    }
    // The completion is required by the call but dropped on purpose: cancelling the T-bar leaves
    // the workspace's scenes alone, whereas `CancelStudioTransition` applies what it gets.
    StudioTransitionCompletion dropped;
    return studioTransition_.CancelManual(dropped);
}

CoreResult CoreSession::CancelStudioTransition()
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTransitionCancel.Result();
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    StudioTransitionCompletion completion;
    // Here the completion of a cancel does count and is applied to the workspace, in contrast to
    // the T-bar cancel above.
    CoreResult result = studioTransition_.CancelActive(completion);
    return result.Failed() ? result : ApplyStudioTransitionCompletion(snapshot, completion);
}

CoreResult CoreSession::CompleteStudioTransition()
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kTransitionComplete.Result();
    }
    const DomainSnapshot snapshot = workspace_.Snapshot();
    StudioTransitionCompletion completion;
    // Ends the running transition and takes the same route as a release; a failure returns before
    // the workspace is touched.
    CoreResult result = studioTransition_.CompleteActive(completion);
    return result.Failed() ? result : ApplyStudioTransitionCompletion(snapshot, completion);
}

// ---- Reads -----------------------------------------------------------------------------------------

StudioTransitionSnapshot CoreSession::StudioTransitionState() const
{
    std::lock_guard lock(sessionMutex_);
    // The transition supplies the base state, then the four options are overwritten from the
    // settings, which therefore win over what `studioTransition_` holds. There is no open check in
    // this read.
    StudioTransitionSnapshot state = studioTransition_.Snapshot(workspace_.Snapshot());
    state.available = true;
    state.autoTransitionEnabled = ReadBooleanSettingOrDefault(settings_, kStudioModeAutoTransitionEnabledSetting, false);
    state.duplicateScene = ReadBooleanSettingOrDefault(settings_, kStudioModeDuplicateSceneSetting, false);
    state.duplicateSources = ReadBooleanSettingOrDefault(settings_, kStudioModeDuplicateSourcesSetting, false);
    // The one option that defaults to true: with no stored settings the caller sees swap on and
    // the other three off.
    state.swapPreviewProgramScenesAfterTransition =
        ReadBooleanSettingOrDefault(settings_, kStudioModeSwapPreviewProgramScenesSetting, true);
    return state;
}

StudioRenderSnapshot CoreSession::StudioRenderState(const std::set<std::uint32_t>& duplicableSourceTypes) const
{
    // A convenience form that builds a new snapshot for each call. Callers that read repeatedly
    // can keep one object and use `StudioRenderStateInto` instead.
    StudioRenderSnapshot render;
    StudioRenderStateInto(duplicableSourceTypes, render);
    return render;
}

void CoreSession::StudioRenderStateInto(const std::set<std::uint32_t>& duplicableSourceTypes,
                                        StudioRenderSnapshot& render) const
{
    std::lock_guard lock(sessionMutex_);
    // The scenes come from the published state, not from `workspace_`, and the shared pointer
    // keeps that state alive while it is read. The lock is still needed for `studioTransition_`.
    const std::shared_ptr<const DomainSnapshot> published = AcquireDomainState();
    if (!published)
    {
        // The output may be reused between calls, so it is reset here; otherwise the render data
        // of an earlier call would remain.
        render = StudioRenderSnapshot{};
        return;
    }
    studioTransition_.RenderSnapshotInto(*published, duplicableSourceTypes, render);
}

} // namespace Orvex::Native::Core
