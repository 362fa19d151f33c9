/*
 * Checks saving Replay settings against a seeded core session: what SaveReplaySettings refuses,
 * with which code and message, and what CopyReplaySettings gives back afterwards. The fixture
 * first stores a valid state and keeps it in current_; a test copies that state, changes a few
 * fields, saves and compares. Order matters within a test, because what is already stored decides
 * whether an input number or a change during a recording is accepted. The last test needs no
 * session and turns a settings state straight into a session snapshot.
 */
#include "runtime/session/ApplicationSessionReplaySettings.h"

#include "tests/core/core_session_fixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

namespace Orvex::Native::Runtime
{
namespace
{

// Converts unit by unit, which is right for the ASCII messages printed on a failure; a character
// that does not fit in one char would be cut down.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Gives a test settings that one save has already accepted, so a later refusal can be put down to
// the change the test itself makes. core_ and root_ are inherited.
class ReplaySettingsSave : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        ASSERT_EQ(CopyReplaySettings(core_.get(), current_).code, RuntimeCode::Success);
        main_ = root_.Path() / "replay";
        std::filesystem::create_directories(main_);
        current_.recording_folder = main_.wstring();
        current_.instant_replay_output_folder = (root_.Path() / "instant").wstring();
        ASSERT_EQ(Save(current_).code, RuntimeCode::Success);
        // Read again after the save, so that current_ holds the values as the store returns them.
        // Comparing Stored() with current_ would otherwise also show whatever the save had
        // rewritten.
        ASSERT_EQ(CopyReplaySettings(core_.get(), current_).code, RuntimeCode::Success);
    }

    // With the buffer state left out, a default one is passed, under which recording and storage
    // changes go through, as SetUp itself needs.
    RuntimeResult Save(const ReplaySettingsState& state, ReplayRunningBufferState buffer = {})
    {
        return SaveReplaySettings(core_.get(), state, buffer);
    }

    // Uses EXPECT because a gtest ASSERT returns without a value and cannot stand in a function
    // that returns one. After a failed read the test goes on with whatever the state holds.
    ReplaySettingsState Stored()
    {
        ReplaySettingsState stored;
        EXPECT_EQ(CopyReplaySettings(core_.get(), stored).code, RuntimeCode::Success);
        return stored;
    }

    // Last state known to be stored by SetUp; tests copy it instead of changing it, and save it
    // again to undo an accepted change.
    ReplaySettingsState current_;
    // Main recording folder. It exists on disk before the first save, and storage folders are
    // judged by where they lie relative to it.
    std::filesystem::path main_;
};

