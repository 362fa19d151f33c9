/*
 * Works out how large a source's filtered texture must be and which window of the source it shows.
 * One plan is handed through fixed stages: dynamic motion, virtual set enlargement, crop and pad,
 * scale aspect, scroll and finally outline padding. Each sizing stage starts from the output size
 * the one before it left, so swapping stages changes the result. A separate pair of checks decides
 * whether a source with a single simple filter can be drawn without this pass.
 */
#include "SourceFilterGeometry.h"

#include "DynamicMotionFilter.h"
#include "ScaleAndScrollEffects.h"
#include "SceneItemFilterPlan.h"
#include "VisualFilterChain.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

constexpr double kVirtualSetMaximumSide = 4096.0;
constexpr double kMaximumOutlinePadding = 4000.0;

// Entries chain: each one cuts or pads the window and size left by the one before. With a picture
// 100 wide, Left 10 and Right 20 give a width of 70 and a window of 0.1 to 0.8; a second crop with
// Left 7 then moves the left edge to 0.1 + 0.7 * 7 / 70 = 0.17.
void ApplyCropPadEffects(const std::vector<SourceCropPadEffect>& effects, SourceFilterGeometryPlan& plan) noexcept
{
    for (const SourceCropPadEffect& entry : effects)
    {
        const double width = std::max(plan.OutputWidth, 1.0);
        const double height = std::max(plan.OutputHeight, 1.0);
        const double windowX = plan.SourceUvMaxX - plan.SourceUvMinX;
        const double windowY = plan.SourceUvMaxY - plan.SourceUvMinY;
        const double x = entry.Left;
        const double y = entry.Top;
        // A region reaching past the picture pads it.
        const double w = entry.Crop ? std::max(width - entry.Left - entry.Right, 1.0) : std::max(entry.Width, 1.0);
        const double h = entry.Crop ? std::max(height - entry.Top - entry.Bottom, 1.0) : std::max(entry.Height, 1.0);
        // The old corner is kept because both new edges are measured from it, and SourceUvMinX and
        // SourceUvMinY are overwritten before the far edges are computed.
        const double minX = plan.SourceUvMinX;
        const double minY = plan.SourceUvMinY;
        plan.SourceUvMinX = minX + windowX * (x / width);
        plan.SourceUvMinY = minY + windowY * (y / height);
        plan.SourceUvMaxX = minX + windowX * ((x + w) / width);
        plan.SourceUvMaxY = minY + windowY * ((y + h) / height);
        plan.OutputWidth = w;
        plan.OutputHeight = h;
    }
    // Set for any entry, including one that only cuts and never leaves the source.
    if (!effects.empty())
    {
        plan.SourceUvBorderZero = true;
    }
}

// Padding per side in output pixels, before limits. A mode above 1.5 takes the given amount; above
// 0.5 it is derived, with border before glow before shadow. A shadow offset of (3, 4) with blur
// radius 2 needs 5 + 7 = 12. At the remaining positions only a border that respects the source
// border gets 1 pixel.
double OutlinePadding(const SourceFilterEffect& effect) noexcept
{
    const double position = effect.OutlinePosition;
    if (position < 1.5 || (position > 2.5 && position < 3.5 && effect.BorderEnabled))
    {
        if (effect.OutlinePaddingMode > 1.5)
        {
            return effect.OutlinePaddingAmount;
        }
        if (effect.OutlinePaddingMode > 0.5)
        {
            if (effect.BorderEnabled)
            {
                return effect.BorderThickness + effect.StrokeOffset;
            }
            if (effect.GlowRadius > 0.0)
            {
                return 3.5 * effect.GlowRadius;
            }
            return std::hypot(effect.ShadowOffsetX, effect.ShadowOffsetY) + 3.5 * effect.ShadowBlurRadius;
        }
        return 0.0;
    }
    return effect.BorderEnabled && !effect.OutlineIgnoreSourceBorder ? 1.0 : 0.0;
}

void ApplyOutlinePadding(SourceFilterGeometryPlan& plan) noexcept
{
    double pad = ClampParameter(OutlinePadding(plan.Effect), 0.0, kMaximumOutlinePadding);
    const double width = std::max(plan.OutputWidth, 1.0);
    const double height = std::max(plan.OutputHeight, 1.0);
    // No side may pass the texture limit.
    pad = std::min({pad, (kMaximumFilteredTextureSide - width) / 2.0, (kMaximumFilteredTextureSide - height) / 2.0});
    // The room left is negative once a side is past the limit, so nothing is padded then. The
    // negated test also stops a NaN.
    if (!(pad > 0.0))
    {
        return;
    }
    // The window grows by the same share as the picture, which keeps the source at its scale: 100
    // wide with pad 10 becomes 120 wide, showing -0.1 to 1.1.
    const double windowX = plan.SourceUvMaxX - plan.SourceUvMinX;
    const double windowY = plan.SourceUvMaxY - plan.SourceUvMinY;
    plan.SourceUvMinX -= pad * windowX / width;
    plan.SourceUvMaxX += pad * windowX / width;
    plan.SourceUvMinY -= pad * windowY / height;
    plan.SourceUvMaxY += pad * windowY / height;
    plan.OutputWidth = width + 2.0 * pad;
    plan.OutputHeight = height + 2.0 * pad;
    plan.SourceUvBorderZero = true;
}

