/*
 * Creates a source definition together with the scene item that shows it, as one edit of the
 * workspace state. Two overloads take the state lock and share one locked method, which first
 * checks the arguments, layout and scene, then fills both records, appends them to state_ and lets
 * the scene and layout rules adjust the stored rows. A mutation guard spans the writes and is
 * committed only when the finished state validates, so a refusal on the way leaves no half-made
 * source. Background and asset scenes narrow which providers are accepted and how the new item
 * starts.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvex::Native::Core
{
namespace
{

// Counted in wchar_t units: a requested id of 512 is accepted, one of 513 is refused.
constexpr std::size_t kMaximumRequestedSourceIdLength = 512;

// Anything but None limits the scene to media providers.
enum class ChannelAssetScene
{
    None,
    Overlay,
    Underlay,
};

// The managed scenes that hold the overlay and underlay assets of the reduced level.
ChannelAssetScene ClassifyChannelAssetScene(const SceneRecord& scene) noexcept
{
    static constexpr std::array<std::wstring_view, 5> kOverlayAssetScenes = {
        L"overls_assets_a", L"overls_assets_b", L"overls_assets_c", L"overls_assets_d", L"overls_assets_e"};
    // The flag is tested before the name, so a scene that merely carries one of these names, such
    // as underlay_assets, is still treated as an ordinary scene.
    if (!scene.managed_by_system)
    {
        return ChannelAssetScene::None;
    }
    if (std::find(kOverlayAssetScenes.begin(), kOverlayAssetScenes.end(), scene.name) != kOverlayAssetScenes.end())
    {
        return ChannelAssetScene::Overlay;
    }
    return scene.name == L"underlay_assets" ? ChannelAssetScene::Underlay : ChannelAssetScene::None;
}

bool IsBackgroundProvider(std::wstring_view providerKey) noexcept
{
    return providerKey == L"Solid" || providerKey == L"Gradient" || providerKey == L"Image" || providerKey == L"Video";
}

bool IsMediaProvider(std::wstring_view providerKey) noexcept
{
    return providerKey == L"Image" || providerKey == L"Video";
}

} // namespace

CoreResult WorkspaceSession::CreateSourceInScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                 std::wstring_view providerKey, std::wstring_view name, bool visible,
                                                 const std::vector<SourceSettingRecord>& settings,
                                                 const DomainTransform& transform, SourceDefinitionRecord& source,
                                                 SceneItemRecord& item, std::wstring_view requestedSourceId)
{
    const StateLock lock(*this);
    return CreateSourceInSceneLocked(sceneIdOrName, layoutId, providerKey, name, visible, settings, transform, source,
                                     item, requestedSourceId);
}

CoreResult WorkspaceSession::CreateSourceInScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                 std::wstring_view providerKey, std::wstring_view name, bool visible,
                                                 const std::vector<SourceSettingRecord>& settings,
                                                 SourceDefinitionRecord& source, SceneItemRecord& item)
{
    const StateLock lock(*this);
    // Position 0,0, scale 1,1 and no rotation; the empty requested id makes the locked method
    // generate one.
    return CreateSourceInSceneLocked(sceneIdOrName, layoutId, providerKey, name, visible, settings,
                                     DomainTransform{0, 0, 1, 1, 0}, source, item, {});
}

// The caller must hold the state lock. source and item are filled before the last checks run, so
// their content counts only when the result succeeded.
CoreResult WorkspaceSession::CreateSourceInSceneLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                       std::wstring_view providerKey, std::wstring_view name,
                                                       bool visible, const std::vector<SourceSettingRecord>& settings,
                                                       const DomainTransform& transform,
                                                       SourceDefinitionRecord& source, SceneItemRecord& item,
                                                       std::wstring_view requestedSourceId)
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
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for source creation.",
                           std::wstring(sceneIdOrName));
    }
    if (!SceneBelongsToLayout(state_, scene->id, layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source creation layout belongs to a different collection.",
                           std::wstring(sceneIdOrName));
    }
    if (!scene->fixed_source.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Sources cannot be added or removed from this asset scene.",
                           scene->id);
    }
    const bool background = scene->normal_background;
    if (background && !IsBackgroundProvider(providerKey))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Choose a color, gradient, image or video background.");
    }
    const ChannelAssetScene assetScene = ClassifyChannelAssetScene(*scene);
    if (assetScene != ChannelAssetScene::None && !IsMediaProvider(providerKey))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.normal.assets.mediaOnly");
    }
    // Copied out because scene and layout point into state_, and the edits below can move or
    // replace its records. Clearing both pointers afterwards keeps later code from reading through
    // them.
    const std::wstring sceneId = scene->id;
    const std::wstring collectionId = scene->collection_id;
    // A width or height below 1 counts as 1, so the size limit below never drops to zero.
    const double layoutWidth = std::max<double>(layout->width, 1.0);
    const double layoutHeight = std::max<double>(layout->height, 1.0);
    scene = nullptr;
    layout = nullptr;

    // Opened before the first change to state_; a return without Commit undoes what was written
    // since.
    DomainMutationGuard guard(state_);
    // A transform equal to a default-constructed one means the caller asked for no placement; the
    // new layout row is then left with the geometry it was made with.
    const bool placed = !(transform == DomainTransform{});
    if (placed && !IsValidTransform(transform))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core source creation initial transform is not valid.",
                           std::wstring(sceneIdOrName));
    }
    const SourceTypeMetadataRecord* type = nullptr;
    if (CoreResult result = FindCreatableSourceType(providerKey, type); result.Failed())
    {
        return result;
    }
    // For these two types the scale is measured against the layout size. On a layout 1920 wide a
    // scale_x of 1920 or -1920 passes and 1921 is refused; the sign is ignored, so a negative
    // scale has the same limit.
    if (placed && (type->value == SourceType::DynamicText || type->value == SourceType::DynamicMedia) &&
        (std::abs(transform.scale_x) > layoutWidth || std::abs(transform.scale_y) > layoutHeight))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.42f3ae0988c8");
    }
    std::vector<SourceSettingRecord> normalized;
    if (CoreResult result = NormalizeSourceSettings(settings, normalized); result.Failed())
    {
        return result;
    }
    // An empty id asks for a generated one. A given id has to be non-blank, within the length
    // limit and not yet used by a stored source, since later lookups find the source by id alone.
    if (!requestedSourceId.empty() && (IsBlank(requestedSourceId) ||
                                       requestedSourceId.size() > kMaximumRequestedSourceIdLength ||
                                       FindSourceDefinition(state_, requestedSourceId) != nullptr))
    {
        return Localization::Failure(CoreErrorCode::InvalidState,
                                     L"native.WorkspaceSession.networkPreview.identityUnavailable");
    }

    source = SourceDefinitionRecord{};
    source.id = requestedSourceId.empty() ? NewDomainId(L"src") : std::wstring(requestedSourceId);
    source.source_type_value = SourceTypeValue(type->value);
    source.provider_key = std::wstring(type->name);
    source.name = std::wstring(name);
    source.settings = std::move(normalized);
    PrepareCreatedSourceRecord(state_, collectionId, source);
    if (IsGroupKindSource(source.source_type_value) && !NormalizeGroupVisibilitySetting(source.settings))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.7bd3a5c0b33d");
    }
    if (source.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a source definition id.");
    }

    item = SceneItemRecord{};
    item.id = NewDomainId(L"itm");
    if (item.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a scene item id.");
    }
    item.scene_id = sceneId;
    item.source_id = source.id;
    SeedSourceTransitionDurations(state_, collectionId, item);
    // The count is taken before the item is appended: with three items already in the scene the
    // new one gets order 3, after orders 0 to 2.
    item.display_order = std::count_if(state_.scene_items.begin(), state_.scene_items.end(),
                                       [&](const SceneItemRecord& other) { return other.scene_id == sceneId; });
    item.is_group_expanded = true;
    if (CoreResult result = ValidateSceneReferenceSourceDefinition(state_, source); result.Failed())
    {
        return result;
    }
    if (CoreResult result = ValidateSceneReferenceSourcePlacement(state_, item, source); result.Failed())
    {
        return result;
    }
    // In an asset scene the item starts disabled even when visible is true; background and asset
    // items are locked.
    item.is_enabled = visible && assetScene == ChannelAssetScene::None;
    item.is_locked = background || assetScene != ChannelAssetScene::None;
    const std::wstring sourceId = source.id;
    const std::wstring itemId = item.id;
    // The state receives copies, so from here on the rows in state_ and the output records can
    // differ; the changed parts are read back below.
    state_.source_definitions.push_back(source);
    state_.scene_items.push_back(item);
    // Makes the layout rows of the scene's items, which has to come before the lookup of the new
    // item's row.
    if (CoreResult result = EnsureSceneItemLayoutStatesForScene(sceneId); result.Failed())
    {
        return result;
    }
    SceneItemLayoutStateRecord* state = FindSceneItemLayoutState(layoutId, itemId);
    if (state == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core scene item layout state was not available for source creation.", itemId);
    }
    if (placed)
    {
        state->x = transform.x;
        state->y = transform.y;
        state->scale_x = transform.scale_x;
        state->scale_y = transform.scale_y;
        state->rotation_degrees = transform.rotation_degrees;
    }
    state = nullptr;
    // These rules can change whether the stored item is enabled, so the flag is read back into
    // item right after.
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, itemId, true); result.Failed())
    {
        return result;
    }
    item.is_enabled = FindSceneItem(sceneId, itemId)->is_enabled;
    // Underlay assets also get a scene of their own for the underlay panel; overlay assets get
    // none here.
    if (assetScene == ChannelAssetScene::Underlay)
    {
        SceneRecord channelScene;
        SceneItemRecord channelItem;
        if (CoreResult result = CreateChannelSourceSceneLocked(SceneChannelPanelKind::Underlay, layoutId, sceneId,
                                                               itemId, L"", channelScene, channelItem);
            result.Failed())
        {
            return result;
        }
        // channelScene is only a copy, so the flag is set on the stored scene found by its id.
        FindScene(channelScene.id)->managed_by_system = true;
    }
    if (CoreResult result = InheritSourceVisualFilterSyncLocked(sourceId); result.Failed())
    {
        return result;
    }
    // Read back after the filter sync step so that the caller sees the settings as stored, not as
    // first prepared.
    source = *FindSource(sourceId);
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

} // namespace Orvex::Native::Core
