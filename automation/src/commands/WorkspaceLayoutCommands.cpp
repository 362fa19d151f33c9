// The layouts of a collection, the scene position commands and the folding of action
// cards.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include "orvex/runtime/core_settings.h"

#include <unordered_set>

namespace Orvex::Native::Automation
{

namespace
{

// Numeric ids of the commands handled here, worked out once from their names so that the handlers
// compare integers rather than texts. A command renamed elsewhere must be renamed here too, or its
// branch stops matching.
struct LayoutIds
{
    std::uint32_t create = CommandIdOf(L"workspace.layout.create");
    std::uint32_t rename = CommandIdOf(L"workspace.layout.rename");
    std::uint32_t duplicate = CommandIdOf(L"workspace.layout.duplicate");
    std::uint32_t remove = CommandIdOf(L"workspace.layout.delete");
    std::uint32_t fold = CommandIdOf(L"workspace.actionCard.fold.set");
    std::uint32_t guideSet = CommandIdOf(L"settings.previewGuide.set");
    std::uint32_t guideToggle = CommandIdOf(L"settings.previewGuide.toggle");
};

const LayoutIds& Ids()
{
    // A function-local static is built on the first call, under the language's own guard against
    // concurrent first calls. Later calls only hand out the reference.
    static const LayoutIds ids;
    return ids;
}

bool IsLayoutCommand(std::uint32_t id)
{
    const LayoutIds& ids = Ids();
    return id == ids.create || id == ids.rename || id == ids.duplicate || id == ids.remove;
}

// Fills the choices for a foldable card in three passes: the scenes first, then a set of the items
// that hold layers, then the items themselves. Scene and item ids end up in the same list, so the
// chosen cardId may name either.
void ActionCardOptions(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    std::unordered_set<std::wstring> cardScenes;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[index];
        // Scenes of other collections and scenes managed by the system are left out. The set
        // filled here also decides which items may be cards in the passes below.
        if (ViewEquals(scene.collectionId, context.collectionId) && scene.managedBySystem == 0)
        {
            field.options.push_back({ViewText(scene.id), ViewText(scene.name), {}});
            cardScenes.insert(ViewText(scene.id));
        }
    }
    // Gives null both for a source that is not found and for one that is not available in the
    // active collection, so the two loops need a single test for either case.
    const auto availableSource = [&](const OrvexRuntimeCoreSceneItemView& item) -> const OrvexRuntimeCoreSourceView*
    {
        const OrvexRuntimeCoreSourceView* source = FindSource(view, item.sourceId);
        return source != nullptr && source->availableInActiveCollection != 0 ? source : nullptr;
    };
    // Items placed from a virtual set or multilayer source hold their own layers; the
    // layers are no cards.
    std::unordered_set<std::wstring> layeredItems;
    // This needs a pass of its own before any item is offered, because an item may come earlier in
    // the view than the parent it belongs to.
    for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
        const OrvexRuntimeCoreSourceView* source = availableSource(item);
        if (source != nullptr && (source->sourceType == 85 || source->sourceType == 86) &&
            cardScenes.contains(ViewText(item.sceneId)))
        {
            layeredItems.insert(ViewText(item.id));
        }
    }
    for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
        const OrvexRuntimeCoreSourceView* source = availableSource(item);
        // A child is dropped only when its parent is one of the layered items. A child of an
        // ordinary group stays a card, and so does an item with no parent.
        if (source == nullptr || source->sourceType == 15 || !cardScenes.contains(ViewText(item.sceneId)) ||
            (!ViewEmpty(item.parentGroupId) && layeredItems.contains(ViewText(item.parentGroupId))))
        {
            continue;
        }
        // The item's scene id is in cardScenes, which was filled from this same view, so the scene
        // is there to be found and the pointer is used without a test.
        const OrvexRuntimeCoreSceneView* scene = FindScene(view, item.sceneId);
        field.options.push_back({ViewText(item.id), InstanceLabel(view, *scene, item), {}});
    }
}

// Adds one choice per preview guide the runtime reports. When the settings cannot be read, the
// field stays without choices and no error is raised.
void AppendPreviewGuides(CommandRegistry& registry, LocalControlCommandField& field)
{
    OrvexRuntimePreviewGuideSettingsSnapshot guides{};
    guides.size = sizeof(guides);
    OrvexRuntimeStatus status = orvex_runtime_core_get_preview_guide_settings(registry.Runtime(), &guides);
    // The code is copied out before the status is disposed, since the loop below still depends on
    // it.
    const bool read = status.code == 0;
    orvex_runtime_status_dispose(&status);
    try
    {
        for (std::uint64_t index = 0; read && index < guides.count; ++index)
        {
            const std::wstring guide = ViewText(guides.items[index].guideId);
            field.options.push_back({guide, PreviewGuideLabel(guide), {}});
        }
    }
    catch (...)
    {
        // The snapshot is a plain structure that frees nothing by itself, so a throw while the
        // texts are built must release it here before going on.
        orvex_runtime_preview_guide_settings_snapshot_dispose(&guides);
        throw;
    }
    orvex_runtime_preview_guide_settings_snapshot_dispose(&guides);
}

} // namespace

