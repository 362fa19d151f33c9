/*
 * Carries release update, platform permission, shutdown and startup cancel commands from the
 * desktop host to the runtime. Each handler checks the invocation's shape before it calls the
 * runtime, then turns the returned status or snapshot into a command result. Runtime statuses,
 * snapshots and descriptors are held by guards that free them on each way out, so their texts are
 * copied into the result first. Snapshots are answered as JSON. The shutdown and cancel handlers
 * close nothing themselves: the lifecycle word of their result tells the shell whether to close or
 * keep running.
 */
#include "automation/src/LifecycleHandlers.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/AutomationUiMessages.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/platform.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t ReleaseUpdateOperation = 187;
// Both the size a payload must state and the end of the byte scan in
// ValidateReleaseUpdateInvocation, so it must match the real size of the struct.
constexpr std::uint32_t CoreDomainMutationSize = 1264;
// Where the record holds the pointer to the version text, the one field past the operation that
// may be set.
constexpr std::size_t VersionTextOffset = 32;
// In UTF-16 code units, without the terminator.
constexpr std::size_t MaximumVersionLength = 128;
constexpr std::uint32_t ReleaseUpdateInitializeId = 0x4F262D97u;
constexpr std::uint32_t ReleaseUpdateStatusId = 0xC1467371u;
constexpr std::uint32_t PermissionListId = 0x32DADF6Eu;
constexpr std::uint32_t PermissionStartupId = 0x3FC21605u;
constexpr std::uint32_t PermissionRequestId = 0x84E71CC0u;
constexpr std::uint32_t PermissionDeviceRequestId = 0xBD429296u;
constexpr std::uint32_t PermissionSettingsId = 0xC7FFF994u;
constexpr std::uint32_t PermissionPayloadSize = sizeof(OrvexAutomationPlatformPermissionPayload);
// The shutdown and the startup cancel payload both have to state this size.
constexpr std::uint32_t LifecyclePayloadSize = 12;

struct ReleaseUpdateCommand
{
    std::uint32_t id;
    std::uint32_t operation; // 0: reads the snapshot
};

// Maps a command id to the operation number passed to the runtime. Operation 0 is kept from that
// call: it selects the snapshot path in ExecuteReleaseUpdateCommand.
constexpr std::array<ReleaseUpdateCommand, 6> kReleaseUpdateCommands = {{
    {ReleaseUpdateInitializeId, 1},
    {ReleaseUpdateStatusId, 0},
    {0x9D573533u, 2},
    {0xDDD2D8F3u, 3},
    {0xE2522037u, 4},
    {0x4412C197u, 5},
}};

// The ids of the table above as plain words, which a span can hand out. An id added to one must be
// added to the other, or a command would be listed and then refused, or accepted and not listed.
constexpr std::array<std::uint32_t, 6> kReleaseUpdateIds = {
    ReleaseUpdateInitializeId, ReleaseUpdateStatusId, 0x9D573533u, 0xDDD2D8F3u, 0xE2522037u, 0x4412C197u};

// Serves both the published list and the membership test, so the two cannot drift apart.
constexpr std::array<std::uint32_t, 5> kPlatformPermissionCommands = {
    PermissionListId, PermissionStartupId, PermissionRequestId, PermissionDeviceRequestId, PermissionSettingsId};

// Frees a runtime status however the handler leaves.
class HeldStatus
{
public:
    // Takes over the status: the caller must not dispose it as well.
    explicit HeldStatus(OrvexRuntimeStatus status) noexcept : status_(status) {}
    ~HeldStatus() { orvex_runtime_status_dispose(&status_); }
    // A copy would dispose the same runtime memory twice.
    HeldStatus(const HeldStatus&) = delete;
    HeldStatus& operator=(const HeldStatus&) = delete;

    bool Succeeded() const noexcept { return status_.code == ORVEX_RUNTIME_STATUS_SUCCESS; }
    // Valid while the holder lives; a message taken from it must be copied before then.
    const OrvexRuntimeStatus& Get() const noexcept { return status_; }

private:
    OrvexRuntimeStatus status_;
};

