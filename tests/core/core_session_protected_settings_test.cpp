/*
 * Exercises a core session's protected settings against a real database: the setting keeps only a
 * generated secret id, while the protected value is stored under that id and a purpose in
 * core_secrets. The fixture fixes the key store choice before it opens a seeded session, since the
 * session depends on it from then on. The tests then drive the session's own calls and compare the
 * reference held by the settings, the rows read by SQL and the revealed text. The common rule is
 * that secret and reference change together or not at all, and that a refused call leaves both as
 * they were.
 */
#include "tests/core/core_session_fixture.h"

#include "foundation/security/MasterKeyStore.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "tests/core/persistence_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;
namespace KeyStore = ::Orvex::Platform::SecretProtection::KeyStore;

// Setting keys and purposes are different name spaces. A key such as this one goes to Reference
// and yields a secret id; a purpose such as kYouTubePurpose or kAccountToken goes to SecretIds and
// Revealed and selects the rows themselves.
constexpr wchar_t kGiphy[] = L"api.giphyKeySecretId";
constexpr wchar_t kYouTube[] = L"api.youtubeKeySecretId";
constexpr wchar_t kYouTubePurpose[] = L"Orvex.Api.YouTube";
constexpr wchar_t kAccountToken[] = L"broadcast.account.youtube.access-token";

// Cuts each wide character to one char, which keeps the value only for ASCII. The ids and purposes
// passed here are plain ASCII.
std::string Narrow(std::wstring_view text)
{
    return std::string(text.begin(), text.end());
}

class ProtectedSettingsTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        // Has to come before OpenSeeded, so that the master key is kept in a file from the first
        // use. The test that scans the files relies on this when it expects UserDataKey.v1 in the
        // test directory.
        KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::FileOnly);
        OpenSeeded();
    }
    // The selection is made through a free function and not through the fixture object, so it
    // would carry over into later tests of the same process if it were not put back.
    void TearDown() override { KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::Automatic); }

    // The setting's reference as the settings session holds it.
    std::wstring Reference(const wchar_t* key)
    {
        // ASSERT macros need a function returning void, so this helper and Revealed use EXPECT: a
        // failure is recorded, and the caller still gets whatever text the value holds.
        SettingValue value;
        EXPECT_TRUE(Succeeds(core_->GetSettingValue(key, value)));
        EXPECT_EQ(value.kind, SettingValueKind::SecretReference);
        return value.textValue;
    }

    // Reads the table directly, so a row that no setting refers to is found as well. The purpose
    // is placed inside a quoted SQL literal and must not contain a single quote.
    std::vector<std::string> SecretIds(const wchar_t* purpose) const
    {
        return Rows("SELECT secret_id FROM core_secrets WHERE purpose = '" + Narrow(purpose) + "' ORDER BY secret_id;");
    }

    // Both arguments matter: an id that exists under another purpose is not revealed, as the
    // SecurityFailed check further down shows.
    std::wstring Revealed(const std::wstring& id, const wchar_t* purpose)
    {
        std::wstring value;
        EXPECT_TRUE(Succeeds(core_->RevealSecret(id, purpose, value)));
        return value;
    }

    // Points the committed setting at `id` as another writer of the database could.
    void CommitReference(const wchar_t* key, const std::wstring& id)
    {
        // Goes around SetApiKeys, so the setting can be made to name a secret of another purpose
        // or one without a row. A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(Succeeds(core_->Settings().ApplyAndCommit(
            core_->Persistence(), {SettingSnapshot{key, SettingValue::SecretReference(id)}})));
    }
};

