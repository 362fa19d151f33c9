// The diagnostic log: line format, redaction, cutting, filtering, rotation and level
// parsing.

#include "tests/ops/ops_test_support.h"

#include "runtime/ops/CrashDumpService.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::CrashDumpService;
using RuntimeOps::DiagnosticLogLevel;

// Reads the log back by category. Other lines, such as the install notice and those of the
// watchdog thread, can appear between a test's own, so each test uses a category of its own and
// compares only those messages.
class DiagnosticLog : public InstalledDiagnosticsTest
{
protected:
    // The message part (after the third tab) of every line in category `category`.
    std::vector<std::string> MessagesIn(const std::string& category) const
    {
        std::vector<std::string> messages;
        for (const std::string& line : Lines(LogText()))
        {
            // The tabs on both sides make the whole category match, not just a part of a longer
            // word.
            const std::string marker = "\t" + category + "\t";
            const auto at = line.find(marker);
            if (at != std::string::npos)
            {
                // Takes everything up to the end of the line, so tabs inside a message are kept.
                messages.push_back(line.substr(at + marker.size()));
            }
        }
        return messages;
    }
};

TEST_F(DiagnosticLog, AnEventBeforeInstallIsWrittenNowhereAndTheLogStartsWithTheInstallNotice)
{
    CrashDumpService::AppendDiagnosticEvent(L"Early", L"before install");
    Install();
    CrashDumpService::AppendDiagnosticEvent(L"Late", L"after install");
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("\tInfo\tLifecycle\tNative crash diagnostics installed."), std::string::npos);
    // An early event is dropped for good; it is not held back and written once the log opens.
    EXPECT_EQ(LogText().find("before install"), std::string::npos);
    EXPECT_EQ(MessagesIn("Late"), std::vector<std::string>{"after install"});
}

TEST_F(DiagnosticLog, ALineIsUnixMillisecondsLevelCategoryAndMessageSeparatedByTabs)
{
    Install();
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Warning, L"Output", L"Disk\tis slow");
    // The watchdog thread logs on its own; the test's line is found by its category.
    const auto lineWith = [this](const std::string& part)
    {
        for (const std::string& line : Lines(LogText()))
        {
            if (line.find(part) != std::string::npos)
            {
                return line;
            }
        }
        return std::string();
    };
    const std::string last = lineWith("\tOutput\t");
    const auto tab = last.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const long long milliseconds = std::stoll(last.substr(0, tab));
    // The stamp must lie between the time taken before the call and one minute later, which leaves
    // room for a slow machine while still catching a wrong unit or epoch.
    EXPECT_GE(milliseconds, before);
    EXPECT_LT(milliseconds, before + 60000);
    // The message keeps its own tab: it is the rest of the line after the third tab.
    EXPECT_EQ(last.substr(tab), "\tWarning\tOutput\tDisk\tis slow");
    // An empty category is logged as Runtime, while an empty message stays empty and leaves the
    // line ending in its third tab.
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Error, L"", L"");
    const std::string empty = lineWith("\tError\tRuntime\t");
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.substr(empty.find('\t')), "\tError\tRuntime\t");
}

TEST_F(DiagnosticLog, SensitiveTextsAreRedactedLongOnesCutAndLineBreaksBecomeBlanks)
{
    Install();
    // 1990 letters, a line feed and nine more letters make 2000 characters. The cut at 1600 falls
    // before the line feed, so only the letter a is left and no mark shows the cut.
    const std::wstring longMessage = std::wstring(1990, L'a') + L"\nbbbbbbbbb";
    // Letter case does not matter, and a sensitive word counts inside a longer one: Tokenizer and
    // PassWord are redacted, passport is not. Carriage return and line feed each become a blank,
    // hence two blanks in "two  lines".
    const struct
    {
        std::wstring message;
        std::string logged;
    } cases[] = {
        {L"The Tokenizer failed", "[redacted]"},  {L"fetched https://example.invalid/x", "[redacted]"},
        {L"opened /Users/me/file", "[redacted]"}, {L"opened /home/me/file", "[redacted]"},
        {L"PassWord reset", "[redacted]"},        {L"passport photo", "passport photo"},
        {L"two\r\nlines", "two  lines"},          {longMessage, std::string(1600, 'a')},
    };
    for (const auto& item : cases)
    {
        CrashDumpService::AppendDiagnosticEvent(L"Case", item.message);
    }
    const std::vector<std::string> messages = MessagesIn("Case");
    // One line for each event also proves that the line breaks did not split a message, and it
    // guards the indexing below.
    ASSERT_EQ(messages.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(messages[i], cases[i].logged) << i;
    }
}

