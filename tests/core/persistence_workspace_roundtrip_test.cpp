/*
 * Saves whole workspaces and checks that the database holds exactly the state that was given.
 * SaveDomain takes the new snapshot and, optionally, the one saved before: with none it makes the
 * tables match the snapshot, and with one it writes just the differences. The tests compare both
 * ways of saving through a fresh load, through the stored values and through a table comparison
 * with a second database. An incremental save relies on the previous snapshot being what the file
 * holds, so the tests carry it forward after each successful save.
 */
#include "tests/core/persistence_workspace_support.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;
using Orvex::Tests::TemporaryFolder;

// Keeps one session open on w.db for saving, while LoadFresh reads the same file through another
// one. What it returns therefore comes from the database and not from the state of the saving
// session.
class WorkspaceRoundTripTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "w.db").Succeeded()); }

    DomainSnapshot LoadFresh()
    {
        PersistenceSession fresh;
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a snapshot. After a failure the function still returns what
        // it has, and the caller's comparison runs on that.
        EXPECT_TRUE(fresh.Open(folder.Path() / "w.db").Succeeded());
        DomainSnapshot loaded;
        const CoreResult result = fresh.LoadDomain(loaded);
        EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        return loaded;
    }

    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(WorkspaceRoundTripTest, AFullSaveLoadsBackEqualInAFreshSession)
{
    const DomainSnapshot sample = SampleWorkspace();
    const CoreResult saved = session.SaveDomain(sample, nullptr);
    ASSERT_TRUE(saved.Succeeded()) << Describe(saved, session.Connection());

    DomainSnapshot loaded = LoadFresh();
    // The loaded copy is cleared of its row times before it is compared, since the sample is the
    // expected value as it stands. The other tests that compare a loaded snapshot do the same.
    ClearRowTimes(loaded);
    // The single lists are compared first so that a failure names the list that differs. The
    // comparison of the whole snapshot at the end also covers members without a line of their own,
    // such as the filter nodes, so a new list is not forgotten.
    EXPECT_EQ(loaded.collections, sample.collections);
    EXPECT_EQ(loaded.layouts, sample.layouts);
    EXPECT_EQ(loaded.custom_layout_presets, sample.custom_layout_presets);
    EXPECT_EQ(loaded.source_definitions, sample.source_definitions);
    EXPECT_EQ(loaded.dynamic_content_items, sample.dynamic_content_items);
    EXPECT_EQ(loaded.scenes, sample.scenes);
    EXPECT_EQ(loaded.scene_items, sample.scene_items);
    EXPECT_EQ(loaded.scene_item_layout_states, sample.scene_item_layout_states);
    EXPECT_EQ(loaded.filter_presets, sample.filter_presets);
    EXPECT_EQ(loaded.scene_tabs, sample.scene_tabs);
    EXPECT_EQ(loaded.shortcut_bindings, sample.shortcut_bindings);
    EXPECT_EQ(loaded.broadcast_accounts, sample.broadcast_accounts);
    EXPECT_EQ(loaded.output_profiles, sample.output_profiles);
    EXPECT_EQ(loaded.render_profiles, sample.render_profiles);
    EXPECT_EQ(loaded.triggers, sample.triggers);
    EXPECT_EQ(loaded.saved_scene_transitions, sample.saved_scene_transitions);
    EXPECT_EQ(loaded.transition_board_rules, sample.transition_board_rules);
    EXPECT_EQ(loaded.auto_switchers, sample.auto_switchers);
    EXPECT_EQ(loaded.multiviews, sample.multiviews);
    EXPECT_EQ(loaded.overlay_channels, sample.overlay_channels);
    EXPECT_EQ(loaded.underlay_channels, sample.underlay_channels);
    EXPECT_EQ(loaded.overlay_channel_layers, sample.overlay_channel_layers);
    EXPECT_EQ(loaded.underlay_channel_layers, sample.underlay_channel_layers);
    EXPECT_EQ(loaded.overlay_panel_settings, sample.overlay_panel_settings);
    EXPECT_EQ(loaded.underlay_panel_settings, sample.underlay_panel_settings);
    EXPECT_EQ(loaded.overlay_panel_scenes, sample.overlay_panel_scenes);
    EXPECT_EQ(loaded.underlay_panel_scenes, sample.underlay_panel_scenes);
    EXPECT_EQ(loaded.overlay_excluded_scenes, sample.overlay_excluded_scenes);
    EXPECT_EQ(loaded.underlay_excluded_scenes, sample.underlay_excluded_scenes);
    EXPECT_EQ(loaded.overlay_scene_channel_assignments, sample.overlay_scene_channel_assignments);
    EXPECT_EQ(loaded.underlay_scene_channel_assignments, sample.underlay_scene_channel_assignments);
    EXPECT_TRUE(loaded == sample);
}

