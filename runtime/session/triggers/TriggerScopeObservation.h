#pragma once

// When a trigger rule's event has happened: which scene items are effectively shown and
// which scenes are live in one committed workspace, the comparison of two workspaces for
// one rule, and the comparison of two playback samples of a source.

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Orvex::Native::Runtime::Triggers
{

struct ScopeObservation
{
    // The first item of each id.
    std::map<std::wstring, const Core::SceneItemRecord*> items;
    // Shown when the item and all its group ancestors exist, are enabled and form no cycle.
    std::map<std::wstring, bool> shown;
    // The program, preview and channel scenes of the active collections and every scene
    // shown inside them at any depth.
    std::set<std::wstring> liveScenes;

    bool Shown(const std::wstring& itemId) const;
};

// Borrows the items of `domain`, which must outlive it.
ScopeObservation ObserveScopes(const Core::DomainSnapshot& domain);

// Whether a scene-scoped rule's condition holds in the snapshot (program, preview,
// overlay or active underlay scene of its collection).
bool MatchesScene(const Core::DomainSnapshot& domain, const Core::TriggerRecord& rule);

// Whether a rule fires for the change from `previous` to `current`.
bool RuleFiresOnChange(const Core::DomainSnapshot& previous, const ScopeObservation& previousScopes,
                       const Core::DomainSnapshot& current, const ScopeObservation& currentScopes,
                       const Core::TriggerRecord& rule);

// One playback sample of one source.
struct SourceObservation
{
    bool available = false;
    // 1 ready, 2 playing, 3 paused, 4 stopped, 5 ended, 6 failed; 0 without a state.
    std::uint32_t state = 0;
    bool looping = false;
    std::int64_t positionNs = 0;
    std::int64_t durationNs = 0;
};

inline constexpr std::uint32_t kPlaybackPlaying = 2;
inline constexpr std::uint32_t kPlaybackPaused = 3;
inline constexpr std::uint32_t kPlaybackStopped = 4;
inline constexpr std::uint32_t kPlaybackEnded = 5;

// Whether a playback rule fires from sample `previous` to sample `current`.
bool PlaybackRuleFires(const Core::TriggerRecord& rule, const SourceObservation& previous,
                       const SourceObservation& current);

} // namespace Orvex::Native::Runtime::Triggers
