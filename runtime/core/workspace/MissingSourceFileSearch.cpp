/*
 * Finds files that missing rows point to and lists the places where they turn up again.
 * Replacements passed in, called anchors, show how folders moved, and the same moves are tried on
 * the other rows. If a row still has no candidate, or no anchors were given, the chosen folder is
 * walked once and its files are looked up by lowered name. Both ways end in the same final loop,
 * which checks each candidate and turns it into a match, so one row can yield several matches.
 */
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/core/workspace/MissingFileWalk.h"
#include "runtime/core/workspace/rules/MissingFileRules.h"

#include <algorithm>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

namespace fs = std::filesystem;

// More than 64 anchors fail the call before the disk is touched. The depth and entry limits go to
// the folder walk. A search that passes a match limit fails as a whole instead of returning a
// shortened list.
constexpr std::size_t kMaxAnchors = 64;
constexpr std::uint32_t kMaxWalkDepth = 8;
constexpr std::uint32_t kMaxWalkEntries = 100'000;
constexpr std::size_t kMaxMatches = 100'000;
constexpr std::uint64_t kMaxMatchBytes = 8'388'608;
// The size estimate of one match beside its texts.
constexpr std::uint64_t kMatchOverheadBytes = 120;

// File names compare with A-Z lowered, as ToLowerInvariant does, on the path's own bytes.
std::string LoweredName(const fs::path& path)
{
    // Only the last path element counts, so "/a/Clip.MOV" gives "clip.mov". Accented letters keep
    // their case.
    std::string name = path.filename().native();
    Text::LowerAsciiInPlace(name);
    return name;
}

// A regular file; for a plug-in row also a ".vst3" bundle folder. Links are followed; an
// error refuses the candidate.
bool IsAcceptableCandidate(const fs::path& candidate, const MissingSourceFileRecord& row)
{
    std::error_code error;
    const fs::file_status status = fs::status(candidate, error);
    if (error)
    {
        return false;
    }
    return fs::is_regular_file(status) ||
           (row.path_key == kPluginPathParameter && fs::is_directory(status) && HasVst3Extension(candidate));
}

template <typename Left, typename Right> bool SameRowKey(const Left& left, const Right& right)
{
    // All four parts must agree; rows that share a source can differ only in the item, path key or
    // filter node.
    return left.source_id == right.source_id && left.content_item_id == right.content_item_id &&
           left.path_key == right.path_key && left.filter_node_id == right.filter_node_id;
}

// The folder a path lies in, lexically normal and without a trailing separator.
fs::path NormalFolder(const fs::path& path)
{
    // Normalizing can leave a trailing separator: "/a/b/../x.mov" has the folder "/a/b/..", which
    // becomes "/a/" and is then cut to "/a". Otherwise RecordRelocations would see an empty last
    // name. The root "/" has no relative part and is kept.
    fs::path folder = path.parent_path().lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path())
    {
        folder = folder.parent_path();
    }
    return folder;
}

using Relocation = std::pair<fs::path, fs::path>;

// Where the chosen replacement says the row's folder went: the folders themselves, and
// the folders above the common tail of their names ("/a/Show/media" to "/b/Show/media"
// also gives "/a" to "/b").
void RecordRelocations(const MissingSourceFileRecord& row, const fs::path& replacement,
                       std::vector<Relocation>& relocations)
{
    fs::path from = NormalFolder(row.path);
    fs::path to = NormalFolder(replacement);
    if (from.empty() || to.empty())
    {
        return;
    }
    relocations.emplace_back(from, to);
    // Stops at the first differing name or at a root. If only the file name changed, the folders
    // are equal and the loop climbs to the root, giving a pair such as "/" to "/".
    while (from.has_relative_path() && to.has_relative_path() && LoweredName(from) == LoweredName(to))
    {
        from = from.parent_path();
        to = to.parent_path();
    }
    // A relative path can run out of elements, so an empty side is refused. If the last folder
    // names already differed, nothing was stripped and the pair would repeat the one just added.
    if (!from.empty() && !to.empty() && relocations.back() != Relocation(from, to))
    {
        relocations.emplace_back(std::move(from), std::move(to));
    }
}

