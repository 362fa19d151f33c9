#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The JSON of the signalling service and of the guests' data channels, read and written
// as raw text. Messages come from browsers and from the service in loose, varied forms
// (keys in any letter case, values nested in a few container objects), so keys are
// found by name anywhere in the text and no tree is ever built. Texts going out are
// built by hand with JsonEscape.
namespace Orvex::Native::Guest
{

using JsonNames = std::span<const std::string_view>;

// The alternative key names the handlers look values up under, tried in this order.
extern const std::span<const std::string_view> kSigraStreamIdNames;
extern const std::span<const std::string_view> kSigraSenderNames;
extern const std::span<const std::string_view> kSigraGuestKeyNames;
extern const std::span<const std::string_view> kSigraSessionNames;
extern const std::span<const std::string_view> kSigraDisplayNameNames;
extern const std::span<const std::string_view> kSigraJsonContainerNames;

// The position just after the colon of the first key in the text (at any depth) that
// equals one of `names` without regard to ASCII case.
std::optional<std::size_t> FindJsonName(std::string_view text, JsonNames names);
// A string value unescaped (a \u escape keeps its letters, the backslash dropped), or a
// bare value's raw text; none when absent, unterminated or bare and empty.
std::optional<std::string> ReadJsonString(std::string_view text, JsonNames names);
// ReadJsonString as wide text; invalid UTF-8 gives a present, empty text.
std::optional<std::wstring> ReadJsonWideString(std::string_view text, JsonNames names);
// The object (or array) after the key, brackets included.
std::optional<std::string> ReadJsonObject(std::string_view text, JsonNames names);
std::optional<std::string> ReadJsonArray(std::string_view text, JsonNames names);
// The top-level objects of an array text, in order.
std::vector<std::string> ReadJsonObjectsFromArray(std::string_view text);
// ReadJsonString that is non-empty; with `searchContainers`, also looked for inside the
// objects named by kSigraJsonContainerNames.
std::optional<std::string> ReadSigraJsonString(std::string_view text, JsonNames names, bool searchContainers);
// The "request" member equals `word` without regard to ASCII case.
bool RequestEquals(std::string_view text, std::string_view word);
bool EqualsAsciiIgnoreCase(std::string_view text, std::string_view word) noexcept;

// For use inside a JSON string literal: the short escapes, other bytes below 0x20 as
// \u00xx (lower-case hex), every other byte unchanged.
std::string JsonEscape(std::string_view utf8);
// Invalid UTF-8 gives the empty text.
std::wstring Utf8ToWideText(std::string_view utf8);
// Converted code point by code point; a surrogate or a value above U+10FFFF anywhere
// makes the whole result empty.
std::string WideToUtf8Text(std::wstring_view text);

} // namespace Orvex::Native::Guest
