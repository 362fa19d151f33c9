#include "runtime/audio/filters/AudioFilterKernels.h"

#include "runtime/audio/AudioException.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

namespace Orvex::Native::Audio::FilterKernels
{
namespace
{

const AudioFilterParameterValue* Find(const AudioFilterNodeConfig& node, std::wstring_view name) noexcept
{
    for (const AudioFilterParameterValue& value : node.parameters)
    {
        if (value.name == name)
        {
            return &value;
        }
    }
    return nullptr;
}

// 10^(dB/20), as an exponential: the kernels call it once per frame or sample.
double DecibelsToFactor(double decibels) noexcept
{
    constexpr double kNaturalPerDecibel = 0.11512925464970228420; // ln(10) / 20
    return std::exp(decibels * kNaturalPerDecibel);
}

double LevelToDecibels(double level) noexcept
{
    return level <= 0.000001 ? -120.0 : 20.0 * std::log10(level);
}

// The one-pole coefficient of a time constant in milliseconds.
double TimeCoefficient(double milliseconds, double sampleRate) noexcept
{
    return std::exp(-1.0 / (milliseconds / 1000.0 * sampleRate));
}

double Smooth(double value, double target, double coefficient) noexcept
{
    return (value - target) * coefficient + target;
}

bool SameText(const wchar_t* text, std::size_t length, std::wstring_view other) noexcept
{
    return text != nullptr && std::wstring_view(text, length) == other;
}

} // namespace

double NumberParameter(const AudioFilterNodeConfig& node, std::wstring_view name)
{
    const AudioFilterParameterValue* value = Find(node, name);
    if (value == nullptr || value->kind != AudioFilterValueKind::Number || !std::isfinite(value->numberValue))
    {
        throw AudioException("Audio filter requires a finite numeric parameter.", AudioErrorCode::InvalidArgument);
    }
    return value->numberValue;
}

const std::wstring& TextParameter(const AudioFilterNodeConfig& node, std::wstring_view name)
{
    const AudioFilterParameterValue* value = Find(node, name);
    if (value == nullptr || value->kind != AudioFilterValueKind::Text)
    {
        throw AudioException("Audio filter requires a text parameter.", AudioErrorCode::InvalidArgument);
    }
    return value->textValue;
}

bool BooleanParameter(const AudioFilterNodeConfig& node, std::wstring_view name)
{
    const AudioFilterParameterValue* value = Find(node, name);
    if (value == nullptr || value->kind != AudioFilterValueKind::Boolean)
    {
        throw AudioException("Audio filter requires a boolean parameter.", AudioErrorCode::InvalidArgument);
    }
    return value->booleanValue;
}

void Compressor(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state,
                std::span<const AudioFilterSidechainBlock> sidechains)
{
    const double ratio = NumberParameter(node, L"ratio");
    const double threshold = NumberParameter(node, L"threshold");
    const double attackMs = NumberParameter(node, L"attack_time");
    const double releaseMs = NumberParameter(node, L"release_time");
    const double outputGain = NumberParameter(node, L"output_gain");
    const std::wstring& source = TextParameter(node, L"sidechain_source");
    const double sr = x.sampleRate;
    const double slope = 1.0 - 1.0 / ratio;
    const std::uint32_t m = x.channels;
    const std::uint64_t n = x.frames;

    // The detector reads the node's own signal, or another input's audio of this
    // quantum; a missing or short sidechain detects silence, so the compressor lets go.
    bool ownSignal = source.empty();
    const float* sidechain = nullptr;
    if (!ownSignal)
    {
        for (const AudioFilterSidechainBlock& block : sidechains)
        {
            if (SameText(block.sourceId, block.sourceIdLength, source))
            {
                if (block.samples != nullptr && block.sampleCount >= static_cast<std::uint64_t>(m) * n)
                {
                    sidechain = block.samples;
                }
                break;
            }
        }
    }
    const double attack = TimeCoefficient(attackMs, sr);
    const double release = TimeCoefficient(releaseMs, sr);
    double envelope = state.envelope;
    double lastReduction = state.gainReductionDb;
    for (std::uint64_t f = 0; f < n; ++f)
    {
        double peak = 0.0;
        for (std::uint32_t c = 0; c < m; ++c)
        {
            const double v = ownSignal ? x.At(f, c) : sidechain != nullptr ? sidechain[f * m + c] : 0.0;
            peak = std::max(peak, std::fabs(v));
        }
        envelope = Smooth(envelope, peak, peak > envelope ? attack : release);
        const double reduction = std::min((threshold - LevelToDecibels(envelope)) * slope, 0.0);
        const float gain = static_cast<float>(DecibelsToFactor(outputGain + reduction));
        for (std::uint32_t c = 0; c < m; ++c)
        {
            x.At(f, c) *= gain;
        }
        lastReduction = reduction;
    }
    state.envelope = envelope;
    state.gainReductionDb = lastReduction;
}

namespace
{

constexpr std::uint32_t kMaxLimiterChannels = 8;
// Frames levelled together: short enough for the stack and never longer than the
// lookahead, so a run reads its delayed samples before it overwrites any of them.
constexpr std::uint64_t kLimiterRun = 64;

using FloatQuad = float __attribute__((vector_size(16)));
using DoublePair = double __attribute__((vector_size(16)));

FloatQuad LoadQuad(const float* source) noexcept
{
    FloatQuad v;
    std::memcpy(&v, source, sizeof v);
    return v;
}

template <typename T> [[gnu::always_inline]] inline T Magnitude(T v) noexcept
{
    if constexpr (std::is_same_v<T, float>)
    {
        return std::fabs(v);
    }
    else
    {
        // The sign bits cleared: one operation, where a comparison and a select are three.
        static_assert(std::is_same_v<T, FloatQuad>);
        using Bits = std::int32_t __attribute__((vector_size(16)));
        return reinterpret_cast<FloatQuad>(reinterpret_cast<Bits>(v) & 0x7fffffff);
    }
}

template <typename T> [[gnu::always_inline]] inline T Larger(T a, T b) noexcept
{
    return a > b ? a : b;
}

template <typename T> [[gnu::always_inline]] inline T Smaller(T a, T b) noexcept
{
    return a < b ? a : b;
}

// The largest magnitude of the Catmull-Rom curve through p0..p3 at p1, p2 and the
// three quarter points between them, where an inter-sample peak hides. The curve at a
// fixed point is a fixed blend of the four samples, so each point is four products.
template <typename T> [[gnu::always_inline]] inline T InterSamplePeak(T p0, T p1, T p2, T p3) noexcept
{
    const T quarter = ((-0.0703125f * p0 + 0.8671875f * p1) + 0.2265625f * p2) + -0.0234375f * p3;
    const T half = ((-0.0625f * p0 + 0.5625f * p1) + 0.5625f * p2) + -0.0625f * p3;
    const T threeQuarters = ((-0.0234375f * p0 + 0.2265625f * p1) + 0.8671875f * p2) + -0.0703125f * p3;
    return Larger(Larger(Larger(Magnitude(p1), Magnitude(p2)), Magnitude(quarter)),
                  Larger(Magnitude(half), Magnitude(threeQuarters)));
}

// A sample through the gain that the limiter reads its input with: the float product
// a separate gain filter would have left, and silence where it overflows, as the chain
// clears between filters.
float GainedSample(float sample, float gain) noexcept
{
    const float gained = sample * gain;
    return std::fabs(gained) <= std::numeric_limits<float>::max() ? gained : 0.0f;
}

// The ring of the lookahead delay: `count` frames of `m` samples from frame slot
// `first` on, wrapping at `frames` slots; copies in at most two pieces.
void CopyFromRing(const float* ring, std::uint64_t frames, std::uint32_t m, std::uint64_t first, std::uint64_t count,
                  float* out) noexcept
{
    const std::uint64_t head = std::min(count, frames - first);
    std::memcpy(out, ring + first * m, head * m * sizeof(float));
    std::memcpy(out + head * m, ring, (count - head) * m * sizeof(float));
}

void CopyToRing(float* ring, std::uint64_t frames, std::uint32_t m, std::uint64_t first, std::uint64_t count,
                const float* in) noexcept
{
    const std::uint64_t head = std::min(count, frames - first);
    std::memcpy(ring + first * m, in, head * m * sizeof(float));
    std::memcpy(ring, in + head * m, (count - head) * m * sizeof(float));
}

// The envelope jumps to a rising peak and otherwise falls towards it by the release
// coefficient r: e' = max(p, r e + (1 - r) p). Since that step only grows with e, k
// frames compose into e_k = max(M_k, r^k e + C_k), where M_k and C_k come from the
// peaks alone: four frames at a time then hang on the envelope before them by one
// product, one sum and one maximum each, side by side, and the chain from frame to
// frame is a quarter of its length. No branch: around the ceiling the direction
// changes from frame to frame.
double FollowPeaks(const float* peaks, std::uint64_t count, double envelope, double release, double* envelopes) noexcept
{
    const double fall = 1.0 - release;
    const DoublePair nearPowers = {release, release * release};
    const DoublePair farPowers = nearPowers * (release * release);
    std::uint64_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        double held[4];
        double carried[4];
        held[0] = peaks[k];
        carried[0] = fall * peaks[k];
        for (std::uint64_t j = 1; j < 4; ++j)
        {
            const double p = peaks[k + j];
            held[j] = std::max(p, release * held[j - 1] + fall * p);
            carried[j] = release * carried[j - 1] + fall * p;
        }
        const DoublePair from = {envelope, envelope};
        const DoublePair near =
            Larger(DoublePair{held[0], held[1]}, nearPowers * from + DoublePair{carried[0], carried[1]});
        const DoublePair far =
            Larger(DoublePair{held[2], held[3]}, farPowers * from + DoublePair{carried[2], carried[3]});
        std::memcpy(envelopes + k, &near, sizeof near);
        std::memcpy(envelopes + k + 2, &far, sizeof far);
        envelope = far[1];
    }
    for (; k < count; ++k)
    {
        const double p = peaks[k];
        envelope = std::max(p, release * envelope + fall * p);
        envelopes[k] = envelope;
    }
    return envelope;
}

// The limiter over any channel count (at most eight), in runs of frames and passes over
// each run: the gained samples and the delay line, the levels (four samples to a vector
// whatever the channel count, so every count gives the same levels), the envelope, and
// the gains, two to a vector, applied to the delayed samples. `Channels` fixes the
// count where it is known so the loops over the channels unroll; 0 reads the layout.
template <std::uint32_t Channels>
double LimitFrames(const ScratchLayout& x, AudioFilterRuntimeState& state, std::uint64_t lookahead, bool truePeak,
                   double ceiling, double release, float inputGain)
{
    const std::uint32_t m = Channels != 0 ? Channels : x.channels;
    const std::uint64_t ringFrames = lookahead + 1;
    const std::uint64_t run = std::min(kLimiterRun, lookahead);
    std::uint64_t w = state.limiterWriteIndex % ringFrames;
    const std::uint32_t historyCount = state.limiterHistoryCount;
    double envelope = state.envelope;
    const double knee = std::max(ceiling, 0.000001);
    const DoublePair kneePair = {knee, knee};
    const DoublePair ceilingPair = {ceiling, ceiling};
    float* ring = state.limiterDelay.data();
    float* history = state.limiterHistory.data();
    float* samples = x.samples;
    const std::uint64_t frameStride = x.frameStride;
    const std::uint64_t channelStride = x.channelStride;

    // The run's gained samples behind the four newest stored ones (the oldest of them
    // is only kept for the history), with room for the last vector to read past them.
    constexpr std::uint64_t kSpan = (kLimiterRun + 4) * kMaxLimiterChannels + 4;
    alignas(16) float gained[kSpan];
    alignas(16) float levels[kLimiterRun * kMaxLimiterChannels + 4];
    alignas(16) float delayed[kLimiterRun * kMaxLimiterChannels];
    alignas(16) float peaks[kLimiterRun];
    alignas(16) double envelopes[kLimiterRun];
    alignas(16) double gains[kLimiterRun];
    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        for (std::uint32_t c = 0; c < m; ++c)
        {
            gained[slot * m + c] = history[4 * c + slot];
        }
    }
    // Until three samples are stored after a reset, a sample's own magnitude is its
    // level; without the true peak, always.
    const std::uint64_t warm = !truePeak ? x.frames : historyCount < 3 ? 3 - historyCount : 0;
    double gain = 1.0;

