// What the source setting and placement commands add after their target: one flag,
// text or colour setting of a shared source, one placement option of an instance, or
// the placement of a shared source into a scene.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <array>
#include <cwchar>
#include <set>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

// Describes the input fields of the placement and source setting commands and turns the entered
// parameters into a payload. Two pairs of functions do this: PlacementFields with
// PlacementPayload, and SceneReferenceFields with SceneReferencePayload. In each pair the first
// adds fields under fixed parameter names and the second reads the same names back, so a name has
// to change on both sides together. Both pairs pick their branch by comparing the command id with
// tables that are resolved by name once and then shared. The lookup functions between them
// classify an id for callers as instance-addressed or source-addressed.
struct FlagCommand
{
    std::uint32_t commandId;
    const wchar_t* settingName;
    const wchar_t* labelKey;
};

struct PlacementIds
{
    // The setting name is the key PlacementPayload writes on the source, while the label key is
    // used only by PlacementFields for display.
    std::array<FlagCommand, 2> flags{{{CommandIdOf(L"source.gerro.set"), L"behavior.gerro", L"source.gerro.menu"},
                                      {CommandIdOf(L"source.spotlight.set"), L"behavior.spotlight",
                                       L"source.spotlight.menu"}}};
    std::uint32_t textContent = CommandIdOf(L"source.text.content.set");
    std::uint32_t solidColor = CommandIdOf(L"source.solid.color.set");
    std::uint32_t attach = CommandIdOf(L"source.attach");
    std::uint32_t sourceRename = CommandIdOf(L"source.rename");
    std::uint32_t gridFit = CommandIdOf(L"source.cameraGrid.fitMode.set");
    std::uint32_t gridCount = CommandIdOf(L"source.cameraGrid.participantCount.set");
    // These commands act on an instance but have no row in the options table, so IsInstanceCommand
    // checks this list first and the table second.
    std::array<std::uint32_t, 6> instanceOnly{CommandIdOf(L"source.remove"),          CommandIdOf(L"source.duplicate"),
                                              CommandIdOf(L"source.order.move"),      CommandIdOf(L"source.transition.set"),
                                              CommandIdOf(L"source.transition.clear"), CommandIdOf(L"source.transition.get")};
    // Each row holds the command id, an operation number, the label key and the labels of its
    // choices. The order of the choices matters: the position of a label is the number sent in the
    // payload, so the sixth scale filtering label is sent as 5. Inserting or reordering labels
    // changes what existing numbers select. The last two rows have no choices because operations
    // 103 and 92 take an on/off value and a text instead.
    std::vector<PlacementOptionRow> options{
        {CommandIdOf(L"source.render.scaleFiltering.set"), 108, L"ui.7d2c65a2735d3f19",
         {L"option.b7e3e4aa4257b9a1", L"ui.3c63af7d2971870a", L"ui.de33044ccef85430", L"ui.86a382ee583a9cd1",
          L"ui.280c2bfc23bba708", L"ui.ba45c44c8d751156"}},
        {CommandIdOf(L"source.render.blendingMode.set"), 109, L"ui.526fed9609e8d44e",
         {L"option.a7248eeb45eb1ce2", L"ui.c99c8b16c0dac4f0", L"ui.426feb1eecf22f17", L"ui.ae2e94467b073b51",
          L"ui.01eb351d0adf33a0", L"ui.ce53cc9fa958b48e", L"ui.e43e33568df90a2f"}},
        {CommandIdOf(L"source.render.blendingMethod.set"), 110, L"ui.f9d8639624373953",
         {L"option.21b111cbfe6e8fca", L"ui.2567fc2afa0c1156"}},
        {CommandIdOf(L"source.render.deinterlacing.set"), 111, L"ui.dd598b0dcfb9de4a",
         {L"option.b7e3e4aa4257b9a1", L"ui.f971b632c6401be4", L"ui.58283d4ca93819d4", L"ui.6451914837f429ca",
          L"ui.99d621d13a561d43", L"option.e6950b45d25c2027", L"ui.7443164334c5c7de", L"ui.399dbea1338cd5d4",
          L"ui.a0c9cc62c7478044"}},
        {CommandIdOf(L"source.render.fieldOrder.set"), 112, L"automation.render.fieldOrder",
         {L"ui.827eca866651b17e", L"ui.4912be3c9d155c80"}},
        {CommandIdOf(L"source.mixerVisibility.set"), 103, L"ui.8ef32172a25bcad7", {}},
        {CommandIdOf(L"source.listColor.set"), 92, L"assistant.workspace.color.WorkspaceCommandModel.Wide", {}},
    };
};

