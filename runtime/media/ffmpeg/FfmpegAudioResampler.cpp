/*
 * Converts audio blocks between sample rates, speaker layouts and sample formats through
 * libswresample. A factory loads the FFmpeg binding once, then builds converters, each fixed to
 * one source and one target format. Blocks pass through a converter one call at a time, and its
 * context carries delayed samples from one call to the next. Load must succeed before Create, and
 * one mutex covers both. The factory state is shared by pointer because converters call through
 * the function table held in it.
 */
#include "runtime/media/ffmpeg/FfmpegAudioResampler.h"

#include "runtime/audio/AudioException.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace Orvex::Native::Media
{

using Audio::AudioErrorCode;
using Audio::AudioException;

struct FfmpegAudioResamplerFactory::Impl
{
    explicit Impl(std::filesystem::path root) : runtime(std::move(root)) {}

    // Held for the whole of Load and Create, so Create cannot see a half-finished load. Convert
    // does not take it.
    std::mutex mutex;
    FfmpegRuntime runtime;
    MediaResult loadResult;
    // Tells "not tried yet" apart from a stored outcome, since loadResult is only
    // default-constructed until Load runs.
    bool loadAttempted = false;
};

namespace
{

// swr_convert takes its frame counts as int, so the input count and the computed capacity are both
// held to this limit before they are cast.
constexpr std::int64_t MaxFrames = std::numeric_limits<std::int32_t>::max();

// The layout value doubles as the channel count: 6 selects the 5.1 mask and sets nb_channels to 6.
// Under native order that count must equal the number of bits in the mask. Values without a case,
// such as 0 or 7, throw.
AVChannelLayout ToResamplerChannelLayout(OrvexRuntimeSpeakerLayout layout)
{
    std::uint64_t mask = 0;
    switch (layout)
    {
    case 1: mask = AV_CH_LAYOUT_MONO; break;
    case 2: mask = AV_CH_LAYOUT_STEREO; break;
    case 3: mask = AV_CH_LAYOUT_2POINT1; break;
    case 4: mask = AV_CH_LAYOUT_4POINT0; break;
    case 5: mask = AV_CH_LAYOUT_4POINT1; break;
    case 6: mask = AV_CH_LAYOUT_5POINT1; break;
    case 8: mask = AV_CH_LAYOUT_7POINT1; break;
    default:
        throw AudioException("Locked FFmpeg resampler requires a known speaker layout.", AudioErrorCode::UnsupportedFormat);
    }
    AVChannelLayout result{};
    result.order = AV_CHANNEL_ORDER_NATIVE;
    result.nb_channels = static_cast<int>(layout);
    result.u.mask = mask;
    return result;
}

// Odd values are interleaved and even ones planar. IsPlanar depends on this numbering, so the two
// must change together.
AVSampleFormat ToResamplerSampleFormat(OrvexRuntimeAudioSampleFormat format)
{
    switch (format)
    {
    case 1: return AV_SAMPLE_FMT_FLT;
    case 2: return AV_SAMPLE_FMT_FLTP;
    case 3: return AV_SAMPLE_FMT_S16;
    case 4: return AV_SAMPLE_FMT_S16P;
    case 5: return AV_SAMPLE_FMT_S32;
    case 6: return AV_SAMPLE_FMT_S32P;
    default:
        throw AudioException("Locked FFmpeg resampler received an unsupported sample format.",
                             AudioErrorCode::UnsupportedFormat);
    }
}

bool IsPlanar(OrvexRuntimeAudioSampleFormat format) noexcept
{
    return format == 2 || format == 4 || format == 6;
}

// One differing field, even planeCount alone, makes two formats distinct. Create uses this to turn
// away conversions that would change nothing, and Convert to check each block against the
// configured source.
bool SameFormat(const OrvexRuntimeAudioFormatDescriptor& a, const OrvexRuntimeAudioFormatDescriptor& b) noexcept
{
    return a.sampleFormat == b.sampleFormat && a.speakerLayout == b.speakerLayout && a.sampleRate == b.sampleRate &&
           a.channelCount == b.channelCount && a.planeCount == b.planeCount && a.bytesPerSample == b.bytesPerSample;
}

class LockedFfmpegAudioResampler final : public Audio::IAudioInputResamplerBackend
{
public:
    // The parameter is moved into owner_ first, so the table address is taken through the member.
    // This needs owner_ to stay declared before ffmpeg_. The context is still null here; Create
    // fills it in.
    LockedFfmpegAudioResampler(std::shared_ptr<FfmpegAudioResamplerFactory::Impl> owner,
                               const OrvexRuntimeAudioFormatDescriptor& source,
                               const OrvexRuntimeAudioFormatDescriptor& target)
        : owner_(std::move(owner)), ffmpeg_(&owner_->runtime.Functions()), source_(source), target_(target)
    {
    }

    ~LockedFfmpegAudioResampler() override
    {
        // The destructor body runs before the members are destroyed, so owner_ still keeps the
        // function table alive for this call. The context is null when Create threw before
        // allocating one.
        if (context_ != nullptr)
        {
            ffmpeg_->swr_free(&context_);
        }
    }

    // Returns a reference so that Create can let FFmpeg write the new context straight into the
    // member, which makes this object its owner at once.
    SwrContext*& Context() noexcept { return context_; }
    const FunctionTable& Functions() const noexcept { return *ffmpeg_; }

    // The buffer comes in by value and leaves inside the output, so its storage can be reused
    // between calls. If this throws, the buffer is gone.
    Audio::AudioResamplerOutput Convert(const OrvexRuntimeAudioBlockView& block, std::vector<float> buffer) override
    {
        if (context_ == nullptr || !SameFormat(block.format, source_))
        {
            throw AudioException("Locked FFmpeg resampler received a block outside its configured source format.",
                                 AudioErrorCode::InvalidArgument);
        }
        if (block.frameCount > static_cast<std::uint64_t>(MaxFrames))
        {
            throw AudioException("Locked FFmpeg resampler input exceeds its bounded frame range.",
                                 AudioErrorCode::InvalidArgument);
        }
        // With the source rate as the time base, the delay comes back in source frames and can be
        // added to frameCount directly.
        const std::int64_t delay = ffmpeg_->swr_get_delay(context_, source_.sampleRate);
        // Delayed and new frames together, scaled to the target rate and rounded up below. For
        // example, 16 delayed plus 480 new frames from 44100 to 48000 Hz give about 539.9, so room
        // for 540.
        const long double scaled = static_cast<long double>(delay + static_cast<std::int64_t>(block.frameCount)) *
                                   target_.sampleRate / source_.sampleRate;
        const long double capacity = std::ceil(scaled);
        if (capacity < 0 || capacity > static_cast<long double>(MaxFrames))
        {
            throw AudioException("Locked FFmpeg resampler output capacity overflowed its bounded frame range.",
                                 AudioErrorCode::InvalidArgument);
        }
        // An empty block with nothing delayed computes 0; the floor of 1 keeps room for one frame.
        const auto frames = std::max<std::int64_t>(static_cast<std::int64_t>(capacity), 1);

        Audio::AudioResamplerOutput output;
        output.samples = std::move(buffer);
        // Read before swr_convert changes the state, so it describes what was held ahead of this
        // block. The base of 1000000000 makes the unit nanoseconds.
        output.delayNanoseconds = ffmpeg_->swr_get_delay(context_, 1000000000);
        output.samples.resize(static_cast<std::size_t>(frames) * target_.channelCount);

        const std::uint8_t* planes[8] = {};
        // Interleaved input has all channels in plane 0. Planar input needs one pointer per
        // channel, and Create's limit of eight keeps the loop inside the array.
        const std::uint32_t planeCount = IsPlanar(source_.sampleFormat) ? source_.channelCount : 1;
        for (std::uint32_t i = 0; i < planeCount; ++i)
        {
            planes[i] = static_cast<const std::uint8_t*>(block.planes[i].data);
        }
        std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(output.samples.data())};
        const int converted = ffmpeg_->swr_convert(context_, out, static_cast<int>(frames), planes,
                                                   static_cast<int>(block.frameCount));
        if (converted < 0)
        {
            throw AudioException("Locked FFmpeg swresample rejected an Audio input block.",
                                 AudioErrorCode::InternalFailure);
        }
        output.frames = static_cast<std::uint64_t>(converted);
        // The capacity is an upper estimate, so the buffer is cut to what was really written: 530
        // stereo frames leave 1060 samples.
        output.samples.resize(output.frames * target_.channelCount);
        return output;
    }

private:
    std::shared_ptr<FfmpegAudioResamplerFactory::Impl> owner_;
    const FunctionTable* ffmpeg_;
    OrvexRuntimeAudioFormatDescriptor source_;
    OrvexRuntimeAudioFormatDescriptor target_;
    SwrContext* context_ = nullptr;
};

} // namespace

