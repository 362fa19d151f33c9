// The scene, panel and tab edit jobs: a text-set setting patch, deleting missing file
// references, removing scenes from a layout's overlay or underlay panel, toggling a
// panel scene's items, a scene item's source size, an action card's channel, and the
// scene tab bar. Every check runs before the first change; the loops over panel scenes
// and items stop at the first failed edit and count what they changed.

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/SceneChannelPanelSources.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceEditJobs.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <set>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

RuntimeResult ItemUnavailable()
{
    return Refusal(RuntimeCode::InvalidArgument, L"exclusion.overlay.itemUnavailable.WorkspaceJobs1");
}

// The returned pointer points into the snapshot's own list, so it is valid only while the caller
// keeps that snapshot. Null means no layout has the id.
const Core::LayoutRecord* FindLayout(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    const auto found = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                    [&](const Core::LayoutRecord& layout) { return layout.id == id; });
    return found == domain.layouts.end() ? nullptr : &*found;
}

bool IsActiveCollection(const Core::DomainSnapshot& domain, const std::wstring& id)
{
    return std::any_of(domain.collections.begin(), domain.collections.end(),
                       [&](const Core::CollectionRecord& collection)
                       { return collection.is_active && collection.id == id; });
}

// Panel rows are matched by collection and scene together, so a scene listed for another
// collection does not count.
bool InPanel(const std::vector<Core::SceneChannelPanelSceneRecord>& panel, const std::wstring& collectionId,
             const std::wstring& sceneId)
{
    return std::any_of(panel.begin(), panel.end(),
                       [&](const Core::SceneChannelPanelSceneRecord& row)
                       { return row.collection_id == collectionId && row.scene_id == sceneId; });
}

// Kinds 83 (remove panel scenes) and 84 (toggle a panel scene's items).
RuntimeResult EditPanelScenes(ApplicationSession& session, Core::CoreSession& core, const WorkspaceJobRequest& request,
                              WorkspaceJobOutcome& outcome)
{
    // The sub-kind picks the panel: 0 is the overlay, 1 the underlay, and anything higher is
    // refused before any state is read.
    if (request.subKind > 1)
    {
        return ItemUnavailable();
    }
    const bool underlay = request.subKind == 1;
    // This shared pointer must live to the end of the method: the layout, the panel rows and the
    // item pointers used below all point into this snapshot while the edits change the session's
    // state.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const Core::LayoutRecord* layout = domain ? FindLayout(*domain, request.text8) : nullptr;
    if (layout == nullptr)
    {
        return ItemUnavailable();
    }
    const std::vector<Core::SceneChannelPanelSceneRecord>& panel =
        underlay ? domain->underlay_panel_scenes : domain->overlay_panel_scenes;
    // The collection comes from the layout, not from the request, so the panel lookups below can't
    // mix a layout with another collection's scenes.
    const std::wstring collectionId = layout->collection_id;
    if (request.kind == 84)
    {
        // The scene must be in the chosen panel. The collection in text24 is an optional extra
        // check: when given, it must be the layout's own collection and the active one.
        if (!InPanel(panel, collectionId, request.text16) ||
            (!request.text24.empty() &&
             (collectionId != request.text24 || !IsActiveCollection(*domain, request.text24))))
        {
            return ItemUnavailable();
        }
        // The underlay toggle is a single core operation, so this path leaves the affected count
        // untouched; only the overlay path below edits item by item.
        if (underlay)
        {
            return session.CompleteCoreOperation(core.ToggleUnderlayPanelItemActive(request.text8, request.text16));
        }
        const std::vector<const Core::SceneItemRecord*> items = Core::SceneChannelPanelSources(*domain, request.text16);
        if (items.empty())
        {
            return ItemUnavailable();
        }
        // Any item shown: hide the shown ones; none shown: show them all.
        const bool anyShown =
            std::any_of(items.begin(), items.end(), [](const Core::SceneItemRecord* item) { return item->is_enabled; });
        // The target state is fixed before the loop, so edits made along the way can't flip it.
        // With items on, off, on, the second is skipped, the other two are hidden and the count
        // grows by 2; with three items all off, all three are shown and it grows by 3.
        for (const Core::SceneItemRecord* item : items)
        {
            if (anyShown && !item->is_enabled)
            {
                continue;
            }
            RuntimeResult result =
                session.SetCoreSceneItemEnabled(item->scene_id, request.text8, item->id, !anyShown, false);
            // Earlier items keep their new state when one fails, as nothing here rolls them back;
            // the count tells how many were changed.
            if (result.Failed())
            {
                return result;
            }
            ++outcome.affectedCount;
        }
        return RuntimeOk();
    }
    // Collects the ids already checked, to catch duplicates.
    std::set<std::wstring> seen;
    if (request.ids.empty())
    {
        return ItemUnavailable();
    }
    // The whole list is checked before the first removal. For ids A, B, A the second insert of A
    // reports that it was already there, and the request is refused with A and B still in the
    // panel.
    for (const std::wstring& id : request.ids)
    {
        if (!InPanel(panel, collectionId, id) || !seen.insert(id).second)
        {
            return ItemUnavailable();
        }
    }
    // Kept apart from the checking loop so that a bad id late in the list can't leave a half-done
    // removal. A failing removal still stops here, with the earlier ones done and counted.
    for (const std::wstring& id : request.ids)
    {
        RuntimeResult result = underlay ? session.RemoveCoreUnderlayPanelScene(request.text8, id)
                                        : session.RemoveCoreOverlayPanelScene(request.text8, id);
        if (result.Failed())
        {
            return result;
        }
        ++outcome.affectedCount;
    }
    return RuntimeOk();
}

RuntimeResult ToggleSourceSize(ApplicationSession& session, Core::CoreSession& core, const WorkspaceJobRequest& request)
{
    // Starts as a text value on purpose: if the read succeeds without writing a Boolean, the kind
    // test below refuses the toggle.
    Core::SettingValue locked = Core::SettingValue::Text(std::wstring());
    const Core::CoreResult read = core.GetSettingValue(L"workspace.preview.locked", locked);
    if (read.Failed())
    {
        return session.CompleteCoreEditOperation(read);
    }
    // Only a stored Boolean false lets the toggle through. A locked preview and a value of another
    // kind get the same refusal.
    if (locked.kind != Core::SettingValueKind::Boolean || locked.booleanValue)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"quickSource.size.unavailable.WorkspaceJobs1");
    }
    return session.CompleteCoreEditOperation(core.ToggleSceneItemSourceSize(request.text16));
}

RuntimeResult ToggleActionCardChannel(ApplicationSession& session, Core::CoreSession& core,
                                      const WorkspaceJobRequest& request)
{
    // This is a local copy of the domain state, and the layout pointer below points into it.
    const Core::DomainSnapshot domain = core.DomainState();
    const Core::LayoutRecord* layout = FindLayout(domain, request.text8);
    // The null test has to come first, since the collection check reads through the layout
    // pointer.
    if (layout == nullptr || !IsActiveCollection(domain, layout->collection_id))
    {
        return Refusal(RuntimeCode::NotFound, L"native.259c8ef115213e74.WorkspaceJobs.context13");
    }
    // The number is used as a Boolean at the end, where it is compared with 1. Refusing other
    // values here keeps a 2, for example, from being taken as false.
    if (request.number64 != 0 && request.number64 != 1)
    {
        return Refusal(RuntimeCode::InvalidArgument,
                       L"native.259c8ef115213e74.WorkspaceJobs.context13.WorkspaceJobs.ExecuteWorkspaceJob");
    }
    // Sub-kind 1 is the request for an underlay scene: it is accepted only with the number at 1
    // and no text24, and only this sub-kind gets the panel check.
    if (request.subKind == 1)
    {
        if (request.number64 != 1 || !request.text24.empty())
        {
            return Refusal(RuntimeCode::InvalidArgument,
                           L"native.259c8ef115213e74.WorkspaceJobs.context13.WorkspaceJobs.ExecuteWorkspaceJob2");
        }
        // A scene no longer in the panel counts as success, unlike the panel jobs above, which
        // refuse it.
        if (!InPanel(domain.underlay_panel_scenes, layout->collection_id, request.text16))
        {
            // The scene left the underlay panel: nothing to toggle.
            return RuntimeOk();
        }
    }
    return session.CompleteCoreOperation(core.ToggleActionCardChannel(request.text8, request.text16, request.text24,
                                                                      request.text40, request.number64 == 1));
}

// Repacks the generic request fields into one tab command and leaves it to the core to judge them:
// neither the sub-kind nor the ids are checked here.
RuntimeResult MutateSceneTabs(ApplicationSession& session, Core::CoreSession& core, const WorkspaceJobRequest& request)
{
    Core::SceneTabCommand command;
    command.kind = static_cast<Core::SceneTabCommandKind>(request.subKind);
    command.collectionId = request.text8;
    command.tabId = request.text16;
    command.targetTabId = request.text24;
    command.sceneId = request.text48;
    // text40 fills both this field and the name, and number64 both the color mode and the
    // placement. A request can therefore carry only one meaning of each pair, and which one counts
    // depends on the command kind.
    command.beforeSceneId = request.text40;
    command.name = request.text40;
    command.colorMode = static_cast<std::uint32_t>(request.number64);
    // The color travels as the first entry of the path list and is turned back into text; an empty
    // list gives an empty color.
    command.color = request.paths.empty() ? std::wstring() : Core::Paths::ToWideText(request.paths.front());
    command.isVisible = request.number72 != 0;
    command.placement = static_cast<std::uint32_t>(request.number64);
    return session.CompleteCorePresentationOperation(core.MutateSceneTabs(command));
}

} // namespace

RuntimeResult ExecuteSceneEditJob(ApplicationSession& session, const WorkspaceJobRequest& request,
                                  WorkspaceJobOutcome& outcome)
{
    // The session must have a core session before this is called, because it is dereferenced
    // before the kind is looked at, even for kinds that don't use it.
    Core::CoreSession& core = *session.CoreSession();
    switch (request.kind)
    {
    case 57:
        // The sub-kind is handed on as a Boolean below, so only 0 and 1 are accepted.
        if (request.subKind > 1)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.8a344fd34ee8aa7d.WorkspaceJobs.context1");
        }
        return session.PatchCoreSettingTextSet(request.text8, request.text40, request.subKind != 0);
    case 81:
    {
        std::uint64_t deleted = 0;
        RuntimeResult result =
            session.DeleteCoreMissingSourceFiles(request.missingFiles, deleted, request.subKind == 1, request.text8);
        // Copied before the result is returned, so a delete that fails partway still reports the
        // count the session wrote; it is 0 if none was written.
        outcome.affectedCount = deleted;
        return result;
    }
    case 83:
    case 84:
        return EditPanelScenes(session, core, request, outcome);
    case 86:
        return ToggleSourceSize(session, core, request);
    case 87:
        return ToggleActionCardChannel(session, core, request);
    case 89:
        return MutateSceneTabs(session, core, request);
    default:
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
    }
}

} // namespace Orvex::Native::Runtime::Jobs
