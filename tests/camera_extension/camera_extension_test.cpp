/*
 * Runs the camera daemon as a separate process and checks it from both of its sides. Every test
 * but the last builds a CameraSession, a private PipeWire session with its own service scope,
 * before it starts the daemon or a TestPublisher. Camera clients are GStreamer processes that
 * write raw BGRA frames to a file, and the tests read pixels back from it. Publishers send
 * requests and surfaces over VirtualCameraClient, and acknowledgements come back through a
 * callback into a list guarded by a mutex. Both run on their own time, so the tests poll with
 * WaitUntil before they compare.
 */
#include "platform-linux/camera/VirtualCameraClient.h"
#include "platform-linux/camera/VirtualCameraFormats.h"
#include "platform-linux/camera/VirtualCameraIdentity.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "tests/camera_extension/support/CameraSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

namespace
{

using namespace Orvex::Tests::CameraExtension;
using namespace Orvex::Platform::Camera;
using Orvex::Native::Core::Security::JsonFind;
using Orvex::Native::Core::Security::JsonInteger;
using Orvex::Native::Core::Security::JsonString;
using Orvex::Native::Core::Security::JsonValue;
using Orvex::Platform::Gpu::Surface;

// A publisher as the runtime's is, over the platform client: it counts the daemon's
// acknowledgements and keeps a small pool of filled surfaces.
class TestPublisher
{
public:
    // The connection is made here, so the daemon must already be up. Without one the constructor
    // throws, which GoogleTest reports as a failure of the running test. The callback captures
    // this; the mutex member makes the class neither copyable nor movable, so the captured pointer
    // cannot be left behind by a move.
    TestPublisher()
    {
        std::uint32_t error = 0;
        client_ = VirtualCameraClient::Connect(5000, error,
                                               [this](const CameraScheduledOutput& notice)
                                               {
                                                   // Notices may arrive while the test thread reads the
                                                   // list in Acknowledged, so both take the same lock.
                                                   std::lock_guard lock(mutex_);
                                                   acknowledged_.push_back(notice.sequence);
                                               });
        if (!client_)
        {
            throw std::runtime_error("no camera extension to publish to");
        }
    }

    // One request and its reply. An index or duration left empty asks for no change of that value.
    // A failed round trip is recorded with EXPECT, because ASSERT cannot be used in a function
    // that returns a value; the caller then goes on with a default reply.
    CameraReply Ask(CameraMessageType type, std::uint32_t slot, CameraStreamKind stream = CameraStreamKind::Sink,
                    std::optional<std::int64_t> index = std::nullopt, std::optional<CameraTime> duration = std::nullopt)
    {
        CameraRequest request;
        request.type = type;
        request.slot = slot;
        request.stream = stream;
        request.activeFormatIndex = index;
        request.frameDuration = duration;
        CameraReply reply;
        EXPECT_TRUE(client_->Request(request, reply, 5000));
        return reply;
    }

    // Authorizes and starts the sink; the reply code of the first refusal, else 0.
    std::int32_t Start(std::uint32_t slot)
    {
        const auto authorized = Ask(CameraMessageType::AuthorizeSink, slot);
        // After a refusal StartSink is not sent, so the caller sees the reason for the refusal and
        // not the follow-up error of starting an unauthorized sink.
        if (authorized.code != kCameraReplySucceeded)
        {
            return authorized.code;
        }
        return Ask(CameraMessageType::StartSink, slot).code;
    }

    // A surface of that size filled with one colour (blue, green, red).
    std::shared_ptr<Surface> MakeSurface(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> bgr)
    {
        // Throws instead of returning null, so callers can use the surface unchecked. The width is
        // widened to 64 bits before the multiplication so that the row size cannot wrap in 32
        // bits.
        Orvex::Platform::Gpu::SurfaceProperties properties;
        properties.width = width;
        properties.height = height;
        properties.bytesPerElement = 4;
        properties.bytesPerRow = Orvex::Platform::Gpu::AlignSurfaceBytesPerRow(std::uint64_t{width} * 4);
        properties.allocationSize = Orvex::Platform::Gpu::AlignSurfaceAllocationSize(properties.bytesPerRow * height);
        properties.pixelFormat = 0x42475241;
        auto surface = Surface::Create(properties);
        if (!surface)
        {
            throw std::runtime_error("no surface");
        }
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // Rows are stepped by the aligned row size, not by width * 4, since the alignment may
            // leave padding at the end of a row.
            std::uint8_t* row = surface->PlaneData(0) + y * properties.bytesPerRow;
            for (std::uint32_t x = 0; x < width; ++x)
            {
                row[x * 4 + 0] = bgr[0];
                row[x * 4 + 1] = bgr[1];
                row[x * 4 + 2] = bgr[2];
                // Fully opaque, because the tests compare all four bytes of a captured pixel.
                row[x * 4 + 3] = 255;
            }
        }
        return surface;
    }

