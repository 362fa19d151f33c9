// The trigger list and rule commands: their fields over the fixture's rules, scenes
// and items, the specified mask of the payloads and the validator's rules.

#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "runtime/core/workspace/rules/TriggerRules.h"

#include "tests/automation/workspace_command_harness.h"

#include <algorithm>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

using TriggerCommands = WorkspaceCommandHarness;

// Checks the words used by the trigger commands against the runtime core's own tables. The fixed
// counts catch an entry added or dropped, and the row by row comparison catches an application
// event whose key, group or event word has drifted from the core's.
TEST_F(TriggerCommands, VocabulariesMatchTheRuntimesWords)
{
    ASSERT_EQ(TriggerScopeKinds().size(), 3u);
    ASSERT_EQ(TriggerEventKinds().size(), 22u);
    EXPECT_EQ(ApplicationTriggerCatalog().size(), 27u);
    // The order goes by text, not by number. The field test below depends on it when it expects
    // ApplicationEvent as the first event option.
    EXPECT_TRUE(std::is_sorted(TriggerEventKinds().begin(), TriggerEventKinds().end(),
                               [](const auto& a, const auto& b) { return a.text < b.text; }));
    EXPECT_TRUE(std::is_sorted(TriggerScopeKinds().begin(), TriggerScopeKinds().end(),
                               [](const auto& a, const auto& b) { return a.text < b.text; }));
    for (const TriggerVocabularyRow& row : TriggerEventKinds())
    {
        EXPECT_NE(row.text, L"Unknown") << row.value;
        // Each listed number is put to the core as well, so a word that maps to a code the runtime
        // does not know fails here. The streamed value names the row.
        EXPECT_TRUE(Orvex::Native::Core::IsKnownTriggerEventKind(static_cast<std::int32_t>(row.value))) << row.value;
    }
    // The application events are the core's own, in its order.
    const auto core = Orvex::Native::Core::ApplicationTriggerCatalog();
    // Fatal on purpose: the loop runs to the core's size and indexes both catalogs, so a shorter
    // list here would be read past its end.
    ASSERT_EQ(core.size(), ApplicationTriggerCatalog().size());
    for (std::size_t index = 0; index < core.size(); ++index)
    {
        // The view makes the comparison go by characters and not by pointer. The key is compared
        // first, then the group and event of the same row, which also fixes the order of the rows.
        EXPECT_EQ(core[index].key, std::wstring_view(ApplicationTriggerCatalog()[index].key));
        EXPECT_EQ(core[index].group, std::wstring_view(ApplicationTriggerCatalog()[index].group));
        EXPECT_EQ(core[index].event, std::wstring_view(ApplicationTriggerCatalog()[index].event));
    }
    // A number outside the vocabulary gives the word Unknown, which the loop above forbids for a
    // listed kind.
    EXPECT_EQ(TriggerEventKindText(9), L"Unknown");
    EXPECT_EQ(ApplicationTriggerCatalog().front().key, std::wstring_view(L"recording.started"));
    EXPECT_EQ(ApplicationTriggerCatalog().back().key, std::wstring_view(L"collection.activated"));
}

