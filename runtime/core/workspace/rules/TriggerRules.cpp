#include "runtime/core/workspace/rules/TriggerRules.h"

#include <algorithm>
#include <iterator>

namespace Orvex::Native::Core
{

bool IsKnownTriggerEventKind(std::int32_t eventKind) noexcept
{
    return (eventKind >= 0 && eventKind <= 7) || (eventKind >= 100 && eventKind <= 112) || eventKind == 200;
}

bool TriggerEventMatchesScope(std::int32_t scopeKind, std::int32_t eventKind) noexcept
{
    if (!IsKnownTriggerEventKind(eventKind))
    {
        return false;
    }
    switch (scopeKind)
    {
    case 0:
        return eventKind < 100;
    case 1:
        return eventKind >= 100 && eventKind < 200;
    case 2:
        return eventKind == 200;
    default:
        return false;
    }
}

bool IsKnownTriggerActionKind(std::int32_t actionKind) noexcept
{
    return actionKind == 0 || actionKind == 1 || (actionKind >= 100 && actionKind <= 105) || actionKind == 200 ||
           actionKind == 201 || actionKind == 300 || actionKind == 301 || actionKind == 900;
}

std::optional<std::wstring_view> FindApplicationTrigger(std::wstring_view eventId) noexcept
{
    static constexpr std::wstring_view kApplicationTriggers[] = {
        L"audio.muted",
        L"audio.unmuted",
        L"audio.volume",
        L"chat.message",
        L"chat.paid",
        L"collection.activated",
        L"external.started",
        L"external.stopped",
        L"guest.connected",
        L"guest.disconnected",
        L"guest.stage",
        L"recording.started",
        L"recording.stopped",
        L"replay.live",
        L"replay.playback",
        L"replay.program",
        L"replay.recording.started",
        L"replay.recording.stopped",
        L"replay.speed",
        L"streaming.started",
        L"streaming.stopped",
        L"studio.disabled",
        L"studio.enabled",
        L"switcher.completed",
        L"switcher.failed",
        L"switcher.started",
        L"switcher.stopped",
    };
    const auto found = std::find(std::begin(kApplicationTriggers), std::end(kApplicationTriggers), eventId);
    if (found == std::end(kApplicationTriggers))
    {
        return std::nullopt;
    }
    return *found;
}

} // namespace Orvex::Native::Core
