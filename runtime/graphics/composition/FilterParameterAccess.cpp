/*
 * Turns the loosely typed parameters of a filter node into bounded numbers, colours and modes. The
 * typed getters share one linear search by name and check the stored kind before they read the
 * matching value member. The colour functions build on the text getter and on one parser for
 * hexadecimal pairs. The classic adjustments multiply and add into an effect, so the caller must
 * have given it starting values first.
 */
#include "FilterParameterAccess.h"

#include "SourceFilterEffect.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"

#include <cmath>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

constexpr FilterColor kGreen{0.0, 1.0, 0.0};

// The "key_color_type" texts both colour keys share; the tables differ in blue and red.
FilterColor CustomKeyColor(const SceneRenderFilterNode& node)
{
    // A missing text and a malformed one end in the same green: the first parses the default text,
    // the second takes kGreen.
    return ParseArgbColor(TextParameter(node, L"key_color", L"#FF00FF00"), kGreen);
}

} // namespace

const SceneRenderFilterParameter* FindParameter(const SceneRenderFilterNode& node, std::wstring_view name) noexcept
{
    for (const SceneRenderFilterParameter& parameter : node.parameters)
    {
        if (parameter.key == name)
        {
            return &parameter;
        }
    }
    return nullptr;
}

double NumberParameter(const SceneRenderFilterNode& node, const wchar_t* name, double fallback) noexcept
{
    const SceneRenderFilterParameter* parameter = FindParameter(node, name);
    if (parameter == nullptr || parameter->kind != SceneRenderValueDouble || !std::isfinite(parameter->doubleValue))
    {
        return fallback;
    }
    return parameter->doubleValue;
}

std::wstring TextParameter(const SceneRenderFilterNode& node, const wchar_t* name, std::wstring fallback)
{
    const SceneRenderFilterParameter* parameter = FindParameter(node, name);
    if (parameter == nullptr || parameter->kind != SceneRenderValueText)
    {
        return fallback;
    }
    return parameter->textValue;
}

bool BooleanParameter(const SceneRenderFilterNode& node, const wchar_t* name, bool fallback) noexcept
{
    const SceneRenderFilterParameter* parameter = FindParameter(node, name);
    if (parameter == nullptr || parameter->kind != SceneRenderValueBoolean)
    {
        return fallback;
    }
    return parameter->boolValue;
}

std::uint32_t EnumParameter(const SceneRenderFilterNode& node, const wchar_t* name, std::uint32_t fallback) noexcept
{
    const SceneRenderFilterParameter* parameter = FindParameter(node, name);
    // Empty text is refused here because the digit loop below would run zero times and return 0 as
    // if it had been read.
    if (parameter == nullptr || parameter->kind != SceneRenderValueText || parameter->textValue.empty())
    {
        return fallback;
    }
    std::uint32_t value = 0;
    for (const wchar_t c : parameter->textValue)
    {
        if (!Core::Text::IsAsciiDigit(c))
        {
            return fallback;
        }
        // Builds the number from the left, so "12" goes 1, then 12. Unsigned arithmetic wraps on
        // overflow: "4294967297" reads as 1.
        value = value * 10u + static_cast<std::uint32_t>(c - L'0');
    }
    return value;
}

int HexDigit(wchar_t c) noexcept
{
    // The range test must come before the narrowing cast. Without it U+0141 could shrink to 0x41
    // and pass for the digit 'A'.
    return c >= 0 && c < 0x80 ? Core::Text::HexDigitValue(static_cast<char>(c)) : -1;
}

bool ParseByte(std::wstring_view text, std::size_t index, double& out) noexcept
{
    // Both digits of the pair must exist. In a 7-character text the last valid index is 5.
    if (index + 1 >= text.size())
    {
        return false;
    }
    const int high = HexDigit(text[index]);
    const int low = HexDigit(text[index + 1]);
    if (high < 0 || low < 0)
    {
        return false;
    }
    // The pair "80" is 128, which gives about 0.502.
    out = static_cast<double>(16 * high + low) / 255.0;
    return true;
}

FilterColor ParseArgbColor(std::wstring_view text, const FilterColor& fallback) noexcept
{
    if ((text.size() != 7 && text.size() != 9) || text.front() != L'#')
    {
        return fallback;
    }
    // Skips the '#' and, in the long form, the alpha pair. "#80FF0000" is read at 3, 5 and 7 and
    // gives pure red.
    const std::size_t first = text.size() == 7 ? 1 : 3;
    FilterColor color{};
    for (std::size_t channel = 0; channel < 3; ++channel)
    {
        // One bad pair discards the channels already read, so a result never mixes parsed and
        // fallback values.
        if (!ParseByte(text, first + 2 * channel, color[channel]))
        {
            return fallback;
        }
    }
    return color;
}

