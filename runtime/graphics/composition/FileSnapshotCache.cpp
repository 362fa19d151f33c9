/*
 * Serves file system facts from memory and brings them up to date in the background. Find answers
 * from the entries and touches the disk only on a miss, while the worker calls Refresh, which
 * copies the entries, checks the disk without holding mutex_ and then swaps in new snapshots. A
 * published snapshot is never altered; a new read replaces the pointer, and derived values rely on
 * that to notice that their inputs are out of date. Each pass also ages both maps, and a lookup
 * that hits resets the age.
 */
#include "runtime/graphics/composition/FileSnapshotCache.h"

#include "runtime/graphics/composition/GeneratedSourceKinds.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <system_error>
#include <utility>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace fs = std::filesystem;

// Kind, modification time and size: what tells a refresh that the path changed.
FileSnapshot ReadSignature(const fs::path& path)
{
    FileSnapshot snapshot;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
    {
        return snapshot;
    }
    if (fs::is_regular_file(status))
    {
        snapshot.Kind = FileSnapshotKind::RegularFile;
        const std::uintmax_t size = fs::file_size(path, error);
        // file_size reports failure as the largest possible value, so an error is stored as 0
        // instead.
        snapshot.Size = error ? 0 : size;
    }
    else if (fs::is_directory(status))
    {
        snapshot.Kind = FileSnapshotKind::Directory;
    }
    else
    {
        snapshot.Kind = FileSnapshotKind::Other;
    }
    const fs::file_time_type time = fs::last_write_time(path, error);
    snapshot.ModificationTime = error ? fs::file_time_type{} : time;
    return snapshot;
}

// ImageFiles is left out because ReadSignature never fills it. A folder is noticed through its own
// modification time, which moves when entries are added or removed.
bool SameSignature(const FileSnapshot& a, const FileSnapshot& b) noexcept
{
    return a.Kind == b.Kind && a.ModificationTime == b.ModificationTime && a.Size == b.Size;
}

// Wider than any file system's timestamp tick.
constexpr std::chrono::seconds kRacyWindow{1};

// A file modified at 10.0 and read at 10.4 is read again on each pass until a read comes more than
// a second after the modification. A modification time in the future gives a negative difference
// and also counts as too soon. Missing paths have no real time to compare.
bool ReadTooSoon(const FileSnapshot& snapshot, fs::file_time_type readTime) noexcept
{
    return snapshot.Kind != FileSnapshotKind::Missing && readTime - snapshot.ModificationTime <= kRacyWindow;
}

void ListImageFiles(const fs::path& folder, std::vector<fs::path>& images)
{
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        // A separate error code keeps one unreadable entry from ending the loop, which stops on a
        // listing error.
        std::error_code entryError;
        if (entry->is_regular_file(entryError) && IsSupportedImagePath(entry->path()))
        {
            images.push_back(entry->path());
        }
    }
    // Every entry carries the folder as its prefix, so comparing the whole native byte
    // strings orders the files by name.
    std::sort(images.begin(), images.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
}

} // namespace

std::shared_ptr<const FileSnapshot> ReadFileSnapshot(const std::filesystem::path& path)
{
    // The signature is taken before the listing, so an entry added in between leaves an older time
    // in the snapshot and a later pass sees the difference.
    auto snapshot = std::make_shared<FileSnapshot>(ReadSignature(path));
    if (snapshot->Kind == FileSnapshotKind::Directory)
    {
        ListImageFiles(path, snapshot->ImageFiles);
    }
    return snapshot;
}

FileSnapshotCache::FileSnapshotCache(bool startWorker)
{
    if (startWorker)
    {
        worker_ = Core::Threading::JoiningThread([this](Core::Threading::StopToken token) { RunWorker(token); });
    }
}

FileSnapshotCache::~FileSnapshotCache()
{
    worker_.RequestStop();
    {
        // Taking the lock orders the stop before the worker's next look at it.
        std::lock_guard lock(mutex_);
    }
    // Cuts short a wait of up to 500 ms. The stop must already be requested, because the woken
    // worker tests it and would otherwise go back to waiting.
    wake_.notify_all();
}

std::shared_ptr<const FileSnapshot> FileSnapshotCache::Find(const std::filesystem::path& path)
{
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(path.native());
        if (found != entries_.end())
        {
            found->second.IdlePasses = 0;
            return found->second.Snapshot;
        }
    }
    // Taken before the read, so a slow read cannot make the snapshot look further from its
    // modification than it was. The read itself runs without the lock, so other callers are not
    // held up by the disk.
    const fs::file_time_type readTime = fs::file_time_type::clock::now();
    std::shared_ptr<const FileSnapshot> snapshot = ReadFileSnapshot(path);
    std::lock_guard lock(mutex_);
    ++statistics_.Reads;
    // If another thread stored the path meanwhile, its entry wins and this read is dropped, so
    // both callers share one pointer. Missing paths are cached too, which spares a read on every
    // frame.
    return entries_.try_emplace(path.native(), Entry{snapshot, readTime, 0}).first->second.Snapshot;
}

