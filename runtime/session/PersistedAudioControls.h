#pragma once

// Where the mixer's values are kept: the source settings of an audio input and the
// core settings of buses and monitors, their keys, and the readers that turn a source
// definition back into an input's controls.

#include "runtime/audio/AudioGraphRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
struct SourceDefinitionRecord;
} // namespace Orvex::Native::Core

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

// Fills the controls the source's settings keep: gain, mute, balance, channel mode
// (anything but 2 reads as 1), sync offset, the nine bus sends and the eight monitor
// routes. Absent or mistyped keys give gain 1, unmuted, balance 0, stereo, no offset,
// the send to "Master" on and the others off (gains 1), monitor routes off and muted.
void PopulatePersistedAudioInputControls(const Core::SourceDefinitionRecord& source,
                                         Audio::AudioInputGraphSnapshot& input);

// A camera grid's audio route: bit 0 heard in the program (not "audio.muted"), bit 8
// heard on monitor 0 ("audio.grid.monitoring"). Later records of a key win.
std::uint32_t ReadGridAudioRoute(const Core::SourceDefinitionRecord& source);

} // namespace Orvex::Native::Runtime
