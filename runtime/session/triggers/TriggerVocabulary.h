#pragma once

// The words trigger rules are made of beyond the core's event and scope checks: the
// action kinds with the command each one is handed to the executor as, the two source
// capability bits triggers read, and the capability mask of every source definition of
// one snapshot.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

enum class TriggerActionKind : std::int32_t
{
    SwitchScene = 0,
    SetPreviewScene = 1,
    ShowSource = 100,
    HideSource = 101,
    LockSource = 102,
    UnlockSource = 103,
    MuteSource = 104,
    UnmuteSource = 105,
    StartAutoSwitcher = 200,
    StopAutoSwitcher = 201,
    CutTransition = 300,
    FadeTransition = 301,
    RunCommand = 900,
};

// The source offers the mute and unmute events and can be a mute or unmute target.
inline constexpr std::uint32_t kTriggerAudioControlsCapability = 2;
// The source offers the playback events.
inline constexpr std::uint32_t kTriggerPlaybackControlsCapability = 8;

// The text name of an event kind ("SceneActivated", ...), empty for an unknown one.
std::wstring_view TriggerEventKindName(std::int32_t eventKind) noexcept;
// The text name of an action kind ("SwitchScene", ...), empty for an unknown one.
std::wstring_view TriggerActionKindName(std::int32_t actionKind) noexcept;
// The command id a built-in action is handed over as ("scene.switch", ...); empty for
// a run-command action (which names its own) and for an unknown kind.
std::wstring_view TriggerActionCommandId(std::int32_t actionKind) noexcept;

// Source definition id to capability mask, for every source definition of the snapshot
// in every collection; a source type without a registered provider has mask 0. Of two
// entries for one source type the later wins, and of a repeated definition id the last.
using TriggerCapabilities = std::map<std::wstring, std::uint32_t>;
TriggerCapabilities TriggerCapabilityIndex(const Core::DomainSnapshot& domain,
                                           const std::vector<Providers::SourceProviderCatalogEntry>& catalog);

} // namespace Orvex::Native::Runtime
