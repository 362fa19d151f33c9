/*
 * Runs media work on the tool queue and holds each outcome until the caller collects it by job id.
 * An enqueue reserves a slot, hands the queue a job that writes its result there, and gives the
 * slot back if the queue refuses. RecordCompleted then marks the slot as collectable, and a take
 * moves the result out, erases the slot and lets the queue forget the job. The slot mutex guards
 * the map alone and is released before each call into the queue.
 */
#include "tools/src/MediaToolOperationSlots.h"

#include <utility>

namespace Orvex::Native::Tools
{

MediaToolOperationSlots::MediaToolOperationSlots(std::atomic<std::uint64_t>& nextJobId, ToolOperationQueue& queue)
    : nextJobId_(nextJobId), queue_(queue)
{
}

bool MediaToolOperationSlots::IsSlotJobKind(ToolJobKind kind) noexcept
{
    return kind == ToolJobKind::Transcription || kind == ToolJobKind::ImageEditing || kind == ToolJobKind::Control ||
           kind == ToolJobKind::SpeechModel;
}

ToolStatus MediaToolOperationSlots::EnqueueOperation(ToolJobKind kind, OperationWork work, std::uint64_t& jobId,
                                                     bool priority)
{
    if (!work)
    {
        return MakeToolStatus(ToolStatusCode::InvalidArgument, {});
    }
    const std::uint64_t id = nextJobId_.fetch_add(1);
    jobId = id;
    {
        std::lock_guard lock(mutex_);
        // Finished slots that nobody has taken count too. With 32 entries an ordinary operation is
        // refused, while a prioritised one still fits until there are 40.
        if (slots_.size() >= (priority ? PriorityCapacity : Capacity))
        {
            return MakeToolStatus(ToolStatusCode::Busy, {});
        }
        // Reserved before the job is queued, because a worker may finish the job before Enqueue
        // returns and must find its slot.
        slots_.emplace(id, ImageOperationResult{});
    }

    ToolJobDescriptor descriptor;
    descriptor.jobId = id;
    descriptor.kind = kind;
    descriptor.priority = priority ? 1u : 0u;
    descriptor.label = kind == ToolJobKind::Control ? L"Media controls" : L"Media processing";
    // An operation, once started, runs to its end: the job never looks at cancellation.
    ToolStatus status = queue_.Enqueue(
        std::move(descriptor),
        [this, id, work = std::move(work)](ToolJobExecution&)
        {
            ImageOperationResult result;
            result.Status = work(result);
            // Derived before the result, status included, is moved into the slot below.
            ToolJobResult jobResult = ToolJobResultFromStatus(
                ToolStatusSucceeded(result.Status) ? ToolJobState::Succeeded : ToolJobState::Failed, result.Status);
            std::lock_guard lock(mutex_);
            const auto slot = slots_.find(id);
            if (slot == slots_.end())
            {
                // Nobody can take this outcome any more: the job must not end as if it
                // had been delivered.
                return MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.5e4a09d979c88898");
            }
            // Completed is still false in the moved result, so a take keeps answering "pending"
            // until RecordCompleted runs.
            slot->second = std::move(result);
            return jobResult;
        });
    if (!ToolStatusSucceeded(status))
    {
        std::lock_guard lock(mutex_);
        slots_.erase(id);
    }
    return status;
}

ToolStatus MediaToolOperationSlots::EnqueueImageOperation(ImageWork work, std::uint64_t& jobId)
{
    // Checked here because the lambda below makes a non-empty function even around empty work:
    // EnqueueOperation would accept it and the call would throw on the worker.
    if (!work)
    {
        return MakeToolStatus(ToolStatusCode::InvalidArgument, {});
    }
    return EnqueueOperation(
        ToolJobKind::ImageEditing,
        [work = std::move(work)](ImageOperationResult& result) { return work(result.Snapshot); }, jobId, false);
}

ToolStatus MediaToolOperationSlots::EnqueueControlOperation(ControlWork work, std::uint64_t& jobId, ToolJobKind kind,
                                                            bool priority)
{
    if (!work)
    {
        return MakeToolStatus(ToolStatusCode::InvalidArgument, {});
    }
    return EnqueueOperation(
        kind, [work = std::move(work)](ImageOperationResult& result) { return work(result.ControlResult); }, jobId,
        priority);
}

template <typename Out, typename Move>
ToolStatus MediaToolOperationSlots::Take(std::uint64_t jobId, bool& completed, Out& out, const ToolStatus& missing,
                                         Move move)
{
    completed = false;
    ToolStatus status;
    {
        std::lock_guard lock(mutex_);
        const auto slot = slots_.find(jobId);
        if (slot == slots_.end())
        {
            return missing;
        }
        if (!slot->second.Completed)
        {
            return {};
        }
        completed = true;
        // Runs for failed operations too, so `out` is overwritten whatever the status says.
        move(slot->second, out);
        status = std::move(slot->second.Status);
        slots_.erase(slot);
    }
    // The queue keeps a finished job's progress, and with it the claim on its id, until this call
    // drops it.
    queue_.ReleaseCompleted(jobId);
    return status;
}

// A slot does not record which sort of result it holds. Taking a control operation's id here would
// use up its slot and yield only the untouched snapshot.
ToolStatus MediaToolOperationSlots::TakeImageOperation(std::uint64_t jobId, bool& completed,
                                                       MediaToolDocumentSnapshot& out)
{
    return Take(jobId, completed, out, MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.8eaeaa46cb2e25a2"),
                [](ImageOperationResult& slot, MediaToolDocumentSnapshot& target)
                { target = std::move(slot.Snapshot); });
}

ToolStatus MediaToolOperationSlots::TakeControlOperation(std::uint64_t jobId, bool& completed,
                                                         std::shared_ptr<void>& out)
{
    return Take(jobId, completed, out, MakeToolStatus(ToolStatusCode::NotFound, {}),
                [](ImageOperationResult& slot, std::shared_ptr<void>& target)
                { target = std::move(slot.ControlResult); });
}

void MediaToolOperationSlots::RecordCompleted(const ToolProgress& progress, const ToolJobResult& result)
{
    std::lock_guard lock(mutex_);
    const auto slot = slots_.find(progress.jobId);
    if (slot == slots_.end())
    {
        return;
    }
    // A job that never ran, or whose work threw, still has the slot's initial failure without a
    // message, and gets one here. A status that already carries a message is kept.
    if (result.state != ToolJobState::Succeeded && slot->second.Status.message.empty())
    {
        slot->second.Status = MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.5e4a09d979c88898");
    }
    slot->second.Completed = true;
}

} // namespace Orvex::Native::Tools
