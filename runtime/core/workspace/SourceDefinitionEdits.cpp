/*
 * Changes the name, marks and settings of source definitions already stored in the workspace
 * state, with one edit that also moves a scene item. A settings write normalizes the caller's
 * list, puts back what the stored source owns, swaps the list in, reapplies active dynamic content
 * and then settles sizes against a copy of the old record. The two settings writes hold a mutation
 * guard and commit only after ValidateState succeeds, so a refusal halfway leaves the state as it
 * was.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kReplayType = static_cast<std::uint32_t>(SourceType::Replay);

// Only sources of the active collection, and the shared Replay sources, can be edited.
CoreResult RequireSourceInActiveCollection(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    const CollectionRecord* active = FindActiveCollection(snapshot);
    if (active == nullptr || !SourceAvailableInCollection(source, active->id))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"This source is not available in this collection.");
    }
    return CoreOk();
}

constexpr wchar_t kSettingsSourceMissing[] = L"Core source definition was not found for settings update.";

// The source by id, which must be editable in the active collection; `source` is null
// on failure.
CoreResult FindEditableSource(DomainSnapshot& snapshot, std::wstring_view sourceId, const wchar_t* missing,
                              SourceDefinitionRecord*& source)
{
    // The pointer handed out refers to a row inside the snapshot's vector, so it is good only
    // until that vector grows or is replaced.
    const auto found = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                    [&](const SourceDefinitionRecord& row) { return row.id == sourceId; });
    source = nullptr;
    if (found == snapshot.source_definitions.end())
    {
        return CoreFailure(CoreErrorCode::NotFound, missing, std::wstring(sourceId));
    }
    if (CoreResult result = RequireSourceInActiveCollection(snapshot, *found); result.Failed())
    {
        return result;
    }
    source = &*found;
    return CoreOk();
}

bool IsMetadataFlagKey(std::wstring_view key) noexcept
{
    return std::find(kSourceMetadataFlags.begin(), kSourceMetadataFlags.end(), key) != kSourceMetadataFlags.end();
}

// Every setting of one list has an equal setting of the same key in the other; the
// flexy behaviour and the marks do not count.
bool SameReplaySettings(const std::vector<SourceSettingRecord>& left, const std::vector<SourceSettingRecord>& right)
{
    // Tests one direction only; order and repeated entries do not matter.
    const auto covered = [](const std::vector<SourceSettingRecord>& from, const std::vector<SourceSettingRecord>& in)
    {
        return std::all_of(from.begin(), from.end(),
                           [&](const SourceSettingRecord& setting)
                           {
                               if (setting.key == kSourceFlexySetting || IsMetadataFlagKey(setting.key))
                               {
                                   return true;
                               }
                               return std::any_of(in.begin(), in.end(), [&](const SourceSettingRecord& other)
                                                  { return other.key == setting.key && other.value.Equals(setting.value); });
                           });
    };
    // Both directions are needed: with one list holding a and the other a and b, the first pass
    // succeeds and only the second finds that b has no partner.
    return covered(left, right) && covered(right, left);
}

// The normalized replacement list, completed with what the stored source keeps whatever
// the caller sends.
void KeepOwnedSettings(const SourceDefinitionRecord& stored, std::vector<SourceSettingRecord>& settings)
{
    // A flexy value sent by the caller wins; a missing one is filled from the stored source, or
    // with false when that has none either.
    if (FindSourceSetting(settings, kSourceFlexySetting) == nullptr)
    {
        SetSourceSettingBoolean(settings, kSourceFlexySetting,
                                SourceSettingBoolean(stored.settings, kSourceFlexySetting, false));
    }
    PreserveSourceMetadataFlags(stored, settings);
    // The caller has no say in the filter sync: whatever was sent is removed when the stored
    // source lacks the setting, and overwritten with the stored state when it has it.
    if (FindSourceSetting(stored.settings, kVisualFilterSyncSetting) == nullptr)
    {
        std::erase_if(settings, [](const SourceSettingRecord& setting) { return setting.key == kVisualFilterSyncSetting; });
    }
    else
    {
        SetSourceSettingBoolean(settings, kVisualFilterSyncSetting, VisualFilterSyncEnabled(stored));
    }
    const std::wstring edges = SourceSettingText(stored.settings, kVisualFilterEdgeReferenceSetting);
    // The edge reference is restored only when the caller left it out; a value that was sent
    // stays.
    if (FindSourceSetting(settings, kVisualFilterEdgeReferenceSetting) == nullptr && !edges.empty())
    {
        SetSourceSettingText(settings, kVisualFilterEdgeReferenceSetting, edges);
    }
    const std::wstring role = SourceSettingText(stored.settings, kNormalAssetRoleSetting);
    // A stored role replaces the one sent. With no stored role the caller's value passes through
    // unchanged.
    if (!role.empty())
    {
        SetSourceSettingText(settings, kNormalAssetRoleSetting, role);
    }
    SourceGroups::PreserveVideoDimensions(stored, settings);
}

// Puts a layout row into the form of a requested transform so that the two can be compared as a
// whole. The initializer is positional and depends on the field order x, y, scale x, scale y,
// rotation.
DomainTransform TransformOf(const SceneItemLayoutStateRecord& state) noexcept
{
    return DomainTransform{state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees};
}

} // namespace

CoreResult WorkspaceSession::RenameSourceDefinition(std::wstring_view sourceId, std::wstring_view name)
{
    return RunEdit(
        [&]
        {
            if (CoreResult result = RequireNonEmpty(name, L"source.name"); result.Failed())
            {
                return result;
            }
            SourceDefinitionRecord* source = nullptr;
            if (CoreResult result =
                    FindEditableSource(state_, sourceId, L"Core source definition was not found for rename.", source);
                result.Failed())
            {
                return result;
            }
            // The type is known only from the stored record, so the Replay refusal follows the
            // lookup; the new name is written once nothing but the final validation can refuse it.
            if (source->source_type_value == kReplayType)
            {
                return CoreFailure(CoreErrorCode::InvalidState, L"Replay Channel names are managed by Darara Didir.");
            }
            source->name = std::wstring(name);
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetSourceGroupSettings(std::wstring_view sourceId, std::wstring_view name,
                                                    bool singleActiveSource)
{
    return RunEdit(
        [&]
        {
            if (IsBlank(name))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.505437fd81937516");
            }
            SourceDefinitionRecord* source = FindSource(sourceId);
            // A missing source and one that is not a group give the same answer.
            if (source == nullptr || !IsGroupKindSource(source->source_type_value))
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.2ab1db51a3382256");
            }
            if (CoreResult result = RequireSourceInActiveCollection(state_, *source); result.Failed())
            {
                return result;
            }
            source->name = std::wstring(name);
            SetSourceSettingBoolean(source->settings, kGroupSingleActiveSourceSetting, singleActiveSource);
            // Run after the option is stored, so that the visibility of group items is settled
            // under the new value before the state is validated.
            ApplySourceGroupVisibilityRulesLocked({}, {});
            return ValidateState();
        });
}

// Depending on key and source type, the mark is stored as a boolean, removed, or handed to the
// spotlight reconciliation. A key outside the known flags is refused before the lock is taken,
// since that test needs no state.
CoreResult WorkspaceSession::SetSourceMetadataFlag(std::wstring_view sourceId, std::wstring_view flagKey, bool value)
{
    if (!IsMetadataFlagKey(flagKey))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Unknown source metadata flag.", std::wstring(flagKey));
    }
    const StateLock lock(*this);
    SourceDefinitionRecord* source = nullptr;
    if (CoreResult result = FindEditableSource(state_, sourceId, kSettingsSourceMissing, source); result.Failed())
    {
        return result;
    }
    const auto removeFlag = [&] {
        std::erase_if(source->settings, [&](const SourceSettingRecord& setting) { return setting.key == flagKey; });
    };
    // This source type cannot be given the hero mark. Clearing is still allowed and removes the
    // entry instead of storing false.
    if (flagKey == kSourceHeroSetting && IsSourceType(source->source_type_value, SourceType::DynamicCameraGrid))
    {
        if (value)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"source.hero.dynamicCameraGridUnavailable");
        }
        removeFlag();
        return CoreOk();
    }
    if (flagKey == kSourceSpotlightSetting)
    {
        // Switching on works on the whole state rather than this one source, while switching off
        // only deletes this source's entry.
        if (value)
        {
            ReconcileSourceSpotlight(state_, sourceId);
        }
        else
        {
            removeFlag();
        }
        return CoreOk();
    }
    SetSourceSettingBoolean(source->settings, flagKey, value);
    return CoreOk();
}

// Replaces the whole settings list of a source. The caller's list is normalized and completed with
// the owned settings before it goes in; sizes, flexy bounds and group visibility are then brought
// in line with it, and the validated result is committed.
CoreResult WorkspaceSession::SetSourceDefinitionSettings(std::wstring_view sourceId,
                                                         const std::vector<SourceSettingRecord>& settings,
                                                         bool reconcileFlexyContainer)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    SourceDefinitionRecord* source = nullptr;
    if (CoreResult result = FindEditableSource(state_, sourceId, kSettingsSourceMissing, source); result.Failed())
    {
        return result;
    }
    // Replay sources accept only a list that matches the stored one, apart from the flexy setting
    // and the marks. The comparison uses the list as sent, before it is normalized.
    if (source->source_type_value == kReplayType && !SameReplaySettings(source->settings, settings))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.b60684cd8e32c38f");
    }
    std::vector<SourceSettingRecord> replacement;
    if (CoreResult result = NormalizeSourceSettings(settings, replacement); result.Failed())
    {
        return result;
    }
    KeepOwnedSettings(*source, replacement);
    const bool groupKind = IsGroupKindSource(source->source_type_value);
    if (groupKind && !NormalizeGroupVisibilitySetting(replacement))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.6ec827ad94c4");
    }
    // Both values describe the source before the swap and cannot be recovered after it: the flag
    // decides on releasing the container, the copy lets the size reconciliation see the old
    // settings.
    const bool usedFlexy = SourceGroups::UsesFlexyContainer(state_, *source);
    const SourceDefinitionRecord stored = *source;
    source->settings = std::move(replacement);
    if (CoreResult result = ReapplyActiveDynamicContentToSourceSettings(state_, *source); result.Failed())
    {
        return result;
    }
    source = nullptr;
    SourceGroups::ReconcileConfiguredSourceDimensions(state_, stored, naturalSize_);
    // Runs when the caller asks for it or the source was a flexy container until now. Bounds are
    // released only if the new settings no longer use the container: a change from flexy to not
    // flexy gets there, a source that stays flexy does not. Geometry is reconciled against the
    // state from before the edit, and only when the release reports true.
    if (reconcileFlexyContainer || usedFlexy)
    {
        const SourceDefinitionRecord* edited = FindSourceDefinition(state_, sourceId);
        if (edited != nullptr && !SourceGroups::UsesFlexyContainer(state_, *edited) &&
            SourceGroups::ReleaseFlexyContainerBounds(state_, sourceId, naturalSize_, usedFlexy))
        {
            SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
        }
    }
    if (groupKind)
    {
        ApplySourceGroupVisibilityRulesLocked({}, {});
    }
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// Writes new settings and a new transform as one edit, so that neither is kept if the other is
// refused. Source, layout, scene and item are checked against each other first, without changing
// anything; the writes start with the guard.
CoreResult WorkspaceSession::SetSourceDefinitionSettingsAndSceneItemTransform(
    std::wstring_view sourceId, std::wstring_view layoutId, std::wstring_view sceneId, std::wstring_view itemId,
    const std::vector<SourceSettingRecord>& settings, const DomainTransform& transform)
{
    const StateLock lock(*this);
    const SourceDefinitionRecord* source = FindSource(sourceId);
    if (source == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, kSettingsSourceMissing, std::wstring(sourceId));
    }
    if (source->source_type_value == kReplayType)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.9cae75f0fcfe");
    }
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for item transform.",
                           std::wstring(layoutId));
    }
    const SceneRecord* scene = FindScene(sceneId);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for item transform.",
                           std::wstring(sceneId));
    }
    if (!SceneBelongsToLayout(state_, scene->id, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene item transform layout belongs to a different collection.");
    }
    const SceneItemRecord* item = FindSceneItem(scene->id, itemId);
    if (item == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene item was not found for transform.",
                           std::wstring(itemId));
    }
    if (item->source_id != sourceId)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene item does not reference the edited source definition.");
    }
    if (IsSourceType(source->source_type_value, SourceType::Draw))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.1aa42d3f7ea5");
    }
    std::vector<SourceSettingRecord> replacement;
    if (CoreResult result = NormalizeSourceSettings(settings, replacement); result.Failed())
    {
        return result;
    }
    if (!IsValidTransform(transform))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene item transform is not valid.");
    }
    // The layout size bounds the scale of these types. On a layout 1280 by 720, a scale_y of -720
    // passes and 721 is refused.
    if (IsSourceType(source->source_type_value, SourceType::DynamicText) ||
        IsSourceType(source->source_type_value, SourceType::DynamicMedia))
    {
        const double width = std::max<double>(layout->width, 1.0);
        const double height = std::max<double>(layout->height, 1.0);
        if (std::abs(transform.scale_x) > width || std::abs(transform.scale_y) > height)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.751eecb69c1e12b4");
        }
    }
    const std::wstring itemKey = item->id;
    const bool syncLocked = item->transform_sync_locked;
    source = nullptr;
    scene = nullptr;
    layout = nullptr;
    item = nullptr;

    // Taken before the layout state is made, so that a later refusal leaves no new row.
    DomainMutationGuard guard(state_);
    if (CoreResult result = EnsureSceneItemLayoutStateForLayout(layoutId, itemKey); result.Failed())
    {
        return result;
    }
    const SceneItemLayoutStateRecord* row = FindSceneItemLayoutState(layoutId, itemKey);
    if (row == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core scene item layout state was not available for transform.");
    }
    // A transform equal to the stored one is no move, so the settings of a locked item can still
    // be changed through this method as long as its present transform is sent along.
    const bool moves = !(transform == TransformOf(*row));
    if (moves && VirtualSets::ResolveAssignments(state_).LockedItems.contains(itemKey))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"virtualSet.assignment.transformLocked");
    }
    if (moves && syncLocked)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"scene.transformSync.locked");
    }
    // Needed after the size reconciliation, which may have altered the row by then.
    const double previousScaleX = row->scale_x;
    const double previousScaleY = row->scale_y;
    row = nullptr;

    SourceDefinitionRecord* edited = FindSource(sourceId);
    KeepOwnedSettings(*edited, replacement);
    const bool usedFlexy = SourceGroups::UsesFlexyContainer(state_, *edited);
    const SourceDefinitionRecord stored = *edited;
    edited->settings = std::move(replacement);
    if (CoreResult result = ReapplyActiveDynamicContentToSourceSettings(state_, *edited); result.Failed())
    {
        return result;
    }
    edited = nullptr;
    SourceGroups::ReconcileConfiguredSourceDimensions(state_, stored, naturalSize_);

    SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(layoutId, itemKey);
    // Position and rotation are written in any case; each scale axis is decided on its own. If the
    // row had scale_x 2, the caller sends 2 and the reconciliation made it 1.5, then 1.5 stays;
    // had the caller sent 3, it would become 3.
    state->x = transform.x;
    state->y = transform.y;
    state->rotation_degrees = transform.rotation_degrees;
    // A scale the caller left as it was keeps what the size reconciliation made of it.
    if (transform.scale_x != previousScaleX)
    {
        state->scale_x = transform.scale_x;
    }
    if (transform.scale_y != previousScaleY)
    {
        state->scale_y = transform.scale_y;
    }
    const SourceDefinitionRecord* now = FindSourceDefinition(state_, sourceId);
    // Only a source that has just stopped being a flexy container has its bounds released; one
    // that was none before is left alone.
    if (usedFlexy && !SourceGroups::UsesFlexyContainer(state_, *now) &&
        SourceGroups::ReleaseFlexyContainerBounds(state_, sourceId, naturalSize_, true))
    {
        SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
    }
    // Follows the last direct write to the item's geometry, so that the synchronization starts
    // from the final values.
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

} // namespace Orvex::Native::Core
