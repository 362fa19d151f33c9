/*
 * These tests check what an active NDI input delivers: frame formats and timing, dropped frames,
 * blanks during outages, audio layouts and the path into a running mix graph. The fixture's Start
 * creates the input for its own sender, attaches the sinks and then shows and activates it, and
 * TearDown destroys it. Most tests first wait for a counter-coded video frame, because a single
 * audio block or frame sent before the connection exists could be missed. After that they send
 * known data and compare it with what the recording sinks kept.
 */
#include "runtime/media/ndi/NdiInputSourceSettings.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/media/ffmpeg/FfmpegAudioResampler.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "tests/media/support/NdiInputTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace Orvex::Tests::Media;
using Orvex::Native::Runtime::Providers::SourceProviderSettings;
namespace A = Orvex::Native::Audio;

constexpr std::uint32_t kUyvy = NdiFourCc('U', 'Y', 'V', 'Y');
constexpr std::uint32_t kBgrx = NdiFourCc('B', 'G', 'R', 'X');
constexpr std::uint32_t kBgra = NdiFourCc('B', 'G', 'R', 'A');

// An active NDI input connected to a fresh sender, with recording sinks.
class NdiInputReceive : public testing::Test
{
protected:
    // Returns void because the ASSERT macros need it. Sinks are attached before Activate, which
    // refuses to run without a video sink at the default bandwidth.
    void Start(SourceProviderSettings extra = {}, RecordingNdiVideoSink* video = nullptr)
    {
        SourceProviderSettings settings{NdiText(L"sourceName", sender_.Name())};
        settings.insert(settings.end(), extra.begin(), extra.end());
        input_ = CreateNdiInput(std::move(settings));
        input_->AttachVideoSink(video != nullptr ? *video : video_);
        input_->AttachAudioSink(audio_);
        ASSERT_TRUE(input_->Show().Succeeded());
        ASSERT_TRUE(input_->Activate().Succeeded());
    }

    void TearDown() override
    {
        // A test that has destroyed and reset its input itself is skipped here.
        if (input_)
        {
            EXPECT_TRUE(input_->Destroy().Succeeded());
        }
    }

    // Sends the frame until the sink has seen its counter: the receiver connects
    // asynchronously.
    bool SendUntilSeen(const RecordingNdiVideoSink& sink, std::uint8_t counter, std::int32_t width = 64,
                       std::int32_t height = 32, std::uint32_t fourCc = kUyvy, std::int64_t timecode = 0)
    {
        // UYVY has two bytes per pixel and the BGR formats four, so 64 pixels of UYVY and 32 of
        // BGRX both give a stride of 128.
        const std::int32_t stride = fourCc == kUyvy ? width * 2 : width * 4;
        const auto deadline = std::chrono::steady_clock::now() + kNdiGenerousWait;
        while (std::chrono::steady_clock::now() < deadline)
        {
            EXPECT_TRUE(sender_.SendVideo(width, height, fourCc, stride, counter, timecode).Succeeded());
            // Resends carry the same counter and timecode, so it does not matter which copy
            // arrives. Use a new counter for a new wait.
            if (sink.WaitFor([&](const RecordedVideoFrame& f) { return f.firstByte == counter; },
                             std::chrono::milliseconds(50)))
            {
                return true;
            }
        }
        return false;
    }

    NdiTestSender sender_{UniqueNdiName(L"Input Receive")};
    RecordingNdiVideoSink video_;
    RecordingNdiAudioSink audio_;
    // Declared last so that it is destroyed first, while the sinks and the sender still exist.
    std::unique_ptr<Orvex::Native::Runtime::Providers::ISourceProviderInstance> input_;
};

