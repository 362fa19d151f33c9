#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionNodeRuntimeTransform.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"

#include <optional>

// What a container node (a layer or group) does with its effects: it draws shadows,
// glows and bounding boxes around its rectangle, and its crops clip what its
// descendants show.
namespace Orvex::Native::Motion::Sources
{

// The clip and opacity a container passes to its subtree, by value.
struct MotionDesignerInheritedRenderContext
{
    double clipLeft = 0.0;
    double clipTop = 0.0;
    double clipRight = 0.0;
    double clipBottom = 0.0;
    bool hasClip = false;
    double opacity = 1.0;
};

// The container's "::container-effects" element with its shadows, glows and boundings;
// none when the container has none of them.
std::optional<MotionDesignerRenderElement>
BuildMotionDesignerContainerEffectElement(const MotionTemplateDocumentNodeRecord& node,
                                          const MotionNodeRuntimeTransform& transform, double opacity,
                                          const MotionEffectList& effects);

// Narrows the context's clip to the container's rectangle less its crops; an empty crop
// clips everything away.
void ApplyMotionDesignerContainerEffectsToContext(const MotionNodeRuntimeTransform& transform,
                                                  const MotionEffectList& effects,
                                                  MotionDesignerInheritedRenderContext& context);

} // namespace Orvex::Native::Motion::Sources
