/*
 * Maps catalog command ids to the operation numbers that workspace payloads carry, and answers
 * small questions about single commands. Names become ids through CommandIdOf, which gives 0 for a
 * name the catalog lacks. On first use Table() resolves the named list and the typed source words
 * into one array sorted by id, which Operation() searches by bisection, and keeps the scene
 * position ids beside it. Sounds() builds a second, short table for the transition sound commands,
 * which is scanned in order. Both tables are constant once built, and the lookups keep id 0 from
 * matching, so an unresolved name can't make a command a workspace control.
 */
#include "automation/src/commands/WorkspaceControlOperations.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cwchar>
#include <mutex>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

// One command name with the operation number its payload must carry. The name is resolved to a
// catalog id when the table is built, so a renamed catalog command drops out of the table without
// a compile error.
struct NamedOperation
{
    // Not unique per command: 142, for instance, stands beside scene.activate and the ten scene
    // position commands.
    std::uint32_t operation;
    const wchar_t* name;
};

// Command words of the typed source commands ("source.<word>.create" and so on).
constexpr const wchar_t* kSettingsWords[] = {
    L"appleDeviceScreen", L"applicationAudioCapture", L"audio", L"audioInput", L"audioOutput", L"browser",
    L"camera", L"cameraGrid", L"displayCapture", L"draw", L"dynamicMedia", L"dynamicText", L"gameCapture",
    L"gradient", L"image", L"imageSequence", L"imageSlideShow", L"instantReplay", L"liveChat", L"motionTemplate",
    L"ndiInput", L"networkInput", L"noise", L"obrowserCapture", L"omtInput", L"platformChat", L"presentation",
    L"ptz", L"remoteAudio", L"remoteCamera", L"remoteScreen", L"ristInput", L"sceneZoom", L"solid", L"srtInput",
    L"subtitle", L"text", L"video", L"widget", L"windowCapture"};
// Sources created in one step (35) and those the runtime prepares first (37).
constexpr const wchar_t* kDirectCreateWords[] = {
    L"applicationAudioCapture", L"audio", L"audioInput", L"audioOutput", L"draw", L"dynamicText", L"image",
    L"imageSequence", L"imageSlideShow", L"liveChat", L"presentation", L"solid", L"text", L"video"};
// The word dynamicGuestScreen is here but not in kSettingsWords, so it gets a create row and no
// settings rows. The other 26 words and the 14 direct ones together are exactly the 40 settings
// words. A word put in both create lists would give one id two operations.
constexpr const wchar_t* kPreparedCreateWords[] = {
    L"appleDeviceScreen", L"browser", L"camera", L"cameraGrid", L"displayCapture", L"dynamicGuestScreen",
    L"dynamicMedia", L"gameCapture", L"gradient", L"instantReplay", L"motionTemplate", L"ndiInput",
    L"networkInput", L"noise", L"obrowserCapture", L"omtInput", L"platformChat", L"ptz", L"remoteAudio",
    L"remoteCamera", L"remoteScreen", L"ristInput", L"sceneZoom", L"srtInput", L"subtitle", L"widget",
    L"windowCapture"};

