// The edits of a collection's tab bar: tabs created, changed, deleted and moved, the
// placement and the active tab, and scenes moved, copied, listed and ordered in tabs.
// Every command works on a reconciled copy and replaces the snapshot only when the
// copy, reconciled again, passes the tab checks.

#include "runtime/core/scenes/SceneTabs.h"

#include "runtime/core/scenes/SceneTabsDetail.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using SceneTabsDetail::FirstTab;
using SceneTabsDetail::Invalid;
using SceneTabsDetail::NormalizeColor;


// Strips spaces, tabs and line breaks from both ends and leaves inner ones alone, so "\t Main  cam
// " becomes "Main  cam".
std::wstring Trim(std::wstring_view text)
{
    constexpr std::wstring_view kSpace = L" \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    // A text of nothing but blanks has no first character to keep. Without this return, substr
    // would be called with npos as its start and throw.
    if (first == std::wstring_view::npos)
    {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kSpace);
    return std::wstring(text.substr(first, last - first + 1));
}

// Both ids must match, so a command cannot reach a tab of another collection by naming its id. The
// pointer refers into scene_tabs and is good only until a tab is added or removed.
SceneTabRecord* FindTab(DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view tabId)
{
    const auto found = std::find_if(snapshot.scene_tabs.begin(), snapshot.scene_tabs.end(),
                                    [&](const SceneTabRecord& tab) {
                                        return tab.id == tabId && tab.collection_id == collectionId;
                                    });
    return found == snapshot.scene_tabs.end() ? nullptr : &*found;
}

// The destination of a command: a tab of the collection that is not its All tab.
SceneTabRecord* FindDestination(DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view tabId)
{
    SceneTabRecord* tab = FindTab(snapshot, collectionId, tabId);
    return tab != nullptr && !IsAllSceneTabId(tab->id, collectionId) ? tab : nullptr;
}

// Looks the row up by tab and scene together, since a scene can have a row in several tabs. The
// pointer refers into the membership vector, so adding or erasing rows may invalidate it.
SceneTabMembershipRecord* FindMembership(DomainSnapshot& snapshot, std::wstring_view tabId, std::wstring_view sceneId)
{
    const auto found = std::find_if(snapshot.scene_tab_memberships.begin(), snapshot.scene_tab_memberships.end(),
                                    [&](const SceneTabMembershipRecord& membership) {
                                        return membership.tab_id == tabId && membership.scene_id == sceneId;
                                    });
    return found == snapshot.scene_tab_memberships.end() ? nullptr : &*found;
}

// Gives the order that puts a new row last in the tab: one above the highest in use, gaps
// included. Rows at 0, 1 and 4 give 5, and a tab without rows gives 0.
std::int64_t NextMembershipOrder(const DomainSnapshot& snapshot, std::wstring_view tabId)
{
    std::int64_t next = 0;
    for (const SceneTabMembershipRecord& membership : snapshot.scene_tab_memberships)
    {
        if (membership.tab_id == tabId)
        {
            next = std::max(next, membership.display_order + 1);
        }
    }
    return next;
}

// Moves (or with `copy` references) the scene from one tab to another; a move carries
// the original status along.
void Transfer(DomainSnapshot& snapshot, const std::wstring& sceneId, const std::wstring& fromTabId,
              const std::wstring& toTabId, bool copy)
{
    // With equal tabs the row found as the destination would be the source row itself, and a move
    // would then erase it, losing the scene from the tab.
    if (fromTabId == toTabId)
    {
        return;
    }
    const SceneTabMembershipRecord* from = FindMembership(snapshot, fromTabId, sceneId);
    // Read before the push_back below, which may reallocate the vector and leave `from` dangling.
    // A copy always yields false here, so the original status stays with the source row.
    const bool original = !copy && from != nullptr && from->is_original;
    if (SceneTabMembershipRecord* to = FindMembership(snapshot, toTabId, sceneId))
    {
        // A scene already in the destination keeps its row and position there and can only gain
        // the original status. Moving an original from tab A to tab B, where a reference sits at
        // order 3, leaves one original row in B, still at order 3.
        to->is_original = to->is_original || original;
    }
    else
    {
        snapshot.scene_tab_memberships.push_back(
            {toTabId, sceneId, NextMembershipOrder(snapshot, toTabId), original});
    }
    if (!copy)
    {
        std::erase_if(snapshot.scene_tab_memberships, [&](const SceneTabMembershipRecord& membership) {
            return membership.tab_id == fromTabId && membership.scene_id == sceneId;
        });
    }
}

