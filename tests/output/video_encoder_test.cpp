#include "foundation/process/ChildProcess.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native::Output;
namespace Gpu = Orvex::Platform::Gpu;
namespace fs = std::filesystem;

int g_deviceStandIn = 0;

Orvex::Native::Core::GpuContextLease Lease()
{
    Orvex::Native::Core::GpuContextLease lease;
    lease.context.size = sizeof(OrvexNativeGpuContext);
    lease.context.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.device = &g_deviceStandIn;
    lease.context.commandQueue = &g_deviceStandIn;
    lease.context.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    lease.context.adapter.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.adapter.registryId = 0x77;
    lease.context.adapterToken = 1;
    lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY;
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

PlatformGpuVideoEncoderConfig Config(std::uint32_t codec, std::uint32_t width, std::uint32_t height)
{
    PlatformGpuVideoEncoderConfig config;
    config.ownerId = L"recording-1";
    config.codec = codec;
    config.encoderName = codec == 1 ? L"h264_hardware" : L"hevc_hardware";
    config.preset = L"veryfast";
    config.ffmpegToolsRoot = fs::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg";
    config.width = width;
    config.height = height;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    config.bitrateKbps = 1'000;
    config.keyFrameIntervalSeconds = 1;
    config.gpuContext = Lease();
    return config;
}

// A moving BGRA picture on a surface, published at `value` when `publish` is set.
OutputVideoFrameCapture Frame(std::uint32_t width, std::uint32_t height, std::uint64_t index, bool publish = true)
{
    const std::uint64_t rowBytes = Gpu::AlignSurfaceBytesPerRow(std::uint64_t{width} * 4);
    auto surface = Gpu::Surface::Create(
        {width, height, 4, rowBytes, Gpu::AlignSurfaceAllocationSize(rowBytes * height), Gpu::kPixelFormatBGRA8Unorm});
    std::uint8_t* data = surface->PlaneData(0);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::uint8_t* p = data + y * rowBytes + x * 4;
            p[0] = static_cast<std::uint8_t>(x + index * 4);
            p[1] = static_cast<std::uint8_t>(y * 2);
            p[2] = static_cast<std::uint8_t>((x ^ y) + index);
            p[3] = 255;
        }
    }
    if (publish)
    {
        surface->Publish(1);
    }
    OutputVideoFrameCapture capture;
    capture.ownerId = L"recording-1";
    capture.storage = OutputCaptureGpuTexture;
    capture.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    capture.format.width = width;
    capture.format.height = height;
    capture.gpuPixelFormat = Gpu::kPixelFormatBGRA8Unorm;
    capture.gpuTexture.size = sizeof(OrvexGpuTextureResource);
    capture.gpuTexture.backend = ORVEX_GPU_BACKEND_VULKAN;
    capture.gpuTexture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    capture.gpuTexture.handle = surface->Id();
    capture.gpuTexture.planeCount = 1;
    capture.gpuTexture.deviceIdentity = Lease().context.adapter;
    capture.gpuSync.size = sizeof(OrvexGpuSynchronizationPoint);
    capture.gpuSync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    capture.gpuSync.waitEvent = 1;
    capture.gpuSync.waitValue = 1;
    capture.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(index), 1, 30, 0, 0};
    capture.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 30, 0, 0};
    capture.gpuLifetime = std::move(surface);
    return capture;
}

// Restores the render node scan when a test replaced it.
struct RenderNodeProbe
{
    explicit RenderNodeProbe(fs::path node)
    {
        Orvex::Platform::Media::SetRenderNodeProbeForTesting([node] { return node; });
    }
    ~RenderNodeProbe() { Orvex::Platform::Media::SetRenderNodeProbeForTesting({}); }
};

struct Probe
{
    std::string output;
    int frames = -1;
};