// Pins the stored form with plain SQL. A round trip alone would not notice if saving and loading
// changed the form together, which would make existing databases unreadable.
TEST_F(WorkspaceRoundTripTest, TheStoredFormOfUnsignedValuesAndNamesIsTheDocumentedOne)
{
    ASSERT_TRUE(session.SaveDomain(SampleWorkspace(), nullptr).Succeeded());
    SQLiteConnection& db = session.Connection();
    // The largest unsigned 32-bit value is stored as a positive 64-bit integer and not as -1.
    EXPECT_EQ(QueryInt(db, "SELECT width FROM core_custom_layout_presets;"), 4294967295LL);
    EXPECT_EQ(QueryInt(db, "SELECT width FROM core_layouts;"), 4294967295LL);
    EXPECT_EQ(QueryInt(db, "SELECT tool_color_rgba FROM core_draw_tool_presets;"), 4278190335LL);
    // The tab id stands before the line break, and the loader drops it again.
    EXPECT_EQ(QueryText(db, "SELECT name FROM core_scene_tabs WHERE id='stab_col-a';"), "stab_col-a\nMain");
    // A signed field keeps its minus sign in the same row where an unsigned field holds its full
    // range.
    EXPECT_EQ(QueryText(db, "SELECT decklink_timing_offset_pixels||'|'||srt_port FROM core_output_profiles WHERE "
                            "id='op-b';"),
              "-8|4294967295");
    // The mark is the row itself: a profile without reclaim has none.
    EXPECT_EQ(QueryRows(db, "SELECT output_profile_id FROM core_recording_reclaim_profiles;"),
              (std::vector<std::string>{"op-b"}));
    // The position in the layout's list becomes display_order, so op-b at index 0 is stored as 0
    // and op-a at index 1 as 1.
    EXPECT_EQ(QueryRows(db, "SELECT profile_id||display_order FROM core_layout_destination_profiles ORDER BY "
                            "display_order;"),
              (std::vector<std::string>{"op-b0", "op-a1"}));
    // A settings row names its owner in one of three columns and leaves the others null, so
    // coalesce yields the owner's id whichever kind it is.
    EXPECT_EQ(QueryRows(db, "SELECT coalesce(layout_id, render_profile_id, output_profile_id) FROM "
                            "core_direct_render_settings ORDER BY 1;"),
              (std::vector<std::string>{"lay-1", "op-b", "rp-1"}));
    EXPECT_EQ(QueryText(db, "SELECT quote(collection_id) FROM core_sources WHERE id='src-replay';"), "NULL");
    // Null joined to text gives null in SQL, so quote turns each null into the word NULL first.
    // The expected text is that of the row owned by the layout, whose other two owner columns are
    // null.
    EXPECT_EQ(
        QueryText(db, "SELECT quote(render_profile_id) || quote(output_profile_id) FROM core_direct_render_settings;"),
        "NULLNULL");
    EXPECT_EQ(QueryText(db, "SELECT value FROM core_metadata WHERE key='normal_user_scenes_initialized.col-b';"), "2");
    // Eight flags, one character each; a text of seven characters is refused by the loader.
    EXPECT_EQ(QueryText(db, "SELECT value FROM core_metadata WHERE key='collection_preview_settings.col-a';"),
              "10000001");
    EXPECT_EQ(QueryText(db, "SELECT value FROM core_metadata WHERE key='scene_auto_arrange.sc-1';"), "2");
    EXPECT_EQ(QueryText(db, "SELECT value FROM core_metadata WHERE key='scene_normal_background.sc-2';"), "0");
    EXPECT_EQ(QueryText(db, "SELECT value FROM core_metadata WHERE key='scene_item_transform_origin.it-1';"), "center");
    // Every owner of a partial snapshot gets a note row, an empty note included.
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM core_scene_source_notes;"), 3 + 2 + 1);
    EXPECT_EQ(QueryText(db, "SELECT key FROM core_settings WHERE key='automation.localControls.bindings';"),
              "automation.localControls.bindings");
}

