/*
 * Seeding completes state_ in one fixed sequence driven by EnsureSeedState: render profiles, then
 * a layout and a dynamic source group for each collection, then scenes, then the steps that work
 * across the whole workspace. The small helpers only read a snapshot to pick, name or test scenes,
 * while the Ensure methods append records and return early where a collection already has what
 * they supply. Later steps build on what earlier ones appended, so the order of the calls matters.
 * The first failure ends the run, and nothing here rolls back records that were added before it.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/ItemLayoutStates.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/LayoutConfiguration.h"
#include "runtime/core/workspace/rules/SavedSceneTransitions.h"
#include "runtime/core/workspace/rules/TriggerNormalization.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <string>
#include <vector>

// The minimum structure every collection of a workspace carries, completed in place on
// each load, each new layout and the first-run setup. Each step only adds or repairs what
// is missing, so running it over its own result changes nothing.
namespace Orvex::Native::Core
{
namespace
{

// Names are compared without regard to case, so an existing "scene" blocks this one too.
constexpr wchar_t kDefaultSceneName[] = L"Scene";
// "Scene 2" up to this number before the name falls back to a time stamp.
constexpr int kHighestNumberedSceneName = 999;

// A scene that preview and program may show: visible and not a replay channel scene.
bool IsVisibleUserScene(const SceneRecord& scene) noexcept
{
    return !scene.is_hidden && scene.scene_type != kSceneTypeManagedChannel;
}

// The visible scene of the collection with the lowest order, then the smaller name, then
// the earlier one in the snapshot.
const SceneRecord* FirstVisibleScene(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const SceneRecord* first = nullptr;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id != collectionId || !IsVisibleUserScene(scene))
        {
            continue;
        }
        // Both comparisons are strict, so a full tie keeps the earlier record. With C at order 2,
        // B at 0 and A at 0, B replaces C by order and A then replaces B by name. The result
        // points into snapshot.scenes and must not be used after a scene is appended.
        if (first == nullptr || scene.display_order < first->display_order ||
            (scene.display_order == first->display_order && scene.name < first->name))
        {
            first = &scene;
        }
    }
    return first;
}

bool CollectionHasSceneNamed(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name)
{
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(),
                       [&](const SceneRecord& scene)
                       { return scene.collection_id == collectionId && EqualIgnoreCase(scene.name, name); });
}

// "Scene", else the first free "Scene N", else "Scene <time stamp>"; hidden and replay
// channel scenes hold names too.
std::wstring DefaultSceneName(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    if (!CollectionHasSceneNamed(snapshot, collectionId, kDefaultSceneName))
    {
        return kDefaultSceneName;
    }
    // Numbering starts at 2 because the plain name counts as the first. With "Scene" and "Scene 2"
    // taken, the loop returns "Scene 3"; it tries 998 numbers before giving up.
    for (int number = 2; number <= kHighestNumberedSceneName; ++number)
    {
        std::wstring candidate = std::wstring(kDefaultSceneName) + L" " + std::to_wstring(number);
        if (!CollectionHasSceneNamed(snapshot, collectionId, candidate))
        {
            return candidate;
        }
    }
    return std::wstring(kDefaultSceneName) + L" " + UtcTimestampNow();
}

// The scene exists, belongs to the collection and may be shown.
bool IsShowableSceneOfCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                 std::wstring_view collectionId)
{
    // An id that matches no scene gives false just like a hidden scene or one of another
    // collection, so callers can treat every unusable id alike.
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(),
                       [&](const SceneRecord& scene) {
                           return scene.id == sceneId && scene.collection_id == collectionId &&
                                  IsVisibleUserScene(scene);
                       });
}

} // namespace

// Gives a collection without a layout the single layout of the seed catalog. The record is built
// and validated as a local value and appended last, so a failure in this method leaves
// state_.layouts as it was.
CoreResult WorkspaceSession::EnsureInitialLayoutLocked(std::wstring_view collectionId, bool collectionActive)
{
    // One layout of any kind is enough, even an inactive one, so the seed is not put back beside
    // layouts that are already there.
    const bool hasLayout =
        std::any_of(state_.layouts.begin(), state_.layouts.end(),
                    [&](const LayoutRecord& layout) { return layout.collection_id == collectionId; });
    if (hasLayout)
    {
        return CoreOk();
    }
    const std::vector<SeedLayoutDefinition> seeds = BuildSeedLayoutCatalog();
    // The code below reads seeds.front(), which needs at least one entry, and more than one would
    // leave the choice open.
    if (seeds.size() != 1)
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"The authoritative seed catalog must define exactly one initial layout.");
    }
    const SeedLayoutDefinition& seed = seeds.front();
    LayoutRecord layout;
    layout.id = NewDomainId(L"lay");
    if (layout.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a default layout id.");
    }
    layout.collection_id = std::wstring(collectionId);
    layout.name = seed.name;
    layout.layout_type = static_cast<std::int32_t>(seed.layoutType);
    layout.width = seed.width;
    layout.height = seed.height;
    layout.video_preset_id = seed.videoPresetId;
    // One active layout in the whole workspace, and only in the active collection.
    layout.is_active = seed.isActive && collectionActive &&
                       std::none_of(state_.layouts.begin(), state_.layouts.end(),
                                    [](const LayoutRecord& other) { return other.is_active; });
    // Checked before the append, so a rejected configuration never enters state_.
    if (CoreResult result = ValidateLayoutConfiguration(layout, BuildLayoutPresetCatalogForState(state_));
        result.Failed())
    {
        return result;
    }
    state_.layouts.push_back(std::move(layout));
    return CoreOk();
}

CoreResult WorkspaceSession::EnsureDefaultDynamicSourceGroupLocked(std::wstring_view collectionId)
{
    // The group is recognised by its name, ignoring case, and not by a stored id. After a rename
    // it counts as absent and the next run adds a new one.
    const bool present = std::any_of(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                                     [&](const DynamicSourceGroupRecord& group) {
                                         return group.collection_id == collectionId &&
                                                EqualIgnoreCase(group.name, kDefaultDynamicSourceGroupName);
                                     });
    if (present)
    {
        return CoreOk();
    }
    DynamicSourceGroupRecord group;
    group.id = NewDomainId(L"dsg");
    if (group.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core domain could not generate a default dynamic source group id.");
    }
    group.collection_id = std::wstring(collectionId);
    group.name = kDefaultDynamicSourceGroupName;
    // Order 0 may tie with a group that is already first; EnsureSeedState calls
    // NormalizeDynamicSourceGroupOrder for the collection right afterwards.
    group.display_order = 0;
    group.behavior = 0;
    state_.dynamic_source_groups.push_back(std::move(group));
    return CoreOk();
}

// Finds or creates one scene that can be shown, then uses its id to repair the preview and program
// choices. The collection is a reference into state_.collections, which must therefore not grow
// during the call; only state_.scenes does.
CoreResult WorkspaceSession::EnsureDefaultSceneLocked(CollectionRecord& collection)
{
    std::wstring fallbackId;
    if (const SceneRecord* first = FirstVisibleScene(state_, collection.id))
    {
        fallbackId = first->id;
    }
    else
    {
        // The new scene takes the first place.
        for (SceneRecord& scene : state_.scenes)
        {
            // No visible scene was found, so only hidden and replay channel scenes can be left to
            // shift. Orders 0 and 1 become 1 and 2, which frees 0 for the new scene and keeps the
            // others in sequence.
            if (scene.collection_id == collection.id)
            {
                ++scene.display_order;
            }
        }
        SceneRecord scene;
        scene.id = NewDomainId(L"scn");
        if (scene.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a default scene id.");
        }
        scene.collection_id = collection.id;
        scene.name = DefaultSceneName(state_, collection.id);
        scene.transition_duration_ms = collection.transition_duration_seed_ms;
        ApplySceneSpotlightDefaults(state_, scene, collection.transition_duration_seed_ms);
        scene.display_order = 0;
        // Copied before the record is moved into the vector, because scene.id can no longer be
        // relied on after the move.
        fallbackId = scene.id;
        state_.scenes.push_back(std::move(scene));
    }
    // Preview and program are tested separately, so a usable choice survives. If preview names a
    // missing scene and program a visible one, only preview changes. An id of a scene in another
    // collection is replaced as well.
    if (!IsShowableSceneOfCollection(state_, collection.preview_scene_id, collection.id))
    {
        collection.preview_scene_id = fallbackId;
    }
    if (!IsShowableSceneOfCollection(state_, collection.program_scene_id, collection.id))
    {
        collection.program_scene_id = fallbackId;
    }
    return CoreOk();
}

CoreResult WorkspaceSession::EnsureSeedState()
{
    if (CoreResult result = MergeSeedRenderProfilesLocked(); result.Failed())
    {
        return result;
    }
    // No step creates a collection, so an empty list is reported as an error rather than seeded.
    if (state_.collections.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.0cf16a81947f4e30");
    }
    // Collections are never added or removed below, so indexes stay valid; records of
    // other vectors are appended to, so only ids are kept across steps.
    for (std::size_t i = 0; i < state_.collections.size(); ++i)
    {
        const std::wstring collectionId = state_.collections[i].id;
        if (CoreResult result = EnsureInitialLayoutLocked(collectionId, state_.collections[i].is_active);
            result.Failed())
        {
            return result;
        }
        if (CoreResult result = EnsureDefaultDynamicSourceGroupLocked(collectionId); result.Failed())
        {
            return result;
        }
        NormalizeDynamicSourceGroupOrder(collectionId);
    }
    // Taken by reference because the preview and program ids are written into the stored
    // collection.
    for (CollectionRecord& collection : state_.collections)
    {
        if (CoreResult result = EnsureDefaultSceneLocked(collection); result.Failed())
        {
            return result;
        }
    }

    // Active layouts first; every layout of every collection gets its channel scenes.
    std::vector<std::wstring> layoutIds;
    layoutIds.reserve(state_.layouts.size());
    // Two passes over the same list put active layouts first and keep the order within each half:
    // A inactive, B active, C inactive gives B, A, C. Ids are gathered up front so that the calls
    // below hold no reference into state_.layouts.
    for (const bool active : {true, false})
    {
        for (const LayoutRecord& layout : state_.layouts)
        {
            if (layout.is_active == active)
            {
                layoutIds.push_back(layout.id);
            }
        }
    }
    for (const std::wstring& layoutId : layoutIds)
    {
        if (CoreResult result = EnsureReplayChannelScenesLocked(layoutId); result.Failed())
        {
            return result;
        }
    }
    // Called once after the loop, because inside it the later layouts would still lack their
    // channel scenes.
    RemoveStrayReplaySourcesLocked();
    if (CoreResult result = EnsureDefaultMultiviewsLocked(); result.Failed())
    {
        return result;
    }
    if (CoreResult result = EnsureDefaultChannelsLocked(); result.Failed())
    {
        return result;
    }

    // The rule functions from here on work on the snapshot directly and draw from idRandom_, which
    // must be set before this point.
    if (CoreResult result = EnsureSavedSceneTransitions(state_, *idRandom_); result.Failed())
    {
        return result;
    }
    if (CoreResult result = EnsureAutoSwitchers(state_, *idRandom_); result.Failed())
    {
        return result;
    }
    // Comes after transitions and auto switchers are completed, so references are judged against
    // the finished lists, and before EnsureTriggers works on the triggers.
    RemoveUnavailableTriggerReferences(state_);
    if (CoreResult result = EnsureTriggers(state_, *idRandom_); result.Failed())
    {
        return result;
    }

    ApplyOutputProfileDefaultsLocked();
    // Placed after the steps that complete scenes, channels and multiviews, so that scene items
    // they may have added are covered too.
    if (CoreResult result = EnsureEverySceneItemLayoutState(state_); result.Failed())
    {
        return result;
    }
    for (const CollectionRecord& collection : state_.collections)
    {
        // Done for each collection, not just those given a new scene, since channel scenes may
        // have been added to any of them.
        NormalizeSceneOrder(collection.id);
    }
    return EnsureDorezuzOvezorovLayers(state_, *idRandom_);
}

} // namespace Orvex::Native::Core
