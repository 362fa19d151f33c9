// The operations exports: their contract checks before the handle, the views they hand
// out and free, the work they reach through a live runtime, and the process-level
// exports in a process that never created a runtime.

#include "orvex/runtime/ops.h"
#include "orvex/runtime/platform.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{

using namespace OrvexAbiTest;
using OrvexLifecycleTest::Take;

const OrvexRuntimeHandle kStale{9999, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};
// The contract refusals ("... did not match the OPS ABI contract.") as the runtime's
// wording filter shows them to the user; the localized refusals keep their text.
constexpr const char16_t* kContract = u"Request could not be completed.";

std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::u16string PathText(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

std::filesystem::path ApplicationData()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::filesystem::path(data != nullptr ? data : "") / "Orvex";
}

struct Refusal
{
    const char* what;
    OrvexRuntimeStatus status;
    const char16_t* message;
};

TEST(OperationsExports, MalformedCallsAreRefusedBeforeTheHandleIsLookedAt)
{
    OrvexRuntimeOpsHelpRouteQuery helpQuery{sizeof(OrvexRuntimeOpsHelpRouteQuery), 5};
    OrvexRuntimeOpsHelpRoute route{};
    route.size = sizeof(route);
    OrvexRuntimeOpsHelpRouteQuery helpZero{sizeof(OrvexRuntimeOpsHelpRouteQuery), 0};
    OrvexRuntimeOpsHelpRoute shortRoute{};
    shortRoute.size = 71;
    OrvexRuntimeOpsHelpRouteQuery helpValid{sizeof(OrvexRuntimeOpsHelpRouteQuery), 1};
    OrvexRuntimeOpsDocumentQuery documentKind{sizeof(OrvexRuntimeOpsDocumentQuery), 5, 0};
    OrvexRuntimeOpsDocumentQuery documentZero{sizeof(OrvexRuntimeOpsDocumentQuery), 0, 0};
    OrvexRuntimeOwnedString text{};
    OrvexRuntimeOpsArtifactExportArgs artifactKind{sizeof(OrvexRuntimeOpsArtifactExportArgs), 3, u"/tmp/m.csv", 0, 0};
    OrvexRuntimeOpsArtifactExportArgs artifactReserved{sizeof(OrvexRuntimeOpsArtifactExportArgs), 1, u"/tmp/m.csv", 1,
                                                       0};
    OrvexRuntimeOpsArtifactExportArgs artifactEmpty{sizeof(OrvexRuntimeOpsArtifactExportArgs), 1, u"", 0, 0};
    OrvexRuntimeOpsLogCleanupArgs cleanupHigh{sizeof(OrvexRuntimeOpsLogCleanupArgs), 3651, 0};
    OrvexRuntimeOpsLogCleanupArgs cleanupZero{sizeof(OrvexRuntimeOpsLogCleanupArgs), 0, 0};
    OrvexRuntimeOpsLogCleanupArgs cleanupReserved{sizeof(OrvexRuntimeOpsLogCleanupArgs), 14, 1};
    OrvexRuntimeOpsDiagnosticReportArgs reportEmpty{sizeof(OrvexRuntimeOpsDiagnosticReportArgs), 0, u"", 0};
    OrvexRuntimeOpsShellOpenArgs shellReserved{sizeof(OrvexRuntimeOpsShellOpenArgs), 0, u"https://a", nullptr, 1, 0};
    OrvexRuntimeOpsShellOpenArgs shellEmpty{sizeof(OrvexRuntimeOpsShellOpenArgs), 0, u"", nullptr, 0, 0};
    OrvexRuntimeOpsManagedErrorEventArgs errorNoMessage{
        sizeof(OrvexRuntimeOpsManagedErrorEventArgs), 0, u"Host", nullptr, nullptr, 0, 0, 0, 0};
    OrvexRuntimeOpsManagedErrorEventArgs errorReserved{
        sizeof(OrvexRuntimeOpsManagedErrorEventArgs), 0, u"Host", u"Broken", nullptr, 0, 0, 1, 0};
    OrvexRuntimeOpsWatchdogHeartbeatArgs heartbeatReserved{
        sizeof(OrvexRuntimeOpsWatchdogHeartbeatArgs), 0, nullptr, nullptr, 2, 0};
    OrvexRuntimeOpsSnapshot snapshot{};
    snapshot.size = 151;
    OrvexRuntimeOpsPerformanceSnapshot performance{};
    performance.size = 279;
    OrvexRuntimeOpsDiagnosticPaths paths{};
    paths.size = 103;

    constexpr const char16_t* kShell = kContract;
    constexpr const char16_t* kManaged = kContract;
    constexpr const char16_t* kCleanup = kContract;
    Refusal refusals[] = {
        {"help target 5", orvex_runtime_ops_resolve_help_route(kStale, &helpQuery, &route),
         u"The requested Help destination is unsupported."},
        {"help target 0", orvex_runtime_ops_resolve_help_route(kStale, &helpZero, &route),
         u"The requested Help destination is unsupported."},
        {"help route size", orvex_runtime_ops_resolve_help_route(kStale, &helpValid, &shortRoute),
         kContract},
        {"remote kind 6", orvex_runtime_ops_record_remote_control_event(kStale, 6),
         u"The diagnostic event is not valid."},
        {"remote kind 0", orvex_runtime_ops_record_remote_control_event(kStale, 0),
         u"The diagnostic event is not valid."},
        {"document kind 5", orvex_runtime_ops_read_packaged_document(kStale, &documentKind, &text),
         u"The requested product information is unavailable."},
        {"document kind 0", orvex_runtime_ops_read_packaged_document(kStale, &documentZero, &text),
         u"The requested product information is unavailable."},
        {"document output", orvex_runtime_ops_read_packaged_document(kStale, nullptr, nullptr),
         kContract},
        {"artifact kind 3", orvex_runtime_ops_export_artifact_manifest(kStale, &artifactKind),
         u"Operations export kind is unsupported."},
        {"artifact reserved", orvex_runtime_ops_export_artifact_manifest(kStale, &artifactReserved),
         u"Operations export request is invalid."},
        {"artifact destination", orvex_runtime_ops_export_artifact_manifest(kStale, &artifactEmpty),
         u"Operations export request is invalid."},
        {"retention 3651", orvex_runtime_ops_cleanup_old_diagnostic_logs(kStale, &cleanupHigh), kCleanup},
        {"retention 0", orvex_runtime_ops_cleanup_old_diagnostic_logs(kStale, &cleanupZero), kCleanup},
        {"cleanup reserved", orvex_runtime_ops_cleanup_old_diagnostic_logs(kStale, &cleanupReserved), kCleanup},
        {"report destination", orvex_runtime_ops_export_diagnostic_report(kStale, &reportEmpty),
         kContract},
        {"shell reserved", orvex_runtime_ops_open_shell_target(kStale, &shellReserved), kShell},
        {"process shell empty", orvex_runtime_ops_open_process_shell_target(&shellEmpty), kShell},
        {"managed no message", orvex_runtime_ops_record_managed_error_event(kStale, &errorNoMessage), kManaged},
        {"process managed reserved", orvex_runtime_ops_record_process_managed_error_event(&errorReserved), kManaged},
        {"heartbeat reserved", orvex_runtime_ops_record_watchdog_heartbeat(kStale, &heartbeatReserved),
         kContract},
        {"snapshot size", orvex_runtime_ops_get_snapshot(kStale, &snapshot),
         kContract},
        {"performance size", orvex_runtime_ops_get_performance_snapshot(kStale, &performance),
         kContract},
        {"paths size", orvex_runtime_ops_get_process_diagnostic_paths(&paths),
         kContract},
    };
    for (Refusal& refusal : refusals)
    {
        const OrvexLifecycleTest::Outcome outcome = Take(refusal.status);
        EXPECT_EQ(outcome.code, 1U) << refusal.what;
        EXPECT_EQ(outcome.message, refusal.message) << refusal.what;
    }
    // Refused records are left as they were.
    EXPECT_EQ(route.title.size, 0U);
    EXPECT_EQ(snapshot.size, 151U);
    EXPECT_EQ(paths.size, 103U);
}

