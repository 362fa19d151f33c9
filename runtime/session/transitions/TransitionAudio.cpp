/*
 * Compares the audio of the program scene with that of the preview scene, and feeds a stinger's
 * decoded blocks to the audio graph. For the fades, each side gathers source ids into its own
 * SideAudio, over the layouts of one collection and their channel layers, and the difference
 * between the two sets decides who gets a role. The stinger functions share one input id and must
 * run in order: register, submit, remove. Registering and submitting turn an AudioException into a
 * result and let other exceptions through, while removing swallows them all.
 */
#include "runtime/session/transitions/TransitionAudio.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/RenderStateBuild.h"

#include <algorithm>
#include <limits>
#include <set>

namespace Orvex::Native::Runtime
{
namespace
{

// One side's findings, added to over all layouts and channel layers. Both sets go into every
// CollectSceneAudioSourceIds call for that side, but only the sources are read when roles are
// given out.
struct SideAudio
{
    std::set<std::wstring> scenes;
    std::set<std::wstring> sources;
};

// A row without an item scene shuts out every channel scene while the side's scene is shown; a row
// with one shuts out just that scene. With a row (A, empty), side scene A hears no channel scene
// of this kind; with (A, X) it still hears Y.
bool Excluded(const std::vector<Core::SceneChannelExcludedSceneRecord>& excluded, const std::wstring& collectionId,
              const std::wstring& sideScene, const std::wstring& channelScene)
{
    return std::any_of(excluded.begin(), excluded.end(),
                       [&](const Core::SceneChannelExcludedSceneRecord& row)
                       {
                           return row.collection_id == collectionId && row.scene_id == sideScene &&
                                  (row.item_scene_id.empty() || row.item_scene_id == channelScene);
                       });
}

// The sources of the scenes one kind of channel layer shows on the layout.
template <typename Layer, typename Channel, typename SizeOf>
void CollectChannelAudio(const Core::DomainSnapshot& snapshot, const Core::LayoutRecord& layout,
                         const std::wstring& sideScene, const std::vector<Layer>& layers,
                         const std::vector<Channel>& channels,
                         const std::vector<Core::SceneChannelPanelSceneRecord>& panelScenes,
                         const std::vector<Core::SceneChannelAssignmentRecord>& assignments,
                         const std::vector<Core::SceneChannelExcludedSceneRecord>& excluded, SizeOf size,
                         SideAudio& side)
{
    for (const Layer& layer : layers)
    {
        const auto [width, height] = size(layer);
        // Written as a negated comparison so that a NaN size is skipped too, along with zero and
        // negative ones.
        if (layer.collection_id != layout.collection_id || layer.alpha == 0 || !(width > 0.0) || !(height > 0.0))
        {
            continue;
        }
        // Two different ids are in play: the layer points at the channel record by its entity id,
        // while the scene lookup below wants that record's channel_id.
        const auto channel = std::find_if(channels.begin(), channels.end(),
                                          [&](const Channel& candidate) {
                                              return candidate.collection_id == layout.collection_id &&
                                                     candidate.id == layer.channel_entity_id;
                                          });
        if (channel == channels.end())
        {
            continue;
        }
        for (const std::wstring& scene :
             CollectChannelScenes(panelScenes, assignments, layout.collection_id, channel->channel_id))
        {
            // The test uses this side's own scene, so one channel scene can count for one side and
            // not the other. If program scene A allows X and preview scene B excludes it, a source
            // heard only through X ends up in the outgoing set alone and may fade out.
            if (!Excluded(excluded, layout.collection_id, sideScene, scene))
            {
                CollectSceneAudioSourceIds(snapshot, layout.id, scene, side.scenes, side.sources, nullptr);
            }
        }
    }
}

void CollectSide(const Core::DomainSnapshot& snapshot, const Core::LayoutRecord& layout, const std::wstring& scene,
                 SideAudio& side)
{
    // Overlay and underlay records name their size fields differently, so each call passes a small
    // reader for them and the template holds the shared rules.
    CollectChannelAudio(
        snapshot, layout, scene, snapshot.overlay_channel_layers, snapshot.overlay_channels,
        snapshot.overlay_panel_scenes, snapshot.overlay_scene_channel_assignments, snapshot.overlay_excluded_scenes,
        [](const Core::OverlayChannelLayerRecord& layer) {
            return std::pair{layer.overlay_width, layer.overlay_height};
        },
        side);
    CollectChannelAudio(
        snapshot, layout, scene, snapshot.underlay_channel_layers, snapshot.underlay_channels,
        snapshot.underlay_panel_scenes, snapshot.underlay_scene_channel_assignments, snapshot.underlay_excluded_scenes,
        [](const Core::UnderlayChannelLayerRecord& layer) {
            return std::pair{layer.underlay_width, layer.underlay_height};
        },
        side);
}

// Returns a pointer into the snapshot, valid only as long as its source list stays unchanged, or
// null for an unknown id.
const Core::SourceDefinitionRecord* FindSource(const Core::DomainSnapshot& snapshot, const std::wstring& id)
{
    const auto found = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                    [&](const Core::SourceDefinitionRecord& source) { return source.id == id; });
    return found == snapshot.source_definitions.end() ? nullptr : &*found;
}

} // namespace

