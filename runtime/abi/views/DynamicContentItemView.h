#pragma once

// One dynamic content item as the host reads it, wherever a list of items is handed out.

#include "orvex/runtime/core_domain.h"

#include "runtime/core/domain/DynamicContentRecords.h"

namespace Orvex::Native::Runtime
{

// The view of `item`, its texts made in the current text owner. Stored kinds other
// than image (2) and video (3) show as text (1).
OrvexRuntimeDynamicContentItemView ToDynamicContentItemView(const Core::DynamicContentItemRecord& item);

} // namespace Orvex::Native::Runtime
