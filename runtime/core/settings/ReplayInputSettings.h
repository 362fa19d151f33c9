#pragma once

#include "foundation/core/CoreResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The replay input list: which inputs ("angles") the replay records, each a scene for
// the picture, an audio source and an optional extra storage folder. Pure values: the
// default list, its validation, the names of the per-input setting rows, the JSON text
// exchanged with the host, the stored slot list and the add/remove step of the input
// editor. Input numbers name inputs for good: a removed number is never handed out again.
namespace Orvex::Native::Core
{

struct ReplayInputSetting
{
    std::uint32_t slot = 0;
    std::wstring sceneId;
    std::wstring audioSourceId;
    std::wstring storageFolder;

    bool operator==(const ReplayInputSetting&) const = default;
};

// The setting row holding the slot list text, and the one holding the next input number.
inline constexpr wchar_t kReplayInputSlotsSetting[] = L"replay.inputs.slots";
inline constexpr wchar_t kReplayNextInputSlotSetting[] = L"replay.inputs.nextSlot";
inline constexpr std::size_t kMaximumReplayInputs = 4096;
// The bound to pass when no draft counter limits the numbers: every u32 but 0 allowed.
inline constexpr std::uint64_t kReplayInputSlotBound = 4294967296ULL;

// Inputs 1 to 8 with empty texts.
std::vector<ReplayInputSetting> DefaultReplayInputs();

// "replay.input." + the number in spreadsheet-column letters (1 a, 26 z, 27 aa, 703 aaa)
// + "." + `name`. Throws std::invalid_argument for input 0.
std::wstring ReplayInputSettingKey(std::uint32_t slot, std::wstring_view name);

// 1 to 4,096 inputs with distinct numbers from 1 up to below `slotBound`, ids of at most
// 160 characters, folders of at most 32,767, no NUL anywhere; else code 1
// "replay.inputs.invalid".
CoreResult ValidateReplayInputs(std::span<const ReplayInputSetting> inputs, std::uint64_t slotBound);

// The JSON array of {"Slot","SceneId","AudioSourceId","StorageFolder"} objects, without
// white space. Throws std::invalid_argument("Invalid text") for a text that is not
// Unicode scalar values.
std::wstring EncodeReplayInputs(std::span<const ReplayInputSetting> inputs);
// The reverse; any fault is code 1 "replay.inputs.invalid" and leaves `inputs` as it was.
CoreResult DecodeReplayInputs(std::wstring_view json, std::vector<ReplayInputSetting>& inputs);

// The input numbers as a JSON array ("[1,2,5]").
std::wstring EncodeReplayInputSlots(std::span<const ReplayInputSetting> inputs);
// Inputs with empty texts, in list order; faults as DecodeReplayInputs.
CoreResult DecodeReplayInputSlots(std::wstring_view json, std::vector<ReplayInputSetting>& inputs);

// Removes input `removeSlot`, or with 0 adds an input numbered `nextSlot` and counts
// `nextSlot` on. The last input cannot be removed.
CoreResult EditReplayInputDraft(std::vector<ReplayInputSetting>& draft, std::uint64_t& nextSlot,
                                std::uint32_t removeSlot);

} // namespace Orvex::Native::Core
