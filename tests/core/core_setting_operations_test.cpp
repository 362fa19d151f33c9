/*
 * Exercises the functions that draft, check and save core settings, the ones that store a
 * collection's view state, and the pruning of output profile secrets. A value is either drafted
 * with SetCoreSettingValue and saved by CommitCoreSettings, or checked and saved in one batch by
 * ApplyCoreSettingsAtomically; both ways must enforce the same pair rules. The fixtures share the
 * settings, database, workspace and studio session bundled in core_. Tests compare the loaded
 * value, the studio session and the stored row, since a refused or failed save must leave them
 * consistent. Rows written by direct SQL are seen after LoadSettings.
 */
#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/domain/FilterRecords.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/settings/SettingKeys.h"
#include "tests/core/core_settings_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// This key and the next are checked as a pair and stored in the rows of the active collection, so
// the tests read them with StoredScoped. The studio and tray keys are global rows.
constexpr wchar_t kEnabled[] = L"guest.audioFilters.enabled";
constexpr wchar_t kPreset[] = L"guest.audioFilters.presetId";
// The studio pair has one rule: duplicating sources may be on only while duplicating the scene is
// on.
constexpr wchar_t kScene[] = L"studioMode.duplicateScene";
constexpr wchar_t kSources[] = L"studioMode.duplicateSources";
// Holds a reference to a secret, which the ordinary setting calls refuse to change.
constexpr wchar_t kSecretKey[] = L"automation.remote.websocket.passwordSecretId";
// A Boolean with no rule of its own in these tests. It rides along in refused batches to show that
// their valid part is not kept either.
constexpr wchar_t kPlainKey[] = L"shell.systemTray.minimizeWhenStarted";

SettingSnapshot Update(std::wstring key, SettingValue value)
{
    return SettingSnapshot{std::move(key), std::move(value)};
}

// The id doubles as the name. The owner kind and the node kinds decide whether guest audio may use
// the preset; an empty list of kinds gives a preset without items.
FilterPresetRecord Preset(const wchar_t* id, FilterNodeOwnerKind owner, std::vector<const wchar_t*> kinds)
{
    FilterPresetRecord preset;
    preset.id = id;
    preset.name = id;
    preset.owner_kind = owner;
    for (const wchar_t* kind : kinds)
    {
        FilterPresetItemRecord item;
        item.node_kind = kind;
        item.enabled = true;
        preset.items.push_back(item);
    }
    return preset;
}

// Supplies the presets and the context that the setting tests work on. In the stored rows they
// compare, the first field is 1 for a Boolean and 4 for text, the second holds the Boolean and the
// last the text: "1|1|0|" is a stored true. A missing row reads as an empty string.
class SettingOperationsTest : public Testing::CoreSettingsTest
{
protected:
    void SetUp() override
    {
        CoreSettingsTest::SetUp();
        // "fpr_voice" and "fpr_mix" are usable. Each of the others has one defect: a visual owner,
        // no items, a visual filter beside an audio one, or an unknown filter kind.
        workspaceState_.filter_presets = {
            Preset(L"fpr_voice", FilterNodeOwnerKinds::AudioInput, {L"orvex_audio_compressor"}),
            Preset(L"fpr_mix", FilterNodeOwnerKinds::AudioMix, {L"orvex_audio_compressor"}),
            Preset(L"fpr_visual", FilterNodeOwnerKinds::Source, {L"orvex_audio_compressor"}),
            Preset(L"fpr_empty", FilterNodeOwnerKinds::AudioInput, {}),
            Preset(L"fpr_mixed", FilterNodeOwnerKinds::AudioInput, {L"orvex_audio_compressor", SelectedFaceBlurFilterKind}),
            Preset(L"fpr_unknown", FilterNodeOwnerKinds::AudioInput, {L"orvex_audio_gone"}),
        };
        // Runs after construction, so the override of a derived fixture is the one called. Its
        // rows must be in place before the workspace is stored and the settings are loaded for it.
        ExtendWorkspace();
        StoreWorkspace();
        LoadSettings();
    }

    // Applies the batch on an open core with workspaceState_ as the active workspace. Leaving out
    // expected means the batch is not tied to a particular collection.
    CoreResult Apply(const std::vector<SettingSnapshot>& updates, std::wstring_view expected = L"")
    {
        return ApplyCoreSettingsAtomically(core_, true, &workspaceState_, updates, expected);
    }

    // Asks the studio session itself, not the settings, so a test can tell whether an option
    // really reached the session.
    StudioTransitionSnapshot Studio() const { return studio_.Snapshot(workspaceState_); }
    // Rows a test adds to the workspace before it is stored.
    virtual void ExtendWorkspace() {}

