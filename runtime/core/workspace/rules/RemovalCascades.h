#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

// The rows that go with removed scenes, scene items and sources. Callers collect what
// they remove with the two Append functions, remove it themselves and run the Remove
// functions for the rows elsewhere that name it. None of them fails; every removal keeps
// the order of the rows that stay. Id lists compare ids exactly.
namespace Orvex::Native::Core
{

// Whether the list holds the id exactly.
bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id) noexcept;

// Appends, once each, the id of every item of the listed scenes.
void AppendSceneItemsForScenes(const DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds,
                               std::vector<std::wstring>& itemIds);

// Appends, once each, the hidden single-source scenes of the collection that mirror the
// removed scene (when its id is not empty) or one of the removed items.
void AppendSingleSourceReferenceScenesForRemovedTargets(const DomainSnapshot& snapshot,
                                                        std::wstring_view collectionId,
                                                        std::wstring_view removedSceneId,
                                                        const std::vector<std::wstring>& removedItemIds,
                                                        std::vector<std::wstring>& sceneIds);

// Adds the multilayer preset sources that a removed item owns to the removed sources,
// and the scenes placing them to the removed scenes.
void AppendOwnedMultilayerPresetScenes(const DomainSnapshot& snapshot, const std::vector<std::wstring>& removedItemIds,
                                       std::vector<std::wstring>& removedSceneIds,
                                       std::vector<std::wstring>& removedSourceIds);

// Removes the filter nodes owned by the sources (source and audio-input chains), the scene
// items (item chains) and the scenes (scene chains).
void RemoveFilterNodesOfOwners(DomainSnapshot& snapshot, const std::vector<std::wstring>& sourceIds,
                               const std::vector<std::wstring>& itemIds, const std::vector<std::wstring>& sceneIds);

// Takes the scenes out of every multiview and auto switcher (renumbering their entries)
// and drops the trigger references that no longer resolve; nothing for an empty list.
void RemoveSceneIdsFromMultiviews(DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds);

// Removes the dynamic content groups the scenes own and their overlay and underlay panel
// rows, exclusions (as excluding scene or as excluded item) and channel assignments.
// Panel orders are left to the caller.
void RemoveSceneChannelState(DomainSnapshot& snapshot, const std::vector<std::wstring>& sceneIds);

// Removes the dynamic content groups, items and media templates of the sources with the
// template values, states and layout states that depend on them (dangling ones too);
// nothing for an empty list.
void RemoveDynamicContentForSources(DomainSnapshot& snapshot, const std::vector<std::wstring>& sourceIds);

// Removes the item placements (scene item layout states) of the listed layouts; nothing
// for an empty list.
void RemoveLayoutChannelState(DomainSnapshot& snapshot, const std::vector<std::wstring>& layoutIds);

} // namespace Orvex::Native::Core
