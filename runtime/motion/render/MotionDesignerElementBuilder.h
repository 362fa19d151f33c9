#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionDocumentRenderIndex.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionNodeRuntimeTransform.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motion/session/MotionSession.h"

#include <optional>
#include <string>
#include <string_view>

namespace Orvex::Native::Motion::Sources
{

struct MotionDesignerElementInputs
{
    const MotionDocumentRenderIndex& index;
    const MotionTemplateSettings& settings;
    const MotionGraphicsRuntimeContext& context;
    // Effect count and time are added here; may be null.
    MotionSessionRenderDiagnostics* diagnostics = nullptr;
    // The frame is drawn on the designer canvas.
    bool designer = false;
};

// One element node as a drawable element at the transform's moment: identity, layer,
// geometry with the inherited opacity, colours, text (fixed, timers, clocks, dates,
// bound values), text style, ticker, QR code and 3D text fields, then its effects.
MotionDesignerRenderElement BuildDesignerRenderElement(const MotionDesignerElementInputs& inputs,
                                                       const MotionTemplateDocumentNodeRecord& node,
                                                       const MotionNodeRuntimeTransform& transform,
                                                       double opacityMultiplier, const MotionEffectList& effects);

// The value of a data field reference for the node: none for an empty reference, the
// empty text when no field matches, else the field's value in the source's values (the
// applied values when the node ignores data events and they are present) or its default.
std::optional<std::wstring> MotionRenderDataFieldValue(const MotionTemplateDocumentSnapshot& document,
                                                       const MotionTemplateSettings& settings,
                                                       const MotionTemplateDocumentNodeRecord& node,
                                                       std::wstring_view fieldReference);

// The nearest enclosing Layer's id; empty outside any layer, the dangling id when a
// parent reference names no node.
std::wstring MotionRenderLayerId(const MotionDocumentRenderIndex& index, const MotionTemplateDocumentNodeRecord& node);

} // namespace Orvex::Native::Motion::Sources
