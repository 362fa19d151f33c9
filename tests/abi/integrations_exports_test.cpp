// The data-source exports as a host sees them: their record checks, the views they
// fill and free, the collection they work in, and an API key that reaches the service
// but no file of the data root and nothing on standard error.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/integrations.h"
#include "orvex/runtime/lifecycle.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexAbiTest;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Outcome;
using OrvexLifecycleTest::Take;
namespace Network = Orvex::Tests::Network;

// Contract refusals name the interface, so the runtime's wording filter shows its
// generic sentence for them.
constexpr const char16_t* kContract = u"Request could not be completed.";
// Both tests that meet NOT_FOUND compare this sentence word for word. Unlike a contract refusal it
// reaches the host unfiltered, so a change of its wording in the runtime has to be made here as
// well.
constexpr const char16_t* kCollectionUnavailable = u"The data source collection is unavailable.";

// Copies by the stated length, so the result stays valid after the snapshot that owns the view is
// disposed. Null data gives an empty string, because a string must not be built from a null
// pointer; an absent text and an empty one therefore look the same to the tests.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// The exports refuse a record whose size is wrong (39 and 41 are tried below) or whose owner is
// already set. A record that has been filled must therefore be disposed and started afresh from
// here before it is passed again.
OrvexRuntimeIntegrationsSnapshot EmptySnapshot()
{
    OrvexRuntimeIntegrationsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    return snapshot;
}

// An upsert record with the texts it points at.
struct UpsertRecord
{
    // Left empty, it becomes a null pointer in Record, which asks the upsert for a new source.
    std::u16string id;
    std::u16string collection;
    std::u16string name = u"Scores";
    std::u16string location;
    std::u16string apiKeyName;
    std::u16string apiKey;
    std::vector<std::u16string> columns;
    // The record needs an array of pointers while the texts live in columns, so both vectors have
    // to stay alive and unchanged for as long as args is in use.
    std::vector<const char16_t*> columnPointers;
    // Holds pointers into the strings and vectors above. After one of them is changed, or the
    // struct is copied, these pointers no longer match until Record is called again.
    OrvexRuntimeIntegrationDataSourceUpsertArgs args{};

    // Builds the record from nothing, so a change a test made to an earlier result does not carry
    // over. The pointer leads to the args member: a second call rewrites what the first one
    // returned, which is why tests that alter fields copy the record first.
    const OrvexRuntimeIntegrationDataSourceUpsertArgs* Record(std::uint32_t kind = 1)
    {
        args = {};
        args.size = sizeof(args);
        args.id = id.empty() ? nullptr : id.c_str();
        args.collection_id = collection.c_str();
        args.name = name.c_str();
        args.kind = kind;
        args.location = location.c_str();
        args.refresh_interval_seconds = 5;
        args.row_interval_seconds = 5;
        args.loop_rows = 1;
        args.first_row_is_header = 1;
        args.api_key_name = apiKeyName.c_str();
        args.api_key = apiKey.c_str();
        // Record may run several times on one object, as in the loop over spoiled fields; without
        // the clearing, the pointers of earlier calls would stay and the count would grow.
        columnPointers.clear();
        for (const std::u16string& column : columns)
        {
            columnPointers.push_back(column.c_str());
        }
        // An empty list is sent as null with count 0. A count above 0 with a null array is a
        // refused record, so the two fields are derived from the same vector.
        args.selected_columns = columnPointers.empty() ? nullptr : columnPointers.data();
        args.selected_column_count = columnPointers.size();
        // A row limit of 1 and dataset 1 are also what a kind 1 source reports after the upsert,
        // even when the record asked for 9 and 3.
        args.row_limit = 1;
        args.dataset = 1;
        return &args;
    }
};