// An equal previous snapshot must end the save before it touches the database. Counting statements
// also catches reads and an empty transaction, which the count of changed rows would miss.
TEST_F(WorkspaceRoundTripTest, AnUnchangedSaveOpensNoTransactionAndWritesNothing)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());
    // The copy is a separate object, so the save has to find the two equal by their contents and
    // not by their address.
    const DomainSnapshot copy = sample;
    const sqlite3_int64 before = sqlite3_total_changes64(session.Connection().NativeHandle());
    int statements = 0;
    // SQLite calls the function whenever a statement starts to run. The lambda captures nothing
    // because it must convert to a plain C function pointer; the counter travels through the
    // context argument instead.
    sqlite3_trace_v2(
        session.Connection().NativeHandle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void*) -> int
        {
            ++*static_cast<int*>(context);
            return 0;
        },
        &statements);
    EXPECT_TRUE(session.SaveDomain(sample, &copy).Succeeded());
    // Tracing must stop before the test ends: the callback points at a local variable, and the
    // session outlives it as a member of the fixture.
    sqlite3_trace_v2(session.Connection().NativeHandle(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 0);
    EXPECT_EQ(sqlite3_total_changes64(session.Connection().NativeHandle()), before);
}

// Each case makes one small edit and lists the rows that may be rewritten for it. A row appears as
// its table and its owner or key, so one entry for lay-1 means one row of that layout was written,
// not all of its rows.
TEST_F(WorkspaceRoundTripTest, OneChangedRecordRewritesOnlyItsOwnRows)
{
    const DomainSnapshot sample = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(sample, nullptr).Succeeded());

    struct Case
    {
        const char* name;
        std::function<void(DomainSnapshot&)> edit;
        // Rows expected from RowsWrittenSinceMark, with an entry for every row, so the same text
        // can occur twice.
        std::vector<std::string> written;
    };
    // An empty list does not mean that nothing was saved. Setting the render height to 720 or
    // dropping a reclaim mark reports no row, yet the comparison after the loop needs both changes
    // in the file. Swapping two destinations reports lay-1 twice, because op-b goes from 0 to 1
    // and op-a from 1 to 0. The casts to DirectRenderSettings address the layout's render
    // settings, which are kept apart from its core_layouts row.
    const std::vector<Case> cases = {
        {"rename a scene", [](DomainSnapshot& s) { s.scenes[2].name = L"Host 2"; }, {"core_scenes:sc-3"}},
        {"move an item on a layout",
         [](DomainSnapshot& s) { s.scene_item_layout_states[0].x = 99.0; },
         {"core_scene_item_layout_states:lay-1"}},
        {"change a filter parameter",
         [](DomainSnapshot& s) { s.filter_nodes[0].parameters[0].value = SettingValue::Double(2.2); },
         {"core_filter_node_parameters:fn-1"}},
        {"change a scene note",
         [](DomainSnapshot& s) { s.scenes[0].note.plain_text = L"edited"; },
         {"core_scene_source_notes:1"}},
        {"change a scene metadata value",
         [](DomainSnapshot& s) { s.scenes[0].flexy = false; },
         {"core_metadata:scene_flexy.sc-1"}},
        {"change a source setting",
         [](DomainSnapshot& s) { s.source_definitions[1].settings[1].value = SettingValue::Double(25.0); },
         {"core_source_settings:src-cam"}},
        {"change a collection flag",
         [](DomainSnapshot& s) { s.collections[1].use_glass_blur = true; },
         {"core_metadata:collection_workspace_appearance.col-b"}},
        {"change a binding",
         [](DomainSnapshot& s) { s.shortcut_bindings[0].title = L"Go"; },
         {"core_settings:automation.localControls.bindings"}},
        {"change direct render settings",
         [](DomainSnapshot& s) { static_cast<DirectRenderSettings&>(s.layouts[0]).height = 720; },
         {}},
        {"change a layer duration",
         [](DomainSnapshot& s) { s.overlay_channel_layers[0].transition_duration_ms = 900; },
         {"core_metadata:channel_transition_duration.ol-1"}},
        {"change a panel scene duration",
         [](DomainSnapshot& s) { s.overlay_panel_scenes[0].out_duration_ms = 5; },
         {"core_metadata:overlay_item_out_duration.sc-1"}},
        {"change a trigger parameter",
         [](DomainSnapshot& s) { s.triggers[0].actions[0].command_parameters[2].value = SettingValue::Double(1.5); },
         {"core_trigger_action_command_parameters:act-1"}},
        {"move a multiview scene",
         [](DomainSnapshot& s) { s.multiviews[0].scenes[1].display_order = 10; },
         {"core_multiview_scenes:mv-1"}},
        {"change an item's transition browser page",
         [](DomainSnapshot& s) { s.auto_switchers[0].items[0].transition.browser.custom_css = L"body{}"; },
         {}},
        {"change a saved transition's move settings",
         [](DomainSnapshot& s) { s.saved_scene_transitions[0].move.move_scale_type = 3; },
         {"core_saved_scene_transitions:tr-1"}},
        {"change an audio route",
         [](DomainSnapshot& s) { s.output_profiles[0].audio_tracks[1].delay_ms = 80; },
         {"core_output_audio_tracks:op-b"}},
        {"swap the destinations of a layout",
         [](DomainSnapshot& s)
         { std::swap(s.layouts[0].destination_profile_ids[0], s.layouts[0].destination_profile_ids[1]); },
         {"core_layout_destination_profiles:lay-1", "core_layout_destination_profiles:lay-1"}},
        {"drop a reclaim mark", [](DomainSnapshot& s) { s.output_profiles[0].recording_reclaim_enabled = false; }, {}},
        {"change what only memory keeps",
         [](DomainSnapshot& s) { s.underlay_scene_channel_assignments[0].is_active = true; },
         {}},
    };
    // The cases build on each other: each one edits the state the last one saved, so their order
    // matters and the final state holds all the edits.
    DomainSnapshot previous = sample;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Marking comes after the previous save and before the next one; otherwise rows of an
        // earlier case would be counted again.
        MarkEveryRowOld(session.Connection());
        DomainSnapshot current = previous;
        c.edit(current);
        ASSERT_TRUE(session.SaveDomain(current, &previous).Succeeded());
        EXPECT_EQ(RowsWrittenSinceMark(session.Connection()), c.written);
        previous = current;
    }
    DomainSnapshot loaded = LoadFresh();
    ClearRowTimes(loaded);
    // The last case set this flag, which is not stored and loads as false. It is reset here so
    // that the two snapshots can be equal.
    previous.underlay_scene_channel_assignments[0].is_active = false;
    EXPECT_TRUE(loaded == previous);
}

