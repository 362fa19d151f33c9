#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{

// True when `tabId` is "stab_all_" followed by exactly `collectionId`: the tab that
// lists every scene of the collection.
bool IsAllSceneTabId(std::wstring_view tabId, std::wstring_view collectionId) noexcept;

// Repairs and orders the tab rows of every collection in place: rows of missing
// collections, scenes and tabs go; a collection without tabs gets its "Default" tab; the
// "All" tab exists exactly while at least two ordinary tabs are shown; every collection
// has a settings row whose active tab is shown when any tab is; every shown scene
// without a home tab joins the active one; orders become dense from 0. Never fails:
// what it cannot repair (every tab hidden) is left for ValidateSceneTabs to report.
void ReconcileSceneTabs(DomainSnapshot& snapshot);

// Checks the scene tabs, their memberships and each collection's tab settings; the
// first broken rule is returned (code 6 with a "sceneTabs.error" key).
CoreResult ValidateSceneTabs(const DomainSnapshot& snapshot);

// Copies the tabs of `sourceCollectionId` in `source` to `targetCollectionId` in
// `target`, each under a new id, with the memberships of the scenes `sceneIdMap` maps
// (source scene id, target scene id; the first pair of a scene counts). `append` adds
// the tabs after the target's own and keeps its settings and originals; otherwise the
// source's settings row comes along. The result is reconciled and validated; on success
// it replaces `target` and `tabIdMap` receives old tab id to new tab id for the tabs
// that remain; on failure neither changes.
CoreResult CopySceneTabs(const DomainSnapshot& source, DomainSnapshot& target, std::wstring_view sourceCollectionId,
                         std::wstring_view targetCollectionId,
                         const std::vector<std::pair<std::wstring, std::wstring>>& sceneIdMap, bool append,
                         std::map<std::wstring, std::wstring>& tabIdMap);
// The same, taking the randomness of the new tab ids from `random`.
CoreResult CopySceneTabs(const DomainSnapshot& source, DomainSnapshot& target, std::wstring_view sourceCollectionId,
                         std::wstring_view targetCollectionId,
                         const std::vector<std::pair<std::wstring, std::wstring>>& sceneIdMap, bool append,
                         std::map<std::wstring, std::wstring>& tabIdMap, DomainIdRandomSource& random);

// ---- Scene tab commands ----
enum class SceneTabCommandKind : std::uint32_t
{
    CreateTab = 0,
    UpdateTab = 1,
    DeleteTab = 2,
    MoveTab = 3,
    SetPlacement = 4,
    ActivateTab = 5,
    MoveScene = 6,
    CopyScene = 7,
    SetSceneVisibility = 8,
    MoveSceneInTab = 9,
};

// One edit of the tab bar of a collection; which fields count depends on the kind.
struct SceneTabCommand
{
    SceneTabCommandKind kind = SceneTabCommandKind::CreateTab;
    std::wstring collectionId;
    // The tab acted on; for the scene kinds the tab the scene is taken from.
    std::wstring tabId;
    // The destination (delete, move scene, copy scene) or the tab to move before.
    std::wstring targetTabId;
    std::wstring sceneId;
    // The scene to move before inside the tab; empty for the end.
    std::wstring beforeSceneId;
    std::wstring name;
    std::uint32_t colorMode = 0;
    std::wstring color;
    // The tab is shown (create, update) or the scene is listed (scene visibility).
    bool isVisible = true;
    std::uint32_t placement = 0;
};

// Applies the command to the active collection at the Pro level; the snapshot changes
// only when the reconciled and checked result is valid.
CoreResult ApplySceneTabCommand(DomainSnapshot& snapshot, const SceneTabCommand& command);
// The same, taking the randomness of a new tab id from `random`.
CoreResult ApplySceneTabCommand(DomainSnapshot& snapshot, const SceneTabCommand& command,
                                DomainIdRandomSource& random);

} // namespace Orvex::Native::Core
