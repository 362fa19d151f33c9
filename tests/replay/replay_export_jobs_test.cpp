// The background replay export's rules that need no export: how its end becomes a
// state, which sentence each state reads, and the progress the host shows.

#include "runtime/replay/ReplayResult.h"
#include "runtime/session/ApplicationSessionReplayExport.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

using Replay::ReplayErrorCode;

// Checks three functions that work on plain values, with no session or thread: one turns the
// result of an export into the job's final state and counts, one picks the sentence for a state,
// and one works out a percentage. They share the state numbers 1 queued, 2 running, 3 complete, 4
// failed and 5 canceled. FinishReplayExportJob settles the state and counts that the other two
// take as arguments.
TEST(ReplayExportJobs, AnEndedExportBecomesCanceledFailedOrCompleteWithEveryFileCounted)
{
    struct Case
    {
        const char* name;
        ReplayErrorCode code;
        bool cancelRequested;
        std::uint64_t reportedTotal;
        std::uint32_t state;
        std::uint64_t completed;
        std::uint64_t total;
    };
    // After the name come the result code, the cancel flag and the reported total, then the
    // expected state, completed and total. A requested cancel wins over a result of Ok.
    const Case cases[] = {
        {"canceled by the export", ReplayErrorCode::Cancelled, false, 3, 5, 1, 3},
        {"a cancel that came after the last file", ReplayErrorCode::Ok, true, 3, 5, 1, 3},
        {"a failure", ReplayErrorCode::StorageFailure, false, 3, 4, 1, 3},
        {"a success that never reported a count", ReplayErrorCode::Ok, false, 0, 3, 2, 2},
        {"a success keeps the reported count", ReplayErrorCode::Ok, false, 3, 3, 2, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayExportJobRecord job;
        job.cancelRequested = c.cancelRequested;
        // One file counted against two in the result: success raises the count to 2, while a
        // canceled or failed job keeps its 1.
        job.completedFiles = 1;
        job.totalFiles = c.reportedTotal;
        Replay::ReplayExportResult result;
        result.result = Replay::MakeReplayResult(c.code, c.code == ReplayErrorCode::Ok ? L"" : L"Stopped.");
        result.files.resize(2);
        FinishReplayExportJob(job, result);
        EXPECT_EQ(job.state, c.state);
        EXPECT_EQ(job.completedFiles, c.completed);
        EXPECT_EQ(job.totalFiles, c.total);
        EXPECT_EQ(job.result.files.size(), 2u) << "the finished files stay readable";
    }
}

TEST(ReplayExportJobs, EachStateReadsItsSentenceAndAPendingCancelOnlyWhileTheJobIsUnfinished)
{
    struct Case
    {
        std::uint32_t state;
        bool cancelRequested;
        std::wstring text;
    };
    // A pending cancel replaces the sentence of states 1 and 2; the ended states keep theirs.
    // Numbers outside 1 to 5 read as empty text, even with a cancel.
    const Case cases[] = {
        {1, false, L"Replay export is queued."},
        {2, false, L"Replay export is running."},
        {1, true, L"Canceling Replay export."},
        {2, true, L"Canceling Replay export."},
        {3, true, L"Replay export complete."},
        {4, false, L"Replay export could not be completed."},
        {5, true, L"Replay export was canceled."},
        {0, false, L""},
        {6, true, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " cancel " << c.cancelRequested);
        EXPECT_EQ(ReplayExportJobStatusText(c.state, c.cancelRequested), c.text);
    }
}

TEST(ReplayExportJobs, ProgressIsTheShareOfFilesDoneAndAlwaysWholeOnceComplete)
{
    struct Case
    {
        std::uint32_t state;
        std::uint64_t completed;
        std::uint64_t total;
        std::uint32_t percent;
    };
    // Columns are state, completed, total and percent. One of three is cut down to 33, and five of
    // four stops at 100. A total of 0 is no division by zero: it gives 0 with nothing done and 100
    // with two files done. State 3 reads 100 even at 0 of 4.
    const Case cases[] = {
        {2, 3, 4, 75}, {2, 1, 3, 33}, {2, 0, 0, 0}, {2, 2, 0, 100}, {2, 5, 4, 100},
        {3, 0, 4, 100}, {4, 1, 4, 25}, {5, 2, 4, 50}, {1, 0, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << ": " << c.completed << " of " << c.total);
        EXPECT_EQ(ReplayExportJobProgressPercent(c.state, c.completed, c.total), c.percent);
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
