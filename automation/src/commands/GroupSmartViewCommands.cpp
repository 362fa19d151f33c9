// Dynamic source groups, scene groups and smart views (multiviews) of a collection.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <array>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// Each id is looked up by command name when the struct is built, so the functions below compare
// plain numbers instead of strings.
struct GroupIds
{
    std::uint32_t sourceGroupCreate = CommandIdOf(L"dynamic.sourceGroup.create");
    std::uint32_t sourceGroupUpdate = CommandIdOf(L"dynamic.sourceGroup.update");
    std::uint32_t sourceGroupDelete = CommandIdOf(L"dynamic.sourceGroup.delete");
    std::uint32_t sceneGroupCreate = CommandIdOf(L"scene.group.create");
    std::uint32_t sceneGroupRename = CommandIdOf(L"scene.group.rename");
    std::uint32_t sceneGroupDelete = CommandIdOf(L"scene.group.delete");
    std::uint32_t viewCreate = CommandIdOf(L"workspace.smartView.create");
    std::uint32_t viewUpdate = CommandIdOf(L"workspace.smartView.update");
    std::uint32_t viewDelete = CommandIdOf(L"workspace.smartView.delete");
    std::uint32_t sceneAdd = CommandIdOf(L"workspace.smartView.scene.add");
    std::uint32_t sceneRemove = CommandIdOf(L"workspace.smartView.scene.remove");
    std::uint32_t sceneMove = CommandIdOf(L"workspace.smartView.scene.move");
};

// Built on the first call and kept as a function-local static, so the lookups run once, and not
// while the globals of the program are still being set up.
const GroupIds& Ids()
{
    static const GroupIds ids;
    return ids;
}

// One behavior in its three forms: the parameter text a caller sends, the number that goes into
// the payload and the message key of the label shown.
struct Behavior
{
    const wchar_t* value;
    std::uint32_t number;
    const wchar_t* labelKey;
};

// DynamicSourceGroupFields offers these rows and DynamicSourceGroupPayload accepts them, so a row
// added here is both shown and understood. The text "showAll", for example, ends up as integer 2.
constexpr std::array<Behavior, 3> kBehaviors{{{L"none", 0, L"automation.dynamicSourceGroup.none"},
                                              {L"showOne", 1, L"automation.dynamicSourceGroup.showOne"},
                                              {L"showAll", 2, L"automation.dynamicSourceGroup.showAll"}}};

// These three change the scene list of an existing view. They need the view and a scene, but none
// of the view's own settings.
bool IsSceneListCommand(std::uint32_t id)
{
    const GroupIds& ids = Ids();
    return id == ids.sceneAdd || id == ids.sceneRemove || id == ids.sceneMove;
}

bool IsSmartViewCommand(std::uint32_t id)
{
    const GroupIds& ids = Ids();
    return id == ids.viewCreate || id == ids.viewUpdate || id == ids.viewDelete || IsSceneListCommand(id);
}

// The first character must be a digit because std::stoul alone would skip leading blanks and
// accept a sign, turning "-1" into a huge unsigned value. Empty text and text such as " 3" or "+3"
// throw std::invalid_argument.
std::uint32_t UnsignedNumber(const std::wstring& text)
{
    if (text.empty() || text.front() < L'0' || text.front() > L'9')
    {
        throw std::invalid_argument("Invalid number");
    }
    return static_cast<std::uint32_t>(std::stoul(text));
}

