#include "runtime/audio/filters/AudioFilterKernels.h"

#include "runtime/audio/AudioException.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// Two channels side by side in one vector register: the same arithmetic as the scalar
// loop, element by element, so both give the same samples.
using DoublePair = double __attribute__((vector_size(16)));

DoublePair Absolute(DoublePair v) noexcept
{
    return v < 0.0 ? -v : v;
}

DoublePair Larger(DoublePair a, DoublePair b) noexcept
{
    return a > b ? a : b;
}

double Absolute(double v) noexcept
{
    return std::fabs(v);
}

double Larger(double a, double b) noexcept
{
    return std::max(a, b);
}

// The largest magnitude of the Catmull-Rom curve through p0..p3 at p1, p2 and the
// three quarter points between them, where an inter-sample peak hides.
template <typename T> T InterSamplePeak(T p0, T p1, T p2, T p3) noexcept
{
    const T a = -0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3;
    const T b = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
    const T k = 0.5 * p2 - 0.5 * p0;
    const T quarter = ((a * 0.25 + b) * 0.25 + k) * 0.25 + p1;
    const T half = ((a * 0.5 + b) * 0.5 + k) * 0.5 + p1;
    const T threeQuarters = ((a * 0.75 + b) * 0.75 + k) * 0.75 + p1;
    return Larger(Larger(Larger(Absolute(p1), Absolute(p2)), Absolute(quarter)),
                  Larger(Absolute(half), Absolute(threeQuarters)));
}

double LimitStereoFrames(const ScratchLayout& x, AudioFilterRuntimeState& state, std::uint64_t lookahead,
                         bool truePeak, double ceiling, double release)
{
    const std::uint64_t ringFrames = lookahead + 1;
    std::uint64_t w = state.limiterWriteIndex % ringFrames;
    std::uint32_t historyCount = state.limiterHistoryCount;
    double envelope = state.envelope;
    double lastGain = 1.0;
    float* ring = state.limiterDelay.data();
    float* history = state.limiterHistory.data();
    float* samples = x.samples;
    const std::uint64_t frameStride = x.frameStride;
    const std::uint64_t second = x.channelStride;
    DoublePair dropped = {history[0], history[4]};
    DoublePair older = {history[1], history[5]};
    DoublePair old = {history[2], history[6]};
    DoublePair newest = {history[3], history[7]};

    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        float* frame = samples + f * frameStride;
        const DoublePair sample = {frame[0], frame[second]};
        DoublePair level = Absolute(sample);
        if (truePeak && historyCount >= 3)
        {
            level = InterSamplePeak(older, old, newest, sample);
        }
        const double peak = std::max(level[0], level[1]);
        dropped = older;
        older = old;
        old = newest;
        // Stored as floats, as the history keeps them.
        newest = DoublePair{static_cast<float>(sample[0]), static_cast<float>(sample[1])};
        float* written = ring + w * 2;
        written[0] = frame[0];
        written[1] = frame[second];
        historyCount = std::min<std::uint32_t>(historyCount + 1, 4);
        w = w + 1 == ringFrames ? 0 : w + 1;
        envelope = envelope < peak ? peak : Smooth(envelope, peak, release);
        const double gain = envelope > ceiling && envelope > 0.000001 ? ceiling / envelope : 1.0;
        const float* delayed = ring + w * 2;
        frame[0] = static_cast<float>(std::clamp(static_cast<double>(delayed[0]) * gain, -ceiling, ceiling));
        frame[second] = static_cast<float>(std::clamp(static_cast<double>(delayed[1]) * gain, -ceiling, ceiling));
        lastGain = gain;
    }
    const DoublePair* rows[] = {&dropped, &older, &old, &newest};
    for (std::uint32_t slot = 0; slot < 4; ++slot)
    {
        history[slot] = static_cast<float>((*rows[slot])[0]);
        history[4 + slot] = static_cast<float>((*rows[slot])[1]);
    }
    state.limiterHistoryCount = historyCount;
    state.envelope = envelope;
    state.limiterWriteIndex = w;
    return lastGain;
}

