#pragma once

#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <cstdint>
#include <optional>

// How decoded media is reshaped before a playback source hands it on: the presentation
// copy of a video frame, audio trimmed to the playable range, and the speed applied to
// audio by relabelling its rate.
namespace Orvex::Native::Media::Sources::Playback
{

// Nanoseconds of a media time; nullopt when the record carries no usable time (bit 1
// checked only with `checkFlags`) or the value does not fit.
std::optional<std::int64_t> MediaTimeNanoseconds(const OrvexRuntimeMediaTime& time, bool checkFlags = true) noexcept;

OrvexRuntimeMediaTime NanosecondMediaTime(std::int64_t nanoseconds, std::uint32_t flags = 0) noexcept;

// The colour range decoders take from the source's "yuvColorRange" setting: "Full" and
// "Partial" force it, anything else keeps the frame's own.
FfmpegVideoColorRangeOverride PlaybackColorRangeOverride(const FilePlaybackSourceSettings& settings) noexcept;

// A deep copy for the sink: alpha in linear light marks CPU BGRA frames (0x11), and a
// speed other than 100 % rescales the time and duration.
FfmpegDecodedVideoFrame PrepareVideoFrameForPresentation(const FfmpegDecodedVideoFrame& frame,
                                                         const FilePlaybackSourceSettings& settings);
// The same on a frame the caller no longer needs: its pixels move instead of being
// copied.
FfmpegDecodedVideoFrame PrepareVideoFrameForPresentation(FfmpegDecodedVideoFrame&& frame,
                                                         const FilePlaybackSourceSettings& settings);

// Keeps the frames of a block starting at `startSeconds` that lie at or after
// `passStartSeconds` and, when given, before `markOutSeconds`; a cut block gets its new
// start and duration. False when nothing is left.
bool TrimAudioBlockToRange(FfmpegDecodedAudioBlock& block, double startSeconds, double passStartSeconds,
                           std::optional<double> markOutSeconds);

// A speed other than 100 %: the time is divided by the speed and the rate multiplied by
// it, the samples stay (the pitch follows the speed).
void ApplyPlaybackSpeedToAudio(FfmpegDecodedAudioBlock& block, double speedPercent) noexcept;

} // namespace Orvex::Native::Media::Sources::Playback
