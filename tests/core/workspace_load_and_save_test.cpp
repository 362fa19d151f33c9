/*
 * Follows a workspace from a stored snapshot into a session and back out to an archive or a SQLite
 * file. Installing repairs and completes the snapshot, then checks it; saving reconciles tabs,
 * spotlights and shortcut bindings before rows are written. WorkspaceLoadAndSave runs these steps
 * in memory, and WorkspaceDatabase adds an open database in the same temporary folder. Copies
 * taken from a session come with reconciled scene tabs, so expectations go through HandedOut, and
 * RawState shows the state without that help. The database tests compare full dumps and SQLite's
 * change counters, which tells a load that wrote nothing from one that wrote the same rows again.
 */
#include "runtime/core/DomainArchive.h"
#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_workspace_support.h"
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::HandedOut;
using Testing::Succeeds;

constexpr std::uint32_t kImage = 1;
constexpr std::uint32_t kDraw = 76;
constexpr wchar_t kDynamicMotion[] = L"orvex_dynamic_motion";

// Looks at the parameter id alone; the value does not matter.
bool HasParameter(const FilterNodeRecord& node, std::wstring_view id)
{
    return std::any_of(node.parameters.begin(), node.parameters.end(),
                       [&](const FilterParameterValueRecord& value) { return value.parameter_id == id; });
}

// Both marks start switched on, so a test can see whether a repair cleared them. The kind and the
// backup recording flag are what decide that.
OutputProfileRecord MarkingProfile(const wchar_t* id, OutputProfileKind kind, bool backupRecording)
{
    OutputProfileRecord profile;
    profile.id = id;
    profile.kind = static_cast<std::int32_t>(kind);
    profile.broadcast_backup_recording_enabled = backupRecording;
    profile.manual_marking_enabled = true;
    profile.auto_marking_enabled = true;
    return profile;
}

// Joins the JSON text without escaping, so the scene id must not contain quotes or backslashes.
// For scn_main the parameters read {"sceneId":"scn_main"}. The control id is made from the binding
// id, so bindings with different ids do not share a control: b1 gets Ctrl+b1.
ShortcutBindingRecord SceneBinding(const wchar_t* id, const wchar_t* sceneId)
{
    ShortcutBindingRecord binding;
    binding.bindingId = id;
    binding.commandId = L"scene.switch";
    binding.commandParameters = std::wstring(L"{\"sceneId\":\"") + sceneId + L"\"}";
    binding.collectionId = L"col_main";
    binding.controlId = std::wstring(L"Ctrl+") + id;
    return binding;
}

// Keeps the stored order, so a comparison also notices bindings that changed places.
std::vector<std::wstring> BindingIds(const DomainSnapshot& snapshot)
{
    std::vector<std::wstring> ids;
    for (const ShortcutBindingRecord& binding : snapshot.shortcut_bindings)
    {
        ids.push_back(binding.bindingId);
    }
    return ids;
}

class WorkspaceLoadAndSave : public Testing::SessionTest
{
protected:
    // A Draw item, which fills its layout.
    void AddDrawItem()
    {
        AddSource(L"src_draw", kDraw);
        AddItem(L"itm_draw", L"src_draw");
        // Relies on AddItem having put the state of the new item at the end of the list. The
        // reference holds until that list grows again, so the fields are set at once.
        SceneItemLayoutStateRecord& state = snapshot_.scene_item_layout_states.back();
        state.alignment = 5;
        state.scale_x = 1920;
        state.scale_y = 1080;
    }

    // Returns a reference into the given snapshot, which must hold a state for itm_draw, as the
    // search result is used without a check for the end. The parameter is not const, so callers
    // keep their copy in a variable they can change.
    static SceneItemLayoutStateRecord& DrawState(DomainSnapshot& snapshot)
    {
        return *std::find_if(snapshot.scene_item_layout_states.begin(), snapshot.scene_item_layout_states.end(),
                             [](const SceneItemLayoutStateRecord& state)
                             { return state.scene_item_id == L"itm_draw"; });
    }

    // The snapshot with the Draw item where a user dragged it, as a stored workspace may
    // hold it; loading pins it to the layout again.
    static DomainSnapshot WithDrawItemMoved(DomainSnapshot snapshot)
    {
        // The parameter is the function's own copy, so the caller's snapshot stays pinned. Three
        // of the four values that Pinned looks at are changed; scale_y keeps its 1080.
        SceneItemLayoutStateRecord& state = DrawState(snapshot);
        state.x = 40;
        state.scale_x = 2;
        state.rotation_degrees = 30;
        return snapshot;
    }

    // Exact comparisons fit here, because the pinned values are whole numbers that are set and not
    // the result of a calculation. The moved item fails with x at 40, scale_x at 2 and a rotation
    // of 30.
    static bool Pinned(const SceneItemLayoutStateRecord& state)
    {
        return state.x == 0 && state.scale_x == 1920 && state.scale_y == 1080 && state.rotation_degrees == 0;
    }