// A failed runtime status as a result: code 1 for the runtime's invalid argument,
// 4 otherwise, with the runtime's message.
OrvexAutomationCommandResult LifecycleResultFromRuntimeStatus(const OrvexRuntimeStatus& status)
{
    const std::uint32_t code = status.code == ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT ? ORVEX_AUTOMATION_RESULT_REJECTED
                                                                                    : ORVEX_AUTOMATION_RESULT_FAILED;
    return MakeCommandResult(code, ORVEX_AUTOMATION_LIFECYCLE_NONE,
                             FromAbiText(status.message.data, status.message.length));
}

// The approval and refusal sentences of the two runtime lifecycle commands are the
// shell's own words for the user; the sanitizer would take the leading "Runtime" for
// an implementation detail and turn an approval into "Request could not be
// completed.", so these fixed sentences are stored as written.
OrvexAutomationCommandResult LifecycleSentence(std::uint32_t code, std::uint32_t lifecycle, std::wstring_view sentence)
{
    OrvexAutomationCommandResult result{};
    result.size = CommandResultSize;
    result.code = code;
    result.lifecycle = lifecycle;
    result.key.size = OwnedStringSize;
    result.data = OrvexAutomationOwnedString{};
    // The result owns nothing before this line, so an exception here leaves nothing to free.
    result.message = MakeOwnedString(sentence);
    return result;
}

// Failure of a lifecycle request leaves the shell running. An empty message is replaced, so the
// user always gets a sentence.
OrvexAutomationCommandResult RuntimeFailureResult(std::wstring_view message)
{
    return LifecycleSentence(ORVEX_AUTOMATION_RESULT_FAILED, ORVEX_AUTOMATION_LIFECYCLE_KEEP_RUNNING,
                             message.empty() ? std::wstring_view(L"Runtime lifecycle command failed.") : message);
}

// A JSON string token of a runtime text.
std::string QuoteRuntimeText(const OrvexRuntimeOwnedString& text)
{
    // Absent and empty text both become an empty JSON string, so a key is written in either case
    // and never holds null.
    if (text.data == nullptr || text.length == 0)
    {
        return "\"\"";
    }
    std::wstring wide;
    std::string utf8;
    // UTF-16 goes to wide text, then to UTF-8, and is escaped last. Text that fails either
    // conversion throws instead of reaching the JSON in a damaged form.
    if (!Core::Text::TryUtf16ToWide(std::u16string_view(text.data, static_cast<std::size_t>(text.length)), wide) ||
        !Core::Text::TryWideToUtf8(wide, utf8))
    {
        throw std::runtime_error("Invalid runtime status text");
    }
    return "\"" + Core::Security::EscapeJsonString(utf8) + "\"";
}

OrvexAutomationCommandResult LifecycleJsonResult(const std::string& json)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(json, wide))
    {
        throw std::runtime_error("Invalid runtime status result");
    }
    OrvexAutomationCommandResult result = MakeCommandResult(ORVEX_AUTOMATION_RESULT_SUCCEEDED, 0, {});
    // From here the result may own memory and has no destructor to release it, so an exception
    // must dispose it by hand before going on.
    try
    {
        result.data = MakeOwnedString(wide);
    }
    catch (...)
    {
        DisposeCommandResult(result);
        throw;
    }
    // Set once the data is in place, so the result is not marked as JSON while it is still empty.
    result.dataKind = ORVEX_AUTOMATION_DATA_JSON;
    return result;
}

// Runtime flags are 32-bit words, and any value but 0 counts as true: 2 gives "true" as 1 does.
const char* Boolean(std::uint32_t value) noexcept
{
    return value != 0 ? "true" : "false";
}

// The pointer leads into the constant table and stays valid; it is null for an id outside it.
const ReleaseUpdateCommand* FindReleaseUpdateCommand(std::uint32_t id) noexcept
{
    for (const ReleaseUpdateCommand& command : kReleaseUpdateCommands)
    {
        if (command.id == id)
        {
            return &command;
        }
    }
    return nullptr;
}

