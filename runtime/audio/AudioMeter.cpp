/*
 * Turns blocks of audio samples into per-channel meter readings in decibels, percent and colour
 * zones. Measurement and ballistics are separate stages: Measure reduces a block to linear RMS and
 * peak values, and UpdateBallistics applies gain, decay, holds and clip latches to them using the
 * clock. Both stages work on a MeterState kept per identity, which PrepareMeter must size before
 * the CalculateInto or CalculateMeasuredInto calls. The snapshot passed in must already have one
 * channel entry per block channel. CalculateMeasuredInto skips the first stage, so one measurement
 * can feed several meters with different gains.
 */
#include "runtime/audio/AudioMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Orvex::Native::Audio
{

namespace
{

// Marks a level with no signal or no reading yet. Because it is not finite, the next measured
// value replaces it directly instead of being smoothed or held against it.
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();

// Inclusive lower bounds in decibels of the Warning and Error zones: a level equal to a bound
// already belongs to the higher zone.
struct ZoneThresholds
{
    float warning;
    float error;
};

// True peak limits sit 7 dB above the sample peak ones. Any type other than True gets the sample
// limits.
ZoneThresholds Thresholds(AudioPeakMeterType type) noexcept
{
    return type == AudioPeakMeterType::True ? ZoneThresholds{-13.0f, -2.0f} : ZoneThresholds{-20.0f, -9.0f};
}

float ToDecibels(float value) noexcept
{
    // The negated comparison also catches NaN, which a plain test for value <= 0 would let through
    // to log10.
    if (!(value > 0.0f))
    {
        return kNegativeInfinity;
    }
    if (std::isinf(value))
    {
        return std::numeric_limits<float>::infinity();
    }
    // Amplitude ratio to decibels: 1.0 gives 0 dB and 0.5 gives about -6.02 dB.
    return 20.0f * std::log10(value);
}

// The tests run from the most urgent down, so a clip latch wins even when the level itself has
// already fallen. With sample peak limits and no latch, -30 dB is Normal, -12 dB is Warning, -9 dB
// is Error and 0 dB is Clip.
std::uint8_t Zone(float decibels, bool clipping, float floor, ZoneThresholds thresholds) noexcept
{
    if (clipping || (std::isfinite(decibels) && decibels >= 0.0f))
    {
        return static_cast<std::uint8_t>(AudioMeterZone::Clip);
    }
    if (!std::isfinite(decibels) || decibels < floor)
    {
        return static_cast<std::uint8_t>(AudioMeterZone::Silent);
    }
    if (decibels < thresholds.warning)
    {
        return static_cast<std::uint8_t>(AudioMeterZone::Normal);
    }
    return static_cast<std::uint8_t>(decibels < thresholds.error ? AudioMeterZone::Warning : AudioMeterZone::Error);
}

// Overwrites values but keeps the vector sizes, so it allocates nothing and the state still passes
// CheckPrepared afterwards. The sample history is zeroed too, otherwise old samples would count
// towards the next block's peak.
void ClearBallistics(AudioMeterCalculator::MeterState& state) noexcept
{
    for (auto& history : state.history)
    {
        history.fill(0.0f);
    }
    std::fill(state.rmsDb.begin(), state.rmsDb.end(), kNegativeInfinity);
    std::fill(state.peakDb.begin(), state.peakDb.end(), kNegativeInfinity);
    std::fill(state.peakHoldDb.begin(), state.peakHoldDb.end(), kNegativeInfinity);
    std::fill(state.inputPeakDb.begin(), state.inputPeakDb.end(), kNegativeInfinity);
    std::fill(state.peakHoldTime.begin(), state.peakHoldTime.end(), 0.0);
    std::fill(state.inputPeakHoldTime.begin(), state.inputPeakHoldTime.end(), 0.0);
    std::fill(state.inputClipUntil.begin(), state.inputClipUntil.end(), 0.0);
    std::fill(state.clipUntil.begin(), state.clipUntil.end(), 0.0);
    state.lastTime = 0.0;
    state.lastMeasuredTime = 0.0;
    state.hasLastTime = false;
    state.hasMeasured = false;
}

bool MediaTimeSeconds(const OrvexRuntimeMediaTime& time, double& seconds) noexcept
{
    // The size must match exactly, so a zero-initialised time counts as absent and the caller
    // moves on to its next time source. The denominator test prevents a division by zero.
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseDenominator == 0)
    {
        return false;
    }
    // The value becomes a double before the multiplication, so large tick counts cannot overflow
    // an integer. A value of 96000 with timebase 1/48000 gives 2 seconds.
    seconds = static_cast<double>(time.value) * time.timebaseNumerator / time.timebaseDenominator;
    return true;
}

// Reads one sample of any supported layout as a float, with full scale at 1.0. Planar formats use
// one plane per channel; interleaved ones keep all channels in plane 0 and add a channel offset.
float ReadSample(const OrvexRuntimeAudioBlockView& block, std::uint32_t channel, std::uint64_t frame) noexcept
{
    const OrvexRuntimeAudioFormatDescriptor& format = block.format;
    const bool planar = IsPlanarAudioFormat(format.sampleFormat);
    const OrvexRuntimeAudioPlaneView& plane = block.planes[planar ? channel : 0];
    const std::uint64_t frameBytes =
        planar ? format.bytesPerSample : static_cast<std::uint64_t>(format.bytesPerSample) * format.channelCount;
    // A stride of zero means tightly packed frames. For interleaved 16-bit stereo the frame is 4
    // bytes, so channel 1 of frame 10 starts at byte 10 * 4 + 1 * 2 = 42.
    const std::uint64_t stride = plane.strideBytes != 0 ? plane.strideBytes : frameBytes;
    const auto* base = static_cast<const unsigned char*>(plane.data) + frame * stride +
                       (planar ? 0 : static_cast<std::uint64_t>(channel) * format.bytesPerSample);
    switch (format.sampleFormat)
    {
    case 1:
    case 2:
    {
        float value;
        std::memcpy(&value, base, sizeof value);
        // A single NaN or infinity would otherwise spoil the sum of squares for the whole block
        // and stay in the history.
        return std::isfinite(value) ? value : 0.0f;
    }
    case 3:
    case 4:
    {
        std::int16_t value;
        std::memcpy(&value, base, sizeof value);
        // Negative full scale maps to exactly -1.0 and so reaches the clip threshold, while 32767
        // maps to about 0.99997 and stays just below it.
        return static_cast<float>(value) * (1.0f / 32768.0f);
    }
    // CalculateInto admits formats 1 to 6 only, so 5 and 6 arrive here. The largest positive value
    // rounds up to 1.0 when converted to float, so both ends of the range can clip.
    default:
    {
        std::int32_t value;
        std::memcpy(&value, base, sizeof value);
        return static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
    }
}

} // namespace

// The identity and the clock are not carried over; the fixed-size form holds only levels and
// flags.
void CopyMeterValue(const AudioMeterSnapshot& meter, AudioMeterFrameValueSnapshot& value) noexcept
{
    const std::size_t count = std::min<std::size_t>(meter.channels.size(), kAudioMaxChannels);
    value.channelCount = static_cast<std::uint32_t>(count);
    for (std::size_t c = 0; c < count; ++c)
    {
        value.channels[c] = meter.channels[c];
    }
    // Clears the unused slots so that a reused value does not keep channels of an earlier, wider
    // meter.
    for (std::size_t c = count; c < kAudioMaxChannels; ++c)
    {
        value.channels[c] = AudioMeterChannelSnapshot{};
    }
    value.muted = meter.muted;
    value.reserved = meter.reserved;
}

std::uint32_t AudioMeterCalculator::PackSettings(AudioMeterSettings settings) noexcept
{
    // Decay rate in the low 16 bits, peak type in the high 16. Slow with True packs to 0x00020003,
    // and Fast with Sample gives 0x00010001, the initial value of packed_.
    return (static_cast<std::uint32_t>(settings.decayRate) & 0xFFFFu) |
           ((static_cast<std::uint32_t>(settings.peakType) & 0xFFFFu) << 16);
}

AudioMeterSettings AudioMeterCalculator::UnpackSettings(std::uint32_t packed) noexcept
{
    return {static_cast<AudioMeterDecayRate>(packed & 0xFFFFu), static_cast<AudioPeakMeterType>(packed >> 16)};
}

float AudioMeterCalculator::WarningScale(AudioPeakMeterType type) noexcept
{
    // Division by 100 turns the percent position into a fraction. It uses the same limits as Zone,
    // so a mark drawn from it agrees with the zone colours.
    return DecibelsToPercent(Thresholds(type).warning) / 100.0f;
}

float AudioMeterCalculator::ErrorScale(AudioPeakMeterType type) noexcept
{
    return DecibelsToPercent(Thresholds(type).error) / 100.0f;
}

void AudioMeterCalculator::Configure(AudioMeterSettings settings)
{
    const auto decay = static_cast<std::uint32_t>(settings.decayRate);
    const auto peak = static_cast<std::uint32_t>(settings.peakType);
    // Checked before packed_ is written, so rejected settings leave the current ones in force.
    // Accepted settings apply from the next calculation on and do not clear existing meter states.
    if (decay < 1 || decay > 3 || peak < 1 || peak > 2)
    {
        throw AudioException("Audio meter settings are outside the supported values.", AudioErrorCode::InvalidArgument);
    }
    packed_ = PackSettings(settings);
}

AudioMeterSettings AudioMeterCalculator::Settings() const noexcept
{
    return UnpackSettings(packed_);
}

void AudioMeterCalculator::PrepareMeter(const std::wstring& identity, std::uint32_t channelCount)
{
    if (identity.empty() || channelCount < 1 || channelCount > kAudioMaxChannels)
    {
        throw AudioException("Audio meter preparation requires a valid identity and channel count.",
                             AudioErrorCode::InvalidArgument);
    }
    // Inserts an empty state for a new identity. References to unordered_map elements survive a
    // rehash, so preparing further meters does not invalidate pointers handed out by
    // FindMeterState.
    MeterState& state = states_[identity];
    const std::size_t n = channelCount;
    // Repeated preparation with the same channel count returns here and keeps the running levels
    // and holds.
    if (state.history.size() == n && state.rmsDb.size() == n && state.peakDb.size() == n &&
        state.peakHoldDb.size() == n && state.inputPeakDb.size() == n && state.peakHoldTime.size() == n &&
        state.inputPeakHoldTime.size() == n && state.inputClipUntil.size() == n && state.clipUntil.size() == n)
    {
        return;
    }
    state.history.resize(n);
    state.rmsDb.resize(n);
    state.peakDb.resize(n);
    state.peakHoldDb.resize(n);
    state.inputPeakDb.resize(n);
    state.peakHoldTime.resize(n);
    state.inputPeakHoldTime.resize(n);
    state.inputClipUntil.resize(n);
    state.clipUntil.resize(n);
    // Resizing keeps the values of the surviving channels, so everything is cleared to start all
    // channels from the same blank state.
    ClearBallistics(state);
}

// The convenient form: it prepares the state and builds a new snapshot on each call, both of which
// can allocate, so it does not suit the real-time path.
AudioMeterSnapshot AudioMeterCalculator::Calculate(const std::wstring& identity,
                                                   const OrvexRuntimeAudioBlockView& block,
                                                   const OrvexRuntimeClockObservation& clock, float gain, bool muted)
{
    AudioMeterSnapshot snapshot;
    snapshot.identity = identity;
    PrepareMeter(identity, block.format.channelCount);
    snapshot.channels.resize(block.format.channelCount);
    CalculateInto(snapshot, block, clock, gain, muted, true, nullptr);
    return snapshot;
}

void AudioMeterCalculator::CheckPrepared(const MeterState& state, const AudioMeterSnapshot& snapshot,
                                         std::uint32_t channels)
{
    // Two state vectors stand for all nine, because PrepareMeter sizes them together. The snapshot
    // is checked as well, since UpdateBallistics writes its channels by index without resizing.
    if (state.history.size() != channels || state.rmsDb.size() != channels || snapshot.channels.size() != channels)
    {
        throw AudioException("Audio meter storage was not prepared before realtime processing.",
                             AudioErrorCode::InvalidState);
    }
}

AudioMeterCalculator::MeterState& AudioMeterCalculator::PreparedState(const AudioMeterSnapshot& snapshot,
                                                                      std::uint32_t channels)
{
    // Uses find rather than the index operator, which would insert, and so allocate, for an
    // unknown identity.
    const auto found = states_.find(snapshot.identity);
    if (found == states_.end())
    {
        throw AudioException("Audio meter storage was not prepared before realtime processing.",
                             AudioErrorCode::InvalidState);
    }
    CheckPrepared(found->second, snapshot, channels);
    return found->second;
}

AudioMeterCalculator::MeterState* AudioMeterCalculator::FindMeterState(const std::wstring& identity) noexcept
{
    const auto found = states_.find(identity);
    return found == states_.end() ? nullptr : &found->second;
}

void AudioMeterCalculator::CalculateInto(AudioMeterSnapshot& snapshot, const OrvexRuntimeAudioBlockView& block,
                                         const OrvexRuntimeClockObservation& clock, float gain, bool muted,
                                         bool measure, AudioMeterMeasurementFrame* measurement)
{
    // Validation comes first because the channel count of the block is already used for the state
    // lookup. The overload on a state validates again, as callers can reach it directly.
    ValidateAudioBlockView(block);
    CalculateInto(PreparedState(snapshot, block.format.channelCount), snapshot, block, clock, gain, muted, measure,
                  measurement);
}

void AudioMeterCalculator::CalculateInto(MeterState& state, AudioMeterSnapshot& snapshot,
                                         const OrvexRuntimeAudioBlockView& block,
                                         const OrvexRuntimeClockObservation& clock, float gain, bool muted,
                                         bool measure, AudioMeterMeasurementFrame* measurement)
{
    ValidateAudioBlockView(block);
    const std::uint32_t channels = block.format.channelCount;
    CheckPrepared(state, snapshot, channels);
    if (block.format.sampleFormat < 1 || block.format.sampleFormat > 6)
    {
        throw AudioException("Audio meter sample format is unsupported.", AudioErrorCode::UnsupportedFormat);
    }
    // Clearing must precede Measure, so that samples from before the gap are not joined with the
    // new ones in the peak window.
    if (block.discontinuityFlags != 0)
    {
        ClearBallistics(state);
    }
    AudioMeterMeasurementFrame frame;
    frame.channelCount = channels;
    // Without measuring, the frame keeps its channel count but has zero levels. UpdateBallistics
    // then reads only the count, yet a caller that asked for the measurement receives those zeros.
    if (measure)
    {
        Measure(state, block, frame);
    }
    if (measurement != nullptr)
    {
        *measurement = frame;
    }
    // One gain for every channel here; CalculateMeasuredInto takes a separate gain per channel
    // instead.
    float gains[kAudioMaxChannels];
    std::fill(std::begin(gains), std::end(gains), gain);
    UpdateBallistics(state, snapshot, frame, block, clock, gains, muted, measure);
}

void AudioMeterCalculator::CalculateMeasuredInto(AudioMeterSnapshot& snapshot,
                                                 const AudioMeterMeasurementFrame& measurement,
                                                 const OrvexRuntimeAudioBlockView& block,
                                                 const OrvexRuntimeClockObservation& clock,
                                                 const float gains[kAudioMaxChannels], bool muted, bool measured)
{
    if (measurement.channelCount != block.format.channelCount)
    {
        throw AudioException("Audio meter measurements do not match the graph channel count.",
                             AudioErrorCode::InvalidArgument);
    }
    CalculateMeasuredInto(PreparedState(snapshot, block.format.channelCount), snapshot, measurement, block, clock,
                          gains, muted, measured);
}

// Applies an earlier measurement to this meter. The sample history is not advanced, because no
// samples are read; the block supplies only its format, timing and discontinuity flags.
void AudioMeterCalculator::CalculateMeasuredInto(MeterState& state, AudioMeterSnapshot& snapshot,
                                                 const AudioMeterMeasurementFrame& measurement,
                                                 const OrvexRuntimeAudioBlockView& block,
                                                 const OrvexRuntimeClockObservation& clock,
                                                 const float gains[kAudioMaxChannels], bool muted, bool measured)
{
    if (measurement.channelCount != block.format.channelCount)
    {
        throw AudioException("Audio meter measurements do not match the graph channel count.",
                             AudioErrorCode::InvalidArgument);
    }
    CheckPrepared(state, snapshot, block.format.channelCount);
    if (block.discontinuityFlags != 0)
    {
        ClearBallistics(state);
    }
    UpdateBallistics(state, snapshot, measurement, block, clock, gains, muted, measured);
}

// Fills RMS and peak per channel before gain, choosing a path by layout and peak type. In each
// path the RMS covers this block alone, while the peak also includes the four samples kept from
// the previous block. Each path leaves the newest four samples in the history, oldest first, so
// that the next call can continue across the block boundary.
void AudioMeterCalculator::Measure(MeterState& state, const OrvexRuntimeAudioBlockView& block,
                                   AudioMeterMeasurementFrame& frame) const
{
    // Each row weighs four consecutive samples, oldest first, to estimate one point between them;
    // the last two rows mirror the first two. For samples 0, 0.8, 0.8, 0 the second row gives 0.8
    // * (0.504551 + 0.756827), about 1.009, so a true peak can clip where no sample does.
    static constexpr float kTaps[4][4] = {
        {-0.103943f, 0.233872f, 0.935489f, -0.155915f},
        {-0.189207f, 0.504551f, 0.756827f, -0.216236f},
        {-0.216236f, 0.756827f, 0.504551f, -0.189207f},
        {-0.155915f, 0.935489f, 0.233872f, -0.103943f},
    };
    const bool truePeak = UnpackSettings(packed_).peakType == AudioPeakMeterType::True;
    const std::uint64_t frames = block.frameCount;
    const std::uint32_t channels = frame.channelCount;
    // Direct float indexing is valid only when frames follow each other without gaps, hence the
    // stride test: zero or exactly four bytes per channel.
    const bool packedFloat = block.format.sampleFormat == 1 &&
                             (block.planes[0].strideBytes == 0 || block.planes[0].strideBytes == 4ull * channels);
    if (packedFloat && !truePeak)
    {
        // The mix's own blocks: one pass over the interleaved samples for all channels.
        const auto* samples = static_cast<const float*>(block.planes[0].data);
        // Squares are summed in double, since adding many small values to a growing float total
        // would lose precision.
        double sums[kAudioMaxChannels] = {};
        float peaks[kAudioMaxChannels] = {};
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            for (float h : state.history[c])
            {
                peaks[c] = std::max(peaks[c], std::fabs(h));
            }
        }
        // The stereo case keeps its totals in locals and gives the same result as the general loop
        // below.
        if (channels == 2)
        {
            double totalLeft = 0.0, totalRight = 0.0;
            float peakLeft = peaks[0], peakRight = peaks[1];
            for (std::uint64_t n = 0; n < frames; ++n)
            {
                float l = samples[2 * n];
                float r = samples[2 * n + 1];
                l = std::isfinite(l) ? l : 0.0f;
                r = std::isfinite(r) ? r : 0.0f;
                totalLeft += static_cast<double>(l) * l;
                totalRight += static_cast<double>(r) * r;
                peakLeft = std::max(peakLeft, std::fabs(l));
                peakRight = std::max(peakRight, std::fabs(r));
            }
            sums[0] = totalLeft;
            sums[1] = totalRight;
            peaks[0] = peakLeft;
            peaks[1] = peakRight;
        }
        else
        {
            for (std::uint64_t n = 0; n < frames; ++n)
            {
                for (std::uint32_t c = 0; c < channels; ++c)
                {
                    float x = samples[n * channels + c];
                    x = std::isfinite(x) ? x : 0.0f;
                    sums[c] += static_cast<double>(x) * x;
                    peaks[c] = std::max(peaks[c], std::fabs(x));
                }
            }
        }
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            std::array<float, 4>& history = state.history[c];
            // With a history of a, b, c, d and a block of two frames x, y, keep is 2 and the
            // result is c, d, x, y. Ascending order matters because the shift is done in place.
            const std::uint64_t keep = std::min<std::uint64_t>(frames, 4);
            // Older history shifts forward when the block is shorter than four frames.
            for (std::uint64_t k = 0; k < 4 - keep; ++k)
            {
                history[k] = history[k + keep];
            }
            for (std::uint64_t k = 0; k < keep; ++k)
            {
                const float x = samples[(frames - keep + k) * channels + c];
                // The source block is never modified, so non-finite samples have to be replaced
                // again here.
                history[4 - keep + k] = std::isfinite(x) ? x : 0.0f;
            }
            frame.rms[c] = static_cast<float>(std::sqrt(sums[c] / static_cast<double>(frames)));
            frame.peak[c] = peaks[c];
        }
        return;
    }
    if (packedFloat && truePeak)
    {
        // Each channel in runs of 256 samples behind its last three, so the four
        // interpolated points of every window are computed without branches.
        const auto* samples = static_cast<const float*>(block.planes[0].data);
        constexpr std::size_t kRun = 256;
        float run[kRun + 3];
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            std::array<float, 4>& history = state.history[c];
            float peak = 0.0f;
            for (float h : history)
            {
                peak = std::max(peak, std::fabs(h));
            }
            double sum = 0.0;
            // The first window needs three earlier samples. The oldest history entry is left out
            // of it and counts only through the peak seeded above.
            run[0] = history[1];
            run[1] = history[2];
            run[2] = history[3];
            for (std::uint64_t start = 0; start < frames; start += kRun)
            {
                const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kRun, frames - start));
                for (std::size_t k = 0; k < count; ++k)
                {
                    const float x = samples[(start + k) * channels + c];
                    run[3 + k] = std::isfinite(x) ? x : 0.0f;
                }
                float runPeak = peak;
                for (std::size_t k = 0; k < count; ++k)
                {
                    const float a = run[k], b = run[k + 1], d = run[k + 2], x = run[k + 3];
                    sum += static_cast<double>(x) * x;
                    float m = std::fabs(x);
                    for (const auto& tap : kTaps)
                    {
                        m = std::max(m, std::fabs(tap[0] * a + tap[1] * b + tap[2] * d + tap[3] * x));
                    }
                    runPeak = std::max(runPeak, m);
                }
                peak = runPeak;
                // Moves the last three samples to the front so the next run continues without a
                // gap. The order must stay ascending: with a count of 1 the ranges overlap.
                run[0] = run[count];
                run[1] = run[count + 1];
                run[2] = run[count + 2];
            }
            // The last four samples, oldest first; a short block keeps older history.
            const std::uint64_t keep = std::min<std::uint64_t>(frames, 4);
            std::array<float, 4> next = history;
            for (std::uint64_t k = 0; k < 4 - keep; ++k)
            {
                next[k] = history[k + keep];
            }
            for (std::uint64_t k = 0; k < keep; ++k)
            {
                const float x = samples[(frames - keep + k) * channels + c];
                next[4 - keep + k] = std::isfinite(x) ? x : 0.0f;
            }
            history = next;
            frame.rms[c] = static_cast<float>(std::sqrt(sum / static_cast<double>(frames)));
            frame.peak[c] = peak;
        }
        return;
    }
    const auto* packedSamples = static_cast<const float*>(block.planes[0].data);
    // Remaining layouts are read sample by sample through ReadSample, which handles strides,
    // planes and integer formats. The peak and history rules are the same as above.
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        std::array<float, 4>& history = state.history[c];
        float peak = 0.0f;
        for (float h : history)
        {
            peak = std::max(peak, std::fabs(h));
        }
        double sum = 0.0;
        float w0 = history[0], w1 = history[1], w2 = history[2], w3 = history[3];
        for (std::uint64_t n = 0; n < frames; ++n)
        {
            float x;
            if (packedFloat)
            {
                x = packedSamples[n * channels + c];
                if (!std::isfinite(x))
                {
                    x = 0.0f;
                }
            }
            else
            {
                x = ReadSample(block, c, n);
            }
            sum += static_cast<double>(x) * x;
            // The window of the last four samples, oldest first.
            w0 = w1;
            w1 = w2;
            w2 = w3;
            w3 = x;
            peak = std::max(peak, std::fabs(x));
            if (truePeak)
            {
                for (const auto& tap : kTaps)
                {
                    peak = std::max(peak, std::fabs(tap[0] * w0 + tap[1] * w1 + tap[2] * w2 + tap[3] * w3));
                }
            }
        }
        // The final window becomes the history; with fewer than four frames it still contains
        // older samples.
        history = {w0, w1, w2, w3};
        frame.rms[c] = static_cast<float>(std::sqrt(sum / static_cast<double>(frames)));
        frame.peak[c] = peak;
    }
}

