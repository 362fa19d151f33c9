#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class PersistenceSession;
}

// The places of a collection to which a transition sound can be bound, as the sound
// effects panel lists them.
namespace Orvex::Native::Core::SoundEffects
{

inline constexpr std::size_t kMaximumTransitionSoundTargetKey = 512;

struct TransitionSoundTarget
{
    std::wstring key;
    // May be empty (the fixed guest and replay targets).
    std::wstring name;
    // Localization key of the label of the target's kind.
    std::wstring_view labelKey;

    bool operator==(const TransitionSoundTarget&) const = default;
};

enum class TransitionSoundFamily : std::uint32_t
{
    // Layouts, scenes, board rules, quick transitions, items, panels, channel layers and
    // automatic switcher steps of the collection.
    Collection = 0,
    Guests = 1,
    Replay = 2,
};

// The collection family, in the order of the snapshot's records, group by group.
// Targets whose key would exceed 512 code units are left out.
std::vector<TransitionSoundTarget> TransitionSoundTargets(const DomainSnapshot& snapshot,
                                                          const CollectionRecord& collection);

// The targets of a family; `selection` narrows the replay playlist items ("replay-item:"
// and an item id names one, an empty text all, any other text none). The list is
// cleared first; an unknown family fails with code 1.
CoreResult SelectTransitionSoundTargets(const DomainSnapshot& snapshot, const CollectionRecord& collection,
                                        TransitionSoundFamily family, std::wstring_view selection,
                                        PersistenceSession& persistence, std::vector<TransitionSoundTarget>& targets);

} // namespace Orvex::Native::Core::SoundEffects
