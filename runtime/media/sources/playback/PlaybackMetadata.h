#pragma once

#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>

// What a playback source learns about its media before it plays it, probed in an ffprobe
// child process. Results for unchanged local files are kept in a small process-wide
// cache, and concurrent probes of one file are folded into one.
namespace Orvex::Native::Media::Sources::Playback
{

struct PlaybackMetadata
{
    bool hasVideo = false;
    bool hasAudio = false;
    std::uint32_t videoWidth = 0;
    std::uint32_t videoHeight = 0;
    double durationSeconds = 0.0;
};

// A probed file as the cache knows it: a replaced or changed file never matches.
struct LocalPlaybackMetadataIdentity
{
    std::filesystem::path mediaPath;
    std::filesystem::path toolsRoot;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t fileSize = 0;
    std::int64_t lastWriteNanoseconds = 0;
};

bool SameLocalPlaybackMetadataIdentity(const LocalPlaybackMetadataIdentity& left,
                                       const LocalPlaybackMetadataIdentity& right) noexcept;

inline constexpr std::size_t kLocalPlaybackMetadataCacheLimit = 32;

using PlaybackMetadataProbe = std::function<Runtime::Providers::SourceProviderResult(
    const std::filesystem::path& media, const std::filesystem::path& toolsRoot, const FfmpegInputOpenOptions& options,
    PlaybackMetadata&)>;

// One probe in an ffprobe child process, without the cache.
Runtime::Providers::SourceProviderResult ProbePlaybackMetadataUncached(const std::filesystem::path& media,
                                                                       const std::filesystem::path& toolsRoot,
                                                                       const FfmpegInputOpenOptions& options,
                                                                       PlaybackMetadata& metadata);

// The metadata of the source's media, from the cache for a plain local file, then
// checked against the kind (`audioSource`): a video source needs video, an audio
// source audio, reverse playback a duration. `probe` runs the probe itself.
Runtime::Providers::SourceProviderResult
ProbePlaybackMetadata(const FilePlaybackSourceSettings& settings, const std::filesystem::path& toolsRoot,
                      const FfmpegInputOpenOptions& options, bool audioSource, PlaybackMetadata& metadata,
                      const PlaybackMetadataProbe& probe = ProbePlaybackMetadataUncached);

} // namespace Orvex::Native::Media::Sources::Playback