    // Undo had something to go back to.
    bool HistoryKept()
    {
        // This really performs the undo, so the state may be another one afterwards; call it after
        // the checks on the state. Every code except NotFound counts as kept history, even that of
        // an undo that failed for some other reason.
        const bool kept = session_.UndoDomainMutation().code != CoreErrorCode::NotFound;
        return kept;
    }

    // The state itself, without the scene tab reconciliation that copies get: exported
    // and read back.
    DomainSnapshot RawState()
    {
        // The name is the same on each call, so a later export replaces the earlier file in the
        // test's folder.
        const std::filesystem::path file = folder_.Path() / "raw.oxarchive";
        DomainSnapshot raw;
        EXPECT_TRUE(Succeeds(session_.ExportDomain(file)));
        EXPECT_TRUE(Succeeds(DomainArchive::Load(file, raw)));
        return raw;
    }

    // Shared by the archive helper here and by the database files of the derived fixture.
    Orvex::Tests::TemporaryFolder folder_;
};

// ---- Installing a loaded workspace --------------------------------------------------

TEST_F(WorkspaceLoadAndSave, InstallingDerivesGeometriesCompletesFiltersAndForgetsHistoryAndClipboard)
{
    AddDrawItem();
    AddSource(L"src_image", kImage);
    LoadValid();
    FilterNodeRecord node;
    ASSERT_TRUE(Succeeds(session_.CreateFilterNode(FilterNodeOwnerKinds::Source, L"src_image", kDynamicMotion, node)));
    // Taken from the session after the filter was created, so the stored snapshot has the node
    // with its full set of parameters. The test then moves the Draw item and removes one
    // parameter, which gives the install two things to mend.
    DomainSnapshot stored = WithDrawItemMoved(State());
    ASSERT_TRUE(HasParameter(stored.filter_nodes.back(), L"restart_trigger"));
    std::erase_if(stored.filter_nodes.back().parameters,
                  [](const FilterParameterValueRecord& value) { return value.parameter_id == L"restart_trigger"; });
    // Puts a step into the history and, below, a chain into the clipboard. Without them the later
    // checks that both are empty would pass for an install that forgets nothing.
    session_.RecordDomainMutation(snapshot_);
    std::uint64_t copied = 0;
    ASSERT_TRUE(Succeeds(
        session_.CopyFilterChain(FilterNodeOwnerKinds::Source, L"src_image", FilterProcessingDomain::Visual, copied)));
    ASSERT_TRUE(session_.FilterClipboardState().visual);

    ASSERT_TRUE(Succeeds(session_.InstallLoadedDomain(stored)));
    // Not const, because DrawState needs a snapshot it can return a changeable reference into.
    DomainSnapshot state = State();
    EXPECT_TRUE(Pinned(DrawState(state)));
    EXPECT_TRUE(HasParameter(state.filter_nodes.back(), L"restart_trigger"));
    EXPECT_FALSE(session_.FilterClipboardState().visual);
    // Runs an undo, so the state was read before it. The redo check that follows shows that no
    // step was left in that direction either.
    EXPECT_FALSE(HistoryKept());
    EXPECT_EQ(session_.RedoDomainMutation().code, CoreErrorCode::NotFound);
}

TEST_F(WorkspaceLoadAndSave, AWorkspaceWithoutCollectionsIsInstalledAsReadAndKeepsTheHistory)
{
    LoadValid();
    session_.RecordDomainMutation(snapshot_);
    DomainSnapshot stored;
    // Three profiles with both marks on: a broadcast without a backup recording, a broadcast with
    // one, and a recording. The repair has to clear the first and leave the other two.
    stored.output_profiles = {MarkingProfile(L"outp_broadcast", OutputProfileKind::Broadcast, false),
                              MarkingProfile(L"outp_backed", OutputProfileKind::Broadcast, true),
                              MarkingProfile(L"outp_recording", OutputProfileKind::Recording, false)};
    // Layouts without a collection would not make a usable workspace. They are here to show that a
    // snapshot without collections is taken as it was read, with no seed state added and nothing
    // removed.
    stored.layouts = snapshot_.layouts;

    ASSERT_TRUE(Succeeds(session_.InstallLoadedDomain(stored)));
    // Only the marks of the broadcast without a backup recording changed.
    DomainSnapshot expected = stored;
    expected.output_profiles[0].manual_marking_enabled = false;
    expected.output_profiles[0].auto_marking_enabled = false;
    EXPECT_TRUE(State() == expected);
    // An install with collections forgets the history; this path must not.
    EXPECT_TRUE(HistoryKept());
}

