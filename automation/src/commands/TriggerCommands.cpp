// Trigger rules: the list of a collection's rules and the five rule edits, with the
// scope, event and application event vocabularies they share.

#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <map>

namespace Orvex::Native::Automation
{

namespace
{

// Rule command ids by name. They steer which fields are offered and pick out the list command,
// whose payload differs from the edits.
struct TriggerIds
{
    std::uint32_t list = CommandIdOf(L"trigger.list.get");
    std::uint32_t create = CommandIdOf(L"trigger.rule.create");
    std::uint32_t update = CommandIdOf(L"trigger.rule.update");
    std::uint32_t remove = CommandIdOf(L"trigger.rule.delete");
    std::uint32_t duplicate = CommandIdOf(L"trigger.rule.duplicate");
    std::uint32_t move = CommandIdOf(L"trigger.rule.order.move");
};

const TriggerIds& Ids()
{
    static const TriggerIds ids;
    return ids;
}

// A row drives both sides of a time setting: its key, label and limit shape the field, and its
// mask and integer slot place the value. The cooldown, for instance, goes to integer 4 and sets
// bit 0x10.
struct TriggerRuleTime
{
    const char* key;
    const wchar_t* labelKey;
    std::uint32_t mask;
    double maximum;
    int integer;
};

// The limit of the last row is one day: 24 * 60 * 60 * 1000 = 86400000 milliseconds. The other two
// stop at 30 seconds.
constexpr TriggerRuleTime kTriggerRuleTimes[] = {
    {"delayMilliseconds", L"automation.triggers.rule.delay", 0x08, 30000, 3},
    {"cooldownMilliseconds", L"automation.triggers.rule.cooldown", 0x10, 30000, 4},
    {"eventTimeMilliseconds", L"automation.triggers.rule.eventTime", 0x20, 86400000, 5},
};

// These bits share one mask with the table above, which holds 0x08, 0x10 and 0x20. Together they
// fill 0x01 to 0x40 without overlap, so a new setting needs a bit of its own from 0x80 up.
constexpr std::uint32_t kNameSpecified = 0x01;
constexpr std::uint32_t kEventSpecified = 0x02;
constexpr std::uint32_t kEnabledSpecified = 0x04;
constexpr std::uint32_t kStopSpecified = 0x40;

// Offers the collection's rules in snapshot order. With singleActionOnly, a rule with no action or
// with two or more is left out.
void AppendRules(const FieldContext& context, LocalControlCommandField& field, bool singleActionOnly)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.triggerCount; ++index)
    {
        const OrvexRuntimeCoreTriggerView& trigger = view.triggers[index];
        if (ViewEquals(trigger.collectionId, context.collectionId) && (!singleActionOnly || trigger.actionCount == 1))
        {
            field.options.push_back({ViewText(trigger.id), ViewText(trigger.name), {}});
        }
    }
}

// Scenes, then the items placed in them, then the application events.
void AppendScopeTargets(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // Appends the scene options as well as returning the names, so it has to run before the items
    // are added.
    const std::map<std::wstring, std::wstring> scenes = AppendTriggerSceneTargets(context, field);
    const std::map<std::wstring, std::wstring> sources = SourceNamesById(view);
    for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
    {
        const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
        const auto scene = scenes.find(ViewText(item.sceneId));
        const auto source = sources.find(ViewText(item.sourceId));
        // An item is skipped if its scene is outside the collection or its source is unknown. The
        // option carries the item's id, although its label says Source.
        if (scene != scenes.end() && source != sources.end())
        {
            field.options.push_back({ViewText(item.id), L"Source / " + scene->second + L" / " + source->second, {}});
        }
    }
    // Application events are offered whatever the collection holds. The event key serves as the
    // scope id: recording.started is shown as "Recording / Started".
    for (const ApplicationTriggerEvent& event : ApplicationTriggerCatalog())
    {
        field.options.push_back({event.key, std::wstring(event.group) + L" / " + event.event, {}});
    }
}

// The text is both the option's id and its label. TriggerRulePayload compares the returned text
// with the same rows to find the code.
void AppendChoiceTexts(LocalControlCommandField& field, const std::vector<TriggerVocabularyRow>& rows)
{
    for (const TriggerVocabularyRow& row : rows)
    {
        field.options.push_back({std::wstring(row.text), std::wstring(row.text), {}});
    }
}

// Rows 3 to 9 of a rule's fields; required marks only the name and event of a create.
void AppendRuleSettings(CommandFieldList& fields, bool create)
{
    // Added as required and then relaxed for an update, where a missing name means no change of
    // name is reported in the mask.
    AddRequiredField(fields, "name", L"automation.triggers.rule.name", "text").required = create;
    LocalControlCommandField& event = AddRequiredField(fields, "eventKind", L"automation.triggers.rule.event", "choice");
    event.required = create;
    AppendChoiceTexts(event, TriggerEventKinds());
    AddOptionalField(fields, "enabled", L"automation.triggers.rule.enabled", "boolean").options = BooleanOptions();
    AddOptionalField(fields, "stopWhenScopeInactive", L"automation.triggers.rule.stopInactive", "boolean").options =
        BooleanOptions();
    for (const TriggerRuleTime& time : kTriggerRuleTimes)
    {
        // Only the upper limit is set here; it comes from the row that also places the value in
        // the payload.
        AddOptionalField(fields, time.key, time.labelKey, "integer").maximum = time.maximum;
    }
}

} // namespace

