/*
 * Turns a filter descriptor handed over by a provider module into a catalog row with its own
 * strings and vectors, refusing malformed input with an exception. CopyFilterDescriptor checks the
 * top level, then copies the parameters one at a time through CopyParameter, which checks a
 * default once the options are in place. Checks that span several parameters, for color groups and
 * visibility conditions, run only after the whole list is built. The functions share no mutable
 * state, and a throw at any point discards the partly built row, so a caller gets a complete row
 * or none.
 */
#include "runtime/core/filters/ProviderFilterDescriptors.h"

#include "foundation/text/Ascii.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/filters/FilterVisibilityRules.h"
#include "runtime/core/filters/ProviderText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Core
{

namespace
{

// Smallest values accepted in the size fields of the three descriptor structures; a larger
// reported size passes.
constexpr std::uint32_t kDescriptorSize = 72;
constexpr std::uint32_t kParameterSize = 104;
constexpr std::uint32_t kOptionSize = 24;
constexpr std::uint32_t kOwnerKindMask = 0x7;
// 127 covers bits 0 to 6, so both color group flags below (bits 5 and 6) fall inside the accepted
// range, while 128 is refused.
constexpr std::uint32_t kMaxEditorFlags = 127;
constexpr std::uint32_t kColorGroupOfThree = 0x20;
constexpr std::uint32_t kColorGroupOfFour = 0x40;

[[noreturn]] void Refuse(const char* message)
{
    throw std::runtime_error(message);
}

bool IsMissingOrEmpty(const char16_t* text)
{
    return text == nullptr || text[0] == u'\0';
}

// Accepts # followed by exactly six or eight hex digits: "#FF8000" passes, while "#FFF" has length
// 4 and fails.
bool IsColorDefault(const std::wstring& text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != L'#')
    {
        return false;
    }
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        if (!Text::IsAsciiHexDigit(text[i]))
        {
            return false;
        }
    }
    return true;
}

// Needs the kind, default, range and options already filled in, because the rule depends on the
// kind. Kinds without a case of their own accept any default text.
void CheckDefault(const FilterParameterDefinitionRecord& record)
{
    switch (record.kind)
    {
    case FilterParameterKind::Number: {
        // An unbounded number needs only a readable default; a bounded one must also lie within
        // finite bounds, ends included. With bounds 0 and 10, the defaults 0 and 10 pass and 11 is
        // refused.
        double value = 0.0;
        if (!FilterCatalogDetail::TryReadNumberDefault(record.defaultValue, value))
        {
            Refuse("Native filter provider descriptor contains an invalid numeric default.");
        }
        // Written so that a NaN bound fails the check.
        if (record.hasRange && !(std::isfinite(record.minimum) && std::isfinite(record.maximum) &&
                                 record.minimum <= record.maximum && value >= record.minimum &&
                                 value <= record.maximum))
        {
            Refuse("Native filter provider descriptor contains an invalid numeric range.");
        }
        break;
    }
    case FilterParameterKind::Boolean:
        // The comparison is exact, so "True" and "1" are refused.
        if (record.defaultValue != L"true" && record.defaultValue != L"false")
        {
            Refuse("Native filter provider descriptor contains an invalid boolean default.");
        }
        break;
    case FilterParameterKind::Color:
        if (!IsColorDefault(record.defaultValue))
        {
            Refuse("Native filter provider descriptor contains an invalid color default.");
        }
        break;
    case FilterParameterKind::Enum: {
        if (record.options.empty())
        {
            Refuse("Native filter provider descriptor contains an enum parameter with no options.");
        }
        bool found = false;
        // The default has to equal an option's value; matching a label is not enough.
        for (const FilterParameterOptionRecord& option : record.options)
        {
            found = found || option.value == record.defaultValue;
        }
        if (!found)
        {
            Refuse("Native filter provider descriptor contains an enum default outside its options.");
        }
        break;
    }
    default:
        break;
    }
}

