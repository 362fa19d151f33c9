/*
 * Turns parsed JSON values back into text by walking them recursively.
 * EncodeLocalControlParameterObject opens a writer on a local string, passes each member to
 * WriteJsonValue and widens the finished text. The walk itself holds no output, so the writer
 * passed in decides where the text goes.
 */
#include "automation/src/commands/JsonText.h"

#include "foundation/text/TextEncoding.h"

#include <stdexcept>

namespace Orvex::Native::Automation
{

// Each accessor is tested as a pointer, and the first that is not null picks the branch; null is
// written when none matches. Integers are tested before reals, so they never pass through the
// callback.
void WriteJsonValue(const Core::Security::JsonValue& value, Core::Security::JsonWriter& writer,
                    const JsonRealWriter& real)
{
    if (const Core::Security::JsonValue::Object* object = value.ObjectValue())
    {
        writer.BeginObject();
        for (const auto& [name, member] : *object)
        {
            writer.Key(name);
            WriteJsonValue(member, writer, real);
        }
        writer.EndObject();
    }
    else if (const Core::Security::JsonValue::Array* array = value.ArrayValue())
    {
        writer.BeginArray();
        for (const Core::Security::JsonValue& element : *array)
        {
            WriteJsonValue(element, writer, real);
        }
        writer.EndArray();
    }
    else if (const std::string* text = value.String())
    {
        writer.String(*text);
    }
    else if (const std::int64_t* integer = value.Integer())
    {
        writer.Integer(*integer);
    }
    else if (const double* number = value.Number())
    {
        real(*number, writer);
    }
    else if (const bool* flag = value.Boolean())
    {
        writer.Boolean(*flag);
    }
    else
    {
        writer.Null();
    }
}

std::wstring EncodeLocalControlParameterObject(const Core::Security::JsonValue::Object& object)
{
    std::string text;
    Core::Security::JsonWriter writer(text);
    writer.BeginObject();
    // Repeats the object branch of WriteJsonValue because the parameter is a bare Object, not a
    // JsonValue that could be passed in whole.
    for (const auto& [name, member] : object)
    {
        writer.Key(name);
        WriteJsonValue(member, writer, [](double number, Core::Security::JsonWriter& out) { out.Number(number); });
    }
    writer.EndObject();
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(text, wide))
    {
        throw std::invalid_argument("Shortcut text is invalid.");
    }
    return wide;
}

} // namespace Orvex::Native::Automation
