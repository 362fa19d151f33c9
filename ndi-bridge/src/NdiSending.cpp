// Senders: one published source, fed video asynchronously from two alternating slots,
// audio and metadata synchronously, from several threads at once while another thread
// may destroy it.

#include "ndi-bridge/src/NdiHandlePublish.h"
#include "ndi-bridge/src/OrvexNdiBridgeState.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <shared_mutex>
#include <string>

namespace Orvex::NdiBridge
{

// Publishes NDI senders through C entry points that report a status code and leave an error text
// for failures. A handle is looked up in the global sender table, and the resulting shared pointer
// keeps the context alive for the whole call, even if another thread removes the table entry
// meanwhile. Sends, drain and statistics pass through one gate that holds the lifetime lock
// shared, while destruction takes it exclusively and so waits for running calls. Video frames
// alternate between two slots, because the runtime still uses a frame after its asynchronous send
// has returned.
struct SenderContext
{
    // Always taken before one of the kind locks below. Holding it shared guarantees that
    // `instance` is not destroyed during the call.
    std::shared_mutex lifetime;
    // One lock per kind of frame, so a slow video send does not hold up audio or metadata on the
    // same sender.
    std::mutex videoLock;
    std::mutex audioLock;
    std::mutex metadataLock;
    // Set before destruction waits for the lifetime lock, so that calls arriving later turn back
    // early instead of queueing for it.
    std::atomic<bool> closing{false};
    // Becomes null once destroyed. Calls that still hold the context must therefore test it under
    // the lifetime lock.
    NDIlib_send_instance_t instance = nullptr;
    std::string name;
    std::string groups;
    // Guarded by `videoLock`. The slot sent last must stay untouched until the next asynchronous
    // call or a drain, and so must its metadata text, which the frame points into.
    NDIlib_video_frame_v2_t videoSlots[2]{};
    std::string videoMetadata[2];
    // Index of the slot to fill next, either 0 or 1.
    std::uint64_t nextVideoSlot = 0;
    // True while an asynchronous frame may still be in use by the runtime; tells the drain whether
    // there is anything to wait for.
    bool videoPending = false;
    // The counters are atomic because statistics are read without taking the locks under which
    // sends update them.
    std::atomic<std::int64_t> videoSent{0};
    std::atomic<std::int64_t> audioSent{0};
    std::atomic<std::int64_t> metadataSent{0};
    std::atomic<std::int64_t> videoRejected{0};
    std::atomic<std::int64_t> audioRejected{0};
    std::atomic<std::int64_t> metadataRejected{0};
};

namespace
{

// Returns a counted reference, or null with the error text set. The copy is made while the table
// is locked, so a concurrent erase cannot free the context under the caller.
std::shared_ptr<SenderContext> AcquireSender(void* handle)
{
    if (handle == nullptr)
    {
        SetLastErrorMessage(L"Sender handle is null.");
        return nullptr;
    }
    std::unique_lock lock(g_stateMutex);
    const auto found = g_senders.find(handle);
    if (found == g_senders.end())
    {
        // Releases the table before the message is built, since other threads need this lock for
        // their own handles.
        lock.unlock();
        SetLastErrorMessage(L"Sender handle is invalid or already destroyed.");
        return nullptr;
    }
    return found->second;
}

// Runs `work` with the sender's lifetime lock shared and `kindLock` (when given) held,
// once the sender is known, open and still has its instance. `rejected` counts refused
// sends.
template <typename Work>
std::int32_t ThroughGate(void* handle, std::mutex SenderContext::*kindLock,
                         std::atomic<std::int64_t> SenderContext::*rejected, Work work)
{
    // Declared before the locks, so it is released after them. The context, and the mutexes inside
    // it, thus outlive both unlocks.
    const auto sender = AcquireSender(handle);
    if (!sender)
    {
        return kInvalidHandle;
    }
    // An early way out that avoids waiting behind a destruction in progress. It decides nothing
    // for good, as the flag can still change before the lock below is held.
    if (sender->closing.load())
    {
        SetLastErrorMessage(L"NDI sender is closing.");
        return kInvalidHandle;
    }
    std::shared_lock lifetime(sender->lifetime);
    std::unique_lock<std::mutex> kind;
    if (kindLock != nullptr)
    {
        kind = std::unique_lock((*sender).*kindLock);
    }
    // The check that counts: destruction may have completed between the first test and the shared
    // lock. From here on the instance stays valid until `work` returns, so `work` must not destroy
    // this same sender, which would wait for itself.
    if (sender->closing.load() || sender->instance == nullptr)
    {
        if (rejected != nullptr)
        {
            ++((*sender).*rejected);
        }
        SetLastErrorMessage(L"NDI sender is already destroyed.");
        return kInvalidHandle;
    }
    work(*sender);
    ClearLastErrorMessage();
    return kSuccess;
}

// Keeps C++ exceptions from crossing the C boundary: whatever `body` throws becomes a recorded
// error text and a status code. Locks taken inside `body` are already released by unwinding when
// the handler runs.
template <typename Body> std::int32_t Barrier(Body body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return ReturnUnhandledException();
    }
}

} // namespace

} // namespace Orvex::NdiBridge

