/*
 * Adds the sound side to a render state that is already built and supplies the steps that later
 * play channel sounds. Cue preparation writes a signal into each source that has a content sound,
 * then hands the sound session the set of cue keys still in use, so that one pass both adds and
 * retires cues. Meter assignment only matches source ids with audio graph inputs. Channel sounds
 * take two steps: keys are gathered into a set per layer, and a list of keys is later played
 * through a callback. A failing sound is recorded and never stops the loop it occurs in.
 */
#include "runtime/session/RenderStateSounds.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/sound/SoundEffectsSession.h"

#include <algorithm>
#include <unordered_map>

namespace Orvex::Native::Runtime
{

namespace
{

// Dynamic boxes sound the transition sound bound to the item or scene they show.
constexpr std::int32_t kDynamicBoxSourceType = 89;
// This setting is read from the workspace's source definition, while the binding below is read
// from the render source's own settings.
constexpr std::wstring_view kSoundSetting = L"contentTransitionSound";
constexpr std::wstring_view kBindingSetting = L"__orvexRuntimeContentSoundBinding";

// Returns the first setting with this key, or null. The pointer leads into the source's settings
// list, so it must be used before that list is changed; the caller reads the text before it edits
// the source.
const Graphics::SceneRenderSourceSetting* FindHiddenSetting(const Graphics::SceneRenderSource& source,
                                                            std::wstring_view key)
{
    const auto found =
        std::find_if(source.settings.begin(), source.settings.end(),
                     [&](const Graphics::SceneRenderSourceSetting& setting) { return setting.key == key; });
    return found == source.settings.end() ? nullptr : &*found;
}

} // namespace

RuntimeResult PrepareContentSoundCues(const Core::DomainSnapshot& workingCopy, Graphics::SceneRenderState& state,
                                      const RenderStateSoundPlayer& player)
{
    RuntimeResult firstFailure = RuntimeOk();
    std::shared_ptr<SoundEffects::Session> sounds;
    bool fetched = false;
    // Gets the session on first need and remembers the attempt rather than the result. A null
    // answer is therefore not asked for again for every further source, and `sounds` keeps the
    // session alive until the cues are retained at the end.
    const auto fetch = [&]() -> SoundEffects::Session*
    {
        if (!fetched)
        {
            sounds = player.acquire ? player.acquire() : nullptr;
            fetched = true;
        }
        return sounds.get();
    };

    // A cue comes from a source's own sound or from a dynamic box's binding. Most
    // workspaces have neither: then no source is indexed or visited, and only the cues
    // kept from earlier states are let go below.
    bool anyCue = std::any_of(workingCopy.source_definitions.begin(), workingCopy.source_definitions.end(),
                              [](const Core::SourceDefinitionRecord& definition)
                              { return !Core::SourceSettingText(definition, kSoundSetting).empty(); });
    // The render sources are scanned only when no definition has a sound of its own, and the scan
    // stops at the first dynamic box with a binding.
    for (std::size_t index = 0; !anyCue && index < state.sources.size(); ++index)
    {
        const Graphics::SceneRenderSource& source = state.sources[index];
        anyCue = source.sourceType == kDynamicBoxSourceType && FindHiddenSetting(source, kBindingSetting) != nullptr;
    }

    std::set<std::wstring> retained;
    // Both branches below name an existing list, so choosing the empty one copies nothing and
    // leaves nothing to index.
    static const std::vector<Core::SourceDefinitionRecord> kNoDefinitions;
    const Core::RecordIndex<Core::SourceDefinitionRecord> definitions(anyCue ? workingCopy.source_definitions
                                                                             : kNoDefinitions);
    for (std::size_t index = 0; anyCue && index < state.sources.size(); ++index)
    {
        const Graphics::SceneRenderSource& source = state.sources[index];
        // A render source without a definition in the workspace gets no cue.
        const Core::SourceDefinitionRecord* definition = definitions.Find(source.id);
        if (definition == nullptr)
        {
            continue;
        }
        // The source's own sound comes first: a dynamic box that has one never reaches its
        // binding.
        const std::wstring_view sound = Core::SourceSettingText(*definition, kSoundSetting);
        // Made only for a source that has a cue to prepare: most have none.
        std::wstring key;
        std::shared_ptr<SoundEffects::Session::CueSignal> signal;
        RuntimeResult prepared = RuntimeOk();
        if (!sound.empty())
        {
            SoundEffects::Session* session = fetch();
            // Without a session the source is passed over silently; this does not count as a
            // failure.
            if (session == nullptr)
            {
                continue;
            }
            key = L"source:" + definition->id;
            prepared = session->PrepareContentCue(key, std::wstring(sound), signal);
        }
        else if (source.sourceType == kDynamicBoxSourceType)
        {
            const Graphics::SceneRenderSourceSetting* binding =
                FindHiddenSetting(source, kBindingSetting);
            if (binding == nullptr)
            {
                continue;
            }
            SoundEffects::Session* session = fetch();
            if (session == nullptr)
            {
                continue;
            }
            // The fallback is optional: when the setting is missing, an empty text is passed in
            // its place.
            const Graphics::SceneRenderSourceSetting* fallback =
                FindHiddenSetting(source, L"__orvexRuntimeContentFallbackSoundBinding");
            key = L"source:" + definition->id;
            prepared = session->PrepareBindingCue(key, binding->textValue,
                                                  fallback != nullptr ? fallback->textValue : std::wstring(), signal);
        }
        else
        {
            continue;
        }
        if (prepared.Failed())
        {
            // A sound that went missing must not keep the picture from changing: the
            // source goes without its cue and the failure is told after publishing.
            RecordTransitionRuntimeFailure(L"Content transition sound", prepared);
            // Recording comes before this move, because `prepared` must still hold its status when
            // it is reported. Later failures are recorded too, but only the first one is returned.
            if (firstFailure.Succeeded())
            {
                firstFailure = std::move(prepared);
            }
            continue;
        }
        // Preparation can succeed without giving a signal. Such a source is not edited and its key
        // is not retained, so an earlier cue under that key is let go.
        if (signal)
        {
            retained.insert(key);
            state.sources.Edit(index).contentObserver = std::move(signal);
        }
    }

    // When no source needed the session, only an existing one is looked up, so a player is not
    // created just to drop cues. If acquiring was tried and gave null, nothing is retained or
    // dropped.
    if (!fetched && player.current)
    {
        sounds = player.current();
    }
    if (sounds)
    {
        // This must follow the loop, when the set is complete. With no cue prepared the set is
        // empty and no content cue is kept.
        sounds->RetainContentCues(retained);
    }
    return firstFailure;
}

void AssignAudioMeterKeys(const Audio::AudioGraphSnapshot& graph, Graphics::SceneRenderState& state)
{
    std::unordered_map<std::wstring, std::uint64_t> keys;
    for (const Audio::AudioInputGraphSnapshot& input : graph.inputs)
    {
        // Skipping a zero identity keeps an earlier usable one: inputs (a, 5) and (a, 0) leave 5
        // for a, while (a, 5) and (a, 7) leave 7.
        if (input.id.empty() || input.meterIdentity == 0)
        {
            continue;
        }
        keys.insert_or_assign(input.id, input.meterIdentity);
    }
    for (std::size_t index = 0; index < state.sources.size(); ++index)
    {
        const auto found = keys.find(state.sources[index].id);
        const std::uint64_t key = found == keys.end() ? 0 : found->second;
        // Only a differing key causes an edit. A source whose input has gone also differs, so its
        // old key is reset to 0.
        if (state.sources[index].audioMeterKey != key)
        {
            state.sources.Edit(index).audioMeterKey = key;
        }
    }
}

void CollectChannelLayerSoundKeys(const Graphics::ChannelLayerRenderDefinition& layer,
                                  const Graphics::SceneRenderVisibilityTransitionStart& start,
                                  const std::wstring& activeLayoutId, std::set<std::wstring>& keys)
{
    // A layer that just appeared plays no transition sound.
    if (start.startPending || activeLayoutId.empty() || layer.layoutId != activeLayoutId)
    {
        return;
    }
    // Every kind other than Overlay takes the underlay prefixes.
    const bool overlay = layer.kind == Graphics::ChannelLayerRenderKind::Overlay;
    // The channel key is added even when both scene lists are equal. For overlay layer L going
    // from {A, B} to {B, C}, the keys are overlay-channel:L, overlay-item:C:in and
    // overlay-item:A:out; B stays and gets none.
    keys.insert((overlay ? L"overlay-channel:" : L"underlay-channel:") + layer.layerId);
    const std::wstring itemPrefix = overlay ? L"overlay-item:" : L"underlay-item:";
    const auto contains = [](const std::vector<std::wstring>& ids, const std::wstring& id)
    { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (const std::wstring& scene : start.toItemIds)
    {
        if (!contains(start.fromItemIds, scene))
        {
            keys.insert(itemPrefix + scene + L":in");
        }
    }
    for (const std::wstring& scene : start.fromItemIds)
    {
        if (!contains(start.toItemIds, scene))
        {
            keys.insert(itemPrefix + scene + L":out");
        }
    }
}

// Plays the keys one after another in list order. `play` must hold a callable unless the list is
// empty.
void PlayChannelTransitionSounds(const std::vector<std::wstring>& keys,
                                 const std::function<RuntimeResult(const std::wstring&)>& play)
{
    for (const std::wstring& key : keys)
    {
        RecordTransitionRuntimeFailure(L"Channel transition sound", play(key));
    }
}

} // namespace Orvex::Native::Runtime