RuntimeResult TransitionAudioFailureStatus(const Audio::AudioException& failure)
{
    const std::string_view text = failure.what();
    return MakeResult(AudioFailureCode(failure), std::wstring(text.begin(), text.end()));
}

std::map<std::wstring, Audio::AudioTransitionInputRole>
BuildTransitionAudioInputRoles(const Core::DomainSnapshot& snapshot, const std::wstring& programSceneId,
                               const std::wstring& previewSceneId, bool useFadeIn, bool useFadeOut)
{
    std::map<std::wstring, Audio::AudioTransitionInputRole> roles;
    // The active layout serves only to pick the collection. Without one there is nothing to
    // compare, and the empty map gives no input a role.
    const auto active = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                     [](const Core::LayoutRecord& layout) { return layout.is_active; });
    if (active == snapshot.layouts.end())
    {
        return roles;
    }
    SideAudio outgoing;
    SideAudio incoming;
    // All layouts of the collection are walked, not just the active one, so a source found on
    // either side in another layout still counts.
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.collection_id != active->collection_id)
        {
            continue;
        }
        CollectSceneAudioSourceIds(snapshot, layout.id, programSceneId, outgoing.scenes, outgoing.sources, nullptr);
        CollectSceneAudioSourceIds(snapshot, layout.id, previewSceneId, incoming.scenes, incoming.sources, nullptr);
        CollectSide(snapshot, layout, programSceneId, outgoing);
        CollectSide(snapshot, layout, previewSceneId, incoming);
    }
    for (const std::wstring& id : outgoing.sources)
    {
        // A source heard on both sides and an id without a definition both become null here and
        // are skipped by the same check. With program {mic, game} and preview {mic, music}, mic
        // gets no role, game may go out and music may come in.
        const Core::SourceDefinitionRecord* source = incoming.sources.contains(id) ? nullptr : FindSource(snapshot, id);
        if (source == nullptr)
        {
            continue;
        }
        const Audio::SceneAudioFadeSettings fade = SourceSceneAudioFadeSettings(*source);
        // The exclusion beats both switches: with excludeFadeOut set, even the global useFadeOut
        // gives no role.
        if (!fade.excludeFadeOut && (useFadeOut || fade.useFadeOut))
        {
            roles.emplace(id, Audio::AudioTransitionInputRole::Outgoing);
        }
    }
    // Ids also found in the outgoing set are dropped here, as the loop above drops incoming ones,
    // so no id can meet a role already placed in the map.
    for (const std::wstring& id : incoming.sources)
    {
        const Core::SourceDefinitionRecord* source = outgoing.sources.contains(id) ? nullptr : FindSource(snapshot, id);
        if (source == nullptr)
        {
            continue;
        }
        const Audio::SceneAudioFadeSettings fade = SourceSceneAudioFadeSettings(*source);
        if (!fade.excludeFadeIn && (useFadeIn || fade.useFadeIn))
        {
            roles.emplace(id, Audio::AudioTransitionInputRole::Incoming);
        }
    }
    return roles;
}

