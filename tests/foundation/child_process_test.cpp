/*
 * Starts real processes, the helper program or /bin/sh, and checks both ways of driving them: Run,
 * which starts, waits and returns one result, and ChildProcess, whose owner waits, writes and
 * terminates step by step. Much of it turns on ownership: terminating or destroying a child takes
 * its whole process group along, and an exit can be observed long before the pid is given back.
 * Output arrives through callbacks, so the tests read it only after Run has returned, the
 * ChildProcess is gone, or WaitFor has seen the awaited text. Failures are told apart by status
 * and errno value.
 */
#include "foundation/process/ChildProcess.h"

#include "tests/foundation/support/G_ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{

using namespace Orvex::Platform::Process;
using namespace Orvex::Tests::ProcessSupport;
namespace fs = std::filesystem;

// For tests that hold the child themselves. HelperRun fills the same three fields for Run, which
// takes a request type of its own.
ChildProcessStartRequest HelperRequest(std::initializer_list<const char*> arguments)
{
    ChildProcessStartRequest request;
    request.executable = HelperProgram();
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = Wide(arguments);
    return request;
}

ProcessRunRequest HelperRun(std::initializer_list<const char*> arguments)
{
    ProcessRunRequest request;
    request.executable = HelperProgram();
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = Wide(arguments);
    return request;
}

ProcessRunRequest ShellRun(const char* script)
{
    ProcessRunRequest request;
    request.executable = "/bin/sh";
    request.workingDirectory = fs::temp_directory_path();
    // The script is one argument, so the shell alone splits and expands it.
    request.arguments = Wide({"-c", script});
    return request;
}

ChildProcess StartOrFail(const ChildProcessStartRequest& request)
{
    // Preset to 1 so that the check proves Start writes 0 on success. After a failure the caller
    // still gets an object, but an invalid one, whose calls answer EINVAL.
    std::uint32_t error = 1;
    ChildProcess child = ChildProcess::Start(request, error);
    EXPECT_EQ(error, 0u);
    return child;
}

TEST(ChildProcessTest, ExitCodesFollowTheStatusOrTheSignal)
{
    struct Case
    {
        const char* script;
        std::int32_t exitCode;
    };
    // A death by signal n gives 128 + n: SIGTERM is 15 and gives 143, SIGKILL is 9 and gives 137.
    // $$ is the shell's own pid, so the script ends itself.
    const Case cases[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 128 + SIGTERM}, {"kill -KILL $$", 137},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.script);
        const ProcessRunResult result = Orvex::Platform::Process::Run(ShellRun(item.script));
        // Completed means that the process ended, also when a signal ended it or its code is not
        // zero.
        EXPECT_EQ(result.status, ProcessRunStatus::Completed);
        EXPECT_EQ(result.exitCode, item.exitCode);
        EXPECT_EQ(result.nativeError, 0u);
    }
}

