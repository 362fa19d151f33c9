// Report files: names, the header lines, redaction of technical details to stack
// method names, the breadcrumb section and the log filter's gate.

#include "tests/ops/crash_child.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::CrashDiagnosticRecord;
using RuntimeOps::CrashDumpService;
using RuntimeOps::DiagnosticLogLevel;

// Finds new reports by comparing the crash folder's file names with those of the previous look, so
// a test needs no knowledge of the name a report will get.
class CrashReports : public InstalledDiagnosticsTest
{
protected:
    // The text of the one report written since the last call.
    std::string NewReport()
    {
        std::vector<std::string> now = FilesStartingWith(CrashFolder(), "orvex-");
        std::vector<std::string> added;
        // set_difference needs both lists sorted the same way, so this relies on FilesStartingWith
        // returning sorted names.
        std::set_difference(now.begin(), now.end(), seen_.begin(), seen_.end(), std::back_inserter(added));
        seen_ = now;
        // With no new file or several, the result is a text such as "<2 reports>", which makes the
        // caller's search fail with a readable cause instead of reading an arbitrary file.
        return added.size() == 1 ? ReadFile(CrashFolder() / added[0])
                                 : std::string("<" + std::to_string(added.size()) + " reports>");
    }
    // Starts empty, so a test that calls NewReport first fills it with the names already in the
    // folder; otherwise those would count as new.
    std::vector<std::string> seen_;
};

// Runs in a child because the expected values belong to a process that has reported nothing yet:
// the file name ends in the child's id and 1, and the correlation is 0-0.
TEST_F(CrashReports, TheFirstReportOfAProcessWithNothingGivenUsesTheDefaults)
{
    TemporaryFolder folder;
    const std::filesystem::path crashFolder = folder.Path() / "CrashDumps";
    const ChildOutcome outcome = RunCrashChild(crashFolder, "empty-fatal-report");
    ASSERT_TRUE(outcome.ended);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.standardError;
    const std::vector<std::string> reports = FilesStartingWith(crashFolder, "orvex-crash-");
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_TRUE(reports[0].ends_with("-pid" + std::to_string(outcome.processId) + "-1.txt")) << reports[0];
    const std::vector<std::string> lines = Lines(ReadFile(crashFolder / reports[0]));
    // Guards the fixed indexes below, which reach 21 from the front and 4 from the back.
    ASSERT_GE(lines.size(), 28U);
    EXPECT_EQ(lines[0], "OrvexStudio diagnostic report");
    EXPECT_EQ(lines[2], "ProcessId: " + std::to_string(outcome.processId));
    EXPECT_EQ(lines[4], "Fatal: 1");
    EXPECT_EQ(lines[5], "Category: Runtime");
    EXPECT_EQ(lines[6], "Component: Orvex session");
    EXPECT_EQ(lines[7], "Operation: ");
    EXPECT_EQ(lines[8], "Severity: Error");
    EXPECT_EQ(lines[9], "Recoverability: AbandonOperation");
    EXPECT_EQ(lines[10], "NativeError: 0");
    EXPECT_EQ(lines[11], "CorrelationId: 0-0");
    EXPECT_EQ(lines[12], std::string("BuildRevision: ") + ORVEX_EXPECTED_BUILD_REVISION);
    // Only the length is compared, since the date changes with each build. The day is padded to
    // two characters, so "Jan  1 2026" is as long as a date with a two-digit day.
    EXPECT_EQ(lines[13].size(), std::string("BuildDate: Jan  1 2026").size());
    EXPECT_EQ(lines[21], "GraphicsRecoveryCount: 0");
    // No technical details: the empty message is followed by the breadcrumb section.
    EXPECT_EQ(lines[lines.size() - 4], "Message:");
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "RecentBreadcrumbs:");
}

