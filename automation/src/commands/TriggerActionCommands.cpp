// The actions of trigger rules: append, change, remove and reorder, with the targets,
// transitions, sounds and commands an action may name.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/commands/JsonText.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/sources/TransitionSoundChoices.h"

#include <map>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

// Ids looked up by command name, so the code below compares numbers and holds no literal ids.
struct ActionIds
{
    std::uint32_t create = CommandIdOf(L"trigger.action.create");
    std::uint32_t update = CommandIdOf(L"trigger.action.update");
    std::uint32_t remove = CommandIdOf(L"trigger.action.delete");
    std::uint32_t move = CommandIdOf(L"trigger.action.order.move");
    std::uint32_t execute = CommandIdOf(L"trigger.execute");
};

const ActionIds& Ids()
{
    // Built on the first call, so the lookups do not run during static initialisation; later calls
    // share the same object.
    static const ActionIds ids;
    return ids;
}

// The origin bit of commands a trigger may run.
constexpr std::uint32_t kTriggerOrigin = 0x100;

// Ties a parameter key to the payload text slot it fills and to the bit that reports it as given.
struct ActionText
{
    const char* key;
    int text;
    std::uint32_t mask;
};
constexpr ActionText kActionTexts[] = {
    {"transitionId", 6, 0x10},
    {"transitionSoundId", 7, 0x20},
    {"commandId", 8, 0x40},
};

// One row serves both the field list and the payload, so a key cannot differ between the two. The
// member integer is the payload's slot number, not a value.
struct ActionNumber
{
    const char* key;
    const wchar_t* labelKey;
    int integer;
    std::uint32_t mask;
};
constexpr ActionNumber kActionNumbers[] = {
    {"delayMilliseconds", L"automation.triggers.action.delay", 2, 0x04},
    {"durationMilliseconds", L"automation.triggers.action.fadeDuration", 4, 0x08},
};

// Offers the actions of the collection's rules. Labels count from one: order 0 of a rule named
// Intro starts with "Intro / 1 ", followed by the text of its kind.
void AppendActions(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.triggerCount; ++index)
    {
        const OrvexRuntimeCoreTriggerView& trigger = view.triggers[index];
        if (!ViewEquals(trigger.collectionId, context.collectionId))
        {
            continue;
        }
        const std::wstring rule = ViewText(trigger.name);
        for (std::uint64_t action = 0; action < trigger.actionCount; ++action)
        {
            const OrvexRuntimeCoreTriggerActionView& row = trigger.actions[action];
            field.options.push_back({ViewText(row.id),
                                     rule + L" / " + std::to_wstring(row.order + 1) + L" " +
                                         std::wstring(TriggerActionKindText(row.actionKind)),
                                     {}});
        }
    }
}

// Scenes, then each placed source card followed by its source the first time it is
// met, then the auto switchers that have an enabled item.
void AppendActionTargets(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // This call also appends the scene options, so it must come first for scenes to lead the list.
    // The map holds just the scenes of this collection.
    const std::map<std::wstring, std::wstring> scenes = AppendTriggerSceneTargets(context, field);
    const std::map<std::wstring, std::wstring> sources = SourceNamesById(view);
    std::set<std::wstring> offered;
    for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
        const auto scene = scenes.find(ViewText(item.sceneId));
        const auto source = sources.find(ViewText(item.sourceId));
        // The source names cover the whole snapshot; it is the scene lookup that drops cards
        // placed in another collection's scenes.
        if (scene == scenes.end() || source == sources.end())
        {
            continue;
        }
        field.options.push_back({ViewText(item.id), L"Source card / " + scene->second + L" / " + source->second, {}});
        // The second member of insert's result is true for a new id only, so a source placed on
        // three cards gives three card options and one source option.
        if (offered.insert(source->first).second)
        {
            field.options.push_back({source->first, L"Source / " + source->second, {}});
        }
    }
    for (std::uint64_t index = 0; index < view.autoSwitcherCount; ++index)
    {
        const OrvexRuntimeCoreAutoSwitcherView& switcher = view.autoSwitchers[index];
        bool enabled = false;
        // Stops at the first enabled item. A switcher without items keeps enabled false and is not
        // offered.
        for (std::uint64_t item = 0; item < switcher.itemCount && !enabled; ++item)
        {
            enabled = switcher.items[item].enabled != 0;
        }
        if (enabled && ViewEquals(switcher.collectionId, context.collectionId))
        {
            field.options.push_back({ViewText(switcher.id), L"Auto Switcher / " + ViewText(switcher.name), {}});
        }
    }
}

