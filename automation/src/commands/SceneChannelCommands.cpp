// Overlay and underlay channels: their panels of scenes, the channels themselves and
// their layers, classified through one table of controls.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace Orvex::Native::Automation
{

namespace
{

// One command as written in the source, before its name is turned into an id. Lane 0 is the
// overlay side and lane 1 the underlay side.
struct NamedControl
{
    const wchar_t* name;
    std::uint32_t operation;
    std::uint32_t action;
    std::uint32_t lane;
};

// The action number is the same for both lanes and picks the form in SceneChannelFields and the
// slots in SceneChannelPayload, while the operation is what tells the kinds of write apart on the
// record. Those functions test ranges such as up to 7 and 8 to 11 and end in a catch-all branch,
// so a new action needs a place in both. Rows may share an operation: 140 serves three of them,
// and the payload adds a number to separate those.
constexpr NamedControl kNamedControls[] = {
    {L"overlay.item.add", 51, 0, 0},
    {L"overlay.item.addSource", 113, 1, 0},
    {L"overlay.item.remove", 52, 2, 0},
    {L"overlay.item.order.move", 53, 3, 0},
    {L"overlay.item.visible.toggle", 140, 4, 0},
    {L"overlay.item.channel.toggle", 57, 5, 0},
    {L"overlay.item.transitions.set", 124, 7, 0},
    {L"underlay.item.add", 58, 0, 1},
    {L"underlay.item.remove", 59, 2, 1},
    {L"underlay.item.order.move", 60, 3, 1},
    {L"underlay.item.visible.toggle", 140, 4, 1},
    {L"underlay.item.channel.toggle", 140, 5, 1},
    {L"underlay.item.channel.assign", 64, 6, 1},
    {L"underlay.item.transitions.set", 125, 7, 1},
    {L"overlay.channel.create", 67, 8, 0},
    {L"overlay.channel.update", 68, 9, 0},
    {L"overlay.channel.delete", 69, 10, 0},
    {L"overlay.channel.order.move", 70, 11, 0},
    {L"underlay.channel.create", 71, 8, 1},
    {L"underlay.channel.update", 72, 9, 1},
    {L"underlay.channel.delete", 73, 10, 1},
    {L"underlay.channel.order.move", 74, 11, 1},
    {L"overlay.item.clear", 54, 12, 0},
    {L"underlay.item.clear", 61, 12, 1},
    {L"overlay.panel.settings.set", 65, 13, 0},
    {L"underlay.panel.settings.set", 66, 13, 1},
    {L"overlay.channel.layer.bounds.set", 75, 14, 0},
    {L"underlay.channel.layer.bounds.set", 76, 14, 1},
    {L"overlay.channel.layer.transition.set", 182, 15, 0},
    {L"underlay.channel.layer.transition.set", 182, 15, 1},
    {L"overlay.item.exclude", 55, 16, 0},
    {L"overlay.panel.scene.exclude", 55, 17, 0},
    {L"overlay.item.include", 56, 16, 0},
    {L"overlay.panel.scene.include", 56, 17, 0},
    {L"underlay.item.exclude", 62, 16, 1},
    {L"underlay.panel.scene.exclude", 62, 17, 1},
    {L"underlay.item.include", 63, 16, 1},
    {L"underlay.panel.scene.include", 63, 17, 1},
};

// Built once, on the first call, and constant from then on, so pointers to its rows stay valid.
const std::vector<SceneChannelControl>& Controls()
{
    static const std::vector<SceneChannelControl> controls = []
    {
        std::vector<SceneChannelControl> rows;
        for (const NamedControl& row : kNamedControls)
        {
            // A name without an id is left out, so looking up command id 0 finds nothing.
            if (const std::uint32_t id = CommandIdOf(row.name))
            {
                rows.push_back({id, row.operation, row.action, row.lane});
            }
        }
        return rows;
    }();
    return controls;
}

// A borrowed view of one lane's panel rows; the pointer belongs to the snapshot and must not be
// used after it.
struct Lane
{
    const OrvexRuntimeCoreSceneChannelPanelSceneView* panel;
    std::uint64_t panelCount;
};

// The rows are not filtered by collection, so the callers compare collectionId themselves. A lane
// other than 0 reads the underlay side.
Lane PanelOf(const OrvexRuntimeCoreDomainSnapshot& view, std::uint32_t lane)
{
    return lane == 0 ? Lane{view.overlayPanelScenes, view.overlayPanelSceneCount}
                     : Lane{view.underlayPanelScenes, view.underlayPanelSceneCount};
}

// The channels of the lane as (entity id, key, name) in snapshot order.
struct Channel
{
    std::wstring id;
    std::wstring key;
    std::wstring name;
};

// The texts are copied out of the snapshot. The id names the channel as an entity, for the channel
// edits, and the key is what the item commands send as channelId; the two must not be exchanged.
std::vector<Channel> ChannelsOf(const OrvexRuntimeCoreDomainSnapshot& view, std::uint32_t lane, std::wstring_view collection)
{
    std::vector<Channel> channels;
    if (lane == 0)
    {
        for (std::uint64_t index = 0; index < view.overlayChannelCount; ++index)
        {
            const auto& row = view.overlayChannels[index];
            if (ViewEquals(row.collectionId, collection))
            {
                channels.push_back({ViewText(row.id), ViewText(row.channelId), ViewText(row.name)});
            }
        }
    }
    else
    {
        for (std::uint64_t index = 0; index < view.underlayChannelCount; ++index)
        {
            const auto& row = view.underlayChannels[index];
            if (ViewEquals(row.collectionId, collection))
            {
                channels.push_back({ViewText(row.id), ViewText(row.channelId), ViewText(row.name)});
            }
        }
    }
    return channels;
}

// A template so that one body serves the overlay and the underlay layers; a layer type needs only
// a collection, an id, a name, a width and a height.
template <typename Layer>
void AppendLayers(LocalControlCommandField& field, const Layer* layers, std::uint64_t count, std::wstring_view collection)
{
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const Layer& layer = layers[index];
        if (ViewEquals(layer.collectionId, collection))
        {
            // The casts drop any fraction, for the label only: a layer called Logo of 640 by 360
            // reads "Logo (640 × 360)", and 640.5 would still show 640.
            field.options.push_back({ViewText(layer.id),
                                     ViewText(layer.name) + L" (" + std::to_wstring(static_cast<std::int32_t>(layer.width)) +
                                         L" \u00D7 " + std::to_wstring(static_cast<std::int32_t>(layer.height)) + L")",
                                     {}});
        }
    }
}

// Offers only transitions that are active and belong to the collection. It appends to the options
// already there and leaves the list empty if none match.
void AppendActiveTransitions(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
    {
        const auto& row = view.savedSceneTransitions[index];
        if (ViewEquals(row.collectionId, context.collectionId) && row.isActive != 0)
        {
            field.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
}

// Gives back the same field, so it can wrap AddRequiredField and be wrapped by Bounded or
// AppendActiveTransitions in one expression.
LocalControlCommandField& Optional(LocalControlCommandField& field)
{
    field.required = false;
    return field;
}

LocalControlCommandField& Bounded(LocalControlCommandField& field, double minimum, double maximum)
{
    field.minimum = minimum;
    field.maximum = maximum;
    return field;
}

// Turns a value from SceneChannelMoveChoices back into its number, "3" into 3. std::stoll throws
// on text that does not begin with a number, including empty text, and the range 1 to 4 is not
// tested here.
std::uint32_t MoveNumber(const std::wstring& text)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::stoll(text)));
}

} // namespace

