/*
 * Checks how a saved workspace is read back when its database rows have been altered by hand. Most
 * tests start from a saved sample, change rows with SQL or single metadata values, and load the
 * result into a snapshot. The outcomes fall into three groups: the load ends with a specific
 * error, an odd value falls back to a default, or a row is left out while the rest loads. Which
 * group applies depends on the kind of row, so the tests together fix the reading rules for each
 * table and key. Two further tests cover a session that was not opened and a database that holds
 * no workspace.
 */
#include "tests/core/persistence_workspace_support.h"

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;
using Orvex::Tests::TemporaryFolder;

using WorkspaceLoadTest = SavedWorkspaceTest;

// One way to damage the saved database and the exact failure that loading it must give. Code,
// message and key are all compared, so a change to the wording of an error also needs a change
// here.
struct LoadFailureCase
{
    const char* name;
    std::string tamper;
    CoreErrorCode code;
    // The message the caller receives, or the key when the message is localized.
    std::wstring message;
    // Empty for failures that carry only message text, such as those of the collection settings.
    // The empty value is compared too, so a key that turns up there fails the case.
    std::wstring key;
};

TEST_F(WorkspaceLoadTest, InconsistentRowsEndTheLoadWithTheirOwnFailure)
{
    // The first value is the owner kind; the expected messages show 1 for a scene, 2 for a source
    // and 3 for dynamic content. The case with kind 4 names sc-1, a scene that exists, so only the
    // kind can cause the failure.
    const std::string note =
        "INSERT INTO core_scene_source_notes(owner_kind, owner_id, rich_text_rtf_base64, plain_text, "
        "cursor_position, vertical_scroll_offset, is_locked, updated_utc) VALUES ";
    // Completed with a value and a condition on the key. An UPDATE adds no row, so the key must
    // already be in the saved sample; otherwise nothing changes and the load has no reason to
    // fail.
    const std::string meta = "UPDATE core_metadata SET value=";
    // Some cases break two things at once to fix the order of the checks. With preset_id 'ghost'
    // and item_index -1 the expected failure is the general one for an absent owner, not the one
    // for an invalid item, so the preset is looked up first. A setting of source 'ghost' fails
    // although its key, behavior.spotlight, is skipped for a source that exists. For a scene's
    // transition duration the cases 0, empty text, 12a and 60001 all fail; 60001 is one above the
    // highest value accepted, 60000.
    const std::vector<LoadFailureCase> cases = {
        {"panel previews absent", "DELETE FROM core_metadata WHERE key='collection_panel_previews.col-a';",
         CoreErrorCode::InvalidData, L"Collection panel settings could not be read.", L""},
        {"preview settings short", meta + "'1000000' WHERE key='collection_preview_settings.col-b';",
         CoreErrorCode::InvalidData, L"Collection preview settings could not be read.", L""},
        {"monitoring not binary", meta + "'12' WHERE key='collection_audio_monitoring.col-a';",
         CoreErrorCode::InvalidData, L"Collection monitoring settings could not be read.", L""},
        {"appearance one character", meta + "'1' WHERE key='collection_workspace_appearance.col-a';",
         CoreErrorCode::InvalidData, L"Collection appearance could not be read.", L""},
        {"appearance not binary", meta + "'12' WHERE key='collection_workspace_appearance.col-a';",
         CoreErrorCode::InvalidData, L"Collection appearance could not be read.", L""},
        {"seed zero", meta + "'0' WHERE key='collection_transition_duration_seed.col-a';", CoreErrorCode::InvalidData,
         L"Invalid transition duration.", L""},
        {"scene duration zero", meta + "'0' WHERE key='scene_transition_duration.sc-1';", CoreErrorCode::InvalidData,
         L"Invalid transition duration.", L""},
        {"scene duration empty", meta + "'' WHERE key='scene_transition_duration.sc-1';", CoreErrorCode::InvalidData,
         L"Invalid transition duration.", L""},
        {"scene duration above the limit", meta + "'60001' WHERE key='scene_transition_duration.sc-1';",
         CoreErrorCode::InvalidData, L"Invalid transition duration.", L""},
        {"scene duration not a number", meta + "'12a' WHERE key='scene_transition_duration.sc-1';",
         CoreErrorCode::InvalidData, L"Invalid transition duration.", L""},
        {"content duration empty", meta + "'' WHERE key='scene_content_transition_duration.sc-2';",
         CoreErrorCode::InvalidData, L"Invalid transition duration.", L""},
        {"render settings without owner",
         "UPDATE core_direct_render_settings SET layout_id='nowhere' WHERE layout_id IS NOT NULL;",
         CoreErrorCode::InvalidData, L"Saved render settings could not be read.", L""},
        {"setting of a missing source, even a skipped key",
         "INSERT INTO core_source_settings(source_id, key, kind, updated_utc) VALUES ('ghost', "
         "'behavior.spotlight', 1, 't');",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"note of an unknown owner kind", note + "(4, 'sc-1', '', '', 0, 0, 0, 't');", CoreErrorCode::InvalidData,
         L"A saved note has an invalid owner.", L"native.d695cbc35bb51c18"},
        {"note of a missing scene", note + "(1, 'ghost', '', '', 0, 0, 0, 't');", CoreErrorCode::InvalidData,
         L"A saved scene note references a scene that is no longer available.", L"native.916410469af57027"},
        {"note of a missing source", note + "(2, 'ghost', '', '', 0, 0, 0, 't');", CoreErrorCode::InvalidData,
         L"A saved source note references a source that is no longer available.", L"native.bb0474605aba7f34"},
        {"note of missing content", note + "(3, 'ghost', '', '', 0, 0, 0, 't');", CoreErrorCode::InvalidData,
         L"A saved dynamic content note references content that is no longer available.", L"native.c5072ad34ad66ab2"},
        {"parameter of a missing filter node",
         "INSERT INTO core_filter_node_parameters(filter_node_id, parameter_id, kind, updated_utc) VALUES ('ghost', "
         "'p', 1, 't');",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"preset item after a gap",
         "INSERT INTO core_filter_preset_items(preset_id, item_index, node_kind, enabled, name) VALUES ('fp-1', 3, "
         "'k', 0, '');",
         CoreErrorCode::InvalidData, L"Filter preset item order is invalid.", L"native.12ffa86822c3b6a6"},
        {"preset items from one", "UPDATE core_filter_preset_items SET item_index=item_index+10;",
         CoreErrorCode::InvalidData, L"Filter preset item order is invalid.", L"native.12ffa86822c3b6a6"},
        {"preset item of a missing preset",
         "INSERT INTO core_filter_preset_items(preset_id, item_index, node_kind, enabled, name) VALUES ('ghost', 0, "
         "'k', 0, '');",
         CoreErrorCode::InvalidData, L"Filter preset item order is invalid.", L"native.12ffa86822c3b6a6"},
        {"preset parameter past the items", "UPDATE core_filter_preset_parameters SET item_index=2;",
         CoreErrorCode::InvalidData, L"Filter preset parameter has an invalid item.", L"native.d5ea317793a1328f"},
        {"preset parameter before the items", "UPDATE core_filter_preset_parameters SET item_index=-1;",
         CoreErrorCode::InvalidData, L"Filter preset parameter has an invalid item.", L"native.d5ea317793a1328f"},
        {"preset parameter of a missing preset, before its index",
         "UPDATE core_filter_preset_parameters SET preset_id='ghost', item_index=-1;", CoreErrorCode::InvalidData,
         L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"shortcut document unreadable",
         "UPDATE core_settings SET text_value='garbage' WHERE key='automation.localControls.bindings';",
         CoreErrorCode::InvalidState, L"Shortcut assignments contain invalid or duplicate values.",
         L"native.64abe9987e62399b"},
        {"multiview scene of a missing multiview and scene",
         "INSERT INTO core_multiview_scenes(multiview_id, scene_id, display_order, updated_utc) VALUES ('ghost', "
         "'ghost', 0, 't');",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"multiview source of a missing source",
         "INSERT INTO core_multiview_sources(multiview_id, source_id, display_order, updated_utc) VALUES ('mv-1', "
         "'ghost', 0, 't');",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"action of a missing trigger", "UPDATE core_trigger_actions SET trigger_id='ghost' WHERE id='act-2';",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"parameter of a missing action",
         "UPDATE core_trigger_action_command_parameters SET action_id='ghost' WHERE parameter_key='y';",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"saved transition without browser settings",
         "DELETE FROM core_saved_scene_transition_browser_settings WHERE transition_id='tr-1';",
         CoreErrorCode::InvalidData, L"Saved Browser Transition settings are incomplete.", L"native.481e4b0e6d756acb"},
        {"browser settings of a missing transition",
         "UPDATE core_saved_scene_transition_browser_settings SET transition_id='ghost' WHERE transition_id='tr-1';",
         CoreErrorCode::InvalidData, L"Saved Browser Transition settings are invalid.", L"native.b861da05fe04f625"},
        {"item of a missing switcher and scene",
         "UPDATE core_auto_switcher_items SET auto_switcher_id='ghost', scene_id='ghost' WHERE id='asi-2';",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"item of a missing scene", "UPDATE core_auto_switcher_items SET scene_id='ghost' WHERE id='asi-2';",
         CoreErrorCode::InvalidData, L"Project data could not be loaded.", L"native.f8dab3ff1637d67b"},
        {"item browser settings of a missing item",
         "UPDATE core_auto_switcher_item_browser_transition_settings SET item_id='ghost' WHERE item_id='asi-1';",
         CoreErrorCode::InvalidData, L"Auto Switcher Browser Transition settings are invalid.",
         L"native.da60e1258c9dd4bd"},
        {"item without browser settings",
         "DELETE FROM core_auto_switcher_item_browser_transition_settings WHERE item_id='asi-2';",
         CoreErrorCode::InvalidData, L"Auto Switcher Browser Transition settings are incomplete.",
         L"native.aa971ebd183519f3"},
        {"no scene tab settings", "DELETE FROM core_scene_tab_settings;", CoreErrorCode::InvalidState,
         L"Keep at least one visible scene tab.", L"sceneTabs.error.lastVisible"},
    };
    // One saved copy of the file serves every case.
    const std::vector<char> saved = ReadBytes(Path());
    for (const LoadFailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Restoring the intact bytes keeps the damage of one case out of the next, so each failure
        // has a single cause.
        WriteBytes(Path(), saved);
        // In write-ahead mode SQLite keeps recent changes in the -wal file and an index to them in
        // -shm. Files left by the previous case could be applied on top of the restored database,
        // so both go before it is opened again. Removing a file that does not exist is not an
        // error.
        std::filesystem::remove(Path().string() + "-wal");
        std::filesystem::remove(Path().string() + "-shm");
        Tamper(c.tamper);
        DomainSnapshot snapshot;
        const CoreResult result = Load(snapshot);
        // These are EXPECT checks, so a wrong result is reported under the name of its case and
        // the remaining cases still run.
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.messageKey, c.key);
    }
}

