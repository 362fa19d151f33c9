/*
 * Runs one V4L2 camera from open to close and hands its frames to the caller's callbacks on a
 * capture thread. Open picks and sets a format, Start maps the buffers and starts the thread, and
 * each dequeued buffer goes through Deliver and HandleSample before it is queued again.
 * operationMutex_ keeps Open, Start, Stop and Close apart, while mutex_ guards the state shared
 * with the capture thread and is released around callbacks. Stop closes the gate, wakes the thread
 * and waits for it; buffers and device are released only after that wait succeeds.
 */
#include "camera/src/NativeCameraSession.h"

#include "camera/src/CameraDevices.h"
#include "camera/src/CameraText.h"
#include "camera/src/GpuContextCheck.h"

#include "foundation/platform/ProcessIdentity.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Orvex::Native::Camera
{
namespace
{

// The limit on how long Stop and Close wait for a running callback and the capture thread.
constexpr auto kStopDrainTimeout = std::chrono::milliseconds(1500);
constexpr std::uint32_t kBufferCount = 4;
// Keeping late frames means that several filled buffers wait while a callback runs, so the device
// gets more of them to fill.
constexpr std::uint32_t kLateFrameBufferCount = 8;

std::int64_t Timestamp100ns(const v4l2_buffer& buffer) noexcept
{
    // 3 s and 250000 µs give 32500000.
    return static_cast<std::int64_t>(buffer.timestamp.tv_sec) * 10000000 +
           static_cast<std::int64_t>(buffer.timestamp.tv_usec) * 10;
}

// The bytes a raw frame of the format needs; compressed frames need at least one.
std::uint64_t MinimumFrameBytes(const v4l2_pix_format& format) noexcept
{
    // Widened to 64 bits so that the products below cannot overflow 32 bits.
    const std::uint64_t height = format.height;
    switch (format.pixelformat)
    {
    case V4L2_PIX_FMT_YUYV:
        // The larger of the driver's row length and the packed width counts, so a driver that
        // reports 0 still gets a real minimum: 640x480 needs 1280 * 480 = 614400 bytes.
        return std::max<std::uint64_t>(format.bytesperline, std::uint64_t{format.width} * 2) * height;
    case V4L2_PIX_FMT_BGR32:
        return std::max<std::uint64_t>(format.bytesperline, std::uint64_t{format.width} * 4) * height;
    case V4L2_PIX_FMT_NV12:
        // The chroma plane has half the rows, rounded up: height 720 counts 1080 rows, height 5
        // counts 8.
        return std::max<std::uint64_t>(format.bytesperline, format.width) * (height + (height + 1) / 2);
    default:
        return 1;
    }
}

std::uint32_t Stride(const v4l2_pix_format& format) noexcept
{
    // The driver's row length wins when it gives one. MJPEG has no rows to measure, so its value
    // is passed on even when it is 0.
    if (format.bytesperline != 0 || format.pixelformat == V4L2_PIX_FMT_MJPEG)
    {
        return format.bytesperline;
    }
    switch (format.pixelformat)
    {
    case V4L2_PIX_FMT_YUYV:
        return format.width * 2;
    case V4L2_PIX_FMT_BGR32:
        return format.width * 4;
    case V4L2_PIX_FMT_NV12:
        return format.width;
    default:
        return 0;
    }
}

} // namespace

// Translates V4L2 colour fields into the interface's codes. Fields the driver leaves at default
// are resolved with V4L2's own mapping macros, in order, since the range default takes the matrix
// found before it. A YUYV stream in sRGB with all else at default maps to the 601 matrix, limited
// range and the sRGB curve, so it gives colorSpace 2, colorRange 1 and transfer 2. A default
// colorspace leaves the whole record zero, as nothing can be derived from it.
OrvexCameraNativeVideoMetadata ReadVideoMetadata(const v4l2_pix_format& format) noexcept
{
    OrvexCameraNativeVideoMetadata metadata{};
    const auto colorspace = static_cast<v4l2_colorspace>(format.colorspace);
    if (colorspace == V4L2_COLORSPACE_DEFAULT)
    {
        return metadata;
    }
    const bool rgb = format.pixelformat == V4L2_PIX_FMT_BGR32;
    const std::uint32_t matrix = format.ycbcr_enc == V4L2_YCBCR_ENC_DEFAULT
                                     ? static_cast<std::uint32_t>(V4L2_MAP_YCBCR_ENC_DEFAULT(colorspace))
                                     : format.ycbcr_enc;
    switch (matrix)
    {
    case V4L2_YCBCR_ENC_601:
    case V4L2_YCBCR_ENC_XV601:
        metadata.colorSpace = 2;
        break;
    case V4L2_YCBCR_ENC_709:
    case V4L2_YCBCR_ENC_XV709:
        metadata.colorSpace = 3;
        break;
    case V4L2_YCBCR_ENC_BT2020:
    case V4L2_YCBCR_ENC_BT2020_CONST_LUM:
        metadata.colorSpace = 4;
        break;
    default:
        // Matrices without a code of their own fall back to the colorspace; if that has none
        // either, colorSpace stays 0.
        switch (colorspace)
        {
        case V4L2_COLORSPACE_BT2020:
            metadata.colorSpace = 4;
            break;
        case V4L2_COLORSPACE_REC709:
        case V4L2_COLORSPACE_SRGB:
            metadata.colorSpace = 3;
            break;
        case V4L2_COLORSPACE_SMPTE170M:
        case V4L2_COLORSPACE_470_SYSTEM_BG:
            metadata.colorSpace = 2;
            break;
        default:
            break;
        }
        break;
    }
    const std::uint32_t quantization =
        format.quantization == V4L2_QUANTIZATION_DEFAULT
            ? static_cast<std::uint32_t>(V4L2_MAP_QUANTIZATION_DEFAULT(rgb, colorspace, matrix))
            : format.quantization;
    metadata.colorRange = quantization == V4L2_QUANTIZATION_FULL_RANGE ? 2 : 1;
    const std::uint32_t transfer = format.xfer_func == V4L2_XFER_FUNC_DEFAULT
                                       ? static_cast<std::uint32_t>(V4L2_MAP_XFER_FUNC_DEFAULT(colorspace))
                                       : format.xfer_func;
    switch (transfer)
    {
    case V4L2_XFER_FUNC_SRGB:
        metadata.transfer = 2;
        break;
    case V4L2_XFER_FUNC_SMPTE2084:
        metadata.transfer = 3;
        break;
    case V4L2_XFER_FUNC_NONE:
        metadata.transfer = 5;
        break;
    default:
        metadata.transfer = 1;
        break;
    }
    return metadata;
}

NativeCameraSession::NativeCameraSession() noexcept = default;

NativeCameraSession::~NativeCameraSession()
{
    // Close can time out and leave the thread, the buffers and the device in place, which is why
    // the join and EndStreaming follow.
    Close();
    // A capture thread still inside a callback would outlive the session: wait for it.
    if (captureThread_.joinable())
    {
        captureThread_.join();
    }
    // Must come after the join, as the capture thread reads the mapped buffers. After a successful
    // Close the list is empty and no device call is made.
    EndStreaming();
}

int NativeCameraSession::Open(const char16_t* uniqueId, const OrvexCameraNativeRequest& request)
{
    std::lock_guard operation(operationMutex_);
    return OpenLocked(uniqueId, request);
}

int NativeCameraSession::OpenLocked(const char16_t* uniqueId, const OrvexCameraNativeRequest& request)
{
    // The previous camera is closed before the arguments are looked at, so a failed Open leaves
    // the session closed. If the old capture cannot be drained, its device is still in use and the
    // new open is refused.
    if (CloseLocked() != ORVEX_CAMERA_OK)
    {
        return ORVEX_CAMERA_REFUSED;
    }
    const std::optional<std::u16string> id = StringFromAbi(uniqueId);
    if (!id || id->empty() || request.size != sizeof(OrvexCameraNativeRequest) || request.maxDimension <= 0 ||
        !ValidGpuContext(request.gpuContext))
    {
        return ORVEX_CAMERA_INVALID_ARGUMENT;
    }
    std::shared_ptr<V4l2Backend> backend = ActiveBackend();
    const std::optional<CameraDevice> found = FindCameraDevice(*backend, *id);
    if (!found)
    {
        return ORVEX_CAMERA_DEVICE_NOT_FOUND;
    }
    // No device here is an Apple device screen.
    if (request.appleDeviceScreen != 0)
    {
        return ORVEX_CAMERA_NOT_SUPPORTED;
    }
    std::unique_ptr<V4l2Device> device;
    if (const int error = backend->Open(found->node, V4l2OpenPurpose::Capture, device); error != 0)
    {
        return error == ENOENT || error == ENODEV || error == ENXIO ? ORVEX_CAMERA_DEVICE_NOT_FOUND
                                                                    : ORVEX_CAMERA_REFUSED;
    }
    // Checked after the device has been opened, so an absent device is reported ahead of an
    // unsupported format.
    if (request.videoFormat < 0 || request.videoFormat > ORVEX_CAMERA_VIDEO_FORMAT_MJPEG ||
        request.videoFormat == ORVEX_CAMERA_VIDEO_FORMAT_RGB24)
    {
        return ORVEX_CAMERA_NOT_SUPPORTED;
    }
    const std::vector<CameraFormat> formats = DeviceFormats(*device);
    // The request's size, rate and video format are weighed here; from here on the format stays
    // fixed until close.
    const std::optional<std::size_t> chosen = SelectFormat(formats, request);
    if (!chosen)
    {
        return ORVEX_CAMERA_NOT_SUPPORTED;
    }
    const CameraFormat& format = formats[*chosen];
    const double rate = RequestedFramesPerSecond(request);

    v4l2_format wanted{};
    wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    wanted.fmt.pix.pixelformat = format.fourCc;
    wanted.fmt.pix.width = static_cast<std::uint32_t>(format.width);
    wanted.fmt.pix.height = static_cast<std::uint32_t>(format.height);
    wanted.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may change the fields of wanted to what it can do. A different size is accepted
    // and kept in stream_, and HandleSample checks it against the maximum dimension for each
    // frame.
    if (const int error = device->SetFormat(wanted); error != 0)
    {
        return error == EBUSY ? ORVEX_CAMERA_REFUSED : ORVEX_CAMERA_NOT_SUPPORTED;
    }
    // Another pixel format is refused, since the caller's choice of callback and the frame layout
    // depend on it.
    if (wanted.fmt.pix.pixelformat != format.fourCc)
    {
        return ORVEX_CAMERA_NOT_SUPPORTED;
    }

    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (rate > 0.0)
    {
        // V4L2 takes the time per frame, the inverse of a rate, so the parts change places: 30/1
        // frames per second becomes 1/30 s.
        parameters.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(request.frameRateDenominator);
        parameters.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(request.frameRateNumerator);
    }
    else
    {
        parameters.parm.capture.timeperframe = {format.fastest.numerator, format.fastest.denominator};
    }
    // Saved before the call, because the driver's answer is written into parameters.
    v4l2_fract interval = parameters.parm.capture.timeperframe;
    // A driver without frame interval control keeps its own; the format's is the best guess.
    if (device->SetStreamParameters(parameters) == 0 && parameters.parm.capture.timeperframe.numerator != 0 &&
        parameters.parm.capture.timeperframe.denominator != 0)
    {
        interval = parameters.parm.capture.timeperframe;
    }

    OrvexCameraNativeCapability active = CapabilityOfFormat(format, rate > 0.0 ? rate : HighestFrameRate(format));
    // Reports the interval in force and not the one asked for: if 30 was requested and the driver
    // answers 1/25 s, the rate becomes 25/1 and the interval 400000.
    SetCapabilityFrameDuration(active, interval.numerator, interval.denominator);
    CopyAbi(active.sourceText, u"CVPixelBuffer");

    // Everything that can fail is done by now, so the members change together under the lock and a
    // failed open leaves none of them half set.
    std::lock_guard lock(mutex_);
    backend_ = std::move(backend);
    device_ = std::move(device);
    cpuFrameCallback_ = request.externalCpuFrameCallback;
    cpuFrameUserData_ = request.externalCpuFrameUserData;
    compressedFrameCallback_ = request.compressedFrameCallback;
    compressedFrameUserData_ = request.compressedFrameUserData;
    // Cameras here deliver no audio; the callback is kept only to be cleared on close.
    audioCallback_ = request.audioCallback;
    audioUserData_ = request.audioUserData;
    maxDimension_ = request.maxDimension;
    keepLateFrames_ = request.buffering == 1;
    identity_ = request.gpuContext.adapter;
    activeFormat_ = active;
    outputFourCc_ = format.fourCc;
    stream_ = wanted.fmt.pix;
    streamMetadata_ = ReadVideoMetadata(stream_);
    state_ = ORVEX_CAMERA_STATE_OPEN;
    open_ = true;
    openTimeNs_ = Platform::Foundation::MonotonicNanosecondsNow();
    return ORVEX_CAMERA_OK;
}

int NativeCameraSession::Start()
{
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(mutex_);
        if (!open_ || device_ == nullptr)
        {
            return ORVEX_CAMERA_NOT_OPEN;
        }
        // A second Start while running changes nothing and succeeds.
        if (running_)
        {
            return ORVEX_CAMERA_OK;
        }
        // The thread of an earlier start is still inside a callback that outlived its stop.
        if (captureThread_.joinable() && !captureEnded_)
        {
            return ORVEX_CAMERA_REFUSED;
        }
    }
    if (captureThread_.joinable())
    {
        // Reached when a stop timed out and the thread has finished since. It has set
        // captureEnded_, so the join does not wait on a callback.
        captureThread_.join();
    }
    // Releases the buffers and the wake descriptor that a timed-out stop had to leave in place.
    EndStreaming();
    std::shared_ptr<CameraCallbackGate> gate;
    {
        std::lock_guard lock(mutex_);
        // Set before the thread exists, because HandleSample discards frames while running_ is
        // false.
        running_ = true;
        // The generation skips 0 when it wraps around, so a started session never reports 0.
        if (++startGeneration_ == 0)
        {
            startGeneration_ = 1;
        }
        state_ = ORVEX_CAMERA_STATE_RUNNING;
        captureEnded_ = false;
        deviceLost_ = false;
        // Each start gets a gate of its own; the previous one stays closed, so nothing that still
        // holds it can reach the session.
        gate = gate_ = std::make_shared<CameraCallbackGate>();
    }
    {
        std::lock_guard gateLock(gate->mutex);
        gate->session = this;
    }
    // Runs without mutex_, so Diagnostics and ActiveFormat are not held up by the driver.
    // operationMutex_ keeps other starts and stops out.
    int started = BeginStreaming();
    if (started == ORVEX_CAMERA_OK)
    {
        try
        {
            // The thread gets its own reference to the gate and a copy of the descriptor number,
            // so it reads neither gate_ nor wake_.
            captureThread_ = std::thread([this, gate, wake = wake_.Get()] { CaptureLoop(gate, wake); });
        }
        catch (const std::system_error&)
        {
            EndStreaming();
            started = ORVEX_CAMERA_REFUSED;
        }
    }
    if (started != ORVEX_CAMERA_OK)
    {
        {
            std::lock_guard gateLock(gate->mutex);
            // Closes the gate that was opened above. The session stays open after a failed start,
            // so Start can be tried again.
            gate->session = nullptr;
        }
        std::lock_guard lock(mutex_);
        running_ = false;
        state_ = ORVEX_CAMERA_STATE_FAILED;
        lastError_ = ORVEX_CAMERA_REFUSED;
        return ORVEX_CAMERA_REFUSED;
    }
    return ORVEX_CAMERA_OK;
}

