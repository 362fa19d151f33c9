// The camera library's entry points: each checks that it belongs to the device's
// current session, passes the device's callback gate, and hands the frame to every
// subscriber's sink without copying pixels.
#include "runtime/av/VideoFrameValidation.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/capture/camera/CameraCaptureCoordinator.h"
#include "runtime/media/capture/camera/CameraProviderDescriptor.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace Orvex::Native::Media::Capture::Camera
{

namespace Diagnostics = Runtime::Diagnostics;

namespace
{

constexpr std::uint32_t kFrameFlagCapture = 8;
constexpr std::uint32_t kFrameFlagDiscontinuity = 2;
constexpr std::uint32_t kTimeFlagDiscontinuity = 2;
constexpr std::uint32_t kPresentationFlagCamera = 4;
constexpr std::uint64_t kMaximumPacketBytes = 64ull * 1024 * 1024;
// The largest 100 ns timestamp that can be multiplied by 100 and still fit a signed 64-bit count
// of nanoseconds: the product is 9,223,372,036,854,775,800, just under the limit of
// 9,223,372,036,854,775,807.
constexpr std::int64_t kLargestTimestamp100ns = 92'233'720'368'547'758;
constexpr std::uint32_t kSurfaceHandleKind = 4;
// Stands in for a null published list, so that the delivery loops run zero times and need no
// branch of their own.
const std::vector<std::shared_ptr<CameraCaptureSubscription>> kNoSubscribers;

// Takes the boundary and path as plain numbers and casts them here, which keeps the call sites
// short. The frame count is what a record adds to the tally, so a record that only explains a
// refusal passes 0.
void RecordDiagnostic(std::uint32_t boundary, std::uint32_t path, std::wstring_view source, std::wstring_view component,
                      std::wstring_view stage, std::uint64_t frames, bool failed, std::wstring_view detail) noexcept
{
    Diagnostics::RecordVisualFrameBoundary(static_cast<Diagnostics::VisualFrameBoundaryKind>(boundary),
                                           static_cast<Diagnostics::VisualFramePathKind>(path), source, component,
                                           stage, frames, 0, 0, failed, detail);
}

// The device of a callback of its current session, or null: the callback is refused.
CameraCaptureDevice* CurrentDevice(void* context, bool countStale) noexcept
{
    // The context is the binding that was handed out for one session, not the device itself, so a
    // late callback of an earlier session can still be told apart from the current one.
    auto* binding = static_cast<CameraCaptureDevice::CallbackBinding*>(context);
    if (binding == nullptr || binding->device == nullptr)
    {
        return nullptr;
    }
    CameraCaptureDevice* device = binding->device;
    // A binding of epoch 3 is refused once the device has moved on to epoch 4. Epoch 0 is refused
    // even if the device's own epoch is 0, so a binding without a session cannot match.
    if (binding->epoch == 0 || binding->epoch != device->callbackEpoch.load())
    {
        if (countStale)
        {
            device->staleCallbacks.fetch_add(1);
        }
        return nullptr;
    }
    return device;
}

// Holds the device's callback gate for the whole callback.
class GateEntry
{
public:
    // The closed flag is tested and the count raised under one lock, so the gate cannot close
    // between the two. The mutex is released again before the callback does its work: only the
    // count stays raised, which lets callbacks overlap and lets DeviceAdapter take the same mutex
    // further down the call.
    explicit GateEntry(CameraCaptureDevice& device) : device_(device)
    {
        std::lock_guard lock(device_.gateMutex);
        if (!device_.gateClosed)
        {
            device_.callbacksInFlight += 1;
            entered_ = true;
        }
    }
    ~GateEntry()
    {
        // A refused entry raised no count, so lowering it here would release a callback that is
        // still running.
        if (!entered_)
        {
            return;
        }
        std::lock_guard lock(device_.gateMutex);
        if (device_.callbacksInFlight > 0)
        {
            device_.callbacksInFlight -= 1;
        }
        // Signalled on each exit and not just at zero, so a waiter has to test the count again
        // after waking.
        device_.gateCondition.notify_all();
    }
    GateEntry(const GateEntry&) = delete;
    GateEntry& operator=(const GateEntry&) = delete;
    bool Entered() const noexcept { return entered_; }

private:
    CameraCaptureDevice& device_;
    bool entered_ = false;
};

} // namespace

// Counts one callback inside a subscription while it delivers to the sinks it copied
// out, so that a close can wait for it.
class CameraSubscriptionCallbackScope
{
public:
    // The sinks and settings are copied out under the subscription's mutex, so delivery runs
    // without holding it and a slow sink does not block others who need that mutex. The shared
    // pointer keeps the subscription alive until the destructor has lowered the count. If the
    // subscription is closed, or lacks a video sink or settings, the target is left untouched and
    // Entered answers false.
    CameraSubscriptionCallbackScope(std::shared_ptr<CameraCaptureSubscription> subscription,
                                    CameraCaptureSubscription::CallbackTarget& target)
        : subscription_(std::move(subscription))
    {
        std::lock_guard lock(subscription_->mutex);
        if (!subscription_->closed && subscription_->videoSink != nullptr && subscription_->settings)
        {
            subscription_->callbacksInFlight += 1;
            target.videoSink = subscription_->videoSink;
            target.audioSink = subscription_->audioSink;
            target.settings = subscription_->settings;
            entered_ = true;
        }
    }
    ~CameraSubscriptionCallbackScope()
    {
        if (!entered_)
        {
            return;
        }
        std::lock_guard lock(subscription_->mutex);
        if (subscription_->callbacksInFlight > 0)
        {
            subscription_->callbacksInFlight -= 1;
        }
        // Wakes whoever waits for the subscription to become idle; the lock is still held, so the
        // waiter sees the lowered count.
        subscription_->idleCondition.notify_all();
    }
    CameraSubscriptionCallbackScope(const CameraSubscriptionCallbackScope&) = delete;
    CameraSubscriptionCallbackScope& operator=(const CameraSubscriptionCallbackScope&) = delete;
    bool Entered() const noexcept { return entered_; }

private:
    std::shared_ptr<CameraCaptureSubscription> subscription_;
    bool entered_ = false;
};

namespace
{

// The bookkeeping of one video submission; true when the sink accepted it.
bool CountSubmission(CameraCaptureDevice& device, CameraCaptureSubscription& subscription,
                     OrvexRuntimeQueueAdmission admission)
{
    // Admission 0 is acceptance. Admission 1 means a full queue: the frame counts as dropped, yet
    // also as device progress. Other values count as a drop alone, so a device whose sinks refuse
    // in that way shows no progress here.
    if (admission == 0)
    {
        subscription.deliveredFrames.fetch_add(1);
        subscription.hasVideoFrame.store(true);
        subscription.MarkActive();
        device.progressFrames.fetch_add(1);
        return true;
    }
    subscription.droppedFrames.fetch_add(1);
    if (admission == 1)
    {
        // The camera produces; only the consumer is behind.
        device.progressFrames.fetch_add(1);
    }
    return false;
}

bool MetadataInRange(const OrvexCameraNativeVideoMetadata& metadata) noexcept
{
    // Zero passes in each field and means that the camera left it open; DecodedMetadata or
    // DescribeCameraFrameFormat then picks a value. The rotation bound also matters to
    // CameraFrameOrientationFlags, which multiplies it into a two-bit field.
    return metadata.colorSpace < 5 && metadata.colorRange < 3 && metadata.transfer <= 5 && metadata.rotation < 4 &&
           metadata.mirrored < 2;
}

bool SameAdapter(const OrvexGpuDeviceIdentity& left, const OrvexGpuDeviceIdentity& right) noexcept
{
    // The size field is left out of the comparison, so a caller that depends on it has to test it
    // separately, as DeliverGpuFrame does.
    return left.backend == right.backend && left.reservedIdentity == right.reservedIdentity &&
           left.registryId == right.registryId && left.reservedIdentity2 == right.reservedIdentity2;
}

OrvexGpuDeviceIdentity DeviceAdapter(CameraCaptureDevice& device)
{
    // Returns a copy made under the gate mutex, so the caller can compare it after the lock is
    // gone.
    std::lock_guard lock(device.gateMutex);
    return device.adapterIdentity;
}

// One subscriber's GPU frame; true when its sink accepted it.
bool DeliverGpuFrame(CameraCaptureDevice& device, CameraCaptureSubscription& subscription,
                     const CameraCaptureSubscription::CallbackTarget& target, const OrvexCameraNativeGpuFrame& frame)
{
    const std::wstring& source = subscription.sourceId;
    // Counts the drop and records one lost frame. The adapter and synchronization checks below
    // first record their own reason with a frame count of 0, so one refused frame is not counted
    // twice in the diagnostics.
    const auto refuse = [&]
    {
        subscription.droppedFrames.fetch_add(1);
        RecordDiagnostic(13, 1, source, L"camera", L"Camera GPU subscriber fan-out", 1, true,
                         L"camera GPU frame was not admitted by a subscriber");
        return false;
    };
    const OrvexGpuDeviceIdentity adapter = DeviceAdapter(device);
    if (!SameAdapter(frame.texture.deviceIdentity, adapter))
    {
        RecordDiagnostic(17, 1, source, L"camera", L"Camera GPU capture adapter contract", 0, true,
                         L"camera texture adapter does not match the authoritative renderer adapter");
        return refuse();
    }
    if (frame.sync.kind == 0)
    {
        RecordDiagnostic(18, 1, source, L"camera", L"Camera GPU texture synchronization", 0, true,
                         L"camera texture did not provide producer synchronization");
        return refuse();
    }
    const bool knownKind = frame.pixelKind == 1 || frame.pixelKind == 3 || frame.pixelKind == 4;
    // Two identities with backend 0 would pass the adapter comparison above, so an unset backend
    // is refused here. The structure sizes are checked before the texture and synchronization
    // records are copied into the view.
    if (frame.width == 0 || frame.height == 0 || frame.texture.size != sizeof(OrvexGpuTextureResource) ||
        frame.texture.handleKind != kSurfaceHandleKind || frame.texture.handle == 0 ||
        frame.texture.deviceIdentity.size != sizeof(OrvexGpuDeviceIdentity) || adapter.backend == 0 || !knownKind ||
        frame.sync.size != sizeof(OrvexGpuSynchronizationPoint) || !MetadataInRange(frame.metadata))
    {
        return refuse();
    }
    // Exceptions are caught per subscriber, so a sink that throws loses its own frame while the
    // loop in DeliverToVideoSubscribers goes on to the next one.
    try
    {
        OrvexRuntimeGpuTextureFrameView view{};
        view.size = sizeof(view);
        view.format = DescribeCameraFrameFormat(frame, *target.settings);
        view.resource = frame.texture;
        view.synchronization = frame.sync;
        const bool discontinuity = frame.discontinuity != 0;
        // The time counts units of 1/10,000,000 s, so 333,333 is about 33.3 ms. A negative camera
        // time is raised to 0.
        view.presentationTime = {sizeof(OrvexRuntimeMediaTime),
                                 0,
                                 std::max<std::int64_t>(frame.presentationTime100ns, 0),
                                 1,
                                 10'000'000,
                                 discontinuity ? kTimeFlagDiscontinuity : 0u,
                                 0};
        if (frame.frameInterval100ns > 0)
        {
            view.duration = {sizeof(OrvexRuntimeMediaTime), 0, frame.frameInterval100ns, 1, 10'000'000, 0, 0};
        }
        else
        {
            // Without a reported interval the frame is taken to last 1/30 s, written here in
            // nanoseconds.
            view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 33'333'333, 1, 1'000'000'000, 0, 0};
        }
        view.sequenceNumber = frame.sequence;
        view.waitValue = frame.sync.waitValue;
        view.frameFlags = discontinuity ? kFrameFlagCapture : 0u;
        // A mirrored frame with rotation 1 gives 64 + 8, and with the camera bit 4 the word
        // becomes 76. With autorotation off just the camera bit remains.
        view.presentationFlags =
            CameraFrameOrientationFlags(frame.metadata, target.settings->autorotation) | kPresentationFlagCamera;
        if (!Runtime::Av::IsValidGpuTextureFrame(view))
        {
            return refuse();
        }
        // Bit 0 of the texture flags marks a borrowed texture, which goes through the sink's
        // separate entry for borrowed frames.
        const bool borrowed = (frame.texture.flags & 1u) != 0;
        const OrvexRuntimeQueueAdmission admission =
            borrowed ? target.videoSink->SubmitBorrowedGpuTextureFrame(view, nullptr, {}, nullptr)
                     : target.videoSink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr);
        if (CountSubmission(device, subscription, admission))
        {
            return true;
        }
        // CountSubmission has already counted this drop, so the diagnostic is recorded directly;
        // going through refuse would count the drop a second time.
        RecordDiagnostic(13, 1, source, L"camera", L"Camera GPU subscriber fan-out", 1, true,
                         L"camera GPU frame was not admitted by a subscriber");
        return false;
    }
    catch (...)
    {
        return refuse();
    }
}

// The picture kind a decoded frame is described as.
std::uint32_t DecodedPixelKind(OrvexRuntimePixelFormat format) noexcept
{
    if (format == 1)
    {
        return 1;
    }
    return format == 17 ? 2 : 3;
}

// Values the packet header states win, and the decoder's are used just where the header has 0. No
// result stays 0: a decoded color space other than 1, 2 or 4 becomes 3, a range other than 2
// becomes 1, and a transfer outside 2 to 5 becomes 1. DescribeCameraFrameFormat therefore does not
// reach its choice by picture height for decoded frames.
OrvexCameraNativeVideoMetadata DecodedMetadata(OrvexCameraNativeVideoMetadata metadata,
                                               const FfmpegDecodedVideoFrame& frame) noexcept
{
    if (metadata.colorSpace == 0)
    {
        const std::uint32_t space = frame.colorSpace;
        metadata.colorSpace = (space == 1 || space == 2 || space == 4) ? space : 3;
    }
    if (metadata.colorRange == 0)
    {
        metadata.colorRange = frame.colorRange == 2 ? 2 : 1;
    }
    if (metadata.transfer == 0)
    {
        const std::uint32_t transfer = frame.transferFunction;
        metadata.transfer = (transfer >= 2 && transfer <= 5) ? transfer : 1;
    }
    return metadata;
}

// The entry every video callback shares: a live, open device, then each subscription
// that is entered and has a video sink, in published order. `deliver` answers whether
// that subscription took the frame; any exception refuses the whole frame.
template <typename Frame, typename Deliver>
std::int32_t DeliverToVideoSubscribers(void* context, const Frame* frame, Deliver&& deliver)
{
    // A null frame is refused before the binding is looked at, so it does not raise the stale
    // count.
    CameraCaptureDevice* device = frame != nullptr ? CurrentDevice(context, true) : nullptr;
    if (device == nullptr)
    {
        return 0;
    }
    GateEntry gate(*device);
    if (!gate.Entered())
    {
        return 0;
    }
    bool accepted = false;
    try
    {
        // The list is held for the whole loop, so the loop walks one published list from start to
        // end.
        const CameraCaptureDevice::SubscriberList subscribers = device->PublishedSubscribers();
        for (const auto& subscription : subscribers ? *subscribers : kNoSubscribers)
        {
            CameraCaptureSubscription::CallbackTarget target;
            CameraSubscriptionCallbackScope scope(subscription, target);
            if (!scope.Entered() || target.videoSink == nullptr)
            {
                continue;
            }
            // The call stands on the left of the || on purpose: the other way round, the first
            // acceptance would short-circuit and the remaining subscribers would get no frame.
            accepted = deliver(*device, *subscription, target) || accepted;
        }
    }
    catch (...)
    {
        // This answer is 0 even if an earlier subscriber had already accepted the frame.
        return 0;
    }
    return accepted ? 1 : 0;
}

} // namespace

