/*
 * Drives output profile upserts, edits and deletes through an opened core session and checks what
 * becomes of the secret that goes with a profile. A call goes through the fixture's Upsert, which
 * leaves the resulting record in one shared member. The tests then compare that record with the
 * published snapshot, the rows in the database and, after closing, the raw bytes on disk. Undo
 * matters throughout, because a secret row has to outlive its profile for as long as a history
 * step can bring the profile back. The accounts are set up before the history is cleared, so undo
 * depths count from zero.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/OutputProfileEditRules.h"
#include "tests/core/support/N_OutputProfileBuilders.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Plain ASCII on purpose: Narrow and the disk search turn each wide character into one byte, so
// any other character would make the search look for the wrong bytes.
constexpr wchar_t kStreamKey[] = L"live_sk_4Xq9ZrT2bW";

// Starts from the broadcast builder and empties the provider and target address, so nothing of the
// broadcast stays behind when the kind changes. The SRT, recording and DeckLink profiles are built
// on top of it.
OutputProfileRecord NdiProfile(const wchar_t* id)
{
    OutputProfileRecord profile = Testing::BroadcastOutputProfile(id);
    profile.kind = static_cast<std::int32_t>(OutputProfileKind::Ndi);
    profile.name = L"Studio NDI";
    profile.destination_name = L"Studio NDI";
    profile.broadcast_provider_subtype.clear();
    profile.target_url.clear();
    return profile;
}

OutputProfileRecord SrtProfile(const wchar_t* id, const wchar_t* host)
{
    OutputProfileRecord profile = NdiProfile(id);
    profile.kind = static_cast<std::int32_t>(OutputProfileKind::Srt);
    profile.name = L"Contribution";
    profile.destination_name = L"Contribution";
    profile.srt_host = host;
    profile.srt_port = 9000;
    return profile;
}

// Leaves the provider and target empty, so a provider found in the stored record must have come
// from the account.
OutputProfileRecord AccountBroadcast(const wchar_t* id, const wchar_t* accountId)
{
    OutputProfileRecord profile = Testing::BroadcastOutputProfile(id);
    profile.broadcast_provider_subtype.clear();
    profile.target_url.clear();
    profile.broadcast_account_id = accountId;
    return profile;
}

// The workspace with an inactive second collection.
DomainSnapshot OutputWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    CollectionRecord other;
    other.id = L"col_other";
    other.name = L"Other";
    snapshot.collections.push_back(other);
    return snapshot;
}

// Opens a seeded core for each test and holds the results the tests share: the last stored record,
// the account ids by subtype and the number of observer calls.
class CoreOutputProfileTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded(OutputWorkspace());
        // Three connected accounts, stored as a sign-in stores them.
        for (const wchar_t* subtype : {L"XAccount", L"YouTubeAccount", L"InstagramAccount"})
        {
            BroadcastAccountRecord account;
            account.name = subtype;
            account.subtype = subtype;
            account.provider_account_id = std::wstring(L"platform-") + subtype;
            account.provider_refresh_token_secret_id = std::wstring(L"sec_refresh_") + subtype;
            BroadcastAccountRecord stored;
            // The workspace chooses the account id, so it is read from the returned record. A
            // failed assertion ends the set-up, and the map never gets an empty id for a subtype.
            ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
                return workspace.UpsertBroadcastAccountProviderState(account, stored);
            })));
            accounts_[subtype] = stored.id;
        }
        // Adding the accounts left undo steps of its own. Without this the tests that expect a
        // depth of 0 or 1 would count them too.
        core_->Workspace().ClearDomainMutationHistory();
        // Installed after the accounts are stored, so observed_ starts at 0 and counts just the
        // calls the test itself causes.
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    // Each call writes its result into stored_, so copy the record before the next call if it is
    // still needed. The supplied flag tells an empty secret meant as "clear it" from one that was
    // simply not given; the create flag limits the call to the active collection.
    CoreResult Upsert(const OutputProfileRecord& profile, std::wstring_view secret, bool supplied = false,
                      bool create = true)
    {
        return core_->UpsertOutputProfile(profile, secret, stored_, supplied, create);
    }

    // "secret id|purpose" of every stored secret, in id order.
    std::vector<std::string> SecretRows() const
    {
        return Rows("SELECT secret_id, purpose FROM core_secrets ORDER BY secret_id;");
    }

    // Cuts each wide character down to one char, which is lossless for ASCII ids and keys and
    // wrong for anything else.
    static std::string Narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

    // A failed reveal gives a marker text instead of an empty string, so it can't pass for a
    // secret that was stored empty.
    std::wstring Reveal(const std::wstring& id, const wchar_t* purpose)
    {
        std::wstring secret;
        ProtectedSecretStore store(core_->Persistence());
        const CoreResult result = store.RevealSecret(id, purpose, secret);
        return result.Succeeded() ? secret : L"<unrevealed>";
    }

    // The pointer leads into the snapshot that published_ keeps alive. The next call replaces that
    // snapshot, so read what you need before calling again, or copy the record.
    const OutputProfileRecord* Published(const wchar_t* id) const
    {
        published_ = core_->ReadPublishedDomain();
        return FindOutputProfileById(published_->snapshot, id);
    }

    // Every file below the temporary root (database, -wal, logs) as bytes.
    std::vector<std::string> EveryFile() const
    {
        std::vector<std::string> contents;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
        {
            if (entry.is_regular_file())
            {
                // Binary mode keeps the bytes as they are; a text mode translation could alter the
                // padded forms that are searched for.
                std::ifstream in(entry.path(), std::ios::binary);
                contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return contents;
    }

    // The secret in UTF-8, UTF-16 and UTF-32 (little-endian) nowhere on disk.
    void ExpectNowhereOnDisk(const std::string& secret) const
    {
        // The wide forms are made by zero padding: "ab" becomes a,0,b,0 in UTF-16 and
        // a,0,0,0,b,0,0,0 in UTF-32. That is right for ASCII secrets only.
        std::string utf16;
        std::string utf32;
        for (const char c : secret)
        {
            utf16 += std::string{c, '\0'};
            utf32 += std::string{c, '\0', '\0', '\0'};
        }
        for (const std::string& file : EveryFile())
        {
            for (const std::string& form : {secret, utf16, utf32})
            {
                EXPECT_EQ(file.find(form), std::string::npos) << secret;
            }
        }
    }

    // Output of the latest Upsert. Failed calls are expected to reset it to a default record,
    // which is why some tests first put a stale name into it.
    OutputProfileRecord stored_;
    std::map<std::wstring, std::wstring> accounts_;
    int observed_ = 0;
    // Mutable so that the const Published can swap the snapshot it holds.
    mutable std::shared_ptr<const CoreSession::PublishedDomainState> published_;
};

TEST_F(CoreOutputProfileTest, AStreamKeyIsSealedAndTheRecordKeepsOnlyItsId)
{
    ASSERT_TRUE(Succeeds(Upsert(Testing::BroadcastOutputProfile(L""), kStreamKey)));
    // The id is "sec_" and 32 lowercase hex digits, so it carries no part of the key's text.
    EXPECT_TRUE(std::regex_match(Narrow(stored_.secret_id), std::regex("sec_[0-9a-f]{32}")));
    EXPECT_EQ(SecretRows(), std::vector<std::string>{Narrow(stored_.secret_id) + "|output.streaming.stream-key"});
    EXPECT_EQ(Reveal(stored_.secret_id, kStreamingDestinationSecretPurpose), kStreamKey);
    ASSERT_NE(Published(stored_.id.c_str()), nullptr);
    EXPECT_EQ(Published(stored_.id.c_str())->secret_id, stored_.secret_id);
    EXPECT_EQ(Value("SELECT secret_id FROM core_output_profiles WHERE id = '" + Narrow(stored_.id) + "';"),
              Narrow(stored_.secret_id));
    // Committed by itself: saved, published and one undo step, but no observer call.
    EXPECT_EQ(observed_, 0);
    EXPECT_EQ(UndoDepth(), 1);

    // The same text again keeps the id and stores no second row.
    const OutputProfileRecord first = stored_;
    // The profile exists by now, so the create flag is off. The supplied flag is on, and still the
    // equal text must lead back to the same id.
    ASSERT_TRUE(Succeeds(Upsert(first, kStreamKey, true, false)));
    EXPECT_EQ(stored_.secret_id, first.secret_id);
    EXPECT_EQ(SecretRows().size(), 1u);

    // Another text makes a new secret; the old one stays while the history names it.
    ASSERT_TRUE(Succeeds(Upsert(first, L"live_sk_rotated", true, false)));
    EXPECT_NE(stored_.secret_id, first.secret_id);
    EXPECT_EQ(SecretRows().size(), 2u);
    EXPECT_EQ(Reveal(stored_.secret_id, kStreamingDestinationSecretPurpose), L"live_sk_rotated");
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // Undo puts only the old id back into the record. The next check needs the old secret row to
    // be there still, which is why the rotation must not delete it.
    EXPECT_EQ(Published(first.id.c_str())->secret_id, first.secret_id);
    EXPECT_EQ(Reveal(first.secret_id, kStreamingDestinationSecretPurpose), kStreamKey);

    // Closed first, so the search covers what the session leaves on disk after its last writes.
    ASSERT_TRUE(Succeeds(core_->Close()));
    ExpectNowhereOnDisk(Narrow(kStreamKey));
    ExpectNowhereOnDisk("live_sk_rotated");
}

TEST_F(CoreOutputProfileTest, AnEmptySecretKeepsTheIdUnlessTheCallerMeantIt)
{
    ASSERT_TRUE(Succeeds(Upsert(Testing::BroadcastOutputProfile(L""), kStreamKey)));
    const OutputProfileRecord created = stored_;
    OutputProfileRecord renamed = created;
    renamed.name = L"Renamed";
    // Even a secret id the caller put into the record is replaced by the rule's choice.
    renamed.secret_id = L"sec_00000000000000000000000000000000";
    ASSERT_TRUE(Succeeds(Upsert(renamed, L"", false, false)));
    EXPECT_EQ(stored_.secret_id, created.secret_id);
    EXPECT_EQ(stored_.name, L"Renamed");

    // The same empty text as before, but now marked as supplied: this is the one difference
    // between keeping the secret and clearing it.
    ASSERT_TRUE(Succeeds(Upsert(renamed, L"", true, false)));
    EXPECT_EQ(stored_.secret_id, L"");
    // The secret is not deleted: the undo steps still name it.
    EXPECT_EQ(SecretRows().size(), 1u);

    // The old record's id does not come back by itself once the secret was cleared.
    ASSERT_TRUE(Succeeds(Upsert(created, L"", false, false)));
    EXPECT_EQ(stored_.secret_id, L"");
    // The history holds create, rename, clear and the upsert of the old record. The first undo
    // takes back the last of these, the second takes back the clearing, and the profile names its
    // first secret again.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Published(created.id.c_str())->secret_id, created.secret_id);
}

TEST_F(CoreOutputProfileTest, ASecretForAProfileThatTakesNoneIsRefused)
{
    OutputProfileRecord recording = NdiProfile(L"");
    recording.kind = static_cast<std::int32_t>(OutputProfileKind::Recording);
    recording.output_folder = (root_.Path() / "recordings").wstring();
    recording.recording_format = L"mkv";
    recording.file_name_template = kDefaultRecordingFileNameTemplate;
    OutputProfileRecord liveLan = Testing::BroadcastOutputProfile(L"");
    liveLan.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::ZadoRud);
    OutputProfileRecord deckLink = NdiProfile(L"");
    deckLink.kind = static_cast<std::int32_t>(OutputProfileKind::DeckLink);
    deckLink.decklink_device_name = L"DeckLink Mini";
    // Profiles that differ in kind, protocol, encryption or account, and none of which has a use
    // for a secret. The SRT one sets no key length, and that alone makes it unencrypted.
    const struct
    {
        const char* what;
        OutputProfileRecord profile;
    } cases[] = {
        {"NDI", NdiProfile(L"")},
        {"recording", recording},
        {"DeckLink", deckLink},
        {"Live LAN", liveLan},
        {"unencrypted SRT", SrtProfile(L"", L"192.0.2.10")},
        {"YouTube account", AccountBroadcast(L"", accounts_[L"YouTubeAccount"].c_str())},
    };
    const DomainSnapshot before = core_->Workspace().Snapshot();
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(Upsert(c.profile, L"not-for-this-output"), CoreErrorCode::InvalidArgument,
                              L"native.8289a9b121730a93"))
            << c.what;
        // Compared with a default record, so a refused profile must not show up in the output even
        // in part.
        EXPECT_EQ(stored_, OutputProfileRecord{}) << c.what;
    }
    EXPECT_TRUE(SecretRows().empty());
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreOutputProfileTest, AccountBroadcastsTakeTheAccountsProviderAndKeyRule)
{
    // An X account takes a stream key under the provider the account names.
    std::wstring otherCase = accounts_[L"XAccount"];
    // Upper-cases the id to show that accounts are found regardless of case and that the stored
    // profile gets the account's own spelling, not the caller's.
    for (wchar_t& c : otherCase)
    {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    // Guards the test itself: if upper-casing changed nothing, the comparison below would hold
    // without any lookup that ignores case.
    ASSERT_NE(otherCase, accounts_[L"XAccount"]);
    ASSERT_TRUE(Succeeds(Upsert(AccountBroadcast(L"", otherCase.c_str()), kStreamKey)));
    EXPECT_EQ(stored_.broadcast_account_id, accounts_[L"XAccount"]);
    EXPECT_EQ(stored_.broadcast_provider_subtype, L"XAccount");
    EXPECT_EQ(SecretRows().size(), 1u);

    // A YouTube account supplies its own key.
    OutputProfileRecord youTube = AccountBroadcast(L"", accounts_[L"YouTubeAccount"].c_str());
    youTube.name = L"YouTube";
    ASSERT_TRUE(Succeeds(Upsert(youTube, L"")));
    EXPECT_EQ(stored_.broadcast_provider_subtype, L"YouTubeAccount");
    EXPECT_EQ(stored_.secret_id, L"");

    // Unknown accounts and the account whose key the user types are refused.
    for (const std::wstring& account : {std::wstring(L"bacct_gone"), accounts_[L"InstagramAccount"]})
    {
        // The secret is left empty, so the refusal can only be about the account and not about a
        // key that the profile doesn't take.
        EXPECT_TRUE(FailsWith(Upsert(AccountBroadcast(L"", account.c_str()), L""), CoreErrorCode::InvalidArgument,
                              L"automation.output.profile.broadcast.accountUnavailable"));
    }
}

TEST_F(CoreOutputProfileTest, CreationOutsideTheActiveCollectionTouchesNothing)
{
    // An orphaned secret that a prune would remove shows that nothing ran.
    std::wstring orphan;
    ASSERT_TRUE(Succeeds(ProtectedSecretStore(core_->Persistence()).StoreSecret(kSrtDestinationSecretPurpose, L"orphan", orphan)));
    for (const wchar_t* collection : {L"col_other", L"", L"col_none"})
    {
        // The key is passed along on purpose. If the scope were checked after the secret was
        // stored, a second row would show up in the count below.
        OutputProfileRecord profile = Testing::BroadcastOutputProfile(L"");
        profile.collection_id = collection;
        EXPECT_TRUE(FailsWith(Upsert(profile, kStreamKey), CoreErrorCode::NotFound,
                              L"automation.output.profile.create.scope"));
    }
    // Exactly one row means both that no stream key was stored and that the orphan was not pruned.
    EXPECT_EQ(SecretRows().size(), 1u);
    // Without the creation flag the collection is the workspace's to check.
    OutputProfileRecord other = Testing::BroadcastOutputProfile(L"");
    other.collection_id = L"col_other";
    ASSERT_TRUE(Succeeds(Upsert(other, kStreamKey, false, false)));
    EXPECT_EQ(stored_.collection_id, L"col_other");
    // That upsert pruned the orphan.
    EXPECT_EQ(SecretRows(), std::vector<std::string>{Narrow(stored_.secret_id) + "|output.streaming.stream-key"});
}

TEST_F(CoreOutputProfileTest, AnSrtAddressGivesUpItsPassphraseToTheSecretStore)
{
    // The address overrides the record: port 7001 replaces 9000, mode=listener becomes 2, and the
    // passphrase moves to the secret store although the secret argument is empty.
    ASSERT_TRUE(Succeeds(Upsert(
        SrtProfile(L"", L"srt://203.0.113.7:7001?mode=listener&passphrase=correct-horse-42&latency=250000"), L"")));
    EXPECT_EQ(stored_.srt_host, L"203.0.113.7");
    EXPECT_EQ(stored_.srt_port, 7001);
    EXPECT_EQ(stored_.srt_mode, 2);
    // The address names a passphrase but no pbkeylen, and the length comes out as 16. The second
    // address asks for 32 and gets it.
    EXPECT_EQ(stored_.srt_encryption_key_length, 16);
    EXPECT_EQ(SecretRows(), std::vector<std::string>{Narrow(stored_.secret_id) + "|output.srt.passphrase"});
    EXPECT_EQ(Reveal(stored_.secret_id, kSrtDestinationSecretPurpose), L"correct-horse-42");
    // Joins both columns so that one search covers the host and the leftover arguments. There is a
    // single profile at this point, so the query needs no condition.
    EXPECT_EQ(Value("SELECT srt_host || srt_extra_arguments FROM core_output_profiles;").find("correct-horse"),
              std::string::npos);

    // The address's passphrase wins over a secret text given beside it.
    OutputProfileRecord second = SrtProfile(L"", L"srt://198.51.100.2:7002?passphrase=staple-battery-9&pbkeylen=32");
    second.name = L"Second contribution";
    ASSERT_TRUE(Succeeds(Upsert(second, L"ignored-text", false)));
    EXPECT_EQ(stored_.srt_encryption_key_length, 32);
    EXPECT_EQ(Reveal(stored_.secret_id, kSrtDestinationSecretPurpose), L"staple-battery-9");

    // An address that does not parse is returned as the parser says.
    const CoreResult bad = Upsert(SrtProfile(L"", L"srt://host:99999"), L"");
    EXPECT_TRUE(bad.Failed());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The key's ending depends on what the parser objects to.
    EXPECT_EQ(bad.messageKey.rfind(L"srt.address.", 0), 0u) << Narrow(bad.messageKey);

    ASSERT_TRUE(Succeeds(core_->Close()));
    ExpectNowhereOnDisk("correct-horse-42");
    ExpectNowhereOnDisk("staple-battery-9");
}

TEST_F(CoreOutputProfileTest, AFailedStoreOrSaveLeavesNoSecretBehind)
{
    // The workspace refuses the profile (no port).
    OutputProfileRecord noPort = SrtProfile(L"", L"192.0.2.10");
    // The key length makes this a profile that does take a passphrase. With it unset, the secret
    // would be refused first and the missing port never reached.
    noPort.srt_port = 0;
    noPort.srt_encryption_key_length = 16;
    EXPECT_TRUE(Upsert(noPort, L"passphrase-1234").Failed());
    EXPECT_TRUE(SecretRows().empty());

    // The save is refused by the database.
    const auto published = core_->ReadPublishedDomain();
    const DomainSnapshot working = core_->Workspace().Snapshot();
    // Blocks the profile table but not the secrets table, so a secret saved ahead of the profile
    // would be left over if nothing removed it.
    RefuseWritesTo("core_output_profiles");
    stored_.name = L"left over";
    EXPECT_TRUE(Upsert(Testing::BroadcastOutputProfile(L""), kStreamKey).Failed());
    AllowWritesTo("core_output_profiles");
    EXPECT_EQ(stored_, OutputProfileRecord{});
    EXPECT_TRUE(SecretRows().empty());
    // Compares the shared pointers and not their contents: a failed save must not publish a new
    // state, not even an equal one.
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(core_->Workspace().Snapshot(), working);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreOutputProfileTest, DeletedProfilesKeepTheirSecretWhileTheHistoryCanBringThemBack)
{
    ASSERT_TRUE(Succeeds(Upsert(Testing::BroadcastOutputProfile(L""), kStreamKey)));
    const OutputProfileRecord created = stored_;
    // The id is given with blanks around it and must still match, so the delete trims it.
    ASSERT_TRUE(Succeeds(core_->DeleteOutputProfile(L"  " + created.id + L" ", L"col_main")));
    EXPECT_EQ(Published(created.id.c_str()), nullptr);
    // The delete calls the observer, while the upsert before it did not, hence 1 and not 2.
    EXPECT_EQ(observed_, 1);
    // A later upsert prunes, with the history counting as a reference.
    OutputProfileRecord second = Testing::BroadcastOutputProfile(L"");
    second.name = L"Second";
    ASSERT_TRUE(Succeeds(Upsert(second, L"")));
    // The first undo removes the second profile, the next one reverses the delete. The secret must
    // have survived the prune in between for the reveal below to work.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    ASSERT_NE(Published(created.id.c_str()), nullptr);
    EXPECT_EQ(Reveal(Published(created.id.c_str())->secret_id, kStreamingDestinationSecretPurpose), kStreamKey);

    // Deleted again, the secret goes with the history when the core closes.
    ASSERT_TRUE(Succeeds(core_->DeleteOutputProfile(created.id, L"")));
    ASSERT_TRUE(Succeeds(core_->Close()));
    // Closing drops the undo history, and with it the last reference to the secret. The rows can
    // still be read because the query helper works on a closed core too.
    EXPECT_TRUE(SecretRows().empty());
}

TEST_F(CoreOutputProfileTest, DeleteChecksTheScopeOnlyWhenGiven)
{
    OutputProfileRecord other = Testing::BroadcastOutputProfile(L"outp_other");
    other.collection_id = L"col_other";
    // The create flag is off because this collection isn't the active one, and creation there
    // would be refused.
    ASSERT_TRUE(Succeeds(Upsert(other, L"", false, false)));
    ASSERT_TRUE(Succeeds(Upsert(Testing::BroadcastOutputProfile(L"outp_main"), L"")));
    const DomainSnapshot before = core_->Workspace().Snapshot();
    const struct
    {
        const wchar_t* id;
        const wchar_t* scope;
    } refused[] = {
        {L"outp_other", L"col_other"}, // an inactive collection
        {L"outp_other", L"col_main"},  // another collection's profile
        {L"outp_none", L"col_main"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(core_->DeleteOutputProfile(c.id, c.scope), CoreErrorCode::NotFound,
                              L"automation.output.profile.unavailable.CoreSession.DeleteOutputProfile"));
    }
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(observed_, 0);
    // An empty scope skips the collection check, so the same profile that was refused twice above
    // can now be deleted.
    ASSERT_TRUE(Succeeds(core_->DeleteOutputProfile(L"outp_other", L"")));
    ASSERT_TRUE(Succeeds(core_->DeleteOutputProfile(L"outp_main", L"col_main")));
    EXPECT_EQ(Value("SELECT count(*) FROM core_output_profiles;"), "0");
}

TEST_F(CoreOutputProfileTest, NothingChangesBeforeTheCoreOpens)
{
    ASSERT_TRUE(Succeeds(Upsert(Testing::BroadcastOutputProfile(L"outp_main"), kStreamKey)));
    ASSERT_TRUE(Succeeds(core_->Close()));
    const std::vector<std::string> profiles = Rows("SELECT id, name, secret_id FROM core_output_profiles;");
    const std::vector<std::string> secrets = SecretRows();
    stored_.name = L"left over";
    OutputProfileEdit rename;
    rename.name = L"Renamed";
    // Uses another key than the stored one, so a write that slipped through would change the rows
    // compared at the end.
    EXPECT_TRUE(FailsWith(Upsert(Testing::BroadcastOutputProfile(L"outp_main"), L"other-key"), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
    EXPECT_EQ(stored_, OutputProfileRecord{});
    // Pins the generic text to a literal. The checks around it compare against the helper's
    // answer, which alone wouldn't show a change of the key.
    EXPECT_EQ(Generic(CoreErrorCode::NotOpen), L"native.824316d6da10e30b");
    EXPECT_TRUE(FailsWith(core_->DeleteOutputProfile(L"outp_main", L""), CoreErrorCode::NotOpen,
                          Generic(CoreErrorCode::NotOpen)));
    // On a closed core an edit reports the profile as not found, where upsert and delete report
    // that the core isn't open.
    EXPECT_TRUE(FailsWith(core_->EditOutputProfile(L"outp_main", L"col_main", rename), CoreErrorCode::NotFound,
                          L"automation.output.profile.unavailable.CoreSession.EditOutputProfile"));
    EXPECT_EQ(Rows("SELECT id, name, secret_id FROM core_output_profiles;"), profiles);
    EXPECT_EQ(SecretRows(), secrets);
    EXPECT_EQ(observed_, 0);
}

TEST_F(CoreOutputProfileTest, DeletingAProfileForgetsItsSavedBroadcastDetails)
{
    // The set-up opened the core without a drafts file, so it is closed and opened again on the
    // same database with a path the test knows.
    ASSERT_TRUE(Succeeds(core_->Close()));
    const std::filesystem::path drafts = root_.Path() / "broadcast-drafts.json";
    ASSERT_TRUE(Succeeds(core_->OpenWithDraftPath(DatabaseFile(), drafts)));
    ASSERT_TRUE(Succeeds(Upsert(Testing::BroadcastOutputProfile(L"outp_main"), L"")));
    OutputProfileRecord kept = Testing::BroadcastOutputProfile(L"outp_kept");
    kept.name = L"Kept";
    ASSERT_TRUE(Succeeds(Upsert(kept, L"")));
    // A store of the test's own on the core's drafts file, used to plant the details and later to
    // see what the delete did to them.
    BroadcastCreateDraftStore store;
    ASSERT_TRUE(Succeeds(store.Open(drafts)));
    BroadcastCreateDefaultsRecord details;
    details.title = L"Friday show";
    ASSERT_TRUE(Succeeds(store.Save(L"outp_main", details)));
    ASSERT_TRUE(Succeeds(store.Save(L"outp_kept", details)));

    // A refused delete keeps them.
    RefuseWritesTo("core_output_profiles");
    // Aborts the removal of the row itself. The details must therefore be dropped only once the
    // delete has gone through.
    Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON core_output_profiles "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    EXPECT_TRUE(core_->DeleteOutputProfile(L"outp_main", L"col_main").Failed());
    Execute("DROP TRIGGER refuse_delete;");
    AllowWritesTo("core_output_profiles");
    BroadcastCreateDefaultsRecord loaded;
    ASSERT_TRUE(Succeeds(store.Load(L"outp_main", loaded)));
    EXPECT_EQ(loaded.title, L"Friday show");
    ASSERT_NE(Published(L"outp_main"), nullptr);

    ASSERT_TRUE(Succeeds(core_->DeleteOutputProfile(L"outp_main", L"col_main")));
    // Loading a profile without saved details succeeds and gives an empty record. The variable
    // still held "Friday show", so the empty title shows that the load reset it.
    ASSERT_TRUE(Succeeds(store.Load(L"outp_main", loaded)));
    EXPECT_EQ(loaded.title, L"");
    ASSERT_TRUE(Succeeds(store.Load(L"outp_kept", loaded)));
    EXPECT_EQ(loaded.title, L"Friday show");
}

TEST_F(CoreOutputProfileTest, AnEditKeepsTheSecretWhileItsPurposeStays)
{
    ASSERT_TRUE(Succeeds(Upsert(SrtProfile(L"", L"srt://203.0.113.7:7001?passphrase=correct-horse-42"), L"")));
    const OutputProfileRecord created = stored_;
    // Builds an edit with a single transport field and nothing else set, so whatever the edit
    // doesn't name has to come out unchanged.
    const auto transport = [](const wchar_t* name, std::int64_t value) {
        OutputProfileEdit edit;
        edit.transport = OutputProfileTransportEdit{kOutputTransportFamilySrt, {{name, 2, false, value, {}}}};
        return edit;
    };
    ASSERT_TRUE(Succeeds(core_->EditOutputProfile(created.id, L"col_main", transport(L"port", 7010))));
    EXPECT_EQ(Published(created.id.c_str())->srt_port, 7010);
    EXPECT_EQ(Published(created.id.c_str())->secret_id, created.secret_id);
    // Without encryption the profile takes no secret any more.
    ASSERT_TRUE(Succeeds(core_->EditOutputProfile(created.id, L"col_main", transport(L"encryptionKeyLength", 0))));
    EXPECT_EQ(Published(created.id.c_str())->secret_id, L"");
    EXPECT_EQ(SecretRows().size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Core
