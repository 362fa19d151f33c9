// Opening a session: the request checks, which come before the device is touched,
// the refusals of the device, and which format the request picks.

#include "tests/camera/camera_test_support.h"

namespace Orvex::Tests::Camera
{
namespace
{

// A camera whose capture open is refused: an open that got as far as the device
// would give -4, so -1 shows the request was refused first.
constexpr const char* kRefusingCamera = R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1",
    "captureOpenError": "EACCES",
    "formats": [{"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]}]}])";

// Each case spoils one thing in an otherwise good request and expects INVALID_ARGUMENT. The last
// open uses an unspoiled request, which proves that the refusals came from the changes and not
// from the common setup.
TEST(CameraOpen, BadRequestsAreRefusedBeforeTheDevice)
{
    // An empty failure text means the shared Vulkan context is usable. Without it the requests
    // below could not carry a working GPU context, so the test ends here.
    ASSERT_EQ(SharedVulkanContext().failure, "");
    SyntheticDevices devices(kRefusingCamera);
    struct Case
    {
        const char* name;
        // A case without a function leaves the request alone and spoils the device id instead.
        std::function<void(OrvexCameraNativeRequest&)> change;
    };
    // Static storage lets the lambda below name this object without capturing it, and keeps its
    // address valid. Being zeroed, it gives the request an interop pointer that is not null but
    // has no entry point behind it.
    static OrvexNativeGpuVulkanInterop emptyInterop{};
    // The sizes 207 and 209 lie on either side of 208, so a record one byte short and one a byte
    // long are both refused. The registry id is changed by flipping a bit, which makes it differ
    // from the real id whatever that is. The ready case clears just that one bit and keeps the
    // other capabilities.
    const Case cases[] = {
        {"size 207", [](OrvexCameraNativeRequest& r) { r.size = 207; }},
        {"size 209", [](OrvexCameraNativeRequest& r) { r.size = 209; }},
        {"max dimension 0", [](OrvexCameraNativeRequest& r) { r.maxDimension = 0; }},
        {"max dimension negative", [](OrvexCameraNativeRequest& r) { r.maxDimension = -1920; }},
        {"backend 3", [](OrvexCameraNativeRequest& r) { r.gpuContext.backend = 3; }},
        {"context size 111", [](OrvexCameraNativeRequest& r) { r.gpuContext.size = 111; }},
        {"another registry id", [](OrvexCameraNativeRequest& r) { r.gpuContext.adapter.registryId ^= 0x10; }},
        {"ready bit clear",
         [](OrvexCameraNativeRequest& r) { r.gpuContext.capabilities &= ~ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY; }},
        {"identity size 0", [](OrvexCameraNativeRequest& r) { r.gpuContext.adapter.size = 0; }},
        {"revision 0", [](OrvexCameraNativeRequest& r) { r.gpuContext.adapterToken = 0; }},
        {"no queue", [](OrvexCameraNativeRequest& r) { r.gpuContext.commandQueue = nullptr; }},
        {"no device", [](OrvexCameraNativeRequest& r) { r.gpuContext.device = nullptr; }},
        {"no interop", [](OrvexCameraNativeRequest& r) { r.gpuContext.interop = nullptr; }},
        {"interop without entry point", [](OrvexCameraNativeRequest& r) { r.gpuContext.interop = &emptyInterop; }},
        {"empty id", nullptr},
    };
    // All cases share one session, so the test also shows that a refused open leaves the session
    // fit for another attempt.
    Session session;
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        // The request is built anew for each case. Otherwise the changes would add up and a later
        // case could be refused because of an earlier one.
        OrvexCameraNativeRequest request = Request();
        // An empty std::function tests as false, and calling it would throw, so it has to be
        // checked first.
        if (item.change)
        {
            item.change(request);
        }
        // The usual id is made of the bus and card names in the synthetic device, usb-1 and Cam.
        // The empty one is a valid pointer to an empty string, a different case from a null id.
        const char16_t* id = item.change ? u"v4l2:usb-1:Cam" : u"";
        EXPECT_EQ(orvex_camera_session_open(session.Get(), id, &request), ORVEX_CAMERA_INVALID_ARGUMENT);
        OrvexCameraNativeSessionDiagnostics diagnostics{};
        EXPECT_EQ(orvex_camera_session_get_diagnostics(session.Get(), &diagnostics), ORVEX_CAMERA_NOT_OPEN);
    }
    // The same request, unchanged, reaches the device and is refused there.
    const OrvexCameraNativeRequest request = Request();
    EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:usb-1:Cam", &request), ORVEX_CAMERA_REFUSED);
}

// The requests here are well formed, so every refusal depends on what the device offers. The
// result must tell an unknown device from a known one that cannot do what was asked.
TEST(CameraOpen, DeviceRefusals)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // The four formats serve different cases. YUYV can be opened, GREY and RGB3 are on offer
    // without making any refused case succeed, and NV12 is accepted by the device but answered
    // with YUYV.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]},
        {"fourcc": "GREY", "width": 640, "height": 480, "intervals": [[1, 30]]},
        {"fourcc": "RGB3", "width": 640, "height": 480, "intervals": [[1, 30]]},
        {"fourcc": "NV12", "width": 320, "height": 240, "intervals": [[1, 30]], "answerFourcc": "YUYV"}]}])");
    struct Case
    {
        const char* name;
        const char16_t* id;
        std::function<void(OrvexCameraNativeRequest&)> change;
        std::int32_t expected;
    };
    // Each limit is chosen to exclude every format: a maximum dimension of 200 is below the
    // smallest width, 320, and a rate of 60 is far from the only one offered, 30. The one case
    // that succeeds stands last, so no case has to open a session that is already open.
    const Case cases[] = {
        {"unknown id", u"v4l2:usb-1:Other", nullptr, ORVEX_CAMERA_DEVICE_NOT_FOUND},
        {"device screen asked of a camera", u"v4l2:usb-1:Cam",
         [](OrvexCameraNativeRequest& r) { r.appleDeviceScreen = 1; }, ORVEX_CAMERA_NOT_SUPPORTED},
        {"RGB24, though the device offers 24-bit RGB", u"v4l2:usb-1:Cam",
         [](OrvexCameraNativeRequest& r) { r.videoFormat = 3; }, ORVEX_CAMERA_NOT_SUPPORTED},
        {"video format 7", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.videoFormat = 7; },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"video format -1", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.videoFormat = -1; },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"no BGRA format", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.videoFormat = 1; },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"no MJPEG format", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.videoFormat = 6; },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"every format too large", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.maxDimension = 200; },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"rate nobody offers", u"v4l2:usb-1:Cam",
         [](OrvexCameraNativeRequest& r)
         {
             r.frameRateNumerator = 60;
             r.frameRateDenominator = 1;
         },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"device answers another FourCC", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.videoFormat = 4; },
         ORVEX_CAMERA_NOT_SUPPORTED},
        {"YUYV opens", u"v4l2:usb-1:Cam", [](OrvexCameraNativeRequest& r) { r.videoFormat = 5; }, ORVEX_CAMERA_OK},
    };
    Session session;
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        OrvexCameraNativeRequest request = Request();
        if (item.change)
        {
            item.change(request);
        }
        EXPECT_EQ(orvex_camera_session_open(session.Get(), item.id, &request), item.expected);
        OrvexCameraNativeSessionDiagnostics diagnostics{};
        // Diagnostics exist only for an open session, so this checks that a refused open did not
        // leave the session half open.
        EXPECT_EQ(orvex_camera_session_get_diagnostics(session.Get(), &diagnostics),
                  item.expected == ORVEX_CAMERA_OK ? ORVEX_CAMERA_OK : ORVEX_CAMERA_NOT_OPEN);
    }
}