    for (std::uint64_t base = 0; base < x.frames; base += run)
    {
        const std::uint64_t count = std::min(run, x.frames - base);
        float* fresh = gained + 4 * m;
        for (std::uint64_t k = 0; k < count; ++k)
        {
            const float* frame = samples + (base + k) * frameStride;
            for (std::uint32_t c = 0; c < m; ++c)
            {
                fresh[k * m + c] = GainedSample(frame[c * channelStride], inputGain);
            }
        }
        const std::uint64_t next = w + count >= ringFrames ? w + count - ringFrames : w + count;
        CopyFromRing(ring, ringFrames, m, w + 1 == ringFrames ? 0 : w + 1, count, delayed);
        CopyToRing(ring, ringFrames, m, w, count, fresh);
        w = next;

        const std::uint64_t values = count * m;
        if (warm < base + count)
        {
            const float* p = gained + m;
            for (std::uint64_t j = 0; j < values; j += 4)
            {
                const FloatQuad level =
                    InterSamplePeak(LoadQuad(p + j), LoadQuad(p + j + m), LoadQuad(p + j + 2 * m), LoadQuad(p + j + 3 * m));
                std::memcpy(levels + j, &level, sizeof level);
            }
        }
        for (std::uint64_t k = 0; k < count; ++k)
        {
            const bool plain = base + k < warm;
            float peak = 0.0f;
            for (std::uint32_t c = 0; c < m; ++c)
            {
                peak = std::max(peak, plain ? std::fabs(fresh[k * m + c]) : levels[k * m + c]);
            }
            peaks[k] = peak;
        }

        envelope = FollowPeaks(peaks, count, envelope, release, envelopes);
        for (std::uint64_t k = 0; k < count; k += 2)
        {
            // Past an odd count the second lane divides a stale envelope and is unused.
            const DoublePair pair = ceilingPair / Larger(DoublePair{envelopes[k], envelopes[k + 1]}, kneePair);
            std::memcpy(gains + k, &pair, sizeof pair);
        }
        for (std::uint64_t k = 0; k < count; ++k)
        {
            float* frame = samples + (base + k) * frameStride;
            for (std::uint32_t c = 0; c < m; ++c)
            {
                const double out = std::clamp(static_cast<double>(delayed[k * m + c]) * gains[k], -ceiling, ceiling);
                frame[c * channelStride] = static_cast<float>(out);
            }
        }
        gain = gains[count - 1];
        // The four newest samples lead the next run.
        std::memmove(gained, gained + count * m, 4 * m * sizeof(float));
    }

    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        for (std::uint32_t c = 0; c < m; ++c)
        {
            history[4 * c + slot] = gained[slot * m + c];
        }
    }
    state.limiterHistoryCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(historyCount + x.frames, 4));
    state.envelope = envelope;
    state.limiterWriteIndex = w;
    return gain;
}

} // namespace