const PlacementIds& Ids()
{
    // The table is built on the first call and lives until the program ends, which keeps the row
    // pointers returned by FindFlag and PlacementOption usable after the call.
    static const PlacementIds ids;
    return ids;
}

// Returns null for an id that is not a flag command, and callers use that both as a test and to
// reach the row.
const FlagCommand* FindFlag(std::uint32_t commandId) noexcept
{
    for (const FlagCommand& flag : Ids().flags)
    {
        if (flag.commandId == commandId)
        {
            return &flag;
        }
    }
    return nullptr;
}

} // namespace

const PlacementOptionRow* PlacementOption(std::uint32_t commandId) noexcept
{
    for (const PlacementOptionRow& row : Ids().options)
    {
        // An id of zero matches no row, even if a row itself holds zero, so an unresolved command
        // cannot be taken for a placement option.
        if (row.commandId != 0 && row.commandId == commandId)
        {
            return &row;
        }
    }
    return nullptr;
}

// True for the listed instance commands and for every command with a placement option row, so a
// new row in the options table is covered here without another edit.
bool IsInstanceCommand(std::uint32_t commandId) noexcept
{
    for (const std::uint32_t id : Ids().instanceOnly)
    {
        if (id != 0 && id == commandId)
        {
            return true;
        }
    }
    return PlacementOption(commandId) != nullptr;
}

// These are the commands that change the shared source itself: its name, flags, text, colour or
// grid settings. The attach command is not among them, since it also needs a layout.
bool IsSourceAddressedCommand(std::uint32_t commandId) noexcept
{
    const PlacementIds& ids = Ids();
    return commandId == ids.sourceRename || FindFlag(commandId) != nullptr || commandId == ids.textContent ||
           commandId == ids.solidColor || commandId == ids.gridFit || commandId == ids.gridCount;
}

// Adds the fields of the first branch that matches the id. A command with no branch here leaves
// the field list as it was.
void PlacementFields(FieldContext& context)
{
    const PlacementIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    if (const FlagCommand* flag = FindFlag(id))
    {
        AddOnOffField(context.fields, "enabled", flag->labelKey);
    }
    else if (id == ids.solidColor)
    {
        AddRequiredField(context.fields, "color",
                         L"assistant.workspace.color.WorkspaceCommandModel.WorkspaceControlFields", "text");
    }
    else if (id == ids.gridCount)
    {
        LocalControlCommandField& count =
            AddRequiredField(context.fields, "participantCount", L"text.0e27279b3302db04", "integer");
        // Both bounds belong to the accepted range, so 1 and 12 are the smallest and largest
        // counts offered.
        count.minimum = 1;
        count.maximum = 12;
    }
    else if (id == ids.gridFit)
    {
        LocalControlCommandField& fit = AddRequiredField(context.fields, "fitMode", L"automation.layered.contentFit", "choice");
        // The first text is the value that PlacementPayload forwards unchanged as slotFitMode;
        // only the second is shown translated, so the first must not be localised.
        fit.options.push_back({L"Fit", AutomationUiMessage(L"automation.layered.fit"), {}});
        fit.options.push_back({L"Fill", AutomationUiMessage(L"automation.layered.fill"), {}});
    }
    else if (id == ids.textContent)
    {
        // Empty content is accepted so that a text source can be cleared.
        AddRequiredField(context.fields, "content",
                         L"automation.sourceText.content.WorkspaceCommandModel.WorkspaceControlFields", "text")
            .allowEmpty = true;
    }
    else if (id == ids.attach)
    {
        LocalControlCommandField& source = AddRequiredField(
            context.fields, "sourceId", L"assistant.workspace.source.WorkspaceCommandModel.WorkspaceControlFields5",
            "choice");
        const OrvexRuntimeCoreDomainSnapshot& view = context.View();
        for (std::uint64_t index = 0; index < view.sourceCount; ++index)
        {
            // Only sources marked as available in the active collection are offered; the rest of
            // the snapshot is passed over.
            if (view.sources[index].availableInActiveCollection != 0)
            {
                source.options.push_back({ViewText(view.sources[index].id), ViewText(view.sources[index].name), {}});
            }
        }
        AddOnOffField(context.fields, "visible",
                      L"automation.sourceAttach.visible.WorkspaceCommandModel.WorkspaceControlFields6");
        LocalControlCommandField& layout = AddRequiredField(
            context.fields, "layoutId", L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields9",
            "choice");
        AppendCollectionLayouts(layout, view, context.collectionId);
    }
    else if (const PlacementOptionRow* row = PlacementOption(id))
    {
        // The operation number decides the shape of the field, and PlacementPayload branches on
        // the same numbers. Operation 92 takes a text that may be empty, 103 takes an on/off
        // value, and the others take one of the row's choices.
        if (row->operation == 92)
        {
            AddRequiredField(context.fields, "color", row->labelKey, "text").allowEmpty = true;
        }
        else if (row->operation == 103)
        {
            AddOnOffField(context.fields, "hidden", row->labelKey);
        }
        else
        {
            LocalControlCommandField& value = AddRequiredField(context.fields, "value", row->labelKey, "choice");
            for (std::size_t choice = 0; choice < row->choices.size(); ++choice)
            {
                // The option value is the zero-based position as decimal text, so the third label
                // gets "2", which PlacementPayload parses back into a number.
                value.options.push_back({std::to_wstring(choice), AutomationUiMessage(row->choices[choice]), {}});
            }
        }
    }
}

