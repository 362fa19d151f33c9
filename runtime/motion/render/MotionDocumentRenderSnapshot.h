#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionDesignerContainerEffects.h"
#include "runtime/motion/render/MotionDocumentRenderIndex.h"
#include "runtime/motion/render/MotionDocumentRenderOrder.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionTemplateSettings.h"
#include "runtime/motion/session/MotionSession.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A motion template document at one moment as the ordered element list the renderer
// draws: depth first, siblings by ZIndex then Id, a container's effect element before
// its descendants, a reflection before its element.
namespace Orvex::Native::Motion::Sources
{

// The trimmed fit targets of every enabled fit-to-text effect.
std::set<std::wstring> MotionTextLayoutTargets(const MotionTemplateDocumentSnapshot& document);

// Keeps the element visible only when the context's clip is not empty and overlaps it,
// then clips it there; otherwise hides it with opacity 0.
void ApplyMotionDesignerClipToElement(MotionDesignerRenderElement& element,
                                      const MotionDesignerInheritedRenderContext& context);

// Appends the element's reflection (when it has one that shows) and then the element,
// unless it is transparent and neither a fit target, fitted to text nor selected.
void AppendMotionDesignerElementWithReflection(std::vector<MotionDesignerRenderElement>& elements,
                                               MotionDesignerRenderElement&& element,
                                               const MotionDesignerInheritedRenderContext& context, bool selected,
                                               bool fitTarget);

// A point of a template's animation as its callers (stingers, chat and QR sources, the
// preview picture) describe it.
struct MotionTemplateAnimationRenderState
{
    // 0 none, 1 transition in, 2 transition out, 3 custom event.
    std::int32_t Trigger = 0;
    // The element whose custom event plays; read with trigger 3 only.
    std::wstring EventElementId;
    double ElapsedSeconds = 0.0;
    double PhaseElapsedSeconds = 0.0;
    // 1 data change out, 2 data change in, anything else none.
    std::int32_t DataChangePhase = 0;
    double DataChangeElapsedSeconds = 0.0;
    std::uint64_t Revision = 0;
    bool AnimationsEnabled = true;
};

// The snapshot of the document at the context's moment. `designerSelection` adds the
// guides flag and the selection (primary first); `diagnostics` (may be null) gains the
// effect and animation counts and times.
MotionDesignerRenderSnapshot BuildMotionDocumentRenderSnapshot(const MotionTemplateDocumentSnapshot& document,
                                                               const MotionTemplateSettings& settings,
                                                               const MotionGraphicsRuntimeContext& context,
                                                               bool designerSelection,
                                                               MotionSessionRenderDiagnostics* diagnostics);

// The document at a point of its animation for an output size (0 the document's own,
// at most 8192): drawn on the document's canvas and scaled to the output.
MotionDesignerRenderSnapshot BuildMotionTemplateDocumentRenderSnapshot(const MotionTemplateDocumentSnapshot& document,
                                                                       std::uint32_t width, std::uint32_t height,
                                                                       const MotionTemplateAnimationRenderState& state,
                                                                       bool designerSelection);

// The designer canvas frame of the document the session edits, at its preview clock;
// every build, failed or not, is recorded in the session's diagnostics.
MotionDesignerRenderSnapshot BuildMotionDesignerRenderSnapshot(MotionSession& session);

// The longest delay plus length of the enabled animations of the storyboard (both
// trimmed and lower-cased); 0 when there is none.
double MotionTemplateStoryboardDurationSeconds(const MotionTemplateDocumentSnapshot& document,
                                               std::wstring_view storyboard);

} // namespace Orvex::Native::Motion::Sources
