/*
 * Runs the secret store against a database and a key file that live in a temporary folder. A test
 * seals a value through the store, then looks at the outcome from three sides: through the store's
 * own reveal calls, through the session's raw rows, and through SQL on the same connection.
 * Several tests also write rows past the store, or seal blobs directly, to build states the store
 * would not produce itself. The store and the tests share one open session, so a change made by
 * either is seen at once by the other. Output strings often start as "stale" to prove that a
 * failing call clears them.
 */
#include "runtime/core/persistence/ProtectedSecretStore.h"

#include "foundation/security/MasterKeyStore.h"
#include "foundation/security/SecretProtection.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"
#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
namespace KeyStore = Orvex::Platform::SecretProtection::KeyStore;
namespace Protection = Orvex::Platform::SecretProtection;

// Plain ASCII without quotes, which Ids() relies on when it narrows a purpose and places it in SQL
// text.
constexpr std::wstring_view kTwitch = L"output.streaming.twitch-access-token";

// Gives each test its own folder, database and key file. The members are destroyed in reverse
// order, so the store goes before the session it was built on, and the folder goes last, after the
// session that has files in it.
class ProtectedSecretStoreTest : public testing::Test
{
protected:
    // The order matters: the data folder must be redirected and the key store limited to files
    // before the path is resolved and the database opened, or the test would reach for the user's
    // real data and keys. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", folder.Path().string());
        KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::FileOnly);
        std::filesystem::path path;
        ASSERT_TRUE(PersistenceSession::ResolveDevelopmentMasterDatabasePath(path).Succeeded());
        ASSERT_TRUE(session.Open(path).Succeeded());
    }
    // The selection is set through a free function and outlives the fixture, so it is put back for
    // other tests in the same process.
    void TearDown() override { KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::Automatic); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // load the caller still gets a row, so tests that index into its blob check the size first or
    // rely on a row they stored.
    PersistedSecretRow Row(const std::wstring& id)
    {
        PersistedSecretRow row;
        EXPECT_TRUE(session.LoadSecret(id, row).Succeeded());
        return row;
    }

    // Asks the table directly, so a row count does not depend on the store under test. The sort by
    // id gives a fixed order for comparisons with more than one row.
    std::vector<std::string> Ids(std::wstring_view purpose)
    {
        std::string narrow(purpose.begin(), purpose.end());
        return QueryRows(session.Connection(),
                         "SELECT secret_id FROM core_secrets WHERE purpose = '" + narrow + "' ORDER BY secret_id;");
    }

    // A failed ASSERT leaves only this helper, not the calling test; the SQL text is printed to
    // make such a failure readable.
    void Sql(const std::string& sql) { ASSERT_TRUE(session.Connection().Execute(sql.c_str()).Succeeded()) << sql; }

    // Cuts each wide character down to one char, which is right only for ASCII such as the
    // generated ids.
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    PersistenceSession session;
    // Must stay below the session, since members are initialized in the order of their
    // declaration.
    ProtectedSecretStore store{session};
};

// Uses the shortest value that may be stored, so the size of the blob shows the fixed cost of
// sealing: one byte of text becomes 69 bytes.
TEST_F(ProtectedSecretStoreTest, AOneCharacterSecretGetsARandomIdAndASealedBlob)
{
    std::wstring id = L"stale";
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"x", id).Succeeded());
    // The whole id must match: "sec_" and 32 lowercase hex digits, 36 characters in total.
    EXPECT_TRUE(std::regex_match(id, std::wregex(L"sec_[0-9a-f]{32}"))) << Narrow(id);

    const PersistedSecretRow row = Row(id);
    EXPECT_EQ(row.purpose, kTwitch);
    // An ASSERT, because the next line reads four bytes from the blob and must not do so if it is
    // empty.
    ASSERT_EQ(row.protectedBlob.size(), 69u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.protectedBlob.data()), 4), "OXSM");

    std::wstring value;
    ASSERT_TRUE(store.RevealSecret(id, kTwitch, value).Succeeded());
    EXPECT_EQ(value, L"x");
}

