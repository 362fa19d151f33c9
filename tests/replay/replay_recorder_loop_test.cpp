/*
 * Runs RunReplayRecorderLoop on its own thread against a host made of lambdas over the fixture's
 * fields, and checks when it rotates, prunes, fails and finishes. One mutex guards the shared
 * flags and counters: host callbacks named Locked expect it held, while closing, pruning and
 * setting a failure lock it themselves. A test sets its fields, starts the thread, then waits for
 * passes or for the finish signal. The fields are read without the lock only after the thread is
 * joined.
 */
#include "runtime/replay/ReplayRecorderLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace Orvex::Native::Replay
{
namespace
{

// A session side of the loop that counts what it is asked to do; the test decides
// when to rotate and what opening and pruning do.
class ReplayRecorderLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host_.mutex = &mutex_;
        host_.wake = &wake_;
        host_.finished = &finishedSignal_;
        host_.interval = std::chrono::milliseconds(5);
        host_.stopRequestedLocked = [this] { return stop_; };
        host_.recordingLocked = [this] { return recording_; };
        host_.failedLocked = [this] { return failure_.Failed(); };
        // Equality rather than a threshold: once a prune moves passes_ past the chosen number,
        // rotation is no longer due, so one run rotates at a single pass count.
        host_.shouldRotateLocked = [this] { return passes_ == rotateAtPass_; };
        host_.closeRecordings = [this]
        {
            // Closing has to run with the mutex free, because this callback takes it again below
            // to raise the stop.
            EXPECT_TRUE(mutex_.try_lock());
            mutex_.unlock();
            ++closed_;
            if (stopWhileClosing_)
            {
                // Raises the stop between closing the old files and opening new ones, a moment a
                // stop from the test thread could not hit reliably.
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
        };
        host_.openRecordingsLocked = [this]
        {
            EXPECT_FALSE(mutex_.try_lock());
            ++opened_;
            return open_();
        };
        host_.prune = [this]
        {
            // The pass is counted before the throw, so a prune that throws still leaves passes_ at
            // 1.
            std::lock_guard lock(mutex_);
            ++passes_;
            if (throwFromPrune_)
            {
                throw std::runtime_error("pruning broke");
            }
        };
        host_.setFailure = [this](ReplayResult failure)
        {
            // A failure also raises stop_, which ends WaitForPasses early instead of letting it
            // poll to its limit.
            std::lock_guard lock(mutex_);
            failure_ = std::move(failure);
            stop_ = true;
        };
        // A count instead of a flag, so that finishing twice would show.
        host_.markFinishedLocked = [this] { ++finishedCount_; };
    }

    void Start()
    {
        thread_ = std::thread([this] { RunReplayRecorderLoop(host_); });
    }

    // The flag changes under the mutex, so a loop that checks it and then waits on wake_ with that
    // mutex cannot miss the notification in between.
    void RequestStop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
    }

    // Waits with a generous bound for the loop to end.
    bool WaitFinished()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers a loop that finished before this wait began. It also means
        // finishedCount_ must be back at 0 before a second Start, or the wait would return at
        // once.
        const bool ended =
            finishedSignal_.wait_for(lock, std::chrono::seconds(20), [this] { return finishedCount_ > 0; });
        // The mutex is released before the join: the loop thread may still need it on its way out,
        // and joining while holding it would deadlock.
        lock.unlock();
        if (thread_.joinable())
        {
            thread_.join();
        }
        return ended;
    }

    // Polls up to 4000 times, 5 ms apart, so for about 20 seconds. A stop ends the polling, and
    // the result then tells whether enough passes had already run.
    bool WaitForPasses(int passes)
    {
        for (int i = 0; i < 4000; ++i)
        {
            {
                std::lock_guard lock(mutex_);
                if (passes_ >= passes || stop_)
                {
                    return passes_ >= passes;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Also runs after a failed ASSERT has left a test early; destroying a std::thread that is
    // still joinable would terminate the process.
    void TearDown() override
    {
        RequestStop();
        if (thread_.joinable())
        {
            thread_.join();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finishedSignal_;
    ReplayRecorderLoopHost host_;
    std::thread thread_;
    bool stop_ = false;
    bool recording_ = true;
    bool stopWhileClosing_ = false;
    bool throwFromPrune_ = false;
    int rotateAtPass_ = 3;
    int passes_ = 0;
    int closed_ = 0;
    int opened_ = 0;
    int finishedCount_ = 0;
    std::function<ReplayResult()> open_ = [] { return OkReplayResult(); };
    ReplayResult failure_ = OkReplayResult();
};

// Six passes go well beyond the rotation due at pass 3, so a second rotation would show in the
// counts.
TEST_F(ReplayRecorderLoop, RecordingsContinueInNewFilesWhenDueAndPruningRunsEveryPass)
{
    Start();
    ASSERT_TRUE(WaitForPasses(6));
    RequestStop();
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(opened_, 1);
    EXPECT_EQ(finishedCount_, 1);
    EXPECT_TRUE(failure_.Succeeded());
}

TEST_F(ReplayRecorderLoop, FailingToContinueOrToSuperviseStopsTheRecording)
{
    struct Case
    {
        const char* name;
        bool throwFromOpen;
        bool failOpen;
        bool throwFromPrune;
        std::wstring key;
    };
    const Case cases[] = {
        {"opening throws", true, false, false, L"native.cb9a71211c16e0a1"},
        {"opening fails", false, true, false, L"native.ReplayBufferSession.5d8df52bfe49"},
        {"pruning throws", false, false, true, L"native.a7fe7d079823c2b2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The three cases share one fixture, and the previous case left stop_ set through
        // setFailure, which would end the next loop before it did anything.
        stop_ = false;
        passes_ = 0;
        closed_ = 0;
        opened_ = 0;
        finishedCount_ = 0;
        failure_ = OkReplayResult();
        // passes_ starts at 0, so 0 makes rotation due before the first prune, and -1 never
        // matches, which leaves pruning as the sole source of failure.
        rotateAtPass_ = c.throwFromPrune ? -1 : 0;
        throwFromPrune_ = c.throwFromPrune;
        open_ = [c]() -> ReplayResult
        {
            if (c.throwFromOpen)
            {
                throw std::runtime_error("no file");
            }
            return c.failOpen ? MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure,
                                                          L"native.ReplayBufferSession.5d8df52bfe49")
                              : OkReplayResult();
        };
        Start();
        // The loop ends by itself.
        ASSERT_TRUE(WaitFinished());
        EXPECT_EQ(failure_.message_key, c.key);
        EXPECT_EQ(finishedCount_, 1);
        // A failed opening ends the loop before it prunes, hence 0.
        EXPECT_EQ(passes_, c.throwFromPrune ? 1 : 0);
    }
}

TEST_F(ReplayRecorderLoop, AStopDuringRotationOpensNothingNew)
{
    rotateAtPass_ = 0;
    stopWhileClosing_ = true;
    Start();
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(opened_, 0);
    EXPECT_EQ(passes_, 0);
    // A recording that is no longer recording after closing opens nothing either.
    stop_ = false;
    // closed_ is deliberately not reset, so the second run's closing takes it from 1 to 2.
    stopWhileClosing_ = false;
    recording_ = false;
    finishedCount_ = 0;
    Start();
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(closed_, 2);
    EXPECT_EQ(opened_, 0);
}

} // namespace
} // namespace Orvex::Native::Replay
