/*
 * Looks up filter kinds in the provider registry and applies the catalog's rules to nodes: which
 * owner may hold a filter, what its default values are, and whether a value set is acceptable. The
 * public functions at the end fetch a row and pass it to the FilterCatalogDetail functions, which
 * work on a plain row pointer and report a null row as an unknown kind. Building defaults ends in
 * the same validation that supplied values go through. Normalization is a separate step that
 * replaces enum choices ruled out by other values, which validation would reject. Conditions are
 * evaluated against the node's current values, so a change to one parameter can make another one's
 * option invalid.
 */
#include "runtime/core/filters/FilterCatalog.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/CLocale.h"

#include <cmath>
#include <cwchar>
#include <locale.h>
#include <string>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{

using FilterCatalogDetail::FailureFacts;
using Values = std::vector<FilterParameterValueRecord>;

constexpr std::wstring_view kKindNotFound = L"Core filter node kind is not in the native F0 catalog.";
// These kinds switch on extra rules in ValidateValues by exact comparison with the row's kind. If
// a catalog entry is renamed without its constant, the extra rule silently stops applying.
constexpr std::wstring_view kVirtualSetProjectionKind = L"orvex_virtual_set_projection";
constexpr std::wstring_view kFrameStyleKind = L"orvex_shader_frame_style";
constexpr std::wstring_view kNoiseGateKind = L"orvex_audio_noise_gate";

