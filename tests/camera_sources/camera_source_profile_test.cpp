// Capture profiles: what one camera source asks of its camera, and how the asks of the
// sources sharing a camera merge.
#include "runtime/media/capture/camera/CameraCaptureProfile.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace Orvex::Native::Media::Capture::Camera;
using Orvex::Native::Core::GpuContextLease;

// Checks how a source's settings and a GPU lease become a capture profile, how a second profile
// folds into the first, and whether a format already running satisfies a profile. Lease and Custom
// supply the input, BuildCaptureProfile turns it into a request, and MergeCaptureProfile or
// ActiveFormatSatisfiesProfile then judges that request. The device addresses are made-up numbers
// that serve only for comparison, so they must never be dereferenced.
GpuContextLease Lease(std::uintptr_t device, std::uint64_t revision = 7)
{
    GpuContextLease lease;
    lease.context.size = sizeof(OrvexNativeGpuContext);
    lease.context.device = reinterpret_cast<void*>(device);
    lease.context.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    lease.context.adapter.registryId = 42;
    // The revision goes in as the adapter token, which lets a test change it while the device
    // handle stays the same.
    lease.context.adapterToken = revision;
    // Each lease gets an owner of its own. Profiles from separate leases still merge, so the owner
    // plays no part in deciding whether two devices are the same.
    lease.deviceOwner = std::make_shared<int>(1);
    return lease;
}

CameraSourceSettings Custom(std::int32_t width, std::int32_t height, std::int32_t numerator, std::int32_t denominator)
{
    CameraSourceSettings settings;
    // The outer spaces and the capital letter are deliberate: the device id is expected trimmed,
    // and the match key trimmed and in lower case.
    settings.deviceId = L" v4l2:usb-1:Cam ";
    settings.resolutionFpsMode = CameraResolutionFpsMode::Custom;
    settings.width = width;
    settings.height = height;
    settings.fpsNumerator = numerator;
    settings.fpsDenominator = denominator;
    return settings;
}

