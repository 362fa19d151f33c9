/*
 * Drives the session's replay configuration, replay switch and recording mark calls against a
 * seeded core. After a save the tests read the result from several sides: the SQL tables, the
 * active collection in the domain state and the undo depth. A configuration save is one unit, so a
 * refused or failing one must leave what was there before. SetUp opens the core, so the test of
 * the closed state has to close it first.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/settings/ReplayInputSettings.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr wchar_t kChanged[] = L"native.4ba1667e55570a4f";

class ReplayConfigurationTest : public CoreSessionTest
{
protected:
    void SetUp() override { OpenSeeded(); }

    // Returns a copy because the pointer refers into the local snapshot, which ends with the call.
    // With no active collection the result is a default record instead of a null dereference.
    CollectionRecord Active() const
    {
        const DomainSnapshot state = core_->DomainState();
        const CollectionRecord* active = FindActiveCollection(state);
        return active != nullptr ? *active : CollectionRecord{};
    }

    // The collection's switches with new values, as the replay settings view sends them.
    CollectionRecord Switched(bool instant, const wchar_t* folder, std::int64_t seconds) const
    {
        CollectionRecord collection = Active();
        collection.instant_replay_enabled = instant;
        collection.instant_replay_output_folder = folder;
        collection.instant_replay_maximum_seconds = seconds;
        return collection;
    }

    std::string StoredSwitches() const
    {
        // One joined string lets a single comparison cover the three columns. The id is fixed, so
        // a test that sends another collection still checks that col_main stayed the same.
        return Value("SELECT instant_replay_enabled || '|' || instant_replay_output_folder || '|' || "
                     "instant_replay_maximum_seconds FROM core_collections WHERE id = 'col_main';");
    }

    std::vector<std::string> StoredRows() const
    {
        // The persistence session keeps its own format row beside the caller's rows.
        return Rows("SELECT key, text_value FROM core_replay_settings WHERE collection_id = 'col_main' AND key <> "
                    "'replay.configuration.version' ORDER BY key;");
    }

    // The slot list and the scene rows come from the same vector, so they agree by construction.
    // Inputs in slots 1 and 2 give three rows: the list [1,2] and a scene row for each slot.
    static std::vector<PersistedSettingRow> InputRows(const std::vector<ReplayInputSetting>& inputs)
    {
        std::vector<PersistedSettingRow> rows = {
            {kReplayInputSlotsSetting, SettingValue::Text(EncodeReplayInputSlots(inputs))}};
        for (const ReplayInputSetting& input : inputs)
        {
            // The slot number becomes a letter in the key, 1 giving replay.input.a.sceneId and 2
            // giving replay.input.b.sceneId.
            rows.push_back({ReplayInputSettingKey(input.slot, L"sceneId"), SettingValue::Text(input.sceneId)});
        }
        return rows;
    }

    // Holds definitions without events, which a configuration save accepts. The rollback test adds
    // an event to this same row to make the save fail.
    PersistedReplayCatalogRow Catalog(const wchar_t* collectionId) const
    {
        PersistedReplayCatalogRow row;
        row.collectionId = collectionId;
        row.sessionKey = (root_.Path() / "replay-session").wstring();
        row.bufferId = L"buffer-1";
        row.tags = {{L"tag-1", L"Goal", 1}};
        row.eventLists = {{L"list-1", 1, L"Bank One", L"One", true}};
        return row;
    }
};

TEST_F(ReplayConfigurationTest, AConfigurationOfAnotherCollectionChangesNothing)
{
    CollectionRecord inactive = Switched(true, L"/clips", 30);
    inactive.id = L"col_other";
    const PersistedReplayCatalogRow foreign = Catalog(L"col_other");
    const struct
    {
        const char* name;
        CollectionRecord collection;
        const PersistedReplayCatalogRow* catalog;
    } cases[] = {
        {"collection not active", inactive, nullptr},
        {"catalog of another collection", Switched(true, L"/clips", 30), &foreign},
    };
    const std::string before = StoredSwitches();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(core_->SaveReplayConfiguration(c.collection, InputRows(DefaultReplayInputs()), c.catalog),
                              CoreErrorCode::InvalidArgument, kChanged));
        EXPECT_EQ(StoredSwitches(), before);
        EXPECT_TRUE(StoredRows().empty());
        EXPECT_FALSE(Active().instant_replay_enabled);
        // Opening leaves no undo step, so a depth of 0 here means the refused save added none.
        EXPECT_EQ(UndoDepth(), 0);
    }
}

TEST_F(ReplayConfigurationTest, SwitchesRowsAndDefinitionsAreSavedTogetherAndOnlyTheSwitchesAreUndone)
{
    std::vector<ReplayInputSetting> inputs = {{1, L"scn_main", L"", L""}, {2, L"scn_replay_a", L"", L""}};
    const PersistedReplayCatalogRow catalog = Catalog(L"col_main");
    ASSERT_TRUE(
        Succeeds(core_->SaveReplayConfiguration(Switched(true, L"  /clips  ", 45), InputRows(inputs), &catalog)));
    // The spaces around the folder are gone in the stored value, while the 45 seconds arrive
    // unchanged.
    EXPECT_EQ(StoredSwitches(), "1|/clips|45");
    // The slot list sorts last because '.' comes before 's' where "replay.input." and
    // "replay.inputs" part.
    EXPECT_THAT(StoredRows(), testing::ElementsAre("replay.input.a.sceneId|scn_main",
                                                   "replay.input.b.sceneId|scn_replay_a", "replay.inputs.slots|[1,2]"));
    EXPECT_TRUE(Active().instant_replay_enabled);
    EXPECT_THAT(Rows("SELECT event_list_id FROM core_replay_catalog_event_lists;"), testing::ElementsAre("list-1"));

    // A row left out of the next save goes; no catalog means no catalog write.
    inputs.pop_back();
    ASSERT_TRUE(Succeeds(core_->SaveReplayConfiguration(Switched(true, L"/clips", 60), InputRows(inputs), nullptr)));
    EXPECT_THAT(StoredRows(), testing::ElementsAre("replay.input.a.sceneId|scn_main", "replay.inputs.slots|[1]"));
    // Read through the session this time: the two rows are slot 1's scene and the slot list, so
    // the format row that StoredRows filters out is not handed to the caller.
    std::vector<PersistedSettingRow> rows;
    ASSERT_TRUE(Succeeds(core_->GetReplaySettings(L"col_main", rows)));
    EXPECT_EQ(rows.size(), 2u);

    // The two saves made two steps. The first undo takes 60 seconds back to 45, the second returns
    // to the seeded switches, stored as "0||15" with an empty folder.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Active().instant_replay_maximum_seconds, 45);
    EXPECT_EQ(StoredSwitches(), "1|/clips|45");
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_FALSE(Active().instant_replay_enabled);
    EXPECT_EQ(StoredSwitches(), "0||15");
    // After both undos the rows are still those of the second save and slot 2 is not brought back:
    // undo restores the collection record, not the replay settings.
    EXPECT_THAT(StoredRows(), testing::ElementsAre("replay.input.a.sceneId|scn_main", "replay.inputs.slots|[1]"));
}

TEST_F(ReplayConfigurationTest, AFailingStepRollsBackTheCollectionRowAndTheSettingRows)
{
    ASSERT_TRUE(Succeeds(
        core_->SaveReplayConfiguration(Switched(true, L"/first", 20), InputRows(DefaultReplayInputs()), nullptr)));
    const std::string switches = StoredSwitches();
    const std::vector<std::string> rows = StoredRows();
    const int depth = UndoDepth();

    PersistedReplayCatalogRow withEvent = Catalog(L"col_main");
    PersistedReplayCatalogEventRow event;
    event.eventId = L"e1";
    // Catalog defines list-1, so an unknown list is not what makes this save fail.
    event.eventListId = L"list-1";
    event.number = 1;
    event.name = L"Goal";
    withEvent.events.push_back(event);
    const std::vector<ReplayInputSetting> fewer = {{3, L"scn_main", L"", L""}};
    const struct
    {
        const char* name;
        std::vector<PersistedSettingRow> rows;
        const PersistedReplayCatalogRow* catalog;
    } cases[] = {
        {"catalog row with an event", InputRows(fewer), &withEvent},
        {"no setting rows", {}, nullptr},
        {"a row without key", {{L"", SettingValue::Text(L"x")}}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Switch, folder and seconds all differ from the first save, so a collection row written
        // before the failing step and left in place would show.
        EXPECT_TRUE(core_->SaveReplayConfiguration(Switched(false, L"/second", 90), c.rows, c.catalog).Failed());
        EXPECT_EQ(StoredSwitches(), switches);
        EXPECT_EQ(StoredRows(), rows);
        EXPECT_EQ(Active().instant_replay_output_folder, L"/first");
        EXPECT_EQ(UndoDepth(), depth);
    }
}

TEST_F(ReplayConfigurationTest, TheSwitchesAloneAreAnUndoableEditWithinTheirLimits)
{
    // The accepted range is 1 to 600 with both ends included; 0 and 601 sit just outside.
    const struct
    {
        std::int64_t seconds;
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {600, true}, {601, false}, {-1, false}};
    // The order matters for the checks below. After 1 and 600 are accepted, 601 and -1 are
    // refused, so the stored 600 also shows that refused values do not overwrite it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const CoreResult result = core_->UpdateActiveCollectionReplaySettings(false, true, L"/clips", c.seconds);
        EXPECT_EQ(result.Succeeded(), c.accepted);
        if (!c.accepted)
        {
            EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        }
    }
    EXPECT_EQ(StoredSwitches(), "1|/clips|600");
    // 10 seconds is within range, so the refusal comes from the folder of 32768 characters.
    EXPECT_TRUE(FailsWith(core_->UpdateActiveCollectionReplaySettings(false, true, std::wstring(32768, L'f'), 10),
                          CoreErrorCode::InvalidArgument, L"native.67fe825730747e5c"));
    EXPECT_EQ(Active().instant_replay_maximum_seconds, 600);
    // One undo goes from 600 straight to 1, so the three refused calls after the 600 left no step
    // of their own.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Active().instant_replay_maximum_seconds, 1);
    EXPECT_EQ(StoredSwitches(), "1|/clips|1");
}

TEST_F(ReplayConfigurationTest, RecordingMarksPassThroughOnceOpen)
{
    PersistedOutputMarkArtifactRow artifact;
    artifact.artifactId = L"art-1";
    artifact.collectionId = L"col_main";
    artifact.layoutId = L"lay_main";
    artifact.layoutName = L"HD";
    artifact.profileId = L"prof";
    artifact.profileName = L"Recording";
    artifact.mediaPath = (root_.Path() / "a.mp4").wstring();
    artifact.startedUnixMs = 1000;
    ASSERT_TRUE(Succeeds(core_->SaveOutputMarkArtifact(artifact)));
    artifact.artifactId = L"art-2";
    artifact.layoutId = L"lay_other";
    artifact.startedUnixMs = 2000;
    ASSERT_TRUE(Succeeds(core_->SaveOutputMarkArtifact(artifact)));

    std::vector<PersistedOutputMarkArtifactRow> all;
    // With an empty collection id the list still holds the marks of col_main, and the later start
    // comes first: 2000 before 1000.
    ASSERT_TRUE(Succeeds(core_->GetOutputMarkArtifacts(L"", all)));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].artifactId, L"art-2");
    ASSERT_TRUE(Succeeds(core_->DeleteOutputMarkArtifact(L"art-2")));
    ASSERT_TRUE(Succeeds(core_->GetOutputMarkArtifacts(L"", all)));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].artifactId, L"art-1");
}

TEST_F(ReplayConfigurationTest, BeforeOpeningEveryOperationIsRefused)
{
    ASSERT_TRUE(Succeeds(core_->Close()));
    std::vector<PersistedSettingRow> rows;
    PersistedReplayCatalogRow catalog;
    bool found = false;
    std::vector<PersistedReplayCatalogSessionRow> sessions;
    std::vector<PersistedOutputMarkArtifactRow> artifacts;
    const std::wstring generic = Generic(CoreErrorCode::NotOpen);
    // The calls run while this array is being filled, in the order written, so the loop below
    // compares results that already exist. Deleting a mark and saving the configuration answer
    // with texts of their own.
    const struct
    {
        const char* name;
        CoreResult result;
        std::wstring text;
    } cases[] = {
        {"replay settings", core_->GetReplaySettings(L"col_main", rows), generic},
        {"replay catalog", core_->GetReplayCatalog(L"col_main", L"/s", catalog, found), generic},
        {"replay sessions", core_->ListReplayCatalogSessions(L"col_main", sessions), generic},
        {"catalog store", core_->SaveReplayCatalog(catalog), generic},
        {"catalog definitions", core_->SaveReplayCatalogDefinitions(catalog), generic},
        {"marks load", core_->GetOutputMarkArtifacts(L"", artifacts), generic},
        {"marks delete", core_->DeleteOutputMarkArtifact(L"art-1"), L"native.b474d3e54443f8bc"},
        {"marks store", core_->SaveOutputMarkArtifact(PersistedOutputMarkArtifactRow{}), generic},
        {"configuration", core_->SaveReplayConfiguration(CollectionRecord{}, {}, nullptr), L"native.3e037a625e415d6b"},
        {"switches", core_->UpdateActiveCollectionReplaySettings(false, false, L"", 10), generic},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(c.result, CoreErrorCode::NotOpen, c.text)) << c.name;
    }
}

} // namespace
} // namespace Orvex::Native::Core
