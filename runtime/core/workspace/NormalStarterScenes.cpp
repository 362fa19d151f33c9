/*
 * Fills a new landscape collection with ready scenes by walking one constant table of placements.
 * The preview scene serves as the first scene and the others are created; each table row then
 * becomes one source with its item in the scene it names. Content rows refer to
 * run.contentSceneId, so the step that fills it must have run before. The first failure is
 * returned at once, and nothing here undoes what was already made.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The seven ready scenes a new landscape collection of the reduced level starts with:
// camera grids for remote guests, two of them sharing the picture with the content
// master. Positions and widths are fractions of the layout's width.
namespace Orvex::Native::Core
{
namespace
{

// Must stay above every sceneIndex in the table, because the index goes into the id array
// unchecked.
constexpr std::size_t kStarterSceneCount = 7;

struct StarterPlacement
{
    std::size_t sceneIndex;
    // A reference to the content master in place of a camera grid.
    bool content;
    // This and the other grid fields are ignored when `content` is set; only `x` serves both
    // kinds.
    std::int64_t participants;
    bool fixedSlots;
    const wchar_t* fitMode;
    double gap;
    double containerMargin;
    double x;
    // Of a camera grid; a content reference fills the rest of the width.
    double width;
};

// On a layout 1920 wide, scene index 5 gets a grid 1440 wide at 480 and another 480 wide at 0,
// while index 3 has a grid up to 960 and the content from there on.
constexpr StarterPlacement kStarterPlacements[] = {
    {0, false, 1, true, L"Fit", 0, 0, 0.0, 1.0},     {1, false, 2, false, L"Fill", 10, 0, 0.0, 1.0},
    {2, false, 2, false, L"Fit", 10, 10, 0.0, 1.0},  {3, false, 1, false, L"Fill", 0, 0, 0.0, 0.5},
    {3, true, 0, false, L"", 0, 0, 0.5, 0.0},        {4, false, 2, false, L"Fill", 0, 0, 0.0, 1.0},
    {5, false, 1, false, L"Fill", 0, 0, 0.25, 0.75}, {5, false, 1, true, L"Fit", 0, 0, 0.0, 0.25},
    {6, false, 2, false, L"Fit", 0, 0, 0.0, 0.25},   {6, true, 0, false, L"", 0, 0, 0.25, 0.0},
};

std::vector<SourceSettingRecord> CameraGridSettings(const StarterPlacement& placement, double width,
                                                    std::uint32_t layoutHeight)
{
    // `width` arrives multiplied out, and the cast drops its fraction: a quarter of 1366 is 341.5
    // and is stored as 341, while the item's transform keeps 341.5.
    return {
        {L"participantCount", SettingValue::Int64(placement.participants)},
        {L"fixedSlots", SettingValue::Boolean(placement.fixedSlots)},
        {L"infoTemplate.id", SettingValue::Text(L"orvex-built-in-guest-Cobalt-Stack")},
        {L"infoTemplate.binding.name", SettingValue::Text(L"Name")},
        {L"infoTemplate.binding.headline", SettingValue::Text(L"Title")},
        {L"slotFitMode", SettingValue::Text(placement.fitMode)},
        {L"gap", SettingValue::Double(placement.gap)},
        {L"containerMargin", SettingValue::Double(placement.containerMargin)},
        {L"width", SettingValue::Int64(static_cast<std::int64_t>(width))},
        {L"height", SettingValue::Int64(layoutHeight)},
    };
}

} // namespace

// Call it without the mutex, since CreateScene takes it itself.
CoreResult WorkspaceSession::CreateNormalStarterScenes(const NormalWorkspaceRun& run)
{
    const std::wstring& collectionId = run.CollectionId();
    const SceneRecord* preview = FindSceneById(run.working, run.collection.preview_scene_id);
    // Any of these ends the step as a success without changes. A square layout passes. The values
    // come from the working copy, so what this run has written so far has no effect on them.
    if (run.collection.normal_user_scenes_stage1 || run.layoutWidth < run.layoutHeight || preview == nullptr ||
        preview->collection_id != collectionId)
    {
        return CoreOk();
    }
    std::array<std::wstring, kStarterSceneCount> sceneIds;
    sceneIds[0] = preview->id;
    // Index 0 is the preview scene, so the new names run from "Scene 2" to "Scene 7".
    for (std::size_t index = 1; index < kStarterSceneCount; ++index)
    {
        SceneRecord scene;
        if (CoreResult result = CreateScene(collectionId, L"Scene " + std::to_wstring(index + 1), scene);
            result.Failed())
        {
            return result;
        }
        sceneIds[index] = scene.id;
    }
    const double layoutWidth = run.layoutWidth;
    const double layoutHeight = run.layoutHeight;
    for (const StarterPlacement& placement : kStarterPlacements)
    {
        const double x = placement.x * layoutWidth;
        const std::wstring number = std::to_wstring(placement.sceneIndex + 1);
        std::wstring providerKey;
        std::wstring name;
        std::vector<SourceSettingRecord> settings;
        DomainTransform transform{x, 0.0, 0.0, layoutHeight, 0.0};
        if (placement.content)
        {
            providerKey = L"Scene";
            name = L"Content " + number;
            settings.push_back({L"sceneId", SettingValue::Text(run.contentSceneId)});
            // `x` is already multiplied out: 0.25 of 1920 is 480, which leaves 1440 for the
            // content.
            transform.scale_x = layoutWidth - x;
        }
        else
        {
            providerKey = L"DynamicCameraGrid";
            // The suffix keeps the two grids of scene index 5 apart: "Camera Grid 6 Right" and
            // "Camera Grid 6".
            name = L"Camera Grid " + number + (x > 0.0 ? L" Right" : L"");
            transform.scale_x = placement.width * layoutWidth;
            settings = CameraGridSettings(placement, transform.scale_x, run.layoutHeight);
        }
        // Held for one placement at a time, and only after the scene creation above is done.
        const StateLock lock(*this);
        SourceDefinitionRecord source;
        SceneItemRecord item;
        if (CoreResult result = CreateSourceInSceneLocked(sceneIds[placement.sceneIndex], run.layoutId, providerKey,
                                                          name, true, settings, transform, source, item, L"");
            result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
