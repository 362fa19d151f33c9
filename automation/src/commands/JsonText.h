#pragma once

// Compact JSON text of parsed values: the parameter objects that commands hand on, and
// the one walk over a value that every such writer shares.

#include "foundation/json/Json.h"
#include "foundation/json/JsonWriter.h"

#include <functional>
#include <string>

namespace Orvex::Native::Automation
{

// How a writer puts a real into the text.
using JsonRealWriter = std::function<void(double, Core::Security::JsonWriter&)>;

// Objects, arrays, strings, integers, Booleans and null as they are; reals through
// the writer given.
void WriteJsonValue(const Core::Security::JsonValue& value, Core::Security::JsonWriter& writer,
                    const JsonRealWriter& real);

// The object as compact JSON, reals in their shortest form; throws
// std::invalid_argument("Shortcut text is invalid.") when the text is no valid UTF-8.
std::wstring EncodeLocalControlParameterObject(const Core::Security::JsonValue::Object& object);

} // namespace Orvex::Native::Automation