// Callers that pass facts get the same message and detail as the returned result; null skips that
// copy. Facts are written only on failure, so after a success they still hold whatever the caller
// had in them.
CoreResult Fail(FailureFacts* facts, CoreErrorCode code, std::wstring_view message, std::wstring_view detail)
{
    if (facts != nullptr)
    {
        facts->message.assign(message);
        facts->detail.assign(detail);
    }
    return CoreFailure(code, std::wstring(message), std::wstring(detail), 0);
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The first match wins when an id occurs twice, and null means that the id is absent. The pointer
// refers into the caller's vector, so it holds only until that vector is resized or destroyed.
const FilterParameterValueRecord* FindValue(const Values& values, std::wstring_view id)
{
    for (const FilterParameterValueRecord& value : values)
    {
        if (value.parameter_id == id)
        {
            return &value;
        }
    }
    return nullptr;
}

bool IsText(const SettingValue& value)
{
    return value.kind == SettingValueKind::Text;
}

bool IsHexDigit(wchar_t ch)
{
    return Text::IsAsciiHexDigit(ch);
}

bool IsColorText(const std::wstring& text)
{
    // The lengths are the hash sign plus six or eight digits. Testing them first also keeps the
    // text[0] access valid for empty text. For example, "#FF8800" has 7 characters and goes on to
    // the digit check, while "#F80" has 4 and is refused.
    if ((text.size() != 7 && text.size() != 9) || text[0] != L'#')
    {
        return false;
    }
    for (std::size_t index = 1; index < text.size(); ++index)
    {
        if (!IsHexDigit(text[index]))
        {
            return false;
        }
    }
    return true;
}

// The comparison is exact, including case, and ignores the option's conditions. An option found
// here may still be unavailable, which is why callers combine this with OptionAvailable.
const FilterParameterOptionRecord* FindOption(const FilterParameterDefinitionRecord& definition,
                                              const std::wstring& value)
{
    for (const FilterParameterOptionRecord& option : definition.options)
    {
        if (option.value == value)
        {
            return &option;
        }
    }
    return nullptr;
}

bool IsKnownParameterKind(FilterParameterKind kind)
{
    const auto raw = static_cast<std::uint32_t>(kind);
    // The range test depends on Number staying the lowest and Source the highest enumerator. A new
    // kind placed outside them is treated as unknown even if the switches below handle it.
    return raw >= static_cast<std::uint32_t>(FilterParameterKind::Number) &&
           raw <= static_cast<std::uint32_t>(FilterParameterKind::Source);
}

// Number defaults never depend on the process locale.
locale_t NumberLocale() noexcept
{
    return Text::CLocale();
}

// Checks one value against its definition; the parameter's own range counts, never a
// range rule.
CoreResult ValidateValueKind(const FilterParameterDefinitionRecord& definition, const SettingValue& value,
                             FailureFacts* facts)
{
    switch (definition.kind)
    {
    case FilterParameterKind::Number:
        // The finite check has to precede the range check: a NaN compares false with both bounds
        // and would otherwise pass as in range.
        if (value.kind != SettingValueKind::Double || !std::isfinite(value.doubleValue))
        {
            return Fail(facts, CoreErrorCode::InvalidArgument, L"Core filter parameter requires a finite number value.",
                        definition.id);
        }
        // Both bounds are inclusive, and a definition without a range accepts every finite number.
        // With a range of 0 to 1024.01, the value 1024.01 passes and 1024.02 fails.
        if (definition.hasRange && (value.doubleValue < definition.minimum || value.doubleValue > definition.maximum))
        {
            return Fail(facts, CoreErrorCode::InvalidState,
                        L"Core filter parameter number is outside the native catalog range.", definition.id);
        }
        return CoreOk();
    case FilterParameterKind::Boolean:
        if (value.kind != SettingValueKind::Boolean)
        {
            return Fail(facts, CoreErrorCode::InvalidArgument, L"Core filter parameter requires a boolean value.",
                        definition.id);
        }
        return CoreOk();
    case FilterParameterKind::Color:
        if (!IsText(value) || !IsColorText(value.textValue))
        {
            return Fail(facts, CoreErrorCode::InvalidArgument,
                        L"Core filter color parameter requires #RRGGBB or #AARRGGBB text.", definition.id);
        }
        return CoreOk();
    case FilterParameterKind::Enum:
        // Only membership in the option list is tested at this point. Whether the option fits the
        // other values is checked later in ValidateValues, once each value has been checked on its
        // own.
        if (!IsText(value) || FindOption(definition, value.textValue) == nullptr)
        {
            return Fail(facts, CoreErrorCode::InvalidState,
                        L"Core filter enum parameter value is not in the native catalog.", definition.id);
        }
        return CoreOk();
    case FilterParameterKind::Asset:
        if (!IsText(value))
        {
            return Fail(facts, CoreErrorCode::InvalidArgument,
                        L"Core filter asset parameter requires text path/reference value.", definition.id);
        }
        return CoreOk();
    case FilterParameterKind::Text:
    case FilterParameterKind::Source:
        if (!IsText(value))
        {
            return Fail(facts, CoreErrorCode::InvalidArgument, L"Core filter parameter requires a text value.",
                        definition.id);
        }
        return CoreOk();
    }
    // Reached only for a kind outside the cases above. ValidateValues screens such kinds with
    // IsKnownParameterKind before it calls this function, so the success returned here doesn't
    // admit them.
    return CoreOk();
}

// A frame shape's point count must be a whole Double (equal to itself rounded half
// away from zero).
CoreResult ValidateWholeCount(const Values& values, std::wstring_view id, FailureFacts* facts)
{
    const FilterParameterValueRecord* value = FindValue(values, id);
    // A missing value fails like a fractional one. For instance, 5.0 equals its rounded form and
    // passes, while 2.5 rounds to 3 and is refused.
    if (value == nullptr || value->value.kind != SettingValueKind::Double ||
        value->value.doubleValue != std::round(value->value.doubleValue))
    {
        return Fail(facts, CoreErrorCode::InvalidState, L"Frame shape point counts must be whole numbers.", id);
    }
    return CoreOk();
}

CoreResult ValidateNoiseGate(const Values& values, std::wstring_view kind, FailureFacts* facts)
{
    const FilterParameterValueRecord* close = FindValue(values, L"close_threshold");
    const FilterParameterValueRecord* open = FindValue(values, L"open_threshold");
    if (close == nullptr || open == nullptr || close->value.kind != SettingValueKind::Double ||
        open->value.kind != SettingValueKind::Double)
    {
        return Fail(facts, CoreErrorCode::InvalidArgument, L"Core audio noise gate thresholds require numeric values.",
                    kind);
    }
    // Equal thresholds fail as well, since the gate needs close strictly below open: close -40
    // with open -30 passes, -30 with -30 doesn't. The negated comparison also refuses a NaN on
    // either side.
    if (!(close->value.doubleValue < open->value.doubleValue))
    {
        return Fail(facts, CoreErrorCode::InvalidState,
                    L"Core audio noise gate open threshold must be greater than the close threshold.", kind);
    }
    return CoreOk();
}

} // namespace

