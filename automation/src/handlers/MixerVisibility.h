#pragma once

// The mixer visibility commands: hiding or showing one source in the audio mixer and
// showing every hidden one again. Their invocation becomes the runtime's 32-byte
// mixer visibility arguments {u32 size 32, collection id, source id, u32 hidden},
// handled here as their byte image.

#include "orvex/automation/automation.h"

#include <array>
#include <cstdint>

namespace Orvex::Native::Automation
{

inline constexpr std::size_t MixerVisibilityArgsBytes = 32;
using MixerVisibilityArgsRecord = std::array<std::uint8_t, MixerVisibilityArgsBytes>;

// "audio.mixer.source.hidden.set" and "audio.mixer.sources.unhideAll".
bool IsMixerVisibilityCommand(std::uint32_t commandId) noexcept;

// False at the first unmet condition of the desktop host's request shape, leaving out
// untouched; otherwise fills out with texts borrowed from the invocation.
bool TryBuildMixerVisibilityArgs(const OrvexAutomationCommandInvocation& invocation,
                                 MixerVisibilityArgsRecord& out) noexcept;

} // namespace Orvex::Native::Automation
