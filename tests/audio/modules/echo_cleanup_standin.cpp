// A stand-in for the guest WebRTC library's echo cleanup interface: the same four
// entry points and argument checks, and a plain "cleanup" that subtracts the reference
// scaled by the strength (or all of it when the strength is 0), so tests can see
// which reference reached the engine.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace
{

struct Config
{
    std::uint32_t structSize;
    std::uint32_t sampleRate;
    std::uint32_t channels;
    std::uint32_t mode;
    std::uint32_t delayMs;
    float strength;
};

struct Engine
{
    std::uint32_t channels;
};

bool ValidStrength(float strength)
{
    return std::isfinite(strength) && strength >= 0.0f && strength <= 1.0f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t OrvexEchoCleanup_GetVersion()
{
    return 1;
}

extern "C" __attribute__((visibility("default"))) std::int32_t
OrvexEchoCleanup_Create(const Config* config, void** handle, std::uint32_t* latency)
{
    if (handle == nullptr || latency == nullptr)
    {
        return 1;
    }
    *handle = nullptr;
    *latency = 0;
    if (config == nullptr || config->structSize != 24 || (config->channels != 1 && config->channels != 2) ||
        (config->sampleRate != 16000 && config->sampleRate != 32000 && config->sampleRate != 44100 &&
         config->sampleRate != 48000) ||
        config->mode > 2 || config->delayMs > 500 || !ValidStrength(config->strength))
    {
        return 1;
    }
    *handle = new (std::nothrow) Engine{config->channels};
    *latency = config->sampleRate / 100;
    return *handle != nullptr ? 0 : 2;
}

extern "C" __attribute__((visibility("default"))) std::int32_t
OrvexEchoCleanup_Process(void* handle, float* capture, const float* reference, std::uint32_t frames,
                         std::uint32_t delayMs, float strength)
{
    if (delayMs > 500 || handle == nullptr || capture == nullptr || frames < 1 || frames > 9600 ||
        !ValidStrength(strength))
    {
        return 1;
    }
    const Engine& engine = *static_cast<Engine*>(handle);
    const float scale = strength > 0.0f ? strength : 1.0f;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(frames) * engine.channels; ++i)
    {
        const float in = std::clamp(capture[i], -1.0f, 1.0f);
        capture[i] = reference != nullptr ? in - scale * reference[i] : in;
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) void OrvexEchoCleanup_Destroy(void* handle)
{
    delete static_cast<Engine*>(handle);
}
