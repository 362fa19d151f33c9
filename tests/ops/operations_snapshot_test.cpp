// The operations service's own snapshot rows ahead of the session's facts.

#include "foundation/platform/ProcessFacts.h"
#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::OperationsFact;
using RuntimeOps::OperationsSeverity;

using OperationsSnapshot = OperationsServiceTest;

void EmptyFolder(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::filesystem::remove_all(entry.path());
    }
}

std::vector<std::wstring> Rows(const RuntimeOps::OperationsSnapshot& snapshot)
{
    std::vector<std::wstring> rows;
    for (const OperationsFact& fact : snapshot.facts)
    {
        rows.push_back(fact.category + L"|" + fact.name + L"|" + fact.value + L"|" +
                       std::to_wstring(static_cast<int>(fact.severity)));
    }
    return rows;
}

TEST_F(OperationsSnapshot, EmptyFoldersWithoutAnalyticsGiveTheDefaultRowsThenTheCallersFacts)
{
    RuntimeOps::OperationsService& service = Start();
    // The worker's first inventory lands in the logs folder; empty it afterwards.
    ASSERT_TRUE(WaitForLog("Hardware inventory saved to orvex-hardware.log."));
    EmptyFolder(Logs());
    EmptyFolder(CrashDumps());
    EmptyFolder(Reports());
    std::filesystem::create_directories(folder_.Path() / "app");

    std::vector<OperationsFact> facts = {{L"Session", L"Scenes", L"3", OperationsSeverity::Critical, 0}};
    const RuntimeOps::OperationsSnapshot snapshot = service.BuildSnapshot(std::move(facts), false);
    const std::vector<std::wstring> expected = {
        L"Application|Product|OrvexStudio|0",
        L"Application|Version|0.0.0|0",
        L"Application|Process architecture|x64|0",
        L"Application|Argument count|2|0",
        L"Operations storage|Application files|Present|0",
        L"Operations storage|Application data|Present|0",
        L"Operations storage|Logs|Present|0",
        L"Operations storage|Crash reports|Present|0",
        L"Operations storage|Diagnostic reports|Present|0",
        L"Crash reporting|Application log|Missing|1",
        L"Crash reporting|Latest crash report|No crash report has been captured yet.|0",
        L"Usage analytics|Enabled|No|0",
        L"Usage analytics|Queued events|0|0",
        L"Usage analytics|Accepted by collector|0|0",
        L"Usage analytics|Dropped events|0|0",
        L"Usage analytics|Delivery failures|0|0",
        L"Diagnostics policy|Detailed local logging|Enabled|0",
        L"Diagnostics policy|Minimum log level|Info|0",
        L"Diagnostics policy|Health snapshots|Enabled|0",
        L"Diagnostics policy|Health snapshot interval seconds|30|0",
        L"Diagnostics policy|Maximum log size MB|10|0",
        L"Diagnostics policy|Retention days|14|0",
        L"Diagnostics runtime|Health worker|Running|0",
        L"Diagnostics runtime|Health snapshots written / failed|0 / 0|0",
        L"Session|Scenes|3|2",
    };
    std::vector<std::wstring> rows = Rows(snapshot);
    ASSERT_EQ(rows.size(), expected.size() + 1);
    // The rotation counters are process-wide: only their form is fixed here.
    const std::wstring rotations = rows[rows.size() - 2];
    EXPECT_TRUE(rotations.starts_with(L"Diagnostics runtime|Log rotations / failures|")) << rotations;
    rows.erase(rows.end() - 2);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(snapshot.paths.logs, Logs());
}

TEST_F(OperationsSnapshot, DetailsFilesAndAMissingCrashFolderChangeTheirRows)
{
    RuntimeOps::OperationsService& service = Start();
    WriteFile(CrashDumps() / "a.dmp", "12345");
    WriteFile(CrashDumps() / "b.txt", "1");
    std::vector<std::wstring> rows = Rows(service.BuildSnapshot({}, true));
    EXPECT_EQ(rows[9], L"Updates|Delivery|" + Platform::Foundation::ProductionDistributionChannelName() + L"|0");
    EXPECT_EQ(rows[11], L"Package|Application file list|Export available.|1");
    EXPECT_EQ(rows[13], L"Package|Application files|Missing|1");
    const auto has = [&](const std::wstring& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    EXPECT_TRUE(has(L"Crash reporting|Latest crash report|Captured|1"));
    EXPECT_TRUE(has(L"Crash reporting|Latest crash report bytes|5|1"));
    EXPECT_TRUE(has(L"Crash reporting|Crash report metadata|Present|1"));

    std::filesystem::remove_all(CrashDumps());
    rows = Rows(service.BuildSnapshot({}, false));
    EXPECT_TRUE(has(L"Operations storage|Crash reports|Missing|1"));
    EXPECT_TRUE(has(L"Crash reporting|Latest crash report|No crash report has been captured yet.|0"));
    EXPECT_FALSE(std::any_of(rows.begin(), rows.end(),
                             [](const std::wstring& row)
                             { return row.starts_with(L"Crash reporting|Crash report metadata"); }));
}

} // namespace
} // namespace Orvex::Tests::Ops