TEST(CameraOpen, RefusedCameraAccessGivesRefused)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    SyntheticDevices devices(kRefusingCamera);
    Session session;
    const OrvexCameraNativeRequest request = Request();
    // The request passes its own checks, so this result comes from the EACCES that the synthetic
    // device gives when its capture is opened.
    EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:usb-1:Cam", &request), ORVEX_CAMERA_REFUSED);
    OrvexCameraNativeSessionDiagnostics diagnostics{};
    EXPECT_EQ(orvex_camera_session_get_diagnostics(session.Get(), &diagnostics), ORVEX_CAMERA_NOT_OPEN);
}

// Opens with the request and returns the active format.
OrvexCameraNativeCapability OpenedFormat(const std::function<void(OrvexCameraNativeRequest&)>& change)
{
    // The session lives only for this call and the format is returned by value, so callers can try
    // several requests on the same camera one after another.
    Session session;
    OrvexCameraNativeRequest request = Request();
    change(request);
    OrvexCameraNativeCapability format{};
    // GoogleTest allows ASSERT only in functions that return void, so EXPECT is used here. After a
    // failed open the caller still receives a format, and its own checks then fail as well.
    EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:usb-1:Cam", &request), ORVEX_CAMERA_OK);
    EXPECT_EQ(orvex_camera_session_get_active_format(session.Get(), &format), ORVEX_CAMERA_OK);
    return format;
}

