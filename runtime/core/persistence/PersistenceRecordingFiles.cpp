// The catalog of completed recording files and the set of files being written. A file
// is only ever removed while its stamp (device, inode, size, modification time) still
// equals the one it had when its recording completed.
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/text/Paths.h"

#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

namespace PlatformFiles = ::Orvex::Platform::Foundation;

// The canonical folder of the file joined with its name, so one file has one text.
std::filesystem::path RecordingKey(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path();
    // A bare name such as "take.mp4" has no parent path, and an empty path cannot be made
    // canonical. The current directory stands in for it.
    if (folder.empty())
    {
        folder = ".";
    }
    std::error_code error;
    // Resolves just the folder, because the file itself may not exist yet when recording begins
    // and canonical() fails on missing paths. A folder that does not exist therefore gives no key,
    // and a link in the last component is kept as it is.
    const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    const std::filesystem::path name = path.filename();
    // An empty path means "no key" to all callers. A path ending in a separator has no file name
    // and ends up here too.
    if (error || name.empty())
    {
        return {};
    }
    return canonical / name;
}

bool SameStamp(const PlatformFiles::RecordingFileStamp& a, const PlatformFiles::RecordingFileStamp& b) noexcept
{
    return a.device == b.device && a.fileId == b.fileId && a.sizeBytes == b.sizeBytes &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

} // namespace

// Registers the file as being written and returns the key that EndRecordingFile needs to release
// it. An empty result means that nothing was registered.
std::filesystem::path PersistenceSession::BeginRecordingFile(const std::filesystem::path& path)
{
    std::filesystem::path key = RecordingKey(path);
    if (key.empty())
    {
        return {};
    }
    const std::lock_guard active(activeRecordingFilesLock_);
    // A second begin for the same file fails to insert and gets an empty path, while the first
    // registration stays.
    return activeRecordingFiles_.insert(key).second ? key : std::filesystem::path();
}

// Releases the file and, if it can be verified, adds it to the catalog. Nothing is reported back:
// a file that fails a step on the way simply gets no row, so RemoveOldestRecordingFile will not
// pick it.
void PersistenceSession::EndRecordingFile(const std::filesystem::path& key, std::wstring_view profileId, bool chunked,
                                          const PlatformFiles::RecordingFileStamp* stamp)
{
    const std::lock_guard active(activeRecordingFilesLock_);
    // The erase has to stay first in this condition, so that the file leaves the active set even
    // without a stamp or profile. A key that was not active gets no row either.
    if (activeRecordingFiles_.erase(key) == 0 || stamp == nullptr || profileId.empty())
    {
        return;
    }
    // The caller's stamp proves identity through device and file id; size and time may differ.
    // What gets stored is the fresh reading, which later decides whether the file is unchanged.
    // Empty files are not catalogued.
    PlatformFiles::RecordingFileStamp current;
    if (!PlatformFiles::ReadRecordingFileStamp(key, current) || current.fileId != stamp->fileId ||
        current.device != stamp->device || current.sizeBytes == 0)
    {
        return;
    }
    // Taken while the active-files lock is still held. RemoveOldestRecordingFile nests the two in
    // the same order, and reversing it in one place could deadlock.
    const std::lock_guard lock(databaseLock_);
    SQLiteStatement statement;
    if (connection_
            .Prepare("INSERT OR REPLACE INTO core_completed_recording_files(profile_id,chunked,folder,path,volume,"
                     "file_id,byte_size,modified) VALUES (?,?,?,?,?,?,?,?);",
                     statement)
            .Failed())
    {
        return;
    }
    // The unsigned stamp values are stored as signed 64-bit integers and cast back when read,
    // which restores the same bits.
    const bool bound = statement.BindText(1, profileId).Succeeded() && statement.BindInt(2, chunked ? 1 : 0).Succeeded() &&
                       statement.BindText(3, Paths::ToWideText(key.parent_path())).Succeeded() &&
                       statement.BindText(4, Paths::ToWideText(key)).Succeeded() &&
                       statement.BindInt64(5, static_cast<std::int64_t>(current.device)).Succeeded() &&
                       statement.BindInt64(6, static_cast<std::int64_t>(current.fileId)).Succeeded() &&
                       statement.BindInt64(7, static_cast<std::int64_t>(current.sizeBytes)).Succeeded() &&
                       statement.BindInt64(8, current.modifiedNanoseconds).Succeeded();
    if (bound)
    {
        (void)statement.StepDone();
    }
}