TEST_F(ReplaySettingsSave, EveryValueOutsideItsRangeIsRefusedAndNothingIsStored)
{
    using Change = std::function<void(ReplaySettingsState&)>;
    struct Case
    {
        const char* name;
        Change change;
        std::wstring message; // empty: accepted
    };
    const std::wstring resolution = L"Replay recording resolution is not supported.";
    const std::wstring rate = L"Replay recording frame rate is not supported.";
    const std::wstring buffer = L"Replay recording buffer must be between 1 and 30 seconds.";
    const std::wstring digits = L"Replay event ID digits are outside the supported range.";
    const std::wstring volume = L"Replay music volume must be between 0 and 100 percent.";
    // Limits are tried from both sides. 240000/1000 is exactly 240 and passes while 240001/1000 is
    // 240.001 and fails, so whole-number division, which gives 240 for both, would not do as a
    // check. Height 4322 is even and width 1279 lies within the range, so one tests the upper
    // limit and the other the parity alone. NaN has its own case because it compares false with
    // both 0 and 100 and would slip through a plain test for values below or above the range.
    const Case cases[] = {
        {"320 x 180", [](ReplaySettingsState& s) { s.width = 320, s.height = 180; }, L""},
        {"7680 x 4320", [](ReplaySettingsState& s) { s.width = 7680, s.height = 4320; }, L""},
        {"width 319", [](ReplaySettingsState& s) { s.width = 319; }, resolution},
        {"width 7681", [](ReplaySettingsState& s) { s.width = 7681; }, resolution},
        {"height 4322", [](ReplaySettingsState& s) { s.height = 4322; }, resolution},
        {"odd width", [](ReplaySettingsState& s) { s.width = 1279; }, resolution},
        {"240000/1000", [](ReplaySettingsState& s) { s.fps_numerator = 240000, s.fps_denominator = 1000; }, L""},
        {"240001/1000", [](ReplaySettingsState& s) { s.fps_numerator = 240001, s.fps_denominator = 1000; }, rate},
        {"241/1", [](ReplaySettingsState& s) { s.fps_numerator = 241, s.fps_denominator = 1; }, rate},
        {"denominator 1002", [](ReplaySettingsState& s) { s.fps_denominator = 1002; }, rate},
        {"quality 3", [](ReplaySettingsState& s) { s.quality = 3; }, L"Replay recording quality is not supported."},
        {"buffer 0", [](ReplaySettingsState& s) { s.buffer_seconds = 0; }, buffer},
        {"buffer 31", [](ReplaySettingsState& s) { s.buffer_seconds = 31; }, buffer},
        {"post-roll 61", [](ReplaySettingsState& s) { s.post_roll_seconds = 61; },
         L"Replay pre-roll and post-roll must be between 0 and 60 seconds."},
        {"negative reserve", [](ReplaySettingsState& s) { s.low_disk_reserve_bytes = -1; },
         L"Replay low disk reserve is outside the supported range."},
        {"digits 2", [](ReplaySettingsState& s) { s.event_id_digits = 2; }, digits},
        {"digits 5", [](ReplaySettingsState& s) { s.event_id_digits = 5; }, digits},
        {"digits 3", [](ReplaySettingsState& s) { s.event_id_digits = 3; }, L""},
        {"quick B 31", [](ReplaySettingsState& s) { s.quick_b_seconds = 31; },
         L"Replay quick mark duration is outside the supported range."},
        {"volume NaN", [](ReplaySettingsState& s) { s.music_volume_percent = std::nan(""); }, volume},
        {"volume infinite",
         [](ReplaySettingsState& s) { s.music_volume_percent = std::numeric_limits<double>::infinity(); }, volume},
        {"volume -0.1", [](ReplaySettingsState& s) { s.music_volume_percent = -0.1; }, volume},
        {"volume 100.1", [](ReplaySettingsState& s) { s.music_volume_percent = 100.1; }, volume},
        {"volume 0", [](ReplaySettingsState& s) { s.music_volume_percent = 0; }, L""},
        {"instant replay of 601 s", [](ReplaySettingsState& s) { s.instant_replay_maximum_seconds = 601; },
         L"Instant Replay maximum duration must be between 1 and 600 seconds."},
        {"a long music path", [](ReplaySettingsState& s) { s.music_file_path = std::wstring(32'768, L'm'); },
         L"Replay settings folder is too long."},
        {"instant replay into a relative folder",
         [](ReplaySettingsState& s)
         {
             // Switched on together with the bad folder, so the path is tested while the feature
             // is in use. A relative path is refused, not resolved against the working directory.
             s.instant_replay_enabled = true;
             s.instant_replay_output_folder = L"clips";
         },
         L"Instant Replay output folder is unavailable."},
        {"an unknown scene", [](ReplaySettingsState& s) { s.inputs[0].sceneId = L"scn_gone"; },
         L"Replay input settings reference an unavailable scene."},
        {"an unknown audio source", [](ReplaySettingsState& s) { s.inputs[0].audioSourceId = L"src_gone"; },
         L"Replay input settings reference an unavailable source."},
        {"a bus as input audio", [](ReplaySettingsState& s) { s.inputs[0].audioSourceId = L"AudioBus:3"; }, L""},
        {"picture audio without a picture",
         [](ReplaySettingsState& s) { s.inputs[0].audioSourceId = L"__orvex_replay_visual_source_audio"; },
         L"Replay input audio requires a visual input."},
        {"bad playback audio", [](ReplaySettingsState& s) { s.playback_audio_source = L"Input:0"; },
         L"Replay playback audio selection is not supported."},
        {"the same master bus twice", [](ReplaySettingsState& s) { s.master_audio_secondary_bus = L"AudioBus:0"; },
         L"Replay Master audio channel selection is not supported."},
        {"another collection", [](ReplaySettingsState& s) { s.collection_id = L"col_other"; },
         L"The active collection changed. Reopen Replay settings and try again."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the changes from piling up, so one message can be tied
        // to one field.
        ReplaySettingsState state = current_;
        c.change(state);
        const RuntimeResult result = Save(state);
        EXPECT_EQ(result.message, c.message);
        // The expected code follows from the message: no text means Success, and the refusals in
        // this table share InvalidArgument. A case with another code, such as Conflict, would need
        // its own column.
        EXPECT_EQ(result.code, c.message.empty() ? RuntimeCode::Success : RuntimeCode::InvalidArgument);
        if (!c.message.empty())
        {
            // Read from the store, not from the local state, to show that a refused save leaves
            // the earlier values in place.
            const ReplaySettingsState stored = Stored();
            EXPECT_EQ(stored.width, current_.width);
            EXPECT_EQ(stored.buffer_seconds, current_.buffer_seconds);
            EXPECT_EQ(stored.inputs, current_.inputs);
        }
        // Puts the starting settings back after an accepted case. It is an ASSERT because the
        // remaining cases would mean little if they started from other stored values.
        ASSERT_EQ(Save(current_).code, RuntimeCode::Success);
    }
}

TEST_F(ReplaySettingsSave, TheSavedValuesAreReadBackTrimmed)
{
    ReplaySettingsState state = current_;
    state.width = 1280;
    state.height = 720;
    state.pre_roll_seconds = 7;
    state.file_prefix = L"  Goal ";
    // The scene ID carries a leading space and a trailing tab. The save must still match it to the
    // scene scn_main, since an unknown scene is refused.
    state.inputs[0].sceneId = L" scn_main\t";
    state.inputs[1].audioSourceId = L"AudioBus:2";
    // Drops the inputs after the third while next_slot stays as it was; removing inputs is allowed
    // as long as the next number is not lowered.
    state.inputs.resize(3);
    state.music_volume_percent = 42.5;
    state.show_channel_cards = true;
    ASSERT_EQ(Save(state).code, RuntimeCode::Success);

    const ReplaySettingsState stored = Stored();
    EXPECT_EQ(stored.width, 1280);
    EXPECT_EQ(stored.pre_roll_seconds, 7);
    EXPECT_EQ(stored.file_prefix, L"Goal");
    ASSERT_EQ(stored.inputs.size(), 3u);
    EXPECT_EQ(stored.inputs[0].sceneId, L"scn_main");
    EXPECT_EQ(stored.inputs[1].audioSourceId, L"AudioBus:2");
    EXPECT_EQ(stored.music_volume_percent, 42.5);
    EXPECT_TRUE(stored.show_channel_cards);
    EXPECT_EQ(stored.recording_folder, main_.wstring());

    // The row order is pinned too: the version comes first, the music volume last, and the scene
    // of input 1, keyed by the letter a, two rows after the slot list. Inserting a row between
    // these or at either end breaks this test.
    const std::vector<Core::PersistedSettingRow> rows = BuildReplaySettingRows(stored);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().key, L"replay.configuration.version");
    EXPECT_EQ(rows.front().value.int64Value, 5);
    const auto slots = std::find_if(rows.begin(), rows.end(),
                                    [](const Core::PersistedSettingRow& r) { return r.key == L"replay.inputs.slots"; });
    // Must stop the test on a miss, because the next lines dereference the iterator and step past
    // it.
    ASSERT_NE(slots, rows.end());
    EXPECT_EQ(slots->value.textValue, L"[1,2,3]");
    EXPECT_EQ((slots + 2)->key, L"replay.input.a.sceneId");
    EXPECT_EQ(rows.back().key, L"replay.music.volumePercent");
}

TEST_F(ReplaySettingsSave, ANumberOfARemovedInputIsNeverGivenAgain)
{
    ReplaySettingsState removed = current_;
    removed.inputs.erase(removed.inputs.begin() + 4); // slot 5
    ASSERT_EQ(Save(removed).code, RuntimeCode::Success);

    // current_ still lists slot 5, which the stored settings have given up. The number lies below
    // the stored next_slot of 9, so it counts as used and the save is refused.
    const RuntimeResult again = Save(current_);
    EXPECT_EQ(again.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(again.message, L"Replay inputs could not be changed. Check the input list and try again.");
    ReplaySettingsState lowered = removed;
    // Isolates the lowered counter. After the removal the slots are 1, 2, 3, 4, 6, 7 and 8;
    // cutting to six leaves 7 as the highest, which fits below 8. What remains wrong is next_slot
    // going from 9 back to 8.
    lowered.next_slot = 8;
    lowered.inputs.resize(6);
    EXPECT_EQ(Save(lowered).code, RuntimeCode::InvalidArgument);

    ReplaySettingsState added = removed;
    // A new input takes the stored next_slot, here 9, and the counter moves on to 10 in the same
    // save.
    added.inputs.push_back(Core::ReplayInputSetting{9, L"", L"", L""});
    added.next_slot = 10;
    EXPECT_EQ(Save(added).code, RuntimeCode::Success);
}

TEST_F(ReplaySettingsSave, StorageFoldersLieOutsideTheMainFolderAndOneAnother)
{
    const std::filesystem::path disk = root_.Path() / "disk";
    // These folders have to exist, or the cases would be refused as not available before their
    // position could matter. The folder "none" is left out on purpose for that very message.
    std::filesystem::create_directories(disk / "inner");
    std::filesystem::create_directories(main_ / "inside");
    struct Case
    {
        const char* name;
        std::wstring first;
        std::wstring second;
        std::wstring message;
        // Read for accepted cases only. It differs from first when the main folder is given as
        // storage: that is accepted but stored as an empty path.
        std::wstring storedFirst;
    };
    // Two inputs may share a folder, even when one spells it with a trailing dot, but one folder
    // may not lie inside another. The paths are therefore compared as locations, not as text.
    const Case cases[] = {
        {"the main folder itself is cleared", main_.wstring(), L"", L"", L""},
        {"two inputs on one disk", disk.wstring(), (disk / ".").wstring(), L"", disk.wstring()},
        {"inside the main folder", (main_ / "inside").wstring(), L"",
         L"Additional Replay storage must be outside the main Replay recording folder.", L""},
        {"nested storage", disk.wstring(), (disk / "inner").wstring(),
         L"Additional Replay storage locations cannot contain one another.", L""},
        {"a missing folder", (root_.Path() / "none").wstring(), L"",
         L"A Replay input storage location is not available.", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplaySettingsState state = current_;
        state.inputs[0].storageFolder = c.first;
        state.inputs[1].storageFolder = c.second;
        const RuntimeResult result = Save(state);
        EXPECT_EQ(result.message, c.message) << Narrow(result.message);
        if (c.message.empty())
        {
            EXPECT_EQ(Stored().inputs[0].storageFolder, c.storedFirst);
            // Needed after an accepted case alone, since a refused save has stored nothing.
            ASSERT_EQ(Save(current_).code, RuntimeCode::Success);
        }
    }
}

TEST_F(ReplaySettingsSave, ARunningRecordingRefusesRecordingChangesButTakesTheOthers)
{
    const ReplayRunningBufferState recording{true, 3};
    ReplaySettingsState preRoll = current_;
    // Pre-roll is not among the settings locked by a running recording, so this save passes and is
    // stored at once.
    preRoll.pre_roll_seconds = 9;
    ASSERT_EQ(Save(preRoll, recording).code, RuntimeCode::Success);
    EXPECT_EQ(Stored().pre_roll_seconds, 9);

    // The same folder spelled differently is no change.
    ReplaySettingsState spelled = Stored();
    spelled.recording_folder = (main_ / ".").wstring();
    EXPECT_EQ(Save(spelled, recording).code, RuntimeCode::Success);

    ReplaySettingsState moved = Stored();
    const std::filesystem::path other = root_.Path() / "other";
    std::filesystem::create_directories(other);
    moved.recording_folder = other.wstring();
    // With the flag set, the states 2, 3 and 4 lock the recording folder, while 5 further down
    // lets the same change through. The flag by itself is therefore not enough to refuse a save.
    for (std::uint32_t state : {2u, 3u, 4u})
    {
        const RuntimeResult refused = Save(moved, {true, state});
        EXPECT_EQ(refused.message,
                  L"Stop Darara Didir recording before changing recording, storage, or input settings.");
    }
    // Stored as given, made absolute only.
    EXPECT_EQ(Stored().recording_folder, (main_ / ".").wstring());
    EXPECT_EQ(Save(moved, {true, 5}).code, RuntimeCode::Success);
    EXPECT_EQ(Stored().recording_folder, other.wstring());
}

TEST_F(ReplaySettingsSave, StorageCannotMoveUnderAnExistingRecording)
{
    // The stream is a temporary, destroyed at the end of the statement, so the file is written and
    // closed before Save looks at the folder.
    std::ofstream(main_ / "session.oxrbmanifest") << "manifest";
    const std::filesystem::path disk = root_.Path() / "disk";
    std::filesystem::create_directories(disk);
    ReplaySettingsState state = current_;
    state.inputs[2].storageFolder = disk.wstring();
    const RuntimeResult refused = Save(state);
    // Conflict, not InvalidArgument: the settings are valid in themselves, and the same state is
    // accepted once the manifest is gone.
    EXPECT_EQ(refused.code, RuntimeCode::Conflict);
    EXPECT_EQ(refused.message, L"Delete the current Replay recording before changing input storage locations.");
    std::filesystem::remove(main_ / "session.oxrbmanifest");
    EXPECT_EQ(Save(state).code, RuntimeCode::Success);
}

// Two of the eight default inputs are filled, one with a scene and one with just a storage folder,
// and either is enough to be taken. Inputs keep their slot numbers instead of being renumbered, so
// the first one in the snapshot is slot 2.
TEST(ReplaySettingsSnapshot, OnlyInputsWithSomethingToRecordAreTaken)
{
    ReplaySettingsState state;
    state.inputs[1].sceneId = L"scn_b";
    state.inputs[3].storageFolder = L"/mnt/x";
    state.pre_roll_seconds = 4;
    const Replay::ReplaySessionSettingsSnapshot snapshot = ToReplaySessionSettingsSnapshot(state, L"Main");
    EXPECT_EQ(snapshot.collectionText, L"Main");
    EXPECT_EQ(snapshot.preRollSeconds, 4u);
    ASSERT_EQ(snapshot.inputs.size(), 2u);
    EXPECT_EQ(snapshot.inputs[0].slot, 2u);
    EXPECT_EQ(snapshot.inputs[1].storageFolder, std::filesystem::path("/mnt/x"));
    EXPECT_EQ(snapshot.fpsNumerator, 30000u);
}

} // namespace
} // namespace Orvex::Native::Runtime
