/*
 * These tests pin down how shortcut bindings are seeded, matched, migrated and replaced. The first
 * groups call free functions on hand-built snapshots, without a database. The later groups run
 * against a fixture in which a workspace is stored, settings are loaded and initialization then
 * either seeds ten numbered bindings or migrates old ones. The replacement tests start from that
 * initialized state and send whole serialized documents through the save path. Most of the fixture
 * tests check the workspace in memory and the stored domain separately, because the two must agree
 * after success and after refusal.
 */
#include "runtime/core/CoreSessionShortcuts.h"
#include "tests/core/core_settings_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Fields other than these four keep the record's defaults, so a test that depends on scope, device
// or parameters sets them afterwards. The collection defaults to the one most tests seed; pass an
// empty string for a binding that belongs to no collection.
ShortcutBindingRecord Binding(const wchar_t* id, const wchar_t* command, const wchar_t* control,
                              const wchar_t* collection = L"col_main")
{
    ShortcutBindingRecord binding;
    binding.bindingId = id;
    binding.commandId = command;
    binding.controlId = control;
    binding.collectionId = collection;
    return binding;
}

// Reduces bindings to their ids in document order, so one comparison checks which bindings exist,
// their order and the absence of duplicates.
std::vector<std::wstring> Ids(const std::vector<ShortcutBindingRecord>& bindings)
{
    std::vector<std::wstring> ids;
    for (const ShortcutBindingRecord& binding : bindings)
    {
        ids.push_back(binding.bindingId);
    }
    return ids;
}

// Builds the id that seeding gives a position in col_main. The collection suffix sets it apart
// from the legacy form, which ends at the number.
std::wstring NumberedId(int position)
{
    return L"system:scene-position:" + std::to_wstring(position) + L":col_main";
}

TEST(NumberedSceneShortcuts, ACollectionGetsTenKeyboardShortcutsInPositionOrder)
{
    DomainSnapshot snapshot;
    SeedNumberedSceneShortcuts(snapshot, L"col_main");
    ASSERT_EQ(snapshot.shortcut_bindings.size(), 10u);
    for (int position = 1; position <= 10; ++position)
    {
        const ShortcutBindingRecord& binding = snapshot.shortcut_bindings[position - 1];
        EXPECT_EQ(binding.bindingId, NumberedId(position));
        EXPECT_EQ(binding.commandId, L"workspace.scene.position." + std::to_wstring(position));
        // The modulo gives the tenth position the zero key: 1 % 10 is 1 and yields Ctrl+1, while
        // 10 % 10 is 0 and yields Ctrl+0.
        EXPECT_EQ(binding.controlId, L"Ctrl+" + std::to_wstring(position % 10));
        EXPECT_EQ(binding.collectionId, L"col_main");
        // Copies just the four fields checked above into a fresh record. Equality then shows that
        // seeding left the other compared fields at their defaults, without naming them here.
        ShortcutBindingRecord defaults;
        defaults.bindingId = binding.bindingId;
        defaults.commandId = binding.commandId;
        defaults.controlId = binding.controlId;
        defaults.collectionId = binding.collectionId;
        EXPECT_EQ(binding, defaults);
    }
}

