/*
 * Checks that the scene tab rows of a snapshot fit together, without changing them, and holds the
 * colour and All-tab tests this needs. ValidateSceneTabs goes from tabs to settings, collections,
 * memberships and scenes; later passes look up what earlier ones collected, and the first broken
 * rule ends the check. Its sets and maps hold views and pointers into the snapshot and live only
 * for the call.
 */
#include "runtime/core/scenes/SceneTabs.h"

#include "runtime/core/scenes/SceneTabsDetail.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

using SceneTabsDetail::Invalid;
using SceneTabsDetail::kAllTabPrefix;

// Counted in wchar_t units and inclusive: 256 passes, 257 does not.
constexpr std::size_t kMaximumTabNameLength = 256;

// A copy passes the tab colour normalisation.
bool IsValidColor(std::wstring color)
{
    return SceneTabsDetail::NormalizeColor(color);
}

bool IsValidTabName(const std::wstring& name) noexcept
{
    // The length 3 is spelled out because the null character would otherwise end the literal and
    // go unsearched. An empty name is accepted.
    return name.size() <= kMaximumTabNameLength &&
           name.find_first_of(std::wstring_view(L"\r\n\0", 3)) == std::wstring::npos;
}

} // namespace

bool SceneTabsDetail::NormalizeColor(std::wstring& color)
{
    // "#1a2b3c" has 7 characters and becomes "#FF1a2b3c", which the loop turns into "#FF1A2B3C".
    // Adding the alpha first lets one length test cover both forms.
    if (color.size() == 7 && color[0] == L'#')
    {
        color.insert(1, L"FF");
    }
    if (color.size() != 9 || color[0] != L'#')
    {
        return false;
    }
    for (std::size_t i = 1; i < color.size(); ++i)
    {
        wchar_t& c = color[i];
        if (c >= L'a' && c <= L'f')
        {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
        else if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')))
        {
            return false;
        }
    }
    return true;
}

bool IsAllSceneTabId(std::wstring_view tabId, std::wstring_view collectionId) noexcept
{
    // For collection "c1" the only match is "stab_all_c1", 9 + 2 = 11 characters. The tests before
    // substr keep its start within the id; past the end it would throw out of a noexcept function.
    return tabId.size() == kAllTabPrefix.size() + collectionId.size() && tabId.starts_with(kAllTabPrefix) &&
           tabId.substr(kAllTabPrefix.size()) == collectionId;
}

CoreResult ValidateSceneTabs(const DomainSnapshot& snapshot)
{
    std::set<std::wstring_view> collections;
    for (const CollectionRecord& collection : snapshot.collections)
    {
        collections.insert(collection.id);
    }

    std::map<std::wstring_view, const SceneTabRecord*> tabs;
    std::set<std::pair<std::wstring_view, std::int64_t>> tabOrders;
    for (const SceneTabRecord& tab : snapshot.scene_tabs)
    {
        // Tab ids are unique in the whole snapshot, orders only within a collection, and gaps
        // between orders are allowed. Colour mode 1 needs a valid colour, while mode 0 also takes
        // an empty one.
        const bool valid = !tab.id.empty() && collections.contains(tab.collection_id) && !tabs.contains(tab.id) &&
                           tab.display_order >= 0 && !tabOrders.contains({tab.collection_id, tab.display_order}) &&
                           IsValidTabName(tab.name) && (tab.color_mode == 0 || tab.color_mode == 1) &&
                           ((tab.color_mode != 1 && tab.color.empty()) || IsValidColor(tab.color));
        if (!valid)
        {
            return Invalid(L"sceneTabs.error.invalidTab");
        }
        tabs.emplace(tab.id, &tab);
        tabOrders.emplace(tab.collection_id, tab.display_order);
    }

    std::set<std::wstring_view> settled;
    for (const SceneTabSettingsRecord& settings : snapshot.scene_tab_settings)
    {
        const auto active = tabs.find(settings.active_tab_id);
        // The end test must stay ahead of the uses of `active->second`. The active tab may be the
        // All tab, provided it is shown.
        const bool valid = collections.contains(settings.collection_id) && !settled.contains(settings.collection_id) &&
                           settings.placement >= 0 && settings.placement <= 3 && active != tabs.end() &&
                           active->second->collection_id == settings.collection_id && active->second->is_visible;
        if (!valid)
        {
            return Invalid(L"sceneTabs.error.invalidSelection");
        }
        settled.insert(settings.collection_id);
    }

    for (const CollectionRecord& collection : snapshot.collections)
    {
        bool shown = false;
        for (const SceneTabRecord& tab : snapshot.scene_tabs)
        {
            // The All tab does not count, so at least one ordinary tab has to be shown.
            shown = shown ||
                    (tab.collection_id == collection.id && tab.is_visible && !IsAllSceneTabId(tab.id, collection.id));
        }
        if (!settled.contains(collection.id) || !shown)
        {
            return Invalid(L"sceneTabs.error.lastVisible");
        }
    }

    std::map<std::wstring_view, const SceneRecord*> scenes;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        scenes.emplace(scene.id, &scene);
    }
    std::set<std::pair<std::wstring_view, std::wstring_view>> pairs;
    std::set<std::pair<std::wstring_view, std::int64_t>> memberOrders;
    std::set<std::wstring_view> originals;
    for (const SceneTabMembershipRecord& membership : snapshot.scene_tab_memberships)
    {
        const auto tab = tabs.find(membership.tab_id);
        const auto scene = scenes.find(membership.scene_id);
        // A scene may be in several tabs of its collection but only once in each, and two rows of
        // a tab cannot share an order.
        const bool valid = tab != tabs.end() && !IsAllSceneTabId(tab->second->id, tab->second->collection_id) &&
                           scene != scenes.end() && scene->second->collection_id == tab->second->collection_id &&
                           membership.display_order >= 0 && !pairs.contains({membership.tab_id, membership.scene_id}) &&
                           !memberOrders.contains({membership.tab_id, membership.display_order});
        if (!valid)
        {
            return Invalid(L"sceneTabs.error.invalidMembership");
        }
        // insert reports false when the scene already has an original in whichever tab, so a
        // second one is refused.
        if (membership.is_original && !originals.insert(membership.scene_id).second)
        {
            return Invalid(L"sceneTabs.error.invalidMembership.SceneTabs.ValidateSceneTabs");
        }
        pairs.emplace(membership.tab_id, membership.scene_id);
        memberOrders.emplace(membership.tab_id, membership.display_order);
    }

    for (const SceneRecord& scene : snapshot.scenes)
    {
        // With the test above, this gives a shown scene exactly one original; a hidden scene may
        // have none.
        if (!scene.is_hidden && !originals.contains(scene.id))
        {
            return Invalid(L"sceneTabs.error.invalidMembership.SceneTabs.ValidateSceneTabs2");
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
