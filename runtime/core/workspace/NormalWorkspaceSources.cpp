/*
 * Builds and repairs the fixed scenes and sources of one collection, writing into the session's
 * state_ from the data in a NormalWorkspaceRun. Stage flags stop a second creation, while role
 * settings and scene ids let existing sources be found again and put back to the required values.
 * Direct changes to state_ need StateLock, which every step here takes itself except
 * ApplyNormalMasterAudioLocked, whose caller must hold it. That last step reads the volume from
 * the sources that EnsureNormalMasterReferences creates, so a master without references gets the
 * default level.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The standard sources of the reduced level: the five asset scenes with their chat and
// motion template sources, the guest screen of the content master, the host camera, the
// references every user scene holds to the sound and music masters, and the audio level
// of the two masters. Each source is recognised by its asset role, never by its name.
namespace Orvex::Native::Core
{
namespace
{

// One row per asset scene. The pointers refer to string literals, which live for the whole
// program, so the table can be constexpr and rows need no ownership.
struct NormalAsset
{
    const wchar_t* sceneName;
    const wchar_t* sourceName;
    const wchar_t* providerKey;
    // Stored on the source under kNormalAssetRoleSetting. IsManualDataSourceRole compares these
    // exact strings, so a change to "banner" or "scroll" must be made in both places.
    const wchar_t* role;
    const wchar_t* templateId;
};

constexpr wchar_t kBuiltInChatTemplate[] = L"orvex-built-in-chat-Blue-Edge";

// The row order is the order in which the scenes are created. A row added later reaches only
// collections whose stage 2 flag is still unset, because the table is not read for the others.
constexpr NormalAsset kNormalAssets[] = {
    {L"Platform Chat Asset", L"Platform Chat", L"PlatformChat", L"chat", kBuiltInChatTemplate},
    {L"Motion Template Asset", L"Motion Template", L"MotionTemplate", L"banner",
     L"orvex-built-in-headline-Plain-Auto-Width"},
    {L"Ticker Template Asset", L"Ticker Template", L"MotionTemplate", L"scroll",
     L"orvex-built-in-ticker-Breaking-Strip"},
    {L"Platform Paid Chat Asset", L"Platform Paid Chat", L"PlatformChat", L"paid-chat", kBuiltInChatTemplate},
    {L"Platform Member Chat Asset", L"Platform Member Chat", L"PlatformChat", L"member-chat", kBuiltInChatTemplate},
};

// Serves both as the base for a new unique name and as the prefix that IsGuestScreenCatalogName
// accepts, so the two cannot drift apart.
constexpr wchar_t kGuestScreenName[] = L"Dynamic Guest Screen";
constexpr wchar_t kGuestScreenRole[] = L"guest-screen";
constexpr wchar_t kDataSourceModeSetting[] = L"dataSource.mode";
// Held on the source that shows a master, as a percentage from 0 to 100. The audio sources inside
// the master receive the same level as a gain from 0 to 1.
constexpr wchar_t kVolumeSetting[] = L"normalAudioVolumePercent";
constexpr wchar_t kAudioInitializedSetting[] = L"normalAudioInitialized";
constexpr double kDefaultVolumePercent = 50.0;

SourceSettingRecord TextSetting(const wchar_t* key, std::wstring value)
{
    return SourceSettingRecord{key, SettingValue::Text(std::move(value))};
}

// "Dynamic Guest Screen", alone or followed by one space and decimal digits: the names
// the catalog gives guest screens.
bool IsGuestScreenCatalogName(std::wstring_view name) noexcept
{
    // Accepts "Dynamic Guest Screen" and "Dynamic Guest Screen 2", but not "Dynamic Guest
    // Screen2", "Dynamic Guest Screen " or "Dynamic Guest Screen 2b".
    const std::wstring_view base = kGuestScreenName;
    if (!name.starts_with(base))
    {
        return false;
    }
    std::wstring_view rest = name.substr(base.size());
    if (rest.empty())
    {
        return true;
    }
    // The size test rejects a lone trailing space. Without it the remainder after the space would
    // be empty, and all_of is true for an empty range.
    if (rest.front() != L' ' || rest.size() < 2)
    {
        return false;
    }
    rest.remove_prefix(1);
    return std::all_of(rest.begin(), rest.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool ShowsScene(const SourceDefinitionRecord& source, std::wstring_view sceneId)
{
    return IsSourceType(source.source_type_value, SourceType::Scene) &&
           SourceSettingText(source, L"sceneId") == sceneId;
}

// Both the provider and the role must match, so a chat asset is left out even though it carries a
// role setting too.
bool IsManualDataSourceRole(const SourceDefinitionRecord& source)
{
    if (source.provider_key != L"MotionTemplate")
    {
        return false;
    }
    const std::wstring_view role = SourceSettingText(source, kNormalAssetRoleSetting);
    return role == L"banner" || role == L"scroll";
}

// The stored volume of a master reference: a number clamped to 0 to 100, 50 otherwise.
double StoredVolumePercent(const SourceDefinitionRecord& source)
{
    // Stays in force when the setting is missing or holds a kind other than the two numeric ones,
    // such as text.
    double volume = kDefaultVolumePercent;
    if (const SourceSettingRecord* setting = FindSourceSetting(source.settings, kVolumeSetting))
    {
        if (setting->value.kind == SettingValueKind::Int64)
        {
            volume = static_cast<double>(setting->value.int64Value);
        }
        else if (setting->value.kind == SettingValueKind::Double)
        {
            volume = setting->value.doubleValue;
        }
    }
    // This test has to come before the clamp: NaN would pass through std::clamp unchanged, and
    // infinity would turn into 100 instead of the default.
    if (!std::isfinite(volume))
    {
        volume = kDefaultVolumePercent;
    }
    return std::clamp(volume, 0.0, 100.0);
}

} // namespace

// Works in two parts: the scenes are created once per collection, then the manual data source mode
// is enforced on every call, including calls for collections set up earlier. A failed creation
// returns at once, before the stage flags are set.
CoreResult WorkspaceSession::EnsureNormalAssetScenes(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    if (!run.collection.normal_user_scenes_stage2)
    {
        // Position 0,0 with the full layout width and height, so each asset source covers the
        // whole canvas.
        const DomainTransform fill{0.0, 0.0, static_cast<double>(run.layoutWidth),
                                   static_cast<double>(run.layoutHeight), 0.0};
        for (const NormalAsset& asset : kNormalAssets)
        {
            // CreateScene runs before this iteration takes the lock, whereas
            // CreateSourceInSceneLocked further down expects the lock to be held already.
            SceneRecord scene;
            if (CoreResult result = CreateScene(collectionId, asset.sceneName, scene); result.Failed())
            {
                return result;
            }
            std::vector<SourceSettingRecord> settings{TextSetting(kNormalAssetRoleSetting, asset.role),
                                                      TextSetting(L"templateId", asset.templateId)};
            // The mode is written at creation for the template assets only; chat sources have no
            // such setting added here.
            if (std::wstring_view(asset.providerKey) == L"MotionTemplate")
            {
                settings.push_back(TextSetting(kDataSourceModeSetting, L"manual"));
            }
            const StateLock lock(*this);
            SourceDefinitionRecord source;
            SceneItemRecord item;
            if (CoreResult result =
                    CreateSourceInSceneLocked(scene.id, run.layoutId, asset.providerKey, asset.sourceName, false,
                                              settings, fill, source, item, L"");
                result.Failed())
            {
                return result;
            }
            // The record returned by CreateScene is a local copy, so the type, the fixed source
            // and the panel visibility must be set on the scene inside state_. The fixed_source
            // link is also what the loop at the end of this method follows to reach the source.
            if (SceneRecord* live = FindLiveSceneById(state_, scene.id))
            {
                live->scene_type = kSceneTypeSingleSource;
                live->fixed_source = source.id;
                live->normal_panel_visible = false;
            }
        }
        const StateLock lock(*this);
        for (CollectionRecord& collection : state_.collections)
        {
            if (collection.id == collectionId)
            {
                // Reached only after all the assets were created. Stage 2 is the flag tested
                // above, so setting it is what prevents a second set of scenes.
                collection.normal_user_scenes_stage1 = true;
                collection.normal_user_scenes_stage2 = true;
                collection.normal_user_scenes_stage3 = true;
            }
        }
    }

    // The banner and ticker always take their text from the workspace, never a feed.
    const StateLock lock(*this);
    // Goes through fixed_source and the role, so a renamed scene or source is still found. A mode
    // that was changed to something else since the last call is overwritten here.
    for (const SceneRecord& scene : state_.scenes)
    {
        if (scene.collection_id != collectionId || scene.fixed_source.empty())
        {
            continue;
        }
        SourceDefinitionRecord* source = FindSource(scene.fixed_source);
        if (source != nullptr && IsManualDataSourceRole(*source))
        {
            SetSourceSettingText(source->settings, kDataSourceModeSetting, L"manual");
        }
    }
    return CoreOk();
}

// Finds the guest screen in three steps: by role, then by catalog name if that is allowed, and
// otherwise by creating one. Whichever way it was found, the item is then switched off, taken out
// of its groups and moved to the bottom.
CoreResult WorkspaceSession::EnsureNormalGuestScreen(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    const std::wstring& contentId = run.contentSceneId;
    const StateLock lock(*this);
    const CollectionRecord* collection = FindCollectionById(state_, collectionId);
    // Matching by name is allowed only once the collection has been marked as initialized. Before
    // that, a guest screen without the role is left alone and a new one is created, even if its
    // name would fit.
    const bool adoptByName = collection != nullptr && collection->normal_content_screen_initialized;

    std::wstring guestItemId;
    const SceneItemRecord* candidate = nullptr;
    for (const SceneItemRecord& item : state_.scene_items)
    {
        if (item.scene_id != contentId)
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, item.source_id);
        if (source == nullptr || !IsSourceType(source->source_type_value, SourceType::DynamicGuestScreen))
        {
            continue;
        }
        // A source with the role wins over any name match found earlier in the loop. Clearing the
        // candidate keeps the adoption step below from replacing the id just stored.
        if (SourceSettingText(*source, kNormalAssetRoleSetting) == kGuestScreenRole)
        {
            guestItemId = item.id;
            candidate = nullptr;
            break;
        }
        // Among several name matches the lowest display_order is taken. With matches at orders 4,
        // 1 and 3, the item at 1 is adopted; on equal orders the earlier one in the list stays.
        if (adoptByName && IsGuestScreenCatalogName(source->name) &&
            (candidate == nullptr || item.display_order < candidate->display_order))
        {
            candidate = &item;
        }
    }
    // Writing the role makes the adoption permanent: the next call recognises the source by role,
    // and it may then be renamed freely.
    if (candidate != nullptr)
    {
        guestItemId = candidate->id;
        if (SourceDefinitionRecord* source = FindSource(candidate->source_id))
        {
            SetSourceSettingText(source->settings, kNormalAssetRoleSetting, kGuestScreenRole);
        }
    }
    // From here on only the id is used. The candidate pointer refers into state_.scene_items and
    // could dangle once a new item is added to that list.
    if (guestItemId.empty())
    {
        SourceDefinitionRecord source;
        SceneItemRecord item;
        if (CoreResult result = CreateSourceInSceneLocked(
                contentId, run.layoutId, L"DynamicGuestScreen",
                UniqueCatalogSourceName(state_, collectionId, kGuestScreenName), false,
                {TextSetting(kNormalAssetRoleSetting, kGuestScreenRole)}, DomainTransform{}, source, item, L"");
            result.Failed())
        {
            return result;
        }
        guestItemId = item.id;
    }
    for (CollectionRecord& record : state_.collections)
    {
        if (record.id == collectionId)
        {
            record.normal_content_screen_initialized = true;
        }
    }
    // The guest screen stays dark until a guest is put on it, beneath everything else.
    SceneItemRecord* guest = FindSceneItem(contentId, guestItemId);
    // The item is looked up by id again because creation may have moved the records. The
    // initialized flag has already been set by now, even on this early return.
    if (guest == nullptr)
    {
        return CoreOk();
    }
    guest->is_enabled = false;
    guest->parent_group_item_id.clear();
    guest->gallery_group_id.clear();
    // An item already at 0 needs no reordering. Otherwise -1 places it before an item at 0, and
    // NormalizeSceneItemOrder then settles the final numbers.
    if (guest->display_order != 0)
    {
        guest->display_order = -1;
        NormalizeSceneItemOrder(contentId);
    }
    return CoreOk();
}

// Returns success without creating anything if the stage 2 flag is set, no camera was chosen, the
// run is an opening, or the previous snapshot already has a layout for the collection. A null
// previous snapshot counts as having none.
CoreResult WorkspaceSession::CreateNormalHostCameraScene(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    // Only a collection made just now, with a camera chosen at setup, gets the host scene.
    if (run.collection.normal_user_scenes_stage2 || run.collection.default_camera_id.empty() || run.opening ||
        (run.previous != nullptr && FirstLayoutForCollection(*run.previous, collectionId) != nullptr))
    {
        return CoreOk();
    }
    SceneCreateOptions options;
    options.center_and_fit = true;
    options.accept_drop = true;
    SceneRecord scene;
    if (CoreResult result = CreateScene(collectionId, L"Host", static_cast<std::uint32_t>(kSceneTypeSingleSource), L"",
                                        true, true, true, true, scene, options);
        result.Failed())
    {
        return result;
    }
    SourceDefinitionRecord source;
    SceneItemRecord item;
    // The camera id is copied from the collection into the source's own settings, and the audio
    // output mode is set to "None" from the start.
    if (CoreResult result = CreateSourceInScene(scene.id, run.layoutId, L"Camera", L"Host Camera", true,
                                                {TextSetting(kNormalAssetRoleSetting, L"host-camera"),
                                                 TextSetting(L"deviceId", run.collection.default_camera_id),
                                                 TextSetting(L"audioOutputMode", L"None")},
                                                source, item);
        result.Failed())
    {
        return result;
    }
    const StateLock lock(*this);
    // The scene was created before its source existed, so the link between them can only be filled
    // in now, on the live record.
    if (SceneRecord* live = FindLiveSceneById(state_, scene.id))
    {
        live->fixed_source = source.id;
    }
    return CoreOk();
}

// Gives each eligible user scene one item that shows the master. An existing reference is kept, a
// missing one reuses a source that already shows the master, and a new source is made only when
// there is none to share.
CoreResult WorkspaceSession::EnsureNormalMasterReferences(const NormalWorkspaceRun& run, const SceneRecord& master)
{
    const std::wstring& collectionId = run.CollectionId();
    // The loop reads this snapshot while state_ changes underneath it. Items added on the way do
    // not appear in it, which does no harm because each scene is visited once.
    const DomainSnapshot fresh = Snapshot();
    std::wstring masterSourceId;
    const auto firstSource =
        std::find_if(fresh.source_definitions.begin(), fresh.source_definitions.end(),
                     [&](const SourceDefinitionRecord& source) { return ShowsScene(source, master.id); });
    if (firstSource != fresh.source_definitions.end())
    {
        masterSourceId = firstSource->id;
    }
    // Scenes that are system managed, backgrounds, single source, managed channels, hidden or live
    // clones are skipped, which also leaves out the asset scenes made above.
    for (const SceneRecord& scene : fresh.scenes)
    {
        if (scene.collection_id != collectionId || scene.managed_by_system || scene.normal_background ||
            scene.scene_type == kSceneTypeSingleSource || scene.scene_type == kSceneTypeManagedChannel ||
            scene.is_hidden || IsLiveSceneClone(fresh, scene.id))
        {
            continue;
        }
        std::wstring referenceId;
        for (const SceneItemRecord& item : fresh.scene_items)
        {
            const SourceDefinitionRecord* source =
                item.scene_id == scene.id ? FindSourceDefinition(fresh, item.source_id) : nullptr;
            if (source != nullptr && ShowsScene(*source, master.id))
            {
                referenceId = item.id;
                break;
            }
        }
        // Adds the shared source by id, before this iteration takes the lock.
        if (referenceId.empty() && !masterSourceId.empty())
        {
            SceneItemRecord item;
            if (CoreResult result =
                    AddSourceToScene(scene.id, run.layoutId, masterSourceId, true, DomainTransform{}, item);
                result.Failed())
            {
                return result;
            }
            referenceId = item.id;
        }
        const StateLock lock(*this);
        // Still empty only if no source shows the master yet. With three scenes lacking a
        // reference, the first creates the source here and records its id, and the other two then
        // add that same source.
        if (referenceId.empty())
        {
            SourceDefinitionRecord source;
            SceneItemRecord item;
            if (CoreResult result = CreateSourceInSceneLocked(scene.id, run.layoutId, L"Scene", master.name, true,
                                                              {TextSetting(L"sceneId", master.id)}, DomainTransform{},
                                                              source, item, L"");
                result.Failed())
            {
                return result;
            }
            masterSourceId = source.id;
            referenceId = item.id;
        }
        // The reference is part of the scene's frame: on, locked and never inside a group.
        NormalizeSceneItemOrder(scene.id);
        if (SceneItemRecord* reference = FindSceneItem(scene.id, referenceId))
        {
            reference->parent_group_item_id.clear();
            reference->is_enabled = true;
            reference->is_locked = true;
        }
        // Runs again because leaving a group changes which items the reference is ordered among.
        NormalizeSceneItemOrder(scene.id);
    }
    return CoreOk();
}

// Carries the volume stored on the master's references over to the audio sources inside the
// master. The caller must hold the state lock.
void WorkspaceSession::ApplyNormalMasterAudioLocked(const NormalWorkspaceRun& run, const SceneRecord& master)
{
    double volume = kDefaultVolumePercent;
    for (SourceDefinitionRecord& source : state_.source_definitions)
    {
        // Writing the value back leaves a clamped number in the settings: a stored 150 becomes
        // 100, and a missing value becomes 50.
        if (ShowsScene(source, master.id))
        {
            volume = StoredVolumePercent(source);
            SetSourceSettingDouble(source.settings, kVolumeSetting, volume);
        }
    }
    // A volume of 80 gives a gain of 0.8. If no source shows the master, the default of 50 gives
    // 0.5.
    const double gain = volume / 100.0;
    for (SceneItemRecord& item : state_.scene_items)
    {
        SourceDefinitionRecord* source = item.scene_id == master.id ? FindSource(item.source_id) : nullptr;
        if (source == nullptr || !IsSourceType(source->source_type_value, SourceType::Audio))
        {
            continue;
        }
        // Audio placed in a master starts switched off: when first seen, and on every opening.
        const SourceSettingRecord* initialized = FindSourceSetting(source->settings, kAudioInitializedSetting);
        // A flag of another kind counts as not initialized, just like a missing one.
        const bool initializedBefore = initialized != nullptr && initialized->value.kind == SettingValueKind::Boolean &&
                                       initialized->value.booleanValue;
        // Outside an opening, an item that was initialized before keeps its on or off state, so a
        // choice made while working survives later runs.
        if (run.opening || !initializedBefore)
        {
            item.is_enabled = false;
            SetSourceSettingBoolean(source->settings, kAudioInitializedSetting, true);
        }
        // Written on every pass, also for items that are switched off, so they have the current
        // level when they are turned on.
        SetSourceSettingDouble(source->settings, L"audio.gain", gain);
    }
}

} // namespace Orvex::Native::Core