// All conditions must hold, and within one condition any of the listed values is enough. An empty
// condition list therefore holds, which makes options without conditions always available. A
// condition fails when its parameter has no value or when it lists no accepted values.
bool FilterConditionsHold(const std::vector<FilterParameterConditionRecord>& conditions, const Values& values)
{
    for (const FilterParameterConditionRecord& condition : conditions)
    {
        const FilterParameterValueRecord* value = FindValue(values, condition.parameterId);
        if (value == nullptr || condition.values.empty())
        {
            return false;
        }
        std::wstring_view text;
        if (value->value.kind == SettingValueKind::Boolean)
        {
            // Conditions store their accepted values as text, so a boolean is compared through
            // these two lowercase spellings. Other spellings in a condition, such as "True", would
            // not match.
            text = value->value.booleanValue ? std::wstring_view(L"true") : std::wstring_view(L"false");
        }
        else if (value->value.kind == SettingValueKind::Text)
        {
            text = value->value.textValue;
        }
        else
        {
            // Numbers can't drive a condition: a condition that names a number parameter doesn't
            // hold, whatever values it lists.
            return false;
        }
        bool matched = false;
        for (const std::wstring& accepted : condition.values)
        {
            if (accepted == text)
            {
                matched = true;
                break;
            }
        }
        if (!matched)
        {
            return false;
        }
    }
    return true;
}

bool OptionAvailable(const FilterParameterOptionRecord& option, const Values& values)
{
    return FilterConditionsHold(option.conditions, values);
}

namespace FilterCatalogDetail
{

bool TryReadNumberDefault(const std::wstring& text, double& value)
{
    const locale_t locale = NumberLocale();
    if (locale == static_cast<locale_t>(nullptr))
    {
        return false;
    }
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    const double parsed = wcstod_l(begin, &end, locale);
    // Requiring the parse to end exactly at the end of the text refuses empty text, trailing
    // characters such as "10px" and embedded nulls. The finite check refuses "inf", "nan" and
    // numbers too large for a double. On failure the output keeps its earlier value.
    if (end == begin || end != begin + text.size() || !std::isfinite(parsed))
    {
        return false;
    }
    value = parsed;
    return true;
}

// The checks run from general to specific: unknown kind, unavailable dependency, audio against
// visual, then the owner flag. An unavailable filter is thus reported as such even when the owner
// wouldn't fit either.
CoreResult ValidateAdmission(FilterNodeOwnerKind ownerKind, const FilterCatalogRecord* row, std::wstring_view kind)
{
    const std::wstring detail(kind);
    if (row == nullptr)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, std::wstring(kKindNotFound), detail, 0);
    }
    if (row->dependencyUnavailable)
    {
        return CoreFailure(CoreErrorCode::DependencyUnavailable,
                           L"Core filter node kind requires an unavailable external dependency.", detail, 0);
    }
    const bool audioOwner =
        ownerKind == FilterNodeOwnerKinds::AudioInput || ownerKind == FilterNodeOwnerKinds::AudioMix;
    const bool audioRow = row->domain == FilterProcessingDomain::Audio;
    // Audio rows are decided by the owner kind alone, and their appliesTo flags aren't read. Both
    // audio owner kinds are accepted and each other owner is refused.
    if (audioRow)
    {
        if (audioOwner)
        {
            return CoreOk();
        }
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.59bde3cfea807893", detail, 0);
    }
    bool admitted = false;
    switch (ownerKind)
    {
    case FilterNodeOwnerKinds::Source:
    // A scene item treated as a source follows the source flag, not the scene item flag. A filter
    // for sources only is therefore admitted here but refused for a plain SceneItem owner.
    case FilterNodeOwnerKinds::SceneItemAsSource:
        admitted = row->appliesToSources;
        break;
    case FilterNodeOwnerKinds::SceneItem:
        admitted = row->appliesToSceneItems;
        break;
    case FilterNodeOwnerKinds::Scene:
        admitted = row->appliesToScenes;
        break;
    default:
        // Audio owners and unknown kinds never take a visual filter.
        break;
    }
    if (!admitted)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.b6027065ab06e15f", detail, 0);
    }
    return CoreOk();
}

