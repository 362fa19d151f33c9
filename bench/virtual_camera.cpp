// Delivery of 600 frames of 1920 x 1080 at 60 fps from memfd surfaces to a PipeWire
// camera client: through the publisher's wire protocol and the camera extension daemon,
// against a plain libpipewire producer in this process that copies the same surfaces
// into its own buffers for the same kind of client. Both run under one private session
// (a session bus, pipewire and wireplumber). Reported: the delivery latency (frame ready
// to the client's process callback) at the median and the 99th percentile, frames lost,
// and for the daemon its CPU time per frame.
#include "platform-linux/camera/VirtualCameraClient.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "tests/camera_extension/support/CameraSession.h"

#include <benchmark/benchmark.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using Orvex::Platform::Gpu::Surface;
namespace Camera = Orvex::Platform::Camera;
namespace Tests = Orvex::Tests::CameraExtension;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kFrames = 600;
// One sixtieth of a second, rounded to whole nanoseconds; 600 periods make about 10 s.
constexpr auto kPeriod = std::chrono::nanoseconds(16'666'667);

// The monotonic clock does not jump when the wall clock is set. Ready and arrival times both come
// from here, so their difference is a plain duration.
std::int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Offers one fixed format, size and rate without alternatives, so both ends either agree on
// exactly this or do not connect. The returned pod lies in the builder's storage, which the caller
// has to keep until the stream call that takes it has returned.
const spa_pod* BgraFormat(spa_pod_builder& builder, std::uint32_t id)
{
    spa_rectangle size = SPA_RECTANGLE(kWidth, kHeight);
    spa_fraction rate = SPA_FRACTION(60, 1);
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, id, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRA), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate)));
}

// A camera client in this process: records when each frame (by the sequence number in
// its header) reached the process callback.
class Consumer
{
public:
    Consumer(pw_thread_loop* loop, const std::string& target) : loop_(loop)
    {
        // The stream keeps a pointer to this table, so it is a member and not a local of the
        // constructor.
        events_.version = PW_VERSION_STREAM_EVENTS;
        // Lambdas without captures convert to the C function pointers wanted here; the object
        // comes back through the data pointer given at creation.
        events_.process = [](void* data) { static_cast<Consumer*>(data)->OnProcess(); };
        events_.param_changed = [](void* data, std::uint32_t id, const spa_pod* param)
        { static_cast<Consumer*>(data)->OnParam(id, param); };
        // The loop's thread is already running, so stream calls from another thread have to hold
        // its lock.
        pw_thread_loop_lock(loop_);
        // The target is the node name of the camera to read from. The stream takes over the
        // properties, so they are not freed here.
        stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "orvex-bench-client",
                                       pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                         PW_KEY_MEDIA_ROLE, "Camera", PW_KEY_TARGET_OBJECT,
                                                         target.c_str(), nullptr),
                                       &events_, this);
        std::uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[] = {BgraFormat(builder, SPA_PARAM_EnumFormat)};
        // Autoconnect asks the session manager to link the stream to its target. The process
        // callback is not requested on the realtime thread, so it runs on the loop's thread and
        // the latency includes waking that thread.
        pw_stream_connect(stream_, PW_DIRECTION_INPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params,
                          1);
        pw_thread_loop_unlock(loop_);
    }
    ~Consumer()
    {
        // Under the lock no callback can be running while the stream goes away. The loop must
        // therefore still exist when a Consumer is destroyed.
        pw_thread_loop_lock(loop_);
        pw_stream_destroy(stream_);
        pw_thread_loop_unlock(loop_);
    }

    std::size_t Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Returns a copy, so the caller can go through it while the loop's thread goes on adding
    // arrivals.
    std::map<std::uint64_t, std::int64_t> Arrivals()
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    // The client asks for the header that carries each frame's sequence.
    void OnParam(std::uint32_t id, const spa_pod* param)
    {
        // Other parameters are of no interest, and a null format means that the format was
        // cleared.
        if (id != SPA_PARAM_Format || param == nullptr)
        {
            return;
        }
        std::uint8_t storage[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))))};
        pw_stream_update_params(stream_, params, 1);
    }

    void OnProcess()
    {
        // Null means that no buffer is ready, and there is then nothing to record or give back.
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
        if (buffer == nullptr)
        {
            return;
        }
        // Taken before the header lookup and the lock, so this bookkeeping does not add to the
        // latency.
        const std::int64_t now = NowNs();
        auto* header = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)));
        {
            std::lock_guard lock(mutex_);
            ++frames_;
            // The benchmarks number their frames from 1, so 0 can stand for a header that was not
            // filled in.
            if (header != nullptr && header->seq != 0)
            {
                // emplace keeps the first time of a sequence number; a frame delivered again does
                // not make its latency longer.
                arrivals_.emplace(header->seq, now);
            }
        }
        // Hands the buffer back; without this the stream would run out of buffers after a few
        // frames.
        pw_stream_queue_buffer(stream_, buffer);
    }

    pw_thread_loop* loop_;
    pw_stream* stream_ = nullptr;
    pw_stream_events events_{};
    // Guards the count and the arrivals, written on the loop's thread and read by the benchmark's.
    std::mutex mutex_;
    std::size_t frames_ = 0;
    std::map<std::uint64_t, std::int64_t> arrivals_;
};

