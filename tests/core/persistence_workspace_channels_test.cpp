/*
 * Checks how channel layers, triggers and auto switchers survive a save and a load, mostly where
 * the stored form differs from the records. Some tests alter the database directly and look at
 * what a load makes of it; others save an edited copy with the original as the previous snapshot
 * and then query the tables. Ownership follows nesting: a child row is stored under the record
 * that holds it, whatever parent id it still carries.
 */
#include "tests/core/persistence_workspace_support.h"

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Tests::Persistence;

using WorkspaceChannelsTest = SavedWorkspaceTest;

TEST_F(WorkspaceChannelsTest, DurationKeysOutsideOneTo60000LoadAs300)
{
    // The upper bound is kept at 60000 and falls back at 60001. "0250" is read as decimal 250,
    // while a sign, a leading space or trailing text makes the whole value fall back to 300.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"60000", 60000}, {"0250", 250}, {"", 300}, {"0", 300}, {"60001", 300}, {"5x", 300}, {" 5", 300}, {"-5", 300},
    };
    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE(value);
        SetMetadata("channel_transition_duration.ol-1", value);
        SetMetadata("underlay_item_in_duration.sc-1", value);
        const DomainSnapshot s = LoadOk();
        EXPECT_EQ(s.overlay_channel_layers[0].transition_duration_ms, expected);
        EXPECT_EQ(s.underlay_panel_scenes[0].in_duration_ms, expected);
        EXPECT_EQ(s.overlay_panel_scenes[0].in_duration_ms, 1200u) << "overlay and underlay keys are apart";
    }
    // A missing key gives the same 300 as an invalid one.
    Tamper("DELETE FROM core_metadata WHERE key LIKE 'channel_transition_duration.%';");
    EXPECT_EQ(LoadOk().overlay_channel_layers[0].transition_duration_ms, 300u);
}

TEST_F(WorkspaceChannelsTest, LayerNumbersTakeTheirLow32Bits)
{
    // 4294967551 is 2^32 + 255, so its low 32 bits are 255; -1 has all bits set and becomes
    // 4294967295.
    Tamper("UPDATE core_overlay_channel_layers SET alpha=4294967551, width=-1, duration_unit=7;"
           "UPDATE core_multiviews SET grid_mode=99;");
    const DomainSnapshot s = LoadOk();
    EXPECT_EQ(s.overlay_channel_layers[0].alpha, 255u);
    EXPECT_EQ(s.overlay_channel_layers[0].width, 4294967295u);
    EXPECT_EQ(s.overlay_channel_layers[0].duration_unit, 7) << "codes load unchanged";
    EXPECT_EQ(s.multiviews[0].grid_mode, 99);
}

TEST_F(WorkspaceChannelsTest, AssignmentsLoadActiveOnTheOverlayAndInactiveOnTheUnderlay)
{
    PersistenceSession session;
    ASSERT_TRUE(session.Open(Path()).Succeeded());
    DomainSnapshot s = SampleWorkspace();
    DomainSnapshot changed = s;
    // Both flags are set to the opposite of what the load must return, so the result can come only
    // from the side the row is on.
    changed.underlay_scene_channel_assignments[0].is_active = true;
    changed.overlay_scene_channel_assignments[0].is_active = false;
    ASSERT_TRUE(session.SaveDomain(changed, &s).Succeeded());
    DomainSnapshot loaded;
    ASSERT_TRUE(session.LoadDomain(loaded).Succeeded());
    EXPECT_TRUE(loaded.overlay_scene_channel_assignments[0].is_active);
    EXPECT_FALSE(loaded.underlay_scene_channel_assignments[0].is_active);
}

