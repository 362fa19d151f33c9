/*
 * Records one audio capture from the outside: the blocks it submits, the admissions and failures
 * it reports, and the result its blocking call returns. A test makes the sink and the callbacks,
 * passes both to a capture call run on a CaptureThread, waits for a count of blocks or failures,
 * and then raises the stop flag and reads the result. The sink and the callbacks are used from the
 * capture thread, so both must be declared before the CaptureThread and so outlive it.
 */
#pragma once

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/media/capture/PlatformAudioCapture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A sink that keeps every block it is given (format, times, flags, sequence and the
// samples), answers from a script, and the callbacks of one capture around it.
namespace Orvex::Tests::Capture
{

// Read the audio from samples, which is a copy. The plane pointers in view still point at the
// sender's buffer and may be stale once the submit call has returned.
struct RecordedBlock
{
    OrvexRuntimeAudioBlockView view{};
    std::vector<float> samples;
};

class RecordingAudioSink : public Orvex::Native::Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        RecordedBlock recorded;
        recorded.view = block;
        // Just the first plane is read, as 32-bit floats, so interleaved audio is kept whole. A
        // null pointer leaves samples empty, yet the block is still recorded and counted.
        const auto* data = static_cast<const float*>(block.planes[0].data);
        if (data != nullptr)
        {
            // The length is in bytes and a float takes four: 480 stereo frames are 3840 bytes,
            // which gives 960 samples.
            recorded.samples.assign(data, data + block.planes[0].byteLength / 4);
        }
        std::lock_guard lock(mutex_);
        OrvexRuntimeQueueAdmission answer = ORVEX_RUNTIME_QUEUE_ADMITTED;
        // A scripted answer is used up by one block. The block is recorded whatever the answer is,
        // so refused blocks count towards WaitForBlocks too.
        if (!answers_.empty())
        {
            answer = answers_.front();
            answers_.pop_front();
        }
        blocks_.push_back(std::move(recorded));
        changed_.notify_all();
        return answer;
    }

    // Answers for the next blocks, in order; then 0.
    void Answer(std::vector<OrvexRuntimeQueueAdmission> answers)
    {
        std::lock_guard lock(mutex_);
        // Replaces answers not yet used instead of adding to them.
        answers_.assign(answers.begin(), answers.end());
    }

    // Waits (a generous bound) until `count` blocks arrived.
    bool WaitForBlocks(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return blocks_.size() >= count; });
    }

    std::vector<RecordedBlock> Blocks() const
    {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedBlock> blocks_;
    std::deque<OrvexRuntimeQueueAdmission> answers_;
};

// Callbacks that feed a sink and record what the capture reports.
struct RecordedCallbacks
{
    // Polled by the capture through shouldStop. Hand its address to CaptureThread so that the flag
    // is raised when the test ends early.
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sequence{0};
    std::uint64_t sequenceBase = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // Filled together with degradedAt, so the same index gives a failure and the time it was
    // reported; tests of retry delays compare neighbouring times.
    std::vector<Orvex::Native::Runtime::Providers::SourceProviderResult> degraded;
    std::vector<std::chrono::steady_clock::time_point> degradedAt;
    std::atomic<int> recovered{0};
    // Guarded by mutex, which a test must hold when it reads this while the capture is running.
    std::vector<std::pair<OrvexRuntimeQueueAdmission, std::uint32_t>> admissions;

    // The callbacks hold this object and the sink by address, so neither may move or go away
    // before the capture has ended.
    Orvex::Native::Media::Capture::AudioCaptureCallbacks Make(Orvex::Native::Runtime::Av::IRuntimeAudioSink& sink)
    {
        Orvex::Native::Media::Capture::AudioCaptureCallbacks callbacks;
        callbacks.sink = &sink;
        callbacks.shouldStop = [this] { return stop.load(); };
        // fetch_add returns the value before the addition, so numbering starts one above the base:
        // with sequenceBase 100 the blocks get 101, 102 and so on.
        callbacks.nextFrameSequence = [this] { return sequenceBase + sequence.fetch_add(1) + 1; };
        callbacks.admissionReport = [this](OrvexRuntimeQueueAdmission answer, std::uint32_t flags)
        {
            std::lock_guard lock(mutex);
            admissions.emplace_back(answer, flags);
        };
        callbacks.degraded = [this](const Orvex::Native::Runtime::Providers::SourceProviderResult& result)
        {
            std::lock_guard lock(mutex);
            degraded.push_back(result);
            degradedAt.push_back(std::chrono::steady_clock::now());
            changed.notify_all();
        };
        callbacks.recovered = [this]
        {
            recovered.fetch_add(1);
            // Taken between the count and the notice, so a waiter that saw the old count under
            // this mutex is already asleep when the notice comes and cannot miss it.
            std::lock_guard lock(mutex);
            changed.notify_all();
        };
        return callbacks;
    }

    bool WaitForDegraded(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return degraded.size() >= count; });
    }

    std::vector<Orvex::Native::Runtime::Providers::SourceProviderResult> Degraded()
    {
        std::lock_guard lock(mutex);
        return degraded;
    }
};

// Runs a blocking capture call on a thread of its own.
class CaptureThread
{
public:
    // `stop` is raised when the owner goes, so a failed test never waits for ever.
    explicit CaptureThread(std::function<Orvex::Native::Runtime::Providers::SourceProviderResult()> run,
                           std::atomic<bool>* stop = nullptr)
        : stop_(stop), thread_(
                           [this, run = std::move(run)]
                           {
                               // Runs without the lock, so WaitDone can time out and Result can be
                               // read while the capture is still blocked.
                               auto outcome = run();
                               std::lock_guard lock(mutex_);
                               result_ = std::move(outcome);
                               done_ = true;
                               changed_.notify_all();
                           })
    {
    }
    // The flag must be raised before the join, or the join could wait for a capture that nobody
    // has told to end. Without a flag, the call has to return by itself.
    ~CaptureThread()
    {
        if (stop_ != nullptr)
        {
            stop_->store(true);
        }
        if (thread_.joinable())
        {
            thread_.join();
        }
    }

    bool WaitDone(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done_; });
    }
    // Before the call has finished this is a default result, so wait with WaitDone first.
    Orvex::Native::Runtime::Providers::SourceProviderResult Result()
    {
        std::lock_guard lock(mutex_);
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    Orvex::Native::Runtime::Providers::SourceProviderResult result_;
    std::atomic<bool>* stop_ = nullptr;
    // Declared last on purpose: members are built in this order, so the mutex, the condition
    // variable and the result exist before the new thread can touch them.
    std::thread thread_;
};

} // namespace Orvex::Tests::Capture