    StudioTransitionSession studio_;
    // Members are initialised in the order they are declared, so studio_ has to stand above the
    // context that is built from it.
    CoreSettingsContext core_{settings_, persistence_, workspace_, studio_};
};

// The open state is an argument of each call, so passing false is enough to test the refusal
// although the fixture has a loaded database.
TEST_F(SettingOperationsTest, NothingIsReadEditedOrSavedBeforeOpening)
{
    SettingValue value;
    EXPECT_EQ(GetCoreSettingValue(settings_, false, kPlainKey, value).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(SetCoreSettingValue(settings_, false, kPlainKey, SettingValue::Boolean(true)).code,
              CoreErrorCode::NotOpen);
    EXPECT_EQ(CommitCoreSettings(core_, false).code, CoreErrorCode::NotOpen);
    // Even an empty batch is refused, so the open check does not depend on there being something
    // to save.
    EXPECT_EQ(ApplyCoreSettingsAtomically(core_, false, &workspaceState_, {}, L"").code, CoreErrorCode::NotOpen);
    EXPECT_FALSE(Value(kPlainKey).booleanValue);
}

// The call passes false for open and still gets InvalidArgument instead of NotOpen: the managed
// key is checked before the open state.
TEST_F(SettingOperationsTest, TheManagedGuestAudioKeyIsRefusedEvenBeforeOpening)
{
    const std::wstring managed = L"guest.audioFilters.initializedInputs";
    EXPECT_TRUE(FailsWith(SetCoreSettingValue(settings_, false, managed, SettingValue::Text(L"x")),
                          CoreErrorCode::InvalidArgument, L"Guest audio initialization is managed automatically."));
    // The valid update stands first in the batch, yet it must not survive the refusal of the
    // second one.
    EXPECT_TRUE(FailsWith(Apply({Update(kPlainKey, SettingValue::Boolean(true)), Update(managed, SettingValue::Text(L"x"))}),
                          CoreErrorCode::InvalidArgument, L"Guest audio initialization is managed automatically."));
    EXPECT_FALSE(Value(kPlainKey).booleanValue);
    EXPECT_EQ(Value(managed).textValue, L"");
}

// A draft and a batch are refused with the same key, and neither the loaded value nor the stored
// row may change.
TEST_F(SettingOperationsTest, SecretReferencesChangeOnlyWithTheirSecret)
{
    const SettingValue reference = SettingValue::SecretReference(L"sec_0123456789abcdef");
    EXPECT_TRUE(FailsWith(SetCoreSettingValue(settings_, true, kSecretKey, reference), CoreErrorCode::InvalidArgument,
                          L"native.d28c5d3e39f1557e"));
    EXPECT_TRUE(FailsWith(Apply({Update(kPlainKey, SettingValue::Boolean(true)), Update(kSecretKey, reference)}),
                          CoreErrorCode::InvalidArgument, L"native.d28c5d3e39f1557e"));
    EXPECT_EQ(Value(kSecretKey).textValue, L"");
    EXPECT_FALSE(Value(kPlainKey).booleanValue);
    EXPECT_EQ(StoredGlobal("automation.remote.websocket.passwordSecretId"), "");
}

// Follows one value through both stages: after the set it is readable but has no row, and the
// commit writes the row.
TEST_F(SettingOperationsTest, ADraftIsReadBackThroughTheCoreAndSavedByCommit)
{
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kPlainKey, SettingValue::Boolean(true))));
    SettingValue value;
    ASSERT_TRUE(Succeeds(GetCoreSettingValue(settings_, true, kPlainKey, value)));
    EXPECT_TRUE(value.booleanValue);
    EXPECT_EQ(StoredGlobal("shell.systemTray.minimizeWhenStarted"), "");
    ASSERT_TRUE(Succeeds(CommitCoreSettings(core_, true)));
    EXPECT_EQ(StoredGlobal("shell.systemTray.minimizeWhenStarted"), "1|1|0|");
}

