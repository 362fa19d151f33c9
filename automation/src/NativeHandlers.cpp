#include "automation/src/NativeHandlers.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/InvocationRecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t DesktopSurfaceOperation = 185;
constexpr std::uint32_t CoreDomainMutationSize = 1264;
constexpr std::size_t TextOffsets[4] = {8, 16, 32, 40};
constexpr std::size_t StateOffset = 1112;
constexpr std::size_t ModeOffset = 1116;
constexpr std::size_t SecondModeOffset = 1120;

constexpr const wchar_t* K1 = L"automation.workspace.windowState.invalid.CommandRegistry.RegisterNativeHandler";
constexpr const wchar_t* K2 = L"automation.workspace.windowState.invalid.CommandRegistry.RegisterNativeHandler2";
constexpr const wchar_t* K3 = L"automation.guest.room.invalidTarget.CommandRegistry.RegisterNativeHandler";

// How a row treats one of the four texts.
enum class Text : std::uint8_t
{
    Absent,          // a null pointer
    Required,        // set: non-null and not empty
    Optional,        // absent or set
    DefaultKeyboard, // absent, or exactly "default-keyboard"
    Note,            // decided by the row's note
};

// Rules of a row that the four columns cannot say.
enum class Note : std::uint8_t
{
    None,
    ReplayExport,   // T2 required, T1 and T3 optional, T4 only with T1
    TallyMapping,   // T2 and T4 absent, at most one of T1 and T3
    ShortcutEditor, // T3 and T4 absent, T1 optional, T2 only with T1
};

enum class SecondMode : std::uint8_t
{
    Zero,
    NonZero,
};

constexpr std::uint32_t Modes(std::initializer_list<std::pair<unsigned, unsigned>> ranges)
{
    std::uint32_t mask = 0;
    for (const auto& [first, last] : ranges)
    {
        for (unsigned mode = first; mode <= last; ++mode)
        {
            mask |= 1u << mode;
        }
    }
    return mask;
}

constexpr std::size_t MaximumNames = 13;

struct AdmissionRow
{
    std::array<std::wstring_view, MaximumNames> names;
    std::uint32_t modes;
    std::array<Text, 4> texts;
    const wchar_t* key;
    Note note = Note::None;
    SecondMode secondMode = SecondMode::Zero;
    // The highest state value the row admits (the full screen switch's on and off).
    std::uint32_t maximumState = 0;
};

constexpr Text A = Text::Absent;
constexpr Text R = Text::Required;
constexpr Text O = Text::Optional;
constexpr Text N = Text::Note;

