// The exports that begin work on the registry's operation worker and return at once,
// and the ones through which the host polls, cancels and releases that work.

#include "automation/src/AutomationAbi.h"
#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/InvocationRecords.h"
#include "automation/src/LifecycleHandlers.h"
#include "automation/src/OwnedCopies.h"
#include "automation/src/OwnedQueuedInvocation.h"
#include "automation/src/QueuedCommandAdmission.h"
#include "automation/src/RuntimeStatusConversion.h"
#include "automation/src/handlers/TransitionEditorPreview.h"
#include "automation/src/handlers/WorkspaceCommandAdmission.h"
#include "automation/src/handlers/WorkspaceWindowCommands.h"

#include "foundation/core/Export.h"

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/workspace_jobs.h"

#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Automation
{

namespace
{

// Turns host requests into background work through four begin calls and hands results back as
// snapshots. Queued commands, core mutations and audio controls are copied into an owned object
// that the job closure shares, then queued with a lane and a cost; scene activation goes to the
// runtime as a workspace job instead. On the worker, RunInvocation resolves the handle again,
// executes the command and turns its result into an outcome. The host polls by operation id, and a
// finished read gives it a snapshot that shares the outcome and has to be disposed of.
constexpr std::uint32_t SnapshotSize = sizeof(OrvexAutomationTallyOperationSnapshot);
constexpr std::uint64_t DefaultOperationCost = 2'097'152;

// Keeps a read outcome, and so the texts the snapshot borrows, alive until the
// snapshot is disposed.
struct SnapshotHolder
{
    // This is a share rather than a bare pointer, so the outcome lives as long as the holder, even
    // when every other owner lets go while the host is still reading the snapshot.
    std::shared_ptr<const TallyOperations::Outcome> outcome;
};

// Looks the name up in the catalog and compares ids, so callers work with names and need no id
// constants. A name the catalog does not hold matches no id, not even 0.
bool IsCommand(std::uint32_t commandId, std::wstring_view name) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor != nullptr && descriptor->id == commandId;
}

// The message the host sees when a queued command cannot be admitted; the copy's own
// reason stays inside the library.
std::wstring_view QueuedAdmissionKey(const OrvexAutomationCommandInvocation* invocation)
{
    // The size is compared before commandId is read, because a structure of another size may not
    // have that field where this build expects it. The null test matters too: the begin call
    // passes its pointer on here unchecked when it rejects its arguments.
    if (invocation == nullptr || invocation->size != sizeof(OrvexAutomationCommandInvocation))
    {
        return L"scenePanel.operation.invalid";
    }
    const std::uint32_t id = invocation->commandId;
    if (IsCommand(id, L"output.profile.save"))
    {
        return L"automation.output.profile.save.admissionInvalid";
    }
    if (IsCommand(id, L"internal.link.qr.encode"))
    {
        return L"link.share.qr.unavailable";
    }
    if (IsCommand(id, L"stream.backup.start") || IsCommand(id, L"stream.backup.stop"))
    {
        return L"output.backup.commandFailed";
    }
    if (IsCommand(id, L"trigger.rule.duplicate"))
    {
        return L"automation.triggers.rule.saveFailed";
    }
    if (IsWorkspaceDockLayoutCommand(id))
    {
        return L"automation.workspace.dockLayout.admissionInvalid";
    }
    if (IsWorkspaceWindowCommand(id))
    {
        return L"automation.workspace.windowState.admissionInvalid";
    }
    if (IsCommand(id, L"settings.previewGuide.replace"))
    {
        return L"automation.previewGuide.admissionInvalid";
    }
    if (IsTransitionEditorPreviewCommand(id))
    {
        return L"native.e9b01ae3a1f053f6";
    }
    return L"scenePanel.operation.invalid";
}

// Decides lane 0 by command id alone, first through the two group tests and then through the name
// table. A new command joins the lane by an entry in the table, and the name must be spelled
// exactly as in the catalog or it silently never matches.
bool IsLaneZeroCommand(std::uint32_t id)
{
    static const wchar_t* const names[] = {
        L"auto_switcher.start", L"auto_switcher.stop",    L"stream.backup.start",
        L"stream.backup.stop",  L"trigger.scope.replace", L"trigger.editor.options.get",
    };
    if (IsTransitionEditorPreviewCommand(id))
    {
        return true;
    }
    if (IsQueuedCoreCatalogCommand(id))
    {
        return true;
    }
    for (const wchar_t* name : names)
    {
        if (IsCommand(id, name))
        {
            return true;
        }
    }
    return false;
}

// Picks the worker lane; the first rule that matches wins, so the command id outranks the payload
// kind. For example, auto_switcher.start with payload kind 19 goes to lane 0, while a command no
// id rule knows goes to lane 2 with the same kind, and to lane 1 with kind 7.
std::uint32_t QueuedLane(const OrvexAutomationCommandInvocation& invocation)
{
    // Tested before the lane 0 rules so that nothing below can move this command; no other path in
    // QueuedLane returns 3.
    if (invocation.commandId == RuntimeStartupCancelId)
    {
        return 3;
    }
    if (IsLaneZeroCommand(invocation.commandId))
    {
        return 0;
    }
    switch (invocation.payload.kind)
    {
    case 20:
    case 21:
        return 0;
    case 19:
        return 2;
    default:
        return 1;
    }
}

// Gives the cost that Begin is told for this job. Kinds 50, 52 and 55 are charged by the size of
// their copy, the rest at a flat rate: a kind 52 copy of 500 bytes costs 500, a kind 19 copy costs
// 2,097,152 however small it is.
std::uint64_t QueuedCost(const OwnedQueuedInvocation& copy)
{
    const std::uint32_t kind = copy.Invocation().payload.kind;
    if (kind == 50)
    {
        return copy.OutputProfileByteCount();
    }
    // The conditional operator binds more loosely than the || before it, so both kinds select
    // ByteCount.
    return kind == 52 || kind == 55 ? copy.ByteCount() : DefaultOperationCost;
}

// A command result taken apart into an outcome; the result is disposed.
TallyOperations::Outcome OutcomeOfResult(OrvexAutomationCommandResult& result)
{
    TallyOperations::Outcome outcome;
    try
    {
        // The texts are copied out of the result's own buffers, so this has to happen before the
        // result is disposed of.
        outcome.message = FromAbiText(result.message.data, result.message.length);
        outcome.messageKey = FromAbiText(result.key.data, result.key.length);
        outcome.payloadText = FromAbiText(result.data.data, result.data.length);
    }
    catch (...)
    {
        // A copy can fail for lack of memory; the result is then released here, since the caller
        // has no further step that would do it, and the exception goes on to the caller.
        DisposeCommandResult(result);
        throw;
    }
    // These are plain numbers, read before the disposal below. The outcome's own code is not set
    // here: RunCoreMutation and RunAudioControl derive it from commandResultCode, and a queued
    // command keeps the default.
    outcome.payloadKind = result.dataKind;
    outcome.commandResultCode = result.code;
    outcome.auxiliaryCode = result.lifecycle;
    DisposeCommandResult(result);
    return outcome;
}

// A job holds no share of the registry between runs (the worker lives inside the
// registry); it resolves the handle for the one run and lets go of it afterwards.
TallyOperations::Outcome RunInvocation(OrvexAutomationHandle handle, const OrvexAutomationCommandInvocation& invocation)
{
    std::shared_ptr<CommandRegistry> registry;
    // The handle is resolved at run time, not when the job was queued, so the registry may have
    // become unreachable in between. That case yields an ordinary outcome with the status code,
    // the status text and an unavailable result code, which the host sees on its next read.
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        TallyOperations::Outcome outcome;
        outcome.code = status.code;
        outcome.commandResultCode = ORVEX_AUTOMATION_RESULT_UNAVAILABLE;
        try
        {
            outcome.message = FromAbiText(status.message.data, status.message.length);
        }
        catch (...)
        {
            // The status text is still owned here when copying it throws, so it is released before
            // the exception leaves.
            DisposeStatus(status);
            throw;
        }
        DisposeStatus(status);
        return outcome;
    }
    OrvexAutomationCommandResult result = registry->Execute(invocation);
    return OutcomeOfResult(result);
}