using namespace Orvex::NdiBridge;

// Checks arguments and runtime first, then creates the instance, and publishes it last, so that no
// other thread can find a half-built context. The output is set to null early, so the later error
// returns in this function do not leave an old handle in it.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_CreateSender(const char16_t* name, const char16_t* groups,
                                                               void** output)
{
    return Barrier(
        [&]
        {
            if (output == nullptr)
            {
                SetLastErrorMessage(L"Sender output handle is null.");
                return kInvalidArgument;
            }
            *output = nullptr;
            if (!IsInitialized())
            {
                SetLastErrorMessage(L"NDI bridge is not initialized.");
                return kNotInitialized;
            }
            // The loader treats sender functions as optional and leaves missing ones null. The
            // sends and destruction call these five without testing them again, so a sender may
            // exist only if all are present.
            if (g_api.NDIlib_send_create == nullptr || g_api.NDIlib_send_destroy == nullptr ||
                g_api.NDIlib_send_send_video_async_v2 == nullptr || g_api.NDIlib_send_send_audio_v3 == nullptr ||
                g_api.NDIlib_send_send_metadata == nullptr)
            {
                SetLastErrorMessage(L"NDI sender API is not supported by the loaded runtime.");
                return kNotAvailable;
            }
            auto context = std::make_shared<SenderContext>();
            if (!TryAbiToUtf8(name, context->name) || !TryAbiToUtf8(groups, context->groups))
            {
                return kInvalidArgument;
            }
            if (context->name.empty())
            {
                SetLastErrorMessage(L"NDI sender name is required.");
                return kInvalidArgument;
            }
            // Empty groups are passed as null, which selects the runtime's default groups. The two
            // false values turn off clocking of video and audio, so sends are not paced by the
            // runtime and the caller sets the rate.
            const NDIlib_send_create_t settings{
                context->name.c_str(), context->groups.empty() ? nullptr : context->groups.c_str(), false, false};
            const NDIlib_send_instance_t instance = g_api.NDIlib_send_create(&settings);
            if (instance == nullptr)
            {
                SetLastErrorMessage(L"NDI sender creation failed.");
                return kSenderCreationFailed;
            }
            context->instance = instance;
            // The lambda gives the publishing step the means to destroy the instance it is handed.
            return PublishCreatedHandle(
                g_senders, context, instance, [](auto created) { g_api.NDIlib_send_destroy(created); }, output);
        });
}

// Marks the sender closing, waits for running calls, destroys the instance and then removes the
// table entry. If two threads destroy the same handle at once, the second finds a null instance,
// skips the native call and reports an invalid handle when the entry is gone.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_DestroySender(void* handle)
{
    return Barrier(
        [&]
        {
            const auto sender = AcquireSender(handle);
            if (!sender)
            {
                return kInvalidHandle;
            }
            sender->closing.store(true);
            // Blocks until each call holding the lock shared has finished. Without this wait a
            // send could still be using the instance destroyed below.
            std::unique_lock lifetime(sender->lifetime);
            if (sender->instance != nullptr)
            {
                g_api.NDIlib_send_destroy(sender->instance);
                sender->instance = nullptr;
                sender->videoPending = false;
            }
            {
                // The table lock is taken while the lifetime lock is held. This order is free of
                // deadlock because AcquireSender lets go of the table before its caller asks for a
                // lifetime lock.
                std::unique_lock lock(g_stateMutex);
                const auto found = g_senders.find(handle);
                if (found == g_senders.end())
                {
                    lock.unlock();
                    SetLastErrorMessage(L"Sender handle is invalid or already destroyed.");
                    return kInvalidHandle;
                }
                g_senders.erase(found);
            }
            ClearLastErrorMessage();
            return kSuccess;
        });
}

