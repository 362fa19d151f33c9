#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

// Which rule chose a resolved transition.
enum class TransitionResolutionOrigin : std::int32_t
{
    WorkspaceDefault = 1,
    SceneOverride = 2,
    SourceItem = 3,
    OverlayScene = 4,
    OverlayLayer = 5,
    UnderlayScene = 6,
    UnderlayLayer = 7,
    TransitionBoard = 8,
    SceneContent = 9,
    SceneSpotlight = 10,
};

// Only In selects the in or show fields; every other value selects the out or hide ones.
enum class TransitionDirection : std::int32_t
{
    In = 1,
    Out = 2,
};

// The transition that plays for one change. `transition` points into the snapshot it
// was resolved from: use it before that snapshot changes and never keep it across an
// edit. A failed resolution may leave the result partly filled.
struct ResolvedTransition
{
    const SavedSceneTransitionRecord* transition = nullptr;
    // Always 0 for a cut.
    std::uint32_t durationMilliseconds = 0;
    TransitionResolutionOrigin origin = TransitionResolutionOrigin::WorkspaceDefault;
    // Names the rule's owner ("scene:", "board:" or "scene-spotlight:" and an id);
    // the resolvers that do not name one leave it as the caller gave it.
    std::wstring sourceKey;
};

CoreResult ResolveWorkspaceTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                      ResolvedTransition& result);
CoreResult ResolveSceneTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                  ResolvedTransition& result);
CoreResult ResolveGuestScreenTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                        ResolvedTransition& result);
CoreResult ResolveSpotlightTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                      ResolvedTransition& result);
// The transition of a program switch between two scenes; an empty `fromSceneId` skips
// the board rules that name a from-scene.
CoreResult ResolveScenePairTransition(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                      std::wstring_view fromSceneId, std::wstring_view toSceneId,
                                      ResolvedTransition& result);
CoreResult ResolveSourceTransition(const DomainSnapshot& snapshot, const SceneRecord& scene,
                                   const SceneItemRecord& sceneItem, TransitionDirection direction,
                                   ResolvedTransition& result);
CoreResult ResolveOverlayTransition(const DomainSnapshot& snapshot, const SceneChannelPanelSceneRecord& panelScene,
                                    const OverlayChannelLayerRecord& overlayLayer, TransitionDirection direction,
                                    ResolvedTransition& result);
CoreResult ResolveUnderlayTransition(const DomainSnapshot& snapshot, const SceneChannelPanelSceneRecord& panelScene,
                                     const UnderlayChannelLayerRecord& underlayLayer, TransitionDirection direction,
                                     ResolvedTransition& result);

} // namespace Orvex::Native::Core
