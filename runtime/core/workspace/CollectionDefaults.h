#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>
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

// Appends a new collection's three dynamic source groups: "Default", "Show All" and
// "Show One", numbered 0 to 2. When an id cannot be had nothing is added (code 10).
CoreResult SeedDynamicSourceGroups(const std::wstring& collectionId, std::vector<DynamicSourceGroupRecord>& groups,
                                   DomainIdRandomSource& random = SecureDomainIdRandomSource());

// The seed transition catalog, built once per process on first use (safe when several
// threads ask first at once) and never changed afterwards.
const std::vector<SeedSceneTransitionDefinition>& DefaultSceneTransitions();

// ---- Collection settings shared by creation, editing and deletion ---------------------
// The longest default transition duration a collection accepts.
inline constexpr std::uint32_t kLongestCollectionTransitionDurationMs = 60000;

// A profile is allowed at Normal or Pro, and only Pro may use the workspace appearance
// flags (floating UI, glass blur).
bool IsAllowedCollectionFunctionality(const CollectionProfileRecord& profile) noexcept;

// Stores the four brand colours (primary, secondary, primary text, secondary text) in
// their "#RRGGBB" form, each falling back to its default.
void AssignCollectionBrandColors(CollectionRecord& collection, std::wstring_view primary, std::wstring_view secondary,
                                 std::wstring_view primaryText, std::wstring_view secondaryText);

// Makes the collection the only active one and the first layout it owns in model order
// the only active layout. False, changing nothing, when it owns no layout.
bool ActivateCollectionWithFirstLayout(DomainSnapshot& snapshot, std::wstring_view collectionId);

} // namespace Orvex::Native::Core
