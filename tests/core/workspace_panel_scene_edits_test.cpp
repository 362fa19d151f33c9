/*
 * Tests the edits of the overlay and underlay panels: their scenes, exclusions and settings. The
 * two sides behave alike but have separate session methods and lists, so the parameterised fixture
 * picks the method by side and each test body runs once for either. A test prepares snapshot_,
 * loads it, edits through a layout id that leads to the collection, and compares the session's
 * rows. Refused edits are checked against a state taken just before, which must not have changed.
 * A last test covers the row helpers on a bare snapshot.
 */
#include "tests/core/support/N_PanelFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/PanelRows.h"

#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// The texts that tell the two sides apart.
struct Side
{
    SceneChannelPanelKind kind;
    // Returned when a scene of the layout's collection exists but may not stand on the panel, as
    // with a hidden scene.
    const wchar_t* addRefusedKey;
    // Returned when an exclusion names an item scene that is not on this side's panel.
    const wchar_t* exclusionItemKey;
};

constexpr Side kSides[] = {
    {SceneChannelPanelKind::Overlay, L"native.bcf045e6b12e31ca", L"exclusion.overlay.itemUnavailable"},
    {SceneChannelPanelKind::Underlay, L"native.de27b7e52e033d35", L"exclusion.underlay.itemUnavailable"},
};

class PanelSceneEdits : public Testing::PanelTest, public testing::WithParamInterface<Side>
{
protected:
    SceneChannelPanelKind Kind() const { return GetParam().kind; }
    SceneChannelPanelKind OtherKind() const { return Kind() == kOverlay ? kUnderlay : kOverlay; }
    bool Overlay() const { return Kind() == kOverlay; }

    // This and the helpers after it forward to the overlay or underlay method of the session, so
    // that a test body never has to name a side.
    CoreResult Add(std::wstring_view layout, std::wstring_view scene)
    {
        return Overlay() ? session_.AddOverlayPanelScene(layout, scene) : session_.AddUnderlayPanelScene(layout, scene);
    }
    CoreResult Remove(std::wstring_view layout, std::wstring_view scene)
    {
        return Overlay() ? session_.RemoveOverlayPanelScene(layout, scene)
                         : session_.RemoveUnderlayPanelScene(layout, scene);
    }
    CoreResult Move(std::wstring_view layout, std::wstring_view scene, DomainMoveKind move)
    {
        return Overlay() ? session_.MoveOverlayPanelScene(layout, scene, move)
                         : session_.MoveUnderlayPanelScene(layout, scene, move);
    }
    CoreResult Clear(std::wstring_view layout)
    {
        return Overlay() ? session_.ClearOverlayPanelScenes(layout) : session_.ClearUnderlayPanelScenes(layout);
    }
    CoreResult Exclude(std::wstring_view layout, std::wstring_view scene, std::wstring_view item)
    {
        return Overlay() ? session_.AddOverlayExcludedScene(layout, scene, item)
                         : session_.AddUnderlayExcludedScene(layout, scene, item);
    }
    CoreResult RemoveExclusion(std::wstring_view layout, std::wstring_view scene, std::wstring_view item)
    {
        return Overlay() ? session_.RemoveOverlayExcludedScene(layout, scene, item)
                         : session_.RemoveUnderlayExcludedScene(layout, scene, item);
    }
    CoreResult Settings(std::wstring_view collection, bool also, bool confirm)
    {
        return Overlay() ? session_.SetOverlayPanelSettings(collection, also, confirm)
                         : session_.SetUnderlayPanelSettings(collection, also, confirm);
    }
    // An assignment of the side's own channel A, as its operations expect it.
    void Assign(const wchar_t* sceneId) { AddAssignment(Kind(), sceneId, L"A", Overlay()); }
};

