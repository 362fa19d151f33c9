#pragma once

#include "orvex/camera/camera.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Device formats as capabilities, and the choice of one format for an open request.
namespace Orvex::Native::Camera
{

// A frame interval in seconds: numerator / denominator.
struct FrameIntervalFraction
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
};

// One (FourCC, frame size, frame interval) of a device. A discrete interval is a
// range whose two ends are equal; a stepwise or continuous one spans its limits.
struct CameraFormat
{
    std::uint32_t fourCc = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    FrameIntervalFraction fastest;
    FrameIntervalFraction slowest;
};

// Pixel kind and camera video format of a V4L2 FourCC; 0 and 0 for one the library
// does not know.
struct FourCcKinds
{
    std::int32_t pixelKind = 0;
    std::int32_t videoFormat = 0;
};
FourCcKinds KindsOfFourCc(std::uint32_t fourCc) noexcept;

// The four characters of a V4L2 FourCC, in the order V4L2 writes them.
std::u16string FourCcText(std::uint32_t fourCc);

// 10,000,000 / rate rounded to nearest for a positive finite rate, else 0.
std::int64_t FrameInterval100ns(double rate) noexcept;

// The format's top frame rate (frames per second), 0 when its interval is unknown.
double HighestFrameRate(const CameraFormat& format) noexcept;

// True for a rate of 0 or less, or one within 0.001 of the format's rate range.
bool SupportsFrameRate(const CameraFormat& format, double rate) noexcept;

// The request's rate as a number when both parts are positive, else 0.
double RequestedFramesPerSecond(const OrvexCameraNativeRequest& request) noexcept;

// Sets the rate fraction and the exact interval from a duration of value / timescale
// seconds, when both are positive and the reduced value fits 32 bits; otherwise leaves
// the capability as it was.
void SetCapabilityFrameDuration(OrvexCameraNativeCapability& capability, std::int64_t value,
                                std::int64_t timescale) noexcept;

// A format's size, kinds, FourCC text and, for BGRA, its bits and stride, with the
// interval of `rate`; everything else zero.
OrvexCameraNativeCapability CapabilityOfFormat(const CameraFormat& format, double rate);

// The capabilities of a format list; formatIndex counts every format, skipped ones
// (no width or height) included.
std::vector<OrvexCameraNativeCapability> EnumerateCapabilities(const std::vector<CameraFormat>& formats);

// Whether a format delivers what the request's video format asks for.
bool DeliversVideoFormat(const CameraFormat& format, std::int32_t videoFormat) noexcept;

// The position of the best format for the request, or nothing.
std::optional<std::size_t> SelectFormat(const std::vector<CameraFormat>& formats,
                                        const OrvexCameraNativeRequest& request) noexcept;

} // namespace Orvex::Native::Camera