// Both entry points below use a null result to recognise a command that is not in the table.
const SceneChannelControl* FindSceneChannelControl(std::uint32_t commandId) noexcept
{
    for (const SceneChannelControl& row : Controls())
    {
        if (row.commandId == commandId)
        {
            return &row;
        }
    }
    return nullptr;
}

// The values must stay decimal digits, because MoveNumber parses them and the payload sends the
// number itself.
std::vector<LocalControlCommandOption> SceneChannelMoveChoices()
{
    return {{L"1", AutomationUiMessage(L"automation.sceneChannel.moveUp"), {}},
            {L"2", AutomationUiMessage(L"automation.sceneChannel.moveDown"), {}},
            {L"3", AutomationUiMessage(L"automation.sceneChannel.moveFirst"), {}},
            {L"4", AutomationUiMessage(L"automation.sceneChannel.moveLast"), {}}};
}

// The test depends on the action. Actions 0 and 1 add a scene, so the scene itself has to qualify;
// later actions work on a panel item, so the scene must already be in the lane's panel.
bool SceneChannelSceneAvailable(const OrvexRuntimeCoreDomainSnapshot& snapshot, const SceneChannelControl& control,
                                const OrvexRuntimeCoreSceneView& scene, std::wstring_view collectionId,
                                bool ignoreAddRules)
{
    if (!ViewEquals(scene.collectionId, collectionId))
    {
        return false;
    }
    if (control.action > 1)
    {
        const Lane lane = PanelOf(snapshot, control.lane);
        const std::wstring sceneId = ViewText(scene.id);
        for (std::uint64_t index = 0; index < lane.panelCount; ++index)
        {
            // Only the visibility toggle, action 4, asks for canToggle. A row that fails does not
            // end the search, so another row for the same scene can still match.
            if (ViewEquals(lane.panel[index].collectionId, collectionId) && ViewEquals(lane.panel[index].sceneId, sceneId) &&
                (control.action != 4 || lane.panel[index].canToggle != 0))
            {
                return true;
            }
        }
        return false;
    }
    // These scenes are refused for adding whatever ignoreAddRules says; the flag lifts only the
    // managedBySystem test below and plays no part for actions above 1.
    if (scene.sceneType == 3 || scene.isHidden != 0)
    {
        return false;
    }
    return ignoreAddRules || scene.managedBySystem == 0;
}