TEST_F(WorkspaceLoadAndSave, AFailedRepairLeavesTheStateUntouched)
{
    LoadValid();
    DomainSnapshot stored = snapshot_;
    FilterNodeRecord node;
    node.id = L"fn_frame";
    node.owner_kind = FilterNodeOwnerKinds::Source;
    node.owner_id = L"src_replay_a";
    // Its parameters come from a filter module that is not loaded here.
    node.node_kind = L"orvex_shader_frame_style";
    stored.filter_nodes.push_back(node);
    // A visible difference from the loaded workspace. If the install stored the snapshot before
    // the repair failed, Unchanged would notice the new name as well as the extra node.
    stored.scenes.front().name = L"Renamed";

    EXPECT_EQ(session_.InstallLoadedDomain(stored).code, CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(Unchanged());
}

TEST_F(WorkspaceLoadAndSave, AFailedCheckKeepsWhatTheStepsDidTheHistoryAndTheClipboard)
{
    AddDrawItem();
    AddSource(L"src_image", kImage);
    LoadValid();
    FilterNodeRecord copiedNode;
    ASSERT_TRUE(
        Succeeds(session_.CreateFilterNode(FilterNodeOwnerKinds::Source, L"src_image", L"orvex_sharpen", copiedNode)));
    std::uint64_t copied = 0;
    ASSERT_TRUE(Succeeds(
        session_.CopyFilterChain(FilterNodeOwnerKinds::Source, L"src_image", FilterProcessingDomain::Visual, copied)));
    session_.RecordDomainMutation(snapshot_);
    // Built from snapshot_ and not from the session, so the node created above is not in it. That
    // is why exactly one filter, the orphan, is expected after the install.
    DomainSnapshot stored = WithDrawItemMoved(snapshot_);
    // A filter of a source that does not exist: nothing on the way repairs it.
    FilterNodeRecord orphan;
    orphan.id = L"fn_orphan";
    orphan.owner_kind = FilterNodeOwnerKinds::Source;
    orphan.owner_id = L"src_gone";
    orphan.node_kind = L"orvex_sharpen";
    stored.filter_nodes.push_back(orphan);

    // The repairs succeed here and the check at the end fails, which is a different case from a
    // failed repair: the session keeps the new snapshot with its repairs. The clipboard and the
    // history are emptied after a successful check, so both survive.
    EXPECT_TRUE(session_.InstallLoadedDomain(stored).Failed());
    EXPECT_TRUE(session_.FilterClipboardState().visual);
    DomainSnapshot state = State();
    ASSERT_EQ(state.filter_nodes.size(), 1u);
    EXPECT_EQ(state.filter_nodes.front().id, L"fn_orphan");
    // The seed state and the geometries ran before the check and stay.
    EXPECT_EQ(state.render_profiles.size(), BuildSeedRenderProfileCatalog().size());
    EXPECT_TRUE(Pinned(DrawState(state)));
    EXPECT_TRUE(HistoryKept());
}

TEST_F(WorkspaceLoadAndSave, InstallingCompletesASparseCollectionWithTheSeedStateOnce)
{
    // Just the collection, its layouts and one scene. Render profiles, the multiview, the
    // transitions and the replay channel scenes asserted below must all come from the install.
    DomainSnapshot stored;
    stored.collections = snapshot_.collections;
    stored.layouts = snapshot_.layouts;
    stored.scenes = {snapshot_.scenes.front()};

    ASSERT_TRUE(Succeeds(session_.InstallLoadedDomain(stored)));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.render_profiles.size(), BuildSeedRenderProfileCatalog().size());
    // Exactly one multiview under the default name. A second one would mean that the seeding ran
    // twice or did not look at what was there.
    ASSERT_EQ(state.multiviews.size(), 1u);
    EXPECT_EQ(state.multiviews.front().name, kDefaultMultiviewName);
    EXPECT_EQ(state.saved_scene_transitions.size(), 31u);
    const auto hasScene = [&](const wchar_t* name)
    {
        return std::any_of(state.scenes.begin(), state.scenes.end(),
                           [&](const SceneRecord& scene) { return scene.name == name; });
    };
    EXPECT_TRUE(hasScene(L"Replay Channel A") && hasScene(L"Replay Channel B"));
    EXPECT_TRUE(Testing::Valid(state));

    // The completed workspace installs again unchanged.
    ASSERT_TRUE(Succeeds(session_.InstallLoadedDomain(state)));
    // Seeding has to recognise its own results. If it added anything on the second pass, such as
    // another multiview, the two states would differ.
    EXPECT_TRUE(State() == state);
}

// ---- Preparing a save -----------------------------------------------------------------

