// The replay settings exports as a host meets them: the record contracts checked
// before any handle, the settings read back as saved, and the export folder.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/replay.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace OrvexLifecycleTest;

namespace
{

// Copies the text out by pointer and length, so the result stays valid after the snapshot that
// lent the view is disposed. A null pointer becomes an empty string without its length being read.
// That hides the difference between null and empty, so tests that care about null look at `.data`
// directly.
std::u16string View(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string{} : std::u16string(view.data, view.length);
}

// Fixture for tests that need a runtime with a collection in it. The string members back the raw
// pointers handed out by `ArgsFromStored`: a record it returns points into this object, so it
// stays usable until the next call overwrites those strings or the fixture ends.
class ReplaySettingsExports : public LifecycleRuntime
{
protected:
    // The base set-up has to run first because the collection is created through the `runtime`
    // handle. A failed ASSERT here makes GoogleTest skip the test body, so no test runs its steps
    // against a runtime without its collection.
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = u"Studio";
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        args.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        args.initialLayoutWidth = 1920;
        args.initialLayoutHeight = 1080;
        args.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // The stored settings as arguments, texts kept alive in `texts`.
    OrvexRuntimeReplaySettingsArgs ArgsFromStored()
    {
        OrvexRuntimeReplaySettingsSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // EXPECT is used because this function returns a value; ASSERT expands to a bare `return`
        // and would not compile here. On failure the function carries on with whatever the zeroed
        // snapshot holds.
        EXPECT_EQ(Code(orvex_runtime_replay_get_settings(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // The texts are copied into the members now because the dispose near the end of this
        // function takes back what the views point at. Filling the arguments straight from the
        // views would leave them dangling.
        collection_ = View(snapshot.collection_id);
        inputs_ = View(snapshot.inputs);
        playback_ = View(snapshot.playback_audio_source);
        primary_ = View(snapshot.master_audio_primary_bus);
        instant_ = View(snapshot.instant_replay_output_folder);
        // Fields not copied below keep the zero or null given here. Among them are
        // `recording_folder`, `file_prefix`, `show_all_angles` and `show_channel_cards`, which the
        // snapshot does report. A caller that wants a recording folder saved must therefore set it
        // on the returned record each time.
        OrvexRuntimeReplaySettingsArgs args{};
        args.size = sizeof(args);
        args.width = snapshot.width;
        args.height = snapshot.height;
        args.fps_numerator = snapshot.fps_numerator;
        args.fps_denominator = snapshot.fps_denominator;
        args.quality = snapshot.quality;
        args.use_layout_settings = snapshot.use_layout_settings;
        args.buffer_seconds = snapshot.buffer_seconds;
        args.low_disk_reserve_bytes = snapshot.low_disk_reserve_bytes;
        args.pre_roll_seconds = snapshot.pre_roll_seconds;
        args.post_roll_seconds = snapshot.post_roll_seconds;
        args.event_id_digits = snapshot.event_id_digits;
        // These pointers refer to the member strings, not to the snapshot. Copying the record
        // copies the pointers alone, so copies share the same texts and the same lifetime.
        args.playback_audio_source = playback_.c_str();
        args.master_audio_primary_bus = primary_.c_str();
        args.quick_a_seconds = snapshot.quick_a_seconds;
        args.quick_b_seconds = snapshot.quick_b_seconds;
        args.quick_c_seconds = snapshot.quick_c_seconds;
        args.collection_id = collection_.c_str();
        args.inputs = inputs_.c_str();
        args.next_slot = snapshot.next_slot;
        args.music_volume_percent = snapshot.music_volume_percent;
        args.instant_replay_output_folder = instant_.c_str();
        args.instant_replay_maximum_seconds = snapshot.instant_replay_maximum_seconds;
        // Disposed last, after the final read of the snapshot. The returned record holds plain
        // numbers and pointers into the fixture, so nothing in it depends on the snapshot any
        // more.
        orvex_runtime_replay_settings_snapshot_dispose(&snapshot);
        return args;
    }

    std::u16string collection_;
    std::u16string inputs_;
    std::u16string playback_;
    std::u16string primary_;
    std::u16string instant_;
};

// Saves a record with a few changed fields, reads it back into a fresh snapshot, then follows that
// snapshot through its life: filled, refused while still full, disposed. It ends with the export
// folder, which depends on the recording folder saved at the start.
TEST_F(ReplaySettingsExports, TheSettingsAreReadBackAsSavedAndTheSnapshotIsDisposed)
{
    OrvexRuntimeReplaySettingsArgs args = ArgsFromStored();
    const std::filesystem::path folder = std::filesystem::path(database.Folder()) / "replay";
    // Kept in a named variable because `args` stores just the pointer; a temporary string would be
    // gone before the save reads it. It also serves as the expected value when the folder is read
    // back.
    const std::u16string folderText = U16(folder.string());
    args.recording_folder = folderText.c_str();
    args.width = 1280;
    args.height = 720;
    args.pre_roll_seconds = 5;
    args.show_all_angles = 1;
    args.file_prefix = u"Final";
    std::filesystem::create_directories(folder);
    const Outcome saved = Take(orvex_runtime_replay_set_settings(runtime, &args));
    ASSERT_EQ(saved.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(saved.message.begin(), saved.message.end());

    OrvexRuntimeReplaySettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_replay_get_settings(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.width, 1280u);
    EXPECT_EQ(snapshot.height, 720u);
    EXPECT_EQ(snapshot.pre_roll_seconds, 5);
    EXPECT_EQ(snapshot.show_all_angles, 1u);
    // This test never sets the quality. The 2 comes from the stored settings through
    // `ArgsFromStored`, so it shows that an untouched field survives the round trip.
    EXPECT_EQ(snapshot.quality, 2u);
    EXPECT_EQ(View(snapshot.file_prefix), u"Final");
    EXPECT_EQ(View(snapshot.recording_folder), folderText);
    // `rfind` with position 0 can match at index 0 alone, which makes this a starts-with test: 0
    // means the list opens with slot 1, and `npos` means it does not. The rest of the text is left
    // open. On failure the earlier stored list is printed.
    EXPECT_EQ(View(snapshot.inputs).rfind(u"[{\"Slot\":1,", 0), 0u) << std::string(inputs_.begin(), inputs_.end());
    // A non-null `owner` marks a snapshot that holds texts and still has to be disposed. The
    // refused second read below relies on this state.
    EXPECT_NE(snapshot.owner, nullptr);

    // A snapshot still holding its texts is not filled again.
    EXPECT_EQ(Take(orvex_runtime_replay_get_settings(runtime, &snapshot)).message,
              u"Replay settings output is not valid.");
    orvex_runtime_replay_settings_snapshot_dispose(&snapshot);
    // Dispose clears the contents but keeps `size`, so the same record can be passed to a getter
    // again without being set up anew.
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);
    EXPECT_EQ(snapshot.recording_folder.data, nullptr);
    // Disposing null is accepted, so a caller's clean-up path needs no check of its own.
    orvex_runtime_replay_settings_snapshot_dispose(nullptr);

    OrvexRuntimeOwnedString exports{};
    ASSERT_EQ(Code(orvex_runtime_replay_get_default_export_folder(runtime, &exports)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The default export folder is derived from the saved recording folder by adding `Exports`: a
    // recording folder ending in `replay` gives `replay/Exports`. The text belongs to the caller
    // and is released on the next line.
    EXPECT_EQ(OrvexAbiTest::Text(exports), U16((folder / "Exports").string()));
    orvex_runtime_owned_string_dispose(&exports);
}

// Each broken record is sent with a live handle and with an empty one, and both must give the same
// code and message. The live handle shows that the record is the cause; the empty handle shows
// that the record is checked before the handle is looked at.
TEST_F(ReplaySettingsExports, ARecordThatBreaksItsContractIsRefusedBeforeTheHandle)
{
    const OrvexRuntimeReplayInitialCatalogRow row{sizeof(OrvexRuntimeReplayInitialCatalogRow), 1, u"A", u"A", 1, 0};
    // All 65 rows are copies of one row with the right `size`, so the size of a row is not what
    // the playlist case trips over. The lambdas below capture this vector by reference, so a
    // change made inside a case is seen by whatever runs after it.
    std::vector<OrvexRuntimeReplayInitialCatalogRow> many(65, row);
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplaySettingsArgs&)> change;
    };
    // Each case makes one kind of change to a record that is otherwise accepted, as the successful
    // save further down shows. For example, quality 3 is one above the stored 2. The case with one
    // row and no rows works because the array pointer is still null from `ArgsFromStored`.
    const Case cases[] = {
        {"quality 0", [](OrvexRuntimeReplaySettingsArgs& a) { a.quality = 0; }},
        {"quality 3", [](OrvexRuntimeReplaySettingsArgs& a) { a.quality = 3; }},
        {"a flag of 2", [](OrvexRuntimeReplaySettingsArgs& a) { a.show_all_angles = 2; }},
        {"keep of 2", [](OrvexRuntimeReplaySettingsArgs& a) { a.keep_collection_values = 2; }},
        {"65 playlists",
         [&](OrvexRuntimeReplaySettingsArgs& a)
         {
             a.initial_playlists = many.data();
             a.initial_playlist_count = many.size();
         }},
        {"one row without rows", [](OrvexRuntimeReplaySettingsArgs& a) { a.initial_event_list_count = 1; }},
        {"a row of another size",
         [&](OrvexRuntimeReplaySettingsArgs& a)
         {
             // Writes to the shared vector, not to a copy, since the argument record just points
             // at the rows. The loop below puts the size back after each case.
             many[0].size = 24;
             a.initial_event_lists = many.data();
             a.initial_event_list_count = 1;
         }},
        {"a short record", [](OrvexRuntimeReplaySettingsArgs& a) { a.size = 320; }},
    };
    // Read once and copied for each case, so a change made by one case does not reach the next.
    // The copies share the text pointers, which stay valid because `ArgsFromStored` is not called
    // again in this test.
    const OrvexRuntimeReplaySettingsArgs good = ArgsFromStored();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplaySettingsArgs args = good;
        c.change(args);
        const OrvexRuntimeHandle none{};
        for (const OrvexRuntimeHandle handle : {runtime, none})
        {
            const Outcome refused = Take(orvex_runtime_replay_set_settings(handle, &args));
            EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(refused.message, u"Replay settings arguments are not valid.");
        }
        // Undoes the one change that outlives a case, the shortened row size. Without it, a case
        // added after that one would use the vector with a wrong first row and could be refused
        // for the wrong reason.
        many[0].size = sizeof(OrvexRuntimeReplayInitialCatalogRow);
    }
    EXPECT_EQ(Take(orvex_runtime_replay_set_settings(runtime, nullptr)).message,
              u"Replay settings arguments are not valid.");

    // Rows with a count of 0 may come without an array; a bad input list is refused
    // by the session's own check.
    OrvexRuntimeReplaySettingsArgs args = good;
    args.initial_playlists = nullptr;
    args.initial_playlist_count = 0;
    EXPECT_EQ(Code(orvex_runtime_replay_set_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The record is the one accepted a moment ago except for this text, so the refusal can come
    // from nothing else. The message differs from the record check's message, which tells the two
    // stages apart.
    args.inputs = u"[{]";
    EXPECT_EQ(Take(orvex_runtime_replay_set_settings(runtime, &args)).message,
              u"Replay inputs could not be changed. Check the input list and try again.");

    OrvexRuntimeReplaySettingsSnapshot snapshot{};
    // The caller states the record's size before the call, and a size that does not match is
    // refused. The output record is checked just like the input records above.
    snapshot.size = 512;
    EXPECT_EQ(Take(orvex_runtime_replay_get_settings(runtime, &snapshot)).message,
              u"Replay settings output is not valid.");
    EXPECT_EQ(Take(orvex_runtime_replay_get_default_export_folder(runtime, nullptr)).message,
              u"Replay export folder output is not valid.");
}

// With `keep_collection_values` set to 1 a save takes some fields and leaves others as stored. The
// test submits both kinds in one call and compares what was sent with what is read back.
TEST_F(ReplaySettingsExports, KeepingCollectionValuesKeepsTheStoredPanelFields)
{
    OrvexRuntimeReplaySettingsArgs args = ArgsFromStored();
    args.quick_a_seconds = 9;
    args.show_channel_cards = 1;
    args.pre_roll_seconds = 3;
    args.keep_collection_values = 1;
    ASSERT_EQ(Code(orvex_runtime_replay_set_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeReplaySettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_replay_get_settings(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The save sent 9 and the stored 5 stays; likewise `show_channel_cards` was sent as 1 and
    // stays 0. The pre-roll of 3 does go through, so the flag holds back particular fields rather
    // than the whole save.
    EXPECT_EQ(snapshot.quick_a_seconds, 5);
    EXPECT_EQ(snapshot.show_channel_cards, 0u);
    EXPECT_EQ(snapshot.pre_roll_seconds, 3);
    orvex_runtime_replay_settings_snapshot_dispose(&snapshot);

    // The record passes the record check but names a collection other than the active one. The
    // save is refused with a message of its own, so settings opened for one collection are not
    // written over another.
    args.collection_id = u"col_elsewhere";
    EXPECT_EQ(Take(orvex_runtime_replay_set_settings(runtime, &args)).message,
              u"The active collection changed. Reopen Replay settings and try again.");

    // No recording folder yet: no export folder.
    OrvexRuntimeOwnedString exports{};
    const Outcome none = Take(orvex_runtime_replay_get_default_export_folder(runtime, &exports));
    EXPECT_EQ(none.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(none.message, u"Replay export folder is unavailable.");
    // `size` was 0 before the call and is 32 after it, so a failed call still leaves the receiver
    // as a well-formed empty string record. The caller can dispose or reuse it without looking at
    // the status first.
    EXPECT_EQ(exports.size, 32u);
}

} // namespace

namespace
{

// Covers two calls that work on a folder on disk. The check takes its folder from the arguments;
// the deletion takes none and uses the recording folder saved in the settings, so the test has to
// save one before a deletion can succeed.
TEST_F(ReplaySettingsExports, AFolderIsCheckedAndContentDeletedOnlyWithARecordingFolder)
{
    OrvexRuntimeReplayRecordingFolderArgs args{};
    args.size = sizeof(args);
    const OrvexRuntimeHandle none{};
    // `args` has the right size but a null `folder`. Getting the same message from the live and
    // the empty handle shows that this is caught before the handle matters.
    for (const OrvexRuntimeHandle handle : {runtime, none})
    {
        EXPECT_EQ(Take(orvex_runtime_replay_validate_recording_folder(handle, &args)).message,
                  u"Replay recording folder arguments are not valid.");
    }
    const std::filesystem::path empty = std::filesystem::path(database.Folder()) / "empty";
    std::filesystem::create_directories(empty);
    const std::u16string emptyText = U16(empty.string());
    args.folder = emptyText.c_str();
    // The folder is valid by now, so the reserved word is the one thing wrong. Setting it back to
    // 0 below makes the same record pass, which confirms the cause.
    args.reserved = 1;
    EXPECT_EQ(Code(orvex_runtime_replay_validate_recording_folder(runtime, &args)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    args.reserved = 0;
    EXPECT_EQ(Code(orvex_runtime_replay_validate_recording_folder(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A single blank gets past the record check, which would have given the message about
    // arguments. It is refused by the check of the folder itself, so its message is the one meant
    // for the person choosing a folder.
    args.folder = u" ";
    EXPECT_EQ(Take(orvex_runtime_replay_validate_recording_folder(runtime, &args)).message,
              u"Select a completely empty folder for Darara Didir recording.");

    EXPECT_EQ(Take(orvex_runtime_replay_delete_all(runtime)).message, u"Select a Darara Didir recording folder first.");
    OrvexRuntimeReplaySettingsArgs settings = ArgsFromStored();
    // `ArgsFromStored` does not fill in the recording folder, so it is set here. `emptyText` must
    // stay alive until the save has read it.
    settings.recording_folder = emptyText.c_str();
    ASSERT_EQ(Code(orvex_runtime_replay_set_settings(runtime, &settings)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A subfolder is put into the saved recording folder so that the deletion has something to
    // remove. The test then looks at the disk, since a success status alone would not show that
    // anything was deleted.
    std::filesystem::create_directories(empty / "input_01");
    EXPECT_EQ(Code(orvex_runtime_replay_delete_all(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(empty / "input_01"));
}

} // namespace

namespace
{

// Two calls share the pattern of the settings exports: a sized record, a reserved word that must
// be 0, and an output that is not filled twice. The session list is tested while no recording
// folder is saved; the tag sync saves one before it can succeed.
TEST_F(ReplaySettingsExports, SessionsAreListedAndTagsSyncedThroughTheirRecords)
{
    OrvexRuntimeReplaySessionListQuery query{};
    query.size = sizeof(query);
    OrvexRuntimeReplaySessionListSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    query.reserved = 1;
    EXPECT_EQ(Take(orvex_runtime_replay_list_sessions(runtime, &query, &snapshot)).message,
              u"Replay session list query arguments are not valid.");
    // The same query and snapshot are used again after the refusal, so the refused call has left
    // the snapshot in a state that can still be filled.
    query.reserved = 0;
    ASSERT_EQ(Code(orvex_runtime_replay_list_sessions(runtime, &query, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.session_count, 0u);
    EXPECT_EQ(snapshot.sessions, nullptr);
    // An empty list still has an owner: 0 sessions and a null array, but `owner` is set. The
    // caller must dispose it like a full one, and until then the next call refuses the record.
    EXPECT_NE(snapshot.owner, nullptr);
    EXPECT_EQ(Code(orvex_runtime_replay_list_sessions(runtime, &query, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_replay_session_list_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);

    OrvexRuntimeReplayTagSyncArgs sync{};
    sync.size = sizeof(sync);
    sync.event_tags = u"Goal";
    struct Case
    {
        const char16_t* folder;
        const char16_t* collection;
        const char16_t* saved;
    };
    // The rows vary what the sync is aimed at. Naming neither a folder nor a collection is
    // refused, and empty texts count the same as null. A saved session id together with a folder
    // is refused with or without a collection. The tag text is set throughout, so it plays no
    // part.
    const Case refused[] = {
        {nullptr, nullptr, nullptr}, {u"", u"", nullptr}, {u"/rec", nullptr, u"abc"}, {u"/rec", u"col", u"abc"}};
    for (const Case& c : refused)
    {
        sync.session_directory = c.folder;
        sync.collection_id = c.collection;
        sync.saved_session_id = c.saved;
        EXPECT_EQ(Take(orvex_runtime_replay_sync_tags(runtime, &sync)).message,
                  u"Replay tag sync arguments are not valid.");
    }

    const std::filesystem::path folder = std::filesystem::path(database.Folder()) / "replay";
    std::filesystem::create_directories(folder);
    const std::u16string folderText = U16(folder.string());
    OrvexRuntimeReplaySettingsArgs settings = ArgsFromStored();
    settings.recording_folder = folderText.c_str();
    ASSERT_EQ(Code(orvex_runtime_replay_set_settings(runtime, &settings)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Switches to a target that can work, the recording folder just saved. The two ids left over
    // from the last refused row must be cleared, or the record would still break the contract.
    sync.session_directory = folderText.c_str();
    sync.collection_id = nullptr;
    sync.saved_session_id = nullptr;
    sync.reserved = 1;
    EXPECT_EQ(Code(orvex_runtime_replay_sync_tags(runtime, &sync)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    sync.reserved = 0;
    EXPECT_EQ(Code(orvex_runtime_replay_sync_tags(runtime, &sync)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The folder is cleared so that the collection alone names the target. This form passes the
    // record check, and the refusal comes from comparing the id with the active collection.
    sync.session_directory = nullptr;
    sync.collection_id = u"col_elsewhere";
    EXPECT_EQ(Take(orvex_runtime_replay_sync_tags(runtime, &sync)).message,
              u"The active collection changed. Select the Replay item again.");
}

} // namespace

namespace
{

// Walks the recorder calls with nothing being recorded. Record errors are provoked with an empty
// handle; valid records go to the live runtime, where the answer depends on the idle recorder. No
// event is created, so what is tested is which check answers and what it leaves in the outputs.
TEST_F(ReplaySettingsExports, RecorderRecordsAreCheckedBeforeTheHandleAndAnIdleRecorderReadsAsStopped)
{
    OrvexRuntimeReplayBufferSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    // `recorder_kind` is an input although it sits in the output record: it picks which recorder
    // is read and has to be set before the call. It still holds 2 afterwards.
    snapshot.recorder_kind = 2;
    ASSERT_EQ(Code(orvex_runtime_replay_get_buffer_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.recorder_kind, 2u);
    EXPECT_EQ(snapshot.state, 5u);
    EXPECT_EQ(snapshot.segments, nullptr);
    EXPECT_EQ(snapshot.segment_view_count, 0u);
    // Even with no segments the snapshot has an owner, so it must be disposed. The second read
    // just below is refused because the record is still in use.
    EXPECT_NE(snapshot.owner, nullptr);
    EXPECT_EQ(Take(orvex_runtime_replay_get_buffer_snapshot(runtime, &snapshot)).message,
              u"Replay buffer status output is not valid.");
    orvex_runtime_replay_buffer_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    // Unlike `size`, the recorder kind is cleared by dispose, so it must be set again before the
    // record is reused. With the owner gone as well, the kind of 3 set next is what causes the
    // refusal that follows.
    EXPECT_EQ(snapshot.recorder_kind, 0u);
    snapshot.recorder_kind = 3;
    EXPECT_EQ(Code(orvex_runtime_replay_get_buffer_snapshot(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    const OrvexRuntimeHandle none{};
    // The base for the cases below, and valid as it stands: later in this test the same values
    // reach the recorder on the live runtime. Each case changes one field of a copy, so each
    // refusal has one cause.
    OrvexRuntimeReplayBufferControlArgs control{};
    control.size = sizeof(control);
    control.recorder_kind = 1;
    control.event_list_number = 1;
    control.time_source = 1;
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayBufferControlArgs&)> change;
    };
    // Recorder kind 2 is refused for a Mark In yet accepted for a stop further down, so the
    // allowed kinds depend on the call. Time sources 0 and 5 are both refused, while the base uses
    // 1.
    const Case markInRefused[] = {
        {"the instant recorder", [](OrvexRuntimeReplayBufferControlArgs& a) { a.recorder_kind = 2; }},
        {"bank 0", [](OrvexRuntimeReplayBufferControlArgs& a) { a.event_list_number = 0; }},
        {"time source 5", [](OrvexRuntimeReplayBufferControlArgs& a) { a.time_source = 5; }},
        {"time source 0", [](OrvexRuntimeReplayBufferControlArgs& a) { a.time_source = 0; }},
        {"reserved", [](OrvexRuntimeReplayBufferControlArgs& a) { a.reserved = 1; }},
    };
    for (const Case& c : markInRefused)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplayBufferControlArgs args = control;
        c.change(args);
        EXPECT_EQ(Take(orvex_runtime_replay_mark_in(none, &args)).message, u"Replay Mark In arguments are not valid.");
    }
    control.recorder_kind = 3;
    EXPECT_EQ(Take(orvex_runtime_replay_stop_buffer(none, &control)).message,
              u"Replay buffer stop arguments are not valid.");
    // Both recorders exist and neither records: a stop has nothing to do, and a stop
    // meant for another buffer is refused.
    control.recorder_kind = 2;
    EXPECT_EQ(Code(orvex_runtime_replay_stop_buffer(runtime, &control)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same stop without a buffer id has just succeeded, so naming the buffer is what turns an
    // idle recorder into a not-found answer. The id is cleared again afterwards so that it cannot
    // affect the Mark In.
    control.buffer_id = u"col_elsewhere";
    const Outcome elsewhere = Take(orvex_runtime_replay_stop_buffer(runtime, &control));
    EXPECT_EQ(elsewhere.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(elsewhere.message, u"Darara Didir recording is not active.");
    control.buffer_id = nullptr;
    // A Mark In needs a recording.
    control.recorder_kind = 1;
    EXPECT_EQ(Take(orvex_runtime_replay_mark_in(runtime, &control)).message,
              u"Start Darara Didir recording before creating an event.");

    OrvexRuntimeReplayEventMarkArgs mark{};
    mark.size = sizeof(mark);
    mark.recorder_kind = 1;
    mark.time_source = 1;
    // The out point is five seconds, given in nanoseconds. The in point stays 0, which counts as
    // not given, so this record does not yet describe a range.
    mark.out_timestamp_ns = 5'000'000'000;
    // The record is incomplete as well, yet the answer is about the missing receiver. The receiver
    // is therefore checked before the contents of the record, and both before the handle.
    EXPECT_EQ(Take(orvex_runtime_replay_mark_event(none, &mark, nullptr)).message,
              u"Replay event mark requires an event id receiver.");
    OrvexRuntimeOwnedString eventId{};
    // A wrong size is planted so that the clearing can be seen: after the refused call it must
    // read 32. Starting from zeros, an untouched receiver would be harder to tell from a cleared
    // one.
    eventId.size = 7;
    // No range, no duration and no pending Mark In: nothing to mark.
    EXPECT_EQ(Take(orvex_runtime_replay_mark_event(none, &mark, &eventId)).message,
              u"Replay event mark arguments are not valid.");
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(eventId, 32));
    // In and out are now both 5,000,000,000, a range of length zero, which is refused like a
    // missing one.
    mark.in_timestamp_ns = 5'000'000'000;
    EXPECT_EQ(Code(orvex_runtime_replay_mark_event(none, &mark, &eventId)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // One nanosecond is the smallest in point that does not read as missing, and it lies before
    // the out point. The range 1 to 5,000,000,000 passes, so the next answer comes from the
    // recorder.
    mark.in_timestamp_ns = 1;
    // The record passes; the recorder records nothing to take the mark, and the refused
    // mark leaves the receiver empty.
    EXPECT_EQ(Take(orvex_runtime_replay_mark_event(runtime, &mark, &eventId)).message,
              u"Start Darara Didir recording before creating an event.");
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(eventId, 32));
}

} // namespace

namespace
{

// Follows catalog edits through three stages: the record check, the session's own check of the
// values, and a real edit that creates a tag and returns its id. The receiver is watched at the
// refusals too, since a failed edit must hand out no id.
TEST_F(ReplaySettingsExports, ACatalogEditIsCheckedWholeAndHandsOutWhatItMade)
{
    // The base edit creates a tag, as the id returned near the end shows. It names no folder or
    // collection on purpose: that is the first refused case, and the other cases get a folder in
    // the loop.
    OrvexRuntimeReplayCatalogMutationArgs edit{};
    edit.size = sizeof(edit);
    edit.operation = 1;
    edit.scope = 1;
    edit.enabled = 1;
    edit.name = u"Goal";
    edit.audio_level_percent = 100.0;
    // This record names no catalog either, which the loop below shows to be an error of its own.
    // The message about the receiver therefore shows that the receiver is checked first.
    EXPECT_EQ(Take(orvex_runtime_replay_mutate_catalog(runtime, &edit, nullptr)).message,
              u"Replay catalog mutation requires an entity id receiver.");

    // 1025 is one more than the 1024 selected ids that pass the record check later in this test.
    // The list also stands in for tag names in one case, which sets its second entry to null.
    std::vector<const char16_t*> ids(1025, u"replay-event-1");
    const std::uint32_t slots[] = {1};
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeReplayCatalogMutationArgs&)> change;
    };
    const Case refused[] = {
        {"no catalog named", [](OrvexRuntimeReplayCatalogMutationArgs&) {}},
        {"operation 0", [](OrvexRuntimeReplayCatalogMutationArgs& a) { a.operation = 0; }},
        {"operation 25", [](OrvexRuntimeReplayCatalogMutationArgs& a) { a.operation = 25; }},
        {"scope 3", [](OrvexRuntimeReplayCatalogMutationArgs& a) { a.scope = 3; }},
        {"a patch with operation 9",
         [](OrvexRuntimeReplayCatalogMutationArgs& a)
         {
             a.operation = 9;
             a.patch_fields = 1;
         }},
        {"patch 64", [](OrvexRuntimeReplayCatalogMutationArgs& a) { a.operation = 8, a.patch_fields = 64; }},
        {"1025 selected ids",
         [&](OrvexRuntimeReplayCatalogMutationArgs& a)
         {
             a.selected_ids = ids.data();
             a.selected_id_count = 1025;
         }},
        {"slots without their flag",
         [&](OrvexRuntimeReplayCatalogMutationArgs& a)
         {
             a.selected_input_slots = slots;
             a.selected_input_slot_count = 1;
         }},
        {"a missing tag name",
         [&](OrvexRuntimeReplayCatalogMutationArgs& a)
         {
             a.tag_names = ids.data();
             a.tag_name_count = 2;
             // Changes the shared list, which the argument record merely points at. The loop
             // restores the entry after each case; otherwise the later batch would contain a
             // second null.
             ids[1] = nullptr;
         }},
        {"a saved session with a folder",
         [](OrvexRuntimeReplayCatalogMutationArgs& a) { a.saved_session_id = u"abc", a.collection_id = u"c"; }},
    };
    const std::filesystem::path folder = std::filesystem::path(database.Folder()) / "replay";
    std::filesystem::create_directories(folder);
    const std::u16string folderText = U16(folder.string());
    const OrvexRuntimeHandle none{};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeReplayCatalogMutationArgs args = edit;
        // Without a folder every case would fail for the same reason, that no catalog is named,
        // and its own change would go untested. The folder is set before the change is applied,
        // which is also what gives the saved-session case its conflict between a saved session and
        // a folder.
        if (std::string(c.name) != "no catalog named")
        {
            args.session_directory = folderText.c_str();
        }
        c.change(args);
        OrvexRuntimeOwnedString entity{};
        // A leftover size that the call must replace. Checking for 32 afterwards shows that a
        // refusal clears the receiver even though the handle is empty.
        entity.size = 3;
        EXPECT_EQ(Take(orvex_runtime_replay_mutate_catalog(none, &args, &entity)).message,
                  u"Replay catalog mutation arguments are not valid.");
        EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(entity, 32));
        ids[1] = u"replay-event-1";
    }
    // 1024 selected ids pass the record check; a null one among them is refused by
    // the session's own check.
    OrvexRuntimeReplayCatalogMutationArgs batch = edit;
    batch.session_directory = folderText.c_str();
    batch.operation = 5;
    batch.selected_ids = ids.data();
    batch.selected_id_count = 1024;
    // A null selected id is not caught by the record check, unlike a null tag name above. The
    // different message shows that the refusal comes from the later check of the values.
    ids[10] = nullptr;
    OrvexRuntimeOwnedString entity{};
    EXPECT_EQ(Take(orvex_runtime_replay_mutate_catalog(runtime, &batch, &entity)).message,
              u"Replay could not update the item. Check the selected item and values.");

    OrvexRuntimeReplaySettingsArgs settings = ArgsFromStored();
    settings.recording_folder = folderText.c_str();
    ASSERT_EQ(Code(orvex_runtime_replay_set_settings(runtime, &settings)), ORVEX_RUNTIME_STATUS_SUCCESS);
    edit.session_directory = folderText.c_str();
    const Outcome made = Take(orvex_runtime_replay_mutate_catalog(runtime, &edit, &entity));
    ASSERT_EQ(made.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(made.message.begin(), made.message.end());
    // The id is generated, so just its beginning is compared. `rfind` from position 0 gives 0
    // exactly when the text starts with `replay-tag`.
    EXPECT_EQ(OrvexAbiTest::Text(entity).rfind(u"replay-tag", 0), 0u);
    // The id belongs to the caller and is released before the receiver is used again. The cleared
    // receiver after the repeated edit then shows that no second id was handed out.
    orvex_runtime_owned_string_dispose(&entity);
    // The same name again is refused by the catalog and hands out nothing.
    const Outcome again = Take(orvex_runtime_replay_mutate_catalog(runtime, &edit, &entity));
    // The test asks only that the repeated edit fails and does not fix the code. The next line is
    // the firm part: no id comes with a failure.
    EXPECT_NE(again.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(entity, 32));
}

} // namespace

// ---- Catalog snapshots and tag files --------------------------------------------------

namespace
{

// A record ready to be filled: the right size and no owner. Both matter, since a wrong size is
// refused and so is a record that still owns a catalog.
OrvexRuntimeReplayCatalogSnapshot EmptyCatalogRecord()
{
    OrvexRuntimeReplayCatalogSnapshot record{};
    record.size = sizeof(record);
    return record;
}

TEST_F(ReplaySettingsExports, TheDefaultCatalogHasTwentyListsAndPlaylistsAndNoEntries)
{
    OrvexRuntimeReplayDefaultCatalogQuery query{};
    query.size = sizeof(query);
    OrvexRuntimeReplayCatalogSnapshot record = EmptyCatalogRecord();
    ASSERT_EQ(Code(orvex_runtime_replay_get_default_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(View(record.buffer_id), u"Darara Didir Session 1");
    // Checked through the raw fields because `View` turns null into an empty string. A default
    // catalog belongs to no folder, and this is how a host can tell.
    EXPECT_EQ(record.session_directory.data, nullptr);
    EXPECT_EQ(record.session_directory.length, 0u);
    EXPECT_EQ(record.event_list_count, 20u);
    EXPECT_EQ(record.playlist_count, 20u);
    EXPECT_EQ(record.tag_count, 0u);
    EXPECT_EQ(record.event_count, 0u);
    EXPECT_EQ(record.clip_count, 0u);
    EXPECT_EQ(record.playlist_item_count, 0u);
    EXPECT_EQ(record.events, nullptr);
    // The playlists are in order and the index starts at 0, so entry 19 is the twentieth and
    // carries the name `PL20`.
    EXPECT_EQ(View(record.playlists[19].tab_name), u"PL20");

    // A record still owning a catalog is not filled again.
    EXPECT_EQ(Take(orvex_runtime_replay_get_default_catalog(runtime, &query, &record)).message,
              u"Replay default catalog query arguments are not valid.");
    orvex_runtime_replay_catalog_snapshot_dispose(&record);
    // The second dispose finds a record without an owner and must leave it as it is. The checks
    // after it show that the size survives both calls, so the record can be filled again below.
    orvex_runtime_replay_catalog_snapshot_dispose(&record);
    EXPECT_EQ(record.size, sizeof(record));
    EXPECT_EQ(record.owner, nullptr);

    // The buffer id is optional. Left null it gives the built-in name checked above; set, it is
    // returned unchanged.
    query.buffer_id = u"Final";
    ASSERT_EQ(Code(orvex_runtime_replay_get_default_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(View(record.buffer_id), u"Final");
    orvex_runtime_replay_catalog_snapshot_dispose(&record);
}

// Runs many broken queries through three entry points with one loop. Each case wraps its call in a
// function taking a handle and a record, so the loop can repeat it with the live and the empty
// handle and compare the result with the message of that entry point.
TEST_F(ReplaySettingsExports, CatalogQueriesAreRefusedBeforeTheHandleWhenTheirRecordBreaksTheContract)
{
    const OrvexRuntimeHandle none{};
    std::vector<const char16_t*> tags = {u"Goal", nullptr};
    struct Case
    {
        const char* name;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle, OrvexRuntimeReplayCatalogSnapshot*)> call;
        std::u16string message;
    };
    const std::u16string query = u"Replay catalog query arguments are not valid.";
    const std::u16string filter = u"Replay catalog filter arguments are not valid.";
    const std::u16string defaults = u"Replay default catalog query arguments are not valid.";
    // Turns a change to a query into a complete call. `change` is captured by value because the
    // returned lambda outlives this parameter. The size is filled in before the change runs, so a
    // case can also overwrite it.
    const auto catalogQuery = [](std::function<void(OrvexRuntimeReplayCatalogQuery&)> change)
    {
        return [change](OrvexRuntimeHandle handle, OrvexRuntimeReplayCatalogSnapshot* record)
        {
            OrvexRuntimeReplayCatalogQuery q{};
            q.size = sizeof(q);
            change(q);
            return orvex_runtime_replay_get_catalog(handle, &q, record);
        };
    };
    // Differs from the helper above in naming a folder by default, because a filter without one is
    // refused. The other filter cases would otherwise fail for that reason; the case about the
    // folder empties it again.
    const auto filterQuery = [](std::function<void(OrvexRuntimeReplayCatalogFilterQuery&)> change)
    {
        return [change](OrvexRuntimeHandle handle, OrvexRuntimeReplayCatalogSnapshot* record)
        {
            OrvexRuntimeReplayCatalogFilterQuery q{};
            q.size = sizeof(q);
            q.session_directory = u"/replay";
            change(q);
            return orvex_runtime_replay_filter_catalog(handle, &q, record);
        };
    };
    const Case cases[] = {
        {"default: reserved word",
         [](OrvexRuntimeHandle handle, OrvexRuntimeReplayCatalogSnapshot* record)
         {
             OrvexRuntimeReplayDefaultCatalogQuery q{};
             q.size = sizeof(q);
             q.reserved = 1;
             return orvex_runtime_replay_get_default_catalog(handle, &q, record);
         },
         defaults},
        {"default: null query",
         [](OrvexRuntimeHandle handle, OrvexRuntimeReplayCatalogSnapshot* record)
         { return orvex_runtime_replay_get_default_catalog(handle, nullptr, record); },
         defaults},
        {"query: wrong size", catalogQuery([](OrvexRuntimeReplayCatalogQuery& q) { q.size = 32; }), query},
        {"query: require active 2",
         catalogQuery([](OrvexRuntimeReplayCatalogQuery& q) { q.require_active_collection = 2; }), query},
        {"query: require active without a collection",
         catalogQuery([](OrvexRuntimeReplayCatalogQuery& q) { q.require_active_collection = 1; }), query},
        {"query: require active with a folder",
         catalogQuery(
             [](OrvexRuntimeReplayCatalogQuery& q)
             {
                 // The collection is given here so that the missing-collection error of the
                 // previous case cannot be the cause. What is left is the conflict between
                 // requiring the active collection and naming a folder.
                 q.require_active_collection = 1;
                 q.collection_id = u"c";
                 q.session_directory = u"/replay";
             }),
         query},
        {"query: saved session with a folder",
         catalogQuery(
             [](OrvexRuntimeReplayCatalogQuery& q)
             {
                 // The collection is present for the same reason: a saved session needs one, as
                 // the next case shows. That leaves the folder beside the saved session id as the
                 // error.
                 q.saved_session_id = u"abc";
                 q.collection_id = u"c";
                 q.session_directory = u"/replay";
             }),
         query},
        {"query: saved session without a collection",
         catalogQuery([](OrvexRuntimeReplayCatalogQuery& q) { q.saved_session_id = u"abc"; }), query},
        {"filter: no folder", filterQuery([](OrvexRuntimeReplayCatalogFilterQuery& q) { q.session_directory = u""; }),
         filter},
        {"filter: include disabled 2",
         filterQuery([](OrvexRuntimeReplayCatalogFilterQuery& q) { q.include_disabled = 2; }), filter},
        {"filter: reserved word", filterQuery([](OrvexRuntimeReplayCatalogFilterQuery& q) { q.reserved = 1; }), filter},
        {"filter: a null second tag",
         filterQuery(
             [&](OrvexRuntimeReplayCatalogFilterQuery& q)
             {
                 q.tag_names = tags.data();
                 q.tag_name_count = 2;
             }),
         filter},
        {"filter: tags counted without an array",
         filterQuery([](OrvexRuntimeReplayCatalogFilterQuery& q) { q.tag_name_count = 1; }), filter},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const OrvexRuntimeHandle handle : {runtime, none})
        {
            // A fresh record for each call, so the owner check below speaks about this call alone.
            // A refused query must not leave the host with something to dispose.
            OrvexRuntimeReplayCatalogSnapshot record = EmptyCatalogRecord();
            const Outcome refused = Take(c.call(handle, &record));
            EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(refused.message, c.message);
            EXPECT_EQ(record.owner, nullptr);
        }
        // A snapshot record of the wrong size is refused the same way.
        OrvexRuntimeReplayCatalogSnapshot wrong = EmptyCatalogRecord();
        wrong.size = 160;
        EXPECT_EQ(Code(c.call(runtime, &wrong)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
}

// Adds a saved recording folder to the base fixture, so the tests can read a stored catalog. The
// folder text is a member because queries and edits in the tests keep pointers to it.
class ReplayCatalogExports : public ReplaySettingsExports
{
protected:
    // The base must run first: it creates the collection whose settings `ArgsFromStored` reads.
    // That call also fills `collection_`, which the tests use afterwards as the id of the active
    // collection.
    void SetUp() override
    {
        ReplaySettingsExports::SetUp();
        folder_ = std::filesystem::path(database.Folder()) / "replay";
        std::filesystem::create_directories(folder_);
        folderText_ = U16(folder_.string());
        OrvexRuntimeReplaySettingsArgs args = ArgsFromStored();
        args.recording_folder = folderText_.c_str();
        ASSERT_EQ(Code(orvex_runtime_replay_set_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // Creates a tag in the recording folder's catalog.
    void CreateTag(const char16_t* name, std::uint32_t scope)
    {
        OrvexRuntimeReplayCatalogMutationArgs edit{};
        edit.size = sizeof(edit);
        edit.session_directory = folderText_.c_str();
        edit.operation = 1;
        edit.scope = scope;
        edit.enabled = 1;
        edit.name = name;
        edit.audio_level_percent = 100.0;
        OrvexRuntimeOwnedString id{};
        const Outcome made = Take(orvex_runtime_replay_mutate_catalog(runtime, &edit, &id));
        // An ASSERT in a helper leaves the helper alone; the calling test goes on but is marked as
        // failed. The message from the runtime is printed because the status code says little
        // about why an edit was refused.
        ASSERT_EQ(made.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(made.message.begin(), made.message.end());
        orvex_runtime_owned_string_dispose(&id);
    }

    std::filesystem::path folder_;
    std::u16string folderText_;
};

// Reads one catalog in several ways: with nothing named, by folder together with its collection,
// and by collection with the active one required. It then moves to queries that fail. The same
// query is changed step by step, so each step must clear the fields that would clash with the next
// one.
TEST_F(ReplayCatalogExports, TheStoredCatalogIsReadByFolderOrCollectionAndTheActiveCollectionIsChecked)
{
    CreateTag(u"Goal", 1);
    CreateTag(u"Save", 2);
    // Copied because `collection_` is rewritten whenever `ArgsFromStored` runs, while the query
    // keeps a pointer to this text.
    const std::u16string collection = collection_;

    OrvexRuntimeReplayCatalogQuery query{};
    query.size = sizeof(query);
    OrvexRuntimeReplayCatalogSnapshot record = EmptyCatalogRecord();
    // Nothing named: the active collection's recording folder.
    ASSERT_EQ(Code(orvex_runtime_replay_get_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(View(record.session_directory), folderText_);
    EXPECT_EQ(View(record.buffer_id), collection);
    // ASSERT is needed here because the following lines index the tag array; with fewer than two
    // tags they would read past its end. The tags come back in the order they were created, Goal
    // with scope 1 and then the one with scope 2.
    ASSERT_EQ(record.tag_count, 2u);
    EXPECT_EQ(View(record.tags[0].name), u"Goal");
    EXPECT_EQ(record.tags[0].scope, 1u);
    EXPECT_EQ(record.tags[1].scope, 2u);
    EXPECT_EQ(record.event_list_count, 20u);
    orvex_runtime_replay_catalog_snapshot_dispose(&record);

    query.session_directory = folderText_.c_str();
    query.collection_id = collection.c_str();
    ASSERT_EQ(Code(orvex_runtime_replay_get_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(record.tag_count, 2u);
    orvex_runtime_replay_catalog_snapshot_dispose(&record);

    // The folder has to go before the active collection is required, because the two together are
    // refused by the record check.
    query.session_directory = nullptr;
    query.require_active_collection = 1;
    ASSERT_EQ(Code(orvex_runtime_replay_get_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_replay_catalog_snapshot_dispose(&record);

    // The id is well formed but not the active one. A changed collection is reported as timed out
    // rather than as an invalid argument, so a host can tell an outdated selection from a
    // malformed call.
    query.collection_id = u"col_elsewhere";
    const Outcome changed = Take(orvex_runtime_replay_get_catalog(runtime, &query, &record));
    EXPECT_EQ(changed.code, ORVEX_RUNTIME_STATUS_TIMED_OUT);
    EXPECT_EQ(changed.message, u"The active collection changed. Select the Replay item again.");
    EXPECT_EQ(record.owner, nullptr);

    // The same unknown id without the requirement gives a different answer: the collection is
    // looked up and not found. The flag decides whether the id is compared with the active
    // collection or searched for.
    query.require_active_collection = 0;
    const Outcome unknown = Take(orvex_runtime_replay_get_catalog(runtime, &query, &record));
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(unknown.message, u"Choose an available replay collection.");

    // A folder with no session in it has no catalog, and none is made by reading.
    const std::filesystem::path other = std::filesystem::path(database.Folder()) / "other";
    std::filesystem::create_directories(other);
    const std::u16string otherText = U16(other.string());
    // The unknown collection must be cleared, or it could be the reason for the failure instead of
    // the folder.
    query.collection_id = nullptr;
    query.session_directory = otherText.c_str();
    EXPECT_NE(Code(orvex_runtime_replay_get_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(record.owner, nullptr);
}

// The catalog holds one tag and no events, so the filter has nothing to find. The result must
// still be a success that carries the folder and the catalog's own tag, with an event count of 0.
TEST_F(ReplayCatalogExports, TheFilterKeepsTheCatalogsListsAndTagsAndPassesItsOwnFailures)
{
    CreateTag(u"Goal", 1);
    OrvexRuntimeReplayCatalogFilterQuery query{};
    query.size = sizeof(query);
    query.session_directory = folderText_.c_str();
    query.search_text = u"goal";
    // The query stores a pointer to this array, so the array has to live until the call returns.
    // The pointer is cleared below, before the query is used without tags.
    const char16_t* tags[] = {u"Goal"};
    query.tag_names = tags;
    query.tag_name_count = 1;
    OrvexRuntimeReplayCatalogSnapshot record = EmptyCatalogRecord();
    const Outcome filtered = Take(orvex_runtime_replay_filter_catalog(runtime, &query, &record));
    ASSERT_EQ(filtered.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(filtered.message.begin(), filtered.message.end());
    EXPECT_EQ(View(record.session_directory), folderText_);
    EXPECT_EQ(record.tag_count, 1u);
    EXPECT_EQ(record.event_count, 0u);
    orvex_runtime_replay_catalog_snapshot_dispose(&record);

    // No tags and a null array are accepted.
    query.tag_names = nullptr;
    query.tag_name_count = 0;
    ASSERT_EQ(Code(orvex_runtime_replay_filter_catalog(runtime, &query, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_replay_catalog_snapshot_dispose(&record);
}

// Checks the records of the tag-file import and export, then writes a file and reads it back. The
// import hands out two texts, one for event tags and one for playlist tags, and the caller must
// dispose both after a success.
TEST_F(ReplaySettingsExports, TagFileRecordsAreCheckedAndTheFilesCarryBothTagTexts)
{
    OrvexRuntimeReplayTagFileImportArgs import{};
    import.size = sizeof(import);
    import.file_path = u"/tmp/tags.txt";
    OrvexRuntimeOwnedString events{};
    OrvexRuntimeOwnedString playlists{};
    const std::u16string importRefused = u"Replay tag-file import arguments are not valid.";
    EXPECT_EQ(Take(orvex_runtime_replay_import_tag_file(runtime, &import, nullptr, &playlists)).message, importRefused);
    EXPECT_EQ(Take(orvex_runtime_replay_import_tag_file(runtime, nullptr, &events, &playlists)).message, importRefused);
    import.reserved = 1;
    EXPECT_EQ(Take(orvex_runtime_replay_import_tag_file(runtime, &import, &events, &playlists)).message, importRefused);
    import.reserved = 0;
    import.file_path = u"";
    EXPECT_EQ(Take(orvex_runtime_replay_import_tag_file(runtime, &import, &events, &playlists)).message, importRefused);
    // After these refusals the size is still the 0 it started with, so a broken import record
    // leaves the receivers untouched. Compare the missing file at the end, where the record is
    // valid and the receivers are reset to size 32.
    EXPECT_EQ(events.size, 0u);

    OrvexRuntimeReplayTagFileExportArgs exportArgs{};
    exportArgs.size = sizeof(exportArgs);
    const std::u16string exportRefused = u"Replay tag-file export arguments are not valid.";
    EXPECT_EQ(Take(orvex_runtime_replay_export_tag_file(runtime, &exportArgs)).message, exportRefused);
    exportArgs.file_path = u"/tmp/tags.txt";
    // The path is valid now, so the wrong size is the one remaining error. The proper size is put
    // back before the real export.
    exportArgs.size = 32;
    EXPECT_EQ(Take(orvex_runtime_replay_export_tag_file(runtime, &exportArgs)).message, exportRefused);
    exportArgs.size = sizeof(exportArgs);

    // A file written from two tag texts reads back as one name per line, sorted
    // ignoring case, each spelling once.
    const std::filesystem::path file = std::filesystem::path(database.Folder()) / "tags" / "vocabulary.txt";
    const std::u16string fileText = U16(file.string());
    exportArgs.file_path = fileText.c_str();
    // Both `;` and `,` separate names, so the text gives `b`, `A` and `a`. The last two are equal
    // when case is ignored and the first spelling stays; sorting puts `A` before `b`, which gives
    // `A`, a line break and `b`.
    exportArgs.event_tags = u"b;A,a";
    const Outcome exported = Take(orvex_runtime_replay_export_tag_file(runtime, &exportArgs));
    ASSERT_EQ(exported.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(exported.message.begin(), exported.message.end());
    import.file_path = fileText.c_str();
    // A leftover size in the receiver does not stop the import. The receiver is output only,
    // unlike the argument records, whose size is checked.
    events.size = 5;
    ASSERT_EQ(Code(orvex_runtime_replay_import_tag_file(runtime, &import, &events, &playlists)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(events.data, events.length), u"A\r\nb");
    // The export record had no playlist tags, so that part comes back empty. It shows that the
    // event tags do not spill into the other text.
    EXPECT_EQ(playlists.length, 0u);
    orvex_runtime_owned_string_dispose(&events);
    orvex_runtime_owned_string_dispose(&playlists);

    // Null texts write two empty sections; a missing file fails the import.
    exportArgs.event_tags = nullptr;
    // Writes to the same path again. The import that follows finds no names, so the earlier
    // contents have been replaced, not added to.
    ASSERT_EQ(Code(orvex_runtime_replay_export_tag_file(runtime, &exportArgs)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_replay_import_tag_file(runtime, &import, &events, &playlists)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(events.length, 0u);
    orvex_runtime_owned_string_dispose(&events);
    orvex_runtime_owned_string_dispose(&playlists);
    const std::u16string missing = U16((std::filesystem::path(database.Folder()) / "none.txt").string());
    import.file_path = missing.c_str();
    EXPECT_NE(Code(orvex_runtime_replay_import_tag_file(runtime, &import, &events, &playlists)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // A file that cannot be read fails after the record check, and by then the receivers have been
    // reset: size 32 and no data. There is nothing left to release.
    EXPECT_EQ(events.size, 32u);
    EXPECT_EQ(events.data, nullptr);
}

} // namespace
