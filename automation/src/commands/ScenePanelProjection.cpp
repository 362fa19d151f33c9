/*
 * Decides which scenes and sources the user panels list and in what order, working on borrowed
 * views of a domain snapshot. The small predicates at the top hold the visibility and preview
 * rules. The projection constructor settles the active tab, the layout and the scene rows first,
 * then, when asked, passes its finished scene list and layout id to ProjectLayoutSceneSources.
 * That function joins scene items with sources and layout states, so a change to a predicate
 * reaches both the scene list and the source lists. Both steps treat functionality level 0 as the
 * normal panel and apply extra rules to it.
 */
#include "automation/src/commands/ScenePanelProjection.h"

#include "automation/src/commands/CommandFields.h"

namespace Orvex::Native::Automation
{

// The three exclusions come first, so neither visibility flag can bring such a scene back. After
// that just one flag counts: with isHidden 1 and normalPanelVisible 1 the scene shows when
// useSecondaryVisibility is true and stays out when it is false.
bool IsUserScenePanelVisible(const OrvexRuntimeCoreSceneView& scene, bool useSecondaryVisibility,
                             bool includeTypeThree) noexcept
{
    if (scene.managedBySystem != 0 || (scene.sceneType == 3 && !includeTypeThree) || scene.userPanelVisible == 0)
    {
        return false;
    }
    return useSecondaryVisibility ? scene.normalPanelVisible != 0 : scene.isHidden == 0;
}

// Feeds the hidden set in ProjectLayoutSceneSources. It speaks of references to a scene, not of
// the scene's own row: a system-managed "content_master" passes here, yet IsUserScenePanelVisible
// still rejects it as a row.
bool IsNormalSceneReferenceHidden(const OrvexRuntimeCoreSceneView& scene) noexcept
{
    return scene.managedBySystem != 0 && !ViewEquals(scene.name, L"content_master");
}

bool IsNormalSourcePanelVisible(const OrvexRuntimeCoreSourceView& source, const std::set<std::wstring>& hiddenSceneIds)
{
    if (source.sourceType == 21)
    {
        return false;
    }
    // With nothing hidden there is no setting worth searching for, so the settings are walked only
    // for type 14 and a non-empty set.
    if (source.sourceType != 14 || hiddenSceneIds.empty())
    {
        return true;
    }
    for (std::uint64_t index = 0; index < source.settingCount; ++index)
    {
        const OrvexRuntimeCoreSourceSettingView& setting = source.settings[index];
        // The kind is tested before textValue is read. With hidden ids {"a", "b"}, a type 14
        // source whose "sceneId" setting is "b" is left out, while one pointing to "c", or one
        // without that setting, stays.
        if (setting.kind == 4 && ViewEquals(setting.key, L"sceneId") && hiddenSceneIds.contains(ViewText(setting.textValue)))
        {
            return false;
        }
    }
    return true;
}

// Both switches must be on: the collection's turns previews off for the whole panel, the scene's
// only for itself.
bool SceneCardPreviewAllowed(const OrvexRuntimeCoreCollectionView& collection,
                             const OrvexRuntimeCoreSceneView& scene) noexcept
{
    return collection.panelPreviews0 != 0 && scene.allowCardPreview != 0;
}

// Same rule as for scene cards, but with its own pair of switches, so source previews can be off
// while scene previews are on.
bool SourceCardPreviewAllowed(const OrvexRuntimeCoreCollectionView& collection,
                              const OrvexRuntimeCoreSceneView& scene) noexcept
{
    return collection.panelPreviews1 != 0 && scene.allowSourceCardPreview != 0;
}

} // namespace Orvex::Native::Automation

#include "automation/src/commands/WorkspaceSnapshot.h"

#include "orvex/runtime/replay.h"

#include <algorithm>
#include <map>

