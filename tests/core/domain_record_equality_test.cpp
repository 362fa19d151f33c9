// Record equality by member kind: texts exactly, doubles numerically (a NaN equals
// nothing, itself included), vectors in order, setting values by their kind's payload,
// shared analyses by identity. Each case changes one member of a snapshot and says
// whether the snapshot still equals the original.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/faces/FaceAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

// A bitwise comparison would call two copies of this value equal, while a numeric one does not, so
// it tells the two apart.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the kinds the cases touch.
DomainSnapshot Original()
{
    // Each call builds a new, independent snapshot with the same content. The cases reach into its
    // lists by fixed index, such as scenes[1] or filter_nodes[0], so removing a row here would
    // make them read past the end.
    DomainSnapshot snapshot;
    SceneRecord first;
    first.id = L"scn_a";
    first.name = L"Main";
    // The second scene is copied before its id changes, so the two differ in id alone. Swapping
    // them therefore changes nothing but the order.
    SceneRecord second = first;
    second.id = L"scn_b";
    snapshot.scenes = {first, second};

    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay";
    state.scene_item_id = L"itm";
    snapshot.scene_item_layout_states.push_back(state);

    DynamicContentItemRecord item;
    item.id = L"dci";
    item.dynamic_content_updated_utc = L"2026-01-01T00:00:00.000Z";
    snapshot.dynamic_content_items.push_back(item);

    SourceDefinitionRecord source;
    source.id = L"src";
    // The setting is of the double kind, which makes doubleValue its payload. Text put into its
    // textValue is outside that kind and must not affect equality.
    source.settings.push_back({L"volume", SettingValue::Double(0.5)});
    snapshot.source_definitions.push_back(source);

    OutputProfileRecord output;
    // No audio track is added, as the record starts with one. The delay case edits that default
    // track.
    output.id = L"outp";
    snapshot.output_profiles.push_back(output);

    MultiviewRecord multiview;
    // The scene list stays empty here, so the case that adds a scene compares an empty list with a
    // list of one.
    multiview.id = L"mvw";
    snapshot.multiviews.push_back(multiview);

    SavedSceneTransitionRecord transition;
    transition.id = L"trn";
    snapshot.saved_scene_transitions.push_back(transition);

    FilterNodeRecord node;
    node.id = L"flt";
    node.parameters.push_back({L"strength", SettingValue::Double(0.5)});
    snapshot.filter_nodes.push_back(node);
    return snapshot;
}

