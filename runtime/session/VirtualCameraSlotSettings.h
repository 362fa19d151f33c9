#pragma once

// The saved settings of one virtual camera slot: what it shows and whether stopping
// it asks the user first, read from the core's "virtualCamera.<slot>." rows.

#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// Output types of a slot.
inline constexpr std::uint32_t kVirtualCameraOutputProgram = 1;
inline constexpr std::uint32_t kVirtualCameraOutputPreview = 2;
inline constexpr std::uint32_t kVirtualCameraOutputScene = 3;
inline constexpr std::uint32_t kVirtualCameraOutputSource = 4;
inline constexpr std::uint32_t kVirtualCameraOutputReplayChannelA = 5;
inline constexpr std::uint32_t kVirtualCameraOutputReplayChannelB = 6;

struct VirtualCameraSlotSettingsState
{
    // 1 to 8.
    std::uint32_t slot = 0;
    std::uint32_t outputType = 0;
    // The scene or source of output types 3 and 4, trimmed.
    std::wstring targetId;
    bool requireStopConfirmation = false;
};

// The slot 1..8 a slot number names: 0 is 1, anything above 8 is 8.
std::uint32_t NormalizeVirtualCameraSlot(std::uint32_t slot) noexcept;

// The output type a saved text names, exactly (case-sensitive) after trimming:
// "Scene", "Source", "Preview", "ReplayChannelA", "ReplayChannelB"; anything else,
// the empty text included, is the program.
std::uint32_t VirtualCameraOutputTypeFromText(std::wstring_view text) noexcept;

// Reads "outputType", "targetId" and "requireStopConfirmation" of the normalized slot,
// in that order. The first failed read ends it with that read's status: the fields
// read before keep their new values, the later ones the caller's.
RuntimeResult ReadVirtualCameraSlotSettingsFromCore(const Core::CoreSession& core, std::uint32_t slot,
                                                    VirtualCameraSlotSettingsState& state);

} // namespace Orvex::Native::Runtime