// Returns false without touching the fields when the command is not a preview guide command, which
// leaves it to other families. Each field is finished before the next is added, so no reference
// into the list is used after the list has grown.
bool PreviewGuideFields(FieldContext& context)
{
    const LayoutIds& ids = Ids();
    if (context.commandId != ids.guideSet && context.commandId != ids.guideToggle)
    {
        return false;
    }
    AppendPreviewGuides(context.registry,
                        AddRequiredField(context.fields, "guideId", L"automation.previewGuide.guide", "choice"));
    if (context.commandId == ids.guideSet)
    {
        LocalControlCommandField& enabled =
            AddRequiredField(context.fields, "enabled", L"automation.previewGuide.enabled", "boolean");
        // Both enabled and color may be left out of a set command, but not together:
        // PreviewGuidePayload refuses a command that carries neither.
        enabled.required = false;
        enabled.options.push_back(
            {L"true", AutomationUiMessage(L"assistant.effects.on.WorkspaceCommandModel.WorkspaceControlFields"), {}});
        enabled.options.push_back(
            {L"false", AutomationUiMessage(L"assistant.effects.off.WorkspaceCommandModel.WorkspaceControlFields"), {}});
        LocalControlCommandField& color =
            AddRequiredField(context.fields, "color", L"automation.previewGuide.color", "text");
        color.required = false;
        color.maxLength = 9;
    }
    return true;
}

// An empty optional means the command is not of this family. A contained value is the outcome of
// building the payload, whether finished or refused.
std::optional<bool> PreviewGuidePayload(PayloadBuilder& builder)
{
    if (Operation(builder.commandId) != 143)
    {
        return std::nullopt;
    }
    const LayoutIds& ids = Ids();
    builder.SetText(1, builder.ReadText("guideId"));
    const std::wstring color = builder.ReadText("color");
    builder.SetText(4, color);
    // The slot holds 1 for shown, 0 for hidden, 2 for toggle and the largest 32-bit value for not
    // given. A set command with only a color therefore carries 4294967295 here, which keeps it
    // apart from a request to hide.
    std::uint32_t visibility = builder.commandId == ids.guideToggle ? 2u : static_cast<std::uint32_t>(-1);
    if (builder.Has("enabled"))
    {
        visibility = builder.ReadRequiredBoolean("enabled") ? 1 : 0;
    }
    builder.SetInteger(8, visibility);
    // Only the set command can end up with nothing to do. The toggle command starts from 2, so it
    // passes without a color.
    if (builder.commandId == ids.guideSet && visibility == static_cast<std::uint32_t>(-1) && color.empty())
    {
        return builder.Refuse(L"automation.previewGuide.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload");
    }
    return builder.Finish();
}

// A layout command asks for what it needs: create has no existing layout to choose, and delete
// takes no name, while rename and duplicate ask for both.
bool WorkspaceLayoutFields(FieldContext& context)
{
    const LayoutIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    if (id == ids.fold)
    {
        ActionCardOptions(context, AddRequiredField(context.fields, "cardId", L"automation.actionCard.target", "choice"));
        AddOnOffField(context.fields, "folded", L"automation.actionCard.folded");
        return true;
    }
    if (!IsLayoutCommand(id))
    {
        return false;
    }
    if (id != ids.create)
    {
        LocalControlCommandField& layout = AddRequiredField(
            context.fields, "layoutId", L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields7",
            "choice");
        AppendCollectionLayouts(layout, context.View(), context.collectionId);
    }
    if (id != ids.remove)
    {
        AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.WorkspaceControlFields3",
                         "text");
    }
    return true;
}

std::optional<bool> WorkspaceLayoutPayload(PayloadBuilder& builder)
{
    const LayoutIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (IsLayoutCommand(id))
    {
        // Create has no target layout and passes the collection in the second text. The other
        // three name the layout in the first text and leave the second empty.
        const std::wstring target = id == ids.create ? std::wstring() : builder.ReadText("layoutId");
        const std::wstring second = id == ids.create ? builder.collectionId : std::wstring();
        return builder.Tail(target, second, builder.ReadText("name"));
    }
    if (id == ids.fold)
    {
        const std::wstring card = builder.ReadText("cardId");
        // The flag has to be set before Tail, because the result of Tail is returned as the
        // outcome.
        builder.SetFlag(builder.ReadRequiredBoolean("folded") ? 1 : 0);
        return builder.Tail(card, builder.collectionId, builder.ReadText("name"));
    }
    // Zero means the command is not a scene position command. It then falls through to the empty
    // optional, so another family can take it.
    if (const std::uint32_t position = WorkspaceScenePosition(id))
    {
        builder.SetInteger(3, position);
        return GeneralSectionPayload(builder, builder.collectionId);
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Automation
