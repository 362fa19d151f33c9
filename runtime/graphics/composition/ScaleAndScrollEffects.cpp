/*
 * Turns filter nodes into effect entries and applies those entries to a picture size. The builders
 * read and clamp parameters, while the resolution stays text until the current and base sizes are
 * known. The apply functions walk their list in order, and width and height carry the result of
 * one entry into the next, so the order of the entries matters. The running state is passed by
 * reference and holds the final result after the call.
 */
#include "ScaleAndScrollEffects.h"

#include "BuiltInFilterEffects.h"

#include "foundation/text/Ascii.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

constexpr double kMaximumDimension = 16384.0;
constexpr double kAspectTolerance = 0.000001;

} // namespace

namespace BuiltInFilterEffects
{

void ScaleAspect(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    SourceScaleAspectEffect entry;
    entry.Resolution = TextParameter(node, L"resolution", L"none");
    entry.Sampling = ScaleSamplingModeFromText(TextParameter(node, L"sampling", L"bicubic"));
    entry.Undistort = BooleanParameter(node, L"undistort", false);
    effect.ScaleAspectEffects.push_back(std::move(entry));
}

void Scroll(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    SourceScrollEffect entry;
    // The speed is in picture pixels per second, because ApplyScrollEffects multiplies it by the
    // time and divides by the picture size.
    entry.SpeedX = ClampParameter(NumberParameter(node, L"speed_x", 0.0), -500.0, 500.0);
    entry.SpeedY = ClampParameter(NumberParameter(node, L"speed_y", 0.0), -500.0, 500.0);
    entry.LimitWidth = BooleanParameter(node, L"limit_cx", false);
    entry.LimitHeight = BooleanParameter(node, L"limit_cy", false);
    entry.Width = ClampParameter(NumberParameter(node, L"cx", 100.0), 1.0, 8192.0);
    entry.Height = ClampParameter(NumberParameter(node, L"cy", 100.0), 1.0, 8192.0);
    entry.Loop = BooleanParameter(node, L"loop", true);
    effect.ScrollEffects.push_back(entry);
}

} // namespace BuiltInFilterEffects

// Writes the value only on success, so a caller's number survives a failed parse. Leading zeros
// pass: "0080" gives 80.
bool ParsePositiveIntegerText(std::wstring_view text, double& value) noexcept
{
    if (text.empty())
    {
        return false;
    }
    double accumulated = 0.0;
    for (const wchar_t c : text)
    {
        if (!Core::Text::IsAsciiDigit(c))
        {
            return false;
        }
        accumulated = accumulated * 10.0 + static_cast<double>(c - L'0');
        // Tested inside the loop so that a long run of digits ends early instead of growing
        // without limit; "16385" fails at its fifth digit.
        if (accumulated > kMaximumDimension)
        {
            return false;
        }
    }
    if (accumulated < 1.0)
    {
        return false;
    }
    value = accumulated;
    return true;
}

bool ParseScaleDimensionPair(std::wstring_view text, wchar_t separator, double& first, double& second) noexcept
{
    const std::size_t at = text.find(separator);
    // A separator that is missing or stands at either end leaves a side without digits. A second
    // separator lands in the second number and fails its digit test, so "1920x1080x2" is refused.
    if (at == std::wstring_view::npos || at == 0 || at + 1 == text.size())
    {
        return false;
    }
    double firstValue = 0.0;
    if (!ParsePositiveIntegerText(text.substr(0, at), firstValue))
    {
        return false;
    }
    first = firstValue;
    double secondValue = 0.0;
    if (!ParsePositiveIntegerText(text.substr(at + 1), secondValue))
    {
        return false;
    }
    second = secondValue;
    return true;
}

bool ResolveScaleAspectOutputSize(std::wstring_view text, double currentWidth, double currentHeight, double baseWidth,
                                  double baseHeight, double& outputWidth, double& outputHeight, bool& aspectOnly)
{
    // Lowering the case lets "Base" and "1920X1080" match the comparisons below.
    std::wstring lower(text);
    Core::Text::LowerAsciiInPlace(lower);
    aspectOnly = false;
    if (lower.empty() || lower == L"none")
    {
        return false;
    }
    if (lower == L"base")
    {
        if (baseWidth < 1.0 || baseHeight < 1.0)
        {
            return false;
        }
        // The base canvas is capped at the same limit that the parser sets for typed sizes.
        outputWidth = std::min(baseWidth, kMaximumDimension);
        outputHeight = std::min(baseHeight, kMaximumDimension);
        return true;
    }
    double first = 0.0;
    double second = 0.0;
    if (ParseScaleDimensionPair(lower, L'x', first, second))
    {
        outputWidth = first;
        outputHeight = second;
        return true;
    }
    // The failed attempt with 'x' may have stored a first number. That does no harm, because this
    // attempt either fails and returns or overwrites both.
    if (!ParseScaleDimensionPair(lower, L':', first, second))
    {
        return false;
    }
    const double ratio = first / second;
    const double current = currentWidth / std::max(currentHeight, 1.0);
    // A picture already at the wanted ratio counts as unresolved, so the caller skips the entry
    // and keeps its earlier sampling and undistortion.
    if (std::abs(current - ratio) <= kAspectTolerance)
    {
        return false;
    }
    // The picture grows along one axis only.
    aspectOnly = true;
    // The axis that has to grow is chosen so that the other keeps its size. 1440x1080 with "16:9"
    // becomes 1920x1080, and 1920x1080 with "4:3" becomes 1920x1440.
    if (ratio > current)
    {
        outputWidth = ClampParameter(ratio * currentHeight, 1.0, kMaximumDimension);
        outputHeight = currentHeight;
    }
    else
    {
        outputWidth = currentWidth;
        outputHeight = ClampParameter(currentWidth / ratio, 1.0, kMaximumDimension);
    }
    return true;
}

