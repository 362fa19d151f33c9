// Dynamic content groups and items: the edit frames around the workspace session's
// rules, the import of folders with the scene items they hold, the batch add with the
// activation of the dropped file, stepping through a source's items and moving several
// items at once.
#include "runtime/core/CoreSessionDomainRead.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Counts the top-level scene items one folder import may paste. Children inside a copied group are
// not counted, because they travel within their parent's copy.
constexpr std::size_t kImportedContentLimit = 10000;
// Bounds one multi-item move. Each moved item costs its own workspace call, so the list length is
// checked before any work starts.
constexpr std::size_t kReorderLimit = 4096;

// Whether the item's file is the file `path` names; an error while comparing (a file
// gone, a path that is no text) is no match.
bool NamesSameFile(const DynamicContentItemRecord& item, const std::filesystem::path& path)
{
    // The comparison asks the file system whether both paths reach the same file, so two different
    // spellings of one path still match. FromWideText can throw on text that is no path, hence the
    // catch beside the error code.
    try
    {
        std::error_code error;
        return std::filesystem::equivalent(Paths::FromWideText(item.content_path), path, error) && !error;
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
}

// Inserts the ids one by one and stops at the first that is already present: {a, b, a} fails at
// the third, and an empty list counts as distinct. The views point into `ids`, which outlives the
// set.
bool Distinct(const std::vector<std::wstring>& ids)
{
    std::unordered_set<std::wstring_view> seen;
    seen.reserve(ids.size());
    return std::all_of(ids.begin(), ids.end(), [&](const std::wstring& id) { return seen.insert(id).second; });
}

// The folders of `from` (all of them, or those listed) mapped to the target scene's
// folders of the same name, A-Z folded as the workspace's folder names are; empty when
// one has no counterpart.
std::optional<std::map<std::wstring, std::wstring>>
MapImportedFolders(const DomainSnapshot& previous, const DomainSnapshot& current, const std::wstring& fromSceneId,
                   const std::wstring& targetSceneId, const std::vector<std::wstring>& listedIds)
{
    // An empty list means every folder of the scene, so the emptiness test in the loop has to come
    // before the lookup.
    const std::unordered_set<std::wstring_view> listed(listedIds.begin(), listedIds.end());
    // Keys are folder ids of the source scene, values are folder ids of the target scene. A scene
    // without folders gives an empty map, which is a success and differs from nullopt.
    std::map<std::wstring, std::wstring> folders;
    for (const DynamicContentGroupRecord& folder : previous.dynamic_content_groups)
    {
        if (folder.source_id != fromSceneId || (!listed.empty() && !listed.contains(folder.id)))
        {
            continue;
        }
        // The counterpart is searched in `current`, since folders the import has just created are
        // not in `previous`. If several share the name, the first in table order is taken.
        const auto match = std::find_if(current.dynamic_content_groups.begin(), current.dynamic_content_groups.end(),
                                        [&](const DynamicContentGroupRecord& candidate) {
                                            return candidate.source_id == targetSceneId &&
                                                   EqualIgnoreCase(candidate.name, folder.name);
                                        });
        if (match == current.dynamic_content_groups.end())
        {
            // One folder without a counterpart gives up the whole mapping, so the caller never
            // pastes only part of the selection.
            return std::nullopt;
        }
        folders.emplace(folder.id, match->id);
    }
    return folders;
}

} // namespace

