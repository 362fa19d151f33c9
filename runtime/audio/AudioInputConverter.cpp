/*
 * Converts one block per call in a fixed order: settle the configuration, look for breaks in the
 * stream, pack the planes, copy or resample, check the result, then work out latency, time and
 * duration. The state in Impl carries over from block to block, so the result depends on the order
 * in which blocks arrive. A block already in the graph format is copied, and another format goes
 * through a back end made by the factory. Discontinuity flags gather in the state until a block
 * yields frames to carry them.
 */
#include "runtime/audio/AudioInputConverter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace Orvex::Native::Audio
{

// State of one stream, which Convert reads and changes while holding the mutex. While configured,
// either passthrough is set and backend is empty, or passthrough is clear and backend holds a
// converter from sourceFormat to targetFormat.
struct AudioInputConverter::Impl
{
    std::mutex mutex;
    OrvexRuntimeAudioFormatDescriptor targetFormat{};
    OrvexRuntimeAudioFormatDescriptor sourceFormat{};
    std::shared_ptr<IAudioInputResamplerFactory> factory;
    std::unique_ptr<IAudioInputResamplerBackend> backend;
    // Repacked copy of strided planes. It grows when needed and is kept for later blocks, and the
    // plane pointers given to the back end may point into it for the length of one conversion.
    std::vector<unsigned char> planeStorage;
    // Collects break reasons across calls. A block that yields no frames leaves them here, so that
    // the next block with output still reports the break.
    std::uint32_t pendingFlags = 0;
    std::uint64_t lastSequenceNumber = 0;
    bool configured = false;
    bool passthrough = false;
    bool hasPrevious = false;
    bool monotonicKnown = false;
    bool lastMonotonic = false;

    void Configure(const OrvexRuntimeAudioFormatDescriptor& source)
    {
        if (SameAudioFormat(source, targetFormat))
        {
            backend.reset();
            passthrough = true;
            sourceFormat = source;
            configured = true;
            return;
        }
        if (!factory)
        {
            throw AudioException("Provider audio conversion requires the locked native FFmpeg resampler factory.",
                                 AudioErrorCode::Unavailable);
        }
        // Made into a local first: if the factory throws or returns nothing here, the members
        // still describe the previous setup.
        std::unique_ptr<IAudioInputResamplerBackend> created = factory->Create(source, targetFormat);
        if (!created)
        {
            throw AudioException("The locked native FFmpeg resampler factory returned no converter.",
                                 AudioErrorCode::Unavailable);
        }
        backend = std::move(created);
        passthrough = false;
        sourceFormat = source;
        configured = true;
    }

    // Drops the back end and builds a new one for the same source format, so samples held from
    // before a break cannot run into the audio after it. The configured flag is cleared first; if
    // Configure throws, the next Convert sets the stream up again.
    void Restart()
    {
        backend.reset();
        configured = false;
        passthrough = false;
        Configure(sourceFormat);
    }
};

namespace
{

// Rounds to nearest, halves away from zero; false outside the signed 64-bit range.
bool RoundToInt64(long double value, std::int64_t& out) noexcept
{
    const long double rounded = std::round(value);
    // The upper bound is exclusive because 2^63 itself does not fit, while -2^63 does. The finite
    // test also rejects NaN, which would pass both comparisons.
    if (!std::isfinite(static_cast<double>(rounded)) || rounded < -9223372036854775808.0L ||
        rounded >= 9223372036854775808.0L)
    {
        return false;
    }
    out = static_cast<std::int64_t>(rounded);
    return true;
}

} // namespace

AudioInputConverter::AudioInputConverter(OrvexRuntimeAudioFormatDescriptor target,
                                         std::shared_ptr<IAudioInputResamplerFactory> factory)
    : impl_(std::make_unique<Impl>())
{
    if (!IsSupportedAudioFormat(target) || target.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED)
    {
        throw AudioException("Audio input converter target must be the authoritative float32-interleaved graph format.",
                             AudioErrorCode::UnsupportedFormat);
    }
    impl_->targetFormat = target;
    impl_->factory = std::move(factory);
}

AudioInputConverter::~AudioInputConverter() = default;

AudioInputConversion AudioInputConverter::Convert(const OrvexRuntimeAudioBlockView& block, std::vector<float> output)
{
    Impl& s = *impl_;
    std::lock_guard lock(s.mutex);

    if (!s.configured || !SameAudioFormat(block.format, s.sourceFormat))
    {
        // The first block, or the first after a failed conversion, finds nothing configured and so
        // is not reported as a format change.
        if (s.configured)
        {
            s.pendingFlags |= kAudioDiscontinuityFormatChange;
        }
        s.Configure(block.format);
        // The new configuration has no predecessor, so its first block may carry any sequence
        // number and either clock flag.
        s.hasPrevious = false;
        s.monotonicKnown = false;
    }

    const std::uint32_t timeFlags = block.presentationTime.flags;
    bool discontinuous =
        (timeFlags & (ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING | ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY)) != 0 ||
        (block.discontinuityFlags & kAudioDiscontinuityBreakBits) != 0;
    // A repeated or lower number counts as a break: after 7, both 7 and 5 restart the converter. A
    // jump forward to 9 is not treated as one here.
    if (s.hasPrevious && block.sequenceNumber <= s.lastSequenceNumber)
    {
        s.pendingFlags |= kAudioDiscontinuityTimelineBreak;
        discontinuous = true;
    }
    const bool monotonic = (timeFlags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK) != 0;
    // When the presentation clock flag changes between two blocks, a timeline break is recorded
    // even if the block's own flags report none.
    if (s.monotonicKnown && monotonic != s.lastMonotonic)
    {
        s.pendingFlags |= block.discontinuityFlags | kAudioDiscontinuityTimelineBreak;
        s.Restart();
    }
    else
    {
        s.pendingFlags |= block.discontinuityFlags;
        if (discontinuous)
        {
            s.Restart();
        }
    }

    // The back end reads tightly packed planes; strided ones are repacked first.
    const OrvexRuntimeAudioFormatDescriptor& format = block.format;
    const bool planar = IsPlanarAudioFormat(format.sampleFormat);
    const std::uint32_t planes = planar ? format.channelCount : 1;
    // A planar plane holds one sample per frame, an interleaved one a sample for each channel.
    // With 4-byte samples in stereo that is 4 bytes in each of two planes, or 8 bytes in a single
    // plane.
    const std::uint64_t frameBytes =
        planar ? format.bytesPerSample : static_cast<std::uint64_t>(format.bytesPerSample) * format.channelCount;
    bool packed = true;
    // A stride of 0 means tightly packed. One strided plane is enough to have the whole block
    // repacked.
    for (std::uint32_t p = 0; p < planes; ++p)
    {
        packed = packed && (block.planes[p].strideBytes == 0 || block.planes[p].strideBytes == frameBytes);
    }
    OrvexRuntimeAudioBlockView normalized = block;
    std::memset(normalized.planes, 0, sizeof normalized.planes);
    const std::uint64_t planeBytes = frameBytes * block.frameCount;
    // Sized before the loop takes pointers into it, since growing later would invalidate them.
    // Planes lie back to back: 480 frames of two 4-byte planes need 3840 bytes, and the second
    // starts at 1920.
    if (!packed && s.planeStorage.size() < planeBytes * planes)
    {
        s.planeStorage.resize(planeBytes * planes);
    }
    for (std::uint32_t p = 0; p < planes; ++p)
    {
        const void* data = block.planes[p].data;
        if (!packed)
        {
            unsigned char* destination = s.planeStorage.data() + p * planeBytes;
            const auto* source = static_cast<const unsigned char*>(block.planes[p].data);
            const std::uint64_t stride = block.planes[p].strideBytes != 0 ? block.planes[p].strideBytes : frameBytes;
            for (std::uint64_t f = 0; f < block.frameCount; ++f)
            {
                std::memcpy(destination + f * frameBytes, source + f * stride, frameBytes);
            }
            data = destination;
        }
        normalized.planes[p].size = sizeof(OrvexRuntimeAudioPlaneView);
        normalized.planes[p].data = data;
        normalized.planes[p].byteLength = planeBytes;
        normalized.planes[p].planeIndex = p;
        normalized.planes[p].strideBytes = static_cast<std::uint32_t>(frameBytes);
    }

    AudioResamplerOutput converted;
    if (s.passthrough)
    {
        if (s.backend)
        {
            throw AudioException("Audio passthrough retained an unexpected resampler backend.",
                                 AudioErrorCode::InternalFailure);
        }
        const std::uint64_t count = block.frameCount * s.targetFormat.channelCount;
        output.resize(count);
        std::memcpy(output.data(), normalized.planes[0].data, count * sizeof(float));
        converted.samples = std::move(output);
        converted.frames = block.frameCount;
    }
    else
    {
        if (!s.backend)
        {
            throw AudioException("Audio conversion has no configured native resampler backend.",
                                 AudioErrorCode::InternalFailure);
        }
        try
        {
            converted = s.backend->Convert(normalized, std::move(output));
        }
        catch (...)
        {
            // After a failure the converter's internal state is unknown, so it is discarded and
            // the next block configures afresh. The pending timeline break tells the consumer that
            // audio was lost in between.
            s.backend.reset();
            s.configured = false;
            s.passthrough = false;
            s.hasPrevious = false;
            s.monotonicKnown = false;
            s.pendingFlags |= kAudioDiscontinuityTimelineBreak;
            throw;
        }
    }

    // Applies to copied blocks as well. At a graph rate of 48000 the limit is 96000 frames, two
    // seconds, and the sample count must equal frames times channels. The delay must not be
    // negative, as the time shift below relies on it.
    if (converted.frames > 2ull * s.targetFormat.sampleRate ||
        converted.samples.size() != converted.frames * s.targetFormat.channelCount || converted.delayNanoseconds < 0)
    {
        s.backend.reset();
        s.configured = false;
        s.passthrough = false;
        throw AudioException("Audio resampler returned an invalid bounded output block.",
                             AudioErrorCode::InternalFailure);
    }

    AudioInputConversion result;
    result.samples = std::move(converted.samples);
    result.format = s.targetFormat;
    result.presentationTime = block.presentationTime;
    result.sequenceNumber = block.sequenceNumber;
    // Rounds up, so the latency is never shorter than requested: 100 frames at 44100 become 109 at
    // 48000, since the exact value is about 108.8.
    const std::uint64_t latency =
        (static_cast<std::uint64_t>(block.targetLatencyFrames) * s.targetFormat.sampleRate + format.sampleRate - 1) /
        format.sampleRate;
    if (latency > 0xFFFFFFFFull)
    {
        throw AudioException("Audio input target latency overflowed the graph timebase.",
                             AudioErrorCode::InvalidArgument);
    }
    result.targetLatencyFrames = static_cast<std::uint32_t>(latency);
    // Recorded only after the checks above, so a block that threw there does not become the
    // predecessor for the next sequence and clock comparison.
    s.hasPrevious = true;
    s.monotonicKnown = true;
    s.lastSequenceNumber = block.sequenceNumber;
    s.lastMonotonic = monotonic;

    if (converted.frames > 0)
    {
        OrvexRuntimeMediaTime& time = result.presentationTime;
        // The output begins with audio held back from earlier blocks, so its first sample is older
        // than the block's timestamp. The shift is skipped when the time is missing or its
        // timebase is unusable.
        if (converted.delayNanoseconds != 0 && (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) == 0 &&
            time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 && time.timebaseDenominator != 0)
        {
            std::int64_t shift = 0;
            // Nanoseconds to timebase units: a delay of 1000000 ns in a timebase of 1/90000 gives
            // 1000000 * 90000 / 1e9 = 90 units to subtract.
            const long double units = static_cast<long double>(converted.delayNanoseconds) * time.timebaseDenominator /
                                      (static_cast<long double>(time.timebaseNumerator) * 1e9L);
            if (!RoundToInt64(units, shift))
            {
                throw AudioException("Audio resampler delay could not be converted to the source timestamp timebase.",
                                     AudioErrorCode::InvalidArgument);
            }
            // Tested before subtracting, because signed overflow is undefined behaviour.
            if (shift > 0 && time.value < std::numeric_limits<std::int64_t>::min() + shift)
            {
                throw AudioException("Audio resampler delay underflowed the source timestamp.",
                                     AudioErrorCode::InvalidArgument);
            }
            time.value -= shift;
        }
        result.frames = converted.frames;
        result.duration.size = sizeof(OrvexRuntimeMediaTime);
        if (s.targetFormat.sampleRate != 0)
        {
            // Counted in output frames at the graph rate, which keeps it exact: 480 frames at
            // 48000 are stored as 480 units of 1/48000. It can differ from the length of the
            // source block when the resampler holds samples back.
            result.duration.value = static_cast<std::int64_t>(converted.frames);
            result.duration.timebaseNumerator = 1;
            result.duration.timebaseDenominator = s.targetFormat.sampleRate;
        }
        else
        {
            result.duration.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
        }
        // Handed over and cleared only once nothing further can throw on the time conversion; had
        // it failed, the flags would stay pending for a later block.
        result.discontinuityFlags = s.pendingFlags;
        s.pendingFlags = 0;
    }
    return result;
}

} // namespace Orvex::Native::Audio
