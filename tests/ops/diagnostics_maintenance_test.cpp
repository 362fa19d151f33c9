// The maintenance worker: retention cleanup, health snapshots and the hardware
// inventory.

#include "foundation/platform/ProcessIdentity.h"
#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::OperationsCode;
using RuntimeOps::OperationsFact;
using RuntimeOps::OperationsResult;
using Fact = Orvex::Platform::Foundation::HardwareDiagnosticFact;

using DiagnosticsMaintenance = OperationsServiceTest;
using HardwareInventory = OperationsServiceTest;

// Moves a file's write time into the past, so the retention cutoff can be tested without waiting.
// The time must come from the file clock itself, because its epoch need not match that of the
// system clock.
void Age(const std::filesystem::path& path, std::chrono::hours age)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

// Turns whole days into the hours that Age takes, so 8 days become 192 hours.
constexpr auto kDays = [](int days) { return std::chrono::hours(24 * days); };

TEST_F(DiagnosticsMaintenance, ACleanupRemovesOldFilesAndKeepsTheInventoryAndLiveProcessLogs)
{
    RuntimeOps::OperationsService& service = Start();
    // The service writes the inventory on its own after the start. Without this wait the file
    // might not exist yet when it is aged below, or a late write might make it young again.
    ASSERT_TRUE(WaitForLog("Hardware inventory saved to orvex-hardware.log."));
    // The name is in capitals, so the file survives only if the match on live process logs ignores
    // case. The number is the id of this test process, which is certainly running.
    const std::string liveLog = "ORVEX-CURRENT-PID" + std::to_string(Platform::Foundation::CurrentProcessId()) + ".LOG";
    // With a retention of seven days, 8 days is expired and 6 is not, in nested folders too. The
    // inventory name is protected in the log folder alone, since the same name under the crash
    // dumps goes. A process log is spared for a live id, while id 0 or no id at all gives no
    // protection.
    const struct
    {
        std::filesystem::path path;
        int ageDays;
        bool kept;
    } files[] = {
        {Logs() / "orvex-hardware.log", 30, true},
        {Logs() / "old.log", 8, false},
        {Logs() / "young.log", 6, true},
        {Logs() / "nested" / "old.txt", 8, false},
        {CrashDumps() / "orvex-hardware.log", 30, false},
        {CrashDumps() / liveLog, 30, true},
        {Reports() / "orvex-current-pid0.log", 30, false},
        {Reports() / "orvex-current-pid.log", 30, false},
    };
    for (const auto& file : files)
    {
        // The real inventory was already written by the service and is left as it is. The file of
        // the same name under the crash dumps has to be created here.
        if (file.path.filename() != "orvex-hardware.log" || file.path.parent_path() != Logs())
        {
            WriteFile(file.path, "x");
        }
        // Ageing comes after the write, because writing sets the time back to now.
        Age(file.path, kDays(file.ageDays));
    }
    // A link older than the cutoff, and what lies only behind it, stay.
    std::filesystem::create_directories(folder_.Path() / "elsewhere");
    WriteFile(folder_.Path() / "elsewhere" / "target.txt", "x");
    // At 30 days the target is well past the cutoff, so a cleanup that walked through the link
    // would delete it.
    Age(folder_.Path() / "elsewhere" / "target.txt", kDays(30));
    std::filesystem::create_directory_symlink(folder_.Path() / "elsewhere", Logs() / "link");

    const OperationsResult result = service.CleanupOldDiagnosticLogs(7);
    EXPECT_EQ(result.code, OperationsCode::Success);
    EXPECT_EQ(EnglishText(result), L"Old diagnostic log cleanup completed.");
    for (const auto& file : files)
    {
        // The path goes into the failure message, because the rows share this one line and could
        // not be told apart otherwise.
        EXPECT_EQ(std::filesystem::exists(file.path), file.kept) << file.path;
    }
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "elsewhere" / "target.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(Logs() / "link"));
}

