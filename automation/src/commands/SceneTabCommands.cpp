// Scene tabs: the tabs of a collection's scene panel and the scenes on them.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

// Turns the scene tab commands into form fields and payloads, using a command's position in this
// table as its action number. SceneTabAction finds that number; SceneTabFields picks the fields by
// it, and SceneTabPayload sends it as integer 1. Both answer "not mine" for other commands, with
// false or nullopt. The numbers are also compared literally throughout, so reordering the table
// changes which fields appear and what is sent. Choices come from the runtime snapshot, limited to
// the current collection.
struct TabIds
{
    // In action order 0 to 9.
    std::array<std::uint32_t, 10> actions{
        CommandIdOf(L"scene.tab.create"),       CommandIdOf(L"scene.tab.update"),
        CommandIdOf(L"scene.tab.delete"),       CommandIdOf(L"scene.tab.order.move"),
        CommandIdOf(L"scene.tab.placement.set"), CommandIdOf(L"scene.tab.activate"),
        CommandIdOf(L"scene.tab.scene.move"),   CommandIdOf(L"scene.tab.scene.copy"),
        CommandIdOf(L"scene.tab.scene.visibility.set"), CommandIdOf(L"scene.tab.scene.order.move")};
};

const TabIds& Ids()
{
    // Built on the first call and kept, so the names are resolved to ids once.
    static const TabIds ids;
    return ids;
}

void AppendTabs(const FieldContext& context, LocalControlCommandField& field, bool withAllTab, bool visibleOnly)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // Without pro the loop never starts, so the field still exists but gets no options.
    for (std::uint64_t index = 0; context.pro && index < view.sceneTabCount; ++index)
    {
        const OrvexRuntimeCoreSceneTabView& tab = view.sceneTabs[index];
        const std::wstring id = ViewText(tab.id);
        if (!ViewEquals(tab.collectionId, context.collectionId) ||
            (!withAllTab && IsAllSceneTabId(id, context.collectionId)) || (visibleOnly && tab.isVisible == 0))
        {
            continue;
        }
        const std::wstring name = ViewText(tab.name);
        // A nameless tab is labelled by its position counted from one: displayOrder 0 shows as
        // "#1".
        field.options.push_back({id, name.empty() ? L"#" + std::to_wstring(tab.displayOrder + 1) : name, {}});
    }
}

void AppendPanelScenes(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; context.pro && index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[index];
        if (ViewEquals(scene.collectionId, context.collectionId) && scene.isHidden == 0 && scene.managedBySystem == 0)
        {
            field.options.push_back({ViewText(scene.id), ViewText(scene.name), {}});
        }
    }
}

} // namespace

std::optional<std::uint32_t> SceneTabAction(std::uint32_t commandId) noexcept
{
    const auto& actions = Ids().actions;
    for (std::uint32_t action = 0; action < actions.size(); ++action)
    {
        // A zero entry is skipped, so command id 0 yields nullopt even if a name in the table
        // resolved to 0.
        if (actions[action] != 0 && actions[action] == commandId)
        {
            return action;
        }
    }
    return std::nullopt;
}

bool SceneTabColor(std::wstring_view text) noexcept
{
    // Only whether the text parses matters here; the parsed colour is dropped, and the payload
    // carries the original text.
    std::uint32_t ignored = 0;
    return ParseSolidColor(text, ignored);
}