// Admits a catalog command for the worker. The order is: check the pointers, zero the id, resolve
// the registry, copy the invocation, then queue. A failure after the id has been zeroed and before
// Begin leaves the host with id 0.
OrvexAutomationStatus BeginQueuedCommandImplementation(OrvexAutomationHandle handle,
                                                       const OrvexAutomationCommandInvocation* invocation,
                                                       std::uint64_t* operationId)
{
    if (invocation == nullptr || operationId == nullptr)
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, QueuedAdmissionKey(invocation));
    }
    *operationId = 0;
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    std::shared_ptr<const OwnedQueuedInvocation> copy;
    try
    {
        // The copy is made while the host's call is still in progress, since the job runs later,
        // when the host may have freed or reused its memory. An invalid_argument from the copy
        // becomes a localized refusal; other exceptions travel on to the export's guard.
        copy = std::make_shared<const OwnedQueuedInvocation>(*invocation);
    }
    catch (const std::invalid_argument&)
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, QueuedAdmissionKey(invocation));
    }
    // Lane and cost are taken from the copy, so they describe exactly what will run even if the
    // host changes its structure meanwhile.
    const std::uint32_t lane = QueuedLane(copy->Invocation());
    const std::uint64_t cost = QueuedCost(*copy);
    std::shared_ptr<TallyOperations::Progress> progress = copy->Progress();
    DisposeStatus(status);
    // The closure captures the handle and the copy but not the registry, in line with
    // RunInvocation. The shared copy keeps the invocation valid for the whole run.
    return registry->Operations().Begin([handle, copy] { return RunInvocation(handle, copy->Invocation()); },
                                        *operationId, lane, std::move(progress), {}, cost);
}