// Binary mode keeps the bytes as they lie on disk, zero bytes included, which the UTF-16 search
// depends on. A file that cannot be opened yields an empty string instead of an error.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Puts a zero byte after each character, which is little-endian UTF-16 for ASCII: "To" becomes the
// four bytes T, 0, o, 0. Text beyond ASCII would come out wrong, so the searched words have to be
// plain ASCII.
std::string Utf16Bytes(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii)
    {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// Every file below `root` whose bytes hold `secret` in UTF-8 or UTF-16.
std::vector<std::string> FilesHolding(const std::filesystem::path& root, const std::string& secret)
{
    std::vector<std::string> found;
    // With an error code the directory calls report instead of throwing. If the root cannot be
    // opened, the iterator starts equal to the end and the result is empty, so a caller should
    // also search for something it knows to be there.
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
    {
        if (!entry->is_regular_file(error))
        {
            continue;
        }
        const std::string bytes = ReadBytes(entry->path());
        // Texts cross the interface as UTF-16 but may be written as UTF-8, so both forms are
        // looked for. A file that matches in both ways is still listed once.
        if (bytes.find(secret) != std::string::npos || bytes.find(Utf16Bytes(secret)) != std::string::npos)
        {
            found.push_back(entry->path().string());
        }
    }
    return found;
}

// Standard error of the process from construction to Take; a test that ends early
// gives it back too.
class CapturedStandardError
{
public:
    // GoogleTest allows one capture of standard error at a time, so a capture begun here must be
    // ended before another can start, whether by Take or by the destructor.
    CapturedStandardError() { testing::internal::CaptureStderr(); }
    // A failed ASSERT returns from the test before Take is reached. Ending the capture here
    // restores standard error for the tests that follow.
    ~CapturedStandardError()
    {
        if (!taken_)
        {
            (void)testing::internal::GetCapturedStderr();
        }
    }
    // Two copies would both try to end the one capture, so the object cannot be copied.
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    std::string Take()
    {
        // Set before the capture is ended, so the destructor does not end it a second time. For
        // the same reason Take may be called once per object.
        taken_ = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool taken_ = false;
};

// Polls until the condition holds or about 20 seconds have passed. The condition is tried before
// the clock is looked at, so it runs at least once and a condition that already holds returns
// without sleeping. The steady clock keeps the limit free from changes of the system time.
template <typename Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A runtime over a fresh database whose application data lies in a folder of the test,
// so the store file and the diagnostics it writes can be read back.
class IntegrationsExports : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        // The variable has to be set before the base SetUp, because the runtime is brought up
        // there and would otherwise place its application data outside the test's folder.
        environment_.Set("XDG_DATA_HOME", (data_.Path() / "data").string());
        LifecycleRuntime::SetUp();
    }

    // Must name the same folder that SetUp puts in XDG_DATA_HOME, or the file checks would look in
    // a place the runtime does not write to.
    std::filesystem::path DataRoot() const { return data_.Path() / "data"; }

    // Creates a collection, which becomes the active one, and answers its id; the first
    // one ends the workspace's initial setup.
    std::u16string CreateCollection(const char16_t* name)
    {
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = name;
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        // The post-increment makes the flag go to the first call alone: the counter reads 0 then
        // and 1 at the next call. GoogleTest builds a new fixture for each test, so the count
        // starts at 0 again every time.
        args.flags = collections_++ == 0 ? ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP : 0;
        args.initialLayoutWidth = 1280;
        args.initialLayoutHeight = 720;
        args.functionalityLevel = 2;
        EXPECT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        // The creation call hands back no id. It is read from the active workspace instead, which
        // works because a new collection becomes the active one.
        EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        // Copied before the disposal below, which releases the runtime's string. The layout id is
        // not used here, but it is an owned string too and has to be released.
        const std::u16string id = Text(collection);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        return id;
    }

    std::filesystem::path WriteCsv(const std::string& name, const std::string& text) const
    {
        // The file lies beside the data folder and not inside it, so a scan of DataRoot does not
        // come across the test's own input.
        const std::filesystem::path path = data_.Path() / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to the runtime.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Widens one character at a time, which is right for ASCII alone.
    static std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    std::uint64_t CurrentRevision()
    {
        OrvexRuntimeIntegrationsSnapshot snapshot = EmptySnapshot();
        // Revision 0 asks for the full snapshot. Passing the current revision instead would give
        // back the revision without the sources.
        EXPECT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, 0, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // Read before the disposal, since disposing clears the record.
        const std::uint64_t revision = snapshot.revision;
        orvex_runtime_integrations_snapshot_dispose(&snapshot);
        return revision;
    }

    // Writes to the workspace database through a connection of its own, past the runtime. It
    // returns nothing because ASSERT can be used only in a function returning void; a failed open
    // ends this function, not the calling test.
    void Execute(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((std::filesystem::path(database.Folder()) / "core.db").c_str(), &db), SQLITE_OK);
        // If another connection holds a lock, SQLite retries for up to 30 seconds before it
        // reports that the database is busy.
        sqlite3_busy_timeout(db, 30000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Members are destroyed in reverse order of declaration, so environment_ goes first and the
    // folder its variable points at goes after it.
    Orvex::Tests::TemporaryFolder data_;
    Orvex::Tests::ScopedEnvironment environment_;
    int collections_ = 0;
};

TEST_F(IntegrationsExports, MalformedRecordsAreRefusedAndLeftUntouched)
{
    // The pattern leaves a non-null owner in a record of the accepted size 40, so the owner is
    // what gets refused. The copy on the next line shows later that the refusal wrote nothing into
    // it.
    OrvexRuntimeIntegrationsSnapshot owned = Patterned<OrvexRuntimeIntegrationsSnapshot>(40);
    const OrvexRuntimeIntegrationsSnapshot ownedBefore = owned;
    OrvexRuntimeIntegrationsSnapshot shortRecord = EmptySnapshot();
    shortRecord.size = 39;

    const std::u16string id = u"scores";
    OrvexRuntimeIntegrationDataSourceIdArgs idArgs{sizeof(OrvexRuntimeIntegrationDataSourceIdArgs), 0, id.c_str(), 0,
                                                   0};
    OrvexRuntimeIntegrationDataSourceIdArgs emptyId = idArgs;
    emptyId.data_source_id = u"";
    OrvexRuntimeIntegrationDataSourceIdArgs reservedId = idArgs;
    reservedId.reserved = 1;
    // Index -1 is a valid request that clears the selection, so -2 is the first value below the
    // allowed range.
    OrvexRuntimeIntegrationDataSourceSelectRowArgs row{sizeof(OrvexRuntimeIntegrationDataSourceSelectRowArgs), 0,
                                                       id.c_str(), -2, 0};
    OrvexRuntimeIntegrationDataSourceSelectRowArgs rowReserved = row;
    // The index is made valid again, which leaves the reserved field as the one reason for a
    // refusal.
    rowReserved.row_index = 0;
    rowReserved.reserved = 3;

    struct Case
    {
        const char* what;
        OrvexRuntimeStatus status;
    };
    // The calls run while the array is built, in the order written, and their statuses are read in
    // the loop below. A status carries its own message, so the later calls do not disturb the
    // earlier answers.
    const Case cases[] = {
        {"snapshot with an owner", orvex_runtime_integrations_get_snapshot(runtime, 0, &owned)},
        {"snapshot of size 39", orvex_runtime_integrations_get_snapshot(runtime, 0, &shortRecord)},
        {"null snapshot", orvex_runtime_integrations_get_snapshot(runtime, 0, nullptr)},
        {"null removal", orvex_runtime_integrations_remove_data_source(runtime, nullptr)},
        {"removal without an id", orvex_runtime_integrations_remove_data_source(runtime, &emptyId)},
        {"refresh with reserved set", orvex_runtime_integrations_refresh_data_source(runtime, &reservedId)},
        {"row -2", orvex_runtime_integrations_select_data_source_row(runtime, &row)},
        {"row selection with reserved set", orvex_runtime_integrations_select_data_source_row(runtime, &rowReserved)},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Take(c.status);
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.what;
        EXPECT_EQ(outcome.message, kContract) << c.what;
    }
    EXPECT_TRUE(SameBytes(owned, ownedBefore));

    // A record check comes before the handle: a stale handle with a bad record is a
    // contract refusal, with a good record the handle's own answer.
    const OrvexRuntimeHandle stale{9999, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};
    EXPECT_EQ(Code(orvex_runtime_integrations_remove_data_source(stale, &emptyId)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_integrations_remove_data_source(stale, &idArgs)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
}

TEST_F(IntegrationsExports, UpsertRecordsAreCheckedFieldByField)
{
    const std::u16string collection = CreateCollection(u"Show");
    const std::uint64_t revision = CurrentRevision();
    struct Case
    {
        const char* what;
        // Takes the input and the output record, so that one table can spoil either of them. The
        // lambdas capture nothing and therefore convert to a plain function pointer.
        void (*spoil)(OrvexRuntimeIntegrationDataSourceUpsertArgs&, OrvexRuntimeIntegrationsSnapshot&);
    };
    const Case cases[] = {
        {"size", [](auto& a, auto&) { a.size = 191; }},
        {"output size", [](auto&, auto& s) { s.size = 41; }},
        {"output owner", [](auto&, auto& s) { s.owner = &s; }},
        {"no collection", [](auto& a, auto&) { a.collection_id = nullptr; }},
        {"empty name", [](auto& a, auto&) { a.name = u""; }},
        {"kind 0", [](auto& a, auto&) { a.kind = 0; }},
        {"kind 12", [](auto& a, auto&) { a.kind = 12; }},
        {"placement 4", [](auto& a, auto&) { a.api_key_placement = 4; }},
        {"flag 2", [](auto& a, auto&) { a.transpose_rows_and_columns = 2; }},
        {"owner-only flag 2", [](auto& a, auto&) { a.include_owner_only_statistics = 2; }},
        {"columns without array",
         [](auto& a, auto&)
         {
             // The base record selects no columns, so the count is raised by hand to make it
             // disagree with the null array.
             a.selected_column_count = 1;
             a.selected_columns = nullptr;
         }},
        {"reserved", [](auto& a, auto&) { a.reserved = 1; }},
    };
    UpsertRecord record;
    record.collection = collection;
    record.location = U16(WriteCsv("a.csv", "Name\nA\n").string());
    for (const Case& c : cases)
    {
        // A new record for every case keeps one spoiled field from reaching the next, so a refusal
        // can be put down to the field that the case names.
        OrvexRuntimeIntegrationDataSourceUpsertArgs args = *record.Record();
        OrvexRuntimeIntegrationsSnapshot output = EmptySnapshot();
        c.spoil(args, output);
        // Taken after the spoiling, because two of the cases change the output record itself. The
        // comparison is about what the export wrote, not about what the test did.
        const OrvexRuntimeIntegrationsSnapshot before = output;
        EXPECT_EQ(Code(orvex_runtime_integrations_upsert_data_source(runtime, &args, &output)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << c.what;
        EXPECT_TRUE(SameBytes(output, before)) << c.what;
        // The preview gets the same spoiled records and has to refuse them too. The output can be
        // passed again because the upsert was just shown to have left it alone.
        EXPECT_EQ(Code(orvex_runtime_integrations_preview_data_source(runtime, &args, &output)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << c.what;
    }
    // A null entry among the selected columns.
    record.columns = {u"Name"};
    // Record runs again because the columns changed; it sets the count to 1. The array is then
    // replaced by one whose single entry is null, so array and count agree and the entry is the
    // fault.
    OrvexRuntimeIntegrationDataSourceUpsertArgs args = *record.Record();
    const char16_t* nullColumn[] = {nullptr};
    args.selected_columns = nullColumn;
    OrvexRuntimeIntegrationsSnapshot output = EmptySnapshot();
    EXPECT_EQ(Code(orvex_runtime_integrations_upsert_data_source(runtime, &args, &output)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // None of them stored anything.
    EXPECT_EQ(CurrentRevision(), revision);
    OrvexRuntimeIntegrationsSnapshot snapshot = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, 0, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.data_source_count, 0u);
    orvex_runtime_integrations_snapshot_dispose(&snapshot);
}

TEST_F(IntegrationsExports, WithoutAnActiveCollectionTheCollectionIsUnavailable)
{
    // The current revision gives the revision alone.
    const std::uint64_t revision = CurrentRevision();
    OrvexRuntimeIntegrationsSnapshot current = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, revision, &current)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(current.revision, revision);
    EXPECT_EQ(current.data_source_count, 0u);
    EXPECT_EQ(current.data_sources, nullptr);
    // Even an answer without sources has an owner, so the host has to dispose it like any other.
    EXPECT_NE(current.owner, nullptr);
    orvex_runtime_integrations_snapshot_dispose(&current);
    EXPECT_TRUE(IsClearedWithSize(current, 40));
    // The first disposal cleared the record and kept its size of 40. A second one, and one on a
    // null pointer, must do no harm.
    orvex_runtime_integrations_snapshot_dispose(&current);
    EXPECT_TRUE(IsClearedWithSize(current, 40));
    orvex_runtime_integrations_snapshot_dispose(nullptr);

    const std::u16string id = u"scores";
    const OrvexRuntimeIntegrationDataSourceIdArgs idArgs{sizeof(OrvexRuntimeIntegrationDataSourceIdArgs), 0, id.c_str(),
                                                         0, 0};
    // Index -1 is well formed, so the refusal comes from the absent collection and not from the
    // record check.
    const OrvexRuntimeIntegrationDataSourceSelectRowArgs clear{sizeof(OrvexRuntimeIntegrationDataSourceSelectRowArgs),
                                                               0, id.c_str(), -1, 0};
    const Outcome outcomes[] = {
        Take(orvex_runtime_integrations_remove_data_source(runtime, &idArgs)),
        Take(orvex_runtime_integrations_refresh_data_source(runtime, &idArgs)),
        Take(orvex_runtime_integrations_select_data_source_row(runtime, &clear)),
        Take(orvex_runtime_integrations_refresh_all(runtime)),
    };
    for (const Outcome& outcome : outcomes)
    {
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
        EXPECT_EQ(outcome.message, kCollectionUnavailable);
    }
}

TEST_F(IntegrationsExports, AnUpsertReturnsTheNewSourceAndTheSnapshotShowsItsTable)
{
    // Creating the second collection makes this one inactive, and it serves further down as the
    // target of the refused preview.
    const std::u16string inactive = CreateCollection(u"Earlier");
    const std::u16string collection = CreateCollection(u"Show");
    ASSERT_NE(inactive, collection);

    UpsertRecord record;
    record.collection = collection;
    record.location = U16(WriteCsv("scores.csv", "Team,Points\nRed,3\nBlue,5\n").string());
    record.columns = {u"Team", u"Points"};
    OrvexRuntimeIntegrationDataSourceUpsertArgs args = *record.Record(1);
    args.select_columns = 1;
    // A kind other than 8 keeps the default application data whatever the record says.
    args.dataset = 3;
    args.platform = 4;
    args.row_limit = 9;
    args.include_conversations = 1;
    OrvexRuntimeIntegrationsSnapshot saved = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_upsert_data_source(runtime, &args, &saved)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(saved.data_source_count, 1u);
    // A reference into memory the snapshot owns; it must not be used after the disposal below.
    const OrvexRuntimeIntegrationDataSourceView& source = saved.data_sources[0];
    EXPECT_EQ(source.size, 480u);
    EXPECT_FALSE(ViewText(source.id).empty());
    EXPECT_EQ(ViewText(source.collection_id), collection);
    EXPECT_EQ(ViewText(source.name), u"Scores");
    EXPECT_EQ(source.kind, 1u);
    EXPECT_EQ(ViewText(source.location), record.location);
    EXPECT_EQ(saved.revision, source.revision);
    EXPECT_EQ(source.dataset, 1u);
    EXPECT_EQ(source.platform, 0u);
    EXPECT_EQ(source.row_limit, 1u);
    EXPECT_EQ(source.include_conversations, 0u);
    EXPECT_EQ(source.select_columns, 1u);
    ASSERT_EQ(source.selected_column_count, 2u);
    EXPECT_EQ(ViewText(source.selected_columns[1]), u"Points");
    // The id is needed for the selection and the removal, so it is copied while the view is still
    // valid.
    const std::u16string newId = ViewText(source.id);
    orvex_runtime_integrations_snapshot_dispose(&saved);

    // The snapshot of the active collection shows the table once it is read.
    OrvexRuntimeIntegrationsSnapshot snapshot = EmptySnapshot();
    // The upsert can return before the file has been read, so the snapshot is asked for until two
    // rows appear. Each round disposes the previous answer first, since a record with an owner is
    // refused. The last snapshot stays filled for the checks that follow.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            orvex_runtime_integrations_snapshot_dispose(&snapshot);
            snapshot = EmptySnapshot();
            return Code(orvex_runtime_integrations_get_snapshot(runtime, 0, &snapshot)) ==
                       ORVEX_RUNTIME_STATUS_SUCCESS &&
                   snapshot.data_source_count == 1 && snapshot.data_sources[0].row_count == 2;
        }));
    const OrvexRuntimeIntegrationDataSourceView& shown = snapshot.data_sources[0];
    EXPECT_EQ(ViewText(shown.id), newId);
    ASSERT_EQ(shown.column_count, 2u);
    EXPECT_EQ(shown.column_name_count, 2u);
    EXPECT_EQ(ViewText(shown.columns[0]), u"Team");
    EXPECT_EQ(ViewText(shown.columns[1]), u"Points");
    // Two data rows by two columns give four cells, stored row by row at row * 2 + column. Cell 3
    // is thus row 1, column 1, the "5", and cell 2 is row 1, column 0, "Blue". The header line is
    // not counted as a row.
    ASSERT_EQ(shown.cell_count, 4u);
    const OrvexRuntimeIntegrationDataSourceCellView& last = shown.cells[3];
    EXPECT_EQ(last.size, 48u);
    EXPECT_EQ(last.row_index, 1u);
    EXPECT_EQ(last.column_index, 1u);
    EXPECT_EQ(ViewText(last.text), u"5");
    EXPECT_EQ(ViewText(shown.cells[2].text), u"Blue");
    EXPECT_EQ(shown.selected_row, -1);
    EXPECT_EQ(shown.column_kinds, nullptr);
    EXPECT_EQ(shown.column_kind_count, 0u);

    // Row selection through the export, then the current revision shows no sources.
    const OrvexRuntimeIntegrationDataSourceSelectRowArgs select{sizeof(OrvexRuntimeIntegrationDataSourceSelectRowArgs),
                                                                0, newId.c_str(), 1, 0};
    ASSERT_EQ(Code(orvex_runtime_integrations_select_data_source_row(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The selection is visible in a new snapshot, not in the one already held. Disposing that one
    // also ends the use of the reference shown.
    orvex_runtime_integrations_snapshot_dispose(&snapshot);
    snapshot = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, 0, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.data_source_count, 1u);
    EXPECT_EQ(snapshot.data_sources[0].selected_row, 1);
    const std::uint64_t revision = snapshot.revision;
    orvex_runtime_integrations_snapshot_dispose(&snapshot);
    snapshot = EmptySnapshot();
    // When the host already has this revision, the answer is a success without sources, so a count
    // of 0 here does not mean that the collection is empty.
    ASSERT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, revision, &snapshot)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.data_source_count, 0u);
    orvex_runtime_integrations_snapshot_dispose(&snapshot);

    // A preview in a collection that is not active is refused and leaves the output.
    UpsertRecord elsewhere;
    elsewhere.collection = inactive;
    elsewhere.location = record.location;
    OrvexRuntimeIntegrationsSnapshot untouched = EmptySnapshot();
    // The record is valid and the location is the file read before. The collection is the one
    // thing that differs, so it accounts for the refusal.
    const Outcome refused =
        Take(orvex_runtime_integrations_preview_data_source(runtime, elsewhere.Record(), &untouched));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(refused.message, kCollectionUnavailable);
    EXPECT_TRUE(IsClearedWithSize(untouched, 40));

    // Removal through the export empties the collection.
    const OrvexRuntimeIntegrationDataSourceIdArgs remove{sizeof(OrvexRuntimeIntegrationDataSourceIdArgs), 0,
                                                         newId.c_str(), 0, 0};
    ASSERT_EQ(Code(orvex_runtime_integrations_remove_data_source(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    snapshot = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, 0, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.data_source_count, 0u);
    orvex_runtime_integrations_snapshot_dispose(&snapshot);
}

TEST_F(IntegrationsExports, APreviewReadsTheSourceAndStoresNothing)
{
    const std::u16string collection = CreateCollection(u"Show");
    // Taken after the collection exists, so that a later difference could come from the preview
    // alone.
    const std::uint64_t before = CurrentRevision();
    UpsertRecord record;
    record.collection = collection;
    record.location = U16(WriteCsv("p.csv", "A\n1\n").string());
    OrvexRuntimeIntegrationsSnapshot preview = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_preview_data_source(runtime, record.Record(), &preview)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(preview.data_source_count, 1u);
    // Unlike the upsert, the preview needs no waiting: the row is in the answer when the call
    // returns. "A" is the header, which leaves one row.
    EXPECT_EQ(preview.data_sources[0].row_count, 1u);
    EXPECT_EQ(preview.data_sources[0].state, 4u);
    EXPECT_EQ(ViewText(preview.data_sources[0].status_text), u"Delimited data-source refreshed.");
    orvex_runtime_integrations_snapshot_dispose(&preview);
    EXPECT_EQ(CurrentRevision(), before);
    // An unchanged revision covers the state in memory; the missing folder shows that nothing was
    // written to disk either.
    EXPECT_FALSE(std::filesystem::exists(DataRoot() / "Orvex" / "Integrations"));
}

// Saved chat filters that are not a JSON array stop the integrations stage; every
// data-source export then answers that the service is unavailable.
TEST_F(IntegrationsExports, AfterAFailedStartTheExportsAnswerThatTheServiceIsUnavailable)
{
    const std::u16string collection = CreateCollection(u"Show");
    // With the saved defaults the stage starts.
    OrvexRuntimeIntegrationsSnapshot running = EmptySnapshot();
    // Shows that the stage works before the setting is changed, so the failure after the restart
    // can be put down to the inserted row.
    ASSERT_EQ(Code(orvex_runtime_integrations_get_snapshot(runtime, 0, &running)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_integrations_snapshot_dispose(&running);
    Code(orvex_runtime_destroy(&runtime));
    // The drain waits until the runtime has shut down, so the database is edited while no runtime
    // works on it and the next runtime reads the edited value at its start.
    ASSERT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::string id(collection.begin(), collection.end());
    // The value is the bare word YouTube, without the brackets and quotes of a JSON array. OR
    // REPLACE overwrites a saved default under the same key, where a plain insert could fail.
    Execute("INSERT OR REPLACE INTO core_guest_settings(collection_id, key, kind, text_value, updated_utc) VALUES('" +
            id + "', 'platformChat.broadcast.platformFilters', 4, 'YouTube', '2026-01-01T00:00:00Z')");
    OrvexLifecycleTest::HostArguments arguments({database.DatabaseArgument()});
    const OrvexRuntimeCreateArgs args = arguments.Record();
    // Creation still succeeds: the failed stage takes away the data-source exports, not the
    // runtime.
    ASSERT_EQ(Code(orvex_runtime_create(&args, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeIntegrationsSnapshot snapshot = EmptySnapshot();
    UpsertRecord record;
    record.collection = collection;
    record.location = U16(WriteCsv("a.csv", "A\n1\n").string());
    const std::u16string sourceId = u"a";
    const OrvexRuntimeIntegrationDataSourceIdArgs idArgs{sizeof(OrvexRuntimeIntegrationDataSourceIdArgs), 0,
                                                         sourceId.c_str(), 0, 0};
    // The records are well formed, so the answers come from the missing service. The same output
    // goes into two calls, which works because a refused call leaves it cleared.
    const Outcome outcomes[] = {
        Take(orvex_runtime_integrations_get_snapshot(runtime, 0, &snapshot)),
        Take(orvex_runtime_integrations_upsert_data_source(runtime, record.Record(), &snapshot)),
        Take(orvex_runtime_integrations_refresh_data_source(runtime, &idArgs)),
        Take(orvex_runtime_integrations_refresh_all(runtime)),
    };
    for (const Outcome& outcome : outcomes)
    {
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_FAILED);
        // "Native Integrations service is unavailable." as the wording filter shows it.
        EXPECT_EQ(outcome.message, kContract);
    }
    EXPECT_TRUE(IsClearedWithSize(snapshot, 40));
}

// The key goes to the service in its header and stays in the secret store and in
// memory: after the refresh and the shutdown, no file below the data root or beside
// the workspace database holds it, and nothing on standard error does.
TEST_F(IntegrationsExports, AnApiKeyReachesTheServiceAndNoFileOrStandardError)
{
    // A text unlikely to occur by chance, so a match in a file or in the output can only come from
    // this test.
    const std::string key = "k3y-7f1c2e9a-leak-scan";
    Network::TestHttpServer server(
        [](const Network::RecordedRequest&)
        {
            Network::CannedResponse response;
            response.headers = {{"Content-Type", "application/json"}};
            response.body = R"([{"team":"Red","points":3}])";
            return response;
        });
    // Starts before the key is handed over, so whatever the upsert, the refresh and the shutdown
    // print is included.
    CapturedStandardError captured;
    const std::u16string collection = CreateCollection(u"Show");
    UpsertRecord record;
    record.collection = collection;
    // The port comes from the running server, so the test does not depend on a fixed one being
    // free.
    record.location = U16("http://127.0.0.1:" + std::to_string(server.Port()) + "/scores");
    record.apiKeyName = u"Token";
    record.apiKey = U16(key);
    OrvexRuntimeIntegrationDataSourceUpsertArgs args = *record.Record(10);
    args.api_key_placement = 2;
    OrvexRuntimeIntegrationsSnapshot saved = EmptySnapshot();
    ASSERT_EQ(Code(orvex_runtime_integrations_upsert_data_source(runtime, &args, &saved)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(saved.data_source_count, 1u);
    const std::u16string id = ViewText(saved.data_sources[0].id);
    EXPECT_EQ(ViewText(saved.data_sources[0].api_key_name), u"Token");
    orvex_runtime_integrations_snapshot_dispose(&saved);

    const OrvexRuntimeIntegrationDataSourceIdArgs refresh{sizeof(OrvexRuntimeIntegrationDataSourceIdArgs), 0,
                                                          id.c_str(), 0, 0};
    EXPECT_EQ(Code(orvex_runtime_integrations_refresh_data_source(runtime, &refresh)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The request is made in the background, and the server's record of it is the sign that it has
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return !server.Requests().empty(); }));
    bool keySent = false;
    // More than one request may have come in by now, so it is enough that one of them carried the
    // key under the header name Token.
    for (const Network::RecordedRequest& request : server.Requests())
    {
        for (const std::string& value : request.Values("Token"))
        {
            keySent = keySent || value == key;
        }
    }
    EXPECT_TRUE(keySent);

    // Destroying answers "closing"; the drain waits for the shutdown.
    ASSERT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    ASSERT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    runtime = {};
    // Taken after the drain, so that messages written during the shutdown are part of the text.
    const std::string standardError = captured.Take();

    const std::filesystem::path store =
        DataRoot() / "Orvex" / "Integrations" / "data-sources-by-collection.oxintegrations";
    ASSERT_TRUE(std::filesystem::exists(store)) << "the store file is written at shutdown";
    // The scan reads what the files hold: the key's name is in the store file and the
    // collection's name in the workspace database.
    EXPECT_EQ(FilesHolding(DataRoot(), "Token"), std::vector<std::string>{store.string()});
    EXPECT_FALSE(FilesHolding(database.Folder(), "Show").empty());
    EXPECT_EQ(FilesHolding(DataRoot(), key), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(database.Folder(), key), std::vector<std::string>{});
    EXPECT_EQ(standardError.find(key), std::string::npos);
}

} // namespace
