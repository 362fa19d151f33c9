/*
 * Turns decoded FFmpeg audio frames into blocks of interleaved 32-bit float samples through one
 * libswresample context. Convert settles the output layout and rate, rebuilds the context when the
 * frame's shape differs from the stored one, sizes the buffer for the worst case and trims it to
 * what came out. Flush uses the output format and timeline position that the last Convert left
 * behind, then drops the context. The two helper functions decide which speaker layouts and target
 * descriptors are accepted, and the cursor's open call uses the same check.
 */
#include "runtime/media/ffmpeg/FfmpegAudioConversion.h"

#include "runtime/media/ffmpeg/FfmpegMediaTime.h"

#include <cmath>
#include <limits>

namespace Orvex::Native::Media
{
namespace
{

OrvexRuntimeAudioFormatDescriptor FloatInterleaved(std::uint32_t layout, std::uint32_t rate)
{
    return OrvexRuntimeAudioFormatDescriptor{sizeof(OrvexRuntimeAudioFormatDescriptor),
                                             ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
                                             layout,
                                             rate,
                                             SpeakerLayoutChannelCount(layout),
                                             1,
                                             4};
}

MediaResult Failure(MediaErrorCode code, const wchar_t* message)
{
    return MakeMediaResult(code, message);
}

} // namespace

// A layout's number is its channel count: 6 gives 6, 8 gives 8, while 7 and 0 give 0, which
// callers read as unsupported.
std::uint32_t SpeakerLayoutChannelCount(std::uint32_t layout) noexcept
{
    return (layout >= 1 && layout <= 6) || layout == 8 ? layout : 0;
}

// The test for a non-zero channel count is needed because an unsupported layout also yields 0, so
// a descriptor with layout 7 and 0 channels would otherwise match.
bool IsAcceptableAudioTargetFormat(const OrvexRuntimeAudioFormatDescriptor& format) noexcept
{
    return format.size == sizeof(OrvexRuntimeAudioFormatDescriptor) &&
           format.sampleFormat == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED && format.sampleRate != 0 &&
           format.channelCount != 0 && format.channelCount == SpeakerLayoutChannelCount(format.speakerLayout) &&
           format.planeCount == 1 && format.bytesPerSample == 4;
}

FfmpegFrameResampler::~FfmpegFrameResampler()
{
    Reset();
}

// Samples still inside the converter are discarded, so a caller that wants them runs Flush first.
// Clearing the shape and the known-time flag keeps a later Convert or Flush from relying on the
// old position.
void FfmpegFrameResampler::Reset() noexcept
{
    if (context_ != nullptr)
    {
        ffmpeg_.swr_free(&context_);
    }
    shape_ = {};
    nextTimeKnown_ = false;
}

FfmpegDecodedAudioBlock FfmpegFrameResampler::Convert(const std::filesystem::path& sourcePath, const AVStream& stream,
                                                      const AVCodecContext& codec, const AVFrame& frame,
                                                      const OrvexRuntimeAudioFormatDescriptor* targetFormat)
{
    FfmpegDecodedAudioBlock block;
    block.sourcePath = sourcePath;

    const int sourceRate = frame.sample_rate >= 1 ? frame.sample_rate : codec.sample_rate;
    const bool frameLayout = frame.ch_layout.nb_channels >= 1;
    const AVChannelLayout& inputLayout = frameLayout ? frame.ch_layout : codec.ch_layout;
    const int sourceChannels = inputLayout.nb_channels;
    if (sourceRate < 1 || sourceChannels < 1 || frame.nb_samples < 1)
    {
        block.result = Failure(MediaErrorCode::InvalidArgument, L"Decoded FFmpeg audio frame has invalid format metadata.");
        return block;
    }

    std::uint32_t outputLayout = 0;
    std::uint32_t outputRate = 0;
    if (targetFormat == nullptr)
    {
        // Without a target the source's channel count doubles as the layout number, so a 7-channel
        // source is refused here.
        if (SpeakerLayoutChannelCount(static_cast<std::uint32_t>(sourceChannels)) == 0)
        {
            block.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.675decb24ba35289");
            return block;
        }
        outputLayout = static_cast<std::uint32_t>(sourceChannels);
        outputRate = static_cast<std::uint32_t>(sourceRate);
    }
    else
    {
        if (!IsAcceptableAudioTargetFormat(*targetFormat))
        {
            block.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.b1a97c2034b12b7e");
            return block;
        }
        outputLayout = targetFormat->speakerLayout;
        outputRate = targetFormat->sampleRate;
    }
    const std::uint32_t outputChannels = SpeakerLayoutChannelCount(outputLayout);

    // The mask is read only for native order, because for a custom order the same union holds a
    // pointer.
    const InputShape shape{frame.format,        sourceRate,   inputLayout.order, sourceChannels,
                           inputLayout.order == AV_CHANNEL_ORDER_NATIVE ? inputLayout.u.mask : 0,
                           outputLayout, outputRate};
    if (context_ == nullptr || !(shape == shape_))
    {
        Reset();
        AVChannelLayout output{};
        ffmpeg_.av_channel_layout_default(&output, static_cast<int>(outputChannels));
        const int made = ffmpeg_.swr_alloc_set_opts2(&context_, &output, AV_SAMPLE_FMT_FLT, static_cast<int>(outputRate),
                                                     const_cast<AVChannelLayout*>(&inputLayout),
                                                     static_cast<AVSampleFormat>(frame.format),
                                                     sourceRate, 0, nullptr);
        ffmpeg_.av_channel_layout_uninit(&output);
        if (made < 0 || context_ == nullptr)
        {
            Reset();
            block.result = Failure(MediaErrorCode::OperationFailed, L"FFmpeg could not allocate an audio resampler.");
            return block;
        }
        if (ffmpeg_.swr_init(context_) < 0)
        {
            Reset();
            block.result = Failure(MediaErrorCode::OperationFailed, L"FFmpeg could not initialize the audio resampler.");
            return block;
        }
        // Stored only after swr_init succeeded. The failure paths above leave no context, so the
        // next frame tries again instead of using a half-made converter.
        shape_ = shape;
        outputFormat_ = FloatInterleaved(outputLayout, outputRate);
    }

    // What the converter holds back counts too, so the output always fits.
    const std::int64_t pending = ffmpeg_.swr_get_delay(context_, sourceRate) + frame.nb_samples;
    // With equal rates the pending input count is the output count. Otherwise it is scaled and
    // rounded up with 256 samples to spare: 1024 pending at 44100 Hz going to 48000 Hz give
    // 1114.6, so 1115 + 256 = 1371.
    std::int64_t capacity = pending;
    if (static_cast<int>(outputRate) != sourceRate)
    {
        capacity = static_cast<std::int64_t>(
                       std::ceil(static_cast<double>(outputRate) * static_cast<double>(pending) / sourceRate)) +
                   256;
    }
    capacity = std::max<std::int64_t>(capacity, 1);
    // Keeps frames times channels within int; for stereo the limit is 1073741823 frames. Both
    // branches above guarantee a non-zero channel count, so the division is defined.
    if (capacity > std::numeric_limits<int>::max() / static_cast<std::int64_t>(outputChannels))
    {
        block.result = Failure(MediaErrorCode::OperationFailed, L"FFmpeg audio resampler did not produce samples.");
        return block;
    }
    block.samples.resize(static_cast<std::size_t>(capacity) * outputChannels);
    std::uint8_t* output[] = {reinterpret_cast<std::uint8_t*>(block.samples.data())};
    const int converted =
        ffmpeg_.swr_convert(context_, output, static_cast<int>(capacity),
                            const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0)
    {
        block.samples.clear();
        block.result = Failure(MediaErrorCode::OperationFailed, L"FFmpeg audio resampler did not produce samples.");
        return block;
    }

    block.frameCount = static_cast<std::uint64_t>(converted);
    block.samples.resize(block.frameCount * outputChannels);
    block.format = outputFormat_;
    const AVRational timebase = stream.time_base;
    // nextTicks_ becomes the end of this input frame, for Flush to stamp its block with. 1024
    // samples at 48000 Hz in a 1/90000 timebase move it on by 1920 ticks.
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE && timebase.num > 0 && timebase.den > 0)
    {
        block.presentationTime = StreamMediaTime(frame.best_effort_timestamp, timebase);
        timebase_ = timebase;
        nextTicks_ = frame.best_effort_timestamp +
                     ffmpeg_.av_rescale_q(frame.nb_samples, AVRational{1, sourceRate}, timebase);
        nextTimeKnown_ = true;
    }
    else
    {
        block.presentationTime = UnknownMediaTime();
        // Clears a position left by an earlier frame, which Flush would otherwise report as
        // current.
        nextTimeKnown_ = false;
    }
    block.duration = StreamMediaTime(static_cast<std::int64_t>(block.frameCount), AVRational{1, static_cast<int>(outputRate)});
    block.result = OkMediaResult();
    return block;
}