// The meaning of the parameters depends on the operation. For an import, containerId names the
// target scene, groupId the scene to import from, and itemIds the folders to take, where empty
// means all. For Assign, itemIds are scene items, and a non-empty anchorItemId also moves them
// next to that anchor. All steps work on the live workspace and are saved once at the end.
CoreResult CoreSession::MutateDynamicContentGroup(DynamicContentGroupOperation operation,
                                                  const std::wstring& containerId, const std::wstring& groupId,
                                                  const std::wstring& name, const std::vector<std::wstring>& itemIds,
                                                  const std::wstring& anchorItemId, bool placeAfter)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"dynamic.group.error.coreUnavailable");
    }
    // Serves three purposes: the state to return to on failure, the source of the items to copy,
    // and the earlier state handed to the final save. It must be taken before the first workspace
    // call.
    const DomainSnapshot previous = workspace_.Snapshot();
    const bool withContent = operation == kImportFoldersWithContent;
    // The workspace only gets the plain folder import; copying the contents is done below, on top
    // of its result.
    CoreResult result = workspace_.MutateDynamicContentGroup(
        withContent ? DynamicContentGroupOperation::ImportFolders : operation, containerId, groupId, name, itemIds);
    if (result.Failed())
    {
        return result;
    }
    // Any failure after the first workspace call has to go through here, because the workspace
    // already holds changes by then. It hands the failure back so that callers can return it in
    // one statement.
    const auto restore = [&](CoreResult failure)
    {
        workspace_.RestoreSnapshot(previous);
        return failure;
    };

    if (withContent)
    {
        // The folder import succeeded, so both scenes exist (by id or by name).
        const SceneRecord* target = FindSceneByIdOrName(previous, containerId);
        const SceneRecord* from = FindSceneByIdOrName(previous, groupId);
        if (target == nullptr || from == nullptr)
        {
            return restore(
                Localization::Failure(CoreErrorCode::InvalidArgument, L"normal.content.folder.error.selection"));
        }
        // Needs the snapshot from after the import for the target's folders and the one from
        // before for the source's. Items are later assigned through this map.
        const std::optional<std::map<std::wstring, std::wstring>> folders =
            MapImportedFolders(previous, workspace_.Snapshot(), from->id, target->id, itemIds);
        if (!folders)
        {
            return restore(
                Localization::Failure(CoreErrorCode::InvalidArgument, L"normal.content.folder.error.selection"));
        }
        std::vector<SceneItemCopyRecord> copies;
        // Copies are taken from the snapshot made before the import, so items pasted below cannot
        // join the list being copied.
        for (const SceneItemRecord& item : previous.scene_items)
        {
            // Items inside a group are skipped because the group's own copy brings its children;
            // taking them here too would paste them twice. Items that lie in no mapped folder stay
            // behind.
            if (item.scene_id != from->id || !item.parent_group_item_id.empty() ||
                !folders->contains(item.gallery_group_id))
            {
                continue;
            }
            SceneItemCopyRecord copy;
            if (CoreResult captured = CaptureSceneItemCopy(previous, item, copy); captured.Failed())
            {
                return restore(std::move(captured));
            }
            copies.push_back(std::move(copy));
        }
        // Items are pasted in the order they have in the source scene. The stable sort keeps table
        // order for equal display orders, so the same import gives the same order each time.
        std::stable_sort(copies.begin(), copies.end(),
                         [](const SceneItemCopyRecord& left, const SceneItemCopyRecord& right)
                         { return left.item.display_order < right.item.display_order; });
        const auto contentUnavailable = [&]
        {
            return restore(
                Localization::Failure(CoreErrorCode::InvalidState, L"normal.content.folder.import.contentUnavailable"));
        };
        // Checked after capturing but before the first paste. The folders are already imported at
        // this point, so the refusal restores the snapshot as well.
        if (copies.size() > kImportedContentLimit)
        {
            return contentUnavailable();
        }
        bool paste = true;
        // With no items to copy, the folder import alone is kept. One item passes if the target is
        // empty. Two items, or one item for a target that already holds one, refuse the import and
        // take the new folders back too.
        if (target->scene_type == kSceneTypeSingleSource)
        {
            // A single-source scene takes one item, and only while it holds none.
            const bool targetEmpty =
                std::none_of(previous.scene_items.begin(), previous.scene_items.end(),
                             [&](const SceneItemRecord& item) { return item.scene_id == target->id; });
            if (copies.empty())
            {
                paste = false;
            }
            else if (copies.size() != 1 || !targetEmpty)
            {
                return contentUnavailable();
            }
        }
        for (std::size_t i = 0; paste && i < copies.size(); ++i)
        {
            const SceneItemCopyRecord& copy = copies[i];
            SceneItemRecord pasted;
            // The pasted record is filled here, and its new id is what the assignment below needs.
            // The copy still carries the folder id of the source scene.
            result = workspace_.PasteSceneItemReference(target->id, copy.item, copy.layout_states, copy.item_filters,
                                                        copy.children, pasted);
            if (result.Succeeded())
            {
                // Moves the new item into the target's folder of the same name. The map lookup
                // cannot miss, since only items whose folder is in the map were copied.
                result =
                    workspace_.MutateDynamicContentGroup(DynamicContentGroupOperation::Assign, target->id,
                                                         folders->at(copy.item.gallery_group_id), L"", {pasted.id});
            }
            if (result.Failed())
            {
                // A failure on the fifth item also removes the four pasted before it, along with
                // the imported folders.
                return restore(std::move(result));
            }
        }
    }

    if (!anchorItemId.empty())
    {
        // An anchor only makes sense for Assign. With another operation it is refused after that
        // operation has run, so the change has to be rolled back first.
        if (operation != DynamicContentGroupOperation::Assign)
        {
            return restore(Localization::Failure(CoreErrorCode::InvalidArgument, L"dynamic.group.reorder.selection"));
        }
        // Runs after the assignment succeeded and uses the same item list, so one drop can change
        // both the folder and the position.
        result = workspace_.ReorderSceneItems(containerId, itemIds, anchorItemId, placeAfter, false);
        if (result.Failed())
        {
            return restore(std::move(result));
        }
    }
    // The single save covers the group change, the pastes and the reorder, measured against the
    // snapshot from before all of them.
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

