#include "runtime/session/PersistedAudioControls.h"

#include "runtime/core/domain/SceneRecords.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

std::wstring Join(std::initializer_list<std::wstring_view> parts)
{
    std::wstring key;
    for (const std::wstring_view part : parts)
    {
        key.append(part);
    }
    return key;
}

// The last record with the key: later records win, as a merged list is read.
const Core::SettingValue* LastValue(const Core::SourceDefinitionRecord& source, std::wstring_view key) noexcept
{
    const auto found = std::find_if(source.settings.rbegin(), source.settings.rend(),
                                    [key](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == source.settings.rend() ? nullptr : &found->value;
}

bool ReadBoolean(const Core::SourceDefinitionRecord& source, std::wstring_view key, bool fallback) noexcept
{
    const Core::SettingValue* value = LastValue(source, key);
    return value != nullptr && value->kind == Core::SettingValueKind::Boolean ? value->booleanValue : fallback;
}

float ReadUnit(const Core::SourceDefinitionRecord& source, std::wstring_view key, float fallback, float low) noexcept
{
    const Core::SettingValue* value = LastValue(source, key);
    if (value == nullptr || value->kind != Core::SettingValueKind::Double || !std::isfinite(value->doubleValue))
    {
        return fallback;
    }
    return static_cast<float>(std::clamp(value->doubleValue, static_cast<double>(low), 1.0));
}

std::int64_t ReadInt64(const Core::SourceDefinitionRecord& source, std::wstring_view key,
                       std::int64_t fallback) noexcept
{
    const Core::SettingValue* value = LastValue(source, key);
    return value != nullptr && value->kind == Core::SettingValueKind::Int64 ? value->int64Value : fallback;
}

} // namespace

std::wstring AudioInputBusRouteSettingKey(std::wstring_view busId, std::wstring_view field)
{
    return Join({L"audio.route.bus.", busId, L".", field});
}

std::wstring AudioInputMonitorRouteSettingKey(std::wstring_view monitorId, std::wstring_view field)
{
    return Join({L"audio.route.monitor.", monitorId, L".", field});
}

std::wstring AudioBusSettingKey(std::wstring_view busId, std::wstring_view field)
{
    return Join({L"audio.bus.", busId, L".", field});
}

std::wstring AudioBusMonitorRouteSettingKey(std::wstring_view busId, std::wstring_view monitorId,
                                            std::wstring_view field)
{
    return Join({L"audio.bus.", busId, L".route.monitor.", monitorId, L".", field});
}

std::wstring AudioMonitorSettingKey(std::wstring_view monitorId, std::wstring_view field)
{
    return Join({L"audio.monitor.", monitorId, L".", field});
}

std::wstring AudioBusValueSettingKey(Audio::AudioBusId bus, std::wstring_view field)
{
    return bus == 0 ? Join({L"audio.master.", field}) : AudioBusSettingKey(kAudioBusIds.at(bus), field);
}

void PopulatePersistedAudioInputControls(const Core::SourceDefinitionRecord& source,
                                         Audio::AudioInputGraphSnapshot& input)
{
    input.gain = ReadUnit(source, kAudioInputGainSettingKey, 1.0f, 0.0f);
    input.muted = ReadBoolean(source, kAudioInputMutedSettingKey, false);
    input.balance = ReadUnit(source, kAudioInputBalanceSettingKey, 0.0f, -1.0f);
    input.channelMode = ReadInt64(source, kAudioInputChannelModeSettingKey, 1) == 2 ? 2u : 1u;
    input.syncOffsetFrames = ReadInt64(source, kAudioInputSyncOffsetFramesSettingKey, 0);
    for (Audio::AudioBusId bus = 0; bus < Audio::kAudioBusCount; ++bus)
    {
        const std::wstring_view id = kAudioBusIds[bus];
        Audio::AudioRouteSend& send = input.routeSends[bus];
        send.enabled = ReadBoolean(source, AudioInputBusRouteSettingKey(id, L"enabled"), bus == 0);
        send.solo = ReadBoolean(source, AudioInputBusRouteSettingKey(id, L"solo"), false);
        send.muted = !send.solo && ReadBoolean(source, AudioInputBusRouteSettingKey(id, L"muted"), false);
        send.gain = ReadUnit(source, AudioInputBusRouteSettingKey(id, L"gain"), 1.0f, 0.0f);
        send.leftGain = ReadUnit(source, AudioInputBusRouteSettingKey(id, L"leftGain"), 1.0f, 0.0f);
        send.rightGain = ReadUnit(source, AudioInputBusRouteSettingKey(id, L"rightGain"), 1.0f, 0.0f);
    }
    for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
    {
        const std::wstring_view id = kAudioMonitorIds[monitor];
        Audio::AudioMonitorSend& send = input.monitorSends[monitor];
        send.enabled = ReadBoolean(source, AudioInputMonitorRouteSettingKey(id, L"enabled"), false);
        send.muted = ReadBoolean(source, AudioInputMonitorRouteSettingKey(id, L"muted"), true);
        send.solo = ReadBoolean(source, AudioInputMonitorRouteSettingKey(id, L"solo"), false);
        send.gain = ReadUnit(source, AudioInputMonitorRouteSettingKey(id, L"gain"), 1.0f, 0.0f);
        send.balance = ReadUnit(source, AudioInputMonitorRouteSettingKey(id, L"balance"), 0.0f, -1.0f);
        send.muteBeforeSolo = send.muted;
        send.soloSavedMute = send.solo;
        input.monitorRoutes[monitor] = send.enabled;
    }
}

std::uint32_t ReadGridAudioRoute(const Core::SourceDefinitionRecord& source)
{
    return (ReadBoolean(source, kAudioInputMutedSettingKey, false) ? 0u : 0x1u) |
           (ReadBoolean(source, kAudioGridMonitoringSettingKey, false) ? 0x100u : 0u);
}

} // namespace Orvex::Native::Runtime