// The code units of a zero-terminated text, scanning at most limit + 1 of them.
std::size_t BoundedLength(const char16_t* text, std::size_t limit) noexcept
{
    // A result of limit + 1 means too long. With 128, a text of 128 units gives 128 and one of 500
    // gives 129 after 129 units are read. `text` must not be null.
    std::size_t length = 0;
    while (length <= limit && text[length] != u'\0')
    {
        ++length;
    }
    return length;
}

// Reads the pointer, not the text. After validation it is non-null for the initialize command and
// null for the other five.
const char16_t* VersionText(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    return ReadAt<const char16_t*>(PayloadRecord(invocation), VersionTextOffset);
}

OrvexAutomationCommandResult ReadReleaseUpdateStatus(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeReleaseUpdateSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    // In place before the runtime fills the snapshot, so its texts are freed after a failed call
    // or an exception too. The guard refers to the snapshot, which must therefore be declared
    // first.
    struct SnapshotGuard
    {
        OrvexRuntimeReleaseUpdateSnapshot& snapshot;
        ~SnapshotGuard() { orvex_runtime_release_update_snapshot_dispose(&snapshot); }
    } guard{snapshot};
    HeldStatus status(orvex_runtime_release_update_snapshot(runtime, &snapshot));
    if (!status.Succeeded())
    {
        return LifecycleResultFromRuntimeStatus(status.Get());
    }
    // Paired by position with the snapshot's texts: "Message" labels texts[2]. Reordering the
    // names would put texts under the wrong keys without any error.
    static constexpr const char* TextKeys[8] = {"CurrentVersion", "LatestVersion", "Message",     "Notes",
                                                "InstalledNotes", "Notice",        "ActionLabel", "Delivery"};
    std::string json = "{\"Checking\":";
    json += Boolean(snapshot.flag1);
    json += ",\"NewerRelease\":";
    json += Boolean(snapshot.flag2);
    json += ",\"CanCheck\":";
    json += Boolean(snapshot.flag3);
    for (std::size_t index = 0; index < 8; ++index)
    {
        json += ",\"";
        json += TextKeys[index];
        json += "\":";
        // May throw on a malformed text; the guard and the held status still release everything.
        json += QuoteRuntimeText(snapshot.texts[index]);
    }
    json += "}";
    return LifecycleJsonResult(json);
}

OrvexAutomationCommandResult ReadPlatformPermissionList()
{
    std::uint32_t count = 0;
    {
        // The inner block frees the status of the count call before the loop starts.
        HeldStatus status(orvex_runtime_platform_permission_get_count(&count));
        if (!status.Succeeded())
        {
            return LifecycleResultFromRuntimeStatus(status.Get());
        }
    }
    std::string json = "{\"permissions\":[";
    for (std::uint32_t index = 0; index < count; ++index)
    {
        // A fresh descriptor for each index, freed at the end of its pass, so that no text from
        // one permission is left for the next.
        OrvexRuntimePlatformPermissionDescriptor descriptor{};
        descriptor.size = sizeof(descriptor);
        struct DescriptorGuard
        {
            OrvexRuntimePlatformPermissionDescriptor& descriptor;
            ~DescriptorGuard() { orvex_runtime_platform_permission_descriptor_dispose(&descriptor); }
        } guard{descriptor};
        HeldStatus status(orvex_runtime_platform_permission_get(index, &descriptor));
        if (!status.Succeeded())
        {
            // One failing index gives up the whole list: the caller gets the runtime's error, not
            // a shortened list that looks complete.
            return LifecycleResultFromRuntimeStatus(status.Get());
        }
        if (index != 0)
        {
            json += ",";
        }
        // Kind and state stay numbers and the three flags become booleans, so an entry starts like
        // {"kind":2,"state":1,"requiredBeforeStartup":true. The two texts come last, quoted and
        // escaped.
        json += "{\"kind\":" + std::to_string(descriptor.kind) + ",\"state\":" + std::to_string(descriptor.state) +
                ",\"requiredBeforeStartup\":" + Boolean(descriptor.requiredBeforeStartup) +
                ",\"canRequest\":" + Boolean(descriptor.canRequest) +
                ",\"canOpenSettings\":" + Boolean(descriptor.canOpenSettings) +
                ",\"displayName\":" + QuoteRuntimeText(descriptor.displayName) +
                ",\"instruction\":" + QuoteRuntimeText(descriptor.instruction) + "}";
    }
    json += "]}";
    return LifecycleJsonResult(json);
}

