/*
 * Runs one audio block through the filter chain, working on a copy in the caller's scratch buffer.
 * The block is copied in with non-finite samples cleared, then each enabled node is dispatched by
 * kind to a kernel, a plug-in, an echo stage, a dedicated output or a provider. The result stays
 * in the scratch, in the block's own planar or interleaved layout, and the block itself is not
 * written. States must have been prepared for the same chain, one per node in the same order,
 * since they carry filter memories from block to block. A failing echo stage silences the scratch
 * and ends the chain early.
 */
#include "runtime/audio/filters/AudioFilterProcessor.h"

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/echo/EchoCleanupRuntime.h"
#include "runtime/audio/filters/AudioFilterKernels.h"
#include "runtime/audio/vst3/Vst3BridgeRuntime.h"
#include "runtime/core/filters/FilterProviderRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvex::Native::Audio
{
namespace
{

using FilterKernels::ScratchLayout;

// Turns NaN and infinities into silence. A NaN that gets into a recursive filter's memory would
// otherwise stay there for every later block.
float Finite(float value) noexcept
{
    return std::isfinite(value) ? value : 0.0f;
}

// Disabled nodes are skipped, so gain, disabled gate, limiter gives true, while gain, equalizer,
// limiter gives false. Of two gains before a limiter only the second qualifies, so at most one
// gain is ever held back.
bool NextEnabledIsLimiter(const AudioFilterChain& chain, std::size_t index) noexcept
{
    for (std::size_t next = index + 1; next < chain.size(); ++next)
    {
        if (chain[next].enabled)
        {
            return chain[next].kind == kAudioLimiterFilterKind;
        }
    }
    return false;
}

void ClearNonFinite(float* samples, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
    {
        samples[i] = Finite(samples[i]);
    }
}

// The offset is in bytes. Copying the bytes avoids reading through a float pointer that a caller's
// stride may leave misaligned.
float ReadSample(const OrvexRuntimeAudioPlaneView& plane, std::uint64_t offset) noexcept
{
    float value;
    std::memcpy(&value, static_cast<const unsigned char*>(plane.data) + offset, sizeof value);
    return value;
}

// Fills the scratch from the block. Planar input has one plane per channel, while interleaved
// input comes entirely from plane 0.
void CopyBlockIn(const OrvexRuntimeAudioBlockView& block, const ScratchLayout& x)
{
    const std::uint32_t m = x.channels;
    if (x.planar)
    {
        for (std::uint32_t c = 0; c < m; ++c)
        {
            const OrvexRuntimeAudioPlaneView& plane = block.planes[c];
            // A stride of 0 means tightly packed samples, 4 bytes apart.
            const std::uint64_t stride = plane.strideBytes != 0 ? plane.strideBytes : 4;
            for (std::uint64_t f = 0; f < x.frames; ++f)
            {
                x.At(f, c) = Finite(ReadSample(plane, f * stride));
            }
        }
        return;
    }
    const OrvexRuntimeAudioPlaneView& plane = block.planes[0];
    // For interleaved data the stride spans a whole frame, so 0 stands for 4 bytes times the
    // channel count, or 8 in stereo.
    const std::uint64_t stride = plane.strideBytes != 0 ? plane.strideBytes : 4ull * m;
    if (stride == 4ull * m)
    {
        // Packed frames: one run of samples, walked four at a time.
        const std::uint64_t count = x.frames * m;
        // The flat index works because the interleaved scratch has the same order as packed input:
        // sample i is frame i / m, channel i % m.
        for (std::uint64_t i = 0; i < count; ++i)
        {
            x.samples[i] = Finite(ReadSample(plane, 4 * i));
        }
        return;
    }
    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        for (std::uint32_t c = 0; c < m; ++c)
        {
            // Padding between frames is stepped over. In stereo with a 16-byte stride, frame 3 of
            // channel 1 is read at byte 3 * 16 + 4 = 52 and lands in scratch sample 7.
            x.At(f, c) = Finite(ReadSample(plane, f * stride + 4ull * c));
        }
    }
}

// Must come before ExchangeOut, which writes without a bounds check. A buffer prepared for 480
// stereo frames holds 960 samples, so a block of 512 frames, needing 1024, is refused here.
void CheckExchange(const std::vector<float>& exchange, const ScratchLayout& x)
{
    if (exchange.size() < static_cast<std::size_t>(x.channels) * x.frames)
    {
        throw AudioException("Audio filter runtime buffer is not ready.", AudioErrorCode::InvalidState);
    }
}

// Plug-ins and providers receive interleaved samples whatever the scratch layout is. In a planar
// block of 4 stereo frames, frame 1 of channel 1 moves from scratch index 5 to exchange index 3.
void ExchangeOut(const ScratchLayout& x, std::vector<float>& exchange) noexcept
{
    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        for (std::uint32_t c = 0; c < x.channels; ++c)
        {
            exchange[f * x.channels + c] = Finite(x.At(f, c));
        }
    }
}

