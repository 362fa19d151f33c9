// Device discovery and format enumeration over synthetic V4L2 nodes.

#include "tests/camera/camera_test_support.h"

namespace Orvex::Tests::Camera
{
namespace
{

// Lists the devices through the export and copies the records into a vector before the dispose,
// because the snapshot's pointer is null afterwards. The expectations on the disposed snapshot
// make each caller also check that dispose puts it back to the empty state.
std::vector<OrvexCameraNativeDeviceInfo> Devices()
{
    // Zeroed on purpose: the export refuses a snapshot that has a pointer or a count in it.
    OrvexCameraNativeDeviceSnapshot snapshot{};
    EXPECT_EQ(orvex_camera_enumerate_devices(&snapshot), ORVEX_CAMERA_OK);
    std::vector<OrvexCameraNativeDeviceInfo> devices(snapshot.items, snapshot.items + snapshot.count);
    orvex_camera_device_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.items, nullptr);
    EXPECT_EQ(snapshot.count, 0u);
    return devices;
}

// The same round trip for one device's formats. It expects the call to succeed, so tests of
// unknown or malformed ids call the export directly.
std::vector<OrvexCameraNativeCapability> Formats(const std::u16string& id)
{
    OrvexCameraNativeCapabilitySnapshot snapshot{};
    EXPECT_EQ(orvex_camera_enumerate_formats(id.c_str(), &snapshot), ORVEX_CAMERA_OK);
    std::vector<OrvexCameraNativeCapability> formats(snapshot.items, snapshot.items + snapshot.count);
    orvex_camera_capability_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.items, nullptr);
    EXPECT_EQ(snapshot.count, 0u);
    return formats;
}

// Finding no device is a success, and the snapshot then has a null pointer rather than an
// allocated array of length zero.
TEST(CameraDevices, NoDevicesGivesAnEmptySnapshot)
{
    SyntheticDevices devices("[]");
    OrvexCameraNativeDeviceSnapshot snapshot{};
    EXPECT_EQ(orvex_camera_enumerate_devices(&snapshot), ORVEX_CAMERA_OK);
    EXPECT_EQ(snapshot.items, nullptr);
    EXPECT_EQ(snapshot.count, 0u);
}

// Without synthetic devices the library reads the machine's own video nodes; the
// snapshot is consistent whatever the machine has (these machines have none).
TEST(CameraDevices, MachineNodesWithoutSyntheticDevices)
{
    ScopedEnvironment environment;
    environment.Unset("ORVEX_CAMERA_SYNTHETIC_DEVICES");
    OrvexCameraNativeDeviceSnapshot snapshot{};
    ASSERT_EQ(orvex_camera_enumerate_devices(&snapshot), ORVEX_CAMERA_OK);
    // Compares two truth values, so it fails both for a count without items and for items without
    // a count.
    EXPECT_EQ(snapshot.items == nullptr, snapshot.count == 0);
    for (std::uint64_t i = 0; i < snapshot.count; ++i)
    {
        // A search backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(Text(snapshot.items[i].uniqueId).rfind(u"v4l2:", 0), 0u);
    }
    orvex_camera_device_snapshot_dispose(&snapshot);
    // An id that no machine should have, so the answer does not depend on the hardware.
    OrvexCameraNativeCapabilitySnapshot formats{};
    EXPECT_EQ(orvex_camera_enumerate_formats(u"v4l2:no-such-bus:No Such Camera", &formats),
              ORVEX_CAMERA_DEVICE_NOT_FOUND);
}

// Four nodes go in and two devices come out. The second node has the same bus and card as the
// first, so it would get the same id and is dropped; the third says it cannot capture. An empty or
// absent format list does not keep a node out.
TEST(CameraDevices, CaptureNodesInOrderWithTheirIdsAndDuplicatesDropped)
{
    SyntheticDevices devices(R"([
        {"node": "/dev/video0", "card": "Desk Camera", "bus": "usb-0000:00:14.0-1", "formats": []},
        {"node": "/dev/video1", "card": "Desk Camera", "bus": "usb-0000:00:14.0-1", "formats": []},
        {"node": "/dev/video2", "card": "Encoder", "bus": "platform:enc", "capture": false},
        {"node": "/dev/video3", "card": "Caméra Ω", "bus": "usb-0000:00:14.0-2"}
    ])");
    const auto found = Devices();
    // Asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(found.size(), 2u);
    // The id is "v4l2:", the bus, a colon and the card. The bus has colons of its own here, so an
    // id cannot be split at the first colon after the prefix.
    EXPECT_EQ(Text(found[0].uniqueId), u"v4l2:usb-0000:00:14.0-1:Desk Camera");
    EXPECT_EQ(Text(found[0].localizedName), u"Desk Camera");
    EXPECT_EQ(found[0].isAppleDeviceScreen, 0);
    // The UTF-8 card name of the description must arrive as the same text in UTF-16, in the id and
    // in the name.
    EXPECT_EQ(Text(found[1].uniqueId), u"v4l2:usb-0000:00:14.0-2:Caméra Ω");
    EXPECT_EQ(Text(found[1].localizedName), u"Caméra Ω");
}

