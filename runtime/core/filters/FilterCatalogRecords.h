#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plain records that describe one filter type and its parameters. The built-in
// catalog and the filters that provider modules describe share this one shape, so
// everything downstream (node admission, defaults, validation, normalisation, the
// catalog view handed to the host, the renderer and the audio chain) reads filters
// through these records only.
//
// Every display text is stored beside its localization key: the text is the en-US
// text of the key when the record is built, and the key stays so that a consumer can
// show another language from a copy. All vectors keep declaration order. Copying is
// deep and nothing is shared between two records.
namespace Orvex::Native::Core
{

// The kind of the built-in image mask filter, defined once for the catalog and for
// every area that recognises that filter.
inline constexpr std::wstring_view kMaskerFilterKind = L"orvex_mask";

enum class FilterProcessingDomain : std::uint32_t
{
    // Runs in the renderer's filter chain of a source, scene item or scene.
    Visual = 1,
    // Runs in the audio filter chain of an audio owner.
    Audio = 2,
};

// Fixes the text form of a parameter's default and the stored form of its value.
enum class FilterParameterKind : std::uint32_t
{
    // Default: a decimal number; value: a finite Double inside minimum..maximum.
    Number = 1,
    // Default: "true" or "false"; value: a Boolean.
    Boolean = 2,
    // Free text.
    Text = 3,
    // "#RRGGBB" or "#AARRGGBB" text, hexadecimal digits of either case.
    Color = 4,
    // Text equal to one of the option values whose conditions hold.
    Enum = 5,
    // A file path or asset reference.
    Asset = 6,
    // The identifier of another source that the filter references.
    Source = 7,
};

// Holds when the controlling parameter's current value (a Boolean read as "true" or
// "false", or a Text) is one of `values`.
struct FilterParameterConditionRecord
{
    std::wstring parameterId;
    std::vector<std::wstring> values;

    bool operator==(const FilterParameterConditionRecord&) const = default;
};

struct FilterParameterOptionRecord
{
    // The text stored in the parameter when this option is chosen.
    std::wstring value;
    std::wstring label;
    // The option is available only while every condition holds.
    std::vector<FilterParameterConditionRecord> conditions;
    std::wstring labelKey;

    bool operator==(const FilterParameterOptionRecord&) const = default;
};

// A label and range that a Number parameter shows in the host's editor while every
// condition holds. Validation always uses the definition's own range.
struct FilterParameterRangeRuleRecord
{
    std::wstring label;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    std::vector<FilterParameterConditionRecord> conditions;
    std::wstring labelKey;

    bool operator==(const FilterParameterRangeRuleRecord&) const = default;
};

struct FilterParameterDefinitionRecord
{
    // The key of the parameter's value in a filter node.
    std::wstring id;
    std::wstring label;
    FilterParameterKind kind = FilterParameterKind::Text;
    std::wstring defaultValue;
    // Number only; 0 for every other kind.
    double minimum = 0.0;
    double maximum = 0.0;
    // The increment the host's editor offers; values need not be multiples of it.
    double step = 0.0;
    // Minimum and maximum bind the value (set for every Number).
    bool hasRange = false;
    // Hints for the host's editor: 32 marks the first of three Number parameters
    // (0 to 1) edited together as one colour, 64 the first of four.
    std::uint32_t editorFlags = 0;
    std::vector<FilterParameterOptionRecord> options;
    // When the host shows the parameter; empty means always. A hidden parameter keeps
    // its value and is validated like any other.
    std::vector<FilterParameterConditionRecord> conditions;
    std::vector<FilterParameterRangeRuleRecord> rangeRules;
    std::wstring labelKey;

    bool operator==(const FilterParameterDefinitionRecord&) const = default;
};

struct FilterCatalogRecord
{
    // The filter kind: unique in the catalog; filter nodes name their type by it.
    std::wstring kind;
    std::wstring name;
    std::wstring category;
    // Empty when `descriptionKey` is empty.
    std::wstring description;
    FilterProcessingDomain domain = FilterProcessingDomain::Visual;
    // The three target flags are read for visual filters only; an audio filter joins
    // only the chains of audio owners, whatever they say.
    bool appliesToSources = false;
    bool appliesToSceneItems = false;
    bool appliesToScenes = false;
    // A node of this kind is never admitted.
    bool dependencyUnavailable = false;
    // Empty for built-in filters.
    std::wstring providerId;
    std::wstring providerName;
    std::wstring providerVersion;
    // The provider descriptor's flag word, kept unchanged for the host.
    std::uint64_t providerFlags = 0;
    // The frames of delay a provider audio filter adds; 0 for built-in filters.
    std::uint32_t latencyFrames = 0;
    std::vector<FilterParameterDefinitionRecord> parameters;
    std::wstring nameKey;
    std::wstring categoryKey;
    std::wstring descriptionKey;

    bool operator==(const FilterCatalogRecord&) const = default;
};

} // namespace Orvex::Native::Core
