#pragma once

// Which global audio inputs the studio runs besides the sources in scenes, decided from
// the application settings alone: desktop audio per display, six microphone or
// auxiliary slots, and the sound effects and transition channels.

#include "runtime/core/persistence/PersistenceSession.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Lifecycle
{

enum class GlobalAudioSlotKind : std::uint32_t
{
    Desktop = 1,
    MicAux = 2,
    Sfx = 3,
    Transition = 4,
};

struct GlobalAudioSlotPlan
{
    GlobalAudioSlotKind kind = GlobalAudioSlotKind::Desktop;
    // 0-based within its family.
    std::uint32_t slotIndex = 0;
    std::wstring sourceId;
    std::wstring displayName;
    // "default" for the system default device; empty for the two sound channels.
    std::wstring endpointId;

    bool operator==(const GlobalAudioSlotPlan&) const = default;
};

inline constexpr std::uint32_t kMaximumDesktopAudioSlots = 16;
inline constexpr std::uint32_t kMicAuxAudioSlots = 6;

inline constexpr std::wstring_view kGlobalSfxSourceId = L"runtime.global-audio.sfx";
inline constexpr std::wstring_view kGlobalTransitionSourceId = L"runtime.global-audio.transition";

// The slots that must exist, in a fixed order: desktop slots by index, microphone
// slots by index, then the sound effects and the transition channel. The first
// display's desktop audio runs on the default device unless a setting says otherwise;
// every other slot runs only when its setting names a device (or "default").
std::vector<GlobalAudioSlotPlan> BuildGlobalAudioRuntimePlan(std::span<const Core::SettingSnapshot> settings,
                                                             std::uint32_t displayCount);

} // namespace Orvex::Native::Runtime::Lifecycle