TEST(DomainRecordEqualityTest, EachMemberKindComparesByItsRule)
{
    // Each change edits a snapshot in place, and equal is the result expected afterwards. Two rows
    // expect true: -0.0 compares equal to 0.0, and a stray text in a double setting is ignored.
    // The nextafter row moves 1.0 to the next double above it, about 2.2e-16 away, and still
    // expects false, so doubles are compared without a tolerance.
    const struct
    {
        const char* name;
        std::function<void(DomainSnapshot&)> change;
        bool equal;
    } cases[] = {
        {"rows in another order", [](DomainSnapshot& s) { std::swap(s.scenes[0], s.scenes[1]); }, false},
        {"a name in other letter case", [](DomainSnapshot& s) { s.scenes[0].name = L"main"; }, false},
        {"a name with a trailing space", [](DomainSnapshot& s) { s.scenes[0].name = L"Main "; }, false},
        {"only a time stamp", [](DomainSnapshot& s) { s.dynamic_content_items[0].dynamic_content_updated_utc += L"1"; },
         false},
        {"only a display order", [](DomainSnapshot& s) { s.scenes[1].display_order = 4; }, false},
        {"negative zero for zero", [](DomainSnapshot& s) { s.scene_item_layout_states[0].x = -0.0; }, true},
        {"a double a rounding step away",
         [](DomainSnapshot& s) { s.scene_item_layout_states[0].scale_x = std::nextafter(1.0, 2.0); }, false},
        {"a setting's payload outside its kind",
         [](DomainSnapshot& s) { s.source_definitions[0].settings[0].value.textValue = L"stray"; }, true},
        {"a setting of another kind",
         [](DomainSnapshot& s) { s.source_definitions[0].settings[0].value = SettingValue::Int64(0); }, false},
        {"only a setting's key", [](DomainSnapshot& s) { s.source_definitions[0].settings[0].key = L"gain"; }, false},
        {"only a parameter's id", [](DomainSnapshot& s) { s.filter_nodes[0].parameters[0].parameter_id = L"amount"; },
         false},
        {"only a parameter's value",
         [](DomainSnapshot& s) { s.filter_nodes[0].parameters[0].value = SettingValue::Double(0.25); }, false},
        {"one more setting row",
         [](DomainSnapshot& s) { s.source_definitions[0].settings.push_back({L"muted", SettingValue::Boolean(false)}); },
         false},
        {"a scene list where there was none",
         [](DomainSnapshot& s) { s.multiviews[0].scenes.push_back({L"scn_a", 0}); }, false},
        {"only the reclaim flag", [](DomainSnapshot& s) { s.output_profiles[0].recording_reclaim_enabled = true; },
         false},
        {"only one audio track's delay", [](DomainSnapshot& s) { s.output_profiles[0].audio_tracks[0].delay_ms = 20; },
         false},
        {"only a nested shader setting",
         [](DomainSnapshot& s) { s.saved_scene_transitions[0].shader.shader_zoom_strength = 0.31; }, false},
        {"only a nested browser setting",
         [](DomainSnapshot& s) { s.saved_scene_transitions[0].browser.custom_css = L"body{}"; }, false},
        {"only a nested move setting",
         [](DomainSnapshot& s) { s.saved_scene_transitions[0].move.move_scale_type += 1; }, false},
        {"an assignment's unstored flag",
         [](DomainSnapshot& s) {
             s.overlay_scene_channel_assignments.push_back({L"col", L"scn_a", L"A", true});
         },
         false},
        {"a face analysis where there was none",
         [](DomainSnapshot& s) { s.filter_nodes[0].face_analysis = std::make_shared<const Faces::Analysis>(); },
         false},
    };
    const DomainSnapshot original = Original();
    // Two untouched builds must be equal first. Otherwise the rows that expect false would pass
    // whatever their change did.
    ASSERT_EQ(original, Original());
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // A new build for each row keeps the changes from piling up, so a difference comes from
        // this row alone.
        DomainSnapshot changed = Original();
        entry.change(changed);
        // Both operand orders are checked, so a comparison that looked at only one side's data
        // would show.
        EXPECT_EQ(changed == original, entry.equal);
        EXPECT_EQ(original == changed, entry.equal);
    }
}

// A renamed key must count as a change, or the save skips the edit.
TEST(DomainRecordEqualityTest, ParameterAndSettingRowsCompareTheirKeyAndTheirValue)
{
    // One table serves both record types, because each is a key followed by a value. Keys compare
    // exactly, so Strength differs from strength. The text 0.5 differs from the number 0.5, as
    // values of different kinds are not converted.
    const struct
    {
        const char* what;
        std::wstring key;
        SettingValue value;
        bool equal;
    } rows[] = {
        {"the same key and value", L"strength", SettingValue::Double(0.5), true},
        {"another key", L"amount", SettingValue::Double(0.5), false},
        {"the key in other letter case", L"Strength", SettingValue::Double(0.5), false},
        {"an empty key", L"", SettingValue::Double(0.5), false},
        {"another value", L"strength", SettingValue::Double(0.75), false},
        {"a value of another kind", L"strength", SettingValue::Text(L"0.5"), false},
    };
    const FilterParameterValueRecord parameter{L"strength", SettingValue::Double(0.5)};
    const SourceSettingRecord setting{L"strength", SettingValue::Double(0.5)};
    for (const auto& row : rows)
    {
        const FilterParameterValueRecord otherParameter{row.key, row.value};
        const SourceSettingRecord otherSetting{row.key, row.value};
        // These records are compared directly, without a snapshot around them, so a failure points
        // at the record's own operator.
        EXPECT_EQ(parameter == otherParameter, row.equal) << row.what;
        EXPECT_EQ(otherParameter == parameter, row.equal) << row.what;
        EXPECT_EQ(setting == otherSetting, row.equal) << row.what;
        EXPECT_EQ(otherSetting == setting, row.equal) << row.what;
    }
}

