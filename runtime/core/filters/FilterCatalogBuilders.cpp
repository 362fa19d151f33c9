/*
 * Builds the rows of the built-in filter catalog from short calls that can be nested. Condition,
 * option and parameter builders make the inner records, and the four filter builders hand them to
 * MakeRecord, which fills the whole row. Records travel by value: strings and vectors are moved
 * out of the arguments, and RangeWhen and Shown take a definition and give it back changed.
 * Display texts are looked up while a record is built, so localization must be able to answer
 * before the first row is made. Key stands apart and derives a key from an English text.
 */
#include "runtime/core/filters/FilterCatalogBuilders.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/text/TextEncoding.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Core::FilterCatalogBuilders
{

namespace
{

// Fixes the language of the stored texts, whatever language the user has chosen.
constexpr std::wstring_view kCatalogLanguage = L"en-US";
// "filter." plus 16 hexadecimal digits: the first 8 bytes of the digest.
constexpr std::size_t kHashedKeyBytes = 8;

// Common end of the four filter builders. The three flags are plain bools in the order sources,
// scene items, scenes, so swapped arguments still compile. Fields not set here keep the record's
// defaults: no provider, no latency, dependency not marked unavailable.
FilterCatalogRecord MakeRecord(std::wstring kind, std::wstring nameKey, std::wstring categoryKey,
                               std::wstring descriptionKey, std::vector<FilterParameterDefinitionRecord> parameters,
                               FilterProcessingDomain domain, bool sources, bool sceneItems, bool scenes)
{
    FilterCatalogRecord record;
    record.kind = std::move(kind);
    // Each text is looked up before its key is moved into the record; in the reverse order the
    // look-up would get a moved-from key.
    record.name = EnglishText(nameKey);
    record.nameKey = std::move(nameKey);
    record.category = EnglishText(categoryKey);
    record.categoryKey = std::move(categoryKey);
    record.description = EnglishText(descriptionKey);
    record.descriptionKey = std::move(descriptionKey);
    record.domain = domain;
    record.appliesToSources = sources;
    record.appliesToSceneItems = sceneItems;
    record.appliesToScenes = scenes;
    record.parameters = std::move(parameters);
    return record;
}

// Fills what all parameter kinds share. Range, step, options, conditions and range rules stay at
// their defaults, so hasRange is false unless Number sets it afterwards.
FilterParameterDefinitionRecord MakeDefinition(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                               FilterParameterKind kind)
{
    FilterParameterDefinitionRecord definition;
    definition.id = std::move(id);
    definition.label = EnglishText(labelKey);
    definition.labelKey = std::move(labelKey);
    definition.kind = kind;
    definition.defaultValue = std::move(defaultValue);
    return definition;
}

} // namespace

// The same text gives the same key on every run, while rewording the text moves it to another key,
// under which existing translations are not found.
std::wstring Key(std::wstring_view englishText)
{
    std::string utf8;
    if (!Orvex::Native::Core::Text::TryWideToUtf8(englishText, utf8))
    {
        throw std::runtime_error("Filter catalog text is not valid Unicode.");
    }
    std::vector<std::byte> digest;
    const auto bytes = std::as_bytes(std::span<const char>(utf8.data(), utf8.size()));
    // The size is checked as well as the outcome, since the loop below reads eight digest bytes by
    // index and would run past the end of a shorter digest.
    if (!Orvex::Platform::Security::Sha256(bytes, digest).succeeded || digest.size() < kHashedKeyBytes)
    {
        throw std::runtime_error("Filter catalog key could not be derived.");
    }
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring key = L"filter.";
    // Seven characters of prefix plus 16 digits make 23.
    key.reserve(key.size() + 2 * kHashedKeyBytes);
    for (std::size_t index = 0; index < kHashedKeyBytes; ++index)
    {
        // High half first: byte 0xA7 gives index 10, then 7, and so "a7". A byte is at most 255,
        // which keeps both indexes within 0 to 15.
        const auto byte = static_cast<unsigned>(digest[index]);
        key.push_back(kHex[byte >> 4]);
        key.push_back(kHex[byte & 0x0F]);
    }
    return key;
}

std::wstring EnglishText(const std::wstring& key)
{
    // Lets a filter without a description go through MakeRecord like the others.
    if (key.empty())
    {
        return {};
    }
    return Localization::Text(kCatalogLanguage, key);
}

FilterCatalogRecord VisualSource(std::wstring kind, std::wstring nameKey, std::wstring descriptionKey,
                                 std::vector<FilterParameterDefinitionRecord> parameters, bool appliesToScenes,
                                 std::wstring categoryKey)
{
    return MakeRecord(std::move(kind), std::move(nameKey), std::move(categoryKey), std::move(descriptionKey),
                      std::move(parameters), FilterProcessingDomain::Visual, true, false, appliesToScenes);
}

FilterCatalogRecord VisualSourceAndSceneItem(std::wstring kind, std::wstring nameKey, std::wstring descriptionKey,
                                             std::vector<FilterParameterDefinitionRecord> parameters)
{
    // The category key is written out rather than taken from Key: after "filter." it has a second
    // name part and twelve digits, a form Key does not produce.
    return MakeRecord(std::move(kind), std::move(nameKey), L"filter.FilterCatalog.b54d6af0344b",
                      std::move(descriptionKey), std::move(parameters), FilterProcessingDomain::Visual, true, true,
                      true);
}

FilterCatalogRecord VisualSceneItem(std::wstring kind, std::wstring nameKey,
                                    std::vector<FilterParameterDefinitionRecord> parameters, std::wstring categoryKey,
                                    std::wstring descriptionKey)
{
    return MakeRecord(std::move(kind), std::move(nameKey), std::move(categoryKey), std::move(descriptionKey),
                      std::move(parameters), FilterProcessingDomain::Visual, false, true, false);
}

FilterCatalogRecord AudioSource(std::wstring kind, std::wstring nameKey, std::wstring descriptionKey,
                                std::vector<FilterParameterDefinitionRecord> parameters)
{
    return MakeRecord(std::move(kind), std::move(nameKey), L"filter.e827295b692f29c0", std::move(descriptionKey),
                      std::move(parameters), FilterProcessingDomain::Audio, true, false, false);
}

// The default stays text and is not compared with the limits here, so a default of "5" with limits
// 0 to 1 builds without complaint.
FilterParameterDefinitionRecord Number(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                       double minimum, double maximum, double step)
{
    FilterParameterDefinitionRecord definition =
        MakeDefinition(std::move(id), std::move(labelKey), std::move(defaultValue), FilterParameterKind::Number);
    definition.minimum = minimum;
    definition.maximum = maximum;
    definition.step = step;
    definition.hasRange = true;
    return definition;
}

FilterParameterDefinitionRecord Boolean(std::wstring id, std::wstring labelKey, std::wstring defaultValue)
{
    return MakeDefinition(std::move(id), std::move(labelKey), std::move(defaultValue), FilterParameterKind::Boolean);
}

// The default has to name an option by its value, not by its label; nothing here compares the two.
FilterParameterDefinitionRecord Enum(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                     std::vector<FilterParameterOptionRecord> options)
{
    FilterParameterDefinitionRecord definition =
        MakeDefinition(std::move(id), std::move(labelKey), std::move(defaultValue), FilterParameterKind::Enum);
    definition.options = std::move(options);
    return definition;
}

// The kind is stored as given. Number would be accepted too, but the definition would then have no
// range.
FilterParameterDefinitionRecord Text(std::wstring id, std::wstring labelKey, std::wstring defaultValue,
                                     FilterParameterKind kind)
{
    return MakeDefinition(std::move(id), std::move(labelKey), std::move(defaultValue), kind);
}

// Calls nest because the definition comes in and goes out by value: the rule of the inner call is
// stored before that of the outer one. The definition's own minimum, maximum and step stay as they
// were.
FilterParameterDefinitionRecord RangeWhen(FilterParameterDefinitionRecord definition, std::wstring labelKey,
                                          double minimum, double maximum, double step,
                                          std::vector<FilterParameterConditionRecord> conditions)
{
    FilterParameterRangeRuleRecord rule;
    rule.label = EnglishText(labelKey);
    rule.labelKey = std::move(labelKey);
    rule.minimum = minimum;
    rule.maximum = maximum;
    rule.step = step;
    rule.conditions = std::move(conditions);
    definition.rangeRules.push_back(std::move(rule));
    return definition;
}

FilterParameterOptionRecord Option(std::wstring value, std::wstring labelKey,
                                   std::vector<FilterParameterConditionRecord> conditions)
{
    FilterParameterOptionRecord option;
    option.value = std::move(value);
    option.label = EnglishText(labelKey);
    option.labelKey = std::move(labelKey);
    option.conditions = std::move(conditions);
    return option;
}

// Initialised by position, so it depends on parameterId staying the record's first member and
// values its second.
FilterParameterConditionRecord When(std::wstring parameterId, std::vector<std::wstring> values)
{
    return FilterParameterConditionRecord{std::move(parameterId), std::move(values)};
}

// Replaces earlier conditions instead of adding to them: of two nested calls the outer one wins.
// Several conditions therefore belong in one list.
FilterParameterDefinitionRecord Shown(FilterParameterDefinitionRecord definition,
                                      std::vector<FilterParameterConditionRecord> conditions)
{
    definition.conditions = std::move(conditions);
    return definition;
}

} // namespace Orvex::Native::Core::FilterCatalogBuilders