TEST_F(SettingOperationsTest, GuestAudioFiltersNeedAUsableAudioPreset)
{
    // A preset is checked even while the filters are off: the mix preset passes and the visual one
    // is refused without any change to the enabled key. Having no preset is a fault only when the
    // filters are turned on.
    const struct
    {
        const char* name;
        std::vector<SettingSnapshot> updates;
        std::wstring refusal; // empty: accepted
    } cases[] = {
        {"enabled together with a voice preset",
         {Update(kEnabled, SettingValue::Boolean(true)), Update(kPreset, SettingValue::Text(L"fpr_voice"))}, L""},
        {"a mix preset while disabled", {Update(kPreset, SettingValue::Text(L"fpr_mix"))}, L""},
        {"enabled without a preset", {Update(kEnabled, SettingValue::Boolean(true))}, L"native.49ef2cb054a8d1ca"},
        {"a visual preset while disabled", {Update(kPreset, SettingValue::Text(L"fpr_visual"))},
         L"native.d769a57f54a2385c"},
        {"a preset without items", {Update(kPreset, SettingValue::Text(L"fpr_empty"))}, L"native.d769a57f54a2385c"},
        {"a preset that does not exist", {Update(kPreset, SettingValue::Text(L"fpr_gone"))},
         L"native.d769a57f54a2385c"},
        {"a preset with a visual filter", {Update(kPreset, SettingValue::Text(L"fpr_mixed"))},
         L"native.eb58c97efa76ec6e"},
        {"a preset with an unknown filter", {Update(kPreset, SettingValue::Text(L"fpr_unknown"))},
         L"native.eb58c97efa76ec6e"},
        {"a preset id that is no text", {Update(kPreset, SettingValue::Boolean(true))}, L"native.33dead46dbba17a0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DomainSnapshot workspace = workspace_.Snapshot();
        // The check looks at the updates on top of the current settings. "Enabled without a
        // preset" names one key, and the refusal comes from the preset that is still unset.
        const CoreResult checked = ValidateGuestAudioPresetSelection(settings_, workspace, c.updates);
        if (c.refusal.empty())
        {
            // Accepted cases are checked but not applied here. Had the first one been saved,
            // "fpr_voice" would be the current preset and "enabled without a preset" would no
            // longer be refused.
            EXPECT_TRUE(Succeeds(checked));
        }
        else
        {
            EXPECT_TRUE(FailsWith(checked, CoreErrorCode::InvalidArgument, c.refusal));
            // The batch call must give the same answer as the bare check, and the next line makes
            // sure that it wrote no preset.
            EXPECT_TRUE(FailsWith(Apply(c.updates), CoreErrorCode::InvalidArgument, c.refusal));
            EXPECT_EQ(StoredScoped("col_main", "guest.audioFilters.presetId"), "");
        }
    }
    // Applied last, once the refusals no longer depend on the initial state, to show that an
    // accepted pair is saved as well.
    ASSERT_TRUE(Succeeds(Apply(cases[0].updates)));
    EXPECT_EQ(StoredScoped("col_main", "guest.audioFilters.presetId"), "4|0|0|fpr_voice");
    EXPECT_EQ(StoredScoped("col_main", "guest.audioFilters.enabled"), "1|1|0|");
}

// Drafts are not checked when they are set, so an incomplete pair can be drafted; the commit is
// where it is refused.
TEST_F(SettingOperationsTest, CommittingChecksTheDraftedGuestAudioSettingsAndKeepsThemOnRefusal)
{
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kEnabled, SettingValue::Boolean(true))));
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kPlainKey, SettingValue::Boolean(true))));
    // The enabled draft lacks a preset, and that holds back the whole commit: the tray draft is
    // valid by itself but stays dirty and gets no row.
    EXPECT_TRUE(FailsWith(CommitCoreSettings(core_, true), CoreErrorCode::InvalidArgument, L"native.49ef2cb054a8d1ca"));
    EXPECT_TRUE(settings_.IsDirty(kEnabled));
    EXPECT_TRUE(settings_.IsDirty(kPlainKey));
    EXPECT_EQ(StoredGlobal("shell.systemTray.minimizeWhenStarted"), "");

    // Adding the missing preset is enough. The enabled draft survived the refusal and is saved now
    // without being set again.
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kPreset, SettingValue::Text(L"fpr_voice"))));
    ASSERT_TRUE(Succeeds(CommitCoreSettings(core_, true)));
    EXPECT_EQ(StoredScoped("col_main", "guest.audioFilters.enabled"), "1|1|0|");
}

TEST_F(SettingOperationsTest, ABatchSavesOnlyIntoTheCollectionItWasMadeFor)
{
    // "col_main" is active, so a batch made for "col_other" is refused whatever it contains; this
    // keeps a late batch from landing in the wrong collection.
    EXPECT_TRUE(FailsWith(Apply({Update(kEnabled, SettingValue::Boolean(false))}, L"col_other"), CoreErrorCode::NotFound,
                          L"audio.collection.changed.CoreSession.ApplySettingsAtomically"));
    // Without an active workspace there is no collection that could match the expected one, so the
    // answer is the same.
    EXPECT_TRUE(FailsWith(ApplyCoreSettingsAtomically(core_, true, nullptr, {}, L"col_main"), CoreErrorCode::NotFound,
                          L"audio.collection.changed.CoreSession.ApplySettingsAtomically"));
    ASSERT_TRUE(Succeeds(Apply({Update(kPreset, SettingValue::Text(L"fpr_mix"))}, L"col_main")));
    // A global key needs no active workspace, provided that the batch names no collection.
    ASSERT_TRUE(Succeeds(ApplyCoreSettingsAtomically(core_, true, nullptr, {Update(kPlainKey, SettingValue::Boolean(true))}, L"")));
    EXPECT_EQ(StoredGlobal("shell.systemTray.minimizeWhenStarted"), "1|1|0|");
}

