/*
 * Runs requests from the desktop panel as background operations and packages their results for the
 * host. The exported entry point copies the request on the calling thread and hands a job to the
 * registry's operations. The job maps the request kind to a catalog command, writes that command's
 * payload and executes it with desktop origin. It then either publishes an attachment that owns
 * its data or records a failure code and message. Request texts are borrowed by the command
 * payload, so the owned request must outlive the job.
 */
#include "automation/src/PanelOperations.h"

#include "automation/src/AutomationAbi.h"
#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/InvocationRecords.h"

#include "foundation/core/Export.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint64_t OperationCost = 2'097'152;
// Applies to each text of a result: 4,194,304 units are 8,388,608 bytes. Three such texts exceed
// the published limit, so the total is checked separately.
constexpr std::uint64_t MaxPanelTextUnits = 4'194'304;
constexpr std::uint64_t MaxPublishedBytes = 16'777'216;
constexpr std::uint32_t MaxCatalogRows = 65'536;
constexpr std::size_t LocalControlSnapshotBytes = 32;
constexpr std::size_t BindingDescriptorBytes = 512;

[[noreturn]] void Refuse(const char* reason)
{
    throw std::invalid_argument(reason);
}

[[noreturn]] void TooLarge()
{
    throw std::runtime_error("Panel result too large");
}

// Copies bytes because offsets in a raw record need not be aligned for the value's type.
template <typename Value> void WriteAt(std::uint8_t* record, std::size_t offset, Value value) noexcept
{
    std::memcpy(record + offset, &value, sizeof(Value));
}

struct PanelRecordShape
{
    std::uint32_t kind;
    std::uint32_t size;
    std::initializer_list<std::size_t> texts;
};

// The request kinds that carry a payload record: the binding upsert, the shortcut
// template, the script trigger upsert and the script upsert.
const PanelRecordShape* FindRecordShape(std::uint32_t kind) noexcept
{
    // Kinds absent from this table must arrive without a payload. The table is static, so the
    // offset lists remain valid behind the returned pointer.
    static const PanelRecordShape shapes[] = {
        {7, 112, {8, 32, 40, 48, 56, 64, 72, 96, 104}},
        {11, 48, {8, 24}},
        {17, 64, {8, 16, 32, 40, 48}},
        {19, 80, {8, 16, 24, 32, 40}},
    };
    for (const PanelRecordShape& shape : shapes)
    {
        if (shape.kind == kind)
        {
            return &shape;
        }
    }
    return nullptr;
}

std::wstring StatusText(const OrvexAutomationOwnedString& text)
{
    return FromAbiText(text.data, text.length);
}

// The command result the job publishes as the single item of a panel record; the
// result's texts are freed with it.
struct PublishedCommandResult
{
    // The record's items pointer refers to the neighbouring result member, so this object must not
    // be copied or moved once built.
    OrvexAutomationPanelResult record{};
    OrvexAutomationCommandResult result{};

    explicit PublishedCommandResult(const OrvexAutomationCommandResult& taken) noexcept : result(taken)
    {
        record.size = sizeof(record);
        record.count = 1;
        record.items = &result;
    }
    ~PublishedCommandResult() { DisposeCommandResult(result); }
    PublishedCommandResult(const PublishedCommandResult&) = delete;
    PublishedCommandResult& operator=(const PublishedCommandResult&) = delete;
};

// The catalog as the host reads it: descriptors whose texts the list owns.
struct PublishedDescriptors
{
    OrvexAutomationPanelResult record{};
    std::vector<OrvexAutomationCommandDescriptor> descriptors;
    std::deque<std::u16string> texts;
};

// The bindings snapshot the list command fills; it belongs to the operation.
struct PublishedBindings
{
    std::array<std::uint8_t, LocalControlSnapshotBytes> snapshot{};
};

// A command result owned until it is published or dropped.
class TakenResult
{
public:
    // The size is filled in before the call, since the result struct carries its own size for the
    // callee.
    TakenResult() noexcept { result_.size = sizeof(result_); }
    ~TakenResult() { DisposeCommandResult(result_); }
    TakenResult(const TakenResult&) = delete;
    TakenResult& operator=(const TakenResult&) = delete;

