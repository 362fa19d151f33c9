// A stand-in NDI runtime for tests: the functions the bridge binds, over an in-process
// registry. Sources are announced by tests (NdiStub_AnnounceSource) or by senders and
// appear to finders with the URL "stub://<name>"; a receiver connected by name or URL
// captures what tests queue for that source (NdiStub_Queue*). Variants built from this
// file leave out the metadata free call (ORVEX_NDI_STUB_WITHOUT_FREE_METADATA), the
// sender and tally calls (ORVEX_NDI_STUB_WITHOUT_SENDERS), the version text
// (ORVEX_NDI_STUB_WITHOUT_VERSION), or answer false to initialize
// (ORVEX_NDI_STUB_INITIALIZE_FAILS).

#include "ndi-bridge/NdiRuntimeDeclarations.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#define NDI_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::atomic<int> g_initializeCalls{0};
std::atomic<int> g_destroyCalls{0};

// A queued frame: its kind, and for video, audio and metadata the record with the data
// copied into storage of the frame's own.
struct Frame
{
    NDIlib_frame_type_e type = NDIlib_frame_type_none;
    NDIlib_video_frame_v2_t video{};
    NDIlib_audio_frame_v3_t audio{};
    std::string metadata;
    bool withData = true;
    std::vector<std::uint8_t> bytes;
};

struct Receiver
{
    std::string name;
    std::string url;
    std::deque<Frame> queue;
    std::condition_variable arrived;
    std::int64_t captured[3] = {0, 0, 0};
};

struct Finder
{
    std::vector<std::string> texts;
    std::vector<NDIlib_source_t> list;
};

std::mutex g_mutex;
std::vector<std::string> g_sources;
std::set<Receiver*> g_receivers;
// Data of frames handed out and not yet freed, by data pointer.
std::vector<std::unique_ptr<std::vector<std::uint8_t>>> g_handedOut;
int g_outstanding = 0;

std::string UrlOf(const std::string& name)
{
    return "stub://" + name;
}

bool ConnectedTo(const Receiver& receiver, const std::string& source)
{
    return receiver.name == source || receiver.url == UrlOf(source);
}

// Every connected receiver gets a copy; the last one takes the frame itself, so the
// usual single receiver costs no second copy of the picture.
void Deliver(const std::string& source, Frame frame)
{
    std::lock_guard lock(g_mutex);
    Receiver* last = nullptr;
    for (Receiver* receiver : g_receivers)
    {
        if (!ConnectedTo(*receiver, source))
        {
            continue;
        }
        if (last != nullptr)
        {
            last->queue.push_back(frame);
            last->arrived.notify_all();
        }
        last = receiver;
    }
    if (last != nullptr)
    {
        last->queue.push_back(std::move(frame));
        last->arrived.notify_all();
    }
}

std::uint8_t* HandOut(std::vector<std::uint8_t> bytes)
{
    g_handedOut.push_back(std::make_unique<std::vector<std::uint8_t>>(std::move(bytes)));
    ++g_outstanding;
    return g_handedOut.back()->data();
}

// A frame without data counts as handed out as well, until it is freed.
void TakeBack(const void* data)
{
    std::lock_guard lock(g_mutex);
    if (data == nullptr)
    {
        --g_outstanding;
        return;
    }
    const auto found =
        std::find_if(g_handedOut.begin(), g_handedOut.end(), [&](const auto& bytes) { return bytes->data() == data; });
    if (found != g_handedOut.end())
    {
        g_handedOut.erase(found);
        --g_outstanding;
    }
}

} // namespace

// What tests read of the stand-in: its call counts and the frames still handed out.
NDI_STUB_EXPORT int NdiStub_InitializeCalls()
{
    return g_initializeCalls.load();
}

NDI_STUB_EXPORT int NdiStub_DestroyCalls()
{
    return g_destroyCalls.load();
}

NDI_STUB_EXPORT int NdiStub_OutstandingFrames()
{
    std::lock_guard lock(g_mutex);
    return g_outstanding;
}