// Copies unit by unit up to the terminating zero; a null text gives an empty string.
std::wstring DescriptorText(const OrvexAutomationChar16* text)
{
    std::wstring wide;
    for (const OrvexAutomationChar16* unit = text; unit != nullptr && *unit != 0; ++unit)
    {
        wide.push_back(static_cast<wchar_t>(*unit));
    }
    return wide;
}

// The catalog's commands a trigger may run, but never the trigger run itself.
void AppendRunCommands(LocalControlCommandField& field)
{
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* commands = ManifestCommandCatalog(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        const OrvexAutomationCommandDescriptor& command = commands[index];
        // All three tests must hold: a command that carries the origin bit but has a minimumOrigin
        // of 3 is still left out.
        if (command.id != Ids().execute && (command.flags & kTriggerOrigin) != 0 && command.minimumOrigin <= 2)
        {
            const std::u16string_view name = DescriptorName(command);
            field.options.push_back({std::wstring(name.begin(), name.end()), DescriptorText(command.title), {}});
        }
    }
}

// Adds the settings that create and update share. Only actionKind is required, and only on a
// create; the others are optional, so an update can carry just the settings it changes.
void AppendActionSettings(FieldContext& context, bool create)
{
    CommandFieldList& fields = context.fields;
    // Each returned reference is finished with before the next field is added. Keep that order,
    // since a list that moves its elements as it grows would leave an older reference dangling.
    LocalControlCommandField& kind = AddRequiredField(fields, "actionKind", L"automation.triggers.action.kind", "choice");
    kind.required = create;
    for (const TriggerVocabularyRow& row : TriggerActionKinds())
    {
        kind.options.push_back({std::wstring(row.text), std::wstring(row.text), {}});
    }
    AppendActionTargets(context, AddOptionalField(fields, "targetId", L"automation.triggers.action.target", "choice"));
    AddOptionalField(fields, "enabled", L"automation.triggers.action.enabled", "boolean").options = BooleanOptions();
    for (const ActionNumber& number : kActionNumbers)
    {
        AddOptionalField(fields, number.key, number.labelKey, "integer").maximum = 30000;
    }
    LocalControlCommandField& transition =
        AddOptionalField(fields, "transitionId", L"automation.triggers.action.fadeTransition", "choice");
    // Goes with the first option below, the default transition, whose id is empty.
    transition.allowEmpty = true;
    transition.options.push_back({L"", AutomationUiMessage(L"automation.triggers.action.fadeDefaultTransition"), {}});
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& row = view.savedSceneTransitions[index];
        // Saved transitions that are inactive or belong to another collection are not offered.
        if (row.isActive != 0 && ViewEquals(row.collectionId, context.collectionId))
        {
            transition.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    LocalControlCommandField& sound =
        AddOptionalField(fields, "transitionSoundId", L"automation.triggers.action.fadeSound", "choice");
    sound.allowEmpty = true;
    sound.options.push_back({L"", AutomationUiMessage(L"automation.triggers.action.fadeNoSound"), {}});
    Core::Security::JsonValue choices;
    // The collection is tested first, so no runtime read is made without one. If the read fails,
    // the list still has its no-sound option.
    if (!context.collectionId.empty() &&
        ReadTransitionSoundChoices(context.registry.Runtime(), ORVEX_RUNTIME_TRANSITION_SOUND_PROGRAM,
                                   context.collectionId, choices))
    {
        AppendTransitionSoundChoices(sound, choices, "sounds");
    }
    AppendRunCommands(AddOptionalField(fields, "commandId", L"automation.triggers.action.runCommand", "choice"));
    AddOptionalField(fields, "commandParameters", L"automation.triggers.action.runCommandParameters", "object").maxLength =
        65536;
}

} // namespace

// Pairs each kind's text with its code. The field list offers the text and TriggerActionPayload
// looks it up in the same rows, so a kind added here becomes known to both.
const std::vector<TriggerVocabularyRow>& TriggerActionKinds()
{
    static const std::vector<TriggerVocabularyRow> rows = [] {
        std::vector<TriggerVocabularyRow> made;
        // This order is the order of the choice list. The payload takes the code from the row, not
        // from its position, so rows can be moved freely.
        for (const std::uint32_t kind : {0u, 1u, 100u, 101u, 102u, 103u, 104u, 105u, 200u, 201u, 300u, 301u, 900u})
        {
            made.push_back({TriggerActionKindText(kind), kind});
        }
        return made;
    }();
    return rows;
}

