// The dedicated browser's tab groups: named, coloured runs of the tab strip. Every
// request is checked in full before anything changes; the members of a group always
// stand next to each other, and a group without members is dropped.

#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostClient.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>

namespace Orvex::BrowserHost
{
namespace Json = ::Orvex::Native::Core::Security;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// The names are matched exactly, so "Blue" or "gray" is refused.
constexpr std::array<std::wstring_view, 9> kGroupColors = {L"grey",   L"blue",   L"red",  L"yellow", L"green",
                                                           L"pink",   L"purple", L"cyan", L"orange"};
// Limits the tabs named in one create or add request, not the size a group may reach.
constexpr std::size_t kMaxGroupTabs = 64;
constexpr std::size_t kMaxRestoredGroups = 64;

// An empty title is valid. Characters below 0x20, such as tabs and line breaks, are refused
// because the title is a single line.
bool ValidTitle(std::wstring_view title)
{
    return title.size() <= kMaxGroupTitleCharacters &&
           std::none_of(title.begin(), title.end(), [](wchar_t c) { return c < 0x20; });
}

// Tells a missing member from one that is present but empty, which matters where a missing value
// means "keep what there is".
bool Has(const Json::JsonValue& payload, std::string_view name)
{
    return Json::JsonFind(&payload, name) != nullptr;
}

// "before" as a tab id: 0 (the end) when missing, nothing when out of range.
std::optional<std::int32_t> Before(const Json::JsonValue& payload)
{
    const std::int64_t before = OBrowser::Integer(&payload, "before", 0);
    if (before < 0 || before > std::numeric_limits<std::int32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(before);
}

} // namespace

bool ValidGroupColor(std::wstring_view color) noexcept
{
    return std::find(kGroupColors.begin(), kGroupColors.end(), color) != kGroupColors.end();
}

// An empty string stands for "in no group"; the callers rely on it, so no group may have an empty
// id.
std::wstring OrvexBrowserHostClient::GroupOf(std::int32_t tabId) const
{
    const auto found = tabGroups_.find(tabId);
    return found != tabGroups_.end() ? found->second : std::wstring();
}

// Memberships go first, because the second pass drops the groups no membership names any more. The
// pending group is spared: its new tab may not have joined yet, and the group must still be there
// when it does.
void OrvexBrowserHostClient::PruneGroups()
{
    std::erase_if(tabGroups_, [&](const auto& membership)
                  { return !tabs_.contains(membership.first) || closingTabs_.contains(membership.first); });
    std::erase_if(groups_,
                  [&](const auto& group)
                  {
                      return group.first != pendingGroup_ &&
                             std::none_of(tabGroups_.begin(), tabGroups_.end(),
                                          [&](const auto& membership) { return membership.second == group.first; });
                  });
}

// Moves an insertion point that falls inside a group back to the group's start. With tabs 1, 2, 3,
// 4 and 2 and 3 grouped, position 2 becomes 1, while 1 and 4 stay as they are. The order passed in
// may lack the tabs being moved, so positions refer to that order and not to tabOrder_.
std::size_t OrvexBrowserHostClient::GroupSafePosition(const std::vector<std::int32_t>& order,
                                                      std::size_t position) const
{
    if (position >= order.size())
    {
        return position;
    }
    const std::wstring group = GroupOf(order[position]);
    if (group.empty())
    {
        return position;
    }
    while (position > 0 && GroupOf(order[position - 1]) == group)
    {
        --position;
    }
    return position;
}

// Accepts the target either as "before", a tab id, or as "index", a position; "before" wins when
// both are given. The work is done on a copy of the order, so a refused request changes nothing.
bool OrvexBrowserHostClient::MoveTab(std::int32_t tabId, const Json::JsonValue& payload)
{
    if (OpenTab(tabId) == nullptr)
    {
        return false;
    }
    std::vector<std::int32_t> order = tabOrder_;
    std::erase(order, tabId);
    std::int32_t before = 0;
    if (Has(payload, "before"))
    {
        const auto value = Before(payload);
        if (!value)
        {
            return false;
        }
        before = *value;
    }
    else
    {
        const std::int64_t index = OBrowser::Integer(&payload, "index", -1);
        // Counted in the order without the moved tab, so with five tabs the index runs from 0 to
        // 4, and 4 means the end.
        if (index < 0 || index > static_cast<std::int64_t>(order.size()))
        {
            return false;
        }
        before = index == static_cast<std::int64_t>(order.size()) ? 0 : order[static_cast<std::size_t>(index)];
    }
    // Has to come before the search below: the tab was taken out of the copy, so its own id would
    // not be found and the request would be refused.
    if (before == tabId)
    {
        return true;
    }
    const auto beforeAt = std::find(order.begin(), order.end(), before);
    if (before != 0 && (beforeAt == order.end() || closingTabs_.contains(before)))
    {
        return false;
    }
    // Without a "group" member the tab keeps its group; an empty one takes it out.
    const std::wstring group = Has(payload, "group") ? OBrowser::Text(&payload, "group") : GroupOf(tabId);
    if (!group.empty() && !groups_.contains(group))
    {
        return false;
    }
    std::size_t position = before == 0 ? order.size() : static_cast<std::size_t>(beforeAt - order.begin());
    // A tab that ends up in no group must not split one, so it lands in front of the group it was
    // dropped into.
    if (group.empty())
    {
        position = GroupSafePosition(order, position);
    }
    else
    {
        const auto first = std::find_if(order.begin(), order.end(), [&](std::int32_t id) { return GroupOf(id) == group; });
        if (first != order.end())
        {
            auto end = first;
            while (end != order.end() && GroupOf(*end) == group)
            {
                ++end;
            }
            const auto firstAt = static_cast<std::size_t>(first - order.begin());
            const auto endAt = static_cast<std::size_t>(end - order.begin());
            // Inside the run, or directly at either end, the wanted place holds; elsewhere the tab
            // goes to the end of its group. With tabs 1, 2, 3, 4 and 2 and 3 grouped, positions 1
            // to 3 are kept, while 0 and 4 become 3.
            if (position < firstAt || position > endAt)
            {
                position = endAt;
            }
        }
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), tabId);
    tabOrder_ = std::move(order);
    if (group.empty())
    {
        tabGroups_.erase(tabId);
    }
    else
    {
        tabGroups_[tabId] = group;
        // Opened, since the tab just moved would be hidden in a collapsed group.
        groups_[group].collapsed = false;
    }
    // Needed after the membership changed: the group the tab left may have lost its last member.
    PruneGroups();
    return true;
}

