#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The formats every virtual camera stream offers: 14 BGRA sizes in a fixed order, with
// frame durations from 1/120 s to 1 s, and the check a format choice passes.
namespace Orvex::Platform::Camera
{

struct CameraDimensions
{
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline constexpr std::array<CameraDimensions, 14> kSupportedDimensions = {{{1920, 1080},
                                                                           {1280, 720},
                                                                           {2560, 1440},
                                                                           {3840, 2160},
                                                                           {7680, 4320},
                                                                           {720, 1280},
                                                                           {1080, 1920},
                                                                           {2160, 3840},
                                                                           {1080, 1080},
                                                                           {2160, 2160},
                                                                           {640, 360},
                                                                           {640, 480},
                                                                           {1280, 960},
                                                                           {1440, 1080}}};

// A rational time: value / timescale seconds. Valid when the timescale is above 0.
struct CameraTime
{
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    bool IsNumeric() const noexcept { return timescale > 0; }
    // Nanoseconds, rounded half away from zero; 0 for a time that is not numeric.
    std::int64_t Nanoseconds() const noexcept;
};

inline constexpr CameraTime kMinimumFrameDuration{1, 120};
inline constexpr CameraTime kMaximumFrameDuration{1, 1};
inline constexpr CameraTime kInitialFrameDuration{1, 30};

// The one error of a refused format choice: code 1 in the bundle identifier's domain.
inline constexpr std::int32_t kInvalidFormatErrorCode = 1;
inline constexpr std::string_view kInvalidFormatErrorText = "The requested camera format is not available.";

// -1 when the size is not in the table.
std::int32_t FindSupportedFormatIndex(std::int32_t width, std::int32_t height) noexcept;

// A stream's chosen format: the index into the table and the frame duration.
struct StreamFormatChoice
{
    std::int32_t activeFormatIndex = 0;
    CameraTime frameDuration = kInitialFrameDuration;
};

// Applies the given parts of a choice as a stream does: the index must lie in the
// table, the duration must be numeric and within 1/120 s .. 1 s inclusive. False when
// either is refused; an index accepted before a refused duration stays applied.
bool ApplyStreamProperties(StreamFormatChoice& choice, std::optional<std::int64_t> activeFormatIndex,
                           std::optional<CameraTime> frameDuration) noexcept;

} // namespace Orvex::Platform::Camera
