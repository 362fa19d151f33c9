#pragma once

#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"

#include <cstdint>
#include <span>
#include <string_view>

// The quality tiers the built-in video presets and seed render profiles are made from;
// shared by the two catalogs.
namespace Orvex::Native::Core
{

struct QualityTierDefinition
{
    std::int32_t number = 0;
    const wchar_t* key = L"";
    const wchar_t* name = L"";
    LayoutType layoutType = LayoutType::Custom;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    std::uint32_t standardBitrateKbps = 0;
};

enum class QualitySizeClass
{
    SD = 0,
    HD = 1,
    FourK = 2,
};

// The ten tiers in their fixed order.
std::span<const QualityTierDefinition> QualityTiers() noexcept;

QualitySizeClass SizeClassOf(const QualityTierDefinition& tier) noexcept;

// Whether a broadcast provider family gets a video preset (and a seed render profile)
// for the tier.
bool SeedTierAllowed(std::wstring_view family, const ProviderGuidance& guidance,
                     const QualityTierDefinition& tier) noexcept;

} // namespace Orvex::Native::Core