TEST_F(WorkspaceLoadAndSave, PreparingASaveDropsBindingsOfGoneOwnersAndReconcilesTabsAndSpotlights)
{
    // src_second is added first but has the higher created_order, so keeping the spotlight on
    // src_first cannot come from the order in which the sources were added.
    AddSource(L"src_second", kImage).created_order = 2;
    AddSource(L"src_first", kImage).created_order = 1;
    AddItem(L"itm_first", L"src_first");
    AddItem(L"itm_second", L"src_second", L"scn_main", 1);
    // Both sources are marked, and the save may leave just one spotlight. The loop goes over the
    // whole list and picks the two by id, since the fixture has sources of its own.
    for (SourceDefinitionRecord& source : snapshot_.source_definitions)
    {
        if (source.id == L"src_first" || source.id == L"src_second")
        {
            SetSourceSettingBoolean(source.settings, L"behavior.spotlight", true);
        }
    }
    // b2 stands between two bindings of an existing scene, so the result b1, b3 shows that the
    // right one was dropped and that the others kept their order.
    snapshot_.shortcut_bindings = {SceneBinding(L"b1", L"scn_main"), SceneBinding(L"b2", L"scn_gone"),
                                   SceneBinding(L"b3", L"scn_main")};
    LoadValid();
    // Read through an archive, because State would hand out a copy with its tabs already
    // reconciled and hide that the session itself has none.
    ASSERT_TRUE(RawState().scene_tabs.empty());

    ASSERT_TRUE(Succeeds(session_.PrepareForSave()));
    const DomainSnapshot raw = RawState();
    // The state itself now carries its tabs, as every copy of it does.
    EXPECT_FALSE(raw.scene_tabs.empty());
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(raw)));
    EXPECT_EQ(raw.scene_tabs, State().scene_tabs);
    // (Spotlights are run-time marks that archives leave out.)
    const DomainSnapshot state = State();
    EXPECT_EQ(BindingIds(state), (std::vector<std::wstring>{L"b1", L"b3"}));
    const auto spotlighted = [&](const wchar_t* id)
    {
        const SourceDefinitionRecord& source =
            *std::find_if(state.source_definitions.begin(), state.source_definitions.end(),
                          [&](const SourceDefinitionRecord& s) { return s.id == id; });
        return SourceSettingBoolean(source.settings, L"behavior.spotlight", false);
    };
    EXPECT_TRUE(spotlighted(L"src_first"));
    EXPECT_FALSE(spotlighted(L"src_second"));
}

TEST_F(WorkspaceLoadAndSave, AFailingCheckStopsTheSaveBeforeTheBindingsAreTouched)
{
    struct Case
    {
        // Names the case in the trace of a failure.
        const char* name;
        std::function<void(DomainSnapshot&)> breakIt;
        const wchar_t* key; // null: any failure of the whole-workspace check
    };
    // The first case reconciles the tabs before it hides them, since a snapshot without tabs has
    // nothing to hide. The second points the program scene at a scene that does not exist.
    const Case cases[] = {
        {"every tab hidden",
         [](DomainSnapshot& s)
         {
             ReconcileSceneTabs(s);
             for (SceneTabRecord& tab : s.scene_tabs)
             {
                 tab.is_visible = false;
             }
         },
         L"sceneTabs.error.invalidSelection"},
        {"a broken workspace rule", [](DomainSnapshot& s) { s.collections.front().program_scene_id = L"scn_gone"; },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DomainSnapshot snapshot = snapshot_;
        // A successful preparation would drop this binding, as its scene does not exist. Finding
        // it afterwards proves that both checks run before the bindings are cleaned up; in the
        // other order a failed save would already have changed the user's shortcuts.
        snapshot.shortcut_bindings = {SceneBinding(L"b1", L"scn_gone")};
        c.breakIt(snapshot);
        session_.RestoreSnapshot(snapshot);
        const CoreResult result = session_.PrepareForSave();
        if (c.key != nullptr)
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidState, c.key));
        }
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(BindingIds(State()), (std::vector<std::wstring>{L"b1"}));
    }
}

// ---- Copies, restores and rollbacks -------------------------------------------------------

TEST_F(WorkspaceLoadAndSave, CopiesComeReconciledWithoutTouchingTheState)
{
    LoadValid();
    const DomainSnapshot first = session_.Snapshot();
    // Two copies in a row must be equal, so the reconciliation may not produce anything that
    // changes from call to call, such as new ids.
    EXPECT_EQ(session_.Snapshot(), first);
    EXPECT_FALSE(first.scene_tabs.empty());
    EXPECT_TRUE(Succeeds(ValidateSceneTabs(first)));
    // The copies have tabs and the session still has none, so reconciling works on the copy alone.
    EXPECT_TRUE(RawState().scene_tabs.empty());
}

