/*
 * Writes a source's stored property overrides into a template document snapshot. Each family is
 * walked by its count, and for each index the entry's settings are read, the target is found by id
 * and its property by number, and the value is stored. Elements are handled before effects, and
 * the first refused entry ends the run. Changes are made in place, with no rollback. The optional
 * fault is shared by all steps: it is reset at the start and set where an entry is refused.
 */
#include "runtime/motion/assets/MotionTemplateOverrides.h"

#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// Bounds the loop over a family, so a damaged count cannot make it run for an enormous number of
// entries.
constexpr std::uint64_t kLargestOverrideCount = 8192;

// Records the reason if the caller asked for one and returns the one shared error, so the message
// is the same for each reason and only `fault` tells them apart.
MotionResult Invalid(MotionTemplateOverrideFault* fault,
                     MotionTemplateOverrideFault reason = MotionTemplateOverrideFault::Malformed)
{
    if (fault != nullptr)
        *fault = reason;
    return MotionFailure(MotionErrorCode::InvalidArgument, L"Platform Chat template settings are invalid.");
}

// The first setting of the key; later duplicates are never seen.
const Core::SourceSettingRecord* FindSetting(const std::vector<Core::SourceSettingRecord>& settings,
                                             const std::wstring& key)
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

// A missing setting and one of another kind both read as 0. Callers depend on this: a count of 0
// means no entries, and a property key of 0 is refused by their test for values below 1.
std::int64_t IntegerSetting(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& key)
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Int64 ? setting->value.int64Value : 0;
}

// Missing or non-text settings read as empty text, so the callers cannot tell them from a value
// that was stored empty.
std::wstring TextSetting(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& key)
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Text ? setting->value.textValue
                                                                                     : std::wstring();
}

// Stores the value first and checks it afterwards, so a refused width or brand colour is already
// in the document when the failure returns.
MotionResult ApplyElementOverride(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& prefix,
                                  MotionTemplateDocumentSnapshot& document, MotionTemplateOverrideFault* fault)
{
    const std::wstring nodeId = TrimWhitespace(TextSetting(settings, prefix + L"nodeId"));
    const std::int64_t key = IntegerSetting(settings, prefix + L"key");
    const std::wstring value = TextSetting(settings, prefix + L"value");
    const auto node = std::find_if(document.Nodes.begin(), document.Nodes.end(),
                                   [&](const auto& candidate) { return candidate.Id == nodeId; });
    if (node == document.Nodes.end() || key < 1)
        return Invalid(fault);
    const auto property =
        std::find_if(node->Properties.begin(), node->Properties.end(),
                     [&](const auto& candidate)
                     { return static_cast<std::uint32_t>(candidate.Key) == static_cast<std::uint32_t>(key); });
    if (property == node->Properties.end())
        return Invalid(fault);
    // The kind comes from the property already in the document, not from the setting; an override
    // can change a value but not its type or add a property. Any other kind takes the text as it
    // is, even when empty.
    if (property->ValueKind == kMotionElementValueBoolean)
    {
        const std::optional<bool> flag = ParseElementPropertyBool(value);
        if (!flag)
            return Invalid(fault);
        property->Boolean = *flag;
    }
    else if (property->ValueKind == kMotionElementValueNumber)
    {
        const std::optional<double> number = ParseWholeFiniteNumber(value);
        if (!number)
            return Invalid(fault);
        property->Number = *number;
    }
    else
    {
        property->Text = value;
    }
    const auto propertyKey = property->Key;
    // Reads the number stored just above, so a width of "0" or "-5" parses well and is still
    // refused, with its own reason.
    if ((propertyKey == MotionTemplateElementPropertyKey::Width ||
         propertyKey == MotionTemplateElementPropertyKey::Height) &&
        property->Number <= 0.0)
        return Invalid(fault, MotionTemplateOverrideFault::Dimensions);
    // Applies to properties that select a brand colour for another property; for the rest the
    // target is None and the text is not examined.
    if (MotionTemplateElementBrandColorTarget(propertyKey) != MotionTemplateElementPropertyKey::None &&
        !MotionTemplateBrandColorSelectionIsValid(property->Text))
        return Invalid(fault, MotionTemplateOverrideFault::BrandColor);
    // The node holds its position, size and rotation in fields of its own besides the property
    // list. Both must agree after an override, so a numeric value is copied there too; other
    // properties have no such field and fall through to the default.
    if (const std::optional<double> number = ParseWholeFiniteNumber(value))
    {
        switch (propertyKey)
        {
        case MotionTemplateElementPropertyKey::X:
            node->X = *number;
            break;
        case MotionTemplateElementPropertyKey::Y:
            node->Y = *number;
            break;
        case MotionTemplateElementPropertyKey::Width:
            node->Width = *number;
            break;
        case MotionTemplateElementPropertyKey::Height:
            node->Height = *number;
            break;
        case MotionTemplateElementPropertyKey::RotationZ:
            node->RotationDegrees = *number;
            break;
        default:
            break;
        }
    }
    return OkMotionResult();
}

