/*
 * Covers edits to whole scenes: moving them in the panel, hiding them, setting transitions and
 * settings, and assigning overlay assets in a reduced-level collection. The tests shape snapshot_,
 * load it into the session, make one or more calls and compare State() with the expected records.
 * SceneStateEdits supplies readers for the panel order and layout states, SettingsCall gives the
 * long settings call named arguments, and NormalOverlays prepares its own collection. Two helpers,
 * UpdateSceneTransitions and NormalOverlayTargets, are also called directly. Refusals must leave
 * the session as it was, even when an earlier part of the request was valid.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/workspace/PanelLookups.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

class SceneStateEdits : public Testing::SessionTest
{
protected:
    // Main, B and C ordered 0 to 2, the replay scenes after them.
    void AddPanel()
    {
        AddScene(L"scn_b", L"B", 1);
        AddScene(L"scn_c", L"C", 2);
        // The replay scenes are moved back to make room for B and C at 1 and 2; otherwise the
        // panel would start with clashing or misplaced numbers.
        Find(snapshot_.scenes, L"scn_replay_a")->display_order = 3;
        Find(snapshot_.scenes, L"scn_replay_b")->display_order = 4;
    }

    // The collection's scene ids by panel order.
    std::vector<std::wstring> PanelOrder() const
    {
        std::vector<SceneRecord> scenes = State().scenes;
        // A stable sort keeps scenes with equal numbers in stored order, so the result is the same
        // on each run.
        std::stable_sort(scenes.begin(), scenes.end(), [](const SceneRecord& left, const SceneRecord& right) {
            return left.display_order < right.display_order;
        });
        std::vector<std::wstring> ids;
        for (const SceneRecord& scene : scenes)
        {
            ids.push_back(scene.id);
        }
        return ids;
    }

    // Scenes and scene groups of the collection by panel order.
    std::vector<std::wstring> PanelUnits() const
    {
        const DomainSnapshot state = State();
        std::vector<std::pair<std::int64_t, std::wstring>> units;
        for (const SceneRecord& scene : state.scenes)
        {
            units.emplace_back(scene.display_order, scene.id);
        }
        for (const SceneGroupRecord& group : state.scene_groups)
        {
            units.emplace_back(group.display_order, group.id);
        }
        // Pairs compare by order first and by id second, which settles ties between a scene and a
        // group.
        std::sort(units.begin(), units.end());
        std::vector<std::wstring> ids;
        for (const auto& unit : units)
        {
            ids.push_back(unit.second);
        }
        return ids;
    }

    // The layout states of one item, in stored order.
    std::vector<SceneItemLayoutStateRecord> StatesOf(const DomainSnapshot& snapshot, std::wstring_view itemId) const
    {
        // The matches are copied, so the result stays usable after the snapshot it came from is
        // gone.
        std::vector<SceneItemLayoutStateRecord> states;
        for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
        {
            if (state.scene_item_id == itemId)
            {
                states.push_back(state);
            }
        }
        return states;
    }

    // The id doubles as the name. Passing false for active makes a transition that exists but
    // cannot be chosen for a scene.
    void AddTransition(const wchar_t* id, bool active = true)
    {
        SavedSceneTransitionRecord transition;
        transition.id = id;
        transition.collection_id = L"col_main";
        transition.name = id;
        transition.is_active = active;
        snapshot_.saved_scene_transitions.push_back(transition);
    }
};

TEST_F(SceneStateEdits, MoveStepsThroughTheSiblingsAndStopsAtTheEnds)
{
    AddPanel();
    Load();
    // The first scene cannot go earlier nor the last one later. Both requests succeed and change
    // nothing, so a caller need not test for the ends.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_main", kDomainMoveEarlier)));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"Replay Channel B", kDomainMoveLater)));
    EXPECT_TRUE(Unchanged());

    // From here the moves build on each other without a reload, so each expected list is the
    // starting point of the next. For scenes, first means the lowest number: C goes from 2 to 0
    // and pushes Main and B back by one.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"C", kDomainMoveFirst)));
    EXPECT_EQ(PanelOrder(),
              (std::vector<std::wstring>{L"scn_c", L"scn_main", L"scn_b", L"scn_replay_a", L"scn_replay_b"}));
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_main", kDomainMoveLater)));
    EXPECT_EQ(PanelOrder(),
              (std::vector<std::wstring>{L"scn_c", L"scn_b", L"scn_main", L"scn_replay_a", L"scn_replay_b"}));
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_c", kDomainMoveLast)));
    EXPECT_EQ(PanelOrder(),
              (std::vector<std::wstring>{L"scn_b", L"scn_main", L"scn_replay_a", L"scn_replay_b", L"scn_c"}));
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_c", kDomainMoveEarlier)));
    EXPECT_EQ(PanelOrder(),
              (std::vector<std::wstring>{L"scn_b", L"scn_main", L"scn_replay_a", L"scn_c", L"scn_replay_b"}));
}

TEST_F(SceneStateEdits, MoveRefusesUnknownKindsAndSubjects)
{
    AddPanel();
    Load();
    // 0 and 5 lie just outside the accepted kinds. Scene moves reject them, whereas MoveSceneItem
    // takes both as a request without movement.
    for (const DomainMoveKind kind : {0u, 5u})
    {
        EXPECT_TRUE(FailsWith(session_.MoveScene(L"scn_b", kind), CoreErrorCode::InvalidArgument,
                              L"native.32c51bf45ddeff40"));
    }
    EXPECT_TRUE(FailsWith(session_.MoveScene(L"nowhere", kDomainMoveFirst), CoreErrorCode::NotFound,
                          L"native.3b879f8c367f74b3"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SceneStateEdits, UnderTheReducedLevelAUserScenePassesOverAssetScenes)
{
    AddPanel();
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    // The background scene gets the number 1, between Main and B, and the lines below push B and C
    // back to 2 and 3.
    SceneRecord& background = AddScene(L"scn_bg", L"Background", 1);
    background.normal_background = true;
    Find(snapshot_.scenes, L"scn_b")->display_order = 2;
    Find(snapshot_.scenes, L"scn_c")->display_order = 3;
    Load();
    // A single step takes B past the background scene and past Main as well. If the background
    // counted as a neighbour, B would only change places with it and still follow Main.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_b", kDomainMoveEarlier)));
    const std::vector<std::wstring> order = PanelOrder();
    const auto at = [&](const wchar_t* id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    // Only relative positions are compared. C now shares the number 3 with a replay scene, and
    // where the asset scene ends up is left open.
    EXPECT_LT(at(L"scn_b"), at(L"scn_main"));
    EXPECT_LT(at(L"scn_main"), at(L"scn_c"));
}

TEST_F(SceneStateEdits, AScenePassesAGroupAsOneStepAndGroupedScenesStayInTheirGroup)
{
    // The stored order is Main 0, the group 1, its members 2 and 3, then C and the replay scenes
    // from 4 to 6.
    AddScene(L"scn_g1", L"G1", 2).parent_group_id = L"scg_g";
    AddScene(L"scn_g2", L"G2", 3).parent_group_id = L"scg_g";
    AddScene(L"scn_c", L"C", 4);
    Find(snapshot_.scenes, L"scn_replay_a")->display_order = 5;
    Find(snapshot_.scenes, L"scn_replay_b")->display_order = 6;
    SceneGroupRecord group;
    group.id = L"scg_g";
    group.collection_id = L"col_main";
    group.name = L"Group";
    group.display_order = 1;
    snapshot_.scene_groups.push_back(group);
    Load();
    const std::vector<std::wstring> initial = PanelUnits();

    // The group and its members count as one neighbour, so Main goes from 0 to 3 in a single step.
    // Stepping only by number would have put it between the group and its first member.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_main", kDomainMoveLater)));
    EXPECT_EQ(PanelUnits(), (std::vector<std::wstring>{L"scg_g", L"scn_g1", L"scn_g2", L"scn_main", L"scn_c",
                                                       L"scn_replay_a", L"scn_replay_b"}));
    // The way back is one step too and must restore the initial order exactly.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"Scene", kDomainMoveEarlier)));
    EXPECT_EQ(PanelUnits(), initial);

    // Inside a group the siblings are the other members, so G2 changes places with G1 and the
    // group's own number stays 1.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_g2", kDomainMoveEarlier)));
    EXPECT_EQ(PanelUnits(), (std::vector<std::wstring>{L"scn_main", L"scg_g", L"scn_g2", L"scn_g1", L"scn_c",
                                                       L"scn_replay_a", L"scn_replay_b"}));
    EXPECT_EQ(Find(State().scenes, L"scn_g2")->parent_group_id, L"scg_g");
    // G2 is now the first member. Another step earlier has no effect: it neither leaves the group
    // nor passes its header at index 1.
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_g2", kDomainMoveEarlier)));
    EXPECT_EQ(PanelUnits()[2], L"scn_g2");
}

TEST_F(SceneStateEdits, ChannelScenesStayVisibleWhateverIsAsked)
{
    Load();
    // Both values are tried because the refusal depends on the kind of scene and not on the value:
    // even asking for the visibility it should have is an error. The two methods share the code
    // but differ in text.
    for (const bool hidden : {true, false})
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneHidden(L"scn_replay_a", hidden), CoreErrorCode::InvalidState,
                              L"native.078af0254ec21e13"));
        EXPECT_TRUE(FailsWith(session_.SetSceneNormalPanelVisible(L"scn_replay_a", !hidden),
                              CoreErrorCode::InvalidState, L"native.078af0254ec21e13.WorkspaceSession.context1"));
    }
    EXPECT_TRUE(FailsWith(session_.SetSceneHidden(L"nowhere", true), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.SetSceneNormalPanelVisible(L"nowhere", true), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());

    // An ordinary scene can be hidden, here addressed by its name, which shows that the refusals
    // above are specific to the replay scenes.
    ASSERT_TRUE(Succeeds(session_.SetSceneHidden(L"Scene", true)));
    EXPECT_TRUE(Find(State().scenes, L"scn_main")->is_hidden);
}

TEST_F(SceneStateEdits, TheReducedLevelKeepsOneVisibleUserSceneInTheList)
{
    // B starts out of the list and the background scene is an asset, so Main is the only user
    // scene that counts as visible.
    AddScene(L"scn_b", L"B", 1).normal_panel_visible = false;
    AddScene(L"scn_bg", L"Background", 2).normal_background = true;
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    Load();
    EXPECT_TRUE(FailsWith(session_.SetSceneNormalPanelVisible(L"scn_main", false), CoreErrorCode::InvalidState,
                          L"normal.scenes.visible.required"));
    EXPECT_TRUE(Unchanged());

    // The order matters: once B is in the list, Main may leave it. The same two calls the other
    // way round would fail at the first.
    ASSERT_TRUE(Succeeds(session_.SetSceneNormalPanelVisible(L"scn_b", true)));
    ASSERT_TRUE(Succeeds(session_.SetSceneNormalPanelVisible(L"scn_main", false)));
    EXPECT_FALSE(Find(State().scenes, L"scn_main")->normal_panel_visible);
}

TEST_F(SceneStateEdits, TheProLevelMayHideItsLastUserSceneFromTheList)
{
    Load();
    // The same request that the reduced level refuses is accepted at the level the fixture starts
    // with.
    ASSERT_TRUE(Succeeds(session_.SetSceneNormalPanelVisible(L"scn_main", false)));
    EXPECT_FALSE(Find(State().scenes, L"scn_main")->normal_panel_visible);
}

TEST_F(SceneStateEdits, TransitionsAreTrimmedCheckedAndGetTheSpotlightDefaults)
{
    AddTransition(L"trn_wipe");
    AddTransition(L"trn_old", false);
    // Starts with a transition set, so that the blank argument below can be seen to clear it.
    Find(snapshot_.scenes, L"scn_main")->transition_id = L"trn_fade";
    Load();

    // Three spaces trim to an empty id, which removes the transition, and the tab and line break
    // around the other id are dropped. Both zero durations are given explicitly, yet they end
    // differently: the spotlight duration becomes 300 and the content duration stays 0.
    ASSERT_TRUE(Succeeds(session_.SetSceneTransition(L"Scene", std::wstring(L"   "), 1500u,
                                                     std::wstring(L"\ttrn_wipe\n"), std::nullopt, 0u, 0u)));
    // Copied at once, so the record does not depend on the lifetime of the state it was found in.
    const SceneRecord scene = *Find(State().scenes, L"scn_main");
    EXPECT_EQ(scene.transition_id, L"");
    EXPECT_EQ(scene.transition_duration_ms, 1500u);
    EXPECT_EQ(scene.content_transition, L"trn_wipe");
    EXPECT_EQ(scene.spotlight_transition_duration_ms, 300u);
    EXPECT_EQ(scene.content_transition_duration_ms, 0u);

    // The call above succeeded, so the session is put back to snapshot_ before Unchanged() can be
    // used again.
    session_.RestoreSnapshot(snapshot_);
    // An inactive transition is treated like a missing one. The first transition and its duration
    // are valid in both calls, so an unchanged state proves that they were not kept on their own.
    for (const wchar_t* unknown : {L"trn_missing", L"trn_old"})
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneTransition(L"scn_main", std::wstring(L"trn_wipe"), 10u,
                                                          std::wstring(unknown), std::nullopt, std::nullopt,
                                                          std::nullopt),
                              CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
        EXPECT_TRUE(Unchanged());
    }
    EXPECT_TRUE(FailsWith(session_.SetSceneTransition(L"nowhere", std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
}

TEST_F(SceneStateEdits, UnknownTransitionStopsBeforeTheLaterFields)
{
    Load();
    // A copy of the main scene is edited, outside the session, so a partial result can be looked
    // at directly.
    SceneRecord scene = *Find(snapshot_.scenes, L"scn_main");
    const DomainSnapshot snapshot = State();
    // The ids are handled in turn: the first is found and written, the second is missing and ends
    // the call before the spotlight transition and the durations are reached.
    EXPECT_TRUE(FailsWith(UpdateSceneTransitions(snapshot, scene, std::wstring(L"trn_fade"), 5u,
                                                 std::wstring(L"trn_missing"), std::wstring(L"trn_fade"), 7u, 9u),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    // The record is left half updated, so a caller must throw it away on failure and not store it.
    EXPECT_EQ(scene.transition_id, L"trn_fade");
    EXPECT_EQ(scene.content_transition, L"");
    EXPECT_EQ(scene.spotlight_transition, L"");
    EXPECT_EQ(scene.transition_duration_ms, kDefaultSceneTransitionDurationMs);
}

// Every argument of a settings call, defaulted to what the fixture's main scene holds.
struct SettingsCall
{
    std::wstring scene = L"scn_main";
    std::wstring name = L"Scene";
    std::uint32_t type = 0;
    std::wstring transitionId;
    bool cardPreview = true;
    bool hoverPreview = true;
    bool sourceCardPreview = true;
    bool sourceHoverPreview = true;
    std::wstring preferredItem;
    bool excludeOverlays = false;
    bool excludeUnderlays = false;
    bool flexy = false;
    bool centerAndFit = false;
    bool acceptDrop = true;
    bool transformSync = false;
    std::uint32_t autoArrange = 0;
    std::uint32_t margin = 0;
    std::uint32_t padding = 0;
    std::optional<std::uint32_t> duration;
    std::optional<std::wstring> content;
    std::optional<std::wstring> spotlight;
    std::optional<std::uint32_t> spotlightDuration;
    std::optional<std::uint32_t> contentDuration;

    // Passes the fields by position. Many neighbours are of the same type and would swap without a
    // compile error, so this order must follow the parameter list of SetSceneSettings exactly.
    CoreResult Run(WorkspaceSession& session) const
    {
        return session.SetSceneSettings(scene, name, type, transitionId, cardPreview, hoverPreview, sourceCardPreview,
                                        sourceHoverPreview, preferredItem, excludeOverlays, excludeUnderlays, flexy,
                                        centerAndFit, acceptDrop, transformSync, autoArrange, margin, padding,
                                        duration, content, spotlight, spotlightDuration, contentDuration);
    }
};

TEST_F(SceneStateEdits, SettingsReplaceTheSceneFieldsAndLimitTheSpacing)
{
    AddTransition(L"trn_wipe");
    Load();
    SettingsCall call;
    call.name = L"Studio";
    call.type = 2;
    call.transitionId = L" trn_wipe ";
    // Only the first and last of the four preview flags are turned off. The mixed pattern makes a
    // swapped or shifted argument visible in the checks below.
    call.cardPreview = false;
    call.sourceHoverPreview = false;
    call.centerAndFit = true;
    call.acceptDrop = false;
    call.autoArrange = 2;
    // Spacing is capped rather than refused: 5000 is stored as 2047, while 2047 is the largest
    // value that passes unchanged.
    call.margin = 5000;
    call.padding = 2047;
    call.duration = 60000u;
    call.contentDuration = 40u;
    ASSERT_TRUE(Succeeds(call.Run(session_)));
    const SceneRecord scene = *Find(State().scenes, L"scn_main");
    EXPECT_EQ(scene.name, L"Studio");
    EXPECT_EQ(scene.scene_type, 2);
    EXPECT_EQ(scene.transition_id, L"trn_wipe");
    EXPECT_FALSE(scene.allow_card_preview);
    EXPECT_TRUE(scene.allow_hover_preview);
    EXPECT_TRUE(scene.allow_source_card_preview);
    EXPECT_FALSE(scene.allow_source_hover_preview);
    EXPECT_TRUE(scene.center_and_fit);
    EXPECT_FALSE(scene.accept_drop);
    EXPECT_EQ(scene.auto_arrange, 2u);
    EXPECT_EQ(scene.auto_arrange_margin, 2047u);
    EXPECT_EQ(scene.auto_arrange_padding, 2047u);
    EXPECT_EQ(scene.transition_duration_ms, 60000u);
    EXPECT_EQ(scene.content_transition_duration_ms, 40u);
    // No spotlight duration was passed, and the scene ends up with 300, the same value that an
    // explicit 0 gives in SetSceneTransition.
    EXPECT_EQ(scene.spotlight_transition_duration_ms, 300u);
}

TEST_F(SceneStateEdits, SettingsRefusalsLeaveTheStateUntouched)
{
    Load();
    // The rows try a blank name, types an ordinary scene cannot take (4 and 3), an unknown scene,
    // a replay scene given another type or name, a name that belongs to a replay scene, a missing
    // transition, and transform sync on a scene that is not a duplicate. The last row also changes
    // name and type validly, so neither may survive the failure.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* name;
        std::uint32_t type;
        const wchar_t* transition;
        bool transformSync;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"scn_main", L"  ", 0, L"", false, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"scn_main", L"Scene", 4, L"", false, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"nowhere", L"Scene", 0, L"", false, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", L"Scene", 3, L"", false, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"scn_replay_a", L"Replay Channel A", 0, L"", false, CoreErrorCode::InvalidArgument,
         Generic(CoreErrorCode::InvalidArgument)},
        {L"scn_replay_a", L"Other", 3, L"", false, CoreErrorCode::InvalidState,
         L"Darara Didir channel scene names are managed by Orvex."},
        {L"scn_main", L"Replay Channel B", 0, L"", false, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.94333be7d073"},
        {L"scn_main", L"Scene", 0, L"trn_missing", false, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"scn_main", L"Renamed", 1, L"", true, CoreErrorCode::InvalidState, L"scene.transformSync.unavailable"},
    };
    for (const auto& c : cases)
    {
        SettingsCall call;
        call.scene = c.scene;
        call.name = c.name;
        call.type = c.type;
        call.transitionId = c.transition;
        call.transformSync = c.transformSync;
        // The distance from the start of the array is the row number, which tells failing rows
        // with the same scene apart.
        EXPECT_TRUE(FailsWith(call.Run(session_), c.code, c.text)) << static_cast<int>(&c - cases);
        EXPECT_TRUE(Unchanged()) << static_cast<int>(&c - cases);
    }
}

TEST_F(SceneStateEdits, AChannelSceneKeepsItsNameAndTypeButTakesOtherSettings)
{
    Load();
    SettingsCall call;
    call.scene = L"scn_replay_a";
    call.name = L"Replay Channel A";
    // Type 3 is refused for an ordinary scene but has to be repeated here, since settings are a
    // full replacement and any other type would count as a change.
    call.type = 3;
    call.cardPreview = false;
    ASSERT_TRUE(Succeeds(call.Run(session_)));
    EXPECT_FALSE(Find(State().scenes, L"scn_replay_a")->allow_card_preview);
}

TEST_F(SceneStateEdits, SettingsSetOnlyTheScenesOwnExclusionRows)
{
    AddScene(L"scn_b", L"B", 1);
    // Three overlay rows are set up: one for Main itself with no item scene, one for Main that
    // names B as item scene, and one for B. Only the first is governed by the exclusion flags in
    // the settings of Main.
    SceneChannelExcludedSceneRecord own;
    own.collection_id = L"col_main";
    own.scene_id = L"scn_main";
    SceneChannelExcludedSceneRecord inner = own;
    inner.item_scene_id = L"scn_b";
    inner.display_order = 1;
    SceneChannelExcludedSceneRecord other = own;
    other.scene_id = L"scn_b";
    other.display_order = 2;
    snapshot_.overlay_excluded_scenes = {own, inner, other};
    SceneChannelPanelSceneRecord panelScene;
    panelScene.collection_id = L"col_main";
    panelScene.scene_id = L"scn_b";
    snapshot_.overlay_panel_scenes.push_back(panelScene);
    Load();
    SettingsCall call;
    // excludeOverlays stays false, so this call removes the overlay row of Main and adds an
    // underlay row in its place.
    call.excludeUnderlays = true;
    ASSERT_TRUE(Succeeds(call.Run(session_)));
    const DomainSnapshot state = State();
    // The two remaining rows keep their sequence and are renumbered from 1 and 2 to 0 and 1.
    ASSERT_EQ(state.overlay_excluded_scenes.size(), 2u);
    EXPECT_EQ(state.overlay_excluded_scenes[0].item_scene_id, L"scn_b");
    EXPECT_EQ(state.overlay_excluded_scenes[0].display_order, 0);
    EXPECT_EQ(state.overlay_excluded_scenes[1].scene_id, L"scn_b");
    EXPECT_EQ(state.overlay_excluded_scenes[1].display_order, 1);
    ASSERT_EQ(state.underlay_excluded_scenes.size(), 1u);
    EXPECT_EQ(state.underlay_excluded_scenes[0].scene_id, L"scn_main");
    EXPECT_TRUE(state.underlay_excluded_scenes[0].item_scene_id.empty());

    // Setting the overlay flag brings the third row back. The underlay flag is still true, and
    // repeating it must not add a second underlay row.
    call.excludeOverlays = true;
    ASSERT_TRUE(Succeeds(call.Run(session_)));
    const DomainSnapshot again = State();
    ASSERT_EQ(again.overlay_excluded_scenes.size(), 3u);
    EXPECT_EQ(again.underlay_excluded_scenes.size(), 1u);
}

TEST_F(SceneStateEdits, ClearingFlexyFreezesTheSceneSourceItemsAtTheirFittedSize)
{
    for (const bool wasFlexy : {true, false})
    {
        // Each pass starts from a fresh workspace, because the scene, source and item added below
        // would otherwise be there twice in the second one.
        snapshot_ = Testing::MinimalValidWorkspace();
        AddScene(L"scn_nested", L"Nested", 1).flexy = wasFlexy;
        // The setting ties the source to the nested scene. Through it the edit of that scene can
        // find the items that show it elsewhere.
        AddSource(L"src_nested", static_cast<std::uint32_t>(SourceType::Scene))
            .settings.push_back({L"sceneId", SettingValue::Text(L"scn_nested")});
        AddItem(L"itm_nested", L"src_nested");
        for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
        {
            state.bounds = DomainBounds{2, 0, 640, 360};
        }
        Load();
        // flexy is false by default in SettingsCall, so running it turns the flag off in the first
        // pass and changes nothing about it in the second.
        SettingsCall call;
        call.scene = L"scn_nested";
        call.name = L"Nested";
        ASSERT_TRUE(Succeeds(call.Run(session_))) << wasFlexy;
        const DomainSnapshot state = State();
        const std::vector<SceneItemLayoutStateRecord> states = StatesOf(state, L"itm_nested");
        // Without this guard an item that lost its layout states would skip the loop and pass.
        ASSERT_FALSE(states.empty());
        for (const SceneItemLayoutStateRecord& itemState : states)
        {
            if (wasFlexy)
            {
                // The box is removed and its 640 by 360 goes into the scales, so the size no
                // longer depends on the bounds. A scene that was not flexy before keeps its items'
                // bounds.
                EXPECT_EQ(itemState.bounds, DomainBounds{});
                EXPECT_DOUBLE_EQ(itemState.scale_x, 640);
                EXPECT_DOUBLE_EQ(itemState.scale_y, 360);
            }
            else
            {
                EXPECT_EQ(itemState.bounds, (DomainBounds{2, 0, 640, 360}));
            }
        }
    }
}

TEST_F(SceneStateEdits, TurningTransformSyncOffGivesTheLockedItemsTheirEarlierGeometry)
{
    SceneRecord& duplicate = AddScene(L"scn_dup", L"Dup", 1);
    // Both fields must be set before another scene is added, since the reference may not survive
    // growth of the vector.
    duplicate.duplicate_source = L"scn_main";
    duplicate.transform_sync = true;
    AddSource(L"src_a", static_cast<std::uint32_t>(SourceType::Image));
    AddSource(L"src_b", static_cast<std::uint32_t>(SourceType::Image));
    AddItem(L"itm_a", L"src_a");
    // Only this item is locked to the original; the second item of the duplicate is free. They
    // stand for the two outcomes checked below.
    AddItem(L"itm_dup_a", L"src_a", L"scn_dup").transform_sync_locked = true;
    AddItem(L"itm_dup_b", L"src_b", L"scn_dup", 1);
    for (SceneItemLayoutStateRecord& state : snapshot_.scene_item_layout_states)
    {
        // Values that differ from a centered placement, so that restored and newly placed geometry
        // cannot be confused.
        state.x = 120;
        state.y = 80;
        state.rotation_degrees = 15;
    }
    Load();
    // Center and fit in the same call re-places every item of the scene; only the items
    // that followed the original get their geometry back.
    SettingsCall call;
    call.scene = L"scn_dup";
    call.name = L"Dup";
    call.centerAndFit = true;
    // transformSync is false by default, so this call ends the sync and centers the items at once.
    // The locked item must come out as it went in, at 120, 80 and 15 degrees, and the free one at
    // x 0 without rotation.
    ASSERT_TRUE(Succeeds(call.Run(session_)));
    const DomainSnapshot state = State();
    EXPECT_FALSE(Find(state.scenes, L"scn_dup")->transform_sync);
    // snapshot_ still holds what was loaded, so it serves as the expected geometry, compared over
    // whole records.
    EXPECT_EQ(StatesOf(state, L"itm_dup_a"), StatesOf(snapshot_, L"itm_dup_a"));
    const std::vector<SceneItemLayoutStateRecord> placed = StatesOf(state, L"itm_dup_b");
    ASSERT_FALSE(placed.empty());
    for (const SceneItemLayoutStateRecord& itemState : placed)
    {
        EXPECT_EQ(itemState.x, 0);
        EXPECT_EQ(itemState.rotation_degrees, 0);
        EXPECT_EQ(itemState.bounds.type, 2);
    }
}

// The constructor completes snapshot_ but does not load it. A test can therefore still change the
// collection before Load(), or pass the snapshot straight to a helper.
class NormalOverlays : public Testing::SessionTest
{
protected:
    // A reduced-level collection with the first overlay asset scene, a banner scene and a
    // scene nobody can target.
    NormalOverlays()
    {
        snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
        SceneRecord& assets = AddScene(L"scn_assets_a", L"overls_assets_a", 1);
        assets.managed_by_system = true;
        SourceDefinitionRecord& banner = AddSource(L"src_banner", 20);
        // The role is stored on the source, while the scene refers to that source as its fixed
        // one. The pair is what makes the scene a banner target.
        banner.settings.push_back({L"normal.assetRole", SettingValue::Text(L"banner")});
        SceneRecord& bannerScene = AddScene(L"scn_banner", L"Banner", 2);
        bannerScene.fixed_source = L"src_banner";
        bannerScene.scene_type = kSceneTypeSingleSource;
        AddItem(L"itm_banner", L"src_banner", L"scn_banner");
        SceneChannelAssignmentRecord assignment;
        assignment.collection_id = L"col_main";
        assignment.scene_id = L"scn_assets_a";
        assignment.channel_id = L"A";
        snapshot_.overlay_scene_channel_assignments.push_back(assignment);
        for (const wchar_t* panelSceneId : {L"scn_assets_a", L"scn_banner"})
        {
            SceneChannelPanelSceneRecord panelScene;
            panelScene.collection_id = L"col_main";
            panelScene.scene_id = panelSceneId;
            // Taken before the row is appended, so the two rows get 0 and 1.
            panelScene.display_order = static_cast<std::int64_t>(snapshot_.overlay_panel_scenes.size());
            snapshot_.overlay_panel_scenes.push_back(panelScene);
        }
    }

    static SourceSettingRecord Request(const wchar_t* key, const std::wstring& value)
    {
        return {key, SettingValue::Text(value)};
    }
};

TEST_F(NormalOverlays, TargetsFillTheirFixedSlots)
{
    // Works on a snapshot alone, with no session involved. The position in the array carries the
    // meaning: the asset scene is in slot 0, the banner scene in slot 4, and unused slots hold
    // empty strings instead of being left out.
    const auto targets = NormalOverlayTargets(snapshot_, L"col_main");
    EXPECT_EQ(targets[0], L"scn_assets_a");
    EXPECT_EQ(targets[4], L"scn_banner");
    for (const std::size_t empty : {1u, 2u, 3u, 5u, 6u, 7u})
    {
        EXPECT_TRUE(targets[empty].empty()) << empty;
    }
    EXPECT_EQ(NormalOverlayTargets(snapshot_, L"col_other"), (std::array<std::wstring, 8>{}));
}

TEST_F(NormalOverlays, RequestsNameAssetScenesAndAssignChannels)
{
    Load();
    // One list can mix both sorts of request; the part of the key after the dot names the scene or
    // the channel. The name is trimmed before it is stored.
    ASSERT_TRUE(Succeeds(session_.ConfigureNormalOverlays(
        L"lay_main", {Request(L"name.scn_assets_a", L"  Lower third \t"), Request(L"channel.A", L"scn_banner")})));
    DomainSnapshot state = State();
    EXPECT_EQ(Find(state.scenes, L"scn_assets_a")->normal_asset_name, L"Lower third");
    // Channel A pointed to the asset scene before. Its row is replaced and not joined by a second,
    // so the channel still has one scene.
    ASSERT_EQ(state.overlay_scene_channel_assignments.size(), 1u);
    EXPECT_EQ(state.overlay_scene_channel_assignments[0].scene_id, L"scn_banner");
    EXPECT_EQ(state.overlay_scene_channel_assignments[0].channel_id, L"A");
    EXPECT_TRUE(state.overlay_scene_channel_assignments[0].is_active);

    // An empty scene id clears the channel by removing its row, not by storing a blank one.
    ASSERT_TRUE(Succeeds(session_.ConfigureNormalOverlays(L"lay_main", {Request(L"channel.A", L"")})));
    EXPECT_TRUE(State().overlay_scene_channel_assignments.empty());
}

TEST_F(NormalOverlays, AnyBadRequestRefusesTheWholeList)
{
    const std::wstring valid = L"name.scn_assets_a";
    // Name requests fail for a scene that is no asset, an empty scene id, a blank name and 129
    // characters. The rest are a repeated key, a value that is not text, an unknown channel, a
    // scene that is no target and an unknown key prefix. Where a valid request comes first in a
    // row, it must not take effect either.
    const struct
    {
        std::vector<SourceSettingRecord> requests;
        const wchar_t* key;
    } cases[] = {
        {{Request(L"name.scn_main", L"Main")}, L"normal.overlay.config.nameInvalid"},
        {{Request(L"name.", L"Main")}, L"normal.overlay.config.nameInvalid"},
        {{Request(L"name.scn_assets_a", L" \t ")}, L"normal.overlay.config.nameInvalid"},
        {{Request(L"name.scn_assets_a", std::wstring(129, L'x'))}, L"normal.overlay.config.nameInvalid"},
        {{Request(L"name.scn_assets_a", L"One"), Request(L"name.scn_assets_a", L"Two")},
         L"normal.overlay.config.invalid.WorkspaceSession.context2"},
        {{Request(L"name.scn_assets_a", L"One"), {L"channel.A", SettingValue::Boolean(true)}},
         L"normal.overlay.config.invalid.WorkspaceSession.context2"},
        {{Request(L"channel.Z", L"")}, L"normal.overlay.config.invalid.WorkspaceSession.context3"},
        {{Request(L"channel.A", L"scn_main")}, L"normal.overlay.config.invalid.WorkspaceSession.context3"},
        {{Request(L"channel.A", L""), Request(L"layer.A", L"")},
         L"normal.overlay.config.invalid.WorkspaceSession.context4"},
    };
    Load();
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.ConfigureNormalOverlays(L"lay_main", c.requests),
                              CoreErrorCode::InvalidArgument, c.key))
            << static_cast<int>(&c - cases);
    }
    // One check after the loop is enough, since the state is never reloaded and a change made by
    // any row would still be there.
    EXPECT_TRUE(Unchanged());
    // The longest accepted name is 128 characters, one less than the refused row above.
    ASSERT_TRUE(Succeeds(session_.ConfigureNormalOverlays(L"lay_main", {Request(L"name.scn_assets_a",
                                                                               std::wstring(128, L'x'))})));
}

TEST_F(NormalOverlays, OnlyAReducedLevelLayoutTakesOverlayAssets)
{
    snapshot_.collections.front().functionality_level = kProFunctionalityLevel;
    Load();
    // The list is empty in both calls, so the refusal can only come from the layout: the first
    // does not exist, the second belongs to a collection at the pro level. Each case has its own
    // text.
    EXPECT_TRUE(FailsWith(session_.ConfigureNormalOverlays(L"lay_none", {}), CoreErrorCode::InvalidArgument,
                          L"normal.overlay.config.invalid"));
    EXPECT_TRUE(FailsWith(session_.ConfigureNormalOverlays(L"lay_main", {}), CoreErrorCode::InvalidArgument,
                          L"normal.overlay.config.invalid.WorkspaceSession.context1"));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
