#include "runtime/session/transitions/TransitionJobs.h"

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult Refusal(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

bool FitsThirtyTwoBits(std::uint64_t value) noexcept
{
    return value <= std::numeric_limits<std::uint32_t>::max();
}

bool IsPosition(double value) noexcept
{
    return value >= 0.0 && value <= 1.0;
}

bool IsActiveCollection(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    return std::any_of(domain.collections.begin(), domain.collections.end(),
                       [&](const Core::CollectionRecord& collection)
                       { return collection.is_active && collection.id == id; });
}

} // namespace

RuntimeResult ExecuteActivateSceneJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request)
{
    Core::CoreSession* core = session.CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (request.subKind < 1 || request.subKind > 4 || request.number64 < 0 || request.number64 > 10 ||
        !FitsThirtyTwoBits(request.number72))
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context12");
    }
    {
        const Core::DomainSnapshot domain = core->DomainState();
        const bool sceneThere =
            std::any_of(domain.scenes.begin(), domain.scenes.end(),
                        [&](const Core::SceneRecord& scene)
                        { return scene.id == request.text16 && scene.collection_id == request.text8; });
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
        if (RuntimeResult kept = session.SetWorkspaceEditMode(edit.sceneId, edit.layoutId, edit.selectedItemIds, 7);
            kept.Failed())
        {
            return kept;
        }
    }
    const Core::StudioTransitionSnapshot studio = core->StudioTransitionState();
    const bool ownTransition = request.number64 != 0;
    const std::int32_t kind =
        ownTransition ? static_cast<std::int32_t>(request.number64) : static_cast<std::int32_t>(studio.selectedKind);
    const std::uint32_t duration =
        ownTransition ? static_cast<std::uint32_t>(request.number72) : studio.selectedDurationMilliseconds;
    return session.ActivateCoreScene(request.text16, static_cast<std::int32_t>(request.subKind), kind, duration,
                                     request.text40);
}

RuntimeResult ExecuteTransitionControlJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request)
{
    Core::CoreSession* core = session.CoreSession();
    const std::shared_ptr<const Core::DomainSnapshot> domain =
        core != nullptr ? core->AcquireDomainState() : std::shared_ptr<const Core::DomainSnapshot>{};
    if (!domain || !IsActiveCollection(*domain, request.text8))
    {
        return Refusal(RuntimeCode::NotFound, L"native.259c8ef115213e74.WorkspaceJobs.context4");
    }
    switch (request.subKind)
    {
    case 3:
        return session.ReleaseTransitionTBar();
    case 4:
        return session.CancelTransitionTBar();
    case 5:
    case 6:
    case 7:
    {
        const auto saved = std::find_if(domain->saved_scene_transitions.begin(), domain->saved_scene_transitions.end(),
                                        [&](const Core::SavedSceneTransitionRecord& row)
                                        {
                                            return row.is_active && row.collection_id == request.text8 &&
                                                   (request.text40.empty() ? row.is_default : row.id == request.text40);
                                        });
        if (saved == domain->saved_scene_transitions.end() || (request.subKind == 6 && !saved->is_quick_transition))
        {
            return Refusal(RuntimeCode::NotFound,
                           L"automation.transition.savedUnavailable.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        if (!FitsThirtyTwoBits(request.number72) || (request.subKind == 6 && request.number72 != 0))
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context5");
        }
        const std::int32_t kind = saved->transition_kind;
        const std::uint32_t duration =
            kind == 1               ? 0u
            : request.subKind == 6  ? static_cast<std::uint32_t>(std::max(saved->quick_duration_ms, 0))
            : request.number72 != 0 ? static_cast<std::uint32_t>(request.number72)
                                    : static_cast<std::uint32_t>(std::max(saved->duration_ms, 0));
        if (request.subKind == 7)
        {
            if (kind == 1 || kind == 6 || !IsPosition(request.value224))
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context6");
            }
            return session.SetTransitionTBarPosition(kind, duration, request.value224, saved->id);
        }
        const bool quick = request.subKind == 6;
        return session.StartTransition(kind, duration, false, kind == 1 ? 1.0 : 0.0, saved->id, quick,
                                       quick ? L"quick:" + saved->id : std::wstring{});
    }
    default:
        break;
    }
    if (request.number64 < 1 || request.number64 > 10 || !FitsThirtyTwoBits(request.number72))
    {
        return Refusal(RuntimeCode::InvalidArgument,
                       L"native.259c8ef115213e74.WorkspaceJobs.context5.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    const auto kind = static_cast<std::int32_t>(request.number64);
    const auto duration = static_cast<std::uint32_t>(request.number72);
    if (request.subKind == 2)
    {
        if (kind == 1 || kind == 6 || !IsPosition(request.value224))
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"native.259c8ef115213e74.WorkspaceJobs.context6.WorkspaceJobs.ExecuteWorkspaceJob");
        }
        return session.SetTransitionTBarPosition(kind, duration, request.value224, request.text40);
    }
    if (request.subKind == 1)
    {
        return session.StartTransition(kind, duration, false, kind == 1 ? 1.0 : 0.0, request.text40, false,
                                       request.text24);
    }
    return Refusal(RuntimeCode::InvalidArgument,
                   L"native.259c8ef115213e74.WorkspaceJobs.context6.WorkspaceJobs.ExecuteWorkspaceJob");
}

} // namespace Orvex::Native::Runtime
