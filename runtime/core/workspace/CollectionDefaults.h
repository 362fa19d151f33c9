#pragma once

#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <vector>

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
SavedSceneTransitionRecord CreateDefaultSceneTransition(const std::wstring& collectionId,
                                                        const SeedSceneTransitionDefinition& definition,
                                                        DomainIdRandomSource& random);

// The seed transition catalog, built once per process on first use (safe when several
// threads ask first at once) and never changed afterwards.
const std::vector<SeedSceneTransitionDefinition>& DefaultSceneTransitions();

} // namespace Orvex::Native::Core
