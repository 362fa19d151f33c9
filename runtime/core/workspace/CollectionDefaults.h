#pragma once

#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

// Gives the scene its collection's default spotlight transition when its own names no
// active transition of that collection (left alone when the collection has none), and
// `durationMs` as spotlight duration when it has none. Changes only `scene`.
void ApplySceneSpotlightDefaults(const DomainSnapshot& snapshot, SceneRecord& scene, std::uint32_t durationMs);

// The saved transition of the collection made from one seed definition: active, a new
// id from the definition's prefix (not checked for emptiness), 0 ms for a cut and
// 300 ms otherwise, the quick duration equal to it for a quick transition.
SavedSceneTransitionRecord CreateDefaultSceneTransition(const std::wstring& collectionId,
                                                        const SeedSceneTransitionDefinition& definition);

} // namespace Orvex::Native::Core
