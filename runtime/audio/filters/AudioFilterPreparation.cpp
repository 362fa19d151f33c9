/*
 * Builds one runtime state per chain node, in chain order, before audio blocks are processed, and
 * does the allocating and object creation that this takes. A state from an earlier preparation is
 * carried over when its node id, kind and buffer sizes still match, so filter memories survive
 * edits to the chain. Shared buffers are sized first, then the kind-specific helpers run on the
 * same state and either set up or drop what belongs to their kind. Unusable settings or components
 * that cannot be made end in an AudioException. The latency figures stored on the way are later
 * summed over the chain.
 */
#include "runtime/audio/filters/AudioFilterProcessor.h"

#include "runtime/audio/echo/EchoCleanupRuntime.h"
#include "runtime/audio/vst3/Vst3BridgeRuntime.h"
#include "runtime/core/filters/FilterProviderRegistry.h"

#include <cmath>
#include <limits>

namespace Orvex::Native::Audio
{
namespace
{

// Returns the first parameter with that name, so a later duplicate is ignored. The pointer refers
// into the node and lasts only as long as its parameter list is left alone.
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

// A missing parameter reads as 0.0 and the value's kind is not checked, so callers must cope with
// zero themselves, as PrepareLimiter does with its range test.
double Number(const AudioFilterNodeConfig& node, std::wstring_view name)
{
    const AudioFilterParameterValue* value = Find(node, name);
    return value != nullptr ? value->numberValue : 0.0;
}

std::wstring Text(const AudioFilterNodeConfig& node, std::wstring_view name)
{
    const AudioFilterParameterValue* value = Find(node, name);
    return value != nullptr ? value->textValue : std::wstring();
}

// Built-in kinds are ruled out first, so a provider that registers a built-in name never takes
// that kind over, and the registry is asked only about the remaining kinds.
bool IsProviderKind(std::wstring_view kind)
{
    return !IsBuiltInAudioFilterKind(kind) && Core::FilterProviderRegistry::Instance().IsAudioProviderFilter(kind);
}

bool HoldsOrEmpty(const std::vector<float>& buffer, std::size_t size) noexcept
{
    return buffer.empty() || buffer.size() == size;
}

// Decides whether an earlier state can be reused for this channel count and block size. The
// per-channel arrays must match exactly, while the exchange buffers may also be empty because
// nodes without a plug-in or provider never fill them. With 2 channels, equalizerState must hold 6
// entries; going from 480 to 960 frames turns a filled exchange buffer of 960 samples into a
// mismatch.
bool FitsFormat(const AudioFilterRuntimeState& state, std::size_t channels, std::size_t exchange) noexcept
{
    return state.detectorLevels.size() == channels && state.expansionGainDb.size() == channels &&
           state.detectorPower.size() == channels && state.equalizerState.size() == 3 * channels &&
           HoldsOrEmpty(state.providerScratch, exchange) && HoldsOrEmpty(state.vst3Scratch, exchange);
}

// Leaves a buffer of the right size untouched, which is what lets carried-over filter memories
// survive. A wrong size discards the old contents entirely instead of keeping a prefix.
template <typename T> void ResizeZeroed(std::vector<T>& values, std::size_t size)
{
    if (values.size() != size)
    {
        values.assign(size, T{});
    }
}

// Must run before PrepareEcho: for other kinds it zeroes latencyFrames, and PrepareEcho then
// writes the echo latency into the same field.
void PrepareLimiter(const AudioFilterNodeConfig& node, std::uint32_t sampleRate, std::size_t channels,
                    AudioFilterRuntimeState& state)
{
    if (node.kind != kAudioLimiterFilterKind)
    {
        state.latencyFrames = 0;
        state.limiterDelay.clear();
        state.limiterHistory.clear();
        state.limiterWriteIndex = 0;
        state.limiterHistoryCount = 0;
        return;
    }
    // Rounds up so that a fractional lookahead is never shortened: 1.5 ms at 44100 Hz is 66.15
    // frames and becomes 67.
    const double lookahead = std::ceil(Number(node, L"lookahead_ms") * sampleRate / 1000.0);
    // The negated comparison also rejects NaN, and a missing parameter arrives as 0 and fails here
    // too. The upper bound keeps the cast to 32 bits in range.
    if (!(lookahead >= 1.0) || lookahead > 4294967294.0)
    {
        throw AudioException("Audio limiter lookahead is outside the supported frame range.",
                             AudioErrorCode::InvalidArgument);
    }
    state.latencyFrames = static_cast<std::uint32_t>(lookahead);
    // The ring holds one frame more than the lookahead, for each channel: 240 frames in stereo
    // need 2 * 241 = 482 samples.
    const std::size_t ring = channels * (static_cast<std::size_t>(state.latencyFrames) + 1);
    if (state.limiterDelay.size() != ring)
    {
        // The write index goes back to zero together with the ring, since an index from a longer
        // ring could point past the end of the new one.
        state.limiterDelay.assign(ring, 0.0f);
        state.limiterWriteIndex = 0;
    }
    if (state.limiterHistory.size() != 4 * channels)
    {
        // Four history samples per channel; the count is reset with them so that fresh zeros are
        // not taken for recorded history.
        state.limiterHistory.assign(4 * channels, 0.0f);
        state.limiterHistoryCount = 0;
    }
}

// Keeps the echo cleanup object, with whatever it has adapted to, for as long as format, mode and
// reference stay the same. The failure flag is kept along with the object, so a node that failed
// stays failed until the object is rebuilt or the node is prepared while disabled.
void PrepareEcho(const AudioFilterNodeConfig& node, std::uint32_t sampleRate, std::uint32_t channels,
                 AudioFilterRuntimeState& state)
{
    if (!IsEchoCleanupFilter(node.kind))
    {
        state.echoCleanup.reset();
        state.echoReferenceKey.clear();
        return;
    }
    const std::uint32_t mode = node.kind == kAudioEchoCancelFilterKind ? 0
                               : node.kind == kAudioRoomEchoFilterKind ? 1
                                                                       : 2;
    std::wstring key;
    // Mode 1 works without a reference, so its key stays empty, and an empty key is what makes
    // processing skip the reference search. For the other modes the slot number is cut to an
    // integer and appended to the prefix, so slot 2 ends in "2".
    if (mode != 1)
    {
        key = std::wstring(kAudioEchoReferencePrefix) +
              std::to_wstring(static_cast<long long>(Number(node, L"desktop_slot")));
    }
    if (!node.enabled)
    {
        state.echoCleanup.reset();
        state.echoMissingReferenceFrames = 0;
        state.echoFailed = false;
    }
    else if (state.echoCleanup == nullptr || !state.echoCleanup->Matches(sampleRate, channels, mode) ||
             state.echoReferenceKey != key)
    {
        // A different reference also forces a new object, because what was learned from one
        // desktop slot does not describe another. The missing-reference count and the failure flag
        // start over with it.
        state.echoCleanup.reset();
        state.echoCleanup = std::make_shared<EchoCleanupRuntime>(sampleRate, channels, mode);
        state.echoMissingReferenceFrames = 0;
        state.echoFailed = false;
    }
    state.echoReferenceKey = std::move(key);
    // The pointer is non-null whenever the node is enabled, because the branches above have either
    // kept an object or made one.
    state.latencyFrames = node.enabled ? state.echoCleanup->LatencyFrames() : 0;
}

void PrepareNoise(const AudioFilterNodeConfig& node, std::size_t channels, AudioFilterRuntimeState& state)
{
    if (node.kind != kAudioNoiseSuppressFilterKind)
    {
        state.noiseFloor.clear();
        state.noiseGain.clear();
        state.noisePreviousInput.clear();
        state.noiseHighPass.clear();
        return;
    }
    // The four arrays are reset together even if only one has the wrong size, so no channel mixes
    // old and new memories.
    if (state.noiseFloor.size() != channels || state.noiseGain.size() != channels ||
        state.noisePreviousInput.size() != channels || state.noiseHighPass.size() != channels)
    {
        // The floor starts just above zero rather than at zero, and the gain at 1.0, which is
        // unity.
        state.noiseFloor.assign(channels, 1e-9);
        state.noiseGain.assign(channels, 1.0);
        state.noisePreviousInput.assign(channels, 0.0);
        state.noiseHighPass.assign(channels, 0.0);
    }
}

// Keeps the current output while its name and groups are unchanged and otherwise asks the factory
// for a new one. A disabled node releases its output and needs no factory; an enabled one fails
// without it, even if an output was carried over.
void PrepareDedicatedOutput(const AudioFilterNodeConfig& node, std::uint32_t sampleRate, std::uint32_t channels,
                            std::uint32_t maxFrames, const std::shared_ptr<IAudioFilterDedicatedOutputFactory>& factory,
                            AudioFilterRuntimeState& state)
{
    if (!node.enabled)
    {
        state.dedicatedOutput.reset();
        state.dedicatedOutputName.clear();
        state.dedicatedOutputGroups.clear();
        return;
    }
    if (factory == nullptr)
    {
        throw AudioException("Dedicated audio output components are unavailable.", AudioErrorCode::Unavailable);
    }
    std::wstring name = Text(node, L"ndi_name");
    std::wstring groups = Text(node, L"ndi_groups");
    if (state.dedicatedOutput == nullptr || state.dedicatedOutputName != name || state.dedicatedOutputGroups != groups)
    {
        state.dedicatedOutput.reset();
        state.dedicatedOutput = factory->CreateDedicatedNdiOutput(
            AudioFilterDedicatedOutputConfig{node.id, name, groups, sampleRate, channels, maxFrames});
        if (state.dedicatedOutput == nullptr)
        {
            throw AudioException("Dedicated audio output could not be prepared.", AudioErrorCode::Unavailable);
        }
    }
    // Stored only once an output exists, so the names describe the output that is actually held.
    state.dedicatedOutputName = std::move(name);
    state.dedicatedOutputGroups = std::move(groups);
}

// Leaves the runtime null for a disabled node or an empty path; processing treats that as a
// pass-through, not as an error.
void PrepareVst3(const AudioFilterNodeConfig& node, std::uint32_t sampleRate, std::uint32_t channels,
                 std::uint32_t maxFrames, bool sameConfiguration, AudioFilterRuntimeState& state)
{
    const std::wstring path = Text(node, L"plugin_path");
    if (!node.enabled || path.empty())
    {
        state.vst3Runtime.reset();
        state.vst3Scratch.clear();
        state.vst3LatencyFrames = 0;
        return;
    }
    const std::size_t exchange = static_cast<std::size_t>(maxFrames) * channels;
    // All three conditions are needed: a plug-in is tied to its node settings, and its exchange
    // buffer to maxFrames * channels, such as 480 * 2 = 960 samples.
    if (state.vst3Runtime != nullptr && sameConfiguration && state.vst3Scratch.size() == exchange)
    {
        return;
    }
    state.vst3Runtime.reset();
    state.vst3Runtime = CreateVst3Runtime(path, node.id, sampleRate, channels, maxFrames);
    state.vst3Scratch.assign(exchange, 0.0f);
    state.vst3LatencyFrames = state.vst3Runtime->LatencySamples();
}

void PrepareProvider(const AudioFilterNodeConfig& node, std::uint32_t sampleRate, std::uint32_t channels,
                     std::uint32_t maxFrames, bool sameConfiguration, AudioFilterRuntimeState& state)
{
    const std::size_t exchange = static_cast<std::size_t>(maxFrames) * channels;
    // An instance that is no longer valid is rebuilt even when the settings are identical.
    if (sameConfiguration && state.providerInstance != nullptr && state.providerInstance->Valid())
    {
        ResizeZeroed(state.providerScratch, exchange);
        state.providerLatencyFrames = node.enabled ? state.providerInstance->LatencyFrames() : 0;
        return;
    }
    state.providerInstance.reset();
    state.providerLatencyFrames = 0;
    if (!node.enabled)
    {
        return;
    }
    std::vector<Core::FilterProviderParameterValue> values;
    values.reserve(node.parameters.size());
    for (const AudioFilterParameterValue& parameter : node.parameters)
    {
        Core::FilterProviderParameterValue value;
        value.parameterId = parameter.name;
        // Kinds other than Boolean and Number are handed over as text.
        switch (parameter.kind)
        {
        case AudioFilterValueKind::Boolean:
            value.kind = Core::FilterProviderValueKind::Boolean;
            value.booleanValue = parameter.booleanValue;
            break;
        case AudioFilterValueKind::Number:
            value.kind = Core::FilterProviderValueKind::Number;
            value.numberValue = parameter.numberValue;
            break;
        default:
            value.kind = Core::FilterProviderValueKind::Text;
            value.textValue = parameter.textValue;
            break;
        }
        values.push_back(std::move(value));
    }
    // Failures of the provider or registry are turned into the audio error type, so callers of the
    // preparation have one exception type to handle.
    try
    {
        state.providerInstance = std::make_shared<Core::FilterProviderAudioInstance>(
            Core::FilterProviderRegistry::Instance().CreateAudioInstance(node.kind, node.id, sampleRate, channels,
                                                                         maxFrames, values));
    }
    catch (const std::exception&)
    {
        throw AudioException("Audio filter provider could not be prepared.", AudioErrorCode::Unavailable);
    }
    state.providerScratch.assign(exchange, 0.0f);
    // An instance may come back not valid without an exception. Its latency then counts as zero,
    // and processing refuses the node when it reaches it.
    state.providerLatencyFrames = state.providerInstance->Valid() ? state.providerInstance->LatencyFrames() : 0;
}

} // namespace

// Passes an empty previous chain and empty previous states, so every node starts with fresh
// memories.
void AudioFilterProcessor::PrepareRuntimeState(
    const AudioFilterChain& chain, std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t maxFrames,
    const std::shared_ptr<IAudioFilterDedicatedOutputFactory>& dedicatedOutputFactory,
    AudioFilterRuntimeStates& states) const
{
    PrepareRuntimeState(chain, sampleRate, channels, maxFrames, dedicatedOutputFactory, {}, {}, states);
}

// The previous chain and states are parallel lists, and states is the output. It must be a
// different object from previousStates, because it is cleared before the old states are read.
// Carried states are copies, so the old list stays intact if a later node throws, while objects
// held through shared pointers are then common to both.
void AudioFilterProcessor::PrepareRuntimeState(
    const AudioFilterChain& chain, std::uint32_t sampleRate, std::uint32_t channels, std::uint32_t maxFrames,
    const std::shared_ptr<IAudioFilterDedicatedOutputFactory>& dedicatedOutputFactory,
    const AudioFilterChain& previousChain, const AudioFilterRuntimeStates& previousStates,
    AudioFilterRuntimeStates& states) const
{
    ValidateChain(chain);
    if (sampleRate == 0 || maxFrames == 0)
    {
        throw AudioException("Audio filter runtime state requires a valid audio format.",
                             AudioErrorCode::InvalidArgument);
    }
    if (channels < 1 || channels > 8)
    {
        throw AudioException("Audio filter runtime state requires a valid channel count.",
                             AudioErrorCode::InvalidArgument);
    }
    states.clear();
    states.reserve(chain.size());
    // Marks old states already handed out, so that two nodes never continue from the same one.
    std::vector<bool> taken(previousStates.size(), false);
    const std::size_t exchange = static_cast<std::size_t>(maxFrames) * channels;

    for (const AudioFilterNodeConfig& node : chain)
    {
        AudioFilterRuntimeState state;
        bool tookPrevious = false;
        bool sameConfiguration = false;
        for (std::size_t i = 0; i < previousStates.size(); ++i)
        {
            const AudioFilterRuntimeState& candidate = previousStates[i];
            if (taken[i] || candidate.nodeId != node.id || candidate.kind != node.kind ||
                !FitsFormat(candidate, channels, exchange))
            {
                continue;
            }
            state = candidate;
            taken[i] = true;
            tookPrevious = true;
            // An old state without a matching entry in the previous chain counts as changed, which
            // is the cautious choice for nodes that own plug-ins or senders.
            sameConfiguration = i < previousChain.size() && SameAudioFilterNode(previousChain[i], node);
            break;
        }
        // Built-in kernels keep their memories across a parameter change: a compressor with a new
        // threshold goes on from its current detector levels.
        const bool buildsObjects = node.kind == kAudioVst3PluginFilterKind ||
                                   node.kind == kAudioDedicatedNdiOutputFilterKind || IsProviderKind(node.kind);
        if (tookPrevious && !sameConfiguration && buildsObjects)
        {
            // Plug-ins, provider instances and senders are made for their parameters.
            state = AudioFilterRuntimeState{};
        }
        // Written after the possible reset above, since processing compares both fields with the
        // chain before it runs.
        state.nodeId = node.id;
        state.kind = node.kind;
        ResizeZeroed(state.detectorLevels, channels);
        ResizeZeroed(state.expansionGainDb, channels);
        ResizeZeroed(state.detectorPower, channels);
        ResizeZeroed(state.equalizerState, 3 * static_cast<std::size_t>(channels));

        PrepareLimiter(node, sampleRate, channels, state);
        PrepareEcho(node, sampleRate, channels, state);
        PrepareNoise(node, channels, state);
        if (node.kind == kAudioDedicatedNdiOutputFilterKind)
        {
            PrepareDedicatedOutput(node, sampleRate, channels, maxFrames, dedicatedOutputFactory, state);
        }
        else if (node.kind == kAudioVst3PluginFilterKind)
        {
            PrepareVst3(node, sampleRate, channels, maxFrames, sameConfiguration, state);
        }
        else if (IsProviderKind(node.kind))
        {
            PrepareProvider(node, sampleRate, channels, maxFrames, sameConfiguration, state);
        }
        states.push_back(std::move(state));
    }
}

// Adds up the latencies of nodes that run one after another, so a limiter of 240 frames and an
// echo stage of 480 give 720.
std::uint32_t AudioFilterProcessor::MaxLatencyFrames(const AudioFilterRuntimeStates& states) noexcept
{
    constexpr std::uint64_t kCap = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t total = 0;
    for (const AudioFilterRuntimeState& state : states)
    {
        // The sum is 64 bits wide and stops at the 32-bit maximum instead of wrapping: 4294967000
        // + 500 returns 4294967295.
        total +=
            static_cast<std::uint64_t>(state.latencyFrames) + state.providerLatencyFrames + state.vst3LatencyFrames;
        if (total >= kCap)
        {
            return static_cast<std::uint32_t>(kCap);
        }
    }
    return static_cast<std::uint32_t>(total);
}

} // namespace Orvex::Native::Audio
