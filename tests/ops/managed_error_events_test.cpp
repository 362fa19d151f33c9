// Errors of the host's own code and its UI heartbeats: the records and breadcrumbs
// they leave, and the report written without a runtime in a fresh process.

#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::CrashDiagnosticRecord;
using RuntimeOps::CrashDumpService;
using RuntimeOps::OperationsCode;

// Holds the arguments of one breadcrumb call as copies, so a test can look at them after the call
// has returned.
struct Breadcrumb
{
    std::wstring component;
    std::wstring operation;
    std::wstring message;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};

// Keeps what the crash diagnostics send out, so that tests can check records directly instead of
// parsing report files. Plain events are dropped.
class RecordingSink : public RuntimeOps::DiagnosticSink
{
public:
    void Event(RuntimeOps::DiagnosticLogLevel, const std::wstring&, const std::wstring&) override {}
    void Breadcrumb(const std::wstring& component, const std::wstring& operation, const std::wstring& message,
                    std::uint64_t first, std::uint64_t second) override
    {
        // The service has threads of its own that may report while a test is reading, so both
        // lists are guarded by the one mutex.
        std::lock_guard lock(mutex);
        breadcrumbs.push_back({component, operation, message, first, second});
    }
    void Report(const CrashDiagnosticRecord& record) override
    {
        std::lock_guard lock(mutex);
        reports.push_back(record);
    }
    // Public because the tests must hold it themselves while they read the lists.
    std::mutex mutex;
    // The qualified name is needed, because inside this class the method Breadcrumb hides the
    // struct of the same name.
    std::vector<Ops::Breadcrumb> breadcrumbs;
    std::vector<CrashDiagnosticRecord> reports;
};

class ManagedErrorEvents : public OperationsServiceTest
{
protected:
    void SetUp() override
    {
        OperationsServiceTest::SetUp();
        // The sink belongs to the whole process and not to one service. The one it replaces is
        // kept, so that TearDown can put it back.
        previous_ = CrashDumpService::InstallSink(sink_);
    }
    void TearDown() override
    {
        // The old sink returns before the base fixture is taken down, so whatever the teardown
        // reports no longer ends up in this test's lists.
        CrashDumpService::InstallSink(previous_);
        OperationsServiceTest::TearDown();
    }
    // The test keeps its own share of the sink and can read the lists whatever the diagnostics do
    // with theirs.
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    std::shared_ptr<RuntimeOps::DiagnosticSink> previous_;
};

TEST_F(ManagedErrorEvents, EventsThroughTheRuntimeCarryTheirSeverityAndSummary)
{
    RuntimeOps::OperationsService& service = Start();
    ASSERT_TRUE(
        service.RecordManagedErrorEvent(L"Host.Window", L"Render loop failed", L"at Host.Window.Draw()", true, 7)
            .Succeeded());
    ASSERT_TRUE(service.RecordManagedErrorEvent(L"/home/user/clip.txt", L"Bad\tvalue", L"", false, 0).Succeeded());

    // The lock is held to the end of the test, so no call to the service may follow. One that
    // reached the sink on this thread would wait for a mutex the thread already holds.
    std::lock_guard lock(sink_->mutex);
    ASSERT_EQ(sink_->reports.size(), 2U);
    const CrashDiagnosticRecord& fatal = sink_->reports[0];
    EXPECT_EQ(fatal.category, L"Managed Fatal");
    EXPECT_EQ(fatal.component, L"Avalonia UI");
    EXPECT_EQ(fatal.operation, L"Host.Window");
    EXPECT_EQ(fatal.message, L"Render loop failed");
    EXPECT_EQ(fatal.technicalDetails, L"at Host.Window.Draw()");
    // The fatal flag decides category, severity and recoverability together: true gives "Managed
    // Fatal", 4 and 5, while false gives "Managed Error", 3 and 3.
    EXPECT_EQ(fatal.severity, 4U);
    EXPECT_EQ(fatal.recoverability, 5U);
    EXPECT_TRUE(fatal.fatal);
    EXPECT_EQ(fatal.threadId, 7U);
    EXPECT_EQ(fatal.correlationSequence, 7U);
    EXPECT_NE(fatal.timestampUnixMilliseconds, 0U);
    // The time of the event serves as its identity and the managed thread number as its sequence.
    // The check for a time other than zero comes first, so two zeros cannot pass as a match.
    EXPECT_EQ(fatal.correlationIdentity, fatal.timestampUnixMilliseconds);

    const CrashDiagnosticRecord& error = sink_->reports[1];
    EXPECT_EQ(error.category, L"Managed Error");
    EXPECT_EQ(error.severity, 3U);
    EXPECT_EQ(error.recoverability, 3U);
    EXPECT_FALSE(error.fatal);
    // Without a detail the summary line stands in, with the local path redacted.
    EXPECT_EQ(error.technicalDetails, L"<redacted path>\tfatal=0\tmanagedThread=0\tmessage=Bad value");
    // The caller gave thread 0, and the record carries another number in its place. The sequence
    // keeps the 0 as it was given.
    EXPECT_NE(error.threadId, 0U);
    EXPECT_EQ(error.correlationSequence, 0U);

    std::vector<Breadcrumb> hosts;
    for (const Breadcrumb& crumb : sink_->breadcrumbs)
    {
        // The service leaves breadcrumbs of its own as well, so those of the host are picked out
        // before they are counted.
        if (crumb.component == L"Avalonia UI")
        {
            hosts.push_back(crumb);
        }
    }
    ASSERT_EQ(hosts.size(), 2U);
    EXPECT_EQ(hosts[0].operation, L"Host.Window");
    EXPECT_EQ(hosts[0].second, 7U);
    EXPECT_EQ(hosts[1].operation, L"/home/user/clip.txt");
    EXPECT_EQ(hosts[1].second, 0U);

    // The fatal report lands in the service's crash folder.
    bool found = false;
    // Other reports may lie in the same folder, so one file with the matching heading is enough.
    for (const std::string& name : FilesStartingWith(CrashDumps(), "orvex-"))
    {
        found = found || ReadFile(CrashDumps() / name).find("Category: Managed Fatal\nComponent: Avalonia UI\n") !=
                             std::string::npos;
    }
    EXPECT_TRUE(found);
}