TEST_F(WorkspaceLoadAndSave, ARollbackNeedsARecordedStepAndStaysWhenTheStateFailsItsCheck)
{
    LoadValid();
    DomainSnapshot renamed = snapshot_;
    renamed.scenes.front().name = L"Renamed";
    // With an empty history there is no step to take back. The call is refused before the given
    // state is taken over.
    EXPECT_TRUE(FailsWith(session_.RollbackRecordedDomainMutation(renamed), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(Unchanged());

    // Three steps recorded and one undone: the rollback takes the given state, drops the
    // newest step and what could be redone, and stays although the state fails its check.
    session_.RecordDomainMutation(snapshot_);
    // The steps are now snapshot_ and renamed, and one more renamed follows. The undo uses up the
    // last and makes it a redo step. The rollback drops the newest remaining step, renamed, and
    // the redo step. That leaves snapshot_, which is what the final undo brings back.
    session_.RecordDomainMutation(renamed);
    session_.RecordDomainMutation(renamed);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    DomainSnapshot broken = renamed;
    broken.collections.front().preview_scene_id = L"scn_gone";
    EXPECT_TRUE(session_.RollbackRecordedDomainMutation(broken).Failed());
    // The rollback reports the failed check but keeps the broken state it was given. The
    // expectation goes through HandedOut because State returns a copy with reconciled tabs.
    EXPECT_EQ(State(), HandedOut(broken));
    EXPECT_EQ(session_.RedoDomainMutation().code, CoreErrorCode::NotFound);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_TRUE(Unchanged());

    session_.RecordDomainMutation(snapshot_);
    // The same call with a valid state: it succeeds, uses up the one recorded step and adds none,
    // so there is nothing left to undo.
    EXPECT_TRUE(Succeeds(session_.RollbackRecordedDomainMutation(renamed)));
    EXPECT_EQ(State(), HandedOut(renamed));
    EXPECT_EQ(session_.UndoDomainMutation().code, CoreErrorCode::NotFound);
}

// ---- Through the database -----------------------------------------------------------------

class WorkspaceDatabase : public WorkspaceLoadAndSave
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on an open
    // database.
    void SetUp() override { ASSERT_TRUE(Succeeds(database_.Open(Path()))); }

    std::filesystem::path Path() const { return folder_.Path() / "studio.db"; }

    // Reads the stored rows through the fixture's connection. Two dumps are equal when the
    // contents are, even if rows were rewritten in between; Changes covers that difference.
    std::map<std::string, std::vector<std::string>> Dump()
    {
        return Orvex::Tests::Persistence::DumpWorkspace(database_.Connection());
    }

    // SQLite counts the rows that this one connection has inserted, updated or deleted since it
    // was opened. Writes through another connection to the same file do not show up here, so a
    // test that opens a second one has to ask that one too.
    sqlite3_int64 Changes() { return sqlite3_total_changes64(database_.Connection().NativeHandle()); }

    // Belongs to the derived class and is therefore destroyed before folder_ in the base class, so
    // the database object is gone by the time the folder is cleaned up.
    PersistenceSession database_;
};

TEST_F(WorkspaceDatabase, LoadingSavesThePreparedStateBackInFull)
{
    AddDrawItem();
    AddScene(L"scn_b", L"B", 1).is_hidden = true;
    snapshot_.shortcut_bindings = {SceneBinding(L"b1", L"scn_main")};
    LoadValid();
    // Stored with the Draw item moved: loading pins it and saves that back.
    ASSERT_TRUE(Succeeds(database_.SaveDomain(WithDrawItemMoved(HandedOut(snapshot_)), nullptr)));

    // A separate session, so what it holds can only come from the database and not from session_,
    // which still has the item pinned.
    WorkspaceSession loaded;
    ASSERT_TRUE(Succeeds(loaded.Load(database_)));
    DomainSnapshot state = loaded.Snapshot();
    EXPECT_TRUE(Pinned(DrawState(state)));
    EXPECT_EQ(BindingIds(state), (std::vector<std::wstring>{L"b1"}));
    EXPECT_EQ(state.render_profiles.size(), BuildSeedRenderProfileCatalog().size());

    // The database holds exactly the state: the same rows as the state written alone
    // into a new file.
    PersistenceSession alone;
    // A new file has no rows from earlier saves. Equal dumps therefore also rule out that the load
    // left outdated rows behind in the first database.
    ASSERT_TRUE(Succeeds(alone.Open(folder_.Path() / "alone.db")));
    ASSERT_TRUE(Succeeds(alone.SaveDomain(state, nullptr)));
    EXPECT_EQ(Dump(), Orvex::Tests::Persistence::DumpWorkspace(alone.Connection()));
}

TEST_F(WorkspaceDatabase, AWorkspaceStoredAsItsLoadPreparesItIsLoadedWithoutAWrite)
{
    AddSource(L"src_pic", kImage);
    AddItem(L"itm_a", L"src_pic");
    LoadValid();
    ASSERT_TRUE(Succeeds(database_.SaveDomain(HandedOut(snapshot_), nullptr)));
    // The first load may still add seed state and write it back. The dump and the counter are
    // taken after it, so the second load is measured against a settled file.
    WorkspaceSession first;
    ASSERT_TRUE(Succeeds(first.Load(database_)));
    const DomainSnapshot prepared = first.Snapshot();

    const auto before = Dump();
    const sqlite3_int64 changes = Changes();
    PersistenceSession reopened;
    ASSERT_TRUE(Succeeds(reopened.Open(Path())));
    WorkspaceSession again;
    // Receives the snapshot from the load itself. It must equal what the session holds afterwards,
    // so a caller can use it as the known state of the database.
    DomainSnapshot given;
    ASSERT_TRUE(Succeeds(again.Load(reopened, given)));
    EXPECT_TRUE(again.Snapshot() == prepared);
    EXPECT_TRUE(given == prepared);
    // The second connection has its own counter, which starts at zero when it is opened, so this
    // covers the load that just ran. The fixture's counter on the next line cannot see those
    // writes.
    EXPECT_EQ(sqlite3_total_changes64(reopened.Connection().NativeHandle()), 0);
    EXPECT_EQ(Changes(), changes);
    EXPECT_EQ(Dump(), before);

    // What the file holds is what a save of the state alone writes into a new file.
    PersistenceSession alone;
    ASSERT_TRUE(Succeeds(alone.Open(folder_.Path() / "alone.db")));
    ASSERT_TRUE(Succeeds(alone.SaveDomain(again.Snapshot(), nullptr)));
    EXPECT_EQ(Dump(), Orvex::Tests::Persistence::DumpWorkspace(alone.Connection()));
}

// Each case stores a workspace whose tables differ from what a save of the loaded state
// writes: the load must write the prepared state back in full.
TEST_F(WorkspaceDatabase, ALoadThatChangesOrLeavesOutStoredRowsWritesTheStateBackInFull)
{
    // A case can change the snapshot before it is saved, change the file after the first load, or
    // both; a null member skips that step.
    struct Case
    {
        const char* name;
        // Applied to the stored snapshot before the first save.
        void (*stored)(DomainSnapshot&);
        // Run on the file afterwards.
        const char* sql;
    };
    // The broadcast case needs both steps: the profile must exist in the file, but marks stored
    // along with it would be cleared by the first load, so the SQL switches one on later. In the
    // case with '007' the stored text differs from the way a save writes the number, and that
    // alone has to cause a write.
    const Case cases[] = {
        {"a layout state the seed adds again", nullptr,
         "DELETE FROM core_scene_item_layout_states WHERE scene_item_id='itm_a';"},
        {"marks of a broadcast without its backup recording, which the repair clears",
         [](DomainSnapshot& s) { s.output_profiles.push_back(Testing::BroadcastOutputProfile(L"outp_broadcast")); },
         "UPDATE core_output_profiles SET manual_marking_enabled=1 WHERE id='outp_broadcast';"},
        {"a scene key the save writes", nullptr, "DELETE FROM core_metadata WHERE key='scene_flexy.scn_main';"},
        {"a collection key the save writes", nullptr,
         "DELETE FROM core_metadata WHERE key='collection_assets_directory.col_main';"},
        {"an item key the save writes", nullptr,
         "DELETE FROM core_metadata WHERE key='scene_item_transform_origin.itm_a';"},
        {"a scene number the save writes otherwise", nullptr,
         "UPDATE core_metadata SET value='007' WHERE key='scene_auto_arrange_margin.scn_main';"},
        {"a runtime-only source setting the load leaves out", nullptr,
         "INSERT INTO core_source_settings(source_id, key, kind, text_value, updated_utc) VALUES "
         "('src_pic', 'behavior.spotlight', 3, 'x', 'old');"},
    };
    AddSource(L"src_pic", kImage);
    AddItem(L"itm_a", L"src_pic");
    ASSERT_TRUE(Testing::Valid(snapshot_));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, so changes do not carry over. The name of the case becomes
        // the file name and must therefore avoid characters that a file system refuses, such as a
        // slash or a colon.
        const std::filesystem::path file = folder_.Path() / (std::string(c.name) + ".db");
        DomainSnapshot stored = HandedOut(snapshot_);
        if (c.stored != nullptr)
        {
            c.stored(stored);
        }
        PersistenceSession database;
        ASSERT_TRUE(Succeeds(database.Open(file)));
        ASSERT_TRUE(Succeeds(database.SaveDomain(stored, nullptr)));
        {
            // A first load settles everything but what the case changes afterwards.
            WorkspaceSession first;
            ASSERT_TRUE(Succeeds(first.Load(database)));
        }
        if (c.sql != nullptr)
        {
            ASSERT_EQ(sqlite3_exec(database.Connection().NativeHandle(), c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            // Exactly one row must be hit. A statement that matches nothing also returns
            // SQLITE_OK, and the case would then pass without testing anything.
            ASSERT_EQ(sqlite3_changes(database.Connection().NativeHandle()), 1);
        }

        WorkspaceSession loaded;
        DomainSnapshot given;
        ASSERT_TRUE(Succeeds(loaded.Load(database, given)));
        EXPECT_TRUE(given == loaded.Snapshot());
        PersistenceSession alone;
        ASSERT_TRUE(Succeeds(alone.Open(file.string() + ".alone")));
        // Saving the loaded state without a snapshot to compare against gives the full set of
        // rows, which the dump below uses as the expected content.
        ASSERT_TRUE(Succeeds(alone.SaveDomain(loaded.Snapshot(), nullptr)));
        EXPECT_EQ(Orvex::Tests::Persistence::DumpWorkspace(database.Connection()),
                  Orvex::Tests::Persistence::DumpWorkspace(alone.Connection()));
    }
}

TEST_F(WorkspaceDatabase, SavingTheSnapshotTheDatabaseHoldsWritesNothing)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.Save(database_, nullptr)));
    // Taken after the save, because the save prepares the state first. A copy from before it might
    // differ from what the database received.
    const DomainSnapshot held = State();
    const sqlite3_int64 before = Changes();
    EXPECT_TRUE(Succeeds(session_.Save(database_, &held)));
    EXPECT_EQ(Changes(), before);

    // After a rename the change reaches the database.
    ASSERT_TRUE(Succeeds(session_.RenameScene(L"scn_main", L"Renamed")));
    // held still describes the database before the rename, so the save can find the difference by
    // comparing the two. The counter must now have grown.
    ASSERT_TRUE(Succeeds(session_.Save(database_, &held)));
    EXPECT_GT(Changes(), before);
    DomainSnapshot stored;
    ASSERT_TRUE(Succeeds(database_.LoadDomain(stored)));
    EXPECT_TRUE(stored == State());
}

