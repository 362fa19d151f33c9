/*
 * Pins small rules of the workspace that other code relies on: which source settings are kept, how
 * marks in scene names are rewritten, how spotlight and seed transitions get their defaults, and
 * when two filter chains count as equal. The functions are called directly on records and
 * snapshots built in the tests, without a session. Many inputs are arranged so that a simpler
 * rule, such as taking the first match or comparing in storage order, would give a different
 * answer.
 */
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/FilterChainComparison.h"
#include "runtime/core/workspace/SceneNameMarks.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

// Whether a setting is kept depends on the key and the source type together: behavior.gerro is
// dropped for type 25 but kept for type 0. An unrelated behavior key stays even for type 25.
TEST(SourceSettingPersistence, DropsTheSpotlightMarkAlwaysAndTheHeroMarkOfCameraGridsOnly)
{
    EXPECT_FALSE(IsPersistentSourceSetting(0, L"behavior.spotlight"));
    EXPECT_FALSE(IsPersistentSourceSetting(25, L"behavior.gerro"));
    EXPECT_TRUE(IsPersistentSourceSetting(0, L"behavior.gerro"));
    EXPECT_TRUE(IsPersistentSourceSetting(25, L"behavior.flexy"));

    SourceDefinitionRecord source;
    source.source_type_value = 25;
    // The two settings to be dropped lie between others, so the checks below also show that the
    // remaining three keep their order.
    source.settings = {{L"a", SettingValue::Boolean(true)},
                       {L"behavior.spotlight", SettingValue::Boolean(true)},
                       {L"b", SettingValue::Int64(2)},
                       {L"behavior.gerro", SettingValue::Boolean(true)},
                       {L"c", SettingValue::Text(L"x")}};
    RemoveNonPersistentSourceSettings(source);
    ASSERT_EQ(source.settings.size(), 3u);
    EXPECT_EQ(source.settings[0].key, L"a");
    EXPECT_EQ(source.settings[1].key, L"b");
    EXPECT_EQ(source.settings[2].key, L"c");
}

TEST(SceneNameMarks, MarkingStripsEveryLeadingMarkAndPutsOneBack)
{
    // A mark is a star or a number sign followed by a blank or by the end of the name. "# #" is
    // thus two marks and leaves nothing, while in "#Show" the sign belongs to the name and the
    // result is "# #Show". An empty rest gets no mark at all.
    const struct
    {
        const wchar_t* name;
        bool starred;
        const wchar_t* marked;
    } cases[] = {
        {L"  Show  ", true, L"\u2605 Show"},
        {L"# \u2605 Show", true, L"\u2605 Show"},
        {L"\u2605  # Show", false, L"# Show"},
        {L"\u2605 ", false, L""},
        {L"# #", true, L""},
        {L"   ", true, L""},
        {L"#Show", false, L"# #Show"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MarkSceneName(c.name, c.starred), c.marked);
    }
}

// If the current name has a mark, it replaces any mark in the new name, whose blanks are trimmed.
// If it has none, the new name is taken as it is: "#Old" carries no mark, so " New " keeps its
// blanks.
TEST(SceneNameMarks, ARenameKeepsTheCurrentMarkOnly)
{
    EXPECT_EQ(PreserveSceneNameMark(L"\u2605 Old", L"New"), L"\u2605 New");
    EXPECT_EQ(PreserveSceneNameMark(L"\u2605 Old", L"# New"), L"\u2605 New");
    EXPECT_EQ(PreserveSceneNameMark(L"# Old", L" New "), L"# New");
    EXPECT_EQ(PreserveSceneNameMark(L"Old", L"# New"), L"# New");
    EXPECT_EQ(PreserveSceneNameMark(L"#Old", L" New "), L" New ");
    EXPECT_EQ(PreserveSceneNameMark(L"# Old", L"\u2605 "), L"");
}