// The choice lists keep the texts' alphabetical order; the texts are the ones the
// command model writes for each code.
const std::vector<TriggerVocabularyRow>& TriggerScopeKinds()
{
    static const std::vector<TriggerVocabularyRow> rows = [] {
        std::vector<TriggerVocabularyRow> made;
        // The numbers are codes, listed in display order. Lookups go by text and read the code
        // from the row, so this order does not affect the payload.
        for (const std::uint32_t kind : {2u, 0u, 1u})
        {
            made.push_back({TriggerScopeKindText(kind), kind});
        }
        return made;
    }();
    return rows;
}

const std::vector<TriggerVocabularyRow>& TriggerEventKinds()
{
    static const std::vector<TriggerVocabularyRow> rows = [] {
        std::vector<TriggerVocabularyRow> made;
        // As with the scopes, this sets the order of the choices. A code has to be listed here to
        // be offered and to be accepted by TriggerRulePayload.
        for (const std::uint32_t kind : {200u, 0u, 1u, 4u, 5u, 2u, 3u, 6u, 7u, 102u, 103u, 105u, 110u, 108u, 112u, 107u,
                                         109u, 111u, 100u, 101u, 104u, 106u})
        {
            made.push_back({TriggerEventKindText(kind), kind});
        }
        return made;
    }();
    return rows;
}

// Fixed list behind the last group of scope choices. The key is what is sent back as scopeId,
// while group and event only make up the label.
const std::vector<ApplicationTriggerEvent>& ApplicationTriggerCatalog()
{
    static const std::vector<ApplicationTriggerEvent> events{
        {L"recording.started", L"Recording", L"Started"},
        {L"recording.stopped", L"Recording", L"Stopped"},
        {L"streaming.started", L"Broadcast", L"Started"},
        {L"streaming.stopped", L"Broadcast", L"Stopped"},
        {L"external.started", L"External Output", L"Started"},
        {L"external.stopped", L"External Output", L"Stopped"},
        {L"studio.enabled", L"Studio Mode", L"Enabled"},
        {L"studio.disabled", L"Studio Mode", L"Disabled"},
        {L"audio.muted", L"Audio", L"Input Muted"},
        {L"audio.unmuted", L"Audio", L"Input Unmuted"},
        {L"audio.volume", L"Audio", L"Input Volume Changed"},
        {L"replay.recording.started", L"Replay", L"Recording Started"},
        {L"replay.recording.stopped", L"Replay", L"Recording Stopped"},
        {L"replay.live", L"Replay", L"Live Mode Changed"},
        {L"replay.program", L"Replay", L"Program Channel Changed"},
        {L"replay.playback", L"Replay", L"Playback Changed"},
        {L"replay.speed", L"Replay", L"Speed Changed"},
        {L"chat.message", L"Platform Chat", L"New Message"},
        {L"chat.paid", L"Platform Chat", L"New Paid Message"},
        {L"guest.connected", L"Guests", L"Connected"},
        {L"guest.disconnected", L"Guests", L"Disconnected"},
        {L"guest.stage", L"Guests", L"Stage Changed"},
        {L"switcher.started", L"Auto Switcher", L"Started"},
        {L"switcher.completed", L"Auto Switcher", L"Completed"},
        {L"switcher.stopped", L"Auto Switcher", L"Stopped"},
        {L"switcher.failed", L"Auto Switcher", L"Failed"},
        {L"collection.activated", L"Collection", L"Activated"}};
    return events;
}

// Does two jobs: appends a scene option for each scene of the collection and returns their names
// by id. The callers use the map to label placed items and to drop those whose scene belongs
// elsewhere.
std::map<std::wstring, std::wstring> AppendTriggerSceneTargets(const FieldContext& context,
                                                               LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    std::map<std::wstring, std::wstring> scenes;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[index];
        if (ViewEquals(scene.collectionId, context.collectionId))
        {
            const std::wstring name = ViewText(scene.name);
            field.options.push_back({ViewText(scene.id), L"Scene / " + name, {}});
            // On a repeated id, emplace keeps the first name, though the option list would get
            // both entries.
            scenes.emplace(ViewText(scene.id), name);
        }
    }
    return scenes;
}

// Covers the sources of the whole snapshot without a collection test; callers narrow the result
// through the scene of each item. For a repeated id the first name stays.
std::map<std::wstring, std::wstring> SourceNamesById(const OrvexRuntimeCoreDomainSnapshot& snapshot)
{
    std::map<std::wstring, std::wstring> sources;
    for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
    {
        sources.emplace(ViewText(snapshot.sources[index].id), ViewText(snapshot.sources[index].name));
    }
    return sources;
}

