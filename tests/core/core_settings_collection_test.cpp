/*
 * Exercises how the settings session keeps separate values for a workspace collection, and what
 * happens when the active collection changes. The fixture stores a workspace with two collections,
 * and the tests then hand settings_ either that snapshot or an altered copy of it. A change of
 * collection takes two steps: PrepareCollection works out values and defaults into a
 * PreparedCollectionSettings, and ApplyPreparedCollection puts them in force. Load instead sets
 * the collection directly, as at opening. Tests that use the session's current values must load
 * before they switch or set drafts, and rows written through persistence_ count only from the next
 * load or prepare.
 */
#include "tests/core/core_settings_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

constexpr wchar_t kPreviewLock[] = L"workspace.preview.locked";
constexpr wchar_t kTransitionIn[] = L"guest.transition.in.id";
constexpr wchar_t kTransitionOut[] = L"guest.transition.out.id";
constexpr wchar_t kTransitionShift[] = L"guest.transition.shift.id";
constexpr wchar_t kBaseChat[] = L"platformChat.broadcast.base";
// Unlike the guest and preview keys above, this one does not belong to a collection: its draft
// survives a switch, and a collection row that carries it makes Load fail.
constexpr wchar_t kGlobalKey[] = L"automation.localControls.scenePositionsInitialized";

SettingSnapshot Update(std::wstring key, SettingValue value)
{
    return SettingSnapshot{std::move(key), std::move(value)};
}

// The id doubles as the name. Records are active unless the caller says otherwise, because only
// active ones can become a guest default.
SavedSceneTransitionRecord Transition(const wchar_t* id, const wchar_t* collection, SceneTransitionKind kind,
                                      bool active = true)
{
    SavedSceneTransitionRecord transition;
    transition.id = id;
    transition.collection_id = collection;
    transition.name = id;
    transition.transition_kind = TransitionKindValue(kind);
    transition.is_active = active;
    return transition;
}

// The main collection and the inactive "col_other", each with an active fade and move.
class CollectionSettingsTest : public Testing::CoreSettingsTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below extend workspaceState_;
        // StoreWorkspace runs last so that the added moves are part of what it stores.
        CoreSettingsTest::SetUp();
        Testing::AddLeadingCollection(workspaceState_);
        workspaceState_.saved_scene_transitions.push_back(
            Transition(L"trn_move", L"col_main", SceneTransitionKind::Move));
        workspaceState_.saved_scene_transitions.push_back(
            Transition(L"trn_move_other", L"col_other", SceneTransitionKind::Move));
        StoreWorkspace();
    }

    // The workspace in which "col_other" is the active collection.
    DomainSnapshot OtherActive() const
    {
        // Works on a copy, so workspaceState_ still describes the main collection as active and
        // can be used to switch back.
        DomainSnapshot snapshot = workspaceState_;
        for (CollectionRecord& collection : snapshot.collections)
        {
            // Assigns the flag on every record instead of only setting it on one, so "col_main"
            // loses its flag in the same pass.
            collection.is_active = collection.id == L"col_other";
        }
        return snapshot;
    }

    // Runs both steps of a switch. Apply is reached only after a successful prepare, so a refused
    // switch leaves settings_ as it was and the caller gets the error to check.
    CoreResult SwitchTo(std::wstring_view collectionId, const DomainSnapshot& workspace)
    {
        PreparedCollectionSettings prepared;
        CoreResult result = settings_.PrepareCollection(persistence_, collectionId, workspace, prepared);
        if (result.Succeeded())
        {
            settings_.ApplyPreparedCollection(prepared);
        }
        return result;
    }
};

