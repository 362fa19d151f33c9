#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"

#include <cstdint>
#include <string>
#include <string_view>

// The built-in browser's settings as one record stored as one JSON document. The
// strict reader is the record's only validation.
namespace Orvex::Native::Core::OBrowser
{

struct OBrowserWindowPlacement
{
    bool saved = false;
    bool maximized = false;
    double left = 0;
    double top = 0;
    double width = 1180;
    double height = 800;
};

struct OBrowserPreferences
{
    OBrowserWindowPlacement window;
    std::wstring searchEngine = L"google";
    std::wstring newTabUrl = L"about:blank";
    std::wstring downloadDirectory;
    bool historySuggestions = true;
    bool searchSuggestions = true;
    bool restoreTabs = true;
    bool showBookmarksBar = true;
    bool autoDenyNotifications = true;
    bool savePasswords = true;
    bool autofillPasswords = true;
    bool importOffered = false;
    bool recordPageAudio = true;
    bool useCollectionAssetsFolder = false;
    std::int64_t defaultZoomPercent = 100;
    std::wstring captureAspectRatio = L"Custom";
    std::int64_t captureWidth = 0;
    std::int64_t captureHeight = 0;
};

inline constexpr std::size_t kMaxPreferencesTextLength = 20000;

// The out record is replaced, as a whole, only on success. Text that cannot be
// encoded raises "Invalid text".
CoreResult ReadPreferences(std::wstring_view text, OBrowserPreferences& preferences);
std::wstring WritePreferences(const OBrowserPreferences& preferences);
// False, with the out record untouched, unless every field is present and in range.
bool ReadWindowPlacement(const Security::JsonValue& value, OBrowserWindowPlacement& placement);

} // namespace Orvex::Native::Core::OBrowser
