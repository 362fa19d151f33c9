#pragma once

#include "tools/plan/ToolStatus.h"
#include "tools/src/MediaToolDocuments.h"
#include "tools/src/ToolOperationQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

// Work of the media tool documents that runs on the tool queue's workers but whose
// result the caller takes back later: each such job keeps its outcome in a slot until
// it is taken. Slots are never journaled.
namespace Orvex::Native::Tools
{

struct ImageOperationResult
{
    // Set once the queue has recorded the job's completion.
    bool Completed = false;
    ToolStatus Status{ToolStatusCode::Failed, {}, {}, {}};
    // The result of an image operation.
    MediaToolDocumentSnapshot Snapshot;
    // The result of a control operation.
    std::shared_ptr<void> ControlResult;
};

class MediaToolOperationSlots
{
public:
    // Pending slots at once; a prioritised operation may still take one while fewer
    // than the larger bound exist.
    static constexpr std::size_t Capacity = 32;
    static constexpr std::size_t PriorityCapacity = 40;

    using OperationWork = std::function<ToolStatus(ImageOperationResult&)>;
    using ImageWork = std::function<ToolStatus(MediaToolDocumentSnapshot&)>;
    using ControlWork = std::function<ToolStatus(std::shared_ptr<void>&)>;

    // `nextJobId` is the store's one job id counter, shared with document jobs, so a
    // slot's id never names a document job. Both must outlive this object, and the
    // queue must be drained before it is destroyed.
    MediaToolOperationSlots(std::atomic<std::uint64_t>& nextJobId, ToolOperationQueue& queue);

    MediaToolOperationSlots(const MediaToolOperationSlots&) = delete;
    MediaToolOperationSlots& operator=(const MediaToolOperationSlots&) = delete;

    // A refused reservation has consumed its id all the same; jobId names no slot then.
    ToolStatus EnqueueOperation(ToolJobKind kind, OperationWork work, std::uint64_t& jobId, bool priority);
    ToolStatus EnqueueImageOperation(ImageWork work, std::uint64_t& jobId);
    ToolStatus EnqueueControlOperation(ControlWork work, std::uint64_t& jobId, ToolJobKind kind, bool priority);

    // While pending: success with `completed` false and `out` untouched. Once done, the
    // operation's own status is returned once and the slot is gone.
    ToolStatus TakeImageOperation(std::uint64_t jobId, bool& completed, MediaToolDocumentSnapshot& out);
    ToolStatus TakeControlOperation(std::uint64_t jobId, bool& completed, std::shared_ptr<void>& out);

    // The jobs of slots: image (7) and control operations (9, and 1 and 10).
    static bool IsSlotJobKind(ToolJobKind kind) noexcept;

    // The queue's completion of a slot job. A job that ended without storing a result
    // (canceled or dropped before it ran) leaves a plain failure in its slot.
    void RecordCompleted(const ToolProgress& progress, const ToolJobResult& result);

private:
    // Runs with the slot mutex not held; moves `Completed` only through RecordCompleted.
    template <typename Out, typename Move>
    ToolStatus Take(std::uint64_t jobId, bool& completed, Out& out, const ToolStatus& missing, Move move);

    std::atomic<std::uint64_t>& nextJobId_;
    ToolOperationQueue& queue_;
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, ImageOperationResult> slots_;
};

} // namespace Orvex::Native::Tools
