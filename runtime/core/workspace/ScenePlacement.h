#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// Whether `source` may be placed by `item` (only the item's scene is read): the source
// must be available in the scene's collection, and a scene reference must show a visible
// scene of the same collection without closing a loop.
CoreResult ValidateSceneReferenceSourcePlacement(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                                                 const SourceDefinitionRecord& source);
// The same with the item's scene already looked up (the first scene with the item's
// scene id, or null), for callers that check every item at once.
CoreResult ValidateSceneReferenceSourcePlacement(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source,
                                                 const SceneRecord* owner);

// The scene a scene reference source shows.
std::wstring SceneReferenceTargetSceneId(const SourceDefinitionRecord& source);

// The scene has a scene reference item whose source is marked as a live clone.
bool IsLiveSceneClone(const DomainSnapshot& snapshot, std::wstring_view sceneId);

// The content master scene (or the background scene) that a normal workspace may place
// into `scene` as a scene reference, or null.
const SceneRecord* ResolveNormalScenePlacement(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                               bool useBackground);
bool CanAddNormalScenePlacement(const DomainSnapshot& snapshot, const SceneRecord& scene, bool useBackground);

// The scene takes no placed content: it shows a fixed source, or it is a single-source
// scene that already shows its scene or scene item.
bool SceneTakesNoPlacement(const SceneRecord& scene) noexcept;
// A Normal collection may reference the scene: it is not the collection's background
// and shows no fixed source.
bool SceneReferenceableInNormal(const SceneRecord& scene) noexcept;

// Whether a source other than the excluded one carries the name (ignoring case) in the
// collection (with the shared sources) or anywhere when no collection is given.
bool SourceNameExists(const DomainSnapshot& snapshot, std::wstring_view name, std::wstring_view excludedSourceId,
                      std::wstring_view collectionId);
// The trimmed requested name ("Scene" when empty), numbered from 2 until it is unused.
std::wstring UniqueCatalogSourceName(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     std::wstring_view requestedName);

} // namespace Orvex::Native::Core
