#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Orvex::Native::Media
{

struct FfmpegAudioDecodeOptions
{
    FfmpegInputOpenOptions inputOptions;
    // Among the audio streams with a positive sample rate, in stream order.
    std::uint32_t audioStreamOrdinal = 0;
    bool convertToTargetFormat = false;
    // Must be 32-bit float interleaved, one plane, 4 bytes per sample, a non-zero
    // rate and the channel count of its speaker layout (1-6 or 8).
    OrvexRuntimeAudioFormatDescriptor targetFormat{};
};

// One block of 32-bit float interleaved audio.
struct FfmpegDecodedAudioBlock
{
    MediaResult result;
    std::filesystem::path sourcePath;
    OrvexRuntimeAudioFormatDescriptor format{};
    // In the stream's timebase; flags 1 (ticks 0, 1/1e9) when unknown.
    OrvexRuntimeMediaTime presentationTime{};
    // frameCount ticks at 1/sample rate.
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    std::vector<float> samples;
};

struct FfmpegDecodedAudioSequence
{
    MediaResult result;
    std::filesystem::path sourcePath;
    // Decoding reached the end of the stream (not the block limit or a failure).
    bool endOfStream = false;
    std::vector<FfmpegDecodedAudioBlock> blocks;
};

struct FfmpegAudioCursorRead
{
    MediaResult result;
    bool endOfStream = false;
    FfmpegDecodedAudioBlock block;
};

struct FfmpegAudioDecodeCursorState;

// Sequential reader of decoded audio: one block per decoded frame (and, when the
// samples are converted to another rate, one last block with what the converter
// still held at the end). One thread at a time; closing unloads its binding.
class FfmpegAudioDecodeCursor
{
public:
    explicit FfmpegAudioDecodeCursor(std::unique_ptr<FfmpegAudioDecodeCursorState> state) noexcept;
    ~FfmpegAudioDecodeCursor();
    FfmpegAudioDecodeCursor(FfmpegAudioDecodeCursor&& other) noexcept;
    FfmpegAudioDecodeCursor& operator=(FfmpegAudioDecodeCursor&& other) noexcept;
    FfmpegAudioDecodeCursor(const FfmpegAudioDecodeCursor&) = delete;
    FfmpegAudioDecodeCursor& operator=(const FfmpegAudioDecodeCursor&) = delete;

    FfmpegAudioCursorRead ReadNextBlock();
    // Seeks on the stream's own timestamps to the point at or before `seconds`;
    // blocks may start before the target (callers trim).
    MediaResult SeekToSeconds(double seconds);
    MediaResult Close();

private:
    std::unique_ptr<FfmpegAudioDecodeCursorState> state_;
};

struct FfmpegAudioDecodeCursorOpenResult
{
    MediaResult result;
    std::unique_ptr<FfmpegAudioDecodeCursor> cursor;
};

} // namespace Orvex::Native::Media
