#pragma once

#include "runtime/media/MediaTrackDescriptors.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Media
{

struct FfmpegInputOpenOptions;

// One usable stream of a probed input.
struct CodecStreamDescriptor
{
    // "stream-<FFmpeg index>".
    std::wstring streamId;
    std::uint32_t streamKind = 0;
    MediaCodecKind codecKind = MediaCodecKind::None;
    // Video: known or estimated from the duration and frame rate; 0 when unknown.
    std::uint64_t frameCount = 0;
    std::int64_t bitRate = 0;
    OrvexRuntimeMediaTime timebase{};
    // Nominal NV12 of the stream's size (video) or 16-bit interleaved (audio).
    OrvexRuntimeVideoFormatDescriptor videoFormat{};
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
};

struct MediaProbeResult
{
    MediaResult result;
    // 0 not examined, 1 read but nothing usable, 3 at least one usable stream.
    std::uint32_t probeState = 0;
    std::filesystem::path path;
    std::int64_t durationNanoseconds = 0;
    std::vector<CodecStreamDescriptor> streams;
};

// The media codec kind of an FFmpeg codec id (values 1-23), 0 outside the table.
MediaCodecKind MediaCodecKindFromFfmpeg(int codecId) noexcept;

// What the ffprobe child reported.
struct IsolatedMediaProbeSnapshot
{
    std::wstring formatName;
    std::int64_t durationMilliseconds = 0;
    std::uint32_t largestWidth = 0;
    std::uint32_t largestHeight = 0;
    std::uint32_t firstVideoWidth = 0;
    std::uint32_t firstVideoHeight = 0;
    std::int64_t durationNanoseconds = 0;
    bool hasVideo = false;
    bool hasAudio = false;
};

// Probes an input in an ffprobe child, bounded by a time-out and cancellable, so a
// broken file or a stalled peer cannot hang or crash the engine.
class IsolatedMediaProbe
{
public:
    static MediaResult Probe(const std::filesystem::path& toolsRoot, const std::filesystem::path& media,
                             IsolatedMediaProbeSnapshot& snapshot, std::chrono::milliseconds timeout,
                             const FfmpegInputOpenOptions* options);

    // Reads ffprobe's key=value report.
    static void ParseReport(std::string_view text, IsolatedMediaProbeSnapshot& snapshot);
};

} // namespace Orvex::Native::Media