bool SceneTabFields(FieldContext& context)
{
    const std::optional<std::uint32_t> found = SceneTabAction(context.commandId);
    if (!found)
    {
        return false;
    }
    const std::uint32_t action = *found;
    CommandFieldList& fields = context.fields;
    // Create (0), placement (4) and scene visibility (8) take no tabId. The "all" tab is offered
    // for activating (5) and as the source of a scene move or copy (6, 7), and activating lists
    // visible tabs only.
    if (action == 1 || action == 2 || action == 3 || action == 5 || action == 6 || action == 7 || action == 9)
    {
        AppendTabs(context, AddRequiredField(fields, "tabId", L"automation.sceneTabs.tab", "choice"),
                   action == 5 || action == 6 || action == 7, action == 5);
    }
    if (action == 2 || action == 3 || action == 6 || action == 7)
    {
        LocalControlCommandField& target = AddRequiredField(
            fields, "targetTabId", action == 3 ? L"automation.sceneTabs.beforeTab" : L"automation.sceneTabs.targetTab",
            "choice");
        // The field is added as required and then relaxed: moving or copying a scene needs a
        // target, while deleting a tab or moving it in the order does not. The "all" tab is not
        // offered as a target.
        target.required = action == 6 || action == 7;
        AppendTabs(context, target, false, false);
    }
    // Actions 6 to 9 are the ones that work on a single scene.
    if (action >= 6)
    {
        AppendPanelScenes(context, AddRequiredField(fields, "sceneId",
                                                    L"assistant.workspace.scene.WorkspaceCommandModel.WorkspaceControlFields2",
                                                    "choice"));
    }
    if (action == 8)
    {
        AddOnOffField(fields, "visible", L"automation.sceneTabs.visible");
    }
    if (action == 9)
    {
        LocalControlCommandField& before = AddRequiredField(fields, "beforeSceneId", L"automation.sceneTabs.beforeScene", "choice");
        before.required = false;
        AppendPanelScenes(context, before);
    }
    // Create and update share these fields, and both name and colour may be left out.
    if (action <= 1)
    {
        AddRequiredField(fields, "name", L"automation.sceneTabs.name", "text").required = false;
        AddRequiredField(fields, "color", L"automation.sceneTabs.color", "text").required = false;
        AddOnOffField(fields, "visible", L"automation.sceneTabs.visible");
    }
    if (action == 4)
    {
        LocalControlCommandField& placement = AddRequiredField(fields, "placement", L"sceneTabs.page.placement", "choice");
        placement.options.push_back({L"top", AutomationUiMessage(L"sceneTabs.page.placementTop"), {}});
        placement.options.push_back({L"left", AutomationUiMessage(L"sceneTabs.page.placementLeft"), {}});
        placement.options.push_back({L"right", AutomationUiMessage(L"sceneTabs.page.placementRight"), {}});
        placement.options.push_back({L"bottom", AutomationUiMessage(L"sceneTabs.page.placementBottom"), {}});
    }
    return true;
}

std::optional<bool> SceneTabPayload(PayloadBuilder& builder)
{
    const std::optional<std::uint32_t> action = SceneTabAction(builder.commandId);
    if (!action)
    {
        return std::nullopt;
    }
    const std::wstring name = builder.ReadText("name");
    const std::wstring color = builder.ReadText("color");
    // The explicit length 3 keeps the zero character in the search set; without it the view would
    // end before that character. A name of 256 units passes and 257 is refused. An empty colour
    // counts as not given.
    if (name.size() > 256 || name.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring::npos ||
        (!color.empty() && !SceneTabColor(color)))
    {
        return builder.Refuse(L"assistant.workspace.invalid");
    }
    // The slot layout is the same for all ten actions, so a slot keeps its meaning whichever
    // command is sent.
    builder.SetText(1, builder.collectionId);
    builder.SetText(2, builder.ReadText("tabId"));
    builder.SetText(3, name);
    builder.SetText(4, builder.ReadText("targetTabId"));
    builder.SetText(5, builder.ReadText("sceneId"));
    builder.SetText(6, builder.ReadText("beforeSceneId"));
    builder.SetText(7, color);
    builder.SetInteger(1, *action);
    // Integer 2 has two meanings: the panel side for action 4, otherwise whether a colour was
    // given. For the side, "left" sends 1, "right" 2, "bottom" 3, and "top" or other text 0.
    if (*action == 4)
    {
        const std::wstring placement = builder.ReadText("placement");
        builder.SetInteger(2, placement == L"left" ? 1 : placement == L"right" ? 2 : placement == L"bottom" ? 3 : 0);
    }
    else
    {
        builder.SetInteger(2, color.empty() ? 0 : 1);
    }
    // The flag is set only when the parameter is present, so an omitted value is not sent as an
    // explicit off.
    if (builder.Has("visible"))
    {
        builder.SetFlag(builder.ReadRequiredBoolean("visible") ? 1 : 0);
    }
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