MotionResult ApplyEffectOverride(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& prefix,
                                 MotionTemplateDocumentSnapshot& document, MotionTemplateOverrideFault* fault)
{
    const std::wstring effectId = TrimWhitespace(TextSetting(settings, prefix + L"effectId"));
    const std::int64_t key = IntegerSetting(settings, prefix + L"key");
    const auto effect = std::find_if(document.Effects.begin(), document.Effects.end(),
                                     [&](const auto& candidate) { return candidate.Id == effectId; });
    if (effect == document.Effects.end() || key < 1)
        return Invalid(fault);
    const auto property =
        std::find_if(effect->Properties.begin(), effect->Properties.end(),
                     [&](const auto& candidate)
                     { return static_cast<std::uint32_t>(candidate.Key) == static_cast<std::uint32_t>(key); });
    if (property == effect->Properties.end())
        return Invalid(fault);
    // Effect values are stored as text whatever the property is, with no parsing or range check. A
    // missing value setting therefore empties the property instead of failing.
    property->Text = TextSetting(settings, prefix + L"value");
    return OkMotionResult();
}

// Calls `apply` with the prefix of each entry in turn, such as "templateOverride.element.0.", up
// to the count. Entries before a failing one stay applied.
template <typename Apply>
MotionResult ApplyFamily(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& prefix,
                         MotionTemplateOverrideFault* fault, Apply apply)
{
    // The cast turns a negative count into a huge unsigned number, so the single comparison below
    // refuses it as well: -1 becomes 18446744073709551615. A missing count reads as 0 and succeeds
    // without applying anything.
    const auto count = static_cast<std::uint64_t>(IntegerSetting(settings, prefix + L"count"));
    if (count > kLargestOverrideCount)
        return Invalid(fault);
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const MotionResult applied = apply(prefix + std::to_wstring(index) + L".");
        if (applied.Failed())
            return applied;
    }
    return OkMotionResult();
}

} // namespace

MotionResult ApplyTemplateOverrides(const std::vector<Core::SourceSettingRecord>& settings,
                                    MotionTemplateDocumentSnapshot& document, MotionTemplateOverrideFault* fault)
{
    // Clears a reason left from an earlier call, so None after the call goes with success.
    if (fault != nullptr)
        *fault = MotionTemplateOverrideFault::None;
    const MotionResult elements = ApplyFamily(settings, L"templateOverride.element.", fault,
                                              [&](const std::wstring& prefix)
                                              { return ApplyElementOverride(settings, prefix, document, fault); });
    if (elements.Failed())
        return elements;
    return ApplyFamily(settings, L"templateOverride.effect.", fault,
                       [&](const std::wstring& prefix)
                       { return ApplyEffectOverride(settings, prefix, document, fault); });
}

} // namespace Orvex::Native::Motion::Sources
