/*
 * Turns the asynchronous PulseAudio client library into blocking calls with time limits. The
 * library runs its callbacks on the thread of a threaded main loop, while the public methods run
 * on the caller's thread and take the loop's lock whenever they touch the context or the stream.
 * Connect comes first and yields a recorder only once the context is ready; the two Find methods
 * then turn the default sink or a process id into something StartRecording can record. From there
 * OnRead hands each fragment straight to the handler on the loop's thread, and a stream that ends
 * by itself leaves its status in an atomic that can be read without the lock.
 */
#include "platform-linux/capture/PulseAudioCapture.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace Orvex::Platform::Capture
{
namespace
{

// 960 frames at 48,000 Hz are 20 ms.
constexpr std::uint32_t kFragmentFrames = 960;
// Two channels of 4-byte floats; this must match the sample spec in StartRecording, since OnRead
// divides byte counts by it.
constexpr std::uint32_t kBytesPerFrame = 8;

// Uses the steady clock, so a change of the wall clock neither shortens nor stretches a wait.
std::chrono::steady_clock::time_point Deadline(std::uint32_t milliseconds)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

bool Passed(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

} // namespace

// The library objects behind one recorder. The loop's thread holds the loop's lock while it runs
// callbacks, so code on other threads takes that lock before using `context`, `stream` or
// `handler`.
struct PulseAudioRecorder::Impl
{
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Null while nothing is recorded; StopRecording relies on that to be callable at any time.
    pa_stream* stream = nullptr;
    // Not owned: it must outlive the recording, and StopRecording clears it.
    IPulseAudioBlockHandler* handler = nullptr;
    // Written on the loop's thread, read by the recording's owner.
    std::atomic<int> streamFailure{0};

    // Also cleans up after a Connect that failed halfway, so each member is checked. The loop is
    // created first; without it there is nothing else to release.
    ~Impl()
    {
        if (loop == nullptr)
        {
            return;
        }
        // Ends the loop's thread, after which no callback can run and the rest needs no lock. It
        // has to be called without the lock held, because it waits for that thread to finish.
        pa_threaded_mainloop_stop(loop);
        if (stream != nullptr)
        {
            // Callbacks are removed before the disconnect, which would otherwise report the state
            // change to an object being destroyed.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context != nullptr)
        {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    // Waits with the loop locked until `done` holds or the deadline passes; the loop's
    // callbacks signal after every change.
    template <typename Done> bool WaitLocked(std::chrono::steady_clock::time_point deadline, Done done)
    {
        while (!done())
        {
            if (Passed(deadline))
            {
                return false;
            }
            // The library's wait has no time limit: a timer event wakes it in time.
            pa_threaded_mainloop_unlock(loop);
            // Sleeps 2,000,000 ns (2 ms) with the lock released and then tests again, so this is
            // polling and a wait can overrun its deadline by about one pause. The lock must be
            // released here: the loop's thread needs it to run the callbacks that make `done`
            // true.
            struct timespec pause
            {
                0, 2000000
            };
            nanosleep(&pause, nullptr);
            pa_threaded_mainloop_lock(loop);
        }
        return true;
    }

    // Stores nothing, because Connect reads the state from the context itself.
    static void OnContextState(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0);
    }

    // Records why a stream ended. StopRecording removes this callback before it disconnects, so a
    // deliberate stop is not recorded as a failure.
    static void OnStreamState(pa_stream* stream, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        {
            const int error = pa_context_errno(impl->context);
            // The context may hold no error when the stream was simply ended; PA_ERR_KILLED then
            // keeps the value non-zero, since 0 means that the stream is still delivering.
            impl->streamFailure.store(error != 0 ? error : PA_ERR_KILLED);
        }
        pa_threaded_mainloop_signal(impl->loop, 0);
    }

    // Drains everything the server has delivered. Each non-empty peek is paired with a drop, as
    // the next peek would otherwise return the same fragment again.
    static void OnRead(pa_stream* stream, size_t, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0)
        {
            if (pa_stream_peek(stream, &data, &bytes) < 0)
            {
                impl->streamFailure.store(pa_context_errno(impl->context));
                return;
            }
            // Zero bytes means that the buffer is empty, and there is nothing to drop in that
            // case. A hole differs: it has a null pointer but a size above zero.
            if (bytes == 0)
            {
                return;
            }
            // A hole (no data) is dropped like the data after it is handed over.
            if (data != nullptr && impl->handler != nullptr)
            {
                // A full fragment of 7,680 bytes gives 7,680 / 8 = 960 frames. The pointer belongs
                // to the library and ends with the drop below, so the handler has to copy what it
                // keeps.
                impl->handler->OnPulseAudioBlock(static_cast<const float*>(data),
                                                 static_cast<std::uint32_t>(bytes / kBytesPerFrame));
            }
            pa_stream_drop(stream);
        }
    }
};

PulseAudioRecorder::PulseAudioRecorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, because the header only declares it and the unique_ptr
// needs its destructor.
PulseAudioRecorder::~PulseAudioRecorder() = default;

// On each early return the local `impl` is destroyed and releases whatever was created so far;
// `recorder` stays empty unless the context became ready.
int PulseAudioRecorder::Connect(std::unique_ptr<PulseAudioRecorder>& recorder, std::uint32_t timeoutMilliseconds)
{
    recorder.reset();
    auto impl = std::make_unique<Impl>();
    impl->loop = pa_threaded_mainloop_new();
    if (impl->loop == nullptr)
    {
        return PA_ERR_INTERNAL;
    }
    impl->context = pa_context_new(pa_threaded_mainloop_get_api(impl->loop), "Orvex capture");
    if (impl->context == nullptr)
    {
        return PA_ERR_INTERNAL;
    }
    // The raw pointer stays valid when `impl` is later moved into the recorder, as the move does
    // not change the object's address.
    pa_context_set_state_callback(impl->context, &Impl::OnContextState, impl.get());
    if (pa_context_connect(impl->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    {
        return pa_context_errno(impl->context);
    }
    if (pa_threaded_mainloop_start(impl->loop) < 0)
    {
        return PA_ERR_INTERNAL;
    }
    // Up to here the loop's thread was not running and no lock was needed; from now on it shares
    // the context.
    pa_threaded_mainloop_lock(impl->loop);
    const auto deadline = Deadline(timeoutMilliseconds);
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    const bool settled = impl->WaitLocked(deadline,
                                          [&]
                                          {
                                              state = pa_context_get_state(impl->context);
                                              // Stops waiting on success and on failure alike, so
                                              // a refused connection is reported without using up
                                              // the time limit.
                                              return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                                          });
    // Read before unlocking, while the loop's thread cannot change it.
    const int error = pa_context_errno(impl->context);
    pa_threaded_mainloop_unlock(impl->loop);
    if (!settled)
    {
        return kTimedOut;
    }
    if (state != PA_CONTEXT_READY)
    {
        return error != 0 ? error : PA_ERR_CONNECTIONREFUSED;
    }
    recorder.reset(new PulseAudioRecorder(std::move(impl)));
    return 0;
}

namespace
{

// Lives on the caller's stack and is filled by a callback under the loop's lock. It serves both
// the server query and the sink query of FindDefaultSinkMonitor.
struct ServerQuery
{
    pa_threaded_mainloop* loop = nullptr;
    bool done = false;
    std::string text;
};

struct SinkInputQuery
{
    pa_threaded_mainloop* loop = nullptr;
    bool done = false;
    std::uint32_t processId = 0;
    bool found = false;
    std::uint32_t index = 0;
};

} // namespace

// Asks two questions in turn, the default sink's name and then that sink's monitor source, with
// one deadline covering both.
int PulseAudioRecorder::FindDefaultSinkMonitor(std::string& source, std::uint32_t timeoutMilliseconds)
{
    source.clear();
    Impl& impl = *impl_;
    const auto deadline = Deadline(timeoutMilliseconds);
    ServerQuery server;
    server.loop = impl.loop;
    pa_threaded_mainloop_lock(impl.loop);
    pa_operation* operation = pa_context_get_server_info(
        impl.context,
        [](pa_context*, const pa_server_info* info, void* data)
        {
            auto* query = static_cast<ServerQuery*>(data);
            if (info != nullptr && info->default_sink_name != nullptr)
            {
                query->text = info->default_sink_name;
            }
            // Set even when the server gave no information; the empty text then skips the second
            // query and ends in PA_ERR_NOENTITY.
            query->done = true;
            pa_threaded_mainloop_signal(query->loop, 0);
        },
        &server);
    bool answered = operation != nullptr && impl.WaitLocked(deadline, [&] { return server.done; });
    if (operation != nullptr)
    {
        // The callback writes into a local variable, so a request still pending after a timeout
        // must be cancelled before this function returns.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    ServerQuery sink;
    sink.loop = impl.loop;
    operation = nullptr;
    if (answered && !server.text.empty())
    {
        operation = pa_context_get_sink_info_by_name(
            impl.context, server.text.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data)
            {
                auto* query = static_cast<ServerQuery*>(data);
                if (eol == 0 && info != nullptr && info->monitor_source_name != nullptr && query->text.empty())
                {
                    query->text = info->monitor_source_name;
                }
                // A list callback runs once per entry and a last time with a non-zero `eol`, which
                // is negative on an error. Both count as an answer, so an unknown sink ends the
                // wait at once.
                if (eol != 0)
                {
                    query->done = true;
                    pa_threaded_mainloop_signal(query->loop, 0);
                }
            },
            &sink);
        answered = operation != nullptr && impl.WaitLocked(deadline, [&] { return sink.done; });
        if (operation != nullptr)
        {
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
    }
    const int error = pa_context_errno(impl.context);
    pa_threaded_mainloop_unlock(impl.loop);
    if (!answered)
    {
        return operation == nullptr && error != 0 ? error : kTimedOut;
    }
    if (sink.text.empty())
    {
        return PA_ERR_NOENTITY;
    }
    source = sink.text;
    return 0;
}

int PulseAudioRecorder::FindSinkInputOfProcess(std::uint32_t processId, std::uint32_t& sinkInput,
                                               std::uint32_t timeoutMilliseconds)
{
    sinkInput = PA_INVALID_INDEX;
    Impl& impl = *impl_;
    SinkInputQuery query;
    query.loop = impl.loop;
    query.processId = processId;
    pa_threaded_mainloop_lock(impl.loop);
    pa_operation* operation = pa_context_get_sink_input_info_list(
        impl.context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data)
        {
            auto* q = static_cast<SinkInputQuery*>(data);
            if (eol == 0 && info != nullptr && !q->found)
            {
                const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
                char* end = nullptr;
                // The whole text must be a number: "4242" matches process 4242, while "4242x"
                // leaves `end` at the "x" and is rejected.
                if (pid != nullptr && *pid != '\0' && std::strtoul(pid, &end, 10) == q->processId && *end == '\0')
                {
                    q->found = true;
                    q->index = info->index;
                }
            }
            if (eol != 0)
            {
                q->done = true;
                pa_threaded_mainloop_signal(q->loop, 0);
            }
        },
        &query);
    const bool answered =
        operation != nullptr && impl.WaitLocked(Deadline(timeoutMilliseconds), [&] { return query.done; });
    if (operation != nullptr)
    {
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    const int error = pa_context_errno(impl.context);
    pa_threaded_mainloop_unlock(impl.loop);
    if (!answered)
    {
        // A request that could not be issued reports the context's error, one left unanswered
        // gives kTimedOut. The operation is already released here and its pointer is only compared
        // with null.
        return operation == nullptr && error != 0 ? error : kTimedOut;
    }
    if (!query.found)
    {
        return PA_ERR_NOENTITY;
    }
    sinkInput = query.index;
    return 0;
}

int PulseAudioRecorder::StartRecording(const std::string& source, std::uint32_t sinkInput, bool useSinkInput,
                                       IPulseAudioBlockHandler& handler, std::uint32_t timeoutMilliseconds)
{
    Impl& impl = *impl_;
    // Ends an earlier recording first, which keeps the recorder at one stream.
    StopRecording();
    pa_threaded_mainloop_lock(impl.loop);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    impl.stream = pa_stream_new(impl.context, "Orvex capture", &spec, &map);
    if (impl.stream == nullptr)
    {
        const int error = pa_context_errno(impl.context);
        pa_threaded_mainloop_unlock(impl.loop);
        return error != 0 ? error : PA_ERR_INTERNAL;
    }
    impl.handler = &handler;
    impl.streamFailure.store(0);
    pa_stream_set_state_callback(impl.stream, &Impl::OnStreamState, &impl);
    pa_stream_set_read_callback(impl.stream, &Impl::OnRead, &impl);
    if (useSinkInput)
    {
        // Has to be set before the stream is connected to take effect.
        pa_stream_set_monitor_stream(impl.stream, sinkInput);
    }
    pa_buffer_attr attributes;
    // All bits set means "server's default" in each field; only the fragment size is then chosen,
    // 960 x 8 = 7,680 bytes.
    std::memset(&attributes, 0xFF, sizeof attributes);
    attributes.fragsize = kFragmentFrames * kBytesPerFrame;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    int result = 0;
    if (pa_stream_connect_record(impl.stream, source.empty() ? nullptr : source.c_str(), &attributes, flags) < 0)
    {
        result = pa_context_errno(impl.context);
    }
    else
    {
        pa_stream_state_t state = PA_STREAM_UNCONNECTED;
        const bool settled = impl.WaitLocked(Deadline(timeoutMilliseconds),
                                             [&]
                                             {
                                                 state = pa_stream_get_state(impl.stream);
                                                 return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                                             });
        if (!settled)
        {
            result = kTimedOut;
        }
        else if (state != PA_STREAM_READY)
        {
            result = impl.streamFailure.load() != 0 ? impl.streamFailure.load() : PA_ERR_KILLED;
        }
    }
    pa_threaded_mainloop_unlock(impl.loop);
    if (result != 0)
    {
        // Called after the unlock because it takes the lock itself. It leaves no stream behind
        // that could still call the handler.
        StopRecording();
    }
    return result;
}

int PulseAudioRecorder::StreamFailure() const noexcept
{
    return impl_->streamFailure.load();
}

// Taking the lock waits for a running OnRead to finish. It must not be called from the handler,
// since the loop's own thread may not take this lock. `streamFailure` keeps its value until the
// next start.
void PulseAudioRecorder::StopRecording() noexcept
{
    Impl& impl = *impl_;
    pa_threaded_mainloop_lock(impl.loop);
    if (impl.stream != nullptr)
    {
        pa_stream_set_state_callback(impl.stream, nullptr, nullptr);
        pa_stream_set_read_callback(impl.stream, nullptr, nullptr);
        pa_stream_disconnect(impl.stream);
        pa_stream_unref(impl.stream);
        impl.stream = nullptr;
    }
    impl.handler = nullptr;
    pa_threaded_mainloop_unlock(impl.loop);
}

bool IsPulseAudioServerAvailable(std::uint32_t timeoutMilliseconds)
{
    std::unique_ptr<PulseAudioRecorder> recorder;
    // The local recorder is destroyed on return, which closes the trial connection again.
    return PulseAudioRecorder::Connect(recorder, timeoutMilliseconds) == 0;
}

} // namespace Orvex::Platform::Capture
