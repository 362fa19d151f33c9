/*
 * Runs the packet decoder on MJPEG packets and checks frames, size limits, refused configurations,
 * closing and the choice of software. The packets come from one small generated clip, read through
 * the FFmpeg function table and then kept for the whole process. Tests start from the same camera
 * configuration, changed where needed, and open their own decoder from a runtime that is gone
 * before the first packet. Checks that the libraries are released look at the whole process, so no
 * runtime or open decoder may still be alive at that point.
 */
#include "runtime/media/ffmpeg/FfmpegPacketVideoDecoder.h"

#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "tests/media/support/MappedLibraries.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// The packets of a file's first stream, read with the staged libraries.
std::vector<std::vector<std::byte>> ReadPackets(const fs::path& file)
{
    // The runtime lives only for this call, and the function table is used only while it is
    // loaded. What is returned must therefore hold no FFmpeg memory.
    FfmpegRuntime runtime(ToolsRoot());
    EXPECT_TRUE(runtime.Load().Succeeded());
    const FunctionTable& ffmpeg = runtime.Functions();
    AVFormatContext* context = nullptr;
    std::vector<std::vector<std::byte>> packets;
    // A failed open frees the context and leaves it null, so there is nothing to close on this
    // path. The empty list then fails the packet count check in DecodesCameraJpegFrames.
    if (ffmpeg.avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0)
    {
        return packets;
    }
    AVPacket* packet = ffmpeg.av_packet_alloc();
    // Ends on the first negative return, be it the end of the file or a read error. No stream
    // index is compared, which works because the generated clip has a single video stream.
    while (ffmpeg.av_read_frame(context, packet) >= 0)
    {
        const auto* data = reinterpret_cast<const std::byte*>(packet->data);
        // Copies the bytes before the unref below, which drops the packet's hold on its buffer.
        packets.emplace_back(data, data + packet->size);
        ffmpeg.av_packet_unref(packet);
    }
    ffmpeg.av_packet_free(&packet);
    ffmpeg.avformat_close_input(&context);
    return packets;
}

const std::vector<std::vector<std::byte>>& MjpegPackets()
{
    // Built on first use and shared by later tests, so the clip is encoded only once. At 30 frames
    // a second, 0.2 seconds give 6 packets. Each MJPEG packet is a complete picture, so tests may
    // decode packet 0 or 1 alone. The yuvj420p format is full-range 4:2:0, hence the I420 and
    // full-range checks on the frames.
    static const auto packets = ReadPackets(MakeMedia(
        "camera-420.mkv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=0.2", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}));
    return packets;
}

FfmpegPacketVideoDecoderConfig CameraConfig()
{
    FfmpegPacketVideoDecoderConfig config;
    config.videoCodec = EncodedVideoCodec::Mjpeg;
    config.width = 320;
    config.height = 240;
    // This is a preference, not a demand: the tests expect these decoders to open and report
    // software decoding.
    config.hardwareMode = FfmpegVideoDecodeMemoryRequirement::PreferHardware;
    config.sourceLabel = L"camera-video";
    config.stageLabel = L"camera-capture";
    return config;
}

std::unique_ptr<FfmpegPacketVideoDecoder> OpenOrFail(const FfmpegPacketVideoDecoderConfig& config)
{
    // The runtime is a temporary destroyed at the end of this statement, so the decoder has to
    // keep the libraries usable by itself.
    FfmpegPacketVideoDecoderOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenPacketVideoDecoder(config);
    EXPECT_TRUE(opened.result.Succeeded());
    return std::move(opened.decoder);
}

