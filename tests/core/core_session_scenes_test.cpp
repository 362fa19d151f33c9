// Scene, note and group edits through the core session: the rows a commit writes, the
// undo steps it records, the note save outside the history, and the dynamic source
// group edits confined to the active collection.

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <map>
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

// The minimal workspace with `extra` more scenes named "Extra <n>".
DomainSnapshot WorkspaceWithScenes(int extra)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    // Ids count from scn_extra_0 and display orders from 1, so with extra = 1200 the last scene is
    // scn_extra_1199 at order 1200.
    for (int index = 0; index < extra; ++index)
    {
        SceneRecord scene;
        scene.id = L"scn_extra_" + std::to_wstring(index);
        scene.collection_id = L"col_main";
        scene.name = L"Extra " + std::to_wstring(index);
        scene.display_order = index + 1;
        snapshot.scenes.push_back(scene);
    }
    return snapshot;
}

// Shows the effect of an edit in two ways: a dump of the whole database, and the number of
// notifications the observer received.
class CoreSceneEditTest : public CoreSessionTest
{
protected:
    // The observer is attached after the session has been seeded, so the count covers the edits of
    // the test itself.
    void Open(int extraScenes = 0)
    {
        OpenSeeded(WorkspaceWithScenes(extraScenes));
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
    }

    // Every row of every table of the database, by table.
    std::map<std::string, std::vector<std::string>> Database() const
    {
        std::map<std::string, std::vector<std::string>> tables;
        // The table names come from the schema, so a table added later joins the comparison
        // without a change here. Ordering by the first column gives both dumps the same layout,
        // which comparing them with == relies on.
        for (const std::string& table : Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"))
        {
            tables[table] = Rows("SELECT * FROM \"" + table + "\" ORDER BY 1;");
        }
        return tables;
    }

    // How many rows differ between two dumps (a changed row counts once per side).
    static std::size_t ChangedRows(const std::map<std::string, std::vector<std::string>>& before,
                                   const std::map<std::string, std::vector<std::string>>& after)
    {
        // The loop walks the later dump: a changed or added row counts 1 because its text is not
        // found in the earlier one, and a removed row adds nothing. Renaming one scene thus gives
        // 1. Rows are matched by content within their table, so their position does not matter.
        std::size_t changed = 0;
        for (const auto& [table, rows] : after)
        {
            const auto found = before.find(table);
            // A table that did not exist before is treated as empty, so each of its rows counts as
            // new.
            const std::vector<std::string> old = found == before.end() ? std::vector<std::string>() : found->second;
            for (const std::string& row : rows)
            {
                changed += std::count(old.begin(), old.end(), row) == 0 ? 1 : 0;
            }
        }
        return changed;
    }

    SceneSourceNoteRecord Note(const wchar_t* text)
    {
        SceneSourceNoteRecord note;
        note.plain_text = text;
        return note;
    }

    // Reads through the session and not with SQL, so it shows the working state. A scene without a
    // note is a successful read that gives an empty text.
    std::wstring StoredNote(const wchar_t* sceneId)
    {
        SceneSourceNoteRecord note;
        EXPECT_TRUE(Succeeds(core_->ReadSceneSourceNote(kSceneSourceNoteOwnerScene, sceneId, note)));
        return note.plain_text;
    }

    int observed_ = 0;
};

// All tables are dumped, so the expected 1 also shows that the rename adds or alters no row
// outside core_scenes.
TEST_F(CoreSceneEditTest, ARenameAmongManyRowsWritesOneRow)
{
    Open(1200);
    const auto before = Database();
    ASSERT_TRUE(Succeeds(Rename(L"scn_extra_600", L"Renamed")));
    const auto after = Database();
    EXPECT_EQ(ChangedRows(before, after), 1u);
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_extra_600';"), "Renamed");
    EXPECT_EQ(observed_, 1);
}

// scn_main is already visible, so the edit asks for what is there. The published state is compared
// by handle, which must be new, and by content, which must be equal.
TEST_F(CoreSceneEditTest, AnEditThatChangesNothingStillPublishesAndRecords)
{
    Open();
    const auto before = Database();
    const auto published = core_->ReadPublishedDomain();
    ASSERT_TRUE(Succeeds(core_->SetSceneHidden(L"scn_main", false)));
    EXPECT_EQ(Database(), before);
    EXPECT_NE(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(core_->ReadPublishedDomain()->snapshot, published->snapshot);
    EXPECT_EQ(observed_, 1);
    EXPECT_EQ(UndoDepth(), 1);
}

// The working snapshot, the published handle, the observer count and the undo history must all
// look as they did before the call. Comparing the handle is stricter than comparing content:
// publishing an equal copy would fail the test.
TEST_F(CoreSceneEditTest, ASceneThatCannotBeStoredLeavesNoTrace)
{
    Open();
    const DomainSnapshot before = core_->Workspace().Snapshot();
    const auto published = core_->ReadPublishedDomain();
    RefuseWritesTo("core_scenes");
    SceneRecord created;
    EXPECT_TRUE(core_->CreateScene(L"col_main", L"Refused", created).Failed());
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, 0);
    AllowWritesTo("core_scenes");
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreSceneEditTest, TheShortFormCreatesAnOrdinaryScene)
{
    Open();
    SceneRecord created;
    ASSERT_TRUE(Succeeds(core_->CreateScene(L"col_main", L"Short", created)));
    // The state is copied so that the iterator found in it stays valid for the checks that follow.
    const DomainSnapshot state = *core_->AcquireDomainState();
    const auto scene = std::find_if(state.scenes.begin(), state.scenes.end(),
                                    [&](const SceneRecord& record) { return record.id == created.id; });
    ASSERT_NE(scene, state.scenes.end());
    EXPECT_EQ(scene->scene_type, 0u);
    EXPECT_TRUE(scene->transition_id.empty());
    EXPECT_TRUE(scene->allow_card_preview && scene->allow_hover_preview && scene->allow_source_card_preview &&
                scene->allow_source_hover_preview);
    EXPECT_TRUE(scene->accept_drop);
    EXPECT_FALSE(scene->flexy || scene->center_and_fit);
    // The id is narrowed one character at a time, which keeps it intact only while ids are plain
    // ASCII.
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = '" + std::string(created.id.begin(), created.id.end()) +
                    "';"),
              "Short");
}