std::int32_t CameraCaptureDevice::GpuFrameCallback(void* context, const OrvexCameraNativeGpuFrame* frame,
                                                   const OrvexCameraNativeSessionDiagnostics*)
{
    // Dereferencing the frame inside the lambda is sound because the shared entry refuses a null
    // frame before it calls back.
    return DeliverToVideoSubscribers(context, frame,
                                     [&](CameraCaptureDevice& device, CameraCaptureSubscription& subscription,
                                         const CameraCaptureSubscription::CallbackTarget& target)
                                     { return DeliverGpuFrame(device, subscription, target, *frame); });
}

std::int32_t CameraCaptureDevice::ExternalCpuCallback(void* context, const OrvexCameraNativeExternalCpuFrame* frame)
{
    return DeliverToVideoSubscribers(context, frame,
                                     [&](CameraCaptureDevice& device, CameraCaptureSubscription& subscription,
                                         const CameraCaptureSubscription::CallbackTarget& target)
                                     {
                                         // The view is built anew for each subscriber because its
                                         // color description and orientation depend on that
                                         // subscriber's settings. Its planes point into the
                                         // camera's own buffer.
                                         OrvexRuntimeVideoFrameView view;
                                         if (!PrepareCameraExternalCpuFrame(*frame, *target.settings, view))
                                         {
                                             subscription.droppedFrames.fetch_add(1);
                                             return false;
                                         }
                                         return CountSubmission(device, subscription,
                                                                target.videoSink->SubmitVideoFrame(view, nullptr));
                                     });
}

