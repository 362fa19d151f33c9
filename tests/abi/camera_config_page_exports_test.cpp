// The camera configuration page exports against the camera library beside the runtime:
// its page functions answer "not supported" here, and an empty device id is refused
// before the library is asked.

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/source_discovery.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvexLifecycleTest;

namespace
{

using CameraConfigPages = LifecycleRuntime;

TEST_F(CameraConfigPages, APageCannotBeOpenedHereAndAnEmptyDeviceIsRefusedFirst)
{
    const std::u16string device = u"camera-1";
    const OrvexRuntimeCameraConfigPageArgs page{32, 0, device.c_str(), 0, 0, 0};
    const Outcome video = Take(orvex_runtime_camera_open_video_config(runtime, &page));
    const Outcome crossbar = Take(orvex_runtime_camera_open_crossbar_config(runtime, &page));
    EXPECT_EQ(video.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(crossbar.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Refused by the library itself, not by the record check.
    const OrvexRuntimeCameraConfigPageArgs broken{32, 0, nullptr, 0, 0, 0};
    EXPECT_NE(video.message, Take(orvex_runtime_camera_open_video_config(runtime, &broken)).message);

    const std::u16string empty;
    const OrvexRuntimeCameraConfigPageArgs noDevice{32, 0, empty.c_str(), 0, 0, 0};
    EXPECT_EQ(Take(orvex_runtime_camera_open_video_config(runtime, &noDevice)).message,
              u"Camera video configuration requires a device id.");
    EXPECT_EQ(Take(orvex_runtime_camera_open_crossbar_config(runtime, &noDevice)).message,
              u"Camera crossbar configuration requires a device id.");
}

} // namespace
