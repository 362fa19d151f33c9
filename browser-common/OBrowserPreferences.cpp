/*
 * Turns the settings record into JSON text and back. The reader fills a local record, checks it
 * field by field and hands it over only at the end, so one bad field rejects the whole text. Some
 * members may be absent and keep their defaults, while others must be present. The writer puts out
 * the whole record without checking it, so a value out of range is noticed only when the text is
 * read again.
 */
#include "browser-common/OBrowserPreferences.h"

#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

// Accepts both forms a JSON number can take, so 800 and 800.5 are equally good as a width. The
// conversion from an integer is exact far beyond the ranges that ReadWindowPlacement allows.
std::optional<double> FiniteNumber(const Security::JsonValue* value)
{
    if (const double* number = Security::JsonNumber(value); number != nullptr && std::isfinite(*number))
    {
        return *number;
    }
    if (const std::int64_t* integer = Security::JsonInteger(value))
    {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

// Absent gives the fallback, an integer its value, anything else -1.
std::int64_t OptionalInteger(const Security::JsonValue& root, std::string_view name, std::int64_t fallback)
{
    const Security::JsonValue* member = root.Find(name);
    if (member == nullptr)
    {
        return fallback;
    }
    const std::int64_t* integer = member->Integer();
    // The value -1 lies outside the ranges the callers accept, so a wrong type is refused by their
    // range check. A captureWidth given as a string becomes -1, which is neither 0 nor within 1 to
    // 8192.
    return integer != nullptr ? *integer : -1;
}

// Absent keeps the value; present must be a boolean.
bool OptionalBoolean(const Security::JsonValue& root, std::string_view name, bool& value)
{
    const Security::JsonValue* member = root.Find(name);
    if (member == nullptr)
    {
        return true;
    }
    if (member->Boolean() == nullptr)
    {
        return false;
    }
    value = *member->Boolean();
    return true;
}

// Unlike OptionalBoolean, an absent member is a failure here. The value is left alone in that
// case.
bool RequiredBoolean(const Security::JsonValue& root, std::string_view name, bool& value)
{
    const bool* member = Security::JsonBoolean(root.Find(name));
    if (member == nullptr)
    {
        return false;
    }
    value = *member;
    return true;
}

void AppendFixed(std::string& out, double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, so the buffer cannot run out and the error code is not looked at.
    // The value must be finite, since JSON has no form for anything else.
    char digits[400];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 6).ptr);
}