// The row's path below the relocation's old folder, moved to its new folder; empty when
// the path does not lie below the old folder.
fs::path Relocated(const fs::path& path, const Relocation& relocation)
{
    // With "/a/Show" moved to "/b/Show", "/a/Show/media/x.mov" leaves "media/x.mov" and gives
    // "/b/Show/media/x.mov". "/a/Showreel/x.mov" leaves "../Showreel/x.mov", and the ".." shows
    // that it lies outside.
    const fs::path relative = path.lexically_normal().lexically_relative(relocation.first);
    if (relative.empty() || relative.has_root_path() ||
        std::any_of(relative.begin(), relative.end(), [](const fs::path& element) { return element == ".."; }))
    {
        return {};
    }
    return (relocation.second / relative).lexically_normal();
}

// Two relocations can lead to the same file, so the list is searched before adding; otherwise that
// file would be matched twice for the row.
void AddCandidate(const fs::path& candidate, const MissingSourceFileRecord& row, std::vector<fs::path>& candidates)
{
    if (candidate.empty() || !IsAcceptableCandidate(candidate, row))
    {
        return;
    }
    const bool listed = std::any_of(candidates.begin(), candidates.end(), [&](const fs::path& other)
                                    { return Paths::SameFileIdentity(other, candidate); });
    if (!listed)
    {
        candidates.push_back(candidate);
    }
}

// With 40 id and key characters and a 60-byte path the estimate is 120 + 160 + 60 = 340, so 24,672
// such matches fit in the byte limit and the next one fails the search.
std::uint64_t MatchSizeEstimate(const MissingSourceFileRecord& row, const fs::path& candidate)
{
    const std::uint64_t characters =
        row.source_id.size() + row.content_item_id.size() + row.path_key.size() + row.filter_node_id.size();
    return kMatchOverheadBytes + 4 * characters + candidate.native().size();
}

} // namespace

// The matches describe the state at the time of the snapshot; edits made during the walk are not
// seen.
CoreResult WorkspaceSession::MatchMissingSourceFilesInActiveCollectionDirectory(
    const std::filesystem::path& folder, std::vector<MissingSourceFileMatchRecord>& matches,
    MissingSourceFileScanProgress* progress) const
{
    // The walk may take long, so it runs on a copy outside the mutex.
    return MatchMissingSourceFiles(Snapshot(), folder, matches, progress);
}

CoreResult WorkspaceSession::MatchMissingSourceFiles(const DomainSnapshot& snapshot,
                                                     const std::filesystem::path& folder,
                                                     std::vector<MissingSourceFileMatchRecord>& matches,
                                                     MissingSourceFileScanProgress* progress)
{
    std::vector<MissingSourceFileRecord> missing;
    if (CoreResult result = FindMissingSourceFiles(snapshot, missing); result.Failed())
    {
        matches.clear();
        return result;
    }
    return MatchMissingSourceFileEntries(missing, folder, matches, progress, {});
}

