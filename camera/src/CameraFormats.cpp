/*
 * Turns V4L2 device formats into the capability records of the camera interface and picks the one
 * that best answers an open request. The functions keep no state between calls: a FourCC is mapped
 * to interface constants, and frame intervals become rates before they are compared.
 * EnumerateCapabilities builds a record for each format that has a size, while SelectFormat
 * filters a list by size, rate and video format and scores what is left. Both name a format by its
 * position in the list they were given, so an index has meaning only together with that list.
 */
#include "camera/src/CameraFormats.h"

#include "camera/src/CameraText.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#include <linux/videodev2.h>

namespace Orvex::Native::Camera
{
namespace
{

// A rate is the interval turned over: 1/30 s gives 30, 1001/30000 s about 29.97. A zero in either
// part counts as unknown and gives 0, which callers test for before they compare.
double RateOf(const FrameIntervalFraction& interval) noexcept
{
    if (interval.numerator == 0 || interval.denominator == 0)
    {
        return 0.0;
    }
    return static_cast<double>(interval.denominator) / static_cast<double>(interval.numerator);
}

} // namespace

FourCcKinds KindsOfFourCc(std::uint32_t fourCc) noexcept
{
    switch (fourCc)
    {
    case V4L2_PIX_FMT_YUYV:
        return {ORVEX_CAMERA_PIXEL_YUY2, ORVEX_CAMERA_VIDEO_FORMAT_YUY2};
    case V4L2_PIX_FMT_NV12:
        return {ORVEX_CAMERA_PIXEL_NV12, ORVEX_CAMERA_VIDEO_FORMAT_NV12};
    case V4L2_PIX_FMT_MJPEG:
        return {ORVEX_CAMERA_PIXEL_MJPEG, ORVEX_CAMERA_VIDEO_FORMAT_MJPEG};
    // V4L2 lays BGR32 out in memory as blue, green, red and a fourth byte, hence the BGRA kinds.
    case V4L2_PIX_FMT_BGR32:
        return {ORVEX_CAMERA_PIXEL_BGRA32, ORVEX_CAMERA_VIDEO_FORMAT_BGRA};
    default:
        return {};
    }
}

std::u16string FourCcText(std::uint32_t fourCc)
{
    std::u16string text;
    // The lowest byte comes first, as V4L2 packs it: 0x56595559 comes out as Y, U, Y, V.
    for (int shift = 0; shift < 32; shift += 8)
    {
        text.push_back(static_cast<char16_t>((fourCc >> shift) & 0xFFu));
    }
    return text;
}

std::int64_t FrameInterval100ns(double rate) noexcept
{
    // The negated comparison also catches NaN, for which rate > 0.0 is false.
    if (!(rate > 0.0) || !std::isfinite(rate))
    {
        return 0;
    }
    // A rate of 30 gives 333333, and 29.97 gives 333667.
    return std::llround(10000000.0 / rate);
}

double HighestFrameRate(const CameraFormat& format) noexcept
{
    return RateOf(format.fastest);
}

bool SupportsFrameRate(const CameraFormat& format, double rate) noexcept
{
    if (rate <= 0.0)
    {
        return true;
    }
    const double highest = RateOf(format.fastest);
    const double lowest = RateOf(format.slowest);
    if (highest <= 0.0 || lowest <= 0.0)
    {
        return false;
    }
    // With ends of 5 and 30, each rate from 5 to 30 passes. The margin matters for discrete
    // intervals, whose ends are equal: a request for 29.97 still matches 30000/1001, which is
    // 29.97003.
    return lowest <= rate + 0.001 && highest >= rate - 0.001;
}

double RequestedFramesPerSecond(const OrvexCameraNativeRequest& request) noexcept
{
    if (request.frameRateNumerator <= 0 || request.frameRateDenominator <= 0)
    {
        return 0.0;
    }
    return static_cast<double>(request.frameRateNumerator) / static_cast<double>(request.frameRateDenominator);
}

void SetCapabilityFrameDuration(OrvexCameraNativeCapability& capability, std::int64_t value,
                                std::int64_t timescale) noexcept
{
    if (value <= 0 || timescale <= 0)
    {
        return;
    }
    // Reducing before the 32-bit check lets a large fraction through when its lowest terms fit.
    // Both parts are positive here, so the divisor is at least 1.
    const std::int64_t divisor = std::gcd(value, timescale);
    const std::int64_t reducedValue = value / divisor;
    const std::int64_t reducedTimescale = timescale / divisor;
    if (reducedValue > std::numeric_limits<std::uint32_t>::max() ||
        reducedTimescale > std::numeric_limits<std::uint32_t>::max())
    {
        return;
    }
    // A duration is the inverse of a rate, so the parts change places: 1001/30000 s is stored as
    // the rate 30000/1001, with an interval of 333667.
    capability.frameRateNumerator = static_cast<std::uint32_t>(reducedTimescale);
    capability.frameRateDenominator = static_cast<std::uint32_t>(reducedValue);
    capability.frameInterval100ns =
        std::llround(static_cast<long double>(value) / static_cast<long double>(timescale) * 10000000.0L);
}

OrvexCameraNativeCapability CapabilityOfFormat(const CameraFormat& format, double rate)
{
    OrvexCameraNativeCapability capability{};
    capability.width = format.width;
    capability.height = format.height;
    const FourCcKinds kinds = KindsOfFourCc(format.fourCc);
    capability.pixelKind = kinds.pixelKind;
    capability.videoFormat = kinds.videoFormat;
    if (kinds.videoFormat == ORVEX_CAMERA_VIDEO_FORMAT_BGRA)
    {
        capability.bitsPerPixel = 32;
        // Rows are counted as packed, four bytes a pixel: a width of 1920 gives 7680.
        capability.stride = format.width * 4;
    }
    capability.frameInterval100ns = FrameInterval100ns(rate);
    CopyAbi(capability.fourCcText, FourCcText(format.fourCc));
    return capability;
}

std::vector<OrvexCameraNativeCapability> EnumerateCapabilities(const std::vector<CameraFormat>& formats)
{
    std::vector<OrvexCameraNativeCapability> capabilities;
    for (std::size_t index = 0; index < formats.size(); ++index)
    {
        const CameraFormat& format = formats[index];
        if (format.width <= 0 || format.height <= 0)
        {
            continue;
        }
        OrvexCameraNativeCapability capability = CapabilityOfFormat(format, HighestFrameRate(format));
        capability.formatIndex = static_cast<std::int32_t>(index);
        // Replaces the interval computed from the floating-point rate with one taken from the
        // exact fraction. An unknown interval, with a zero part, leaves the zeros already there.
        SetCapabilityFrameDuration(capability, format.fastest.numerator, format.fastest.denominator);
        CopyAbi(capability.sourceText, u"CMVideoFormatDescription");
        capabilities.push_back(capability);
    }
    return capabilities;
}

bool DeliversVideoFormat(const CameraFormat& format, std::int32_t videoFormat) noexcept
{
    switch (videoFormat)
    {
    case ORVEX_CAMERA_VIDEO_FORMAT_ANY:
        // A FourCC the library cannot name delivers nothing a caller could ask for.
        return KindsOfFourCc(format.fourCc).videoFormat != 0;
    case ORVEX_CAMERA_VIDEO_FORMAT_BGRA:
    case ORVEX_CAMERA_VIDEO_FORMAT_RGB32:
        // Requests for BGRA and for RGB32 are both met by this one FourCC.
        return format.fourCc == V4L2_PIX_FMT_BGR32;
    case ORVEX_CAMERA_VIDEO_FORMAT_NV12:
        return format.fourCc == V4L2_PIX_FMT_NV12;
    case ORVEX_CAMERA_VIDEO_FORMAT_YUY2:
        return format.fourCc == V4L2_PIX_FMT_YUYV;
    case ORVEX_CAMERA_VIDEO_FORMAT_MJPEG:
        return format.fourCc == V4L2_PIX_FMT_MJPEG;
    default:
        return false;
    }
}

std::optional<std::size_t> SelectFormat(const std::vector<CameraFormat>& formats,
                                        const OrvexCameraNativeRequest& request) noexcept
{
    const double rate = RequestedFramesPerSecond(request);
    std::optional<std::size_t> best;
    std::int64_t bestScore = 0;
    for (std::size_t index = 0; index < formats.size(); ++index)
    {
        const CameraFormat& format = formats[index];
        // These are hard limits: a format that fails one is never scored, however close its size
        // is.
        if (format.width <= 0 || format.height <= 0 || format.width > request.maxDimension ||
            format.height > request.maxDimension || !SupportsFrameRate(format, rate) ||
            !DeliversVideoFormat(format, request.videoFormat))
        {
            continue;
        }
        // A requested size costs 10000 points for each pixel of difference, so 1920x1080 against a
        // wanted 1280x720 scores -6400000 - 3600000. Without a requested size the dimension itself
        // is the score, and larger formats win.
        const std::int64_t widthTerm =
            request.width > 0 ? -10000 * std::llabs(static_cast<std::int64_t>(format.width) - request.width)
                              : format.width;
        const std::int64_t heightTerm =
            request.height > 0 ? -10000 * std::llabs(static_cast<std::int64_t>(format.height) - request.height)
                               : format.height;
        // Each frame per second adds 1000 points, so 10 of them weigh as much as one pixel of size
        // difference.
        const std::int64_t rateTerm =
            request.preferHighestFrameRate != 0 ? static_cast<std::int64_t>(HighestFrameRate(format) * 1000.0) : 0;
        const std::int64_t score = widthTerm + heightTerm + rateTerm;
        // Scores are often negative, so the first candidate is taken by the empty best, not by
        // beating 0. On a tie the earlier format stays.
        if (!best || score > bestScore)
        {
            best = index;
            bestScore = score;
        }
    }
    return best;
}

} // namespace Orvex::Native::Camera