// Reads the field lists from the fixture's workspace. The expected options therefore follow from
// its rules Intro and Outro, its scenes and items, and the collection handed to the lookup.
TEST_F(TriggerCommands, FieldsOfferTheCollectionsRulesAndScopes)
{
    // Each call returns a fresh list by value. Indexing the result inside one expression is valid
    // because the temporary lives until that full expression ends.
    const auto fields = [&](const wchar_t* command) { return WorkspaceControlFields(*registry, CommandIdOf(command), pro); };
    const CommandFieldList list = fields(L"trigger.list.get");
    // Fatal because the next lines index both fields.
    ASSERT_EQ(Keys(list), (std::vector<std::string>{"triggerId", "offset"}));
    EXPECT_FALSE(list[0].required);
    EXPECT_EQ(Values(list[0]), (std::vector<std::wstring>{introTrigger, outroTrigger}));
    // 4294967295 is 2^32 - 1, the largest value an unsigned 32-bit integer holds.
    EXPECT_EQ(list[1].maximum, 4294967295.0);
    // Rules belong to one collection: for the normal collection the field itself stays and just
    // its options are empty, so index 0 is still valid.
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"trigger.list.get"), normal)[0].options.empty());

    // Only a rule with exactly one action can be duplicated; Outro has none.
    EXPECT_EQ(Values(fields(L"trigger.rule.duplicate")[0]), std::vector<std::wstring>{introTrigger});
    // Deleting has no condition on the number of actions, so Outro is offered here although
    // duplicating leaves it out.
    EXPECT_EQ(Values(fields(L"trigger.rule.delete")[0]), (std::vector<std::wstring>{introTrigger, outroTrigger}));
    EXPECT_EQ(Keys(fields(L"trigger.rule.order.move")), (std::vector<std::string>{"triggerId", "position"}));
    EXPECT_EQ(fields(L"trigger.rule.order.move")[1].maximum, 255);

    const CommandFieldList create = fields(L"trigger.rule.create");
    // The order is pinned because the checks below address fields by index: 0 is scopeKind, 1
    // scopeId, 2 name, 3 eventKind, 4 enabled and 8 eventTimeMilliseconds.
    ASSERT_EQ(Keys(create), (std::vector<std::string>{"scopeKind", "scopeId", "name", "eventKind", "enabled",
                                                      "stopWhenScopeInactive", "delayMilliseconds",
                                                      "cooldownMilliseconds", "eventTimeMilliseconds"}));
    EXPECT_EQ(Values(create[0]), (std::vector<std::wstring>{L"Application", L"Scene", L"Source"}));
    EXPECT_EQ(create[3].options.size(), 22u);
    EXPECT_EQ(create[3].options.front().value, L"ApplicationEvent");
    EXPECT_TRUE(create[2].required);
    EXPECT_FALSE(create[4].required);
    // The optional switch starts with no value instead of false. That keeps "not given" apart from
    // "off", a difference the payload mask below also carries.
    EXPECT_EQ(create[4].defaultValue, L"");
    // 86400000 ms is 24 * 60 * 60 * 1000, one full day.
    EXPECT_EQ(create[8].maximum, 86400000);
    // A reference into create, so create has to stay alive and unchanged while scopes and labelOf
    // are used.
    const std::vector<LocalControlCommandOption>& scopes = create[1].options;
    // Looks a label up by option value and returns a marker for a missing one, so presence,
    // wording and absence can be tested with the same call.
    const auto labelOf = [&](const std::wstring& value)
    {
        const auto found = std::find_if(scopes.begin(), scopes.end(), [&](const auto& option) { return option.value == value; });
        return found == scopes.end() ? std::wstring(L"<absent>") : found->label;
    };
    EXPECT_EQ(labelOf(main), L"Scene / Main");
    EXPECT_EQ(labelOf(cameraItem), L"Source / Main / Camera");
    EXPECT_EQ(labelOf(L"guest.stage"), L"Guests / Stage Changed");
    // A scene of the other collection is no scope for a rule in this one.
    EXPECT_EQ(labelOf(normalScene), L"<absent>");
    // Scenes, then items, then the 27 application events last.
    EXPECT_EQ(scopes.back().value, L"collection.activated");
    // Counts back from the end, so the check does not depend on how many scenes and items come
    // first. With 40 options, index 13 would be the first application event and index 39 the last.
    EXPECT_EQ(scopes[scopes.size() - 27].value, L"recording.started");
    // Searching backwards from position 0 can match at the very start only, so a result of 0 means
    // the label begins with this text.
    EXPECT_EQ(scopes.front().label.rfind(L"Scene / ", 0), 0u);

    const CommandFieldList update = fields(L"trigger.rule.update");
    // Eight fields: the nine of create without the two scope fields, plus triggerId. The loop then
    // shows that triggerId alone is required, so an update can name a single setting.
    ASSERT_EQ(Keys(update).size(), 8u);
    for (const LocalControlCommandField& field : update)
    {
        EXPECT_EQ(field.required, field.key == "triggerId") << field.key;
    }
}