// The plain producer: a driver node that copies a surface into its own buffer and
// triggers the graph, as a camera source without the daemon would.
class PlainProducer
{
public:
    explicit PlainProducer(pw_thread_loop* loop) : loop_(loop)
    {
        events_.version = PW_VERSION_STREAM_EVENTS;
        events_.process = [](void* data) { static_cast<PlainProducer*>(data)->OnProcess(); };
        events_.param_changed = [](void* data, std::uint32_t id, const spa_pod* param)
        { static_cast<PlainProducer*>(data)->OnParam(id, param); };
        // Keeps track of whether the stream is running at the moment; it turns false again when
        // the stream pauses or fails.
        events_.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*)
        { static_cast<PlainProducer*>(data)->streaming_ = state == PW_STREAM_STATE_STREAMING; };
        pw_thread_loop_lock(loop_);
        // The node name is the target BM_PlainProducer gives its Consumer, so the two strings have
        // to stay the same.
        stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "orvex-bench-plain",
                                       pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_ROLE,
                                                         "Camera", PW_KEY_NODE_NAME, "orvex-bench-plain",
                                                         PW_KEY_NODE_DRIVER, "true", nullptr),
                                       &events_, this);
        std::uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[] = {BgraFormat(builder, SPA_PARAM_EnumFormat)};
        // The driver flag lets this stream start graph cycles itself with
        // pw_stream_trigger_process. It does not connect by itself; the client's stream brings
        // about the link.
        pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
        pw_thread_loop_unlock(loop_);
    }
    ~PlainProducer()
    {
        pw_thread_loop_lock(loop_);
        pw_stream_destroy(stream_);
        pw_thread_loop_unlock(loop_);
    }

    bool Streaming() const { return streaming_.load(); }

    // Copies one surface into a dequeued buffer, queues it and starts a graph cycle,
    // the shortest way a driver node delivers a frame.
    void Publish(Surface* surface, std::uint64_t sequence)
    {
        // The process callback runs OnProcess on the loop's thread as well, so the lock covers
        // pending_ and sequence_ from setting them to the trigger.
        pw_thread_loop_lock(loop_);
        pending_ = surface;
        sequence_ = sequence;
        // Copies right away instead of waiting for the callback. The callback that follows the
        // trigger then finds pending_ empty and does not send the frame twice.
        OnProcess();
        pw_stream_trigger_process(stream_);
        pw_thread_loop_unlock(loop_);
    }

