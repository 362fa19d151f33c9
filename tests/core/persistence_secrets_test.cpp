/*
 * Drives the secret rows of PersistenceSession against a real SQLite file in a temporary folder.
 * Each fixture test starts with an open session and writes through StoreSecret. It then either
 * reads back through the load calls or looks straight into core_secrets with SQL. Raw UPDATE
 * statements overwrite updated_utc with fixed values, so rewrites and ordering by time can be
 * checked without waiting for the clock. The last test closes the session first, to show which
 * error wins when both the argument and the session are bad.
 */
#include "runtime/core/persistence/PersistenceSession.h"

#include "tests/core/persistence_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;

// Copies the characters one by one without a terminator, so "one" becomes exactly three bytes.
std::vector<std::byte> Bytes(std::string_view text)
{
    std::vector<std::byte> bytes;
    for (const char c : text)
    {
        bytes.push_back(static_cast<std::byte>(c));
    }
    return bytes;
}

class PersistenceSecretRowsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded()); }

    // The id is pasted into the SQL text unescaped, so pass only plain ids without a quote
    // character.
    std::string UpdatedUtc(const char* id)
    {
        return QueryText(session.Connection(),
                         std::string("SELECT updated_utc FROM core_secrets WHERE secret_id = '") + id + "';");
    }

    // Members are destroyed in reverse order, so the session goes before the folder that holds its
    // file. Keep this order.
    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(PersistenceSecretRowsTest, StoringTheSameBytesAgainChangesNothing)
{
    ASSERT_TRUE(session.StoreSecret(L"sec_a", L"output.rtmp", Bytes("one")).Succeeded());
    // 'old' can't come from the clock, so any later rewrite of the row shows up as a different
    // value.
    ASSERT_TRUE(session.Connection().Execute("UPDATE core_secrets SET updated_utc = 'old';").Succeeded());
    ASSERT_TRUE(session.StoreSecret(L"sec_a", L"output.rtmp", Bytes("one")).Succeeded());
    EXPECT_EQ(UpdatedUtc("sec_a"), "old");
    // Different bytes under the same id replace the blob and renew the time. The load below must
    // then return "two".
    ASSERT_TRUE(session.StoreSecret(L"sec_a", L"output.rtmp", Bytes("two")).Succeeded());
    EXPECT_NE(UpdatedUtc("sec_a"), "old");

    PersistedSecretRow row;
    ASSERT_TRUE(session.LoadSecret(L"sec_a", row).Succeeded());
    EXPECT_EQ(row.secretId, L"sec_a");
    EXPECT_EQ(row.purpose, L"output.rtmp");
    EXPECT_EQ(row.protectedBlob, Bytes("two"));
}

TEST_F(PersistenceSecretRowsTest, TheLatestSecretOfAPurposeWinsAndTiesGoToTheGreaterId)
{
    ASSERT_TRUE(session.StoreSecret(L"sec_b", L"p", Bytes("b")).Succeeded());
    ASSERT_TRUE(session.StoreSecret(L"sec_c", L"p", Bytes("c")).Succeeded());
    ASSERT_TRUE(session.StoreSecret(L"sec_z", L"other", Bytes("z")).Succeeded());
    // Gives all three rows the same time, so only the id can decide. sec_c beats sec_b, and sec_z,
    // though greater still, must not appear because its purpose is "other".
    ASSERT_TRUE(
        session.Connection().Execute("UPDATE core_secrets SET updated_utc = '2026-01-01T00:00:00.000Z';").Succeeded());
    PersistedSecretRow row;
    ASSERT_TRUE(session.LoadLatestSecretByPurpose(L"p", row).Succeeded());
    EXPECT_EQ(row.secretId, L"sec_c");
    // sec_b is now a month newer and wins despite its smaller id: time is compared first, the id
    // only on a tie.
    ASSERT_TRUE(
        session.Connection()
            .Execute("UPDATE core_secrets SET updated_utc = '2026-02-01T00:00:00.000Z' WHERE secret_id = 'sec_b';")
            .Succeeded());
    ASSERT_TRUE(session.LoadLatestSecretByPurpose(L"p", row).Succeeded());
    EXPECT_EQ(row.secretId, L"sec_b");

    // row still holds sec_b here, so the empty id below proves that a failed lookup clears the
    // output.
    const CoreResult none = session.LoadLatestSecretByPurpose(L"absent", row);
    EXPECT_EQ(none.code, CoreErrorCode::NotFound);
    EXPECT_TRUE(row.secretId.empty());
    EXPECT_EQ(session.LoadSecret(L"sec_missing", row).code, CoreErrorCode::NotFound);
}