void Limiter(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state,
             float inputGain)
{
    const std::uint32_t m = x.channels;
    const std::uint64_t lookahead = state.latencyFrames;
    if (lookahead == 0 || m == 0 || m > kMaxLimiterChannels || state.limiterDelay.size() != m * (lookahead + 1) ||
        state.limiterHistory.size() != 4 * m)
    {
        throw AudioException("Audio limiter runtime state is unavailable.", AudioErrorCode::InvalidState);
    }
    const double threshold = NumberParameter(node, L"threshold");
    const double releaseMs = NumberParameter(node, L"release_time");
    const bool truePeak = BooleanParameter(node, L"true_peak");
    const double ceiling = static_cast<float>(DecibelsToFactor(threshold));
    const double release = TimeCoefficient(releaseMs, x.sampleRate);
    const double lastGain = m == 2   ? LimitFrames<2>(x, state, lookahead, truePeak, ceiling, release, inputGain)
                            : m == 1 ? LimitFrames<1>(x, state, lookahead, truePeak, ceiling, release, inputGain)
                                     : LimitFrames<0>(x, state, lookahead, truePeak, ceiling, release, inputGain);
    if (x.frames != 0)
    {
        state.gainReductionDb = LevelToDecibels(lastGain);
    }
}

void NoiseGate(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state)
{
    const double sr = x.sampleRate;
    const double closeLevel = static_cast<float>(DecibelsToFactor(NumberParameter(node, L"close_threshold")));
    const double openLevel = static_cast<float>(DecibelsToFactor(NumberParameter(node, L"open_threshold")));
    const double attackStep = 1.0 / (NumberParameter(node, L"attack_time") / 1000.0 * sr);
    const double holdLimit = NumberParameter(node, L"hold_time") / 1000.0;
    const double releaseStep = 1.0 / (NumberParameter(node, L"release_time") / 1000.0 * sr);
    const double fall = std::exp(-1.0 / (sr * 0.075));

    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        double peak = 0.0;
        for (std::uint32_t c = 0; c < x.channels; ++c)
        {
            peak = std::max(peak, std::fabs(static_cast<double>(x.At(f, c))));
        }
        state.gateEnvelope = state.gateEnvelope < peak ? peak : Smooth(state.gateEnvelope, peak, fall);
        if (state.gateEnvelope >= openLevel && !state.gateOpen)
        {
            state.gateOpen = true;
            state.gateHoldSeconds = 0.0;
        }
        if (state.gateEnvelope <= closeLevel && state.gateOpen)
        {
            state.gateOpen = false;
            state.gateHoldSeconds = 0.0;
        }
        if (state.gateOpen)
        {
            state.gateGain = std::min(state.gateGain + attackStep, 1.0);
        }
        else
        {
            state.gateHoldSeconds += 1.0 / sr;
            if (state.gateHoldSeconds > holdLimit)
            {
                state.gateGain = std::max(state.gateGain - releaseStep, 0.0);
            }
        }
        const float gain = static_cast<float>(state.gateGain);
        for (std::uint32_t c = 0; c < x.channels; ++c)
        {
            x.At(f, c) *= gain;
        }
    }
}

