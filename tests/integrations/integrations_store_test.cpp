/*
 * Tests how data sources are written to and read back from a tab-separated text store kept under a
 * temporary data root. The fixture points the data folder variable at that root, so the sessions
 * of one test meet the same store file. Most session tests put raw bytes on disk, let a session
 * load them, and then check the snapshots, the result of a save and the bytes left behind. The
 * bytes have to be in place before the load, and the outcome of the load decides whether later
 * saves may touch the file.
 */
#include "integrations_session_fixture.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/IntegrationsStoreText.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

std::string ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps CR and LF as stored, which the byte comparisons rely on. A file that
    // cannot be opened yields an empty string, so tests that care whether the file exists ask the
    // file system instead.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    // The store's folder does not exist in a fresh data root, and opening the stream would fail
    // without it. The stream closes when the function returns, so a load that follows sees all the
    // bytes.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

// The first line has to match this text exactly. A byte order mark, a CR before the LF or another
// version number makes the load refuse the file.
const std::string Header = "Orvex Integrations Data Sources v8\n";

// Builds an acceptable source line of 18 tab-separated fields, counting the leading D. Id,
// collection, name, kind and path are fields two to six, and the API key placement is the
// eleventh. DLine("a") gives a source called "Name a" of kind 1 with the path /data/a.csv.
std::string DLine(const std::string& id, const std::string& extra = "")
{
    return "D\t" + id + "\tshow\tName " + id + "\t1\t/data/" + id + ".csv\t30\t0\t1\t0\t0\t\t\t0\t0\t0\t7\t1" + extra +
           "\n";
}

class IntegrationsStore : public ::testing::Test
{
protected:
    // Has to run before a session is asked for its store path, because that path is derived from
    // this variable. Members are constructed before this body, so the temporary folder already
    // exists here.
    IntegrationsStore() { environment.Set("XDG_DATA_HOME", dataRoot.Path().string()); }

    IntegrationsSessionConfig Config()
    {
        IntegrationsSessionConfig config;
        config.secretStore = secrets;
        return config;
    }
    // A throwaway session is enough to learn the path, since it depends on the environment and not
    // on loaded data.
    std::filesystem::path StoreFile() const { return IntegrationsSession().StorePath(); }

    // Starts a session over `bytes` and answers its sources of collection "show".
    std::vector<DataSourceSnapshot> Load(IntegrationsSession& session, const std::string& bytes)
    {
        // Replaces whatever the store held, then loads it through the test access with the
        // fixture's secret store, so API keys placed there beforehand can be found.
        WriteAll(StoreFile(), bytes);
        IntegrationsSessionTestAccess::LoadStore(session, secrets);
        return session.Snapshot(L"show", ~std::uint64_t{0}).dataSources;
    }

    // Whether a save is accepted: an accepted one rewrites the file.
    static IntegrationStatus Save(IntegrationsSession& session)
    {
        // SaveStoreLocked runs inside Locked, and the lambda carries its result out through the
        // captured reference.
        IntegrationStatus status;
        IntegrationsSessionTestAccess::Locked(session, [&] { status = session.SaveStoreLocked(); });
        return status;
    }

