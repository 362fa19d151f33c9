/*
 * Flattens a layout and the branding of its collection into the context a provider draws with, and
 * tells whether two such contexts differ. The context holds its own copies of the record texts, so
 * it does not depend on the domain snapshot staying alive. Comparison is built from the inside
 * out: a device identity, then one layout context, then the primary context with its further ones.
 * Separately, the words of a colour profile preset are resolved into render values, and bad input
 * comes back as a failed result. No function here keeps state between calls.
 */
#include "runtime/media/providers/SourceProviderRenderContext.h"

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/media/providers/DesignerPresetText.h"

namespace Orvex::Native::Runtime::Providers
{

bool GpuDeviceIdentityEqual(const OrvexGpuDeviceIdentity* left, const OrvexGpuDeviceIdentity* right) noexcept
{
    // Two null pointers are unequal too, so a missing identity differs even from another missing
    // one.
    if (left == nullptr || right == nullptr)
    {
        return false;
    }
    return left->backend == right->backend && left->reservedIdentity == right->reservedIdentity &&
           left->registryId == right->registryId && left->reservedIdentity2 == right->reservedIdentity2;
}

bool LayoutRenderContextEqual(const SourceProviderLayoutRenderContext& left,
                              const SourceProviderLayoutRenderContext& right) noexcept
{
    // A field added to the struct must be added here as well, or a change in it goes unnoticed.
    // Frame rates compare as written: 60/1 and 120/2 count as different. A new device revision is
    // a difference even when the device itself is the same.
    return left.hasLayout == right.hasLayout && left.layoutId == right.layoutId && left.sceneId == right.sceneId &&
           left.sceneItemId == right.sceneItemId && left.isPreview == right.isPreview &&
           left.appearanceTheme == right.appearanceTheme && left.brandFont == right.brandFont &&
           left.brandColors == right.brandColors && left.canvasWidth == right.canvasWidth &&
           left.canvasHeight == right.canvasHeight && left.frameRateNumerator == right.frameRateNumerator &&
           left.frameRateDenominator == right.frameRateDenominator &&
           GpuDeviceIdentityEqual(&left.gpuDevice, &right.gpuDevice) &&
           left.gpuDeviceRevision == right.gpuDeviceRevision && left.videoPresetId == right.videoPresetId &&
           left.audioPresetId == right.audioPresetId && left.codecProfileId == right.codecProfileId &&
           left.videoColorProfileId == right.videoColorProfileId && left.resizePolicyId == right.resizePolicyId &&
           left.gridFirstSlot == right.gridFirstSlot && left.gridSlotCount == right.gridSlotCount &&
           left.frameId == right.frameId && left.spotlightRouteFirstText == right.spotlightRouteFirstText &&
           left.spotlightRouteSecondText == right.spotlightRouteSecondText &&
           left.spotlightRouteKindFlag == right.spotlightRouteKindFlag &&
           left.directRenderSettings == right.directRenderSettings;
}

bool SourceProviderRenderContextEqual(const SourceProviderRuntimeRenderContext& left,
                                      const SourceProviderRuntimeRenderContext& right) noexcept
{
    // Both runtime contexts are passed as their base type here, which compares the primary layout
    // fields. The sizes have to match before the loop, because it indexes the right list with the
    // left list's bound.
    if (left.isPrimarySource != right.isPrimarySource || left.isPresented != right.isPresented ||
        !LayoutRenderContextEqual(left, right) || left.layoutContexts.size() != right.layoutContexts.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < left.layoutContexts.size(); ++index)
    {
        // Position matters: the lists {A, B} and {B, A} already differ at index 0, although they
        // hold the same contexts.
        if (!LayoutRenderContextEqual(left.layoutContexts[index], right.layoutContexts[index]))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Runtime::Providers

namespace Orvex::Native::Runtime
{

Providers::SourceProviderRuntimeRenderContext SourceProviderRenderContextFromLayout(const Core::DomainSnapshot& domain,
                                                                                    const Core::LayoutRecord* layout,
                                                                                    OrvexGpuDeviceIdentity gpuDevice,
                                                                                    std::uint64_t gpuDeviceRevision)
{
    Providers::SourceProviderRuntimeRenderContext context;
    // Null is tested first because the later tests read through the pointer. A 1920 by 1080 layout
    // with rate 60/0 is turned away here, so a context with hasLayout set does not come from a
    // zero denominator.
    if (layout == nullptr || layout->id.empty() || layout->width == 0 || layout->height == 0 ||
        layout->frame_rate_num == 0 || layout->frame_rate_den == 0)
    {
        return context;
    }
    const Core::CollectionRecord* collection = nullptr;
    // The first collection with a matching id wins. The pointer refers into the domain's own list
    // and is used only during this call.
    for (const Core::CollectionRecord& candidate : domain.collections)
    {
        if (candidate.id == layout->collection_id)
        {
            collection = &candidate;
            break;
        }
    }
    // Nothing has been written to the context yet, so the caller gets pure defaults and no
    // half-filled layout.
    if (collection == nullptr)
    {
        return context;
    }
    context.brandFont = collection->brand_font;
    context.brandColors = {collection->brand_primary_color, collection->brand_secondary_color,
                           collection->brand_primary_text_color, collection->brand_secondary_text_color};
    context.hasLayout = true;
    context.layoutId = layout->id;
    context.canvasWidth = layout->width;
    context.canvasHeight = layout->height;
    context.frameRateNumerator = static_cast<std::uint32_t>(layout->frame_rate_num);
    context.frameRateDenominator = static_cast<std::uint32_t>(layout->frame_rate_den);
    context.videoPresetId = layout->video_preset_id;
    context.audioPresetId = layout->audio_preset_id;
    context.codecProfileId = layout->codec_profile_id;
    context.videoColorProfileId = layout->video_color_profile_id;
    context.resizePolicyId = layout->resize_policy_id;
    // Views the layout record as its direct render settings and copies that part whole, so the
    // settings need no field list here.
    context.directRenderSettings = static_cast<const Core::DirectRenderSettings&>(*layout);
    context.gpuDevice = gpuDevice;
    context.gpuDeviceRevision = gpuDeviceRevision;
    return context;
}

Providers::SourceProviderResult ResolveLayoutRenderColorProfile(const Core::LayoutPresetOptionRecord& preset,
                                                                ResolvedLayoutRenderColorConfig& config)
{
    if (const Core::CoreResult capabilities = Core::ValidateRenderColorCapabilities(preset.details);
        capabilities.Failed())
    {
        Providers::SourceProviderResult failure =
            Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, capabilities.message, preset.id);
        // The capability key may only accompany the capability text. If the filter replaced that
        // text, the result already carries the generic key; if it merely reworded it, the key
        // stays empty, since it would name a different sentence.
        if (failure.messageKey.empty() && failure.message == capabilities.message)
        {
            failure.messageKey = capabilities.messageKey;
        }
        return failure;
    }
    // The iterators found below point into this local, so it has to live until the last word is
    // resolved.
    const auto details = ParseDesignerPresetDetails(preset.details);
    const auto format = details.find(L"format");
    const auto space = details.find(L"space");
    const auto range = details.find(L"range");
    if (format == details.end() || space == details.end() || range == details.end())
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                      L"native.406145f2716599de", preset.id);
    }
    // Evaluation stops at the first word that does not resolve. With a good format and an unknown
    // space, the pixel format is already set and the range is not looked at.
    if (!ResolveDesignerPixelFormat(format->second, config.pixelFormat) ||
        !ResolveDesignerColorSpace(space->second, config.colorSpace) ||
        !ResolveDesignerColorRange(range->second, config.colorRange))
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                      L"native.25b999f1040bb0b3", preset.id);
    }
    // Derived from the space word together with the colour space resolved from it, so this has to
    // follow the checks above. The preset has no separate entry for it.
    config.transferFunction = ResolveDesignerTransferFunction(space->second, config.colorSpace);
    return Providers::OkProviderResult();
}

} // namespace Orvex::Native::Runtime
