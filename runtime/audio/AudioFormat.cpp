#include "runtime/audio/AudioFormat.h"

#include <cmath>

namespace Orvex::Native::Audio
{

namespace
{

bool IsSpeakerLayout(std::uint32_t layout) noexcept
{
    return (layout >= 1 && layout <= 6) || layout == 8;
}

bool UsableTimebase(const OrvexRuntimeMediaTime& time) noexcept
{
    return time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 && time.timebaseDenominator != 0;
}

} // namespace

void ValidateAudioGraphConfig(const AudioGraphConfig& config)
{
    if (config.sampleRate < 8000 || config.sampleRate > 384000)
    {
        throw AudioException("Audio graph sample rate is outside the supported production range.",
                             AudioErrorCode::InvalidArgument);
    }
    if (config.channelCount < 1 || config.channelCount > kAudioMaxChannels)
    {
        throw AudioException("Audio graph channel count is outside the supported production range.",
                             AudioErrorCode::InvalidArgument);
    }
    if (config.quantumFrames < 1 || config.quantumFrames > config.sampleRate)
    {
        throw AudioException("Audio graph quantum size is invalid.", AudioErrorCode::InvalidArgument);
    }
    if (!IsSpeakerLayout(config.speakerLayout) || config.speakerLayout != config.channelCount ||
        config.sampleFormat < 1 || config.sampleFormat > 6)
    {
        throw AudioException("Audio graph format is unsupported.", AudioErrorCode::UnsupportedFormat);
    }
}

std::uint32_t AudioBytesPerSample(OrvexRuntimeAudioSampleFormat format) noexcept
{
    switch (format)
    {
    case 1:
    case 2:
    case 5:
    case 6:
        return 4;
    case 3:
    case 4:
        return 2;
    default:
        return 0;
    }
}

bool IsPlanarAudioFormat(OrvexRuntimeAudioSampleFormat format) noexcept
{
    return format == 2 || format == 4 || format == 6;
}

OrvexRuntimeAudioFormatDescriptor MakeAudioFormatDescriptor(const AudioGraphConfig& config) noexcept
{
    OrvexRuntimeAudioFormatDescriptor format{};
    format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    format.sampleFormat = config.sampleFormat;
    format.speakerLayout = config.speakerLayout;
    format.sampleRate = config.sampleRate;
    format.channelCount = config.channelCount;
    format.planeCount = IsPlanarAudioFormat(config.sampleFormat) ? config.channelCount : 1;
    format.bytesPerSample = AudioBytesPerSample(config.sampleFormat);
    return format;
}

bool IsSupportedAudioFormat(const OrvexRuntimeAudioFormatDescriptor& format) noexcept
{
    return format.size == sizeof(OrvexRuntimeAudioFormatDescriptor) && format.sampleRate >= 8000 &&
           format.sampleRate <= 384000 && format.channelCount >= 1 && format.channelCount <= kAudioMaxChannels &&
           IsSpeakerLayout(format.speakerLayout) && format.speakerLayout == format.channelCount &&
           format.bytesPerSample != 0 && format.bytesPerSample == AudioBytesPerSample(format.sampleFormat) &&
           format.planeCount == (IsPlanarAudioFormat(format.sampleFormat) ? format.channelCount : 1u);
}

bool SameAudioFormat(const OrvexRuntimeAudioFormatDescriptor& a, const OrvexRuntimeAudioFormatDescriptor& b) noexcept
{
    return a.sampleFormat == b.sampleFormat && a.speakerLayout == b.speakerLayout && a.sampleRate == b.sampleRate &&
           a.channelCount == b.channelCount && a.planeCount == b.planeCount && a.bytesPerSample == b.bytesPerSample;
}

void ValidateAudioBlockView(const OrvexRuntimeAudioBlockView& block)
{
    const auto invalid = [](const char* message) { return AudioException(message, AudioErrorCode::InvalidArgument); };
    if (block.size != sizeof(OrvexRuntimeAudioBlockView))
    {
        throw invalid("Audio block size does not match the AV0 ABI contract.");
    }
    if (block.frameCount == 0)
    {
        throw invalid("Audio block must contain at least one frame.");
    }
    if (block.reserved1 != 0)
    {
        throw invalid("Audio block reserved fields must be zero.");
    }
    if (block.discontinuityFlags >= 16)
    {
        throw invalid("Audio block contains unknown discontinuity flags.");
    }
    if (!IsSupportedAudioFormat(block.format))
    {
        throw AudioException("Audio block format is unsupported by the audio graph.",
                             AudioErrorCode::UnsupportedFormat);
    }
    if (block.frameCount > 2ull * block.format.sampleRate)
    {
        throw invalid("Audio block duration exceeds the bounded two-second admission range.");
    }
    if (!UsableTimebase(block.presentationTime) || !UsableTimebase(block.duration))
    {
        throw invalid("Audio block timestamps require valid typed timebases.");
    }
    const bool planar = IsPlanarAudioFormat(block.format.sampleFormat);
    const std::uint32_t planes = planar ? block.format.channelCount : 1;
    const std::uint64_t frameBytes =
        planar ? block.format.bytesPerSample
               : static_cast<std::uint64_t>(block.format.bytesPerSample) * block.format.channelCount;
    for (std::uint32_t p = 0; p < planes; ++p)
    {
        const OrvexRuntimeAudioPlaneView& plane = block.planes[p];
        if (plane.size != sizeof(OrvexRuntimeAudioPlaneView) || plane.data == nullptr)
        {
            throw invalid("Audio block contains an invalid plane view.");
        }
        const std::uint64_t stride = plane.strideBytes != 0 ? plane.strideBytes : frameBytes;
        // At most two seconds at 384 kHz, so the span cannot overflow.
        const std::uint64_t span = stride * (block.frameCount - 1) + frameBytes;
        if (plane.byteLength < span)
        {
            throw invalid("Audio block plane byte length is shorter than the described frame span.");
        }
    }
}

const wchar_t* AudioBusLabel(AudioBusId bus) noexcept
{
    static constexpr const wchar_t* kLabels[kAudioBusCount] = {L"Master", L"Bus A", L"Bus B", L"Bus C", L"Bus D",
                                                               L"Bus E",  L"Bus F", L"Bus G", L"Bus H"};
    return bus < kAudioBusCount ? kLabels[bus] : L"Unknown";
}

double LinearToDecibels(double linear) noexcept
{
    if (!(linear > 0.000001))
    {
        return -120.0;
    }
    const double decibels = 20.0 * std::log10(linear);
    return decibels < -120.0 ? -120.0 : decibels;
}

float DecibelsToPercent(float decibels) noexcept
{
    if (std::isnan(decibels))
    {
        return 0.0f;
    }
    if (std::isinf(decibels))
    {
        return decibels > 0 ? 100.0f : 0.0f;
    }
    float percent = (decibels + 60.0f) * 1.6666666f;
    if (percent > 100.0f)
    {
        percent = 100.0f;
    }
    return percent < 0.0f ? 0.0f : percent;
}

float LogarithmicFaderPercentToLinearGain(double percent) noexcept
{
    double x = percent / 100.0;
    if (std::isnan(x) || x < 0.0)
    {
        x = 0.0;
    }
    if (x > 1.0)
    {
        x = 1.0;
    }
    if (x == 0.0)
    {
        return 0.0f;
    }
    if (x == 1.0)
    {
        return 1.0f;
    }
    return static_cast<float>(std::pow(10.0, (6.0 - 102.0 * std::pow(17.0, -x)) / 20.0));
}

} // namespace Orvex::Native::Audio
