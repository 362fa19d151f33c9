// The graphics area of start-up: the frame rate the graphics session starts at, the
// failures recorded under the graphics area, and the stop at shutdown.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ActiveLayoutFrameRate.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Starts sessions over temporary workspaces and reads back what became of the graphics area:
// started at some rate, failed with a recorded message, or not run because the core had failed.
// The rule that picks the rate is checked without a session, on hand-made snapshots. The case
// without a driver takes two tests: one launches this same program again with a changed copy of
// this environment, and the other, which skips itself unless a marker variable is set, makes the
// checks in that child. The child's exit code carries the verdict back.
extern char** environ;

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Fills the three fields the cases vary and leaves the rest at their defaults.
Core::LayoutRecord Layout(bool active, std::int32_t numerator, std::int32_t denominator)
{
    Core::LayoutRecord layout;
    layout.is_active = active;
    layout.frame_rate_num = numerator;
    layout.frame_rate_den = denominator;
    return layout;
}

TEST(SessionGraphicsStartup, TheFrameRateIsTheFirstActiveLayouts)
{
    struct Case
    {
        std::vector<Core::LayoutRecord> layouts;
        const wchar_t* message; // null: resolved
        RuntimeCode code;
        std::uint32_t numerator;
        std::uint32_t denominator;
    };
    constexpr RuntimeCode kOk = RuntimeCode::Success;
    constexpr RuntimeCode kMissing = RuntimeCode::NotFound;
    constexpr RuntimeCode kIncomplete = RuntimeCode::InvalidArgument;
    // In the first case the inactive 25/1 is passed over, 60/1 is taken, and the later active 24/1
    // is ignored. 30000/1001, about 29.97 frames a second, stays a fraction and is not rounded.
    // Zero and negative values are refused: the outputs are unsigned, and -60 converted to 32 bits
    // would read as 4294967236.
    const std::vector<Case> cases = {
        {{Layout(false, 25, 1), Layout(true, 60, 1), Layout(true, 24, 1)}, nullptr, kOk, 60, 1},
        {{Layout(true, 30000, 1001)}, nullptr, kOk, 30000, 1001},
        {{}, L"An active layout is required.", kMissing, 0, 0},
        {{Layout(false, 60, 1)}, L"An active layout is required.", kMissing, 0, 0},
        {{Layout(true, 0, 1)}, L"Active layout frame-rate settings are incomplete.", kIncomplete, 0, 0},
        {{Layout(true, 30000, 0)}, L"Active layout frame-rate settings are incomplete.", kIncomplete, 0, 0},
        {{Layout(true, -60, 1)}, L"Active layout frame-rate settings are incomplete.", kIncomplete, 0, 0},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        Core::DomainSnapshot domain;
        domain.layouts = cases[index].layouts;
        // Starts at 7, a value no case expects, so the zeros of a failed case show that the
        // function cleared its outputs and did not just leave them alone.
        std::uint32_t numerator = 7;
        std::uint32_t denominator = 7;
        const RuntimeResult result = ResolveActiveLayoutGraphicsFrameRate(domain, numerator, denominator);
        if (cases[index].message == nullptr)
        {
            EXPECT_TRUE(result.Succeeded());
        }
        else
        {
            EXPECT_EQ(result.code, cases[index].code);
            EXPECT_EQ(result.message, cases[index].message);
        }
        EXPECT_EQ(numerator, cases[index].numerator);
        EXPECT_EQ(denominator, cases[index].denominator);
    }
}

// A workspace without any collection starts the graphics session at 30/1; shutdown
// stops it and leaves the object until the session ends.
TEST(SessionGraphicsStartup, AFirstRunWorkspaceStartsAt30FramesAndShutdownStopsIt)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)}, CoreAndGraphicsRows());
    ASSERT_FALSE(session.Outcome().coreStartupFailed);
    // Setup still pending means there is no layout to take a rate from, which is why the 30/1
    // expected below has to come from elsewhere than the workspace.
    ASSERT_TRUE(session.CoreSession()->IsInitialSetupPending());
    EXPECT_FALSE(session.Outcome().graphicsStartupFailed) << std::string(
        session.Outcome().graphicsStartupMessage.begin(), session.Outcome().graphicsStartupMessage.end());
    Orvex::Native::Graphics::GraphicsSession* graphics = session.GraphicsSession();
    ASSERT_NE(graphics, nullptr);
    EXPECT_TRUE(graphics->IsStarted());
    EXPECT_EQ(graphics->FrameRateSnapshot(), std::make_pair(30u, 1u));
    EXPECT_TRUE(graphics->AcquireNativeGpuContext().Available());

    // The capture was made before the session, so it holds the events of start-up. Just the
    // opening words of the message are compared.
    bool marked = false;
    for (const RecordedEvent& event : capture->Events(L"Startup timing"))
    {
        marked = marked || event.message.starts_with(L"Graphics and diagnostic settings: ");
    }
    EXPECT_TRUE(marked);

    session.BeginDestroy();
    // The same pointer comes back after shutdown, so a non-null graphics session does not mean a
    // running one. Code that runs late has to ask IsStarted, and the rate then reads 0/0.
    ASSERT_EQ(session.GraphicsSession(), graphics);
    EXPECT_FALSE(graphics->IsStarted());
    EXPECT_EQ(graphics->FrameRateSnapshot(), std::make_pair(0u, 0u));
}

