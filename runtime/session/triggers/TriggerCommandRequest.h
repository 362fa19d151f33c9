#pragma once

// What a trigger action asks of the external command executor: the command id and the
// data of one payload kind, and the executor's answer. The boundary lays both out as the
// host's fixed records.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{

enum class TriggerPayloadKind : std::uint32_t
{
    None = 0,
    Scene = 1,
    SourceState = 2,
    TransitionCheck = 3,
    AutoSwitcher = 4,
    Audio = 5,
    Command = 6,
    Transition = 7,
};

struct TriggerCommandRequest
{
    std::wstring commandId;
    TriggerPayloadKind kind = TriggerPayloadKind::None;
    bool validateOnly = false;
    // Scene (1) and source state (2).
    std::wstring sceneId;
    std::optional<std::wstring> layoutId;
    std::wstring sceneItemId;
    std::uint32_t state = 0;
    // Auto switcher (4).
    std::wstring autoSwitcherId;
    // Audio (5): the source and whether it is muted.
    std::wstring sourceId;
    bool mute = false;
    // Command (6): the parameters as one JSON object.
    std::wstring parametersJson;
    // Transition check (3) and transition (7).
    std::uint32_t transitionKind = 0;
    std::uint32_t durationMs = 0;
    double position = 0.0;
    std::optional<std::wstring> transitionId;
    std::uint32_t flags = 0;
    std::wstring collectionId;
    std::wstring actionId;
    std::optional<std::wstring> transitionSoundId;
};

// The executor's answer: `answered` false when it broke the result record.
struct TriggerCommandResponse
{
    bool answered = true;
    std::uint32_t code = 8;
    std::uint32_t detailNumber = 0;
    std::wstring message;
    std::wstring detail;
};

using TriggerCommandBridge = std::function<TriggerCommandResponse(const TriggerCommandRequest&)>;

} // namespace Orvex::Native::Runtime
