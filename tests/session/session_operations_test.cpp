// The operations area of the session: the service's start-up and end in the log,
// usage signals without a service, and start-up message sanitizing.

#include "runtime/core/CoreSession.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace Orvex::Native::Runtime
{
namespace
{

// Builds real application sessions from stage tables over a throwaway data folder and checks what
// the operations rows leave behind: the service pointer, the start-up outcome and the text of the
// log. Start-up runs inside the session's constructor, so a test has to set XDG_DATA_HOME and
// complete its tables before it constructs the session. ReadText returns an empty string for a
// file that cannot be opened, so a missing log fails the searches that expect an entry. The last
// test needs no session and works on start-up messages alone.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

TEST(SessionOperations, TheServiceStartsFirstAndItsEndIsTheLastLogLine)
{
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    const std::filesystem::path log = folder.Path() / "Orvex" / "Logs" / "orvex-current.log";
    {
        // The inner scope ends the session before the log is read a second time. Tables are moved
        // into the session, so rows have to be appended first.
        ApplicationSessionTables tables;
        AppendOperationsSessionRows(tables);
        ApplicationSession session({}, std::move(tables));
        ASSERT_NE(session.OperationsService(), nullptr);
        EXPECT_FALSE(session.Outcome().operationsStartupFailed);
        // Without a core session the analytics stage does nothing, and signals go
        // to a service without analytics.
        session.RecordUsageSignal(3, 5, 0);
        // Read while the session still lives: the stop entry must be absent here and present after
        // the scope, which ties it to the session's end.
        const std::string started = ReadText(log);
        // The search text includes the tabs and the category, so the words alone in some other
        // kind of entry would not match.
        EXPECT_NE(started.find("\tLifecycle\tNative crash diagnostics installed."), std::string::npos);
        EXPECT_NE(started.find("\tLifecycle\tOperations service started."), std::string::npos);
        EXPECT_EQ(started.find("Operations service stopped."), std::string::npos);
    }
    const std::string ended = ReadText(log);
    EXPECT_NE(ended.find("\tLifecycle\tOperations service stopped."), std::string::npos);
}

TEST(SessionOperations, TheSavedDiagnosticsPolicyAndConsentApplyOnceTheCoreHasOpened)
{
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    const std::filesystem::path database = folder.Path() / "core.db";
    {
        Core::CoreSession core([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                               [](const Core::SourceDefinitionRecord&) { return std::uint32_t{0}; });
        ASSERT_TRUE(core.Open(database).Succeeded());
        // Both values are committed and this core is closed before the session opens the same
        // file, so the session can learn them only from the database.
        ASSERT_TRUE(core.SetSettingValue(L"diagnostics.logLevel", Core::SettingValue::Text(L"Warning")).Succeeded());
        ASSERT_TRUE(core.SetSettingValue(L"diagnostics.logRetentionDays", Core::SettingValue::Int64(30)).Succeeded());
        ASSERT_TRUE(core.CommitSettings().Succeeded());
        static_cast<void>(core.Close());
    }
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendOperationsSessionRows(tables);
    {
        ApplicationSession session({L"--orvex-core-db=" + database.wstring()}, std::move(tables));
        ASSERT_NE(session.CoreSession(), nullptr);
        ASSERT_NE(session.OperationsService(), nullptr);
        EXPECT_FALSE(session.Outcome().operationsStartupFailed);
        const Ops::OperationsDiagnosticsSnapshot diagnostics = session.OperationsService()->DiagnosticsSnapshot();
        EXPECT_EQ(diagnostics.policy.logLevel, Ops::DiagnosticLogLevel::Warning);
        EXPECT_EQ(diagnostics.policy.logRetentionDays, 30U);
        // The policy shows what was read; the logging part shows that the level also reached the
        // logger's own state.
        EXPECT_EQ(diagnostics.logging.minimumLogLevel, Ops::DiagnosticLogLevel::Warning);
        // Usage analytics exist and follow the saved consent, which is off.
        ASSERT_NE(session.OperationsService()->Analytics(), nullptr);
        EXPECT_FALSE(session.OperationsService()->Analytics()->Diagnostics().enabled);
    }
    // This call goes through the class, not through the session that has just ended, so the level
    // is set back to Info rather than left at Warning for later tests in the process.
    Ops::CrashDumpService::ConfigureDetailedLogging(true, Ops::DiagnosticLogLevel::Info, 0);
}

TEST(SessionOperations, SavedSettingsThatCannotBeReadFailTheOperationsAreaAndStartUpGoesOn)
{
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendOperationsSessionRows(tables);
    // A closed core session answers every settings read with a failure.
    StartupStage close;
    // The stage is appended last, yet it has to run after the core has opened and before the saved
    // settings are read. Its order value gives it that place; run any later, the reads would
    // succeed and the test would fail.
    close.order = 6;
    close.name = L"Close the core session";
    close.run = [](StartupContext& context) { context.Session().CloseCoreSession(); };
    tables.startup.push_back(std::move(close));
    ApplicationSession session({L"--orvex-core-db=" + (folder.Path() / "core.db").wstring()}, std::move(tables));
    // A failed area does not imply a missing service: here the service runs and only the saved
    // settings were not applied. In the next test the pointer is null as well.
    ASSERT_NE(session.OperationsService(), nullptr);
    EXPECT_TRUE(session.Outcome().operationsStartupFailed);
    EXPECT_EQ(session.Outcome().operationsStartupMessage, L"Diagnostic services could not apply the saved settings.");
    // The same step asked for after start-up answers with its own text, not with the start-up
    // message.
    EXPECT_EQ(session.ApplyDiagnosticsPolicyFromCore().message, L"Diagnostic settings could not be applied.");
    EXPECT_NE(ReadText(folder.Path() / "Orvex" / "Logs" / "orvex-current.log")
                  .find("\tError\tDiagnostics\tSaved diagnostic settings could not be applied during startup."),
              std::string::npos);
}

TEST(SessionOperations, AServiceThatCannotStartIsRecordedAndTheSessionGoesOn)
{
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    // A plain file where the data folder should be: the folders cannot be created.
    {
        // The unnamed stream is destroyed at the end of the statement, so the file is written and
        // closed before the session tries to use the path.
        std::ofstream(folder.Path() / "Orvex") << "x";
    }
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    ApplicationSessionTables tables;
    AppendOperationsSessionRows(tables);
    ApplicationSession session({}, std::move(tables));
    EXPECT_EQ(session.OperationsService(), nullptr);
    EXPECT_TRUE(session.Outcome().operationsStartupFailed);
    EXPECT_EQ(session.Outcome().operationsStartupMessage, L"Operations could not start.");
    // There is no service to take the signal; the check is that the call returns normally.
    session.RecordUsageSignal(1, 2, 3);
}

TEST(SessionOperations, HardwareFactsWithoutAGraphicsSessionNameAdaptersButNoActiveBackend)
{
    Tests::TemporaryFolder folder;
    Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    // Without a display server there are no capture displays to name.
    environment.Unset("DISPLAY");
    ApplicationSessionTables tables;
    AppendOperationsSessionRows(tables);
    ApplicationSession session({}, std::move(tables));
    const auto facts = session.CollectHardwareDiagnosticFacts({});
    // The tests run on Mesa's CPU Vulkan driver, which shows at least one adapter.
    EXPECT_FALSE(facts.empty());
    // The loop would pass on an empty list, which is why the list is checked for content first.
    for (const auto& fact : facts)
    {
        EXPECT_TRUE(fact.label.starts_with(L"Graphics adapter ")) << fact.label;
        // This label shares the prefix tested above, so it has to be ruled out by name.
        EXPECT_NE(fact.label, L"Graphics adapter enumeration");
        EXPECT_NE(fact.value.find(L" | PCI vendor "), std::wstring::npos) << fact.value;
        EXPECT_NE(fact.value.find(L" | Shared system memory bytes "), std::wstring::npos) << fact.value;
        EXPECT_EQ(fact.label.find(L"(active)"), std::wstring::npos);
    }
    // A token whose flag is already true must give an empty list, although the same session has
    // just returned facts for a default token.
    auto stopped = std::make_shared<std::atomic<bool>>(true);
    EXPECT_TRUE(session.CollectHardwareDiagnosticFacts(Core::Threading::StopToken(stopped)).empty());
}

TEST(SessionOperations, StartupMessagesNeverShowTechnicalTextAndNameTheAreas)
{
    const std::wstring generic = L"OrvexStudio could not start this service. Open diagnostic reports for details.";
    // The rows show that product names are matched with their case: "Native Core" becomes "Core"
    // but "NATIVE CORE" stays. Technical marks are found in any case, and one of them replaces the
    // whole message. "Native" at the very end stays, and "abi-contract" with a hyphen does not
    // count as "ABI Contract".
    const struct
    {
        std::wstring message;
        std::wstring shown;
    } cases[] = {
        {L"", L""},
        {L"Native Output coordinator could not start.", L"Output could not start."},
        {L"Native Runtime failed; a native component too.", L"Orvex session failed; a Orvex component too."},
        {L"Native Replay is missing.", L"Orvex Replay is missing."},
        {L"Native motion stopped.", L"Orvex motion stopped."},
        {L"Stopped by Native", L"Stopped by Native"},
        {L"NATIVE CORE failed.", L"NATIVE CORE failed."},
        {L"See C:\\logs", generic},
        {L"Share \\\\server", generic},
        {L"Open https://example.invalid", generic},
        {L"An EXCEPTION happened", generic},
        {L"GetLastError 5", generic},
        {L"hResult bad", generic},
        {L"WIN32 fault", generic},
        {L"ABI Contract broken", generic},
        {L"abi-contract mismatch in Native Core", L"abi-contract mismatch in Core"},
    };
    for (const auto& item : cases)
    {
        EXPECT_EQ(SanitizeStartupMessage(item.message), item.shown);
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