FfmpegAudioResamplerFactory::FfmpegAudioResamplerFactory(std::filesystem::path ffmpegRoot)
    : impl_(std::make_shared<Impl>(std::move(ffmpegRoot)))
{
}

FfmpegAudioResamplerFactory::~FfmpegAudioResamplerFactory() = default;

MediaResult FfmpegAudioResamplerFactory::Load()
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->loadAttempted)
    {
        // The flag is set after the result is stored, so a failed load is also remembered and not
        // retried.
        impl_->loadResult = impl_->runtime.Load();
        impl_->loadAttempted = true;
    }
    return impl_->loadResult;
}

std::unique_ptr<Audio::IAudioInputResamplerBackend>
FfmpegAudioResamplerFactory::Create(const OrvexRuntimeAudioFormatDescriptor& source,
                                    const OrvexRuntimeAudioFormatDescriptor& target)
{
    std::lock_guard lock(impl_->mutex);
    // This check comes before the converter is built because its constructor takes the address of
    // the function table.
    if (!impl_->loadAttempted || impl_->loadResult.Failed() || !impl_->runtime.Loaded())
    {
        throw AudioException("Locked Tools/ffmpeg runtime is unavailable for Audio provider conversion.",
                             AudioErrorCode::Unavailable);
    }
    if (SameFormat(source, target))
    {
        throw AudioException("Exact-format audio must use the Audio-owned passthrough path, not FFmpeg conversion.",
                             AudioErrorCode::InvalidArgument);
    }
    // Planar sources are read through at most eight plane pointers.
    if (IsPlanar(source.sampleFormat) && source.channelCount > 8)
    {
        throw AudioException("Locked FFmpeg resampler requires a known speaker layout.", AudioErrorCode::UnsupportedFormat);
    }
    // From here on the converter owns whatever gets allocated, so each later throw also frees the
    // context through its destructor.
    auto converter = std::make_unique<LockedFfmpegAudioResampler>(impl_, source, target);
    const FunctionTable& ffmpeg = converter->Functions();
    AVChannelLayout sourceLayout = ToResamplerChannelLayout(source.speakerLayout);
    AVChannelLayout targetLayout = ToResamplerChannelLayout(target.speakerLayout);
    const AVSampleFormat targetFormat = ToResamplerSampleFormat(target.sampleFormat);
    const AVSampleFormat sourceFormat = ToResamplerSampleFormat(source.sampleFormat);

    SwrContext*& context = converter->Context();
    const int made = ffmpeg.swr_alloc_set_opts2(&context, &targetLayout, targetFormat, static_cast<int>(target.sampleRate),
                                                &sourceLayout, sourceFormat, static_cast<int>(source.sampleRate), 0,
                                                nullptr);
    // swresample keeps its own copies of the layouts, so the local ones are released here, before
    // the result check can throw.
    ffmpeg.av_channel_layout_uninit(&sourceLayout);
    ffmpeg.av_channel_layout_uninit(&targetLayout);
    if (made < 0 || context == nullptr)
    {
        throw AudioException("Locked FFmpeg swresample could not allocate the Audio-owned provider converter.",
                             AudioErrorCode::InternalFailure);
    }
    if (source.speakerLayout == 1 && target.channelCount >= 2)
    {
        // Every output channel gets the mono input at full level.
        const std::vector<double> unity(target.channelCount, 1.0);
        // The matrix must be set between allocation and swr_init, which would otherwise derive its
        // own mix from the layouts. With a single input, a stride of 1 puts the coefficient for
        // output n at index n; stereo gets {1.0, 1.0}.
        if (const int set = ffmpeg.swr_set_matrix(context, unity.data(), 1); set < 0)
        {
            throw AudioException("Locked FFmpeg swresample rejected the unity mono upmix matrix.",
                                 AudioErrorCode::InternalFailure);
        }
    }
    // The context cannot convert until this succeeds, and options set afterwards would not take
    // effect without another init.
    if (const int initialised = ffmpeg.swr_init(context); initialised < 0)
    {
        throw AudioException("Locked FFmpeg swresample could not initialize the Audio-owned provider converter.",
                             AudioErrorCode::InternalFailure);
    }
    return converter;
}

} // namespace Orvex::Native::Media