TEST_F(ManagedErrorEvents, EventsWithoutSourceOrMessageAreRefusedAndLeaveNothing)
{
    RuntimeOps::OperationsService& service = Start();
    // Each pair lacks exactly one of the two texts. The fatal flag is set in both calls, which
    // shows that even a fatal event does not get past the check.
    for (const auto& [source, message] : {std::pair{L"", L"message"}, std::pair{L"source", L""}})
    {
        const RuntimeOps::OperationsResult result = service.RecordManagedErrorEvent(source, message, L"", true, 1);
        EXPECT_EQ(result.code, OperationsCode::InvalidArgument);
        EXPECT_EQ(EnglishText(result), L"Managed error event source and message are required.");
    }
    std::lock_guard lock(sink_->mutex);
    EXPECT_TRUE(sink_->reports.empty());
}

TEST_F(ManagedErrorEvents, EmptyHeartbeatTextsNameTheUiDispatcher)
{
    RuntimeOps::OperationsService& service = Start();
    // One heartbeat in thirty leaves a breadcrumb.
    for (int i = 0; i < 30; ++i)
    {
        // Both texts are empty, so the defaults have to fill in the component and the message.
        // Thirty calls make up one full round of the breadcrumb count.
        ASSERT_TRUE(service.RecordWatchdogHeartbeat(L"", L"").Succeeded());
    }
    std::lock_guard lock(sink_->mutex);
    bool found = false;
    for (const Breadcrumb& crumb : sink_->breadcrumbs)
    {
        found = found || (crumb.component == L"Orvex UI Dispatcher" && crumb.operation == L"Heartbeat" &&
                          crumb.message == L"Heartbeat received.");
    }
    EXPECT_TRUE(found);
}

// Runs in a fresh process, where no runtime has installed crash diagnostics; the
// exit code tells what was found, and the process removes its folder itself.
int ProcessReportOutcome(const std::filesystem::path& dataHome)
{
    // The variable must be set before the first call into the diagnostics, so that they look for
    // the data folder inside the temporary one.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // The function is static and needs no service, so it has to set up the crash folder by itself.
    const RuntimeOps::OperationsResult result = RuntimeOps::OperationsService::RecordProcessManagedErrorEvent(
        L"Host.Startup", L"Settings could not be read", L"", true, 0);
    if (!result.Succeeded())
    {
        // The exit codes tell the failures apart: 2 means the event was refused, 3 that it was
        // accepted but no matching report was found.
        return 2;
    }
    const std::filesystem::path crashDumps = dataHome / "Orvex" / "CrashDumps";
    for (const std::string& name : FilesStartingWith(crashDumps, "orvex-"))
    {
        const std::string report = ReadFile(crashDumps / name);
        // Without a runtime the heading differs from that of the service. The source becomes the
        // component, the operation is a fixed text, and the category stays "Managed" although the
        // event is fatal.
        if (report.find("Category: Managed\nComponent: Host.Startup\nOperation: Unhandled exception\n") !=
            std::string::npos)
        {
            return 0;
        }
    }
    return 3;
}

// The inner block matters because std::exit does not destroy local objects. The temporary folder
// has to go out of scope before the exit, or it would stay on the disk.
void WriteProcessReport()
{
    int outcome = 1;
    {
        TemporaryFolder dataHome;
        outcome = ProcessReportOutcome(dataHome.Path());
    }
    std::exit(outcome);
}

TEST(ManagedErrorEventsWithoutRuntime, TheProcessReportCreatesTheCrashFolderAndIsWrittenThere)
{
    // In this style the child starts the test program anew instead of continuing from a fork, so
    // nothing that earlier tests installed is present in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WriteProcessReport(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Orvex::Tests::Ops
