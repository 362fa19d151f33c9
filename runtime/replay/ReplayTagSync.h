#pragma once

// Makes the tags of one scope of a catalog equal to a tag text: tags that are no
// longer named go, a tag named with another case is renamed and keeps its id, new
// names are created, all in the text's order.

#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayResult.h"

#include <string_view>

namespace Orvex::Native::Replay
{

// Each change is one catalog mutation; the first failure stops the sync with its
// result and leaves `catalog` as it was before the sync.
ReplayResult SyncReplayCatalogTags(ReplayCatalogSnapshot& catalog, ReplayTagScope scope, std::wstring_view text);

} // namespace Orvex::Native::Replay
