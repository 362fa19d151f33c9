/*
 * Drives the platform GPU video encoder from outside and judges its output by decoding it with
 * separate ffmpeg and ffprobe processes. A test takes a configuration, starts an encoder, feeds it
 * surface or texture frames, drains it, and then reads the codec configuration and the packets
 * that together make a playable stream. Frames can be refused as busy, so the encoding loops offer
 * them again while collecting finished packets. Tests that start an encoder first replace the
 * process-wide render node probe, which forces the software path and keeps the results independent
 * of the machine's GPU. Other tests check pure helpers that turn settings into rates and open
 * plans, or rewrite length-prefixed samples.
 */
#include "foundation/process/ChildProcess.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"
#include "tests/output/SurfaceFrames.h"
#include "tests/output/TextureFrames.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native::Output;
namespace Gpu = Orvex::Platform::Gpu;
namespace fs = std::filesystem;

using Orvex::Tests::Output::StandInLease;
using Orvex::Tests::Output::SurfaceFrame;

PlatformGpuVideoEncoderConfig Config(std::uint32_t codec, std::uint32_t width, std::uint32_t height)
{
    PlatformGpuVideoEncoderConfig config;
    // Timed stamps texture frames with this same owner id, so keep the two strings equal.
    config.ownerId = L"recording-1";
    config.codec = codec;
    config.encoderName = codec == 1 ? L"h264_hardware" : L"hevc_hardware";
    config.preset = L"veryfast";
    config.ffmpegToolsRoot = fs::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg";
    config.width = width;
    config.height = height;
    // At 30/1 frames per second, the one-second interval below means a key frame at least every 30
    // frames, which the key frame count of the 120-frame test relies on.
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    config.bitrateKbps = 1'000;
    config.keyFrameIntervalSeconds = 1;
    config.gpuContext = StandInLease();
    return config;
}

// Restores the render node scan when a test replaced it.
struct RenderNodeProbe
{
    // Declare this before the encoder in a test: locals are destroyed in reverse order, so the
    // encoder goes away while the replacement is still in force.
    explicit RenderNodeProbe(fs::path node)
    {
        // The path is captured by value because the callable outlives this constructor's
        // parameter. An empty path stands for a machine without a render node.
        Orvex::Platform::Media::SetRenderNodeProbeForTesting([node] { return node; });
    }
    // Runs on early returns from a failed ASSERT too, so one test's replacement does not leak into
    // the next.
    ~RenderNodeProbe() { Orvex::Platform::Media::SetRenderNodeProbeForTesting({}); }
};

struct Probe
{
    std::string output;
    // Stays at -1 when ffprobe printed no count, which keeps a failed run distinct from a stream
    // with zero decoded frames.
    int frames = -1;
};

// ffprobe's reading of an Annex B stream: the frames it decodes and its profile.
Probe Decode(const std::vector<std::byte>& configuration, const std::vector<PlatformEncodedVideoPacket>& packets,
             const char* format)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "stream.bin";
    {
        // The inner scope closes the file, which flushes it before ffprobe opens it.
        std::ofstream out(file, std::ios::binary);
        // The configuration goes first because the packets do not repeat the parameter sets, and a
        // decoder needs those before the first picture.
        out.write(reinterpret_cast<const char*>(configuration.data()),
                  static_cast<std::streamsize>(configuration.size()));
        for (const PlatformEncodedVideoPacket& packet : packets)
        {
            out.write(reinterpret_cast<const char*>(packet.data.data()),
                      static_cast<std::streamsize>(packet.data.size()));
        }
    }
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFPROBE_PROGRAM;
    request.workingDirectory = folder.Path();
    // The container format is named explicitly because a raw stream called stream.bin says nothing
    // about its codec. With -count_frames ffprobe decodes the whole stream, so nb_read_frames
    // counts decoded pictures, and nw=1 leaves plain key=value lines for the search below.
    request.arguments = {L"-v",
                         L"error",
                         L"-f",
                         std::wstring(format, format + std::strlen(format)),
                         L"-count_frames",
                         L"-show_entries",
                         L"stream=nb_read_frames,profile",
                         L"-of",
                         L"default=nw=1",
                         file.wstring()};
    Probe probe;
    // Output comes in chunks that may split a key in the middle, so the pieces are joined here and
    // searched after Run returns.
    request.standardOutput = [&probe](std::span<const std::uint8_t> chunk)
    { probe.output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Orvex::Platform::Process::Run(request);
    const std::size_t at = probe.output.find("nb_read_frames=");
    if (at != std::string::npos)
    {
        // 15 is the length of "nb_read_frames=". std::stoi stops at the first character that is
        // not a digit, so the rest of the output does no harm: "nb_read_frames=120" followed by a
        // newline gives 120.
        probe.frames = std::stoi(probe.output.substr(at + 15));
    }
    return probe;
}