TEST_F(CollectionSettingsTest, SwitchingGivesTheCollectionItsStoredRowsOrItsDefaults)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kPreviewLock, SettingValue::Boolean(true))})));
    const auto listBefore = settings_.AcquireSnapshot();

    // "col_other" has no rows: every scoped key has its default, none is dirty.
    ASSERT_TRUE(Succeeds(SwitchTo(L"col_other", OtherActive())));
    EXPECT_EQ(settings_.ActiveCollectionId(), L"col_other");
    EXPECT_NE(settings_.AcquireSnapshot(), listBefore);
    // True was committed for the main collection just before, so false here shows that the value
    // did not leak into "col_other".
    EXPECT_FALSE(Value(kPreviewLock).booleanValue);
    EXPECT_TRUE(Entry(kPreviewLock).isDefault);
    EXPECT_FALSE(settings_.IsDirty(kPreviewLock));

    // Writes now go to "col_other"; switching back brings the stored row of the main one.
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kTransitionIn, SettingValue::Text(L"x"))})));
    EXPECT_EQ(StoredScoped("col_other", "guest.transition.in.id"), "4|0|0|x");
    ASSERT_TRUE(Succeeds(SwitchTo(L"col_main", workspaceState_)));
    EXPECT_TRUE(Value(kPreviewLock).booleanValue);
    EXPECT_FALSE(Entry(kPreviewLock).isDefault);
    // The "x" written while "col_other" was active must not show up here; the main collection
    // still has its own fade.
    EXPECT_EQ(Value(kTransitionIn).textValue, L"trn_fade");
}

TEST_F(CollectionSettingsTest, AStoredRowEqualToTheCollectionDefaultCountsAsDefault)
{
    // Both rows are written before LoadSettings, since the session reads them while loading.
    ASSERT_TRUE(
        Succeeds(persistence_.UpsertCollectionSetting(L"col_main", Update(kTransitionIn, SettingValue::Text(L"trn_fade")))));
    ASSERT_TRUE(Succeeds(
        persistence_.UpsertCollectionSetting(L"col_main", Update(kTransitionOut, SettingValue::Text(L"trn_move")))));
    LoadSettings();
    // isDefault compares values and does not ask whether a row exists. The default for both keys
    // is "trn_fade", so the stored "trn_fade" counts as default while the stored "trn_move" does
    // not.
    EXPECT_TRUE(Entry(kTransitionIn).isDefault);
    EXPECT_FALSE(Entry(kTransitionOut).isDefault);
    EXPECT_EQ(Value(kTransitionOut).textValue, L"trn_move");
}

TEST_F(CollectionSettingsTest, ThePreviewLockDefaultFollowsTheFunctionalityLevel)
{
    const struct
    {
        std::int32_t level;
        const wchar_t* collection;
        bool locked;
    } cases[] = {
        {kNormalFunctionalityLevel, L"col_main", true},
        {kProFunctionalityLevel, L"col_main", false},
        // A collection the workspace does not hold is not locked.
        {kNormalFunctionalityLevel, L"col_missing", false},
    };
    // A stored collection gets a lock row of its own; the default applies without one.
    Exec("DELETE FROM core_guest_settings;");
    LoadSettings();
    for (const auto& c : cases)
    {
        DomainSnapshot workspace = workspaceState_;
        workspace.collections.front().functionality_level = c.level;
        // Preparing a collection that lacks an active fade or move fails with InvalidState. These
        // two let the "col_missing" case get past that check and reach the lock default; for
        // "col_main" they belong to another collection and change nothing.
        workspace.saved_scene_transitions.push_back(Transition(L"trn_f2", L"col_missing", SceneTransitionKind::Fade));
        workspace.saved_scene_transitions.push_back(Transition(L"trn_m2", L"col_missing", SceneTransitionKind::Move));
        PreparedCollectionSettings prepared;
        ASSERT_TRUE(Succeeds(settings_.PrepareCollection(persistence_, c.collection, workspace, prepared)));
        // With no stored row the working value is taken from the default, so both must agree.
        EXPECT_EQ(prepared.workingValues.at(kPreviewLock).value.booleanValue, c.locked);
        EXPECT_EQ(prepared.defaults.at(kPreviewLock).booleanValue, c.locked);
    }
}

