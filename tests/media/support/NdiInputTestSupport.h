/*
 * Lets a test drive an NDI input instance and check what it delivers. A test builds settings with
 * the small setting helpers, passes them to CreateNdiInput, and gives the instance the two sinks,
 * which turn each submitted view into a plain record kept under a mutex. The test thread then
 * blocks in a sink's wait or polls the instance's health, and reads copies of the records.
 * Submissions and reads may come from different threads, so each shared list has its own lock.
 * Waits end as soon as their condition holds and report false when the time bound passes first.
 */
#pragma once

#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/providers/SourceProvider.h"
#include "tests/media/support/NdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// NDI inputs over the staged payload: recording sinks, create contexts and bounded
// waits for what the worker threads do.
namespace Orvex::Tests::Media
{

// The default limit for the waits below. They return as soon as their condition holds, so only a
// condition that never comes true costs the whole 20 seconds.
inline constexpr auto kNdiGenerousWait = std::chrono::seconds(20);

// What remains of a submitted frame once the call has returned. It holds values only and no
// pointer into the frame, so a test may keep it for as long as it likes.
struct RecordedVideoFrame
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t colorRange = 0;
    std::uint32_t transferFunction = 0;
    std::uint32_t planeCount = 0;
    std::uint32_t presentationFlags = 0;
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t sequenceNumber = 0;
    std::uint64_t byteCount = 0;
    std::uint32_t rowStride = 0;
    // The first byte of plane 0, or -1 without pixels.
    int firstByte = -1;
    // The first byte and the length of every plane.
    std::vector<int> planeFirstBytes;
    std::vector<std::uint64_t> planeLengths;
    // A slow sink's plane 0 read the same after its delay as when it was handed over.
    bool unchangedWhileHeld = true;
};

// Admits each frame in memory and keeps a record of it. mutex_ guards frames_ alone. The record is
// built before the lock is taken, so a slow sink does not hold up a test thread that calls
// Frames() or WaitFor().
class RecordingNdiVideoSink final : public Native::Runtime::Av::IRuntimeVideoSink
{
public:
    // Each frame takes this long to consume: a slow sink.
    explicit RecordingNdiVideoSink(std::chrono::milliseconds delay = std::chrono::milliseconds(0)) : delay_(delay) {}