CoreResult BuildDefaultValues(const FilterCatalogRecord* row, std::wstring_view kind, Values& values,
                              FailureFacts* facts)
{
    // Old contents are dropped at once and the new set is assembled in a separate vector. A
    // default that can't be converted therefore leaves the caller with an empty set instead of a
    // partial one.
    values.clear();
    if (row == nullptr)
    {
        return Fail(facts, CoreErrorCode::InvalidArgument, kKindNotFound, kind);
    }
    Values built;
    built.reserve(row->parameters.size());
    for (const FilterParameterDefinitionRecord& definition : row->parameters)
    {
        FilterParameterValueRecord value;
        value.parameter_id = definition.id;
        switch (definition.kind)
        {
        case FilterParameterKind::Text:
        case FilterParameterKind::Color:
        case FilterParameterKind::Enum:
        case FilterParameterKind::Asset:
        case FilterParameterKind::Source:
            value.value = SettingValue::Text(definition.defaultValue);
            break;
        case FilterParameterKind::Boolean:
            // Only the exact texts "true" and "false" are accepted. Anything else counts as a
            // catalog error and is reported as InternalError, not as bad input.
            if (definition.defaultValue == L"true")
            {
                value.value = SettingValue::Boolean(true);
            }
            else if (definition.defaultValue == L"false")
            {
                value.value = SettingValue::Boolean(false);
            }
            else
            {
                return Fail(facts, CoreErrorCode::InternalError, L"Core filter catalog has an invalid boolean default.",
                            definition.id);
            }
            break;
        case FilterParameterKind::Number:
        {
            double number = 0.0;
            if (!TryReadNumberDefault(definition.defaultValue, number))
            {
                return Fail(facts, CoreErrorCode::InternalError, L"Core filter catalog has an invalid numeric default.",
                            definition.id);
            }
            value.value = SettingValue::Double(number);
            break;
        }
        default:
            return Fail(facts, CoreErrorCode::InternalError, L"Core filter catalog has an unknown parameter kind.",
                        definition.id);
        }
        built.push_back(std::move(value));
    }
    values = std::move(built);
    // The finished defaults go through full validation, which catches a number default outside its
    // own range or an enum default whose conditions don't hold. The set has already been handed
    // over by then, so it stays filled even if this check fails.
    return ValidateValues(row, kind, values, facts);
}