OrvexAutomationCommandResult ReadStartupPermissionStatus()
{
    std::uint32_t satisfied = 0;
    HeldStatus status(orvex_runtime_platform_permissions_startup_satisfied(&satisfied));
    if (!status.Succeeded())
    {
        return LifecycleResultFromRuntimeStatus(status.Get());
    }
    // "Not satisfied" is a successful answer; an error result means that the question itself
    // failed.
    return LifecycleJsonResult(satisfied != 0 ? "{\"satisfied\":true}" : "{\"satisfied\":false}");
}

// One answer for every malformed permission request, whichever check refused it.
OrvexAutomationCommandResult InvalidPermissionRequest()
{
    return MakeCommandResult(
        ORVEX_AUTOMATION_RESULT_REJECTED, 0,
        AutomationUiMessage(L"permission.request.invalid_request.LifecycleHandlers.ExecutePlatformPermissionCommand"));
}

} // namespace

std::span<const std::uint32_t> ReleaseUpdateCommandIds() noexcept
{
    return kReleaseUpdateIds;
}

std::span<const std::uint32_t> PlatformPermissionCommandIds() noexcept
{
    return kPlatformPermissionCommands;
}

bool IsReleaseUpdateCommand(std::uint32_t commandId) noexcept
{
    return FindReleaseUpdateCommand(commandId) != nullptr;
}

bool ValidateReleaseUpdateInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    // The header fields are tested before the record is read, since the kind decides how its bytes
    // are laid out.
    if (!IsReleaseUpdateCommand(invocation.commandId) || invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
        invocation.context.contextFlags != 0 || invocation.option != 0 ||
        invocation.payload.kind != ORVEX_AUTOMATION_PAYLOAD_CORE_DOMAIN_MUTATION)
    {
        return false;
    }
    const std::uint8_t* record = PayloadRecord(invocation);
    if (ReadAt<std::uint32_t>(record, 0) != CoreDomainMutationSize ||
        ReadAt<std::uint32_t>(record, 4) != ReleaseUpdateOperation)
    {
        return false;
    }
    // Every byte outside the version pointer must be zero. With eight-byte pointers these are
    // bytes 8 to 31 and 40 to 1263, padding included, so a sender has to clear the whole struct
    // first. This is stricter than comparing values: a negative zero in a floating-point field is
    // refused for its sign bit.
    for (std::size_t offset = 8; offset < CoreDomainMutationSize; ++offset)
    {
        if ((offset < VersionTextOffset || offset >= VersionTextOffset + sizeof(void*)) && record[offset] != 0)
        {
            return false;
        }
    }
    const char16_t* version = VersionText(invocation);
    // A version belongs to the initialize command; with any other even an empty text is refused,
    // because the pointer itself must be null.
    if (invocation.commandId != ReleaseUpdateInitializeId)
    {
        return version == nullptr;
    }
    if (version == nullptr)
    {
        return false;
    }
    const std::size_t length = BoundedLength(version, MaximumVersionLength);
    // An empty version gives 0 and an overlong one 129, so both fail while 1 to 128 units pass.
    return length >= 1 && length <= MaximumVersionLength;
}

