// The NDI source a dedicated-output audio filter publishes: the ring the audio thread
// fills (sized once, refusing other shapes and a ninth block in flight, storing planar),
// and the sender over the staged bridge and stand-in runtime, watched by a receiver of
// this process.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/audio/AudioException.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/session/DedicatedNdiAudioOutput.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Runtime::DedicatedNdiAudioRing;

// Interleaved keeps the channels of one frame side by side, planar keeps each channel whole, one
// after the other. The value goes into format.sampleFormat, and it must match how the passed
// samples are really laid out.
constexpr std::uint32_t kInterleaved = 1;
constexpr std::uint32_t kPlanar = 2;

// Builds only the header. The samples travel beside it as a separate span, so a test can make the
// two disagree on purpose. The defaults fit the 48 kHz stereo rings below, and a case overrides
// just the part it wants to spoil.
OrvexRuntimeAudioBlockView Block(std::uint64_t frames, std::uint32_t channels = 2, std::uint32_t rate = 48000,
                                 std::uint32_t sampleFormat = kInterleaved, std::int64_t time = 0)
{
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof block;
    block.format.size = sizeof block.format;
    block.format.sampleFormat = sampleFormat;
    block.format.sampleRate = rate;
    block.format.channelCount = channels;
    block.frameCount = frames;
    // The timebase stays 1/48000 second whatever rate is asked for, so a time of 480 means 10 ms
    // even in the 44.1 kHz header.
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, time, 1, 48000, 0, 0};
    return block;
}

// Interleaved samples whose value names the frame and the channel: frame f, channel c
// holds f + c / 10.
std::vector<float> Numbered(std::uint64_t frames, std::uint32_t channels)
{
    std::vector<float> samples(frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            // With two channels, frame 7 of channel 1 lands at index 15 and holds 7.1, the value
            // the receiver test looks for at the end.
            samples[f * channels + c] = static_cast<float>(f) + static_cast<float>(c) / 10.0f;
        }
    }
    return samples;
}

// All refusals come before the first accepted block, so an empty ring afterwards shows that a
// refused block leaves nothing queued.
TEST(DedicatedNdiAudioRing, EightSlotsOfTheMaximumBlockAreSizedOnceAndOtherShapesAreRefused)
{
    DedicatedNdiAudioRing ring(48000, 2, 1024);
    // One frame more than the ring's limit, so the 1025 frame case has all its samples and can
    // fail only for its length.
    const std::vector<float> samples = Numbered(1025, 2);
    // Each row breaks a single rule and keeps the others. In the last one 512 stereo frames need
    // 1024 samples and the span offers 1023.
    const struct
    {
        OrvexRuntimeAudioBlockView block;
        std::size_t sampleCount;
        const char* what;
    } refused[] = {
        {Block(1025), samples.size(), "1025 frames"},
        {Block(0), samples.size(), "no frames"},
        {Block(512, 1), samples.size(), "mono"},
        {Block(512, 2, 44100), samples.size(), "44.1 kHz"},
        {Block(512), 1023, "fewer samples than the block names"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(ring.Push(c.block, std::span<const float>(samples.data(), c.sampleCount))) << c.what;
    }
    EXPECT_EQ(ring.Front(), nullptr);

    // The limit itself is allowed: 1024 frames of two channels take 2048 of the 2050 samples.
    ASSERT_TRUE(ring.Push(Block(1024), std::span<const float>(samples.data(), 2048)));
    const DedicatedNdiAudioRing::Slot* slot = ring.Front();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->frames, 1024u);
    EXPECT_EQ(slot->samples.size(), 2u * 1024u);
    EXPECT_GE(slot->samples.capacity(), 2u * 1024u);
}