// The order of the paths is part of the key: kind "k" with /a and /b gives k, NUL, /a, NUL, /b.
std::string FileSnapshotCache::DerivedKey(std::string_view kind, const std::vector<std::filesystem::path>& paths)
{
    // Paths hold no NUL, so the separator keeps every list of paths apart.
    std::string key(kind);
    for (const fs::path& path : paths)
    {
        key.push_back('\0');
        key.append(path.native());
    }
    return key;
}

std::shared_ptr<const void> FileSnapshotCache::FindDerived(
    const std::string& key, const std::vector<std::shared_ptr<const FileSnapshot>>& snapshots)
{
    std::lock_guard lock(mutex_);
    const auto found = derived_.find(key);
    // Compares pointers, not file contents. The stored entry keeps its snapshots alive, so a new
    // snapshot cannot reuse an old address and match by accident. The value has lost its type
    // here, so one kind must always stand for one T in Derive.
    if (found == derived_.end() || found->second.Snapshots != snapshots)
    {
        return nullptr;
    }
    found->second.IdlePasses = 0;
    return found->second.Value;
}

void FileSnapshotCache::StoreDerived(std::string key, std::vector<std::shared_ptr<const FileSnapshot>> snapshots,
                                     std::shared_ptr<const void> value)
{
    std::lock_guard lock(mutex_);
    derived_.insert_or_assign(std::move(key), Derived{std::move(snapshots), std::move(value), 0});
}

void FileSnapshotCache::Refresh()
{
    // Passes run one at a time, so an older read never replaces a newer one.
    static_assert(kForgetAfterPasses > 0);
    // Held for the whole pass, with mutex_ taken inside it for short stretches; taking the two in
    // the opposite order elsewhere could deadlock.
    std::unique_lock passLock(refreshMutex_);
    struct Cached
    {
        std::string Key;
        std::shared_ptr<const FileSnapshot> Snapshot;
        fs::file_time_type ReadTime;
    };
    std::vector<Cached> cached;
    {
        std::lock_guard lock(mutex_);
        ++statistics_.Passes;
        for (auto entry = entries_.begin(); entry != entries_.end();)
        {
            // An entry last requested before pass 1 reaches 120 on pass 120 and is erased on pass
            // 121.
            if (++entry->second.IdlePasses > kForgetAfterPasses)
            {
                entry = entries_.erase(entry);
                continue;
            }
            cached.push_back({entry->first, entry->second.Snapshot, entry->second.ReadTime});
            ++entry;
        }
        for (auto derived = derived_.begin(); derived != derived_.end();)
        {
            derived = ++derived->second.IdlePasses > kForgetAfterPasses ? derived_.erase(derived) : std::next(derived);
        }
    }
    std::vector<Cached> changed;
    for (const Cached& entry : cached)
    {
        const fs::path path(entry.Key);
        // An unchanged path keeps its snapshot pointer, so values derived from it stay valid. A
        // reread always brings a new pointer, even with equal contents, and makes them be built
        // again.
        if (!SameSignature(ReadSignature(path), *entry.Snapshot) || ReadTooSoon(*entry.Snapshot, entry.ReadTime))
        {
            const fs::file_time_type readTime = fs::file_time_type::clock::now();
            changed.push_back({entry.Key, ReadFileSnapshot(path), readTime});
        }
    }
    if (changed.empty())
    {
        return;
    }
    std::lock_guard lock(mutex_);
    for (Cached& read : changed)
    {
        ++statistics_.Reads;
        // Looked up afresh because Find may have added entries while the lock was free, and a
        // rehash invalidates iterators. IdlePasses stays as it is: a refresh is not a use.
        const auto entry = entries_.find(read.Key);
        if (entry != entries_.end())
        {
            entry->second.Snapshot = std::move(read.Snapshot);
            entry->second.ReadTime = read.ReadTime;
        }
    }
}

FileSnapshotCache::Statistics FileSnapshotCache::Counters() const
{
    std::lock_guard lock(mutex_);
    return statistics_;
}

void FileSnapshotCache::RunWorker(const Core::Threading::StopToken& token)
{
    while (!token.StopRequested())
    {
        {
            std::unique_lock lock(mutex_);
            // True only when a stop is requested; a timeout gives false and leads to the next
            // pass. The lock's block ends before Refresh, which locks mutex_ itself and would
            // deadlock otherwise.
            if (wake_.wait_for(lock, kRefreshPeriod, [&token] { return token.StopRequested(); }))
            {
                return;
            }
        }
        Refresh();
    }
}

} // namespace Orvex::Native::Graphics::GeneratedSources
