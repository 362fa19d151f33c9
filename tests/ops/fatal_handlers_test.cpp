// Fatal handlers and the hang watchdog, in real child processes: the signal report
// written inside the handler, the terminate, out-of-memory and FailFast paths, a
// normal exit while installed, and silent heartbeats.

#include "tests/ops/crash_child.h"

#include <gtest/gtest.h>

#include <csignal>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::CrashDumpService;

// Builds the name the signal handler gives its report: process 1234 dying of signal 6 gives
// orvex-crash-signal-1234-6.txt. The suffix "-2" covers the second name, used when the first one
// is taken.
std::string SignalReportName(std::uint32_t processId, int signal, const std::string& suffix = "")
{
    return "orvex-crash-signal-" + std::to_string(processId) + "-" + std::to_string(signal) + suffix + ".txt";
}

class FatalHandlers : public testing::Test
{
protected:
    // The folder is not created here, so a report found in it comes from a child process.
    std::filesystem::path CrashFolder() const { return folder_.Path() / "CrashDumps"; }
    // The test framework builds a new fixture for each test, so reports of one test cannot be
    // counted by another.
    TemporaryFolder folder_;
};

TEST_F(FatalHandlers, AFatalSignalLeavesABoundedReportAndTheProcessDiesOfTheSignal)
{
    // A plain signal leaves the signal report alone. Fail-fast, terminate and out-of-memory first
    // write a fuller crash report and then abort, so they leave both files and end with SIGABRT.
    const struct
    {
        const char* mode;
        int signal;
        bool crashReport;
        const char* crashReportLine;
    } cases[] = {
        {"null-write", SIGSEGV, false, nullptr},
        {"divide", SIGFPE, false, nullptr},
        {"abort", SIGABRT, false, nullptr},
        {"fail-fast", SIGABRT, true, "NativeError: 5"},
        {"terminate", SIGABRT, true, "The native runtime terminated unexpectedly."},
        {"out-of-memory", SIGABRT, true, "The native runtime exhausted available memory."},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.mode);
        // The modes share one folder. Without this removal the crash report of one mode would be
        // counted for the next.
        std::filesystem::remove_all(CrashFolder());
        const ChildOutcome outcome = RunCrashChild(CrashFolder(), item.mode);
        ASSERT_TRUE(outcome.ended) << outcome.standardError;
        // A death by signal is given as 128 plus the signal number, as shells do: 139 for SIGSEGV
        // and 134 for SIGABRT. An ordinary exit code here would mean that the handler had
        // swallowed the signal.
        EXPECT_EQ(outcome.exitCode, 128 + item.signal) << outcome.standardError;
        const std::vector<std::string> lines =
            Lines(ReadFile(CrashFolder() / SignalReportName(outcome.processId, item.signal)));
        // This check stops the test, because the lines are read by index below.
        ASSERT_EQ(lines.size(), 6U);
        EXPECT_EQ(lines[0], "OrvexStudio fatal signal report");
        EXPECT_EQ(lines[1], "ArtifactType: BoundedSignalReport");
        EXPECT_EQ(lines[2], "Signal: " + std::to_string(item.signal));
        // "FaultAddress: 0x" has 16 characters and is followed by 16 hexadecimal digits, which
        // makes 32. The address is padded to full width.
        EXPECT_TRUE(lines[3].starts_with("FaultAddress: 0x") && lines[3].size() == 32) << lines[3];
        // The digit at the end of the prefix keeps the signal reports out, since their names go on
        // with "signal" at that place.
        const std::vector<std::string> reports = FilesStartingWith(CrashFolder(), "orvex-crash-1");
        ASSERT_EQ(reports.size(), item.crashReport ? 1U : 0U);
        // The expected line is null for the plain signals, and searching for a null pointer would
        // be undefined, so the search stays behind this check.
        if (item.crashReport)
        {
            const std::string report = ReadFile(CrashFolder() / reports[0]);
            EXPECT_NE(report.find("Fatal: 1\n"), std::string::npos);
            EXPECT_NE(report.find("Category: Fatal\n"), std::string::npos);
            EXPECT_NE(report.find(item.crashReportLine), std::string::npos) << report;
        }
    }
}

