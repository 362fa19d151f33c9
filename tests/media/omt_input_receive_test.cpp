/*
 * Runs the OMT input provider against a sender from the staged runtime and inspects what reaches
 * recording sinks. Frames come in by two routes: ordinary ones go through the sender, while
 * crafted ones, with sizes, strides or tags under test, are queued through the stub for the
 * sender's address. An input has to be given a video sink and shown before it can be activated,
 * and it is destroyed before its sender. Reception is asynchronous, so the tests recognise frames
 * by their first byte and wait for them instead of counting on timing.
 */
#include "runtime/media/ndi/OmtInputSourceSettings.h"

#include "tests/media/support/NdiInputTestSupport.h"
#include "tests/media/support/OmtTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Tests::Media;
using namespace Orvex::Native::Media;
using Orvex::Native::Runtime::Providers::ISourceProviderInstance;
using Orvex::Native::Runtime::Providers::SourceProviderHealthState;
using Orvex::Native::Runtime::Providers::SourceProviderSettings;
namespace Lib = Orvex::Native::Media::OmtLibrary;

// Packed 4:2:2 with two bytes per pixel: a row of 64 pixels takes 128 bytes, one of 1920 takes
// 3840.
constexpr std::uint32_t kUyvy = Lib::FourCc('U', 'Y', 'V', 'Y');
constexpr const wchar_t* kGeneric = L"Source status could not be updated.";

// Builds the provider through its factory, as a host would. The factory is a local object, so the
// provider has to remain usable after the factory is gone. Without a published list the state
// changes are simply not inspected.
std::unique_ptr<ISourceProviderInstance> CreateOmtInput(SourceProviderSettings settings,
                                                        std::shared_ptr<PublishedNdiStates> published = nullptr)
{
    // The context comes from the helper shared with the NDI tests, so the provider key and source
    // type have to be replaced by those of OMT before the factory sees it.
    auto context = NdiInputContext(std::move(settings), std::move(published));
    context.source.provider_key = L"OmtInput";
    context.source.source_type_value = 42;
    Sources::Omt::OmtInputSourceProviderFactory factory;
    return factory.CreateProvider(context);
}

// An OMT input of a fresh sender of the staged payload, with recording sinks.
class OmtInputReceive : public testing::Test
{
protected:
    // The sender exists before a test creates its input, so the address in the settings already
    // belongs to something that can be connected to.
    void SetUp() override
    {
        OmtSenderSettings settings;
        settings.name = name_;
        ASSERT_TRUE(runtime_.CreateSender(settings, sender_).Succeeded());
    }
    // Destroys the input first, while its sender is still there. One test has already destroyed
    // its input by then, so Destroy has to succeed a second time as well.
    void TearDown() override
    {
        if (input_)
        {
            EXPECT_TRUE(input_->Destroy().Succeeded());
        }
        EXPECT_TRUE(runtime_.DestroySender(sender_).Succeeded());
    }

    // Puts the sender's address first and appends what the test adds. Without an address the
    // provider refuses the settings.
    SourceProviderSettings Settings(SourceProviderSettings extra = {}) const
    {
        SourceProviderSettings settings{NdiText(L"sourceAddress", std::wstring(address_.begin(), address_.end()))};
        settings.insert(settings.end(), extra.begin(), extra.end());
        return settings;
    }

    // Attaches the sinks before activating, because Activate fails without a video sink. A failed
    // ASSERT leaves only this method, not the test that called it.
    void Start(SourceProviderSettings extra = {}, std::shared_ptr<PublishedNdiStates> published = nullptr)
    {
        input_ = CreateOmtInput(Settings(std::move(extra)), std::move(published));
        input_->AttachVideoSink(video_);
        input_->AttachAudioSink(audio_);
        ASSERT_TRUE(input_->Show().Succeeded());
        ASSERT_TRUE(input_->Activate().Succeeded());
    }