// Numbers the rows 0, 1, 2 ... in the order given.
template <typename Row>
void NumberInOrder(const std::vector<Row*>& rows)
{
    // The rows are pointers into the snapshot, so this rewrites the stored orders in place. The
    // records themselves keep their places in the snapshot's vector.
    std::int64_t order = 0;
    for (Row* row : rows)
    {
        row->display_order = order++;
    }
}

// Sorts only the pointers, not the records. std::sort is not stable, so rows that share a
// display_order may come out in either sequence.
template <typename Row>
void SortByOrder(std::vector<Row*>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row* left, const Row* right) {
        return left->display_order < right->display_order;
    });
}

// Builds the tab aside and adds it only once its id and colour are accepted. The push_back may
// reallocate scene_tabs, so tab pointers taken before this call must not be used after it.
CoreResult CreateTab(DomainSnapshot& copy, const SceneTabCommand& command, DomainIdRandomSource& random)
{
    SceneTabRecord tab;
    tab.id = GenerateDomainId(L"stab", random);
    if (tab.id.empty())
    {
        return Invalid(L"sceneTabs.error.createFailed.SceneTabs.ApplySceneTabCommand");
    }
    tab.collection_id = command.collectionId;
    tab.name = Trim(command.name);
    tab.color_mode = static_cast<std::int32_t>(command.colorMode);
    tab.color = command.color;
    // The colour is checked only in colour mode 1, and NormalizeColor works on the tab's own
    // string. In other modes the command's colour is stored as given.
    if (command.colorMode == 1 && !NormalizeColor(tab.color))
    {
        return Invalid(L"sceneTabs.error.invalidColor");
    }
    tab.is_visible = command.isVisible;
    for (const SceneTabRecord& other : copy.scene_tabs)
    {
        if (other.collection_id == command.collectionId)
        {
            // Places the new tab behind every tab of the collection, the All tab included. With
            // orders 0, 1 and 2 present, the new one gets 3.
            tab.display_order = std::max(tab.display_order, other.display_order + 1);
        }
    }
    copy.scene_tabs.push_back(std::move(tab));
    return CoreOk();
}

// Overwrites name, colour mode, colour and visibility together, so a command must carry the values
// that are to stay as well as the new ones. The fields are written before the colour is checked,
// which is harmless because the caller drops its working copy on failure.
CoreResult UpdateTab(SceneTabRecord* tab, const SceneTabCommand& command)
{
    if (tab == nullptr)
    {
        return Invalid(L"sceneTabs.error.unavailable");
    }
    tab->name = Trim(command.name);
    tab->color_mode = static_cast<std::int32_t>(command.colorMode);
    tab->color = command.color;
    tab->is_visible = command.isVisible;
    if (command.colorMode == 1 && !NormalizeColor(tab->color))
    {
        return Invalid(L"sceneTabs.error.invalidColor.SceneTabs.ApplySceneTabCommand");
    }
    return CoreOk();
}