// Two pipe ends handed to the child as its descriptors 3 and 4; no other descriptor of
// ours reaches it.
TEST(ChildProcessTest, InheritedDescriptorsArriveAtTheirNumbersAndNothingElseDoes)
{
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // With close-on-exec set, these ends can reach the child only through the inheritedDescriptors
    // list.
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    // Opened without close-on-exec, so a plain exec would pass it on. It must be missing from the
    // list the child prints.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    ChildProcessStartRequest request;
    request.executable = "/bin/sh";
    request.workingDirectory = fs::temp_directory_path();
    // The child copies one line from descriptor 4 to descriptor 3, adds a plus sign, then lists
    // its open descriptors in order on one line. tr turns the last newline into a space, hence the
    // space at the end of the expected text.
    const std::string script =
        "read line <&4; printf '%s+' \"$line\" >&3; ls /proc/self/fd | sort -n | tr '\\n' ' ' >&3";
    request.arguments = Wide({"-c", script.c_str()});
    // Each pair holds the number in the child first and our descriptor second.
    request.inheritedDescriptors = {{3, fromChild[1]}, {4, toChild[0]}};
    ChildProcess child = StartOrFail(request);
    ::close(fromChild[1]);
    ::close(toChild[0]);
    // Our copies of the child's ends are closed by now. Were fromChild[1] still open here, the
    // read loop below would never see end of file.
    ASSERT_EQ(::write(toChild[1], "hello\n", 6), 6);
    ::close(toChild[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(fromChild[0], buffer, sizeof(buffer))) > 0;)
    {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fromChild[0]);
    ::close(stray);
    EXPECT_EQ(child.WaitForExit(20000).exitCode, 0);
    // ls itself opens one more descriptor for the folder it lists.
    EXPECT_TRUE(got == "hello+0 1 2 3 4 5 " || got == "hello+0 1 2 3 4 ") << got;

    ChildProcessStartRequest bad = request;
    std::uint32_t error = 0;
    // Each list breaks one rule: 2 is a standard stream and no valid target, -1 is no descriptor,
    // and 3 is given twice. The request is otherwise the one that worked above.
    for (const auto& descriptors : std::vector<std::vector<InheritedDescriptor>>{{{2, 0}}, {{3, -1}}, {{3, 0}, {3, 1}}})
    {
        bad.inheritedDescriptors = descriptors;
        ChildProcess refused = ChildProcess::Start(bad, error);
        EXPECT_EQ(error, static_cast<std::uint32_t>(EINVAL));
        EXPECT_FALSE(refused.Snapshot().valid);
    }
}

TEST(ChildProcessTest, RunDeliversAMebibyteOfStandardOutputWholeBeforeReturning)
{
    constexpr std::size_t size = 1024 * 1024;
    OutputCollector output;
    ProcessRunRequest request = HelperRun({"print-bytes", "1048576"});
    request.standardOutput = output.Callback();

    // Nothing waits for the collector afterwards, so Run must have delivered the last byte before
    // it returns.
    const ProcessRunResult result = Orvex::Platform::Process::Run(request);

    ASSERT_EQ(result.status, ProcessRunStatus::Completed);
    EXPECT_EQ(result.exitCode, 0);
    const std::string bytes = output.Text();
    // Stops the test on a wrong size, as the loop below indexes up to the full size.
    ASSERT_EQ(bytes.size(), size);
    for (std::size_t i = 0; i < size; ++i)
    {
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]), PatternByte(i)) << "at byte " << i;
    }
    // 1048576 / 4096 is 256, so the output must come in at least 256 pieces, as it is read, and
    // not as one block at the end.
    EXPECT_GE(output.Chunks(), size / 4096);
}

TEST(ChildProcessTest, StandardOutputAndErrorArriveSeparately)
{
    OutputCollector output;
    OutputCollector error;
    ProcessRunRequest request = HelperRun({"both-streams"});
    request.standardOutput = output.Callback();
    request.standardError = error.Callback();

    ASSERT_EQ(Orvex::Platform::Process::Run(request).status, ProcessRunStatus::Completed);
    EXPECT_EQ(output.Text(), "to standard output");
    EXPECT_EQ(error.Text(), "to standard error");
}

TEST(ChildProcessTest, RunTimeOutKillsTheWholeProcessGroup)
{
    // The shell starts a sleeper in its own group and reports its pid.
    OutputCollector output;
    // The sleeper's output goes to /dev/null so that it does not hold the output pipe open. The
    // wait keeps the shell itself running into the time-out.
    ProcessRunRequest request = ShellRun("sleep 30 >/dev/null & echo $!; wait");
    // Long enough for a loaded machine to reach the echo before the time-out.
    request.timeoutMilliseconds = 1000;
    request.standardOutput = output.Callback();

    const auto started = std::chrono::steady_clock::now();
    const ProcessRunResult result = Orvex::Platform::Process::Run(request);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result.status, ProcessRunStatus::TimedOut);
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ETIMEDOUT));
    // The clock starts before Run, so the elapsed time can only be longer than the time-out, never
    // shorter.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
    const pid_t sleeper = static_cast<pid_t>(std::atoi(output.Text().c_str()));
    ASSERT_GT(sleeper, 0);
    // Looked at without any further waiting, so the group has to be dead by the time Run returns.
    // Killing the shell alone would leave the sleeper live for 30 seconds.
    EXPECT_FALSE(IsLive(sleeper));
}

