/*
 * Gives tests a sender of their own to feed NDI receivers with predictable frames. The staged
 * bridge and runtime paths are resolved first, a bridge runtime is built from them, and
 * NdiTestSender creates one sender on it and owns the handle until destruction. Its send methods
 * fill buffers with values that a receiver can recognise from a single byte or sample. A failed
 * setup step marks the test as failed but does not stop it.
 */
#pragma once

#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The NDI payload staged beside the media tests: the bridge over the stand-in runtime,
// whose senders are seen by receivers of the same process only.
namespace Orvex::Tests::Media
{

struct StagedNdiPaths
{
    std::filesystem::path bridge;
    std::filesystem::path runtime;
};

// On failure the paths are returned as the resolver left them. The wide message is narrowed
// character by character, which is enough for ASCII text in the test output.
inline StagedNdiPaths StagedNdi()
{
    StagedNdiPaths paths;
    const Native::Media::MediaResult resolved =
        Native::Media::ResolveLockedNdiBridgeRuntimePaths(PayloadRoot(), paths.bridge, paths.runtime);
    EXPECT_TRUE(resolved.Succeeded()) << std::string(resolved.message.begin(), resolved.message.end());
    return paths;
}

inline Native::Media::NdiBridgeRuntime StagedNdiRuntime()
{
    const StagedNdiPaths paths = StagedNdi();
    return Native::Media::NdiBridgeRuntime(paths.bridge, paths.runtime);
}

// A sender name no other test of the process uses: the stand-in's registry is
// process-wide.
inline std::wstring UniqueNdiName(const std::wstring& stem)
{
    // A static local of an inline function is one object for the whole program, so files that
    // include this header share the counter. fetch_add returns the old value, hence the + 1: "Cam"
    // gives "Cam 1", then "Cam 2".
    static std::atomic<int> counter{0};
    return stem + L" " + std::to_wstring(counter.fetch_add(1) + 1);
}

// Packs the first character into the lowest byte. 'U','Y','V','Y' (0x55, 0x59, 0x56, 0x59) gives
// 0x59565955. The step through unsigned char keeps a negative char from being sign-extended over
// the higher bytes.
constexpr std::uint32_t NdiFourCc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24);
}

// A bridge sender of the staged payload that sends frames whose bytes carry a counter.
class NdiTestSender
{
public:
    // runtime_ is declared first and so is ready before the body creates the sender. Each sender
    // object has a runtime object of its own.
    explicit NdiTestSender(std::wstring name) : runtime_(StagedNdiRuntime()), name_(std::move(name))
    {
        Native::Media::NdiBridgeSenderSettings settings;
        settings.name = name_;
        const Native::Media::MediaResult created = runtime_.CreateSender(settings, handle_);
        EXPECT_TRUE(created.Succeeded());
    }
    // Drains before destroying, so no video frame is still pending when the handle goes away. The
    // body runs before the members are destroyed, so runtime_ is still usable here. The results
    // are dropped on purpose, as a destructor cannot return them.
    ~NdiTestSender()
    {
        static_cast<void>(runtime_.DrainSenderVideo(handle_));
        static_cast<void>(runtime_.DestroySender(handle_));
    }
    // The destructor destroys handle_, so a copy would destroy the same sender twice.
    NdiTestSender(const NdiTestSender&) = delete;
    NdiTestSender& operator=(const NdiTestSender&) = delete;

    const std::wstring& Name() const noexcept { return name_; }
    Native::Media::NdiBridgeRuntime& Runtime() noexcept { return runtime_; }
    Native::Media::NdiBridgeSenderHandle Handle() const noexcept { return handle_; }

    // Every byte of the picture is `counter`'s low byte; sent and drained, so the
    // stand-in has copied it when this returns.
    Native::Media::MediaResult SendVideo(std::int32_t width, std::int32_t height, std::uint32_t fourCc,
                                         std::int32_t stride, std::uint8_t counter, std::int64_t timecode = 0,
                                         std::string metadata = {})
    {
        // Sized by stride, so padding at the end of a row carries the counter as well: a stride of
        // 8 and a height of 2 give 16 equal bytes. The buffer is a member and is refilled by the
        // next call.
        pixels_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), counter);
        Native::Media::NdiBridgeSenderVideoFrame frame;
        frame.width = width;
        frame.height = height;
        frame.fourCc = fourCc;
        // 30000/1001 is about 29.97 frames per second.
        frame.frameRateN = 30000;
        frame.frameRateD = 1001;
        frame.timecode = timecode;
        frame.lineStride = stride;
        frame.dataSize = static_cast<std::int32_t>(pixels_.size());
        frame.data = pixels_.data();
        frame.metadata = std::move(metadata);
        Native::Media::MediaResult sent = runtime_.SendVideoFrame(handle_, frame);
        // Drains only after a successful send, so the caller gets the result of the first step
        // that failed.
        if (sent.Succeeded())
        {
            sent = runtime_.DrainSenderVideo(handle_);
        }
        return sent;
    }

    // Planar float samples; channel c holds the value c + `base`.
    Native::Media::MediaResult SendAudio(std::int32_t channels, std::int32_t samples, std::int32_t sampleRate,
                                         float base = 0.0f, std::int64_t timecode = 0)
    {
        // Channels lie one after another, sample s of channel c at index c * samples + s. Two
        // channels of three samples with base 0 give 0 0 0 1 1 1, where channel 1 begins at index
        // 3.
        std::vector<float> data(static_cast<std::size_t>(channels) * static_cast<std::size_t>(samples));
        for (std::int32_t c = 0; c < channels; ++c)
        {
            for (std::int32_t s = 0; s < samples; ++s)
            {
                data[static_cast<std::size_t>(c) * static_cast<std::size_t>(samples) + static_cast<std::size_t>(s)] =
                    base + static_cast<float>(c);
            }
        }
        Native::Media::NdiBridgeSenderAudioFrame frame;
        frame.sampleRate = sampleRate;
        frame.channels = channels;
        frame.samples = samples;
        frame.timecode = timecode;
        // Stride and size are in bytes, four per float: 480 samples give a stride of 1920, and two
        // channels a dataSize of 3840.
        frame.channelStride = samples * 4;
        frame.dataSize = static_cast<std::int32_t>(data.size() * sizeof(float));
        // Points into the local vector, so the pointer is good only until this method returns.
        frame.data = reinterpret_cast<const std::uint8_t*>(data.data());
        return runtime_.SendAudioFrame(handle_, frame);
    }

private:
    Native::Media::NdiBridgeRuntime runtime_;
    std::wstring name_;
    Native::Media::NdiBridgeSenderHandle handle_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace Orvex::Tests::Media
