#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kSpotlightDefaultDurationMs = 300;

// An asset scene of the reduced level: a background or a fixed source.
bool IsAssetScene(const SceneRecord& scene)
{
    return scene.normal_background || !scene.fixed_source.empty();
}

// A user scene the normal panel shows.
bool IsVisibleNormalUserScene(const SceneRecord& scene)
{
    return !scene.managed_by_system && !IsAssetScene(scene) && !scene.is_hidden &&
           scene.scene_type != kSceneTypeManagedChannel && scene.normal_panel_visible;
}

bool IsReducedLevelCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const CollectionRecord* collection = FindCollectionById(snapshot, collectionId);
    return collection != nullptr && collection->functionality_level == kNormalFunctionalityLevel;
}

} // namespace

CoreResult UpdateSceneTransitions(const DomainSnapshot& snapshot, SceneRecord& scene,
                                  const std::optional<std::wstring>& transitionId,
                                  std::optional<std::uint32_t> transitionDurationMs,
                                  const std::optional<std::wstring>& contentTransition,
                                  const std::optional<std::wstring>& spotlightTransition,
                                  std::optional<std::uint32_t> spotlightDurationMs,
                                  std::optional<std::uint32_t> contentDurationMs)
{
    const std::pair<const std::optional<std::wstring>*, std::wstring SceneRecord::*> transitions[] = {
        {&transitionId, &SceneRecord::transition_id},
        {&contentTransition, &SceneRecord::content_transition},
        {&spotlightTransition, &SceneRecord::spotlight_transition},
    };
    for (const auto& [requested, field] : transitions)
    {
        if (!requested->has_value())
        {
            continue;
        }
        std::wstring trimmed = TrimWhitespace(**requested);
        if (!HasSceneTransition(snapshot, scene, trimmed))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene transition was not found.", trimmed);
        }
        scene.*field = std::move(trimmed);
    }
    if (transitionDurationMs)
    {
        scene.transition_duration_ms = *transitionDurationMs;
    }
    if (spotlightDurationMs)
    {
        scene.spotlight_transition_duration_ms = *spotlightDurationMs;
    }
    if (contentDurationMs)
    {
        scene.content_transition_duration_ms = *contentDurationMs;
    }
    ApplySceneSpotlightDefaults(snapshot, scene, kSpotlightDefaultDurationMs);
    return CoreOk();
}

CoreResult WorkspaceSession::MoveScene(std::wstring_view sceneOrGroupIdOrName, DomainMoveKind kind)
{
    return RunEdit([&] {
        std::wstring subjectId;
        std::wstring collectionId;
        std::wstring parentId;
        bool subjectIsAsset = false;
        if (const SceneRecord* scene = FindScene(sceneOrGroupIdOrName))
        {
            subjectId = scene->id;
            collectionId = scene->collection_id;
            parentId = scene->parent_group_id;
            subjectIsAsset = IsAssetScene(*scene);
        }
        else if (const SceneGroupRecord* group = FindSceneGroup(sceneOrGroupIdOrName))
        {
            subjectId = group->id;
            collectionId = group->collection_id;
        }
        else
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.3b879f8c367f74b3");
        }
        const bool reduced = IsReducedLevelCollection(state_, collectionId);

        std::vector<std::pair<std::int64_t, std::wstring>> siblings;
        if (parentId.empty())
        {
            for (const SceneGroupRecord& group : state_.scene_groups)
            {
                if (group.collection_id == collectionId)
                {
                    siblings.emplace_back(group.display_order, group.id);
                }
            }
        }
        for (const SceneRecord& scene : state_.scenes)
        {
            if (scene.collection_id != collectionId || scene.parent_group_id != parentId)
            {
                continue;
            }
            if (reduced && (scene.managed_by_system || scene.scene_type == kSceneTypeManagedChannel ||
                            IsAssetScene(scene) != subjectIsAsset))
            {
                continue;
            }
            siblings.emplace_back(scene.display_order, scene.id);
        }
        std::sort(siblings.begin(), siblings.end());
        const auto found = std::find_if(siblings.begin(), siblings.end(),
                                        [&](const auto& sibling) { return sibling.second == subjectId; });
        const std::size_t position = static_cast<std::size_t>(found - siblings.begin());

        std::size_t target = position;
        switch (kind)
        {
        case kDomainMoveEarlier:
            target = position == 0 ? 0 : position - 1;
            break;
        case kDomainMoveLater:
            target = position + 1 < siblings.size() ? position + 1 : position;
            break;
        case kDomainMoveFirst:
            target = 0;
            break;
        case kDomainMoveLast:
            target = siblings.empty() ? 0 : siblings.size() - 1;
            break;
        default:
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.32c51bf45ddeff40");
        }
        if (target == position || target >= siblings.size())
        {
            return CoreOk();
        }
        const std::wstring targetId = siblings[target].second;
        const ScenePanelDropPlacement placement = target < position ? kScenePanelDropBefore : kScenePanelDropAfter;
        if (CoreResult result = ReorderScenePanelItemLocked(subjectId, targetId, placement); result.Failed())
        {
            return result;
        }
        return ValidateState();
    });
}

CoreResult WorkspaceSession::SetSceneHidden(std::wstring_view sceneIdOrName, bool hidden)
{
    return RunEdit([&] {
        SceneRecord* scene = FindScene(sceneIdOrName);
        if (scene == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for hidden-state update.",
                               std::wstring(sceneIdOrName));
        }
        if (scene->scene_type == kSceneTypeManagedChannel)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.078af0254ec21e13");
        }
        scene->is_hidden = hidden;
        return ValidateState();
    });
}

CoreResult WorkspaceSession::SetSceneNormalPanelVisible(std::wstring_view sceneIdOrName, bool visible)
{
    return RunEdit([&] {
        SceneRecord* scene = FindScene(sceneIdOrName);
        if (scene == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for normal panel visibility update.",
                               std::wstring(sceneIdOrName));
        }
        if (scene->scene_type == kSceneTypeManagedChannel)
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"native.078af0254ec21e13.WorkspaceSession.context1");
        }
        if (!visible && IsVisibleNormalUserScene(*scene) && IsReducedLevelCollection(state_, scene->collection_id))
        {
            const bool anotherVisible =
                std::any_of(state_.scenes.begin(), state_.scenes.end(), [&](const SceneRecord& other) {
                    return &other != scene && other.collection_id == scene->collection_id &&
                           IsVisibleNormalUserScene(other);
                });
            if (!anotherVisible)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"normal.scenes.visible.required");
            }
        }
        scene->normal_panel_visible = visible;
        return ValidateState();
    });
}

CoreResult WorkspaceSession::SetSceneTransition(std::wstring_view sceneIdOrName,
                                                const std::optional<std::wstring>& transitionId,
                                                std::optional<std::uint32_t> transitionDurationMs,
                                                const std::optional<std::wstring>& contentTransition,
                                                const std::optional<std::wstring>& spotlightTransition,
                                                std::optional<std::uint32_t> spotlightDurationMs,
                                                std::optional<std::uint32_t> contentDurationMs)
{
    return RunEdit([&] {
        SceneRecord* scene = FindScene(sceneIdOrName);
        if (scene == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for transition update.",
                               std::wstring(sceneIdOrName));
        }
        if (CoreResult result = UpdateSceneTransitions(state_, *scene, transitionId, transitionDurationMs,
                                                       contentTransition, spotlightTransition, spotlightDurationMs,
                                                       contentDurationMs);
            result.Failed())
        {
            return result;
        }
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