TEST_F(CoreSceneEditTest, ANoteIsSavedOutsideTheHistory)
{
    Open();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"First")));
    // Taken after the rename, which has already raised the count, so the check below measures the
    // note save alone: it publishes a new state but does not notify the observer.
    const int observed = observed_;
    const auto published = core_->ReadPublishedDomain();

    ASSERT_TRUE(Succeeds(core_->SetSceneSourceNote(kSceneSourceNoteOwnerScene, L"scn_main", Note(L"Cue the band"))));
    EXPECT_NE(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(observed_, observed);
    EXPECT_EQ(Value("SELECT plain_text FROM core_scene_source_notes WHERE owner_id = 'scn_main';"), "Cue the band");

    // The rename is still the only step, and undoing it keeps the note, in the working
    // state and in the database; redoing it too.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // Had the note been recorded as a step, this undo would have removed the note and left the
    // name at "First".
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Scene");
    EXPECT_EQ(StoredNote(L"scn_main"), L"Cue the band");
    EXPECT_EQ(Value("SELECT plain_text FROM core_scene_source_notes WHERE owner_id = 'scn_main';"), "Cue the band");
    EXPECT_TRUE(core_->UndoDomainMutation().Failed());
    ASSERT_TRUE(Succeeds(core_->RedoDomainMutation()));
    EXPECT_EQ(StoredNote(L"scn_main"), L"Cue the band");
}

TEST_F(CoreSceneEditTest, ANoteThatCannotBeStoredIsGoneAgain)
{
    Open();
    const auto published = core_->ReadPublishedDomain();
    RefuseWritesTo("core_scene_source_notes");
    EXPECT_TRUE(core_->SetSceneSourceNote(kSceneSourceNoteOwnerScene, L"scn_main", Note(L"Lost")).Failed());
    AllowWritesTo("core_scene_source_notes");
    EXPECT_EQ(StoredNote(L"scn_main"), L"");
    EXPECT_EQ(core_->ReadPublishedDomain(), published);

    // A refused note of a missing owner comes back unchanged.
    EXPECT_TRUE(FailsWith(core_->SetSceneSourceNote(kSceneSourceNoteOwnerScene, L"scn_missing", Note(L"x")),
                          CoreErrorCode::NotFound, L"native.WorkspaceSession.a7d4bde21a81"));
}

