/*
 * Builds tagged values and compares them. Each factory starts from a default-initialized value,
 * sets the kind and then the one payload that kind uses, and Equals reads back just that payload.
 * Text and SecretReference share `textValue`, so the kind alone tells them apart.
 */
#include "foundation/core/SettingValue.h"

#include <utility>

namespace Orvex::Native::Core
{
SettingValue SettingValue::Boolean(bool value)
{
    SettingValue result;
    result.kind = SettingValueKind::Boolean;
    result.booleanValue = value;
    return result;
}

SettingValue SettingValue::Int64(std::int64_t value)
{
    SettingValue result;
    result.kind = SettingValueKind::Int64;
    result.int64Value = value;
    return result;
}

SettingValue SettingValue::Double(double value)
{
    SettingValue result;
    result.kind = SettingValueKind::Double;
    result.doubleValue = value;
    return result;
}

SettingValue SettingValue::Text(std::wstring value)
{
    SettingValue result;
    result.kind = SettingValueKind::Text;
    result.textValue = std::move(value);
    return result;
}

SettingValue SettingValue::SecretReference(std::wstring secretId)
{
    SettingValue result;
    result.kind = SettingValueKind::SecretReference;
    result.textValue = std::move(secretId);
    return result;
}

bool SettingValue::Equals(const SettingValue& other) const noexcept
{
    // Compared first, so a text and a secret reference with the same characters differ, as do
    // Int64 1 and Double 1.0.
    if (kind != other.kind)
    {
        return false;
    }
    switch (kind)
    {
    case SettingValueKind::Boolean:
        return booleanValue == other.booleanValue;
    case SettingValueKind::Int64:
        return int64Value == other.int64Value;
    case SettingValueKind::Double:
        return doubleValue == other.doubleValue;
    case SettingValueKind::Text:
    case SettingValueKind::SecretReference:
        return textValue == other.textValue;
    }
    // Reached when both kinds hold the same number outside the enumeration; such a value is
    // unequal even to itself.
    return false;
}

} // namespace Orvex::Native::Core