bool IsPointwiseFilter(std::wstring_view filterId) noexcept
{
    return filterId == L"orvex_color_correction" || filterId == L"orvex_opacity" ||
           filterId == kDynamicMotionFilterKind;
}

} // namespace

SourceFilterGeometryPlan BuildSourceFilterGeometryPlan(const SceneRenderSource* source, double sourceWidth,
                                                       double sourceHeight, double targetWidth, double targetHeight,
                                                       double timeSeconds, const DynamicMotionFrame& frame)
{
    SourceFilterGeometryPlan plan;
    if (source == nullptr)
    {
        return plan;
    }
    plan.Effect = BuildSourceFilterEffect(source);
    // A reference into the plan, so the motion and time values set below are part of the returned
    // record.
    SourceFilterEffect& effect = plan.Effect;

    if (frame.Valid)
    {
        if (const SceneRenderFilterNode* motion = FirstDynamicMotionNode(*source))
        {
            // Resolved against the source's own size, before the stages below change the output
            // size.
            const std::optional<DynamicMotionMatrix> transform = ResolveDynamicMotionTransform(
                *motion, frame, std::max(sourceWidth, 1.0), std::max(sourceHeight, 1.0));
            effect.DynamicMotionTransformActive = transform.has_value();
            if (transform)
            {
                effect.DynamicMotionTransform = *transform;
            }
        }
    }
    if (effect.PixelateAnimate)
    {
        effect.PixelateTime += std::max(timeSeconds, 0.0) * effect.PixelateAnimationSpeed;
    }

    plan.OutputWidth = std::max(sourceWidth, 1.0);
    plan.OutputHeight = std::max(sourceHeight, 1.0);
    if (effect.VirtualSetEnabled)
    {
        // Enlarged to the composition size, never shrunk, at most 4096 on the larger side.
        const double k = std::max(
            1.0, std::min(std::max(targetWidth / plan.OutputWidth, targetHeight / plan.OutputHeight),
                          kVirtualSetMaximumSide / std::max(plan.OutputWidth, plan.OutputHeight)));
        // Only the size grows; the window stays, so the picture is stretched and not padded. A
        // 1000 x 500 source for a 3000 x 1000 target gets k = 3, below the cap of 4.096. A side
        // already past 4096 pushes the cap under 1, and k stays 1.
        plan.OutputWidth *= k;
        plan.OutputHeight *= k;
    }
    ApplyCropPadEffects(effect.CropPadEffects, plan);
    ApplyScaleAspectEffects(effect.ScaleAspectEffects, std::max(targetWidth, 1.0), std::max(targetHeight, 1.0),
                            plan.OutputWidth, plan.OutputHeight, plan.ScaleSamplingMode, plan.ScaleUndistortEnabled,
                            plan.ScaleUndistortFactor);
    AppliedScrollEffect scroll;
    ApplyScrollEffects(effect.ScrollEffects, timeSeconds, plan.OutputWidth, plan.OutputHeight, scroll);
    plan.ScrollEnabled = scroll.Active;
    plan.ScrollOffsetX = scroll.OffsetX;
    plan.ScrollOffsetY = scroll.OffsetY;
    plan.ScrollMultiplierX = scroll.ScaleX;
    plan.ScrollMultiplierY = scroll.ScaleY;
    plan.ScrollLoop = scroll.Loop;
    // Runs last so that the padding counts in final output pixels and is not rescaled by the scale
    // filters.
    ApplyOutlinePadding(plan);
    return plan;
}

// Disabled nodes and render delays are skipped; exactly one other node must remain. A source with
// no such node also gives false, so the result cannot be read as "has no filters".
bool CanDrawPointwiseSourceDirectly(const SceneRenderSource* source) noexcept
{
    if (source == nullptr)
    {
        return false;
    }
    switch (static_cast<Core::SourceType>(source->sourceType))
    {
    case Core::SourceType::Group:
    case Core::SourceType::LiveChatSource:
    case Core::SourceType::VirtualSet:
    case Core::SourceType::Multilayer:
        return false;
    default:
        break;
    }
    const SceneRenderFilterNode* only = nullptr;
    for (const SceneRenderFilterNode& node : source->filters)
    {
        if (!node.enabled || IsRenderDelayFilter(node.nodeKind))
        {
            continue;
        }
        if (only != nullptr)
        {
            return false;
        }
        only = &node;
    }
    return only != nullptr && IsPointwiseFilter(only->nodeKind) && !only->isProviderVisualEffect;
}

bool CanDrawPointwiseSourceDirectly(const SceneRenderSource* source, const SceneRenderItem& item) noexcept
{
    if (item.blendingMode != 0 || item.visibilityTransition.active || !CanDrawPointwiseSourceDirectly(source) ||
        UsesCurrentFilterEdges(source, item))
    {
        return false;
    }
    // An empty filter list passes; an enabled item transform is the one kind of active item filter
    // allowed.
    return std::all_of(item.filters.begin(), item.filters.end(), [](const SceneRenderFilterNode& node) {
        return !node.enabled || node.nodeKind == kItemTransformFilterKind;
    });
}

} // namespace Orvex::Native::Graphics::FilterComposition
