/*
 * Offers a fixed set of virtual cameras as PipeWire video sources and fills them with BGRA frames
 * that publishers send over a local IPC connection. Socket input, timers, signals and stream
 * events all run as callbacks of one PipeWire main loop, so the shared state has no locks. A
 * publisher first authorizes and then starts a sink; after that its frame messages go through
 * Handle and TakeFrame into a single pending place, from which OnProcess copies them into the
 * client's buffer and acknowledges them. While a client is streaming and no publisher has started,
 * a timer asks for a placeholder picture instead. Initialize has to succeed before Run is called.
 */
#include "camera-extension/CameraExtension.h"

#include "camera-extension/CameraExtensionLog.h"
#include "platform-linux/camera/VirtualCameraIdentity.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace Orvex::CameraExtension
{

namespace Ipc = Orvex::Platform::Foundation;
namespace Camera = Orvex::Platform::Camera;
using Orvex::Platform::Gpu::Surface;

namespace
{

// Monotonic time, so a change of the wall clock cannot make frame times jump. 2 s and 5 ns give
// 2000000005. OnProcess uses one reading both as a buffer's timestamp and as the time in its
// acknowledgement.
std::uint64_t HostTimeNanoseconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// How often a silent connect is looked at again while its request is still out.
constexpr std::uint64_t PendingRetryNs = 10'000'000;

// The interval is split into whole seconds and the rest, since a timespec's nanoseconds must stay
// below one second: 1500000000 becomes 1 s and 500000000 ns. The same value is the first delay
// and, with `repeat`, the period.
void ArmTimer(pw_loop* loop, spa_source* timer, std::uint64_t intervalNs, bool repeat)
{
    timespec value{static_cast<time_t>(intervalNs / 1000000000u), static_cast<long>(intervalNs % 1000000000u)};
    timespec interval{};
    if (repeat)
    {
        interval = value;
    }
    // Without an interval the timer fires once; the last argument makes the first delay relative
    // to now.
    pw_loop_update_timer(loop, timer, &value, repeat ? &interval : nullptr, false);
}

// An expiry of zero is what stops a timer. The source itself stays and can be armed again.
void DisarmTimer(pw_loop* loop, spa_source* timer)
{
    timespec zero{};
    pw_loop_update_timer(loop, timer, &zero, nullptr, false);
}

// One BGRA format of the table, with every rate from 1 to 120 per second (30 by default).
const spa_pod* BuildFormat(spa_pod_builder& builder, const Camera::CameraDimensions& size)
{
    spa_rectangle rectangle =
        SPA_RECTANGLE(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height));
    spa_fraction rate = SPA_FRACTION(30, 1);
    spa_fraction minimum = SPA_FRACTION(1, 1);
    spa_fraction maximum = SPA_FRACTION(120, 1);
    // The finished pod lies inside the builder's storage, which therefore has to outlive every use
    // of the returned pointer. When the storage is full the result is null, which Connect checks
    // for.
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRA), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&rectangle),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minimum, &maximum)));
}

} // namespace

// PipeWire keeps pointers to the listener and the event table rather than copies, so both sit in a
// heap object that stays at one address while the stream exists.
struct CameraDevice::Hook
{
    spa_hook listener{};
    pw_stream_events events{};
};

CameraDevice::CameraDevice(CameraExtension& extension, std::uint32_t slot)
    : extension_(extension), slot_(slot), hook_(std::make_unique<Hook>())
{
}

// The timer belongs to the extension's loop, so a device has to be destroyed while that loop still
// exists.
CameraDevice::~CameraDevice()
{
    if (placeholderTimer_ != nullptr)
    {
        pw_loop_destroy_source(extension_.Loop(), placeholderTimer_);
    }
    if (stream_ != nullptr)
    {
        pw_stream_destroy(stream_);
    }
}

