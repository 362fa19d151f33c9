#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioInputResampler.h"
#include "runtime/audio/filters/AudioFilterDedicatedOutput.h"

#include <cstdint>
#include <memory>

// The vocabulary of the mix graph: its configuration, the formats and blocks it
// accepts, the bus ids and the level conversions of meters and faders.
namespace Orvex::Native::Audio
{

struct AudioGraphConfig
{
    std::uint32_t sampleRate = 48000;
    std::uint32_t channelCount = 2;
    // Frames mixed per quantum of the mix thread (10 ms at 48 kHz).
    std::uint32_t quantumFrames = 480;
    std::uint32_t speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    std::uint32_t sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    std::shared_ptr<IAudioInputResamplerFactory> inputResamplerFactory;
    std::shared_ptr<IAudioFilterDedicatedOutputFactory> dedicatedOutputFactory;
};

// 0 the master bus, 1 to 8 buses A to H.
using AudioBusId = std::uint32_t;
inline constexpr std::uint32_t kAudioBusCount = 9;
inline constexpr std::uint32_t kAudioMonitorCount = 8;
inline constexpr std::uint32_t kAudioMaxChannels = 8;

// The discontinuity bits of blocks.
inline constexpr std::uint32_t kAudioDiscontinuityFormatChange = 1;
inline constexpr std::uint32_t kAudioDiscontinuityTimelineBreak = 2;
inline constexpr std::uint32_t kAudioDiscontinuityProducerBreak = 4;
inline constexpr std::uint32_t kAudioDiscontinuityReplace = 8;
inline constexpr std::uint32_t kAudioDiscontinuityBreakBits = 7;

// Throws AudioException (code 1 for the numbers, 3 for the layout and format).
void ValidateAudioGraphConfig(const AudioGraphConfig& config);
// The graph's format descriptor; does not validate.
OrvexRuntimeAudioFormatDescriptor MakeAudioFormatDescriptor(const AudioGraphConfig& config) noexcept;
bool IsSupportedAudioFormat(const OrvexRuntimeAudioFormatDescriptor& format) noexcept;
bool IsPlanarAudioFormat(OrvexRuntimeAudioSampleFormat format) noexcept;
// 4 or 2 for the six known formats, 0 otherwise.
std::uint32_t AudioBytesPerSample(OrvexRuntimeAudioSampleFormat format) noexcept;
// Equal in sample format, layout, rate, channels, planes and sample size.
bool SameAudioFormat(const OrvexRuntimeAudioFormatDescriptor& a, const OrvexRuntimeAudioFormatDescriptor& b) noexcept;
// Throws AudioException for a block the graph cannot take.
void ValidateAudioBlockView(const OrvexRuntimeAudioBlockView& block);

// "Master", "Bus A" ... "Bus H", "Unknown".
const wchar_t* AudioBusLabel(AudioBusId bus) noexcept;

// -120 at or below 0.000001 (and for NaN), else 20 log10(x) but not below -120.
double LinearToDecibels(double linear) noexcept;
// -60 dB and below 0 %, 0 dB and above 100 %, linear between; NaN 0.
float DecibelsToPercent(float decibels) noexcept;
// The fader taper from -96 dB just above 0 % to 0 dB at 100 %.
float LogarithmicFaderPercentToLinearGain(double percent) noexcept;

} // namespace Orvex::Native::Audio