// Turns both options on first; the refused batches then start from that state and must leave it
// untouched.
TEST_F(SettingOperationsTest, StudioDuplicationOptionsAreAppliedAndSavedTogether)
{
    ASSERT_TRUE(Succeeds(Apply({Update(kScene, SettingValue::Boolean(true)), Update(kSources, SettingValue::Boolean(true))})));
    EXPECT_TRUE(Studio().duplicateScene);
    EXPECT_TRUE(Studio().duplicateSources);
    EXPECT_EQ(StoredGlobal("studioMode.duplicateSources"), "1|1|0|");

    // In the first case the valid sources update precedes the bad one and must not be kept. In the
    // second, scene goes off while sources is still on from before, so the resulting pair breaks
    // the rule although the batch names just one key.
    const struct
    {
        const char* name;
        std::vector<SettingSnapshot> updates;
        std::wstring refusal;
    } refused[] = {
        {"an option that is no Boolean", {Update(kSources, SettingValue::Boolean(false)), Update(kScene, SettingValue::Text(L"on"))},
         L"native.a33c8fb16387e962"},
        {"sources without scene", {Update(kScene, SettingValue::Boolean(false))}, L"native.bdbb68334c1dd313"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(Apply(c.updates), CoreErrorCode::InvalidArgument, c.refusal));
        // The session and both rows are checked each time, because a partial change could show up
        // in either place.
        EXPECT_TRUE(Studio().duplicateScene);
        EXPECT_TRUE(Studio().duplicateSources);
        EXPECT_EQ(StoredGlobal("studioMode.duplicateScene"), "1|1|0|");
        EXPECT_EQ(StoredGlobal("studioMode.duplicateSources"), "1|1|0|");
    }
}

// Both options start off, so turning on sources alone yields the refused pair. The missing row and
// the unchanged value show that the check precedes the write.
TEST_F(SettingOperationsTest, SourcesWithoutSceneAreRefusedBeforeAnythingIsWritten)
{
    EXPECT_TRUE(FailsWith(Apply({Update(kSources, SettingValue::Boolean(true))}), CoreErrorCode::InvalidArgument,
                          L"native.bdbb68334c1dd313"));
    EXPECT_EQ(StoredGlobal("studioMode.duplicateSources"), "");
    EXPECT_FALSE(Value(kSources).booleanValue);
}

// The batch itself is valid and fails in the database, so the studio session and the loaded value
// must both read off afterwards.
TEST_F(SettingOperationsTest, AFailedSavePutsTheStudioOptionsBack)
{
    // Makes the database reject changes to this table through triggers, so the failure comes from
    // the write and not from a check.
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(Apply({Update(kScene, SettingValue::Boolean(true))}).Failed());
    EXPECT_FALSE(Studio().duplicateScene);
    EXPECT_FALSE(Value(kScene).booleanValue);
}

// Goes through a refused, an accepted and a failed commit in sequence; each step builds on the
// drafts and values left by the one before.
TEST_F(SettingOperationsTest, CommittedStudioDraftsFollowTheBatchRule)
{
    // A refused pair is never stored and the drafts stay.
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kSources, SettingValue::Boolean(true))));
    // Drafting sources alone was allowed, but the commit looks at the resulting pair, with scene
    // still off.
    EXPECT_TRUE(FailsWith(CommitCoreSettings(core_, true), CoreErrorCode::InvalidArgument, L"native.bdbb68334c1dd313"));
    EXPECT_EQ(StoredGlobal("studioMode.duplicateSources"), "");
    EXPECT_TRUE(settings_.IsDirty(kSources));

    // An accepted pair reaches the studio session with the save...
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kScene, SettingValue::Boolean(true))));
    // The sources draft is still pending, so this commit saves both options together and the pair
    // is now on/on.
    ASSERT_TRUE(Succeeds(CommitCoreSettings(core_, true)));
    EXPECT_TRUE(Studio().duplicateScene);
    EXPECT_TRUE(Studio().duplicateSources);
    EXPECT_EQ(StoredGlobal("studioMode.duplicateSources"), "1|1|0|");

    // ...and leaves it again when the save fails.
    ASSERT_TRUE(Succeeds(SetCoreSettingValue(settings_, true, kSources, SettingValue::Boolean(false))));
    // Scene on with sources off is a permitted pair, so the refused write is what makes this
    // commit fail.
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(CommitCoreSettings(core_, true).Failed());
    // The draft said off, but the session must go on working with the last stored value, which is
    // on.
    EXPECT_TRUE(Studio().duplicateSources);
}

