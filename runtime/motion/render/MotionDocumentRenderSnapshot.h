#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionDesignerContainerEffects.h"
#include "runtime/motion/render/MotionDocumentRenderIndex.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motion/session/MotionSession.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// A motion template document at one moment as the ordered element list the renderer
// draws: depth first, siblings by ZIndex then Id, a container's effect element before
// its descendants, a reflection before its element.
namespace Orvex::Native::Motion::Sources
{

// Children per parent id (a parent id naming no node counts as the top level, the empty
// id), each list in document order stable-sorted by ZIndex, then Id.
std::map<std::wstring, std::vector<const MotionTemplateDocumentNodeRecord*>>
BuildMotionDocumentChildrenByParent(const MotionTemplateDocumentSnapshot& document);

// The trimmed fit targets of every enabled fit-to-text effect.
std::set<std::wstring> MotionTextLayoutTargets(const MotionTemplateDocumentSnapshot& document);

// Keeps the element visible only when the context's clip is not empty and overlaps it,
// then clips it there; otherwise hides it with opacity 0.
void ApplyMotionDesignerClipToElement(MotionDesignerRenderElement& element,
                                      const MotionDesignerInheritedRenderContext& context);

// Appends the element's reflection (when it has one that shows) and then the element,
// unless it is transparent and neither a fit target, fitted to text nor selected.
void AppendMotionDesignerElementWithReflection(std::vector<MotionDesignerRenderElement>& elements,
                                               MotionDesignerRenderElement element,
                                               const MotionDesignerInheritedRenderContext& context, bool selected,
                                               bool fitTarget);

// The snapshot of the document at the context's moment. `designerSelection` adds the
// guides flag and the selection (primary first); `diagnostics` (may be null) gains the
// effect and animation counts and times.
MotionDesignerRenderSnapshot BuildMotionDocumentRenderSnapshot(const MotionTemplateDocumentSnapshot& document,
                                                               const MotionTemplateSettings& settings,
                                                               const MotionGraphicsRuntimeContext& context,
                                                               bool designerSelection,
                                                               MotionSessionRenderDiagnostics* diagnostics);

} // namespace Orvex::Native::Motion::Sources