TEST(ChildProcessTest, RunCancellation)
{
    TemporaryFolder folder;
    const fs::path marker = folder.Path() / "started";
    // The marker appears only once the script runs, which lets the test tell a child that started
    // from one that did not.
    ProcessRunRequest request = ShellRun(("touch '" + marker.string() + "'; sleep 30").c_str());

    // A check that throws before the start: nothing runs.
    int calls = 0;
    request.isCancelled = [&]() -> bool
    {
        ++calls;
        throw std::runtime_error("stop");
    };
    ProcessRunResult result = Orvex::Platform::Process::Run(request);
    EXPECT_EQ(result.status, ProcessRunStatus::Cancelled);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.nativeError, 0u);
    // The throw counts as a cancellation at the first call, and the check is not asked again.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(marker));

    // A check that turns true once the child runs: the child is killed.
    request.isCancelled = [&] { return fs::exists(marker); };
    // The same request runs again with the new check, which is false before the start and so lets
    // the child begin. The answer must be Cancelled although a process had to be killed for it.
    result = Orvex::Platform::Process::Run(request);
    EXPECT_EQ(result.status, ProcessRunStatus::Cancelled);
    EXPECT_EQ(result.nativeError, 0u);
}

TEST(ChildProcessTest, InvalidRequestsStartNothing)
{
    TemporaryFolder folder;
    const fs::path file = folder.Path() / "plain.txt";
    std::ofstream(file) << "x";

    struct Case
    {
        const char* name;
        fs::path executable;
        fs::path workingDirectory;
        std::vector<std::wstring> arguments;
        std::int64_t timeout;
    };
    // Each row spoils one field and keeps the others valid; a time-out of 0 is valid. 0xD800 alone
    // is half of a surrogate pair and has no UTF-8 form. The length 3 keeps the NUL inside the
    // string, which would otherwise end after "a".
    const Case cases[] = {
        {"empty executable", {}, folder.Path(), {}, 0},
        {"empty folder", HelperProgram(), {}, {}, 0},
        {"negative time-out", HelperProgram(), folder.Path(), {}, -1},
        {"folder as executable", folder.Path(), folder.Path(), {}, 0},
        {"missing executable", folder.Path() / "missing", folder.Path(), {}, 0},
        {"file as working folder", HelperProgram(), file, {}, 0},
        {"missing working folder", HelperProgram(), folder.Path() / "missing", {}, 0},
        {"surrogate in an argument",
         HelperProgram(),
         folder.Path(),
         {std::wstring(1, static_cast<wchar_t>(0xD800))},
         0},
        {"NUL in an argument", HelperProgram(), folder.Path(), {std::wstring(L"a\0b", 3)}, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        ProcessRunRequest run;
        run.executable = item.executable;
        run.workingDirectory = item.workingDirectory;
        run.arguments = item.arguments;
        run.timeoutMilliseconds = item.timeout;
        const ProcessRunResult result = Orvex::Platform::Process::Run(run);
        EXPECT_EQ(result.status, ProcessRunStatus::StartFailed);
        // Missing files and wrong file types are reported as EINVAL too, not as ENOENT or the
        // like.
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));

        // The start request is given no time-out, so the negative row would be a valid request
        // here and would start the helper.
        if (item.timeout >= 0)
        {
            ChildProcessStartRequest start;
            start.executable = item.executable;
            start.workingDirectory = item.workingDirectory;
            start.arguments = item.arguments;
            std::uint32_t error = 0;
            ChildProcess child = ChildProcess::Start(start, error);
            EXPECT_EQ(error, static_cast<std::uint32_t>(EINVAL));
            EXPECT_FALSE(child.Snapshot().valid);
        }
    }
}

