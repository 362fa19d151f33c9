#pragma once

#include "runtime/media/EncodedVideoCodec.h"
#include "runtime/media/MediaResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Media
{

struct FfmpegAudioStreamConfig
{
    std::wstring encoderName;
    std::uint32_t inputSampleRate = 0;
    // 1 to 64.
    std::uint32_t inputChannels = 0;
    std::uint32_t sampleRate = 0;
    // 1 to 64.
    std::uint32_t channels = 0;
    std::uint32_t bitrateKbps = 0;
    // Added to every time stamp of this stream.
    std::uint32_t delayMilliseconds = 0;
};

struct FfmpegMuxOption
{
    std::wstring name;
    std::wstring value;
};

struct FfmpegEncodedMuxConfig
{
    // A file path, or a stream URL (any text with "://").
    std::wstring target;
    // An FFmpeg muxer's short name.
    std::wstring formatName;
    bool overwriteExisting = false;
    bool hasVideo = true;
    EncodedVideoCodec videoCodec = EncodedVideoCodec::H264;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    std::uint32_t videoBitrateKbps = 0;
    // The encoder's configuration record, copied into the stream's extra data.
    std::vector<std::byte> videoCodecConfiguration;
    // At most 64.
    std::vector<FfmpegAudioStreamConfig> audioStreams;
    std::vector<FfmpegMuxOption> muxerOptions;
    std::vector<FfmpegMuxOption> connectionOptions;
    std::function<void()> beforeOpen;
    // Polled by FFmpeg's I/O; true abandons the blocking call. Must not take the
    // session's lock.
    std::function<bool()> shouldInterrupt;
};

struct FfmpegEncodedMuxSessionState;

// Writes a container file or live stream from encoded video packets and float
// audio that it encodes itself. Times are nanoseconds from the caller's base. A
// failure is latched: every later write returns it until the session is finalized.
class FfmpegEncodedMuxSession
{
public:
    explicit FfmpegEncodedMuxSession(std::unique_ptr<FfmpegEncodedMuxSessionState> state) noexcept;
    ~FfmpegEncodedMuxSession();
    FfmpegEncodedMuxSession(FfmpegEncodedMuxSession&& other) noexcept;
    FfmpegEncodedMuxSession& operator=(FfmpegEncodedMuxSession&& other) noexcept;
    FfmpegEncodedMuxSession(const FfmpegEncodedMuxSession&) = delete;
    FfmpegEncodedMuxSession& operator=(const FfmpegEncodedMuxSession&) = delete;

    MediaResult WriteVideoPacket(std::span<const std::byte> data, std::int64_t ptsNanoseconds,
                                 std::int64_t dtsNanoseconds, std::int64_t durationNanoseconds, bool keyframe);
    // `samples` holds at least frameCount x the stream's input channels, interleaved.
    MediaResult WriteFloatAudioPacket(std::uint32_t streamIndex, std::span<const float> samples,
                                      std::uint64_t frameCount, std::int64_t ptsNanoseconds);
    // Flushes the audio, writes the trailer and closes; later calls return the same.
    MediaResult Finalize();

private:
    std::unique_ptr<FfmpegEncodedMuxSessionState> state_;
};

struct FfmpegEncodedMuxOpenResult
{
    MediaResult result;
    std::unique_ptr<FfmpegEncodedMuxSession> session;
};

} // namespace Orvex::Native::Media