// Encodes `count` frames, retrying a frame the encoder is too busy to take.
std::vector<PlatformEncodedVideoPacket> EncodeFrames(IPlatformGpuVideoEncoder& encoder, std::uint32_t width,
                                                     std::uint32_t height, std::uint64_t count)
{
    // Two lists are needed: packets holds what one call returned, all the whole stream in order.
    // The appends below rely on Encode and Drain replacing the contents of packets, since
    // leftovers would be counted twice.
    std::vector<PlatformEncodedVideoPacket> all;
    std::vector<PlatformEncodedVideoPacket> packets;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // Built once per index, outside the retry loop, so each attempt offers the same picture
        // with the same timing.
        OutputVideoFrameCapture capture = SurfaceFrame(width, height, i);
        OutputResult result;
        // 2,000 attempts with 5 ms pauses give a busy encoder at least 10 seconds per frame before
        // the test fails.
        for (int attempt = 0; attempt < 2'000; ++attempt)
        {
            result = encoder.Encode(capture, i == 0, packets);
            // Appended before the result is looked at, because a call that refuses the frame as
            // busy can still hand over packets finished earlier.
            all.insert(all.end(), packets.begin(), packets.end());
            if (result.code != OutputErrorCode::TimedOut)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Not an ASSERT, because googletest's fatal assertions return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(result.Succeeded()) << i;
    }
    // Fetches the packets still inside the encoder. Without it the tail of the stream would be
    // missing from the decoded frame count.
    EXPECT_TRUE(encoder.Drain(packets).Succeeded());
    all.insert(all.end(), packets.begin(), packets.end());
    return all;
}

// Looks for a parameter set NAL unit in an Annex B stream. Matching the three-byte start code also
// finds the four-byte form, which ends in the same three bytes. Data shorter than five bytes,
// including none, gives false.
bool HoldsParameterSets(const std::vector<std::byte>& data, bool hevc)
{
    // Written as an addition because size() - 4 would wrap around for short data. It also keeps
    // the header read at i + 3 within range.
    for (std::size_t i = 0; i + 4 < data.size(); ++i)
    {
        if (data[i] == std::byte{0} && data[i + 1] == std::byte{0} && data[i + 2] == std::byte{1})
        {
            const int header = std::to_integer<int>(data[i + 3]);
            // H.264 keeps the unit type in the low five bits, so 0x67 gives 7. HEVC keeps it in
            // the six bits above the lowest one, so 0x40 gives 32.
            const int type = hevc ? (header >> 1) & 0x3F : header & 0x1F;
            // H.264 types 7 and 8 are the sequence and picture parameter sets. HEVC types 32 to 34
            // are the video, sequence and picture parameter sets.
            if (hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8))
            {
                return true;
            }
        }
    }
    return false;
}

