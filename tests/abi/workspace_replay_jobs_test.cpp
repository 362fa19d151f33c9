// The replay control jobs as a host meets them: the arguments refused at begin, and
// jobs that run the standalone replay commands' own bodies with the texts copied at
// begin.

#include "orvex/runtime/replay.h"
#include "tests/abi/workspace_job_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvexWorkspaceJobTest;

namespace
{

constexpr std::uint32_t kReplayCommand = 76;

const std::u16string NotAvailable = u"The requested operation is not available.";
const std::u16string CollectionChanged = u"The active collection changed. Reopen Replay settings and try again.";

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
        bool payload;
        std::uint64_t payloadSize;
    };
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
    };
    Jobs jobs(runtime);
    std::uint32_t record = 4;
    for (const Case& entry : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kReplayCommand, entry.subKind);
        args.number64 = entry.number64;
        args.text8 = entry.text8;
        args.payload = entry.payload ? &record : nullptr;
        args.payloadSize = entry.payloadSize;
        Outcome refusal;
        EXPECT_EQ(jobs.Run(args, &refusal), 0u) << entry.name;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
        EXPECT_EQ(refusal.message, NotAvailable) << entry.name;
    }
    EXPECT_EQ(jobs.Completions().Count(), 0);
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
        Outcome direct;
    };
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
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &args, &id, &Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    collection.assign(collection.size(), u'x');
    ASSERT_TRUE(jobs.Completions().WaitFor(1));
    const Finished finished = jobs.ReadAndRelease(id);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << Narrow(finished.message);
    EXPECT_EQ(finished.message, CollectionChanged);
}

} // namespace