bool IsTriggerActionCommand(std::uint32_t commandId) noexcept
{
    // Zero is ruled out before Operation is asked, so it is never passed on.
    return commandId != 0 && Operation(commandId) == 170;
}

// Builds the fields by command: a create asks for the rule and the settings, an update for the
// rule, the action and the settings, a move for the rule, the action and a position, and a delete
// for the rule and the action.
bool TriggerActionFields(FieldContext& context)
{
    if (!IsTriggerActionCommand(context.commandId))
    {
        return false;
    }
    const ActionIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    LocalControlCommandField& rule = AddRequiredField(fields, "triggerId", L"automation.triggers.action.rule", "choice");
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.triggerCount; ++index)
    {
        const OrvexRuntimeCoreTriggerView& trigger = view.triggers[index];
        if (ViewEquals(trigger.collectionId, context.collectionId))
        {
            rule.options.push_back({ViewText(trigger.id), ViewText(trigger.name), {}});
        }
    }
    // A create has no existing action to pick; the other commands of this family must name one.
    if (id != ids.create)
    {
        AppendActions(context, AddRequiredField(fields, "actionId", L"automation.triggers.action.selection", "choice"));
    }
    if (id == ids.move)
    {
        AddRequiredField(fields, "position", L"automation.triggers.action.position", "integer").maximum = 63;
    }
    if (id == ids.create || id == ids.update)
    {
        AppendActionSettings(context, id == ids.create);
    }
    return true;
}

// An empty optional means the command belongs to another family; otherwise the result is that of
// Finish. One path fills the payload for all commands here, and the bits in specified tell which
// settings came with the request.
std::optional<bool> TriggerActionPayload(PayloadBuilder& builder)
{
    if (!IsTriggerActionCommand(builder.commandId))
    {
        return std::nullopt;
    }
    std::uint32_t specified = 0;
    builder.SetText(1, builder.ReadText("triggerId"));
    builder.SetText(2, builder.collectionId);
    builder.SetText(4, builder.ReadText("actionId"));
    builder.SetText(5, builder.ReadText("targetId"));
    for (const ActionText& text : kActionTexts)
    {
        // The text is set whether or not the key was sent; only the mask bit tells the two cases
        // apart.
        builder.SetText(text.text, builder.ReadText(text.key));
        specified |= builder.Has(text.key) ? text.mask : 0;
    }
    if (const auto found = builder.parameters.find("commandParameters"); found != builder.parameters.end())
    {
        const Core::Security::JsonValue::Object* object = found->second.ObjectValue();
        // A value that is not a JSON object marks the payload invalid and leaves bit 0x80 clear.
        // The remaining slots are still filled before Finish is called.
        if (object == nullptr)
        {
            builder.MarkInvalid();
        }
        else
        {
            builder.SetText(3, EncodeLocalControlParameterObject(*object));
            specified |= 0x80;
        }
    }
    const std::wstring kind = builder.ReadText("actionKind");
    // An unknown or missing kind matches no row and leaves integer 1 untouched. Since 0 is itself
    // a kind code, bit 0x01 is what separates that kind from no kind at all.
    for (const TriggerVocabularyRow& row : TriggerActionKinds())
    {
        if (row.text == kind)
        {
            builder.SetInteger(1, row.value);
            specified |= 0x01;
            break;
        }
    }
    // The bit keeps an explicit false apart from a missing parameter, as both would otherwise
    // leave a flag of 0.
    if (builder.Has("enabled"))
    {
        builder.SetFlag(builder.ReadRequiredBoolean("enabled") ? 1 : 0);
        specified |= 0x02;
    }
    for (const ActionNumber& number : kActionNumbers)
    {
        if (builder.Has(number.key))
        {
            builder.SetInteger(number.integer, builder.ReadInteger(number.key));
            specified |= number.mask;
        }
    }
    // Position has no bit in the mask and is written for each command of the family.
    builder.SetInteger(3, builder.ReadInteger("position"));
    // Must follow all the tests above, which collect the bits. A request with just enabled and
    // delayMilliseconds sends 0x02 | 0x04 = 0x06.
    builder.SetInteger(7, specified);
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