TEST_F(WorkspaceDatabase, ARenamedSettingKeyOrParameterIdIsSavedAndSeenAfterARestart)
{
    // Replaces the settings as a whole, so index 0 below is certain to be the file setting.
    AddSource(L"src_image", kImage).settings = {{L"file", SettingValue::Text(L"a.png")}};
    LoadValid();
    FilterNodeRecord node;
    ASSERT_TRUE(Succeeds(session_.CreateFilterNode(FilterNodeOwnerKinds::Source, L"src_image", kDynamicMotion, node)));
    ASSERT_TRUE(Succeeds(session_.Save(database_, nullptr)));
    const DomainSnapshot held = State();

    // Only the key of one row changes in each record; nothing else tells the save.
    DomainSnapshot edited = held;
    SourceDefinitionRecord& source = *Find(edited.source_definitions, L"src_image");
    ASSERT_EQ(source.settings.size(), 1u);
    source.settings[0].key = L"file_renamed";
    FilterNodeRecord& stored = *Find(edited.filter_nodes, node.id);
    ASSERT_FALSE(stored.parameters.empty());
    const std::wstring original = stored.parameters[0].parameter_id;
    const std::wstring renamed = original + L"_renamed";
    stored.parameters[0].parameter_id = renamed;
    // Saves through the database object and not the session, so no preparation or repair step
    // touches the renamed ids. The held snapshot makes this a save of differences, which has to
    // notice a row whose key alone has changed.
    ASSERT_TRUE(Succeeds(database_.SaveDomain(edited, &held)));

    PersistenceSession reopened;
    ASSERT_TRUE(Succeeds(reopened.Open(Path())));
    DomainSnapshot loaded;
    // Reads the rows without a session, as installing them could add the original parameter again
    // and hide a failed rename.
    ASSERT_TRUE(Succeeds(reopened.LoadDomain(loaded)));
    const SourceDefinitionRecord* loadedSource = Find(loaded.source_definitions, L"src_image");
    ASSERT_NE(loadedSource, nullptr);
    ASSERT_EQ(loadedSource->settings.size(), 1u);
    EXPECT_EQ(loadedSource->settings[0].key, L"file_renamed");
    const FilterNodeRecord* loadedNode = Find(loaded.filter_nodes, node.id);
    ASSERT_NE(loadedNode, nullptr);
    EXPECT_TRUE(HasParameter(*loadedNode, renamed));
    EXPECT_FALSE(HasParameter(*loadedNode, original));
    // An equal count shows that the renamed row took the place of the old one and was not added
    // beside it.
    EXPECT_EQ(loadedNode->parameters.size(), stored.parameters.size());
}