double ParseArgbOpacity(std::wstring_view text, double fallback) noexcept
{
    if (text.empty() || text.front() != L'#')
    {
        return fallback;
    }
    if (text.size() == 7)
    {
        return 1.0;
    }
    double alpha = fallback;
    // A failed parse leaves alpha alone, and the return below then hands out the fallback.
    if (text.size() == 9 && ParseByte(text, 1, alpha))
    {
        return alpha;
    }
    return fallback;
}

ScaleSamplingMode ScaleSamplingModeFromText(std::wstring_view text) noexcept
{
    // Only the text is lowered, not the name, so the names passed in must be lower case already.
    const auto equals = [text](std::wstring_view name) {
        if (text.size() != name.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (Core::Text::AsciiLower(text[i]) != name[i])
            {
                return false;
            }
        }
        return true;
    };
    if (equals(L"point"))
    {
        return ScaleSamplingPoint;
    }
    if (equals(L"bilinear"))
    {
        return ScaleSamplingBilinear;
    }
    if (equals(L"lanczos"))
    {
        return ScaleSamplingLanczos;
    }
    if (equals(L"area"))
    {
        return ScaleSamplingArea;
    }
    // "bicubic" needs no test of its own, as it shares this result with unknown and empty texts.
    return ScaleSamplingBicubic;
}

double NormalizeOpacityParameter(double value) noexcept
{
    // NaN has to be caught first: both comparisons in ClampParameter are false for it, so it would
    // pass through. Infinities are clamped normally.
    return std::isnan(value) ? 0.0 : ClampParameter(value, 0.0, 1.0);
}

double ClassicContrastMultiplier(double contrast) noexcept
{
    const double c = ClampParameter(contrast, -4.0, 4.0);
    // Opposite settings give reciprocal factors: 1 doubles, -1 halves, 0 leaves the contrast as it
    // is. The clamp keeps the result within 0.2..5 and the divisor at 1 or more.
    return c < 0.0 ? 1.0 / (1.0 - c) : 1.0 + c;
}

double ClassicKeyGammaMultiplier(double gamma) noexcept
{
    const double g = ClampParameter(gamma, -1.0, 1.0);
    // Runs the other way from contrast: a positive setting lowers the multiplier. 1 gives 0.5, -1
    // gives 2 and 0 gives 1.
    return g < 0.0 ? 1.0 - g : 1.0 / (1.0 + g);
}

FilterColor KeyColorFromFilter(const SceneRenderFilterNode& node)
{
    // The match is exact and case-sensitive; an unknown type ends in green, just as "green" does.
    const std::wstring type = TextParameter(node, L"key_color_type", L"green");
    if (type == L"blue")
    {
        return {0.0, 0.0, 1.0};
    }
    if (type == L"red")
    {
        return {1.0, 0.0, 0.0};
    }
    if (type == L"magenta")
    {
        return {1.0, 0.0, 1.0};
    }
    if (type == L"custom")
    {
        return CustomKeyColor(node);
    }
    return kGreen;
}

// Differs from KeyColorFromFilter in two ways: blue carries 0.6 of green, and "red" is not a
// choice here and falls through to green.
FilterColor OrvexKeyColorFromFilter(const SceneRenderFilterNode& node)
{
    const std::wstring type = TextParameter(node, L"key_color_type", L"green");
    if (type == L"blue")
    {
        return {0.0, 0.6, 1.0};
    }
    if (type == L"magenta")
    {
        return {1.0, 0.0, 1.0};
    }
    if (type == L"custom")
    {
        return CustomKeyColor(node);
    }
    return kGreen;
}

void ApplyClassicColorAdjustments(const SceneRenderFilterNode& node, SourceFilterEffect& effect) noexcept
{
    // Each adjustment builds on what the effect already holds, so several key filters add up. The
    // defaults are neutral: they multiply by 1 or add 0. The contrast and gamma helpers already
    // stay inside the outer limits used here.
    effect.Opacity *= ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
    effect.Brightness += ClampParameter(NumberParameter(node, L"brightness", 0.0), -1.0, 1.0);
    effect.Contrast *= ClampParameter(ClassicContrastMultiplier(NumberParameter(node, L"contrast", 0.0)), 0.0, 8.0);
    effect.Gamma *= ClampParameter(ClassicKeyGammaMultiplier(NumberParameter(node, L"gamma", 0.0)), 0.0001, 8.0);
}

bool ShouldBypassChromaKey(const SceneRenderFilterNode& node, OrvexRuntimeTransferFunction transfer,
                           OrvexRuntimeColorSpace colorSpace) noexcept
{
    if (node.nodeKind != kChromaKeyFilterKind)
    {
        return false;
    }
    if (transfer == ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ || transfer == ORVEX_RUNTIME_TRANSFER_FUNCTION_HLG)
    {
        return true;
    }
    // Linear frames in other colour spaces are still keyed.
    return transfer == ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR &&
           (colorSpace == ORVEX_RUNTIME_COLOR_SPACE_REC709 || colorSpace == ORVEX_RUNTIME_COLOR_SPACE_REC2020);
}

} // namespace Orvex::Native::Graphics::FilterComposition