// The snapshot is filled before the call, so finding it empty afterwards proves that a failed load
// does not leave old data with the caller. The session has no Open call, which gives NotOpen.
TEST_F(WorkspaceLoadTest, AClosedSessionEmptiesTheSnapshotAndFailsWithNotOpen)
{
    PersistenceSession closed;
    DomainSnapshot snapshot = SampleWorkspace();
    const CoreResult result = closed.LoadDomain(snapshot);
    EXPECT_EQ(result.code, CoreErrorCode::NotOpen);
    EXPECT_TRUE(snapshot == DomainSnapshot());
}

// Uses TEST rather than the fixture because the database must not hold the saved sample. Having no
// rows is a success, unlike the sample with its scene tab settings deleted, which ends in an
// error.
TEST(WorkspaceLoadEmptyTest, AnEmptyDatabaseLoadsAnEmptyWorkspace)
{
    TemporaryFolder folder;
    PersistenceSession session;
    ASSERT_TRUE(session.Open(folder.Path() / "e.db").Succeeded());
    // Starting from a full sample shows that loading replaces the caller's data instead of adding
    // to it.
    DomainSnapshot snapshot = SampleWorkspace();
    EXPECT_TRUE(session.LoadDomain(snapshot).Succeeded());
    EXPECT_TRUE(snapshot == DomainSnapshot());
}

