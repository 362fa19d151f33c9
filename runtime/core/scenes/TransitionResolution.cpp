/*
 * Chooses which saved transition plays, and for how long, when a scene, a source item, a spotlight
 * or a channel layer changes. Each public resolver tries its candidates from the most to the least
 * specific and fills a ResolvedTransition with the transition, duration and origin. Failure comes
 * back as a CoreResult, and the result is written only once a transition has been found, so a
 * failed call leaves it as it was. The searches return pointers into the DomainSnapshot, so the
 * snapshot must outlive the result and its lists must not change meanwhile.
 */
#include "runtime/core/scenes/TransitionResolution.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Used when an item or a spotlight gives no positive duration; the saved transition's own duration
// is not consulted in those cases.
constexpr std::uint32_t kDefaultItemTransitionMs = 300;

// A cut is instantaneous, so the resolvers force its duration to 0 whatever durations are
// configured.
bool IsCut(const SavedSceneTransitionRecord& transition)
{
    return transition.transition_kind == TransitionKindValue(SceneTransitionKind::Cut);
}

// Clamping comes before the cast because a negative value would wrap: -1 would turn into
// 4294967295 ms instead of 0.
std::uint32_t OwnDuration(const SavedSceneTransitionRecord& transition)
{
    return static_cast<std::uint32_t>(std::max(transition.duration_ms, 0));
}

CoreResult Fail(CoreErrorCode code, std::wstring_view key, std::wstring_view detail)
{
    return Localization::Failure(code, key, std::wstring(detail));
}

// An inactive transition counts as missing.
const SavedSceneTransitionRecord* FindActiveTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                                       std::wstring_view transitionId)
{
    // The collection must match too, so an id that belongs to another collection is not found.
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.is_active && transition.collection_id == collectionId && transition.id == transitionId)
        {
            return &transition;
        }
    }
    return nullptr;
}

// A named transition that is missing is always an error: no caller widens the rule.
CoreResult ResolveTransitionId(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                               std::wstring_view transitionId, TransitionResolutionOrigin origin,
                               std::uint32_t durationOverride, ResolvedTransition& result)
{
    const SavedSceneTransitionRecord* transition = FindActiveTransition(snapshot, collectionId, transitionId);
    if (transition == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.0bc48065e0ee6f09", transitionId);
    }
    // The sourceKey is left untouched here; callers that need one set it after success.
    result.transition = transition;
    // A cut gives 0, then a non-zero override wins, then the saved duration applies. For a
    // transition saved with 500 ms, an override of 200 gives 200 and an override of 0 gives 500,
    // so 0 means "not set" here.
    result.durationMilliseconds = IsCut(*transition) ? 0 : durationOverride != 0 ? durationOverride
                                                                                 : OwnDuration(*transition);
    result.origin = origin;
    return CoreOk();
}

// Compares ids exactly. An empty id argument acts as the wildcard slot and matches only rules that
// store an empty id on that side. If several rules share the same pair, the first in snapshot
// order wins.
const TransitionBoardRuleRecord* FindBoardRule(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                               std::wstring_view fromSceneId, std::wstring_view toSceneId)
{
    for (const TransitionBoardRuleRecord& rule : snapshot.transition_board_rules)
    {
        if (rule.collection_id == collectionId && rule.from_scene_id == fromSceneId && rule.to_scene_id == toSceneId)
        {
            return &rule;
        }
    }
    return nullptr;
}

// The board rules from the most to the least specific, then the target scene's own rule.
CoreResult ResolveTargetTransition(const DomainSnapshot& snapshot, const CollectionRecord& collection,
                                   std::wstring_view fromSceneId, const SceneRecord& targetScene,
                                   ResolvedTransition& result)
{
    // With the board switched off its rules are not looked at, even if they exist.
    if (!collection.transition_board_enabled)
    {
        return ResolveSceneTransition(snapshot, targetScene, result);
    }
    const TransitionBoardRuleRecord* rule = nullptr;
    // Both ids must be present, since an empty one would turn this exact-pair lookup into one of
    // the wildcard lookups below.
    if (!fromSceneId.empty() && !targetScene.id.empty())
    {
        rule = FindBoardRule(snapshot, collection.id, fromSceneId, targetScene.id);
    }
    // A rule for leaving a given scene is tried before a rule for entering one, so from A to B the
    // rule (A, empty) beats (empty, B).
    if (rule == nullptr && !fromSceneId.empty())
    {
        rule = FindBoardRule(snapshot, collection.id, fromSceneId, {});
    }
    if (rule == nullptr && !targetScene.id.empty())
    {
        rule = FindBoardRule(snapshot, collection.id, {}, targetScene.id);
    }
    // The last board candidate is the rule with both sides empty, which covers every pair.
    if (rule == nullptr)
    {
        rule = FindBoardRule(snapshot, collection.id, {}, {});
    }
    if (rule == nullptr)
    {
        return ResolveSceneTransition(snapshot, targetScene, result);
    }
    // Once a rule matches, the choice is final: if its transition is missing or inactive the call
    // fails rather than trying a less specific rule. A rule duration of 0 or less becomes 0, which
    // selects the transition's own duration.
    CoreResult taken = ResolveTransitionId(snapshot, collection.id, rule->transition_id,
                                           TransitionResolutionOrigin::TransitionBoard,
                                           static_cast<std::uint32_t>(std::max(rule->duration_ms, 0)), result);
    if (taken.Succeeded())
    {
        // Set only after success, so a failure does not leave a key for a rule that was not
        // applied.
        result.sourceKey = L"board:" + rule->id;
    }
    return taken;
}

