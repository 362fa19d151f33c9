#pragma once

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Runtime::Providers
{
class SourceProviderCatalog;
}

namespace Orvex::Native::Runtime
{

// Fills the stinger clip of a saved stinger transition lasting `durationMs` and the
// point at which it switches the picture.
using StingerClipResolver = std::function<RuntimeResult(
    const Core::SavedSceneTransitionRecord& transition, std::uint32_t durationMs,
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip, double& switchPoint)>;

// Per scene id, the zoom transition of a pending guest spotlight zoom.
using SpotlightVisibilityTransitions =
    std::map<std::wstring, std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart>>;

// Per scene item id, a text the refresh's projections attach to the item.
using SceneItemTextMap = std::unordered_map<std::wstring, std::wstring>;

// What one render-state build reads besides the projected workspace copy. Every
// pointer may be null: a null map, list or snapshot reads as empty (a null preset list
// leaves every layout without a colour profile, so a build with layouts fails).
struct RenderStateBuildInputs
{
    const SpotlightVisibilityTransitions* spotlightVisibilityTransitions = nullptr;
    // Guest spotlights rendered nested inside their camera grids.
    const std::vector<GuestGridSpotlightRoute>* spotlightRoutes = nullptr;
    // Per item, the id of the source that stands in for the item's own source.
    const SceneItemTextMap* itemSourceMap = nullptr;
    const Core::VirtualSets::AssignmentRoutes* assignmentRoutes = nullptr;
    // Per virtual set preview item ("vsp-..."), the workspace item it stands for.
    const SceneItemTextMap* virtualSetPreviewMap = nullptr;
    const SceneItemTextMap* multilayerPresetMap = nullptr;
    // Per item, presentation flags that override those of the item's source.
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>* sourcePresentationFlags = nullptr;
    const std::vector<Core::LayoutPresetOptionRecord>* layoutPresetOptions = nullptr;
    const Core::SceneEditSnapshot* sceneEdit = nullptr;
    const Core::StudioTransitionSnapshot* studioTransition = nullptr;
    // Where playback facts are read; thread-safe on its own.
    const Providers::SourceProviderCatalog* sourceProviders = nullptr;
    const Graphics::GraphicsSession* graphicsSession = nullptr;
    // The workspace revision the state is built from.
    std::uint64_t revision = 0;
    StingerClipResolver stingerClipResolver;
};

// Builds the whole render state of one projected workspace copy: the header, one render
// source per source definition, one render scene per scene and layout of the active
// collection, the multiviews, the channel layers and the camera grid instances. The
// state is reset first and is meaningful only when the result is a success; the first
// failure is returned at once. Reads nothing but its arguments; not reentrant on one
// state, but two builds on their own copies and states may run at once.
RuntimeResult BuildGraphicsSceneRenderState(const Core::DomainSnapshot& workingCopy,
                                            const RenderStateBuildInputs& inputs,
                                            Graphics::SceneRenderState& state);

// Renders a guest spotlight inside the camera grid that shows it: adds the grid's frame
// source under the route's frame id and, for a grid in nested scenes, private copies
// of the scenes and sources on the path from the preview scene down to the grid, so
// that only that path shows the spotlight. A route whose grid source is not rendered
// changes nothing.
void ApplyNestedGuestSpotlightRender(Graphics::SceneRenderState& state, const GuestGridSpotlightRoute& route);

// The scenes an overlay or underlay channel shows, in channel scene order: the panel
// scenes of the collection with an active assignment to the channel, each once.
std::vector<std::wstring> CollectChannelScenes(const std::vector<Core::SceneChannelPanelSceneRecord>& panelScenes,
                                               const std::vector<Core::SceneChannelAssignmentRecord>& assignments,
                                               std::wstring_view collectionId, std::wstring_view channelId);

// A workspace source setting as the render state carries it: Boolean, Int64, Double,
// Text and secret reference keep kind and value; any other kind becomes Text.
Graphics::SceneRenderSourceSetting ToGraphicsSourceSetting(const Core::SourceSettingRecord& setting);

} // namespace Orvex::Native::Runtime
