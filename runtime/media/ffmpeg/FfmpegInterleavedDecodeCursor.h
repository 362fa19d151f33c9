#pragma once

#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

namespace Orvex::Native::Media
{

// The video decode options; SoftwareBgra here means software decoding into the
// renderer's plane layouts.
using FfmpegInterleavedDecodeOptions = FfmpegVideoDecodeOptions;

enum FfmpegInterleavedItemKind : std::uint32_t
{
    InterleavedNothing = 0,
    InterleavedVideo = 1,
    InterleavedAudio = 2,
};

struct FfmpegInterleavedCursorRead
{
    MediaResult result;
    bool endOfStream = false;
    std::uint32_t kind = InterleavedNothing;
    FfmpegDecodedVideoFrame video;
    FfmpegDecodedAudioBlock audio;
};

struct FfmpegInterleavedDecodeCursorState;

// Demuxes one input once and hands out decoded video frames and audio blocks in
// decoder output order, a ready frame before a ready block. Seeks count from the
// container's start time. One thread at a time.
class FfmpegInterleavedDecodeCursor
{
public:
    explicit FfmpegInterleavedDecodeCursor(std::unique_ptr<FfmpegInterleavedDecodeCursorState> state) noexcept;
    ~FfmpegInterleavedDecodeCursor();
    FfmpegInterleavedDecodeCursor(FfmpegInterleavedDecodeCursor&& other) noexcept;
    FfmpegInterleavedDecodeCursor& operator=(FfmpegInterleavedDecodeCursor&& other) noexcept;
    FfmpegInterleavedDecodeCursor(const FfmpegInterleavedDecodeCursor&) = delete;
    FfmpegInterleavedDecodeCursor& operator=(const FfmpegInterleavedDecodeCursor&) = delete;

    FfmpegInterleavedCursorRead ReadNext();
    MediaResult SeekToSeconds(double seconds);
    MediaResult Close();

private:
    std::unique_ptr<FfmpegInterleavedDecodeCursorState> state_;
};

struct FfmpegInterleavedDecodeCursorOpenResult
{
    double durationSeconds = 0.0;
    double startSeconds = 0.0;
    bool seekable = false;
    MediaResult result;
    std::unique_ptr<FfmpegInterleavedDecodeCursor> cursor;
    bool hasVideo = false;
    bool hasAudio = false;
};

} // namespace Orvex::Native::Media
