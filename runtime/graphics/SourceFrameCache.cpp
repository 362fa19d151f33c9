/*
 * Keeps the video frames submitted for each source until the renderer reads them, either as the
 * newest frame or as the one that was current some time ago. Submit appends to a source's queue; a
 * read moves the queued frames into a single latest frame or into a delay history and copies one
 * out. A poster frame is kept aside for the time after a marker. All queues share one revision
 * counter that tells readers when content changed. Where both are needed, callbackMutex is taken
 * before queueMutex, and the presentation time provider is called before queueMutex is taken.
 */
#include "runtime/graphics/SourceFrameCacheState.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/SourceVideoSink.h"

#include <algorithm>
#include <limits>

namespace Orvex::Native::Runtime::Av
{

// Computes value * numerator / denominator seconds in nanoseconds: value 1 with timebase
// 1001/30000 gives 33366667. On failure the output argument is left untouched.
bool ConvertMediaTimeToNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept
{
    // A zero denominator would divide by zero below, and a record whose size field does not match
    // is not read any further.
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return false;
    }
    const __int128 numerator = static_cast<__int128>(time.value) * time.timebaseNumerator * 1'000'000'000;
    const __int128 denominator = time.timebaseDenominator;
    // Rounded to nearest, halves away from zero.
    const __int128 half = denominator / 2;
    // Integer division truncates towards zero, so a negative value is rounded by its magnitude and
    // negated again: -5 over 2 gives -((5 + 1) / 2) = -3.
    const __int128 rounded = numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
    if (rounded < std::numeric_limits<std::int64_t>::min() || rounded > std::numeric_limits<std::int64_t>::max())
    {
        return false;
    }
    nanoseconds = static_cast<std::int64_t>(rounded);
    return true;
}

} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Graphics
{
namespace
{

using Runtime::Av::ConvertMediaTimeToNanoseconds;
using Runtime::Diagnostics::VisualFrameBoundaryKind;
using Runtime::Diagnostics::VisualFramePathKind;

constexpr std::uint32_t kTimeMissing = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
constexpr std::uint32_t kTimeDiscontinuity = ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY;
constexpr std::uint32_t kTimePresentationClock = ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK;
// The three layout bits Submit acts on: the first swaps the reported width and height, the second
// keeps the frame as the poster, the third reports two thirds of the width.
constexpr std::uint32_t kLayoutOddQuarterTurns = 0x40;
constexpr std::uint32_t kLayoutPosterCandidate = 0x100;
constexpr std::uint32_t kLayoutTwoThirdsWidth = 0x200;
// Upper bound on the extra history kept when frames arrive ahead of the presentation time.
constexpr std::uint32_t kDelayLeadLimitMilliseconds = 1000;
// With the margin below, this bounds the time window of the delay history: a delay of 100 ms keeps
// 200 ms, and delays from 1500 ms up keep 1600 ms.
constexpr std::uint32_t kWindowDelayLimitMilliseconds = 1500;
constexpr std::int64_t kWindowMarginNanoseconds = 100'000'000;

std::int64_t SteadyNow()
{
    return static_cast<std::int64_t>(Platform::Foundation::MonotonicNanosecondsNow());
}

bool TimeOf(const CachedSourceVideoFrame& frame, std::int64_t& nanoseconds)
{
    return ConvertMediaTimeToNanoseconds(frame.mediaTime, nanoseconds);
}

// The test is made before adding, so the sum sticks at the maximum instead of wrapping to a small
// number that would pass the byte limits.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

void Record(VisualFrameBoundaryKind boundary, std::uint32_t path, const std::wstring& sourceId,
            std::wstring_view operation, std::uint64_t queued)
{
    Runtime::Diagnostics::RecordVisualFrameBoundary(boundary, static_cast<VisualFramePathKind>(path), sourceId,
                                                    L"SourceFrameCache", operation, 1, 0, queued, false, L"");
}

} // namespace

// A frame without a CPU payload yields one shared empty image, so the returned reference is valid
// in both cases.
const CachedCursorImage& CachedSourceVideoFrame::Cursor() const noexcept
{
    static const CachedCursorImage kNone;
    return cpuPayload ? cpuPayload->cursor : kNone;
}

// The frame kind is not consulted: whatever payload is present counts, including the cursor
// pixels.
std::uint64_t CachedFrameCpuBytes(const CachedSourceVideoFrame& frame) noexcept
{
    if (!frame.cpuPayload)
    {
        return 0;
    }
    std::uint64_t bytes = frame.cpuPayload->cursor.pixels.size();
    for (const CachedVideoPlane& plane : frame.cpuPayload->planes)
    {
        bytes = SaturatingAdd(bytes, plane.bytes.size());
    }
    return bytes;
}

// An estimate from the format alone, without asking the GPU. A 1920x1080 frame with a one-byte
// plane and a 2x2 subsampled two-byte plane gives 2073600 + 1036800 = 3110400 bytes. A plane with
// no subsampling value or no element size makes the whole result 0.
std::uint64_t CachedFrameGpuBytes(const CachedSourceVideoFrame& frame) noexcept
{
    if (frame.kind != kCachedFrameGpu)
    {
        return 0;
    }
    // At most four plane records are read, whatever count the format claims.
    const std::uint32_t planes = std::min<std::uint32_t>(frame.format.planeCount, 4);
    if (planes == 0)
    {
        return 0;
    }
    unsigned __int128 total = 0;
    for (std::uint32_t p = 0; p < planes; ++p)
    {
        const OrvexRuntimeVideoPlaneFormat& plane = frame.format.planes[p];
        if (plane.horizontalSubsampling == 0 || plane.verticalSubsampling == 0 ||
            (plane.elementSize == 0 && plane.elementStride == 0))
        {
            return 0;
        }
        // Rounded up, because an odd size still needs a last row: 1081 rows subsampled by 2 give
        // 541.
        const std::uint64_t rows = (static_cast<std::uint64_t>(frame.format.height) + plane.verticalSubsampling - 1) /
                                   plane.verticalSubsampling;
        const std::uint64_t columns =
            (static_cast<std::uint64_t>(frame.format.width) + plane.horizontalSubsampling - 1) /
            plane.horizontalSubsampling;
        // A texel in a GPU texture takes the element stride (the element size when the
        // format gives none).
        const std::uint32_t texelBytes = plane.elementStride != 0 ? plane.elementStride : plane.elementSize;
        const unsigned __int128 rowBytes = static_cast<unsigned __int128>(columns) * texelBytes;
        total += rows * rowBytes;
    }
    // The product of rows, columns and texel size can exceed 64 bits, so the sum is kept in 128
    // bits and clamped only here.
    return total > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                              : static_cast<std::uint64_t>(total);
}

// Creates the queue on first use. The caller must hold queueMutex.
SourceFrameCache::State::SourceQueue& SourceFrameCache::State::QueueFor(const std::wstring& sourceId)
{
    SourceQueue& queue = queues[sourceId];
    if (queue.stats.sourceId.empty())
    {
        queue.stats.sourceId = sourceId;
    }
    return queue;
}

// Recounts everything from the frames held instead of tracking changes. The poster is a copy, so a
// poster that is also queued counts in both places. Being separate from the queue's own stats lets
// Snapshot run it on a copy.
void SourceFrameCache::State::ComputeRetention(const SourceQueue& queue, SourceFrameCacheSourceSnapshot& stats)
{
    stats.queuedFrames = queue.queued.size();
    stats.delayFrames = queue.delayHistory.size();
    stats.retainedFrames = queue.queued.size() + queue.delayHistory.size() + (queue.latest ? 1 : 0) +
                           (queue.poster ? 1 : 0);
    std::uint64_t cpu = 0;
    std::uint64_t gpu = 0;
    auto add = [&](const CachedSourceVideoFrame& frame) {
        cpu = SaturatingAdd(cpu, CachedFrameCpuBytes(frame));
        gpu = SaturatingAdd(gpu, CachedFrameGpuBytes(frame));
    };
    std::for_each(queue.queued.begin(), queue.queued.end(), add);
    std::for_each(queue.delayHistory.begin(), queue.delayHistory.end(), add);
    if (queue.latest)
    {
        add(*queue.latest);
    }
    if (queue.poster)
    {
        add(*queue.poster);
    }
    stats.retainedBytes = cpu;
    stats.retainedGpuBytes = gpu;
    // The peak follows CPU bytes only; GPU bytes have no peak here.
    stats.maxRetainedBytes = std::max(stats.maxRetainedBytes, cpu);
}

void SourceFrameCache::State::RefreshRetentionStats(SourceQueue& queue)
{
    ComputeRetention(queue, queue.stats);
}

// Admits one frame and returns a queue code. Both locks are held while the queue changes; only the
// size callback at the end runs without queueMutex. The steps depend on their order: a stream
// break empties the queue before the capacity test, and the previous frame's kind and size are
// read before they are overwritten.
std::uint32_t SourceFrameCache::State::Submit(const std::wstring& sourceId, std::uint64_t capacity,
                                              std::uint64_t generation, CachedSourceVideoFrame frame)
{
    if (sourceId.empty() || capacity == 0)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    std::unique_lock callbackLock(callbackMutex);
    std::unique_lock queueLock(queueMutex);
    SourceQueue& queue = QueueFor(sourceId);
    SourceFrameCacheSourceSnapshot& stats = queue.stats;
    queue.capacity = capacity;
    // A closed source counts the frame as refused, while frames unfit for the queue count as
    // rejected.
    if (stats.closed || shutDown)
    {
        ++stats.refusedFrames;
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    // A revision of 0 on either side means there is nothing to compare, and the frame passes.
    if (frame.kind == kCachedFrameGpu && frame.gpuDeviceRevision != 0 && gpuDeviceRevision != 0 &&
        frame.gpuDeviceRevision != gpuDeviceRevision)
    {
        ++stats.rejectedFrames;
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    // Taken before the capacity test, so a source whose frames are turned away by a full queue
    // still counts as recently active in HasRecentVideoFrame.
    queue.lastSubmitSteadyNanoseconds = SteadyNow();

    // A marker, one of the three lowest event bits or a discontinuity flag starts a new timeline.
    bool streamBreak = frame.kind == kCachedFrameMarker || (frame.eventFlags & 7) != 0 ||
                       (frame.mediaTime.flags & kTimeDiscontinuity) != 0;
    std::int64_t frameTime = 0;
    std::int64_t lastTime = 0;
    if (!streamBreak && queue.lastMediaTime && ConvertMediaTimeToNanoseconds(*queue.lastMediaTime, lastTime) &&
        TimeOf(frame, frameTime))
    {
        // Time running backwards or a switch of clock also breaks the stream. Equal times do not,
        // and when either time cannot be converted this test is skipped.
        streamBreak = frameTime < lastTime ||
                      ((frame.mediaTime.flags ^ queue.lastMediaTime->flags) & kTimePresentationClock) != 0;
    }
    if (streamBreak)
    {
        // Delayed reads pick frames by comparing times, so frames of the old timeline must not
        // stay beside new ones. The poster is not touched here.
        queue.queued.clear();
        queue.delayHistory.clear();
        queue.latest.reset();
    }

    const std::uint32_t path = frame.kind == kCachedFrameGpu || frame.kind == kCachedFrameMarker ? 1 : 2;
    // With room for several frames the new one is turned away: at capacity 3 a fourth frame gets
    // QUEUE_FULL. At capacity 1 the new frame wins, and the waiting one is discarded or, for a
    // source read with a delay, moved to the history where a later read can still find it.
    if (queue.queued.size() >= capacity)
    {
        ++stats.queueFullEvents;
        ++stats.droppedFrames;
        Record(VisualFrameBoundaryKind::QueueDrop, path, sourceId, L"source-frame queue was full", queue.queued.size());
        if (capacity > 1)
        {
            return ORVEX_RUNTIME_QUEUE_FULL;
        }
        if (queue.delayedMode)
        {
            MoveQueuedFramesToDelayHistory(queue);
            TrimDelayHistory(queue);
        }
        else
        {
            queue.queued.clear();
        }
    }
    if (frame.eventFlags != 0)
    {
        ++stats.flaggedFrames;
    }
    const std::uint64_t cpuBytes = CachedFrameCpuBytes(frame);
    const std::uint32_t oldWidth = stats.width;
    const std::uint32_t oldHeight = stats.height;
    stats.lastFrameStamp = frame.frameStamp;
    // A new publication starts with the first picture, with a picture from another sink generation
    // and with the first picture after a marker. Its id is the revision this frame is about to
    // receive, so it is never 0 and differs between sources. Markers carry the id already in
    // place.
    if (frame.kind != kCachedFrameMarker &&
        (queue.publicationId == 0 || queue.lastSinkGeneration != generation || stats.lastFrameKind == kCachedFrameMarker))
    {
        queue.lastSinkGeneration = generation;
        queue.publicationId = revision + 1;
    }
    frame.publicationId = queue.publicationId;
    stats.lastFrameKind = frame.kind;
    if (frame.kind == kCachedFrameMarker)
    {
        ++stats.markerSubmissions;
    }
    else
    {
        std::uint32_t width = frame.format.width;
        std::uint32_t height = frame.format.height;
        // The division comes first, so the result is even: 1920 gives 1280 and so does 1921. The
        // swap follows, so a 1920x1080 frame with both flags reports 1080x1280.
        if ((frame.layoutFlags & kLayoutTwoThirdsWidth) != 0)
        {
            width = width / 3 * 2;
        }
        if ((frame.layoutFlags & kLayoutOddQuarterTurns) != 0)
        {
            std::swap(width, height);
        }
        stats.width = width;
        stats.height = height;
        if (frame.kind == kCachedFrameGpu)
        {
            ++stats.gpuSubmissions;
        }
        else if (frame.kind == kCachedFrameCpu)
        {
            ++stats.cpuSubmissions;
            ++stats.externalCpuFrames;
            stats.cpuSubmittedBytes = SaturatingAdd(stats.cpuSubmittedBytes, cpuBytes);
        }
    }
    // Raised only for admitted frames, under the same lock as the publication id above that relies
    // on the next value.
    ++revision;
    frame.cacheRevision = revision;
    queue.lastMediaTime = frame.mediaTime;
    // The poster is dropped before the candidate test, so a frame that carries both an event and
    // the poster flag becomes the new poster. The middle event bit breaks the stream but keeps the
    // poster.
    if ((frame.eventFlags & 5) != 0)
    {
        queue.poster.reset();
    }
    if ((frame.layoutFlags & kLayoutPosterCandidate) != 0 && frame.kind != kCachedFrameMarker)
    {
        // Copied here because the frame is moved into the queue next.
        queue.poster = frame;
    }
    queue.queued.push_back(std::move(frame));
    ++stats.acceptedFrames;
    stats.queuedFrames = queue.queued.size();
    stats.maxQueuedFrames = std::max<std::uint64_t>(stats.maxQueuedFrames, stats.queuedFrames);
    Record(static_cast<VisualFrameBoundaryKind>(14), path, sourceId, L"", queue.queued.size());
    RefreshRetentionStats(queue);
    // Copied out while the lock is held, since another thread may change or erase the queue once
    // it is released.
    const std::uint32_t width = stats.width;
    const std::uint32_t height = stats.height;
    queueLock.unlock();
    // Called without queueMutex so that the callback can query the cache, but still under
    // callbackMutex, which keeps size changes in the order they happened.
    if (width != 0 && height != 0 && (width != oldWidth || height != oldHeight) && videoDimensionsChanged)
    {
        videoDimensionsChanged(Core::SourceVideoDimensionsChange{sourceId, oldWidth, oldHeight, width, height});
    }
    return ORVEX_RUNTIME_QUEUE_ADMITTED;
}

// Creates the queue when the source is unknown, so a source that has delivered nothing usable
// still appears in Snapshot.
void SourceFrameCache::State::RejectInvalid(const std::wstring& sourceId)
{
    if (sourceId.empty())
    {
        return;
    }
    std::lock_guard guard(queueMutex);
    ++QueueFor(sourceId).stats.rejectedFrames;
}

// Drops all frames but keeps the queue entries, so their totals can still be read. The shutDown
// flag also covers sources first seen later. Calling it again only raises the revision.
void SourceFrameCache::State::Shutdown()
{
    std::lock_guard guard(queueMutex);
    shutDown = true;
    for (auto& [id, queue] : queues)
    {
        queue.stats.closed = true;
        queue.poster.reset();
        queue.queued.clear();
        queue.delayHistory.clear();
        queue.latest.reset();
        queue.stats.queuedFrames = 0;
        queue.stats.retainedFrames = 0;
        queue.stats.delayFrames = 0;
        queue.stats.retainedBytes = 0;
        queue.stats.retainedGpuBytes = 0;
    }
    ++revision;
}

// Gives no time when there is no provider, when it declines, or when its time is flagged missing
// or cannot be converted. The provider runs under providerMutex, so callers ask before they lock
// queueMutex.
std::optional<SourceFrameCache::State::PresentationTime>
SourceFrameCache::State::PresentationTimeOf(const std::wstring& sourceId) const
{
    std::lock_guard guard(providerMutex);
    if (!presentationTimeProvider)
    {
        return std::nullopt;
    }
    OrvexRuntimeMediaTime time{};
    if (!presentationTimeProvider(sourceId, time) || (time.flags & kTimeMissing) != 0)
    {
        return std::nullopt;
    }
    std::int64_t nanoseconds = 0;
    if (!ConvertMediaTimeToNanoseconds(time, nanoseconds))
    {
        return std::nullopt;
    }
    return PresentationTime{nanoseconds, (time.flags & kTimePresentationClock) != 0};
}

// Queued frames are newer than the history, so appending keeps it ordered from oldest to newest.
// The clear removes the moved-from elements.
void SourceFrameCache::State::MoveQueuedFramesToDelayHistory(SourceQueue& queue)
{
    for (CachedSourceVideoFrame& frame : queue.queued)
    {
        queue.delayHistory.push_back(std::move(frame));
    }
    queue.queued.clear();
}

// Applies the limits in turn: frame count, CPU bytes, GPU bytes, then age. The byte limits leave
// at least one frame and the age limit at least two, so one oversized frame can still be shown.
void SourceFrameCache::State::TrimDelayHistory(SourceQueue& queue)
{
    auto& history = queue.delayHistory;
    while (history.size() > kMaximumHistoryFrames)
    {
        history.pop_front();
        ++queue.stats.delayEvictions;
    }
    while (history.size() > 1)
    {
        // Summed afresh after each removal, since a saturated sum could not be corrected by
        // subtraction.
        std::uint64_t cpu = 0;
        for (const CachedSourceVideoFrame& frame : history)
        {
            cpu = SaturatingAdd(cpu, CachedFrameCpuBytes(frame));
        }
        if (cpu <= kMaximumHistoryCpuBytes)
        {
            break;
        }
        history.pop_front();
        ++queue.stats.delayEvictions;
    }
    std::uint64_t gpu = 0;
    for (const CachedSourceVideoFrame& frame : history)
    {
        gpu = SaturatingAdd(gpu, CachedFrameGpuBytes(frame));
    }
    while (history.size() > 1 && gpu > kMaximumHistoryGpuBytes)
    {
        // The total may have been saturated, so the subtraction is bounded to keep it from
        // wrapping below zero.
        gpu -= std::min(gpu, CachedFrameGpuBytes(history.front()));
        history.pop_front();
        ++queue.stats.delayEvictions;
    }
    std::int64_t newest = 0;
    if (history.size() >= 3 && TimeOf(history.back(), newest))
    {
        const std::int64_t window =
            static_cast<std::int64_t>(std::min(queue.delayMilliseconds, kWindowDelayLimitMilliseconds)) * 1'000'000 +
            kWindowMarginNanoseconds;
        // The oldest frame goes only once the second one is also outside the window, because it is
        // the picture to show until the second one's time. With a 200 ms window and frames every
        // 40 ms from 0 to 280, frame 0 is dropped; then the second is 80, exactly 200 ms old, and
        // frame 40 stays. These removals are not counted as evictions.
        while (history.size() > 2)
        {
            std::int64_t second = 0;
            if (TimeOf(history[1], second) && newest - second <= window)
            {
                break;
            }
            history.pop_front();
        }
    }
}

// Copies out the newest frame at or before the anchor time minus the delay. The anchor is the
// presentation time if there is one, otherwise the newest frame's time. Frames stay in the
// history, so repeated calls may return the same one. Returns false only when the source is
// unknown or holds no frame.
bool SourceFrameCache::State::TryConsumeDelayed(const std::wstring& sourceId, std::uint32_t delayMilliseconds,
                                                CachedSourceVideoFrame& out,
                                                std::optional<PresentationTime> presentationTime)
{
    if (!presentationTime)
    {
        presentationTime = PresentationTimeOf(sourceId);
    }
    std::lock_guard guard(queueMutex);
    auto found = queues.find(sourceId);
    if (found == queues.end())
    {
        return false;
    }
    SourceQueue& queue = found->second;
    // Stays set until an undelayed read, and changes what Submit does at capacity 1 and what
    // PublicationRetentionCapacity returns.
    queue.delayedMode = true;
    const std::uint32_t delay = std::min(delayMilliseconds, kMaximumDelayMilliseconds);
    queue.delayMilliseconds = delay;
    // The latest frame is older than anything queued, so it has to enter the history first.
    if (queue.latest)
    {
        queue.delayHistory.push_back(std::move(*queue.latest));
        queue.latest.reset();
    }
    MoveQueuedFramesToDelayHistory(queue);
    auto& history = queue.delayHistory;
    if (presentationTime && !history.empty())
    {
        const bool frameDomain = (history.back().mediaTime.flags & kTimePresentationClock) != 0;
        std::int64_t newestTime = 0;
        // Times from different clocks cannot be compared, so the presentation time is ignored and
        // the newest frame becomes the anchor.
        if (frameDomain != presentationTime->presentationClock)
        {
            presentationTime.reset();
        }
        else if (TimeOf(history.back(), newestTime) && presentationTime->nanoseconds < newestTime)
        {
            // Frames ahead of the presentation time need a longer history, or the one due now
            // would be trimmed. With the newest at 500 ms, presentation at 420 ms and a delay of
            // 100 ms, the lead of 80 ms raises the kept delay to 180 ms. Only retention changes;
            // the target below still uses the requested delay.
            const unsigned __int128 lead = static_cast<unsigned __int128>(
                static_cast<__int128>(newestTime) - presentationTime->nanoseconds);
            const unsigned __int128 leadMs = (lead + 999'999) / 1'000'000;
            queue.delayMilliseconds +=
                static_cast<std::uint32_t>(std::min<unsigned __int128>(leadMs, kDelayLeadLimitMilliseconds));
        }
    }
    TrimDelayHistory(queue);
    RefreshRetentionStats(queue);
    if (history.empty())
    {
        return false;
    }
    const CachedSourceVideoFrame& newest = history.back();
    std::int64_t newestTime = 0;
    const bool newestTimed = TimeOf(newest, newestTime);
    // Without a delay or presentation time there is nothing to look back to, and without a usable
    // newest time there is no reliable timeline, so the newest frame is returned.
    if ((delay == 0 && !presentationTime) || !newestTimed)
    {
        out = newest;
        return true;
    }
    const std::int64_t anchor = presentationTime ? presentationTime->nanoseconds : newestTime;
    // An anchor of 1000 ms and a delay of 100 ms give a target of 900 ms. Only the lower bound
    // needs a clamp, as subtracting a delay cannot exceed the maximum.
    const __int128 target128 = static_cast<__int128>(anchor) - static_cast<__int128>(delay) * 1'000'000;
    const std::int64_t target = target128 < std::numeric_limits<std::int64_t>::min()
                                    ? std::numeric_limits<std::int64_t>::min()
                                    : static_cast<std::int64_t>(target128);
    // Searching from the newest end, the first match is the latest frame already due: for a target
    // of 900 ms and frames at 880 and 920, it is 880. Frames without a usable time are skipped.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
    {
        std::int64_t time = 0;
        if (TimeOf(*it, time) && time <= target)
        {
            out = *it;
            return true;
        }
    }
    // Nothing is old enough yet, as just after a stream starts, so the oldest frame is shown
    // instead of none.
    out = history.front();
    return true;
}

SourceFrameCache::SourceFrameCache() : state_(std::make_shared<State>()) {}

// The sinks are given the same State, so it is shut down explicitly: a Submit arriving afterwards
// is answered with QUEUE_CLOSED.
SourceFrameCache::~SourceFrameCache()
{
    state_->Shutdown();
}

void SourceFrameCache::Shutdown()
{
    state_->Shutdown();
}

std::shared_ptr<SourceVideoSink> SourceFrameCache::CreateVideoSink(const std::wstring& sourceId,
                                                                   std::uint64_t capacity,
                                                                   CopyBorrowedFrame copyBorrowedFrame)
{
    // Each sink gets its own number, by which Submit recognises that a source's pictures come from
    // another sink.
    const std::uint64_t generation = state_->nextSinkGeneration.fetch_add(1) + 1;
    return std::make_shared<SourceVideoSink>(state_, sourceId, capacity, generation, std::move(copyBorrowedFrame));
}

// Drops the GPU frames that do not carry the new device revision, including those marked 0, from
// all four places a queue can hold them. CPU frames and markers stay.
void SourceFrameCache::SetGpuDeviceRevision(std::uint64_t revision)
{
    std::lock_guard guard(state_->queueMutex);
    if (revision == state_->gpuDeviceRevision)
    {
        return;
    }
    state_->gpuDeviceRevision = revision;
    auto stale = [revision](const CachedSourceVideoFrame& frame) {
        return frame.kind == kCachedFrameGpu && frame.gpuDeviceRevision != revision;
    };
    for (auto& [id, queue] : state_->queues)
    {
        std::erase_if(queue.queued, stale);
        std::erase_if(queue.delayHistory, stale);
        if (queue.latest && stale(*queue.latest))
        {
            queue.latest.reset();
        }
        if (queue.poster && stale(*queue.poster))
        {
            queue.poster.reset();
        }
        State::RefreshRetentionStats(queue);
    }
    ++state_->revision;
}

// A source with a presentation time is read through the delayed path with delay 0, which returns
// the frame due at that time. Otherwise the newest frame becomes latest and older ones are
// discarded; it is returned again until a newer one arrives. The result can be a marker, so
// callers must look at its kind.
bool SourceFrameCache::TryConsumeLatestVideoFrame(const std::wstring& sourceId, CachedSourceVideoFrame& out)
{
    if (auto presentationTime = state_->PresentationTimeOf(sourceId))
    {
        return state_->TryConsumeDelayed(sourceId, 0, out, presentationTime);
    }
    std::lock_guard guard(state_->queueMutex);
    auto found = state_->queues.find(sourceId);
    if (found == state_->queues.end())
    {
        return false;
    }
    State::SourceQueue& queue = found->second;
    queue.delayedMode = false;
    queue.delayMilliseconds = 0;
    if (!queue.queued.empty())
    {
        queue.latest = std::move(queue.queued.back());
        queue.queued.clear();
        queue.delayHistory.clear();
    }
    else if (!queue.delayHistory.empty())
    {
        queue.latest = std::move(queue.delayHistory.back());
        queue.delayHistory.clear();
    }
    State::RefreshRetentionStats(queue);
    if (!queue.latest)
    {
        return false;
    }
    out = *queue.latest;
    return true;
}

bool SourceFrameCache::TryConsumeDelayedVideoFrame(const std::wstring& sourceId, std::uint32_t delayMilliseconds,
                                                   CachedSourceVideoFrame& out)
{
    return state_->TryConsumeDelayed(sourceId, delayMilliseconds, out, std::nullopt);
}

// The poster stands in only while the last submission was a marker; once a picture arrives, this
// returns false again.
bool SourceFrameCache::TryReadPlaybackPoster(const std::wstring& sourceId, CachedSourceVideoFrame& out)
{
    std::lock_guard guard(state_->queueMutex);
    auto found = state_->queues.find(sourceId);
    if (found == state_->queues.end() || found->second.stats.closed ||
        found->second.stats.lastFrameKind != kCachedFrameMarker || !found->second.poster)
    {
        return false;
    }
    out = *found->second.poster;
    return true;
}

std::vector<SourceFrameCacheSourceSnapshot> SourceFrameCache::Snapshot() const
{
    std::vector<SourceFrameCacheSourceSnapshot> result;
    std::lock_guard guard(state_->queueMutex);
    result.reserve(state_->queues.size());
    for (const auto& [id, queue] : state_->queues)
    {
        SourceFrameCacheSourceSnapshot snapshot = queue.stats;
        // Recomputed on the copy, so taking a snapshot leaves the queue's own figures and peak
        // unchanged.
        State::ComputeRetention(queue, snapshot);
        // A queue created after Shutdown was never marked closed itself, so the cache-wide flag is
        // added.
        snapshot.closed = snapshot.closed || state_->shutDown;
        result.push_back(std::move(snapshot));
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a.sourceId < b.sourceId; });
    return result;
}

std::pair<std::uint32_t, std::uint32_t> SourceFrameCache::VideoDimensions(const std::wstring& sourceId) const
{
    std::lock_guard guard(state_->queueMutex);
    auto found = state_->queues.find(sourceId);
    if (state_->shutDown || found == state_->queues.end() || found->second.stats.closed)
    {
        return {0, 0};
    }
    return {found->second.stats.width, found->second.stats.height};
}

// Reports a size without a frame, creating the queue if needed. It takes the locks in the same
// order as Submit and releases queueMutex before the callback. An unchanged size neither raises
// the revision nor calls back.
void SourceFrameCache::PublishGeneratedVideoDimensions(const std::wstring& sourceId, std::uint32_t width,
                                                       std::uint32_t height)
{
    if (sourceId.empty() || width == 0 || height == 0)
    {
        return;
    }
    std::lock_guard callbackGuard(state_->callbackMutex);
    std::unique_lock queueLock(state_->queueMutex);
    if (state_->shutDown)
    {
        return;
    }
    State::SourceQueue& queue = state_->QueueFor(sourceId);
    if (queue.stats.closed)
    {
        return;
    }
    queue.stats.sourceId = sourceId;
    const std::uint32_t oldWidth = queue.stats.width;
    const std::uint32_t oldHeight = queue.stats.height;
    if (oldWidth == width && oldHeight == height)
    {
        return;
    }
    queue.stats.width = width;
    queue.stats.height = height;
    ++state_->revision;
    queueLock.unlock();
    if (state_->videoDimensionsChanged)
    {
        state_->videoDimensionsChanged(Core::SourceVideoDimensionsChange{sourceId, oldWidth, oldHeight, width, height});
    }
}

// Waits for a callback in progress on another thread, so once this returns the previous callback
// is no longer running there.
void SourceFrameCache::SetVideoDimensionsChanged(VideoDimensionsChanged callback)
{
    std::lock_guard guard(state_->callbackMutex);
    state_->videoDimensionsChanged = std::move(callback);
}

bool SourceFrameCache::HasRecentVideoFrame(const std::wstring& sourceId, std::uint32_t withinMilliseconds) const
{
    std::lock_guard guard(state_->queueMutex);
    auto found = state_->queues.find(sourceId);
    if (state_->shutDown || found == state_->queues.end())
    {
        return false;
    }
    const State::SourceQueue& queue = found->second;
    // A source that has ended with a marker is not recent, however short the time since then.
    return !queue.stats.closed && queue.stats.acceptedFrames > 0 && queue.stats.lastFrameKind != kCachedFrameMarker &&
           SteadyNow() - queue.lastSubmitSteadyNanoseconds <= static_cast<std::int64_t>(withinMilliseconds) * 1'000'000;
}

// Reading frames leaves this unchanged. Admitted frames, published sizes, device changes, retained
// or removed sources and shutdown raise it.
std::uint64_t SourceFrameCache::Revision() const
{
    std::lock_guard guard(state_->queueMutex);
    return state_->revision;
}

void SourceFrameCache::SetPresentationTimeProvider(PresentationTimeProvider provider)
{
    std::lock_guard guard(state_->providerMutex);
    state_->presentationTimeProvider = std::move(provider);
}

// Passes on the provider's record as it is; unlike PresentationTimeOf it does not test the missing
// flag, so the caller must.
bool SourceFrameCache::TryGetPresentationTime(const std::wstring& sourceId, OrvexRuntimeMediaTime& out) const
{
    std::lock_guard guard(state_->providerMutex);
    return state_->presentationTimeProvider && state_->presentationTimeProvider(sourceId, out);
}

std::uint64_t SourceFrameCache::PublicationRetentionCapacity(const std::wstring& sourceId) const
{
    std::lock_guard guard(state_->queueMutex);
    auto found = state_->queues.find(sourceId);
    if (found == state_->queues.end())
    {
        return 1;
    }
    // A capacity of 4 gives 6, or 96 while the source is read with a delay.
    return found->second.capacity + (found->second.delayedMode ? 92 : 2);
}

// Copies a source's current picture under another id, where it outlives the removal of the
// original. Fails for an unknown source, the same id, a marker or a cache that is shut down.
bool SourceFrameCache::RetainLastVideoFrame(const std::wstring& sourceId, const std::wstring& retainedSourceId)
{
    std::lock_guard guard(state_->queueMutex);
    if (state_->shutDown || sourceId == retainedSourceId)
    {
        return false;
    }
    auto found = state_->queues.find(sourceId);
    if (found == state_->queues.end())
    {
        return false;
    }
    const State::SourceQueue& source = found->second;
    const CachedSourceVideoFrame* frame = nullptr;
    // The frame last read is preferred over frames still waiting, so queued frames are used only
    // when nothing has been read yet.
    if (source.latest)
    {
        frame = &*source.latest;
    }
    else if (!source.delayHistory.empty())
    {
        frame = &source.delayHistory.back();
    }
    else if (!source.queued.empty())
    {
        frame = &source.queued.back();
    }
    if (frame == nullptr || frame->kind == kCachedFrameMarker)
    {
        return false;
    }
    State::SourceQueue retained;
    // Stored as latest, where both the undelayed and the delayed read find it.
    retained.latest = *frame;
    retained.latest->sourceId = retainedSourceId;
    retained.stats.sourceId = retainedSourceId;
    retained.stats.lastFrameKind = kCachedFrameCpu;
    State::RefreshRetentionStats(retained);
    // Replaces whatever queue already existed under that id, together with its counters.
    state_->queues[retainedSourceId] = std::move(retained);
    ++state_->revision;
    return true;
}

// Erases the counters along with the frames. If the source submits again it starts with a fresh
// queue and a new publication id.
void SourceFrameCache::RemoveSource(const std::wstring& sourceId)
{
    std::lock_guard guard(state_->queueMutex);
    if (state_->queues.erase(sourceId) != 0)
    {
        ++state_->revision;
    }
}

} // namespace Orvex::Native::Graphics