OrvexAutomationCommandResult ExecuteReleaseUpdateCommand(OrvexRuntimeHandle runtime,
                                                         const OrvexAutomationCommandInvocation& invocation)
{
    if (!ValidateReleaseUpdateInvocation(invocation))
    {
        return MakeCommandResult(
            ORVEX_AUTOMATION_RESULT_REJECTED, 0,
            AutomationUiMessage(L"automation.workspace.job.invalid.LifecycleHandlers.ExecuteReleaseUpdateCommand"));
    }
    // Cannot be null: the validation above looked the same id up in the same table.
    const ReleaseUpdateCommand* command = FindReleaseUpdateCommand(invocation.commandId);
    // The status command reads a snapshot and has no operation to send.
    if (command->operation == 0)
    {
        return ReadReleaseUpdateStatus(runtime);
    }
    // The version pointer is passed as the caller gave it, not copied here, so the text has to
    // stay valid through the call.
    HeldStatus status(orvex_runtime_release_update_command(runtime, command->operation, VersionText(invocation)));
    if (!status.Succeeded())
    {
        return LifecycleResultFromRuntimeStatus(status.Get());
    }
    return MakeCommandResult(ORVEX_AUTOMATION_RESULT_SUCCEEDED, 0, {});
}

bool IsPlatformPermissionCommand(std::uint32_t commandId) noexcept
{
    return std::find(kPlatformPermissionCommands.begin(), kPlatformPermissionCommands.end(), commandId) !=
           kPlatformPermissionCommands.end();
}

OrvexAutomationCommandResult ExecutePlatformPermissionCommand(const OrvexAutomationCommandInvocation& invocation)
{
    const std::uint32_t id = invocation.commandId;
    // The option is a cancel switch: 0 runs the command, 1 cancels it, and a larger value is
    // malformed.
    if (!IsPlatformPermissionCommand(id) || invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP ||
        invocation.context.contextFlags != 0 || invocation.option > 1)
    {
        return InvalidPermissionRequest();
    }
    // Answered before the payload is looked at, so a canceled request succeeds in being canceled
    // whatever it carries, and the runtime is not called.
    if (invocation.option == 1)
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_CANCELED, 0, {});
    }
    // The two reading commands take no input and must come without a payload; the remaining three
    // need the typed one.
    if (id == PermissionListId || id == PermissionStartupId)
    {
        if (invocation.payload.kind != ORVEX_AUTOMATION_PAYLOAD_NONE)
        {
            return InvalidPermissionRequest();
        }
        return id == PermissionListId ? ReadPlatformPermissionList() : ReadStartupPermissionStatus();
    }
    const std::uint8_t* record = PayloadRecord(invocation);
    // These words mean something only for a permission payload; they are not used until the check
    // below has confirmed its kind and size.
    const auto kind = ReadAt<std::uint32_t>(record, 4);
    const auto callback = ReadAt<OrvexRuntimePlatformPermissionCallback>(record, 8);
    const auto context = ReadAt<void*>(record, 16);
    if (invocation.payload.kind != ORVEX_AUTOMATION_PAYLOAD_PLATFORM_PERMISSION ||
        ReadAt<std::uint32_t>(record, 0) != PermissionPayloadSize || kind < 1 || kind > 4)
    {
        return InvalidPermissionRequest();
    }
    OrvexRuntimeStatus outcome{};
    if (id == PermissionDeviceRequestId)
    {
        // A request for use is limited to kinds 2 and 3 and needs both a callback and its context.
        // Kinds 1 and 4 pass the general range check but are refused here.
        if ((kind != 2 && kind != 3) || callback == nullptr || context == nullptr)
        {
            return InvalidPermissionRequest();
        }
        outcome = orvex_runtime_platform_permission_request_for_use(kind, callback, context);
    }
    else
    {
        // These two calls have no way to pass a callback on, so one is refused rather than
        // dropped, which would leave the caller waiting for it.
        if (callback != nullptr || context != nullptr)
        {
            return InvalidPermissionRequest();
        }
        outcome = id == PermissionSettingsId ? orvex_runtime_platform_permission_open_settings(kind)
                                             : orvex_runtime_platform_permission_request(kind);
    }
    // Both branches end here, so one holder frees whichever status came back.
    HeldStatus status(outcome);
    if (!status.Succeeded())
    {
        return LifecycleResultFromRuntimeStatus(status.Get());
    }
    return MakeCommandResult(ORVEX_AUTOMATION_RESULT_SUCCEEDED, 0, {});
}

