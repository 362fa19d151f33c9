/*
 * Saves workspaces into a real database file in a temporary folder and reads the outcome back with
 * plain SQL. The usual path is to save the sample with no previous snapshot, change a copy, save
 * the copy with the first one as the previous snapshot, and then look at rows, metadata keys or
 * the returned error. After a refused save, a dump or a row count shows whether anything was kept.
 * The queries run on the session's own connection, which is also the one that holds its temporary
 * tables.
 */
#include "tests/core/persistence_workspace_support.h"

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;
using Orvex::Tests::TemporaryFolder;

// Gives each test its own database file and an open session. If opening fails, the ASSERT in SetUp
// makes gtest skip the test body, so the tests can use the session without checking it first.
class WorkspaceSaveTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "w.db").Succeeded()); }

    std::int64_t Count(const std::string& sql) { return QueryInt(session.Connection(), sql); }
    std::string Text(const std::string& sql) { return QueryText(session.Connection(), sql); }
    // temp.sqlite_master lists the temporary tables of one connection, so this has to ask the
    // connection that did the save.
    std::int64_t TemporaryTables()
    {
        return Count("SELECT count(*) FROM temp.sqlite_master WHERE name LIKE 'orvex_%';");
    }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session should be gone before its folder is.
    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(WorkspaceSaveTest, AClosedSessionRefusesBothSaves)
{
    PersistenceSession closed;
    const DomainSnapshot sample = SampleWorkspace();
    // On an open session, a snapshot saved against itself takes the shortcut for an unchanged
    // workspace and succeeds. NotOpen here shows that the open check comes before that shortcut.
    EXPECT_EQ(closed.SaveDomain(sample, &sample).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(closed.SaveDomain(sample, nullptr).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(closed.SaveSceneSelection(sample.collections[0]).code, CoreErrorCode::NotOpen);
}

TEST_F(WorkspaceSaveTest, InvalidSceneTabsAreRefusedBeforeAnyWrite)
{
    DomainSnapshot sample = SampleWorkspace();
    // AddSceneTabs appends one settings row per collection, so this takes away the row of col-b
    // while its tab stays.
    sample.scene_tab_settings.pop_back();
    const CoreResult result = session.SaveDomain(sample, nullptr);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(result.messageKey, L"sceneTabs.error.lastVisible");
    EXPECT_EQ(Count("SELECT count(*) FROM core_collections;"), 0);
}

TEST_F(WorkspaceSaveTest, DuplicateMultiviewNamesInOneCollectionAreRefused)
{
    ASSERT_TRUE(session.SaveDomain(SampleWorkspace(), nullptr).Succeeded());
    const auto before = DumpWorkspace(session.Connection());
    DomainSnapshot sample = SampleWorkspace();
    // A valid change. If the refused save left anything behind, the renamed scene would show up in
    // the dump comparison.
    sample.scenes[0].name = L"Changed";
    sample.multiviews.clear();
    MultiviewRecord multiview;
    multiview.id = L"mv-1";
    multiview.collection_id = L"col-a";
    multiview.name = L"Wall";
    sample.multiviews.push_back(multiview);
    multiview.id = L"mv-2";
    multiview.name = L"wall";
    sample.multiviews.push_back(multiview); // letter case makes another name
    multiview.id = L"mv-3";
    multiview.collection_id = L"col-b";
    multiview.name = L"Wall";
    sample.multiviews.push_back(multiview); // the same name in another collection
    const DomainSnapshot accepted = sample;

    // The name is still Wall from mv-3, so moving the record to col-a makes it collide with mv-1.
    // The snapshot in accepted lacks only this entry.
    multiview.id = L"mv-4";
    multiview.collection_id = L"col-a";
    sample.multiviews.push_back(multiview);
    const CoreResult result = session.SaveDomain(sample, nullptr);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(result.messageKey, L"native.CoreTypes.32c3a9ee6601");
    EXPECT_EQ(DumpWorkspace(session.Connection()), before);

    EXPECT_TRUE(session.SaveDomain(accepted, nullptr).Succeeded());
}

TEST_F(WorkspaceSaveTest, AFailureInTheIncomingPassRollsEverythingBackAndLeavesNoTemporaryTable)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    const auto before = DumpWorkspace(session.Connection());

    DomainSnapshot current = sample;
    // Index 2 is sc-3, the only scene of col-b. Its tab membership is the last one because
    // AddSceneTabs goes through the collections in order.
    current.scenes.erase(current.scenes.begin() + 2); // an outgoing row
    current.scene_tab_memberships.pop_back();
    current.scenes[0].name = L"Renamed";
    current.collections[1].use_glass_blur = true; // a metadata write
    CustomLayoutPresetRecord twin = current.custom_layout_presets[0];
    twin.id = L"clp-2"; // same kind and name: a unique key
    current.custom_layout_presets.push_back(twin);
    const CoreResult result = session.SaveDomain(current, &sample);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    // A failed save has to clean up as well as roll back: no helper table may remain, and no
    // transaction may stay open for the next save.
    EXPECT_EQ(TemporaryTables(), 0);
    EXPECT_EQ(DumpWorkspace(session.Connection()), before);
    EXPECT_EQ(session.TransactionDepth(), 0);
}

TEST_F(WorkspaceSaveTest, ANewCollectionGetsItsDefaultRowsOnce)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    // In SQLite a NULL operand makes the whole || result NULL. The match therefore also shows that
    // return_scene_id is an empty string, which gives the trailing bar, and not NULL.
    EXPECT_EQ(Text("SELECT id||'|'||video_feed_mode||'|'||camera_id||'|'||stage||'|'||return_scene_id FROM "
                   "core_guest_host_inputs WHERE collection_id='col-a';"),
              "col-a-host|camera|cam-0|4|");
    EXPECT_EQ(Count("SELECT boolean_value FROM core_guest_settings WHERE collection_id='col-b' AND "
                    "key='workspace.preview.locked';"),
              1);
    EXPECT_EQ(Count("SELECT boolean_value FROM core_guest_settings WHERE collection_id='col-a' AND "
                    "key='workspace.preview.locked';"),
              0);
    EXPECT_EQ(Count("SELECT int64_value FROM core_replay_settings WHERE collection_id='col-a' AND "
                    "key='replay.configuration.version';"),
              1);

    // A stored collection keeps its rows as they are and gains no host input.
    ASSERT_TRUE(session.Connection()
                    .Execute("DELETE FROM core_guest_host_inputs; UPDATE core_guest_settings SET boolean_value=0;")
                    .Succeeded());
    // Both collections are changed so that both are written again. Default rows created a second
    // time would bring back host inputs, or the 1 that col-b had for the locked preview, and the
    // checks below would not find zero.
    DomainSnapshot current = sample;
    current.collections[0].name = L"Renamed";
    current.collections[1].host_name = L"Me";
    ASSERT_TRUE(session.SaveDomain(current, &sample).Succeeded());
    EXPECT_EQ(Count("SELECT count(*) FROM core_guest_host_inputs;"), 0);
    EXPECT_EQ(Count("SELECT sum(boolean_value) FROM core_guest_settings;"), 0);
}