    OrvexAutomationCommandResult* Get() noexcept { return &result_; }
    const OrvexAutomationCommandResult& operator*() const noexcept { return result_; }
    // Hands the result over; this object no longer frees it.
    OrvexAutomationCommandResult Release() noexcept
    {
        // Clearing the struct leaves no text pointers behind, so the destructor cannot free what
        // the new owner now holds.
        OrvexAutomationCommandResult taken = result_;
        std::memset(&result_, 0, sizeof(result_));
        return taken;
    }

private:
    OrvexAutomationCommandResult result_{};
};

// Carries out one request and is used once, because running it moves the outcome out. It holds the
// request by reference, so the caller keeps the request alive until the run ends.
class PanelJob
{
public:
    PanelJob(OrvexAutomationHandle handle, const OwnedAutomationPanel& request) : handle_(handle), request_(request)
    {
        outcome_.operationKind = request.Args().requestKind;
    }

    TallyOperations::Outcome Run()
    {
        try
        {
            Dispatch();
        }
        catch (const AutomationPanelFailure& failure)
        {
            // Starts from a fresh outcome so that nothing set before the failure, such as an
            // attachment, is returned with it.
            TallyOperations::Outcome failed;
            failed.operationKind = outcome_.operationKind;
            failed.code = failure.code;
            failed.message = failure.message;
            failed.messageKey = failure.key;
            return failed;
        }
        // The move is explicit because a member is not moved implicitly on return.
        return std::move(outcome_);
    }

private:
    const OrvexAutomationPanelOperationArgs& Args() const noexcept { return request_.Args(); }

