/*
 * Holds encoded items for one writer in arrival order, bounded by an item count and a byte count
 * that must match the queued payloads. Push stamps an item, may shed stale live video, then
 * queues, drops or refuses it and reports the rest as effects, without acting on the connection
 * itself. TakeFront and PutBackFront are the reading side, with FrontIsDue telling when the stream
 * delay lets the front go. The class takes no lock, so its caller must serialize the calls.
 */
#include "runtime/output/MuxBranchQueue.h"

#include "runtime/output/MuxSessionRules.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Output
{

std::uint64_t MuxItemSize(const MuxEncodedItem& item) noexcept
{
    if (item.videoPacket)
    {
        return item.videoPacket->data.size();
    }
    if (item.audio)
    {
        // A float sample takes 4 bytes, so 1,024 stereo frames are 2,048 samples and 8,192 bytes.
        return 4 * static_cast<std::uint64_t>(item.audio->samples.size());
    }
    return 0;
}

std::int64_t MuxItemTime(const MuxEncodedItem& item) noexcept
{
    if (item.videoPacket)
    {
        return item.videoPacket->presentationTimeNanoseconds;
    }
    if (item.audio)
    {
        return item.audio->ptsNs;
    }
    return 0;
}

bool IsMuxKeyFrame(const MuxEncodedItem& item) noexcept
{
    return item.kind == MuxEncodedItem::Video && item.videoPacket && item.videoPacket->keyFrame;
}

OutputResult BackupQueueOverflowResult()
{
    return MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.d88cbd7305a66839");
}

namespace
{

// Key frames and audio both fail this test, so they survive a stale drop. A video item without a
// packet counts as neither key nor non-key.
bool IsNonKeyVideo(const MuxEncodedItem& item) noexcept
{
    return item.kind == MuxEncodedItem::Video && item.videoPacket && !item.videoPacket->keyFrame;
}

} // namespace

bool MuxBranchQueue::HasRoomFor(std::uint64_t size) const noexcept
{
    // The size is tested alone first, so the later sum cannot wrap round for a huge item.
    return size <= MuxQueueByteLimit && items_.size() < policy_.capacity && queuedBytes_ + size <= MuxQueueByteLimit;
}

void MuxBranchQueue::DropStaleVideo(const MuxEncodedItem& item, std::int64_t connectedAtNs, MuxPushEffects& effects)
{
    const auto oldest = std::find_if(items_.begin(), items_.end(), IsNonKeyVideo);
    // Waiting counts from the connection when that came later than the queueing. A frame queued at
    // 1.0 s with the connection made at 5.0 s is not stale at 5.5 s (500 ms) but is at 5.8 s (800
    // ms).
    if (oldest == items_.end() || item.enqueuedAt - std::max(oldest->enqueuedAt, connectedAtNs) <= MuxStaleVideoNs)
    {
        return;
    }
    effects.staleVideoAgeNs = item.enqueuedAt - oldest->enqueuedAt;
    effects.queuedItemsBeforeDrop = items_.size();
    effects.queuedBytesBeforeDrop = queuedBytes_;
    // Audio stays: a listener hears no gap while the picture waits for a key frame.
    std::erase_if(items_,
                  [&](const MuxEncodedItem& queued)
                  {
                      if (!IsNonKeyVideo(queued))
                      {
                          return false;
                      }
                      // The byte count is lowered here because erase_if removes the item without
                      // passing through TakeFront.
                      queuedBytes_ -= MuxItemSize(queued);
                      ++effects.networkDroppedFrames;
                      return true;
                  });
    // The frames that follow refer to dropped ones, so Push turns video away until a key frame
    // arrives.
    droppingUntilKeyFrame_ = true;
    effects.forceKeyFrame = true;
}

MuxPushEffects MuxBranchQueue::Push(MuxEncodedItem item, std::int64_t nowNs, bool connectionOpen,
                                    std::int64_t connectedAtNs, bool closingBroadcast)
{
    MuxPushEffects effects;
    const std::uint64_t size = MuxItemSize(item);
    item.enqueuedAt = nowNs;
    // Raised before any verdict, so a dropped item also moves the stream delay forward.
    maxQueuedTimeNs_ = std::max(maxQueuedTimeNs_, MuxItemTime(item));

    // With a stream delay, old items are expected in the queue, so age says nothing about a slow
    // connection and this step is skipped.
    if (policy_.isNetwork && connectionOpen && item.kind == MuxEncodedItem::Video && policy_.delayNs == 0)
    {
        if (!closingBroadcast)
        {
            DropStaleVideo(item, connectedAtNs, effects);
        }
        if (droppingUntilKeyFrame_)
        {
            if (!IsMuxKeyFrame(item))
            {
                ++effects.networkDroppedFrames;
                effects.verdict = MuxPushVerdict::Dropped;
                return effects;
            }
            droppingUntilKeyFrame_ = false;
        }
    }
    if (policy_.isNetwork && closingBroadcast)
    {
        // An item above the byte limit would not fit even in an empty queue, so it is refused;
        // Full would make the producer wait for ever.
        if (size > MuxQueueByteLimit)
        {
            effects.verdict = MuxPushVerdict::Refused;
            return effects;
        }
        if (!HasRoomFor(size))
        {
            effects.verdict = MuxPushVerdict::Full;
            return effects;
        }
    }
    if (HasRoomFor(size))
    {
        queuedBytes_ += size;
        items_.push_back(std::move(item));
        NotePeak();
        return effects;
    }

    // From here on the item did not fit. A backup writer or a failing policy leaves the queue as
    // it is; otherwise the whole queue goes, audio included.
    effects.queueOverflow = true;
    if (policy_.isBackup)
    {
        effects.backupOverflow = true;
        effects.verdict = MuxPushVerdict::Dropped;
        return effects;
    }
    effects.delayBufferOverflow = policy_.delayNs > 0;
    if (policy_.failOnOverflow)
    {
        effects.verdict = MuxPushVerdict::Refused;
        return effects;
    }
    effects.delayBufferReset = policy_.delayNs > 0;
    // Counted before the clear, and only video packets count as frames.
    effects.networkDroppedFrames += static_cast<std::uint64_t>(std::count_if(
        items_.begin(), items_.end(),
        [](const MuxEncodedItem& queued) { return queued.kind == MuxEncodedItem::Video && queued.videoPacket; }));
    items_.clear();
    queuedBytes_ = 0;
    effects.resyncToKeyFrame = true;
    effects.abortIo = connectionOpen || policy_.delayNs > 0;
    effects.forceKeyFrame = true;
    effects.verdict = MuxPushVerdict::Dropped;
    return effects;
}

bool MuxBranchQueue::FrontIsDue(bool closingBroadcast) const noexcept
{
    if (items_.empty())
    {
        return false;
    }
    return closingBroadcast || IsDelayedItemDue(MuxItemTime(items_.front()), maxQueuedTimeNs_, policy_.delayNs);
}

std::optional<MuxEncodedItem> MuxBranchQueue::TakeFront()
{
    if (items_.empty())
    {
        return std::nullopt;
    }
    MuxEncodedItem item = std::move(items_.front());
    items_.pop_front();
    // The payloads are shared and const, so this subtracts the same size that was added on the way
    // in.
    queuedBytes_ -= MuxItemSize(item);
    return item;
}

void MuxBranchQueue::PutBackFront(MuxEncodedItem item)
{
    // No limit is checked: the item was accepted once already, so the queue may briefly stand
    // above its capacity.
    queuedBytes_ += MuxItemSize(item);
    items_.push_front(std::move(item));
    NotePeak();
}

void MuxBranchQueue::NotePeak() noexcept
{
    peakItems_ = std::max<std::uint64_t>(peakItems_, items_.size());
    peakBytes_ = std::max(peakBytes_, queuedBytes_);
}

} // namespace Orvex::Native::Output