const CollectionRecord* FindCollection(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    const auto found = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                    [&](const CollectionRecord& collection) { return collection.id == collectionId; });
    return found == snapshot.collections.end() ? nullptr : &*found;
}

// Shared by overlay and underlay layers; Layer needs id, collection_id and transition_id. The
// panel scene's transition for the direction goes first, then the layer's.
template <typename Layer>
CoreResult ResolveChannelTransition(const DomainSnapshot& snapshot, const SceneChannelPanelSceneRecord& panelScene,
                                    const Layer& layer, TransitionDirection direction,
                                    TransitionResolutionOrigin sceneOrigin, TransitionResolutionOrigin layerOrigin,
                                    ResolvedTransition& result)
{
    // The empty check is needed because two empty ids would compare equal. Matching collections
    // also let the layer's transition be looked up under the panel scene's collection below.
    if (panelScene.collection_id.empty() || panelScene.collection_id != layer.collection_id)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.942ab4b820b79848", {});
    }
    // Any direction other than In is handled as out.
    const bool in = direction == TransitionDirection::In;
    const std::wstring& sceneTransitionId = in ? panelScene.in_transition_id : panelScene.out_transition_id;
    // The duration comes from the panel scene even when the layer supplies the transition; 0 falls
    // through to the transition's saved duration.
    const std::uint32_t duration = in ? panelScene.in_duration_ms : panelScene.out_duration_ms;
    if (!sceneTransitionId.empty())
    {
        return ResolveTransitionId(snapshot, panelScene.collection_id, sceneTransitionId, sceneOrigin, duration,
                                   result);
    }
    if (!layer.transition_id.empty())
    {
        return ResolveTransitionId(snapshot, panelScene.collection_id, layer.transition_id, layerOrigin, duration,
                                   result);
    }
    // A channel never falls back to the collection's default transition.
    return Fail(CoreErrorCode::InvalidState, L"native.357cc6d2f0ab98cf", layer.id);
}

} // namespace

// If several active transitions are marked default in the collection, the first in snapshot order
// is used, with its own saved duration.
CoreResult ResolveWorkspaceTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                      ResolvedTransition& result)
{
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.is_active && transition.is_default && transition.collection_id == collectionId)
        {
            result.transition = &transition;
            result.durationMilliseconds = IsCut(transition) ? 0 : OwnDuration(transition);
            result.origin = TransitionResolutionOrigin::WorkspaceDefault;
            // Clears any key left from an earlier use of the same result object, as the default
            // has no specific source.
            result.sourceKey.clear();
            return CoreOk();
        }
    }
    return Fail(CoreErrorCode::NotFound, L"native.d189ab9bedb2e698", collectionId);
}

CoreResult ResolveSceneTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                  ResolvedTransition& result)
{
    // A named transition is binding: if it cannot be found the error is returned and the default
    // is not tried.
    if (!scene.transition_id.empty())
    {
        CoreResult taken = ResolveTransitionId(snapshot, scene.collection_id, scene.transition_id,
                                               TransitionResolutionOrigin::SceneOverride,
                                               scene.transition_duration_ms, result);
        if (taken.Succeeded())
        {
            result.sourceKey = L"scene:" + scene.id;
        }
        return taken;
    }
    CoreResult taken = ResolveWorkspaceTransition(snapshot, scene.collection_id, result);
    // Success is tested first because result.transition is only sure to be set then. With a
    // default saved at 400 ms and a scene duration of 0, the outcome is 0, whereas a named
    // transition with the same numbers keeps 400.
    if (taken.Succeeded() && !IsCut(*result.transition))
    {
        // The scene's duration applies to the default as well, even when it is 0.
        result.durationMilliseconds = scene.transition_duration_ms;
    }
    return taken;
}

// Differs from ResolveSceneTransition only when the scene names no transition: the default then
// keeps its saved duration instead of taking the scene's.
CoreResult ResolveGuestScreenTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                        ResolvedTransition& result)
{
    if (!scene.transition_id.empty())
    {
        return ResolveSceneTransition(snapshot, scene, result);
    }
    return ResolveWorkspaceTransition(snapshot, scene.collection_id, result);
}

