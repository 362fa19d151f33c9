// The replay control jobs as a host meets them: the arguments refused at begin, and
// jobs that run the standalone replay commands' own bodies with the texts copied at
// begin.

#include "orvex/runtime/replay.h"
#include "tests/abi/workspace_job_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace OrvexWorkspaceJobTest;

namespace
{

// Checks that replay control jobs behave as the standalone replay functions do. A job picks its
// command by sub-kind and takes its arguments from a number, a text, or a payload pointer with its
// size. Malformed arguments are refused at begin, with no id and no completion; a request that is
// well formed but fails in the command gets an id and reports the failure as its result. To find
// the expected result, most tests make the direct call first and then compare code and message.
// Two tests overwrite the host's text right after begin, because the job has to work from its own
// copy.
constexpr std::uint32_t kReplayCommand = 76;

// The first text belongs to requests refused at begin, the second to a removal job that ran and
// failed. Both are compared exactly.
const std::u16string NotAvailable = u"The requested operation is not available.";
const std::u16string CollectionChanged = u"The active collection changed. Reopen Replay settings and try again.";

// Meant for failure output only: one char per UTF-16 unit, so text outside ASCII is garbled.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

TEST_F(WorkspaceJobs, ReplayCommandArgumentsAreRefusedAtBegin)
{
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        std::int64_t number64;
        const char16_t* text8;
        // Separate from the size so that a pointer without a size and a size without a pointer can
        // both be tried.
        bool payload;
        std::uint64_t payloadSize;
    };
    // The number cases sit just outside an unsigned 32-bit input number. Cut down to 32 bits,
    // 4294967296 would become 0 and -1 would become 4294967295, a value accepted at begin in a
    // later test, so the check has to look at the full 64-bit number.
    const Case cases[] = {
        {"no sub-kind", 0, 0, nullptr, false, 0},
        {"unknown sub-kind", 24, 0, nullptr, false, 0},
        {"swap with a record", 8, 0, nullptr, true, 4},
        {"swap with a record size only", 8, 0, nullptr, false, 4},
        {"swap with a record pointer only", 8, 0, nullptr, true, 0},
        {"input number 0", 14, 0, nullptr, false, 0},
        {"input number beyond 32 bits", 14, 4294967296, nullptr, false, 0},
        {"negative input number", 14, -1, nullptr, false, 0},
        {"removal without a collection", 20, 0, nullptr, false, 0},
        {"removal with an empty collection", 20, 0, u"", false, 0},
        {"a record command without its record", 6, 0, nullptr, false, 0},
        {"a record command with a record of another size", 6, 0, nullptr, true, 4},
    };
    Jobs jobs(runtime);
    // Four real bytes, matching the payload size of 4 in the table, so reading that many bytes
    // stays within the variable.
    std::uint32_t record = 4;
    for (const Case& entry : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, entry.subKind);
        args.number64 = entry.number64;
        args.text8 = entry.text8;
        args.payload = entry.payload ? &record : nullptr;
        args.payloadSize = entry.payloadSize;
        Outcome refusal;
        // An id of 0 says nothing was queued; the reason is then in the outcome filled by the
        // call.
        EXPECT_EQ(jobs.Run(args, &refusal), 0u) << entry.name;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
        EXPECT_EQ(refusal.message, NotAvailable) << entry.name;
    }
    // A refused begin must not call the completion callback either, so after all the cases the
    // count is still zero.
    EXPECT_EQ(jobs.Completions().Count(), 0);
}