// A snapshot counts as empty only when its pointer is null and its count is zero. Each half is
// tried alone, and the refused snapshot must keep its values, since they may belong to an earlier
// result.
TEST(CameraDevices, NonEmptySnapshotsAreRefusedAndLeftAlone)
{
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1",
        "formats": [{"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 30]]}]}])");
    // A local object stands in for an earlier result; the pointer must come back unchanged.
    OrvexCameraNativeDeviceInfo item{};
    OrvexCameraNativeDeviceSnapshot deviceSnapshot{&item, 0};
    EXPECT_EQ(orvex_camera_enumerate_devices(&deviceSnapshot), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(deviceSnapshot.items, &item);
    deviceSnapshot = {nullptr, 3};
    EXPECT_EQ(orvex_camera_enumerate_devices(&deviceSnapshot), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(deviceSnapshot.items, nullptr);
    EXPECT_EQ(deviceSnapshot.count, 3u);
    EXPECT_EQ(orvex_camera_enumerate_devices(nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);

    // The id names a listed camera with a valid format, so only the stale count can cause this
    // refusal.
    OrvexCameraNativeCapabilitySnapshot formatSnapshot{nullptr, 2};
    EXPECT_EQ(orvex_camera_enumerate_formats(u"v4l2:usb-1:Cam", &formatSnapshot), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(formatSnapshot.count, 2u);
    // Emptied again, so that the refusals below come from the id or the null snapshot.
    formatSnapshot = {};
    EXPECT_EQ(orvex_camera_enumerate_formats(u"", &formatSnapshot), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_enumerate_formats(nullptr, &formatSnapshot), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_enumerate_formats(u"v4l2:usb-1:Cam", nullptr), ORVEX_CAMERA_INVALID_ARGUMENT);
    EXPECT_EQ(orvex_camera_enumerate_formats(u"v4l2:usb-1:Other", &formatSnapshot), ORVEX_CAMERA_DEVICE_NOT_FOUND);
    // "Ca" is the start of the real card name "Cam": ids must match whole, not by prefix.
    EXPECT_EQ(orvex_camera_enumerate_formats(u"v4l2:usb-1:Ca", &formatSnapshot), ORVEX_CAMERA_DEVICE_NOT_FOUND);
    EXPECT_EQ(formatSnapshot.items, nullptr);
    EXPECT_EQ(formatSnapshot.count, 0u);
}

// Five formats give six capabilities, because the first has two intervals. An interval is seconds
// per frame, so the rate is its inverse: [1001, 30000] becomes 30000/1001. In units of 100 ns that
// is 1001 * 10000000 / 30000 = 333666.67, rounded to 333667.
TEST(CameraFormats, OneCapabilityPerFourCcSizeAndInterval)
{
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30], [1001, 30000]]},
        {"fourcc": "NV12", "width": 1280, "height": 720, "intervals": [[1, 60]]},
        {"fourcc": "MJPG", "width": 1920, "height": 1080, "intervals": [[1, 25]]},
        {"fourcc": "BGR4", "width": 320, "height": 240, "intervals": [[1, 15]]},
        {"fourcc": "GREY", "width": 160, "height": 120, "intervals": [[1, 10]]}
    ]}])");
    const auto formats = Formats(u"v4l2:usb-1:Cam");
    ASSERT_EQ(formats.size(), 6u);

    struct Expected
    {
        std::int32_t width, height, pixelKind, videoFormat, bitsPerPixel, stride;
        std::int64_t interval;
        std::uint32_t numerator, denominator;
        const char16_t* fourCc;
    };
    // Only BGR4 has a bit depth and a stride here: 320 pixels of 4 bytes make 1280. GREY is still
    // listed, with kind and video format 0.
    const Expected expected[] = {
        {640, 480, 4, 5, 0, 0, 333333, 30, 1, u"YUYV"},     {640, 480, 4, 5, 0, 0, 333667, 30000, 1001, u"YUYV"},
        {1280, 720, 3, 4, 0, 0, 166667, 60, 1, u"NV12"},    {1920, 1080, 5, 6, 0, 0, 400000, 25, 1, u"MJPG"},
        {320, 240, 1, 1, 32, 1280, 666667, 15, 1, u"BGR4"}, {160, 120, 0, 0, 0, 0, 1000000, 10, 1, u"GREY"},
    };
    for (std::size_t i = 0; i < formats.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& format = formats[i];
        EXPECT_EQ(format.width, expected[i].width);
        EXPECT_EQ(format.height, expected[i].height);
        EXPECT_EQ(format.pixelKind, expected[i].pixelKind);
        EXPECT_EQ(format.videoFormat, expected[i].videoFormat);
        EXPECT_EQ(format.bitsPerPixel, expected[i].bitsPerPixel);
        EXPECT_EQ(format.stride, expected[i].stride);
        // The index equals the position only because nothing is skipped in this description; the
        // next test shows the other case.
        EXPECT_EQ(format.formatIndex, static_cast<std::int32_t>(i));
        EXPECT_EQ(format.frameInterval100ns, expected[i].interval);
        EXPECT_EQ(format.frameRateNumerator, expected[i].numerator);
        EXPECT_EQ(format.frameRateDenominator, expected[i].denominator);
        EXPECT_EQ(Text(format.fourCcText), expected[i].fourCc);
        EXPECT_EQ(Text(format.sourceText), u"CMVideoFormatDescription");
        EXPECT_EQ(format.bottomUp, 0);
        EXPECT_EQ(format.metadata.colorSpace, 0u);
        EXPECT_EQ(format.audioAvailable, 0u);
    }
}