// Decodes a packet once and offers each resulting picture to all entered subscribers. It does not
// use DeliverToVideoSubscribers, because the packet check, the decoder lock and the decoding have
// to come before the fan-out. A bad packet, a failed flush or decode, an inconsistent picture or
// an exception sets decoderFailed; a stale callback or a closed gate does not.
std::int32_t CameraCaptureDevice::CompressedCallback(void* context, const OrvexCameraNativeCompressedFrame* frame)
{
    CameraCaptureDevice* device = frame != nullptr ? CurrentDevice(context, true) : nullptr;
    if (device == nullptr)
    {
        return 0;
    }
    GateEntry gate(*device);
    if (!gate.Entered())
    {
        return 0;
    }
    const OrvexCameraNativeCapability& header = frame->format;
    // The packet must carry the size of the session's active format, and its timestamp must lie in
    // the range that survives the conversion to nanoseconds below.
    if (frame->data == nullptr || frame->dataSize < 1 || frame->dataSize > kMaximumPacketBytes ||
        header.videoFormat != 6 || header.width <= 0 || header.height <= 0 ||
        header.width != device->activeFormat.width || header.height != device->activeFormat.height ||
        frame->timestamp100ns < 1 || frame->timestamp100ns > kLargestTimestamp100ns || frame->sequence <= 0 ||
        !MetadataInRange(header.metadata))
    {
        device->decoderFailed.store(true);
        return 0;
    }
    const auto binding = static_cast<const CallbackBinding*>(context);
    try
    {
        // Held until the last picture has been fanned out, so two packets cannot interleave in the
        // decoder or in the order in which sinks receive their pictures.
        std::lock_guard decoderLock(device->decoderMutex);
        // The epoch is tested again because the session may have changed while this callback
        // waited for the lock. That is no decoder failure, so the flag stays as it is.
        if (!device->decoder || binding->epoch != device->callbackEpoch.load())
        {
            return 0;
        }
        const bool discontinuity = frame->discontinuity != 0;
        // The flush has to come before the decode, so that the packet after a gap is not decoded
        // on top of state from before it.
        if (discontinuity && device->decoder->Flush().Failed())
        {
            device->decoderFailed.store(true);
            return 0;
        }
        // The timestamp goes from 100 ns units to nanoseconds: 333,333 becomes 33,333,300.
        FfmpegPacketVideoDecodeResult decoded = device->decoder->Decode(
            std::span<const std::byte>(static_cast<const std::byte*>(frame->data), frame->dataSize),
            frame->timestamp100ns * 100, true);
        if (decoded.result.Failed())
        {
            device->decoderFailed.store(true);
            RecordDiagnostic(13, 0, L"camera-video", L"camera-capture", L"Compressed camera packet decode", 1, true,
                             L"Camera packet decode failed.");
            return 0;
        }
        // One good decode clears an earlier failure; an inconsistent picture further down sets it
        // again.
        device->decoderFailed.store(false);
        bool consistent = true;
        bool accepted = false;
        const CameraCaptureDevice::SubscriberList published = device->PublishedSubscribers();
        const auto& subscribers = published ? *published : kNoSubscribers;
        // A packet may yield no picture at all; the callback then answers 0 without marking the
        // decoder as failed.
        for (FfmpegDecodedVideoFrame& picture : decoded.frames)
        {
            if (picture.width != static_cast<std::uint32_t>(header.width) ||
                picture.height != static_cast<std::uint32_t>(header.height))
            {
                // Leaving the loop stops the remaining pictures, but those before this one have
                // already been delivered. The callback still answers 0 for the packet.
                consistent = false;
                break;
            }
            const bool gpu = HasDecodedGpuTexture(picture);
            // A texture is usable to the renderer just on its own adapter, so the decoder's device
            // must match; pictures in CPU memory skip this test.
            if (gpu && !SameAdapter(picture.gpuTexture.resource.deviceIdentity, DeviceAdapter(*device)))
            {
                consistent = false;
                break;
            }
            // The bits are added to whatever the decoder has set; after a gap they are 8 and 2,
            // together 10.
            picture.frameFlags |= kFrameFlagCapture | (discontinuity ? kFrameFlagDiscontinuity : 0u);
            picture.duration = {sizeof(OrvexRuntimeMediaTime),
                                0,
                                header.frameInterval100ns > 0 ? header.frameInterval100ns : 333'333,
                                1,
                                10'000'000,
                                0,
                                0};
            // A carrier for the size, pixel kind and metadata that DescribeCameraFrameFormat
            // reads; it is never submitted as a GPU frame.
            OrvexCameraNativeGpuFrame described{};
            described.width = picture.width;
            described.height = picture.height;
            described.pixelKind = DecodedPixelKind(picture.pixelFormat);
            described.metadata = DecodedMetadata(header.metadata, picture);
            for (const auto& subscription : subscribers)
            {
                CameraCaptureSubscription::CallbackTarget target;
                CameraSubscriptionCallbackScope scope(subscription, target);
                if (!scope.Entered() || target.videoSink == nullptr)
                {
                    continue;
                }
                const OrvexRuntimeVideoFormatDescriptor format = DescribeCameraFrameFormat(described, *target.settings);
                // The same picture is reused for each subscriber, so all three color fields are
                // overwritten each time. They are derived from the unchanged description, not from
                // the picture, which keeps one subscriber's color settings from leaking into the
                // next one's frame.
                picture.colorSpace = format.colorSpace;
                picture.colorRange = format.colorRange;
                picture.transferFunction = format.transferFunction;
                // Starts as a refusal, so a submission that returns without setting it is counted
                // as a drop and not as a delivery.
                OrvexRuntimeQueueAdmission admission = 3;
                const bool taken =
                    SubmitDecodedVideoFrame(*target.videoSink, subscription->sourceId, std::wstring(kCameraProviderKey),
                                            picture, static_cast<unsigned long long>(frame->sequence), admission);
                if (CountSubmission(*device, *subscription, admission))
                {
                    accepted = true;
                }
                if (!taken)
                {
                    // A full queue passes by itself and leaves the subscription running. Other
                    // refusals mark it failed, with result 7 for admission 2 and 8 for the rest.
                    if (admission != 1)
                    {
                        subscription->MarkFailed(Runtime::Providers::MakeLocalizedProviderResult(
                            admission == 2 ? 7 : 8, L"native.camera.capture.frame_rejected"));
                    }
                    RecordDiagnostic(13, gpu ? 1 : 2, subscription->sourceId, kCameraProviderKey,
                                     L"Compressed camera subscriber fan-out", 1, admission != 1,
                                     admission == 1 ? L"Camera frame queue is full."
                                                    : L"Camera frame submission failed.");
                }
            }
        }
        if (!consistent)
        {
            device->decoderFailed.store(true);
            return 0;
        }
        return accepted ? 1 : 0;
    }
    catch (...)
    {
        device->decoderFailed.store(true);
        return 0;
    }
}