    // Fills the whole picture with one value, so the first byte a sink records tells which send it
    // came from. The stride is given in bytes and has to cover the row, at least twice the width
    // for an even width.
    MediaResult SendUyvy(std::int32_t width, std::int32_t height, std::int32_t stride, std::uint8_t counter,
                         std::int64_t timestamp = 0)
    {
        // Both factors are widened before they are multiplied, so the size is not computed in 32
        // bits.
        pixels_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), counter);
        OmtSenderVideoFrame frame;
        frame.width = width;
        frame.height = height;
        frame.codec = kUyvy;
        frame.stride = stride;
        frame.timestamp = timestamp;
        // 30000/1001 is about 29.97 frames per second, so one frame lasts 1001/30000 of a second.
        // The packed UYVY test expects exactly this pair as the duration.
        frame.frameRateN = 30000;
        frame.frameRateD = 1001;
        frame.dataLength = static_cast<std::int32_t>(pixels_.size());
        frame.data = pixels_.data();
        return runtime_.SendVideoFrame(sender_, frame);
    }

    // Sends a small frame until the sink saw it: the receiver connects asynchronously.
    bool SendUntilSeen(std::uint8_t counter)
    {
        // One deadline covers all attempts, and each attempt waits up to 50 milliseconds before
        // sending again. Frames sent before the receiver has connected may be lost, which is why a
        // single send is not enough. Pass a value the test has not used before, so an earlier
        // frame cannot be taken for this one.
        const auto deadline = std::chrono::steady_clock::now() + kNdiGenerousWait;
        while (std::chrono::steady_clock::now() < deadline)
        {
            EXPECT_TRUE(SendUyvy(64, 32, 128, counter).Succeeded());
            if (video_.WaitFor([&](const RecordedVideoFrame& f) { return f.firstByte == counter; },
                               std::chrono::milliseconds(50)))
            {
                return true;
            }
        }
        return false;
    }

    // Queues a crafted frame for the receiver and waits for the frame after it, so a
    // dropped frame is known to be dropped.
    std::optional<RecordedVideoFrame> QueueThenMark(const Lib::MediaFrame& frame, std::uint8_t marker)
    {
        // Remembers how many frames were there already, so that the search below looks only at
        // those that arrived after the crafted one was queued.
        const std::size_t before = video_.Frames().size();
        stub_.QueueFrame(address_, frame);
        EXPECT_TRUE(SendUntilSeen(marker));
        const std::vector<RecordedVideoFrame> frames = video_.Frames();
        for (std::size_t i = before; i < frames.size(); ++i)
        {
            // What is not the marker is taken for the crafted frame, so its first byte must differ
            // from the marker given.
            if (frames[i].firstByte != marker)
            {
                return frames[i];
            }
        }
        // The marker arrived and nothing else did: the crafted frame was dropped. This is a
        // certain answer, unlike a wait that merely timed out.
        return std::nullopt;
    }

    std::wstring name_ = UniqueOmtName(L"Input");
    // Derived from name_, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    std::string address_ = OmtAddressOf(name_);
    OmtRuntime runtime_ = StagedOmtRuntime();
    OmtSenderHandle sender_;
    OmtStubControls stub_;
    // The pixels of the last frame sent. Being a member, the buffer behind the frame's data
    // pointer stays alive after SendUyvy returns.
    std::vector<std::uint8_t> pixels_;
    RecordingNdiVideoSink video_;
    RecordingNdiAudioSink audio_;
    // Declared last and therefore destroyed first, before the sinks that were attached to it by
    // reference.
    std::unique_ptr<ISourceProviderInstance> input_;
};