// Create, add and remove work on tabs and come first; the other actions need an existing group and
// share one lookup. False means the request was refused. The deferred flag is set on the two paths
// that open a new tab, in update and newTab.
bool OrvexBrowserHostClient::GroupCommand(std::uint64_t commandId, std::int32_t tabId, const Json::JsonValue& payload,
                                          bool& deferred)
{
    deferred = false;
    const std::wstring action = OBrowser::Text(&payload, "action");
    if (action == L"create" || action == L"add")
    {
        std::vector<std::int32_t> wanted;
        if (const Json::JsonValue* tabs = Json::JsonFind(&payload, "tabs"))
        {
            const auto* entries = Json::JsonArrayValue(tabs);
            if (entries == nullptr || entries->empty() || entries->size() > kMaxGroupTabs)
            {
                return false;
            }
            for (const Json::JsonValue& entry : *entries)
            {
                const std::int64_t* id = Json::JsonInteger(&entry);
                if (id == nullptr || *id < 1 || *id > std::numeric_limits<std::int32_t>::max())
                {
                    return false;
                }
                wanted.push_back(static_cast<std::int32_t>(*id));
            }
        }
        else
        {
            wanted.push_back(tabId);
        }
        // Sorted in a copy so that equal ids stand side by side for adjacent_find. The same tab
        // named twice refuses the request, as does a tab that is not open.
        std::vector<std::int32_t> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() ||
            std::any_of(wanted.begin(), wanted.end(), [&](std::int32_t id) { return OpenTab(id) == nullptr; }))
        {
            return false;
        }
        const std::wstring title = OBrowser::Text(&payload, "title");
        const std::wstring color = Has(payload, "color") ? OBrowser::Text(&payload, "color") : std::wstring(L"blue");
        if (!ValidTitle(title) || !ValidGroupColor(color))
        {
            return false;
        }
        std::wstring group;
        if (action == L"add")
        {
            group = OBrowser::Text(&payload, "group");
            if (!groups_.contains(group))
            {
                return false;
            }
        }
        else
        {
            // An empty id means none could be made; going on would store a group under the value
            // that stands for "no group".
            group = NewDomainId(L"browser-group");
            if (group.empty())
            {
                return false;
            }
        }
        const auto inWanted = [&](std::int32_t id) { return std::find(wanted.begin(), wanted.end(), id) != wanted.end(); };
        std::vector<std::int32_t> members;
        std::vector<std::int32_t> rest;
        std::size_t position = 0;
        bool seenMember = false;
        // Splits the strip in its own order, whatever order the request used, and counts the tabs
        // in front of the first member. With tabs 1, 3, 5, 7 and a request for 7 and 3, the
        // members are 3, 7, the rest is 1, 5 and the position is 1, giving 1, 3, 7, 5.
        for (const std::int32_t id : tabOrder_)
        {
            if (inWanted(id))
            {
                members.push_back(id);
                seenMember = true;
            }
            else
            {
                rest.push_back(id);
                position += seenMember ? 0 : 1;
            }
        }
        if (action == L"add")
        {
            // The counted position is not used for add: the tabs go behind the group's last
            // remaining member. When the request names every tab the group has, none remains and
            // they go to the end of the strip.
            position = rest.size();
            for (std::size_t i = rest.size(); i > 0; --i)
            {
                if (GroupOf(rest[i - 1]) == group)
                {
                    position = i;
                    break;
                }
            }
            groups_[group].collapsed = false;
        }
        else
        {
            // Tabs taken from the middle of another group would leave the position inside it.
            // Taking 2 out of a group of 1, 2, 3 leaves 1, 3 and position 1, which becomes 0, so
            // the new group stands in front.
            position = GroupSafePosition(rest, position);
            groups_[group] = TabGroup{title, color, false};
        }
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(position), members.begin(), members.end());
        tabOrder_ = std::move(rest);
        for (const std::int32_t id : members)
        {
            tabGroups_[id] = group;
        }
        // Comes after the memberships are written, or the new group would count as empty and be
        // dropped. It also removes groups whose tabs were all taken over.
        PruneGroups();
        return true;
    }
    if (action == L"remove")
    {
        if (OpenTab(tabId) == nullptr)
        {
            return false;
        }
        const std::wstring group = GroupOf(tabId);
        if (group.empty())
        {
            return true;
        }
        std::vector<std::int32_t> order = tabOrder_;
        const auto formerAt = static_cast<std::size_t>(std::find(order.begin(), order.end(), tabId) - order.begin());
        std::erase(order, tabId);
        // The tab is put behind the last member left, so it does not stay between them: removing 1
        // from the group 1, 2, 3 gives 2, 3, 1. As its group's last tab it keeps its old place.
        std::size_t position = std::min(formerAt, order.size());
        for (std::size_t i = order.size(); i > 0; --i)
        {
            if (GroupOf(order[i - 1]) == group)
            {
                position = i;
                break;
            }
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), tabId);
        tabOrder_ = std::move(order);
        tabGroups_.erase(tabId);
        PruneGroups();
        return true;
    }
    const std::wstring groupId = OBrowser::Text(&payload, "group");
    const auto found = groups_.find(groupId);
    // An unknown group refuses every action from here on.
    if (found == groups_.end())
    {
        return false;
    }
    const auto inGroup = [&](std::int32_t id) { return GroupOf(id) == groupId; };
    if (action == L"update")
    {
        // Edited as a copy and written back at the end, so a bad colour or flag does not leave the
        // title half changed.
        TabGroup value = found->second;
        if (Has(payload, "title"))
        {
            value.title = OBrowser::Text(&payload, "title");
        }
        if (Has(payload, "color"))
        {
            value.color = OBrowser::Text(&payload, "color");
        }
        if (!ValidTitle(value.title) || !ValidGroupColor(value.color))
        {
            return false;
        }
        if (const Json::JsonValue* collapsed = Json::JsonFind(&payload, "collapsed"))
        {
            const bool* flag = Json::JsonBoolean(collapsed);
            if (flag == nullptr)
            {
                return false;
            }
            value.collapsed = *flag;
        }
        // Applies just when the shown tab is in this group; collapsing any other group leaves the
        // selection alone.
        if (value.collapsed && inGroup(currentTabId_))
        {
            // A collapsed group hides its tabs: another tab is shown, a new one when
            // there is no other.
            const auto other = std::find_if(tabOrder_.begin(), tabOrder_.end(), [&](std::int32_t id)
                                            { return !closingTabs_.contains(id) && !inGroup(id); });
            if (other != tabOrder_.end())
            {
                SelectTab(*other);
            }
            else
            {
                // If no tab can be opened, the update is refused before the copy is written back,
                // and the group stays as it was.
                if (!CreateTab(L"about:blank", 0, false, false))
                {
                    return false;
                }
                deferred = true;
            }
        }
        // The selection may have cleared the flag; the request's value holds.
        if (auto kept = groups_.find(groupId); kept != groups_.end())
        {
            kept->second = value;
        }
        return true;
    }
    if (action == L"ungroup")
    {
        // The tabs keep their places in the strip; just the memberships and the group go.
        std::erase_if(tabGroups_, [&](const auto& membership) { return membership.second == groupId; });
        groups_.erase(groupId);
        return true;
    }
    if (action == L"close")
    {
        // A copy, because closing tabs may change tabOrder_ while the loop runs.
        const std::vector<std::int32_t> order = tabOrder_;
        for (const std::int32_t id : order)
        {
            if (inGroup(id))
            {
                tabGroups_.erase(id);
                CloseTab(id);
            }
        }
        PruneGroups();
        return true;
    }
    if (action == L"newTab")
    {
        // Finds the group's last open tab, which is passed on to CreateTab. Zero means each member
        // is already closing, and the request is refused.
        std::int32_t last = 0;
        for (const std::int32_t id : tabOrder_)
        {
            if (inGroup(id) && !closingTabs_.contains(id))
            {
                last = id;
            }
        }
        if (last == 0)
        {
            return false;
        }
        // Set before the tab is created, so that PruneGroups keeps the group even if its other
        // tabs close meanwhile. A failed creation clears it again, or the empty group would be
        // kept.
        pendingGroup_ = groupId;
        if (!CreateTab(L"about:blank", last, false, false))
        {
            pendingGroup_.clear();
            return false;
        }
        // Looked up again, since creating the tab may have changed the map and the earlier
        // iterator could be stale.
        if (auto kept = groups_.find(groupId); kept != groups_.end())
        {
            kept->second.collapsed = false;
        }
        deferred = true;
        return true;
    }
    if (action == L"move")
    {
        const auto before = Before(payload);
        if (!before)
        {
            return false;
        }
        // The group moves as one block: its tabs are lifted out in their order and put back
        // together at one place in the rest.
        std::vector<std::int32_t> members;
        std::vector<std::int32_t> rest;
        for (const std::int32_t id : tabOrder_)
        {
            (inGroup(id) ? members : rest).push_back(id);
        }
        std::size_t position = rest.size();
        if (*before != 0)
        {
            if (std::find(tabOrder_.begin(), tabOrder_.end(), *before) == tabOrder_.end())
            {
                return false;
            }
            // A group cannot stand before one of its own tabs; the request counts as done and the
            // order stays.
            if (inGroup(*before))
            {
                return true;
            }
            // The target may be in the middle of another group, and the block then goes in front
            // of all of it. With a rest of 1, 2, 3 where 2 and 3 are grouped, moving before 3
            // gives position 2, which becomes 1.
            position = GroupSafePosition(
                rest, static_cast<std::size_t>(std::find(rest.begin(), rest.end(), *before) - rest.begin()));
        }
        rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(position), members.begin(), members.end());
        tabOrder_ = std::move(rest);
        return true;
    }
    (void)commandId;
    // An action that is none of the above is refused, even for a group that exists.
    return false;
}

