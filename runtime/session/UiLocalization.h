#pragma once

// The interface language of the runtime's messages, decided once per process, and
// the file browser's remembered folder lists.

#include "foundation/core/CoreResult.h"
#include "runtime/core/filters/FilterCatalogRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

// The text of a message key in the interface language (English for a key that
// language lacks). When the language could not be decided, the English text:
// statuses must still carry their message.
std::wstring UiMessage(std::wstring_view key);

// The interface language's whole catalog as the catalog document; the failure of
// deciding the language when it could not be decided.
Core::CoreResult CopyStartupUiCatalog(std::wstring& json);

// Fills the display texts of the filter catalog records in the interface language
// from their keys; effects of the shader filter provider get keys generated from
// their ids first. Option labels are always English.
void LocalizeFilterCatalogForUi(std::vector<Core::FilterCatalogRecord>& records);

// The resolved interface language id ("en-US" until a saved choice is read).
std::wstring UiLanguage();

// The paths of a remembered folder list (a JSON array of strings, most recent
// first); malformed or oversized text reads as an empty list. Throws
// std::invalid_argument("Invalid text") for text that cannot be converted.
std::vector<std::wstring> ReadPaths(const std::wstring& listJson);

// The list with path moved to the front, or removed when removeIfPresent and it is
// present; at most 32 entries.
std::wstring UpdateBrowserPaths(const std::wstring& listJson, const std::wstring& path, bool removeIfPresent);

// A UTF-8 JSON array of the paths.
std::string PathArray(const std::vector<std::wstring>& paths);

inline constexpr std::size_t MaximumBrowserPaths = 32;

namespace Detail
{
// The message of a key once the language is decided: the language's text when the
// decision succeeded, the English text otherwise.
std::wstring UiMessageFor(const Core::CoreResult& decision, std::wstring_view language, std::wstring_view key);
} // namespace Detail

} // namespace Orvex::Native::Runtime