// Creates the node, offers its formats and adds the placeholder timer. On failure `streamsFailed`
// tells a format or connection problem from the others, which decides the text Initialize logs.
// Whatever was created by then is left to the destructor.
bool CameraDevice::Connect(pw_core* core, bool& streamsFailed)
{
    streamsFailed = false;
    const std::size_t row = Camera::VirtualCameraRow(slot_);
    const std::string name(Camera::kVirtualCameraNamesUtf8[row]);
    const std::string nodeName = Camera::VirtualCameraNodeName(slot_);
    // The temporary strings live until the end of this statement, which is enough because the
    // property set copies them. The closing nullptr ends the variable argument list and must stay
    // last.
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_MEDIA_CLASS,
        "Video/Source", PW_KEY_NODE_NAME, nodeName.c_str(), PW_KEY_NODE_DESCRIPTION, name.c_str(), PW_KEY_NODE_NICK,
        name.c_str(), PW_KEY_NODE_DRIVER, "true", PW_KEY_DEVICE_VENDOR_NAME,
        std::string(Camera::kProviderManufacturer).c_str(), PW_KEY_DEVICE_PRODUCT_NAME,
        std::string(Camera::kDeviceModel).c_str(), "orvex.camera.provider", std::string(Camera::kProviderName).c_str(),
        "orvex.camera.manufacturer", std::string(Camera::kProviderManufacturer).c_str(), "orvex.camera.model",
        std::string(Camera::kDeviceModel).c_str(), "orvex.camera.device-uid",
        std::string(Camera::kDeviceUids[row]).c_str(), "orvex.camera.output-stream", (name + " Output").c_str(),
        "orvex.camera.output-stream-id", std::string(Camera::kSourceStreamUids[row]).c_str(),
        "orvex.camera.sink-stream", (name + " Publisher").c_str(), "orvex.camera.sink-stream-id",
        std::string(Camera::kSinkStreamUids[row]).c_str(), "orvex.camera.transport", "virt", nullptr);
    if (properties == nullptr)
    {
        return false;
    }
    // The stream takes over `properties`, also when creating it fails, so they must not be freed
    // here.
    stream_ = pw_stream_new(core, name.c_str(), properties);
    if (stream_ == nullptr)
    {
        return false;
    }
    hook_->events.version = PW_VERSION_STREAM_EVENTS;
    hook_->events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*)
    { static_cast<CameraDevice*>(data)->OnStateChanged(state); };
    hook_->events.param_changed = [](void* data, std::uint32_t id, const spa_pod* param)
    { static_cast<CameraDevice*>(data)->OnParamChanged(id, param); };
    hook_->events.process = [](void* data) { static_cast<CameraDevice*>(data)->OnProcess(); };
    // `this` is handed to every callback, so the device must not move afterwards; the extension
    // holds it through a unique_ptr.
    pw_stream_add_listener(stream_, &hook_->listener, &hook_->events, this);

    // All format pods are built in this one block and `formats` points into it. It must not be
    // resized once the builder has its address, and has to last until the connect call has read
    // the pods.
    std::vector<std::uint8_t> storage(16384);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage.data(), static_cast<std::uint32_t>(storage.size()));
    std::vector<const spa_pod*> formats;
    for (const auto& size : Camera::kSupportedDimensions)
    {
        if (const spa_pod* format = BuildFormat(builder, size))
        {
            formats.push_back(format);
        }
    }
    if (formats.empty())
    {
        streamsFailed = true;
        return false;
    }
    // As a driver the node sets the pace itself: a cycle starts when this code triggers one.
    // Mapped buffers give OnProcess a plain pointer to write through. Real-time processing is not
    // asked for, so the process callback runs on the main loop with the rest.
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS);
    if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, formats.data(),
                          static_cast<std::uint32_t>(formats.size())) < 0)
    {
        streamsFailed = true;
        return false;
    }
    // A new timer is not running yet. UpdatePlaceholderTimer arms it later, and returns early for
    // as long as it does not exist.
    placeholderTimer_ = pw_loop_add_timer(
        extension_.Loop(), [](void* data, std::uint64_t) { static_cast<CameraDevice*>(data)->OnPlaceholderTick(); },
        this);
    if (placeholderTimer_ == nullptr)
    {
        return false;
    }
    return true;
}

// Output and sink keep separate format choices. Only the output can report a consumer, so the
// sink's value is false even while a client is streaming.
Camera::CameraStreamProperties CameraDevice::Properties(Camera::CameraStreamKind kind) const
{
    Camera::CameraStreamProperties properties;
    const auto& choice = kind == Camera::CameraStreamKind::Output ? output_ : sink_;
    properties.activeFormatIndex = choice.activeFormatIndex;
    properties.frameDuration = choice.frameDuration;
    properties.consumerAttached = kind == Camera::CameraStreamKind::Output && streaming_;
    return properties;
}

bool CameraDevice::SetProperties(Camera::CameraStreamKind kind, std::optional<std::int64_t> index,
                                 std::optional<Camera::CameraTime> duration)
{
    auto& choice = kind == Camera::CameraStreamKind::Output ? output_ : sink_;
    return Camera::ApplyStreamProperties(choice, index, duration);
}

// Claims the sink for a connection. While nobody has started, a later claim replaces an earlier
// one: if A and then B authorize, B holds the sink and A's start fails. Once the holder has
// started, others are refused, but the holder may authorize again.
bool CameraDevice::AuthorizeSink(PublisherConnection* connection)
{
    if (connection == nullptr || (sinkPublisherCount_ > 0 && sinkClient_ != connection))
    {
        return false;
    }
    sinkClient_ = connection;
    return true;
}