void Expander(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state, bool upward)
{
    const double sr = x.sampleRate;
    const double ratio = NumberParameter(node, L"ratio");
    const double threshold = NumberParameter(node, L"threshold");
    const double attackMs = NumberParameter(node, L"attack_time");
    const double releaseMs = NumberParameter(node, L"release_time");
    const double outputGain = NumberParameter(node, L"output_gain");
    const bool peakMode = !upward && TextParameter(node, L"detector") == L"peak";
    const double knee = upward ? NumberParameter(node, L"knee_width") : 0.0;
    const double meanSquare = std::pow(2.0, -100.0 / sr);
    const double slope = 1.0 - ratio;
    const double attack = TimeCoefficient(attackMs, sr);
    const double release = TimeCoefficient(releaseMs, sr);

    for (std::uint32_t c = 0; c < x.channels; ++c)
    {
        double g = state.expansionGainDb[c];
        double q = state.detectorPower[c];
        double level = 0.0;
        for (std::uint64_t f = 0; f < x.frames; ++f)
        {
            float& sample = x.At(f, c);
            const double v = sample;
            double levelDb;
            if (peakMode)
            {
                level = std::fabs(v);
                levelDb = LevelToDecibels(level);
            }
            else
            {
                // The decibels of the root, taken from the mean square itself.
                q = q * meanSquare + (1.0 - meanSquare) * v * v;
                levelDb = q <= 1e-12 ? -120.0 : 10.0 * std::log10(q);
            }
            const double d = threshold - levelDb;
            double start;
            double target;
            if (upward)
            {
                start = std::max(g, 0.0);
                target = levelDb <= threshold - knee / 2.0 ? std::min(d * slope, 60.0) : 0.0;
                if (knee > 0.0 && levelDb > threshold - knee / 2.0 && levelDb < threshold + knee / 2.0)
                {
                    const double inside = d + knee / 2.0;
                    target = std::min(inside * inside * slope / (2.0 * knee), 60.0);
                }
            }
            else
            {
                start = g;
                target = d > 0.0 ? std::max(d * slope, -60.0) : 0.0;
            }
            // Attack governs a rising gain, release a falling or holding one.
            const double k = target > start ? attack : release;
            g = start * k + (1.0 - k) * target;
            const double applied = upward ? g : std::min(g, 0.0);
            sample = static_cast<float>(v * static_cast<float>(DecibelsToFactor(applied + outputGain)));
        }
        if (x.frames != 0)
        {
            state.detectorLevels[c] = peakMode ? level : std::sqrt(std::max(q, 0.0));
        }
        state.expansionGainDb[c] = g;
        state.detectorPower[c] = q;
    }
}

