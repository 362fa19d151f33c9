/*
 * Tests the service that gives the guest engine its video codec callbacks. The first tests need no
 * GPU: they check the key frame interval, the limits on codec configs and the parameter sets put
 * in front of key frames. The others have ffmpeg write a short H.264 file, split it into access
 * units, pass these one by one to decodeFrame and collect the pictures in a DecodedSink. A picture
 * the sink accepts belongs to the test until its release function is called, and this ownership
 * decides when a surface can be used again.
 */
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/guest/GuestHardwareVideoCodecService.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"
#include "platform-linux/gpu/GpuSurface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Guest;

// Takes ints because std::byte has no implicit conversion from them; the values must fit in a
// byte.
std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (const int value : values)
    {
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

// The struct carries its own size in the first field. A width and height of 0 are allowed for a
// decoder only, which then learns the picture size from the stream.
OrvexGuestWebRtcVideoCodecConfig Config(std::uint32_t width, std::uint32_t height, std::uint32_t kbps,
                                        std::uint32_t fps, std::uint32_t keyFrameInterval = 60)
{
    return OrvexGuestWebRtcVideoCodecConfig{sizeof(OrvexGuestWebRtcVideoCodecConfig), 1, width, height, kbps, fps,
                                            keyFrameInterval};
}

TEST(GuestCodecService, KeyFrameIntervalInWholeSeconds)
{
    // Frames between key frames divided by frames per second: 60 / 30 = 2 seconds.
    EXPECT_EQ(GuestKeyFrameIntervalSeconds(60, 30), 2u);
    EXPECT_EQ(GuestKeyFrameIntervalSeconds(30, 30), 1u);
    // 15 frames at 30 per second last half a second, which is raised to 1 so that the interval
    // does not become 0.
    EXPECT_EQ(GuestKeyFrameIntervalSeconds(15, 30), 1u);
    EXPECT_EQ(GuestKeyFrameIntervalSeconds(300, 30), 10u);
}

TEST(GuestCodecService, CreateCallbacksCheckTheirConfigs)
{
    // Without a GPU context every config that passes its checks ends with -99, so -2
    // and -99 tell the checks' verdict apart.
    GuestHardwareVideoCodecService service("/nonexistent", {});
    const OrvexGuestWebRtcHardwareVideoCallbacks callbacks = service.Callbacks();
    ASSERT_EQ(callbacks.size, 80u);
    ASSERT_EQ(callbacks.userData, &service);
    struct Case
    {
        OrvexGuestWebRtcVideoCodecConfig config;
        bool encoder;
        int32_t result;
    };
    OrvexGuestWebRtcVideoCodecConfig wrongCodec = Config(640, 360, 1000, 30);
    wrongCodec.codec = 2;
    // The pairs sit on both sides of a limit: 16384 wide passes and 16385 does not, 240 frames per
    // second pass and 241 do not. An encoder needs a nonzero width, height and bitrate. A decoder
    // accepts 0 x 0 but not 640 x 0, since only both zeros together mean an open size.
    for (const Case& c : {Case{Config(0, 360, 1000, 30), true, -2}, Case{Config(640, 0, 1000, 30), true, -2},
                          Case{Config(16385, 360, 1000, 30), true, -2}, Case{Config(16384, 360, 1000, 30), true, -99},
                          Case{Config(640, 360, 1000, 241), true, -2}, Case{Config(640, 360, 1000, 240), true, -99},
                          Case{Config(640, 360, 0, 30), true, -2}, Case{wrongCodec, true, -2},
                          Case{Config(0, 0, 1, 60, 120), false, -99}, Case{Config(640, 0, 1, 60), false, -2},
                          Case{Config(16385, 16385, 1, 60), false, -2}, Case{Config(0, 0, 1, 241), false, -2},
                          Case{Config(1920, 1080, 1, 60), false, -99}})
    {
        // A non-null start value shows that a create which passed the checks and then failed
        // really clears the handle.
        void* handle = reinterpret_cast<void*>(1);
        const auto create = c.encoder ? callbacks.createEncoder : callbacks.createDecoder;
        EXPECT_EQ(create(callbacks.userData, &c.config, &handle), c.result)
            << (c.encoder ? "encoder " : "decoder ") << c.config.width << "x" << c.config.height << "@"
            << c.config.maxFrameRate;
        if (c.result == -99)
        {
            EXPECT_EQ(handle, nullptr);
        }
    }
    // Null handles are answered with the same code as a bad config, and destroying a null handle
    // must simply return.
    EXPECT_EQ(callbacks.updateEncoderRates(nullptr, nullptr, 1000, 30), -2);
    EXPECT_EQ(callbacks.flushDecoder(nullptr, nullptr), -2);
    callbacks.destroyEncoder(nullptr, nullptr);
    callbacks.destroyDecoder(nullptr, nullptr);
}

TEST(GuestCodecService, ParameterSetsAndKeyFramePayloads)
{
    // The low five bits of the byte after the start code give the NAL unit type: 0x67 gives 7
    // (SPS), 0x68 gives 8 (PPS) and 0x65 gives 5 (IDR picture). The samples mix four-byte and
    // three-byte start codes, so both forms have to be recognized.
    const auto sps = Bytes({0, 0, 0, 1, 0x67, 0x42});
    const auto pps = Bytes({0, 0, 1, 0x68, 0xCE});
    const auto idr = Bytes({0, 0, 1, 0x65, 0x88, 0x84});
    // The same header bytes without a start code in front are not NAL units.
    EXPECT_FALSE(InspectH264ParameterSets(Bytes({0x67, 0x68, 0x65})).hasSps);
    H264ParameterSets found = InspectH264ParameterSets(sps);
    EXPECT_TRUE(found.hasSps);
    EXPECT_FALSE(found.hasPps);
    found = InspectH264ParameterSets(pps);
    EXPECT_TRUE(found.hasPps);
    EXPECT_FALSE(found.hasSps);

    std::vector<std::byte> configuration = sps;
    configuration.insert(configuration.end(), pps.begin(), pps.end());
    // The payload is only a view, so joined bytes need an owner that outlives the call. The caller
    // lends this buffer for that and must keep it unchanged while it reads the payload.
    std::vector<std::byte> scratch;
    std::span<const std::byte> payload;

    // A key frame with only a PPS gets the codec configuration in front.
    Output::PlatformEncodedVideoPacket ppsOnly;
    ppsOnly.keyFrame = true;
    ppsOnly.data = pps;
    ppsOnly.data.insert(ppsOnly.data.end(), idr.begin(), idr.end());
    ASSERT_TRUE(PrepareWebRtcH264Payload(ppsOnly, configuration, scratch, payload));
    // The configuration goes in front of the whole packet, and the packet's own PPS is not
    // removed: 11 bytes of configuration plus 11 bytes of packet make 22, with the PPS in there
    // twice.
    std::vector<std::byte> expected = configuration;
    expected.insert(expected.end(), ppsOnly.data.begin(), ppsOnly.data.end());
    EXPECT_EQ(std::vector<std::byte>(payload.begin(), payload.end()), expected);
    // With no configuration to add, the incomplete key frame is refused rather than passed on
    // without an SPS.
    EXPECT_FALSE(PrepareWebRtcH264Payload(ppsOnly, {}, scratch, payload));

    // One that starts with SPS and PPS, and a delta frame, pass as they are.
    Output::PlatformEncodedVideoPacket complete;
    complete.keyFrame = true;
    complete.data = configuration;
    complete.data.insert(complete.data.end(), idr.begin(), idr.end());
    ASSERT_TRUE(PrepareWebRtcH264Payload(complete, configuration, scratch, payload));
    // Equal pointers show that the payload views the packet itself and nothing was copied, so the
    // packet has to outlive the payload.
    EXPECT_EQ(payload.data(), complete.data.data());
    EXPECT_EQ(payload.size(), complete.data.size());
    Output::PlatformEncodedVideoPacket delta;
    delta.data = Bytes({0, 0, 1, 0x41, 0x9A});
    // A delta frame does not need parameter sets of its own, so the empty configuration is no
    // obstacle here.
    ASSERT_TRUE(PrepareWebRtcH264Payload(delta, {}, scratch, payload));
    EXPECT_EQ(payload.data(), delta.data.data());
}

// Access units of an H.264 stream, split before each NAL unit of `opening` (the SPS of
// an all-intra stream, the AUD of a stream that has them).
std::vector<std::vector<std::uint8_t>> AccessUnits(const std::vector<std::uint8_t>& stream, int opening = 7)
{
    std::vector<std::size_t> starts;
    // The bound keeps the header byte at i + 4 inside the stream; a stream shorter than five bytes
    // yields no units.
    for (std::size_t i = 0; i + 4 < stream.size(); ++i)
    {
        // Only four-byte start codes open a unit. Other NAL units stay in the unit they follow,
        // and bytes before the first opening one are left out.
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0 && stream[i + 3] == 1 &&
            (stream[i + 4] & 0x1F) == opening)
        {
            starts.push_back(i);
        }
    }
    std::vector<std::vector<std::uint8_t>> units;
    for (std::size_t k = 0; k < starts.size(); ++k)
    {
        // A unit ends where the next begins, and the last one runs to the end of the stream.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        units.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                           stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

// Receives decoded pictures through a plain callback, with the sink itself as the context pointer.
// `frames` counts all calls and `taken` only the accepted pictures, so the difference is the
// number refused.
struct DecodedSink
{
    int frames = 0;
    bool refuse = false;
    std::vector<OrvexGuestWebRtcVideoFrameInfo> taken;

    static int32_t Take(const OrvexGuestWebRtcVideoFrameInfo* frame, void* self)
    {
        auto* sink = static_cast<DecodedSink*>(self);
        ++sink->frames;
        if (sink->refuse)
        {
            return -2;
        }
        // Copies the description, not the picture. From here on the test owes the frame one call
        // of its release function.
        sink->taken.push_back(*frame);
        return 0;
    }
};

TEST(GuestCodecService, DecodedPicturesReachTheEngineAsGpuFrames)
{
    auto device = Graphics::GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(device && device->Device());
    // The lambda holds a reference to `device`, which therefore has to be declared before the
    // service so that it is destroyed after it.
    GuestHardwareVideoCodecService service(ORVEX_TEST_HELPER_DIR,
                                           [&device] { return device->AcquireNativeGpuContext(1); });
    const OrvexGuestWebRtcHardwareVideoCallbacks callbacks = service.Callbacks();

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "orvex-guest-codec.h264";
    // With -g 1 each of the six pictures is a key frame with its own SPS, which lets AccessUnits
    // split the stream at type 7.
    const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) +
                                " -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 6 -c:v libx264 "
                                "-profile:v baseline -g 1 -pix_fmt yuv420p -f h264 '" +
                                file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream input(file, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    const auto units = AccessUnits(stream);
    ASSERT_EQ(units.size(), 6u);

    const OrvexGuestWebRtcVideoCodecConfig config = Config(0, 0, 1, 60, 120); // the engine's own
    void* decoder = nullptr;
    ASSERT_EQ(callbacks.createDecoder(callbacks.userData, &config, &decoder), 0);
    ASSERT_NE(decoder, nullptr);
    DecodedSink sink;
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        OrvexGuestWebRtcEncodedVideoFrameInfo unit{};
        unit.size = sizeof(unit);
        unit.data = units[i].data();
        unit.dataBytes = static_cast<int32_t>(units[i].size());
        // RTP video time runs at 90 kHz, so 30 pictures per second are 3000 ticks apart.
        unit.rtpTimestamp = static_cast<uint32_t>(3000 * i);
        unit.timestampNs = static_cast<int64_t>(33333333 * i);
        unit.keyFrame = 1;
        unit.qp = -1;
        // The last access unit meets a sink that refuses, to see the refusal come back through
        // decodeFrame.
        sink.refuse = i == units.size() - 1;
        const int32_t result = callbacks.decodeFrame(nullptr, decoder, &unit, &DecodedSink::Take, &sink);
        // The -99 is expected only if a picture really was refused in this call, for example 6
        // offered and 5 taken. If the decoder delivered nothing, the call returns 0.
        EXPECT_EQ(result, sink.refuse && sink.frames > static_cast<int>(sink.taken.size()) ? -99 : 0) << i;
    }
    EXPECT_GE(sink.taken.size(), 3u);
    for (OrvexGuestWebRtcVideoFrameInfo& frame : sink.taken)
    {
        EXPECT_EQ(frame.size, 656u);
        EXPECT_EQ(frame.storageKind, 1u);
        EXPECT_EQ(frame.view.size, 600u);
        EXPECT_EQ(frame.view.format.width, 320u);
        EXPECT_EQ(frame.view.format.height, 240u);
        EXPECT_NE(frame.view.resource.handle, 0u);
        // The sequence number carries the RTP timestamp of the access unit, hence a multiple of
        // 3000.
        EXPECT_EQ(frame.sequenceNumber % 3000, 0u);
        ASSERT_NE(frame.releaseOwner, nullptr);
        // The holder keeps the decoder's surface alive until the engine releases it once.
        const auto* lifetime = static_cast<const GuestFrameLifetime*>(frame.releaseOwner);
        // A weak pointer watches the surface without keeping it alive, and can still be asked
        // after the release, when the holder should no longer be read.
        const std::weak_ptr<void> surface = lifetime->owner;
        EXPECT_FALSE(surface.expired());
        frame.releaseFunction(frame.releaseOwner, frame.releaseContext);
        EXPECT_TRUE(surface.expired());
    }
    EXPECT_EQ(callbacks.flushDecoder(nullptr, decoder), 0);
    callbacks.destroyDecoder(nullptr, decoder);
}

// Live pictures leave the decoder without delay: each access unit of a stream with
// predicted pictures comes out as its picture during its own decodeFrame call.
TEST(GuestCodecService, EachPictureComesOutOfTheCallOfItsAccessUnit)
{
    auto device = Graphics::GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(device && device->Device());
    GuestHardwareVideoCodecService service(ORVEX_TEST_HELPER_DIR,
                                           [&device] { return device->AcquireNativeGpuContext(1); });
    const OrvexGuestWebRtcHardwareVideoCallbacks callbacks = service.Callbacks();

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "orvex-guest-codec-live.h264";
    // With -g 30 only the first of the 12 pictures is a key frame, and -bf 0 rules out B-frames,
    // which would force the decoder to reorder. The SPS no longer marks each picture, so aud=1
    // adds a delimiter, type 9, to split at.
    const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) +
                                " -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 12 -c:v libx264 "
                                "-profile:v baseline -g 30 -bf 0 -x264-params aud=1 -pix_fmt yuv420p -f h264 '" +
                                file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream input(file, std::ios::binary);
    const std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    const auto units = AccessUnits(stream, 9);
    ASSERT_EQ(units.size(), 12u);

    const OrvexGuestWebRtcVideoCodecConfig config = Config(0, 0, 1, 60, 120);
    void* decoder = nullptr;
    ASSERT_EQ(callbacks.createDecoder(callbacks.userData, &config, &decoder), 0);
    DecodedSink sink;
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        OrvexGuestWebRtcEncodedVideoFrameInfo unit{};
        unit.size = sizeof(unit);
        unit.data = units[i].data();
        unit.dataBytes = static_cast<int32_t>(units[i].size());
        // Counts from 3000 instead of 0, so a sequence number left at zero cannot pass for the
        // first picture's timestamp.
        unit.rtpTimestamp = static_cast<uint32_t>(3000 * (i + 1));
        unit.timestampNs = static_cast<int64_t>(33333333 * (i + 1));
        unit.keyFrame = i == 0 ? 1 : 0;
        unit.qp = -1;
        const std::size_t before = sink.taken.size();
        ASSERT_EQ(callbacks.decodeFrame(nullptr, decoder, &unit, &DecodedSink::Take, &sink), 0) << i;
        // Exactly one more picture: none would mean the decoder held it back, two that an earlier
        // one came late.
        ASSERT_EQ(sink.taken.size(), before + 1) << "access unit " << i;
        EXPECT_EQ(sink.taken.back().sequenceNumber, unit.rtpTimestamp);
    }
    // All 12 pictures were held up to here, so no surface could be lent again during this test.
    for (OrvexGuestWebRtcVideoFrameInfo& frame : sink.taken)
    {
        frame.releaseFunction(frame.releaseOwner, frame.releaseContext);
    }
    callbacks.destroyDecoder(nullptr, decoder);
}

