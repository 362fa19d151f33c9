#pragma once

// The built-in browser command of the headless host: one browser job (workspace job
// kind 82) with an operation id and its JSON argument text. Part of Main.cpp's command
// table: included inside its unnamed namespace after the workspace job helpers
// (RunWorkspaceJob, WorkspaceJobRecord, ParseJobNumber), which it uses.

constexpr std::uint32_t OBrowserJobKind = 82;
constexpr std::size_t OBrowserAnswerShown = 400;

// Runs operation OP with the argument text JSON (empty when left out) and prints the
// job's state and code and the first 400 characters of the browser's answer.
void OBrowserCommand(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    std::uint32_t operation = 0;
    if (!ParseJobNumber(arguments[0], operation))
    {
        PrintError("obrowser: OP is a decimal number");
        return;
    }
    const std::u16string json = arguments.size() > 1 ? arguments[1] : std::u16string();
    OrvexRuntimeWorkspaceJobArgs args = WorkspaceJobRecord(OBrowserJobKind, operation);
    args.text40 = json.c_str();
    RunWorkspaceJob(runtime, args,
                    [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                    {
                        const OrvexRuntimeTextView& answer = snapshot.resultText;
                        if (answer.data == nullptr || answer.length == 0)
                        {
                            return;
                        }
                        std::size_t shown = std::min<std::size_t>(answer.length, OBrowserAnswerShown);
                        // A pair of UTF-16 units is one character: never cut between them.
                        if (shown < answer.length && answer.data[shown - 1] >= 0xD800 && answer.data[shown - 1] <= 0xDBFF)
                        {
                            --shown;
                        }
                        Print("  " + Utf16ToUtf8(answer.data, shown) + (shown < answer.length ? "..." : ""));
                    });
}