    void Dispatch()
    {
        const OrvexAutomationPanelOperationArgs& args = Args();
        switch (args.requestKind)
        {
        case 1:
            return CommandResult(L"shortcut.binding.revision.get", PayloadKind::None);
        case 2:
            return Bindings();
        case 3:
        case 12:
            // Kinds 3 and 12 build the same request with mode 0 and differ only in the command.
            // Kind 12 shares its command with kind 4, which sends mode 1.
            return CommandResult(args.requestKind == 3 ? L"shortcut.template.list.get" : L"shortcut.template.get",
                                 PayloadKind::ShortcutTemplate,
                                 [&](std::uint8_t* record) { TemplateRequest(record, 0); });
        case 4:
            return CommandResult(L"shortcut.template.get", PayloadKind::ShortcutTemplate,
                                 [&](std::uint8_t* record) { TemplateRequest(record, 1); });
        case 5:
            return Catalog();
        case 6:
            return CommandResult(L"command.editor.get", PayloadKind::CommandEditor,
                                 [&](std::uint8_t* record)
                                 {
                                     WriteAt<std::uint32_t>(record, 0, 32);
                                     WriteAt(record, 4, args.primaryValue);
                                     WriteAt(record, 8, args.secondaryValue);
                                     WriteAt(record, 16, args.primaryText);
                                     WriteAt(record, 24, args.secondaryText);
                                 });
        case 7:
        {
            const auto* bindingId = ReadAt<const char16_t*>(request_.Record().data(), 8);
            // A missing or empty binding id means the binding is new, so the same record goes to
            // the create command instead of the update command.
            const bool update = bindingId != nullptr && bindingId[0] != u'\0';
            return StatusOnly(update ? L"shortcut.binding.update" : L"shortcut.binding.create",
                              PayloadKind::LocalControlBindingUpsert, false,
                              [&](std::uint8_t* record) { OwnedRecordAt(record, 0); });
        }
        case 8:
            return StatusOnly(L"shortcut.binding.delete", PayloadKind::LocalControlBindingUpsert, false,
                              [&](std::uint8_t* record)
                              {
                                  // Uses the full 112-byte binding layout with only the id filled
                                  // in; the other fields stay zero.
                                  WriteAt<std::uint32_t>(record, 0, 112);
                                  WriteAt(record, 8, args.primaryText);
                              });
        case 9:
        case 10:
            return StatusOnly(args.requestKind == 9 ? L"shortcut.archive.import" : L"shortcut.archive.export",
                              PayloadKind::CoreDomainMutation, true,
                              [&](std::uint8_t* record)
                              {
                                  // Import and export send the same operation number and are told
                                  // apart by the command name alone.
                                  CoreMutation(record, 173);
                                  WriteAt(record, 72, args.primaryText);
                              });
        case 11:
        {
            // The word at byte 20 of the request record is the mode. With mode 2 the host gets the
            // whole command result, otherwise only success or the failure texts.
            const bool answers = ReadAt<std::uint32_t>(request_.Record().data(), 20) == 2;
            const auto fill = [&](std::uint8_t* record)
            {
                // The 48-byte request record sits behind a 16-byte header, which gives the stated
                // 64.
                WriteAt<std::uint32_t>(record, 0, 64);
                OwnedRecordAt(record, 16);
            };
            if (answers)
            {
                return CommandResult(L"shortcut.template.apply", PayloadKind::ShortcutTemplate, fill);
            }
            return StatusOnly(L"shortcut.template.apply", PayloadKind::ShortcutTemplate, true, fill);
        }
        case 13:
            return CommandResult(L"tally.list.get", PayloadKind::None);
        case 14:
            return CommandResult(L"script.editor.list.get", PayloadKind::None);
        case 15:
            return CommandResult(L"script.editor.log.get", PayloadKind::None);
        case 16:
        case 18:
            return FailingCommandResult(args.requestKind == 16 ? L"script.trigger.list.get" : L"script.trigger.delete",
                                        [&](std::uint8_t* record)
                                        {
                                            WriteAt<std::uint32_t>(record, 0, 72);
                                            WriteAt(record, 4, args.primaryValue);
                                            // An inner record of 64 bytes follows an 8-byte
                                            // header, 72 in all. The secondary text goes in first,
                                            // at 16, and the primary text at 24.
                                            WriteAt<std::uint32_t>(record, 8, 64);
                                            WriteAt(record, 8 + 8, args.secondaryText);
                                            WriteAt(record, 8 + 16, args.primaryText);
                                        });
        case 17:
            return FailingCommandResult(L"script.trigger.save",
                                        [&](std::uint8_t* record)
                                        {
                                            WriteAt<std::uint32_t>(record, 0, 72);
                                            OwnedRecordAt(record, 8);
                                        });
        case 19:
            return CommandResult(L"script.validate", PayloadKind::ScriptUpsert,
                                 [&](std::uint8_t* record) { OwnedRecordAt(record, 0); });
        case 20:
            return CommandResult(L"script.stopAll", PayloadKind::None);
        case 21:
        case 22:
            return CommandResult(args.requestKind == 21 ? L"script.code.import" : L"script.code.export",
                                 PayloadKind::ScriptCodeFile,
                                 [&](std::uint8_t* record)
                                 {
                                     WriteAt<std::uint32_t>(record, 0, 24);
                                     WriteAt(record, 8, args.primaryText);
                                     WriteAt(record, 16, args.secondaryText);
                                 });
        case 23:
            // Runs no command: the operation succeeds with its kind set and no attachment.
            return;
        case 26:
            return CommandResult(L"mcp.server.settings.get", PayloadKind::None);
        case 27:
            return CommandResult(L"mcp.server.settings.save", PayloadKind::TwoWords,
                                 [&](std::uint8_t* record) { TwoWords(record); });
        case 28:
            return CommandResult(L"mcp.server.token.copy", PayloadKind::None);
        case 29:
            return CommandResult(L"mcp.server.token.rotate", PayloadKind::None);
        case 30:
            return CommandResult(L"mcp.server.disable", PayloadKind::None);
        case 31:
            // A zero second value selects the form without a payload, so the primary value is not
            // sent in that case.
            if (args.secondaryValue == 0)
            {
                return CommandResult(L"mcp.server.configuration.copy", PayloadKind::None);
            }
            return CommandResult(L"mcp.server.configuration.copy", PayloadKind::TwoWords,
                                 [&](std::uint8_t* record) { TwoWords(record); });
        case 32:
            return StatusOnly(L"shortcut.collection.import", PayloadKind::CoreDomainMutation, true,
                              [&](std::uint8_t* record) { CollectionImport(record, 188); });
        case 33:
            return CommandResult(L"shortcut.collection.importOptions.get", PayloadKind::CoreDomainMutation,
                                 [&](std::uint8_t* record) { CollectionImport(record, 189); });
        default:
            // The request's constructor already refuses 0, 24, 25 and kinds above 33, so this is
            // reached only if a newly accepted kind has no case here.
            throw std::logic_error("Unknown panel request");
        }
    }

    // Copies the record with its texts already pointing at owned storage. The record's size comes
    // from the shape table, so each destination must have room for it after the offset.
    void OwnedRecordAt(std::uint8_t* record, std::size_t offset) const
    {
        std::memcpy(record + offset, request_.Record().data(), request_.Record().size());
    }

