// The integrations area of start-up: the integrations session configured from the
// saved chat settings and started over the core session's secret store, its shutdown
// writing the store file, and what the data-source operations answer without it.

#include "foundation/core/SettingValue.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/IntegrationSecretStoreAdapter.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Integrations = Orvex::Native::Integrations;

namespace
{

// The key is a plain pointer that owns nothing, so it must outlive the entry; the tests pass
// string literals.
struct StoredSetting
{
    const wchar_t* key;
    Core::SettingValue value;
};

// Runs real sessions inside a temporary folder. Start opens the database numbered by database_, so
// two calls with the same number share one file. That is how Store hands settings to a later
// session: it writes and shuts down first, and the next Start reads what was saved.
class IntegrationsStartup : public testing::Test
{
protected:
    IntegrationsStartup()
    {
        // Set in the constructor, before a test can create a session, so the data folder is
        // already redirected when start-up looks for it.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    // Without the integrations rows the session has a core but no integrations stage. A test can
    // then save or read settings that the stage itself would refuse.
    static ApplicationSessionTables Rows(bool integrations)
    {
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        if (integrations)
        {
            AppendIntegrationsSessionRows(tables);
        }
        return tables;
    }

    std::unique_ptr<ApplicationSession> Start(bool integrations = true)
    {
        // The counter names the file: 0 opens "0.db", and after one UseNewDatabase the next
        // session opens "1.db".
        const std::string database = (folder_.Path() / (std::to_string(database_) + ".db")).string();
        return std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
            Rows(integrations));
    }
    // The next Start opens a workspace database of its own.
    void UseNewDatabase() { ++database_; }

    // A workspace with a collection, as settings other than the application's need.
    static void CreateCollection(ApplicationSession& session)
    {
        // A failed ASSERT here ends only this helper, not the test that called it.
        ASSERT_EQ(session
                      .CreateCoreCollection(L"Show", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1280, 720,
                                            true, L"", L"", true, true, 0)
                      .code,
                  RuntimeCode::Success);
    }

    // Saves the settings in a new workspace database through a session of its own.
    void Store(const std::vector<StoredSetting>& settings)
    {
        // Started without integrations, so values that the integrations stage rejects can still be
        // written.
        const auto session = Start(false);
        ASSERT_NE(session->CoreSession(), nullptr);
        CreateCollection(*session);
        for (const StoredSetting& setting : settings)
        {
            ASSERT_TRUE(session->CoreSession()->SetSettingValue(setting.key, setting.value).Succeeded()) << setting.key;
        }
        // One commit covers the whole list. It has to come before the shutdown for the next
        // session on this database to find the values.
        const Core::CoreResult committed = session->CoreSession()->CommitSettings();
        // The wide message is narrowed character by character because the test output stream takes
        // narrow text.
        ASSERT_TRUE(committed.Succeeded()) << std::string(committed.message.begin(), committed.message.end());
        // The saving session is shut down before the caller opens another one on the same file.
        session->BeginDestroy();
    }

    std::filesystem::path StoreFile() const
    {
        // Lies under the data home that the constructor redirected, so the two paths have to
        // change together.
        return folder_.Path() / "data" / "Orvex" / "Integrations" / "data-sources-by-collection.oxintegrations";
    }