// Fills the builder for one command. The second argument is an output that only the grid and
// attach branches assign; for other commands it keeps the caller's value. A missing
// participantCount or value parameter throws std::out_of_range, a colour that cannot be parsed
// returns the result of Refuse, and an id with no branch returns true with the builder untouched.
bool PlacementPayload(PayloadBuilder& builder, std::wstring& second)
{
    const PlacementIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    if (const FlagCommand* flag = FindFlag(id))
    {
        // The number passed with the setting name goes with the member that is filled: 1 with
        // booleanValue, 2 with int64Value and 4 with textValue. They must be changed together.
        OrvexRuntimeCoreSourceSettingArg& setting = builder.AppendSetting(flag->settingName, 1);
        setting.booleanValue = builder.ReadRequiredBoolean("enabled") ? 1 : 0;
        builder.SetListAction(1);
    }
    else if (id == ids.gridCount || id == ids.gridFit)
    {
        // The grid commands hand back the collection id here, whereas attach uses the same output
        // for the source id.
        second = builder.collectionId;
        if (id == ids.gridCount)
        {
            const auto found = builder.parameters.find("participantCount");
            if (found == builder.parameters.end())
            {
                throw std::out_of_range("missing parameter");
            }
            // A value that is present but not an integer marks the payload invalid instead of
            // throwing. The setting is still appended, with 0, so no null pointer is dereferenced
            // below.
            if (found->second.Integer() == nullptr)
            {
                builder.MarkInvalid();
            }
            builder.AppendSetting(L"participantCount", 2).int64Value =
                found->second.Integer() != nullptr ? *found->second.Integer() : 0;
        }
        else
        {
            // The setting holds a bare pointer, so the text is first handed to Store and the
            // pointer it returns is used, not one into the temporary from ReadText.
            const char16_t* fit = builder.Store(builder.ReadText("fitMode"));
            builder.AppendSetting(L"slotFitMode", 4).textValue = fit;
        }
        builder.SetListAction(1);
    }
    else if (id == ids.textContent)
    {
        const char16_t* content = builder.Store(builder.ReadText("content"));
        builder.AppendSetting(L"text", 4).textValue = content;
        builder.SetListAction(1);
    }
    else if (id == ids.solidColor)
    {
        std::uint32_t color = 0;
        // Parsing comes before the setting is appended, so a refused colour adds no half-filled
        // setting.
        if (!ParseSolidColor(builder.ReadText("color"), color))
        {
            return builder.Refuse(L"assistant.workspace.invalid");
        }
        // The unsigned 32-bit colour is widened, so a value with its top bit set stays positive:
        // 0xFF000000 is stored as 4278190080.
        builder.AppendSetting(L"color", 2).int64Value = color;
        builder.SetListAction(1);
    }
    else if (id == ids.attach)
    {
        // The source id leaves through the output argument, while the layout id and the visible
        // flag go into the builder.
        second = builder.ReadText("sourceId");
        builder.SetText(4, builder.ReadText("layoutId"));
        builder.SetFlag(builder.ReadRequiredBoolean("visible") ? 1 : 0);
        builder.SetCreateTransform(0, 0, 0, 0, 0);
    }
    else if (const PlacementOptionRow* row = PlacementOption(id))
    {
        if (row->operation == 92)
        {
            builder.SetText(4, builder.ReadText("color"));
        }
        else if (row->operation == 103)
        {
            builder.SetInteger(8, builder.ReadRequiredBoolean("hidden") ? 1 : 0);
        }
        else
        {
            const auto found = builder.parameters.find("value");
            if (found == builder.parameters.end())
            {
                throw std::out_of_range("missing parameter");
            }
            const std::wstring text = builder.ReadText("value");
            // Turns the option position back into a number, so "2" becomes 2. Text that does not
            // start with a number makes std::stoull throw std::invalid_argument.
            builder.SetInteger(1, static_cast<std::uint32_t>(std::stoull(text)));
        }
    }
    return true;
}

} // namespace Orvex::Native::Automation

