#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainIds.h"
#include "runtime/core/domain/DomainSnapshot.h"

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

} // namespace Orvex::Native::Core