// Queues one frame without copying its pixels. The caller must keep `data` valid and unchanged
// until the next video send or a drain on this sender has returned, or the sender is destroyed.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_SendVideoFrame(void* handle, const OrvexNdiVideoFrameInfo* info)
{
    return Barrier(
        [&]
        {
            if (info == nullptr)
            {
                SetLastErrorMessage(L"Video frame info pointer is null.");
                return kInvalidArgument;
            }
            // A negative line stride is accepted and only zero is refused. Failures here return
            // before the gate, so they do not add to the refused count.
            if (info->data == nullptr || info->width <= 0 || info->height <= 0 || info->lineStride == 0 ||
                info->dataSize <= 0 || info->metadataLength < 0 ||
                (info->metadataLength > 0 && info->metadata == nullptr))
            {
                SetLastErrorMessage(L"Video frame info is incomplete.");
                return kInvalidArgument;
            }
            return ThroughGate(
                handle, &SenderContext::videoLock, &SenderContext::videoRejected,
                [&](SenderContext& sender)
                {
                    const std::size_t slot = sender.nextVideoSlot;
                    std::string& metadata = sender.videoMetadata[slot];
                    // Copied because the frame outlives this call while the caller's text need
                    // not. A null pointer can only come with length 0 here, which yields an empty
                    // string.
                    metadata.assign(info->metadata == nullptr ? "" : info->metadata,
                                    static_cast<std::size_t>(info->metadataLength));
                    NDIlib_video_frame_v2_t& frame = sender.videoSlots[slot];
                    frame = NDIlib_video_frame_v2_t{};
                    frame.xres = info->width;
                    frame.yres = info->height;
                    frame.FourCC =
                        static_cast<NDIlib_FourCC_video_type_e>(info->fourCc == 0 ? 0x41524742u : info->fourCc);
                    // With neither value given the rate is 30000/1001, about 29.97 frames per
                    // second.
                    frame.frame_rate_N = info->frameRateNumerator > 0 ? info->frameRateNumerator : 30000;
                    frame.frame_rate_D = info->frameRateDenominator > 0 ? info->frameRateDenominator : 1001;
                    // Also when the ratio is not a number.
                    frame.picture_aspect_ratio =
                        info->aspectRatio > 0.0f ? info->aspectRatio
                                                 : static_cast<float>(info->width) / static_cast<float>(info->height);
                    frame.frame_format_type = info->frameFormatType;
                    frame.timecode = info->timecode;
                    frame.timestamp = info->timestamp;
                    frame.p_data = const_cast<std::uint8_t*>(info->data);
                    frame.line_stride_in_bytes = info->lineStride;
                    frame.p_metadata = metadata.empty() ? nullptr : metadata.c_str();
                    // The call hands over the new frame and ends the runtime's use of the previous
                    // one, so the other slot becomes free to overwrite.
                    g_api.NDIlib_send_send_video_async_v2(sender.instance, &frame);
                    sender.videoPending = true;
                    // Alternates 0, 1, 0, 1, so the next send writes to the slot that is not in
                    // flight.
                    sender.nextVideoSlot = 1 - slot;
                    ++sender.videoSent;
                });
        });
}

// Waits until the runtime has let go of the last video frame, after which the caller may reuse or
// free its pixel buffer. With nothing pending it succeeds at once.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_DrainSenderVideo(void* handle)
{
    return Barrier(
        [&]
        {
            return ThroughGate(handle, &SenderContext::videoLock, nullptr,
                               [&](SenderContext& sender)
                               {
                                   if (!sender.videoPending)
                                   {
                                       return;
                                   }
                                   // A null frame makes the runtime finish the outstanding one
                                   // before returning. Clearing the slots any earlier would pull
                                   // the metadata text from under it.
                                   g_api.NDIlib_send_send_video_async_v2(sender.instance, nullptr);
                                   sender.videoPending = false;
                                   for (std::size_t slot = 0; slot < 2; ++slot)
                                   {
                                       sender.videoSlots[slot] = NDIlib_video_frame_v2_t{};
                                       sender.videoMetadata[slot].clear();
                                   }
                               });
        });
}

