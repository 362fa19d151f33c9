// Replay query jobs as a host meets them: the sub-kinds and numbers refused at begin,
// and jobs that read the replay state through the standalone replay exports, handing
// back the records those exports fill.

#include "orvex/runtime/replay.h"
#include "tests/abi/workspace_job_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

using namespace OrvexWorkspaceJobTest;

namespace
{

// Every job in this group of tests starts with this command number, and the second argument of
// Args picks the query: 100, 101, 103, 105 and 106 are accepted below, 107 is refused.
constexpr std::uint32_t kReplayCommand = 76;

// Compared word for word with the refusal message, so a new wording in the runtime has to be made
// here too.
const std::u16string NotAvailable = u"The requested operation is not available.";

// Cuts each UTF-16 unit down to one char, which keeps ASCII text only. That is enough for failure
// output, and no check compares the result.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Holds its own copies of the code and message, because the snapshot they come from is disposed
// before ReadQuery returns.
struct QueryFinished
{
    std::uint32_t code = 0;
    std::u16string message;
};

// Reads the finished job, shows its snapshot to `inspect` and releases the job.
QueryFinished ReadQuery(OrvexRuntimeHandle runtime, std::uint64_t id,
                        const std::function<void(const OrvexRuntimeWorkspaceJobSnapshot&)>& inspect)
{
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    QueryFinished finished;
    // EXPECT is used because the function returns a value: a fatal ASSERT expands to a plain
    // return and compiles only in a void function.
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    finished.code = snapshot.resultCode;
    finished.message = Read(snapshot.message);
    // The records behind the snapshot's pointers are there for this call only, as the dispose
    // follows at once. An ASSERT that fails inside the callback leaves just the callback, so the
    // dispose and the release still run.
    inspect(snapshot);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return finished;
}

// Each row breaks one rule of the replay command, and the job must be turned down by the begin
// call itself, with no id and no completion.
TEST_F(WorkspaceJobs, ReplayQueryArgumentsAreRefusedAtBegin)
{
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        std::int64_t number64;
        std::uint64_t number72;
        bool payload;
    };
    // The rows sit right beside accepted values: 107 follows 106, the highest sub-kind used here,
    // and recorders 0 and 3 enclose the valid 1 and 2. The fifth row keeps number64 at the
    // accepted 1, so that number72 is the only value at fault.
    const Case cases[] = {
        {"sub-kind 107", 107, 0, 0, false},
        {"recorder 0", 101, 0, 0, false},
        {"recorder 3", 101, 3, 0, false},
        {"catalog filter flag 2", 103, 2, 0, false},
        {"catalog with disabled flag 2", 103, 1, 2, false},
        {"status with a record", 100, 0, 0, true},
    };
    Jobs jobs(runtime);
    std::uint32_t record = 4;
    for (const Case& entry : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, entry.subKind);
        args.number64 = entry.number64;
        args.number72 = entry.number72;
        // Pointer and size change together: a row without a payload passes null and 0, one with a
        // payload passes the four bytes of `record`, which outlives the loop.
        args.payload = entry.payload ? &record : nullptr;
        args.payloadSize = entry.payload ? sizeof(record) : 0;
        Outcome refusal;
        // An id of 0 means that no job was started, so there is nothing to read or release
        // afterwards.
        EXPECT_EQ(jobs.Run(args, &refusal), 0u) << entry.name;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
        EXPECT_EQ(refusal.message, NotAvailable) << entry.name;
    }
    // Checked once after all rows: a refusal is reported through the begin call alone and must not
    // also arrive as a completion.
    EXPECT_EQ(jobs.Completions().Count(), 0);
}