OrvexAutomationCommandResult ExecuteRuntimeShutdownRequest(OrvexRuntimeHandle runtime,
                                                           const OrvexAutomationCommandInvocation& invocation)
{
    constexpr std::uint32_t KeepRunning = ORVEX_AUTOMATION_LIFECYCLE_KEEP_RUNNING;
    // Each refusal in this handler carries the keep-running word, so a malformed request cannot
    // close the shell.
    if (invocation.payload.kind != ORVEX_AUTOMATION_PAYLOAD_RUNTIME_SHUTDOWN)
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, KeepRunning,
                                 L"Runtime shutdown command requires a typed shutdown payload.");
    }
    const std::uint8_t* record = PayloadRecord(invocation);
    if (ReadAt<std::uint32_t>(record, 0) != LifecyclePayloadSize)
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, KeepRunning,
                                 L"Runtime shutdown payload did not match the CMD0 ABI contract.");
    }
    const auto reason = ReadAt<std::uint32_t>(record, 4);
    // Reasons 1 to 4 are accepted. The value is checked but not passed on to the runtime.
    if (reason < 1 || reason > 4)
    {
        return LifecycleSentence(ORVEX_AUTOMATION_RESULT_REJECTED, KeepRunning, L"Runtime shutdown reason is invalid.");
    }
    OrvexRuntimeQuiescence quiescence{};
    quiescence.size = sizeof(quiescence);
    // The temporary holder frees the status at the end of this statement and just the verdict is
    // kept. A failure is therefore reported with the fixed sentence below, not with the runtime's
    // own message.
    const bool approved = HeldStatus(orvex_runtime_get_quiescence(runtime, &quiescence)).Succeeded();
    if (!approved)
    {
        return RuntimeFailureResult(L"Runtime quiescence check failed during shutdown request.");
    }
    // The one path of this handler that tells the shell to close.
    return LifecycleSentence(ORVEX_AUTOMATION_RESULT_SUCCEEDED, ORVEX_AUTOMATION_LIFECYCLE_CLOSE_SHELL,
                             L"Runtime approved shell shutdown.");
}

OrvexAutomationCommandResult ExecuteRuntimeStartupCancel(OrvexRuntimeHandle runtime,
                                                         const OrvexAutomationCommandInvocation& invocation)
{
    constexpr std::uint32_t KeepRunning = ORVEX_AUTOMATION_LIFECYCLE_KEEP_RUNNING;
    if (invocation.payload.kind != ORVEX_AUTOMATION_PAYLOAD_STARTUP_CANCEL)
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, KeepRunning,
                                 L"Runtime startup cancel command requires a typed startup-cancel payload.");
    }
    // The size is the one word of this payload that is read; unlike a shutdown, a cancel has no
    // reason to check.
    if (ReadAt<std::uint32_t>(PayloadRecord(invocation), 0) != LifecyclePayloadSize)
    {
        return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, KeepRunning,
                                 L"Runtime startup-cancel payload did not match the CMD0 ABI contract.");
    }
    // As with the shutdown, the status is freed in the same statement and a refusal gets a fixed
    // sentence that leaves the shell running.
    const bool approved = HeldStatus(orvex_runtime_cancel_startup(runtime)).Succeeded();
    if (!approved)
    {
        return RuntimeFailureResult(L"Runtime rejected startup cancellation.");
    }
    return LifecycleSentence(ORVEX_AUTOMATION_RESULT_SUCCEEDED, ORVEX_AUTOMATION_LIFECYCLE_CLOSE_SHELL,
                             L"Runtime startup cancellation approved close.");
}

} // namespace Orvex::Native::Automation
