/*
 * Turns catalog rows into a sorted list of saved sessions, checking each one against its files.
 * ReadEntry treats the row's session key as the session folder, reads the manifest there, compares
 * its name with the catalog and then looks at every segment until one fails. A failure is kept
 * inside that entry, so one broken session does not hide the others. ListReplaySessionEntries adds
 * the hashed id to available entries on request and sorts the result.
 */
#include "runtime/replay/ReplaySessionList.h"

#include "runtime/replay/ReplayFolders.h"

#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

constexpr wchar_t kManifestFileName[] = L"session.oxrbmanifest";

// The file's last write time in Unix milliseconds; 0 when it cannot be read.
std::int64_t ModifiedUnixMilliseconds(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error)
    {
        return 0;
    }
    // The file clock may count from another epoch, so the time is converted to the system clock
    // before the milliseconds are taken.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

bool IsNonEmptyRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    // The error form of the call reports a missing or unreadable file as false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error) || error)
    {
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

ReplaySessionListEntry ReadEntry(const Core::PersistedReplayCatalogSessionRow& row,
                                 const std::filesystem::path& recordingFolder)
{
    ReplaySessionListEntry entry;
    const std::filesystem::path folder = row.sessionKey;
    const std::filesystem::path manifestPath = folder / kManifestFileName;
    ReplayManifestReadResult read = ReadReplayBufferManifest(manifestPath);
    entry.manifest = std::move(read.manifest);
    // Both paths are set after the manifest has been moved in, as the move would otherwise
    // overwrite them.
    entry.manifest.manifestPath = manifestPath;
    entry.manifest.sessionFolder = folder;
    entry.result = std::move(read.result);
    entry.isCurrentLocation = ReplaySessionPathsReferToSameLocation(recordingFolder, folder);
    // The manifest's own time is the starting value for both ends, so a session whose manifest
    // fails to read can still be sorted by date.
    entry.earliestModifiedMs = entry.latestModifiedMs = ModifiedUnixMilliseconds(manifestPath);

    // The manifest keeps no buffer id: its session name is what the catalog stores.
    if (entry.result.Succeeded() && (row.bufferId.empty() || row.bufferId != entry.manifest.sessionName))
    {
        // A mismatch turns a good read into a failure, which also skips the segment checks below.
        entry.result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.46a39aeaf9577a7e");
    }
    if (entry.result.Succeeded())
    {
        for (const ReplayBufferSegmentSnapshot& segment : entry.manifest.segments)
        {
            // The first missing or empty file decides the entry's reason. Times gathered from
            // earlier segments are kept.
            if (!IsNonEmptyRegularFile(segment.path))
            {
                entry.result = MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure,
                                                         L"native.ApplicationSession.cd615c516d56");
                break;
            }
            const std::int64_t written = ModifiedUnixMilliseconds(segment.path);
            // Times within the first second of the epoch are ignored, including the 0 that stands
            // for an unreadable time; otherwise such a file would pull the earliest time down to
            // 0.
            if (written > 999)
            {
                // Zero here means the manifest's time was unreadable, so the first usable segment
                // time replaces it. With a manifest at 5000 and segments at 3000 and 9000 the
                // range becomes 3000 to 9000.
                if (entry.earliestModifiedMs == 0 || entry.earliestModifiedMs > written)
                {
                    entry.earliestModifiedMs = written;
                }
                entry.latestModifiedMs = std::max(entry.latestModifiedMs, written);
            }
        }
    }
    entry.available = entry.result.Succeeded();
    return entry;
}

} // namespace

std::wstring ReplaySavedSessionId(std::wstring_view collectionId, const Core::PersistedReplayCatalogSessionRow& row)
{
    if (row.sessionKey.empty() || row.bufferId.empty())
    {
        return {};
    }
    std::wstring text(collectionId);
    // The separator keeps the parts apart: without it "ab" with "c" and "a" with "bc" would hash
    // to the same id. Changing the order or separators changes every id already handed out.
    text.push_back(L'\0');
    text += row.sessionKey;
    text.push_back(L'\0');
    text += row.bufferId;
    std::string utf8;
    // Failed conversion or hashing yields an empty id and leaves the entry itself available.
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        return {};
    }
    std::vector<std::byte> digest;
    if (!Platform::Security::Sha256(std::as_bytes(std::span<const char>(utf8)), digest).succeeded)
    {
        return {};
    }
    return Core::Security::HexLower(digest);
}

std::vector<ReplaySessionListEntry>
ListReplaySessionEntries(const std::vector<Core::PersistedReplayCatalogSessionRow>& rows,
                         const std::filesystem::path& recordingFolder, std::wstring_view collectionId,
                         bool withSavedSessionIds)
{
    std::vector<ReplaySessionListEntry> entries;
    entries.reserve(rows.size());
    for (const Core::PersistedReplayCatalogSessionRow& row : rows)
    {
        ReplaySessionListEntry entry = ReadEntry(row, recordingFolder);
        if (withSavedSessionIds && entry.available)
        {
            entry.savedSessionId = ReplaySavedSessionId(collectionId, row);
        }
        entries.push_back(std::move(entry));
    }
    // Each key is compared only when the ones before it are equal, which gives the consistent
    // order the sort requires. The folder text settles equal times, so the result does not depend
    // on the row order unless the folders match too.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ReplaySessionListEntry& a, const ReplaySessionListEntry& b)
                     {
                         if (a.isCurrentLocation != b.isCurrentLocation)
                         {
                             return a.isCurrentLocation;
                         }
                         if (a.latestModifiedMs != b.latestModifiedMs)
                         {
                             return a.latestModifiedMs > b.latestModifiedMs;
                         }
                         return a.manifest.sessionFolder.native() < b.manifest.sessionFolder.native();
                     });
    return entries;
}

} // namespace Orvex::Native::Replay
