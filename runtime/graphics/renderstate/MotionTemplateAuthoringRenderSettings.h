#pragma once

#include "runtime/motion/MotionTemplateAuthoringRenderSettings.h"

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