int NativeCameraSession::BeginStreaming()
{
    // Non-blocking, so the write in StopLocked cannot hang; the capture thread polls it next to
    // the device.
    wake_.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_.Valid())
    {
        return ORVEX_CAMERA_REFUSED;
    }
    v4l2_requestbuffers request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    request.count = keepLateFrames_ ? kLateFrameBufferCount : kBufferCount;
    // The driver may grant another number of buffers than asked for and writes it back, so the
    // loop below uses its count.
    if (device_->RequestBuffers(request) != 0 || request.count == 0)
    {
        return ORVEX_CAMERA_REFUSED;
    }
    for (std::uint32_t index = 0; index < request.count; ++index)
    {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        void* address = nullptr;
        if (device_->QueryBuffer(buffer) != 0 || device_->MapBuffer(buffer, address) != 0)
        {
            EndStreaming();
            return ORVEX_CAMERA_REFUSED;
        }
        // Recorded before queueing, so that EndStreaming also unmaps this buffer if QueueBuffer
        // fails. The position in the list equals the V4L2 index, which HandleSample uses for its
        // lookup.
        buffers_.push_back({address, buffer.length});
        if (device_->QueueBuffer(buffer) != 0)
        {
            EndStreaming();
            return ORVEX_CAMERA_REFUSED;
        }
    }
    // Streaming starts only once the buffers are queued, so the device has somewhere to write from
    // the first frame.
    if (device_->StreamOn() != 0)
    {
        EndStreaming();
        return ORVEX_CAMERA_REFUSED;
    }
    return ORVEX_CAMERA_OK;
}