TEST_F(ProtectedSecretStoreTest, NoStoredPlaintextReachesAnyFile)
{
    // ASCII, non-ASCII and astral text, each kept through a store, a replace and a
    // prepared blob the caller stores itself.
    const std::vector<std::wstring> values = {L"live_123456789_AbCdEfGhIjKl", L"Schl\u00fcssel-\u00e9t\u00e9-2026",
                                              L"token-\U0001F511-refresh-0042"};
    std::wstring id;
    ASSERT_TRUE(store.StoreSecret(kTwitch, values[0], id).Succeeded());
    // The Twitch row survives this, since a replace removes only rows of its own purpose. The
    // variable id is reused, so from here on it names the newest secret only.
    ASSERT_TRUE(store.ReplaceSecretForPurpose(L"Orvex.Api.YouTube", values[1], id).Succeeded());
    std::vector<std::byte> blob;
    // Preparing writes no row. The blob is bound to the returned id and the purpose, so the caller
    // has to store it under exactly these two, or the reveal below would fail.
    ASSERT_TRUE(store.PrepareSecret(L"Orvex.Api.Giphy", values[2], id, blob).Succeeded());
    ASSERT_TRUE(session.StoreSecret(id, L"Orvex.Api.Giphy", blob).Succeeded());

    std::wstring revealed;
    ASSERT_TRUE(store.RevealSecret(id, L"Orvex.Api.Giphy", revealed).Succeeded());
    EXPECT_EQ(revealed, values[2]);

    std::vector<std::string> plaintexts;
    // The search needs the UTF-8 form because that is what the store seals; the wide form would
    // never match the bytes of a leak.
    for (const std::wstring& value : values)
    {
        std::string utf8;
        ASSERT_TRUE(Text::TryWideToUtf8(value, utf8));
        plaintexts.push_back(utf8);
    }
    std::vector<std::string> seen;
    // The session stays open during the scan on purpose: SQLite may fold the write-ahead log into
    // the database and remove it when the last connection closes, and the log is one of the files
    // to search.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        seen.push_back(entry.path().filename().string());
        const std::vector<char> bytes = ReadBytes(entry.path());
        for (const std::string& clear : plaintexts)
        {
            // The search returns the end iterator when nothing was found, so equality means the
            // text is absent.
            EXPECT_EQ(std::search(bytes.begin(), bytes.end(), clear.begin(), clear.end()), bytes.end())
                << clear << " in " << entry.path();
        }
    }
    // The database, its write-ahead log and the key file were all looked at.
    EXPECT_THAT(seen, testing::Contains(testing::EndsWith(".db")));
    EXPECT_THAT(seen, testing::Contains(testing::EndsWith(".db-wal")));
    EXPECT_THAT(seen, testing::Contains("UserDataKey.v1"));
}

// Storing never merges equal values: the same token gives two ids and two different blobs. Which
// row counts as the latest is then decided by the update time, and by the larger id when the times
// are equal.
TEST_F(ProtectedSecretStoreTest, StoringAValueTwiceGivesTwoRowsAndTheNewestIsRevealed)
{
    std::wstring first;
    std::wstring second;
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"same-token", first).Succeeded());
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"same-token", second).Succeeded());
    EXPECT_NE(first, second);
    EXPECT_NE(Row(first).protectedBlob, Row(second).protectedBlob);
    EXPECT_EQ(Ids(kTwitch).size(), 2u);

    struct Case
    {
        const char* name;
        const char* firstUtc;
        const char* secondUtc;
        bool firstExpected; // otherwise the second
    };
    // The ids are random, so which one is larger is known only at run time. Both have the same
    // length and lowercase digits, so the comparison here agrees with a text comparison in SQL.
    const bool firstIsLarger = first > second;
    const Case cases[] = {
        {"first updated later", "2026-01-02T00:00:00.000Z", "2026-01-01T00:00:00.000Z", true},
        {"second updated later", "2026-01-01T00:00:00.000Z", "2026-01-02T00:00:00.000Z", false},
        {"same time: the larger id", "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z", firstIsLarger},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The times are written by SQL because two stores in a row could land on the same or an
        // unpredictable time. They are fixed-width text, so text order is time order: 2026-01-02
        // beats 2026-01-01 and the first row wins in the first case.
        Sql("UPDATE core_secrets SET updated_utc = '" + std::string(c.firstUtc) + "' WHERE secret_id = '" +
            Narrow(first) + "';");
        Sql("UPDATE core_secrets SET updated_utc = '" + std::string(c.secondUtc) + "' WHERE secret_id = '" +
            Narrow(second) + "';");
        std::wstring value;
        std::wstring id;
        ASSERT_TRUE(store.RevealLatestSecretForPurpose(kTwitch, value, id).Succeeded());
        // The id is the telling check, since both rows hold the same value.
        EXPECT_EQ(id, c.firstExpected ? first : second);
        EXPECT_EQ(value, L"same-token");
    }
}

