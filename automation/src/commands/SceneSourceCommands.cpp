// The general section of both builders: one target (a scene, a shared source or a
// placement of a source in a scene), then the fields of the scene and source list
// commands; and the scene activation command.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/ScenePanelProjection.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// Command ids looked up by name when the object is built, so the code below can compare numbers
// instead of strings.
struct SceneSourceIds
{
    std::uint32_t create = CommandIdOf(L"scene.create");
    std::uint32_t remove = CommandIdOf(L"scene.remove");
    std::uint32_t rename = CommandIdOf(L"scene.rename");
    std::uint32_t duplicate = CommandIdOf(L"scene.duplicate");
    std::uint32_t orderMove = CommandIdOf(L"scene.order.move");
    std::uint32_t visibility = CommandIdOf(L"scene.visibility.set");
    std::uint32_t sources = CommandIdOf(L"scene.sources.get");
    std::uint32_t sourceRename = CommandIdOf(L"source.rename");
    std::uint32_t sourceOrderMove = CommandIdOf(L"source.order.move");
    std::uint32_t transitionSet = CommandIdOf(L"source.transition.set");
    std::uint32_t transitionClear = CommandIdOf(L"source.transition.clear");
    std::uint32_t transitionGet = CommandIdOf(L"source.transition.get");
    std::uint32_t activate = CommandIdOf(L"scene.activate");
    std::uint32_t solidColor = CommandIdOf(L"source.solid.color.set");
    std::uint32_t textContent = CommandIdOf(L"source.text.content.set");
    std::uint32_t gridFit = CommandIdOf(L"source.cameraGrid.fitMode.set");
    std::uint32_t gridCount = CommandIdOf(L"source.cameraGrid.participantCount.set");
};

// The static is built on the first call and shared afterwards, so the names are resolved once; C++
// makes that initialisation safe across threads.
const SceneSourceIds& Ids()
{
    static const SceneSourceIds ids;
    return ids;
}

// Sets the transition commands apart because TargetScenes offers them no hidden scenes.
bool IsTransitionTarget(std::uint32_t id)
{
    const SceneSourceIds& ids = Ids();
    return id == ids.transitionSet || id == ids.transitionClear || id == ids.transitionGet;
}

// The scenes a command of the general section may target, in snapshot order.
std::vector<const OrvexRuntimeCoreSceneView*> TargetScenes(const FieldContext& context)
{
    std::vector<const OrvexRuntimeCoreSceneView*> scenes;
    const SceneSourceIds& ids = Ids();
    // Below Pro these two commands get no targets at all: the field is still added, but its choice
    // list stays empty.
    if ((context.commandId == ids.remove || context.commandId == ids.visibility) && !context.pro)
    {
        return scenes;
    }
    const bool visibleOnly = IsTransitionTarget(context.commandId);
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[index];
        // Hidden scenes remain valid targets, since a command such as scene.visibility.set has to
        // reach them; only the transition commands leave them out.
        if (SceneTargetScene(scene, context.collectionId) && !(visibleOnly && scene.isHidden != 0))
        {
            scenes.push_back(&scene);
        }
    }
    return scenes;
}

// Offers the sources available in the active collection, narrowed to those the command can work
// on. The colour command takes type 12, the two grid commands type 25, and the text command asks
// InlineTextSource; other commands get no further narrowing.
void AppendSharedSources(FieldContext& context, LocalControlCommandField& field)
{
    const SceneSourceIds& ids = Ids();
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = view.sources[index];
        if (source.availableInActiveCollection == 0)
        {
            continue;
        }
        if ((context.commandId == ids.solidColor && source.sourceType != 12) ||
            (context.commandId == ids.textContent && !InlineTextSource(source)) ||
            ((context.commandId == ids.gridFit || context.commandId == ids.gridCount) && source.sourceType != 25))
        {
            continue;
        }
        field.options.push_back({ViewText(source.id), ViewText(source.name), {}});
    }
}

