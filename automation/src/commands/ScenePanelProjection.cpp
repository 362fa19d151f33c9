#include "automation/src/commands/ScenePanelProjection.h"

#include "automation/src/commands/CommandFields.h"

namespace Orvex::Native::Automation
{

bool IsUserScenePanelVisible(const OrvexRuntimeCoreSceneView& scene, bool useSecondaryVisibility,
                             bool includeTypeThree) noexcept
{
    if (scene.managedBySystem != 0 || (scene.sceneType == 3 && !includeTypeThree) || scene.userPanelVisible == 0)
    {
        return false;
    }
    return useSecondaryVisibility ? scene.normalPanelVisible != 0 : scene.isHidden == 0;
}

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
    if (source.sourceType != 14 || hiddenSceneIds.empty())
    {
        return true;
    }
    for (std::uint64_t index = 0; index < source.settingCount; ++index)
    {
        const OrvexRuntimeCoreSourceSettingView& setting = source.settings[index];
        if (setting.kind == 4 && ViewEquals(setting.key, L"sceneId") && hiddenSceneIds.contains(ViewText(setting.textValue)))
        {
            return false;
        }
    }
    return true;
}

bool SceneCardPreviewAllowed(const OrvexRuntimeCoreCollectionView& collection,
                             const OrvexRuntimeCoreSceneView& scene) noexcept
{
    return collection.panelPreviews0 != 0 && scene.allowCardPreview != 0;
}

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
    settings.size = sizeof(settings);
    OrvexRuntimeStatus status = orvex_runtime_replay_get_settings(runtime, &settings);
    const bool shown = status.code == 0 && settings.replay_suite_enabled != 0;
    orvex_runtime_status_dispose(&status);
    orvex_runtime_replay_settings_snapshot_dispose(&settings);
    return shown;
}

struct SceneRow
{
    const OrvexRuntimeCoreSceneView* scene;
    const OrvexRuntimeCoreSceneGroupView* group;
    std::int64_t key;
};

// Code unit order, a proper prefix first.
int CompareViews(const OrvexRuntimeTextView& left, const OrvexRuntimeTextView& right) noexcept
{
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

WebScenePanelProjection::WebScenePanelProjection(OrvexRuntimeHandle runtime,
                                                 const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                 const OrvexRuntimeCoreCollectionView& collection_, bool allScenes)
    : collection(&collection_), normalLevel(collection_.functionalityLevel == 0)
{
    const std::wstring collectionId = ViewText(collection_.id);
    for (std::uint64_t index = 0; index < snapshot.sceneTabSettingsCount; ++index)
    {
        if (ViewEquals(snapshot.sceneTabSettings[index].collectionId, collectionId))
        {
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
    std::stable_sort(sceneTabs.begin(), sceneTabs.end(),
                     [](const auto* left, const auto* right) { return left->displayOrder < right->displayOrder; });
    for (std::uint64_t index = 0; index < snapshot.layoutCount; ++index)
    {
        const OrvexRuntimeCoreLayoutView& layout = snapshot.layouts[index];
        if (layout.active != 0 && ViewEquals(layout.collectionId, collectionId))
        {
            layoutId = ViewText(layout.id);
            break;
        }
    }
    const bool replayShown = !normalLevel && ReplaySuiteShown(runtime);
    const bool tabOrder = !allScenes && !normalLevel && !IsAllSceneTabId(activeSceneTabId, collectionId);

    std::map<std::wstring, std::int64_t> membership;
    for (std::uint64_t index = 0; index < snapshot.sceneTabMembershipCount; ++index)
    {
        const OrvexRuntimeCoreSceneTabMembershipView& member = snapshot.sceneTabMemberships[index];
        if (tabOrder ? ViewEquals(member.tabId, activeSceneTabId) : member.isOriginal != 0)
        {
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
                             if (leftLast != rightLast)
                             {
                                 return rightLast;
                             }
                         }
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
}

} // namespace Orvex::Native::Automation
