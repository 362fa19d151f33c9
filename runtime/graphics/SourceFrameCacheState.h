#pragma once

// The shared state behind SourceFrameCache and its sinks.

#include "runtime/graphics/SourceFrameCache.h"

#include <vector>

namespace Orvex::Native::Graphics
{

struct SourceFrameCache::State
{
    struct PresentationTime
    {
        std::int64_t nanoseconds = 0;
        bool presentationClock = false;
    };

    struct SourceQueue
    {
        // Only ever appended to, read at the back and emptied whole: a vector keeps its
        // slots, so a source submitting and a consumer taking a frame a frame allocate
        // nothing (a deque makes a block per record this size).
        std::vector<CachedSourceVideoFrame> queued;
        std::deque<CachedSourceVideoFrame> delayHistory;
        std::optional<CachedSourceVideoFrame> latest;
        std::optional<CachedSourceVideoFrame> poster;
        SourceFrameCacheSourceSnapshot stats;
        std::int64_t lastSubmitSteadyNanoseconds = 0;
        std::uint64_t capacity = 0;
        std::uint64_t lastSinkGeneration = 0;
        std::uint64_t publicationId = 0;
        std::uint32_t delayMilliseconds = 0;
        bool delayedMode = false;
        std::optional<OrvexRuntimeMediaTime> lastMediaTime;
    };

    mutable std::mutex providerMutex;
    PresentationTimeProvider presentationTimeProvider;
    std::mutex callbackMutex;
    VideoDimensionsChanged videoDimensionsChanged;
    mutable std::mutex queueMutex;
    std::atomic<std::uint64_t> nextSinkGeneration{0};
    std::unordered_map<std::wstring, SourceQueue> queues;
    std::uint64_t revision = 0;
    std::uint64_t gpuDeviceRevision = 0;
    bool shutDown = false;

    // 0 accepted, 1 dropped at a full queue, 2 closed, 3 refused.
    std::uint32_t Submit(const std::wstring& sourceId, std::uint64_t capacity, std::uint64_t generation,
                         CachedSourceVideoFrame frame);
    void RejectInvalid(const std::wstring& sourceId);
    void Shutdown();
    bool TryConsumeDelayed(const std::wstring& sourceId, std::uint32_t delayMilliseconds,
                           CachedSourceVideoFrame& out, std::optional<PresentationTime> presentationTime);
    std::optional<PresentationTime> PresentationTimeOf(const std::wstring& sourceId) const;
    static void MoveQueuedFramesToDelayHistory(SourceQueue& queue);
    static void TrimDelayHistory(SourceQueue& queue);
    static void RefreshRetentionStats(SourceQueue& queue);
    // Retained frames and bytes of a queue written into `stats` (the maximum raised).
    static void ComputeRetention(const SourceQueue& queue, SourceFrameCacheSourceSnapshot& stats);
    SourceQueue& QueueFor(const std::wstring& sourceId);
};

} // namespace Orvex::Native::Graphics
