/*
 * Normalises lists of tag names and answers two questions about them: whether required names are
 * present and whether a text occurs in one. Whole names go through ReplayNamesEqual, while the
 * text search compares lower-cased copies. The functions keep no state.
 */
#include "runtime/replay/ReplayCatalogText.h"

#include "runtime/replay/ReplayCatalog.h"

#include "foundation/text/CodePointCase.h"

#include <algorithm>

namespace Orvex::Native::Replay
{

std::vector<std::wstring> NormalizeTagNames(const std::vector<std::wstring>& names)
{
    std::vector<std::wstring> kept;
    for (const std::wstring& name : names)
    {
        std::wstring trimmed = TrimReplayText(name);
        if (trimmed.empty())
        {
            continue;
        }
        // Compared with the names already kept, so the first spelling wins: " Goal ", "", "goal",
        // "Foul" gives "Goal", "Foul".
        const bool repeated = std::any_of(kept.begin(), kept.end(),
                                          [&](const std::wstring& other) { return ReplayNamesEqual(other, trimmed); });
        if (!repeated)
        {
            kept.push_back(std::move(trimmed));
        }
    }
    return kept;
}

bool ContainsAllTags(const std::vector<std::wstring>& tags, const std::vector<std::wstring>& required)
{
    // An empty `required` is satisfied by any list, even an empty one.
    return std::all_of(required.begin(), required.end(),
                       [&](const std::wstring& name)
                       {
                           return std::any_of(tags.begin(), tags.end(),
                                              [&](const std::wstring& tag) { return ReplayNamesEqual(tag, name); });
                       });
}

bool TagsContainSearchText(const std::vector<std::wstring>& tags, const std::wstring& search)
{
    // Tested before the search text, so no tags and no text together give false.
    if (tags.empty())
    {
        return false;
    }
    if (search.empty())
    {
        return true;
    }
    const std::wstring lowered = Core::Text::LowerCodePoints(search);
    // Each tag is searched by itself; a text that runs across two tags is not found.
    return std::any_of(tags.begin(), tags.end(),
                       [&](const std::wstring& tag)
                       { return Core::Text::LowerCodePoints(tag).find(lowered) != std::wstring::npos; });
}

} // namespace Orvex::Native::Replay