TEST_F(PersistenceSecretRowsTest, DeletionsKeepWhatTheyAreToldToKeep)
{
    for (const wchar_t* id : {L"sec_1", L"sec_2", L"sec_3"})
    {
        ASSERT_TRUE(session.StoreSecret(id, L"output.srt.passphrase", Bytes("x")).Succeeded());
    }
    ASSERT_TRUE(session.StoreSecret(L"sec_9", L"output.rist.password", Bytes("x")).Succeeded());
    const std::vector<std::wstring> referenced{L"sec_2"};
    // The keep list works within one purpose: sec_1 and sec_3 go, sec_2 is listed and stays, and
    // sec_9 is untouched because it has another purpose.
    ASSERT_TRUE(session.DeleteUnreferencedSecretsByPurpose(L"output.srt.passphrase", referenced).Succeeded());
    const char* ids = "SELECT secret_id FROM core_secrets ORDER BY secret_id;";
    EXPECT_THAT(QueryRows(session.Connection(), ids), testing::ElementsAre("sec_2", "sec_9"));

    ASSERT_TRUE(session.StoreSecret(L"sec_4", L"output.srt.passphrase", Bytes("x")).Succeeded());
    // The second argument is the one id to keep, so sec_2 goes and sec_4 stays.
    ASSERT_TRUE(session.DeleteSecretsByPurpose(L"output.srt.passphrase", L"sec_4").Succeeded());
    EXPECT_THAT(QueryRows(session.Connection(), ids), testing::ElementsAre("sec_4", "sec_9"));
    // An empty id to keep means keep nothing, so the whole purpose is emptied.
    ASSERT_TRUE(session.DeleteSecretsByPurpose(L"output.srt.passphrase", L"").Succeeded());
    EXPECT_THAT(QueryRows(session.Connection(), ids), testing::ElementsAre("sec_9"));
    // Deleting an id that was never stored counts as success, unlike loading one.
    EXPECT_TRUE(session.DeleteSecret(L"sec_never").Succeeded());
    // An empty list likewise protects nothing, so the last row goes.
    ASSERT_TRUE(session.DeleteUnreferencedSecretsByPurpose(L"output.rist.password", {}).Succeeded());
    EXPECT_TRUE(QueryRows(session.Connection(), ids).empty());
}

TEST_F(PersistenceSecretRowsTest, ArgumentsAreCheckedBeforeTheDatabase)
{
    // With the session closed, a bad argument must still give InvalidArgument, and only a
    // well-formed call gets as far as NotOpen.
    session.Close();
    PersistedSecretRow row;
    EXPECT_EQ(session.StoreSecret(L"sec_a", L"p", {}).code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.StoreSecret(L"", L"p", Bytes("x")).code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.StoreSecret(L"sec_a", L"p", Bytes("x")).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.LoadSecret(L"", row).code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.LoadSecret(L"sec_a", row).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.LoadLatestSecretByPurpose(L"", row).code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.DeleteSecret(L"").code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.DeleteSecret(L"sec_a").code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.DeleteSecretsByPurpose(L"", L"").code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.DeleteSecretsByPurpose(L"p", L"").code, CoreErrorCode::NotOpen);
}

} // namespace