// The option values are numbers written as text. GeneralSectionPayload parses the chosen one with
// std::stol and sends it as integer 8, so a value that is not a whole number would make the
// payload throw.
void AppendMoveField(CommandFieldList& fields)
{
    LocalControlCommandField& move =
        AddRequiredField(fields, "move", L"assistant.workspace.move.WorkspaceCommandModel.WorkspaceControlFields2",
                         "choice");
    move.options.push_back(
        {L"1", AutomationUiMessage(L"assistant.workspace.up.WorkspaceCommandModel.WorkspaceControlFields3"), {}});
    move.options.push_back(
        {L"2", AutomationUiMessage(L"assistant.workspace.down.WorkspaceCommandModel.WorkspaceControlFields3"), {}});
    move.options.push_back(
        {L"3", AutomationUiMessage(L"assistant.workspace.first.WorkspaceCommandModel.WorkspaceControlFields"), {}});
    move.options.push_back(
        {L"4", AutomationUiMessage(L"assistant.workspace.last.WorkspaceCommandModel.WorkspaceControlFields"), {}});
}

// Fields for scene.sources.get. The scene list follows the panel's visibility rule instead of
// TargetScenes, with the secondary flag used below Pro and type 3 left out at both levels.
void SceneSourcesFields(FieldContext& context)
{
    LocalControlCommandField& scene = AddRequiredField(
        context.fields, "sceneId", L"assistant.workspace.scene.WorkspaceCommandModel.WorkspaceControlFields5", "choice");
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& row = view.scenes[index];
        if (ViewEquals(row.collectionId, context.collectionId) && IsUserScenePanelVisible(row, !context.pro, false))
        {
            scene.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    LocalControlCommandField& layout = AddRequiredField(
        context.fields, "layoutId", L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields8",
        "choice");
    // AddRequiredField is used for its setup only; the field is then made optional, as is the
    // offset below.
    layout.required = false;
    AppendCollectionLayouts(layout, view, context.collectionId);
    LocalControlCommandField& offset =
        AddRequiredField(context.fields, "offset", L"automation.scene.sources.offset", "integer");
    offset.required = false;
    // The default is text, like the other field values, while the maximum is a number. The payload
    // reads the offset back with ReadInteger.
    offset.defaultValue = L"0";
    offset.maximum = 100000;
}

} // namespace

// The base rule for targets of the general section. It does not look at isHidden, so a caller that
// wants visible scenes only must test that itself, as TargetScenes does.
bool SceneTargetScene(const OrvexRuntimeCoreSceneView& scene, std::wstring_view collectionId) noexcept
{
    return ViewEquals(scene.collectionId, collectionId) && scene.managedBySystem == 0 && scene.sceneType != 3;
}

// Starts from the same three conditions as SceneTargetScene and adds one for type 1: such a scene
// qualifies only if both reference ids are empty. A type 1 scene with sourceReferenceSceneId "a"
// is refused, while a scene of type 0 with the same reference is accepted.
bool SceneCanActivate(const OrvexRuntimeCoreSceneView& scene, std::wstring_view collectionId) noexcept
{
    if (!ViewEquals(scene.collectionId, collectionId) || scene.managedBySystem != 0 || scene.sceneType == 3)
    {
        return false;
    }
    return scene.sceneType != 1 || (ViewEmpty(scene.sourceReferenceSceneId) && ViewEmpty(scene.sourceReferenceSceneItemId));
}

// Tells whether the text of a type 8 source is held in the source itself. The settings can only
// rule a source out, so one with no settings at all passes.
bool InlineTextSource(const OrvexRuntimeCoreSourceView& source) noexcept
{
    if (source.sourceType != 8)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < source.settingCount; ++index)
    {
        const OrvexRuntimeCoreSourceSettingView& setting = source.settings[index];
        // The kind is checked before booleanValue is read, so a "readFromFile" setting of another
        // kind does not exclude the source.
        if (ViewEquals(setting.key, L"readFromFile") && setting.kind == 1 && setting.booleanValue != 0)
        {
            return false;
        }
        // A missing or empty "textType" counts as plain text. A value such as "file" is neither
        // empty nor one of the two spellings, so it excludes the source.
        if (ViewEquals(setting.key, L"textType") && !ViewEmpty(setting.textValue) &&
            !ViewEquals(setting.textValue, L"Text") && !ViewEquals(setting.textValue, L"text"))
        {
            return false;
        }
    }
    return true;
}

