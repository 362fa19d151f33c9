// Panel operation jobs: the long operations of the host's panels run on a job lane
// through the same bodies as their standalone exports, with the runtime handle given
// to begin and a copy of the payload record made then. What an operation hands back
// becomes the job's panel result, owned by the outcome and freed by the record's own
// dispose when the job is released. The dynamic media template operations are run
// through their exported entries, whose only addition to the body is the exception
// guard that the job's worker also has; so are the settings snapshot, the scene edit
// hit test, the file browser, the replay export jobs, the browser dock replace and the
// remote source links.

#include "runtime/abi/jobs/CaptureWorkspacePanelOperation.h"

#include "runtime/abi/SourceDiscoveryExports.h"

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/guest.h"
#include "orvex/runtime/media_probes.h"
#include "orvex/runtime/ops.h"
#include "orvex/runtime/output_marking.h"
#include "orvex/runtime/platform.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/scene_edit.h"
#include "orvex/runtime/transitions.h"
#include "orvex/runtime/virtual_camera.h"
#include "orvex/runtime/window_state.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/LifecycleExports.h"
#include "runtime/abi/MediaProbeExports.h"
#include "runtime/abi/OperationsExports.h"
#include "runtime/abi/OutputMarkingExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/VideoMarkProcessing.h"
#include "runtime/abi/VirtualCameraExports.h"
#include "runtime/abi/jobs/BroadcastMarkPreviewJobs.h"
#include "runtime/abi/jobs/OwnedJobRecord.h"
#include "runtime/abi/jobs/OwnedWorkspaceArguments.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "browser-common/OBrowserState.h"
#include "foundation/text/Paths.h"
#include "runtime/core/settings/ReplayInputSettings.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/sound/SoundEffectsSession.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

using Core::MissingSourceFileScanProgress;
using Jobs::WorkspaceJobOutcome;

// Captures panel operations at begin and measures what they hand back.
// CaptureWorkspacePanelOperation checks the sub-kind, then Capture copies the payload and its
// texts into owned arguments and builds a closure around them; the closure and a byte estimate go
// into the request. When the job runs, the closure calls the operation and, if there is a record
// to hand over, passes it with its size to Publish, which fills the outcome. The order matters:
// records with rows or texts are measured through PanelViewBytes before they are published, so an
// oversized one throws and leaves the outcome without it.
constexpr std::uint64_t kPanelViewLimit = 16777216;
// An inclusive limit for one row array: 65536 rows pass this check and 65537 do not. The total
// view limit may still refuse fewer rows when they are wide.
constexpr std::uint64_t kPanelRowLimit = 65536;
// Limits one text before its units are multiplied by six. The view limit is reached earlier:
// 2796203 units already count as 16777218 bytes.
constexpr std::uint64_t kPanelTextUnitLimit = 4194304;
// An exclusive bound, like the other row bounds here: 41942 rows of 400 bytes make 16776800, and
// 41943 rows are refused.
constexpr std::uint64_t kVirtualCameraRowBound = 41943;
// With 320 bytes a row, 52428 rows make 16776960 and still fit the view limit, while 52429 would
// make 16777280.
constexpr std::uint64_t kTemplateRowBound = 52429;
// With 256 bytes a row, 65536 rows would equal the view limit exactly; as the bound is exclusive,
// 65535 is the largest count accepted.
constexpr std::uint64_t kTemplateFieldRowBound = 65536;
constexpr std::uint64_t kMaximumDocks = 1024;
constexpr std::uint64_t kExportFileRowBytes = 320;
// With 448 bytes a row, 37449 rows make 16777152, just under the view limit; one more would exceed
// it.
constexpr std::uint64_t kMarkingArtifactRowBound = 37450;

// Answers a sub-kind outside 1 to 46 and the two gaps, 30 and 34, before the payload is looked at.
OrvexRuntimeStatus NotAvailable()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                      UiMessage(L"native.259c8ef115213e74.WorkspacePanelOperations.context2"));
}

// An operation of an area whose jobs this runtime does not run yet answers as an
// unassigned job kind does.
OrvexRuntimeStatus StagedOperation()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.052cc4082b802008"));
}

// The host gets this one message for every std::invalid_argument thrown during capture; the text
// inside the exception is not passed on.
OrvexRuntimeStatus InvalidArguments()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                      UiMessage(L"native.259c8ef115213e74.WorkspacePanelOperations.context1"));
}

// Two capture refusals that say more than "not available": a help destination the
// jobs never open, and a diagnostic report target that is no absolute folder.
struct UnsupportedHelpDestination
{
};
// Neither of these two types derives from std::invalid_argument, so the general handler does not
// swallow them and each gets its own message.
struct InvalidDiagnosticTarget
{
};

