// The camera query jobs as a host meets them: the cameras and one camera's formats
// listed through a job from the real camera library (with synthetic devices), and the
// queries the library refuses.

#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace OrvexWorkspaceJobTest;

namespace
{

// Checks the two camera queries against a made-up device list, so no hardware is needed. SetUp
// writes the list to a temporary folder, names it in an environment variable and only then starts
// the runtime. Run submits one query and copies the device rows, format rows and error text out of
// the snapshot, so that each test can check both the rows it wants and the lists that must stay
// empty.
constexpr std::uint32_t kQueryCameraDevices = 24;
constexpr std::uint32_t kQueryCameraCapabilities = 25;

// Both refusals carry this same text, so only the result code tells them apart.
const std::u16string QueryFailed =
    u"Camera information could not be loaded. Check the camera connection and try again.";

// The defaulted comparison lets a test check a whole list at once, including its order.
struct Device
{
    std::u16string id;
    std::u16string name;
    std::uint32_t screen = 0;
    bool operator==(const Device&) const = default;
};

// The interval is in units of 100 ns, so 1/30 of a second is 10,000,000 / 30, cut to 333333.
struct Format
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t interval = 0;
    std::u16string fourCc;
};

// One outcome with both kinds of rows. otherRows adds up the two missing-file lists, which a
// camera query must leave empty.
struct Listed
{
    std::uint32_t code = 0;
    std::u16string message;
    std::vector<Device> devices;
    std::vector<Format> formats;
    std::uint64_t otherRows = 0;
};

// Two capture cameras and a node that captures nothing, which the library leaves out.
class CameraJobs : public WorkspaceJobs
{
protected:
    // The base SetUp comes last so that the variable is already set when the runtime starts. The
    // stream is a temporary, so the file is flushed and closed at the end of its own statement.
    // The name with an accent and a Greek letter checks that text beyond ASCII survives the trip.
    void SetUp() override
    {
        std::ofstream(folder.Path() / "devices.json") << R"([
            {"node": "/dev/video0", "card": "Desk Camera", "bus": "usb-1", "formats": [
                {"fourcc": "YUYV", "width": 640, "height": 480, "intervals": [[1, 30]]},
                {"fourcc": "MJPG", "width": 1280, "height": 720, "intervals": [[1, 60]]}]},
            {"node": "/dev/video1", "card": "Encoder", "bus": "platform:enc", "capture": false},
            {"node": "/dev/video2", "card": "Caméra Ω", "bus": "usb-2", "formats": []}
        ])";
        environment.Set("ORVEX_CAMERA_SYNTHETIC_DEVICES", (folder.Path() / "devices.json").string());
        WorkspaceJobs::SetUp();
    }

    Listed Run(const OrvexRuntimeWorkspaceJobArgs& args)
    {
        Jobs jobs(runtime);
        const std::uint64_t id = jobs.Run(args);
        EXPECT_NE(id, 0u);
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        Listed listed;
        listed.code = snapshot.resultCode;
        listed.message = Read(snapshot.message);
        // Checked even for the list a query leaves empty, so both list headers must always be
        // filled in.
        EXPECT_EQ(snapshot.cameraDevices.size, 32u);
        EXPECT_EQ(snapshot.cameraCapabilities.size, 32u);
        // The list carries an untyped pointer. It is followed only when viewCount is above zero,
        // and each row's size is compared with the struct this test was built with.
        const auto* devices = static_cast<const OrvexRuntimeCameraDeviceView*>(snapshot.cameraDevices.views);
        for (std::uint64_t index = 0; index < snapshot.cameraDevices.viewCount; ++index)
        {
            EXPECT_EQ(devices[index].size, sizeof(OrvexRuntimeCameraDeviceView));
            listed.devices.push_back(
                {Read(devices[index].uniqueId), Read(devices[index].name), devices[index].isScreenDevice});
        }
        const auto* formats = static_cast<const OrvexRuntimeCameraCapabilityView*>(snapshot.cameraCapabilities.views);
        for (std::uint64_t index = 0; index < snapshot.cameraCapabilities.viewCount; ++index)
        {
            EXPECT_EQ(formats[index].size, sizeof(OrvexRuntimeCameraCapabilityView));
            listed.formats.push_back({formats[index].width, formats[index].height, formats[index].frameInterval100ns,
                                      Read(formats[index].fourCc)});
        }
        listed.otherRows = snapshot.missingFiles.viewCount + snapshot.missingFileMatches.viewCount;
        // All rows are owned copies by now, since the dispose ends the life of the views.
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return listed;
    }

    // Declared before the environment so that it is destroyed after it, as members go in reverse
    // order.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
};

TEST_F(CameraJobs, TheDeviceQueryListsTheCapturingCamerasInTheLibrarysOrder)
{
    const Listed listed = Run(Args(kQueryCameraDevices));
    ASSERT_EQ(listed.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(listed.message.begin(), listed.message.end());
    // An id is "v4l2:", the bus, a colon and the card name. The Encoder is missing because it
    // doesn't capture, while the last camera is listed although it has no formats.
    const std::vector<Device> expected = {{u"v4l2:usb-1:Desk Camera", u"Desk Camera", 0},
                                          {u"v4l2:usb-2:Caméra Ω", u"Caméra Ω", 0}};
    EXPECT_EQ(listed.devices, expected);
    EXPECT_TRUE(listed.formats.empty());
    EXPECT_EQ(listed.otherRows, 0u);
}

TEST_F(CameraJobs, TheCapabilityQueryListsTheFormatsOfTheNamedCameraOnly)
{
    OrvexRuntimeWorkspaceJobArgs args = Args(kQueryCameraCapabilities);
    // The id exactly as the device query reports it, so a host can pass a listed id straight back.
    args.text40 = u"v4l2:usb-1:Desk Camera";
    const Listed listed = Run(args);
    ASSERT_EQ(listed.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(listed.message.begin(), listed.message.end());
    EXPECT_TRUE(listed.devices.empty());
    ASSERT_EQ(listed.formats.size(), 2u);
    EXPECT_EQ(listed.formats[0].fourCc, u"YUYV");
    EXPECT_EQ(listed.formats[0].width, 640);
    EXPECT_EQ(listed.formats[0].height, 480);
    EXPECT_EQ(listed.formats[0].interval, 333333);
    EXPECT_EQ(listed.formats[1].fourCc, u"MJPG");
    EXPECT_EQ(listed.formats[1].width, 1280);
    EXPECT_EQ(listed.formats[1].height, 720);
}

TEST_F(CameraJobs, AQueryTheLibraryRefusesFailsWithTheCameraMessageAndListsNothing)
{
    struct Case
    {
        const char16_t* device;
        std::uint32_t code;
    };
    // An unknown camera is not found; no camera at all is an invalid argument.
    const Case cases[] = {{u"v4l2:usb-9:Nothing", ORVEX_RUNTIME_STATUS_NOT_FOUND},
                          {u"", ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT}};
    for (const Case& query : cases)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kQueryCameraCapabilities);
        args.text40 = query.device;
        // A refused query still runs as a job with an id, and the refusal arrives in its snapshot.
        const Listed listed = Run(args);
        EXPECT_EQ(listed.code, query.code);
        EXPECT_EQ(listed.message, QueryFailed);
        EXPECT_TRUE(listed.formats.empty());
    }
}

} // namespace
