// Multiviews through the core edit exports: create, update and delete, the custom
// scene list and the source tiles.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"

#include <optional>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// The flags and modes of a create or update: at least one output shown, the modes in
// range. The id the operation reads is checked by the caller.
bool MutationValid(const OrvexRuntimeCoreMultiviewMutationArgs* args) noexcept
{
    // All three show flags at 0 fail, while any one non-zero flag is enough. Selection mode 3 with
    // grid mode 6 passes; a 0 in either mode, selection mode 4 or grid mode 7 fails. The name may
    // be empty but not null. HasSize comes first so that the other fields are read only after the
    // size check.
    return CoreEdit::HasSize(args) && args->name != nullptr &&
           (args->showPreview != 0 || args->showProgram != 0 || args->showScenes != 0) &&
           args->sceneSelectionMode >= 1 && args->sceneSelectionMode <= 3 && args->gridMode >= 1 && args->gridMode <= 6;
}

// Shared by adding and removing a source tile, which take the same record. Empty ids pass, and
// whether the multiview or source exists is not looked into here.
bool SourceValid(const OrvexRuntimeCoreMultiviewSourceArgs* args) noexcept
{
    return CoreEdit::HasSize(args) && args->multiviewId != nullptr && args->sourceId != nullptr;
}

// Replace takes any number of ids; the other edits exactly one.
bool ScenesValid(const OrvexRuntimeCoreMultiviewScenesArgs* args) noexcept
{
    // The edit code is unsigned, so this leaves 0 to 6. The code must be known to be in range
    // before the count is judged, because the permitted count depends on it.
    if (!CoreEdit::HasSize(args) || args->multiviewId == nullptr || args->edit > 6)
    {
        return false;
    }
    // Edit 0 is the replace. A count of 0 is accepted even with a null array, which lets a caller
    // send an empty list; a count of 3 with a null array is refused.
    if (args->edit == 0)
    {
        return args->sceneIdCount == 0 || args->sceneIds != nullptr;
    }
    // Edits 1 to 6 end up here, where a count of 0 or 2 fails. Only the array pointer is tested; a
    // null id inside the array is found later, during conversion.
    return args->sceneIdCount == 1 && args->sceneIds != nullptr;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_create_multiview_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeCoreMultiviewMutationArgs* args)
{
    // Create and update share one record type but need different ids. Create demands the
    // collection id and ignores multiviewId, so a caller may leave that null.
    const bool valid = MutationValid(args) && args->collectionId != nullptr;
    return CoreEdit::Run(handle, valid, L"Core multiview create arguments did not match the X0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             // The show flags arrive as integers and count as true for any
                             // non-zero value, matching the test in MutationValid.
                             return session.CreateCoreMultiview(collectionId, name, args->showPreview != 0,
                                                                args->showProgram != 0, args->showScenes != 0,
                                                                args->sceneSelectionMode, args->gridMode);
                         });
}

// Sends the name, all three flags and both modes on each call, so there is no way to mark a field
// as unchanged. A caller that wants to alter just the name must repeat the current values of the
// rest.
OrvexRuntimeStatus orvex_runtime_core_update_multiview_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeCoreMultiviewMutationArgs* args)
{
    const bool valid = MutationValid(args) && args->multiviewId != nullptr;
    return CoreEdit::Run(handle, valid, L"Core multiview update arguments did not match the X0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring multiviewId = CoreEdit::Text(args->multiviewId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.UpdateCoreMultiview(multiviewId, name, args->showPreview != 0,
                                                                args->showProgram != 0, args->showScenes != 0,
                                                                args->sceneSelectionMode, args->gridMode);
                         });
}

OrvexRuntimeStatus orvex_runtime_core_delete_multiview_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeCoreEntityIdArgs* args)
{
    // Only the id is used from this shared record; its flags field is not read for multiviews.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, L"Core multiview delete arguments did not match the X0 ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.DeleteCoreMultiview(CoreEdit::Text(args->id)); });
}

OrvexRuntimeStatus
orvex_runtime_core_set_multiview_scenes_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreMultiviewScenesArgs* args)
{
    // The check returns here and is not left to Run, because the loop below reads args before Run
    // is called.
    if (!ScenesValid(args))
    {
        return CoreEdit::ContractFailure(L"Core multiview-scene arguments did not match the X0 ABI contract.");
    }
    // Converted before the handle, so a null id is reported whatever the handle's state.
    std::vector<std::wstring> sceneIds;
    // Room for all ids is taken once, so the vector does not grow step by step. With a count of 0,
    // which only edit 0 allows, the loop body never runs and the possibly null array is not
    // touched.
    sceneIds.reserve(static_cast<std::size_t>(args->sceneIdCount));
    for (std::uint64_t index = 0; index < args->sceneIdCount; ++index)
    {
        // One null entry rejects the whole request. Nothing has reached the session by then, so a
        // list whose third id is null does not leave the first two applied. An empty id is not
        // caught here.
        if (args->sceneIds[index] == nullptr)
        {
            return CoreEdit::ContractFailure(L"Core multiview-scene arguments contained a null scene id.");
        }
        sceneIds.push_back(CoreEdit::Text(args->sceneIds[index]));
    }
    // The lambda uses the finished vector by reference and passes the edit code on as a number.
    // For edit 0 the vector holds the complete new list, possibly empty; for the other edits it
    // holds exactly one id.
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         {
                             const std::wstring multiviewId = CoreEdit::Text(args->multiviewId);
                             return session.SetCoreMultiviewScenes(multiviewId, sceneIds, args->edit);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_add_multiview_source_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreMultiviewSourceArgs* args)
{
    // SourceValid is evaluated before Run is entered, and the lambda then reads both ids without
    // testing them again. It must therefore run only on a true verdict.
    return CoreEdit::Run(handle, SourceValid(args),
                         L"Core Vizir Ivuv source-add arguments did not match the Runtime ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring multiviewId = CoreEdit::Text(args->multiviewId);
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             return session.AddCoreMultiviewSource(multiviewId, sourceId);
                         });
}

// Mirrors the add call in record, check and order of ids; only the message and the session method
// differ, so a change to the record's rules belongs in SourceValid.
OrvexRuntimeStatus
orvex_runtime_core_remove_multiview_source_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreMultiviewSourceArgs* args)
{
    return CoreEdit::Run(handle, SourceValid(args),
                         L"Core Vizir Ivuv source-remove arguments did not match the Runtime ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring multiviewId = CoreEdit::Text(args->multiviewId);
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             return session.RemoveCoreMultiviewSource(multiviewId, sourceId);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Does no checking itself. The C signature stays thin so that argument rules live in the
// implementation function and run under the guard.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_create_multiview(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_multiview_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_update_multiview(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_update_multiview_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_delete_multiview(OrvexRuntimeHandle runtime,
                                                                               const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_delete_multiview_implementation(runtime, args); });
}

// The id vector is built outside CoreEdit::Run but still inside this guard, so an allocation that
// throws during conversion happens under the guard too.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_multiview_scenes(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewScenesArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_multiview_scenes_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_add_multiview_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewSourceArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_add_multiview_source_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_remove_multiview_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMultiviewSourceArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_remove_multiview_source_implementation(runtime, args); });
}
