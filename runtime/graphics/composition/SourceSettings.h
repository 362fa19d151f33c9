#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

// The one way renderer code reads a source's typed settings: the first setting of a key
// wins, each getter converts only the types it names and returns its default for
// anything else. Packed colours are RRGGBBAA; colour texts are [#]RRGGBB or AARRGGBB.
namespace Orvex::Native::Graphics::SourceSettings
{

const SceneRenderSourceSetting* Find(const SceneRenderSource& source, std::wstring_view key) noexcept;

bool TryInt64(const SceneRenderSourceSetting& setting, std::int64_t& out) noexcept;
bool TryDouble(const SceneRenderSourceSetting& setting, double& out) noexcept;
bool TryRgba(std::wstring_view text, std::uint32_t& out) noexcept;

bool Boolean(const SceneRenderSource& source, std::wstring_view key, bool fallback) noexcept;
std::int64_t Int64(const SceneRenderSource& source, std::wstring_view key, std::int64_t fallback) noexcept;
double Double(const SceneRenderSource& source, std::wstring_view key, double fallback) noexcept;
std::wstring Text(const SceneRenderSource& source, std::wstring_view key, const std::wstring& fallback);
std::uint32_t Rgba(const SceneRenderSource& source, std::wstring_view key, std::uint32_t fallback) noexcept;
// Int64 kept within 1..8192.
std::int64_t Dimension(const SceneRenderSource& source, std::wstring_view key, std::uint32_t fallback) noexcept;

// Trimmed of wide white space and lower-cased per code point.
std::wstring TrimLower(std::wstring_view text);

// One channel of a packed colour as 0..1: shift 24 red, 16 green, 8 blue, 0 alpha.
float RgbaChannel(std::uint32_t color, std::uint32_t shift) noexcept;
// The colour with its alpha scaled by a percentage (clamped to 0..100).
std::uint32_t RgbaWithAlphaPercent(std::uint32_t color, double percent) noexcept;

} // namespace Orvex::Native::Graphics::SourceSettings

namespace Orvex::Native::Graphics
{

// The constant block of the source video conversion shader: twenty floats, 80 bytes.
struct SourceVideoConvertConstants
{
    float LumaOffset = 0.0f;
    float LumaScale = 1.0f;
    float ChromaOffset = 0.5f;
    float ChromaScale = 1.0f;
    float CrToR = 0.0f;
    float CbToG = 0.0f;
    float CrToG = 0.0f;
    float CbToB = 0.0f;
    float AlphaMode = 1.0f;
    float FormatKind = 0.0f;
    float RgbOffset = 0.0f;
    float RgbScale = 1.0f;
    float ChromaSubsampleX = 2.0f;
    float ChromaSubsampleY = 2.0f;
    float FrameWidth = 0.0f;
    float FrameHeight = 0.0f;
    float Reserved[4] = {};
};
static_assert(sizeof(SourceVideoConvertConstants) == 80);

bool IsPackedRgbSourceFormat(OrvexRuntimePixelFormat format) noexcept;
float SourceVideoConvertFormatKind(OrvexRuntimePixelFormat format) noexcept;
SourceVideoConvertConstants BuildSourceVideoConvertConstants(const OrvexRuntimeVideoFormatDescriptor& descriptor) noexcept;

} // namespace Orvex::Native::Graphics
