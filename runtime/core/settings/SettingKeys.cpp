/*
 * Builds the setting keys that carry a number and sorts given keys into classes by their text
 * alone. The four global audio builders all go through one formatter, so the slot number and field
 * sit in the same place in each key. The predicates keep no state and match against constant
 * tables or fixed prefixes, without asking the catalog whether a row exists. The collection test
 * combines the narrower audio and panel predicates with a few broad prefixes, so widening one of
 * those also widens it.
 */
#include "runtime/core/settings/SettingKeys.h"

#include "foundation/core/ScalarText.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::array<std::wstring_view, 6> PanelViewKeys{
    L"workspace.panelView.scene",   L"workspace.panelView.source",   L"workspace.panelView.overlay",
    L"workspace.panelView.content", L"workspace.panelView.underlay", L"workspace.panelView.background",
};

// The size is part of the type: an entry too many fails to compile, while a size left too large
// fills the tail with empty views, and an empty key would then match.
constexpr std::array<std::wstring_view, 37> GuestHostKeys{
    L"guest.returnAudio.gainDb",
    L"guest.audio.autoMonitorHosts",
    L"guest.audioFilters.enabled",
    L"guest.audioFilters.presetId",
    L"guest.safety.removeGuest",
    L"guest.safety.endRoom",
    L"guest.recording.recordEachHost",
    L"guest.info.autoShowIntervalMinutes",
    L"guest.info.autoHideDurationSeconds",
    L"guest.infoTemplate.id",
    L"guest.infoTemplate.name",
    L"guest.infoTemplate.packagePath",
    L"guest.infoTemplate.overrides",
    L"guest.infoTemplate.binding.name",
    L"guest.infoTemplate.binding.headline",
    L"guest.infoTemplate.placement.anchorTarget",
    L"guest.infoTemplate.placement.horizontalAnchor",
    L"guest.infoTemplate.placement.verticalAnchor",
    L"guest.infoTemplate.placement.marginLeftPercent",
    L"guest.infoTemplate.placement.marginRightPercent",
    L"guest.infoTemplate.placement.marginTopPercent",
    L"guest.infoTemplate.placement.marginBottomPercent",
    L"guest.infoTemplate.placement.minimumFontSize",
    L"guest.infoTemplate.placement.maximumFontSize",
    L"guest.recording.recordEachGuest",
    L"guest.recording.folder",
    L"guest.recording.segmentationMode",
    L"guest.recording.chunkDurationMinutes",
    L"guest.audioRoute.backstageBusId",
    L"guest.audioRoute.onScreenBusId",
    L"guest.audioRoute.coordinatorBusId",
    L"guest.transition.in.id",
    L"guest.transition.in.durationMilliseconds",
    L"guest.transition.out.id",
    L"guest.transition.out.durationMilliseconds",
    L"guest.transition.shift.id",
    L"guest.transition.shift.durationMilliseconds",
};

// Each prefix ends in a dot and none begins another, so a key can match at most one of them.
constexpr std::array<std::wstring_view, 3> ReturnFeedRolePrefixes{
    L"guest.returnFeed.backstage.",
    L"guest.returnFeed.onScreen.",
    L"guest.returnFeed.coordinator.",
};

constexpr std::array<std::wstring_view, 5> ReturnFeedFields{
    L"videoFeedMode", L"layoutId", L"cameraId", L"returnSceneId", L"audioBusId",
};

template <std::size_t Count>
bool IsOneOf(std::wstring_view key, const std::array<std::wstring_view, Count>& keys) noexcept
{
    // A linear scan is enough for tables this short, and the entries need no particular order.
    for (std::wstring_view candidate : keys)
    {
        if (candidate == key)
        {
            return true;
        }
    }
    return false;
}

// "audio.bus.X." with X from A to H, followed by at least one more character.
bool IsAudioBusRowKey(std::wstring_view key) noexcept
{
    constexpr std::wstring_view prefix = L"audio.bus.";
    // The length test comes first because it keeps the fixed indexes in range: the prefix fills 0
    // to 9, the letter is at 10, the dot at 11, and a thirteenth character must follow.
    // "audio.bus.A.x" passes, "audio.bus.AB.x" fails at index 11.
    return key.size() >= 13 && key.starts_with(prefix) && key[10] >= L'A' && key[10] <= L'H' && key[11] == L'.';
}