    // Writes a 16-byte header and a 48-byte inner record. Relative to the whole record, the texts
    // land at 24 and 40 and the mode at 36.
    void TemplateRequest(std::uint8_t* record, std::uint32_t mode) const
    {
        WriteAt<std::uint32_t>(record, 0, 64);
        std::uint8_t* inner = record + 16;
        WriteAt<std::uint32_t>(inner, 0, 48);
        WriteAt(inner, 8, Args().primaryText);
        WriteAt(inner, 20, mode);
        WriteAt(inner, 24, Args().secondaryText);
    }

    void TwoWords(std::uint8_t* record) const
    {
        // The stated 12 bytes are the size word and the two values.
        WriteAt<std::uint32_t>(record, 0, 12);
        WriteAt(record, 4, Args().primaryValue);
        WriteAt(record, 8, Args().secondaryValue);
    }

    // Sets only the size, the operation and the primary value; the rest stays zero unless the
    // caller's fill adds texts afterwards.
    void CoreMutation(std::uint8_t* record, std::uint32_t operation) const
    {
        WriteAt<std::uint32_t>(record, 0, sizeof(OrvexAutomationCoreDomainMutationPayload));
        WriteAt(record, 4, operation);
        WriteAt(record, 1112, Args().primaryValue);
    }

    void CollectionImport(std::uint8_t* record, std::uint32_t operation) const
    {
        CoreMutation(record, operation);
        WriteAt(record, 8, Args().primaryText);
        WriteAt(record, 16, Args().secondaryText);
    }

    // Runs the command with the payload the fill writes; a failing status ends the job.
    template <typename Fill>
    void Execute(std::wstring_view command, std::uint32_t payloadKind, Fill fill, TakenResult& result)
    {
        // An unknown name throws a logic error, not a panel failure, because it means the command
        // names here and the catalog disagree.
        const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(command);
        if (descriptor == nullptr)
        {
            throw std::logic_error("Panel command is not in the catalog");
        }
        // Value initialization zeroes the whole invocation, and the fills rely on that, as they
        // write only the fields they need.
        auto invocation = std::make_unique<OrvexAutomationCommandInvocation>();
        invocation->size = sizeof(OrvexAutomationCommandInvocation);
        invocation->commandId = descriptor->id;
        invocation->payload.size = sizeof(OrvexAutomationCommandPayload);
        invocation->payload.kind = payloadKind;
        invocation->context.size = sizeof(OrvexAutomationCommandContext);
        invocation->context.origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP;
        fill(invocation->payload.record.bytes);
        // Only a failing call status throws here. A command that ran but reported a failure leaves
        // its code in the result, and each caller decides what to do with it.
        CheckPanelStatus(ExecuteImplementation(handle_, invocation.get(), result.Get()));
    }

    // Publishes the result whatever its code says, so the host reads a command's own failure from
    // the published result. Without a fill, the payload record stays zero.
    template <typename Fill = void (*)(std::uint8_t*)>
    void CommandResult(
        std::wstring_view command, std::uint32_t payloadKind, Fill fill = [](std::uint8_t*) {})
    {
        TakenResult result;
        Execute(command, payloadKind, fill, result);
        Publish(result);
    }

    void Publish(TakenResult& result)
    {
        const std::uint64_t bytes = AutomationPanelBytes(*result);
        // Equivalent to bytes + sizeof(result) > 16,777,216, so the retained size set below never
        // exceeds the limit.
        if (bytes >= MaxPublishedBytes - sizeof(OrvexAutomationCommandResult) + 1)
        {
            TooLarge();
        }
        auto published = std::make_shared<PublishedCommandResult>(result.Release());
        // The attachment points at the record but shares ownership of the whole object, so the
        // result and its texts live as long as the host's attachment.
        outcome_.attachment = std::shared_ptr<void>(published, &published->record);
        outcome_.retainedBytes = bytes + sizeof(OrvexAutomationCommandResult);
    }

    // Meant for codes other than success. Code 1 becomes an invalid argument and all others become
    // a plain failure.
    static std::uint32_t FailureCode(std::uint32_t resultCode) noexcept
    {
        return resultCode == 1 ? ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT : ORVEX_AUTOMATION_STATUS_FAILED;
    }