// Values that do not fit these keys are tolerated, whereas a scene transition duration of 0 or
// 60001 ends the whole load. Keep the two groups apart when a key is added or its check is
// changed.
TEST_F(WorkspaceLoadTest, SceneKeysOutsideTheirRulesLoadAsTheirDefaults)
{
    // Each value misses its rule in a different way: 4 is not a known arrangement, 2048 is one
    // above the highest margin, and 8px has text after the number. All three load as 0.
    SetMetadata("scene_auto_arrange.sc-1", "4");
    SetMetadata("scene_auto_arrange_margin.sc-1", "2048");
    SetMetadata("scene_auto_arrange_padding.sc-1", "8px");
    SetMetadata("scene_transition_duration.sc-1", "0300");
    // Zero is accepted for the content duration, although the same text under
    // scene_transition_duration is an error.
    SetMetadata("scene_content_transition_duration.sc-1", "0");
    SetMetadata("scene_flexy.sc-1", "yes");
    // An empty text gives true for accept_drop, the same as an absent key, while the unknown word
    // for flexy gives false. The fallback therefore belongs to the key and is not the same for all
    // flags.
    SetMetadata("scene_accept_drop.sc-1", "");
    // Removes the keys of sc-2 and sc-3 but leaves those of sc-1, which hold the odd values set
    // above. In LIKE an underscore matches any one character, so the pattern is slightly wider
    // than it looks; the ending with the scene id is what limits it.
    Tamper("DELETE FROM core_metadata WHERE key LIKE 'scene_%.sc-2' OR key LIKE 'scene_%.sc-3';"
           "UPDATE core_scenes SET name='content_master' WHERE id='sc-2';");
    const DomainSnapshot s = LoadOk();
    const SceneRecord& first = s.scenes[0];
    EXPECT_EQ(first.auto_arrange, 0u);
    EXPECT_EQ(first.auto_arrange_margin, 0u);
    EXPECT_EQ(first.auto_arrange_padding, 0u);
    EXPECT_EQ(first.transition_duration_ms, 300u);
    EXPECT_EQ(first.content_transition_duration_ms, 0u);
    EXPECT_FALSE(first.flexy);
    EXPECT_TRUE(first.accept_drop);

    // No keys at all: the documented defaults.
    const SceneRecord& system = s.scenes[1];
    EXPECT_EQ(system.transition_duration_ms, 300u);
    EXPECT_TRUE(system.accept_drop);
    EXPECT_TRUE(system.user_panel_visible);
    EXPECT_TRUE(system.normal_panel_visible);
    EXPECT_TRUE(system.center_and_fit) << "a system scene named content_master centres and fits";
    // The scene sc-3 has lost its keys as well but kept its own name, so the true value above
    // comes from the name and not from the absent key.
    EXPECT_FALSE(s.scenes[2].center_and_fit);
}

