/*
 * Reads process state from /proc and polls it, so tests can wait for a child to end without being
 * its parent.
 */
#include "tests/foundation/support/G_ProcessTestSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace Orvex::Tests::ProcessSupport
{

std::optional<char> ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
    {
        return std::nullopt;
    }
    // The command name stands in parentheses and may itself hold spaces or ')', so the search
    // starts from the end. In "42 (a) b) S 1" the last ')' is followed by a space and then the
    // state letter S.
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
    {
        return std::nullopt;
    }
    return text[close + 2];
}

bool WaitUntilGone(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (IsLive(pid))
    {
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::wstring> Wide(std::initializer_list<const char*> texts)
{
    std::vector<std::wstring> out;
    for (const char* text : texts)
    {
        out.emplace_back(text, text + std::strlen(text));
    }
    return out;
}

} // namespace Orvex::Tests::ProcessSupport