TEST_F(DiagnosticsMaintenance, DaysOutOfRangeAndAFileInPlaceOfAFolderFail)
{
    RuntimeOps::OperationsService& service = Start();
    // The accepted range is 1 to 3650 days with both ends included: 0 and 3651 are refused, while
    // 3650 here and 1 further down get past the check.
    EXPECT_EQ(service.CleanupOldDiagnosticLogs(0).code, OperationsCode::InvalidArgument);
    EXPECT_EQ(service.CleanupOldDiagnosticLogs(3651).code, OperationsCode::InvalidArgument);
    EXPECT_EQ(service.CleanupOldDiagnosticLogs(3650).code, OperationsCode::Success);

    std::filesystem::remove_all(CrashDumps());
    // A regular file now stands where the cleanup expects a folder, so that part of the work
    // cannot succeed whatever its age.
    WriteFile(CrashDumps(), "not a folder");
    const OperationsResult result = service.CleanupOldDiagnosticLogs(1);
    EXPECT_EQ(result.code, OperationsCode::Failed);
    EXPECT_EQ(EnglishText(result), L"Old diagnostic log cleanup could not remove every eligible file.");
    // The failure is reported twice, as the result to the caller and as a warning in the log.
    EXPECT_TRUE(WaitForLog("\tWarning\tDiagnostics\tExpired diagnostic files could not all be cleaned."));

    // A missing folder is no failure.
    std::filesystem::remove(CrashDumps());
    EXPECT_EQ(service.CleanupOldDiagnosticLogs(2).code, OperationsCode::Success);
}

TEST_F(DiagnosticsMaintenance, HealthSnapshotsAppearEveryIntervalOnceAProviderIsInstalled)
{
    RuntimeOps::OperationsService& service = Start();
    RuntimeOps::DiagnosticsPolicy policy;
    // A short interval lets two snapshots appear within the wait below.
    policy.healthSnapshotIntervalSeconds = 5;
    ASSERT_TRUE(service.UpdateDiagnosticsPolicy(policy).Succeeded());
    // An empty provider is refused before a worker starts, otherwise the valid start below would
    // answer AlreadyRunning.
    EXPECT_EQ(service.StartHealthSnapshots({}, {}).code, OperationsCode::InvalidArgument);

    std::atomic<int> calls{0};
    // Each call writes its own running number into the snapshot, so the text of a file shows which
    // call produced it. The first file must therefore hold "Call: 1".
    const auto provider = [&](RuntimeOps::OperationsSnapshot& snapshot, Orvex::Native::Core::Threading::StopToken)
    {
        ++calls;
        snapshot.facts.push_back(OperationsFact{L"Session", L"Call", std::to_wstring(calls.load())});
        return OperationsResult::Ok();
    };
    ASSERT_TRUE(service.StartHealthSnapshots(provider, {}).Succeeded());
    // A second start neither replaces the running worker nor adds another one.
    EXPECT_EQ(service.StartHealthSnapshots(provider, {}).code, OperationsCode::AlreadyRunning);

    ASSERT_TRUE(
        WaitUntil([&] { return FilesStartingWith(Reports(), "orvex-health-").size() >= 2; }, std::chrono::seconds(30)));
    const std::vector<std::string> names = FilesStartingWith(Reports(), "orvex-health-");
    // The name is made of date, time, milliseconds, process id and a running number that starts at
    // 1. The number is captured so that it can be checked on its own.
    const std::regex pattern("orvex-health-\\d{8}-\\d{6}-\\d{3}-pid" +
                             std::to_string(Platform::Foundation::CurrentProcessId()) + "-(\\d+)\\.txt");
    std::smatch first;
    ASSERT_TRUE(std::regex_match(names[0], first, pattern)) << names[0];
    EXPECT_EQ(first[1], "1");
    // Snapshots come one interval apart, counted from the start of the previous one.
    const auto millisecondsOfDay = [](const std::string& name)
    {
        // "orvex-health-" takes 13 characters, the date 8 and a dash 1, so the time starts at
        // offset 22 and the milliseconds at 29. A name with 030405-678 gives (3 * 3600 + 4 * 60 +
        // 5) * 1000 + 678 = 11045678.
        const std::string time = name.substr(22, 6);
        return (std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(2, 2)) * 60 +
                std::stoi(time.substr(4, 2))) *
                   1000 +
               std::stoi(name.substr(29, 3));
    };
    // Adding a day before the modulo keeps the gap right across midnight. From 23:59:58.000 to
    // 00:00:03.000 it is 3000 - 86398000 + 86400000 = 5000.
    const int gap = (millisecondsOfDay(names[1]) - millisecondsOfDay(names[0]) + 86400000) % 86400000;
    // The interval is 5000 ms. The bounds let a snapshot come half a second early or ten seconds
    // late, so a busy machine does not fail the test.
    EXPECT_GE(gap, 4500);
    EXPECT_LE(gap, 15000);
    const std::string text = ReadFile(Reports() / names[0]);
    EXPECT_TRUE(text.starts_with("OrvexStudio Health Snapshot\n"));
    EXPECT_NE(text.find("[Session] Call: 1\n"), std::string::npos);
    EXPECT_EQ(service.DiagnosticsSnapshot().healthSnapshotsFailed, 0U);

    service.StopHealthSnapshots();
    // The worker already counts as stopped when the stop call returns.
    EXPECT_FALSE(service.DiagnosticsSnapshot().healthWorkerRunning);
    // Stopping twice does no harm, and a stopped service can be started again instead of answering
    // AlreadyRunning.
    service.StopHealthSnapshots();
    ASSERT_TRUE(service.StartHealthSnapshots(provider, {}).Succeeded());
}