TEST_F(ProtectedSettingsTest, AnInvalidApiKeyIsRefusedAndNothingIsStored)
{
    const std::wstring valid = L"AIzaSyD-valid_key~!";
    // A missing optional becomes a null pointer, which tells SetApiKeys to leave that key alone.
    // That differs from an empty string, which clears it.
    struct Case
    {
        const char* name;
        std::optional<std::wstring> giphy;
        std::optional<std::wstring> youtube;
        std::wstring key;
    };
    // The bad characters sit next to the allowed range: a space (0x20) is just below '!' (0x21),
    // and DEL (0x7F) is just above '~' (0x7E). Where a valid key is paired with a bad one, the
    // valid one must not be stored either, and the message has to name the bad one.
    const Case cases[] = {
        {"GIPHY key with a space, YouTube valid", L"abc def", valid, L"native.ApiSettings.InvalidGiphyKey"},
        {"GIPHY key with a line break", L"abc\n", std::nullopt, L"native.ApiSettings.InvalidGiphyKey"},
        {"YouTube key with a tab", std::nullopt, L"abc\tdef", L"native.ApiSettings.InvalidYouTubeKey"},
        {"YouTube key with DEL", valid, L"abc\x7F", L"native.ApiSettings.InvalidYouTubeKey"},
        {"YouTube key with a non-ASCII letter", std::nullopt, L"cl\u00e9", L"native.ApiSettings.InvalidYouTubeKey"},
        {"YouTube key over 4096 characters", std::nullopt, std::wstring(4097, L'k'),
         L"native.ApiSettings.InvalidYouTubeKey"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(core_->SetApiKeys(c.giphy ? &*c.giphy : nullptr, c.youtube ? &*c.youtube : nullptr),
                              CoreErrorCode::InvalidArgument, c.key));
        // Looks at the whole table and not at one purpose, so a secret stored for the valid half
        // of a pair would show up. The cases share one session, so each starts from the empty
        // state the one before it left.
        EXPECT_TRUE(Rows("SELECT secret_id FROM core_secrets;").empty());
        EXPECT_EQ(Reference(kGiphy), L"");
        EXPECT_EQ(Reference(kYouTube), L"");
    }
    // The longest key and both ends of the allowed range pass.
    const std::wstring longest = L"!" + std::wstring(4094, L'k') + L"~";
    // 1 + 4094 + 1 gives 4096 characters, the largest accepted length; the 4097 in the table above
    // is the first one refused.
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &longest)));
    EXPECT_EQ(Revealed(Reference(kYouTube), kYouTubePurpose), longest);
}

TEST_F(ProtectedSettingsTest, AYouTubeKeyIsSetReplacedAndClearedWithItsSecret)
{
    // Clearing a key that names no secret stores and deletes nothing.
    const std::wstring nothing;
    // Both references are already empty here, so the clearing finds no old secret to delete and
    // must still succeed.
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(&nothing, &nothing)));
    EXPECT_TRUE(Rows("SELECT secret_id FROM core_secrets;").empty());

    const std::wstring first = L"AIzaFirstKey0001";
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &first)));
    const std::wstring firstId = Reference(kYouTube);
    // A fresh id is "sec_" followed by 32 lowercase hexadecimal digits. It is generated, so the
    // test can check its form but not its value.
    EXPECT_TRUE(std::regex_match(firstId, std::wregex(L"sec_[0-9a-f]{32}"))) << Narrow(firstId);
    EXPECT_THAT(SecretIds(kYouTubePurpose), testing::ElementsAre(Narrow(firstId)));
    EXPECT_EQ(Revealed(firstId, kYouTubePurpose), first);
    EXPECT_EQ(Reference(kGiphy), L"");

    const std::wstring second = L"AIzaSecondKey002";
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &second)));
    const std::wstring secondId = Reference(kYouTube);
    // A replacement gets a new id and does not overwrite the old row. The next check expects
    // exactly one row for the purpose, which proves that the first secret was deleted in the same
    // call.
    EXPECT_NE(secondId, firstId);
    EXPECT_THAT(SecretIds(kYouTubePurpose), testing::ElementsAre(Narrow(secondId)));
    EXPECT_EQ(Revealed(secondId, kYouTubePurpose), second);

    // The committed row survives a reopening.
    ASSERT_TRUE(Succeeds(core_->Close()));
    // A new session object has no settings in memory, so the reference compared below can only
    // come from the database file.
    core_ = MakeCore();
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_EQ(Reference(kYouTube), secondId);

    const std::wstring empty;
    // An empty text clears the key: the reference becomes empty and the secret's row goes with it,
    // so no row is left that nothing names.
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &empty)));
    EXPECT_EQ(Reference(kYouTube), L"");
    EXPECT_TRUE(SecretIds(kYouTubePurpose).empty());

    // Neither key given: nothing changes.
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, nullptr)));
    EXPECT_TRUE(Rows("SELECT secret_id FROM core_secrets;").empty());
}