// While the session is closed, `items` is left as the caller passed it, so the result has to be
// checked before the list is used.
CoreResult CoreSession::ReadDynamicContentItems(const std::wstring& sourceId,
                                                std::vector<DynamicContentItemRecord>& items)
{
    return RunDomainRead(*this, NotOpenRefusal::Key(L"native.1f2c63f0e8220a8f"),
                         [&](WorkspaceSession& workspace)
                         { return workspace.ReadDynamicContentItems(sourceId, items); });
}

CoreResult CoreSession::AddDynamicContentItem(const std::wstring& sourceId, std::int32_t kind,
                                              const std::filesystem::path& path, const std::wstring& text,
                                              DynamicContentItemRecord& item)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.fffd2ae74fcabe64"), [&](WorkspaceSession& workspace)
                         { return workspace.AddDynamicContentItem(sourceId, kind, path, text, item); });
}

// Adds a batch of files and, with `activate`, makes the first path's item the active one. `added`
// receives the new items and `duplicates` is filled by the workspace. Without activation, or after
// a cancel, a batch that added nothing returns success without saving.
CoreResult CoreSession::AddDynamicContentItems(const std::wstring& sourceId, std::int32_t kind,
                                               const std::vector<std::filesystem::path>& paths,
                                               std::vector<DynamicContentItemRecord>& added, std::uint64_t& duplicates,
                                               const std::shared_ptr<const std::atomic<bool>>& cancel, bool activate)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.CoreSession.d4dbc1f90201");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    // The workspace gets the plain pointer, which is null when the caller passed no flag. The
    // shared pointer keeps the flag alive for the whole call.
    CoreResult result = workspace_.AddDynamicContentItems(sourceId, kind, paths, added, duplicates, cancel.get());
    if (result.Failed())
    {
        return result;
    }
    // Besides rolling back, this empties `added`, so the caller does not keep records of items
    // that no longer exist.
    const auto fail = [&](CoreResult failure)
    {
        workspace_.RestoreSnapshot(previous);
        added.clear();
        return failure;
    };

    // A cancel is not a failure: items added up to then are kept and saved, and only the
    // activation is dropped.
    const bool cancelled = cancel && cancel->load(std::memory_order_acquire);
    if (!activate || cancelled)
    {
        // Only this branch may skip the save. With activation there is something to save even if
        // nothing was added, because the file may have been listed already and now becomes active.
        if (added.empty())
        {
            return CoreOk();
        }
    }
    else
    {
        // The dropped file's item, new or listed before the batch, in table order.
        const DomainSnapshot current = workspace_.Snapshot();
        // Searches the whole source instead of `added`, because a file that was already listed
        // does not have to appear there. With the image-or-video kind the item's own kind is not
        // compared; with any other kind it has to be equal.
        const auto dropped =
            std::find_if(current.dynamic_content_items.begin(), current.dynamic_content_items.end(),
                         [&](const DynamicContentItemRecord& item)
                         {
                             return item.source_id == sourceId &&
                                    (kind == kDynamicContentImageOrVideo || item.content_kind == kind) &&
                                    NamesSameFile(item, paths.front());
                         });
        if (dropped == current.dynamic_content_items.end())
        {
            return fail(Localization::Failure(CoreErrorCode::NotFound, L"dynamic.content.drop.activation.itemMissing"));
        }
        // Activation and adding share the save below. If activation fails, the added items are
        // taken back as well.
        result = workspace_.SetDynamicContentItemActive(sourceId, dropped->id);
        if (result.Failed())
        {
            return fail(std::move(result));
        }
    }
    result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    if (result.Failed())
    {
        // Keeps the out list in line with the result: after a failed save the caller sees no added
        // items.
        added.clear();
    }
    return result;
}