// Builds the form for one command, with choices drawn from the snapshot and limited to the
// collection. The field keys have to match those that SceneChannelPayload reads, or an entered
// value would not reach the record. The result is true as soon as the command is known, even if a
// choice list stays empty.
bool SceneChannelFields(FieldContext& context)
{
    const SceneChannelControl* control = FindSceneChannelControl(context.commandId);
    if (control == nullptr)
    {
        return false;
    }
    const std::uint32_t action = control->action;
    const std::uint32_t lane = control->lane;
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    CommandFieldList& fields = context.fields;
    const auto layouts = [&](const wchar_t* label)
    { AppendCollectionLayouts(AddRequiredField(fields, "layoutId", label, "choice"), view, context.collectionId); };
    // Offers the entity id as the value and shows the key beside the name, since the channel edits
    // address the entity.
    const auto channelEntity = [&]
    {
        LocalControlCommandField& field =
            AddRequiredField(fields, "channelEntityId", L"automation.sceneChannel.channel", "choice");
        for (const Channel& channel : ChannelsOf(view, lane, context.collectionId))
        {
            field.options.push_back({channel.id, channel.name + L" (" + channel.key + L")", {}});
        }
    };
    // The panel item commands share their first two fields, layout and scene; what follows depends
    // on the action.
    if (action <= 7)
    {
        layouts(L"automation.sceneChannel.layout");
        LocalControlCommandField& scene = AddRequiredField(fields, "sceneId", L"automation.sceneChannel.scene", "choice");
        for (std::uint64_t index = 0; index < view.sceneCount; ++index)
        {
            // Passing false keeps scenes managed by the system out of the choices for adding.
            if (SceneChannelSceneAvailable(view, *control, view.scenes[index], context.collectionId, false))
            {
                scene.options.push_back({ViewText(view.scenes[index].id), ViewText(view.scenes[index].name), {}});
            }
        }
        if (action == 1)
        {
            // The scene options just built serve as the filter for items, so an item appears only
            // if its scene was offered above. This also keeps the items within the collection,
            // since the sources below are gathered from all collections.
            std::map<std::wstring, std::wstring> scenes;
            for (const LocalControlCommandOption& option : scene.options)
            {
                scenes.emplace(option.value, option.label);
            }
            std::map<std::wstring, std::wstring> sources;
            for (std::uint64_t index = 0; index < view.sourceCount; ++index)
            {
                sources.emplace(ViewText(view.sources[index].id), ViewText(view.sources[index].name));
            }
            LocalControlCommandField& items =
                AddRequiredField(fields, "sceneItemId", L"automation.sceneChannel.source", "choice");
            for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
            {
                const auto& item = view.sceneItems[index];
                const auto sceneName = scenes.find(ViewText(item.sceneId));
                const auto sourceName = sources.find(ViewText(item.sourceId));
                // An item whose scene or source isn't found is dropped, because its label needs
                // both names. Scene Intro with source Camera becomes "Intro / Camera". The list
                // spans all offered scenes and doesn't follow the scene chosen in the form.
                if (sceneName != scenes.end() && sourceName != sources.end())
                {
                    items.options.push_back({ViewText(item.id), sceneName->second + L" / " + sourceName->second, {}});
                }
            }
        }
        if (action == 3)
        {
            AddRequiredField(fields, "move", L"automation.sceneChannel.move.WorkspaceCommandModel.WorkspaceControlFields",
                             "choice")
                .options = SceneChannelMoveChoices();
        }
        if (action == 5 || action == 6)
        {
            LocalControlCommandField& channel = AddRequiredField(
                fields, "channelId", L"automation.sceneChannel.channel.WorkspaceCommandModel.WorkspaceControlFields",
                "choice");
            // Toggling a channel, action 5, has to name it; assigning, action 6, may leave it out.
            channel.required = action == 5;
            for (const Channel& row : ChannelsOf(view, lane, context.collectionId))
            {
                // The value is the channel key here, not the entity id that channelEntity offers.
                channel.options.push_back({row.key, row.name, {}});
            }
        }
        // All four fields are optional, so a form may set only one direction. Durations run from 1
        // to 60000 milliseconds, up to one minute, which leaves 0 out.
        if (action == 7)
        {
            AppendActiveTransitions(context, Optional(AddRequiredField(fields, "inTransitionId",
                                                                       L"automation.sceneChannel.inTransition", "choice")));
            AppendActiveTransitions(context, Optional(AddRequiredField(fields, "outTransitionId",
                                                                       L"automation.sceneChannel.outTransition", "choice")));
            Bounded(Optional(AddRequiredField(fields, "inDurationMilliseconds", L"sceneChannel.inDuration.catalog", "integer")),
                    1, 60000);
            Bounded(Optional(AddRequiredField(fields, "outDurationMilliseconds", L"sceneChannel.outDuration.catalog", "integer")),
                    1, 60000);
        }
    }
    else if (action >= 8 && action <= 11)
    {
        // A channel that is being created has no entity to pick yet. Deleting, action 10, needs
        // nothing but this field.
        if (action != 8)
        {
            channelEntity();
        }
        if (action == 11)
        {
            AddRequiredField(fields, "move", L"automation.sceneChannel.move", "choice").options = SceneChannelMoveChoices();
        }
        if (action == 8 || action == 9)
        {
            AddRequiredField(fields, "name", L"automation.sceneChannel.channelName", "text");
            AddRequiredField(fields, "channelId", L"automation.sceneChannel.channelKey", "text");
            // The lanes differ in their last field: an overlay channel has a type, an underlay
            // channel a boolean that starts as false. The payload makes the same split.
            if (lane == 0)
            {
                LocalControlCommandField& type =
                    AddRequiredField(fields, "overlayType", L"automation.sceneChannel.overlayType", "choice");
                type.options.push_back(
                    {L"fullscreen", AutomationUiMessage(L"automation.sceneChannel.overlayTypeFullscreen"), {}});
                type.options.push_back(
                    {L"pictureInPicture", AutomationUiMessage(L"automation.sceneChannel.overlayTypePictureInPicture"), {}});
            }
            else
            {
                AddRequiredField(fields, "ownOverlay", L"automation.sceneChannel.ownOverlay", "boolean").defaultValue =
                    L"false";
            }
        }
    }
    else if (action == 12)
    {
        layouts(L"automation.sceneChannel.layout");
    }
    else if (action == 13)
    {
        AddRequiredField(fields, "alsoAddToSmartView", L"automation.sceneChannel.alsoAddToMultiview", "boolean");
        AddRequiredField(fields, "confirmSmartViewAdd", L"automation.sceneChannel.confirmMultiviewAdd", "boolean");
    }
    else if (action == 14 || action == 15)
    {
        LocalControlCommandField& layer =
            AddRequiredField(fields, "layerId", L"automation.sceneChannel.channelLayer", "choice");
        // The layers of the two lanes lie in separate arrays of the snapshot, each with its own
        // count.
        if (lane == 0)
        {
            AppendLayers(layer, view.overlayChannelLayers, view.overlayChannelLayerCount, context.collectionId);
        }
        else
        {
            AppendLayers(layer, view.underlayChannelLayers, view.underlayChannelLayerCount, context.collectionId);
        }
        if (action == 15)
        {
            AppendActiveTransitions(
                context, Optional(AddRequiredField(fields, "transitionId",
                                                   L"automation.transitionBoard.transition.WorkspaceCommandModel.WorkspaceControlFields",
                                                   "choice")));
            Bounded(Optional(AddRequiredField(fields, "durationMilliseconds", L"sceneChannel.layerDuration.catalog", "integer")),
                    1, 60000);
        }
        else
        {
            Bounded(AddRequiredField(fields, "x", L"automation.sceneChannel.x", "number"), -100000, 100000);
            Bounded(AddRequiredField(fields, "y", L"automation.sceneChannel.y", "number"), -100000, 100000);
            // The lower bound of 1 keeps out empty and negative sizes, while x and y may be
            // negative.
            Bounded(AddRequiredField(fields, "width", L"automation.sceneChannel.width", "number"), 1, 100000);
            Bounded(AddRequiredField(fields, "height", L"automation.sceneChannel.height", "number"), 1, 100000);
            Bounded(AddRequiredField(fields, "rotation", L"automation.sceneChannel.rotation", "number"), -36000, 36000);
        }
    }
    else
    {
        // Reached by actions 16 and 17, the exclusions and inclusions.
        layouts(L"exclusion.command.layout");
        // Only action 16 names a panel item; action 17 concerns the panel as a whole and gets just
        // a layout and a scene.
        if (action == 16)
        {
            LocalControlCommandField& item = AddRequiredField(
                fields, "itemSceneId", lane == 0 ? L"exclusion.command.overlayItem" : L"exclusion.command.underlayItem",
                "choice");
            const Lane panel = PanelOf(view, lane);
            for (std::uint64_t index = 0; index < panel.panelCount; ++index)
            {
                if (!ViewEquals(panel.panel[index].collectionId, context.collectionId))
                {
                    continue;
                }
                // A panel row whose scene is not found in the snapshot is skipped, as there would
                // be no name to show.
                if (const OrvexRuntimeCoreSceneView* scene = FindScene(view, panel.panel[index].sceneId))
                {
                    item.options.push_back({ViewText(panel.panel[index].sceneId), ViewText(scene->name), {}});
                }
            }
        }
        LocalControlCommandField& scene = AddRequiredField(fields, "sceneId", L"exclusion.command.scene", "choice");
        for (std::uint64_t index = 0; index < view.sceneCount; ++index)
        {
            // Any scene of the collection may be chosen here, hidden and system-managed ones
            // included, unlike in the item commands.
            if (ViewEquals(view.scenes[index].collectionId, context.collectionId))
            {
                scene.options.push_back({ViewText(view.scenes[index].id), ViewText(view.scenes[index].name), {}});
            }
        }
    }
    return true;
}

