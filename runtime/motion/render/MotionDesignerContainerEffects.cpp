#include "runtime/motion/render/MotionDesignerContainerEffects.h"

#include "runtime/motion/render/MotionDesignerElementEffects.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

double RoundedCrop(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key)
{
    const double rounded = std::round(EffectNumberOr(effect, key, 0.0));
    return std::isnan(rounded) ? 0.0 : std::clamp(rounded, 0.0, 8192.0);
}

} // namespace

std::optional<MotionDesignerRenderElement>
BuildMotionDesignerContainerEffectElement(const MotionTemplateDocumentNodeRecord& node,
                                          const MotionNodeRuntimeTransform& t, double opacity,
                                          const MotionEffectList& effects)
{
    MotionDesignerRenderElement e;
    e.Id = node.Id + L"::container-effects";
    e.ElementKind = L"ContainerEffects";
    e.Kind = MotionDesignerRenderElementKindEmpty;
    e.Visible = true;
    e.Locked = node.Locked;
    e.Selected = false;
    e.X = t.x;
    e.Y = t.y;
    e.Width = std::max(t.width, 1.0);
    e.Height = std::max(t.height, 1.0);
    e.RotationDegrees = t.rotationDegrees;
    e.Opacity = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    e.FillColor = {};
    e.StrokeColor = {};
    for (const MotionTemplateDocumentEffectRecord* effect : effects)
    {
        if (effect == nullptr || !effect->Enabled)
        {
            continue;
        }
        const RenderFoldedText kind(effect->Kind);
        if (kind == L"shadow"sv)
        {
            e.Shadows.push_back(MotionDesignerShadowOfEffect(*effect));
        }
        else if (kind == L"glow"sv)
        {
            e.Glows.push_back(MotionDesignerGlowOfEffect(*effect));
        }
        else if (kind == L"bounding"sv)
        {
            e.Boundings.push_back(MotionDesignerBoundingOfEffect(*effect, 0.0));
        }
    }
    if (e.Shadows.empty() && e.Glows.empty() && e.Boundings.empty())
    {
        return std::nullopt;
    }
    return e;
}

void ApplyMotionDesignerContainerEffectsToContext(const MotionNodeRuntimeTransform& t, const MotionEffectList& effects,
                                                  MotionDesignerInheritedRenderContext& context)
{
    using FK = MotionTemplateEffectPropertyKey;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    bool cropped = false;
    for (const MotionTemplateDocumentEffectRecord* effect : effects)
    {
        if (effect == nullptr || !effect->Enabled || RenderTrimLower(effect->Kind) != L"crop"sv)
        {
            continue;
        }
        left = std::clamp(left + RoundedCrop(*effect, FK::CropLeft), 0.0, 8192.0);
        top = std::clamp(top + RoundedCrop(*effect, FK::CropTop), 0.0, 8192.0);
        right = std::clamp(right + RoundedCrop(*effect, FK::CropRight), 0.0, 8192.0);
        bottom = std::clamp(bottom + RoundedCrop(*effect, FK::CropBottom), 0.0, 8192.0);
        cropped = true;
    }
    if (!cropped)
    {
        return;
    }
    const double clipLeft = t.x + left;
    const double clipTop = t.y + top;
    const double clipRight = t.x + std::max(t.width, 1.0) - right;
    const double clipBottom = t.y + std::max(t.height, 1.0) - bottom;
    if (clipRight > clipLeft && clipBottom > clipTop)
    {
        if (context.hasClip)
        {
            context.clipLeft = std::max(context.clipLeft, clipLeft);
            context.clipTop = std::max(context.clipTop, clipTop);
            context.clipRight = std::min(context.clipRight, clipRight);
            context.clipBottom = std::min(context.clipBottom, clipBottom);
        }
        else
        {
            context.clipLeft = clipLeft;
            context.clipTop = clipTop;
            context.clipRight = clipRight;
            context.clipBottom = clipBottom;
            context.hasClip = true;
        }
        return;
    }
    context.clipLeft = context.clipTop = context.clipRight = context.clipBottom = 0.0;
    context.hasClip = true;
}

} // namespace Orvex::Native::Motion::Sources
