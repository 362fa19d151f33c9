// Orvex: the headless host. It loads the runtime through the exported interface
// alone, as the desktop host does: checks the interface version, waits for the
// parent of a restart, creates the runtime from its own command line, registers a
// dispatcher that prints every event, runs the host commands it was given, waits
// for quiescence, then destroys the runtime and drains the destruction.
//
//   Orvex [runtime arguments...] [--host-command=NAME]...
//
// The automation host commands create the command registry for the runtime through
// the automation library's exports and destroy it again: "commands" prints the
// catalog's size and ends, "command:NAME" runs one command as the desktop host would.
//
// Every argument except the host commands goes to the runtime unchanged
// ("--orvex-core-db=PATH" names the workspace database). Exit status: 0 when the
// runtime was created and closed cleanly, 1 when it could not be created or closed,
// 2 for an unusable command line.

#include "orvex/automation/automation.h"
#include "orvex/runtime/lifecycle.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace
{

constexpr std::string_view HostCommandPrefix = "--host-command=";
constexpr std::uint32_t RestartParentWaitMilliseconds = 60000;
constexpr std::uint32_t QuiescenceWaitMilliseconds = 5000;

std::mutex outputMutex;

void Print(const std::string& line)
{
    std::lock_guard lock(outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintError(const std::string& line)
{
    std::lock_guard lock(outputMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Strict UTF-8 to UTF-16: no overlong forms, no surrogates, nothing above U+10FFFF.
bool Utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    std::size_t index = 0;
    while (index < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::uint32_t value = 0;
        std::size_t extra = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80)
        {
            value = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            value = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            value = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            value = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }
        if (extra != 0 && index + extra >= text.size())
        {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char>(text[index + k]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        {
            return false;
        }
        if (value > 0xFFFF)
        {
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(value));
        }
        index += extra + 1;
    }
    return true;
}

// The runtime hands out valid UTF-16; anything unpaired prints as U+FFFD.
std::string Utf16ToUtf8(const OrvexRuntimeChar16* data, std::uint64_t length)
{
    std::string out;
    for (std::uint64_t index = 0; index < length; ++index)
    {
        std::uint32_t value = data[index];
        if (value >= 0xD800 && value <= 0xDBFF && index + 1 < length && data[index + 1] >= 0xDC00 &&
            data[index + 1] <= 0xDFFF)
        {
            value = 0x10000 + ((value - 0xD800) << 10) + (data[index + 1] - 0xDC00);
            ++index;
        }
        else if (value >= 0xD800 && value <= 0xDFFF)
        {
            value = 0xFFFD;
        }
        if (value < 0x80)
        {
            out.push_back(static_cast<char>(value));
        }
        else if (value < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (value >> 6)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        else if (value < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (value >> 12)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (value >> 18)));
            out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return out;
}

// Prints "<what>: code N" and the status's message, disposes the status and
// returns its code.
std::uint32_t Report(const std::string& what, OrvexRuntimeStatus status)
{
    std::string line = what + ": code " + std::to_string(status.code);
    if (status.message.length != 0)
    {
        line += " (" + Utf16ToUtf8(status.message.data, status.message.length) + ")";
    }
    Print(line);
    const std::uint32_t code = status.code;
    orvex_runtime_status_dispose(&status);
    return code;
}

const char* EventName(std::uint32_t event)
{
    switch (event)
    {
    case ORVEX_RUNTIME_EVENT_DISPATCHER_REGISTERED:
        return "dispatcher registered";
    case ORVEX_RUNTIME_EVENT_STARTUP_CANCELLED:
        return "start-up cancelled";
    case ORVEX_RUNTIME_EVENT_COMMITTED_STATE_CHANGED:
        return "committed state changed";
    default:
        return "unknown";
    }
}

void OnEvent(void*, std::uint32_t event, const void*, std::uint32_t payloadSize)
{
    Print("event " + std::to_string(event) + " (" + EventName(event) + "), payload " + std::to_string(payloadSize) +
          " bytes");
}

void PrintQuiescence(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeQuiescence record{};
    record.size = sizeof(record);
    if (Report("quiescence", orvex_runtime_get_quiescence(runtime, &record)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  quiescent " + std::to_string(record.quiescent) + ", start-up cancelled " +
              std::to_string(record.startupCancelled) + ", callbacks " + std::to_string(record.callbacksInFlight) +
              ", open operations " + std::to_string(record.openOperations));
    }
}

std::string Utf16ToUtf8(const OrvexAutomationOwnedString& text)
{
    return text.data == nullptr ? std::string() : Utf16ToUtf8(text.data, text.length);
}

std::string Utf16ToUtf8(const OrvexAutomationChar16* text)
{
    std::uint64_t length = 0;
    while (text != nullptr && text[length] != 0)
    {
        ++length;
    }
    return length == 0 ? std::string() : Utf16ToUtf8(text, length);
}

// Prints "<what>: code N" and the message of an automation status, disposes it and
// returns its code.
std::uint32_t ReportAutomation(const std::string& what, OrvexAutomationStatus status)
{
    std::string line = what + ": code " + std::to_string(status.code);
    if (status.message.length != 0)
    {
        line += " (" + Utf16ToUtf8(status.message) + ")";
    }
    Print(line);
    const std::uint32_t code = status.code;
    orvex_automation_status_dispose(&status);
    return code;
}

// The command registry of the runtime for the length of one host command.
class AutomationSession
{
public:
    explicit AutomationSession(OrvexRuntimeHandle runtime)
    {
        OrvexAutomationCreateArgs args{};
        args.size = sizeof(args);
        args.runtime = runtime;
        live_ = ReportAutomation("create command registry", orvex_automation_create(&args, &handle_)) ==
                ORVEX_AUTOMATION_STATUS_SUCCESS;
    }
    ~AutomationSession()
    {
        if (live_)
        {
            ReportAutomation("destroy command registry", orvex_automation_destroy(&handle_));
        }
    }
    AutomationSession(const AutomationSession&) = delete;
    AutomationSession& operator=(const AutomationSession&) = delete;

    bool Live() const { return live_; }
    OrvexAutomationHandle Handle() const { return handle_; }

private:
    OrvexAutomationHandle handle_{};
    bool live_ = false;
};

void PrintCommandCatalog(OrvexRuntimeHandle runtime)
{
    AutomationSession session(runtime);
    if (!session.Live())
    {
        return;
    }
    std::uint32_t count = 0;
    if (ReportAutomation("command count", orvex_automation_get_command_count(session.Handle(), &count)) !=
            ORVEX_AUTOMATION_STATUS_SUCCESS ||
        count == 0)
    {
        return;
    }
    std::string names[2];
    const std::uint32_t indices[2] = {0, count - 1};
    for (int which = 0; which < 2; ++which)
    {
        OrvexAutomationCommandDescriptor descriptor{};
        descriptor.size = sizeof(descriptor);
        OrvexAutomationStatus status =
            orvex_automation_get_command_descriptor(session.Handle(), indices[which], &descriptor);
        if (status.code == ORVEX_AUTOMATION_STATUS_SUCCESS)
        {
            names[which] = Utf16ToUtf8(descriptor.name);
        }
        orvex_automation_status_dispose(&status);
    }
    Print("commands: " + std::to_string(count) + " (first " + names[0] + ", last " + names[1] + ")");
}

// Runs one command by its stable name with no payload, from the desktop origin.
void RunCatalogCommand(OrvexRuntimeHandle runtime, const std::string& name)
{
    std::u16string stableName;
    if (!Utf8ToUtf16(name, stableName))
    {
        PrintError("the command name is not valid UTF-8");
        return;
    }
    AutomationSession session(runtime);
    if (!session.Live())
    {
        return;
    }
    std::uint32_t id = 0;
    if (ReportAutomation("command id of " + name,
                         orvex_automation_command_id_from_name(session.Handle(), stableName.c_str(), &id)) !=
        ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return;
    }
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = id;
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = ORVEX_AUTOMATION_PAYLOAD_NONE;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP;
    OrvexAutomationCommandResult result{};
    result.size = sizeof(result);
    if (ReportAutomation("execute", orvex_automation_execute(session.Handle(), &invocation, &result)) ==
        ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        Print("  result code " + std::to_string(result.code) + ", lifecycle " + std::to_string(result.lifecycle) +
              ", message \"" + Utf16ToUtf8(result.message) + "\"");
        if (result.dataKind != ORVEX_AUTOMATION_DATA_NONE)
        {
            Print("  data (kind " + std::to_string(result.dataKind) + "): " + Utf16ToUtf8(result.data));
        }
    }
    orvex_automation_result_dispose(&result);
}

constexpr std::string_view CatalogCommandPrefix = "command:";

// Host commands, run in the order given once the dispatcher is registered.
struct HostCommand
{
    const char* name;
    const char* description;
    void (*run)(OrvexRuntimeHandle runtime);
};

const HostCommand HostCommands[] = {
    {"quiescence", "print the quiescence record", PrintQuiescence},
    {"cancel-startup", "cancel start-up (raises event 2)",
     [](OrvexRuntimeHandle runtime) { Report("cancel start-up", orvex_runtime_cancel_startup(runtime)); }},
    {"operation", "open an operation, print the quiescence record, complete it",
     [](OrvexRuntimeHandle runtime)
     {
         OrvexRuntimeOperationBeginArgs args{};
         args.size = sizeof(args);
         OrvexRuntimeHandle operation{};
         if (Report("begin operation", orvex_runtime_begin_operation(runtime, &args, &operation)) !=
             ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             return;
         }
         PrintQuiescence(runtime);
         Report("complete operation", orvex_runtime_complete_operation(&operation));
     }},
    {"commands", "create the command registry and print the catalog's size, first and last command",
     PrintCommandCatalog},
};

// A host command with its argument ("command:NAME" carries the command's name).
struct PlannedCommand
{
    const HostCommand* command = nullptr;
    std::string catalogCommand;
};

const HostCommand* FindHostCommand(std::string_view name)
{
    for (const HostCommand& command : HostCommands)
    {
        if (name == command.name)
        {
            return &command;
        }
    }
    return nullptr;
}

void PrintUsage()
{
    PrintError("usage: Orvex [runtime arguments...] [--host-command=NAME]...");
    PrintError("host commands:");
    for (const HostCommand& command : HostCommands)
    {
        PrintError(std::string("  ") + command.name + ": " + command.description);
    }
    PrintError("  command:NAME: create the command registry and run the catalog command NAME with no payload "
               "from the desktop origin; print its result");
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint32_t version = orvex_runtime_abi_version();
    Print("runtime interface version " + std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) +
          "." + std::to_string(version & 0xFF));
    if ((version >> 16) != (ORVEX_RUNTIME_ABI_VERSION >> 16))
    {
        PrintError("the runtime library speaks another interface version");
        return 1;
    }

    std::vector<std::u16string> runtimeArguments;
    std::vector<PlannedCommand> commands;
    for (int index = 1; index < argc; ++index)
    {
        const std::string_view argument(argv[index]);
        if (argument == "--help" || argument == "-h")
        {
            PrintUsage();
            return 0;
        }
        if (argument.substr(0, HostCommandPrefix.size()) == HostCommandPrefix)
        {
            const std::string_view requested = argument.substr(HostCommandPrefix.size());
            if (requested.substr(0, CatalogCommandPrefix.size()) == CatalogCommandPrefix &&
                requested.size() > CatalogCommandPrefix.size())
            {
                commands.push_back({nullptr, std::string(requested.substr(CatalogCommandPrefix.size()))});
                continue;
            }
            const HostCommand* command = FindHostCommand(requested);
            if (command == nullptr)
            {
                PrintError("unknown host command: " + std::string(argument.substr(HostCommandPrefix.size())));
                PrintUsage();
                return 2;
            }
            commands.push_back({command, {}});
            continue;
        }
        std::u16string converted;
        if (!Utf8ToUtf16(argument, converted))
        {
            PrintError("argument " + std::to_string(index) + " is not valid UTF-8");
            return 2;
        }
        runtimeArguments.push_back(std::move(converted));
    }

    std::vector<const OrvexRuntimeChar16*> pointers;
    pointers.reserve(runtimeArguments.size());
    for (const std::u16string& argument : runtimeArguments)
    {
        pointers.push_back(argument.c_str());
    }
    OrvexRuntimeCreateArgs args{};
    args.size = sizeof(args);
    args.argumentCount = static_cast<std::uint32_t>(pointers.size());
    args.arguments = pointers.empty() ? nullptr : pointers.data();

    if (Report("wait for restart parent", orvex_runtime_wait_for_restart_parent(
                                              &args, RestartParentWaitMilliseconds)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return 1;
    }

    OrvexRuntimeHandle runtime{};
    if (Report("create", orvex_runtime_create(&args, &runtime)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return 1;
    }
    Print("runtime handle " + std::to_string(runtime.id) + "." + std::to_string(runtime.generation));

    OrvexRuntimeDispatcher dispatcher{};
    dispatcher.size = sizeof(dispatcher);
    dispatcher.callback = OnEvent;
    Report("register dispatcher", orvex_runtime_register_dispatcher(runtime, &dispatcher));

    for (const PlannedCommand& planned : commands)
    {
        if (planned.command == nullptr)
        {
            Print("command command:" + planned.catalogCommand);
            RunCatalogCommand(runtime, planned.catalogCommand);
            continue;
        }
        Print(std::string("command ") + planned.command->name);
        planned.command->run(runtime);
    }

    std::uint32_t quiescent = 0;
    Report("wait for quiescence", orvex_runtime_wait_for_quiescence(runtime, QuiescenceWaitMilliseconds, &quiescent));
    Print(quiescent != 0 ? "runtime is quiescent" : "runtime is still busy");

    // Code 7 with a cleared handle is the expected answer: destruction has begun on a
    // thread of the runtime's own, and the drain below waits for it.
    OrvexRuntimeStatus destroyed = orvex_runtime_destroy(&runtime);
    if (destroyed.code == ORVEX_RUNTIME_STATUS_CLOSING && runtime.id == 0)
    {
        orvex_runtime_status_dispose(&destroyed);
        Print("destroy: retiring (code 7, still closing: destruction has begun)");
    }
    else
    {
        Report("destroy failed", destroyed);
        return 1;
    }
    OrvexRuntimeStatus drained = orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT);
    if (drained.code == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        orvex_runtime_status_dispose(&drained);
        Print("drain: completed (code 0, the runtime is gone)");
        return 0;
    }
    Report("drain failed", drained);
    return 1;
}