FfmpegDecodedAudioBlock FfmpegFrameResampler::Flush(const std::filesystem::path& sourcePath)
{
    FfmpegDecodedAudioBlock block;
    block.sourcePath = sourcePath;
    // No frame was converted since the last reset; the block keeps frameCount 0, which callers
    // test.
    if (context_ == nullptr)
    {
        return block;
    }
    const std::uint32_t channels = outputFormat_.channelCount;
    const std::int64_t held = ffmpeg_.swr_get_delay(context_, outputFormat_.sampleRate);
    const std::int64_t capacity = std::max<std::int64_t>(held + 256, 1);
    block.samples.resize(static_cast<std::size_t>(capacity) * channels);
    std::uint8_t* output[] = {reinterpret_cast<std::uint8_t*>(block.samples.data())};
    // Null input with a count of 0 tells swr_convert to drain its filter.
    const int converted = ffmpeg_.swr_convert(context_, output, static_cast<int>(capacity), nullptr, 0);
    block.frameCount = converted > 0 ? static_cast<std::uint64_t>(converted) : 0;
    block.samples.resize(block.frameCount * channels);
    block.format = outputFormat_;
    block.presentationTime = nextTimeKnown_ ? StreamMediaTime(nextTicks_, timebase_) : UnknownMediaTime();
    block.duration = StreamMediaTime(static_cast<std::int64_t>(block.frameCount),
                                AVRational{1, static_cast<int>(outputFormat_.sampleRate)});
    block.result = converted < 0 ? Failure(MediaErrorCode::OperationFailed, L"FFmpeg audio resampler did not produce samples.")
                                 : OkMediaResult();
    // Comes last because the timestamp above still needs nextTimeKnown_. A second Flush then finds
    // no context and returns an empty block.
    Reset();
    return block;
}

} // namespace Orvex::Native::Media
