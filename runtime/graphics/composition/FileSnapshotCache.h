#pragma once

#include "foundation/threading/JoiningThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the file system held at a path, as generated sources read it every frame, and the
// cache that keeps those reads off the render thread: the backend owns one and passes it
// to the plans, as it passes its other registries.
namespace Orvex::Native::Graphics::GeneratedSources
{

enum class FileSnapshotKind : std::uint32_t
{
    Missing = 0, // absent or not accessible
    RegularFile = 1,
    Directory = 2,
    Other = 3,
};

struct FileSnapshot
{
    FileSnapshotKind Kind = FileSnapshotKind::Missing; // symbolic links followed
    std::filesystem::file_time_type ModificationTime{};
    std::uintmax_t Size = 0; // of a regular file
    // Of a directory: its entries that are regular files (links followed) with a supported
    // image extension, sorted by path; a listing error ends them with what was read.
    std::vector<std::filesystem::path> ImageFiles;
};

// Reads the path now. Never throws for file system errors.
std::shared_ptr<const FileSnapshot> ReadFileSnapshot(const std::filesystem::path& path);

// Snapshots keyed by path. The first request of a path reads it in place, so a plan
// built from the cache is the plan of a fresh read; after that a worker looks at every
// cached path once per refresh period and reads again only what changed its kind,
// modification time or size (or was read too soon after its last modification to tell).
// Paths not asked for during a minute are forgotten.
// Thread-safe.
class FileSnapshotCache
{
public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{500};
    static constexpr std::uint32_t kForgetAfterPasses = 120;

    struct Statistics
    {
        std::uint64_t Reads = 0;  // snapshots read from the file system
        std::uint64_t Passes = 0; // refresh passes run
    };

    // Without the worker the owner calls Refresh itself.
    explicit FileSnapshotCache(bool startWorker = true);
    ~FileSnapshotCache();

    FileSnapshotCache(const FileSnapshotCache&) = delete;
    FileSnapshotCache& operator=(const FileSnapshotCache&) = delete;

    std::shared_ptr<const FileSnapshot> Find(const std::filesystem::path& path);

    // A value built from the snapshots of `paths` (such as the images of a playlist),
    // kept under `kind` and the paths and built again only when one of the snapshots
    // changed, so that a frame whose files are unchanged copies nothing.
    template <class T, class Build>
    std::shared_ptr<const T> Derive(std::string_view kind, const std::vector<std::filesystem::path>& paths,
                                    Build&& build)
    {
        std::vector<std::shared_ptr<const FileSnapshot>> snapshots;
        snapshots.reserve(paths.size());
        for (const std::filesystem::path& path : paths)
        {
            snapshots.push_back(Find(path));
        }
        std::string key = DerivedKey(kind, paths);
        if (std::shared_ptr<const void> found = FindDerived(key, snapshots))
        {
            return std::static_pointer_cast<const T>(found);
        }
        auto value = std::make_shared<const T>(build(snapshots));
        StoreDerived(std::move(key), std::move(snapshots), value);
        return value;
    }

    // One refresh pass over every cached path.
    void Refresh();

    Statistics Counters() const;

private:
    struct Entry
    {
        std::shared_ptr<const FileSnapshot> Snapshot;
        // File times tick coarsely: a change within the tick of the read keeps the
        // modification time, so a snapshot this close to its modification is read again.
        std::filesystem::file_time_type ReadTime{};
        std::uint32_t IdlePasses = 0;
    };

    struct Derived
    {
        std::vector<std::shared_ptr<const FileSnapshot>> Snapshots;
        std::shared_ptr<const void> Value;
        std::uint32_t IdlePasses = 0;
    };

    static std::string DerivedKey(std::string_view kind, const std::vector<std::filesystem::path>& paths);
    std::shared_ptr<const void> FindDerived(const std::string& key,
                                            const std::vector<std::shared_ptr<const FileSnapshot>>& snapshots);
    void StoreDerived(std::string key, std::vector<std::shared_ptr<const FileSnapshot>> snapshots,
                      std::shared_ptr<const void> value);
    void RunWorker(const Core::Threading::StopToken& token);

    std::mutex refreshMutex_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, Derived> derived_;
    Statistics statistics_;
    // Last, so that it stops before the members it uses go.
    Core::Threading::JoiningThread worker_;
};

} // namespace Orvex::Native::Graphics::GeneratedSources