std::int32_t CameraCaptureDevice::AudioCallback(void* context, const OrvexCameraNativeAudioBlock* block)
{
    // Stale audio blocks are refused without raising the stale count, unlike stale video frames.
    CameraCaptureDevice* device = block != nullptr ? CurrentDevice(context, false) : nullptr;
    if (device == nullptr)
    {
        return 0;
    }
    OrvexRuntimeAudioBlockView view;
    // The view depends on the block alone, so one view serves all subscribers and a malformed
    // block is refused before the gate is entered.
    if (!PrepareCameraAudioBlock(*block, view))
    {
        return 0;
    }
    GateEntry gate(*device);
    if (!gate.Entered())
    {
        return 0;
    }
    // Starts at success, so a block that no subscriber wants is still accepted. One refusing sink
    // turns the answer to 0, but the loop goes on and the others still get the block. Video works
    // the other way round and needs at least one acceptance.
    std::int32_t result = 1;
    try
    {
        const CameraCaptureDevice::SubscriberList subscribers = device->PublishedSubscribers();
        for (const auto& subscription : subscribers ? *subscribers : kNoSubscribers)
        {
            CameraCaptureSubscription::CallbackTarget target;
            CameraSubscriptionCallbackScope scope(subscription, target);
            // Entering the scope requires a video sink even for audio. Subscribers with camera
            // audio switched off or with a custom audio device take no sound from the camera.
            if (!scope.Entered() || target.audioSink == nullptr || !CameraAudioCaptureEnabled(*target.settings) ||
                target.settings->useCustomAudioDevice)
            {
                continue;
            }
            if (target.audioSink->SubmitAudioBlock(view, nullptr) != 0)
            {
                result = 0;
            }
        }
    }
    catch (...)
    {
        return 0;
    }
    return result;
}

} // namespace Orvex::Native::Media::Capture::Camera
