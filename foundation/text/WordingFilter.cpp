/*
 * Swaps a whole text for a rule's sentence when a fragment occurs in it, and offers a plain
 * replace-all. Rule order decides between several matches.
 */
#include "foundation/text/WordingFilter.h"

#include "foundation/text/Ascii.h"

#include <algorithm>

namespace Orvex::Native::Core::Text
{

const WordingRule* FirstMatchingWordingRule(std::wstring_view text, std::span<const WordingRule> rules) noexcept
{
    if (rules.empty())
    {
        return nullptr;
    }
    std::wstring lowered;
    try
    {
        lowered = AsciiLowered(text);
    }
    catch (...)
    {
        // Failing to lower counts as a match, so the unchecked text is not passed on.
        return rules.data();
    }
    for (const WordingRule& rule : rules)
    {
        if (std::any_of(rule.fragments.begin(), rule.fragments.end(),
                        [&](std::wstring_view fragment) { return lowered.find(fragment) != std::wstring::npos; }))
        {
            // Points into the caller's rules, which must outlive its use.
            return &rule;
        }
    }
    return nullptr;
}

std::wstring FilterWording(std::wstring text, std::span<const WordingRule> rules)
{
    const WordingRule* rule = FirstMatchingWordingRule(text, rules);
    return rule != nullptr ? std::wstring(rule->replacement) : std::move(text);
}

void ReplaceEveryOccurrence(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    if (from.empty())
    {
        return;
    }
    // Resuming after the inserted text makes "a" to "aa" end.
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
}

} // namespace Orvex::Native::Core::Text