// The order of rows has no effect on lookups, because Table() sorts by id after resolving the
// names. Several names may share an operation, so code that must tell such commands apart has to
// compare command ids, not operations.
constexpr NamedOperation kNamedOperations[] = {
    {1, L"workspace.undo"},
    {2, L"workspace.redo"},
    {10, L"workspace.layout.create"},
    {13, L"workspace.layout.duplicate"},
    {14, L"workspace.layout.delete"},
    {18, L"scene.create"},
    {19, L"scene.rename"},
    {20, L"scene.remove"},
    {21, L"scene.duplicate"},
    {22, L"scene.order.move"},
    {23, L"scene.group.create"},
    {24, L"scene.group.rename"},
    {25, L"scene.group.delete"},
    {28, L"source.rename"},
    {32, L"source.remove"},
    {33, L"source.duplicate"},
    {34, L"source.order.move"},
    {36, L"source.cameraGrid.fitMode.set"},
    {36, L"source.cameraGrid.participantCount.set"},
    {36, L"source.gerro.set"},
    {36, L"source.solid.color.set"},
    {36, L"source.spotlight.set"},
    {36, L"source.text.content.set"},
    {37, L"scene.normal.background.add"},
    {37, L"scene.normal.content.add"},
    {37, L"source.catalog.duplicate"},
    {38, L"scene.reference.add"},
    {38, L"scene.reference.clone"},
    {38, L"source.attach"},
    {50, L"workspace.smartView.scene.add"},
    {50, L"workspace.smartView.scene.move"},
    {50, L"workspace.smartView.scene.remove"},
    {51, L"overlay.item.add"},
    {52, L"overlay.item.remove"},
    {53, L"overlay.item.order.move"},
    {54, L"overlay.item.clear"},
    {55, L"overlay.item.exclude"},
    {55, L"overlay.panel.scene.exclude"},
    {56, L"overlay.item.include"},
    {56, L"overlay.panel.scene.include"},
    {57, L"overlay.item.channel.toggle"},
    {58, L"underlay.item.add"},
    {59, L"underlay.item.remove"},
    {60, L"underlay.item.order.move"},
    {61, L"underlay.item.clear"},
    {62, L"underlay.item.exclude"},
    {62, L"underlay.panel.scene.exclude"},
    {63, L"underlay.item.include"},
    {63, L"underlay.panel.scene.include"},
    {64, L"underlay.item.channel.assign"},
    {65, L"overlay.panel.settings.set"},
    {66, L"underlay.panel.settings.set"},
    {67, L"overlay.channel.create"},
    {68, L"overlay.channel.update"},
    {69, L"overlay.channel.delete"},
    {70, L"overlay.channel.order.move"},
    {71, L"underlay.channel.create"},
    {72, L"underlay.channel.update"},
    {73, L"underlay.channel.delete"},
    {74, L"underlay.channel.order.move"},
    {75, L"overlay.channel.layer.bounds.set"},
    {76, L"underlay.channel.layer.bounds.set"},
    {79, L"transition.saved.select"},
    {80, L"transition.saved.quick.set"},
    {81, L"transition.saved.delete"},
    {87, L"scene.transition.set"},
    {92, L"source.listColor.set"},
    {93, L"scene.visibility.set"},
    {94, L"workspace.smartView.create"},
    {95, L"workspace.smartView.update"},
    {96, L"workspace.smartView.delete"},
    {103, L"source.mixerVisibility.set"},
    {108, L"source.render.scaleFiltering.set"},
    {109, L"source.render.blendingMode.set"},
    {110, L"source.render.blendingMethod.set"},
    {111, L"source.render.deinterlacing.set"},
    {112, L"source.render.fieldOrder.set"},
    {113, L"overlay.item.addSource"},
    {118, L"dynamic.sourceGroup.create"},
    {119, L"dynamic.sourceGroup.update"},
    {120, L"dynamic.sourceGroup.delete"},
    {122, L"source.transition.clear"},
    {122, L"source.transition.set"},
    {124, L"overlay.item.transitions.set"},
    {125, L"underlay.item.transitions.set"},
    {132, L"source.zoomPreset.delete"},
    {132, L"source.zoomPreset.duplicate"},
    {132, L"source.zoomPreset.select"},
    {132, L"source.zoomPresets.restore"},
    {133, L"source.layer.add"},
    {133, L"source.layer.geometry.set"},
    {133, L"source.layer.input.set"},
    {133, L"source.layer.order.move"},
    {133, L"source.layer.remove"},
    {133, L"source.layer.visibility.set"},
    {134, L"source.multilayer.create"},
    {134, L"source.virtualSet.create"},
    {135, L"workspace.layout.rename"},
    {136, L"transition.saved.duration.set"},
    {137, L"scene.tab.activate"},
    {137, L"scene.tab.create"},
    {137, L"scene.tab.delete"},
    {137, L"scene.tab.order.move"},
    {137, L"scene.tab.placement.set"},
    {137, L"scene.tab.scene.copy"},
    {137, L"scene.tab.scene.move"},
    {137, L"scene.tab.scene.order.move"},
    {137, L"scene.tab.scene.visibility.set"},
    {137, L"scene.tab.update"},
    {139, L"transition.saved.quick.run"},
    {139, L"transition.saved.run"},
    {139, L"transition.saved.tbar.set"},
    {139, L"transition.tbar.cancel"},
    {139, L"transition.tbar.release"},
    {140, L"overlay.item.visible.toggle"},
    {140, L"underlay.item.visible.toggle"},
    {140, L"underlay.item.channel.toggle"},
    {141, L"workspace.actionCard.fold.set"},
    {142, L"scene.activate"},
    {142, L"workspace.scene.position.1"},
    {142, L"workspace.scene.position.2"},
    {142, L"workspace.scene.position.3"},
    {142, L"workspace.scene.position.4"},
    {142, L"workspace.scene.position.5"},
    {142, L"workspace.scene.position.6"},
    {142, L"workspace.scene.position.7"},
    {142, L"workspace.scene.position.8"},
    {142, L"workspace.scene.position.9"},
    {142, L"workspace.scene.position.10"},
    {143, L"settings.previewGuide.get"},
    {143, L"settings.previewGuide.set"},
    {143, L"settings.previewGuide.toggle"},
    {144, L"transition.board.archive.export"},
    {144, L"transition.board.archive.import"},
    {144, L"transition.board.enabled.set"},
    {144, L"transition.board.get"},
    {144, L"transition.board.rule.delete"},
    {144, L"transition.board.rule.save"},
    {144, L"transition.board.rules.delete"},
    {145, L"transition.saved.create"},
    {145, L"transition.saved.update"},
    {145, L"transition.saved.get"},
    {145, L"transition.saved.browser.create"},
    {145, L"transition.saved.browser.update"},
    {145, L"transition.saved.luma.create"},
    {145, L"transition.saved.luma.update"},
    {145, L"transition.saved.move.create"},
    {145, L"transition.saved.move.update"},
    {145, L"transition.saved.shader.create"},
    {145, L"transition.saved.shader.update"},
    {145, L"transition.saved.stinger.create"},
    {145, L"transition.saved.stinger.update"},
    {146, L"source.transition.get"},
    {147, L"output.profile.list"},
    {147, L"output.status.get"},
    {148, L"output.profile.selection.set"},
    {149, L"output.profile.audioTrack.add"},
    {149, L"output.profile.audioTrack.remove"},
    {149, L"output.profile.audioTrack.set"},
    {149, L"output.profile.broadcast.options.set"},
    {149, L"output.profile.deckLink.set"},
    {149, L"output.profile.edit"},
    {149, L"output.profile.zadoRud.set"},
    {149, L"output.profile.monitor.set"},
    {149, L"output.profile.mpegTs.set"},
    {149, L"output.profile.ndi.set"},
    {149, L"output.profile.recording.set"},
    {149, L"output.profile.rist.set"},
    {149, L"output.profile.rtmp.set"},
    {149, L"output.profile.srt.set"},
    {150, L"output.profile.delete"},
    {151, L"output.profile.render.set"},
    {152, L"output.profile.marking.set"},
    {153, L"output.marking.manual.toggle"},
    {153, L"output.marking.status.get"},
    {154, L"output.marking.history.get"},
    {154, L"output.marking.range.update"},
    {154, L"output.marking.ranges.delete"},
    {154, L"output.marking.ranges.export"},
    {154, L"output.marking.session.delete"},
    {154, L"output.marking.session.export"},
    {155, L"output.profile.broadcast.create"},
    {155, L"output.profile.create"},
    {156, L"output.profile.transport.get"},
    {157, L"output.profile.render.get"},
    {158, L"output.renderProfile.create"},
    {158, L"output.renderProfile.delete"},
    {158, L"output.renderProfile.get"},
    {158, L"output.renderProfile.list"},
    {158, L"output.renderProfile.update"},
    {159, L"output.componentPreset.create"},
    {159, L"output.componentPreset.delete"},
    {159, L"output.componentPreset.get"},
    {159, L"output.componentPreset.list"},
    {159, L"output.componentPreset.update"},
    {160, L"output.profile.audioTracks.get"},
    {161, L"output.profile.deckLink.devices.get"},
    {162, L"scene.sources.get"},
    {163, L"transition.sound.get"},
    {163, L"transition.sound.set"},
    {163, L"transition.sound.clear"},
    {163, L"guest.transition.sound.get"},
    {163, L"guest.transition.sound.set"},
    {163, L"guest.transition.sound.clear"},
    {163, L"replay.transition.sound.get"},
    {163, L"replay.transition.sound.set"},
    {163, L"replay.transition.sound.clear"},
    {164, L"auto_switcher.config.get"},
    {165, L"auto_switcher.status.get"},
    {166, L"auto_switcher.create"},
    {166, L"auto_switcher.delete"},
    {166, L"auto_switcher.update"},
    {167, L"auto_switcher.item.add"},
    {167, L"auto_switcher.item.order.move"},
    {167, L"auto_switcher.item.remove"},
    {167, L"auto_switcher.item.update"},
    {168, L"trigger.list.get"},
    {169, L"trigger.rule.create"},
    {169, L"trigger.rule.delete"},
    {169, L"trigger.rule.duplicate"},
    {169, L"trigger.rule.order.move"},
    {169, L"trigger.rule.update"},
    {170, L"trigger.action.create"},
    {170, L"trigger.action.delete"},
    {170, L"trigger.action.order.move"},
    {170, L"trigger.action.update"},
    {171, L"shortcut.binding.create"},
    {171, L"shortcut.binding.delete"},
    {171, L"shortcut.binding.list.get"},
    {171, L"shortcut.binding.update"},
    {172, L"shortcut.template.apply"},
    {172, L"shortcut.template.get"},
    {172, L"shortcut.template.list.get"},
    {181, L"source.types.list"},
    {182, L"overlay.channel.layer.transition.set"},
    {182, L"underlay.channel.layer.transition.set"},
    {183, L"source.sceneZoom.cursor.set"},
    {183, L"source.sceneZoom.follow.toggle"},
    {183, L"source.sceneZoom.marker.pulse"},
    {183, L"source.sceneZoom.zoom.in"},
    {183, L"source.sceneZoom.zoom.out"},
    {184, L"source.draw.clear"},
    {184, L"source.draw.preset.apply"},
    {184, L"source.draw.preset.create"},
    {184, L"source.draw.preset.list"},
    {184, L"source.draw.preset.remove"},
    {184, L"source.draw.preset.update"},
    {184, L"source.draw.redo"},
    {184, L"source.draw.undo"},
};