// Checks run in stages, and the first failure ends the run: value count, then each definition's
// value, then unknown ids, then option conditions, then rules for particular filters. The kind
// argument serves only for error details; the rules themselves follow the row.
CoreResult ValidateValues(const FilterCatalogRecord* row, std::wstring_view kind, const Values& values,
                          FailureFacts* facts)
{
    if (row == nullptr)
    {
        return Fail(facts, CoreErrorCode::InvalidArgument, kKindNotFound, kind);
    }
    // A virtual set projection node may omit its asset and layer placement.
    const bool partialAllowed = row->kind == kVirtualSetProjectionKind;
    const std::size_t parameterCount = row->parameters.size();
    // Too many values are refused for every row, too few only where omissions are allowed. A row
    // with 3 parameters refuses 4 values, and also 2 unless it is the virtual set projection.
    if (values.size() > parameterCount || (values.size() < parameterCount && !partialAllowed))
    {
        return Fail(facts, CoreErrorCode::InvalidState,
                    L"Core filter node parameter set does not match the native catalog.", kind);
    }

    for (const FilterParameterDefinitionRecord& definition : row->parameters)
    {
        const FilterParameterValueRecord* first = nullptr;
        bool duplicate = false;
        for (const FilterParameterValueRecord& value : values)
        {
            if (value.parameter_id == definition.id)
            {
                if (first != nullptr)
                {
                    duplicate = true;
                    // The search stops at the second match, which is enough to report a duplicate.
                    break;
                }
                first = &value;
            }
        }
        if (first == nullptr)
        {
            // The relaxed count alone doesn't excuse a gap. Only ids with these two prefixes may
            // be absent, so any other missing parameter of that filter still fails.
            if (partialAllowed && (StartsWith(definition.id, L"asset_") || StartsWith(definition.id, L"layer_")))
            {
                continue;
            }
            return Fail(facts, CoreErrorCode::InvalidState, L"Core filter node is missing a required native parameter.",
                        definition.id);
        }
        if (duplicate)
        {
            return Fail(facts, CoreErrorCode::InvalidState, L"Core filter node has duplicate parameter values.",
                        definition.id);
        }
        if (!IsKnownParameterKind(definition.kind))
        {
            return Fail(facts, CoreErrorCode::InvalidArgument, L"Core filter parameter kind is not recognized.", kind);
        }
        CoreResult result = ValidateValueKind(definition, first->value, facts);
        if (result.Failed())
        {
            return result;
        }
    }

    // This pass matters most where omissions are allowed: leaving out one asset_ value and adding
    // one foreign id keeps the count right and gets through the loop above. For other rows with
    // unique ids, the count and the one-match rule already exclude foreign ids.
    for (const FilterParameterValueRecord& value : values)
    {
        bool known = false;
        for (const FilterParameterDefinitionRecord& definition : row->parameters)
        {
            if (definition.id == value.parameter_id)
            {
                known = true;
                break;
            }
        }
        if (!known)
        {
            return Fail(facts, CoreErrorCode::InvalidArgument,
                        L"Core filter node has a parameter outside the native catalog.", value.parameter_id);
        }
    }

    // Option conditions are tested only now because they read other parameters, which should be
    // known to be present and well-formed first. Example: blur_algorithm "1" with blur_type "5"
    // passes the membership check, but option 5 accepts only algorithms 2 and 5, so the set is
    // refused here.
    for (const FilterParameterDefinitionRecord& definition : row->parameters)
    {
        if (definition.kind != FilterParameterKind::Enum)
        {
            continue;
        }
        const FilterParameterValueRecord* value = FindValue(values, definition.id);
        if (value == nullptr || !IsText(value->value))
        {
            continue;
        }
        const FilterParameterOptionRecord* option = FindOption(definition, value->value.textValue);
        if (option != nullptr && !OptionAvailable(*option, values))
        {
            return Fail(facts, CoreErrorCode::InvalidState,
                        L"Core filter enum parameter is unavailable for the current native filter configuration.",
                        definition.id);
        }
    }

    // The count check needs both shape values to exist, which the stages above have already
    // ensured if the row defines them. A row of this kind without these parameters would fail
    // here.
    if (row->kind == kFrameStyleKind)
    {
        CoreResult result = ValidateWholeCount(values, L"shape_sides", facts);
        if (result.Failed())
        {
            return result;
        }
        result = ValidateWholeCount(values, L"shape_points", facts);
        if (result.Failed())
        {
            return result;
        }
    }
    if (row->kind == kNoiseGateKind)
    {
        return ValidateNoiseGate(values, kind, facts);
    }
    return CoreOk();
}