// Pins where each parameter lands in the record and which mask bit reports it. Integer slot 7
// holds the mask, and a setting that was not supplied leaves its bit clear.
TEST_F(TriggerCommands, RulePayloadsCarryTheSpecifiedMask)
{
    const auto disable = Build(L"trigger.rule.update", {{"triggerId", Str("t1")}, {"enabled", Bool(false)}});
    ASSERT_TRUE(disable);
    // Bit 0x04 marks enabled as supplied. Flag is 0 for "off" and would tell nothing by itself, so
    // the mask is what turns this into a request to switch the rule off.
    EXPECT_EQ(disable->Integer(7), 0x04u);
    EXPECT_EQ(disable->texts[3], L"");
    EXPECT_EQ(disable->Flag(), 0u);
    EXPECT_EQ(disable->texts[1], L"t1");
    // The collection is no parameter of the command; it comes from the collection that Build
    // passes along.
    EXPECT_EQ(disable->texts[2], pro);

    const auto create = Build(L"trigger.rule.create",
                              {{"scopeKind", Str("Application")}, {"scopeId", Str("guest.stage")}, {"name", Str("On stage")},
                               {"eventKind", Str("SourcePlaybackTime")}, {"enabled", Bool(true)},
                               {"stopWhenScopeInactive", Bool(true)}, {"delayMilliseconds", Int(100)},
                               {"cooldownMilliseconds", Int(200)}, {"eventTimeMilliseconds", Int(300)}});
    ASSERT_TRUE(create);
    // Application travels as 2 and, in the next slot, SourcePlaybackTime as 111; the words
    // themselves are not sent.
    EXPECT_EQ(create->Integer(1), 2u);
    EXPECT_EQ(create->Integer(2), 111u);
    EXPECT_EQ(create->Integer(3), 100u);
    EXPECT_EQ(create->Integer(4), 200u);
    EXPECT_EQ(create->Integer(5), 300u);
    // stopWhenScopeInactive has an integer slot of its own, while enabled uses Flag.
    EXPECT_EQ(create->Integer(6), 1u);
    // 0x7F is the seven low bits, one for each setting besides scopeKind and scopeId. Those two
    // are carried in the record but set no bit.
    EXPECT_EQ(create->Integer(7), 0x7Fu);
    EXPECT_EQ(create->Flag(), 1u);
    EXPECT_EQ(create->texts[3], L"On stage");
    EXPECT_EQ(create->texts[4], L"guest.stage");
    // A rule that is yet to be created has no id, so the slot that holds triggerId for an update
    // stays empty.
    EXPECT_EQ(create->texts[1], L"");

    // The words are compared exactly: another case names no scope or event.
    const auto loose = Build(L"trigger.rule.create", {{"scopeKind", Str("source")}, {"eventKind", Str("sceneactivated")}});
    ASSERT_TRUE(loose);
    // Unmatched words do not refuse the payload. The scope kind falls to 0 and the event kind
    // leaves its bit clear, so the mask is 0 although two parameters were given.
    EXPECT_EQ(loose->Integer(1), 0u);
    EXPECT_EQ(loose->Integer(7), 0u);
    const auto source = Build(L"trigger.rule.create", {{"scopeKind", Str("Source")}, {"eventKind", Str("SceneActivated")}});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Integer(1), 1u);
    // SceneActivated itself travels as 0, the same number an unset event kind would leave. Bit
    // 0x02 in the mask is the one sign that it was chosen.
    EXPECT_EQ(source->Integer(2), 0u);
    EXPECT_EQ(source->Integer(7), 0x02u);

    const auto move = Build(L"trigger.rule.order.move", {{"triggerId", Str("t1")}, {"position", Int(3)}});
    ASSERT_TRUE(move);
    // The new position uses slot 8, away from the slots of the rule settings and the mask.
    EXPECT_EQ(move->Integer(8), 3u);
    const auto list = Build(L"trigger.list.get", {{"offset", Int(12)}});
    ASSERT_TRUE(list);
    // For the list command slot 1 is the offset, while rule creation uses the same slot for the
    // scope kind. The meaning of a slot depends on the command.
    EXPECT_EQ(list->Integer(1), 12u);
    EXPECT_EQ(list->texts[1], L"");
    // A value of another JSON type is refused, not read.
    EXPECT_FALSE(Build(L"trigger.rule.update", {{"triggerId", Str("t1")}, {"enabled", Str("false")}}));
    // The same holds for a number sent as text: "5" is not converted to 5.
    EXPECT_FALSE(Build(L"trigger.rule.update", {{"triggerId", Str("t1")}, {"delayMilliseconds", Str("5")}}));
}