    // Destruction runs in reverse order, so the environment object goes before the folder its
    // variable points to.
    VirtualClock clock;
    TemporaryFolder dataRoot;
    ScopedEnvironment environment;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(IntegrationsStore, EscapedFieldsKeepEverySeparatorOutOfTheLine)
{
    EXPECT_EQ(EscapeField(L"a\tb\nc\rd\\e"), L"a\\tb\\nc\\rd\\\\e");
    // The input is two characters, a backslash and a t, and the result is three. Left as it was,
    // it would be the same text that a real TAB is escaped to.
    EXPECT_EQ(EscapeField(L"\\t"), L"\\\\t") << "a backslash before a letter must not read back as TAB";
    // Quotes, semicolons, commas and non-ASCII letters have no role in the line format and pass
    // through unchanged.
    EXPECT_EQ(EscapeField(L"plain \u00e9 \"quoted\" ;,"), L"plain \u00e9 \"quoted\" ;,");
    EXPECT_EQ(EscapeField(L""), L"");
}

TEST_F(IntegrationsStore, StrictNumberFieldsAcceptOnlyShortUnsignedDecimals)
{
    struct Case
    {
        const wchar_t* text;
        bool accepted;
        std::uint32_t value;
    };
    // Ten characters is the limit, leading zeros included: 0000000042 reads as 42, while
    // 00000000001 is refused although its value is only 1. 4294967295 is the largest 32-bit value,
    // so 4294967296 is refused for overflow despite its ten digits. The last case is a Unicode
    // digit outside ASCII.
    const Case cases[] = {
        {L"0", true, 0},           {L"0000000042", true, 42},  {L"4294967295", true, 4294967295u},
        {L"4294967296", false, 7}, {L"00000000001", false, 7}, {L"", false, 7},
        {L"+1", false, 7},         {L"-1", false, 7},          {L" 1", false, 7},
        {L"1 ", false, 7},         {L"1x", false, 7},          {L"\u0661", false, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // None of the accepted values is 7, so finding 7 afterwards shows that a refused text
        // leaves the output untouched.
        std::uint32_t value = 7;
        EXPECT_EQ(TryReadStoreNumber(c.text, value), c.accepted);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(IntegrationsStore, ApplicationContextNeedsTheCollectionAndHonoursTheFilters)
{
    ApplicationDataConfig config;
    config.collectionId = L"show";
    // With platform and account left at their defaults the config matches platform 3 and account
    // "acct", so an unset filter lets them through. The collection is compared with regard to
    // case.
    EXPECT_TRUE(ApplicationContextMatches(config, 3, L"acct", L"show"));
    EXPECT_FALSE(ApplicationContextMatches(config, 3, L"acct", L"Show"));
    EXPECT_FALSE(ApplicationContextMatches(config, 3, L"acct", L""));

    config.platform = 2;
    EXPECT_FALSE(ApplicationContextMatches(config, 3, L"acct", L"show"));
    EXPECT_TRUE(ApplicationContextMatches(config, 2, L"acct", L"show"));

    config.accountId = L"acct";
    EXPECT_TRUE(ApplicationContextMatches(config, 2, L"acct", L"show"));
    EXPECT_FALSE(ApplicationContextMatches(config, 2, L"Acct", L"show"));

    // An empty collection in the config matches nothing, not even an equally empty collection in
    // the context.
    ApplicationDataConfig noCollection;
    EXPECT_FALSE(ApplicationContextMatches(noCollection, 0, L"", L""));
}

TEST_F(IntegrationsStore, StoreFileLiesInTheIntegrationsFolderOfTheDataRoot)
{
    const IntegrationsSession session;
    const std::filesystem::path path = session.StorePath();
    EXPECT_EQ(path.filename(), "data-sources-by-collection.oxintegrations");
    EXPECT_EQ(path.parent_path().filename(), "Integrations");
    const std::string text = path.string();
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The added slash keeps a sibling folder whose name merely begins the same way from
    // passing.
    EXPECT_EQ(text.rfind(dataRoot.Path().string() + "/", 0), 0u) << text;
}

TEST_F(IntegrationsStore, HeaderOnlyAndMissingFilesLoadWritable)
{
    for (const bool present : {false, true})
    {
        SCOPED_TRACE(present ? "header only" : "missing");
        // Clears what the previous round saved, so the "missing" case really starts without a file
        // or folder.
        std::filesystem::remove_all(StoreFile().parent_path());
        if (present)
        {
            // The header has no line feed here and still loads, and the save then writes it with
            // one. A missing file counts as an empty store, unlike a file of zero bytes, which is
            // refused further down.
            WriteAll(StoreFile(), "Orvex Integrations Data Sources v8");
        }
        IntegrationsSession session;
        ASSERT_TRUE(session.Start(Config()).Succeeded());
        EXPECT_TRUE(session.Snapshot(L"show", ~std::uint64_t{0}).dataSources.empty());
        EXPECT_TRUE(Save(session).Succeeded());
        EXPECT_EQ(ReadAll(StoreFile()), Header);
        session.Shutdown();
    }
}

TEST_F(IntegrationsStore, DefinitionsStatusesAndTextsSurviveASaveAndALoad)
{
    IntegrationsSession first;
    DataSourceDefinition definition;
    definition.id = L"odd";
    definition.collectionId = L"show";
    // TAB, line feed and backslash are the characters that would break or change a line if stored
    // raw, so name, path and column list each carry at least one of them.
    definition.name = L"Tab\there\nline \\ back";
    definition.kind = DataSourceKind::Json;
    definition.path = "/data/a\tb.json";
    definition.selector = L"items";
    definition.selectColumns = true;
    definition.selectedColumns = {L"a", L"b\\c"};
    definition.autoRefresh = true;
    definition.refreshIntervalSeconds = 90;
    definition.autoNext = true;
    definition.rowIntervalSeconds = 4;
    definition.loopRows = false;
    definition.apiKeyPlacement = ApiKeyPlacement::Header;
    definition.apiKeyName = L"Token";
    definition.apiKey = L"secret-key-value";
    // The last argument is the selected row, which the second session must report as 3.
    IntegrationsSessionTestAccess::Put(first, definition, {}, 3);
    IntegrationsSessionTestAccess::WithRecord(first, L"odd",
                                              [](IntegrationsSession::Record& record)
                                              {
                                                  record.snapshot.state = DataSourceState::Refreshed;
                                                  record.snapshot.revision = 41;
                                                  record.snapshot.statusMessage = L"Delimited data-source refreshed.";
                                                  record.snapshot.statusKey =
                                                      L"native.IntegrationsSession.42c9490eaf61";
                                              });
    ASSERT_TRUE(IntegrationsSessionTestAccess::SaveAsStore(first).Succeeded());
    // The key must not reach the file in plain text. It is therefore put into the secret store by
    // hand, under the purpose derived from the source id, before the second session loads and
    // looks it up.
    EXPECT_EQ(ReadAll(StoreFile()).find("secret-key-value"), std::string::npos);
    secrets->Replace(DataSourceSecretPurpose(L"odd"), L"secret-key-value");

    IntegrationsSession second;
    const auto loaded = Load(second, ReadAll(StoreFile()));
    ASSERT_EQ(loaded.size(), 1u);
    const DataSourceSnapshot& source = loaded[0];
    EXPECT_EQ(source.definition.name, definition.name);
    EXPECT_EQ(source.definition.path, definition.path);
    EXPECT_EQ(source.definition.selectedColumns, definition.selectedColumns);
    EXPECT_EQ(source.definition.selector, L"items");
    EXPECT_EQ(source.definition.apiKeyPlacement, ApiKeyPlacement::Header);
    EXPECT_EQ(source.definition.apiKeyName, L"Token");
    EXPECT_EQ(source.definition.apiKey, L"secret-key-value") << "the key comes back from the secret store";
    EXPECT_EQ(source.definition.refreshIntervalSeconds, 90u);
    EXPECT_EQ(source.definition.rowIntervalSeconds, 4u);
    EXPECT_FALSE(source.definition.loopRows);
    EXPECT_EQ(source.state, DataSourceState::Refreshed);
    EXPECT_EQ(source.selectedRow, 3);
    // Table rows are not part of the store, so a loaded source has its status and selected row but
    // no data until it is refreshed.
    EXPECT_TRUE(source.table.rows.empty());
    EXPECT_EQ(source.statusMessage, L"Delimited data-source refreshed.");
    EXPECT_EQ(source.statusKey, L"native.IntegrationsSession.42c9490eaf61");
    // The schedule is counted anew from the load: the 90 second interval is added to the virtual
    // clock's current time.
    EXPECT_EQ(source.nextRefreshAt, clock.NowSeconds() + 90);
    EXPECT_EQ(second.Revision(), 41u) << "the session revision reaches the largest stored one";
}

TEST_F(IntegrationsStore, LenientFieldsAndCrLfLinesAreAccepted)
{
    IntegrationsSession session;
    // Here the name has spaces around it, one field reads " 2x", the lines end in CR LF and the
    // status line names "A" for the source "a". All of this is tolerated, since ids are matched
    // without regard to case.
    const auto loaded = Load(session, Header + "D\ta\tshow\t A \t1\thttp://127.0.0.1/x.csv\t0\t2\t1\t0\t0\t\t\t0\t "
                                               "2x\t0\t0\t1\r\nS\tA\t4\t9\tok\t\t-1\r\n");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].definition.name, L"A");
    // No field in these lines holds a 5, so 5 seconds is what the loader puts in place of the
    // stored intervals.
    EXPECT_EQ(loaded[0].definition.refreshIntervalSeconds, 5u);
    EXPECT_EQ(loaded[0].definition.rowIntervalSeconds, 5u);
    EXPECT_TRUE(loaded[0].definition.urlMode);
    EXPECT_TRUE(loaded[0].definition.autoRefresh);
    EXPECT_EQ(loaded[0].selectedRow, -1);
    EXPECT_TRUE(Save(session).Succeeded());
}

TEST_F(IntegrationsStore, AnyRefusedLineLeavesNoSourcesAndBlocksEverySave)
{
    std::string many = Header;
    // 256 sources are still accepted, which makes the 257th in the first case below the one that
    // tips the file over the limit.
    for (int i = 0; i < 256; ++i)
    {
        many += DLine("s" + std::to_string(i));
    }
    {
        IntegrationsSession session;
        EXPECT_EQ(Load(session, many).size(), 256u);
    }
    // A source of kind 8 has no path and needs an L line with its options after it. Alone it is
    // refused, so the option cases below add L lines that are each wrong in one way.
    const std::string provider = "D\tp\tshow\tP\t8\t\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\t1\n";
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"257 sources", many + DLine("s256")},
        {"byte order mark", "\xEF\xBB\xBF" + Header + DLine("a")},
        {"header with CR", "Orvex Integrations Data Sources v8\r\n" + DLine("a")},
        {"other version", "Orvex Integrations Data Sources v7\n" + DLine("a")},
        {"empty", ""},
        {"not UTF-8", Header + "D\t\xFF\n"},
        {"17 fields", Header + "D\ta\tshow\tA\t1\t/x.csv\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\n"},
        {"kind 0", Header + "D\ta\tshow\tA\t0\t/x.csv\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\t1\n"},
        {"kind 12", Header + "D\ta\tshow\tA\t12\t/x.csv\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\t1\n"},
        {"placement 4", Header + "D\ta\tshow\tA\t1\t/x.csv\t5\t0\t1\t0\t4\t\t\t0\t0\t0\t5\t1\n"},
        {"empty name", Header + "D\ta\tshow\t \t1\t/x.csv\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\t1\n"},
        {"repeated id", Header + DLine("a") + DLine("A")},
        {"invalid definition", Header + "D\ta\tshow\tA\t6\t/x.xml\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\t1\n"},
        {"status of nobody", Header + DLine("a") + "S\tb\t4\t1\t\t\t0\n"},
        {"state 7", Header + DLine("a") + "S\ta\t7\t1\t\t\t0\n"},
        {"key before status",
         Header + DLine("a") + "U\ta\tnative.IntegrationsSession.42c9490eaf61\nS\ta\t4\t1\t\t\t0\n"},
        {"second key", Header + DLine("a") + "S\ta\t4\t1\tx\t\t0\nU\ta\tnative.IntegrationsSession.42c9490eaf61\n" +
                           "U\ta\tnative.IntegrationsSession.42c9490eaf61\n"},
        {"unknown key", Header + DLine("a") + "S\ta\t4\t1\tx\t\t0\nU\ta\tno.such.key\n"},
        {"unknown record", Header + DLine("a") + "X\ta\n"},
        {"provider without options", Header + provider},
        {"options flag 2", Header + provider + "L\tp\t1\t0\t\t\t0\t1\t2\t0\n"},
        {"options signed", Header + provider + "L\tp\t+1\t0\t\t\t0\t1\t0\t0\n"},
        {"options of 11 digits", Header + provider + "L\tp\t00000000001\t0\t\t\t0\t1\t0\t0\n"},
        {"options for a file", Header + DLine("a") + "L\ta\t1\t0\t\t\t0\t1\t0\t0\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        IntegrationsSession session;
        // The good line added at the end must not be picked up: one refused line discards the
        // sources before and after it.
        EXPECT_TRUE(Load(session, c.bytes + DLine("late")).empty());
        const IntegrationStatus saved = Save(session);
        EXPECT_EQ(saved.code, IntegrationStatusCode::StorageFailure);
        EXPECT_EQ(saved.message,
                  L"Saved data sources could not be read. Restore a valid backup before saving changes.");
        EXPECT_EQ(saved.localizationKey, L"native.cebf9ec7df1ec883");
        session.Shutdown();
        // Checked after both the save and the shutdown, as either of them could have overwritten
        // the user's file with an empty store.
        EXPECT_EQ(ReadAll(StoreFile()), c.bytes + DLine("late")) << "the refused file stays as it was";
    }
    IntegrationsSession session;
    // The same provider line loads once its options are valid, so the refusals above come from the
    // options. The collection "show" stands only in the D line, yet it also ends up in the
    // application data.
    const auto loaded = Load(session, Header + provider + "L\tp\t2\t3\tacct\t\t1\t20\t1\t0\n");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].definition.applicationData.dataset, 2u);
    EXPECT_EQ(loaded[0].definition.applicationData.platform, 3u);
    EXPECT_EQ(loaded[0].definition.applicationData.rowLimit, 20u);
    EXPECT_EQ(loaded[0].definition.applicationData.collectionId, L"show");
    EXPECT_TRUE(loaded[0].definition.applicationData.includeConversations);
}

