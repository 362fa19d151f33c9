/*
 * Checks how stored setting rows become a ReplaySettingsState, without a session or database: rows
 * are built by hand, passed to ApplyReplayStoredSettings and the state is compared. Fields without
 * a usable row keep their defaults, whereas a bad input list makes the whole call fail. Input rows
 * depend on two others, the slot list and the next number, which decide which inputs exist. The
 * last test covers the default Instant Replay folder, which depends on the process environment and
 * so runs in child processes.
 */
#include "runtime/session/ApplicationSessionReplaySettings.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::PersistedSettingRow;
using Core::SettingValue;

// Reduces the inputs to their numbers in list order, so one comparison covers count, order and
// numbering.
std::vector<std::uint32_t> SlotsOf(const ReplaySettingsState& state)
{
    std::vector<std::uint32_t> slots;
    for (const Core::ReplayInputSetting& input : state.inputs)
    {
        slots.push_back(input.slot);
    }
    return slots;
}

TEST(ReplaySettingsState, ACollectionWithoutReplayRowsKeepsTheDefaultsWithEightEmptyInputs)
{
    ReplaySettingsState state;
    ASSERT_TRUE(ApplyReplayStoredSettings({}, state).Succeeded());
    const ReplaySettingsState defaults;
    EXPECT_EQ(state.width, 1920);
    EXPECT_EQ(state.fps_numerator, 30000);
    EXPECT_EQ(state.fps_denominator, 1001);
    EXPECT_EQ(state.quality, 2u);
    EXPECT_TRUE(state.use_layout_settings);
    // 5 x 1024 x 1024 x 1024 bytes, which is too large for 32 bits.
    EXPECT_EQ(state.low_disk_reserve_bytes, 5'368'709'120);
    EXPECT_TRUE(state.file_prefix.empty());
    EXPECT_EQ(state.playback_audio_source, L"Master");
    EXPECT_EQ(state.master_audio_primary_bus, L"AudioBus:0");
    EXPECT_TRUE(state.automatically_take_to_output);
    EXPECT_EQ(state.quick_c_seconds, 20);
    EXPECT_EQ(state.music_volume_percent, 75.0);
    EXPECT_EQ(state.instant_replay_maximum_seconds, 15);
    EXPECT_EQ(SlotsOf(state), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(state.inputs, defaults.inputs);
    // One above the highest default slot, 8, so the first added input gets 9.
    EXPECT_EQ(state.next_slot, 9);
}

// The row is picked by key first and its kind is checked afterwards. With a Text row ahead of an
// Int64 row for idDigits, the search ends at the Text row and the default 4 stays, although a
// fitting row follows.
TEST(ReplaySettingsState, OnlyTheFirstRowOfTheFieldsKindIsRead)
{
    struct Case
    {
        const char* name;
        std::vector<PersistedSettingRow> rows;
        std::function<bool(const ReplaySettingsState&)> holds;
    };
    // Reading is more lenient than saving: a stored reserve of -1 becomes 0, while a save refuses
    // it. The quality value 0x100000001 loses its upper half and reads as 1. Rows of the wrong
    // kind are no error either, since the call must succeed for every case here.
    const Case cases[] = {
        {"a Text width is ignored",
         {{L"replay.recording.width", SettingValue::Text(L"1280")}},
         [](const auto& s) { return s.width == 1920; }},
        {"an Int64 width is read",
         {{L"replay.recording.width", SettingValue::Int64(1280)}},
         [](const auto& s) { return s.width == 1280; }},
        {"the first of two rows wins",
         {{L"replay.recording.height", SettingValue::Int64(720)},
          {L"replay.recording.height", SettingValue::Int64(480)}},
         [](const auto& s) { return s.height == 720; }},
        {"a first row of another kind hides a later one",
         {{L"replay.event.idDigits", SettingValue::Text(L"3")}, {L"replay.event.idDigits", SettingValue::Int64(3)}},
         [](const auto& s) { return s.event_id_digits == 4; }},
        {"keys match exactly",
         {{L"Replay.recording.width", SettingValue::Int64(640)},
          {L"replay.recording.width ", SettingValue::Int64(640)}},
         [](const auto& s) { return s.width == 1920; }},
        {"a negative low-disk reserve reads as 0",
         {{L"replay.recording.lowDiskReserveBytes", SettingValue::Int64(-1)}},
         [](const auto& s) { return s.low_disk_reserve_bytes == 0; }},
        {"a positive reserve is kept",
         {{L"replay.recording.lowDiskReserveBytes", SettingValue::Int64(4096)}},
         [](const auto& s) { return s.low_disk_reserve_bytes == 4096; }},
        {"the quality is taken as 32 bits",
         {{L"replay.recording.quality", SettingValue::Int64(0x1'0000'0001)}},
         [](const auto& s) { return s.quality == 1u; }},
        {"switches and texts",
         {{L"replay.recording.useLayoutSettings", SettingValue::Boolean(false)},
          {L"replay.live.showChannelCards", SettingValue::Boolean(true)},
          {L"replay.file.prefix", SettingValue::Text(L"Final")},
          {L"replay.recording.masterAudio.secondaryBus", SettingValue::Text(L"AudioBus:2")}},
         [](const auto& s)
         {
             return !s.use_layout_settings && s.show_channel_cards && s.file_prefix == L"Final" &&
                    s.master_audio_secondary_bus == L"AudioBus:2";
         }},
        {"the music volume is a Double",
         {{L"replay.music.volumePercent", SettingValue::Int64(40)},
          {L"replay.music.filePath", SettingValue::Text(L"/music/bed.wav")},
          {L"replay.transition.playlist", SettingValue::Text(L"wipe")}},
         [](const auto& s)
         {
             // The Int64 row with 40 is not converted to a Double, so the volume stays at its
             // default of 75.
             return s.music_volume_percent == 75.0 && s.music_file_path == L"/music/bed.wav" &&
                    s.transition_playlist == L"wipe";
         }},
        {"a Double music volume is read",
         {{L"replay.music.volumePercent", SettingValue::Double(40.5)}},
         [](const auto& s) { return s.music_volume_percent == 40.5; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from the defaults for each case, because the checks for ignored rows compare
        // against default values.
        ReplaySettingsState state;
        ASSERT_TRUE(ApplyReplayStoredSettings(c.rows, state).Succeeded());
        EXPECT_TRUE(c.holds(state));
    }
}

// Row keys carry the slot number in letters: a is 1, b is 2, and after z come two letters, so ab
// is 26 + 2 = 28. The next number, 29, has to lie above the highest listed slot.
TEST(ReplaySettingsState, InputsComeFromTheSlotListAndTheirOwnRows)
{
    ReplaySettingsState state;
    const std::vector<PersistedSettingRow> rows = {
        {L"replay.inputs.slots", SettingValue::Text(L"[1,28]")},
        {L"replay.inputs.nextSlot", SettingValue::Int64(29)},
        {L"replay.input.a.sceneId", SettingValue::Text(L"scene-1")},
        {L"replay.input.ab.sceneId", SettingValue::Text(L"scene-28")},
        {L"replay.input.ab.audioSourceId", SettingValue::Text(L"AudioBus:3")},
        {L"replay.input.ab.storageFolder", SettingValue::Text(L"/fast/disk")},
        // An input that is not in the list keeps nothing.
        {L"replay.input.b.sceneId", SettingValue::Text(L"scene-2")},
    };
    ASSERT_TRUE(ApplyReplayStoredSettings(rows, state).Succeeded());
    ASSERT_EQ(SlotsOf(state), (std::vector<std::uint32_t>{1, 28}));
    EXPECT_EQ(state.next_slot, 29);
    // Input 1 has a scene row alone; its audio source and storage folder stay empty.
    EXPECT_EQ(state.inputs[0], (Core::ReplayInputSetting{1, L"scene-1", L"", L""}));
    EXPECT_EQ(state.inputs[1], (Core::ReplayInputSetting{28, L"scene-28", L"AudioBus:3", L"/fast/disk"}));
}

TEST(ReplaySettingsState, InputFaultsAreReturnedAsTheyAre)
{
    // Without a next-number row the next number is 9 whatever the state held, so input
    // 12 is outside the numbers handed out.
    ReplaySettingsState state;
    state.next_slot = 40;
    const Core::CoreResult outside =
        ApplyReplayStoredSettings({{L"replay.inputs.slots", SettingValue::Text(L"[1,12]")}}, state);
    EXPECT_TRUE(outside.Failed());
    EXPECT_EQ(outside.messageKey, L"replay.inputs.invalid");
    // The next number is written even though the call fails, so after a failure the state is not
    // what it was before.
    EXPECT_EQ(state.next_slot, 9);

    // A repeated number, an empty list, zero, missing brackets and a text element. The next number
    // is 20 here, which puts 1 and 2 within the numbers handed out and leaves the list itself as
    // the reason for the refusal.
    for (const wchar_t* text : {L"[1,1]", L"[]", L"[0]", L"1,2", L"[\"a\"]"})
    {
        ReplaySettingsState fresh;
        const Core::CoreResult refused = ApplyReplayStoredSettings(
            {{L"replay.inputs.slots", SettingValue::Text(text)}, {L"replay.inputs.nextSlot", SettingValue::Int64(20)}},
            fresh);
        EXPECT_EQ(refused.messageKey, L"replay.inputs.invalid") << std::wstring(text).size();
    }
}

TEST(ReplaySettingsState, TheInstantReplayFolderDefaultsToTheUsersVideosFolder)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path home = folder.Path();
    // The threadsafe style runs the test binary again for the child instead of carrying on from a
    // bare fork. The environment changes stay in that child and cannot reach other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 for the expected path. XDG_CONFIG_HOME points
    // into the temporary folder, so the desktop folder settings of the account running the tests
    // do not affect the result.
    EXPECT_EXIT(
        {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            ::unsetenv("XDG_VIDEOS_DIR");
            std::_Exit(ResolveDefaultInstantReplayOutputFolder() == home / "Videos" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A relative HOME gives no usable base, and the result is an empty path, not one below the
    // working directory.
    EXPECT_EXIT(
        {
            ::setenv("HOME", "relative/home", 1);
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            std::_Exit(ResolveDefaultInstantReplayOutputFolder().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Orvex::Native::Runtime
