#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The one way the filter composition reads the typed parameters of a filter node: typed
// lookups with a fallback (the first parameter of a name decides, and a value of another
// kind gives the fallback), colour texts, enumerations stored as decimal text, the key
// colours of the two colour keys and the classic colour adjustments both keys add. Bad
// parameter data never throws; it yields the caller's fallback.
namespace Orvex::Native::Graphics::FilterComposition
{

struct SourceFilterEffect;

// Red, green, blue, each 0..1.
using FilterColor = std::array<double, 3>;

enum ScaleSamplingMode : std::uint32_t
{
    ScaleSamplingPoint = 0,
    ScaleSamplingBilinear = 1,
    ScaleSamplingBicubic = 2,
    ScaleSamplingLanczos = 3,
    ScaleSamplingArea = 4,
};

inline constexpr std::wstring_view kChromaKeyFilterKind = L"orvex_chroma_key";
inline constexpr std::wstring_view kSourceColorKeyFilterKind = L"orvex_source_color_key";

// The first parameter of that name, or null.
const SceneRenderFilterParameter* FindParameter(const SceneRenderFilterNode& node, std::wstring_view name) noexcept;

// A Double value (a non-finite one gives the fallback); an Int64 value is never read as a number.
double NumberParameter(const SceneRenderFilterNode& node, const wchar_t* name, double fallback) noexcept;
std::wstring TextParameter(const SceneRenderFilterNode& node, const wchar_t* name, std::wstring fallback);
bool BooleanParameter(const SceneRenderFilterNode& node, const wchar_t* name, bool fallback) noexcept;
// A text of decimal digits only, accumulated in unsigned 32-bit arithmetic; anything else
// (empty, a sign, a space, another kind) gives the fallback.
std::uint32_t EnumParameter(const SceneRenderFilterNode& node, const wchar_t* name, std::uint32_t fallback) noexcept;

int HexDigit(wchar_t c) noexcept;
// The two hexadecimal digits at index and index + 1 as 0..1; false leaves out untouched.
bool ParseByte(std::wstring_view text, std::size_t index, double& out) noexcept;
// "#RRGGBB" or "#AARRGGBB" (alpha not read); anything else, or one bad pair, gives the fallback.
FilterColor ParseArgbColor(std::wstring_view text, const FilterColor& fallback) noexcept;
// 1 for any 7-character text beginning with '#'; the alpha pair of "#AARRGGBB"; else the fallback.
double ParseArgbOpacity(std::wstring_view text, double fallback) noexcept;
ScaleSamplingMode ScaleSamplingModeFromText(std::wstring_view text) noexcept;

double NormalizeOpacityParameter(double value) noexcept;
double ClassicContrastMultiplier(double contrast) noexcept;
double ClassicKeyGammaMultiplier(double gamma) noexcept;

// Key colour of "orvex_source_color_key" and of "orvex_chroma_key" ("key_color_type").
FilterColor KeyColorFromFilter(const SceneRenderFilterNode& node);
FilterColor OrvexKeyColorFromFilter(const SceneRenderFilterNode& node);

// Opacity, brightness, contrast and gamma of a key filter folded into the effect.
void ApplyClassicColorAdjustments(const SceneRenderFilterNode& node, SourceFilterEffect& effect) noexcept;

// The chroma key is skipped on PQ and HLG frames and on linear BT.709 or BT.2020 frames.
bool ShouldBypassChromaKey(const SceneRenderFilterNode& node, OrvexRuntimeTransferFunction transfer,
                           OrvexRuntimeColorSpace colorSpace) noexcept;

// Raises the value to the lower bound, then lowers it to the upper bound.
constexpr double ClampParameter(double value, double lower, double upper) noexcept
{
    const double raised = value < lower ? lower : value;
    return raised > upper ? upper : raised;
}

inline constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

} // namespace Orvex::Native::Graphics::FilterComposition