TEST(CameraOpen, SelectionScoresSizeFirstThenRate)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // The list holds a trap for each rule: 3840x2160 is the largest but lies above the limit,
    // 640x480 is the fastest, and YUYV and NV12 tie at 1920x1080 with 60 frames per second.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 1920, "height": 1080, "intervals": [[1, 60], [1, 30]]},
        {"fourcc": "YUYV", "width": 1280, "height": 720, "intervals": [[1, 30]]},
        {"fourcc": "YUYV", "width": 3840, "height": 2160, "intervals": [[1, 60]]},
        {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 120]]},
        {"fourcc": "NV12", "width": 1920, "height": 1080, "intervals": [[1, 60]]}
    ]}])");

    // An exact size beats faster formats of other sizes.
    auto format = OpenedFormat(
        [](OrvexCameraNativeRequest& r)
        {
            r.width = 1280;
            r.height = 720;
            r.preferHighestFrameRate = 1;
        });
    // 1280x720 has only 30 frames per second, yet it beats formats with 60 and 120 although the
    // highest rate was asked for.
    EXPECT_EQ(format.width, 1280);
    EXPECT_EQ(format.height, 720);
    // The interval counts units of 100 ns, so one second is 10,000,000 of them. Divided by 30 that
    // is 333,333.3, given as 333333.
    EXPECT_EQ(format.frameInterval100ns, 333333);
    EXPECT_EQ(Text(format.fourCcText), u"YUYV");

    // No size: the largest format not above the limit; the first of equal ones.
    format = OpenedFormat([](OrvexCameraNativeRequest&) {});
    EXPECT_EQ(format.width, 1920);
    EXPECT_EQ(format.height, 1080);
    // NV12 has the same size and rate, so YUYV wins only because it is listed first.
    EXPECT_EQ(Text(format.fourCcText), u"YUYV");
    // 10,000,000 / 60 is 166,666.67, so the value is rounded to the nearest unit and not cut off.
    EXPECT_EQ(format.frameInterval100ns, 166667);
    EXPECT_EQ(format.frameRateNumerator, 60u);

    // The rate preference decides between formats of one size.
    SyntheticDevices slowFirst(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 1920, "height": 1080, "intervals": [[1, 30], [1, 60]]}]}])");
    format = OpenedFormat([](OrvexCameraNativeRequest&) {});
    // Without the preference the rate does not count, so both intervals score the same and the
    // first one listed, 1/30, is taken.
    EXPECT_EQ(format.frameRateNumerator, 30u);
    format = OpenedFormat([](OrvexCameraNativeRequest& r) { r.preferHighestFrameRate = 1; });
    EXPECT_EQ(format.frameRateNumerator, 60u);

    // A video format limits the choice to formats delivering it.
    format = OpenedFormat([](OrvexCameraNativeRequest& r) { r.videoFormat = 5; });
    EXPECT_EQ(Text(format.fourCcText), u"YUYV");
}

TEST(CameraOpen, ActiveFormatDescribesTheOpenedStream)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // The device states intervals in seconds, so 1001/30000 here appears as the rate 30000/1001 in
    // the request and in the active format.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "BGR4", "width": 320, "height": 240, "intervals": [[1001, 30000]]}]}])");
    const auto format = OpenedFormat(
        [](OrvexCameraNativeRequest& r)
        {
            r.videoFormat = 2;
            r.frameRateNumerator = 30000;
            r.frameRateDenominator = 1001;
        });
    EXPECT_EQ(format.width, 320);
    EXPECT_EQ(format.height, 240);
    EXPECT_EQ(format.pixelKind, 1);
    // The request asked for video format 2, but the active format reports 1. This field describes
    // the stream that was opened and does not echo the request.
    EXPECT_EQ(format.videoFormat, 1);
    EXPECT_EQ(format.bitsPerPixel, 32);
    // A row takes 320 pixels times 4 bytes, which is 1280 bytes.
    EXPECT_EQ(format.stride, 1280);
    EXPECT_EQ(format.formatIndex, 0);
    EXPECT_EQ(format.frameRateNumerator, 30000u);
    EXPECT_EQ(format.frameRateDenominator, 1001u);
    // 10,000,000 * 1001 / 30000 is 333,666.67, rounded to 333667.
    EXPECT_EQ(format.frameInterval100ns, 333667);
    EXPECT_EQ(Text(format.fourCcText), u"BGR4");
    EXPECT_EQ(Text(format.sourceText), u"CVPixelBuffer");
}

TEST(CameraOpen, FrameRateRangesHaveATolerance)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // 30000/1001 is about 29.970 frames per second, 0.03 below 30. That is close enough to be
    // confused with 30, but outside the tolerance.
    const auto ntsc = [](OrvexCameraNativeRequest& r)
    {
        r.frameRateNumerator = 30000;
        r.frameRateDenominator = 1001;
    };
    {
        // Both ends of the range are 1/30, so 30 is the only rate on offer and 29.970 has to be
        // refused. The inner block ends the life of this list before the next one is made.
        SyntheticDevices exactlyThirty(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
            {"fourcc": "YUYV", "width": 640, "height": 480, "stepwise": [[1, 30], [1, 30]]}]}])");
        Session session;
        OrvexCameraNativeRequest request = Request();
        ntsc(request);
        EXPECT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:usb-1:Cam", &request), ORVEX_CAMERA_NOT_SUPPORTED);
    }
    // This range runs from 1/30 of a second to a whole second, that is from 30 frames per second
    // down to 1. The requested 29.970 lies inside it and can be set exactly.
    SyntheticDevices upToThirty(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 640, "height": 480, "stepwise": [[1, 30], [1, 1]]}]}])");
    const auto format = OpenedFormat(ntsc);
    // The device took the requested interval.
    EXPECT_EQ(format.frameRateNumerator, 30000u);
    EXPECT_EQ(format.frameRateDenominator, 1001u);
    EXPECT_EQ(format.frameInterval100ns, 333667);
}

} // namespace
} // namespace Orvex::Tests::Camera
