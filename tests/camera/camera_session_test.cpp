// Capture sessions over synthetic devices: frames, counters, states, stopping with
// a held callback and a device that goes away.

#include "tests/camera/camera_test_support.h"

namespace Orvex::Tests::Camera
{
namespace
{

// The id the tests open is built from the fields Camera writes: the bus "usb-1" and the card
// "Cam". Changing either there without changing this makes every Open fail.
constexpr const char16_t* kCamera = u"v4l2:usb-1:Cam";

// Builds a device list with one camera. `formats` goes inside a JSON array, so several formats are
// passed separated by commas. `extra` is spliced in before "formats" as device-level keys, so it
// must be empty or end with a comma, as in `"failAfterFrames": 3, `.
std::string Camera(const std::string& formats, const std::string& extra = "")
{
    return R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", )" + extra + R"("formats": [)" + formats + "]}]";
}

// Every 32-bit word of a synthetic raw frame holds its frame number.
bool CarriesFrameNumber(const std::vector<std::uint8_t>& bytes, std::uint32_t number)
{
    // Without the empty check the loop below would not run and an empty frame would pass. A 64x48
    // YUYV frame has 6144 bytes, which is 1536 whole words.
    if (bytes.empty() || bytes.size() % 4 != 0)
    {
        return false;
    }
    for (std::size_t offset = 0; offset < bytes.size(); offset += 4)
    {
        std::uint32_t word = 0;
        // Copying the word out avoids reading a byte buffer through a pointer of another type.
        std::memcpy(&word, bytes.data() + offset, 4);
        if (word != number)
        {
            return false;
        }
    }
    return true;
}

// Tests declare the devices first, then the session, then the collector, so they are destroyed in
// the reverse order. The device file therefore outlives the session, but the collector does not:
// capture has to be stopped or closed before the scope ends, because the callbacks hold a raw
// pointer to the collector.
class CameraSession : public ::testing::Test
{
protected:
    // An assertion that fails in SetUp keeps the test body from running, so a machine without a
    // usable Vulkan device reports the step that failed instead of a string of session errors.
    void SetUp() override { ASSERT_EQ(SharedVulkanContext().failure, ""); }

    // Opens the camera with the collector's callbacks installed.
    void Open(Session& session, FrameCollector& collector,
              const std::function<void(OrvexCameraNativeRequest&)>& change = nullptr)
    {
        OrvexCameraNativeRequest request = Request();
        collector.Install(request);
        if (change)
        {
            // The change runs after Install, so a test can replace or clear a callback the
            // collector has just set, as the test for unwanted frames does.
            change(request);
        }
        ASSERT_EQ(orvex_camera_session_open(session.Get(), kCamera, &request), ORVEX_CAMERA_OK);
    }
};

// Checks the raw path from end to end: what each frame says about itself, what it contains, and
// whether the session's counters agree with what the collector got.
TEST_F(CameraSession, RawFramesArriveInOrderStraightFromTheDevice)
{
    struct Case
    {
        const char* fourCc;
        std::int32_t videoFormat, pixelKind;
        std::size_t bytes;
        std::int32_t stride;
    };
    // YUYV takes two bytes a pixel: 64 * 48 * 2 = 6144 bytes in rows of 128. NV12 takes one and a
    // half: 64 * 48 * 3 / 2 = 4608 bytes, with a stride of 64 for its luma rows.
    const Case cases[] = {{"YUYV", 5, 4, 64 * 48 * 2, 128}, {"NV12", 4, 3, 64 * 48 * 3 / 2, 64}};
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.fourCc);
        SyntheticDevices devices(Camera(R"({"fourcc": ")" + std::string(item.fourCc) +
                                        R"(", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
        Session session;
        FrameCollector collector;
        // With buffering on, a frame that waits in a buffer is still handed on. Without it a slow
        // moment could skip a device frame, and frame i would no longer carry the number i + 1.
        Open(session, collector, [](OrvexCameraNativeRequest& r) { r.buffering = 1; });
        ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
        // Five is a minimum. More frames may arrive before the stop takes effect, so the checks
        // below use frames.size() and not 5.
        ASSERT_TRUE(collector.WaitForFrames(5));
        // Stopping before the frames and diagnostics are read lets the two be compared exactly; a
        // running capture could add a frame between the two reads.
        ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);

