#pragma once

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"

#include <cstdint>
#include <vector>

namespace Orvex::Native::Core
{

// The settings in which a stream output differs from its provider's recommended render
// profile; advice only.
namespace BroadcastRenderFields
{
inline constexpr std::uint32_t Resolution = 1;
inline constexpr std::uint32_t FrameRate = 2;
inline constexpr std::uint32_t VideoBitrate = 4;
inline constexpr std::uint32_t KeyframeInterval = 8;
inline constexpr std::uint32_t RateControl = 16;
inline constexpr std::uint32_t AudioSampleRate = 32;
inline constexpr std::uint32_t AudioChannels = 64;
inline constexpr std::uint32_t AudioBitrate = 128;
inline constexpr std::uint32_t VideoCodec = 256;
inline constexpr std::uint32_t AudioCodec = 512;
inline constexpr std::uint32_t CodecProfile = 1024;
inline constexpr std::uint32_t CodecTune = 2048;
inline constexpr std::uint32_t PixelFormat = 4096;
inline constexpr std::uint32_t ColorSpace = 8192;
inline constexpr std::uint32_t ColorRange = 16384;
inline constexpr std::uint32_t Hdr = 32768;
// Some or all comparisons could not be made.
inline constexpr std::uint32_t Unavailable = 0x40000000;
} // namespace BroadcastRenderFields

// One bit per setting of the output's effective render settings that differs from the
// seed render profile recommended for its broadcast provider's family; 0 when all
// match. `layout` is the layout the output follows in mode 0, or null; `options` are
// the presets the output's ids resolve against.
std::uint32_t AssessBroadcastRenderSettings(const OutputProfileRecord& output, const LayoutRecord* layout,
                                            const std::vector<RenderProfileRecord>& profiles,
                                            const std::vector<LayoutPresetOptionRecord>& options);

} // namespace Orvex::Native::Core