// Follows the two refusals of Activate and the way out. Before Show it fails and the state stays
// Ready; after Show but without a video sink it fails and the state becomes Failed. Attaching a
// sink is then enough to activate, with no second Show.
TEST_F(OmtInputReceive, ActivationNeedsShowAndAVideoSink)
{
    input_ = CreateOmtInput(Settings());
    EXPECT_EQ(input_->Health().statusText, L"OMT input source provider ready.");
    const auto early = input_->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(early.message, kGeneric);
    EXPECT_EQ(input_->Health().state, SourceProviderHealthState::Ready);
    ASSERT_TRUE(input_->Show().Succeeded());
    EXPECT_EQ(input_->Health().messageKey, L"status.b624206d0095fd6c");
    EXPECT_TRUE(input_->Activate().Failed());
    EXPECT_EQ(input_->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(input_->Health().statusText, kGeneric);
    input_->AttachVideoSink(video_);
    ASSERT_TRUE(input_->Activate().Succeeded());
    // Activating an input that is already active succeeds as well.
    EXPECT_TRUE(input_->Activate().Succeeded());
    EXPECT_EQ(input_->Health().messageKey, L"status.9e5d542a009808ee");
    EXPECT_EQ(NdiPlaybackState(*input_), 2u);
    EXPECT_EQ(input_->ExecuteCommand({}).messageKey, L"native.4f9dfd924f64ab20");
}

// Tells a live change from a restart by the published playback states: a new quality adds none,
// while a new address adds at least two and ends at 2 again.
TEST_F(OmtInputReceive, QualityAppliesLiveWhileANewAddressRestarts)
{
    auto published = std::make_shared<PublishedNdiStates>();
    Start({}, published);
    ASSERT_TRUE(SendUntilSeen(1));
    const std::size_t before = published->Snapshot().size();

    // The address is unchanged and only the quality is new. The dotted spelling has to be
    // understood as well, and the stub then sees 100 as the suggested quality.
    ASSERT_TRUE(input_->UpdateSettings(Settings({NdiText(L"quality", L"h.i.g.h")}), {}).Succeeded());
    EXPECT_EQ(input_->Health().state, SourceProviderHealthState::Live);
    EXPECT_EQ(input_->Health().statusText, L"OMT input source settings updated.");
    EXPECT_EQ(stub_.LastSuggestedQuality(), 100);
    EXPECT_EQ(published->Snapshot().size(), before);

    // Another sender and its address: a new receiver.
    OmtSenderHandle other;
    const std::wstring otherName = UniqueOmtName(L"Input Other");
    ASSERT_TRUE(runtime_.CreateSender({otherName, OmtQuality::Default}, other).Succeeded());
    const std::string otherAddress = OmtAddressOf(otherName);
    // Repeats the quality from above, so that the address is the only difference and must be what
    // causes the restart.
    ASSERT_TRUE(input_
                    ->UpdateSettings({NdiText(L"sourceAddress", std::wstring(otherAddress.begin(), otherAddress.end())),
                                      NdiText(L"quality", L"h.i.g.h")},
                                     {})
                    .Succeeded());
    EXPECT_EQ(input_->Health().messageKey, L"status.9e5d542a009808ee");
    const std::vector<std::uint32_t> states = published->Snapshot();
    ASSERT_GE(states.size(), before + 2);
    EXPECT_EQ(states.back(), 2u);
    // TearDown destroys only sender_, so a second sender has to be cleaned up by the test itself.
    EXPECT_TRUE(runtime_.DestroySender(other).Succeeded());

    // Empty settings carry no address. The update is refused, and the playback state changes to 6
    // instead of staying at 2.
    const auto refused = input_->UpdateSettings({}, {});
    EXPECT_EQ(refused.messageKey, L"native.31b773c1e362b86d");
    EXPECT_EQ(NdiPlaybackState(*input_), 6u);
}

// Follows one full-size frame through all its fields: 1920 pixels x 2 bytes = 3840 per row, and
// 3840 x 1080 = 4,147,200 bytes in a single plane. The sender's time stamp 4242 arrives unchanged.
TEST_F(OmtInputReceive, PackedUyvyIsOnePlaneAndTimesComeFromTheSender)
{
    Start();
    ASSERT_TRUE(SendUntilSeen(1));
    ASSERT_TRUE(SendUyvy(1920, 1080, 3840, 0x33, 4242).Succeeded());
    ASSERT_TRUE(video_.WaitFor([](const RecordedVideoFrame& f) { return f.firstByte == 0x33; }));
    const std::vector<RecordedVideoFrame> frames = video_.Frames();
    // Searches by value, because the small frames used for connecting are in the list too. The
    // wait above guarantees a match, so the iterator can be dereferenced.
    const RecordedVideoFrame frame =
        *std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.firstByte == 0x33; });
    EXPECT_EQ(frame.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_UYVY);
    EXPECT_EQ(frame.planeCount, 1u);
    EXPECT_EQ(frame.byteCount, 4'147'200u);
    EXPECT_EQ(frame.rowStride, 3840u);
    EXPECT_EQ(frame.presentationTime.value, 4242);
    EXPECT_EQ(frame.presentationTime.flags, 0u);
    EXPECT_EQ(frame.duration.value, 1001);
    EXPECT_EQ(frame.duration.timebaseDenominator, 30000u);
    EXPECT_EQ(frame.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC709);
    EXPECT_EQ(frame.colorRange, ORVEX_RUNTIME_COLOR_RANGE_LIMITED);
    EXPECT_EQ(frame.presentationFlags, 0x80000000u);

    Orvex::Native::Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    ASSERT_TRUE(input_->TryGetPlaybackSnapshot(snapshot));
    // Only a lower bound: 64 is the width of the small connecting frames, and the large frame may
    // already have raised it.
    EXPECT_GE(snapshot.naturalWidth, 64u);
}