// The copy of a record command is checked at begin: its own size field, the panel
// preferences' flag and the settings' catalog rows.
TEST_F(WorkspaceJobs, ReplayRecordsAreCheckedWhenTheyAreCopied)
{
    Jobs jobs(runtime);
    // True only when no id was given and both the code and the message are those of a refusal at
    // begin. The callers below pass the true size of the struct, which leaves the contents of the
    // record as the cause.
    const auto refused = [&](std::uint32_t subKind, const void* payload, std::uint64_t size)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, subKind);
        args.payload = payload;
        args.payloadSize = size;
        Outcome refusal;
        const bool queued = jobs.Run(args, &refusal) != 0;
        return !queued && refusal.code == ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT && refusal.message == NotAvailable;
    };
    OrvexRuntimeReplayControlTargetArgs target{sizeof(target), 1, 0};
    // Only the record's own size field is wrong here; the payload size given with the job still
    // matches the struct.
    target.size = sizeof(target) + 1;
    EXPECT_TRUE(refused(6, &target, sizeof(target))) << "own size one larger";
    target.size = 8;
    EXPECT_TRUE(refused(6, &target, sizeof(target))) << "own size smaller";

    // The other three numbers are the ones a later test stores successfully with a flag of 1, so
    // the flag alone is at fault.
    OrvexRuntimeReplayPanelPreferencesArgs preferences{sizeof(preferences), 2, 5, 10, 15};
    EXPECT_TRUE(refused(17, &preferences, sizeof(preferences))) << "a flag of 2";

    // Every row gets a correct size and a name, so the count is what gets refused. A later test
    // sends 65 rows, which pass begin and fail only in the command; 4097 are not even queued.
    std::vector<OrvexRuntimeReplayInitialCatalogRow> rows(4097);
    for (OrvexRuntimeReplayInitialCatalogRow& row : rows)
    {
        row.size = sizeof(row);
        row.name = u"Events";
    }
    OrvexRuntimeReplaySettingsArgs settings{};
    settings.size = sizeof(settings);
    settings.initial_event_lists = rows.data();
    settings.initial_event_list_count = rows.size();
    EXPECT_TRUE(refused(18, &settings, sizeof(settings))) << "4097 rows";
    // With the count down to 2, the row at index 1 is the last one looked at and the only one with
    // a wrong size.
    settings.initial_event_list_count = 2;
    rows[1].size = 24;
    EXPECT_TRUE(refused(18, &settings, sizeof(settings))) << "a row of 24 bytes";
    // The event lists are switched off to leave one fault: a playlist count of 1 while the
    // playlist pointer is still null from the zeroed struct.
    settings.initial_event_list_count = 0;
    settings.initial_playlist_count = 1;
    EXPECT_TRUE(refused(18, &settings, sizeof(settings))) << "rows without their list";
    EXPECT_EQ(jobs.Completions().Count(), 0);
}

