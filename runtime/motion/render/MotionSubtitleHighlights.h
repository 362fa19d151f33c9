#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionGraphicsRuntimeContext.h"
#include "runtime/motion/render/MotionNodeRuntimeTransform.h"
#include "runtime/motion/render/MotionRenderPropertyReaders.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

#include <cstdint>
#include <string_view>
#include <vector>

// A subtitle template marks the spoken word, phrase, line or characters of its base text
// with an overlay built from the effects of its invisible "Highlight" holder.
namespace Orvex::Native::Motion::Sources
{

// Code units of the wide text.
struct SubtitleHighlightWordRange
{
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
};

bool MotionRenderDocumentIsSubtitleTemplate(const MotionTemplateDocumentSnapshot& document);
bool MotionRenderNodeIsSubtitleBase(const MotionTemplateDocumentSnapshot& document,
                                    const MotionTemplateDocumentNodeRecord& node);

// The subtitle template's highlight holder: an empty element named "Highlight". The
// walk never draws it.
bool MotionRenderNodeIsSubtitleHighlightHolder(const MotionTemplateDocumentSnapshot& document,
                                               const MotionTemplateDocumentNodeRecord& node);

// The runs of characters that are not POSIX white space.
std::vector<SubtitleHighlightWordRange> ParseSubtitleWords(std::wstring_view text);

// The holder's stored index (rounded, at least 0, held to 32 bits) modulo the word
// count; else, while a designer preview plays, one word every 0.42 s; else 0.
std::uint32_t SubtitleActiveWordIndex(const MotionTemplateDocumentNodeRecord& holder,
                                      const MotionTemplateDocumentSnapshot& document,
                                      const MotionGraphicsRuntimeContext& context, std::uint64_t wordCount);

// The overlay of the holder's fill, strokes, shadows and boundings over the range, their
// alpha scaled by the holder's runtime opacity.
MotionDesignerRenderTextRangeOverlay BuildSubtitleHighlightOverlay(const MotionTemplateDocumentNodeRecord& holder,
                                                                   const MotionEffectList& effects,
                                                                   SubtitleHighlightWordRange range,
                                                                   const MotionNodeRuntimeTransform& transform);

// Attaches the highlight of the active range to the subtitle base's text element.
void AttachSubtitleHighlightOverlays(const MotionTemplateDocumentSnapshot& document,
                                     const MotionTemplateSettings& settings,
                                     const MotionGraphicsRuntimeContext& context,
                                     std::vector<MotionDesignerRenderElement>& elements);

} // namespace Orvex::Native::Motion::Sources