// Each check changes one thing about a crafted frame, and QueueThenMark tells whether it came
// through. The widest picture accepted is 16384 pixels.
TEST_F(OmtInputReceive, FramesOutsideTheLimitsOrTheirBytesAreDropped)
{
    Start();
    ASSERT_TRUE(SendUntilSeen(1));
    // Two BGRA rows of 16385 pixels, 131,080 bytes. The later, smaller frames use the same buffer,
    // and its value 0x44 differs from the markers 2 to 5.
    std::vector<std::uint8_t> bytes(16385 * 4 * 2, 0x44);
    Lib::MediaFrame wide{};
    wide.type = Lib::kFrameVideo;
    wide.codec = Lib::FourCc('B', 'G', 'R', 'A');
    wide.width = 16385;
    wide.height = 2;
    wide.stride = 16385 * 4;
    wide.data = bytes.data();
    wide.dataLength = static_cast<std::int32_t>(bytes.size());
    EXPECT_FALSE(QueueThenMark(wide, 2).has_value());

    // Stride and length stay as they were, so each row now has 4 bytes of padding. Width alone
    // therefore decides between dropped and accepted.
    wide.width = 16384;
    const auto accepted = QueueThenMark(wide, 3);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);

    // Odd UYVY rows need 3840 bytes for 1919 pixels.
    Lib::MediaFrame odd{};
    odd.type = Lib::kFrameVideo;
    odd.codec = kUyvy;
    odd.width = 1919;
    odd.height = 2;
    // 1919 x 2 = 3838 is too short because UYVY stores pixels in pairs: the last, half-used pair
    // still takes 4 bytes, which makes 1920 x 2 = 3840.
    odd.stride = 3838;
    odd.data = bytes.data();
    odd.dataLength = 3838 * 2;
    EXPECT_FALSE(QueueThenMark(odd, 4).has_value());

    // No rate: 33,333,333 ns; no time stamp: the host's clock.
    odd.stride = 3840;
    odd.dataLength = 3840 * 2;
    // A negative time stamp stands for none. The presentation time then carries flag 8, where a
    // frame with a sender time has 0.
    odd.timestamp = -1;
    const auto timed = QueueThenMark(odd, 5);
    ASSERT_TRUE(timed.has_value());
    EXPECT_EQ(timed->duration.value, 33'333'333);
    EXPECT_EQ(timed->duration.timebaseDenominator, 1'000'000'000u);
    EXPECT_EQ(timed->presentationTime.flags, 8u);
}

// A picture of 1081 luma rows in rows of 4096 bytes: `rowBytes` of each row are 0x10
// for luma and 0x80 for chroma, the padding after them 0xEE.
std::vector<std::uint8_t> PaddedPicture(std::int64_t rowBytes, std::int64_t lumaRows, std::int64_t chromaRows)
{
    // Wider than either row length used, 1920 and 3840, so both pictures have padding after each
    // row.
    constexpr std::int64_t stride = 4096;
    // The padding has a value of its own so that a wrong plane start shows. An NV12 chroma start
    // computed without padding, 1920 x 1081 = 2,075,520, would fall 2944 bytes into row 506,
    // behind its 1920 luma bytes, and read 0xEE.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>((lumaRows + chromaRows) * stride), 0xEE);
    for (std::int64_t row = 0; row < lumaRows + chromaRows; ++row)
    {
        std::fill_n(bytes.begin() + row * stride, rowBytes, row < lumaRows ? 0x10 : 0x80);
    }
    return bytes;
}

