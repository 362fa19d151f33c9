#pragma once

#include <cstdint>
#include <string>

// The output format a motion template document is authored and rendered at. Kept here
// so that the graphics contracts can test it; the motion session stores it per document.
namespace Orvex::Native::Motion
{

struct MotionTemplateAuthoringRenderSettings
{
    bool Configured = false;
    std::uint32_t OutputWidth = 0;
    std::uint32_t OutputHeight = 0;
    std::uint32_t FrameRateNumerator = 0;
    std::uint32_t FrameRateDenominator = 0;
    std::uint32_t VideoBitrateKbps = 0;
    std::uint32_t VideoKeyframeIntervalSeconds = 0;
    std::uint32_t AudioSampleRate = 0;
    std::uint32_t AudioChannelCount = 0;
    std::uint32_t AudioBitrateKbps = 0;
    std::wstring CodecVideoEncoder;
    std::wstring CodecAudioEncoder;
    std::wstring FrameType;
    std::uint32_t PixelFormat = 0;
    std::uint32_t ColorSpace = 0;
    std::uint32_t ColorRange = 0;
    std::uint32_t TransferFunction = 0;
    std::uint32_t SdrWhiteLevelNits = 0;
    std::uint32_t HdrNominalPeakLevelNits = 0;
    bool HdrEnabled = false;
    std::uint32_t ResizePolicy = 4; // 1 exact size, 2 fit, 3 fill, 4 stretch
    std::uint32_t ScaleQuality = 1; // 1 bicubic
};

} // namespace Orvex::Native::Motion

namespace Orvex::Native::Graphics
{

// Complete enough to render at: configured, a size of 1..8192 a side, every rate,
// bitrate, codec, frame type, colour code and the SDR white level set. The HDR values,
// resize policy and scale quality do not matter.
constexpr bool MotionTemplateAuthoringRenderSettingsUsable(const Motion::MotionTemplateAuthoringRenderSettings& s) noexcept
{
    return s.Configured && s.OutputWidth >= 1 && s.OutputWidth <= 8192 && s.OutputHeight >= 1 &&
           s.OutputHeight <= 8192 && s.FrameRateNumerator != 0 && s.FrameRateDenominator != 0 &&
           s.VideoBitrateKbps != 0 && s.VideoKeyframeIntervalSeconds != 0 && s.AudioSampleRate != 0 &&
           s.AudioChannelCount != 0 && s.AudioBitrateKbps != 0 && !s.CodecVideoEncoder.empty() &&
           !s.CodecAudioEncoder.empty() && !s.FrameType.empty() && s.PixelFormat != 0 && s.ColorSpace != 0 &&
           s.ColorRange != 0 && s.TransferFunction != 0 && s.SdrWhiteLevelNits != 0;
}

} // namespace Orvex::Native::Graphics