// Runs a table of records through the validator. Most start from a payload that builds, and one
// field is then changed to a value the builder was not asked for.
TEST_F(TriggerCommands, Validation)
{
    using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;
    // The changes store bare pointers to these strings in the record, so the strings must outlive
    // every run of the loop. The lengths sit at the bounds: 513 units are refused as an id or
    // scope, 8192 pass as a name and 8193 do not.
    const std::u16string longText(513, u'a');
    const std::u16string longName(8193, u'n');
    const std::u16string mostName(8192, u'n');
    const CommandParameters update{{"triggerId", Str("t1")}, {"enabled", Bool(false)}};
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        // An empty function leaves the record as it was built; Build tests for that before it
        // calls the change.
        Change change;
        bool valid;
    } cases[] = {
        {"list", L"trigger.list.get", {}, {}, true},
        {"list with a long id", L"trigger.list.get", {}, [&](auto& p) { p.text1 = longText.c_str(); }, false},
        {"list without a collection", L"trigger.list.get", {}, [](auto& p) { p.text2 = nullptr; }, false},
        {"update", L"trigger.rule.update", update, {}, true},
        {"long name at the limit", L"trigger.rule.update", update, [&](auto& p) { p.text3 = mostName.c_str(); }, true},
        {"long name", L"trigger.rule.update", update, [&](auto& p) { p.text3 = longName.c_str(); }, false},
        {"long scope", L"trigger.rule.create", {}, [&](auto& p) { p.text4 = longText.c_str(); }, false},
        {"negative mask", L"trigger.rule.update", update, [](auto& p) { p.value8 = 0x80000000u; }, false},
    };
    // The case with 0x80000000 sets the top bit of the mask, which makes it negative when read as
    // a signed 32-bit number. The case without a collection sets the pointer to null and expects a
    // refusal.
    for (const auto& c : cases)
    {
        // Valid reports a failure of its own when no payload is built, so an expected false has to
        // come from the validator and not from the builder.
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

// Covers the action commands, whose choices come from the rules, scenes, sources, transitions and
// sounds of the workspace and from the command registry.
TEST_F(TriggerCommands, ActionFieldsOfferTheRulesActionsTargetsAndRunnableCommands)
{
    const auto fields = [&](const wchar_t* command) { return WorkspaceControlFields(*registry, CommandIdOf(command), pro); };
    EXPECT_EQ(Keys(fields(L"trigger.action.delete")), (std::vector<std::string>{"triggerId", "actionId"}));
    EXPECT_EQ(Keys(fields(L"trigger.action.order.move")), (std::vector<std::string>{"triggerId", "actionId", "position"}));
    EXPECT_EQ(fields(L"trigger.action.order.move")[2].maximum, 63);
    // The settings shared by create and update. Create puts triggerId before them, so created[1]
    // is actionKind, [2] targetId, [6] transitionId, [7] transitionSoundId, [8] commandId and [9]
    // commandParameters.
    const std::vector<std::string> settings{"actionKind",   "targetId",          "enabled",  "delayMilliseconds",
                                            "durationMilliseconds", "transitionId", "transitionSoundId", "commandId",
                                            "commandParameters"};
    std::vector<std::string> create{"triggerId"};
    create.insert(create.end(), settings.begin(), settings.end());
    const CommandFieldList created = fields(L"trigger.action.create");
    EXPECT_EQ(Keys(created), create);
    EXPECT_TRUE(created[1].required);
    const CommandFieldList updated = fields(L"trigger.action.update");
    // Update has one field more, actionId at index 1, which moves the shared settings up by one:
    // updated[2] is actionKind, required on create but optional here.
    ASSERT_EQ(updated.size(), create.size() + 1);
    EXPECT_EQ(updated[1].key, "actionId");
    EXPECT_FALSE(updated[2].required);

    EXPECT_EQ(Values(created[0]), (std::vector<std::wstring>{introTrigger, outroTrigger}));
    // The one action of the intro rule, numbered from 1 with its kind.
    ASSERT_EQ(updated[1].options.size(), 1u);
    EXPECT_EQ(updated[1].options[0].label, L"Intro / 1 SetPreviewScene");
    // Unlike the event kinds, these words are not sorted by text: SwitchScene comes first and
    // RunCommand last.
    EXPECT_EQ(created[1].options.size(), 13u);
    EXPECT_EQ(created[1].options.front().value, L"SwitchScene");
    EXPECT_EQ(created[1].options.back().value, L"RunCommand");

    // Scenes, then each card with its source right after the source's first card: the
    // camera placed in a second scene gives a second card and no second source.
    const std::wstring cameraSource = SourceOf(cameraItem);
    // The argument record below holds pointers into these strings, so they are named variables
    // that live past the call.
    const std::u16string sceneUnits = OrvexWorkspaceFixture::Units(highlights);
    const std::u16string layoutUnits = OrvexWorkspaceFixture::Units(proLayout);
    const std::u16string sourceUnits = OrvexWorkspaceFixture::Units(cameraSource);
    const OrvexRuntimeCoreSceneItemSourceArgs again{sizeof(OrvexRuntimeCoreSceneItemSourceArgs), 0, sceneUnits.c_str(),
                                                    layoutUnits.c_str(), sourceUnits.c_str(), 0};
    OrvexWorkspaceFixture::Check(orvex_runtime_core_add_source_to_scene(runtime, &again), "second camera card");
    // Read again because a field list is a snapshot: created was filled before the second card was
    // placed.
    const CommandFieldList placed = fields(L"trigger.action.create");
    std::size_t cards = 0;
    for (const LocalControlCommandOption& option : placed[2].options)
    {
        // The && binds tighter than the conditional, so a card counts as 1 only when both its
        // prefix and its ending match.
        cards += option.label.rfind(L"Source card / ", 0) == 0 && option.label.ends_with(L"/ Camera") ? 1 : 0;
    }
    EXPECT_EQ(cards, 2u);
    const std::vector<std::wstring> targets = Values(placed[2]);
    // Gives the position of a value. One that is not offered yields the length of the list, so the
    // count of exactly one below is needed to show that the camera source is really there.
    const auto at = [&](const std::wstring& value) { return std::find(targets.begin(), targets.end(), value) - targets.begin(); };
    const std::wstring& camera = cameraSource;
    EXPECT_LT(at(main), at(cameraItem));
    EXPECT_EQ(at(camera), at(cameraItem) + 1);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), camera), 1);
    EXPECT_EQ(placed[2].options[static_cast<std::size_t>(at(camera))].label.rfind(L"Source / ", 0), 0u);

    // The standard fade and no sound come first; a switched-off transition is not offered.
    const std::vector<std::wstring> transitions = Values(created[6]);
    EXPECT_EQ(transitions.front(), L"");
    EXPECT_NE(std::find(transitions.begin(), transitions.end(), fadeTransition), transitions.end());
    EXPECT_EQ(std::find(transitions.begin(), transitions.end(), spareTransition), transitions.end());
    EXPECT_EQ(created[7].options.front().label, L"No action sound");
    // With no collection to take sounds from, the list keeps a single entry.
    const CommandFieldList unscoped = WorkspaceControlFields(*registry, CommandIdOf(L"trigger.action.create"), L"");
    EXPECT_EQ(unscoped[7].options.size(), 1u);

    // Commands a trigger may run, never the trigger run itself.
    const std::vector<std::wstring> commands = Values(created[8]);
    EXPECT_FALSE(commands.empty());
    EXPECT_EQ(std::find(commands.begin(), commands.end(), L"trigger.execute"), commands.end());
    EXPECT_EQ(created[9].type, "object");
    // The same bound the validator applies to the serialized parameters, tested at its edge in the
    // payload test below.
    EXPECT_EQ(created[9].maxLength, 65536u);
}

