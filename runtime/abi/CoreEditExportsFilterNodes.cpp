// The filter node exports: create on an owner's chain, remove, move and switch.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/core/domain/FilterRecords.h"

#include <vector>

namespace Orvex::Native::Runtime
{

// Turns C calls that edit filter nodes into ApplicationSession calls. An exported function runs
// its _implementation counterpart inside GuardStatusExport; that one folds its argument checks
// into one bool and hands it to CoreEdit::Run with a refusal message and a lambda. The lambda
// converts the texts and returns the session's result. It reads args with no checks of its own, so
// it depends on Run not calling it when the bool is false. HasSize stands first in the checks, so
// that && stops before another field is read if it fails.
OrvexRuntimeStatus orvex_runtime_core_create_filter_node_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreFilterCreateArgs* args)
{
    // Owner kinds 1 to 6 pass, so 0 and 7 are refused. The two texts are tested for null but not
    // for emptiness; an empty string goes on to the session.
    const bool valid = CoreEdit::HasSize(args) && args->ownerKind >= 1 && args->ownerKind <= 6 &&
                       args->ownerId != nullptr && args->filterKind != nullptr;
    return CoreEdit::Run(handle, valid, L"Core filter-node create arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring ownerId = CoreEdit::Text(args->ownerId);
                             const std::wstring filterKind = CoreEdit::Text(args->filterKind);
                             // The range check keeps the owner kind within 1 to 6, so the cast
                             // cannot change its value. The last argument is an empty default:
                             // nothing from the record is passed for it.
                             return session.CreateCoreFilterNode(static_cast<std::int32_t>(args->ownerKind), ownerId,
                                                                 filterKind, {});
                         });
}

OrvexRuntimeStatus orvex_runtime_core_remove_filter_node_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, L"Core filter-node remove arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.RemoveCoreFilterNode(CoreEdit::Text(args->id)); });
}

OrvexRuntimeStatus orvex_runtime_core_move_filter_node_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeCoreFilterMoveArgs* args)
{
    // moveKind must be 1 to 4, so 0 and 5 are refused before the session sees them. A kind that
    // passes is handed on as it stands.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr && args->moveKind >= 1 && args->moveKind <= 4;
    return CoreEdit::Run(handle, valid, L"Core filter-node move arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.MoveCoreFilterNode(CoreEdit::Text(args->id), args->moveKind); });
}

OrvexRuntimeStatus orvex_runtime_core_set_filter_node_enabled_implementation(OrvexRuntimeHandle handle,
                                                                             const OrvexRuntimeCoreFilterBoolArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    // A nonzero enabled counts as on: 2 becomes true and 0 becomes false.
    return CoreEdit::Run(handle, valid, L"Core filter-node enable arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.SetCoreFilterNodeEnabled(CoreEdit::Text(args->id), args->enabled != 0); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_create_filter_node(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterCreateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_filter_node_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_remove_filter_node(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_remove_filter_node_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_move_filter_node(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterMoveArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_move_filter_node_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_filter_node_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterBoolArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_filter_node_enabled_implementation(runtime, args); });
}
