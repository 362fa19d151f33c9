// Layered sources (virtual sets and multilayer sources): their creation, the edits of
// one layer and their zoom presets.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <array>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// The two creation commands have ids of their own. All others are paired with an action number,
// which selects the form fields and is sent as integer 1 of the payload.
struct LayeredIds
{
    std::uint32_t virtualSet = CommandIdOf(L"source.virtualSet.create");
    std::uint32_t multilayer = CommandIdOf(L"source.multilayer.create");
    // The order of the rows is free, but the numbers are not: code below tests ranges, with 17 to
    // 19 taking a preset name and 20 upwards editing a layer. A new action has to fall on the
    // right side of those limits.
    std::array<std::pair<std::uint32_t, std::uint32_t>, 10> actions{{
        {CommandIdOf(L"source.zoomPresets.restore"), 15},
        {CommandIdOf(L"source.zoomPreset.select"), 17},
        {CommandIdOf(L"source.zoomPreset.duplicate"), 18},
        {CommandIdOf(L"source.zoomPreset.delete"), 19},
        {CommandIdOf(L"source.layer.geometry.set"), 20},
        {CommandIdOf(L"source.layer.visibility.set"), 21},
        {CommandIdOf(L"source.layer.input.set"), 25},
        {CommandIdOf(L"source.layer.order.move"), 26},
        {CommandIdOf(L"source.layer.add"), 27},
        {CommandIdOf(L"source.layer.remove"), 28},
    }};
};

const LayeredIds& Ids()
{
    static const LayeredIds ids;
    return ids;
}

// The first text of each pair is the option value, which the payload hands on unchanged as the
// property; the second is the message key of its label.
constexpr std::pair<const wchar_t*, const wchar_t*> kGeometry[] = {
    {L"x", L"assistant.geometry.x.WorkspaceCommandModel.WorkspaceControlFields"},
    {L"y", L"assistant.geometry.y.WorkspaceCommandModel.WorkspaceControlFields"},
    {L"scaleX", L"automation.layered.scaleX"},
    {L"scaleY", L"automation.layered.scaleY"},
    {L"rotation", L"assistant.geometry.rotation.WorkspaceCommandModel.WorkspaceControlFields"},
};

// Both creation commands share this form. Which of the two was meant shows only in the payload,
// through its flag.
void CreateFields(FieldContext& context)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    LocalControlCommandField& scene = AddRequiredField(
        context.fields, "sceneId", L"assistant.workspace.scene.WorkspaceCommandModel.WorkspaceControlFields3", "choice");
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& row = view.scenes[index];
        // A scene is offered when it belongs to the collection, has type 0 or 2 and is not managed
        // by the system.
        if (ViewEquals(row.collectionId, context.collectionId) && (row.sceneType == 0 || row.sceneType == 2) &&
            row.managedBySystem == 0)
        {
            scene.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    AppendCollectionLayouts(AddRequiredField(context.fields, "layoutId",
                                             L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields5",
                                             "choice"),
                            view, context.collectionId);
    AddRequiredField(context.fields, "template", L"automation.layered.template", "text");
    AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.WorkspaceControlFields",
                     "text");
    LocalControlCommandField& visible = AddRequiredField(
        context.fields, "visible", L"automation.sourceAttach.visible.WorkspaceCommandModel.WorkspaceControlFields3",
        "boolean");
    visible.defaultValue = L"true";
    visible.options = BooleanOptions();
}

