/*
 * Converts between wide text and UTF-8, reads typed members out of parsed JSON objects, and writes
 * a parsed tree back as compact JSON. The converters throw on bad input instead of returning a
 * status, and Quote and Text pass that exception on, so a caller that reports result codes has to
 * catch it. The member readers treat an absent member and one of another type alike: both give the
 * default.
 */
#include "browser-common/OBrowserText.h"

#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Core::OBrowser
{

std::string Utf8(std::wstring_view text)
{
    std::string out;
    if (!Core::Text::TryWideToUtf8(text, out))
    {
        throw std::invalid_argument("Invalid text");
    }
    return out;
}

std::wstring Wide(std::string_view utf8)
{
    std::wstring out;
    if (!Core::Text::TryUtf8ToWide(utf8, out))
    {
        throw std::invalid_argument("Invalid text");
    }
    return out;
}

std::string Quote(std::wstring_view text)
{
    return "\"" + Security::EscapeJsonString(Utf8(text)) + "\"";
}

std::wstring Text(const Security::JsonValue* object, std::string_view name)
{
    const std::string* value = Security::JsonString(Security::JsonFind(object, name));
    return value != nullptr ? Wide(*value) : std::wstring();
}

std::int64_t Integer(const Security::JsonValue* object, std::string_view name, std::int64_t fallback)
{
    const std::int64_t* value = Security::JsonInteger(Security::JsonFind(object, name));
    return value != nullptr ? *value : fallback;
}

bool Boolean(const Security::JsonValue* object, std::string_view name)
{
    const bool* value = Security::JsonBoolean(Security::JsonFind(object, name));
    return value != nullptr && *value;
}

// Tries one kind after the other and calls itself for array elements and object members, so the
// call depth follows the nesting of the value.
std::string Json(const Security::JsonValue& value)
{
    if (const std::string* text = value.String())
    {
        return "\"" + Security::EscapeJsonString(*text) + "\"";
    }
    if (const std::int64_t* integer = value.Integer())
    {
        // The longest value, a minus sign and 19 digits, takes 20 characters, so the conversion
        // cannot run out of room and its error code is not looked at.
        char digits[24];
        return std::string(digits, std::to_chars(digits, digits + sizeof(digits), *integer).ptr);
    }
    if (const bool* boolean = value.Boolean())
    {
        return *boolean ? "true" : "false";
    }
    if (const double* number = value.Number())
    {
        // JSON has no spelling for infinity or NaN.
        if (!std::isfinite(*number))
        {
            return "null";
        }
        // Fixed notation of the largest double needs 309 digits before the point; with sign, point
        // and six decimals that is 317 characters. 1.5 becomes 1.500000.
        char digits[400];
        const auto end = std::to_chars(digits, digits + sizeof(digits), *number, std::chars_format::fixed, 6).ptr;
        return std::string(digits, end);
    }
    if (const auto* array = value.ArrayValue())
    {
        std::string out = "[";
        for (std::size_t i = 0; i < array->size(); ++i)
        {
            out += (i == 0 ? "" : ",") + Json((*array)[i]);
        }
        return out + "]";
    }
    if (const auto* object = value.ObjectValue())
    {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, member] : *object)
        {
            out += (first ? "\"" : ",\"") + Security::EscapeJsonString(key) + "\":" + Json(member);
            first = false;
        }
        return out + "}";
    }
    return "null";
}

std::wstring Trim(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
    {
        ++begin;
    }
    // Stopping at begin keeps a text of blanks alone from running below zero; it comes out empty.
    while (end > begin && blank(text[end - 1]))
    {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}

} // namespace Orvex::Native::Core::OBrowser
