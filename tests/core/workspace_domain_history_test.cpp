#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

class DomainHistory : public Testing::SessionTest
{
protected:
    // The minimal workspace with its scene renamed: one distinguishable state per name.
    DomainSnapshot Named(const std::wstring& name) const
    {
        DomainSnapshot state = Testing::MinimalValidWorkspace();
        state.scenes.front().name = name;
        return state;
    }

    static std::wstring SceneName(const DomainSnapshot& state) { return state.scenes.front().name; }

    static bool IsSpotlighted(const DomainSnapshot& state, std::wstring_view sourceId)
    {
        const SourceDefinitionRecord* source = FindSourceDefinition(state, sourceId);
        const SourceSettingRecord* mark =
            source == nullptr ? nullptr : FindSourceSetting(source->settings, L"behavior.spotlight");
        return mark != nullptr && mark->value.Equals(SettingValue::Boolean(true));
    }

    static void Spotlight(DomainSnapshot& state, std::wstring_view sourceId)
    {
        for (SourceDefinitionRecord& source : state.source_definitions)
        {
            if (source.id == sourceId)
            {
                source.settings.push_back({L"behavior.spotlight", SettingValue::Boolean(true)});
            }
        }
    }

    // A second visible scene that preview or program can name.
    static void AddSecondScene(DomainSnapshot& state)
    {
        SceneRecord scene = state.scenes.front();
        scene.id = L"scn_two";
        scene.name = L"Two";
        scene.display_order = 3;
        state.scenes.push_back(scene);
    }
};