    // The descriptor goes along only with the first frame of a surface; later frames name the
    // surface by its id and pass -1. With two surfaces sent in turn, sequences 1 and 2 carry
    // descriptors and 3 onwards do not. The record is per publisher, not per slot, and both it and
    // the sequence advance even if the send fails.
    bool Send(std::uint32_t slot, const std::shared_ptr<Surface>& surface)
    {
        CameraFrame frame;
        frame.slot = slot;
        frame.surfaceId = surface->Id();
        frame.sequence = ++sequence_;
        // One thirtieth of a second, rounded to whole nanoseconds.
        frame.durationNanoseconds = 33333333;
        const bool first = sent_.insert(surface->Id()).second;
        return client_->SendFrame(frame, first ? surface->Descriptor() : -1);
    }

    std::uint64_t LastSequence() const noexcept { return sequence_; }
    // Returns a copy, so a caller can poll and compare without holding the lock.
    std::vector<std::uint64_t> Acknowledged()
    {
        std::lock_guard lock(mutex_);
        return acknowledged_;
    }

private:
    std::unique_ptr<VirtualCameraClient> client_;
    std::mutex mutex_;
    // Sequence numbers in the order their notices arrived; guarded by mutex_.
    std::vector<std::uint64_t> acknowledged_;
    // Ids of the surfaces whose descriptor has already been handed to SendFrame.
    std::set<std::uint32_t> sent_;
    // The last number given out. It is raised before use, so the first frame is 1 and 0 means that
    // nothing was sent.
    std::uint64_t sequence_ = 0;
};

// Looks under info, then props, where pw-dump puts the properties of a node. The result is a
// pointer, which callers check for null before they read it.
const std::string* NodeProperty(const JsonValue& node, std::string_view name)
{
    return JsonString(JsonFind(JsonFind(JsonFind(&node, "info"), "props"), name));
}

