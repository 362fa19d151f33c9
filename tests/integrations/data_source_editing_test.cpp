/*
 * Checks how a session validates, creates, updates, previews and removes data sources, and where
 * their API keys end up. A test takes a valid definition, changes a few fields, hands it to the
 * session and compares the returned status with the session's list, the secret store and sometimes
 * the files on disk. The fixture points the data root at a temporary folder before a test starts
 * the session, and shares one in-memory secret store with it, so keys can be read back from
 * outside. Records that must exist without passing through an upsert are put in through the test
 * access.
 */
#include "integrations_session_fixture.h"
#include "integrations_test_support.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// Baseline for the file kinds: the validator accepts it unchanged, so a refusal in a test comes
// from the change made to it. Nothing here creates the file it names.
DataSourceDefinition ValidCsv()
{
    DataSourceDefinition definition;
    definition.id = L"people";
    definition.collectionId = L"show";
    definition.name = L"People";
    definition.kind = DataSourceKind::Csv;
    definition.path = "/data/people.csv";
    return definition;
}

// Baseline for the provider kind. The path inherited from the CSV definition has to be cleared,
// because a provider with a path is refused.
DataSourceDefinition ValidProvider()
{
    DataSourceDefinition definition = ValidCsv();
    definition.kind = DataSourceKind::Provider;
    definition.path.clear();
    definition.selectColumns = true;
    return definition;
}

// A session over a store file in a temporary data root, on virtual time.
class DataSourceEditing : public ::testing::Test
{
protected:
    // The variable is set before any test body runs, so neither Start() nor StorePath() in a test
    // looks at the user's real data folder.
    DataSourceEditing() { environment.Set("XDG_DATA_HOME", dataRoot.Path().string()); }
    // Stops the session while the clock, the folders and the secret store it works with still
    // exist.
    ~DataSourceEditing() override { session.Shutdown(); }

    // The session shares `secrets` with the fixture. A test that skips this call runs without a
    // secret store, which some tests do on purpose.
    void Start()
    {
        IntegrationsSessionConfig config;
        config.secretStore = secrets;
        ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    }

    std::wstring StoredSecret(const std::wstring& id)
    {
        std::wstring secret;
        // The marker tells a missing secret from one that is stored but empty.
        return secrets->TryReveal(DataSourceSecretPurpose(id), secret) ? secret : L"<none>";
    }

    // Returns a copy, so a test has to call it again to see the effect of a change.
    std::vector<DataSourceSnapshot> Sources(const std::wstring& collection = L"show") const
    {
        return session.Snapshot(collection, ~std::uint64_t{0}).dataSources;
    }

    // A CSV source to be created, reading `file` in the test folder.
    DataSourceDefinition NewCsv(const std::wstring& name, const std::wstring& collection = L"show")
    {
        DataSourceDefinition definition = ValidCsv();
        // An empty id asks the upsert to create a source. A filled one must already exist, so
        // leaving ValidCsv's id in place would get the definition refused.
        definition.id.clear();
        definition.name = name;
        definition.collectionId = collection;
        // A real file with two rows, since previews and refreshes read it.
        definition.path = WriteFile(folder, "people.csv", "Name,Score\nAda,3\nBob,4\n");
        return definition;
    }

    VirtualClock clock;
    TemporaryFolder folder;
    TemporaryFolder dataRoot;
    ScopedEnvironment environment;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Declared last and so destroyed first, before the folders, the environment and the clock.
    IntegrationsSession session;
};

// Reads in binary mode, so the bytes are compared as stored. A file that cannot be opened gives an
// empty string.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Blanks at the ends go, blanks inside become dashes, tabs included, and an id made of blanks
// alone ends up empty, which counts as no id.
TEST_F(DataSourceEditing, NormalizedIdsAreTrimmedLowerCaseAndDashed)
{
    EXPECT_EQ(IntegrationsSession::NormalizeId(L"  My Source\tA  "), L"my-source-a");
    EXPECT_EQ(IntegrationsSession::NormalizeId(L"\u00C9T\u00C9"), L"\u00C9t\u00C9") << "only A to Z are lowered";
    EXPECT_EQ(IntegrationsSession::NormalizeId(L" \t\n "), L"");
}