// Settings words count twice, once for settings.set and once for settings.get: 40 * 2 + 14 + 27 =
// 121 typed rows.
constexpr std::size_t kTypedCount =
    std::size(kSettingsWords) * 2 + std::size(kDirectCreateWords) + std::size(kPreparedCreateWords);
// The most rows there can be, reached when the catalog knows every name. It follows the word lists
// by itself, so adding a name needs no change here.
constexpr std::size_t kCapacity = std::size(kNamedOperations) + kTypedCount;

// Fixed storage for the lookup, so that neither building nor searching it allocates. Only the
// first count rows hold data; the rest stay zero and sit behind the sorted part, so a search has
// to stop at count.
struct OperationTable
{
    // Sorted by command id; entries of names the catalog lacks are left out.
    std::array<std::pair<std::uint32_t, std::uint32_t>, kCapacity> rows{};
    // Filled rows, which is less than kCapacity when some names were not found.
    std::size_t count = 0;
    std::array<std::uint32_t, 10> positions{};
};

// Builds the full name of a typed source command and resolves it. The word "audio" with the suffix
// "settings.set" gives "source.audio.settings.set".
std::uint32_t TypedId(const wchar_t* word, const wchar_t* suffix) noexcept
{
    wchar_t name[96];
    // swprintf returns a negative number when the text does not fit in the 96 characters. That
    // becomes id 0 below, and Add then drops the row instead of looking up a cut-off name.
    const int written = std::swprintf(name, std::size(name), L"source.%ls.%ls", word, suffix);
    return written > 0 ? CommandIdOf(name) : 0;
}

