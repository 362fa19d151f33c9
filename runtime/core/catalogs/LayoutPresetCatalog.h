#pragma once

#include "runtime/core/domain/DirectRenderSettings.h"
#include "runtime/core/domain/OutputProfileRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

enum class LayoutPresetOptionKind : std::uint32_t
{
    LayoutType = 1,
    VideoPreset = 2,
    AudioPreset = 3,
    CodecProfile = 4,
    VideoColorProfile = 5,
    ResizePolicy = 6,
};

// Canvas kinds by frame size; type 0 ("SD") is 1280 x 720.
enum class LayoutType : std::uint32_t
{
    SD = 0,
    HD = 1,
    FourK = 2,
    VerticalHD = 3,
    VerticalFourK = 4,
    Custom = 5,
};

// The kind of consumer a video preset or a render profile is made for.
enum class PresetScopeKind : std::uint32_t
{
    Any = 0,
    Layout = 1,
    Designer = 2,
    Recording = 3,
    Output = 4,
    BroadcastProvider = 5,
};

// One named option that layouts, render profiles and outputs refer to by kind and id.
// For kinds 2 to 6 most values live only in `details`, which consumers parse.
struct LayoutPresetOptionRecord
{
    LayoutPresetOptionKind kind = LayoutPresetOptionKind::LayoutType;
    std::wstring id;
    std::wstring name;
    std::wstring details;
    LayoutType layoutType = LayoutType::Custom;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    PresetScopeKind scope = PresetScopeKind::Any;
    // The destination kind for recording and output scope.
    OutputProfileKind outputKind = OutputProfileKind::Broadcast;
    // The broadcast provider family for broadcast-provider scope.
    std::wstring providerFamily;
    std::uint32_t qualityTier = 0;
    // False for a record made from direct render settings.
    bool builtIn = false;

    bool operator==(const LayoutPresetOptionRecord&) const = default;
};

// The layout a new workspace starts with.
struct SeedLayoutDefinition
{
    std::wstring name;
    LayoutType layoutType = LayoutType::Custom;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::wstring videoPresetId;
    bool isActive = false;

    bool operator==(const SeedLayoutDefinition&) const = default;
};

// The 357 built-in options in catalog order (a copy of the once-built table).
std::vector<LayoutPresetOptionRecord> BuildLayoutPresetCatalog();

// The first option of `kind` whose id equals `id` exactly; null when none.
const LayoutPresetOptionRecord* FindLayoutPresetOption(const std::vector<LayoutPresetOptionRecord>& options,
                                                       LayoutPresetOptionKind kind, std::wstring_view id);

// A component given directly in `directSettings` wins over the options whatever the
// id; otherwise a copy of the option found by kind and id, or nothing.
std::optional<LayoutPresetOptionRecord> ResolveRenderPreset(const std::vector<LayoutPresetOptionRecord>& options,
                                                            LayoutPresetOptionKind kind, std::wstring_view id,
                                                            const DirectRenderSettings& directSettings);

// Exact frame sizes only; width and height are not interchangeable.
LayoutType InferLayoutType(std::uint32_t width, std::uint32_t height) noexcept;

// Exactly one definition: the active "HD" layout.
std::vector<SeedLayoutDefinition> BuildSeedLayoutCatalog();

} // namespace Orvex::Native::Core
