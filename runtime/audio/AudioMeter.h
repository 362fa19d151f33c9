#pragma once

#include "runtime/audio/AudioFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Level meters: per channel a sample or true peak, a smoothed RMS level, a decaying
// peak, a long peak hold, a short pre-fader peak hold, clip latches and colour zones.
// All storage is prepared by PrepareMeter so that the per-quantum calls allocate nothing.
namespace Orvex::Native::Audio
{

enum class AudioMeterDecayRate : std::uint32_t
{
    Fast = 1,
    Medium = 2,
    Slow = 3,
};

enum class AudioPeakMeterType : std::uint32_t
{
    Sample = 1,
    True = 2,
};

struct AudioMeterSettings
{
    AudioMeterDecayRate decayRate = AudioMeterDecayRate::Fast;
    AudioPeakMeterType peakType = AudioPeakMeterType::Sample;

    bool operator==(const AudioMeterSettings&) const = default;
};

enum class AudioMeterZone : std::uint8_t
{
    NotComputed = 0,
    Silent = 1,
    Normal = 2,
    Warning = 3,
    Error = 4,
    Clip = 5,
};

struct AudioMeterMeasurementFrame
{
    std::uint32_t channelCount = 0;
    std::array<float, kAudioMaxChannels> rms{};
    std::array<float, kAudioMaxChannels> peak{};
};

struct AudioMeterChannelSnapshot
{
    std::uint32_t channel = 0;
    float rmsDb = -120.0f;
    float peakDb = -120.0f;
    float peakHoldDb = -120.0f;
    float inputPeakDb = -120.0f;
    float peakPercent = 0.0f;
    float rmsPercent = 0.0f;
    float peakHoldPercent = 0.0f;
    std::uint8_t peakZone = 1;
    std::uint8_t inputPeakZone = 1;
    bool muted = false;
    bool inputClipping = false;
    bool clipping = false;
};

struct AudioMeterSnapshot
{
    std::wstring identity;
    OrvexRuntimeClockObservation clock{};
    std::vector<AudioMeterChannelSnapshot> channels;
    bool muted = false;
    std::uint32_t reserved = 0;
};

// A fixed-size copy of one meter for a published frame.
struct AudioMeterFrameValueSnapshot
{
    std::uint32_t channelCount = 0;
    std::array<AudioMeterChannelSnapshot, kAudioMaxChannels> channels{};
    bool muted = false;
    std::uint32_t reserved = 0;
};

struct AudioInputMeterFrameSnapshot
{
    std::uint64_t meterIdentity = 0;
    AudioMeterFrameValueSnapshot meter;
};

struct AudioInputRouteMeterFrameSnapshot
{
    std::uint64_t meterIdentity = 0;
    std::uint32_t busIndex = 0;
    AudioMeterFrameValueSnapshot meter;
};

inline constexpr std::uint32_t kAudioMeterFrameInputCapacity = 512;
inline constexpr std::uint32_t kAudioMeterFrameSendCapacity = 4608;

// One published frame of every meter of the mixer.
struct AudioMeterFrameSnapshot
{
    std::uint64_t sequence = 0;
    std::uint64_t skippedPublications = 0;
    std::uint64_t configurationRevision = 0;
    std::uint64_t endpointCatalogRevision = 0;
    bool running = false;
    AudioMeterSettings settings;
    float warningScale = 0.0f;
    float errorScale = 0.0f;
    OrvexRuntimeClockObservation clock{};
    AudioMeterFrameValueSnapshot mix;
    std::array<AudioMeterFrameValueSnapshot, kAudioBusCount> buses{};
    std::array<AudioMeterFrameValueSnapshot, kAudioMonitorCount> monitors{};
    std::uint64_t inputCount = 0;
    std::uint32_t storedInputCount = 0;
    std::uint64_t omittedInputCount = 0;
    std::array<AudioInputMeterFrameSnapshot, kAudioMeterFrameInputCapacity> inputs{};
    std::uint64_t sendCount = 0;
    std::uint64_t omittedSendCount = 0;
    std::vector<AudioInputRouteMeterFrameSnapshot> sends;
};

// Copies at most eight channels of a meter into its fixed-size form.
void CopyMeterValue(const AudioMeterSnapshot& meter, AudioMeterFrameValueSnapshot& value) noexcept;

class AudioMeterCalculator
{
public:
    static std::uint32_t PackSettings(AudioMeterSettings settings) noexcept;
    static AudioMeterSettings UnpackSettings(std::uint32_t packed) noexcept;
    static float WarningScale(AudioPeakMeterType type) noexcept;
    static float ErrorScale(AudioPeakMeterType type) noexcept;

