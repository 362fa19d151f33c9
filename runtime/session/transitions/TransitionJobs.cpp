/*
 * Turns workspace job requests into calls on the application session and Core. The request's
 * fields are generic and change meaning with the job: number72 is a duration in one job and an
 * on/off flag in another. A job checks its numbers, looks up the ids it verifies in a domain
 * snapshot, and returns a refusal at the first failure. Only then does it pass the values on, so
 * the narrowing casts rely on the checks above them. The small helpers at the top hold the tests
 * these jobs share.
 */
#include "runtime/session/transitions/TransitionJobs.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/savedtransitions/SavedTransitionMedia.h"
#include "runtime/core/savedtransitions/SavedTransitionProperties.h"
#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/VisibilityStingerClips.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult Refusal(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

// Guards the casts of number72 to 32 bits. Without it 4294967296 would turn into 0, which the
// saved transition path reads as a request for the stored duration.
bool FitsThirtyTwoBits(std::uint64_t value) noexcept
{
    return value <= std::numeric_limits<std::uint32_t>::max();
}

// Both ends are included, and NaN is refused because it fails either comparison.
bool IsPosition(double value) noexcept
{
    return value >= 0.0 && value <= 1.0;
}

// An unknown id and an existing but inactive collection both give false, so callers report them
// alike.
bool IsActiveCollection(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    return std::any_of(domain.collections.begin(), domain.collections.end(),
                       [&](const Core::CollectionRecord& collection)
                       { return collection.is_active && collection.id == id; });
}

} // namespace

// Takes the collection from text8, the scene from text16, an optional layout from text24 and the
// transition from number64 and number72. The ids are checked first, then any open scene edit is
// set again, and the scene is activated last.
RuntimeResult ExecuteActivateSceneJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request)
{
    Core::CoreSession* core = session.CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // Kind 0 is allowed here and means the studio's selected transition. The duration must fit 32
    // bits even then, although it goes unused.
    if (request.subKind < 1 || request.subKind > 4 || request.number64 < 0 || request.number64 > 10 ||
        !FitsThirtyTwoBits(request.number72))
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context12");
    }
    {
        // The inner block ends the life of this snapshot before the session calls below begin to
        // change state.
        const Core::DomainSnapshot domain = core->DomainState();
        // The scene must belong to the collection in the request; a matching scene id in another
        // collection doesn't count.
        const bool sceneThere =
            std::any_of(domain.scenes.begin(), domain.scenes.end(),
                        [&](const Core::SceneRecord& scene)
                        { return scene.id == request.text16 && scene.collection_id == request.text8; });
        // An empty layout id passes. A given one must exist in the same collection as the scene.
        const bool layoutThere = request.text24.empty() || std::any_of(domain.layouts.begin(), domain.layouts.end(),
                                                                       [&](const Core::LayoutRecord& layout) {
                                                                           return layout.id == request.text24 &&
                                                                                  layout.collection_id == request.text8;
                                                                       });
        if (!sceneThere || !IsActiveCollection(domain, request.text8) || !layoutThere)
        {
            return Refusal(RuntimeCode::NotFound,
                           L"native.259c8ef115213e74.WorkspaceJobs.context13.WorkspaceJobs.ExecuteWorkspaceJob3");
        }
    }
    // A scene in edit stays in edit across the change of scene.
    if (const Core::SceneEditSnapshot edit = core->SceneEditState(); !edit.sceneId.empty())
    {
        // Sets the edit mode again with the scene, layout and selection it already has. This comes
        // before activation, so a failure here returns with the scene not yet switched.
        if (RuntimeResult kept = session.SetWorkspaceEditMode(edit.sceneId, edit.layoutId, edit.selectedItemIds, 7);
            kept.Failed())
        {
            return kept;
        }
    }
    const Core::StudioTransitionSnapshot studio = core->StudioTransitionState();
    // Kind and duration are chosen as a pair. With number64 = 0 and number72 = 500 the 500 is
    // ignored and both come from the studio; with number64 = 5 and number72 = 0 the zero is passed
    // on and not replaced by the studio's duration.
    const bool ownTransition = request.number64 != 0;
    const std::int32_t kind =
        ownTransition ? static_cast<std::int32_t>(request.number64) : static_cast<std::int32_t>(studio.selectedKind);
    const std::uint32_t duration =
        ownTransition ? static_cast<std::uint32_t>(request.number72) : studio.selectedDurationMilliseconds;
    return session.ActivateCoreScene(request.text16, static_cast<std::int32_t>(request.subKind), kind, duration,
                                     request.text40);
}