// Shows that reading tolerates a stored pair which the setting calls would refuse.
TEST_F(SettingOperationsTest, StoredSourcesWithoutSceneReadAsOff)
{
    // Reads the settings anew at each call, so the same lambda reflects the rows loaded in
    // between.
    const auto options = [&]() { return ReadStudioDuplicationOptions(settings_); };
    EXPECT_FALSE(options().duplicateScene);
    // Writes the row directly, which bypasses the pair rule, and needs the reload below to take
    // effect.
    Exec("INSERT INTO core_settings VALUES ('studioMode.duplicateSources', 1, 1, 0, 0, '', 'T0');");
    LoadSettings();
    EXPECT_FALSE(options().duplicateSources);
    // Because sources reads as off, the options handed to the session form a permitted pair and
    // are accepted.
    EXPECT_TRUE(Succeeds(studio_.ConfigureOptions(workspaceState_, options().duplicateScene, options().duplicateSources)));

    Exec("INSERT INTO core_settings VALUES ('studioMode.duplicateScene', 1, 1, 0, 0, '', 'T0');");
    // With the scene row present, the sources row counts again. Reading it as off earlier did not
    // alter what was stored.
    LoadSettings();
    EXPECT_TRUE(options().duplicateScene);
    EXPECT_TRUE(options().duplicateSources);
}

// ---- View state of the active collection ----------------------------------------------

class ViewStateTest : public SettingOperationsTest
{
protected:
    // Adds a second collection, so the tests have an inactive one to address, and an item in
    // "scn_main", so a card can be an item as well as a scene.
    void ExtendWorkspace() override
    {
        Testing::AddLeadingCollection(workspaceState_);
        SceneItemRecord item;
        item.id = L"itm_card";
        item.scene_id = L"scn_main";
        item.source_id = L"src_replay_a";
        workspaceState_.scene_items.push_back(item);
    }

    // Folds or unfolds a card on an open core, in the active collection unless the test names
    // another.
    CoreResult Fold(std::wstring_view card, bool folded, std::wstring_view collection = L"col_main")
    {
        return SetActionCardFolded(core_, true, &workspaceState_, collection, card, folded);
    }
    // The folded ids share one text value, separated by line breaks.
    std::string StoredFolded() { return StoredScoped("col_main", "workspace.actionCard.foldedIds"); }
};

TEST_F(ViewStateTest, ThePreviewLockReportsItsPreviousValueAndWritesOnlyAChange)
{
    // Starts as true so that reading false afterwards proves the call filled it in with the old
    // value.
    bool previous = true;
    ASSERT_TRUE(Succeeds(SetScopedPreviewEditLock(core_, true, &workspaceState_, L"col_main", true, previous)));
    EXPECT_FALSE(previous);
    EXPECT_EQ(StoredScoped("col_main", "workspace.preview.locked"), "1|1|0|");

    // From here on any write to the collection's rows fails. The second call asks for the value
    // already set and can succeed only by writing nothing.
    RefuseWritesTo("core_guest_settings");
    ASSERT_TRUE(Succeeds(SetScopedPreviewEditLock(core_, true, &workspaceState_, L"col_main", true, previous)));
    EXPECT_TRUE(previous);
}