NDI_STUB_EXPORT void NdiStub_AnnounceSource(const char* name)
{
    std::lock_guard lock(g_mutex);
    g_sources.push_back(name);
}

// A video frame for every receiver of the source; the picture (height rows of the
// absolute stride) is copied now. A null data pointer queues a frame without data.
NDI_STUB_EXPORT void NdiStub_QueueVideo(const char* source, const NDIlib_video_frame_v2_t* video)
{
    Frame frame;
    frame.type = NDIlib_frame_type_video;
    frame.video = *video;
    frame.withData = video->p_data != nullptr;
    if (frame.withData)
    {
        const std::size_t size =
            static_cast<std::size_t>(std::abs(video->line_stride_in_bytes)) * static_cast<std::size_t>(video->yres);
        frame.bytes.assign(video->p_data, video->p_data + size);
    }
    if (video->p_metadata != nullptr)
    {
        frame.metadata = video->p_metadata;
    }
    Deliver(source, std::move(frame));
}

NDI_STUB_EXPORT void NdiStub_QueueAudio(const char* source, const NDIlib_audio_frame_v3_t* audio)
{
    Frame frame;
    frame.type = NDIlib_frame_type_audio;
    frame.audio = *audio;
    frame.withData = audio->p_data != nullptr;
    if (frame.withData)
    {
        // Planar float; no stride means channels packed one after the other.
        const int stride = audio->channel_stride_in_bytes > 0 ? audio->channel_stride_in_bytes : audio->no_samples * 4;
        const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(audio->no_channels);
        frame.bytes.assign(audio->p_data, audio->p_data + size);
    }
    Deliver(source, std::move(frame));
}

NDI_STUB_EXPORT void NdiStub_QueueMetadata(const char* source, const char* text)
{
    Frame frame;
    frame.type = NDIlib_frame_type_metadata;
    frame.withData = text != nullptr;
    if (text != nullptr)
    {
        frame.metadata = text;
    }
    Deliver(source, std::move(frame));
}

// A frame of another kind: 0 none, 4 error, 100, 101, or any value.
NDI_STUB_EXPORT void NdiStub_QueueKind(const char* source, int type)
{
    Frame frame;
    frame.type = type;
    Deliver(source, std::move(frame));
}

NDI_STUB_EXPORT bool NDIlib_initialize()
{
    ++g_initializeCalls;
#ifdef ORVEX_NDI_STUB_INITIALIZE_FAILS
    return false;
#else
    return true;
#endif
}

NDI_STUB_EXPORT void NDIlib_destroy()
{
    ++g_destroyCalls;
}

#ifndef ORVEX_NDI_STUB_WITHOUT_VERSION
NDI_STUB_EXPORT const char* NDIlib_version()
{
    return "NDI stand-in 6.0 \xc3\xa9";
}
#endif

NDI_STUB_EXPORT NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t*)
{
    return new Finder;
}

NDI_STUB_EXPORT void NDIlib_find_destroy(NDIlib_find_instance_t instance)
{
    delete static_cast<Finder*>(instance);
}

NDI_STUB_EXPORT bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t, std::uint32_t)
{
    return false;
}

// No list at all while nothing is announced.
NDI_STUB_EXPORT const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t instance,
                                                                       std::uint32_t* count)
{
    Finder& finder = *static_cast<Finder*>(instance);
    std::lock_guard lock(g_mutex);
    *count = 0;
    if (g_sources.empty())
    {
        return nullptr;
    }
    finder.texts.clear();
    for (const std::string& name : g_sources)
    {
        finder.texts.push_back(name);
        finder.texts.push_back(UrlOf(name));
    }
    finder.list.clear();
    for (std::size_t index = 0; index < finder.texts.size(); index += 2)
    {
        finder.list.push_back(NDIlib_source_t{finder.texts[index].c_str(), finder.texts[index + 1].c_str()});
    }
    *count = static_cast<std::uint32_t>(finder.list.size());
    return finder.list.data();
}

