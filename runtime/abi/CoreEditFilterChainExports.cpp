// Filter parameter values, whole chains on the filter clipboard and filter presets
// through the core edit exports.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/core/domain/FilterRecords.h"

#include <cmath>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Lets a caller of the C interface set or preview filter parameters, copy and paste chains, and
// create, apply and remove presets. Each exported function wraps an implementation in
// GuardStatusExport; the implementation reduces its checks to one bool and gives it to
// CoreEdit::Run with the handle, a message and a lambda that calls the session. Copy and paste
// share one record test, and adding a preset reuses just the owner-kind part of it. The lambdas
// dereference args without testing again, so a pointer they rely on has to be covered by that
// bool.
bool OwnerKindValid(std::uint32_t ownerKind) noexcept
{
    // Zero lies outside the range, so a record whose ownerKind was left zeroed is refused. The
    // upper bound also means that the later casts to int32_t cannot change the value.
    return ownerKind >= 1 && ownerKind <= 6;
}

// Copy and paste both use this test, so they accept exactly the same records. A processingDomain
// of 1 or 2 passes, while 0 and 3 fail. HasSize is asked before any field is read.
bool ChainValid(const OrvexRuntimeCoreFilterChainArgs* args) noexcept
{
    return CoreEdit::HasSize(args) && OwnerKindValid(args->ownerKind) && args->ownerId != nullptr &&
           (args->processingDomain == 1 || args->processingDomain == 2);
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_set_filter_parameter_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreFilterParameterSetArgs* args)
{
    // valueKind decides which value field is examined. Kind 1 passes even with a NaN numberValue
    // and a null textValue, kind 2 needs a finite number, and kind 3 needs a text pointer. A
    // preview of 2 or more is refused for every kind.
    const bool valid = CoreEdit::HasSize(args) && args->nodeId != nullptr && args->parameterId != nullptr &&
                       args->valueKind >= 1 && args->valueKind <= 3 && args->preview <= 1 &&
                       (args->valueKind != 2 || std::isfinite(args->numberValue)) &&
                       (args->valueKind != 3 || args->textValue != nullptr);
    return CoreEdit::Run(handle, valid, L"Core filter-parameter set arguments did not match the F0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring nodeId = CoreEdit::Text(args->nodeId);
                             // Built once for both branches below, so a preview and a set made
                             // from the same record differ only in the session method that
                             // receives the value.
                             const Core::FilterParameterValueRecord value = CoreEdit::FilterParameterValue(*args);
                             // The check above let only 0 and 1 through, so the other branch means
                             // exactly 0.
                             return args->preview == 1 ? session.PreviewCoreFilterNodeParameter(nodeId, value)
                                                       : session.SetCoreFilterNodeParameter(nodeId, value);
                         });
}

// Passes just the owner and the processing domain to the session. The chain itself does not travel
// through the arguments, and the caller gets a status back.
OrvexRuntimeStatus orvex_runtime_core_copy_filter_chain_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeCoreFilterChainArgs* args)
{
    return CoreEdit::Run(handle, ChainValid(args),
                         L"Core filter-chain copy arguments did not match the F0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             // The text made from ownerId is a temporary that lives until the
                             // session call has returned.
                             return session.CopyCoreFilterChain(static_cast<std::int32_t>(args->ownerKind),
                                                                CoreEdit::Text(args->ownerId), args->processingDomain);
                         });
}

// Takes the same record as copy, but here the owner names the chain that receives the filters.
// Whether anything was copied beforehand is not tested here.
OrvexRuntimeStatus orvex_runtime_core_paste_filter_chain_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreFilterChainArgs* args)
{
    return CoreEdit::Run(handle, ChainValid(args),
                         L"Core filter-chain paste arguments did not match the F0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             return session.PasteCoreFilterChain(static_cast<std::int32_t>(args->ownerKind),
                                                                 CoreEdit::Text(args->ownerId), args->processingDomain);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_create_filter_preset_from_nodes_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeCoreFilterPresetCreateArgs* args)
{
    // The count must lie between 1 and MaxFilterPresetItems. The array pointer is tested, but its
    // entries are not, because a null entry has a meaning of its own in the loop below.
    const bool valid = CoreEdit::HasSize(args) && args->nodeIds != nullptr && args->nodeIdCount >= 1 &&
                       args->nodeIdCount <= Core::MaxFilterPresetItems && args->presetName != nullptr;
    return CoreEdit::Run(handle, valid, L"Core filter-preset create arguments did not match the F0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             // A null entry is an empty id, which the core reports as a missing filter.
                             std::vector<std::wstring> nodeIds;
                             // The count is already limited by the check above, so a huge
                             // nodeIdCount from the caller must not get as far as this allocation.
                             nodeIds.reserve(static_cast<std::size_t>(args->nodeIdCount));
                             // Order and duplicates are kept: ids A, B, A reach the session as
                             // three entries in that order.
                             for (std::uint64_t index = 0; index < args->nodeIdCount; ++index)
                             {
                                 nodeIds.push_back(CoreEdit::Text(args->nodeIds[index]));
                             }
                             const std::wstring name = CoreEdit::Text(args->presetName);
                             return session.CreateCoreFilterPresetFromNodes(nodeIds, name);
                         });
}

// Adds a filter to an owner from a stored preset. Unlike copy and paste, it neither checks nor
// passes a processing domain, so it tests the owner fields itself instead of calling ChainValid.
OrvexRuntimeStatus orvex_runtime_core_create_filter_node_from_preset_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeCoreFilterPresetInstantiateArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && OwnerKindValid(args->ownerKind) && args->ownerId != nullptr &&
                       args->presetId != nullptr;
    return CoreEdit::Run(handle, valid, L"Core filter-preset add arguments are invalid.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring ownerId = CoreEdit::Text(args->ownerId);
                             const std::wstring presetId = CoreEdit::Text(args->presetId);
                             return session.CreateCoreFilterNodeFromPreset(static_cast<std::int32_t>(args->ownerKind),
                                                                           ownerId, presetId);
                         });
}

OrvexRuntimeStatus orvex_runtime_core_remove_filter_preset_implementation(OrvexRuntimeHandle handle,
                                                                          const OrvexRuntimeCoreEntityIdArgs* args)
{
    // Only a null id is refused here. An empty or unknown id goes on to the session call.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, L"Core filter-preset remove arguments did not match the F0 ABI contract.",
                         [&](ApplicationSession& session)
                         { return session.RemoveCoreFilterPreset(CoreEdit::Text(args->id)); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The wrappers pass handle and record on untested. Null, range and kind checks live in the
// implementations, so they run inside the guard.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_filter_parameter(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterParameterSetArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_filter_parameter_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_copy_filter_chain(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterChainArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_copy_filter_chain_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_paste_filter_chain(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterChainArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_paste_filter_chain_implementation(runtime, args); });
}

// nodeIds and the strings it points to belong to the caller and must stay readable for the whole
// call, because they are converted inside the lambda and not up front.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_filter_preset_from_nodes(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterPresetCreateArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_create_filter_preset_from_nodes_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_filter_node_from_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreFilterPresetInstantiateArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_create_filter_node_from_preset_implementation(runtime, args); });
}

// Takes the general single-id record, so only the choice of function says that the id means a
// preset.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_remove_filter_preset(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_remove_filter_preset_implementation(runtime, args); });
}