    // The pixels are read only during this call, because the view may not outlive it. The delay
    // comes before the record is stored, so a frame becomes visible to the waits only after it has
    // been "consumed".
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Native::Core::MediaFrameOrigin* origin) override
    {
        RecordedVideoFrame recorded;
        recorded.width = frame.format.width;
        recorded.height = frame.format.height;
        recorded.pixelFormat = frame.format.pixelFormat;
        recorded.colorSpace = frame.format.colorSpace;
        recorded.colorRange = frame.format.colorRange;
        recorded.transferFunction = frame.format.transferFunction;
        recorded.planeCount = frame.format.planeCount;
        recorded.presentationFlags = frame.presentationFlags;
        recorded.presentationTime = frame.presentationTime;
        recorded.duration = frame.duration;
        recorded.sequenceNumber = frame.sequenceNumber;
        recorded.byteCount = frame.planes[0].byteCount;
        recorded.rowStride = frame.planes[0].rowStride;
        // A frame without pixels leaves firstByte at -1, a value no real byte can have, since
        // bytes read as 0 to 255.
        if (frame.planes[0].data != nullptr && frame.planes[0].byteCount > 0)
        {
            recorded.firstByte = *static_cast<const std::uint8_t*>(frame.planes[0].data);
        }
        // Reads at most four planes, whatever planeCount claims. The two plane vectors therefore
        // have min(planeCount, 4) entries: three planes give three entries, and an absent plane
        // still takes its place with -1, so that indices keep matching plane numbers.
        for (std::uint32_t p = 0; p < frame.format.planeCount && p < 4; ++p)
        {
            const bool present = frame.planes[p].data != nullptr && frame.planes[p].byteCount > 0;
            recorded.planeFirstBytes.push_back(present ? *static_cast<const std::uint8_t*>(frame.planes[p].data) : -1);
            recorded.planeLengths.push_back(frame.planes[p].byteCount);
        }
        // A non-fatal check: a frame that arrives with an origin fails the test but is still
        // recorded and admitted.
        EXPECT_EQ(origin, nullptr);
        if (delay_.count() > 0 && frame.planes[0].data != nullptr)
        {
            // Takes a copy, sleeps, then compares the copy with the live memory. If the producer
            // reuses or frees up the buffer for new pixels while this call is still running, the
            // bytes differ and unchangedWhileHeld turns false.
            const auto* bytes = static_cast<const std::uint8_t*>(frame.planes[0].data);
            const std::vector<std::uint8_t> handedOver(bytes, bytes + frame.planes[0].byteCount);
            std::this_thread::sleep_for(delay_);
            recorded.unchangedWhileHeld = std::equal(handedOver.begin(), handedOver.end(), bytes);
        }
        else
        {
            std::this_thread::sleep_for(delay_);
        }
        {
            // The inner scope releases the lock before notify_all, so a woken waiter does not run
            // straight into a mutex that is still held.
            std::lock_guard lock(mutex_);
            frames_.push_back(recorded);
        }
        changed_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>, std::shared_ptr<const Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Marks the test as failed from whichever thread calls, and refuses the frame, so nothing
        // reaches frames_ by this path.
        ADD_FAILURE() << "the NDI input hands over frames in memory";
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Native::Core::MediaFrameOrigin*,
                                  const Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Native::Runtime::Av::VideoFrameLayout>) override
    {
        ADD_FAILURE() << "the NDI input hands over frames in memory";
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }

    std::vector<RecordedVideoFrame> Frames() const
    {
        // Returns a copy made under the lock, so the caller can walk it while further frames
        // arrive.
        std::lock_guard lock(mutex_);
        return frames_;
    }

    // Waits until some recorded frame satisfies `predicate`.
    bool WaitFor(const std::function<bool(const RecordedVideoFrame&)>& predicate,
                 std::chrono::steady_clock::duration bound = kNdiGenerousWait) const
    {
        // The condition is tested before the first sleep, so a frame recorded earlier counts too.
        // `predicate` runs with mutex_ held: it must not call Frames() or WaitFor() on the same
        // sink, which would deadlock. Each wake-up tests the whole list again from its start.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound,
                                 [&]
                                 {
                                     for (const RecordedVideoFrame& frame : frames_)
                                     {
                                         if (predicate(frame))
                                         {
                                             return true;
                                         }
                                     }
                                     return false;
                                 });
    }

private:
    std::chrono::milliseconds delay_;
    // Mutable, like the condition variable, so that the const reading and waiting methods can lock
    // it.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedVideoFrame> frames_;
};

// The audio counterpart of RecordedVideoFrame: values copied out of the block, with just one
// sample per plane.
struct RecordedAudioBlock
{
    OrvexRuntimeAudioFormatDescriptor format{};
    std::uint64_t frameCount = 0;
    std::uint64_t sequenceNumber = 0;
    std::uint32_t targetLatencyFrames = 0;
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    // The first sample of each plane.
    std::vector<float> firstSamples;
    std::vector<std::uint64_t> planeBytes;
};

// Works like the video sink but without a delay: build the record, store it under the lock, then
// wake the waiters.
class RecordingNdiAudioSink final : public Native::Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Native::Runtime::Av::AudioPlaybackPosition* position) override
    {
        EXPECT_EQ(position, nullptr);
        RecordedAudioBlock recorded;
        recorded.format = block.format;
        recorded.frameCount = block.frameCount;
        recorded.sequenceNumber = block.sequenceNumber;
        recorded.targetLatencyFrames = block.targetLatencyFrames;
        recorded.presentationTime = block.presentationTime;
        recorded.duration = block.duration;
        // Stops at eight planes even if the format names more, so both vectors hold
        // min(planeCount, 8) entries. Planar stereo gives two entries, one per channel.
        for (std::uint32_t p = 0; p < block.format.planeCount && p < 8; ++p)
        {
            float first = 0.0f;
            // memcpy reads the float without asking for a certain alignment or type of the plane's
            // memory.
            std::memcpy(&first, block.planes[p].data, sizeof(first));
            recorded.firstSamples.push_back(first);
            recorded.planeBytes.push_back(block.planes[p].byteLength);
        }
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(recorded);
        }
        changed_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    std::vector<RecordedAudioBlock> Blocks() const
    {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

    // Counts blocks since the sink was created, not since this call. With three blocks already
    // stored, a wait for two returns true at once. To wait for new blocks, add to the present
    // count.
    bool WaitForCount(std::size_t count, std::chrono::steady_clock::duration bound = kNdiGenerousWait) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return blocks_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedAudioBlock> blocks_;
};