RuntimeResult RegisterStingerTransitionAudioInput(Audio::AudioGraphSession& audio, const Media::StingerAudioClip& clip,
                                                  std::int32_t monitoring)
{
    // Returns before the removal below, so an input left from an earlier clip is not touched.
    if (clip.blocks.empty())
    {
        return RuntimeOk();
    }
    const std::wstring id(kStingerTransitionAudioInputId);
    try
    {
        audio.RemoveInput(id);
        Audio::AudioInputDescriptor descriptor;
        descriptor.id = id;
        descriptor.displayName = L"Transition audio";
        descriptor.originKind = 4;
        descriptor.controlPolicy = 3;
        descriptor.mixerVisible = false;
        descriptor.format = audio.Snapshot().format;
        // The queue is as deep as the clip is long because the submit function hands over all
        // blocks in one go, without waiting for playback: 200 blocks ask for a depth of 200. The
        // cap keeps the cast to 32 bits from wrapping.
        descriptor.queueDepth = static_cast<std::uint32_t>(
            std::min<std::size_t>(clip.blocks.size(), std::numeric_limits<std::uint32_t>::max()));
        audio.RegisterInput(std::move(descriptor));
        // Mode 1 runs both of these steps and mode 2 only the second, which leaves its ordinary
        // send as registration set it. Any other value skips both.
        if (monitoring == 1)
        {
            audio.ConfigureInputSend(id, 0, 1.0f, false, false, false, 1.0f, 1.0f);
        }
        if (monitoring == 1 || monitoring == 2)
        {
            audio.ConfigureInputMonitorSend(id, 0, 1.0f, true, false, false, 0.0f, true);
        }
    }
    catch (const Audio::AudioException& failure)
    {
        return TransitionAudioFailureStatus(failure);
    }
    return RuntimeOk();
}

RuntimeResult SubmitStingerTransitionAudioClip(Audio::AudioGraphSession& audio, const Media::StingerAudioClip& clip)
{
    const std::wstring id(kStingerTransitionAudioInputId);
    try
    {
        // The first block that raises an AudioException ends the loop; blocks before it have
        // already been submitted and are not taken back.
        for (const Media::StingerAudioBlock& block : clip.blocks)
        {
            OrvexRuntimeAudioBlockView view{};
            view.size = sizeof(OrvexRuntimeAudioBlockView);
            view.format = block.format;
            view.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
            // The view borrows the clip's samples, so the clip must stay alive and unchanged
            // during the call.
            view.planes[0].data = block.samples.data();
            view.planes[0].byteLength = block.samples.size() * sizeof(float);
            // Channels are interleaved in a single plane, so the stride is one frame: 8 bytes for
            // stereo floats. A stereo block of 480 frames holds 960 floats, or 3840 bytes.
            view.planes[0].strideBytes = block.format.channelCount * sizeof(float);
            view.presentationTime = block.presentationTime;
            view.duration = block.duration;
            view.frameCount = block.frameCount;
            view.sequenceNumber = block.sequence;
            audio.SubmitInputBlock(id, view, nullptr);
        }
    }
    catch (const Audio::AudioException& failure)
    {
        return TransitionAudioFailureStatus(failure);
    }
    return RuntimeOk();
}

void RemoveStingerTransitionAudioInput(Audio::AudioGraphSession& audio) noexcept
{
    // The id string is built inside the try as well, so a failed allocation cannot escape the
    // noexcept function and end the process. Transition recovery relies on this and calls it
    // without a try of its own.
    try
    {
        audio.RemoveInput(std::wstring(kStingerTransitionAudioInputId));
    }
    catch (...)
    {
        // Removing what is not there, or from a stopped graph, is nothing to report.
    }
}

} // namespace Orvex::Native::Runtime
