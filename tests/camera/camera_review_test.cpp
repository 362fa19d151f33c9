// Format selection and capture at their limits: the frame rate tolerance, the size
// limit, and the weight of each term of the score.

#include "tests/camera/camera_test_support.h"

namespace Orvex::Tests::Camera
{
namespace
{

// The format means something only when the result is ORVEX_CAMERA_OK. After a refused open it
// stays all zeros.
struct Opened
{
    std::int32_t result = 0;
    OrvexCameraNativeCapability format{};
};

// The result is handed back without an expectation of success, so a test can check refusals and
// successes through the same call. The session ends with the call and the format is returned as a
// copy.
Opened Open(const std::function<void(OrvexCameraNativeRequest&)>& change)
{
    Session session;
    OrvexCameraNativeRequest request = Request();
    change(request);
    Opened opened;
    opened.result = orvex_camera_session_open(session.Get(), u"v4l2:usb-1:Cam", &request);
    if (opened.result == ORVEX_CAMERA_OK)
    {
        EXPECT_EQ(orvex_camera_session_get_active_format(session.Get(), &opened.format), ORVEX_CAMERA_OK);
    }
    return opened;
}

TEST(CameraLimitsReview, RequestedRatesMatchWithinAThousandthOfAFrame)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]}]}])");
    struct Case
    {
        const char* name;
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t result;
    };
    // A denominator of 2000 expresses half thousandths in whole numbers. 60001/2000 is 30.0005 and
    // 59999/2000 is 29.9995, both accepted; 60003/2000 is 30.0015 and 59997/2000 is 29.9985, both
    // refused. The edge of the tolerance thus lies between 0.0005 and 0.0015 on either side.
    const Case cases[] = {
        {"exactly 30", 30, 1, ORVEX_CAMERA_OK},
        {"half a thousandth above", 60001, 2000, ORVEX_CAMERA_OK},
        {"half a thousandth below", 59999, 2000, ORVEX_CAMERA_OK},
        {"one and a half thousandths above", 60003, 2000, ORVEX_CAMERA_NOT_SUPPORTED},
        {"one and a half thousandths below", 59997, 2000, ORVEX_CAMERA_NOT_SUPPORTED},
    };
    for (const Case& item : cases)
    {
        const Opened opened = Open(
            [&](OrvexCameraNativeRequest& r)
            {
                r.frameRateNumerator = item.numerator;
                r.frameRateDenominator = item.denominator;
            });
        EXPECT_EQ(opened.result, item.result) << item.name;
    }
}

TEST(CameraLimitsReview, AFormatAsTallAsTheLimitIsAllowed)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // The height is the longer side here. A limit applied to the width alone would let this format
    // through in both opens below.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 480, "height": 640, "intervals": [[1, 30]]}]}])");
    const Opened atLimit = Open([](OrvexCameraNativeRequest& r) { r.maxDimension = 640; });
    EXPECT_EQ(atLimit.result, ORVEX_CAMERA_OK);
    EXPECT_EQ(atLimit.format.height, 640);
    // One less than the height is enough for a refusal, although the width of 480 would still fit.
    EXPECT_EQ(Open([](OrvexCameraNativeRequest& r) { r.maxDimension = 639; }).result, ORVEX_CAMERA_NOT_SUPPORTED);
}

TEST(CameraLimitsReview, EachPixelOffTheRequestedSizeOutweighsTenFramesPerSecond)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // 4 pixels off costs 40,000; 30 more frames per second are worth 30,000.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 1284, "height": 720, "intervals": [[1, 60]]},
        {"fourcc": "YUYV", "width": 1280, "height": 720, "intervals": [[1, 30]]}]}])");
    const Opened opened = Open(
        [](OrvexCameraNativeRequest& r)
        {
            r.width = 1280;
            r.height = 720;
            // Without this preference the rate would not enter the score, and there would be
            // nothing to weigh against the size.
            r.preferHighestFrameRate = 1;
        });
    ASSERT_EQ(opened.result, ORVEX_CAMERA_OK);
    // The exact size is listed second, so it wins by its score and not by its place in the list.
    EXPECT_EQ(opened.format.width, 1280);
}

TEST(CameraLimitsReview, WithoutASizeEachFramePerSecondOutweighsAThousandPixels)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // 80 pixels narrower but 30 frames per second faster: 30,000 against 80.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 1280, "height": 720, "intervals": [[1, 30]]},
        {"fourcc": "YUYV", "width": 1200, "height": 720, "intervals": [[1, 60]]}]}])");
    // The narrower format is listed second and still wins, by 30,000 - 80 = 29,920 points.
    const Opened preferred = Open([](OrvexCameraNativeRequest& r) { r.preferHighestFrameRate = 1; });
    ASSERT_EQ(preferred.result, ORVEX_CAMERA_OK);
    EXPECT_EQ(preferred.format.width, 1200);
    // The same devices without the rate preference: only the size counts now, so the 80 extra
    // pixels decide and the choice turns round.
    const Opened plain = Open([](OrvexCameraNativeRequest&) {});
    ASSERT_EQ(plain.result, ORVEX_CAMERA_OK);
    EXPECT_EQ(plain.format.width, 1280);
}

TEST(CameraLimitsReview, AnyFormatNeverPicksAFourCcTheLibraryCannotName)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // RGB3 is both larger and listed first, so it would win on size and on order if it were
    // considered at all.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "RGB3", "width": 1920, "height": 1080, "intervals": [[1, 30]]},
        {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]}]}])");
    const Opened opened = Open([](OrvexCameraNativeRequest& r) { r.videoFormat = ORVEX_CAMERA_VIDEO_FORMAT_ANY; });
    ASSERT_EQ(opened.result, ORVEX_CAMERA_OK);
    EXPECT_EQ(Text(opened.format.fourCcText), u"YUYV");
}

TEST(CameraLimitsReview, FramesAsLargeAsTheLimitAreDelivered)
{
    ASSERT_EQ(SharedVulkanContext().failure, "");
    // Both sides at the limit: a frame is refused only when it is larger.
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 64, "height": 64, "intervals": [[1, 200]]}]}])");
    Session session;
    FrameCollector collector;
    OrvexCameraNativeRequest request = Request();
    // The collector writes itself into the request, so it has to be installed before the open that
    // reads the request.
    collector.Install(request);
    request.maxDimension = 64;
    request.buffering = 1;
    ASSERT_EQ(orvex_camera_session_open(session.Get(), u"v4l2:usb-1:Cam", &request), ORVEX_CAMERA_OK);
    ASSERT_EQ(orvex_camera_session_start(session.Get()), ORVEX_CAMERA_OK);
    // EXPECT lets the test go on after a timeout, so the session is still stopped in order.
    EXPECT_TRUE(collector.WaitForFrames(2));
    // The stream is stopped before the counters are read. The session stays open after a stop,
    // which is why its diagnostics are still available.
    ASSERT_EQ(orvex_camera_session_stop(session.Get()), ORVEX_CAMERA_OK);
    OrvexCameraNativeSessionDiagnostics diagnostics{};
    ASSERT_EQ(orvex_camera_session_get_diagnostics(session.Get(), &diagnostics), ORVEX_CAMERA_OK);
    EXPECT_EQ(diagnostics.framesDropped, 0);
}

} // namespace
} // namespace Orvex::Tests::Camera