// Walks the catalogued files of one profile, mode and folder by rising id and stops after removing
// one. It returns false when no row is left or a query fails. The given path supplies the folder
// and is itself spared.
bool PersistenceSession::RemoveOldestRecordingFile(const std::filesystem::path& path, std::wstring_view profileId,
                                                   bool chunked)
{
    const std::filesystem::path key = RecordingKey(path);
    if (profileId.empty() || key.empty())
    {
        return false;
    }
    const std::filesystem::path folder = key.parent_path();
    const std::wstring folderText = Paths::ToWideText(folder);
    // Held for the entire walk, so no recording can start on a candidate between the check and its
    // removal. The database lock is taken just for the short queries.
    const std::lock_guard active(activeRecordingFilesLock_);
    // Cursor of the walk. With ids 3, 7 and 9, a kept row 3 makes the next query ask for ids above
    // 3, so rows that stay in the table cannot hold the loop up.
    std::int64_t lastId = 0;
    for (;;)
    {
        std::filesystem::path candidate;
        PlatformFiles::RecordingFileStamp stored;
        {
            const std::lock_guard lock(databaseLock_);
            SQLiteStatement statement;
            if (connection_
                    .Prepare("SELECT id,path,volume,file_id,byte_size,modified FROM core_completed_recording_files "
                             "WHERE profile_id=? AND chunked=? AND folder=? AND id>? ORDER BY id LIMIT 1;",
                             statement)
                    .Failed() ||
                statement.BindText(1, profileId).Failed() || statement.BindInt(2, chunked ? 1 : 0).Failed() ||
                statement.BindText(3, folderText).Failed() || statement.BindInt64(4, lastId).Failed())
            {
                return false;
            }
            CoreResult stepped;
            if (!statement.StepRow(stepped))
            {
                return false;
            }
            lastId = statement.ColumnInt64(0);
            try
            {
                candidate = Paths::FromWideText(statement.ColumnText(1));
            }
            catch (const std::invalid_argument&)
            {
                // A path that cannot be a file name here names no file of ours.
                candidate.clear();
            }
            stored.device = static_cast<std::uint64_t>(statement.ColumnInt64(2));
            stored.fileId = static_cast<std::uint64_t>(statement.ColumnInt64(3));
            stored.sizeBytes = static_cast<std::uint64_t>(statement.ColumnInt64(4));
            stored.modifiedNanoseconds = statement.ColumnInt64(5);
        }
        // These rows stay, as their files are in use or lie elsewhere. An empty candidate is let
        // through so that its unusable row gets deleted below.
        if (!candidate.empty() &&
            (candidate == key || candidate.parent_path() != folder || activeRecordingFiles_.contains(candidate)))
        {
            continue;
        }
        const bool removed = !candidate.empty() && PlatformFiles::RemoveMatchingRecordingFile(candidate, stored);
        if (!removed && !candidate.empty())
        {
            std::error_code error;
            // Looks at the entry itself without following a link, so a dangling link counts as
            // present.
            const std::filesystem::file_status status = std::filesystem::symlink_status(candidate, error);
            // A missing file is an answer, not a failed query.
            const bool missing = status.type() == std::filesystem::file_type::not_found;
            // A missing file goes straight on to the row deletion. For anything else the stamp
            // decides: unreadable or unchanged keeps the row, while a changed stamp drops the row
            // and leaves the file alone.
            if (!missing || (error && error != std::errc::no_such_file_or_directory))
            {
                PlatformFiles::RecordingFileStamp current;
                if (!PlatformFiles::ReadRecordingFileStamp(candidate, current) || SameStamp(current, stored))
                {
                    // Still there and unchanged, only not removable: keep its row.
                    continue;
                }
            }
        }
        {
            const std::lock_guard lock(databaseLock_);
            SQLiteStatement statement;
            if (connection_.Prepare("DELETE FROM core_completed_recording_files WHERE id=?;", statement).Succeeded() &&
                statement.BindInt64(1, lastId).Succeeded())
            {
                (void)statement.StepDone();
            }
        }
        // Dropping a stale row frees no file, so the walk goes on until a removal succeeds. If
        // deleting the row failed after a removal, a later walk finds the file missing and drops
        // the row then.
        if (removed)
        {
            return true;
        }
    }
}

} // namespace Orvex::Native::Core