private:
    void OnParam(std::uint32_t id, const spa_pod* param)
    {
        if (id != SPA_PARAM_Format || param == nullptr)
        {
            return;
        }
        std::uint8_t storage[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        // Asks for 4 buffers, with 2 to 8 accepted, each one block of 1920 * 1080 * 4 = 8,294,400
        // bytes with rows of 7,680 bytes. The data types are a bit mask, so either kind of memory
        // will do. The second object asks for the header that carries the sequence number.
        const spa_pod* params[] = {
            static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
                SPA_POD_Int(static_cast<int>(kWidth * kHeight * 4)), SPA_PARAM_BUFFERS_stride,
                SPA_POD_Int(static_cast<int>(kWidth * 4)), SPA_PARAM_BUFFERS_dataType,
                SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)))),
            static_cast<const spa_pod*>(spa_pod_builder_add_object(
                &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))))};
        pw_stream_update_params(stream_, params, 2);
    }

    // Sends the pending surface if there is one. It is called from Publish and by the stream, both
    // times with the loop's lock held or on its thread.
    void OnProcess()
    {
        if (pending_ == nullptr)
        {
            return;
        }
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
        // With no free buffer the surface stays pending: a later callback can still send it,
        // unless the next Publish replaces it first. A replaced frame shows up in the lost count.
        if (buffer == nullptr)
        {
            return;
        }
        spa_data& data = buffer->buffer->datas[0];
        const auto properties = pending_->Properties();
        auto* out = static_cast<std::uint8_t*>(data.data);
        for (std::uint32_t y = 0; y < kHeight && out != nullptr; ++y)
        {
            // Copied row by row, because the surface's rows may be padded for alignment while the
            // buffer's rows follow each other at 7,680 bytes.
            std::memcpy(out + std::size_t{y} * kWidth * 4, pending_->PlaneData(0) + y * properties.bytesPerRow,
                        kWidth * 4);
        }
        // The chunk tells the client which part of the buffer is valid; here it is the whole
        // picture from the start.
        data.chunk->offset = 0;
        data.chunk->stride = static_cast<std::int32_t>(kWidth * 4);
        data.chunk->size = kWidth * kHeight * 4;
        // The header is there if it was agreed on as metadata. Its sequence number is what ties an
        // arrival to the time the frame was ready.
        if (auto* header = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header))))
        {
            header->seq = sequence_;
            header->pts = NowNs();
        }
        pw_stream_queue_buffer(stream_, buffer);
        // Cleared once the frame is queued, which keeps later callbacks from sending it again.
        pending_ = nullptr;
    }

    pw_thread_loop* loop_;
    pw_stream* stream_ = nullptr;
    pw_stream_events events_{};
    // Atomic, because the loop's thread writes it and the benchmark polls it without the loop's
    // lock.
    std::atomic<bool> streaming_{false};
    Surface* pending_ = nullptr;
    std::uint64_t sequence_ = 0;
};

// Three surfaces used in turn, so a frame is not written from the same memory as the one just
// before it. Their bytes are filled with 40, 80 and 120.
std::vector<std::shared_ptr<Surface>> MakeSurfaces()
{
    std::vector<std::shared_ptr<Surface>> surfaces;
    for (int i = 0; i < 3; ++i)
    {
        Orvex::Platform::Gpu::SurfaceProperties properties;
        properties.width = kWidth;
        properties.height = kHeight;
        properties.bytesPerElement = 4;
        // The aligned row length can be more than 7,680 bytes, so readers have to step by
        // bytesPerRow and not by the width.
        properties.bytesPerRow = Orvex::Platform::Gpu::AlignSurfaceBytesPerRow(kWidth * 4);
        properties.allocationSize = Orvex::Platform::Gpu::AlignSurfaceAllocationSize(properties.bytesPerRow * kHeight);
        properties.pixelFormat = 0x42475241;
        auto surface = Surface::Create(properties);
        std::memset(surface->PlaneData(0), 40 * (i + 1), properties.bytesPerRow * kHeight);
        surfaces.push_back(std::move(surface));
    }
    return surfaces;
}