TEST_F(CollectionSettingsTest, GuestTransitionsDefaultToTheFirstActiveFadeAndMoveOfTheCollection)
{
    DomainSnapshot workspace = workspaceState_;
    auto& transitions = workspace.saved_scene_transitions;
    // Placed in front so that each record would win if one condition were dropped: the first fails
    // on the active flag, the second on the collection, the third on the kind.
    transitions.insert(transitions.begin(),
                       {Transition(L"trn_inactive_fade", L"col_main", SceneTransitionKind::Fade, false),
                        Transition(L"trn_foreign_move", L"col_other", SceneTransitionKind::Move),
                        Transition(L"trn_cut", L"col_main", SceneTransitionKind::Cut)});
    // Also a valid move, but it comes after "trn_move", so it shows that the first match in list
    // order is taken.
    transitions.push_back(Transition(L"trn_second_move", L"col_main", SceneTransitionKind::Move));
    ASSERT_TRUE(Succeeds(settings_.Load(persistence_, L"col_main", workspace)));
    EXPECT_EQ(Value(kTransitionIn).textValue, L"trn_fade");
    // In and out both default to the fade; only shift takes the move.
    EXPECT_EQ(Value(kTransitionOut).textValue, L"trn_fade");
    EXPECT_EQ(Value(kTransitionShift).textValue, L"trn_move");
}

TEST_F(CollectionSettingsTest, ACollectionWithoutAGuestTransitionCannotBecomeActive)
{
    LoadSettings();
    const auto listBefore = settings_.AcquireSnapshot();
    // Without its move, and without any transition at all.
    DomainSnapshot noMove = OtherActive();
    // The main collection's "trn_move" stays in the list, so the failure below also shows that a
    // move is not borrowed from another collection.
    std::erase_if(noMove.saved_scene_transitions,
                  [](const SavedSceneTransitionRecord& t) { return t.id == L"trn_move_other"; });
    DomainSnapshot noFade = OtherActive();
    std::erase_if(noFade.saved_scene_transitions,
                  [](const SavedSceneTransitionRecord& t) { return t.collection_id == L"col_other"; });
    for (const DomainSnapshot* workspace : {&noMove, &noFade})
    {
        PreparedCollectionSettings prepared;
        EXPECT_TRUE(FailsWith(settings_.PrepareCollection(persistence_, L"col_other", *workspace, prepared),
                              CoreErrorCode::InvalidState, L"native.1cf2d5046458c10e"));
    }
    // A failed prepare must leave both the active collection and the published snapshot untouched.
    EXPECT_EQ(settings_.ActiveCollectionId(), L"col_main");
    EXPECT_EQ(settings_.AcquireSnapshot(), listBefore);
}

TEST_F(CollectionSettingsTest, AnActiveCollectionWithoutGuestTransitionsStillLoads)
{
    // At opening such a collection keeps the empty defaults; refusing it would refuse
    // every start of the application.
    DomainSnapshot workspace = OtherActive();
    std::erase_if(workspace.saved_scene_transitions,
                  [](const SavedSceneTransitionRecord& t) { return t.collection_id == L"col_other"; });
    // Load accepts the same kind of workspace that PrepareCollection refuses with InvalidState;
    // the check guards switching, not opening.
    ASSERT_TRUE(Succeeds(settings_.Load(persistence_, L"col_other", workspace)));
    EXPECT_EQ(settings_.ActiveCollectionId(), L"col_other");
    for (const wchar_t* key : {kTransitionIn, kTransitionOut, kTransitionShift})
    {
        EXPECT_EQ(Value(key).textValue, L"");
        EXPECT_TRUE(Entry(key).isDefault);
    }
}

TEST_F(CollectionSettingsTest, AScopedDraftBlocksASwitchAndAGlobalDraftCrossesIt)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPreviewLock, SettingValue::Boolean(true))));
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kGlobalKey, SettingValue::Boolean(true))));
    // The uncommitted lock value belongs to the main collection, so the switch is refused rather
    // than dropping it. The global draft is pending as well, but it is not what blocks.
    EXPECT_TRUE(FailsWith(SwitchTo(L"col_other", OtherActive()), CoreErrorCode::InvalidState,
                          L"native.9317f4255d71ef70"));
    EXPECT_TRUE(Value(kPreviewLock).booleanValue);

    // Setting the lock back to false ends the scoped draft without a commit, which is enough for
    // the same switch to succeed.
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPreviewLock, SettingValue::Boolean(false))));
    ASSERT_TRUE(Succeeds(SwitchTo(L"col_other", OtherActive())));
    // The global value is still an uncommitted draft after the switch: it was neither saved nor
    // reset on the way.
    EXPECT_TRUE(settings_.IsDirty(kGlobalKey));
    EXPECT_TRUE(Value(kGlobalKey).booleanValue);
}