TEST_P(PanelSceneEdits, AddAcceptsVisibleScenesOfEveryUserTypeOnce)
{
    AddScene(L"scn_single", L"Single", 1).scene_type = kSceneTypeSingleSource;
    AddScene(L"scn_visible", L"Visible", 2).scene_type = kSceneTypeSingleVisibleSource;
    // The other side already lists the scene: the panels are independent.
    AddPanelRow(OtherKind(), L"scn_main", 0);
    // Differs from the 300 that CollectionDurationSeed gives for an unknown collection, so finding
    // 450 in the rows proves that they took their durations from their own collection.
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    Load();
    for (const wchar_t* scene : {L"scn_main", L"scn_single", L"scn_visible"})
    {
        ASSERT_TRUE(Succeeds(Add(L"lay_main", scene))) << scene;
    }
    EXPECT_EQ(PanelOrder(Kind()), (std::vector<std::wstring>{L"scn_main", L"scn_single", L"scn_visible"}));
    // Kept in a variable so that any reference PanelScenes hands out stays valid for the whole
    // loop; a temporary passed to it directly would be gone before the first round.
    const DomainSnapshot listed = State();
    for (const SceneChannelPanelSceneRecord& row : PanelScenes(listed, Kind()))
    {
        EXPECT_EQ(row.in_duration_ms, 450u);
        EXPECT_EQ(row.out_duration_ms, 450u);
        EXPECT_TRUE(row.in_transition_id.empty());
        EXPECT_TRUE(row.out_transition_id.empty());
    }
    EXPECT_EQ(PanelOrder(OtherKind()), (std::vector<std::wstring>{L"scn_main"}));

    // The second attempt is compared with this state, not with the loaded one, because three
    // scenes have been added since.
    const DomainSnapshot added = State();
    EXPECT_TRUE(
        FailsWith(Add(L"lay_main", L"scn_single"), CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    EXPECT_EQ(State(), added);
}

TEST_P(PanelSceneEdits, AddRefusesHiddenChannelAndForeignScenes)
{
    AddScene(L"scn_hidden", L"Hidden", 1).is_hidden = true;
    AddOtherCollection();
    Load();
    // The layout decides which collection is searched. A scene that is found there but not allowed
    // gives InvalidState with the side's own text; a scene of another collection, an unknown scene
    // id or an unknown layout gives the generic NotFound.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* scene;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"lay_main", L"scn_hidden", CoreErrorCode::InvalidState, GetParam().addRefusedKey},
        {L"lay_main", L"scn_replay_a", CoreErrorCode::InvalidState, GetParam().addRefusedKey},
        {L"lay_main", L"scn_other", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"lay_main", L"Scene", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"lay_none", L"scn_main", CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(Add(c.layout, c.scene), c.code, c.text)) << c.scene;
    }
    // Has to come before the successful call below, which does change the state.
    EXPECT_TRUE(Unchanged());
    // The other collection's layout reaches its own panel.
    ASSERT_TRUE(Succeeds(Add(L"lay_other", L"scn_other")));
    EXPECT_EQ(PanelOrder(Kind(), L"col_other"), (std::vector<std::wstring>{L"scn_other"}));
    EXPECT_TRUE(PanelOrder(Kind()).empty());
}

TEST_P(PanelSceneEdits, AFailedFinalCheckLeavesNoRow)
{
    // A seed outside 1 to 60,000 ms fails the final check.
    snapshot_.collections.front().transition_duration_seed_ms = 0;
    Load();
    // The scene itself is acceptable, so the refusal comes from the check at the end. The new row
    // has to be taken out again.
    EXPECT_TRUE(FailsWith(Add(L"lay_main", L"scn_main"), CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_TRUE(Unchanged());
}

TEST_P(PanelSceneEdits, RemoveTakesAssignmentsAndItemExclusionsAlong)
{
    AddScene(L"scn_b", L"B", 1);
    AddScene(L"scn_c", L"C", 2);
    AddPanelRow(Kind(), L"scn_main", 0);
    AddPanelRow(Kind(), L"scn_b", 1);
    AddPanelRow(Kind(), L"scn_c", 2);
    Assign(L"scn_b");
    // scn_b excludes the whole panel and scn_c; scn_main and scn_c exclude scn_b.
    AddExclusion(Kind(), L"scn_b", L"", 0);
    AddExclusion(Kind(), L"scn_main", L"scn_b", 1);
    AddExclusion(Kind(), L"scn_b", L"scn_c", 2);
    AddExclusion(Kind(), L"scn_c", L"scn_b", 3);
    Load();
    ASSERT_TRUE(Succeeds(Remove(L"lay_main", L"scn_b")));
    EXPECT_EQ(PanelOrder(Kind()), (std::vector<std::wstring>{L"scn_main", L"scn_c"}));
    EXPECT_TRUE(Assignments(Kind()).empty());
    // The entries read scene/item/order, with an empty item for the whole panel. The rows with
    // scn_b as their item (orders 1 and 3) go, since it is no longer on the panel. The rows where
    // scn_b stands first stay, and their orders 0 and 2 close up to 0 and 1.
    EXPECT_EQ(Exclusions(Kind()), (std::vector<std::wstring>{L"scn_b//0", L"scn_b/scn_c/1"}));

    // Taken after the successful removal, so that the comparison below covers just the two refused
    // calls.
    const DomainSnapshot removed = State();
    EXPECT_TRUE(FailsWith(Remove(L"lay_main", L"scn_b"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(Remove(L"lay_none", L"scn_c"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(State(), removed);
}

TEST_P(PanelSceneEdits, MoveRenumbersFirstThenSteps)
{
    for (const wchar_t* id : {L"x", L"a", L"b"})
    {
        AddScene(id, id, 1);
    }
    // Each case starts from x, a, b. Moving the first earlier or the last later succeeds without
    // effect, and so do the move values 0 and 5, but the renumbering still happens: a stands
    // before b in those results too. A step swaps neighbours, so b moved earlier gives x, b, a,
    // while first and last carry the scene right to the end of the list.
    const struct
    {
        const wchar_t* scene;
        DomainMoveKind move;
        std::vector<std::wstring> order;
    } cases[] = {
        {L"x", kDomainMoveEarlier, {L"x", L"a", L"b"}},
        {L"b", kDomainMoveLater, {L"x", L"a", L"b"}},
        {L"a", 0, {L"x", L"a", L"b"}},
        {L"a", 5, {L"x", L"a", L"b"}},
        {L"x", kDomainMoveLater, {L"a", L"x", L"b"}},
        {L"b", kDomainMoveEarlier, {L"x", L"b", L"a"}},
        {L"b", kDomainMoveFirst, {L"b", L"x", L"a"}},
        {L"x", kDomainMoveLast, {L"a", L"b", L"x"}},
    };
    for (const auto& c : cases)
    {
        // b and a share an order: renumbering puts a before b.
        snapshot_.overlay_panel_scenes.clear();
        snapshot_.underlay_panel_scenes.clear();
        AddPanelRow(Kind(), L"x", 0);
        AddPanelRow(Kind(), L"b", 5);
        AddPanelRow(Kind(), L"a", 5);
        Load();
        ASSERT_TRUE(Succeeds(Move(L"lay_main", c.scene, c.move))) << c.scene << " " << c.move;
        EXPECT_EQ(PanelOrder(Kind()), c.order) << c.scene << " " << c.move;
    }
    // Drops the outcome of the last move, so that Unchanged compares the refused calls with the
    // loaded state.
    Load();
    EXPECT_TRUE(FailsWith(Move(L"lay_main", L"scn_main", kDomainMoveFirst), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(Move(L"lay_none", L"x", kDomainMoveFirst), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());
}

TEST_P(PanelSceneEdits, ClearKeepsWholePanelExclusions)
{
    AddScene(L"scn_b", L"B", 1);
    AddOtherCollection();
    AddPanelRow(Kind(), L"scn_main", 0);
    AddPanelRow(Kind(), L"scn_b", 1);
    AddPanelRow(Kind(), L"scn_other", 0, L"col_other");
    Assign(L"scn_main");
    // This row excludes a single panel scene and goes when that scene leaves the panel. The next
    // one has no item and does not depend on the panel's scenes, so it stays and its order drops
    // from 1 to 0.
    AddExclusion(Kind(), L"scn_b", L"scn_main", 0);
    AddExclusion(Kind(), L"scn_main", L"", 1);
    Load();
    ASSERT_TRUE(Succeeds(Clear(L"lay_main")));
    EXPECT_TRUE(PanelOrder(Kind()).empty());
    EXPECT_TRUE(Assignments(Kind()).empty());
    EXPECT_EQ(Exclusions(Kind()), (std::vector<std::wstring>{L"scn_main//0"}));
    // The panel of the other collection has the same side but must not be cleared along with this
    // one.
    EXPECT_EQ(PanelOrder(Kind(), L"col_other"), (std::vector<std::wstring>{L"scn_other"}));

    const DomainSnapshot cleared = State();
    EXPECT_TRUE(FailsWith(Clear(L"lay_none"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(State(), cleared);
}

TEST_P(PanelSceneEdits, ExclusionsNameAPanelSceneOrTheWholePanelOnce)
{
    AddScene(L"scn_b", L"B", 1);
    AddPanelRow(Kind(), L"scn_b", 0);
    // On the other side only: not a panel scene of this side.
    AddScene(L"scn_c", L"C", 2);
    AddPanelRow(OtherKind(), L"scn_c", 0);
    Load();
    // scn_main is not on the panel and is accepted all the same: only the item scene has to be a
    // panel scene. The scene itself must still exist, as the refusal of "nowhere" below shows.
    ASSERT_TRUE(Succeeds(Exclude(L"lay_main", L"scn_main", L"scn_b")));
    ASSERT_TRUE(Succeeds(Exclude(L"lay_main", L"scn_main", L"")));
    EXPECT_EQ(Exclusions(Kind()), (std::vector<std::wstring>{L"scn_main/scn_b/0", L"scn_main//1"}));

    const DomainSnapshot excluded = State();
    // Being listed on the opposite panel does not help scn_c, and the refusal carries the side's
    // own text where the other refusals here are generic.
    EXPECT_TRUE(
        FailsWith(Exclude(L"lay_main", L"scn_main", L"scn_c"), CoreErrorCode::NotFound, GetParam().exclusionItemKey));
    EXPECT_TRUE(FailsWith(Exclude(L"lay_main", L"scn_main", L"scn_b"), CoreErrorCode::InvalidState,
                          Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(
        FailsWith(Exclude(L"lay_main", L"nowhere", L""), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(State(), excluded);

    // An empty item scene id matches only the whole-panel row.
    ASSERT_TRUE(Succeeds(RemoveExclusion(L"lay_main", L"scn_main", L"")));
    EXPECT_EQ(Exclusions(Kind()), (std::vector<std::wstring>{L"scn_main/scn_b/0"}));
    const DomainSnapshot removed = State();
    EXPECT_TRUE(FailsWith(RemoveExclusion(L"lay_main", L"scn_main", L""), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(RemoveExclusion(L"lay_none", L"scn_main", L"scn_b"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(State(), removed);
}

TEST_P(PanelSceneEdits, AddingAnExclusionRenumbersThePanel)
{
    AddScene(L"scn_b", L"B", 1);
    // Stored with scn_main (9) ahead of scn_b (4), so that sorting by order has to turn the two
    // round.
    AddPanelRow(Kind(), L"scn_main", 9);
    AddPanelRow(Kind(), L"scn_b", 4);
    Load();
    ASSERT_TRUE(Succeeds(Exclude(L"lay_main", L"scn_main", L"")));
    EXPECT_EQ(PanelOrder(Kind()), (std::vector<std::wstring>{L"scn_b", L"scn_main"}));
}

TEST_P(PanelSceneEdits, RemovingAnExclusionRenumbersTheList)
{
    AddScene(L"scn_b", L"B", 1);
    // Neither scene is on the panel. Whole-panel exclusions need no panel scene, so these rows can
    // stand alone.
    AddExclusion(Kind(), L"scn_main", L"", 0);
    AddExclusion(Kind(), L"scn_b", L"", 1);
    Load();
    ASSERT_TRUE(Succeeds(RemoveExclusion(L"lay_main", L"scn_main", L"")));
    // The remaining row moves up from 1 to 0, so the removal leaves no gap.
    EXPECT_EQ(Exclusions(Kind()), (std::vector<std::wstring>{L"scn_b//0"}));
}

TEST_P(PanelSceneEdits, SettingsChangeTheRowOrAddAMissingOne)
{
    AddOtherCollection();
    // Both branches name vectors of the same type, so the conditional yields the vector itself and
    // not a copy, and the rows are erased from the snapshot.
    std::erase_if(Overlay() ? snapshot_.overlay_panel_settings : snapshot_.underlay_panel_settings,
                  [](const SceneChannelPanelSettingsRecord& row) { return row.collection_id == L"col_other"; });
    Load();
    // Until its row is back the other collection fails the final check.
    EXPECT_TRUE(FailsWith(Settings(L"col_main", false, true), CoreErrorCode::InvalidState,
                          Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Settings(L"col_other", true, false)));
    ASSERT_TRUE(Succeeds(Settings(L"col_main", false, true)));
    DomainSnapshot state = State();
    const auto& rows = PanelSettingsRows(state, Kind());
    // A missing row is appended and an existing one is changed in place, so two rows are expected
    // and not three. Each collection gets opposite values for its two flags, which would reveal a
    // swap of the arguments.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].collection_id, L"col_main");
    EXPECT_FALSE(rows[0].also_add_source_to_multiview);
    EXPECT_TRUE(rows[0].confirm_add_source_to_multiview);
    EXPECT_EQ(rows[1].collection_id, L"col_other");
    EXPECT_TRUE(rows[1].also_add_source_to_multiview);
    EXPECT_FALSE(rows[1].confirm_add_source_to_multiview);
    // The other side is untouched.
    EXPECT_EQ(PanelSettingsRows(state, OtherKind()), PanelSettingsRows(snapshot_, OtherKind()));

    EXPECT_TRUE(
        FailsWith(Settings(L"col_none", true, true), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    // An unknown collection must not get a row of its own, although a missing row is otherwise
    // added.
    EXPECT_EQ(State(), state);
}

// The generated names become part of the test names, so they have to be unique and made of plain
// letters and digits.
INSTANTIATE_TEST_SUITE_P(BothSides, PanelSceneEdits, testing::ValuesIn(kSides),
                         [](const testing::TestParamInfo<Side>& info)
                         { return info.param.kind == SceneChannelPanelKind::Overlay ? "Overlay" : "Underlay"; });

TEST(PanelRowHelpers, DurationSeedAndRowCounts)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    snapshot.collections.front().transition_duration_seed_ms = 450;
    EXPECT_EQ(CollectionDurationSeed(snapshot, L"col_main"), 450u);
    // An unknown collection is no error here: the seed falls back to 300.
    EXPECT_EQ(CollectionDurationSeed(snapshot, L"col_none"), 300u);

    // The counts ignore the rows' orders.
    SceneChannelPanelSceneRecord row;
    row.collection_id = L"col_main";
    row.display_order = 7;
    snapshot.underlay_panel_scenes.push_back(row);
    // The same variable is changed and pushed again. The vector holds copies, so the first row
    // stays with col_main.
    row.collection_id = L"col_other";
    snapshot.underlay_panel_scenes.push_back(row);
    // One row of col_main gives 1 although that row has order 7. The result is a count and not the
    // highest order plus one, so it fits at the end only if the list is already numbered from 0
    // without gaps.
    EXPECT_EQ(NextPanelSceneOrder(snapshot, SceneChannelPanelKind::Underlay, L"col_main"), 1);
    EXPECT_EQ(NextPanelSceneOrder(snapshot, SceneChannelPanelKind::Overlay, L"col_main"), 0);
    // The new row takes its order from that count, and both durations from the collection's seed.
    const SceneChannelPanelSceneRecord next =
        NewPanelSceneRow(snapshot, SceneChannelPanelKind::Underlay, L"col_main", L"scn_main");
    EXPECT_EQ(next.display_order, 1);
    EXPECT_EQ(next.in_duration_ms, 450u);
    EXPECT_EQ(next.out_duration_ms, 450u);

    SceneChannelExcludedSceneRecord exclusion;
    exclusion.collection_id = L"col_main";
    exclusion.scene_id = L"scn_main";
    exclusion.display_order = 3;
    snapshot.overlay_excluded_scenes.push_back(exclusion);
    EXPECT_EQ(NextExcludedSceneOrder(snapshot, SceneChannelPanelKind::Overlay, L"col_main"), 1);
    EXPECT_EQ(NextExcludedSceneOrder(snapshot, SceneChannelPanelKind::Underlay, L"col_main"), 0);
    // Looks for a row with exactly this item. The whole-panel row is found with an empty item but
    // does not count as a match for "x", even though it excludes the scene from the entire panel.
    EXPECT_TRUE(ExcludedSceneExists(snapshot, SceneChannelPanelKind::Overlay, L"col_main", L"scn_main", L""));
    EXPECT_FALSE(ExcludedSceneExists(snapshot, SceneChannelPanelKind::Overlay, L"col_main", L"scn_main", L"x"));
    EXPECT_FALSE(ExcludedSceneExists(snapshot, SceneChannelPanelKind::Underlay, L"col_main", L"scn_main", L""));
}

} // namespace
} // namespace Orvex::Native::Core