// A command with several rows admits the union of its rows.
const AdmissionRow kAdmissionRows[] = {
    {{L"workspace.window.fullscreen.set"}, Modes({{0, 0}}), {A, A, A, A}, K1, Note::None, SecondMode::Zero, 1},
    {{L"motionTemplate.library.destination.open", L"scene.channel.normal.configuration.open",
      L"scene.channel.panel.settings.editor.open"},
     Modes({{0, 1}}),
     {A, R, A, A},
     K2},
    {{L"scene.channel.exclusions.editor.open"}, Modes({{0, 1}}), {O, R, A, A}, K2},
    {{L"scene.channel.item.transition.editor.open"}, Modes({{0, 1}}), {R, R, A, A}, K2},
    {{L"scene.channel.editor.open"}, Modes({{0, 1}}), {R, R, O, A}, K2},
    {{L"scene.channel.editor.open"}, Modes({{2, 3}}), {R, R, R, A}, K2},
    {{L"source.properties.editor.open"}, Modes({{0, 1}}), {R, R, R, A}, K2},
    {{L"workspace.sourcePanel.open"}, Modes({{0, 1}}), {R, R, R, R}, K2},
    {{L"obrowser.window.open"}, Modes({{0, 2}}), {A, A, A, A}, K2},
    {{L"settings.options.open"}, Modes({{0, 2}}), {A, O, A, A}, K2},
    {{L"scene.channel.addTarget.picker.open"}, Modes({{0, 2}}), {A, R, A, A}, K2},
    {{L"scene.channel.addTarget.picker.open"}, Modes({{3, 3}}), {R, R, A, A}, K2},
    {{L"output.profile.editor.open"}, Modes({{0, 2}}), {O, R, A, A}, K2},
    {{L"motionTemplate.canvas.size.editor.open"}, Modes({{0, 2}}), {R, A, A, A}, K2},
    {{L"output.layoutDestinations.manager.open", L"output.layoutDestinations.picker.open"},
     Modes({{0, 2}}),
     {R, R, A, A},
     K2},
    {{L"motionSource.data.editor.open"}, Modes({{0, 2}}), {R, R, A, A}, K2},
    {{L"motionSource.data.editor.open"}, Modes({{3, 4}}), {A, R, A, A}, K2},
    {{L"dynamicContent.editor.open"}, Modes({{0, 3}, {5, 5}}), {R, R, A, A}, K2},
    {{L"dynamicContent.editor.open"}, Modes({{4, 4}, {6, 6}}), {R, R, R, A}, K2},
    {{L"motionTemplate.library.picker.open"}, Modes({{0, 6}}), {A, R, A, A}, K2},
    {{L"mcp.server.settings.open", L"ops.performance.window.open", L"ops.releaseUpdate.window.open",
      L"output.broadcasts.open", L"output.marking.manager.open", L"settings.window.open",
      L"tools.motionTemplateDesigner.open", L"tools.subtitleTemplateDesigner.open", L"tools.textBasedEdit.open",
      L"tools.widgetTemplateDesigner.open", L"webcontroller.settings.open", L"websocket.settings.open",
      L"workspace.collection.manager.open"},
     Modes({{0, 0}}),
     {A, A, A, A},
     K2},
    {{L"browser.docks.editor.open", L"output.broadcast.schedule.editor.open", L"tools.dataSources.sources.open",
      L"tools.dataSourcesManager.open", L"workspace.layout.manager.open"},
     Modes({{0, 0}}),
     {A, R, A, A},
     K2},
    {{L"workspace.layout.editor.open"}, Modes({{0, 0}}), {A, R, A, A}, K2},
    {{L"workspace.layout.editor.open"}, Modes({{1, 2}}), {R, R, A, A}, K2},
    {{L"browser.docks.row.editor.open"}, Modes({{0, 0}}), {A, R, A, A}, K2},
    {{L"browser.docks.row.editor.open"}, Modes({{1, 1}}), {O, R, A, A}, K2},
    {{L"workspace.collection.editor.open"}, Modes({{0, 0}}), {A, R, A, A}, K2},
    {{L"workspace.collection.editor.open"}, Modes({{1, 1}}), {R, A, A, A}, K2},
    {{L"auto_switcher.settings.editor.open"}, Modes({{0, 0}}), {A, R, A, A}, K2},
    {{L"auto_switcher.settings.editor.open"}, Modes({{1, 1}}), {R, R, A, A}, K2},
    {{L"scene.properties.editor.open"}, Modes({{0, 0}}), {A, R, R, A}, K2},
    {{L"scene.properties.editor.open"}, Modes({{1, 1}}), {R, R, R, A}, K2},
    {{L"output.renderProfile.editor.open"}, Modes({{0, 0}}), {O, A, A, A}, K2},
    {{L"replay.settings.editor.open", L"scene.tab.editor.open", L"source.motion.properties.appearance.open"},
     Modes({{0, 0}}),
     {O, R, A, A},
     K2},
    {{L"replay.export.editor.open"}, Modes({{0, 0}}), {O, R, O, A}, K2},
    {{L"replay.export.editor.open"}, Modes({{1, 1}}), {N, N, N, N}, K2, Note::ReplayExport},
    {{L"auto_switcher.sequence.editor.open", L"effect.face.editor.open", L"source.behavior.editor.open",
      L"source.catalog.open", L"source.image.linkedEditor.open", L"source.sceneReference.picker.open",
      L"tools.multilayerLibrary.open", L"tools.virtualSetLibrary.open", L"workspace.smartView.window.open"},
     Modes({{0, 0}}),
     {R, R, A, A},
     K2},
    {{L"integration.dataSource.source.editor.open"}, Modes({{0, 0}}), {R, R, A, A}, K2},
    {{L"integration.dataSource.source.editor.open"}, Modes({{1, 1}, {3, 11}}), {A, R, A, A}, K2},
    {{L"auto_switcher.item.editor.open"}, Modes({{0, 0}}), {R, R, A, A}, K2},
    {{L"auto_switcher.item.editor.open"}, Modes({{1, 1}}), {R, R, R, A}, K2},
    {{L"source.transition.editor.open"}, Modes({{0, 0}}), {R, R, R, A}, K2},
    {{L"browser.source.interaction.open", L"source.layered.preset.editor.open", L"source.pdfDocument.editor.open",
      L"source.pdfDocument.interact.open", L"source.transform.editor.open"},
     Modes({{0, 0}}),
     {R, R, R, R},
     K2},
    {{L"tools.speechModels.catalog.open"}, Modes({{1, 3}}), {A, A, A, A}, K2},
    {{L"virtualCamera.settings.editor.open"}, Modes({{1, 8}}), {R, R, A, A}, K2},
    {{L"effect.chain.editor.open"}, Modes({{1, 1}}), {R, R, R, O}, K2},
    {{L"effect.chain.editor.open"}, Modes({{2, 2}}), {R, R, R, R}, K2},
    {{L"effect.chain.editor.open"}, Modes({{3, 3}}), {R, R, R, A}, K2},
    {{L"effect.chain.editor.open"}, Modes({{4, 5}}), {R, O, A, A}, K2},
    {{L"output.componentPreset.editor.open"}, Modes({{2, 6}}), {O, A, A, A}, K2},
    {{L"settings.page.open"}, Modes({{3, 11}}), {A, A, A, A}, K2},
    {{L"trigger.settings.open"}, Modes({{0, 1}}), {R, R, A, A}, K3},
    {{L"trigger.settings.open"}, Modes({{2, 2}}), {A, R, A, A}, K3},
    {{L"trigger.rule.editor.open"}, Modes({{0, 2}}), {R, R, O, A}, K3},
    {{L"shortcut.templates.open"}, Modes({{0, 0}}), {Text::DefaultKeyboard, A, A, A}, K3},
    {{L"tally.mapping.editor.open"}, Modes({{0, 0}}), {N, N, N, N}, K3, Note::TallyMapping},
    {{L"shortcut.window.open", L"tally.devices.open"}, Modes({{0, 0}}), {A, A, A, A}, K3},
    {{L"shortcut.editor.open"}, Modes({{0, 0}}), {A, A, A, A}, K3},
    {{L"shortcut.editor.open"}, Modes({{1, 1}}), {N, N, N, N}, K3, Note::ShortcutEditor, SecondMode::NonZero},
    {{L"shortcut.editor.open"}, Modes({{2, 2}}), {R, O, A, A}, K3, Note::None, SecondMode::NonZero},
    {{L"chat.broadcast.settings.open", L"chat.window.open"}, Modes({{0, 0}}), {A, R, A, A}, K3},
    {{L"script.editor.open"}, Modes({{0, 0}}), {O, A, A, A}, K3},
    {{L"script.triggers.open"}, Modes({{0, 0}}), {R, A, A, A}, K3},
    {{L"chat.message.clipboard.copy", L"chat.message.reply.open", L"chat.user.messages.open"},
     Modes({{0, 0}}),
     {R, R, A, A},
     K3},
    {{L"guest.host.editor.open", L"guest.host.photo.browse", L"guest.host.photo.clear"},
     Modes({{0, 0}}),
     {R, R, A, O},
     K3},
    {{L"guest.room.password.clipboard.copy"}, Modes({{0, 0}}), {R, R, O, A}, K3},
    {{L"guest.participant.editor.open", L"guest.participant.photo.browse", L"guest.participant.photo.clear"},
     Modes({{0, 0}}),
     {R, R, R, O},
     K3},
    {{L"guest.participant.invite.clipboard.copy", L"guest.participant.invite.qr.open",
      L"guest.participant.invite.share"},
     Modes({{0, 0}}),
     {R, R, R, R},
     K3},
};

