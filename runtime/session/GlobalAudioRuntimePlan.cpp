/*
 * Reads the endpoint and enable settings and decides from them which global audio slots exist.
 * BuildGlobalAudioRuntimePlan walks the desktop slots, then the microphone slots, passing each
 * endpoint text from ReadTextSetting to AppendSlot, which drops disabled slots and names the rest.
 * The two sound channels are switched by boolean settings and added directly. The result depends
 * on the arguments alone, so equal settings and display counts give equal plans.
 */
#include "runtime/session/GlobalAudioRuntimePlan.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>

namespace Orvex::Native::Runtime::Lifecycle
{

namespace
{

// The returned pointer refers into the caller's settings and lives only as long as they do; null
// means the key is absent.
const Core::SettingSnapshot* FindSetting(std::span<const Core::SettingSnapshot> settings, std::wstring_view key)
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Core::SettingSnapshot& setting) { return setting.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

std::wstring ReadTextSetting(std::span<const Core::SettingSnapshot> settings, std::wstring_view key,
                             std::wstring_view fallback)
{
    const Core::SettingSnapshot* setting = FindSetting(settings, key);
    // A value of another kind counts as missing, and so does blank text further down. A blank
    // entry for the first desktop slot therefore means "default" and does not switch it off.
    if (setting == nullptr || setting->value.kind != Core::SettingValueKind::Text)
    {
        return std::wstring(fallback);
    }
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(setting->value.textValue);
    return trimmed.empty() ? std::wstring(fallback) : std::wstring(trimmed);
}

bool BooleanSettingIsTrue(std::span<const Core::SettingSnapshot> settings, std::wstring_view key)
{
    const Core::SettingSnapshot* setting = FindSetting(settings, key);
    // A missing key or a value that is not boolean reads as false, so a channel runs only when it
    // is switched on explicitly.
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Boolean && setting->value.booleanValue;
}

std::wstring EndpointKey(const wchar_t* family, std::uint32_t slotIndex)
{
    // Keys count from 1 while slots count from 0: index 0 of "desktop" gives
    // "audio.global.desktop.1.endpointId".
    return std::wstring(L"audio.global.") + family + L"." + std::to_wstring(slotIndex + 1) + L".endpointId";
}

void AppendSlot(std::vector<GlobalAudioSlotPlan>& plan, GlobalAudioSlotKind kind, std::uint32_t slotIndex,
                std::wstring_view endpointText)
{
    std::wstring endpoint(Core::Text::TrimWideSpace(endpointText));
    if (endpoint.empty())
    {
        return;
    }
    // Compared by the fixed case tables: the process locale never decides a slot.
    const std::wstring lowered = Core::Text::LowerCodePoints(endpoint);
    if (lowered == L"disabled")
    {
        return;
    }
    if (lowered == L"default")
    {
        // "Default" or "DEFAULT" is stored in one spelling so that later comparisons match. Other
        // ids keep their case; the lowered copy is used only for the two keywords.
        endpoint = L"default";
    }
    const std::wstring number = std::to_wstring(slotIndex + 1);
    GlobalAudioSlotPlan slot;
    slot.kind = kind;
    slot.slotIndex = slotIndex;
    slot.endpointId = std::move(endpoint);
    const bool desktop = kind == GlobalAudioSlotKind::Desktop;
    slot.sourceId = (desktop ? L"runtime.global-audio.desktop." : L"runtime.global-audio.mic.") + number;
    slot.displayName = desktop ? L"Desktop Audio" : L"Mic/Auxiliary Audio";
    // The first slot of a family has no number in its name, but its id has one: microphone index 1
    // is "Mic/Auxiliary Audio 2" with an id ending in "mic.2", index 0 ends in "mic.1".
    if (slotIndex != 0)
    {
        slot.displayName += L" " + number;
    }
    plan.push_back(std::move(slot));
}

} // namespace

std::vector<GlobalAudioSlotPlan> BuildGlobalAudioRuntimePlan(std::span<const Core::SettingSnapshot> settings,
                                                             std::uint32_t displayCount)
{
    // With 20 displays 16 desktop slots are considered, with none there is no desktop audio at
    // all.
    const std::uint32_t displays = std::min(displayCount, kMaximumDesktopAudioSlots);
    std::vector<GlobalAudioSlotPlan> plan;
    // The upper bound, with 2 for the sound channels, so the appends below do not reallocate.
    plan.reserve(displays + kMicAuxAudioSlots + 2);
    for (std::uint32_t index = 0; index < displays; ++index)
    {
        AppendSlot(plan, GlobalAudioSlotKind::Desktop, index,
                   ReadTextSetting(settings, EndpointKey(L"desktop", index), index == 0 ? L"default" : L"disabled"));
    }
    for (std::uint32_t index = 0; index < kMicAuxAudioSlots; ++index)
    {
        AppendSlot(plan, GlobalAudioSlotKind::MicAux, index,
                   ReadTextSetting(settings, EndpointKey(L"mic", index), L"disabled"));
    }
    if (BooleanSettingIsTrue(settings, L"audio.global.sfx.enabled"))
    {
        // Added without AppendSlot, which would drop the slot for its empty endpoint.
        plan.push_back({GlobalAudioSlotKind::Sfx, 0, std::wstring(kGlobalSfxSourceId), L"SFX", {}});
    }
    if (BooleanSettingIsTrue(settings, L"audio.global.transition.enabled"))
    {
        plan.push_back(
            {GlobalAudioSlotKind::Transition, 0, std::wstring(kGlobalTransitionSourceId), L"Transition", {}});
    }
    return plan;
}

} // namespace Orvex::Native::Runtime::Lifecycle
