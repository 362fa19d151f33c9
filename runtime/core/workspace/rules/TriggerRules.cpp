/*
 * Fixes which event, scope and action numbers a trigger may carry, and which application events it
 * may be scoped to. The number checks are plain range tests, and the scope check builds on the
 * event check. The application events sit in one constant table that is either handed out whole or
 * searched by key, so its rows stay valid for the whole run.
 */
#include "runtime/core/workspace/rules/TriggerRules.h"

#include <algorithm>
#include <iterator>

namespace Orvex::Native::Core
{

// The gaps are refused as well: 8 to 99, 113 to 199, and anything negative or above 200.
bool IsKnownTriggerEventKind(std::int32_t eventKind) noexcept
{
    return (eventKind >= 0 && eventKind <= 7) || (eventKind >= 100 && eventKind <= 112) || eventKind == 200;
}

// Unknown events are refused first, which lets the cases below test only the hundred an event
// falls in. Event 50 never reaches them, so "below 100" really means 0 to 7. An unknown scope
// takes no event.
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

namespace
{

// The first text is the key a trigger stores as its scope id. Renaming or removing one makes the
// reference clean-up drop triggers that still hold the old key.
constexpr ApplicationTriggerRow kApplicationTriggers[] = {
    {L"recording.started", L"Recording", L"Started"},
    {L"recording.stopped", L"Recording", L"Stopped"},
    {L"streaming.started", L"Broadcast", L"Started"},
    {L"streaming.stopped", L"Broadcast", L"Stopped"},
    {L"external.started", L"External Output", L"Started"},
    {L"external.stopped", L"External Output", L"Stopped"},
    {L"studio.enabled", L"Studio Mode", L"Enabled"},
    {L"studio.disabled", L"Studio Mode", L"Disabled"},
    {L"audio.muted", L"Audio", L"Input Muted"},
    {L"audio.unmuted", L"Audio", L"Input Unmuted"},
    {L"audio.volume", L"Audio", L"Input Volume Changed"},
    {L"replay.recording.started", L"Replay", L"Recording Started"},
    {L"replay.recording.stopped", L"Replay", L"Recording Stopped"},
    {L"replay.live", L"Replay", L"Live Mode Changed"},
    {L"replay.program", L"Replay", L"Program Channel Changed"},
    {L"replay.playback", L"Replay", L"Playback Changed"},
    {L"replay.speed", L"Replay", L"Speed Changed"},
    {L"chat.message", L"Platform Chat", L"New Message"},
    {L"chat.paid", L"Platform Chat", L"New Paid Message"},
    {L"guest.connected", L"Guests", L"Connected"},
    {L"guest.disconnected", L"Guests", L"Disconnected"},
    {L"guest.stage", L"Guests", L"Stage Changed"},
    {L"switcher.started", L"Auto Switcher", L"Started"},
    {L"switcher.completed", L"Auto Switcher", L"Completed"},
    {L"switcher.stopped", L"Auto Switcher", L"Stopped"},
    {L"switcher.failed", L"Auto Switcher", L"Failed"},
    {L"collection.activated", L"Collection", L"Activated"},
};

} // namespace

std::span<const ApplicationTriggerRow> ApplicationTriggerCatalog() noexcept
{
    return kApplicationTriggers;
}

// Matches the whole key, case included; null means no such event, an empty key among them.
const ApplicationTriggerRow* FindApplicationTrigger(std::wstring_view key) noexcept
{
    const auto found = std::find_if(std::begin(kApplicationTriggers), std::end(kApplicationTriggers),
                                    [key](const ApplicationTriggerRow& row) { return row.key == key; });
    // The end pointer is turned into null so that callers never read past the table.
    return found == std::end(kApplicationTriggers) ? nullptr : found;
}

} // namespace Orvex::Native::Core
