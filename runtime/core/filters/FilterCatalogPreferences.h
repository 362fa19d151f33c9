#pragma once

#include "runtime/core/persistence/PersistenceSession.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The user's stored filter list under `key` (favourites or recently used filters): the
// text of the first setting with that key, split at line feeds, in stored order. At
// most 256 entries; pieces that are empty or longer than 240 code units are skipped,
// and nothing is trimmed. No setting gives an empty list.
std::vector<std::wstring> ReadFilterCatalogPreferences(const std::vector<SettingSnapshot>& settings,
                                                       std::wstring_view key);

} // namespace Orvex::Native::Core