// One command of the table: its id, the rows that name it, and which of the mode,
// second mode and state values any of them admits.
struct AdmittedCommand
{
    std::uint32_t id = 0;
    std::vector<const AdmissionRow*> rows;
    bool allowMode = false;
    bool allowSecondMode = false;
    std::uint32_t maximumState = 0;
};

// The table resolved to ids once, on first use, by the catalog.
const std::vector<AdmittedCommand>& AdmittedCommands()
{
    static const std::vector<AdmittedCommand> commands = []
    {
        std::vector<AdmittedCommand> resolved;
        for (const AdmissionRow& row : kAdmissionRows)
        {
            for (const std::wstring_view name : row.names)
            {
                if (name.empty())
                {
                    continue;
                }
                const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
                if (descriptor == nullptr)
                {
                    continue;
                }
                AdmittedCommand* command = nullptr;
                for (AdmittedCommand& existing : resolved)
                {
                    if (existing.id == descriptor->id)
                    {
                        command = &existing;
                    }
                }
                if (command == nullptr)
                {
                    command = &resolved.emplace_back();
                    command->id = descriptor->id;
                }
                command->rows.push_back(&row);
                command->allowMode = command->allowMode || (row.modes & ~1u) != 0;
                command->allowSecondMode = command->allowSecondMode || row.secondMode == SecondMode::NonZero;
                command->maximumState = std::max(command->maximumState, row.maximumState);
            }
        }
        return resolved;
    }();
    return commands;
}