// Every action gets the scene item and the layout; the tests below add the rest by action number.
// Action 15 stops at those two fields, while 25 also gets a layer number and a source.
void ActionFields(FieldContext& context, std::uint32_t action)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    LocalControlCommandField& item =
        AddRequiredField(context.fields, "sceneItemId", L"automation.zoomPreset.source", "choice");
    for (std::uint64_t sceneIndex = 0; sceneIndex < view.sceneCount; ++sceneIndex)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[sceneIndex];
        if (!ViewEquals(scene.collectionId, context.collectionId) || scene.managedBySystem != 0)
        {
            continue;
        }
        const std::wstring sceneId = ViewText(scene.id);
        // All items are scanned once per scene, so the options come out grouped in the order of
        // the scenes.
        for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& row = view.sceneItems[index];
            // Null covers two cases that are skipped alike: the item lies in another scene, or its
            // source is not a layered one. Testing the scene first saves the source search for
            // items of other scenes.
            const OrvexRuntimeCoreSourceView* source = ViewEquals(row.sceneId, sceneId) ? LayeredPresetSource(view, row) : nullptr;
            // Actions 27 and 28, which add and remove a layer, accept only sources of type 86.
            // Items with a source of type 85 stay available to the other actions.
            if (source == nullptr || ((action == 27 || action == 28) && source->sourceType != 86))
            {
                continue;
            }
            item.options.push_back({ViewText(row.id), InstanceLabel(view, scene, row), {}});
        }
    }
    AppendCollectionLayouts(AddRequiredField(context.fields, "layoutId",
                                             L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields6",
                                             "choice"),
                            view, context.collectionId);
    // Adding a layer is the one layer edit that takes no layer number. LayeredSourcePayload
    // repeats this condition, so both must change together.
    const bool layer = action >= 20 && action != 27;
    if (layer)
    {
        LocalControlCommandField& number = AddRequiredField(
            context.fields, "layerNumber", action == 20 ? L"automation.layered.layerOrBase" : L"automation.layered.layer",
            "integer");
        // Number 0 is accepted for geometry alone, where the label covers the base as well; the
        // other layer edits count from 1.
        number.minimum = action == 20 ? 0 : 1;
        number.maximum = 256;
    }
    if (action == 20)
    {
        LocalControlCommandField& property = AddRequiredField(
            context.fields, "property", L"automation.motion.geometryProperty.WorkspaceCommandModel.WorkspaceControlFields",
            "choice");
        for (const auto& [value, key] : kGeometry)
        {
            property.options.push_back({value, AutomationUiMessage(key), {}});
        }
        LocalControlCommandField& value = AddRequiredField(
            context.fields, "value", L"assistant.settings.fieldValue.WorkspaceCommandModel.WorkspaceControlFields", "number");
        // One range serves all five properties, so it does not narrow for scale or rotation.
        value.minimum = -3600;
        value.maximum = 3600;
    }
    if (action == 25)
    {
        LocalControlCommandField& source = AddRequiredField(
            context.fields, "sourceId", L"assistant.workspace.source.WorkspaceCommandModel.WorkspaceControlFields3",
            "choice");
        // An empty source is a real choice here: it is offered as the unassigned option, so the
        // field must not insist on a value.
        source.required = false;
        source.options.push_back({L"", AutomationUiMessage(L"automation.layered.unassigned"), {}});
        for (std::uint64_t index = 0; index < view.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& row = view.sources[index];
            const std::uint32_t type = row.sourceType;
            // Types 85 and 86 are among those left out, the same two that LayeredPresetSource
            // accepts, so no layered source is offered as the input of a layer.
            if (row.availableInActiveCollection != 0 && type != 6 && type != 7 && type != 15 && type != 21 &&
                type != 35 && type != 85 && type != 86)
            {
                source.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    if (action == 26)
    {
        LocalControlCommandField& direction =
            AddRequiredField(context.fields, "direction", L"assistant.workspace.move", "choice");
        direction.options.push_back(
            {L"up", AutomationUiMessage(L"assistant.workspace.up.WorkspaceCommandModel.WorkspaceControlFields"), {}});
        direction.options.push_back(
            {L"down", AutomationUiMessage(L"assistant.workspace.down.WorkspaceCommandModel.WorkspaceControlFields"), {}});
    }
    if (action == 21)
    {
        LocalControlCommandField& visible = AddRequiredField(
            context.fields, "visible", L"automation.sourceAttach.visible.WorkspaceCommandModel.WorkspaceControlFields4",
            "boolean");
        visible.defaultValue = L"true";
        visible.options = BooleanOptions();
    }
    // Selecting, duplicating and deleting address a preset by its name; restoring, action 15,
    // takes none.
    if (action >= 17 && action <= 19)
    {
        AddRequiredField(context.fields, "name", L"automation.zoomPreset.name", "text");
    }
    if (action == 17)
    {
        LocalControlCommandField& duration =
            AddRequiredField(context.fields, "durationMs", L"multilayer.presets.durationLabel", "integer");
        // The default belongs to the form only. LayeredSourcePayload does not fill it in and
        // throws when the duration is missing.
        duration.defaultValue = L"2000";
        duration.maximum = 60000;
    }
}

} // namespace

// Returns 0 for a command outside the table. No action has that number, so callers can use the
// result as a yes or no. The test for id 0 keeps a command id of 0 from matching any row.
std::uint32_t LayeredAction(std::uint32_t commandId) noexcept
{
    for (const auto& [id, action] : Ids().actions)
    {
        if (id != 0 && id == commandId)
        {
            return action;
        }
    }
    return 0;
}

// Covers adding a layer too, unlike the tests for a layer number, which leave out action 27.
bool EditsLayer(std::uint32_t commandId) noexcept
{
    return LayeredAction(commandId) >= 20;
}

// Finds the source behind a scene item, provided it is of type 85 or 86; null means it is missing
// or of another type. The pointer leads into the snapshot's own rows, so it must not be used after
// the snapshot is gone.
const OrvexRuntimeCoreSourceView* LayeredPresetSource(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                      const OrvexRuntimeCoreSceneItemView& item) noexcept
{
    for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = snapshot.sources[index];
        // The type is tested first, so the item's id is turned into a string only for the few rows
        // that could match.
        if ((source.sourceType == 85 || source.sourceType == 86) && ViewEquals(source.id, ViewText(item.sourceId)))
        {
            return &source;
        }
    }
    return nullptr;
}

