#include "runtime/media/providers/SourceProvider.h"

#include <array>

namespace Orvex::Native::Runtime::Providers
{
namespace
{

struct StaticRegistrar
{
    std::wstring name;
    SourceProviderRegistrarCallback callback;
};

std::vector<StaticRegistrar>& StaticRegistrars()
{
    static std::vector<StaticRegistrar> registrars;
    return registrars;
}

bool IsProviderHiddenSettingKey(std::wstring_view key) noexcept
{
    constexpr std::array<std::wstring_view, 6> hidden = {
        L"behavior.flexy",           L"normal.assetRole",         Core::kRuntimeOnlySpotlightSettingKey,
        Core::kRuntimeOnlyCameraGridSettingKey, L"geometry.videoWidth", L"geometry.videoHeight"};
    if (key.starts_with(L"audio."))
    {
        return true;
    }
    for (std::wstring_view name : hidden)
    {
        if (key == name)
        {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsLiveOnlySourceProviderCommand(std::uint32_t kind) noexcept
{
    return (kind >= 100 && kind <= 105) || (kind >= 120 && kind <= 124) || (kind >= 130 && kind <= 134);
}

SourceProviderResult ISourceProviderInstance::UpdateSettings(const SourceProviderSettings&,
                                                             const SourceProviderRuntimeRenderContext&)
{
    return MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                              L"Source must be reopened before settings can change.");
}

SourceProviderResult ISourceProviderInstance::ExecuteCommand(const SourceProviderCommand&)
{
    return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.6d6fc271c11dd5e7");
}

bool ISourceProviderInstance::TryGetBrowserSnapshot(SourceProviderBrowserSnapshot&) const
{
    return false;
}

bool ISourceProviderInstance::TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot&) const
{
    return false;
}

void ISourceProviderInstance::PublishPlaybackStateLocked(SourceProviderPlaybackState state, bool flag,
                                                         bool refreshPublisher) const noexcept
{
    try
    {
        if ((!publisher_ || refreshPublisher) && playbackObserver_.makePublisher)
        {
            publisher_ = playbackObserver_.makePublisher();
        }
        if (publisher_)
        {
            publisher_(state, flag);
        }
    }
    catch (...)
    {
        if (playbackObserver_.onPublishFailure)
        {
            try
            {
                playbackObserver_.onPublishFailure();
            }
            catch (...)
            {
                // The failure report itself failed; the caller still continues.
            }
        }
    }
}

SourceProviderResult ISourceProviderFactory::ValidateSettings(const SourceProviderCreateContext&) const
{
    return OkProviderResult();
}

SourceProviderSettings ToProviderSettings(const std::vector<Core::SourceSettingRecord>& records)
{
    SourceProviderSettings settings;
    settings.reserve(records.size());
    for (const Core::SourceSettingRecord& record : records)
    {
        if (IsProviderHiddenSettingKey(record.key))
        {
            continue;
        }
        SourceProviderSetting& setting = settings.emplace_back();
        setting.key = record.key;
        switch (record.value.kind)
        {
        case Core::SettingValueKind::Boolean:
            setting.kind = SourceProviderSettingKind::Boolean;
            setting.boolValue = record.value.booleanValue;
            break;
        case Core::SettingValueKind::Int64:
            setting.kind = SourceProviderSettingKind::Int64;
            setting.intValue = record.value.int64Value;
            break;
        case Core::SettingValueKind::Double:
            setting.kind = SourceProviderSettingKind::Double;
            setting.doubleValue = record.value.doubleValue;
            break;
        case Core::SettingValueKind::Text:
        case Core::SettingValueKind::SecretReference:
            setting.kind = SourceProviderSettingKind::Text;
            setting.textValue = record.value.textValue;
            break;
        default:
            setting.kind = SourceProviderSettingKind::None;
            break;
        }
    }
    return settings;
}

void RegisterStaticSourceProviderRegistrar(const wchar_t* name, SourceProviderRegistrarCallback callback)
{
    if (!callback)
    {
        return;
    }
    StaticRegistrars().push_back({name == nullptr ? std::wstring() : std::wstring(name), std::move(callback)});
}

void ApplyStaticSourceProviderRegistrars(SourceProviderCatalog& catalog)
{
    for (const StaticRegistrar& registrar : StaticRegistrars())
    {
        registrar.callback(catalog);
    }
}

std::vector<std::wstring> StaticSourceProviderRegistrarNames()
{
    std::vector<std::wstring> names;
    names.reserve(StaticRegistrars().size());
    for (const StaticRegistrar& registrar : StaticRegistrars())
    {
        names.push_back(registrar.name);
    }
    return names;
}

} // namespace Orvex::Native::Runtime::Providers