// Sub-kinds 3 and 4 end a T-bar move, 5 to 7 run a saved transition, and 1 and 2 run the kind and
// duration given in the request. All of them first need text8 to name the active collection.
RuntimeResult ExecuteTransitionControlJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request)
{
    Core::CoreSession* core = session.CoreSession();
    // A missing Core leaves this pointer null, so it ends in the same refusal as an inactive
    // collection. Holding the shared pointer also keeps the row found below alive until the
    // function returns.
    const std::shared_ptr<const Core::DomainSnapshot> domain =
        core != nullptr ? core->AcquireDomainState() : std::shared_ptr<const Core::DomainSnapshot>{};
    if (!domain || !IsActiveCollection(*domain, request.text8))
    {
        return Refusal(RuntimeCode::NotFound, L"native.259c8ef115213e74.WorkspaceJobs.context4");
    }
    switch (request.subKind)
    {
    // Release and cancel return before the kind, duration and position are checked, so those
    // fields may hold anything.
    case 3:
        return session.ReleaseTransitionTBar();
    case 4:
        return session.CancelTransitionTBar();
    case 5:
    case 6:
    case 7:
    {
        // An empty text40 selects the default row of the collection, otherwise the id must match.
        // Inactive rows are skipped in both cases, and the first match in list order wins.
        const auto saved = std::find_if(domain->saved_scene_transitions.begin(), domain->saved_scene_transitions.end(),
                                        [&](const Core::SavedSceneTransitionRecord& row)
                                        {
                                            return row.is_active && row.collection_id == request.text8 &&
                                                   (request.text40.empty() ? row.is_default : row.id == request.text40);
                                        });
        // The end test has to come first, since the second half dereferences the iterator.
        // Sub-kind 6 accepts only rows marked as quick transitions.
        if (saved == domain->saved_scene_transitions.end() || (request.subKind == 6 && !saved->is_quick_transition))
        {
            return Refusal(RuntimeCode::NotFound,
                           L"automation.transition.savedUnavailable.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        // A quick transition runs with its own stored duration, so one sent in the request is
        // refused and not silently dropped.
        if (!FitsThirtyTwoBits(request.number72) || (request.subKind == 6 && request.number72 != 0))
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context5");
        }
        const std::int32_t kind = saved->transition_kind;
        // The first matching case wins: kind 1 takes no time, sub-kind 6 uses the quick duration,
        // then a nonzero request beats the stored value. For sub-kind 5 with 800 stored, number72
        // = 250 gives 250 and number72 = 0 gives 800. The max with 0 matters because a stored -1
        // would otherwise become 4294967295.
        const std::uint32_t duration =
            kind == 1               ? 0u
            : request.subKind == 6  ? static_cast<std::uint32_t>(std::max(saved->quick_duration_ms, 0))
            : request.number72 != 0 ? static_cast<std::uint32_t>(request.number72)
                                    : static_cast<std::uint32_t>(std::max(saved->duration_ms, 0));
        if (request.subKind == 7)
        {
            // Kinds 1 and 6 are not accepted for a T-bar position. The position is checked only on
            // this path, as sub-kinds 5 and 6 don't use it.
            if (kind == 1 || kind == 6 || !IsPosition(request.value224))
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context6");
            }
            return session.SetTransitionTBarPosition(kind, duration, request.value224, saved->id);
        }
        const bool quick = request.subKind == 6;
        // Kind 1 passes 1.0 along with its zero duration, while the other kinds pass 0.0. A quick
        // start also carries a tag built from the row's id, so id "a1" gives "quick:a1"; sub-kind
        // 5 passes an empty one.
        return session.StartTransition(kind, duration, false, kind == 1 ? 1.0 : 0.0, saved->id, quick,
                                       quick ? L"quick:" + saved->id : std::wstring{});
    }
    default:
        break;
    }
    // Unlike scene activation, kind 0 is refused here, because this path has no studio selection
    // to fall back on. The test runs before the sub-kind is looked at, so an unknown sub-kind with
    // a bad kind gets this refusal.
    if (request.number64 < 1 || request.number64 > 10 || !FitsThirtyTwoBits(request.number72))
    {
        return Refusal(RuntimeCode::InvalidArgument,
                       L"native.259c8ef115213e74.WorkspaceJobs.context5.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    const auto kind = static_cast<std::int32_t>(request.number64);
    const auto duration = static_cast<std::uint32_t>(request.number72);
    if (request.subKind == 2)
    {
        // The same limits as for sub-kind 7, applied to the kind the request names itself.
        if (kind == 1 || kind == 6 || !IsPosition(request.value224))
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"native.259c8ef115213e74.WorkspaceJobs.context6.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        // text40 goes where the saved path passes the row's id, but it is not looked up here.
        return session.SetTransitionTBarPosition(kind, duration, request.value224, request.text40);
    }
    if (request.subKind == 1)
    {
        return session.StartTransition(kind, duration, false, kind == 1 ? 1.0 : 0.0, request.text40, false,
                                       request.text24);
    }
    // Reached only by sub-kinds outside 1 to 7 whose kind and duration were valid.
    return Refusal(RuntimeCode::InvalidArgument,
                   L"native.259c8ef115213e74.WorkspaceJobs.context6.WorkspaceJobs.ExecuteWorkspaceJob");
}

// Here subKind carries the new duration itself and not a choice of command. text8 is the
// transition and text24 an optional collection.
RuntimeResult ExecuteSavedTransitionDurationJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request)
{
    Core::CoreSession* core = session.CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // Without a collection id the lookup is skipped and Core receives the transition id as it
    // came.
    if (!request.text24.empty())
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
        // The null test comes first, so a missing snapshot counts as not found and is never
        // dereferenced.
        const bool found =
            domain && IsActiveCollection(*domain, request.text24) &&
            std::any_of(domain->saved_scene_transitions.begin(), domain->saved_scene_transitions.end(),
                        [&](const Core::SavedSceneTransitionRecord& row)
                        { return row.is_active && row.id == request.text8 && row.collection_id == request.text24; });
        if (!found)
        {
            return Refusal(RuntimeCode::NotFound,
                           L"automation.transition.durationUnavailable.WorkspaceJobs.ExecuteWorkspaceJob");
        }
    }
    return session.CompleteCoreOperation(core->SetSavedSceneTransitionDuration(request.text8, request.subKind));
}

