#include "runtime/media/providers/SceneItemVisibility.h"

#include "foundation/text/Ascii.h"
#include "runtime/core/registries/SourceSpotlightTypes.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"

#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

using Core::SettingValueKind;
using Core::SourceType;

// The first setting under `key` decides; one of another kind than Boolean counts as absent.
std::optional<bool> FirstBooleanSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            if (setting.value.kind != SettingValueKind::Boolean)
            {
                return std::nullopt;
            }
            return setting.value.booleanValue;
        }
    }
    return std::nullopt;
}

bool Spotlighted(const Core::SceneItemRecord& item, const SceneItemVisibilityRecords& records,
                 const PresentationFlagsByItemId& presentationFlagsByItemId)
{
    if (const auto flags = presentationFlagsByItemId.find(item.id); flags != presentationFlagsByItemId.end())
    {
        return flags->second.spotlight;
    }
    const Core::SourceDefinitionRecord* source = records.Source(item);
    if (source == nullptr || !Core::SourceTypeTakesPartInSpotlight(source->source_type_value))
    {
        return false;
    }
    for (const Core::SourceSettingRecord& setting : source->settings)
    {
        if (setting.value.kind == SettingValueKind::Boolean && setting.value.booleanValue &&
            setting.key == L"behavior.spotlight")
        {
            return true;
        }
    }
    return false;
}

// The rule's records over indexes by id.
class RecordsById final : public SceneItemVisibilityRecords
{
public:
    RecordsById(const SceneItemsById& items, const SceneItemLayoutStatesById& states, const SourcesById& sources)
        : items_(items), states_(states), sources_(sources)
    {
    }
    const Core::SceneItemRecord* Item(const std::wstring& itemId) const override
    {
        const auto found = items_.find(itemId);
        return found != items_.end() ? found->second : nullptr;
    }
    bool HasLayoutState(const Core::SceneItemRecord& item) const override
    {
        const auto found = states_.find(item.id);
        return found != states_.end() && found->second != nullptr;
    }
    const Core::SourceDefinitionRecord* Source(const Core::SceneItemRecord& item) const override
    {
        const auto found = sources_.find(item.source_id);
        return found != sources_.end() ? found->second : nullptr;
    }

private:
    const SceneItemsById& items_;
    const SceneItemLayoutStatesById& states_;
    const SourcesById& sources_;
};

bool NdiKeepsActiveWhenHidden(const Core::SourceDefinitionRecord& source)
{
    static const std::array<std::wstring, 4> policyKeys = {
        Core::Text::AsciiLowered(L"behavior"), Core::Text::AsciiLowered(L"SelectedBehavior"),
        Core::Text::AsciiLowered(L"hiddenPolicy"), Core::Text::AsciiLowered(L"HiddenPolicy")};
    static const std::wstring keepActive = NormalizeSourcePolicyText(L"KeepActive");
    static const std::wstring keepConnected = NormalizeSourcePolicyText(L"KeepConnected");
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        const std::wstring key = Core::Text::AsciiLowered(setting.key);
        bool policy = false;
        for (const std::wstring& policyKey : policyKeys)
        {
            policy = policy || key == policyKey;
        }
        if (!policy || setting.value.kind != SettingValueKind::Text)
        {
            continue;
        }
        const std::wstring text = NormalizeSourcePolicyText(setting.value.textValue);
        if (text == keepActive || text == keepConnected)
        {
            return true;
        }
    }
    return false;
}

} // namespace

bool SceneItemVisible(const Core::SceneItemRecord& item, const SceneItemsById& itemsById,
                      const SceneItemLayoutStatesById& layoutStatesByItemId, const SourcesById& sourcesById,
                      const PresentationFlagsByItemId& presentationFlagsByItemId)
{
    return SceneItemVisible(item, RecordsById(itemsById, layoutStatesByItemId, sourcesById),
                            presentationFlagsByItemId);
}

bool SceneItemVisible(const Core::SceneItemRecord& item, const SceneItemVisibilityRecords& records,
                      const PresentationFlagsByItemId& presentationFlagsByItemId)
{
    if (!records.HasLayoutState(item))
    {
        return false;
    }
    if (Spotlighted(item, records, presentationFlagsByItemId))
    {
        return true;
    }
    if (!item.is_enabled)
    {
        return false;
    }
    // Most items sit at the top of their scene: the loop guard is made only for a chain.
    std::unordered_set<std::wstring_view> seen;
    const Core::SceneItemRecord* current = &item;
    while (!current->parent_group_item_id.empty())
    {
        const std::wstring& parentId = current->parent_group_item_id;
        if (seen.empty())
        {
            seen.insert(item.id);
        }
        if (!seen.insert(parentId).second)
        {
            return false;
        }
        const Core::SceneItemRecord* parent = records.Item(parentId);
        if (parent == nullptr || !records.HasLayoutState(*parent))
        {
            return false;
        }
        if (Spotlighted(*parent, records, presentationFlagsByItemId))
        {
            return true;
        }
        if (!parent->is_enabled)
        {
            return false;
        }
        current = parent;
    }
    return true;
}