TEST_F(NdiInputReceive, CounterCodedFramesReachTheVideoSinkDescribedByTheirFormat)
{
    Start({NdiText(L"yuvRange", L"Full")});
    // Each frame is awaited before the next is sent, so a newer format cannot replace an older one
    // on the way to the sink.
    ASSERT_TRUE(SendUntilSeen(video_, 7, 64, 32, kUyvy, 123456));
    ASSERT_TRUE(SendUntilSeen(video_, 8, 32, 16, kBgrx, 123457));
    ASSERT_TRUE(SendUntilSeen(video_, 9, 32, 16, kBgra, 123458));
    // Works on a copy of the recording. The lookup may dereference its result because the three
    // counters were awaited above.
    const std::vector<RecordedVideoFrame> frames = video_.Frames();
    const auto find = [&](int counter)
    { return *std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.firstByte == counter; }); };

    const RecordedVideoFrame uyvy = find(7);
    EXPECT_EQ(uyvy.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_UYVY);
    EXPECT_EQ(uyvy.width, 64u);
    EXPECT_EQ(uyvy.height, 32u);
    EXPECT_EQ(uyvy.rowStride, 128u);
    // 128 bytes a row times 32 rows is 4096 bytes.
    EXPECT_EQ(uyvy.byteCount, 128u * 32u);
    EXPECT_EQ(uyvy.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC709);
    EXPECT_EQ(uyvy.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    EXPECT_EQ(uyvy.presentationFlags, 0x80000000u);
    // "SourceTiming": the sender's timecode, in 100-nanosecond units.
    EXPECT_EQ(uyvy.presentationTime.value, 123456);
    EXPECT_EQ(uyvy.presentationTime.timebaseDenominator, 10'000'000u);
    EXPECT_EQ(uyvy.presentationTime.flags, 0u);
    // 1001 / 30000 of a second, about 33.37 ms for one frame, kept as an exact fraction.
    EXPECT_EQ(uyvy.duration.value, 1001);
    EXPECT_EQ(uyvy.duration.timebaseDenominator, 30000u);

    const RecordedVideoFrame bgrx = find(8);
    EXPECT_EQ(bgrx.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8);
    // Differs from the BGRA flags below in one bit, 0x4.
    EXPECT_EQ(bgrx.presentationFlags, 0x80000004u);
    EXPECT_EQ(bgrx.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    const RecordedVideoFrame bgra = find(9);
    EXPECT_EQ(bgra.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(bgra.presentationFlags, 0x80000000u);
    // Sequence numbers run on.
    EXPECT_LT(uyvy.sequenceNumber, bgra.sequenceNumber);
}

TEST_F(NdiInputReceive, ASlowSinkSeesOnlyTheNewestFrames)
{
    // At 150 ms a frame the sink falls far behind the burst, which is sent without waiting.
    RecordingNdiVideoSink slow(std::chrono::milliseconds(150));
    Start({}, &slow);
    ASSERT_TRUE(SendUntilSeen(slow, 1));
    for (std::uint8_t counter = 10; counter <= 40; ++counter)
    {
        ASSERT_TRUE(sender_.SendVideo(64, 32, kUyvy, 128, counter).Succeeded());
    }
    // The last frame of a burst must arrive: frames may be replaced by newer ones, but the newest
    // is kept.
    ASSERT_TRUE(slow.WaitFor([](const RecordedVideoFrame& f) { return f.firstByte == 40; }));
    std::vector<int> seen;
    for (const RecordedVideoFrame& frame : slow.Frames())
    {
        // Leaves out the connecting frames with counter 1, which may have been sent several times.
        if (frame.firstByte >= 10)
        {
            seen.push_back(frame.firstByte);
        }
    }
    // Counters 10 to 40 are 31 frames, so fewer than 31 shows that some were replaced. The order
    // check shows that none overtook another.
    EXPECT_LT(seen.size(), 31u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// Frames captured while the sink still reads an earlier one are copied into other
// buffers: the planes a sink is handed stay as they were until it returns.
TEST_F(NdiInputReceive, FramesCapturedWhileTheSinkReadsLeaveItsFrameAlone)
{
    // A 20 ms hold lets new frames arrive while the sink is still reading.
    RecordingNdiVideoSink slow(std::chrono::milliseconds(20));
    Start({}, &slow);
    ASSERT_TRUE(SendUntilSeen(slow, 1));
    for (int round = 0; round < 3; ++round)
    {
        for (std::uint8_t counter = 10; counter <= 60; ++counter)
        {
            ASSERT_TRUE(sender_.SendVideo(64, 32, kUyvy, 128, counter).Succeeded());
        }
        // The markers 61, 62 and 63 differ by round, so the wait cannot be met by a frame of an
        // earlier round, as the repeated counters 10 to 60 could.
        ASSERT_TRUE(SendUntilSeen(slow, static_cast<std::uint8_t>(61 + round)));
    }
    const std::vector<RecordedVideoFrame> frames = slow.Frames();
    EXPECT_GT(frames.size(), 3u);
    for (const RecordedVideoFrame& frame : frames)
    {
        // The sink sets this per frame; one frame overwritten during its hold fails the test.
        EXPECT_TRUE(frame.unchangedWhileHeld) << "frame " << frame.firstByte;
    }
}

TEST_F(NdiInputReceive, ClearContentPublishesOneBlankPerOutageAtTheLastSize)
{
    // The 10 ms timeout makes an outage out of any short pause in sending.
    Start({NdiText(L"timeoutBehavior", L"ClearContent"), NdiInt(L"discoveryTimeoutMs", 10),
           NdiText(L"latency", L"Lowest")});
    const auto isBlank = [](const RecordedVideoFrame& f) { return f.presentationFlags == 0x22u; };
    // Nothing has been sent yet, so this blank has no earlier frame to take its size from and uses
    // 1280 by 720.
    ASSERT_TRUE(video_.WaitFor(isBlank));
    const std::vector<RecordedVideoFrame> outage = video_.Frames();
    const RecordedVideoFrame first = *std::find_if(outage.begin(), outage.end(), isBlank);
    EXPECT_EQ(first.width, 1280u);
    EXPECT_EQ(first.height, 720u);
    EXPECT_EQ(first.byteCount, 0u);
    EXPECT_EQ(first.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(first.presentationTime.flags, 8u);

    ASSERT_TRUE(SendUntilSeen(video_, 5, 96, 48));
    // The size of the last real frame carries over: after 96 by 48 the next blank is 96 wide.
    // Waiting for it ensures that the last outage has begun before blanks are counted.
    ASSERT_TRUE(video_.WaitFor([&](const RecordedVideoFrame& f) { return isBlank(f) && f.width == 96; }));
    // Many empty captures later each outage still has exactly one blank.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<RecordedVideoFrame> frames = video_.Frames();
    std::vector<RecordedVideoFrame> blanks;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(blanks), isBlank);
    // Searching backwards and taking base() gives the position just after the last frame with
    // counter 5, which splits the recording into before and after.
    const auto lastOf5 =
        std::find_if(frames.rbegin(), frames.rend(), [](const auto& f) { return f.firstByte == 5; }).base();
    const auto blanksBefore = std::count_if(frames.begin(), lastOf5, isBlank);
    const auto blanksAfter = std::count_if(lastOf5, frames.end(), isBlank);
    // At least one, not exactly one: besides the first blank, pauses between resends can be
    // outages too.
    EXPECT_GE(blanksBefore, 1);
    // The 300 ms of silence is thirty times the timeout, so a blank per timeout would give far
    // more than one.
    EXPECT_EQ(blanksAfter, 1);
    EXPECT_EQ(blanks.back().height, 48u);
}

TEST_F(NdiInputReceive, PlanarAudioOfOneToSixOrEightChannelsReachesTheAudioSink)
{
    Start({NdiText(L"latency", L"High")});
    ASSERT_TRUE(SendUntilSeen(video_, 1));
    // Seven channels are not delivered. Sent first, such a block would turn up as blocks[0] and
    // fail the checks on the eight-channel one.
    ASSERT_TRUE(sender_.SendAudio(7, 480, 48000, 10.0f).Succeeded());
    ASSERT_TRUE(sender_.SendAudio(8, 480, 48000, 20.0f).Succeeded());
    ASSERT_TRUE(sender_.SendAudio(2, 441, 44100, 30.0f).Succeeded());
    ASSERT_TRUE(audio_.WaitForCount(2));
    const std::vector<RecordedAudioBlock> blocks = audio_.Blocks();
    ASSERT_EQ(blocks.size(), 2u);

    const RecordedAudioBlock& eight = blocks[0];
    EXPECT_EQ(eight.format.speakerLayout, 8u);
    EXPECT_EQ(eight.format.channelCount, 8u);
    EXPECT_EQ(eight.format.planeCount, 8u);
    EXPECT_EQ(eight.format.sampleFormat, ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR);
    EXPECT_EQ(eight.frameCount, 480u);
    ASSERT_EQ(eight.firstSamples.size(), 8u);
    EXPECT_FLOAT_EQ(eight.firstSamples[0], 20.0f);
    // Each channel starts one higher than the one before: 20 for channel 0 gives 27 for channel 7,
    // so swapped or repeated planes would show.
    EXPECT_FLOAT_EQ(eight.firstSamples[7], 27.0f);
    // 480 frames of 4-byte floats are 1920 bytes in a plane.
    EXPECT_EQ(eight.planeBytes[7], 1920u);
    // 9600 frames at 48000 Hz are 200 ms. The stereo block has the same latency at its own rate:
    // 44100 * 0.2 = 8820.
    EXPECT_EQ(eight.targetLatencyFrames, 9600u);
    EXPECT_EQ(eight.duration.value, 480);
    EXPECT_EQ(eight.duration.timebaseDenominator, 48000u);

    const RecordedAudioBlock& stereo = blocks[1];
    EXPECT_EQ(stereo.format.sampleRate, 44100u);
    EXPECT_EQ(stereo.format.speakerLayout, 2u);
    EXPECT_EQ(stereo.targetLatencyFrames, 8820u);
    EXPECT_FLOAT_EQ(stereo.firstSamples[1], 31.0f);
    EXPECT_GT(stereo.sequenceNumber, eight.sequenceNumber);
}

TEST_F(NdiInputReceive, AudioIsDiscardedWhenDisabledAndVideoIsUnaffected)
{
    Start({NdiBool(L"audioEnabled", false)});
    ASSERT_TRUE(SendUntilSeen(video_, 1));
    ASSERT_TRUE(sender_.SendAudio(2, 480, 48000).Succeeded());
    // This frame is sent after the audio, so the receiver has had time to meet the block before
    // the sink is checked for being empty.
    ASSERT_TRUE(SendUntilSeen(video_, 2));
    EXPECT_TRUE(audio_.Blocks().empty());
}

TEST_F(NdiInputReceive, AFrameRateOverrideLetsEveryOtherSixtyHertzFrameThrough)
{
    Start({NdiBool(L"overrideFrameRate", true), NdiInt(L"fps", 30)});
    ASSERT_TRUE(SendUntilSeen(video_, 1, 64, 32, kUyvy, 0));
    // Time stamps 60 frames a second apart, after the first one.
    for (int i = 1; i <= 8; ++i)
    {
        ASSERT_TRUE(sender_
                        .SendVideo(64, 32, kUyvy, 128, static_cast<std::uint8_t>(100 + i),
                                   10'000'000 + static_cast<std::int64_t>(i) * 166'667)
                        .Succeeded());
        // One frame at a time, so the mailbox replaces none.
        const std::uint8_t counter = static_cast<std::uint8_t>(100 + i);
        // Odd counters must arrive and can be awaited. Even ones should not, so there is nothing
        // to wait for but a short pause.
        if (i % 2 == 1)
        {
            ASSERT_TRUE(video_.WaitFor([&](const RecordedVideoFrame& f) { return f.firstByte == counter; }));
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Gives a wrongly passed last frame, 108, time to show up before the list is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<int> seen;
    for (const RecordedVideoFrame& frame : video_.Frames())
    {
        if (frame.firstByte > 100)
        {
            seen.push_back(frame.firstByte);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{101, 103, 105, 107}));
}

TEST_F(NdiInputReceive, AudioReachesARunningMixGraphThroughTheRuntimeSink)
{
    // The graph mixes interleaved samples; the staged FFmpeg converts the input's
    // planar blocks, as in the application session.
    A::AudioGraphConfig config;
    // Loaded and placed in the config before the graph starts with it.
    auto resampler = std::make_shared<Orvex::Native::Media::FfmpegAudioResamplerFactory>(ToolsRoot());
    ASSERT_TRUE(resampler->Load().Succeeded());
    config.inputResamplerFactory = resampler;
    A::AudioGraphSession graph;
    graph.Start(config);
    A::AudioInputDescriptor descriptor;
    descriptor.id = L"ndi-source-1";
    descriptor.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
    descriptor.queueDepth = 64;
    graph.RegisterInput(descriptor);
    // Uses the id the input was registered under in the graph.
    Orvex::Native::Runtime::Providers::RuntimeAudioGraphSink sink(&graph, L"ndi-source-1");

    // Start is not used because it would attach the recording audio sink instead of the graph's.
    input_ = CreateNdiInput({NdiText(L"sourceName", sender_.Name()), NdiText(L"syncMode", L"SystemClock")});
    input_->AttachVideoSink(video_);
    input_->AttachAudioSink(sink);
    ASSERT_TRUE(input_->Show().Succeeded());
    ASSERT_TRUE(input_->Activate().Succeeded());
    ASSERT_TRUE(SendUntilSeen(video_, 1));
    const auto deadline = std::chrono::steady_clock::now() + kNdiGenerousWait;
    // Sends 10 ms of audio about every 10 ms until the graph has accepted a block or the time is
    // up.
    while (graph.Snapshot().acceptedBlocks == 0 && std::chrono::steady_clock::now() < deadline)
    {
        ASSERT_TRUE(sender_.SendAudio(2, 480, 48000, 0.25f).Succeeded());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(graph.Snapshot().acceptedBlocks, 0u);
    // The input goes first, so nothing delivers into the sink while it shuts down; the graph the
    // sink points to stops last. The reset also keeps TearDown from touching an input whose sink
    // has left scope.
    EXPECT_TRUE(input_->Destroy().Succeeded());
    input_.reset();
    sink.Shutdown();
    graph.Stop();
}

} // namespace
