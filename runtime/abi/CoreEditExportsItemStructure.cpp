// The scene item structure exports: grouping, removal, duplicates and sibling order.
// Id arrays are converted before the handle is resolved, so a null element is reported
// as a contract refusal whatever the handle's state.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/UiLocalization.h"

#include <optional>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// The frame with an id list read first.
template <typename Call>
OrvexRuntimeStatus RunWithIds(OrvexRuntimeHandle handle, bool recordValid, const std::wstring& contractMessage,
                              const OrvexRuntimeChar16* const* ids, std::uint64_t count, bool refuseEmpty,
                              const std::wstring& elementMessage, Call&& call)
{
    // A bad record ends here, before ids and count are looked at. The callers pass null and 0 in
    // that case, which without this test would be taken for a valid empty list.
    if (!recordValid)
    {
        return CoreEdit::ContractFailure(contractMessage);
    }
    // Count 0 skips IdList, so ids may be null then and the result is an empty list, not a
    // refusal. That also means refuseEmpty cannot turn away an empty list here; a caller that
    // needs at least one id has to check the count itself.
    std::optional<std::vector<std::wstring>> list =
        count == 0 ? std::vector<std::wstring>{} : CoreEdit::IdList(ids, count, refuseEmpty);
    // No value means that IdList refused the array. With count 2 and a null second element, the
    // caller gets elementMessage and the session is not reached.
    if (!list)
    {
        return CoreEdit::ContractFailure(elementMessage);
    }
    // The record and the ids have been settled by now, hence the fixed true; the handle is what
    // remains for Run. Dereferencing list is sound because the branch above has returned when it
    // holds no value.
    return CoreEdit::Run(handle, true, contractMessage,
                         [&](ApplicationSession& session) { return call(session, *list); });
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_group_scene_items_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreSceneItemsGroupArgs* args)
{
    // The array may be null just when the count is 0. An empty selection is therefore let through
    // and the session decides what it means, while count 1 with a null array is refused.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->groupName != nullptr &&
                       (args->sceneItemIdCount == 0 || args->sceneItemIds != nullptr);
    // The conditionals are needed because arguments are evaluated before RunWithIds can look at
    // valid: for a null args, args->sceneItemIds would be read too early. The other list exports
    // do the same.
    return RunWithIds(handle, valid, L"Core scene-item group arguments did not match the E1 ABI contract.",
                      valid ? args->sceneItemIds : nullptr, valid ? args->sceneItemIdCount : 0, false,
                      L"Core scene-item group arguments contained a null scene item id.",
                      [&](ApplicationSession& session, const std::vector<std::wstring>& ids)
                      {
                          const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                          return session.GroupCoreSceneItems(sceneId, CoreEdit::Text(args->groupName), ids);
                      });
}

OrvexRuntimeStatus
orvex_runtime_core_ungroup_scene_items_implementation(OrvexRuntimeHandle handle,
                                                      const OrvexRuntimeCoreSceneItemsUngroupArgs* args)
{
    // Unlike grouping, this needs at least one id, and a nonzero reserved field refuses the call.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemIds != nullptr &&
                       args->sceneItemIdCount != 0 && args->reserved == 0;
    return RunWithIds(handle, valid, UiMessage(L"native.2a1b50ab62eaf37c"), valid ? args->sceneItemIds : nullptr,
                      valid ? args->sceneItemIdCount : 0, false, UiMessage(L"native.RuntimeAbi.9fcba3574be3"),
                      [&](ApplicationSession& session, const std::vector<std::wstring>& ids)
                      { return session.UngroupCoreSceneItems(CoreEdit::Text(args->sceneId), ids); });
}

OrvexRuntimeStatus
orvex_runtime_core_remove_scene_items_implementation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeCoreSceneItemsRemoveArgs* args)
{
    // One text serves for a bad record and a bad element alike, so it is fetched once and passed
    // twice. RunWithIds takes it by reference, and this local outlives that call.
    const std::wstring contract = UiMessage(L"automation.source.placements.remove.contractInvalid");
    // sceneId[0] is read after the null test and refuses an empty id. The count may be 1 up to the
    // maximum, both included; since the limit is tested before an id is converted, an excessive
    // count is refused without building a list.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneId[0] != 0 &&
                       args->sceneItemIds != nullptr && args->sceneItemIdCount >= 1 &&
                       args->sceneItemIdCount <= ORVEX_RUNTIME_MAX_REMOVED_SCENE_ITEMS && args->reserved == 0;
    // The true goes to IdList as refuseEmpty, and it does get there, because the count is at least
    // 1 once the check has passed. The other list exports pass false.
    return RunWithIds(handle, valid, contract, valid ? args->sceneItemIds : nullptr, valid ? args->sceneItemIdCount : 0,
                      true, contract,
                      [&](ApplicationSession& session, const std::vector<std::wstring>& ids)
                      { return session.RemoveCoreSceneItems(CoreEdit::Text(args->sceneId), ids); });
}