// ffprobe's reading of an Annex B stream: the frames it decodes and its profile.
Probe Decode(const std::vector<std::byte>& configuration, const std::vector<PlatformEncodedVideoPacket>& packets,
             const char* format)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "stream.bin";
    {
        std::ofstream out(file, std::ios::binary);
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
    request.standardOutput = [&probe](std::span<const std::uint8_t> chunk)
    { probe.output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Orvex::Platform::Process::Run(request);
    const std::size_t at = probe.output.find("nb_read_frames=");
    if (at != std::string::npos)
    {
        probe.frames = std::stoi(probe.output.substr(at + 15));
    }
    return probe;
}

// Encodes `count` frames, retrying a frame the encoder is too busy to take.
std::vector<PlatformEncodedVideoPacket> EncodeFrames(IPlatformGpuVideoEncoder& encoder, std::uint32_t width,
                                                     std::uint32_t height, std::uint64_t count)
{
    std::vector<PlatformEncodedVideoPacket> all;
    std::vector<PlatformEncodedVideoPacket> packets;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        OutputVideoFrameCapture capture = Frame(width, height, i);
        OutputResult result;
        for (int attempt = 0; attempt < 2'000; ++attempt)
        {
            result = encoder.Encode(capture, i == 0, packets);
            all.insert(all.end(), packets.begin(), packets.end());
            if (result.code != OutputErrorCode::TimedOut)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(result.Succeeded()) << i;
    }
    EXPECT_TRUE(encoder.Drain(packets).Succeeded());
    all.insert(all.end(), packets.begin(), packets.end());
    return all;
}

bool HoldsParameterSets(const std::vector<std::byte>& data, bool hevc)
{
    for (std::size_t i = 0; i + 4 < data.size(); ++i)
    {
        if (data[i] == std::byte{0} && data[i + 1] == std::byte{0} && data[i + 2] == std::byte{1})
        {
            const int header = std::to_integer<int>(data[i + 3]);
            const int type = hevc ? (header >> 1) & 0x3F : header & 0x1F;
            if (hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8))
            {
                return true;
            }
        }
    }
    return false;
}

TEST(PlatformVideoEncoder, RatesFromTheConfiguration)
{
    PlatformGpuVideoEncoderConfig config = Config(1, 64, 64);
    config.frameRateNumerator = 30000;
    config.frameRateDenominator = 1001;
    config.keyFrameIntervalSeconds = 0;
    config.bitrateKbps = 6'000;
    PlatformEncoderRates rates = ResolvePlatformEncoderRates(config);
    EXPECT_EQ(rates.expectedFrameRate, 30);
    EXPECT_EQ(rates.keyFrameIntervalSeconds, 1.0);
    EXPECT_EQ(rates.bitRate, 6'000'000);
    config.frameRateNumerator = 1;
    config.frameRateDenominator = 2;
    config.bitrateKbps = 3'000'000;
    rates = ResolvePlatformEncoderRates(config);
    EXPECT_EQ(rates.expectedFrameRate, 1);
    EXPECT_EQ(rates.bitRate, 2'147'483'647);
    config.transferFunction = 3;
    EXPECT_TRUE(IsTenBitPlatformEncoderConfig(config));
    EXPECT_TRUE(IsKnownVideoRateControl(L"quality"));
    EXPECT_FALSE(IsKnownVideoRateControl(L"CBR"));
}

TEST(PlatformVideoEncoder, StartRefusesWhatItCannotEncodeBeforeOpeningAnything)
{
    PlatformGpuVideoEncoderConfig hdr = Config(1, 64, 64);
    hdr.colorSpace = 4;
    auto encoder = CreatePlatformGpuVideoEncoder(hdr);
    EXPECT_EQ(encoder->Start().code, OutputErrorCode::Unsupported);
    EXPECT_EQ(encoder->Snapshot().hardwareUnavailableStarts, 0u);

    PlatformGpuVideoEncoderConfig slow = Config(1, 64, 64);
    slow.preset = L"slow";
    EXPECT_EQ(CreatePlatformGpuVideoEncoder(slow)->Start().code, OutputErrorCode::Unsupported);
    PlatformGpuVideoEncoderConfig odd = Config(1, 63, 64);
    EXPECT_EQ(CreatePlatformGpuVideoEncoder(odd)->Start().code, OutputErrorCode::Unsupported);
    PlatformGpuVideoEncoderConfig noLease = Config(1, 64, 64);
    noLease.gpuContext = {};
    EXPECT_EQ(CreatePlatformGpuVideoEncoder(noLease)->Start().code, OutputErrorCode::Unsupported);

    const RenderNodeProbe none{fs::path()};
    auto stopped = CreatePlatformGpuVideoEncoder(Config(1, 64, 64));
    ASSERT_TRUE(stopped->Start().Succeeded());
    EXPECT_EQ(stopped->Start().code, OutputErrorCode::InvalidState);
    stopped->Stop();
    EXPECT_EQ(stopped->Start().code, OutputErrorCode::Unsupported);
}

TEST(PlatformVideoEncoder, WithoutARenderNodeH264FramesEncodeInSoftwareAndDecode)
{
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 640, 360));
    ASSERT_TRUE(encoder->Start().Succeeded());
    EXPECT_EQ(encoder->Snapshot().hardwareUnavailableStarts, 1u);

    std::vector<PlatformEncodedVideoPacket> first;
    OutputVideoFrameCapture capture = Frame(640, 360, 0);
    ASSERT_TRUE(encoder->Encode(capture, true, first).Succeeded());
    EXPECT_TRUE(first.empty());
    std::vector<PlatformEncodedVideoPacket> drained;
    ASSERT_TRUE(encoder->Drain(drained).Succeeded());
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_TRUE(drained[0].keyFrame);
    const std::vector<std::byte> configuration = encoder->CodecConfiguration();
    ASSERT_FALSE(configuration.empty());
    EXPECT_TRUE(HoldsParameterSets(configuration, false));

    std::vector<PlatformEncodedVideoPacket> packets = EncodeFrames(*encoder, 640, 360, 119);
    packets.insert(packets.begin(), drained.begin(), drained.end());
    EXPECT_EQ(encoder->CodecConfiguration(), configuration);
    std::size_t keyFrames = 0;
    for (const PlatformEncodedVideoPacket& packet : packets)
    {
        EXPECT_FALSE(HoldsParameterSets(packet.data, false));
        keyFrames += packet.keyFrame ? 1 : 0;
    }
    EXPECT_GE(keyFrames, 4u); // one-second key frames at 30 frames per second
    EXPECT_EQ(Decode(configuration, packets, "h264").frames, 120);
    EXPECT_EQ(encoder->Snapshot().framesSubmitted, 120u);
    EXPECT_EQ(encoder->Snapshot().packetsProduced, 120u);
}