CoreResult CoreSession::UpdateDynamicContentItem(const std::wstring& itemId, std::int32_t kind,
                                                 const std::filesystem::path& path, const std::wstring& text,
                                                 DynamicContentItemRecord& item)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.96ec4d799bf2"), [&](WorkspaceSession& workspace)
                         { return workspace.UpdateDynamicContentItem(itemId, kind, path, text, item); });
}

CoreResult CoreSession::UpdateDynamicVideoContentRange(const std::wstring& itemId, std::int64_t inPoint,
                                                       std::int64_t outPoint, DynamicContentItemRecord& item)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.063e56696c6a"), [&](WorkspaceSession& workspace)
                         { return workspace.UpdateDynamicVideoContentRange(itemId, inPoint, outPoint, item); });
}

// Goes through the list form with one id, so single and multiple deletion share one refusal and
// one set of rules.
CoreResult CoreSession::DeleteDynamicContentItem(const std::wstring& itemId)
{
    return DeleteDynamicContentItems({itemId});
}

CoreResult CoreSession::DeleteDynamicContentItems(const std::vector<std::wstring>& itemIds)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.69e6787c03ac"),
                         [&](WorkspaceSession& workspace) { return workspace.DeleteDynamicContentItems(itemIds); });
}

CoreResult CoreSession::SetDynamicContentItemActive(const std::wstring& sourceId, const std::wstring& itemId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.CoreSession.fd05e5c6a306"), [&](WorkspaceSession& workspace)
                         { return workspace.SetDynamicContentItemActive(sourceId, itemId); });
}

