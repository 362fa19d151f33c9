#pragma once

// Which scenes and sources the user panels show, and whether their cards may preview
// live, read from the runtime's domain view.

#include "orvex/runtime/core_domain.h"

#include "orvex/runtime/types.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Automation
{

// System-managed scenes and scenes outside the panel never show; type 3 only when
// asked for. With the secondary switch the Normal-level visibility flag decides,
// otherwise the hidden flag.
bool IsUserScenePanelVisible(const OrvexRuntimeCoreSceneView& scene, bool useSecondaryVisibility,
                             bool includeTypeThree) noexcept;
// A system-managed scene other than "content_master".
bool IsNormalSceneReferenceHidden(const OrvexRuntimeCoreSceneView& scene) noexcept;
// Replay sources never; scene sources unless they show one of the hidden scenes.
bool IsNormalSourcePanelVisible(const OrvexRuntimeCoreSourceView& source, const std::set<std::wstring>& hiddenSceneIds);
bool SceneCardPreviewAllowed(const OrvexRuntimeCoreCollectionView& collection,
                             const OrvexRuntimeCoreSceneView& scene) noexcept;
bool SourceCardPreviewAllowed(const OrvexRuntimeCoreCollectionView& collection,
                              const OrvexRuntimeCoreSceneView& scene) noexcept;

// One source that a scene places on a layout, borrowed from the snapshot.
struct LayoutSceneSource
{
    const OrvexRuntimeCoreSceneItemView* item;
    const OrvexRuntimeCoreSourceView* source;
    const OrvexRuntimeCoreSceneItemLayoutStateView* layoutState;
};

// Bit 0: the children of every group item, not only of expanded groups.
inline constexpr std::uint32_t kLayoutSceneSourcesAllChildren = 0x1;
// Bit 8: only sources available in the active collection.
inline constexpr std::uint32_t kLayoutSceneSourcesAvailableOnly = 0x100;

// Per scene (by id), the sources its items place on the layout in display order, each
// top-level group followed by its children when expanded (or with bit 0 always). In
// the normal panel scene sources showing hidden system-managed scenes are left out.
std::map<std::wstring, std::vector<LayoutSceneSource>>
ProjectLayoutSceneSources(const OrvexRuntimeCoreDomainSnapshot& snapshot, const OrvexRuntimeCoreCollectionView& collection,
                          std::wstring_view layoutId, const std::vector<const OrvexRuntimeCoreSceneView*>& scenes,
                          std::uint32_t options);

// What the Scenes panel of one collection shows: its active tab and layout, its visible
// tabs in order and its scenes in panel order. The pointers borrow the snapshot, which
// must outlive the projection.
struct WebScenePanelProjection
{
    // allScenes lists every panel-visible scene of the collection, whatever its tab and
    // group.
    WebScenePanelProjection(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                            const OrvexRuntimeCoreCollectionView& collection, bool allScenes, bool withSources = false);

    std::wstring activeSceneTabId;
    std::wstring layoutId;
    std::vector<const OrvexRuntimeCoreSceneTabView*> sceneTabs;
    std::vector<const OrvexRuntimeCoreSceneView*> scenes;
    // Filled only when asked for sources.
    std::map<std::wstring, std::vector<LayoutSceneSource>> layoutSceneSources;
    const OrvexRuntimeCoreCollectionView* collection;
    bool normalLevel;
};

} // namespace Orvex::Native::Automation
