/*
 * Moves audio from the filter chain to an NDI sender across two threads. Submit copies a block
 * into the ring and signals the sending thread, whose loop in Send takes the oldest slot,
 * describes it as a planar frame, sends it and only then frees the slot. The two ring counters
 * carry the handover, while the mutex serves just the sender's wait and the stop signal. A failed
 * send ends the loop for good and makes Submit refuse further blocks. Teardown must stop and join
 * the thread before the sender and the binding go away.
 */
#include "runtime/session/DedicatedNdiAudioOutput.h"

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// What the sender announces itself with, so receivers can tell the studio's dedicated
// audio outputs apart.
constexpr const char* kIdentifyingMetadata = "<orvex_dedicated_audio_output product=\"OrvexStudio\" audio=\"true\" />";

// Submit wakes the sender without the mutex, so a wake-up can slip between the
// sender's check and its wait; a bounded wait picks such a block up at once after.
constexpr std::chrono::milliseconds kSenderWait{10};

[[noreturn]] void NotStarted(Audio::AudioErrorCode code)
{
    throw Audio::AudioException("Dedicated audio output could not be started.", code);
}

} // namespace

DedicatedNdiAudioRing::DedicatedNdiAudioRing(std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t maxFrames)
    : sampleRate_(sampleRate), channels_(channels), maxFrames_(maxFrames)
{
    // The sink builds its ring before it checks the configuration, so zero sizes can arrive here
    // and simply give empty slots.
    for (Slot& slot : slots_)
    {
        slot.samples.assign(static_cast<std::size_t>(channels) * maxFrames, 0.0f);
    }
}

bool DedicatedNdiAudioRing::Push(const OrvexRuntimeAudioBlockView& block, std::span<const float> samples) noexcept
{
    // Held in 64 bits so that the products with the channel count below are not computed in 32
    // bits.
    const std::uint64_t frames = block.frameCount;
    if (block.format.sampleRate != sampleRate_ || block.format.channelCount != channels_ || frames == 0 ||
        frames > maxFrames_ || samples.size() < frames * channels_)
    {
        return false;
    }
    const std::uint64_t write = writeCount_.load(std::memory_order_relaxed);
    // Both counters only grow, so their difference is the number of queued blocks: 11 written and
    // 3 read gives 8, which is full. The acquire pairs with the release in Pop, so a slot is
    // reused only after the consumer has finished with it.
    if (write - readCount_.load(std::memory_order_acquire) >= kSlots)
    {
        return false;
    }
    Slot& slot = slots_[write % kSlots];
    slot.frames = static_cast<std::uint32_t>(frames);
    slot.presentationTime = block.presentationTime;
    float* out = slot.samples.data();
    if (Audio::IsPlanarAudioFormat(block.format.sampleFormat))
    {
        // Channels must already be packed at this block's frame count; samples beyond that are
        // ignored.
        std::copy_n(samples.data(), frames * channels_, out);
    }
    else
    {
        for (std::uint32_t c = 0; c < channels_; ++c)
        {
            for (std::uint64_t f = 0; f < frames; ++f)
            {
                // With 2 channels and 3 frames, channel 1 of frame 0 moves from index 1 to index
                // 3. Channels are spaced by the block's own frame count, not the maximum, and
                // Send's stride relies on that.
                out[c * frames + f] = samples[f * channels_ + c];
            }
        }
    }
    // Publishes the slot: the release makes its contents visible to the consumer that reads the
    // new count, so it must follow every write to the slot.
    writeCount_.store(write + 1, std::memory_order_release);
    return true;
}

const DedicatedNdiAudioRing::Slot* DedicatedNdiAudioRing::Front() const noexcept
{
    const std::uint64_t read = readCount_.load(std::memory_order_relaxed);
    if (read == writeCount_.load(std::memory_order_acquire))
    {
        return nullptr;
    }
    return &slots_[read % kSlots];
}