// Needs an earlier AuthorizeSink by the same connection. Starts are counted, so each one needs its
// own StopSink.
bool CameraDevice::StartSink(PublisherConnection* connection)
{
    if (sinkClient_ == nullptr || sinkClient_ != connection)
    {
        return false;
    }
    ++sinkPublisherCount_;
    // The first start ends the placeholder, since its timer runs only at a count of zero.
    UpdatePlaceholderTimer();
    return true;
}

// Undoes one start. With a count of 2 the first stop leaves 1 and keeps the claim; the second
// releases it. A holder that authorized but never started gives up its claim here too. On release
// a waiting frame is acknowledged, so its publisher does not wait for a notice that would no
// longer come.
void CameraDevice::StopSink(PublisherConnection* connection)
{
    if (connection != sinkClient_)
    {
        return;
    }
    if (sinkPublisherCount_ <= 1)
    {
        sinkPublisherCount_ = 0;
        sinkClient_ = nullptr;
        if (pending_)
        {
            Acknowledge(*pending_, HostTimeNanoseconds());
            pending_.reset();
        }
    }
    else
    {
        --sinkPublisherCount_;
    }
    UpdatePlaceholderTimer();
}

// Removes every trace of a connection that is about to be destroyed, whatever its start count.
// Close calls this first, because `pending_` and `sinkClient_` hold raw pointers to it. The
// dropped frame is not acknowledged, as its receiver is going away.
void CameraDevice::Forget(PublisherConnection* connection)
{
    if (pending_ && pending_->connection == connection)
    {
        pending_.reset();
    }
    if (sinkClient_ == connection)
    {
        sinkPublisherCount_ = 0;
        sinkClient_ = nullptr;
        UpdatePlaceholderTimer();
    }
}

// Sends the notice only; `pending_` is left as it is, so callers have to reset or replace it
// afterwards or the frame would be acknowledged twice.
void CameraDevice::Acknowledge(PendingFrame& pending, std::uint64_t hostTime)
{
    extension_.SendScheduledOutput(pending.connection, {slot_, pending.frame.sequence, hostTime});
}

// At most one frame waits per device. If frames 7 and 8 arrive before the node runs, 7 is
// acknowledged when 8 replaces it and only 8 reaches the client. The shared pointer keeps the
// waiting surface alive even if its connection puts another surface under the same id meanwhile.
void CameraDevice::TakeFrame(PublisherConnection* connection, std::shared_ptr<Surface> surface,
                             const Camera::CameraFrame& frame)
{
    PendingFrame next{connection, std::move(surface), frame};
    // Authorization alone is not enough: without a StartSink the count is 0 and the frame goes
    // nowhere.
    const bool fromPublisher = sinkPublisherCount_ > 0 && sinkClient_ == connection;
    if (!fromPublisher || !streaming_ || next.surface == nullptr)
    {
        // Nobody watches (or this is no publisher of the device): the frame is taken
        // and acknowledged without going anywhere.
        Acknowledge(next, HostTimeNanoseconds());
        return;
    }
    if (pending_)
    {
        // The node has not run since the last frame: the newer one replaces it.
        Acknowledge(*pending_, HostTimeNanoseconds());
    }
    // Has to be stored before the trigger, since OnProcess looks here for what to send.
    pending_ = std::move(next);
    pw_stream_trigger_process(stream_);
}

// When the client pauses or leaves, no further cycle would deliver the waiting frame, so it is
// acknowledged and dropped now. `streaming_` is set first because UpdatePlaceholderTimer decides
// by it.
void CameraDevice::OnStateChanged(int state)
{
    streaming_ = state == PW_STREAM_STATE_STREAMING;
    if (!streaming_ && pending_)
    {
        Acknowledge(*pending_, HostTimeNanoseconds());
        pending_.reset();
    }
    UpdatePlaceholderTimer();
}

