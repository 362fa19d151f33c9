// The core session's scene item flags and render options, the mixer visibility of
// sources and the synchronized visibility of a set of sources: each one edit of the
// workspace committed as one undo step.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

constexpr NotOpenRefusal kVisibility{EditSubject::SceneItemVisibility, EditVerb::BeChanged};
constexpr NotOpenRefusal kLock{EditSubject::SceneItemLock, EditVerb::BeChanged};
constexpr NotOpenRefusal kPropertiesSolo = NotOpenRefusal::Key(L"native.source.propertiesSolo.databaseUnavailable");
constexpr const wchar_t* kCollectionUnavailable = L"The collection is unavailable.";
constexpr NotOpenRefusal kMixerVisibility{EditSubject::SceneItemMixerVisibility, EditVerb::BeChanged};
constexpr NotOpenRefusal kListColor{EditSubject::SceneItemListColor, EditVerb::BeChanged};
constexpr NotOpenRefusal kScaleFiltering{EditSubject::SceneItemScaleFiltering, EditVerb::BeChanged};
constexpr NotOpenRefusal kBlendingMode{EditSubject::SceneItemBlendingMode, EditVerb::BeChanged};
constexpr NotOpenRefusal kBlendingMethod{EditSubject::SceneItemBlendingMethod, EditVerb::BeChanged};
constexpr NotOpenRefusal kDeinterlacingMode{EditSubject::SceneItemDeinterlacingMode, EditVerb::BeChanged};
constexpr NotOpenRefusal kFieldOrder{EditSubject::SceneItemDeinterlacingFieldOrder, EditVerb::BeChanged};
constexpr NotOpenRefusal kSourceMixerVisibility{EditSubject::SourceMixerVisibility, EditVerb::BeChanged};
constexpr NotOpenRefusal kSourceVisibility{EditSubject::SourceVisibility, EditVerb::BeSynchronized};

// The active collection guard of the enabled and locked edits.
auto ActiveCollectionGuard(bool activeCollectionOnly, std::wstring_view scene, const wchar_t* key)
{
    return [activeCollectionOnly, scene, key](const DomainSnapshot& previous) {
        if (!activeCollectionOnly || SceneItemTargetInActiveCollection(previous, scene))
        {
            return CoreOk();
        }
        return Localization::Failure(CoreErrorCode::NotFound, key);
    };
}

template <typename Value>
std::uint32_t Raw(Value value)
{
    return static_cast<std::uint32_t>(value);
}

} // namespace

bool SceneItemTargetInActiveCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId)
{
    const std::wstring collectionId = ActiveCollectionId(snapshot);
    if (collectionId.empty() || sceneId.empty())
    {
        return false;
    }
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(), [&](const SceneRecord& scene) {
        return scene.id == sceneId && scene.collection_id == collectionId;
    });
}

// ---- Item flags --------------------------------------------------------------------------------

CoreResult CoreSession::SetSceneItemEnabled(std::wstring_view scene, std::wstring_view layoutId,
                                            std::wstring_view itemId, bool enabled, bool activeCollectionOnly)
{
    return RunCheckedDomainEdit(
        kVisibility,
        ActiveCollectionGuard(activeCollectionOnly, scene,
                              L"automation.sceneItem.unavailable.CoreSession.SetSceneItemEnabled"),
        [&](WorkspaceSession& workspace) { return workspace.SetSceneItemEnabled(scene, layoutId, itemId, enabled); });
}

CoreResult CoreSession::ToggleSceneItemEnabled(std::wstring_view scene, std::wstring_view layoutId,
                                               std::wstring_view itemId, bool activeCollectionOnly)
{
    return RunCheckedDomainEdit(
        kVisibility,
        ActiveCollectionGuard(activeCollectionOnly, scene,
                              L"automation.sceneItem.unavailable.CoreSession.ToggleSceneItemEnabled"),
        [&](WorkspaceSession& workspace) { return workspace.ToggleSceneItemEnabled(scene, layoutId, itemId); });
}

CoreResult CoreSession::SetSceneItemLocked(std::wstring_view scene, std::wstring_view layoutId,
                                           std::wstring_view itemId, bool locked, bool activeCollectionOnly)
{
    return RunCheckedDomainEdit(
        kLock,
        ActiveCollectionGuard(activeCollectionOnly, scene,
                              L"automation.sceneItem.unavailable.CoreSession.SetSceneItemLocked"),
        [&](WorkspaceSession& workspace) { return workspace.SetSceneItemLocked(scene, layoutId, itemId, locked); });
}

CoreResult CoreSession::SetSceneItemSourcePropertiesSolo(std::wstring_view itemId, bool solo)
{
    return RunDomainEdit(kPropertiesSolo, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemSourcePropertiesSolo(itemId, solo);
    });
}

CoreResult CoreSession::SetSceneItemVisualFilterSolo(std::wstring_view itemId, bool solo)
{
    return RunDomainEdit(kCollectionUnavailable, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemVisualFilterSolo(itemId, solo);
    });
}

CoreResult CoreSession::SetSceneItemSoloFilterEdges(std::wstring_view itemId, bool originalEdges)
{
    return RunDomainEdit(kCollectionUnavailable, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemSoloFilterEdges(itemId, originalEdges);
    });
}

CoreResult CoreSession::SetSceneItemHideInMixer(std::wstring_view scene, std::wstring_view itemId, bool hide)
{
    return RunDomainEdit(kMixerVisibility, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemHideInMixer(scene, itemId, hide);
    });
}

// ---- Render options ----------------------------------------------------------------------------

CoreResult CoreSession::SetSceneItemListColor(std::wstring_view scene, std::wstring_view itemId,
                                              std::wstring_view color)
{
    return RunDomainEdit(kListColor, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemListColor(scene, itemId, color);
    });
}

CoreResult CoreSession::SetSceneItemScaleFiltering(std::wstring_view scene, std::wstring_view itemId,
                                                   SceneItemScaleFiltering value)
{
    return RunDomainEdit(kScaleFiltering, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemScaleFiltering(scene, itemId, Raw(value));
    });
}

CoreResult CoreSession::SetSceneItemBlendingMode(std::wstring_view scene, std::wstring_view itemId,
                                                 SceneItemBlendingMode value)
{
    return RunDomainEdit(kBlendingMode, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemBlendingMode(scene, itemId, Raw(value));
    });
}

CoreResult CoreSession::SetSceneItemBlendingMethod(std::wstring_view scene, std::wstring_view itemId,
                                                   SceneItemBlendingMethod value)
{
    return RunDomainEdit(kBlendingMethod, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemBlendingMethod(scene, itemId, Raw(value));
    });
}

CoreResult CoreSession::SetSceneItemDeinterlacingMode(std::wstring_view scene, std::wstring_view itemId,
                                                      SceneItemDeinterlacingMode value)
{
    return RunDomainEdit(kDeinterlacingMode, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemDeinterlacingMode(scene, itemId, Raw(value));
    });
}

CoreResult CoreSession::SetSceneItemDeinterlacingFieldOrder(std::wstring_view scene, std::wstring_view itemId,
                                                            SceneItemDeinterlacingFieldOrder value)
{
    return RunDomainEdit(kFieldOrder, [&](WorkspaceSession& workspace) {
        return workspace.SetSceneItemDeinterlacingFieldOrder(scene, itemId, Raw(value));
    });
}

// ---- Mixer and synchronized visibility -----------------------------------------------------

CoreResult CoreSession::ControlMixerVisibility(std::wstring_view collectionId, std::wstring_view sourceId, bool hidden)
{
    return RunCheckedDomainEdit(
        kSourceMixerVisibility,
        [&](const DomainSnapshot& previous) {
            if (collectionId.empty() || collectionId != ActiveCollectionId(previous))
            {
                return Localization::Failure(CoreErrorCode::NotFound,
                                             L"audio.collection.changed.CoreSession.ControlMixerVisibility");
            }
            if (sourceId.empty() && hidden)
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument,
                                             L"automation.workspace.job.invalid.CoreSession.ControlMixerVisibility");
            }
            return CoreOk();
        },
        [&](WorkspaceSession& workspace) {
            return sourceId.empty() ? workspace.UnhideAllMixerSources()
                                    : workspace.SetSourceHiddenInMixer(sourceId, hidden);
        });
}

CoreResult CoreSession::SetSourceVisibilityAcrossActiveCollectionLayouts(const std::vector<std::wstring>& sourceIds,
                                                                         std::wstring_view visibleSourceId,
                                                                         const std::vector<SettingSnapshot>& settings)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourceVisibility.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    bool changed = false;
    CoreResult result =
        workspace_.SetSourceVisibilityAcrossActiveCollectionLayouts(sourceIds, visibleSourceId, changed);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    if (changed)
    {
        return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, settings);
    }
    if (!settings.empty())
    {
        return settings_.ApplyAndCommit(persistence_, settings, {});
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
