/*
 * Repairs the tab rows of a domain snapshot in place so that tabs, settings and memberships agree
 * with its collections and scenes. ReconcileSceneTabs drops rows whose collection, scene or tab is
 * gone, then completes the tabs and settings of each collection, lets HouseScenes give shown
 * scenes an original membership, and ends with Normalize, which renumbers the rows. The lookups
 * hold views of id texts and positions in the snapshot's vectors, so none may be used after a
 * change to the vector it points into. FirstTab returns a copied id, which stays usable when tabs
 * are added or erased.
 */
#include "runtime/core/scenes/SceneTabs.h"

#include "runtime/core/scenes/SceneTabsDetail.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using SceneTabsDetail::AllTabId;
using SceneTabsDetail::FirstTab;

// The order 0 is provisional and may equal that of another tab in the collection. Normalize
// settles the final numbers, so a caller can append the row without looking for a free order.
SceneTabRecord GeneratedTab(std::wstring id, std::wstring_view collectionId, const wchar_t* name)
{
    SceneTabRecord tab;
    tab.id = std::move(id);
    tab.collection_id = std::wstring(collectionId);
    tab.name = name;
    tab.color_mode = 0;
    tab.display_order = 0;
    tab.is_visible = true;
    return tab;
}

// Stable-sorts the row positions with `less` and numbers the rows 0, 1, 2 ... in that
// order; the rows stay where they are in their vector.
template <typename Row, typename Less>
void Renumber(std::vector<Row>& rows, std::vector<std::size_t>& positions, Less less)
{
    // Only `positions` is permuted, so an index held elsewhere still names the same row. Rows with
    // the orders 7, 3, 9 give the positions 1, 0, 2, and the rows then get the orders 1, 0, 2.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t left, std::size_t right) { return less(rows[left], rows[right]); });
    for (std::size_t rank = 0; rank < positions.size(); ++rank)
    {
        rows[positions[rank]].display_order = static_cast<std::int64_t>(rank);
    }
}

// Orders every collection's tabs (the All tab first) and every tab's scenes.
void Normalize(DomainSnapshot& snapshot)
{
    // The keys view ids inside the tab rows, which holds because Renumber writes only
    // display_order and moves no row.
    std::unordered_map<std::wstring_view, std::vector<std::size_t>> tabsByCollection;
    for (std::size_t i = 0; i < snapshot.scene_tabs.size(); ++i)
    {
        tabsByCollection[snapshot.scene_tabs[i].collection_id].push_back(i);
    }
    for (auto& [collectionId, positions] : tabsByCollection)
    {
        Renumber(snapshot.scene_tabs, positions,
                 [](const SceneTabRecord& left, const SceneTabRecord& right)
                 {
                     const bool leftAll = IsAllSceneTabId(left.id, left.collection_id);
                     const bool rightAll = IsAllSceneTabId(right.id, right.collection_id);
                     // The All tab wins whatever order it carries, so one just appended with order
                     // 0 still becomes number 0.
                     if (leftAll != rightAll)
                     {
                         return leftAll;
                     }
                     // The id breaks ties, so the result does not depend on row positions: tabs b
                     // and a, both with order 0, end up with a before b.
                     return std::tie(left.display_order, left.id) < std::tie(right.display_order, right.id);
                 });
    }

    std::unordered_map<std::wstring_view, std::vector<std::size_t>> membersByTab;
    for (std::size_t i = 0; i < snapshot.scene_tab_memberships.size(); ++i)
    {
        membersByTab[snapshot.scene_tab_memberships[i].tab_id].push_back(i);
    }
    for (auto& [tabId, positions] : membersByTab)
    {
        Renumber(snapshot.scene_tab_memberships, positions,
                 [](const SceneTabMembershipRecord& left, const SceneTabMembershipRecord& right)
                 { return std::tie(left.display_order, left.scene_id) < std::tie(right.display_order, right.scene_id); });
    }
}

