#pragma once

// The sound half of a render-state refresh: the cues that sound when a source shows new
// content, the meter each source's audio level comes from, and the transition sound
// keys a channel layer's visibility change plays.

#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/session/RuntimeResult.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
struct DomainSnapshot;
}

namespace Orvex::Native::Audio
{
struct AudioGraphSnapshot;
}

namespace Orvex::Native::Runtime::SoundEffects
{
class Session;
}

namespace Orvex::Native::Runtime
{

// Acquire makes the player on first use; Current only answers the one there is.
struct RenderStateSoundPlayer
{
    std::function<std::shared_ptr<SoundEffects::Session>()> acquire;
    std::function<std::shared_ptr<SoundEffects::Session>()> current;
};

// Gives every source with a content sound (its own "contentTransitionSound", or for a
// dynamic box the transition sound bound to what it shows) its cue's signal, and drops
// every other content cue. A sound that cannot be prepared leaves that source without
// a cue and is reported as "Content transition sound"; the first such status is
// returned once all sources were handled, so the state can still be published.
RuntimeResult PrepareContentSoundCues(const Core::DomainSnapshot& workingCopy, Graphics::SceneRenderState& state,
                                      const RenderStateSoundPlayer& player);

// Each source's audio meter key: the meter identity of the graph input of its id (the
// later of two inputs of one id wins, a zero identity counts as none), else 0.
void AssignAudioMeterKeys(const Audio::AudioGraphSnapshot& graph, Graphics::SceneRenderState& state);

// The transition sound keys one channel layer's visibility start asks for, added to
// `keys`: none for a layer that just appeared or one of another layout than the active
// one; else the channel key and an item key for every scene brought in (":in") or
// taken out (":out").
void CollectChannelLayerSoundKeys(const Graphics::ChannelLayerRenderDefinition& layer,
                                  const Graphics::SceneRenderVisibilityTransitionStart& start,
                                  const std::wstring& activeLayoutId, std::set<std::wstring>& keys);

// Plays each key's transition sound once the state is published; a sound that cannot
// play is reported as "Channel transition sound" and the others still play.
void PlayChannelTransitionSounds(const std::vector<std::wstring>& keys,
                                 const std::function<RuntimeResult(const std::wstring&)>& play);

} // namespace Orvex::Native::Runtime