TEST(ChildProcessTest, AnEmptyChildProcessAnswersInvalid)
{
    ChildProcess empty;
    const ChildProcessSnapshot snapshot = empty.Snapshot();
    EXPECT_FALSE(snapshot.valid);
    EXPECT_EQ(snapshot.nativeError, static_cast<std::uint32_t>(EINVAL));
    // A default-constructed object can be called like any other: each call answers with EINVAL
    // instead of failing in some other way.
    EXPECT_EQ(empty.WaitForExit(0).status, ProcessWaitStatus::Failed);
    EXPECT_EQ(empty.WaitForExit(0).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(empty.TerminateAndWait(0, 0).nativeError, static_cast<std::uint32_t>(EINVAL));
    const std::uint8_t byte = 1;
    const BytePipeResult write = empty.WriteStandardInput({&byte, 1}, 0);
    EXPECT_EQ(write.status, BytePipeStatus::Failed);
    EXPECT_EQ(write.nativeError, static_cast<std::uint32_t>(EINVAL));
    // Returns nothing to compare; it only has to come back without harm.
    empty.CloseStandardInput();
}

TEST(ChildProcessTest, WaitingObservesTheExitAndKeepsReportingIt)
{
    ChildProcess child = StartOrFail(HelperRequest({"sleep", "30000"}));
    ChildProcessSnapshot snapshot = child.Snapshot();
    ASSERT_TRUE(snapshot.valid);
    EXPECT_TRUE(snapshot.running);
    EXPECT_GT(snapshot.processId, 0u);

    // A zero time-out looks once and returns. TimedOut here means still running and leaves the
    // child untouched.
    ProcessWaitResult wait = child.WaitForExit(0);
    EXPECT_EQ(wait.status, ProcessWaitStatus::TimedOut);
    EXPECT_EQ(wait.nativeError, static_cast<std::uint32_t>(ETIMEDOUT));
    EXPECT_EQ(child.WaitForExit(-1).nativeError, static_cast<std::uint32_t>(EINVAL));

    wait = child.TerminateAndWait(0, 5000);
    EXPECT_EQ(wait.status, ProcessWaitStatus::Exited);
    // 128 + 9: the child was ended by SIGKILL.
    EXPECT_EQ(wait.exitCode, 137);
    // Asked twice, since looking at the exit must not use it up.
    for (int i = 0; i < 2; ++i)
    {
        snapshot = child.Snapshot();
        EXPECT_TRUE(snapshot.valid);
        EXPECT_TRUE(snapshot.exited);
        EXPECT_FALSE(snapshot.running);
        EXPECT_EQ(snapshot.exitCode, 137);
    }
    // Terminating a child that has already exited returns its recorded code, even with no time to
    // wait.
    EXPECT_EQ(child.TerminateAndWait(0, 0).exitCode, 137);
}

TEST(ChildProcessTest, TerminateKillsTheWholeGroupNotOnlyTheLeader)
{
    // The shell waits for a sleeper it started: killing the shell alone would leave
    // the sleeper running.
    ChildProcessStartRequest request;
    request.executable = "/bin/sh";
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = Wide({"-c", "sleep 30 >/dev/null & echo $!; wait"});
    OutputCollector output;
    request.standardOutput = output.Callback();
    ChildProcess child = StartOrFail(request);
    // The newline shows that the whole pid has arrived. Without it, atoi could read only its first
    // digits.
    ASSERT_TRUE(output.WaitFor("\n"));
    const pid_t sleeper = static_cast<pid_t>(std::atoi(output.Text().c_str()));
    ASSERT_GT(sleeper, 0);
    ASSERT_TRUE(IsLive(sleeper));

    const ProcessWaitResult ended = child.TerminateAndWait(0, 10000);
    EXPECT_EQ(ended.status, ProcessWaitStatus::Exited);
    EXPECT_EQ(ended.exitCode, 137);
    // Looked at while `child` still exists, since its destructor kills the group too.
    EXPECT_TRUE(WaitUntilGone(sleeper, std::chrono::milliseconds(10000)));
    EXPECT_TRUE(child.Snapshot().valid);
}

TEST(ChildProcessTest, AnExitedLeaderKeepsItsGroupUntilTheOwnerKillsIt)
{
    // The shell leaves a sleeper behind in its group and exits at once.
    ChildProcessStartRequest request;
    request.executable = "/bin/sh";
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = Wide({"-c", "sleep 30 >/dev/null & echo $!"});
    OutputCollector output;
    request.standardOutput = output.Callback();
    // Held by pointer so that the test can destroy the child at a chosen point and look at the
    // processes just before and after.
    auto child = std::make_unique<ChildProcess>(StartOrFail(request));
    const pid_t leader = static_cast<pid_t>(child->Snapshot().processId);

    const ProcessWaitResult wait = child->WaitForExit(10000);
    ASSERT_EQ(wait.status, ProcessWaitStatus::Exited);
    EXPECT_EQ(wait.exitCode, 0);
    // The leader's exit does not mean that the callback has run yet, so the pid is waited for
    // separately.
    ASSERT_TRUE(output.WaitFor("\n"));
    const pid_t sleeper = static_cast<pid_t>(std::atoi(output.Text().c_str()));
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(IsLive(sleeper));
    // Observed but not reaped: the leader's pid, and so its group id, stays taken.
    EXPECT_EQ(ProcessState(leader), std::optional<char>('Z'));

    child.reset();
    // No polling here: the destructor must have killed the group before it returns.
    EXPECT_FALSE(IsLive(sleeper));
    // The leader is no longer a zombie, so it has been reaped. The check asks for no more than
    // that, because a freed pid may already belong to another process.
    EXPECT_NE(ProcessState(leader), std::optional<char>('Z'));
}

TEST(ChildProcessTest, AChildReapedElsewhereIsNeverSignalled)
{
    // With SIGCHLD ignored the system reaps children itself; their pids are free for
    // reuse, so neither a wait nor a kill may treat them as ours.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    {
        // The inner block makes the destructor run while SIGCHLD is still ignored, so it too meets
        // a child that the system has reaped.
        ChildProcess child = StartOrFail(HelperRequest({"exit", "0"}));
        const ProcessWaitResult wait = child.WaitForExit(10000);
        EXPECT_EQ(wait.status, ProcessWaitStatus::Failed);
        // The exit status is lost with the reaped child, so the wait reports a failure and not a
        // made-up exit code.
        EXPECT_EQ(wait.nativeError, static_cast<std::uint32_t>(ECHILD));
        const ProcessWaitResult kill = child.TerminateAndWait(0, 0);
        EXPECT_EQ(kill.status, ProcessWaitStatus::Failed);
        EXPECT_EQ(kill.nativeError, static_cast<std::uint32_t>(ECHILD));
    }
    ::sigaction(SIGCHLD, &previous, nullptr);
}

