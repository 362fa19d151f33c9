#pragma once

// Turns the layout presets the designer settings name into the typed values of the
// designer surface's output format.

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// The values being resolved; the five resolvers fill their parts.
struct ResolvedMotionDesignerSurfaceRenderConfig
{
    std::uint32_t OutputWidth = 0;
    std::uint32_t OutputHeight = 0;
    std::uint32_t FrameRateNumerator = 0;
    std::uint32_t FrameRateDenominator = 0;
    std::wstring VideoPresetId;
    std::wstring AudioPresetId;
    std::wstring CodecProfileId;
    std::wstring VideoColorProfileId;
    std::wstring ResizePolicyId;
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
    std::uint32_t ResizePolicy = 4;
    std::uint32_t ScaleQuality = 1;
};

// A text setting trimmed; blank is code 1 with the key as detail.
RuntimeResult ReadDesignerTextSetting(const Core::CoreSession& core, std::wstring_view key, std::wstring& out);

// "key=value", the detail of a preset lookup failure.
std::wstring SettingDetail(std::wstring_view key, std::wstring_view value);

// Each fills its part of `config` from the preset: the details' key=value entries
// first, the number before a unit word ("96 kbps") where an entry is missing.
// Failures are code 1.
RuntimeResult ResolveDesignerVideoPreset(const Core::LayoutPresetOptionRecord& preset,
                                         ResolvedMotionDesignerSurfaceRenderConfig& config);
RuntimeResult ResolveDesignerAudioPreset(const Core::LayoutPresetOptionRecord& preset,
                                         ResolvedMotionDesignerSurfaceRenderConfig& config);
RuntimeResult ResolveDesignerCodecProfile(const Core::LayoutPresetOptionRecord& preset,
                                          ResolvedMotionDesignerSurfaceRenderConfig& config);
RuntimeResult ResolveDesignerColorProfile(const Core::LayoutPresetOptionRecord& preset,
                                          ResolvedMotionDesignerSurfaceRenderConfig& config);
RuntimeResult ResolveDesignerResizePolicy(const Core::LayoutPresetOptionRecord& preset,
                                          ResolvedMotionDesignerSurfaceRenderConfig& config);

} // namespace Orvex::Native::Runtime