TEST_F(FatalHandlers, ANullWriteNamesTheZeroFaultAddressAndFailFastWithoutTextUsesTheDefaultMessage)
{
    ChildOutcome outcome = RunCrashChild(CrashFolder(), "null-write");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(Lines(ReadFile(CrashFolder() / SignalReportName(outcome.processId, SIGSEGV)))[3],
              "FaultAddress: 0x0000000000000000");

    // The folder still holds the signal report of the first child. That does not disturb the count
    // below, which looks for crash reports alone, and a null write leaves none.
    outcome = RunCrashChild(CrashFolder(), "fail-fast");
    ASSERT_TRUE(outcome.ended);
    const std::vector<std::string> reports = FilesStartingWith(CrashFolder(), "orvex-crash-1");
    ASSERT_EQ(reports.size(), 1U);
    const std::string report = ReadFile(CrashFolder() / reports[0]);
    EXPECT_NE(report.find("Operation: FailFast\n"), std::string::npos);
    EXPECT_NE(report.find("NativeError: 5\n"), std::string::npos);
    // The child gives no text of its own, so the default sentence stands under Message. The native
    // error number 5 is still kept.
    EXPECT_NE(report.find("Message:\nThe application stopped unexpectedly.\n"), std::string::npos);
    EXPECT_NE(report.find("Severity: Fatal\nRecoverability: Fatal\n"), std::string::npos);
}

TEST_F(FatalHandlers, AReportLeftByAnEarlierProcessWithTheSameIdDoesNotCostTheCrashItsReport)
{
    // The child plants a file under its own first name (as an earlier process with
    // the same recycled id would have left it), then aborts.
    const ChildOutcome outcome = RunCrashChild(CrashFolder(), "abort-after-planted-report");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 128 + SIGABRT);
    // The handler must not overwrite a file that already has its name. The planted text is still
    // there, and the new report went to the name with "-2".
    EXPECT_EQ(ReadFile(CrashFolder() / SignalReportName(outcome.processId, SIGABRT)), "planted\n");
    const std::vector<std::string> lines =
        Lines(ReadFile(CrashFolder() / SignalReportName(outcome.processId, SIGABRT, "-2")));
    ASSERT_EQ(lines.size(), 6U);
    // SIGABRT is 6 on Linux, so the second file describes this crash and is not another leftover.
    EXPECT_EQ(lines[2], "Signal: 6");
}

TEST_F(FatalHandlers, WhenEvenTheReportCannotAllocateTheProcessStillAborts)
{
    const ChildOutcome outcome = RunCrashChild(CrashFolder(), "allocations-refused");
    ASSERT_TRUE(outcome.ended);
    // The child uses exit code 7 to say that this case cannot be played through, and the test is
    // then skipped instead of failed.
    if (outcome.exitCode == 7)
    {
        GTEST_SKIP() << "the sanitizer owns allocation in this build";
    }
    EXPECT_EQ(outcome.exitCode, 128 + SIGABRT) << outcome.standardError;
    // The signal report has to be written without allocating, so it still appears when memory is
    // refused.
    EXPECT_TRUE(std::filesystem::exists(CrashFolder() / SignalReportName(outcome.processId, SIGABRT)));
    // The fuller crash report needs memory and is given up. Trying to write it must not keep the
    // process from aborting.
    EXPECT_TRUE(FilesStartingWith(CrashFolder(), "orvex-crash-1").empty());
}

TEST_F(FatalHandlers, AChildThatExitsWhileInstalledEndsNormallyAndLeavesNoReport)
{
    for (const char* mode : {"exit-installed", "exit"})
    {
        SCOPED_TRACE(mode);
        const ChildOutcome outcome = RunCrashChild(CrashFolder(), mode);
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
        // The shorter prefix covers signal reports and crash reports alike, and the next line adds
        // the hang reports.
        EXPECT_TRUE(FilesStartingWith(CrashFolder(), "orvex-crash").empty());
        EXPECT_TRUE(FilesStartingWith(CrashFolder(), "orvex-diagnostic").empty());
    }
}

TEST_F(FatalHandlers, SilentHeartbeatsLeaveOneHangReport)
{
    const ChildOutcome outcome = RunCrashChild(CrashFolder(), "silent");
    ASSERT_TRUE(outcome.ended);
    // A hang is reported while the process goes on running, so the child still ends by itself with
    // code 0.
    EXPECT_EQ(outcome.exitCode, 0);
    const std::vector<std::string> reports = FilesStartingWith(CrashFolder(), "orvex-diagnostic-");
    // One unbroken silence gives one report, however long it lasts. The watchdog must remember
    // that it has already reported.
    ASSERT_EQ(reports.size(), 1U);
    const std::string report = ReadFile(CrashFolder() / reports[0]);
    EXPECT_NE(report.find("Category: Application\nComponent: Runtime\nOperation: Heartbeat\n"), std::string::npos);
    EXPECT_NE(report.find("Recoverability: RestartRequired\n"), std::string::npos);
    EXPECT_NE(report.find("The application stopped responding and a diagnostic report was created."),
              std::string::npos);
}