// The reverse of ExchangeOut; external code may have written non-finite values, so they are
// cleared on the way back.
void ExchangeBack(const std::vector<float>& exchange, const ScratchLayout& x) noexcept
{
    for (std::uint64_t f = 0; f < x.frames; ++f)
    {
        for (std::uint32_t c = 0; c < x.channels; ++c)
        {
            x.At(f, c) = Finite(exchange[f * x.channels + c]);
        }
    }
}

// A null pointer matches nothing, not even an empty string. The explicit length means the text
// needs no terminator.
bool SameText(const wchar_t* text, std::size_t length, std::wstring_view other) noexcept
{
    return text != nullptr && std::wstring_view(text, length) == other;
}

// The echo reference: the desktop slot's audio of this quantum, never the input's own.
const float* FindEchoReference(const AudioFilterRuntimeState& state,
                               std::span<const AudioFilterSidechainBlock> sidechains, std::wstring_view ownerId,
                               std::uint64_t samples) noexcept
{
    for (const AudioFilterSidechainBlock& block : sidechains)
    {
        // A block with too few samples is passed over, because the echo stage is told only the
        // frame count of the current block and would read beyond a shorter reference.
        if (!SameText(block.sourceId, block.sourceIdLength, state.echoReferenceKey) || block.sampleCount < samples)
        {
            continue;
        }
        // Skips audio that is the owner's own, either directly or by origin, since using it as the
        // reference would cancel the very signal being cleaned. An empty owner id turns this test
        // off.
        if (!ownerId.empty() && (SameText(block.sourceId, block.sourceIdLength, ownerId) ||
                                 SameText(block.originInputId, block.originInputIdLength, ownerId)))
        {
            continue;
        }
        // Borrowed from the sidechain block, so the pointer is good for the current call only.
        return block.samples;
    }
    return nullptr;
}

// Unlike the kernels' parameter lookup this never throws: a missing, non-numeric or non-finite
// value gives 0.0. The first entry of that name decides, even if a later duplicate would be
// usable.
double FirstNumber(const AudioFilterNodeConfig& node, std::wstring_view name) noexcept
{
    for (const AudioFilterParameterValue& value : node.parameters)
    {
        if (value.name == name)
        {
            return value.kind == AudioFilterValueKind::Number && std::isfinite(value.numberValue) ? value.numberValue
                                                                                                  : 0.0;
        }
    }
    return 0.0;
}

// False when the node silenced the block and the chain stops here.
bool RunEcho(const AudioFilterNodeConfig& node, const ScratchLayout& x, AudioFilterRuntimeState& state,
             std::span<const AudioFilterSidechainBlock> sidechains, std::wstring_view ownerId,
             AudioFilterProcessResult& result)
{
    const std::uint64_t samples = static_cast<std::uint64_t>(x.channels) * x.frames;
    const float* reference = nullptr;
    // An empty key marks a stage that needs no reference, so it raises no warning for lacking one.
    if (!state.echoReferenceKey.empty())
    {
        reference = FindEchoReference(state, sidechains, ownerId, samples);
        if (reference != nullptr)
        {
            state.echoMissingReferenceFrames = 0;
        }
        else
        {
            // Counts consecutive frames without a reference and stops at one second's worth, so it
            // cannot grow without limit. At 48000 Hz with blocks of 480 frames, the flag below is
            // raised from the 50th missing block in a row, at 24000 frames. The warning count
            // rises on every missing block, and one found reference restarts the count.
            state.echoMissingReferenceFrames =
                std::min<std::uint64_t>(state.echoMissingReferenceFrames + x.frames, x.sampleRate);
            if (state.echoMissingReferenceFrames >= x.sampleRate / 2)
            {
                result.echoReferenceMissing = true;
            }
            ++result.warningCount;
        }
    }
    const bool room = node.kind == kAudioRoomEchoFilterKind;
    const std::uint32_t delay = room ? 0 : static_cast<std::uint32_t>(FirstNumber(node, L"delay_ms"));
    // The amount is a percentage, so 60 becomes 0.6; the echo canceller has no such setting and
    // passes 0.
    const float strength =
        node.kind == kAudioEchoCancelFilterKind ? 0.0f : static_cast<float>(FirstNumber(node, L"amount") / 100.0);
    // The failure flag is tested first, so a stage that has failed is not called again. The
    // reference may be null here and is passed on as such.
    if (!state.echoFailed && state.echoCleanup != nullptr &&
        state.echoCleanup->Process(x.samples, reference, static_cast<std::uint32_t>(x.frames), delay, strength))
    {
        ++result.appliedFilterCount;
        return true;
    }
    // The failure sticks: later blocks come straight here until a new preparation clears the flag.
    state.echoFailed = true;
    result.echoCleanupFailed = true;
    ++result.warningCount;
    // Silence replaces the signal so that uncleaned audio does not get through. One fill covers
    // both layouts, as the scratch is contiguous.
    std::fill(x.samples, x.samples + samples, 0.0f);
    return false;
}

} // namespace