// User and system time of a process so far, from /proc. It advances in clock ticks, so a
// difference over many frames is needed for a useful figure.
std::int64_t ProcessCpuNs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program's name in brackets and may itself hold spaces or brackets.
    // Searching for the last ')' gives a fixed point to count from.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
    {
        return 0;
    }
    // Skips the bracket and the space after it, so the first word read is field 3, the process
    // state.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::int64_t utime = 0;
    std::int64_t stime = 0;
    // i is the field number used in the proc manual: 14 is the user time and 15 the system time,
    // both in ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
        {
            utime = std::stoll(field);
        }
        if (i == 15)
        {
            stime = std::stoll(field);
        }
    }
    // At 100 ticks per second a tick is 10,000,000 ns. Spread over 600 frames, one tick is about
    // 17 us per frame, the finest step this figure can show.
    return (utime + stime) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
}

// The zeros stay in place when no frame arrived, so the latencies mean something only together
// with `lost`.
struct Figures
{
    double medianMs = 0;
    double p99Ms = 0;
    double lost = 0;
};

// Matches the two maps by sequence number. Frames without an arrival count as lost and stay out of
// the latencies; arrivals that are not in `ready` are ignored, such as those of an earlier
// iteration.
Figures Summarize(const std::map<std::uint64_t, std::int64_t>& ready,
                  const std::map<std::uint64_t, std::int64_t>& arrived)
{
    std::vector<std::int64_t> latencies;
    for (const auto& [sequence, at] : ready)
    {
        if (const auto found = arrived.find(sequence); found != arrived.end())
        {
            latencies.push_back(found->second - at);
        }
    }
    Figures figures;
    figures.lost = static_cast<double>(ready.size() - latencies.size());
    if (!latencies.empty())
    {
        std::sort(latencies.begin(), latencies.end());
        // With 600 latencies the median is index 300 and the 99th percentile index 594, leaving
        // five larger values above it.
        figures.medianMs = latencies[latencies.size() / 2] / 1e6;
        figures.p99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] / 1e6;
    }
    return figures;
}

// The private session and the PipeWire loop that the benchmarks' streams run on. Streams have to
// be gone before it is destroyed, as their destructors lock the loop.
struct Session
{
    Tests::CameraSession camera;
    pw_thread_loop* loop = nullptr;
    Session()
    {
        camera.StartDaemon();
        // Set before pw_init and before the first connection, so the clients in this process find
        // the private session's servers and not the user's.
        for (const auto& [name, value] : camera.Environment())
        {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        pw_init(nullptr, nullptr);
        loop = pw_thread_loop_new("orvex-bench", nullptr);
        pw_thread_loop_start(loop);
    }
    ~Session()
    {
        // The thread is stopped first, without holding the lock, so the loop is not freed while it
        // still runs.
        pw_thread_loop_stop(loop);
        pw_thread_loop_destroy(loop);
    }
};

// Built by the first benchmark that runs and shared with the other, so both measure under the same
// servers.
Session& Shared()
{
    static Session session;
    return session;
}

// Calls `frame` 600 times at the fixed rate. The next time is counted from the schedule and not
// from the end of the call, so a slow frame does not shift the ones after it; when late,
// sleep_until returns at once and the loop catches up.
void PaceFrames(const std::function<void(int)>& frame)
{
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i)
    {
        frame(i);
        next += kPeriod;
        std::this_thread::sleep_until(next);
    }
    // Gives the last frames time to arrive before the caller reads the arrivals; otherwise they
    // would count as lost.
    std::this_thread::sleep_for(200ms);
}

