/*
 * Changes collections that already exist in the workspace state and switches the active one. Each
 * edit runs as a lambda passed to RunEdit: it looks the collection up in state_, refuses bad input
 * before its first write, and ends a successful run with ValidateState.
 * ApplyCollectionMonitoringDefault is the step shared by UpdateCollection and
 * SetCollectionMonitoringDefault; it reports no result and leaves validation to those two callers.
 * Turning the replay suite off also moves preview and program away from replay channel scenes, so
 * that edit picks a replacement scene before it changes anything.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <string>

// The edits of an existing collection and the choice of the active one.
namespace Orvex::Native::Core
{
namespace
{

// Monitoring routes of a source are numbered 0 to 7.
constexpr int kMonitoringRouteCount = 8;
// Instant Replay clips last from 1 to 600 seconds.
constexpr std::int64_t kShortestInstantReplaySeconds = 1;
constexpr std::int64_t kLongestInstantReplaySeconds = 600;
// The output folder's length limit, in characters (the limit itself is too long).
constexpr std::size_t kInstantReplayFolderLimit = 32768;

// The result points into snapshot.collections, so it must not be kept across a change to that
// container. It is null when no id matches, and the edits turn that into CollectionNotFound.
CollectionRecord* FindCollection(DomainSnapshot& snapshot, std::wstring_view collectionId) noexcept
{
    const auto found = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                    [&](const CollectionRecord& collection) { return collection.id == collectionId; });
    return found == snapshot.collections.end() ? nullptr : &*found;
}

CoreResult CollectionNotFound()
{
    return CoreFailure(CoreErrorCode::NotFound, L"Core collection was not found.");
}

// Only these two source types have their monitor routes rewritten when the collection's monitoring
// default changes; other sources keep their settings.
bool IsMonitoredMediaSource(const SourceDefinitionRecord& source) noexcept
{
    return IsSourceType(source.source_type_value, SourceType::Video) ||
           IsSourceType(source.source_type_value, SourceType::DynamicMedia);
}

// The scene that takes over preview and program when the replay suite goes: one of the
// collection's scenes that is no replay channel scene, visible before hidden, then the
// lowest order, then the earliest in the model.
const SceneRecord* ReplayFallbackScene(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    // Stays null when the collection has no scene besides replay channel scenes; the caller treats
    // that as a reason to refuse the edit.
    const SceneRecord* best = nullptr;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id != collectionId || scene.scene_type == kSceneTypeManagedChannel)
        {
            continue;
        }
        // The strict comparison keeps the earlier scene on a tie. Example: hidden A with order 1
        // is taken first, visible B with order 5 replaces it because visibility outranks order,
        // visible C with order 5 does not replace B, and hidden D with order 0 does not either.
        if (best == nullptr || (!scene.is_hidden && best->is_hidden) ||
            (scene.is_hidden == best->is_hidden && scene.display_order < best->display_order))
        {
            best = &scene;
        }
    }
    return best;
}

// An id that matches no scene counts as no replay channel scene, so such a preview or program id
// is left as it is when the suite is turned off.
bool ShowsReplayChannelScene(const DomainSnapshot& snapshot, std::wstring_view sceneId)
{
    const SceneRecord* scene = FindSceneById(snapshot, sceneId);
    return scene != nullptr && scene->scene_type == kSceneTypeManagedChannel;
}

} // namespace

CoreResult WorkspaceSession::RenameCollection(const std::wstring& collectionId, const std::wstring& name)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            if (CoreResult result = RequireNonEmpty(name, L"collection.name"); result.Failed())
            {
                return result;
            }
            CollectionRecord* collection = FindCollection(state_, collectionId);
            if (collection == nullptr)
            {
                return CollectionNotFound();
            }
            collection->name = name;
            // The stored colours go through the same assignment that UpdateCollection uses, with
            // the record's own four values as input, so a rename brings in no new colour.
            AssignCollectionBrandColors(*collection, collection->brand_primary_color, collection->brand_secondary_color,
                                        collection->brand_primary_text_color, collection->brand_secondary_text_color);
            return ValidateState();
        });
}

// Replaces name, profile and colours in one edit. All argument checks come before
// ApplyCollectionMonitoringDefault, the first step that writes, so a refused call has not yet
// touched the record or its sources.
CoreResult WorkspaceSession::UpdateCollection(const std::wstring& collectionId, const std::wstring& name,
                                              const std::wstring& brandPrimaryColor,
                                              const std::wstring& brandSecondaryColor,
                                              const std::wstring& brandPrimaryTextColor,
                                              const std::wstring& brandSecondaryTextColor,
                                              const CollectionProfileRecord& profile,
                                              std::uint32_t defaultTransitionDurationMs)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            // The longest duration itself is accepted. Zero passes too and has its own meaning
            // further down.
            if (defaultTransitionDurationMs > kLongestCollectionTransitionDurationMs)
            {
                return Localization::Failure(
                    CoreErrorCode::InvalidArgument,
                    L"collection.transition.invalidDuration.WorkspaceSession.UpdateCollection");
            }
            if (CoreResult result = RequireNonEmpty(name, L"collection.name"); result.Failed())
            {
                return result;
            }
            CollectionRecord* collection = FindCollection(state_, collectionId);
            if (collection == nullptr)
            {
                return CollectionNotFound();
            }
            if (!IsAllowedCollectionFunctionality(profile))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"collection.functionality.invalid.WorkspaceSession.context2");
            }
            if (!ValidCollectionAssetsDirectory(profile.assets_directory))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"collection.assets.invalid");
            }
            // The level of an existing collection is fixed: the profile has to repeat the stored
            // one. The later copy of the whole profile therefore cannot change it.
            if (profile.functionality_level != collection->functionality_level)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"collection.functionality.immutable");
            }

            // Runs while the record still holds the old default, so a change reaches the sources.
            ApplyCollectionMonitoringDefault(*collection, profile.monitor_new_inputs);
            collection->name = name;
            // The cast limits the copy to the CollectionProfileRecord part of the record. Members
            // that CollectionRecord declares itself, outside that base, keep their values.
            static_cast<CollectionProfileRecord&>(*collection) = profile;
            if (profile.functionality_level == kNormalFunctionalityLevel)
            {
                // The Normal workspace has no preview of its own.
                collection->preview_scene_id = collection->program_scene_id;
            }
            AssignCollectionBrandColors(*collection, brandPrimaryColor, brandSecondaryColor, brandPrimaryTextColor,
                                        brandSecondaryTextColor);
            // Zero means that the caller sets no duration, and the stored seed stays.
            if (defaultTransitionDurationMs != 0)
            {
                collection->transition_duration_seed_ms = defaultTransitionDurationMs;
            }
            return ValidateState();
        });
}

// Sets the flag and carries it over to the enabled monitor routes of the collection's video and
// dynamic media sources. It writes straight into state_, so it has to be called from within an
// edit that validates afterwards.
void WorkspaceSession::ApplyCollectionMonitoringDefault(CollectionRecord& collection, bool monitorNewInputs)
{
    // With an unchanged flag nothing is rewritten, so mute and solo choices made per source
    // survive an update that leaves the default alone.
    if (collection.monitor_new_inputs == monitorNewInputs)
    {
        return;
    }
    collection.monitor_new_inputs = monitorNewInputs;
    for (SourceDefinitionRecord& source : state_.source_definitions)
    {
        if (source.collection_id != collection.id || !IsMonitoredMediaSource(source))
        {
            continue;
        }
        for (int route = 0; route < kMonitoringRouteCount; ++route)
        {
            // Route 3, for example, gives the prefix "audio.route.monitor.3." and the keys
            // "audio.route.monitor.3.enabled", "audio.route.monitor.3.muted" and
            // "audio.route.monitor.3.solo".
            const std::wstring prefix = L"audio.route.monitor." + std::to_wstring(route) + L".";
            // A route without this setting reads as disabled and is skipped, so no mute or solo
            // entries are added for routes that are not in use.
            if (!SourceSettingBoolean(source.settings, prefix + L"enabled", false))
            {
                continue;
            }
            // Muted is the inverse of the default: true for monitorNewInputs stores muted as
            // false. Solo is cleared in both directions.
            SetSourceSettingBoolean(source.settings, prefix + L"muted", !monitorNewInputs);
            SetSourceSettingBoolean(source.settings, prefix + L"solo", false);
        }
    }
}

CoreResult WorkspaceSession::SetCollectionMonitoringDefault(const std::wstring& collectionId, bool monitorNewInputs)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            // The id has to name the collection that is active now. A request made for one that
            // has since been switched away from fails with NotFound instead of changing a
            // collection in the background.
            CollectionRecord* active = FindActiveCollection(state_);
            if (active == nullptr || active->id != collectionId)
            {
                return Localization::Failure(CoreErrorCode::NotFound,
                                             L"automation.workspace.collection.monitoringDefault.stale");
            }
            ApplyCollectionMonitoringDefault(*active, monitorNewInputs);
            return ValidateState();
        });
}

CoreResult WorkspaceSession::UpdateActiveCollectionReplaySettings(bool replaySuiteEnabled, bool instantReplayEnabled,
                                                                  const std::wstring& instantReplayOutputFolder,
                                                                  std::int64_t instantReplayMaximumSeconds)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            CollectionRecord* active = FindActiveCollection(state_);
            if (active == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core active collection was not found.");
            }
            if (instantReplayMaximumSeconds < kShortestInstantReplaySeconds ||
                instantReplayMaximumSeconds > kLongestInstantReplaySeconds)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.698ee596cae689b9");
            }
            // The length is measured after trimming, so surrounding blanks do not count: 32767
            // remaining characters pass and 32768 are refused. A folder that trims to nothing
            // passes this check.
            std::wstring folder = TrimWhitespace(instantReplayOutputFolder);
            if (folder.size() >= kInstantReplayFolderLimit)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.67fe825730747e5c");
            }
            // The replacement is settled before any field is written, and its id is copied so that
            // no pointer into the scenes is needed later. Turning the suite off requires such a
            // scene even if neither preview nor program shows a replay channel scene at the
            // moment.
            std::wstring fallbackSceneId;
            if (!replaySuiteEnabled)
            {
                const SceneRecord* fallback = ReplayFallbackScene(state_, active->id);
                if (fallback == nullptr)
                {
                    return Localization::Failure(CoreErrorCode::InvalidState, L"native.c9cee26899c8596e");
                }
                fallbackSceneId = fallback->id;
            }

            active->replay_suite_enabled = replaySuiteEnabled;
            active->instant_replay_enabled = instantReplayEnabled;
            active->instant_replay_output_folder = std::move(folder);
            active->instant_replay_maximum_seconds = instantReplayMaximumSeconds;
            // Preview and program are tested separately, so one that already shows an ordinary
            // scene keeps it while the other moves to the fallback.
            if (!replaySuiteEnabled)
            {
                if (ShowsReplayChannelScene(state_, active->preview_scene_id))
                {
                    active->preview_scene_id = fallbackSceneId;
                }
                if (ShowsReplayChannelScene(state_, active->program_scene_id))
                {
                    active->program_scene_id = fallbackSceneId;
                }
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::SetActiveCollection(const std::wstring& collectionId)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            // This lookup comes first so that an unknown id is reported as NotFound; a failed
            // activation of a known collection is reported as InvalidState.
            if (FindCollection(state_, collectionId) == nullptr)
            {
                return CollectionNotFound();
            }
            if (!ActivateCollectionWithFirstLayout(state_, collectionId))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.1ad99b4c23197d02");
            }
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