FilterParameterDefinitionRecord CopyParameter(const OrvexFilterProviderParameterDefinition& source)
{
    // Comes first, so that no other field is read from a structure reported as too small to hold
    // them all.
    if (source.size < kParameterSize)
    {
        Refuse("Native filter provider returned a short parameter descriptor.");
    }
    FilterParameterDefinitionRecord record;
    record.id = ProviderText::Read(source.id);
    record.label = ProviderText::Read(source.label);
    // Has to precede the cast below, so that the enumeration only receives numbers from Number to
    // Source.
    if (source.kind < static_cast<std::uint32_t>(FilterParameterKind::Number) ||
        source.kind > static_cast<std::uint32_t>(FilterParameterKind::Source))
    {
        Refuse("Native filter provider reported an unsupported parameter kind.");
    }
    record.kind = static_cast<FilterParameterKind>(source.kind);
    record.defaultValue = ProviderText::Read(source.defaultText);
    record.minimum = source.minimum;
    record.maximum = source.maximum;
    record.step = source.step;
    record.hasRange = source.bounded != 0;
    record.editorFlags = source.editorFlags;

    std::wstring controller = ProviderText::Read(source.visibleWhenParameter);
    std::wstring controllerValue = ProviderText::Read(source.visibleWhenValue);
    // Two texts make a condition with one accepted value, and two empty ones mean no condition.
    // Whether the controller exists is left to CheckConditions, since it may stand later in the
    // list.
    if (!controller.empty() && !controllerValue.empty())
    {
        record.conditions.push_back(FilterParameterConditionRecord{std::move(controller), {std::move(controllerValue)}});
    }
    else if (controller.empty() != controllerValue.empty())
    {
        Refuse("Native filter parameter visibility condition is incomplete.");
    }

    if (source.editorFlags > kMaxEditorFlags)
    {
        Refuse("Native filter provider returned unsupported editor flags.");
    }
    if (source.optionCount > 0 && source.options == nullptr)
    {
        Refuse("Native filter provider returned parameter options without storage.");
    }
    // The module's count is only a capacity hint: a count of 1,000,000 reserves room for 64, and
    // the vector grows from there as entries are read.
    record.options.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(source.optionCount, 64)));
    for (std::uint64_t i = 0; i < source.optionCount; ++i)
    {
        const OrvexFilterProviderParameterOption& option = source.options[i];
        if (option.size < kOptionSize)
        {
            Refuse("Native filter provider returned a short parameter option descriptor.");
        }
        if (IsMissingOrEmpty(option.id) || IsMissingOrEmpty(option.label))
        {
            Refuse("Native filter provider returned an unnamed parameter option.");
        }
        FilterParameterOptionRecord copy;
        copy.value = ProviderText::Read(option.id);
        copy.label = ProviderText::Read(option.label);
        record.options.push_back(std::move(copy));
    }
    // Read has turned a null id or label into empty text, so this test covers both cases.
    if (record.id.empty() || record.label.empty())
    {
        Refuse("Native filter provider descriptor contains an unnamed parameter.");
    }
    // Must follow the option loop, because an enum default is looked up in record.options.
    CheckDefault(record);
    return record;
}

// Walks the list in order. A flagged parameter opens a run of three or four consecutive channels,
// itself included, and each must be a bounded Number from exactly 0 to 1. A flag for four at index
// 2 claims indexes 2 to 5, so the list must then hold at least six parameters.
void CheckColorGroups(const std::vector<FilterParameterDefinitionRecord>& parameters)
{
    std::size_t index = 0;
    while (index < parameters.size())
    {
        const std::uint32_t flags = parameters[index].editorFlags;
        const bool three = (flags & kColorGroupOfThree) != 0;
        const bool four = (flags & kColorGroupOfFour) != 0;
        if (!three && !four)
        {
            ++index;
            continue;
        }
        const std::size_t members = four ? 4 : 3;
        // The loop keeps index below the size, so this unsigned subtraction cannot wrap.
        if ((three && four) || parameters.size() - index < members)
        {
            Refuse("Native filter color editor group is incomplete.");
        }
        for (std::size_t m = 0; m < members; ++m)
        {
            const FilterParameterDefinitionRecord& member = parameters[index + m];
            const bool channel = member.kind == FilterParameterKind::Number && member.hasRange &&
                                 member.minimum == 0.0 && member.maximum == 1.0;
            // Only the first member may carry a group flag; one on a later member would make two
            // groups overlap.
            const bool opensGroup = (member.editorFlags & (kColorGroupOfThree | kColorGroupOfFour)) != 0;
            if (!channel || (m > 0 && opensGroup))
            {
                Refuse("Native filter color editor channels are invalid.");
            }
        }
        index += members;
    }
}

// Skips self by address, so a parameter cannot control its own visibility. The returned pointer
// refers into the vector and holds only while that vector is left unchanged.
const FilterParameterDefinitionRecord* FindController(const std::vector<FilterParameterDefinitionRecord>& parameters,
                                                      const FilterParameterDefinitionRecord& self,
                                                      const std::wstring& id)
{
    for (const FilterParameterDefinitionRecord& candidate : parameters)
    {
        if (&candidate != &self && candidate.id == id)
        {
            return &candidate;
        }
    }
    return nullptr;
}

