#include "runtime/session/SourceProviderAudioMeterSource.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/AudioMeter.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

bool SourceProviderAudioMeterSource::TryGetInputMeter(std::wstring inputId,
                                                      Providers::SourceProviderAudioMeterSnapshot& out) const
{
    if (audioGraph_ == nullptr || inputId.empty())
    {
        return false;
    }
    try
    {
        Audio::AudioMeterSnapshot meter;
        if (!audioGraph_->TryGetInputMeter(inputId, meter))
        {
            return false;
        }
        PopulateMeterSnapshot(meter, out);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool SourceProviderAudioMeterSource::TryGetMasterMeter(Providers::SourceProviderAudioMeterSnapshot& out) const
{
    if (audioGraph_ == nullptr)
    {
        return false;
    }
    try
    {
        PopulateMeterSnapshot(audioGraph_->Snapshot().masterMeter, out);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void SourceProviderAudioMeterSource::PopulateMeterSnapshot(const Audio::AudioMeterSnapshot& meter,
                                                           Providers::SourceProviderAudioMeterSnapshot& out)
{
    out = {};
    out.meterId = meter.identity;
    out.clock = meter.clock;
    for (const Audio::AudioMeterChannelSnapshot& channel : meter.channels)
    {
        // The mix names a meter before its first quantum with every number 0, which in
        // decibels would read as full scale: such a channel has nothing to tell.
        if (channel.peakZone == static_cast<std::uint8_t>(Audio::AudioMeterZone::NotComputed))
        {
            continue;
        }
        // std::max keeps the running value when a channel reads NaN.
        out.peakDb = std::max(out.peakDb, channel.peakDb);
        out.levelDb = std::max(out.levelDb, channel.rmsDb);
        out.peakPercent = std::max(out.peakPercent, std::clamp(channel.peakPercent, 0.0f, 100.0f));
        out.muted = out.muted || channel.muted;
    }
}

} // namespace Orvex::Native::Runtime