TEST_F(WorkspaceChannelsTest, ActionsBelongToTheTriggerThatHoldsThemAndParametersKeepTheirOrder)
{
    PersistenceSession session;
    ASSERT_TRUE(session.Open(Path()).Succeeded());
    const DomainSnapshot s = SampleWorkspace();
    DomainSnapshot moved = s;
    moved.triggers[1].actions.push_back(moved.triggers[0].actions[1]); // still names trg-1
    // The action was copied to the second trigger first; removing it here leaves its id in one
    // place.
    moved.triggers[0].actions.pop_back();
    ASSERT_TRUE(session.SaveDomain(moved, &s).Succeeded());
    EXPECT_EQ(QueryText(session.Connection(), "SELECT trigger_id FROM core_trigger_actions WHERE id='act-2';"),
              "trg-2");
    EXPECT_EQ(QueryRows(session.Connection(), "SELECT parameter_key, display_order, value_kind, text_value FROM "
                                              "core_trigger_action_command_parameters ORDER BY display_order;"),
              (std::vector<std::string>{"y|0|1|", "z|1|9|kept", "a|2|3|"}));
    // The largest 32-bit unsigned value must be stored as a positive number and not as -1.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT delay_ms FROM core_triggers WHERE id='trg-1';"), 4294967295LL);

    // With all orders equal the key decides: y, z, a becomes a, y, z. Index 2 is therefore "z",
    // the row with kind 9.
    ASSERT_TRUE(
        session.Connection().Execute("UPDATE core_trigger_action_command_parameters SET display_order=0;").Succeeded());
    DomainSnapshot loaded;
    ASSERT_TRUE(session.LoadDomain(loaded).Succeeded());
    std::vector<std::wstring> keys;
    for (const TriggerCommandParameterRecord& parameter : loaded.triggers[0].actions[0].command_parameters)
    {
        keys.push_back(parameter.parameter_key);
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"y", L"z"})) << "equal orders fall back to the key";
    EXPECT_EQ(loaded.triggers[1].actions[0].trigger_id, L"trg-2");
    EXPECT_EQ(loaded.triggers[0].actions[0].command_parameters[2].value.int64Value, 7)
        << "an unknown kind keeps every member";
}

TEST_F(WorkspaceChannelsTest, RemovedLayersAndPanelScenesTakeTheirDurationKeys)
{
    PersistenceSession session;
    ASSERT_TRUE(session.Open(Path()).Succeeded());
    const DomainSnapshot s = SampleWorkspace();
    DomainSnapshot current = s;
    current.overlay_channel_layers.clear();
    current.overlay_panel_scenes.clear();
    // The underlay panel lists another scene row of sc-1's id in a second collection:
    // its keys are shared, so they stay.
    current.underlay_panel_scenes[0].collection_id = L"col-b";
    ASSERT_TRUE(session.SaveDomain(current, &s).Succeeded());
    // The percent sign in the pattern lets one count cover several duration keys of a scene, which
    // is why the underlay count is 2.
    const auto keys = [&](const char* like)
    {
        return QueryInt(session.Connection(),
                        std::string("SELECT count(*) FROM core_metadata WHERE key LIKE '") + like + "';");
    };
    EXPECT_EQ(keys("channel_transition_duration.ol-1"), 0);
    EXPECT_EQ(keys("channel_transition_duration.ul-1"), 1);
    EXPECT_EQ(keys("overlay_item_%_duration.sc-1"), 0);
    EXPECT_EQ(keys("underlay_item_%_duration.sc-1"), 2);
}

TEST_F(WorkspaceChannelsTest, ItemsBelongToTheSwitcherThatHoldsThem)
{
    PersistenceSession session;
    ASSERT_TRUE(session.Open(Path()).Succeeded());
    const DomainSnapshot s = SampleWorkspace();
    DomainSnapshot moved = s;
    // A new switcher takes over an item that is already stored under another, so the save must
    // change the owner of an existing row.
    AutoSwitcherRecord other;
    other.id = L"asw-2";
    other.collection_id = L"col-a";
    other.name = L"Other";
    other.items.push_back(moved.auto_switchers[0].items[1]); // still names asw-1
    moved.auto_switchers[0].items.pop_back();
    moved.auto_switchers.push_back(other);
    ASSERT_TRUE(session.SaveDomain(moved, &s).Succeeded());
    EXPECT_EQ(
        QueryText(session.Connection(), "SELECT auto_switcher_id FROM core_auto_switcher_items WHERE id='asi-2';"),
        "asw-2");
    // Two rows mean that the move neither lost nor doubled the settings of an item.
    EXPECT_EQ(
        QueryInt(session.Connection(), "SELECT count(*) FROM core_auto_switcher_item_browser_transition_settings;"), 2);
    // A negative order is stored with its sign. It also differs from the -1 that QueryInt gives
    // for no row.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT display_order FROM core_auto_switcher_items WHERE id='asi-1';"),
              -3);
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT count(*) FROM core_saved_scene_transition_browser_settings;"), 2)
        << "every saved transition has browser settings, whatever its kind";
}

} // namespace