    // Members are destroyed in reverse order, so the folder goes last, after the capture and the
    // environment are undone.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    // Starts at 0 for each test, since the fixture is built anew every time.
    int database_ = 0;
};

TEST_F(IntegrationsStartup, ARunningSessionWritesItsStoreFileAtShutdown)
{
    const auto session = Start();
    EXPECT_FALSE(session->Outcome().integrationsStartupFailed);
    ASSERT_NE(session->IntegrationsSession(), nullptr);
    EXPECT_TRUE(session->IntegrationsSession()->Running());
    // The file must be missing while the session runs; otherwise its presence after BeginDestroy
    // would not prove that the shutdown wrote it.
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
    session->BeginDestroy();
    // BeginDestroy stops the integrations session but does not release it, so the accessor can
    // still be used here.
    EXPECT_FALSE(session->IntegrationsSession()->Running());
    EXPECT_TRUE(std::filesystem::exists(StoreFile()));

    bool marked = false;
    for (const RecordedEvent& event : capture_->Events(L"Startup timing"))
    {
        // Only the start of the message is compared, because the timing after it differs between
        // runs. One matching event is enough.
        marked = marked || event.message.starts_with(L"Output, replay, guest and integrations: ");
    }
    EXPECT_TRUE(marked);
}

TEST_F(IntegrationsStartup, SavedChatSettingsThatDoNotValidateStopTheStage)
{
    struct Case
    {
        const char* what;
        std::vector<StoredSetting> settings;
        bool starts;
    };
    // The filters must be a JSON array of non-empty strings: "[]" passes, while bare text, an
    // object, a number inside the array and an empty string each fail. The show time must fall on
    // a step, so 30 passes and 7 does not.
    const Case cases[] = {
        {"an empty filter list", {{L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"[]")}}, true},
        {"filters and a show time",
         {{L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"[\"YouTube\",\"Twitch\"]")},
          {L"platformChat.broadcast.showSeconds", Core::SettingValue::Int64(30)}},
         true},
        {"filters that are not JSON",
         {{L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"YouTube")}},
         false},
        {"a filter list holding a number",
         {{L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"[1]")}},
         false},
        {"a filter object", {{L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"{}")}}, false},
        {"an empty filter", {{L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"[\"\"]")}}, false},
        {"a show time off the step", {{L"platformChat.broadcast.showSeconds", Core::SettingValue::Int64(7)}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh database for each case keeps the settings of an earlier case from deciding a
        // later one. The order matters: choose the file, save into it, then start on it.
        UseNewDatabase();
        Store(c.settings);
        const auto session = Start();
        // The failure flag and the missing session go together: a refused setting leaves no partly
        // configured integrations session behind.
        EXPECT_EQ(session->Outcome().integrationsStartupFailed, !c.starts);
        EXPECT_EQ(session->IntegrationsSession() != nullptr, c.starts);
        if (!c.starts)
        {
            EXPECT_EQ(session->Outcome().integrationsStartupMessage, L"Integrations could not load saved settings.");
            // With no integrations session the operations still answer, with Failed. A collection
            // that cannot be resolved gives NotFound instead, so callers can tell the two apart.
            Integrations::IntegrationsSnapshot snapshot;
            const RuntimeResult copied = session->CopyIntegrationsSnapshot(snapshot, 0, {});
            EXPECT_EQ(copied.code, RuntimeCode::Failed);
            // "Native Integrations service is unavailable." as the wording filter shows it.
            EXPECT_EQ(copied.message, L"Request could not be completed.");
            EXPECT_EQ(session->RefreshAllIntegrationDataSources({}).code, RuntimeCode::Failed);
        }
        session->BeginDestroy();
    }
}

TEST_F(IntegrationsStartup, TheAutomaticChatSettingsAreReadFromTheCore)
{
    Store({{L"platformChat.broadcast.automatic", Core::SettingValue::Boolean(true)},
           {L"platformChat.broadcast.showSeconds", Core::SettingValue::Int64(45)},
           {L"platformChat.broadcast.messageType", Core::SettingValue::Int64(2)},
           {L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"[\"YouTube — Main\",\"Kick\"]")}});
    // The core alone is enough, since the reader takes the core session and needs no integrations
    // session.
    const auto session = Start(false);
    ASSERT_NE(session->CoreSession(), nullptr);
    Integrations::PlatformChatAutomaticSettings settings;
    // Seeded so that the check below shows the read replacing the list, not appending to it.
    settings.platformFilters = {L"left over"};
    ASSERT_EQ(ReadAutomaticChatSettings(*session->CoreSession(), settings).code, RuntimeCode::Success);
    EXPECT_TRUE(settings.automatic);
    EXPECT_EQ(settings.showSeconds, 45u);
    EXPECT_EQ(settings.messageType, 2u);
    // The order of the JSON array is kept, and the dash outside ASCII comes through unchanged.
    EXPECT_EQ(settings.platformFilters, (std::vector<std::wstring>{L"YouTube — Main", L"Kick"}));

    // A setting of another kind fails the read itself.
    ASSERT_TRUE(session->CoreSession()
                    ->SetSettingValue(L"platformChat.broadcast.platformFilters", Core::SettingValue::Text(L"[7]"))
                    .Succeeded());
    // The "[7]" set above was never committed, yet the read refuses it, so the reader sees pending
    // values too. The core accepted it because to the core it is just text; the check on its
    // content happens in this read.
    const RuntimeResult refused = ReadAutomaticChatSettings(*session->CoreSession(), settings);
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Choose a valid show time and chat type.");
    session->BeginDestroy();
}