// The same identity tables are checked twice: as PipeWire shows them to camera applications, and
// as the daemon lists them to publishers. A change to a table row has to reach both.
TEST(CameraExtension, OffersEightCameraNodesWithTheTableFormatsAndTheirIdentity)
{
    CameraSession session;
    session.StartDaemon();
    const auto nodes = session.CameraNodes();
    ASSERT_EQ(nodes.size(), 8u);
    for (std::size_t i = 0; i < kVirtualCameraCount; ++i)
    {
        // Node names count from 1 while the tables count from 0, so row 0 is
        // orvex-virtual-camera-1.
        const std::string name = "orvex-virtual-camera-" + std::to_string(i + 1);
        ASSERT_TRUE(nodes.contains(name)) << name;
        const JsonValue& node = nodes.at(name);
        const struct
        {
            std::string_view key;
            std::string expected;
        } properties[] = {{"node.description", std::string(kVirtualCameraNamesUtf8[i])},
                          {"media.class", "Video/Source"},
                          {"media.role", "Camera"},
                          {"orvex.camera.provider", "Orvex Camera Extension Provider"},
                          {"orvex.camera.manufacturer", "OrvexStudio"},
                          {"orvex.camera.model", "Orvex Camera Extension"},
                          {"orvex.camera.device-uid", std::string(kDeviceUids[i])},
                          {"orvex.camera.output-stream", std::string(kVirtualCameraNamesUtf8[i]) + " Output"},
                          {"orvex.camera.sink-stream", std::string(kVirtualCameraNamesUtf8[i]) + " Publisher"},
                          {"orvex.camera.output-stream-id", std::string(kSourceStreamUids[i])},
                          {"orvex.camera.sink-stream-id", std::string(kSinkStreamUids[i])}};
        for (const auto& property : properties)
        {
            const std::string* value = NodeProperty(node, property.key);
            // Stops the test here, since the next line reads through the pointer.
            ASSERT_NE(value, nullptr) << name << " " << property.key;
            EXPECT_EQ(*value, property.expected) << name << " " << property.key;
        }
        const auto* formats = JsonFind(JsonFind(JsonFind(&node, "info"), "params"), "EnumFormat");
        ASSERT_NE(formats, nullptr);
        ASSERT_NE(formats->ArrayValue(), nullptr);
        ASSERT_EQ(formats->ArrayValue()->size(), kSupportedDimensions.size()) << name;
        for (std::size_t f = 0; f < kSupportedDimensions.size(); ++f)
        {
            // Formats are compared by position, not looked up by size: activeFormatIndex in the
            // protocol is an index into this same order.
            const JsonValue& format = (*formats->ArrayValue())[f];
            EXPECT_EQ(*JsonString(JsonFind(&format, "format")), "BGRA");
            EXPECT_EQ(*JsonInteger(JsonFind(JsonFind(&format, "size"), "width")), kSupportedDimensions[f].width);
            EXPECT_EQ(*JsonInteger(JsonFind(JsonFind(&format, "size"), "height")), kSupportedDimensions[f].height);
            // The rate is offered as a range with a default. Its ends, 1 and 120, match the
            // longest and shortest frame durations that the stream properties accept, 1/1 and
            // 1/120 of a second.
            const auto* rate = JsonFind(&format, "framerate");
            EXPECT_EQ(*JsonInteger(JsonFind(JsonFind(rate, "default"), "num")), 30);
            EXPECT_EQ(*JsonInteger(JsonFind(JsonFind(rate, "min"), "num")), 1);
            EXPECT_EQ(*JsonInteger(JsonFind(JsonFind(rate, "max"), "num")), 120);
        }
    }

    TestPublisher publisher;
    const auto list = publisher.Ask(CameraMessageType::ListDevices, 0);
    // The loop below indexes the list, so a short one must end the test first.
    ASSERT_EQ(list.devices.size(), 8u);
    for (std::size_t i = 0; i < kVirtualCameraCount; ++i)
    {
        EXPECT_EQ(list.devices[i].uid, kDeviceUids[i]);
        EXPECT_EQ(list.devices[i].name, kVirtualCameraNamesUtf8[i]);
        EXPECT_EQ(list.devices[i].outputStreamId, kSourceStreamUids[i]);
        EXPECT_EQ(list.devices[i].sinkStreamId, kSinkStreamUids[i]);
    }
}

// The rows run in order against one slot and their effects add up. The refused rows come before
// the accepted ones, and the state read at the end must be what the accepted rows left.
TEST(CameraExtension, StreamPropertiesRefuseFormatsOutsideTheTableWithTheFormatError)
{
    CameraSession session;
    session.StartDaemon();
    TestPublisher publisher;
    const struct
    {
        std::optional<std::int64_t> index;
        std::optional<CameraTime> duration;
        std::int32_t code;
    } cases[] = {{14, std::nullopt, kInvalidFormatErrorCode}, {-1, std::nullopt, kInvalidFormatErrorCode},
                 {std::nullopt, CameraTime{1, 240}, 1},       {std::nullopt, CameraTime{2, 1}, 1},
                 {13, std::nullopt, kCameraReplySucceeded},   {std::nullopt, CameraTime{1, 120}, 0},
                 {std::nullopt, CameraTime{1, 1}, 0}};
    // The second pass starts from a daemon that has already been through the first, and each row
    // must still get the same answer.
    for (const auto stream : {CameraStreamKind::Output, CameraStreamKind::Sink})
    {
        for (const auto& row : cases)
        {
            const auto reply =
                publisher.Ask(CameraMessageType::SetStreamProperties, 4, stream, row.index, row.duration);
            EXPECT_EQ(reply.code, row.code);
            EXPECT_EQ(reply.text, row.code == 0 ? "" : "The requested camera format is not available.");
        }
        const auto properties = publisher.Ask(CameraMessageType::GetStreamProperties, 4, stream).properties;
        // Index 13 comes from the accepted index row, and the duration of 1/1 from the last row,
        // which replaced 1/120.
        EXPECT_EQ(properties.activeFormatIndex, 13);
        EXPECT_EQ(kSupportedDimensions[13].width, 1440);
        EXPECT_EQ(properties.frameDuration.value, 1);
        EXPECT_EQ(properties.frameDuration.timescale, 1);
        EXPECT_EQ(properties.maximumFrameDuration.timescale, 1);
        EXPECT_EQ(properties.sinkBufferQueueSize, 1u);
        EXPECT_EQ(properties.sinkBuffersRequiredForStartup, 1u);
        EXPECT_EQ(properties.sinkBufferUnderrunCount, 0u);
    }
    // Another slot keeps its own initial format.
    const auto other = publisher.Ask(CameraMessageType::GetStreamProperties, 5, CameraStreamKind::Output).properties;
    // Index 0 at 30 per second is the untouched starting state. Had the changes to slot 4 leaked,
    // this would read 13 and 1.
    EXPECT_EQ(other.activeFormatIndex, 0);
    EXPECT_EQ(other.frameDuration.timescale, 30);
}