// "audio.monitor.N." with N from 0 to 7, followed by at least one more character.
bool IsAudioMonitorRowKey(std::wstring_view key) noexcept
{
    constexpr std::wstring_view prefix = L"audio.monitor.";
    // The prefix takes 14 characters, so the digit is at 14 and the dot at 15.
    // "audio.monitor.10.x" fails because index 15 holds a digit.
    return key.size() >= 17 && key.starts_with(prefix) && key[14] >= L'0' && key[14] <= L'7' && key[15] == L'.';
}

} // namespace

namespace SettingsRows
{

std::wstring GlobalAudioSlotSettingKey(std::wstring_view slotName, std::uint32_t slotIndex, std::wstring_view field)
{
    // Widened first, so that the last index still counts up instead of wrapping to 0.
    const std::wstring number = ToWide(static_cast<std::int64_t>(slotIndex) + 1);
    std::wstring key;
    // 13 is the length of "audio.global." and each 1 is a dot. Slot "desktop", index 0 and field
    // "endpointId" give 13 + 7 + 1 + 1 + 1 + 10 = 33 characters, the exact length of
    // "audio.global.desktop.1.endpointId".
    key.reserve(13 + slotName.size() + 1 + number.size() + 1 + field.size());
    key.append(L"audio.global.").append(slotName).push_back(L'.');
    key.append(number).push_back(L'.');
    key.append(field);
    return key;
}

} // namespace SettingsRows

std::wstring SourcePreviewTypeBackgroundSettingKey(std::uint32_t sourceType)
{
    std::wstring key(L"sourcePreview.type.");
    key.append(ToWide(sourceType)).append(L".background");
    return key;
}

std::wstring GlobalDesktopAudioEndpointSettingKey(std::uint32_t slotIndex)
{
    return SettingsRows::GlobalAudioSlotSettingKey(L"desktop", slotIndex, L"endpointId");
}

std::wstring GlobalMicAuxAudioEndpointSettingKey(std::uint32_t slotIndex)
{
    return SettingsRows::GlobalAudioSlotSettingKey(L"mic", slotIndex, L"endpointId");
}

std::wstring GlobalDesktopAudioControlSettingKey(std::uint32_t slotIndex, std::wstring_view field)
{
    // The field is appended unchecked, so an empty one yields a key that ends in a dot.
    return SettingsRows::GlobalAudioSlotSettingKey(L"desktop", slotIndex, field);
}

std::wstring GlobalMicAuxAudioControlSettingKey(std::uint32_t slotIndex, std::wstring_view field)
{
    return SettingsRows::GlobalAudioSlotSettingKey(L"mic", slotIndex, field);
}

bool IsCollectionPanelViewSettingKey(std::wstring_view key) noexcept
{
    return IsOneOf(key, PanelViewKeys);
}

bool IsGuestHostSettingsKey(std::wstring_view key) noexcept
{
    if (IsOneOf(key, GuestHostKeys))
    {
        return true;
    }
    for (std::wstring_view prefix : ReturnFeedRolePrefixes)
    {
        if (key.starts_with(prefix))
        {
            // Returning here without trying the other prefixes is sound because no second one can
            // match. The rest must equal a field exactly: "guest.returnFeed.onScreen.layoutId"
            // leaves "layoutId" and passes, while the bare prefix leaves an empty text and fails.
            return IsOneOf(key.substr(prefix.size()), ReturnFeedFields);
        }
    }
    return false;
}

bool IsAudioMixerFadeSettingKey(std::wstring_view key) noexcept
{
    return key == L"audio.mixer.useFadeIn" || key == L"audio.mixer.useFadeOut";
}

bool IsCollectionSettingKey(std::wstring_view key) noexcept
{
    // The "guest." prefix accepts more than IsGuestHostSettingsKey does, so a guest key missing
    // from that table still counts as collection-scoped. Keys under "audio.global." match none of
    // these tests and stay application-wide.
    return IsAudioBusRowKey(key) || IsAudioMonitorRowKey(key) || key == SoundEffects::kCollectionSetting ||
           key.starts_with(L"guest.") || key.starts_with(L"platformChat.broadcast.") ||
           key == L"workspace.preview.locked" || key == kStudioTransitionDurationSettingKey ||
           IsCollectionPanelViewSettingKey(key) || key == kActionCardFoldedIdsSettingKey ||
           IsAudioMixerFadeSettingKey(key);
}

} // namespace Orvex::Native::Core