// Runs on the worker. It wraps the bare mutation payload in a full invocation of the internal
// mutation command, sends it through RunInvocation and then trims the outcome to what this kind of
// operation may report.
TallyOperations::Outcome RunCoreMutation(OrvexAutomationHandle handle,
                                         const std::shared_ptr<const OwnedCoreMutation>& mutation)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    const OrvexAutomationCommandDescriptor* command = FindCommandDescriptorByName(L"internal.core.domainMutation");
    invocation.commandId = command == nullptr ? 0 : command->id;
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = PayloadKind::CoreDomainMutation;
    // Copies the structure only; pointers inside it, such as text4, still lead into the mutation
    // object. The closure that calls this function holds a share of that object, which keeps them
    // valid during Execute.
    std::memcpy(invocation.payload.record.bytes, &mutation->Payload(),
                sizeof(OrvexAutomationCoreDomainMutationPayload));
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_OPERATOR;
    TallyOperations::Outcome outcome = RunInvocation(handle, invocation);
    // Replaces whatever code RunInvocation left. If the registry could not be resolved, the
    // specific status code becomes the general failure code, while the message and the unavailable
    // result code remain.
    outcome.code = outcome.commandResultCode == ORVEX_AUTOMATION_RESULT_SUCCEEDED ? ORVEX_AUTOMATION_STATUS_SUCCESS
                                                                                  : ORVEX_AUTOMATION_STATUS_FAILED;
    // Only the value read-out (operation 85) hands its value text on.
    if (mutation->Payload().operation != 85 || outcome.payloadKind != 5)
    {
        // Reached unless the operation is 85 and the payload kind is 5. Operation 85 with kind 5
        // keeps its text; operation 85 with kind 3, or operation 12 with kind 5, ends with kind 0
        // and no text. The message is kept in each case.
        outcome.payloadKind = 0;
        outcome.payloadText.clear();
    }
    outcome.messageKey.clear();
    return outcome;
}

// Begins a core mutation from a bare payload, with an optional completion callback. Unlike the
// queued command path it uses a fixed lane 0, the flat cost and a new progress object, because
// there is no invocation to derive them from.
OrvexAutomationStatus BeginCoreDomainMutationImplementation(OrvexAutomationHandle handle,
                                                            const OrvexAutomationCoreDomainMutationPayload* payload,
                                                            std::uint64_t* operationId, void (*completion)(void*),
                                                            void* completionContext)
{
    constexpr std::wstring_view invalidKey = L"scenePanel.operation.invalid.AutomationAbi.context1";
    if (operationId != nullptr)
    {
        *operationId = 0;
    }
    if (payload == nullptr || operationId == nullptr ||
        payload->size != sizeof(OrvexAutomationCoreDomainMutationPayload))
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, invalidKey);
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    std::shared_ptr<const OwnedCoreMutation> mutation;
    try
    {
        mutation = std::make_shared<const OwnedCoreMutation>(*payload);
    }
    catch (const std::invalid_argument&)
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, invalidKey);
    }
    TallyOperations::Callback done;
    if (completion != nullptr)
    {
        // Only the context pointer is captured, not what it points to, so the host must keep the
        // context valid until the completion has run. With a null completion the callback stays
        // empty.
        done = [completion, completionContext] { completion(completionContext); };
    }
    return registry->Operations().Begin([handle, mutation] { return RunCoreMutation(handle, mutation); }, *operationId,
                                        0, std::make_shared<TallyOperations::Progress>(), std::move(done),
                                        DefaultOperationCost);
}