void BM_VirtualCameraDaemon(benchmark::State& state)
{
    Session& session = Shared();
    Consumer consumer(session.loop, "orvex-virtual-camera-1");
    std::uint32_t error = 0;
    auto client = Camera::VirtualCameraClient::Connect(5000, error);
    Camera::CameraRequest request;
    request.slot = 1;
    request.stream = Camera::CameraStreamKind::Sink;
    Camera::CameraReply reply;
    // Frames sent before the client is attached would count as lost, so this asks the daemon
    // repeatedly, for up to 20 s, whether the output has a consumer.
    Tests::WaitUntil(20s,
                     [&]
                     {
                         request.type = Camera::CameraMessageType::GetStreamProperties;
                         request.stream = Camera::CameraStreamKind::Output;
                         return client->Request(request, reply, 2000) && reply.properties.consumerAttached;
                     });
    // The polling above left the stream set to Output, and the sink requests that follow need it
    // set back.
    request.stream = Camera::CameraStreamKind::Sink;
    // The sink is authorized before it is started, and both requests come before the first frame.
    request.type = Camera::CameraMessageType::AuthorizeSink;
    client->Request(request, reply, 2000);
    request.type = Camera::CameraMessageType::StartSink;
    client->Request(request, reply, 2000);
    const auto surfaces = MakeSurfaces();
    // Runs on across iterations, so a number is not used twice and an old arrival cannot be
    // matched to a new frame.
    std::uint64_t sequence = 0;
    for (auto _ : state)
    {
        std::map<std::uint64_t, std::int64_t> ready;
        const std::int64_t cpuBefore = ProcessCpuNs(session.camera.Daemon().Pid());
        PaceFrames(
            [&](int i)
            {
                Camera::CameraFrame frame;
                frame.slot = 1;
                frame.surfaceId = surfaces[i % 3]->Id();
                frame.sequence = ++sequence;
                // Stamped just before sending, so the latency covers the wire, the daemon and the
                // delivery to the client.
                ready[frame.sequence] = NowNs();
                // The descriptor goes along with sequences 1, 2 and 3, which are surfaces 0, 1 and
                // 2, once for each. Later frames pass -1 and name the surface by its id.
                client->SendFrame(frame, sequence <= 3 ? surfaces[i % 3]->Descriptor() : -1);
            });
        const std::int64_t cpuAfter = ProcessCpuNs(session.camera.Daemon().Pid());
        const Figures figures = Summarize(ready, consumer.Arrivals());
        state.counters["median_ms"] = figures.medianMs;
        state.counters["p99_ms"] = figures.p99Ms;
        state.counters["lost"] = figures.lost;
        // Nanoseconds to microseconds, then per frame: 60 ms of CPU time over 600 frames gives
        // 100. The 200 ms wait at the end of the pacing is included.
        state.counters["daemon_cpu_us_per_frame"] = (cpuAfter - cpuBefore) / 1e3 / kFrames;
    }
    request.type = Camera::CameraMessageType::StopSink;
    client->Request(request, reply, 2000);
}

void BM_PlainProducer(benchmark::State& state)
{
    Session& session = Shared();
    // Created before its client, so that the client's target can be found, and destroyed after it.
    PlainProducer producer(session.loop);
    Consumer consumer(session.loop, "orvex-bench-plain");
    // The stream reaches the streaming state once a client is linked and the buffers are agreed
    // on; frames published earlier would have nobody to receive them.
    Tests::WaitUntil(20s, [&] { return producer.Streaming(); });
    const auto surfaces = MakeSurfaces();
    std::uint64_t sequence = 0;
    for (auto _ : state)
    {
        std::map<std::uint64_t, std::int64_t> ready;
        PaceFrames(
            [&](int i)
            {
                ++sequence;
                // Stamped before Publish, so the copy into the stream's buffer is part of the
                // latency.
                ready[sequence] = NowNs();
                producer.Publish(surfaces[i % 3].get(), sequence);
            });
        const Figures figures = Summarize(ready, consumer.Arrivals());
        state.counters["median_ms"] = figures.medianMs;
        state.counters["p99_ms"] = figures.p99Ms;
        state.counters["lost"] = figures.lost;
    }
}

// One iteration already holds 600 frames. The reported time is mostly the 10 s of pacing, so the
// results are in the counters; real time is used because the thread sleeps for most of it.
BENCHMARK(BM_VirtualCameraDaemon)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainProducer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