// Covers the roundings and limits at the edges of the settings: fractional rates, a missing key
// frame interval, a rate below one frame per second and a bitrate too large for 32 bits.
TEST(PlatformVideoEncoder, RatesFromTheConfiguration)
{
    PlatformGpuVideoEncoderConfig config = Config(1, 64, 64);
    config.frameRateNumerator = 30000;
    config.frameRateDenominator = 1001;
    config.keyFrameIntervalSeconds = 0;
    config.bitrateKbps = 6'000;
    PlatformEncoderRates rates = ResolvePlatformEncoderRates(config);
    // 30000/1001 is about 29.97 and rounds to 30. The interval of 0 set above becomes one second,
    // and 6,000 kbit/s becomes 6,000,000 bit/s.
    EXPECT_EQ(rates.expectedFrameRate, 30);
    EXPECT_EQ(rates.keyFrameIntervalSeconds, 1.0);
    EXPECT_EQ(rates.bitRate, 6'000'000);
    config.frameRateNumerator = 1;
    config.frameRateDenominator = 2;
    config.bitrateKbps = 3'000'000;
    rates = ResolvePlatformEncoderRates(config);
    // Half a frame per second comes out as 1, not 0.
    EXPECT_EQ(rates.expectedFrameRate, 1);
    // 3,000,000 kbit/s would be 3,000,000,000 bit/s, so the result is held at the largest signed
    // 32-bit value.
    EXPECT_EQ(rates.bitRate, 2'147'483'647);
    config.transferFunction = 3;
    EXPECT_TRUE(IsTenBitPlatformEncoderConfig(config));
    EXPECT_TRUE(IsKnownVideoRateControl(L"quality"));
    // Rate control names are case-sensitive: the lowercase "cbr" is the accepted spelling in the
    // plans below.
    EXPECT_FALSE(IsKnownVideoRateControl(L"CBR"));
}

// What each configuration opens: libx264 and libx265 in the process, h264_vaapi and
// hevc_vaapi on a render node (which these machines lack, so only the plan is held
// here).
TEST(PlatformVideoEncoder, OpenPlansMapTheSettingsToEachEncoder)
{
    using Options = std::vector<std::pair<std::string, std::string>>;
    // Both lookaheads are off and threads work on slices of one picture, because lookahead and
    // frame threading would each hold frames back. TheSoftwareH264EncoderHoldsBackAtMostOneFrame
    // depends on this low delay.
    const std::string x264 = "threads=7:sliced-threads=1:rc-lookahead=0:sync-lookahead=0";
    const std::string x265 = "bframes=0:rc-lookahead=0:log-level=error";
    // The fields from codec to hardware are inputs to the resolver, and those from encoder onwards
    // are the plan expected from them. The rows are filled by position, so a new field must be
    // added to each row at the same place.
    struct Case
    {
        std::uint32_t codec;
        OrvexRuntimeTransferFunction transfer;
        const wchar_t* preset;
        const wchar_t* rateControl;
        std::uint32_t profile;
        bool hardware;
        const char* encoder;
        const char* frameFormat;
        std::int64_t bitRate, maximumRate, bufferBits;
        Options options;
        bool defaultSpeed;
    };
    // In these rows "cbr" sets the maximum rate and the buffer to the bitrate, "abr" leaves both
    // at 0, and "quality" zeroes all three and passes a constant 23 as crf or qp instead. Transfer
    // functions 3 and 4 switch HEVC to a ten-bit format and the main10 profile. Options are
    // compared as an ordered list, so the order within a row matters as well as the content.
    const Case cases[] = {
        {1, 1, L"veryfast", L"cbr", 1, false, "libx264", "nv12", 6'000'000, 6'000'000, 6'000'000,
         Options{{"nal-hrd", "cbr"},
                 {"preset", "veryfast"},
                 {"profile", "main"},
                 {"forced-idr", "1"},
                 {"x264-params", x264}},
         false},
        {1, 1, L"realtime", L"abr", 0, false, "libx264", "nv12", 6'000'000, 0, 0,
         Options{{"preset", "ultrafast"},
                 {"tune", "zerolatency"},
                 {"profile", "baseline"},
                 {"forced-idr", "1"},
                 {"x264-params", x264}},
         false},
        {1, 1, L"fast", L"quality", 2, false, "libx264", "nv12", 0, 0, 0,
         Options{{"crf", "23"}, {"preset", "medium"}, {"profile", "high"}, {"forced-idr", "1"}, {"x264-params", x264}},
         false},
        {2, 1, L"", L"cbr", 1, false, "libx265", "yuv420p", 6'000'000, 6'000'000, 6'000'000,
         Options{{"preset", "veryfast"}, {"x265-params", x265}}, false},
        {2, 3, L"veryfast", L"quality", 1, false, "libx265", "yuv420p10le", 0, 0, 0,
         Options{{"crf", "23"}, {"preset", "veryfast"}, {"x265-params", x265}, {"profile", "main10"}}, false},
        {1, 1, L"veryfast", L"cbr", 2, true, "h264_vaapi", "nv12", 6'000'000, 6'000'000, 6'000'000,
         Options{{"rc_mode", "CBR"}, {"profile", "high"}}, true},
        {1, 1, L"", L"abr", 0, true, "h264_vaapi", "nv12", 6'000'000, 0, 0,
         Options{{"rc_mode", "VBR"}, {"profile", "constrained_baseline"}}, false},
        {2, 1, L"realtime", L"abr", 1, true, "hevc_vaapi", "nv12", 6'000'000, 0, 0,
         Options{{"rc_mode", "VBR"}, {"profile", "main"}}, true},
        {2, 4, L"", L"quality", 1, true, "hevc_vaapi", "p010le", 0, 0, 0,
         Options{{"rc_mode", "CQP"}, {"qp", "23"}, {"profile", "main10"}}, false},
    };
    for (const Case& c : cases)
    {
        PlatformGpuVideoEncoderConfig config = Config(c.codec, 1920, 1080);
        config.transferFunction = c.transfer;
        config.preset = c.preset;
        config.rateControl = c.rateControl;
        config.h264Profile = c.profile;
        config.bitrateKbps = 6'000;
        // The denominator stays 1 from Config, so 60 frames per second over the two-second
        // interval give the group of 120 pictures expected below.
        config.frameRateNumerator = 60;
        config.keyFrameIntervalSeconds = 2;
        const PlatformEncoderOpenPlan plan = ResolvePlatformEncoderOpenPlan(config, c.hardware);
        const std::string label = std::string(c.encoder) + " " + c.frameFormat;
        EXPECT_EQ(plan.encoder, c.encoder) << label;
        EXPECT_EQ(plan.frameFormat, c.frameFormat) << label;
        EXPECT_EQ(plan.bitRate, c.bitRate) << label;
        EXPECT_EQ(plan.maximumRate, c.maximumRate) << label;
        EXPECT_EQ(plan.bufferBits, c.bufferBits) << label;
        EXPECT_EQ(plan.groupOfPictures, 120) << label;
        EXPECT_EQ(plan.options, c.options) << label;
        EXPECT_EQ(plan.defaultSpeed, c.defaultSpeed) << label;
    }
    // A fractional rate with no interval must still give a usable group: the interval becomes one
    // second and 29.97 rounds up to 30 pictures.
    PlatformGpuVideoEncoderConfig ntsc = Config(1, 64, 64);
    ntsc.frameRateNumerator = 30000;
    ntsc.frameRateDenominator = 1001;
    ntsc.keyFrameIntervalSeconds = 0;
    EXPECT_EQ(ResolvePlatformEncoderOpenPlan(ntsc, true).groupOfPictures, 30) << "one second at 30 frames";
}

// Each refused configuration differs from a working one in a single field, so the Unsupported
// result can be traced to that field. The last part covers the order of Start and Stop.
TEST(PlatformVideoEncoder, StartRefusesWhatItCannotEncodeBeforeOpeningAnything)
{
    PlatformGpuVideoEncoderConfig hdr = Config(1, 64, 64);
    hdr.colorSpace = 4;
    auto encoder = CreatePlatformGpuVideoEncoder(hdr);
    EXPECT_EQ(encoder->Start().code, OutputErrorCode::Unsupported);
    // Still zero, so the refusal came before a missing device was recorded.
    EXPECT_EQ(encoder->Snapshot().hardwareUnavailableStarts, 0u);

    PlatformGpuVideoEncoderConfig slow = Config(1, 64, 64);
    slow.preset = L"slow";
    EXPECT_EQ(CreatePlatformGpuVideoEncoder(slow)->Start().code, OutputErrorCode::Unsupported);
    // 4:2:0 chroma has half the width of the picture, which a width of 63 cannot give.
    PlatformGpuVideoEncoderConfig odd = Config(1, 63, 64);
    EXPECT_EQ(CreatePlatformGpuVideoEncoder(odd)->Start().code, OutputErrorCode::Unsupported);
    PlatformGpuVideoEncoderConfig noLease = Config(1, 64, 64);
    noLease.gpuContext = {};
    EXPECT_EQ(CreatePlatformGpuVideoEncoder(noLease)->Start().code, OutputErrorCode::Unsupported);

    const RenderNodeProbe none{fs::path()};
    auto stopped = CreatePlatformGpuVideoEncoder(Config(1, 64, 64));
    ASSERT_TRUE(stopped->Start().Succeeded());
    // Starting a running encoder is an error of state, whereas starting a stopped one is refused
    // for good. Another run needs a new encoder object.
    EXPECT_EQ(stopped->Start().code, OutputErrorCode::InvalidState);
    stopped->Stop();
    EXPECT_EQ(stopped->Start().code, OutputErrorCode::Unsupported);
}

// Encodes one frame, drains, and then goes on with 119 more, which shows that a drain does not end
// the stream and that the configuration stays the same across it.
TEST(PlatformVideoEncoder, WithoutARenderNodeH264FramesEncodeInSoftwareAndDecode)
{
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 640, 360));
    ASSERT_TRUE(encoder->Start().Succeeded());
    EXPECT_EQ(encoder->Snapshot().hardwareUnavailableStarts, 1u);

    std::vector<PlatformEncodedVideoPacket> first;
    OutputVideoFrameCapture capture = SurfaceFrame(640, 360, 0);
    ASSERT_TRUE(encoder->Encode(capture, true, first).Succeeded());
    // The software encoder does not return the frame's packet from the same call. The drain below
    // brings it out.
    EXPECT_TRUE(first.empty());
    std::vector<PlatformEncodedVideoPacket> drained;
    ASSERT_TRUE(encoder->Drain(drained).Succeeded());
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_TRUE(drained[0].keyFrame);
    // Read after the first packet and kept, so that it can be compared with the configuration
    // after the remaining frames.
    const std::vector<std::byte> configuration = encoder->CodecConfiguration();
    ASSERT_FALSE(configuration.empty());
    EXPECT_TRUE(HoldsParameterSets(configuration, false));

    std::vector<PlatformEncodedVideoPacket> packets = EncodeFrames(*encoder, 640, 360, 119);
    // The earlier packet goes to the front to restore stream order: 1 + 119 packets make the 120
    // frames expected below.
    packets.insert(packets.begin(), drained.begin(), drained.end());
    EXPECT_EQ(encoder->CodecConfiguration(), configuration);
    std::size_t keyFrames = 0;
    for (const PlatformEncodedVideoPacket& packet : packets)
    {
        // Parameter sets belong to the configuration alone. A packet that repeated them would
        // break the split between the two that Decode relies on when it writes the configuration
        // once.
        EXPECT_FALSE(HoldsParameterSets(packet.data, false));
        keyFrames += packet.keyFrame ? 1 : 0;
    }
    // 120 frames at 30 per second are four one-second groups. The check is a lower bound because
    // key frames asked for through Encode can add to them.
    EXPECT_GE(keyFrames, 4u); // one-second key frames at 30 frames per second
    EXPECT_EQ(Decode(configuration, packets, "h264").frames, 120);
    EXPECT_EQ(encoder->Snapshot().framesSubmitted, 120u);
    EXPECT_EQ(encoder->Snapshot().packetsProduced, 120u);
}