// Only Boolean and Enum parameters can act as controllers. Other kinds give false, as does an enum
// value missing from the options.
bool IsValidControllerValue(const FilterParameterDefinitionRecord& controller, const std::wstring& value)
{
    if (controller.kind == FilterParameterKind::Boolean)
    {
        return value == L"true" || value == L"false";
    }
    if (controller.kind == FilterParameterKind::Enum)
    {
        for (const FilterParameterOptionRecord& option : controller.options)
        {
            if (option.value == value)
            {
                return true;
            }
        }
    }
    return false;
}

// Runs on the finished list, so a controller may stand before or after the parameter it controls.
void CheckConditions(const std::vector<FilterParameterDefinitionRecord>& parameters)
{
    for (const FilterParameterDefinitionRecord& parameter : parameters)
    {
        for (const FilterParameterConditionRecord& condition : parameter.conditions)
        {
            const FilterParameterDefinitionRecord* controller =
                FindController(parameters, parameter, condition.parameterId);
            // The loop tests valid first, which stops it at the first bad value and keeps a null
            // controller from being dereferenced.
            bool valid = controller != nullptr && !condition.values.empty();
            for (std::size_t i = 0; valid && i < condition.values.size(); ++i)
            {
                valid = IsValidControllerValue(*controller, condition.values[i]);
            }
            if (!valid)
            {
                Refuse("Native filter parameter visibility controller is invalid.");
            }
        }
    }
}

} // namespace

FilterCatalogRecord CopyFilterDescriptor(const OrvexFilterProviderFilterDescriptor& descriptor,
                                         std::wstring_view providerId, std::wstring_view providerName,
                                         std::wstring_view providerVersion)
{
    if (descriptor.size < kDescriptorSize)
    {
        Refuse("Native filter provider returned a short filter descriptor.");
    }
    if (IsMissingOrEmpty(descriptor.id) || IsMissingOrEmpty(descriptor.displayName) ||
        IsMissingOrEmpty(descriptor.category))
    {
        Refuse("Native filter provider returned an unnamed filter descriptor.");
    }
    // Bits above the lowest three do not count as an owner: 8 is refused, while 9 passes because
    // of bit 0.
    if ((descriptor.ownerKinds & kOwnerKindMask) == 0)
    {
        Refuse("Native filter provider returned a filter descriptor without an owner.");
    }
    if (descriptor.parameterCount > 0 && descriptor.parameters == nullptr)
    {
        Refuse("Native filter provider returned filter parameters without storage.");
    }

    FilterCatalogRecord row;
    row.kind = ProviderText::Read(descriptor.id);
    row.name = ProviderText::Read(descriptor.displayName);
    row.category = ProviderText::Read(descriptor.category);
    // The description is not among the texts required above; a null one becomes empty.
    row.description = ProviderText::Read(descriptor.description);
    if (descriptor.domain != ORVEX_FILTER_PROVIDER_DOMAIN_VISUAL && descriptor.domain != ORVEX_FILTER_PROVIDER_DOMAIN_AUDIO)
    {
        Refuse("Native filter provider reported an unsupported processing domain.");
    }
    row.domain = static_cast<FilterProcessingDomain>(descriptor.domain);
    // The bits combine: ownerKinds 6 sets scene items and scenes but not sources.
    row.appliesToSources = (descriptor.ownerKinds & 1U) != 0;
    row.appliesToSceneItems = (descriptor.ownerKinds & 2U) != 0;
    row.appliesToScenes = (descriptor.ownerKinds & 4U) != 0;
    row.dependencyUnavailable = false;
    row.providerId = std::wstring(providerId);
    row.providerName = std::wstring(providerName);
    row.providerVersion = std::wstring(providerVersion);
    row.providerFlags = descriptor.flags;
    row.latencyFrames = descriptor.latencyFrames;

    row.parameters.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(descriptor.parameterCount, 256)));
    for (std::uint64_t i = 0; i < descriptor.parameterCount; ++i)
    {
        row.parameters.push_back(CopyParameter(descriptor.parameters[i]));
    }
    CheckColorGroups(row.parameters);
    // These rules run before CheckConditions, so the conditions present after this step have their
    // controllers and values checked too.
    if (row.providerId == kShaderEffectsProviderId)
    {
        ApplyOwnedFilterVisibilityRules(row);
    }
    CheckConditions(row.parameters);
    return row;
}

} // namespace Orvex::Native::Core
