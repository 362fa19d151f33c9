#pragma once

#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

// Animations of single scenes that the graphics session lays over the presented render
// state: items gliding to the places a new automatic arrangement gives them, and the
// show and hide effects of single scene items. The committed state always holds the
// look a transition leads to; these records remember where it started. Render thread
// only.
namespace Orvex::Native::Graphics
{

// A scene on one layout: (scene id, layout id), ordered by scene id first.
using SceneLayoutKey = std::pair<std::wstring, std::wstring>;

// One running arrangement transition of a scene on a layout.
struct ArrangementTransition
{
    // Where an item was drawn when the transition started, in canvas units.
    struct Placement
    {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    };

    std::uint64_t startFrame = 0;
    std::uint64_t durationFrames = 1;
    std::int32_t easing = 0; // content easing kind, used unless the scene has move easing
    GraphicsMoveTransitionSettings moveSettings;
    bool useMoveEasing = false;
    std::map<std::wstring, Placement> placements; // by item id
};

using ArrangementTransitionMap = std::map<SceneLayoutKey, ArrangementTransition>;

// One running show or hide effect of the scene items a key names.
struct SourceItemVisibilityTransition
{
    std::uint64_t startFrame = 0;
    std::uint64_t durationFrames = 0;
    SceneRenderVisibilityTransitionStart start;
};

using SourceItemVisibilityTransitionMap = std::unordered_map<std::wstring, SourceItemVisibilityTransition>;

// The session's frame rate, which turns transition lengths into frames.
struct TransitionFrameRate
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
};

// Called with a state about to replace `committed`: drops the transitions of scenes
// that are gone or no longer animate, and starts one for every scene (already in the
// committed state) whose arranged items were reordered, from where `presented` draws
// them now. An unchanged arrangement keeps its running transition.
void RetargetSceneArrangementTransitions(ArrangementTransitionMap& transitions, const SceneRenderState& committed,
                                         const SceneRenderState& presented, const SceneRenderState& next,
                                         std::uint64_t frame, TransitionFrameRate rate);

// Writes the in-between rectangles of the arranged items onto `presented` (a copy of
// `committed`; only the animated scenes are copied) and drops finished transitions.
void ApplySceneArrangementTransitions(ArrangementTransitionMap& transitions, const SceneRenderState& committed,
                                      SceneRenderState& presented, std::uint64_t frame);

// Puts the running show and hide effects onto the items their keys name in `presented`,
// refills its set of revealed source ids and drops finished transitions and those whose
// key names no item.
void ApplySourceItemVisibilityTransitions(SourceItemVisibilityTransitionMap& transitions,
                                          SceneRenderState& presented, std::uint64_t frame);

// The eased progress of an arrangement transition at linear progress t.
double EaseArrangementProgress(const ArrangementTransition& transition, double t) noexcept;

// a at e = 0, b at e = 1: exact at both ends and monotonic between them.
double InterpolateArrangementValue(double a, double b, double e) noexcept;

} // namespace Orvex::Native::Graphics
