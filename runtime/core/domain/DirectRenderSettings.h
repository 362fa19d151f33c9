#pragma once

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

// Section bits of the render components given directly instead of by preset id.
inline constexpr std::uint32_t kDirectRenderVideoSection = 1;
inline constexpr std::uint32_t kDirectRenderAudioSection = 2;
inline constexpr std::uint32_t kDirectRenderCodecSection = 4;
inline constexpr std::uint32_t kDirectRenderColorSection = 8;
inline constexpr std::uint32_t kDirectRenderResizeSection = 16;
inline constexpr std::uint32_t kDirectRenderAllSections = 31;

// The directly given render components of a layout, render profile or output
// profile: per component a details text in the form the preset options carry. With
// `sections` 0 the owner has no direct settings (and no stored row).
struct DirectRenderSettings
{
    std::uint32_t sections = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frame_rate = 0;
    std::wstring video_details;
    std::wstring audio_details;
    std::wstring codec_details;
    std::wstring color_details;
    std::wstring resize_details;

    bool operator==(const DirectRenderSettings&) const = default;
};

} // namespace Orvex::Native::Core