// Takes the format the client settled on and answers with the buffers needed for it. A null pod
// means the format was cleared and is ignored, which leaves the previous choice in `output_`.
void CameraDevice::OnParamChanged(std::uint32_t id, const void* param)
{
    const auto* pod = static_cast<const spa_pod*>(param);
    if (id != SPA_PARAM_Format || pod == nullptr)
    {
        return;
    }
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(pod, &info) < 0)
    {
        return;
    }
    const std::int32_t index = Camera::FindSupportedFormatIndex(static_cast<std::int32_t>(info.size.width),
                                                                static_cast<std::int32_t>(info.size.height));
    std::optional<Camera::CameraTime> duration;
    // A frame's duration is the inverse of the rate: 30/1 becomes 1/30 s, and 30000/1001 becomes
    // 1001/30000 s. A numerator of 0 names no fixed rate and cannot be inverted, so the duration
    // stays empty.
    if (info.framerate.num > 0)
    {
        duration = Camera::CameraTime{info.framerate.denom, static_cast<std::int32_t>(info.framerate.num)};
    }
    if (info.format != SPA_VIDEO_FORMAT_BGRA || !Camera::ApplyStreamProperties(output_, index, duration))
    {
        // Puts the stream into its error state, so the client learns of the refusal; no buffers
        // are offered.
        pw_stream_set_error(stream_, -EINVAL, "%s", std::string(Camera::kInvalidFormatErrorText).c_str());
        return;
    }
    formatNegotiated_ = true;
    // Sizes come from the table row just made active. At 4 bytes a pixel, 1280 by 720 would give a
    // stride of 5120 and a buffer of 3686400 bytes. OnProcess computes the same layout and must
    // stay in step with this.
    const auto& size = Camera::kSupportedDimensions[static_cast<std::size_t>(output_.activeFormatIndex)];
    const auto stride = static_cast<std::int32_t>(size.width * 4);
    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[2];
    // Four buffers are preferred and 2 to 8 accepted, each with a single block as BGRA has one
    // plane. Only memory types the CPU can write are allowed, because OnProcess fills them with
    // memcpy.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
        SPA_POD_Int(stride * size.height), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    // Each buffer carries a header with the frame's sequence and time.
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
    pw_stream_update_params(stream_, params, 2);
    // The frame duration may have changed with the format, which changes the placeholder's period.
    UpdatePlaceholderTimer();
}

// Brings the timer in line with the current state and may be called after any change.
// `placeholderIntervalNs_` records the armed period, with 0 for a stopped timer. Calls that change
// nothing leave a running timer alone, since arming it again would put off its next tick.
void CameraDevice::UpdatePlaceholderTimer()
{
    if (placeholderTimer_ == nullptr)
    {
        return;
    }
    const bool wanted = streaming_ && sinkPublisherCount_ == 0;
    if (!wanted)
    {
        if (placeholderIntervalNs_ != 0)
        {
            DisarmTimer(extension_.Loop(), placeholderTimer_);
            placeholderIntervalNs_ = 0;
        }
        // Drops a tick that was not served yet, so that no placeholder slips in after a publisher
        // has started.
        placeholderDue_ = false;
        return;
    }
    std::int64_t interval = output_.frameDuration.Nanoseconds();
    // Without a usable duration the placeholder runs at about 30 frames per second; a zero
    // interval would stop the timer instead.
    if (interval <= 0)
    {
        interval = 33'333'333;
    }
    if (placeholderIntervalNs_ != static_cast<std::uint64_t>(interval))
    {
        placeholderIntervalNs_ = static_cast<std::uint64_t>(interval);
        ArmTimer(extension_.Loop(), placeholderTimer_, placeholderIntervalNs_, true);
    }
}

void CameraDevice::OnPlaceholderTick()
{
    if (!streaming_ || sinkPublisherCount_ > 0)
    {
        return;
    }
    // Tells OnProcess that this cycle was started for a placeholder; a cycle with neither this
    // flag nor a pending frame sends nothing.
    placeholderDue_ = true;
    pw_stream_trigger_process(stream_);
}

// Keeps the fitted picture for the last size, so the scaling is done once and not for each tick. A
// failure is remembered as well: at 30 ticks per second the error is logged once and not 30 times.
// Another size makes a new attempt.
bool CameraDevice::PreparePlaceholder(std::uint32_t width, std::uint32_t height)
{
    if (width == placeholderWidth_ && height == placeholderHeight_ &&
        (placeholderFailed_ || !placeholder_.pixels.empty()))
    {
        return !placeholderFailed_;
    }
    placeholderWidth_ = width;
    placeholderHeight_ = height;
    placeholder_ = BgraPicture{};
    const BgraPicture* source = extension_.PlaceholderSource();
    placeholderFailed_ = source == nullptr || !FitPictureOnBlack(*source, width, height, placeholder_);
    if (placeholderFailed_)
    {
        placeholder_ = BgraPicture{};
        LogCameraExtensionError(kPlaceholderNotPreparedText);
    }
    return !placeholderFailed_;
}