// The operations work in an active collection: a named one must be active, an empty
// name picks the first active one.
TEST_F(IntegrationsStartup, DataSourceOperationsResolveTheirCollection)
{
    const auto session = Start();
    ASSERT_NE(session->IntegrationsSession(), nullptr);
    // With no collection there is nothing to fall back on, so even the empty name resolves to
    // nothing.
    EXPECT_EQ(session->ResolveDataSourceCollection({}), L"");
    CreateCollection(*session);
    std::wstring first;
    // The null second argument shows that a caller may ask for the first id alone.
    session->ReadActiveWorkspaceIds(first, nullptr);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(session
                  ->CreateCoreCollection(L"Later", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1280, 720, false,
                                         L"", L"", true, true, 0)
                  .code,
              RuntimeCode::Success);
    std::wstring active;
    session->ReadActiveWorkspaceIds(active, nullptr);
    // Creating the second collection made it the active one. From here on, first stands for a
    // collection that exists but is inactive.
    ASSERT_NE(active, first);
    EXPECT_EQ(session->ResolveDataSourceCollection({}), active);
    EXPECT_EQ(session->ResolveDataSourceCollection(active), active);
    // An inactive collection and an unknown one give the same empty answer, so the result does not
    // tell which of the two it was.
    EXPECT_EQ(session->ResolveDataSourceCollection(first), L"");
    EXPECT_EQ(session->ResolveDataSourceCollection(L"missing"), L"");

    Integrations::IntegrationsSnapshot snapshot;
    const RuntimeResult named = session->CopyIntegrationsSnapshot(snapshot, 0, first);
    EXPECT_EQ(named.code, RuntimeCode::NotFound);
    EXPECT_EQ(named.message, L"The data source collection is unavailable.");

    Integrations::DataSourceDefinition definition;
    definition.collectionId = first;
    definition.name = L"Scores";
    // The test never creates this file; the definition can be saved all the same.
    definition.path = folder_.Path() / "scores.csv";
    Integrations::DataSourceSnapshot saved;
    const RuntimeResult inactive = session->UpsertIntegrationDataSource(definition, saved);
    EXPECT_EQ(inactive.code, RuntimeCode::NotFound);
    EXPECT_EQ(inactive.message, L"The data source collection is unavailable.");
    // Saving is stricter than reading: an empty collection id is refused here, whereas the
    // snapshot and the removal below accept an empty name and use the active collection.
    definition.collectionId.clear();
    EXPECT_EQ(session->UpsertIntegrationDataSource(definition, saved).code, RuntimeCode::NotFound);

    // Saved in the active collection, the source shows in its snapshot only.
    definition.collectionId = active;
    ASSERT_EQ(session->UpsertIntegrationDataSource(definition, saved).code, RuntimeCode::Success);
    ASSERT_EQ(session->CopyIntegrationsSnapshot(snapshot, 0, {}).code, RuntimeCode::Success);
    ASSERT_EQ(snapshot.dataSources.size(), 1u);
    // The id is taken from saved, which the upsert filled in; the definition passed in never had
    // one set.
    EXPECT_EQ(snapshot.dataSources[0].definition.id, saved.definition.id);
    // The refused removal must leave the source in place, or the next call would have nothing to
    // remove.
    EXPECT_EQ(session->RemoveIntegrationDataSource(saved.definition.id, first).code, RuntimeCode::NotFound);
    EXPECT_EQ(session->RemoveIntegrationDataSource(saved.definition.id, {}).code, RuntimeCode::Success);
    session->BeginDestroy();
}

TEST_F(IntegrationsStartup, TheStageWaitsForTheAreasBeforeIt)
{
    ApplicationSessionTables tables = Rows(true);
    StartupStage guest;
    // Places the failing guest stage ahead of the integrations stage, which is then not run.
    guest.order = 15;
    guest.name = L"Failing guest";
    guest.run = [](StartupContext& context) { context.Fail(StartupArea::Guest, L"Guest could not start."); };
    tables.startup.push_back(guest);
    ApplicationSession session({DatabaseArgument(folder_)}, std::move(tables));
    EXPECT_EQ(session.IntegrationsSession(), nullptr);
    // A skipped stage is not a failed one: the session is missing, but the failure flag stays
    // clear because the fault belongs to the guest area.
    EXPECT_FALSE(session.Outcome().integrationsStartupFailed);
}

