// Actions on one saved mark session: deleting its marks, or exporting its ranges as
// clips one at a time with a running count of the clips finished and one progress over
// all of them. The session stays open and the mark session counts as being exported
// until the call returns, whatever the outcome.

#include "runtime/abi/OutputMarkingExports.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/VideoMarkProcessing.h"
#include "runtime/core/persistence/OutputMarkArtifacts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Caps the host's count before it is used to reserve memory and to walk the array.
constexpr std::uint64_t kMaximumRangeIds = 10'000;
constexpr std::size_t kMaximumIdLength = 512;
constexpr std::size_t kMaximumFolderLength = 32'767;
// The first and last action values also serve as the bounds of the accepted range, so a new action
// outside 1 to 4 needs the check in ApplyOutputMarkingAction changed as well. Values 3 and 4 take
// the export path; the others end once the session has prepared the action.
constexpr std::uint32_t kDeleteSession = 1;
constexpr std::uint32_t kExportListed = 3;
constexpr std::uint32_t kExportEvery = 4;

constexpr wchar_t kRecordInvalid[] = L"native.27e0bddcf1e451dc";
constexpr wchar_t kIdTooLong[] =
    L"automation.output.marking.history.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation";
constexpr wchar_t kCollectionMissing[] =
    L"automation.output.marking.history.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation2";
constexpr wchar_t kFolderInvalid[] = L"automation.output.marking.exportFolderInvalid";
constexpr wchar_t kSettingsInvalid[] = L"automation.output.marking.exportSettingsInvalid";
constexpr wchar_t kRangesInvalid[] = L"native.39d29f556cffa549";
constexpr wchar_t kNotReady[] = L"native.ddb84345b3d271ac";

OrvexRuntimeStatus Refused(OrvexRuntimeStatusCode code, const wchar_t* key)
{
    return MakeStatus(code, UiMessage(key));
}

// Turns a null pointer into an empty string, so optional fields such as the export folder need no
// null test of their own.
std::wstring Text(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

// Treats null and a zero-length string alike. Blanks count as content, so an id made of a single
// space passes.
bool Empty(const OrvexRuntimeChar16* text) noexcept
{
    return text == nullptr || text[0] == u'\0';
}

// Characters as the host counts them: a surrogate pair is one.
std::size_t Characters(const std::wstring& text) noexcept
{
    return text.size();
}

// Compares the raw bytes of the whole record, so a host that doesn't export has to clear all of
// it, not just the fields it knows.
bool SettingsAreZero(const OrvexRuntimeOutputMarkExportSettings& settings) noexcept
{
    static const OrvexRuntimeOutputMarkExportSettings zero{};
    return std::memcmp(&settings, &zero, sizeof(zero)) == 0;
}

// Ends the session operation begun for the call.
class OperationLease
{
public:
    explicit OperationLease(std::shared_ptr<ApplicationSession> session) noexcept : session_(std::move(session)) {}
    ~OperationLease() { session_->CompleteOperation(); }
    OperationLease(const OperationLease&) = delete;
    OperationLease& operator=(const OperationLease&) = delete;

private:
    std::shared_ptr<ApplicationSession> session_;
};

// Releases the mark session for further exports.
class ExportLease
{
public:
    ExportLease(std::shared_ptr<ApplicationSession> session, std::wstring artifactId) noexcept
        : session_(std::move(session)), artifactId_(std::move(artifactId))
    {
    }
    ~ExportLease()
    {
        try
        {
            // Caught here because an exception leaving a destructor would end the process.
            session_->CompleteOutputMarkExport(artifactId_);
        }
        catch (...)
        {
            // Nothing to report from a destructor; the coordinator keeps its own state.
        }
    }
    ExportLease(const ExportLease&) = delete;
    ExportLease& operator=(const ExportLease&) = delete;

private:
    std::shared_ptr<ApplicationSession> session_;
    std::wstring artifactId_;
};

// One clip's progress turned into the progress over every clip.
struct ExportProgress
{
    const OrvexRuntimeOutputMarkActionArgs* args = nullptr;
    std::uint32_t done = 0;
    std::size_t total = 1;

    // Finished clips count as 100 each, the running one adds its own percentage, and the sum is
    // divided by the number of clips. With 4 clips, 1 finished and the second at 50, the host is
    // told (100 + 50) / 4 = 37.5. The clip's own message is dropped for one fixed text.
    static void Trampoline(void* context, double percent, const OrvexRuntimeChar16*)
    {
        const auto* self = static_cast<const ExportProgress*>(context);
        if (self->args->progress_callback != nullptr)
        {
            self->args->progress_callback(self->args->progress_context,
                                          (static_cast<double>(self->done) * 100.0 + percent) /
                                              static_cast<double>(self->total),
                                          u"Exporting marked clips...");
        }
    }
};

} // namespace