// Returns false before adding a field when the command is another one, so the caller can tell
// whether the fields were provided here. SceneActivationPayload is its counterpart and reads the
// same "sceneId" and "take" keys.
bool SceneActivationFields(FieldContext& context)
{
    if (context.commandId != Ids().activate)
    {
        return false;
    }
    LocalControlCommandField& scene = AddRequiredField(
        context.fields, "sceneId", L"assistant.workspace.scene.WorkspaceCommandModel.WorkspaceControlFields", "choice");
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        if (SceneCanActivate(view.scenes[index], context.collectionId))
        {
            scene.options.push_back({ViewText(view.scenes[index].id), ViewText(view.scenes[index].name), {}});
        }
    }
    // Optional with the default "false"; the payload sets its flag only if the field is present.
    LocalControlCommandField& take = AddOnOffField(context.fields, "take", L"automation.scene.activate.take");
    take.required = false;
    take.defaultValue = L"false";
    return true;
}

// Adds the target field first, then the command's own fields, and lets PlacementFields add its
// part last. The tests for instance and source commands must keep the order used in
// GeneralSectionPayload, or the form would ask for one id while the payload reads another.
void GeneralSectionFields(FieldContext& context)
{
    const SceneSourceIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    // Has a field set of its own and returns early, so neither the target choice nor the placement
    // fields are added.
    if (id == ids.sources)
    {
        SceneSourcesFields(context);
        return;
    }
    // A new scene has no existing target, so create skips the choice and goes on to the name.
    if (id != ids.create)
    {
        if (IsInstanceCommand(id))
        {
            LocalControlCommandField& field =
                AddRequiredField(context.fields, "sceneItemId", L"assistant.workspace.instance", "choice");
            const OrvexRuntimeCoreDomainSnapshot& view = context.View();
            // The outer loop runs over scenes, so the placements are listed scene by scene, and
            // each label is built from the scene as well as the item. Items of scenes that are no
            // valid target never appear.
            for (const OrvexRuntimeCoreSceneView* scene : TargetScenes(context))
            {
                for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
                {
                    const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
                    if (ViewEquals(item.sceneId, ViewText(scene->id)))
                    {
                        field.options.push_back({ViewText(item.id), InstanceLabel(view, *scene, item), {}});
                    }
                }
            }
        }
        else if (IsSourceAddressedCommand(id))
        {
            LocalControlCommandField& field = AddRequiredField(
                context.fields, "sourceId", L"assistant.workspace.source.WorkspaceCommandModel.WorkspaceControlFields4",
                "choice");
            AppendSharedSources(context, field);
        }
        else
        {
            LocalControlCommandField& field = AddRequiredField(
                context.fields, "sceneId", L"assistant.workspace.scene.WorkspaceCommandModel.WorkspaceControlFields6",
                "choice");
            for (const OrvexRuntimeCoreSceneView* scene : TargetScenes(context))
            {
                field.options.push_back({ViewText(scene->id), ViewText(scene->name), {}});
            }
        }
    }
    if (id == ids.create || id == ids.rename || id == ids.duplicate || id == ids.sourceRename)
    {
        AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.WorkspaceControlFields5",
                         "text");
    }
    else if (id == ids.visibility)
    {
        AddOnOffField(context.fields, "visible", L"automation.sourceAttach.visible.WorkspaceCommandModel.WorkspaceControlFields5");
    }
    else if (id == ids.orderMove || id == ids.sourceOrderMove)
    {
        AppendMoveField(context.fields);
    }
    PlacementFields(context);
}

