#pragma once

// The NDI sources that the dedicated-output audio filter publishes: one sender with a
// sending thread of its own per filter instance, fed by the filter chain through a ring
// of eight blocks that the audio thread fills without a lock or an allocation. A slow
// network shows as dropped blocks, never as a stalled mix.

#include "runtime/audio/filters/AudioFilterDedicatedOutput.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace Orvex::Native::Runtime
{

// One producer and one consumer share eight slots of planar float blocks, sized once.
class DedicatedNdiAudioRing
{
public:
    static constexpr std::uint32_t kSlots = 8;

    struct Slot
    {
        // All frames of channel 0, then of channel 1, ...
        std::vector<float> samples;
        OrvexRuntimeMediaTime presentationTime{};
        std::uint32_t frames = 0;
    };

    DedicatedNdiAudioRing(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t maxFrames);

    // Producer: copies a block of this ring's rate and channel count, of 1..max frames,
    // into the next free slot; false (nothing queued) for another shape, too few samples
    // or no free slot.
    bool Push(const OrvexRuntimeAudioBlockView& block, std::span<const float> samples) noexcept;

    // Consumer: the oldest queued slot, or null; Pop releases it to the producer.
    const Slot* Front() const noexcept;
    void Pop() noexcept;

    std::uint32_t Channels() const noexcept { return channels_; }
    std::uint32_t SampleRate() const noexcept { return sampleRate_; }

private:
    std::uint32_t sampleRate_;
    std::uint32_t channels_;
    std::uint32_t maxFrames_;
    Slot slots_[kSlots];
    std::atomic<std::uint64_t> readCount_{0};
    std::atomic<std::uint64_t> writeCount_{0};
};

class DedicatedNdiAudioOutputSink final : public Audio::IAudioFilterDedicatedOutput
{
public:
    // Loads its own NDI binding from `payloadRoot`, creates the sender, announces it with
    // the product metadata and starts sending; throws AudioException when any of it fails.
    DedicatedNdiAudioOutputSink(const std::filesystem::path& payloadRoot,
                                const Audio::AudioFilterDedicatedOutputConfig& config);
    // Sends what is still queued (unless a send fails), then destroys the sender and
    // unloads the binding.
    ~DedicatedNdiAudioOutputSink() override;
    DedicatedNdiAudioOutputSink(const DedicatedNdiAudioOutputSink&) = delete;
    DedicatedNdiAudioOutputSink& operator=(const DedicatedNdiAudioOutputSink&) = delete;

    // Audio thread: false when the block was not queued (another shape, the ring full, the
    // output stopping or failed); the chain's audio is never changed.
    bool Submit(const OrvexRuntimeAudioBlockView& block, std::span<const float> samples) override;

    bool Failed() const noexcept { return failed_.load(std::memory_order_acquire); }

private:
    void Send();
    void Release() noexcept;

    Media::NdiBridgeRuntime ndi_;
    Media::NdiBridgeSenderHandle sender_;
    DedicatedNdiAudioRing ring_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

class RuntimeAudioFilterDedicatedOutputFactory final : public Audio::IAudioFilterDedicatedOutputFactory
{
public:
    explicit RuntimeAudioFilterDedicatedOutputFactory(std::filesystem::path payloadRoot);

    std::shared_ptr<Audio::IAudioFilterDedicatedOutput>
    CreateDedicatedNdiOutput(const Audio::AudioFilterDedicatedOutputConfig& config) override;

private:
    std::filesystem::path payloadRoot_;
};

} // namespace Orvex::Native::Runtime