void ThreeBandEq(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state)
{
    const double high = static_cast<float>(DecibelsToFactor(NumberParameter(node, L"high_gain")));
    const double mid = static_cast<float>(DecibelsToFactor(NumberParameter(node, L"mid_gain")));
    const double low = static_cast<float>(DecibelsToFactor(NumberParameter(node, L"low_gain")));
    const double aLow = std::exp(-2.0 * std::numbers::pi * 400.0 / x.sampleRate);
    const double aHigh = std::exp(-2.0 * std::numbers::pi * 2500.0 / x.sampleRate);
    for (std::uint32_t c = 0; c < x.channels; ++c)
    {
        double l = state.equalizerState[3 * c];
        double h = state.equalizerState[3 * c + 1];
        for (std::uint64_t f = 0; f < x.frames; ++f)
        {
            float& sample = x.At(f, c);
            const double v = sample;
            l = (v - l) * (1.0 - aLow) + l;
            h = (v - h) * (1.0 - aHigh) + h;
            sample = static_cast<float>(l * low + (h - l) * mid + (v - h) * high);
        }
        state.equalizerState[3 * c] = l;
        state.equalizerState[3 * c + 1] = h;
    }
}

void NoiseSuppression(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state)
{
    const double sr = x.sampleRate;
    const bool adaptive = TextParameter(node, L"method") == L"adaptive";
    const double floorGain = static_cast<float>(DecibelsToFactor(NumberParameter(node, L"suppress_level")));
    const double hp = std::exp(-2.0 * std::numbers::pi * 80.0 / sr);
    const double gainAttack = std::exp(-1.0 / (0.004 * sr));
    const double gainRelease = std::exp(-1.0 / ((adaptive ? 0.09 : 0.045) * sr));
    // The floor falls fast and rises slowly, so it follows the quiet parts.
    const double floorFall = std::exp(-1.0 / (0.025 * sr));
    const double floorRise = std::exp(-1.0 / ((adaptive ? 1.5 : 0.45) * sr));

    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        for (std::uint32_t c = 0; c < x.channels; ++c)
        {
            float& sample = x.At(f, c);
            const double v = sample;
            const double y = (state.noiseHighPass[c] + v - state.noisePreviousInput[c]) * hp;
            state.noisePreviousInput[c] = v;
            state.noiseHighPass[c] = y;
            const double p = y * y;
            const double k = state.noiseFloor[c] > p ? floorFall : floorRise;
            state.noiseFloor[c] = std::max(1e-12, state.noiseFloor[c] * k + (1.0 - k) * p);
            const double r = p / state.noiseFloor[c];
            double target;
            if (adaptive)
            {
                const double w = std::clamp((r - 1.0) / 5.0, 0.0, 1.0);
                const double wiener = r > 1.0 ? 1.0 - 1.0 / r : 0.0;
                target = std::max(w * wiener + (1.0 - w) * floorGain, floorGain);
            }
            else
            {
                target = r >= 3.0 ? 1.0 : std::clamp((r - 1.0) * 0.5, 0.0, 1.0) * (1.0 - floorGain) + floorGain;
            }
            state.noiseGain[c] =
                Smooth(state.noiseGain[c], target, target > state.noiseGain[c] ? gainAttack : gainRelease);
            sample = static_cast<float>(y * state.noiseGain[c]);
        }
    }
}

} // namespace Orvex::Native::Audio::FilterKernels
