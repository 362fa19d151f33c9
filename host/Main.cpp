// Orvex: the headless host. It loads the runtime through the exported interface
// alone, as the desktop host does: checks the interface version, waits for the
// parent of a restart, creates the runtime from its own command line, registers a
// dispatcher that prints every event, runs the host commands it was given, waits
// for quiescence, then destroys the runtime and drains the destruction.
//
//   Orvex [runtime arguments...] [--host-command=NAME[:ARG[:ARG...]]]...
//
// A host command's arguments follow its name, each after a ":"; the last one takes
// the rest of the text, colons included (for "record" and "stream" the first one
// does, so a path or URL may hold colons). host/commands.tsv lists the commands.
//
// The automation host commands create the command registry for the runtime through
// the automation library's exports and destroy it again: "commands" prints the
// catalog's size and ends, "command:NAME" runs one command as the desktop host would,
// "help:QUERY" searches the offline help and "help-read:ID" prints an article's first
// page.
// Every argument except the host commands goes to the runtime unchanged
// ("--orvex-core-db=PATH" names the workspace database). Exit status: 0 when the
// runtime was created and closed cleanly, 1 when it could not be created or closed or
// a host command failed (the commands after it are not run), 2 for an unusable
// command line.

#include "orvex/automation/automation.h"
#include "orvex/tools/speech.h"
#include "orvex/tools/subtitles.h"
#include "orvex/tools/tools.h"
#include "orvex/runtime/audio.h"
#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/displays.h"
#include "orvex/runtime/guest.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/platform.h"
#include "orvex/runtime/replay.h"
#include "orvex/runtime/speech.h"
#include "orvex/runtime/transitions.h"
#include "orvex/runtime/triggers.h"
#include "orvex/runtime/virtual_camera.h"
#include "orvex/runtime/window_state.h"
#include "orvex/runtime/workspace_jobs.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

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

// While above 0, Report leaves out the successes of the lookups a step makes (the
// demo prints one line per step).
int quietLookups = 0;

struct QuietLookups
{
    QuietLookups() { ++quietLookups; }
    ~QuietLookups() { --quietLookups; }
    QuietLookups(const QuietLookups&) = delete;
    QuietLookups& operator=(const QuietLookups&) = delete;
};