    // Runs a command whose successful result the host does not need. On failure it copies the
    // texts into the outcome before the result is freed, and adds the message key only when asked.
    template <typename Fill>
    void StatusOnly(std::wstring_view command, std::uint32_t payloadKind, bool withDetail, Fill fill)
    {
        TakenResult result;
        Execute(command, payloadKind, fill, result);
        if ((*result).code == ORVEX_AUTOMATION_RESULT_SUCCEEDED)
        {
            return;
        }
        outcome_.code = FailureCode((*result).code);
        outcome_.message = StatusText((*result).message);
        if (withDetail)
        {
            outcome_.messageKey = StatusText((*result).key);
        }
    }

    // Unlike the plain variant, a failing code is not published but thrown, so the host sees a
    // failed operation instead of a result to inspect.
    template <typename Fill> void FailingCommandResult(std::wstring_view command, Fill fill)
    {
        TakenResult result;
        Execute(command, PayloadKind::ScriptTrigger, fill, result);
        if ((*result).code != ORVEX_AUTOMATION_RESULT_SUCCEEDED)
        {
            throw AutomationPanelFailure(FailureCode((*result).code), StatusText((*result).message),
                                         StatusText((*result).key));
        }
        Publish(result);
    }

    void Bindings()
    {
        // Allocated before the command runs, because the payload carries a pointer to this
        // snapshot and the command writes through it.
        auto bindings = std::make_shared<PublishedBindings>();
        WriteAt<std::uint32_t>(bindings->snapshot.data(), 0, LocalControlSnapshotBytes);
        TakenResult result;
        Execute(
            L"shortcut.binding.list.get", PayloadKind::LocalControlSnapshot,
            [&](std::uint8_t* record)
            {
                WriteAt<std::uint32_t>(record, 0, 16);
                WriteAt(record, 8, static_cast<void*>(bindings->snapshot.data()));
            },
            result);
        // The snapshot is dropped on failure: no attachment is set, so the last reference goes
        // when this method returns.
        if ((*result).code != ORVEX_AUTOMATION_RESULT_SUCCEEDED)
        {
            outcome_.code = FailureCode((*result).code);
            outcome_.message = StatusText((*result).message);
            return;
        }
        const auto count = ReadAt<std::uint64_t>(bindings->snapshot.data(), 16);
        // Dividing the limit avoids overflow in the product below. Up to 32,767 rows pass, since
        // 32 + 512 * 32,767 = 16,776,736, while one more row would exceed 16,777,216.
        if (count > (MaxPublishedBytes - LocalControlSnapshotBytes) / BindingDescriptorBytes)
        {
            TooLarge();
        }
        outcome_.attachment = std::shared_ptr<void>(bindings, bindings->snapshot.data());
        outcome_.retainedBytes = LocalControlSnapshotBytes + BindingDescriptorBytes * count;
    }

    // Copies all command descriptors with their texts into one object, so the host's view does not
    // depend on storage outside the attachment.
    void Catalog()
    {
        std::uint32_t count = 0;
        CheckPanelStatus(GetCommandCountImplementation(handle_, &count));
        if (count > MaxCatalogRows)
        {
            throw std::runtime_error("Too many panel rows");
        }
        auto list = std::make_shared<PublishedDescriptors>();
        list->descriptors.reserve(count);
        // Starts with one descriptor size per row. The loop adds the size again for each row, and
        // two bytes per text character without the terminator.
        std::uint64_t bytes = std::uint64_t{sizeof(OrvexAutomationCommandDescriptor)} * count;
        for (std::uint32_t index = 0; index < count; ++index)
        {
            OrvexAutomationCommandDescriptor descriptor{};
            descriptor.size = sizeof(descriptor);
            CheckPanelStatus(GetCommandDescriptorImplementation(handle_, index, &descriptor));
            bytes += sizeof(descriptor);
            for (const OrvexAutomationChar16** text : {&descriptor.name, &descriptor.title, &descriptor.category,
                                                       &descriptor.group, &descriptor.lane, &descriptor.domain})
            {
                if (*text == nullptr)
                {
                    continue;
                }
                const std::u16string_view view(*text);
                bytes += 2 * static_cast<std::uint64_t>(view.size());
                // Tested before each text is copied, so an oversized catalog stops early instead
                // of being built in full.
                if (bytes > MaxPublishedBytes)
                {
                    TooLarge();
                }
                // A deque keeps finished strings in place while it grows. In a vector, short
                // strings would move and the pointers already stored in descriptors would dangle.
                list->texts.emplace_back(view);
                *text = list->texts.back().c_str();
            }
            if (bytes > MaxPublishedBytes)
            {
                TooLarge();
            }
            list->descriptors.push_back(descriptor);
        }
        list->record.size = sizeof(list->record);
        list->record.count = list->descriptors.size();
        // Taken only after the last descriptor was added, when the vector no longer changes.
        list->record.items = list->descriptors.empty() ? nullptr : list->descriptors.data();
        outcome_.attachment = std::shared_ptr<void>(list, &list->record);
        outcome_.retainedBytes = bytes;
    }