TEST_F(OmtInputReceive, ChromaPlanesStartAfterTheWholeLumaPlaneOfAPaddedPicture)
{
    Start({NdiText(L"colorSpace", L"BT2100_HLG_P010")});
    ASSERT_TRUE(SendUntilSeen(1));
    struct Case
    {
        std::uint32_t codec;
        std::int64_t rowBytes;
        std::int64_t chromaRows;
        std::uint32_t pixelFormat;
        std::uint64_t chromaLength;
    };
    // NV12 has half as many chroma rows, rounded up: 1081 gives 541. P216 has one for each luma
    // row, and its 16-bit samples double the row to 3840 bytes. The expected chroma length counts
    // full strides for all rows but the last, which counts without its padding.
    const Case cases[] = {
        {Lib::FourCc('N', 'V', '1', '2'), 1920, 541, ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 540u * 4096u + 1920u},
        {Lib::FourCc('P', '2', '1', '6'), 3840, 1081, ORVEX_RUNTIME_PIXEL_FORMAT_P216, 1080u * 4096u + 3840u},
    };
    // The markers run from 10 to 13, two for each case, and so stay clear of 0x10 = 16, the first
    // byte of the crafted pictures.
    std::uint8_t marker = 10;
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = PaddedPicture(c.rowBytes, 1081, c.chromaRows);
        Lib::MediaFrame frame{};
        frame.type = Lib::kFrameVideo;
        frame.codec = c.codec;
        frame.width = 1920;
        frame.height = 1081;
        frame.stride = 4096;
        frame.data = bytes.data();
        frame.dataLength = static_cast<std::int32_t>(bytes.size());
        // The frame claims 709, yet Rec. 2020 is expected below: the HLG option chosen at the
        // start outranks the tag of the frame.
        frame.colorSpace = 709;
        const auto delivered = QueueThenMark(frame, marker++);
        ASSERT_TRUE(delivered.has_value()) << c.pixelFormat;
        EXPECT_EQ(delivered->pixelFormat, c.pixelFormat);
        ASSERT_EQ(delivered->planeFirstBytes.size(), 2u);
        EXPECT_EQ(delivered->planeFirstBytes[0], 0x10);
        EXPECT_EQ(delivered->planeFirstBytes[1], 0x80) << "chroma read from the luma padding";
        EXPECT_EQ(delivered->planeLengths[1], c.chromaLength);
        EXPECT_EQ(delivered->colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC2020);
        // The time stamp was left at 0 and counts as a real sender time, unlike the -1 in the test
        // of the limits.
        EXPECT_EQ(delivered->presentationTime.flags, 0u);

        // One byte short of the last chroma row drops the frame.
        frame.dataLength -= static_cast<std::int32_t>(4096 - c.rowBytes + 1);
        // For NV12 the cut is 4096 - 1920 + 1 = 2177 bytes, which leaves 1919 in the last row.
        // Missing padding there would be acceptable; a missing picture byte is not.
        EXPECT_FALSE(QueueThenMark(frame, marker++).has_value());
    }
    // The last frame is a plain UYVY marker, so the option applies to that format too.
    const std::vector<RecordedVideoFrame> frames = video_.Frames();
    EXPECT_EQ(frames.back().colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC2020);
}

// Runs two inputs in turn on the same sender, first with the HLG option and then with default
// settings, to show that the colour description comes from the option in one case and from the
// frame in the other.
TEST_F(OmtInputReceive, TheHlgOptionDescribesRec2100AndDefaultFollowsTheFrame)
{
    Start({NdiText(L"colorSpace", L"BT2100_HLG_P010")});
    ASSERT_TRUE(SendUntilSeen(1));
    const RecordedVideoFrame hlg = video_.Frames().back();
    EXPECT_EQ(hlg.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC2020);
    EXPECT_EQ(hlg.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG);
    EXPECT_EQ(stub_.LastCreatePreferredFormat(), 5);
    // Closes the first input before it is replaced, so two receivers are not open on the address
    // at once.
    input_->Destroy();

    RecordingNdiVideoSink second;
    input_ = CreateOmtInput(Settings());
    input_->AttachVideoSink(second);
    ASSERT_TRUE(input_->Show().Succeeded());
    ASSERT_TRUE(input_->Activate().Succeeded());
    std::vector<std::uint8_t> bytes(128 * 2, 0x61);
    Lib::MediaFrame tagged{};
    tagged.type = Lib::kFrameVideo;
    tagged.codec = kUyvy;
    tagged.width = 64;
    tagged.height = 2;
    tagged.stride = 128;
    // 601 rather than 709, because untagged UYVY frames are reported as Rec. 709 anyway. Only a
    // different value proves that the tag was read.
    tagged.colorSpace = 601;
    tagged.data = bytes.data();
    tagged.dataLength = static_cast<std::int32_t>(bytes.size());
    ASSERT_TRUE(WaitForNdiHealth(*input_, [](const auto& h) { return h.state == SourceProviderHealthState::Live; }));
    const auto deadline = std::chrono::steady_clock::now() + kNdiGenerousWait;
    // Queues the frame again on each round until the sink has it, so one that is queued too early
    // does no harm. The deadline ends the loop, and the check for an empty list then reports the
    // failure.
    while (!second.WaitFor([](const RecordedVideoFrame& f) { return f.firstByte == 0x61; },
                           std::chrono::milliseconds(50)) &&
           std::chrono::steady_clock::now() < deadline)
    {
        stub_.QueueFrame(address_, tagged);
    }
    const std::vector<RecordedVideoFrame> frames = second.Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC601);
    EXPECT_EQ(frames.back().transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
}

