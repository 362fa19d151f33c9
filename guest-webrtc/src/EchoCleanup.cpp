#include "guest-webrtc/src/RoomChannel.h"
#include "orvex/guest_webrtc/guest_webrtc.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{

using Orvex::GuestWebRtc::RoomChannel;

float Clean(float value) noexcept
{
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

bool ValidStrength(float strength) noexcept
{
    return std::isfinite(strength) && strength >= 0.0f && strength <= 1.0f;
}

// One echo cleanup: webrtc-audio-processing's echo canceller over 10 ms blocks
// (modes 0 and 2), then the room stage (modes 1 and 2).
struct Cleanup
{
    OrvexEchoCleanupConfig config{};
    std::uint32_t blockFrames = 0;
    std::uint32_t blockPosition = 0;
    std::uint32_t latency = 0;
    std::unique_ptr<webrtc::AudioProcessing> module;
    std::array<std::vector<float>, 2> capture;
    std::array<std::vector<float>, 2> reference;
    std::array<std::vector<float>, 2> output;
    std::array<float*, 2> capturePointers{};
    std::array<float*, 2> referencePointers{};
    std::array<float*, 2> outputPointers{};
    std::array<std::optional<RoomChannel>, 2> room;

    webrtc::StreamConfig Stream() const
    {
        return webrtc::StreamConfig(static_cast<int>(config.sampleRate), config.channels);
    }

    int RunBlock()
    {
        if (module->set_stream_delay_ms(static_cast<int>(config.delayMs)) != 0)
        {
            // A delay the canceller reports as out of its range is still applied.
        }
        const webrtc::StreamConfig stream = Stream();
        int result = module->ProcessReverseStream(referencePointers.data(), stream, stream, referencePointers.data());
        if (result != 0)
        {
            return result;
        }
        return module->ProcessStream(capturePointers.data(), stream, stream, outputPointers.data());
    }

    bool Build()
    {
        blockFrames = config.sampleRate / 100;
        if (config.mode == 0 || config.mode == 2)
        {
            webrtc::Config settings;
            settings.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
            settings.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
            module.reset(webrtc::AudioProcessing::Create(settings));
            if (!module)
            {
                return false;
            }
            if (module->echo_cancellation()->Enable(true) != 0 || module->high_pass_filter()->Enable(false) != 0 ||
                module->noise_suppression()->Enable(false) != 0 || module->gain_control()->Enable(false) != 0)
            {
                return false;
            }
            for (std::uint32_t c = 0; c < config.channels; ++c)
            {
                capture[c].assign(blockFrames, 0.0f);
                reference[c].assign(blockFrames, 0.0f);
                output[c].assign(blockFrames, 0.0f);
                capturePointers[c] = capture[c].data();
                referencePointers[c] = reference[c].data();
                outputPointers[c] = output[c].data();
            }
            if (!Initialize() || !MeasureLatency() || !Initialize())
            {
                return false;
            }
        }
        if (config.mode == 1 || config.mode == 2)
        {
            for (std::uint32_t c = 0; c < config.channels; ++c)
            {
                room[c].emplace(config.sampleRate, config.strength);
            }
        }
        return true;
    }

    bool Initialize()
    {
        const webrtc::StreamConfig stream = Stream();
        webrtc::ProcessingConfig processing = {{stream, stream, stream, stream}};
        if (module->Initialize(processing) != 0)
        {
            return false;
        }
        for (std::uint32_t c = 0; c < config.channels; ++c)
        {
            std::fill(capture[c].begin(), capture[c].end(), 0.0f);
            std::fill(reference[c].begin(), reference[c].end(), 0.0f);
            std::fill(output[c].begin(), output[c].end(), 0.0f);
        }
        return true;
    }

    // Sends one impulse through the canceller and finds where it comes out.
    bool MeasureLatency()
    {
        float peak = 0.0f;
        std::uint32_t peakIndex = 0;
        for (std::uint32_t block = 0; block < 12; ++block)
        {
            for (std::uint32_t c = 0; c < config.channels; ++c)
            {
                std::fill(capture[c].begin(), capture[c].end(), 0.0f);
                std::fill(reference[c].begin(), reference[c].end(), 0.0f);
                if (block == 4)
                {
                    capture[c][0] = 0.5f;
                }
            }
            const webrtc::StreamConfig stream = Stream();
            module->set_stream_delay_ms(0);
            if (module->ProcessReverseStream(referencePointers.data(), stream, stream, referencePointers.data()) != 0 ||
                module->ProcessStream(capturePointers.data(), stream, stream, outputPointers.data()) != 0)
            {
                return false;
            }
            if (block < 4)
            {
                continue;
            }
            for (std::uint32_t i = 0; i < blockFrames; ++i)
            {
                const float magnitude = std::fabs(output[0][i]);
                if (magnitude > peak)
                {
                    peak = magnitude;
                    peakIndex = (block - 4) * blockFrames + i;
                }
            }
        }
        if (peak < 1e-6f || peakIndex >= 4 * blockFrames)
        {
            return false;
        }
        latency = blockFrames + peakIndex;
        return true;
    }
};

bool ValidConfig(const OrvexEchoCleanupConfig& config)
{
    const bool rate = config.sampleRate == 16000 || config.sampleRate == 32000 || config.sampleRate == 44100 ||
                      config.sampleRate == 48000;
    return config.size == sizeof(OrvexEchoCleanupConfig) && rate && (config.channels == 1 || config.channels == 2) &&
           config.mode <= 2 && config.delayMs <= 500 && ValidStrength(config.strength);
}

} // namespace