// Fills one buffer per cycle. A pending frame goes before a placeholder, and once there is one, it
// is acknowledged and cleared on each way out, even when it could not be delivered.
void CameraDevice::OnProcess()
{
    const bool placeholder = placeholderDue_ && !pending_ && sinkPublisherCount_ == 0;
    // Cleared before any return, so one tick yields at most one placeholder.
    placeholderDue_ = false;
    if (!pending_ && !placeholder)
    {
        return;
    }
    const auto& size = Camera::kSupportedDimensions[static_cast<std::size_t>(output_.activeFormatIndex)];
    const auto width = static_cast<std::uint32_t>(size.width);
    const auto height = static_cast<std::uint32_t>(size.height);
    // Done before a buffer is taken, so a failure leaves none to give back.
    if (placeholder && !PreparePlaceholder(width, height))
    {
        return;
    }
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
    const std::uint64_t now = HostTimeNanoseconds();
    // There may be no free buffer while the client still holds them all. The frame is then dropped
    // but acknowledged. A buffer without usable memory is queued again, as one kept back would be
    // lost to the pool.
    if (buffer == nullptr || buffer->buffer->n_datas < 1 || buffer->buffer->datas[0].data == nullptr)
    {
        if (buffer != nullptr)
        {
            pw_stream_queue_buffer(stream_, buffer);
        }
        if (pending_)
        {
            Acknowledge(*pending_, now);
            pending_.reset();
        }
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    const std::uint32_t stride = width * 4;
    const std::uint64_t needed = std::uint64_t{stride} * height;
    // A buffer too small for the whole picture is still queued, marked as empty, rather than
    // written past its end.
    if (data.maxsize < needed)
    {
        data.chunk->size = 0;
    }
    else
    {
        auto* out = static_cast<std::uint8_t*>(data.data);
        if (pending_)
        {
            // One copy from the publisher's surface into the client's buffer; rows
            // outside the surface stay black.
            Surface& surface = *pending_->surface;
            const auto properties = surface.Properties();
            const std::uint8_t* in = surface.PlaneData(0);
            const std::uint32_t rows = std::min(height, properties.height);
            // Only the width both sides share is copied. A surface 1000 pixels wide in a 1280
            // pixel picture copies 4000 bytes of each row and clears the other 1120; a wider one
            // is cut at the right edge.
            const std::uint64_t rowBytes = std::min<std::uint64_t>(stride, std::uint64_t{properties.width} * 4);
            for (std::uint32_t y = 0; y < height; ++y)
            {
                std::uint8_t* row = out + std::uint64_t{y} * stride;
                // A surface without readable memory, or whose elements are not 4 bytes, gives an
                // all-black picture instead of a failed cycle.
                if (y < rows && in != nullptr && properties.bytesPerElement == 4)
                {
                    std::memcpy(row, in + y * properties.bytesPerRow, rowBytes);
                    std::memset(row + rowBytes, 0, stride - rowBytes);
                }
                else
                {
                    std::memset(row, 0, stride);
                }
            }
        }
        else
        {
            std::memcpy(out, placeholder_.pixels.data(), needed);
        }
        data.chunk->offset = 0;
        data.chunk->stride = static_cast<std::int32_t>(stride);
        data.chunk->size = static_cast<std::uint32_t>(needed);
    }
    // The header is there only if the client agreed to it. Its time is the one sent in the
    // acknowledgement, so a publisher can match the two; placeholders carry sequence 0.
    if (spa_meta_header* header = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header))))
    {
        header->pts = static_cast<std::int64_t>(now);
        header->flags = 0;
        header->seq = pending_ ? pending_->frame.sequence : 0;
        header->dts_offset = 0;
    }
    pw_stream_queue_buffer(stream_, buffer);
    // Acknowledged only after the copy, when the surface is no longer read here.
    if (pending_)
    {
        Acknowledge(*pending_, now);
        pending_.reset();
    }
}

struct CameraExtension::CoreHook
{
    spa_hook listener{};
    pw_core_events events{};
};

// The receive buffer is sized once for the largest message and shared by all connections, so a
// message's bytes are valid only until the next receive.
CameraExtension::CameraExtension(std::filesystem::path placeholderPath)
    : placeholderPath_(std::move(placeholderPath)), coreHook_(std::make_unique<CoreHook>()),
      receiveBuffer_(Ipc::LocalIpcMaxPayload)
{
    pw_init(nullptr, nullptr);
}

// Takes things down in reverse order of need. Connections go first, because Close still uses the
// devices and the loop; devices and sources follow while core and loop exist; the loop itself goes
// last. The null checks cover an Initialize that stopped halfway.
CameraExtension::~CameraExtension()
{
    while (!connections_.empty())
    {
        // Close removes the entry from `connections_`, which is what ends this loop.
        Close(connections_.back().get());
    }
    devices_.clear();
    if (listenerSource_ != nullptr)
    {
        pw_loop_destroy_source(Loop(), listenerSource_);
    }
    if (pendingTimer_ != nullptr)
    {
        pw_loop_destroy_source(Loop(), pendingTimer_);
    }
    Ipc::CloseLocalIpcListener(listener_);
    if (core_ != nullptr)
    {
        pw_core_disconnect(core_);
    }
    if (context_ != nullptr)
    {
        pw_context_destroy(context_);
    }
    if (mainLoop_ != nullptr)
    {
        pw_main_loop_destroy(mainLoop_);
    }
    pw_deinit();
}