// Gives a RuntimeResult and not an ABI status, because drafts are refused while the job runs,
// after begin has returned.
RuntimeResult DraftRefusal(const wchar_t* key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Adapts the dispose that takes a reference to the pointer form NewOwnedJobRecord is given.
void DisposeOwnedStringRecord(OrvexRuntimeOwnedString* text)
{
    DisposeOwnedString(*text);
}

// Frees the same three texts that sub-kind 9 measures. A new owned text in the record needs an
// entry in both places.
void DisposeRemoteSourceLinkRecord(OrvexRuntimeRemoteSourceLinkResult* links)
{
    DisposeOwnedString(links->shareLink);
    DisposeOwnedString(links->receiverLink);
    DisposeOwnedString(links->streamKey);
}

// Frees the two texts that sub-kind 45 measures after a successful prepare.
void DisposeMarkPreviewRecord(OrvexRuntimeOutputMarkPreviewSnapshot* preview)
{
    DisposeOwnedString(preview->media_path);
    DisposeOwnedString(preview->preview_token);
}

template <typename Result>
RuntimeResult Publish(WorkspaceJobOutcome& outcome, std::uint32_t subKind, std::shared_ptr<Result> record,
                      std::uint64_t bytes)
{
    // The kind is stored beside the record because records of many types go into the same field,
    // and a reader needs the sub-kind to know which one it holds.
    outcome.panelResultBytes = bytes;
    outcome.panelResult = std::move(record);
    outcome.panelResultKind = subKind;
    return RuntimeOk();
}

// Runs an operation that fills a record without texts of its own.
template <typename Args, typename Result, typename Operation>
Jobs::WorkspacePanelJobFunction PlainResultJob(OrvexRuntimeHandle handle, std::uint32_t subKind,
                                               std::shared_ptr<OwnedWorkspaceArguments<Args>> owned,
                                               Operation operation)
{
    // The shared arguments move into the closure, so the copied texts live as long as the job
    // function does. The operation is called with references, which lets small lambdas adapt entry
    // points of different shapes.
    return [handle, subKind, owned = std::move(owned), operation](WorkspaceJobOutcome& outcome,
                                                                  MissingSourceFileScanProgress&) -> RuntimeResult
    {
        // A fresh record for each run. If the operation fails, the record is released on return
        // and the outcome has no panel result from it.
        std::shared_ptr<Result> record = NewOwnedJobRecord<Result>();
        RuntimeResult status = ResultOf(operation(handle, owned->Get(), *record));
        if (status.Failed())
        {
            return status;
        }
        // The size of the structure is the whole cost, because this helper is for results with no
        // rows or texts outside the record.
        return Publish(outcome, subKind, std::move(record), sizeof(Result));
    };
}

// Runs an operation that hands back only its status.
template <typename Args, typename Operation>
Jobs::WorkspacePanelJobFunction StatusJob(OrvexRuntimeHandle handle,
                                          std::shared_ptr<OwnedWorkspaceArguments<Args>> owned, Operation operation)
{
    // The outcome and the progress are left alone; the operation's status is the job's whole
    // answer.
    return [handle, owned = std::move(owned), operation](WorkspaceJobOutcome&, MissingSourceFileScanProgress&)
    { return ResultOf(operation(handle, owned->Get())); };
}

Jobs::WorkspacePanelJobFunction
WaveformJob(OrvexRuntimeHandle handle, std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeImageSourceProbeArgs>> owned)
{
    return [handle, owned = std::move(owned)](WorkspaceJobOutcome& outcome,
                                              MissingSourceFileScanProgress&) -> RuntimeResult
    {
        std::shared_ptr<OrvexRuntimeWorkspaceWaveformResult> record =
            NewOwnedJobRecord<OrvexRuntimeWorkspaceWaveformResult>();
        // Taken from the array itself, so the count passed to the operation follows the record if
        // the array's length changes.
        constexpr std::uint32_t peakCount = sizeof(record->peaks) / sizeof(record->peaks[0]);
        // The path is the one argument used from the probe record. Peaks and duration are written
        // straight into the result, which spares a copy.
        RuntimeResult status = ResultOf(orvex_runtime_audio_waveform_implementation(
            handle, owned->Get().path, record->peaks, peakCount, &record->durationNanoseconds));
        if (status.Failed())
        {
            return status;
        }
        // The sub-kind is written out here because this function serves number 5 alone and does
        // not receive it as a parameter.
        return Publish(outcome, 5, std::move(record), sizeof(OrvexRuntimeWorkspaceWaveformResult));
    };
}

Jobs::WorkspacePanelJobFunction
VirtualCameraSetupJob(OrvexRuntimeHandle handle,
                      std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeVirtualCameraSetupArgs>> owned)
{
    return [handle, owned = std::move(owned)](WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress&)
    {
        // Starts at zero, so an operation that refuses before writing anything reports zero.
        std::uint32_t value = 0;
        RuntimeResult status =
            ResultOf(orvex_runtime_virtual_camera_prepare_setup_implementation(handle, owned->Get().slot, &value));
        // What the operation wrote is kept even when it then refused.
        outcome.affectedCount = value;
        return status;
    };
}

Jobs::WorkspacePanelJobFunction VirtualCameraSnapshotJob(OrvexRuntimeHandle handle)
{
    // Takes no arguments, since the snapshot depends on the handle alone. The setup record sent
    // with sub-kind 28 is checked at begin and then dropped.
    return [handle](WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        // The record gets its dispose before the call, so whatever a failing operation has filled
        // in is still released through it.
        std::shared_ptr<OrvexRuntimeVirtualCameraSnapshot> record =
            NewOwnedJobRecord<OrvexRuntimeVirtualCameraSnapshot>(&orvex_runtime_virtual_camera_snapshot_dispose);
        RuntimeResult status = ResultOf(orvex_runtime_virtual_camera_get_snapshot_implementation(handle, record.get()));
        if (status.Failed())
        {
            return status;
        }
        // Measuring starts from the record's own size, then adds the rows, then the texts those
        // rows point to.
        PanelViewBytes bytes(sizeof(OrvexRuntimeVirtualCameraSnapshot));
        // Has to come before the loop: it refuses an oversized count, or a null array with a count
        // above zero, before the first row is read.
        bytes.Rows(record->slots, record->count, 400, kVirtualCameraRowBound);
        for (std::uint64_t index = 0; index < record->count; ++index)
        {
            const OrvexRuntimeVirtualCameraSlotView& slot = record->slots[index];
            for (const OrvexRuntimeTextView* text :
                 {&slot.name, &slot.targetId, &slot.layoutId, &slot.layoutName, &slot.stateText, &slot.errorText})
            {
                bytes.Text(*text);
            }
        }
        return Publish(outcome, 28, std::move(record), bytes.Bytes());
    };
}

// Runs an operation that fills a snapshot record with rows, and measures them.
template <typename Args, typename Snapshot, typename Operation, typename Measure>
Jobs::WorkspacePanelJobFunction MeasuredSnapshotJob(OrvexRuntimeHandle handle, std::uint32_t subKind,
                                                    std::shared_ptr<OwnedWorkspaceArguments<Args>> owned,
                                                    void (*dispose)(Snapshot*), Operation operation, Measure measure)
{
    return [handle, subKind, owned = std::move(owned), dispose, operation,
            measure](WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        // The dispose is tied to the record before the operation runs, so it covers a failed
        // status and a measurement that throws.
        std::shared_ptr<Snapshot> record = NewOwnedJobRecord<Snapshot>(dispose);
        // Arguments and record are passed as pointers, the shape of the exported entries, so most
        // callers can hand over such an entry without a wrapping lambda.
        RuntimeResult status = ResultOf(operation(handle, &owned->Get(), record.get()));
        if (status.Failed())
        {
            return status;
        }
        PanelViewBytes bytes(sizeof(Snapshot));
        // May throw std::length_error for an oversized view. As nothing has been published yet,
        // the record is simply released.
        measure(*record, bytes);
        return Publish(outcome, subKind, std::move(record), bytes.Bytes());
    };
}

// A discovery: 112 bytes and the name and address of every sender.
template <typename Snapshot> void MeasureDiscovery(const Snapshot& snapshot, PanelViewBytes& bytes)
{
    // A bound of zero turns the separate row bound off. The general limit is enough here: 65536
    // rows of 112 bytes make 7340032, well inside the view limit.
    bytes.Rows(snapshot.sources, snapshot.count, 112, 0);
    for (std::uint64_t index = 0; index < snapshot.count; ++index)
    {
        bytes.Text(snapshot.sources[index].name);
        bytes.Text(snapshot.sources[index].address);
    }
}

void MeasureTemplates(const OrvexRuntimeDynamicMediaTemplateSnapshot& snapshot, PanelViewBytes& bytes)
{
    // Checks the array before the loop reads it, then counts 320 bytes a row. The six texts of a
    // row are charged one by one, so long names can reach the view limit with far fewer rows.
    bytes.Rows(snapshot.items, snapshot.itemCount, 320, kTemplateRowBound);
    for (std::uint64_t index = 0; index < snapshot.itemCount; ++index)
    {
        const OrvexRuntimeDynamicMediaTemplateView& item = snapshot.items[index];
        for (const OrvexRuntimeTextView* text :
             {&item.id, &item.sourceId, &item.templateId, &item.name, &item.createdUtc, &item.updatedUtc})
        {
            bytes.Text(*text);
        }
    }
}

void MeasureFieldValues(const OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot& snapshot, PanelViewBytes& bytes)
{
    // Same order as for the templates: the array is checked and charged first, and then the five
    // texts of each row.
    bytes.Rows(snapshot.items, snapshot.itemCount, 256, kTemplateFieldRowBound);
    for (std::uint64_t index = 0; index < snapshot.itemCount; ++index)
    {
        const OrvexRuntimeDynamicMediaTemplateFieldValueView& item = snapshot.items[index];
        for (const OrvexRuntimeTextView* text :
             {&item.contentItemId, &item.assignmentId, &item.fieldKey, &item.fieldValue, &item.updatedUtc})
        {
            bytes.Text(*text);
        }
    }
}

// Shared by the start and query jobs, sub-kinds 21 and 22, and by PanelResultBytes, so all three
// arrive at the same size for the same snapshot.
void MeasureExportJob(const OrvexRuntimeReplayExportJobSnapshot& snapshot, PanelViewBytes& bytes)
{
    bytes.Text(snapshot.status_text);
    bytes.Text(snapshot.current_file_path);
    // No separate bound is given, so the refusal comes from the view limit in Add: 52429 rows of
    // 320 bytes already make 16777280. The two texts charged above lower that count further.
    bytes.Rows(snapshot.files, snapshot.file_count, kExportFileRowBytes, 0);
    for (std::uint64_t index = 0; index < snapshot.file_count; ++index)
    {
        const OrvexRuntimeReplayExportFileView& file = snapshot.files[index];
        for (const OrvexRuntimeTextView* text :
             {&file.file_path, &file.event_id, &file.clip_id, &file.playlist_id, &file.item_id})
        {
            bytes.Text(*text);
        }
    }
}

// Needs the handle alone; its request is a bare size field that was checked at begin.
Jobs::WorkspacePanelJobFunction SettingsSnapshotJob(OrvexRuntimeHandle handle)
{
    return [handle](WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        std::shared_ptr<OrvexRuntimeCoreSettingsSnapshot> record =
            NewOwnedJobRecord<OrvexRuntimeCoreSettingsSnapshot>(&orvex_runtime_core_settings_snapshot_dispose);
        RuntimeResult status = ResultOf(orvex_runtime_core_get_settings_snapshot(handle, record.get()));
        if (status.Failed())
        {
            return status;
        }
        PanelViewBytes bytes(sizeof(OrvexRuntimeCoreSettingsSnapshot));
        // At 176 bytes a row, the general limit of 65536 rows comes to 11534336, so the rows alone
        // cannot exceed the view. The keys and text values are what may push it over.
        bytes.Rows(record->settings, record->settingCount, 176, 0);
        for (std::uint64_t index = 0; index < record->settingCount; ++index)
        {
            bytes.Text(record->settings[index].key);
            bytes.Text(record->settings[index].textValue);
        }
        return Publish(outcome, 32, std::move(record), bytes.Bytes());
    };
}

Jobs::WorkspacePanelJobFunction
HitTestJob(OrvexRuntimeHandle handle, std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeSceneEditHitTestArgs>> owned)
{
    return [handle, owned = std::move(owned)](WorkspaceJobOutcome& outcome,
                                              MissingSourceFileScanProgress&) -> RuntimeResult
    {
        // The three texts below belong to the record and are released through this dispose. The
        // job keeps the record whole and does not copy them out.
        std::shared_ptr<OrvexRuntimeSceneEditHitTestResult> record =
            NewOwnedJobRecord<OrvexRuntimeSceneEditHitTestResult>(&orvex_runtime_scene_edit_hit_test_result_dispose);
        RuntimeResult status = ResultOf(orvex_runtime_scene_edit_hit_test(handle, &owned->Get(), record.get()));
        if (status.Failed())
        {
            return status;
        }
        PanelViewBytes bytes(sizeof(OrvexRuntimeSceneEditHitTestResult));
        bytes.Text(record->hitItemId);
        bytes.Text(record->hitSourceId);
        bytes.Text(record->targetSceneId);
        return Publish(outcome, 35, std::move(record), bytes.Bytes());
    };
}

// Edits a replay input list the host is drafting; it reads no runtime state.
Jobs::WorkspacePanelJobFunction
ReplayInputDraftJob(std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeReplayInputDraftArgs>> owned)
{
    // Captures no runtime handle. All input comes from the copied arguments, so the result depends
    // on the draft the host sent and not on what the session holds.
    return [owned = std::move(owned)](WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        const OrvexRuntimeReplayInputDraftArgs& args = owned->Get();
        std::vector<Core::ReplayInputSetting> inputs;
        std::wstring encoded;
        try
        {
            // A null pointer is read as an empty text and left to the decoder to judge, because a
            // string view must not be built from it with a non-zero length.
            encoded = args.inputs.data == nullptr
                          ? std::wstring()
                          : Abi::FromAbiText(std::u16string_view(args.inputs.data, args.inputs.length));
        }
        catch (const std::invalid_argument&)
        {
            // Handled here because the handler in CaptureWorkspacePanelOperation covers begin
            // alone, and by now that call has returned.
            return DraftRefusal(L"replay.inputs.invalid.WorkspacePanelOperations1");
        }
        if (Core::DecodeReplayInputs(encoded, inputs).Failed())
        {
            return DraftRefusal(L"replay.inputs.invalid.WorkspacePanelOperations1");
        }
        // A local copy, because the arguments are read-only. The same variable goes into the edit
        // and then into the JSON handed back.
        std::uint64_t nextSlot = args.nextInputSlot;
        if (Core::EditReplayInputDraft(inputs, nextSlot, args.operation).Failed())
        {
            // Uses a different message from the decoding failures, so the host can tell an
            // unreadable list from an edit that could not be made.
            return DraftRefusal(L"replay.inputs.invalid.WorkspacePanelOperations2");
        }
        // The encoded list goes in without quotes or escaping, so the encoder's output must itself
        // be a JSON value. With a next slot of 4, the text ends in "NextInputSlot":4 and the
        // closing brace.
        const std::wstring text = L"{\"Inputs\":" + Core::EncodeReplayInputs(inputs) + L",\"NextInputSlot\":" +
                                  std::to_wstring(nextSlot) + L"}";
        std::shared_ptr<OrvexRuntimeOwnedString> record =
            NewOwnedJobRecord<OrvexRuntimeOwnedString>(&DisposeOwnedStringRecord);
        *record = MakeOwnedString(text);
        PanelViewBytes bytes(sizeof(OrvexRuntimeOwnedString));
        bytes.Text(*record);
        return Publish(outcome, 39, std::move(record), bytes.Bytes());
    };
}

// Runs an operation that fills an owned string, which becomes the panel result.
template <typename Args, typename Operation>
Jobs::WorkspacePanelJobFunction TextResultJob(OrvexRuntimeHandle handle, std::uint32_t subKind,
                                              std::shared_ptr<OwnedWorkspaceArguments<Args>> owned,
                                              Operation operation)
{
    return [handle, subKind, owned = std::move(owned), operation](WorkspaceJobOutcome& outcome,
                                                                  MissingSourceFileScanProgress&) -> RuntimeResult
    {
        // The record is itself an owned string, so its dispose is the small adapter above and not
        // an exported function.
        std::shared_ptr<OrvexRuntimeOwnedString> record =
            NewOwnedJobRecord<OrvexRuntimeOwnedString>(&DisposeOwnedStringRecord);
        RuntimeResult status = ResultOf(operation(handle, owned->Get(), *record));
        if (status.Failed())
        {
            return status;
        }
        PanelViewBytes bytes(sizeof(OrvexRuntimeOwnedString));
        bytes.Text(*record);
        // The byte count is already fixed by this point; moving the record in the same call does
        // not affect it.
        return Publish(outcome, subKind, std::move(record), bytes.Bytes());
    };
}

// The operations snapshot with its statistics rows: 176 bytes and three texts a row.
Jobs::WorkspacePanelJobFunction OperationsStatisticsJob(OrvexRuntimeHandle handle)
{
    return [handle](WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        std::shared_ptr<OrvexRuntimeOpsSnapshot> record =
            NewOwnedJobRecord<OrvexRuntimeOpsSnapshot>(&orvex_runtime_ops_snapshot_dispose);
        RuntimeResult status = ResultOf(PrepareOperationsStatisticsView(handle, *record));
        if (status.Failed())
        {
            return status;
        }
        PanelViewBytes bytes(sizeof(OrvexRuntimeOpsSnapshot));
        // The rows are checked before the loop touches them. At 176 bytes each they cannot fill
        // the view alone, as with the settings rows.
        bytes.Rows(record->facts, record->factCount, 176, 0);
        for (std::uint64_t index = 0; index < record->factCount; ++index)
        {
            const OrvexRuntimeOpsFactView& fact = record->facts[index];
            for (const OrvexRuntimeTextView* text : {&fact.category, &fact.name, &fact.value})
            {
                bytes.Text(*text);
            }
        }
        return Publish(outcome, 37, std::move(record), bytes.Bytes());
    };
}

// Resolves a help destination and opens it; the success carries the route's title as
// its message, so the host can say what opened.
Jobs::WorkspacePanelJobFunction
HelpRouteJob(OrvexRuntimeHandle handle, std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeOpsHelpRouteQuery>> owned)
{
    return [handle, owned = std::move(owned)](WorkspaceJobOutcome&, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        OrvexRuntimeOpsHelpRoute route{};
        route.size = sizeof(route);
        // A local guard frees the route on every way out: a failed resolve, a failed open, success
        // or an exception. It stands before the resolve call so that a partly filled route is
        // covered too.
        struct Disposed
        {
            OrvexRuntimeOpsHelpRoute& route;
            ~Disposed() { orvex_runtime_ops_help_route_dispose_implementation(&route); }
        } disposed{route};
        if (RuntimeResult resolved =
                ResultOf(orvex_runtime_ops_resolve_help_route_implementation(handle, &owned->Get(), &route));
            resolved.Failed())
        {
            return resolved;
        }
        OrvexRuntimeOpsShellOpenArgs open{};
        open.size = sizeof(open);
        // Borrowed pointers, not copies. They stay valid because the guard releases the route when
        // the function ends, after the open call.
        open.target = route.url.data;
        open.label = route.title.data;
        if (RuntimeResult opened = ResultOf(orvex_runtime_ops_open_shell_target_implementation(handle, &open));
            opened.Failed())
        {
            return opened;
        }
        RuntimeResult done = RuntimeOk();
        // Copies the title into the result before the guard frees it. A null title gives an empty
        // message and not a failure.
        done.message = route.title.data == nullptr ? std::wstring() : Abi::FromAbiText(route.title.data);
        return done;
    };
}

// Opens a guest's private chat link under the interface's own label for it.
Jobs::WorkspacePanelJobFunction
PrivateChatLinkJob(OrvexRuntimeHandle handle, std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeOpsShellOpenArgs>> owned)
{
    return [handle, owned = std::move(owned)](WorkspaceJobOutcome&, MissingSourceFileScanProgress&) -> RuntimeResult
    {
        // Looked up when the job runs and held in a local, because the open request below points
        // into this string during the call.
        const std::u16string label = Abi::ToAbiText(UiMessage(L"guest.private.openLinkContext"));
        // A copy of the record, since the owned one is read-only here. The target still points at
        // text held by the owned arguments, which the closure keeps alive.
        OrvexRuntimeOpsShellOpenArgs open = owned->Get();
        // Overwrites nothing the host sent: capture refuses a request that arrives with a label.
        open.label = label.c_str();
        return ResultOf(orvex_runtime_ops_open_shell_target_implementation(handle, &open));
    };
}

// The browser docks of a replace, copied with their texts beside the owned record.
struct OwnedDocks
{
    // Holds the texts the dock rows point to, so it must live as long as the rows do. Keeping both
    // in one shared object guarantees that.
    std::shared_ptr<OwnedWorkspaceArguments<OrvexRuntimeCustomBrowserDockReplaceArgs>> owned;
    // The owned record's docks field points into this vector. Growing it after capture could move
    // the rows and leave that pointer dangling.
    std::vector<OrvexRuntimeCustomBrowserDockView> docks;
};

std::shared_ptr<OwnedDocks> CaptureDocks(const OrvexRuntimeWorkspaceJobArgs& job)
{
    auto copy = std::make_shared<OwnedDocks>();
    copy->owned = CaptureJobArguments<OrvexRuntimeCustomBrowserDockReplaceArgs>(job);
    OrvexRuntimeCustomBrowserDockReplaceArgs& args = copy->owned->Edit();
    copy->owned->Copy(args.collectionId);
    // Checked before the count is multiplied or used to reserve memory. 1024 docks pass and 1025
    // do not; a null array is accepted with a count of zero.
    if (args.dockCount > kMaximumDocks || (args.dockCount != 0 && args.docks == nullptr))
    {
        throw std::invalid_argument("Invalid docks");
    }
    // The rows lie outside the payload record, so their size is added to the job's byte estimate
    // by hand.
    copy->owned->Charge(args.dockCount * sizeof(OrvexRuntimeCustomBrowserDockView));
    copy->docks.reserve(static_cast<std::size_t>(args.dockCount));
    for (std::uint64_t index = 0; index < args.dockCount; ++index)
    {
        OrvexRuntimeCustomBrowserDockView dock{};
        // Copied to a local first, so the size check and the text pointers are taken from the same
        // bytes and the host's row is left unmodified.
        std::memcpy(&dock, &args.docks[index], sizeof(dock));
        // One row of another size refuses the whole replace; rows are not skipped, which would
        // quietly drop a dock.
        if (dock.size != sizeof(dock))
        {
            throw std::invalid_argument("Invalid dock");
        }
        // The texts are taken over before the row is pushed, so the vector receives a row that no
        // longer depends on the host's memory.
        copy->owned->Copy(dock.id);
        copy->owned->Copy(dock.title);
        copy->owned->Copy(dock.url);
        copy->docks.push_back(dock);
    }
    // Set after the last push, when the storage no longer moves. An empty list gets null, so the
    // host's own array pointer does not survive the copy.
    args.docks = copy->docks.empty() ? nullptr : copy->docks.data();
    return copy;
}

// The sound effects command of the record, its texts converted at begin so that a
// text the command could not read refuses the job there.
SoundEffects::SoundEffectsRequest SoundEffectsRequestOf(const OrvexRuntimeSoundEffectArgs& args)
{
    SoundEffects::SoundEffectsRequest request;
    request.command = args.command;
    request.collectionId = FromDisplayTextView(args.collectionId);
    request.targetId = FromDisplayTextView(args.targetId);
    request.soundId = FromDisplayTextView(args.soundId);
    request.folderId = FromDisplayTextView(args.folderId);
    request.name = FromDisplayTextView(args.name);
    request.sourcePath = FromDisplayTextView(args.sourcePath);
    // Any non-zero value counts as true.
    request.flag = args.flag != 0;
    request.idsJson = FromDisplayTextView(args.idsJson);
    return request;
}

Jobs::WorkspacePanelJobFunction SoundEffectsJob(OrvexRuntimeHandle handle,
                                                std::shared_ptr<const SoundEffects::SoundEffectsRequest> request)
{
    // The converted request is shared and constant, so copying the closure does not copy its
    // texts, and a run cannot alter them.
    return [handle, request = std::move(request)](WorkspaceJobOutcome& outcome,
                                                  MissingSourceFileScanProgress&) -> RuntimeResult
    {
        std::shared_ptr<OrvexRuntimeOwnedString> record =
            NewOwnedJobRecord<OrvexRuntimeOwnedString>(&DisposeOwnedStringRecord);
        std::wstring text;
        // The session is looked up from the handle when the job runs, not at begin. The command
        // writes its answer into the local text by reference, and it is used after the status has
        // been checked.
        RuntimeResult status = ResultOf(WithResolvedRuntime(
            handle, [&](const std::shared_ptr<ApplicationSession>& session)
            { return ToStatus(session->ExecuteSoundEffectsCommand(*request, text)); }));
        if (status.Failed())
        {
            return status;
        }
        *record = MakeOwnedString(text);
        PanelViewBytes bytes(sizeof(OrvexRuntimeOwnedString));
        bytes.Text(*record);
        return Publish(outcome, 38, std::move(record), bytes.Bytes());
    };
}

// A record of its size alone.
void CheckSizeOnlyRecord(const OrvexRuntimeWorkspaceJobArgs& job, const char* refusal)
{
    // Stays zero when the payload is missing or has the wrong length, so the single comparison
    // below refuses those cases as well as a wrong value.
    std::uint32_t size = 0;
    if (job.payload != nullptr && job.payloadSize == sizeof(size))
    {
        // Copied bytewise, so the payload needs no particular alignment. The one accepted request
        // is four bytes holding the number 4.
        std::memcpy(&size, job.payload, sizeof(size));
    }
    if (size != sizeof(size))
    {
        throw std::invalid_argument(refusal);
    }
}

// The marking layout: 56 bytes, 448 per session row and 304 per range row, and the
// texts of each row.
void MeasureMarkingLayout(const OrvexRuntimeOutputMarkingLayoutSnapshot& snapshot, PanelViewBytes& bytes)
{
    // The session rows come first and have their own bound. What they and their texts use is gone
    // from the budget that the range rows share.
    bytes.Rows(snapshot.artifacts, snapshot.artifact_count, 448, kMarkingArtifactRowBound);
    for (std::uint64_t index = 0; index < snapshot.artifact_count; ++index)
    {
        const OrvexRuntimeOutputMarkArtifactView& row = snapshot.artifacts[index];
        for (const OrvexRuntimeTextView* text : {&row.artifact_id, &row.layout_id, &row.layout_name, &row.profile_id,
                                                 &row.profile_name, &row.media_path, &row.manual_sidecar_path,
                                                 &row.auto_sidecar_path})
        {
            bytes.Text(*text);
        }
    }
    // Without a bound of its own, this is limited by what is left of the view: 55189 rows of 304
    // bytes would exceed it even alone.
    bytes.Rows(snapshot.ranges, snapshot.range_count, 304, 0);
    for (std::uint64_t index = 0; index < snapshot.range_count; ++index)
    {
        const OrvexRuntimeOutputMarkRangeView& row = snapshot.ranges[index];
        for (const OrvexRuntimeTextView* text :
             {&row.artifact_id, &row.range_id, &row.source_occurrence_id, &row.source_id, &row.source_name})
        {
            bytes.Text(*text);
        }
    }
}

// The progress callback of the operations that report a percentage: thousandths of a
// percent, clamped to 0..100 %, into the job's progress value.
void PanelProgress(void* context, double percent, const OrvexRuntimeChar16*)
{
    // A missing context or a NaN or infinite percentage is ignored, so the last value reported
    // stays in place.
    if (context == nullptr || !std::isfinite(percent))
    {
        return;
    }
    // The range is limited before the cast, because converting a negative or too large double to
    // an unsigned integer is undefined. For example, 42.5 becomes 42500, -3 becomes 0 and 250
    // becomes 100000.
    const std::uint64_t value = percent < 0.0    ? 0
                                : percent > 100.0 ? 100000
                                                  : static_cast<std::uint64_t>(percent * 1000.0);
    // The context must be the address of a MissingSourceFileScanProgress, because the cast cannot
    // check it. Both jobs that install this callback pass their own progress argument.
    static_cast<MissingSourceFileScanProgress*>(context)->entries_scanned.store(value);
}

// The job fills the progress fields itself; a host that sets them is refused.
template <typename Args> void RefuseHostProgress(const Args& args)
{
    // Either field alone is enough to refuse. Checking at begin tells the host at once, where the
    // job would otherwise just overwrite its values.
    if (args.progress_callback != nullptr || args.progress_context != nullptr)
    {
        throw std::invalid_argument("Invalid panel arguments");
    }
}

// The job's collection text, owned by the job function; empty when the job had none.
struct OwnedCollection
{
    // In the initialisers, text names the parameter and not the member, so both members are
    // derived from the pointer that was passed in.
    explicit OwnedCollection(const OrvexRuntimeChar16* text)
        : present(text != nullptr), text(text == nullptr ? std::u16string() : std::u16string(text))
    {
    }

    // Gives null back for a job that had no collection text and a pointer to an empty string for
    // one that sent an empty text. The pointer is good while this object lives.
    const OrvexRuntimeChar16* Pointer() const { return present ? text.c_str() : nullptr; }
    // Loses that difference: a missing and an empty text both become an empty string, which the
    // marking jobs treat as no collection.
    std::wstring Wide() const { return Abi::FromAbiText(std::u16string_view(text)); }

    // Kept apart from the text because an empty string alone could not show whether the host
    // passed null.
    bool present;
    std::u16string text;
};

// Builds the job function of one sub-kind and its byte estimate; throws
// std::invalid_argument for a payload it refuses.
bool Capture(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
             Jobs::WorkspacePanelJobFunction& function, std::uint64_t& bytes)
{
    const std::uint32_t subKind = job.subKind;
    // Most cases follow one order that matters. Texts are copied first so that they count in
    // Bytes, the estimate is read next, and the owned arguments are moved into the closure last,
    // since the pointer is null after that.
    switch (subKind)
    {
    case 1:
    case 2:
    case 3:
    case 5:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeImageSourceProbeArgs>(job);
        owned->Copy(owned->Edit().path);
        bytes = owned->Bytes();
        // The waveform shares the probe's argument record but has a different result type, so it
        // leaves before the probe is chosen.
        if (subKind == 5)
        {
            function = WaveformJob(handle, std::move(owned));
            return true;
        }
        using Probe = OrvexRuntimeStatus (*)(OrvexRuntimeHandle, const OrvexRuntimeImageSourceProbeArgs*,
                                             OrvexRuntimeImageSourceProbeResult*);
        // Chosen at begin, so the closure carries one plain function pointer. Sub-kind 1 takes the
        // image probe, 2 the image sequence probe, and 3 is what remains.
        const Probe probe = subKind == 1   ? &orvex_runtime_image_source_probe_implementation
                            : subKind == 2 ? &orvex_runtime_image_sequence_source_probe_implementation
                                           : &orvex_runtime_presentation_source_probe_implementation;
        function = PlainResultJob<OrvexRuntimeImageSourceProbeArgs, OrvexRuntimeImageSourceProbeResult>(
            handle, subKind, std::move(owned),
            [probe](OrvexRuntimeHandle runtime, const OrvexRuntimeImageSourceProbeArgs& args,
                    OrvexRuntimeImageSourceProbeResult& result) { return probe(runtime, &args, &result); });
        return true;
    }
    case 4:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeVideoSourceProbeArgs>(job);
        owned->Copy(owned->Edit().path);
        bytes = owned->Bytes();
        function = PlainResultJob<OrvexRuntimeVideoSourceProbeArgs, OrvexRuntimeVideoSourceProbeResult>(
            handle, subKind, std::move(owned),
            [](OrvexRuntimeHandle runtime, const OrvexRuntimeVideoSourceProbeArgs& args,
               OrvexRuntimeVideoSourceProbeResult& result)
            { return orvex_runtime_video_source_probe_implementation(runtime, &args, &result); });
        return true;
    }
    case 6:
    {
        // The arguments have no text to copy here, so the estimate is what the captured record
        // alone reports.
        auto owned = CaptureJobArguments<OrvexRuntimeNdiDiscoveryArgs>(job);
        bytes = owned->Bytes();
        function = MeasuredSnapshotJob(handle, subKind, std::move(owned),
                                       &orvex_runtime_ndi_source_discovery_snapshot_dispose,
                                       &orvex_runtime_ndi_discover_sources_implementation,
                                       &MeasureDiscovery<OrvexRuntimeNdiSourceDiscoverySnapshot>);
        return true;
    }
    case 7:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOmtDiscoveryArgs>(job);
        bytes = owned->Bytes();
        function = MeasuredSnapshotJob(handle, subKind, std::move(owned),
                                       &orvex_runtime_omt_source_discovery_snapshot_dispose,
                                       &orvex_runtime_omt_discover_sources_implementation,
                                       &MeasureDiscovery<OrvexRuntimeOmtSourceDiscoverySnapshot>);
        return true;
    }
    case 8:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeWorkspaceFileBrowserArgs>(job);
        // A reference into the owned record, so the copies below replace the host's pointers in
        // the record that the job will read.
        OrvexRuntimeWorkspaceFileBrowserArgs& args = owned->Edit();
        owned->Copy(args.folder);
        owned->Copy(args.search);
        owned->Copy(args.observerKey);
        // A list of texts is copied with its count, so the job does not return to the host's array
        // when it runs.
        owned->Copy(args.seenPaths, args.seenPathCount);
        bytes = owned->Bytes();
        function = TextResultJob(handle, subKind, std::move(owned),
                                 [](OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceFileBrowserArgs& query,
                                    OrvexRuntimeOwnedString& json)
                                 { return orvex_runtime_file_browser_query(runtime, &query, &json); });
        return true;
    }
    case 9:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeRemoteSourceLinkArgs>(job);
        owned->Copy(owned->Edit().sourceText);
        bytes = owned->Bytes();
        // Written out here because the result holds three owned texts, while TextResultJob handles
        // a single owned string.
        function = [handle, owned = std::move(owned)](WorkspaceJobOutcome& outcome,
                                                      MissingSourceFileScanProgress&) -> RuntimeResult
        {
            std::shared_ptr<OrvexRuntimeRemoteSourceLinkResult> record =
                NewOwnedJobRecord<OrvexRuntimeRemoteSourceLinkResult>(&DisposeRemoteSourceLinkRecord);
            RuntimeResult status =
                ResultOf(orvex_runtime_create_remote_source_link(handle, &owned->Get(), record.get()));
            if (status.Failed())
            {
                return status;
            }
            PanelViewBytes measure(sizeof(OrvexRuntimeRemoteSourceLinkResult));
            for (const OrvexRuntimeOwnedString* text : {&record->shareLink, &record->receiverLink, &record->streamKey})
            {
                measure.Text(*text);
            }
            return Publish(outcome, 9, std::move(record), measure.Bytes());
        };
        return true;
    }
    case 45:
    case 46:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOutputMarkRangeArgs>(job);
        OrvexRuntimeOutputMarkRangeArgs& args = owned->Edit();
        // Iterates over the addresses of the fields, not their values, so Copy can replace each
        // pointer inside the record. Looping over plain values would change temporaries and leave
        // the host's pointers behind.
        for (const OrvexRuntimeChar16** text : {&args.layout_id, &args.profile_id, &args.artifact_id, &args.range_id})
        {
            owned->Copy(*text);
        }
        bytes = owned->Bytes();
        // Converted at begin into a string of its own, so a collection text that cannot be
        // converted refuses the job here and the temporary holder may go away.
        const std::wstring collection = OwnedCollection(job.text24).Wide();
        if (subKind == 46)
        {
            // Releasing a preview hands back just a status, so it shares the argument record with
            // the prepare job but not its result path.
            function = StatusJob(handle, std::move(owned),
                                 [collection](OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkRangeArgs& release)
                                 { return ReleaseBroadcastMarkPreview(runtime, release, collection); });
            return true;
        }
        function = [handle, owned = std::move(owned), collection](WorkspaceJobOutcome& outcome,
                                                                  MissingSourceFileScanProgress&) -> RuntimeResult
        {
            std::shared_ptr<OrvexRuntimeOutputMarkPreviewSnapshot> record =
                NewOwnedJobRecord<OrvexRuntimeOutputMarkPreviewSnapshot>(&DisposeMarkPreviewRecord);
            RuntimeResult status = ResultOf(PrepareBroadcastMarkPreview(handle, owned->Get(), collection, *record));
            if (status.Failed())
            {
                return status;
            }
            // The two texts counted here are the ones DisposeMarkPreviewRecord frees, so size and
            // clean-up cover the same fields.
            PanelViewBytes measure(sizeof(OrvexRuntimeOutputMarkPreviewSnapshot));
            measure.Text(record->media_path);
            measure.Text(record->preview_token);
            return Publish(outcome, 45, std::move(record), measure.Bytes());
        };
        return true;
    }
    case 10:
    case 12:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOutputMarkingLayoutArgs>(job);
        owned->Copy(owned->Edit().layout_id);
        owned->Copy(owned->Edit().profile_id);
        bytes = owned->Bytes();
        // Toggling a mark and reading the layout take the same arguments; the toggle ends here
        // with a status and does not look at the job's collection.
        if (subKind == 12)
        {
            function = StatusJob(handle, std::move(owned),
                                 [](OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs& args)
                                 { return orvex_runtime_output_toggle_manual_mark(runtime, &args); });
            return true;
        }
        const std::wstring collection = OwnedCollection(job.text24).Wide();
        // A lambda stands between the helper and CopyOutputMarkingLayout because that function
        // also wants the collection and a flag saying whether one was given. A null or empty text
        // makes the flag false.
        function = MeasuredSnapshotJob(
            handle, subKind, std::move(owned), &orvex_runtime_output_marking_layout_snapshot_dispose,
            [collection](OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkingLayoutArgs* args,
                         OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot)
            { return CopyOutputMarkingLayout(runtime, args, snapshot, collection, !collection.empty()); },
            &MeasureMarkingLayout);
        return true;
    }
    case 11:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOutputMarkActionArgs>(job);
        OrvexRuntimeOutputMarkActionArgs& args = owned->Edit();
        // Done before the texts are copied, so a request with a progress callback is refused
        // without further work.
        RefuseHostProgress(args);
        for (const OrvexRuntimeChar16** text : {&args.layout_id, &args.profile_id, &args.artifact_id,
                                                &args.export_folder})
        {
            owned->Copy(*text);
        }
        // The range ids are an array of texts and need their count; the four single texts above
        // are copied one at a time.
        owned->Copy(args.range_ids, args.range_id_count);
        bytes = owned->Bytes();
        function = [handle, owned = std::move(owned), collection = OwnedCollection(job.text24).Wide()](
                       WorkspaceJobOutcome& outcome, MissingSourceFileScanProgress& progress) -> RuntimeResult
        {
            // A local copy that can take the progress fields without changing the owned record.
            // Its text pointers still refer to the owned arguments, which the closure holds.
            OrvexRuntimeOutputMarkActionArgs args = owned->Get();
            args.progress_callback = &PanelProgress;
            // The worker's progress object is known only when the job runs, which is why these two
            // fields are filled here and not at begin.
            args.progress_context = &progress;
            std::uint32_t exported = 0;
            RuntimeResult status =
                ResultOf(ApplyOutputMarkingAction(handle, &args, &exported, collection, !collection.empty()));
            // Stored before the status is returned and whatever it says, so an action that fails
            // part way still reports the count it had written.
            outcome.affectedCount = exported;
            return status;
        };
        return true;
    }
    case 29:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeVideoMarkProcessingArgs>(job);
        OrvexRuntimeVideoMarkProcessingArgs& args = owned->Edit();
        RefuseHostProgress(args);
        owned->Copy(args.source_path);
        owned->Copy(args.output_folder);
        bytes = owned->Bytes();
        function = [handle, owned = std::move(owned)](WorkspaceJobOutcome& outcome,
                                                      MissingSourceFileScanProgress& progress) -> RuntimeResult
        {
            // Copied for the same reason as in the marking action: the callback and its context
            // are added per run, while the owned record stays as captured.
            OrvexRuntimeVideoMarkProcessingArgs args = owned->Get();
            args.progress_callback = &PanelProgress;
            args.progress_context = &progress;
            // The operation hands back a single owned text. The job is not built with
            // TextResultJob because it also needs the progress object, which that helper ignores.
            std::shared_ptr<OrvexRuntimeOwnedString> record =
                NewOwnedJobRecord<OrvexRuntimeOwnedString>(&DisposeOwnedStringRecord);
            RuntimeResult status = ResultOf(ProcessVideoMarkArea(handle, &args, record.get(), nullptr));
            if (status.Failed())
            {
                return status;
            }
            PanelViewBytes measure(sizeof(OrvexRuntimeOwnedString));
            measure.Text(*record);
            return Publish(outcome, 29, std::move(record), measure.Bytes());
        };
        return true;
    }
    case 44:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOutputMarkRangeArgs>(job);
        OrvexRuntimeOutputMarkRangeArgs& args = owned->Edit();
        // All four ids are copied through the addresses of their fields, as for the preview jobs
        // that use the same record.
        for (const OrvexRuntimeChar16** text : {&args.layout_id, &args.profile_id, &args.artifact_id, &args.range_id})
        {
            owned->Copy(*text);
        }
        bytes = owned->Bytes();
        function = StatusJob(handle, std::move(owned),
                             [collection = std::make_shared<const OwnedCollection>(job.text24)](
                                 OrvexRuntimeHandle runtime, const OrvexRuntimeOutputMarkRangeArgs& args)
                             {
                                 // Pointer keeps a missing collection distinct from an empty one,
                                 // which a converted string would not. The shared holder keeps
                                 // that pointer valid during the call.
                                 return orvex_runtime_output_marking_range_update_in_collection(runtime, &args,
                                                                                                collection->Pointer());
                             });
        return true;
    }
    case 13:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateSnapshotArgs>(job);
        owned->Copy(owned->Edit().sourceId);
        bytes = owned->Bytes();
        // The exported entry already has the shape the helper calls: handle, argument pointer,
        // snapshot pointer. No lambda is needed.
        function = MeasuredSnapshotJob(handle, subKind, std::move(owned),
                                       &orvex_runtime_dynamic_media_template_snapshot_dispose,
                                       &orvex_runtime_dynamic_media_template_get_snapshot, &MeasureTemplates);
        return true;
    }
    case 14:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs>(job);
        owned->Copy(owned->Edit().contentItemId);
        owned->Copy(owned->Edit().assignmentId);
        bytes = owned->Bytes();
        function = MeasuredSnapshotJob(
            handle, subKind, std::move(owned), &orvex_runtime_dynamic_media_template_field_value_snapshot_dispose,
            &orvex_runtime_dynamic_media_template_field_values_get_snapshot, &MeasureFieldValues);
        return true;
    }
    case 15:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs>(job);
        owned->Copy(owned->Edit().contentItemId);
        owned->Copy(owned->Edit().assignmentId);
        // The array pointer and its count both come from the owned record, so the count used is
        // the one captured with the payload.
        owned->Copy(owned->Edit().values, owned->Get().valueCount);
        bytes = owned->Bytes();
        function =
            StatusJob(handle, std::move(owned),
                      [](OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs& args)
                      { return orvex_runtime_dynamic_media_template_field_values_set(runtime, &args); });
        return true;
    }
    case 16:
    case 17:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateContentStateArgs>(job);
        owned->Copy(owned->Edit().contentItemId);
        owned->Copy(owned->Edit().assignmentId);
        bytes = owned->Bytes();
        // Both sub-kinds name the same content item and assignment: 17 writes the state and
        // answers with a status, 16 reads it into a result record.
        if (subKind == 17)
        {
            function =
                StatusJob(handle, std::move(owned),
                          [](OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateContentStateArgs& args)
                          { return orvex_runtime_dynamic_media_template_content_state_set(runtime, &args); });
            return true;
        }
        // The state is published with the structure's size alone, so a text or array added to that
        // record would have to move to a measured job.
        function = PlainResultJob<OrvexRuntimeDynamicMediaTemplateContentStateArgs,
                                  OrvexRuntimeDynamicMediaTemplateContentState>(
            handle, subKind, std::move(owned),
            [](OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateContentStateArgs& args,
               OrvexRuntimeDynamicMediaTemplateContentState& state)
            { return orvex_runtime_dynamic_media_template_content_state_get(runtime, &args, &state); });
        return true;
    }
    case 18:
    case 19:
    {
        // The add and update records share one layout: three texts after the size.
        static_assert(sizeof(OrvexRuntimeDynamicMediaTemplateAddArgs) ==
                      sizeof(OrvexRuntimeDynamicMediaTemplateUpdateArgs));
        // The branches stay apart although the records match in size, because the first text
        // differs: a source id when adding, an assignment id when updating.
        if (subKind == 18)
        {
            auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateAddArgs>(job);
            owned->Copy(owned->Edit().sourceId);
            owned->Copy(owned->Edit().templateId);
            owned->Copy(owned->Edit().name);
            bytes = owned->Bytes();
            function = StatusJob(handle, std::move(owned),
                                 [](OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateAddArgs& args)
                                 { return orvex_runtime_dynamic_media_template_add(runtime, &args); });
            return true;
        }
        auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateUpdateArgs>(job);
        owned->Copy(owned->Edit().assignmentId);
        owned->Copy(owned->Edit().templateId);
        owned->Copy(owned->Edit().name);
        bytes = owned->Bytes();
        function = StatusJob(handle, std::move(owned),
                             [](OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateUpdateArgs& args)
                             { return orvex_runtime_dynamic_media_template_update(runtime, &args); });
        return true;
    }
    case 20:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeDynamicMediaTemplateDeleteArgs>(job);
        // The assignment id is the one text this record needs, and it must be copied before the
        // estimate is read.
        owned->Copy(owned->Edit().assignmentId);
        bytes = owned->Bytes();
        function = StatusJob(handle, std::move(owned),
                             [](OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateDeleteArgs& args)
                             { return orvex_runtime_dynamic_media_template_delete(runtime, &args); });
        return true;
    }
    case 21:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeReplayExportArgs>(job);
        OrvexRuntimeReplayExportArgs& args = owned->Edit();
        // Lists ten text fields; two more and the selected ids follow below. A text field added to
        // the record must be added here as well, or the job would read the host's memory after
        // begin has returned.
        for (const OrvexRuntimeChar16** text :
             {&args.session_directory, &args.output_file, &args.output_folder, &args.file_base_name, &args.event_id,
              &args.clip_id, &args.playlist_id, &args.item_id, &args.tag, &args.output_profile_id})
        {
            owned->Copy(*text);
        }
        owned->Copy(args.selected_event_ids, args.selected_event_id_count);
        owned->Copy(args.collection_id);
        owned->Copy(args.saved_session_id);
        bytes = owned->Bytes();
        // Starting an export answers with the same snapshot type that sub-kind 22 reads, so both
        // use one dispose and one measure function.
        function = MeasuredSnapshotJob(handle, subKind, std::move(owned),
                                       &orvex_runtime_replay_export_job_snapshot_dispose,
                                       &orvex_runtime_replay_start_export_job, &MeasureExportJob);
        return true;
    }
    case 22:
    case 23:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeReplayExportJobArgs>(job);
        owned->Copy(owned->Edit().collection_id);
        bytes = owned->Bytes();
        // Reading and cancelling use the same arguments. The read returns a measured snapshot, the
        // cancel a bare status.
        if (subKind == 22)
        {
            function = MeasuredSnapshotJob(handle, subKind, std::move(owned),
                                           &orvex_runtime_replay_export_job_snapshot_dispose,
                                           &orvex_runtime_replay_get_export_job, &MeasureExportJob);
            return true;
        }
        function = StatusJob(handle, std::move(owned),
                             [](OrvexRuntimeHandle runtime, const OrvexRuntimeReplayExportJobArgs& args)
                             { return orvex_runtime_replay_cancel_export_job(runtime, &args); });
        return true;
    }
    case 24:
    case 28:
    {
        // Both sub-kinds must send a valid setup record, although its slot matters to the setup
        // job alone.
        auto owned = CaptureJobArguments<OrvexRuntimeVirtualCameraSetupArgs>(job);
        bytes = owned->Bytes();
        // The arguments are moved in the setup branch only; for the snapshot they are released at
        // the end of this case.
        function = subKind == 24 ? VirtualCameraSetupJob(handle, std::move(owned)) : VirtualCameraSnapshotJob(handle);
        return true;
    }
    case 25:
    case 26:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeVirtualCameraControlArgs>(job);
        owned->Copy(owned->Edit().layoutId);
        bytes = owned->Bytes();
        function = StatusJob(
            handle, std::move(owned),
            [start = subKind == 25](OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraControlArgs& args)
            {
                return start ? orvex_runtime_virtual_camera_start_implementation(runtime, &args)
                             : orvex_runtime_virtual_camera_stop_implementation(runtime, &args);
            });
        return true;
    }
    case 27:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeVirtualCameraSettingsArgs>(job);
        owned->Copy(owned->Edit().targetId);
        bytes = owned->Bytes();
        function = StatusJob(handle, std::move(owned),
                             [](OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraSettingsArgs& args)
                             { return orvex_runtime_virtual_camera_set_settings_implementation(runtime, &args); });
        return true;
    }
    case 31:
    {
        std::shared_ptr<OwnedDocks> docks = CaptureDocks(job);
        bytes = docks->owned->Bytes();
        function = [handle, docks = std::move(docks)](WorkspaceJobOutcome&, MissingSourceFileScanProgress&)
        { return ResultOf(orvex_runtime_ui_custom_browser_docks_replace(handle, &docks->owned->Get())); };
        return true;
    }
    case 32:
    case 33:
        CheckSizeOnlyRecord(job, "Invalid startup request");
        bytes = sizeof(std::uint32_t);
        if (subKind == 32)
        {
            function = SettingsSnapshotJob(handle);
            return true;
        }
        function = [handle](WorkspaceJobOutcome&, MissingSourceFileScanProgress&)
        { return ResultOf(orvex_runtime_prepare_application_restart_implementation(handle)); };
        return true;
    case 35:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeSceneEditHitTestArgs>(job);
        owned->Copy(owned->Edit().scene);
        owned->Copy(owned->Edit().layoutId);
        owned->Copy(owned->Edit().itemId);
        bytes = owned->Bytes();
        function = HitTestJob(handle, std::move(owned));
        return true;
    }
    case 36:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOpsShellOpenArgs>(job);
        owned->Copy(owned->Edit().target);
        owned->Copy(owned->Edit().label);
        bytes = owned->Bytes();
        function = StatusJob(handle, std::move(owned),
                             [](OrvexRuntimeHandle runtime, const OrvexRuntimeOpsShellOpenArgs& args)
                             { return orvex_runtime_ops_open_shell_target_implementation(runtime, &args); });
        return true;
    }
    case 37:
        CheckSizeOnlyRecord(job, "Invalid statistics request");
        bytes = sizeof(std::uint32_t);
        function = OperationsStatisticsJob(handle);
        return true;
    case 40:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOpsHelpRouteQuery>(job);
        const std::uint32_t destination = owned->Get().target;
        if (destination < 2 || destination > 4)
        {
            throw UnsupportedHelpDestination();
        }
        bytes = owned->Bytes();
        function = HelpRouteJob(handle, std::move(owned));
        return true;
    }
    case 41:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOpsDocumentQuery>(job);
        bytes = owned->Bytes();
        function = TextResultJob(handle, 41, std::move(owned),
                                 [](OrvexRuntimeHandle runtime, const OrvexRuntimeOpsDocumentQuery& query,
                                    OrvexRuntimeOwnedString& text)
                                 { return orvex_runtime_ops_read_packaged_document_implementation(runtime, &query, &text); });
        return true;
    }
    case 42:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeOpsDiagnosticReportArgs>(job);
        owned->Copy(owned->Edit().destinationPath);
        const OrvexRuntimeOpsDiagnosticReportArgs& args = owned->Get();
        const bool absolute = args.destinationPath != nullptr && args.destinationPath[0] != 0 &&
                              Core::Paths::FromWideText(Abi::FromAbiText(args.destinationPath)).has_root_directory();
        if (static_cast<std::uint32_t>(args.unused2) != 0 || !absolute)
        {
            throw InvalidDiagnosticTarget();
        }
        bytes = owned->Bytes();
        function = StatusJob(handle, std::move(owned),
                             [](OrvexRuntimeHandle runtime, const OrvexRuntimeOpsDiagnosticReportArgs& report)
                             { return orvex_runtime_ops_export_diagnostic_report_implementation(runtime, &report); });
        return true;
    }
    case 43:
    {
        if (job.text8 == nullptr || job.text8[0] == 0 || job.text24 == nullptr || job.text24[0] == 0)
        {
            throw std::invalid_argument("Invalid Guest chat link arguments");
        }
        auto owned = CaptureJobArguments<OrvexRuntimeOpsShellOpenArgs>(job);
        if (owned->Get().label != nullptr || owned->Get().reserved != 0)
        {
            throw std::invalid_argument("Invalid Guest chat link arguments");
        }
        owned->Copy(owned->Edit().target);
        const OrvexRuntimeChar16* link = owned->Get().target;
        if (link == nullptr || !Core::OBrowser::IsWebUrl(Abi::FromAbiText(link)))
        {
            throw std::invalid_argument("Invalid Guest chat link");
        }
        bytes = owned->Bytes();
        function = PrivateChatLinkJob(handle, std::move(owned));
        return true;
    }
    case 38:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeSoundEffectArgs>(job);
        OrvexRuntimeSoundEffectArgs& args = owned->Edit();
        for (OrvexRuntimeTextView* text : {&args.collectionId, &args.targetId, &args.soundId, &args.folderId,
                                           &args.name, &args.sourcePath, &args.idsJson})
        {
            owned->Copy(*text);
        }
        bytes = owned->Bytes();
        function = SoundEffectsJob(handle, std::make_shared<const SoundEffects::SoundEffectsRequest>(
                                               SoundEffectsRequestOf(owned->Get())));
        return true;
    }
    case 39:
    {
        auto owned = CaptureJobArguments<OrvexRuntimeReplayInputDraftArgs>(job);
        owned->Copy(owned->Edit().inputs);
        bytes = owned->Bytes();
        function = ReplayInputDraftJob(std::move(owned));
        return true;
    }
    default:
        // The other operations belong to areas this runtime does not run as jobs yet.
        return false;
    }
}

} // namespace

