// The automatic switcher commands: their fields over the fixture's collection, the
// specified masks of their payloads, the transition conflict and the validator's rules.

#include "tests/automation/workspace_command_harness.h"

#include <algorithm>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

using AutoSwitcherCommands = WorkspaceCommandHarness;

// Each block checks the key order first, because the lines after it read fields by position. In
// the create list, for example, index 0 is the name, 1 is loop and 5 is runTrigger, so a key moved
// in the registry shifts the later checks too.
TEST_F(AutoSwitcherCommands, FieldsFollowTheCommandAndLeadOptionalChoicesWithTheirMeaning)
{
    // Resolves the command name to its id on each call and passes the fixture's registry and pro
    // flag, so the lists reflect the fixture's collection.
    const auto fields = [&](const wchar_t* command) { return WorkspaceControlFields(*registry, CommandIdOf(command), pro); };
    EXPECT_TRUE(fields(L"auto_switcher.status.get").empty());
    EXPECT_EQ(Keys(fields(L"auto_switcher.config.get")), (std::vector<std::string>{"autoSwitcherId", "offset"}));
    EXPECT_EQ(Keys(fields(L"auto_switcher.delete")), std::vector<std::string>{"autoSwitcherId"});
    EXPECT_EQ(Keys(fields(L"auto_switcher.start")), (std::vector<std::string>{"autoSwitcherId", "firstItemId"}));
    // Index 1 is firstItemId. Its leading option tells the user what happens when no item is
    // named.
    EXPECT_EQ(fields(L"auto_switcher.start")[1].options.front().label, L"Use first enabled item");

    const CommandFieldList create = fields(L"auto_switcher.create");
    // An ASSERT, since the indexed reads below would run past the end of a shorter list.
    ASSERT_EQ(Keys(create), (std::vector<std::string>{"name", "loop", "startFromSelected", "clearOverlay",
                                                      "clearUnderlay", "runTrigger"}));
    EXPECT_TRUE(create[0].required);
    EXPECT_EQ(create[0].maxLength, 128u);
    // A yes/no field offers three values. The empty one comes first and stands for leaving the
    // field out, which is not the same as sending false.
    EXPECT_EQ(Values(create[1]), (std::vector<std::wstring>{L"", L"true", L"false"}));
    EXPECT_EQ(create[1].options[0].label, L"Use default");
    EXPECT_EQ(Values(create[5]), (std::vector<std::wstring>{L"", L"0", L"1", L"2"}));
    const CommandFieldList update = fields(L"auto_switcher.update");
    EXPECT_EQ(update[0].key, "autoSwitcherId");
    EXPECT_FALSE(update[1].required);
    // The empty choice reads differently here than in create: leaving out a field of an update
    // keeps the stored value, whereas a create falls back to a default.
    EXPECT_EQ(update[2].options[0].label, L"Keep current");

    // Without switchers the target is still required, with nothing to choose.
    const CommandFieldList add = fields(L"auto_switcher.item.add");
    ASSERT_EQ(Keys(add), (std::vector<std::string>{"autoSwitcherId", "sceneId", "transitionId", "clearTransition",
                                                   "enabled", "startingPositionEnabled", "startingPositionMilliseconds",
                                                   "durationMilliseconds", "transitionDurationMilliseconds",
                                                   "displayType"}));
    EXPECT_TRUE(add[0].required);
    EXPECT_TRUE(add[0].options.empty());
    EXPECT_TRUE(add[1].required);
    // Scenes sorted by their names; only switched-on transitions, without an empty choice.
    std::vector<std::wstring> names;
    for (const LocalControlCommandOption& option : add[1].options)
    {
        names.push_back(option.label);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    const std::vector<std::wstring> transitions = Values(add[2]);
    EXPECT_NE(std::find(transitions.begin(), transitions.end(), fadeTransition), transitions.end());
    EXPECT_EQ(std::find(transitions.begin(), transitions.end(), spareTransition), transitions.end());
    EXPECT_EQ(std::find(transitions.begin(), transitions.end(), L""), transitions.end());
    // Index 7 is durationMilliseconds, and index 9 below is displayType, whose empty choice again
    // means that nothing is sent.
    EXPECT_EQ(add[7].minimum, 100);
    EXPECT_EQ(Values(add[9]), (std::vector<std::wstring>{L"", L"1", L"2", L"3", L"4"}));
    const CommandFieldList move = fields(L"auto_switcher.item.order.move");
    EXPECT_EQ(Keys(move), (std::vector<std::string>{"autoSwitcherId", "autoSwitcherItemId", "position"}));
    EXPECT_FALSE(fields(L"auto_switcher.item.update")[2].required);
}

TEST_F(AutoSwitcherCommands, PayloadsMarkWhatTheyCarry)
{
    // Build also leaves its verdict in the fixture: `valid` and `error` always describe the latest
    // call, so they have to be checked before the next Build.
    const std::optional<Captured> unnamed = Build(L"auto_switcher.create", {{"loop", Bool(true)}, {"runTrigger", Str("7")}});
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->record.operation, 166u);
    EXPECT_FALSE(unnamed->texts[3]);
    EXPECT_FALSE(unnamed->texts[1]);
    EXPECT_EQ(unnamed->Flag(), 1u);
    EXPECT_EQ(unnamed->Integer(4), 0u);
    // The mask has 0x02 for loop and 0x20 for runTrigger, and no 0x01 because the name is missing.
    // The trigger "7" is outside the offered 0 to 2, so it travels as 0 but is still marked as
    // given.
    EXPECT_EQ(unnamed->Integer(5), 0x02u | 0x20u);
    // A create needs its name.
    EXPECT_FALSE(valid);
    const std::optional<Captured> named = Build(L"auto_switcher.create", {{"name", Str("Loop")}, {"runTrigger", Str("2")}});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Integer(4), 2u);
    EXPECT_EQ(named->Integer(5), 0x01u | 0x20u);
    EXPECT_TRUE(valid);
    // An empty runTrigger counts as left out: only the name bit 0x01 remains, where "2" gave 0x01
    // | 0x20 = 0x21.
    EXPECT_EQ(Build(L"auto_switcher.create", {{"name", Str("Loop")}, {"runTrigger", Str("")}})->Integer(5), 0x01u);

    const std::optional<Captured> item =
        Build(L"auto_switcher.item.add", {{"autoSwitcherId", Str("sw")}, {"sceneId", Str(Utf8(main).c_str())},
                                          {"displayType", Str("5")}, {"durationMilliseconds", Int(1500)},
                                          {"enabled", Bool(false)}, {"clearTransition", Bool(true)}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->record.operation, 167u);
    EXPECT_FALSE(item->texts[4]);
    EXPECT_EQ(item->texts[5], main);
    // Clearing the transition sends a text that is present but empty. An absent text would mean
    // that the transition was not mentioned.
    EXPECT_EQ(item->texts[6], L"");
    EXPECT_EQ(item->Integer(3), 1500u);
    EXPECT_EQ(item->Integer(5), 0u);
    // Bit 0x01 is the scene; 0x02, 0x04 and 0x20 come from the cleared transition, the enabled
    // flag and the duration. Display type "5" is outside 1 to 4, so its value stays 0 and its bit
    // 0x80 is not set, unlike an unknown runTrigger, which keeps its bit.
    EXPECT_EQ(item->Integer(7), 0x01u | 0x02u | 0x04u | 0x20u);
    EXPECT_TRUE(valid);
    const std::optional<Captured> underlay =
        Build(L"auto_switcher.item.add", {{"autoSwitcherId", Str("sw")}, {"sceneId", Str("s")}, {"displayType", Str("4")}});
    ASSERT_TRUE(underlay);
    EXPECT_EQ(underlay->Integer(5), 4u);
    EXPECT_EQ(underlay->Integer(7), 0x01u | 0x80u);

    // Naming a transition and clearing it contradict each other, so no payload is built at all and
    // the reason lands in `error`.
    EXPECT_FALSE(Build(L"auto_switcher.item.update", {{"autoSwitcherId", Str("sw")}, {"autoSwitcherItemId", Str("i")},
                                                      {"transitionId", Str("t")}, {"clearTransition", Bool(true)}}));
    EXPECT_EQ(error, L"Choose a saved transition or clear the transition.");

    // The rows pair a limit or a missing part with its nearest accepted form: offset 100000 passes
    // and 100001 fails, an update needs at least one change besides its ids, a field foreign to
    // the command is refused, and a name of 129 characters is one over the limit of 128.
    const struct
    {
        const wchar_t* command;
        CommandParameters parameters;
        bool valid;
    } cases[] = {
        {L"auto_switcher.config.get", {{"offset", Int(100000)}}, true},
        {L"auto_switcher.config.get", {{"offset", Int(100001)}}, false},
        {L"auto_switcher.status.get", {}, true},
        {L"auto_switcher.status.get", {{"autoSwitcherId", Str("sw")}}, false},
        {L"auto_switcher.update", {{"autoSwitcherId", Str("sw")}, {"clearOverlay", Bool(true)}}, true},
        {L"auto_switcher.update", {{"autoSwitcherId", Str("sw")}}, false},
        {L"auto_switcher.delete", {{"autoSwitcherId", Str("sw")}}, true},
        {L"auto_switcher.delete", {{"autoSwitcherId", Str("sw")}, {"loop", Bool(false)}}, false},
        {L"auto_switcher.create", {{"name", Str(std::string(129, 'n').c_str())}}, false},
        {L"auto_switcher.item.update", {{"autoSwitcherId", Str("sw")}, {"autoSwitcherItemId", Str("i")}}, false},
        {L"auto_switcher.item.update", {{"autoSwitcherId", Str("sw")}, {"autoSwitcherItemId", Str("i")}, {"enabled", Bool(true)}}, true},
        {L"auto_switcher.item.remove", {{"autoSwitcherId", Str("sw")}, {"autoSwitcherItemId", Str("i")}}, true},
        {L"auto_switcher.item.remove", {{"autoSwitcherId", Str("sw")}}, false},
        {L"auto_switcher.item.order.move", {{"autoSwitcherId", Str("sw")}, {"autoSwitcherItemId", Str("i")}, {"position", Int(2)}}, true},
        {L"auto_switcher.item.add", {{"autoSwitcherId", Str("sw")}, {"enabled", Bool(true)}}, false},
    };
    for (const auto& c : cases)
    {
        // Building succeeds even for the refused rows; only the validator's verdict differs. The
        // parameter count in the message below tells apart rows of the same command.
        ASSERT_TRUE(Build(c.command, c.parameters)) << Narrow(c.command);
        EXPECT_EQ(valid, c.valid) << Narrow(c.command) << " " << c.parameters.size();
    }
    // The desktop may name a switcher at any length.
    fromDesktop = true;
    // The same 129-character name is refused in the table above, so the length limit depends on
    // where the command comes from.
    EXPECT_TRUE(Valid(L"auto_switcher.create", {{"name", Str(std::string(129, 'n').c_str())}}));
}

} // namespace