// Validates and copies the whole request first, then runs it inside a session operation. A
// non-empty collectionId switches to the collection rules: the length limits apply and the family
// value isn't checked here. The count is zeroed ahead of the other checks, so a refused call
// reports 0.
OrvexRuntimeStatus ApplyOutputMarkingAction(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkActionArgs* args,
                                            std::uint32_t* exportedCount, const std::wstring& collectionId,
                                            bool requireFamily)
{
    if (exportedCount == nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"The export result could not be returned.");
    }
    *exportedCount = 0;
    const bool withCollection = !collectionId.empty();
    // Without a collection the family must be 1 or 2. The null and size tests come first because
    // the rest read the record, and an id count above 0 needs an array.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOutputMarkActionArgs) || args->reserved1 != 0 ||
        Empty(args->layout_id) || Empty(args->profile_id) || Empty(args->artifact_id) ||
        (!withCollection && args->family != 1 && args->family != 2) || args->action < kDeleteSession ||
        args->action > kExportEvery || args->range_id_count > kMaximumRangeIds ||
        (args->range_id_count > 0 && args->range_ids == nullptr))
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kRecordInvalid);
    }
    const std::wstring layoutId = Text(args->layout_id);
    const std::wstring profileId = Text(args->profile_id);
    const std::wstring artifactId = Text(args->artifact_id);
    if (withCollection && (Characters(collectionId) > kMaximumIdLength || Characters(layoutId) > kMaximumIdLength ||
                           Characters(profileId) > kMaximumIdLength || Characters(artifactId) > kMaximumIdLength))
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kIdTooLong);
    }
    const bool exporting = args->action == kExportListed || args->action == kExportEvery;
    const std::wstring folder = Text(args->export_folder);
    // An action that exports nothing must not carry export options: a folder or any non-zero
    // settings byte is refused rather than ignored.
    if (!exporting)
    {
        if (!folder.empty())
        {
            return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kFolderInvalid);
        }
        if (!SettingsAreZero(args->settings))
        {
            return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kSettingsInvalid);
        }
    }
    else if (!folder.empty() &&
             (Characters(folder) > kMaximumFolderLength || !Core::Paths::FromWideText(folder).has_root_directory()))
    {
        return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kFolderInvalid);
    }
    std::vector<std::wstring> rangeIds;
    rangeIds.reserve(static_cast<std::size_t>(args->range_id_count));
    // A single empty id refuses the whole call, so the session never gets a partly valid list. The
    // length limit applies only with a collection.
    for (std::uint64_t i = 0; i < args->range_id_count; ++i)
    {
        if (Empty(args->range_ids[i]))
        {
            return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kRangesInvalid);
        }
        rangeIds.push_back(Text(args->range_ids[i]));
        if (withCollection && Characters(rangeIds.back()) > kMaximumIdLength)
        {
            return Refused(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kRangesInvalid);
        }
    }

    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Nothing has been begun when this fails, so the lease is made only afterwards and the
            // host gets the CLOSING status.
            if (!session->TryBeginOperation())
            {
                return Refused(ORVEX_RUNTIME_STATUS_CLOSING, kNotReady);
            }
            const OperationLease operation(session);
            Core::PersistedOutputMarkArtifactRow artifact;
            const RuntimeResult prepared = session->PrepareOutputMarkAction(
                args->action, profileId, layoutId, static_cast<Core::PersistedOutputMarkFamily>(args->family),
                artifactId, std::move(rangeIds), collectionId, requireFamily, artifact);
            // For actions that don't export, the prepare call was the whole job and its result is
            // the answer. A failed export also leaves here, before the export lease exists.
            if (prepared.Failed() || !exporting)
            {
                return ToStatus(prepared);
            }
            // Declared after the operation lease and so destroyed before it: the mark session is
            // released while the session operation is still open. Swapping the two declarations
            // would reverse that.
            const ExportLease exportLease(session, artifactId);
            // Kept in a local for the whole loop because each clip's source_path points into it.
            const std::u16string media = Abi::ToAbiText(artifact.mediaPath);
            // With no ranges the total becomes 1 to keep the divisor above zero; the loop then
            // doesn't run and the call succeeds with a count of 0.
            ExportProgress progress{args, 0, std::max<std::size_t>(artifact.ranges.size(), 1)};
            for (const Core::PersistedOutputMarkRangeRow& range : artifact.ranges)
            {
                OrvexRuntimeVideoMarkProcessingArgs clip{};
                clip.struct_size = sizeof(clip);
                clip.kind = ORVEX_RUNTIME_VIDEO_MARK_KEEP;
                clip.source_path = media.c_str();
                clip.output_folder = args->export_folder;
                // Marks are stored in nanoseconds and the clip arguments want seconds, so
                // 2500000000 becomes 2.5.
                clip.mark_in_seconds = static_cast<double>(range.inTimestampNs) / 1'000'000'000.0;
                clip.mark_out_seconds = static_cast<double>(range.outTimestampNs) / 1'000'000'000.0;
                clip.progress_callback = &ExportProgress::Trampoline;
                clip.progress_context = &progress;
                // Recordings not marked completed are passed as a source that may still grow.
                clip.growing_source = artifact.completed ? 0u : 1u;
                OrvexRuntimeOwnedString output{};
                output.size = OwnedStringSize;
                OrvexRuntimeStatus status = ProcessVideoMarkArea(handle, &clip, &output, &args->settings);
                // Only the status and the count go back to the host, so the output string is freed
                // at once, before the status test, which covers the failure path too.
                DisposeOwnedString(output);
                // The first failing clip ends the export and its status goes to the host
                // undisposed. The count keeps the clips finished before it: with 3 ranges and a
                // failure in the second, the host reads 1.
                if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    return status;
                }
                // A success status isn't returned, so it is disposed here in each round. The count
                // goes up only after this, which means progress reported during a clip covers just
                // the clips before it.
                DisposeRuntimeStatus(status);
                *exportedCount = ++progress.done;
            }
            return OkStatus();
        });
}

namespace
{

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_marking_apply(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkActionArgs* args, uint32_t* exported_count)
{
    // The empty collection id selects the rules without a collection, so the family has to be 1 or
    // 2 on this route.
    return GuardStatusExport([&] { return ApplyOutputMarkingAction(runtime, args, exported_count, {}, false); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_output_marking_apply_in_collection(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkActionArgs* args, const OrvexRuntimeChar16* collection_id,
    uint32_t* exported_count)
{
    return GuardStatusExport(
        [&]
        {
            // An empty id has to be stopped here, because ApplyOutputMarkingAction would take it
            // as a call without a collection. As that function isn't reached, the count is zeroed
            // here; a null count pointer is tolerated on this path and the missing collection is
            // what gets reported.
            if (Empty(collection_id))
            {
                if (exported_count != nullptr)
                {
                    *exported_count = 0;
                }
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(kCollectionMissing));
            }
            return ApplyOutputMarkingAction(runtime, args, exported_count,
                                            Orvex::Native::Abi::FromAbiText(collection_id), false);
        });
}