    OrvexAutomationHandle handle_;
    const OwnedAutomationPanel& request_;
    TallyOperations::Outcome outcome_;
};

OrvexAutomationStatus BeginPanelOperationImplementation(OrvexAutomationHandle handle,
                                                        const OrvexAutomationPanelOperationArgs* args,
                                                        std::uint64_t* operationId)
{
    if (args == nullptr || operationId == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"The panel request is not valid.");
    }
    *operationId = 0;
    std::shared_ptr<CommandRegistry> registry;
    // Resolving the handle first means an unusable handle is reported before any work is spent on
    // copying the request.
    OrvexAutomationStatus status = ResolveRegistry(handle, registry);
    if (status.code != ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return status;
    }
    DisposeStatus(status);
    std::shared_ptr<const OwnedAutomationPanel> request;
    try
    {
        // The copy is made before this call returns, because the caller's texts and payload need
        // not exist when the job runs.
        request = std::make_shared<const OwnedAutomationPanel>(*args);
    }
    catch (const std::invalid_argument&)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"The panel request is too large or incomplete.");
    }
    // The job shares ownership of the request, which keeps alive the texts the payload points at.
    // It captures the handle and not the registry, so it adds no owner to the registry.
    return registry->Operations().Begin([handle, request] { return RunPanelOperation(handle, *request); }, *operationId,
                                        0, std::make_shared<TallyOperations::Progress>(), {}, OperationCost);
}

} // namespace

AutomationPanelFailure::AutomationPanelFailure(std::uint32_t failedCode, std::wstring failedMessage,
                                               std::wstring failedKey)
    : std::runtime_error("Panel step failed"), code(failedCode), message(std::move(failedMessage)),
      key(std::move(failedKey))
{
}

// Takes over the status and disposes of it on every path. Success returns quietly, and any other
// code is thrown with copies of the message and key.
void CheckPanelStatus(OrvexAutomationStatus status)
{
    if (status.code == ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        DisposeStatus(status);
        return;
    }
    const std::uint32_t code = status.code;
    std::wstring message;
    std::wstring key;
    try
    {
        // Copying the texts can itself throw, so the handler below frees the status before passing
        // that exception on.
        message = StatusText(status.message);
        key = StatusText(status.key);
    }
    catch (...)
    {
        DisposeStatus(status);
        throw;
    }
    DisposeStatus(status);
    throw AutomationPanelFailure(code, std::move(message), std::move(key));
}

// Measures a result as its struct plus two bytes per text unit. Lengths of 10, 4 and 100 add 2 *
// 114 = 228 bytes to the struct size.
std::uint64_t AutomationPanelBytes(const OrvexAutomationCommandResult& result)
{
    const std::uint64_t lengths[] = {result.message.length, result.key.length, result.data.length};
    std::uint64_t units = 0;
    for (const std::uint64_t length : lengths)
    {
        // Bounding each length first keeps the sum of the three, and its doubling, far from
        // overflow.
        if (length > MaxPanelTextUnits)
        {
            TooLarge();
        }
        units += length;
    }
    return sizeof(OrvexAutomationCommandResult) + 2 * units;
}

