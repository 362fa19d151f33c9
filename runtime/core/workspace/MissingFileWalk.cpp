/*
 * Walks a folder tree level by level through a queue of folders with their depths and gathers
 * files and plug-in bundles into one sorted list. A single entry budget is shared by the whole
 * walk, and cancellation is polled before each folder and each entry. Whatever is skipped sets one
 * flag, which goes to the progress record or, without one, turns the result into a failure.
 */
#include "runtime/core/workspace/MissingFileWalk.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/rules/MissingFileRules.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <utility>

namespace Orvex::Native::Core
{

namespace
{
namespace fs = std::filesystem;
} // namespace

CoreResult EnumerateFilesBreadthFirst(const fs::path& folder, std::uint32_t maxDepth, std::uint32_t maxEntries,
                                      std::vector<fs::path>& files, MissingSourceFileScanProgress* progress)
{
    files.clear();
    std::deque<std::pair<fs::path, std::uint32_t>> queue;
    queue.emplace_back(folder, 0);
    std::uint64_t visited = 0;
    bool incomplete = false;
    while (!queue.empty() && visited < maxEntries)
    {
        if (CancelRequested(progress))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.657b578c54645464");
        }
        const auto [directory, depth] = std::move(queue.front());
        queue.pop_front();
        std::error_code error;
        fs::directory_iterator entry(directory, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error))
        {
            if (CancelRequested(progress))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.af12affe268f");
            }
            // The entry beyond the budget is neither counted nor inspected; meeting it proves that
            // the listing was cut short.
            if (visited >= maxEntries)
            {
                incomplete = true;
                break;
            }
            ++visited;
            if (progress != nullptr)
            {
                progress->entries_scanned.exchange(visited);
            }
            std::error_code statusError;
            // The status is that of the link itself, so a link to a folder cannot lead the walk
            // into a loop.
            const fs::file_status status = entry->symlink_status(statusError);
            if (statusError)
            {
                incomplete = true;
                continue;
            }
            switch (status.type())
            {
            case fs::file_type::regular:
                files.push_back(entry->path());
                break;
            case fs::file_type::directory:
                // A plain folder waits in the queue only while the budget could still reach it.
                // With maxEntries 10 and visited 4 the bound is 10 - 1 - 4 = 5, so a sixth waiting
                // folder is refused. Signed arithmetic gives -1 instead of a huge number once
                // visited equals maxEntries.
                if (HasVst3Extension(entry->path()))
                {
                    files.push_back(entry->path());
                }
                else if (depth < maxDepth &&
                         static_cast<std::int64_t>(queue.size()) <
                             static_cast<std::int64_t>(maxEntries) - 1 - static_cast<std::int64_t>(visited))
                {
                    queue.emplace_back(entry->path(), depth + 1);
                }
                else
                {
                    incomplete = true;
                }
                break;
            case fs::file_type::symlink:
                incomplete = true;
                break;
            default:
                break;
            }
        }
        // A folder that cannot be opened, or fails midway, keeps the files already listed and does
        // not stop the walk.
        if (error)
        {
            incomplete = true;
        }
    }
    // Folders left here were never opened, as when the budget runs out exactly at the end of a
    // folder.
    if (!queue.empty())
    {
        incomplete = true;
    }
    if (progress != nullptr)
    {
        progress->incomplete.exchange(incomplete);
    }
    else if (incomplete)
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.9033ee1a11e7e90c");
    }
    std::sort(files.begin(), files.end());
    return CoreOk();
}

} // namespace Orvex::Native::Core
