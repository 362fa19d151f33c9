#include "runtime/core/workspace/rules/SavedSceneTransitions.h"

#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::int32_t kFade = TransitionKindValue(SceneTransitionKind::Fade);
constexpr std::int32_t kLumaWipe = TransitionKindValue(SceneTransitionKind::LumaWipe);
constexpr std::int32_t kShader = TransitionKindValue(SceneTransitionKind::Shader);
// A scene spotlight without a duration of its own plays this long.
constexpr std::uint32_t kSpotlightDurationMs = 300;

bool SameCollectionKindAndName(const SavedSceneTransitionRecord& left, const SavedSceneTransitionRecord& right)
{
    return left.collection_id == right.collection_id && left.transition_kind == right.transition_kind &&
           EqualIgnoreCase(left.name, right.name);
}

// A collection has a seed when one of its transitions is of the seed's kind and, for luma
// wipes and shader transitions, also shows the seed's pattern or preset.
bool MatchesSeed(const SavedSceneTransitionRecord& transition, std::wstring_view collectionId,
                 const SeedSceneTransitionDefinition& seed)
{
    const std::int32_t kind = TransitionKindValue(seed.kind);
    if (transition.collection_id != collectionId || transition.transition_kind != kind)
    {
        return false;
    }
    if (kind == kLumaWipe)
    {
        return transition.luma_wipe_name == seed.lumaWipeName;
    }
    if (kind == kShader)
    {
        return transition.shader.shader_preset == static_cast<std::int32_t>(seed.shaderPreset);
    }
    return true;
}

// Appends the seed's transition; while a transition of the collection and kind already
// bears its name (ignoring case) it takes "<seed name> 2", "<seed name> 3", ... so that
// the names of one kind stay distinct.
void AppendSeedTransition(std::vector<SavedSceneTransitionRecord>& kept, const std::wstring& collectionId,
                          const SeedSceneTransitionDefinition& seed, DomainIdRandomSource& random)
{
    SavedSceneTransitionRecord created = CreateDefaultSceneTransition(collectionId, seed, random);
    const auto nameTaken = [&] {
        return std::any_of(kept.begin(), kept.end(), [&](const SavedSceneTransitionRecord& transition)
                           { return SameCollectionKindAndName(transition, created); });
    };
    for (std::uint64_t counter = 2; nameTaken(); ++counter)
    {
        created.name = seed.name + L" " + std::to_wstring(counter);
    }
    kept.push_back(std::move(created));
}

void SeedCollection(std::vector<SavedSceneTransitionRecord>& kept, const std::wstring& collectionId,
                    DomainIdRandomSource& random)
{
    // Only what the collection held before seeding counts as present, so that two seeds
    // that share a kind and preset ("Orvex Shader Transition" and "Swap 3D") both reach
    // a collection that had neither.
    const std::size_t present = kept.size();
    for (const SeedSceneTransitionDefinition& seed : DefaultSceneTransitions())
    {
        const auto matches = [&](const SavedSceneTransitionRecord& transition)
        { return MatchesSeed(transition, collectionId, seed); };
        if (seed.id != kDefaultSceneSpotlightTransitionSeedId)
        {
            if (std::none_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(present), matches))
            {
                AppendSeedTransition(kept, collectionId, seed, random);
            }
            continue;
        }
        if (std::any_of(kept.begin(), kept.end(), [&](const SavedSceneTransitionRecord& transition)
                        { return transition.is_active && matches(transition); }))
        {
            continue;
        }
        const auto renamed = std::find_if(kept.begin(), kept.end(), [&](const SavedSceneTransitionRecord& transition)
                                          { return matches(transition) && EqualIgnoreCase(transition.name, seed.name); });
        if (renamed != kept.end())
        {
            renamed->is_active = true;
            continue;
        }
        AppendSeedTransition(kept, collectionId, seed, random);
    }
}

void ElectDefault(std::vector<SavedSceneTransitionRecord>& kept, std::wstring_view collectionId)
{
    SavedSceneTransitionRecord* flagged = nullptr;
    SavedSceneTransitionRecord* fade = nullptr;
    SavedSceneTransitionRecord* first = nullptr;
    for (SavedSceneTransitionRecord& transition : kept)
    {
        if (transition.collection_id != collectionId)
        {
            continue;
        }
        if (first == nullptr)
        {
            first = &transition;
        }
        if (fade == nullptr && transition.transition_kind == kFade)
        {
            fade = &transition;
        }
        if (flagged == nullptr && transition.is_default)
        {
            flagged = &transition;
        }
    }
    SavedSceneTransitionRecord* elected = flagged != nullptr ? flagged : fade != nullptr ? fade : first;
    for (SavedSceneTransitionRecord& transition : kept)
    {
        if (transition.collection_id != collectionId)
        {
            continue;
        }
        transition.is_default = &transition == elected;
        if (transition.is_default)
        {
            transition.is_active = true;
        }
        transition.duration_ms = NormalizedSceneTransitionDuration(transition.transition_kind, transition.duration_ms);
        transition.quick_duration_ms =
            NormalizedQuickTransitionDuration(transition.transition_kind, transition.is_quick_transition,
                                              transition.quick_duration_ms, transition.duration_ms);
    }
}

} // namespace

CoreResult EnsureSavedSceneTransitions(DomainSnapshot& snapshot, DomainIdRandomSource& random)
{
    std::vector<SavedSceneTransitionRecord> kept;
    kept.reserve(snapshot.saved_scene_transitions.size() + snapshot.collections.size() * DefaultSceneTransitions().size());
    for (const SavedSceneTransitionRecord& stored : snapshot.saved_scene_transitions)
    {
        SavedSceneTransitionRecord normalized = stored;
        CoreResult result = NormalizeSavedSceneTransition(normalized);
        if (result.Failed())
        {
            return result;
        }
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const SavedSceneTransitionRecord& retained) {
            return retained.id == normalized.id || SameCollectionKindAndName(retained, normalized);
        });
        if (!duplicate)
        {
            kept.push_back(std::move(normalized));
        }
    }

    for (const CollectionRecord& collection : snapshot.collections)
    {
        SeedCollection(kept, collection.id, random);
        ElectDefault(kept, collection.id);
    }

    std::stable_sort(kept.begin(), kept.end(),
                     [](const SavedSceneTransitionRecord& left, const SavedSceneTransitionRecord& right)
                     {
                         if (const int order = left.collection_id.compare(right.collection_id); order != 0)
                         {
                             return order < 0;
                         }
                         if (left.is_default != right.is_default)
                         {
                             return left.is_default;
                         }
                         return left.name < right.name;
                     });
    snapshot.saved_scene_transitions = std::move(kept);

    for (SceneRecord& scene : snapshot.scenes)
    {
        ApplySceneSpotlightDefaults(snapshot, scene, kSpotlightDurationMs);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
