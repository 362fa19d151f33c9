#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace Orvex::Tests
{

// The process ids of the running processes whose command line holds `argument`; with
// `childrenOnly`, only this process's own children.
inline std::vector<pid_t> ProcessesWithArgument(std::string_view argument, bool childrenOnly)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
        {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 > line.size())
        {
            continue;
        }
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // A child that has exited and waits to be reaped is gone already.
        if ((childrenOnly && parent != ::getpid()) || state == 'Z')
        {
            continue;
        }
        std::ifstream commandLine(entry.path() / "cmdline", std::ios::binary);
        const std::string arguments((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
        if (arguments.find(argument) != std::string::npos)
        {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

// The process ids of this process's own children whose command line holds `argument`.
inline std::vector<pid_t> ChildProcessesWithArgument(std::string_view argument)
{
    return ProcessesWithArgument(argument, true);
}

} // namespace Orvex::Tests
