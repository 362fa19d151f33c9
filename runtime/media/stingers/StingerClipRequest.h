#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/graphics/StingerVideoClip.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Orvex::Native::Media
{

// A motion template prepared to play as a stinger: its "Transition In" plays up to
// the switch point and its "Transition Out" after it.
struct PreparedTemplateStinger
{
    std::shared_ptr<const Graphics::IGraphicsTemplateStinger> stinger;
    double transitionInSeconds = 0.0;
    double transitionOutSeconds = 0.0;
};

// Switch point units of a stinger.
inline constexpr std::uint32_t kStingerPointTime = 1;
inline constexpr std::uint32_t kStingerPointFrame = 2;

// Where a stinger frame keeps its matte: none, side by side, stacked, the whole frame.
inline constexpr std::uint32_t kStingerMatteNone = 0;
inline constexpr std::uint32_t kStingerMatteHorizontal = 1;
inline constexpr std::uint32_t kStingerMatteVertical = 2;
inline constexpr std::uint32_t kStingerMatteMask = 4;

// Everything a stinger's clip and fixed duration are made from.
struct StingerPreviewClipRequest
{
    // Set by the duration probe when the file is a motion template.
    std::shared_ptr<const PreparedTemplateStinger> templateStinger;
    // The media libraries are looked up below it.
    std::filesystem::path runtimePayloadRoot;
    std::wstring mediaPath;
    std::uint32_t pointType = kStingerPointTime;
    // 0 while undetermined.
    std::uint32_t durationMilliseconds = 0;
    std::uint32_t pointMilliseconds = 0;
    std::uint32_t pointFrame = 0;
    bool trackMatteEnabled = false;
    std::uint32_t matteLayout = kStingerMatteNone;
    bool invertMatteColors = false;
    // Decoded frames land on this device.
    Core::GpuContextLease gpuContext;
};

} // namespace Orvex::Native::Media