// The setting helpers set the kind together with the one value field that belongs to it; the other
// value fields keep their defaults.
inline Native::Runtime::Providers::SourceProviderSetting NdiText(std::wstring key, std::wstring value)
{
    Native::Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Native::Runtime::Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

inline Native::Runtime::Providers::SourceProviderSetting NdiBool(std::wstring key, bool value)
{
    Native::Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Native::Runtime::Providers::SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

inline Native::Runtime::Providers::SourceProviderSetting NdiInt(std::wstring key, std::int64_t value)
{
    Native::Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Native::Runtime::Providers::SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

// The playback states an instance publishes, in order.
struct PublishedNdiStates
{
    std::vector<std::uint32_t> Snapshot() const
    {
        std::lock_guard lock(mutex);
        return states;
    }
    mutable std::mutex mutex;
    std::vector<std::uint32_t> states;
};

// Builds the context with a fixed source identity, so instances made in one test share the same
// id. Without `published` the observer is left as it was constructed and no states are collected.
inline Native::Runtime::Providers::SourceProviderCreateContext
NdiInputContext(Native::Runtime::Providers::SourceProviderSettings settings,
                std::shared_ptr<PublishedNdiStates> published = nullptr)
{
    Native::Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"ndi-source-1";
    context.source.provider_key = L"NdiInput";
    context.source.source_type_value = 31;
    context.settings = std::move(settings);
    if (published)
    {
        // Both lambdas hold the shared_ptr by value, so the state list stays alive as long as the
        // publisher does, even if the test has dropped its own pointer. The publisher may run on
        // another thread, hence the lock around push_back.
        context.playbackObserver.makePublisher = [published]
        {
            return [published](Native::Runtime::Providers::SourceProviderPlaybackState state, bool)
            {
                std::lock_guard lock(published->mutex);
                published->states.push_back(state);
            };
        };
    }
    return context;
}

// The factory lives only for the length of this call, while the returned instance belongs to the
// caller.
inline std::unique_ptr<Native::Runtime::Providers::ISourceProviderInstance>
CreateNdiInput(Native::Runtime::Providers::SourceProviderSettings settings,
               std::shared_ptr<PublishedNdiStates> published = nullptr)
{
    Native::Media::Sources::Ndi::NdiInputSourceProviderFactory factory;
    return factory.CreateProvider(NdiInputContext(std::move(settings), std::move(published)));
}

// When no snapshot is available the test is marked as failed, and the state of a
// default-constructed snapshot is returned.
inline std::uint32_t NdiPlaybackState(const Native::Runtime::Providers::ISourceProviderInstance& instance)
{
    Native::Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    EXPECT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    return snapshot.state;
}

// Polls the health until `predicate` holds.
inline bool
WaitForNdiHealth(const Native::Runtime::Providers::ISourceProviderInstance& instance,
                 const std::function<bool(const Native::Runtime::Providers::SourceProviderHealthSnapshot&)>& predicate,
                 std::chrono::steady_clock::duration bound = kNdiGenerousWait)
{
    // The deadline is fixed once on the steady clock, so neither a change of the system time nor
    // slow predicates can stretch the bound round by round.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (predicate(instance.Health()))
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline: it catches a change made during the final 5 ms sleep, and
    // it means a bound of zero still checks once.
    return predicate(instance.Health());
}

// Needs an exact match with the current message key. A key that shows up and goes again between
// two polls can be missed.
inline bool WaitForNdiHealthKey(const Native::Runtime::Providers::ISourceProviderInstance& instance,
                                const std::wstring& key)
{
    return WaitForNdiHealth(instance, [&](const auto& health) { return health.messageKey == key; });
}

} // namespace Orvex::Tests::Media
