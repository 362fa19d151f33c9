/*
 * Checks how an integrations session selects rows and refreshes data sources, using a real store
 * file in a temporary folder and a clock moved by hand. A test writes store lines with Start,
 * refreshes where it needs loaded rows, then compares the returned status with the session's
 * snapshot and, for saves, with the file on disk. Start has to come first, because it both writes
 * the store and loads it.
 */
#include "integrations_session_fixture.h"
#include "integrations_test_support.h"
#include "runtime/integrations/IntegrationsSession.h"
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

class DataSourceRefresh : public ::testing::Test
{
protected:
    // The body runs after the members, session included, are built. The variable is therefore set
    // before Start asks for the store path, but not yet while the session is constructed.
    DataSourceRefresh() { environment.Set("XDG_DATA_HOME", dataRoot.Path().string()); }

    // A running session without its threads over a store file of `lines`.
    void Start(const std::string& lines)
    {
        const std::filesystem::path path = session.StorePath();
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before LoadStore reads it.
        std::ofstream(path, std::ios::binary) << "Orvex Integrations Data Sources v8\n" << lines;
        IntegrationsSessionTestAccess::LoadStore(session, std::make_shared<MemorySecretStore>());
    }
    // Line("a", "show", f) begins with the tab-separated fields D, a, show, a, 1, so the id fills
    // two of them. Nothing is escaped: a tab or line break in an argument would shift the fields.
    std::string Line(const std::string& id, const std::string& collection, const std::filesystem::path& file) const
    {
        return "D\t" + id + "\t" + collection + "\t" + id + "\t1\t" + file.string() +
               "\t5\t0\t1\t0\t0\t\t\t0\t0\t1\t9\t1\n";
    }
    std::string StoreText() const
    {
        std::ifstream stream(session.StorePath(), std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // The id is compared exactly, so pass it as stored. A missing source is a non-fatal failure,
    // and the caller goes on with a default snapshot.
    DataSourceSnapshot Source(const std::wstring& id, const std::wstring& collection = L"show") const
    {
        for (const DataSourceSnapshot& source : session.Snapshot(collection, ~std::uint64_t{0}).dataSources)
        {
            if (source.definition.id == id)
            {
                return source;
            }
        }
        ADD_FAILURE() << "missing source";
        return {};
    }

    VirtualClock clock;
    TemporaryFolder dataRoot;
    TemporaryFolder files;
    ScopedEnvironment environment;
    IntegrationsSession session;
};

TEST_F(DataSourceRefresh, RowSelectionRefusesBadArgumentsAndRowsOutsideTheTable)
{
    Start(Line("three", "show", WriteFile(files, "three.csv", "N\n1\n2\n3\n")));
    ASSERT_TRUE(session.RefreshDataSource(L"three").Succeeded());
    // The file has three data rows, so 0 to 2 are valid and 3 is the first one outside. Row -2 is
    // refused, whereas -1 is the value that clears a selection. An unknown id and a known id in
    // the wrong collection share a code but differ in key.
    const struct
    {
        const wchar_t* id;
        std::int32_t row;
        const wchar_t* collection;
        IntegrationStatusCode code;
        const wchar_t* key;
    } cases[] = {
        {L" ", 0, L"", IntegrationStatusCode::InvalidArgument, L"native.34a8bd12d371414f"},
        {L"three", -2, L"", IntegrationStatusCode::InvalidArgument, L"native.d78b5b15ca942e2e"},
        {L"nope", 0, L"", IntegrationStatusCode::NotFound, L"native.IntegrationsSession.e810d18f5231"},
        {L"three", 0, L"other", IntegrationStatusCode::NotFound,
         L"dataSources.collection.sourceUnavailable.IntegrationsSession.SelectDataSourceRow"},
        {L"three", 3, L"", IntegrationStatusCode::InvalidArgument, L"native.38be15f7647ada1e"},
    };
    for (const auto& c : cases)
    {
        const IntegrationStatus status = session.SelectDataSourceRow(c.id, c.row, c.collection);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.localizationKey, c.key);
    }
    EXPECT_EQ(Source(L"three").selectedRow, -1);
}

TEST_F(DataSourceRefresh, SelectingARowSavesItAndRestartsTheAdvance)
{
    Start(Line("three", "show", WriteFile(files, "three.csv", "N\n1\n2\n3\n")));
    ASSERT_TRUE(session.RefreshDataSource(L"three").Succeeded());
    // Moves time between refresh and selection. A deadline counted from a refresh at t would be t
    // + 9; the one expected below is t + 13.
    clock.AdvanceSeconds(4);
    const IntegrationStatus selected = session.SelectDataSourceRow(L"THREE", 2, L"show");
    EXPECT_EQ(selected.message, L"Data-source row selected.");
    EXPECT_EQ(Source(L"three").selectedRow, 2);
    EXPECT_EQ(Source(L"three").nextRowAdvanceAt, clock.NowSeconds() + 9);
    // Start writes no line that ends in a tab and 2, so a match proves that the selection was
    // saved.
    EXPECT_NE(StoreText().find("\t2\n"), std::string::npos) << StoreText();

    // With the file gone, a save would show up as the file coming back.
    std::filesystem::remove(session.StorePath());
    const std::uint64_t revision = session.Revision();
    EXPECT_EQ(session.SelectDataSourceRow(L"three", 2).message, L"Data-source row selection unchanged.");
    EXPECT_EQ(session.Revision(), revision);
    EXPECT_FALSE(std::filesystem::exists(session.StorePath())) << "an unchanged selection saves nothing";

    EXPECT_EQ(session.SelectDataSourceRow(L"three", -1).message, L"Data-source row selection cleared.");
    EXPECT_EQ(Source(L"three").selectedRow, -1);
}

TEST_F(DataSourceRefresh, ASelectionTheStoreRefusesIsUndone)
{
    Start(Line("three", "show", WriteFile(files, "three.csv", "N\n1\n2\n3\n")));
    ASSERT_TRUE(session.RefreshDataSource(L"three").Succeeded());
    // A folder where the store file should be makes the final move fail.
    std::filesystem::remove(session.StorePath());
    // The file was removed first because a directory cannot be created where a file stands. The
    // subfolder also keeps the blocking directory from being empty.
    std::filesystem::create_directories(session.StorePath() / "blocked");
    // Taken after the refresh, so that the comparisons below cover just what the refused selection
    // did.
    const DataSourceSnapshot before = Source(L"three");
    const IntegrationStatus status = session.SelectDataSourceRow(L"three", 1);
    EXPECT_EQ(status.code, IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(status.message, L"Could not save data-source settings.");
    EXPECT_EQ(Source(L"three").selectedRow, before.selectedRow);
    EXPECT_EQ(Source(L"three").revision, before.revision);
    EXPECT_EQ(Source(L"three").nextRowAdvanceAt, before.nextRowAdvanceAt);
}

TEST_F(DataSourceRefresh, RefreshAllTakesOneCollectionAndReportsTheLastFailure)
{
    const auto good = WriteFile(files, "good.csv", "N\n1\n");
    Start(Line("a", "show", good) + Line("b", "show", files.Path() / "absent.csv") + Line("c", "other", good));
    const IntegrationStatus status = session.RefreshAll(L"show");
    EXPECT_TRUE(status.Failed());
    EXPECT_EQ(Source(L"a").state, DataSourceState::Refreshed);
    EXPECT_EQ(Source(L"b").state, DataSourceState::RefreshFailed);
    EXPECT_EQ(Source(L"b").statusMessage, status.message);
    EXPECT_EQ(Source(L"c", L"other").state, DataSourceState::Ready) << "another collection is not refreshed";

    const IntegrationStatus other = session.RefreshAll(L"other");
    EXPECT_TRUE(other.Succeeded());
    EXPECT_EQ(other.message, L"All data sources refreshed.");
    EXPECT_EQ(Source(L"c", L"other").state, DataSourceState::Refreshed);
    // The file of b is still absent, so this success shows that an empty name does not refresh b's
    // collection.
    EXPECT_EQ(session.RefreshAll(L"").message, L"All data sources refreshed.");
}

} // namespace
} // namespace Orvex::Tests::Integrations
