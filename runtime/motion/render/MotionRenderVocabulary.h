#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// The small lookups of the render snapshot builder: render kinds and font weights of
// element texts, selection, the previewed ticker, fit targets and data fields.
namespace Orvex::Native::Motion::Sources
{

// MotionDesignerRenderElementKind of an element kind text (trimmed, lower-cased).
std::int32_t DesignerRenderElementKind(std::wstring_view elementKind);
// 900 black or heavy, 800 extra...bold, 600 semi or demi, 700 bold, 500 medium,
// 300 light, else 400.
std::int32_t DesignerRenderFontWeight(std::wstring_view weight);
// The id is the primary selection or among the selected ids (exact).
bool DesignerNodeSelected(const MotionTemplateDocumentSnapshot& document, std::wstring_view nodeId);
// The previewed node while a preview runs and it is a ticker element; null otherwise.
const MotionTemplateDocumentNodeRecord* MotionPreviewTickerNode(const MotionTemplateDocumentSnapshot& document);
// The trimmed target when it names another element node of a text-like kind; else empty.
std::wstring ResolveMotionDesignerFitTargetNodeId(const MotionTemplateDocumentSnapshot& document,
                                                  const MotionTemplateDocumentNodeRecord& node,
                                                  std::wstring_view target);
// The first text, trimmed and lower-cased, contains the second, trimmed and lower-cased.
bool ContainsText(std::wstring_view text, std::wstring_view part);
// The first field whose Id equals the reference exactly or whose Key equals it trimmed
// (exactly, or both trimmed and lower-cased); null when none.
const MotionTemplateDocumentDataFieldRecord* FindDocumentField(const MotionTemplateDocumentSnapshot& document,
                                                               std::wstring_view reference);
// The value of the first pair whose name equals the name exactly; else the fallback.
std::wstring FieldValue(const MotionTemplateTextPairs& pairs, std::wstring_view name, const std::wstring& fallback);

} // namespace Orvex::Native::Motion::Sources
