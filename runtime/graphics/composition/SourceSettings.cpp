/*
 * Reads typed values out of a source's settings and turns a video format descriptor into the
 * constants of a YUV to RGB conversion. A getter looks its key up with Find; the number getters,
 * and Rgba for text, then hand the setting to a Try function, which writes its output only on
 * success, so an output preloaded with the fallback survives a failed conversion. Nothing is
 * cached, so each call walks the settings again. BuildSourceVideoConvertConstants takes the format
 * number from SourceVideoConvertFormatKind, the matrix from the colour space, and the offsets and
 * scales from the colour range and sample depth.
 */
#include "SourceSettings.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/Digits.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::SourceSettings
{

namespace
{

// A double counts as whole within this distance: 2.9999995 reads as 3, while 2.999 is refused.
constexpr double kIntegralTolerance = 0.000001;

} // namespace

// The pointer leads into the source's own settings and holds only while they stay unchanged. Keys
// are compared exactly, case included.
const SceneRenderSourceSetting* Find(const SceneRenderSource& source, std::wstring_view key) noexcept
{
    for (const SceneRenderSourceSetting& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

bool TryInt64(const SceneRenderSourceSetting& setting, std::int64_t& out) noexcept
{
    if (setting.kind == SceneRenderValueInt64)
    {
        out = setting.int64Value;
        return true;
    }
    if (setting.kind == SceneRenderValueDouble && std::isfinite(setting.doubleValue))
    {
        // The upper bound below is exclusive because 2^63 exists as a double but not as a signed
        // 64-bit integer, and casting it would be undefined.
        const double nearest = std::round(setting.doubleValue);
        // Beyond the 64-bit range no double converts.
        if (std::abs(setting.doubleValue - nearest) <= kIntegralTolerance && nearest >= -9223372036854775808.0 &&
            nearest < 9223372036854775808.0)
        {
            out = static_cast<std::int64_t>(nearest);
            return true;
        }
    }
    return false;
}

bool TryDouble(const SceneRenderSourceSetting& setting, double& out) noexcept
{
    if (setting.kind == SceneRenderValueInt64)
    {
        // Integers beyond 2^53 may lose their lowest bits here, as a double cannot hold them all.
        out = static_cast<double>(setting.int64Value);
        return true;
    }
    if (setting.kind == SceneRenderValueDouble && std::isfinite(setting.doubleValue))
    {
        out = setting.doubleValue;
        return true;
    }
    return false;
}

bool TryRgba(std::wstring_view text, std::uint32_t& out) noexcept
{
    std::wstring_view digits = Core::Text::TrimWideSpace(text);
    if (!digits.empty() && digits.front() == L'#')
    {
        digits.remove_prefix(1);
    }
    std::uint32_t value = 0;
    if (digits.size() == 6)
    {
        // Six digits carry no alpha, so the value starts as FF and the six shifts push it into the
        // top byte: 336699 becomes FF336699.
        value = 0xFFu;
    }
    else if (digits.size() != 8)
    {
        return false;
    }
    for (const wchar_t c : digits)
    {
        // The range test must come before the cast to char: U+0130 would otherwise be cut to 0x30
        // and pass as the digit 0.
        const int digit = c >= 0 && c < 0x80 ? Core::Text::HexDigitValue(static_cast<char>(c)) : -1;
        if (digit < 0)
        {
            return false;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Rotates the alpha byte from the top to the bottom: 80FF0000, a half transparent red, becomes
    // FF000080.
    out = (value << 8) | (value >> 24);
    return true;
}

// No other kind is converted: an integer 1 or the text "true" gives the fallback.
bool Boolean(const SceneRenderSource& source, std::wstring_view key, bool fallback) noexcept
{
    const SceneRenderSourceSetting* setting = Find(source, key);
    return setting != nullptr && setting->kind == SceneRenderValueBoolean ? setting->boolValue : fallback;
}

std::int64_t Int64(const SceneRenderSource& source, std::wstring_view key, std::int64_t fallback) noexcept
{
    const SceneRenderSourceSetting* setting = Find(source, key);
    std::int64_t value = fallback;
    if (setting != nullptr)
    {
        TryInt64(*setting, value);
    }
    return value;
}

double Double(const SceneRenderSource& source, std::wstring_view key, double fallback) noexcept
{
    const SceneRenderSourceSetting* setting = Find(source, key);
    double value = fallback;
    if (setting != nullptr)
    {
        TryDouble(*setting, value);
    }
    return value;
}

std::wstring Text(const SceneRenderSource& source, std::wstring_view key, const std::wstring& fallback)
{
    const SceneRenderSourceSetting* setting = Find(source, key);
    return setting != nullptr && setting->kind == SceneRenderValueText ? setting->textValue : fallback;
}

// An integer is taken as already packed, while text has its alpha first, so the same digits
// differ: the integer 0xFF000080 is half transparent red, the text "FF000080" opaque dark blue. A
// double gives the fallback.
std::uint32_t Rgba(const SceneRenderSource& source, std::wstring_view key, std::uint32_t fallback) noexcept
{
    const SceneRenderSourceSetting* setting = Find(source, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    if (setting->kind == SceneRenderValueInt64)
    {
        return setting->int64Value >= 0 && setting->int64Value <= 0xFFFFFFFFll
                   ? static_cast<std::uint32_t>(setting->int64Value)
                   : fallback;
    }
    std::uint32_t color = fallback;
    if (setting->kind == SceneRenderValueText)
    {
        TryRgba(setting->textValue, color);
    }
    return color;
}

std::int64_t Dimension(const SceneRenderSource& source, std::wstring_view key, std::uint32_t fallback) noexcept
{
    const std::int64_t value = Int64(source, key, fallback);
    // The fallback is limited too, so a missing key with a fallback of 0 yields 1. Negative values
    // also become 1.
    return value >= 8192 ? 8192 : value < 2 ? 1 : value;
}

std::wstring TrimLower(std::wstring_view text)
{
    return Core::Text::TrimLowerCodePoints(text);
}

float RgbaChannel(std::uint32_t color, std::uint32_t shift) noexcept
{
    // The mask keeps the shift below 32, beyond which shifting a 32-bit value is undefined.
    return static_cast<float>(((color >> (shift & 31u)) & 0xFFu) / 255.0);
}

std::uint32_t RgbaWithAlphaPercent(std::uint32_t color, double percent) noexcept
{
    // The percentage scales the alpha already there instead of replacing it: alpha 128 at 50
    // percent becomes 64. A percentage that is not finite makes the colour fully transparent.
    const double clamped = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
    const double alpha = std::clamp(std::round(clamped * (color & 0xFFu) / 100.0), 0.0, 255.0);
    return (color & 0xFFFFFF00u) | static_cast<std::uint32_t>(alpha);
}

} // namespace Orvex::Native::Graphics::SourceSettings

namespace Orvex::Native::Graphics
{

// True for exactly the formats that SourceVideoConvertFormatKind maps to 2, 7, 8 or 10, so a
// change to one switch has to be weighed in the other.
bool IsPackedRgbSourceFormat(OrvexRuntimePixelFormat format) noexcept
{
    switch (format)
    {
    case 1: case 2: case 3: case 10: case 11: case 12: case 13: case 19: case 20:
        return true;
    default:
        return false;
    }
}

float SourceVideoConvertFormatKind(OrvexRuntimePixelFormat format) noexcept
{
    switch (format)
    {
    case 1: case 2: case 3: case 10: case 11:
        return 2.0f;
    case 4: case 8: case 9: case 16:
        return 0.0f;
    case 5: case 6: case 7:
        return 1.0f;
    case 12: case 13:
        return 10.0f;
    case 14:
        return 3.0f;
    case 15:
        return 4.0f;
    case 17:
        return 5.0f;
    case 18:
        return 6.0f;
    case 19:
        return 7.0f;
    case 20:
        return 8.0f;
    default:
        return 9.0f;
    }
}

SourceVideoConvertConstants BuildSourceVideoConvertConstants(const OrvexRuntimeVideoFormatDescriptor& descriptor) noexcept
{
    SourceVideoConvertConstants constants;
    const OrvexRuntimePixelFormat format = descriptor.pixelFormat;
    constants.FrameWidth = static_cast<float>(descriptor.width);
    constants.FrameHeight = static_cast<float>(descriptor.height);
    constants.FormatKind = SourceVideoConvertFormatKind(format);
    // With fewer than two planes the 2 by 2 defaults stay. A subsampling of 0 is sent as 1.
    if (descriptor.planeCount >= 2)
    {
        constants.ChromaSubsampleX = static_cast<float>(std::max(descriptor.planes[1].horizontalSubsampling, 1u));
        constants.ChromaSubsampleY = static_cast<float>(std::max(descriptor.planes[1].verticalSubsampling, 1u));
    }

    // The BT.709 luma weights serve every colour space but 2, which takes the BT.601 weights, and
    // 4, which takes those of BT.2020.
    double kb = 0.0722;
    double kr = 0.2126;
    if (descriptor.colorSpace == 2)
    {
        kb = 0.114;
        kr = 0.299;
    }
    else if (descriptor.colorSpace == 4)
    {
        kb = 0.0593;
        kr = 0.2627;
    }
    // The three weights add up to 1, which gives green's share; the green factors come from
    // solving the luma sum for green. With BT.709, kg is 0.7152, CrToR 1.5748, CbToB 1.8556, CbToG
    // about -0.1873 and CrToG about -0.4681.
    const double kg = std::max(1.0 - kr - kb, 0.000001);
    constants.CrToR = static_cast<float>(2.0 - 2.0 * kr);
    constants.CbToB = static_cast<float>(2.0 - 2.0 * kb);
    constants.CbToG = static_cast<float>(-kb * (2.0 - 2.0 * kb) / kg);
    constants.CrToG = static_cast<float>(-kr * (2.0 - 2.0 * kr) / kg);

    const bool sixteenBit = format == 8 || format == 9 || format == 16;
    // Full range needs no stretching, so only the chroma centre is set and the scales keep their
    // default of 1.
    if (descriptor.colorRange == 2)
    {
        constants.ChromaOffset = static_cast<float>(sixteenBit ? 32768.0 / 65535.0 : 0.5);
    }
    else if (sixteenBit)
    {
        // The 8-bit limits times 256: 16 becomes 4096, 219 becomes 56064 and 224 becomes 57344.
        constants.LumaOffset = static_cast<float>(4096.0 / 65535.0);
        constants.LumaScale = static_cast<float>(65535.0 / 56064.0);
        constants.ChromaOffset = static_cast<float>(32768.0 / 65535.0);
        constants.ChromaScale = static_cast<float>(65535.0 / 57344.0);
    }
    else
    {
        // Subtracting the offset and then scaling maps luma 16..235 to 0..1, as 235 - 16 = 219.
        // Chroma spans 224 steps around 128.
        constants.LumaOffset = static_cast<float>(16.0 / 255.0);
        constants.LumaScale = static_cast<float>(255.0 / 219.0);
        constants.ChromaOffset = static_cast<float>(128.0 / 255.0);
        constants.ChromaScale = static_cast<float>(255.0 / 224.0);
        // These cases together are the formats IsPackedRgbSourceFormat accepts; the others keep an
        // RGB offset of 0 and scale of 1. In ten bits the range is 64..940, hence 876.
        switch (format)
        {
        case 1: case 2: case 3: case 12: case 13: case 19: case 20:
            constants.RgbOffset = static_cast<float>(16.0 / 255.0);
            constants.RgbScale = static_cast<float>(255.0 / 219.0);
            break;
        case 10:
            constants.RgbOffset = static_cast<float>(64.0 / 1023.0);
            constants.RgbScale = static_cast<float>(1023.0 / 876.0);
            break;
        case 11:
            constants.RgbOffset = static_cast<float>(4096.0 / 65535.0);
            constants.RgbScale = static_cast<float>(65535.0 / 56064.0);
            break;
        default:
            break;
        }
    }
    constants.AlphaMode = format == 2 ? -1.0f : 1.0f;
    return constants;
}

} // namespace Orvex::Native::Graphics