// An entry that resolves sees the size left by the entries before it, and its sampling and
// undistortion replace theirs. Entries that do not resolve leave everything as it was.
void ApplyScaleAspectEffects(const std::vector<SourceScaleAspectEffect>& effects, double baseWidth, double baseHeight,
                             double& width, double& height, std::uint32_t& sampling, bool& undistortActive,
                             double& undistortScale)
{
    for (const SourceScaleAspectEffect& effect : effects)
    {
        double resolvedWidth = 0.0;
        double resolvedHeight = 0.0;
        bool aspectOnly = false;
        if (!ResolveScaleAspectOutputSize(effect.Resolution, width, height, baseWidth, baseHeight, resolvedWidth,
                                          resolvedHeight, aspectOnly))
        {
            continue;
        }
        const double previousWidth = width;
        const double previousHeight = height;
        width = resolvedWidth;
        height = resolvedHeight;
        sampling = std::min(effect.Sampling, static_cast<std::uint32_t>(ScaleSamplingArea));
        // Reset for each resolved entry, so that undistortion from an earlier one does not outlive
        // a later resize.
        undistortActive = false;
        undistortScale = 1.0;
        // Undistortion goes only with bicubic and lanczos sampling.
        if (effect.Undistort && (sampling == ScaleSamplingBicubic || sampling == ScaleSamplingLanczos))
        {
            const double previousAspect = previousWidth / std::max(previousHeight, 1.0);
            const double newAspect = width / std::max(height, 1.0);
            undistortActive = std::abs(previousAspect - newAspect) > kAspectTolerance;
            if (undistortActive)
            {
                // The scale is the change in aspect ratio: going from 1440x1080 to 1920x1080 gives
                // 1.778 / 1.333 = 1.333. The lower bound on the divisor prevents a division by
                // zero.
                undistortScale = ClampParameter(newAspect / std::max(previousAspect, 0.000001), 0.05, 20.0);
            }
        }
    }
}

double NormalizeScrollOffset(double offset, bool loop) noexcept
{
    // Subtracting the floor also wraps backward scrolling into range: 2.25 gives 0.25 and -0.25
    // gives 0.75. Without looping the picture stops one full size away.
    return loop ? offset - std::floor(offset) : ClampParameter(offset, -1.0, 1.0);
}

void ApplyScrollEffects(const std::vector<SourceScrollEffect>& effects, double timeSeconds, double& width,
                        double& height, AppliedScrollEffect& applied) noexcept
{
    for (const SourceScrollEffect& effect : effects)
    {
        const double currentWidth = std::max(width, 1.0);
        const double currentHeight = std::max(height, 1.0);
        const double newWidth = effect.LimitWidth ? ClampParameter(effect.Width, 1.0, 8192.0) : currentWidth;
        const double newHeight = effect.LimitHeight ? ClampParameter(effect.Height, 1.0, 8192.0) : currentHeight;
        const double offsetX = NormalizeScrollOffset(effect.SpeedX * timeSeconds / currentWidth, effect.Loop);
        const double offsetY = NormalizeScrollOffset(effect.SpeedY * timeSeconds / currentHeight, effect.Loop);
        // Without a limit the ratio is 1 and the scale stays. A 400 pixel window on a 1600 pixel
        // picture gives 0.25.
        const double ratioX = newWidth / currentWidth;
        const double ratioY = newHeight / currentHeight;
        // The offset gathered so far is rescaled by this entry's window ratio before its own
        // offset is added: 0.5 at a ratio of 0.25 plus 0.1 gives 0.225.
        applied.OffsetX = applied.OffsetX * ratioX + offsetX;
        applied.OffsetY = applied.OffsetY * ratioY + offsetY;
        applied.ScaleX *= ratioX;
        applied.ScaleY *= ratioY;
        // The last entry decides about looping, even one without speed or limits, whereas Active
        // stays set once an entry has set it.
        applied.Loop = effect.Loop;
        applied.Active = applied.Active || effect.LimitWidth || effect.LimitHeight ||
                         std::abs(effect.SpeedX) > 0.000001 || std::abs(effect.SpeedY) > 0.000001;
        width = newWidth;
        height = newHeight;
    }
}

} // namespace Orvex::Native::Graphics::FilterComposition