// A Normal workspace collection with its stage-two scenes whose host camera is the
// fixed source of a scene starts its host input on that scene instead of on the camera.
class HostInputFixUpTest : public WorkspaceSaveTest
{
protected:
    // The sample workspace with a host camera source in "col-b", fixed in scene "sc-3".
    static DomainSnapshot WithHostCamera(std::int32_t level, bool stage2)
    {
        DomainSnapshot s = SampleWorkspace();
        CollectionRecord& normal = s.collections[1];
        normal.functionality_level = level;
        normal.normal_user_scenes_stage2 = stage2;
        normal.default_camera_id = L"cam-host";
        SourceDefinitionRecord camera;
        camera.collection_id = L"col-b";
        camera.id = L"src-host";
        camera.source_type_value = 2;
        camera.provider_key = L"Camera";
        camera.name = L"Host camera";
        camera.settings = {Setting(L"normal.assetRole", SettingValue::Text(L"host-camera"))};
        // Has to stay the last source, since the test for stored collections drops it again with
        // pop_back.
        s.source_definitions.push_back(camera);
        s.scenes[2].fixed_source = L"src-host";
        return s;
    }

    std::string HostInput()
    {
        // The row id is the collection id followed by -host. A host input on the scene has an
        // empty camera id and reads return_scene||sc-3; one on the camera has an empty scene id
        // and reads camera|cam-host|.
        return Text("SELECT video_feed_mode||'|'||camera_id||'|'||return_scene_id FROM core_guest_host_inputs "
                    "WHERE id='col-b-host';");
    }

    static constexpr const char* kOnScene = "return_scene||sc-3";
    static constexpr const char* kOnCamera = "camera|cam-host|";
};

TEST_F(HostInputFixUpTest, ANewCollectionReturnsToTheHostCameraSceneOnlyAsANormalWorkspaceOfStageTwo)
{
    // The first case meets both conditions. Each of the others changes one of them, the stage or
    // the level, and that is enough to leave the host input on the camera.
    const struct
    {
        std::int32_t level;
        bool stage2;
        const char* expected;
    } cases[] = {
        {kNormalFunctionalityLevel, true, kOnScene},
        {kNormalFunctionalityLevel, false, kOnCamera},
        {kProFunctionalityLevel, true, kOnCamera},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " stage two " << c.stage2);
        // Saving an empty snapshot removes the collection of the case before, so col-b is new
        // again. Otherwise it would keep its stored host input and carry the old result into the
        // next case.
        ASSERT_TRUE(session.SaveDomain(DomainSnapshot(), nullptr).Succeeded());
        ASSERT_TRUE(session.SaveDomain(WithHostCamera(c.level, c.stage2), nullptr).Succeeded());
        EXPECT_EQ(HostInput(), c.expected);
    }
}

