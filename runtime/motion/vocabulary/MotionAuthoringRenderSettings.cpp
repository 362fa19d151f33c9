/*
 * Checks authoring render settings for completeness and compares two of them. Validation first
 * requires every mandatory setting to hold an accepted value, then looks at the HDR peak level,
 * and returns the first refusal it meets. Equality ignores validity and compares the stored values
 * as they are.
 */
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"

#include "runtime/motion/vocabulary/MotionText.h"

#include <tuple>

namespace Orvex::Native::Motion
{
namespace
{

constexpr std::uint32_t kLargestOutputSide = 8192;

// Ties the settings by reference for comparison, so a setting missing from this list would not
// count towards equality. The tuple must not outlive the settings.
auto Fields(const MotionTemplateAuthoringRenderSettings& s)
{
    return std::tie(s.Configured, s.OutputWidth, s.OutputHeight, s.FrameRateNumerator, s.FrameRateDenominator,
                    s.VideoBitrateKbps, s.VideoKeyframeIntervalSeconds, s.AudioSampleRate, s.AudioChannelCount,
                    s.AudioBitrateKbps, s.CodecVideoEncoder, s.CodecAudioEncoder, s.FrameType, s.PixelFormat,
                    s.ColorSpace, s.ColorRange, s.TransferFunction, s.SdrWhiteLevelNits, s.HdrNominalPeakLevelNits,
                    s.HdrEnabled, s.ResizePolicy, s.ScaleQuality);
}

bool SideValid(std::uint32_t side)
{
    return side >= 1 && side <= kLargestOutputSide;
}

} // namespace

MotionResult ValidateAuthoringRenderSettings(const MotionTemplateAuthoringRenderSettings& s)
{
    // FrameType is trimmed and case-folded first, so " Progressive " passes, and a codec name of
    // spaces alone counts as missing.
    const bool complete = s.Configured && SideValid(s.OutputWidth) && SideValid(s.OutputHeight) &&
                          s.FrameRateNumerator != 0 && s.FrameRateDenominator != 0 && s.VideoBitrateKbps != 0 &&
                          s.VideoKeyframeIntervalSeconds != 0 && s.AudioSampleRate != 0 && s.AudioChannelCount != 0 &&
                          s.AudioBitrateKbps != 0 && !TrimWhitespace(s.CodecVideoEncoder).empty() &&
                          !TrimWhitespace(s.CodecAudioEncoder).empty() && TrimLower(s.FrameType) == L"progressive" &&
                          s.PixelFormat != 0 && s.ColorSpace != 0 && s.ColorRange != 0 && s.TransferFunction != 0 &&
                          s.SdrWhiteLevelNits != 0 && s.ResizePolicy >= 1 && s.ResizePolicy <= 4 && s.ScaleQuality == 1;
    if (!complete)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.7c2abbd7c60440be");
    }
    // A peak level of 0 is accepted while HDR is off, so this stays apart from the completeness
    // test and has its own message.
    if (s.HdrEnabled && s.HdrNominalPeakLevelNits == 0)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.8bef5b47e6edf6e7");
    }
    return OkMotionResult();
}

// Text is compared exactly: "Progressive" and "progressive" both validate but are unequal.
bool MotionTemplateAuthoringRenderSettingsEqual(const MotionTemplateAuthoringRenderSettings& left,
                                                const MotionTemplateAuthoringRenderSettings& right)
{
    return Fields(left) == Fields(right);
}

} // namespace Orvex::Native::Motion