TEST_F(CoreSceneEditTest, NotesAndScenesAreRefusedBeforeOpening)
{
    Open();
    // Closing a session that held scn_main and col_main makes sure the refusals come from its
    // being closed and not from unknown ids.
    ASSERT_TRUE(Succeeds(core_->Close()));
    SceneSourceNoteRecord note;
    SceneRecord created;
    // The calls run in order while the array is filled. Both creating calls write to the same
    // record, so one check of its id at the end covers the two.
    const CoreResult results[] = {
        core_->ReadSceneSourceNote(kSceneSourceNoteOwnerScene, L"scn_main", note),
        core_->SetSceneSourceNote(kSceneSourceNoteOwnerScene, L"scn_main", Note(L"x")),
        core_->CreateScene(L"col_main", L"Closed", created),
        core_->CloneScene(L"scn_main", L"Clone", created),
        core_->SetSceneHidden(L"scn_main", true),
    };
    for (const CoreResult& result : results)
    {
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::NotOpen, Generic(CoreErrorCode::NotOpen)));
    }
    EXPECT_TRUE(created.id.empty());
}

TEST_F(CoreSceneEditTest, DynamicSourceGroupEditsCanRequireTheActiveCollection)
{
    Open();
    CollectionRecord second;
    DynamicSourceGroupRecord otherGroup;
    // Both records are made in one edit, the group using the id the collection has just received.
    // If the collection fails, its result is returned and the group is not attempted.
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
        CoreResult result = workspace.CreateCollection(L"Second", second);
        return result.Failed() ? result : workspace.CreateDynamicSourceGroup(second.id, L"Theirs", 0, otherGroup);
    })));
    // Counted after the set-up edit, so the four refusals must add nothing to it.
    const int observed = observed_;

    DynamicSourceGroupRecord created;
    // The calls run while the table is initialised; the loop below only inspects their results.
    // Each key ends in the name of the method that was called.
    const struct
    {
        const char* name;
        CoreResult result;
        const wchar_t* key;
    } refused[] = {
        {"create in another collection", core_->CreateDynamicSourceGroup(second.id, L"Mine", 0, created, true),
         L"automation.dynamicSourceGroup.unavailable.CoreSession.CreateDynamicSourceGroup"},
        {"rename another collection's group", core_->RenameDynamicSourceGroup(otherGroup.id, L"Renamed", 0, true),
         L"automation.dynamicSourceGroup.unavailable.CoreSession.RenameDynamicSourceGroup"},
        {"delete another collection's group", core_->DeleteDynamicSourceGroup(otherGroup.id, true),
         L"automation.dynamicSourceGroup.unavailable.CoreSession.DeleteDynamicSourceGroup"},
        {"rename an unknown group", core_->RenameDynamicSourceGroup(L"dsg_missing", L"Renamed", 0, true),
         L"automation.dynamicSourceGroup.unavailable.CoreSession.RenameDynamicSourceGroup"},
    };
    for (const auto& entry : refused)
    {
        SCOPED_TRACE(entry.name);
        // A group that exists in another collection gets the same code and message as one that
        // does not exist at all.
        EXPECT_TRUE(FailsWith(entry.result, CoreErrorCode::NotFound, entry.key));
        EXPECT_EQ(entry.result.message, L"Choose a group and valid options in the active collection.");
    }
    EXPECT_TRUE(created.id.empty());
    EXPECT_EQ(observed_, observed);

    // Without the flag the other collection only has to exist.
    ASSERT_TRUE(Succeeds(core_->CreateDynamicSourceGroup(second.id, L"Mine", 0, created, false)));
    ASSERT_TRUE(Succeeds(core_->RenameDynamicSourceGroup(otherGroup.id, L"Renamed", 0, false)));
    ASSERT_TRUE(Succeeds(core_->DeleteDynamicSourceGroup(created.id, false)));

    // The active collection passes with the flag.
    DynamicSourceGroupRecord active;
    // Creating the second collection did not make it the active one: col_main still passes with
    // the flag.
    ASSERT_TRUE(Succeeds(core_->CreateDynamicSourceGroup(L"col_main", L"Ours", 0, active, true)));
    ASSERT_TRUE(Succeeds(core_->RenameDynamicSourceGroup(active.id, L"Ours too", 0, true)));
    EXPECT_EQ(Value("SELECT name FROM core_dynamic_source_groups WHERE id = '" +
                    std::string(active.id.begin(), active.id.end()) + "';"),
              "Ours too");
    ASSERT_TRUE(Succeeds(core_->DeleteDynamicSourceGroup(active.id, true)));
}

} // namespace
} // namespace Orvex::Native::Core
