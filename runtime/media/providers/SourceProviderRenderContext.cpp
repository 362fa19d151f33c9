#include "runtime/media/providers/SourceProviderRenderContext.h"

namespace Orvex::Native::Runtime::Providers
{

bool GpuDeviceIdentityEqual(const OrvexGpuDeviceIdentity* left, const OrvexGpuDeviceIdentity* right) noexcept
{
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
    if (left.isPrimarySource != right.isPrimarySource || left.isPresented != right.isPresented ||
        !LayoutRenderContextEqual(left, right) || left.layoutContexts.size() != right.layoutContexts.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < left.layoutContexts.size(); ++index)
    {
        if (!LayoutRenderContextEqual(left.layoutContexts[index], right.layoutContexts[index]))
        {
            return false;
        }
    }
    return true;
}

} // namespace Orvex::Native::Runtime::Providers