    // Throws code 1 for a decay rate outside 1-3 or a peak type outside 1-2.
    void Configure(AudioMeterSettings settings);
    AudioMeterSettings Settings() const noexcept;

    // Creates the state or resizes it (clearing its ballistics) for another channel count.
    void PrepareMeter(const std::wstring& identity, std::uint32_t channelCount);
    AudioMeterSnapshot Calculate(const std::wstring& identity, const OrvexRuntimeAudioBlockView& block,
                                 const OrvexRuntimeClockObservation& clock, float gain, bool muted);
    // The real-time forms: they allocate nothing and refuse a meter that was not prepared.
    void CalculateInto(AudioMeterSnapshot& snapshot, const OrvexRuntimeAudioBlockView& block,
                       const OrvexRuntimeClockObservation& clock, float gain, bool muted, bool measure,
                       AudioMeterMeasurementFrame* measurement);
    void CalculateMeasuredInto(AudioMeterSnapshot& snapshot, const AudioMeterMeasurementFrame& measurement,
                               const OrvexRuntimeAudioBlockView& block, const OrvexRuntimeClockObservation& clock,
                               const float gains[kAudioMaxChannels], bool muted, bool measured);
    void Reset() noexcept;
    void ResetMeter(const std::wstring& identity) noexcept;

    struct MeterState;
    // The prepared state of a meter, or null. It stays valid until the meter is reset,
    // so a caller that prepares its meters can keep it and skip the lookup by identity.
    MeterState* FindMeterState(const std::wstring& identity) noexcept;
    // The real-time forms on a kept state; the same checks as by identity.
    void CalculateInto(MeterState& state, AudioMeterSnapshot& snapshot, const OrvexRuntimeAudioBlockView& block,
                       const OrvexRuntimeClockObservation& clock, float gain, bool muted, bool measure,
                       AudioMeterMeasurementFrame* measurement);
    void CalculateMeasuredInto(MeterState& state, AudioMeterSnapshot& snapshot,
                               const AudioMeterMeasurementFrame& measurement, const OrvexRuntimeAudioBlockView& block,
                               const OrvexRuntimeClockObservation& clock, const float gains[kAudioMaxChannels],
                               bool muted, bool measured);

    struct MeterState
    {
        std::vector<std::array<float, 4>> history;
        std::vector<float> rmsDb;
        std::vector<float> peakDb;
        std::vector<float> peakHoldDb;
        std::vector<float> inputPeakDb;
        std::vector<double> peakHoldTime;
        std::vector<double> inputPeakHoldTime;
        std::vector<double> inputClipUntil;
        std::vector<double> clipUntil;
        double lastTime = 0.0;
        double lastMeasuredTime = 0.0;
        bool hasLastTime = false;
        bool hasMeasured = false;
    };

private:
    MeterState& PreparedState(const AudioMeterSnapshot& snapshot, std::uint32_t channels);
    static void CheckPrepared(const MeterState& state, const AudioMeterSnapshot& snapshot, std::uint32_t channels);
    void Measure(MeterState& state, const OrvexRuntimeAudioBlockView& block, AudioMeterMeasurementFrame& frame) const;
    void UpdateBallistics(MeterState& state, AudioMeterSnapshot& snapshot, const AudioMeterMeasurementFrame& frame,
                          const OrvexRuntimeAudioBlockView& block, const OrvexRuntimeClockObservation& clock,
                          const float* gains, bool muted, bool measured) const;

    std::uint32_t packed_ = 0x00010001;
    // Hashed: the per-quantum lookups of meters whose identities share long prefixes.
    std::unordered_map<std::wstring, MeterState> states_;
};

} // namespace Orvex::Native::Audio
