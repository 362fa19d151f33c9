/*
 * Checks how JSON text becomes typed trigger command parameters and which texts are refused. One
 * test parses accepted input and compares the resulting list as one string built by Describe; the
 * other parses refused input and compares the code and the message. Both give the parser a fresh
 * list for each case, so no case can pass on records left by an earlier one.
 */
#include "runtime/session/triggers/TriggerParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;

// Joins key, kind number and value, so a single comparison covers order, type and content: an
// integer -3 under "c" becomes "c=3:-3;".
std::wstring Describe(const std::vector<Core::TriggerCommandParameterRecord>& parameters)
{
    std::wstring text;
    for (const Core::TriggerCommandParameterRecord& parameter : parameters)
    {
        const Core::SettingValue& value = parameter.value;
        text += parameter.parameter_key + L"=" + std::to_wstring(static_cast<int>(value.kind)) + L":";
        // The kind is compared as a plain number because the trigger parameter kinds are constants
        // of their own, not enumerators of the value's kind type.
        switch (static_cast<std::uint32_t>(value.kind))
        {
        case Runtime::kTriggerParameterBooleanKind:
            text += value.booleanValue ? L"true" : L"false";
            break;
        case Runtime::kTriggerParameterIntegerKind:
            text += std::to_wstring(value.int64Value);
            break;
        case Runtime::kTriggerParameterDoubleKind:
            // A fixed spelling avoids the six decimals of std::to_wstring, and 0.5 is exact in
            // binary, so the equality holds.
            text += value.doubleValue == 0.5 ? L"0.5" : L"other";
            break;
        default:
            // Text, lists and null end here. A list shows its JSON text and a null shows nothing
            // after the colon.
            text += value.textValue;
            break;
        }
        text += L";";
    }
    return text;
}

TEST(ParseTriggerCommandParametersJson, ReadsAFlatObjectInKeyOrder)
{
    struct Case
    {
        const char16_t* json;
        const wchar_t* parameters;
    };
    // A null pointer, blank text and an empty object all succeed with no parameters. Keys given as
    // b, a, c come back as a, b, c, and " k " comes back trimmed.
    const Case cases[] = {
        {nullptr, L""},
        {u"", L""},
        {u"  \t\n ", L""},
        {u" {} ", L""},
        {u"{ \n }", L""},
        {u"{\"b\":true,\"a\":\"x\",\"c\":-3}", L"a=1:x;b=2:true;c=3:-3;"},
        {u"{\" k \":0.5,\"n\":null}", L"k=4:0.5;n=1:;"},
        {u"{\"list\":[\"a\",\"b\"]}", L"list=5:[\"a\",\"b\"];"},
    };
    for (const Case& c : cases)
    {
        std::vector<Core::TriggerCommandParameterRecord> parameters;
        const Runtime::RuntimeResult result = Runtime::ParseTriggerCommandParametersJson(c.json, parameters);
        EXPECT_TRUE(result.Succeeded()) << result.message;
        EXPECT_EQ(Describe(parameters), c.parameters);
    }
}

TEST(ParseTriggerCommandParametersJson, RefusesAnythingButFlatValues)
{
    struct Case
    {
        const char16_t* json;
        const wchar_t* message;
    };
    // The keys "a" and " a" differ in the JSON text and collide once trimmed. A list fails as soon
    // as one element, here the 1 after "x", is not text.
    const Case cases[] = {
        {u"{\"a\":", L"Trigger command parameters must be a flat JSON object."},
        {u"[1]", L"Trigger command parameters must be a flat JSON object."},
        {u"{\"\":1}", L"Trigger command parameter keys cannot be empty."},
        {u"{\" \":1}", L"Trigger command parameter keys cannot be empty."},
        {u"{\"a\":1,\" a\":2}", L"Trigger command parameter keys must be unique after trimming."},
        {u"{\"a\":{\"b\":1}}",
         L"Trigger command parameters must be text, lists of text, booleans, numbers or null values."},
        {u"{\"a\":[\"x\",1]}", L"Trigger command lists must contain only text values."},
    };
    for (const Case& c : cases)
    {
        std::vector<Core::TriggerCommandParameterRecord> parameters;
        const Runtime::RuntimeResult result = Runtime::ParseTriggerCommandParametersJson(c.json, parameters);
        // The code is the same for all these refusals, so the message is what tells the faults
        // apart.
        EXPECT_EQ(result.code, Runtime::RuntimeCode::InvalidArgument);
        EXPECT_EQ(result.message, c.message);
    }
}

} // namespace
