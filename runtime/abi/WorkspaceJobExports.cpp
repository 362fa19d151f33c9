// The workspace job exports: begin checks the job record in a fixed order and copies
// everything the job needs into an owned request; read, release and the snapshot's
// dispose.

#include "orvex/runtime/workspace_jobs.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/SourceProviderCommandArgs.h"
#include "runtime/abi/jobs/CaptureGuestWorkspaceCommand.h"
#include "runtime/abi/jobs/CaptureOutputWorkspaceRequest.h"
#include "runtime/abi/jobs/CaptureReplayWorkspaceControl.h"
#include "runtime/abi/jobs/CaptureReplayWorkspaceQuery.h"
#include "runtime/abi/jobs/CaptureWorkspacePanelOperation.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <optional>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint64_t kTextBudget = 1048576;
constexpr std::uint64_t kShortText = 512;
constexpr std::uint64_t kPathText = 32768;
constexpr std::uint64_t kLongText = 1048576;

OrvexRuntimeStatus Refuse(std::wstring_view key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// The length of a zero-terminated text, looked for only within limit + 1 units;
// nullopt when it is longer than the limit. Null is the empty text.
std::optional<std::uint64_t> BoundedLength(const char16_t* text, std::uint64_t limit)
{
    if (text == nullptr)
    {
        return 0;
    }
    for (std::uint64_t index = 0; index <= limit; ++index)
    {
        if (text[index] == 0)
        {
            return index;
        }
    }
    return std::nullopt;
}

// The running total of the texts copied out of one record.
class TextBudget
{
public:
    // Adds a text of at most `limit` units; false when it is too long or the total
    // passes the budget.
    bool Add(const char16_t* text, std::uint64_t limit)
    {
        const std::optional<std::uint64_t> length = BoundedLength(text, limit);
        return length && Add(*length);
    }
    bool Add(std::uint64_t units)
    {
        total_ += units;
        return total_ <= kTextBudget;
    }

private:
    std::uint64_t total_ = 0;
};

std::wstring Copy(const char16_t* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

std::wstring Copy(const OrvexRuntimeTextView& view)
{
    return view.length == 0 ? std::wstring() : Abi::FromAbiText(std::u16string_view(view.data, view.length));
}

bool Finite(double value)
{
    return std::isfinite(value);
}

// The checks made before anything is copied or written.
bool PassesFirstContract(const OrvexRuntimeWorkspaceJobArgs& args)
{
    if (args.sourceSettingCount > 1024 || args.settingMutationCount > 1024 ||
        (args.settingMutationCount != 0 && args.settingMutations == nullptr) || args.pathCount > 4096 ||
        args.replacementCount > 4096 || args.idCount > 10000 || (args.idCount != 0 && args.ids == nullptr) ||
        (args.pathCount != 0 && args.paths == nullptr) ||
        (args.replacementCount != 0 && args.replacements == nullptr) || args.missingFileCount > 4096)
    {
        return false;
    }
    const bool hasMissingFiles = args.missingFileCount != 0;
    if (hasMissingFiles && (args.missingFiles == nullptr || args.kind != 81))
    {
        return false;
    }
    if (args.kind == 81 || hasMissingFiles)
    {
        if (args.subKind > 1 || (args.subKind == 1 && hasMissingFiles) || (args.subKind == 0 && !hasMissingFiles))
        {
            return false;
        }
    }
    return true;
}

bool PlacementIsValid(const OrvexRuntimeWorkspaceJobArgs& args)
{
    if (args.hasPlacement > 1)
    {
        return false;
    }
    if (args.hasPlacement == 0)
    {
        return true;
    }
    return (args.kind == 26 || args.kind == 28) && Finite(args.placementX) && Finite(args.placementY) &&
           Finite(args.placementWidth) && Finite(args.placementHeight) && args.placementWidth > 0.0 &&
           args.placementHeight > 0.0;
}

std::optional<OrvexRuntimeStatus> CheckTexts(const OrvexRuntimeWorkspaceJobArgs& args, TextBudget& budget)
{
    const bool fits = budget.Add(args.text8, kShortText) && budget.Add(args.text16, kShortText) &&
                      budget.Add(args.text24, kShortText) && budget.Add(args.text48, kShortText) &&
                      budget.Add(args.text32, kPathText) && budget.Add(args.text40, kLongText);
    if (!fits || (args.sourceSettingCount != 0 && args.sourceSettings == nullptr))
    {
        return Refuse(L"native.6b0e796be878c13c.RuntimeAbi.context4");
    }
    for (std::uint64_t index = 0; index < args.sourceSettingCount; ++index)
    {
        const OrvexRuntimeCoreSourceSettingArg& setting = args.sourceSettings[index];
        if (setting.size != sizeof(setting) || !budget.Add(setting.key, kShortText) ||
            !budget.Add(setting.textValue, kLongText))
        {
            return Refuse(L"native.1c35a1f7462e2549");
        }
    }
    for (std::uint64_t index = 0; index < args.settingMutationCount; ++index)
    {
        const OrvexRuntimeCoreSettingMutationArg& mutation = args.settingMutations[index];
        if (mutation.size != sizeof(mutation) || !budget.Add(mutation.key, kShortText) ||
            !budget.Add(mutation.textValue, kLongText))
        {
            return Refuse(L"settings.save.payload_too_large");
        }
    }
    for (std::uint64_t index = 0; index < args.replacementCount; ++index)
    {
        const OrvexRuntimeMissingSourceFileReplacementArgs& replacement = args.replacements[index];
        if (replacement.size != sizeof(replacement) || !budget.Add(replacement.sourceId, kShortText) ||
            !budget.Add(replacement.itemId, kShortText) || !budget.Add(replacement.settingKey, kShortText) ||
            !budget.Add(replacement.path, kPathText) || !budget.Add(replacement.filterNodeId, kShortText) ||
            !budget.Add(replacement.templateId, kShortText))
        {
            return Refuse(L"native.93c70b9e4384e5de");
        }
    }
    for (std::uint64_t index = 0; index < args.pathCount; ++index)
    {
        const OrvexRuntimeTextView& path = args.paths[index];
        if (path.size != sizeof(path) || path.length > kPathText || (path.length != 0 && path.data == nullptr))
        {
            return Refuse(L"native.575f2b6e9bcba58a");
        }
        if (!budget.Add(path.length))
        {
            return Refuse(L"native.550f0bff5df95d91");
        }
    }
    return std::nullopt;
}

std::optional<OrvexRuntimeStatus> CopyMissingFiles(const OrvexRuntimeWorkspaceJobArgs& args, TextBudget& budget,
                                                   Jobs::WorkspaceJobRequest& request)
{
    for (std::uint64_t index = 0; index < args.missingFileCount; ++index)
    {
        const OrvexRuntimeMissingSourceFileArg& file = args.missingFiles[index];
        if (file.size != sizeof(file) || !budget.Add(file.sourceId, kShortText) ||
            !budget.Add(file.secondText, kShortText) || !budget.Add(file.settingKey, kShortText) ||
            !budget.Add(file.filePath, kPathText) || !budget.Add(file.fifthText, kShortText) ||
            !budget.Add(file.sixthText, kShortText))
        {
            return Refuse(L"missingFiles.delete.invalid");
        }
        Core::MissingSourceFileRecord& record = request.missingFiles.emplace_back();
        record.source_id = Copy(file.sourceId);
        record.content_item_id = Copy(file.secondText);
        record.path_key = Copy(file.settingKey);
        record.path = std::filesystem::path(Copy(file.filePath));
        record.filter_node_id = Copy(file.fifthText);
        record.template_id = Copy(file.sixthText);
    }
    return std::nullopt;
}

std::optional<OrvexRuntimeStatus> CopyFilterParameters(const OrvexRuntimeWorkspaceJobArgs& args, TextBudget& budget,
                                                       Jobs::WorkspaceJobRequest& request)
{
    if (args.filterParameterCount > 256 || (args.filterParameterCount != 0 && args.filterParameters == nullptr))
    {
        return Refuse(L"native.182562e900094907.RuntimeAbi.context2");
    }
    for (std::uint64_t index = 0; index < args.filterParameterCount; ++index)
    {
        const OrvexRuntimeCoreFilterParameterSetArgs& value = args.filterParameters[index];
        const bool valid = value.size == sizeof(value) && budget.Add(value.parameterId, kShortText) &&
                           budget.Add(value.textValue, kLongText) && value.valueKind >= 1 && value.valueKind <= 3 &&
                           value.preview == 0 &&
                           !(value.valueKind == ORVEX_RUNTIME_FILTER_PARAMETER_TEXT && value.textValue == nullptr) &&
                           !(value.valueKind == ORVEX_RUNTIME_FILTER_PARAMETER_REAL && !Finite(value.numberValue));
        if (!valid)
        {
            return Refuse(L"native.182562e900094907.RuntimeAbi.context3");
        }
        request.filterParameters.push_back(CoreEdit::FilterParameterValue(value));
    }
    return std::nullopt;
}

std::optional<OrvexRuntimeStatus> CopyIds(const OrvexRuntimeWorkspaceJobArgs& args, TextBudget& budget,
                                          Jobs::WorkspaceJobRequest& request)
{
    request.ids.reserve(args.idCount);
    for (std::uint64_t index = 0; index < args.idCount; ++index)
    {
        const OrvexRuntimeTextView& id = args.ids[index];
        if (id.size != sizeof(id) || id.data == nullptr || id.length < 1 || id.length > kShortText)
        {
            return Refuse(L"native.RuntimeAbi.adc08d4611ff");
        }
        if (!budget.Add(id.length))
        {
            return Refuse(L"native.f0c9d990a7aae427");
        }
        request.ids.push_back(Copy(id));
    }
    return std::nullopt;
}

std::optional<OrvexRuntimeStatus> CopyNote(const OrvexRuntimeWorkspaceJobArgs& args, Jobs::WorkspaceJobRequest& request)
{
    const OrvexRuntimeCoreSceneSourceNoteMutationArgs* note = args.sceneSourceNote;
    if (args.kind == 47 && (note == nullptr || note->size != sizeof(*note)))
    {
        return Refuse(L"native.6afe253b5034a0df");
    }
    if (args.kind != 47)
    {
        if (note != nullptr)
        {
            return Refuse(L"native.6afe253b5034a0df.RuntimeAbi.context2");
        }
        return std::nullopt;
    }
    const bool valid = note->ownerKind >= 1 && note->ownerKind <= 3 && note->ownerId != nullptr &&
                       BoundedLength(note->ownerId, kShortText) && note->richTextRtfBase64 != nullptr &&
                       BoundedLength(note->richTextRtfBase64, 4194304) && note->plainText != nullptr &&
                       BoundedLength(note->plainText, 262144) && note->isLocked <= 1 &&
                       Finite(note->verticalScrollOffset) && note->verticalScrollOffset >= 0.0 &&
                       note->reserved0 == 0 && note->reserved1 == 0;
    if (!valid)
    {
        return Refuse(L"native.6afe253b5034a0df.RuntimeAbi.context1");
    }
    request.text8 = Copy(note->ownerId);
    request.subKind = note->ownerKind;
    Core::SceneSourceNoteRecord& record = request.sceneSourceNote.emplace();
    record.rich_text_rtf_base64 = Copy(note->richTextRtfBase64);
    record.plain_text = Copy(note->plainText);
    record.cursor_position = note->cursorPosition;
    record.vertical_scroll_offset = note->verticalScrollOffset;
    record.is_locked = note->isLocked != 0;
    return std::nullopt;
}

void CopySettings(const OrvexRuntimeWorkspaceJobArgs& args, Jobs::WorkspaceJobRequest& request)
{
    for (std::uint64_t index = 0; index < args.sourceSettingCount; ++index)
    {
        const OrvexRuntimeCoreSourceSettingArg& element = args.sourceSettings[index];
        Core::SourceSettingRecord& record = request.sourceSettings.emplace_back();
        record.key = Copy(element.key);
        record.value.kind = static_cast<Core::SettingValueKind>(element.kind);
        record.value.booleanValue = element.booleanValue != 0;
        record.value.int64Value = element.int64Value;
        record.value.doubleValue = element.doubleValue;
        record.value.textValue = Copy(element.textValue);
    }
    for (std::uint64_t index = 0; index < args.settingMutationCount; ++index)
    {
        const OrvexRuntimeCoreSettingMutationArg& element = args.settingMutations[index];
        Jobs::WorkspaceSettingMutation& mutation = request.settingMutations.emplace_back();
        mutation.key = Copy(element.key);
        mutation.value.kind = static_cast<Core::SettingValueKind>(element.kind);
        mutation.value.booleanValue = element.booleanValue != 0;
        mutation.value.int64Value = element.int64Value;
        mutation.value.doubleValue = element.doubleValue;
        mutation.value.textValue = Copy(element.textValue);
    }
}

std::optional<OrvexRuntimeStatus> CopyPathsAndReplacements(const OrvexRuntimeWorkspaceJobArgs& args,
                                                           Jobs::WorkspaceJobRequest& request)
{
    for (std::uint64_t index = 0; index < args.pathCount; ++index)
    {
        const OrvexRuntimeTextView& path = args.paths[index];
        request.paths.emplace_back(Copy(path));
    }
    for (std::uint64_t index = 0; index < args.replacementCount; ++index)
    {
        const OrvexRuntimeMissingSourceFileReplacementArgs& element = args.replacements[index];
        if (element.reserved != 0)
        {
            return Refuse(L"native.c8153e55feb17e37");
        }
        Core::MissingSourceFileReplacementRecord& record = request.replacements.emplace_back();
        record.source_id = Copy(element.sourceId);
        record.content_item_id = Copy(element.itemId);
        record.path_key = Copy(element.settingKey);
        record.replacement_path = std::filesystem::path(Copy(element.path));
        record.filter_node_id = Copy(element.filterNodeId);
        record.template_id = Copy(element.templateId);
    }
    return std::nullopt;
}

// The provider command a preview or source command job carries whole: its two texts
// count towards the record's budget, and it must name the job's own source and kind.
std::optional<OrvexRuntimeStatus> CopyProviderCommand(const OrvexRuntimeWorkspaceJobArgs& args, TextBudget& budget,
                                                      Jobs::WorkspaceJobRequest& request)
{
    if (args.sourceProviderCommand == nullptr)
    {
        return std::nullopt;
    }
    const auto* command = static_cast<const OrvexRuntimeSourceProviderCommandArgs*>(args.sourceProviderCommand);
    if ((args.kind != 16 && args.kind != 38 && args.kind != 72) || command->size != sizeof(*command) ||
        !budget.Add(command->sourceId, kShortText) || !budget.Add(command->text, kLongText))
    {
        return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context12");
    }
    Jobs::WorkspaceProviderCommand parsed;
    if (std::optional<OrvexRuntimeStatus> refused = ParseSourceProviderCommandArgs(command, parsed.command))
    {
        return refused;
    }
    parsed.sourceId = Copy(command->sourceId);
    if (parsed.sourceId != request.text8 || parsed.command.kind != request.subKind)
    {
        return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context13");
    }
    request.providerCommand = std::move(parsed);
    return std::nullopt;
}

struct CompletionCall
{
    void (*completed)(void*) = nullptr;
    void* context = nullptr;
    void operator()() const { completed(context); }
};

OrvexRuntimeStatus BeginImplementation(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs* args,
                                       std::uint64_t* jobId, void (*completed)(void*), void* context)
{
    if (args == nullptr || jobId == nullptr || args->size != sizeof(OrvexRuntimeWorkspaceJobArgs) ||
        !PassesFirstContract(*args))
    {
        return Refuse(L"native.182562e900094907");
    }
    if (!PlacementIsValid(*args))
    {
        return Refuse(L"native.182562e900094907.RuntimeAbi.context1");
    }
    TextBudget budget;
    if (std::optional<OrvexRuntimeStatus> refused = CheckTexts(*args, budget))
    {
        return *refused;
    }

    *jobId = 0;
    Jobs::WorkspaceJobRequest request;
    request.kind = args->kind;
    if (std::optional<OrvexRuntimeStatus> refused = CopyMissingFiles(*args, budget, request))
    {
        return *refused;
    }
    if (std::optional<OrvexRuntimeStatus> refused = CopyFilterParameters(*args, budget, request))
    {
        return *refused;
    }
    if (std::optional<OrvexRuntimeStatus> refused = CopyIds(*args, budget, request))
    {
        return *refused;
    }
    request.text8 = Copy(args->text8);
    request.text16 = Copy(args->text16);
    request.text24 = Copy(args->text24);
    request.text32 = Copy(args->text32);
    request.text40 = Copy(args->text40);
    request.text48 = Copy(args->text48);
    request.subKind = args->subKind;
    request.number64 = args->number64;
    request.number72 = args->number72;

    if (std::optional<OrvexRuntimeStatus> refused = CopyProviderCommand(*args, budget, request))
    {
        return *refused;
    }
    if (args->kind != 65 && args->guestArguments != nullptr)
    {
        return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context14");
    }
    if (args->kind != 67 && args->integrationArguments != nullptr)
    {
        return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context15");
    }
    if (!Finite(args->value224))
    {
        return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context16");
    }
    request.value224 = args->value224;
    if (std::optional<OrvexRuntimeStatus> refused = CopyNote(*args, request))
    {
        return *refused;
    }
    request.hasPlacement = args->hasPlacement != 0;
    request.placementX = args->placementX;
    request.placementY = args->placementY;
    request.placementWidth = args->placementWidth;
    request.placementHeight = args->placementHeight;
    CopySettings(*args, request);
    if (std::optional<OrvexRuntimeStatus> refused = CopyPathsAndReplacements(*args, request))
    {
        return *refused;
    }

    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session) -> OrvexRuntimeStatus
        {
            if (args->kind != 75 && args->outputStart != nullptr)
            {
                return Refuse(L"native.276b112386e34a2d.RuntimeAbi.context7");
            }
            if (args->kind == 75)
            {
                const bool familyCommand = args->subKind == 2 || args->subKind == 3;
                if (args->subKind < 1 || args->subKind > 15 || args->idCount > 128 ||
                    (familyCommand && (args->number64 < 1 || args->number64 > 3)) ||
                    (args->subKind == 2 && (args->number72 < 1 || args->number72 > 300000)))
                {
                    return Refuse(L"native.276b112386e34a2d.RuntimeAbi.context2");
                }
                if (args->subKind != 1 && args->subKind != 14 && args->outputStart != nullptr)
                {
                    return Refuse(L"native.276b112386e34a2d.RuntimeAbi.context6");
                }
            }
            if (!(args->kind == 75 && args->subKind == 14) && args->broadcastDetails != nullptr)
            {
                return Refuse(L"native.RuntimeAbi.a551228b2e5c.RuntimeAbi.context3");
            }
            if (args->kind != 76 && args->kind != 77 && (args->payload != nullptr || args->payloadSize != 0))
            {
                return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context17");
            }
            if (args->kind != 68 && args->motionArguments != nullptr)
            {
                return Refuse(L"native.259c8ef115213e74.RuntimeAbi.context19");
            }
            // Replay commands and queries, panel operations, guest commands and the output
            // family start and event selection are captured here; the other output
            // commands carry only the job's own fields. The families that capture their
            // own records and have no capture in this runtime yet (integration, motion)
            // cannot be copied, so nothing is queued.
            if (args->kind == static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::ReplayCommand) && args->subKind < 100)
            {
                OrvexRuntimeStatus captured = CaptureReplayWorkspaceControl(handle, *args, request);
                if (captured.code != ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    return captured;
                }
                DisposeRuntimeStatus(captured);
            }
            else if (args->kind == static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::ReplayCommand))
            {
                OrvexRuntimeStatus captured = CaptureReplayWorkspaceQuery(handle, *args, request);
                if (captured.code != ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    return captured;
                }
                DisposeRuntimeStatus(captured);
            }
            else if (args->kind == static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::PanelOperation))
            {
                OrvexRuntimeStatus captured = CaptureWorkspacePanelOperation(handle, *args, request);
                if (captured.code != ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    return captured;
                }
                DisposeRuntimeStatus(captured);
            }
            else if (args->kind == static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::OutputCommand) &&
                     IsCapturedOutputJob(args->subKind))
            {
                OrvexRuntimeStatus captured = CaptureOutputWorkspaceRequest(handle, *args, request);
                if (captured.code != ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    return captured;
                }
                DisposeRuntimeStatus(captured);
            }
            else if (args->kind == static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::GuestCommand))
            {
                OrvexRuntimeStatus captured = CaptureGuestWorkspaceCommand(handle, *args, request);
                if (captured.code != ORVEX_RUNTIME_STATUS_SUCCESS)
                {
                    return captured;
                }
                DisposeRuntimeStatus(captured);
            }
            else if (Jobs::IsCapturedWorkspaceJobKind(args->kind) &&
                     args->kind != static_cast<std::uint32_t>(Jobs::WorkspaceJobKind::OutputCommand))
            {
                return Refuse(L"native.052cc4082b802008");
            }
            session->InstallWorkspaceJobViewPreparers(WorkspaceJobViewPreparers());
            std::function<void()> completion;
            if (completed != nullptr)
            {
                completion = CompletionCall{completed, context};
            }
            return ToStatus(session->BeginWorkspaceJob(std::move(request), *jobId, std::move(completion)));
        });
}

