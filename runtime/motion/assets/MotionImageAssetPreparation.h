#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <map>
#include <string>

// Which images a document's elements show, and writing out every package image it uses
// before the document is drawn by a renderer that opens files only.
namespace Orvex::Native::Motion::Sources
{

// What a running source contributes to an element's image reference.
struct MotionNodeImageSourceSettings
{
    bool WidgetTemplate = false;
    // Data values of the source instance by data field source name.
    std::map<std::wstring, std::wstring> DataValues;
};

// The node's first property of the key read as a number: a flag as 1 or 0, a finite
// number as itself, a text by its leading decimal number; `fallback` otherwise.
double ElementNumberProperty(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key,
                             double fallback);

// The bound data field's value (by the DataField property, then DataFieldId) when the
// binding gives one, else the trimmed ImagePath text; possibly empty. Widget templates
// take no data field values here.
std::wstring ResolveMotionNodeImageSourcePath(const MotionTemplateDocumentSnapshot& document,
                                              const MotionTemplateDocumentNodeRecord& node,
                                              const MotionNodeImageSourceSettings& settings);

// Writes out every package image the document's image fills (all frames of a sequence),
// QR logos and shape masks use and attaches the table of those files to the document.
// Fails with CorruptData and the resolver's reason; the document then keeps its table.
MotionResult PrepareMotionTemplateImageAssets(MotionTemplateDocumentSnapshot& document);

} // namespace Orvex::Native::Motion::Sources