TEST(PlatformVideoEncoder, TheSoftwareH264EncoderHoldsBackAtMostOneFrame)
{
    // A producer that renders a frame now and then (a busy machine) gets a frame's packet
    // once the next frame is in: the encoder does not wait for several later frames.
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 1280, 720));
    ASSERT_TRUE(encoder->Start().Succeeded());
    std::vector<PlatformEncodedVideoPacket> packets;
    // After frame n has gone in, n + 1 frames are submitted and at least n packets must exist. For
    // n = 3 that is three packets out of four frames. Draining here would push out the held frame
    // and hide any delay.
    for (std::uint64_t frame = 0; frame < 4; ++frame)
    {
        OutputVideoFrameCapture capture = SurfaceFrame(1280, 720, frame);
        ASSERT_TRUE(encoder->Encode(capture, frame == 0, packets).Succeeded()) << frame;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Packets are produced after Encode has returned, so the counter is polled. The 20-second
        // deadline turns a stalled encoder into a failed check instead of a hang.
        while (encoder->Snapshot().packetsProduced < frame && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GE(encoder->Snapshot().packetsProduced, frame) << "after frame " << frame;
    }
    encoder->Stop();
}

TEST(PlatformVideoEncoder, ARenderNodeWhoseDeviceDoesNotOpenFallsBackToSoftware)
{
    // Unlike the empty path, this reports a node that exists by name but cannot be opened. Both
    // cases must count one unavailable hardware start and carry on in software.
    const RenderNodeProbe broken{"/nonexistent/dri/renderD128"};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 320, 180));
    ASSERT_TRUE(encoder->Start().Succeeded());
    EXPECT_EQ(encoder->Snapshot().hardwareUnavailableStarts, 1u);
    const std::vector<PlatformEncodedVideoPacket> packets = EncodeFrames(*encoder, 320, 180, 10);
    EXPECT_EQ(Decode(encoder->CodecConfiguration(), packets, "h264").frames, 10);
}

