/*
 * Copies the tabs, memberships and tab settings of one collection to another, possibly between two
 * snapshots. Tabs are copied first under new ids, which yields the old-to-new mapping that
 * memberships and settings are then translated through. Appending adds to the target's tabs and
 * leaves its settings alone; otherwise the source's placement and active tab are carried over. The
 * work happens on a copy of the target, and both outputs are replaced only after it has been
 * reconciled and validated.
 */
#include "runtime/core/scenes/SceneTabs.h"

#include "runtime/core/scenes/SceneTabsDetail.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

namespace Orvex::Native::Core
{

using SceneTabsDetail::AllTabId;
using SceneTabsDetail::Invalid;

CoreResult CopySceneTabs(const DomainSnapshot& source, DomainSnapshot& target, std::wstring_view sourceCollectionId,
                         std::wstring_view targetCollectionId,
                         const std::vector<std::pair<std::wstring, std::wstring>>& sceneIdMap, bool append,
                         std::map<std::wstring, std::wstring>& tabIdMap)
{
    return CopySceneTabs(source, target, sourceCollectionId, targetCollectionId, sceneIdMap, append, tabIdMap,
                         SecureDomainIdRandomSource());
}

CoreResult CopySceneTabs(const DomainSnapshot& source, DomainSnapshot& target, std::wstring_view sourceCollectionId,
                         std::wstring_view targetCollectionId,
                         const std::vector<std::pair<std::wstring, std::wstring>>& sceneIdMap, bool append,
                         std::map<std::wstring, std::wstring>& tabIdMap, DomainIdRandomSource& random)
{
    DomainSnapshot copy = target;
    std::map<std::wstring, std::wstring> mapping;
    for (const SceneTabRecord& tab : source.scene_tabs)
    {
        if (tab.collection_id != sourceCollectionId)
        {
            continue;
        }
        // The All tab is never copied: the target's own stands for it.
        if (IsAllSceneTabId(tab.id, sourceCollectionId))
        {
            mapping[tab.id] = AllTabId(targetCollectionId);
            continue;
        }
        SceneTabRecord copied = tab;
        copied.id = GenerateDomainId(L"stab", random);
        if (copied.id.empty())
        {
            return Invalid(L"sceneTabs.error.createFailed");
        }
        copied.collection_id = std::wstring(targetCollectionId);
        if (append)
        {
            // Recomputed for each tab, so that copies already added count too. A target with
            // orders 0 and 1 gives the first two copies 2 and 3.
            std::optional<std::int64_t> last;
            for (const SceneTabRecord& existing : copy.scene_tabs)
            {
                if (existing.collection_id == targetCollectionId)
                {
                    last = std::max(last.value_or(existing.display_order), existing.display_order);
                }
            }
            copied.display_order = last ? *last + 1 : 0;
        }
        mapping[tab.id] = copied.id;
        copy.scene_tabs.push_back(std::move(copied));
    }

    // Appended scenes that already have a home keep it; the copies become references.
    std::set<std::wstring> housed;
    if (append)
    {
        for (const SceneTabMembershipRecord& membership : copy.scene_tab_memberships)
        {
            if (membership.is_original)
            {
                housed.insert(membership.scene_id);
            }
        }
    }
    // The views point into the strings of sceneIdMap, which must not change meanwhile. If a scene
    // is listed twice, emplace keeps the first pair.
    std::unordered_map<std::wstring_view, std::wstring_view> scenes;
    for (const auto& [from, to] : sceneIdMap)
    {
        scenes.emplace(from, to);
    }
    for (const SceneTabMembershipRecord& membership : source.scene_tab_memberships)
    {
        const auto tab = mapping.find(membership.tab_id);
        const auto scene = scenes.find(membership.scene_id);
        // Drops rows of other collections' tabs and of scenes the caller did not map.
        if (tab == mapping.end() || scene == scenes.end())
        {
            continue;
        }
        const std::wstring sceneId(scene->second);
        // When appending, a scene with an original row in the target gets false here, which avoids
        // a second original. Otherwise the source's flag is kept.
        const bool original = membership.is_original && !(append && housed.contains(sceneId));
        copy.scene_tab_memberships.push_back({tab->second, sceneId, membership.display_order, original});
    }

    if (!append)
    {
        for (const SceneTabSettingsRecord& settings : source.scene_tab_settings)
        {
            if (settings.collection_id != sourceCollectionId)
            {
                continue;
            }
            const auto active = mapping.find(settings.active_tab_id);
            // The active tab must be among the mapped ones, or the whole copy fails with the
            // target unchanged.
            if (active == mapping.end())
            {
                return Invalid(L"sceneTabs.error.invalidSelection.SceneTabs.CopySceneTabs");
            }
            copy.scene_tab_settings.push_back({std::wstring(targetCollectionId), settings.placement, active->second});
        }
    }

    ReconcileSceneTabs(copy);
    if (CoreResult valid = ValidateSceneTabs(copy); valid.Failed())
    {
        return valid;
    }
    // Reconciliation may have removed a mapped tab, such as an All tab the target does
    // not show.
    std::set<std::wstring_view> kept;
    // The ids are held as views into the copy's tabs, so this set has to be used before the copy
    // is moved into the target.
    for (const SceneTabRecord& tab : copy.scene_tabs)
    {
        kept.insert(tab.id);
    }
    std::erase_if(mapping, [&](const auto& entry) { return !kept.contains(entry.second); });
    target = std::move(copy);
    // Replaces whatever the caller's map held; entries are not merged.
    tabIdMap = std::move(mapping);
    return CoreOk();
}

} // namespace Orvex::Native::Core
