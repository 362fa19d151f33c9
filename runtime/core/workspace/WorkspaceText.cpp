/*
 * Answers white space and key questions about workspace texts without copying them; a trimmed view
 * points into the caller's text, which has to outlive it.
 */
#include "runtime/core/workspace/WorkspaceText.h"

namespace Orvex::Native::Core
{

bool IsBlank(std::wstring_view text) noexcept
{
    for (const wchar_t c : text)
    {
        if (!IsWorkspaceWhitespace(c))
        {
            return false;
        }
    }
    return true;
}

std::wstring_view TrimWhitespaceView(std::wstring_view text) noexcept
{
    return Text::TrimNameWhiteSpace(text);
}

bool IsNonEmptyNormalized(std::wstring_view text) noexcept
{
    // The empty test comes first because front() and back() are undefined on an empty view.
    return !text.empty() && !IsWorkspaceWhitespace(text.front()) && !IsWorkspaceWhitespace(text.back());
}

bool SameIdOrName(std::wstring_view key, std::wstring_view id, std::wstring_view name) noexcept
{
    return !key.empty() && (key == id || key == name);
}

} // namespace Orvex::Native::Core
