#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/Export.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"

namespace Orvex::Native::Core
{

// Checks one value against its catalog row before it is stored or applied: the kind
// (code 1 on a mismatch), then the row's bounds, allowed texts, the secret reference form
// and the special rules of a few keys (code 6). Non-finite numbers are refused with code
// 6, since the settings store cannot keep them. Only reads its arguments, never throws
// except when memory runs out, and may be called from any thread.
ORVEX_EXPORT CoreResult ValidateSettingValue(const SettingDescriptor& descriptor, const SettingValue& value);

// Checks a value read back from the settings store as ValidateSettingValue does, except
// that a preview area or guide colour text that is not a colour passes (older files may
// hold one; the render state draws it in its default).
ORVEX_EXPORT CoreResult ValidateStoredSettingValue(const SettingDescriptor& descriptor, const SettingValue& value);

} // namespace Orvex::Native::Core
