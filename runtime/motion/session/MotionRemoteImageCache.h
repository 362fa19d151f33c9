#pragma once

#include "runtime/motion/MotionResult.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

// Downloaded HTTPS pictures of chat sources (author avatars, message media) as files in
// one flat cache folder. Three rules keep the folder small and fresh: a file is used for
// at most 30 days and deleted from then on; at most 128 image files and 64 MiB stay after
// every download and maintenance pass (oldest written first out); and the whole cache is
// deleted every N days of the user's cleanup schedule.
namespace Orvex::Native::Motion::Sources
{

struct MotionRemoteImageCacheDiagnosticsSnapshot
{
    std::uint64_t clearCount = 0;
    // A failed full clear during maintenance counts twice: once itself, once as the
    // failed pass.
    std::uint64_t failedCleanupCount = 0;
    std::uint64_t resolveCount = 0;
    std::uint64_t cacheHitCount = 0;
    std::uint64_t downloadCount = 0;
    std::uint64_t failedResolveCount = 0;
    std::uint64_t removedFileCount = 0;
    // Image files left after the last bounds pass, and their bytes.
    std::uint64_t fileCount = 0;
    std::uint64_t totalBytes = 0;
};

inline constexpr std::int64_t kRemoteImageMaximumAgeSeconds = 2'592'000;
inline constexpr std::int64_t kRemoteImageFutureToleranceSeconds = 300;
inline constexpr std::size_t kRemoteImageFileLimit = 128;
inline constexpr std::uint64_t kRemoteImageByteLimit = 67'108'864;
inline constexpr std::uint64_t kRemoteImageDownloadLimit = 5'242'880;

class MotionRemoteImageCache
{
public:
    // Reads the user's cleanup interval in days and the Unix time of the last cleanup.
    using ReadCleanupSchedule = std::function<MotionResult(std::int64_t& intervalDays, std::int64_t& lastCleanupUtc)>;
    // Records that a cleanup happened at the given Unix time.
    using RecordCleanup = std::function<MotionResult(std::int64_t cleanupUtc)>;

    // Touches no file; the folder need not exist.
    explicit MotionRemoteImageCache(std::filesystem::path folder);
    ~MotionRemoteImageCache();
    MotionRemoteImageCache(const MotionRemoteImageCache&) = delete;
    MotionRemoteImageCache& operator=(const MotionRemoteImageCache&) = delete;

    const std::filesystem::path& Folder() const noexcept { return cacheFolder_; }

    // (Re)starts the maintenance thread with these callbacks: a pass at once, then one a
    // minute. The callbacks run with the cache's locks held and must not call back in.
    void StartMaintenance(ReadCleanupSchedule readCleanupSchedule, RecordCleanup recordCleanup);
    // Safe any number of times and when nothing runs.
    void StopMaintenance();
    // Deletes every cache file now, on the caller's thread, and records the cleanup.
    MotionResult ClearNow();
    // The local file of an HTTPS picture, downloaded when missing or stale. `localFile`
    // is set only on success. The whole call, download included, holds the file lock.
    MotionResult ResolveHttpsImage(std::wstring_view address, std::filesystem::path& localFile);
    MotionRemoteImageCacheDiagnosticsSnapshot DiagnosticsSnapshot() const;

    // One maintenance pass at the given Unix time (the thread passes the current time).
    MotionResult RunMaintenance(std::int64_t nowUtc);

private:
    void MaintenanceLoop();
    MotionResult PruneExpiredLocked(std::int64_t nowUtc);
    MotionResult ClearLocked(std::int64_t nowUtc);

    std::filesystem::path cacheFolder_;
    std::mutex callbackMutex_;
    ReadCleanupSchedule readCleanupSchedule_;
    RecordCleanup recordCleanup_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopRequested_ = false;
    std::thread maintenanceThread_;
    mutable std::mutex filesMutex_;
    MotionRemoteImageCacheDiagnosticsSnapshot diagnostics_;
};

// A file the cache wrote: 64 lower-case hex digits, an image extension, and optionally
// ".part-" with the writer's process id.
bool IsOwnedCacheFile(const std::filesystem::path& path);
// The extension a picture is stored under, from its first bytes; empty when unknown.
std::wstring ImageExtension(std::span<const std::byte> bytes);
// Whether `path` lies strictly below `folder` once both are weakly canonical.
bool IsPathInside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace Orvex::Native::Motion::Sources