        const auto frames = collector.Frames();
        EXPECT_EQ(collector.CompressedCalls(), 0u);
        std::int64_t previousTime = 0;
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            const auto& frame = frames[i].record;
            // The session counts from 1, as does the number the device writes into the frame, so
            // both equal i + 1 when nothing is skipped.
            EXPECT_EQ(frame.sequence, static_cast<std::int64_t>(i + 1));
            EXPECT_TRUE(CarriesFrameNumber(frames[i].bytes, static_cast<std::uint32_t>(i + 1))) << i;
            EXPECT_EQ(frame.dataSize, item.bytes);
            EXPECT_EQ(frame.format.width, 64);
            EXPECT_EQ(frame.format.height, 48);
            EXPECT_EQ(frame.format.videoFormat, item.videoFormat);
            EXPECT_EQ(frame.format.pixelKind, item.pixelKind);
            EXPECT_EQ(frame.format.stride, item.stride);
            EXPECT_EQ(Text(frame.format.fourCcText), Utf16(item.fourCc));
            EXPECT_EQ(frame.format.metadata.colorSpace, 3u);
            EXPECT_EQ(frame.format.metadata.colorRange, 1u);
            // Times must rise strictly. As previousTime begins at 0, the first timestamp has to be
            // positive too.
            EXPECT_GT(frame.timestamp100ns, previousTime);
            previousTime = frame.timestamp100ns;
        }
        const auto diagnostics = session.Diagnostics();
        EXPECT_EQ(diagnostics.framesReceived, static_cast<std::int64_t>(frames.size()));
        EXPECT_EQ(diagnostics.framesDelivered, static_cast<std::int64_t>(frames.size()));
        EXPECT_EQ(diagnostics.callbackInvocations, static_cast<std::int64_t>(frames.size()));
        EXPECT_EQ(diagnostics.framesDropped, 0);
        EXPECT_EQ(diagnostics.state, ORVEX_CAMERA_STATE_STOPPED);
        EXPECT_EQ(diagnostics.running, 0u);
        EXPECT_EQ(diagnostics.reserved1, 1u);
        // The device offers an interval of 1/200 s, which is 5 ms or 50000 units of 100 ns.
        EXPECT_EQ(diagnostics.frameInterval100ns, 50000);
        // A second has 1e7 units of 100 ns, so dividing the last frame's timestamp by 1e7 gives
        // the seconds expected here.
        EXPECT_DOUBLE_EQ(diagnostics.lastPresentationSeconds,
                         static_cast<double>(frames.back().record.timestamp100ns) / 1e7);

        // The active format can still be read after the stop, because the session stays open.
        OrvexCameraNativeCapability active{};
        ASSERT_EQ(orvex_camera_session_get_active_format(session.Get(), &active), ORVEX_CAMERA_OK);
        EXPECT_EQ(active.stride, item.stride);
        EXPECT_EQ(active.metadata.colorSpace, 3u);
    }
}

// Compressed frames must reach the compressed callback without being decoded or encoded again, so
// their bytes are compared with the source files.
TEST_F(CameraSession, JpegFramesArriveByteForByte)
{
    // The list starts empty because the JPEG files are made inside the folder this object owns.
    // Their paths are known only afterwards, and Rewrite then puts them into the device file
    // before the session is opened.
    SyntheticDevices devices("[]");
    const auto files = devices.MakeJpegFrames(3, "320x240");
    ASSERT_EQ(files.size(), 3u) << "ffmpeg could not make the frames";
    std::string list;
    for (const auto& file : files)
    {
        list += (list.empty() ? "\"" : ", \"") + file.string() + "\"";
    }
    devices.Rewrite(Camera(R"({"fourcc": "MJPG", "width": 320, "height": 240, "intervals": [[1, 200]], "frames": [)" +
                           list + "]}"));
    Session session;
    FrameCollector collector;
    Open(session, collector,
         [](OrvexCameraNativeRequest& r)
         {
             r.videoFormat = 6;
             r.buffering = 1;
         });
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    // Six frames from three files take the device through its list twice, which also tests the
    // wrap back to the first file.
    ASSERT_TRUE(collector.WaitForFrames(6));
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);

    const auto frames = collector.Frames();
    EXPECT_EQ(collector.CpuCalls(), 0u);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The device repeats its files in order: with three files, the fourth frame (i = 3) must
        // equal files[0] again.
        EXPECT_EQ(frames[i].bytes, ReadBytes(files[i % files.size()]));
        EXPECT_EQ(frames[i].record.sequence, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(frames[i].record.format.pixelKind, 5);
        EXPECT_EQ(frames[i].record.format.videoFormat, 6);
        EXPECT_EQ(frames[i].record.format.metadata.colorRange, 2u);
    }
}

