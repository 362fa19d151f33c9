#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/TransitionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The seed id of the Zoom Blur shader transition, a collection's default scene
// spotlight transition.
inline constexpr wchar_t kDefaultSceneSpotlightTransitionSeedId[] = L"trn_shader_zoom_blur";
inline constexpr wchar_t kDefaultSceneSpotlightTransitionName[] = L"Zoom Blur";

// One transition every collection is given. Its id is the prefix of the ids of the
// saved transitions seeded from it.
struct SeedSceneTransitionDefinition
{
    std::wstring id;
    std::wstring name;
    SceneTransitionKind kind = SceneTransitionKind::Fade;
    std::uint32_t easing = 1;
    bool isDefault = false;
    bool isQuickTransition = false;
    // 1 where the kind is not a shader transition.
    std::uint32_t shaderPreset = 1;
    // "Linear Horizontal" where the kind is not a luma wipe.
    std::wstring lumaWipeName;

    bool operator==(const SeedSceneTransitionDefinition&) const = default;
};

// The 31 seed transitions in their fixed order; a fresh vector on every call.
std::vector<SeedSceneTransitionDefinition> BuildSeedSceneTransitionCatalog();

// The active Zoom Blur shader transition (kind 9, preset 6) of the collection, the
// one still named "Zoom Blur" first; null when there is none. The pointer lives as
// long as the snapshot's transitions are left unchanged.
const SavedSceneTransitionRecord* FindDefaultSceneSpotlightTransition(const DomainSnapshot& snapshot,
                                                                      std::wstring_view collectionId);

} // namespace Orvex::Native::Core
