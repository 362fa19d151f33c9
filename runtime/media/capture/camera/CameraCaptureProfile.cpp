/*
 * Turns one source's camera settings into a request, tests whether a running format already meets
 * such a request, and folds the requests of several sources into one. In all three steps a zero
 * size, video format or rate numerator means that nothing is asked, so building, testing and
 * folding have to agree on it. Folding compares the match key, the Apple screen setting and the
 * GPU device first, then writes field by field into the merged profile.
 */
#include "runtime/media/capture/camera/CameraCaptureProfile.h"
#include "foundation/text/WideClasses.h"

#include <cmath>
#include <cstring>

namespace Orvex::Native::Media::Capture::Camera
{
namespace
{

constexpr std::int32_t MaximumRequestDimension = 8192;

// The parts of a GPU context that name the device: its handle, the device identity
// after its size field, and the device revision.
bool SameGpuDevice(const OrvexNativeGpuContext& left, const OrvexNativeGpuContext& right) noexcept
{
    // The size member is skipped, which holds as long as it stays the first field of the adapter
    // identity; what follows it is compared byte for byte.
    constexpr std::size_t identityStart = sizeof(left.adapter.size);
    return left.device == right.device && left.adapterToken == right.adapterToken &&
           std::memcmp(reinterpret_cast<const unsigned char*>(&left.adapter) + identityStart,
                       reinterpret_cast<const unsigned char*>(&right.adapter) + identityStart,
                       sizeof(left.adapter) - identityStart) == 0;
}

// A positive value of `other` is taken unless `own` asks for another positive one.
template <typename Value> bool MergeAsk(Value& own, Value other, bool (*asks)(Value))
{
    if (!asks(other))
    {
        return true;
    }
    // With own 1920 and other 1280 the merge fails, while own 0 and other 1280 gives 1280.
    if (asks(own) && own != other)
    {
        return false;
    }
    own = other;
    return true;
}

bool Positive(std::int32_t value)
{
    return value > 0;
}

bool NonZero(std::int32_t value)
{
    return value != 0;
}

} // namespace

CameraCaptureProfile BuildCaptureProfile(const CameraSourceSettings& settings, Core::GpuContextLease lease)
{
    CameraCaptureProfile profile;
    profile.deviceId = std::wstring(Core::Text::TrimWideSpace(settings.deviceId));
    profile.matchKey = NormalizeMatchText(profile.deviceId);
    OrvexCameraNativeRequest& request = profile.request;
    request.size = sizeof(OrvexCameraNativeRequest);
    const bool custom = settings.resolutionFpsMode == CameraResolutionFpsMode::Custom;
    // Outside Custom mode the zeros written here ask for nothing, and a rate of 0/1 keeps the
    // denominator positive.
    request.width = custom ? settings.width : 0;
    request.height = custom ? settings.height : 0;
    request.frameRateNumerator = custom ? settings.fpsNumerator : 0;
    request.frameRateDenominator = custom ? settings.fpsDenominator : 1;
    request.videoFormat = settings.videoFormat;
    request.preferHighestFrameRate = settings.preferHighestFrameRate ? 1 : 0;
    request.buffering = settings.buffering;
    request.maxDimension = MaximumRequestDimension;
    request.gpuContext = lease.context;
    request.appleDeviceScreen = settings.isAppleDeviceScreen;
    profile.gpuContext = lease.context;
    // The context has been copied to both places by now, and the lease is a by-value parameter, so
    // its owners can be moved out instead of copied.
    profile.gpuContextOwner = std::move(lease.deviceOwner);
    profile.gpuContextKeepAlive = std::move(lease.secondaryOwner);
    return profile;
}

bool ActiveFormatSatisfiesProfile(const OrvexCameraNativeCapability& active, const CameraCaptureProfile& profile)
{
    const OrvexCameraNativeRequest& request = profile.request;
    if ((request.width > 0 && request.width != active.width) ||
        (request.height > 0 && request.height != active.height) ||
        (request.videoFormat != 0 && request.videoFormat != active.videoFormat))
    {
        return false;
    }
    if (request.frameRateNumerator <= 0)
    {
        return true;
    }
    // An asked rate cannot be confirmed without a frame interval, so a format that reports none is
    // refused.
    if (active.frameInterval100ns < 1 || request.frameRateDenominator < 1)
    {
        return false;
    }
    // interval x numerator is the denominator in 100 ns units when the rates agree.
    const long double asked = static_cast<long double>(request.frameRateDenominator) * 10'000'000.0L;
    const long double delivered =
        static_cast<long double>(active.frameInterval100ns) * static_cast<long double>(request.frameRateNumerator);
    // For 30/1 an interval of 333333 gives 9,999,990 against 10,000,000, a difference of 10 within
    // the tolerance of 10,000; 333667, about 29.97 fps, gives 10,010,010 and is refused.
    const long double tolerance = std::fmax(asked * 0.001L, 1.0L);
    return std::fabs(delivered - asked) <= tolerance;
}

bool MergeCaptureProfile(CameraCaptureProfile& merged, const CameraCaptureProfile& other)
{
    OrvexCameraNativeRequest& own = merged.request;
    const OrvexCameraNativeRequest& asked = other.request;
    if (merged.matchKey != other.matchKey || own.appleDeviceScreen != asked.appleDeviceScreen ||
        !SameGpuDevice(merged.gpuContext, other.gpuContext))
    {
        return false;
    }
    if (!MergeAsk(own.width, asked.width, Positive) || !MergeAsk(own.height, asked.height, Positive) ||
        !MergeAsk(own.videoFormat, asked.videoFormat, NonZero))
    {
        return false;
    }
    if (asked.frameRateNumerator > 0)
    {
        // Rates are compared by cross multiplication, in 64 bits so that the products cannot
        // overflow: 60/2 equals 30/1 because 60 x 1 = 30 x 2, but 30000/1001 conflicts with 30/1
        // because 30000 differs from 30030.
        if (own.frameRateNumerator > 0 &&
            static_cast<std::int64_t>(asked.frameRateNumerator) * own.frameRateDenominator !=
                static_cast<std::int64_t>(own.frameRateNumerator) * asked.frameRateDenominator)
        {
            return false;
        }
        own.frameRateNumerator = asked.frameRateNumerator;
        own.frameRateDenominator = asked.frameRateDenominator;
    }
    if (!MergeAsk(own.buffering, asked.buffering, NonZero))
    {
        return false;
    }
    // This preference cannot conflict: one source asking for it is enough.
    own.preferHighestFrameRate = (own.preferHighestFrameRate != 0 || asked.preferHighestFrameRate != 0) ? 1 : 0;
    return true;
}

} // namespace Orvex::Native::Media::Capture::Camera