TEST_F(WorkspaceDatabase, AFailedSaveLeavesTheDatabaseAsItWas)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.Save(database_, nullptr)));
    const auto before = Dump();
    DomainSnapshot broken = State();
    broken.collections.front().preview_scene_id = L"scn_gone";
    // Restoring does not refuse the broken state, which lets it reach the save. The save then has
    // to fail without leaving any part of its rows behind.
    session_.RestoreSnapshot(broken);
    EXPECT_TRUE(session_.Save(database_, nullptr).Failed());
    EXPECT_EQ(Dump(), before);
}

TEST_F(WorkspaceDatabase, ADatabaseWithoutCollectionsLoadsAndWritesNothing)
{
    const auto before = Dump();
    const sqlite3_int64 changes = Changes();
    WorkspaceSession loaded;
    ASSERT_TRUE(Succeeds(loaded.Load(database_)));
    // An empty database gives an empty workspace: no seed state is added when there is no
    // collection to complete.
    EXPECT_TRUE(loaded.Snapshot() == DomainSnapshot());
    EXPECT_EQ(Changes(), changes);
    EXPECT_EQ(Dump(), before);
}

TEST_F(WorkspaceDatabase, AFailedReadLeavesTheStateUntouched)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.Save(database_, nullptr)));
    // A shown scene without a tab fails the tab check that ends every read.
    ASSERT_EQ(sqlite3_exec(database_.Connection().NativeHandle(), "DELETE FROM core_scene_tab_memberships;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // The session must differ from what the database holds; otherwise a failed load that still
    // replaced the state could go unnoticed.
    DomainSnapshot renamed = snapshot_;
    renamed.scenes.front().name = L"Renamed";
    session_.RestoreSnapshot(renamed);
    EXPECT_TRUE(session_.Load(database_).Failed());
    EXPECT_EQ(State(), HandedOut(renamed));
}

TEST_F(WorkspaceDatabase, TheFirstRunSetupSurvivesARestart)
{
    WorkspaceSession first;
    CollectionRecord collection;
    // A name of nothing but spaces counts as no name, and the setup stores "Default" in its place.
    collection.name = L"  ";
    LayoutRecord layout;
    layout.width = 1920;
    layout.height = 1080;
    layout.video_preset_id = L"video-layout-hd30";
    ASSERT_TRUE(Succeeds(first.InitializeCollection(collection, layout, 0)));
    ASSERT_TRUE(Succeeds(first.Save(database_, nullptr)));
    const DomainSnapshot seeded = first.Snapshot();
    ASSERT_EQ(seeded.collections.size(), 1u);
    ASSERT_EQ(seeded.collections.front().name, L"Default");

    const auto saved = Dump();

    // After a restart the load writes back exactly the rows the setup saved.
    PersistenceSession reopened;
    ASSERT_TRUE(Succeeds(reopened.Open(Path())));
    WorkspaceSession second;
    ASSERT_TRUE(Succeeds(second.Load(reopened)));
    // The load may write, but what it writes must equal the rows from the setup, so a restart does
    // not change the file.
    EXPECT_EQ(Orvex::Tests::Persistence::DumpWorkspace(reopened.Connection()), saved);
    const DomainSnapshot loaded = second.Snapshot();
    EXPECT_EQ(loaded.collections, seeded.collections);
    EXPECT_EQ(loaded.layouts, seeded.layouts);
    // These lists are compared by length, whereas collections and layouts above are compared in
    // full. The third load below compares the whole state.
    EXPECT_EQ(loaded.source_definitions.size(), seeded.source_definitions.size());
    EXPECT_EQ(loaded.saved_scene_transitions.size(), seeded.saved_scene_transitions.size());
    EXPECT_EQ(loaded.render_profiles.size(), seeded.render_profiles.size());
    // And the next load reads back the state this one left.
    WorkspaceSession third;
    ASSERT_TRUE(Succeeds(third.Load(reopened)));
    EXPECT_TRUE(third.Snapshot() == loaded);
}

// A channel that the load re-creates takes the place the database gives it, so the save
// after the load writes nothing new and the next load reads the same lists in the same
// order.
TEST_F(WorkspaceDatabase, AReseededChannelKeepsItsPlaceAcrossSaveAndReload)
{
    // The SQL further down removes the layers before the channel, because its subquery finds them
    // through the channel row. With the channel deleted first, the subquery would return no id and
    // the layers would stay.
    WorkspaceSession first;
    CollectionRecord collection;
    collection.name = L"Main";
    LayoutRecord layout;
    layout.width = 1920;
    layout.height = 1080;
    layout.video_preset_id = L"video-layout-hd30";
    ASSERT_TRUE(Succeeds(first.InitializeCollection(collection, layout, 0)));
    ASSERT_TRUE(Succeeds(first.Save(database_, nullptr)));
    // The seeded overlay channel "A" comes first; its row is gone from the stored file.
    ASSERT_EQ(sqlite3_exec(database_.Connection().NativeHandle(),
                           "DELETE FROM core_overlay_channel_layers WHERE channel_entity_id IN (SELECT id FROM "
                           "core_overlay_channels WHERE channel_id = 'A');"
                           "DELETE FROM core_overlay_channels WHERE channel_id = 'A';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    // Joins the channel ids in list order into one text, so a single comparison shows both which
    // channels exist and where they stand.
    const auto channelOrder = [](const DomainSnapshot& snapshot)
    {
        std::wstring order;
        for (const OverlayChannelRecord& channel : snapshot.overlay_channels)
        {
            order += channel.channel_id;
        }
        return order;
    };
    WorkspaceSession second;
    ASSERT_TRUE(Succeeds(second.Load(database_)));
    const DomainSnapshot reseeded = second.Snapshot();
    // The channels that were left keep their order from B to H. The re-created A does not return
    // to the front or go to the end but stands between G and H, and the next load must read it
    // from the same place.
    EXPECT_EQ(channelOrder(reseeded), L"BCDEFGAH");

    WorkspaceSession third;
    ASSERT_TRUE(Succeeds(third.Load(database_)));
    EXPECT_EQ(channelOrder(third.Snapshot()), channelOrder(reseeded));
    EXPECT_TRUE(third.Snapshot() == reseeded);
    // Saved against the state before the restart, nothing counts as changed.
    const sqlite3_int64 before = Changes();
    // reseeded comes from the second session and the state from the third. If the channel had
    // moved in between, this comparison would find changed rows and the counter would rise.
    EXPECT_TRUE(Succeeds(third.Save(database_, &reseeded)));
    EXPECT_EQ(Changes(), before);
}

} // namespace
} // namespace Orvex::Native::Core
