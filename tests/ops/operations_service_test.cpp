// The operations service: its life in the log, the diagnostics policy and its checks.

#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::CrashDumpService;
using RuntimeOps::DiagnosticLogLevel;
using RuntimeOps::DiagnosticsPolicy;
using RuntimeOps::OperationsCode;

using OperationsService = OperationsServiceTest;

TEST_F(OperationsService, ItsLifeShowsInTheLogAndItsFoldersExist)
{
    RuntimeOps::OperationsService& service = Start();
    EXPECT_TRUE(std::filesystem::is_directory(Reports()));
    EXPECT_EQ(service.Paths().crashDumps, CrashDumps());
    EXPECT_EQ(service.Paths().applicationRoot, folder_.Path() / "app");
    const std::string started = LogText();
    EXPECT_NE(started.find("\tLifecycle\tNative crash diagnostics installed."), std::string::npos);
    EXPECT_NE(started.find("\tLifecycle\tOperations service started."), std::string::npos);
    service_.reset();
    const std::string stopped = LogText();
    EXPECT_NE(stopped.find("\tLifecycle\tOperations service stopped."), std::string::npos);
    EXPECT_NE(stopped.find("\tLifecycle\tNative crash diagnostics stopped."), std::string::npos);
    // Uninstalled: later events go nowhere.
    CrashDumpService::AppendDiagnosticEvent(L"Lifecycle", L"after the service");
    EXPECT_EQ(LogText().find("after the service"), std::string::npos);
}

TEST_F(OperationsService, APolicyOutsideItsBoundsIsRefusedWithTheFirstFailingCheck)
{
    RuntimeOps::OperationsService& service = Start();
    const auto with = [](auto change)
    {
        DiagnosticsPolicy policy;
        change(policy);
        return policy;
    };
    const std::wstring interval = L"Diagnostic health snapshot interval must be between 5 and 3600 seconds.";
    const std::wstring size = L"Diagnostic log size must be between 1 and 1024 megabytes.";
    const std::wstring level = L"Diagnostic log level is invalid.";
    const std::wstring retention = L"Diagnostic log retention must be between 1 and 3650 days.";
    const struct
    {
        DiagnosticsPolicy policy;
        std::wstring refusal;
    } cases[] = {
        {with([](DiagnosticsPolicy& p) { p.healthSnapshotIntervalSeconds = 4; }), interval},
        {with([](DiagnosticsPolicy& p) { p.healthSnapshotIntervalSeconds = 3601; }), interval},
        {with([](DiagnosticsPolicy& p) { p.maxLogFileSizeMegabytes = 1025; }), size},
        {with([](DiagnosticsPolicy& p) { p.maxLogFileSizeMegabytes = 0; }), size},
        {with([](DiagnosticsPolicy& p) { p.logLevel = DiagnosticLogLevel::Fatal; }), level},
        {with([](DiagnosticsPolicy& p) { p.logRetentionDays = 3651; }), retention},
        {with(
             [](DiagnosticsPolicy& p)
             {
                 p.logLevel = DiagnosticLogLevel::Fatal;
                 p.healthSnapshotIntervalSeconds = 4;
             }),
         level},
        {with([](DiagnosticsPolicy& p) { p.healthSnapshotIntervalSeconds = 5; }), L""},
        {with([](DiagnosticsPolicy& p) { p.healthSnapshotIntervalSeconds = 3600; }), L""},
    };
    for (const auto& item : cases)
    {
        const RuntimeOps::OperationsResult result = service.UpdateDiagnosticsPolicy(item.policy);
        if (item.refusal.empty())
        {
            EXPECT_TRUE(result.Succeeded()) << EnglishText(result).size();
            EXPECT_EQ(service.DiagnosticsSnapshot().policy, item.policy);
            continue;
        }
        EXPECT_EQ(result.code, OperationsCode::InvalidArgument);
        EXPECT_EQ(EnglishText(result), item.refusal);
        EXPECT_NE(service.DiagnosticsSnapshot().policy, item.policy);
    }
}

TEST_F(OperationsService, AChangedLoggingPolicyReconfiguresTheLogAndAnUnchangedOneDoesNothing)
{
    RuntimeOps::OperationsService& service = Start();
    DiagnosticsPolicy policy;
    policy.logLevel = DiagnosticLogLevel::Warning;
    policy.maxLogFileSizeMegabytes = 3;
    ASSERT_TRUE(service.UpdateDiagnosticsPolicy(policy).Succeeded());
    EXPECT_EQ(CrashDumpService::DiagnosticsSnapshot().minimumLogLevel, DiagnosticLogLevel::Warning);
    EXPECT_EQ(CrashDumpService::DiagnosticsSnapshot().maximumLogBytes, 3U * 1048576U);

    // Someone else changes the log; the same policy again must not put it back.
    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Debug, 0);
    ASSERT_TRUE(service.UpdateDiagnosticsPolicy(policy).Succeeded());
    EXPECT_EQ(CrashDumpService::DiagnosticsSnapshot().minimumLogLevel, DiagnosticLogLevel::Debug);
}

TEST_F(OperationsService, AChangedRetentionQueuesACleanupWithoutTouchingTheLog)
{
    RuntimeOps::OperationsService& service = Start();
    const std::filesystem::path old = Reports() / "old-report.txt";
    WriteFile(old, "x");
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 12));
    // Twelve days old: the first cleanup (14 days) keeps it.
    ASSERT_EQ(service.CleanupOldDiagnosticLogs(14).code, OperationsCode::Success);
    ASSERT_TRUE(std::filesystem::exists(old));

    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Debug, 0);
    DiagnosticsPolicy policy;
    policy.logRetentionDays = 10;
    ASSERT_TRUE(service.UpdateDiagnosticsPolicy(policy).Succeeded());
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(old); }, std::chrono::seconds(20)));
    EXPECT_EQ(CrashDumpService::DiagnosticsSnapshot().minimumLogLevel, DiagnosticLogLevel::Debug);
}

TEST_F(OperationsService, TheNewestFileLookupMatchesExtensionsWithoutCaseAndOnlyRegularFiles)
{
    std::filesystem::path found;
    std::uint64_t size = 7;
    EXPECT_FALSE(RuntimeOps::TryFindNewestFileWithExtension(folder_.Path() / "missing", L".log", found, size));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(size, 0U);
    const std::filesystem::path folder = folder_.Path() / "scan";
    WriteFile(folder / "old.LOG", "12345");
    WriteFile(folder / "new.log", "123");
    WriteFile(folder / "other.txt", "1");
    std::filesystem::create_directories(folder / "dir.log");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(folder / "old.LOG", now - std::chrono::hours(2));
    std::filesystem::last_write_time(folder / "new.log", now - std::chrono::hours(1));
    std::filesystem::last_write_time(folder / "dir.log", now);
    ASSERT_TRUE(RuntimeOps::TryFindNewestFileWithExtension(folder, L".log", found, size));
    EXPECT_EQ(found.filename(), "new.log");
    EXPECT_EQ(size, 3U);
    EXPECT_FALSE(RuntimeOps::TryFindNewestFileWithExtension(folder / "new.log", L".log", found, size));
    EXPECT_FALSE(RuntimeOps::TryFindNewestFileWithExtension(folder, L".dmp", found, size));
}

} // namespace
} // namespace Orvex::Tests::Ops