TEST_F(DiagnosticLog, TheFilterDropsLowLevelsAndTheSwitchButNeverFatal)
{
    Install();
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Warning, 0);
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Info, L"Filter", L"info");
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Warning, L"Filter", L"warning");
    // 7 is no named level. It passes the Warning minimum by its number but is printed under the
    // name Info, as the last check shows.
    CrashDumpService::AppendDiagnosticEvent(static_cast<DiagnosticLogLevel>(7), L"Filter", L"seven");
    // The minimum is now the lowest level, so only the switch can be what drops the Error event;
    // Fatal passes even so.
    CrashDumpService::ConfigureDetailedLogging(false, DiagnosticLogLevel::Trace, 0);
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Error, L"Filter", L"error while off");
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Fatal, L"Filter", L"fatal while off");
    EXPECT_EQ(MessagesIn("Filter"), (std::vector<std::string>{"warning", "seven", "fatal while off"}));
    EXPECT_NE(LogText().find("\tInfo\tFilter\tseven"), std::string::npos);
}

TEST_F(DiagnosticLog, ConfiguringTakesDefaultsForOutOfRangeValues)
{
    // Both values are unusable on purpose: level 9 becomes Info, and a maximum of 0 becomes 10 *
    // 1024 * 1024 = 10485760 bytes.
    CrashDumpService::ConfigureDetailedLogging(true, static_cast<DiagnosticLogLevel>(9), 0);
    const RuntimeOps::DiagnosticLogSnapshot snapshot = CrashDumpService::DiagnosticsSnapshot();
    EXPECT_EQ(snapshot.minimumLogLevel, DiagnosticLogLevel::Info);
    EXPECT_EQ(snapshot.maximumLogBytes, 10485760U);
}

TEST_F(DiagnosticLog, ALineThatWouldPassTheMaximumRotatesFirstAndOneThatReachesItDoesNot)
{
    // Each line is 13 digits of time, "\tError\tR\t", the message and a line feed.
    const auto lineBytes = [](std::size_t messageBytes) { return 13 + 9 + messageBytes + 1; };
    // Set before Install so that the install notice, an Info line, is filtered out and does not
    // disturb the byte counts.
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Error, 100);
    // An existing log from an earlier run counts toward the threshold.
    WriteFile(LogFile(), std::string(100 - lineBytes(0) - 1, 'x') + "\n");
    Install();
    // The counter is compared with its value here rather than with 0, and the rotated file's name
    // carries the counter's new value.
    const std::uint64_t rotatedBefore = CrashDumpService::DiagnosticsSnapshot().rotatedLogCount;

    // An empty message makes a line of 13 + 9 + 0 + 1 = 23 bytes. The file already holds 100 - 23
    // = 77, so this line fills it to exactly 100, which is still allowed.
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Error, L"R", L"");
    EXPECT_EQ(std::filesystem::file_size(LogFile()), 100U);
    EXPECT_EQ(CrashDumpService::DiagnosticsSnapshot().rotatedLogCount, rotatedBefore);
    EXPECT_TRUE(FilesStartingWith(LogFolder(), "orvex-1").empty());

    // This line is 27 bytes and would bring the file to 127, so the full file is moved aside first
    // and the new one holds these 27 bytes alone.
    CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Error, L"R", L"next");
    EXPECT_EQ(std::filesystem::file_size(LogFile()), lineBytes(4));
    EXPECT_EQ(CrashDumpService::DiagnosticsSnapshot().rotatedLogCount, rotatedBefore + 1);
    const std::vector<std::string> rotated = FilesStartingWith(LogFolder(), "orvex-1");
    ASSERT_EQ(rotated.size(), 1U);
    EXPECT_TRUE(rotated[0].ends_with("-" + std::to_string(rotatedBefore + 1) + ".log")) << rotated[0];
    EXPECT_EQ(std::filesystem::file_size(LogFolder() / rotated[0]), 100U);
}

