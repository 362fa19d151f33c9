// The transition sound commands of the three families: their fields with the targets
// and sounds the runtime lists, their payloads and the validator's rules.

#include "tests/automation/workspace_command_harness.h"

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

using TransitionSoundCommands = WorkspaceCommandHarness;

// The three families must offer the same fields: a get or a clear asks only for the target, while
// a set asks for the sound as well.
TEST_F(TransitionSoundCommands, FieldsListTheTargetAndForASetTheSound)
{
    // The collection is a parameter here because the test also asks without one.
    const auto fields = [&](const wchar_t* command, const std::wstring& collection)
    { return WorkspaceControlFields(*registry, CommandIdOf(command), collection); };
    for (const wchar_t* command : {L"transition.sound.get", L"transition.sound.clear", L"guest.transition.sound.get",
                                   L"replay.transition.sound.clear"})
    {
        EXPECT_EQ(Keys(fields(command, pro)), std::vector<std::string>{"targetId"}) << Narrow(command);
    }
    for (const wchar_t* command : {L"transition.sound.set", L"guest.transition.sound.set", L"replay.transition.sound.set"})
    {
        EXPECT_EQ(Keys(fields(command, pro)), (std::vector<std::string>{"targetId", "soundId"})) << Narrow(command);
    }
    // Both fields are required for a set, as a sound without a target or a target without a sound
    // says too little.
    const CommandFieldList set = fields(L"transition.sound.set", pro);
    EXPECT_TRUE(set[0].required);
    EXPECT_TRUE(set[1].required);
    EXPECT_EQ(set[0].type, "choice");
    EXPECT_EQ(set[0].label, L"Transition sound target");
    EXPECT_EQ(set[1].label, L"Sound effect");
    // The runtime lists the program transition targets of the collection.
    EXPECT_FALSE(set[0].options.empty());
    // Without a collection nothing is listed.
    const CommandFieldList unscoped = fields(L"transition.sound.set", L"");
    // The fields themselves remain without a collection and only their options are empty. The size
    // is asserted first because both entries are indexed next.
    ASSERT_EQ(unscoped.size(), 2u);
    EXPECT_TRUE(unscoped[0].options.empty());
    EXPECT_TRUE(unscoped[1].options.empty());
}

// Building and validating are separate steps: Build puts the given texts into their slots even
// when the combination is wrong, and the validator's verdict is then read from valid.
TEST_F(TransitionSoundCommands, PayloadsCarryTheTargetAndSoundAndTheValidatorBoundsThem)
{
    const std::optional<Captured> get =
        Build(L"transition.sound.get", {{"targetId", Str("studio")}, {"soundId", Str("whoosh")}});
    ASSERT_TRUE(get);
    EXPECT_EQ(get->record.operation, 163u);
    EXPECT_EQ(get->texts[1], L"studio");
    EXPECT_EQ(get->texts[2], pro);
    EXPECT_EQ(get->texts[4], L"whoosh");
    // The get carries a sound it does not need: the validator refuses it.
    EXPECT_FALSE(valid);

    // The edge for a sound id lies at 160 characters, which pass, while 161 are refused. A target
    // of 513 characters is refused as well. A set without a sound and a clear with one both fail.
    const struct
    {
        const wchar_t* command;
        CommandParameters parameters;
        bool valid;
    } cases[] = {
        {L"transition.sound.get", {{"targetId", Str("studio")}}, true},
        {L"replay.transition.sound.clear", {{"targetId", Str("replay-start")}}, true},
        {L"guest.transition.sound.set", {{"targetId", Str("on-screen")}, {"soundId", Str("chime")}}, true},
        {L"guest.transition.sound.set", {{"targetId", Str("on-screen")}, {"soundId", Str(std::string(160, 's').c_str())}}, true},
        {L"guest.transition.sound.set", {{"targetId", Str("on-screen")}, {"soundId", Str(std::string(161, 's').c_str())}}, false},
        {L"transition.sound.set", {{"targetId", Str("studio")}}, false},
        {L"transition.sound.clear", {{"targetId", Str("studio")}, {"soundId", Str("chime")}}, false},
        {L"transition.sound.clear", {}, false},
        {L"transition.sound.clear", {{"targetId", Str(std::string(513, 't').c_str())}}, false},
    };
    for (const auto& c : cases)
    {
        const std::optional<Captured> built = Build(c.command, c.parameters);
        // The payload must exist for the refused rows too; otherwise valid would not speak about
        // this row.
        ASSERT_TRUE(built) << Narrow(c.command);
        // Left is the fixture's verdict on the last Build, right is what the row expects. The
        // number of parameters helps to tell rows of the same command apart.
        EXPECT_EQ(valid, c.valid) << Narrow(c.command) << " " << c.parameters.size();
    }
    // A payload without its collection text is refused.
    EXPECT_FALSE(Valid(L"transition.sound.get", {{"targetId", Str("studio")}}, [](auto& p) { p.text2 = nullptr; }));
}

} // namespace
