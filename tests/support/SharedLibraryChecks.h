#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Checks of a deliverable as its users see it: the symbols its shared library
// defines, and whether its public C headers compile as C.
namespace Orvex::Tests
{

// Runs a shell command; returns its status as pclose gives it (-1 when it could not
// start) and its standard output in `output`.
inline int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return -1;
    }
    char chunk[4096];
    while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr)
    {
        output += chunk;
    }
    return pclose(pipe);
}

// The dynamic symbols a shared library defines (`nm -D --defined-only`), each name
// with its nm kind letter; empty when nm fails.
inline std::map<std::string, std::string> DefinedDynamicSymbols(const std::string& library)
{
    std::map<std::string, std::string> symbols;
    std::string output;
    if (RunCommand("nm -D --defined-only '" + library + "'", output) != 0)
    {
        return symbols;
    }
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name)
        {
            symbols[name] = kind;
        }
    }
    return symbols;
}

// Compiles `#include "<header>"` as C11 with warnings as errors and -pedantic;
// returns the compiler's status and its messages in `output`.
inline int CompileHeaderAsC(const std::string& header, const std::vector<std::string>& includeFolders,
                            std::string& output)
{
    std::string command = "printf '#include \"" + header +
                          "\"\\n' | cc -x c -std=c11 -Wall -Wextra -Werror -pedantic "
                          "-fsyntax-only";
    for (const std::string& folder : includeFolders)
    {
        command += " -I '" + folder + "'";
    }
    return RunCommand(command + " - 2>&1", output);
}

} // namespace Orvex::Tests