NDI_STUB_EXPORT NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t* settings)
{
    auto* receiver = new Receiver;
    receiver->name =
        settings->source_to_connect_to.p_ndi_name == nullptr ? "" : settings->source_to_connect_to.p_ndi_name;
    receiver->url =
        settings->source_to_connect_to.p_url_address == nullptr ? "" : settings->source_to_connect_to.p_url_address;
    std::lock_guard lock(g_mutex);
    g_receivers.insert(receiver);
    return receiver;
}

NDI_STUB_EXPORT void NDIlib_recv_destroy(NDIlib_recv_instance_t instance)
{
    std::lock_guard lock(g_mutex);
    g_receivers.erase(static_cast<Receiver*>(instance));
    delete static_cast<Receiver*>(instance);
}

NDI_STUB_EXPORT NDIlib_frame_type_e NDIlib_recv_capture_v3(NDIlib_recv_instance_t instance,
                                                           NDIlib_video_frame_v2_t* video,
                                                           NDIlib_audio_frame_v3_t* audio,
                                                           NDIlib_metadata_frame_t* metadata, std::uint32_t timeoutMs)
{
    Receiver& receiver = *static_cast<Receiver*>(instance);
    std::unique_lock lock(g_mutex);
    if (!receiver.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !receiver.queue.empty(); }))
    {
        return NDIlib_frame_type_none;
    }
    Frame frame = std::move(receiver.queue.front());
    receiver.queue.pop_front();
    switch (frame.type)
    {
    case NDIlib_frame_type_video:
    {
        ++receiver.captured[0];
        *video = frame.video;
        if (!frame.withData)
        {
            video->p_data = nullptr;
            video->p_metadata = nullptr;
            ++g_outstanding;
            return frame.type;
        }
        // The metadata travels behind the picture in the same storage.
        const std::size_t pictureSize = frame.bytes.size();
        if (!frame.metadata.empty())
        {
            frame.bytes.insert(frame.bytes.end(), frame.metadata.begin(), frame.metadata.end());
            frame.bytes.push_back(0);
        }
        std::uint8_t* data = HandOut(std::move(frame.bytes));
        video->p_data = data;
        video->p_metadata = frame.metadata.empty() ? nullptr : reinterpret_cast<const char*>(data + pictureSize);
        return frame.type;
    }
    case NDIlib_frame_type_audio:
        ++receiver.captured[1];
        *audio = frame.audio;
        audio->p_metadata = nullptr;
        audio->p_data = frame.withData ? HandOut(std::move(frame.bytes)) : nullptr;
        g_outstanding += frame.withData ? 0 : 1;
        return frame.type;
    case NDIlib_frame_type_metadata:
    {
        ++receiver.captured[2];
        if (!frame.withData)
        {
            *metadata = NDIlib_metadata_frame_t{};
            ++g_outstanding;
            return frame.type;
        }
        std::vector<std::uint8_t> bytes(frame.metadata.begin(), frame.metadata.end());
        bytes.push_back(0);
        metadata->length = static_cast<int>(bytes.size());
        metadata->p_data = reinterpret_cast<char*>(HandOut(std::move(bytes)));
        return frame.type;
    }
    default:
        return frame.type;
    }
}

NDI_STUB_EXPORT void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t* video)
{
    TakeBack(video->p_data);
}

NDI_STUB_EXPORT void NDIlib_recv_free_audio_v3(NDIlib_recv_instance_t, const NDIlib_audio_frame_v3_t* audio)
{
    TakeBack(audio->p_data);
}

#ifndef ORVEX_NDI_STUB_WITHOUT_FREE_METADATA
NDI_STUB_EXPORT void NDIlib_recv_free_metadata(NDIlib_recv_instance_t, const NDIlib_metadata_frame_t* metadata)
{
    TakeBack(metadata->p_data);
}
#endif

