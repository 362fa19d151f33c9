#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The folder walk of the missing-file search.
namespace Orvex::Native::Core
{

// Whether the caller asked a running search to stop (never without a progress record).
inline bool CancelRequested(const MissingSourceFileScanProgress* progress)
{
    return progress != nullptr && progress->cancel_requested.load();
}

// Lists the files below `folder` breadth first, sorted by path: regular files and ".vst3"
// bundle folders (as one file each), at most `maxDepth` folder levels down and
// `maxEntries` entries in all. Symbolic links are never followed. A walk that skips
// anything (a limit, a link, an unreadable folder) is incomplete: reported in
// `progress`, or a failure without it. `progress` also counts the visited entries.
CoreResult EnumerateFilesBreadthFirst(const std::filesystem::path& folder, std::uint32_t maxDepth,
                                      std::uint32_t maxEntries, std::vector<std::filesystem::path>& files,
                                      MissingSourceFileScanProgress* progress);

} // namespace Orvex::Native::Core