class SpotlightDefaults : public testing::Test
{
protected:
    // Two decoys stand before the right transition: one with the right name in another collection,
    // and one in col_main with the same kind and shader preset but another name. Only a match on
    // both collection and name gives trn_zoom.
    void SetUp() override
    {
        snapshot_ = Testing::MinimalValidWorkspace();
        AddShader(L"trn_other_zoom", L"Zoom Blur", L"col_other");
        AddShader(L"trn_first", L"Renamed", L"col_main");
        AddShader(L"trn_zoom", L"Zoom Blur", L"col_main");
        // A copy, so the defaults applied to scene_ do not reach the scene stored in snapshot_.
        scene_ = snapshot_.scenes.front();
    }

    void AddShader(const wchar_t* id, const wchar_t* name, const wchar_t* collection)
    {
        SavedSceneTransitionRecord transition;
        transition.id = id;
        transition.name = name;
        transition.collection_id = collection;
        transition.transition_kind = TransitionKindValue(SceneTransitionKind::Shader);
        transition.shader.shader_preset = 6;
        snapshot_.saved_scene_transitions.push_back(transition);
    }

    DomainSnapshot snapshot_;
    SceneRecord scene_;
};

TEST_F(SpotlightDefaults, ASceneGetsTheZoomBlurOfItsOwnCollection)
{
    // This transition exists, but in the other collection, so it does not count as a valid choice
    // and is replaced.
    scene_.spotlight_transition = L"trn_other_zoom";
    ApplySceneSpotlightDefaults(snapshot_, scene_, 450);
    EXPECT_EQ(scene_.spotlight_transition, L"trn_zoom");
    EXPECT_EQ(scene_.spotlight_transition_duration_ms, 450u);
}

// Values that are already set win over the defaults, so the 450 passed in does not replace the
// 700.
TEST_F(SpotlightDefaults, AnActiveTransitionOfTheCollectionAndASetDurationStay)
{
    scene_.spotlight_transition = L"trn_fade";
    scene_.spotlight_transition_duration_ms = 700;
    ApplySceneSpotlightDefaults(snapshot_, scene_, 450);
    EXPECT_EQ(scene_.spotlight_transition, L"trn_fade");
    EXPECT_EQ(scene_.spotlight_transition_duration_ms, 700u);

    // An inactive one is replaced.
    snapshot_.saved_scene_transitions.front().is_active = false;
    ApplySceneSpotlightDefaults(snapshot_, scene_, 450);
    EXPECT_EQ(scene_.spotlight_transition, L"trn_zoom");
}

TEST_F(SpotlightDefaults, WithoutASpotlightTransitionTheFieldIsLeftAlone)
{
    // Keeps only the first transition, trn_fade, and removes the three shaders, so there is no
    // candidate left for the default.
    snapshot_.saved_scene_transitions.resize(1);
    scene_.spotlight_transition = L"trn_gone";
    ApplySceneSpotlightDefaults(snapshot_, scene_, 300);
    // Even an id that matches no transition stays, because it is overwritten only when a
    // replacement is found, and never cleared.
    EXPECT_EQ(scene_.spotlight_transition, L"trn_gone");
}

TEST(DefaultSceneTransition, CutsLastNoTimeAndQuickTransitionsCopyTheirDuration)
{
    SeedSceneTransitionDefinition cut{L"trn_cut", L"Cut", SceneTransitionKind::Cut, 1, false, true, 1, L"Linear"};
    const SavedSceneTransitionRecord cutRecord = CreateDefaultSceneTransition(L"col", cut);
    EXPECT_EQ(cutRecord.duration_ms, 0);
    EXPECT_EQ(cutRecord.quick_duration_ms, 0);
    // The seed id serves only as the beginning of the record id; the test leaves the part after
    // the underscore open.
    EXPECT_TRUE(cutRecord.id.starts_with(L"trn_cut_"));
    EXPECT_EQ(cutRecord.collection_id, L"col");

    SeedSceneTransitionDefinition zoom{L"trn_z", L"Zoom Blur", SceneTransitionKind::Shader, 3, true, true, 6, L"W"};
    const SavedSceneTransitionRecord zoomRecord = CreateDefaultSceneTransition(L"col", zoom);
    EXPECT_EQ(zoomRecord.duration_ms, 300);
    EXPECT_EQ(zoomRecord.quick_duration_ms, 300);
    EXPECT_EQ(zoomRecord.shader.shader_preset, 6);
    EXPECT_EQ(zoomRecord.easing, 3);
    EXPECT_TRUE(zoomRecord.is_default && zoomRecord.is_active);
    EXPECT_EQ(zoomRecord.luma_wipe_name, L"W");

    // Nothing but this flag changes, so the quick duration falling from 300 to 0 is due to it
    // alone.
    zoom.isQuickTransition = false;
    EXPECT_EQ(CreateDefaultSceneTransition(L"col", zoom).quick_duration_ms, 0);
}

