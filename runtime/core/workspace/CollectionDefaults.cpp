#include "runtime/core/workspace/CollectionDefaults.h"

#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/workspace/rules/RecordRules.h"

namespace Orvex::Native::Core
{

void ApplySceneSpotlightDefaults(const DomainSnapshot& snapshot, SceneRecord& scene, std::uint32_t durationMs)
{
    if (scene.spotlight_transition.empty() || !HasSceneTransition(snapshot, scene, scene.spotlight_transition))
    {
        if (const SavedSceneTransitionRecord* spotlight =
                FindDefaultSceneSpotlightTransition(snapshot, scene.collection_id))
        {
            scene.spotlight_transition = spotlight->id;
        }
    }
    if (scene.spotlight_transition_duration_ms == 0)
    {
        scene.spotlight_transition_duration_ms = durationMs;
    }
}

SavedSceneTransitionRecord CreateDefaultSceneTransition(const std::wstring& collectionId,
                                                        const SeedSceneTransitionDefinition& definition)
{
    return CreateDefaultSceneTransition(collectionId, definition, SecureDomainIdRandomSource());
}

SavedSceneTransitionRecord CreateDefaultSceneTransition(const std::wstring& collectionId,
                                                        const SeedSceneTransitionDefinition& definition,
                                                        DomainIdRandomSource& random)
{
    SavedSceneTransitionRecord transition;
    transition.id = GenerateDomainId(definition.id.c_str(), random);
    transition.collection_id = collectionId;
    transition.name = definition.name;
    transition.is_active = true;
    transition.is_default = definition.isDefault;
    transition.is_quick_transition = definition.isQuickTransition;
    transition.transition_kind = TransitionKindValue(definition.kind);
    transition.easing = static_cast<std::int32_t>(definition.easing);
    transition.shader.shader_preset = static_cast<std::int32_t>(definition.shaderPreset);
    transition.luma_wipe_name = definition.lumaWipeName;
    transition.duration_ms = definition.kind == SceneTransitionKind::Cut ? 0 : 300;
    transition.quick_duration_ms = definition.isQuickTransition ? transition.duration_ms : 0;
    return transition;
}

const std::vector<SeedSceneTransitionDefinition>& DefaultSceneTransitions()
{
    static const std::vector<SeedSceneTransitionDefinition> catalog = BuildSeedSceneTransitionCatalog();
    return catalog;
}

} // namespace Orvex::Native::Core
