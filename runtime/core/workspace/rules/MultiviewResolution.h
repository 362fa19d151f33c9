#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <string_view>
#include <unordered_set>
#include <vector>

// What a multiview shows, read from the workspace model the same way by every caller
// (the render state, the source demand and the host's views). Pure: the model and the
// multiview are only read; the multiview need not belong to the model.
namespace Orvex::Native::Core
{

// The configured sources of a custom multiview that still exist and are not layer
// copies owned by a multilayer preset, by stored display order (equal orders keep their
// stored order). The stored orders pass through unchanged. None unless the multiview
// shows scenes in custom selection.
std::vector<MultiviewSourceRecord> ResolveMultiviewSources(const DomainSnapshot& model,
                                                           const MultiviewRecord& multiview);

// The scenes the multiview shows, numbered 0 to n - 1 in display order: in custom
// selection its configured scenes, else the collection's scenes (in visible selection
// without hidden scenes and scenes turned off in the user panel). Scenes managed by the
// system, channel scenes, reference scenes and scenes holding a preset's layer copies are
// never shown. None when the multiview does not show scenes.
std::vector<MultiviewSceneRecord> ResolveMultiviewScenes(const DomainSnapshot& model,
                                                         const MultiviewRecord& multiview);

// Scene ids viewed in the model they were read from.
using SceneIdSet = std::unordered_set<std::wstring_view, WorkspaceKeyHash>;

// The scenes holding a preset's layer copies, which no multiview shows. Found once by
// callers that resolve every multiview of one model; valid while the model is unchanged.
SceneIdSet PresetLayerScenes(const DomainSnapshot& model);
// The same with each item's source given by item position: the first record of the
// model's sources with the item's source id, or null. Reads no item's source id.
SceneIdSet PresetLayerScenes(const DomainSnapshot& model,
                             const std::vector<const SourceDefinitionRecord*>& itemSources);

// The same as above with the model's PresetLayerScenes given.
std::vector<MultiviewSceneRecord> ResolveMultiviewScenes(const DomainSnapshot& model,
                                                         const MultiviewRecord& multiview,
                                                         const SceneIdSet& presetLayerScenes);

} // namespace Orvex::Native::Core