// Gives every shown scene of the collection without an original membership one in the
// home tab: its reference there becomes the original, or it joins at the end.
// `sceneIds` maps every scene id a membership names to the scene's own id, whose storage
// does not move while memberships are appended.
void HouseScenes(DomainSnapshot& snapshot, const std::wstring& homeTabId, const std::vector<std::size_t>& scenes,
                 const std::unordered_map<std::wstring_view, std::wstring_view>& sceneIds,
                 const std::unordered_set<std::wstring_view>& housed)
{
    std::vector<std::size_t> homeless;
    for (const std::size_t index : scenes)
    {
        const SceneRecord& scene = snapshot.scenes[index];
        // Hidden scenes are passed over and may stay without an original membership.
        if (!scene.is_hidden && !housed.contains(scene.id))
        {
            homeless.push_back(index);
        }
    }
    if (homeless.empty())
    {
        return;
    }

    std::vector<SceneTabMembershipRecord>& memberships = snapshot.scene_tab_memberships;
    // Maps a scene to the position of its row in the home tab. Positions replace pointers, and the
    // keys view the scene's own id instead of the membership's copy, because push_back below may
    // reallocate the memberships.
    std::unordered_map<std::wstring_view, std::size_t> homeMembers;
    // The largest order in the home tab, empty while it has no rows. The first scene of an empty
    // tab gets 0; one added after the orders 0 and 4 gets 5.
    std::optional<std::int64_t> lastOrder;
    for (std::size_t i = 0; i < memberships.size(); ++i)
    {
        if (memberships[i].tab_id == homeTabId)
        {
            homeMembers.emplace(sceneIds.at(memberships[i].scene_id), i);
            lastOrder = std::max(lastOrder.value_or(memberships[i].display_order), memberships[i].display_order);
        }
    }
    for (const std::size_t index : homeless)
    {
        const std::wstring& sceneId = snapshot.scenes[index].id;
        if (const auto member = homeMembers.find(sceneId); member != homeMembers.end())
        {
            // The scene is already listed here, so flagging that row avoids a second row for the
            // same tab and scene, which ValidateSceneTabs rejects.
            memberships[member->second].is_original = true;
            continue;
        }
        const std::int64_t order = lastOrder ? *lastOrder + 1 : 0;
        lastOrder = order;
        memberships.push_back({homeTabId, sceneId, order, true});
        homeMembers.emplace(sceneId, memberships.size() - 1);
    }
}

} // namespace

// The ordinary tab of the collection (shown only, when asked) with the smallest order,
// the smaller id on equal orders.
std::optional<std::wstring> SceneTabsDetail::FirstTab(const std::vector<SceneTabRecord>& tabs, std::wstring_view collectionId,
                                     bool shownOnly)
{
    const SceneTabRecord* first = nullptr;
    for (const SceneTabRecord& tab : tabs)
    {
        if (tab.collection_id != collectionId || IsAllSceneTabId(tab.id, collectionId) ||
            (shownOnly && !tab.is_visible))
        {
            continue;
        }
        if (first == nullptr || std::tie(tab.display_order, tab.id) < std::tie(first->display_order, first->id))
        {
            first = &tab;
        }
    }
    if (first == nullptr)
    {
        return std::nullopt;
    }
    return first->id;
}