OrvexRuntimeStatus
orvex_runtime_core_reorder_scene_items_implementation(OrvexRuntimeHandle handle,
                                                      const OrvexRuntimeCoreSceneItemsReorderArgs* args)
{
    // The target must be present, but it is not compared with the dragged ids; a target that is
    // itself being dragged reaches the session.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->draggedSceneItemIds != nullptr &&
                       args->draggedSceneItemIdCount != 0 && args->targetSceneItemId != nullptr;
    return RunWithIds(handle, valid, L"Core scene-item reorder arguments did not match the current ABI contract.",
                      valid ? args->draggedSceneItemIds : nullptr, valid ? args->draggedSceneItemIdCount : 0, false,
                      L"Core scene-item reorder arguments contained a null dragged scene-item id.",
                      [&](ApplicationSession& session, const std::vector<std::wstring>& ids)
                      {
                          const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                          const std::wstring target = CoreEdit::Text(args->targetSceneItemId);
                          // placeAfter picks the side of the target: 0 gives false, another number
                          // true.
                          return session.ReorderCoreSceneItems(sceneId, ids, target, args->placeAfter != 0);
                      });
}

namespace
{

// One item named by scene and id; the layout and the flags are not read.
template <typename Call>
OrvexRuntimeStatus RunOnItem(OrvexRuntimeHandle handle, const OrvexRuntimeCoreSceneItemArgs* args,
                             const wchar_t* contractMessage, Call&& call)
{
    // A null layoutId passes. The three exports built on this frame differ just in their message
    // and session method.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemId != nullptr;
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             // The item id is a temporary that lives until call returns, so call
                             // must not keep a reference to it.
                             return call(session, sceneId, CoreEdit::Text(args->sceneItemId));
                         });
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_toggle_scene_item_group_expanded_implementation(OrvexRuntimeHandle handle,
                                                                   const OrvexRuntimeCoreSceneItemArgs* args)
{
    // The lambda captures nothing: the session and both ids arrive as parameters, so the record is
    // read in RunOnItem alone.
    return RunOnItem(handle, args, L"Core scene-item group expansion arguments did not match the E1 ABI contract.",
                     [](ApplicationSession& session, const std::wstring& sceneId, const std::wstring& itemId)
                     { return session.ToggleCoreSceneItemGroupExpanded(sceneId, itemId); });
}

OrvexRuntimeStatus orvex_runtime_core_remove_scene_item_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreSceneItemArgs* args)
{
    // An empty scene id, refused by the list form of removal, reaches the session here, because
    // RunOnItem tests for null alone.
    return RunOnItem(handle, args, L"Core scene-item remove arguments did not match the E1 ABI contract.",
                     [](ApplicationSession& session, const std::wstring& sceneId, const std::wstring& itemId)
                     { return session.RemoveCoreSceneItem(sceneId, itemId); });
}

OrvexRuntimeStatus orvex_runtime_core_duplicate_scene_item_implementation(OrvexRuntimeHandle handle,
                                                                          const OrvexRuntimeCoreSceneItemArgs* args)
{
    return RunOnItem(handle, args, L"Core scene-item duplicate arguments did not match the E1 ABI contract.",
                     [](ApplicationSession& session, const std::wstring& sceneId, const std::wstring& itemId)
                     { return session.DuplicateCoreSceneItem(sceneId, itemId); });
}

OrvexRuntimeStatus orvex_runtime_core_move_scene_item_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeCoreSceneItemMoveArgs* args)
{
    // moveKind comes in a record type of its own, so RunOnItem cannot serve. Kinds 1 to 4 pass; 0
    // and 5 are refused.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemId != nullptr &&
                       args->moveKind >= 1 && args->moveKind <= 4;
    return CoreEdit::Run(handle, valid, L"Core scene-item move arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             return session.MoveCoreSceneItem(sceneId, CoreEdit::Text(args->sceneItemId),
                                                              args->moveKind);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Defines the exported function and pastes _implementation onto its name to find the one it calls,
// so the two names must match exactly. The using directive above is needed because this expands
// outside the namespace where the implementations live.
#define ORVEX_ITEM_STRUCTURE_EXPORT(name, Record)                                                                      \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name(OrvexRuntimeHandle runtime, const Record* args)                    \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation(runtime, args); });                                \
    }

// The second argument must be the record type the implementation takes; pointers to unrelated
// structs do not convert, so a mismatch fails to compile. A new export needs its implementation
// defined above and one line here.
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_group_scene_items, OrvexRuntimeCoreSceneItemsGroupArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_ungroup_scene_items, OrvexRuntimeCoreSceneItemsUngroupArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_toggle_scene_item_group_expanded, OrvexRuntimeCoreSceneItemArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_remove_scene_items, OrvexRuntimeCoreSceneItemsRemoveArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_remove_scene_item, OrvexRuntimeCoreSceneItemArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_duplicate_scene_item, OrvexRuntimeCoreSceneItemArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_move_scene_item, OrvexRuntimeCoreSceneItemMoveArgs)
ORVEX_ITEM_STRUCTURE_EXPORT(orvex_runtime_core_reorder_scene_items, OrvexRuntimeCoreSceneItemsReorderArgs)
