/*
 * Turns the loosely typed settings of an OMT input into an OmtInputSourceSettings, checks them and
 * maps the quality and colour texts onto receiver numbers. Parsing reports no errors: it keeps a
 * default where a setting is missing or of the wrong kind and leaves the judgement to the
 * validation step. The factory chains the two for the catalog and publishes the same defaults that
 * the parser starts from. Option texts are normalized before they are compared, so spelling
 * variants count as equal.
 */
#include "runtime/media/ndi/OmtInputSourceSettings.h"

#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <initializer_list>

namespace Orvex::Native::Media::Sources::Omt
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

namespace
{

// Leaves the field untouched when the key is missing or holds another kind, so the initial value
// from the struct survives as the default.
void ReadText(const SourceProviderSettings& settings, std::wstring_view key, std::wstring& field)
{
    const SourceProviderSetting* setting = FindProviderSetting(settings, key);
    if (setting != nullptr &&
        (setting->kind == SourceProviderSettingKind::Text || setting->kind == SourceProviderSettingKind::Path))
    {
        field = setting->textValue;
    }
}

// Only the value is normalized, so the literals must already be in normalized form: "BT.709"
// becomes "bt709" and matches, while a literal written as "BT.709" could not match.
bool IsOneOf(const std::wstring& value, std::initializer_list<std::wstring_view> literals)
{
    const std::wstring normalized = NormalizeOmtOption(value);
    for (const std::wstring_view literal : literals)
    {
        if (normalized == literal)
        {
            return true;
        }
    }
    return false;
}

MediaResult Refused(std::wstring_view key, std::wstring detail = {})
{
    MediaResult result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
    result.detail = std::move(detail);
    return result;
}

} // namespace

// The same normalization as the NDI input's option texts.
std::wstring NormalizeOmtOption(std::wstring_view text)
{
    return Ndi::LowerInvariant(text);
}

// Normalizes both sides, unlike IsOneOf, so the literal may be written in any spelling.
bool OmtOptionEquals(const std::wstring& value, const wchar_t* literal)
{
    return NormalizeOmtOption(value) == NormalizeOmtOption(literal);
}

OmtInputSourceSettings ParseOmtInputSettings(const SourceProviderSettings& settings)
{
    OmtInputSourceSettings parsed;
    ReadText(settings, L"sourceName", parsed.sourceName);
    ReadText(settings, L"sourceAddress", parsed.sourceAddress);
    ReadText(settings, L"quality", parsed.quality);
    ReadText(settings, L"colorSpace", parsed.colorSpace);
    const SourceProviderSetting* preview = FindProviderSetting(settings, L"previewMode");
    // A missing setting or one of another kind counts as off.
    parsed.previewMode =
        preview != nullptr && preview->kind == SourceProviderSettingKind::Boolean && preview->boolValue;
    return parsed;
}

// Stops at the first refusal, in the order address, quality, colour; for the two options the
// rejected text travels along as the detail.
MediaResult ValidateOmtInputSourceSettings(const OmtInputSourceSettings& settings)
{
    if (settings.sourceAddress.empty())
    {
        return Refused(L"native.31b773c1e362b86d");
    }
    if (!IsOneOf(settings.quality, {L"default", L"low", L"medium", L"high"}))
    {
        return Refused(L"native.95b88b0913c7c977", settings.quality);
    }
    if (!IsOneOf(settings.colorSpace,
                 {L"default", L"bt601", L"bt709", L"bt709p010", L"bt2100pqp010", L"bt2100hlgp010"}))
    {
        return Refused(L"native.d8038736425b80bc", settings.colorSpace);
    }
    return OkMediaResult();
}

// An unknown text gives 0 just as "default" does; rejecting it is the job of
// ValidateOmtInputSourceSettings.
std::uint32_t OmtQualityValue(const std::wstring& quality)
{
    const std::wstring option = NormalizeOmtOption(quality);
    if (option == L"low")
    {
        return 1;
    }
    if (option == L"medium")
    {
        return 50;
    }
    if (option == L"high")
    {
        return 100;
    }
    return 0;
}

// The whole text has to match: "bt709" gives 1, "bt709p010" gives 5.
std::uint32_t OmtPreferredVideoFormatValue(const std::wstring& colorSpace)
{
    return IsOneOf(colorSpace, {L"bt709p010", L"bt2100pqp010", L"bt2100hlgp010"}) ? 5u : 1u;
}

MediaProviderDescriptor BuildOmtInputSourceDescriptor()
{
    // Starts from the NDI descriptor and replaces only the identity fields, so a change to the
    // other NDI fields reaches this input too.
    MediaProviderDescriptor descriptor = Ndi::BuildNdiInputSourceDescriptor();
    descriptor.providerKey = kOmtInputSourceProviderKey;
    descriptor.displayName = L"OMT Input";
    descriptor.sourceTypeName = L"OmtInput";
    descriptor.providerKind = MediaProviderKind::OmtInput;
    descriptor.sourceTypeValue = 42;
    return descriptor;
}

Runtime::Providers::SourceProviderCatalogEntry OmtInputSourceProviderFactory::DescribeProvider() const
{
    Runtime::Providers::SourceProviderCatalogEntry entry =
        BuildSourceProviderCatalogEntry(BuildOmtInputSourceDescriptor());
    // The defaults come from the struct's own initializers; the keys below must stay the same as
    // those read in ParseOmtInputSettings.
    const OmtInputSourceSettings defaults;
    AddTextDefault(entry.defaultSettings, L"sourceName", defaults.sourceName);
    AddTextDefault(entry.defaultSettings, L"sourceAddress", defaults.sourceAddress);
    AddTextDefault(entry.defaultSettings, L"quality", defaults.quality);
    AddTextDefault(entry.defaultSettings, L"colorSpace", defaults.colorSpace);
    AddBoolDefault(entry.defaultSettings, L"previewMode", defaults.previewMode);
    return entry;
}

Runtime::Providers::SourceProviderResult
OmtInputSourceProviderFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    return FromMediaResult(ValidateOmtInputSourceSettings(ParseOmtInputSettings(context.settings)));
}

Runtime::Providers::SourceProviderResult
RegisterOmtInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    return catalog.RegisterProvider(std::make_shared<OmtInputSourceProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::Omt