// Appends a row unless the name had no id. Dropping id 0 matters because Operation(0) would
// otherwise find a row and treat an unknown command as a workspace control. Rows are left unsorted
// until Table() has added the last one.
void Add(OperationTable& table, std::uint32_t id, std::uint32_t operation) noexcept
{
    if (id != 0 && table.count < table.rows.size())
    {
        // The slot is the old count; the increment comes afterwards.
        table.rows[table.count++] = {id, operation};
    }
}

// The finished lookup table, built on the first call. The function-local static is initialised
// once even when threads race for it, and it is constant afterwards, so readers need no lock.
const OperationTable& Table() noexcept
{
    static const OperationTable table = []() noexcept
    {
        OperationTable built;
        for (const NamedOperation& row : kNamedOperations)
        {
            Add(built, CommandIdOf(row.name), row.operation);
        }
        // Each word yields two ids with different operations: writing settings is 36, the same as
        // the focused setting commands in the named list, and reading them is 181, shared with
        // source.types.list.
        for (const wchar_t* word : kSettingsWords)
        {
            Add(built, TypedId(word, L"settings.set"), 36);
            Add(built, TypedId(word, L"settings.get"), 181);
        }
        for (const wchar_t* word : kDirectCreateWords)
        {
            Add(built, TypedId(word, L"create"), 35);
        }
        for (const wchar_t* word : kPreparedCreateWords)
        {
            Add(built, TypedId(word, L"create"), 37);
        }
        // Sorting stops at count, as the zero rows behind it would otherwise move to the front.
        // Pairs compare by id first and operation second, so if an id were added twice the
        // bisection would find the smaller operation.
        std::sort(built.rows.begin(), built.rows.begin() + static_cast<std::ptrdiff_t>(built.count));
        // Slot 0 holds the id of position 1 and slot 9 that of position 10. A name the catalog
        // lacks leaves 0 in its slot, which WorkspaceScenePosition skips. The same ids also have
        // rows with operation 142.
        for (std::size_t slot = 0; slot < built.positions.size(); ++slot)
        {
            wchar_t name[48];
            std::swprintf(name, std::size(name), L"workspace.scene.position.%zu", slot + 1);
            built.positions[slot] = CommandIdOf(name);
        }
        return built;
    }();
    return table;
}