TEST_F(ProtectedSettingsTest, ASecretOfAnotherOwnerThatTheSettingNamesStaysInPlace)
{
    std::wstring token;
    // Files the token under the account purpose and returns its id, which the YouTube setting is
    // then made to name. The setting thus refers to a secret it does not own.
    ASSERT_TRUE(Succeeds(core_->ReplaceSecretForPurpose(kAccountToken, L"ya29.account-token", token)));
    CommitReference(kYouTube, token);

    const std::wstring key = L"AIzaNewKey000001";
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &key)));
    // The old secret is deleted only if its purpose is the setting's own. Without that condition,
    // saving an API key would destroy the account token, which must stay both present and readable
    // here.
    EXPECT_THAT(SecretIds(kAccountToken), testing::ElementsAre(Narrow(token)));
    EXPECT_EQ(Revealed(token, kAccountToken), L"ya29.account-token");
    EXPECT_THAT(SecretIds(kYouTubePurpose), testing::ElementsAre(Narrow(Reference(kYouTube))));

    // A reference to a secret that is gone does not stand in the way of a new key.
    CommitReference(kGiphy, L"sec_0123456789abcdef0123456789abcdef");
    const std::wstring giphy = L"GiphyKey0001";
    // The id committed above is well formed but has no row. A missing old secret counts as nothing
    // to delete, so the call succeeds and the new key becomes readable.
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(&giphy, nullptr)));
    EXPECT_EQ(Revealed(Reference(kGiphy), L"Orvex.Api.Giphy"), giphy);
}

TEST_F(ProtectedSettingsTest, TheCommittedReferenceNotADraftNamesTheSecretToReplace)
{
    const std::wstring committedKey = L"AIzaCommitted001";
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &committedKey)));
    const std::wstring committedId = Reference(kYouTube);
    // A secret of the same purpose that only a draft names.
    std::wstring draftOnly;
    // Writes through the store itself, so the row exists under the YouTube purpose while the
    // committed setting still names committedId.
    ASSERT_TRUE(Succeeds(ProtectedSecretStore(core_->Persistence()).StoreSecret(kYouTubePurpose, L"draft", draftOnly)));
    // From here the draft and the committed value disagree. If SetApiKeys took the old id from the
    // draft, it would delete draftOnly and leave committedId behind as a row without a reference.
    ASSERT_TRUE(Succeeds(core_->Settings().SetDraftValue(kYouTube, SettingValue::SecretReference(draftOnly))));

    const std::wstring key = L"AIzaReplacing001";
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(nullptr, &key)));
    const std::wstring newId = Reference(kYouTube);
    // The draft's secret survives beside the new one, and committedId is gone. Generated ids have
    // no known order, so the expected list is sorted to match the ORDER BY in SecretIds.
    std::vector<std::string> expected = {Narrow(draftOnly), Narrow(newId)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SecretIds(kYouTubePurpose), expected);
    EXPECT_THAT(SecretIds(kYouTubePurpose), testing::Not(testing::Contains(Narrow(committedId))));
}

