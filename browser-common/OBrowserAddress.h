#pragma once

#include "browser-common/OBrowserPreferences.h"
#include "browser-common/OBrowserState.h"

#include <string>
#include <string_view>
#include <vector>

// What the user types into the built-in browser's address bar becomes the address to
// open (as typed, completed, or a search with the chosen engine), and the ranked rows
// shown under the bar. No state, no input or output.
namespace Orvex::Native::Core::OBrowser
{

struct AddressSuggestion
{
    std::wstring kind;
    std::wstring title;
    std::wstring url;
    std::wstring favicon;
};

inline constexpr std::size_t kMaxSuggestionTextLength = 256;
inline constexpr std::size_t kMaxSuggestionRows = 12;
inline constexpr std::size_t kMaxSuggestionReplyBytes = 65536;
inline constexpr std::size_t kMaxSuggestionReplyTexts = 6;

// UTF-8 bytes with every byte but letters, digits and "-._~" as %XX (a space is %20).
std::wstring Encode(std::wstring_view text);
std::wstring SearchUrl(std::wstring_view text, const OBrowserPreferences& preferences);
// Whether the text looks like an address rather than words to search.
bool AddressCandidate(std::wstring_view text);

// Empty text when the text is an unusable address.
std::wstring ResolveAddress(std::wstring text, const OBrowserPreferences& preferences);
// A bare host word becomes "https://www." + word + ".com", its path kept.
std::wstring CompleteHostAddress(std::wstring text, const OBrowserPreferences& preferences);
std::wstring ResolveSearchAddress(std::wstring text, const OBrowserPreferences& preferences);
// Empty when no request is to be made.
std::wstring SearchSuggestionUrl(std::wstring_view text, const OBrowserPreferences& preferences);
// The first six usable texts of an engine's reply ([query, [texts...]]); never throws.
std::vector<std::wstring> ReadSearchSuggestions(std::string_view body);
// The lower-cased scheme and authority of a web address, or empty.
std::wstring WebOrigin(std::wstring_view text);
std::vector<AddressSuggestion> AddressSuggestions(const OBrowserState& state, const OBrowserPreferences& preferences,
                                                  std::wstring text, const std::vector<std::wstring>& suggestions);

} // namespace Orvex::Native::Core::OBrowser
