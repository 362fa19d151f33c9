#pragma once

#include "orvex/runtime/gpu_records.h"
#include "orvex/runtime/media_records.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DirectRenderSettings.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProviderResult.h"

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

namespace Orvex::Native::Runtime
{

// The context of a source drawn into `layout`: its canvas, frame rate, presets and
// direct render settings, the branding of its collection and the renderer's GPU
// device. A missing layout, one without id, size or frame rate, or one whose collection
// is unknown gives the default context ("no layout"). Theme, preview flag, grid and
// frame fields stay at their defaults for the callers to fill.
Providers::SourceProviderRuntimeRenderContext SourceProviderRenderContextFromLayout(const Core::DomainSnapshot& domain,
                                                                                    const Core::LayoutRecord* layout,
                                                                                    OrvexGpuDeviceIdentity gpuDevice,
                                                                                    std::uint64_t gpuDeviceRevision);

// The render colour configuration a layout's video colour profile preset names.
struct ResolvedLayoutRenderColorConfig
{
    OrvexRuntimePixelFormat pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    OrvexRuntimeColorSpace colorSpace = 0;
    OrvexRuntimeColorRange colorRange = 0;
    OrvexRuntimeTransferFunction transferFunction = 0;
};

// Reads format, space and range from the preset's details. Fails with code 1 when the
// details do not pass the render colour capability check (config untouched), lack one
// of the three parts (config untouched) or hold a word that does not resolve (the words
// resolved before it are already written).
Providers::SourceProviderResult ResolveLayoutRenderColorProfile(const Core::LayoutPresetOptionRecord& preset,
                                                                ResolvedLayoutRenderColorConfig& config);

} // namespace Orvex::Native::Runtime
