// The scene panel through the exported interface: scenes grouped, dragged entries
// reordered, and dynamic source groups created, renamed and deleted. Id arrays are read
// before the handle.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Edits the scene panel: it groups scenes, moves dragged entries and manages dynamic source
// groups. The two calls that take id arrays check the record, convert the array with
// CoreEdit::IdList and only then enter CoreEdit::Run, so a bad array is reported before the handle
// is used. The group calls pass their verdict straight to Run. They also receive a number that
// packs a behaviour together with this one flag bit, which the two helpers below take apart before
// the session sees it.
constexpr std::uint32_t kActiveCollectionOnly = ORVEX_RUNTIME_DYNAMIC_SOURCE_GROUP_ACTIVE_COLLECTION_ONLY;

// Clears the flag bit and keeps all the others, so options equal to the flag alone gives 0. Bits
// that mean nothing here are not filtered out; they reach the session as part of the behaviour.
std::uint32_t BehaviorOf(std::uint32_t options) noexcept
{
    return options & ~kActiveCollectionOnly;
}

// The counterpart of BehaviorOf: together they split the number without losing a bit. A behaviour
// value must never use the flag's bit, or it would be read as the flag.
bool ActiveCollectionOnly(std::uint32_t options) noexcept
{
    return (options & kActiveCollectionOnly) != 0;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_group_scenes_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeCoreScenesGroupArgs* args)
{
    // At least one scene is required, so an empty group cannot be made through this call. The
    // group name may be empty as far as this check goes.
    if (!CoreEdit::HasSize(args) || args->groupName == nullptr || args->sceneIds == nullptr || args->sceneCount == 0)
    {
        return CoreEdit::ContractFailure(L"Core scene grouping arguments did not match the current ABI contract.");
    }
    // A missing result means the array could not be accepted and is reported as a null id, apart
    // from the message for a malformed record.
    const std::optional<std::vector<std::wstring>> sceneIds = CoreEdit::IdList(args->sceneIds, args->sceneCount, false);
    if (!sceneIds)
    {
        return CoreEdit::ContractFailure(L"Core scene grouping arguments contained a null scene id.");
    }
    // The optional can be dereferenced because the empty case has already returned. The vector
    // belongs to this function and is captured by reference, so the lambda must finish before the
    // function does.
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         { return session.GroupCoreScenes(*sceneIds, CoreEdit::Text(args->groupName)); });
}

OrvexRuntimeStatus
orvex_runtime_core_reorder_scene_panel_items_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreScenePanelItemsReorderArgs* args)
{
    // The placement test is a range from BEFORE to INTO, so it relies on the drop constants being
    // consecutive. A new placement outside that range would be refused until the bounds change.
    // Several entries can be dragged at once, but there is exactly one target.
    if (!CoreEdit::HasSize(args) || args->draggedItemIds == nullptr || args->draggedCount == 0 ||
        args->targetItemId == nullptr || args->placement < ORVEX_RUNTIME_SCENE_PANEL_DROP_BEFORE ||
        args->placement > ORVEX_RUNTIME_SCENE_PANEL_DROP_INTO)
    {
        return CoreEdit::ContractFailure(
            L"Core scene-panel reorder arguments did not match the current UI activation ABI contract.");
    }
    const std::optional<std::vector<std::wstring>> dragged =
        CoreEdit::IdList(args->draggedItemIds, args->draggedCount, false);
    if (!dragged)
    {
        return CoreEdit::ContractFailure(L"Core scene-panel reorder arguments contained a null dragged item id.");
    }
    // All dragged ids go to the session in a single call with one target and one placement, so
    // this layer never splits a drag into separate moves.
    return CoreEdit::Run(
        handle, true, {},
        [&](ApplicationSession& session)
        { return session.ReorderCoreScenePanelItems(*dragged, CoreEdit::Text(args->targetItemId), args->placement); });
}

OrvexRuntimeStatus
orvex_runtime_core_create_dynamic_source_group_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeCoreChildNameArgs* args)
{
    // The record is a general parent-and-name one; here parentId carries the collection id. Its
    // options field is not validated, so any bit pattern is accepted.
    const bool valid = CoreEdit::HasSize(args) && args->parentId != nullptr && args->name != nullptr;
    return CoreEdit::Run(handle, valid,
                         L"Core dynamic source group create arguments did not match the UI activation ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->parentId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.CreateCoreDynamicSourceGroup(collectionId, name, BehaviorOf(args->options),
                                                                         ActiveCollectionOnly(args->options));
                         });
}

// Sends the behaviour and the collection flag along with the name. A caller that wants only a new
// name must still fill flags with the current behaviour, since flags of 0 passes behaviour 0 and a
// false collection flag.
OrvexRuntimeStatus
orvex_runtime_core_rename_dynamic_source_group_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr && args->name != nullptr;
    return CoreEdit::Run(handle, valid,
                         L"Core dynamic source group rename arguments did not match the UI activation ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring groupId = CoreEdit::Text(args->id);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.RenameCoreDynamicSourceGroup(groupId, name, BehaviorOf(args->flags),
                                                                         ActiveCollectionOnly(args->flags));
                         });
}

// Reads just the collection flag from flags. Behaviour bits set there have no effect, because
// BehaviorOf is not applied for a delete.
OrvexRuntimeStatus
orvex_runtime_core_delete_dynamic_source_group_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(
        handle, valid, L"Core dynamic source group delete arguments did not match the UI activation ABI contract.",
        [&](ApplicationSession& session)
        { return session.DeleteCoreDynamicSourceGroup(CoreEdit::Text(args->id), ActiveCollectionOnly(args->flags)); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Checks, id conversion and the session call all happen inside the guard's lambda; the export adds
// no rule of its own.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_group_scenes(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeCoreScenesGroupArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_group_scenes_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_reorder_scene_panel_items(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreScenePanelItemsReorderArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_reorder_scene_panel_items_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_create_dynamic_source_group(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChildNameArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_create_dynamic_source_group_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_rename_dynamic_source_group(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityNameArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_rename_dynamic_source_group_implementation(runtime, args); });
}

// Takes the same id record as the multiview delete, but here the flags field counts, so a caller
// must set it deliberately and not leave it uninitialised.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_dynamic_source_group(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_delete_dynamic_source_group_implementation(runtime, args); });
}