// The desktop host's scene activation shape: "scene.activate" from the desktop with a
// core domain mutation that is neither a take nor a scene position action and names
// its layout.
bool IsSceneActivationRequest(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    // The three sizes are checked first, so that the payload record is only read as a core
    // mutation once the layout, the command and the payload kind all agree.
    if (invocation.size != sizeof(OrvexAutomationCommandInvocation) ||
        invocation.payload.size != sizeof(OrvexAutomationCommandPayload) ||
        invocation.context.size != sizeof(OrvexAutomationCommandContext) ||
        invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
        !IsCommand(invocation.commandId, L"scene.activate") || invocation.option != 0 ||
        invocation.payload.kind != PayloadKind::CoreDomainMutation)
    {
        return false;
    }
    const auto* payload =
        reinterpret_cast<const OrvexAutomationCoreDomainMutationPayload*>(invocation.payload.record.bytes);
    return payload->value1 == 0 && payload->value4 == 0 && payload->text4 != nullptr && payload->text4[0] != u'\0';
}

// Starts a scene activation as a runtime workspace job. The id it returns comes from the runtime
// and not from registry->Operations(), so it does not belong with the ids that the read, cancel
// and release exports here pass to that object.
OrvexAutomationStatus BeginSceneActivationImplementation(OrvexAutomationHandle handle,
                                                         const OrvexAutomationCommandInvocation* invocation,
                                                         std::uint64_t* jobId, void (*completion)(void*),
                                                         void* completionContext)
{
    constexpr std::wstring_view invalidKey = L"automation.scene.activationAdmission.invalid";
    if (jobId == nullptr)
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, invalidKey);
    }
    *jobId = 0;
    if (invocation == nullptr || !IsSceneActivationRequest(*invocation))
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, invalidKey);
    }
    OrvexAutomationCoreDomainMutationPayload payload;
    // The record is a byte array, so the payload is copied into a properly typed and aligned
    // object before it is used.
    std::memcpy(&payload, invocation->payload.record.bytes, sizeof(payload));
    WorkspaceJobRecord record{};
    if (!TryBuildSceneActivationJob(payload, payload.value5, record))
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, invalidKey);
    }
    OrvexRuntimeWorkspaceJobArgs jobArgs;
    // The record and the runtime's argument structure are joined by a plain byte copy. This check
    // stops the build if their sizes drift apart; it cannot detect fields that were merely
    // reordered.
    static_assert(sizeof(jobArgs) == WorkspaceJobBytes);
    std::memcpy(&jobArgs, record.data(), sizeof(jobArgs));

    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    OrvexAutomationCommandAvailability availability =
        registry->QueryAvailability(invocation->commandId, invocation->context);
    // The code is saved before the availability is disposed of, so both the refusal and the
    // success path below continue with nothing left to release.
    const std::uint32_t availabilityCode = availability.code;
    DisposeAvailability(availability);
    if (availabilityCode != ORVEX_AUTOMATION_AVAILABILITY_AVAILABLE)
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_NOT_FOUND,
                                             L"automation.scene.activationAdmission.unavailable");
    }
    // The failure text is resolved before the call, so nothing can throw between the
    // runtime's answer and its disposal.
    const std::wstring failed = AutomationUiMessage(L"automation.scene.activationAdmission.failed");
    OrvexRuntimeStatus begun =
        orvex_runtime_workspace_job_begin(registry->Runtime(), &jobArgs, jobId, completion, completionContext);
    return ConvertRuntimeStatus(begun, ORVEX_AUTOMATION_STATUS_FAILED, failed.c_str());
}

// An audio control request that owns its texts and its route, so the worker never
// reads the host's memory.
struct OwnedAudioControl
{
    static constexpr std::size_t MaxTextUnits = 4095;
    static constexpr std::size_t SendBytes = 36;

