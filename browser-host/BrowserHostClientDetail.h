#pragma once

#include "browser-common/OBrowserVault.h"
#include "foundation/json/Json.h"
#include "foundation/json/JsonWriter.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/TextEncoding.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Small helpers the host's session code shares between its files.
namespace Orvex::BrowserHost::Detail
{
namespace Json = ::Orvex::Native::Core::Security;

inline constexpr std::int64_t kEngineCallMilliseconds = 20000;

inline std::string Utf8(std::wstring_view text)
{
    std::string utf8;
    ::Orvex::Native::Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

// A JSON Boolean's text.
inline const char* Bool(bool value)
{
    return value ? "true" : "false";
}

inline std::string ObjectJson(const std::function<void(Json::JsonWriter&)>& members)
{
    std::string text;
    Json::JsonWriter writer(text);
    writer.BeginObject();
    members(writer);
    writer.EndObject();
    return text;
}

inline const std::string* StringMember(const Json::JsonValue* value, std::string_view name)
{
    return Json::JsonString(Json::JsonFind(value, name));
}

inline std::int64_t IntegerMember(const Json::JsonValue* value, std::string_view name, std::int64_t fallback)
{
    const std::int64_t* integer = Json::JsonInteger(Json::JsonFind(value, name));
    return integer != nullptr ? *integer : fallback;
}

inline double NumberMember(const Json::JsonValue* value, std::string_view name)
{
    const Json::JsonValue* member = Json::JsonFind(value, name);
    if (const double* number = Json::JsonNumber(member))
    {
        return *number;
    }
    if (const std::int64_t* integer = Json::JsonInteger(member))
    {
        return static_cast<double>(*integer);
    }
    return 0.0;
}

using ::Orvex::Native::Core::OBrowser::EraseJsonStrings;

// The engine's metrics override for a page zoom. The view keeps its size (the pictures
// stay at the view's size, drawn at the zoom) while the page lays out in the view's size
// over the zoom, as a browser's own zoom does.
inline std::string PageZoomOverrideJson(std::int32_t percent)
{
    return ObjectJson(
        [&](Json::JsonWriter& w)
        {
            w.Key("width").Integer(0).Key("height").Integer(0).Key("deviceScaleFactor").Number(0.0);
            w.Key("mobile").Boolean(false).Key("dontSetVisibleSize").Boolean(true).Key("scale").Number(percent / 100.0);
        });
}

// The first history entry the page may go back to: the one after the blank page a
// session starts from.
inline std::int64_t FirstHistoryIndex(const Json::JsonValue::Array& entries, std::int64_t blankEntryId)
{
    return !entries.empty() && blankEntryId >= 0 && IntegerMember(&entries.front(), "id", -1) == blankEntryId ? 1 : 0;
}

// Every byte outside the unreserved set of RFC 3986 as %XX, spaces included.
inline std::string PercentEncode(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_' || byte == '.' || byte == '~')
        {
            out.push_back(c);
        }
        else
        {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}


} // namespace Orvex::BrowserHost::Detail
