// The transition board commands: rule, scene and transition choices over the
// fixture's board, the payloads and the validator's rules.

#include "tests/automation/workspace_command_harness.h"

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

using TransitionBoardCommands = WorkspaceCommandHarness;

// Returns the labels in the order of the options, so that they can be compared as a whole list and
// not just searched.
std::vector<std::wstring> Labels(const LocalControlCommandField& field)
{
    std::vector<std::wstring> labels;
    for (const LocalControlCommandOption& option : field.options)
    {
        labels.push_back(option.label);
    }
    return labels;
}

// Reads the fields of each board command for the fixture's collection and compares keys, limits
// and options. The checks on options use the fixture's own scenes, rules and transitions, some of
// which must be left out.
TEST_F(TransitionBoardCommands, FieldsOfferTheCollectionsRulesScenesAndActiveTransitions)
{
    // Looks the fields up for the collection pro. The last check of the test passes another
    // collection and so calls the function directly.
    const auto fields = [&](const wchar_t* command) { return WorkspaceControlFields(*registry, CommandIdOf(command), pro); };
    EXPECT_EQ(Keys(fields(L"transition.board.get")), std::vector<std::string>{"offset"});
    EXPECT_EQ(fields(L"transition.board.get")[0].defaultValue, L"0");
    EXPECT_EQ(fields(L"transition.board.get")[0].maximum, 1000000);
    const CommandFieldList enabled = fields(L"transition.board.enabled.set");
    ASSERT_EQ(Keys(enabled), std::vector<std::string>{"enabled"});
    // Required but without a default: the choice between true and false has to be made by the
    // caller and is not filled in.
    EXPECT_TRUE(enabled[0].required);
    EXPECT_EQ(enabled[0].defaultValue, L"");
    EXPECT_EQ(Values(enabled[0]), (std::vector<std::wstring>{L"true", L"false"}));

    const CommandFieldList save = fields(L"transition.board.rule.save");
    ASSERT_EQ(Keys(save), (std::vector<std::string>{"ruleId", "fromSceneId", "toSceneId", "transitionId", "durationMs"}));
    // The rule id may be left out when saving, which is how a new rule is made; the validation
    // test accepts such a payload.
    EXPECT_FALSE(save[0].required);
    EXPECT_EQ(Values(save[0]), (std::vector<std::wstring>{anyToMainRule, hiddenToMainRule}));
    // An empty side reads "Any Scene"; a hidden scene still names its rule.
    EXPECT_EQ(Labels(save[0]), (std::vector<std::wstring>{L"Any Scene \u2192 Main", L"Backstage \u2192 Main"}));
    // Hidden scenes and replay channels are no board scenes; no "any scene" option.
    for (int side : {1, 2})
    {
        const std::vector<std::wstring> scenes = Values(save[side]);
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), main), scenes.end());
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), highlights), scenes.end());
        EXPECT_EQ(std::find(scenes.begin(), scenes.end(), hidden), scenes.end());
        EXPECT_EQ(std::find(scenes.begin(), scenes.end(), replayScene), scenes.end());
        EXPECT_EQ(std::find(scenes.begin(), scenes.end(), normalScene), scenes.end());
        EXPECT_EQ(std::find(scenes.begin(), scenes.end(), L""), scenes.end());
        // Leaving a side out is the way to say "any scene", which is why there is no empty option
        // for it and neither side is required.
        EXPECT_FALSE(save[side].required);
    }
    // Active transitions of any kind, the collection's own among them; not a switched-off one.
    const std::vector<std::wstring> transitions = Values(save[3]);
    EXPECT_NE(std::find(transitions.begin(), transitions.end(), fadeTransition), transitions.end());
    EXPECT_EQ(std::find(transitions.begin(), transitions.end(), spareTransition), transitions.end());
    // More than two, so the list must hold others besides the collection's own fade.
    EXPECT_GT(transitions.size(), 2u);
    EXPECT_TRUE(save[3].required);
    EXPECT_EQ(save[4].maximum, 20000);
    EXPECT_EQ(save[4].label, L"Transition Board duration (ms)");

    // Here the rule id is required, unlike in the save command, since there is no rule to delete
    // without it.
    const CommandFieldList remove = fields(L"transition.board.rule.delete");
    ASSERT_EQ(Keys(remove), std::vector<std::string>{"ruleId"});
    EXPECT_TRUE(remove[0].required);
    const CommandFieldList removeMany = fields(L"transition.board.rules.delete");
    ASSERT_EQ(Keys(removeMany), std::vector<std::string>{"ruleIds"});
    EXPECT_TRUE(removeMany[0].required);
    // Up to 10000 ids of at most 512 characters each. The payload and validation tests step just
    // over both limits, with 10001 ids and with 513 characters.
    EXPECT_EQ(removeMany[0].maxItems, 10000u);
    EXPECT_EQ(removeMany[0].maxLength, 512u);
    // The export may go without a list and then covers all rules.
    EXPECT_FALSE(fields(L"transition.board.archive.export")[0].required);
    // 2097152 is 2 * 1024 * 1024, and the validation test refuses an archive one character longer.
    EXPECT_EQ(fields(L"transition.board.archive.import")[0].maxLength, 2097152u);
    // Another collection's rules are not offered.
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"transition.board.rule.delete"), normal)[0].options.empty());
}

