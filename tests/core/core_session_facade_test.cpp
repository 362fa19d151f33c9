// The core session's setting and shortcut methods as a caller meets them: against the
// opened session, its published state and its database.

#include "tests/core/core_session_fixture.h"

#include "foundation/shortcuts/ShortcutBindings.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::MinimalValidWorkspace;
using Testing::Succeeds;

// Copies each wide character into one char, so it suits ASCII text. It is used here to print a
// detail when an expectation fails.
std::string Utf8(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Opening a new database adds ten bindings and stores a setting saying that this was done. On
// later openings that setting counts, not whether the list is empty, so a user who removed the
// shortcuts does not get them back.
TEST_F(CoreSessionTest, TheFirstOpeningSeedsTheNumberedSceneShortcutsOnce)
{
    OpenSeeded();
    const auto state = core_->AcquireDomainState();
    ASSERT_EQ(state->shortcut_bindings.size(), 10u);
    EXPECT_EQ(state->shortcut_bindings.front().bindingId, L"system:scene-position:1:col_main");
    EXPECT_EQ(state->shortcut_bindings.back().controlId, L"Ctrl+0");
    EXPECT_EQ(Value("SELECT boolean_value FROM core_settings"
                    " WHERE key = 'automation.localControls.scenePositionsInitialized';"),
              "1");
    EXPECT_TRUE(core_->ShortcutState().document.starts_with(L"ORVEX_LOCAL_CONTROLS_CURRENT_V2\n"));

    // The control is given in lower case while the seeded ids are spelled like "Ctrl+0", so
    // matching must ignore case. The match also carries the revision it was made against.
    const ShortcutMatchResult match = core_->MatchShortcut(1, 1, L"ctrl+3", L"");
    EXPECT_EQ(match.status, 1u);
    EXPECT_EQ(match.binding.commandId, L"workspace.scene.position.3");
    EXPECT_EQ(match.revision, core_->ShortcutRevision());

    // Removing them all and reopening adds nothing again.
    const std::wstring document = core_->ShortcutState().document;
    // The second argument is the document the caller believes to be current; the replacement goes
    // through because it was read just before.
    ASSERT_TRUE(Succeeds(core_->SetShortcutBindings(SerializeShortcutBindings({}), document, L"col_main")));
    ASSERT_TRUE(Succeeds(core_->Close()));
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_TRUE(core_->AcquireDomainState()->shortcut_bindings.empty());
}

TEST_F(CoreSessionTest, AShortcutReplacementRaisesTheRevisionOnceAndSurvivesUndo)
{
    OpenSeeded();
    // Makes an undo step that is older than the shortcut change. The undo at the end has to take
    // back this rename and step over the replacement.
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Before")));
    const ShortcutStateSnapshot before = core_->ShortcutState();

    // One added space makes the expected document differ from the current one. The replacement is
    // refused as out of date, and the revision does not move.
    const CoreResult stale =
        core_->SetShortcutBindings(SerializeShortcutBindings({}), before.document + L" ", L"col_main");
    EXPECT_TRUE(FailsWith(stale, CoreErrorCode::InvalidState, L"native.8ef9ff38711f7480"));
    EXPECT_EQ(core_->ShortcutRevision(), before.revision);

    std::vector<ShortcutBindingRecord> kept = core_->AcquireDomainState()->shortcut_bindings;
    // Keeps the first three of the ten seeded bindings. Dropping seven at once still raises the
    // revision by one, because it counts replacements, not bindings.
    kept.resize(3);
    ASSERT_TRUE(Succeeds(core_->SetShortcutBindings(SerializeShortcutBindings(kept), before.document, L"col_main")));
    EXPECT_EQ(core_->ShortcutRevision(), before.revision + 1);
    EXPECT_EQ(core_->AcquireDomainState()->shortcut_bindings.size(), 3u);

    // Brings back the name "Scene" from before the rename, while the list keeps its three
    // bindings. Restoring the older snapshot whole would have brought back all ten.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Scene");
    EXPECT_EQ(core_->AcquireDomainState()->shortcut_bindings.size(), 3u);
}

// The session is never opened here. Reads answer with zero or empty values instead of failing,
// while the write returns a NotOpen refusal with its own key.
TEST_F(CoreSessionTest, ShortcutReadsAnswerNothingBeforeOpening)
{
    EXPECT_EQ(core_->ShortcutRevision(), 0u);
    EXPECT_EQ(core_->MatchShortcut(1, 1, L"Ctrl+1", L"").status, 0u);
    EXPECT_TRUE(core_->ShortcutState().document.empty());
    EXPECT_TRUE(FailsWith(core_->SetShortcutBindings(L"", L"", L""), CoreErrorCode::NotOpen,
                          L"native.36a148e700381b98"));
}

// A setting that takes effect at the next start.
TEST_F(CoreSessionTest, CommittedRestartSettingsAreTrackedAgainstTheStartupValue)
{
    OpenSeeded();
    SettingValue startup;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"shell.systemTray.minimizeWhenStarted", startup)));
    // Negates the startup value, so the new value differs whatever the default is.
    ASSERT_TRUE(Succeeds(core_->SetSettingValue(L"shell.systemTray.minimizeWhenStarted",
                                                SettingValue::Boolean(!startup.booleanValue))));
    // Setting a value is not enough to ask for a restart; the flag appears after CommitSettings.
    EXPECT_FALSE(core_->HasPendingRestart());
    ASSERT_TRUE(Succeeds(core_->CommitSettings()));
    EXPECT_TRUE(core_->HasPendingRestart());
    EXPECT_TRUE(core_->Snapshot().pendingRestart);
    // Putting the startup value back clears the flag without another commit call. The comparison
    // is with the value at startup, so a setting changed and then returned needs no restart.
    ASSERT_TRUE(Succeeds(core_->ApplySettingsAtomically(
        {SettingSnapshot{L"shell.systemTray.minimizeWhenStarted", startup}}, L"col_main")));
    EXPECT_FALSE(core_->HasPendingRestart());
}