// Setting refuses a closed core, a missing workspace, an unnamed collection and any collection but
// the active one, with one code and key for all. Restoring is refused for a closed core and for
// "col_gone", under its own key.
TEST_F(ViewStateTest, ThePreviewLockNeedsTheActiveCollectionOfAnOpenCore)
{
    const std::wstring setKey = L"automation.workspace.job.invalid.CoreSession.SetScopedPreviewEditLock";
    const std::wstring restoreKey = L"automation.workspace.job.invalid.CoreSession.RestoreScopedPreviewEditLock";
    bool previous = false;
    EXPECT_TRUE(FailsWith(SetScopedPreviewEditLock(core_, false, &workspaceState_, L"col_main", true, previous),
                          CoreErrorCode::NotFound, setKey));
    EXPECT_TRUE(FailsWith(SetScopedPreviewEditLock(core_, true, nullptr, L"col_main", true, previous),
                          CoreErrorCode::NotFound, setKey));
    EXPECT_TRUE(FailsWith(SetScopedPreviewEditLock(core_, true, &workspaceState_, L"", true, previous),
                          CoreErrorCode::NotFound, setKey));
    EXPECT_TRUE(FailsWith(SetScopedPreviewEditLock(core_, true, &workspaceState_, L"col_other", true, previous),
                          CoreErrorCode::NotFound, setKey));
    EXPECT_TRUE(FailsWith(RestoreScopedPreviewEditLock(core_, true, &workspaceState_, L"col_gone", false, true),
                          CoreErrorCode::NotFound, restoreKey));
    EXPECT_TRUE(FailsWith(RestoreScopedPreviewEditLock(core_, false, &workspaceState_, L"col_main", false, true),
                          CoreErrorCode::NotFound, restoreKey));
    // None of the refused calls may have moved the lock, although each tried to set it to true.
    EXPECT_FALSE(Value(kPreviewEditLockSettingKey).booleanValue);
}

// The first Boolean is the value the lock must still have, the second the value to put back. The
// lock is false at the start, so (true, true) finds a mismatch and does nothing, while (false,
// true) matches and sets it to true. A mismatch still counts as success.
TEST_F(ViewStateTest, RestoringTheLockUndoesOnlyAnUnchangedLock)
{
    // Someone else changed it since: nothing is restored.
    ASSERT_TRUE(Succeeds(RestoreScopedPreviewEditLock(core_, true, &workspaceState_, L"col_main", true, true)));
    EXPECT_FALSE(Value(kPreviewEditLockSettingKey).booleanValue);
    ASSERT_TRUE(Succeeds(RestoreScopedPreviewEditLock(core_, true, &workspaceState_, L"col_main", false, true)));
    EXPECT_TRUE(Value(kPreviewEditLockSettingKey).booleanValue);
    EXPECT_EQ(StoredScoped("col_main", "workspace.preview.locked"), "1|1|0|");
}

// The loaded settings belong to the active collection, so for an inactive one the comparison and
// the write go to its stored row.
TEST_F(ViewStateTest, RestoringTheLockOfAnInactiveCollectionComparesItsStoredRow)
{
    // "col_other" was stored with its lock row false.
    ASSERT_EQ(StoredScoped("col_other", "workspace.preview.locked"), "1|0|0|");
    ASSERT_TRUE(Succeeds(RestoreScopedPreviewEditLock(core_, true, &workspaceState_, L"col_other", true, true)));
    // The stored false differs from the expected true, so the row stays as it is; the next call
    // expects false and changes it to true.
    EXPECT_EQ(StoredScoped("col_other", "workspace.preview.locked"), "1|0|0|");
    ASSERT_TRUE(Succeeds(RestoreScopedPreviewEditLock(core_, true, &workspaceState_, L"col_other", false, true)));
    EXPECT_EQ(StoredScoped("col_other", "workspace.preview.locked"), "1|1|0|");
    // The active collection's value is not touched.
    EXPECT_FALSE(Value(kPreviewEditLockSettingKey).booleanValue);

    // Without a stored row nothing is written.
    Exec("DELETE FROM core_guest_settings WHERE collection_id = 'col_other';");
    // A missing row does not count as false: the expected value is false here, yet the call
    // succeeds without creating a row.
    ASSERT_TRUE(Succeeds(RestoreScopedPreviewEditLock(core_, true, &workspaceState_, L"col_other", false, true)));
    EXPECT_EQ(StoredScoped("col_other", "workspace.preview.locked"), "");
}

// The list is kept unique and is cleaned against the workspace whenever another card is folded.
TEST_F(ViewStateTest, FoldedCardsAreKeptOnceInOrderAndDropDeletedIds)
{
    ASSERT_TRUE(Succeeds(Fold(L"scn_main", true)));
    ASSERT_TRUE(Succeeds(Fold(L"itm_card", true)));
    ASSERT_TRUE(Succeeds(Fold(L"scn_main", true)));
    // Three folds, two entries: "scn_main" was folded twice and appears once. It was also folded
    // first but is listed last, so the order is not that of first folding.
    EXPECT_EQ(StoredFolded(), "4|0|0|itm_card\nscn_main");

    // Unfolding a card that is not folded writes nothing.
    RefuseWritesTo("core_guest_settings");
    // Succeeds although writes are refused, which proves that no row was touched.
    ASSERT_TRUE(Succeeds(Fold(L"scn_replay_a", false)));
    // The folds below have to write again, so the triggers for insert, update and delete must all
    // go first.
    Exec("DROP TRIGGER refuse_INSERT_core_guest_settings;");
    Exec("DROP TRIGGER refuse_UPDATE_core_guest_settings;");
    Exec("DROP TRIGGER refuse_DELETE_core_guest_settings;");

    // The item is gone from the workspace: folding another card drops it.
    std::erase_if(workspaceState_.scene_items, [](const SceneItemRecord& item) { return item.id == L"itm_card"; });
    // The removed item is taken from workspaceState_, the snapshot passed along with each fold, so
    // "itm_card" disappears from the list although it was not unfolded.
    ASSERT_TRUE(Succeeds(Fold(L"scn_replay_b", true)));
    EXPECT_EQ(StoredFolded(), "4|0|0|scn_main\nscn_replay_b");
    ASSERT_TRUE(Succeeds(Fold(L"scn_main", false)));
    // Reads the loaded setting instead of the row, so the value in memory must follow the change
    // too. Unfolding "scn_main" leaves one id and no separator.
    EXPECT_EQ(Value(kActionCardFoldedIdsSettingKey).textValue, L"scn_replay_b");
}