    // After CopyFrom, this payload can point at the route member below, and the route at the two
    // send vectors. The object must therefore stay where it is: copying or moving it would leave
    // those pointers aimed at the old one. Pass the shared pointer around instead.
    OrvexAutomationAudioControlPayload payload{};
    OrvexAutomationAudioControlRoute route{};
    std::vector<std::uint8_t> routeSends;
    std::vector<std::uint8_t> monitorSends;
    // A deque, because adding at its end does not move the existing elements. In a vector, growth
    // could move a short string whose characters lie inside the string object, and the c_str
    // pointers already stored in the payload would dangle.
    std::deque<std::u16string> texts;

    // False for a request that cannot be run as given.
    bool CopyFrom(const OrvexAutomationAudioControlPayload& source)
    {
        std::memcpy(&payload, &source, sizeof(payload));
        if (payload.route != nullptr)
        {
            const OrvexAutomationAudioControlRoute& given = *payload.route;
            // A route is accepted only with operation 17, and operation 17 only with a route. The
            // counts are bounded before they are multiplied, so the copies are at most 9 × 36 =
            // 324 and 8 × 36 = 288 bytes, and a null list is accepted only with count 0.
            if (payload.operation != 17 || given.size != sizeof(OrvexAutomationAudioControlRoute) ||
                given.routeSendCount > 9 || given.monitorSendCount > 8 ||
                (given.routeSendCount != 0 && given.routeSends == nullptr) ||
                (given.monitorSendCount != 0 && given.monitorSends == nullptr))
            {
                return false;
            }
            std::memcpy(&route, &given, sizeof(route));
            const auto* routeBytes = static_cast<const std::uint8_t*>(given.routeSends);
            const auto* monitorBytes = static_cast<const std::uint8_t*>(given.monitorSends);
            routeSends.assign(routeBytes, routeBytes + SendBytes * given.routeSendCount);
            monitorSends.assign(monitorBytes, monitorBytes + SendBytes * given.monitorSendCount);
            // Points the copied route at the owned bytes instead of the host's. An empty list
            // becomes null, whatever pointer the host gave with a zero count.
            route.routeSends = routeSends.empty() ? nullptr : routeSends.data();
            route.monitorSends = monitorSends.empty() ? nullptr : monitorSends.data();
            payload.route = &route;
        }
        else if (payload.operation == 17)
        {
            return false;
        }
        bool fits = CopyText(payload.targetId);
        for (const OrvexAutomationChar16*& text : payload.texts)
        {
            // Once one text fails, the short circuit skips the rest, whose pointers still lead to
            // host memory. An object for which CopyFrom returned false must therefore be thrown
            // away, as the begin call does.
            fits = fits && CopyText(text);
        }
        if (payload.route != nullptr)
        {
            fits = fits && CopyText(route.text);
            // For a routed request the route's text is the target and replaces any targetId the
            // host sent. Both fields then share one owned string.
            payload.targetId = route.text;
        }
        return fits;
    }

    // Copies one terminated text and redirects the caller's pointer to the copy; null stays null.
    // The scan reads at most 4,096 units: a text of 4,095 units passes because the next unit is
    // the terminator, and one of 4,096 is refused.
    bool CopyText(const OrvexAutomationChar16*& text)
    {
        if (text == nullptr)
        {
            return true;
        }
        std::size_t length = 0;
        while (text[length] != u'\0')
        {
            if (length == MaxTextUnits)
            {
                return false;
            }
            ++length;
        }
        texts.emplace_back(text, length);
        text = texts.back().c_str();
        return true;
    }
};

// The command an audio request runs, chosen from the caller's own payload.
std::wstring_view AudioControlCommand(const OrvexAutomationAudioControlPayload& payload)
{
    // A specific command needs a target that is neither null nor empty. With a target, operation
    // 13 and selector 0x1000 give audio.monitor.enabled.set, while operation 12 and the same
    // selector give audio.bus.enabled.set. Without one, both end at internal.audio.control.
    const bool hasTarget = payload.targetId != nullptr && payload.targetId[0] != u'\0';
    if (hasTarget && payload.operation == 13)
    {
        switch (payload.targetSelector)
        {
        case 0x100:
            return L"audio.monitor.gain.set";
        case 0x4000:
            return L"audio.monitor.device.set";
        case 0x1000:
            return L"audio.monitor.enabled.set";
        default:
            break;
        }
    }
    if (hasTarget && payload.operation == 12 && payload.targetSelector == 0x1000)
    {
        return L"audio.bus.enabled.set";
    }
    return L"internal.audio.control";
}