TEST(OperationsExports, WellFormedCallsReachTheHandleAndIgnoreTheUnreadBytes)
{
    // Bytes 4-7 and 16-23 of a report record are never read.
    OrvexRuntimeOpsDiagnosticReportArgs report{sizeof(OrvexRuntimeOpsDiagnosticReportArgs), 0xFFFFFFFFu,
                                               u"/tmp/report.txt", 0xFFFFFFFFFFFFFFFFull};
    OrvexRuntimeOpsLogCleanupArgs cleanup{sizeof(OrvexRuntimeOpsLogCleanupArgs), 3650, 0};
    OrvexRuntimeOpsWatchdogHeartbeatArgs heartbeat{
        sizeof(OrvexRuntimeOpsWatchdogHeartbeatArgs), 7, nullptr, nullptr, 0, 7};
    EXPECT_EQ(CodeOf(orvex_runtime_ops_export_diagnostic_report(kStale, &report)), 5U);
    EXPECT_EQ(CodeOf(orvex_runtime_ops_cleanup_old_diagnostic_logs(kStale, &cleanup)), 5U);
    EXPECT_EQ(CodeOf(orvex_runtime_ops_record_watchdog_heartbeat(kStale, &heartbeat)), 5U);
    EXPECT_EQ(CodeOf(orvex_runtime_ops_record_remote_control_event(kStale, 5)), 5U);
    EXPECT_EQ(CodeOf(orvex_runtime_clear_downloaded_image_cache(kStale)), 5U);
    orvex_runtime_ops_record_usage_signal(kStale, 1, 2, 3);

    // A wrong query with a valid output still leaves an empty owned string there.
    OrvexRuntimeOwnedString text;
    std::memset(&text, 0xA5, sizeof(text));
    OrvexRuntimeOpsDocumentQuery query{11, 1, 0};
    const OrvexLifecycleTest::Outcome wrong = Take(orvex_runtime_ops_read_packaged_document(kStale, &query, &text));
    EXPECT_EQ(wrong.code, 1U);
    EXPECT_EQ(wrong.message, kContract);
    EXPECT_TRUE(IsClearedWithSize(text, 32));
}