pw_loop* CameraExtension::Loop() const noexcept
{
    return mainLoop_ == nullptr ? nullptr : pw_main_loop_get_loop(mainLoop_);
}

// Returns 0 when ready, 1 when the service name is already in use and 2 for other failures. The
// name is taken first, so a second instance stops before it registers a second set of cameras. The
// first case is not logged.
int CameraExtension::Initialize()
{
    if (const auto listened = Ipc::CreateLocalIpcListenerAtName(Camera::VirtualCameraServiceName(), listener_);
        !listened.succeeded)
    {
        if (listened.nativeError == EADDRINUSE)
        {
            return 1;
        }
        LogCameraExtensionError(kCouldNotInitializeText);
        return 2;
    }
    mainLoop_ = pw_main_loop_new(nullptr);
    // Each step depends on the one before, so a failure anywhere leaves `core_` null and a single
    // check is enough.
    context_ = mainLoop_ == nullptr ? nullptr : pw_context_new(Loop(), nullptr, 0);
    core_ = context_ == nullptr ? nullptr : pw_context_connect(context_, nullptr, 0);
    if (core_ == nullptr)
    {
        LogCameraExtensionError(kCouldNotInitializeText);
        return 2;
    }
    coreHook_->events.version = PW_VERSION_CORE_EVENTS;
    coreHook_->events.error = [](void* data, std::uint32_t id, int, int, const char*)
    {
        // The session went away: nothing can be offered any more.
        if (id == PW_ID_CORE)
        {
            auto* extension = static_cast<CameraExtension*>(data);
            extension->exitStatus_ = 1;
            extension->Quit();
        }
    };
    pw_core_add_listener(core_, &coreHook_->listener, &coreHook_->events, this);

    // Slots count from 1 and devices are stored in that order, so slot 1 is at index 0; Device
    // relies on this.
    for (std::uint32_t slot = 1; slot <= Camera::kVirtualCameraCount; ++slot)
    {
        auto device = std::make_unique<CameraDevice>(*this, slot);
        bool streamsFailed = false;
        if (!device->Connect(core_, streamsFailed))
        {
            LogCameraExtensionError(streamsFailed ? kStreamsNotRegisteredText : kDeviceNotRegisteredText);
            LogCameraExtensionError(kCouldNotInitializeText);
            return 2;
        }
        devices_.push_back(std::move(device));
    }
    for (const int signal : {SIGINT, SIGTERM})
    {
        // Signals arrive as ordinary loop callbacks, so Quit does not run inside a signal handler.
        pw_loop_add_signal(
            Loop(), signal, [](void* data, int) { static_cast<CameraExtension*>(data)->Quit(); }, this);
    }
    // The false argument leaves the descriptor with `listener_`, so destroying the source does not
    // close it; the destructor closes the listener separately.
    listenerSource_ = pw_loop_add_io(
        Loop(), static_cast<int>(listener_.port), SPA_IO_IN, false,
        [](void* data, int, std::uint32_t) { static_cast<CameraExtension*>(data)->OnListenerReadable(); }, this);
    pendingTimer_ = pw_loop_add_timer(
        Loop(), [](void* data, std::uint64_t) { static_cast<CameraExtension*>(data)->AcceptPending(); }, this);
    if (listenerSource_ == nullptr || pendingTimer_ == nullptr)
    {
        LogCameraExtensionError(kCouldNotInitializeText);
        return 2;
    }
    return 0;
}

// Blocks until Quit. The result is 1 after the PipeWire core reported an error.
int CameraExtension::Run()
{
    pw_main_loop_run(mainLoop_);
    return exitStatus_;
}

// Only makes Run return; connections and devices stay until the destructor.
void CameraExtension::Quit()
{
    pw_main_loop_quit(mainLoop_);
}

// The file is read at the first request and not again, even if decoding failed, so a missing
// picture costs one attempt. The picture is not replaced later, so the pointer stays valid as long
// as the extension.
const BgraPicture* CameraExtension::PlaceholderSource()
{
    if (!placeholderSourceRead_)
    {
        placeholderSourceRead_ = true;
        BgraPicture picture;
        if (DecodePngPicture(placeholderPath_, picture))
        {
            placeholderSource_ = std::move(picture);
        }
    }
    return placeholderSource_ ? &*placeholderSource_ : nullptr;
}

