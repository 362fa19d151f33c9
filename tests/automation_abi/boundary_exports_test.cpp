// What the library exports, and what an export does when something fails inside it.

#include "tests/automation_abi/automation_abi_support.h"
#include "tests/support/ExportListChecks.h"
#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <set>
#include <string>

// Allocation on this thread can be made to fail, to reach the catch-all of an export.
// The replaced operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace
{
thread_local int t_failAllocations = 0;
}

void* operator new(std::size_t size)
{
    if (t_failAllocations > 0)
    {
        --t_failAllocations;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

// Every other form pairs with these, so that no allocation meets a foreign release.
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return ::operator new(size, tag);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace
{

using namespace OrvexAutomationAbiTest;
namespace fs = std::filesystem;

TEST(AutomationExports, TheLibraryExportsExactlyTheListedNames)
{
    Orvex::Tests::ExpectExportsMatchLists({reinterpret_cast<const void*>(&orvex_automation_abi_version),
                                           "Orvex.Native.Automation", "automation/exports", "orvex_automation_",
                                           "automation/include/orvex/automation/automation.h", "ORVEX_AUTOMATION_API"});
}

TEST(AutomationExports, ThePublicHeaderCompilesAsC)
{
    const fs::path root = Orvex::Tests::TestSourceRoot();
    ASSERT_FALSE(root.empty());
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    std::string output;
    const int status = Orvex::Tests::CompileHeaderAsC(
        "orvex/automation/automation.h",
        {(root / "automation/include").string(), (root / "runtime/abi/include").string()}, output);
    EXPECT_EQ(status, 0) << output;
}

TEST(AutomationExports, DisposingNullOrTwiceIsHarmless)
{
    orvex_automation_status_dispose(nullptr);
    orvex_automation_owned_string_dispose(nullptr);
    orvex_automation_availability_dispose(nullptr);
    orvex_automation_result_dispose(nullptr);
    OrvexAutomationCommandInvocation invocation = Invocation(0xB382C24Du);
    OrvexAutomationCommandResult result = EmptyResult();
    const Status status = Take(orvex_automation_execute_platform_permission(&invocation, &result));
    EXPECT_EQ(status.code, 1u);
    orvex_automation_result_dispose(&result);
    orvex_automation_result_dispose(&result);
    EXPECT_EQ(result.size, 144u);
}

using AutomationBoundaryTest = AutomationRegistry;

TEST_F(AutomationBoundaryTest, AFailureInsideAnExportIsReportedOnStandardErrorAsStatus7)
{
    std::uint32_t id = 0;
    testing::internal::CaptureStderr();
    t_failAllocations = 1;
    const Status failed = Take(orvex_automation_command_id_from_name(automation, u"scene.clone", &id));
    t_failAllocations = 0;
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed.code, 7u);
    EXPECT_EQ(failed.message, "The operation could not be completed.");
    EXPECT_NE(errors.find("Orvex automation operation could not be completed.\n"), std::string::npos) << errors;
    EXPECT_EQ(id, 0u);

    // When not even the failure's message can be made, the bare status still says 7.
    t_failAllocations = 1000;
    OrvexAutomationStatus bare = orvex_automation_command_id_from_name(automation, u"scene.clone", &id);
    t_failAllocations = 0;
    EXPECT_EQ(bare.size, 80u);
    EXPECT_EQ(bare.code, 7u);
    orvex_automation_status_dispose(&bare);

    // The registry is unharmed.
    EXPECT_EQ(Take(orvex_automation_command_id_from_name(automation, u"scene.clone", &id)).code, 0u);
    EXPECT_NE(id, 0u);
}

} // namespace
