// One mix quantum: the timeline step, the input pull with gaps, late frames and
// playback fades, the channel stage, meters, sync delay, input taps, the accumulation
// into buses, monitors and local playback under solo, mute, sends and transition
// ramps, then the buses, the master and the monitors. Nothing here allocates.

#include "runtime/audio/AudioMixer.h"

#include "runtime/audio/AudioMixerTapState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Orvex::Native::Audio
{

namespace
{

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Clamps at the int64 limits instead of wrapping, so a frame position near either end keeps its
// order against other positions.
std::int64_t SaturatingAddSigned(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t out;
    if (__builtin_add_overflow(a, b, &out))
    {
        // Signed addition can only overflow when both operands have the same sign, so the sign of
        // b alone tells which limit was passed.
        return b > 0 ? kInt64Max : kInt64Min;
    }
    return out;
}

// Factors for the first two interleaved channels. Channels from index 2 upwards are never scaled
// by them.
struct BalanceGains
{
    float left;
    float right;
};

// Unity in a dead zone of ±0.02 around the centre, else a constant-power sine law.
BalanceGains BalanceLaw(float balance) noexcept
{
    // NaN counts as centred and out-of-range values are clamped, so the sine arguments below stay
    // within 0 to π/2 and neither gain goes negative.
    const float b = std::clamp(std::isnan(balance) ? 0.0f : balance, -1.0f, 1.0f);
    if (std::fabs(b) <= 0.02f)
    {
        return {1.0f, 1.0f};
    }
    // Maps -1..1 to 0..1. For example, balance 0.5 gives p = 0.75, so left is sin(0.25 · π/2) ≈
    // 0.38 and right is sin(0.75 · π/2) ≈ 0.92; the squares of the two gains sum to 1.
    const float p = (b + 1.0f) * 0.5f;
    return {std::sin((1.0f - p) * 1.5707964f), std::sin(p * 1.5707964f)};
}

// Limits a gain to 0..1. NaN, negative values and both infinities become 0, so positive infinity
// means silence here and not full gain.
float Unit(float value) noexcept
{
    return std::isfinite(value) && value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

} // namespace

// Wraps an interleaved buffer without copying it. The view borrows the pointer from samples, so it
// is valid only while that vector is alive and not reallocated. Timing and frame count come from
// the quantum, which must have its final presentation time before this is called.
OrvexRuntimeAudioBlockView AudioMixer::MakeMixBlockView(const std::vector<float>& samples,
                                                        const AudioMixQuantum& quantum) const
{
    OrvexRuntimeAudioBlockView view{};
    view.size = sizeof(OrvexRuntimeAudioBlockView);
    view.format = quantum.format;
    view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    view.planes[0].data = samples.data();
    view.planes[0].byteLength = samples.size() * sizeof(float);
    // One plane holds the interleaved channels, so the stride spans a whole frame of 4-byte
    // floats: 8 bytes for stereo.
    view.planes[0].strideBytes = quantum.format.channelCount * 4;
    view.presentationTime = quantum.presentationTime;
    view.duration = quantum.duration;
    view.frameCount = quantum.frameCount;
    view.sequenceNumber = quantum.clock.tickCount;
    return view;
}

// Replaces non-finite samples with 0 and applies the input's balance in place. Balance is settled
// here, before filters and meters, which is why the later bus, tap and local playback mixes pass a
// balance of 0. One-channel graphs are only cleaned, since there is nothing to balance.
void AudioMixer::ApplyInputChannelStageLocked(AudioInputSnapshot& input) const
{
    const std::size_t channels = config_.channelCount;
    if (channels == 0)
    {
        return;
    }
    if (channels == 1)
    {
        for (float& sample : input.pulledQuantum)
        {
            sample = std::isfinite(sample) ? sample : 0.0f;
        }
        return;
    }
    const BalanceGains gains = BalanceLaw(input.balance);
    const std::size_t frames = std::max<std::size_t>(input.pulledQuantum.size() / channels, 1);
    float* samples = input.pulledQuantum.data();
    if (input.channelMode == AudioInputChannelMode::Mono)
    {
        // Cleaning must finish before the downmix, because a single NaN on one side would
        // otherwise spread through the average into both channels.
        for (float& sample : input.pulledQuantum)
        {
            sample = std::isfinite(sample) ? sample : 0.0f;
        }
        for (std::size_t f = 0; f < frames; ++f)
        {
            // The pair is averaged, not summed, so two full-scale sides cannot exceed full scale:
            // 0.8 and 0.4 give 0.6 on both sides before balance. Channels beyond the second keep
            // their own content.
            const float mid = (samples[f * channels] + samples[f * channels + 1]) * 0.5f;
            samples[f * channels] = mid * gains.left;
            samples[f * channels + 1] = mid * gains.right;
        }
    }
    else if (channels == 2)
    {
        // Cleaning and balance in one pass.
        for (std::size_t f = 0; f < frames; ++f)
        {
            const float l = samples[2 * f];
            const float r = samples[2 * f + 1];
            samples[2 * f] = std::isfinite(l) ? l * gains.left : 0.0f;
            samples[2 * f + 1] = std::isfinite(r) ? r * gains.right : 0.0f;
        }
    }
    else
    {
        for (float& sample : input.pulledQuantum)
        {
            sample = std::isfinite(sample) ? sample : 0.0f;
        }
        for (std::size_t f = 0; f < frames; ++f)
        {
            samples[f * channels] *= gains.left;
            samples[f * channels + 1] *= gains.right;
        }
    }
}

// Adds src to dst under a constant gain, a linear ramp across the quantum and an optional
// per-frame envelope. It adds and never clears, so dst must have been zeroed at the start of the
// quantum. In a one-channel graph balance, leftGain and rightGain have no effect.
void AudioMixer::AccumulateInputLocked(const std::vector<float>& src, float gain, float balance, float leftGain,
                                       float rightGain, std::vector<float>& dst, float rampStart, float rampEnd,
                                       const std::vector<float>* envelope) const
{
    const std::size_t channels = config_.channelCount;
    // Written as a negated comparison so that a NaN gain is rejected together with zero and
    // negative ones. A size mismatch also skips the mix silently instead of throwing.
    if (!(gain > 0.0f) || dst.size() != src.size() || dst.size() < channels || channels == 0)
    {
        return;
    }
    const std::size_t frames = src.size() / channels;
    const float* in = src.data();
    float* out = dst.data();
    // An envelope of the wrong length is ignored, which amounts to no playback fade.
    const float* env = envelope != nullptr && envelope->size() == src.size() ? envelope->data() : nullptr;
    const bool flat = rampStart == rampEnd && env == nullptr;
    // Dividing by frames - 1 makes the last frame land on rampEnd: a ramp from 0 to 1 over 480
    // frames steps by 1/479. A single frame has no slope, so the loops below use rampEnd for it
    // directly.
    const float step = frames > 1 ? (rampEnd - rampStart) / static_cast<float>(frames - 1) : 0.0f;
    if (channels == 1)
    {
        if (flat)
        {
            const float k = rampStart * gain;
            for (std::size_t i = 0; i < frames; ++i)
            {
                out[i] += in[i] * k;
            }
            return;
        }
        for (std::size_t i = 0; i < frames; ++i)
        {
            const float ramp = frames > 1 ? rampStart + step * static_cast<float>(i) : rampEnd;
            const float e = env != nullptr ? env[i] : 1.0f;
            // The quieter of playback fade and transition ramp wins; they are not multiplied. With
            // both at 0.5 the sample is scaled by 0.5, not 0.25, so overlapping fades do not dip
            // twice.
            out[i] += in[i] * std::min(e, ramp) * gain;
        }
        return;
    }
    const BalanceGains balanceGains = BalanceLaw(balance);
    const float left = balanceGains.left * leftGain;
    const float right = balanceGains.right * rightGain;
    // Fast path for steady stereo: with no ramp and no envelope the factors are constant, so they
    // are folded into one multiplier per side outside the loop.
    if (flat && channels == 2)
    {
        const float k = rampStart * gain;
        const float kl = k * left;
        const float kr = k * right;
        for (std::size_t i = 0; i < frames; ++i)
        {
            out[2 * i] += in[2 * i] * kl;
            out[2 * i + 1] += in[2 * i + 1] * kr;
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i)
    {
        const float ramp = frames > 1 ? rampStart + step * static_cast<float>(i) : rampEnd;
        // The envelope is stored per sample, with the same value in each channel of a frame, so
        // reading the frame's first channel is enough.
        const float e = env != nullptr ? env[i * channels] : 1.0f;
        const float k = std::min(e, ramp) * gain;
        const std::size_t base = i * channels;
        out[base] += in[base] * k * left;
        out[base + 1] += in[base + 1] * k * right;
        for (std::size_t c = 2; c < channels; ++c)
        {
            out[base + c] += in[base + c] * k;
        }
    }
}

// Adds a finished bus buffer to a monitor with the send's gain and balance. There is no ramp or
// envelope, because the inputs already carried theirs when they were mixed into the bus.
void AudioMixer::AccumulateBusSendLocked(const std::vector<float>& src, const AudioMonitorSend& send,
                                         std::vector<float>& dst) const
{
    const std::size_t channels = config_.channelCount;
    if (!(send.gain > 0.0f) || dst.size() != src.size() || dst.size() < channels || channels == 0)
    {
        return;
    }
    const BalanceGains gains = BalanceLaw(send.balance);
    const std::size_t frames = src.size() / channels;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const std::size_t base = i * channels;
        if (channels == 1)
        {
            dst[base] += src[base] * send.gain * gains.left;
            continue;
        }
        dst[base] += src[base] * send.gain * gains.left;
        dst[base + 1] += src[base + 1] * send.gain * gains.right;
        for (std::size_t c = 2; c < channels; ++c)
        {
            dst[base + c] += src[base + c] * send.gain;
        }
    }
}

// Returns the gain the input should reach by the end of this quantum; the caller ramps towards it
// from the previous value. The checks run in priority order: a hold freezes a valid gain, then
// inputs without a role or in a conflicting physical group stay at unity, and only then does the
// transition snapshot count.
float AudioMixer::ResolveTransitionGainLocked(const AudioInputSnapshot& input,
                                              const AudioTransitionSnapshot& transition) const
{
    if (holdTransitionGains_ && input.transitionGainValid)
    {
        return input.transitionGain;
    }
    const auto role = transitionRoles_.find(input.id);
    if (role == transitionRoles_.end())
    {
        return 1.0f;
    }
    if (input.physicalGroup != 0 && transitionConflictGroups_.contains(input.physicalGroup))
    {
        return 1.0f;
    }
    // A snapshot from another generation does not belong to the roles held here, so the input
    // keeps its last gain instead of following unrelated progress.
    if (transition.generation != transitionGeneration_)
    {
        return input.transitionGain;
    }
    const float base = input.transitionBaseGain;
    switch (role->second)
    {
    case AudioTransitionInputRole::Incoming:
        // Moves from the base gain up to 1 instead of starting from silence. With base 0.25 and
        // incoming gain 0.5 the result is 0.25 + 0.75 · 0.5 = 0.625.
        return base + (1.0f - base) * Unit(transition.incomingGain);
    case AudioTransitionInputRole::Outgoing:
        // Scales down from the base gain, so an input that starts at 0.8 and is halfway out gives
        // 0.4 and does not jump up to 0.5 first.
        return Unit(transition.outgoingGain) * base;
    default:
        return 1.0f;
    }
}

// Fills out with the graph frames from start onwards and returns how many came from real audio.
// Queued blocks are placed by their graph position: gaps stay silent and late frames are
// discarded. The playback fade is only recorded in fadeEnvelope here; it is applied when the input
// is mixed into buses and monitors, so the samples themselves stay unfaded.
std::uint32_t AudioMixer::PullInputQuantumLocked(AudioInputSnapshot& input, std::int64_t start, std::vector<float>& out)
{
    const std::size_t channels = config_.channelCount;
    const std::uint64_t quantumFrames = config_.quantumFrames;
    if (out.size() != channels * quantumFrames)
    {
        throw AudioException("Audio input quantum storage was not preallocated.", AudioErrorCode::InternalFailure);
    }
    // Zeroing first means gaps and a queue that runs dry need no writes of their own; those frames
    // are simply left alone.
    std::fill(out.begin(), out.end(), 0.0f);
    // The flag records whether an earlier quantum wrote anything other than 1 into the envelope,
    // so the refill is skipped while no fade is active.
    if (!input.fadeEnvelopeUnity)
    {
        std::fill(input.fadeEnvelope.begin(), input.fadeEnvelope.end(), 1.0f);
        input.fadeEnvelopeUnity = true;
    }
    // These two origin kinds are filled by the clip voice mixer and return before the block queue
    // is touched, so the gap, late-frame and underrun counting below does not apply to them.
    if (input.originKind == 7 || input.originKind == 8)
    {
        const std::uint32_t written = MixClipVoicesLocked(input, out);
        input.submittedFrames += written;
        if (written != 0)
        {
            ++input.acceptedBlocks;
        }
        return written;
    }

    // An exclusion on the input beats both its own opt-in and the mixer-wide default. Each block
    // must additionally allow the fade, which is checked further down.
    const bool fadeIn = !input.playbackFade.excludeFadeIn && (input.playbackFade.useFadeIn || fadeInDefault_);
    const bool fadeOut = !input.playbackFade.excludeFadeOut && (input.playbackFade.useFadeOut || fadeOutDefault_);
    const double rate = config_.sampleRate;
    std::uint64_t covered = 0;
    std::uint64_t produced = 0;
    while (covered < quantumFrames)
    {
        if (input.queuedBlocks == 0)
        {
            // An input that has not accepted a block yet is idle, not starved: it returns without
            // counting silence or an underrun. Once it has accepted one, the missing remainder is
            // counted as silence.
            if (input.acceptedBlocks == 0)
            {
                return static_cast<std::uint32_t>(produced);
            }
            SaturatingAdd(input.silenceFrames, quantumFrames - covered);
            break;
        }
        // The queue is a fixed ring. The reference lets consumedFrames persist, so a block longer
        // than the quantum continues from where it stopped on the next call.
        AudioQueuedInputBlock& block = input.queue[input.queueHead % input.queue.size()];
        const std::int64_t current = SaturatingAddSigned(start, static_cast<std::int64_t>(covered));
        const std::int64_t position =
            SaturatingAddSigned(block.graphStartFrame, static_cast<std::int64_t>(block.consumedFrames));
        // The block begins later than the next output frame. With start 1000, 480 frames and a
        // block at 1100, the first 100 frames stay silent and the next pass copies 380. A gap
        // reaching past the quantum leaves the block untouched for later.
        if (position > current)
        {
            const std::uint64_t gap =
                std::min<std::uint64_t>(static_cast<std::uint64_t>(position - current), quantumFrames - covered);
            covered += gap;
            SaturatingAdd(input.silenceFrames, gap);
            continue;
        }
        // The block's next frame is already in the past. A 480-frame block at 900 with output due
        // at 1000 loses its first 100 frames. covered does not move, so the loop looks again at
        // the rest of the block, or at the next one if this one is used up.
        if (position < current)
        {
            const std::uint64_t late = std::min<std::uint64_t>(static_cast<std::uint64_t>(current - position),
                                                               block.frames - block.consumedFrames);
            block.consumedFrames += late;
            SaturatingAdd(input.droppedFrames, late);
        }
        else
        {
            const std::uint64_t n =
                std::min<std::uint64_t>(quantumFrames - covered, block.frames - block.consumedFrames);
            std::memcpy(out.data() + covered * channels, block.samples.data() + block.consumedFrames * channels,
                        n * channels * sizeof(float));
            if (block.hasPlaybackPosition && fadeDurationSeconds_ > 0.0 && std::isfinite(fadeDurationSeconds_))
            {
                const bool in = block.fadeInAllowed && fadeIn;
                const bool outFade = block.fadeOutAllowed && fadeOut;
                const double duration = block.playbackDurationSeconds;
                // When both fades apply, each gets at most half the duration so that they cannot
                // overlap: a 1 s item with a 2 s fade setting fades in for 0.5 s and out for 0.5
                // s. With no positive duration the end is not known, so the full setting is used
                // and no fade-out is computed.
                const double length = duration > 0.0
                                          ? std::min(duration / (in && outFade ? 2.0 : 1.0), fadeDurationSeconds_)
                                          : fadeDurationSeconds_;
                if (length > 0.0 && (in || outFade))
                {
                    for (std::uint64_t k = 0; k < n; ++k)
                    {
                        // Playback position in seconds of this frame. It is computed from the
                        // block's own offset, so a fade continues smoothly when a block is split
                        // across quanta.
                        const double p =
                            static_cast<double>(block.consumedFrames + k) / rate + block.playbackPositionSeconds;
                        const double gainIn = in ? std::clamp(p / length, 0.0, 1.0) : 1.0;
                        const double gainOut =
                            outFade && duration > 0.0 ? std::clamp((duration - p) / length, 0.0, 1.0) : 1.0;
                        // The lower gain decides. At 0.25 s into a 0.5 s fade-in the value is 0.5,
                        // and it is written to each channel of the frame.
                        const float gain = static_cast<float>(std::min(gainIn, gainOut));
                        input.fadeEnvelopeUnity = input.fadeEnvelopeUnity && gain == 1.0f;
                        std::fill_n(input.fadeEnvelope.data() + (covered + k) * channels, channels, gain);
                    }
                }
            }
            block.consumedFrames += n;
            covered += n;
            produced += n;
        }
        // Returns the slot to the ring and clears its per-use state, while the sample storage
        // stays in place for reuse. This also removes blocks with no frames, which would otherwise
        // keep the loop from advancing.
        if (block.consumedFrames == block.frames)
        {
            block.consumedFrames = 0;
            block.discontinuityFlags = 0;
            block.discontinuityReported = false;
            input.queueHead = (input.queueHead + 1) % input.queue.size();
            --input.queuedBlocks;
        }
    }
    // Counted at most once per quantum, however many gaps it had. Silence in front of a block that
    // starts later counts too.
    if (input.acceptedBlocks != 0 && produced < quantumFrames)
    {
        SaturatingIncrement(underruns_);
    }
    return static_cast<std::uint32_t>(produced);
}

// Delays samples so that inputs with different filter latencies line up. With a compensation of
// 960 frames, no offset and 480 frames of filter latency, the input waits another 480. The delay
// line must already have been sized for exactly this delay; a mismatch throws, because resizing
// here would allocate on the audio path.
void AudioMixer::ApplySyncDelayLocked(AudioInputSnapshot& input, const std::vector<float>& in,
                                      std::int64_t compensation, std::vector<float>& out, std::int64_t quantumStart)
{
    // Summed in 128 bits so that the range checks below see the true value and not a wrapped one.
    const __int128 x = static_cast<__int128>(compensation) + input.syncOffsetFrames - input.filterLatencyFrames;
    if (x < 0)
    {
        throw AudioException("Audio sync-delay compensation became negative.", AudioErrorCode::InternalFailure);
    }
    if (x > kInt64Max)
    {
        throw AudioException("Audio sync-delay buffer exceeds native frame range.", AudioErrorCode::InvalidArgument);
    }
    if (out.size() != in.size())
    {
        throw AudioException("Audio sync-delay output was not preallocated for the graph quantum.",
                             AudioErrorCode::InternalFailure);
    }
    const auto delay = static_cast<std::int64_t>(x);
    const std::size_t channels = config_.channelCount;
    if (delay != input.syncDelayFrames || input.syncDelayLine.size() != static_cast<std::size_t>(delay) * channels)
    {
        throw AudioException("Audio sync-delay control state was not prepared before the audio quantum.",
                             AudioErrorCode::InternalFailure);
    }
    if (delay == 0)
    {
        std::copy(in.begin(), in.end(), out.begin());
    }
    else
    {
        std::vector<float>& line = input.syncDelayLine;
        std::size_t position = input.syncDelayPosition % line.size();
        // Each slot is read before it is overwritten, so a sample comes back exactly one line
        // length later. This also holds for delays shorter than the quantum, where samples written
        // early in the loop are read again further on.
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            out[i] = line[position];
            line[position] = in[i];
            position = position + 1 == line.size() ? 0 : position + 1;
        }
        input.syncDelayPosition = position;
    }
    std::vector<float>& envelopeLine = input.envelopeDelayLine;
    // Without an envelope line the fade is passed on undelayed, along with its unity flag, so that
    // the mixing code can read the delayed fields in either case.
    if (envelopeLine.empty())
    {
        std::copy(input.fadeEnvelope.begin(), input.fadeEnvelope.end(), input.delayedFadeEnvelope.begin());
        input.delayedFadeEnvelopeUnity = input.fadeEnvelopeUnity;
        return;
    }
    const auto ringFrames = static_cast<std::int64_t>(envelopeLine.size() / channels);
    // The envelope ring takes its position from the absolute graph frame and so needs no stored
    // cursor. The remainder keeps the sign of a negative start: -100 in a 480-frame ring gives
    // -100, corrected to 380.
    std::int64_t q = quantumStart % ringFrames;
    if (q < 0)
    {
        q += ringFrames;
    }
    std::size_t position = static_cast<std::size_t>(q) * channels;
    bool unity = true;
    for (std::size_t i = 0; i < input.fadeEnvelope.size(); ++i)
    {
        const float delayed = envelopeLine[position];
        // Tracks whether the delayed values are all 1, so the mixer can pass a null envelope and
        // keep its fast path. It has to be judged on what leaves the ring, since the fade entering
        // now is heard later.
        unity = unity && delayed == 1.0f;
        input.delayedFadeEnvelope[i] = delayed;
        envelopeLine[position] = input.fadeEnvelope[i];
        position = position + 1 == envelopeLine.size() ? 0 : position + 1;
    }
    input.delayedFadeEnvelopeUnity = unity;
}

// Mixes the delayed input into one bus. While the bus has a solo active only soloed sends pass,
// and their mute flag is not consulted; otherwise unmuted sends pass.
void AudioMixer::AddInputToBusLocked(const AudioInputSnapshot& input, std::uint32_t bus, bool busSolo,
                                     std::vector<float>& dst) const
{
    const AudioRouteSend& send = EffectiveRouteSendLocked(input, bus);
    if (!buses_[bus].enabled || !send.enabled || !(busSolo ? send.solo : !send.muted))
    {
        return;
    }
    const bool master = bus == 0;
    // The master ignores the send's left and right gains, matching the route meters, which also
    // skip them for bus 0. The transition ramps from the previous quantum's gain to the current
    // one, which avoids a step at the boundary.
    AccumulateInputLocked(input.syncDelayOutput, input.gain * send.gain, 0.0f, master ? 1.0f : send.leftGain,
                          master ? 1.0f : send.rightGain, dst, input.previousTransitionGain, input.transitionGain,
                          input.delayedFadeEnvelopeUnity ? nullptr : &input.delayedFadeEnvelope);
}

// Expects the buffer after bus gain and mute, hence the fixed gain of 1. A bus with a meter state
// uses the overload that takes it, the others the one without.
void AudioMixer::MeterBus(std::uint32_t bus, const OrvexRuntimeAudioBlockView& view,
                          const OrvexRuntimeClockObservation& clock, bool muted)
{
    if (busMeterStates_[bus] != nullptr)
    {
        meterCalculator_.CalculateInto(*busMeterStates_[bus], buses_[bus].meter, view, clock, 1.0f, muted, true,
                                       nullptr);
        return;
    }
    meterCalculator_.CalculateInto(buses_[bus].meter, view, clock, 1.0f, muted, true, nullptr);
}

// Runs one quantum under the mixer lock. The order matters: inputs are pulled before any filter
// runs, buses are finished before the master they feed, and monitors come last because both inputs
// and buses add to them. Output storage must already have its final size, since a mismatch throws.
void AudioMixer::ProcessQuantum(const OrvexRuntimeClockObservation& clock, const AudioTransitionSnapshot& transition,
                                AudioMixQuantum& quantum)
{
    std::lock_guard lock(mutex_);
    if (!running_)
    {
        throw AudioException("Audio mixer quantum processing requires a running graph.", AudioErrorCode::InvalidState);
    }
    const std::size_t channels = config_.channelCount;
    const std::uint32_t frames = config_.quantumFrames;
    const std::size_t n = channels * frames;

    quantum.format = format_;
    quantum.clock = clock;
    quantum.presentationTime = clock.position;
    // Provisional value, which remains only if the quantum is skipped below; otherwise it is
    // replaced by the real start frame.
    quantum.presentationTime.value = std::max<std::int64_t>(clock.position.value - frames, 0);
    quantum.duration = {sizeof(OrvexRuntimeMediaTime), 0, frames, 1, config_.sampleRate, 0, 0};
    quantum.frameCount = frames;
    for (std::vector<float>& bus : quantum.buses)
    {
        if (bus.size() != n)
        {
            throw AudioException("Audio bus quantum storage was not preallocated.", AudioErrorCode::InternalFailure);
        }
        // Mixing only ever adds to these buffers, so anything left from the previous quantum would
        // be heard again.
        std::fill(bus.begin(), bus.end(), 0.0f);
    }
    for (std::vector<float>& monitor : quantum.monitors)
    {
        if (monitor.size() != n)
        {
            throw AudioException("Audio monitor quantum storage was not preallocated.",
                                 AudioErrorCode::InternalFailure);
        }
        std::fill(monitor.begin(), monitor.end(), 0.0f);
    }
    std::fill(quantum.localPlayback.begin(), quantum.localPlayback.end(), 0.0f);

    lastObservedClockFrame_ = clock.position.value;
    // Mixing trails the clock by the buffering plus one quantum, to give blocks time to arrive.
    // With the clock at 48000, 960 buffered frames and a 480-frame quantum, the mix covers 46560
    // up to 47040.
    const std::int64_t start =
        clock.position.value - static_cast<std::int64_t>(std::min<std::uint64_t>(bufferingFrames_ + frames, kInt64Max));
    // This range overlaps one that was already mixed, for example after the clock moved back or
    // the buffering grew. Returning with zero frames before any input is pulled keeps queued
    // blocks from being consumed or dropped early.
    if (start < nextQuantumStartFrame_)
    {
        quantum.frameCount = 0;
        return;
    }
    quantum.presentationTime.value = start;
    nextQuantumStartFrame_ = SaturatingAddSigned(start, frames);
    lastQuantumClock_ = clock;

    // Solo states are resolved once before the input loop, so each input and bus in this quantum
    // is judged against the same answer.
    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        monitorSolo_[m] = MonitorSoloLocked(m);
        monitors_[m].soloActive = monitorSolo_[m];
    }
    for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
    {
        busSolo_[b] = BusSoloLocked(b);
    }

    const std::int64_t compensation = LatencyCompensationLocked();
    // Registry entries are matched to inputs purely by iteration order, so the counts must agree
    // before the index walks below.
    if (sidechainRegistry_.size() != inputs_.size())
    {
        throw AudioException("Audio sidechain registry is out of sync with the input graph.",
                             AudioErrorCode::InternalFailure);
    }
    std::size_t index = 0;
    // Pulls all inputs before the first filter runs, so a filter on one input can use another's
    // audio from the same quantum. The copy into sidechainQuantum keeps the unfiltered signal,
    // because pulledQuantum is processed further on.
    for (auto& [id, input] : inputs_)
    {
        input.lastPulledFrames = PullInputQuantumLocked(input, start, input.pulledQuantum);
        if (input.physicalGroupOwner)
        {
            ApplyInputChannelStageLocked(input);
        }
        std::copy(input.pulledQuantum.begin(), input.pulledQuantum.end(), input.sidechainQuantum.begin());
        AudioFilterSidechainBlock& entry = sidechainRegistry_[index++];
        entry.sourceId = input.id.c_str();
        entry.sourceIdLength = input.id.size();
        entry.samples = input.sidechainQuantum.data();
        entry.sampleCount = n;
    }
    index = 0;
    // A second pass is needed because an input may depend on a group owner that comes later in the
    // map. Inputs that do not own their physical group point at the owner's samples, and the entry
    // is null when that carrier pulled no frames.
    for (auto& [id, input] : inputs_)
    {
        const AudioInputSnapshot* carrier = &input;
        if (!input.physicalGroupOwner)
        {
            for (const auto& [otherId, other] : inputs_)
            {
                if (other.physicalGroupOwner && other.physicalGroup == input.physicalGroup)
                {
                    carrier = &other;
                    break;
                }
            }
        }
        AudioFilterSidechainBlock& entry = sidechainRegistry_[index++];
        entry.samples = carrier->lastPulledFrames != 0 ? carrier->sidechainQuantum.data() : nullptr;
        entry.sampleCount = n;
        entry.originInputId = carrier->id.c_str();
        entry.originInputIdLength = carrier->id.size();
    }

    for (auto& [id, input] : inputs_)
    {
        // Only the owner of a physical group is heard, metered and tapped, so a source shared by
        // several inputs is not mixed twice. The others were still pulled above, which keeps their
        // queues moving.
        if (!input.physicalGroupOwner)
        {
            continue;
        }
        // Filters come before the meter, so levels show the filtered signal. Neither the
        // transition gain nor the playback fade is part of the input meter.
        RunInputFiltersLocked(input, quantum);
        const OrvexRuntimeAudioBlockView view = MakeMixBlockView(input.pulledQuantum, quantum);
        const bool measured = input.lastPulledFrames != 0;
        if (input.meterState != nullptr)
        {
            meterCalculator_.CalculateInto(*input.meterState, input.meter, view, clock, input.gain, input.muted,
                                           measured, &measurement_);
        }
        else
        {
            meterCalculator_.CalculateInto(input.meter, view, clock, input.gain, input.muted, measured, &measurement_);
        }

        const float g = ResolveTransitionGainLocked(input, transition);
        // Without a valid earlier gain the ramp starts at its own target, which makes it flat, so
        // a new input does not sweep in from a stale value.
        input.previousTransitionGain = input.transitionGainValid ? input.transitionGain : g;
        input.transitionGain = g;

        for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
        {
            const AudioRouteSend& send = EffectiveRouteSendLocked(input, b);
            float gains[kAudioMaxChannels];
            // Route meters reuse the measurement taken for the input meter and only scale it, so
            // that call has to come first. Input gain 0.8, send gain 0.5 and transition gain 0.5
            // give 0.2; the gain at the end of the quantum is used, not the ramp.
            const float k = input.gain * send.gain * g;
            std::fill(std::begin(gains), std::end(gains), k);
            if (channels >= 2 && b != 0)
            {
                gains[0] *= send.leftGain;
                gains[1] *= send.rightGain;
            }
            if (input.routeMeterStates[b] != nullptr)
            {
                meterCalculator_.CalculateMeasuredInto(*input.routeMeterStates[b], input.routeMeters[b], measurement_,
                                                       view, clock, gains, input.muted || send.muted, measured);
            }
            else
            {
                meterCalculator_.CalculateMeasuredInto(input.routeMeters[b], measurement_, view, clock, gains,
                                                       input.muted || send.muted, measured);
            }
        }

        // Runs for muted inputs as well. If the delay line stood still during a mute, unmuting
        // would first play the old audio left inside it.
        ApplySyncDelayLocked(input, input.pulledQuantum, compensation, input.syncDelayOutput, start);

        if (const auto taps = inputTapCounts_.find(input.id); taps != inputTapCounts_.end() && taps->second != 0)
        {
            if (input.tapScratch.size() != n)
            {
                SaturatingIncrement(underruns_);
                continue;
            }
            std::fill(input.tapScratch.begin(), input.tapScratch.end(), 0.0f);
            // A muted input still publishes a block, but a silent one, so tap readers keep an
            // unbroken sequence. Taps carry the input gain without sends, transition or playback
            // fade.
            if (!input.muted)
            {
                AccumulateInputLocked(input.syncDelayOutput, input.gain, 0.0f, 1.0f, 1.0f, input.tapScratch, 1.0f, 1.0f,
                                      nullptr);
            }
            PublishInputTapBlockLocked(input.id, input.tapScratch, quantum);
        }

        if (input.muted)
        {
            continue;
        }
        if (input.localPlayback)
        {
            // Storage for local playback is optional and is only required once an unmuted input
            // asks for it, hence the check here and not at the start.
            if (quantum.localPlayback.size() != n)
            {
                throw AudioException("Local playback storage is unavailable.", AudioErrorCode::InternalFailure);
            }
            AccumulateInputLocked(input.syncDelayOutput, input.gain, 0.0f, 1.0f, 1.0f, quantum.localPlayback, 1.0f,
                                  1.0f, nullptr);
        }
        for (std::uint32_t b = 0; b < kAudioBusCount; ++b)
        {
            AddInputToBusLocked(input, b, busSolo_[b], quantum.buses[b]);
        }
        for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
        {
            const AudioMonitorSend& send = EffectiveMonitorSendLocked(input, m);
            if (!monitors_[m].enabled || !send.enabled || !(monitorSolo_[m] ? send.solo : !send.muted))
            {
                continue;
            }
            AccumulateInputLocked(input.syncDelayOutput, input.gain * send.gain, send.balance, 1.0f, 1.0f,
                                  quantum.monitors[m], input.previousTransitionGain, g,
                                  input.delayedFadeEnvelopeUnity ? nullptr : &input.delayedFadeEnvelope);
        }
    }

    // Buses other than the master are completed first, because the master's own filters and gain
    // must act on the full sum.
    for (std::uint32_t b = 1; b < kAudioBusCount; ++b)
    {
        AudioBusSnapshot& bus = buses_[b];
        std::vector<float>& buffer = quantum.buses[b];
        // Filters run before the mute and gain, and also for silent buses, whose output is then
        // cleared.
        RunBusFiltersLocked(b, buffer, quantum);
        const bool silent = !bus.enabled || bus.muted;
        if (silent)
        {
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        }
        else if (bus.gain != 1.0f)
        {
            for (float& sample : buffer)
            {
                sample *= bus.gain;
            }
        }
        // The master receives the bus after its filters and gain, so turning a bus down also
        // lowers its share of the master.
        if (bus.routeToMaster && !silent && n > 0)
        {
            std::vector<float>& master = quantum.buses[0];
            for (std::size_t i = 0; i < n; ++i)
            {
                master[i] += buffer[i];
            }
        }
        for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
        {
            const AudioMonitorSend& send = bus.monitorSends[m];
            // Monitors hear the bus after its gain, under the same solo and mute rule as input
            // sends. A silent bus contributes only zeros here.
            if (monitors_[m].enabled && send.enabled && (monitorSolo_[m] ? send.solo : !send.muted) && send.gain > 0.0f)
            {
                AccumulateBusSendLocked(buffer, send, quantum.monitors[m]);
            }
        }
        MeterBus(b, MakeMixBlockView(buffer, quantum), clock, silent);
        PublishOutputTapBlockLocked(b, buffer, quantum, transition);
    }

    AudioBusSnapshot& masterBus = buses_[0];
    std::vector<float>& master = quantum.buses[0];
    RunBusFiltersLocked(0, master, quantum);
    if (masterBus.muted)
    {
        std::fill(master.begin(), master.end(), 0.0f);
    }
    else if (masterBus.gain != 1.0f)
    {
        for (float& sample : master)
        {
            sample *= masterBus.gain;
        }
    }
    MeterBus(0, MakeMixBlockView(master, quantum), clock, masterBus.muted);
    masterMeter_.clock = masterBus.meter.clock;
    // Copied element by element into existing storage, so masterMeter_ must hold at least as many
    // channels as the bus meter.
    std::copy(masterBus.meter.channels.begin(), masterBus.meter.channels.end(), masterMeter_.channels.begin());
    masterMeter_.muted = masterBus.meter.muted;
    masterMeter_.reserved = masterBus.meter.reserved;
    PublishOutputTapBlockLocked(0, master, quantum, transition);

    for (std::uint32_t m = 0; m < kAudioMonitorCount; ++m)
    {
        AudioMonitorSnapshot& monitor = monitors_[m];
        std::vector<float>& buffer = quantum.monitors[m];
        if (!monitor.enabled)
        {
            // Clears whatever was accumulated, so a disabled monitor outputs and meters silence.
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        }
        else if (monitor.gain != 1.0f)
        {
            for (float& sample : buffer)
            {
                sample *= monitor.gain;
            }
        }
        const OrvexRuntimeAudioBlockView view = MakeMixBlockView(buffer, quantum);
        if (monitorMeterStates_[m] != nullptr)
        {
            meterCalculator_.CalculateInto(*monitorMeterStates_[m], monitor.meter, view, clock, 1.0f, !monitor.enabled,
                                           true, nullptr);
        }
        else
        {
            meterCalculator_.CalculateInto(monitor.meter, view, clock, 1.0f, !monitor.enabled, true, nullptr);
        }
    }
    // Published last, once the input, bus, master and monitor meters all belong to this quantum.
    PublishMeterFrameLocked(clock);
}

} // namespace Orvex::Native::Audio