// Removes a tab in a fixed order: rehome its original scenes, drop its remaining rows, erase the
// tab, then repair visibility and the active tab. Scenes that are only referenced in the tab need
// no destination, since their original row lies elsewhere.
CoreResult DeleteTab(DomainSnapshot& copy, const SceneTabCommand& command, SceneTabSettingsRecord* settings)
{
    const SceneTabRecord* tab = FindTab(copy, command.collectionId, command.tabId);
    if (tab == nullptr)
    {
        return Invalid(L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand");
    }
    // Copied out because the erasures below shift or destroy the record that `tab` points to,
    // while the id is still compared afterwards.
    const std::wstring tabId = tab->id;
    const std::size_t ordinaryTabs = std::count_if(copy.scene_tabs.begin(), copy.scene_tabs.end(), [&](const SceneTabRecord& other) {
        return other.collection_id == command.collectionId && !IsAllSceneTabId(other.id, command.collectionId);
    });
    // The collection must keep at least one tab besides its All tab, which does not count here.
    if (ordinaryTabs <= 1)
    {
        return Invalid(L"sceneTabs.error.lastTab");
    }
    // The scene ids are gathered first because Transfer adds and erases membership rows, which
    // would invalidate a loop running over the same vector.
    std::vector<std::wstring> originals;
    for (const SceneTabMembershipRecord& membership : copy.scene_tab_memberships)
    {
        if (membership.tab_id == tabId && membership.is_original)
        {
            originals.push_back(membership.scene_id);
        }
    }
    SceneTabRecord* destination = FindDestination(copy, command.collectionId, command.targetTabId);
    // Holds the id rather than the pointer, since erasing the tab moves later records down. It may
    // be empty at this point; that is an error only when there are originals to rehome.
    const std::optional<std::wstring> destinationId =
        destination != nullptr ? std::optional<std::wstring>(destination->id) : std::nullopt;
    if (!originals.empty())
    {
        if (!destinationId || *destinationId == tabId)
        {
            return Invalid(L"sceneTabs.error.destinationRequired");
        }
        for (const std::wstring& sceneId : originals)
        {
            Transfer(copy, sceneId, tabId, *destinationId, false);
        }
    }
    // What is left for this tab now are references, because the loop above has moved each original
    // out.
    std::erase_if(copy.scene_tab_memberships,
                  [&](const SceneTabMembershipRecord& membership) { return membership.tab_id == tabId; });
    std::erase_if(copy.scene_tabs, [&](const SceneTabRecord& other) {
        return other.id == tabId && other.collection_id == command.collectionId;
    });

    std::optional<std::wstring> madeVisible;
    // Deleting the last visible tab would leave the bar with nothing to show, so one of the
    // remaining tabs is made visible. The destination is preferred, as it has just received the
    // scenes; otherwise the first remaining tab is taken.
    if (!FirstTab(copy.scene_tabs, command.collectionId, true))
    {
        const std::optional<std::wstring> shown =
            destinationId && *destinationId != tabId ? destinationId : FirstTab(copy.scene_tabs, command.collectionId, false);
        if (shown)
        {
            FindTab(copy, command.collectionId, *shown)->is_visible = true;
            madeVisible = shown;
        }
    }
    // Runs after the visibility repair so that the search can find a tab that was only now made
    // visible. Without this step the settings would keep the id of a deleted tab.
    if (settings != nullptr && settings->active_tab_id == tabId)
    {
        const std::optional<std::wstring> first = FirstTab(copy.scene_tabs, command.collectionId, true);
        const std::optional<std::wstring> active = first ? first : madeVisible;
        if (active)
        {
            settings->active_tab_id = *active;
        }
    }
    return CoreOk();
}

// Places the tab directly before the target tab, or last when no target is given. With tabs A, B,
// C, moving C before A builds C, A, B, numbered 0, 1, 2.
CoreResult MoveTab(DomainSnapshot& copy, const SceneTabCommand& command, const SceneTabRecord* tab)
{
    if (tab == nullptr ||
        (!command.targetTabId.empty() && FindDestination(copy, command.collectionId, command.targetTabId) == nullptr))
    {
        return Invalid(L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand2");
    }
    // A tab placed before itself stays where it is. The search below runs over the other tabs
    // only, so without this return it would miss the target and send the tab to the end.
    if (command.targetTabId == command.tabId)
    {
        return CoreOk();
    }
    std::vector<SceneTabRecord*> others;
    SceneTabRecord* moved = nullptr;
    for (SceneTabRecord& other : copy.scene_tabs)
    {
        // The All tab takes no part in the ordering, and its display_order is not changed here.
        if (other.collection_id != command.collectionId || IsAllSceneTabId(other.id, command.collectionId))
        {
            continue;
        }
        if (other.id == command.tabId)
        {
            moved = &other;
        }
        else
        {
            others.push_back(&other);
        }
    }
    SortByOrder(others);
    // An empty target id matches nothing, so `before` is the end and the insert appends. A target
    // that is named was already found to be a destination above.
    const auto before = std::find_if(others.begin(), others.end(),
                                     [&](const SceneTabRecord* other) { return other->id == command.targetTabId; });
    others.insert(before, moved);
    NumberInOrder(others);
    return CoreOk();
}

// Finds the row the scene leaves from, checks scene and destination, and lets Transfer do the
// work. The command kind alone decides between move and copy.
CoreResult TransferScene(DomainSnapshot& copy, const SceneTabCommand& command, const SceneTabRecord* tab)
{
    const bool fromAll = tab != nullptr && IsAllSceneTabId(tab->id, command.collectionId);
    const SceneTabMembershipRecord* source = nullptr;
    if (tab != nullptr)
    {
        // A scene taken from the All tab is treated as coming from the tab that holds its original
        // row. A move from All therefore takes it out of that home tab, and does nothing if that
        // is already the destination.
        if (fromAll)
        {
            const auto original =
                std::find_if(copy.scene_tab_memberships.begin(), copy.scene_tab_memberships.end(),
                             [&](const SceneTabMembershipRecord& membership) {
                                 return membership.scene_id == command.sceneId && membership.is_original;
                             });
            source = original == copy.scene_tab_memberships.end() ? nullptr : &*original;
        }
        else
        {
            source = FindMembership(copy, tab->id, command.sceneId);
        }
    }
    const bool sceneFound = std::any_of(copy.scenes.begin(), copy.scenes.end(), [&](const SceneRecord& scene) {
        return scene.id == command.sceneId && scene.collection_id == command.collectionId;
    });
    if (tab == nullptr || !sceneFound || source == nullptr ||
        FindDestination(copy, command.collectionId, command.targetTabId) == nullptr)
    {
        return Invalid(L"sceneTabs.error.invalidMembership.SceneTabs.ApplySceneTabCommand");
    }
    // A copy, not a reference: Transfer takes the id by reference while it adds and erases rows in
    // the vector that `source` points into.
    const std::wstring fromTabId = source->tab_id;
    Transfer(copy, command.sceneId, fromTabId, command.targetTabId,
             command.kind == SceneTabCommandKind::CopyScene);
    return CoreOk();
}

// Changes the flag on the scene itself, not on a membership, so it holds for the scene in
// whichever tabs it appears. A scene marked is_hidden is refused as unavailable.
CoreResult SetSceneVisibility(DomainSnapshot& copy, const SceneTabCommand& command)
{
    const auto scene = std::find_if(copy.scenes.begin(), copy.scenes.end(), [&](const SceneRecord& record) {
        return record.id == command.sceneId && record.collection_id == command.collectionId && !record.is_hidden;
    });
    if (scene == copy.scenes.end())
    {
        return Invalid(L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand4");
    }
    scene->user_panel_visible = command.isVisible;
    return CoreOk();
}

// Reorders one scene among the rows of a single tab; its rows in other tabs keep their positions.
// With a, b, c at 2, 5, 9, moving c before b gives a 0, c 1, b 2.
CoreResult MoveSceneInTab(DomainSnapshot& copy, const SceneTabCommand& command, const SceneTabRecord* tab)
{
    if (tab == nullptr)
    {
        return Invalid(L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand5");
    }
    SceneTabMembershipRecord* moved = FindMembership(copy, tab->id, command.sceneId);
    if (moved == nullptr)
    {
        return Invalid(L"sceneTabs.error.invalidMembership.SceneTabs.ApplySceneTabCommand2");
    }
    // The moved row is left out of `others`, so a scene named as its own successor would not be
    // found and the command would be refused instead of changing nothing.
    if (command.beforeSceneId == command.sceneId)
    {
        return CoreOk();
    }
    std::vector<SceneTabMembershipRecord*> others;
    for (SceneTabMembershipRecord& membership : copy.scene_tab_memberships)
    {
        if (membership.tab_id == tab->id && &membership != moved)
        {
            others.push_back(&membership);
        }
    }
    SortByOrder(others);
    const auto before = std::find_if(others.begin(), others.end(), [&](const SceneTabMembershipRecord* membership) {
        return membership->scene_id == command.beforeSceneId;
    });
    // An empty beforeSceneId means the end of the tab. An id that is given but not in this tab is
    // an error, so it cannot silently turn into a move to the end.
    if (!command.beforeSceneId.empty() && before == others.end())
    {
        return Invalid(L"sceneTabs.error.invalidMembership.SceneTabs.ApplySceneTabCommand3");
    }
    others.insert(before, moved);
    NumberInOrder(others);
    return CoreOk();
}

} // namespace

// Supplies the secure random source for the overload below, where only CreateTab draws on it for
// the new tab's id.
CoreResult ApplySceneTabCommand(DomainSnapshot& snapshot, const SceneTabCommand& command)
{
    return ApplySceneTabCommand(snapshot, command, SecureDomainIdRandomSource());
}

CoreResult ApplySceneTabCommand(DomainSnapshot& snapshot, const SceneTabCommand& command,
                                DomainIdRandomSource& random)
{
    // All edits go to this copy, so each early return leaves the caller's snapshot untouched, even
    // where a helper has already changed some fields. If the reconciled data fails the checks
    // before the edit, no command is run.
    DomainSnapshot copy = snapshot;
    ReconcileSceneTabs(copy);
    if (CoreResult result = ValidateSceneTabs(copy); result.Failed())
    {
        return result;
    }
    const auto collection = std::find_if(copy.collections.begin(), copy.collections.end(),
                                         [&](const CollectionRecord& record) { return record.id == command.collectionId; });
    // Tab commands are accepted only for a collection that still exists, is active and has the pro
    // functionality level.
    if (collection == copy.collections.end() || !collection->is_active ||
        collection->functionality_level != kProFunctionalityLevel)
    {
        return Invalid(L"sceneTabs.error.collectionChanged");
    }
    const auto settingsRow = std::find_if(copy.scene_tab_settings.begin(), copy.scene_tab_settings.end(),
                                          [&](const SceneTabSettingsRecord& row) {
                                              return row.collection_id == command.collectionId;
                                          });
    SceneTabSettingsRecord* settings = settingsRow == copy.scene_tab_settings.end() ? nullptr : &*settingsRow;
    // Null is not an error yet, because creating a tab, setting the placement and setting scene
    // visibility do not use it. The pointer goes stale once a command adds or removes tabs, so
    // DeleteTab looks its tab up again.
    SceneTabRecord* tab = FindTab(copy, command.collectionId, command.tabId);
    const std::uint32_t kind = static_cast<std::uint32_t>(command.kind);
    // The permitted kinds are compared by numeric value, so reordering SceneTabCommandKind would
    // change which commands may name the All tab.
    if (tab != nullptr && IsAllSceneTabId(tab->id, command.collectionId) && kind != 5 && kind != 6 && kind != 7)
    {
        return Invalid(L"sceneTabs.error.invalidRequest");
    }
    CoreResult result;
    switch (command.kind)
    {
    case SceneTabCommandKind::CreateTab:
        result = CreateTab(copy, command, random);
        break;
    case SceneTabCommandKind::UpdateTab:
        result = UpdateTab(tab, command);
        break;
    case SceneTabCommandKind::DeleteTab:
        result = DeleteTab(copy, command, settings);
        break;
    case SceneTabCommandKind::MoveTab:
        result = MoveTab(copy, command, tab);
        break;
    case SceneTabCommandKind::SetPlacement:
        if (settings != nullptr)
        {
            settings->placement = static_cast<std::int32_t>(command.placement);
        }
        break;
    case SceneTabCommandKind::ActivateTab:
        // Only a visible tab of this collection can become active.
        if (tab == nullptr || !tab->is_visible)
        {
            return Invalid(L"sceneTabs.error.unavailable.SceneTabs.ApplySceneTabCommand3");
        }
        if (settings != nullptr)
        {
            settings->active_tab_id = tab->id;
        }
        break;
    case SceneTabCommandKind::MoveScene:
    case SceneTabCommandKind::CopyScene:
        result = TransferScene(copy, command, tab);
        break;
    case SceneTabCommandKind::SetSceneVisibility:
        result = SetSceneVisibility(copy, command);
        break;
    case SceneTabCommandKind::MoveSceneInTab:
        result = MoveSceneInTab(copy, command, tab);
        break;
    default:
        return Invalid(L"sceneTabs.error.invalidRequest.SceneTabs.ApplySceneTabCommand");
    }
    if (result.Failed())
    {
        return result;
    }
    // Reconciled again because the edit may have left the tab data in need of it. A failed check
    // here discards the edit along with the copy.
    ReconcileSceneTabs(copy);
    if (result = ValidateSceneTabs(copy); result.Failed())
    {
        return result;
    }
    // The single write to the caller's data. Commands that change nothing also get here, so the
    // snapshot still receives the reconciled state.
    snapshot = std::move(copy);
    return CoreOk();
}

} // namespace Orvex::Native::Core
