#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/media/EncodedVideoCodec.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Media
{

struct FfmpegPacketVideoDecoderConfig
{
    EncodedVideoCodec videoCodec = EncodedVideoCodec::H264;
    // A hint for the decoder: both 0 or both set, each at most 16,384.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Core::GpuContextLease gpuContext;
    // PreferHardware or RequireHardware.
    FfmpegVideoDecodeMemoryRequirement hardwareMode = FfmpegVideoDecodeMemoryRequirement::PreferHardware;
    FfmpegVideoColorRangeOverride colorRangeOverride = FfmpegVideoColorRangeOverride::FromFrame;
    std::wstring sourceLabel;
    std::wstring stageLabel;
};

struct FfmpegPacketVideoDecodeResult
{
    MediaResult result;
    // At most 32; frames decoded before a failure stay.
    std::vector<FfmpegDecodedVideoFrame> frames;
};

struct FfmpegPacketVideoDecoderState;

// Decodes compressed access units that arrive one by one (guest H.264, camera
// MJPEG) into renderer-ready frames with nanosecond times. One thread at a time.
class FfmpegPacketVideoDecoder
{
public:
    explicit FfmpegPacketVideoDecoder(std::unique_ptr<FfmpegPacketVideoDecoderState> state) noexcept;
    ~FfmpegPacketVideoDecoder();
    FfmpegPacketVideoDecoder(FfmpegPacketVideoDecoder&& other) noexcept;
    FfmpegPacketVideoDecoder& operator=(FfmpegPacketVideoDecoder&& other) noexcept;
    FfmpegPacketVideoDecoder(const FfmpegPacketVideoDecoder&) = delete;
    FfmpegPacketVideoDecoder& operator=(const FfmpegPacketVideoDecoder&) = delete;

    // Packets of 1 byte to 64 MiB.
    FfmpegPacketVideoDecodeResult Decode(std::span<const std::byte> packet, std::int64_t ptsNanoseconds, bool keyframe);
    MediaResult Flush();
    MediaResult Close();
    bool HardwareDecoding() const noexcept;

private:
    std::unique_ptr<FfmpegPacketVideoDecoderState> state_;
};

struct FfmpegPacketVideoDecoderOpenResult
{
    MediaResult result;
    std::unique_ptr<FfmpegPacketVideoDecoder> decoder;
};

} // namespace Orvex::Native::Media
