#pragma once

// A running global audio input: its slot and the binding that runs it. The controls of
// a global slot live in the application settings ("audio.global.<slot>.<control>"), so
// they are copied into a source definition of their own and restored like any source.

#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "runtime/session/GlobalAudioRuntimePlan.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Audio
{
struct AudioGraphSnapshot;
}

namespace Orvex::Native::Runtime
{

struct GlobalAudioRuntimeBinding
{
    Lifecycle::GlobalAudioSlotPlan plan;
    SourceProviderRuntimeBinding binding;
};

// "audio.global.desktop.<n>.", "audio.global.mic.<n>.", "audio.global.sfx.1." or
// "audio.global.transition.1." followed by the control.
std::wstring GlobalAudioControlSettingKey(const Lifecycle::GlobalAudioSlotPlan& plan, std::wstring_view control);

// Appends `sourceKey` with the slot's stored control value, else the catalog default;
// nothing when the catalog does not know the key either.
void AppendGlobalAudioControlSetting(Core::SourceDefinitionRecord& source,
                                     const std::vector<Core::SettingSnapshot>& settings,
                                     const Lifecycle::GlobalAudioSlotPlan& plan, std::wstring_view control,
                                     std::wstring sourceKey);

// The source a slot's provider runs: desktop audio on "AudioOutput", a microphone on
// "AudioInput", the two sound channels on "SoundEffects" (no provider session).
Core::SourceDefinitionRecord BuildGlobalAudioProviderSource(const Lifecycle::GlobalAudioSlotPlan& plan);

// The provider source with the slot's mixer controls as source settings.
Core::SourceDefinitionRecord BuildGlobalAudioControlSource(const Lifecycle::GlobalAudioSlotPlan& plan,
                                                           const std::vector<Core::SettingSnapshot>& settings);

// The name the graph's endpoint catalog gives the capture endpoint (trimmed id), else
// `fallbackName`, made safe to show.
std::wstring ResolveCaptureEndpointDisplayName(const Audio::AudioGraphSnapshot& graph, const std::wstring& endpointId,
                                               std::wstring fallbackName);

} // namespace Orvex::Native::Runtime