TEST(OperationsExports, DisposeExportsAreHarmlessOnEmptyAndNullRecords)
{
    OrvexRuntimeOpsSnapshot snapshot{};
    orvex_runtime_ops_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 152));
    orvex_runtime_ops_snapshot_dispose(&snapshot);
    orvex_runtime_ops_snapshot_dispose(nullptr);
    OrvexRuntimeOpsPerformanceSnapshot performance{};
    performance.memoryLevel = 3;
    orvex_runtime_ops_performance_snapshot_dispose(&performance);
    EXPECT_TRUE(IsClearedWithSize(performance, 280));
    orvex_runtime_ops_performance_snapshot_dispose(nullptr);
    OrvexRuntimeOpsHelpRoute route{};
    route.target = 2;
    orvex_runtime_ops_help_route_dispose(&route);
    EXPECT_TRUE(IsClearedWithSize(route, 72));
    orvex_runtime_ops_help_route_dispose(&route);
    EXPECT_TRUE(IsClearedWithSize(route, 72));
    orvex_runtime_ops_help_route_dispose(nullptr);
}

// What the child processes below run; each answers 0 when everything held.
int DiagnosticPathsWithoutARuntime()
{
    const std::filesystem::path crash = ApplicationData() / "CrashDumps";
    std::filesystem::remove_all(crash);
    OrvexRuntimeOpsDiagnosticPaths paths{};
    paths.size = sizeof(paths);
    bool ok = CodeOf(orvex_runtime_ops_get_process_diagnostic_paths(&paths)) == 0 &&
              Text(paths.crashDumps) == PathText(crash) && paths.latestReport.data == nullptr &&
              paths.latestReport.size == 32 && paths.latestDump.data == nullptr;
    orvex_runtime_owned_string_dispose(&paths.crashDumps);

    const OrvexRuntimeOpsManagedErrorEventArgs args{sizeof(OrvexRuntimeOpsManagedErrorEventArgs),
                                                    0,
                                                    u"Startup",
                                                    u"The window could not open.",
                                                    nullptr,
                                                    1,
                                                    12,
                                                    0,
                                                    0};
    ok = ok && CodeOf(orvex_runtime_ops_record_process_managed_error_event(&args)) == 0;
    bool reported = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(crash, error))
    {
        const std::string text = ReadFile(entry.path());
        reported = reported || text.find("The window could not open.") != std::string::npos;
    }
    return ok && reported ? 0 : 1;
}

int ProcessShellOpenWithRecordingOpener()
{
    const std::filesystem::path bin = ApplicationData().parent_path() / "opener-bin";
    const std::filesystem::path record = ApplicationData().parent_path() / "opened.txt";
    std::filesystem::create_directories(bin);
    std::filesystem::remove(record);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);

    const OrvexRuntimeOpsShellOpenArgs args{
        sizeof(OrvexRuntimeOpsShellOpenArgs), 0, u"https://help.orvex.example/help/", u"Orvex Help", 0, 0};
    bool ok = CodeOf(orvex_runtime_ops_open_process_shell_target(&args)) == 0;
    bool seen = false;
    for (int attempt = 0; ok && !seen && attempt < 2000; ++attempt)
    {
        seen = ReadFile(record) == "https://help.orvex.example/help/\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A local path is not a link: the label's sentence.
    const OrvexRuntimeOpsShellOpenArgs local{sizeof(OrvexRuntimeOpsShellOpenArgs), 0, u"/tmp", u"Log folder", 0, 0};
    const OrvexLifecycleTest::Outcome refused = Take(orvex_runtime_ops_open_process_shell_target(&local));
    ok = ok && refused.code == 8 && refused.message == u"Log folder could not be opened by the application service.";
    return ok && seen ? 0 : 1;
}