// Follows the start generation through the life of a handle: 1 after open, 2 after the first
// start, still 2 after a start while running, and 3 after a stop and a new start.
TEST_F(CameraSession, StartTwiceAdvancesTheGenerationOnce)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
    Session session;
    FrameCollector collector;
    Open(session, collector);
    const auto opened = session.Diagnostics();
    EXPECT_EQ(opened.state, ORVEX_CAMERA_STATE_OPEN);
    EXPECT_EQ(opened.startGeneration, 1u);

    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    auto diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.startGeneration, 2u);
    EXPECT_EQ(diagnostics.state, ORVEX_CAMERA_STATE_RUNNING);
    EXPECT_EQ(diagnostics.running, 1u);

    // A stopped session starts again with the next generation and keeps counting.
    ASSERT_TRUE(collector.WaitForFrames(2));
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    // Taken after the restart, so waiting for two more than this proves that the second run
    // delivers frames and is not satisfied by those of the first.
    const std::size_t before = collector.Frames().size();
    ASSERT_TRUE(collector.WaitForFrames(before + 2));
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.startGeneration, 3u);
    const auto frames = collector.Frames();
    // The sequence does not begin again at 1 with the second run: the last number equals the count
    // of frames collected over both runs.
    EXPECT_EQ(frames.back().record.sequence, static_cast<std::int64_t>(frames.size()));

    // Close and stop may be repeated on a closed session and still report success, while
    // diagnostics and start need an open one. The diagnostics call is made directly because
    // Session::Diagnostics would fail the test on NOT_OPEN.
    ASSERT_EQ(orvex_camera_session_close(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_close(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    OrvexCameraNativeSessionDiagnostics closed{};
    EXPECT_EQ(orvex_camera_session_get_diagnostics(session.Get(), &closed), ORVEX_CAMERA_NOT_OPEN);
    EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_NOT_OPEN);
}

// The device answers with 3840x2160 although 320x240 is listed, which exceeds the request's limit
// of 1920. The picture itself is just 64x48, so it is the size the device answers with that causes
// the drop, not the content of the file.
TEST_F(CameraSession, OversizedFramesAreDroppedBeforeAnyCallback)
{
    SyntheticDevices devices("[]");
    const auto files = devices.MakeJpegFrames(1, "64x48");
    ASSERT_EQ(files.size(), 1u);
    devices.Rewrite(Camera(R"({"fourcc": "MJPG", "width": 320, "height": 240, "intervals": [[1, 200]],
        "answerWidth": 3840, "answerHeight": 2160, "frames": [")" +
                           files[0].string() + R"("]})"));
    Session session;
    FrameCollector collector;
    Open(session, collector, [](OrvexCameraNativeRequest& r) { r.maxDimension = 1920; });
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    // The collector never sees a frame here, so the test waits on the session's own drop counter.
    ASSERT_TRUE(session.WaitFor([](const auto& d) { return d.framesDropped >= 3; }));
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    const auto diagnostics = session.Diagnostics();
    // A frame dropped for its size is not counted as received. Frames turned away later are
    // counted in both, as the next test shows.
    EXPECT_EQ(diagnostics.framesReceived, 0);
    EXPECT_EQ(diagnostics.callbackInvocations, 0);
    EXPECT_EQ(collector.Frames().size(), 0u);
}

// Covers two ways a frame is received but not delivered: the callback answers 0, or no callback is
// set for its kind. Both leave framesDropped equal to framesReceived, and callbackInvocations
// tells them apart.
TEST_F(CameraSession, RefusedAndUnwantedFramesCountAsDropped)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
    {
        Session session;
        FrameCollector collector;
        // Set before the start, because the capture thread reads it when it returns from the
        // callback.
        collector.answer = 0;
        Open(session, collector);
        ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
        // The collector stores a frame before it answers, so refused frames count towards this
        // wait as well.
        ASSERT_TRUE(collector.WaitForFrames(3));
        ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
        const auto diagnostics = session.Diagnostics();
        EXPECT_EQ(diagnostics.framesDelivered, 0);
        EXPECT_GE(diagnostics.framesDropped, 3);
        EXPECT_EQ(diagnostics.framesDropped, diagnostics.framesReceived);
        EXPECT_EQ(diagnostics.callbackInvocations, diagnostics.framesReceived);
    }
    {
        // Raw frames go to the CPU frame callback only; without it they are dropped.
        Session session;
        FrameCollector collector;
        // The compressed callback stays installed, so the empty collector at the end also shows
        // that raw frames are not diverted to it.
        Open(session, collector, [](OrvexCameraNativeRequest& r) { r.externalCpuFrameCallback = nullptr; });
        ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
        ASSERT_TRUE(session.WaitFor([](const auto& d) { return d.framesDropped >= 3; }));
        ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
        const auto diagnostics = session.Diagnostics();
        EXPECT_EQ(diagnostics.framesDelivered, 0);
        EXPECT_EQ(diagnostics.callbackInvocations, 0);
        EXPECT_EQ(diagnostics.framesDropped, diagnostics.framesReceived);
        EXPECT_EQ(collector.Frames().size(), 0u);
    }
}

