#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// Which halves of an Auto Switcher an update takes from the request: 0 the settings and
// the items, 1 the settings (the stored items stay), 2 the items (the stored settings stay).
using AutoSwitcherUpdateScope = std::uint32_t;
inline constexpr AutoSwitcherUpdateScope kAutoSwitcherUpdateAll = 0;
inline constexpr AutoSwitcherUpdateScope kAutoSwitcherUpdateSettings = 1;
inline constexpr AutoSwitcherUpdateScope kAutoSwitcherUpdateItems = 2;

inline constexpr std::uint32_t kAutoSwitcherItemAdd = 1;
inline constexpr std::uint32_t kAutoSwitcherItemUpdate = 2;
inline constexpr std::uint32_t kAutoSwitcherItemRemove = 3;
inline constexpr std::uint32_t kAutoSwitcherItemMove = 4;

// One edit of one Auto Switcher item; each value that is present replaces the item's.
struct AutoSwitcherItemEdit
{
    std::uint32_t operation = 0;
    std::wstring collection_id;
    std::wstring auto_switcher_id;
    std::wstring item_id;
    std::optional<std::wstring> scene_id;
    std::optional<std::wstring> transition_id;
    std::optional<bool> is_enabled;
    std::optional<bool> starting_position_enabled;
    std::optional<std::uint32_t> starting_position_ms;
    std::optional<std::uint32_t> duration_ms;
    std::optional<std::uint32_t> transition_duration_ms;
    std::optional<std::int32_t> display_type;
    // The target index of a move.
    std::uint32_t position = 0;
};

// The sources a custom multiview may take, once each in scene item order: those placed
// in the user scenes of its collection, without layer copies owned by a preset and
// without the multiview's own sources. None for a multiview that is not custom.
std::vector<std::wstring> ResolveMultiviewSourceCandidates(const DomainSnapshot& snapshot,
                                                           const MultiviewRecord& multiview);

} // namespace Orvex::Native::Core