CoreResult ResolveSpotlightTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                      ResolvedTransition& result)
{
    // Unlike the other named lookups, a spotlight transition that is missing or inactive falls
    // back to the default spotlight transition instead of failing.
    const SavedSceneTransitionRecord* transition =
        scene.spotlight_transition.empty()
            ? nullptr
            : FindActiveTransition(snapshot, scene.collection_id, scene.spotlight_transition);
    if (transition == nullptr)
    {
        transition = FindDefaultSceneSpotlightTransition(snapshot, scene.collection_id);
    }
    if (transition == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.0bc48065e0ee6f09.TransitionResolver.ResolveSpotlightTransition",
                    scene.spotlight_transition);
    }
    result.transition = transition;
    // The saved duration is skipped: a non-cut transition saved with 800 ms runs for 300 when the
    // scene's spotlight duration is 0.
    result.durationMilliseconds = IsCut(*transition)                          ? 0
                                  : scene.spotlight_transition_duration_ms != 0 ? scene.spotlight_transition_duration_ms
                                                                                : kDefaultItemTransitionMs;
    result.origin = TransitionResolutionOrigin::SceneSpotlight;
    result.sourceKey = L"scene-spotlight:" + scene.id;
    return CoreOk();
}

// The from scene is not checked for existence, and an empty fromSceneId is allowed; it just skips
// the board rules that depend on the scene being left. The collection and the target scene must
// exist.
CoreResult ResolveScenePairTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                      std::wstring_view fromSceneId, std::wstring_view toSceneId,
                                      ResolvedTransition& result)
{
    const CollectionRecord* collection = FindCollection(snapshot, collectionId);
    if (collection == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.1c94e1aa4473d3b3", collectionId);
    }
    // The target must also belong to the collection, otherwise it is reported as not found.
    const auto target = std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(), [&](const SceneRecord& scene) {
        return scene.id == toSceneId && scene.collection_id == collection->id;
    });
    if (target == snapshot.scenes.end())
    {
        return Fail(CoreErrorCode::NotFound, L"native.1bc09d3d972575be", toSceneId);
    }
    return ResolveTargetTransition(snapshot, *collection, fromSceneId, *target, result);
}

// Tries the item's show or hide transition, then the scene's content transition, then the board
// and scene rules. The item must belong to the given scene.
CoreResult ResolveSourceTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                   const SceneItemRecord& sceneItem, TransitionDirection direction,
                                   ResolvedTransition& result)
{
    if (sceneItem.scene_id != scene.id)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.27e2fcc6201831be", sceneItem.id);
    }
    const SceneItemTransitionRecord& fields =
        direction == TransitionDirection::In ? sceneItem.show_transition : sceneItem.hide_transition;
    // Computed before the enabled check because the last fallback uses it too, even when the
    // item's own transition is disabled. It is never 0, so it always overrides the saved duration
    // of a non-cut transition.
    const std::uint32_t itemDuration =
        fields.duration_ms > 0 ? static_cast<std::uint32_t>(fields.duration_ms) : kDefaultItemTransitionMs;
    if (fields.enabled && !fields.transition_id.empty())
    {
        return ResolveTransitionId(snapshot, scene.collection_id, fields.transition_id,
                                   TransitionResolutionOrigin::SourceItem, itemDuration, result);
    }
    // This step uses the scene's content duration, not the item's; 0 leaves the transition's saved
    // duration in force.
    if (!scene.content_transition.empty())
    {
        return ResolveTransitionId(snapshot, scene.collection_id, scene.content_transition,
                                   TransitionResolutionOrigin::SceneContent, scene.content_transition_duration_ms,
                                   result);
    }
    const CollectionRecord* collection = FindCollection(snapshot, scene.collection_id);
    if (collection == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.1c94e1aa4473d3b3.TransitionResolver.ResolveSourceTransition",
                    scene.collection_id);
    }
    // Treats the change as a move from the collection's program scene to this scene, so the same
    // board rules apply as for a scene change.
    CoreResult taken = ResolveTargetTransition(snapshot, *collection, collection->program_scene_id, scene, result);
    if (taken.Succeeded() && !IsCut(*result.transition))
    {
        // Only the duration is replaced; origin and sourceKey still name the board rule, scene or
        // default that was chosen. A board rule of 800 ms with an item duration of 0 ends up at
        // 300.
        result.durationMilliseconds = itemDuration;
    }
    return taken;
}

CoreResult ResolveOverlayTransition(const DomainSnapshot& snapshot, const SceneChannelPanelSceneRecord& panelScene,
                                    const OverlayChannelLayerRecord& overlayLayer, TransitionDirection direction,
                                    ResolvedTransition& result)
{
    // The two origins let the caller tell whether the panel scene or the layer supplied the
    // transition.
    return ResolveChannelTransition(snapshot, panelScene, overlayLayer, direction,
                                    TransitionResolutionOrigin::OverlayScene, TransitionResolutionOrigin::OverlayLayer,
                                    result);
}

CoreResult ResolveUnderlayTransition(const DomainSnapshot& snapshot, const SceneChannelPanelSceneRecord& panelScene,
                                     const UnderlayChannelLayerRecord& underlayLayer, TransitionDirection direction,
                                     ResolvedTransition& result)
{
    // Follows the same order and checks as the overlay version and differs only in the origins
    // reported.
    return ResolveChannelTransition(snapshot, panelScene, underlayLayer, direction,
                                    TransitionResolutionOrigin::UnderlayScene,
                                    TransitionResolutionOrigin::UnderlayLayer, result);
}

} // namespace Orvex::Native::Core
