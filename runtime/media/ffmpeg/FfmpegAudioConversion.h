#pragma once

#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"

namespace Orvex::Native::Media
{

// The channel count of a speaker layout the media area takes (1-6 and 8), else 0.
std::uint32_t SpeakerLayoutChannelCount(std::uint32_t layout) noexcept;
bool IsAcceptableAudioTargetFormat(const OrvexRuntimeAudioFormatDescriptor& format) noexcept;

// Converts decoded frames of one stream to 32-bit float interleaved blocks. The
// converter lives across frames, so samples a rate change holds back at the end of
// one frame come out with the next, and Flush hands out the rest at the end. It is
// made anew when the input format changes and dropped on seek.
class FfmpegFrameResampler
{
public:
    explicit FfmpegFrameResampler(const FunctionTable& ffmpeg) noexcept : ffmpeg_(ffmpeg) {}
    ~FfmpegFrameResampler();
    FfmpegFrameResampler(const FfmpegFrameResampler&) = delete;
    FfmpegFrameResampler& operator=(const FfmpegFrameResampler&) = delete;

    // A block of the frame's samples; a successful block may hold 0 frames while the
    // converter fills its filter. `targetFormat` null keeps the source rate and
    // channel count.
    FfmpegDecodedAudioBlock Convert(const std::filesystem::path& sourcePath, const AVStream& stream,
                                    const AVCodecContext& codec, const AVFrame& frame,
                                    const OrvexRuntimeAudioFormatDescriptor* targetFormat);
    // What the converter still holds, as one block (0 frames when nothing is left);
    // the converter is gone afterwards.
    FfmpegDecodedAudioBlock Flush(const std::filesystem::path& sourcePath);
    void Reset() noexcept;

private:
    struct InputShape
    {
        int sampleFormat = -1;
        int sampleRate = 0;
        AVChannelOrder order = AV_CHANNEL_ORDER_UNSPEC;
        int channels = 0;
        std::uint64_t mask = 0;
        std::uint32_t outputLayout = 0;
        std::uint32_t outputRate = 0;
        bool operator==(const InputShape&) const = default;
    };

    const FunctionTable& ffmpeg_;
    SwrContext* context_ = nullptr;
    InputShape shape_;
    OrvexRuntimeAudioFormatDescriptor outputFormat_{};
    // Where the next output sample lies on the stream's timeline, when known.
    bool nextTimeKnown_ = false;
    std::int64_t nextTicks_ = 0;
    AVRational timebase_{0, 1};
};

} // namespace Orvex::Native::Media