std::uint64_t PanelResultBytes(const OrvexRuntimeReplayExportJobSnapshot& snapshot)
{
    PanelViewBytes bytes(sizeof(OrvexRuntimeReplayExportJobSnapshot));
    MeasureExportJob(snapshot, bytes);
    return bytes.Bytes();
}

void PanelViewBytes::Rows(const void* rows, std::uint64_t count, std::uint64_t rowBytes, std::uint64_t bound)
{
    if (count > kPanelRowLimit || (count != 0 && rows == nullptr))
    {
        throw std::length_error("Panel rows too large");
    }
    if (bound != 0 && count >= bound)
    {
        throw std::length_error("Panel view too large");
    }
    Add(count * rowBytes);
}

void PanelViewBytes::AddText(std::uint64_t units)
{
    if (units > kPanelTextUnitLimit)
    {
        throw std::length_error("Panel text too large");
    }
    Add(6 * units);
}

void PanelViewBytes::Add(std::uint64_t bytes)
{
    if (bytes > kPanelViewLimit || bytes_ > kPanelViewLimit - bytes)
    {
        throw std::length_error("Panel view too large");
    }
    bytes_ += bytes;
}

OrvexRuntimeStatus CaptureWorkspacePanelOperation(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                  Jobs::WorkspaceJobRequest& request)
{
    Jobs::WorkspacePanelJobFunction function;
    std::uint64_t bytes = 0;
    try
    {
        if (job.subKind < 1 || job.subKind > 46 || job.subKind == 30 || job.subKind == 34)
        {
            return NotAvailable();
        }
        if (!Capture(handle, job, function, bytes))
        {
            return StagedOperation();
        }
    }
    catch (const std::invalid_argument&)
    {
        return InvalidArguments();
    }
    catch (const UnsupportedHelpDestination&)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          UiMessage(L"native.0566349bff8360c6.WorkspacePanelOperations.PanelResultBytes"));
    }
    catch (const InvalidDiagnosticTarget&)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          UiMessage(L"automation.workspace.job.invalid.WorkspacePanelOperations.PanelResultBytes"));
    }
    request.panelJob = std::move(function);
    request.panelJobBytes = bytes;
    return OkStatus();
}

} // namespace Orvex::Native::Runtime
