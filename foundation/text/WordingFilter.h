#pragma once

#include <span>
#include <string>
#include <string_view>

// Keeps technical wording (paths, libraries, internal components) out of the texts
// the user sees. Each caller keeps its own word lists; the matching is the same for
// all of them: a fragment matches anywhere in the text once A-Z are lowered, so
// "metallic" is caught by "metal" on purpose (a false positive only costs a more
// generic sentence).
namespace Orvex::Native::Core::Text
{

// Fragments (lower case) and the sentence that replaces a text mentioning one.
struct WordingRule
{
    std::span<const std::wstring_view> fragments;
    std::wstring_view replacement;
};

// The first rule, in order, one of whose fragments occurs in the text; null when
// none does. When the lowered copy cannot be made, the first rule.
const WordingRule* FirstMatchingWordingRule(std::wstring_view text, std::span<const WordingRule> rules) noexcept;

// The replacement of the first matching rule, or the text itself.
std::wstring FilterWording(std::wstring text, std::span<const WordingRule> rules);

// Replaces every occurrence of `from` in `text` with `to`, left to right; replaced text
// is never searched again.
void ReplaceEveryOccurrence(std::wstring& text, std::wstring_view from, std::wstring_view to);

} // namespace Orvex::Native::Core::Text