TEST_F(IntegrationsStore, TextThatIsNotUnicodeFailsTheSaveAndKeepsTheFile)
{
    IntegrationsSession session;
    ASSERT_EQ(Load(session, Header + DLine("a")).size(), 1u);
    const std::string before = ReadAll(StoreFile());
    // 0xD800 is half of a surrogate pair and has no UTF-8 form, so the text cannot be encoded and
    // the save has to fail without harming the existing file.
    IntegrationsSessionTestAccess::WithRecord(session, L"a",
                                              [](IntegrationsSession::Record& record)
                                              { record.snapshot.statusMessage = std::wstring(1, wchar_t(0xD800)); });
    const IntegrationStatus saved = Save(session);
    EXPECT_EQ(saved.code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(saved.message, L"Could not save data-source settings.");
    EXPECT_EQ(saved.localizationKey, L"native.IntegrationsSession.86120f7ffb15");
    EXPECT_EQ(ReadAll(StoreFile()), before);
    std::filesystem::path temporary = StoreFile();
    // Appends to the whole file name instead of replacing its extension, giving the name a
    // half-written copy would have beside the store.
    temporary += ".tmp";
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(IntegrationsStore, ShutdownWritesTheStoreOnceAndRefreshesSaveIt)
{
    TemporaryFolder files;
    const std::filesystem::path csv = files.Path() / "a.csv";
    WriteAll(csv, "Name\nA\nB\n");
    IntegrationsSession session;
    ASSERT_EQ(
        Load(session, Header + "D\ta\tshow\tA\t1\t" + csv.string() + "\t5\t0\t1\t0\t0\t\t\t0\t0\t0\t5\t1\n").size(),
        1u);
    ASSERT_TRUE(session.RefreshDataSource(L"a").Succeeded());
    // The refresh itself saves the store: the status line with state 4 is there before the
    // shutdown runs.
    EXPECT_NE(ReadAll(StoreFile()).find("S\ta\t4\t"), std::string::npos) << ReadAll(StoreFile());
    session.Shutdown();
    // With the file gone, a write by the second shutdown would show up as a new file.
    std::filesystem::remove(StoreFile());
    session.Shutdown();
    EXPECT_FALSE(std::filesystem::exists(StoreFile())) << "a second shutdown writes nothing";
}

} // namespace
} // namespace Orvex::Tests::Integrations