// Edits saved one after the other against their previous state leave the same tables
// as one full save of the final state into a new file.
TEST_F(WorkspaceRoundTripTest, IncrementalSavesEndWhereAFullSaveOfTheLastStateEnds)
{
    // The edits run in this order on one state, and between them they add, change, clear and
    // delete records that have rows in several tables.
    std::vector<std::function<void(DomainSnapshot&)>> edits = {
        [](DomainSnapshot& s) { s.scenes[0].name = L"Opening"; },
        [](DomainSnapshot& s)
        {
            s.scene_items.push_back(Item(L"it-3", L"sc-3", L"src-cam", 0));
            // The origin is stored as a metadata value under the item's id, so the new item has to
            // create rows in more than one table.
            s.scene_items.back().transform_origin = L"top";
        },
        [](DomainSnapshot& s)
        {
            // Delete a scene with its items, their states, filters and memberships.
            RemoveScene(s, L"sc-1");
        },
        [](DomainSnapshot& s)
        {
            // Removing the first item moves the later ones down by one, so their stored indexes
            // and the indexes in their parameters must change too. The loader refuses a preset
            // whose indexes do not start at 0 or have a gap.
            s.filter_presets[0].items.erase(s.filter_presets[0].items.begin());
            s.source_definitions[1].settings.pop_back();
            s.source_definitions[1].note = {};
        },
        [](DomainSnapshot& s)
        {
            // Assigning through the cast resets only the render settings part; the name, size and
            // destinations of the layout stay.
            static_cast<DirectRenderSettings&>(s.layouts[0]) = {};
            s.custom_layout_presets.clear();
            s.collections[0].name = L"Aleph";
        },
    };
    DomainSnapshot previous = SampleWorkspace();
    ASSERT_TRUE(session.SaveDomain(previous, nullptr).Succeeded());
    for (std::size_t i = 0; i < edits.size(); ++i)
    {
        SCOPED_TRACE(i);
        DomainSnapshot current = previous;
        edits[i](current);
        const CoreResult saved = session.SaveDomain(current, &previous);
        ASSERT_TRUE(saved.Succeeded()) << std::string(saved.message.begin(), saved.message.end());
        previous = current;
    }

    // The comparison file has never seen the earlier states. A row that the incremental saves left
    // behind, or failed to write, therefore shows up as a difference between the two databases.
    PersistenceSession full;
    ASSERT_TRUE(full.Open(folder.Path() / "full.db").Succeeded());
    ASSERT_TRUE(full.SaveDomain(previous, nullptr).Succeeded());
    ExpectSameTables(session.Connection(), full.Connection());

    DomainSnapshot loaded = LoadFresh();
    ClearRowTimes(loaded);
    // Compared one by one before the whole snapshot so that a failure points to the list the edits
    // touched.
    EXPECT_EQ(loaded.scenes, previous.scenes);
    EXPECT_EQ(loaded.scene_items, previous.scene_items);
    EXPECT_EQ(loaded.source_definitions, previous.source_definitions);
    EXPECT_EQ(loaded.filter_presets, previous.filter_presets);
    EXPECT_EQ(loaded.layouts, previous.layouts);
    EXPECT_EQ(loaded.collections, previous.collections);
    EXPECT_EQ(loaded.scene_tab_memberships, previous.scene_tab_memberships);
    EXPECT_TRUE(loaded == previous);
}