TEST_F(WorkspaceJobs, ReplayRecordJobsAnswerAsTheStandaloneCommandsDo)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    // The process id keeps test processes running at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex-replay-jobs-" + std::to_string(::getpid()));
    // An empty folder to record into, and the tag file beside it.
    std::filesystem::create_directories(folder / "recordings");
    const std::string folderText = (folder / "recordings").string();
    const std::u16string recordingFolder(folderText.begin(), folderText.end());
    const std::string tagText = (folder / "tags.json").string();

    const OrvexRuntimeReplayControlTargetArgs target{sizeof(target), 2, 0};
    // Its size field is right, so it passes the checks at begin and the unknown target 9 is turned
    // down by the command itself.
    const OrvexRuntimeReplayControlTargetArgs badTarget{sizeof(badTarget), 9, 0};
    const OrvexRuntimeReplayMusicControlArgs music{sizeof(music), 1};
    const OrvexRuntimeReplayChannelInputArgs input{sizeof(input), 1, 1, 0};
    OrvexRuntimeReplayPlaybackControlArgs audio{};
    audio.size = sizeof(audio);
    audio.channel = 1;
    audio.audio_enabled = 1;
    // A copy of the good record that differs only in the reserved field. Its size still matches,
    // so the job is queued and the failure comes from the command.
    OrvexRuntimeReplayPlaybackControlArgs badAudio = audio;
    badAudio.reserved = 1;
    const OrvexRuntimeReplayRecordingFolderArgs validFolder{sizeof(validFolder), 0, recordingFolder.c_str(), 0};
    const OrvexRuntimeReplayRecordingFolderArgs relativeFolder{sizeof(relativeFolder), 0, u"relative/folder", 0};
    OrvexRuntimeReplayTagFileExportArgs tags{};
    tags.size = sizeof(tags);
    const std::u16string tagFile(tagText.begin(), tagText.end());
    tags.file_path = tagFile.c_str();
    tags.event_tags = u"Goal";
    // Few enough rows to be accepted at begin, too many for the settings command.
    std::vector<OrvexRuntimeReplayInitialCatalogRow> rows(65);
    for (OrvexRuntimeReplayInitialCatalogRow& row : rows)
    {
        row.size = sizeof(row);
        row.number = 1;
        row.name = u"Events";
    }
    OrvexRuntimeReplaySettingsArgs tooManyRows{};
    tooManyRows.size = sizeof(tooManyRows);
    tooManyRows.recording_folder = recordingFolder.c_str();
    tooManyRows.initial_event_lists = rows.data();
    tooManyRows.initial_event_list_count = rows.size();
    const OrvexRuntimeReplayPanelPreferencesArgs preferences{sizeof(preferences), 1, 5, 10, 15};

    // One command with its payload and the outcome the job has to reproduce.
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        const void* payload;
        std::uint64_t size;
        Outcome direct;
    };
    // The direct calls are made while this table is built, from top to bottom, so all of them have
    // finished before the first job starts. Panel preferences have no direct call here; success
    // with an empty message is written in by hand, and the stored values are read back at the end.
    const Case cases[] = {
        {"control target", 6, &target, sizeof(target), Take(orvex_runtime_replay_set_control_target(runtime, &target))},
        {"unknown control target", 6, &badTarget, sizeof(badTarget),
         Take(orvex_runtime_replay_set_control_target(runtime, &badTarget))},
        {"music", 9, &music, sizeof(music), Take(orvex_runtime_replay_set_music_enabled(runtime, &music))},
        {"channel input", 7, &input, sizeof(input), Take(orvex_runtime_replay_set_channel_input(runtime, &input))},
        {"channel audio", 10, &audio, sizeof(audio), Take(orvex_runtime_replay_set_channel_audio_enabled(runtime, &audio))},
        {"channel audio of a bad record", 10, &badAudio, sizeof(badAudio),
         Take(orvex_runtime_replay_set_channel_audio_enabled(runtime, &badAudio))},
        {"push to preview of a bad record", 11, &badAudio, sizeof(badAudio),
         Take(orvex_runtime_replay_push_channel_to_preview(runtime, &badAudio))},
        {"a folder to record into", 19, &validFolder, sizeof(validFolder),
         Take(orvex_runtime_replay_validate_recording_folder(runtime, &validFolder))},
        {"a relative folder", 19, &relativeFolder, sizeof(relativeFolder),
         Take(orvex_runtime_replay_validate_recording_folder(runtime, &relativeFolder))},
        {"tag file", 21, &tags, sizeof(tags), Take(orvex_runtime_replay_export_tag_file(runtime, &tags))},
        {"settings with 65 rows", 18, &tooManyRows, sizeof(tooManyRows),
         Take(orvex_runtime_replay_set_settings(runtime, &tooManyRows))},
        {"panel preferences", 17, &preferences, sizeof(preferences), Outcome{ORVEX_RUNTIME_STATUS_SUCCESS, {}}},
    };
    // These checks pin the direct results by position, so that success and failure are both really
    // covered: 0 is the good target, 1 the unknown target, 5 the bad audio record, 8 the relative
    // folder and 10 the 65 rows. Inserting a row above any of them means renumbering here.
    ASSERT_EQ(cases[0].direct.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(cases[0].direct.message);
    ASSERT_NE(cases[1].direct.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(cases[5].direct.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(cases[8].direct.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(cases[10].direct.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    for (const Case& entry : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, entry.subKind);
        args.payload = entry.payload;
        args.payloadSize = entry.size;
        const std::uint64_t id = jobs.Run(args);
        // The failing commands must get an id as well, because their records are well formed and
        // the error belongs to the job's result.
        ASSERT_NE(id, 0u) << entry.name;
        const Finished finished = jobs.ReadAndRelease(id);
        EXPECT_EQ(finished.code, entry.direct.code) << entry.name << ": " << Narrow(finished.message);
        EXPECT_EQ(finished.message, entry.direct.message) << entry.name;
    }

    // The panel preferences are kept as they are.
    OrvexRuntimeReplaySettingsSnapshot stored{};
    stored.size = sizeof(stored);
    ASSERT_EQ(Code(orvex_runtime_replay_get_settings(runtime, &stored)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The 1, 5 and 15 are the flag and the first and last numbers of the preferences record sent
    // by the final job in the table.
    EXPECT_EQ(stored.show_channel_cards, 1u);
    EXPECT_EQ(stored.quick_a_seconds, 5);
    EXPECT_EQ(stored.quick_c_seconds, 15);
    orvex_runtime_replay_settings_snapshot_dispose(&stored);
    std::filesystem::remove_all(folder);
}

TEST_F(WorkspaceJobs, AReplayJobKeepsTheTextsItWasBegunWithAndAFailedEstimateStillShowsOne)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    // The host's text changes after begin into a folder that could not be recorded to;
    // the job checks the folder it was begun with.
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("orvex-replay-copy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    const std::string folderText = empty.string();
    std::u16string folder(folderText.begin(), folderText.end());
    // Holds a pointer to the string's buffer, not a copy, which is what lets the later overwrite
    // reach the host's record.
    const OrvexRuntimeReplayRecordingFolderArgs record{sizeof(record), 0, folder.c_str(), 0};
    const Outcome direct = Take(orvex_runtime_replay_validate_recording_folder(runtime, &record));
    ASSERT_EQ(direct.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(direct.message);
    OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, 19);
    args.payload = &record;
    args.payloadSize = sizeof(record);
    std::uint64_t id = 0;
    // Begin is called directly so that the test gets control back between the start of the job and
    // the wait for its completion.
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &args, &id, &Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The length stays the same, so the string keeps its buffer and the record's pointer now leads
    // to a run of x characters. That is a relative name, the sort of folder the validation
    // refuses, so success shows that the job used the earlier text.
    folder.assign(folder.size(), u'x');
    ASSERT_TRUE(jobs.Completions().WaitFor(1));
    EXPECT_EQ(jobs.ReadAndRelease(id).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeReplayRecordingEstimateArgs estimate{};
    estimate.size = sizeof(estimate);
    estimate.quality = 7;
    OrvexRuntimeReplayRecordingEstimateSnapshot directEstimate{};
    directEstimate.size = sizeof(directEstimate);
    const Outcome refused = Take(orvex_runtime_replay_get_recording_storage_estimate(runtime, &estimate, &directEstimate));
    // The expected code comes from this direct call, which has to fail for the case to mean
    // anything.
    ASSERT_NE(refused.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Assigning a fresh struct also clears the folder payload left from the first job.
    args = Args(kReplayCommand, 23);
    args.payload = &estimate;
    args.payloadSize = sizeof(estimate);
    id = jobs.Run(args);
    ASSERT_NE(id, 0u);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, refused.code);
    // A failed job still has to attach an estimate, so a host can read it without a null check of
    // its own.
    ASSERT_NE(snapshot.recordingEstimate, nullptr);
    OrvexRuntimeReplayRecordingEstimateSnapshot zero{};
    zero.size = sizeof(zero);
    // Compares the whole record byte by byte: everything is zero except the size field. It has to
    // happen before the dispose below, since the estimate is reached through the snapshot.
    EXPECT_EQ(std::memcmp(snapshot.recordingEstimate, &zero, sizeof(zero)), 0);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    std::filesystem::remove_all(empty);
}

TEST_F(WorkspaceJobs, ReplayJobsAnswerAsTheStandaloneCommandsDo)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        std::int64_t number64;
        // Whatever the direct call returned, success or failure; the test asks only that the job
        // agrees.
        Outcome direct;
    };
    // 4294967295 is the largest number an unsigned 32-bit input can hold. One more is refused at
    // begin in the first test, and here the value must reach the command uncut.
    const Case cases[] = {
        {"swap", 8, 0, Take(orvex_runtime_replay_swap_program_preview(runtime))},
        {"largest input", 14, 4294967295, Take(orvex_runtime_replay_toggle_event_input(runtime, 4294967295u))},
        {"first input", 14, 1, Take(orvex_runtime_replay_toggle_event_input(runtime, 1))},
    };
    for (const Case& entry : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, entry.subKind);
        args.number64 = entry.number64;
        const std::uint64_t id = jobs.Run(args);
        ASSERT_NE(id, 0u) << entry.name;
        const Finished finished = jobs.ReadAndRelease(id);
        // The state says the job ran to its end, and is expected even when the command's code is a
        // failure.
        EXPECT_EQ(finished.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED) << entry.name;
        EXPECT_EQ(finished.code, entry.direct.code) << entry.name << ": " << Narrow(finished.message);
        EXPECT_EQ(finished.message, entry.direct.message) << entry.name;
    }
}

TEST_F(WorkspaceJobs, AReplayRemovalForAnotherCollectionFailsWithTheCopiedName)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    // The host's buffer changes after begin; the job keeps the name it was begun with.
    std::u16string collection = u"another-collection";
    OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, 20);
    args.text8 = collection.c_str();
    std::uint64_t id = 0;
    // Begin takes any name that is not empty. Whether it matches the active collection is settled
    // when the job runs, so the mismatch arrives as the job's result, with a message of its own
    // instead of the general refusal.
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &args, &id, &Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    collection.assign(collection.size(), u'x');
    // The result may be read only after the completion has come in, because begin returns without
    // waiting for the job.
    ASSERT_TRUE(jobs.Completions().WaitFor(1));
    const Finished finished = jobs.ReadAndRelease(id);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << Narrow(finished.message);
    EXPECT_EQ(finished.message, CollectionChanged);
}

} // namespace