// An empty optional means that the command is not the activation command and the builder is
// untouched. Otherwise the value is the result of Tail.
std::optional<bool> SceneActivationPayload(PayloadBuilder& builder)
{
    if (builder.commandId != Ids().activate)
    {
        return std::nullopt;
    }
    const std::wstring name = builder.ReadText("name");
    const std::wstring scene = builder.ReadText("sceneId");
    // An absent "take" leaves the flag unset; a present one writes 1 or 0 explicitly.
    if (builder.Has("take"))
    {
        builder.SetFlag(builder.ReadRequiredBoolean("take") ? 1 : 0);
    }
    return builder.Tail(scene, builder.collectionId, name);
}

// Turns the fields from GeneralSectionFields into the payload. The target is the scene or source
// id, and second is the caller's value unless the command is an instance command, which puts the
// scene item id there, or create, which puts the collection id there.
bool GeneralSectionPayload(PayloadBuilder& builder, std::wstring second)
{
    const SceneSourceIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (id == ids.sources)
    {
        // The slot numbers are fixed by position: scene in 1, collection in 2, layout in 4, and
        // the offset as integer 1. Finish closes this payload directly, without the placement step
        // or Tail.
        builder.SetText(1, builder.ReadText("sceneId"));
        builder.SetText(2, builder.collectionId);
        builder.SetText(4, builder.ReadText("layoutId"));
        builder.SetInteger(1, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    std::wstring target;
    if (IsInstanceCommand(id))
    {
        second = builder.ReadText("sceneItemId");
        // The request names only the placement, so its scene is looked up here. The pointer in
        // found refers to snapshot data, and the scene id is therefore copied into target before
        // the snapshot leaves this block.
        const Snapshot snapshot(builder.registry);
        const OrvexRuntimeCoreSceneItemView* found = nullptr;
        // Stops at the first match. An empty id skips the search altogether and ends in the
        // refusal below, so it cannot match an item whose own id is empty.
        for (std::uint64_t index = 0; index < snapshot->sceneItemCount && found == nullptr && !second.empty(); ++index)
        {
            if (ViewEquals(snapshot->sceneItems[index].id, second))
            {
                found = &snapshot->sceneItems[index];
            }
        }
        if (found == nullptr)
        {
            return builder.Refuse(L"assistant.workspace.invalid");
        }
        target = ViewText(found->sceneId);
    }
    else if (IsSourceAddressedCommand(id))
    {
        target = builder.ReadText("sourceId");
    }
    else
    {
        target = builder.ReadText("sceneId");
    }
    if (id == ids.create)
    {
        // Create sends no target and puts the collection in second instead. Integers 2, 3, 4 and 5
        // are each set to 1.
        target.clear();
        second = builder.collectionId;
        for (int index = 2; index <= 5; ++index)
        {
            builder.SetInteger(index, 1);
        }
    }
    const std::wstring name = builder.ReadText("name");
    if (id == ids.visibility)
    {
        // Integer 8 carries the hidden state, so the answer is inverted: visible true sends 0,
        // false sends 1. The move commands use the same slot for their direction, which works
        // because one command never takes both branches.
        builder.SetInteger(8, builder.ReadRequiredBoolean("visible") ? 0 : 1);
    }
    else if (id == ids.orderMove || id == ids.sourceOrderMove)
    {
        const std::wstring move = builder.ReadText("move");
        std::size_t used = 0;
        const long value = std::stol(move, &used);
        // std::stol stops at the first character that is not a digit, so the whole text must have
        // been used. "2" gives used 1 of 1 and passes; "2x" gives 1 of 2 and throws. Empty text
        // already throws inside std::stol.
        if (used != move.size())
        {
            throw std::invalid_argument("Invalid move");
        }
        builder.SetInteger(8, static_cast<std::uint32_t>(value));
    }
    // Runs after second has its final value, since the placement part works with it. If it returns
    // false, the payload ends here and Tail is not called.
    if (!PlacementPayload(builder, second))
    {
        return false;
    }
    return builder.Tail(target, second, name);
}

} // namespace Orvex::Native::Automation
