/*
 * Follows source settings from a request to storage, above all the credentials in them. A
 * credential value is sealed in the protected store; the settings keep an empty text under the
 * value key and the secret's id under a second key. Some tests call
 * PrepareSourceSettingsForPersistence directly to see this rewriting, others go through the
 * session to see failed saves, undo, redo and pruning. A secret is kept while the current state
 * names it and, unless pruning leaves the history out, while an undo or redo step does. Writes
 * checked against the caller's view, the spotlight and two batch calls follow.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/CoreSessionSources.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <iterator>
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

using Settings = std::vector<SourceSettingRecord>;

// A secret is read back with both its id and the purpose it was sealed under; this is the purpose
// of an SRT passphrase.
constexpr wchar_t kSrtPurpose[] = L"srt.input.passphrase";

class CoreSourceDefinitionTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        // Set after the workspace is open, so observed_ starts at 0 for the test's own edits.
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    SourceDefinitionRecord Stored(const std::wstring& id) const
    {
        // Holds the published state until the record has been copied, since source points into it.
        const std::shared_ptr<const DomainSnapshot> published = core_->AcquireDomainState();
        const SourceDefinitionRecord* source = FindSourceDefinition(*published, id);
        return source != nullptr ? *source : SourceDefinitionRecord{};
    }

    SourceDefinitionRecord CreateSrt(const std::wstring& passphrase)
    {
        SourceDefinitionRecord source;
        EXPECT_TRUE(Succeeds(core_->CreateSourceDefinition(
            L"SrtInput", L"Field feed", {{L"passphrase", SettingValue::Text(passphrase)}}, source)));
        return source;
    }

    std::wstring Reveal(const std::wstring& id, const std::wstring& purpose = kSrtPurpose)
    {
        std::wstring secret;
        const CoreResult result = ProtectedSecretStore(core_->Persistence()).RevealSecret(id, purpose, secret);
        // A marker stands for a failed read, so a deleted secret cannot be mistaken for an empty
        // one.
        return result.Succeeded() ? secret : L"<gone>";
    }

    std::string SecretRows() const { return Value("SELECT count(*) FROM core_secrets;"); }

    // Whether the text appears in the database file or its write-ahead log.
    bool StoredInTheClear(const std::string& text) const
    {
        // SQLite in write-ahead mode first writes new pages to the -wal file, so the database file
        // alone could miss a recent value. A file that does not exist reads as empty and matches
        // nothing.
        for (const std::filesystem::path& file : {DatabaseFile(), std::filesystem::path(DatabaseFile().string() + "-wal")})
        {
            std::ifstream in(file, std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    int observed_ = 0;
};

TEST_F(CoreSourceDefinitionTest, EachCredentialFamilySealsItsValueUnderItsPurpose)
{
    // The provider name is matched regardless of letter case, as sRTinPUT and DASHINPUT show. The
    // RTMP, HTTP and DASH rows share their keys and one purpose, while SRT and RIST have their
    // own.
    const struct
    {
        const wchar_t* provider;
        const wchar_t* valueKey;
        const wchar_t* idKey;
        const wchar_t* purpose;
    } cases[] = {
        {L"SrtInput", L"passphrase", L"passphraseSecretId", L"srt.input.passphrase"},
        {L"sRTinPUT", L"passphrase", L"passphraseSecretId", L"srt.input.passphrase"},
        {L"RistInput", L"secret", L"secretSecretId", L"rist.input.secret"},
        {L"rtmpinput", L"authenticationSecret", L"authenticationSecretId", L"network.input.authentication-secret"},
        {L"HttpInput", L"authenticationSecret", L"authenticationSecretId", L"network.input.authentication-secret"},
        {L"DASHINPUT", L"authenticationSecret", L"authenticationSecretId", L"network.input.authentication-secret"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(test.provider, test.provider + std::wcslen(test.provider)));
        // The caller also sends an id of its own. It must not survive: a new value gets a new id,
        // and sec_chosen_by_caller is replaced by it.
        const Settings requested{{L"url", SettingValue::Text(L"srt://feed")},
                                 {test.valueKey, SettingValue::Text(L"open sesame")},
                                 {test.idKey, SettingValue::Text(L"sec_chosen_by_caller")}};
        Settings prepared;
        std::wstring previous = L"x";
        std::wstring created;
        bool kept = true;
        ASSERT_TRUE(Succeeds(PrepareSourceSettingsForPersistence(core_->Persistence(), test.provider, {}, requested,
                                                                 prepared, previous, created, kept)));
        EXPECT_TRUE(previous.empty());
        EXPECT_FALSE(kept);
        EXPECT_TRUE(created.starts_with(L"sec_")) << created.size();
        ASSERT_EQ(prepared.size(), 3u);
        // Entries keep their order: url is passed on as it was, the value at index 1 is blanked
        // and the id at index 2 is overwritten in place.
        EXPECT_EQ(prepared[0], requested[0]);
        EXPECT_EQ(prepared[1], (SourceSettingRecord{test.valueKey, SettingValue::Text(L"")}));
        EXPECT_EQ(prepared[2], (SourceSettingRecord{test.idKey, SettingValue::Text(created)}));
        EXPECT_EQ(Reveal(created, test.purpose), L"open sesame");
    }
}

TEST_F(CoreSourceDefinitionTest, ProvidersWithoutAFamilyPassTheirSettingsThrough)
{
    // Near misses of the family names, and the motion template rule in other letter case.
    for (const wchar_t* provider : {L"Video", L"SrtInputs", L"Rist", L"RtmpOutput", L"motiontemplate"})
    {
        // For these providers passphrase is an ordinary setting and comes out unsealed. The live
        // data source in current is not carried over either, since the motion template rule wants
        // the exact name MotionTemplate, unlike the credential families.
        const Settings requested{{L"passphrase", SettingValue::Text(L"open sesame")}};
        const Settings current{{L"dataSource.live", SettingValue::Boolean(true)}};
        Settings prepared;
        std::wstring previous;
        std::wstring created;
        bool kept = false;
        ASSERT_TRUE(Succeeds(PrepareSourceSettingsForPersistence(core_->Persistence(), provider, current, requested,
                                                                 prepared, previous, created, kept)));
        EXPECT_EQ(prepared, requested);
        EXPECT_TRUE(created.empty());
    }
    EXPECT_EQ(SecretRows(), "0");
}

TEST_F(CoreSourceDefinitionTest, AMotionTemplateKeepsItsLiveDataSourceWhenAWriteLeavesItOut)
{
    // Only dataSource.live is carried over. When the request leaves it out, the current feed-7 is
    // added at the end; when the request has it, its own value wins even with another type. title
    // is not merged: the second case does not send it, and it is gone.
    const Settings current{{L"dataSource.live", SettingValue::Text(L"feed-7")}, {L"title", SettingValue::Text(L"A")}};
    const struct
    {
        Settings requested;
        Settings expected;
    } cases[] = {
        {{{L"title", SettingValue::Text(L"B")}},
         {{L"title", SettingValue::Text(L"B")}, {L"dataSource.live", SettingValue::Text(L"feed-7")}}},
        {{{L"dataSource.live", SettingValue::Boolean(false)}}, {{L"dataSource.live", SettingValue::Boolean(false)}}},
    };
    for (const auto& test : cases)
    {
        Settings prepared;
        std::wstring previous;
        std::wstring created;
        bool kept = false;
        ASSERT_TRUE(Succeeds(PrepareSourceSettingsForPersistence(core_->Persistence(), L"MotionTemplate", current,
                                                                 test.requested, prepared, previous, created, kept)));
        EXPECT_EQ(prepared, test.expected);
    }
}

TEST_F(CoreSourceDefinitionTest, WhatARequestCarriesUnderTheValueKeyDecidesTheCredential)
{
    // The id is stored with spaces around it, and the result must be the trimmed sec_current, both
    // in previous and in the settings that keep it.
    const Settings current{{L"passphraseSecretId", SettingValue::Text(L"  sec_current ")}};
    // An absent value key keeps the credential and an empty text removes it, with one exception:
    // an empty text next to the current id also keeps it. That is the form in which settings are
    // read, so writing them back unchanged loses nothing. An id without a value key cannot switch
    // to another secret.
    const struct
    {
        const char* name;
        Settings requested;
        const wchar_t* expectedId;
        bool kept;
    } cases[] = {
        {"absent keeps", {{L"latency", SettingValue::Int64(120)}}, L"sec_current", true},
        {"empty removes", {{L"passphrase", SettingValue::Text(L"")}}, L"", false},
        {"empty with another id removes",
         {{L"passphrase", SettingValue::Text(L"")}, {L"passphraseSecretId", SettingValue::Text(L"sec_other")}},
         L"",
         false},
        {"empty with the current id keeps",
         {{L"passphrase", SettingValue::Text(L"")}, {L"passphraseSecretId", SettingValue::Text(L"sec_current")}},
         L"sec_current",
         true},
        {"an id only is ignored", {{L"passphraseSecretId", SettingValue::Text(L"sec_other")}}, L"sec_current", true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        Settings prepared;
        std::wstring previous;
        std::wstring created;
        // Starts as the opposite of the expected answer, so a call that does not set it fails the
        // check.
        bool kept = !test.kept;
        ASSERT_TRUE(Succeeds(PrepareSourceSettingsForPersistence(core_->Persistence(), L"SrtInput", current,
                                                                 test.requested, prepared, previous, created, kept)));
        EXPECT_EQ(previous, L"sec_current");
        EXPECT_TRUE(created.empty());
        EXPECT_EQ(kept, test.kept);
        EXPECT_EQ(SourceSettingText(prepared, L"passphraseSecretId"), test.expectedId);
        EXPECT_EQ(SourceSettingText(prepared, L"passphrase"), L"");
        // The value key must be present even where the request left it out, as in the cases
        // "absent keeps" and "an id only is ignored".
        ASSERT_NE(FindSourceSetting(prepared, L"passphrase"), nullptr);
    }
    EXPECT_EQ(SecretRows(), "0");
}

TEST_F(CoreSourceDefinitionTest, ACredentialThatIsNotTextIsRefusedWithItsFamilysLabel)
{
    // A reference to a secret is refused like a flag or a number, because the value key takes
    // plain text only.
    const struct
    {
        const wchar_t* provider;
        SourceSettingRecord value;
        const wchar_t* message;
    } cases[] = {
        {L"SrtInput", {L"passphrase", SettingValue::Boolean(true)}, L"SRT input passphrase must be text."},
        {L"RistInput", {L"secret", SettingValue::Int64(4)}, L"RIST input secret must be text."},
        {L"RtspInput", {L"authenticationSecret", SettingValue::SecretReference(L"sec_x")},
         L"network input credential must be text."},
    };
    for (const auto& test : cases)
    {
        SourceDefinitionRecord source;
        const CoreResult result = core_->CreateSourceDefinition(test.provider, L"Feed", {test.value}, source);
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, test.message));
    }
    EXPECT_EQ(SecretRows(), "0");
    EXPECT_EQ(observed_, 0);
}

TEST_F(CoreSourceDefinitionTest, ACreatedSrtInputKeepsOnlyTheSecretIdAndNothingInTheClear)
{
    const SourceDefinitionRecord source = CreateSrt(L"tide-pool-4471");
    const std::wstring id = SourceSettingText(source.settings, L"passphraseSecretId");
    ASSERT_TRUE(id.starts_with(L"sec_"));
    // Four characters for sec_ and 32 after them.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(SourceSettingText(Stored(source.id).settings, L"passphrase"), L"");
    EXPECT_EQ(Reveal(id), L"tide-pool-4471");
    EXPECT_EQ(Value("SELECT purpose FROM core_secrets;"), "srt.input.passphrase");
    EXPECT_EQ(Value("SELECT text_value FROM core_source_settings WHERE source_id = '" +
                    std::string(source.id.begin(), source.id.end()) + "' AND key = 'passphraseSecretId';"),
              std::string(id.begin(), id.end()));
    EXPECT_FALSE(StoredInTheClear("tide-pool-4471"));
    // Storing the secret and creating the source are one change to the outside: one notification
    // and one undo step.
    EXPECT_EQ(observed_, 1);
    EXPECT_EQ(UndoDepth(), 1);

    // Without a passphrase no secret is made and both keys are empty.
    SourceDefinitionRecord plain;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"SrtInput", L"Plain feed", plain)));
    EXPECT_EQ(SourceSettingText(plain.settings, L"passphraseSecretId"), L"");
    EXPECT_NE(FindSourceSetting(plain.settings, L"passphrase"), nullptr);
    EXPECT_EQ(SecretRows(), "1");
}

TEST_F(CoreSourceDefinitionTest, ACreateThatFailsLeavesNoSecretBehind)
{
    SourceDefinitionRecord source;
    // The workspace refuses an empty name after the secret was stored.
    EXPECT_TRUE(core_->CreateSourceDefinition(L"SrtInput", L"", {{L"passphrase", SettingValue::Text(L"abc")}}, source)
                    .Failed());
    EXPECT_EQ(SecretRows(), "0");

    // The save refuses the rows: the workspace is as before and no step was recorded.
    const DomainSnapshot before = core_->Workspace().Snapshot();
    // Blocks only the table of the settings rows, so the name and the credential are accepted and
    // the failure comes at the save.
    RefuseWritesTo("core_source_settings");
    EXPECT_TRUE(core_->CreateSourceDefinition(L"SrtInput", L"Feed", {{L"passphrase", SettingValue::Text(L"abc")}},
                                              source)
                    .Failed());
    AllowWritesTo("core_source_settings");
    EXPECT_EQ(SecretRows(), "0");
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(observed_, 0);
}

TEST_F(CoreSourceDefinitionTest, WritingBackTheSettingsAsReadKeepsTheCredential)
{
    const SourceDefinitionRecord source = CreateSrt(L"first");
    const std::wstring id = SourceSettingText(source.settings, L"passphraseSecretId");
    const SourceDefinitionRecord read = Stored(source.id);

    // Passes no expected settings and no collection, so nothing is compared before the write. The
    // settings hold an empty passphrase beside the current id, which keeps the credential; the
    // next call sends the empty passphrase without the id, which removes it.
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(source.id, read.settings, nullptr, false, {})));
    EXPECT_EQ(SourceSettingText(Stored(source.id).settings, L"passphraseSecretId"), id);
    EXPECT_EQ(Reveal(id), L"first");

    // An explicit empty passphrase removes the credential from the source.
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(
        source.id, {{L"passphrase", SettingValue::Text(L"")}}, nullptr, false, {})));
    EXPECT_EQ(SourceSettingText(Stored(source.id).settings, L"passphraseSecretId"), L"");
}

TEST_F(CoreSourceDefinitionTest, AReplacedSecretStaysWhileTheHistoryNamesIt)
{
    const SourceDefinitionRecord source = CreateSrt(L"first");
    const std::wstring firstId = SourceSettingText(source.settings, L"passphraseSecretId");
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(
        source.id, {{L"passphrase", SettingValue::Text(L"second")}}, nullptr, false, {})));
    const std::wstring secondId = SourceSettingText(Stored(source.id).settings, L"passphraseSecretId");
    // A new value gets a new id instead of overwriting the old secret, so the undo step can still
    // reach the first passphrase.
    ASSERT_NE(secondId, firstId);
    EXPECT_EQ(Reveal(firstId), L"first");

    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(SourceSettingText(Stored(source.id).settings, L"passphraseSecretId"), firstId);
    EXPECT_EQ(Reveal(firstId), L"first");
    // After the undo, the second secret is named by the redo step alone, and that is enough to
    // keep it.
    EXPECT_EQ(Reveal(secondId), L"second");

    // Closing prunes without history: only the state's own credential is left.
    ASSERT_TRUE(Succeeds(core_->Close()));
    // The session was closed in the undone state, so the first id remains and the second, known
    // only to the redo step, is gone.
    EXPECT_EQ(Rows("SELECT secret_id FROM core_secrets;"),
              (std::vector<std::string>{std::string(firstId.begin(), firstId.end())}));
}

TEST_F(CoreSourceDefinitionTest, ASecretOnlyADiscardedRedoStepNamedGoesAtTheNextReplacement)
{
    const SourceDefinitionRecord source = CreateSrt(L"one");
    const std::wstring firstId = SourceSettingText(source.settings, L"passphraseSecretId");
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(
        source.id, {{L"passphrase", SettingValue::Text(L"two")}}, nullptr, false, {})));
    const std::wstring secondId = SourceSettingText(Stored(source.id).settings, L"passphraseSecretId");
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));

    // The new edit drops the redo step, the last state that named the second secret.
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(
        source.id, {{L"passphrase", SettingValue::Text(L"three")}}, nullptr, false, {})));
    // The history now runs from one to three. The secret for two was named by the dropped redo
    // step only, so this replacement removes it, while one stays for the undo step and three for
    // the current state.
    EXPECT_EQ(Reveal(secondId), L"<gone>");
    EXPECT_EQ(Reveal(firstId), L"one");
    EXPECT_EQ(Reveal(SourceSettingText(Stored(source.id).settings, L"passphraseSecretId")), L"three");
}

TEST_F(CoreSourceDefinitionTest, ADeletedSourcesSecretGoesOnceNoStateNamesIt)
{
    const SourceDefinitionRecord source = CreateSrt(L"gone soon");
    ASSERT_TRUE(Succeeds(core_->DeleteUnusedSourceDefinitionInActiveCollection(source.id)));
    // Output and input secrets are pruned together; the undo step still names this one.
    ASSERT_TRUE(Succeeds(core_->PruneOutputProfileSecrets(true)));
    // With true the undo history counts as a user of the secret, with false only the current state
    // does. The source is deleted, so the second call finds nothing naming it.
    EXPECT_EQ(SecretRows(), "1");
    ASSERT_TRUE(Succeeds(core_->PruneOutputProfileSecrets(false)));
    EXPECT_EQ(SecretRows(), "0");
}

TEST_F(CoreSourceDefinitionTest, ASecretReferenceAnywhereKeepsTheSecret)
{
    const SourceDefinitionRecord source = CreateSrt(L"shared");
    const std::wstring id = SourceSettingText(source.settings, L"passphraseSecretId");
    // A source of a provider without credential handling names the secret under the unrelated key
    // token. When the SRT input then drops it, this reference alone keeps it, even though the
    // pruning ignores the history.
    SourceDefinitionRecord other;
    ASSERT_TRUE(Succeeds(
        core_->CreateSourceDefinition(L"Video", L"Clip", {{L"token", SettingValue::SecretReference(id)}}, other)));
    ASSERT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(
        source.id, {{L"passphrase", SettingValue::Text(L"")}}, nullptr, false, {})));
    ASSERT_TRUE(Succeeds(core_->PruneOutputProfileSecrets(false)));
    EXPECT_EQ(Reveal(id), L"shared");
}

TEST_F(CoreSourceDefinitionTest, SettingsWritesRefuseStaleOrForeignRequests)
{
    SourceDefinitionRecord source;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(
        L"Video", L"Clip", {{L"a", SettingValue::Text(L"1")}, {L"b", SettingValue::Text(L"2")}}, source)));
    const Settings read = Stored(source.id).settings;
    // Holds the same settings with the first two exchanged, which is enough to count as changed:
    // the order is part of the comparison with the caller's view.
    Settings swapped = read;
    std::swap(swapped[0], swapped[1]);
    int observedBefore = observed_;

    EXPECT_TRUE(FailsWith(core_->SetSourceDefinitionSettings(source.id, {}, &swapped, false, {}),
                          CoreErrorCode::InvalidState, L"native.2bcf23afe16d416b"));
    // The last argument names the collection the caller works in. With one that is not active, an
    // existing source counts as not found, whereas a creation below is refused as InvalidState.
    EXPECT_TRUE(FailsWith(core_->SetSourceDefinitionSettings(source.id, {}, nullptr, false, L"col_other"),
                          CoreErrorCode::NotFound,
                          L"automation.motion.customEvent.sourceUnavailable.CoreSession.SetSourceDefinitionSettings"));
    const CoreResult missing = core_->SetSourceDefinitionSettings(L"src_none", {}, nullptr, false, {});
    EXPECT_TRUE(FailsWith(missing, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(
        core_->SetSourceDefinitionSettingsAndSceneItemTransform(L"src_none", L"lay_main", L"scn_main", L"itm", {}, {}),
        CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    SourceDefinitionRecord created;
    EXPECT_TRUE(FailsWith(core_->CreateSourceDefinition(L"Video", L"Other", {}, false, created, L"col_other"),
                          CoreErrorCode::InvalidState, L"source.pdf.tools.saveScopeChanged"));
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Video", L"Hidden", {}, true, created, L"col_main")));
    EXPECT_TRUE(Stored(created.id).hidden_in_mixer);
    // The refused calls before told the observer nothing; creating the hidden source accounts for
    // the one extra notification.
    ++observedBefore;
    EXPECT_EQ(observed_, observedBefore);

    // The caller's view matches: the write goes through.
    EXPECT_TRUE(Succeeds(core_->SetSourceDefinitionSettings(source.id, {{L"a", SettingValue::Text(L"3")}}, &read,
                                                            false, L"col_main")));
    EXPECT_EQ(SourceSettingText(Stored(source.id).settings, L"a"), L"3");
}

TEST_F(CoreSourceDefinitionTest, TheSpotlightIsPublishedButNeitherSavedNorRecorded)
{
    SourceDefinitionRecord source;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Video", L"Clip", source)));
    const int depth = UndoDepth();
    const int observedBefore = observed_;
    // Kept to compare with later reads: setting the flag must publish another state, setting it
    // again must not.
    const auto published = core_->ReadPublishedDomain();

    ASSERT_TRUE(Succeeds(core_->SetSourceMetadataFlag(source.id, L"behavior.spotlight", true)));
    const auto lit = core_->ReadPublishedDomain();
    EXPECT_NE(lit, published);
    EXPECT_TRUE(SourceSettingBoolean(Stored(source.id).settings, L"behavior.spotlight", false));
    EXPECT_EQ(observed_, observedBefore + 1);
    EXPECT_EQ(Value("SELECT count(*) FROM core_source_settings WHERE key = 'behavior.spotlight';"), "0");

    // The same value again changes nothing and tells nobody.
    ASSERT_TRUE(Succeeds(core_->SetSourceMetadataFlag(source.id, L"behavior.spotlight", true)));
    EXPECT_EQ(core_->ReadPublishedDomain(), lit);
    EXPECT_EQ(observed_, observedBefore + 1);
    EXPECT_EQ(UndoDepth(), depth);

    // Any other flag is an ordinary saved edit.
    ASSERT_TRUE(Succeeds(core_->SetSourceMetadataFlag(source.id, L"behavior.gerro", true)));
    // behavior.gerro goes through the same call but ends with a row in the database and one undo
    // step, so the flag's name decides how a change is treated.
    EXPECT_EQ(Value("SELECT count(*) FROM core_source_settings WHERE key = 'behavior.gerro';"), "1");
    EXPECT_EQ(UndoDepth(), depth + 1);
}

TEST_F(CoreSourceDefinitionTest, TheMuteBatchChecksEveryExpectedSourceBeforeWriting)
{
    SourceDefinitionRecord first;
    SourceDefinitionRecord second;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Audio", L"Mic 1", first)));
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Audio", L"Mic 2", second)));
    // Read back from the published state, because the batch compares each expected record with the
    // current one and refuses on a difference.
    first = Stored(first.id);
    second = Stored(second.id);
    SourceDefinitionRecord stale = second;
    stale.settings.push_back({L"gain", SettingValue::Double(2.0)});
    SourceDefinitionRecord unknown = first;
    unknown.id = L"src_none";
    const DomainSnapshot before = core_->Workspace().Snapshot();

    // In the case "changed" the first record is up to date and the second is not; the snapshot
    // check in the loop shows that the first is not muted either. A repeated source is refused
    // although both entries are current.
    const struct
    {
        const char* name;
        std::vector<SourceDefinitionRecord> expected;
        std::vector<bool> muted;
        CoreErrorCode code;
        const wchar_t* text;
    } refusals[] = {
        {"lengths differ", {first}, {true, false}, CoreErrorCode::InvalidArgument, L"The audio selection is invalid."},
        {"repeated", {first, first}, {true, true}, CoreErrorCode::InvalidState, L"The source changed; please try again."},
        {"changed", {first, stale}, {true, true}, CoreErrorCode::InvalidState, L"The source changed; please try again."},
        {"unknown", {unknown}, {true}, CoreErrorCode::InvalidState, L"The source changed; please try again."},
    };
    for (const auto& test : refusals)
    {
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(FailsWith(core_->SetSourcesAudioMuted(test.expected, test.muted), test.code, test.text));
        EXPECT_EQ(core_->Workspace().Snapshot(), before);
    }

    ASSERT_TRUE(Succeeds(core_->SetSourcesAudioMuted({first, second}, {true, false})));
    EXPECT_TRUE(SourceSettingBoolean(Stored(first.id).settings, L"audio.muted", false));
    // The fallback is true, so false can come only from a stored setting: the batch writes the
    // flag for a source that is not to be muted too.
    EXPECT_FALSE(SourceSettingBoolean(Stored(second.id).settings, L"audio.muted", true));
    // An empty batch is accepted here, whereas the camera grid batch refuses one.
    EXPECT_TRUE(Succeeds(core_->SetSourcesAudioMuted({}, {})));
}

TEST_F(CoreSourceDefinitionTest, TheCameraGridBatchRefusesAnyChangedTarget)
{
    SourceDefinitionRecord grid;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"DynamicCameraGrid", L"Grid", grid)));
    grid = Stored(grid.id);
    SourceDefinitionRecord video;
    ASSERT_TRUE(Succeeds(core_->CreateSourceDefinition(L"Video", L"Clip", video)));
    video = Stored(video.id);
    SourceDefinitionRecord requested = grid;
    requested.settings.push_back({L"columns", SettingValue::Int64(3)});
    // Takes the new settings but the video's id, so expected and requested no longer name the same
    // source.
    SourceDefinitionRecord renamedId = requested;
    renamedId.id = video.id;

    // The refusals share one code and key, so only the trace name tells which case failed.
    const struct
    {
        const char* name;
        std::wstring collection;
        std::vector<SourceDefinitionRecord> expected;
        std::vector<SourceDefinitionRecord> requested;
    } refusals[] = {
        {"empty", L"col_main", {}, {}},
        {"lengths differ", L"col_main", {grid}, {requested, requested}},
        {"inactive collection", L"col_other", {grid}, {requested}},
        {"not a grid", L"col_main", {video}, {video}},
        {"ids differ", L"col_main", {grid}, {renamedId}},
        {"repeated", L"col_main", {grid, grid}, {requested, requested}},
    };
    for (const auto& test : refusals)
    {
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(FailsWith(core_->SetDynamicCameraGridSettings(test.collection, test.expected, test.requested),
                              CoreErrorCode::InvalidState, L"dynamicGrid.sync.targetsChanged"));
    }

    // Nothing to write still commits one step.
    const int depth = UndoDepth();
    ASSERT_TRUE(Succeeds(core_->SetDynamicCameraGridSettings(L"col_main", {grid}, {grid})));
    EXPECT_EQ(UndoDepth(), depth + 1);
    ASSERT_TRUE(Succeeds(core_->SetDynamicCameraGridSettings(L"col_main", {grid}, {requested})));
    // columns holds a number, so reading it as text gives nothing; the next line shows that the
    // setting is there.
    EXPECT_EQ(SourceSettingText(Stored(grid.id).settings, L"columns"), L"");
    EXPECT_NE(FindSourceSetting(Stored(grid.id).settings, L"columns"), nullptr);
}

} // namespace
} // namespace Orvex::Native::Core