// Replaces groups and memberships with saved ones. The tabs must already be in tabOrder_, because
// members holds one group id per tab in that order, empty for a tab in no group. Both maps are
// built aside and swapped in at the end, so a bad entry leaves the present groups alone.
bool OrvexBrowserHostClient::RestoreGroups(const Json::JsonValue& payload)
{
    const auto* groups = Json::JsonArrayValue(Json::JsonFind(&payload, "groups"));
    const auto* members = Json::JsonArrayValue(Json::JsonFind(&payload, "members"));
    if (groups == nullptr || groups->size() > kMaxRestoredGroups || members == nullptr ||
        members->size() != tabOrder_.size())
    {
        return false;
    }
    std::map<std::wstring, TabGroup> restored;
    for (const Json::JsonValue& entry : *groups)
    {
        const std::wstring id = OBrowser::Text(&entry, "id");
        const std::wstring title = OBrowser::Text(&entry, "title");
        const std::wstring color = OBrowser::Text(&entry, "color");
        const bool* collapsed = Json::JsonBoolean(Json::JsonFind(&entry, "collapsed"));
        if (id.empty() || id.size() > kMaxGroupIdCharacters || !ValidTitle(title) || !ValidGroupColor(color) ||
            collapsed == nullptr || restored.contains(id))
        {
            return false;
        }
        restored.emplace(id, TabGroup{title, color, *collapsed});
    }
    std::map<std::int32_t, std::wstring> memberships;
    // Groups whose run has ended. One that shows up again would be split, and the request is
    // refused: a, a, b is accepted, while a, b, a fails at the third tab, as does a, empty, a.
    std::set<std::wstring> left;
    std::wstring previous;
    for (std::size_t i = 0; i < tabOrder_.size(); ++i)
    {
        const std::string* text = Json::JsonString(&(*members)[i]);
        if (text == nullptr)
        {
            return false;
        }
        std::wstring id;
        // Text that cannot be converted is reported by an exception, turned here into an ordinary
        // refusal.
        try
        {
            id = OBrowser::Wide(*text);
        }
        catch (const std::invalid_argument&)
        {
            return false;
        }
        if (id != previous && !previous.empty())
        {
            left.insert(previous);
        }
        if (!id.empty())
        {
            if (!restored.contains(id) || left.contains(id))
            {
                return false;
            }
            memberships[tabOrder_[i]] = id;
        }
        previous = id;
    }
    groups_ = std::move(restored);
    tabGroups_ = std::move(memberships);
    // Drops restored groups that no tab named, and memberships of tabs that are closing by now.
    PruneGroups();
    return true;
}

} // namespace Orvex::BrowserHost