// Three families times get, set and clear make the nine rows. They stay in build order, as a scan
// of nine needs no sorting.
struct SoundTable
{
    std::array<TransitionSoundCommand, 9> rows{};
};

// Builds the sound rows once, on first use, in the same way as Table(). Unlike there, an
// unresolved name keeps its row with command id 0, so the finder has to test for that.
const SoundTable& Sounds() noexcept
{
    static const SoundTable table = []() noexcept
    {
        // The position in this array is the family number stored in the row, so the order must
        // agree with the numbers documented on TransitionSoundCommand.
        constexpr const wchar_t* families[] = {L"transition", L"guest.transition", L"replay.transition"};
        SoundTable built;
        std::size_t at = 0;
        for (std::uint32_t family = 0; family < 3; ++family)
        {
            wchar_t name[64];
            std::swprintf(name, std::size(name), L"%ls.sound.get", families[family]);
            // The members are command id, family, runtime operation and needsSound. For
            // guest.transition.sound.set the three rows below give family 1, operation 19 and
            // true.
            built.rows[at++] = {CommandIdOf(name), family, 18, false};
            std::swprintf(name, std::size(name), L"%ls.sound.set", families[family]);
            built.rows[at++] = {CommandIdOf(name), family, 19, true};
            std::swprintf(name, std::size(name), L"%ls.sound.clear", families[family]);
            // Clearing shares operation 19 with setting; needsSound is what separates them, and
            // validation uses it to demand an empty sound here.
            built.rows[at++] = {CommandIdOf(name), family, 19, false};
        }
        return built;
    }();
    return table;
}

} // namespace

