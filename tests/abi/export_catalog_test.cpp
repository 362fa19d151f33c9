// The library exports exactly the names of the checked export lists, and every
// listed name is declared in the public header the list belongs to.

#include "orvex/runtime/types.h"

#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Holds the export lists, the built library and the public headers against one another. The source
// tree comes from an environment variable, and the library is the one loaded into the test
// process. The file name of a list decides which header must declare its names, so an export, its
// list and its header have to change together. Without the variable the tests fail at once instead
// of passing with nothing checked.
fs::path SourceRoot()
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    return root != nullptr ? fs::path(root) : fs::path();
}

fs::path LibraryPath()
{
    Dl_info info{};
    // dladdr finds the loaded object that contains this function's address, so the file examined
    // is the one in use. It returns 0 on failure, which becomes an empty path here.
    if (dladdr(reinterpret_cast<void*>(&orvex_runtime_status_dispose), &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return fs::path(info.dli_fname);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Each list's file name without ".txt" mapped to its names in file order.
std::map<std::string, std::vector<std::string>> ExportLists(const fs::path& folder)
{
    std::map<std::string, std::vector<std::string>> lists;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        if (entry.path().extension() != ".txt")
        {
            continue;
        }
        std::ifstream stream(entry.path());
        // The entry is made even if the list has no names, so its header is still required to
        // exist.
        std::vector<std::string>& names = lists[entry.path().stem().string()];
        for (std::string line; std::getline(stream, line);)
        {
            // Other lines are taken whole, so a trailing space would become part of the name.
            if (!line.empty())
            {
                names.push_back(line);
            }
        }
    }
    return lists;
}

std::set<std::string> DynamicExports(const fs::path& library)
{
    std::set<std::string> names;
    for (const auto& [name, kind] : Orvex::Tests::DefinedDynamicSymbols(library.string()))
    {
        // This prefix is wider than the one demanded of the lists, so an export such as
        // orvex_other is collected too and then reported as being in no list.
        if (name.rfind("orvex_", 0) == 0)
        {
            names.insert(name);
        }
    }
    return names;
}

TEST(ExportCatalog, TheLibraryExportsExactlyTheListedNames)
{
    const fs::path root = SourceRoot();
    ASSERT_FALSE(root.empty()) << "ORVEX_TEST_SOURCE_DIR is not set";
    const fs::path library = LibraryPath();
    ASSERT_FALSE(library.empty());
    // Catches an address that resolves to some other object, such as the test program itself.
    ASSERT_NE(library.filename().string().find("Orvex.Native.Runtime"), std::string::npos) << library;

    const auto lists = ExportLists(root / "runtime/abi/exports");
    ASSERT_FALSE(lists.empty());
    std::set<std::string> listed;
    for (const auto& [list, names] : lists)
    {
        for (const auto& name : names)
        {
            // insert reports false if the name is already there, whether from this list or an
            // earlier one.
            EXPECT_TRUE(listed.insert(name).second) << name << " is listed twice (" << list << ")";
            EXPECT_EQ(name.rfind("orvex_runtime_", 0), 0u) << name << " in " << list;
        }
    }

    const std::set<std::string> exported = DynamicExports(library);
    ASSERT_FALSE(exported.empty()) << "no exports read from " << library;
    // Both directions are needed: this loop finds names that are missing from the library, the
    // next one finds exports that nobody listed.
    for (const auto& name : listed)
    {
        EXPECT_TRUE(exported.count(name)) << name << " is listed but not exported";
    }
    for (const auto& name : exported)
    {
        EXPECT_TRUE(listed.count(name)) << name << " is exported but in no list";
    }
}

TEST(ExportCatalog, EveryListedNameIsDeclaredInItsHeader)
{
    const fs::path root = SourceRoot();
    ASSERT_FALSE(root.empty()) << "ORVEX_TEST_SOURCE_DIR is not set";
    for (const auto& [list, names] : ExportLists(root / "runtime/abi/exports"))
    {
        // A list called guest.txt, for example, is checked against guest.h.
        const fs::path header = root / "runtime/abi/include/orvex/runtime" / (list + ".h");
        ASSERT_TRUE(fs::exists(header)) << "no header for the list " << list;
        const std::string text = ReadFile(header);
        for (const auto& name : names)
        {
            // [^;]* may cross line breaks but not the end of a declaration. The word boundary
            // rejects a longer name with the same ending, and the bracket one with the same
            // beginning.
            const std::regex declaration("ORVEX_RUNTIME_API[^;]*\\b" + name + "\\s*\\(");
            EXPECT_TRUE(std::regex_search(text, declaration)) << name << " is not declared in " << header;
        }
    }
}

TEST(ExportCatalog, TheUmbrellaHeaderIncludesEveryPublicHeader)
{
    const fs::path root = SourceRoot();
    ASSERT_FALSE(root.empty()) << "ORVEX_TEST_SOURCE_DIR is not set";
    const fs::path folder = root / "runtime/abi/include/orvex/runtime";
    const std::string umbrella = ReadFile(folder / "runtime.h");
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".h" && name != "runtime.h")
        {
            EXPECT_NE(umbrella.find("#include \"orvex/runtime/" + name + "\""), std::string::npos) << name;
        }
    }
}

// The public headers are C: they must compile as C11, record checks included.
TEST(ExportCatalog, PublicHeadersCompileAsC)
{
    const fs::path root = SourceRoot();
    ASSERT_FALSE(root.empty()) << "ORVEX_TEST_SOURCE_DIR is not set";
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    std::string output;
    const int status =
        Orvex::Tests::CompileHeaderAsC("orvex/runtime/runtime.h", {(root / "runtime/abi/include").string()}, output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace
