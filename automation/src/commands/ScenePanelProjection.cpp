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