// Checks the block, the states and the buffer before touching the scratch, so those errors leave
// it unchanged. An exception from a node inside the loop can leave the scratch partly processed.
AudioFilterProcessResult AudioFilterProcessor::Process(const AudioFilterChain& chain,
                                                       const OrvexRuntimeAudioBlockView& block,
                                                       std::vector<float>& scratch, AudioFilterRuntimeStates& states,
                                                       std::span<const AudioFilterSidechainBlock> sidechainBlocks,
                                                       std::wstring_view ownerId) const
{
    ValidateAudioBlockView(block);
    if (states.size() != chain.size())
    {
        throw AudioException("Audio filter runtime state does not match the configured chain.",
                             AudioErrorCode::InvalidState);
    }
    // States are matched by position, so a reordered chain is rejected even if it holds the same
    // nodes; otherwise a node would run on another one's memories.
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        if (states[i].nodeId != chain[i].id || states[i].kind != chain[i].kind)
        {
            throw AudioException("Audio filter runtime state does not match the configured filter node.",
                                 AudioErrorCode::InvalidState);
        }
    }
    AudioFilterProcessResult result;
    // With nothing enabled the scratch is not filled and processed keeps its default, so the
    // caller must go on using the original block.
    if (std::none_of(chain.begin(), chain.end(), [](const AudioFilterNodeConfig& node) { return node.enabled; }))
    {
        return result;
    }
    const std::uint32_t format = block.format.sampleFormat;
    if (format != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED &&
        format != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR)
    {
        throw AudioException("Audio filter execution requires supported audio samples.",
                             AudioErrorCode::UnsupportedFormat);
    }
    const std::size_t count = static_cast<std::size_t>(block.format.channelCount) * block.frameCount;
    // The buffer belongs to the caller and is not grown here, which would mean allocating while
    // audio is running. A larger one is fine, as only the first count samples are used.
    if (scratch.size() < count)
    {
        throw AudioException("Audio filter scratch buffer is smaller than the described audio block.",
                             AudioErrorCode::InvalidArgument);
    }
    const ScratchLayout x{scratch.data(), block.format.channelCount, block.frameCount, block.format.sampleRate,
                          format == ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR};
    CopyBlockIn(block, x);
    result.processed = true;

    // A gain just before a limiter waits here and goes into the limiter's own pass.
    float heldGain = 1.0f;
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        const AudioFilterNodeConfig& node = chain[i];
        AudioFilterRuntimeState& state = states[i];
        if (!node.enabled)
        {
            continue;
        }
        const std::wstring_view kind = node.kind;
        bool counted = true;
        if (kind == kAudioGainFilterKind)
        {
            // Decibels to an amplitude factor: 20 dB gives 10 and -6 dB gives about 0.5.
            const float gain = static_cast<float>(std::pow(10.0, FilterKernels::NumberParameter(node, L"db") / 20.0));
            if (NextEnabledIsLimiter(chain, i))
            {
                heldGain = gain;
                // Counted here because the continue skips the common counting at the end of the
                // loop.
                ++result.appliedFilterCount;
                continue;
            }
            for (std::size_t s = 0; s < count; ++s)
            {
                scratch[s] *= gain;
            }
        }
        else if (kind == kAudioInvertPolarityFilterKind)
        {
            for (std::size_t s = 0; s < count; ++s)
            {
                scratch[s] = -scratch[s];
            }
        }
        else if (kind == kAudioCompressorFilterKind)
        {
            FilterKernels::Compressor(node, x, state, sidechainBlocks);
        }
        else if (kind == kAudioLimiterFilterKind)
        {
            FilterKernels::Limiter(node, x, state, heldGain);
            // Back to unity, so that a second limiter further down does not apply the same gain
            // again.
            heldGain = 1.0f;
        }
        else if (kind == kAudioNoiseGateFilterKind)
        {
            FilterKernels::NoiseGate(node, x, state);
        }
        else if (kind == kAudioExpanderFilterKind || kind == kAudioUpwardCompressorFilterKind)
        {
            FilterKernels::Expander(node, x, state, kind == kAudioUpwardCompressorFilterKind);
        }
        else if (kind == kAudioThreeBandEqFilterKind)
        {
            FilterKernels::ThreeBandEq(node, x, state);
        }
        else if (kind == kAudioNoiseSuppressFilterKind)
        {
            FilterKernels::NoiseSuppression(node, x, state);
        }
        else if (kind == kAudioVst3PluginFilterKind)
        {
            // Preparation leaves no runtime when the plug-in path is empty; the audio then passes
            // unchanged and the node is not counted as applied.
            if (state.vst3Runtime == nullptr)
            {
                counted = false;
            }
            else
            {
                CheckExchange(state.vst3Scratch, x);
                ExchangeOut(x, state.vst3Scratch);
                state.vst3Runtime->Process(state.vst3Scratch.data(), count);
                ExchangeBack(state.vst3Scratch, x);
            }
        }
        else if (IsEchoCleanupFilter(kind))
        {
            // On failure the remaining nodes are skipped as well, so a dedicated output later in
            // the chain gets no block, not even a silent one.
            if (!RunEcho(node, x, state, sidechainBlocks, ownerId, result))
            {
                return result;
            }
            // RunEcho has already counted itself.
            counted = false;
        }
        else if (kind == kAudioDedicatedNdiOutputFilterKind)
        {
            if (state.dedicatedOutput == nullptr)
            {
                throw AudioException("Dedicated audio output is not ready.", AudioErrorCode::InvalidState);
            }
            // Sends the samples as they stand at this point of the chain, so filters placed after
            // this node do not affect what is sent. A refused block costs only a warning, and the
            // chain goes on with the same samples.
            if (!state.dedicatedOutput->Submit(block, std::span<const float>(scratch.data(), count)))
            {
                ++result.warningCount;
            }
        }
        else if (Core::FilterProviderRegistry& registry = Core::FilterProviderRegistry::Instance();
                 registry.IsAudioProviderFilter(kind))
        {
            // A provider node without a valid instance is an error, in contrast to a plug-in node
            // without a runtime, which is passed over.
            if (state.providerInstance == nullptr || !state.providerInstance->Valid())
            {
                throw AudioException("Audio filter provider runtime instance is unavailable.",
                                     AudioErrorCode::InvalidState);
            }
            CheckExchange(state.providerScratch, x);
            ExchangeOut(x, state.providerScratch);
            // The block index advances even if the call below throws, so a failed block still uses
            // up its number.
            const Core::FilterProviderAudioBlock providerBlock{state.providerScratch.data(), x.frames, x.channels,
                                                               x.sampleRate, state.providerBlockIndex++};
            try
            {
                registry.ProcessAudio(*state.providerInstance, providerBlock);
            }
            catch (const std::exception&)
            {
                throw AudioException("Audio filter provider could not process this block.",
                                     AudioErrorCode::Unavailable);
            }
            ExchangeBack(state.providerScratch, x);
        }
        else
        {
            // A kind that neither the built-in branches nor the registry recognise leaves the
            // audio unchanged and uncounted.
            counted = false;
        }
        if (counted)
        {
            ++result.appliedFilterCount;
        }
        // The limiter's output is its clamped, already cleared input.
        if (kind != kAudioLimiterFilterKind)
        {
            // Gives the next node finite input, for instance after a large gain has overflowed a
            // sample to infinity.
            ClearNonFinite(scratch.data(), count);
        }
    }
    return result;
}

} // namespace Orvex::Native::Audio