TEST(SourceFilterChain, ComparesTheSourceChainInChainOrder)
{
    DomainSnapshot before;
    // Stored in the reverse of chain order: flt_b with order 1 comes first, flt_a with order 0
    // second. Swapping the two below changes only the storage, so the chains must still be equal.
    for (const auto& [id, order] : {std::pair{L"flt_b", 1}, std::pair{L"flt_a", 0}})
    {
        FilterNodeRecord node;
        node.id = id;
        node.owner_id = L"src";
        node.node_kind = L"orvex_sharpen";
        node.display_order = order;
        before.filter_nodes.push_back(node);
    }
    DomainSnapshot reordered = before;
    std::swap(reordered.filter_nodes[0], reordered.filter_nodes[1]);
    EXPECT_TRUE(SourceFilterChainEqual(before, reordered, L"src"));

    // Starts from a fresh copy for each change, so every expectation below tests one altered field
    // and not the sum of the earlier ones.
    const auto changed = [&](auto change) {
        DomainSnapshot after = before;
        change(after.filter_nodes[0]);
        return !SourceFilterChainEqual(before, after, L"src");
    };
    EXPECT_TRUE(changed([](FilterNodeRecord& node) { node.is_enabled = false; }));
    EXPECT_TRUE(changed([](FilterNodeRecord& node) { node.name = L"x"; }));
    EXPECT_TRUE(changed([](FilterNodeRecord& node) { node.node_kind = L"orvex_blur"; }));
    EXPECT_TRUE(changed([](FilterNodeRecord& node) { node.parameters.push_back({L"p", SettingValue::Double(1)}); }));
    // The sequence remains flt_a, flt_b with orders 0 and 5 instead of 0 and 1. It still counts as
    // a change, so the order values themselves are compared.
    EXPECT_TRUE(changed([](FilterNodeRecord& node) { node.display_order = 5; }));

    // Another owner's chain does not count, nor does a node of another owner kind.
    DomainSnapshot other = before;
    other.filter_nodes.push_back(before.filter_nodes[0]);
    other.filter_nodes.back().owner_id = L"src_other";
    other.filter_nodes.push_back(before.filter_nodes[0]);
    other.filter_nodes.back().owner_kind = FilterNodeOwnerKinds::SceneItem;
    EXPECT_TRUE(SourceFilterChainEqual(before, other, L"src"));
    // The same copy with owner and owner kind left alone does lengthen the chain. This shows that
    // the two nodes before were ignored because of those fields.
    other.filter_nodes.push_back(before.filter_nodes[0]);
    EXPECT_FALSE(SourceFilterChainEqual(before, other, L"src"));
}

TEST(VirtualSetRoutes, AWorkspaceWithoutVirtualSetsRoutesNothing)
{
    const auto routes = VirtualSets::ResolveAssignments(Testing::MinimalValidWorkspace());
    EXPECT_TRUE(routes.LayerAssets.empty());
    EXPECT_TRUE(routes.AssetLayers.empty());
    EXPECT_TRUE(routes.LockedItems.empty());
}

} // namespace
} // namespace Orvex::Native::Core