TEST(PlatformVideoEncoder, HevcWithAPqTransferIsMainTen)
{
    const RenderNodeProbe none{fs::path()};
    PlatformGpuVideoEncoderConfig config = Config(2, 320, 180);
    // Transfer function 3 alone makes the configuration ten-bit. The profile is then read back
    // from the encoded stream, not from the settings.
    config.transferFunction = 3;
    auto encoder = CreatePlatformGpuVideoEncoder(config);
    ASSERT_TRUE(encoder->Start().Succeeded());
    const std::vector<PlatformEncodedVideoPacket> packets = EncodeFrames(*encoder, 320, 180, 6);
    const Probe probe = Decode(encoder->CodecConfiguration(), packets, "hevc");
    EXPECT_EQ(probe.frames, 6);
    EXPECT_NE(probe.output.find("profile=Main 10"), std::string::npos) << probe.output;
}

// Fills the queue with frames whose content never becomes ready, so none can leave it and the
// limit of eight is reached without depending on timing.
TEST(PlatformVideoEncoder, TheNinthFrameWithEightPendingIsRefusedAsBusy)
{
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 64, 64));
    // An encoder that has not been started accepts nothing.
    EXPECT_FALSE(encoder->AcceptsFrame());
    ASSERT_TRUE(encoder->Start().Succeeded());
    std::vector<PlatformEncodedVideoPacket> packets;
    // Keeps the captures alive while their frames are pending in the encoder.
    std::vector<OutputVideoFrameCapture> held;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(encoder->AcceptsFrame()) << i;
        held.push_back(SurfaceFrame(64, 64, i, false)); // never published: the frames stay pending
        ASSERT_TRUE(encoder->Encode(held.back(), false, packets).Succeeded()) << i;
    }
    // A producer asking first learns of the refusal without making the frame.
    EXPECT_FALSE(encoder->AcceptsFrame());
    OutputVideoFrameCapture ninth = SurfaceFrame(64, 64, 8);
    const OutputResult busy = encoder->Encode(ninth, false, packets);
    // TimedOut is the code for "busy, offer it again" that EncodeFrames loops on, as opposed to a
    // refusal for good.
    EXPECT_EQ(busy.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(encoder->Snapshot().droppedFrames, 1u);
    // The refused frame did not enter the queue, so the peak is 8 and not 9.
    EXPECT_EQ(encoder->Snapshot().peakQueueDepth, 8u);
    encoder->Stop();
    // Stopping discards the eight pending frames, which are added to the one refused before: 1 + 8
    // = 9.
    EXPECT_EQ(encoder->Snapshot().droppedFrames, 9u);
}

