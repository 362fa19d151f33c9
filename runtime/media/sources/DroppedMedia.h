#pragma once

#include "runtime/media/MediaResult.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

// Which dropped files can become sources and of what kind: the paths become a sorted,
// duplicate-free list of regular files, each classified by extension and checked by a
// header or media probe. Nothing is created here.
namespace Orvex::Native::Media::Sources
{

inline constexpr std::size_t kMaximumDroppedPaths = 256;
inline constexpr std::size_t kMaximumDroppedCandidates = 4096;

enum class DroppedMediaKind : std::uint32_t
{
    Image = 1,
    Video = 2,
    Audio = 3,
    Presentation = 4,
};

struct DroppedMediaResolveRequest
{
    std::vector<std::filesystem::path> paths; // 1 to 256
    bool includeFolderContents = false;      // the regular files directly inside dropped folders
    bool acceptImages = false;
    bool acceptVideo = false;
    bool acceptAudio = false;
    bool acceptPresentations = false;
    const std::atomic<bool>* cancelFlag = nullptr; // true stops the resolution; what was found stays
};

struct DroppedMediaRecord
{
    std::filesystem::path path; // canonical
    DroppedMediaKind kind = DroppedMediaKind::Image;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasAudio = false;
    std::int64_t durationNanoseconds = 0;
};

struct DroppedMediaResolveResult
{
    MediaResult result;
    std::vector<DroppedMediaRecord> records; // sorted by lower-cased path
};

DroppedMediaResolveResult ResolveDroppedMedia(const DroppedMediaResolveRequest& request);

} // namespace Orvex::Native::Media::Sources