TEST_F(CoreSessionTest, ASettingsRowTheCatalogRefusesFailsTheSettingsStage)
{
    Seed(MinimalValidWorkspace());
    // Written straight into the database, so the catalog first meets this row while the session is
    // opening.
    Execute("INSERT INTO core_settings (key, kind, boolean_value, int64_value, double_value, text_value, updated_utc)"
            " VALUES ('guest.returnAudio.gainDb', 3, 0, 0, 0, '', '');");
    const CoreResult opened = core_->Open(DatabaseFile());
    EXPECT_TRUE(FailsWith(opened, CoreErrorCode::UnsupportedVersion, L"native.4910fcb6a43f926c"));
    // The detail starts with the stage that failed. The failure also closes the database again, so
    // no half-open session remains.
    EXPECT_TRUE(opened.detail.starts_with(L"Stage=Settings.Load; ")) << Utf8(opened.detail);
    EXPECT_FALSE(core_->IsOpen());
    EXPECT_FALSE(core_->Persistence().IsOpen());
}

TEST_F(CoreSessionTest, AStoredDuplicationPairTheStudioRefusesOpensWithSourcesOff)
{
    Seed(MinimalValidWorkspace());
    // Stores sources on with scene off, a pair the studio does not accept. Opening still succeeds,
    // and the pair is settled by turning sources off, not by turning scene on.
    Execute("INSERT INTO core_settings (key, kind, boolean_value, int64_value, double_value, text_value, updated_utc)"
            " VALUES ('studioMode.duplicateSources', 1, 1, 0, 0, '', ''),"
            " ('studioMode.duplicateScene', 1, 0, 0, 0, '', '');");
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    const auto studio = core_->StudioTransition().Snapshot(core_->Workspace().Snapshot());
    EXPECT_FALSE(studio.duplicateScene);
    EXPECT_FALSE(studio.duplicateSources);
}

TEST_F(CoreSessionTest, ADeletedProfilesSecretLivesAsLongAsTheHistoryNamesIt)
{
    OpenSeeded();
    const std::byte sealed[] = {std::byte{1}, std::byte{2}};
    ASSERT_TRUE(Succeeds(core_->Persistence().StoreSecret(L"sec_key", L"output.streaming.stream-key", sealed)));
    OutputProfileRecord profile;
    profile.collection_id = L"col_main";
    profile.name = L"Live";
    profile.broadcast_provider_subtype = L"CustomRtmp";
    profile.target_url = L"rtmp://ingest.example.net/live";
    profile.secret_id = L"sec_key";
    OutputProfileRecord stored;
    // Uses the overload that takes the refusal as plain text; the session is open, so that text is
    // not returned.
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(
        L"closed", [&](WorkspaceSession& workspace) { return workspace.UpsertOutputProfile(profile, stored); })));
    ASSERT_EQ(stored.secret_id, L"sec_key");
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(
        L"closed", [&](WorkspaceSession& workspace) { return workspace.DeleteOutputProfile(stored.id); })));

    // The profile is gone from the workspace, but undo could still bring it back, and the restored
    // profile would need its secret. Pruning therefore keeps the row. Closing drops the history,
    // after which nothing names the secret and the row goes too.
    ASSERT_TRUE(Succeeds(core_->PruneOutputProfileSecrets(true)));
    EXPECT_EQ(Value("SELECT count(*) FROM core_secrets WHERE secret_id = 'sec_key';"), "1");
    ASSERT_TRUE(Succeeds(core_->Close()));
    EXPECT_EQ(Value("SELECT count(*) FROM core_secrets WHERE secret_id = 'sec_key';"), "0");
}

} // namespace
} // namespace Orvex::Native::Core
