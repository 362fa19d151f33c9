#pragma once

#include <cstdint>
#include <string>

// The output format a motion template document is authored and rendered at; the
// motion session stores it per document.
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