// A callback that does not return keeps the capture thread busy, so stop gives up after its time
// limit. The handle must remain usable through that failure until the callback returns and a later
// stop can finish.
TEST_F(CameraSession, HeldCallbackTimesStopOutAndBlocksDestroy)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
    Session session;
    FrameCollector collector;
    // The hold is set before the capture starts so that the very first frame is caught. This is
    // what makes the count of one frame at the end exact.
    collector.Hold();
    Open(session, collector);
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_TRUE(collector.WaitUntilHeld());

    EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_REFUSED);
    auto diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.state, ORVEX_CAMERA_STATE_STOP_TIMED_OUT);
    EXPECT_EQ(diagnostics.stopTimeouts, 1u);
    EXPECT_EQ(diagnostics.lastError, ORVEX_CAMERA_REFUSED);
    // The held callback is still in flight although running is already 0: the session has given up
    // capturing but has not got its thread back.
    EXPECT_EQ(diagnostics.callbacksInFlight, 1u);
    EXPECT_EQ(diagnostics.running, 0u);
    // Starting again while the old capture is still inside the callback is refused.
    EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_REFUSED);
    // Destroy stops first, which times out again; the handle stays valid.
    EXPECT_EQ(orvex_camera_session_destroy(session.Get()), ORVEX_CAMERA_REFUSED);
    EXPECT_EQ(session.Diagnostics().stopTimeouts, 2u);

    // Without the release the next stop would time out like the two before it, as the held
    // callback waits without a limit.
    collector.Release();
    EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.state, ORVEX_CAMERA_STATE_STOPPED);
    // A successful stop also clears the error that the timed-out stops left behind.
    EXPECT_EQ(diagnostics.lastError, 0);
    EXPECT_EQ(diagnostics.callbacksInFlight, 0u);
    EXPECT_EQ(collector.Frames().size(), 1u) << "no frame may reach the session once stop began";
    EXPECT_EQ(orvex_camera_session_destroy(session.Get()), ORVEX_CAMERA_OK);
    // The handle is gone after the successful destroy, so the wrapper must drop it or its
    // destructor would destroy it a second time.
    session.Forget();
}