// Checks which slot of the payload each parameter lands in. The slots are shared between commands:
// Integer(1) is the duration for a save and the offset for a page, and text 4 is the first scene
// for a save and the archive for an import.
TEST_F(TransitionBoardCommands, Payloads)
{
    // The offset is no parameter of this command. It is passed to show that it does not take the
    // place of the duration: Integer(1) must be 800 and not 5.
    const auto save = Build(L"transition.board.rule.save",
                            {{"ruleId", Str("r1")}, {"fromSceneId", Str("a")}, {"toSceneId", Str("b")},
                             {"transitionId", Str("t")}, {"offset", Int(5)}, {"durationMs", Int(800)}});
    ASSERT_TRUE(save);
    EXPECT_EQ(save->texts[1], L"r1");
    // The collection is not among the parameters; the payload gets it from the fixture.
    EXPECT_EQ(save->texts[2], pro);
    EXPECT_EQ(save->texts[4], L"a");
    EXPECT_EQ(save->texts[5], L"b");
    EXPECT_EQ(save->texts[6], L"t");
    EXPECT_EQ(save->Integer(1), 800u);
    const auto page = Build(L"transition.board.get", {{"offset", Int(5)}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Integer(1), 5u);
    // A text that the command does not use is empty here, so no rule id slips into a page request.
    EXPECT_EQ(page->texts[1], L"");
    const auto off = Build(L"transition.board.enabled.set", {{"enabled", Bool(false)}});
    ASSERT_TRUE(off);
    EXPECT_EQ(off->Flag(), 0u);
    const auto on = Build(L"transition.board.enabled.set", {{"enabled", Bool(true)}});
    ASSERT_TRUE(on);
    EXPECT_EQ(on->Flag(), 1u);

    const auto all = Build(L"transition.board.archive.export", {});
    ASSERT_TRUE(all);
    // No list given means an empty list in the payload, which stands for exporting everything,
    // while the collection is still sent.
    EXPECT_TRUE(all->identifiers.empty());
    EXPECT_EQ(all->texts[2], pro);
    // The largest list allowed. The ids are numbered from 0, so the last of 10000 is rule-9999.
    const auto most = Build(L"transition.board.rules.delete", {{"ruleIds", TextArray(10000, "rule-")}});
    ASSERT_TRUE(most);
    // Ends the test on a wrong size, because back() on an empty list is undefined.
    ASSERT_EQ(most->identifiers.size(), 10000u);
    EXPECT_EQ(most->identifiers.back(), L"rule-9999");
    // Lists that must not become a payload. An export may leave its list out but may not give an
    // empty one, which could otherwise be read as "all". A delete needs a list, and a single
    // string does not count as one.
    const struct
    {
        const wchar_t* command;
        std::optional<JsonValue> ids;
    } refused[] = {
        {L"transition.board.archive.export", TextArray(0, "r")},
        {L"transition.board.archive.export", TextArray(10001, "r")},
        {L"transition.board.rules.delete", std::nullopt},
        {L"transition.board.rules.delete", Str("r1")},
    };
    for (const auto& r : refused)
    {
        CommandParameters parameters;
        // No value means the parameter is left out altogether, which is a different case from an
        // empty array.
        if (r.ids)
        {
            parameters.emplace("ruleIds", *r.ids);
        }
        EXPECT_FALSE(Build(r.command, parameters)) << Narrow(r.command);
        // The text is the one left by the Build call just before, so it has to be checked before
        // the next call.
        EXPECT_EQ(error, L"Choose a list of unique, nonempty IDs for this command.");
    }
    // One entry that is not a string is enough to refuse the whole list, even next to a valid id.
    JsonValue::Array mixed;
    mixed.push_back(Str("r1"));
    mixed.push_back(Int(2));
    EXPECT_FALSE(Build(L"transition.board.rules.delete", {{"ruleIds", JsonValue(std::move(mixed))}}));

    const auto imported = Build(L"transition.board.archive.import", {{"archiveJson", Str("{\"rules\":[]}")}});
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->texts[4], L"{\"rules\":[]}");
    // An empty text, a text with a null character inside and a number are all refused. The length
    // of 3 is given explicitly because the string would otherwise end at the null after the first
    // brace.
    for (const JsonValue& archive : {Str(""), JsonValue(std::string("{\0}", 3)), Int(1)})
    {
        EXPECT_FALSE(Build(L"transition.board.archive.import", {{"archiveJson", archive}}));
        EXPECT_EQ(error, L"Choose an available rule, scene pair and transition. Rules other than Cut need a duration "
                         L"from 50 to 20,000 ms.");
    }
}