const AdmittedCommand* FindAdmittedCommand(std::uint32_t id)
{
    for (const AdmittedCommand& command : AdmittedCommands())
    {
        if (command.id == id)
        {
            return &command;
        }
    }
    return nullptr;
}

enum class TextState : std::uint8_t
{
    Absent,
    Empty,
    Set,
};

TextState StateOf(const char16_t* text) noexcept
{
    if (text == nullptr)
    {
        return TextState::Absent;
    }
    return text[0] == u'\0' ? TextState::Empty : TextState::Set;
}

bool Matches(Text rule, const char16_t* text) noexcept
{
    const TextState state = StateOf(text);
    switch (rule)
    {
    case Text::Absent:
        return state == TextState::Absent;
    case Text::Required:
        return state == TextState::Set;
    case Text::Optional:
        return state != TextState::Empty;
    case Text::DefaultKeyboard:
        return state == TextState::Absent ||
               (state == TextState::Set && std::u16string_view(text) == u"default-keyboard");
    case Text::Note:
        return false;
    }
    return false;
}

bool MatchesNote(Note note, const std::array<const char16_t*, 4>& texts) noexcept
{
    std::array<TextState, 4> states{};
    for (std::size_t index = 0; index < 4; ++index)
    {
        states[index] = StateOf(texts[index]);
        if (states[index] == TextState::Empty)
        {
            return false;
        }
    }
    const auto set = [&](std::size_t index) { return states[index] == TextState::Set; };
    switch (note)
    {
    case Note::ReplayExport:
        return set(1) && (!set(3) || set(0));
    case Note::TallyMapping:
        return !set(1) && !set(3) && !(set(0) && set(2));
    case Note::ShortcutEditor:
        return !set(2) && !set(3) && (!set(1) || set(0));
    case Note::None:
        return false;
    }
    return false;
}

bool RowAdmits(const AdmissionRow& row, std::uint32_t mode, std::uint32_t secondMode,
               const std::array<const char16_t*, 4>& texts) noexcept
{
    if (mode >= 32 || (row.modes & (1u << mode)) == 0)
    {
        return false;
    }
    if ((row.secondMode == SecondMode::Zero) != (secondMode == 0))
    {
        return false;
    }
    if (row.note != Note::None)
    {
        return MatchesNote(row.note, texts);
    }
    for (std::size_t index = 0; index < 4; ++index)
    {
        if (!Matches(row.texts[index], texts[index]))
        {
            return false;
        }
    }
    return true;
}

// The host's record before the call: size 144 and code 4, every other byte zero.
OrvexAutomationCommandResult PreparedNativeResult() noexcept
{
    OrvexAutomationCommandResult result{};
    result.size = CommandResultSize;
    result.code = ORVEX_AUTOMATION_RESULT_FAILED;
    return result;
}