NDI_STUB_EXPORT void NDIlib_recv_get_performance(NDIlib_recv_instance_t instance, NDIlib_recv_performance_t* total,
                                                 NDIlib_recv_performance_t* dropped)
{
    const Receiver& receiver = *static_cast<Receiver*>(instance);
    std::lock_guard lock(g_mutex);
    *total = NDIlib_recv_performance_t{receiver.captured[0], receiver.captured[1], receiver.captured[2]};
    *dropped = NDIlib_recv_performance_t{};
}

NDI_STUB_EXPORT void NDIlib_recv_get_queue(NDIlib_recv_instance_t instance, NDIlib_recv_queue_t* queue)
{
    const Receiver& receiver = *static_cast<Receiver*>(instance);
    std::lock_guard lock(g_mutex);
    *queue = NDIlib_recv_queue_t{};
    for (const Frame& frame : receiver.queue)
    {
        queue->video_frames += frame.type == NDIlib_frame_type_video;
        queue->audio_frames += frame.type == NDIlib_frame_type_audio;
        queue->metadata_frames += frame.type == NDIlib_frame_type_metadata;
    }
}

// One connection while the receiver's source is announced.
NDI_STUB_EXPORT int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t instance)
{
    const Receiver& receiver = *static_cast<Receiver*>(instance);
    std::lock_guard lock(g_mutex);
    for (const std::string& source : g_sources)
    {
        if (ConnectedTo(receiver, source))
        {
            return 1;
        }
    }
    return 0;
}

#ifndef ORVEX_NDI_STUB_WITHOUT_SENDERS
NDI_STUB_EXPORT bool NDIlib_recv_set_tally(NDIlib_recv_instance_t instance, const NDIlib_tally_t*)
{
    return NDIlib_recv_get_no_connections(instance) > 0;
}

struct Sender
{
    std::string name;
};

// A sender is a source under its own name for as long as it lives.
NDI_STUB_EXPORT NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t* settings)
{
    if (settings == nullptr || settings->p_ndi_name == nullptr)
    {
        return nullptr;
    }
    auto* sender = new Sender{settings->p_ndi_name};
    std::lock_guard lock(g_mutex);
    g_sources.push_back(sender->name);
    return sender;
}

NDI_STUB_EXPORT void NDIlib_send_destroy(NDIlib_send_instance_t instance)
{
    auto* sender = static_cast<Sender*>(instance);
    {
        std::lock_guard lock(g_mutex);
        const auto found = std::find(g_sources.begin(), g_sources.end(), sender->name);
        if (found != g_sources.end())
        {
            g_sources.erase(found);
        }
    }
    delete sender;
}

// The picture is copied at once, so a flush (no frame) has nothing to wait for.
NDI_STUB_EXPORT void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t instance,
                                                     const NDIlib_video_frame_v2_t* video)
{
    if (video != nullptr)
    {
        NdiStub_QueueVideo(static_cast<Sender*>(instance)->name.c_str(), video);
    }
}

NDI_STUB_EXPORT void NDIlib_send_send_audio_v3(NDIlib_send_instance_t instance, const NDIlib_audio_frame_v3_t* audio)
{
    NdiStub_QueueAudio(static_cast<Sender*>(instance)->name.c_str(), audio);
}

NDI_STUB_EXPORT void NDIlib_send_send_metadata(NDIlib_send_instance_t instance, const NDIlib_metadata_frame_t* metadata)
{
    NdiStub_QueueMetadata(static_cast<Sender*>(instance)->name.c_str(), metadata->p_data);
}

NDI_STUB_EXPORT int NDIlib_send_get_no_connections(NDIlib_send_instance_t instance, std::uint32_t)
{
    const std::string& name = static_cast<Sender*>(instance)->name;
    std::lock_guard lock(g_mutex);
    int connections = 0;
    for (const Receiver* receiver : g_receivers)
    {
        connections += ConnectedTo(*receiver, name) ? 1 : 0;
    }
    return connections;
}
#endif