// Builds each payload from its parameters, lets the row's change alter it and compares the
// validator's answer. The changes make payloads that differ from what the parameters produce, so
// the validator is tested on its own limits and not just on what Build lets through.
TEST_F(TransitionBoardCommands, Validation)
{
    using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;
    // The changes store pointers into these strings, so they are declared here, where they outlive
    // each check.
    const std::u16string other = u"other collection";
    // One character over the limit of 512 for an id.
    const std::u16string longText(513, u'r');
    const std::u16string empty;
    // One character over the archive limit of 2097152.
    const std::u16string longArchive(2097153, u'x');
    // Uses the longest allowed duration, 20000, so the valid row also tests the upper edge and the
    // change to 20001 is the first value beyond it.
    const CommandParameters save{{"transitionId", Str("t")}, {"durationMs", Int(20000)}};
    // Three ids, so that the rows can spoil the second or the third and show that the validator
    // looks past the first entry.
    const CommandParameters ids{{"ruleIds", TextArray(3, "r")}};
    // An empty change leaves the payload as built. The list rows alter the count and the pointer
    // separately: a count of 3 with a null list must be refused, and an import must be refused as
    // soon as it claims to have a list.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        Change change;
        bool valid;
    } cases[] = {
        {"new rule", L"transition.board.rule.save", save, {}, true},
        {"duration past the limit", L"transition.board.rule.save", save, [](auto& p) { p.value2 = 20001; }, false},
        {"no transition", L"transition.board.rule.save", {{"durationMs", Int(500)}}, {}, false},
        {"long rule id", L"transition.board.rule.save", save, [&](auto& p) { p.text1 = longText.c_str(); }, false},
        {"long scene id", L"transition.board.rule.save", save, [&](auto& p) { p.text5 = longText.c_str(); }, false},
        {"another collection", L"transition.board.rule.save", save, [&](auto& p) { p.text2 = other.c_str(); }, false},
        {"rule delete", L"transition.board.rule.delete", {{"ruleId", Str("r")}}, {}, true},
        {"rule delete without id", L"transition.board.rule.delete", {}, {}, false},
        {"export all", L"transition.board.archive.export", {}, {}, true},
        {"export some", L"transition.board.archive.export", ids, {}, true},
        {"export with an empty id", L"transition.board.archive.export", ids,
         [&](auto& p) { const_cast<const OrvexAutomationChar16**>(p.textList)[1] = empty.c_str(); }, false},
        {"export with a long id", L"transition.board.archive.export", ids,
         [&](auto& p) { const_cast<const OrvexAutomationChar16**>(p.textList)[2] = longText.c_str(); }, false},
        {"export with a lost list", L"transition.board.archive.export", ids, [](auto& p) { p.textList = nullptr; }, false},
        {"delete some", L"transition.board.rules.delete", ids, {}, true},
        {"delete none", L"transition.board.rules.delete", ids, [](auto& p) { p.textCount = 0; }, false},
        {"delete over the count", L"transition.board.rules.delete", ids, [](auto& p) { p.textCount = 10001; }, false},
        {"page", L"transition.board.get", {{"offset", Int(1000000)}}, {}, true},
        {"page past the end", L"transition.board.get", {{"offset", Int(1000001)}}, {}, false},
        {"enabled", L"transition.board.enabled.set", {{"enabled", Bool(true)}}, {}, true},
        {"enabled 2", L"transition.board.enabled.set", {{"enabled", Bool(true)}}, [](auto& p) { p.value1 = 2; }, false},
        {"import", L"transition.board.archive.import", {{"archiveJson", Str("{}")}}, {}, true},
        {"import too long", L"transition.board.archive.import", {{"archiveJson", Str("{}")}},
         [&](auto& p) { p.text4 = longArchive.c_str(); }, false},
        {"import with a list", L"transition.board.archive.import", {{"archiveJson", Str("{}")}},
         [](auto& p) { p.textCount = 1; }, false},
    };
    for (const auto& c : cases)
    {
        // The name of the row is printed on failure, since many rows share one command.
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

} // namespace
