/*
 * Settles the interface language once and serves message texts, the language catalog and localized
 * filter records from that one decision; when it fails, messages fall back to English while the
 * catalog copy returns the failure. The rest handles the file browser's remembered folder list,
 * which travels as JSON text: an update parses the list, edits it as a vector and serializes it
 * again. Apart from the cached language decision, nothing is kept between calls.
 */
#include "runtime/session/UiLocalization.h"

#include "foundation/json/Json.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

// Used in three roles: the start-up language, the fallback when the language could not be
// resolved, and the fixed language of filter option labels.
constexpr std::wstring_view EnglishLanguage = L"en-US";
// Bounds the text given to the JSON parser, not the number of paths; MaximumBrowserPaths caps the
// entries separately.
constexpr std::size_t MaximumPathListBytes = 65536;

// Outcome of the language decision. The language is filled only when the result succeeded, so
// check the result first.
struct UiLocale
{
    Core::CoreResult result;
    std::wstring language;
};

// The saved start-up language is read from the workspace database once it exists;
// until then the interface speaks the default language.
std::wstring StartupUiLanguage()
{
    return std::wstring(EnglishLanguage);
}

const UiLocale& InterfaceLocale()
{
    // The lambda runs on the first call, and C++ makes concurrent first callers wait for it to
    // finish. The object is const from then on, so the returned reference can be read without a
    // lock. A failed decision is cached as well and is not retried.
    static const UiLocale locale = []
    {
        UiLocale decided;
        std::wstring resolved;
        decided.result = Core::Localization::ResolveLanguage(StartupUiLanguage(), resolved);
        if (decided.result.Succeeded())
        {
            decided.language = std::move(resolved);
        }
        return decided;
    }();
    return locale;
}

std::wstring WideFromUtf8(std::string_view utf8)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(utf8, wide))
    {
        throw std::invalid_argument("Invalid text");
    }
    return wide;
}

} // namespace

namespace Detail
{

std::wstring UiMessageFor(const Core::CoreResult& decision, std::wstring_view language, std::wstring_view key)
{
    // An empty language counts as undecided even when the decision itself succeeded.
    if (decision.Failed() || language.empty())
    {
        return Core::Localization::Text(EnglishLanguage, key);
    }
    return Core::Localization::Text(language, key);
}

} // namespace Detail

std::wstring UiMessage(std::wstring_view key)
{
    const UiLocale& locale = InterfaceLocale();
    return Detail::UiMessageFor(locale.result, locale.language, key);
}

std::wstring UiLanguage()
{
    const UiLocale& locale = InterfaceLocale();
    return locale.result.Succeeded() ? locale.language : std::wstring(EnglishLanguage);
}

Core::CoreResult CopyStartupUiCatalog(std::wstring& json)
{
    json.clear();
    const UiLocale& locale = InterfaceLocale();
    // The output was cleared above, so after a failure the caller holds an empty string and not an
    // earlier catalog.
    if (locale.result.Failed())
    {
        return locale.result;
    }
    return Core::Localization::CopyCatalog(locale.language, json);
}