bool SourceProviderKeepsActiveWhenHidden(const Core::SourceDefinitionRecord& source)
{
    const std::wstring_view key = source.provider_key;
    if (Core::Text::EqualsIgnoringAsciiCase(key, L"camera") ||
        Core::Text::EqualsIgnoringAsciiCase(key, L"appledevicescreen"))
    {
        if (FirstBooleanSetting(source, L"deactivateWhenNotShowing").value_or(false))
        {
            return false;
        }
        if (const std::optional<bool> manual = FirstBooleanSetting(source, L"manuallyDeactivated"))
        {
            return !*manual;
        }
        return true;
    }
    if (Core::Text::EqualsIgnoringAsciiCase(key, L"ndiinput"))
    {
        return NdiKeepsActiveWhenHidden(source);
    }
    return false;
}

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Runtime::Lifecycle
{

namespace
{

using Core::SettingValueKind;
using Core::SourceType;

bool IsType(std::uint32_t value, SourceType type) noexcept
{
    return value == static_cast<std::uint32_t>(type);
}

bool IsNetworkPlaybackSource(std::uint32_t sourceType, std::wstring_view providerKey) noexcept
{
    // Only a row of the type's own kind answers yes: other types need no key compared.
    if (!Media::Sources::Playback::IsNetworkPlaybackKind(sourceType))
    {
        return false;
    }
    const Media::Sources::Playback::NetworkPlaybackSourceSpec* spec =
        Media::Sources::Playback::FindNetworkPlaybackSourceSpec(sourceType, providerKey);
    return spec != nullptr && spec->kind == sourceType && providerKey == spec->providerKey;
}

bool HasTrueBooleanSetting(const Core::SourceDefinitionRecord& source, std::wstring_view key)
{
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key && setting.value.kind == SettingValueKind::Boolean && setting.value.booleanValue)
        {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsNetworkSourceProvider(std::uint32_t sourceType, std::wstring_view providerKey) noexcept
{
    struct NetworkInput
    {
        SourceType type;
        std::wstring_view key;
    };
    static constexpr NetworkInput kInputs[] = {{SourceType::NdiInput, L"NdiInput"},
                                               {SourceType::SrtInput, L"SrtInput"},
                                               {SourceType::OmtInput, L"OmtInput"},
                                               {SourceType::RistInput, L"RistInput"}};
    for (const NetworkInput& input : kInputs)
    {
        if (IsType(sourceType, input.type) && providerKey == input.key)
        {
            return true;
        }
    }
    return IsNetworkPlaybackSource(sourceType, providerKey);
}

bool MayRetainOpenedMediaSourceOfType(std::uint32_t sourceType) noexcept
{
    return IsType(sourceType, SourceType::Browser) || IsType(sourceType, SourceType::SrtInput) ||
           IsType(sourceType, SourceType::RistInput) || IsType(sourceType, SourceType::OmtInput) ||
           IsType(sourceType, SourceType::NdiInput) || IsType(sourceType, SourceType::DynamicMedia) ||
           IsType(sourceType, SourceType::Video) || Media::Sources::Playback::IsNetworkPlaybackKind(sourceType);
}

bool RetainOpenedMediaSourceWhenUnreferenced(const Core::SourceDefinitionRecord& source,
                                             const Core::LayoutRecord& layout, const Core::CollectionRecord* collection)
{
    if (!MayRetainOpenedMediaSourceOfType(source.source_type_value))
    {
        return false;
    }
    if (collection == nullptr || !collection->is_active || layout.collection_id != collection->id)
    {
        return false;
    }
    const std::uint32_t type = source.source_type_value;
    const std::wstring& key = source.provider_key;
    if (IsType(type, SourceType::Browser) && key == L"Browser")
    {
        return !HasTrueBooleanSetting(source, L"shutdownWhenNotVisible") &&
               !HasTrueBooleanSetting(source, L"refreshWhenSceneBecomesActive");
    }
    if ((IsType(type, SourceType::SrtInput) && key == L"SrtInput") ||
        (IsType(type, SourceType::RistInput) && key == L"RistInput") ||
        (IsType(type, SourceType::OmtInput) && key == L"OmtInput"))
    {
        return true;
    }
    if (IsType(type, SourceType::NdiInput) && key == L"NdiInput")
    {
        std::wstring behavior = L"PauseThrottleWhenHidden";
        for (const Core::SourceSettingRecord& setting : source.settings)
        {
            if (setting.key == L"behavior" && setting.value.kind == SettingValueKind::Text)
            {
                behavior = setting.value.textValue;
            }
        }
        return Media::Sources::Ndi::NdiInputRetainsConnectionWhenHidden(behavior);
    }
    const bool isNetwork = IsNetworkPlaybackSource(type, key);
    const bool typeAllowed = IsType(type, SourceType::DynamicMedia) ? (isNetwork || key == L"DynamicMedia")
                             : IsType(type, SourceType::Video)      ? (isNetwork || key == L"Video")
                                                                    : isNetwork;
    if (!typeAllowed)
    {
        return false;
    }
    bool restart = !isNetwork;
    bool close = !isNetwork;
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.value.kind != SettingValueKind::Boolean)
        {
            continue;
        }
        if (setting.key == L"restartPlaybackWhenActive")
        {
            restart = setting.value.booleanValue;
        }
        else if (setting.key == L"closeFileWhenInactive")
        {
            close = setting.value.booleanValue;
        }
    }
    return !restart && !close;
}

} // namespace Orvex::Native::Runtime::Lifecycle