// The frame description can live on the stack, and samples and metadata are passed on uncopied,
// because the send is synchronous and needs them only during the call.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_SendAudioFrame(void* handle, const OrvexNdiAudioFrameInfo* info)
{
    return Barrier(
        [&]
        {
            if (info == nullptr)
            {
                SetLastErrorMessage(L"Audio frame info pointer is null.");
                return kInvalidArgument;
            }
            if (info->data == nullptr || info->sampleRate <= 0 || info->channels <= 0 || info->samples <= 0)
            {
                SetLastErrorMessage(L"Audio frame info is incomplete.");
                return kInvalidArgument;
            }
            NDIlib_audio_frame_v3_t frame{};
            frame.sample_rate = info->sampleRate;
            frame.no_channels = info->channels;
            frame.no_samples = info->samples;
            frame.timecode = info->timecode;
            frame.timestamp = info->timestamp;
            frame.FourCC = static_cast<NDIlib_FourCC_audio_type_e>(info->fourCc == 0 ? 0x70544C46u : info->fourCc);
            frame.p_data = const_cast<std::uint8_t*>(info->data);
            // Without a positive stride, channels are taken as tightly packed at four bytes a
            // sample: 1024 samples give 4096 bytes per channel.
            frame.channel_stride_in_bytes = info->channelStride > 0 ? info->channelStride : info->samples * 4;
            frame.p_metadata = info->metadata;
            return ThroughGate(handle, &SenderContext::audioLock, &SenderContext::audioRejected,
                               [&](SenderContext& sender)
                               {
                                   g_api.NDIlib_send_send_audio_v3(sender.instance, &frame);
                                   ++sender.audioSent;
                               });
        });
}

// Needs only a non-null data pointer; the length is handed to the runtime as given.
extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_SendMetadataFrame(void* handle, const OrvexNdiMetadataFrameInfo* info)
{
    return Barrier(
        [&]
        {
            if (info == nullptr)
            {
                SetLastErrorMessage(L"Metadata frame info pointer is null.");
                return kInvalidArgument;
            }
            if (info->data == nullptr)
            {
                SetLastErrorMessage(L"Metadata frame data pointer is null.");
                return kInvalidArgument;
            }
            NDIlib_metadata_frame_t frame{};
            frame.length = info->length;
            frame.timecode = info->timecode;
            frame.p_data = const_cast<char*>(info->data);
            return ThroughGate(handle, &SenderContext::metadataLock, &SenderContext::metadataRejected,
                               [&](SenderContext& sender)
                               {
                                   g_api.NDIlib_send_send_metadata(sender.instance, &frame);
                                   ++sender.metadataSent;
                               });
        });
}

extern "C" ORVEX_NDI_EXPORT std::int32_t OrvexNdi_GetSenderStats(void* handle, OrvexNdiSenderStats* stats)
{
    return Barrier(
        [&]
        {
            if (stats == nullptr)
            {
                SetLastErrorMessage(L"Sender stats output pointer is null.");
                return kInvalidArgument;
            }
            // Cleared before the handle is looked up, so a failing call leaves zeros and not stale
            // numbers.
            std::memset(stats, 0, sizeof(*stats));
            // No kind lock is taken, so reading does not wait for a send. Each counter is loaded
            // by itself, and sends running meanwhile may show in some of them and not yet in
            // others.
            return ThroughGate(handle, nullptr, nullptr,
                               [&](SenderContext& sender)
                               {
                                   stats->videoFramesSent = sender.videoSent.load();
                                   stats->audioFramesSent = sender.audioSent.load();
                                   stats->metadataFramesSent = sender.metadataSent.load();
                                   stats->videoFramesRefused = sender.videoRejected.load();
                                   stats->audioFramesRefused = sender.audioRejected.load();
                                   stats->metadataFramesRefused = sender.metadataRejected.load();
                                   // The timeout of 0 asks for the current number without waiting.
                                   // A result of -1 means the runtime lacks this function, as
                                   // opposed to 0 for no receivers.
                                   stats->connections = g_api.NDIlib_send_get_no_connections != nullptr
                                                            ? g_api.NDIlib_send_get_no_connections(sender.instance, 0)
                                                            : -1;
                               });
        });
}