// A picture the engine released lends its surface to a later one; held pictures keep
// theirs, and each reuse publishes past the surface's last picture.
TEST(GuestCodecService, ReleasedPicturesLendTheirSurfacesToLaterOnes)
{
    auto device = Graphics::GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(device && device->Device());
    GuestHardwareVideoCodecService service(ORVEX_TEST_HELPER_DIR,
                                           [&device] { return device->AcquireNativeGpuContext(1); });
    const OrvexGuestWebRtcHardwareVideoCallbacks callbacks = service.Callbacks();

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "orvex-guest-codec-reuse.h264";
    const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) +
                                " -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 12 -c:v libx264 "
                                "-profile:v baseline -g 30 -bf 0 -x264-params aud=1 -pix_fmt yuv420p -f h264 '" +
                                file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream input(file, std::ios::binary);
    const std::vector<std::uint8_t> stream((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    const auto units = AccessUnits(stream, 9);
    ASSERT_EQ(units.size(), 12u);

    const OrvexGuestWebRtcVideoCodecConfig config = Config(0, 0, 1, 60, 120);
    void* decoder = nullptr;
    ASSERT_EQ(callbacks.createDecoder(callbacks.userData, &config, &decoder), 0);
    DecodedSink sink;
    std::vector<std::uint64_t> published; // the surface's counter when each picture arrived
    // A failed ASSERT leaves only this lambda, not the test, so the code after a call still runs.
    const auto decode = [&](std::size_t i) {
        OrvexGuestWebRtcEncodedVideoFrameInfo unit{};
        unit.size = sizeof(unit);
        unit.data = units[i].data();
        unit.dataBytes = static_cast<int32_t>(units[i].size());
        unit.rtpTimestamp = static_cast<uint32_t>(3000 * (i + 1));
        unit.timestampNs = static_cast<int64_t>(33333333 * (i + 1));
        unit.keyFrame = i == 0 ? 1 : 0;
        unit.qp = -1;
        const std::size_t before = sink.taken.size();
        ASSERT_EQ(callbacks.decodeFrame(nullptr, decoder, &unit, &DecodedSink::Take, &sink), 0) << i;
        ASSERT_EQ(sink.taken.size(), before + 1) << i;
        const auto* lifetime = static_cast<const GuestFrameLifetime*>(sink.taken.back().releaseOwner);
        // The holder stores its owner without a type; the cast back relies on it being the
        // platform's GPU surface.
        published.push_back(std::static_pointer_cast<Orvex::Platform::Gpu::Surface>(lifetime->owner)->PublicationCounter());
    };
    const auto release = [](OrvexGuestWebRtcVideoFrameInfo& frame) {
        frame.releaseFunction(frame.releaseOwner, frame.releaseContext);
    };

    // Four pictures held at once: four surfaces.
    for (std::size_t i = 0; i < 4; ++i)
    {
        decode(i);
    }
    std::set<std::uint64_t> held;
    for (const OrvexGuestWebRtcVideoFrameInfo& frame : sink.taken)
    {
        held.insert(frame.view.resource.handle);
        EXPECT_EQ(frame.view.synchronization.kind, ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
        // A new surface is published for the first time, so the value to wait for is 1.
        EXPECT_EQ(frame.view.synchronization.waitValue, 1u);
    }
    EXPECT_EQ(held.size(), 4u);
    // The release calls give the surfaces back. Clearing the list afterwards only drops the
    // descriptions.
    for (OrvexGuestWebRtcVideoFrameInfo& frame : sink.taken)
    {
        release(frame);
    }
    sink.taken.clear();
    published.clear();

    // Each later picture released before the next: they all come in one of those
    // surfaces, each published past the one before.
    std::uint64_t surface = 0;
    // Starts at the fifth access unit, because the predicted pictures need the four decoded before
    // them.
    for (std::size_t i = 4; i < units.size(); ++i)
    {
        decode(i);
        OrvexGuestWebRtcVideoFrameInfo& frame = sink.taken.back();
        EXPECT_EQ(held.count(frame.view.resource.handle), 1u) << i;
        // The first picture settles which of the four surfaces is used; the later ones must come
        // in the same one.
        if (surface == 0)
        {
            surface = frame.view.resource.handle;
        }
        EXPECT_EQ(frame.view.resource.handle, surface) << i;
        // The surface already stands at 1 from the held pictures, so picture 4 publishes 2,
        // picture 5 publishes 3 and picture 11 publishes 9.
        EXPECT_EQ(frame.view.synchronization.waitValue, i - 2) << i;
        EXPECT_EQ(published.back(), frame.view.synchronization.waitValue) << i;
        // Has to come before the next decode. A picture still held would push the next one into
        // another surface.
        release(frame);
    }
    callbacks.destroyDecoder(nullptr, decoder);
}

} // namespace