TEST(CameraExtension, AClientWithoutAPublisherSeesThePlaceholderCentredOnBlackAtItsRate)
{
    CameraSession session;
    session.StartDaemon();
    // Taken before the client process starts, so the elapsed time includes its launch and linking.
    // Only a lower bound can be drawn from it.
    const auto started = std::chrono::steady_clock::now();
    const RawFrames frames = session.Capture(2, 31, 1280, 720);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(frames.Count(), 31u);
    // 31 frames at 30 per second take at least a second; they may come later on a
    // loaded machine, never faster.
    EXPECT_GE(elapsed, 990ms);
    // The first and the last captured frame, to show that the picture holds over the whole second.
    for (std::size_t f : {std::size_t{0}, std::size_t{30}})
    {
        // The square picture is scaled to the height and centred: black bars left and
        // right, the lens in the middle, the card between them.
        const struct
        {
            // At 1280 by 720 the square becomes 720 wide and starts at (1280 - 720) / 2 = 280, so
            // it covers columns 280 to 999. The probes at 279 and 1000 are the black columns just
            // outside it, those at 290 and 990 lie just inside. A change of scaling or centring by
            // one pixel shows up here.
            std::uint32_t x, y;
            std::array<std::uint8_t, 4> bgra;
        } probes[] = {{0, 0, {0, 0, 0, 255}},        {279, 360, {0, 0, 0, 255}},       {1279, 719, {0, 0, 0, 255}},
                      {1000, 360, {0, 0, 0, 255}},   {640, 360, {245, 235, 230, 255}}, {290, 20, {85, 58, 43, 255}},
                      {990, 700, {85, 58, 43, 255}}, {640, 200, {170, 120, 90, 255}}};
        for (const auto& probe : probes)
        {
            EXPECT_EQ(frames.Pixel(f, probe.x, probe.y), probe.bgra) << f << " " << probe.x << "," << probe.y;
        }
    }
    // In normal service the daemon writes nothing, to stdout or to stderr.
    EXPECT_EQ(session.DaemonLog(), "");
}

