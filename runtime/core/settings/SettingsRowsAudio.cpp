/*
 * Generates audio setting rows in loops and appends them to a vector that the caller owns. Each
 * append function adds at the end and reads nothing already there, so the order of calls sets only
 * the order of the rows, while a repeated call repeats its keys. AppendGlobalAudioControlSettings
 * is the shared core: it adds 105 rows for one slot and serves the desktop, mic, SFX and
 * transition slots. Keys and labels are put together from prefixes, and the Audio builders supply
 * the category and the gain and balance ranges.
 */
#include "foundation/core/ScalarText.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string>
#include <string_view>

// Audio rows that belong to no scene: the global audio slots, the meter and mixer
// preferences, the master bus, the eight audio buses with their monitor sends and the
// eight audio monitors. Buses are "A" to "H" (the master bus has rows of its own) and
// monitors "0" to "7".
namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// The buses a slot can send to. Master belongs here as a target but not in AudioBuses, whose loop
// would otherwise give it a full set of "audio.bus." rows.
constexpr std::array<std::wstring_view, 9> SlotSendBuses{L"Master", L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"};
constexpr std::array<std::wstring_view, 8> AudioBuses{L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"};
// Used for the slot sends, the bus sends, the monitor rows and the choices of a bus's monitor
// channel, so a change here alters all four together.
constexpr std::array<std::wstring_view, 8> AudioMonitors{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7"};

// Each desktop slot gives 106 rows, one for the endpoint and 105 controls, so 16 slots make 1696
// rows.
constexpr std::uint32_t DesktopAudioSlots = 16;
// Six slots of 106 rows make 636.
constexpr std::uint32_t MicAuxAudioSlots = 6;

// The endpoint row and the control rows of numbered slots.
void AppendEndpointSlots(std::vector<SettingDescriptor>& rows, std::wstring_view slotWord, std::uint32_t slotCount,
                         std::wstring_view labelStem, bool firstSlotUsesDefaultDevice)
{
    // The key takes the zero-based index while the label counts from one: index 0 of the desktop
    // slots is labelled "Global Desktop Audio 1 endpoint". The stem has to end in a space, because
    // the number is appended directly to it.
    for (std::uint32_t index = 0; index < slotCount; ++index)
    {
        std::wstring labelPrefix(labelStem);
        labelPrefix.append(ToWide(static_cast<std::int64_t>(index) + 1));
        // Only index 0 can start on the default device, and only if the caller asks for it. Every
        // other slot starts as "disabled".
        const bool useDefault = firstSlotUsesDefaultDevice && index == 0;
        rows.push_back(AudioTextSetting(GlobalAudioSlotSettingKey(slotWord, index, L"endpointId"),
                                        labelPrefix + L" endpoint", useDefault ? L"default" : L"disabled", {}));
        // The prefix is moved away here, so this has to stay after the endpoint row, which still
        // reads it.
        AppendGlobalAudioControlSettings(rows, slotWord, index, std::move(labelPrefix));
    }
}

} // namespace

// Adds 11 rows for the slot itself, then 6 for each of 9 bus sends and 5 for each of 8 monitor
// sends: 11 + 54 + 40 = 105. The endpoint row is not among them; callers that need one add it
// themselves.
void AppendGlobalAudioControlSettings(std::vector<SettingDescriptor>& rows, std::wstring_view slotWord,
                                      std::uint32_t slotIndex, std::wstring labelPrefix)
{
    // Both helpers capture by reference and are used only within this call. The field is taken as
    // a view, so a joined string passed to them lives just until the end of that statement.
    const auto key = [&](std::wstring_view field) { return GlobalAudioSlotSettingKey(slotWord, slotIndex, field); };
    // Supplies the space between prefix and words, so a prefix passed in must not end in one.
    const auto label = [&](std::wstring_view words) { return labelPrefix + L" " + std::wstring(words); };

    rows.push_back(AudioBooleanSetting(key(L"monitoringInitialized"), label(L"monitoring initialized"), false));
    rows.push_back(AudioBooleanSetting(key(L"fade.useIn"), label(L"fade.useIn"), false));
    rows.push_back(AudioBooleanSetting(key(L"fade.useOut"), label(L"fade.useOut"), false));
    rows.push_back(AudioBooleanSetting(key(L"fade.excludeIn"), label(L"fade.excludeIn"), false));
    rows.push_back(AudioBooleanSetting(key(L"fade.excludeOut"), label(L"fade.excludeOut"), false));
    rows.push_back(AudioGainSetting(key(L"gain"), label(L"gain")));
    rows.push_back(AudioBooleanSetting(key(L"muted"), label(L"muted"), false));
    // Default 0, with 0 to 2 as the allowed range.
    rows.push_back(AudioIntegerSetting(key(L"criticalScope"), label(L"critical scope"), 0, 0, 2));
    rows.push_back(AudioBalanceSetting(key(L"balance"), label(L"balance")));
    // 1 stereo, 2 mono.
    rows.push_back(AudioIntegerSetting(key(L"channelMode"), label(L"channel mode"), 1, 1, 2));
    // Sample frames: -950 ms to +20 s at 48 kHz.
    rows.push_back(AudioIntegerSetting(key(L"syncOffsetFrames"), label(L"synchronization offset"), 0, -45600, 960000));

    for (std::wstring_view bus : SlotSendBuses)
    {
        // The trailing dot lets the field names be appended directly, as in "route.bus.A.gain".
        const std::wstring field = L"route.bus." + std::wstring(bus) + L".";
        const std::wstring words = std::wstring(bus) + L" send";
        // Of the nine bus sends only Master starts enabled, so "route.bus.Master.enabled" defaults
        // to true and "route.bus.A.enabled" to false.
        rows.push_back(AudioBooleanSetting(key(field + L"enabled"), label(words + L" enabled"), bus == L"Master"));
        rows.push_back(AudioBooleanSetting(key(field + L"muted"), label(words + L" muted"), false));
        rows.push_back(AudioBooleanSetting(key(field + L"solo"), label(words + L" solo"), false));
        rows.push_back(AudioGainSetting(key(field + L"gain"), label(words + L" gain")));
        // A bus send has separate left and right gains next to its overall gain, where a monitor
        // send has a single balance row.
        rows.push_back(AudioGainSetting(key(field + L"leftGain"), label(words + L" left gain")));
        rows.push_back(AudioGainSetting(key(field + L"rightGain"), label(words + L" right gain")));
    }

    // Every monitor send starts off and muted.
    for (std::wstring_view monitor : AudioMonitors)
    {
        // For monitor 0 of the SFX slot this gives the field "route.monitor.0.enabled" and the
        // label "SFX Monitor 0 send enabled".
        const std::wstring field = L"route.monitor." + std::wstring(monitor) + L".";
        const std::wstring words = L"Monitor " + std::wstring(monitor) + L" send";
        rows.push_back(AudioBooleanSetting(key(field + L"enabled"), label(words + L" enabled"), false));
        rows.push_back(AudioBooleanSetting(key(field + L"muted"), label(words + L" muted"), true));
        rows.push_back(AudioBooleanSetting(key(field + L"solo"), label(words + L" solo"), false));
        rows.push_back(AudioGainSetting(key(field + L"gain"), label(words + L" gain")));
        rows.push_back(AudioBalanceSetting(key(field + L"balance"), label(words + L" balance")));
    }
}

// The key shares the "audio.monitor." prefix with the numbered monitors but has no monitor number,
// so it cannot collide with a key such as "audio.monitor.0.outputDeviceId".
void AppendDefaultMonitoringDeviceRow(std::vector<SettingDescriptor>& rows)
{
    rows.push_back(
        AudioTextSetting(L"audio.monitor.defaultOutputDeviceId", L"Default monitoring output device", L"default", {}));
}

void AppendDesktopAndMicAudioSlotRows(std::vector<SettingDescriptor>& rows)
{
    // Only the desktop slots pass true, so the first one starts on the default device while the
    // mic slots all start disabled.
    AppendEndpointSlots(rows, L"desktop", DesktopAudioSlots, L"Global Desktop Audio ", true);
    AppendEndpointSlots(rows, L"mic", MicAuxAudioSlots, L"Global Mic/Auxiliary Audio ", false);
}

// Adds 15 rows with systemAudioDucking and 14 without it.
void AppendMeterMixerAndMasterRows(std::vector<SettingDescriptor>& rows, bool systemAudioDucking)
{
    rows.push_back(
        AudioTextSetting(L"audio.meter.decayRate", L"Audio meter decay rate", L"Fast", {L"Fast", L"Medium", L"Slow"}));
    rows.push_back(
        AudioTextSetting(L"audio.meter.peakType", L"Audio meter peak type", L"Sample", {L"Sample", L"True"}));
    rows.push_back(AudioBooleanSetting(L"audio.mixer.showInactiveSources", L"Show inactive audio sources", false));
    rows.push_back(AudioBooleanSetting(L"audio.mixer.useFadeIn", L"Use scene audio fade in", false));
    rows.push_back(AudioBooleanSetting(L"audio.mixer.useFadeOut", L"Use scene audio fade out", false));
    rows.push_back(AudioBooleanSetting(L"audio.mixer.keepInactiveSourcesToRight",
                                       L"Keep inactive audio sources to the right", true));
    rows.push_back(AudioBooleanSetting(L"audio.mixer.showHiddenSources", L"Show hidden audio sources", false));
    rows.push_back(
        AudioBooleanSetting(L"audio.mixer.keepHiddenSourcesToRight", L"Keep hidden audio sources to the right", true));
    rows.push_back(
        AudioBooleanSetting(L"audio.monitor.horizontalLayout", L"Use horizontal audio monitor layout", false));
    rows.push_back(AudioBooleanSetting(L"audio.mixer.horizontalLayout", L"Use horizontal audio mixer layout", false));
    rows.push_back(AudioTextSetting(L"audio.mixer.pinnedInputIds", L"Pinned audio input identifiers", L"", {}));
    rows.push_back(
        AudioTextSetting(L"audio.mixer.volumeLockedInputIds", L"Volume-locked audio input identifiers", L"", {}));
    // When the flag is false the row is left out altogether rather than added with another
    // default, so code that looks up this key has to cope with its absence.
    if (systemAudioDucking)
    {
        rows.push_back(
            AudioBooleanSetting(L"audio.monitor.disableSystemDucking", L"Disable system audio ducking", true));
    }
    rows.push_back(AudioGainSetting(L"audio.master.gain", L"Master audio gain"));
    rows.push_back(AudioBooleanSetting(L"audio.master.muted", L"Master audio muted", false));
}

// Each bus gives 7 rows of its own and 5 for each of 8 monitors, 47 in all, so the eight buses
// make 376.
void AppendAudioBusRows(std::vector<SettingDescriptor>& rows)
{
    // "none" comes first, followed by "0" to "7", which makes nine choices. It has to be in the
    // list because it is the default of every monitorId row below.
    std::vector<std::wstring> monitorChannels{L"none"};
    monitorChannels.insert(monitorChannels.end(), AudioMonitors.begin(), AudioMonitors.end());

    for (std::wstring_view busView : AudioBuses)
    {
        const std::wstring bus(busView);
        const std::wstring keyPrefix = L"audio.bus." + bus + L".";
        const std::wstring labelPrefix = L"Audio Bus " + bus;
        // Bus A starts with the name "Bus A" and the display code "A". The letter in the key stays
        // fixed whatever name the user sets.
        rows.push_back(AudioTextSetting(keyPrefix + L"name", labelPrefix + L" name", L"Bus " + bus, {}));
        rows.push_back(AudioTextSetting(keyPrefix + L"displayCode", labelPrefix + L" display code", bus, {}));
        rows.push_back(AudioBooleanSetting(keyPrefix + L"enabled", labelPrefix + L" enabled", false));
        rows.push_back(
            AudioTextSetting(keyPrefix + L"monitorId", labelPrefix + L" monitor channel", L"none", monitorChannels));
        rows.push_back(AudioGainSetting(keyPrefix + L"gain", labelPrefix + L" gain"));
        rows.push_back(AudioBooleanSetting(keyPrefix + L"muted", labelPrefix + L" muted", false));
        rows.push_back(AudioBooleanSetting(keyPrefix + L"routeToMaster", labelPrefix + L" routed to Master", false));

        // These sends come on top of the one monitor chosen by monitorId. Each starts both
        // disabled and muted, so two settings differ from an audible state.
        for (std::wstring_view monitorView : AudioMonitors)
        {
            const std::wstring monitor(monitorView);
            const std::wstring sendKey = keyPrefix + L"route.monitor." + monitor + L".";
            const std::wstring sendLabel = labelPrefix + L" Monitor " + monitor;
            rows.push_back(AudioBooleanSetting(sendKey + L"enabled",
                                               labelPrefix + L" extra Monitor " + monitor + L" route enabled", false));
            rows.push_back(AudioBooleanSetting(sendKey + L"muted", sendLabel + L" send muted", true));
            rows.push_back(AudioBooleanSetting(sendKey + L"solo", sendLabel + L" send solo", false));
            rows.push_back(AudioGainSetting(sendKey + L"gain", sendLabel + L" send gain"));
            rows.push_back(AudioBalanceSetting(sendKey + L"balance", sendLabel + L" balance"));
        }
    }
}

void AppendAudioMonitorRows(std::vector<SettingDescriptor>& rows)
{
    // Five rows for each monitor, 40 in all.
    for (std::wstring_view monitorView : AudioMonitors)
    {
        const std::wstring monitor(monitorView);
        const std::wstring keyPrefix = L"audio.monitor." + monitor + L".";
        const std::wstring labelPrefix = L"Audio Monitor " + monitor;
        rows.push_back(AudioTextSetting(keyPrefix + L"name", labelPrefix + L" name", L"Channel " + monitor, {}));
        rows.push_back(AudioTextSetting(keyPrefix + L"displayCode", labelPrefix + L" display code", monitor, {}));
        // Monitor 0 is the only one that starts enabled.
        rows.push_back(AudioBooleanSetting(keyPrefix + L"enabled", labelPrefix + L" enabled", monitor == L"0"));
        rows.push_back(
            AudioTextSetting(keyPrefix + L"outputDeviceId", labelPrefix + L" output device", L"default", {}));
        rows.push_back(AudioGainSetting(keyPrefix + L"gain", labelPrefix + L" gain"));
    }
}

// Adds two switches and two full sets of slot controls, 2 + 2 * 105 = 212 rows. Neither slot gets
// an endpoint row, and as there is one of each, both use index 0 and a label without a number.
void AppendEffectAudioSlotRows(std::vector<SettingDescriptor>& rows)
{
    rows.push_back(AudioBooleanSetting(SoundEffects::kSfxEnabledSetting, L"Use SFX audio", false));
    rows.push_back(AudioBooleanSetting(SoundEffects::kTransitionEnabledSetting, L"Use transition audio", false));
    AppendGlobalAudioControlSettings(rows, L"sfx", 0, L"SFX");
    AppendGlobalAudioControlSettings(rows, L"transition", 0, L"Transition");
}

} // namespace Orvex::Native::Core::SettingsRows
