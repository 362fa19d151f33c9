#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionNodeRuntimeTransform.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motion/session/MotionSession.h"

#include <cstdint>

namespace Orvex::Native::Motion::Sources
{

// The shape a "shape" effect chose for an element.
enum class MotionDesignerChosenShape : std::int32_t
{
    None = 0,
    Rectangle = 1,
    Square = 2,
    Circle = 3,
    Ellipse = 4,
    Triangle = 5,
    Star = 6,
    Mask = 7,
};

struct MotionDesignerEffectPassInputs
{
    const MotionTemplateDocumentSnapshot& document;
    const MotionTemplateDocumentNodeRecord& node;
    const MotionTemplateSettings& settings;
    const MotionNodeRuntimeTransform& transform;
    // The element's render kind when the pass starts.
    std::int32_t kind = 0;
    BgraColor baseFill = 0;
    BgraColor baseStroke = 0;
    // The node's enabled effects in render order.
    const MotionEffectList& effects;
    // Effect count and time are added here; may be null.
    MotionSessionRenderDiagnostics* diagnostics = nullptr;
};

// The shadow, glow and bounding of one effect with their defaults and ranges.
MotionDesignerRenderTextShadow MotionDesignerShadowOfEffect(const MotionTemplateDocumentEffectRecord& effect);
MotionDesignerRenderGlow MotionDesignerGlowOfEffect(const MotionTemplateDocumentEffectRecord& effect);
MotionDesignerRenderTextBounding MotionDesignerBoundingOfEffect(const MotionTemplateDocumentEffectRecord& effect,
                                                                double cornerRadius);

// Applies the node's effects in order to the element: fill, stroke, gradient, corner,
// image fill, crop, skew, reflection, feather, texture flip, fit to text, shadow, glow,
// bounding and mask; resolves crops, writes the fill and stroke colours and returns the
// shape a shape effect chose (the builder applies it).
MotionDesignerChosenShape ApplyDesignerRenderElementEffects(const MotionDesignerEffectPassInputs& inputs,
                                                            MotionDesignerRenderElement& element);

} // namespace Orvex::Native::Motion::Sources
