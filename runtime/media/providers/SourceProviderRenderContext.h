#pragma once

#include "orvex/runtime/gpu_records.h"
#include "runtime/core/domain/DirectRenderSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::Providers
{

// One layout as one provider sees it: where its pictures end up, on which GPU, with
// which branding and theme. Any field difference makes a running provider receive an
// update, so every field takes part in the equality.
struct SourceProviderLayoutRenderContext
{
    bool hasLayout = false;
    std::wstring layoutId;
    std::wstring sceneId;
    std::wstring sceneItemId;
    bool isPreview = false;
    std::wstring appearanceTheme = L"dark";
    std::wstring brandFont = L"Arial";
    // Primary, secondary, primary text and secondary text colour.
    std::array<std::wstring, 4> brandColors = {L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF"};
    std::uint32_t canvasWidth = 0;
    std::uint32_t canvasHeight = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    OrvexGpuDeviceIdentity gpuDevice{};
    std::uint64_t gpuDeviceRevision = 0;
    std::wstring videoPresetId;
    std::wstring audioPresetId;
    std::wstring codecProfileId;
    std::wstring videoColorProfileId;
    std::wstring resizePolicyId;
    std::uint32_t gridFirstSlot = 0;
    std::uint32_t gridSlotCount = 0;
    std::wstring frameId;
    std::wstring spotlightRouteFirstText;
    std::wstring spotlightRouteSecondText;
    bool spotlightRouteKindFlag = false;
    Core::DirectRenderSettings directRenderSettings;
};

// What providers receive: the primary layout context plus one context for every
// further layout, grid cell or routed feed the same source is drawn into.
struct SourceProviderRuntimeRenderContext : SourceProviderLayoutRenderContext
{
    std::vector<SourceProviderLayoutRenderContext> layoutContexts;
    bool isPrimarySource = true;
    bool isPresented = true;
};

// Two identities name the same device when every field after the size matches; a
// null side never matches.
bool GpuDeviceIdentityEqual(const OrvexGpuDeviceIdentity* left, const OrvexGpuDeviceIdentity* right) noexcept;

bool LayoutRenderContextEqual(const SourceProviderLayoutRenderContext& left,
                              const SourceProviderLayoutRenderContext& right) noexcept;

// True when nothing differs: flags, primary context and every further context in order.
bool SourceProviderRenderContextEqual(const SourceProviderRuntimeRenderContext& left,
                                      const SourceProviderRuntimeRenderContext& right) noexcept;

} // namespace Orvex::Native::Runtime::Providers