void NativeCameraSession::EndStreaming() noexcept
{
    // With no buffers recorded the device is not touched, so a repeated call has no further effect
    // on it. The capture thread must not be running, as it reads buffers_ and the wake descriptor.
    if (device_ != nullptr && !buffers_.empty())
    {
        // The device must stop writing before the memory is unmapped.
        device_->StreamOff();
        for (const MappedBuffer& buffer : buffers_)
        {
            device_->UnmapBuffer(buffer.address, buffer.length);
        }
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        // In V4L2 a count of 0 frees the driver's buffers. It follows the unmapping because live
        // mappings can keep them from being freed.
        release.count = 0;
        device_->RequestBuffers(release);
    }
    buffers_.clear();
    wake_.Reset();
}

int NativeCameraSession::Stop()
{
    std::lock_guard operation(operationMutex_);
    return StopLocked();
}

// Shuts off new frames first, then waits for the one in progress. The caller holds operationMutex_
// but not mutex_, which is taken here in steps so that the capture thread can finish. On a timeout
// nothing is released and the session stays open, so a later Stop or Close can complete the work.
// A call from inside a frame callback ends in that timeout, because its own frame counts as in
// flight.
int NativeCameraSession::StopLocked()
{
    std::shared_ptr<CameraCallbackGate> gate;
    {
        std::lock_guard lock(mutex_);
        if (!open_)
        {
            return ORVEX_CAMERA_OK;
        }
        running_ = false;
        state_ = ORVEX_CAMERA_STATE_STOPPING;
        gate = gate_;
    }
    if (gate != nullptr)
    {
        std::lock_guard gateLock(gate->mutex);
        // From here Deliver finds no session and drops what it dequeues. Taking the gate's mutex
        // also means that a Deliver that already saw the session has counted its reference.
        gate->session = nullptr;
    }
    if (wake_.Valid())
    {
        const std::uint64_t one = 1;
        // Ends a poll that would otherwise wait without limit for the next frame.
        [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof(one));
    }
    bool drained = false;
    {
        std::unique_lock lock(mutex_);
        // Both conditions are needed: the callback count covers the caller's code, and
        // captureEnded_ shows that the loop will not touch device or buffers again. A thread that
        // was never started has nothing to end.
        drained = callbackLeft_.wait_for(
            lock, kStopDrainTimeout,
            [this] { return callbacksInFlight_ == 0 && (!captureThread_.joinable() || captureEnded_); });
    }
    if (drained)
    {
        if (captureThread_.joinable())
        {
            // The loop has already set captureEnded_, so only its last few steps remain to wait
            // for.
            captureThread_.join();
        }
        EndStreaming();
    }
    std::lock_guard lock(mutex_);
    if (!drained)
    {
        state_ = ORVEX_CAMERA_STATE_STOP_TIMED_OUT;
        ++stopTimeouts_;
        lastError_ = ORVEX_CAMERA_REFUSED;
        return ORVEX_CAMERA_REFUSED;
    }
    state_ = ORVEX_CAMERA_STATE_STOPPED;
    lastError_ = 0;
    return ORVEX_CAMERA_OK;
}

