#include "platform-linux/camera/VirtualCameraFormats.h"

namespace Orvex::Platform::Camera
{
namespace
{

// a/b compared with c/d for positive denominators, without overflow for the values a
// stream sees (|value| below 2^62, timescales below 2^31).
int CompareTimes(const CameraTime& left, const CameraTime& right) noexcept
{
    const __int128 a = static_cast<__int128>(left.value) * right.timescale;
    const __int128 b = static_cast<__int128>(right.value) * left.timescale;
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

std::int64_t CameraTime::Nanoseconds() const noexcept
{
    if (!IsNumeric())
    {
        return 0;
    }
    const __int128 scaled = static_cast<__int128>(value) * 1000000000;
    const __int128 half = timescale / 2;
    const __int128 rounded = scaled >= 0 ? (scaled + half) / timescale : (scaled - half) / timescale;
    return static_cast<std::int64_t>(rounded);
}

std::int32_t FindSupportedFormatIndex(std::int32_t width, std::int32_t height) noexcept
{
    for (std::size_t i = 0; i < kSupportedDimensions.size(); ++i)
    {
        if (kSupportedDimensions[i].width == width && kSupportedDimensions[i].height == height)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool ApplyStreamProperties(StreamFormatChoice& choice, std::optional<std::int64_t> activeFormatIndex,
                           std::optional<CameraTime> frameDuration) noexcept
{
    if (activeFormatIndex)
    {
        if (*activeFormatIndex < 0 || *activeFormatIndex >= static_cast<std::int64_t>(kSupportedDimensions.size()))
        {
            return false;
        }
        choice.activeFormatIndex = static_cast<std::int32_t>(*activeFormatIndex);
    }
    if (frameDuration)
    {
        if (!frameDuration->IsNumeric() || CompareTimes(*frameDuration, kMinimumFrameDuration) < 0 ||
            CompareTimes(*frameDuration, kMaximumFrameDuration) > 0)
        {
            return false;
        }
        choice.frameDuration = *frameDuration;
    }
    return true;
}

} // namespace Orvex::Platform::Camera
