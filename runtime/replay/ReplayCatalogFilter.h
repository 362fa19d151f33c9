#pragma once

// Reduced copies of a catalog: the operator's search by tags and text, and the
// removal of events whose recorded segment files were pruned from disk.

#include "runtime/replay/ReplayCatalog.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

struct ReplayCatalogFilterRequest
{
    std::filesystem::path session_directory;
    std::wstring search_text;
    std::vector<std::wstring> tags;
    bool include_disabled = false;
};

struct ReplayCatalogFilterResult
{
    ReplayResult result;
    ReplayCatalogSnapshot catalog;
};

// Keeps the events and playlist items that carry every requested tag and, with a
// search text, whose clip (or item) tags contain it.
ReplayCatalogFilterResult FilterReplayCatalog(ReplayCatalogSnapshot catalog, ReplayCatalogFilterRequest request);

// Drops every event with a clip that plays one of `removed_paths`, and the playlist
// items of those clips; `entity_id` is the count of removed events in decimal.
ReplayCatalogMutationResult InvalidateReplayCatalogSegments(ReplayCatalogSnapshot catalog,
                                                            const std::vector<std::filesystem::path>& removed_paths);

} // namespace Orvex::Native::Replay
