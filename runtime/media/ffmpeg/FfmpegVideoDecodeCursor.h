#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <filesystem>
#include <memory>

namespace Orvex::Native::Media
{

enum class FfmpegVideoDecodeMemoryRequirement : std::uint32_t
{
    // Hardware where this machine and the lease allow it, else software.
    PreferHardware = 1,
    // Opening fails unless the decoder runs in hardware.
    RequireHardware = 2,
    // Software only, every frame converted to packed BGRA (the image path).
    SoftwareBgra = 3,
};

struct FfmpegVideoDecodeOptions
{
    FfmpegInputOpenOptions inputOptions;
    FfmpegVideoColorRangeOverride colorRangeOverride = FfmpegVideoColorRangeOverride::FromFrame;
    FfmpegVideoDecodeMemoryRequirement hardwareMode = FfmpegVideoDecodeMemoryRequirement::PreferHardware;
    // The device hardware frames are exported to; empty by default.
    Core::GpuContextLease gpuContext;
};

struct FfmpegVideoCursorRead
{
    MediaResult result;
    bool endOfStream = false;
    FfmpegDecodedVideoFrame frame;
};

struct FfmpegVideoDecodeCursorState;

// Sequential reader of decoded video frames shaped for the renderer. One thread at a
// time; closing unloads its binding.
class FfmpegVideoDecodeCursor
{
public:
    explicit FfmpegVideoDecodeCursor(std::unique_ptr<FfmpegVideoDecodeCursorState> state) noexcept;
    ~FfmpegVideoDecodeCursor();
    FfmpegVideoDecodeCursor(FfmpegVideoDecodeCursor&& other) noexcept;
    FfmpegVideoDecodeCursor& operator=(FfmpegVideoDecodeCursor&& other) noexcept;
    FfmpegVideoDecodeCursor(const FfmpegVideoDecodeCursor&) = delete;
    FfmpegVideoDecodeCursor& operator=(const FfmpegVideoDecodeCursor&) = delete;

    FfmpegVideoCursorRead ReadNextFrame();
    // To the key frame at or before `seconds` on the stream's timestamps.
    MediaResult SeekToSeconds(double seconds);
    // SeekToSeconds that makes decoding start at a key packet also where the file's
    // index is not written yet (a recording still in progress), where a backward seek
    // can land on a predicted packet: then it seeks again `keyIntervalSeconds`
    // earlier and drops the packets before the first key packet.
    MediaResult SeekToKeyFrameAtOrBefore(double seconds, double keyIntervalSeconds);
    MediaResult Close();
    // Whether frames come from a hardware decoder.
    bool HardwareDecoding() const noexcept;

private:
    std::unique_ptr<FfmpegVideoDecodeCursorState> state_;
};

struct FfmpegVideoDecodeCursorOpenResult
{
    MediaResult result;
    std::unique_ptr<FfmpegVideoDecodeCursor> cursor;
};

// The content identity of a file (lexically normal path, size, last write time), or
// an empty origin when it cannot be read.
Core::MediaFrameOrigin DescribeFileOrigin(const std::filesystem::path& path);
// Copies the origin into the frame and stamps the frame's time in nanoseconds.
void PreserveOriginalMediaTime(FfmpegDecodedVideoFrame& frame, const Core::MediaFrameOrigin& origin);

} // namespace Orvex::Native::Media