TEST_F(DiagnosticLog, TwoOwnersShareTheFirstOnesFoldersAndTheLastToLeaveClosesTheLog)
{
    Install();
    TemporaryFolder other;
    CrashDumpService second;
    // The second owner gets its crash folder made but no log folder, because logging goes on in
    // the folder the first owner opened.
    second.Install(other.Path() / "CrashDumps", {});
    EXPECT_TRUE(std::filesystem::is_directory(other.Path() / "CrashDumps"));
    EXPECT_FALSE(std::filesystem::exists(other.Path() / "Logs"));
    // The first owner leaves before the second, which shows that the log belongs to whoever is
    // still installed and not to the one who opened it.
    service_.Uninstall();
    CrashDumpService::AppendDiagnosticEvent(L"Owners", L"second still installed");
    second.Uninstall();
    CrashDumpService::AppendDiagnosticEvent(L"Owners", L"nobody installed");
    EXPECT_EQ(MessagesIn("Owners"), std::vector<std::string>{"second still installed"});
    EXPECT_NE(LogText().find("\tLifecycle\tNative crash diagnostics stopped."), std::string::npos);
}

TEST_F(DiagnosticLog, EveryThirtiethHeartbeatLeavesABreadcrumbWithTheProcessAndSequence)
{
    // Breadcrumbs reach the log only if the minimum lets them through, so it is lowered before
    // anything is recorded.
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Debug, 0);
    Install();
    // Installing sets the sequence to 1; the heartbeat that finds 30 leaves a crumb.
    for (int i = 0; i < 30; ++i)
    {
        CrashDumpService::RecordWatchdogHeartbeat(L"Host", L"Frame");
    }
    const std::vector<std::string> crumbs = MessagesIn("Breadcrumb");
    // The calls find 1 to 30 in turn, so only the last one leaves a crumb. It has already raised
    // the sequence by then, which is why the crumb says 31.
    ASSERT_EQ(crumbs.size(), 1U);
    EXPECT_EQ(crumbs[0],
              "Host\toperation=Frame\tcorrelation=" + std::to_string(::getpid()) + "-31\tmessage=Heartbeat received.");
}

TEST(DiagnosticLogLevels, ParsingAcceptsTheFiveSettingWordsOnly)
{
    // Case and surrounding white space are ignored, as " Warning\n" shows. The word fatal is
    // refused although the level exists, so a setting cannot select it.
    const struct
    {
        std::wstring text;
        bool accepted;
        DiagnosticLogLevel level;
    } cases[] = {
        {L"trace", true, DiagnosticLogLevel::Trace}, {L"DEBUG", true, DiagnosticLogLevel::Debug},
        {L"Info", true, DiagnosticLogLevel::Info},   {L" Warning\n", true, DiagnosticLogLevel::Warning},
        {L"error", true, DiagnosticLogLevel::Error}, {L"fatal", false, DiagnosticLogLevel::Fatal},
        {L"warn", false, DiagnosticLogLevel::Fatal}, {L"", false, DiagnosticLogLevel::Fatal},
    };
    for (const auto& item : cases)
    {
        // Starts at Fatal, a value that no accepted word yields, so a refused text also proves
        // that the output was left unchanged.
        DiagnosticLogLevel level = DiagnosticLogLevel::Fatal;
        EXPECT_EQ(RuntimeOps::TryParseDiagnosticLogLevel(item.text, level), item.accepted);
        EXPECT_EQ(level, item.level);
    }
    EXPECT_STREQ(RuntimeOps::DiagnosticLogLevelName(static_cast<DiagnosticLogLevel>(7)), L"Info");
}

} // namespace
} // namespace Orvex::Tests::Ops
