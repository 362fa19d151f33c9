/*
 * Turns the blocks of several route readers into one delivered stream. A block waits in its
 * route's pending slot until the slots agree on start and frame count; Delay then passes it
 * through the route's ring into `delayed`, and TryRead builds the result from those buffers. Rings
 * and `delayed` outlive the call, because ReadDelayedTail later reads the end of the stream out of
 * them, so a further TryRead changes what the tail holds.
 */
#include "runtime/output/OutputAudioRouter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Orvex::Native::Output
{
namespace
{

// Compared with the `size` field a descriptor carries, so a record of another size is refused
// before its other fields count.
constexpr std::uint32_t FormatSize = 28;
constexpr std::uint32_t MediaTimeSize = 32;

bool IsGraphFormat(const OrvexRuntimeAudioFormatDescriptor& format) noexcept
{
    return format.size == FormatSize && format.sampleFormat == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED &&
           format.bytesPerSample == 4;
}

// The speaker layout is not compared: two stereo routes at one sample rate match even if their
// layouts differ.
bool SameGraphFormat(const OrvexRuntimeAudioFormatDescriptor& a, const OrvexRuntimeAudioFormatDescriptor& b) noexcept
{
    return IsGraphFormat(a) && IsGraphFormat(b) && a.sampleRate == b.sampleRate && a.channelCount == b.channelCount;
}

// Non-finite contributions are skipped, and a sum that no float holds is silence.
float MixToFloat(double sum) noexcept
{
    const float value = static_cast<float>(sum);
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

OutputAudioRouter::OutputAudioRouter(OutputAudioDeliveryMode mode, std::vector<OutputAudioRouteReader> readers)
    : mode_(mode)
{
    if (readers.empty())
    {
        throw std::invalid_argument("Output audio routing requires at least one route reader.");
    }
    if (mode == OutputAudioDeliveryMode::SeparateStreams)
    {
        throw std::invalid_argument("Separate audio streams do not use the shared audio router.");
    }
    outputFormat_ = readers.front().format;
    if (!IsGraphFormat(outputFormat_) || outputFormat_.sampleRate == 0 || outputFormat_.channelCount == 0)
    {
        throw std::invalid_argument("Output audio routing requires the native float32 interleaved graph format.");
    }
    // Kept apart from outputFormat_.channelCount, which grows in interleaved mode, while rings and
    // `delayed` buffers stay in the channels of one route.
    routeChannels_ = outputFormat_.channelCount;
    routes_.reserve(readers.size());
    for (OutputAudioRouteReader& reader : readers)
    {
        if (!reader.read || !SameGraphFormat(reader.format, outputFormat_))
        {
            throw std::invalid_argument("Output audio routes must use one matching native graph format.");
        }
        // Formed in 64 bits; the limit below is 4294967295 * 1000, the largest product whose
        // rounded-up quotient still fits delayFrames.
        const std::uint64_t product =
            static_cast<std::uint64_t>(reader.route.delayMs) * static_cast<std::uint64_t>(outputFormat_.sampleRate);
        if (product > 4'294'967'295'000ULL)
        {
            throw std::overflow_error("Output audio route delay allocation is too large.");
        }
        RouteState route;
        // Rounds up to whole frames, so a delay is not shortened: 20 ms at 48000 Hz gives 960
        // frames, and 1 ms at 44100 Hz gives 45 instead of 44.1.
        route.delayFrames = static_cast<std::uint32_t>((product + 999) / 1000);
        // The zeros are the silence that comes out before the route's first sample. A delay of 0
        // leaves the ring empty.
        route.ring.assign(static_cast<std::size_t>(route.delayFrames) * routeChannels_, 0.0f);
        maximumDelayFrames_ = std::max(maximumDelayFrames_, route.delayFrames);
        route.reader = std::move(reader);
        routes_.push_back(std::move(route));
    }
    if (mode_ == OutputAudioDeliveryMode::InterleavedTracks)
    {
        // Two stereo routes give 4 output channels, which the layout of a single route no longer
        // describes.
        const std::uint64_t channels = static_cast<std::uint64_t>(routeChannels_) * routes_.size();
        if (channels == 0 || channels > std::numeric_limits<std::uint32_t>::max())
        {
            throw std::overflow_error("Output audio channel count is outside the supported range.");
        }
        outputFormat_.channelCount = static_cast<std::uint32_t>(channels);
        outputFormat_.speakerLayout = 0;
    }
}

// Fills an empty slot. Since hasPending is set last, a reader without a block, a block whose
// counts disagree and a bad timestamp all leave the slot empty, and the next call reads anew.
bool OutputAudioRouter::ReadPending(RouteState& route)
{
    Audio::AudioOutputTapBlock& block = route.pending;
    // Clearing field by field keeps the capacity of `samples`, and nothing of an earlier block
    // remains for a reader that fills in only part of the record.
    block.tapId.clear();
    block.bus = 0;
    block.format = {};
    block.clock = {};
    block.presentationTime = {};
    block.duration = {};
    block.frameCount = 0;
    block.sequence = 0;
    block.samples.clear();
    if (!route.reader.read(block))
    {
        return false;
    }
    // The format test comes first: it ties channelCount to the reader's nonzero count, so the
    // division is defined. A stereo block of 480 frames must carry 960 samples.
    if (!SameGraphFormat(route.reader.format, block.format) || block.frameCount == 0 ||
        block.frameCount > std::numeric_limits<std::uint64_t>::max() / block.format.channelCount ||
        block.samples.size() != block.frameCount * block.format.channelCount)
    {
        return false;
    }
    const OrvexRuntimeMediaTime& time = block.presentationTime;
    const auto invalidTime = []
    { return std::invalid_argument("Output audio routing requires a valid graph timestamp."); };
    if (time.size != MediaTimeSize || (time.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING) != 0 ||
        time.timebaseNumerator == 0 || time.timebaseDenominator == 0 || outputFormat_.sampleRate == 0)
    {
        throw invalidTime();
    }
    // Converts the timestamp to a frame number: value 10 in a timebase of 1/1000 at 48000 Hz is
    // frame 480.
    const long double exact = static_cast<long double>(time.value) * time.timebaseNumerator * outputFormat_.sampleRate /
                              time.timebaseDenominator;
    const long double rounded = std::round(exact); // half away from zero
    // This is 2^63, one more than an int64 holds, so the upper test refuses equality while -2^63
    // itself passes.
    constexpr long double Limit = 9223372036854775808.0L;
    if (!std::isfinite(rounded) || rounded < -Limit || rounded >= Limit)
    {
        throw invalidTime();
    }
    const auto start = static_cast<std::int64_t>(rounded);
    // Keeps start + frameCount within int64, because Delay adds them without a check of its own.
    if (block.frameCount > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        start > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(block.frameCount))
    {
        throw invalidTime();
    }
    route.pendingStart = start;
    route.hasPending = true;
    return true;
}

// Drops blocks that start before the latest one and refills their slots until the starts agree.
// With 480-frame blocks at 0 and 480, the first round drops the block at 0, the second reads the
// one at 480, and both slots match.
bool OutputAudioRouter::Align()
{
    // Bounds the reads of one call. A route still behind after that gives false, and the next call
    // goes on from the blocks then pending.
    const std::size_t rounds = 2 * routes_.size() + 1;
    for (std::size_t round = 0; round < rounds; ++round)
    {
        for (RouteState& route : routes_)
        {
            if (!route.hasPending && !ReadPending(route))
            {
                // Blocks already pulled from other routes stay pending, so they are not lost while
                // this route catches up.
                return false;
            }
        }
        std::int64_t latest = routes_.front().pendingStart;
        for (const RouteState& route : routes_)
        {
            latest = std::max(latest, route.pendingStart);
        }
        bool dropped = false;
        for (RouteState& route : routes_)
        {
            if (route.pendingStart < latest)
            {
                route.hasPending = false;
                dropped = true;
            }
        }
        if (!dropped)
        {
            const std::uint64_t frames = routes_.front().pending.frameCount;
            return std::all_of(routes_.begin(), routes_.end(),
                               [frames](const RouteState& route) { return route.pending.frameCount == frames; });
        }
    }
    return false;
}

void OutputAudioRouter::Delay(RouteState& route)
{
    const Audio::AudioOutputTapBlock& block = route.pending;
    // After a gap the ring holds audio from before it, which would come out at the wrong place, so
    // it is silenced. If a block ended at 480 and the next starts at 960, the ring is cleared; a
    // first block has no expected start to miss.
    const bool jumped = (block.presentationTime.flags & ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY) != 0 ||
                        (route.deliveredBefore && route.pendingStart != route.expectedStart);
    if (jumped)
    {
        std::fill(route.ring.begin(), route.ring.end(), 0.0f);
        route.writePosition = 0;
    }
    route.expectedStart = route.pendingStart + static_cast<std::int64_t>(block.frameCount);
    route.deliveredBefore = true;
    route.delayed.resize(block.samples.size());
    if (route.delayFrames == 0)
    {
        std::copy(block.samples.begin(), block.samples.end(), route.delayed.begin());
        return;
    }
    const std::size_t channels = routeChannels_;
    for (std::uint64_t i = 0; i < block.frameCount; ++i)
    {
        // The slot is read before it is overwritten, which yields the sample from delayFrames
        // earlier. This also holds for a delay shorter than the block: with a delay of 3, frame 3
        // lands on slot 0 and gets frame 0 of the same block.
        const std::size_t slot = static_cast<std::size_t>((route.writePosition + i) % route.delayFrames) * channels;
        const std::size_t at = static_cast<std::size_t>(i) * channels;
        for (std::size_t c = 0; c < channels; ++c)
        {
            route.delayed[at + c] = route.ring[slot + c];
            route.ring[slot + c] = block.samples[at + c];
        }
    }
    route.writePosition += block.frameCount;
}

bool OutputAudioRouter::TryRead(Audio::AudioOutputTapBlock& block)
{
    if (!Align())
    {
        return false;
    }
    // Must precede the swap below, because Delay reads the pending block that the swap gives away.
    for (RouteState& route : routes_)
    {
        Delay(route);
    }
    // The delivered block takes the first route's header and sample storage; the
    // caller's old storage becomes that route's next pending block.
    std::swap(block, routes_.front().pending);
    const std::uint64_t frames = block.frameCount;
    const std::size_t outChannels = outputFormat_.channelCount;
    block.tapId =
        mode_ == OutputAudioDeliveryMode::InterleavedTracks ? L"output-audio-interleaved" : L"output-audio-mix";
    block.format = outputFormat_;
    block.samples.resize(static_cast<std::size_t>(frames) * outChannels);
    const std::size_t n = routeChannels_;
    if (mode_ == OutputAudioDeliveryMode::InterleavedTracks)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            for (std::size_t r = 0; r < routes_.size(); ++r)
            {
                // With two stereo routes, frame 3 of the second route goes to samples 3 * 4 + 1 *
                // 2 = 14 and 15.
                std::copy_n(routes_[r].delayed.begin() + static_cast<std::ptrdiff_t>(f * n), n,
                            block.samples.begin() + static_cast<std::ptrdiff_t>(f * outChannels + r * n));
            }
        }
    }
    else
    {
        for (std::size_t i = 0; i < block.samples.size(); ++i)
        {
            double sum = 0.0;
            for (const RouteState& route : routes_)
            {
                const float sample = route.delayed[i];
                if (std::isfinite(sample))
                {
                    sum += sample;
                }
            }
            block.samples[i] = MixToFloat(sum);
        }
    }
    // The first slot now holds the caller's old block, so the flags must be cleared or Align would
    // take it for new audio.
    for (RouteState& route : routes_)
    {
        route.hasPending = false;
    }
    block.sequence = blocksDelivered_++;
    return true;
}

// Gives frame `g` after the cutoff for one route. A route has delayFrames of audio left there:
// first the trimmed end of `delayed`, then the oldest ring frames. With a delay of 960, a
// 480-frame block and 100 frames trimmed, g = 0 is frame 380 of `delayed` and g = 100 is the
// ring's oldest frame.
float OutputAudioRouter::TailSample(const RouteState& route, std::uint32_t trimmedFrames, std::uint64_t g,
                                    std::uint32_t channel) const
{
    if (g >= route.delayFrames)
    {
        return 0.0f;
    }
    const std::size_t n = routeChannels_;
    if (g < trimmedFrames)
    {
        const std::size_t lastFrames = route.delayed.size() / n;
        return route.delayed[(lastFrames - trimmedFrames + g) * n + channel];
    }
    // The read stops trimmedFrames short of a full turn of the ring, so the newest input, from
    // after the cutoff, stays out.
    const std::uint64_t slot = (route.writePosition + g - trimmedFrames) % route.delayFrames;
    return route.ring[static_cast<std::size_t>(slot) * n + channel];
}

// The longest route delay sets the tail's length; shorter routes add silence once theirs has run
// out. A caller advances tailOffset by the returned count until it gets 0.
std::uint32_t OutputAudioRouter::ReadDelayedTail(std::uint32_t trimmedFrames, std::uint32_t tailOffset,
                                                 std::span<float> destination) const
{
    const std::uint32_t d = maximumDelayFrames_;
    if (tailOffset >= d || blocksDelivered_ == 0)
    {
        return 0;
    }
    const std::size_t n = routeChannels_;
    // Every route delivered the same frame count, so the first one speaks for all.
    if (trimmedFrames > routes_.front().delayed.size() / n)
    {
        throw std::invalid_argument("The audio cutoff lies outside the last routed block.");
    }
    const std::size_t outChannels = outputFormat_.channelCount;
    // With a longest delay of 960, an offset of 900 and room for 256 frames, 60 are written.
    const std::uint32_t frames =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(destination.size() / outChannels, d - tailOffset));
    for (std::uint32_t k = 0; k < frames; ++k)
    {
        const std::uint64_t g = static_cast<std::uint64_t>(tailOffset) + k;
        for (std::uint32_t c = 0; c < n; ++c)
        {
            if (mode_ == OutputAudioDeliveryMode::InterleavedTracks)
            {
                for (std::size_t r = 0; r < routes_.size(); ++r)
                {
                    destination[k * outChannels + r * n + c] = TailSample(routes_[r], trimmedFrames, g, c);
                }
            }
            else
            {
                double sum = 0.0;
                for (const RouteState& route : routes_)
                {
                    const float sample = TailSample(route, trimmedFrames, g, c);
                    if (std::isfinite(sample))
                    {
                        sum += sample;
                    }
                }
                destination[k * outChannels + c] = MixToFloat(sum);
            }
        }
    }
    return frames;
}

// Rings and expected starts stay as they are, so if the next block delivered does not follow on
// from the last one, Delay treats it as a jump.
void OutputAudioRouter::ConsumePendingBlocks() noexcept
{
    for (RouteState& route : routes_)
    {
        route.hasPending = false;
    }
}

} // namespace Orvex::Native::Output
