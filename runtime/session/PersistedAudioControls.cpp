#include "runtime/session/PersistedAudioControls.h"

#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/media/providers/AudioFilterChainBuilder.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/CoreSettingReaders.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

bool IsMonitorRouteField(std::wstring_view field) noexcept
{
    return field == L"enabled" || field == L"muted" || field == L"solo" || field == L"gain" || field == L"balance";
}

std::wstring Join(std::initializer_list<std::wstring_view> parts)
{
    std::wstring key;
    for (const std::wstring_view part : parts)
    {
        key.append(part);
    }
    return key;
}

// The first record with the key; a record of another kind counts as absent.
const Core::SettingValue* FirstValue(const Core::SourceDefinitionRecord& source, std::wstring_view key,
                                     Core::SettingValueKind kind) noexcept
{
    const auto found = std::find_if(source.settings.begin(), source.settings.end(),
                                    [key](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == source.settings.end() || found->value.kind != kind ? nullptr : &found->value;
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
    const Core::SettingValue* value = FirstValue(source, key, Core::SettingValueKind::Boolean);
    return value != nullptr ? value->booleanValue : fallback;
}

float ReadFloat(const Core::SourceDefinitionRecord& source, std::wstring_view key, float fallback) noexcept
{
    const Core::SettingValue* value = FirstValue(source, key, Core::SettingValueKind::Double);
    return value != nullptr ? static_cast<float>(value->doubleValue) : fallback;
}

std::int64_t ReadInt64(const Core::SourceDefinitionRecord& source, std::wstring_view key,
                       std::int64_t fallback) noexcept
{
    const Core::SettingValue* value = FirstValue(source, key, Core::SettingValueKind::Int64);
    return value != nullptr ? value->int64Value : fallback;
}

bool LastBoolean(const Core::SourceDefinitionRecord& source, std::wstring_view key) noexcept
{
    const Core::SettingValue* value = LastValue(source, key);
    return value != nullptr && value->kind == Core::SettingValueKind::Boolean && value->booleanValue;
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

Audio::AudioInputControlState PersistedSourceAudioControlState(const Core::SourceDefinitionRecord& source)
{
    Audio::AudioInputControlState state;
    state.inputId = source.id;
    state.gain = 1.0f;
    state.muted = false;
    state.registered = false;
    state.persistentControls = true;
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == kAudioInputGainSettingKey && setting.value.kind == Core::SettingValueKind::Double)
        {
            state.gain = static_cast<float>(setting.value.doubleValue);
        }
        else if (setting.key == kAudioInputMutedSettingKey && setting.value.kind == Core::SettingValueKind::Boolean)
        {
            state.muted = setting.value.booleanValue;
        }
    }
    return state;
}

void PopulatePersistedAudioInputControls(const Core::SourceDefinitionRecord& source,
                                         Audio::AudioInputGraphSnapshot& input)
{
    const Audio::AudioInputControlState state = PersistedSourceAudioControlState(source);
    input.gain = state.gain;
    input.muted = state.muted;
    input.balance = ReadFloat(source, kAudioInputBalanceSettingKey, 0.0f);
    input.channelMode = ReadInt64(source, kAudioInputChannelModeSettingKey, 1) == 2 ? 2u : 1u;
    input.syncOffsetFrames = ReadInt64(source, kAudioInputSyncOffsetFramesSettingKey, 0);
    for (Audio::AudioBusId bus = 0; bus < Audio::kAudioBusCount; ++bus)
    {
        const std::wstring_view id = kAudioBusIds[bus];
        Audio::AudioRouteSend& send = input.routeSends[bus];
        send.enabled = ReadBoolean(source, AudioInputBusRouteSettingKey(id, L"enabled"), bus == 0);
        send.solo = ReadBoolean(source, AudioInputBusRouteSettingKey(id, L"solo"), false);
        send.muted = !send.solo && ReadBoolean(source, AudioInputBusRouteSettingKey(id, L"muted"), false);
        send.gain = ReadFloat(source, AudioInputBusRouteSettingKey(id, L"gain"), 1.0f);
        send.leftGain = ReadFloat(source, AudioInputBusRouteSettingKey(id, L"leftGain"), 1.0f);
        send.rightGain = ReadFloat(source, AudioInputBusRouteSettingKey(id, L"rightGain"), 1.0f);
    }
    for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
    {
        const std::wstring_view id = kAudioMonitorIds[monitor];
        Audio::AudioMonitorSend& send = input.monitorSends[monitor];
        send.enabled = ReadBoolean(source, AudioInputMonitorRouteSettingKey(id, L"enabled"), false);
        send.muted = ReadBoolean(source, AudioInputMonitorRouteSettingKey(id, L"muted"), true);
        send.solo = ReadBoolean(source, AudioInputMonitorRouteSettingKey(id, L"solo"), false);
        send.gain = ReadFloat(source, AudioInputMonitorRouteSettingKey(id, L"gain"), 1.0f);
        send.balance = ReadFloat(source, AudioInputMonitorRouteSettingKey(id, L"balance"), 0.0f);
        send.muteBeforeSolo = send.muted;
        send.soloSavedMute = false;
        input.monitorRoutes[monitor] = send.enabled;
    }
}

void RestoreAudioInputState(Audio::AudioGraphSession& graph, const Core::DomainSnapshot& domain,
                            const Core::SourceDefinitionRecord& source, bool restoreControls)
{
    const std::wstring& id = source.id;
    if (restoreControls)
    {
        Audio::AudioInputGraphSnapshot controls;
        PopulatePersistedAudioInputControls(source, controls);
        graph.ConfigureInputPlaybackFade(id, SourceSceneAudioFadeSettings(source));
        graph.SetInputGain(id, controls.gain);
        graph.SetInputMuted(id, controls.muted);
        graph.SetInputBalance(id, controls.balance);
        graph.SetInputChannelMode(id, static_cast<Audio::AudioInputChannelMode>(controls.channelMode));
        graph.SetInputSyncOffsetFrames(id, controls.syncOffsetFrames);
        for (Audio::AudioBusId bus = 0; bus < Audio::kAudioBusCount; ++bus)
        {
            const Audio::AudioRouteSend& send = controls.routeSends[bus];
            graph.ConfigureInputSend(id, bus, send.gain, send.enabled, send.muted, send.solo, send.leftGain,
                                     send.rightGain);
        }
        for (std::uint32_t monitor = 0; monitor < Audio::kAudioMonitorCount; ++monitor)
        {
            const std::wstring prefix = AudioInputMonitorRouteSettingKey(kAudioMonitorIds[monitor], L"");
            const bool persisted = std::any_of(source.settings.begin(), source.settings.end(),
                                               [&](const Core::SourceSettingRecord& setting) {
                                                   return setting.key.starts_with(prefix) &&
                                                          IsMonitorRouteField(setting.key.substr(prefix.size()));
                                               });
            if (!persisted)
            {
                continue;
            }
            const Audio::AudioMonitorSend& send = controls.monitorSends[monitor];
            graph.ConfigureInputMonitorSend(id, monitor, send.gain, send.enabled, send.muted, send.solo, send.balance,
                                            true);
        }
    }
    const auto shared = std::find_if(domain.scene_items.begin(), domain.scene_items.end(),
                                     [&](const Core::SceneItemRecord& item)
                                     { return item.source_id == id && !item.shared_source_id.empty(); });
    const std::wstring& owner = shared != domain.scene_items.end() ? shared->shared_source_id : id;
    graph.ConfigureInputFilters(id, BuildAudioFilterChain(domain, Core::FilterNodeOwnerKinds::AudioInput, owner));
}

Audio::AudioInputDescriptor MakeRuntimeAudioInput(const std::wstring& inputId, std::wstring displayName,
                                                  std::wstring physicalInputId, Audio::AudioInputOriginKind origin,
                                                  Audio::AudioInputControlPolicy policy, bool mixerVisible,
                                                  const Audio::AudioGraphSnapshot& graph, std::uint32_t deliveryFlags)
{
    Audio::AudioInputDescriptor descriptor;
    descriptor.id = inputId;
    descriptor.displayName = std::wstring(Core::Text::TrimWideSpace(displayName));
    descriptor.physicalInputId = std::move(physicalInputId);
    descriptor.originKind = origin;
    descriptor.controlPolicy = policy;
    descriptor.mixerVisible = mixerVisible;
    descriptor.format = graph.format;
    descriptor.queueDepth = deliveryFlags == 0 ? 1u : deliveryFlags;
    return descriptor;
}

void UpsertSourceSetting(std::vector<Core::SourceSettingRecord>& settings, Core::SourceSettingRecord record)
{
    const auto found =
        std::find_if(settings.begin(), settings.end(),
                     [&](const Core::SourceSettingRecord& setting) { return setting.key == record.key; });
    if (found != settings.end())
    {
        found->value = std::move(record.value);
    }
    else
    {
        settings.push_back(std::move(record));
    }
}

Core::SourceSettingRecord BooleanSourceSetting(std::wstring key, bool value)
{
    return {std::move(key), Core::SettingValue::Boolean(value)};
}

Core::SourceSettingRecord Int64SourceSetting(std::wstring key, std::int64_t value)
{
    return {std::move(key), Core::SettingValue::Int64(value)};
}

Core::SourceSettingRecord DoubleSourceSetting(std::wstring key, double value)
{
    return {std::move(key), Core::SettingValue::Double(value)};
}

RuntimeResult CommitCoreSettingsAtomically(Core::CoreSession& core,
                                           const std::vector<std::pair<std::wstring, Core::SettingValue>>& changes)
{
    std::vector<Core::SettingSnapshot> updates;
    updates.reserve(changes.size());
    for (const auto& [key, value] : changes)
    {
        Core::SettingSnapshot update;
        update.key = key;
        update.value = value;
        updates.push_back(std::move(update));
    }
    return CoreResultToRuntimeStatus(core.ApplySettingsAtomically(updates, {}));
}

bool SourceSettingsEqual(const std::vector<Core::SourceSettingRecord>& a,
                         const std::vector<Core::SourceSettingRecord>& b)
{
    // Compared as views: a key of another length is told apart without reading it.
    const auto skipped = [](const Core::SourceSettingRecord& setting)
    {
        using namespace std::literals;
        const std::wstring_view key = setting.key;
        return key == L"behavior.spotlight"sv || key == L"behavior.gerro"sv || key == L"geometry.videoWidth"sv ||
               key == L"geometry.videoHeight"sv;
    };
    auto left = a.begin();
    auto right = b.begin();
    for (;;)
    {
        while (left != a.end() && skipped(*left))
        {
            ++left;
        }
        while (right != b.end() && skipped(*right))
        {
            ++right;
        }
        if (left == a.end() || right == b.end())
        {
            return left == a.end() && right == b.end();
        }
        if (left->key != right->key || !left->value.Equals(right->value))
        {
            return false;
        }
        ++left;
        ++right;
    }
}

bool SettingBooleanOrDefault(const Core::SettingSnapshotList* settings, std::wstring_view key)
{
    if (settings == nullptr)
    {
        return false;
    }
    const auto stored = std::find_if(settings->begin(), settings->end(),
                                     [key](const Core::SettingSnapshot& setting) { return setting.key == key; });
    if (stored != settings->end())
    {
        return stored->value.kind == Core::SettingValueKind::Boolean && stored->value.booleanValue;
    }
    const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(key);
    return descriptor != nullptr && descriptor->defaultValue.kind == Core::SettingValueKind::Boolean &&
           descriptor->defaultValue.booleanValue;
}

void SynchronizeAudioPlaybackFadeDefaults(Audio::AudioGraphSession& graph, const Core::CoreSession& core)
{
    const std::shared_ptr<const Core::SettingSnapshotList> settings = core.AcquireSettingsState();
    const auto read = [&](std::wstring_view key) { return SettingBooleanOrDefault(settings.get(), key); };
    const Core::StudioTransitionSnapshot transition = core.StudioTransitionState();
    const std::uint32_t duration =
        transition.selectedKind == Core::StudioTransitionKind::Cut ? 0u : transition.selectedDurationMilliseconds;
    graph.ConfigurePlaybackFadeDefaults(read(L"audio.mixer.useFadeIn"), read(L"audio.mixer.useFadeOut"), duration);
}

std::uint32_t ReadGridAudioRoute(const Core::SourceDefinitionRecord& source)
{
    return (LastBoolean(source, kAudioInputMutedSettingKey) ? 0u : 0x1u) |
           (LastBoolean(source, kAudioGridMonitoringSettingKey) ? 0x100u : 0u);
}

} // namespace Orvex::Native::Runtime