OrvexAutomationCommandResult CopyNativeResult(const OrvexAutomationCommandResult& native)
{
    OrvexAutomationCommandResult result =
        MakeCommandResult(native.code, native.lifecycle, FromAbiText(native.message.data, native.message.length),
                          FromAbiText(native.key.data, native.key.length));
    try
    {
        result.data = MakeOwnedString(FromAbiText(native.data.data, native.data.length));
    }
    catch (...)
    {
        DisposeCommandResult(result);
        throw;
    }
    result.dataKind = native.dataKind;
    result.reserved0 = native.reserved0;
    result.reserved1 = native.reserved1;
    result.reserved2 = native.reserved2;
    return result;
}

} // namespace

bool AdmitNativeInvocation(const OrvexAutomationCommandInvocation& invocation, const wchar_t*& rejectionKey)
{
    const AdmittedCommand* command = FindAdmittedCommand(invocation.commandId);
    if (command == nullptr)
    {
        return true;
    }
    rejectionKey = command->rows.front()->key;
    const std::uint8_t* record = PayloadRecord(invocation);
    if (invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP || invocation.context.contextFlags != 0 ||
        invocation.payload.kind != ORVEX_AUTOMATION_PAYLOAD_CORE_DOMAIN_MUTATION ||
        ReadAt<std::uint32_t>(record, 0) != CoreDomainMutationSize ||
        ReadAt<std::uint32_t>(record, 4) != DesktopSurfaceOperation)
    {
        return false;
    }
    OrvexAutomationCoreDomainMutationPayload payload;
    std::memcpy(&payload, record, sizeof(payload));
    if (HasUnrelatedDesktopCommandFields(payload, command->allowMode, command->allowSecondMode,
                                         command->maximumState != 0) ||
        ReadAt<std::uint32_t>(record, StateOffset) > command->maximumState)
    {
        return false;
    }
    const auto mode = ReadAt<std::uint32_t>(record, ModeOffset);
    const auto secondMode = ReadAt<std::uint32_t>(record, SecondModeOffset);
    std::array<const char16_t*, 4> texts{};
    for (std::size_t index = 0; index < 4; ++index)
    {
        texts[index] = ReadAt<const char16_t*>(record, TextOffsets[index]);
    }
    for (const AdmissionRow* row : command->rows)
    {
        if (RowAdmits(*row, mode, secondMode, texts))
        {
            return true;
        }
    }
    return false;
}

CommandRegistry::ProjectedHandler MakeNativeHandler(OrvexAutomationNativeHandler callback, void* context)
{
    return [callback, context](const OrvexAutomationCommandInvocation& invocation,
                               const CommandResponseProjection&) -> OrvexAutomationCommandResult
    {
        const wchar_t* rejectionKey = nullptr;
        if (!AdmitNativeInvocation(invocation, rejectionKey))
        {
            return MakeCommandResult(ORVEX_AUTOMATION_RESULT_REJECTED, 0, AutomationUiMessage(rejectionKey));
        }
        OrvexAutomationCommandResult native = PreparedNativeResult();
        callback(context, &invocation, &native);
        if (native.size != CommandResultSize)
        {
            return MakeCommandResult(ORVEX_AUTOMATION_RESULT_FAILED, 0, L"Command returned an invalid result.");
        }
        return CopyNativeResult(native);
    };
}

OrvexAutomationStatus CommandRegistry::RegisterNativeHandler(std::uint32_t commandId,
                                                             OrvexAutomationNativeHandler callback, void* context)
{
    if (callback == nullptr)
    {
        return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT, L"Command callback cannot be empty.");
    }
    return RegisterHandlerImpl(commandId, MakeNativeHandler(callback, context), true);
}

namespace Detail
{

std::size_t NativeAdmissionNameCount() noexcept
{
    std::size_t count = 0;
    for (const AdmissionRow& row : kAdmissionRows)
    {
        for (const std::wstring_view name : row.names)
        {
            count += name.empty() ? 0 : 1;
        }
    }
    return count;
}

std::size_t NativeAdmissionResolvedCount()
{
    std::size_t count = 0;
    for (const AdmittedCommand& command : AdmittedCommands())
    {
        count += command.rows.size();
    }
    return count;
}

} // namespace Detail

} // namespace Orvex::Native::Automation