TEST(DomainRecordEqualityTest, ANaNMakesItsRecordAndSnapshotUnequalToThemselves)
{
    // The NaN sits at different depths: directly in a row, in a nested settings struct, and in a
    // setting value inside a list. In each case the inequality has to travel up through every
    // enclosing comparison to the snapshot.
    const struct
    {
        const char* name;
        std::function<void(DomainSnapshot&)> change;
    } cases[] = {
        {"a layout state coordinate", [](DomainSnapshot& s) { s.scene_item_layout_states[0].y = kNaN; }},
        {"a transition's switch point", [](DomainSnapshot& s) { s.saved_scene_transitions[0].switch_point = kNaN; }},
        {"a move setting", [](DomainSnapshot& s) { s.saved_scene_transitions[0].move.move_appearing_curve = kNaN; }},
        {"a double setting", [](DomainSnapshot& s) { s.source_definitions[0].settings[0].value.doubleValue = kNaN; }},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        DomainSnapshot snapshot = Original();
        entry.change(snapshot);
        // The reference names the same object, not a copy. A shortcut that returned true for equal
        // addresses would fail here.
        const DomainSnapshot& same = snapshot;
        EXPECT_FALSE(snapshot == same);
    }
    // The same rule holds for a single record outside any snapshot.
    SceneItemLayoutStateRecord state;
    state.rotation_degrees = kNaN;
    const SceneItemLayoutStateRecord& alias = state;
    EXPECT_FALSE(state == alias);
}

TEST(DomainRecordEqualityTest, SeparateButIdenticalFaceAnalysesAreDifferentData)
{
    FilterNodeRecord left;
    left.face_analysis = std::make_shared<const Faces::Analysis>();
    // Copying the node copies its shared pointer, so both nodes refer to one analysis and compare
    // equal.
    FilterNodeRecord right = left;
    EXPECT_EQ(left, right);
    // This makes a second analysis with the same content at another address. The content is
    // asserted equal first, so the inequality of the nodes can only come from pointer identity.
    right.face_analysis = std::make_shared<const Faces::Analysis>(*left.face_analysis);
    ASSERT_EQ(*right.face_analysis, *left.face_analysis);
    EXPECT_NE(left, right);
    // With both pointers null there is again no difference, so a missing analysis equals a missing
    // analysis.
    left.face_analysis.reset();
    right.face_analysis.reset();
    EXPECT_EQ(left, right);
}

TEST(DomainRecordEqualityTest, TheTransitionSettingComparisonsSeeEveryMember)
{
    const ShaderTransitionSettingsRecord shader;
    ShaderTransitionSettingsRecord otherShader;
    EXPECT_TRUE(ShaderTransitionSettingsEqual(shader, otherShader));
    otherShader.shader_page_color = L"#ffffffff";
    EXPECT_FALSE(ShaderTransitionSettingsEqual(shader, otherShader));
    // Going back to the defaults drops the color change, so the NaN is the only thing left that
    // can make the result false.
    otherShader = shader;
    otherShader.shader_pixel_center_y = kNaN;
    // Both arguments are one object, and the NaN still makes it unequal to itself.
    EXPECT_FALSE(ShaderTransitionSettingsEqual(otherShader, otherShader));

    const BrowserTransitionSettingsRecord browser;
    BrowserTransitionSettingsRecord otherBrowser;
    EXPECT_TRUE(BrowserTransitionSettingsEqual(browser, otherBrowser));
    // Adding one to the default gives a different value whatever that default is.
    otherBrowser.audio_monitoring = browser.audio_monitoring + 1;
    EXPECT_FALSE(BrowserTransitionSettingsEqual(browser, otherBrowser));
    otherBrowser = browser;
    otherBrowser.transition_point_percent = -0.0 + browser.transition_point_percent;
    EXPECT_TRUE(BrowserTransitionSettingsEqual(browser, otherBrowser));
}

} // namespace
} // namespace Orvex::Native::Core
