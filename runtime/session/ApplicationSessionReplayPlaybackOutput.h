#pragma once

// Which transition a replay take or return runs: a transition setting text resolved
// against the active collection's saved transitions; and the same resolution for the
// transitions between replay items.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
struct DomainSnapshot;
}

namespace Orvex::Native::Replay
{
struct ReplayCatalogSnapshot;
struct ReplayPlaybackTransitionConfig;
} // namespace Orvex::Native::Replay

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

// The transition into a replay item named `name`: a cut for an empty name, "none" or
// "cut", else the saved transition's kind, length and settings, stretched to the
// item's speed with `matchSpeed`. A failure leaves `out` a cut.
RuntimeResult ResolveReplayPlaybackTransitionConfig(const Core::DomainSnapshot& snapshot, std::wstring_view name,
                                                    bool matchSpeed, Replay::ReplayPlaybackTransitionConfig& out);

// The transition into every enabled item of the enabled playlists (only the one with
// `playlistId` when it is not empty), keyed by item id. The first name that cannot be
// resolved is returned; the items before it keep theirs.
RuntimeResult ResolveReplayPlaylistItemTransitions(
    const Core::DomainSnapshot& snapshot, const Replay::ReplayCatalogSnapshot& catalog, std::wstring_view playlistId,
    std::map<std::wstring, Replay::ReplayPlaybackTransitionConfig>& transitions);

} // namespace Orvex::Native::Runtime
