#pragma once

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioMeter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The records the mixer and the graph session hand out and take in: sends, input
// descriptors and controls, bus and monitor definitions, taps, clips and the output
// of one mix quantum.
namespace Orvex::Native::Audio
{

struct AudioRouteSend
{
    bool enabled = false;
    bool muted = false;
    bool solo = false;
    float gain = 1.0f;
    float leftGain = 1.0f;
    float rightGain = 1.0f;

    bool operator==(const AudioRouteSend&) const = default;
};

struct AudioMonitorSend
{
    bool enabled = false;
    bool muted = true;
    bool solo = false;
    bool muteBeforeSolo = true;
    bool soloSavedMute = false;
    float gain = 1.0f;
    float balance = 0.0f;

    bool operator==(const AudioMonitorSend&) const = default;
};

using AudioRouteSends = std::array<AudioRouteSend, kAudioBusCount>;
using AudioMonitorSends = std::array<AudioMonitorSend, kAudioMonitorCount>;
using AudioMonitorRoutes = std::array<bool, kAudioMonitorCount>;

// 1 a source, 2 a guest, 3 a host audio input of a guest session, 4 a preview or
// transition media, 5 and 6 the global audio slots, 7 and 8 the sound clip inputs.
using AudioInputOriginKind = std::uint32_t;
// 1 sources, 2 guests, 3 previews and transition media, 4 global slots and clip inputs.
using AudioInputControlPolicy = std::uint32_t;

enum class AudioInputChannelMode : std::uint32_t
{
    Stereo = 1,
    Mono = 2,
};

enum class AudioTransitionInputRole : std::uint32_t
{
    None = 0,
    Outgoing = 1,
    Incoming = 2,
};

struct AudioInputDescriptor
{
    std::wstring id;
    std::wstring displayName;
    std::wstring physicalInputId;
    AudioInputOriginKind originKind = 1;
    AudioInputControlPolicy controlPolicy = 1;
    bool mixerVisible = true;
    bool localPlayback = false;
    OrvexRuntimeAudioFormatDescriptor format{};
    std::uint32_t queueDepth = 2;
};

struct AudioInputControlState
{
    std::wstring inputId;
    float gain = 0.0f;
    bool muted = false;
    bool registered = false;
    bool persistentControls = false;
};

struct SceneAudioFadeSettings
{
    bool useFadeIn = false;
    bool useFadeOut = false;
    bool excludeFadeIn = false;
    bool excludeFadeOut = false;
};

struct AudioInputGraphSnapshot
{
    // Filled by the session from the workspace and settings, not by the mixer: the
    // scene fade bits (0x100 fade in, 0x200 fade out, 0x400 and 0x800 excluded from
    // them, 0x1000 known, 0x2000 and 0x4000 the mixer-wide fades off), the critical
    // scope (0 to 2) and the critical alerts (bit 0 muted, bit 1 inactive).
    std::uint32_t fadeFlags = 0;
    std::uint32_t criticalScope = 0;
    std::uint32_t criticalAlerts = 0;
    bool echoReferenceMissing = false;
    bool echoCleanupFailed = false;
    std::wstring id;
    std::uint64_t meterIdentity = 0;
    std::wstring displayName;
    std::wstring physicalInputId;
    AudioInputOriginKind originKind = 1;
    AudioInputControlPolicy controlPolicy = 1;
    // 1 sources, 2 remote inputs, 3 guest host inputs, 4 previews and clips.
    std::uint32_t statusClass = 1;
    // 1 active, 2 inactive, 3 unavailable, 4 starting or reconnecting, 5 failed.
    std::uint32_t activity = 1;
    // The user text of the activity.
    std::wstring state = L"Active";
    bool present = true;
    bool mixerVisible = true;
    OrvexRuntimeAudioFormatDescriptor format{};
    std::uint64_t submittedFrames = 0;
    std::uint64_t acceptedBlocks = 0;
    std::uint64_t rejectedBlocks = 0;
    AudioMeterSnapshot meter;
    AudioRouteSends routeSends{};
    AudioMonitorSends monitorSends{};
    AudioMonitorRoutes monitorRoutes{};
    float gain = 1.0f;
    bool muted = false;
    float balance = 0.0f;
    std::uint32_t channelMode = 1;
    std::int64_t syncOffsetFrames = 0;
    std::uint32_t filterLatencyFrames = 0;
    std::uint64_t discontinuityCount = 0;
    std::uint64_t silenceFrames = 0;
    std::uint64_t droppedFrames = 0;
};

struct AudioBusSnapshot
{
    AudioBusId id = 0;
    std::wstring name;
    std::wstring displayCode;
    std::wstring monitorId = L"none";
    std::uint64_t routedInputCount = 0;
    float gain = 1.0f;
    bool muted = false;
    bool enabled = false;
    bool routeToMaster = false;
    bool hasMonitorRoutes = false;
    AudioMonitorSends monitorSends{};
    AudioMonitorRoutes monitorRoutes{};
    AudioMeterSnapshot meter;
};

struct AudioMonitorSnapshot
{
    std::uint32_t index = 0;
    std::wstring id;
    std::wstring name;
    std::wstring displayCode;
    std::wstring outputDeviceId = L"default";
    std::uint64_t routedSourceCount = 0;
    float gain = 1.0f;
    bool enabled = false;
    bool soloActive = false;
    bool outputRunning = false;
    std::int32_t outputStatus = 0;
    std::uint64_t outputRenderedFrames = 0;
    std::uint64_t outputSilenceFrames = 0;
    std::uint64_t outputStartCount = 0;
    std::uint64_t outputErrorCount = 0;
    bool outputConfigured = false;
    std::int32_t outputConfigurationStatus = 0;
    std::uint64_t outputConfigurationChanges = 0;
    std::uint64_t reservedCounter = 0;
    AudioMeterSnapshot meter;
};

using AudioBusSnapshots = std::array<AudioBusSnapshot, kAudioBusCount>;
using AudioMonitorSnapshots = std::array<AudioMonitorSnapshot, kAudioMonitorCount>;

struct AudioMixQuantum
{
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeClockObservation clock{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    std::array<std::vector<float>, kAudioBusCount> buses;
    std::array<std::vector<float>, kAudioMonitorCount> monitors;
    std::vector<float> localPlayback;
};

struct AudioFilterStats
{
    std::uint64_t filteredInputCount = 0;
    std::uint64_t filteredBusCount = 0;
    std::uint64_t processedBlocks = 0;
    std::uint64_t processedFrames = 0;
    std::uint64_t appliedFilters = 0;
    std::uint64_t filterWarnings = 0;
};

struct AudioOutputTapDescriptor
{
    std::wstring tapId;
    AudioBusId bus = 0;
    std::uint32_t queueDepth = 0;
    std::uint32_t delayMilliseconds = 0;
    std::vector<std::wstring> excludedInputIds;
};

struct AudioInputTapDescriptor
{
    std::wstring tapId;
    std::wstring inputId;
    std::uint32_t queueDepth = 0;
    std::uint32_t delayMilliseconds = 0;
};

struct AudioOutputTapBlock
{
    std::wstring tapId;
    std::uint32_t bus = 0;
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeClockObservation clock{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    std::uint64_t sequence = 0;
    std::vector<float> samples;
};

struct AudioInputTapBlock
{
    std::wstring tapId;
    std::wstring inputId;
    OrvexRuntimeAudioFormatDescriptor format{};
    OrvexRuntimeClockObservation clock{};
    OrvexRuntimeMediaTime presentationTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameCount = 0;
    std::uint64_t sequence = 0;
    std::vector<float> samples;
};

struct AudioClip
{
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::vector<float> samples;
};

enum class AudioClipState : std::uint32_t
{
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Finished = 3,
};

struct AudioClipVoice
{
    std::wstring playbackId;
    std::wstring inputId;
    std::wstring soundId;
    std::shared_ptr<const AudioClip> clip;
    std::uint64_t position = 0;
    AudioClipState state = AudioClipState::Stopped;
    bool loop = false;
    float gain = 1.0f;
};

struct AudioClipPlayback
{
    std::wstring playbackId;
    std::wstring inputId;
    std::wstring soundId;
    std::uint64_t position = 0;
    std::uint64_t length = 0;
    AudioClipState state = AudioClipState::Stopped;
};

// What the filter stages of the mix read of the other inputs this quantum.
struct AudioFilterSidechainBlock
{
    const wchar_t* sourceId = nullptr;
    std::size_t sourceIdLength = 0;
    const float* samples = nullptr;
    std::uint64_t sampleCount = 0;
    const wchar_t* originInputId = nullptr;
    std::size_t originInputIdLength = 0;
};

} // namespace Orvex::Native::Audio
