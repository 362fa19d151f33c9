#pragma once

#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The contract between a public shared library, its export lists and its header:
// every listed name is exported and declared, and nothing else is exported.
namespace Orvex::Tests
{

struct ExportListContract
{
    const void* librarySymbol = nullptr; // any function the library defines
    std::string libraryName;             // a part of the library's file name
    std::string exportsFolder;           // below the source root: one name a line
    std::string prefix;                  // every listed name starts with it
    std::string header;                  // below the source root: a file or a folder of headers
    std::string apiMacro;                // the macro that opens each declaration
};

inline std::filesystem::path TestSourceRoot()
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root) : std::filesystem::path();
}

inline void ExpectExportsMatchLists(const ExportListContract& contract)
{
    namespace fs = std::filesystem;
    const fs::path root = TestSourceRoot();
    ASSERT_FALSE(root.empty()) << "ORVEX_TEST_SOURCE_DIR is not set";
    Dl_info info{};
    ASSERT_NE(dladdr(contract.librarySymbol, &info), 0);
    const fs::path library(info.dli_fname);
    ASSERT_NE(library.filename().string().find(contract.libraryName), std::string::npos) << library;

    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(root / contract.exportsFolder))
    {
        std::ifstream stream(entry.path());
        for (std::string line; std::getline(stream, line);)
        {
            if (!line.empty())
            {
                EXPECT_TRUE(listed.insert(line).second) << line << " is listed twice";
                EXPECT_EQ(line.rfind(contract.prefix, 0), 0u) << line;
            }
        }
    }
    std::set<std::string> exported;
    for (const auto& [name, kind] : DefinedDynamicSymbols(library.string()))
    {
        exported.insert(name);
    }
    ASSERT_FALSE(exported.empty());
    for (const std::string& name : listed)
    {
        EXPECT_TRUE(exported.count(name)) << name << " is listed but not exported";
    }
    for (const std::string& name : exported)
    {
        EXPECT_TRUE(listed.count(name)) << name << " is exported but in no list";
    }
    // A header folder stands for every header in it.
    std::string text;
    std::vector<fs::path> headers{root / contract.header};
    if (fs::is_directory(headers.front()))
    {
        headers.clear();
        for (const auto& entry : fs::directory_iterator(root / contract.header))
        {
            if (entry.path().extension() == ".h")
            {
                headers.push_back(entry.path());
            }
        }
    }
    for (const fs::path& path : headers)
    {
        std::ifstream header(path);
        text.append((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    }
    for (const std::string& name : listed)
    {
        const std::regex declaration(contract.apiMacro + "[^;]*\\b" + name + "\\s*\\(");
        EXPECT_TRUE(std::regex_search(text, declaration)) << name << " is not declared in the header";
    }
}

} // namespace Orvex::Tests
