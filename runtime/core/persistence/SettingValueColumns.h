#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/persistence/SQLiteConnection.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{

// A typed value from its five stored columns (kind, boolean, integer, double, text):
// only the member the kind names is taken; an unknown kind gives an empty text value.
SettingValue ReadSettingValue(std::int32_t kind, std::int32_t boolean, std::int64_t int64, double real,
                              std::wstring text);

// Binds kind, boolean (0 or 1), integer, double and text from parameter `first` on,
// every member whatever the kind.
CoreResult BindSettingValue(SQLiteStatement& statement, int first, const SettingValue& value);

} // namespace Orvex::Native::Core
