#pragma once

#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <string_view>

namespace Orvex::Native::Core
{

// Whether a source setting is saved and loaded: the spotlight mark never is, and the
// hero mark of a dynamic camera grid is not either; every other setting is.
bool IsPersistentSourceSetting(std::uint32_t sourceTypeValue, std::wstring_view key) noexcept;

// Drops the settings that are not saved, keeping the order of the rest.
void RemoveNonPersistentSourceSettings(SourceDefinitionRecord& source);

} // namespace Orvex::Native::Core