TEST_F(FatalHandlers, ASilenceAfterInstallingAgainIsReportedAgain)
{
    const ChildOutcome outcome = RunCrashChild(CrashFolder(), "silent-reinstalled");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 0);
    // Installing again clears that memory, so the second silence gets a report of its own.
    EXPECT_EQ(FilesStartingWith(CrashFolder(), "orvex-diagnostic-").size(), 2U);
}

TEST(FatalHandlerSettings, TheHangTimeOutIsClampedAndFallsBackOnAnythingButDigits)
{
    // Values are held between 1000 and 600000 ms, so 500 is raised and 10000000 lowered, while
    // 1001 passes unchanged. Text that is not purely digits gives the default of 15000, so "20s"
    // is not read as 20. A number too large to parse also gives the default and not the upper
    // limit.
    const struct
    {
        const char* text;
        std::uint64_t milliseconds;
    } cases[] = {
        {nullptr, 15000},     {"", 15000},    {"500", 1000}, {"1001", 1001},
        {"10000000", 600000}, {"20s", 15000}, {"-5", 15000}, {"99999999999999999999999", 15000},
    };
    for (const auto& item : cases)
    {
        // The null row needs its own label, because a null character pointer must not be streamed
        // into the message.
        EXPECT_EQ(RuntimeOps::HangWatchdogTimeoutMilliseconds(item.text), item.milliseconds)
            << (item.text ? item.text : "(unset)");
    }
}

// Does nothing, as it is never meant to run. Its address alone is compared, to see whose handler
// is in place.
void OtherComponentsHandler(int) {}

TEST(FatalHandlerSettings, AHandlerOfAnotherComponentIsKeptAndDefaultsComeBackAfterUninstall)
{
    struct sigaction other
    {
    };
    other.sa_handler = OtherComponentsHandler;
    sigemptyset(&other.sa_mask);
    struct sigaction saved
    {
    };
    // The foreign handler is in place before Install, and the earlier action is kept so that the
    // test can put it back at its end.
    ASSERT_EQ(::sigaction(SIGTRAP, &other, &saved), 0);
    struct sigaction illegalBefore
    {
    };
    ASSERT_EQ(::sigaction(SIGILL, nullptr, &illegalBefore), 0);
    // The default has to be in force beforehand, otherwise finding it after Uninstall would prove
    // nothing.
    ASSERT_EQ(illegalBefore.sa_handler, SIG_DFL);

    TemporaryFolder folder;
    CrashDumpService service;
    service.Install(folder.Path() / "CrashDumps", {});
    struct sigaction trap
    {
    };
    struct sigaction illegal
    {
    };
    ::sigaction(SIGTRAP, nullptr, &trap);
    ::sigaction(SIGILL, nullptr, &illegal);
    // A signal that somebody else already handles is left alone, while SIGILL, still at its
    // default, is taken over.
    EXPECT_EQ(trap.sa_handler, OtherComponentsHandler);
    // SA_SIGINFO gives the handler the fault address. SA_ONSTACK lets it run on a separate stack,
    // which matters when the normal one has overflowed. SA_RESETHAND restores the default on
    // entry, so the signal can still kill the process afterwards.
    EXPECT_NE(illegal.sa_flags & SA_SIGINFO, 0);
    EXPECT_NE(illegal.sa_flags & SA_ONSTACK, 0);
    EXPECT_NE(illegal.sa_flags & SA_RESETHAND, 0);

    service.Uninstall();
    ::sigaction(SIGTRAP, nullptr, &trap);
    ::sigaction(SIGILL, nullptr, &illegal);
    // Uninstall gives back what Install took and no more, so the foreign handler survives this
    // step as well.
    EXPECT_EQ(trap.sa_handler, OtherComponentsHandler);
    // The flag is checked along with the handler, because sa_handler and sa_sigaction may share
    // storage and the flag tells which of them is valid.
    EXPECT_EQ(illegal.sa_flags & SA_SIGINFO, 0);
    EXPECT_EQ(illegal.sa_handler, SIG_DFL);
    ::sigaction(SIGTRAP, &saved, nullptr);
}

TEST(FatalHandlerSettings, InstallingOnARelativePathThrowsAndInstallsNothing)
{
    CrashDumpService service;
    EXPECT_THROW(service.Install("relative/CrashDumps", {}), std::runtime_error);
    EXPECT_FALSE(service.Installed());
    // The snapshot is static and not tied to this object. An empty root shows that the refused
    // path was not published before the exception was thrown.
    EXPECT_TRUE(CrashDumpService::DiagnosticPathsSnapshot().crashRoot.empty());
}

} // namespace
} // namespace Orvex::Tests::Ops