// Process-wide state (crash diagnostics never installed, PATH) is checked in a fresh
// process that never creates a runtime.
class OperationsProcessExports : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(OperationsProcessExports, WithoutARuntimeThePathsNameTheCrashFolderAndAReportIsWrittenThere)
{
    EXPECT_EXIT(std::_Exit(DiagnosticPathsWithoutARuntime()), ::testing::ExitedWithCode(0), "");
}

TEST_F(OperationsProcessExports, TheProcessShellExportHandsLinksToTheDesktopOpener)
{
    EXPECT_EXIT(std::_Exit(ProcessShellOpenWithRecordingOpener()), ::testing::ExitedWithCode(0), "");
}

class OperationsExportsLive : public OrvexLifecycleTest::LifecycleRuntime
{
};

TEST_F(OperationsExportsLive, TheSnapshotListsTheServiceRowsFirstAndIsFreedByItsDispose)
{
    OrvexRuntimeOpsSnapshot snapshot;
    std::memset(&snapshot, 0xA5, sizeof(snapshot));
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(CodeOf(orvex_runtime_ops_get_snapshot(runtime, &snapshot)), 0U);
    EXPECT_EQ(snapshot.reserved, 0U);
    ASSERT_NE(snapshot.owner, nullptr);
    ASSERT_GT(snapshot.factCount, 0U);
    ASSERT_NE(snapshot.facts, nullptr);
    EXPECT_EQ(ViewText(snapshot.crashDumps), PathText(ApplicationData() / "CrashDumps"));
    EXPECT_EQ(ViewText(snapshot.logs), PathText(ApplicationData() / "Logs"));
    const OrvexRuntimeOpsFactView& first = snapshot.facts[0];
    EXPECT_EQ(first.size, 88U);
    EXPECT_EQ(ViewText(first.category), u"Application");
    EXPECT_EQ(ViewText(first.name), u"Product");
    EXPECT_EQ(ViewText(first.value), u"OrvexStudio");
    bool destroying = false;
    bool cpu = false;
    for (std::uint64_t index = 0; index < snapshot.factCount; ++index)
    {
        const OrvexRuntimeOpsFactView& fact = snapshot.facts[index];
        EXPECT_LE(fact.severity, 2U);
        destroying = destroying || (ViewText(fact.name) == u"Destroying" && ViewText(fact.value) == u"No");
        cpu = cpu || (ViewText(fact.category) == u"System" && ViewText(fact.name) == u"CPU");
    }
    EXPECT_TRUE(destroying);
    EXPECT_TRUE(cpu);
    orvex_runtime_ops_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 152));
    orvex_runtime_ops_snapshot_dispose(&snapshot);

    OrvexRuntimeOpsPerformanceSnapshot performance{};
    performance.size = sizeof(performance);
    ASSERT_EQ(CodeOf(orvex_runtime_ops_get_performance_snapshot(runtime, &performance)), 0U);
    ASSERT_NE(performance.owner, nullptr);
    EXPECT_FALSE(ViewText(performance.processCpuText).empty());
    EXPECT_FALSE(ViewText(performance.gpuMemoryText).empty());
    EXPECT_FALSE(ViewText(performance.frameRateText).empty());
    EXPECT_LE(performance.memoryLevel, 4U);
    EXPECT_FALSE(ViewText(performance.usageText).empty());
    EXPECT_EQ(performance.limitBytes != 0, true);
    orvex_runtime_ops_performance_snapshot_dispose(&performance);
    EXPECT_TRUE(IsClearedWithSize(performance, 280));
}

