/*
 * Creates a source together with its first scene item, and gives ordinary scenes of a normal
 * collection their shared background. CreateSourceInSceneLocked first checks layout, scene and
 * provider without touching the state, then builds both rows, stores them, applies the scene's
 * rules and validates the whole. A mutation guard spans the changes and is committed only when the
 * final validation succeeds. The two CreateSourceInScene overloads take the session lock and
 * forward to it. AddDefaultNormalBackground decides from a snapshot and then goes through the
 * public, locking calls.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <cmath>
#include <string>

// A new source always comes with its first item in a scene: both rows, the item's layout
// states and the scene's type rules form one edit that is kept only as a whole.
namespace Orvex::Native::Core
{
namespace
{

// The limit is counted in wide characters. A longer requested id is refused rather than shortened,
// since a cut id would no longer be the one the caller asked for.
constexpr std::size_t kMaximumRequestedSourceIdLength = 512;

// Overlay and Underlay scenes accept only images and videos, and their new items start hidden and
// locked. Underlay also gets a channel scene for each new item. None adds no such limits.
enum class ChannelAssetScene
{
    None,
    Overlay,
    Underlay,
};

// Only scenes the system manages hold channel assets, whatever a user scene is called.
ChannelAssetScene ClassifyChannelAssetScene(const SceneRecord& scene) noexcept
{
    if (!scene.managed_by_system)
    {
        return ChannelAssetScene::None;
    }
    static constexpr std::wstring_view kOverlayAssetScenes[] = {
        L"overls_assets_a", L"overls_assets_b", L"overls_assets_c", L"overls_assets_d", L"overls_assets_e"};
    // The whole name has to match exactly, including case; a scene whose name merely begins like
    // one of these is not an asset scene.
    if (std::find(std::begin(kOverlayAssetScenes), std::end(kOverlayAssetScenes), scene.name) !=
        std::end(kOverlayAssetScenes))
    {
        return ChannelAssetScene::Overlay;
    }
    return scene.name == L"underlay_assets" ? ChannelAssetScene::Underlay : ChannelAssetScene::None;
}

bool IsMediaProvider(std::wstring_view providerKey) noexcept
{
    return providerKey == L"Image" || providerKey == L"Video";
}

bool IsBackgroundProvider(std::wstring_view providerKey) noexcept
{
    return providerKey == L"Solid" || providerKey == L"Gradient" || IsMediaProvider(providerKey);
}

} // namespace

CoreResult FindCreatableSourceType(std::wstring_view providerKey, const SourceTypeMetadataRecord*& type)
{
    // After a NotFound failure type is null, but after the Replay refusal below it still points at
    // the Replay entry. Callers must go by the result, not by the pointer.
    type = SourceTypeRegistry::FindByName(providerKey);
    if (type == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core source type was not found in the approved source catalog.",
                           std::wstring(providerKey));
    }
    if (type->value == SourceType::Replay)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Replay Channel sources are created and managed by Darara Didir.");
    }
    return CoreOk();
}

bool CompleteSingleActiveSourceSetting(SourceDefinitionRecord& source)
{
    // For a source that is not a group this returns true and leaves the settings alone. False
    // therefore means one thing: a group holds the setting as something other than a Boolean.
    return !IsGroupKindSource(source.source_type_value) || NormalizeGroupVisibilitySetting(source.settings);
}

// The caller must hold the session lock. Both source and item are outputs that get filled before
// the last checks, so their contents mean nothing unless the call succeeds.
CoreResult WorkspaceSession::CreateSourceInSceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                       std::wstring_view providerKey, std::wstring_view name,
                                                       bool visible, const std::vector<SourceSettingRecord>& settings,
                                                       const DomainTransform& transform, SourceDefinitionRecord& source,
                                                       SceneItemRecord& item, std::wstring_view requestedSourceId)
{
    if (CoreResult result = RequireNonEmpty(providerKey, L"source.providerKey"); result.Failed())
    {
        return result;
    }
    if (CoreResult result = RequireNonEmpty(name, L"source.name"); result.Failed())
    {
        return result;
    }
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for source creation.",
                           std::wstring(layoutId));
    }
    // The sizes are copied because the layout pointer is given up before they are needed for the
    // box check.
    const std::uint32_t layoutWidth = layout->width;
    const std::uint32_t layoutHeight = layout->height;
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for source creation.",
                           std::wstring(sceneIdOrName));
    }
    if (!SceneBelongsToLayout(state_, scene->id, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core source creation layout belongs to a different collection.",
                           std::wstring(sceneIdOrName));
    }
    if (!scene->fixed_source.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Sources cannot be added or removed from this asset scene.",
                           scene->id);
    }
    if (scene->normal_background && !IsBackgroundProvider(providerKey))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Choose a color, gradient, image or video background.");
    }
    // This is worked out while the scene pointer is still usable; the result later decides
    // visibility, locking and the extra underlay scene.
    const ChannelAssetScene assetScene = ClassifyChannelAssetScene(*scene);
    if (assetScene != ChannelAssetScene::None && !IsMediaProvider(providerKey))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.normal.assets.mediaOnly");
    }
    // Every step below works with the scene's keys: the lists change on the way.
    const std::wstring sceneId = scene->id;
    const std::wstring collectionId = scene->collection_id;
    const bool backgroundScene = scene->normal_background;
    scene = nullptr;
    layout = nullptr;

    // From here on, a return without Commit gives up every change made to the state, which is why
    // the steps below can simply return their failure.
    DomainMutationGuard guard(state_);
    // A transform equal to a default-constructed one means that no placement was given. It is then
    // neither checked nor written, and the item keeps the layout state created for it.
    const bool explicitPlacement = transform != DomainTransform{};
    if (explicitPlacement && !IsValidTransform(transform))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source creation initial transform is not valid.",
                           std::wstring(sceneIdOrName));
    }
    const SourceTypeMetadataRecord* type = nullptr;
    if (CoreResult result = FindCreatableSourceType(providerKey, type); result.Failed())
    {
        return result;
    }
    const std::uint32_t typeValue = SourceTypeValue(type->value);
    // For box sources the scale fields hold a size in layout units, not a factor. On a layout 1920
    // wide a scale_x of 1920 fits and 1921 is refused; -1920 fits too, since only the magnitude is
    // compared.
    if (explicitPlacement && IsBoxSource(typeValue) &&
        (std::abs(transform.scale_x) > LayoutSideAtLeastOne(layoutWidth) ||
         std::abs(transform.scale_y) > LayoutSideAtLeastOne(layoutHeight)))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.42f3ae0988c8");
    }
    std::vector<SourceSettingRecord> normalized;
    if (CoreResult result = NormalizeSourceSettings(settings, normalized); result.Failed())
    {
        return result;
    }
    std::wstring sourceId;
    // An empty requested id asks for a generated one. A given id is taken unchanged or refused:
    // blank, overlong and already used ids all end in the same failure.
    if (requestedSourceId.empty())
    {
        sourceId = NewDomainId(L"src");
    }
    else if (IsBlank(requestedSourceId) || requestedSourceId.size() > kMaximumRequestedSourceIdLength ||
             FindSourceDefinition(state_, requestedSourceId) != nullptr)
    {
        return Localization::Failure(CoreErrorCode::InvalidState,
                                     L"native.WorkspaceSession.networkPreview.identityUnavailable");
    }
    else
    {
        sourceId = std::wstring(requestedSourceId);
    }

    source = SourceDefinitionRecord{};
    source.id = std::move(sourceId);
    source.source_type_value = typeValue;
    // The name comes from the registry entry rather than from the caller's text, so the stored key
    // has the catalog's own spelling.
    source.provider_key = std::wstring(type->name);
    source.name = std::wstring(name);
    source.settings = std::move(normalized);
    PrepareCreatedSourceRecord(state_, collectionId, source);
    if (!CompleteSingleActiveSourceSetting(source))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.7bd3a5c0b33d");
    }
    if (source.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a source definition id.");
    }

    item = SceneItemRecord{};
    item.id = NewDomainId(L"itm");
    item.scene_id = sceneId;
    item.source_id = source.id;
    SeedSourceTransitionDurations(state_, collectionId, item);
    // The new item is not in the list yet, so the count is the next free position: a scene with
    // items at 0, 1 and 2 gives 3.
    item.display_order = std::count_if(state_.scene_items.begin(), state_.scene_items.end(),
                                       [&](const SceneItemRecord& other) { return other.scene_id == sceneId; });
    item.is_group_expanded = true;
    if (item.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a scene item id.");
    }
    // Both checks run before the rows are stored and therefore get the new records passed in:
    // first the definition by itself, then its placement in this scene.
    if (CoreResult result = ValidateSceneReferenceSourceDefinition(state_, source); result.Failed())
    {
        return result;
    }
    if (CoreResult result = ValidateSceneReferenceSourcePlacement(state_, item, source); result.Failed())
    {
        return result;
    }

    // The state receives copies. From now on source and item are separate from the stored rows, so
    // later changes have to be carried across in one direction or the other.
    state_.source_definitions.push_back(source);
    state_.scene_items.push_back(item);
    if (CoreResult result = EnsureSceneItemLayoutStatesForScene(sceneId); result.Failed())
    {
        return result;
    }
    // The state for this layout is looked up only after the call above had its chance to add it.
    // The pointer is dropped again before the scene rules run, because they may erase layout
    // states.
    SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(layoutId, item.id);
    if (layoutState == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core scene item layout state was not available for source creation.", item.id);
    }
    // In an asset scene the item starts hidden even if the caller asked for a visible one. A
    // background scene honours the request but locks the item, as asset scenes do.
    item.is_enabled = visible && assetScene == ChannelAssetScene::None;
    item.is_locked = backgroundScene || assetScene != ChannelAssetScene::None;
    *FindSceneItem(sceneId, item.id) = item;
    if (explicitPlacement)
    {
        WriteTransform(*layoutState, transform);
    }
    layoutState = nullptr;
    // The final true says that the item is new. That lets the rules respect an item created hidden
    // instead of showing it as the scene's one source.
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, item.id, true); result.Failed())
    {
        return result;
    }
    // The rules may have changed the item's visibility in the stored row, so the caller's copy
    // takes it from there.
    if (const SceneItemRecord* stored = FindSceneItem(sceneId, item.id))
    {
        item.is_enabled = stored->is_enabled;
    }
    if (assetScene == ChannelAssetScene::Underlay)
    {
        // The underlay channel shows each asset through a channel source scene of its own.
        SceneRecord channelScene;
        // This receives the item placed in the new channel scene. Nothing here uses it, but it
        // must stay apart from item, which the caller gets back.
        SceneItemRecord shownItem;
        if (CoreResult result = CreateChannelSourceSceneLocked(SceneChannelPanelKind::Underlay, layoutId, sceneId,
                                                               item.id, L"", channelScene, shownItem);
            result.Failed())
        {
            return result;
        }
        // The local channelScene is not the stored row, so setting the flag on it would be lost.
        // The lookup by id reaches the row in the state.
        FindScene(channelScene.id)->managed_by_system = true;
    }
    if (CoreResult result = InheritSourceVisualFilterSyncLocked(source.id); result.Failed())
    {
        return result;
    }
    // The steps since the source was stored may have changed its row, the filter sync inheritance
    // among them, so the caller gets a fresh copy.
    source = *FindSource(source.id);
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    // The state is judged as a whole after all the adjustments. If it is not valid, the guard is
    // left uncommitted and both rows disappear with everything else.
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

CoreResult WorkspaceSession::CreateSourceInScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                 std::wstring_view providerKey, std::wstring_view name, bool visible,
                                                 const std::vector<SourceSettingRecord>& settings,
                                                 const DomainTransform& transform, SourceDefinitionRecord& source,
                                                 SceneItemRecord& item, std::wstring_view requestedSourceId)
{
    // The lock lives until the return, so the lookups, the edit and a possible rollback happen as
    // one step for other users of the session.
    const StateLock lock(*this);
    return CreateSourceInSceneLocked(sceneIdOrName, layoutId, providerKey, name, visible, settings, transform, source,
                                     item, requestedSourceId);
}

CoreResult WorkspaceSession::CreateSourceInScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                 std::wstring_view providerKey, std::wstring_view name, bool visible,
                                                 const std::vector<SourceSettingRecord>& settings,
                                                 SourceDefinitionRecord& source, SceneItemRecord& item)
{
    // The values are x, y, scale_x, scale_y and rotation. This overload also passes an empty
    // requested id, so the source gets a generated one.
    const DomainTransform origin{0.0, 0.0, 1.0, 1.0, 0.0};
    const StateLock lock(*this);
    return CreateSourceInSceneLocked(sceneIdOrName, layoutId, providerKey, name, visible, settings, origin, source,
                                     item, L"");
}

// Having nothing to do counts as success, and a scene that already shows the background is left
// alone, so calling this again is harmless. Placing the item and moving it are separate edits: if
// the move fails, the item stays placed and the failure is returned.
CoreResult WorkspaceSession::AddDefaultNormalBackground(std::wstring_view sceneId)
{
    // The decision reads a copy; the placement below takes the lock again per call.
    const DomainSnapshot snapshot = Snapshot();
    const SceneRecord* scene = FindSceneById(snapshot, sceneId);
    // Skipping the background scene itself keeps it from being placed inside itself, and a scene
    // with a fixed source would refuse the new item anyway.
    if (scene == nullptr || scene->managed_by_system || scene->normal_background || !scene->fixed_source.empty() ||
        IsLiveSceneClone(snapshot, scene->id))
    {
        return CoreOk();
    }
    const CollectionRecord* collection = FindCollectionById(snapshot, scene->collection_id);
    if (collection == nullptr || collection->functionality_level != kNormalFunctionalityLevel)
    {
        return CoreOk();
    }
    // If several scenes of the collection are flagged as background, the first in the list is
    // used.
    const auto background = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(),
                                         [&](const SceneRecord& other)
                                         { return other.collection_id == collection->id && other.normal_background; });
    const LayoutRecord* layout = FirstLayoutForCollection(snapshot, collection->id);
    if (background == snapshot.scenes.end() || layout == nullptr)
    {
        return CoreOk();
    }
    // The match is made on the scene id stored in the source, so renaming the background scene
    // does not break it. The lambda reads background and may be called only after the check for a
    // missing one above.
    const auto showsBackground = [&](const SourceDefinitionRecord& source)
    {
        return IsSourceType(source.source_type_value, SourceType::Scene) &&
               SourceSettingText(source, L"sceneId") == background->id;
    };
    for (const SceneItemRecord& placed : snapshot.scene_items)
    {
        // Items of other scenes yield null here, so only sources placed in this scene can end the
        // search.
        const SourceDefinitionRecord* source =
            placed.scene_id == scene->id ? FindSourceDefinition(snapshot, placed.source_id) : nullptr;
        if (source != nullptr && showsBackground(*source))
        {
            return CoreOk();
        }
    }
    // One Scene source serves the whole collection. The first scene that needs the background
    // creates it; later scenes find it here and only get another item for it.
    const auto existing = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                       [&](const SourceDefinitionRecord& source)
                                       { return source.collection_id == collection->id && showsBackground(source); });
    SceneItemRecord item;
    if (existing == snapshot.source_definitions.end())
    {
        SourceDefinitionRecord created;
        if (CoreResult result = CreateSourceInScene(scene->id, layout->id, L"Scene", background->name, true,
                                                    {{L"sceneId", SettingValue::Text(background->id)}},
                                                    DomainTransform{}, created, item, L"");
            result.Failed())
        {
            return result;
        }
    }
    else if (CoreResult result = AddSourceToScene(scene->id, layout->id, existing->id, true, DomainTransform{}, item);
             result.Failed())
    {
        return result;
    }
    // Kind 4 sends an item to the back of its scene's stack.
    return MoveSceneItem(scene->id, item.id, kDomainMoveLast);
}

} // namespace Orvex::Native::Core
