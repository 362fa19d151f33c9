/*
 * Checks the launch and wait halves of an application restart against real processes. The launch
 * tests start or refuse copies of a helper program, and a started helper writes its folder and
 * arguments to a file that the test polls for and compares. The wait tests pass a parent's process
 * id in the restart switch and check the status and native error that come back. Where waiter and
 * parent must run the same program, both are helpers and the waiter reports its status as an exit
 * code.
 */
#include "foundation/process/ApplicationRestart.h"

#include "foundation/process/ChildProcess.h"
#include "tests/foundation/support/G_ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Platform::Process;
using namespace Orvex::Tests::ProcessSupport;
namespace fs = std::filesystem;

// Widens the value byte by byte, which is exact for the ASCII digits, signs and letters used here.
// An empty value gives the bare prefix, which the wait test uses as a malformed switch.
std::wstring SwitchFor(const std::string& value)
{
    return std::wstring(RestartParentSwitchPrefix) + std::wstring(value.begin(), value.end());
}

std::vector<std::string> ReadLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

bool WaitForFile(const fs::path& file)
{
    // 5000 attempts with a 2 ms sleep give the other process at least 10 seconds before the wait
    // is given up.
    for (int attempt = 0; attempt < 5000; ++attempt)
    {
        if (fs::exists(file))
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

ChildProcess StartHelper(std::vector<std::wstring> arguments)
{
    ChildProcessStartRequest request;
    request.executable = HelperProgram();
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = std::move(arguments);
    std::uint32_t error = 0;
    ChildProcess child = ChildProcess::Start(request, error);
    // EXPECT is used because an ASSERT returns without a value, which a function returning
    // ChildProcess cannot do. After a failed start the test is marked as failed and the caller
    // still gets the object.
    EXPECT_EQ(error, 0u);
    return child;
}

TEST(ApplicationRestartTest, LaunchStartsTheExecutableWithANewRestartSwitch)
{
    TemporaryFolder folder;
    // The copy must carry exactly this name: the next test shows that the same program under
    // another name is refused.
    const fs::path executable = folder.Path() / "Orvex";
    fs::copy_file(HelperProgram(), executable);
    const fs::path record = folder.Path() / "arguments.txt";
    const fs::path workingDirectory = folder.Path() / "work";
    fs::create_directories(workingDirectory);

    RestartLaunchRequest request;
    request.executable = executable;
    request.workingDirectory = workingDirectory;
    // The switch with 77 stands for one left from an earlier restart. It is absent from the
    // expected arguments below, where a single switch with this process's own id comes last, so a
    // chain of restarts does not pile up switches.
    request.arguments = {L"record", record.wstring(), L"a", L"b", SwitchFor("77")};
    const RestartLaunchResult result = LaunchRestartAfterCurrentProcessExit(request);
    ASSERT_EQ(result.status, RestartLaunchStatus::Launched);
    EXPECT_EQ(result.nativeError, 0u);

    // Launched can be reported before the new process has written its record, so the file has to
    // be waited for.
    ASSERT_TRUE(WaitForFile(record));
    // The record holds the working directory, then the executable, then one argument per line. The
    // directory is made canonical because a process sees its current folder with symbolic links
    // resolved, while the temporary path may contain some.
    const std::vector<std::string> expected = {fs::canonical(workingDirectory).string(),
                                               executable.string(),
                                               "record",
                                               record.string(),
                                               "a",
                                               "b",
                                               "--orvex-restart-parent-pid=" + std::to_string(::getpid())};
    EXPECT_EQ(ReadLines(record), expected);
}

TEST(ApplicationRestartTest, LaunchRefusesAnythingButTheApplicationExecutable)
{
    TemporaryFolder folder;
    // These are real, runnable copies, so a refusal can only come from the name.
    for (const char* name : {"orvex", "ORVEX", "Orvex2", "helper"})
    {
        fs::copy_file(HelperProgram(), folder.Path() / name);
    }
    fs::create_directories(folder.Path() / "dir" / "Orvex");
    // A valid executable for the rows that test the folder or an argument, so that nothing else in
    // them is wrong.
    const fs::path good = folder.Path() / "good";
    fs::create_directories(good);
    fs::copy_file(HelperProgram(), good / "Orvex");

    struct Case
    {
        const char* label;
        fs::path executable;
        fs::path workingDirectory;
        std::vector<std::wstring> arguments;
    };
    // The checks must tell a regular file from a folder of the right name and compare the name
    // with its case. In the last row 0xDC00 is half of a surrogate pair on its own, which has no
    // valid UTF-8 form to pass to a process.
    const Case cases[] = {
        {"lower-case name", folder.Path() / "orvex", folder.Path(), {}},
        {"upper-case name", folder.Path() / "ORVEX", folder.Path(), {}},
        {"longer name", folder.Path() / "Orvex2", folder.Path(), {}},
        {"other program", folder.Path() / "helper", folder.Path(), {}},
        {"a folder named Orvex", folder.Path() / "dir" / "Orvex", folder.Path(), {}},
        {"missing file", folder.Path() / "missing" / "Orvex", folder.Path(), {}},
        {"empty executable", {}, folder.Path(), {}},
        {"empty folder", good / "Orvex", {}, {}},
        {"argument not Unicode", good / "Orvex", folder.Path(), {std::wstring(1, static_cast<wchar_t>(0xDC00))}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.label);
        const RestartLaunchResult result =
            LaunchRestartAfterCurrentProcessExit({item.executable, item.workingDirectory, item.arguments});
        EXPECT_EQ(result.status, RestartLaunchStatus::InvalidRequest);
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
    }
}

TEST(ApplicationRestartTest, WaitChecksTheSwitchBeforeWaiting)
{
    const std::string self = std::to_string(::getpid());
    struct Case
    {
        const char* label;
        std::vector<std::wstring> arguments;
        std::int64_t timeout;
        RestartParentWaitStatus status;
    };
    // The zero time-out row has no switch and still expects InvalidRequest, so the time-out is
    // judged before a missing switch is reported. 2147483648 is one above the largest signed
    // 32-bit value. Two switches are refused even when they agree, and a process waiting for its
    // own id could not see it end.
    const Case cases[] = {
        {"no switch", {L"--other", L"x"}, 1, RestartParentWaitStatus::NoRestartParent},
        {"no arguments", {}, 5000, RestartParentWaitStatus::NoRestartParent},
        {"time-out below 1 ms", {}, 0, RestartParentWaitStatus::InvalidRequest},
        {"zero", {SwitchFor("0")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"letters after the number", {SwitchFor("12abc")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"empty value", {SwitchFor("")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"sign", {SwitchFor("+12")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"above the signed 32-bit range", {SwitchFor("2147483648")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"overflow", {SwitchFor("99999999999999999999999")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"two switches", {SwitchFor("12"), SwitchFor("12")}, 1000, RestartParentWaitStatus::InvalidRequest},
        {"this process", {SwitchFor(self)}, 1000, RestartParentWaitStatus::InvalidRequest},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.label);
        const RestartParentWaitResult result = WaitForRestartParent(item.arguments, item.timeout);
        EXPECT_EQ(result.status, item.status);
        // Having no restart parent is a normal start, so it carries no error number; only a
        // refused request does.
        EXPECT_EQ(result.nativeError,
                  item.status == RestartParentWaitStatus::InvalidRequest ? static_cast<std::uint32_t>(EINVAL) : 0u);
    }
}

TEST(ApplicationRestartTest, AParentThatHasAlreadyGoneCountsAsExited)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit so that it runs none of the test program's exit handlers and
    // does not flush copied output buffers a second time.
    if (pid == 0)
    {
        ::_exit(0);
    }
    int status = 0;
    // Reaping the child removes its process entry, so the id below no longer names the child at
    // all. The last test covers a parent that has ended in another way.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // The unrelated first argument shows that the switch is found at a later position too.
    const RestartParentWaitResult result = WaitForRestartParent({L"x", SwitchFor(std::to_string(pid))}, 5000);
    EXPECT_EQ(result.status, RestartParentWaitStatus::ParentExited);
    EXPECT_EQ(result.nativeError, 0u);
}

TEST(ApplicationRestartTest, AParentRunningAnotherProgramIsNotWaitedFor)
{
    ChildProcessStartRequest request;
    request.executable = "/bin/sleep";
    request.workingDirectory = "/";
    // The program sleeps for 30 seconds, so it is still running when its id is checked.
    request.arguments = {L"30"};
    std::uint32_t error = 0;
    ChildProcess other = ChildProcess::Start(request, error);
    ASSERT_EQ(error, 0u);

    const std::string pid = std::to_string(other.Snapshot().processId);
    // Waiting would end in ParentExited or TimedOut. InvalidRequest shows that the id was turned
    // down because its process runs a different executable, as can happen when an id is reused.
    const RestartParentWaitResult result = WaitForRestartParent({SwitchFor(pid)}, 30000);
    EXPECT_EQ(result.status, RestartParentWaitStatus::InvalidRequest);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
}

// The waiting copy and the parent both run the helper, so their executables match.
TEST(ApplicationRestartTest, TheNewCopyWaitsForTheSameProgramToEnd)
{
    struct Case
    {
        const char* label;
        const char* parentSleepMilliseconds;
        const char* waitMilliseconds;
        bool parentEndsFirst;
        RestartParentWaitStatus status;
    };
    // Each pair of times is far apart, so the outcome does not hang on scheduling: a 200 ms parent
    // ends well inside a 30000 ms wait, and a 200 ms wait runs out long before a 30000 ms parent
    // ends.
    const Case cases[] = {
        {"parent ends while waited for", "200", "30000", false, RestartParentWaitStatus::ParentExited},
        {"parent ended, not yet reaped", "0", "30000", true, RestartParentWaitStatus::ParentExited},
        {"parent keeps running", "30000", "200", false, RestartParentWaitStatus::TimedOut},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.label);
        ChildProcess parent = StartHelper(Wide({"sleep", item.parentSleepMilliseconds}));
        const std::string pid = std::to_string(parent.Snapshot().processId);
        if (item.parentEndsFirst)
        {
            // Makes sure that the parent has ended before the waiter starts; otherwise this row
            // could turn into the first one.
            ASSERT_EQ(parent.WaitForExit(10000).status, ProcessWaitStatus::Exited);
        }
        ChildProcess waiter = StartHelper({L"restart-wait", Wide({item.waitMilliseconds}).front(), SwitchFor(pid)});
        // The 20 second limit is shorter than the 30 second waits, so a waiter that misses its
        // parent's end fails here instead of passing late.
        const ProcessWaitResult waited = waiter.WaitForExit(20000);
        ASSERT_EQ(waited.status, ProcessWaitStatus::Exited);
        EXPECT_EQ(waited.exitCode, static_cast<std::int32_t>(item.status));
    }
}

} // namespace
