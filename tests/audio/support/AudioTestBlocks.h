/*
 * Supplies what a mixer test needs around the mixer: a graph config, input blocks, clock
 * observations and output buffers of matching size. QuantumDriver ties them together by advancing
 * its own frame and tick counts and passing the resulting clock to ProcessQuantum. The mixer must
 * be started with the same config before the driver runs it. A block meant for the next quantum is
 * stamped with CurrentClock and submitted before Run. Block views borrow their samples, so the
 * caller keeps those alive.
 */
#pragma once

// Small builders for the audio tests: graph configs, block views over caller-owned
// samples, master clock observations and preallocated mix quanta.

#include "runtime/audio/AudioMixer.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Orvex::Tests::Audio
{

namespace A = Orvex::Native::Audio;

// The speaker layout is given the same number as the channel count. The default quantum of 480
// frames at 48000 Hz lasts 10 ms.
inline A::AudioGraphConfig GraphConfig(std::uint32_t rate = 48000, std::uint32_t channels = 2,
                                       std::uint32_t quantum = 480)
{
    A::AudioGraphConfig config;
    config.sampleRate = rate;
    config.channelCount = channels;
    config.speakerLayout = channels;
    config.quantumFrames = quantum;
    return config;
}

// Goes through MakeAudioFormatDescriptor, as Input does, so that both descriptors are derived in
// the same way. The quantum keeps its default.
inline OrvexRuntimeAudioFormatDescriptor Format(std::uint32_t sampleFormat, std::uint32_t rate, std::uint32_t channels)
{
    A::AudioGraphConfig config = GraphConfig(rate, channels);
    config.sampleFormat = sampleFormat;
    return A::MakeAudioFormatDescriptor(config);
}

// The time is value x 1 / denominator seconds. With the sample rate as denominator the value is a
// frame count: 480 over 48000 is 10 ms.
inline OrvexRuntimeMediaTime MediaTime(std::int64_t value, std::uint32_t denominator, std::uint32_t flags = 0)
{
    return {sizeof(OrvexRuntimeMediaTime), 0, value, 1, denominator, flags, 0};
}

// An interleaved float block over `samples`, timed at `start` frames of its own rate.
inline OrvexRuntimeAudioBlockView FloatBlock(const std::vector<float>& samples, std::uint32_t channels,
                                             std::uint32_t rate, std::int64_t start, std::uint64_t sequence,
                                             std::uint32_t timeFlags = 0)
{
    // Value initialisation zeroes the fields that are not set below, including the remaining
    // planes.
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format = Format(ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED, rate, channels);
    // Whole frames only: 960 samples in 2 channels make 480 frames. The channel count must not be
    // zero, and the sample count should be a multiple of it, since the byte length below covers
    // every sample.
    block.frameCount = samples.size() / channels;
    block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    block.planes[0].data = samples.data();
    block.planes[0].byteLength = samples.size() * sizeof(float);
    block.presentationTime = MediaTime(start, rate, timeFlags);
    block.duration = MediaTime(static_cast<std::int64_t>(block.frameCount), rate);
    block.sequenceNumber = sequence;
    return block;
}

// The master clock after `frames` processed frames, running.
inline OrvexRuntimeClockObservation Clock(std::int64_t frames, std::uint32_t rate = 48000, std::uint64_t ticks = 0,
                                          std::int64_t monotonicNanoseconds = -1)
{
    OrvexRuntimeClockObservation clock{};
    clock.size = sizeof(OrvexRuntimeClockObservation);
    clock.clockDomain = ORVEX_RUNTIME_CLOCK_DOMAIN_AUDIO_MASTER;
    clock.position = MediaTime(frames, rate);
    // A negative argument means that the time is derived from the frames: 480 frames at 48000 Hz
    // give 10000000 ns. Multiplying before dividing keeps the fraction of a second. An explicit 0
    // is used as it is.
    clock.monotonicTime =
        monotonicNanoseconds >= 0 ? monotonicNanoseconds : static_cast<std::int64_t>(frames * 1000000000LL / rate);
    clock.monotonicFrequency = 1000000000;
    clock.tickCount = ticks;
    clock.running = 1;
    return clock;
}

inline A::AudioMixQuantum Quantum(const A::AudioGraphConfig& config)
{
    A::AudioMixQuantum quantum;
    // One quantum of interleaved samples, 2 x 480 = 960 by default. The cast makes the
    // multiplication use the wider type. Buses, monitors and local playback all get this size
    // before mixing.
    const std::size_t n = static_cast<std::size_t>(config.channelCount) * config.quantumFrames;
    for (auto& bus : quantum.buses)
    {
        bus.assign(n, 0.0f);
    }
    for (auto& monitor : quantum.monitors)
    {
        monitor.assign(n, 0.0f);
    }
    quantum.localPlayback.assign(n, 0.0f);
    return quantum;
}

// The format comes from the graph config, so the input has the graph's own rate and channel count.
inline A::AudioInputDescriptor Input(const std::wstring& id, const A::AudioGraphConfig& config,
                                     std::uint32_t queueDepth = 4)
{
    A::AudioInputDescriptor descriptor;
    descriptor.id = id;
    descriptor.format = A::MakeAudioFormatDescriptor(config);
    descriptor.queueDepth = queueDepth;
    return descriptor;
}

// Interleaved frames where every channel c of every frame holds `values[c]`.
inline std::vector<float> Constant(std::size_t frames, std::vector<float> values)
{
    std::vector<float> samples;
    // For 480 frames of {0.5, 0.25} this is 960 samples, alternating between the two values.
    samples.reserve(frames * values.size());
    for (std::size_t f = 0; f < frames; ++f)
    {
        samples.insert(samples.end(), values.begin(), values.end());
    }
    return samples;
}

// Drives a started mixer through quanta on a clock it owns, one quantum per call.
class QuantumDriver
{
public:
    QuantumDriver(A::AudioMixer& mixer, const A::AudioGraphConfig& config)
        : mixer_(mixer), config_(config), quantum_(Quantum(config))
    {
    }

    // The clock as a producer sees it between two quanta.
    OrvexRuntimeClockObservation CurrentClock() const { return Clock(frames_, config_.sampleRate, ticks_); }
    // The clock position (processed frames) the next quantum will be mixed at.
    std::int64_t NextClockFrames() const { return frames_ + config_.quantumFrames; }
    // Gives the same position and tick that the following Run will pass to the mixer, without
    // advancing anything.
    OrvexRuntimeClockObservation NextClock() const { return Clock(NextClockFrames(), config_.sampleRate, ticks_ + 1); }

    // The counts advance before mixing, so the first quantum runs at frame 480 and tick 1, and a
    // block stamped 0 beforehand covers it. The returned reference is to the driver's single
    // quantum, which the next Run reuses; copy the samples to compare two quanta.
    A::AudioMixQuantum& Run(const A::AudioTransitionSnapshot& transition = {})
    {
        frames_ += config_.quantumFrames;
        ++ticks_;
        mixer_.ProcessQuantum(Clock(frames_, config_.sampleRate, ticks_), transition, quantum_);
        return quantum_;
    }

private:
    // A reference, not a copy: the mixer must outlive the driver.
    A::AudioMixer& mixer_;
    A::AudioGraphConfig config_;
    A::AudioMixQuantum quantum_;
    std::int64_t frames_ = 0;
    std::uint64_t ticks_ = 0;
};

} // namespace Orvex::Tests::Audio