namespace Orvex::Native::Automation
{

namespace
{

// At the Pro level the replay channels show while the replay suite is on.
bool ReplaySuiteShown(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeReplaySettingsSnapshot settings{};
    // The size is filled in before the call, as the runtime is handed the structure through a
    // plain pointer.
    settings.size = sizeof(settings);
    OrvexRuntimeStatus status = orvex_runtime_replay_get_settings(runtime, &settings);
    // A failed call counts as not shown, and the settings are then not read. The answer is taken
    // before the two dispose calls, which run on success and failure alike.
    const bool shown = status.code == 0 && settings.replay_suite_enabled != 0;
    orvex_runtime_status_dispose(&status);
    orvex_runtime_replay_settings_snapshot_dispose(&settings);
    return shown;
}

// One candidate line of the panel with what the sort needs. The group is null for a scene sorted
// on its own; the key is the scene's own display order unless a specific tab supplies one.
struct SceneRow
{
    const OrvexRuntimeCoreSceneView* scene;
    const OrvexRuntimeCoreSceneGroupView* group;
    std::int64_t key;
};

// Code unit order, a proper prefix first.
int CompareViews(const OrvexRuntimeTextView& left, const OrvexRuntimeTextView& right) noexcept
{
    // A view without data counts as empty whatever its length says, so the loop never reads
    // through a null pointer. For "ab" and "abc" the loop finds no difference and the lengths 2
    // and 3 give -1.
    const std::uint64_t leftLength = left.data == nullptr ? 0 : left.length;
    const std::uint64_t rightLength = right.data == nullptr ? 0 : right.length;
    for (std::uint64_t index = 0; index < leftLength && index < rightLength; ++index)
    {
        if (left.data[index] != right.data[index])
        {
            return left.data[index] < right.data[index] ? -1 : 1;
        }
    }
    return leftLength == rightLength ? 0 : (leftLength < rightLength ? -1 : 1);
}

} // namespace

// The order of the steps matters: the active tab decides which memberships count, these decide the
// rows, and the layout id and sorted scenes must be ready before the sources are projected.
WebScenePanelProjection::WebScenePanelProjection(OrvexRuntimeHandle runtime,
                                                 const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                 const OrvexRuntimeCoreCollectionView& collection_, bool allScenes,
                                                 bool withSources)
    : collection(&collection_), normalLevel(collection_.functionalityLevel == 0)
{
    const std::wstring collectionId = ViewText(collection_.id);
    for (std::uint64_t index = 0; index < snapshot.sceneTabSettingsCount; ++index)
    {
        if (ViewEquals(snapshot.sceneTabSettings[index].collectionId, collectionId))
        {
            // The loop does not stop at a match, so with several settings for one collection the
            // last one wins. Without a match the id stays empty.
            activeSceneTabId = ViewText(snapshot.sceneTabSettings[index].activeTabId);
        }
    }
    for (std::uint64_t index = 0; index < snapshot.sceneTabCount; ++index)
    {
        const OrvexRuntimeCoreSceneTabView& tab = snapshot.sceneTabs[index];
        if (tab.isVisible != 0 && ViewEquals(tab.collectionId, collectionId))
        {
            sceneTabs.push_back(&tab);
        }
    }
    // Stable, so tabs with equal displayOrder keep their snapshot order.
    std::stable_sort(sceneTabs.begin(), sceneTabs.end(),
                     [](const auto* left, const auto* right) { return left->displayOrder < right->displayOrder; });
    for (std::uint64_t index = 0; index < snapshot.layoutCount; ++index)
    {
        const OrvexRuntimeCoreLayoutView& layout = snapshot.layouts[index];
        if (layout.active != 0 && ViewEquals(layout.collectionId, collectionId))
        {
            // Here the first active layout wins; if none is active, layoutId stays empty.
            layoutId = ViewText(layout.id);
            break;
        }
    }
    const bool replayShown = !normalLevel && ReplaySuiteShown(runtime);
    // True only when a specific tab is open above the normal level. Otherwise the scenes follow
    // their own display order.
    const bool tabOrder = !allScenes && !normalLevel && !IsAllSceneTabId(activeSceneTabId, collectionId);

    std::map<std::wstring, std::int64_t> membership;
    for (std::uint64_t index = 0; index < snapshot.sceneTabMembershipCount; ++index)
    {
        const OrvexRuntimeCoreSceneTabMembershipView& member = snapshot.sceneTabMemberships[index];
        // For a specific tab its own memberships count; in the other cases the original ones do,
        // which decide whether a scene is listed but not where.
        if (tabOrder ? ViewEquals(member.tabId, activeSceneTabId) : member.isOriginal != 0)
        {
            // emplace keeps the first entry, so a scene with two matching memberships takes its
            // order from the earlier one.
            membership.emplace(ViewText(member.sceneId), member.displayOrder);
        }
    }
    std::map<std::wstring, const OrvexRuntimeCoreSceneGroupView*> groups;
    for (std::uint64_t index = 0; index < snapshot.sceneGroupCount; ++index)
    {
        if (ViewEquals(snapshot.sceneGroups[index].collectionId, collectionId))
        {
            groups.emplace(ViewText(snapshot.sceneGroups[index].id), &snapshot.sceneGroups[index]);
        }
    }

    std::vector<SceneRow> rows;
    for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = snapshot.scenes[index];
        if (!ViewEquals(scene.collectionId, collectionId) || !IsUserScenePanelVisible(scene, normalLevel, replayShown))
        {
            continue;
        }
        SceneRow row{&scene, nullptr, scene.displayOrder};
        if (!allScenes)
        {
            const auto member = membership.find(ViewText(scene.id));
            if (member == membership.end())
            {
                continue;
            }
            // Groups apply above the normal level only. A scene in a collapsed group is dropped,
            // and one whose parent id matches no group of this collection is listed as ungrouped.
            if (!normalLevel)
            {
                const auto group = groups.find(ViewText(scene.parentGroupId));
                if (group != groups.end())
                {
                    if (group->second->isExpanded == 0)
                    {
                        continue;
                    }
                    row.group = group->second;
                }
            }
            if (tabOrder)
            {
                row.key = member->second;
            }
        }
        rows.push_back(row);
    }
    const bool normal = normalLevel;
    std::stable_sort(rows.begin(), rows.end(),
                     [normal](const SceneRow& left, const SceneRow& right)
                     {
                         if (normal)
                         {
                             const bool leftLast = left.scene->hasFixedSource != 0 || left.scene->normalBackground != 0;
                             const bool rightLast =
                                 right.scene->hasFixedSource != 0 || right.scene->normalBackground != 0;
                             // At the normal level, scenes with a fixed source or normal
                             // background go after the rest, whatever their order. If only the
                             // right one is such a scene, rightLast is true and the left one comes
                             // first.
                             if (leftLast != rightLast)
                             {
                                 return rightLast;
                             }
                         }
                         // A grouped scene takes its group's place in the list. With a group at 2
                         // holding scenes with keys 5 and 1, and a lone scene at 3, the result is
                         // 1, 5, then the lone scene.
                         const std::int64_t leftKey = left.group != nullptr ? left.group->displayOrder : left.key;
                         const std::int64_t rightKey = right.group != nullptr ? right.group->displayOrder : right.key;
                         if (leftKey != rightKey)
                         {
                             return leftKey < rightKey;
                         }
                         if (left.group != nullptr && left.group == right.group && left.key != right.key)
                         {
                             return left.key < right.key;
                         }
                         // Rows of different groups with equal order are split by group name, then
                         // group id, which keeps the scenes of one group next to each other.
                         // Within one group both comparisons give 0, so equal keys keep snapshot
                         // order.
                         const int name = CompareViews(left.group != nullptr ? left.group->name : left.scene->name,
                                                       right.group != nullptr ? right.group->name : right.scene->name);
                         if (name != 0)
                         {
                             return name < 0;
                         }
                         return CompareViews(left.group != nullptr ? left.group->id : left.scene->id,
                                             right.group != nullptr ? right.group->id : right.scene->id) < 0;
                     });
    for (const SceneRow& row : rows)
    {
        scenes.push_back(row.scene);
    }
    if (withSources)
    {
        layoutSceneSources = ProjectLayoutSceneSources(snapshot, collection_, layoutId, scenes,
                                                       allScenes ? kLayoutSceneSourcesAllChildren : 0);
    }
}

