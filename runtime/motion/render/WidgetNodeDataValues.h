#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/render/MotionTemplateSettings.h"

#include <optional>
#include <string>
#include <string_view>

// Which data field and data key feed a template node, and the value a widget node shows:
// the source's value, or in a widget preview its default, its own text or a sample.
namespace Orvex::Native::Motion::Sources
{

// The field named by the node's DataFieldId, else the field whose Key is the node's
// DataField property; null when none.
const MotionTemplateDocumentDataFieldRecord* WidgetNodeDataField(const MotionTemplateDocumentSnapshot& document,
                                                                 const MotionTemplateDocumentNodeRecord& node);

// The node's Name when it is an application data key and the node's kind takes a data
// field; else the field's Key; empty without a field.
std::wstring_view WidgetNodeDataKey(const MotionTemplateDocumentNodeRecord& node,
                                    const MotionTemplateDocumentDataFieldRecord* field);

// The value the node shows for the property whose own text is its fallback (Text or
// ImagePath); none when the node has no data key.
std::optional<std::wstring> WidgetNodeDataValue(const MotionTemplateDocumentSnapshot& document,
                                                const MotionTemplateDocumentNodeRecord& node,
                                                const MotionTemplateSettings& settings,
                                                MotionTemplateElementPropertyKey property);

} // namespace Orvex::Native::Motion::Sources