// Works in three stages: learn folder moves from the anchors, build a candidate list per row, then
// test the candidates and write the matches. A row with relocated candidates keeps to them and
// takes nothing from the walk.
CoreResult WorkspaceSession::MatchMissingSourceFileEntries(
    const std::vector<MissingSourceFileRecord>& missing, const std::filesystem::path& folder,
    std::vector<MissingSourceFileMatchRecord>& matches, MissingSourceFileScanProgress* progress,
    const std::vector<MissingSourceFileReplacementRecord>& anchors)
{
    matches.clear();
    if (anchors.size() > kMaxAnchors)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"missingFiles.anchorLimit");
    }
    std::error_code folderError;
    const fs::file_status folderStatus =
        folder.empty() ? fs::file_status() : fs::status(folder, folderError);
    if (folder.empty() || folderError || !fs::is_directory(folderStatus))
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.11174388a52fa4b3");
    }
    // Comes after the folder check, so a bad folder is reported even when there is nothing to look
    // for.
    if (missing.empty())
    {
        return CoreOk();
    }

    std::vector<Relocation> relocations;
    for (const MissingSourceFileReplacementRecord& anchor : anchors)
    {
        if (CancelRequested(progress))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"missingFiles.anchorCancelled");
        }
        const auto row = std::find_if(missing.begin(), missing.end(),
                                      [&](const MissingSourceFileRecord& candidate)
                                      { return SameRowKey(candidate, anchor); });
        // An anchor that fits no row or names an unacceptable file is skipped without failing the
        // call. It still counts as given, so rows then try the chosen folder directly.
        if (row == missing.end() || row->path.empty() || anchor.replacement_path.empty() ||
            !IsAcceptableCandidate(anchor.replacement_path, *row))
        {
            continue;
        }
        RecordRelocations(*row, anchor.replacement_path, relocations);
    }
    // std::unique drops only neighbouring repeats, so equal pairs from several anchors must first
    // be sorted together.
    std::sort(relocations.begin(), relocations.end());
    relocations.erase(std::unique(relocations.begin(), relocations.end()), relocations.end());

    // One candidate list per row, from the relocations (or the chosen folder itself).
    std::vector<std::vector<fs::path>> relocated(missing.size());
    bool walkNeeded = anchors.empty();
    for (std::size_t index = 0; index < missing.size(); ++index)
    {
        const MissingSourceFileRecord& row = missing[index];
        if (row.path.empty())
        {
            continue;
        }
        if (CancelRequested(progress))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"missingFiles.relocationCancelled");
        }
        std::vector<fs::path>& candidates = relocated[index];
        for (const Relocation& relocation : relocations)
        {
            AddCandidate(Relocated(row.path, relocation), row, candidates);
        }
        // With the folder "/new", a row for "/a/x/clip.mov" tries "/new/clip.mov" before it asks
        // for a walk.
        if (!anchors.empty() && candidates.empty())
        {
            AddCandidate(folder / row.path.filename(), row, candidates);
        }
        // One row without a candidate is enough to need the walk; rows without a path were skipped
        // above and do not cause it.
        walkNeeded = walkNeeded || candidates.empty();
    }

    std::unordered_map<std::string, std::vector<fs::path>> filesByName;
    if (walkNeeded)
    {
        std::vector<fs::path> files;
        if (CoreResult result = EnumerateFilesBreadthFirst(folder, kMaxWalkDepth, kMaxWalkEntries, files, progress);
            result.Failed())
        {
            return result;
        }
        for (fs::path& file : files)
        {
            // The key is worked out before push_back moves the path. One name can collect files
            // from several folders.
            filesByName[LoweredName(file)].push_back(std::move(file));
        }
    }

    std::uint64_t estimate = 0;
    for (std::size_t index = 0; index < missing.size(); ++index)
    {
        const MissingSourceFileRecord& row = missing[index];
        if (row.path.empty())
        {
            continue;
        }
        if (CancelRequested(progress))
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.2183452a6963");
        }
        const std::vector<fs::path>* candidates = &relocated[index];
        if (candidates->empty())
        {
            const auto named = filesByName.find(LoweredName(row.path));
            if (named == filesByName.end())
            {
                continue;
            }
            candidates = &named->second;
        }
        const fs::path fileName = row.path.filename();
        for (const fs::path& candidate : *candidates)
        {
            // The exact name must reach the same file: a differently cased name matches
            // only where the volume ignores case.
            if (!Paths::SameFileIdentity(candidate, candidate.parent_path() / fileName) ||
                !IsAcceptableCandidate(candidate, row))
            {
                continue;
            }
            estimate += MatchSizeEstimate(row, candidate);
            if (matches.size() >= kMaxMatches || estimate > kMaxMatchBytes)
            {
                matches.clear();
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.ebaa6bb7a8934ab7");
            }
            matches.push_back({row.source_id, row.content_item_id, row.path_key, candidate, row.filter_node_id});
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
