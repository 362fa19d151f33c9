/*
 * Puts the text, settings and ids of chat sources into one form before they are compared or
 * parsed. Trimming is the shared first step: lower-casing builds on it, property names build on
 * that, and template ids match only in the lower-cased form. The template overrides take another
 * path: provider settings are copied into core setting records, the shared override rules run over
 * them, and a failure there comes back as a provider result.
 */
#include "runtime/motionsources/PlatformChatSourceText.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CLocale.h"
#include "runtime/motion/assets/MotionTemplateOverrides.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// The result is a view into the caller's characters, so it must not outlive them; the callers here
// copy it at once.
std::wstring_view TrimPosix(std::wstring_view text)
{
    while (!text.empty() && Core::Text::IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Core::Text::IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::wstring TrimChatText(std::wstring_view text)
{
    return std::wstring(TrimPosix(text));
}

std::wstring ChatTextSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                             std::wstring_view fallback)
{
    for (const auto& setting : settings)
    {
        if (setting.key != key)
            continue;
        if (setting.kind == Runtime::Providers::SourceProviderSettingKind::Text ||
            setting.kind == Runtime::Providers::SourceProviderSettingKind::Path)
            return setting.textValue;
        // The first entry of the key decides. If it is a Boolean, the fallback is returned even
        // when a Text entry of the same key follows.
        break;
    }
    return std::wstring(fallback);
}

bool TryParseChatNumber(std::wstring_view text, double& number)
{
    // The conversion needs a null-terminated string, which a view does not promise, hence the
    // copy.
    const std::wstring trimmed(TrimPosix(text));
    number = 0.0;
    if (trimmed.empty())
        return false;
    wchar_t* end = nullptr;
    const locale_t c = Core::Text::CLocale();
    // Without a C locale object the conversion follows the process locale, whose decimal separator
    // may differ.
    number = c != nullptr ? ::wcstod_l(trimmed.c_str(), &end, c) : std::wcstod(trimmed.c_str(), &end);
    // The conversion must consume the whole text: "12px" leaves 12 in `number` but returns false.
    // The finite check refuses "inf", "nan" and overflow such as "1e999".
    return end != trimmed.c_str() && end == trimmed.c_str() + trimmed.size() && std::isfinite(number);
}

std::wstring NormalizeChatText(std::wstring_view text)
{
    return Core::Text::AsciiLowered(TrimPosix(text));
}

std::wstring NormalizeChatProperty(std::wstring_view text)
{
    std::wstring normal = NormalizeChatText(text);
    // "Font-Size", "font_size" and "font.size" all become "fontsize".
    std::erase_if(normal, [](wchar_t c) { return c == L' ' || c == L'-' || c == L'.' || c == L'_'; });
    return normal;
}

Runtime::Providers::SourceProviderResult ChatFailure(OrvexRuntimeStatusCode code, std::wstring message)
{
    return Runtime::Providers::MakeProviderResult(code, std::move(message));
}

const MotionTemplatePackageRecord* FindChatTemplate(const MotionTemplateCatalogSnapshot& catalog,
                                                    std::wstring_view templateId)
{
    const std::wstring wanted = NormalizeChatText(templateId);
    // A blank id would otherwise match a catalog entry whose own id is blank.
    if (wanted.empty())
        return nullptr;
    const MotionTemplatePackageRecord* found = nullptr;
    for (const auto& entry : catalog.Packages)
    {
        if (NormalizeChatText(entry.TemplateId) != wanted)
            continue;
        if (found != nullptr)
            return nullptr;
        // The pointer refers into the catalog's own list, so it is valid only while that snapshot
        // lives and its packages stay unchanged.
        found = &entry;
    }
    return found;
}

Runtime::Providers::SourceProviderResult
ApplyPlatformChatTemplateOverrides(const Runtime::Providers::SourceProviderSettings& settings,
                                   MotionTemplateDocumentSnapshot& document)
{
    // The override rules are written once over core setting records; a Path reads as
    // the text it carries.
    std::vector<Core::SourceSettingRecord> records;
    records.reserve(settings.size());
    for (const auto& setting : settings)
    {
        Core::SourceSettingRecord& record = records.emplace_back();
        record.key = setting.key;
        switch (setting.kind)
        {
        case Runtime::Providers::SourceProviderSettingKind::Boolean:
            record.value = Core::SettingValue::Boolean(setting.boolValue);
            break;
        case Runtime::Providers::SourceProviderSettingKind::Int64:
            record.value = Core::SettingValue::Int64(setting.intValue);
            break;
        case Runtime::Providers::SourceProviderSettingKind::Double:
            record.value = Core::SettingValue::Double(setting.doubleValue);
            break;
        case Runtime::Providers::SourceProviderSettingKind::Text:
        case Runtime::Providers::SourceProviderSettingKind::Path:
            record.value = Core::SettingValue::Text(setting.textValue);
            break;
        default:
            // Another kind reads as neither number nor text.
            record.value = Core::SettingValue::Double(0.0);
            break;
        }
    }
    // The records keep the order of the settings, duplicates included, so any rule about repeated
    // keys is left to the override code.
    if (ApplyTemplateOverrides(records, document).Failed())
        return ChatFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Platform Chat template settings are invalid.");
    return Runtime::Providers::OkProviderResult();
}

} // namespace Orvex::Native::Motion::Sources
