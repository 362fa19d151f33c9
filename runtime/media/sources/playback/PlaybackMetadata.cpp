/*
 * Answers what streams, size and duration a playback source's media has, then rejects media that
 * does not suit the source. A request for a plain local file goes through a process-wide list
 * keyed by the file's identity; other requests go straight to the probe. The first caller for a
 * file leaves a placeholder in the list and probes without holding the mutex, while later callers
 * for that file wait for the outcome. Success fills the placeholder and failure removes it, so
 * failures are not remembered. The suitability checks run after the lookup, so one entry serves
 * audio and video sources alike.
 */
#include "runtime/media/sources/playback/PlaybackMetadata.h"

#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace Orvex::Native::Media::Sources::Playback
{

namespace
{

namespace fs = std::filesystem;
using Runtime::Providers::SourceProviderResult;

constexpr std::chrono::milliseconds kProbeTimeout{15000};
// Longest single sleep of a waiting caller, and so roughly how late it notices its own
// cancellation.
constexpr std::chrono::milliseconds kWaitSlice{20};

struct CacheEntry
{
    LocalPlaybackMetadataIdentity identity;
    PlaybackMetadata metadata;
    // Stamp from the shared counter, renewed on each hit and on completion; the lowest one marks
    // the least recently used entry.
    std::uint64_t sequence = 0;
    // True while the caller that added the entry is still probing; until then metadata holds only
    // defaults and must not be handed out.
    bool probing = false;
};

// Function-local statics: made on first use, gone at process exit.
std::vector<CacheEntry>& Cache()
{
    static std::vector<CacheEntry> cache;
    return cache;
}

std::mutex& CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& CacheChanged()
{
    static std::condition_variable changed;
    return changed;
}

std::uint64_t& CacheSequence()
{
    static std::uint64_t sequence = 0;
    return sequence;
}

// The caller must hold CacheMutex, and the iterator is good only until the vector next changes or
// the mutex is released.
std::vector<CacheEntry>::iterator FindEntry(const LocalPlaybackMetadataIdentity& identity)
{
    std::vector<CacheEntry>& cache = Cache();
    for (auto entry = cache.begin(); entry != cache.end(); ++entry)
    {
        if (SameLocalPlaybackMetadataIdentity(entry->identity, identity))
        {
            return entry;
        }
    }
    return cache.end();
}

void RemoveEntries(const LocalPlaybackMetadataIdentity& identity)
{
    std::vector<CacheEntry>& cache = Cache();
    std::erase_if(cache,
                  [&](const CacheEntry& entry) { return SameLocalPlaybackMetadataIdentity(entry.identity, identity); });
}

std::optional<fs::path> CanonicalForm(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
    {
        // When links cannot be resolved, a purely textual clean-up still gives a stable key:
        // "/a/b/../c" becomes "/a/c".
        canonical = fs::absolute(path, error).lexically_normal();
        if (error)
        {
            return std::nullopt;
        }
    }
    if (canonical.empty())
    {
        return std::nullopt;
    }
    return canonical;
}

std::optional<LocalPlaybackMetadataIdentity> IdentityOf(const fs::path& media, const fs::path& toolsRoot)
{
    LocalPlaybackMetadataIdentity identity;
    std::optional<fs::path> mediaPath = CanonicalForm(media);
    std::optional<fs::path> tools = CanonicalForm(toolsRoot);
    if (!mediaPath || !tools)
    {
        return std::nullopt;
    }
    struct stat info
    {
    };
    // stat follows links, so size, time and inode describe the real file. A missing file yields no
    // identity, and the caller then probes without the cache.
    if (::stat(mediaPath->c_str(), &info) != 0)
    {
        return std::nullopt;
    }
    identity.mediaPath = std::move(*mediaPath);
    identity.toolsRoot = std::move(*tools);
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.fileSize = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2,000,000,005. Two
    // writes within one second can thus still be told apart where the file system records them.
    identity.lastWriteNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                    static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

// Runs `probe` through the cache; nullopt when the identity cannot be made.
std::optional<SourceProviderResult> CachedProbe(const fs::path& media, const fs::path& toolsRoot,
                                                const FfmpegInputOpenOptions& options, PlaybackMetadata& metadata,
                                                const PlaybackMetadataProbe& probe)
{
    // The identity is taken before probing, so a file changed meanwhile is stored under its old
    // identity and the next lookup of the new state misses.
    const std::optional<LocalPlaybackMetadataIdentity> identity = IdentityOf(media, toolsRoot);
    if (!identity)
    {
        return std::nullopt;
    }
    {
        std::unique_lock lock(CacheMutex());
        // Each pass searches afresh, because the entry may have been filled, removed or moved
        // within the vector while the mutex was released.
        while (true)
        {
            const auto found = FindEntry(*identity);
            if (found != Cache().end() && !found->probing)
            {
                found->sequence = ++CacheSequence();
                metadata = found->metadata;
                return Runtime::Providers::OkProviderResult();
            }
            if (found != Cache().end())
            {
                // Cancelling concerns this waiter alone; the caller that is probing carries on
                // with its own options.
                if (options.shouldInterrupt && options.shouldInterrupt())
                {
                    return Runtime::Providers::MakeLocalizedProviderResult(6, L"native.playback.metadata.canceled");
                }
                const auto deadline = std::chrono::steady_clock::now() + kWaitSlice;
                // Wakes on a settled entry or after 20 ms, whichever comes first. If the other
                // probe failed, its entry is gone, and this caller goes on to add a placeholder
                // and probe for itself.
                CacheChanged().wait_until(lock, deadline,
                                          [&]
                                          {
                                              const auto entry = FindEntry(*identity);
                                              return entry == Cache().end() || !entry->probing;
                                          });
                continue;
            }
            std::vector<CacheEntry>& cache = Cache();
            if (cache.size() >= kLocalPlaybackMetadataCacheLimit)
            {
                auto oldest = cache.end();
                for (auto entry = cache.begin(); entry != cache.end(); ++entry)
                {
                    // Entries being probed are never evicted, as their callers still have to
                    // settle them. With stamps 7, 3 (probing) and 5, the entry stamped 5 goes. If
                    // all are being probed, none is removed and the list grows past its limit for
                    // a while.
                    if (!entry->probing && (oldest == cache.end() || entry->sequence < oldest->sequence))
                    {
                        oldest = entry;
                    }
                }
                if (oldest != cache.end())
                {
                    cache.erase(oldest);
                }
            }
            // Added under the same lock as the failed search, so two callers cannot both become
            // the prober of one file.
            cache.push_back({*identity, {}, ++CacheSequence(), true});
            break;
        }
    }
    SourceProviderResult result;
    try
    {
        // Runs without the mutex, so a slow child process does not hold up lookups of other files.
        result = probe(identity->mediaPath, toolsRoot, options, metadata);
    }
    catch (...)
    {
        {
            std::lock_guard lock(CacheMutex());
            // The placeholder must go before the exception travels on, or later callers would keep
            // waiting for a probe that has ended.
            RemoveEntries(*identity);
        }
        CacheChanged().notify_all();
        throw;
    }
    {
        std::lock_guard lock(CacheMutex());
        // Searched again because other callers may have added or erased entries during the probe,
        // which invalidates older iterators.
        const auto entry = FindEntry(*identity);
        if (entry != Cache().end())
        {
            if (result.Failed())
            {
                Cache().erase(entry);
            }
            else
            {
                entry->metadata = metadata;
                entry->probing = false;
                entry->sequence = ++CacheSequence();
            }
        }
    }
    CacheChanged().notify_all();
    return result;
}

// A forced format, extra options or unbuffered input can change what the probe sees but are not
// part of the identity, so such requests must bypass the cache.
bool Cacheable(const FilePlaybackSourceSettings& settings, const FfmpegInputOpenOptions& options) noexcept
{
    return settings.isLocalFile && options.formatName.empty() && options.options.empty() && !options.noBuffer;
}

} // namespace

bool SameLocalPlaybackMetadataIdentity(const LocalPlaybackMetadataIdentity& left,
                                       const LocalPlaybackMetadataIdentity& right) noexcept
{
    return left.mediaPath == right.mediaPath && left.toolsRoot == right.toolsRoot && left.device == right.device &&
           left.inode == right.inode && left.fileSize == right.fileSize &&
           left.lastWriteNanoseconds == right.lastWriteNanoseconds;
}

SourceProviderResult ProbePlaybackMetadataUncached(const fs::path& media, const fs::path& toolsRoot,
                                                   const FfmpegInputOpenOptions& options, PlaybackMetadata& metadata)
{
    // Cleared first, so a failed probe leaves defaults rather than values from an earlier call.
    metadata = PlaybackMetadata{};
    IsolatedMediaProbeSnapshot snapshot;
    const MediaResult result = IsolatedMediaProbe::Probe(toolsRoot, media, snapshot, kProbeTimeout, &options);
    if (result.Failed())
    {
        return FromMediaResult(result);
    }
    metadata.hasVideo = snapshot.hasVideo;
    metadata.hasAudio = snapshot.hasAudio;
    metadata.videoWidth = snapshot.firstVideoWidth;
    metadata.videoHeight = snapshot.firstVideoHeight;
    metadata.durationSeconds = static_cast<double>(static_cast<std::uint64_t>(snapshot.durationNanoseconds)) / 1e9;
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult ProbePlaybackMetadata(const FilePlaybackSourceSettings& settings, const fs::path& toolsRoot,
                                           const FfmpegInputOpenOptions& options, bool audioSource,
                                           PlaybackMetadata& metadata, const PlaybackMetadataProbe& probe)
{
    const fs::path locator =
        Core::Paths::FromWideText(settings.isLocalFile ? settings.filePath : settings.networkInputUrl);
    std::optional<SourceProviderResult> result;
    if (Cacheable(settings, options))
    {
        result = CachedProbe(locator, toolsRoot, options, metadata, probe);
    }
    // Still empty when the request is not cacheable or no identity could be made; a failed cached
    // probe does hold a result and is not repeated here.
    if (!result)
    {
        result = probe(locator, toolsRoot, options, metadata);
    }
    if (result->Failed())
    {
        return *result;
    }
    using Runtime::Providers::MakeLocalizedProviderResult;
    if (!audioSource && !metadata.hasVideo)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.03e25602fec046f3");
    }
    if (audioSource && !metadata.hasAudio)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.23d52ce13ea3a640");
    }
    if (audioSource && settings.playReverse)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                           L"native.PlaybackSourceProviders.879b1dbe8229");
    }
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones.
    if (!audioSource && settings.playReverse && !(metadata.durationSeconds > 0.0))
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d5efc5a0ae59b3f3");
    }
    return Runtime::Providers::OkProviderResult();
}

} // namespace Orvex::Native::Media::Sources::Playback