TEST(NumberedSceneShortcuts, NumbersTheCollectionAlreadyCoversAreSkipped)
{
    // Each row has one binding in place before seeding and lists the positions it blocks. A
    // command or control blocks only within the same collection and device, whereas a taken id
    // blocks even when its binding has no collection. Control text is compared exactly here: an
    // existing ctrl+2 does not stop Ctrl+2 from being added.
    const struct
    {
        const char* name;
        ShortcutBindingRecord existing;
        std::vector<int> skipped;
    } cases[] = {
        {"its command", Binding(L"own", L"workspace.scene.position.4", L"F4"), {4}},
        {"its control", Binding(L"own", L"scene.switch", L"Ctrl+2"), {2}},
        {"its control in other letter case", Binding(L"own", L"scene.switch", L"ctrl+2"), {}},
        {"its id", Binding(L"system:scene-position:7:col_main", L"other", L"F7", L""), {7}},
        {"the command in another collection", Binding(L"own", L"workspace.scene.position.4", L"F4", L"col_b"), {}},
        {"the control on another device", [] { auto b = Binding(L"own", L"x", L"Ctrl+5"); b.deviceKind = 2; return b; }(),
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DomainSnapshot snapshot;
        snapshot.shortcut_bindings.push_back(c.existing);
        SeedNumberedSceneShortcuts(snapshot, L"col_main");
        // The existing binding stays first and the seeded ones follow in ascending order. With
        // position 4 skipped, the expected list is the existing id, then positions 1 to 3 and 5 to
        // 10.
        std::vector<std::wstring> expected = {c.existing.bindingId};
        for (int position = 1; position <= 10; ++position)
        {
            if (std::find(c.skipped.begin(), c.skipped.end(), position) == c.skipped.end())
            {
                expected.push_back(NumberedId(position));
            }
        }
        EXPECT_EQ(Ids(snapshot.shortcut_bindings), expected);
    }
}

TEST(NumberedSceneShortcuts, SeedingStopsAtTheDocumentLimit)
{
    DomainSnapshot snapshot;
    // Fills the document to two below the limit with bindings of another collection, which shows
    // that the limit counts the whole document and not one collection.
    for (int i = 0; i < 8190; ++i)
    {
        snapshot.shortcut_bindings.push_back(Binding(std::to_wstring(i).c_str(), L"x", L"y", L"col_b"));
    }
    SeedNumberedSceneShortcuts(snapshot, L"col_main");
    // 8190 + 2 = 8192, so positions 1 and 2 still fit and the remaining eight are dropped without
    // an error. Seeding a further collection into the full document then adds nothing.
    EXPECT_EQ(snapshot.shortcut_bindings.size(), 8192u);
    EXPECT_EQ(snapshot.shortcut_bindings.back().bindingId, NumberedId(2));
    SeedNumberedSceneShortcuts(snapshot, L"col_other");
    EXPECT_EQ(snapshot.shortcut_bindings.size(), 8192u);
}

TEST(NumberedSceneShortcuts, OnlyBindingsOfNoCollectionWithANumberFromOneToTenAreLegacy)
{
    // A legacy binding has no collection and an id whose number is 1 to 10, written without a
    // leading zero and with nothing after it. Command and control are the same dummy values in
    // every row, so the id and the collection alone decide.
    const struct
    {
        const wchar_t* id;
        const wchar_t* collection;
        bool legacy;
    } cases[] = {
        {L"system:scene-position:1", L"", true},    {L"system:scene-position:9", L"", true},
        {L"system:scene-position:10", L"", true},   {L"system:scene-position:0", L"", false},
        {L"system:scene-position:11", L"", false},  {L"system:scene-position:01", L"", false},
        {L"system:scene-position:3", L"col_main", false}, {L"system:scene-position:", L"", false},
        {L"system:scene-position:3:col_main", L"", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsLegacyNumberedSceneShortcut(Binding(c.id, L"x", L"y", c.collection)), c.legacy)
            << std::string(c.id, c.id + std::wcslen(c.id));
    }
}

TEST(PublishedShortcuts, TheRevisionRisesWhenTheDocumentOrTheActiveCollectionChanges)
{
    // Starting from revision 0 with nothing published gives 1. After that, an unchanged document
    // and collection keep the number, and a change to either one raises it by one.
    EXPECT_EQ(NextShortcutRevision(0, L"", L"", L"doc", L"col"), 1u);
    EXPECT_EQ(NextShortcutRevision(4, L"doc", L"col", L"doc", L"col"), 4u);
    EXPECT_EQ(NextShortcutRevision(4, L"doc", L"col", L"doc2", L"col"), 5u);
    EXPECT_EQ(NextShortcutRevision(4, L"doc", L"col", L"doc", L"col2"), 5u);
}

TEST(PublishedShortcuts, AMatchCarriesTheRevisionOfThePublishedBindings)
{
    DomainSnapshot snapshot;
    SeedNumberedSceneShortcuts(snapshot, L"col_main");
    // Uses the same key as seeded position 3 but carries a scope. It is appended last, so when it
    // wins below, that is due to its scope and not its place in the list.
    ShortcutBindingRecord designer = Binding(L"designer", L"designer.three", L"CTRL+3");
    designer.scope = L"Viruzi Dedovazu";
    snapshot.shortcut_bindings.push_back(designer);

    // Matching ignores letter case in the control, unlike the duplicate check during seeding. With
    // an empty scope the scoped binding is passed over and the numbered one is found.
    const ShortcutMatchResult matched =
        MatchPublishedShortcut(snapshot.shortcut_bindings, L"col_main", 7, 1, 1, L"ctrl+3", L"");
    EXPECT_EQ(matched.status, 1u);
    EXPECT_EQ(matched.binding.commandId, L"workspace.scene.position.3");
    EXPECT_EQ(matched.revision, 7u);

    // The scope is also compared without regard to case, and a binding of the requested scope is
    // preferred to the unscoped one on the same key.
    EXPECT_EQ(MatchPublishedShortcut(snapshot.shortcut_bindings, L"col_main", 7, 1, 1, L"Ctrl+3", L"viruzi dedovazu")
                  .binding.bindingId,
              L"designer");
    // No binding belongs to col_b, so nothing matches. The result still carries the revision
    // passed in, so a caller can tell which published set gave the negative answer.
    const ShortcutMatchResult none = MatchPublishedShortcut(snapshot.shortcut_bindings, L"col_b", 3, 1, 1, L"Ctrl+3", L"");
    EXPECT_EQ(none.status, 0u);
    EXPECT_EQ(none.revision, 3u);
}

// Adds initialization and readers of the stored state to the settings fixture. Tests store the
// workspace first, then the flag if they need it, then load the settings and only then initialize.
class ShortcutInitialization : public Testing::CoreSettingsTest
{
protected:
    CoreResult Initialize() { return InitializeNumberedSceneShortcuts(settings_, persistence_, workspace_); }

    std::vector<ShortcutBindingRecord> StoredBindings()
    {
        DomainSnapshot stored;
        // This has to be a non-fatal check, since the fatal GoogleTest macros cannot be used in a
        // function that returns a value. After a failed load the list is still returned, and the
        // caller's comparison runs on it.
        EXPECT_TRUE(Succeeds(persistence_.LoadDomain(stored)));
        return stored.shortcut_bindings;
    }

    std::string StoredFlag() { return StoredGlobal("automation.localControls.scenePositionsInitialized"); }

    // The flag stored as set, as a database opened before keeps it.
    void StoreFlag()
    {
        ASSERT_TRUE(Succeeds(persistence_.UpsertSetting(
            SettingSnapshot{kScenePositionShortcutsInitializedSettingKey, SettingValue::Boolean(true)})));
    }
};

TEST_F(ShortcutInitialization, TheFirstOpeningSeedsTheActiveCollectionAndStoresTheFlagWithTheBindings)
{
    StoreWorkspace();
    LoadSettings();
    ASSERT_TRUE(Succeeds(Initialize()));
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings.size(), 10u);
    // The seeded bindings must reach the database as well as the workspace, and the flag must be
    // visible both in storage and in the settings session that is already loaded.
    EXPECT_EQ(StoredBindings(), workspace_.Snapshot().shortcut_bindings);
    EXPECT_EQ(StoredFlag(), "1|1|0|");
    EXPECT_TRUE(ReadBooleanSettingOrDefault(settings_, kScenePositionShortcutsInitializedSettingKey, false));

    // A later opening of the same database adds nothing, also after the user removed
    // some of the numbered bindings.
    DomainSnapshot edited = workspace_.Snapshot();
    // Keeps the first three bindings and drops seven. The edit goes to the database and to the
    // workspace, so that the reopening starts from two matching copies.
    edited.shortcut_bindings.resize(3);
    ASSERT_TRUE(Succeeds(persistence_.SaveDomain(edited, &workspaceState_)));
    workspace_.RestoreSnapshot(edited);
    // A new session has to read the flag from the database, so the result cannot come from a value
    // cached in the first session.
    SettingsSession reopened;
    ASSERT_TRUE(Succeeds(reopened.Load(persistence_, L"col_main", workspaceState_)));
    ASSERT_TRUE(Succeeds(InitializeNumberedSceneShortcuts(reopened, persistence_, workspace_)));
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings.size(), 3u);
    EXPECT_EQ(StoredBindings().size(), 3u);
}