// number72 is an on/off flag handed to each session call, and text8 is the first argument of each.
// Only the upsert of sub-kind 31 is given resultId; the others leave it untouched.
RuntimeResult ExecuteTransitionBoardJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request,
                                        std::wstring& resultId)
{
    // Tested before the switch, so a value such as 2 is refused for every sub-kind and not taken
    // as true.
    if (request.number72 > 1)
    {
        return Refusal(RuntimeCode::InvalidArgument,
                       L"automation.transitionBoard.unavailable.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    const bool restrict = request.number72 != 0;
    switch (request.subKind)
    {
    case 30:
        if (request.number64 != 0 && request.number64 != 1)
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"automation.transitionBoard.invalid.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        return session.SetCoreTransitionBoardEnabled(request.text8, request.number64 != 0, restrict);
    case 31:
    {
        // Both ends are allowed. The range also makes the cast to 32 bits below lossless.
        if (request.number64 < 0 || request.number64 > 20000)
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"automation.transitionBoard.invalid.WorkspaceJobs.ExecuteWorkspaceJob2");
        }
        Core::TransitionBoardRuleRecord rule;
        rule.id = request.text16;
        rule.collection_id = request.text8;
        rule.from_scene_id = request.text24;
        rule.to_scene_id = request.text40;
        rule.transition_id = request.text48;
        rule.duration_ms = static_cast<std::int32_t>(request.number64);
        return session.UpsertCoreTransitionBoardRule(rule, &resultId, restrict);
    }
    case 32:
        return session.DeleteCoreTransitionBoardRules(request.text8, request.ids, restrict);
    case 33:
        return session.ExportCoreTransitionBoard(request.text8, request.ids, Core::Paths::FromWideText(request.text32),
                                                 restrict);
    // Sub-kind 34 is not tested by name. Any value not matched above starts an import, so callers
    // must send only 30 to 34 here.
    default:
        return session.ImportCoreTransitionBoard(request.text8, Core::Paths::FromWideText(request.text32), restrict);
    }
}

