#pragma once

#include "SourceFilterEffect.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The scale-aspect and scroll filters change the size a source is rendered at: a fixed
// resolution, the base canvas or an aspect ratio, and a picture scrolled with time,
// optionally inside a fixed window. The geometry planning applies the effect lists.
namespace Orvex::Native::Graphics::FilterComposition
{

// The accumulated scroll; the caller starts it inactive, looping, at offset 0 and scale 1.
struct AppliedScrollEffect
{
    bool Active = false;
    bool Loop = true;
    double OffsetX = 0.0; // texture offset in units of the picture size
    double OffsetY = 0.0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
};

// Digits only, 1..16384; the parse stops as soon as the value passes 16384.
bool ParsePositiveIntegerText(std::wstring_view text, double& value) noexcept;
// Two such numbers around the first separator; `first` is stored as soon as the number
// before the separator is valid, even when the one after it is not.
bool ParseScaleDimensionPair(std::wstring_view text, wchar_t separator, double& first, double& second) noexcept;
// "none", "base", "WxH" or "W:H" against the current and base sizes; false changes nothing.
bool ResolveScaleAspectOutputSize(std::wstring_view text, double currentWidth, double currentHeight, double baseWidth,
                                  double baseHeight, double& outputWidth, double& outputHeight, bool& aspectOnly);
void ApplyScaleAspectEffects(const std::vector<SourceScaleAspectEffect>& effects, double baseWidth, double baseHeight,
                             double& width, double& height, std::uint32_t& sampling, bool& undistortActive,
                             double& undistortScale);

// With loop 0 <= result < 1, else clamped to -1..1.
double NormalizeScrollOffset(double offset, bool loop) noexcept;
void ApplyScrollEffects(const std::vector<SourceScrollEffect>& effects, double timeSeconds, double& width,
                        double& height, AppliedScrollEffect& applied) noexcept;

} // namespace Orvex::Native::Graphics::FilterComposition
