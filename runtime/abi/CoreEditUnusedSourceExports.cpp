// The unused sources of the active collection through the exported interface: counted,
// asked about and deleted. Every result is written 0 before the handle is resolved.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// A count result: refused when null, else 0 until the session method fills it.
template <typename Call>
OrvexRuntimeStatus RunWithCount(OrvexRuntimeHandle handle, std::uint64_t* count, const wchar_t* nullMessage,
                                Call&& call)
{
    // Comes before the write of 0 below, which needs a real address. It also means a null output
    // is reported without the handle being used at all.
    if (count == nullptr)
    {
        return CoreEdit::ContractFailure(nullMessage);
    }
    *count = 0;
    // The session method gets the host's own variable by reference, so it writes the number in
    // place and no copy step follows. The host should read the status before the number: 0 may
    // mean that nothing was found or that the call never got that far.
    return CoreEdit::Run(handle, true, {}, [&](ApplicationSession& session) { return call(session, *count); });
}

} // namespace

OrvexRuntimeStatus orvex_runtime_core_count_unused_existing_sources_implementation(OrvexRuntimeHandle handle,
                                                                                   std::uint64_t* count)
{
    // The lambda captures nothing because session and output both arrive as parameters. The
    // message is specific to this export so the host can tell which pointer was null.
    return RunWithCount(handle, count, L"Runtime unused-source count output pointer cannot be null.",
                        [](ApplicationSession& session, std::uint64_t& out)
                        { return session.CountCoreUnusedExistingSources(out); });
}

OrvexRuntimeStatus orvex_runtime_core_count_unused_existing_sources_by_type_implementation(OrvexRuntimeHandle handle,
                                                                                           std::uint32_t sourceType,
                                                                                           std::uint64_t* count)
{
    // `sourceType` is captured by reference, which works because the callback runs before this
    // function returns. The number is passed on as it came; this layer does not check its range.
    return RunWithCount(handle, count, L"Runtime typed unused-source count output pointer cannot be null.",
                        [&](ApplicationSession& session, std::uint64_t& out)
                        { return session.CountCoreUnusedExistingSourcesByType(sourceType, out); });
}

OrvexRuntimeStatus orvex_runtime_core_is_existing_source_unused_implementation(OrvexRuntimeHandle handle,
                                                                               const OrvexRuntimeCoreEntityIdArgs* args,
                                                                               std::uint32_t* unused)
{
    // The record is judged before the output pointer, so when both are wrong the host hears about
    // the record. In that case `unused` is not written either: the 0 is stored only after both
    // tests have passed.
    if (!CoreEdit::HasSize(args) || args->id == nullptr)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.329745fba4d99671"));
    }
    // Answered separately from the record check, with its own message, and needed before the write
    // of 0 below.
    if (unused == nullptr)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.2e26a2692c5414fa"));
    }
    *unused = 0;
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         {
                             // The session answers with a bool, while the interface uses a 32-bit
                             // number. The local keeps the two apart, and the host's variable
                             // changes only through the conversion to 1 or 0 below.
                             bool isUnused = false;
                             RuntimeResult asked =
                                 session.IsCoreExistingSourceUnused(CoreEdit::Text(args->id), isUnused);
                             // A failed question leaves the 0 from above in place. A host that
                             // reads 0 must therefore check the status too, since 0 with a failure
                             // does not mean that the source is in use.
                             if (asked.Succeeded())
                             {
                                 *unused = isUnused ? 1u : 0u;
                             }
                             // The session's result is returned unchanged, so its own reason for a
                             // refusal reaches the host.
                             return asked;
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_delete_unused_existing_source_implementation(OrvexRuntimeHandle handle,
                                                                const OrvexRuntimeCoreEntityIdArgs* args)
{
    // Run receives this flag and the message, and the callback reads `args->id` only on the
    // strength of it.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    // There is no count output here, unlike the two bulk deletions below, so the status is the
    // whole answer.
    return CoreEdit::Run(handle, valid, UiMessage(L"native.95fae29cfe3686b0"),
                         [&](ApplicationSession& session)
                         { return session.DeleteCoreUnusedExistingSource(CoreEdit::Text(args->id)); });
}

OrvexRuntimeStatus orvex_runtime_core_delete_unused_existing_sources_implementation(OrvexRuntimeHandle handle,
                                                                                    std::uint64_t* deleted)
{
    // Uses the same frame as the counting exports, with the output now holding the number the
    // deletion reports. The output pointer is required even if the host does not care about the
    // number, and a null one stops the call before anything is deleted.
    return RunWithCount(handle, deleted, L"Runtime unused-source deletion output pointer cannot be null.",
                        [](ApplicationSession& session, std::uint64_t& out)
                        { return session.DeleteCoreUnusedExistingSources(out); });
}

OrvexRuntimeStatus orvex_runtime_core_delete_unused_existing_sources_by_type_implementation(OrvexRuntimeHandle handle,
                                                                                            std::uint32_t sourceType,
                                                                                            std::uint64_t* deleted)
{
    // Same rule as the untyped deletion: a null output refuses the call before the session is
    // reached. The type is again handed over without a range check here.
    return RunWithCount(handle, deleted, L"Runtime typed unused-source deletion output pointer cannot be null.",
                        [&](ApplicationSession& session, std::uint64_t& out)
                        { return session.DeleteCoreUnusedExistingSourcesByType(sourceType, out); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_count_unused_existing_sources(OrvexRuntimeHandle runtime,
                                                                                            uint64_t* count)
{
    // The null tests happen inside the guarded lambda as well, so building their message, which
    // needs a string, is also covered by the guard.
    return GuardStatusExport(
        [&] { return orvex_runtime_core_count_unused_existing_sources_implementation(runtime, count); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_count_unused_existing_sources_by_type(
    OrvexRuntimeHandle runtime, uint32_t sourceType, uint64_t* count)
{
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_count_unused_existing_sources_by_type_implementation(runtime, sourceType, count);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_is_existing_source_unused(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args, uint32_t* unused)
{
    // Two pointers go through unchecked at this level; the implementation tests both, the record
    // first.
    return GuardStatusExport(
        [&] { return orvex_runtime_core_is_existing_source_unused_implementation(runtime, args, unused); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_unused_existing_source(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_delete_unused_existing_source_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_delete_unused_existing_sources(OrvexRuntimeHandle runtime,
                                                                                             uint64_t* deleted)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_delete_unused_existing_sources_implementation(runtime, deleted); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_delete_unused_existing_sources_by_type(
    OrvexRuntimeHandle runtime, uint32_t sourceType, uint64_t* deleted)
{
    // The exported parameters use the plain C integer names and the implementation the std ones.
    // They are the same types, so the pointer passes through without a cast.
    return GuardStatusExport(
        [&] {
            return orvex_runtime_core_delete_unused_existing_sources_by_type_implementation(runtime, sourceType,
                                                                                            deleted);
        });
}
