#pragma once

// The queue between a mux session's producer and one destination writer: what it
// accepts, what it drops when a live stream falls behind, what an overflow does for
// each kind of writer, and when the stream delay lets the front item go. The owner
// (the writer) holds its lock around every call and applies the returned effects to
// the session.

#include "runtime/output/OutputResult.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Orvex::Native::Output
{

struct MuxAudioPayload
{
    std::uint64_t inputIndex = 0;
    std::uint64_t frameCount = 0;
    // Session media time of the first frame.
    std::int64_t ptsNs = 0;
    // Interleaved, frameCount x channels.
    std::vector<float> samples;
};

// One unit of work for a writer: an encoded video packet or a block of audio.
struct MuxEncodedItem
{
    static constexpr std::uint32_t Video = 0;
    static constexpr std::uint32_t Audio = 1;

    std::uint32_t kind = Video;
    // The session's start plus its paused time when the item was fanned out.
    std::int64_t timeBaseNs = 0;
    // Audio read after a broadcast cutoff.
    bool tailAudio = false;
    std::shared_ptr<const PlatformEncodedVideoPacket> videoPacket;
    std::shared_ptr<const MuxAudioPayload> audio;
    // The encoder's codec configuration current at this packet (video only).
    std::shared_ptr<const std::vector<std::byte>> codecConfiguration;
    // Steady-clock nanoseconds, set when the queue accepts the item.
    std::int64_t enqueuedAt = 0;
};

// Payload bytes: the packet's data, or 4 per audio sample, or 0.
std::uint64_t MuxItemSize(const MuxEncodedItem& item) noexcept;
// The packet's presentation time or the audio's first frame time, or 0.
std::int64_t MuxItemTime(const MuxEncodedItem& item) noexcept;
bool IsMuxKeyFrame(const MuxEncodedItem& item) noexcept;

inline constexpr std::uint64_t MuxQueueByteLimit = 268435456;
inline constexpr std::uint64_t MuxBackupQueueCapacity = 128;
// How long the oldest queued non-key video of a live stream may wait before the
// queue gives up on it and waits for a fresh key frame.
inline constexpr std::int64_t MuxStaleVideoNs = 700000000;

struct MuxBranchQueuePolicy
{
    bool isBackup = false;
    bool isNetwork = false;
    // An overflow refuses the item (the session fails) instead of dropping the queue.
    bool failOnOverflow = true;
    std::uint64_t capacity = 512;
    // Stream delay in media time; 0 for none.
    std::int64_t delayNs = 0;
};

enum class MuxPushVerdict : std::uint32_t
{
    Queued = 0,
    // Dropped by the queue's policy; the producer goes on.
    Dropped = 1,
    // The producer must fail the session.
    Refused = 2,
    // A closing broadcast found no room: the producer waits for the writer and tries
    // again, since media before the cutoff must not be lost.
    Full = 3,
};

// What a push asks of the writer and the session besides its verdict.
struct MuxPushEffects
{
    MuxPushVerdict verdict = MuxPushVerdict::Queued;
    std::uint64_t networkDroppedFrames = 0;
    bool forceKeyFrame = false;
    bool queueOverflow = false;
    // The backup writer overflowed: it finishes and the backup is marked failed.
    bool backupOverflow = false;
    bool delayBufferOverflow = false;
    bool delayBufferReset = false;
    // Drop items until the next key frame, and abandon the write in progress.
    bool resyncToKeyFrame = false;
    bool abortIo = false;
    // Stale video was dropped: how old the oldest dropped item was, and the queue as it
    // stood before the drop (0 when nothing was dropped).
    std::int64_t staleVideoAgeNs = 0;
    std::uint64_t queuedItemsBeforeDrop = 0;
    std::uint64_t queuedBytesBeforeDrop = 0;
};

// "Backup recording could not keep up.": the broadcast goes on without its backup.
OutputResult BackupQueueOverflowResult();

class MuxBranchQueue
{
public:
    explicit MuxBranchQueue(MuxBranchQueuePolicy policy) noexcept : policy_(policy) {}

    // `connectionOpen` and `connectedAtNs` are the writer's network connection; during
    // a closing broadcast nothing queued is dropped.
    MuxPushEffects Push(MuxEncodedItem item, std::int64_t nowNs, bool connectionOpen, std::int64_t connectedAtNs,
                        bool closingBroadcast);

    // The front item may be written: the stream delay has passed behind it in media
    // time, or there is no delay, or a closing broadcast delivers everything.
    bool FrontIsDue(bool closingBroadcast) const noexcept;
    // Removes and returns the front item; empty when the queue is empty.
    std::optional<MuxEncodedItem> TakeFront();
    // A reconnect gives the failed item another try before everything queued.
    void PutBackFront(MuxEncodedItem item);

    std::size_t Size() const noexcept { return items_.size(); }
    std::uint64_t QueuedBytes() const noexcept { return queuedBytes_; }
    std::int64_t MaxQueuedTimeNs() const noexcept { return maxQueuedTimeNs_; }
    // The most items and bytes the queue held at once.
    std::uint64_t PeakItems() const noexcept { return peakItems_; }
    std::uint64_t PeakBytes() const noexcept { return peakBytes_; }
    const MuxBranchQueuePolicy& Policy() const noexcept { return policy_; }

private:
    bool HasRoomFor(std::uint64_t size) const noexcept;
    void DropStaleVideo(const MuxEncodedItem& item, std::int64_t connectedAtNs, MuxPushEffects& effects);
    void NotePeak() noexcept;

    MuxBranchQueuePolicy policy_;
    std::deque<MuxEncodedItem> items_;
    std::uint64_t queuedBytes_ = 0;
    std::int64_t maxQueuedTimeNs_ = 0;
    std::uint64_t peakItems_ = 0;
    std::uint64_t peakBytes_ = 0;
    bool droppingUntilKeyFrame_ = false;
};

} // namespace Orvex::Native::Output
