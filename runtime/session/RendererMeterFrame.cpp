/*
 * Reduces the audio graph's per-channel decibel readings to one peak and one level per input in
 * the renderer's fixed array of meters.
 */
#include "runtime/session/RendererMeterFrame.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

float NormalizedRendererMeterLevel(float decibels) noexcept
{
    // NaN would pass through both comparisons, so finiteness is tested first. In between the
    // limits the scale is linear: -30 dB gives 30 / 60 = 0.5.
    if (!std::isfinite(decibels) || decibels <= -60.0f)
    {
        return 0.0f;
    }
    if (decibels > 0.0f)
    {
        return 1.0f;
    }
    return std::clamp((decibels + 60.0f) / 60.0f, 0.0f, 1.0f);
}

void ConvertRendererMeterFrame(const Audio::AudioMeterFrameSnapshot& frame,
                               Graphics::SceneRenderAudioMeterFrame& meters) noexcept
{
    // Clears entries left from a longer earlier frame and resets the values the maxima below start
    // from.
    meters.entries.fill({});
    meters.sequence = frame.sequence;
    // The smallest of the three limits keeps the index valid in both the source and the target
    // array.
    meters.count = std::min<std::uint32_t>(
        {frame.storedInputCount, Graphics::SceneRenderAudioMeterFrame::kCapacity,
         static_cast<std::uint32_t>(frame.inputs.size())});
    for (std::uint32_t i = 0; i < meters.count; ++i)
    {
        const Audio::AudioInputMeterFrameSnapshot& input = frame.inputs[i];
        Graphics::SceneRenderAudioMeterFrame::Entry& entry = meters.entries[i];
        entry.key = input.meterIdentity;
        entry.inactive = input.meter.muted;
        const std::uint32_t channels =
            std::min<std::uint32_t>(input.meter.channelCount, static_cast<std::uint32_t>(input.meter.channels.size()));
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            // Peak and level are maximised separately, so they may come from different channels.
            entry.peak = std::max(entry.peak, NormalizedRendererMeterLevel(input.meter.channels[c].peakDb));
            entry.level = std::max(entry.level, NormalizedRendererMeterLevel(input.meter.channels[c].rmsDb));
        }
    }
}

} // namespace Orvex::Native::Runtime
