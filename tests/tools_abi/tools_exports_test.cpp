// What the tools library exports, and the frame every export shares.

#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/tools.h"

#include "tests/support/ExportListChecks.h"
#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Checks the tools library from the outside: its exported names against the lists and the header,
// its version, the folder it was loaded from, and its dispose functions on records with nothing to
// free. None of these tests creates a session. The address of an exported function serves to find
// the library that is actually loaded in the process.
TEST(ToolsExports, TheLibraryExportsExactlyTheListedNamesAndTheHeaderDeclaresThem)
{
    Orvex::Tests::ExpectExportsMatchLists({reinterpret_cast<const void*>(&orvex_tools_abi_version),
                                           "Orvex.Native.Tools", "tools/exports", "orvex_tools_",
                                           "tools/include/orvex/tools", "ORVEX_TOOLS_API"});
}

TEST(ToolsExports, ThePublicHeaderCompilesAsC)
{
    const fs::path root = Orvex::Tests::TestSourceRoot();
    ASSERT_FALSE(root.empty());
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    std::string output;
    const int status = Orvex::Tests::CompileHeaderAsC(
        "orvex/tools/tools.h", {(root / "tools/include").string(), (root / "runtime/abi/include").string()}, output);
    EXPECT_EQ(status, 0) << output;
}

TEST(ToolsExports, TheVersionIsTheInterfaceVersion)
{
    // The same number in two notations: 0x00020011 is 2 * 65536 + 17 = 131089.
    EXPECT_EQ(orvex_tools_abi_version(), 0x00020011u);
    EXPECT_EQ(orvex_tools_abi_version(), 131089u);
}

// Asks the dynamic loader which file contains the symbol. Links are resolved so that two routes to
// one folder compare equal, and an empty path means the file wasn't found.
fs::path FolderOfLoadedLibrary(const void* symbol)
{
    Dl_info info{};
    if (::dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return fs::canonical(fs::path(info.dli_fname)).parent_path();
}

// The tools find their staged FFmpeg programs below the folder they are loaded from,
// which they accept only when it is the runtime library's.
TEST(ToolsExports, TheLibraryLiesBesideTheRuntimeLibrary)
{
    const fs::path tools = FolderOfLoadedLibrary(reinterpret_cast<const void*>(&orvex_tools_abi_version));
    const fs::path runtime = FolderOfLoadedLibrary(reinterpret_cast<const void*>(&orvex_runtime_abi_version));
    // Without this check two failed lookups would both be empty and pass as equal.
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(tools, runtime);
}

TEST(ToolsExports, DisposingNullOrARecordThatOwnsNothingIsHarmless)
{
    orvex_tools_status_dispose(nullptr);
    orvex_tools_owned_string_dispose(nullptr);
    orvex_tools_string_list_descriptor_dispose(nullptr);

    OrvexToolsStringListDescriptor list{};
    list.size = sizeof(list);
    orvex_tools_string_list_descriptor_dispose(&list);
    // Disposing clears the whole record, so even the size set above is gone.
    EXPECT_EQ(list.size, 0u);

    OrvexToolsStatus status{};
    status.size = sizeof(status);
    orvex_tools_status_dispose(&status);
    orvex_tools_status_dispose(&status);
    const OrvexToolsStatus zero{};
    EXPECT_EQ(std::memcmp(&status, &zero, sizeof(status)), 0);

    // The text is static storage, so it must not be freed; a string without an owner keeps its
    // pointer and length.
    static const char16_t borrowed[] = u"x";
    OrvexToolsOwnedString unowned{borrowed, 1, 0, nullptr};
    orvex_tools_owned_string_dispose(&unowned);
    EXPECT_EQ(unowned.data, borrowed);
    EXPECT_EQ(unowned.length, 1u);
}

} // namespace