TEST_F(ProtectedSettingsTest, ChangesThatAreNoProtectedSettingAreRefusedBeforeAnythingIsWritten)
{
    const std::wstring value = L"s3cr3t-value";
    using Change = CoreSession::ProtectedSettingChange;
    struct Case
    {
        const char* name;
        std::vector<Change> changes;
        std::vector<SettingSnapshot> updates;
        CoreErrorCode code;
        std::wstring text;
    };
    const std::wstring invalid = L"native.d28c5d3e39f1557e";
    // In the case with two changes the valid GIPHY change stands first and the unknown key second,
    // so code that wrote while it checked would leave a GIPHY secret behind. The last case is
    // refused because the further update and the change would both set the reference of one key.
    const Case cases[] = {
        {"Boolean setting",
         {{L"shell.systemTray.minimizeWhenStarted", L"p", &value}},
         {},
         CoreErrorCode::InvalidArgument,
         invalid},
        {"unknown key", {{L"api.unknownSecretId", L"p", &value}}, {}, CoreErrorCode::InvalidArgument, invalid},
        {"no value pointer", {{kGiphy, L"Orvex.Api.Giphy", nullptr}}, {}, CoreErrorCode::InvalidArgument, invalid},
        {"empty purpose", {{kGiphy, L"", &value}}, {}, CoreErrorCode::InvalidArgument, invalid},
        {"API key under another purpose",
         {{kYouTube, L"Orvex.Api.Giphy", &value}},
         {},
         CoreErrorCode::InvalidArgument,
         L"native.ApiSettings.InvalidYouTubeKey"},
        {"a valid change after a refused one",
         {{kGiphy, L"Orvex.Api.Giphy", &value}, {L"api.unknownSecretId", L"p", &value}},
         {},
         CoreErrorCode::InvalidArgument,
         invalid},
        {"a further update naming the same key",
         {{kGiphy, L"Orvex.Api.Giphy", &value}},
         {SettingSnapshot{kGiphy, SettingValue::SecretReference(L"")}},
         CoreErrorCode::InvalidArgument,
         Generic(CoreErrorCode::InvalidArgument)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that the empty list below proves the call clears its output on a
        // refusal and does not merely leave it alone.
        std::vector<std::wstring> ids = {L"stale"};
        EXPECT_TRUE(FailsWith(core_->SetProtectedSettingValues(c.changes, c.updates, ids), c.code, c.text));
        EXPECT_TRUE(ids.empty());
        EXPECT_TRUE(Rows("SELECT secret_id FROM core_secrets;").empty());
        EXPECT_EQ(Reference(kGiphy), L"");
    }
}

TEST_F(ProtectedSettingsTest, SecretAndFurtherUpdatesCommitTogether)
{
    const std::wstring password = L"remote-password-1";
    constexpr wchar_t kPassword[] = L"automation.remote.websocket.passwordSecretId";
    constexpr wchar_t kPlain[] = L"shell.systemTray.minimizeWhenStarted";
    SettingValue before;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(kPlain, before)));
    // Takes the opposite of whatever the seeded value is, so the further update is a real change
    // and its arrival can be seen.
    const SettingValue flipped = SettingValue::Boolean(!before.booleanValue);

    std::wstring id;
    // The setting update travels with the secret in one call. The checks below expect the new
    // reference, the readable password and the flipped flag all to be in place after it.
    ASSERT_TRUE(Succeeds(core_->SetProtectedSettingValue(kPassword, L"automation.remote.password", password, id,
                                                         {SettingSnapshot{kPlain, flipped}})));
    EXPECT_EQ(Reference(kPassword), id);
    EXPECT_EQ(Revealed(id, L"automation.remote.password"), password);
    SettingValue after;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(kPlain, after)));
    EXPECT_TRUE(after.Equals(flipped));

    // A refused setting write takes the new secret and the deletion of the old back.
    RefuseWritesTo("core_settings");
    // Writes to core_settings now fail, while core_secrets is not blocked. A replacement that kept
    // its secret work apart from the setting write would therefore leave a trace in core_secrets.
    const std::wstring replacement = L"remote-password-2";
    std::wstring refusedId = L"stale";
    EXPECT_TRUE(
        core_->SetProtectedSettingValue(kPassword, L"automation.remote.password", replacement, refusedId).Failed());
    EXPECT_EQ(refusedId, L"");
    EXPECT_EQ(Reference(kPassword), id);
    // Exactly the old id remains: a second id would mean the new secret was kept, and an empty
    // list would mean the old one was lost.
    EXPECT_THAT(SecretIds(L"automation.remote.password"), testing::ElementsAre(Narrow(id)));
    EXPECT_EQ(Revealed(id, L"automation.remote.password"), password);
}