TEST_F(ShortcutInitialization, AWorkspaceWithoutAnActiveCollectionIsLeftAlone)
{
    // With no active collection there is nothing to seed into. The flag must stay unstored too,
    // because a stored flag would keep later openings from seeding.
    workspaceState_.collections.front().is_active = false;
    StoreWorkspace();
    LoadSettings(L"");
    ASSERT_TRUE(Succeeds(Initialize()));
    EXPECT_TRUE(workspace_.Snapshot().shortcut_bindings.empty());
    EXPECT_EQ(StoredFlag(), "");
}

TEST_F(ShortcutInitialization, AFailedSaveKeepsTheWorkspaceAndTheFlagAsTheyWere)
{
    StoreWorkspace();
    LoadSettings();
    // Refusing writes to the settings table alone is enough to fail the whole step. The bindings
    // must then not appear in the workspace, nor the flag in the loaded settings, or the session
    // would be ahead of the database.
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(Initialize().Failed());
    EXPECT_TRUE(workspace_.Snapshot().shortcut_bindings.empty());
    EXPECT_FALSE(ReadBooleanSettingOrDefault(settings_, kScenePositionShortcutsInitializedSettingKey, false));
}

TEST_F(ShortcutInitialization, LegacyNumberedBindingsMoveIntoTheOnlyCollection)
{
    // One legacy binding and one ordinary binding, both without a collection. The flag is stored
    // as set, so no seeding happens and the count stays at two, which also shows that migration
    // runs on a database that was initialized before.
    workspaceState_.shortcut_bindings = {
        Binding(L"system:scene-position:3", L"workspace.scene.position.3", L"Ctrl+3", L""),
        Binding(L"app.help", L"app.help", L"F1", L""),
    };
    StoreWorkspace();
    StoreFlag();
    LoadSettings();
    ASSERT_TRUE(Succeeds(Initialize()));
    const std::vector<ShortcutBindingRecord> bindings = workspace_.Snapshot().shortcut_bindings;
    ASSERT_EQ(bindings.size(), 2u);
    // Migration fills in the collection but keeps the old id, without adding the collection
    // suffix. The help binding is not a numbered one and therefore stays without a collection.
    EXPECT_EQ(bindings[0].bindingId, L"system:scene-position:3");
    EXPECT_EQ(bindings[0].collectionId, L"col_main");
    EXPECT_EQ(bindings[1].collectionId, L"");
    EXPECT_EQ(StoredBindings(), bindings);
}