// Two answers are kept apart: InvalidArgument for a malformed id, a closed core or a collection
// that is not active, and NotFound for an id the active collection does not have.
TEST_F(ViewStateTest, CardsOutsideTheActiveCollectionAreRefused)
{
    const std::wstring invalid = L"workspace.actionCard.foldSaveFailed.CoreSession.SetActionCardFolded";
    const std::wstring unknown = L"workspace.actionCard.foldSaveFailed.CoreSession.SetActionCardFolded2";
    // Ids are stored with line breaks between them, so an id that contained one would read back as
    // two entries. A carriage return is refused as well.
    EXPECT_TRUE(FailsWith(Fold(L"scn_main\n", true), CoreErrorCode::InvalidArgument, invalid));
    EXPECT_TRUE(FailsWith(Fold(L"scn\rmain", true), CoreErrorCode::InvalidArgument, invalid));
    EXPECT_TRUE(FailsWith(Fold(L"", true), CoreErrorCode::InvalidArgument, invalid));
    EXPECT_TRUE(FailsWith(Fold(L"scn_other", true, L"col_other"), CoreErrorCode::InvalidArgument, invalid));
    EXPECT_TRUE(FailsWith(SetActionCardFolded(core_, false, &workspaceState_, L"col_main", L"scn_main", true),
                          CoreErrorCode::InvalidArgument, invalid));
    // The same id as in the "col_other" call above, now under the active collection: the
    // collection passes the check and the card is what is not found.
    EXPECT_TRUE(FailsWith(Fold(L"scn_other", true), CoreErrorCode::NotFound, unknown));
    EXPECT_TRUE(FailsWith(Fold(L"itm_missing", true), CoreErrorCode::NotFound, unknown));
    // After eight refused folds the collection must still have no row.
    EXPECT_EQ(StoredFolded(), "");
}

TEST_F(ViewStateTest, APanelViewIsStoredForThePanelViewKeysOnly)
{
    const std::wstring refused = L"The panel view could not be saved. Reopen the collection and try again.";
    ASSERT_TRUE(Succeeds(SetCollectionPanelView(core_, true, &workspaceState_, L"col_main", L"workspace.panelView.scene",
                                                L"Grid")));
    EXPECT_EQ(StoredScoped("col_main", "workspace.panelView.scene"), "4|0|0|Grid");

    // The lock key is a real setting of the same collection, but this function takes panel view
    // keys and nothing else.
    EXPECT_TRUE(FailsWith(SetCollectionPanelView(core_, true, &workspaceState_, L"col_main", kPreviewEditLockSettingKey,
                                                 L"Grid"),
                          CoreErrorCode::InvalidArgument, refused));
    // Key and view would be acceptable; the inactive collection is the reason for the refusal.
    EXPECT_TRUE(FailsWith(SetCollectionPanelView(core_, true, &workspaceState_, L"col_other",
                                                 L"workspace.panelView.scene", L"List"),
                          CoreErrorCode::InvalidArgument, refused));
    // A view the panel does not offer is refused by the catalog.
    EXPECT_TRUE(SetCollectionPanelView(core_, true, &workspaceState_, L"col_main", L"workspace.panelView.overlay",
                                       L"PreviewCard")
                    .Failed());
    // The refused view must not replace the value the panel had.
    EXPECT_EQ(Value(L"workspace.panelView.overlay").textValue, L"Details");
}

// ---- Output profile secrets ------------------------------------------------------------

