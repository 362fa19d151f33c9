// A stand-in NDI runtime for tests: the functions the bridge binds, over an
// in-process state. Variants built from this file leave out the metadata free call
// (ORVEX_NDI_STUB_WITHOUT_FREE_METADATA), the sender and tally calls
// (ORVEX_NDI_STUB_WITHOUT_SENDERS) or answer false to initialize
// (ORVEX_NDI_STUB_INITIALIZE_FAILS).

#include "ndi-bridge/NdiRuntimeDeclarations.h"

#include <atomic>

#define NDI_STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

std::atomic<int> g_initializeCalls{0};
std::atomic<int> g_destroyCalls{0};
std::atomic<int> g_liveInstances{0};

struct Instance
{
    int kind;
};

} // namespace

// How often initialize and destroy ran in this process, for the tests.
NDI_STUB_EXPORT int NdiStub_InitializeCalls()
{
    return g_initializeCalls.load();
}

NDI_STUB_EXPORT int NdiStub_DestroyCalls()
{
    return g_destroyCalls.load();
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
    ++g_liveInstances;
    return new Instance{1};
}

NDI_STUB_EXPORT void NDIlib_find_destroy(NDIlib_find_instance_t instance)
{
    if (instance != nullptr)
    {
        --g_liveInstances;
        delete static_cast<Instance*>(instance);
    }
}

NDI_STUB_EXPORT bool NDIlib_find_wait_for_sources(NDIlib_find_instance_t, std::uint32_t)
{
    return false;
}

NDI_STUB_EXPORT const NDIlib_source_t* NDIlib_find_get_current_sources(NDIlib_find_instance_t, std::uint32_t* count)
{
    if (count != nullptr)
    {
        *count = 0;
    }
    return nullptr;
}

NDI_STUB_EXPORT NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t*)
{
    ++g_liveInstances;
    return new Instance{2};
}

NDI_STUB_EXPORT void NDIlib_recv_destroy(NDIlib_recv_instance_t instance)
{
    if (instance != nullptr)
    {
        --g_liveInstances;
        delete static_cast<Instance*>(instance);
    }
}

NDI_STUB_EXPORT NDIlib_frame_type_e NDIlib_recv_capture_v3(NDIlib_recv_instance_t, NDIlib_video_frame_v2_t*,
                                                           NDIlib_audio_frame_v3_t*, NDIlib_metadata_frame_t*,
                                                           std::uint32_t)
{
    return NDIlib_frame_type_none;
}

NDI_STUB_EXPORT void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t, const NDIlib_video_frame_v2_t*) {}

NDI_STUB_EXPORT void NDIlib_recv_free_audio_v3(NDIlib_recv_instance_t, const NDIlib_audio_frame_v3_t*) {}

#ifndef ORVEX_NDI_STUB_WITHOUT_FREE_METADATA
NDI_STUB_EXPORT void NDIlib_recv_free_metadata(NDIlib_recv_instance_t, const NDIlib_metadata_frame_t*) {}
#endif

NDI_STUB_EXPORT void NDIlib_recv_get_performance(NDIlib_recv_instance_t, NDIlib_recv_performance_t* total,
                                                 NDIlib_recv_performance_t* dropped)
{
    if (total != nullptr)
    {
        *total = {};
    }
    if (dropped != nullptr)
    {
        *dropped = {};
    }
}

NDI_STUB_EXPORT void NDIlib_recv_get_queue(NDIlib_recv_instance_t, NDIlib_recv_queue_t* queue)
{
    if (queue != nullptr)
    {
        *queue = {};
    }
}

NDI_STUB_EXPORT int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t)
{
    return 0;
}

#ifndef ORVEX_NDI_STUB_WITHOUT_SENDERS
NDI_STUB_EXPORT bool NDIlib_recv_set_tally(NDIlib_recv_instance_t, const NDIlib_tally_t*)
{
    return false;
}

NDI_STUB_EXPORT NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t*)
{
    ++g_liveInstances;
    return new Instance{3};
}

NDI_STUB_EXPORT void NDIlib_send_destroy(NDIlib_send_instance_t instance)
{
    if (instance != nullptr)
    {
        --g_liveInstances;
        delete static_cast<Instance*>(instance);
    }
}

NDI_STUB_EXPORT void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t, const NDIlib_video_frame_v2_t*) {}

NDI_STUB_EXPORT void NDIlib_send_send_audio_v3(NDIlib_send_instance_t, const NDIlib_audio_frame_v3_t*) {}

NDI_STUB_EXPORT void NDIlib_send_send_metadata(NDIlib_send_instance_t, const NDIlib_metadata_frame_t*) {}

NDI_STUB_EXPORT int NDIlib_send_get_no_connections(NDIlib_send_instance_t, std::uint32_t)
{
    return 0;
}
#endif