TEST_F(ShortcutInitialization, AMigrationThatWouldClashOrHasSeveralCollectionsIsLeftOut)
{
    // Migration is all or nothing. In the last row position 3 could move by itself, but position 4
    // uses the same Ctrl+3 and would then clash inside the collection, so both stay where they
    // were. The clash check ignores letter case, as the CTRL+3 row shows.
    const struct
    {
        const char* name;
        bool secondCollection;
        std::vector<ShortcutBindingRecord> owned;
    } cases[] = {
        {"a second collection", true, {}},
        {"the collection runs the command", false, {Binding(L"own", L"workspace.scene.position.3", L"F3")}},
        {"the collection uses the control", false, {Binding(L"own", L"scene.switch", L"CTRL+3")}},
        // The second legacy binding clashes with the first one once that was moved.
        {"two legacy bindings of one control", false,
         {Binding(L"system:scene-position:4", L"workspace.scene.position.4", L"Ctrl+3", L"")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All rows share one fixture and one database, so the workspace is rebuilt each time to
        // keep a row's collections and bindings out of the next.
        workspaceState_ = Testing::MinimalValidWorkspace();
        if (c.secondCollection)
        {
            Testing::AddLeadingCollection(workspaceState_);
        }
        workspaceState_.shortcut_bindings = {
            Binding(L"system:scene-position:3", L"workspace.scene.position.3", L"Ctrl+3", L"")};
        workspaceState_.shortcut_bindings.insert(workspaceState_.shortcut_bindings.end(), c.owned.begin(),
                                                 c.owned.end());
        StoreWorkspace();
        StoreFlag();
        LoadSettings();
        ASSERT_TRUE(Succeeds(Initialize()));
        EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, workspaceState_.shortcut_bindings);
        EXPECT_EQ(StoredBindings(), workspaceState_.shortcut_bindings);
    }
}

// Starts each test with two collections and eleven bindings: the unowned help binding at index 0,
// followed by the ten seeded for col_main. The flag is not stored beforehand, which is why
// initialization seeds here.
class ShortcutReplacement : public ShortcutInitialization
{
protected:
    void SetUp() override
    {
        ShortcutInitialization::SetUp();
        Testing::AddLeadingCollection(workspaceState_);
        workspaceState_.shortcut_bindings = {Binding(L"app.help", L"app.help", L"F1", L"")};
        StoreWorkspace();
        LoadSettings();
        ASSERT_TRUE(Succeeds(Initialize()));
        published_ = workspace_.Snapshot();
    }

    // Serializes the live bindings as the view the caller claims to have edited. A replacement is
    // accepted only while this text still agrees with the workspace.
    std::wstring Current() const { return SerializeShortcutBindings(workspace_.Snapshot().shortcut_bindings); }

    CoreResult Replace(const std::vector<ShortcutBindingRecord>& bindings, std::wstring_view collection = L"col_main")
    {
        return ReplaceShortcutBindings(workspace_, persistence_, &published_, SerializeShortcutBindings(bindings),
                                       Current(), collection);
    }

    // The workspace as it stood right after initialization. Its address goes into the replacement
    // calls, and the refusal tests use it as the state that must remain.
    DomainSnapshot published_;
};

TEST_F(ShortcutReplacement, AReplacementIsStoredAndSurvivesUndo)
{
    const DomainSnapshot beforeEdit = workspace_.Snapshot();
    // Records an undo step that holds the old bindings before the replacement is made. The undo
    // below would bring them back if shortcuts were part of what it restores.
    workspace_.RecordDomainMutation(beforeEdit);

    std::vector<ShortcutBindingRecord> bindings = beforeEdit.shortcut_bindings;
    bindings[1].controlId = L"Alt+1";
    // Runs the same command as the seeded position 1 but in the other collection, which is allowed
    // because bindings are kept apart by collection.
    bindings.push_back(Binding(L"own", L"workspace.scene.position.1", L"F9", L"col_other"));
    ASSERT_TRUE(Succeeds(Replace(bindings)));
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, bindings);
    EXPECT_EQ(StoredBindings(), bindings);

    ASSERT_TRUE(Succeeds(workspace_.UndoDomainMutation()));
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, bindings);
}