// Returns 0 instead of failing for an unknown name. Callers that keep the result must make sure a
// command id of 0 can't equal it by accident.
std::uint32_t CommandIdOf(const wchar_t* name) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor == nullptr ? 0 : descriptor->id;
}

// Bisects the sorted rows for the id. A result of 0 serves as "not found", which works because no
// table row carries operation 0.
std::uint32_t Operation(std::uint32_t commandId) noexcept
{
    const OperationTable& table = Table();
    // The search range ends at the filled rows; the zero rows behind them would break the
    // ascending order that lower_bound needs.
    const auto end = table.rows.begin() + static_cast<std::ptrdiff_t>(table.count);
    const auto found = std::lower_bound(table.rows.begin(), end, commandId,
                                        [](const auto& row, std::uint32_t id) { return row.first < id; });
    // lower_bound gives the first id that is not smaller, which may be a different command, so
    // equality is tested as well. With rows 5 and 9, a search for 7 lands on 9 and returns 0.
    return found != end && found->first == commandId ? found->second : 0;
}

// Rests on Operation() alone, so a command becomes a workspace control by gaining a row in the
// table.
bool IsWorkspaceControl(std::uint32_t commandId) noexcept
{
    return Operation(commandId) != 0;
}

// Compares the id with the ten resolved position ids and returns the slot counted from 1, which
// leaves 0 free for "no position command".
std::uint32_t WorkspaceScenePosition(std::uint32_t commandId) noexcept
{
    const auto& positions = Table().positions;
    for (std::size_t slot = 0; slot < positions.size(); ++slot)
    {
        // Without the test for 0, a command id of 0 would match a slot whose name was not
        // resolved.
        if (positions[slot] != 0 && positions[slot] == commandId)
        {
            return static_cast<std::uint32_t>(slot + 1);
        }
    }
    return 0;
}

// Takes an operation number, not a command id; passing an id would compile and compare unrelated
// numbers.
bool IsSceneSourceMenuMutation(std::uint32_t operation) noexcept
{
    return operation == 92 || operation == 93 || operation == 103 || (operation >= 108 && operation <= 112);
}

// Resolves its four ids once and returns the index plus 1, so that 0 can mean any other command.
std::uint32_t OutputTransportCommandFamily(std::uint32_t commandId) noexcept
{
    // The order fixes the result: MPEG-TS stands at index 0 and gives 1, RTMP at index 3 gives 4.
    static const std::array<std::uint32_t, 4> ids = {
        CommandIdOf(L"output.profile.mpegTs.set"), CommandIdOf(L"output.profile.srt.set"),
        CommandIdOf(L"output.profile.rist.set"), CommandIdOf(L"output.profile.rtmp.set")};
    for (std::size_t index = 0; index < ids.size(); ++index)
    {
        if (ids[index] != 0 && ids[index] == commandId)
        {
            return static_cast<std::uint32_t>(index + 1);
        }
    }
    return 0;
}

// Scans the nine rows and returns a pointer into the static table, which stays valid until the
// program ends and must not be freed. Null means that the command is no transition sound command.
const TransitionSoundCommand* FindTransitionSoundCommand(std::uint32_t commandId) noexcept
{
    for (const TransitionSoundCommand& row : Sounds().rows)
    {
        // Rows of unresolved names have id 0 and are passed over, so an id of 0 yields null.
        if (row.commandId != 0 && row.commandId == commandId)
        {
            return &row;
        }
    }
    return nullptr;
}

// Looks the message up at each call and keeps nothing, so callers get their own string.
std::wstring WorkspaceControlError()
{
    return AutomationUiMessage(L"assistant.workspace.invalid");
}

} // namespace Orvex::Native::Automation