// Covers the upper ends that are still valid, next to the values just beyond them in the other
// tests: margin 2047 loads while 2048 becomes 0, and duration 60000 loads while 60001 fails.
TEST_F(WorkspaceLoadTest, SceneNumbersAcceptTheirWholeRange)
{
    SetMetadata("scene_auto_arrange_margin.sc-1", "2047");
    // A leading zero is not read as the number 1 here: the text 01 counts as unknown and gives 0.
    SetMetadata("scene_auto_arrange.sc-1", "01");
    SetMetadata("scene_transition_duration.sc-1", "60000");
    const DomainSnapshot s = LoadOk();
    EXPECT_EQ(s.scenes[0].auto_arrange_margin, 2047u);
    EXPECT_EQ(s.scenes[0].auto_arrange, 0u);
    EXPECT_EQ(s.scenes[0].transition_duration_ms, 60000u);
}

// The first collection tests altered values and the second mostly absent ones. An absent
// appearance or seed gives a default, while an absent panel preview row ends the load.
TEST_F(WorkspaceLoadTest, CollectionKeysReadTheirDocumentedForms)
{
    // The appearance is two flags in one text. For 01 the first character turns the floating UI
    // off and the second turns the glass blur on, as the first two checks expect.
    Tamper("DELETE FROM core_metadata WHERE key IN ('collection_workspace_appearance.col-b', "
           "'collection_transition_duration_seed.col-b', 'normal_content_screen_initialized.col-a');"
           "UPDATE core_metadata SET value='4' WHERE key='normal_user_scenes_initialized.col-b';"
           "UPDATE core_metadata SET value='01' WHERE key='collection_workspace_appearance.col-a';");
    const DomainSnapshot s = LoadOk();
    EXPECT_FALSE(s.collections[0].use_floating_ui);
    EXPECT_TRUE(s.collections[0].use_glass_blur);
    EXPECT_FALSE(s.collections[0].normal_content_screen_initialized);
    EXPECT_FALSE(s.collections[1].use_floating_ui);
    // The deleted seed comes back as 300, but a seed that is present and 0 is an error.
    EXPECT_EQ(s.collections[1].transition_duration_seed_ms, 300u);
    // The stored value 4 does not count as the first stage being done.
    EXPECT_FALSE(s.collections[1].normal_user_scenes_stage1);
}

