#include "runtime/core/workspace/WorkspaceText.h"

#include <cwctype>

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
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWorkspaceWhitespace(text[begin]))
    {
        ++begin;
    }
    while (end > begin && IsWorkspaceWhitespace(text[end - 1]))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool IsNonEmptyNormalized(std::wstring_view text) noexcept
{
    return !text.empty() && !IsWorkspaceWhitespace(text.front()) && !IsWorkspaceWhitespace(text.back());
}

bool EqualIgnoreCase(std::wstring_view left, std::wstring_view right) noexcept
{
    if (left.size() != right.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        if (left[i] != right[i] &&
            std::towlower(static_cast<std::wint_t>(left[i])) != std::towlower(static_cast<std::wint_t>(right[i])))
        {
            return false;
        }
    }
    return true;
}

std::wstring LowerCaseText(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
    {
        c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    }
    return lower;
}

bool SameIdOrName(std::wstring_view key, std::wstring_view id, std::wstring_view name) noexcept
{
    return !key.empty() && (key == id || key == name);
}

} // namespace Orvex::Native::Core