class OutputProfileSecretsTest : public Testing::CoreSettingsTest
{
protected:
    // The tests look at ids and purposes, so the same two bytes serve as content for every secret.
    void StoreSecret(const wchar_t* id, const wchar_t* purpose)
    {
        const std::byte sealed[] = {std::byte{1}, std::byte{2}};
        // An assertion in a helper ends the helper, not the test that called it. The test goes on,
        // already marked as failed.
        ASSERT_TRUE(Succeeds(persistence_.StoreSecret(id, purpose, sealed)));
    }
    // Sorted by id so that the result can be compared with a fixed list, independent of the order
    // of storing.
    std::vector<std::string> Secrets()
    {
        return Tests::Persistence::QueryRows(persistence_.Connection(),
                                             "SELECT secret_id FROM core_secrets ORDER BY secret_id;");
    }
    // An empty secret makes a profile that refers to none, which the pruning and the id list must
    // pass over.
    static OutputProfileRecord Profile(const wchar_t* id, const wchar_t* secret)
    {
        OutputProfileRecord profile;
        profile.id = id;
        profile.collection_id = L"col_main";
        profile.secret_id = secret;
        return profile;
    }
};

// Of the five secrets, "sec_kept" belongs to a present profile, "sec_undo" to one found only in
// the undo history, two output secrets to no profile, and "sec_token" has a purpose outside the
// outputs.
TEST_F(OutputProfileSecretsTest, SecretsOfDeletedProfilesLastOnlyWhileUndoCanBringThemBack)
{
    StoreSecret(L"sec_kept", L"output.streaming.stream-key");
    StoreSecret(L"sec_undo", L"output.streaming.stream-key");
    StoreSecret(L"sec_orphan_srt", L"output.srt.passphrase");
    StoreSecret(L"sec_orphan_rist", L"output.rist.password");
    StoreSecret(L"sec_token", L"broadcast.account.access-token");

    // This snapshot goes into the undo history, and the one restored below becomes the present
    // state. "sec_undo" is then reachable through undo alone.
    DomainSnapshot withBoth = workspaceState_;
    withBoth.output_profiles = {Profile(L"out_kept", L"sec_kept"), Profile(L"out_deleted", L"sec_undo")};
    workspace_.RecordDomainMutation(withBoth);
    DomainSnapshot current = workspaceState_;
    current.output_profiles = {Profile(L"out_kept", L"sec_kept"), Profile(L"out_plain", L"")};
    workspace_.RestoreSnapshot(current);

    // With true the history counts as a reference, so "sec_undo" stays and the two orphans go.
    ASSERT_TRUE(Succeeds(PruneOutputProfileSecrets(workspace_, persistence_, true)));
    EXPECT_EQ(Secrets(), (std::vector<std::string>{"sec_kept", "sec_token", "sec_undo"}));
    // Without the history "sec_undo" has no reference left and is removed. "sec_token" survives
    // both runs although no profile names it, because pruning deals with output secrets.
    ASSERT_TRUE(Succeeds(PruneOutputProfileSecrets(workspace_, persistence_, false)));
    EXPECT_EQ(Secrets(), (std::vector<std::string>{"sec_kept", "sec_token"}));
}

// "sec_b" is used in the present state and in the history, "sec_a" only in the present, "sec_c"
// only in the history.
TEST_F(OutputProfileSecretsTest, TheReferencedIdsComeSortedWithoutRepeats)
{
    DomainSnapshot history = workspaceState_;
    history.output_profiles = {Profile(L"out_a", L"sec_b"), Profile(L"out_b", L"sec_c")};
    workspace_.RecordDomainMutation(history);
    DomainSnapshot current = workspaceState_;
    current.output_profiles = {Profile(L"out_a", L"sec_b"), Profile(L"out_c", L"sec_a"), Profile(L"out_d", L"")};
    workspace_.RestoreSnapshot(current);
    // The present profiles name "sec_b" before "sec_a", so the result has been sorted; the profile
    // without a secret adds no empty entry.
    EXPECT_EQ(workspace_.OutputProfileSecretIds(false), (std::vector<std::wstring>{L"sec_a", L"sec_b"}));
    // Adding the history joins a, b with b, c: three ids, with "sec_b" listed once.
    EXPECT_EQ(workspace_.OutputProfileSecretIds(true), (std::vector<std::wstring>{L"sec_a", L"sec_b", L"sec_c"}));
}

TEST_F(OutputProfileSecretsTest, PruningNeedsAnOpenDatabase)
{
    // The workspace is still intact after this, so the refusal comes from the closed database.
    persistence_.Close();
    EXPECT_EQ(PruneOutputProfileSecrets(workspace_, persistence_, false).code, CoreErrorCode::NotOpen);
}

} // namespace
} // namespace Orvex::Native::Core
