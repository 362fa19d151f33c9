/*
 * Reads and rewrites the settings that tie a source's presets to scene items. PresetOptionKey
 * joins prefix, item id and option into one key, and RemapPresetPlacements takes such keys apart
 * again, so both depend on the same prefix and dot layout and must change together. The remap
 * edits the source in place and passes over ids that the map does not hold.
 */
#include "runtime/core/scenes/VirtualSetPresets.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::wstring_view kPresetPrefix = L"multilayer.preset.";

} // namespace

std::wstring ReadPresetSetting(const SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        // A setting with the right key but another kind does not end the search; a later text
        // setting with that key can still match.
        if (setting.key == key && setting.value.kind == SettingValueKind::Text)
        {
            return setting.value.textValue;
        }
    }
    return {};
}

std::wstring PresetOptionKey(std::wstring_view itemId, std::wstring_view option)
{
    std::wstring key(kPresetPrefix);
    key.append(itemId).append(L".").append(option);
    return key;
}

void RemapPresetPlacements(SourceDefinitionRecord& source,
                           const std::unordered_map<std::wstring, std::wstring>& itemIds)
{
    const bool multilayer = source.source_type_value == static_cast<std::uint32_t>(SourceType::Multilayer);
    for (SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == L"multilayer.presetOwner")
        {
            if (setting.value.kind == SettingValueKind::Text)
            {
                if (const auto mapped = itemIds.find(setting.value.textValue); mapped != itemIds.end())
                {
                    setting.value.textValue = mapped->second;
                }
            }
            continue;
        }
        if (!setting.key.starts_with(kPresetPrefix) || setting.key.size() == kPresetPrefix.size())
        {
            continue;
        }
        // The first dot after the prefix ends the item id, so an id must hold no dot while an
        // option may: "multilayer.preset.a1.zoom.x" gives "a1" and "zoom.x".
        const std::size_t dot = setting.key.find(L'.', kPresetPrefix.size());
        if (dot == std::wstring::npos)
        {
            continue;
        }
        const std::wstring itemId = setting.key.substr(kPresetPrefix.size(), dot - kPresetPrefix.size());
        const auto mappedItem = itemIds.find(itemId);
        if (mappedItem == itemIds.end())
        {
            continue;
        }
        const std::wstring option = setting.key.substr(dot + 1);
        // Virtual set active values name zoom presets, which keep their ids.
        if (multilayer && option == L"active" && setting.value.kind == SettingValueKind::Text)
        {
            if (const auto mapped = itemIds.find(setting.value.textValue); mapped != itemIds.end())
            {
                setting.value.textValue = mapped->second;
            }
        }
        // The value is remapped before the key. With a1 mapped to b7,
        // "multilayer.preset.a1.active" becomes "multilayer.preset.b7.active".
        setting.key = PresetOptionKey(mappedItem->second, option);
    }
}

} // namespace Orvex::Native::Core::VirtualSets