// A stored collection that gets its host camera scene later is switched only when the
// previous snapshot shows it without any layout; a whole rewrite without a previous
// snapshot leaves it alone.
TEST_F(HostInputFixUpTest, AStoredCollectionIsSwitchedOnlyWhileItHadNoLayout)
{
    DomainSnapshot before = WithHostCamera(kNormalFunctionalityLevel, false);
    // Takes out the camera that WithHostCamera appended and the link to it. The step from before
    // to after thus adds the camera, its scene and stage two at once.
    before.source_definitions.pop_back();
    before.scenes[2].fixed_source.clear();
    const DomainSnapshot after = WithHostCamera(kNormalFunctionalityLevel, true);
    {
        SCOPED_TRACE("rewritten as a whole");
        ASSERT_TRUE(session.SaveDomain(DomainSnapshot(), nullptr).Succeeded());
        ASSERT_TRUE(session.SaveDomain(before, nullptr).Succeeded());
        ASSERT_TRUE(session.SaveDomain(after, nullptr).Succeeded());
        EXPECT_EQ(HostInput(), kOnCamera);
    }
    {
        SCOPED_TRACE("previous snapshot with a layout of the collection");
        ASSERT_TRUE(session.SaveDomain(DomainSnapshot(), nullptr).Succeeded());
        DomainSnapshot withLayout = before;
        // The layout goes into both snapshots, so it is not itself a change between them. The copy
        // drops its destination profiles, which belong to col-a.
        LayoutRecord layout = withLayout.layouts.front();
        layout.id = L"lay-b";
        layout.collection_id = L"col-b";
        layout.is_active = false;
        layout.destination_profile_ids.clear();
        withLayout.layouts.push_back(layout);
        DomainSnapshot withLayoutAfter = after;
        withLayoutAfter.layouts.push_back(layout);
        ASSERT_TRUE(session.SaveDomain(withLayout, nullptr).Succeeded());
        ASSERT_TRUE(session.SaveDomain(withLayoutAfter, &withLayout).Succeeded());
        EXPECT_EQ(HostInput(), kOnCamera);
    }
    {
        SCOPED_TRACE("previous snapshot without a layout of the collection");
        ASSERT_TRUE(session.SaveDomain(DomainSnapshot(), nullptr).Succeeded());
        ASSERT_TRUE(session.SaveDomain(before, nullptr).Succeeded());
        // The rows are the same as in the first block. The difference is that the save now
        // receives before as the previous snapshot, in which col-b has no layout, and so the host
        // input moves from the camera to sc-3.
        ASSERT_TRUE(session.SaveDomain(after, &before).Succeeded());
        EXPECT_EQ(HostInput(), kOnScene);
    }
}

TEST_F(WorkspaceSaveTest, RemovedRowsTakeTheirMetadataKeysWithThem)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    // sc-2 sets few fields and also has 19 keys, so keys are written for default values too. A new
    // key per scene changes this number here and in the next test.
    ASSERT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE 'scene_%.sc-1';"), 19);

    DomainSnapshot current = sample;
    RemoveScene(current, L"sc-1");
    ASSERT_TRUE(session.SaveDomain(current, &sample).Succeeded());
    EXPECT_EQ(
        QueryRows(session.Connection(), "SELECT key FROM core_metadata WHERE key LIKE 'scene_%.sc-1' ORDER BY key;"),
        (std::vector<std::string>{"scene_list_color.sc-1", "scene_user_panel_visible.sc-1"}));
    // Both items of the sample are in sc-1, so its removal leaves no item that could own such a
    // key.
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE 'scene_item_transform_origin.%';"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE 'scene_%.sc-2';"), 19);
}

// In one save a changed scene (outgoing and incoming) keeps its keys while a removed
// one (outgoing only) loses them.
TEST_F(WorkspaceSaveTest, AChangedRowKeepsItsKeysWhereARemovedOneLosesThem)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    DomainSnapshot current = sample;
    RemoveScene(current, L"sc-1");
    for (SceneRecord& scene : current.scenes)
    {
        scene.name += L" renamed";
    }
    ASSERT_TRUE(session.SaveDomain(current, &sample).Succeeded());
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE 'scene_%.sc-1';"), 2);
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE 'scene_%.sc-2';"), 19);
    EXPECT_EQ(Text("SELECT name FROM core_scenes WHERE id='sc-2';"), "Main renamed");
}

