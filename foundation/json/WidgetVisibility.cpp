/*
 * Decodes a JSON object of names to booleans into a map by converting the wide text to UTF-8,
 * parsing it, and accepting either all members or none.
 */
#include "foundation/json/WidgetVisibility.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <utility>

namespace Orvex::Native::Core
{

namespace
{

constexpr std::size_t kMaxVisibilityTextUnits = 0x8000;
constexpr std::size_t kMaxVisibilityMembers = 512;
constexpr std::size_t kMaxVisibilityNameBytes = 256;

} // namespace

bool DecodeWidgetVisibility(std::wstring_view text, std::map<std::wstring, bool>& visibility)
{
    visibility.clear();
    if (text.empty())
    {
        return true;
    }
    if (text.size() > kMaxVisibilityTextUnits)
    {
        return false;
    }
    std::string utf8;
    utf8.reserve(text.size());
    for (const wchar_t unit : text)
    {
        if (!Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), utf8))
        {
            return false;
        }
    }
    Security::JsonValue document;
    std::wstring error;
    if (!Security::ParseJson(utf8, document, error, Security::kDefaultJsonMaxBytes))
    {
        return false;
    }
    const Security::JsonObject* members = document.ObjectValue();
    if (members == nullptr || members->size() > kMaxVisibilityMembers)
    {
        return false;
    }
    // Members gather in a local map, so a bad third member cannot leave the first two in the
    // caller's map.
    std::map<std::wstring, bool> decoded;
    for (const auto& [name, value] : *members)
    {
        std::wstring wideName;
        const bool* flag = value.Boolean();
        // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each make
        // 300 and fail. A value that is not a boolean fails the whole text.
        if (name.empty() || name.size() > kMaxVisibilityNameBytes || !Text::TryUtf8ToWide(name, wideName) ||
            flag == nullptr)
        {
            return false;
        }
        decoded.emplace(std::move(wideName), *flag);
    }
    visibility = std::move(decoded);
    return true;
}

} // namespace Orvex::Native::Core