TEST_F(DiagnosticsMaintenance, AFailingProviderWritesNothingAndIsCounted)
{
    RuntimeOps::OperationsService& service = Start();
    const auto failing = [](RuntimeOps::OperationsSnapshot&, Orvex::Native::Core::Threading::StopToken)
    { return OperationsResult::Text(OperationsCode::Failed, L"no"); };
    ASSERT_TRUE(service.StartHealthSnapshots(failing, {}).Succeeded());
    ASSERT_TRUE(WaitForLog("\tWarning\tDiagnostics\tA periodic health snapshot could not be written."));
    // The worker goes on after a failure, so more than one may have been counted by the time the
    // log line is seen.
    EXPECT_GE(service.DiagnosticsSnapshot().healthSnapshotsFailed, 1U);
    // The provider's result decides before a file is made, so a failure leaves no empty or partial
    // snapshot behind.
    EXPECT_TRUE(FilesStartingWith(Reports(), "orvex-health-").empty());
}

TEST_F(HardwareInventory, TheInventoryIsRewrittenOnlyWhenTheHardwareFactsChange)
{
    RuntimeOps::OperationsService& service = Start();
    // The startup write has to be over first, or it could replace the file while the refreshes
    // below are being compared.
    ASSERT_TRUE(WaitForLog("Hardware inventory saved to orvex-hardware.log."));
    const std::filesystem::path inventory = Logs() / "orvex-hardware.log";
    std::vector<Fact> displays = {{L"Capture display", L"1920 x 1080"}, {L"Capture display", L"1280 x 720"}};
    // The provider reads displays by reference, so later changes to that vector are what the next
    // refresh sees.
    auto provider = std::make_shared<RuntimeOps::HardwareFactsProvider>([&](Orvex::Native::Core::Threading::StopToken)
                                                                        { return displays; });

    // The same vector is passed to each refresh and carries the known facts from one call to the
    // next. It starts empty, so the first call has something new to write.
    std::vector<Fact> last;
    ASSERT_TRUE(service.RefreshHardwareSnapshot(provider, last, {}));
    const std::string written = ReadFile(inventory);
    EXPECT_TRUE(written.starts_with("OrvexStudio Diagnostic Report\n"));
    EXPECT_NE(written.find("\n[Application] Product: OrvexStudio\n[Application] Version: 0.0.0\n"), std::string::npos);
    // The facts are written in sorted order, 1280 before 1920, although the provider returned them
    // the other way round. This is what makes a mere change of order harmless.
    EXPECT_NE(written.find("[Hardware] Capture display: 1280 x 720\n[Hardware] Capture display: 1920 x 1080\n"),
              std::string::npos);

    // The same displays in another order: nothing is written.
    Age(inventory, std::chrono::hours(1));
    // The file was set back by an hour first, so a rewrite would change the stamp clearly even on
    // a file system with coarse times.
    const auto stamp = std::filesystem::last_write_time(inventory);
    std::swap(displays[0], displays[1]);
    ASSERT_TRUE(service.RefreshHardwareSnapshot(provider, last, {}));
    EXPECT_EQ(std::filesystem::last_write_time(inventory), stamp);

    // A new display rewrites it; a deleted file is written again.
    displays.push_back({L"Capture display", L"1920 x 1080"});
    // The added display has the same text as one already listed and still counts as a change, so
    // duplicates must not be merged before the comparison.
    ASSERT_TRUE(service.RefreshHardwareSnapshot(provider, last, {}));
    EXPECT_NE(std::filesystem::last_write_time(inventory), stamp);
    std::filesystem::remove(inventory);
    // The facts are the same as in the call before, so the missing file alone causes this write.
    ASSERT_TRUE(service.RefreshHardwareSnapshot(provider, last, {}));
    EXPECT_TRUE(std::filesystem::exists(inventory));
    EXPECT_NE(LogText().find("Hardware inventory refreshed in orvex-hardware.log."), std::string::npos);

    // The flag behind the token is set before the call, which stands for a stop that was already
    // requested. The refresh then reports false instead of success.
    auto stopped = std::make_shared<std::atomic<bool>>(true);
    EXPECT_FALSE(service.RefreshHardwareSnapshot(provider, last, Orvex::Native::Core::Threading::StopToken(stopped)));
}

} // namespace
} // namespace Orvex::Tests::Ops