TEST(ChildProcessTest, DestroyingARunningChildKillsIt)
{
    pid_t pid = 0;
    {
        ChildProcess child = StartOrFail(HelperRequest({"sleep", "30000"}));
        pid = static_cast<pid_t>(child.Snapshot().processId);
        ASSERT_TRUE(IsLive(pid));
        // After the move only the new object owns the process. The old one turns invalid, so the
        // kill happens once, at the end of the block.
        ChildProcess moved = std::move(child);
        EXPECT_FALSE(child.Snapshot().valid);
        EXPECT_TRUE(moved.Snapshot().running);
    }
    // Not even a zombie is left, so the destructor has both killed and reaped the child.
    EXPECT_FALSE(ProcessState(pid).has_value());
}

TEST(ChildProcessTest, StandardInputReachesTheChildUntilClosed)
{
    // More than the pipes hold by default in either direction. The output has to be taken in while
    // the write is still going on, or cat would block on its output, stop reading, and the write
    // would time out.
    constexpr std::size_t size = 1024 * 1024;
    ChildProcessStartRequest request = HelperRequest({"cat"});
    request.redirectStandardInput = true;
    OutputCollector output;
    request.standardOutput = output.Callback();
    ChildProcess child = StartOrFail(request);

    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = PatternByte(i);
    }
    const BytePipeResult write = child.WriteStandardInput(bytes, 30000);
    EXPECT_EQ(write.status, BytePipeStatus::Completed);
    EXPECT_EQ(write.bytesWritten, size);
    EXPECT_EQ(child.WriteStandardInput({}, 0).status, BytePipeStatus::Completed);

    // cat ends only at end of file, so without this the wait below would time out.
    child.CloseStandardInput();
    const BytePipeResult closed = child.WriteStandardInput(bytes, 1000);
    EXPECT_EQ(closed.status, BytePipeStatus::Closed);
    EXPECT_EQ(closed.nativeError, static_cast<std::uint32_t>(EPIPE));
    EXPECT_EQ(closed.bytesWritten, 0u);

    const ProcessWaitResult wait = child.WaitForExit(10000);
    EXPECT_EQ(wait.status, ProcessWaitStatus::Exited);
    EXPECT_EQ(wait.exitCode, 0);
    // Dropping the child comes before reading the text, as its exit alone does not show that all
    // output has been delivered.
    child = ChildProcess();
    EXPECT_EQ(output.Text(), std::string(bytes.begin(), bytes.end()));
}