TallyOperations::Outcome RunAudioControl(OrvexAutomationHandle handle, std::uint32_t commandId,
                                         const std::shared_ptr<const OwnedAudioControl>& request)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = commandId;
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = 27;
    // The copied pointers lead into the shared request, so the request has to outlive Execute; the
    // closure's share sees to that.
    std::memcpy(invocation.payload.record.bytes, &request->payload, sizeof(request->payload));
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_OPERATOR;
    TallyOperations::Outcome outcome = RunInvocation(handle, invocation);
    outcome.code = outcome.commandResultCode == ORVEX_AUTOMATION_RESULT_SUCCEEDED ? ORVEX_AUTOMATION_STATUS_SUCCESS
                                                                                  : ORVEX_AUTOMATION_STATUS_FAILED;
    return outcome;
}

OrvexAutomationStatus BeginAudioControlImplementation(OrvexAutomationHandle handle,
                                                      const OrvexAutomationAudioControlPayload* payload,
                                                      std::uint64_t* operationId)
{
    if (operationId != nullptr)
    {
        *operationId = 0;
    }
    if (operationId == nullptr || payload == nullptr || payload->size != sizeof(OrvexAutomationAudioControlPayload))
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                                             L"audio.control.request.invalid");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    // The object is created in its final place before CopyFrom sets the pointers into it; from
    // here on only the shared pointer moves.
    auto request = std::make_shared<OwnedAudioControl>();
    if (!request->CopyFrom(*payload))
    {
        return MakeLocalizedAutomationStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                                             L"audio.control.request.invalid");
    }
    // Reading the host's payload is still allowed, because its call has not returned. The choice
    // would be the same from the copy: CopyFrom redirects targetId to the route's text only for
    // operation 17, which has no specific command.
    const OrvexAutomationCommandDescriptor* command = FindCommandDescriptorByName(AudioControlCommand(*payload));
    if (command == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_NOT_FOUND, L"Command is not available.");
    }
    const std::uint32_t commandId = command->id;
    // From here the request is shared as const, so the worker reads it but does not change it.
    std::shared_ptr<const OwnedAudioControl> owned = std::move(request);
    return registry->Operations().Begin([handle, commandId, owned]
                                        { return RunAudioControl(handle, commandId, owned); },
                                        *operationId, 0, nullptr, {}, DefaultOperationCost);
}

// Builds the snapshot in a local and writes it out in one copy. Without an outcome, only size and
// progress are set and completed stays 0. The old contents are overwritten, not released, so a
// snapshot that holds an owner must be disposed of before it is used again.
void FillSnapshot(OrvexAutomationTallyOperationSnapshot& snapshot,
                  const std::shared_ptr<const TallyOperations::Outcome>& outcome, std::uint32_t progress)
{
    OrvexAutomationTallyOperationSnapshot filled{};
    filled.size = SnapshotSize;
    filled.progress = progress;
    if (outcome)
    {
        // The holder stays in a unique_ptr until the last assignment, so that it is freed if
        // anything fails before the snapshot takes it over.
        auto holder = std::make_unique<SnapshotHolder>(SnapshotHolder{outcome});
        filled.completed = 1;
        filled.status = outcome->code;
        filled.instruction = outcome->auxiliaryCode;
        filled.resultCode = outcome->commandResultCode;
        filled.resultDataKind = outcome->payloadKind;
        filled.operationWord = outcome->operationKind;
        // A bare address, valid only while the holder keeps the outcome, and with it the
        // attachment, alive.
        filled.operationData = reinterpret_cast<std::uintptr_t>(outcome->attachment.get());
        // Makes a view of a published text: data and length are taken over and the remaining
        // fields stay zero, so the view owns nothing. The texts are released through the
        // snapshot's owner, not one by one.
        const auto borrow = [](const OrvexAutomationOwnedString& text)
        {
            OrvexAutomationOwnedString view{};
            view.size = OwnedStringSize;
            view.data = text.data;
            view.length = text.length;
            return view;
        };
        const OrvexAutomationOwnedString empty{OwnedStringSize, 0, nullptr, 0, nullptr};
        const TallyOperations::Published* published = outcome->published.get();
        filled.message = published ? borrow(published->message) : empty;
        filled.data = published ? borrow(published->document) : empty;
        filled.text = published ? borrow(published->resultText) : empty;
        filled.detail = published ? borrow(published->messageKey) : empty;
        filled.resultData = published ? borrow(published->payloadText) : empty;
        filled.owner = holder.release();
    }
    std::memcpy(&snapshot, &filled, sizeof(filled));
}