// The rows go in as Custom, Vertical, 4k, hd, Other, which differs from the expected result, so
// insertion order cannot make the test pass. hd and 4k come first, an unlisted name stays in the
// middle, and Vertical and Custom close the list.
TEST_F(WorkspaceLoadTest, LayoutsComeInTheirNamedOrder)
{
    const std::string layout = "INSERT INTO core_layouts(id, collection_id, name, layout_type, width, height, "
                               "frame_rate_num, frame_rate_den, video_preset_id, audio_preset_id, codec_profile_id, "
                               "video_color_profile_id, resize_policy_id, is_active, updated_utc) VALUES ";
    // The render settings are deleted along with the layouts because a settings row whose layout
    // is gone ends the load with its own error.
    Tamper("DELETE FROM core_direct_render_settings; DELETE FROM core_layouts;" + layout +
           "('l1', 'col-a', 'Custom', 5, 1, 1, 1, 1, '', '', '', '', '', 0, 't'),"
           "('l2', 'col-a', 'Vertical', 5, 1, 1, 1, 1, '', '', '', '', '', 0, 't'),"
           "('l3', 'col-a', '4k', 5, 1, 1, 1, 1, '', '', '', '', '', 0, 't'),"
           "('l4', 'col-a', 'hd', 5, 1, 1, 1, 1, '', '', '', '', '', 0, 't'),"
           "('l5', 'col-a', 'Other', 0, 1, 1, 1, 1, '', '', '', '', '', 0, 't');");
    const DomainSnapshot s = LoadOk();
    std::vector<std::wstring> names;
    for (const LayoutRecord& l : s.layouts)
    {
        names.push_back(l.name);
        EXPECT_EQ(l.sections, 0u);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"hd", L"4k", L"Other", L"Vertical", L"Custom"}));
}

// Each value row has a column for every kind, and the kind decides which one counts. The test
// fills the other columns too, so reading the wrong one would show.
TEST_F(WorkspaceLoadTest, StoredValuesAreTakenByTheirKind)
{
    // The row 'odd' has kind 7, which is unknown, so its text x must not come through. The row
    // 'two' has kind 1, a boolean: the stored 2 counts as true and the 9 in the integer column is
    // ignored.
    Tamper("INSERT INTO core_filter_node_parameters(filter_node_id, parameter_id, kind, boolean_value, int64_value, "
           "double_value, text_value, updated_utc) VALUES ('fn-1', 'odd', 7, 1, 5, 2.5, 'x', 't'), "
           "('fn-1', 'two', 1, 2, 9, 0, 'y', 't');"
           "UPDATE core_draw_tool_presets SET tool_color_rgba=-16776961;"
           "UPDATE core_scene_tabs SET name='stab_col-a\nReplays' WHERE id='stab_col-a';"
           "UPDATE core_scene_tabs SET name='stab_col-b\n' WHERE id='stab_col-b';"
           "INSERT INTO core_source_settings(source_id, key, kind, boolean_value, updated_utc) VALUES "
           "('src-cam', 'behavior.spotlight', 1, 1, 't'), ('src-cam', 'behavior.gerro', 1, 1, 't');");
    const DomainSnapshot s = LoadOk();
    const std::vector<FilterParameterValueRecord>& parameters = s.filter_nodes[0].parameters;
    // Two parameters come from the sample and two from the inserts. The checks expect lut, odd and
    // two at indexes 1, 2 and 3, in order of their ids.
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[1].parameter_id, L"lut");
    EXPECT_TRUE(parameters[2].value.Equals(SettingValue::Text(L""))) << "an unknown kind is an empty text";
    EXPECT_TRUE(parameters[3].value.Equals(SettingValue::Boolean(true)));
    EXPECT_EQ(parameters[3].value.int64Value, 0);
    // A colour stored as a negative number is taken as its unsigned 32-bit form: 4294967296 -
    // 16776961 = 4278190335.
    EXPECT_EQ(s.draw_tool_presets[0].tool_color_rgba, 4278190335u);
    // The stored name is the tab id, a line break and the visible name, and only the part after
    // the break is loaded. With nothing after the break the name is empty.
    EXPECT_EQ(s.scene_tabs[0].name, L"Replays");
    EXPECT_EQ(s.scene_tabs[1].name, L"");
    // The spotlight mark is never loaded; the hero mark only for dynamic camera grids.
    std::vector<std::wstring> keys;
    for (const SourceSettingRecord& setting : s.source_definitions[1].settings)
    {
        keys.push_back(setting.key);
    }
    // src-cam keeps behavior.gerro here because its source type is unchanged. Setting the type
    // value to 25, as another test does, makes the same row disappear.
    EXPECT_EQ(keys,
              (std::vector<std::wstring>{L"behavior.gerro", L"device", L"fps", L"mirror", L"stream.key", L"width"}));
}

