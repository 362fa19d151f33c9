/*
 * Builds the status records and small lookups that the integrations area shares. A text meant for
 * users goes through the sanitizer before it enters a status, and comparing the outcome with the
 * input or with the generic sentence decides which localization key goes with it. Message and key
 * therefore describe the same sentence, or the key stays empty. The functions keep no state and
 * can be called in any order.
 */
#include "runtime/integrations/IntegrationTypes.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/CodePointCase.h"

#include <array>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::wstring_view kOkGenericKey = L"status.1146cb89e6d19755";
constexpr std::wstring_view kFailureGenericKey = L"status.IntegrationTypes.fd9e4a0db34c";

// Matched anywhere in the lower-cased text, inside words too.
constexpr std::array<std::wstring_view, 21> kTechnicalWording = {
    L":\\",     L"\\\\",   L"://",     L"exception", L"getlasterror", L"hresult", L"win32",
    L"wayland", L"vulkan", L"metal",   L"pipewire",  L"dbus",         L"/home/",  L"/library/application support/",
    L".so",     L".dylib", L"sha-256", L"dpapi",     L"abi",          L"schema",  L"payload"};

// Searching resumes where the word was cut out, so a match that starts earlier and only forms
// through the cut is left: "ab" removed from "aabb" gives "ab". `word` must not be empty, or the
// loop would not end.
void RemoveAll(std::wstring& text, std::wstring_view word)
{
    std::size_t at = 0;
    while ((at = text.find(word, at)) != std::wstring::npos)
    {
        text.erase(at, word.size());
    }
}

} // namespace

std::wstring SanitizeIntegrationText(std::wstring_view text)
{
    if (text.empty())
    {
        return {};
    }
    const std::wstring lower = Core::Text::LowerCodePoints(text);
    bool technical = false;
    for (const std::wstring_view word : kTechnicalWording)
    {
        // Wording is compared with the lower-cased copy, so "Capability" counts as technical
        // because it contains "abi".
        technical = technical || lower.find(word) != std::wstring::npos;
    }
    if (technical)
    {
        return std::wstring(GenericIntegrationMessage);
    }
    std::wstring result(text);
    // The trailing space is part of the match, so "native." at the end of a sentence stays.
    RemoveAll(result, L"Native ");
    RemoveAll(result, L"native ");
    return result;
}

IntegrationStatus IntegrationOk(std::wstring_view message)
{
    IntegrationStatus status;
    status.message = SanitizeIntegrationText(message);
    // Comparing the finished text also gives the key to a caller that passed the generic sentence
    // itself.
    if (status.message == GenericIntegrationMessage)
    {
        status.localizationKey = kOkGenericKey;
    }
    return status;
}

IntegrationStatus IntegrationFailure(IntegrationStatusCode code, std::wstring_view message, std::wstring_view,
                                     std::uint32_t)
{
    IntegrationStatus status;
    status.code = code;
    status.message = SanitizeIntegrationText(message);
    if (status.message == GenericIntegrationMessage)
    {
        status.localizationKey = kFailureGenericKey;
    }
    return status;
}

IntegrationStatus MakeLocalizedIntegrationStatus(IntegrationStatusCode code, std::wstring_view key,
                                                 std::wstring_view detail, std::uint32_t nativeCode)
{
    const std::wstring english = Core::Localization::Text(L"en-US", key);
    IntegrationStatus status = IntegrationFailure(code, english, detail, nativeCode);
    // A changed text must not carry `key`, because looking that key up would bring back the
    // wording just taken out.
    if (status.message == english)
    {
        status.localizationKey = key;
    }
    return status;
}

// True describes the kind only; a text kind such as Csv may still hold a web address when the
// definition's urlMode is set.
bool IsLocalFileDataSource(DataSourceKind kind) noexcept
{
    switch (kind)
    {
    case DataSourceKind::Csv:
    case DataSourceKind::Tsv:
    case DataSourceKind::Text:
    case DataSourceKind::Xml:
    case DataSourceKind::Json:
    case DataSourceKind::Excel:
        return true;
    default:
        return false;
    }
}

bool IsProviderBackedDataSource(DataSourceKind kind) noexcept
{
    // Compared as a number because the enum can hold values without a name: 0 and 12 count as
    // provider-backed, 11 (ApiXml) does not.
    const auto value = static_cast<std::uint32_t>(kind);
    return kind == DataSourceKind::Provider || value == 0 || value >= 12;
}

std::wstring ToDisplayText(DataSourceKind kind)
{
    switch (kind)
    {
    case DataSourceKind::Csv:
        return L"CSV";
    case DataSourceKind::Tsv:
        return L"TSV";
    case DataSourceKind::Text:
        return L"Text";
    case DataSourceKind::Xml:
        return L"XML";
    case DataSourceKind::Json:
        return L"JSON";
    case DataSourceKind::Rss:
        return L"RSS";
    case DataSourceKind::GoogleSheets:
        return L"Google Sheets";
    case DataSourceKind::Provider:
        return L"Provider";
    case DataSourceKind::Excel:
        return L"Excel";
    case DataSourceKind::ApiJson:
        return L"API JSON";
    case DataSourceKind::ApiXml:
        return L"API XML";
    }
    return L"Unknown";
}

} // namespace Orvex::Native::Integrations