// The times are multiples of the block length, so time / 480 gives back the number of the push
// that stored the block.
TEST(DedicatedNdiAudioRing, ANinthBlockInFlightIsDroppedAndAFreedSlotTakesTheNext)
{
    DedicatedNdiAudioRing ring(48000, 2, 1024);
    const std::vector<float> samples = Numbered(480, 2);
    for (std::int64_t i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(ring.Push(Block(480, 2, 48000, kInterleaved, i * 480), samples)) << i;
    }
    // A full ring refuses the new block and does not overwrite an old one; number 8 must therefore
    // be absent from the order read below.
    EXPECT_FALSE(ring.Push(Block(480, 2, 48000, kInterleaved, 8 * 480), samples));
    // Oldest first.
    ASSERT_NE(ring.Front(), nullptr);
    EXPECT_EQ(ring.Front()->presentationTime.value, 0);
    ring.Pop();
    EXPECT_TRUE(ring.Push(Block(480, 2, 48000, kInterleaved, 9 * 480), samples));
    std::vector<std::int64_t> order;
    // Front has to be asked again after each Pop, because the popped slot goes back to the ring
    // for the next Push. A null answer ends the drain.
    for (const DedicatedNdiAudioRing::Slot* slot = ring.Front(); slot != nullptr; slot = ring.Front())
    {
        order.push_back(slot->presentationTime.value / 480);
        ring.Pop();
    }
    // 0 was popped by hand, 8 was refused, and 9 took the freed slot but still comes out last.
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 9}));
}

TEST(DedicatedNdiAudioRing, InterleavedAndPlanarBlocksOfTheSameSamplesFillTheSamePlanarSlot)
{
    const std::uint64_t frames = 5;
    const std::vector<float> interleaved = Numbered(frames, 2);
    std::vector<float> planar(frames * 2);
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        // The planar twin is built by hand: with 5 frames, frame 2 of the second channel moves
        // from index 5 to index 7.
        planar[f] = interleaved[f * 2];
        planar[frames + f] = interleaved[f * 2 + 1];
    }
    // The ring allows 8 frames and the blocks have 5, so the comparison also fixes where the
    // second channel starts: right after the block's own 5 frames, not after the 8 of the maximum.
    DedicatedNdiAudioRing ring(48000, 2, 8);
    ASSERT_TRUE(ring.Push(Block(frames), interleaved));
    ASSERT_TRUE(ring.Push(Block(frames, 2, 48000, kPlanar), planar));
    // Copied out before Pop, since the slot is no longer the reader's afterwards.
    const std::vector<float> first(ring.Front()->samples.begin(), ring.Front()->samples.begin() + frames * 2);
    ring.Pop();
    const std::vector<float> second(ring.Front()->samples.begin(), ring.Front()->samples.begin() + frames * 2);
    EXPECT_EQ(first, planar);
    EXPECT_EQ(second, planar);
}

// A configuration that is accepted as it stands, apart from the name handed in; the refusal test
// spoils one field at a time.
Audio::AudioFilterDedicatedOutputConfig Config(std::wstring name)
{
    Audio::AudioFilterDedicatedOutputConfig config;
    config.nodeId = L"ndi-node";
    config.ndiName = std::move(name);
    config.ndiGroups = L"studio";
    config.sampleRate = 48000;
    config.channelCount = 2;
    config.maxFramesPerBlock = 1024;
    return config;
}

// The error code separates the two causes: InvalidArgument for a bad configuration, Unavailable
// when the configuration is good but the components cannot be found.
TEST(DedicatedNdiAudioOutput, AnInvalidConfigurationOrMissingComponentsAreRefused)
{
    const std::filesystem::path root = Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
    Runtime::RuntimeAudioFilterDedicatedOutputFactory factory(root);
    Audio::AudioFilterDedicatedOutputConfig unnamed = Config(L"");
    Audio::AudioFilterDedicatedOutputConfig noRate = Config(L"Dedicated refused");
    noRate.sampleRate = 0;
    Audio::AudioFilterDedicatedOutputConfig noFrames = Config(L"Dedicated refused");
    noFrames.maxFramesPerBlock = 0;
    for (const Audio::AudioFilterDedicatedOutputConfig* config : {&unnamed, &noRate, &noFrames})
    {
        try
        {
            factory.CreateDedicatedNdiOutput(*config);
            ADD_FAILURE() << "accepted";
        }
        catch (const Audio::AudioException& failure)
        {
            EXPECT_EQ(failure.Code(), Audio::AudioErrorCode::InvalidArgument);
            EXPECT_STREQ(failure.what(), "Dedicated audio output configuration is invalid.");
        }
    }

    Orvex::Tests::TemporaryFolder empty;
    // The folder holds nothing and the configuration below is valid, so the missing components are
    // the only possible reason to refuse.
    Runtime::RuntimeAudioFilterDedicatedOutputFactory nowhere(empty.Path());
    try
    {
        nowhere.CreateDedicatedNdiOutput(Config(L"Dedicated nowhere"));
        ADD_FAILURE() << "accepted without components";
    }
    catch (const Audio::AudioException& failure)
    {
        EXPECT_EQ(failure.Code(), Audio::AudioErrorCode::Unavailable);
        EXPECT_STREQ(failure.what(), "Dedicated audio output components are unavailable.");
    }
}