TEST_F(IntegrationsStartup, TheSecretStoreAdapterKeepsKeysInTheCoreSecretStore)
{
    const auto session = Start(false);
    ASSERT_NE(session->CoreSession(), nullptr);
    CreateCollection(*session);
    IntegrationSecretStoreAdapter adapter(session->CoreSession());
    const std::wstring purpose = Integrations::DataSourceSecretPurpose(L"scores");
    // Seeded to show that a failed reveal clears the output, so a caller cannot mistake an old
    // value for the secret.
    std::wstring revealed = L"stale";
    EXPECT_FALSE(adapter.TryReveal(purpose, revealed));
    EXPECT_TRUE(revealed.empty());

    // The same call creates the secret the first time and overwrites it the second time, so
    // callers need not check whether one exists.
    ASSERT_TRUE(adapter.Replace(purpose, L"first").Succeeded());
    ASSERT_TRUE(adapter.Replace(purpose, L"second").Succeeded());
    ASSERT_TRUE(adapter.TryReveal(purpose, revealed));
    EXPECT_EQ(revealed, L"second");
    // A secret the core refuses (it keeps no empty secrets) is a storage failure, and the
    // stored one stays.
    const Integrations::IntegrationStatus refused = adapter.Replace(purpose, L"");
    EXPECT_EQ(refused.code, Integrations::IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(refused.localizationKey, L"native.51a1c6908ab79a61");
    EXPECT_EQ(refused.message, L"Integration credential could not be saved.");
    ASSERT_TRUE(adapter.TryReveal(purpose, revealed));
    EXPECT_EQ(revealed, L"second");

    ASSERT_TRUE(adapter.Replace(purpose, L"third").Succeeded());
    EXPECT_TRUE(adapter.Delete(purpose).Succeeded());
    EXPECT_FALSE(adapter.TryReveal(purpose, revealed));
    // Deleting a secret that is already gone also succeeds, so the call can be repeated.
    EXPECT_TRUE(adapter.Delete(purpose).Succeeded());
    session->BeginDestroy();
}

TEST_F(IntegrationsStartup, WithoutACoreTheAdapterStoresNothing)
{
    // A null core session is accepted, and each operation then has to give its own answer without
    // a store.
    IntegrationSecretStoreAdapter adapter(nullptr);
    const Integrations::IntegrationStatus replaced = adapter.Replace(L"integration.data-source.a.api-key", L"k");
    // Differs from the StorageFailure of a refused secret: here there is no store at all, so
    // another value would not help.
    EXPECT_EQ(replaced.code, Integrations::IntegrationStatusCode::CredentialStorageUnavailable);
    EXPECT_EQ(replaced.localizationKey, L"native.ApplicationSession.1fbf43955d54");
    EXPECT_EQ(replaced.message, L"Integration credential storage is unavailable.");
    std::wstring revealed = L"x";
    EXPECT_FALSE(adapter.TryReveal(L"integration.data-source.a.api-key", revealed));
    EXPECT_TRUE(revealed.empty());
    // Nothing is stored, so the wanted end state already holds and the deletion counts as a
    // success.
    EXPECT_TRUE(adapter.Delete(L"integration.data-source.a.api-key").Succeeded());
}

} // namespace

// The session's chat broadcast writes to the temporary chat database through the store
// the start-up gave it, and a shutdown during the broadcast keeps that database.
TEST_F(IntegrationsStartup, AChatBroadcastKeepsItsChatInTheTemporaryChatDatabase)
{
    const auto session = Start();
    ASSERT_NE(session->IntegrationsSession(), nullptr);
    const Integrations::IntegrationStatus begun = session->IntegrationsSession()->BeginPlatformChatBroadcast();
    EXPECT_EQ(begun.message, L"Platform Chat broadcast session started.");
    const std::filesystem::path database = folder_.Path() / "data" / "Orvex" / "Temp" / "PlatformChat" / "current.db";
    // Checked before the shutdown as well, so the later check shows that the file was kept and not
    // first created by BeginDestroy.
    EXPECT_TRUE(std::filesystem::exists(database));
    // The broadcast is deliberately not ended first, so the shutdown meets it still running.
    session->BeginDestroy();
    EXPECT_TRUE(std::filesystem::exists(database));
}