// One client records without a break while a publisher starts, sends and stops. The size of its
// file marks the moments of interest, and the recording is examined only after the client has
// ended.
TEST(CameraExtension, PublishedFramesReplaceThePlaceholderForClientsAndItReturnsAfterTheStop)
{
    CameraSession session;
    session.StartDaemon();
    const auto path = session.Root() / "live.raw";
    Child client = session.StartClient(1, 640, 360, path);
    // A second connection that does not publish: it asks for state and serves as the rival whose
    // requests are refused.
    TestPublisher probe;
    // The client needs time to link. Publishing before it is attached could let the frames pass
    // with nobody recording them.
    ASSERT_TRUE(WaitUntil(30s,
                          [&]
                          {
                              return probe.Ask(CameraMessageType::GetStreamProperties, 1, CameraStreamKind::Output)
                                  .properties.consumerAttached;
                          }));
    const auto output = probe.Ask(CameraMessageType::GetStreamProperties, 1, CameraStreamKind::Output).properties;
    // No one set a format on this slot; the index and the rate follow from what the client
    // negotiated.
    EXPECT_EQ(output.activeFormatIndex, 10);
    EXPECT_EQ(output.frameDuration.value, 1);
    EXPECT_EQ(output.frameDuration.timescale, 30);

    TestPublisher publisher;
    ASSERT_EQ(publisher.Start(1), kCameraReplySucceeded);
    // A second publishing client is refused while one is attached, on that device only.
    EXPECT_EQ(probe.Ask(CameraMessageType::AuthorizeSink, 1).code, kCameraReplyRefused);
    // The probe holds no authorization for this device, and starting without one is answered with
    // the format error code, not with the refusal code.
    EXPECT_EQ(probe.Ask(CameraMessageType::StartSink, 1).code, kInvalidFormatErrorCode);
    EXPECT_EQ(probe.Ask(CameraMessageType::AuthorizeSink, 2).code, kCameraReplySucceeded);

    // Each surface is one solid colour of exactly the client's size, so a captured frame can be
    // told apart by its pixels and the colour reaches into the corners. The bytes are in blue,
    // green, red order.
    const auto red = publisher.MakeSurface(640, 360, {0, 0, 255});
    const auto green = publisher.MakeSurface(640, 360, {0, 255, 0});
    // Frames recorded up to here can only be the placeholder; counting starts from this offset.
    const auto publishedSince = std::filesystem::file_size(path);
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_TRUE(publisher.Send(1, i % 2 == 0 ? red : green));
        // Paces the publisher at about 30 frames per second, the rate of the client, so that both
        // colours get a chance to be shown.
        std::this_thread::sleep_for(33ms);
    }
    // All 40 frames must be acknowledged before the sink is stopped, so that the stop does not cut
    // any of them off.
    ASSERT_TRUE(WaitUntil(10s, [&] { return publisher.Acknowledged().size() == 40; }));
    ASSERT_EQ(publisher.Ask(CameraMessageType::StopSink, 1).code, kCameraReplySucceeded);
    // After the stop the placeholder comes back: wait for a few more frames.
    const auto stoppedAt = std::filesystem::file_size(path);
    // 640 * 360 * 4 is 921600 bytes for each frame.
    const std::uintmax_t frameBytes = 640u * 360u * 4u;
    ASSERT_TRUE(WaitUntil(20s, [&] { return std::filesystem::file_size(path) >= stoppedAt + 10 * frameBytes; }));
    client.Stop();

    const RawFrames frames = ReadRawFrames(path, 640, 360);
    // The division rounds down, so a frame that was half written at that moment is counted from
    // its start. A size of 2000000 bytes gives 2000000 / 921600 = 2, the third frame.
    const std::size_t first = publishedSince / frameBytes;
    std::size_t red_frames = 0;
    std::size_t green_frames = 0;
    for (std::size_t f = first; f < frames.Count(); ++f)
    {
        // The corner tells a published frame from the placeholder, which is black there. Frames
        // that match neither colour are passed over.
        const auto centre = frames.Pixel(f, 320, 180);
        const auto corner = frames.Pixel(f, 5, 5);
        if (centre == std::array<std::uint8_t, 4>{0, 0, 255, 255} && corner == centre)
        {
            ++red_frames;
        }
        else if (centre == std::array<std::uint8_t, 4>{0, 255, 0, 255} && corner == centre)
        {
            ++green_frames;
        }
    }
    // Twenty frames of each colour were sent. The client takes pictures on its own clock and may
    // repeat or miss some, so only a clear presence is asked for.
    EXPECT_GT(red_frames, 5u);
    EXPECT_GT(green_frames, 5u);
    // The wait above guarantees at least ten frames, so the subtraction cannot wrap.
    const std::size_t last = frames.Count() - 1;
    EXPECT_EQ(frames.Pixel(last, 320, 180), (std::array<std::uint8_t, 4>{245, 235, 230, 255}));
    // The 360 pixel square leaves bars of (640 - 360) / 2 = 140 columns, and column 5 lies in the
    // left one.
    EXPECT_EQ(frames.Pixel(last, 5, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(CameraExtension, WithNoClientPublishedFramesAreStillAcknowledged)
{
    CameraSession session;
    session.StartDaemon();
    TestPublisher publisher;
    ASSERT_EQ(publisher.Start(3), kCameraReplySucceeded);
    // Makes sure that the slot really has no consumer, the condition this test is about.
    EXPECT_FALSE(
        publisher.Ask(CameraMessageType::GetStreamProperties, 3, CameraStreamKind::Output).properties.consumerAttached);
    const auto surface = publisher.MakeSurface(1920, 1080, {10, 20, 30});
    // The same surface goes out twenty times without a pause, so its descriptor travels once and
    // frames may pile up. None may be merged or dropped from the acknowledgements.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(publisher.Send(3, surface));
    }
    ASSERT_TRUE(WaitUntil(10s, [&] { return publisher.Acknowledged().size() == 20; }));
    std::vector<std::uint64_t> expected(20);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        expected[i] = i + 1;
    }
    // Sequences start at 1, so the list must be 1 to 20 in order; a gap, a repeat or a swap fails.
    EXPECT_EQ(publisher.Acknowledged(), expected);
}