// Moves the form's values into the numbered slots of the record. An empty optional means that the
// command is not in the table; otherwise the answer is that of Finish. The slots depend on the
// branch: the collection goes into text 6 for item and exclusion commands, but into text 2 for
// channels, layers and panel settings.
std::optional<bool> SceneChannelPayload(PayloadBuilder& builder)
{
    const SceneChannelControl* control = FindSceneChannelControl(builder.commandId);
    if (control == nullptr)
    {
        return std::nullopt;
    }
    // Every command reads the name first; only the channel edits send it.
    const std::wstring name = builder.ReadText("name");
    const std::uint32_t action = control->action;
    const std::wstring& collection = builder.collectionId;
    const auto optionalInteger = [&](std::string_view key, int index)
    {
        // Without a value the slot isn't written at all, so an omitted duration is not sent as a
        // number the user chose.
        if (builder.Has(key))
        {
            builder.SetInteger(index, builder.ReadInteger(key));
        }
    };
    if (action == 16 || action == 17)
    {
        builder.SetText(1, builder.ReadText("layoutId"));
        builder.SetText(2, builder.ReadText("sceneId"));
        // The form of action 17 has no itemSceneId; only action 16 offers one.
        builder.SetText(4, builder.ReadText("itemSceneId"));
        builder.SetText(6, collection);
    }
    else if (action == 13)
    {
        builder.SetFlag(builder.ReadRequiredBoolean("alsoAddToSmartView") ? 1 : 0);
        builder.SetInteger(1, builder.ReadRequiredBoolean("confirmSmartViewAdd") ? 1 : 0);
        builder.SetText(1, collection);
        // Text 1 names the thing acted on in the channel and layer branches. Panel settings have
        // no such entity, so the collection id fills both slots.
        builder.SetText(2, collection);
    }
    else if (action == 14)
    {
        builder.SetText(1, builder.ReadText("layerId"));
        builder.SetText(2, collection);
        // The bounds go straight into the record and start at number2, in the order x, y, width,
        // height, rotation; swapping two of them would still compile.
        builder.Record().number2 = builder.ReadRequiredNumber("x");
        builder.Record().number3 = builder.ReadRequiredNumber("y");
        builder.Record().number4 = builder.ReadRequiredNumber("width");
        builder.Record().number5 = builder.ReadRequiredNumber("height");
        builder.Record().number6 = builder.ReadRequiredNumber("rotation");
    }
    else if (action == 15)
    {
        builder.SetText(1, builder.ReadText("layerId"));
        builder.SetText(2, collection);
        builder.SetText(4, builder.ReadText("transitionId"));
        optionalInteger("durationMilliseconds", 1);
    }
    else if (action >= 8 && action <= 11)
    {
        // The create form has no channelEntityId, so this slot matters to update, delete and move.
        builder.SetText(1, builder.ReadText("channelEntityId"));
        builder.SetText(2, collection);
        builder.SetText(3, name);
        builder.SetText(4, builder.ReadText("channelId"));
        if (action == 11)
        {
            // Moving sends its direction in integer 8, the same slot the item move uses below.
            // Deleting, action 10, passes both tests and adds nothing.
            builder.SetInteger(8, MoveNumber(builder.ReadText("move")));
        }
        else if (action != 10)
        {
            if (control->lane == 0)
            {
                // Fullscreen is 1, and any other text counts as picture in picture, 2.
                builder.SetInteger(1, builder.ReadText("overlayType") == L"fullscreen" ? 1 : 2);
            }
            else
            {
                builder.SetFlag(builder.ReadRequiredBoolean("ownOverlay") ? 1 : 0);
            }
        }
    }
    else
    {
        // Takes actions 0 to 7 and also 12, clearing a panel, whose form offers only the layout.
        builder.SetText(1, builder.ReadText("layoutId"));
        builder.SetText(2, builder.ReadText("sceneId"));
        // Text 4 changes meaning with the action: the scene item when adding a source, the
        // incoming transition for action 7 and the channel key for the rest. Only actions 5 and 6
        // have a channelId field in their form.
        builder.SetText(4, builder.ReadText(action == 1 ? "sceneItemId" : action == 7 ? "inTransitionId" : "channelId"));
        builder.SetText(5, builder.ReadText("outTransitionId"));
        builder.SetText(6, collection);
        if (action == 7)
        {
            optionalInteger("inDurationMilliseconds", 1);
            optionalInteger("outDurationMilliseconds", 2);
        }
        if (control->operation == 140)
        {
            // Separates the three commands that share operation 140: overlay visibility sends 0,
            // underlay visibility 1 and the underlay channel toggle 2. The overlay channel toggle
            // has operation 57 and doesn't come here.
            builder.SetInteger(1, action == 5 ? 2 : control->lane);
        }
        if (action == 3)
        {
            builder.SetInteger(8, MoveNumber(builder.ReadText("move")));
        }
    }
    // A false from Finish still arrives as a filled optional, so a failed build isn't mistaken for
    // an unknown command.
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
