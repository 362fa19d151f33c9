/*
 * Decides whether a source may be placed in a scene, above all a source that shows another scene,
 * and supplies source names that are free within a collection.
 * ValidateSceneReferenceSourcePlacement holds the placement rules. ResolveNormalScenePlacement
 * finds the background or content scene of a collection and tests it against those same rules with
 * a temporary source, so both give the same verdict. Everything here reads the snapshot and leaves
 * it unchanged.
 */
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

namespace Orvex::Native::Core
{
namespace
{

constexpr std::uint32_t kSceneSourceType = static_cast<std::uint32_t>(SourceType::Scene);
constexpr std::uint32_t kReplaySourceType = static_cast<std::uint32_t>(SourceType::Replay);

// A Replay source without a collection counts as present in every collection, both for placement
// and for name clashes.
bool IsGlobalSource(const SourceDefinitionRecord& source) noexcept
{
    return source.collection_id.empty() && source.source_type_value == kReplaySourceType;
}

bool RefusesSceneReferences(const SceneRecord& scene) noexcept
{
    return scene.is_hidden || scene.scene_type == kSceneTypeManagedChannel;
}

CoreResult NotAvailableHere()
{
    return CoreFailure(CoreErrorCode::InvalidState, L"This source is not available in this collection.");
}

} // namespace

std::wstring SceneReferenceTargetSceneId(const SourceDefinitionRecord& source)
{
    return SourceSettingText(source.settings, L"sceneId");
}

CoreResult ValidateSceneReferenceSourcePlacement(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                                                 const SourceDefinitionRecord& source)
{
    // If the item's scene does not exist the lookup yields null, which the other overload refuses.
    return ValidateSceneReferenceSourcePlacement(snapshot, source, FindSceneById(snapshot, item.scene_id));
}

CoreResult ValidateSceneReferenceSourcePlacement(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source,
                                                 const SceneRecord* owner)
{
    if (owner == nullptr || owner->collection_id.empty())
    {
        return NotAvailableHere();
    }
    // From here on the source and the owning scene share a collection, except for a global source,
    // which is accepted at once.
    if (source.collection_id != owner->collection_id)
    {
        return IsGlobalSource(source) ? CoreOk() : NotAvailableHere();
    }
    // The remaining checks concern only sources that show a scene.
    if (source.source_type_value != kSceneSourceType)
    {
        return CoreOk();
    }
    if (RefusesSceneReferences(*owner))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.5d4d86e850964f8d", source.id);
    }
    const std::wstring targetId = SceneReferenceTargetSceneId(source);
    const SceneRecord* target = FindSceneById(snapshot, targetId);
    if (target == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene reference source references a missing scene.",
                           targetId);
    }
    if (RefusesSceneReferences(*target))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.062217f5c253", source.id);
    }
    // Tested on its own so that direct self-reference gets its own message, apart from longer
    // loops.
    if (target->id == owner->id)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene reference source cannot reference its owning scene.", source.id);
    }
    if (target->collection_id != owner->collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene reference source cannot cross collection ownership.", source.id);
    }
    // Searches from the target back to the owner. If B is to be placed in A, and B already shows C
    // while C shows A, a path from B to A exists and the placement would close a loop.
    std::vector<std::wstring> visited;
    if (TryFindSceneReferencePath(snapshot, target->id, owner->id, visited))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core scene reference source would create a recursive scene loop.", source.id);
    }
    return CoreOk();
}

// True when at least one Scene source in the scene has the setting switched on. The value must be
// of Boolean kind; a text value does not count.
bool IsLiveSceneClone(const DomainSnapshot& snapshot, std::wstring_view sceneId)
{
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.scene_id != sceneId)
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
        if (source == nullptr || source->source_type_value != kSceneSourceType)
        {
            continue;
        }
        for (const SourceSettingRecord& setting : source->settings)
        {
            if (setting.key == L"scene.liveClone" && setting.value.kind == SettingValueKind::Boolean &&
                setting.value.booleanValue)
            {
                return true;
            }
        }
    }
    return false;
}

// Returns the scene that would be placed, or null when there is none or the placement rules refuse
// it. The pointer refers into snapshot.scenes and is valid only as long as that list is unchanged.
const SceneRecord* ResolveNormalScenePlacement(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                               bool useBackground)
{
    const CollectionRecord* collection = FindCollectionById(snapshot, scene.collection_id);
    if (collection == nullptr || collection->functionality_level != kNormalFunctionalityLevel ||
        scene.managed_by_system || !scene.fixed_source.empty())
    {
        return nullptr;
    }
    const SceneRecord* candidate = nullptr;
    for (const SceneRecord& other : snapshot.scenes)
    {
        // The condition after the colon covers both the managed flag and the name. The first match
        // in snapshot order is taken.
        if (other.collection_id == scene.collection_id &&
            (useBackground ? other.normal_background : other.managed_by_system && other.name == L"content_master"))
        {
            candidate = &other;
            break;
        }
    }
    if (candidate == nullptr)
    {
        return nullptr;
    }
    // Trial records that exist only for the check. A background scene asked to take itself is
    // refused here, because target and owner are then the same.
    SourceDefinitionRecord trial;
    trial.collection_id = scene.collection_id;
    trial.provider_key = L"Scene";
    trial.source_type_value = kSceneSourceType;
    trial.settings.push_back({L"sceneId", SettingValue::Text(candidate->id)});
    SceneItemRecord item;
    item.scene_id = scene.id;
    return ValidateSceneReferenceSourcePlacement(snapshot, item, trial).Succeeded() ? candidate : nullptr;
}

// A single-source scene refuses a placement only once it refers to a scene or an item; an empty
// one can still take one.
bool SceneTakesNoPlacement(const SceneRecord& scene) noexcept
{
    const bool referencing = !scene.source_reference_scene_id.empty() || !scene.source_reference_scene_item_id.empty();
    return !scene.fixed_source.empty() || (scene.scene_type == kSceneTypeSingleSource && referencing);
}

bool SceneReferenceableInNormal(const SceneRecord& scene) noexcept
{
    return !scene.normal_background && scene.fixed_source.empty();
}

bool CanAddNormalScenePlacement(const DomainSnapshot& snapshot, const SceneRecord& scene, bool useBackground)
{
    return ResolveNormalScenePlacement(snapshot, scene, useBackground) != nullptr;
}

// Compares names without regard to case. An empty collectionId searches all collections. The
// excluded id lets a source being renamed keep its own name without clashing with itself.
bool SourceNameExists(const DomainSnapshot& snapshot, std::wstring_view name, std::wstring_view excludedSourceId,
                      std::wstring_view collectionId)
{
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == excludedSourceId)
        {
            continue;
        }
        if (!collectionId.empty() && source.collection_id != collectionId && !IsGlobalSource(source))
        {
            continue;
        }
        if (EqualIgnoreCase(source.name, name))
        {
            return true;
        }
    }
    return false;
}

// Trims the requested name, falls back to "Scene" when nothing is left, and appends a number only
// on a clash. If "Camera" and "Camera 2" are taken, the result is "Camera 3".
std::wstring UniqueCatalogSourceName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     std::wstring_view requestedName)
{
    std::wstring base = TrimWhitespace(requestedName);
    if (base.empty())
    {
        base = L"Scene";
    }
    std::wstring candidate = base;
    for (std::uint64_t number = 2; SourceNameExists(snapshot, candidate, {}, collectionId); ++number)
    {
        // Built from base each time, so the numbers do not pile up as in "Camera 2 3".
        candidate = base + L" " + std::to_wstring(number);
    }
    return candidate;
}

} // namespace Orvex::Native::Core