TEST_F(OperationsExportsLive, AReportToANewFolderDocumentsHelpRoutesAndEventsAnswerThroughTheRuntime)
{
    const std::filesystem::path destination =
        std::filesystem::path(database.Folder()) / "exported" / "nested" / "report.txt";
    const std::u16string destinationText = PathText(destination);
    const OrvexRuntimeOpsDiagnosticReportArgs report{sizeof(OrvexRuntimeOpsDiagnosticReportArgs), 0,
                                                     destinationText.c_str(), 0};
    const OrvexLifecycleTest::Outcome exported = Take(orvex_runtime_ops_export_diagnostic_report(runtime, &report));
    ASSERT_EQ(exported.code, 0U) << std::string(exported.message.begin(), exported.message.end());
    EXPECT_EQ(ReadFile(destination).rfind("OrvexStudio Diagnostic Report", 0), 0U);

    // The staged About documents.
    const OrvexRuntimeOpsDocumentQuery about{sizeof(OrvexRuntimeOpsDocumentQuery), 1, 0};
    OrvexRuntimeOwnedString text{};
    ASSERT_EQ(CodeOf(orvex_runtime_ops_read_packaged_document(runtime, &about, &text)), 0U);
    EXPECT_EQ(Text(text).rfind(u"OrvexStudio", 0), 0U);
    orvex_runtime_owned_string_dispose(&text);
    for (std::uint32_t kind = 2; kind <= 4; ++kind)
    {
        const OrvexRuntimeOpsDocumentQuery query{sizeof(OrvexRuntimeOpsDocumentQuery), kind, 0};
        ASSERT_EQ(CodeOf(orvex_runtime_ops_read_packaged_document(runtime, &query, &text)), 0U) << kind;
        EXPECT_GT(text.length, 0U) << kind;
        orvex_runtime_owned_string_dispose(&text);
    }

    // The payload names no product web site: the destination is unavailable and the
    // route record stays as it was.
    const OrvexRuntimeOpsHelpRouteQuery help{sizeof(OrvexRuntimeOpsHelpRouteQuery), 1};
    auto route = Patterned<OrvexRuntimeOpsHelpRoute>(72);
    const auto before = route;
    const OrvexLifecycleTest::Outcome unavailable = Take(orvex_runtime_ops_resolve_help_route(runtime, &help, &route));
    EXPECT_EQ(unavailable.code, 8U);
    EXPECT_EQ(unavailable.message, u"The requested Help destination is unavailable.");
    EXPECT_TRUE(SameBytes(route, before));

    EXPECT_EQ(CodeOf(orvex_runtime_ops_record_remote_control_event(runtime, 3)), 0U);
    const OrvexRuntimeOpsWatchdogHeartbeatArgs heartbeat{
        sizeof(OrvexRuntimeOpsWatchdogHeartbeatArgs), 0, nullptr, nullptr, 0, 0};
    EXPECT_EQ(CodeOf(orvex_runtime_ops_record_watchdog_heartbeat(runtime, &heartbeat)), 0U);
    const std::string log = ReadFile(ApplicationData() / "Logs" / "orvex-current.log");
    EXPECT_NE(log.find("\tRemote control\tA remote control command was received."), std::string::npos);

    const OrvexLifecycleTest::Outcome cache = Take(orvex_runtime_clear_downloaded_image_cache(runtime));
    EXPECT_EQ(cache.code, 8U);
    EXPECT_EQ(cache.message, u"Cache cleanup is unavailable. Restart Orvex and try again.");
}

TEST_F(OperationsExportsLive, AssistantHistoryAndWindowSizesRoundTripThroughTheirExports)
{
    OrvexRuntimeOwnedString output;
    std::memset(&output, 0xA5, sizeof(output));
    const OrvexLifecycleTest::Outcome refused = Take(orvex_runtime_assistant_history(runtime, u"x", nullptr));
    EXPECT_EQ(refused.code, 1U);
    EXPECT_EQ(refused.message, u"The assistant is unavailable. Try again.");

    const char16_t* history = u"[{\"role\":\"user\",\"text\":\"Next scene\"}]";
    ASSERT_EQ(CodeOf(orvex_runtime_assistant_history(runtime, history, &output)), 0U);
    EXPECT_TRUE(IsClearedWithSize(output, 0));
    ASSERT_EQ(CodeOf(orvex_runtime_assistant_history(runtime, nullptr, &output)), 0U);
    EXPECT_EQ(Text(output), history);
    orvex_runtime_owned_string_dispose(&output);

    EXPECT_EQ(Take(orvex_runtime_desktop_window_sizes(runtime, nullptr)).message,
              u"Invalid window size or identifier.");
    ASSERT_EQ(CodeOf(orvex_runtime_save_desktop_window_size(runtime, u"main", 1280, 720)), 0U);
    ASSERT_EQ(CodeOf(orvex_runtime_desktop_window_sizes(runtime, &output)), 0U);
    EXPECT_NE(Text(output).find(u"main"), std::u16string::npos);
    orvex_runtime_owned_string_dispose(&output);
}

} // namespace
