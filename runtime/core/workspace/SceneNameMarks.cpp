/*
 * Gives a scene name exactly one leading mark, or carries the mark of the current name over to a
 * new one.
 */
#include "runtime/core/workspace/SceneNameMarks.h"

#include "runtime/core/workspace/WorkspaceText.h"

namespace Orvex::Native::Core
{

std::wstring MarkSceneName(std::wstring_view name, bool starred)
{
    std::wstring_view rest = TrimWhitespaceView(name);
    while (rest.starts_with(kSceneNameStarMark) || rest.starts_with(kSceneNameHashMark))
    {
        // Both marks are two characters long. Trimming again lets stacked marks go one by one: "#
        // # Intro" ends as "Intro".
        rest = TrimWhitespaceView(rest.substr(2));
    }
    // Trimming has removed the space after a lone mark, so the loop above does not match it.
    if (rest.empty() || rest == L"#" || rest == L"\u2605")
    {
        return {};
    }
    std::wstring marked = starred ? kSceneNameStarMark : kSceneNameHashMark;
    marked.append(rest);
    return marked;
}

std::wstring PreserveSceneNameMark(std::wstring_view currentName, std::wstring_view newName)
{
    if (currentName.starts_with(kSceneNameStarMark))
    {
        return MarkSceneName(newName, true);
    }
    if (currentName.starts_with(kSceneNameHashMark))
    {
        return MarkSceneName(newName, false);
    }
    return std::wstring(newName);
}

} // namespace Orvex::Native::Core
