#pragma once

// Which transition a replay take or return runs: a transition setting text resolved
// against the active collection's saved transitions.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
struct DomainSnapshot;
}

namespace Orvex::Native::Runtime
{

struct ReplayTransitionSelection
{
    // 1 is a cut.
    std::int32_t kind = 1;
    std::uint32_t durationMs = 0;
    // The saved transition found; empty when none.
    std::wstring transitionId;
    ResolvedTransitionCommand command;
    bool trackMatteEnabled = false;
    std::uint32_t matteLayout = 0;
    bool invertMatteColors = false;
    // The browser transition point as a fraction of the duration.
    double transitionPoint = 0.0;
};

// An empty text, "none" or "cut" (any case, outer spaces ignored) is a cut; anything
// else names an active saved transition of the active collection by id, or by name
// ignoring case. Status 4 when none matches.
RuntimeResult ResolveReplayTransitionSelection(const Core::DomainSnapshot& snapshot, std::wstring_view text,
                                               ReplayTransitionSelection& selection);

} // namespace Orvex::Native::Runtime