bool LayeredSourceFields(FieldContext& context)
{
    const LayeredIds& ids = Ids();
    if (context.commandId == ids.virtualSet || context.commandId == ids.multilayer)
    {
        CreateFields(context);
        return true;
    }
    if (const std::uint32_t action = LayeredAction(context.commandId))
    {
        ActionFields(context, action);
        return true;
    }
    return false;
}

// Creation and layer actions fill the same slots differently. For an action, setting the rotation
// of layer 2 to 90 gives integer 1 = 20, integer 8 = 2, number1 = 90 and "rotation" as the last
// text.
std::optional<bool> LayeredSourcePayload(PayloadBuilder& builder)
{
    const LayeredIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (id == ids.virtualSet || id == ids.multilayer)
    {
        const std::wstring name = builder.ReadText("name");
        builder.SetText(4, builder.ReadText("layoutId"));
        // Flag 1 stands for a multilayer source and 0 for a virtual set. The action path sets the
        // same flag from the source found, with 1 for type 86.
        builder.SetFlag(id == ids.multilayer ? 1 : 0);
        // The action path keeps its action number in this slot; 24 is not in the actions table, so
        // a creation cannot be taken for one of them.
        builder.SetInteger(1, 24);
        builder.SetInteger(2, builder.ReadRequiredBoolean("visible") ? 1 : 0);
        return builder.Tail(builder.ReadText("sceneId"), builder.ReadText("template"), name);
    }
    const std::uint32_t action = LayeredAction(id);
    if (action == 0)
    {
        return std::nullopt;
    }
    const std::wstring item = builder.ReadText("sceneItemId");
    builder.SetText(4, builder.ReadText("layoutId"));
    std::wstring scene;
    {
        // The snapshot is held for this block only. The scene id is copied into a string of its
        // own because it is needed after the rows are gone.
        const Snapshot snapshot(builder.registry);
        for (std::uint64_t index = 0; index < snapshot->sceneItemCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& row = snapshot->sceneItems[index];
            if (ViewEquals(row.id, item))
            {
                if (const OrvexRuntimeCoreSourceView* source = LayeredPresetSource(snapshot.View(), row))
                {
                    builder.SetFlag(source->sourceType == 86 ? 1 : 0);
                    scene = ViewText(row.sceneId);
                }
                // The search ends at the item with the given id even when its source is not a
                // layered one; the scene then stays empty.
                break;
            }
        }
    }
    // An empty scene means that the item was not found, that its source is not layered or that its
    // row names no scene. All are refused before an action number is set.
    if (scene.empty())
    {
        return builder.Refuse(L"assistant.workspace.invalid");
    }
    builder.SetInteger(1, action);
    // The last text changes its meaning with the action: a preset name unless replaced below by a
    // direction, a source id or a geometry property.
    std::wstring third = builder.ReadText("name");
    if (action == 26)
    {
        third = builder.ReadText("direction");
    }
    else if (action == 25)
    {
        third = builder.ReadText("sourceId");
    }
    else if (action == 20)
    {
        third = builder.ReadText("property");
        builder.Record().number1 = builder.ReadRequiredNumber("value");
    }
    if (action == 17)
    {
        // A missing duration ends in an exception rather than a refusal, and so does a missing
        // layer number below.
        const auto found = builder.parameters.find("durationMs");
        if (found == builder.parameters.end())
        {
            throw std::out_of_range("missing parameter");
        }
        builder.SetInteger(2, builder.ReadInteger("durationMs"));
    }
    if (action >= 20 && action != 27)
    {
        if (!builder.Has("layerNumber"))
        {
            throw std::out_of_range("missing parameter");
        }
        builder.SetInteger(8, builder.ReadInteger("layerNumber"));
    }
    if (action == 21)
    {
        // Visibility shares number1 with the geometry value, as 1.0 or 0.0. The two cannot
        // collide, since a payload carries a single action.
        builder.Record().number1 = builder.ReadRequiredBoolean("visible") ? 1.0 : 0.0;
    }
    return builder.Tail(scene, item, third);
}

} // namespace Orvex::Native::Automation