// A receiver of this process sees the sender announce itself, then every queued block as
// planar floats with its media time, the last ones sent while the output is released.
TEST(DedicatedNdiAudioOutput, TheSenderAnnouncesItselfAndSendsWhatIsQueuedBeforeItGoes)
{
    const std::filesystem::path root = Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
    std::filesystem::path bridge;
    std::filesystem::path runtime;
    ASSERT_TRUE(Media::ResolveLockedNdiBridgeRuntimePaths(root, bridge, runtime).Succeeded());
    Media::NdiBridgeRuntime watching(bridge, runtime);
    ASSERT_TRUE(watching.Load().Succeeded());
    const std::wstring name = L"Dedicated Audio Watch";
    Media::NdiBridgeReceiverSettings settings;
    settings.sourceName = name;
    Media::NdiBridgeReceiverHandle receiver;
    // The receiver exists before the output is created, so it is already there when the sender
    // announces itself.
    ASSERT_TRUE(watching.CreateReceiver(settings, receiver).Succeeded());

    const std::vector<float> samples = Numbered(480, 2);
    {
        // The inner scope releases the output and the factory before the first capture. Whatever
        // arrives below was sent by the time the release finished.
        Runtime::RuntimeAudioFilterDedicatedOutputFactory factory(root);
        std::shared_ptr<Audio::IAudioFilterDedicatedOutput> output = factory.CreateDedicatedNdiOutput(Config(name));
        ASSERT_NE(output, nullptr);
        for (std::int64_t i = 0; i < 3; ++i)
        {
            // The times 1000, 1001 and 1002 only mark the order; they do not advance by the block
            // length.
            EXPECT_TRUE(output->Submit(Block(480, 2, 48000, kInterleaved, 1000 + i), samples)) << i;
        }
        EXPECT_FALSE(output->Submit(Block(480, 1), samples)) << "a mono block";
    }

    Media::NdiBridgeCaptureResult announced = watching.Capture(receiver, 2000);
    // The captures below tell frames apart by kind: 3 carries the metadata text, 2 carries audio
    // and 0 means nothing arrived.
    ASSERT_EQ(announced.frameKind, 3);
    EXPECT_EQ(std::string(announced.metadataText.c_str()),
              "<orvex_dedicated_audio_output product=\"OrvexStudio\" audio=\"true\" />");
    for (std::int64_t i = 0; i < 3; ++i)
    {
        const Media::NdiBridgeCaptureResult audio = watching.Capture(receiver, 2000);
        ASSERT_EQ(audio.frameKind, 2) << i;
        EXPECT_EQ(audio.audioSampleRate, 48000);
        EXPECT_EQ(audio.audioChannels, 2);
        EXPECT_EQ(audio.audioSamples, 480);
        EXPECT_EQ(audio.audioTimecode, 1000 + i);
        // The stride is one channel's plane in bytes: 480 floats of 4 bytes, 1920 in all.
        EXPECT_EQ(audio.audioChannelStride, 480 * 4);
        ASSERT_EQ(audio.audioData.size(), 480u * 2u * 4u);
        float right = 0.0f;
        // The offset skips the first plane and 7 samples of the second, (480 + 7) * 4 = 1948
        // bytes. The data is raw bytes, so the float is copied out and not read through a cast
        // pointer.
        std::memcpy(&right, audio.audioData.data() + (480 + 7) * 4, sizeof right);
        EXPECT_FLOAT_EQ(right, 7.1f) << "frame 7 of the second channel";
    }
    // Three blocks and no more: the refused mono block must not have been sent.
    EXPECT_EQ(watching.Capture(receiver, 100).frameKind, 0);
    EXPECT_TRUE(watching.DestroyReceiver(receiver).Succeeded());
}

} // namespace