TEST(CameraSourceProfile, AProfileAsksForSizeAndRateOnlyInCustomMode)
{
    GpuContextLease lease = Lease(0x1000);
    // A weak pointer watches the owner without keeping it alive. As the lease is moved into the
    // call below, the owner survives only if the profile holds it.
    const std::weak_ptr<void> owner = lease.deviceOwner;
    CameraSourceSettings settings = Custom(1280, 720, 30, 1);
    settings.videoFormat = 5;
    settings.buffering = 2;
    settings.preferHighestFrameRate = true;
    const CameraCaptureProfile profile = BuildCaptureProfile(settings, std::move(lease));
    EXPECT_EQ(profile.deviceId, L"v4l2:usb-1:Cam");
    EXPECT_EQ(profile.matchKey, L"v4l2:usb-1:cam");
    EXPECT_EQ(profile.request.size, 208u);
    EXPECT_EQ(profile.request.width, 1280);
    EXPECT_EQ(profile.request.height, 720);
    EXPECT_EQ(profile.request.frameRateNumerator, 30);
    EXPECT_EQ(profile.request.frameRateDenominator, 1);
    EXPECT_EQ(profile.request.videoFormat, 5);
    EXPECT_EQ(profile.request.buffering, 2);
    EXPECT_EQ(profile.request.preferHighestFrameRate, 1);
    EXPECT_EQ(profile.request.maxDimension, 8192);
    EXPECT_EQ(profile.request.gpuContext.device, reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(profile.gpuContext.device, reinterpret_cast<void*>(0x1000));
    // The profile keeps the GPU device alive.
    EXPECT_FALSE(owner.expired());

    // The settings still carry 1280x720 at 30/1, but outside custom mode these are left out of the
    // request. The denominator stays 1 so that the empty rate is still a valid fraction, and the
    // video format is asked for in either mode.
    settings.resolutionFpsMode = CameraResolutionFpsMode::DeviceDefault;
    const CameraCaptureProfile device = BuildCaptureProfile(settings, Lease(0x1000));
    EXPECT_EQ(device.request.width, 0);
    EXPECT_EQ(device.request.height, 0);
    EXPECT_EQ(device.request.frameRateNumerator, 0);
    EXPECT_EQ(device.request.frameRateDenominator, 1);
    EXPECT_EQ(device.request.videoFormat, 5);
}

// A value left open agrees with anything, while two different explicit values keep the sources
// apart.
TEST(CameraSourceProfile, SourcesOfOneCameraMergeUnlessTheyAskForDifferentVideo)
{
    CameraSourceSettings asked = Custom(1280, 720, 30, 1);
    asked.videoFormat = 5;
    asked.buffering = 2;
    const CameraCaptureProfile base = BuildCaptureProfile(asked, Lease(0x1000));
    using Change = void (*)(CameraSourceSettings&);
    struct Case
    {
        const char* name;
        CameraSourceSettings settings;
        std::uintptr_t device;
        bool merges;
    };
    // Takes the settings by value and returns the changed copy, so a row can be written as a
    // single expression.
    auto with = [](CameraSourceSettings settings, Change change)
    {
        change(settings);
        return settings;
    };
    // Rates compare as fractions: 60/2 equals 30/1 because 60 x 1 = 30 x 2. The Custom rows leave
    // format and buffering at their defaults, and the first two merge with a base asking for 5 and
    // 2, so those defaults count as open. The camera is matched without regard to letter case or
    // outer spaces.
    const Case cases[] = {
        {"the same ask", Custom(1280, 720, 30, 1), 0x1000, true},
        {"an equal rate as another fraction", Custom(1280, 720, 60, 2), 0x1000, true},
        {"another rate", Custom(1280, 720, 25, 1), 0x1000, false},
        {"another size", Custom(1920, 1080, 30, 1), 0x1000, false},
        {"no particular size or rate, other letter case",
         with(CameraSourceSettings{}, [](CameraSourceSettings& s) { s.deviceId = L" V4L2:USB-1:CAM"; }), 0x1000, true},
        {"another format", with(Custom(1280, 720, 30, 1), [](CameraSourceSettings& s) { s.videoFormat = 4; }), 0x1000,
         false},
        {"another buffering", with(Custom(1280, 720, 30, 1), [](CameraSourceSettings& s) { s.buffering = 1; }), 0x1000,
         false},
        {"another camera", with(Custom(1280, 720, 30, 1), [](CameraSourceSettings& s) { s.deviceId = L"other"; }),
         0x1000, false},
        {"a device screen", with(Custom(1280, 720, 30, 1), [](CameraSourceSettings& s) { s.isAppleDeviceScreen = 1; }),
         0x1000, false},
        {"another GPU device", Custom(1280, 720, 30, 1), 0x2000, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Merging writes into its first argument, so each row starts from its own copy of the
        // base.
        CameraCaptureProfile merged = base;
        EXPECT_EQ(MergeCaptureProfile(merged, BuildCaptureProfile(entry.settings, Lease(entry.device))), entry.merges);
    }

    // Asks fill what the merged profile leaves open; preferring the highest rate is sticky.
    CameraSourceSettings open;
    open.deviceId = L"v4l2:usb-1:cam";
    open.preferHighestFrameRate = true;
    CameraCaptureProfile merged = BuildCaptureProfile(open, Lease(0x1000));
    // Here the open profile comes first and takes its size and rate from the base. The base does
    // not prefer the highest rate, yet the preference set earlier stays on.
    ASSERT_TRUE(MergeCaptureProfile(merged, base));
    EXPECT_EQ(merged.request.width, 1280);
    EXPECT_EQ(merged.request.height, 720);
    EXPECT_EQ(merged.request.frameRateNumerator, 30);
    EXPECT_EQ(merged.request.preferHighestFrameRate, 1);

    // Another GPU revision of the same device handle is another device.
    CameraCaptureProfile revised = base;
    // Only the revision differs, 8 against the default of 7.
    EXPECT_FALSE(MergeCaptureProfile(revised, BuildCaptureProfile(Custom(1280, 720, 30, 1), Lease(0x1000, 8))));
}

// 333,333 x 30,000 misses 1,001 x 10^7 by exactly the tolerance (10,010,000); 2997/100
// misses by 1,000,999 against a tolerance of 1,000,000.
TEST(CameraSourceProfile, AnActiveFormatSatisfiesRatesWithinATenthOfAPercent)
{
    OrvexCameraNativeCapability active{};
    active.width = 1280;
    active.height = 720;
    active.videoFormat = 5;
    active.frameInterval100ns = 333333;
    struct Case
    {
        std::int32_t width, height, numerator, denominator, videoFormat;
        bool satisfied;
    };
    // The interval times the numerator is compared with the denominator times 10^7, allowing a
    // thousandth of the latter. For 30/1 that is 9,999,990 against 10,000,000, a miss of 10 where
    // 10,000 is allowed. For 29999/1001 the miss is 10,343,333 against 10,010,000 and fails. A
    // zero numerator, size or format asks for nothing, but a zero denominator with a rate is
    // refused.
    const Case cases[] = {
        {1280, 720, 30, 1, 0, true},  {1280, 720, 2998, 100, 0, true},   {1280, 720, 2997, 100, 0, false},
        {1280, 720, 25, 1, 0, false}, {1280, 720, 0, 1, 0, true},        {0, 0, 30, 1, 5, true},
        {1920, 720, 30, 1, 0, false}, {1280, 1080, 30, 1, 0, false},     {1280, 720, 30, 1, 4, false},
        {1280, 720, 30, 0, 0, false}, {1280, 720, 30000, 1001, 0, true}, {1280, 720, 29999, 1001, 0, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << entry.width << "x" << entry.height << " " << entry.numerator << "/"
                                        << entry.denominator << " format " << entry.videoFormat);
        CameraSourceSettings settings = Custom(entry.width, entry.height, entry.numerator, entry.denominator);
        settings.videoFormat = entry.videoFormat;
        EXPECT_EQ(ActiveFormatSatisfiesProfile(active, BuildCaptureProfile(settings, Lease(0x1000))), entry.satisfied);
    }
    // An active format without an interval cannot prove any rate, so it fails a profile that asks
    // for one and passes a profile that does not.
    active.frameInterval100ns = 0;
    EXPECT_FALSE(ActiveFormatSatisfiesProfile(active, BuildCaptureProfile(Custom(1280, 720, 30, 1), Lease(0x1000))));
    EXPECT_TRUE(ActiveFormatSatisfiesProfile(active, BuildCaptureProfile(Custom(1280, 720, 0, 1), Lease(0x1000))));
}

} // namespace