// The third entry has width 0 and is left out, but it uses up index 2, so the last one keeps index
// 3. A format's index is therefore not its position in the snapshot.
TEST(CameraFormats, SkippedFormatsStillCountInTheIndex)
{
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]},
        {"fourcc": "YUYV", "width": 320, "height": 240, "intervals": [[1, 30]]},
        {"fourcc": "YUYV", "width": 0, "height": 240, "intervals": [[1, 30]]},
        {"fourcc": "YUYV", "width": 160, "height": 120, "intervals": [[1, 30]]}
    ]}])");
    const auto formats = Formats(u"v4l2:usb-1:Cam");
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].formatIndex, 0);
    EXPECT_EQ(formats[1].formatIndex, 1);
    EXPECT_EQ(formats[2].formatIndex, 3);
    EXPECT_EQ(formats[2].width, 160);
}

// The range runs from 1001/60000 of a second to one second per frame. Its short end is the fastest
// rate, 60000/1001, and 1001 * 10000000 / 60000 rounds to 166833. The slower rates in the range
// get no entries.
TEST(CameraFormats, StepwiseIntervalIsOneFormatAtItsFastestRate)
{
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
        {"fourcc": "NV12", "width": 640, "height": 480, "stepwise": [[1001, 60000], [1, 1]]}
    ]}])");
    const auto formats = Formats(u"v4l2:usb-1:Cam");
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].frameRateNumerator, 60000u);
    EXPECT_EQ(formats[0].frameRateDenominator, 1001u);
    EXPECT_EQ(formats[0].frameInterval100ns, 166833);
}

// Tries both sides of the limit: 16384 capabilities pass and one more is refused.
TEST(CameraFormats, MoreThanSixteenThousandFormatsAreRefused)
{
    for (const int count : {16384, 16385})
    {
        SCOPED_TRACE(count);
        std::string intervals;
        for (int i = 1; i <= count; ++i)
        {
            // Interval i is i microseconds, so all of them differ, also after conversion to units
            // of 100 ns (10, 20, 30 and so on), and none can merge with another and lower the
            // count.
            intervals += (i == 1 ? "[" : ", [") + std::to_string(i) + ", 1000000]";
        }
        SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
            {"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [)" +
                                 intervals + "]}]}]");
        OrvexCameraNativeCapabilitySnapshot snapshot{};
        const std::int32_t result = orvex_camera_enumerate_formats(u"v4l2:usb-1:Cam", &snapshot);
        if (count == 16384)
        {
            EXPECT_EQ(result, ORVEX_CAMERA_OK);
            EXPECT_EQ(snapshot.count, 16384u);
            orvex_camera_capability_snapshot_dispose(&snapshot);
        }
        else
        {
            EXPECT_EQ(result, ORVEX_CAMERA_NOT_SUPPORTED);
            // Going over the limit must not hand out a shortened list.
            EXPECT_EQ(snapshot.items, nullptr);
            EXPECT_EQ(snapshot.count, 0u);
        }
    }
}

// A known camera without formats is a success with nothing in it, unlike an unknown id, which
// answers that the device was not found.
TEST(CameraFormats, DeviceWithoutFormatsGivesAnEmptySnapshot)
{
    SyntheticDevices devices(R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": []}])");
    OrvexCameraNativeCapabilitySnapshot snapshot{};
    EXPECT_EQ(orvex_camera_enumerate_formats(u"v4l2:usb-1:Cam", &snapshot), ORVEX_CAMERA_OK);
    EXPECT_EQ(snapshot.items, nullptr);
    EXPECT_EQ(snapshot.count, 0u);
}

} // namespace
} // namespace Orvex::Tests::Camera