// Sends seven channels and then eight, and expects just the second block.
TEST_F(OmtInputReceive, PlanarAudioOfUpToEightChannelsExceptSevenReachesTheSink)
{
    Start();
    ASSERT_TRUE(SendUntilSeen(1));
    // Seven goes first: were it let through, it would normally be recorded ahead of the
    // eight-channel block and spoil the count.
    for (const std::int32_t channels : {7, 8})
    {
        std::vector<float> samples(static_cast<std::size_t>(channels) * 480);
        for (std::int32_t c = 0; c < channels; ++c)
        {
            // Planar audio keeps the 480 samples of a channel together. Each channel is filled
            // with its own index, so channel 7 must start with 7.0 if the planes are split
            // correctly.
            std::fill_n(samples.begin() + c * 480, 480, static_cast<float>(c));
        }
        OmtSenderAudioFrame audio;
        audio.sampleRate = 48000;
        audio.channels = channels;
        audio.samplesPerChannel = 480;
        audio.codec = Lib::kPlanarFloatAudio;
        audio.timestamp = 777;
        audio.dataLength = static_cast<std::int32_t>(samples.size() * sizeof(float));
        audio.data = reinterpret_cast<const std::uint8_t*>(samples.data());
        ASSERT_TRUE(runtime_.SendAudioFrame(sender_, audio).Succeeded());
    }
    ASSERT_TRUE(audio_.WaitForCount(1));
    // The wait above ends at the first block. This pause gives an unwanted second one time to
    // arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<RecordedAudioBlock> blocks = audio_.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].format.speakerLayout, 8u);
    EXPECT_EQ(blocks[0].format.planeCount, 8u);
    EXPECT_FLOAT_EQ(blocks[0].firstSamples[7], 7.0f);
    // 480 samples x 4 bytes = 1920 per channel. The latency below, 4800 frames at 48000 per
    // second, is 100 milliseconds.
    EXPECT_EQ(blocks[0].planeBytes[7], 1920u);
    EXPECT_EQ(blocks[0].targetLatencyFrames, 4800u);
    EXPECT_EQ(blocks[0].presentationTime.value, 777);
}

TEST_F(OmtInputReceive, DeactivateDuringAReceiveReturnsWithinAboutOneReceiveTimeout)
{
    Start();
    ASSERT_TRUE(SendUntilSeen(1));
    // Nothing more is sent, so both loops wait inside a receive.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Only Deactivate is timed. The limit of one second is generous for a busy machine, yet still
    // catches a receive loop that does not notice the stop.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(input_->Deactivate().Succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_EQ(input_->Health().statusText, L"OMT input source receiver stopped.");
    EXPECT_TRUE(input_->Hide().Succeeded());
    EXPECT_EQ(input_->Health().statusText, L"OMT input source hidden and receiver closed.");
    EXPECT_TRUE(input_->Destroy().Succeeded());
    // The playback state can still be read after Destroy and is then 0. TearDown will destroy this
    // input once more.
    EXPECT_EQ(NdiPlaybackState(*input_), 0u);
}

} // namespace
