// The exports of the layout output docks: opening and closing a layout's dock and the
// list of open layouts, each id a text view the snapshot's owner keeps.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Heap block behind one open-layouts snapshot. The array handed to the host is the vector's own
// storage and its entries come from texts, so neither may be changed or freed before the snapshot
// is disposed.
struct OwnedOpenLayoutOutputs
{
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeTextView> views;
};

// Common body of the open and close exports. The open flag picks the refusal text and is passed on
// to the session; the checks are the same for both.
OrvexRuntimeStatus SetDockOpen(OrvexRuntimeHandle handle, const OrvexRuntimeCoreEntityIdArgs* args, bool open)
{
    // Null and size are tested before the other fields are read. A null id is refused here, but an
    // empty one isn't and goes on to the session, whose result decides the status. Flags must be
    // 0, so a caller setting any bit is turned away and not silently ignored.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeCoreEntityIdArgs) || args->id == nullptr ||
        args->flags != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          open ? L"Layout output dock open arguments did not match the ABI contract."
                               : L"Layout output dock close arguments did not match the ABI contract.");
    }
    // The id is converted once, after its null check, and the callback below borrows the local
    // string for the length of the call.
    const std::wstring layoutId = Abi::FromAbiText(args->id);
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetLayoutOutputDockOpen(layoutId, open)); });
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_open_layout_dock(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return SetDockOpen(runtime, args, true); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_close_layout_dock(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return SetDockOpen(runtime, args, false); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_get_open_layouts(OrvexRuntimeHandle runtime, OrvexRuntimeOpenLayoutOutputsSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            // Checked before the runtime is resolved, so a wrong record is reported as an argument
            // error even when the handle is no good either.
            if (!IsEmptyRecordOfSize(snapshot))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.ea4f8e0cc0d1de5b"));
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       {
                                           std::vector<std::wstring> ids;
                                           // On failure the session's own status is returned and
                                           // the host's record is left untouched, with nothing to
                                           // dispose.
                                           const RuntimeResult copied = session->CopyOpenLayoutOutputIds(ids);
                                           if (copied.Failed())
                                           {
                                               return ToStatus(copied);
                                           }
                                           // Filled only once everything is built, so a failure midway leaves the
                                           // record owning nothing.
                                           auto owner = std::make_unique<OwnedOpenLayoutOutputs>();
                                           owner->views.reserve(ids.size());
                                           for (const std::wstring& id : ids)
                                           {
                                               // The ids vector ends with this callback, so the
                                               // host gets views obtained through the owner's texts
                                               // and not pointers into the local strings.
                                               owner->views.push_back(owner->texts.View(id));
                                           }
                                           OrvexRuntimeOpenLayoutOutputsSnapshot filled{};
                                           filled.size = sizeof(OrvexRuntimeOpenLayoutOutputsSnapshot);
                                           // With no open layouts the host sees a null array and a
                                           // count of 0, and the call still succeeds. The owner is
                                           // set even then, so the snapshot has to be disposed
                                           // like any other.
                                           filled.layout_ids = owner->views.empty() ? nullptr : owner->views.data();
                                           filled.layout_id_count = owner->views.size();
                                           // From here on the record is the sole holder of the
                                           // block. Nothing after this can throw, so the pointer
                                           // can't be lost between the release and the assignment
                                           // to the host's record.
                                           filled.owner = owner.release();
                                           *snapshot = filled;
                                           return OkStatus();
                                       });
        });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_open_layout_outputs_snapshot_dispose(OrvexRuntimeOpenLayoutOutputsSnapshot* snapshot)
{
    // The type argument must match the block released by orvex_runtime_output_get_open_layouts,
    // because it decides which destructor frees the texts and the views.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedOpenLayoutOutputs>(snapshot); });
}