TEST(ChildProcessTest, WritingToAChildThatStoppedReadingReportsClosed)
{
    ChildProcessStartRequest request = HelperRequest({"exit", "0"});
    request.redirectStandardInput = true;
    ChildProcess child = StartOrFail(request);
    // Waiting for the exit first makes sure that the read end is closed. With the child still
    // there, 4096 bytes would fit into the pipe and the write could complete.
    ASSERT_EQ(child.WaitForExit(10000).status, ProcessWaitStatus::Exited);

    const std::vector<std::uint8_t> bytes(4096, 7);
    const BytePipeResult write = child.WriteStandardInput(bytes, 1000);
    EXPECT_EQ(write.status, BytePipeStatus::Closed);
    EXPECT_EQ(write.nativeError, static_cast<std::uint32_t>(EPIPE));

    // Without a standard-input pipe there is nothing to write to.
    ChildProcess plain = StartOrFail(HelperRequest({"sleep", "30000"}));
    // Closed, not TimedOut, although the child is running and the time-out is zero.
    EXPECT_EQ(plain.WriteStandardInput(bytes, 0).status, BytePipeStatus::Closed);
}

TEST(ChildProcessTest, AStalledWriteTimesOutOrIsCancelled)
{
    ChildProcessStartRequest request = HelperRequest({"sleep", "30000"});
    request.redirectStandardInput = true;
    ChildProcess child = StartOrFail(request);
    // The child does not read its input, so 8 MiB cannot fit and the write has to stall partway.
    const std::vector<std::uint8_t> bytes(8 * 1024 * 1024, 1);

    const BytePipeResult timedOut = child.WriteStandardInput(bytes, 50);
    EXPECT_EQ(timedOut.status, BytePipeStatus::TimedOut);
    EXPECT_EQ(timedOut.nativeError, static_cast<std::uint32_t>(ETIMEDOUT));
    EXPECT_GT(timedOut.bytesWritten, 0u);
    EXPECT_LT(timedOut.bytesWritten, bytes.size());

    int polls = 0;
    // The check is false three times and true at the fourth call, so the stalled write has to keep
    // asking it. The pipe is still full from the write before.
    const BytePipeResult cancelled = child.WriteStandardInput(bytes, 30000, [&] { return ++polls > 3; });
    EXPECT_EQ(cancelled.status, BytePipeStatus::Cancelled);
    EXPECT_EQ(cancelled.nativeError, static_cast<std::uint32_t>(ECANCELED));
}