namespace Orvex::Native::Automation
{

namespace
{

struct ReferenceIds
{
    std::uint32_t add = CommandIdOf(L"scene.reference.add");
    std::uint32_t clone = CommandIdOf(L"scene.reference.clone");
    std::uint32_t content = CommandIdOf(L"scene.normal.content.add");
    std::uint32_t background = CommandIdOf(L"scene.normal.background.add");
    std::uint32_t duplicate = CommandIdOf(L"source.catalog.duplicate");
};

const ReferenceIds& References()
{
    static const ReferenceIds ids;
    return ids;
}

// Serves both as the item limit of the field and as the check in SceneReferencePayload, so the two
// stay in step: 4096 identifiers pass and 4097 are refused.
constexpr std::size_t kMostIdentifiers = 4096;

// Only the first setting with this name decides. With nonEmpty false its mere presence is enough,
// whatever its kind or value; with nonEmpty true it must be of kind 4 and hold some text.
bool HasTextSetting(const OrvexRuntimeCoreSourceView& source, std::wstring_view name, bool nonEmpty)
{
    for (std::uint64_t index = 0; index < source.settingCount; ++index)
    {
        if (ViewEquals(source.settings[index].key, name))
        {
            return !nonEmpty || (source.settings[index].kind == 4 && !ViewEmpty(source.settings[index].textValue));
        }
    }
    return false;
}

void AppendCatalogSources(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // A source that an item places as a linked copy of a shared source is that copy,
    // never a catalog entry of its own.
    std::set<std::wstring> linked;
    // The set has to be complete before the sources are filtered, because any scene item may refer
    // to any source.
    for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
    {
        if (!ViewEmpty(view.sceneItems[index].sharedSourceId))
        {
            linked.insert(ViewText(view.sceneItems[index].sourceId));
        }
    }
    for (std::uint64_t index = 0; index < view.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = view.sources[index];
        // A source is listed only if it belongs to this collection, is available and is not a
        // linked copy. Types 14, 16 and 21 are left out entirely, and type 15 is kept only with a
        // non-empty virtualSet.libraryId. A virtualSet.imageOwner setting excludes a source even
        // when its value is empty.
        if (!ViewEquals(source.collectionId, context.collectionId) || source.availableInActiveCollection == 0 ||
            linked.contains(ViewText(source.id)) ||
            source.sourceType == 14 || source.sourceType == 16 || source.sourceType == 21 ||
            (source.sourceType == 15 && !HasTextSetting(source, L"virtualSet.libraryId", true)) ||
            HasTextSetting(source, L"virtualSet.imageOwner", false))
        {
            continue;
        }
        field.options.push_back({ViewText(source.id), ViewText(source.name), {}});
    }
}

} // namespace

// Returns false without touching the context when the command belongs to another family, so the
// caller can try elsewhere; true means the fields were added.
bool SceneReferenceFields(FieldContext& context)
{
    const ReferenceIds& ids = References();
    const std::uint32_t id = context.commandId;
    const bool reference = id == ids.add || id == ids.clone;
    if (!reference && id != ids.content && id != ids.background && id != ids.duplicate)
    {
        return false;
    }
    // The snapshot is taken after the id check, so other commands do not pay for it, and before
    // View() is called. The scene, layout and source lists below all come from this one view.
    context.snapshot = std::make_unique<Snapshot>(context.registry);
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // When the collection is not active, the fields are still added but their scene, layout and
    // source options stay empty, so the form keeps its shape.
    const bool active = SourceCommandCollectionActive(view, context.collectionId);
    LocalControlCommandField& scene = AddRequiredField(
        context.fields, "sceneId",
        reference ? L"automation.sceneReference.target.WorkspaceCommandModel.WorkspaceControlFields"
                  : L"automation.sceneReference.target",
        "choice");
    for (std::uint64_t index = 0; active && index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& row = view.scenes[index];
        // The background and content commands each also require the scene to accept that kind of
        // placement. For the reference and duplicate commands both extra tests pass without
        // looking at those flags.
        if (row.noPlacement == 0 && SceneCanActivate(row, context.collectionId) &&
            (id != ids.background || row.canAddBackgroundPlacement != 0) &&
            (id != ids.content || row.canAddContentPlacement != 0))
        {
            scene.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    LocalControlCommandField& layout = AddRequiredField(
        context.fields, "layoutId",
        reference ? L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields2"
                  : L"assistant.workspace.layout.WorkspaceCommandModel.WorkspaceControlFields",
        "choice");
    if (active)
    {
        AppendCollectionLayouts(layout, view, context.collectionId);
    }
    if (reference)
    {
        LocalControlCommandField& scenes =
            AddRequiredField(context.fields, "referencedSceneIds", L"automation.sceneReference.scenes", "array");
        scenes.maxLength = 512;
        scenes.maxItems = kMostIdentifiers;
        // Stays false if the collection is not found, in which case the stricter scene rules below
        // are not applied.
        bool normal = false;
        for (std::uint64_t index = 0; index < view.collectionCount; ++index)
        {
            if (ViewEquals(view.collections[index].id, context.collectionId))
            {
                normal = view.collections[index].functionalityLevel == 0;
                break;
            }
        }
        for (std::uint64_t index = 0; active && index < view.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& row = view.scenes[index];
            // Hidden scenes, system-managed scenes and scenes of type 3 are never offered for
            // reference. In a collection with functionality level 0 a scene must also be marked
            // referenceable and allow placement; at other levels those two flags are ignored.
            if (ViewEquals(row.collectionId, context.collectionId) && row.isHidden == 0 && row.managedBySystem == 0 &&
                row.sceneType != 3 && (!normal || (row.referenceableInNormal != 0 && row.noPlacement == 0)))
            {
                scenes.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    if (id == ids.duplicate)
    {
        LocalControlCommandField& source = AddRequiredField(
            context.fields, "sourceId", L"assistant.workspace.source.WorkspaceCommandModel.WorkspaceControlFields2",
            "choice");
        if (active)
        {
            AppendCatalogSources(context, source);
        }
    }
    if (reference || id == ids.duplicate)
    {
        LocalControlCommandField& visible = AddRequiredField(
            context.fields, "visible",
            reference ? L"automation.sourceAttach.visible.WorkspaceCommandModel.WorkspaceControlFields2"
                      : L"automation.sourceAttach.visible.WorkspaceCommandModel.WorkspaceControlFields",
            "boolean");
        // The field may be left out. Its default has to agree with the fallback of true that
        // SceneReferencePayload passes to ReadOptionalBoolean, or the form would show one state
        // and the payload send another.
        visible.required = false;
        visible.defaultValue = L"true";
        visible.options = BooleanOptions();
    }
    return true;
}

// An empty optional means the command is of another family and the builder is untouched. Otherwise
// the value is the result of Refuse or Finish.
std::optional<bool> SceneReferencePayload(PayloadBuilder& builder)
{
    const ReferenceIds& ids = References();
    const std::uint32_t id = builder.commandId;
    const bool reference = id == ids.add || id == ids.clone;
    if (!reference && id != ids.content && id != ids.background && id != ids.duplicate)
    {
        return std::nullopt;
    }
    if (reference)
    {
        const auto found = builder.parameters.find("referencedSceneIds");
        // The pointer is null when the parameter is missing or is not an array, so both cases are
        // refused below with the same message as an empty or oversized list.
        const auto* list = found == builder.parameters.end() ? nullptr : found->second.ArrayValue();
        if (list == nullptr || list->empty() || list->size() > kMostIdentifiers)
        {
            return builder.Refuse(
                L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload");
        }
        for (const Core::Security::JsonValue& element : *list)
        {
            // One element that is not a string refuses the whole command, even if identifiers
            // before it were already added to the builder.
            if (element.String() == nullptr)
            {
                return builder.Refuse(
                    L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2");
            }
            builder.AddIdentifier(Wide(*element.String()));
        }
    }
    builder.SetText(2, builder.collectionId);
    builder.SetText(1, builder.ReadText("sceneId"));
    builder.SetText(4, builder.ReadText("layoutId"));
    // The reference commands have named their scenes in the identifier list, so only the other
    // three commands fill slot 5 with a single source.
    if (!reference)
    {
        builder.SetText(5, builder.ReadText("sourceId"));
    }
    builder.SetFlag(builder.ReadOptionalBoolean("visible", true) ? 1 : 0);
    // Finish comes last, after every slot and the flag are set. PlacementPayload differs here: it
    // returns true and leaves finishing to its caller.
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