TEST_F(CrashReports, TechnicalDetailsUnderAHomeFolderKeepOnlyTheStackMethodNames)
{
    Install();
    seen_ = FilesStartingWith(CrashFolder(), "orvex-");
    CrashDiagnosticRecord record;
    record.category = L"Managed Error";
    record.message = L"first line\nsecond line";
    // Two lines carry a usable method name, one indented with blanks and one with a tab. The
    // exception text, the arguments, the file paths and the line without a name must all disappear
    // from the summary.
    record.technicalDetails =
        L"System.Exception: boom\n"
        L"   at Shell.Views.MainWindow.OnClick(Object sender) in /home/me/src/MainWindow.cs:line 12\n"
        L"\tat Shell.App.Run() in /Users/me/src/App.cs:line 3\n"
        L"   at (no name)\n";
    record.correlationIdentity = 7;
    record.correlationSequence = 9;
    ASSERT_TRUE(CrashDumpService::WriteDiagnosticReport(record));
    const std::string report = NewReport();
    EXPECT_NE(report.find("\nTechnicalDetails:\nStack methods: Shell.Views.MainWindow.OnClick <- Shell.App.Run\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("/home/"), std::string::npos);
    EXPECT_EQ(report.find("/Users/"), std::string::npos);
    // The line break inside the message becomes a blank, so a message cannot add lines of its own
    // to the report.
    EXPECT_NE(report.find("\nMessage:\nfirst line second line\n"), std::string::npos);
    EXPECT_NE(report.find("CorrelationId: 7-9\n"), std::string::npos);

    // The same record is written again with only the details changed. The first report is already
    // in seen_, so NewReport returns just the second one.
    record.technicalDetails = L"token=abc with no stack";
    ASSERT_TRUE(CrashDumpService::WriteDiagnosticReport(record));
    EXPECT_NE(NewReport().find("\nTechnicalDetails:\n[redacted]\n"), std::string::npos);
}

TEST_F(CrashReports, AStackSummaryStopsBeforeThePieceThatWouldPassTheLimit)
{
    std::wstring trace;
    for (int i = 0; i < 200; ++i)
    {
        trace += L"at Area.Method" + std::to_wstring(1000 + i) + L"(x)\n";
    }
    // Room for 2800 characters and the terminating null.
    wchar_t buffer[2801];
    RuntimeOps::CopyManagedStackMethods(trace, buffer);
    const std::wstring summary = buffer;
    EXPECT_TRUE(summary.starts_with(L"Stack methods: Area.Method1000 <- Area.Method1001"));
    EXPECT_LE(summary.size(), 2800U);
    // The next piece (" <- Area.Method1xxx", 19 characters) would not have fitted.
    EXPECT_GT(summary.size() + 19, 2800U);
    // "Stack methods: Area.Method1000" is 30 characters and each further piece adds 19. 145 more
    // pieces give 30 + 145 * 19 = 2785, and one more would give 2804, so the summary ends with
    // Method1145.
    EXPECT_TRUE(summary.ends_with(L"Area.Method" + std::to_wstring(1000 + (summary.size() - 30) / 19)));
}

TEST_F(CrashReports, AfterSeventyBreadcrumbsAReportListsTheLastSixtyFourOldestFirst)
{
    Install();
    seen_ = FilesStartingWith(CrashFolder(), "orvex-");
    for (int i = 1; i <= 70; ++i)
    {
        CrashDumpService::AppendDiagnosticBreadcrumb(L"Test", L"Step", L"crumb " + std::to_wstring(i), 0, i);
    }
    ASSERT_TRUE(CrashDumpService::WriteDiagnosticReport(L"Runtime", L"breadcrumbs", false));
    const std::string report = NewReport();
    // 19 is the length of "RecentBreadcrumbs:" with its line feed, so the section starts at the
    // first crumb.
    const std::string section = report.substr(report.find("RecentBreadcrumbs:\n") + 19);
    const std::vector<std::string> crumbs = Lines(section);
    // Of the 70 crumbs the first six have been pushed out, which leaves 7 to 70.
    ASSERT_EQ(crumbs.size(), 64U);
    EXPECT_EQ(crumbs.front(), "Test\toperation=Step\tcorrelation=0-7\tmessage=crumb 7");
    EXPECT_EQ(crumbs.back(), "Test\toperation=Step\tcorrelation=0-70\tmessage=crumb 70");
}

TEST_F(CrashReports, NonFatalReportsFollowTheLogFilterAndFatalOnesAreAlwaysWritten)
{
    Install();
    // The first two rows differ only in fatal, which shows that it overrides the switch. The
    // others test a severity below, at and above the minimum: with Warning, 1 is dropped and 2 is
    // written.
    const struct
    {
        bool enabled;
        DiagnosticLogLevel minimum;
        std::uint32_t severity;
        bool fatal;
        bool written;
    } cases[] = {
        {false, DiagnosticLogLevel::Info, 3, false, false},   {false, DiagnosticLogLevel::Info, 3, true, true},
        {true, DiagnosticLogLevel::Warning, 1, false, false}, {true, DiagnosticLogLevel::Warning, 2, false, true},
        {true, DiagnosticLogLevel::Error, 2, false, false},   {true, DiagnosticLogLevel::Error, 9, false, true},
    };
    for (const auto& item : cases)
    {
        CrashDumpService::ConfigureDetailedLogging(item.enabled, item.minimum, 0);
        CrashDiagnosticRecord record;
        record.severity = item.severity;
        record.fatal = item.fatal;
        // Files are counted around the call, so a wrong return value and a stray or absent file
        // are both caught.
        const std::size_t before = FilesStartingWith(CrashFolder(), "orvex-").size();
        EXPECT_EQ(CrashDumpService::WriteDiagnosticReport(record), item.written);
        EXPECT_EQ(FilesStartingWith(CrashFolder(), "orvex-").size(), before + (item.written ? 1 : 0));
    }
    // The two-text form: fatal prints Fatal twice, else Error and AbandonOperation.
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Info, 0);
    // The loop wrote three reports that NewReport never saw. Without this reset the next call
    // would find at least four new files and return a count instead of a text.
    seen_ = FilesStartingWith(CrashFolder(), "orvex-");
    ASSERT_TRUE(CrashDumpService::WriteDiagnosticReport(L"Fatal", L"going down", true));
    EXPECT_NE(NewReport().find("Severity: Fatal\nRecoverability: Fatal\n"), std::string::npos);
    ASSERT_TRUE(CrashDumpService::WriteDiagnosticReport(L"Output", L"stalled", false));
    EXPECT_NE(NewReport().find("Severity: Error\nRecoverability: AbandonOperation\n"), std::string::npos);
    EXPECT_EQ(CrashDumpService::DiagnosticPathsSnapshot().latestReportPath.parent_path(), CrashFolder());
}

TEST_F(CrashReports, TheReportToOfferIsTheLastWrittenOrElseTheNewestTextFile)
{
    Install();
    ASSERT_TRUE(CrashDumpService::WriteDiagnosticReport(L"Runtime", L"offered", false));
    const std::filesystem::path latest = CrashDumpService::DiagnosticPathsSnapshot().latestReportPath;
    EXPECT_EQ(latest.parent_path(), CrashFolder());
    EXPECT_NE(ReadFile(latest).find("offered"), std::string::npos);

    // With the last written report gone, the snapshot has to fall back to searching the folder.
    std::filesystem::remove(latest);
    WriteFile(CrashFolder() / "older.txt", "o");
    WriteFile(CrashFolder() / "newer.txt", "n");
    // Written last and never backdated, so it has the newest time, yet it must not be chosen: the
    // extension is matched in lower case only.
    WriteFile(CrashFolder() / "newest.TXT", "x");
    const auto now = std::filesystem::file_time_type::clock::now();
    // The times are set explicitly because files written in quick succession could otherwise be
    // too close to order reliably.
    std::filesystem::last_write_time(CrashFolder() / "older.txt", now - std::chrono::hours(2));
    std::filesystem::last_write_time(CrashFolder() / "newer.txt", now - std::chrono::hours(1));
    EXPECT_EQ(CrashDumpService::DiagnosticPathsSnapshot().latestReportPath, CrashFolder() / "newer.txt");
    std::filesystem::remove(CrashFolder() / "older.txt");
    std::filesystem::remove(CrashFolder() / "newer.txt");
    // Only newest.TXT is left of the three, and the path is empty rather than naming it.
    EXPECT_TRUE(CrashDumpService::DiagnosticPathsSnapshot().latestReportPath.empty());
}

TEST(CrashReportsWithoutInstall, NothingIsWrittenBeforeInstall)
{
    // The report is fatal, which the log filter lets through, so the refusal can only come from
    // nothing being installed.
    EXPECT_FALSE(CrashDumpService::WriteDiagnosticReport(L"Runtime", L"nowhere", true));
}

} // namespace
} // namespace Orvex::Tests::Ops
