// The missing files of the active collection through the exported interface: listed,
// searched for in a folder, and replaced one at a time.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/views/MissingSourceFileViews.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Lets a caller list the active collection's missing files, look for them in a folder and then
// replace one file reference per call. The two queries want an empty snapshot record of the right
// size, collect the session's records in a local vector and fill the snapshot only if the session
// succeeded. A filled snapshot is released through its own dispose export. The replacement call
// hands out no snapshot and reports through a single number whether anything changed.
template <typename Record> bool IsEmptySnapshot(const Record* record) noexcept
{
    return IsEmptyRecordOfSize(record);
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_get_missing_source_files_implementation(OrvexRuntimeHandle handle,
                                                           OrvexRuntimeMissingSourceFilesSnapshot* snapshot)
{
    // Insisting on an empty record keeps a second call from overwriting, and so losing, what an
    // earlier call stored there.
    return CoreEdit::Run(handle, IsEmptySnapshot(snapshot),
                         L"Missing source files snapshot output did not match the Core ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             // This vector dies when the lambda returns, so the snapshot must not
                             // be left pointing into it.
                             std::vector<Core::MissingSourceFileRecord> entries;
                             RuntimeResult listed = session.FindCoreMissingSourceFiles(entries);
                             // When listing fails, the snapshot stays as the caller passed it in
                             // and only the status reports the failure.
                             if (listed.Succeeded())
                             {
                                 PopulateMissingSourceFilesView(entries, *snapshot);
                             }
                             return listed;
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_match_missing_source_files_implementation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimeMissingSourceFileMatchQuery* query,
                                                             OrvexRuntimeMissingSourceFileMatchSnapshot* snapshot)
{
    // The query's reserved field must be 0, so a caller that leaves it unset may be refused. The
    // folder must be non-null, but neither empty text nor a folder that does not exist is detected
    // here.
    const bool valid =
        CoreEdit::HasSize(query) && query->folder != nullptr && query->reserved == 0 && IsEmptySnapshot(snapshot);
    return CoreEdit::Run(handle, valid, L"Missing source-file match query did not match the Core ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::filesystem::path folder =
                                 Core::Paths::FromWideText(CoreEdit::Text(query->folder));
                             std::vector<Core::MissingSourceFileMatchRecord> matches;
                             // The search gets the folder and the vector to fill; this export has
                             // nothing of its own to supply for the last two parameters.
                             RuntimeResult matched =
                                 session.MatchCoreMissingSourceFilesInDirectory(folder, matches, nullptr, {});
                             if (matched.Succeeded())
                             {
                                 PopulateMissingSourceFileMatchView(matches, *snapshot);
                             }
                             return matched;
                         });
}

OrvexRuntimeStatus orvex_runtime_core_apply_missing_source_file_replacement_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeMissingSourceFileReplacementArgs* args, std::uint32_t* updated)
{
    // Tested apart from the other arguments because the next step writes through this pointer. The
    // order matters: zeroing comes after the null test but before the args check, so every later
    // failure leaves the caller with 0.
    if (updated == nullptr)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.e3dc11f5e65b54da"));
    }
    *updated = 0;
    // Only the source id, setting key and path are required. The item, filter node and template
    // ids are optional, so they are left out of this check and handled below.
    const bool valid = CoreEdit::HasSize(args) && args->sourceId != nullptr && args->settingKey != nullptr &&
                       args->path != nullptr && args->reserved == 0;
    return CoreEdit::Run(
        handle, valid, L"Missing source-file replacement arguments did not match the Core ABI contract.",
        [&](ApplicationSession& session)
        {
            Core::MissingSourceFileReplacementRecord replacement;
            replacement.source_id = CoreEdit::Text(args->sourceId);
            // A null optional id becomes an empty string, so the session cannot tell an omitted id
            // from an empty one. The filter node and template ids follow the same rule.
            replacement.content_item_id = args->itemId == nullptr ? std::wstring() : CoreEdit::Text(args->itemId);
            replacement.path_key = CoreEdit::Text(args->settingKey);
            replacement.replacement_path = Core::Paths::FromWideText(CoreEdit::Text(args->path));
            replacement.filter_node_id =
                args->filterNodeId == nullptr ? std::wstring() : CoreEdit::Text(args->filterNodeId);
            replacement.template_id = args->templateId == nullptr ? std::wstring() : CoreEdit::Text(args->templateId);
            std::uint64_t count = 0;
            // The session method takes a list, so the single record is wrapped in one. Its count
            // is reduced to a yes or no: a count of 3 gives 1, a count of 0 gives 0. A successful
            // status with updated still 0 is therefore possible, and callers need to look at both.
            RuntimeResult applied = session.ApplyCoreMissingSourceFileReplacements({replacement}, count);
            if (applied.Succeeded())
            {
                *updated = count != 0 ? 1u : 0u;
            }
            return applied;
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_get_missing_source_files(
    OrvexRuntimeHandle runtime, OrvexRuntimeMissingSourceFilesSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_get_missing_source_files_implementation(runtime, snapshot); });
}

// Returns nothing, so it does not go through GuardStatusExport. The template argument names the
// owner type behind this kind of snapshot and must match what PopulateMissingSourceFilesView sets
// up.
extern "C" ORVEX_EXPORT void
orvex_runtime_missing_source_files_snapshot_dispose(OrvexRuntimeMissingSourceFilesSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedMissingSourceFiles>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_match_missing_source_files(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMissingSourceFileMatchQuery* query,
    OrvexRuntimeMissingSourceFileMatchSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_core_match_missing_source_files_implementation(runtime, query, snapshot); });
}

// Pairs with the match export only. The two snapshot kinds have different owner types, so one must
// not be released through the other's dispose function.
extern "C" ORVEX_EXPORT void
orvex_runtime_missing_source_file_match_snapshot_dispose(OrvexRuntimeMissingSourceFileMatchSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedMissingSourceFileMatches>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_apply_missing_source_file_replacement(
    OrvexRuntimeHandle runtime, const OrvexRuntimeMissingSourceFileReplacementArgs* args, uint32_t* updated)
{
    return GuardStatusExport(
        [&]
        { return orvex_runtime_core_apply_missing_source_file_replacement_implementation(runtime, args, updated); });
}