void CameraExtension::OnListenerReadable()
{
    AcceptPending();
}

// One wake-up can stand for several connections, so it accepts until none is left. Called both for
// new input on the listener and by the retry timer.
void CameraExtension::AcceptPending()
{
    for (;;)
    {
        Ipc::LocalIpcConnectionHandle handle = Ipc::InvalidLocalIpcHandle;
        if (!Ipc::AcceptLocalIpcConnection(listener_, 0, handle).succeeded)
        {
            break;
        }
        auto connection = std::make_unique<PublisherConnection>();
        connection->extension = this;
        connection->handle = handle;
        // The callback gets the raw pointer, which stays valid when the vector grows because each
        // connection has its own heap object. The source does not own the descriptor; Close
        // releases both.
        connection->source = pw_loop_add_io(
            Loop(), Ipc::LocalIpcPollDescriptor(handle), SPA_IO_IN | SPA_IO_HUP | SPA_IO_ERR, false,
            [](void* data, int, std::uint32_t)
            {
                auto* raw = static_cast<PublisherConnection*>(data);
                raw->extension->OnConnectionReadable(raw);
            },
            connection.get());
        if (connection->source == nullptr)
        {
            Ipc::CloseLocalIpcConnection(connection->handle);
            continue;
        }
        connections_.push_back(std::move(connection));
    }
    // A connect whose request has not come yet is looked at again shortly.
    if (!listener_.pendingConnections.empty())
    {
        // Armed for a single tick of 10 ms. AcceptPending arms it again while something is
        // pending, so it falls silent by itself once the list is empty.
        ArmTimer(Loop(), pendingTimer_, PendingRetryNs, false);
    }
}

// Handles one message per wake-up. Handle only marks a connection as closing; it is destroyed
// here, after Handle has returned, because the code below that call still uses it.
void CameraExtension::OnConnectionReadable(PublisherConnection* connection)
{
    Ipc::LocalIpcNativeHandle descriptors[Ipc::LocalIpcMaxNativeHandles] = {
        Ipc::InvalidLocalIpcHandle, Ipc::InvalidLocalIpcHandle, Ipc::InvalidLocalIpcHandle, Ipc::InvalidLocalIpcHandle};
    std::size_t count = 0;
    const auto received = Ipc::ReceiveLocalIpcWithNativeHandles(connection->handle, receiveBuffer_, descriptors, count);
    if (!received.succeeded)
    {
        Close(connection);
        return;
    }
    // One descriptor at most belongs to a message; any other is closed unread.
    for (std::size_t i = 1; i < count; ++i)
    {
        Ipc::CloseLocalIpcNativeHandle(descriptors[i]);
    }
    // From here on Handle is responsible for closing the first descriptor.
    Handle(connection, std::span<const std::uint8_t>(receiveBuffer_.data(), received.transferredBytes),
           count > 0 ? descriptors[0] : Ipc::InvalidLocalIpcHandle);
    if (connection->closing)
    {
        Close(connection);
    }
}

// Devices have to forget the connection before it is freed, and the source goes before the
// descriptor it polls. The last line destroys the object, so `connection` must not be used after
// this returns.
void CameraExtension::Close(PublisherConnection* connection)
{
    for (auto& device : devices_)
    {
        device->Forget(connection);
    }
    if (connection->source != nullptr)
    {
        pw_loop_destroy_source(Loop(), connection->source);
    }
    Ipc::CloseLocalIpcConnection(connection->handle);
    std::erase_if(connections_, [connection](const auto& owned) { return owned.get() == connection; });
}

CameraDevice* CameraExtension::Device(std::uint32_t slot)
{
    // Zero is refused before the subtraction, which would otherwise wrap around to a huge index.
    if (slot < 1 || slot > devices_.size())
    {
        return nullptr;
    }
    return devices_[slot - 1].get();
}