TEST_F(DomainHistory, AtMost256StepsAreKept)
{
    for (int i = 0; i <= 256; ++i)
    {
        session_.RecordDomainMutation(Named(L"Edit " + std::to_wstring(i)));
    }
    session_.RestoreSnapshot(Named(L"Now"));
    for (int i = 256; i >= 1; --i)
    {
        ASSERT_TRUE(Succeeds(session_.UndoDomainMutation())) << i;
        EXPECT_EQ(SceneName(State()), L"Edit " + std::to_wstring(i));
    }
    EXPECT_TRUE(FailsWith(session_.UndoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(SceneName(State()), L"Edit 1");
}

TEST_F(DomainHistory, UndoAndRedoWalkTheStepsAndANewRecordingForgetsRedo)
{
    session_.RecordDomainMutation(Named(L"Before"));
    session_.RestoreSnapshot(Named(L"After"));
    EXPECT_TRUE(FailsWith(session_.RedoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_EQ(State(), Named(L"Before"));
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_EQ(State(), Named(L"After"));
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));

    session_.RecordDomainMutation(Named(L"Before"));
    EXPECT_TRUE(FailsWith(session_.RedoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
}

TEST_F(DomainHistory, AStepIntoAnInvalidStateStaysTaken)
{
    DomainSnapshot broken = Named(L"Broken");
    broken.collections.front().transition_duration_seed_ms = 0;
    session_.RecordDomainMutation(broken);
    session_.RestoreSnapshot(Named(L"Now"));
    EXPECT_TRUE(FailsWith(session_.UndoDomainMutation(), CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_EQ(State(), broken);
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_EQ(SceneName(State()), L"Now");
}

TEST_F(DomainHistory, RollingBackARecordingDropsItAndTheRedoSteps)
{
    session_.RecordDomainMutation(Named(L"First"));
    session_.RecordDomainMutation(Named(L"Second"));
    session_.RestoreSnapshot(Named(L"Now"));
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    session_.RollbackRecordedDomainMutation();
    EXPECT_TRUE(FailsWith(session_.RedoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.UndoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(SceneName(State()), L"Second");
}

TEST_F(DomainHistory, TheSpotlightCrossesAStepWhileTheSceneSelectionStays)
{
    AddSource(L"src_image", 1);
    AddItem(L"itm_image", L"src_image");
    AddSource(L"src_mic", 6);
    AddItem(L"itm_mic", L"src_mic");
    AddSecondScene(snapshot_);
    // The recorded copy drops its own marks.
    DomainSnapshot before = snapshot_;
    before.scenes.front().name = L"Before";
    Spotlight(before, L"src_image");
    session_.RecordDomainMutation(before);
    DomainSnapshot now = snapshot_;
    Spotlight(now, L"src_image");
    Spotlight(now, L"src_mic");
    session_.RestoreSnapshot(now);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_EQ(SceneName(State()), L"Before");
    EXPECT_TRUE(IsSpotlighted(State(), L"src_image"));
    // Audio sources never carry a spotlight.
    EXPECT_FALSE(IsSpotlighted(State(), L"src_mic"));
    // The state left for redo kept none.
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_TRUE(IsSpotlighted(State(), L"src_image"));
    EXPECT_FALSE(IsSpotlighted(State(), L"src_mic"));
}

TEST_F(DomainHistory, AnotherProgramSceneDropsTheSpotlight)
{
    AddSource(L"src_image", 1);
    AddItem(L"itm_image", L"src_image");
    AddSecondScene(snapshot_);
    DomainSnapshot before = snapshot_;
    before.collections.front().program_scene_id = L"scn_two";
    // Recording drops the marks of the recorded copy.
    Spotlight(before, L"src_image");
    session_.RecordDomainMutation(before);
    DomainSnapshot now = snapshot_;
    Spotlight(now, L"src_image");
    session_.RestoreSnapshot(now);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_FALSE(IsSpotlighted(State(), L"src_image"));
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_FALSE(IsSpotlighted(State(), L"src_image"));
}

TEST_F(DomainHistory, MeasuredVideoSizesAreNeverUndone)
{
    AddSource(L"src_image", 1);
    AddItem(L"itm_image", L"src_image");
    Load();
    session_.RecordDomainMutation(Named(L"Older"));
    const SourceGroups::SourceVideoDimensionsChange change{L"src_image", 100, 100, 640, 480};
    bool changed = false;
    ASSERT_TRUE(Succeeds(session_.ReconcileSourceVideoDimensions(change, changed)));
    EXPECT_TRUE(changed);
    const SourceDefinitionRecord measured = *FindSourceDefinition(State(), L"src_image");
    session_.RebaseSourceVideoDimensionHistory(change);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    // The older step never had the source; the rebase leaves such steps alone.
    EXPECT_EQ(FindSourceDefinition(State(), L"src_image"), nullptr);
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_EQ(*FindSourceDefinition(State(), L"src_image"), measured);

    // A step that holds the source gets the measured size too.
    session_.RecordDomainMutation(snapshot_);
    session_.RebaseSourceVideoDimensionHistory(change);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_EQ(FindSourceDefinition(State(), L"src_image")->settings, measured.settings);
}

TEST_F(DomainHistory, AMeasuredSizeThatChangesNothingIsNotChecked)
{
    AddSource(L"src_image", 1);
    snapshot_.collections.front().transition_duration_seed_ms = 0;
    Load();
    bool changed = true;
    ASSERT_TRUE(Succeeds(session_.ReconcileSourceVideoDimensions({L"src_image", 100, 100, 0, 0}, changed)));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(Unchanged());
    // A real change on a broken state fails and is put back.
    EXPECT_TRUE(FailsWith(session_.ReconcileSourceVideoDimensions({L"src_image", 100, 100, 640, 480}, changed),
                          CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(DomainHistory, ChangingTheSceneSelectionClearsEverySpotlight)
{
    AddSource(L"src_image", 1);
    AddSecondScene(snapshot_);
    Spotlight(snapshot_, L"src_image");
    Load();
    EXPECT_FALSE(session_.ResetSourceSpotlightAfterSceneSelection(snapshot_));
    EXPECT_TRUE(Unchanged());
    DomainSnapshot previous = snapshot_;
    previous.collections.front().preview_scene_id = L"scn_two";
    EXPECT_TRUE(session_.ResetSourceSpotlightAfterSceneSelection(previous));
    EXPECT_FALSE(IsSpotlighted(State(), L"src_image"));
    EXPECT_FALSE(session_.ResetSourceSpotlightAfterSceneSelection(previous));
}

TEST_F(DomainHistory, TransformSyncKeepsOneSpotlightPerScene)
{
    AddSource(L"src_first", 1).created_order = 1;
    AddSource(L"src_second", 1).created_order = 2;
    AddItem(L"itm_first", L"src_first");
    AddItem(L"itm_second", L"src_second", L"scn_main", 1);
    Spotlight(snapshot_, L"src_first");
    Spotlight(snapshot_, L"src_second");
    Load();
    ASSERT_TRUE(Succeeds(session_.SynchronizeSceneTransformState()));
    EXPECT_TRUE(IsSpotlighted(State(), L"src_first"));
    EXPECT_FALSE(IsSpotlighted(State(), L"src_second"));
}

} // namespace
} // namespace Orvex::Native::Core