// The host must set the snapshot's size before each read. On any failure the snapshot is left
// untouched. The returned status tells only whether the read worked; a finished job that failed
// still reads successfully and shows its failure in the snapshot's status and resultCode.
OrvexAutomationStatus ReadImplementation(OrvexAutomationHandle handle, std::uint64_t operationId,
                                         OrvexAutomationTallyOperationSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != SnapshotSize)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"The Tally progress request is not valid.");
    }
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    bool done = false;
    std::shared_ptr<const TallyOperations::Outcome> outcome;
    std::uint32_t progress = 0;
    OrvexAutomationStatus read = registry->Operations().Read(operationId, done, outcome, &progress);
    if (read.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return read;
    }
    FillSnapshot(*snapshot, done ? outcome : nullptr, progress);
    return read;
}

// Shared frame for cancel and release: resolves the handle and runs the step on the registry's
// operations. The local share keeps the registry alive during the step, so the step must not keep
// the reference it receives.
template <typename Step> OrvexAutomationStatus WithOperations(OrvexAutomationHandle handle, Step step)
{
    std::shared_ptr<CommandRegistry> registry;
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    return step(registry->Operations());
}

void DisposeSnapshot(OrvexAutomationTallyOperationSnapshot* snapshot) noexcept
{
    if (snapshot == nullptr)
    {
        return;
    }
    // The owner is null for an unfinished operation, and deleting null does nothing. The owner
    // must come from FillSnapshot or be zero, so a host should clear a new snapshot before its
    // first use.
    delete static_cast<SnapshotHolder*>(snapshot->owner);
    // Clearing the owner makes a second dispose harmless. It also clears size, which the host has
    // to set again before the next read.
    std::memset(snapshot, 0, sizeof(*snapshot));
}

} // namespace

} // namespace Orvex::Native::Automation

using namespace Orvex::Native::Automation;

// The implementation can throw, for instance when memory runs out, so it runs inside
// GuardStatusExport like the other exports that return a status.
extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_begin_queued_command(
    OrvexAutomationHandle handle, const OrvexAutomationCommandInvocation* invocation, std::uint64_t* operationId)
{
    return GuardStatusExport([&] { return BeginQueuedCommandImplementation(handle, invocation, operationId); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_begin_scene_activation(
    OrvexAutomationHandle handle, const OrvexAutomationCommandInvocation* invocation, std::uint64_t* jobId,
    void (*completion)(void*), void* completionContext)
{
    return GuardStatusExport(
        [&] { return BeginSceneActivationImplementation(handle, invocation, jobId, completion, completionContext); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_begin_core_domain_mutation(
    OrvexAutomationHandle handle, const OrvexAutomationCoreDomainMutationPayload* payload, std::uint64_t* operationId,
    void (*completion)(void*), void* completionContext)
{
    return GuardStatusExport(
        [&]
        { return BeginCoreDomainMutationImplementation(handle, payload, operationId, completion, completionContext); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_begin_audio_control(
    OrvexAutomationHandle handle, const OrvexAutomationAudioControlPayload* payload, std::uint64_t* operationId)
{
    return GuardStatusExport([&] { return BeginAudioControlImplementation(handle, payload, operationId); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_read_tally_operation(
    OrvexAutomationHandle handle, std::uint64_t operationId, OrvexAutomationTallyOperationSnapshot* snapshot)
{
    return GuardStatusExport([&] { return ReadImplementation(handle, operationId, snapshot); });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_cancel_tally_operation(OrvexAutomationHandle handle,
                                                                                      std::uint64_t operationId)
{
    return GuardStatusExport(
        [&] {
            return WithOperations(handle, [&](TallyOperations& operations) { return operations.Cancel(operationId); });
        });
}

extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_release_tally_operation(OrvexAutomationHandle handle,
                                                                                       std::uint64_t operationId)
{
    return GuardStatusExport(
        [&] {
            return WithOperations(handle, [&](TallyOperations& operations) { return operations.Release(operationId); });
        });
}

// Needs no handle, because the snapshot carries its own share of the outcome, and no guard,
// because DisposeSnapshot is noexcept.
extern "C" ORVEX_EXPORT void
orvex_automation_tally_operation_snapshot_dispose(OrvexAutomationTallyOperationSnapshot* snapshot)
{
    DisposeSnapshot(snapshot);
}