bool IsTriggerRuleCommand(std::uint32_t commandId) noexcept
{
    // A zero id is mapped to operation 0, which matches neither number below, so Operation is not
    // called with it.
    const std::uint32_t operation = commandId == 0 ? 0 : Operation(commandId);
    return operation == 168 || operation == 169;
}

// Builds the fields by command. The list takes an optional rule and an offset, and a create takes
// scope and settings but no rule. The others must name a rule; move then adds a position and
// update the settings, while delete and duplicate need nothing more.
bool TriggerRuleFields(FieldContext& context)
{
    if (!IsTriggerRuleCommand(context.commandId))
    {
        return false;
    }
    const TriggerIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    if (id == ids.list)
    {
        AppendRules(context, AddOptionalField(fields, "triggerId", L"automation.triggers.read.target", "choice"), false);
        LocalControlCommandField& offset = AddOptionalField(fields, "offset", L"automation.triggers.read.offset", "integer");
        offset.defaultValue = L"0";
        // The largest unsigned 32-bit value, 2^32 - 1.
        offset.maximum = 4294967295.0;
        return true;
    }
    if (id == ids.create)
    {
        AppendChoiceTexts(AddRequiredField(fields, "scopeKind", L"automation.triggers.rule.scopeKind", "choice"),
                          TriggerScopeKinds());
        AppendScopeTargets(context, AddRequiredField(fields, "scopeId", L"automation.triggers.rule.scopeId", "choice"));
        AppendRuleSettings(fields, true);
        return true;
    }
    AppendRules(context, AddRequiredField(fields, "triggerId", L"automation.triggers.rule.target", "choice"),
                id == ids.duplicate);
    if (id == ids.move)
    {
        AddRequiredField(fields, "position", L"automation.triggers.rule.position", "integer").maximum = 255;
    }
    if (id == ids.update)
    {
        AppendRuleSettings(fields, false);
    }
    return true;
}

// An empty optional hands the command back as not of this family. The edits share one path, in
// which parameters that were not sent leave their mask bits clear.
std::optional<bool> TriggerRulePayload(PayloadBuilder& builder)
{
    if (!IsTriggerRuleCommand(builder.commandId))
    {
        return std::nullopt;
    }
    builder.SetText(1, builder.ReadText("triggerId"));
    builder.SetText(2, builder.collectionId);
    // The list must leave here: it uses integer 1 for the offset, the slot that the edits below
    // use for the scope kind.
    if (builder.commandId == Ids().list)
    {
        builder.SetInteger(1, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    std::uint32_t specified = 0;
    const std::wstring name = builder.ReadText("name");
    builder.SetText(3, name);
    // The name's bit depends on the text, not on whether the key was sent, so an empty name counts
    // as not given and an update cannot use it to clear the name.
    specified |= name.empty() ? 0 : kNameSpecified;
    builder.SetText(4, builder.ReadText("scopeId"));
    const std::wstring scope = builder.ReadText("scopeKind");
    // The scope kind has no mask bit. A text that matches no row leaves integer 1 unset.
    for (const TriggerVocabularyRow& row : TriggerScopeKinds())
    {
        if (row.text == scope)
        {
            builder.SetInteger(1, row.value);
        }
    }
    const std::wstring event = builder.ReadText("eventKind");
    // Code 0 is a real event, so the bit is needed to tell it from a missing or unknown text,
    // which leaves integer 2 untouched.
    for (const TriggerVocabularyRow& row : TriggerEventKinds())
    {
        if (row.text == event)
        {
            builder.SetInteger(2, row.value);
            specified |= kEventSpecified;
            break;
        }
    }
    if (builder.Has("enabled"))
    {
        builder.SetFlag(builder.ReadRequiredBoolean("enabled") ? 1 : 0);
        specified |= kEnabledSpecified;
    }
    for (const TriggerRuleTime& time : kTriggerRuleTimes)
    {
        if (builder.Has(time.key))
        {
            builder.SetInteger(time.integer, builder.ReadInteger(time.key));
            specified |= time.mask;
        }
    }
    if (builder.Has("stopWhenScopeInactive"))
    {
        // The payload's flag already carries enabled, so this second boolean travels as 1 or 0 in
        // an integer slot.
        builder.SetInteger(6, builder.ReadRequiredBoolean("stopWhenScopeInactive") ? 1 : 0);
        specified |= kStopSpecified;
    }
    // Comes after the last setting so that the mask is complete. An update with just enabled and
    // cooldownMilliseconds sends 0x04 | 0x10 = 0x14, even if enabled is false.
    builder.SetInteger(7, specified);
    // Position is written without a mask bit, also for edits that offer no such field.
    builder.SetInteger(8, builder.ReadInteger("position"));
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