TEST(CameraExtension, AMissingPlaceholderIsLoggedOnceAndShowsNothing)
{
    CameraSession session;
    // The daemon alone in a folder, without its picture beside it.
    const auto program = session.Root() / "bin" / "orvex-camera-extension";
    // Only the program is copied, with its permission bits, so it can run but has no picture next
    // to it.
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(ORVEX_TEST_CAMERA_EXTENSION_PROGRAM, program);
    session.StartDaemon(program);
    const auto path = session.Root() / "nothing.raw";
    Child client = session.StartClient(1, 640, 480, path);
    TestPublisher probe;
    ASSERT_TRUE(WaitUntil(30s,
                          [&]
                          {
                              return probe.Ask(CameraMessageType::GetStreamProperties, 1, CameraStreamKind::Output)
                                  .properties.consumerAttached;
                          }));
    // About thirty placeholder ticks.
    std::this_thread::sleep_for(1s);
    // The whole log is compared, so a second line written by a later tick would fail the test.
    EXPECT_EQ(session.DaemonLog(), "Orvex camera placeholder could not be prepared.\n");
    client.Stop();
    // The client may create its file before any frame arrives, so an empty file passes as well as
    // none. Testing for existence first keeps file_size from throwing.
    EXPECT_FALSE(std::filesystem::exists(path) && std::filesystem::file_size(path) > 0);
}

TEST(CameraExtension, OneDaemonHoldsTheServiceAndStopEndsIt)
{
    CameraSession session;
    session.StartDaemon();
    // A second daemon finds the name taken and leaves at once.
    Child second({ORVEX_TEST_CAMERA_EXTENSION_PROGRAM}, session.Environment());
    // Finding the service already held counts as success, so the exit code is 0. A timeout or a
    // death by signal gives no value and fails the comparison too.
    EXPECT_EQ(second.Wait(20s), 0);
    EXPECT_TRUE(session.Daemon().Running());

    Child stop({ORVEX_TEST_CAMERA_EXTENSION_PROGRAM, "--stop"}, session.Environment());
    EXPECT_EQ(stop.Wait(20s), 0);
    // The stop command only asks; it is the daemon that has to end by itself, and with 0.
    EXPECT_EQ(session.Daemon().Wait(20s), 0);
    // PipeWire drops the nodes after the process has gone, so their absence is polled for.
    ASSERT_TRUE(WaitUntil(20s, [&] { return session.CameraNodes().empty(); }));

    // With nothing running, a stop has no one to ask.
    Child again({ORVEX_TEST_CAMERA_EXTENSION_PROGRAM, "--stop"}, session.Environment());
    EXPECT_EQ(again.Wait(20s), 1);
}

// Uses no CameraSession, because the point is an environment where no PipeWire runs.
TEST(CameraExtension, WithoutAPipeWireSessionTheDaemonLogsAndExits)
{
    Orvex::Tests::TemporaryFolder folder;
    const auto runtime = folder.Path() / "runtime";
    // An existing but empty runtime directory: there is no PipeWire socket in it to connect to.
    std::filesystem::create_directories(runtime);
    const auto log = folder.Path() / "daemon.log";
    // These variables are the child's whole environment, so it cannot find the session of the user
    // who runs the tests. The scope keeps it apart from other daemons.
    Child daemon({ORVEX_TEST_CAMERA_EXTENSION_PROGRAM},
                 {{"XDG_RUNTIME_DIR", runtime.string()},
                  {"PIPEWIRE_RUNTIME_DIR", runtime.string()},
                  {"HOME", folder.Path().string()},
                  {kServiceScopeVariable, "no-session-" + std::to_string(::getpid())}},
                 log);
    EXPECT_EQ(daemon.Wait(30s), 1);
    std::ifstream in(log);
    // The parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Orvex camera extension could not initialize.\n");
}

} // namespace