// Moves the active mark one item forward or back in the order the workspace lists them. With three
// items and the last active, a forward step goes to the first if `wrap` is set, and otherwise
// succeeds without changing anything.
CoreResult CoreSession::StepDynamicContentItem(const std::wstring& sourceId, bool forward, bool wrap)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.CoreSession.90069febe2ac");
    }
    std::vector<DynamicContentItemRecord> items;
    if (CoreResult read = workspace_.ReadDynamicContentItems(sourceId, items); read.Failed())
    {
        return read;
    }
    // Must come before the index arithmetic: with a count of zero, `count - 1` would wrap to a
    // huge index.
    if (items.empty())
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.e00016ca4d68e10b");
    }
    const std::size_t count = items.size();
    const auto active = std::find_if(items.begin(), items.end(),
                                     [](const DynamicContentItemRecord& item) { return item.is_active_for_source; });
    std::size_t next = 0;
    // With no active item, a forward step starts at the first item and a backward step at the
    // last, whatever `wrap` says.
    if (active == items.end())
    {
        next = forward ? 0 : count - 1;
    }
    else
    {
        const auto position = static_cast<std::size_t>(active - items.begin());
        // Tested before stepping, as the position is unsigned and going back from 0 would
        // overflow. A single item is at the end in both directions, so wrapping selects it again.
        const bool atEnd = forward ? position + 1 == count : position == 0;
        if (atEnd && !wrap)
        {
            return CoreOk();
        }
        if (forward)
        {
            next = atEnd ? 0 : position + 1;
        }
        else
        {
            next = atEnd ? count - 1 : position - 1;
        }
    }
    // Called with the session mutex still held, so the index computed from the list still fits
    // when the item is activated.
    return SetDynamicContentItemActive(sourceId, items[next].id);
}

CoreResult CoreSession::ReorderDynamicContentItem(const std::wstring& sourceId, const std::wstring& itemId,
                                                  const std::wstring& targetItemId, ScenePanelDropPlacement placement)
{
    return ReorderDynamicContentItems(sourceId, {itemId}, targetItemId, placement);
}

// Moves the listed items as one block before or after the target, keeping their current order; the
// order of itemIds does not matter. Either all moves are saved together or none remains.
CoreResult CoreSession::ReorderDynamicContentItems(const std::wstring& sourceId,
                                                   const std::vector<std::wstring>& itemIds,
                                                   const std::wstring& targetItemId, ScenePanelDropPlacement placement)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.CoreSession.f5ef77b9d28c");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    // The size is tested before Distinct, so an oversized list is not hashed. The target may not
    // be among the moved items, since it has to stay in place as their anchor.
    if (itemIds.empty() || itemIds.size() > kReorderLimit || !Distinct(itemIds) ||
        std::find(itemIds.begin(), itemIds.end(), targetItemId) != itemIds.end())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument,
                                     L"native.dynamicContent.reorder.selection.invalid");
    }
    const std::unordered_set<std::wstring_view> selected(itemIds.begin(), itemIds.end());
    // The pointers refer to `previous`, which does not change while the workspace is being
    // reordered, so they stay valid through the loop below.
    std::vector<const DynamicContentItemRecord*> moved;
    moved.reserve(itemIds.size());
    for (const DynamicContentItemRecord& item : previous.dynamic_content_items)
    {
        if (item.source_id == sourceId && selected.contains(item.id))
        {
            moved.push_back(&item);
        }
    }
    // This count comparison relies on the ids being distinct; a repeated id would otherwise look
    // like a missing item. An item that belongs to another source also counts as missing.
    if (moved.size() < itemIds.size())
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.dynamicContent.reorder.selection.missing");
    }
    // The id breaks ties between equal display orders, so the result does not depend on the table
    // order.
    std::sort(moved.begin(), moved.end(),
              [](const DynamicContentItemRecord* left, const DynamicContentItemRecord* right)
              {
                  return left->display_order != right->display_order ? left->display_order < right->display_order
                                                                     : left->id < right->id;
              });
    // Each item moved right after the target lands before the ones moved earlier, so the
    // last goes first to keep their order.
    if (placement == kScenePanelDropAfter)
    {
        // Moving A and B after D in A B C D: B goes first and gives A C D B, then A gives C D A B.
        // Without the reversal the result would be C D B A.
        std::reverse(moved.begin(), moved.end());
    }
    for (const DynamicContentItemRecord* item : moved)
    {
        if (CoreResult result = workspace_.ReorderDynamicContentItem(sourceId, item->id, targetItemId, placement);
            result.Failed())
        {
            // Earlier moves of the loop are already in the workspace, so a failure halfway has to
            // undo them too.
            workspace_.RestoreSnapshot(previous);
            return result;
        }
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

} // namespace Orvex::Native::Core