// Moves the meter state forward to the time of this call and writes it to the snapshot. Muting is
// only reported and does not lower any level.
void AudioMeterCalculator::UpdateBallistics(MeterState& state, AudioMeterSnapshot& snapshot,
                                            const AudioMeterMeasurementFrame& frame,
                                            const OrvexRuntimeAudioBlockView& block,
                                            const OrvexRuntimeClockObservation& clock, const float* gains, bool muted,
                                            bool measured) const
{
    snapshot.clock = clock;
    snapshot.muted = muted;

    // NaN means no time found yet. The sources are tried in order: monotonic clock, clock
    // position, presentation time of the block, and last the previous time plus the block
    // duration, or 0 on a first call.
    double now = std::numeric_limits<double>::quiet_NaN();
    if (clock.monotonicFrequency != 0)
    {
        now = static_cast<double>(static_cast<std::uint64_t>(clock.monotonicTime)) /
              static_cast<double>(static_cast<std::uint64_t>(clock.monotonicFrequency));
    }
    else
    {
        double seconds = 0.0;
        if (MediaTimeSeconds(clock.position, seconds))
        {
            now = seconds;
        }
    }
    double blockDuration = 0.0;
    {
        double seconds = 0.0;
        if (MediaTimeSeconds(block.duration, seconds) && std::isfinite(seconds) && seconds >= 0.0)
        {
            blockDuration = seconds;
        }
        else if (block.format.sampleRate != 0)
        {
            // Used when the block carries no usable duration: 480 frames at 48000 Hz last 0.01
            // seconds.
            blockDuration = static_cast<double>(block.frameCount) / block.format.sampleRate;
        }
    }
    if (!std::isfinite(now))
    {
        double seconds = 0.0;
        if (MediaTimeSeconds(block.presentationTime, seconds) && std::isfinite(seconds))
        {
            now = seconds;
        }
        else
        {
            now = state.hasLastTime ? state.lastTime + blockDuration : 0.0;
        }
    }
    double elapsed = 0.0;
    if (state.hasLastTime)
    {
        const double difference = now - state.lastTime;
        // A clock that stands still or runs backwards falls back to the block length, so the decay
        // goes on. On the first call elapsed stays 0 and nothing decays.
        elapsed = (difference > 0.0 && std::isfinite(difference)) ? difference : blockDuration;
    }

    const ZoneThresholds thresholds = Thresholds(UnpackSettings(packed_).peakType);
    const auto fill = [&](std::uint32_t c, bool inputClipping, bool clipping)
    {
        AudioMeterChannelSnapshot& out = snapshot.channels[c];
        out.channel = c;
        out.rmsDb = state.rmsDb[c];
        out.peakDb = state.peakDb[c];
        out.peakHoldDb = state.peakHoldDb[c];
        out.inputPeakDb = state.inputPeakDb[c];
        out.peakPercent = DecibelsToPercent(out.peakDb);
        out.rmsPercent = DecibelsToPercent(out.rmsDb);
        out.peakHoldPercent = DecibelsToPercent(out.peakHoldDb);
        out.muted = muted;
        out.inputClipping = inputClipping;
        out.clipping = clipping;
        // The two peaks have different silence floors: at -55 dB the peak after gain is still
        // Normal, while the input peak already counts as Silent.
        out.peakZone = Zone(out.peakDb, clipping, -60.0f, thresholds);
        out.inputPeakZone = Zone(out.inputPeakDb, inputClipping, -50.0f, thresholds);
    };

    const std::uint32_t channels = frame.channelCount;
    if (measured)
    {
        state.lastMeasuredTime = now;
        state.hasMeasured = true;
        const AudioMeterDecayRate rate = UnpackSettings(packed_).decayRate;
        // Fall rates in decibels per second. At the Fast rate, 0.02 seconds between calls lower
        // the peak by about 0.47 dB.
        const double perSecond =
            rate == AudioMeterDecayRate::Fast ? 23.53 : (rate == AudioMeterDecayRate::Slow ? 8.57 : 11.76);
        const float decay = static_cast<float>(perSecond * elapsed);
        const double rmsFactor = elapsed / 0.3;
        const double clipEnd = now + 1.0;
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            float g = gains[c];
            // An invalid or negative gain counts as zero, so the levels after gain become silent
            // while the input peak stays visible.
            if (!std::isfinite(g) || g < 0.0f)
            {
                g = 0.0f;
            }
            const float postRms = ToDecibels(frame.rms[c] * g);
            const float postPeak = ToDecibels(frame.peak[c] * g);
            const float prePeak = ToDecibels(frame.peak[c]);

            float& peakDb = state.peakDb[c];
            // Rises are taken over at once; only falls are slowed.
            if (postPeak >= peakDb || std::isnan(peakDb))
            {
                peakDb = postPeak;
            }
            else
            {
                const float floor = std::isnan(postPeak) ? -60.0f : std::min(0.0f, postPeak);
                float fallen = peakDb - decay;
                if (std::isnan(fallen))
                {
                    fallen = floor;
                }
                // The level falls by the decay but not below the current peak, and is capped at 0
                // dB. From -6 dB with a new peak of -40 dB and a decay of 0.47 it goes to -6.47
                // dB; from +3 dB it drops straight to 0 dB.
                peakDb = floor > fallen ? floor : std::min(fallen, 0.0f);
            }
            // An equal peak also renews the hold time. After 20 seconds without one, the hold
            // drops to the current peak, not to a maximum of the time between.
            if (postPeak >= state.peakHoldDb[c] || !std::isfinite(state.peakHoldDb[c]) ||
                now - state.peakHoldTime[c] > 20.0)
            {
                state.peakHoldDb[c] = postPeak;
                state.peakHoldTime[c] = now;
            }
            if (prePeak >= state.inputPeakDb[c] || !std::isfinite(state.inputPeakDb[c]) ||
                now - state.inputPeakHoldTime[c] > 1.0)
            {
                state.inputPeakDb[c] = prePeak;
                state.inputPeakHoldTime[c] = now;
            }
            float& rmsDb = state.rmsDb[c];
            if (!std::isfinite(rmsDb))
            {
                rmsDb = postRms;
            }
            else
            {
                // Moves part of the way towards the new level in proportion to elapsed time. With
                // 0.03 seconds the factor is 0.1 * 0.99, so a step from -20 to -10 dB reaches
                // -19.01 dB.
                float next = rmsDb + static_cast<float>((postRms - rmsDb) * rmsFactor * 0.99);
                // Silence makes the difference minus infinity, and with zero elapsed time the
                // product is NaN, which clamp would pass through.
                if (std::isnan(next))
                {
                    next = -60.0f;
                }
                rmsDb = std::clamp(next, -60.0f, 0.0f);
            }
            // Clipping is tested on linear values, once before and once after gain. A peak of 1.2
            // at gain 0.5 therefore latches the input flag only.
            if (frame.peak[c] >= 1.0f)
            {
                // The maximum keeps a later end time already set, so a clock that steps back
                // cannot shorten the latch.
                state.inputClipUntil[c] = std::max(state.inputClipUntil[c], clipEnd);
            }
            if (frame.peak[c] * g >= 1.0f)
            {
                state.clipUntil[c] = std::max(state.clipUntil[c], clipEnd);
            }
            const bool finite = std::isfinite(now);
            fill(c, finite && state.inputClipUntil[c] > now, finite && state.clipUntil[c] > now);
        }
    }
    else if (state.hasMeasured && std::isfinite(now) && now - state.lastMeasuredTime > 0.5)
    {
        ClearBallistics(state);
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            fill(c, false, false);
        }
    }
    else
    {
        // During a short pause only the mute flags are refreshed. The levels shown are those
        // already in the snapshot, so the caller should pass the same one again.
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            snapshot.channels[c].muted = muted;
        }
    }
    // Set after any clearing, which zeroes the time, and also on calls without a measurement. The
    // next measured call therefore decays only by the time since the latest call, not by the whole
    // pause.
    state.lastTime = now;
    state.hasLastTime = true;
}

// Destroys all states, so pointers from FindMeterState must be dropped and each meter prepared
// again before a real-time call. The configured settings remain.
void AudioMeterCalculator::Reset() noexcept
{
    states_.clear();
}

void AudioMeterCalculator::ResetMeter(const std::wstring& identity) noexcept
{
    // Erasing an unknown identity does nothing; pointers to the states of other meters stay valid.
    states_.erase(identity);
}

} // namespace Orvex::Native::Audio