// Pins the record of the action commands. Their mask is again in slot 7, but its bits differ from
// the rule mask: there 0x02 stands for eventKind, which an action does not have.
TEST_F(TriggerCommands, ActionPayloadsMarkWhatTheyCarry)
{
    const std::optional<Captured> update =
        Build(L"trigger.action.update", {{"triggerId", Str(Utf8(introTrigger).c_str())}, {"actionId", Str("a1")},
                                         {"transitionId", Str("")}, {"actionKind", Str("FadeTransition")},
                                         {"delayMilliseconds", Int(250)}, {"enabled", Bool(false)},
                                         {"commandParameters", JsonValue(JsonValue::Object{})}});
    ASSERT_TRUE(update);
    // Build already compares the operation with Operation(id); the literal number also fixes the
    // code itself.
    EXPECT_EQ(update->record.operation, 170u);
    EXPECT_EQ(update->texts[1], introTrigger);
    EXPECT_EQ(update->texts[2], pro);
    EXPECT_EQ(update->texts[4], L"a1");
    // The parameter object is carried as its JSON text, so an empty object arrives as two
    // characters and not as an empty text.
    EXPECT_EQ(update->texts[3], L"{}");
    // 301 is the code of FadeTransition.
    EXPECT_EQ(update->Integer(1), 301u);
    EXPECT_EQ(update->Integer(2), 250u);
    EXPECT_EQ(update->Flag(), 0u);
    // kind, enabled, delay, an empty transition and the parameters.
    EXPECT_EQ(update->Integer(7), 0x01u | 0x02u | 0x04u | 0x10u | 0x80u);
    // valid holds the answer for the latest Build, so it must be read before the next call resets
    // it.
    EXPECT_TRUE(valid);

    const std::optional<Captured> unknown =
        Build(L"trigger.action.create", {{"triggerId", Str(Utf8(introTrigger).c_str())}, {"actionKind", Str("switchscene")},
                                         {"commandId", Str("scene.activate")}});
    ASSERT_TRUE(unknown);
    // The kind in the wrong case matches no word and loses its bit, which leaves 0x40 for
    // commandId alone.
    EXPECT_EQ(unknown->Integer(7), 0x40u);
    const std::optional<Captured> moved = Build(L"trigger.action.order.move",
                                                {{"triggerId", Str(Utf8(introTrigger).c_str())}, {"actionId", Str("a1")},
                                                 {"position", Int(3)}});
    ASSERT_TRUE(moved);
    // An action's position uses slot 3, whereas a rule's position uses slot 8. A move changes no
    // setting, so its mask is 0.
    EXPECT_EQ(moved->Integer(3), 3u);
    EXPECT_EQ(moved->Integer(7), 0u);
    // Parameters that are no object refuse the payload.
    EXPECT_FALSE(Build(L"trigger.action.update", {{"triggerId", Str("t")}, {"commandParameters", Str("{}")}}));

    // The validator bounds the texts; the parameter text counts UTF-16 units.
    EXPECT_FALSE(Valid(L"trigger.action.delete", {{"actionId", Str("a1")}}));
    // The builder accepts an id of 513 characters; the refusal is the validator's.
    EXPECT_FALSE(Valid(L"trigger.action.delete", {{"triggerId", Str("t")}, {"actionId", Str(std::string(513, 'a').c_str())}}));
    // {"text":"..."} is eleven units around the text.
    const auto parameters = [](std::size_t length)
    {
        // Built as an object and not as text, since the command refuses parameters of another JSON
        // type.
        JsonValue::Object object;
        object.emplace("text", JsonValue(std::string(length, 'x')));
        return CommandParameters{{"triggerId", Str("t")}, {"commandParameters", JsonValue(std::move(object))}};
    };
    // 65525 characters plus the eleven around them make 65536 units, exactly the bound; one more
    // makes 65537 and is refused.
    EXPECT_TRUE(Valid(L"trigger.action.update", parameters(65525)));
    EXPECT_FALSE(Valid(L"trigger.action.update", parameters(65526)));
}

} // namespace