// Separates two kinds of refusal that share one error code. A purpose that differs from the row's
// gives the general message with a key; a blob that does not belong to its row's id and purpose,
// or was altered, gives the unlock message without a key.
TEST_F(ProtectedSecretStoreTest, RevealsThatDoNotMatchTheirRowUnsealNothing)
{
    std::wstring id;
    std::wstring other;
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"token-one", id).Succeeded());
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"token-two", other).Succeeded());
    // Has the form of a generated id but no row until the third case stores one under it.
    const std::wstring copiedId = L"sec_00000000000000000000000000000001";

    struct Case
    {
        const char* name;
        // Runs inside the loop, not while the table is built, because the cases change the same
        // rows one after another. The row of id must stay intact until the last case, as the
        // earlier ones copy its blob.
        std::function<void()> arrange;
        std::wstring id;
        std::wstring purpose;
        std::wstring message;
        std::wstring key;
    };
    const std::wstring unlock = L"The secret could not be unlocked on this device.";
    const std::wstring generic = L"The secure action could not be completed.";
    const Case cases[] = {
        {"another purpose", [] {}, id, L"output.streaming.youtube-access-token", generic, L"native.0ce48fec4f604e49"},
        {"purpose differing in case", [] {}, id, L"Output.streaming.twitch-access-token", generic,
         L"native.0ce48fec4f604e49"},
        {"blob copied into a row of another id",
         [&] { ASSERT_TRUE(session.StoreSecret(copiedId, kTwitch, Row(id).protectedBlob).Succeeded()); }, copiedId,
         std::wstring(kTwitch), unlock, L""},
        {"blob of another row of the same purpose",
         [&] { ASSERT_TRUE(session.StoreSecret(other, kTwitch, Row(id).protectedBlob).Succeeded()); }, other,
         std::wstring(kTwitch), unlock, L""},
        {"blob moved under another purpose",
         [&] { ASSERT_TRUE(session.StoreSecret(other, L"output.srt.passphrase", Row(id).protectedBlob).Succeeded()); },
         other, L"output.srt.passphrase", unlock, L""},
        {"flipped bit",
         [&]
         {
             PersistedSecretRow row = Row(id);
             // Byte 30 lies behind the four-byte OXSM mark, so the blob still looks sealed and
             // only the opening itself can notice the changed bit.
             row.protectedBlob[30] ^= std::byte{0x01};
             ASSERT_TRUE(session.StoreSecret(id, kTwitch, row.protectedBlob).Succeeded());
         },
         id, std::wstring(kTwitch), unlock, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.arrange();
        // A caller that ignores the error must not go on with an old value, so the output has to
        // be emptied.
        std::wstring value = L"stale";
        const CoreResult failed = store.RevealSecret(c.id, c.purpose, value);
        EXPECT_EQ(failed.code, CoreErrorCode::SecurityFailed);
        EXPECT_EQ(failed.message, c.message);
        EXPECT_EQ(failed.messageKey, c.key);
        EXPECT_EQ(value, L"");
    }
}

