#pragma once

// Render settings given by value instead of by a saved component: the parameter
// fields of the five sections (video, audio, codec, colour, resize) and their encoding
// into the runtime's direct render settings with one definition text per section.

#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandModel.h"

#include "orvex/runtime/core_domain.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

struct OutputDirectField
{
    const char* key;
    const wchar_t* labelKey;
    std::uint32_t section;
    std::uint32_t minimum;
    // Not 0 for an integer field.
    std::uint32_t maximum;
    std::vector<const wchar_t*> choices;
    bool shortText;
};

const std::vector<OutputDirectField>& kOutputDirectFields();

struct OutputPresetField
{
    const char* key;
    const wchar_t* labelKey;
    // The layout preset kind, 2 video to 6 resize; its section bit is 1 << (kind - 2).
    std::uint32_t kind;
};

inline constexpr OutputPresetField kOutputPresetFields[] = {
    {"videoPresetId", L"automation.output.profile.render.video", 2},
    {"audioPresetId", L"automation.output.profile.render.audio", 3},
    {"codecProfileId", L"automation.output.profile.render.codec", 4},
    {"videoColorProfileId", L"automation.output.profile.render.color", 5},
    {"resizePolicyId", L"automation.output.profile.render.resize", 6},
};

// One optional field per direct value, in table order.
void AppendOutputDirectFields(CommandFieldList& fields);
// The five component choices (every preset of the snapshot of each kind), then the
// direct fields.
void AppendOutputRenderSettingsFields(CommandFieldList& fields, const OrvexRuntimeCoreDomainSnapshot& snapshot);

// The definition texts of the sections: 0 video, 1 audio, 2 codec, 3 colour, 4 resize.
using OutputDirectTexts = std::array<std::u16string, 5>;

// Fills the zeroed args from the parameters; its texts point into texts, which must
// outlive every use of args. False when a touched section lacks a required value or
// the padding colour is not "#" and eight hexadecimal digits. Throws
// std::invalid_argument("Invalid workspace text") for text that is not UTF-8.
bool EncodeOutputDirectSettings(const CommandParameters& parameters, OrvexRuntimeDirectRenderSettingsArgs& args,
                                OutputDirectTexts& texts);

// The direct render settings member of a core domain mutation, after its list action.
OrvexRuntimeDirectRenderSettingsArgs MutationDirectRenderSettings(
    const OrvexAutomationCoreDomainMutationPayload& payload) noexcept;
void SetMutationDirectRenderSettings(OrvexAutomationCoreDomainMutationPayload& payload,
                                     const OrvexRuntimeDirectRenderSettingsArgs& settings) noexcept;

} // namespace Orvex::Native::Automation
