#pragma once

// The row lists and shared steps of the overlay and underlay scene panels, for the
// session's own panel and channel edits. Callers hold the session mutex.

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The lists of one side of the panels; the const panel scene list is PanelScenes.
std::vector<SceneChannelPanelSceneRecord>& PanelSceneRows(DomainSnapshot& snapshot,
                                                          SceneChannelPanelKind kind) noexcept;
std::vector<SceneChannelExcludedSceneRecord>& ExcludedSceneRows(DomainSnapshot& snapshot,
                                                                SceneChannelPanelKind kind) noexcept;
const std::vector<SceneChannelExcludedSceneRecord>& ExcludedSceneRows(const DomainSnapshot& snapshot,
                                                                      SceneChannelPanelKind kind) noexcept;
std::vector<SceneChannelAssignmentRecord>& ChannelAssignmentRows(DomainSnapshot& snapshot,
                                                                 SceneChannelPanelKind kind) noexcept;
std::vector<SceneChannelPanelSettingsRecord>& PanelSettingsRows(DomainSnapshot& snapshot,
                                                                SceneChannelPanelKind kind) noexcept;

// The layout exists and the scene belongs to its collection.
CoreResult ValidatePanelMutationScene(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                      std::wstring_view sceneId);

// The number of rows the collection has on that side's panel, whatever their orders.
std::int64_t NextPanelSceneOrder(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                                 std::wstring_view collectionId);
// The number of rows the collection has in that side's exclusion list.
std::int64_t NextExcludedSceneOrder(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                                    std::wstring_view collectionId);

// The collection's seed of new transition durations; 300 ms without the collection.
std::uint32_t CollectionDurationSeed(const DomainSnapshot& snapshot, std::wstring_view collectionId);

// A new last row of the collection's panel for the scene: no transitions, both durations
// the collection's seed.
SceneChannelPanelSceneRecord NewPanelSceneRow(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                                              std::wstring_view collectionId, std::wstring_view sceneId);

// Moves the scene's row within the collection's panel by the move kind (an unknown kind
// keeps its place) and renumbers the panel 0 to n-1 in (order, scene id) order.
CoreResult MovePanelSceneRecord(DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId,
                                std::wstring_view sceneId, DomainMoveKind move);

// Whether that side's exclusion list has the row (collection, scene, item scene).
bool ExcludedSceneExists(const DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId,
                         std::wstring_view sceneId, std::wstring_view itemSceneId);

// The multiview a channel source scene is listed on (trimmed id): null for an empty id,
// otherwise it must exist and belong to the collection.
CoreResult FindMultiviewTarget(DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view multiviewId,
                               MultiviewRecord*& multiview);

// Lists the collection's scene on the multiview (trimmed id; nothing for an empty id)
// unless it already does.
CoreResult AppendSceneToMultiview(DomainSnapshot& snapshot, std::wstring_view collectionId,
                                  std::wstring_view multiviewId, std::wstring_view sceneId);

} // namespace Orvex::Native::Core