// Each refused call must clear its output, leave the prepared blob empty and change no row.
TEST_F(ProtectedSecretStoreTest, BadArgumentsAndMissingRowsAreRefusedWithTheirKeys)
{
    std::wstring id;
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"token", id).Succeeded());
    struct Case
    {
        const char* name;
        // The output is whichever string the call hands out: the id for store, prepare, replace
        // and latest, the text for a reveal by id.
        std::function<CoreResult(std::wstring& output)> run;
        CoreErrorCode code;
        std::wstring key;
    };
    std::vector<std::byte> blob;
    std::wstring value;
    // 0xD800 is half of a UTF-16 pair and 0x110000 is one above the last code point 0x10FFFF, so
    // neither has a UTF-8 form. Both count as bad arguments, like empty text. The second needs a
    // wchar_t wider than 16 bits.
    const Case cases[] = {
        {"store without purpose", [&](std::wstring& out) { return store.StoreSecret(L"", L"v", out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"store of an empty value", [&](std::wstring& out) { return store.StoreSecret(kTwitch, L"", out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"lone surrogate", [&](std::wstring& out) { return store.StoreSecret(kTwitch, std::wstring(1, 0xD800), out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"beyond the last code point",
         [&](std::wstring& out) { return store.PrepareSecret(kTwitch, std::wstring(1, 0x110000), out, blob); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"replace of an empty value",
         [&](std::wstring& out) { return store.ReplaceSecretForPurpose(kTwitch, L"", out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"reveal without id", [&](std::wstring& out) { return store.RevealSecret(L"", kTwitch, out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"reveal without purpose", [&](std::wstring& out) { return store.RevealSecret(id, L"", out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"latest without purpose",
         [&](std::wstring& out) { return store.RevealLatestSecretForPurpose(L"", value, out); },
         CoreErrorCode::InvalidArgument, L"native.257c98dc86fe44ca"},
        {"unknown id",
         [&](std::wstring& out) { return store.RevealSecret(L"sec_ffffffffffffffffffffffffffffffff", kTwitch, out); },
         CoreErrorCode::NotFound, L"native.be51e069e257eb16"},
        {"latest of a purpose without rows",
         [&](std::wstring& out) { return store.RevealLatestSecretForPurpose(L"Orvex.Api.Giphy", value, out); },
         CoreErrorCode::NotFound, L"native.be51e069e257eb16"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::wstring output = L"stale";
        const CoreResult failed = c.run(output);
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(failed.messageKey, c.key);
        EXPECT_EQ(output, L"");
        EXPECT_TRUE(blob.empty());
    }
    // Only the row stored at the start is left. This also shows that the replace with an empty
    // value was refused before it deleted anything.
    EXPECT_THAT(Ids(kTwitch), testing::ElementsAre(Narrow(id)));
}

// Seals with a context written out by hand and opens through the store, then does the reverse. The
// literal is used instead of ProtectionContext so that a change in that function fails here.
TEST_F(ProtectedSecretStoreTest, StoredBlobsAreBoundToTheVersionedContextOfPurposeAndId)
{
    // Secrets already in a database open only while the context text stays the same.
    const std::wstring id = L"sec_00112233445566778899aabbccddeeff";
    // The last two bytes are the UTF-8 form of é, so these 13 bytes come back as 12 wide
    // characters.
    const std::string plain = "stream-key-\xC3\xA9";
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(plain.data()),
                                       reinterpret_cast<const std::byte*>(plain.data()) + plain.size());
    std::vector<std::byte> blob;
    ASSERT_TRUE(
        Protection::Protect(bytes, L"Orvex.Secret.v1\noutput.streaming.twitch-access-token\n" + id, blob).succeeded);
    ASSERT_TRUE(session.StoreSecret(id, kTwitch, blob).Succeeded());
    std::wstring value;
    ASSERT_TRUE(store.RevealSecret(id, kTwitch, value).Succeeded());
    EXPECT_EQ(value, L"stream-key-\u00e9");

    std::wstring storedId;
    std::vector<std::byte> prepared;
    ASSERT_TRUE(store.PrepareSecret(kTwitch, L"x", storedId, prepared).Succeeded());
    std::vector<std::byte> opened;
    ASSERT_TRUE(
        Protection::Unprotect(prepared, L"Orvex.Secret.v1\noutput.streaming.twitch-access-token\n" + storedId, opened)
            .succeeded);
    EXPECT_EQ(opened, std::vector<std::byte>{std::byte{'x'}});
    // The purpose alone must not open the blob; the version prefix and the id are part of the
    // context too.
    EXPECT_FALSE(Protection::Unprotect(prepared, kTwitch, opened).succeeded);
    // Prepared, not stored.
    EXPECT_THAT(Ids(kTwitch), testing::ElementsAre(Narrow(id)));
}

// The blob is sealed with the right context, so opening it succeeds and only the decoding fails.
// That is why the code is InvalidData and not SecurityFailed.
TEST_F(ProtectedSecretStoreTest, UnsealedBytesThatAreNotUtf8AreInvalidData)
{
    const std::wstring id = L"sec_0123456789abcdef0123456789abcdef";
    // 0xC3 opens a two-byte sequence whose second byte must lie in 0x80 to 0xBF, and 0x28 does
    // not.
    const std::vector<std::byte> invalid = {std::byte{0xC3}, std::byte{0x28}};
    std::vector<std::byte> blob;
    ASSERT_TRUE(Protection::Protect(invalid, ProtectedSecretStore::ProtectionContext(id, kTwitch), blob).succeeded);
    ASSERT_TRUE(session.StoreSecret(id, kTwitch, blob).Succeeded());
    std::wstring value = L"stale";
    EXPECT_EQ(store.RevealSecret(id, kTwitch, value).code, CoreErrorCode::InvalidData);
    EXPECT_EQ(value, L"");
}

// Starts with two rows of the purpose, so that a replace which dropped only the latest one would
// be caught.
TEST_F(ProtectedSecretStoreTest, ReplacingLeavesOnlyTheNewRowOfThePurpose)
{
    std::wstring first;
    std::wstring second;
    std::wstring unrelated;
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"one", first).Succeeded());
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"two", second).Succeeded());
    ASSERT_TRUE(store.StoreSecret(L"Orvex.Api.YouTube", L"key", unrelated).Succeeded());
    std::wstring replaced;
    ASSERT_TRUE(store.ReplaceSecretForPurpose(kTwitch, L"three", replaced).Succeeded());
    EXPECT_THAT(Ids(kTwitch), testing::ElementsAre(Narrow(replaced)));
    EXPECT_THAT(Ids(L"Orvex.Api.YouTube"), testing::ElementsAre(Narrow(unrelated)));
    std::wstring value;
    std::wstring id;
    ASSERT_TRUE(store.RevealLatestSecretForPurpose(kTwitch, value, id).Succeeded());
    EXPECT_EQ(value, L"three");
    EXPECT_EQ(id, replaced);
}

TEST_F(ProtectedSecretStoreTest, AFailedCleanUpOfAReplaceDropsTheNewRowAndKeepsTheOld)
{
    std::wstring old;
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"one", old).Succeeded());
    // The trigger blocks the deletion of the old row only, so the new row can still be taken back.
    // Being temporary, it belongs to this connection and does not stay in the database file.
    Sql("CREATE TEMP TRIGGER keep_old BEFORE DELETE ON core_secrets WHEN OLD.secret_id = '" + Narrow(old) +
        "' BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    std::wstring replaced = L"stale";
    EXPECT_TRUE(store.ReplaceSecretForPurpose(kTwitch, L"two", replaced).Failed());
    EXPECT_EQ(replaced, L"");
    EXPECT_THAT(Ids(kTwitch), testing::ElementsAre(Narrow(old)));
}

// Deletes one row by id, then the rest by purpose. A purpose without rows already is in the wanted
// state, so deleting it succeeds.
TEST_F(ProtectedSecretStoreTest, DeletingRemovesRowsAndAnEmptyPurposeIsNoFailure)
{
    std::wstring first;
    std::wstring second;
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"one", first).Succeeded());
    ASSERT_TRUE(store.StoreSecret(kTwitch, L"two", second).Succeeded());
    ASSERT_TRUE(store.DeleteSecret(first).Succeeded());
    EXPECT_THAT(Ids(kTwitch), testing::ElementsAre(Narrow(second)));
    ASSERT_TRUE(store.DeletePurpose(kTwitch).Succeeded());
    EXPECT_TRUE(Ids(kTwitch).empty());
    EXPECT_TRUE(store.DeletePurpose(L"Orvex.Api.Giphy").Succeeded());
}

TEST_F(ProtectedSecretStoreTest, AClosedDatabaseIsReportedAsNotOpenAndNothingIsHandedOut)
{
    session.Close();
    std::wstring id = L"stale";
    std::wstring value = L"stale";
    EXPECT_EQ(store.StoreSecret(kTwitch, L"token", id).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(id, L"");
    EXPECT_EQ(store.ReplaceSecretForPurpose(kTwitch, L"token", id).code, CoreErrorCode::NotOpen);
    // No such row exists, yet the answer is NotOpen and not NotFound: the closed database is
    // reported first.
    EXPECT_EQ(store.RevealSecret(L"sec_a", kTwitch, value).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(store.RevealLatestSecretForPurpose(kTwitch, value, id).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(store.DeleteSecret(L"sec_a").code, CoreErrorCode::NotOpen);
    EXPECT_EQ(store.DeletePurpose(kTwitch).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(value, L"");
}

} // namespace
