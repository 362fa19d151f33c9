#pragma once

#include "runtime/audio/filters/AudioFilterDedicatedOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class FilterProviderAudioInstance;
}

// The audio filter chain of one input or bus: its nodes as configured, the runtime
// state kept per node between blocks, and what a processed block reports.
namespace Orvex::Native::Audio
{

class EchoCleanupRuntime;
class Vst3RuntimeInstance;

inline constexpr std::wstring_view kAudioGainFilterKind = L"orvex_audio_gain";
inline constexpr std::wstring_view kAudioInvertPolarityFilterKind = L"orvex_audio_invert_polarity";
inline constexpr std::wstring_view kAudioCompressorFilterKind = L"orvex_audio_compressor";
inline constexpr std::wstring_view kAudioLimiterFilterKind = L"orvex_audio_limiter";
inline constexpr std::wstring_view kAudioNoiseGateFilterKind = L"orvex_audio_noise_gate";
inline constexpr std::wstring_view kAudioExpanderFilterKind = L"orvex_audio_expander";
inline constexpr std::wstring_view kAudioUpwardCompressorFilterKind = L"orvex_audio_upward_compressor";
inline constexpr std::wstring_view kAudioThreeBandEqFilterKind = L"orvex_audio_three_band_eq";
inline constexpr std::wstring_view kAudioVst3PluginFilterKind = L"orvex_audio_vst3_plugin";
inline constexpr std::wstring_view kAudioRoomEchoFilterKind = L"orvex_audio_room_echo";
inline constexpr std::wstring_view kAudioEchoCancelFilterKind = L"orvex_audio_echo_cancel";
inline constexpr std::wstring_view kAudioEchoCleanupFilterKind = L"orvex_audio_echo_cleanup";
inline constexpr std::wstring_view kAudioNoiseSuppressFilterKind = L"orvex_audio_noise_suppress";
inline constexpr std::wstring_view kAudioDedicatedNdiOutputFilterKind = L"orvex_audio_dedicated_ndi_output";

// The echo references are the desktop audio slots' inputs: this prefix and the slot.
inline constexpr std::wstring_view kAudioEchoReferencePrefix = L"runtime.global-audio.desktop.";

enum class AudioFilterValueKind : std::int32_t
{
    Boolean = 1,
    Number = 2,
    Text = 3,
};

// Members the kind does not use stay at their defaults, so that equal values compare
// equal whatever their kind.
struct AudioFilterParameterValue
{
    std::wstring name;
    AudioFilterValueKind kind = AudioFilterValueKind::Number;
    bool booleanValue = false;
    double numberValue = 0.0;
    std::wstring textValue;
};

struct AudioFilterNodeConfig
{
    // Stable; runtime state follows the node by it.
    std::wstring id;
    // Compared exactly.
    std::wstring kind;
    // A disabled node keeps its place and state but is skipped.
    bool enabled = true;
    // Order matters for equality.
    std::vector<AudioFilterParameterValue> parameters;
};

using AudioFilterChain = std::vector<AudioFilterNodeConfig>;

// One node's memories and runtime objects. Copies share the runtime objects.
struct AudioFilterRuntimeState
{
    std::shared_ptr<EchoCleanupRuntime> echoCleanup;
    std::wstring echoReferenceKey;
    std::uint64_t echoMissingReferenceFrames = 0;
    bool echoFailed = false;
    std::wstring nodeId;
    std::wstring kind;
    double envelope = 0.0;
    double gainReductionDb = 0.0;
    bool gateOpen = false;
    double gateGain = 0.0;
    double gateEnvelope = 0.0;
    double gateHoldSeconds = 0.0;
    std::vector<double> detectorLevels;
    std::vector<double> expansionGainDb;
    std::vector<double> detectorPower;
    // Three per channel: the 400 Hz and 2500 Hz low-pass states, one spare.
    std::vector<double> equalizerState;
    std::uint32_t latencyFrames = 0;
    std::vector<float> limiterDelay;
    std::uint64_t limiterWriteIndex = 0;
    std::vector<float> limiterHistory;
    std::uint32_t limiterHistoryCount = 0;
    std::vector<double> noiseFloor;
    std::vector<double> noiseGain;
    std::vector<double> noisePreviousInput;
    std::vector<double> noiseHighPass;
    std::shared_ptr<Core::FilterProviderAudioInstance> providerInstance;
    std::vector<float> providerScratch;
    std::uint32_t providerLatencyFrames = 0;
    std::uint64_t providerBlockIndex = 0;
    std::shared_ptr<Vst3RuntimeInstance> vst3Runtime;
    std::vector<float> vst3Scratch;
    std::uint32_t vst3LatencyFrames = 0;
    std::shared_ptr<IAudioFilterDedicatedOutput> dedicatedOutput;
    std::wstring dedicatedOutputName;
    std::wstring dedicatedOutputGroups;
};

using AudioFilterRuntimeStates = std::vector<AudioFilterRuntimeState>;

struct AudioFilterProcessResult
{
    bool echoReferenceMissing = false;
    bool echoCleanupFailed = false;
    // The scratch holds the block: at least one node was enabled.
    bool processed = false;
    std::uint64_t appliedFilterCount = 0;
    std::uint64_t warningCount = 0;
};

// Room echo, echo cancel and echo cleanup.
bool IsEchoCleanupFilter(std::wstring_view kind) noexcept;
// One of the fourteen kinds above; any other kind is served by a provider module.
bool IsBuiltInAudioFilterKind(std::wstring_view kind) noexcept;

} // namespace Orvex::Native::Audio
