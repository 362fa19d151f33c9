// The camera query jobs inside the session: a query the host cancelled before it ran
// succeeds with nothing listed and never asks the library, and the rows a query lists
// count towards what the kept job weighs.

#include "runtime/session/jobs/ScreenshotAndCameraJobs.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Orvex::Native::Runtime;
using namespace Orvex::Native::Runtime::Jobs;

namespace
{

// Calls ExecuteCameraQueryJob directly, without a queue, once for each of the two query kinds. The
// synthetic device file describes one camera, so the empty lists come from the cancel and not from
// a machine without cameras.
TEST(WorkspaceCameraQueryJob, ACancelledQuerySucceedsWithNothingListed)
{
    Orvex::Tests::TemporaryFolder folder;
    // The stream is a temporary, so the file is closed and complete when this statement ends,
    // before a job could read it.
    std::ofstream(folder.Path() / "devices.json")
        << R"([{"node": "/dev/video0", "card": "Cam", "bus": "usb-1", "formats": [
            {"fourcc": "YUYV", "width": 64, "height": 48, "intervals": [[1, 30]]}]}])";
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("ORVEX_CAMERA_SYNTHETIC_DEVICES", (folder.Path() / "devices.json").string());
    for (const std::uint32_t kind : {24u, 25u})
    {
        WorkspaceJobRecord record;
        record.request.kind = kind;
        record.request.text40 = L"v4l2:usb-1:Cam";
        record.progress.cancel_requested.store(true);
        WorkspaceJobOutcome outcome;
        const RuntimeResult result = ExecuteCameraQueryJob(record, outcome);
        EXPECT_EQ(result.code, RuntimeCode::Success) << kind;
        EXPECT_TRUE(outcome.cameraDevices.empty()) << kind;
        EXPECT_TRUE(outcome.cameraCapabilities.empty()) << kind;
    }
}

TEST(WorkspaceCameraQueryJob, ListedRowsCountTowardsTheOutcome)
{
    WorkspaceJobOutcome outcome;
    // Measured first, so that the sums below hold whatever an empty outcome weighs.
    const std::uint64_t empty = OutcomeBytes(outcome);
    Orvex::Native::Media::CameraNativeDevice device;
    device.uniqueId = L"v4l2:a";
    device.name = L"Cam";
    outcome.cameraDevices.push_back(device);
    // A device row costs 56 bytes plus 4 per character: 6 in the id and 3 in the name make 36, so
    // 92 in total.
    EXPECT_EQ(OutcomeBytes(outcome), empty + 56 + 4 * 9);
    Orvex::Native::Media::CameraNativeCapabilityRecord capability;
    capability.fourCcText = L"YUYV";
    capability.sourceText = L"usb";
    outcome.cameraCapabilities.push_back(capability);
    // The capability adds 88 bytes plus 4 for each of its 4 + 3 characters, 116 in total, on top
    // of the device's 92.
    EXPECT_EQ(OutcomeBytes(outcome), empty + 56 + 4 * 9 + 88 + 4 * 7);
}

} // namespace
