#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The id maps that copies of records (a duplicated scene or collection, an imported
// package) fill as they create the new rows, and the rewrites of the references that
// sit outside plain record columns: transition ids in settings, the two-part reference
// of a single-source scene, scene id lists in trigger parameters and the tab, drawing
// tool preset and sound targets of trigger actions. None of them lock.
namespace Orvex::Native::Core
{

// Pairs of (old id, new id) made while records are copied, in creation order.
using DuplicatedIdMap = std::vector<std::pair<std::wstring, std::wstring>>;
// Old id to new id, for the targets that are looked up by key (tabs, drawing tool
// presets, sound targets).
using DuplicatedIdTree = std::map<std::wstring, std::wstring>;

// The new id of the first pair whose old id is `id`; empty for an empty or unknown id
// (never the old id itself).
inline std::wstring MapDuplicatedId(const DuplicatedIdMap& map, std::wstring_view id)
{
    if (id.empty())
    {
        return {};
    }
    for (const auto& [from, to] : map)
    {
        if (from == id)
        {
            return to;
        }
    }
    return {};
}

// Points the content transition settings of a copied source at the copied transitions.
// Layered sources map their zoom-in and zoom-out transitions (the built-in shader zooms
// stay; an unmapped id becomes empty). Image slide shows ("transition") and dynamic media
// ("contentTransition") take the mapping, or else the first of `copiedTransitions` that is
// active, default and no stinger, or else the first active one that is no stinger; with
// none of these the setting keeps its text.
void RemapSourceContentTransition(SourceDefinitionRecord& source, const DuplicatedIdMap& transitionMap,
                                  const std::vector<SavedSceneTransitionRecord>& copiedTransitions);

// Maps the scene's transition, content transition and spotlight transition in that
// order. The first non-empty id without a mapping fails with `code` and `message` (the
// id as detail); the ids replaced before it stay replaced.
CoreResult RemapSceneTransitions(SceneRecord& scene, const DuplicatedIdMap& transitionMap, CoreErrorCode code,
                                 const wchar_t* message);

// Maps the scene and scene item a single-source scene refers to, together: both empty
// is success; one of the two empty, or either without a mapping, fails with `code` and
// leaves both fields as they were.
CoreResult RemapSingleSourceSceneReference(SceneRecord& scene, const DuplicatedIdMap& sceneMap,
                                           const DuplicatedIdMap& itemMap, CoreErrorCode code);

// Rewrites a "referencedSceneIds" parameter through the scene map: "[]" when the list
// cannot be read back as mapped ids (an id without a mapping, a new id that is no valid
// text), else the JSON array of the new ids in their order. Throws
// std::invalid_argument ("Scene reference values could not be copied.") when the mapped
// list cannot be written.
void RemapReferencedSceneIds(TriggerCommandParameterRecord& parameter, const DuplicatedIdMap& sceneMap);

// Text parameters "tabId" and "targetTabId" take their mapping; unknown tabs stay.
void RemapTriggerTabTargets(std::vector<TriggerRecord>& triggers, const DuplicatedIdTree& tabMap);
// Text parameters "drawToolPresetId" take their mapping, empty for an unknown preset.
void RemapTriggerDrawToolPresetTargets(std::vector<TriggerRecord>& triggers, const DuplicatedIdTree& presetMap);
// The "targetId" text parameters of transition sound actions are rewritten as sound
// targets through the map (an unmapped target becomes empty).
void RemapTriggerSoundTargets(std::vector<TriggerRecord>& triggers, const DuplicatedIdTree& idMap);

// The kind of custom layout preset a parameter key names ("videoPresetId" 2,
// "audioPresetId" 3, "codecProfileId" 4, "videoColorProfileId" 5, "resizePolicyId" 6);
// none for any other key, compared exactly.
std::optional<LayoutPresetOptionKind> LayoutPresetReferenceKind(std::string_view parameterKey) noexcept;

} // namespace Orvex::Native::Core