OwnedAutomationPanel::OwnedAutomationPanel(const OrvexAutomationPanelOperationArgs& args)
{
    // The checks below work on this copy. The two texts are then replaced in place by owned ones.
    std::memcpy(&args_, &args, sizeof(args_));
    const std::uint32_t kind = args_.requestKind;
    if (args_.size != sizeof(OrvexAutomationPanelOperationArgs) || kind == 0 || kind > 33 || kind == 24 || kind == 25)
    {
        Refuse("Invalid panel request");
    }
    Copy(args_.primaryText);
    Copy(args_.secondaryText);
    const PanelRecordShape* shape = FindRecordShape(kind);
    if (shape == nullptr)
    {
        // A payload is refused where none is expected, so no caller pointer is carried along
        // unnoticed.
        if (args_.payloadData != nullptr || args_.payloadSize != 0)
        {
            Refuse("Unexpected panel payload");
        }
        return;
    }
    // The caller's stated size must equal the table's exactly before any byte of the payload is
    // read.
    if (args_.payloadData == nullptr || args_.payloadSize != shape->size)
    {
        Refuse("Invalid panel payload");
    }
    const auto* source = static_cast<const std::uint8_t*>(args_.payloadData);
    record_.assign(source, source + shape->size);
    // The record now lives in its own storage, and clearing the field leaves no pointer to the
    // caller's memory.
    args_.payloadData = nullptr;
    // The record also states its size in its first word, which must agree with the size passed
    // beside it.
    if (ReadAt<std::uint32_t>(record_.data(), 0) != shape->size)
    {
        Refuse("Invalid panel size");
    }
    for (const std::size_t offset : shape->texts)
    {
        auto text = ReadAt<const char16_t*>(record_.data(), offset);
        Copy(text);
        WriteAt(record_.data(), offset, text);
    }
    // Kind 11 alone nests an array, with its pointer at byte 32 and its count at byte 40.
    if (kind != 11)
    {
        return;
    }
    const auto count = ReadAt<std::uint64_t>(record_.data(), 40);
    const auto* configurations = ReadAt<const std::uint8_t*>(record_.data(), 32);
    // The count is bounded before it is multiplied or used to size the storage. An empty array may
    // have a null pointer.
    if (count > MaxConfigurations || (count != 0 && configurations == nullptr))
    {
        Refuse("Invalid panel array");
    }
    // The array is charged before it is allocated, and each configuration's text is charged
    // separately as it is copied.
    Charge(ConfigurationBytes * count);
    configurations_.resize(count);
    for (std::uint64_t index = 0; index < count; ++index)
    {
        std::uint8_t* configuration = configurations_[index].data();
        std::memcpy(configuration, configurations + index * ConfigurationBytes, ConfigurationBytes);
        if (ReadAt<std::uint32_t>(configuration, 0) != ConfigurationBytes)
        {
            Refuse("Invalid configuration");
        }
        auto text = ReadAt<const char16_t*>(configuration, 8);
        Copy(text);
        WriteAt(configuration, 8, text);
    }
    WriteAt(record_.data(), 32, configurations_.empty() ? nullptr : static_cast<const void*>(configurations_.data()));
}

void OwnedAutomationPanel::Charge(std::uint64_t bytes)
{
    // Subtracting from the cap avoids overflow and relies on the running count never exceeding it.
    if (bytes > Cap - byteCount_)
    {
        Refuse("Panel request too large");
    }
    byteCount_ += bytes;
}

// Replaces the pointer with one to an owned copy; null stays null and is not charged.
void OwnedAutomationPanel::Copy(const char16_t*& text)
{
    if (text == nullptr)
    {
        return;
    }
    std::size_t length = 0;
    while (text[length] != u'\0')
    {
        // A text of exactly the maximum length passes. The limit also ends the scan when no
        // terminator turns up.
        if (length == MaxTextCharacters)
        {
            Refuse("Panel request too large");
        }
        ++length;
    }
    Charge(2 * static_cast<std::uint64_t>(length) + 2);
    texts_.emplace_back(text, length);
    // The strings must not move after this, because the record and the command payload keep the
    // raw pointer.
    text = texts_.back().c_str();
}

// Runs on the calling thread and returns when the command has finished; the request is only
// borrowed for that time.
TallyOperations::Outcome RunPanelOperation(OrvexAutomationHandle handle, const OwnedAutomationPanel& request)
{
    return PanelJob(handle, request).Run();
}

} // namespace Orvex::Native::Automation

using namespace Orvex::Native::Automation;

// The C entry point. A successful call means the operation was accepted, not that its command has
// already succeeded.
extern "C" ORVEX_EXPORT OrvexAutomationStatus orvex_automation_begin_panel_operation(
    OrvexAutomationHandle handle, const OrvexAutomationPanelOperationArgs* args, std::uint64_t* operationId)
{
    return GuardStatusExport([&] { return BeginPanelOperationImplementation(handle, args, operationId); });
}