TEST(PlatformVideoEncoder, ARenderNodeWhoseDeviceDoesNotOpenFallsBackToSoftware)
{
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
    config.transferFunction = 3;
    auto encoder = CreatePlatformGpuVideoEncoder(config);
    ASSERT_TRUE(encoder->Start().Succeeded());
    const std::vector<PlatformEncodedVideoPacket> packets = EncodeFrames(*encoder, 320, 180, 6);
    const Probe probe = Decode(encoder->CodecConfiguration(), packets, "hevc");
    EXPECT_EQ(probe.frames, 6);
    EXPECT_NE(probe.output.find("profile=Main 10"), std::string::npos) << probe.output;
}

TEST(PlatformVideoEncoder, TheNinthFrameWithEightPendingIsRefusedAsBusy)
{
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 64, 64));
    ASSERT_TRUE(encoder->Start().Succeeded());
    std::vector<PlatformEncodedVideoPacket> packets;
    std::vector<OutputVideoFrameCapture> held;
    for (int i = 0; i < 8; ++i)
    {
        held.push_back(Frame(64, 64, i, false)); // never published: the frames stay pending
        ASSERT_TRUE(encoder->Encode(held.back(), false, packets).Succeeded()) << i;
    }
    OutputVideoFrameCapture ninth = Frame(64, 64, 8);
    const OutputResult busy = encoder->Encode(ninth, false, packets);
    EXPECT_EQ(busy.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(encoder->Snapshot().droppedFrames, 1u);
    EXPECT_EQ(encoder->Snapshot().peakQueueDepth, 8u);
    encoder->Stop();
    EXPECT_EQ(encoder->Snapshot().droppedFrames, 9u);
}

TEST(PlatformVideoEncoder, FramesTheEncoderCannotTake)
{
    const RenderNodeProbe none{fs::path()};
    auto encoder = CreatePlatformGpuVideoEncoder(Config(1, 64, 64));
    std::vector<PlatformEncodedVideoPacket> packets;
    OutputVideoFrameCapture early = Frame(64, 64, 0);
    EXPECT_EQ(encoder->Encode(early, false, packets).code, OutputErrorCode::InvalidState);
    ASSERT_TRUE(encoder->Start().Succeeded());
    OutputVideoFrameCapture foreign = Frame(64, 64, 0);
    foreign.gpuTexture.deviceIdentity.registryId = 0x78;
    EXPECT_EQ(encoder->Encode(foreign, false, packets).code, OutputErrorCode::Unsupported);
    EXPECT_EQ(encoder->Snapshot().incompatibleFrames, 1u);
    OutputVideoFrameCapture untimed = Frame(64, 64, 0);
    untimed.presentationTime.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
    const OutputResult timing = encoder->Encode(untimed, false, packets);
    EXPECT_EQ(timing.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(timing.message, L"Video timing is unavailable. Try starting again.");
    EXPECT_EQ(encoder->UpdateRates(5'000, 241).code, OutputErrorCode::InvalidArgument);
    EXPECT_TRUE(encoder->UpdateRates(5'000, 60).Succeeded());

    PlatformGpuVideoEncoderConfig quality = Config(1, 64, 64);
    quality.rateControl = L"quality";
    auto fixed = CreatePlatformGpuVideoEncoder(quality);
    ASSERT_TRUE(fixed->Start().Succeeded());
    const OutputResult refused = fixed->UpdateRates(5'000, 30);
    EXPECT_EQ(refused.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(refused.message, L"Bitrate changes are unavailable for this recording quality mode.");
}

TEST(PlatformVideoEncoder, LengthPrefixedSamplesBecomeAnnexB)
{
    std::vector<std::byte> sample;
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
    ASSERT_EQ(packet.size(), 4'028u);
    EXPECT_EQ(packet[3], std::byte{1});
    EXPECT_EQ(packet[24 + 3], std::byte{1});

    std::vector<std::byte> truncated(sample.begin(), sample.end() - 1);
    std::vector<std::byte> refused{std::byte{9}};
    EXPECT_FALSE(AppendLengthPrefixedNalUnits(truncated, refused));
    EXPECT_EQ(refused.size(), 1u);
    const std::vector<std::byte> zero(8, std::byte{0});
    EXPECT_FALSE(AppendLengthPrefixedNalUnits(zero, refused));
    EXPECT_FALSE(AppendLengthPrefixedNalUnits({}, refused));
}

} // namespace