TEST_F(ShortcutReplacement, AStaleViewIsRefusedAndChangesNothing)
{
    const std::vector<ShortcutBindingRecord> bindings = {workspace_.Snapshot().shortcut_bindings.front()};
    std::wstring expected = Current();
    // Changing one character is enough to make the view stale. The empty collection id in the next
    // call leaves the text comparison as the only reason for the refusal.
    expected.back() = L'x';
    EXPECT_TRUE(FailsWith(ReplaceShortcutBindings(workspace_, persistence_, &published_,
                                                  SerializeShortcutBindings(bindings), expected, L""),
                          CoreErrorCode::InvalidState, L"native.8ef9ff38711f7480"));
    // Here the view is current but names a collection that is not the active one, so the refusal
    // has its own error text.
    EXPECT_TRUE(FailsWith(Replace(bindings, L"col_other"), CoreErrorCode::InvalidState,
                          L"automation.shortcuts.save.staleCollection.CoreSession.SetShortcutBindings"));
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, published_.shortcut_bindings);
    EXPECT_EQ(StoredBindings(), published_.shortcut_bindings);
    // An empty collection id skips the check.
    EXPECT_TRUE(Succeeds(Replace(bindings, L"")));
}

TEST_F(ShortcutReplacement, RefusedDocumentsChangeNothing)
{
    const std::vector<ShortcutBindingRecord> current = workspace_.Snapshot().shortcut_bindings;
    // Copies the current bindings on every call, so each row's document differs from the accepted
    // state by exactly one added binding.
    const auto with = [&](ShortcutBindingRecord added)
    {
        std::vector<ShortcutBindingRecord> bindings = current;
        bindings.push_back(std::move(added));
        return bindings;
    };
    std::vector<ShortcutBindingRecord> changedUnowned = current;
    changedUnowned.front().controlId = L"F2";
    // The binding itself belongs to col_main, but its parameters point at a scene of the other
    // collection. Ownership and target are thus checked separately.
    ShortcutBindingRecord foreignScene = Binding(L"pick", L"scene.switch", L"F5");
    foreignScene.commandParameters = L"{\"sceneId\":\"scn_other\"}";

    // Unowned bindings may be neither changed nor added through this path, although removing one
    // is accepted in a later test. A foreign target and an unknown collection share one error
    // text.
    const struct
    {
        const char* name;
        std::wstring document;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {"unreadable", L"not a shortcut document", CoreErrorCode::InvalidState, L"native.64abe9987e62399b"},
        {"an unowned binding changed", SerializeShortcutBindings(changedUnowned), CoreErrorCode::InvalidState,
         L"automation.shortcuts.save.staleCollection.CoreSession.SetShortcutBindings2"},
        {"an unowned binding added", SerializeShortcutBindings(with(Binding(L"new", L"app.quit", L"F3", L""))),
         CoreErrorCode::InvalidState, L"automation.shortcuts.save.staleCollection.CoreSession.SetShortcutBindings2"},
        {"a target of another collection", SerializeShortcutBindings(with(foreignScene)), CoreErrorCode::InvalidState,
         L"native.534bb89061e5231a"},
        {"a collection that does not exist", SerializeShortcutBindings(with(Binding(L"gone", L"app.x", L"F6", L"col_gone"))),
         CoreErrorCode::InvalidState, L"native.534bb89061e5231a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(ReplaceShortcutBindings(workspace_, persistence_, &published_, c.document, Current(),
                                                      L"col_main"),
                              c.code, c.text));
        EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, current);
    }
    EXPECT_EQ(StoredBindings(), current);
}