extern "C" {

int32_t OrvexEchoCleanup_GetVersion(void)
{
    return 1;
}

int32_t OrvexEchoCleanup_Create(const OrvexEchoCleanupConfig* config, void** out, uint32_t* latencyFrames)
{
    if (out == nullptr || latencyFrames == nullptr)
    {
        return 1;
    }
    *out = nullptr;
    *latencyFrames = 0;
    if (config == nullptr || !ValidConfig(*config))
    {
        return 1;
    }
    try
    {
        auto cleanup = std::make_unique<Cleanup>();
        cleanup->config = *config;
        if (!cleanup->Build())
        {
            return 2;
        }
        *latencyFrames = cleanup->latency + (cleanup->room[0] ? static_cast<std::uint32_t>(cleanup->room[0]->FftSize()) : 0);
        *out = cleanup.release();
        return 0;
    }
    catch (...)
    {
        return 2;
    }
}

int32_t OrvexEchoCleanup_Process(void* handle, float* samples, const float* reference, uint32_t frames,
                                 uint32_t delayMs, float strength)
{
    if (delayMs > 500 || handle == nullptr || samples == nullptr || frames == 0 || frames > 9600 ||
        !ValidStrength(strength))
    {
        return 1;
    }
    try
    {
        auto* cleanup = static_cast<Cleanup*>(handle);
        cleanup->config.delayMs = delayMs;
        for (auto& room : cleanup->room)
        {
            if (room)
            {
                room->SetStrength(strength);
            }
        }
        const std::uint32_t channels = cleanup->config.channels;
        for (std::uint32_t frame = 0; frame < frames; ++frame)
        {
            for (std::uint32_t c = 0; c < channels; ++c)
            {
                const std::size_t at = std::size_t{frame} * channels + c;
                float x = Clean(samples[at]);
                if (cleanup->module)
                {
                    cleanup->capture[c][cleanup->blockPosition] = x;
                    cleanup->reference[c][cleanup->blockPosition] = reference != nullptr ? Clean(reference[at]) : 0.0f;
                    x = cleanup->output[c][cleanup->blockPosition];
                }
                if (cleanup->room[c])
                {
                    x = Clean(cleanup->room[c]->Process(x));
                }
                samples[at] = std::isfinite(x) ? x : 0.0f;
            }
            if (cleanup->module && ++cleanup->blockPosition == cleanup->blockFrames)
            {
                cleanup->blockPosition = 0;
                if (cleanup->RunBlock() != 0)
                {
                    return 2;
                }
            }
        }
        return 0;
    }
    catch (...)
    {
        return 2;
    }
}

void OrvexEchoCleanup_Destroy(void* handle)
{
    delete static_cast<Cleanup*>(handle);
}

} // extern "C"