// Call only after Front returned a slot. Otherwise the read count overtakes the write count, the
// unsigned difference in Push becomes huge and blocks are refused as if the ring were full.
void DedicatedNdiAudioRing::Pop() noexcept
{
    readCount_.store(readCount_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

DedicatedNdiAudioOutputSink::DedicatedNdiAudioOutputSink(const std::filesystem::path& payloadRoot,
                                                         const Audio::AudioFilterDedicatedOutputConfig& config)
    : ndi_({}, {}), ring_(config.sampleRate, config.channelCount, config.maxFramesPerBlock)
{
    if (config.ndiName.empty() || config.sampleRate == 0 || config.channelCount == 0 || config.maxFramesPerBlock == 0)
    {
        throw Audio::AudioException("Dedicated audio output configuration is invalid.",
                                    Audio::AudioErrorCode::InvalidArgument);
    }
    std::filesystem::path bridge;
    std::filesystem::path runtime;
    if (Media::ResolveLockedNdiBridgeRuntimePaths(payloadRoot, bridge, runtime).Failed())
    {
        throw Audio::AudioException("Dedicated audio output components are unavailable.",
                                    Audio::AudioErrorCode::Unavailable);
    }
    ndi_ = Media::NdiBridgeRuntime(bridge, runtime);
    if (ndi_.Load().Failed())
    {
        throw Audio::AudioException("Dedicated audio output components are unavailable.",
                                    Audio::AudioErrorCode::Unavailable);
    }
    Media::NdiBridgeSenderSettings settings;
    settings.name = config.ndiName;
    settings.groups = config.ndiGroups;
    if (ndi_.CreateSender(settings, sender_).Failed())
    {
        // A constructor that throws never reaches its destructor, so the cleanup has to happen
        // here.
        Release();
        NotStarted(Audio::AudioErrorCode::Unavailable);
    }
    Media::NdiBridgeSenderMetadataFrame identity;
    identity.timecode = 0;
    identity.text = kIdentifyingMetadata;
    if (ndi_.SendMetadataFrame(sender_, identity).Failed())
    {
        Release();
        NotStarted(Audio::AudioErrorCode::Unavailable);
    }
    try
    {
        // Started last, because Send uses the sender and the ring as soon as it runs.
        thread_ = std::thread([this] { Send(); });
    }
    catch (const std::system_error&)
    {
        Release();
        NotStarted(Audio::AudioErrorCode::InternalFailure);
    }
}

DedicatedNdiAudioOutputSink::~DedicatedNdiAudioOutputSink()
{
    {
        // Setting the flag under the mutex keeps it from changing between the sender's predicate
        // check and its wait, so the stop signal is not lost.
        std::lock_guard lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    if (thread_.joinable())
    {
        thread_.join();
    }
    Release();
}

void DedicatedNdiAudioOutputSink::Release() noexcept
{
    if (sender_)
    {
        // The sender belongs to the binding, so it is destroyed before the unload.
        static_cast<void>(ndi_.DestroySender(sender_));
    }
    ndi_.Unload();
}

bool DedicatedNdiAudioOutputSink::Submit(const OrvexRuntimeAudioBlockView& block, std::span<const float> samples)
{
    if (failed_.load(std::memory_order_acquire) || stopping_.load(std::memory_order_acquire) ||
        !ring_.Push(block, samples))
    {
        return false;
    }
    wake_.notify_one();
    return true;
}

void DedicatedNdiAudioOutputSink::Send()
{
    const std::uint32_t channels = ring_.Channels();
    for (;;)
    {
        const DedicatedNdiAudioRing::Slot* slot = ring_.Front();
        if (slot == nullptr)
        {
            // Stopping is looked at only when the ring appears empty, which lets queued blocks go
            // out first.
            if (stopping_.load(std::memory_order_acquire))
            {
                return;
            }
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kSenderWait,
                           [&] { return stopping_.load(std::memory_order_acquire) || ring_.Front() != nullptr; });
            continue;
        }
        Media::NdiBridgeSenderAudioFrame frame;
        frame.sampleRate = static_cast<std::int32_t>(ring_.SampleRate());
        frame.channels = static_cast<std::int32_t>(channels);
        frame.samples = static_cast<std::int32_t>(slot->frames);
        frame.timecode = slot->presentationTime.value;
        frame.timestamp = slot->presentationTime.value;
        // Strides and sizes are in bytes: 480 frames of 2 channels give a stride of 1920 and a
        // data size of 3840.
        frame.channelStride = static_cast<std::int32_t>(slot->frames * sizeof(float));
        frame.dataSize = static_cast<std::int32_t>(slot->frames * channels * sizeof(float));
        frame.data = reinterpret_cast<const std::uint8_t*>(slot->samples.data());
        const bool sent = sender_ && ndi_.SendAudioFrame(sender_, frame).Succeeded();
        // The frame points into the slot's samples, so releasing it before the send call would let
        // Push overwrite them.
        ring_.Pop();
        if (!sent)
        {
            failed_.store(true, std::memory_order_release);
            return;
        }
    }
}

RuntimeAudioFilterDedicatedOutputFactory::RuntimeAudioFilterDedicatedOutputFactory(std::filesystem::path payloadRoot)
    : payloadRoot_(std::move(payloadRoot))
{
}

std::shared_ptr<Audio::IAudioFilterDedicatedOutput> RuntimeAudioFilterDedicatedOutputFactory::CreateDedicatedNdiOutput(
    const Audio::AudioFilterDedicatedOutputConfig& config)
{
    // Each call builds a separate sink, and an exception from its constructor passes on to the
    // caller.
    return std::make_shared<DedicatedNdiAudioOutputSink>(payloadRoot_, config);
}

} // namespace Orvex::Native::Runtime