// Prints "<what>: code N" and the status's message, disposes the status and
// returns its code. `step` prints a success even among quiet lookups.
std::uint32_t Report(const std::string& what, OrvexRuntimeStatus status, bool step = false)
{
    std::string line = what + ": code " + std::to_string(status.code);
    if (status.message.length != 0)
    {
        line += " (" + Utf16ToUtf8(status.message.data, status.message.length) + ")";
    }
    if (step || status.code != ORVEX_RUNTIME_STATUS_SUCCESS || quietLookups == 0)
    {
        Print(line);
    }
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

// Counted for the commands that report how many state changes their edits raised.
std::atomic<std::uint64_t> stateChangedEvents{0};

void OnEvent(void*, std::uint32_t event, const void*, std::uint32_t payloadSize)
{
    if (event == ORVEX_RUNTIME_EVENT_COMMITTED_STATE_CHANGED)
    {
        stateChangedEvents.fetch_add(1);
    }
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
void RunCatalogCommand(OrvexRuntimeHandle runtime, const std::u16string& stableName)
{
    const std::string name = Utf16ToUtf8(stableName.data(), stableName.size());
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

// The help answers are compact JSON of a fixed form: the string that follows `key`
// from `from` on, its escapes decoded (\uXXXX pairs included); false when there is
// none.
bool ReadJsonString(const std::string& json, std::string_view key, std::size_t& from, std::string& value)
{
    const std::size_t at = json.find(key, from);
    if (at == std::string::npos || at + key.size() >= json.size() || json[at + key.size()] != '"')
    {
        return false;
    }
    value.clear();
    std::u16string units;
    const auto flush = [&]
    {
        value += Utf16ToUtf8(units.data(), units.size());
        units.clear();
    };
    for (std::size_t index = at + key.size() + 1; index < json.size(); ++index)
    {
        const char character = json[index];
        if (character == '"')
        {
            flush();
            from = index + 1;
            return true;
        }
        if (character != '\\' || index + 1 >= json.size())
        {
            flush();
            value.push_back(character);
            continue;
        }
        const char escape = json[++index];
        if (escape == 'u' && index + 4 < json.size())
        {
            units.push_back(static_cast<char16_t>(std::stoul(json.substr(index + 1, 4), nullptr, 16)));
            index += 4;
            continue;
        }
        flush();
        switch (escape)
        {
        case 'n':
            value.push_back('\n');
            break;
        case 't':
            value.push_back('\t');
            break;
        case 'r':
            value.push_back('\r');
            break;
        case 'b':
            value.push_back('\b');
            break;
        case 'f':
            value.push_back('\f');
            break;
        default:
            value.push_back(escape);
            break;
        }
    }
    return false;
}

// Runs one help query command (the core domain payload, operation 186) and returns its
// JSON answer, or prints the refusal and returns nothing.
std::string RunHelpQuery(OrvexRuntimeHandle runtime, const char16_t* command, const std::u16string& text, bool search)
{
    AutomationSession session(runtime);
    if (!session.Live())
    {
        return {};
    }
    std::uint32_t id = 0;
    if (ReportAutomation("command id", orvex_automation_command_id_from_name(session.Handle(), command, &id)) !=
        ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        return {};
    }
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = id;
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = 6;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = ORVEX_AUTOMATION_ORIGIN_DESKTOP;
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    payload.operation = 186;
    if (search)
    {
        payload.text4 = text.c_str();
        payload.value3 = 8;
    }
    else
    {
        payload.text1 = text.c_str();
    }
    std::memcpy(&invocation.payload.record, &payload, sizeof(payload));
    OrvexAutomationCommandResult result{};
    result.size = sizeof(result);
    std::string json;
    if (ReportAutomation("execute", orvex_automation_execute(session.Handle(), &invocation, &result)) ==
        ORVEX_AUTOMATION_STATUS_SUCCESS)
    {
        if (result.code == ORVEX_AUTOMATION_RESULT_SUCCEEDED && result.dataKind == ORVEX_AUTOMATION_DATA_JSON)
        {
            json = Utf16ToUtf8(result.data);
        }
        else
        {
            Print("  result code " + std::to_string(result.code) + ", message \"" + Utf16ToUtf8(result.message) + "\"");
        }
    }
    orvex_automation_result_dispose(&result);
    return json;
}

// "help:QUERY": the number of matching articles, then the best eight, id and title.
void SearchHelp(OrvexRuntimeHandle runtime, const std::u16string& query)
{
    const std::string json = RunHelpQuery(runtime, u"help.search", query, true);
    const std::size_t total = json.find("\"total\":");
    if (total == std::string::npos)
    {
        return;
    }
    Print("total " + json.substr(total + 8, json.find(',', total) - total - 8));
    std::size_t from = json.find("\"articles\":[", total);
    std::string id;
    std::string title;
    while (from != std::string::npos && ReadJsonString(json, "{\"id\":", from, id) &&
           ReadJsonString(json, ",\"title\":", from, title))
    {
        Print("  " + id + "  " + title);
    }
}

// "help-read:ID": the text of the article's first page.
void ReadHelp(OrvexRuntimeHandle runtime, const std::u16string& id)
{
    const std::string json = RunHelpQuery(runtime, u"help.excerpt.get", id, false);
    std::size_t from = 0;
    std::string text;
    if (!json.empty() && ReadJsonString(json, ",\"text\":", from, text))
    {
        Print(text);
    }
}

constexpr std::string_view CatalogCommandPrefix = "command:";

using HostArguments = std::vector<std::u16string>;

// Host commands, run in the order given once the dispatcher is registered. Their
// names, arguments and descriptions are the rows of host/commands.tsv, which
// scripts/run reads too; each row has one handler here, by name.
struct HostCommandRow
{
    std::string_view area;
    std::string_view name;
    std::string_view arguments; // as --help shows them after the name
    std::string_view minimumArguments;
    std::string_view maximumArguments;
    std::string_view rest; // "last" or "first": the argument that takes the text left over
    std::string_view description;
};

// The rows are generated into the build folder (host/CMakeLists.txt), hence the
// angle brackets: no file of the tree holds them.
constexpr HostCommandRow HostCommandRows[] = {
#include <HostCommandTable.inc>
};

using HostCommandRun = void (*)(OrvexRuntimeHandle runtime, const HostArguments& arguments);

struct HostCommandHandler
{
    std::string_view name;
    HostCommandRun run;
};

// A command of the table with its handler and its argument counts.
struct HostCommand
{
    const HostCommandRow* row = nullptr;
    HostCommandRun run = nullptr;
    std::size_t minimumArguments = 0;
    std::size_t maximumArguments = 0;
};

// A table count: decimal digits, at most two of them; -1 for anything else.
constexpr int TableCount(std::string_view text)
{
    if (text.empty() || text.size() > 2)
    {
        return -1;
    }
    int value = 0;
    for (const char digit : text)
    {
        if (digit < '0' || digit > '9')
        {
            return -1;
        }
        value = value * 10 + (digit - '0');
    }
    return value;
}

// The first failure of the command that is running: its status code, 0 while none.
// A command that fails ends the run: the commands after it are not run and the host
// exits with 1.
std::uint32_t commandFailure = 0;

// Report, and the failure of the running command when the status is one.
std::uint32_t Require(const std::string& what, OrvexRuntimeStatus status)
{
    const std::uint32_t code = Report(what, status, true);
    if (code != ORVEX_RUNTIME_STATUS_SUCCESS && commandFailure == 0)
    {
        commandFailure = code;
    }
    return code;
}

// A refusal of the host's own (a bad argument, nothing to work on): printed, and the
// running command fails with code 1.
void Refuse(const std::string& text)
{
    PrintError(text);
    if (commandFailure == 0)
    {
        commandFailure = ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT;
    }
}

// "transcribe:FILE": a tools session over the runtime imports the Fast model staged
// beside the libraries, transcribes FILE with it into a subtitle document and prints its
// cues; the session is destroyed and drained again.
std::uint32_t ReportTools(const std::string& what, OrvexToolsStatus status)
{
    const std::uint32_t code = status.code;
    std::string line = what + ": code " + std::to_string(code);
    if (status.message.data != nullptr)
    {
        line += " (" + Utf16ToUtf8(status.message.data, status.message.length) + ")";
    }
    Print(line);
    orvex_tools_status_dispose(&status);
    if (code != 0 && commandFailure == 0)
    {
        commandFailure = code;
    }
    return code;
}

std::string ToolsText(const OrvexToolsOwnedString& text)
{
    return text.data == nullptr ? std::string() : Utf16ToUtf8(text.data, text.length);
}

// Begins one control operation and takes its result once it completed.
std::uint32_t RunToolsControl(OrvexToolsHandle tools, const std::string& what, const OrvexToolsControlArgs& args,
                              OrvexToolsControlResult& result)
{
    std::uint64_t jobId = 0;
    OrvexToolsStatus begun = orvex_tools_control_begin(tools, &args, &jobId);
    if (begun.code != 0)
    {
        return ReportTools(what, begun);
    }
    orvex_tools_status_dispose(&begun);
    for (;;)
    {
        std::uint32_t completed = 0;
        OrvexToolsStatus taken = orvex_tools_control_take(tools, jobId, &completed, &result);
        if (completed != 0 || taken.code != 0)
        {
            return ReportTools(what, taken);
        }
        orvex_tools_status_dispose(&taken);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TranscribeFile(OrvexRuntimeHandle runtime, const std::u16string& file)
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&orvex_tools_abi_version), &info) == 0 || info.dli_fname == nullptr)
    {
        Refuse("transcribe: the tools library's folder is unknown");
        return;
    }
    const std::filesystem::path model =
        std::filesystem::canonical(std::filesystem::path(info.dli_fname)).parent_path() / "Tools" / "vosk" / "models" /
        "en-us";
    const std::filesystem::path media = std::filesystem::absolute(std::filesystem::path(file));
    OrvexToolsCreateArgs create{};
    create.size = sizeof(create);
    create.runtime = runtime;
    OrvexToolsHandle tools{};
    if (ReportTools("create tools session", orvex_tools_create(&create, &tools)) != 0)
    {
        return;
    }
    const std::u16string modelPath = model.u16string();
    const std::u16string input = media.u16string();
    OrvexToolsSpeechModelImportArgs import{};
    import.size = sizeof(import);
    import.modelId = u"fast-small-en-us-0-15";
    import.sourcePath = modelPath.c_str();
    OrvexToolsSpeechModelDescriptor installed{};
    installed.size = sizeof(installed);
    if (ReportTools("import the Fast model", orvex_tools_speech_import_model(tools, &import, &installed)) == 0)
    {
        orvex_tools_speech_model_descriptor_dispose(&installed);
        OrvexToolsSpeechTranscriptionArgs transcription{};
        transcription.size = sizeof(transcription);
        transcription.inputPath = input.c_str();
        transcription.modelId = u"fast-small-en-us-0-15";
        transcription.language = u"en-US";
        transcription.overwrite = 1;
        OrvexToolsControlArgs request{};
        request.size = sizeof(request);
        request.kind = 45;
        request.payload = &transcription;
        request.payloadSize = sizeof(transcription);
        OrvexToolsControlResult result{};
        result.size = sizeof(result);
        if (RunToolsControl(tools, "transcribe " + media.string(), request, result) == 0 && result.count == 1)
        {
            const auto* document = static_cast<const OrvexToolsSubtitleDocumentDescriptor*>(result.items);
            const std::u16string documentId(document->documentId.data, document->documentId.length);
            Print("subtitle document " + ToolsText(document->documentId) + ": " +
                  std::to_string(document->cueCount) + " cues");
            OrvexToolsControlArgs list{};
            list.size = sizeof(list);
            list.kind = 37;
            list.text = documentId.c_str();
            OrvexToolsControlResult cues{};
            cues.size = sizeof(cues);
            if (RunToolsControl(tools, "list cues", list, cues) == 0)
            {
                const auto* items = static_cast<const OrvexToolsSubtitleCueDescriptor*>(cues.items);
                for (std::uint32_t i = 0; i < cues.count; ++i)
                {
                    Print("  " + std::to_string(items[i].startMilliseconds) + "-" +
                          std::to_string(items[i].endMilliseconds) + " ms  " + ToolsText(items[i].text));
                }
            }
            orvex_tools_control_result_dispose(&cues);
        }
        orvex_tools_control_result_dispose(&result);
    }
    OrvexToolsStatus destroyed = orvex_tools_destroy(&tools);
    orvex_tools_status_dispose(&destroyed);
    OrvexToolsStatus drained = orvex_tools_drain_shutdown(ORVEX_TOOLS_DRAIN_WITHOUT_LIMIT);
    orvex_tools_status_dispose(&drained);
}

// The texts a collection record points at: the fixed brand colours of a collection the
// host makes on the user's behalf.
OrvexRuntimeCoreCollectionCreateArgs CollectionCreateRecord(const std::u16string& name, std::uint32_t flags)
{
    OrvexRuntimeCoreCollectionCreateArgs args{};
    args.size = sizeof(args);
    args.name = name.c_str();
    args.brandPrimaryColor = u"#1F6FEB";
    args.brandSecondaryColor = u"#0B1F3A";
    args.brandPrimaryTextColor = u"#FFFFFF";
    args.brandSecondaryTextColor = u"#FFFFFF";
    args.functionalityLevel = 2;
    args.flags = flags | orvex_runtime_core_collection_panel_defaults(args.functionalityLevel) |
                 orvex_runtime_core_collection_monitoring_defaults(args.functionalityLevel);
    args.initialLayoutWidth = 1920;
    args.initialLayoutHeight = 1080;
    return args;
}
// The record points into the name, so a temporary name is refused at compile time.
OrvexRuntimeCoreCollectionCreateArgs CollectionCreateRecord(std::u16string&& name, std::uint32_t flags) = delete;

void PrintActiveIds(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString collection{};
    OrvexRuntimeOwnedString layout{};
    if (Report("active workspace ids", orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  active collection " + Utf16ToUtf8(collection.data, collection.length) + ", active layout " +
              Utf16ToUtf8(layout.data, layout.length));
    }
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
}

void ReportPathCommand(const char* what,
                       OrvexRuntimeStatus (*call)(OrvexRuntimeHandle, const OrvexRuntimeCorePathArgs*),
                       OrvexRuntimeHandle runtime, const std::u16string& path)
{
    OrvexRuntimeCorePathArgs args{};
    args.size = sizeof(args);
    args.path = path.c_str();
    Report(what, call(runtime, &args));
}

// Waits for a workspace job's callback (at most 30 s), reads it, prints its state,
// code and message, lets `show` print the results, then disposes and releases it.
struct JobCompletion
{
    std::mutex mutex;
    std::condition_variable done;
    bool fired = false;

    static void Fired(void* context)
    {
        auto* completion = static_cast<JobCompletion*>(context);
        std::lock_guard lock(completion->mutex);
        completion->fired = true;
        completion->done.notify_all();
    }
};

void RunWorkspaceJob(OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceJobArgs& args,
                     const std::function<void(const OrvexRuntimeWorkspaceJobSnapshot&)>& show)
{
    JobCompletion completion;
    std::uint64_t jobId = 0;
    if (Report("job begin", orvex_runtime_workspace_job_begin(runtime, &args, &jobId, &JobCompletion::Fired,
                                                              &completion)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    {
        std::unique_lock lock(completion.mutex);
        if (!completion.done.wait_for(lock, std::chrono::seconds(30), [&] { return completion.fired; }))
        {
            Print("  job " + std::to_string(jobId) + " did not end within 30 s");
            Report("job release", orvex_runtime_workspace_job_release(runtime, jobId, 1));
            return;
        }
    }
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Report("job read", orvex_runtime_workspace_job_read(runtime, jobId, &snapshot)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        std::string line = "  job " + std::to_string(jobId) + ": state " + std::to_string(snapshot.state) + ", code " +
                           std::to_string(snapshot.resultCode);
        if (snapshot.message.length != 0)
        {
            line += " (" + Utf16ToUtf8(snapshot.message.data, snapshot.message.length) + ")";
        }
        Print(line);
        if (show)
        {
            show(snapshot);
        }
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    }
    Report("job release", orvex_runtime_workspace_job_release(runtime, jobId, 0));
}

OrvexRuntimeWorkspaceJobArgs WorkspaceJobRecord(std::uint32_t kind, std::uint32_t subKind)
{
    OrvexRuntimeWorkspaceJobArgs args{};
    args.size = sizeof(args);
    args.kind = kind;
    args.subKind = subKind;
    return args;
}

// A decimal number of at most 32 bits; false for anything else.
bool ParseJobNumber(const std::u16string& text, std::uint32_t& value)
{
    std::string narrow;
    for (const char16_t unit : text)
    {
        if (unit < u'0' || unit > u'9')
        {
            return false;
        }
        narrow.push_back(static_cast<char>(unit));
    }
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return !narrow.empty() && error == std::errc() && end == narrow.data() + narrow.size();
}

std::string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::string() : Utf16ToUtf8(view.data, view.length);
}

// The workspace as one view, disposed again before returning; false when it could not
// be read.
template <typename Use> bool WithWorkspace(OrvexRuntimeHandle runtime, Use&& use)
{
    OrvexRuntimeCoreDomainSnapshot workspace{};
    workspace.size = sizeof(workspace);
    if (Report("workspace", orvex_runtime_core_get_domain_snapshot(runtime, &workspace)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return false;
    }
    use(workspace);
    orvex_runtime_core_domain_snapshot_dispose(&workspace);
    return true;
}

void PrintWorkspace(OrvexRuntimeHandle runtime)
{
    PrintActiveIds(runtime);
    WithWorkspace(runtime,
                  [](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.collectionCount; ++index)
                      {
                          const OrvexRuntimeCoreCollectionView& collection = workspace.collections[index];
                          Print("  collection " + ViewText(collection.id) + " \"" + ViewText(collection.name) + "\"" +
                                (collection.active != 0 ? " (active)" : ""));
                      }
                      for (std::uint64_t index = 0; index < workspace.layoutCount; ++index)
                      {
                          const OrvexRuntimeCoreLayoutView& layout = workspace.layouts[index];
                          Print("  layout " + ViewText(layout.id) + " \"" + ViewText(layout.name) + "\" " +
                                std::to_string(layout.width) + "x" + std::to_string(layout.height) + " at " +
                                std::to_string(layout.frameRateNum) + "/" + std::to_string(layout.frameRateDen) +
                                " in " + ViewText(layout.collectionId) + (layout.active != 0 ? " (active)" : ""));
                          std::string destinations;
                          for (std::uint64_t at = 0; at < layout.destinationProfileIdCount; ++at)
                          {
                              destinations += (at == 0 ? "" : ", ") + ViewText(layout.destinationProfileIds[at]);
                          }
                          Print("    destinations: " + (destinations.empty() ? std::string("none") : destinations));
                      }
                      for (std::uint64_t index = 0; index < workspace.sceneCount; ++index)
                      {
                          const OrvexRuntimeCoreSceneView& scene = workspace.scenes[index];
                          Print("  scene " + ViewText(scene.id) + " \"" + ViewText(scene.name) + "\" type " +
                                std::to_string(scene.sceneType) + " in " + ViewText(scene.collectionId));
                      }
                      Print("  sources " + std::to_string(workspace.sourceCount) + ", scene items " +
                            std::to_string(workspace.sceneItemCount));
                      Print("  filters " + std::to_string(workspace.filterNodeCount));
                  });
}

std::u16string ViewText16(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// The ids the edit commands need, found in the workspace view: a scene of the active
// collection named by id or name, a source named by id or name, and the item that
// places that source in that scene. Empty texts for what is not there.
struct EditTargets
{
    std::u16string layoutId;
    std::u16string sceneId;
    std::u16string sourceId;
    std::u16string itemId;
};

bool FindEditTargets(OrvexRuntimeHandle runtime, const std::u16string& scene, const std::u16string& source,
                     EditTargets& targets)
{
    OrvexRuntimeOwnedString collection{};
    OrvexRuntimeOwnedString layout{};
    const OrvexRuntimeStatus ids = orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout);
    const std::u16string collectionId =
        collection.data == nullptr ? std::u16string() : std::u16string(collection.data, collection.length);
    targets.layoutId = layout.data == nullptr ? std::u16string() : std::u16string(layout.data, layout.length);
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
    if (Report("active workspace ids", ids) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return false;
    }
    return WithWorkspace(
        runtime,
        [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
        {
            for (int pass = 0; pass < 2 && !scene.empty() && targets.sceneId.empty(); ++pass)
            {
                for (std::uint64_t index = 0; index < workspace.sceneCount; ++index)
                {
                    const OrvexRuntimeCoreSceneView& view = workspace.scenes[index];
                    if (ViewText16(view.collectionId) == collectionId &&
                        ViewText16(pass == 0 ? view.id : view.name) == scene)
                    {
                        targets.sceneId = ViewText16(view.id);
                        break;
                    }
                }
            }
            for (int pass = 0; pass < 2 && !source.empty() && targets.sourceId.empty(); ++pass)
            {
                for (std::uint64_t index = 0; index < workspace.sourceCount; ++index)
                {
                    const OrvexRuntimeCoreSourceView& view = workspace.sources[index];
                    if (ViewText16(pass == 0 ? view.id : view.name) == source)
                    {
                        targets.sourceId = ViewText16(view.id);
                        break;
                    }
                }
            }
            for (std::uint64_t index = 0; index < workspace.sceneItemCount && !targets.sourceId.empty(); ++index)
            {
                const OrvexRuntimeCoreSceneItemView& view = workspace.sceneItems[index];
                if (ViewText16(view.sceneId) == targets.sceneId && ViewText16(view.sourceId) == targets.sourceId)
                {
                    targets.itemId = ViewText16(view.id);
                    break;
                }
            }
        });
}

// The scene named by id or name, reporting when there is none; empty then.
std::u16string SceneIdFor(OrvexRuntimeHandle runtime, const std::string& what, const std::u16string& scene)
{
    EditTargets targets;
    if (!FindEditTargets(runtime, scene, std::u16string(), targets))
    {
        return {};
    }
    if (targets.sceneId.empty())
    {
        Print(what + ": no scene of the active collection has that id or name");
    }
    return targets.sceneId;
}

std::uint32_t CreateScene(OrvexRuntimeHandle runtime, const std::string& what, const std::u16string& name)
{
    OrvexRuntimeOwnedString collection{};
    const OrvexRuntimeStatus ids = orvex_runtime_core_get_active_workspace_ids(runtime, &collection, nullptr);
    const std::u16string collectionId =
        collection.data == nullptr ? std::u16string() : std::u16string(collection.data, collection.length);
    orvex_runtime_owned_string_dispose(&collection);
    if (Report("active workspace ids", ids) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return ORVEX_RUNTIME_STATUS_FAILED;
    }
    OrvexRuntimeCoreChildNameArgs args{};
    args.size = sizeof(args);
    args.parentId = collectionId.c_str();
    args.name = name.c_str();
    return Report(what, orvex_runtime_core_create_scene(runtime, &args));
}

std::uint32_t RenameScene(OrvexRuntimeHandle runtime, const std::string& what, const std::u16string& scene,
                          const std::u16string& name)
{
    const std::u16string sceneId = SceneIdFor(runtime, what, scene);
    if (sceneId.empty())
    {
        return ORVEX_RUNTIME_STATUS_NOT_FOUND;
    }
    OrvexRuntimeCoreEntityNameArgs args{};
    args.size = sizeof(args);
    args.id = sceneId.c_str();
    args.name = name.c_str();
    return Report(what, orvex_runtime_core_rename_scene(runtime, &args));
}

void DeleteScene(OrvexRuntimeHandle runtime, const std::u16string& scene)
{
    const std::u16string sceneId = SceneIdFor(runtime, "delete scene", scene);
    if (sceneId.empty())
    {
        return;
    }
    OrvexRuntimeCoreEntityIdArgs args{};
    args.size = sizeof(args);
    args.id = sceneId.c_str();
    Report("delete scene", orvex_runtime_core_delete_scene(runtime, &args));
}

void AddSource(OrvexRuntimeHandle runtime, const std::u16string& scene, const std::u16string& type,
               const std::u16string& name)
{
    EditTargets targets;
    if (!FindEditTargets(runtime, scene, std::u16string(), targets))
    {
        return;
    }
    if (targets.sceneId.empty())
    {
        Print("add source: no scene of the active collection has that id or name");
        return;
    }
    OrvexRuntimeCoreSourceInSceneCreateArgs args{};
    args.size = sizeof(args);
    args.sceneId = targets.sceneId.c_str();
    args.layoutId = targets.layoutId.c_str();
    args.sourceType = type.c_str();
    args.name = name.c_str();
    args.enabled = 1;
    Report("add source", orvex_runtime_core_create_source_in_scene(runtime, &args));
}

void ShowItem(OrvexRuntimeHandle runtime, const std::string& what, const std::u16string& scene,
              const std::u16string& source, bool shown)
{
    EditTargets targets;
    if (!FindEditTargets(runtime, scene, source, targets))
    {
        return;
    }
    if (targets.itemId.empty())
    {
        Print(what + ": that scene does not show that source");
        return;
    }
    OrvexRuntimeCoreSceneItemBoolArgs args{};
    args.size = sizeof(args);
    args.sceneId = targets.sceneId.c_str();
    args.layoutId = targets.layoutId.c_str();
    args.sceneItemId = targets.itemId.c_str();
    args.value = shown ? 1 : 0;
    Report(what, orvex_runtime_core_set_scene_item_enabled(runtime, &args));
}

void WriteNote(OrvexRuntimeHandle runtime, const std::u16string& scene, const std::u16string& text)
{
    const std::u16string sceneId = SceneIdFor(runtime, "note", scene);
    if (sceneId.empty())
    {
        return;
    }
    OrvexRuntimeCoreSceneSourceNoteMutationArgs args{};
    args.size = sizeof(args);
    args.ownerKind = ORVEX_RUNTIME_NOTE_OWNER_SCENE;
    args.ownerId = sceneId.c_str();
    args.richTextRtfBase64 = u"";
    args.plainText = text.c_str();
    args.cursorPosition = static_cast<std::uint32_t>(text.size());
    if (Report("note", orvex_runtime_core_set_scene_source_note(runtime, &args)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    OrvexRuntimeCoreSceneSourceNoteArgs query{};
    query.size = sizeof(query);
    query.ownerKind = ORVEX_RUNTIME_NOTE_OWNER_SCENE;
    query.ownerId = sceneId.c_str();
    OrvexRuntimeCoreSceneSourceNoteSnapshot note{};
    if (Report("read note", orvex_runtime_core_read_scene_source_note(runtime, &query, &note)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        const std::u16string plain(note.plainText);
        Print("  note \"" + Utf16ToUtf8(plain.data(), plain.size()) + "\"");
    }
    orvex_runtime_core_scene_source_note_snapshot_dispose(&note);
}

// Lists the missing files of the active collection: one line per file with its owner,
// the setting that names it and the path (or the template id of a missing template).
void PrintMissingFiles(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeMissingSourceFilesSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Report("missing files", orvex_runtime_core_get_missing_source_files(runtime, &snapshot)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        const auto text = [](const OrvexRuntimeTextView& view) { return Utf16ToUtf8(view.data, view.length); };
        Print("  missing files " + std::to_string(snapshot.entryCount));
        for (std::uint64_t index = 0; index < snapshot.entryCount; ++index)
        {
            const OrvexRuntimeMissingSourceFileView& entry = snapshot.entries[index];
            const std::string where = entry.templateId.length != 0 ? "template " + text(entry.templateId)
                                                                   : "path \"" + text(entry.path) + "\"";
            Print("  missing \"" + text(entry.ownerName) + "\" " + text(entry.label) + " " + text(entry.settingKey) +
                  " " + where);
        }
    }
    orvex_runtime_missing_source_files_snapshot_dispose(&snapshot);
}

// Moves the item of SOURCE in SCENE to X, Y on the active layout, keeping its size.
void MoveItem(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const auto number = [](const std::u16string& text, double& value)
    {
        // Plain digits, never the process locale's number format.
        std::string ascii;
        for (const char16_t unit : text)
        {
            if (unit > 0x7F)
            {
                return false;
            }
            ascii.push_back(static_cast<char>(unit));
        }
        const char* end = ascii.data() + ascii.size();
        const std::from_chars_result parsed = std::from_chars(ascii.data(), end, value);
        return !ascii.empty() && parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(value);
    };
    double x = 0;
    double y = 0;
    if (!number(arguments[2], x) || !number(arguments[3], y))
    {
        Print("move item: X and Y must be numbers");
        return;
    }
    EditTargets targets;
    if (!FindEditTargets(runtime, arguments[0], arguments[1], targets))
    {
        return;
    }
    if (targets.itemId.empty())
    {
        Print("move item: that scene does not show that source");
        return;
    }
    OrvexRuntimeCoreSceneItemTransformArgs args{};
    args.size = sizeof(args);
    args.sceneId = targets.sceneId.c_str();
    args.layoutId = targets.layoutId.c_str();
    args.sceneItemId = targets.itemId.c_str();
    args.transformSize = 48;
    if (Report("read transform", orvex_runtime_core_get_scene_item_transform(runtime, &args)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    args.x = x;
    args.y = y;
    if (Report("move item", orvex_runtime_core_set_scene_item_transform(runtime, &args)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  item at " + std::to_string(args.x) + ", " + std::to_string(args.y) + ", drawn " +
              std::to_string(args.sizeX) + " by " + std::to_string(args.sizeY));
    }
}

// Adds a filter of KIND (a filter catalog id) to the end of SOURCE's chain.
void AddFilter(OrvexRuntimeHandle runtime, const std::u16string& source, const std::u16string& kind)
{
    EditTargets targets;
    if (!FindEditTargets(runtime, std::u16string(), source, targets))
    {
        return;
    }
    if (targets.sourceId.empty())
    {
        Print("add filter: no source has that id or name");
        return;
    }
    OrvexRuntimeCoreFilterCreateArgs args{};
    args.size = sizeof(args);
    args.ownerKind = 1;
    args.ownerId = targets.sourceId.c_str();
    args.filterKind = kind.c_str();
    Report("add filter", orvex_runtime_core_create_filter_node(runtime, &args));
}

// One Text setting merged into the source's stored settings.
void SetSourceSetting(OrvexRuntimeHandle runtime, const std::u16string& source, const std::u16string& key,
                      const std::u16string& text)
{
    EditTargets targets;
    if (!FindEditTargets(runtime, std::u16string(), source, targets))
    {
        return;
    }
    if (targets.sourceId.empty())
    {
        Print("set source setting: no source has that id or name");
        return;
    }
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = key.c_str();
    setting.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
    setting.textValue = text.c_str();
    OrvexRuntimeCoreSourceSettingsArgs args{};
    args.size = sizeof(args);
    args.sourceId = targets.sourceId.c_str();
    args.settings = &setting;
    args.settingCount = 1;
    args.options = ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE;
    Report("set source setting", orvex_runtime_core_set_source_settings(runtime, &args));
}

// Create, list, rename, undo twice, list: each status, then how many state changes the
// committed edits raised (one each; undo raises its own).
void EditRoundTrip(OrvexRuntimeHandle runtime)
{
    const std::uint64_t before = stateChangedEvents.load();
    const std::u16string name = u"Round trip";
    if (CreateScene(runtime, "round trip create", name) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    const std::uint64_t afterCreate = stateChangedEvents.load();
    PrintWorkspace(runtime);
    RenameScene(runtime, "round trip rename", name, u"Round trip renamed");
    const std::uint64_t afterRename = stateChangedEvents.load();
    Report("round trip undo", orvex_runtime_core_undo_domain(runtime));
    Report("round trip undo", orvex_runtime_core_undo_domain(runtime));
    PrintWorkspace(runtime);
    Print("round trip state changes: create " + std::to_string(afterCreate - before) + ", rename " +
          std::to_string(afterRename - afterCreate) + ", in all " + std::to_string(stateChangedEvents.load() - before));
}

void UseCollection(OrvexRuntimeHandle runtime, const std::u16string& name)
{
    std::u16string id;
    const bool read =
        WithWorkspace(runtime,
                      [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                      {
                          for (std::uint64_t index = 0; index < workspace.collectionCount; ++index)
                          {
                              const OrvexRuntimeTextView& candidate = workspace.collections[index].name;
                              if (candidate.data != nullptr && std::u16string(candidate.data, candidate.length) == name)
                              {
                                  const OrvexRuntimeTextView& found = workspace.collections[index].id;
                                  id.assign(found.data, found.length);
                                  return;
                              }
                          }
                      });
    if (!read)
    {
        return;
    }
    if (id.empty())
    {
        Print("use collection: no collection has that name");
        return;
    }
    OrvexRuntimeCoreEntityIdArgs args{};
    args.size = sizeof(args);
    args.id = id.c_str();
    if (Report("use collection", orvex_runtime_core_set_active_collection(runtime, &args)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintActiveIds(runtime);
    }
}

// The active layout's id; empty (with the status printed) when there is none.
std::u16string ActiveLayoutId(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString collection{};
    OrvexRuntimeOwnedString layout{};
    std::u16string id;
    if (Report("active workspace ids", orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)) ==
            ORVEX_RUNTIME_STATUS_SUCCESS &&
        layout.data != nullptr)
    {
        id.assign(reinterpret_cast<const char16_t*>(layout.data), layout.length);
    }
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
    return id;
}

OrvexRuntimeTextView TextView(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = reinterpret_cast<const OrvexRuntimeChar16*>(text.data());
    view.length = text.size();
    return view;
}

void PrintTopology(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeGraphicsTopologySnapshot topology{};
    topology.size = sizeof(topology);
    if (Report("graphics topology", orvex_runtime_graphics_get_topology_snapshot(runtime, &topology)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    Print("  device " + ViewText(topology.deviceName) + ", available " + std::to_string(topology.available) +
          ", render thread state " + std::to_string(topology.renderThreadState) + ", rendered frames " +
          std::to_string(topology.renderedFrames) + ", displays " + std::to_string(topology.displayCount));
    orvex_runtime_graphics_topology_snapshot_dispose(&topology);
}

void PrintProjectorPolicy(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeProjectorPolicySnapshot policy{};
    policy.size = sizeof(policy);
    if (Report("projector policy", orvex_runtime_projector_get_policy(runtime, &policy)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  hide cursor " + std::to_string(policy.hideCursor) + ", always on top " +
              std::to_string(policy.alwaysOnTop) + ", save on exit " + std::to_string(policy.saveOnExit) +
              ", one fullscreen per screen " + std::to_string(policy.limitOneFullscreenPerScreen));
    }
}

void PrintFollowMe(OrvexRuntimeHandle runtime, const std::u16string& layout)
{
    OrvexRuntimeFollowMeArgs args{};
    args.size = sizeof(args);
    args.layoutId = TextView(layout);
    OrvexRuntimeFollowMeSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Report("follow me", orvex_runtime_follow_me_read(runtime, &args, &snapshot)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  enabled " + std::to_string(snapshot.enabledMask) + ", visible " +
              std::to_string(snapshot.visibleMask) + ", available " + std::to_string(snapshot.available));
    }
}

// Enables, disables or dismisses one feed (1 or 2) of the active layout's Follow Me.
void CommandFollowMe(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const std::u16string actions[] = {u"disable", u"enable", u"dismiss"};
    const auto action = std::find(std::begin(actions), std::end(actions), arguments[0]);
    std::uint32_t mask = 0;
    if (action == std::end(actions) || !ParseJobNumber(arguments[1], mask))
    {
        PrintError("follow-me: ACTION is enable, disable or dismiss, MASK a decimal number");
        return;
    }
    const std::u16string layout = ActiveLayoutId(runtime);
    if (layout.empty())
    {
        return;
    }
    OrvexRuntimeFollowMeArgs args{};
    args.size = sizeof(args);
    args.layoutId = TextView(layout);
    args.mask = mask;
    args.command = static_cast<std::uint32_t>(action - std::begin(actions));
    if (Report("follow me command", orvex_runtime_follow_me_command(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintFollowMe(runtime, layout);
    }
}

// ---- Settings and shortcuts ----------------------------------------------------------

std::string SettingValueText(const OrvexRuntimeCoreSettingView& view)
{
    switch (view.kind)
    {
    case 1:
        return view.booleanValue != 0 ? "true" : "false";
    case 2:
        return std::to_string(view.int64Value);
    case 3:
    {
        char buffer[40] = {};
        const auto written = std::to_chars(buffer, buffer + sizeof(buffer), view.doubleValue);
        return std::string(buffer, written.ptr);
    }
    case 5:
        // Only the secret's id: the secret itself never leaves the runtime here.
        return "secret " + Utf16ToUtf8(view.textValue.data, view.textValue.length);
    default:
        return "\"" + Utf16ToUtf8(view.textValue.data, view.textValue.length) + "\"";
    }
}

// The settings view, disposed again before returning; false when it could not be read.
bool WithSettings(OrvexRuntimeHandle runtime, const std::function<void(const OrvexRuntimeCoreSettingsSnapshot&)>& use)
{
    OrvexRuntimeCoreSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OrvexRuntimeStatus status = orvex_runtime_core_get_settings_snapshot(runtime, &snapshot);
    if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Report("settings", status);
        return false;
    }
    orvex_runtime_status_dispose(&status);
    use(snapshot);
    orvex_runtime_core_settings_snapshot_dispose(&snapshot);
    return true;
}

void PrintSettings(OrvexRuntimeHandle runtime, const std::u16string& prefix)
{
    WithSettings(runtime,
                 [&](const OrvexRuntimeCoreSettingsSnapshot& snapshot)
                 {
                     Print("settings: " + std::to_string(snapshot.settingCount) + ", pending restart " +
                           (snapshot.hasPendingRestart != 0 ? "yes" : "no"));
                     for (std::uint64_t index = 0; index < snapshot.settingCount; ++index)
                     {
                         const OrvexRuntimeCoreSettingView& view = snapshot.settings[index];
                         const std::u16string key(view.key.data, view.key.length);
                         if (key.compare(0, prefix.size(), prefix) == 0)
                         {
                             Print("  " + Utf16ToUtf8(view.key.data, view.key.length) + " = " + SettingValueText(view));
                         }
                     }
                 });
}

// One setting to write, its kind taken from the settings view and VALUE read by it;
// false (after saying why) for an unknown key or a value of another kind.
struct SettingMutation
{
    std::u16string key;
    std::u16string text;
    OrvexRuntimeCoreSettingMutationArg arg{};
};

bool ParseSettingMutation(OrvexRuntimeHandle runtime, const HostArguments& arguments, SettingMutation& mutation)
{
    mutation.key = arguments[0];
    mutation.text = arguments[1];
    std::uint32_t kind = 0;
    WithSettings(runtime,
                 [&](const OrvexRuntimeCoreSettingsSnapshot& snapshot)
                 {
                     for (std::uint64_t index = 0; index < snapshot.settingCount; ++index)
                     {
                         const OrvexRuntimeCoreSettingView& view = snapshot.settings[index];
                         if (std::u16string(view.key.data, view.key.length) == mutation.key)
                         {
                             kind = view.kind;
                         }
                     }
                 });
    const std::string value = Utf16ToUtf8(mutation.text.data(), mutation.text.size());
    OrvexRuntimeCoreSettingMutationArg& arg = mutation.arg;
    arg.size = sizeof(arg);
    arg.key = mutation.key.c_str();
    arg.kind = kind;
    const char* end = value.data() + value.size();
    switch (kind)
    {
    case 1:
        if (value != "true" && value != "false")
        {
            PrintError("setting: a Boolean value is true or false");
            return false;
        }
        arg.booleanValue = value == "true" ? 1 : 0;
        return true;
    case 2:
        if (std::from_chars(value.data(), end, arg.int64Value).ptr != end || value.empty())
        {
            PrintError("setting: an integer value is a decimal number");
            return false;
        }
        return true;
    case 3:
        if (std::from_chars(value.data(), end, arg.doubleValue).ptr != end || value.empty())
        {
            PrintError("setting: a real value is a decimal number");
            return false;
        }
        return true;
    case 4:
        arg.textValue = mutation.text.c_str();
        return true;
    case 5:
        PrintError("setting: secrets are not set from the command line");
        return false;
    default:
        PrintError("setting: no setting is named " + Utf16ToUtf8(mutation.key.data(), mutation.key.size()));
        return false;
    }
}

void SetSetting(OrvexRuntimeHandle runtime, const HostArguments& arguments, bool save)
{
    SettingMutation mutation;
    if (!ParseSettingMutation(runtime, arguments, mutation))
    {
        return;
    }
    OrvexRuntimeCoreSettingsMutationArgs args{};
    args.size = sizeof(args);
    args.settings = &mutation.arg;
    args.settingCount = 1;
    if (!save)
    {
        Report("set setting", orvex_runtime_core_set_settings(runtime, &args));
        return;
    }
    OrvexRuntimeSettingsSaveDisposition disposition = 0;
    if (Report("save setting", orvex_runtime_core_save_settings(runtime, &args, ORVEX_RUNTIME_SETTINGS_SAVE_NOW,
                                                                &disposition)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        static const char* const names[] = {"saved", "restart required, not saved", "restart prepared",
                                            "saved, restart pending"};
        Print("  disposition " + std::to_string(disposition) + " (" + (disposition < 4 ? names[disposition] : "?") +
              ")");
    }
}

void DescribeSettings(OrvexRuntimeHandle runtime, const std::u16string& query)
{
    OrvexRuntimeOwnedString page{};
    if (Report("describe settings", orvex_runtime_core_describe_public_settings(runtime, query.c_str(), 0, &page)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print(Utf16ToUtf8(page.data, page.length));
    }
    orvex_runtime_owned_string_dispose(&page);
}

void MatchShortcut(OrvexRuntimeHandle runtime, const std::u16string& control)
{
    OrvexRuntimeShortcutMatchArgs args{};
    args.size = sizeof(args);
    args.deviceKind = 1;
    args.triggerKind = 1;
    args.control = control.c_str();
    args.scope = u"Global";
    OrvexRuntimeShortcutMatchSnapshot match{};
    match.size = sizeof(match);
    if (Report("shortcut", orvex_runtime_core_match_shortcut(runtime, &args, &match)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        static const char* const results[] = {"no binding", "one binding", "conflict"};
        Print("  " + std::string(match.result < 3 ? results[match.result] : "?") + ", revision " +
              std::to_string(match.revision));
        if (match.result == 1)
        {
            Print("  binding " + Utf16ToUtf8(match.bindingId.data, match.bindingId.length) + " runs " +
                  Utf16ToUtf8(match.commandId.data, match.commandId.length) + " " +
                  Utf16ToUtf8(match.argumentsJson.data, match.argumentsJson.length));
        }
    }
    orvex_runtime_shortcut_match_snapshot_dispose(&match);
}

// ---- Layouts ---------------------------------------------------------------------------

// "WIDTHxHEIGHT" with both numbers decimal and nonzero.
bool ParseLayoutSize(const std::u16string& text, std::uint32_t& width, std::uint32_t& height)
{
    const std::string ascii = Utf16ToUtf8(text.data(), text.size());
    const std::size_t cross = ascii.find('x');
    if (cross == std::string::npos)
    {
        return false;
    }
    const char* end = ascii.data() + ascii.size();
    const auto first = std::from_chars(ascii.data(), ascii.data() + cross, width);
    const auto second = std::from_chars(ascii.data() + cross + 1, end, height);
    return first.ptr == ascii.data() + cross && second.ptr == end && width != 0 && height != 0;
}

std::u16string ActiveCollectionId(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString collection{};
    std::u16string id;
    if (Report("active workspace ids", orvex_runtime_core_get_active_workspace_ids(runtime, &collection, nullptr)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        id.assign(collection.data == nullptr ? u"" : collection.data, collection.length);
    }
    orvex_runtime_owned_string_dispose(&collection);
    return id;
}

void CreateLayout(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const std::u16string collection = ActiveCollectionId(runtime);
    if (arguments.size() < 2)
    {
        OrvexRuntimeCoreChildNameArgs args{};
        args.size = sizeof(args);
        args.parentId = collection.c_str();
        args.name = arguments[0].c_str();
        Report("create layout", orvex_runtime_core_create_layout(runtime, &args));
        return;
    }
    OrvexRuntimeCoreLayoutMutationArgs args{};
    args.size = sizeof(args);
    if (!ParseLayoutSize(arguments[1], args.width, args.height))
    {
        PrintError("create-layout: the size is WIDTHxHEIGHT");
        return;
    }
    args.collectionId = collection.c_str();
    args.name = arguments[0].c_str();
    // The layout's video preset must have its size: the built-in presets at 30 fps.
    static const struct
    {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t type;
        const char16_t* preset;
    } presets[] = {{1280, 720, 0, u"video-layout-sd30"},
                   {1920, 1080, 1, u"video-layout-hd30"},
                   {3840, 2160, 2, u"video-layout-4k30"},
                   {1080, 1920, 3, u"video-layout-vhd30"},
                   {2160, 3840, 4, u"video-layout-v4k30"}};
    for (const auto& preset : presets)
    {
        if (preset.width == args.width && preset.height == args.height)
        {
            args.layoutType = preset.type;
            args.videoPresetId = preset.preset;
        }
    }
    if (args.videoPresetId == nullptr)
    {
        PrintError("create-layout: sizes are 1280x720, 1920x1080, 3840x2160, 1080x1920 or 2160x3840");
        return;
    }
    args.frameRateNum = 30;
    args.frameRateDen = 1;
    args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    args.codecProfileId = u"codec-h264-aac-live";
    args.videoColorProfileId = u"video-color-sdr-rec709-limited";
    args.resizePolicyId = u"resize-policy-stretch";
    Report("create layout", orvex_runtime_core_create_layout_configured(runtime, &args));
}

void UseLayout(OrvexRuntimeHandle runtime, const std::u16string& name)
{
    std::u16string id;
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.layoutCount && id.empty(); ++index)
                      {
                          const OrvexRuntimeCoreLayoutView& layout = workspace.layouts[index];
                          if (ViewText16(layout.name) == name || ViewText16(layout.id) == name)
                          {
                              id = ViewText16(layout.id);
                          }
                      }
                  });
    if (id.empty())
    {
        PrintError("use-layout: no layout is named " + Utf16ToUtf8(name.data(), name.size()));
        return;
    }
    OrvexRuntimeCoreEntityIdArgs args{};
    args.size = sizeof(args);
    args.id = id.c_str();
    Report("use layout", orvex_runtime_core_set_active_layout(runtime, &args));
}

// ---- Output profiles and preview guides -----------------------------------------------

const char* OutputKindName(std::uint32_t kind)
{
    switch (kind)
    {
    case 1:
        return "stream";
    case 2:
        return "recording";
    case 3:
        return "external monitor";
    case 4:
        return "srt";
    case 5:
        return "ndi";
    case 6:
        return "decklink";
    case 8:
        return "omt";
    case 9:
        return "rist";
    default:
        return "network";
    }
}

// A profile of KIND (recording, stream or srt) in the active collection, fed by the
// active layout.
void AddOutput(OrvexRuntimeHandle runtime, const std::u16string& kindName, const std::u16string& name)
{
    std::uint32_t kind = 0;
    if (kindName == u"recording")
    {
        kind = 2;
    }
    else if (kindName == u"stream")
    {
        kind = 1;
    }
    else if (kindName == u"srt")
    {
        kind = 4;
    }
    else
    {
        PrintError("add-output: KIND is recording, stream or srt");
        return;
    }
    OrvexRuntimeOwnedString collectionText{};
    OrvexRuntimeOwnedString layoutText{};
    if (Report("active workspace ids", orvex_runtime_core_get_active_workspace_ids(
                                           runtime, &collectionText, &layoutText)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    const std::u16string collection(collectionText.data == nullptr ? u"" : collectionText.data, collectionText.length);
    const std::u16string layout(layoutText.data == nullptr ? u"" : layoutText.data, layoutText.length);
    orvex_runtime_owned_string_dispose(&collectionText);
    orvex_runtime_owned_string_dispose(&layoutText);

    const char* home = std::getenv("HOME");
    std::u16string folder;
    Utf8ToUtf16(home != nullptr ? home : "/tmp", folder);
    OrvexRuntimeCoreOutputAudioTrackArg track{};
    track.size = sizeof(track);
    track.trackNumber = 1;
    track.name = u"Track 1";
    track.assignmentKind = 1;
    track.assignmentId = u"master";
    track.assignmentDisplayName = u"Master";
    OrvexRuntimeCoreOutputProfileMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collection.c_str();
    args.name = name.c_str();
    args.kind = kind;
    args.renderProfileId = u"render-default-active-layout";
    args.videoPresetId = u"video-layout-hd30";
    args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    args.codecProfileId = u"codec-h264-aac-live";
    args.videoColorProfileId = u"video-color-sdr-rec709-limited";
    args.resizePolicyId = u"resize-policy-stretch";
    args.recordingFormat = u"mkv";
    args.outputFolder = folder.c_str();
    args.recordVideo = 1;
    args.recordAudio = 1;
    args.isoOutputMode = u"SeparateFiles";
    args.customMuxerSettings = u"";
    args.fileNameTemplate = u"%CCYY-%MM-%DD_%hh-%mm-%ss";
    args.chunkDurationMinutes = 5;
    args.srtMode = 2;
    args.srtHost = u"0.0.0.0";
    args.srtPort = 9000;
    args.srtLatencyMs = 120;
    args.includeAudio = 1;
    args.audioOutputDeviceId = u"default";
    args.alphaChannelMode = u"None";
    args.audioTracks = &track;
    args.audioTrackCount = 1;
    args.ndiGroups = u"";
    args.networkBindIpAddress = u"";
    args.ristHost = u"";
    args.networkHost = u"";
    OrvexRuntimeOwnedString profileText{};
    if (Report("add output", orvex_runtime_core_upsert_output_profile(runtime, &args, &profileText)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        const std::u16string profile(profileText.data, profileText.length);
        Print("  output profile " + Utf16ToUtf8(profile.data(), profile.size()));
        OrvexRuntimeCoreLayoutOutputProfileSelectionArgs selection{};
        selection.size = sizeof(selection);
        selection.collectionId = collection.c_str();
        selection.layoutId = layout.c_str();
        selection.outputProfileId = profile.c_str();
        selection.selected = 1;
        Report("feed from the active layout",
               orvex_runtime_core_set_layout_output_profile_selected(runtime, &selection));
    }
    orvex_runtime_owned_string_dispose(&profileText);
}

void PrintOutputs(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString collectionText{};
    if (Report("active workspace ids", orvex_runtime_core_get_active_workspace_ids(
                                           runtime, &collectionText, nullptr)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    const std::u16string collection(collectionText.data == nullptr ? u"" : collectionText.data, collectionText.length);
    orvex_runtime_owned_string_dispose(&collectionText);
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.outputProfileCount; ++index)
                      {
                          const OrvexRuntimeCoreOutputProfileView& profile = workspace.outputProfiles[index];
                          if (ViewText16(profile.collectionId) != collection)
                          {
                              continue;
                          }
                          std::string layouts;
                          for (std::uint64_t at = 0; at < workspace.layoutCount; ++at)
                          {
                              const OrvexRuntimeCoreLayoutView& layout = workspace.layouts[at];
                              for (std::uint64_t d = 0; d < layout.destinationProfileIdCount; ++d)
                              {
                                  if (ViewText16(layout.destinationProfileIds[d]) == ViewText16(profile.id))
                                  {
                                      layouts += (layouts.empty() ? "" : ", ") + ViewText(layout.name);
                                  }
                              }
                          }
                          Print("  output " + ViewText(profile.id) + " \"" + ViewText(profile.name) + "\" " +
                                OutputKindName(profile.kind) + ", fed by " +
                                (layouts.empty() ? std::string("no layout") : layouts));
                      }
                  });
}

void PrintGuides(OrvexRuntimeHandle runtime)
{
    OrvexRuntimePreviewGuideSettingsSnapshot guides{};
    guides.size = sizeof(guides);
    if (Report("preview guides", orvex_runtime_core_get_preview_guide_settings(runtime, &guides)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        for (std::uint64_t index = 0; index < guides.count; ++index)
        {
            const OrvexRuntimePreviewGuideSettingView& guide = guides.items[index];
            Print("  " + ViewText(guide.guideId) + (guide.enabled != 0 ? " on " : " off ") + ViewText(guide.color));
        }
    }
    orvex_runtime_preview_guide_settings_snapshot_dispose(&guides);
}

// ---- Transitions and studio mode ------------------------------------------------------

constexpr std::pair<std::u16string_view, std::uint32_t> TransitionKindNames[] = {
    {u"cut", 1},     {u"fade", 2},  {u"swipe", 3}, {u"slide", 4},  {u"move", 5},
    {u"stinger", 6}, {u"color", 7}, {u"luma", 8},  {u"shader", 9}, {u"browser", 10},
};

std::uint32_t TransitionKindNamed(const std::u16string& name)
{
    for (const auto& [text, kind] : TransitionKindNames)
    {
        if (text == name)
        {
            return kind;
        }
    }
    return 0;
}

std::string TransitionKindName(std::uint32_t kind)
{
    for (const auto& [text, value] : TransitionKindNames)
    {
        if (value == kind)
        {
            return std::string(text.begin(), text.end());
        }
    }
    return std::to_string(kind);
}

bool ParseMilliseconds(const std::string& what, const std::u16string& text, std::uint32_t& value)
{
    const std::string narrow(text.begin(), text.end());
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (error != std::errc{} || end != narrow.data() + narrow.size())
    {
        Print(what + ": the duration must be a whole number of milliseconds");
        return false;
    }
    return true;
}

// The saved transition of the active collection named by id or name; empty when none.
std::u16string SavedTransitionIdFor(OrvexRuntimeHandle runtime, const std::u16string& collectionId,
                                    const std::u16string& transition)
{
    std::u16string id;
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (int pass = 0; pass < 2 && id.empty(); ++pass)
                      {
                          for (std::uint64_t index = 0; index < workspace.savedSceneTransitionCount; ++index)
                          {
                              const OrvexRuntimeCoreSavedSceneTransitionView& view =
                                  workspace.savedSceneTransitions[index];
                              if (view.isActive != 0 && ViewText16(view.collectionId) == collectionId &&
                                  ViewText16(pass == 0 ? view.id : view.name) == transition)
                              {
                                  id = ViewText16(view.id);
                                  break;
                              }
                          }
                      }
                  });
    return id;
}

void PrintSavedTransition(OrvexRuntimeHandle runtime, const std::u16string& collectionId, const std::u16string& name)
{
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.savedSceneTransitionCount; ++index)
                      {
                          const OrvexRuntimeCoreSavedSceneTransitionView& view = workspace.savedSceneTransitions[index];
                          if (view.isActive != 0 && ViewText16(view.collectionId) == collectionId &&
                              ViewText16(view.name) == name)
                          {
                              Print("  transition " + Utf16ToUtf8(view.id.data, view.id.length) + " \"" +
                                    Utf16ToUtf8(view.name.data, view.name.length) + "\" " +
                                    TransitionKindName(view.transitionKind) + " " +
                                    std::to_string(view.durationMilliseconds) + " ms" +
                                    (view.isDefault != 0 ? ", default" : ""));
                          }
                      }
                  });
}

// A saved transition record with every setting at its default.
OrvexRuntimeCoreSavedSceneTransitionMutationArgs TransitionRecord(const char16_t* collectionId, const char16_t* name,
                                                                  std::uint32_t kind, std::uint32_t duration,
                                                                  const char16_t* stingerPath)
{
    OrvexRuntimeCoreSavedSceneTransitionMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId;
    args.name = name;
    args.transitionKind = kind;
    args.durationMs = duration;
    args.easing = 1;
    args.direction = 1;
    args.swipeIn = 1;
    args.color = u"#FF000000";
    args.switchPoint = 0.5;
    args.lumaWipeName = u"Linear Horizontal";
    args.lumaSoftness = 0.03;
    args.shader.preset = 1;
    args.shader.swapBackgroundColor = u"#FF000000";
    args.shader.pageColor = u"#FFFFFFFF";
    args.browser.url = u"https://example.com/";
    args.browser.localFilePath = u"";
    args.browser.customCss = u"";
    args.browser.frameRate = 30;
    args.browser.pagePermissionLevel = 1;
    args.browser.transitionPointPercent = 50.0;
    args.browser.audioVolumePercent = 100.0;
    args.stingerPath = stingerPath;
    args.stingerPointType = 1;
    args.move.size = sizeof(args.move);
    args.isActive = 1;
    return args;
}

void AddTransition(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const std::uint32_t kind = TransitionKindNamed(arguments[0]);
    if (kind == 0)
    {
        Print("add transition: the kind is one of cut, fade, swipe, slide, move, stinger, color, luma, shader, "
              "browser");
        return;
    }
    std::uint32_t duration = 300;
    std::u16string stingerPath;
    if (arguments.size() > 2)
    {
        if (kind == 6)
        {
            stingerPath = arguments[2];
        }
        else if (!ParseMilliseconds("add transition", arguments[2], duration))
        {
            return;
        }
    }
    const std::u16string collectionId = ActiveCollectionId(runtime);
    if (collectionId.empty())
    {
        return;
    }
    const OrvexRuntimeCoreSavedSceneTransitionMutationArgs args =
        TransitionRecord(collectionId.c_str(), arguments[1].c_str(), kind, duration, stingerPath.c_str());
    if (Report("add transition", orvex_runtime_core_create_saved_scene_transition(runtime, &args)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintSavedTransition(runtime, collectionId, arguments[1]);
    }
}

void DefaultTransition(OrvexRuntimeHandle runtime, const std::u16string& transition)
{
    const std::u16string collectionId = ActiveCollectionId(runtime);
    const std::u16string id = SavedTransitionIdFor(runtime, collectionId, transition);
    if (id.empty())
    {
        Print("default transition: no saved transition of the active collection has that id or name");
        return;
    }
    OrvexRuntimeCoreEntityIdArgs args{};
    args.size = sizeof(args);
    args.id = id.c_str();
    Report("default transition", orvex_runtime_core_set_saved_scene_transition_default(runtime, &args));
}

// FROM and TO are scene ids or names; "*" stands for any scene.
void BoardRule(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    std::uint32_t duration = 500;
    if (arguments.size() > 3 && !ParseMilliseconds("board rule", arguments[3], duration))
    {
        return;
    }
    const std::u16string collectionId = ActiveCollectionId(runtime);
    std::u16string scenes[2];
    for (int i = 0; i < 2; ++i)
    {
        if (arguments[i] != u"*")
        {
            scenes[i] = SceneIdFor(runtime, "board rule", arguments[i]);
            if (scenes[i].empty())
            {
                return;
            }
        }
    }
    const std::u16string transitionId = SavedTransitionIdFor(runtime, collectionId, arguments[2]);
    if (transitionId.empty())
    {
        Print("board rule: no saved transition of the active collection has that id or name");
        return;
    }
    OrvexRuntimeCoreTransitionBoardRuleMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId.c_str();
    args.fromSceneId = scenes[0].c_str();
    args.toSceneId = scenes[1].c_str();
    args.transitionId = transitionId.c_str();
    args.durationMs = duration;
    Report("board rule", orvex_runtime_core_upsert_transition_board_rule(runtime, &args));
}

// scene-transition:SCENE:TRANSITION[:MS]: SCENE's own transition; "-" clears it.
void SceneTransition(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    std::uint32_t duration = 0;
    if (arguments.size() > 2 && !ParseMilliseconds("scene transition", arguments[2], duration))
    {
        return;
    }
    const std::u16string sceneId = SceneIdFor(runtime, "scene transition", arguments[0]);
    if (sceneId.empty())
    {
        return;
    }
    std::u16string transitionId;
    if (arguments[1] != u"-")
    {
        transitionId = SavedTransitionIdFor(runtime, ActiveCollectionId(runtime), arguments[1]);
        if (transitionId.empty())
        {
            Print("scene transition: no saved transition of the active collection has that id or name");
            return;
        }
    }
    OrvexRuntimeCoreSceneTransitionArgs args{};
    args.size = sizeof(args);
    args.sceneId = sceneId.c_str();
    args.transitionId = transitionId.c_str();
    args.flags = arguments.size() > 2 ? ORVEX_RUNTIME_SCENE_TRANSITION_DURATION : 0u;
    args.transitionDurationMs = duration;
    if (Report("scene transition", orvex_runtime_core_set_scene_transition(runtime, &args)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.sceneCount; ++index)
                      {
                          const OrvexRuntimeCoreSceneView& scene = workspace.scenes[index];
                          if (ViewText16(scene.id) == sceneId)
                          {
                              Print("  scene \"" + Utf16ToUtf8(scene.name.data, scene.name.length) + "\" transition " +
                                    (scene.transitionId.length == 0
                                         ? std::string("(none)")
                                         : Utf16ToUtf8(scene.transitionId.data, scene.transitionId.length)) +
                                    " " + std::to_string(scene.durationMilliseconds) + " ms");
                          }
                      }
                  });
}

// add-switcher:NAME:SCENE[:SCENE...]: an Auto Switcher holding each scene 5 s, cutting.
void AddSwitcher(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const std::u16string collectionId = ActiveCollectionId(runtime);
    if (collectionId.empty())
    {
        return;
    }
    std::vector<std::u16string> sceneIds;
    for (std::size_t index = 1; index < arguments.size(); ++index)
    {
        sceneIds.push_back(SceneIdFor(runtime, "add switcher", arguments[index]));
        if (sceneIds.back().empty())
        {
            return;
        }
    }
    std::vector<OrvexRuntimeCoreAutoSwitcherItemMutationArgs> items(sceneIds.size());
    for (std::size_t index = 0; index < items.size(); ++index)
    {
        OrvexRuntimeCoreAutoSwitcherItemMutationArgs& item = items[index];
        item.size = sizeof(item);
        item.sceneId = sceneIds[index].c_str();
        item.displayOrder = static_cast<std::int64_t>(index);
        item.isEnabled = 1;
        item.durationMs = 5000;
        item.transition = TransitionRecord(collectionId.c_str(), nullptr, 1, 0, u"");
        item.transition.isActive = 0;
        item.displayType = 1;
    }
    OrvexRuntimeCoreAutoSwitcherMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId.c_str();
    args.name = arguments[0].c_str();
    args.items = items.data();
    args.itemCount = items.size();
    if (Report("add switcher", orvex_runtime_core_create_auto_switcher(runtime, &args)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.autoSwitcherCount; ++index)
                      {
                          const OrvexRuntimeCoreAutoSwitcherView& switcher = workspace.autoSwitchers[index];
                          if (ViewText16(switcher.collectionId) != collectionId)
                          {
                              continue;
                          }
                          Print("  switcher " + Utf16ToUtf8(switcher.id.data, switcher.id.length) + " \"" +
                                Utf16ToUtf8(switcher.name.data, switcher.name.length) + "\", " +
                                std::to_string(switcher.itemCount) + " items");
                          for (std::uint64_t item = 0; item < switcher.itemCount; ++item)
                          {
                              const OrvexRuntimeCoreAutoSwitcherItemView& row = switcher.items[item];
                              Print("    " + std::to_string(row.displayOrder) + ". scene " +
                                    Utf16ToUtf8(row.sceneId.data, row.sceneId.length) + " for " +
                                    std::to_string(row.durationMilliseconds) + " ms");
                          }
                      }
                  });
}

void PrintStudio(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeStudioTransitionSnapshot studio{};
    studio.size = sizeof(studio);
    if (Report("studio state", orvex_runtime_studio_transition_snapshot(runtime, &studio)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    Print(std::string("  studio mode ") + (studio.studioModeEnabled != 0 ? "on" : "off") + ", program " +
          Utf16ToUtf8(studio.programSceneId.data, studio.programSceneId.length) + ", preview " +
          Utf16ToUtf8(studio.previewSceneId.data, studio.previewSceneId.length));
    orvex_runtime_studio_transition_snapshot_dispose(&studio);
}

void SelectScene(OrvexRuntimeHandle runtime, const std::string& what, const std::u16string& scene, bool program)
{
    const std::u16string sceneId = SceneIdFor(runtime, what, scene);
    if (sceneId.empty())
    {
        return;
    }
    OrvexRuntimeCoreSceneSelectArgs args{};
    args.size = sizeof(args);
    args.sceneId = sceneId.c_str();
    if (Report(what, program ? orvex_runtime_core_set_program_scene(runtime, &args)
                             : orvex_runtime_core_set_preview_scene(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintStudio(runtime);
    }
}

// ---- Program transitions --------------------------------------------------------------

// The name of a scene of the workspace, else its id.
std::string SceneNameOf(OrvexRuntimeHandle runtime, const std::u16string& sceneId)
{
    std::string name = Utf16ToUtf8(sceneId.data(), sceneId.size());
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.sceneCount; ++index)
                      {
                          const OrvexRuntimeTextView& id = workspace.scenes[index].id;
                          if (std::u16string_view(id.data, id.length) == sceneId)
                          {
                              name =
                                  Utf16ToUtf8(workspace.scenes[index].name.data, workspace.scenes[index].name.length);
                          }
                      }
                  });
    return name;
}

// After a transition request: waits (at most the duration and 2 s more) for a state
// change with no transition running, then prints the program and preview scenes.
void AwaitTransition(OrvexRuntimeHandle runtime, std::uint64_t eventsBefore, std::uint32_t durationMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMilliseconds + 2000u);
    bool settled = false;
    std::u16string program;
    std::u16string preview;
    while (true)
    {
        OrvexRuntimeStudioTransitionSnapshot studio{};
        studio.size = sizeof(studio);
        if (orvex_runtime_studio_transition_snapshot(runtime, &studio).code == ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            settled = studio.transitionActive == 0 && stateChangedEvents.load() > eventsBefore;
            program.assign(studio.programSceneId.data == nullptr ? u"" : studio.programSceneId.data,
                           studio.programSceneId.length);
            preview.assign(studio.previewSceneId.data == nullptr ? u"" : studio.previewSceneId.data,
                           studio.previewSceneId.length);
            orvex_runtime_studio_transition_snapshot_dispose(&studio);
        }
        if (settled || std::chrono::steady_clock::now() >= deadline)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Print(std::string(settled ? "  transition done" : "  transition still running") + ", program " +
          SceneNameOf(runtime, program) + ", preview " + SceneNameOf(runtime, preview));
}

void RunTransitionCommand(OrvexRuntimeHandle runtime, const std::string& what, std::uint32_t durationMilliseconds,
                          const std::function<OrvexRuntimeStatus()>& call)
{
    const std::uint64_t before = stateChangedEvents.load();
    if (Report(what, call()) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        AwaitTransition(runtime, before, durationMilliseconds);
    }
}

void Fade(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    std::uint32_t duration = 300;
    if (!arguments.empty() && !ParseMilliseconds("fade", arguments[0], duration))
    {
        return;
    }
    OrvexRuntimeTransitionCommandArgs args{};
    args.size = sizeof(args);
    args.transitionKind = ORVEX_RUNTIME_TRANSITION_FADE;
    args.durationMs = duration;
    RunTransitionCommand(runtime, "fade", duration, [&] { return orvex_runtime_transition_fade(runtime, &args); });
}

// SCENE[:KIND[:MS]] for to-scene, SCENE[:KIND] for activate.
void ToScene(OrvexRuntimeHandle runtime, const HostArguments& arguments, bool activate)
{
    const std::string what = activate ? "activate" : "to scene";
    std::uint32_t kind = activate ? 4 : ORVEX_RUNTIME_TRANSITION_CUT;
    std::uint32_t duration = 300;
    if (arguments.size() > 1)
    {
        const std::uint32_t named = TransitionKindNamed(arguments[1]);
        const std::string text(arguments[1].begin(), arguments[1].end());
        if (activate ? std::from_chars(text.data(), text.data() + text.size(), kind).ec != std::errc{} : named == 0)
        {
            Print(what + (activate ? ": the activation kind is 1 to 4" : ": unknown transition kind"));
            return;
        }
        if (!activate)
        {
            kind = named;
        }
    }
    if (!activate && arguments.size() > 2 && !ParseMilliseconds(what, arguments[2], duration))
    {
        return;
    }
    if (activate)
    {
        OrvexRuntimeCoreSceneActivationArgs args{};
        args.size = sizeof(args);
        args.scene = arguments[0].c_str();
        args.activationKind = static_cast<OrvexRuntimeSceneActivationKind>(kind);
        args.transitionKind = ORVEX_RUNTIME_TRANSITION_FADE;
        args.durationMs = duration;
        RunTransitionCommand(runtime, what, duration,
                             [&] { return orvex_runtime_core_activate_scene(runtime, &args); });
        return;
    }
    OrvexRuntimeSceneTransitionCommandArgs args{};
    args.size = sizeof(args);
    args.scene = arguments[0].c_str();
    args.transitionKind = static_cast<OrvexRuntimeTransitionKind>(kind);
    args.durationMs = duration;
    RunTransitionCommand(runtime, what, duration, [&] { return orvex_runtime_transition_to_scene(runtime, &args); });
}

void TBar(OrvexRuntimeHandle runtime, const std::u16string& position)
{
    const std::string text(position.begin(), position.end());
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
    {
        Print("t-bar: the position is a number from 0 to 1");
        return;
    }
    OrvexRuntimeTransitionCommandArgs args{};
    args.size = sizeof(args);
    args.transitionKind = ORVEX_RUNTIME_TRANSITION_FADE;
    args.durationMs = 1000;
    args.position = value;
    if (Report("t-bar", orvex_runtime_transition_tbar_set(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintStudio(runtime);
    }
}

void PreviewTransition(OrvexRuntimeHandle runtime, const std::u16string& transition)
{
    const std::uint32_t kind = TransitionKindNamed(transition);
    OrvexRuntimeTransitionPreviewArgs args{};
    args.size = sizeof(args);
    args.transitionKind = static_cast<OrvexRuntimeTransitionKind>(kind == 0 ? ORVEX_RUNTIME_TRANSITION_FADE : kind);
    args.durationMs = 300;
    args.easing = 1;
    args.direction = 1;
    args.color = u"#FF000000";
    args.switchPoint = 0.5;
    args.lumaSoftness = 0.03;
    args.stingerPointType = 1;
    if (kind == 0)
    {
        Print("preview transition: NAME is a transition kind (cut, fade, swipe, ...)");
        return;
    }
    Report("preview transition", orvex_runtime_transition_preview_play(runtime, &args));
}

void SwitcherStatus(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOwnedString status{};
    if (Report("switcher status", orvex_runtime_auto_switcher_status_get(runtime, &status)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  " + Utf16ToUtf8(status.data, status.length));
    }
    orvex_runtime_owned_string_dispose(&status);
}

// Prints the file browser's listing of FOLDER (the last recent folder or home when
// empty) as the runtime's JSON text; operation 1 toggles FOLDER among the favourites.
void BrowseFolder(OrvexRuntimeHandle runtime, const HostArguments& arguments, std::uint32_t operation)
{
    const std::u16string folder = arguments.empty() ? std::u16string() : arguments[0];
    const std::u16string search = arguments.size() > 1 ? arguments[1] : std::u16string();
    OrvexRuntimeWorkspaceFileBrowserArgs args{};
    args.size = sizeof(args);
    args.folder = folder.c_str();
    args.search = search.c_str();
    args.operation = operation;
    OrvexRuntimeOwnedString json{};
    if (Report(operation == 1 ? "favourite folder" : "browse",
               orvex_runtime_file_browser_query(runtime, &args, &json)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print(Utf16ToUtf8(json.data, json.length));
    }
    orvex_runtime_owned_string_dispose(&json);
}

// ---- Output sessions -------------------------------------------------------------------

// Prints every output session with its state, health and destination.
void PrintOutputSessions(OrvexRuntimeHandle runtime)
{
    static const char* const states[] = {"?",       "configured", "starting",     "running", "stopping",
                                         "stopped", "failed",     "reconnecting", "paused"};
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Report("output sessions", orvex_runtime_output_get_sessions(runtime, &snapshot)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    Print("  " + std::to_string(snapshot.session_count) + " output session(s)");
    for (std::uint64_t index = 0; index < snapshot.session_count; ++index)
    {
        const OrvexRuntimeOutputSessionView& view = snapshot.sessions[index];
        const std::string path = ViewText(view.output_path);
        const std::string url = ViewText(view.destination_url);
        Print("  session " + ViewText(view.session_id) + " " + (view.state < 9 ? states[view.state] : "?") +
              ", health " + std::to_string(view.health) + ", frames " + std::to_string(view.video_frames_submitted) +
              (path.empty() ? std::string() : ", file " + path) + (url.empty() ? std::string() : ", to " + url));
    }
    orvex_runtime_output_session_snapshot_dispose(&snapshot);
}

void OutputSessionCommand(OrvexRuntimeHandle runtime, const std::u16string& sessionId, bool start)
{
    OrvexRuntimeOutputSessionArgs args{};
    args.struct_size = sizeof(args);
    args.session_id = sessionId.c_str();
    args.stop_timeout_ms = 10000;
    if (Report(start ? "start output" : "stop output", start ? orvex_runtime_output_start_session(runtime, &args)
                                                             : orvex_runtime_output_stop_session(runtime, &args)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintOutputSessions(runtime);
    }
}

void ParseSrtAddress(const std::u16string& address)
{
    OrvexRuntimeOwnedString fields{};
    if (Report("parse SRT address", orvex_runtime_output_parse_srt_address(address.c_str(), 0, &fields)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  " + Utf16ToUtf8(fields.data, fields.length));
        orvex_runtime_owned_string_dispose(&fields);
    }
}

// ---- Screenshots, recordings and streams of the program --------------------------------

// What the outputs can use, as the dependency view reports it.
void PrintOutputDependencies(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOutputDependencySnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Require("output dependencies", orvex_runtime_output_get_dependencies(runtime, &snapshot)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    const auto line = [](const char* name, std::uint32_t usable, const OrvexRuntimeTextView& status)
    {
        const std::string text = ViewText(status);
        Print(std::string("  ") + name + (usable != 0 ? " usable" : " not usable") +
              (text.empty() ? std::string() : " (" + text + ")"));
    };
    line("FFmpeg", snapshot.dependency_flag_1, snapshot.status_text_1);
    Print(std::string("  FFmpeg srt protocol ") + (snapshot.dependency_flag_2 != 0 ? "usable" : "not usable") +
          ", rist protocol " + (snapshot.dependency_flag_3 != 0 ? "usable" : "not usable"));
    line("NDI", snapshot.dependency_flag_4, snapshot.status_text_2);
    line("OMT", snapshot.dependency_flag_5, snapshot.status_text_3);
    line("DeckLink", snapshot.deck_link_available, snapshot.status_text_4);
    orvex_runtime_output_dependency_snapshot_dispose(&snapshot);
}

// A path as the user typed it, made absolute against the current folder (the exports
// take absolute paths only).
std::u16string AbsolutePath(const std::u16string& path)
{
    if (!path.empty() && path.front() == u'/')
    {
        return path;
    }
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr)
    {
        return path;
    }
    folder.resize(std::strlen(folder.c_str()));
    std::u16string absolute;
    Utf8ToUtf16(folder, absolute);
    return absolute + u"/" + path;
}

// The extension of a path's file name, lower case ASCII; empty without one.
std::u16string ExtensionOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot + 1 == path.size())
    {
        return {};
    }
    std::u16string extension = path.substr(dot + 1);
    for (char16_t& unit : extension)
    {
        if (unit >= u'A' && unit <= u'Z')
        {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return extension;
}

// One frame of the active layout's program saved at PATH, in the format its extension
// names; the command fails with the export's own refusal.
bool SaveProgramScreenshot(OrvexRuntimeHandle runtime, const std::u16string& pathText)
{
    static const std::pair<std::u16string_view, OrvexRuntimeScreenshotFormat> formats[] = {
        {u"png", ORVEX_RUNTIME_SCREENSHOT_FORMAT_PNG},   {u"jpg", ORVEX_RUNTIME_SCREENSHOT_FORMAT_JPEG},
        {u"jpeg", ORVEX_RUNTIME_SCREENSHOT_FORMAT_JPEG}, {u"bmp", ORVEX_RUNTIME_SCREENSHOT_FORMAT_BMP},
        {u"tif", ORVEX_RUNTIME_SCREENSHOT_FORMAT_TIFF},  {u"tiff", ORVEX_RUNTIME_SCREENSHOT_FORMAT_TIFF},
        {u"webp", ORVEX_RUNTIME_SCREENSHOT_FORMAT_WEBP}};
    const std::u16string extension = ExtensionOf(pathText);
    const auto chosen = std::find_if(std::begin(formats), std::end(formats),
                                     [&](const auto& format) { return format.first == extension; });
    if (chosen == std::end(formats))
    {
        Refuse("screenshot: the file name ends in .png, .jpg, .jpeg, .bmp, .tif, .tiff or .webp");
        return false;
    }
    const std::u16string layout = ActiveLayoutId(runtime);
    if (layout.empty())
    {
        Refuse("screenshot: there is no active layout (run setup first)");
        return false;
    }
    const std::u16string path = AbsolutePath(pathText);
    OrvexRuntimeGraphicsScreenshotExportArgs args{};
    args.size = sizeof(args);
    args.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM;
    args.feed.size = sizeof(args.feed);
    args.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM;
    args.feed.layoutId = TextView(layout);
    args.outputPath = reinterpret_cast<const OrvexRuntimeChar16*>(path.c_str());
    args.format = chosen->second;
    if (Require("screenshot", orvex_runtime_graphics_export_screenshot(runtime, &args)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return false;
    }
    Print("  picture " + Utf16ToUtf8(path.data(), path.size()));
    return true;
}

// What the session view says of one output session.
struct SessionReading
{
    bool found = false;
    std::uint32_t state = 0;
    std::uint64_t frames = 0;
    std::uint64_t durationNanoseconds = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t readbackTimeouts = 0;
    std::string path;
    std::string url;
    std::string lastError;
};

SessionReading ReadSession(OrvexRuntimeHandle runtime, const std::u16string& sessionId)
{
    SessionReading reading;
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OrvexRuntimeStatus status = orvex_runtime_output_get_sessions(runtime, &snapshot);
    if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Require("output sessions", status);
        return reading;
    }
    orvex_runtime_status_dispose(&status);
    for (std::uint64_t index = 0; index < snapshot.session_count; ++index)
    {
        const OrvexRuntimeOutputSessionView& view = snapshot.sessions[index];
        if (ViewText16(view.session_id) != sessionId)
        {
            continue;
        }
        reading.found = true;
        reading.state = view.state;
        reading.frames = view.video_frames_submitted;
        reading.durationNanoseconds = view.live_value_0;
        reading.droppedFrames = view.dropped_video_frames;
        reading.readbackTimeouts = view.video_capture_counters[5];
        reading.path = ViewText(view.output_path);
        reading.url = ViewText(view.destination_url);
        reading.lastError = ViewText(view.last_error);
    }
    orvex_runtime_output_session_snapshot_dispose(&snapshot);
    return reading;
}

constexpr std::uint32_t SessionRunning = 3;
constexpr std::uint32_t SessionStopped = 5;
constexpr std::uint32_t SessionFailed = 6;

// Polls the session view until `done` holds for the session or the time is up; the
// last reading either way.
template <typename Done>
SessionReading AwaitSession(OrvexRuntimeHandle runtime, const std::u16string& sessionId,
                            std::chrono::steady_clock::duration limit, Done&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    SessionReading reading;
    while (true)
    {
        reading = ReadSession(runtime, sessionId);
        if (!reading.found || done(reading) || std::chrono::steady_clock::now() >= deadline)
        {
            return reading;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string SecondsText(std::uint64_t nanoseconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(nanoseconds) / 1e9);
    return text;
}

// The active layout's id, size and frame rate from the workspace view.
struct ProgramFormat
{
    std::u16string layoutId;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 0;
};

bool ReadProgramFormat(OrvexRuntimeHandle runtime, const char* what, ProgramFormat& format)
{
    format.layoutId = ActiveLayoutId(runtime);
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.layoutCount; ++index)
                      {
                          const OrvexRuntimeCoreLayoutView& layout = workspace.layouts[index];
                          if (!format.layoutId.empty() && ViewText16(layout.id) == format.layoutId)
                          {
                              format.width = layout.width;
                              format.height = layout.height;
                              format.rateNumerator = layout.frameRateNum;
                              format.rateDenominator = layout.frameRateDen;
                          }
                      }
                  });
    if (format.width == 0 || format.height == 0 || format.rateNumerator == 0 || format.rateDenominator == 0)
    {
        Refuse(std::string(what) + ": there is no active layout (run setup first)");
        return false;
    }
    return true;
}

// SECONDS: a whole number from 1 to 86400.
bool ParseSeconds(const char* what, const std::u16string& text, std::uint32_t& seconds)
{
    if (!ParseJobNumber(text, seconds) || seconds == 0 || seconds > 86400)
    {
        Refuse(std::string(what) + ": SECONDS is a whole number from 1 to 86400");
        return false;
    }
    return true;
}

// Runs a configured output session of the program: starts it, lets it run until its
// own media clock has passed `seconds`, stops it, waits for the stop, prints its
// session view and forgets it. False, with the failure recorded, when a step is
// refused, the session fails or it never reaches the length.
bool RunProgramOutput(OrvexRuntimeHandle runtime, const char* what, const std::u16string& sessionId,
                      std::uint32_t seconds, std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                      OrvexRuntimeStatus (*start)(OrvexRuntimeHandle, const OrvexRuntimeOutputSessionArgs*))
{
    OrvexRuntimeOutputSessionArgs args{};
    args.struct_size = sizeof(args);
    args.session_id = sessionId.c_str();
    args.stop_timeout_ms = 10000;
    const auto forget = [&] { Report("remove output", orvex_runtime_output_remove_session(runtime, &args)); };
    if (Require(std::string("start ") + what, start(runtime, &args)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        forget();
        return false;
    }
    const std::uint64_t length = static_cast<std::uint64_t>(seconds) * 1000000000u;
    SessionReading reading = AwaitSession(runtime, sessionId, std::chrono::seconds(30),
                                          [](const SessionReading& now)
                                          { return now.state == SessionRunning || now.state == SessionFailed; });
    if (reading.found && reading.state == SessionRunning)
    {
        // The media clock, not the wall clock: the file holds the whole length even
        // when the session took a moment to deliver its first frame.
        reading = AwaitSession(runtime, sessionId, std::chrono::seconds(seconds + 30),
                               [&](const SessionReading& now)
                               { return now.state != SessionRunning || now.durationNanoseconds >= length; });
    }
    const bool ranFully = reading.found && reading.state == SessionRunning && reading.durationNanoseconds >= length;
    if (reading.found && reading.state != SessionFailed)
    {
        Require(std::string("stop ") + what, orvex_runtime_output_stop_session(runtime, &args));
        reading = AwaitSession(runtime, sessionId, std::chrono::seconds(30),
                               [](const SessionReading& now)
                               { return now.state == SessionStopped || now.state == SessionFailed; });
    }
    static const char* const states[] = {"?",       "configured", "starting",     "running", "stopping",
                                         "stopped", "failed",     "reconnecting", "paused"};
    std::string line = "  session " + Utf16ToUtf8(sessionId.data(), sessionId.size()) + " " +
                       (reading.state < 9 ? states[reading.state] : "?") + ", frames " +
                       std::to_string(reading.frames) + ", duration " + SecondsText(reading.durationNanoseconds) + " s";
    line += reading.path.empty() ? std::string() : ", file " + reading.path;
    line += reading.url.empty() ? std::string() : ", to " + reading.url;
    Print(line);
    // A live output drops what it cannot encode in time rather than fall behind; say
    // so when the file holds fewer frames than its length at the output's rate.
    const std::uint64_t expected = static_cast<std::uint64_t>(
        static_cast<long double>(reading.durationNanoseconds) * rateNumerator / rateDenominator / 1e9L + 0.5L);
    if (reading.frames + 2 < expected)
    {
        Print("  note: " + std::to_string(reading.frames) + " of the " + std::to_string(expected) +
              " frames its length holds at the output's rate (the encoder dropped " +
              std::to_string(reading.droppedFrames) + ", readbacks timed out " +
              std::to_string(reading.readbackTimeouts) + "): this machine did not keep up");
    }
    const bool stopped = reading.found && reading.state == SessionStopped;
    if (!stopped || !ranFully)
    {
        Refuse(std::string(what) + ": the output " +
               (reading.state == SessionFailed ? "failed"
                : stopped                      ? "stopped early"
                                               : "did not stop") +
               (reading.lastError.empty() ? std::string() : " (" + reading.lastError + ")"));
    }
    forget();
    return stopped && ranFully;
}

OrvexRuntimeOutputFeedBinding ProgramFeed(const ProgramFormat& format)
{
    OrvexRuntimeOutputFeedBinding feed{};
    feed.struct_size = sizeof(feed);
    feed.feed_kind = 1;
    feed.layout_id = format.layoutId.c_str();
    return feed;
}

// Records the program to PATH for SECONDS; an existing file is replaced only when
// `replace` is set (the demo's own files), otherwise the export refuses it.
bool RecordProgramTo(OrvexRuntimeHandle runtime, const std::u16string& pathText, std::uint32_t seconds, bool replace,
                     bool withAudio)
{
    ProgramFormat format;
    if (!ReadProgramFormat(runtime, "record", format))
    {
        return false;
    }
    const std::u16string container = ExtensionOf(pathText);
    if (container.empty())
    {
        Refuse("record: the file name ends in the container's extension (.mp4, .mkv, .mov, ...)");
        return false;
    }
    const std::u16string path = AbsolutePath(pathText);
    const std::u16string sessionId = u"host-recording";
    OrvexRuntimeOutputRecordingConfig config{};
    config.struct_size = sizeof(config);
    config.session_id = sessionId.c_str();
    config.output_path = path.c_str();
    config.recording_format = container.c_str();
    config.overwrite_existing = replace ? 1 : 0;
    config.feed = ProgramFeed(format);
    config.width = format.width;
    config.height = format.height;
    config.frame_rate_numerator = format.rateNumerator;
    config.frame_rate_denominator = format.rateDenominator;
    config.include_audio = withAudio ? 1 : 0;
    if (Require("configure recording", orvex_runtime_output_configure_recording(runtime, &config)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return false;
    }
    return RunProgramOutput(runtime, "recording", sessionId, seconds, format.rateNumerator, format.rateDenominator,
                            orvex_runtime_output_start_recording);
}

void RecordProgram(OrvexRuntimeHandle runtime, const std::u16string& path, const std::u16string& secondsText)
{
    std::uint32_t seconds = 0;
    if (ParseSeconds("record", secondsText, seconds))
    {
        RecordProgramTo(runtime, path, seconds, false, true);
    }
}

bool StartsWith(const std::u16string& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// Streams the program to an RTMP(S) or SRT URL for SECONDS.
void StreamProgram(OrvexRuntimeHandle runtime, const std::u16string& url, const std::u16string& secondsText)
{
    std::uint32_t seconds = 0;
    ProgramFormat format;
    if (!ParseSeconds("stream", secondsText, seconds) || !ReadProgramFormat(runtime, "stream", format))
    {
        return;
    }
    const bool srt = StartsWith(url, u"srt://");
    const bool rtmps = StartsWith(url, u"rtmps://");
    if (!srt && !rtmps && !StartsWith(url, u"rtmp://"))
    {
        Refuse("stream: the URL starts with rtmp://, rtmps:// or srt://");
        return;
    }
    const std::u16string sessionId = u"host-stream";
    OrvexRuntimeOutputNetworkConfig config{};
    config.struct_size = sizeof(config);
    config.session_id = sessionId.c_str();
    config.target_url = url.c_str();
    config.protocol = srt ? 3 : rtmps ? 2 : 1;
    config.srt_mode = srt ? 1 : 0; // a caller unless the URL's own mode says otherwise
    config.feed = ProgramFeed(format);
    config.width = format.width;
    config.height = format.height;
    config.frame_rate_numerator = format.rateNumerator;
    config.frame_rate_denominator = format.rateDenominator;
    config.include_audio = 1;
    const OrvexRuntimeStatus configured = srt ? orvex_runtime_output_configure_srt(runtime, &config)
                                              : orvex_runtime_output_configure_streaming(runtime, &config);
    if (Require("configure stream", configured) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        RunProgramOutput(runtime, "stream", sessionId, seconds, format.rateNumerator, format.rateDenominator,
                         orvex_runtime_output_start_session);
    }
}

// ---- The demo --------------------------------------------------------------------------

constexpr std::u16string_view DemoSceneName = u"Demo";
constexpr std::u16string_view DemoBackdropName = u"Demo Backdrop";
constexpr std::u16string_view DemoClockName = u"Demo Clock";
constexpr std::uint32_t DemoSeconds = 5;

// The first-run setup at 1920 by 1080 and 60 fps, unless the workspace is set up.
bool DemoSetup(OrvexRuntimeHandle runtime)
{
    const std::u16string collection = ActiveCollectionId(runtime);
    if (!collection.empty())
    {
        Print("demo: the workspace is set up (collection " + Utf16ToUtf8(collection.data(), collection.size()) + ")");
        return true;
    }
    // The record points into the name: it must outlive the call.
    const std::u16string name = u"Studio";
    const OrvexRuntimeCoreCollectionCreateArgs create =
        CollectionCreateRecord(name, ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP);
    if (Require("demo: setup", orvex_runtime_core_create_collection(runtime, &create)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return false;
    }
    std::u16string layoutId = ActiveLayoutId(runtime);
    std::u16string collectionId = ActiveCollectionId(runtime);
    std::u16string layoutName;
    WithWorkspace(runtime,
                  [&](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      for (std::uint64_t index = 0; index < workspace.layoutCount; ++index)
                      {
                          if (ViewText16(workspace.layouts[index].id) == layoutId)
                          {
                              layoutName = ViewText16(workspace.layouts[index].name);
                          }
                      }
                  });
    // The setup's layout runs at 30 fps; the demo's runs at 60.
    OrvexRuntimeCoreLayoutMutationArgs layout{};
    layout.size = sizeof(layout);
    layout.id = layoutId.c_str();
    layout.collectionId = collectionId.c_str();
    layout.name = layoutName.c_str();
    layout.layoutType = 1;
    layout.width = 1920;
    layout.height = 1080;
    layout.frameRateNum = 60;
    layout.frameRateDen = 1;
    layout.videoPresetId = u"video-layout-hd60";
    layout.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    layout.codecProfileId = u"codec-h264-aac-live";
    layout.videoColorProfileId = u"video-color-sdr-rec709-limited";
    layout.resizePolicyId = u"resize-policy-stretch";
    return Require("demo: layout at 1920x1080, 60 fps", orvex_runtime_core_update_layout(runtime, &layout)) ==
           ORVEX_RUNTIME_STATUS_SUCCESS;
}

// One setting of a demo source: text, a number or a flag.
struct DemoSetting
{
    const char16_t* key;
    std::uint32_t kind;
    const char16_t* text = nullptr;
    double number = 0;
};

DemoSetting TextSetting(const char16_t* key, const char16_t* text)
{
    return {key, ORVEX_RUNTIME_CORE_SETTING_TEXT, text};
}

DemoSetting NumberSetting(const char16_t* key, double number)
{
    return {key, ORVEX_RUNTIME_CORE_SETTING_DOUBLE, nullptr, number};
}

// Merges the settings into a source's stored settings.
bool SetSourceSettings(OrvexRuntimeHandle runtime, const std::string& what, const std::u16string& sourceId,
                       std::initializer_list<DemoSetting> given)
{
    std::vector<OrvexRuntimeCoreSourceSettingArg> settings;
    for (const DemoSetting& demo : given)
    {
        OrvexRuntimeCoreSourceSettingArg setting{};
        setting.size = sizeof(setting);
        setting.key = demo.key;
        setting.kind = demo.kind;
        setting.textValue = demo.text;
        setting.doubleValue = demo.number;
        settings.push_back(setting);
    }
    OrvexRuntimeCoreSourceSettingsArgs args{};
    args.size = sizeof(args);
    args.sourceId = sourceId.c_str();
    args.settings = settings.data();
    args.settingCount = settings.size();
    args.options = ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE;
    return Require(what, orvex_runtime_core_set_source_settings(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS;
}

// Adds a source of TYPE named NAME to the scene and returns its id; empty when refused.
std::u16string DemoSource(OrvexRuntimeHandle runtime, const std::u16string& sceneId, const std::u16string& layoutId,
                          const char16_t* type, std::u16string_view name)
{
    const std::u16string sourceName(name);
    OrvexRuntimeCoreSourceInSceneCreateArgs args{};
    args.size = sizeof(args);
    args.sceneId = sceneId.c_str();
    args.layoutId = layoutId.c_str();
    args.sourceType = type;
    args.name = sourceName.c_str();
    args.enabled = 1;
    if (Require("demo: add source \"" + Utf16ToUtf8(sourceName.data(), sourceName.size()) + "\"",
                orvex_runtime_core_create_source_in_scene(runtime, &args)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return {};
    }
    EditTargets targets;
    FindEditTargets(runtime, sceneId, sourceName, targets);
    return targets.sourceId;
}

// The scene "Demo": found, or made with a gradient backdrop and a clock counting up.
std::u16string DemoScene(OrvexRuntimeHandle runtime)
{
    EditTargets targets;
    const std::u16string sceneName(DemoSceneName);
    if (!FindEditTargets(runtime, sceneName, std::u16string(), targets))
    {
        Refuse("demo: the workspace could not be read");
        return {};
    }
    if (!targets.sceneId.empty())
    {
        Print("demo: scene \"Demo\" is there (" + Utf16ToUtf8(targets.sceneId.data(), targets.sceneId.size()) + ")");
        return targets.sceneId;
    }
    const std::u16string collectionId = ActiveCollectionId(runtime);
    OrvexRuntimeCoreChildNameArgs create{};
    create.size = sizeof(create);
    create.parentId = collectionId.c_str();
    create.name = sceneName.c_str();
    if (Require("demo: create scene \"Demo\"", orvex_runtime_core_create_scene(runtime, &create)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return {};
    }
    FindEditTargets(runtime, sceneName, std::u16string(), targets);
    const std::u16string backdrop =
        DemoSource(runtime, targets.sceneId, targets.layoutId, u"Gradient", DemoBackdropName);
    if (backdrop.empty() ||
        !SetSourceSettings(runtime, "demo: backdrop colours", backdrop,
                           {TextSetting(u"startColor", u"#1F6FEB"), TextSetting(u"endColor", u"#0B1F3A"),
                            NumberSetting(u"angleDegrees", 135)}))
    {
        return {};
    }
    const std::u16string clock = DemoSource(runtime, targets.sceneId, targets.layoutId, u"TextGdi", DemoClockName);
    if (clock.empty() ||
        !SetSourceSettings(runtime, "demo: clock text", clock,
                           {TextSetting(u"textType", u"Stopwatch"), TextSetting(u"textTimerFormat", u"hh:mm:ss"),
                            NumberSetting(u"fontSize", 160), NumberSetting(u"width", 960),
                            NumberSetting(u"height", 240)}))
    {
        return {};
    }
    EditTargets item;
    FindEditTargets(runtime, targets.sceneId, clock, item);
    OrvexRuntimeCoreSceneItemTransformArgs place{};
    place.size = sizeof(place);
    place.sceneId = item.sceneId.c_str();
    place.layoutId = item.layoutId.c_str();
    place.sceneItemId = item.itemId.c_str();
    place.transformSize = 48;
    if (Require("demo: read the clock's place", orvex_runtime_core_get_scene_item_transform(runtime, &place)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return {};
    }
    // The box at its own size (960 by 240), a little left of the middle.
    place.x = 560;
    place.y = 420;
    place.sizeX = 960;
    place.sizeY = 240;
    if (Require("demo: place the clock", orvex_runtime_core_set_scene_item_transform(runtime, &place)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return {};
    }
    return targets.sceneId;
}

// The default run of scripts/run: a composed scene, its picture and a recording, each
// step printed with its status; FOLDER gets orvex-demo.png and orvex-demo.mp4. The
// scene makes no sound, so the recording is video only: its length is the picture's.
void RunDemo(OrvexRuntimeHandle runtime, const std::u16string& folderText)
{
    const QuietLookups quiet;
    if (!DemoSetup(runtime))
    {
        return;
    }
    const std::u16string sceneId = DemoScene(runtime);
    if (sceneId.empty())
    {
        return;
    }
    OrvexRuntimeCoreSceneSelectArgs program{};
    program.size = sizeof(program);
    program.sceneId = sceneId.c_str();
    if (Require("demo: program scene \"Demo\"", orvex_runtime_core_set_program_scene(runtime, &program)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    std::u16string folder = AbsolutePath(folderText);
    while (folder.size() > 1 && folder.back() == u'/')
    {
        folder.pop_back();
    }
    if (!SaveProgramScreenshot(runtime, folder + u"/orvex-demo.png") ||
        !RecordProgramTo(runtime, folder + u"/orvex-demo.mp4", DemoSeconds, true, false))
    {
        return;
    }
    Print("demo: done; " + Utf16ToUtf8(folder.data(), folder.size()) + " holds orvex-demo.png and orvex-demo.mp4");
}

// Prints the eight virtual camera slots with their state and what they publish.
void PrintVirtualCameras(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeVirtualCameraSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Report("virtual cameras", orvex_runtime_virtual_camera_get_snapshot(runtime, &snapshot)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        for (std::uint64_t i = 0; i < snapshot.count; ++i)
        {
            const OrvexRuntimeVirtualCameraSlotView& slot = snapshot.slots[i];
            Print("  " + std::to_string(slot.slot) + " " + ViewText(slot.name) + ": " + ViewText(slot.stateText) +
                  " (type " + std::to_string(slot.outputType) + ", " + std::to_string(slot.width) + "x" +
                  std::to_string(slot.height) + ", " + std::to_string(slot.framesPublished) + " frames)");
        }
    }
    orvex_runtime_virtual_camera_snapshot_dispose(&snapshot);
}

// Starts or stops virtual camera SLOT (1 to 8) on the active layout, then prints the
// slots; a stop waits up to five seconds for the slot to end.
void ControlVirtualCamera(OrvexRuntimeHandle runtime, const std::u16string& slotText, bool start)
{
    std::uint32_t slot = 0;
    if (!ParseJobNumber(slotText, slot))
    {
        PrintError("a virtual camera slot is a number from 1 to 8");
        return;
    }
    const std::u16string layoutId = ActiveLayoutId(runtime);
    if (layoutId.empty())
    {
        return;
    }
    OrvexRuntimeVirtualCameraControlArgs args{};
    args.size = sizeof(args);
    args.layoutId = layoutId.c_str();
    args.slot = slot;
    if (Report(start ? "start virtual camera" : "stop virtual camera",
               start ? orvex_runtime_virtual_camera_start(runtime, &args)
                     : orvex_runtime_virtual_camera_stop(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintVirtualCameras(runtime);
    }
}

std::string Text16(const OrvexRuntimeChar16* text)
{
    if (text == nullptr)
    {
        return {};
    }
    std::uint64_t length = 0;
    while (text[length] != 0)
    {
        ++length;
    }
    return Utf16ToUtf8(text, length);
}

// Listens to an endpoint (FLOW 1 what an output plays, 2 an input) for a second, then
// prints the preview's status, level and counts and stops it.
void PreviewAudioEndpoint(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    std::uint32_t flow = 0;
    if (!ParseJobNumber(arguments[0], flow) || (flow != 1 && flow != 2))
    {
        PrintError("an endpoint preview flow is 1 (output) or 2 (input)");
        return;
    }
    const std::u16string endpoint = arguments.size() > 1 ? arguments[1] : std::u16string();
    OrvexRuntimeAudioEndpointPreviewArgs args{};
    args.size = sizeof(args);
    args.previewId = u"host-preview";
    args.flow = flow;
    args.endpointId = endpoint.c_str();
    if (Report("audio endpoint preview", orvex_runtime_audio_endpoint_preview_start(runtime, &args)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    OrvexRuntimeAudioEndpointPreviewSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    if (Report("audio endpoint preview snapshot",
               orvex_runtime_audio_endpoint_preview_get_snapshot(runtime, u"host-preview", &snapshot)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        const double level = snapshot.meter.channelCount > 0 ? snapshot.meter.channels[0].levelDb : -120.0;
        Print("  " + ViewText(snapshot.statusText) + " level " + std::to_string(level) + " dB, " +
              std::to_string(snapshot.framesReceived) + " frames in " + std::to_string(snapshot.blocksReceived) +
              " blocks");
    }
    orvex_runtime_audio_endpoint_preview_snapshot_dispose(&snapshot);
    Report("stop audio endpoint preview", orvex_runtime_audio_endpoint_preview_stop(runtime, u"host-preview"));
}

// Records an input device (the default one without ENDPOINT) into PATH for SECONDS.
void RecordAudioEndpoint(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    std::uint32_t seconds = 0;
    if (!ParseJobNumber(arguments[1], seconds) || seconds == 0 || seconds > 3600)
    {
        PrintError("a recording lasts 1 to 3600 seconds");
        return;
    }
    const std::u16string endpoint = arguments.size() > 2 ? arguments[2] : std::u16string();
    OrvexRuntimeAudioEndpointRecordingArgs args{};
    args.size = sizeof(args);
    args.recordingId = u"host-recording";
    args.endpointId = endpoint.c_str();
    args.outputPath = arguments[0].c_str();
    if (Report("audio endpoint recording", orvex_runtime_audio_endpoint_recording_start(runtime, &args)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        Report("stop audio endpoint recording",
               orvex_runtime_audio_endpoint_recording_stop(runtime, u"host-recording"));
    }
}

// The live caption demand the speech tools read.
void PrintLiveCaptionDemand(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeSpeechLiveCaptionDemandDescriptor demand{};
    demand.size = sizeof(demand);
    if (Report("live caption demand", orvex_runtime_speech_get_live_caption_demand(runtime, &demand)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  generation " + std::to_string(demand.generation) + ", enabled " + std::to_string(demand.enabled) +
              ", source \"" + Text16(demand.sourceId) + "\", language " + Text16(demand.language) + ", bus " +
              Text16(demand.audioBusName) + " (" + std::to_string(demand.audioBusId) + "), " +
              std::to_string(demand.windowMilliseconds) + " ms");
    }
    orvex_runtime_speech_live_caption_demand_descriptor_dispose(&demand);
}

// ---- Triggers and committed state -----------------------------------------------------

// Commands the runtime's triggers hand to the host: counted so that trigger-run can wait
// for the one it started.
struct HostCommandLog
{
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t received = 0;
};

HostCommandLog& CommandLog()
{
    static HostCommandLog log;
    return log;
}

std::string PayloadPointerText(const OrvexRuntimeExternalCommandPayload& payload, std::size_t offset)
{
    const OrvexRuntimeChar16* text = nullptr;
    std::memcpy(&text, reinterpret_cast<const std::uint8_t*>(&payload) + offset, sizeof(text));
    if (text == nullptr)
    {
        return "(none)";
    }
    std::uint64_t length = 0;
    while (text[length] != 0)
    {
        ++length;
    }
    return Utf16ToUtf8(text, length);
}

// The host's external command executor: prints the command and its payload and answers
// success.
void ExecuteHostCommand(void*, const OrvexRuntimeExternalCommandExecuteArgs* request,
                        OrvexRuntimeExternalCommandExecuteResult* result)
{
    std::uint64_t length = 0;
    while (request->commandId[length] != 0)
    {
        ++length;
    }
    std::string line = "executor: command " + Utf16ToUtf8(request->commandId, length) + ", payload kind " +
                       std::to_string(request->payload.kind);
    switch (request->payload.kind)
    {
    case ORVEX_RUNTIME_TRIGGER_PAYLOAD_COMMAND:
        line += ", parameters " + PayloadPointerText(request->payload, 16);
        break;
    case ORVEX_RUNTIME_TRIGGER_PAYLOAD_SCENE:
    case ORVEX_RUNTIME_TRIGGER_PAYLOAD_SOURCE_STATE:
        line += ", scene " + PayloadPointerText(request->payload, 24);
        break;
    default:
        break;
    }
    if (request->payload.validateOnly != 0)
    {
        line += " (validate only)";
    }
    Print(line);
    result->code = ORVEX_RUNTIME_STATUS_SUCCESS;
    result->message[0] = 0;
    {
        std::lock_guard lock(CommandLog().mutex);
        ++CommandLog().received;
    }
    CommandLog().changed.notify_all();
}

std::string NullTerminated(const OrvexRuntimeChar16* text)
{
    std::uint64_t length = 0;
    while (text != nullptr && text[length] != 0)
    {
        ++length;
    }
    return text == nullptr ? std::string() : Utf16ToUtf8(text, length);
}

std::int32_t PrintStateBatch(void*, const OrvexRuntimeStateChange* changes, std::uint64_t count,
                             const OrvexRuntimeChar16* context)
{
    Print("state: " + std::to_string(count) + " facts, context " + NullTerminated(context));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const OrvexRuntimeStateChange& change = changes[index];
        Print("  kind " + std::to_string(change.kind) + " " + NullTerminated(change.key) + " " +
              NullTerminated(change.scope) + " = " + NullTerminated(change.value) +
              (change.initial != 0 ? " (initial)" : ""));
    }
    return 1;
}

void ObserveState(OrvexRuntimeHandle runtime)
{
    static int observer = 0;
    OrvexRuntimeStateObserverRegistration registration{};
    registration.size = sizeof(registration);
    registration.callback = PrintStateBatch;
    registration.user = &observer;
    Report("observe", orvex_runtime_register_state_observer(runtime, &registration));
}

struct NamedKind
{
    const char* name;
    std::uint32_t kind;
};

constexpr NamedKind kHostTriggerEvents[] = {
    {"activated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_ACTIVATED},
    {"deactivated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_DEACTIVATED},
    {"preview-activated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_PREVIEW_ACTIVATED},
    {"preview-deactivated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_PREVIEW_DEACTIVATED},
    {"overlay-activated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_OVERLAY_ACTIVATED},
    {"overlay-deactivated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_OVERLAY_DEACTIVATED},
    {"underlay-activated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_UNDERLAY_ACTIVATED},
    {"underlay-deactivated", ORVEX_RUNTIME_TRIGGER_EVENT_SCENE_UNDERLAY_DEACTIVATED},
};

constexpr NamedKind kHostTriggerActions[] = {
    {"SwitchScene", ORVEX_RUNTIME_TRIGGER_ACTION_SWITCH_SCENE},
    {"SetPreviewScene", ORVEX_RUNTIME_TRIGGER_ACTION_SET_PREVIEW_SCENE},
    {"StopAutoSwitcher", ORVEX_RUNTIME_TRIGGER_ACTION_STOP_AUTO_SWITCHER},
    {"CutTransition", ORVEX_RUNTIME_TRIGGER_ACTION_CUT_TRANSITION},
    {"FadeTransition", ORVEX_RUNTIME_TRIGGER_ACTION_FADE_TRANSITION},
    {"RunCommand", ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND},
};

template <std::size_t N> const NamedKind* FindNamedKind(const NamedKind (&table)[N], const std::u16string& name)
{
    for (const NamedKind& row : table)
    {
        std::u16string wide;
        Utf8ToUtf16(row.name, wide);
        if (wide == name)
        {
            return &row;
        }
    }
    return nullptr;
}

// add-trigger:SCENE:EVENT:ACTION[:COMMAND]: a rule "Trigger<n>" on SCENE with one action;
// a scene action targets SCENE, a run-command action runs COMMAND.
void AddTrigger(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const NamedKind* event = FindNamedKind(kHostTriggerEvents, arguments[1]);
    const NamedKind* action = FindNamedKind(kHostTriggerActions, arguments[2]);
    if (event == nullptr || action == nullptr)
    {
        Print("add trigger: the event is one of activated, deactivated, preview-activated, preview-deactivated, "
              "overlay-activated, overlay-deactivated, underlay-activated, underlay-deactivated; the action one of "
              "SwitchScene, SetPreviewScene, StopAutoSwitcher, CutTransition, FadeTransition, RunCommand");
        return;
    }
    if (action->kind == ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND && arguments.size() < 4)
    {
        Print("add trigger: RunCommand needs :COMMAND");
        return;
    }
    const std::u16string collectionId = ActiveCollectionId(runtime);
    const std::u16string sceneId = SceneIdFor(runtime, "add trigger", arguments[0]);
    if (collectionId.empty() || sceneId.empty())
    {
        return;
    }
    std::uint64_t existing = 0;
    WithWorkspace(runtime, [&](const OrvexRuntimeCoreDomainSnapshot& workspace) { existing = workspace.triggerCount; });
    std::u16string name;
    Utf8ToUtf16("Trigger" + std::to_string(existing + 1), name);

    OrvexRuntimeCoreTriggerRuleEditArgs rule{};
    rule.size = sizeof(rule);
    rule.operation = ORVEX_RUNTIME_TRIGGER_RULE_CREATE;
    rule.collectionId = collectionId.c_str();
    rule.scopeId = sceneId.c_str();
    rule.scopeKind = ORVEX_RUNTIME_TRIGGER_SCOPE_SCENE;
    rule.name = name.c_str();
    rule.eventKind = event->kind;
    rule.flags = ORVEX_RUNTIME_TRIGGER_RULE_NAME | ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND;
    OrvexRuntimeOwnedString ruleId{};
    if (Report("add trigger", orvex_runtime_core_edit_trigger_rule(runtime, &rule, &ruleId)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        orvex_runtime_owned_string_dispose(&ruleId);
        return;
    }
    const std::u16string newRuleId(ruleId.data, ruleId.length);
    orvex_runtime_owned_string_dispose(&ruleId);

    OrvexRuntimeCoreTriggerActionEditArgs edit{};
    edit.size = sizeof(edit);
    edit.operation = ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_CREATE;
    edit.collectionId = collectionId.c_str();
    edit.ruleId = newRuleId.c_str();
    edit.actionKind = action->kind;
    edit.flags = ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND;
    const std::u16string command = arguments.size() > 3 ? arguments[3] : std::u16string();
    if (action->kind == ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND)
    {
        edit.flags |= ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND;
        edit.commandId = command.c_str();
    }
    else if (action->kind <= ORVEX_RUNTIME_TRIGGER_ACTION_SET_PREVIEW_SCENE)
    {
        edit.targetId = sceneId.c_str();
    }
    OrvexRuntimeOwnedString actionId{};
    if (Report("add trigger action", orvex_runtime_core_edit_trigger_action(runtime, &edit, &actionId)) ==
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        Print("  trigger " + Utf16ToUtf8(reinterpret_cast<const OrvexRuntimeChar16*>(name.c_str()), name.size()) + " " +
              Utf16ToUtf8(reinterpret_cast<const OrvexRuntimeChar16*>(newRuleId.c_str()), newRuleId.size()));
    }
    orvex_runtime_owned_string_dispose(&actionId);
}

std::string ViewUtf8(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::string() : Utf16ToUtf8(view.data, view.length);
}

void PrintTriggers(OrvexRuntimeHandle runtime)
{
    WithWorkspace(runtime,
                  [](const OrvexRuntimeCoreDomainSnapshot& workspace)
                  {
                      Print("triggers " + std::to_string(workspace.triggerCount));
                      for (std::uint64_t index = 0; index < workspace.triggerCount; ++index)
                      {
                          const OrvexRuntimeCoreTriggerView& rule = workspace.triggers[index];
                          Print("  " + ViewUtf8(rule.name) + " " + ViewUtf8(rule.id) + ": scope " +
                                std::to_string(rule.scopeKind) + " " + ViewUtf8(rule.scopeId) + ", event " +
                                std::to_string(rule.eventKind) + (rule.enabled != 0 ? "" : " (disabled)") +
                                ", cooldown " + std::to_string(rule.cooldownMilliseconds) + " ms, actions " +
                                std::to_string(rule.actionCount));
                          for (std::uint64_t action = 0; action < rule.actionCount; ++action)
                          {
                              const OrvexRuntimeCoreTriggerActionView& view = rule.actions[action];
                              Print("    action " + std::to_string(view.actionKind) + " " + ViewUtf8(view.commandId) +
                                    " " + ViewUtf8(view.commandParametersJson));
                          }
                      }
                  });
}

// Starts the rule NAME (id or name) and waits up to five seconds for the command it runs.
void RunTrigger(OrvexRuntimeHandle runtime, const std::u16string& name)
{
    std::uint64_t before = 0;
    {
        std::lock_guard lock(CommandLog().mutex);
        before = CommandLog().received;
    }
    OrvexRuntimeTriggerExecuteArgs args{};
    args.size = sizeof(args);
    args.ruleName = name.c_str();
    if (Report("trigger run", orvex_runtime_trigger_execute(runtime, &args)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    std::unique_lock lock(CommandLog().mutex);
    if (!CommandLog().changed.wait_for(lock, std::chrono::seconds(5), [&] { return CommandLog().received > before; }))
    {
        Print("trigger run: no command reached the executor within 5 s");
    }
}

#include "host/VirtualSetCommands.h"
#include "host/OBrowserCommands.h"

constexpr HostCommandHandler HostCommandHandlers[] = {
    {"observe",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { ObserveState(runtime); }},
    {"add-trigger", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { AddTrigger(runtime, arguments); }},
    {"triggers",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintTriggers(runtime); }},
    {"trigger-run",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { RunTrigger(runtime, arguments[0]); }},
    {"add-output",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { AddOutput(runtime, arguments[0], arguments[1]); }},
    {"output-profiles", [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintOutputs(runtime); }},
    {"outputs",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         PrintOutputDependencies(runtime);
         PrintOutputSessions(runtime);
     }},
    {"record",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { RecordProgram(runtime, arguments[0], arguments[1]); }},
    {"stream",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { StreamProgram(runtime, arguments[0], arguments[1]); }},
    {"demo", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { RunDemo(runtime, arguments[0]); }},
    {"start-output",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { OutputSessionCommand(runtime, arguments[0], true); }},
    {"stop-output",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { OutputSessionCommand(runtime, arguments[0], false); }},
    {"srt-address",
     [](OrvexRuntimeHandle, const HostArguments& arguments) { ParseSrtAddress(arguments[0]); }},
    {"guides",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintGuides(runtime); }},
    {"create-layout",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { CreateLayout(runtime, arguments); }},
    {"use-layout",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { UseLayout(runtime, arguments[0]); }},
    {"settings",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { PrintSettings(runtime, arguments.empty() ? std::u16string() : arguments[0]); }},
    {"set-setting",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { SetSetting(runtime, arguments, false); }},
    {"save-setting",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { SetSetting(runtime, arguments, true); }},
    {"describe-settings",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { DescribeSettings(runtime, arguments.empty() ? std::u16string() : arguments[0]); }},
    {"shortcut",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { MatchShortcut(runtime, arguments[0]); }},
    {"quiescence",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintQuiescence(runtime); }},
    {"cancel-startup",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     { Report("cancel start-up", orvex_runtime_cancel_startup(runtime)); }},
    {"operation",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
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
    {"setup",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     {
         const std::u16string name = arguments.empty() ? std::u16string(u"Studio") : arguments[0];
         const OrvexRuntimeCoreCollectionCreateArgs args =
             CollectionCreateRecord(name, ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP);
         if (Report("setup", orvex_runtime_core_create_collection(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             PrintActiveIds(runtime);
         }
     }},
    {"virtual-sets", VirtualSetsCommand},
    {"obrowser", OBrowserCommand},
    {"place-layered", PlaceLayeredCommand},
    {"active-ids",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintActiveIds(runtime); }},
    {"create-collection",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     {
         const OrvexRuntimeCoreCollectionCreateArgs args = CollectionCreateRecord(arguments[0], 0);
         if (Report("create collection", orvex_runtime_core_create_collection(runtime, &args)) ==
             ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             PrintActiveIds(runtime);
         }
     }},
    {"workspace",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintWorkspace(runtime); }},
    {"use-collection",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { UseCollection(runtime, arguments[0]); }},
    {"export-workspace",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { ReportPathCommand("export workspace", orvex_runtime_core_export_domain, runtime, arguments[0]); }},
    {"import-workspace",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { ReportPathCommand("import workspace", orvex_runtime_core_import_domain, runtime, arguments[0]); }},
    {"undo",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { Report("undo", orvex_runtime_core_undo_domain(runtime)); }},
    {"redo",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { Report("redo", orvex_runtime_core_redo_domain(runtime)); }},
    {"add-transition", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { AddTransition(runtime, arguments); }},
    {"default-transition",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { DefaultTransition(runtime, arguments[0]); }},
    {"board-rule", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { BoardRule(runtime, arguments); }},
    {"scene-transition",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { SceneTransition(runtime, arguments); }},
    {"add-switcher", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { AddSwitcher(runtime, arguments); }},
    {"studio-on",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         if (Report("studio on", orvex_runtime_studio_mode_enable(runtime)) == ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             PrintStudio(runtime);
         }
     }},
    {"studio-off",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         if (Report("studio off", orvex_runtime_studio_mode_disable(runtime)) == ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             PrintStudio(runtime);
         }
     }},
    {"program",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { SelectScene(runtime, "program", arguments[0], true); }},
    {"preview",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { SelectScene(runtime, "preview", arguments[0], false); }},
    {"cut",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         OrvexRuntimeTransitionCommandArgs args{};
         args.size = sizeof(args);
         RunTransitionCommand(runtime, "cut", 0, [&] { return orvex_runtime_transition_cut(runtime, &args); });
     }},
    {"fade",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { Fade(runtime, arguments); }},
    {"to-scene",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { ToScene(runtime, arguments, false); }},
    {"tbar",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { TBar(runtime, arguments[0]); }},
    {"tbar-release",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         OrvexRuntimeTransitionCommandArgs args{};
         args.size = sizeof(args);
         RunTransitionCommand(runtime, "t-bar release", 1000,
                              [&] { return orvex_runtime_transition_tbar_release(runtime, &args); });
     }},
    {"tbar-cancel",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         OrvexRuntimeTransitionCommandArgs args{};
         args.size = sizeof(args);
         if (Report("t-bar cancel", orvex_runtime_transition_tbar_cancel(runtime, &args)) ==
             ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             PrintStudio(runtime);
         }
     }},
    {"activate",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { ToScene(runtime, arguments, true); }},
    {"preview-transition",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { PreviewTransition(runtime, arguments[0]); }},
    {"switcher-start",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     {
         OrvexRuntimeAutoSwitcherStartArgs args{};
         args.size = sizeof(args);
         args.autoSwitcherId = arguments.empty() ? nullptr : arguments[0].c_str();
         if (Report("switcher start", orvex_runtime_auto_switcher_start(runtime, &args)) ==
             ORVEX_RUNTIME_STATUS_SUCCESS)
         {
             SwitcherStatus(runtime);
         }
     }},
    {"switcher-stop",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     { Report("switcher stop", orvex_runtime_auto_switcher_stop(runtime)); }},
    {"switcher-status",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { SwitcherStatus(runtime); }},
    {"create-scene",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { CreateScene(runtime, "create scene", arguments[0]); }},
    {"rename-scene",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { RenameScene(runtime, "rename scene", arguments[0], arguments[1]); }},
    {"delete-scene",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { DeleteScene(runtime, arguments[0]); }},
    {"add-source",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { AddSource(runtime, arguments[0], arguments[1], arguments[2]); }},
    {"show-item",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { ShowItem(runtime, "show item", arguments[0], arguments[1], true); }},
    {"hide-item",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { ShowItem(runtime, "hide item", arguments[0], arguments[1], false); }},
    {"move-item",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { MoveItem(runtime, arguments); }},
    {"add-filter",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { AddFilter(runtime, arguments[0], arguments[1]); }},
    {"set-source-setting",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { SetSourceSetting(runtime, arguments[0], arguments[1], arguments[2]); }},
    {"note",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { WriteNote(runtime, arguments[0], arguments[1]); }},
    {"missing-files",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintMissingFiles(runtime); }},
    {"edit-round-trip",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { EditRoundTrip(runtime); }},
    {"job-workspace",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         RunWorkspaceJob(runtime, WorkspaceJobRecord(39, 1),
                         [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                         {
                             if (snapshot.domain == nullptr)
                             {
                                 return;
                             }
                             const OrvexRuntimeCoreDomainSnapshot& domain = *snapshot.domain;
                             Print("  collections " + std::to_string(domain.collectionCount) + ", layouts " +
                                   std::to_string(domain.layoutCount) + ", scenes " +
                                   std::to_string(domain.sceneCount) + ", sources " +
                                   std::to_string(domain.sourceCount) + ", scene items " +
                                   std::to_string(domain.sceneItemCount));
                         });
     }},
    {"job-missing-files",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         RunWorkspaceJob(runtime, WorkspaceJobRecord(5, 0),
                         [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                         { Print("  missing files " + std::to_string(snapshot.missingFiles.viewCount)); });
     }},
    {"job-filter-catalog",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         RunWorkspaceJob(runtime, WorkspaceJobRecord(43, 0),
                         [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                         {
                             if (snapshot.filterCatalog != nullptr)
                             {
                                 Print("  filters " + std::to_string(snapshot.filterCatalog->recordCount));
                             }
                         });
     }},
    {"job-cameras",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         RunWorkspaceJob(runtime, WorkspaceJobRecord(24, 0),
                         [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                         {
                             const auto* devices =
                                 static_cast<const OrvexRuntimeCameraDeviceView*>(snapshot.cameraDevices.views);
                             Print("  cameras " + std::to_string(snapshot.cameraDevices.viewCount));
                             for (std::uint64_t index = 0; index < snapshot.cameraDevices.viewCount; ++index)
                             {
                                 Print("  " + Utf16ToUtf8(devices[index].name.data, devices[index].name.length));
                             }
                         });
     }},
    {"job-replay-status",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         RunWorkspaceJob(runtime, WorkspaceJobRecord(76, 100),
                         [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                         {
                             for (const void* state : {snapshot.replayRecorder, snapshot.replayRecorder2})
                             {
                                 if (state == nullptr)
                                 {
                                     continue;
                                 }
                                 const auto& recorder = *static_cast<const OrvexRuntimeReplayBufferSnapshot*>(state);
                                 Print("  recorder " + std::to_string(recorder.recorder_kind) + ": state " +
                                       std::to_string(recorder.state));
                             }
                             if (snapshot.resultId.length != 0)
                             {
                                 Print("  export folder " +
                                       Utf16ToUtf8(snapshot.resultId.data, snapshot.resultId.length));
                             }
                         });
     }},
    {"job-guests",
     [](OrvexRuntimeHandle runtime, const HostArguments&)
     {
         RunWorkspaceJob(runtime, WorkspaceJobRecord(64, 0),
                         [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                         {
                             if (snapshot.guests == nullptr)
                             {
                                 return;
                             }
                             const auto& guests = *static_cast<const OrvexRuntimeGuestSnapshot*>(snapshot.guests);
                             Print("  rooms " + std::to_string(guests.roomCount) + ", guests " +
                                   std::to_string(guests.participantCount) + ", host inputs " +
                                   std::to_string(guests.hostInputCount));
                             for (std::uint64_t index = 0; index < guests.roomCount; ++index)
                             {
                                 const OrvexRuntimeGuestRoomView& room = guests.rooms[index];
                                 Print("  " + Utf16ToUtf8(room.name.data, room.name.length) +
                                       (room.active != 0 ? " (on)" : " (off)"));
                             }
                         });
     }},
    {"job",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     {
         std::uint32_t kind = 0;
         std::uint32_t subKind = 0;
         if (!ParseJobNumber(arguments[0], kind) || (arguments.size() > 1 && !ParseJobNumber(arguments[1], subKind)))
         {
             PrintError("job: KIND and SUBKIND are decimal numbers");
             return;
         }
         RunWorkspaceJob(runtime, WorkspaceJobRecord(kind, subKind), nullptr);
     }},
    {"commands",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintCommandCatalog(runtime); }},
    {"screenshot",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { SaveProgramScreenshot(runtime, arguments[0]); }},
    {"topology",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintTopology(runtime); }},
    {"projector-policy",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintProjectorPolicy(runtime); }},
    {"follow-me",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     {
         if (arguments.size() == 2)
         {
             CommandFollowMe(runtime, arguments);
         }
         else if (arguments.empty())
         {
             const std::u16string layout = ActiveLayoutId(runtime);
             if (!layout.empty())
             {
                 PrintFollowMe(runtime, layout);
             }
         }
         else
         {
             PrintError("follow-me: give ACTION and MASK, or nothing");
         }
     }},
    {"help", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { SearchHelp(runtime, arguments[0]); }},
    {"transcribe",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { TranscribeFile(runtime, arguments[0]); }},
    {"help-read",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { ReadHelp(runtime, arguments[0]); }},
    {"command",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { RunCatalogCommand(runtime, arguments[0]); }},
    {"browse", [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { BrowseFolder(runtime, arguments, 0); }},
    {"favorite-folder",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { BrowseFolder(runtime, arguments, 1); }},
    {"virtual-cameras",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintVirtualCameras(runtime); }},
    {"virtual-camera-start",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { ControlVirtualCamera(runtime, arguments[0], true); }},
    {"virtual-camera-stop",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments)
     { ControlVirtualCamera(runtime, arguments[0], false); }},
    {"audio-endpoint-preview",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { PreviewAudioEndpoint(runtime, arguments); }},
    {"audio-record",
     [](OrvexRuntimeHandle runtime, const HostArguments& arguments) { RecordAudioEndpoint(runtime, arguments); }},
    {"caption-demand",
     [](OrvexRuntimeHandle runtime, const HostArguments&) { PrintLiveCaptionDemand(runtime); }},
};

// Every row of the table has one handler and every handler one row; the counts are
// numbers, the fewest at most the most, and the rest argument is named.
constexpr bool HostCommandTableIsWhole()
{
    for (const HostCommandRow& row : HostCommandRows)
    {
        int handlers = 0;
        for (const HostCommandHandler& handler : HostCommandHandlers)
        {
            handlers += handler.name == row.name ? 1 : 0;
        }
        const int fewest = TableCount(row.minimumArguments);
        const int most = TableCount(row.maximumArguments);
        if (handlers != 1 || fewest < 0 || most < fewest || (row.rest != "last" && row.rest != "first"))
        {
            return false;
        }
    }
    for (const HostCommandHandler& handler : HostCommandHandlers)
    {
        int rows = 0;
        for (const HostCommandRow& row : HostCommandRows)
        {
            rows += handler.name == row.name ? 1 : 0;
        }
        if (rows != 1)
        {
            return false;
        }
    }
    return true;
}

static_assert(HostCommandTableIsWhole(), "host/commands.tsv and the host's command handlers differ");

bool FindHostCommand(std::string_view name, HostCommand& command)
{
    for (const HostCommandRow& row : HostCommandRows)
    {
        if (name == row.name)
        {
            command.row = &row;
            command.minimumArguments = static_cast<std::size_t>(TableCount(row.minimumArguments));
            command.maximumArguments = static_cast<std::size_t>(TableCount(row.maximumArguments));
            for (const HostCommandHandler& handler : HostCommandHandlers)
            {
                if (handler.name == name)
                {
                    command.run = handler.run;
                }
            }
            return true;
        }
    }
    return false;
}

// A command given on the command line: its table row and its converted arguments.
struct GivenCommand
{
    HostCommand command;
    HostArguments arguments;
};

// Splits NAME[:ARG[:ARG...]] after its name into at most the command's number of
// arguments, the last (or, for a "first" row, the first) taking the rest; the empty
// text when the command line is right, else what is wrong with it.
std::string ParseHostCommand(std::string_view text, GivenCommand& given)
{
    const std::size_t colon = text.find(':');
    const std::string name(text.substr(0, colon));
    if (!FindHostCommand(name, given.command))
    {
        return "unknown host command: " + name + " (scripts/run --help lists them)";
    }
    const std::size_t most = given.command.maximumArguments;
    std::vector<std::string_view> pieces;
    if (colon != std::string_view::npos)
    {
        std::string_view rest = text.substr(colon + 1);
        if (given.command.row->rest == "first")
        {
            std::vector<std::string_view> tail;
            while (tail.size() + 1 < most && rest.rfind(':') != std::string_view::npos)
            {
                tail.insert(tail.begin(), rest.substr(rest.rfind(':') + 1));
                rest = rest.substr(0, rest.rfind(':'));
            }
            pieces.push_back(rest);
            pieces.insert(pieces.end(), tail.begin(), tail.end());
        }
        else
        {
            while (pieces.size() + 1 < most && rest.find(':') != std::string_view::npos)
            {
                pieces.push_back(rest.substr(0, rest.find(':')));
                rest = rest.substr(rest.find(':') + 1);
            }
            pieces.push_back(rest);
        }
    }
    if (pieces.size() < given.command.minimumArguments || pieces.size() > most)
    {
        return "host command " + name + " takes " + name + std::string(given.command.row->arguments);
    }
    for (std::string_view piece : pieces)
    {
        std::u16string converted;
        if (!Utf8ToUtf16(piece, converted))
        {
            return "an argument of host command " + name + " is not valid UTF-8";
        }
        given.arguments.push_back(std::move(converted));
    }
    return {};
}

void PrintUsage()
{
    PrintError("usage: Orvex [runtime arguments...] [--host-command=NAME[:ARG[:ARG...]]]...");
    PrintError("host commands:");
    std::string_view area;
    for (const HostCommandRow& row : HostCommandRows)
    {
        if (row.area != area)
        {
            area = row.area;
            PrintError("  " + std::string(area) + ":");
        }
        PrintError("    " + std::string(row.name) + std::string(row.arguments) + ": " + std::string(row.description));
    }
}

// The runtime's data folder, as the application lays it out on Linux: Orvex under
// $XDG_DATA_HOME (an absolute path) or ~/.local/share.
std::filesystem::path ApplicationDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        return std::filesystem::path(dataHome) / "Orvex";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && home[0] == '/' ? home : "/") / ".local" / "share" / "Orvex";
}

// After a refused create: the diagnostic reports the runtime wrote since `since`, each
// with its path and the message it records (which names the cause the refusal's text
// leaves out), or a line saying there is none.
void PrintStartupReports(std::filesystem::file_time_type since)
{
    std::vector<std::filesystem::path> reports;
    for (const char* folder : {"DiagnosticReports", "CrashDumps"})
    {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(ApplicationDataFolder() / folder, error), end;
             !error && entry != end; entry.increment(error))
        {
            std::error_code statError;
            if (entry->is_regular_file(statError) && entry->last_write_time(statError) >= since && !statError)
            {
                reports.push_back(entry->path());
            }
        }
    }
    if (reports.empty())
    {
        PrintError("no diagnostic report was written; the line above is the runtime's refusal, its code and text");
        return;
    }
    std::sort(reports.begin(), reports.end());
    for (const std::filesystem::path& report : reports)
    {
        PrintError("diagnostic report: " + report.string());
        std::ifstream file(report);
        std::string line;
        bool message = false;
        while (std::getline(file, line))
        {
            if (message && !line.empty())
            {
                PrintError("  " + line);
                break;
            }
            message = line == "Message:";
        }
    }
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
    std::vector<GivenCommand> commands;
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
            GivenCommand given;
            const std::string problem = ParseHostCommand(argument.substr(HostCommandPrefix.size()), given);
            if (!problem.empty())
            {
                PrintError(problem);
                PrintUsage();
                return 2;
            }
            commands.push_back(std::move(given));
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
    const auto startedAt = std::filesystem::file_time_type::clock::now();
    if (Report("create", orvex_runtime_create(&args, &runtime)) != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        PrintStartupReports(startedAt);
        return 1;
    }
    Print("runtime handle " + std::to_string(runtime.id) + "." + std::to_string(runtime.generation));

    OrvexRuntimeDispatcher dispatcher{};
    dispatcher.size = sizeof(dispatcher);
    dispatcher.callback = OnEvent;
    Report("register dispatcher", orvex_runtime_register_dispatcher(runtime, &dispatcher));
    OrvexRuntimeExternalCommandExecutorRegistration executor{};
    executor.size = sizeof(executor);
    executor.callback = ExecuteHostCommand;
    Report("register executor", orvex_runtime_register_external_command_executor(runtime, &executor));

    std::uint32_t failed = 0;
    for (const GivenCommand& given : commands)
    {
        const std::string name(given.command.row->name);
        Print("command " + name);
        commandFailure = 0;
        given.command.run(runtime, given.arguments);
        if (commandFailure != 0)
        {
            failed = commandFailure;
            PrintError("host command " + name + " failed (code " + std::to_string(failed) +
                       "); the commands after it are not run");
            break;
        }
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
        return failed == 0 ? 0 : 1;
    }
    Report("drain failed", drained);
    return 1;
}