TEST(PlatformVideoEncoder, FramesTheEncoderCannotTake)
{
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 64, 64));
    std::vector<PlatformEncodedVideoPacket> packets;
    OutputVideoFrameCapture early = SurfaceFrame(64, 64, 0);
    EXPECT_EQ(encoder->Encode(early, false, packets).code, OutputErrorCode::InvalidState);
    ASSERT_TRUE(encoder->Start().Succeeded());
    OutputVideoFrameCapture foreign = SurfaceFrame(64, 64, 0);
    // Makes the frame claim a device other than the lease's. This is caught from the frame's
    // description and counted as incompatible.
    foreign.gpuTexture.deviceIdentity.registryId = 0x78;
    EXPECT_EQ(encoder->Encode(foreign, false, packets).code, OutputErrorCode::Unsupported);
    EXPECT_EQ(encoder->Snapshot().incompatibleFrames, 1u);
    OutputVideoFrameCapture untimed = SurfaceFrame(64, 64, 0);
    untimed.presentationTime.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
    const OutputResult timing = encoder->Encode(untimed, false, packets);
    EXPECT_EQ(timing.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(timing.message, L"Video timing is unavailable. Try starting again.");
    // 241 is refused and 60 accepted with the same first argument, so the second argument has an
    // upper limit below 241.
    EXPECT_EQ(encoder->UpdateRates(5'000, 241).code, OutputErrorCode::InvalidArgument);
    EXPECT_TRUE(encoder->UpdateRates(5'000, 60).Succeeded());

    PlatformGpuVideoEncoderConfig quality = Config(1, 64, 64);
    quality.rateControl = L"quality";
    auto fixed = CreatePlatformGpuVideoEncoder(quality);
    ASSERT_TRUE(fixed->Start().Succeeded());
    // A constant-quality encoder has no target bitrate, so there is nothing to update even though
    // the same kind of values passed above.
    const OutputResult refused = fixed->UpdateRates(5'000, 30);
    EXPECT_EQ(refused.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(refused.message, L"Bitrate changes are unavailable for this recording quality mode.");
}

TEST(PlatformVideoEncoder, LengthPrefixedSamplesBecomeAnnexB)
{
    std::vector<std::byte> sample;
    // 4,000 is 0x0FA0 and so fills two bytes of its prefix (00 00 0F A0). A reader with the wrong
    // byte order would get a different length, which a single small unit might not make obvious.
    for (const std::uint32_t length : {20u, 4'000u})
    {
        sample.push_back(std::byte{static_cast<std::uint8_t>(length >> 24)});
        sample.push_back(std::byte{static_cast<std::uint8_t>(length >> 16)});
        sample.push_back(std::byte{static_cast<std::uint8_t>(length >> 8)});
        sample.push_back(std::byte{static_cast<std::uint8_t>(length)});
        sample.insert(sample.end(), length, std::byte{0x41});
    }
    std::vector<std::byte> packet;
    ASSERT_TRUE(AppendLengthPrefixedNalUnits(sample, packet));
    // Each four-byte length is replaced by a four-byte start code, so the size does not change: (4
    // + 20) + (4 + 4,000) = 4,028.
    ASSERT_EQ(packet.size(), 4'028u);
    EXPECT_EQ(packet[3], std::byte{1});
    // The first unit takes 24 bytes, so the second start code begins at 24 and its closing 1 is at
    // 27.
    EXPECT_EQ(packet[24 + 3], std::byte{1});

    // The second prefix still promises 4,000 bytes while 3,999 follow.
    std::vector<std::byte> truncated(sample.begin(), sample.end() - 1);
    std::vector<std::byte> refused{std::byte{9}};
    EXPECT_FALSE(AppendLengthPrefixedNalUnits(truncated, refused));
    // The byte put in beforehand is still alone, so a failure leaves the output as it was, without
    // the valid 20-byte unit that came before the broken one.
    EXPECT_EQ(refused.size(), 1u);
    // Eight zero bytes read as two units of length 0, which are refused, as is an empty sample
    // below.
    const std::vector<std::byte> zero(8, std::byte{0});
    EXPECT_FALSE(AppendLengthPrefixedNalUnits(zero, refused));
    EXPECT_FALSE(AppendLengthPrefixedNalUnits({}, refused));
}

// The first luma, Cb and Cr samples of the stream's frames, as the ffmpeg command
// decodes them to 8-bit 4:2:0 (empty when it cannot).
std::vector<std::array<int, 3>> DecodedSamples(const std::vector<std::byte>& configuration,
                                               const std::vector<PlatformEncodedVideoPacket>& packets,
                                               const wchar_t* format, std::uint32_t width, std::uint32_t height)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path stream = folder.Path() / "stream.bin";
    const fs::path raw = folder.Path() / "frames.yuv";
    {
        std::ofstream out(stream, std::ios::binary);
        out.write(reinterpret_cast<const char*>(configuration.data()),
                  static_cast<std::streamsize>(configuration.size()));
        for (const PlatformEncodedVideoPacket& packet : packets)
        {
            out.write(reinterpret_cast<const char*>(packet.data.data()),
                      static_cast<std::streamsize>(packet.data.size()));
        }
    }
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder.Path();
    // The passthrough mode stops ffmpeg from repeating or dropping pictures to even out the frame
    // rate, so the raw file holds one picture per decoded frame.
    request.arguments = {L"-v",          L"error", L"-f",       format,      L"-i",      stream.wstring(), L"-fps_mode",
                         L"passthrough", L"-f",    L"rawvideo", L"-pix_fmt", L"yuv420p", raw.wstring()};
    request.timeoutMilliseconds = 120'000;
    Orvex::Platform::Process::Run(request);
    // If ffmpeg wrote no file, this stream yields no bytes and the function returns an empty list
    // for the caller to reject.
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t luma = std::size_t{width} * height;
    // A 4:2:0 picture is a full luma plane and two chroma planes of a quarter each: at 64x48 that
    // is 3,072 + 2 * 768 = 4,608 bytes.
    const std::size_t frame = luma + 2 * (luma / 4);
    std::vector<std::array<int, 3>> samples;
    for (std::size_t at = 0; at + frame <= bytes.size(); at += frame)
    {
        // Plain char may be signed, in which case a sample of 240 would read as -16 without the
        // step through unsigned char.
        const auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[at + i])); };
        // The planes follow one another, so at 64x48 the first Cb sample is at 3,072 and the first
        // Cr sample at 3,840.
        samples.push_back({byte(0), byte(luma), byte(luma + luma / 4)});
    }
    return samples;
}

// Adds the owner and timing that the encoder needs to the fixture's texture frames. Its tests use
// the fixture's own lease, so textures and encoder share one device.
class TextureFrameEncoding : public Orvex::Tests::Output::TextureFrames
{
protected:
    OutputVideoFrameCapture Timed(OutputVideoFrameCapture capture, std::int64_t index)
    {
        capture.ownerId = L"recording-1";
        // Time and duration use the same 1 and 30, so consecutive indexes are exactly one duration
        // apart, matching the frame rate in Config.
        capture.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, index, 1, 30, 0, 0};
        capture.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 30, 0, 0};
        return capture;
    }
};

// Texture objects of this process reach the encoder: H.264 through the GPU's NV12
// conversion, 8-bit HEVC through its I420 one, HEVC Main 10 from rows the GPU copies
// back. A solid red picture
// decodes as BT.709 limited red (Y 63, Cb 102, Cr 240), so the planes land where the
// codec reads them.
TEST_F(TextureFrameEncoding, TextureObjectsEncodeAndDecodeAsTheirPicture)
{
    const RenderNodeProbe none{fs::path()};
    struct Case
    {
        std::uint32_t codec;
        OrvexRuntimeTransferFunction transfer;
        const wchar_t* format;
    };
    for (const Case& c : {Case{1, 1, L"h264"}, Case{2, 1, L"hevc"}, Case{2, 3, L"hevc"}})
    {
        PlatformGpuVideoEncoderConfig config = Config(c.codec, 64, 48);
        config.transferFunction = c.transfer;
        config.gpuContext = Lease();
        auto encoder = CreatePlatformGpuVideoEncoder(config);
        ASSERT_TRUE(encoder->Start().Succeeded());
        std::vector<PlatformEncodedVideoPacket> all;
        std::vector<PlatformEncodedVideoPacket> packets;
        constexpr int Frames = 12;
        for (int i = 0; i < Frames; ++i)
        {
            OutputVideoFrameCapture capture = Timed(TextureFrame(
                                                        64, 48,
                                                        [](std::uint32_t, std::uint32_t) {
                                                            return Orvex::Tests::Output::Rgb{255, 0, 0};
                                                        },
                                                        1, true),
                                                    i);
            OutputResult result;
            for (int attempt = 0; attempt < 2'000; ++attempt)
            {
                result = encoder->Encode(capture, i == 0, packets);
                all.insert(all.end(), packets.begin(), packets.end());
                if (result.code != OutputErrorCode::TimedOut)
                {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        }
        ASSERT_TRUE(encoder->Drain(packets).Succeeded());
        all.insert(all.end(), packets.begin(), packets.end());
        EXPECT_EQ(encoder->Snapshot().framesSubmitted, static_cast<std::uint64_t>(Frames));
        const auto samples = DecodedSamples(encoder->CodecConfiguration(), all, c.format, 64, 48);
        // Fatal on purpose: with an empty list the loop below would check nothing and the test
        // would pass.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(Frames)) << c.format;
        for (const auto& sample : samples)
        {
            // The expected values follow from full red: Y = 16 + 219 * 0.2126, about 63, and Cb =
            // 128 - 224 * 0.1146, about 102, with Cr at its maximum of 240. The margin of 3 allows
            // for rounding and lossy coding, yet swapped chroma planes would miss by far.
            EXPECT_NEAR(sample[0], 63, 3) << c.format;
            EXPECT_NEAR(sample[1], 102, 3) << c.format;
            EXPECT_NEAR(sample[2], 240, 3) << c.format;
        }
    }
}

// Submits a texture whose event has not been signalled and lets another thread signal it later, so
// the drain has to wait for the picture instead of giving up or encoding it early.
TEST_F(TextureFrameEncoding, ATextureFrameWaitsForItsEventAndDrainReturnsIt)
{
    const RenderNodeProbe none{fs::path()};
    PlatformGpuVideoEncoderConfig config = Config(1, 64, 48);
    config.gpuContext = Lease();
    auto encoder = CreatePlatformGpuVideoEncoder(config);
    ASSERT_TRUE(encoder->Start().Succeeded());
    std::shared_ptr<Gpu::SharedEvent> event;
    OutputVideoFrameCapture capture =
        Timed(TextureFrame(
                  64, 48,
                  [](std::uint32_t x, std::uint32_t y) {
                      return Orvex::Tests::Output::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9};
                  },
                  4, false, &event),
              0);
    std::vector<PlatformEncodedVideoPacket> packets;
    // Encode accepts the frame at once and leaves the waiting to the encoder, hence no packet yet.
    ASSERT_TRUE(encoder->Encode(capture, true, packets).Succeeded());
    EXPECT_TRUE(packets.empty());
    // The encoder thread waits for the event in bounded steps; Drain waits for it.
    std::thread producer(
        [event]
        {
            // The delay makes it likely that Drain is already waiting when the signal comes. The
            // lambda holds its own shared pointer to the event.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // 4 is the value the frame was created to wait for.
            event->Signal(4);
        });
    ASSERT_TRUE(encoder->Drain(packets).Succeeded());
    producer.join();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_TRUE(packets[0].keyFrame);
    EXPECT_EQ(Decode(encoder->CodecConfiguration(), packets, "h264").frames, 1);
}

TEST_F(TextureFrameEncoding, AFailedGpuConversionIsReportedOnceAndTheEncoderGoesOn)
{
    const RenderNodeProbe none{fs::path()};
    PlatformGpuVideoEncoderConfig config = Config(1, 64, 48);
    config.gpuContext = Lease();
    auto encoder = CreatePlatformGpuVideoEncoder(config);
    ASSERT_TRUE(encoder->Start().Succeeded());
    const auto red = [](std::uint32_t, std::uint32_t) { return Orvex::Tests::Output::Rgb{255, 0, 0}; };
    std::vector<PlatformEncodedVideoPacket> packets;
    OutputVideoFrameCapture lost = Timed(TextureFrame(64, 48, red, 1, true), 0);
    // Armed after the frame is built and directly before Encode, so that the submit that fails
    // belongs to the encoder's conversion.
    device->FailNextSubmitAsLostForTesting();
    // Handing in the frame still succeeds, because the conversion fails afterwards. The error
    // reaches the caller through the next Drain.
    ASSERT_TRUE(encoder->Encode(lost, true, packets).Succeeded());
    const OutputResult failed = encoder->Drain(packets);
    EXPECT_EQ(failed.code, OutputErrorCode::Failed);
    EXPECT_EQ(failed.message, L"Video processing stopped. Try starting the output again.");
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(encoder->Snapshot().lastNativeStatus, static_cast<std::int32_t>(Gpu::kCommandBufferErrorDeviceLost));
    // The lost frame counts as dropped, so it is accounted for although it gave no packet.
    EXPECT_EQ(encoder->Snapshot().droppedFrames, 1u);

    OutputVideoFrameCapture next = Timed(TextureFrame(64, 48, red, 1, true), 1);
    // A key frame is requested again because the first one was lost, and a decoder could not begin
    // on a picture that refers to it. Success here also shows that the earlier error is not
    // reported twice.
    ASSERT_TRUE(encoder->Encode(next, true, packets).Succeeded());
    ASSERT_TRUE(encoder->Drain(packets).Succeeded());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Decode(encoder->CodecConfiguration(), packets, "h264").frames, 1);
}

// Sends frames that are each wrong in one respect to a single encoder. The incompatible count
// separates a frame whose description does not fit from one whose texture does not.
TEST_F(TextureFrameEncoding, TextureFramesTheEncoderCannotTake)
{
    const RenderNodeProbe none{fs::path()};
    PlatformGpuVideoEncoderConfig config = Config(1, 64, 48);
    config.gpuContext = Lease();
    auto encoder = CreatePlatformGpuVideoEncoder(config);
    ASSERT_TRUE(encoder->Start().Succeeded());
    std::vector<PlatformEncodedVideoPacket> packets;
    const auto red = [](std::uint32_t, std::uint32_t) { return Orvex::Tests::Output::Rgb{255, 0, 0}; };

    OutputVideoFrameCapture small = Timed(TextureFrame(32, 48, red, 1, true), 0);
    EXPECT_EQ(encoder->Encode(small, false, packets).code, OutputErrorCode::Unsupported) << "another size";
    EXPECT_EQ(encoder->Snapshot().incompatibleFrames, 1u);
    // Messages naming the encoder reach callers as the generic sentence: the code and
    // the count of incompatible frames tell these refusals apart.
    OutputVideoFrameCapture resized = Timed(TextureFrame(32, 48, red, 1, true), 0);
    // The description now claims the right width while the texture is still 32 wide, so the frame
    // passes the first check and fails at the texture.
    resized.format.width = 64;
    EXPECT_EQ(encoder->Encode(resized, false, packets).code, OutputErrorCode::Unsupported) << "the texture's size";
    EXPECT_EQ(encoder->Snapshot().incompatibleFrames, 1u) << "a compatible frame with an incompatible texture";
    OutputVideoFrameCapture lost = Timed(TextureFrame(64, 48, red, 1, true), 0);
    // Points the frame at an event that does not exist. This is a failure of the frame's
    // synchronisation, not an unsupported format, hence the different code.
    lost.gpuSync.waitEvent = 0x7FFFFFFF;
    EXPECT_EQ(encoder->Encode(lost, false, packets).code, OutputErrorCode::Failed) << "an event that is gone";
    OutputVideoFrameCapture deep = Timed(TextureFrame(64, 48, red, 1, true), 0);
    deep.format.pixelFormat = 12;
    EXPECT_EQ(encoder->Encode(deep, false, packets).message, L"The selected video format cannot be encoded.");

    auto otherDevice = Gpu::Device::Create(0);
    ASSERT_TRUE(otherDevice);
    PlatformGpuVideoEncoderConfig elsewhere = config;
    // Only the lease's device is exchanged. The frame's own description stays as it was, so the
    // mismatch shows up at the texture and the incompatible count stays at zero.
    elsewhere.gpuContext.context.device = otherDevice->Handles().device;
    auto foreign = CreatePlatformGpuVideoEncoder(elsewhere);
    ASSERT_TRUE(foreign->Start().Succeeded());
    OutputVideoFrameCapture frame = Timed(TextureFrame(64, 48, red, 1, true), 0);
    EXPECT_EQ(foreign->Encode(frame, false, packets).code, OutputErrorCode::Unsupported)
        << "a texture of another device than the lease's";
    EXPECT_EQ(foreign->Snapshot().incompatibleFrames, 0u);
    // None of the refused frames may count as submitted.
    EXPECT_EQ(encoder->Snapshot().framesSubmitted, 0u);
}

} // namespace
