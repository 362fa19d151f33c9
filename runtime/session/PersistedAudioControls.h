#pragma once

// Where the mixer's values are kept: the source settings of an audio input and the
// core settings of buses and monitors, their keys, and the readers that turn a source
// definition back into an input's controls.

#include "runtime/audio/AudioGraphRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Core
{
class CoreSession;
struct DomainSnapshot;
struct SourceDefinitionRecord;
struct SourceSettingRecord;
struct SettingValue;
struct SettingSnapshot;
using SettingSnapshotList = std::vector<SettingSnapshot>;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Audio
{
class AudioGraphSession;
struct AudioGraphSnapshot;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Runtime
{

// The bus ids inside keys: "Master" for bus 0, "A" to "H" for buses 1 to 8.
inline constexpr std::array<const wchar_t*, Audio::kAudioBusCount> kAudioBusIds = {L"Master", L"A", L"B", L"C", L"D",
                                                                                   L"E",      L"F", L"G", L"H"};
// The monitor ids inside keys: "0" to "7".
inline constexpr std::array<const wchar_t*, Audio::kAudioMonitorCount> kAudioMonitorIds = {L"0", L"1", L"2", L"3",
                                                                                           L"4", L"5", L"6", L"7"};

inline constexpr wchar_t kAudioInputGainSettingKey[] = L"audio.gain";
inline constexpr wchar_t kAudioInputMutedSettingKey[] = L"audio.muted";
inline constexpr wchar_t kAudioInputBalanceSettingKey[] = L"audio.balance";
inline constexpr wchar_t kAudioInputChannelModeSettingKey[] = L"audio.channelMode";
inline constexpr wchar_t kAudioInputSyncOffsetFramesSettingKey[] = L"audio.syncOffsetFrames";
inline constexpr wchar_t kAudioGridMonitoringSettingKey[] = L"audio.grid.monitoring";

// "audio.route.bus." + bus id + "." + field.
std::wstring AudioInputBusRouteSettingKey(std::wstring_view busId, std::wstring_view field);
// "audio.route.monitor." + monitor id + "." + field.
std::wstring AudioInputMonitorRouteSettingKey(std::wstring_view monitorId, std::wstring_view field);
// "audio.bus." + bus id + "." + field.
std::wstring AudioBusSettingKey(std::wstring_view busId, std::wstring_view field);
// "audio.bus." + bus id + ".route.monitor." + monitor id + "." + field.
std::wstring AudioBusMonitorRouteSettingKey(std::wstring_view busId, std::wstring_view monitorId,
                                            std::wstring_view field);
// "audio.monitor." + monitor id + "." + field.
std::wstring AudioMonitorSettingKey(std::wstring_view monitorId, std::wstring_view field);
// The value keys of a bus's own gain and mute: "audio.master." + field for bus 0, else
// the "audio.bus." key of its letter.
std::wstring AudioBusValueSettingKey(Audio::AudioBusId bus, std::wstring_view field);

// The gain and mute a source's settings keep (the last record of the right kind of each
// wins), gain 1 and unmuted without them.
Audio::AudioInputControlState PersistedSourceAudioControlState(const Core::SourceDefinitionRecord& source);

// Fills the controls the source's settings keep: gain, mute, balance, channel mode
// (anything but 2 reads as 1), sync offset, the nine bus sends and the eight monitor
// routes. Absent or mistyped keys give gain 1, unmuted, balance 0, stereo, no offset,
// the send to "Master" on and the others off (gains 1), monitor routes off and muted.
void PopulatePersistedAudioInputControls(const Core::SourceDefinitionRecord& source,
                                         Audio::AudioInputGraphSnapshot& input);

// Brings a registered input (its id is the source's) to what the source keeps: with
// `restoreControls` its scene fade, gain, mute, balance, channel mode, sync offset, the
// nine bus sends and the monitor routes that have a stored key; always its audio
// filter chain (that of the shared source the first placing item names, else its own).
// Graph failures are Audio::AudioException.
void RestoreAudioInputState(Audio::AudioGraphSession& graph, const Core::DomainSnapshot& domain,
                            const Core::SourceDefinitionRecord& source, bool restoreControls);

// The graph's descriptor of a runtime input: the name trimmed, the graph's format, and
// the delivery flags as the queue depth (0 means 1).
Audio::AudioInputDescriptor MakeRuntimeAudioInput(const std::wstring& inputId, std::wstring displayName,
                                                  std::wstring physicalInputId, Audio::AudioInputOriginKind origin,
                                                  Audio::AudioInputControlPolicy policy, bool mixerVisible,
                                                  const Audio::AudioGraphSnapshot& graph, std::uint32_t deliveryFlags);

// Replaces the value of the record with the same key, else appends the record.
void UpsertSourceSetting(std::vector<Core::SourceSettingRecord>& settings, Core::SourceSettingRecord record);
Core::SourceSettingRecord BooleanSourceSetting(std::wstring key, bool value);
Core::SourceSettingRecord Int64SourceSetting(std::wstring key, std::int64_t value);
Core::SourceSettingRecord DoubleSourceSetting(std::wstring key, double value);

// Every change in one transaction of the core settings, or none.
RuntimeResult CommitCoreSettingsAtomically(Core::CoreSession& core,
                                           const std::vector<std::pair<std::wstring, Core::SettingValue>>& changes);

// Equal records in the same order, the presentation and video size records left aside
// ("behavior.spotlight", "behavior.gerro", "geometry.videoWidth", "geometry.videoHeight").
bool SourceSettingsEqual(const std::vector<Core::SourceSettingRecord>& a,
                         const std::vector<Core::SourceSettingRecord>& b);

// A Boolean core setting as stored, else its catalog default; any other kind, an unknown
// key or no settings read false.
bool SettingBooleanOrDefault(const Core::SettingSnapshotList* settings, std::wstring_view key);

// Hands the graph the mixer-wide scene fades ("audio.mixer.useFadeIn" and
// "audio.mixer.useFadeOut", stored or catalog default) and the selected studio
// transition's duration (0 for a cut).
void SynchronizeAudioPlaybackFadeDefaults(Audio::AudioGraphSession& graph, const Core::CoreSession& core);

// A camera grid's audio route: bit 0 heard in the program (not "audio.muted"), bit 8
// heard on monitor 0 ("audio.grid.monitoring"). Later records of a key win.
std::uint32_t ReadGridAudioRoute(const Core::SourceDefinitionRecord& source);

} // namespace Orvex::Native::Runtime