// A frame gets no reply, only a later scheduled-output notice; any other message that decodes gets
// exactly one reply. A message that does not decode ends the connection.
void CameraExtension::Handle(PublisherConnection* connection, std::span<const std::uint8_t> bytes,
                             Ipc::LocalIpcNativeHandle descriptor)
{
    const auto type = Camera::PeekCameraMessageType(bytes);
    if (type == Camera::CameraMessageType::Frame)
    {
        Camera::CameraFrame frame;
        // The frame's own statement about a descriptor has to match what arrived; a mismatch
        // either way ends the connection.
        if (!Camera::DecodeCameraFrame(bytes, frame) || frame.carriesDescriptor != (descriptor >= 1))
        {
            Ipc::CloseLocalIpcNativeHandle(descriptor);
            connection->closing = true;
            return;
        }
        // A surface is sent once and then named by its id: a first frame may bring surface 3 with
        // a descriptor, and later frames just say 3. A new descriptor under a known id replaces
        // the old surface for this connection.
        if (descriptor >= 1)
        {
            auto surface = Surface::FromDescriptor(static_cast<int>(descriptor));
            Ipc::CloseLocalIpcNativeHandle(descriptor);
            if (surface == nullptr)
            {
                connection->closing = true;
                return;
            }
            connection->surfaces[frame.surfaceId] = std::move(surface);
        }
        CameraDevice* device = Device(frame.slot);
        const auto found = connection->surfaces.find(frame.surfaceId);
        // An unknown slot or surface does not end the connection. The frame is acknowledged at
        // once, so the publisher is not left waiting for it.
        if (device == nullptr || found == connection->surfaces.end())
        {
            SendScheduledOutput(connection, {frame.slot, frame.sequence, HostTimeNanoseconds()});
            return;
        }
        device->TakeFrame(connection, found->second, frame);
        return;
    }
    // Requests have no use for a descriptor, so one that came along is closed before decoding can
    // fail.
    Ipc::CloseLocalIpcNativeHandle(descriptor);
    Camera::CameraRequest request;
    if (!Camera::DecodeCameraRequest(bytes, request))
    {
        connection->closing = true;
        return;
    }
    const auto reply = Answer(connection, request);
    const auto encoded = Camera::EncodeCameraReply(reply);
    if (!Ipc::SendLocalIpc(connection->handle, encoded).succeeded)
    {
        connection->closing = true;
        return;
    }
    // Quits only after the reply was sent, so the requester gets its answer before the loop ends.
    if (request.type == Camera::CameraMessageType::StopDaemon)
    {
        Quit();
    }
}

Camera::CameraReply CameraExtension::Answer(PublisherConnection* connection, const Camera::CameraRequest& request)
{
    Camera::CameraReply reply;
    reply.request = request.type;
    if (request.type == Camera::CameraMessageType::ListDevices)
    {
        for (const auto& device : devices_)
        {
            const std::size_t row = Camera::VirtualCameraRow(device->Slot());
            const std::string name(Camera::kVirtualCameraNamesUtf8[row]);
            reply.devices.push_back({std::string(Camera::kDeviceUids[row]), name,
                                     std::string(Camera::kSourceStreamUids[row]),
                                     std::string(Camera::kSinkStreamUids[row])});
        }
        return reply;
    }
    // Like the device list, this concerns no single camera, so it is answered before the slot is
    // checked. Handle does the actual stopping.
    if (request.type == Camera::CameraMessageType::StopDaemon)
    {
        return reply;
    }
    CameraDevice* device = Device(request.slot);
    if (device == nullptr)
    {
        reply.code = Camera::kCameraReplyMalformed;
        return reply;
    }
    switch (request.type)
    {
    case Camera::CameraMessageType::GetStreamProperties:
        reply.properties = device->Properties(request.stream);
        break;
    case Camera::CameraMessageType::SetStreamProperties:
        if (!device->SetProperties(request.stream, request.activeFormatIndex, request.frameDuration))
        {
            reply.code = Camera::kCameraReplyInvalidFormat;
            reply.text = std::string(Camera::kInvalidFormatErrorText);
        }
        // Filled in after a refusal too, so the reply shows the values that are in force.
        reply.properties = device->Properties(request.stream);
        break;
    case Camera::CameraMessageType::AuthorizeSink:
        if (!device->AuthorizeSink(connection))
        {
            reply.code = Camera::kCameraReplyRefused;
        }
        break;
    case Camera::CameraMessageType::StartSink:
        if (!device->StartSink(connection))
        {
            reply.code = Camera::kCameraReplyInvalidFormat;
            reply.text = std::string(Camera::kInvalidFormatErrorText);
        }
        break;
    case Camera::CameraMessageType::StopSink:
        device->StopSink(connection);
        break;
    default:
        reply.code = Camera::kCameraReplyMalformed;
        break;
    }
    return reply;
}

// A failed send only marks the connection. Closing it here would free it and change `pending_`
// while the calling device is still working with both. Once marked, it gets no further notices.
void CameraExtension::SendScheduledOutput(PublisherConnection* connection, const Camera::CameraScheduledOutput& notice)
{
    if (connection == nullptr || connection->closing)
    {
        return;
    }
    const auto encoded = Camera::EncodeCameraScheduledOutput(notice);
    if (!Ipc::SendLocalIpc(connection->handle, encoded).succeeded)
    {
        connection->closing = true;
    }
}

} // namespace Orvex::CameraExtension