// Asks the standalone exports first and keeps their answers, then expects the job to hand back the
// same ones. Nothing between the two reads starts or stops a recorder, so the states can be
// compared directly.
TEST_F(WorkspaceJobs, TheReplayStatusJobReadsBothRecordersThePlaybackAndTheSettings)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    std::uint32_t directStates[2] = {};
    for (std::uint32_t kind = 1; kind <= 2; ++kind)
    {
        OrvexRuntimeReplayBufferSnapshot direct{};
        direct.size = sizeof(direct);
        direct.recorder_kind = kind;
        ASSERT_EQ(Code(orvex_runtime_replay_get_buffer_snapshot(runtime, &direct)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // Recorder kinds count from 1 and the array from 0, so kind 2 is stored at index 1.
        directStates[kind - 1] = direct.state;
        orvex_runtime_replay_buffer_snapshot_dispose(&direct);
    }
    OrvexRuntimeOwnedString folder{};
    folder.size = sizeof(folder);
    const Outcome folderStatus = Take(orvex_runtime_replay_get_default_export_folder(runtime, &folder));
    // The text is copied before the dispose below, and a null pointer, as when no folder was
    // found, becomes an empty string.
    const std::u16string directFolder =
        folder.data == nullptr ? std::u16string() : std::u16string(folder.data, folder.length);
    orvex_runtime_owned_string_dispose(&folder);
    // Either answer is fine, since a machine may have no default export folder. Any other code
    // would leave the job's result id with nothing to be compared to.
    ASSERT_TRUE(folderStatus.code == ORVEX_RUNTIME_STATUS_SUCCESS ||
                folderStatus.code == ORVEX_RUNTIME_STATUS_NOT_FOUND);

    const std::uint64_t id = jobs.Run(Args(kReplayCommand, 100));
    ASSERT_NE(id, 0u);
    const QueryFinished finished =
        ReadQuery(runtime, id,
                  [&](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                  {
                      // The order matters: the first slot must hold recorder 1 and the second
                      // recorder 2, which the loop checks through recorder_kind.
                      const void* recorders[2] = {snapshot.replayRecorder, snapshot.replayRecorder2};
                      for (std::uint32_t kind = 1; kind <= 2; ++kind)
                      {
                          // Fatal, because the next statement dereferences the pointer.
                          ASSERT_NE(recorders[kind - 1], nullptr) << kind;
                          const auto& recorder =
                              *static_cast<const OrvexRuntimeReplayBufferSnapshot*>(recorders[kind - 1]);
                          EXPECT_EQ(recorder.recorder_kind, kind);
                          EXPECT_EQ(recorder.state, directStates[kind - 1]) << kind;
                      }
                      EXPECT_NE(snapshot.replayPlayback, nullptr);
                      EXPECT_NE(snapshot.replaySettings, nullptr);
                      // The status query does not carry a catalog, so this slot stays null while
                      // the other replay slots are filled.
                      EXPECT_EQ(snapshot.replayCatalog, nullptr);
                      // Without a default export folder the job still succeeds, with an empty id.
                      EXPECT_EQ(Read(snapshot.resultId),
                                folderStatus.code == ORVEX_RUNTIME_STATUS_SUCCESS ? directFolder : std::u16string());
                  });
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);

    // One recorder alone goes into the first slot.
    OrvexRuntimeWorkspaceJobArgs one = Args(kReplayCommand, 101);
    // Recorder 2 is asked for on purpose: with recorder 1 the test could not tell a first slot
    // filled by request from one that is tied to recorder 1.
    one.number64 = 2;
    const std::uint64_t oneId = jobs.Run(one);
    ASSERT_NE(oneId, 0u);
    ReadQuery(runtime, oneId,
              [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
              {
                  ASSERT_NE(snapshot.replayRecorder, nullptr);
                  EXPECT_EQ(
                      static_cast<const OrvexRuntimeReplayBufferSnapshot*>(snapshot.replayRecorder)->recorder_kind, 2u);
                  EXPECT_EQ(snapshot.replayRecorder2, nullptr);
                  EXPECT_EQ(snapshot.replaySettings, nullptr);
              });
}

// Here the jobs do begin and get an id, and the failure comes with the finished job, carrying the
// code and message that the matching export gives when called directly.
TEST_F(WorkspaceJobs, ReplayCatalogAndTagQueriesFailAsTheirExportsDo)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    OrvexRuntimeReplayCatalogSnapshot catalog{};
    catalog.size = sizeof(catalog);
    OrvexRuntimeReplayCatalogFilterQuery filter{};
    filter.size = sizeof(filter);
    filter.session_directory = u"";
    filter.search_text = u"";
    const Outcome directFilter = Take(orvex_runtime_replay_filter_catalog(runtime, &filter, &catalog));
    // The comparison below is about failures, so the direct call has to fail first; the same holds
    // for the import.
    ASSERT_NE(directFilter.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Both the direct import and the job arguments point into this string, so it must stay alive
    // and unchanged until the last job has finished.
    const std::u16string missing = u"/nonexistent/orvex-replay-tags.json";
    OrvexRuntimeReplayTagFileImportArgs import{};
    import.size = sizeof(import);
    import.file_path = missing.c_str();
    OrvexRuntimeOwnedString first{};
    first.size = sizeof(first);
    OrvexRuntimeOwnedString second{};
    second.size = sizeof(second);
    const Outcome directImport = Take(orvex_runtime_replay_import_tag_file(runtime, &import, &first, &second));
    orvex_runtime_owned_string_dispose(&first);
    orvex_runtime_owned_string_dispose(&second);
    ASSERT_NE(directImport.code, ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeWorkspaceJobArgs filtered = Args(kReplayCommand, 103);
    // Turns on the filter flag, for which 2 was refused at begin. No session folder is given, to
    // match the empty one in the direct call.
    filtered.number64 = 1;
    OrvexRuntimeWorkspaceJobArgs imported = Args(kReplayCommand, 106);
    imported.text32 = missing.c_str();
    struct Case
    {
        const char* name;
        // Copies the argument struct but not the text it points to, which still belongs to
        // `missing`.
        OrvexRuntimeWorkspaceJobArgs args;
        Outcome direct;
    };
    const Case cases[] = {
        {"filter without a session folder", filtered, directFilter},
        {"import of a missing tag file", imported, directImport},
    };
    for (const Case& entry : cases)
    {
        const std::uint64_t id = jobs.Run(entry.args);
        ASSERT_NE(id, 0u) << entry.name;
        const QueryFinished finished = ReadQuery(runtime, id,
                                                 [&](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                                                 {
                                                     // A failed query must leave its result slots empty,
                                                     // so a host cannot take a partial record for an
                                                     // answer.
                                                     EXPECT_EQ(snapshot.replayCatalog, nullptr) << entry.name;
                                                     EXPECT_EQ(snapshot.replayText1.length, 0u) << entry.name;
                                                 });
        EXPECT_EQ(finished.code, entry.direct.code) << entry.name;
        EXPECT_EQ(finished.message, entry.direct.message) << entry.name;
    }

    // The default catalog needs no recording: it is stored in the outcome.
    const std::uint64_t id = jobs.Run(Args(kReplayCommand, 105));
    ASSERT_NE(id, 0u);
    const QueryFinished finished =
        ReadQuery(runtime, id,
                  [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot) { EXPECT_NE(snapshot.replayCatalog, nullptr); });
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);
}

} // namespace
