#pragma once

#include "foundation/core/Export.h"

#include <cstdint>
#include <string>
#include <string_view>

// Setting keys shared by name between the catalog and the areas that read and write
// the settings, the builders of generated keys and the key classes. Numbers inside keys
// are decimal without sign or leading zeros. Every predicate compares whole keys, case
// included, allocates nothing and may be called from any thread.
namespace Orvex::Native::Core
{

// Duration of the studio mode transition in milliseconds (collection-scoped).
inline constexpr wchar_t kStudioTransitionDurationSettingKey[] = L"studioMode.transitionDurationMs";
// Identifiers of the folded action cards, one per line (collection-scoped).
inline constexpr wchar_t kActionCardFoldedIdsSettingKey[] = L"workspace.actionCard.foldedIds";

namespace SoundEffects
{

// The user's sound library document.
inline constexpr wchar_t kLibrarySetting[] = L"soundEffects.library";
// The collection's sound pads, favourites and transition sounds (collection-scoped).
inline constexpr wchar_t kCollectionSetting[] = L"soundEffects.collection";
// On/off switches of the sound effect and transition sound audio slots.
inline constexpr wchar_t kSfxEnabledSetting[] = L"audio.global.sfx.enabled";
inline constexpr wchar_t kTransitionEnabledSetting[] = L"audio.global.transition.enabled";

} // namespace SoundEffects

// "sourcePreview.type.<value>.background" for a source type's numeric value.
ORVEX_EXPORT std::wstring SourcePreviewTypeBackgroundSettingKey(std::uint32_t sourceType);

// Keys of the global audio slots, "audio.global.<slot>.<slotIndex + 1>.<field>", for
// the desktop audio slots and the microphone/auxiliary slots. `slotIndex` counts from 0.
ORVEX_EXPORT std::wstring GlobalDesktopAudioEndpointSettingKey(std::uint32_t slotIndex);
ORVEX_EXPORT std::wstring GlobalMicAuxAudioEndpointSettingKey(std::uint32_t slotIndex);
ORVEX_EXPORT std::wstring GlobalDesktopAudioControlSettingKey(std::uint32_t slotIndex, std::wstring_view field);
ORVEX_EXPORT std::wstring GlobalMicAuxAudioControlSettingKey(std::uint32_t slotIndex, std::wstring_view field);

// The six keys under which a collection stores the view of one of its panels.
ORVEX_EXPORT bool IsCollectionPanelViewSettingKey(std::wstring_view key) noexcept;

// The 52 settings of the guest host: 37 fixed keys and the five return feed fields of
// each of the roles "backstage", "onScreen" and "coordinator".
ORVEX_EXPORT bool IsGuestHostSettingsKey(std::wstring_view key) noexcept;

// Settings stored per scene collection rather than application-wide: the audio bus
// rows (buses A to H) and audio monitor rows (monitors 0 to 7), every "guest." and
// "platformChat.broadcast." key, the collection's sound pads, the preview edit lock,
// the studio transition duration, the panel views, the folded action cards and the two
// mixer fade switches.
ORVEX_EXPORT bool IsCollectionSettingKey(std::wstring_view key) noexcept;

// "audio.mixer.useFadeIn" and "audio.mixer.useFadeOut".
ORVEX_EXPORT bool IsAudioMixerFadeSettingKey(std::wstring_view key) noexcept;

} // namespace Orvex::Native::Core