// The shortcut for an unchanged workspace applies to an equal snapshot only: the same
// rows in another order are checked and saved like any other change.
TEST_F(WorkspaceSaveTest, OnlyAnEqualSnapshotSkipsTheChecksAndTheTransaction)
{
    DomainSnapshot invalid = SampleWorkspace();
    invalid.scene_tab_settings.pop_back();
    // This snapshot would fail the scene tab check, yet the save succeeds because both arguments
    // are equal and no check runs. The last line shows that nothing was written either.
    EXPECT_TRUE(session.SaveDomain(invalid, &invalid).Succeeded());
    DomainSnapshot reordered = invalid;
    // The comparison goes by position, so swapping sc-1 and sc-2 is enough to end the shortcut,
    // and the missing settings row is then found.
    std::swap(reordered.scenes[0], reordered.scenes[1]);
    EXPECT_EQ(session.SaveDomain(reordered, &invalid).messageKey, L"sceneTabs.error.lastVisible");
    EXPECT_EQ(Count("SELECT count(*) FROM core_collections;"), 0);
}

TEST_F(WorkspaceSaveTest, ADeletedCollectionLosesItsKeysAndSideRows)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    ASSERT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE '%.col-b';"), 9);

    DomainSnapshot current = sample;
    // The pop_back calls rely on the order of the sample: col-b is the last collection, sc-3 the
    // last scene, and their membership and settings rows are the last that AddSceneTabs adds.
    current.collections.pop_back();
    current.scenes.pop_back();
    std::erase_if(current.scene_tabs, [](const SceneTabRecord& r) { return r.collection_id == L"col-b"; });
    current.scene_tab_memberships.pop_back();
    current.scene_tab_settings.pop_back();
    ASSERT_TRUE(session.SaveDomain(current, &sample).Succeeded());
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE '%.col-b';"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE '%.col-a';"), 9);
    // These tables are not in MappedWorkspaceTables, so a dump would not notice rows left behind.
    // The row of col-a has to survive, which shows that the delete is limited to one collection.
    for (const char* table : {"core_guest_host_inputs", "core_guest_settings", "core_replay_settings"})
    {
        SCOPED_TRACE(table);
        EXPECT_EQ(Count(std::string("SELECT count(*) FROM ") + table + " WHERE collection_id='col-b';"), 0);
        EXPECT_EQ(Count(std::string("SELECT count(*) FROM ") + table + " WHERE collection_id='col-a';"), 1);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM core_scenes WHERE collection_id='col-b';"), 0);
}

TEST_F(WorkspaceSaveTest, TheSceneSelectionMustNameScenesOfTheActiveCollection)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    CollectionRecord active = sample.collections[0];
    // The sample has sc-1 as preview and sc-2 as program. Swapping them makes the write visible.
    active.preview_scene_id = L"sc-2";
    active.program_scene_id = L"sc-1";
    ASSERT_TRUE(session.SaveSceneSelection(active).Succeeded());
    EXPECT_EQ(Text("SELECT preview_scene_id||'|'||program_scene_id FROM core_collections WHERE id='col-a';"),
              "sc-2|sc-1");

    // foreign is the active collection but names sc-3 of col-b. inactive names its own scene and
    // is refused because col-b is not the active collection.
    CollectionRecord foreign = active;
    foreign.program_scene_id = L"sc-3";
    CollectionRecord inactive = sample.collections[1];
    inactive.preview_scene_id = L"sc-3";
    inactive.program_scene_id = L"sc-3";
    for (const CollectionRecord* refused : {&foreign, &inactive})
    {
        const CoreResult result = session.SaveSceneSelection(*refused);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    }
    EXPECT_EQ(Text("SELECT preview_scene_id||'|'||program_scene_id FROM core_collections WHERE id='col-a';"),
              "sc-2|sc-1");
    EXPECT_EQ(Text("SELECT preview_scene_id FROM core_collections WHERE id='col-b';"), "");
    EXPECT_EQ(session.TransactionDepth(), 0);
}

// The save keeps to the caller's transaction: inside it, the save is a savepoint that
// the caller's rollback undoes.
TEST_F(WorkspaceSaveTest, ASaveInsideTheCallersTransactionIsUndoneWithIt)
{
    const CoreResult result = session.ExecuteTransaction(
        [&]() -> CoreResult
        {
            if (CoreResult saved = session.SaveDomain(SampleWorkspace(), nullptr); saved.Failed())
            {
                return saved;
            }
            // Reached only after a successful save. Returning a failure here is what makes the
            // outer transaction roll back.
            return CoreFailure(CoreErrorCode::InvalidState, L"stop");
        });
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(Count("SELECT count(*) FROM core_collections;"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM core_metadata WHERE key LIKE 'scene_%';"), 0);
}

} // namespace
