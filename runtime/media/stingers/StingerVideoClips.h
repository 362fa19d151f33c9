#pragma once

// A stinger file as the clip the renderer plays: a prepared motion template, or a
// media file whose first frame is decoded at once (so failures show before the
// transition starts) and whose other frames are decoded while it runs, at most six
// ahead of the picture, on one thread per playback. Decoding runs in software; every
// frame goes to a shared surface on the lease's device, so the renderer reads GPU
// frames only.

#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/stingers/StingerClipRequest.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace Orvex::Native::Media
{

// One decoded stinger frame with its place on the clip's time line.
struct StreamedStingerFrame
{
    Graphics::GraphicsStingerVideoFrame frame;
    std::uint64_t frameIndex = 0;
    std::uint64_t presentationTimeNanoseconds = 0;
    std::uint64_t durationNanoseconds = 0;
};

// The fixed duration of a frame without a usable one of its own: 1/30 s.
inline constexpr std::uint64_t kStingerFallbackFrameNanoseconds = 33333333;

// Builds the clip (emptied first, set only on success). `requestedFrameCount` is the
// last fallback of the estimated frame count. Codes as the runtime maps media codes:
// InvalidArgument for what the request or the file cannot give, the media code of a
// failing media step, Unavailable where no cursor or GPU frame came back.
MediaResult BuildStingerVideoClip(const StingerPreviewClipRequest& request, std::uint64_t requestedFrameCount,
                                  std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip);
// The same for the transition preview.
MediaResult BuildStingerPreviewClip(const StingerPreviewClipRequest& request, std::uint64_t requestedFrameCount,
                                    std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip);

// Where in the clip (0..1) the scenes change: a template's "Transition In" share;
// else the point frame of `frameCount` or the point time of the fixed duration, 0.5
// when the total is unknown, kept within 0.001..0.999.
double ResolveStingerPreviewSwitchPoint(const StingerPreviewClipRequest& request, std::uint64_t frameCount);

// Fills one clip frame from a decoded GPU frame: times relative to the clip's start
// (`fallbackTimeNanoseconds` for a frame without a time), the colour and matte regions
// of the request's matte layout, the texture and what keeps it alive.
MediaResult PopulateStreamingStingerFrame(const StingerPreviewClipRequest& request, FfmpegDecodedVideoFrame&& decoded,
                                          std::uint64_t frameIndex, std::uint64_t startOffsetNanoseconds,
                                          std::uint64_t fallbackTimeNanoseconds, StreamedStingerFrame& frame);

// The verified FFmpeg folder below the request's payload root.
MediaResult ResolveStingerFfmpegToolsRoot(const StingerPreviewClipRequest& request, std::filesystem::path& toolsRoot);

// A stinger's media file opened for reading: the loaded FFmpeg runtime, the file's path
// and what a probe found in it.
struct OpenedStingerMedia
{
    std::optional<FfmpegRuntime> runtime;
    std::filesystem::path toolsRoot;
    std::filesystem::path path;
    MediaProbeResult probe;
};

// Loads the request's verified FFmpeg runtime (a failed load is reported under
// `loadFailureKey`, each caller's own sentence) and probes the request's media file.
MediaResult OpenStingerMedia(const StingerPreviewClipRequest& request, std::wstring_view loadFailureKey,
                             OpenedStingerMedia& opened);

// A failed media step of a stinger: its code and native detail under the stinger's
// own sentence; success stays success.
MediaResult StingerMediaFailure(const MediaResult& result);

// A media time record in nanoseconds: valid when it has its size, both time base
// terms, no missing flag, and the value fits 64 bits.
bool StingerMediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept;

} // namespace Orvex::Native::Media