// With a failed core the graphics stage does not run at all. The session pointer is null, yet no
// graphics failure is recorded, which sets this apart from the driver test below, where the stage
// ran and failed.
TEST(SessionGraphicsStartup, TheStageWaitsForTheCoreArea)
{
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    StartupStage failing;
    // The stage is appended after the graphics rows but has to fail before them, so the test
    // relies on stages running by their order number and not by their place in the list.
    failing.order = 5;
    failing.run = [](StartupContext& context) { context.FailCore(L"Core could not start.", L"", 0); };
    tables.startup.push_back(failing);
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    EXPECT_EQ(session.GraphicsSession(), nullptr);
    EXPECT_FALSE(session.Outcome().graphicsStartupFailed);
}

// Set by the parent test and read by the child test, so both must use this one name.
constexpr const char* kNoDriverChild = "ORVEX_TEST_GRAPHICS_WITHOUT_DRIVER";

// Runs in a child process whose Vulkan loader finds no driver (see below).
TEST(SessionGraphicsStartupWithoutDriver, RecordsGraphicsCouldNotStartAndGoesOn)
{
    if (std::getenv(kNoDriverChild) == nullptr)
    {
        GTEST_SKIP() << "runs in the child of SessionGraphicsStartup.WithoutAVulkanDriver";
    }
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    // Passes no tables, unlike the sessions above, so the stages are the constructor's default
    // ones. The checks below depend on the source provider stage being among them.
    ApplicationSession session({DatabaseArgument(folder)});
    EXPECT_FALSE(session.Outcome().coreStartupFailed);
    // A graphics failure does not spread to the core, whose start-up status still reads as
    // success.
    EXPECT_EQ(Take(session.CoreStartupStatus()).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(session.Outcome().graphicsStartupFailed);
    EXPECT_EQ(session.Outcome().graphicsStartupMessage, L"Graphics could not start.");
    EXPECT_EQ(session.GraphicsSession(), nullptr);
    // The stages after it still ran: the timing mark, and the source provider stage,
    // which needs graphics, was skipped without a failure of its own.
    bool marked = false;
    for (const RecordedEvent& event : capture->Events(L"Startup timing"))
    {
        marked = marked || event.message.starts_with(L"Graphics and diagnostic settings: ");
    }
    EXPECT_TRUE(marked);
    EXPECT_FALSE(session.Outcome().sourceProvidersStartupFailed);
    session.BeginDestroy();
}

// The Vulkan instance is process-wide, so a start without a driver runs in a copy of
// this test program whose loader is pointed at a driver file that does not exist.
TEST(SessionGraphicsStartup, WithoutAVulkanDriver)
{
    std::vector<std::string> environment;
    // The environment is an array of "NAME=value" strings that ends with a null pointer. It is
    // copied and filtered, so the parent's own environment stays unchanged for the tests that
    // follow.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        // The child runs its suite whatever shard of the program its parent ran in.
        if (!text.starts_with("VK_DRIVER_FILES=") && !text.starts_with("VK_ICD_FILENAMES=") &&
            !text.starts_with("GTEST_SHARD_INDEX=") && !text.starts_with("GTEST_TOTAL_SHARDS=") &&
            !text.starts_with("GTEST_SHARD_STATUS_FILE="))
        {
            environment.push_back(text);
        }
    }
    // The inherited driver variables were dropped above because with two entries of one name it
    // would be unclear which of them the child reads.
    environment.push_back("VK_DRIVER_FILES=/nonexistent/orvex-no-driver.json");
    environment.push_back(std::string(kNoDriverChild) + "=1");
    std::vector<char*> envp;
    // The pointers lead into the strings, so they are taken after the last push_back. A later one
    // could move the strings and leave the pointers dangling.
    for (std::string& text : environment)
    {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);

    // On Linux this link names the running program. The spawned process still has the same image
    // when it opens the link, so it starts this test program again.
    std::string program = "/proc/self/exe";
    // The filter matches the child's suite and not this one, so the child does not spawn a child
    // of its own.
    std::string filter = "--gtest_filter=SessionGraphicsStartupWithoutDriver.*";
    std::vector<char*> argv{program.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    // A GoogleTest program returns 0 when no test failed, and a skipped test counts as no failure.
    // The marker variable must therefore reach the child, or its checks would be skipped and this
    // would still pass.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
