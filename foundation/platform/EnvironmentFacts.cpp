#include "foundation/platform/EnvironmentFacts.h"

#include "foundation/text/TextEncoding.h"

#include <cerrno>
#include <cstdlib>

namespace Orvex::Platform::Foundation
{
namespace
{

namespace Text = Orvex::Native::Core::Text;

// Variable names are plain ASCII without "=" and without NUL; anything else could
// never name a variable, so the environment is not even asked.
bool TryNarrowVariableName(std::wstring_view name, std::string& out)
{
    out.clear();
    if (name.empty())
    {
        return false;
    }
    out.reserve(name.size());
    for (const wchar_t ch : name)
    {
        const auto unit = static_cast<std::uint32_t>(ch);
        if (unit < 1 || unit > 127 || ch == L'=')
        {
            out.clear();
            return false;
        }
        out.push_back(static_cast<char>(unit));
    }
    return true;
}

bool IsAsciiLetter(wchar_t ch) noexcept
{
    return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z');
}

bool IsNameStart(wchar_t ch) noexcept
{
    return IsAsciiLetter(ch) || ch == L'_';
}

bool IsNameCharacter(wchar_t ch) noexcept
{
    return IsNameStart(ch) || (ch >= L'0' && ch <= L'9');
}

} // namespace

std::optional<std::wstring> ReadEnvironmentVariable(std::wstring_view name)
{
    std::string narrowName;
    if (!TryNarrowVariableName(name, narrowName))
    {
        return std::nullopt;
    }
    const char* value = std::getenv(narrowName.c_str());
    if (value == nullptr)
    {
        return std::nullopt;
    }
    std::wstring wide;
    if (!Text::TryUtf8ToWide(value, wide))
    {
        return std::nullopt;
    }
    return wide;
}

OperationResult SetProcessEnvironmentVariable(std::wstring_view name, std::wstring_view value)
{
    if (name.empty() || name.find(L'=') != std::wstring_view::npos)
    {
        return FailedResult(EINVAL);
    }
    std::string narrowName;
    std::string narrowValue;
    if (!Text::TryWideToUtf8(name, narrowName) || !Text::TryWideToUtf8(value, narrowValue))
    {
        return FailedResult(EINVAL);
    }
    // A NUL would silently cut the name or value short at the C boundary.
    if (narrowName.find('\0') != std::string::npos || narrowValue.find('\0') != std::string::npos)
    {
        return FailedResult(EINVAL);
    }
    errno = 0;
    if (::setenv(narrowName.c_str(), narrowValue.c_str(), 1) != 0)
    {
        return FailedResult(static_cast<std::uint32_t>(errno != 0 ? errno : EINVAL));
    }
    return SucceededResult();
}

std::wstring ExpandEnvironmentVariables(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t index = 0;

    if (!text.empty() && text[0] == L'~' && (text.size() == 1 || text[1] == L'/'))
    {
        if (std::optional<std::wstring> home = ReadEnvironmentVariable(L"HOME"))
        {
            out.append(*home);
            index = 1;
        }
    }

    while (index < text.size())
    {
        const wchar_t ch = text[index];
        if (ch != L'$' || index + 1 == text.size())
        {
            out.push_back(ch);
            ++index;
            continue;
        }
        const wchar_t next = text[index + 1];
        if (IsNameStart(next))
        {
            std::size_t end = index + 2;
            while (end < text.size() && IsNameCharacter(text[end]))
            {
                ++end;
            }
            const std::wstring_view name = text.substr(index + 1, end - index - 1);
            if (std::optional<std::wstring> value = ReadEnvironmentVariable(name))
            {
                out.append(*value);
            }
            else
            {
                out.append(text.substr(index, end - index));
            }
            index = end;
            continue;
        }
        if (next == L'{')
        {
            const std::size_t close = text.find(L'}', index + 2);
            if (close == std::wstring_view::npos)
            {
                out.append(text.substr(index));
                break;
            }
            const std::wstring_view name = text.substr(index + 2, close - index - 2);
            std::optional<std::wstring> value;
            if (!name.empty())
            {
                value = ReadEnvironmentVariable(name);
            }
            if (value)
            {
                out.append(*value);
            }
            else
            {
                out.append(text.substr(index, close + 1 - index));
            }
            index = close + 1;
            continue;
        }
        // "$" before anything else stays, and the scan goes on with that character.
        out.push_back(ch);
        ++index;
    }
    return out;
}

} // namespace Orvex::Platform::Foundation
