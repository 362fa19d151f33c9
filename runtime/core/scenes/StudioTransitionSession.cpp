/*
 * Runs the studio's one transition from the program scene to the preview scene as a small state
 * machine. Operations check their arguments and state before changing anything, so a refused call
 * leaves the session as it was. Starting stores the two scene ids and a progress value. Automatic
 * or manual calls then move that progress, and an end goes through Complete or Cancel, which fill
 * the caller's completion. Beside this the session keeps an optional frozen copy of the workspace,
 * which SynchronizeDomain renews or drops as the live one changes. Changes raise the revision, so
 * callers can tell that a new Snapshot is due.
 */
#include "runtime/core/scenes/StudioTransitionSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// A release this close to either end of the T-Bar counts as that end.
constexpr double kReleaseCancelAtOrBelow = 0.000001;
constexpr double kReleaseCompleteAtOrAbove = 0.999999;

CoreResult Invalid(std::wstring_view key)
{
    return Localization::Failure(CoreErrorCode::InvalidArgument, key);
}

// Written so that NaN fails too: a NaN progress could neither complete nor cancel.
bool IsProgress(double value) noexcept
{
    return value >= 0.0 && value <= 1.0;
}

// Both the scene id and the collection must match, so a scene that exists in another collection
// counts as missing.
bool SceneBelongs(const DomainSnapshot& domain, std::wstring_view sceneId, std::wstring_view collectionId)
{
    return std::any_of(domain.scenes.begin(), domain.scenes.end(), [&](const SceneRecord& scene) {
        return scene.id == sceneId && scene.collection_id == collectionId;
    });
}

// The limits are milliseconds: ten minutes for a Stinger, 30 seconds for Browser and one minute
// for the kinds that fall to the default. An unknown number would also get the default, so callers
// run ValidateTransitionKind first.
std::uint32_t LongestDuration(StudioTransitionKind kind) noexcept
{
    switch (kind)
    {
    case StudioTransitionKind::Cut:
        return 0;
    case StudioTransitionKind::Stinger:
        return 600000;
    case StudioTransitionKind::Browser:
        return 30000;
    default:
        return 60000;
    }
}

} // namespace

std::wstring ActiveLayoutId(const DomainSnapshot& domain, std::wstring_view collectionId)
{
    for (const LayoutRecord& layout : domain.layouts)
    {
        if (layout.is_active && layout.collection_id == collectionId)
        {
            return layout.id;
        }
    }
    return {};
}

CoreResult StudioTransitionSession::ResolvePreviewProgramScenes(const DomainSnapshot& domain, std::wstring& preview,
                                                                std::wstring& program) const
{
    // Cleared before any check, so each failure leaves both ids empty. Snapshot relies on this
    // when it ignores the result.
    preview.clear();
    program.clear();
    const CollectionRecord* collection = FindActiveCollection(domain);
    if (collection == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.6d30c8777c6bda84");
    }
    if (collection->preview_scene_id.empty() || collection->program_scene_id.empty())
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.9a61530efe570a01");
    }
    if (!SceneBelongs(domain, collection->preview_scene_id, collection->id))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.16317b5e705e2a42");
    }
    if (!SceneBelongs(domain, collection->program_scene_id, collection->id))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.StudioTransitionSession.67acab5a5ebb");
    }
    // Written after both scenes have been checked, so a caller does not receive one id without the
    // other.
    preview = collection->preview_scene_id;
    program = collection->program_scene_id;
    return CoreOk();
}