void AppendInteger(std::string& out, std::int64_t value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters with its sign.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

bool ReadWindowPlacement(const Security::JsonValue& value, OBrowserWindowPlacement& placement)
{
    if (value.ObjectValue() == nullptr)
    {
        return false;
    }
    const bool* saved = Security::JsonBoolean(value.Find("saved"));
    const bool* maximized = Security::JsonBoolean(value.Find("maximized"));
    const auto left = FiniteNumber(value.Find("left"));
    const auto top = FiniteNumber(value.Find("top"));
    const auto width = FiniteNumber(value.Find("width"));
    const auto height = FiniteNumber(value.Find("height"));
    // Left and top may be negative, as for a window on a screen left of the main one: left -1200
    // with width 800 passes, while a width of 159.5 fails. The ranges apply even when saved is
    // false.
    if (saved == nullptr || maximized == nullptr || !left || !top || !width || !height || std::fabs(*left) > 100000 ||
        std::fabs(*top) > 100000 || *width < 160 || *width > 32768 || *height < 160 || *height > 32768)
    {
        return false;
    }
    placement = {*saved, *maximized, *left, *top, *width, *height};
    return true;
}

CoreResult ReadPreferences(std::wstring_view text, OBrowserPreferences& preferences)
{
    const auto invalid = []
    { return Localization::Failure(CoreErrorCode::InvalidArgument, L"oBrowser.preferences.invalid"); };
    // Counts wide characters before the conversion to UTF-8; the parser then applies its own limit
    // in bytes.
    if (text.size() > kMaxPreferencesTextLength)
    {
        return invalid();
    }
    Security::JsonValue root;
    std::wstring error;
    if (!Security::ParseJson(Utf8(text), root, error, kMaxStateDocumentBytes) || root.ObjectValue() == nullptr)
    {
        return invalid();
    }
    OBrowserPreferences read;
    read.searchEngine = Text(&root, "searchEngine");
    read.newTabUrl = Trim(Text(&root, "newTabUrl"));
    read.defaultZoomPercent = OptionalInteger(root, "defaultZoomPercent", 100);
    if (read.defaultZoomPercent < 25 || read.defaultZoomPercent > 500)
    {
        return invalid();
    }
    // An absent window keeps the default placement, but a present one must be complete.
    if (const Security::JsonValue* window = root.Find("window");
        window != nullptr && !ReadWindowPlacement(*window, read.window))
    {
        return invalid();
    }
    read.downloadDirectory = Trim(Text(&root, "downloadDirectory"));
    if (!OptionalBoolean(root, "useCollectionAssetsFolder", read.useCollectionAssetsFolder))
    {
        return invalid();
    }
    // The member may be absent, but if it is there it must be a string.
    if (const Security::JsonValue* folder = root.Find("downloadDirectory");
        folder != nullptr && folder->String() == nullptr)
    {
        return invalid();
    }
    if (read.downloadDirectory.size() > 4096)
    {
        return invalid();
    }
    if (!read.downloadDirectory.empty())
    {
        // The length of 3 is given because a plain literal would end at its null character and
        // leave that one out of the search. The path must start at a root: /home/a passes,
        // Downloads does not.
        if (read.downloadDirectory.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring::npos ||
            !std::filesystem::path(Utf8(read.downloadDirectory)).has_root_directory())
        {
            return invalid();
        }
    }
    if (!OptionalBoolean(root, "recordPageAudio", read.recordPageAudio))
    {
        return invalid();
    }
    if (const Security::JsonValue* ratio = root.Find("captureAspectRatio"))
    {
        if (ratio->String() == nullptr)
        {
            return invalid();
        }
        read.captureAspectRatio = Wide(*ratio->String());
    }
    read.captureWidth = OptionalInteger(root, "captureWidth", 0);
    read.captureHeight = OptionalInteger(root, "captureHeight", 0);
    const std::wstring_view ratio = read.captureAspectRatio;
    if (ratio != L"Custom" && ratio != L"16:9" && ratio != L"9:16" && ratio != L"6:19" && ratio != L"1:1")
    {
        return invalid();
    }
    // The size is given whole or not at all: 0 by 0 and 1920 by 1080 pass, 1920 by 0 fails.
    const bool noSize = read.captureWidth == 0 && read.captureHeight == 0;
    const bool fixedSize =
        read.captureWidth >= 1 && read.captureWidth <= 8192 && read.captureHeight >= 1 && read.captureHeight <= 8192;
    if (!noSize && !fixedSize)
    {
        return invalid();
    }
    // The first four must be present, so a document without restoreTabs is refused; one without
    // savePasswords keeps the default. The chain stops at the first failure, which may leave the
    // local record half filled but never the caller's.
    if (!RequiredBoolean(root, "historySuggestions", read.historySuggestions) ||
        !RequiredBoolean(root, "searchSuggestions", read.searchSuggestions) ||
        !RequiredBoolean(root, "restoreTabs", read.restoreTabs) ||
        !RequiredBoolean(root, "showBookmarksBar", read.showBookmarksBar) ||
        !OptionalBoolean(root, "autoDenyNotifications", read.autoDenyNotifications) ||
        !OptionalBoolean(root, "savePasswords", read.savePasswords) ||
        !OptionalBoolean(root, "autofillPasswords", read.autofillPasswords) ||
        !OptionalBoolean(root, "importOffered", read.importOffered))
    {
        return invalid();
    }
    // The name must match exactly, so Google with a capital letter is refused. The view points
    // into the local record and must not be used after the move below.
    const std::wstring_view engine = read.searchEngine;
    if ((engine != L"google" && engine != L"bing" && engine != L"duckduckgo") ||
        (read.newTabUrl != L"about:blank" && !IsWebUrl(read.newTabUrl)))
    {
        return invalid();
    }
    preferences = std::move(read);
    return CoreResult{};
}

// Builds the document in UTF-8 and widens it at the end. Text values go through Quote; numbers and
// booleans are written bare.
std::wstring WritePreferences(const OBrowserPreferences& p)
{
    std::string out = "{\"window\":{\"saved\":";
    out += Flag(p.window.saved);
    out += ",\"maximized\":";
    out += Flag(p.window.maximized);
    // Each name brings its own leading comma, so the loop needs no separator logic. A width of
    // 1180 is written as 1180.000000.
    const std::pair<const char*, double> geometry[] = {{",\"left\":", p.window.left},
                                                       {",\"top\":", p.window.top},
                                                       {",\"width\":", p.window.width},
                                                       {",\"height\":", p.window.height}};
    for (const auto& [name, value] : geometry)
    {
        out += name;
        AppendFixed(out, value);
    }
    out += "},\"searchEngine\":" + Quote(p.searchEngine);
    out += ",\"newTabUrl\":" + Quote(p.newTabUrl);
    const std::pair<const char*, bool> switches[] = {{",\"historySuggestions\":", p.historySuggestions},
                                                     {",\"searchSuggestions\":", p.searchSuggestions},
                                                     {",\"restoreTabs\":", p.restoreTabs},
                                                     {",\"showBookmarksBar\":", p.showBookmarksBar},
                                                     {",\"autoDenyNotifications\":", p.autoDenyNotifications},
                                                     {",\"savePasswords\":", p.savePasswords},
                                                     {",\"autofillPasswords\":", p.autofillPasswords},
                                                     {",\"importOffered\":", p.importOffered}};
    for (const auto& [name, value] : switches)
    {
        out += name;
        out += Flag(value);
    }
    out += ",\"downloadDirectory\":" + Quote(p.downloadDirectory);
    out += ",\"useCollectionAssetsFolder\":";
    out += Flag(p.useCollectionAssetsFolder);
    out += ",\"recordPageAudio\":";
    out += Flag(p.recordPageAudio);
    out += ",\"defaultZoomPercent\":";
    AppendInteger(out, p.defaultZoomPercent);
    out += ",\"captureAspectRatio\":" + Quote(p.captureAspectRatio);
    out += ",\"captureWidth\":";
    AppendInteger(out, p.captureWidth);
    out += ",\"captureHeight\":";
    AppendInteger(out, p.captureHeight);
    out += "}";
    return Wide(out);
}

} // namespace Orvex::Native::Core::OBrowser