void LocalizeFilterCatalogForUi(std::vector<Core::FilterCatalogRecord>& records)
{
    const std::wstring language = UiLanguage();
    for (Core::FilterCatalogRecord& record : records)
    {
        // Keys have to be generated before the lookups further down, which read them, and they
        // replace whatever keys the record brought. A kind "blur" with a parameter "radius" gets
        // the label key "shader.blur.parameter.radius.name".
        if (record.providerId == L"orvex.shader-effects")
        {
            const std::wstring prefix = L"shader." + record.kind;
            record.nameKey = prefix + L".name";
            record.descriptionKey = prefix + L".description";
            record.categoryKey = L"shader.category";
            for (Core::FilterParameterDefinitionRecord& parameter : record.parameters)
            {
                const std::wstring parameterPrefix = prefix + L".parameter." + parameter.id;
                parameter.labelKey = parameterPrefix + L".name";
                for (std::size_t index = 0; index < parameter.options.size(); ++index)
                {
                    // Options are keyed by position, so the second one ends in ".option.1".
                    // Reordering a parameter's options therefore changes which text each of them
                    // receives.
                    parameter.options[index].labelKey = parameterPrefix + L".option." + std::to_wstring(index);
                }
            }
        }
        // A record without a key keeps the text it arrived with; the same guard protects each text
        // below.
        if (!record.nameKey.empty())
        {
            record.name = UiMessage(record.nameKey);
        }
        if (!record.categoryKey.empty())
        {
            record.category = UiMessage(record.categoryKey);
        }
        if (!record.descriptionKey.empty())
        {
            record.description = UiMessage(record.descriptionKey);
        }
        for (Core::FilterParameterDefinitionRecord& parameter : record.parameters)
        {
            if (!parameter.labelKey.empty())
            {
                parameter.label = Core::Localization::Text(language, parameter.labelKey);
            }
            for (Core::FilterParameterOptionRecord& option : parameter.options)
            {
                if (!option.labelKey.empty())
                {
                    option.label = Core::Localization::Text(EnglishLanguage, option.labelKey);
                }
            }
            for (Core::FilterParameterRangeRuleRecord& rule : parameter.rangeRules)
            {
                if (!rule.labelKey.empty())
                {
                    rule.label = Core::Localization::Text(language, rule.labelKey);
                }
            }
        }
    }
}

std::vector<std::wstring> ReadPaths(const std::wstring& listJson)
{
    std::string utf8;
    // Text that cannot be converted throws, while text that converts but does not parse gives an
    // empty list.
    if (!Core::Text::TryWideToUtf8(listJson, utf8))
    {
        throw std::invalid_argument("Invalid text");
    }
    std::vector<std::wstring> paths;
    Core::Security::JsonValue document;
    std::wstring error;
    if (!Core::Security::ParseJson(utf8, document, error, MaximumPathListBytes))
    {
        return paths;
    }
    // Null when the document is valid JSON but its top level is not an array, for example an
    // object.
    const auto* items = document.ArrayValue();
    if (items == nullptr)
    {
        return paths;
    }
    for (const auto& item : *items)
    {
        // Entries past the limit are dropped, and as the list runs from most recent to oldest,
        // those are the oldest ones.
        if (paths.size() == MaximumBrowserPaths)
        {
            break;
        }
        // Items that are not strings are skipped and do not count towards the limit.
        if (const std::string* text = item.String())
        {
            paths.push_back(WideFromUtf8(*text));
        }
    }
    return paths;
}

std::wstring UpdateBrowserPaths(const std::wstring& listJson, const std::wstring& path, bool removeIfPresent)
{
    std::vector<std::wstring> paths = ReadPaths(listJson);
    // The comparison is exact, so two spellings of one folder that differ in letter case are
    // separate entries.
    const auto found = std::find(paths.begin(), paths.end(), path);
    if (found == paths.end())
    {
        paths.insert(paths.begin(), path);
    }
    else
    {
        // With the list A, B, C and the path C, the result is C, A, B when moving to the front and
        // A, B when removing.
        paths.erase(found);
        if (!removeIfPresent)
        {
            paths.insert(paths.begin(), path);
        }
    }
    // Adding a new path to a full list makes 33 entries; the resize cuts the last, which is the
    // oldest.
    if (paths.size() > MaximumBrowserPaths)
    {
        paths.resize(MaximumBrowserPaths);
    }
    return WideFromUtf8(PathArray(paths));
}

std::string PathArray(const std::vector<std::wstring>& paths)
{
    std::string json;
    Core::Security::JsonWriter writer(json);
    writer.BeginArray();
    std::string utf8;
    for (const std::wstring& path : paths)
    {
        // One path that cannot be converted fails the whole array, so no shortened list is
        // returned.
        if (!Core::Text::TryWideToUtf8(path, utf8))
        {
            throw std::invalid_argument("Invalid text");
        }
        writer.String(utf8);
    }
    writer.EndArray();
    return json;
}

} // namespace Orvex::Native::Runtime