int NativeCameraSession::Close()
{
    std::lock_guard operation(operationMutex_);
    return CloseLocked();
}

int NativeCameraSession::CloseLocked()
{
    // Nothing may be cleared after a failed stop, since the capture thread still uses the device
    // and the callback's data.
    if (const int stopped = StopLocked(); stopped != ORVEX_CAMERA_OK)
    {
        return stopped;
    }
    // Declared ahead of the lock so that they are destroyed after it: the device is then closed
    // without holding mutex_.
    std::unique_ptr<V4l2Device> device;
    std::shared_ptr<V4l2Backend> backend;
    std::lock_guard lock(mutex_);
    // The GPU callback is cleared as well, and Open closes first, so it has to be set after Open.
    gpuFrameCallback_ = nullptr;
    gpuFrameUserData_ = nullptr;
    cpuFrameCallback_ = nullptr;
    cpuFrameUserData_ = nullptr;
    compressedFrameCallback_ = nullptr;
    compressedFrameUserData_ = nullptr;
    audioCallback_ = nullptr;
    audioUserData_ = nullptr;
    device = std::move(device_);
    backend = std::move(backend_);
    gate_.reset();
    identity_ = {};
    activeFormat_ = {};
    outputFourCc_ = 0;
    stream_ = {};
    streamMetadata_ = {};
    open_ = false;
    running_ = false;
    state_ = ORVEX_CAMERA_STATE_CLOSED;
    return ORVEX_CAMERA_OK;
}