void ReconcileSceneTabs(DomainSnapshot& snapshot)
{
    std::unordered_set<std::wstring_view> collections;
    for (const CollectionRecord& collection : snapshot.collections)
    {
        collections.insert(collection.id);
    }
    // The scene vector is not changed here, so views of its ids stay valid throughout.
    std::unordered_map<std::wstring_view, std::wstring_view> scenes;
    std::unordered_map<std::wstring_view, std::vector<std::size_t>> scenesByCollection;
    for (std::size_t i = 0; i < snapshot.scenes.size(); ++i)
    {
        scenes.emplace(snapshot.scenes[i].id, snapshot.scenes[i].id);
        scenesByCollection[snapshot.scenes[i].collection_id].push_back(i);
    }

    // Tabs go before memberships, because the membership filter below builds its set from the tabs
    // that remain. Rows of a tab whose collection is gone are thus dropped too.
    std::erase_if(snapshot.scene_tabs, [&](const SceneTabRecord& tab) { return !collections.contains(tab.collection_id); });
    std::erase_if(snapshot.scene_tab_settings,
                  [&](const SceneTabSettingsRecord& settings) { return !collections.contains(settings.collection_id); });

    // Rows of missing scenes or tabs go, and so does every row of an All tab.
    {
        // This set views ids inside the tab rows, so its scope ends before tabs are added or
        // erased below.
        std::unordered_set<std::wstring_view> ordinaryTabs;
        for (const SceneTabRecord& tab : snapshot.scene_tabs)
        {
            if (!IsAllSceneTabId(tab.id, tab.collection_id))
            {
                ordinaryTabs.insert(tab.id);
            }
        }
        std::erase_if(snapshot.scene_tab_memberships,
                      [&](const SceneTabMembershipRecord& membership)
                      { return !scenes.contains(membership.scene_id) || !ordinaryTabs.contains(membership.tab_id); });
    }
    // Scenes that already have an original membership. The views come from the scene rows by way
    // of `scenes`, since HouseScenes appends memberships while this set is still in use.
    std::unordered_set<std::wstring_view> housed;
    for (const SceneTabMembershipRecord& membership : snapshot.scene_tab_memberships)
    {
        if (membership.is_original)
        {
            housed.insert(scenes.at(membership.scene_id));
        }
    }

    static const std::vector<std::size_t> kNoScenes;
    for (const CollectionRecord& collection : snapshot.collections)
    {
        std::vector<SceneTabRecord>& tabs = snapshot.scene_tabs;
        // Hidden tabs count too, so a collection whose tabs are all hidden gets no Default tab.
        // From here on an ordinary tab exists, which the value() call below relies on.
        if (!FirstTab(tabs, collection.id, false))
        {
            tabs.push_back(GeneratedTab(L"stab_default_" + collection.id, collection.id, L"Default"));
        }

        const std::wstring allId = AllTabId(collection.id);
        // Counts shown ordinary tabs only. With 0 or 1 an existing All tab is removed, with 2 or
        // more a missing one is added; otherwise the All tab keeps its row, even a hidden one.
        std::size_t shown = 0;
        bool hasAll = false;
        for (const SceneTabRecord& tab : tabs)
        {
            if (tab.collection_id != collection.id)
            {
                continue;
            }
            if (tab.id == allId)
            {
                hasAll = true;
            }
            else if (tab.is_visible)
            {
                ++shown;
            }
        }
        if (shown < 2 && hasAll)
        {
            // This may remove the active tab, so the selection is checked only after this step.
            std::erase_if(tabs, [&](const SceneTabRecord& tab)
                          { return tab.collection_id == collection.id && tab.id == allId; });
        }
        else if (shown >= 2 && !hasAll)
        {
            tabs.push_back(GeneratedTab(allId, collection.id, L"All"));
        }

        auto settings = std::find_if(snapshot.scene_tab_settings.begin(), snapshot.scene_tab_settings.end(),
                                     [&](const SceneTabSettingsRecord& row)
                                     { return row.collection_id == collection.id; });
        if (settings == snapshot.scene_tab_settings.end())
        {
            // The first tab may be hidden; the check of the active tab below then selects a shown
            // one if there is any.
            snapshot.scene_tab_settings.push_back({collection.id, 0, FirstTab(tabs, collection.id, false).value()});
            settings = std::prev(snapshot.scene_tab_settings.end());
        }

        // Scenes without a tab go to the active tab, or to the first shown one when the
        // active tab is All or not shown (which then becomes active).
        const bool activeShown = std::any_of(tabs.begin(), tabs.end(),
                                             [&](const SceneTabRecord& tab)
                                             {
                                                 return tab.collection_id == collection.id && tab.is_visible &&
                                                        tab.id == settings->active_tab_id;
                                             });
        std::optional<std::wstring> home;
        if (activeShown)
        {
            // All stays active here, but its membership rows are dropped above, so the home has to
            // be an ordinary tab.
            home = settings->active_tab_id == allId ? FirstTab(tabs, collection.id, true) : settings->active_tab_id;
        }
        else if ((home = FirstTab(tabs, collection.id, true)))
        {
            settings->active_tab_id = *home;
        }
        // Empty only when every ordinary tab is hidden; memberships and the active tab are then
        // left alone.
        if (home)
        {
            const auto members = scenesByCollection.find(collection.id);
            HouseScenes(snapshot, *home, members == scenesByCollection.end() ? kNoScenes : members->second, scenes,
                        housed);
        }
    }

    // Runs last, because added rows carry provisional orders and removed rows leave gaps.
    Normalize(snapshot);
}

} // namespace Orvex::Native::Core
