#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        Find(snapshot_.scenes, L"scn_replay_a")->display_order = 3;
        Find(snapshot_.scenes, L"scn_replay_b")->display_order = 4;
    }

    // The collection's scene ids by panel order.
    std::vector<std::wstring> PanelOrder() const
    {
        std::vector<SceneRecord> scenes = State().scenes;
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
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_main", kDomainMoveEarlier)));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"Replay Channel B", kDomainMoveLater)));
    EXPECT_TRUE(Unchanged());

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
    SceneRecord& background = AddScene(L"scn_bg", L"Background", 1);
    background.normal_background = true;
    Find(snapshot_.scenes, L"scn_b")->display_order = 2;
    Find(snapshot_.scenes, L"scn_c")->display_order = 3;
    Load();
    ASSERT_TRUE(Succeeds(session_.MoveScene(L"scn_b", kDomainMoveEarlier)));
    const std::vector<std::wstring> order = PanelOrder();
    const auto at = [&](const wchar_t* id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_LT(at(L"scn_b"), at(L"scn_main"));
    EXPECT_LT(at(L"scn_main"), at(L"scn_c"));
}

TEST_F(SceneStateEdits, ChannelScenesStayVisibleWhateverIsAsked)
{
    Load();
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

    ASSERT_TRUE(Succeeds(session_.SetSceneHidden(L"Scene", true)));
    EXPECT_TRUE(Find(State().scenes, L"scn_main")->is_hidden);
}

TEST_F(SceneStateEdits, TheReducedLevelKeepsOneVisibleUserSceneInTheList)
{
    AddScene(L"scn_b", L"B", 1).normal_panel_visible = false;
    AddScene(L"scn_bg", L"Background", 2).normal_background = true;
    snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
    Load();
    EXPECT_TRUE(FailsWith(session_.SetSceneNormalPanelVisible(L"scn_main", false), CoreErrorCode::InvalidState,
                          L"normal.scenes.visible.required"));
    EXPECT_TRUE(Unchanged());

    ASSERT_TRUE(Succeeds(session_.SetSceneNormalPanelVisible(L"scn_b", true)));
    ASSERT_TRUE(Succeeds(session_.SetSceneNormalPanelVisible(L"scn_main", false)));
    EXPECT_FALSE(Find(State().scenes, L"scn_main")->normal_panel_visible);
}

TEST_F(SceneStateEdits, TheProLevelMayHideItsLastUserSceneFromTheList)
{
    Load();
    ASSERT_TRUE(Succeeds(session_.SetSceneNormalPanelVisible(L"scn_main", false)));
    EXPECT_FALSE(Find(State().scenes, L"scn_main")->normal_panel_visible);
}

TEST_F(SceneStateEdits, TransitionsAreTrimmedCheckedAndGetTheSpotlightDefaults)
{
    AddTransition(L"trn_wipe");
    AddTransition(L"trn_old", false);
    Find(snapshot_.scenes, L"scn_main")->transition_id = L"trn_fade";
    Load();

    ASSERT_TRUE(Succeeds(session_.SetSceneTransition(L"Scene", std::wstring(L"   "), 1500u,
                                                     std::wstring(L"\ttrn_wipe\n"), std::nullopt, 0u, 0u)));
    const SceneRecord scene = *Find(State().scenes, L"scn_main");
    EXPECT_EQ(scene.transition_id, L"");
    EXPECT_EQ(scene.transition_duration_ms, 1500u);
    EXPECT_EQ(scene.content_transition, L"trn_wipe");
    EXPECT_EQ(scene.spotlight_transition_duration_ms, 300u);
    EXPECT_EQ(scene.content_transition_duration_ms, 0u);

    session_.RestoreSnapshot(snapshot_);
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
    SceneRecord scene = *Find(snapshot_.scenes, L"scn_main");
    const DomainSnapshot snapshot = State();
    EXPECT_TRUE(FailsWith(UpdateSceneTransitions(snapshot, scene, std::wstring(L"trn_fade"), 5u,
                                                 std::wstring(L"trn_missing"), std::wstring(L"trn_fade"), 7u, 9u),
                          CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(scene.transition_id, L"trn_fade");
    EXPECT_EQ(scene.content_transition, L"");
    EXPECT_EQ(scene.spotlight_transition, L"");
    EXPECT_EQ(scene.transition_duration_ms, kDefaultSceneTransitionDurationMs);
}

} // namespace
} // namespace Orvex::Native::Core
