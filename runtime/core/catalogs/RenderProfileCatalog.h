#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DirectRenderSettings.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The encoder choice a codec details text names, lower-cased; a "default" preset is
// kept as an empty text.
struct RenderCodecSettings
{
    std::wstring videoEncoder;
    std::wstring audioEncoder;
    std::wstring encoderPreset;
    std::wstring encoderProfile = L"main";
    std::wstring encoderTune = L"zerolatency";

    bool operator==(const RenderCodecSettings&) const = default;
};

// The values the checks read out of the details texts. Video size and frame rate are
// the direct settings' own fields.
struct DirectRenderFields
{
    std::uint32_t videoBitrateKbps = 0;
    std::uint32_t videoKeyframeSeconds = 0;
    std::wstring videoRateControl;
    std::uint32_t audioSampleRateHz = 0;
    std::uint32_t audioChannels = 0;
    std::uint32_t audioBitrateKbps = 0;
    RenderCodecSettings codec;
    std::wstring pixelFormat;
    std::wstring colorSpace;
    std::wstring colorRange;
    std::wstring resizeMode;
    // Empty without padding.
    std::wstring resizePaddingColor;

    bool operator==(const DirectRenderFields&) const = default;
};

// Direct settings with exactly the one component of `kind` (2 to 6); default
// settings for any other kind.
DirectRenderSettings DirectRenderForComponentPreset(LayoutPresetOptionKind kind, std::wstring details,
                                                    std::uint32_t width, std::uint32_t height, std::uint32_t frameRate);

// Checks every given component against its details grammar and limits; the first
// failure ends the check. `fields`, when given, is reset and then receives the values
// of each section that passed.
CoreResult ValidateDirectRenderSettings(const DirectRenderSettings& settings, DirectRenderFields* fields = nullptr);

// Parses a codec details text; `settings` is reset first and holds the values only
// on success.
CoreResult ParseRenderCodecSettings(std::wstring_view text, RenderCodecSettings& settings);

// Whether rendering supports the brightness and HDR choice of a colour details text.
CoreResult ValidateRenderColorCapabilities(std::wstring_view text);

// The 317 built-in render profiles, "render-default-active-layout" first (a copy of
// the once-built table).
std::vector<RenderProfileRecord> BuildSeedRenderProfileCatalog();

// Whether a render profile or a layout preset option is meant for the output.
bool RenderProfileAppliesToOutput(const RenderProfileRecord& profile, const OutputProfileRecord& output,
                                  const std::vector<BroadcastProviderOptionRecord>& providers);
bool LayoutPresetAppliesToOutput(const LayoutPresetOptionRecord& option, const OutputProfileRecord& output,
                                 const std::vector<BroadcastProviderOptionRecord>& providers);

} // namespace Orvex::Native::Core