// Seeded random edit sequences: each state saved against the one before ends where a
// full save of the last state into a new file ends.
TEST_F(WorkspaceRoundTripTest, RandomEditSequencesEndWhereAFullSaveEnds)
{
    // The standard fixes the output of mt19937 for a given seed, and the remainder is used in
    // place of a library distribution, whose results may differ between implementations. A failing
    // seed can therefore be repeated anywhere.
    for (const unsigned seed : {1u, 7u, 42u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // The size must not be zero, as the remainder would then be undefined. The scenes and
        // settings used below are never removed, and the layout states are checked for being empty
        // first.
        const auto pick = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
        PersistenceSession edited;
        ASSERT_TRUE(edited.Open(folder.Path() / ("edited-" + std::to_string(seed) + ".db")).Succeeded());
        DomainSnapshot previous = SampleWorkspace();
        ASSERT_TRUE(edited.SaveDomain(previous, nullptr).Succeeded());
        // Grows with every added item and never goes back, so an id is not used again after its
        // item was removed.
        int added = 0;
        for (int step = 0; step < 12; ++step)
        {
            DomainSnapshot current = previous;
            switch (random() % 6)
            {
            case 0:
                current.scenes[pick(current.scenes.size())].name += L"+";
                break;
            case 1:
                current.scene_items.push_back(
                    Item((L"it-new-" + std::to_wstring(added++)).c_str(), L"sc-3", L"src-cam", 9));
                current.scene_items.back().transform_origin = L"bottom";
                break;
            case 2:
                if (!current.scene_item_layout_states.empty())
                {
                    current.scene_item_layout_states[pick(current.scene_item_layout_states.size())].x += 1.0;
                }
                break;
            case 3:
                // pick gives 0 to 899, so the duration lies between 100 and 999.
                current.overlay_channel_layers[0].transition_duration_ms = 100 + static_cast<std::uint32_t>(pick(900));
                break;
            case 4:
                // The right side of an assignment is evaluated first, so the new value is drawn
                // before the index. Splitting the statement the other way round would change the
                // whole sequence for a seed. The new value is an integer whatever kind the setting
                // had.
                current.source_definitions[1].settings[pick(current.source_definitions[1].settings.size())].value =
                    SettingValue::Int64(static_cast<std::int64_t>(random()));
                break;
            default:
                // At least one item stays. Everything that refers to the removed item is cleaned
                // up with it: its layout states and filter nodes are erased, and a trigger scoped
                // to it stays but loses its scope. Without this the snapshot would hold references
                // to an item that is gone.
                if (current.scene_items.size() > 1)
                {
                    const std::wstring id = current.scene_items.back().id;
                    current.scene_items.pop_back();
                    std::erase_if(current.scene_item_layout_states,
                                  [&](const SceneItemLayoutStateRecord& r) { return r.scene_item_id == id; });
                    std::erase_if(current.filter_nodes, [&](const FilterNodeRecord& r) { return r.owner_id == id; });
                    for (TriggerRecord& trigger : current.triggers)
                    {
                        if (trigger.scope_id == id)
                        {
                            trigger.scope_id.clear();
                        }
                    }
                }
                break;
            }
            // Saved after every step, so the next difference is taken from a state that is really
            // in the file.
            const CoreResult saved = edited.SaveDomain(current, &previous);
            ASSERT_TRUE(saved.Succeeded()) << Describe(saved, edited.Connection());
            previous = std::move(current);
        }
        PersistenceSession full;
        const std::filesystem::path fullPath = folder.Path() / ("full-" + std::to_string(seed) + ".db");
        ASSERT_TRUE(full.Open(fullPath).Succeeded());
        ASSERT_TRUE(full.SaveDomain(previous, nullptr).Succeeded());
        ExpectSameTables(edited.Connection(), full.Connection());
        DomainSnapshot loaded;
        // Loads through the session that made all the incremental saves, so this also shows that
        // the session reads its own writes correctly.
        ASSERT_TRUE(edited.LoadDomain(loaded).Succeeded());
        ClearRowTimes(loaded);
        EXPECT_TRUE(loaded == previous);
    }
}

// Without a previous snapshot every table is made equal to the snapshot: rows and scene
// keys the snapshot lacks go, whatever wrote them.
TEST_F(WorkspaceRoundTripTest, AFullSaveReplacesWhatTheTablesHeld)
{
    // Fills the tables with the full sample first, so the second save has rows to take away.
    ASSERT_TRUE(session.SaveDomain(SampleWorkspace(), nullptr).Succeeded());
    DomainSnapshot smaller = SampleWorkspace();
    RemoveScene(smaller, L"sc-1");
    smaller.scene_items.clear();
    // No previous snapshot is passed although the tables are full, so the save has to find the
    // surplus rows from the tables themselves.
    ASSERT_TRUE(session.SaveDomain(smaller, nullptr).Succeeded());

    SQLiteConnection& db = session.Connection();
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM core_scenes;"), 2);
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM core_scene_items;"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM core_metadata WHERE key LIKE 'scene%.sc-1';"), 2)
        << "only the list colour and user panel keys of a removed scene stay";
    // Temporary tables belong to one connection, so the check must use the saving session. It
    // requires that the save leaves no helper tables with this prefix behind.
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM sqlite_temp_master WHERE name LIKE 'orvex_%';"), 0);
    DomainSnapshot loaded = LoadFresh();
    ClearRowTimes(loaded);
    EXPECT_TRUE(loaded == smaller);
}

} // namespace
