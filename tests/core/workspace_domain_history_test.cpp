#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/domain/SourceSettingAccess.h"

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr std::uint32_t kImage = 1;
constexpr std::uint32_t kAudioInput = 6;

class DomainHistory : public Testing::SessionTest
{
protected:
    // The loaded snapshot with the main scene renamed.
    DomainSnapshot Named(const std::wstring& name) const
    {
        DomainSnapshot snapshot = snapshot_;
        Find(snapshot.scenes, L"scn_main")->name = name;
        return snapshot;
    }

    std::wstring MainSceneName() const { return Find(State().scenes, L"scn_main")->name; }

    static void ClearSpotlight(DomainSnapshot& snapshot)
    {
        for (SourceDefinitionRecord& source : snapshot.source_definitions)
        {
            std::erase_if(source.settings, [](const SourceSettingRecord& setting)
                          { return setting.key == L"behavior.spotlight"; });
        }
    }

    static bool Spotlighted(const DomainSnapshot& snapshot, std::wstring_view sourceId)
    {
        return SourceSettingBoolean(Find(snapshot.source_definitions, sourceId)->settings, L"behavior.spotlight", false);
    }
};

TEST_F(DomainHistory, TheHistoryKeepsTheLast256Steps)
{
    LoadValid();
    for (int step = 0; step <= 256; ++step)
    {
        session_.RecordDomainMutation(Named(L"S" + std::to_wstring(step)));
    }
    for (int step = 256; step >= 1; --step)
    {
        ASSERT_TRUE(Succeeds(session_.UndoDomainMutation())) << step;
        EXPECT_EQ(MainSceneName(), L"S" + std::to_wstring(step));
    }
    const CoreResult exhausted = session_.UndoDomainMutation();
    EXPECT_TRUE(FailsWith(exhausted, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    EXPECT_EQ(MainSceneName(), L"S1");
}

TEST_F(DomainHistory, UndoAndRedoMoveBetweenTheStacksAndARecordingForgetsRedo)
{
    LoadValid();
    EXPECT_TRUE(FailsWith(session_.RedoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
    session_.RecordDomainMutation(Named(L"Before"));
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_EQ(MainSceneName(), L"Before");
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    session_.RecordDomainMutation(Named(L"Other"));
    EXPECT_TRUE(FailsWith(session_.RedoDomainMutation(), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));

    // A rolled back recording is gone, the working state stays, and redo is forgotten.
    session_.RecordDomainMutation(Named(L"Rolled back"));
    ASSERT_TRUE(Succeeds(session_.RollbackRecordedDomainMutation(State())));
    EXPECT_EQ(MainSceneName(), L"Before");
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    EXPECT_EQ(MainSceneName(), L"Other");
    // With nothing recorded there is nothing to roll back, and redo stays.
    EXPECT_TRUE(FailsWith(session_.RollbackRecordedDomainMutation(Named(L"Elsewhere")), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_EQ(MainSceneName(), L"Other");
    EXPECT_TRUE(Succeeds(session_.RedoDomainMutation()));
}

TEST_F(DomainHistory, AFailingStepStaysTakenAndReportsTheBrokenRule)
{
    LoadValid();
    DomainSnapshot broken = snapshot_;
    broken.collections.front().preview_scene_id = L"scn_gone";
    session_.RecordDomainMutation(broken);
    EXPECT_TRUE(session_.UndoDomainMutation().Failed());
    EXPECT_EQ(State().collections.front().preview_scene_id, L"scn_gone");
    EXPECT_TRUE(Succeeds(session_.RedoDomainMutation()));
}

TEST_F(DomainHistory, TheSpotlightFollowsAStepOnlyWhileTheSceneSelectionStays)
{
    AddSource(L"src_light", kImage);
    AddSource(L"src_mic", kAudioInput);
    AddItem(L"itm_light", L"src_light");
    AddItem(L"itm_mic", L"src_mic");
    for (const wchar_t* id : {L"src_light", L"src_mic"})
    {
        SetSourceSettingBoolean(Find(snapshot_.source_definitions, id)->settings, L"behavior.spotlight", true);
    }
    AddScene(L"scn_b", L"B", 1);
    LoadValid();

    // The recorded copy loses its spotlight; the working one keeps it.
    session_.RecordDomainMutation(snapshot_);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    DomainSnapshot state = State();
    EXPECT_TRUE(Spotlighted(state, L"src_light"));
    EXPECT_FALSE(Spotlighted(state, L"src_mic"));
    // The snapshot that went to the redo stack carries none.
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_TRUE(Spotlighted(State(), L"src_light"));

    // Another program scene: nothing is carried.
    DomainSnapshot otherProgram = snapshot_;
    ClearSpotlight(otherProgram);
    otherProgram.collections.front().program_scene_id = L"scn_b";
    session_.RecordDomainMutation(otherProgram);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    state = State();
    EXPECT_FALSE(Spotlighted(state, L"src_light"));
    ASSERT_TRUE(Succeeds(session_.RedoDomainMutation()));
    EXPECT_FALSE(Spotlighted(State(), L"src_light"));
}

TEST_F(DomainHistory, MeasuredVideoSizesAreNeverUndone)
{
    AddSource(L"src_video", 0);
    AddItem(L"itm_video", L"src_video");
    LoadValid();
    bool changed = true;
    ASSERT_TRUE(Succeeds(session_.ReconcileSourceVideoDimensions({L"src_missing", 0, 0, 640, 360}, changed)));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(Unchanged());

    session_.RecordDomainMutation(Named(L"Older"));
    const SourceGroups::SourceVideoDimensionsChange change{L"src_video", 1920, 1080, 1280, 720};
    ASSERT_TRUE(Succeeds(session_.ReconcileSourceVideoDimensions(change, changed)));
    ASSERT_TRUE(changed);
    const DomainSnapshot measured = State();
    session_.RebaseSourceVideoDimensionHistory(change);
    ASSERT_TRUE(Succeeds(session_.UndoDomainMutation()));
    const DomainSnapshot undone = State();
    EXPECT_EQ(Find(undone.scenes, L"scn_main")->name, L"Older");
    EXPECT_EQ(Find(undone.source_definitions, L"src_video")->settings,
              Find(measured.source_definitions, L"src_video")->settings);
    EXPECT_EQ(undone.scene_item_layout_states, measured.scene_item_layout_states);
}

} // namespace
} // namespace Orvex::Native::Core
