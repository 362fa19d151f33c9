#pragma once

// Text rules shared by the catalog operations: tag-name lists and metadata texts.

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Replay
{

// Trimmed, empty names dropped, later names equal ignoring case dropped; order kept.
std::vector<std::wstring> NormalizeTagNames(const std::vector<std::wstring>& names);

// Every required name equals one of `tags` ignoring case.
bool ContainsAllTags(const std::vector<std::wstring>& tags, const std::vector<std::wstring>& required);

// False without tags; else true for an empty search or when a tag contains it
// ignoring case.
bool TagsContainSearchText(const std::vector<std::wstring>& tags, const std::wstring& search);

} // namespace Orvex::Native::Replay