TEST(ChildProcessTest, SearchDirectoriesGoInFrontOfThePaths)
{
    TemporaryFolder folder;
    const fs::path first = folder.Path() / "first";
    const fs::path second = folder.Path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const char* libraries = std::getenv("LD_LIBRARY_PATH");
    // The expected text tells an unset variable from an empty one, as the helper prints them
    // differently.
    const std::string librariesText = libraries != nullptr ? libraries : "<unset>";
    // An unset or empty variable adds no colon. An empty entry in such a list stands for the
    // current folder, which must not slip into the search.
    const std::string librariesAfter = libraries != nullptr && *libraries != '\0' ? std::string(":") + libraries : "";

    struct Case
    {
        const char* name;
        std::vector<fs::path> directories;
        std::string expected;
    };
    const std::string prefix = first.string() + ":" + second.string();
    // With PATH=/usr/bin the first row expects first:second:/usr/bin, the missing folder and the
    // empty path being dropped. When no folder is left, both variables must arrive unchanged, and
    // an unset one stays unset.
    const Case cases[] = {
        {"existing folders in order, missing ones left out",
         {first, folder.Path() / "missing", {}, second},
         "PATH=" + prefix + (path.empty() ? "" : ":" + path) + "\nLD_LIBRARY_PATH=" + prefix + librariesAfter + "\n"},
        {"only missing folders",
         {folder.Path() / "missing"},
         "PATH=" + path + "\nLD_LIBRARY_PATH=" + librariesText + "\n"},
        {"none", {}, "PATH=" + path + "\nLD_LIBRARY_PATH=" + librariesText + "\n"},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        ChildProcessStartRequest request = HelperRequest({"env", "PATH", "LD_LIBRARY_PATH"});
        request.searchDirectories = item.directories;
        OutputCollector output;
        request.standardOutput = output.Callback();
        {
            // The block ends the child's life before the output is compared, so all of it has been
            // delivered.
            ChildProcess child = StartOrFail(request);
            EXPECT_EQ(child.WaitForExit(10000).status, ProcessWaitStatus::Exited);
        }
        EXPECT_EQ(output.Text(), item.expected);
    }
}

TEST(ChildProcessTest, TheChildRunsInItsFolderAndInheritsNoDescriptors)
{
    TemporaryFolder folder;
    // Deliberately not close-on-exec.
    int leaked[2] = {-1, -1};
    ASSERT_EQ(::pipe(leaked), 0);

    // The helper reports descriptors beyond the ones it is meant to have, so an empty text means
    // that the leaked pair did not get through.
    ProcessRunRequest descriptors = HelperRun({"fds"});
    OutputCollector listing;
    descriptors.standardOutput = listing.Callback();
    EXPECT_EQ(Orvex::Platform::Process::Run(descriptors).status, ProcessRunStatus::Completed);
    EXPECT_EQ(listing.Text(), "");

    ProcessRunRequest where = ShellRun("pwd -P");
    where.workingDirectory = folder.Path();
    OutputCollector folderText;
    where.standardOutput = folderText.Callback();
    EXPECT_EQ(Orvex::Platform::Process::Run(where).status, ProcessRunStatus::Completed);
    // Both sides are resolved, pwd by -P and the folder by canonical, so a temporary folder behind
    // a symbolic link still compares equal.
    EXPECT_EQ(folderText.Text(), fs::canonical(folder.Path()).string() + "\n");

    ::close(leaked[0]);
    ::close(leaked[1]);
}

TEST(ChildProcessTest, AThrowingOutputCallbackStopsOnlyItsStream)
{
    // The child meets a broken pipe and, with SIGPIPE at its default, ends by it.
    ProcessRunRequest request = HelperRun({"print-bytes", "4194304"});
    // Atomic because the callback may be called from another thread than the one that reads the
    // count.
    std::atomic<int> calls{0};
    request.standardOutput = [&](std::span<const std::uint8_t>)
    {
        ++calls;
        throw std::runtime_error("enough");
    };
    const ProcessRunResult result = Orvex::Platform::Process::Run(request);
    // The exception stays inside: Run does not throw and reports an ordinary end, with 128 + 13 =
    // 141 for SIGPIPE.
    EXPECT_EQ(result.status, ProcessRunStatus::Completed);
    EXPECT_EQ(result.exitCode, 128 + SIGPIPE);
    // After the throw the callback is not called again, although more output was on its way.
    EXPECT_EQ(calls.load(), 1);
}

} // namespace