// An item is listed when its scene was asked for, its source passed the filters and it has a state
// on this layout. The returned map is ordered by scene id, so callers that need panel order must
// walk their own scene list.
std::map<std::wstring, std::vector<LayoutSceneSource>>
ProjectLayoutSceneSources(const OrvexRuntimeCoreDomainSnapshot& snapshot, const OrvexRuntimeCoreCollectionView& collection,
                          std::wstring_view layoutId, const std::vector<const OrvexRuntimeCoreSceneView*>& scenes,
                          std::uint32_t options)
{
    const bool normalPanel = collection.functionalityLevel == 0;
    std::set<std::wstring> hidden;
    // Outside the normal panel the loop body never runs and the set stays empty.
    for (std::uint64_t index = 0; normalPanel && index < snapshot.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = snapshot.scenes[index];
        if (ViewEquals(scene.collectionId, ViewText(collection.id)) && IsNormalSceneReferenceHidden(scene))
        {
            hidden.insert(ViewText(scene.id));
        }
    }
    std::map<std::wstring, const OrvexRuntimeCoreSourceView*> sources;
    for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = snapshot.sources[index];
        const bool eligible =
            (options & kLayoutSceneSourcesAvailableOnly) == 0 || source.availableInActiveCollection != 0;
        if (eligible && (!normalPanel || IsNormalSourcePanelVisible(source, hidden)))
        {
            sources.emplace(ViewText(source.id), &source);
        }
    }
    std::map<std::wstring, const OrvexRuntimeCoreSceneItemLayoutStateView*> states;
    for (std::uint64_t index = 0; index < snapshot.sceneItemLayoutStateCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemLayoutStateView& state = snapshot.sceneItemLayoutStates[index];
        if (ViewEquals(state.layoutId, layoutId))
        {
            states.emplace(ViewText(state.sceneItemId), &state);
        }
    }
    std::map<std::wstring, std::vector<LayoutSceneSource>> result;
    for (const OrvexRuntimeCoreSceneView* scene : scenes)
    {
        // Each requested scene gets an entry up front, so a scene without sources yields an empty
        // list instead of a missing key. The same keys later serve as the filter for the items.
        result.emplace(ViewText(scene->id), std::vector<LayoutSceneSource>{});
    }
    std::map<std::wstring, std::vector<LayoutSceneSource>> topLevel;
    std::map<std::wstring, std::vector<LayoutSceneSource>> children;
    for (std::uint64_t index = 0; index < snapshot.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = snapshot.sceneItems[index];
        const std::wstring sceneId = ViewText(item.sceneId);
        const auto state = states.find(ViewText(item.id));
        const auto source = sources.find(ViewText(item.sourceId));
        if (!result.contains(sceneId) || state == states.end() || source == sources.end())
        {
            continue;
        }
        const LayoutSceneSource entry{&item, source->second, state->second};
        if (ViewEmpty(item.parentGroupId))
        {
            topLevel[sceneId].push_back(entry);
        }
        else
        {
            // Children are filed under the id of their parent item. They surface only through a
            // listed top-level item, so children of an item that was filtered out do not appear,
            // nor do those nested a level deeper.
            children[ViewText(item.parentGroupId)].push_back(entry);
        }
    }
    const auto byOrder = [](const LayoutSceneSource& left, const LayoutSceneSource& right)
    { return left.item->order < right.item->order; };
    for (auto& [sceneId, list] : result)
    {
        auto bucket = topLevel.find(sceneId);
        if (bucket == topLevel.end())
        {
            continue;
        }
        std::stable_sort(bucket->second.begin(), bucket->second.end(), byOrder);
        for (const LayoutSceneSource& entry : bucket->second)
        {
            list.push_back(entry);
            // With options 0 a collapsed item adds just itself; with 0x1 its children follow too.
            // 0x100 alone leaves this bit clear, so collapsed groups stay closed.
            if ((options & kLayoutSceneSourcesAllChildren) == 0 && entry.item->isGroupExpanded == 0)
            {
                continue;
            }
            auto group = children.find(ViewText(entry.item->id));
            if (group != children.end())
            {
                std::stable_sort(group->second.begin(), group->second.end(), byOrder);
                list.insert(list.end(), group->second.begin(), group->second.end());
            }
        }
    }
    return result;
}

} // namespace Orvex::Native::Automation
