#pragma once

#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// The two marks a scene name may begin with, each followed by a space.
inline constexpr wchar_t kSceneNameStarMark[] = L"\u2605 ";
inline constexpr wchar_t kSceneNameHashMark[] = L"# ";

// The name without surrounding white space and without any leading marks, preceded by
// the star mark when starred and by the hash mark otherwise; empty when nothing, or only
// a bare mark character, remains.
std::wstring MarkSceneName(std::wstring_view name, bool starred);

// The name to store when a scene called `currentName` is renamed to `newName`: a marked
// scene keeps its mark, an unmarked one takes the new name as typed.
std::wstring PreserveSceneNameMark(std::wstring_view currentName, std::wstring_view newName);

} // namespace Orvex::Native::Core