// Loads altered rows and saves them again, which brings them to the usual stored form. A full save
// without a previous snapshot is needed: compared with what was just loaded, nothing would have
// changed and the rows would stay as they are.
TEST_F(WorkspaceLoadTest, RewrittenValuesCarryOnlyTheirKindsMember)
{
    Tamper("INSERT INTO core_filter_node_parameters(filter_node_id, parameter_id, kind, boolean_value, int64_value, "
           "double_value, text_value, updated_utc) VALUES ('fn-1', 'odd', 7, 1, 5, 2.5, 'x', 't');"
           "UPDATE core_scene_tabs SET name='Plain' WHERE id='stab_col-a';");
    PersistenceSession session;
    ASSERT_TRUE(session.Open(Path()).Succeeded());
    DomainSnapshot loaded;
    ASSERT_TRUE(session.LoadDomain(loaded).Succeeded());
    ASSERT_TRUE(session.SaveDomain(loaded, nullptr).Succeeded());
    // Kind 7 was loaded as an empty text and is written as kind 4, so the old 1, 5, 2.5 and x are
    // all gone. The real column shows as 0.0 when SQLite joins it to text.
    EXPECT_EQ(QueryText(session.Connection(),
                        "SELECT kind||'|'||boolean_value||'|'||int64_value||'|'||double_value||'|'||"
                        "text_value FROM core_filter_node_parameters WHERE parameter_id='odd';"),
              "4|0|0|0.0|");
    // A name stored without the id prefix is accepted on loading and gets the prefix when saved.
    EXPECT_EQ(QueryText(session.Connection(), "SELECT name FROM core_scene_tabs WHERE id='stab_col-a';"),
              "stab_col-a\nPlain");
}

// Audio tracks and layout destinations with an unknown owner are left out without an error, unlike
// settings, parameters and notes, where such a row ends the load.
TEST_F(WorkspaceLoadTest, TracksAndDestinationsOfOwnersThatDidNotLoadAreDropped)
{
    Tamper(
        "INSERT INTO core_output_audio_tracks(output_profile_id, track_number, name, assignment_kind, assignment_id, "
        "assignment_display_name, delay_ms, updated_utc) VALUES ('ghost', 1, '', 1, '', '', 0, 't'), ('op-a', 3, "
        "'Late', 1, 'master', 'Master', 0, 't'), ('op-a', 1, 'Early', 1, 'master', 'Master', 0, 't');"
        "INSERT INTO core_layout_destination_profiles(layout_id, profile_id, display_order, updated_utc) VALUES "
        "('ghost', 'op-a', 0, 't');"
        "UPDATE core_layout_destination_profiles SET display_order=0;"
        "DELETE FROM core_recording_reclaim_profiles;");
    const DomainSnapshot s = LoadOk();
    // Only the two tracks of op-a count; the one of 'ghost' is gone. Track 3 was inserted before
    // track 1, so finding Early first shows that the track number sets the order.
    ASSERT_EQ(s.output_profiles[1].audio_tracks.size(), 2u);
    EXPECT_EQ(s.output_profiles[1].audio_tracks[0].name, L"Early");
    // The sample saves op-b before op-a. With both orders set to 0 the ids decide, which reverses
    // them.
    EXPECT_EQ(s.layouts[0].destination_profile_ids, (std::vector<std::wstring>{L"op-a", L"op-b"}))
        << "equal orders fall back to the profile id";
    // Reclaim is on while a row for the profile exists, so deleting the rows turns it off.
    EXPECT_FALSE(s.output_profiles[0].recording_reclaim_enabled);
}

// Changes the type of src-cam to 25 and adds the row behavior.gerro, which loads for its original
// type.
TEST_F(WorkspaceLoadTest, AFaultyCameraGridSettingIsDroppedOnlyForCameraGrids)
{
    Tamper("UPDATE core_sources SET source_type_value=25 WHERE id='src-cam';"
           "INSERT INTO core_source_settings(source_id, key, kind, boolean_value, updated_utc) VALUES "
           "('src-cam', 'behavior.gerro', 1, 1, 't');");
    const DomainSnapshot s = LoadOk();
    // The five settings are those of the sample; with the added row kept there would be six.
    EXPECT_EQ(s.source_definitions[1].settings.size(), 5u);
}

} // namespace