void NativeCameraSession::CaptureLoop(std::shared_ptr<CameraCallbackGate> gate, int wakeDescriptor)
{
    ::pthread_setname_np(::pthread_self(), "camera.video");
    // Used without a lock: device_ is moved out only after StopLocked has joined this thread.
    V4l2Device& device = *device_;
    bool lost = false;
    bool stop = false;
    std::vector<v4l2_buffer> ready;
    ready.reserve(kLateFrameBufferCount);
    while (!stop)
    {
        // Without a timeout, an idle wait ends only through the device, the wake event or a
        // signal.
        pollfd descriptors[2] = {{device.ReadyDescriptor(), POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
        if (::poll(descriptors, 2, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break;
        }
        // Checked ahead of the device, so a stop wins over frames that are ready at the same time.
        if ((descriptors[1].revents & POLLIN) != 0)
        {
            break;
        }
        // Take every filled buffer; unless late frames are kept, only the newest one is
        // handed on and the older ones go straight back to the device.
        ready.clear();
        while (true)
        {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            const int error = device.DequeueBuffer(buffer);
            // EAGAIN means that no filled buffer is left. After either error the loop handles what
            // it has and polls again.
            if (error == EAGAIN || error == EINTR)
            {
                break;
            }
            if (error != 0)
            {
                // Only these two errors count as a lost device; other errors end the loop as well
                // but leave the flag false.
                lost = error == ENODEV || error == EIO;
                stop = true;
                break;
            }
            ready.push_back(buffer);
        }
        for (std::size_t i = 0; i < ready.size(); ++i)
        {
            // With three buffers ready and late frames off, the first two are skipped without
            // being counted as dropped and the third is delivered.
            if (keepLateFrames_ || i + 1 == ready.size())
            {
                Deliver(*gate, ready[i]);
            }
            // The buffer goes back only after Deliver returns, so its memory is valid just as long
            // as the callback runs. With stop already set, a queue error is ignored and the first
            // cause in lost is kept.
            if (const int error = device.QueueBuffer(ready[i]); error != 0 && !stop)
            {
                lost = error == ENODEV || error == EIO;
                stop = true;
            }
        }
    }
    std::lock_guard lock(mutex_);
    // The loop's last step: once this is visible, StopLocked may join the thread and unmap the
    // buffers.
    captureEnded_ = true;
    deviceLost_ = lost;
    callbackLeft_.notify_all();
}

// The gate's mutex is held only long enough to read the pointer and take a reference, not during
// the callback. StopLocked can therefore close the gate while a frame is being handled.
void NativeCameraSession::Deliver(CameraCallbackGate& gate, const v4l2_buffer& buffer)
{
    NativeCameraSession* session = nullptr;
    {
        std::lock_guard gateLock(gate.mutex);
        session = gate.session;
        if (session != nullptr)
        {
            session->references.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    if (session == nullptr)
    {
        return;
    }
    session->HandleSample(buffer);
    // Destroy refuses while a frame holds the session, so this never drops the last
    // reference.
    session->references.fetch_sub(1, std::memory_order_acq_rel);
}

// Checks one buffer, describes it and passes it to the callback for its kind. mutex_ is dropped
// for the slow parts, and callbacksInFlight_ stands in for it: while it is above zero, StopLocked
// does not release buffers or device. Each return after the increment must therefore go through
// LeaveCallbackLocked, or every later stop would time out.
void NativeCameraSession::HandleSample(const v4l2_buffer& buffer)
{
    v4l2_pix_format stream{};
    {
        std::lock_guard lock(mutex_);
        if (!running_)
        {
            return;
        }
        ++callbacksInFlight_;
        stream = stream_;
    }
    // An index outside the list gives null, and the null test below then keeps the length lookup
    // from running out of range.
    const void* data = buffer.index < buffers_.size() ? buffers_[buffer.index].address : nullptr;
    const bool usable = data != nullptr && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0 &&
                        buffer.bytesused <= buffers_[buffer.index].length &&
                        buffer.bytesused >= MinimumFrameBytes(stream);
    const bool tooLarge = stream.width > static_cast<std::uint32_t>(maxDimension_) ||
                          stream.height > static_cast<std::uint32_t>(maxDimension_);
    std::unique_lock lock(mutex_);
    // These frames count as dropped but not as received, and they use up no sequence number.
    if (!usable || tooLarge)
    {
        ++framesDropped_;
        LeaveCallbackLocked();
        return;
    }
    // A stop may have come in while the lock was free; the frame is then discarded without being
    // counted.
    if (!running_ || !open_)
    {
        LeaveCallbackLocked();
        return;
    }
    const bool compressed = stream.pixelformat == V4L2_PIX_FMT_MJPEG;
    // The callbacks are copied while the lock is held, so the call further down can run without
    // it.
    const auto cpuCallback = cpuFrameCallback_;
    const auto compressedCallback = compressedFrameCallback_;
    void* const userData = compressed ? compressedFrameUserData_ : cpuFrameUserData_;
    OrvexCameraNativeCapability format = activeFormat_;
    const std::uint64_t sequence = ++frameSequence_;
    ++framesReceived_;
    // The callback must run unlocked: mutex_ is not recursive, and a callback that calls
    // ActiveFormat or Diagnostics would block itself.
    lock.unlock();

    const FourCcKinds kinds = KindsOfFourCc(stream.pixelformat);
    // The size comes from what the driver set and not from the listed format, since the two can
    // differ.
    format.width = static_cast<std::int32_t>(stream.width);
    format.height = static_cast<std::int32_t>(stream.height);
    format.pixelKind = kinds.pixelKind;
    format.videoFormat = kinds.videoFormat;
    format.bitsPerPixel = kinds.videoFormat == ORVEX_CAMERA_VIDEO_FORMAT_BGRA ? 32 : 0;
    format.stride = static_cast<std::int32_t>(Stride(stream));
    format.metadata = streamMetadata_;
    CopyAbi(format.fourCcText, FourCcText(stream.pixelformat));

    // Both frame records share one layout.
    OrvexCameraNativeExternalCpuFrame frame{};
    frame.format = format;
    frame.data = data;
    frame.dataSize = buffer.bytesused;
    frame.timestamp100ns = Timestamp100ns(buffer);
    frame.sequence = static_cast<std::int64_t>(sequence);
    const double presentationSeconds = static_cast<double>(frame.timestamp100ns) / 10000000.0;

    // A frame whose kind has no callback counts as received and dropped. RecordDroppedFrame takes
    // mutex_ itself, so the lock is still free here.
    if (compressed ? compressedCallback == nullptr : cpuCallback == nullptr)
    {
        RecordDroppedFrame();
        lock.lock();
        LeaveCallbackLocked();
        return;
    }
    lock.lock();
    // Only the fields derived from the stream are written back; the frame rate, interval and
    // source text stay as Open set them.
    activeFormat_.width = format.width;
    activeFormat_.height = format.height;
    activeFormat_.pixelKind = format.pixelKind;
    activeFormat_.videoFormat = format.videoFormat;
    activeFormat_.bitsPerPixel = format.bitsPerPixel;
    activeFormat_.stride = format.stride;
    activeFormat_.metadata = format.metadata;
    std::copy(std::begin(format.fourCcText), std::end(format.fourCcText), std::begin(activeFormat_.fourCcText));
    ++callbackInvocations_;
    // Counted ahead of the call and taken back below if the callback refuses, so a refused frame
    // moves from delivered to dropped.
    ++framesDelivered_;
    lastPresentationSeconds_ = presentationSeconds;
    lock.unlock();

    std::int32_t accepted = 0;
    try
    {
        if (compressed)
        {
            OrvexCameraNativeCompressedFrame packet{};
            static_assert(sizeof(packet) == sizeof(frame));
            // The size check guards this copy: the compressed record is filled byte for byte from
            // the CPU one.
            std::memcpy(&packet, &frame, sizeof(frame));
            accepted = compressedCallback(userData, &packet);
        }
        else
        {
            accepted = cpuCallback(userData, &frame);
        }
    }
    catch (...)
    {
        // An exception counts as a refusal. Left uncaught it would end the process, as it would
        // leave the thread's function.
        accepted = 0;
    }

    lock.lock();
    if (accepted == 0)
    {
        --framesDelivered_;
        ++framesDropped_;
    }
    LeaveCallbackLocked();
}

void NativeCameraSession::RecordDroppedFrame()
{
    std::lock_guard lock(mutex_);
    ++framesDropped_;
}

// The caller holds mutex_. The notification lets StopLocked test its condition again, and it goes
// on once the capture loop has ended too.
void NativeCameraSession::LeaveCallbackLocked()
{
    if (callbacksInFlight_ > 0)
    {
        --callbacksInFlight_;
    }
    callbackLeft_.notify_all();
}

void NativeCameraSession::FillDiagnosticsLocked(OrvexCameraNativeSessionDiagnostics& record) const
{
    record = {};
    const std::uint64_t now = Platform::Foundation::MonotonicNanosecondsNow();
    // Time runs from the last successful Open, so pauses between Stop and Start lower the rates.
    // The floor of 1 ms avoids dividing by zero right after opening: 300 frames after 10 s give
    // 30.
    const double elapsed = std::max(0.001, static_cast<double>(now - openTimeNs_) / 1e9);
    record.framesReceived = static_cast<std::int64_t>(framesReceived_);
    record.framesDelivered = static_cast<std::int64_t>(framesDelivered_);
    record.framesDropped = static_cast<std::int64_t>(framesDropped_);
    record.receivedFramesPerSecond = static_cast<double>(framesReceived_) / elapsed;
    record.deliveredFramesPerSecond = static_cast<double>(framesDelivered_) / elapsed;
    record.lastPresentationSeconds = lastPresentationSeconds_;
    record.frameInterval100ns = activeFormat_.frameInterval100ns;
    record.callbackInvocations = static_cast<std::int64_t>(callbackInvocations_);
    record.reserved1 = 1;
    record.gpuFrameCallbackSet = gpuFrameCallback_ != nullptr ? 1u : 0u;
    record.state = state_;
    record.callbacksInFlight = static_cast<std::uint32_t>(callbacksInFlight_);
    record.running = running_ ? 1u : 0u;
    record.stopTimeouts = static_cast<std::uint32_t>(stopTimeouts_);
    record.startGeneration = startGeneration_;
    record.lastError = lastError_;
    record.audioBlocksDelivered = audioBlocksDelivered_;
    record.audioBlocksDropped = audioBlocksDropped_;
}

bool NativeCameraSession::Diagnostics(OrvexCameraNativeSessionDiagnostics& record)
{
    std::lock_guard lock(mutex_);
    if (!open_)
    {
        return false;
    }
    FillDiagnosticsLocked(record);
    // The capture loop leaves state_ alone when it ends by itself, so a running session whose
    // thread has gone is reported here as failed. Only the returned record changes, not the
    // session.
    if (state_ == ORVEX_CAMERA_STATE_RUNNING && (deviceLost_ || captureEnded_))
    {
        record.state = ORVEX_CAMERA_STATE_FAILED;
        record.lastError = ORVEX_CAMERA_DEVICE_NOT_FOUND;
    }
    return true;
}

bool NativeCameraSession::ActiveFormat(OrvexCameraNativeCapability& format)
{
    std::lock_guard lock(mutex_);
    if (!open_)
    {
        return false;
    }
    // Until the first frame has been accepted for delivery this holds the values from Open; after
    // that, the size and stride of the actual stream.
    format = activeFormat_;
    return true;
}

void NativeCameraSession::SetGpuFrameCallback(OrvexCameraNativeGpuFrameCallback callback, void* userData)
{
    // Takes effect whether the session is open or not; Diagnostics reports whether a callback is
    // set.
    std::lock_guard lock(mutex_);
    gpuFrameCallback_ = callback;
    gpuFrameUserData_ = userData;
}

} // namespace Orvex::Native::Camera