// While a callback holds the capture thread the device fills every free buffer.
// Afterwards only the newest of them is handed on, unless buffering asks for all.
TEST_F(CameraSession, LateFramesAreDiscardedUnlessBufferingIsAsked)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
    for (const std::int32_t buffering : {0, 1})
    {
        SCOPED_TRACE(buffering);
        Session session;
        FrameCollector collector;
        // Holding from the first frame fixes the starting point: frame 1 is in the callback while
        // the device fills the other buffers with the frames that follow.
        collector.Hold();
        Open(session, collector, [buffering](OrvexCameraNativeRequest& r) { r.buffering = buffering; });
        ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
        ASSERT_TRUE(collector.WaitUntilHeld());
        // Twenty frame times pass: more than there are buffers to fill.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        collector.Release();
        ASSERT_TRUE(collector.WaitForFrames(2));
        ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
        const auto frames = collector.Frames();
        // The sequence numbers what the session hands on, not what the device produced. The second
        // delivery is 2 in both modes, even when the frame inside it is number 4 or later.
        EXPECT_EQ(frames[1].record.sequence, 2);
        std::uint32_t number = 0;
        std::memcpy(&number, frames[1].bytes.data(), sizeof(number));
        // The number is taken from the first word and then checked against the rest, which shows
        // that the buffer holds one whole frame and not parts of two.
        EXPECT_TRUE(CarriesFrameNumber(frames[1].bytes, number));
        if (buffering == 1)
        {
            // With buffering the oldest waiting frame comes next, so number 2 follows number 1.
            EXPECT_EQ(number, 2u);
        }
        else
        {
            // The three free buffers of four held frames 2 to 4; only a newer one is handed on.
            EXPECT_GE(number, 4u);
        }
        const auto diagnostics = session.Diagnostics();
        // Late frames that are passed over count neither as dropped nor as received, so the totals
        // match the collector in both modes.
        EXPECT_EQ(diagnostics.framesDropped, 0);
        EXPECT_EQ(diagnostics.framesReceived, static_cast<std::int64_t>(frames.size()));
    }
}

// The device fails after three frames while the session is running. The failure appears in the
// diagnostics, and the session still needs a stop to leave the failed state.
TEST_F(CameraSession, LostDeviceShowsInTheDiagnostics)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})",
                                    R"("failAfterFrames": 3, )"));
    Session session;
    FrameCollector collector;
    // Buffering makes the count of three exact: a slow callback could otherwise cause one of the
    // three frames to be passed over.
    Open(session, collector, [](OrvexCameraNativeRequest& r) { r.buffering = 1; });
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_TRUE(session.WaitFor([](const auto& d) { return d.state == ORVEX_CAMERA_STATE_FAILED; }));
    const auto diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.lastError, ORVEX_CAMERA_DEVICE_NOT_FOUND);
    // A capture that fails midway still counts as running until stop is called, unlike one that
    // never started, which reports 0 in the next test.
    EXPECT_EQ(diagnostics.running, 1u);
    EXPECT_EQ(diagnostics.framesDelivered, 3);
    EXPECT_EQ(collector.Frames().size(), 3u);
    EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(session.Diagnostics().state, ORVEX_CAMERA_STATE_STOPPED);
}

// The device refuses to begin streaming with EBUSY, which start reports as REFUSED.
TEST_F(CameraSession, CaptureThatDoesNotStartFailsTheSession)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})",
                                    R"("streamOnError": "EBUSY", )"));
    Session session;
    FrameCollector collector;
    Open(session, collector);
    EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_REFUSED);
    auto diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.state, ORVEX_CAMERA_STATE_FAILED);
    EXPECT_EQ(diagnostics.lastError, ORVEX_CAMERA_REFUSED);
    EXPECT_EQ(diagnostics.running, 0u);
    // The generation advances even when the start fails: 1 from open, 2 from this attempt and 3
    // from the next.
    EXPECT_EQ(diagnostics.startGeneration, 2u);
    // Still open: a later start tries again, and stop and close succeed.
    EXPECT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_REFUSED);
    EXPECT_EQ(session.Diagnostics().startGeneration, 3u);
    EXPECT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_close(session.Get()), ORVEX_CAMERA_OK);
}

