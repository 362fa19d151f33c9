/*
 * Turns a planned global audio slot and the stored settings into source definition records, so a
 * slot can be described in the same form as any other source. BuildGlobalAudioControlSource starts
 * from the record made by BuildGlobalAudioProviderSource, then sends each mixer control through
 * AppendGlobalAudioControlSetting, which asks GlobalAudioControlSettingKey where the slot keeps
 * the value and stores it under the source's own key. No state is kept between calls.
 * ResolveCaptureEndpointDisplayName stands apart and only looks up a name in an audio graph
 * snapshot.
 */
#include "runtime/session/GlobalAudioRuntimeBindings.h"

#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/session/PersistedAudioControls.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Runtime
{

namespace
{

using Lifecycle::GlobalAudioSlotKind;
using Lifecycle::GlobalAudioSlotPlan;

// A bus route has separate left and right gains where a monitor route has a single balance, so the
// two lists cannot be merged.
constexpr std::array<std::wstring_view, 6> kBusRouteFields = {L"enabled", L"muted",    L"solo",
                                                              L"gain",    L"leftGain", L"rightGain"};
constexpr std::array<std::wstring_view, 5> kMonitorRouteFields = {L"enabled", L"muted", L"solo", L"gain", L"balance"};

} // namespace

std::wstring GlobalAudioControlSettingKey(const GlobalAudioSlotPlan& plan, std::wstring_view control)
{
    switch (plan.kind)
    {
    case GlobalAudioSlotKind::Desktop:
        return Core::GlobalDesktopAudioControlSettingKey(plan.slotIndex, control);
    // The two sound channels have one slot each, so their number is the literal 1 and
    // plan.slotIndex is not read.
    case GlobalAudioSlotKind::Sfx:
        return L"audio.global.sfx.1." + std::wstring(control);
    case GlobalAudioSlotKind::Transition:
        return L"audio.global.transition.1." + std::wstring(control);
    // MicAux is handled here, together with a value outside the enumeration.
    default:
        return Core::GlobalMicAuxAudioControlSettingKey(plan.slotIndex, control);
    }
}

void AppendGlobalAudioControlSetting(Core::SourceDefinitionRecord& source,
                                     const std::vector<Core::SettingSnapshot>& settings,
                                     const GlobalAudioSlotPlan& plan, std::wstring_view control, std::wstring sourceKey)
{
    const std::wstring key = GlobalAudioControlSettingKey(plan, control);
    // If a key occurs twice in the settings, the first snapshot wins.
    const auto stored = std::find_if(settings.begin(), settings.end(),
                                     [&](const Core::SettingSnapshot& setting) { return setting.key == key; });
    if (stored != settings.end())
    {
        // sourceKey is moved into the record, so the function has to return before the default
        // branch could use it again.
        source.settings.push_back({std::move(sourceKey), stored->value});
        return;
    }
    if (const Core::SettingDescriptor* descriptor = Core::FindCoreSettingDescriptor(key))
    {
        source.settings.push_back({std::move(sourceKey), descriptor->defaultValue});
    }
}

Core::SourceDefinitionRecord BuildGlobalAudioProviderSource(const GlobalAudioSlotPlan& plan)
{
    Core::SourceDefinitionRecord source;
    source.id = plan.sourceId;
    source.name = plan.displayName;
    source.hidden_in_mixer = false;
    switch (plan.kind)
    {
    case GlobalAudioSlotKind::Desktop:
    case GlobalAudioSlotKind::MicAux:
        source.provider_key = plan.kind == GlobalAudioSlotKind::Desktop ? L"AudioOutput" : L"AudioInput";
        source.source_type_value = plan.kind == GlobalAudioSlotKind::Desktop ? 7 : 6;
        source.settings.push_back({L"endpointId", Core::SettingValue::Text(plan.endpointId)});
        source.settings.push_back({L"useDeviceTimestamps", Core::SettingValue::Boolean(true)});
        break;
    // The sound channels have no device: they get neither an endpoint nor a timestamp setting, and
    // plan.endpointId is not read.
    default:
        source.provider_key = L"SoundEffects";
        source.source_type_value = 35;
        break;
    }
    return source;
}

Core::SourceDefinitionRecord BuildGlobalAudioControlSource(const GlobalAudioSlotPlan& plan,
                                                           const std::vector<Core::SettingSnapshot>& settings)
{
    Core::SourceDefinitionRecord source = BuildGlobalAudioProviderSource(plan);
    const auto append = [&](std::wstring_view control, std::wstring sourceKey)
    { AppendGlobalAudioControlSetting(source, settings, plan, control, std::move(sourceKey)); };
    // Gain and mute are stored under named source keys; the controls in the loop below follow a
    // plain prefix rule instead.
    append(L"gain", kAudioInputGainSettingKey);
    append(L"muted", kAudioInputMutedSettingKey);
    for (std::wstring_view control : {L"fade.useIn", L"fade.useOut", L"fade.excludeIn", L"fade.excludeOut", L"balance",
                                      L"channelMode", L"syncOffsetFrames"})
    {
        // For the sfx slot, "balance" is read from "audio.global.sfx.1.balance" and written as
        // "audio.balance".
        append(control, L"audio." + std::wstring(control));
    }
    for (const wchar_t* bus : kAudioBusIds)
    {
        for (std::wstring_view field : kBusRouteFields)
        {
            // The slot side spells the route out, as in "route.bus.<bus>.leftGain", while the
            // source side takes its key from the shared helper. Both must name the same bus and
            // field, or a value lands on another route.
            append(L"route.bus." + std::wstring(bus) + L"." + std::wstring(field),
                   AudioInputBusRouteSettingKey(bus, field));
        }
    }
    for (const wchar_t* monitor : kAudioMonitorIds)
    {
        for (std::wstring_view field : kMonitorRouteFields)
        {
            append(L"route.monitor." + std::wstring(monitor) + L"." + std::wstring(field),
                   AudioInputMonitorRouteSettingKey(monitor, field));
        }
    }
    return source;
}

std::wstring ResolveCaptureEndpointDisplayName(const Audio::AudioGraphSnapshot& graph, const std::wstring& endpointId,
                                               std::wstring fallbackName)
{
    // Only the input flow is asked for, and the id is trimmed first because the blanks around a
    // stored id are not part of it.
    return Audio::ResolveAudioEndpointDisplayName(graph.endpoints, Audio::AudioEndpointFlow::Input,
                                                  std::wstring(Core::Text::TrimWideSpace(endpointId)),
                                                  std::move(fallbackName));
}

} // namespace Orvex::Native::Runtime
