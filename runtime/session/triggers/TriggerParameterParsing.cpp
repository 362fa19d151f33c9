/*
 * Turns the text of a JSON object into typed command parameter records, one for each key. The text
 * is trimmed, converted to UTF-8 and parsed, and each value's JSON type then selects the record's
 * kind and the field that holds it. The output list is cleared first and filled as keys are read,
 * so after a refusal it can hold the parameters that came before the fault; use it only on
 * success.
 */
#include "runtime/session/triggers/TriggerParameters.h"

#include "foundation/format/TextFormattingDetail.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <set>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult Refused(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Sets the key and kind only; the caller fills the value field that belongs to the kind.
Core::TriggerCommandParameterRecord Parameter(std::wstring key, std::uint32_t kind)
{
    Core::TriggerCommandParameterRecord parameter;
    parameter.parameter_key = std::move(key);
    parameter.value.kind = static_cast<Core::SettingValueKind>(kind);
    return parameter;
}

} // namespace

RuntimeResult ParseTriggerCommandParametersJson(const char16_t* json,
                                                std::vector<Core::TriggerCommandParameterRecord>& out)
{
    namespace Security = Core::Security;
    out.clear();
    std::wstring wide;
    // A null pointer skips the conversion and leaves the text empty, which counts as no parameters
    // below.
    if (json != nullptr && !Core::Text::TryUtf16ToWide(std::u16string_view(json), wide))
    {
        return Refused(L"native.b599a61876c06580");
    }
    const std::wstring_view text = Core::Text::Formatting::Trim(wide);
    // Blank text and "{}" succeed with an empty list without parsing. A form such as "{ }" goes
    // through the parser and ends with the same result.
    if (text.empty() || text == L"{}")
    {
        return RuntimeOk();
    }
    std::string utf8;
    Security::JsonValue root;
    std::wstring error;
    if (!Core::Text::TryWideToUtf8(text, utf8) ||
        !Security::ParseJson(utf8, root, error, Security::kDefaultJsonMaxBytes))
    {
        return Refused(L"native.b599a61876c06580");
    }
    // The root must be an object, so valid JSON such as [1] or 5 is refused here.
    const Security::JsonObject* object = root.ObjectValue();
    if (object == nullptr)
    {
        return Refused(L"native.RuntimeAbi.ccaa17fb275a");
    }
    // Holds the keys after trimming, so "a" and " a " count as duplicates although the JSON names
    // differ.
    std::set<std::wstring> keys;
    for (const auto& [name, value] : *object)
    {
        std::wstring rawKey;
        if (!Core::Text::TryUtf8ToWide(name, rawKey))
        {
            return Refused(L"native.bf44f106390526f1");
        }
        std::wstring key(Core::Text::Formatting::Trim(rawKey));
        if (key.empty())
        {
            return Refused(L"native.ea7db1cc360d32fa");
        }
        // The set takes its own copy, which leaves the key free to be moved into the record below.
        if (!keys.insert(key).second)
        {
            return Refused(L"native.e5f1c7008da3a65c");
        }
        switch (value.Kind())
        {
        // Each case reads just the accessor that matches the kind, which is why the pointers are
        // dereferenced without a test.
        case Security::JsonType::String:
        {
            Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), kTriggerParameterTextKind);
            if (!Core::Text::TryUtf8ToWide(*value.String(), parameter.value.textValue))
            {
                return Refused(L"native.e72538c3d4100af8");
            }
            out.push_back(std::move(parameter));
            break;
        }
        case Security::JsonType::Boolean:
        {
            Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), kTriggerParameterBooleanKind);
            parameter.value.booleanValue = *value.Boolean();
            out.push_back(std::move(parameter));
            break;
        }
        // Integers have their own kind and keep full 64-bit precision, which a double would lose
        // for large values.
        case Security::JsonType::Integer:
        {
            Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), kTriggerParameterIntegerKind);
            parameter.value.int64Value = *value.Integer();
            out.push_back(std::move(parameter));
            break;
        }
        case Security::JsonType::Number:
        {
            // Infinity and NaN have no JSON form, so they are stopped before they can be stored.
            if (!std::isfinite(*value.Number()))
            {
                return Refused(L"native.434d392544d8ed74");
            }
            Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), kTriggerParameterDoubleKind);
            parameter.value.doubleValue = *value.Number();
            out.push_back(std::move(parameter));
            break;
        }
        case Security::JsonType::Array:
        {
            std::string list;
            std::wstring wideList;
            // A list is stored as JSON text, for example ["a","b"], under the JSON kind.
            // ParameterFault looks only at the text kind, so it does not take the list for an id.
            if (!Security::TrySerializeJsonStringArray(*value.ArrayValue(), list) ||
                !Core::Text::TryUtf8ToWide(list, wideList))
            {
                return Refused(
                    L"automation.parameters.triggerList.invalid.RuntimeAbi.ParseTriggerCommandParametersJson");
            }
            Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), kTriggerParameterJsonKind);
            parameter.value.textValue = std::move(wideList);
            out.push_back(std::move(parameter));
            break;
        }
        case Security::JsonType::Null:
            // Null keeps its key as a text parameter with no value assigned, so the parameter is
            // still present in the list.
            out.push_back(Parameter(std::move(key), kTriggerParameterTextKind));
            break;
        default:
            // Values of any other type, such as a nested object, are refused.
            return Refused(L"native.0380457649baad8c");
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
