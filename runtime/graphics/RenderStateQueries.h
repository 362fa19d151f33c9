#pragma once

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <map>
#include <set>
#include <string>

// Questions the render-state projection asks about the committed state before it builds
// the next one.
namespace Orvex::Native::Graphics
{

// Preset group id → selected preset id of the state's multilayer presets; the first
// preset state of a group wins.
std::map<std::wstring, std::wstring> MultilayerPresetSelections(const SceneRenderState& state);

// The frame source ids of what a guest screen placed into the program scene is about to
// cover: the visible items of the placement's scene other than its own item. Empty unless
// the state shows no guest screen yet and has that collection context, program scene and
// layout (the placement's route text names the layout).
std::set<std::wstring> GuestScreenOutgoingFrameSources(const SceneRenderState& committed,
                                                       const GuestScreenRenderPlacement& placement,
                                                       const std::wstring& collectionContext,
                                                       const std::wstring& programSceneId);

// The key under which the last frame of a covered source is retained: U+001F
// "guest-screen-out:" and the frame source id.
std::wstring GuestScreenRetentionKey(const std::wstring& frameSourceId);

} // namespace Orvex::Native::Graphics