// The table checks ValidateDefinition() alone, without a started session. Where a definition
// breaks two rules, the expected key fixes which one is reported.
TEST_F(DataSourceEditing, ValidationNamesTheFirstBrokenRule)
{
    struct Case
    {
        const char* name;
        // Builds the definition when the case runs, so each case starts from a fresh baseline.
        std::function<DataSourceDefinition()> make;
        IntegrationStatusCode code;
        const wchar_t* key;
    };
    // Returns a factory, not a definition. The inner lambda copies `change`, because the reference
    // would point to a temporary that is gone by the time the loop calls it.
    const auto csv = [](const std::function<void(DataSourceDefinition&)>& change)
    {
        return [change]
        {
            DataSourceDefinition definition = ValidCsv();
            change(definition);
            return definition;
        };
    };
    const auto provider = [](const std::function<void(DataSourceDefinition&)>& change)
    {
        return [change]
        {
            DataSourceDefinition definition = ValidProvider();
            change(definition);
            return definition;
        };
    };
    constexpr auto invalid = IntegrationStatusCode::InvalidArgument;
    constexpr auto unsupported = IntegrationStatusCode::Unsupported;
    // Limits are tested from both sides: a collection id of 256 characters passes and 257 fails,
    // 512 provider rows pass while 0 and 513 fail. Accepted cases expect an empty key.
    const Case cases[] = {
        {"valid file", csv([](auto&) {}), IntegrationStatusCode::Ok, L""},
        {"blank id before an empty name",
         csv(
             [](auto& d)
             {
                 // Both the id and the name are broken; the key is the one for the id, so the id
                 // is checked first.
                 d.id = L"  ";
                 d.name.clear();
             }),
         invalid, L"native.3a3e1a3eee7cb153"},
        {"no collection", csv([](auto& d) { d.collectionId.clear(); }), invalid, L"native.2f602896e9aab11e"},
        {"collection of 257", csv([](auto& d) { d.collectionId.assign(257, L'c'); }), invalid,
         L"native.2f602896e9aab11e"},
        {"collection of 256", csv([](auto& d) { d.collectionId.assign(256, L'c'); }), IntegrationStatusCode::Ok, L""},
        {"blank name", csv([](auto& d) { d.name = L" \t"; }), invalid, L"native.95e05b81c5ffcc4d"},
        {"auto refresh at 0",
         csv(
             [](auto& d)
             {
                 // An interval of 0 is refused because auto refresh is on. The next case keeps the
                 // 0 without auto refresh and passes.
                 d.autoRefresh = true;
                 d.refreshIntervalSeconds = 0;
             }),
         invalid, L"native.d4fded8fade8933c"},
        {"refresh 0 without auto", csv([](auto& d) { d.refreshIntervalSeconds = 0; }), IntegrationStatusCode::Ok, L""},
        {"auto next at 0",
         csv(
             [](auto& d)
             {
                 // The same rule for the row interval, with a key of its own.
                 d.autoNext = true;
                 d.rowIntervalSeconds = 0;
             }),
         invalid, L"native.82a2db8cd2eb1ca6"},
        {"file without path", csv([](auto& d) { d.path = "  "; }), invalid, L"native.29012ac0d924483c"},
        {"url mode with a file", csv([](auto& d) { d.urlMode = true; }), invalid,
         L"native.IntegrationsSession.058b9001f3dc"},
        {"url mode upper case scheme",
         csv(
             [](auto& d)
             {
                 // The scheme is matched in lower case, so this address does not count as a web
                 // address and URL mode refuses it like a file path.
                 d.urlMode = true;
                 d.path = "HTTPS://host/a.csv";
             }),
         invalid, L"native.IntegrationsSession.058b9001f3dc"},
        {"web address without url mode", csv([](auto& d) { d.path = "https://host/a.csv"; }), IntegrationStatusCode::Ok,
         L""},
        {"workbook from the web",
         csv(
             [](auto& d)
             {
                 // Workbooks from the web are reported as unsupported, not as invalid: the
                 // definition is well formed, but this kind is not read from there.
                 d.kind = DataSourceKind::Excel;
                 d.path = "http://host/a.xlsx";
             }),
         unsupported, L"native.df6792725cae13a2"},
        {"workbook in url mode",
         csv(
             [](auto& d)
             {
                 // The path is still a local file, which for a CSV would give the URL mode error.
                 // The workbook key shows that the check of the kind comes first.
                 d.kind = DataSourceKind::Excel;
                 d.urlMode = true;
             }),
         unsupported, L"native.df6792725cae13a2"},
        {"feed without address",
         csv(
             [](auto& d)
             {
                 d.kind = DataSourceKind::Rss;
                 d.path.clear();
             }),
         invalid, L"native.08ea933aee3cc6f0"},
        {"api json from a file", csv([](auto& d) { d.kind = DataSourceKind::ApiJson; }), invalid,
         L"native.b17674683100a357"},
        {"sheets address",
         csv(
             [](auto& d)
             {
                 // Blanks around the address are tolerated.
                 d.kind = DataSourceKind::GoogleSheets;
                 d.path = " https://host/d ";
             }),
         IntegrationStatusCode::Ok, L""},
        {"kind 0", csv([](auto& d) { d.kind = static_cast<DataSourceKind>(0); }), unsupported,
         L"native.IntegrationsSession.e81b781012b0"},
        {"kind 12", csv([](auto& d) { d.kind = static_cast<DataSourceKind>(12); }), unsupported,
         L"native.IntegrationsSession.e81b781012b0"},
        {"provider", provider([](auto&) {}), IntegrationStatusCode::Ok, L""},
        {"provider with a path", provider([](auto& d) { d.path = "/data/a.csv"; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider with a key", provider([](auto& d) { d.apiKey = L"k"; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider key placement", provider([](auto& d) { d.apiKeyPlacement = ApiKeyPlacement::Bearer; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider url mode", provider([](auto& d) { d.urlMode = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider transposed", provider([](auto& d) { d.transposeRowsAndColumns = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider auto refresh", provider([](auto& d) { d.autoRefresh = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"provider auto next", provider([](auto& d) { d.autoNext = true; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"dataset 0", provider([](auto& d) { d.applicationData.dataset = 0; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"dataset 4", provider([](auto& d) { d.applicationData.dataset = 4; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"filter 5", provider([](auto& d) { d.applicationData.messageFilter = 5; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"platform 9", provider([](auto& d) { d.applicationData.platform = 9; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"platform 8 and 512 rows",
         provider(
             [](auto& d)
             {
                 // The highest accepted values together; platform 9 and 513 rows are refused in
                 // the cases around this one.
                 d.applicationData.platform = 8;
                 d.applicationData.rowLimit = 512;
             }),
         IntegrationStatusCode::Ok, L""},
        {"rows 0", provider([](auto& d) { d.applicationData.rowLimit = 0; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"rows 513", provider([](auto& d) { d.applicationData.rowLimit = 513; }), invalid,
         L"applicationData.invalidConfiguration"},
        {"account of 257", provider([](auto& d) { d.applicationData.accountId.assign(257, L'a'); }), invalid,
         L"applicationData.invalidConfiguration"},
        {"broadcast of 257", provider([](auto& d) { d.applicationData.broadcastId.assign(257, L'b'); }), invalid,
         L"applicationData.invalidConfiguration"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const IntegrationStatus status = IntegrationsSession::ValidateDefinition(c.make());
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.localizationKey, c.key);
        // A refusal has to bring a message, and an accepted definition must not.
        EXPECT_EQ(status.message.empty(), c.code == IntegrationStatusCode::Ok);
    }
}

TEST_F(DataSourceEditing, UpsertWithoutIdCreatesAReadySourceInItsStoredForm)
{
    Start();
    DataSourceDefinition definition = NewCsv(L"  People  ");
    // Replaces the temporary file by a relative path with a detour, to show that the stored path
    // is absolute and tidied: current folder plus people.csv. The source is saved before anything
    // is read from it.
    definition.path = "sub/../people.csv";
    definition.autoRefresh = true;
    // The validator refuses 0 together with auto refresh, so the upsert must fill in its default
    // of 5 before it validates. The end of this test shows the validator's side.
    definition.refreshIntervalSeconds = 0;
    definition.rowIntervalSeconds = 0;
    DataSourceSnapshot created;
    const IntegrationStatus status = session.UpsertDataSource(definition, &created);
    ASSERT_TRUE(status.Succeeded()) << std::string(status.message.begin(), status.message.end());
    EXPECT_EQ(status.message, L"Data source saved.");
    const std::string id(created.definition.id.begin(), created.definition.id.end());
    // A generated id is the prefix "data-source_" and 32 lower-case hex digits.
    EXPECT_TRUE(std::regex_match(id, std::regex("data-source_[0-9a-f]{32}"))) << id;
    EXPECT_EQ(created.definition.name, L"People");
    EXPECT_EQ(created.state, DataSourceState::Ready);
    EXPECT_EQ(created.statusKey, L"native.e20846d20bcd60f0");
    // No row is selected until the source has been read or a row is chosen.
    EXPECT_EQ(created.selectedRow, -1);
    EXPECT_EQ(created.definition.refreshIntervalSeconds, 5u);
    EXPECT_EQ(created.definition.rowIntervalSeconds, 5u);
    EXPECT_EQ(created.nextRefreshAt, clock.NowSeconds() + 5);
    // Row advance is off, so no time is planned for it, although its interval was raised to 5 as
    // well.
    EXPECT_EQ(created.nextRowAdvanceAt, 0u);
    EXPECT_EQ(created.definition.path, (std::filesystem::current_path() / "people.csv").lexically_normal());
    EXPECT_FALSE(created.definition.urlMode);
    // Not an exact comparison: the started session may refresh the new source in the background
    // and raise its revision meanwhile.
    EXPECT_GE(session.Revision(), created.revision);
    EXPECT_EQ(Sources().size(), 1u);

    DataSourceDefinition web = NewCsv(L"Web");
    web.path = "https://example.invalid/a.csv";
    DataSourceSnapshot webSource;
    ASSERT_TRUE(session.UpsertDataSource(web, &webSource).Succeeded());
    EXPECT_TRUE(webSource.definition.urlMode) << "a web address switches URL mode on";
    // A web address is kept as it is and not joined to the current folder as the relative path
    // above was.
    EXPECT_EQ(webSource.definition.path, std::filesystem::path("https://example.invalid/a.csv"));

    DataSourceDefinition direct = NewCsv(L"Direct");
    // Without an id the validator would stop at that rule and not reach the interval.
    direct.id = L"x";
    direct.autoRefresh = true;
    direct.refreshIntervalSeconds = 0;
    EXPECT_EQ(IntegrationsSession::ValidateDefinition(direct).localizationKey, L"native.d4fded8fade8933c")
        << "only the upsert turns a zero interval into the default";
}

TEST_F(DataSourceEditing, ANamedIdMustBeASourceOfTheSameCollection)
{
    Start();
    DataSourceDefinition named = NewCsv(L"Mine");
    // Normalized, this is "my-source", the id of the record put in below, so lookups work on the
    // normalized form.
    named.id = L"  My Source ";
    DataSourceSnapshot preview;
    EXPECT_EQ(session.UpsertDataSource(named).localizationKey,
              L"dataSources.collection.sourceUnavailable.IntegrationsSession.UpsertDataSource");
    // The preview refuses an unknown id as well, but with a shorter key than the upsert.
    EXPECT_EQ(session.PreviewDataSource(named, preview).localizationKey, L"dataSources.collection.sourceUnavailable");
    EXPECT_TRUE(Sources().empty()) << "a named id never creates a source";

    DataSourceDefinition existing = NewCsv(L"Old name");
    existing.id = L"my-source";
    // Goes past the upsert, which has just been shown to refuse an id it does not know.
    IntegrationsSessionTestAccess::Put(session, existing);
    DataSourceDefinition elsewhere = named;
    // The id exists, but in the collection "show". Asking from another collection gives NotFound,
    // so the answer does not reveal that the source exists elsewhere.
    elsewhere.collectionId = L"other";
    const IntegrationStatus other = session.UpsertDataSource(elsewhere);
    EXPECT_EQ(other.code, IntegrationStatusCode::NotFound);
    EXPECT_EQ(other.message, L"The data source is unavailable in this collection.");

    DataSourceSnapshot updated;
    ASSERT_TRUE(session.UpsertDataSource(named, &updated).Succeeded());
    // The update keeps the stored id, and the list still has one entry, so the record was changed
    // and not doubled.
    EXPECT_EQ(updated.definition.id, L"my-source");
    ASSERT_EQ(Sources().size(), 1u);
    EXPECT_EQ(Sources()[0].definition.name, L"Mine");
}

TEST_F(DataSourceEditing, NamesAreUniqueWithinACollectionWhateverTheLetterCase)
{
    Start();
    DataSourceSnapshot scores;
    ASSERT_TRUE(session.UpsertDataSource(NewCsv(L"Scores"), &scores).Succeeded());
    // Lower case and a trailing blank do not make a new name; the next call uses the same name in
    // another collection, where it is free.
    const IntegrationStatus clash = session.UpsertDataSource(NewCsv(L"scores "));
    EXPECT_EQ(clash.code, IntegrationStatusCode::InvalidArgument);
    EXPECT_EQ(clash.message, L"A data source with this name already exists in the collection.");
    EXPECT_TRUE(session.UpsertDataSource(NewCsv(L"scores ", L"other")).Succeeded());

    // The definition carries the id of the stored source, and the search for a clash has to leave
    // that source out.
    DataSourceDefinition renamed = scores.definition;
    renamed.name = L"SCORES";
    EXPECT_TRUE(session.UpsertDataSource(renamed).Succeeded()) << "a source may change its own name's case";
    EXPECT_EQ(Sources().size(), 1u);
}

TEST_F(DataSourceEditing, TheSessionHoldsAtMost256Sources)
{
    Start();
    // Fills the session half and half, 128 sources in each of two collections. The refusal below
    // therefore shows that the limit counts the whole session, not one collection.
    for (int i = 0; i < 256; ++i)
    {
        DataSourceDefinition definition = NewCsv(L"Source " + std::to_wstring(i), i % 2 ? L"show" : L"other");
        definition.id = L"s" + std::to_wstring(i);
        IntegrationsSessionTestAccess::Put(session, definition);
    }
    const IntegrationStatus full = session.UpsertDataSource(NewCsv(L"One more"));
    EXPECT_EQ(full.message, L"The maximum number of data sources has been reached.");
    DataSourceDefinition update = NewCsv(L"Renamed");
    // Odd numbers went to "show", the collection NewCsv uses by default, so s1 is found there and
    // updated.
    update.id = L"s1";
    EXPECT_TRUE(session.UpsertDataSource(update).Succeeded()) << "updates still work at the limit";
}

TEST_F(DataSourceEditing, TheApiKeyLivesInTheSecretStoreAndAnEmptyKeyKeepsIt)
{
    Start();
    DataSourceDefinition definition = NewCsv(L"Keyed");
    // The blanks around the key are trimmed before it is stored.
    definition.apiKey = L"  first-key ";
    DataSourceSnapshot created;
    ASSERT_TRUE(session.UpsertDataSource(definition, &created).Succeeded());
    const std::wstring id = created.definition.id;
    EXPECT_EQ(StoredSecret(id), L"first-key");
    EXPECT_EQ(created.definition.apiKey, L"first-key");

    DataSourceDefinition update = created.definition;
    // An editor may send the definition back without the key, so an empty key means "unchanged".
    // It does not delete the stored one.
    update.apiKey.clear();
    DataSourceSnapshot kept;
    ASSERT_TRUE(session.UpsertDataSource(update, &kept).Succeeded());
    EXPECT_EQ(kept.definition.apiKey, L"first-key") << "the record still fetches with the stored key";
    EXPECT_EQ(StoredSecret(id), L"first-key");

    // A filled key replaces the old one under the same id.
    update.apiKey = L"second-key";
    ASSERT_TRUE(session.UpsertDataSource(update).Succeeded());
    EXPECT_EQ(StoredSecret(id), L"second-key");

    ASSERT_TRUE(session.RemoveDataSource(id, L"show").Succeeded());
    EXPECT_EQ(StoredSecret(id), L"<none>") << "removal deletes the key";
}

// Start() is left out here, so the session has no secret store. The source is refused as a whole
// instead of being saved without its key.
TEST_F(DataSourceEditing, AKeyWithoutASecretStoreIsRefusedAndNothingIsAdded)
{
    DataSourceDefinition definition = NewCsv(L"Keyed");
    definition.apiKey = L"key";
    const IntegrationStatus status = session.UpsertDataSource(definition);
    EXPECT_EQ(status.code, IntegrationStatusCode::CredentialStorageUnavailable);
    EXPECT_EQ(status.message, L"Data-source credential storage is unavailable.");
    EXPECT_TRUE(Sources().empty());
}

TEST_F(DataSourceEditing, AFailedStoreSaveRollsBackTheRecordAndTheSecret)
{
    // A second session serves just to ask for the store path, before the fixture's own session
    // starts.
    IntegrationsSession probe;
    const std::filesystem::path store = probe.StorePath();
    std::filesystem::create_directories(store.parent_path());
    {
        // The damaged file makes the later saves fail. It must be written before Start(), and the
        // inner block closes the stream so that the bytes are on disk by then.
        std::ofstream damaged(store, std::ios::binary);
        damaged << "not a store file\n";
    }
    Start();
    DataSourceDefinition existing = NewCsv(L"Existing");
    existing.id = L"kept";
    existing.apiKey = L"old-key";
    IntegrationsSessionTestAccess::Put(session, existing);
    // Put() places the record alone, so the matching secret is stored separately to give the
    // rollback something to restore.
    ASSERT_TRUE(secrets->Replace(DataSourceSecretPurpose(L"kept"), L"old-key").Succeeded());

    DataSourceDefinition update = existing;
    update.name = L"Changed";
    update.apiKey = L"new-key";
    // The update changes both name and key, so the checks below can see whether either of them
    // stayed behind after the failure.
    EXPECT_EQ(session.UpsertDataSource(update).code, IntegrationStatusCode::StorageFailure);
    ASSERT_EQ(Sources().size(), 1u);
    EXPECT_EQ(Sources()[0].definition.name, L"Existing");
    EXPECT_EQ(StoredSecret(L"kept"), L"old-key");

    DataSourceDefinition created = NewCsv(L"New");
    created.apiKey = L"fresh-key";
    DataSourceSnapshot output;
    EXPECT_EQ(session.UpsertDataSource(created, &output).code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(Sources().size(), 1u) << "the new record is taken out again";
    EXPECT_EQ(output.definition.id, L"") << "no output on failure";
    // The one secret left belongs to "kept".
    EXPECT_EQ(secrets->Count(), 1u) << "the new source's key is deleted again";

    EXPECT_EQ(session.RemoveDataSource(L"kept", L"show").code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(Sources().size(), 1u) << "a failed removal puts the record back";
    EXPECT_EQ(StoredSecret(L"kept"), L"old-key");
    // None of the three failed operations has overwritten the damaged file.
    EXPECT_EQ(ReadBytes(store), "not a store file\n");
}

TEST_F(DataSourceEditing, RemovalNeedsTheIdAndTheExactCollection)
{
    Start();
    DataSourceSnapshot created;
    ASSERT_TRUE(session.UpsertDataSource(NewCsv(L"Gone"), &created).Succeeded());
    const std::wstring id = created.definition.id;
    struct Case
    {
        std::wstring id;
        std::wstring collection;
        const wchar_t* key;
    };
    // A blank id has its own key. An unknown id and a wrong collection share one, and an empty
    // collection does not stand for "any collection".
    const Case refusals[] = {
        {L"  ", L"show", L"native.f81853b55a68995e"},
        {L"unknown", L"show", L"native.b8364ea24994a08e"},
        {id, L"", L"native.b8364ea24994a08e"},
        {id, L"other", L"native.b8364ea24994a08e"},
    };
    for (const Case& c : refusals)
    {
        const IntegrationStatus status = session.RemoveDataSource(c.id, c.collection);
        EXPECT_TRUE(status.Failed());
        EXPECT_EQ(status.localizationKey, c.key);
    }
    ASSERT_EQ(Sources().size(), 1u);
    const std::uint64_t before = session.Revision();
    std::wstring upper = id;
    // Generated ids begin with "data-source_", so this changes the letter case alone. With the
    // blanks added below, removal must normalize the id it is given.
    upper[0] = L'D';
    const IntegrationStatus removed = session.RemoveDataSource(L" " + upper + L" ", L"show");
    EXPECT_TRUE(removed.Succeeded());
    EXPECT_EQ(removed.message, L"Data source removed.");
    EXPECT_GT(session.Revision(), before);
    EXPECT_TRUE(Sources().empty());
}

TEST_F(DataSourceEditing, CopyIfChangedCopiesOnlyANewRevisionOfTheSameCollection)
{
    // Not started: no refresh moves the revision while the test reads it.
    DataSourceSnapshot created;
    ASSERT_TRUE(session.UpsertDataSource(NewCsv(L"Copied"), &created).Succeeded());
    // The record's own revision is read through the test access, since this is the value the copy
    // is compared with.
    std::uint64_t current = 0;
    IntegrationsSessionTestAccess::WithRecord(session, created.definition.id,
                                              [&](IntegrationsSession::Record& record)
                                              { current = record.snapshot.revision; });
    DataSourceSnapshot output;
    bool changed = true;
    // The return value says that the source was found; `changed` says whether it was copied.
    EXPECT_TRUE(session.CopyDataSourceIfChanged(L"show", created.definition.id, current, output, changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(output.definition.id.empty()) << "nothing copied at the known revision";

    // A known revision that is higher than the current one also leads to a copy: the test is for a
    // difference, not for "newer".
    EXPECT_TRUE(session.CopyDataSourceIfChanged(L"show", created.definition.id, current + 1, output, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(output.definition.id, created.definition.id);

    const std::pair<std::wstring, std::wstring> refusals[] = {
        {L"", created.definition.id}, {L"other", created.definition.id}, {L"show", L""}, {L"show", L"missing"}};
    for (const auto& [collection, id] : refusals)
    {
        // Preset to true to show that a refusal sets it to false and does not leave the caller's
        // old value.
        changed = true;
        EXPECT_FALSE(session.CopyDataSourceIfChanged(collection, id, 0, output, changed));
        EXPECT_FALSE(changed);
    }
}

// Four previews into the same snapshot: a good file, a missing one, an invalid definition and a
// provider. Reusing the snapshot shows that nothing of the earlier result stays behind.
TEST_F(DataSourceEditing, APreviewReadsTheSourceAndKeepsNothing)
{
    Start();
    // Taken before the preview, so the checks below can show that it takes the session's revision
    // over without raising it.
    const std::uint64_t revision = session.Revision();
    DataSourceDefinition definition = NewCsv(L"Preview");
    definition.apiKey = L"preview-key";
    DataSourceSnapshot preview;
    const IntegrationStatus status = session.PreviewDataSource(definition, preview);
    ASSERT_TRUE(status.Succeeded());
    EXPECT_EQ(preview.state, DataSourceState::Refreshed);
    ASSERT_EQ(preview.table.rows.size(), 2u);
    EXPECT_EQ(preview.table.columns[0], L"Name");
    EXPECT_EQ(preview.updatedAt, clock.NowSeconds());
    EXPECT_EQ(preview.revision, revision);
    EXPECT_FALSE(preview.statusMessage.empty());
    EXPECT_EQ(session.Revision(), revision);
    EXPECT_TRUE(Sources().empty());
    EXPECT_EQ(IntegrationsSessionTestAccess::QueuedRefreshes(session), 0u);
    EXPECT_EQ(StoredSecret(preview.definition.id), L"<none>");
    // Neither starting the session nor previewing writes the store file; that is left to a real
    // save.
    EXPECT_FALSE(std::filesystem::exists(session.StorePath()));

    definition.path = folder.Path() / "missing.csv";
    const IntegrationStatus missing = session.PreviewDataSource(definition, preview);
    EXPECT_TRUE(missing.Failed());
    // Either state is accepted for a missing file; what matters is that the preview failed and the
    // rows of the earlier one are gone.
    EXPECT_TRUE(preview.state == DataSourceState::RefreshFailed || preview.state == DataSourceState::Unavailable);
    EXPECT_TRUE(preview.table.rows.empty());
    EXPECT_EQ(preview.statusMessage, missing.message);

    DataSourceDefinition invalid = definition;
    invalid.name = L" ";
    EXPECT_TRUE(session.PreviewDataSource(invalid, preview).Failed());
    EXPECT_EQ(preview.state, DataSourceState::Idle) << "a refused preview leaves a default snapshot";
    EXPECT_TRUE(preview.definition.name.empty());

    DataSourceDefinition provider = ValidProvider();
    // The id from the baseline would name a source that does not exist, and the preview would be
    // refused for that.
    provider.id.clear();
    const IntegrationStatus built = session.PreviewDataSource(provider, preview);
    EXPECT_TRUE(built.Succeeded());
    // A provider preview succeeds without a status message, while the file preview above had to
    // leave one in the snapshot.
    EXPECT_TRUE(built.message.empty());
    EXPECT_EQ(preview.definition.kind, DataSourceKind::Provider);
    EXPECT_TRUE(Sources().empty());
}

TEST_F(DataSourceEditing, APreviewOfASavedSourceUsesItsStoredKey)
{
    Start();
    DataSourceDefinition definition = NewCsv(L"Keyed");
    definition.apiKey = L"stored-key";
    DataSourceSnapshot created;
    ASSERT_TRUE(session.UpsertDataSource(definition, &created).Succeeded());
    DataSourceDefinition request = created.definition;
    // The request names the saved source but carries no key, so the key in the preview can come
    // from the session alone.
    request.apiKey.clear();
    DataSourceSnapshot preview;
    ASSERT_TRUE(session.PreviewDataSource(request, preview).Succeeded());
    EXPECT_EQ(preview.definition.apiKey, L"stored-key");
}

TEST_F(DataSourceEditing, TheApiKeyNeverReachesTheStoreFileOrTheLog)
{
    // An unusual text, so a match in the log or in a file can hardly be chance.
    const std::string key = "sk-leak-check-4711";
    ::testing::internal::CaptureStderr();
    // Capturing is already on, so what the session logs while starting is searched as well.
    Start();
    DataSourceDefinition definition = NewCsv(L"Secretive");
    definition.apiKey = std::wstring(key.begin(), key.end());
    DataSourceSnapshot created;
    ASSERT_TRUE(session.UpsertDataSource(definition, &created).Succeeded());
    const std::wstring id = created.definition.id;
    // Waits for the background refresh, so the log also covers a read made while the source has
    // its key.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            for (const DataSourceSnapshot& source : Sources())
            {
                if (source.definition.id == id && source.state == DataSourceState::Refreshed)
                {
                    return true;
                }
            }
            return false;
        }));
    // Shut down first, so that the log is complete and the files are no longer being written when
    // they are searched.
    session.Shutdown();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find(key), std::string::npos);

    const std::wstring wide(key.begin(), key.end());
    // The key as it lies in memory as wide characters. Searching for these bytes too catches a key
    // written without conversion, which the narrow search would miss.
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    std::size_t scanned = 0;
    // Searches the whole data root, not just the store file, so a key left in a side file would be
    // found too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataRoot.Path()))
    {
        if (entry.is_regular_file())
        {
            ++scanned;
            const std::string bytes = ReadBytes(entry.path());
            EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(wideBytes), std::string::npos) << entry.path();
        }
    }
    EXPECT_GE(scanned, 1u) << "the store file was written";
    // Guards against an empty success: the store really holds this source, so the missing key was
    // left out on purpose.
    EXPECT_NE(ReadBytes(session.StorePath()).find("Secretive"), std::string::npos) << "the source itself is stored";
}

} // namespace
} // namespace Orvex::Tests::Integrations