TEST_F(ProtectedSettingsTest, NoKeyOrSecretReachesAFileInTheClear)
{
    const std::wstring giphy = L"GiphyKeyInTheClear42";
    const std::wstring youtube = L"YouTubeKeyInTheClear42";
    ASSERT_TRUE(Succeeds(core_->SetApiKeys(&giphy, &youtube)));
    std::wstring id;
    ASSERT_TRUE(Succeeds(core_->ReplaceSecretForPurpose(L"integrations.store", L"IntegrationSecret42", id)));

    std::vector<std::string> files;
    // The session stays open during the scan, because SQLite normally removes the write-ahead log
    // when the last connection closes. Recent changes may still be in that log, so it has to be
    // searched too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        files.push_back(entry.path().filename().string());
        const std::vector<char> bytes = Tests::Persistence::ReadBytes(entry.path());
        for (const std::string clear : {"GiphyKeyInTheClear42", "YouTubeKeyInTheClear42", "IntegrationSecret42"})
        {
            // std::search returns the end of the range when nothing matches, so equality means
            // that the text does not occur in the file.
            EXPECT_EQ(std::search(bytes.begin(), bytes.end(), clear.begin(), clear.end()), bytes.end())
                << clear << " in " << entry.path();
        }
    }
    // Keeps the scan from passing on an empty or wrong directory: the database, its log and the
    // key file must have been among the files read. Further files are allowed.
    EXPECT_THAT(files, testing::IsSupersetOf({"core.db", "core.db-wal", "UserDataKey.v1"}));
}

TEST_F(ProtectedSettingsTest, TheSecretOperationsPassTheStoreResultsOn)
{
    std::wstring id;
    ASSERT_TRUE(Succeeds(core_->ReplaceSecretForPurpose(L"integrations.store", L"one", id)));
    std::wstring second;
    ASSERT_TRUE(Succeeds(core_->ReplaceSecretForPurpose(L"integrations.store", L"two", second)));
    EXPECT_THAT(SecretIds(L"integrations.store"), testing::ElementsAre(Narrow(second)));

    std::wstring value;
    std::wstring latest;
    ASSERT_TRUE(Succeeds(core_->RevealLatestSecretForPurpose(L"integrations.store", value, latest)));
    EXPECT_EQ(value, L"two");
    EXPECT_EQ(latest, second);
    // The id exists, but under another purpose, so the answer is SecurityFailed and not NotFound.
    // The output still held "two" from the call before and must come back empty.
    EXPECT_TRUE(FailsWith(core_->RevealSecret(second, L"integrations.other", value), CoreErrorCode::SecurityFailed,
                          Generic(CoreErrorCode::SecurityFailed)));
    EXPECT_EQ(value, L"");
    ASSERT_TRUE(Succeeds(core_->DeleteSecretPurpose(L"integrations.store")));
    EXPECT_TRUE(FailsWith(core_->RevealLatestSecretForPurpose(L"integrations.store", value, latest),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
}

TEST_F(ProtectedSettingsTest, BeforeOpeningNothingIsTouched)
{
    // SetUp has already opened the session, so closing it produces the state in which calls answer
    // NotOpen.
    ASSERT_TRUE(Succeeds(core_->Close()));
    // The single secret operations leave their outputs untouched when the session is not open, so
    // "kept" must survive. SetProtectedSettingValues differs: it empties its id list even then.
    std::wstring value = L"kept";
    std::wstring id = L"kept";
    const std::wstring key = L"AIzaKey";
    std::vector<std::wstring> ids = {L"stale"};
    EXPECT_TRUE(
        FailsWith(core_->RevealSecret(L"sec_a", L"p", value), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->RevealLatestSecretForPurpose(L"p", value, id), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->ReplaceSecretForPurpose(L"p", L"v", id), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
    EXPECT_TRUE(FailsWith(core_->DeleteSecretPurpose(L"p"), CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    EXPECT_EQ(value, L"kept");
    EXPECT_EQ(id, L"kept");
    // Even an empty list of changes is refused while closed. This call and SetApiKeys share a
    // message of their own in place of the generic NotOpen text.
    EXPECT_TRUE(
        FailsWith(core_->SetProtectedSettingValues({}, {}, ids), CoreErrorCode::NotOpen, L"native.e02e9a111709efd2"));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(FailsWith(core_->SetApiKeys(nullptr, &key), CoreErrorCode::NotOpen, L"native.e02e9a111709efd2"));
}

} // namespace
} // namespace Orvex::Native::Core