// Counts calls through the int that userData points to, which must outlive the capture. The test
// reads it after the stop.
std::int32_t CountAudioBlock(void* userData, const OrvexCameraNativeAudioBlock*)
{
    ++*static_cast<int*>(userData);
    return 1;
}

TEST_F(CameraSession, CamerasDeliverNoAudio)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
    Session session;
    FrameCollector collector;
    int audioBlocks = 0;
    // The audio callback is installed on purpose, so a count of zero means that no audio came and
    // not that there was nowhere to send it.
    Open(session, collector,
         [&audioBlocks](OrvexCameraNativeRequest& r)
         {
             r.audioCallback = &CountAudioBlock;
             r.audioUserData = &audioBlocks;
         });
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_TRUE(collector.WaitForFrames(3));
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(audioBlocks, 0);
    const auto diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.audioBlocksDelivered, 0u);
    EXPECT_EQ(diagnostics.audioBlocksDropped, 0u);
    OrvexCameraNativeCapability active{};
    ASSERT_EQ(orvex_camera_session_get_active_format(session.Get(), &active), ORVEX_CAMERA_OK);
    EXPECT_EQ(active.audioAvailable, 0u);
    EXPECT_EQ(active.audioStatus, 0);
}

// Gives the test a valid function to register. The test looks at the gpuFrameCallbackSet flag and
// the CPU frames, not at calls made here.
std::int32_t IgnoreGpuFrame(void*, const OrvexCameraNativeGpuFrame*, const OrvexCameraNativeSessionDiagnostics*)
{
    return 1;
}

// The GPU callback is set by a call of its own and not through the request, so opening the handle
// again does not bring it back. It has to be registered again after each close.
TEST_F(CameraSession, CloseClearsTheGpuFrameCallback)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]})"));
    Session session;
    FrameCollector collector;
    Open(session, collector);
    int marker = 0;
    ASSERT_EQ(orvex_camera_session_set_gpu_frame_callback(session.Get(), &IgnoreGpuFrame, &marker), ORVEX_CAMERA_OK);
    EXPECT_EQ(session.Diagnostics().gpuFrameCallbackSet, 1u);
    // Frames keep going to the CPU callback; nothing arrives through the GPU one.
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_TRUE(collector.WaitForFrames(2));
    // Close is called on a running session without a stop before it, and must end the capture
    // itself.
    ASSERT_EQ(orvex_camera_session_close(session.Get()), ORVEX_CAMERA_OK);

    Open(session, collector);
    const auto diagnostics = session.Diagnostics();
    EXPECT_EQ(diagnostics.gpuFrameCallbackSet, 0u);
    EXPECT_EQ(diagnostics.state, ORVEX_CAMERA_STATE_OPEN);
    // Counters belong to the handle and survive close and open.
    EXPECT_GE(diagnostics.framesReceived, 2);
}

// The camera offers two formats of different sizes, so the first frame after the second open shows
// whether the new request took effect or the old capture went on.
TEST_F(CameraSession, OpenClosesTheRunningSessionFirst)
{
    SyntheticDevices devices(Camera(R"({"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 200]]},
        {"fourcc": "NV12", "width": 32, "height": 16, "intervals": [[1, 200]]})"));
    Session session;
    FrameCollector collector;
    // As in the first test's table, 5 asks for YUYV and 4 for NV12.
    Open(session, collector, [](OrvexCameraNativeRequest& r) { r.videoFormat = 5; });
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_TRUE(collector.WaitForFrames(1));
    FrameCollector second;
    Open(session, second, [](OrvexCameraNativeRequest& r) { r.videoFormat = 4; });
    // The state is OPEN and not RUNNING: opening again ended the old capture and did not start the
    // new one.
    EXPECT_EQ(session.Diagnostics().state, ORVEX_CAMERA_STATE_OPEN);
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    ASSERT_TRUE(second.WaitForFrames(1));
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    EXPECT_EQ(second.Frames().front().record.format.videoFormat, 4);
    EXPECT_EQ(second.Frames().front().record.format.width, 32);
}

} // namespace
} // namespace Orvex::Tests::Camera
