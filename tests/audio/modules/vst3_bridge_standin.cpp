// A stand-in for the VST3 host bridge's plain-function interface, for the runtime's
// binding: the interface version comes from the build (so a wrong one can be offered),
// every runtime inverts its samples and reports the latency the build names, and the
// process call accepts only channels x block size samples, as the bridge does.

#include <cstdint>
#include <new>
#include <string>

#ifndef STANDIN_ABI_VERSION
#define STANDIN_ABI_VERSION 0x30000u
#endif
#ifndef STANDIN_LATENCY
#define STANDIN_LATENCY (-5)
#endif

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

struct Runtime
{
    std::int64_t samples;
};

int g_liveRuntimes = 0;

bool Empty(const char16_t* text)
{
    return text == nullptr || *text == 0;
}

} // namespace

STANDIN_EXPORT std::uint32_t orvex_vst3_abi_version()
{
    return STANDIN_ABI_VERSION;
}

STANDIN_EXPORT std::int32_t orvex_vst3_initialize(const char16_t*)
{
    return 0;
}

STANDIN_EXPORT std::int32_t orvex_vst3_create_runtime(const char16_t* path, const char16_t* key, std::int32_t rate,
                                                      std::int32_t channels, std::int32_t block, void** handle)
{
    if (Empty(path) || Empty(key) || handle == nullptr || rate <= 0 || channels <= 0 || block <= 0)
    {
        return 1;
    }
    // A path ending in "missing.vst3" is a plug-in that cannot be loaded.
    const std::u16string text(path);
    if (text.size() >= 12 && text.compare(text.size() - 12, 12, u"missing.vst3") == 0)
    {
        return 2;
    }
    *handle = new (std::nothrow) Runtime{static_cast<std::int64_t>(channels) * block};
    ++g_liveRuntimes;
    return 0;
}

STANDIN_EXPORT std::int32_t orvex_vst3_process_runtime(void* handle, float* samples, std::int32_t count)
{
    if (handle == nullptr || samples == nullptr || count != static_cast<Runtime*>(handle)->samples)
    {
        return 1;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        samples[i] = -samples[i];
    }
    return 0;
}

STANDIN_EXPORT std::int32_t orvex_vst3_get_runtime_latency_samples(void* handle, std::int32_t* latency)
{
    if (handle == nullptr || latency == nullptr)
    {
        return 1;
    }
    *latency = STANDIN_LATENCY;
    return 0;
}

STANDIN_EXPORT void orvex_vst3_release_runtime(void* handle)
{
    if (handle != nullptr)
    {
        --g_liveRuntimes;
        delete static_cast<Runtime*>(handle);
    }
}

STANDIN_EXPORT std::int32_t orvex_vst3_show_editor(const char16_t* path, const char16_t* key, void*)
{
    return Empty(path) || Empty(key) ? 1 : 0;
}

STANDIN_EXPORT int standin_live_runtimes()
{
    return g_liveRuntimes;
}