TEST_F(ShortcutReplacement, NothingIsReplacedBeforeOpening)
{
    // Passes the open state explicitly. The second call differs only in that argument, so its
    // success shows that nothing else caused the refusal. The empty document then clears every
    // binding, the unowned one included.
    EXPECT_TRUE(FailsWith(ReplaceShortcutBindings(workspace_, persistence_, false, &published_,
                                                  SerializeShortcutBindings({}), Current(), L""),
                          CoreErrorCode::NotOpen, L"native.36a148e700381b98"));
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, published_.shortcut_bindings);
    ASSERT_TRUE(Succeeds(ReplaceShortcutBindings(workspace_, persistence_, true, &published_,
                                                 SerializeShortcutBindings({}), Current(), L"")));
    EXPECT_TRUE(workspace_.Snapshot().shortcut_bindings.empty());
}

TEST_F(ShortcutReplacement, AnUnownedBindingCanBeRemoved)
{
    std::vector<ShortcutBindingRecord> bindings = workspace_.Snapshot().shortcut_bindings;
    ASSERT_EQ(bindings.front().bindingId, L"app.help");
    // Drops the help binding, which has no collection, and leaves the ten numbered ones as they
    // were.
    bindings.erase(bindings.begin());
    ASSERT_TRUE(Succeeds(Replace(bindings)));
    EXPECT_EQ(StoredBindings(), bindings);
}

TEST_F(ShortcutReplacement, AFailedSavePutsTheStartingBindingsBack)
{
    const std::vector<ShortcutBindingRecord> current = workspace_.Snapshot().shortcut_bindings;
    // The replacement would shrink eleven bindings to one. When the save fails, the workspace must
    // hold all eleven again, in the same order.
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(Replace({current.front()}).Failed());
    EXPECT_EQ(workspace_.Snapshot().shortcut_bindings, current);
}

} // namespace
} // namespace Orvex::Native::Core