TEST(PacketVideoDecoderTest, DecodesCameraJpegFrames)
{
    ASSERT_EQ(MjpegPackets().size(), 6u);
    auto decoder = OpenOrFail(CameraConfig());
    ASSERT_NE(decoder, nullptr);
    EXPECT_FALSE(decoder->HardwareDecoding());
    std::int64_t time = 1000;
    for (const auto& packet : MjpegPackets())
    {
        const FfmpegPacketVideoDecodeResult decoded = decoder->Decode(packet, time, true);
        ASSERT_TRUE(decoded.result.Succeeded());
        // One packet in must give one frame out in the same call. A decoder that held frames back
        // would fail on the first packet.
        ASSERT_EQ(decoded.frames.size(), 1u);
        const FfmpegDecodedVideoFrame& frame = decoded.frames[0];
        EXPECT_EQ(frame.width, 320u);
        EXPECT_EQ(frame.height, 240u);
        EXPECT_EQ(frame.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_I420);
        EXPECT_EQ(frame.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
        EXPECT_EQ(frame.presentationTime.value, time);
        EXPECT_EQ(frame.presentationTime.timebaseDenominator, 1000000000u);
        EXPECT_EQ(frame.sourcePath, fs::path("camera-video"));
        // One thirtieth of a second in nanoseconds, matching the timebase checked above: the times
        // run 1000, 33334333, 66667666 and so on.
        time += 33333333;
    }
    EXPECT_TRUE(decoder->Flush().Succeeded());
}

TEST(PacketVideoDecoderTest, PacketsUpTo64MiBAreTaken)
{
    auto decoder = OpenOrFail(CameraConfig());
    ASSERT_NE(decoder, nullptr);
    // A JPEG with padding after its end marker, to the limit exactly.
    std::vector<std::byte> padded = MjpegPackets()[0];
    // Growing the vector fills it with zero bytes up to 67108864, the largest size taken. The
    // picture itself is unchanged, so one frame is still expected.
    padded.resize(64u * 1024u * 1024u);
    const FfmpegPacketVideoDecodeResult largest = decoder->Decode(padded, 0, true);
    EXPECT_TRUE(largest.result.Succeeded());
    EXPECT_EQ(largest.frames.size(), 1u);

    // One byte over the limit is refused as a bad argument. So is an empty packet, which
    // libavcodec itself would take as the signal to drain.
    padded.push_back(std::byte{0});
    EXPECT_EQ(decoder->Decode(padded, 0, true).result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(decoder->Decode({}, 0, true).result.code, MediaErrorCode::InvalidArgument);
    // Still usable after a refused packet.
    EXPECT_EQ(decoder->Decode(MjpegPackets()[1], 1, true).frames.size(), 1u);
}

TEST(PacketVideoDecoderTest, ConfigurationsAreCheckedBeforeLoading)
{
    // Starts from a configuration that opens and applies one change, so a refusal can only come
    // from that change.
    const auto refused = [](void (*change)(FfmpegPacketVideoDecoderConfig&))
    {
        FfmpegPacketVideoDecoderConfig config = CameraConfig();
        change(config);
        return FfmpegRuntime(ToolsRoot()).OpenPacketVideoDecoder(config).result;
    };
    // The width is one above 16384. The zero height is refused because the width is still 320;
    // both at zero are accepted further down.
    for (auto change : std::initializer_list<void (*)(FfmpegPacketVideoDecoderConfig&)>{
             [](FfmpegPacketVideoDecoderConfig& c) { c.width = 16385; },
             [](FfmpegPacketVideoDecoderConfig& c) { c.height = 0; },
             [](FfmpegPacketVideoDecoderConfig& c) { c.hardwareMode = static_cast<FfmpegVideoDecodeMemoryRequirement>(0); },
             [](FfmpegPacketVideoDecoderConfig& c) { c.hardwareMode = FfmpegVideoDecodeMemoryRequirement::SoftwareBgra; },
             [](FfmpegPacketVideoDecoderConfig& c) { c.hardwareMode = FfmpegVideoDecodeMemoryRequirement::RequireHardware; },
             [](FfmpegPacketVideoDecoderConfig& c) { c.sourceLabel.clear(); },
             [](FfmpegPacketVideoDecoderConfig& c) { c.stageLabel.clear(); },
         })
    {
        const MediaResult result = refused(change);
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        // "...decoder configuration is invalid." names the decoder: no key of its own.
        EXPECT_EQ(result.messageKey, L"status.1399a5710a2e0e83");
    }
    EXPECT_TRUE(FfmpegLibrariesReleased());

    // A codec outside the known values is reported under a message key different from the one
    // shared by the refusals above.
    const MediaResult codec = refused([](FfmpegPacketVideoDecoderConfig& c) { c.videoCodec = static_cast<EncodedVideoCodec>(10); });
    EXPECT_EQ(codec.messageKey, L"native.5556d0ad54dc8a1e");
    EXPECT_EQ(refused([](FfmpegPacketVideoDecoderConfig& c) { c.videoCodec = static_cast<EncodedVideoCodec>(0); }).messageKey,
              L"native.5556d0ad54dc8a1e");

    // With both sides zero the decoder opens without a size given in advance.
    FfmpegPacketVideoDecoderConfig unsized = CameraConfig();
    unsized.width = 0;
    unsized.height = 0;
    EXPECT_NE(OpenOrFail(unsized), nullptr);
}

TEST(PacketVideoDecoderTest, ClosedDecodersRefuseOnlyDecoding)
{
    auto decoder = OpenOrFail(CameraConfig());
    ASSERT_NE(decoder, nullptr);
    EXPECT_TRUE(decoder->Close().Succeeded());
    // After Close only Decode fails; Flush and a second Close still succeed. The libraries must be
    // free although the decoder object still exists, so Close itself has to give up its hold on
    // them.
    EXPECT_EQ(decoder->Decode(MjpegPackets()[0], 0, true).result.code, MediaErrorCode::InvalidArgument);
    EXPECT_TRUE(decoder->Flush().Succeeded());
    EXPECT_TRUE(decoder->Close().Succeeded());
    EXPECT_TRUE(FfmpegLibrariesReleased());
}

TEST(PacketVideoDecoderTest, H264FallsBackToSoftwareUnlessHardwareIsRequired)
{
    FfmpegPacketVideoDecoderConfig config = CameraConfig();
    config.videoCodec = EncodedVideoCodec::H264;
    config.sourceLabel = L"guest-video";
    config.stageLabel = L"guest-webrtc";
    // Opened before the render node override exists, to cover the plain software case first. The
    // override then lasts until the end of the test.
    auto software = OpenOrFail(config);
    ASSERT_NE(software, nullptr);
    EXPECT_FALSE(software->HardwareDecoding());

    // With a render node H.264 has a VA-API configuration, which cannot come up
    // without a graphics lease: the preferring decoder still opens, in software.
    RenderNodeOverride node{"/nonexistent/renderD128"};
    auto preferred = OpenOrFail(config);
    ASSERT_NE(preferred, nullptr);
    EXPECT_FALSE(preferred->HardwareDecoding());
}

} // namespace
