#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include <string>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
struct AudioMeterSnapshot;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Runtime
{

// What a provider reads of the audio mix: one input's meter or the master's, folded to
// one value per kind. Made per provider session over the session's audio graph; without
// a graph every read answers false. The graph does its own locking.
class SourceProviderAudioMeterSource final : public Providers::ISourceProviderAudioMeterSource
{
public:
    explicit SourceProviderAudioMeterSource(Audio::AudioGraphSession* audioGraph) noexcept : audioGraph_(audioGraph) {}

    bool TryGetInputMeter(std::wstring inputId, Providers::SourceProviderAudioMeterSnapshot& out) const override;
    bool TryGetMasterMeter(Providers::SourceProviderAudioMeterSnapshot& out) const override;

    // The loudest channel's peak and level, its peak on the 0..100 scale, muted when any
    // channel is; a meter without channels, or not yet computed, reads as silence.
    static void PopulateMeterSnapshot(const Audio::AudioMeterSnapshot& meter,
                                      Providers::SourceProviderAudioMeterSnapshot& out);

private:
    Audio::AudioGraphSession* audioGraph_ = nullptr;
};

} // namespace Orvex::Native::Runtime