// Enums are handled once each, in row order, and edits happen in place. Later enums see earlier
// replacements, but an earlier one isn't revisited, so an enum should come after those that its
// options depend on. If a later enum fails, the replacements already made remain.
CoreResult NormalizeValues(const FilterCatalogRecord* row, std::wstring_view kind, Values& values, FailureFacts* facts)
{
    if (row == nullptr)
    {
        return Fail(facts, CoreErrorCode::InvalidArgument, kKindNotFound, kind);
    }
    for (const FilterParameterDefinitionRecord& definition : row->parameters)
    {
        if (definition.kind != FilterParameterKind::Enum)
        {
            continue;
        }
        FilterParameterValueRecord* value = nullptr;
        for (FilterParameterValueRecord& candidate : values)
        {
            if (candidate.parameter_id == definition.id)
            {
                value = &candidate;
                break;
            }
        }
        if (value == nullptr || !IsText(value->value))
        {
            continue;
        }
        const FilterParameterOptionRecord* chosen = FindOption(definition, value->value.textValue);
        // A text that matches no option is left alone instead of being replaced, so ValidateValues
        // can still report it. Missing and non-text values are passed over in the same way.
        if (chosen == nullptr || OptionAvailable(*chosen, values))
        {
            continue;
        }
        const FilterParameterOptionRecord* replacement = nullptr;
        for (const FilterParameterOptionRecord& option : definition.options)
        {
            // Catalog order decides the replacement, not closeness to the old choice. With
            // blur_algorithm "2" and blur_type "4", option 4 is ruled out and the first available
            // option, "1", takes its place.
            if (OptionAvailable(option, values))
            {
                replacement = &option;
                break;
            }
        }
        if (replacement == nullptr)
        {
            return Fail(facts, CoreErrorCode::InvalidState,
                        L"Core filter enum parameter has no available option for the current native filter "
                        L"configuration.",
                        definition.id);
        }
        // Only the value's content changes and the vector keeps its size, so the pointer found
        // above remains valid. The replacement text comes from the row, not from the values being
        // edited.
        value->value = SettingValue::Text(replacement->value);
    }
    return CoreOk();
}

} // namespace FilterCatalogDetail

FilterCatalogSnapshot CoreFilterCatalog()
{
    return FilterProviderRegistry::Instance().Catalog();
}

std::shared_ptr<const FilterCatalogRecord> FindCoreFilter(std::wstring_view kind)
{
    return FilterProviderRegistry::Instance().Find(kind);
}

CoreResult ValidateFilterNodeAdmission(FilterNodeOwnerKind ownerKind, std::wstring_view kind)
{
    // The shared pointer keeps the row alive for the whole check, while the detail function sees
    // only the raw pointer. A null row needs no test here because the detail functions turn it
    // into a failure; the three functions below rely on the same arrangement.
    const std::shared_ptr<const FilterCatalogRecord> row = FindCoreFilter(kind);
    return FilterCatalogDetail::ValidateAdmission(ownerKind, row.get(), kind);
}

CoreResult BuildDefaultFilterParameterValues(std::wstring_view kind, Values& values)
{
    const std::shared_ptr<const FilterCatalogRecord> row = FindCoreFilter(kind);
    return FilterCatalogDetail::BuildDefaultValues(row.get(), kind, values);
}

CoreResult ValidateFilterParameterValues(std::wstring_view kind, const Values& values)
{
    const std::shared_ptr<const FilterCatalogRecord> row = FindCoreFilter(kind);
    return FilterCatalogDetail::ValidateValues(row.get(), kind, values);
}

CoreResult NormalizeFilterParameterValues(std::wstring_view kind, Values& values)
{
    const std::shared_ptr<const FilterCatalogRecord> row = FindCoreFilter(kind);
    return FilterCatalogDetail::NormalizeValues(row.get(), kind, values);
}

} // namespace Orvex::Native::Core