TEST_F(CollectionSettingsTest, StoredRowsTheCollectionScopeDoesNotOwnAreRefused)
{
    // Two ways to be refused: a key that is not a known setting, and a known key that is global
    // and so must not sit in a collection row.
    const struct
    {
        const wchar_t* key;
        SettingValue value;
    } cases[] = {
        {L"guest.retired.option", SettingValue::Boolean(true)},
        {kGlobalKey, SettingValue::Boolean(true)},
    };
    for (const auto& c : cases)
    {
        // Removes the row of the previous round, so that each load meets a single bad row and the
        // key named in the error detail is certain.
        Exec("DELETE FROM core_guest_settings;");
        // The upsert itself takes the key; ownership is checked when the rows are loaded.
        ASSERT_TRUE(Succeeds(persistence_.UpsertCollectionSetting(L"col_main", Update(c.key, c.value))));
        const CoreResult loaded = settings_.Load(persistence_, L"col_main", workspaceState_);
        EXPECT_TRUE(FailsWith(loaded, CoreErrorCode::UnsupportedVersion, L"native.SettingsSession.1bd383d0fca9"));
        EXPECT_EQ(loaded.detail, std::wstring(L"Unknown collection setting: ") + c.key);
    }
}

TEST_F(CollectionSettingsTest, PreparingNeedsACollectionAndChangesNothing)
{
    LoadSettings();
    PreparedCollectionSettings prepared;
    EXPECT_TRUE(FailsWith(settings_.PrepareCollection(persistence_, L"", workspaceState_, prepared),
                          CoreErrorCode::InvalidArgument, L"native.SettingsSession.27a12ff3e143"));

    ASSERT_TRUE(Succeeds(settings_.PrepareCollection(persistence_, L"col_other", OtherActive(), prepared)));
    EXPECT_EQ(prepared.collectionId, L"col_other");
    // The prepared object already holds the move of "col_other", while the session below still
    // answers with that of the main collection.
    EXPECT_EQ(prepared.workingValues.at(kTransitionShift).value.textValue, L"trn_move_other");
    EXPECT_EQ(settings_.ActiveCollectionId(), L"col_main");
    EXPECT_EQ(Value(kTransitionShift).textValue, L"trn_move");

    // Applying hands the previous state back to the caller.
    settings_.ApplyPreparedCollection(prepared);
    // After applying, the object no longer describes "col_other", so the caller must not read it
    // as the new state.
    EXPECT_EQ(prepared.collectionId, L"col_main");
    EXPECT_EQ(prepared.workingValues.at(kTransitionShift).value.textValue, L"trn_move");
}

TEST_F(CollectionSettingsTest, TheBaseChatTemplateDefaultsToTheCollectionsChatSource)
{
    // Builds a chat source whose role setting decides whether it can serve as the template.
    const auto chat = [](const wchar_t* id, const wchar_t* collection, const wchar_t* role)
    {
        SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = collection;
        source.provider_key = L"PlatformChat";
        source.settings.push_back({L"normal.assetRole", SettingValue::Text(role)});
        return source;
    };
    DomainSnapshot workspace = workspaceState_;
    // The first source belongs to another collection and the second has the wrong role, so both
    // are passed over. "src_chat" and "src_chat2" both qualify, and the earlier one is chosen.
    workspace.source_definitions.push_back(chat(L"src_foreign", L"col_other", L"chat"));
    workspace.source_definitions.push_back(chat(L"src_ticker", L"col_main", L"ticker"));
    workspace.source_definitions.push_back(chat(L"src_chat", L"col_main", L"chat"));
    workspace.source_definitions.push_back(chat(L"src_chat2", L"col_main", L"chat"));
    ASSERT_TRUE(Succeeds(settings_.Load(persistence_, L"col_main", workspace)));
    EXPECT_EQ(Value(kBaseChat).textValue, L"src_chat");

    // Loading again without the added sources replaces "src_chat": the default is worked out from
    // the workspace passed in, not carried over from the previous load.
    ASSERT_TRUE(Succeeds(settings_.Load(persistence_, L"col_main", workspaceState_)));
    EXPECT_EQ(Value(kBaseChat).textValue, L"");
}

} // namespace
} // namespace Orvex::Native::Core
