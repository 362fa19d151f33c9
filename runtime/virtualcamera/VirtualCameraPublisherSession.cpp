/*
 * Publishes rendered GPU frames to the camera extension daemon for one slot. Start connects,
 * adopts the output stream's format, authorizes and starts the sink, then launches a worker that
 * asks the frame source for frames, waits for their GPU work and sends them at the negotiated
 * rate. Notices from the daemon release the frames held for it. One mutex guards the snapshot and
 * another the unreleased frames, while the flags and counters are atomic. Stop joins the worker
 * before it closes the connection, because the worker uses the client without a lock.
 */
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"

#include "platform-linux/camera/VirtualCameraClient.h"
#include "platform-linux/camera/VirtualCameraFormats.h"
#include "platform-linux/camera/VirtualCameraIdentity.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/virtualcamera/VirtualCameraNames.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace Orvex::Native::Runtime::VirtualCamera
{
namespace
{

namespace Camera = Orvex::Platform::Camera;
using Orvex::Platform::Gpu::Surface;

constexpr std::wstring_view kAlreadyRunning = L"Virtual camera is already running.";
constexpr std::wstring_view kVideoUnavailable = L"Virtual camera video is not available.";
constexpr std::wstring_view kNeedsApproval =
    L"Virtual camera needs approval. Allow the Orvex camera extension in System Settings, then try again.";
constexpr std::wstring_view kCouldNotStart = L"Virtual camera could not start.";
constexpr std::wstring_view kUnsupportedFormat = L"Virtual camera does not support this video format.";
constexpr std::wstring_view kCouldNotCapture = L"Virtual camera could not capture video frames.";
constexpr std::wstring_view kIncompatibleFrame = L"Virtual camera received an incompatible GPU video frame.";
constexpr std::wstring_view kCouldNotSynchronize = L"Virtual camera could not synchronize a video frame.";
constexpr std::wstring_view kBusy = L"Virtual camera is busy.";
constexpr std::wstring_view kCouldNotUse = L"Virtual camera could not use the rendered video frame.";
constexpr std::wstring_view kCouldNotPublish = L"Virtual camera could not publish a video frame.";

constexpr std::int64_t kConnectTimeoutMs = 500;
constexpr std::int64_t kRequestTimeoutMs = 3000;
constexpr std::uint64_t kGpuWaitNanoseconds = 3'000'000'000;
// With four frames unacknowledged the next one is refused as busy, until a notice removes an
// entry.
constexpr std::size_t kMaximumUnreleasedFrames = 4;
constexpr std::uint32_t kMaximumDimension = 7680;

VirtualCameraResult Make(VirtualCameraResultCode code, std::wstring_view message, std::uint32_t native = 0)
{
    return MakeVirtualCameraResult(code, std::wstring(message), native);
}

// Gives the rate shown until a format is negotiated. The quotient is rounded and clamped, so
// 30000/1001 gives 30 and 240/1 gives 120; a zero on either side gives 30.
std::uint32_t ConfiguredFrameRate(std::uint32_t numerator, std::uint32_t denominator) noexcept
{
    if (numerator == 0 || denominator == 0)
    {
        return 30;
    }
    const double rate = std::round(static_cast<double>(numerator) / denominator);
    return static_cast<std::uint32_t>(std::clamp(rate, 1.0, 120.0));
}

// Starts the daemon in a session of its own and does not wait for it: the child of a
// second fork runs it, and the first child is reaped at once.
void StartExtensionDetached(const std::filesystem::path& program)
{
    if (program.empty())
    {
        return;
    }
    // Built before the fork: allocating in the child could deadlock on a heap lock that another
    // thread held at that moment.
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        setsid();
        if (fork() == 0)
        {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0)
            {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            // execve returns only on failure. _exit then ends the child without running the exit
            // handlers and stream flushes copied from the parent.
            execve(argv[0], argv, environ);
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0)
    {
        int status = 0;
        // A signal can interrupt the wait with EINTR; without the retry the first child would stay
        // behind as a zombie.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
}

// The sequence is the key a notice is matched by; the lifetime shares ownership of what the
// capture needs until that notice arrives.
struct UnreleasedFrame
{
    std::uint64_t sequence = 0;
    std::shared_ptr<void> lifetime;
};

} // namespace

// The range is tested before rounding, so 0.6 and 120.4 both give 0 although they would round to 1
// and 120. A rate of 29.97 gives 30.
std::uint32_t NegotiatedVirtualCameraFrameRate(double framesPerSecond) noexcept
{
    if (!std::isfinite(framesPerSecond) || framesPerSecond < 1.0 || framesPerSecond > 120.0)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(std::clamp(std::round(framesPerSecond), 1.0, 120.0));
}

VirtualCameraResult ReadVirtualCameraClientFormat(const Camera::CameraStreamProperties& properties,
                                                  VirtualCameraClientFormat& format)
{
    const auto unsupported = Make(VirtualCameraResultCode::Unsupported, kUnsupportedFormat);
    // The index comes from the daemon's reply, so it is checked in signed form before it is cast
    // and used on the table.
    if (properties.activeFormatIndex < 0 ||
        properties.activeFormatIndex >= static_cast<std::int32_t>(Camera::kSupportedDimensions.size()))
    {
        return unsupported;
    }
    const auto& size = Camera::kSupportedDimensions[static_cast<std::size_t>(properties.activeFormatIndex)];
    const auto width = static_cast<std::uint32_t>(size.width);
    const auto height = static_cast<std::uint32_t>(size.height);
    if (width < 1 || width > kMaximumDimension || height < 1 || height > kMaximumDimension ||
        !properties.frameDuration.IsNumeric() || properties.frameDuration.value <= 0)
    {
        return unsupported;
    }
    // The duration is value / timescale seconds and the rate is its inverse: value 1001 with
    // timescale 30000 gives 29.97, which becomes 30.
    const double fps =
        static_cast<double>(properties.frameDuration.timescale) / static_cast<double>(properties.frameDuration.value);
    const std::uint32_t rate = NegotiatedVirtualCameraFrameRate(fps);
    if (rate == 0)
    {
        return unsupported;
    }
    format = {width, height, rate};
    return OkVirtualCameraResult();
}

bool WaitForVirtualCameraGpuFrame(const Output::OutputVideoFrameCapture& capture, std::uint64_t timeoutNanoseconds,
                                  const std::function<bool()>& stopRequested)
{
    const OrvexGpuSynchronizationPoint& point = capture.gpuSync;
    if (point.kind == ORVEX_GPU_SYNCHRONIZATION_NONE || point.kind == ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE)
    {
        return true;
    }
    // Only a shared event paired with a surface id names a counter that can be waited on here; any
    // other pairing fails at once.
    if (point.kind != ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT ||
        capture.gpuTexture.handleKind != ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        return false;
    }
    const auto surface = Surface::Lookup(static_cast<std::uint32_t>(capture.gpuTexture.handle));
    if (!surface)
    {
        return false;
    }
    constexpr std::uint64_t slice = 100'000'000;
    std::uint64_t waited = 0;
    while (waited < timeoutNanoseconds)
    {
        // The last slice is cut to the time left: a 250 ms timeout waits 100, 100 and 50 ms.
        const std::uint64_t step = std::min(slice, timeoutNanoseconds - waited);
        if (surface->WaitForPublication(point.waitValue, step))
        {
            return true;
        }
        // Adds the requested step, not measured time, so the number of slices is fixed: at most 30
        // for three seconds.
        waited += step;
        if (stopRequested && stopRequested())
        {
            return false;
        }
    }
    // A last look catches a counter that reached the value just after the final slice. With a
    // timeout of 0 it is the whole test.
    return surface->PublicationCounter() >= point.waitValue;
}

// Holds what the caller's thread and the worker share. The client, the negotiated values, the
// sequence and the sent surfaces have no lock: Start and Stop touch them only before the worker is
// launched or after it is joined. Keep that order when adding a step to either.
struct VirtualCameraPublisherSession::State
{
    VirtualCameraPublisherConfig config;
    // Guards the snapshot and is held while the observer runs.
    mutable std::mutex mutex;
    VirtualCameraPublisherSnapshot snapshot;
    std::thread worker;
    std::unique_ptr<Camera::VirtualCameraClient> client;
    std::uint32_t slot = 1;
    std::uint32_t negotiatedWidth = 0;
    std::uint32_t negotiatedHeight = 0;
    std::uint32_t negotiatedRate = 0;
    std::int32_t negotiatedIndex = -1;
    // Set by Stop and MarkFailed, and cleared only when Start is about to launch a worker.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    std::atomic<std::uint64_t> framesPublished{0};
    std::atomic<std::uint64_t> bytesPublished{0};
    // Start does not reset it, so numbers keep rising across restarts of one session.
    std::uint64_t sequence = 0;
    // Weak references remember which surface was last sent under an id without keeping it alive.
    std::map<std::uint32_t, std::weak_ptr<Surface>> sentSurfaces;
    // Frames the daemon has not acknowledged yet, with what keeps their surfaces alive.
    std::mutex unreleasedMutex;
    std::deque<UnreleasedFrame> unreleased;

    explicit State(VirtualCameraPublisherConfig configuration) : config(std::move(configuration))
    {
        slot = NormalizeVirtualCameraIndex(config.slot);
        snapshot.slot = slot;
        snapshot.name = std::wstring(VirtualCameraName(slot));
        snapshot.layoutId = config.layoutId;
        snapshot.layoutName = config.layoutName;
        // A configured size of 0 shows as 1. These are provisional values that
        // RefreshNegotiatedOutput replaces; at four bytes per BGRA pixel, a width of 1920 gives
        // 7680 row bytes.
        snapshot.width = std::max<std::uint32_t>(config.width, 1);
        snapshot.height = std::max<std::uint32_t>(config.height, 1);
        snapshot.rowBytes = snapshot.width * 4;
        snapshot.frameRate = ConfiguredFrameRate(config.frameRateNumerator, config.frameRateDenominator);
        snapshot.stateText = L"Ready";
    }

    // Callers hold the mutex, which is not recursive, so an observer that called Snapshot or
    // PublishState would deadlock. Exceptions must end here because the worker also reports
    // through this method, and one leaving its thread function would end the process.
    void Notify(bool fromPublishState)
    {
        if (config.stateCallback)
        {
            try
            {
                config.stateCallback(snapshot, fromPublishState);
            }
            catch (...)
            {
                // A failing observer does not change the publisher.
            }
        }
    }

    // Callers hold the mutex. Starting and Stopping leave settledState alone: a restart after a
    // failure still shows Failed there until Publishing is reached.
    void SetState(std::uint32_t state)
    {
        snapshot.state = state;
        if (state == kVirtualCameraStopped || state == kVirtualCameraPublishing || state == kVirtualCameraFailed)
        {
            snapshot.settledState = state;
        }
    }

    // Runs on the worker or on the thread that called Start, and takes the mutex itself, so no
    // caller may already hold it. The flags change first, so IsRunning is already false when the
    // observer hears of the failure.
    void MarkFailed(const VirtualCameraResult& result)
    {
        stopRequested = true;
        running = false;
        std::lock_guard lock(mutex);
        snapshot.errorText = result.message;
        snapshot.stateText = L"Stopped";
        SetState(kVirtualCameraFailed);
        Notify(false);
    }

    VirtualCameraResult Fail(VirtualCameraResult result)
    {
        MarkFailed(result);
        return result;
    }

    // Sends one request for this slot and waits up to three seconds; without a connection it
    // returns false. The result is the client's own, so callers that depend on the daemon's
    // verdict also compare reply.code.
    bool Ask(Camera::CameraMessageType type, Camera::CameraStreamKind stream, Camera::CameraReply& reply,
             std::optional<std::int64_t> index = std::nullopt,
             std::optional<Camera::CameraTime> duration = std::nullopt)
    {
        if (!client)
        {
            return false;
        }
        Camera::CameraRequest request;
        request.type = type;
        request.slot = slot;
        request.stream = stream;
        request.activeFormatIndex = index;
        request.frameDuration = duration;
        return client->Request(request, reply, kRequestTimeoutMs);
    }

    // Drops the hold on the frame with this sequence; a number no longer in the list changes
    // nothing. It takes unreleasedMutex rather than the snapshot's mutex, so a slow observer does
    // not delay it.
    void OnScheduledOutput(const Camera::CameraScheduledOutput& notice)
    {
        std::lock_guard lock(unreleasedMutex);
        std::erase_if(unreleased, [&](const UnreleasedFrame& frame) { return frame.sequence == notice.sequence; });
    }

    // Leaves a client in place only when the daemon lists the slot's device. A daemon that answers
    // without that device counts as not found.
    bool FindPublisherEndpoint()
    {
        std::uint32_t error = 0;
        // The handler captures this and locks unreleasedMutex, which is declared after client and
        // so destroyed before it. The client must therefore be reset before State is destroyed,
        // which Stop does through CloseEndpoint.
        client = Camera::VirtualCameraClient::Connect(kConnectTimeoutMs, error,
                                                      [this](const Camera::CameraScheduledOutput& notice)
                                                      { OnScheduledOutput(notice); });
        if (!client)
        {
            return false;
        }
        Camera::CameraReply reply;
        if (!Ask(Camera::CameraMessageType::ListDevices, Camera::CameraStreamKind::Output, reply))
        {
            client.reset();
            return false;
        }
        const std::string_view uid = Camera::kDeviceUids[Camera::VirtualCameraRow(slot)];
        // Both streams are required and must differ: the output stream is read for the format, and
        // the sink stream is the one started for publishing.
        const bool found = std::any_of(reply.devices.begin(), reply.devices.end(),
                                       [&](const auto& device)
                                       {
                                           return device.uid == uid && !device.outputStreamId.empty() &&
                                                  !device.sinkStreamId.empty() &&
                                                  device.outputStreamId != device.sinkStreamId;
                                       });
        if (!found)
        {
            client.reset();
        }
        return found;
    }

    // Copies the output stream's format to the sink. Start calls it once and the worker then
    // repeats it about every 250 ms, so a client's change of format is picked up while publishing.
    // The new values are stored only after the daemon has accepted them for the sink.
    VirtualCameraResult RefreshNegotiatedOutput()
    {
        const auto unsupported = Make(VirtualCameraResultCode::Unsupported, kUnsupportedFormat);
        Camera::CameraReply reply;
        if (!Ask(Camera::CameraMessageType::GetStreamProperties, Camera::CameraStreamKind::Output, reply) ||
            reply.code != Camera::kCameraReplySucceeded)
        {
            return unsupported;
        }
        const auto& properties = reply.properties;
        VirtualCameraClientFormat format;
        if (const auto read = ReadVirtualCameraClientFormat(properties, format); read.Failed())
        {
            return read;
        }
        const std::uint32_t width = format.width;
        const std::uint32_t height = format.height;
        const std::uint32_t rate = format.frameRate;
        // An unchanged format costs just the read. Start zeroes these values beforehand, so a new
        // connection sets its sink even when the format equals the previous one.
        if (width == negotiatedWidth && height == negotiatedHeight && rate == negotiatedRate)
        {
            return OkVirtualCameraResult();
        }
        Camera::CameraReply set;
        // The sink gets the rounded rate, not the client's exact duration: 29.97 frames per second
        // is asked for as CameraTime{1, 30}.
        if (!Ask(Camera::CameraMessageType::SetStreamProperties, Camera::CameraStreamKind::Sink, set,
                 properties.activeFormatIndex, Camera::CameraTime{1, static_cast<std::int32_t>(rate)}) ||
            set.code != Camera::kCameraReplySucceeded)
        {
            return unsupported;
        }
        negotiatedWidth = width;
        negotiatedHeight = height;
        negotiatedRate = rate;
        negotiatedIndex = properties.activeFormatIndex;
        // Locked only for the copy. Holding the mutex over the requests above could block Snapshot
        // for seconds.
        std::lock_guard lock(mutex);
        snapshot.width = width;
        snapshot.height = height;
        snapshot.rowBytes = width * 4;
        snapshot.frameRate = rate;
        return OkVirtualCameraResult();
    }

    // Needs the worker to be joined or not yet launched. Without a client it only clears the
    // lists, which is what happens on a first Start.
    void CloseEndpoint()
    {
        if (client)
        {
            Camera::CameraReply reply;
            // The reply is ignored because the connection is dropped whatever the daemon answers.
            Ask(Camera::CameraMessageType::StopSink, Camera::CameraStreamKind::Sink, reply);
            client.reset();
        }
        // A new connection has received no descriptors yet, so forgetting the old ones makes each
        // surface send its descriptor again.
        sentSurfaces.clear();
        std::lock_guard lock(unreleasedMutex);
        unreleased.clear();
    }

    // Checks one capture, waits for its GPU work, records it as unreleased and sends it. A refusal
    // comes back as a result, which WorkerMain counts as one failed frame.
    VirtualCameraResult PublishFrame(Output::OutputVideoFrameCapture& capture)
    {
        if (capture.result.Failed())
        {
            return Make(VirtualCameraResultCode::Failed, kCouldNotCapture, capture.result.nativeError);
        }
        const OrvexGpuTextureResource& texture = capture.gpuTexture;
        const std::uint32_t syncKind = capture.gpuSync.kind;
        // The size must equal the negotiated one exactly; a frame of another size is refused, not
        // scaled.
        if (!Output::HasGpuTextureResource(capture) || texture.backend != ORVEX_GPU_BACKEND_VULKAN ||
            texture.handleKind != ORVEX_GPU_HANDLE_KIND_SURFACE_ID ||
            (syncKind != ORVEX_GPU_SYNCHRONIZATION_NONE && syncKind != ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT &&
             syncKind != ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE) ||
            capture.format.width != negotiatedWidth || capture.format.height != negotiatedHeight ||
            capture.format.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
        {
            return Make(VirtualCameraResultCode::Unsupported, kIncompatibleFrame);
        }
        // Waiting comes before sending, so the daemon is not handed a surface that is still being
        // drawn.
        if (!WaitForVirtualCameraGpuFrame(capture, kGpuWaitNanoseconds, [this] { return stopRequested.load(); }))
        {
            return Make(VirtualCameraResultCode::Failed, kCouldNotSynchronize);
        }
        {
            std::lock_guard lock(unreleasedMutex);
            // The lock is dropped between this test and the push below. The list still cannot pass
            // four, because only the worker adds entries and notices only remove them.
            if (unreleased.size() >= kMaximumUnreleasedFrames)
            {
                return Make(VirtualCameraResultCode::Unsupported, kBusy);
            }
        }
        const auto surface = Surface::Lookup(static_cast<std::uint32_t>(texture.handle));
        if (!surface)
        {
            return Make(VirtualCameraResultCode::Failed, kCouldNotUse);
        }
        const auto properties = surface->Properties();
        // The surface is checked as well as the capture's stated format, since the surface is what
        // gets sent.
        if (properties.width != negotiatedWidth || properties.height != negotiatedHeight ||
            properties.bytesPerElement != 4)
        {
            return Make(VirtualCameraResultCode::Unsupported, kCouldNotUse);
        }
        // A value of 90 in a 1/30 timebase gives 3 seconds. A zero denominator gives 0 instead of
        // a division by zero.
        const auto seconds = [](const OrvexRuntimeMediaTime& time)
        {
            return time.timebaseDenominator == 0
                       ? 0.0
                       : static_cast<double>(time.value) * time.timebaseNumerator / time.timebaseDenominator;
        };
        // A frame lasts at least one period of the negotiated rate: at 30, a missing duration
        // becomes 33,333,333 ns, while one of 50 ms is kept.
        const double duration = std::max(1.0 / std::max<std::uint32_t>(negotiatedRate, 1), seconds(capture.duration));
        Camera::CameraFrame frame;
        frame.slot = slot;
        frame.surfaceId = surface->Id();
        // The first frame gets 1. A failed send uses up its number, so the daemon can see gaps.
        frame.sequence = ++sequence;
        frame.publicationValue = capture.gpuSync.waitValue;
        frame.presentationNanoseconds =
            static_cast<std::int64_t>(std::llround(seconds(capture.presentationTime) * 1e9));
        frame.durationNanoseconds = static_cast<std::int64_t>(std::llround(duration * 1e9));
        // A surface's descriptor goes once; a new surface under a reused id goes again.
        auto& sent = sentSurfaces[frame.surfaceId];
        // A new map entry or a destroyed surface locks to null, which never equals the surface
        // found above, so the descriptor is sent.
        const bool known = sent.lock() == surface;
        {
            std::lock_guard lock(unreleasedMutex);
            // Recorded before sending, because the notice can arrive before SendFrame returns.
            // Added afterwards, the entry could miss its notice and hold a place in the list.
            unreleased.push_back({frame.sequence, capture.gpuLifetime});
        }
        if (!client || !client->SendFrame(frame, known ? -1 : surface->Descriptor()))
        {
            std::lock_guard lock(unreleasedMutex);
            // No notice will come for a frame that was not sent. Left in place, four such entries
            // would refuse every later frame as busy.
            std::erase_if(unreleased, [&](const UnreleasedFrame& entry) { return entry.sequence == frame.sequence; });
            return Make(VirtualCameraResultCode::Failed, kCouldNotPublish);
        }
        // Remembered only after a successful send, so a failed first attempt offers the descriptor
        // again next time.
        sent = surface;
        framesPublished += 1;
        // Counts picture size, not copied data: a 1920 by 1080 frame adds 8,294,400.
        bytesPublished += std::uint64_t{negotiatedWidth} * negotiatedHeight * 4;
        return OkVirtualCameraResult();
    }

    // Allows about five seconds of failures in a row at the frame rate, but at least 30 frames:
    // rate 30 gives 150, and rate 5 gives 30 rather than 25.
    static std::size_t FailureLimit(std::uint32_t rate) noexcept
    {
        return std::max<std::size_t>(30, std::size_t{5} * rate);
    }

    // Each pass renegotiates when due, publishes one frame and sleeps until the next frame time. A
    // failed negotiation ends the loop at once, while failed frames are tolerated up to the limit.
    void WorkerMain()
    {
        std::size_t limit = FailureLimit(negotiatedRate);
        std::size_t failures = 0;
        auto nextNegotiation = std::chrono::steady_clock::now();
        auto base = nextNegotiation;
        while (!stopRequested)
        {
            if (std::chrono::steady_clock::now() >= nextNegotiation)
            {
                if (const auto negotiated = RefreshNegotiatedOutput(); negotiated.Failed())
                {
                    MarkFailed(negotiated);
                    break;
                }
                limit = FailureLimit(negotiatedRate);
                nextNegotiation = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            }
            VirtualCameraResult result;
            bool threw = false;
            try
            {
                if (!config.frameSource)
                {
                    throw std::runtime_error("no frame source");
                }
                Output::OutputVideoFrameCapture capture =
                    config.frameSource(VirtualCameraFrameRequest{negotiatedWidth, negotiatedHeight, 1});
                result = PublishFrame(capture);
            }
            catch (...)
            {
                // An exception from the frame source or from publishing counts as a failed frame;
                // leaving the thread function, it would end the process.
                threw = true;
            }
            if (threw || result.Failed())
            {
                // One published frame resets the count, so only an unbroken run of failures gets
                // here, and the last of them supplies the reported error.
                if (++failures >= limit)
                {
                    MarkFailed(threw ? Make(VirtualCameraResultCode::Failed, kCouldNotCapture) : result);
                    break;
                }
            }
            else
            {
                failures = 0;
            }
            const auto period = std::chrono::nanoseconds(
                std::max<std::int64_t>(1, std::llround(1e9 / std::max<std::uint32_t>(negotiatedRate, 1))));
            // Deadlines advance from the previous deadline, not from the wake-up time, so small
            // sleep errors do not add up. At 60 frames per second the step is 16,666,667 ns. After
            // an overrun the base moves to now, which skips the missed frames instead of sending a
            // burst.
            const auto deadline = base + period;
            const auto now = std::chrono::steady_clock::now();
            if (deadline > now)
            {
                std::this_thread::sleep_until(deadline);
                base = deadline;
            }
            else
            {
                base = now;
            }
        }
        running = false;
    }

    // Refused while Starting or Publishing; otherwise it sets up a fresh connection. Every failure
    // after the state becomes Starting must go through Fail, or the state would stay there and
    // block later starts.
    VirtualCameraResult Start()
    {
        {
            // The lock ends with this block: joining a worker that needs the mutex would deadlock,
            // and Fail locks it again.
            std::lock_guard lock(mutex);
            if (snapshot.state == kVirtualCameraStarting || snapshot.state == kVirtualCameraPublishing)
            {
                return Make(VirtualCameraResultCode::Unavailable, kAlreadyRunning);
            }
            SetState(kVirtualCameraStarting);
            Notify(false);
            snapshot.stateText = L"Starting";
            snapshot.errorText.clear();
        }
        // A worker that ended by itself is joined before anything starts again.
        if (worker.joinable())
        {
            worker.join();
        }
        CloseEndpoint();
        if (config.layoutId.empty() || !config.frameSource)
        {
            return Fail(Make(VirtualCameraResultCode::Unavailable, kVideoUnavailable));
        }
        if (!FindPublisherEndpoint())
        {
            // The daemon is launched but not waited for, so this call still fails and a later
            // Start can find it.
            StartExtensionDetached(config.extensionProgram);
            return Fail(Make(VirtualCameraResultCode::NeedsApproval, kNeedsApproval));
        }
        negotiatedWidth = negotiatedHeight = negotiatedRate = 0;
        if (const auto negotiated = RefreshNegotiatedOutput(); negotiated.Failed())
        {
            // The sink has not been started yet, so dropping the connection is enough and no
            // StopSink is sent.
            client.reset();
            return Fail(negotiated);
        }
        Camera::CameraReply authorized;
        Camera::CameraReply started;
        // Short-circuiting keeps StartSink from being asked unless authorization succeeded.
        if (!Ask(Camera::CameraMessageType::AuthorizeSink, Camera::CameraStreamKind::Sink, authorized) ||
            authorized.code != Camera::kCameraReplySucceeded ||
            !Ask(Camera::CameraMessageType::StartSink, Camera::CameraStreamKind::Sink, started) ||
            started.code != Camera::kCameraReplySucceeded)
        {
            // Reports the code of the step that was refused: authorization if it did not succeed,
            // otherwise the start.
            const std::uint32_t native = static_cast<std::uint32_t>(
                authorized.code != Camera::kCameraReplySucceeded ? authorized.code : started.code);
            CloseEndpoint();
            return Fail(Make(VirtualCameraResultCode::Failed, kCouldNotStart, native));
        }
        // Both flags are set before the launch. A leftover stop request would end the new worker
        // at once, and setting running afterwards could overwrite the false of a worker that had
        // already ended.
        stopRequested = false;
        running = true;
        // std::thread throws when the system cannot create a thread; the sink is already started
        // by then, so CloseEndpoint stops it again.
        try
        {
            worker = std::thread([this] { WorkerMain(); });
        }
        catch (...)
        {
            running = false;
            CloseEndpoint();
            return Fail(Make(VirtualCameraResultCode::Failed, kCouldNotStart));
        }
        std::lock_guard lock(mutex);
        SetState(kVirtualCameraPublishing);
        Notify(false);
        snapshot.stateText = L"Publishing feed";
        return OkVirtualCameraResult();
    }

    // Can be repeated, or called without a Start, since each step first checks for something to
    // end. A Failed state is kept, so its error text stays readable until the next Start.
    VirtualCameraResult Stop()
    {
        stopRequested = true;
        // The exchange tells whether a worker was still active, so Stopping is not reported for
        // one that had already ended.
        const bool wasRunning = running.exchange(false);
        if (wasRunning)
        {
            std::lock_guard lock(mutex);
            if (snapshot.state != kVirtualCameraFailed)
            {
                SetState(kVirtualCameraStopping);
                Notify(false);
            }
        }
        // The mutex is not held here: the worker locks it in RefreshNegotiatedOutput and
        // MarkFailed, and could then never finish.
        if (worker.joinable())
        {
            worker.join();
        }
        CloseEndpoint();
        std::lock_guard lock(mutex);
        if (snapshot.state != kVirtualCameraFailed)
        {
            SetState(kVirtualCameraStopped);
            Notify(false);
            snapshot.stateText = L"Stopped";
            snapshot.errorText.clear();
        }
        return OkVirtualCameraResult();
    }
};

VirtualCameraPublisherSession::VirtualCameraPublisherSession(VirtualCameraPublisherConfig config)
    : state_(std::make_unique<State>(std::move(config)))
{
}

VirtualCameraPublisherSession::~VirtualCameraPublisherSession()
{
    // The worker uses State and must be joined before it goes; destroying a joinable std::thread
    // would also end the process.
    state_->Stop();
}

VirtualCameraResult VirtualCameraPublisherSession::Start()
{
    try
    {
        return state_->Start();
    }
    catch (...)
    {
        // An exception becomes a Failed state as well as a result, so the publisher does not stay
        // in Starting.
        return state_->Fail(Make(VirtualCameraResultCode::Failed, kCouldNotStart));
    }
}

VirtualCameraResult VirtualCameraPublisherSession::Stop(std::uint32_t)
{
    // The wait for the worker is never cut short: the worker re-checks the stop request
    // once per frame and every 100 ms of a GPU wait, so it leaves its loop promptly.
    return state_->Stop();
}

void VirtualCameraPublisherSession::PublishState()
{
    std::lock_guard lock(state_->mutex);
    state_->Notify(true);
}

// The worker updates the counters without the mutex, so they are read from the atomics into the
// copy and may be newer than its other fields.
VirtualCameraPublisherSnapshot VirtualCameraPublisherSession::Snapshot() const
{
    std::lock_guard lock(state_->mutex);
    VirtualCameraPublisherSnapshot copy = state_->snapshot;
    copy.framesPublished = state_->framesPublished.load();
    copy.bytesPublished = state_->bytesPublished.load();
    return copy;
}

// Reads only atomics, so it never waits for an observer. A requested stop already counts as not
// running, even while the worker finishes its frame.
bool VirtualCameraPublisherSession::IsRunning() const noexcept
{
    return state_->running.load() && !state_->stopRequested.load();
}

} // namespace Orvex::Native::Runtime::VirtualCamera
