#pragma once

// What the audio graph view, the meter frames and the audio control operations share:
// the scene audio of the active collection, the inactive inputs that scenes refer to,
// and the readers of the source settings behind an input's fades and critical scope.

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
struct DomainSnapshot;
struct SourceDefinitionRecord;
struct SourceSettingRecord;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// The audio inputs one scene uses under one layout, distinct and in ascending order.
struct SceneAudioInputs
{
    std::wstring sceneId;
    std::wstring layoutId;
    std::vector<std::wstring> inputIds;
};

// The audio sources the scene places under the layout, its nested scenes included.
// Each scene is visited once per `visitedScenes`; items turned off (themselves or
// through a group) and group, virtual set and multilayer sources are left out. With
// `knownInputIds` only ids in it are added.
void CollectSceneAudioSourceIds(const Core::DomainSnapshot& domain, const std::wstring& layoutId,
                                const std::wstring& sceneId, std::set<std::wstring>& visitedScenes,
                                std::set<std::wstring>& sourceIds, const std::set<std::wstring>* knownInputIds);

// Appends an inactive entry for every audio source that is not an input of the graph
// but that a scene places (or that is always critical): camera grids and sources whose
// provider produces audio.
void AppendSceneReferencedInactiveAudioInputs(const Core::DomainSnapshot& domain,
                                              const std::vector<Providers::SourceProviderCatalogEntry>& providers,
                                              Audio::AudioGraphSnapshot& snapshot);

// "audio.fade.useIn", "audio.fade.useOut", "audio.fade.excludeIn" and
// "audio.fade.excludeOut": true only as a stored Boolean true.
Audio::SceneAudioFadeSettings SourceSceneAudioFadeSettings(const Core::SourceDefinitionRecord& source);

// The first setting with the key when it is an Int64, else the fallback.
std::int64_t SourceSettingInt64(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& key,
                                std::int64_t fallback);

// The meter settings' texts as the graph takes them: "Fast", "Medium", "Slow" and
// "Sample", "True", compared exactly; anything else is code 1 and leaves `settings`.
RuntimeResult ParseAudioMeterSettings(std::wstring_view decay, std::wstring_view peak,
                                      Audio::AudioMeterSettings& settings);

// Brings the saved meter settings, buses (with their monitor sends), default monitor
// output and monitors from the core settings into the running graph. A meter setting
// other than "Fast", "Medium", "Slow" or "Sample", "True" (compared exactly) is code 1;
// a read failure is returned as it is; what the graph refuses is its audio status.
RuntimeResult RestoreAudioDefinitions(const Core::CoreSession& core, Audio::AudioGraphSession& graph);

} // namespace Orvex::Native::Runtime