// Builds the form in stages and returns as soon as a command has what it needs: every command but
// create gets the target view, delete stops there, the scene list commands stop after the scene
// and the move, and create and update go on to the settings.
void SmartViewFields(FieldContext& context)
{
    const GroupIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    if (id != ids.viewCreate)
    {
        LocalControlCommandField& target =
            AddRequiredField(context.fields, "multiviewId", L"automation.smartView.target", "choice");
        for (std::uint64_t index = 0; index < view.multiviewCount; ++index)
        {
            const OrvexRuntimeCoreMultiviewView& row = view.multiviews[index];
            // Scene list commands offer only views that show scenes and have scene selection 3. A
            // view with selection 1 can thus still be chosen for update or delete, but not for
            // adding a scene.
            if (ViewEquals(row.collectionId, context.collectionId) &&
                (!IsSceneListCommand(id) || (row.showScenes != 0 && row.sceneSelection == 3)))
            {
                target.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    if (id == ids.viewDelete)
    {
        return;
    }
    if (IsSceneListCommand(id))
    {
        LocalControlCommandField& scene = AddRequiredField(
            context.fields, "sceneId", L"assistant.workspace.scene.WorkspaceCommandModel.WorkspaceControlFields4",
            "choice");
        for (std::uint64_t index = 0; index < view.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& row = view.scenes[index];
            // Scenes managed by the system are not offered, even when they belong to this
            // collection.
            if (ViewEquals(row.collectionId, context.collectionId) && row.managedBySystem == 0)
            {
                scene.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
        if (id == ids.sceneMove)
        {
            LocalControlCommandField& move = AddRequiredField(
                context.fields, "move", L"assistant.workspace.move.WorkspaceCommandModel.WorkspaceControlFields",
                "choice");
            // The values 3 to 6 are list action numbers, not positions: GroupSmartViewPayload
            // passes the chosen one straight to SetListAction, where 1 and 2 already stand for add
            // and remove. Renumbering an option here would change the action that is sent.
            move.options.push_back(
                {L"3", AutomationUiMessage(L"assistant.workspace.up.WorkspaceCommandModel.WorkspaceControlFields2"), {}});
            move.options.push_back(
                {L"4", AutomationUiMessage(L"assistant.workspace.down.WorkspaceCommandModel.WorkspaceControlFields2"), {}});
            move.options.push_back({L"5", AutomationUiMessage(L"assistant.workspace.first"), {}});
            move.options.push_back({L"6", AutomationUiMessage(L"assistant.workspace.last"), {}});
        }
        return;
    }
    // Only create and update get this far, and both ask for the full set of settings, so an update
    // states every setting again rather than just the changed ones.
    AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.WorkspaceControlFields4",
                     "text");
    AddOnOffField(context.fields, "showPreview", L"layoutOutputDock.preview");
    AddOnOffField(context.fields, "showProgram", L"layoutOutputDock.program");
    AddOnOffField(context.fields, "showScenes", L"option.160c0535e5c3c137");
    LocalControlCommandField& selection =
        AddRequiredField(context.fields, "sceneSelection", L"ui.1c270556fd5e9377", "choice");
    // The values are numbers written as text, which the payload parses into integer 3. Value 3 is
    // the one a view must have before its scene list can be edited.
    selection.options.push_back({L"1", AutomationUiMessage(L"option.00903b6eb4ddc8e7"), {}});
    selection.options.push_back({L"2", AutomationUiMessage(L"option.a6dfd05b25fe7a2e"), {}});
    selection.options.push_back({L"3", AutomationUiMessage(L"option.494ca78f7374e46f"), {}});
    // The chosen value is sent as integer 4, so the 6 by 2 grid travels as 2; the label never
    // leaves the form.
    LocalControlCommandField& grid = AddRequiredField(context.fields, "grid", L"ui.04d097e4b348fad7", "choice");
    // The fixed grids read the same in every language.
    grid.options.push_back({L"1", L"4 \u00D7 2", {}});
    grid.options.push_back({L"2", L"6 \u00D7 2", {}});
    grid.options.push_back({L"3", L"8 \u00D7 2", {}});
    grid.options.push_back({L"4", AutomationUiMessage(L"option.309b302f333cebc4"), {}});
    grid.options.push_back({L"5", AutomationUiMessage(L"option.bf0ef886817535d0"), {}});
    grid.options.push_back({L"6", AutomationUiMessage(L"option.af32e1e064093e0b"), {}});
}

} // namespace

// Returns false with the fields untouched when the command is none of the three, which tells the
// caller that the form has to come from elsewhere.
bool DynamicSourceGroupFields(FieldContext& context)
{
    const GroupIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    if (id != ids.sourceGroupCreate && id != ids.sourceGroupUpdate && id != ids.sourceGroupDelete)
    {
        return false;
    }
    if (id != ids.sourceGroupCreate)
    {
        LocalControlCommandField& group =
            AddRequiredField(context.fields, "groupId", L"automation.dynamicSourceGroup.target", "choice");
        const OrvexRuntimeCoreDomainSnapshot& view = context.View();
        for (std::uint64_t index = 0; index < view.dynamicSourceGroupCount; ++index)
        {
            const OrvexRuntimeCoreDynamicSourceGroupView& row = view.dynamicSourceGroups[index];
            // The group named "Default" is missing from the choice for delete but stays in the one
            // for update. The test goes by the stored name, not by an id or a flag.
            if (ViewEquals(row.collectionId, context.collectionId) &&
                !(id == ids.sourceGroupDelete && ViewEquals(row.name, L"Default")))
            {
                group.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    // Delete needs only the target, while create and update share the name and the behavior.
    if (id != ids.sourceGroupDelete)
    {
        AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.WorkspaceControlFields2",
                         "text");
        LocalControlCommandField& behavior =
            AddRequiredField(context.fields, "behavior", L"automation.dynamicSourceGroup.behavior", "choice");
        for (const Behavior& row : kBehaviors)
        {
            behavior.options.push_back({row.value, AutomationUiMessage(row.labelKey), {}});
        }
    }
    return true;
}

// Serves two families: smart view commands are passed on to SmartViewFields, scene group commands
// are handled here. Any other command returns false and leaves the fields as they were.
bool GroupSmartViewFields(FieldContext& context)
{
    const GroupIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    if (IsSmartViewCommand(id))
    {
        SmartViewFields(context);
        return true;
    }
    if (id != ids.sceneGroupCreate && id != ids.sceneGroupRename && id != ids.sceneGroupDelete)
    {
        return false;
    }
    if (id != ids.sceneGroupCreate)
    {
        LocalControlCommandField& group =
            AddRequiredField(context.fields, "sceneGroupId", L"automation.sceneGroup.target", "choice");
        const OrvexRuntimeCoreDomainSnapshot& view = context.View();
        // The pro flag sits in the loop condition, so without it the loop ends before the first
        // row: the required field is still there, but it has no options to choose from.
        for (std::uint64_t index = 0; context.pro && index < view.sceneGroupCount; ++index)
        {
            const OrvexRuntimeCoreSceneGroupView& row = view.sceneGroups[index];
            if (ViewEquals(row.collectionId, context.collectionId))
            {
                group.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    if (id != ids.sceneGroupDelete)
    {
        AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.WorkspaceControlFields3",
                         "text");
    }
    return true;
}

// An empty optional means the command belongs to another family. A value means it was handled
// here, and carries what Finish or Refuse returned.
std::optional<bool> DynamicSourceGroupPayload(PayloadBuilder& builder)
{
    const GroupIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (id != ids.sourceGroupCreate && id != ids.sourceGroupUpdate && id != ids.sourceGroupDelete)
    {
        return std::nullopt;
    }
    // The three texts are set alike for every command of the family, although the form asks create
    // for no groupId and delete for no name.
    builder.SetText(1, builder.ReadText("groupId"));
    builder.SetText(2, builder.collectionId);
    builder.SetText(3, builder.ReadText("name"));
    if (id != ids.sourceGroupDelete)
    {
        const std::wstring behavior = builder.ReadText("behavior");
        const Behavior* match = nullptr;
        for (const Behavior& row : kBehaviors)
        {
            // The loop runs through the whole table and keeps an earlier hit when a later row
            // differs. The values are distinct, so at most one row matches: "showOne" leaves the
            // second row, with number 1.
            match = behavior == row.value ? &row : match;
        }
        // A behavior text outside the table, an empty one included, is refused before Finish is
        // reached. Delete skips this check because it has no behavior.
        if (match == nullptr)
        {
            return builder.Refuse(L"automation.dynamicSourceGroup.unavailable");
        }
        builder.SetInteger(1, match->number);
    }
    return builder.Finish();
}

// For both families a create passes the collection and no target to Tail, while the other commands
// pass the target and no collection. The result is empty for a command of neither family.
std::optional<bool> GroupSmartViewPayload(PayloadBuilder& builder)
{
    const GroupIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (id == ids.sceneGroupCreate || id == ids.sceneGroupRename || id == ids.sceneGroupDelete)
    {
        const std::wstring name = builder.ReadText("name");
        if (id == ids.sceneGroupCreate)
        {
            return builder.Tail({}, builder.collectionId, name);
        }
        return builder.Tail(builder.ReadText("sceneGroupId"), {}, name);
    }
    if (!IsSmartViewCommand(id))
    {
        return std::nullopt;
    }
    const std::wstring name = builder.ReadText("name");
    if (id == ids.viewCreate || id == ids.viewUpdate)
    {
        // The settings go by position: preview is the flag, then program, scenes, selection and
        // grid are integers 1 to 4. Preview on, program off, scenes on, selection 3 and the 8 by 2
        // grid give flag 1 and integers 0, 1, 3, 3.
        builder.SetFlag(builder.ReadRequiredBoolean("showPreview") ? 1 : 0);
        builder.SetInteger(1, builder.ReadRequiredBoolean("showProgram") ? 1 : 0);
        builder.SetInteger(2, builder.ReadRequiredBoolean("showScenes") ? 1 : 0);
        builder.SetInteger(3, UnsignedNumber(builder.ReadText("sceneSelection")));
        builder.SetInteger(4, UnsignedNumber(builder.ReadText("grid")));
    }
    if (IsSceneListCommand(id))
    {
        // The scene travels in the identifier list because the target slot of Tail is taken by the
        // view.
        builder.AddIdentifier(builder.ReadText("sceneId"));
        // Only the branch chosen is evaluated, so "move" is read for the move command alone. Read
        // for add or remove, an empty text would make UnsignedNumber throw.
        builder.SetListAction(id == ids.sceneAdd ? 1 : id == ids.sceneRemove ? 2 : UnsignedNumber(builder.ReadText("move")));
    }
    if (id == ids.viewCreate)
    {
        return builder.Tail({}, builder.collectionId, name);
    }
    return builder.Tail(builder.ReadText("multiviewId"), {}, name);
}

} // namespace Orvex::Native::Automation