CoreResult StudioTransitionSession::EnableStudioMode(const DomainSnapshot& domain)
{
    // The functionality level decides before the scenes are looked at.
    const CollectionRecord* collection = FindActiveCollection(domain);
    // Without an active collection this test is passed over, and ResolvePreviewProgramScenes below
    // reports the missing collection.
    if (collection != nullptr && collection->functionality_level == kNormalFunctionalityLevel)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"collection.functionality.studioUnavailable");
    }
    std::wstring preview;
    std::wstring program;
    CoreResult resolved = ResolvePreviewProgramScenes(domain, preview, program);
    if (resolved.Failed())
    {
        return resolved;
    }
    enabled = true;
    // Enabling again while a transition runs ends it at progress 0 without a completion.
    EndTransition(0.0);
    // ConfigureOptions accepts the option while studio mode is off, but takes no copy then. The
    // first capture for it happens here.
    if (duplicateScene)
    {
        CaptureProgramSnapshot(domain);
    }
    else
    {
        ClearProgramSnapshot();
    }
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::DisableStudioMode(const DomainSnapshot& domain,
                                                      StudioTransitionCompletion& completion)
{
    completion = {};
    std::wstring preview;
    std::wstring program;
    CoreResult resolved = ResolvePreviewProgramScenes(domain, preview, program);
    // If either scene cannot be resolved, studio mode stays on and the completion stays empty.
    if (resolved.Failed())
    {
        return resolved;
    }
    enabled = false;
    EndTransition(0.0);
    ClearProgramSnapshot();
    // The caller is told to put the program scene on, but neither completed nor cancelled is set,
    // because leaving studio mode is not the end of a transition.
    completion.applyScenes = true;
    completion.programSceneId = program;
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::ConfigureOptions(const DomainSnapshot& domain, bool newDuplicateScene,
                                                     bool newDuplicateSources)
{
    if (newDuplicateSources && !newDuplicateScene)
    {
        return Invalid(L"native.bdbb68334c1dd313");
    }
    const bool unchanged = newDuplicateScene == duplicateScene && newDuplicateSources == duplicateSources;
    // Repeating the current options is accepted during a transition; a real change is refused,
    // since it would replace or drop the frozen program halfway through.
    if (active && !unchanged)
    {
        return Invalid(L"native.9461fccf553c05c1");
    }
    // Returns before the capture, so repeating the same options neither raises the revision nor
    // gives the frozen copy a new generation.
    if (unchanged)
    {
        return CoreOk();
    }
    duplicateScene = newDuplicateScene;
    duplicateSources = newDuplicateSources;
    // A change of duplicateSources alone also lands here and takes a fresh copy. With studio mode
    // off the options are just remembered.
    if (enabled && duplicateScene)
    {
        CaptureProgramSnapshot(domain);
    }
    else
    {
        ClearProgramSnapshot();
    }
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::ValidateTransitionKind(StudioTransitionKind kind) const
{
    // An enum can hold any number cast to it, so the range is checked: 0 and 11 fail, 1 to 10
    // pass. This relies on the kinds being numbered without gaps, and a kind added after Browser
    // needs a new upper bound here.
    const auto value = static_cast<std::int32_t>(kind);
    if (value < static_cast<std::int32_t>(StudioTransitionKind::Cut) ||
        value > static_cast<std::int32_t>(StudioTransitionKind::Browser))
    {
        return Invalid(L"native.66a37cc60a8712e2");
    }
    return CoreOk();
}

CoreResult StudioTransitionSession::ValidateDuration(StudioTransitionKind kind,
                                                     std::uint32_t durationMilliseconds) const
{
    // The limit for a Cut is 0 anyway; testing it first gives the caller a message of its own.
    if (kind == StudioTransitionKind::Cut && durationMilliseconds != 0)
    {
        return Invalid(L"native.092beb0e405fa1b7");
    }
    // The limit itself is allowed: a Fade of 60000 passes and one of 60001 fails. Zero passes for
    // every kind.
    if (durationMilliseconds > LongestDuration(kind))
    {
        return Invalid(L"native.0a1b728a2c79ec88");
    }
    return CoreOk();
}

CoreResult StudioTransitionSession::ConfigureSelectedTransition(StudioTransitionKind kind,
                                                                std::uint32_t durationMilliseconds)
{
    CoreResult checked = ValidateTransitionKind(kind);
    if (checked.Succeeded())
    {
        checked = ValidateDuration(kind, durationMilliseconds);
    }
    if (checked.Failed())
    {
        return checked;
    }
    // Sets the choice for later and leaves activeKind and activeDurationMilliseconds alone, so a
    // running transition keeps its own values.
    selectedKind = kind;
    selectedDurationMilliseconds = kind == StudioTransitionKind::Cut ? 0 : durationMilliseconds;
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::StartTransition(const DomainSnapshot& domain, StudioTransitionKind kind,
                                                    std::uint32_t durationMilliseconds, bool startManual,
                                                    double startProgress, StudioTransitionCompletion& completion)
{
    completion = {};
    CoreResult checked = ValidateTransitionKind(kind);
    if (checked.Succeeded())
    {
        checked = ValidateDuration(kind, durationMilliseconds);
    }
    if (checked.Failed())
    {
        return checked;
    }
    const bool cut = kind == StudioTransitionKind::Cut;
    // A Cut is finished the moment it starts, so there is no travel for the T-Bar to control.
    if (cut && startManual)
    {
        return Invalid(L"native.05e787617c2534c7");
    }
    if (!IsProgress(startProgress))
    {
        return Invalid(L"native.4a20843c615f20b8");
    }
    std::wstring preview;
    std::wstring program;
    CoreResult resolved = ResolvePreviewProgramScenes(domain, preview, program);
    if (resolved.Failed())
    {
        return resolved;
    }
    const std::uint32_t duration = cut ? 0 : durationMilliseconds;
    // Starting a transition also makes its kind and duration the selected ones.
    selectedKind = activeKind = kind;
    selectedDurationMilliseconds = activeDurationMilliseconds = duration;
    // Raised for each start that passes the checks, Cuts included. A start during a running
    // transition takes its place, and the higher number marks the change.
    ++transitionSequence;
    // The program scene is what viewers leave and the preview is what they arrive at, hence the
    // crossing of the two names.
    fromSceneId = std::move(program);
    toSceneId = std::move(preview);
    progress = cut ? 1.0 : startProgress;
    manual = startManual;
    // A Cut, or a start at progress 1.0, does not become active. It completes within this call,
    // and the completion already carries the scenes to apply. For example, a manual start at 0.4
    // stays active and returns an empty completion.
    if (!cut && progress < 1.0)
    {
        active = true;
        ++revision;
        return CoreOk();
    }
    Complete(completion);
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::SetManualProgress(double newProgress)
{
    if (!active || !manual)
    {
        return Invalid(L"native.78c89f3fdcc1c24e");
    }
    if (!IsProgress(newProgress))
    {
        return Invalid(L"native.StudioTransitionSession.854b103fc05a");
    }
    // Reaching 1.0 does not end the transition, and the value may go down again. ReleaseManual
    // decides the outcome.
    progress = newProgress;
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::SetAutomaticProgress(double newProgress)
{
    if (!active || manual)
    {
        return Invalid(L"native.c9482bbfde33be61");
    }
    if (!IsProgress(newProgress))
    {
        return Invalid(L"native.b4cd993dd0912079");
    }
    // At 1.0 the transition is still active; it needs CompleteActive to end and to yield the
    // completion.
    progress = newProgress;
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::ReleaseManual(StudioTransitionCompletion& completion)
{
    completion = {};
    if (!active || !manual)
    {
        return Invalid(L"native.StudioTransitionSession.c0bd6e6fdf6a");
    }
    // The position at release decides: 0.0000005 cancels, 0.9999995 completes, and 0.5 hands over
    // to the automatic run. After that handover SetManualProgress is refused and
    // SetAutomaticProgress is accepted.
    if (progress <= kReleaseCancelAtOrBelow)
    {
        Cancel(completion);
    }
    else if (progress >= kReleaseCompleteAtOrAbove)
    {
        Complete(completion);
    }
    else
    {
        // Let go mid-way: the transition runs on by itself from where the T-Bar is.
        manual = false;
    }
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::CancelManual(StudioTransitionCompletion& completion)
{
    completion = {};
    if (!active || !manual)
    {
        return Invalid(L"native.StudioTransitionSession.9f0b27e81a26");
    }
    Cancel(completion);
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::CancelActive(StudioTransitionCompletion& completion)
{
    completion = {};
    // Having nothing to cancel counts as success and leaves the revision alone. Unlike
    // CancelManual, this works for both automatic and manual transitions.
    if (!active)
    {
        return CoreOk();
    }
    Cancel(completion);
    ++revision;
    return CoreOk();
}

CoreResult StudioTransitionSession::CompleteActive(StudioTransitionCompletion& completion)
{
    completion = {};
    // Completing demands a running transition, because the completion needs its two scene ids. The
    // progress reached so far does not matter.
    if (!active)
    {
        return Invalid(L"native.6a8bba5bbebd98c3");
    }
    Complete(completion);
    ++revision;
    return CoreOk();
}

void StudioTransitionSession::ClearActive(bool cancelledProgress)
{
    // The remaining progress value shows which way it ended: 0 for cancelled, 1 for finished. The
    // revision rises even when nothing was running.
    EndTransition(cancelledProgress ? 0.0 : 1.0);
    ++revision;
}

void StudioTransitionSession::IncrementRevision()
{
    ++revision;
}

void StudioTransitionSession::CaptureProgramSnapshot(const DomainSnapshot& domain)
{
    const CollectionRecord* collection = FindActiveCollection(domain);
    if (collection == nullptr || collection->program_scene_id.empty() ||
        !SceneBelongs(domain, collection->program_scene_id, collection->id))
    {
        // An outdated copy is dropped rather than kept when the program scene cannot be found.
        ClearProgramSnapshot();
        return;
    }
    // These three ids record what the copy was taken from. SynchronizeDomain compares them with
    // the live workspace to see whether the copy still applies.
    programCollectionId = collection->id;
    programLayoutId = ActiveLayoutId(domain, collection->id);
    programSceneId = collection->program_scene_id;
    programDomain = domain;
    programSnapshotValid = true;
    // ClearProgramSnapshot does not reset this counter, so a later capture gets a higher number
    // than the one before it.
    ++programSnapshotGeneration;
}

void StudioTransitionSession::ClearProgramSnapshot()
{
    programSnapshotValid = false;
    programCollectionId.clear();
    programLayoutId.clear();
    programSceneId.clear();
    // Assigning an empty snapshot removes the copied records too, not just the valid flag.
    programDomain = DomainSnapshot{};
}

void StudioTransitionSession::SynchronizeDomain(const DomainSnapshot& domain, bool recaptureProgram)
{
    const CollectionRecord* collection = FindActiveCollection(domain);
    if (enabled && collection != nullptr && collection->functionality_level == kNormalFunctionalityLevel)
    {
        // The scenes stay as they are: the scratch completion is dropped.
        StudioTransitionCompletion dropped;
        static_cast<void>(DisableStudioMode(domain, dropped));
    }
    // Also reached right after the switch-off above, where it removes the copy of a studio mode
    // that has just ended.
    if (!enabled || !duplicateScene)
    {
        ClearProgramSnapshot();
        return;
    }
    // The null test comes first because the later ones read the collection; with no collection,
    // CaptureProgramSnapshot clears the copy. A different collection, active layout or program
    // scene means that the copy shows the wrong program.
    if (collection == nullptr || recaptureProgram || !programSnapshotValid || collection->id != programCollectionId ||
        ActiveLayoutId(domain, collection->id) != programLayoutId || collection->program_scene_id != programSceneId)
    {
        CaptureProgramSnapshot(domain);
        return;
    }
    const auto frozen = std::find_if(programDomain.collections.begin(), programDomain.collections.end(),
                                     [&](const CollectionRecord& held) { return held.id == programCollectionId; });
    // With the same preview the copy is left alone, so other edits to the live workspace do not
    // reach the frozen program.
    if (frozen == programDomain.collections.end() || frozen->preview_scene_id == collection->preview_scene_id)
    {
        return;
    }
    // A new preview keeps the frozen program; only the spotlight marks of the old one go.
    for (SourceDefinitionRecord& source : programDomain.source_definitions)
    {
        std::erase_if(source.settings,
                      [](const SourceSettingRecord& setting) { return setting.key == L"behavior.spotlight"; });
    }
    // Recording the new preview makes the next call return early above until the preview changes
    // again.
    frozen->preview_scene_id = collection->preview_scene_id;
}

StudioTransitionSnapshot StudioTransitionSession::Snapshot(const DomainSnapshot& domain) const
{
    StudioTransitionSnapshot snapshot;
    snapshot.enabled = enabled;
    snapshot.transitionSequence = transitionSequence;
    snapshot.active = active;
    snapshot.manual = manual;
    snapshot.duplicateScene = duplicateScene;
    snapshot.duplicateSources = duplicateSources;
    snapshot.selectedKind = selectedKind;
    snapshot.activeKind = activeKind;
    snapshot.selectedDurationMilliseconds = selectedDurationMilliseconds;
    snapshot.activeDurationMilliseconds = activeDurationMilliseconds;
    snapshot.progress = progress;
    snapshot.fromSceneId = fromSceneId;
    snapshot.toSceneId = toSceneId;
    snapshot.revision = revision;
    // A failure here just leaves the two scene ids empty; the rest of the snapshot is still valid.
    static_cast<void>(ResolvePreviewProgramScenes(domain, snapshot.previewSceneId, snapshot.programSceneId));
    return snapshot;
}

// The kind, duration and sequence number of the last transition remain readable. The revision is
// left to the callers, which raise it once for the whole operation.
void StudioTransitionSession::EndTransition(double endProgress)
{
    active = false;
    manual = false;
    progress = endProgress;
    fromSceneId.clear();
    toSceneId.clear();
}

void StudioTransitionSession::Complete(StudioTransitionCompletion& completion)
{
    completion.applyScenes = true;
    completion.completed = true;
    // Both ids must be copied before EndTransition clears them.
    completion.programSceneId = toSceneId;
    completion.previousProgramSceneId = fromSceneId;
    EndTransition(1.0);
}

void StudioTransitionSession::Cancel(StudioTransitionCompletion& completion)
{
    // applyScenes stays false, as the callers have reset the completion: the program scene was not
    // switched while the transition ran.
    completion.cancelled = true;
    EndTransition(0.0);
}

} // namespace Orvex::Native::Core