namespace
{

// Shared by the kind, source, collection and file checks below, so the caller gets the same
// message whichever of them failed.
RuntimeResult PropertiesRefusal()
{
    return Refusal(RuntimeCode::InvalidArgument,
                   L"automation.transition.savedEditor.invalid.WorkspaceJobs.ExecuteWorkspaceJob");
}

// Narrower than the 1 to 10 of the control job: 0 is accepted, while 1 to 4 and 7 are not. The
// later cast to an unsigned type depends on this list holding no negative value.
bool IsEditorKind(std::int64_t kind) noexcept
{
    return kind == 0 || kind == 5 || kind == 6 || kind == 8 || kind == 9 || kind == 10;
}

// The overload with an error code doesn't throw on file system errors; a missing or unreadable
// path simply gives false.
bool IsRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The file and length of the stinger a media source names: a video source's own file
// or, for a motion template source, its template's package.
RuntimeResult ProbeStingerSource(ApplicationSession& session, const Core::DomainSnapshot& domain,
                                 const Jobs::WorkspaceJobRequest& request, const std::wstring& sourceId,
                                 Core::SavedTransitionStingerProbe& probe)
{
    probe.mediaPath = std::wstring(Core::SavedTransitionMediaPath(domain, request.text8, sourceId,
                                                                  Core::SourceType::Video));
    // The template is tried only when the source has no video path and a motion session exists. If
    // that fails too, the path stays empty and is refused below.
    if (probe.mediaPath.empty() && session.MotionSession() != nullptr)
    {
        const std::wstring templateId(Core::SavedTransitionTemplateId(domain, request.text8, sourceId));
        std::filesystem::path package;
        if (!templateId.empty() && session.MotionSession()->TryGetTemplatePackagePath(templateId, package))
        {
            probe.mediaPath = Core::Paths::ToWideText(package);
            // Filled only on this route, so an empty id goes with a plain video file.
            probe.motionTemplateId = templateId;
        }
    }
    const std::filesystem::path media = Core::Paths::FromWideText(probe.mediaPath);
    // A path without a root directory is refused, as it would depend on the current directory. On
    // Windows that includes a drive-relative path such as C:clip.webm.
    if (probe.mediaPath.empty() || !media.has_root_directory() || !IsRegularFile(media))
    {
        return PropertiesRefusal();
    }
    Media::StingerPreviewClipRequest clip;
    clip.runtimePayloadRoot = session.PayloadRoot();
    clip.mediaPath = probe.mediaPath;
    // Needed as an output of the call but not read afterwards; the length that is kept goes into
    // the probe.
    std::uint32_t fixedDuration = 0;
    return StingerMediaStatus(
        Media::ProbeStingerFixedDurationMilliseconds(clip, fixedDuration, &probe.detectedDurationMs));
}

} // namespace

// Saves the settings in one Core call, after probing the stinger's media where the request names a
// source. A failed check or probe returns before that call, so nothing is saved.
RuntimeResult ExecuteSavedTransitionPropertiesJob(ApplicationSession& session,
                                                  const Jobs::WorkspaceJobRequest& request, std::wstring& resultId)
{
    Core::CoreSession* core = session.CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (!IsEditorKind(request.number64))
    {
        return PropertiesRefusal();
    }
    Core::SavedTransitionStingerProbe probe;
    const auto sourceRow = std::find_if(request.sourceSettings.begin(), request.sourceSettings.end(),
                                        [](const Core::SourceSettingRecord& row) { return row.key == L"sourceId"; });
    // Other kinds, and a stinger without a sourceId row, skip the probe and save with an empty
    // one.
    if (request.number64 == 6 && sourceRow != request.sourceSettings.end())
    {
        const Core::SettingValue& value = sourceRow->value;
        if (value.kind != Core::SettingValueKind::Text || value.textValue.empty() || value.textValue.size() > 512)
        {
            return PropertiesRefusal();
        }
        const Core::DomainSnapshot domain = core->DomainState();
        // An empty text16 passes. A named transition must already be an active kind 6 row of this
        // collection, so a row of another kind is refused when a source is given.
        const bool transitionThere =
            request.text16.empty() ||
            std::any_of(domain.saved_scene_transitions.begin(), domain.saved_scene_transitions.end(),
                        [&](const Core::SavedSceneTransitionRecord& row)
                        {
                            return row.is_active && row.collection_id == request.text8 && row.id == request.text16 &&
                                   row.transition_kind == 6;
                        });
        if (!IsActiveCollection(domain, request.text8) || !transitionThere)
        {
            return PropertiesRefusal();
        }
        if (RuntimeResult probed = ProbeStingerSource(session, domain, request, value.textValue, probe);
            probed.Failed())
        {
            return probed;
        }
    }
    return session.CompleteCoreOperation(core->SaveScopedTransitionProperties(
        request.text8, request.text16, static_cast<std::uint32_t>(request.number64), request.sourceSettings, probe,
        resultId));
}

} // namespace Orvex::Native::Runtime
