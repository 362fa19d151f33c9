/*
 * Adds a collection to the session state together with its first scene, source groups,
 * transitions, multiview, default channels and their layers. The short overload fills in default
 * settings and calls the long one, which does all its work inside one RunEdit lambda. Input is
 * checked before the first record is pushed. After that the order matters, since later records
 * take ids and durations from earlier ones and the spotlight defaults look up the transitions just
 * added. The caller's record is a copy of the stored collection, taken once the scene ids are
 * known.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/RecordRules.h"

// The creation of a further collection with the records every collection needs.
namespace Orvex::Native::Core
{
namespace
{

constexpr wchar_t kFirstSceneName[] = L"Scene";

} // namespace

// Uses the default brand colours and a default-constructed profile. The final 0 leaves the
// transition duration to the profile and record defaults, and `true` makes
// normal_user_scenes_stage1 false.
CoreResult WorkspaceSession::CreateCollection(const std::wstring& name, CollectionRecord& collection)
{
    return CreateCollection(name, kDefaultCollectionBrandPrimaryColor, kDefaultCollectionBrandSecondaryColor,
                            kDefaultCollectionBrandPrimaryTextColor, kDefaultCollectionBrandSecondaryTextColor,
                            collection, CollectionProfileRecord{}, true, 0);
}

CoreResult WorkspaceSession::CreateCollection(const std::wstring& name, const std::wstring& brandPrimaryColor,
                                              const std::wstring& brandSecondaryColor,
                                              const std::wstring& brandPrimaryTextColor,
                                              const std::wstring& brandSecondaryTextColor,
                                              CollectionRecord& collection, const CollectionProfileRecord& profile,
                                              bool generatePreconfiguredScenes,
                                              std::uint32_t defaultTransitionDurationMs)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            // The upper limit itself is still accepted. This check and the name check come before
            // the caller's record is reset, so a failure in either leaves that record untouched.
            if (defaultTransitionDurationMs > kLongestCollectionTransitionDurationMs)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"collection.transition.invalidDuration.WorkspaceSession.CreateCollection");
            }
            if (CoreResult result = RequireNonEmpty(name, L"collection.name"); result.Failed())
            {
                return result;
            }
            // From here on a failure can leave the caller's record reset or partly filled, so only
            // a successful result makes it usable.
            collection = CollectionRecord{};
            collection.id = NewDomainId(L"col");
            if (collection.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a collection id.");
            }
            if (!IsAllowedCollectionFunctionality(profile))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"collection.functionality.invalid.WorkspaceSession.context1");
            }
            if (!ValidCollectionAssetsDirectory(profile.assets_directory))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"collection.assets.invalidCreate");
            }

            collection.name = name;
            // Assigns through the base class, which replaces the profile part of the record and
            // nothing else.
            static_cast<CollectionProfileRecord&>(collection) = profile;
            collection.normal_user_scenes_stage1 = !generatePreconfiguredScenes;
            AssignCollectionBrandColors(collection, brandPrimaryColor, brandSecondaryColor, brandPrimaryTextColor,
                                        brandSecondaryTextColor);
            // Creating a collection does not switch to it; the record is stored as inactive
            // whatever else was passed.
            collection.is_active = false;
            // Zero means "not given" and keeps the duration the record already has. This has to
            // come before the first scene is built, which copies the value.
            if (defaultTransitionDurationMs != 0)
            {
                collection.transition_duration_seed_ms = defaultTransitionDurationMs;
            }
            const std::wstring collectionId = collection.id;
            state_.collections.push_back(collection);

            SceneRecord scene;
            scene.id = NewDomainId(L"scn");
            if (scene.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError,
                                   L"Core domain could not generate a collection default scene id.");
            }
            scene.collection_id = collectionId;
            scene.name = kFirstSceneName;
            scene.transition_duration_ms = collection.transition_duration_seed_ms;
            scene.display_order = 0;
            state_.scenes.push_back(scene);
            // The reference is good because no further collection is pushed while it is in use.
            // The scene ids could not be set earlier, as the collection is pushed before the scene
            // exists.
            CollectionRecord& stored = state_.collections.back();
            stored.preview_scene_id = scene.id;
            stored.program_scene_id = scene.id;
            // Refreshes the caller's copy, which was stored before it had a preview and a program
            // scene.
            collection = stored;

            if (CoreResult result = SeedDynamicSourceGroups(collectionId, state_.dynamic_source_groups, *idRandom_);
                result.Failed())
            {
                return result;
            }
            // The transitions must be in the state before the spotlight defaults are applied, or
            // the lookup there would find none for this collection.
            for (const SeedSceneTransitionDefinition& seed : DefaultSceneTransitions())
            {
                state_.saved_scene_transitions.push_back(CreateDefaultSceneTransition(collectionId, seed, *idRandom_));
            }
            // Still the scene pushed above, since the steps between add only groups and
            // transitions. It is changed in place, because the local `scene` was copied on the
            // push.
            SceneRecord& firstScene = state_.scenes.back();
            ApplySceneSpotlightDefaults(state_, firstScene, firstScene.transition_duration_ms);

            MultiviewRecord multiview;
            multiview.id = NewDomainId(L"mvw");
            if (multiview.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError,
                                   L"Core domain could not generate a collection multiview id.");
            }
            multiview.collection_id = collectionId;
            multiview.name = kDefaultMultiviewName;
            state_.multiviews.push_back(std::move(multiview));

            if (CoreResult result = EnsureDefaultChannelsForCollectionLocked(collectionId); result.Failed())
            {
                return result;
            }
            // Runs after the default channels are made, because each channel owns a layer and the
            // upkeep can serve only channels already in the state.
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