OrvexRuntimeStatus ReadImplementation(OrvexRuntimeHandle handle, std::uint64_t jobId,
                                      OrvexRuntimeWorkspaceJobSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeWorkspaceJobSnapshot) || snapshot->owner != nullptr)
    {
        return Refuse(L"native.ca47bf492e2b0703");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session) -> OrvexRuntimeStatus
                               {
                                   auto owner = std::make_unique<OwnedWorkspaceJobSnapshot>();
                                   const RuntimeResult read = session->ReadWorkspaceJob(jobId, owner->view);
                                   if (read.Failed())
                                   {
                                       return ToStatus(read);
                                   }
                                   PopulateWorkspaceJobSnapshot(std::move(owner), *snapshot);
                                   return OkStatus();
                               });
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_workspace_job_begin(OrvexRuntimeHandle runtime,
                                                                             const OrvexRuntimeWorkspaceJobArgs* args,
                                                                             uint64_t* jobId,
                                                                             void (*completed)(void* context),
                                                                             void* context)
{
    return GuardStatusExport([&] { return BeginImplementation(runtime, args, jobId, completed, context); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_workspace_job_read(OrvexRuntimeHandle runtime, uint64_t jobId,
                                                                            OrvexRuntimeWorkspaceJobSnapshot* snapshot)
{
    return GuardStatusExport([&] { return ReadImplementation(runtime, jobId, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_workspace_job_release(OrvexRuntimeHandle runtime,
                                                                               uint64_t jobId, uint32_t cancel)
{
    return GuardStatusExport(
        [&]
        {
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->ReleaseWorkspaceJob(jobId, cancel != 0)); });
        });
}

extern "C" ORVEX_EXPORT void orvex_runtime_workspace_job_snapshot_dispose(OrvexRuntimeWorkspaceJobSnapshot* snapshot)
{
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedWorkspaceJobSnapshot>(snapshot); });
}
