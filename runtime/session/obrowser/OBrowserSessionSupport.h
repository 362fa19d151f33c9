#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"
#include "runtime/browser/BrowserResult.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

// What the lifecycle, the commands and the snapshot of the built-in browser share.
namespace Orvex::Native::Runtime::OBrowserSupport
{

// Every workspace and saved session text is read with this limit.
inline constexpr std::size_t kDocumentLimit = 2097152;
inline constexpr std::string_view kEmptyWorkspace = R"({"active":0,"tabs":[]})";

// Writes one text setting alone, all or nothing.
Core::CoreResult SaveBrowserSetting(Core::CoreSession& core, const wchar_t* key, const std::wstring& text);
// The text of a setting (a secret setting gives its secret's id).
Core::CoreResult ReadTextSetting(const Core::CoreSession& core, std::wstring_view key, std::wstring& text);
// A host failure becomes the browser's own unavailable failure; its text is not passed on.
Core::CoreResult BrowserResult(const Browser::BrowserResult& result);
Core::CoreResult SnapshotUnavailable();
Core::CoreResult Invalid();
// Parses a UTF-8 document with the document limit; false when it is not JSON.
bool Parse(std::string_view utf8, Core::Security::JsonValue& value);
// A saved or open tab's address may be restored: a web address or the blank page.
bool RestorableAddress(const std::wstring& url);

} // namespace Orvex::Native::Runtime::OBrowserSupport
