#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The animated changes of the presented render state that a commit starts around
// channel layers, a guest's screen share and a scene's spotlight, and the render-state
// questions the projection asks before it builds the next state. Everything here is
// render-thread work of the graphics session; the functions take the session's records
// explicitly so they hold no state of their own.
namespace Orvex::Native::Graphics
{

class SourceFrameCache;

// Retention key of a frame source's last frame kept for content that leaves when a
// guest screen appears: U+001F "guest-screen-out:" and the frame source id.
std::wstring GuestScreenRetentionKey(const std::wstring& frameSourceId);

// Retained guest-screen frames: retention key to the steady-clock time they may go.
using GuestScreenFrameExpiries = std::map<std::wstring, std::chrono::steady_clock::time_point>;

// One running channel layer transition: the scenes the layer showed and shows now,
// drawn together under the layer's effect.
struct ChannelLayerVisibilityTransition
{
    ChannelLayerRenderKind kind = ChannelLayerRenderKind::Overlay;
    std::wstring layerId;
    std::wstring layoutId;
    std::vector<std::wstring> outgoingSceneIds; // empty when the layer did not exist
    std::vector<std::wstring> incomingSceneIds;
    std::int32_t alpha = 255;
    std::uint64_t startFrame = 0;
    std::uint64_t durationFrames = 0;
    SceneRenderVisibilityTransitionStart start;
};

// Keyed by ChannelLayerTransitionKey.
using ChannelLayerVisibilityTransitions = std::unordered_map<std::wstring, ChannelLayerVisibilityTransition>;

// "underlay:" for an underlay, else "overlay:", then the layout id, ":" and the layer id.
std::wstring ChannelLayerTransitionKey(ChannelLayerRenderKind kind, const std::wstring& layoutId,
                                       const std::wstring& layerId);

// One running guest screen transition of one layout version of the placement's scene.
struct GuestScreenVisibilityTransition
{
    std::wstring sceneId;
    std::wstring layoutId;
    std::wstring itemId; // the guest screen item
    bool replacesContent = false;
    SceneRenderScene fromScene; // the scene's look before the change
    // Copies of sources under retention keys, drawn by the from scene's leaving items.
    std::vector<SceneRenderSource> retainedSources;
    std::uint64_t startFrame = 0;
    std::uint64_t durationFrames = 0;
    SceneRenderVisibilityTransitionStart start;
    // While not empty the transition holds the old look until this frame source has a
    // recent frame.
    std::wstring awaitedFrameSourceId;
};

// One running spotlight transition of one layout version of a scene.
struct SpotlightTransition
{
    std::uint64_t revision = 0; // the spotlight revision it leads to
    std::uint64_t startFrame = 0;
    std::uint64_t durationFrames = 0;
    SceneRenderVisibilityTransitionStart start;
    SceneRenderScene fromScene; // the committed scene before the change, framed for its old spotlight
};

// Keyed by (scene id, layout id).
using SpotlightTransitions = std::map<std::pair<std::wstring, std::wstring>, SpotlightTransition>;
// Scene id to the spotlight revision whose completion is still to be reported.
using PendingSpotlightCompletions = std::map<std::wstring, std::uint64_t>;
using SpotlightZoomCompleted = std::function<void(const std::wstring& sceneId, std::uint64_t revision)>;

// The id prefix of the copies of items that leave in a spotlight transition:
// "spotlight-out:", the revision in decimal, ":".
std::wstring SpotlightLeavingItemPrefix(std::uint64_t revision);

// The id prefix of the copies of items that leave in a guest screen transition.
inline constexpr const wchar_t* kGuestScreenLeavingItemPrefix = L"guest-screen-out:";

// The first definition with that kind, layout id and layer id, or null.
const ChannelLayerRenderDefinition* FindChannelLayerDefinition(const SceneRenderState& state,
                                                               ChannelLayerRenderKind kind,
                                                               const std::wstring& layoutId,
                                                               const std::wstring& layerId);

// None unless both states show the same collection context, program scene and layout;
// then, when exactly one of them has a guest screen placement, whether `next` has it.
std::optional<bool> FindGuestScreenVisibilityChange(const SceneRenderState& committed, const SceneRenderState& next);

// Multilayer group item id to its selected preset; the first state of a group wins.
std::map<std::wstring, std::wstring> CurrentMultilayerPresetSelections(const SceneRenderState& committed);

// Gives every channel layer definition of `candidate` whose shown scenes differ from
// the committed definition the transition start to run: marked as starting from an
// absent layer when the committed state has none, with the committed scenes outgoing
// and the candidate's incoming.
void PrepareSceneVisibilityTransitions(const SceneRenderState& committed, SceneRenderState& candidate);

// The frame sources of the committed content a guest screen placement is about to
// cover: none when the committed state already has a placement or shows another
// collection context, program scene or layout.
std::set<std::wstring> CollectGuestScreenOutgoingContentFrames(const SceneRenderState& committed,
                                                               const GuestScreenRenderPlacement& placement,
                                                               const std::wstring& collectionId,
                                                               const std::wstring& programSceneId);

// Ids of the items that are visible with every group above them; a chain that meets a
// missing parent or loops is not visible.
std::unordered_set<std::wstring> EffectivelyVisibleItemIds(const SceneRenderScene& scene);

// Ids of the sources with a dynamic motion filter that the scenes of that id show
// through visible items, directly, in nested scenes (at most 32 levels deep, each scene
// once) and in source groups; empty for an empty id.
std::unordered_set<std::wstring> VisibleMotionSources(const SceneRenderState& state, const std::wstring& sceneId);

} // namespace Orvex::Native::Graphics