// The limiter's per-frame loop, with the channel count fixed where it is known so the
// inner loops unroll; `Channels` 0 reads it from the layout.
template <std::uint32_t Channels>
double LimitFrames(const ScratchLayout& x, AudioFilterRuntimeState& state, std::uint64_t lookahead, bool truePeak,
                   double ceiling, double release)
{
    // The channels keep their last samples in locals, not in the state's history, while
    // the block runs (the runtime state allows at most eight channels).
    constexpr std::uint32_t kLocalChannels = Channels != 0 ? Channels : kMaxLimiterChannels;
    const std::uint32_t m = Channels != 0 ? Channels : x.channels;
    const std::uint64_t ringFrames = lookahead + 1;
    std::uint64_t w = state.limiterWriteIndex % ringFrames;
    std::uint32_t historyCount = state.limiterHistoryCount;
    double envelope = state.envelope;
    double lastGain = 1.0;
    float* ring = state.limiterDelay.data();
    float* history = state.limiterHistory.data();
    float* samples = x.samples;
    const std::uint64_t frameStride = x.frameStride;
    const std::uint64_t channelStride = x.channelStride;
    // The three newest stored samples of each channel, oldest first.
    float older[kLocalChannels];
    float old[kLocalChannels];
    float newest[kLocalChannels];
    for (std::uint32_t c = 0; c < m; ++c)
    {
        older[c] = history[4 * c + 1];
        old[c] = history[4 * c + 2];
        newest[c] = history[4 * c + 3];
    }
    float dropped[kLocalChannels];
    for (std::uint32_t c = 0; c < m; ++c)
    {
        dropped[c] = history[4 * c];
    }

    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        float* frame = samples + f * frameStride;
        float* written = ring + w * m;
        const bool interpolate = truePeak && historyCount >= 3;
        double peak = 0.0;
        for (std::uint32_t c = 0; c < m; ++c)
        {
            const double s = frame[c * channelStride];
            double level = std::fabs(s);
            if (interpolate)
            {
                level = InterSamplePeak<double>(older[c], old[c], newest[c], s);
            }
            peak = std::max(peak, level);
            dropped[c] = older[c];
            older[c] = old[c];
            old[c] = newest[c];
            newest[c] = static_cast<float>(s);
            written[c] = static_cast<float>(s);
        }
        historyCount = std::min<std::uint32_t>(historyCount + 1, 4);
        w = w + 1 == ringFrames ? 0 : w + 1;
        envelope = envelope < peak ? peak : Smooth(envelope, peak, release);
        const double gain = envelope > ceiling && envelope > 0.000001 ? ceiling / envelope : 1.0;
        const float* delayed = ring + w * m;
        for (std::uint32_t c = 0; c < m; ++c)
        {
            const double out = std::clamp(static_cast<double>(delayed[c]) * gain, -ceiling, ceiling);
            frame[c * channelStride] = static_cast<float>(out);
        }
        lastGain = gain;
    }
    for (std::uint32_t c = 0; c < m; ++c)
    {
        history[4 * c] = dropped[c];
        history[4 * c + 1] = older[c];
        history[4 * c + 2] = old[c];
        history[4 * c + 3] = newest[c];
    }
    state.limiterHistoryCount = historyCount;
    state.envelope = envelope;
    state.limiterWriteIndex = w;
    return lastGain;
}

} // namespace

void Limiter(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state)
{
    const std::uint32_t m = x.channels;
    const std::uint64_t lookahead = state.latencyFrames;
    if (lookahead == 0 || m > kMaxLimiterChannels || state.limiterDelay.size() != m * (lookahead + 1) ||
        state.limiterHistory.size() != 4 * m)
    {
        throw AudioException("Audio limiter runtime state is unavailable.", AudioErrorCode::InvalidState);
    }
    const double threshold = NumberParameter(node, L"threshold");
    const double releaseMs = NumberParameter(node, L"release_time");
    const bool truePeak = BooleanParameter(node, L"true_peak");
    const double ceiling = static_cast<float>(DecibelsToFactor(threshold));
    const double release = TimeCoefficient(releaseMs, x.sampleRate);
    const double lastGain = m == 2   ? LimitStereoFrames(x, state, lookahead, truePeak, ceiling, release)
                            : m == 1 ? LimitFrames<1>(x, state, lookahead, truePeak, ceiling, release)
                                     : LimitFrames<0>(x, state, lookahead, truePeak, ceiling, release);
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
