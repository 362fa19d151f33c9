/*
 * Changes the stored state of scenes: panel order, visibility flags, transitions, general
 * settings, and the overlay names and channel assignments of a reduced-level collection. Most
 * edits are a lambda handed to RunEdit that finds its scene, applies the change and ends in
 * ValidateState, so the result is checked as a whole. The general settings edit holds the lock and
 * a DomainMutationGuard itself, since it also reads the state from before the change, and it
 * commits only after validation. Both edits that touch transitions go through
 * UpdateSceneTransitions.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/SceneExclusionRows.h"
#include "runtime/core/workspace/SceneKinds.h"
#include "runtime/core/workspace/SceneNameMarks.h"
#include "runtime/core/workspace/ScenePlacement.h"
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

// In milliseconds; handed to ApplySceneSpotlightDefaults after every transition update.
constexpr std::uint32_t kSpotlightDefaultDurationMs = 300;
// Upper limit for both the margin and the padding. A larger request is cut down, not refused: 5000
// is stored as 2047.
constexpr std::uint32_t kMaximumAutoArrangeSpacing = 2047;

// A user scene the normal panel shows.
bool IsVisibleNormalUserScene(const SceneRecord& scene)
{
    // normal_panel_visible is a flag of its own, separate from the is_hidden flag that
    // SetSceneHidden writes.
    return IsUserScene(scene) && !IsAssetScene(scene) && scene.normal_panel_visible;
}

// An unknown collection id gives false, so callers treat it like a collection of another level and
// need no null check of their own.
bool IsReducedLevelCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const CollectionRecord* collection = FindCollectionById(snapshot, collectionId);
    return collection != nullptr && collection->functionality_level == kNormalFunctionalityLevel;
}

} // namespace

// Applies the requested parts of a transition change to the scene; an optional without a value
// leaves its field alone. The ids are checked and written one after another, so a failure on the
// third leaves the first two already changed. A caller must therefore give up the whole edit when
// this fails, as both callers here do by returning the result.
CoreResult UpdateSceneTransitions(const DomainSnapshot& snapshot, SceneRecord& scene,
                                  const std::optional<std::wstring>& transitionId,
                                  std::optional<std::uint32_t> transitionDurationMs,
                                  const std::optional<std::wstring>& contentTransition,
                                  const std::optional<std::wstring>& spotlightTransition,
                                  std::optional<std::uint32_t> spotlightDurationMs,
                                  std::optional<std::uint32_t> contentDurationMs)
{
    // Each request is paired with the field it sets, so one loop gives all three ids the same
    // trimming and lookup. The first element points at the parameter and copies no string.
    const std::pair<const std::optional<std::wstring>*, std::wstring SceneRecord::*> transitions[] = {
        {&transitionId, &SceneRecord::transition_id},
        {&contentTransition, &SceneRecord::content_transition},
        {&spotlightTransition, &SceneRecord::spotlight_transition},
    };
    for (const auto& [requested, field] : transitions)
    {
        // Only a missing value is skipped. An empty string that is present still goes through the
        // lookup like any other id.
        if (!requested->has_value())
        {
            continue;
        }
        // Trimming comes before the lookup, so the text that is stored is exactly the text that
        // was checked.
        std::wstring trimmed = TrimWhitespace(**requested);
        if (!HasSceneTransition(snapshot, scene, trimmed))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene transition was not found.", trimmed);
        }
        scene.*field = std::move(trimmed);
    }
    // Durations count as requested whenever the optional holds a value, so an explicit 0 is stored
    // and not taken for "unchanged".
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
    // Runs after the requested ids and durations are in place, so the defaults are worked out from
    // the new values. It also runs when nothing was requested.
    ApplySceneSpotlightDefaults(snapshot, scene, kSpotlightDefaultDurationMs);
    return CoreOk();
}

// Turns a relative move into a drop beside a neighbour: it gathers the rows that share the
// subject's parent, sorts them, picks the target index and leaves the actual renumbering to
// ReorderScenePanelItemLocked.
CoreResult WorkspaceSession::MoveScene(std::wstring_view sceneOrGroupIdOrName, DomainMoveKind kind)
{
    return RunEdit(
        [&]
        {
            std::wstring subjectId;
            std::wstring collectionId;
            std::wstring parentId;
            bool subjectIsAsset = false;
            // Scenes are tried before groups, so a text that matches both moves the scene.
            if (const SceneRecord* scene = FindScene(sceneOrGroupIdOrName))
            {
                subjectId = scene->id;
                collectionId = scene->collection_id;
                parentId = scene->parent_group_id;
                subjectIsAsset = IsAssetScene(*scene);
            }
            else if (const SceneGroupRecord* group = FindSceneGroup(sceneOrGroupIdOrName))
            {
                // For a group, parentId stays empty and subjectIsAsset stays false. It is
                // therefore ordered among the top-level rows and, in a reduced-level collection,
                // only beside scenes that are not asset scenes.
                subjectId = group->id;
                collectionId = group->collection_id;
            }
            else
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.3b879f8c367f74b3");
            }
            const bool reduced = IsReducedLevelCollection(state_, collectionId);

            std::vector<std::pair<std::int64_t, std::wstring>> siblings;
            // Groups are listed only at the top level. A scene inside a group competes just with
            // the other scenes of that group.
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
                // In a reduced-level collection these rows do not count as neighbours, so a move
                // by one step passes over them. Without this, moving earlier could swap the
                // subject with a managed scene or with one of the other asset kind.
                if (reduced && (scene.managed_by_system || scene.scene_type == kSceneTypeManagedChannel ||
                                IsAssetScene(scene) != subjectIsAsset))
                {
                    continue;
                }
                siblings.emplace_back(scene.display_order, scene.id);
            }
            // Pairs compare by display order first and by id second, so rows with equal order
            // still come out in a fixed sequence.
            std::sort(siblings.begin(), siblings.end());
            const auto found = std::find_if(siblings.begin(), siblings.end(),
                                            [&](const auto& sibling) { return sibling.second == subjectId; });
            // If the filter above left the subject out, find_if returns the end and this is
            // siblings.size(), one past the last row.
            const std::size_t position = static_cast<std::size_t>(found - siblings.begin());

            std::size_t target = position;
            // Steps stop at the ends of the list. With four rows and the subject at 1, the targets
            // are 0 for earlier, 2 for later, 0 for first and 3 for last; at 3, later stays at 3.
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
            // A move that leads nowhere, such as moving the first row earlier, succeeds without a
            // change. This also covers an empty list, where position and target are both 0 and the
            // index below would be out of range.
            if (target == position || target >= siblings.size())
            {
                return CoreOk();
            }
            const std::wstring targetId = siblings[target].second;
            // The subject must land on the far side of the target. In A, B, C, moving A later
            // targets B and drops after it, giving B, A, C; a drop before B would leave the order
            // as it was.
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
    return RunEdit(
        [&]
        {
            SceneRecord* scene = FindScene(sceneIdOrName);
            if (scene == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for hidden-state update.",
                                   std::wstring(sceneIdOrName));
            }
            // The refusal covers both directions: a managed channel scene can be neither hidden
            // nor shown again through this call.
            if (scene->scene_type == kSceneTypeManagedChannel)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.078af0254ec21e13");
            }
            scene->is_hidden = hidden;
            return ValidateState();
        });
}

// Sets whether the normal panel shows the scene, and refuses to take away the last user scene a
// reduced-level collection still shows there.
CoreResult WorkspaceSession::SetSceneNormalPanelVisible(std::wstring_view sceneIdOrName, bool visible)
{
    return RunEdit(
        [&]
        {
            SceneRecord* scene = FindScene(sceneIdOrName);
            if (scene == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound,
                                   L"Core scene was not found for normal panel visibility update.",
                                   std::wstring(sceneIdOrName));
            }
            if (scene->scene_type == kSceneTypeManagedChannel)
            {
                return Localization::Failure(CoreErrorCode::InvalidState,
                                             L"native.078af0254ec21e13.WorkspaceSession.context1");
            }
            // Only a real change from visible to not visible needs the check. Showing a scene,
            // repeating an earlier removal, asset scenes and collections of another level pass
            // straight through.
            if (!visible && IsVisibleNormalUserScene(*scene) && IsReducedLevelCollection(state_, scene->collection_id))
            {
                const bool anotherVisible = std::any_of(state_.scenes.begin(), state_.scenes.end(),
                                                        [&](const SceneRecord& other) {
                                                            // The scene still carries its old flag here, so it
                                                            // is left out by address; otherwise it would count
                                                            // as its own replacement. With two visible scenes
                                                            // the first can be taken away, and the second is
                                                            // then refused.
                                                            return &other != scene &&
                                                                   other.collection_id == scene->collection_id &&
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

// Applies a batch of overlay settings in two passes: the first checks every request, the second
// writes, so a bad entry is found before anything is changed. A key is either "name." plus a
// target scene's id, with the new asset name as text, or "channel." plus a channel id, with the id
// of the scene to assign as text.
CoreResult WorkspaceSession::ConfigureNormalOverlays(std::wstring_view layoutId,
                                                     const std::vector<SourceSettingRecord>& settings)
{
    static constexpr std::wstring_view kNamePrefix = L"name.";
    static constexpr std::wstring_view kChannelPrefix = L"channel.";
    // Counted in wchar_t units of the trimmed name, so surrounding whitespace does not use up the
    // limit.
    constexpr std::size_t kMaximumAssetNameLength = 128;
    return RunEdit(
        [&]
        {
            const LayoutRecord* layout = FindLayoutById(state_, layoutId);
            if (layout == nullptr)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"normal.overlay.config.invalid");
            }
            const std::wstring collectionId = layout->collection_id;
            if (!IsReducedLevelCollection(state_, collectionId))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"normal.overlay.config.invalid.WorkspaceSession.context1");
            }
            const auto targets = NormalOverlayTargets(state_, collectionId);
            // Looks at the first `count` targets only, because names and channels accept different
            // parts of the list. The order of the targets therefore matters, and `count` must not
            // exceed the length of the list.
            const auto isTarget = [&](std::wstring_view sceneId, std::size_t count)
            {
                return std::find(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(count), sceneId) !=
                       targets.begin() + static_cast<std::ptrdiff_t>(count);
            };
            for (std::size_t i = 0; i < settings.size(); ++i)
            {
                const SourceSettingRecord& request = settings[i];
                // Compares with the earlier entries only, so the first use of a key passes and the
                // second is refused. Otherwise the later request would silently replace the
                // earlier one in the writing pass.
                const bool repeated =
                    std::any_of(settings.begin(), settings.begin() + static_cast<std::ptrdiff_t>(i),
                                [&](const SourceSettingRecord& earlier) { return earlier.key == request.key; });
                if (request.value.kind != SettingValueKind::Text || repeated)
                {
                    return Localization::Failure(CoreErrorCode::InvalidArgument,
                                                 L"normal.overlay.config.invalid.WorkspaceSession.context2");
                }
                const std::wstring_view key = request.key;
                if (key.starts_with(kNamePrefix))
                {
                    const std::wstring_view sceneKey = key.substr(kNamePrefix.size());
                    const std::wstring_view name = TrimWhitespaceView(request.value.textValue);
                    // The emptiness and length tests use the trimmed text, which is also what the
                    // second pass stores, so a name made only of spaces is refused.
                    if (sceneKey.empty() || !isTarget(sceneKey, kNamedNormalOverlayTargetCount) || name.empty() ||
                        name.size() > kMaximumAssetNameLength)
                    {
                        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                                     L"normal.overlay.config.nameInvalid");
                    }
                }
                else if (key.starts_with(kChannelPrefix))
                {
                    const std::wstring_view channelKey = key.substr(kChannelPrefix.size());
                    const std::wstring& value = request.value.textValue;
                    // An empty text is valid here and means that the channel shall have no scene;
                    // any other text must be the id of a target.
                    if (!OverlayChannelExists(state_, collectionId, channelKey, L"") ||
                        (!value.empty() && !isTarget(value, kNormalOverlayTargetCount)))
                    {
                        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                                     L"normal.overlay.config.invalid.WorkspaceSession.context3");
                    }
                }
                else
                {
                    return Localization::Failure(CoreErrorCode::InvalidArgument,
                                                 L"normal.overlay.config.invalid.WorkspaceSession.context4");
                }
            }

            // The first pass let through only the two prefixes, so whatever is not a name request
            // here is a channel request.
            for (const SourceSettingRecord& request : settings)
            {
                const std::wstring_view key = request.key;
                if (key.starts_with(kNamePrefix))
                {
                    if (SceneRecord* scene = FindScene(key.substr(kNamePrefix.size())))
                    {
                        scene->normal_asset_name = std::wstring(TrimWhitespaceView(request.value.textValue));
                    }
                    continue;
                }
                const std::wstring channelKey(key.substr(kChannelPrefix.size()));
                // Old rows go first, so a channel ends up with at most one assignment in the
                // collection. A request for "channel.A" with a scene id replaces whatever A had;
                // the same request with empty text stops after this removal and leaves A
                // unassigned.
                std::erase_if(state_.overlay_scene_channel_assignments, [&](const SceneChannelAssignmentRecord& row)
                              { return row.collection_id == collectionId && row.channel_id == channelKey; });
                if (!request.value.textValue.empty())
                {
                    SceneChannelAssignmentRecord assignment;
                    assignment.collection_id = collectionId;
                    assignment.scene_id = request.value.textValue;
                    assignment.channel_id = channelKey;
                    assignment.is_active = true;
                    state_.overlay_scene_channel_assignments.push_back(std::move(assignment));
                }
            }
            return ValidateState();
        });
}

// Writes the full set of settings, so a caller must pass the current value for anything it does
// not mean to change; only the optional arguments can be left out. The order matters: checks,
// transitions, the scene's own fields, geometry, source rules, exclusions, and transform sync
// last. Any return before the end leaves the guard uncommitted.
CoreResult WorkspaceSession::SetSceneSettings(
    std::wstring_view sceneIdOrName, std::wstring_view name, std::uint32_t type, std::wstring_view transitionId,
    bool allowCardPreview, bool allowHoverPreview, bool allowSourceCardPreview, bool allowSourceHoverPreview,
    std::wstring_view preferredItemId, bool excludeFromOverlays, bool excludeFromUnderlays, bool flexy,
    bool centerAndFit, bool acceptDrop, bool transformSync, std::uint32_t autoArrange, std::uint32_t margin,
    std::uint32_t padding, std::optional<std::uint32_t> transitionDurationMs,
    const std::optional<std::wstring>& contentTransition, const std::optional<std::wstring>& spotlightTransition,
    std::optional<std::uint32_t> spotlightDurationMs, std::optional<std::uint32_t> contentDurationMs)
{
    // The lock is taken before the guard and so released after it; the guard is both created and
    // destroyed while the state is locked.
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    if (CoreResult result = RequireNonEmpty(name, L"scene.name"); result.Failed())
    {
        return result;
    }
    // The managed channel type is the highest value accepted. The check also makes the later cast
    // to a signed type harmless, since no large unsigned value gets that far.
    if (type > static_cast<std::uint32_t>(kSceneTypeManagedChannel))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core scene settings received an invalid scene type.");
    }
    SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for settings update.",
                           std::wstring(sceneIdOrName));
    }
    // The managed channel type is fixed in both directions: such a scene cannot lose it, and no
    // other scene can be given it.
    const bool channelScene = scene->scene_type == kSceneTypeManagedChannel;
    const bool channelTypeRequested = type == static_cast<std::uint32_t>(kSceneTypeManagedChannel);
    if (channelScene && !channelTypeRequested)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir scene type cannot be changed.");
    }
    if (!channelScene && channelTypeRequested)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir scene type is reserved.");
    }
    // The comparison is exact, so for a managed channel scene the caller has to send back the
    // stored name unchanged while editing the other settings.
    if (channelScene && name != scene->name)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Darara Didir channel scene names are managed by Orvex.");
    }
    if (!channelScene && IsManagedReplaySceneName(name))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.94333be7d073");
    }
    // The main transition id is always passed as a present value, so unlike in SetSceneTransition
    // it cannot be left out and must pass the lookup.
    if (CoreResult result =
            UpdateSceneTransitions(state_, *scene, std::wstring(transitionId), transitionDurationMs, contentTransition,
                                   spotlightTransition, spotlightDurationMs, contentDurationMs);
        result.Failed())
    {
        return result;
    }
    // Built from the old name and the requested one, so this must happen before scene->name is
    // overwritten. The result can differ from the request, hence the second check for an empty
    // name.
    std::wstring storedName = PreserveSceneNameMark(scene->name, name);
    if (CoreResult result = RequireNonEmpty(storedName, L"scene.name"); result.Failed())
    {
        return result;
    }
    // Both old flags are read before they are overwritten; the steps below act only on a switch
    // from on to off.
    const bool wasFlexy = scene->flexy;
    const bool wasTransformSync = scene->transform_sync;
    scene->name = std::move(storedName);
    scene->scene_type = static_cast<std::int32_t>(type);
    scene->allow_card_preview = allowCardPreview;
    scene->allow_hover_preview = allowHoverPreview;
    scene->allow_source_card_preview = allowSourceCardPreview;
    scene->allow_source_hover_preview = allowSourceHoverPreview;
    scene->flexy = flexy;
    scene->center_and_fit = centerAndFit;
    scene->auto_arrange = autoArrange;
    scene->auto_arrange_margin = std::min(margin, kMaximumAutoArrangeSpacing);
    scene->auto_arrange_padding = std::min(padding, kMaximumAutoArrangeSpacing);
    // Only switching the sync on needs a duplicate source. A scene that already had it on can be
    // saved again without this check.
    if (transformSync && !wasTransformSync && scene->duplicate_source.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"scene.transformSync.unavailable");
    }
    scene->transform_sync = transformSync;
    scene->accept_drop = acceptDrop;
    // The steps below may change the scene list; only the keys are kept.
    const std::wstring sceneId = scene->id;
    const std::wstring collectionId = scene->collection_id;
    scene = nullptr;

    // Comes after the new flags and sizes are stored, so the geometry is worked out from them and
    // not from the old settings.
    NormalizeCenterAndFitSceneGeometries(state_);
    // Switching flexy off also affects the scene reference sources that show this scene. Their ids
    // are collected first, so that source_definitions is not being walked while the calls below
    // work on the state.
    if (wasFlexy && !flexy)
    {
        std::vector<std::wstring> sceneSources;
        for (const SourceDefinitionRecord& source : state_.source_definitions)
        {
            if (IsSourceType(source.source_type_value, SourceType::Scene) &&
                SceneReferenceTargetSceneId(source) == sceneId)
            {
                sceneSources.push_back(source.id);
            }
        }
        bool released = false;
        for (const std::wstring& sourceId : sceneSources)
        {
            // The call stands left of `||` on purpose: with `released` first, the short circuit
            // would skip every source after the first one released.
            released = SourceGroups::ReleaseFlexyContainerBounds(state_, sourceId, naturalSize_, false) || released;
        }
        if (released)
        {
            // Done once after all releases, comparing the state before the edit with the current
            // one.
            SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
        }
    }
    // The new type has to be stored by now, because only the scene's id and the preferred item are
    // passed.
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, preferredItemId, false); result.Failed())
    {
        return result;
    }
    // Each panel has its own exclusion row, and its order is normalized right after that row is
    // set.
    SetOwnExclusionRow(state_, SceneChannelPanelKind::Overlay, collectionId, sceneId, excludeFromOverlays);
    NormalizeExcludedSceneOrder(SceneChannelPanelKind::Overlay, collectionId);
    SetOwnExclusionRow(state_, SceneChannelPanelKind::Underlay, collectionId, sceneId, excludeFromUnderlays);
    NormalizeExcludedSceneOrder(SceneChannelPanelKind::Underlay, collectionId);

    if (wasTransformSync && !transformSync)
    {
        // The duplicate's items get back the geometry they followed before the change.
        for (const SceneItemRecord& item : guard.Before().scene_items)
        {
            // The item comes from the earlier state, so this tests whether it was locked to the
            // sync before the edit; items that were not locked keep their current geometry.
            if (item.scene_id != sceneId || !item.transform_sync_locked)
            {
                continue;
            }
            for (const SceneItemLayoutStateRecord& before : guard.Before().scene_item_layout_states)
            {
                if (before.scene_item_id != item.id)
                {
                    continue;
                }
                // Each layout's row is restored separately, so an item placed in two layouts gets
                // both back. A row that no longer exists is skipped and not created again.
                if (SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(before.layout_id, item.id))
                {
                    *state = before;
                }
            }
        }
    }
    // Runs after the restore above, so it starts from the final sync flag and the geometry given
    // back to the items.
    if (CoreResult result = SynchronizeSceneTransforms(state_); result.Failed())
    {
        return result;
    }
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// Changes nothing but transitions, and every part is optional. Passing only a content duration of
// 500 stores that number and keeps the three ids, though the spotlight defaults are still applied
// and the state is still validated.
CoreResult WorkspaceSession::SetSceneTransition(std::wstring_view sceneIdOrName,
                                                const std::optional<std::wstring>& transitionId,
                                                std::optional<std::uint32_t> transitionDurationMs,
                                                const std::optional<std::wstring>& contentTransition,
                                                const std::optional<std::wstring>& spotlightTransition,
                                                std::optional<std::uint32_t> spotlightDurationMs,
                                                std::optional<std::uint32_t> contentDurationMs)
{
    return RunEdit(
        [&]
        {
            SceneRecord* scene = FindScene(sceneIdOrName);
            if (scene == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for transition update.",
                                   std::wstring(sceneIdOrName));
            }
            if (CoreResult result =
                    UpdateSceneTransitions(state_, *scene, transitionId, transitionDurationMs, contentTransition,
                                           spotlightTransition, spotlightDurationMs, contentDurationMs);
                result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
