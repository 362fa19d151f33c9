/*
 * Decides whether a finished domain mutation payload fits its command. Each call makes one
 * Validation object, whose Run() checks the payload's size and operation number and then picks a
 * rule set by command id or operation. The rule sets compare payload members with fixed ranges,
 * with the options of the command's field list and with rows of a workspace snapshot; both are
 * made on first need and kept for the call. Run() sets the active collection midway, so rule sets
 * chosen earlier set their own or do without. A refusal is a plain false with no reason given.
 */
#include "automation/src/commands/WorkspaceControlValidation.h"

#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/OutputProfileCommands.h"
#include "automation/src/commands/SavedTransitionProperties.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Orvex::Native::Automation
{

namespace
{

using Payload = OrvexAutomationCoreDomainMutationPayload;

// Keeps a null pointer apart from an empty text, which Value() can't do. The list colour check
// needs that difference: an empty colour is accepted, an absent one is not.
struct Text
{
    bool present = false;
    std::wstring value;
};

// Copies a zero-terminated payload text into a wide string. The pointer must be null or lead to a
// terminator, because the length is found by walking to it.
Text Read(const OrvexAutomationChar16* text)
{
    Text read;
    if (text == nullptr)
    {
        return read;
    }
    read.present = true;
    std::size_t length = 0;
    while (text[length] != 0)
    {
        ++length;
    }
    // The view borrows the payload's characters and counts the length without the terminator;
    // ViewText makes the wide string from it.
    const OrvexRuntimeTextView view{sizeof(OrvexRuntimeTextView), 0, text, length};
    read.value = ViewText(view);
    return read;
}

// Null and empty both come back as an empty string. Rules that must refuse null but accept empty
// test the pointer themselves or use Read().
std::wstring Value(const OrvexAutomationChar16* text)
{
    return Read(text).value;
}

// UTF-16 code units up to the terminator.
std::size_t Units(const OrvexAutomationChar16* text) noexcept
{
    std::size_t length = 0;
    // A null text counts as 0 units. Counting in place lets long texts be measured without a copy.
    while (text != nullptr && text[length] != 0)
    {
        ++length;
    }
    return length;
}

// The usual rule for a required name or identifier: 1 to 512 characters, so an empty text fails as
// well as one of 513.
bool Bounded(const std::wstring& text) noexcept
{
    return !text.empty() && text.size() <= 512;
}

// Finds a carriage return or a line feed anywhere in the text, for values that must stay on one
// line.
bool HasLineBreak(const std::wstring& text) noexcept
{
    return text.find_first_of(L"\r\n") != std::wstring::npos;
}

// Compares exactly, including case. A field without options refuses every value, the empty one
// too, so optional fields must be let through before this is called.
bool IsOption(const LocalControlCommandField& field, const std::wstring& value)
{
    for (const LocalControlCommandOption& option : field.options)
    {
        if (option.value == value)
        {
            return true;
        }
    }
    return false;
}

// The ids of commands that have rules of their own, resolved by name when the object is made. A
// name the catalog lacks gives 0; Run() has refused command id 0 before it compares with these, so
// such a member then matches nothing.
struct Ids
{
    std::uint32_t spotlight = CommandIdOf(L"source.spotlight.set");
    std::uint32_t shortcutDelete = CommandIdOf(L"shortcut.binding.delete");
    std::uint32_t shortcutList = CommandIdOf(L"shortcut.binding.list.get");
    std::uint32_t switcherCreate = CommandIdOf(L"auto_switcher.create");
    std::uint32_t switcherUpdate = CommandIdOf(L"auto_switcher.update");
    std::uint32_t switcherItemAdd = CommandIdOf(L"auto_switcher.item.add");
    std::uint32_t switcherItemUpdate = CommandIdOf(L"auto_switcher.item.update");
    std::uint32_t gerro = CommandIdOf(L"source.gerro.set");
    std::uint32_t textContent = CommandIdOf(L"source.text.content.set");
    std::uint32_t solidColor = CommandIdOf(L"source.solid.color.set");
    std::uint32_t gridFit = CommandIdOf(L"source.cameraGrid.fitMode.set");
    std::uint32_t gridCount = CommandIdOf(L"source.cameraGrid.participantCount.set");
    std::uint32_t viewSceneAdd = CommandIdOf(L"workspace.smartView.scene.add");
    std::uint32_t viewSceneMove = CommandIdOf(L"workspace.smartView.scene.move");
    std::uint32_t viewSceneRemove = CommandIdOf(L"workspace.smartView.scene.remove");
    std::uint32_t viewCreate = CommandIdOf(L"workspace.smartView.create");
    std::uint32_t viewUpdate = CommandIdOf(L"workspace.smartView.update");
    std::uint32_t viewDelete = CommandIdOf(L"workspace.smartView.delete");
    std::uint32_t undo = CommandIdOf(L"workspace.undo");
    std::uint32_t redo = CommandIdOf(L"workspace.redo");
    std::uint32_t groupCreate = CommandIdOf(L"dynamic.sourceGroup.create");
    std::uint32_t groupUpdate = CommandIdOf(L"dynamic.sourceGroup.update");
    std::uint32_t groupDelete = CommandIdOf(L"dynamic.sourceGroup.delete");
    std::uint32_t transitionSet = CommandIdOf(L"source.transition.set");
    std::uint32_t transitionClear = CommandIdOf(L"source.transition.clear");
    std::uint32_t transitionGet = CommandIdOf(L"source.transition.get");
    std::uint32_t fold = CommandIdOf(L"workspace.actionCard.fold.set");
    std::uint32_t activate = CommandIdOf(L"scene.activate");
    std::uint32_t sceneCreate = CommandIdOf(L"scene.create");
    std::uint32_t sceneGroupCreate = CommandIdOf(L"scene.group.create");
    std::uint32_t layoutCreate = CommandIdOf(L"workspace.layout.create");
    std::uint32_t layoutDuplicate = CommandIdOf(L"workspace.layout.duplicate");
    std::uint32_t layoutDelete = CommandIdOf(L"workspace.layout.delete");
    std::uint32_t layoutRename = CommandIdOf(L"workspace.layout.rename");
    std::uint32_t listColor = CommandIdOf(L"source.listColor.set");
    std::uint32_t mixerVisibility = CommandIdOf(L"source.mixerVisibility.set");
    std::uint32_t sceneVisibility = CommandIdOf(L"scene.visibility.set");
    std::uint32_t attach = CommandIdOf(L"source.attach");
    std::uint32_t sceneSources = CommandIdOf(L"scene.sources.get");
    std::uint32_t virtualSetCreate = CommandIdOf(L"source.virtualSet.create");
    std::uint32_t multilayerCreate = CommandIdOf(L"source.multilayer.create");
    std::uint32_t layerAdd = CommandIdOf(L"source.layer.add");
    std::uint32_t layerGeometry = CommandIdOf(L"source.layer.geometry.set");
    std::uint32_t layerVisibility = CommandIdOf(L"source.layer.visibility.set");
    std::uint32_t referenceAdd = CommandIdOf(L"scene.reference.add");
    std::uint32_t referenceClone = CommandIdOf(L"scene.reference.clone");
    std::uint32_t normalContent = CommandIdOf(L"scene.normal.content.add");
    std::uint32_t normalBackground = CommandIdOf(L"scene.normal.background.add");
    std::uint32_t catalogDuplicate = CommandIdOf(L"source.catalog.duplicate");
    std::uint32_t sourceTypes = CommandIdOf(L"source.types.list");
    std::uint32_t markHistory = CommandIdOf(L"output.marking.history.get");
    std::uint32_t quickSet = CommandIdOf(L"transition.saved.quick.set");
    std::uint32_t durationSet = CommandIdOf(L"transition.saved.duration.set");
    std::uint32_t boardGet = CommandIdOf(L"transition.board.get");
    std::uint32_t boardEnabled = CommandIdOf(L"transition.board.enabled.set");
    std::uint32_t boardRuleDelete = CommandIdOf(L"transition.board.rule.delete");
    std::uint32_t boardRulesDelete = CommandIdOf(L"transition.board.rules.delete");
    std::uint32_t boardExport = CommandIdOf(L"transition.board.archive.export");
    std::uint32_t boardImport = CommandIdOf(L"transition.board.archive.import");
    std::uint32_t rangeUpdate = CommandIdOf(L"output.marking.range.update");
    std::uint32_t rangesDelete = CommandIdOf(L"output.marking.ranges.delete");
    std::uint32_t rangesExport = CommandIdOf(L"output.marking.ranges.export");
};

// Resolves the names once, on first use, and shares the result between calls. The ids are constant
// from then on.
const Ids& Commands()
{
    static const Ids ids;
    return ids;
}

// The six commands that change one source setting. Their payload must have list action 1 and pass
// FocusedSetting() before the general rules apply.
bool IsFocusedSetting(std::uint32_t id)
{
    const Ids& ids = Commands();
    return id == ids.spotlight || id == ids.gerro || id == ids.textContent || id == ids.solidColor ||
           id == ids.gridFit || id == ids.gridCount;
}

// These three put their action number in the list action, which other commands must leave at a
// fixed value, so Run() exempts them from that check.
bool IsSmartViewSceneCommand(std::uint32_t id)
{
    const Ids& ids = Commands();
    return id == ids.viewSceneAdd || id == ids.viewSceneMove || id == ids.viewSceneRemove;
}

// Groups the commands for which a "direction" field is read from the payload's flag in Generic().
bool IsSourceTransition(std::uint32_t id)
{
    const Ids& ids = Commands();
    return id == ids.transitionSet || id == ids.transitionClear || id == ids.transitionGet;
}

// Layout commands carry the layout in text1, while most others carry it elsewhere; Generic() uses
// this to pick the member for "layoutId".
bool IsLayoutCommand(std::uint32_t id)
{
    const Ids& ids = Commands();
    return id == ids.layoutCreate || id == ids.layoutDuplicate || id == ids.layoutDelete || id == ids.layoutRename;
}

// The families whose rules come with their commands' fields; until then their
// payloads are not let through.
bool AwaitsItsFamily(std::uint32_t operation)
{
    // A true result blocks the operation unless Run() also counts it as a built family, so a new
    // operation from 143 upwards is refused by default. 162 and 181 are left out of that range;
    // Run() has a separate test for 181.
    switch (operation)
    {
    case 37: case 38: case 87: case 132: case 133: case 134: case 183: case 184:
        return true;
    default:
        return (operation >= 51 && operation <= 76) || operation == 113 || operation == 124 || operation == 125 ||
               operation == 140 || operation == 182 || (operation >= 143 && operation != 162 && operation != 181);
    }
}

// Checks one payload for one command and is thrown away afterwards. It holds the payload and the
// registry by reference, so neither may go away while it runs. The field list and the snapshot are
// cached inside, which keeps a single run from reading them again for each rule.
class Validation
{
public:
    // Stores its arguments and reads nothing yet; checks and workspace reads start in Run().
    Validation(CommandRegistry& registry, std::uint32_t commandId, const Payload& payload, bool fromDesktop)
        : registry_(registry), id_(commandId), payload_(payload), fromDesktop_(fromDesktop)
    {
    }

    // Tests run from cheap and general to specific, and the first branch that knows the command
    // gives the answer. The order matters: rule sets above the collection lookup work without
    // collection_, those below rely on it being set and not empty. A command that no branch claims
    // ends in Generic().
    bool Run()
    {
        const std::uint32_t operation = Operation(id_);
        // Operation 0 covers unknown commands and id 0. The exact size ensures that the payload
        // has the layout this code was compiled with before further members are read, and the
        // operation must be the one the table gives for the id.
        if (operation == 0 || payload_.size != sizeof(Payload) || payload_.operation != operation)
        {
            return false;
        }
        const Ids& ids = Commands();
        // Focused settings need list action 1 and other commands 0, so a stray list action is
        // refused. Smart view scene commands are skipped here since SmartViewScene() checks their
        // action against 1 to 6.
        if (!IsSmartViewSceneCommand(id_) && MutationListAction(payload_) != (IsFocusedSetting(id_) ? 1u : 0u))
        {
            return false;
        }
        // Draw controls are settled here, before collection_ is set, because DrawControl() tests
        // the collection named by the payload itself.
        if (const std::optional<std::uint32_t> action = DrawSourceControl(id_))
        {
            return DrawControl(*action);
        }
        if (const std::optional<SceneZoomControlRow> zoom = SceneZoomControl(id_))
        {
            return ZoomControl(zoom->usesPosition);
        }
        if (id_ == ids.referenceAdd || id_ == ids.referenceClone)
        {
            return SceneReference();
        }
        if (id_ == ids.normalContent || id_ == ids.normalBackground || id_ == ids.catalogDuplicate)
        {
            return NormalContent();
        }
        if (id_ == ids.groupCreate || id_ == ids.groupUpdate || id_ == ids.groupDelete)
        {
            return DynamicSourceGroup();
        }
        // A failure ends the check, but success does not: the command goes on to the collection
        // and field rules below. Generic() later dereferences the settings pointer and relies on
        // this test having come first.
        if (IsFocusedSetting(id_) && !FocusedSetting())
        {
            return false;
        }
        // Undo and redo pass on size, operation and list action alone, even when there is no
        // active collection.
        if (id_ == ids.undo || id_ == ids.redo)
        {
            return true;
        }
        // From here on collection_ is the active collection, or empty when there is none. The
        // following branches compare payload members with it.
        collection_ = ActiveCommandCollectionId(registry_);
        // An empty optional means that the output rules do not claim this command, and the search
        // goes on. With a value, true or false, the answer is final. Without a collection the
        // rules are not asked.
        if (const std::optional<bool> output =
                collection_.empty() ? std::nullopt : ValidateOutputControlPayload(id_, payload_, collection_))
        {
            return *output;
        }
        // This has to come before the family gate below, which would refuse 145 because it is
        // above 142 and is not in the built list.
        if (operation == 145)
        {
            return !collection_.empty() && ValidateSavedTransitionEditorPayload(id_, payload_, collection_);
        }
        // Lists the awaited families that do have rules here; each term belongs to a branch
        // further down. A new family needs both, or the gate below refuses it before its branch is
        // reached.
        const bool builtFamily = id_ == ids.sceneSources || id_ == ids.attach || FindSceneChannelControl(id_) != nullptr ||
                                 LayeredAction(id_) != 0 || id_ == ids.virtualSetCreate || id_ == ids.multilayerCreate ||
                                 operation == 153 || operation == 154 || operation == 144 || operation == 168 ||
                                 operation == 169 || operation == 163 || operation == 170 ||
                                 (operation >= 164 && operation <= 167) || operation == 171 || operation == 172;
        // Past this point the collection is not empty. Operation 181 is shared by
        // source.types.list and the typed settings.get commands, and of these only the list gets
        // through.
        if (collection_.empty() || (AwaitsItsFamily(operation) && !builtFamily) ||
            (operation == 181 && id_ != ids.sourceTypes))
        {
            return false;
        }
        if (id_ == ids.sourceTypes)
        {
            return true;
        }
        if (id_ == ids.sceneSources)
        {
            return SceneSources();
        }
        if (operation == 153)
        {
            return OutputState();
        }
        if (operation == 154)
        {
            return MarkHistory();
        }
        if (operation == 144)
        {
            return TransitionBoard();
        }
        // The edits of a shortcut binding share operation 171, but just delete and list can pass.
        // Both need a text2 of 1 to 512 characters.
        if (operation == 171)
        {
            const std::wstring binding = Value(payload_.text1);
            if (!Bounded(Value(payload_.text2)))
            {
                return false;
            }
            if (id_ == ids.shortcutDelete)
            {
                // Deleting names one binding, so the id must be there, and the unused integer must
                // be 0.
                return MutationInteger(payload_, 1) == 0 && !binding.empty() && binding.size() <= 256;
            }
            // Binding edits travel as their own payload kind, never as this one.
            return id_ == ids.shortcutList && MutationInteger(payload_, 1) <= 8192 && binding.empty();
        }
        if (operation == 172)
        {
            return Generic();
        }
        if (operation >= 164 && operation <= 167)
        {
            return AutoSwitcher(operation);
        }
        if (operation == 170)
        {
            // Optional texts may be null or empty but not longer than 512. The larger text3 is
            // counted in place with Units(), up to 65536 code units, which spares a copy.
            const auto within = [](const OrvexAutomationChar16* text) { return Value(text).size() <= 512; };
            return Bounded(Value(payload_.text2)) && Bounded(Value(payload_.text1)) && within(payload_.text4) &&
                   within(payload_.text5) && within(payload_.text6) && within(payload_.text7) &&
                   within(payload_.text8) && Units(payload_.text3) <= 65536;
        }
        if (operation == 163)
        {
            const TransitionSoundCommand* row = FindTransitionSoundCommand(id_);
            const std::wstring sound = Value(payload_.text4);
            // A sound is demanded exactly when the command's row says so: set needs 1 to 160
            // characters, while get and clear must carry none.
            return row != nullptr && Bounded(Value(payload_.text2)) && Bounded(Value(payload_.text1)) &&
                   (row->needsSound ? !sound.empty() && sound.size() <= 160 : sound.empty());
        }
        if (operation == 168)
        {
            return Bounded(Value(payload_.text2)) && Value(payload_.text1).size() <= 512;
        }
        if (operation == 169)
        {
            // The mask of specified members is a signed word for the core.
            return Bounded(Value(payload_.text2)) && Value(payload_.text1).size() <= 512 &&
                   Value(payload_.text4).size() <= 512 && Value(payload_.text3).size() <= 8192 &&
                   static_cast<std::int32_t>(MutationInteger(payload_, 7)) >= 0;
        }
        // Integer 1 repeats the action of the command and must agree with it. No transition may be
        // named here, unlike in TransitionControl(), where one is optional for actions.
        if (TransitionBarRelease(id_))
        {
            return MutationInteger(payload_, 1) == SavedTransitionStudioAction(id_) && payload_.text2 != nullptr &&
                   Value(payload_.text2) == collection_ && Value(payload_.text1).empty();
        }
        if (SavedTransitionControl(id_))
        {
            return TransitionControl();
        }
        // FocusedSetting() did not look at the collection, so the two camera grid commands are
        // tied to the active one here, before they go on to Generic().
        if ((id_ == ids.gridFit || id_ == ids.gridCount) && Value(payload_.text2) != collection_)
        {
            return false;
        }
        if (const std::optional<std::uint32_t> action = SceneTabAction(id_))
        {
            return SceneTab(*action);
        }
        if (const SceneChannelControl* control = FindSceneChannelControl(id_))
        {
            return SceneChannel(*control);
        }
        if (id_ == ids.virtualSetCreate || id_ == ids.multilayerCreate)
        {
            return LayeredCreate();
        }
        if (const std::uint32_t action = LayeredAction(id_))
        {
            return Layered(action);
        }
        if (IsSourceTransition(id_))
        {
            // The fixed ranges are tested first, so the field list is not built for a payload that
            // already failed.
            return SourceTransition() && Generic();
        }
        // The slot runs from 1 to 10. A result of 0 makes the condition false, and the command
        // goes on to the next branch.
        if (const std::uint32_t slot = WorkspaceScenePosition(id_))
        {
            return ScenePosition(slot);
        }
        if (id_ == ids.fold)
        {
            // The text1 must be one line of 1 to 512 characters and the flag 0 or 1. Generic()
            // then adds the rules of the field list.
            return MutationFlag(payload_) <= 1 && Value(payload_.text2) == collection_ &&
                   Bounded(Value(payload_.text1)) && !HasLineBreak(Value(payload_.text1)) && Generic();
        }
        if (id_ == ids.activate)
        {
            return SceneActivation();
        }
        if (id_ == ids.viewCreate || id_ == ids.viewUpdate || id_ == ids.viewDelete)
        {
            return SmartView();
        }
        if (IsSmartViewSceneCommand(id_))
        {
            return SmartViewScene();
        }
        if (id_ == ids.sceneCreate)
        {
            // Creating a scene takes fixed values: integer 1 is 0, integers 2 to 5 are 1 and text4
            // is empty. A payload with other values is refused, so changing what the builder
            // writes means changing this line too.
            return Value(payload_.text2) == collection_ && MutationInteger(payload_, 1) == 0 &&
                   MutationInteger(payload_, 2) == 1 && MutationInteger(payload_, 3) == 1 &&
                   MutationInteger(payload_, 4) == 1 && MutationInteger(payload_, 5) == 1 &&
                   Value(payload_.text4).empty() && Generic();
        }
        if (id_ == ids.sceneGroupCreate)
        {
            // Looks up the collection in the snapshot as well, so that it is known to have a row
            // there and not just to be the active id.
            return Value(payload_.text2) == collection_ && CollectionExists() && Generic();
        }
        if (id_ == ids.layoutCreate)
        {
            return Value(payload_.text2) == collection_ && Generic();
        }
        if (id_ == ids.listColor)
        {
            // Read() is used instead of Value() because an empty text is a valid colour value here
            // while a null one is refused. The parsed colour itself is not needed.
            const Text color = Read(payload_.text4);
            std::uint32_t ignored = 0;
            return color.present && (color.value.empty() || ParseSolidColor(color.value, ignored)) && Placement();
        }
        if (id_ == ids.mixerVisibility || id_ == ids.sceneVisibility)
        {
            // Integer 8 carries the visibility as 0 or 1. Placement() then checks the scene and,
            // for the mixer command, the item.
            return MutationInteger(payload_, 8) <= 1 && Placement();
        }
        if (PlacementOption(id_) != nullptr)
        {
            return Placement();
        }
        if (id_ == ids.attach)
        {
            // The transform must be the blank one, since attaching has no placement of its own in
            // the payload.
            return AttachTransform() && MutationFlag(payload_) <= 1 && Generic();
        }
        // Commands without a branch of their own are held to their field list.
        return Generic();
    }

private:
    // The extra test for empty keeps an empty text from matching an empty collection_.
    bool InCollection(const OrvexAutomationChar16* text) const
    {
        const std::wstring value = Value(text);
        return !value.empty() && value == collection_;
    }

    // The manual mark state and toggle of a layout's outputs.
    bool OutputState() const
    {
        // Null, empty or foreign collections fail. Integer 1 is accepted up to and including
        // 1000000.
        return InCollection(payload_.text2) && Bounded(Value(payload_.text1)) && MutationInteger(payload_, 1) <= 1000000;
    }

    // The saved mark sessions of one output profile.
    bool MarkHistory() const
    {
        const Ids& ids = Commands();
        // Text5 may be empty at this point, as the history query can do without it. The branches
        // for the other commands demand it.
        const std::wstring artifact = Value(payload_.text5);
        if (!InCollection(payload_.text2) || !Bounded(Value(payload_.text1)) || !Bounded(Value(payload_.text4)) ||
            artifact.size() > 512)
        {
            return false;
        }
        const std::uint32_t offset = MutationInteger(payload_, 1);
        // Deleting and exporting ranges take a list of 1 to 10000 entries; the flag and integer 1
        // must be 0 as they have no use here.
        if (id_ == ids.rangesDelete || id_ == ids.rangesExport)
        {
            return payload_.textList != nullptr && payload_.textCount >= 1 && payload_.textCount <= 10000 &&
                   !artifact.empty() && MutationFlag(payload_) == 0 && offset == 0;
        }
        if (id_ == ids.rangeUpdate)
        {
            // The mark's start comes before its end.
            return !artifact.empty() && Bounded(Value(payload_.text6)) && payload_.textList == nullptr &&
                   payload_.textCount == 0 && offset < MutationInteger(payload_, 2);
        }
        // The history query reads the same integer as an upper-bounded offset and accepts a flag
        // of 0 or 1. It takes no list.
        if (id_ == ids.markHistory)
        {
            return payload_.textCount == 0 && offset <= 1000000 && MutationFlag(payload_) <= 1;
        }
        // What is left are the session commands, which name one artifact and carry no list, flag
        // or offset.
        return payload_.textCount == 0 && !artifact.empty() && MutationFlag(payload_) == 0 && offset == 0;
    }

    // An identifier list of at most 10000 texts, each 1 to 512 UTF-16 code units.
    bool BoardRuleIds(bool required) const
    {
        // An empty list passes unless the command requires ids. The list pointer is not looked at
        // in that case, so it may be null.
        if (payload_.textCount == 0)
        {
            return !required;
        }
        if (payload_.textList == nullptr || payload_.textCount > 10000)
        {
            return false;
        }
        for (std::uint64_t index = 0; index < payload_.textCount; ++index)
        {
            const OrvexAutomationChar16* text = payload_.textList[index];
            // A null entry counts as length 0 and is refused like an empty one. Measuring in place
            // avoids copying up to 10000 texts.
            const std::size_t units = text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
            if (units == 0 || units > 512)
            {
                return false;
            }
        }
        return true;
    }

    // Each board command must name the active collection; after that the id decides which members
    // count. Saving a rule is what remains when no other id matches.
    bool TransitionBoard() const
    {
        const Ids& ids = Commands();
        if (Value(payload_.text2) != collection_)
        {
            return false;
        }
        if (id_ == ids.boardImport)
        {
            // An archive may be far longer than the other texts, up to 2097152 code units, so it
            // is measured without making a wide copy. Null counts as 0 and fails.
            const std::size_t units = payload_.text4 == nullptr ? 0 : std::char_traits<char16_t>::length(payload_.text4);
            return payload_.textCount == 0 && units >= 1 && units <= 2097152;
        }
        if (id_ == ids.boardExport || id_ == ids.boardRulesDelete)
        {
            // Deleting rules needs at least one id, while an export is accepted with an empty
            // list.
            return BoardRuleIds(id_ == ids.boardRulesDelete);
        }
        if (id_ == ids.boardGet)
        {
            return MutationInteger(payload_, 1) <= 1000000;
        }
        if (id_ == ids.boardEnabled)
        {
            return MutationFlag(payload_) <= 1;
        }
        if (id_ == ids.boardRuleDelete)
        {
            return Bounded(Value(payload_.text1));
        }
        // Saving a rule: an empty id makes a new one.
        return Value(payload_.text1).size() <= 512 && Bounded(Value(payload_.text6)) &&
               MutationInteger(payload_, 1) <= 20000 && Value(payload_.text4).size() <= 512 &&
               Value(payload_.text5).size() <= 512;
    }

    // Handles two kinds of saved transition commands. With a studio action, integer 1 repeats the
    // action and the transition may be left out; without one, integer 1 is a value and the
    // transition is required. A named transition must in both cases be an option of the command's
    // first field.
    bool TransitionControl()
    {
        const Ids& ids = Commands();
        if (payload_.text2 == nullptr || Value(payload_.text2) != collection_)
        {
            return false;
        }
        // 0 means that the command has no studio action, which makes integer 1 free for use as a
        // duration.
        const std::uint32_t action = SavedTransitionStudioAction(id_);
        const std::uint32_t first = MutationInteger(payload_, 1);
        const std::uint32_t second = MutationInteger(payload_, 2);
        const std::wstring target = Value(payload_.text1);
        if (action != 0)
        {
            const double position = payload_.number1;
            // Action 5 may carry a second integer up to 600000, action 7 that and a position from
            // 0 to 1, and other actions need 0. For action 7 a position of 0.5 passes and 1.5
            // fails; NaN fails too, because both comparisons with it are false.
            const bool ranges = action == 5   ? second <= 600000
                                : action == 7 ? position >= 0.0 && position <= 1.0 && second <= 600000
                                              : second == 0;
            if (first != action || !ranges)
            {
                return false;
            }
            // No transition named: the selected one runs.
            if (target.empty())
            {
                return true;
            }
        }
        else
        {
            if (target.empty())
            {
                return false;
            }
            // The limit of 60000 is lifted for calls from the desktop; the flag must be 0 or 1 for
            // either caller.
            if (id_ == ids.quickSet && (MutationFlag(payload_) > 1 || (!fromDesktop_ && first > 60000)))
            {
                return false;
            }
            // Setting a duration needs at least 1, and the upper limit of 60000 holds for the
            // desktop as well.
            if (id_ == ids.durationSet && (first < 1 || first > 60000))
            {
                return false;
            }
        }
        const CommandFieldList& fields = Fields();
        // The first field must be the one that lists the transitions. Reordering the command's
        // fields would make this compare with the wrong options.
        return !fields.empty() && IsOption(fields.front(), target);
    }

    // Builds the field list on first use and keeps it. The list depends on collection_, so that
    // must have its final value before the first call; a later change would not rebuild the list.
    // The call can throw when the workspace can't be read or a label has no text, and the
    // exception passes out of Run().
    const CommandFieldList& Fields()
    {
        if (!fields_)
        {
            fields_ = WorkspaceControlFields(registry_, id_, collection_);
        }
        return *fields_;
    }

    // Takes the workspace snapshot on first use, so checks that don't need it cost nothing, and
    // lookups within one run see the same rows. References and row pointers taken from it must not
    // be kept beyond this object.
    const OrvexRuntimeCoreDomainSnapshot& View()
    {
        if (!snapshot_)
        {
            snapshot_ = std::make_unique<Snapshot>(registry_);
        }
        return snapshot_->View();
    }

    // Searches the snapshot's collection rows for the active id.
    bool CollectionExists()
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.collectionCount; ++index)
        {
            if (ViewEquals(view.collections[index].id, collection_))
            {
                return true;
            }
        }
        return false;
    }

    // Both the id and the collection must match, so a scene of another collection counts as not
    // found. The row is handed out through found if the caller passes a pointer; on failure found
    // is left as it was.
    bool SceneOfCollection(const std::wstring& sceneId, const OrvexRuntimeCoreSceneView** found = nullptr)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.sceneCount; ++index)
        {
            if (ViewEquals(view.scenes[index].id, sceneId) && ViewEquals(view.scenes[index].collectionId, collection_))
            {
                if (found != nullptr)
                {
                    *found = &view.scenes[index];
                }
                return true;
            }
        }
        return false;
    }

    // Matches the item together with its scene and returns the row or null. The collection is not
    // compared, so callers that need that tie must check the scene separately.
    const OrvexRuntimeCoreSceneItemView* ItemOfScene(const std::wstring& itemId, const std::wstring& sceneId)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
        {
            if (ViewEquals(view.sceneItems[index].id, itemId) && ViewEquals(view.sceneItems[index].sceneId, sceneId))
            {
                return &view.sceneItems[index];
            }
        }
        return nullptr;
    }

    // Checks create, update and delete of a source group without the snapshot; whether the group
    // exists is not tested here.
    bool DynamicSourceGroup()
    {
        // Run() comes here before it sets collection_, so the active collection has to be fetched
        // first.
        collection_ = ActiveCommandCollectionId(registry_);
        const Ids& ids = Commands();
        if (collection_.empty() || Value(payload_.text2) != collection_)
        {
            return false;
        }
        const std::wstring group = Value(payload_.text1);
        // A new group must not bring an id, while update and delete need one of 1 to 512
        // characters.
        if (id_ == ids.groupCreate ? !group.empty() : !Bounded(group))
        {
            return false;
        }
        // Delete needs no more than the id. Create and update also need a name in text3 and a
        // value of 0, 1 or 2 in integer 1.
        return id_ == ids.groupDelete || (Bounded(Value(payload_.text3)) && MutationInteger(payload_, 1) < 3);
    }

    // Accepts exactly one setting, whose key, kind and value must suit the command. This stops a
    // focused command from being used to write some other setting.
    bool FocusedSetting()
    {
        if (payload_.settingCount != 1 || payload_.settings == nullptr)
        {
            return false;
        }
        // The payload holds the settings as an untyped pointer. The size member is compared right
        // after the cast to confirm the expected structure before the rest is read.
        const auto& setting = *static_cast<const OrvexRuntimeCoreSourceSettingArg*>(payload_.settings);
        if (setting.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || setting.key == nullptr)
        {
            return false;
        }
        const Ids& ids = Commands();
        const std::wstring key = Value(setting.key);
        if (id_ == ids.spotlight || id_ == ids.gerro)
        {
            // Both switches use kind 1 with a value of 0 or 1; the key must belong to the same
            // command.
            return key == (id_ == ids.spotlight ? L"behavior.spotlight" : L"behavior.gerro") && setting.kind == 1 &&
                   setting.booleanValue <= 1;
        }
        if (id_ == ids.textContent)
        {
            return key == L"text" && setting.kind == 4 && setting.textValue != nullptr &&
                   Value(setting.textValue).size() <= 8192;
        }
        if (id_ == ids.solidColor)
        {
            // The colour has to fit in 32 bits. Casting to unsigned first makes negative numbers
            // fail: -1 becomes all ones and leaves a non-zero upper half, while 0xFFFFFFFF shifts
            // down to 0 and passes.
            return key == L"color" && setting.kind == 2 && (static_cast<std::uint64_t>(setting.int64Value) >> 32) == 0;
        }
        if (id_ == ids.gridCount)
        {
            return key == L"participantCount" && setting.kind == 2 && setting.int64Value >= 1 &&
                   setting.int64Value <= 12;
        }
        // Reached by the fit mode command, the last of the six. A null text reads as empty and so
        // matches neither mode.
        const std::wstring mode = Value(setting.textValue);
        return key == L"slotFitMode" && setting.kind == 4 && (mode == L"Fit" || mode == L"Fill");
    }

    // Checks the members that Generic() does not cover. The collection is in text5 here, not in
    // text2 as for most commands.
    bool SourceTransition()
    {
        if (Value(payload_.text5) != collection_ || MutationFlag(payload_) > 1)
        {
            return false;
        }
        const std::wstring transition = Value(payload_.text4);
        if (id_ == Commands().transitionSet)
        {
            // Integer 1 tells whether the transition is inherited: the text "inherit" needs 0, a
            // transition id needs 1. The duration in integer 2 may be 0 to 600000.
            return !transition.empty() && MutationInteger(payload_, 2) <= 600000 &&
                   MutationInteger(payload_, 1) == (transition == L"inherit" ? 0u : 1u);
        }
        // Without a set there is nothing to assign, so both integers must be 0 and no transition
        // may be named.
        return MutationInteger(payload_, 1) == 0 && MutationInteger(payload_, 2) == 0 && transition.empty();
    }

    bool ScenePosition(std::uint32_t slot)
    {
        const std::wstring scene = Value(payload_.text1);
        const std::wstring layout = Value(payload_.text4);
        // Integer 3 must repeat the slot of the command, so position 4 needs a 4. Scene and layout
        // come together or not at all; one without the other is refused. Neither is looked up in
        // the snapshot.
        return MutationInteger(payload_, 3) == slot && Value(payload_.text2) == collection_ &&
               MutationInteger(payload_, 1) <= 10 && MutationFlag(payload_) == 0 && Value(payload_.text5).size() <= 512 &&
               scene.size() <= 512 && layout.size() <= 512 && scene.empty() == layout.empty();
    }

    // Tests the fixed members first and reads the snapshot afterwards, so a malformed payload is
    // refused without a workspace read.
    bool SceneActivation()
    {
        const std::wstring scene = Value(payload_.text1);
        const std::wstring layout = Value(payload_.text4);
        // Integer 3 holds the slot for the position commands, which share operation 142; a direct
        // activation must leave it at 0.
        if (Value(payload_.text2) != collection_ || !Bounded(scene) || layout.size() > 512 ||
            MutationFlag(payload_) > 1 || MutationInteger(payload_, 1) > 10 || MutationInteger(payload_, 3) != 0 ||
            MutationInteger(payload_, 4) != 0)
        {
            return false;
        }
        // The layout is optional. When one is named, it must exist in the active collection.
        if (!layout.empty())
        {
            bool found = false;
            const OrvexRuntimeCoreDomainSnapshot& view = View();
            for (std::uint64_t index = 0; index < view.layoutCount && !found; ++index)
            {
                found = ViewEquals(view.layouts[index].id, layout) &&
                        ViewEquals(view.layouts[index].collectionId, collection_);
            }
            if (!found)
            {
                return false;
            }
        }
        // The scene itself is required and must belong to the active collection.
        return SceneOfCollection(scene);
    }

    // Create is tied to the active collection through text2. Update and delete name an existing
    // view in text1, which is tied to the collection through its snapshot row.
    bool SmartView()
    {
        const Ids& ids = Commands();
        if (id_ == ids.viewCreate)
        {
            if (Value(payload_.text2) != collection_)
            {
                return false;
            }
        }
        else
        {
            const std::wstring viewId = Value(payload_.text1);
            bool found = false;
            const OrvexRuntimeCoreDomainSnapshot& view = View();
            for (std::uint64_t index = 0; index < view.multiviewCount && !found; ++index)
            {
                found = ViewEquals(view.multiviews[index].id, viewId) &&
                        ViewEquals(view.multiviews[index].collectionId, collection_);
            }
            if (viewId.empty() || !found)
            {
                return false;
            }
            // Deleting needs no further members, so the view's settings are not looked at.
            if (id_ == ids.viewDelete)
            {
                return true;
            }
        }
        const std::uint32_t preview = MutationFlag(payload_);
        const std::uint32_t program = MutationInteger(payload_, 1);
        const std::uint32_t scenes = MutationInteger(payload_, 2);
        const std::uint32_t selection = MutationInteger(payload_, 3);
        const std::uint32_t grid = MutationInteger(payload_, 4);
        // At least one of the three parts must be shown. Preview 0, program 1 and scenes 0 pass,
        // while three zeros are refused. The selection runs from 1 to 3 and the grid from 1 to 6.
        return Bounded(Value(payload_.text3)) && preview <= 1 && program <= 1 && scenes <= 1 &&
               (preview | program | scenes) != 0 && selection >= 1 && selection <= 3 && grid >= 1 && grid <= 6;
    }

    // Handles one scene in one view. The scene travels as a list, which must have exactly one
    // entry that is not null.
    bool SmartViewScene()
    {
        if (payload_.text1 == nullptr || payload_.textList == nullptr || payload_.textCount != 1 ||
            payload_.textList[0] == nullptr)
        {
            return false;
        }
        const std::uint32_t action = MutationListAction(payload_);
        for (const LocalControlCommandField& field : Fields())
        {
            // The action number is compared as text, so action 4 has to be an option "4" of the
            // "move" field. Fields other than "move" and "multiviewId" are matched against the
            // scene.
            const std::wstring value = field.key == "move"          ? std::to_wstring(action)
                                       : field.key == "multiviewId" ? Value(payload_.text1)
                                                                    : Value(payload_.textList[0]);
            if (!IsOption(field, value))
            {
                return false;
            }
        }
        const Ids& ids = Commands();
        // Ties the action to the command: 1 adds, 2 removes and 3 to 6 move. Without this, an add
        // command could carry the number of a removal.
        return id_ == ids.viewSceneAdd ? action == 1 : id_ == ids.viewSceneRemove ? action == 2 : action >= 3 && action <= 6;
    }

    // Returns the row when id and type both match, otherwise null. The collection is not part of
    // the match.
    const OrvexRuntimeCoreSourceView* SourceOfType(const std::wstring& sourceId, std::uint32_t type)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.sourceCount; ++index)
        {
            if (ViewEquals(view.sources[index].id, sourceId) && view.sources[index].sourceType == type)
            {
                return &view.sources[index];
            }
        }
        return nullptr;
    }

    // Takes the collection as an argument because draw controls are checked before collection_ is
    // set.
    bool PresetOfCollection(const std::wstring& presetId, const std::wstring& collection)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.drawToolPresetCount; ++index)
        {
            if (ViewEquals(view.drawToolPresets[index].id, presetId) &&
                ViewEquals(view.drawToolPresets[index].collectionId, collection))
            {
                return true;
            }
        }
        return false;
    }

    // Covers the operations 164 to 167: reading the configuration, reading the status, editing a
    // switcher and editing one of its items. The edits carry a bit mask of the members they
    // change.
    bool AutoSwitcher(std::uint32_t operation)
    {
        const std::wstring text1 = Value(payload_.text1);
        if (!Bounded(Value(payload_.text2)) || text1.size() > 512)
        {
            return false;
        }
        if (operation == 164)
        {
            return MutationInteger(payload_, 1) <= 100000;
        }
        if (operation == 165)
        {
            // The pointer itself must be null here; an empty text is not accepted in its place.
            return MutationInteger(payload_, 1) == 0 && payload_.text1 == nullptr;
        }
        const Ids& ids = Commands();
        if (operation == 166)
        {
            const std::wstring name = Value(payload_.text3);
            const std::uint32_t mask = MutationInteger(payload_, 5);
            // Six mask bits give an upper limit of 63. Bit 0 stands for the name and must be set
            // exactly when there is one: mask 1 without a name fails, and so does a name with mask
            // 2. The length limit of 128 does not apply to the desktop.
            if (mask > 63 || (!fromDesktop_ && name.size() > 128) || ((mask & 0x01) != 0) == name.empty() ||
                MutationFlag(payload_) > 1 || MutationInteger(payload_, 1) > 1 || MutationInteger(payload_, 2) > 1 ||
                MutationInteger(payload_, 3) > 1 || MutationInteger(payload_, 4) > 2)
            {
                return false;
            }
            if (id_ == ids.switcherCreate)
            {
                // A new switcher needs a name, which by the rule above also means bit 0 is set,
                // and must not bring an id.
                return !name.empty() && text1.empty();
            }
            // An update has to change something, so its mask is not 0. The other command, delete,
            // must have mask 0 and thereby no name.
            return !text1.empty() && (id_ == ids.switcherUpdate) == (mask != 0);
        }
        const std::wstring item = Value(payload_.text4);
        const std::uint32_t mask = MutationInteger(payload_, 7);
        // Item edits have eight mask bits, hence 255, and need the switcher in text1.
        if (text1.empty() || item.size() > 512 || Value(payload_.text5).size() > 512 ||
            Value(payload_.text6).size() > 512 || mask > 255)
        {
            return false;
        }
        if (id_ == ids.switcherItemAdd)
        {
            // A new item has no id yet, and bit 0 of its mask must be set.
            return item.empty() && (mask & 0x01) != 0;
        }
        // Same pattern as for switchers: update needs a mask, while remove and move must leave it
        // at 0 and name the item.
        return !item.empty() && (id_ == ids.switcherItemUpdate) == (mask != 0);
    }

    // Which members are required depends on the action number. Shape is tested first, then the
    // collection, then the source or preset in the snapshot.
    bool DrawControl(std::uint32_t action)
    {
        const std::wstring source = Value(payload_.text1);
        const std::wstring collection = Value(payload_.text2);
        const std::wstring name = Value(payload_.text3);
        const std::wstring preset = Value(payload_.text4);
        const std::uint32_t value = MutationInteger(payload_, 1);
        // Each comparison demands a member exactly for certain actions: no source for 3 and 7, a
        // preset from 5 upwards, a name for 4 alone, and a non-zero integer for 3 alone. Action 5,
        // for example, needs a source and a preset but no name.
        if (value > 100000 || (action != 3 && value != 0) || source.empty() != (action == 3 || action == 7) ||
            preset.empty() == (action >= 5) || name.size() > 128 || name.empty() == (action == 4))
        {
            return false;
        }
        // The collection comes from the payload and must be active, which replaces the comparison
        // with collection_ used elsewhere.
        if (!SourceCommandCollectionActive(View(), collection))
        {
            return false;
        }
        if (action == 3)
        {
            return true;
        }
        if (action == 7)
        {
            return PresetOfCollection(preset, collection);
        }
        // The remaining actions work on a source. It must have type 76 and also be among the draw
        // sources of this collection, since the type lookup ignores the collection.
        const OrvexRuntimeCoreSourceView* found = SourceOfType(source, 76);
        if (found == nullptr || !DrawWorkflowSources(View(), collection).contains(source))
        {
            return false;
        }
        if (action == 4)
        {
            return true;
        }
        if (action >= 5)
        {
            return PresetOfCollection(preset, collection);
        }
        // Actions below 3 remain, and they need a source that supports history.
        return DrawSourceSupportsHistory(*found);
    }

    bool ZoomControl(bool usesPosition)
    {
        const double x = payload_.number2;
        const double y = payload_.number3;
        const auto unit = [](double value) { return value >= 0.0 && value <= 1.0; };
        // Positions must lie in 0 to 1, both ends included. Commands that use none must carry 0
        // for both, so a stray position is refused. NaN fails in either case.
        if (usesPosition ? !(unit(x) && unit(y)) : (x != 0.0 || y != 0.0))
        {
            return false;
        }
        const std::wstring source = Value(payload_.text1);
        return !source.empty() && SourceCommandCollectionActive(View(), Value(payload_.text2)) &&
               SourceOfType(source, 77) != nullptr;
    }

    // Adds or clones references to 1 to 4096 scenes in a target scene. Target, layout and sources
    // must be options of the first three fields, in that order.
    bool SceneReference()
    {
        const std::wstring target = Value(payload_.text1);
        const std::wstring layout = Value(payload_.text4);
        if (target.empty() || layout.empty() || MutationFlag(payload_) > 1 || payload_.textList == nullptr ||
            payload_.textCount < 1 || payload_.textCount > 4096)
        {
            return false;
        }
        // Run() has not set collection_ yet. It must be assigned before Fields() is called,
        // because the list is built for this collection and then kept.
        collection_ = Value(payload_.text2);
        const CommandFieldList& fields = Fields();
        if (fields.size() < 3 || !IsOption(fields[0], target) || !IsOption(fields[1], layout))
        {
            return false;
        }
        std::set<std::wstring> seen;
        for (std::uint64_t index = 0; index < payload_.textCount; ++index)
        {
            const std::wstring scene = Value(payload_.textList[index]);
            // The target can't refer to itself, and a repeated scene is refused because the insert
            // into the set fails. The null entry would read as empty, so it is tested on its own.
            if (payload_.textList[index] == nullptr || scene == target || !IsOption(fields[2], scene) ||
                !seen.insert(scene).second)
            {
                return false;
            }
        }
        return true;
    }

    bool NormalContent()
    {
        // As in SceneReference(), the collection comes from the payload and has to be in place
        // before the field list is built.
        collection_ = Value(payload_.text2);
        const CommandFieldList& fields = Fields();
        const std::wstring scene = Value(payload_.text1);
        const std::wstring layout = Value(payload_.text4);
        const std::wstring source = Value(payload_.text5);
        // The first field lists the scenes and the second the layouts. The size is tested before
        // the fields are indexed, and a list of texts is not allowed.
        if (MutationFlag(payload_) > 1 || payload_.textCount != 0 || fields.size() < 2 || scene.empty() ||
            !IsOption(fields[0], scene) || layout.empty() || !IsOption(fields[1], layout))
        {
            return false;
        }
        if (id_ == Commands().catalogDuplicate)
        {
            // Duplicating from the catalog takes a source that must be an option of the third
            // field; its flag may be 0 or 1.
            return fields.size() >= 3 && !source.empty() && IsOption(fields[2], source);
        }
        // Adding content or a background names no existing source and needs the flag at 1.
        return source.empty() && MutationFlag(payload_) == 1;
    }

    // One rule set for the scene tab commands, told apart by the action number, which integer 1
    // must repeat. The collection is in text1 here, and text2 holds the tab.
    bool SceneTab(std::uint32_t action)
    {
        const std::wstring name = Value(payload_.text3);
        const std::wstring color = Value(payload_.text7);
        const std::uint32_t second = MutationInteger(payload_, 2);
        // Outside action 4, integer 2 says whether a colour is given: 1 needs a colour and 0
        // forbids one. Action 4 allows 0 to 3 and skips that pairing. A name may be empty but not
        // longer than 256 characters or more than one line.
        if (MutationInteger(payload_, 1) != action || payload_.text1 == nullptr || Value(payload_.text1) != collection_ ||
            second > (action == 4 ? 3u : 1u) || MutationFlag(payload_) > 1 || name.size() > 256 || HasLineBreak(name) ||
            (!color.empty() && !SceneTabColor(color)) || (action != 4 && color.empty() == (second != 0)))
        {
            return false;
        }
        for (const LocalControlCommandField& field : Fields())
        {
            // The loop compares texts with options, so fields that are not choices and the
            // "placement" choice are passed over.
            if (field.type != "choice" || field.key == "placement")
            {
                continue;
            }
            const std::wstring value = Value(field.key == "tabId"         ? payload_.text2
                                             : field.key == "targetTabId" ? payload_.text4
                                             : field.key == "sceneId"     ? payload_.text5
                                                                          : payload_.text6);
            // An empty value is fine for an optional field. A value that is given must be an
            // option, whether the field is required or not.
            if ((value.empty() && !field.required) || IsOption(field, value))
            {
                continue;
            }
            return false;
        }
        return true;
    }

    // Lane 0 searches the overlay channels and any other lane the underlay channels. With byKey
    // the value is compared with channelId, otherwise with the row's id; mixing the two up would
    // make valid channels seem unknown.
    bool ChannelOfCollection(std::uint32_t lane, const std::wstring& value, bool byKey)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        const std::uint64_t count = lane == 0 ? view.overlayChannelCount : view.underlayChannelCount;
        for (std::uint64_t index = 0; index < count; ++index)
        {
            const OrvexRuntimeTextView& id = lane == 0 ? view.overlayChannels[index].id : view.underlayChannels[index].id;
            const OrvexRuntimeTextView& key =
                lane == 0 ? view.overlayChannels[index].channelId : view.underlayChannels[index].channelId;
            const OrvexRuntimeTextView& collection =
                lane == 0 ? view.overlayChannels[index].collectionId : view.underlayChannels[index].collectionId;
            if (ViewEquals(collection, collection_) && ViewEquals(byKey ? key : id, value))
            {
                return true;
            }
        }
        return false;
    }

    // Works like ChannelOfCollection() but over the layer rows, and always by row id.
    bool LayerOfCollection(std::uint32_t lane, const std::wstring& layerId)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        const std::uint64_t count = lane == 0 ? view.overlayChannelLayerCount : view.underlayChannelLayerCount;
        for (std::uint64_t index = 0; index < count; ++index)
        {
            const OrvexRuntimeTextView& id = lane == 0 ? view.overlayChannelLayers[index].id : view.underlayChannelLayers[index].id;
            const OrvexRuntimeTextView& collection =
                lane == 0 ? view.overlayChannelLayers[index].collectionId : view.underlayChannelLayers[index].collectionId;
            if (ViewEquals(collection, collection_) && ViewEquals(id, layerId))
            {
                return true;
            }
        }
        return false;
    }

    // An empty transition means none; any other must be an active one of the collection.
    bool TransitionAvailable(const std::wstring& transitionId)
    {
        if (transitionId.empty())
        {
            return true;
        }
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
        {
            // An inactive transition is treated as not found, even when its id and collection
            // match.
            const auto& row = view.savedSceneTransitions[index];
            if (row.isActive != 0 && ViewEquals(row.id, transitionId) && ViewEquals(row.collectionId, collection_))
            {
                return true;
            }
        }
        return false;
    }

    // A layout of another collection counts as not found.
    bool LayoutOfCollection(const std::wstring& layoutId)
    {
        const OrvexRuntimeCoreDomainSnapshot& view = View();
        for (std::uint64_t index = 0; index < view.layoutCount; ++index)
        {
            if (ViewEquals(view.layouts[index].id, layoutId) && ViewEquals(view.layouts[index].collectionId, collection_))
            {
                return true;
            }
        }
        return false;
    }

    // Checks overlay and underlay commands with one set of rules; control gives the lane and the
    // action number. Actions 8 to 11 concern channels and 13 to 17 have their own branches. The
    // rest name a layout in text1, most of them also a scene in text2, and carry the collection in
    // text6.
    bool SceneChannel(const SceneChannelControl& control)
    {
        const std::uint32_t action = control.action;
        const std::wstring text1 = Value(payload_.text1);
        const std::wstring text2 = Value(payload_.text2);
        const std::wstring text4 = Value(payload_.text4);
        const std::wstring text6 = Value(payload_.text6);
        if (action == 16 || action == 17)
        {
            // Action 17 must leave text4 empty and action 16 must fill it. The collection in text6
            // is optional here but must be the active one when given.
            return Bounded(text1) && Bounded(text2) && (text6.empty() || text6 == collection_) && text4.size() <= 512 &&
                   text4.empty() == (action == 17);
        }
        if (action == 15)
        {
            return Bounded(text1) && text2 == collection_ && text4.size() <= 512 && MutationInteger(payload_, 1) <= 60000;
        }
        if (action == 14)
        {
            const auto within = [](double value, double low, double high) { return value >= low && value <= high; };
            // Width and height in numbers 4 and 5 must be at least 1, while the offsets in 2 and 3
            // may be negative. Number 6 may reach 36000 either way. NaN fails every range. The
            // layer lookup comes last, as it reads the snapshot.
            return text2 == collection_ && !text1.empty() && within(payload_.number4, 1.0, 100000.0) &&
                   within(payload_.number5, 1.0, 100000.0) && within(payload_.number2, -100000.0, 100000.0) &&
                   within(payload_.number3, -100000.0, 100000.0) && within(payload_.number6, -36000.0, 36000.0) &&
                   LayerOfCollection(control.lane, text1);
        }
        if (action == 13)
        {
            // Text1 and text2 both have to hold the collection, and the two switches are 0 or 1.
            return text1 == collection_ && text2 == collection_ && MutationFlag(payload_) <= 1 &&
                   MutationInteger(payload_, 1) <= 1;
        }
        if (action >= 8 && action <= 11)
        {
            if (text2 != collection_)
            {
                return false;
            }
            if (action == 8 || action == 9)
            {
                const std::uint32_t type = MutationInteger(payload_, 1);
                // The lanes differ in one member: overlay channels need a type of 1 or 2, underlay
                // channels a flag of 0 or 1. The name and a text4 of 1 to 32 characters are needed
                // in both.
                if (!Bounded(Value(payload_.text3)) || text4.empty() || text4.size() > 32 ||
                    (control.lane == 0 ? (type != 1 && type != 2) : MutationFlag(payload_) > 1))
                {
                    return false;
                }
                // Action 8 stops here, since it has no existing channel to look up; action 9 goes
                // on to the lookup.
                if (action == 8)
                {
                    return true;
                }
            }
            // Moves have four directions, numbered 1 to 4 in integer 8. Action 3 uses the same
            // range further down.
            if (action == 11 && (MutationInteger(payload_, 8) < 1 || MutationInteger(payload_, 8) > 4))
            {
                return false;
            }
            // Channels are looked up by row id here, whereas item actions 5 and 6 use the channel
            // key.
            return !text1.empty() && ChannelOfCollection(control.lane, text1, false);
        }
        if (text6 != collection_ || text1.empty())
        {
            return false;
        }
        // Commands with operation 140 share one number across lanes, so integer 1 has to say which
        // is meant: 2 for action 5, otherwise the lane.
        if (control.operation == 140 && MutationInteger(payload_, 1) != (action == 5 ? 2u : control.lane))
        {
            return false;
        }
        if (action == 3 && (MutationInteger(payload_, 8) < 1 || MutationInteger(payload_, 8) > 4))
        {
            return false;
        }
        // From here on the actions work inside a layout, which must belong to the active
        // collection.
        if (!LayoutOfCollection(text1))
        {
            return false;
        }
        // Action 12 concerns the whole layout, so no scene is needed.
        if (action == 12)
        {
            return true;
        }
        if (text2.empty() || !SceneOfCollection(text2))
        {
            return false;
        }
        if (action == 1)
        {
            return ItemOfScene(text4, text2) != nullptr;
        }
        if (action == 5 || action == 6)
        {
            // An empty channel is accepted for action 6 alone. A given channel is looked up by its
            // key, not by its row id.
            return text4.empty() ? action == 6 : ChannelOfCollection(control.lane, text4, true);
        }
        if (action == 7)
        {
            // Text4 and text5 name two transitions that may each be empty. Both integers are
            // limited to 60000.
            return TransitionAvailable(text4) && TransitionAvailable(Value(payload_.text5)) &&
                   MutationInteger(payload_, 1) <= 60000 && MutationInteger(payload_, 2) <= 60000;
        }
        return true;
    }

    // Creates a layered source from a template, either as a virtual set or as a multilayer source;
    // the flag tells which and must agree with the command.
    bool LayeredCreate()
    {
        const std::wstring templateName = Value(payload_.text2);
        const std::wstring name = Value(payload_.text3);
        const bool multilayer = id_ == Commands().multilayerCreate;
        // Integer 1 must be 24 for both commands. The flag must be non-zero for the multilayer
        // command and 0 for the virtual set. Both names need 1 to 240 characters.
        if (templateName.empty() || templateName.size() > 240 || name.empty() || name.size() > 240 ||
            MutationInteger(payload_, 1) != 24 || (MutationFlag(payload_) != 0) != multilayer ||
            MutationInteger(payload_, 2) > 1)
        {
            return false;
        }
        for (const LocalControlCommandField& field : Fields())
        {
            // The layout is matched against text4 and any other choice against text1.
            if (field.type == "choice" &&
                !IsOption(field, Value(field.key == "layoutId" ? payload_.text4 : payload_.text1)))
            {
                return false;
            }
        }
        return true;
    }

    // Checks edits of a layered scene item. The commands fall into three groups with different
    // members: layer edits, action 15 and the preset actions. Afterwards the choices are compared
    // with the field list and the item's source with the flag.
    bool Layered(std::uint32_t action)
    {
        const Ids& ids = Commands();
        const std::wstring scene = Value(payload_.text1);
        const std::wstring item = Value(payload_.text2);
        const std::wstring preset = Value(payload_.text3);
        if (scene.empty() || item.empty() || Value(payload_.text4).empty() || MutationFlag(payload_) > 1 ||
            MutationInteger(payload_, 1) != action)
        {
            return false;
        }
        if (EditsLayer(id_))
        {
            const std::uint32_t layer = MutationInteger(payload_, 8);
            const double value = payload_.number1;
            // Adding must leave the layer number at 0, geometry accepts 0 to 256 and the other
            // layer edits need 1 to 256. Infinity and NaN are refused, and visibility accepts just
            // 0 and 1.
            if (layer > 256 || (id_ == ids.layerAdd ? layer != 0 : (id_ != ids.layerGeometry && layer < 1)) ||
                !std::isfinite(value) || MutationInteger(payload_, 2) != 0 ||
                (id_ == ids.layerVisibility && value != 0.0 && value != 1.0))
            {
                return false;
            }
        }
        else if (action == 15)
        {
            if (!preset.empty() || MutationInteger(payload_, 2) != 0)
            {
                return false;
            }
        }
        else if (preset.empty() || preset.size() > 256 || MutationInteger(payload_, 2) > (action == 17 ? 60000u : 0u))
        {
            // Preset actions need a preset of 1 to 256 characters. Action 17 may add a value up to
            // 60000 in integer 2, the others must leave it at 0.
            return false;
        }
        for (const LocalControlCommandField& field : Fields())
        {
            if (field.type != "choice")
            {
                continue;
            }
            // These four keys share text3, as one command uses that member for one kind of value.
            const bool third = field.key == "property" || field.key == "fit" || field.key == "sourceId" ||
                               field.key == "direction";
            const std::wstring value =
                Value(third ? payload_.text3 : field.key == "sceneItemId" ? payload_.text2 : payload_.text4);
            if (!IsOption(field, value))
            {
                return false;
            }
        }
        const OrvexRuntimeCoreSceneItemView* found = ItemOfScene(item, scene);
        const OrvexRuntimeCoreSourceView* source = found == nullptr ? nullptr : LayeredPresetSource(View(), *found);
        // The flag must be 1 exactly when the source has type 86. A missing item or source fails,
        // so the flag can't steer the edit to the wrong kind of source.
        return source != nullptr && (source->sourceType == 86) == (MutationFlag(payload_) == 1);
    }

    // The scene of the panel, an optional layout and the rows to skip within the
    // field's bounds (the integer reader keeps only the low 32 bits of what it got).
    bool SceneSources()
    {
        const CommandFieldList& fields = Fields();
        const std::wstring layout = Value(payload_.text4);
        // Three fields are expected: scenes, layouts and the number to skip, whose own maximum is
        // the limit. The size test comes first because the fields are indexed.
        return fields.size() == 3 && IsOption(fields[0], Value(payload_.text1)) &&
               (layout.empty() || IsOption(fields[1], layout)) && Value(payload_.text2) == collection_ &&
               MutationInteger(payload_, 1) <= fields[2].maximum;
    }

    // Checks the context menu edits. Calls from outside the desktop follow the field list through
    // Generic(); desktop calls are checked straight against the snapshot and don't build the list.
    bool Placement()
    {
        if (!fromDesktop_)
        {
            return Generic();
        }
        const PlacementOptionRow* row = PlacementOption(id_);
        // Integer 1 is an index into the choices, so with four choices 0 to 3 pass and 4 is
        // refused. Rows without choices are not limited here.
        if (row != nullptr && !row->choices.empty() && MutationInteger(payload_, 1) >= row->choices.size())
        {
            return false;
        }
        const std::wstring scene = Value(payload_.text1);
        const OrvexRuntimeCoreSceneView* found = nullptr;
        if (scene.empty() || !SceneOfCollection(scene, &found))
        {
            return false;
        }
        if (id_ == Commands().sceneVisibility)
        {
            // Scene visibility needs no item, but scenes of type 3 are excluded.
            return found->sceneType != 3;
        }
        const OrvexRuntimeCoreSceneItemView* item = ItemOfScene(Value(payload_.text2), scene);
        if (Value(payload_.text2).empty() || item == nullptr)
        {
            return false;
        }
        // Options with choices also need the item's source to exist in the snapshot; the other
        // edits are done once the item is found.
        return row == nullptr || row->choices.empty() || FindSource(View(), item->sourceId) != nullptr;
    }

    bool AttachTransform() const
    {
        std::uint32_t size = 0;
        double numbers[5]{};
        // The structure is a 32-bit size at offset 0 and five doubles from offset 8, which makes 8
        // + 5 * 8 = 48 bytes. memcpy reads them without assuming that the buffer is aligned for
        // doubles.
        std::memcpy(&size, payload_.transform, sizeof(size));
        std::memcpy(numbers, payload_.transform + 8, sizeof(numbers));
        for (const double number : numbers)
        {
            if (number != 0.0)
            {
                return false;
            }
        }
        // The stored size must equal that length, so a zeroed buffer without a size is refused.
        return size == 48;
    }

    // Every field of the command holds what the payload carries for it.
    bool Generic()
    {
        const Ids& ids = Commands();
        // Each field key is mapped to the payload member that carries it. A new choice field with
        // an unlisted key is compared with text1, so a key stored elsewhere needs its own branch.
        for (const LocalControlCommandField& field : Fields())
        {
            // Text fields are read from text3 and must not be empty. The keys "color" and
            // "content" are exempt because their values travel in other members.
            if (field.type == "text" && field.key != "color" && field.key != "content" &&
                !Bounded(Value(payload_.text3)))
            {
                return false;
            }
            if (field.type != "choice")
            {
                continue;
            }
            std::wstring value;
            if (field.key == "move")
            {
                value = std::to_wstring(MutationInteger(payload_, 8));
            }
            else if (field.key == "direction" && IsSourceTransition(id_))
            {
                // Source transitions store the direction in the flag: non-zero is "in", 0 is
                // "out". For other commands this key falls through to the later branches.
                value = MutationFlag(payload_) != 0 ? L"in" : L"out";
            }
            else if (field.key == "transitionId")
            {
                value = Value(payload_.text4);
            }
            else if (field.key == "value" && PlacementOption(id_) != nullptr)
            {
                value = std::to_wstring(MutationInteger(payload_, 1));
            }
            else if (field.key == "fitMode" && (id_ == ids.gridFit || id_ == ids.gridCount))
            {
                // FocusedSetting() has already made sure that settings is not null and has one
                // entry, which this dereference depends on.
                value = Value(static_cast<const OrvexRuntimeCoreSourceSettingArg*>(payload_.settings)->textValue);
            }
            else if (field.key == "sceneItemId" || (field.key == "sourceId" && id_ == ids.attach))
            {
                value = Value(payload_.text2);
            }
            else if (field.key == "layoutId")
            {
                // The layout sits in text1 for layout commands, in text4 for source.attach and in
                // text5 otherwise.
                value = Value(IsLayoutCommand(id_) ? payload_.text1 : id_ == ids.attach ? payload_.text4 : payload_.text5);
            }
            else
            {
                value = Value(payload_.text1);
            }
            if (!IsOption(field, value))
            {
                return false;
            }
        }
        // Options alone do not prove that an item lies in the chosen scene, as each field is
        // tested separately. The pair is therefore looked up together.
        if (IsInstanceCommand(id_))
        {
            return payload_.text1 != nullptr && payload_.text2 != nullptr &&
                   ItemOfScene(Value(payload_.text2), Value(payload_.text1)) != nullptr;
        }
        return true;
    }

    CommandRegistry& registry_;
    const std::uint32_t id_;
    // Borrowed from the caller, along with the texts it points to.
    const Payload& payload_;
    // Selects the snapshot rules in Placement() and lifts a few limits, such as 128 characters for
    // switcher names.
    const bool fromDesktop_;
    // Empty until Run() or one of the early rule sets assigns it. Fields() reads it once, at its
    // first call.
    std::wstring collection_;
    // An empty optional means not built yet, which differs from a built list without fields.
    std::optional<CommandFieldList> fields_;
    std::unique_ptr<Snapshot> snapshot_;
};

} // namespace

// Makes a fresh checker for each call, so no field list or snapshot is carried over to the next
// payload and each check sees the workspace as it is then.
bool ValidateWorkspaceControlPayload(CommandRegistry& registry, std::uint32_t commandId,
                                     const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop)
{
    return Validation(registry, commandId, payload, fromDesktop).Run();
}

} // namespace Orvex::Native::Automation
