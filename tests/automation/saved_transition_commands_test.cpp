// The saved transition controls and the T-bar: their transition choices, payloads
// and the validator's rules.

#include "tests/automation/workspace_command_harness.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

// Adds a reading of the workspace itself, so that expected option lists are worked out from the
// fixture's data and need no change when it gains another transition.
class SavedTransitionCommands : public WorkspaceCommandHarness
{
protected:
    // The kind of each active transition of the Pro collection, by id.
    std::map<std::wstring, std::uint32_t> ActiveKinds()
    {
        // Ids and kinds are copied into the map, so the result stays usable after the reader and
        // its view are gone.
        const Reader reader(runtime);
        std::map<std::wstring, std::uint32_t> kinds;
        for (std::uint64_t index = 0; index < reader.view.savedSceneTransitionCount; ++index)
        {
            const OrvexRuntimeCoreSavedSceneTransitionView& transition = reader.view.savedSceneTransitions[index];
            // Both conditions matter: transitions of other collections and those switched off must
            // not be offered, so they must not be counted as expected either.
            if (OrvexWorkspaceFixture::Wide(transition.collectionId) == pro && transition.isActive != 0)
            {
                kinds[OrvexWorkspaceFixture::Wide(transition.id)] = transition.transitionKind;
            }
        }
        return kinds;
    }
};

TEST_F(SavedTransitionCommands, ControlFieldsLeaveOutWhatTheControlCannotRun)
{
    const std::map<std::wstring, std::uint32_t> kinds = ActiveKinds();
    const auto countOf = [&](std::uint32_t kind)
    { return std::count_if(kinds.begin(), kinds.end(), [&](const auto& entry) { return entry.second == kind; }); };
    // Commands below leave out kinds 1 and 6. Without at least one of each in the collection,
    // those exclusions would pass without excluding anything.
    ASSERT_GT(countOf(1), 0) << "the collection has a cut";
    ASSERT_GT(countOf(6), 0) << "the collection has a stinger";
    const struct
    {
        const wchar_t* command;
        std::vector<std::string> keys;
        // Where this is false the transition may be left out, and the command then acts on the
        // selected one.
        bool targetRequired;
        // Kinds that must be missing from the command's choices. A cut has no duration to set, and
        // neither a cut nor a stinger can be moved by hand on the T-bar.
        std::vector<std::uint32_t> leftOut;
    } cases[] = {
        {L"transition.saved.select", {"transitionId"}, true, {}},
        {L"transition.saved.delete", {"transitionId"}, true, {}},
        {L"transition.saved.run", {"transitionId", "durationMs"}, false, {}},
        {L"transition.saved.tbar.set", {"transitionId", "position", "durationMs"}, false, {1, 6}},
        {L"transition.saved.quick.set", {"transitionId", "durationMs", "enabled"}, true, {}},
        {L"transition.saved.duration.set", {"transitionId", "durationMs"}, true, {1}},
    };
    for (const auto& c : cases)
    {
        const CommandFieldList fields = WorkspaceControlFields(*registry, CommandIdOf(c.command), pro);
        // Stops the test on a mismatch, since the lines below index into the field list.
        ASSERT_EQ(Keys(fields), c.keys) << Narrow(c.command);
        EXPECT_EQ(fields[0].required, c.targetRequired) << Narrow(c.command);
        std::size_t expected = 0;
        for (const auto& [id, kind] : kinds)
        {
            // Counts the active transitions whose kind the command accepts. If the kinds were 1,
            // 2, 6 and 8, the T-bar row would expect 2 and the duration row 3.
            expected += std::find(c.leftOut.begin(), c.leftOut.end(), kind) == c.leftOut.end() ? 1 : 0;
        }
        EXPECT_EQ(fields[0].options.size(), expected) << Narrow(c.command);
        for (const LocalControlCommandOption& option : fields[0].options)
        {
            // Must hold before the lookup below, because at() throws for an id the map does not
            // have.
            ASSERT_TRUE(kinds.count(option.value)) << Narrow(option.value);
            EXPECT_EQ(std::find(c.leftOut.begin(), c.leftOut.end(), kinds.at(option.value)), c.leftOut.end());
        }
        // The fixture's spare transition exists in the workspace but is switched off, so no
        // command may list it.
        const std::vector<std::wstring> values = Values(fields[0]);
        EXPECT_EQ(std::find(values.begin(), values.end(), spareTransition), values.end()) << "switched off";
    }
    // Quick runs offer the quick transitions only; the fixture's own is not one.
    const std::vector<std::wstring> quick =
        Values(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.quick.run"), pro)[0]);
    EXPECT_EQ(std::find(quick.begin(), quick.end(), fadeTransition), quick.end());
    const CommandFieldList quickSet = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.quick.set"), pro);
    // For quick transitions the duration may be left out and defaults to 0, while setting a saved
    // duration demands a value of at least 1. Both are fields named durationMs, so their limits
    // must not be shared.
    EXPECT_FALSE(quickSet[1].required);
    EXPECT_EQ(quickSet[1].defaultValue, L"0");
    EXPECT_EQ(quickSet[1].maximum, 60000);
    EXPECT_EQ(quickSet[2].defaultValue, L"true");
    const CommandFieldList duration = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.duration.set"), pro);
    EXPECT_TRUE(duration[1].required);
    EXPECT_EQ(duration[1].minimum, 1);
    const CommandFieldList run = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.run"), pro);
    // A single run may last ten times as long as the 60000 milliseconds offered for a quick
    // transition.
    EXPECT_EQ(run[1].maximum, 600000);
    EXPECT_EQ(run[0].label, L"Saved transition");
    // Release and cancel act on the bar as it stands, so a form for them has nothing to ask.
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"transition.tbar.release"), pro).empty());
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"transition.tbar.cancel"), pro).empty());
}

// The same integer slot means different things by command. For runs and the T-bar, slot 1 is the
// action and slot 2 the duration; for the commands that store a duration or a quick setting, slot
// 1 is the duration.
TEST_F(SavedTransitionCommands, ControlPayloads)
{
    const std::string fade = Utf8(fadeTransition);
    const auto run = Build(L"transition.saved.run", {{"transitionId", Str(fade.c_str())}, {"durationMs", Int(750)}});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Integer(1), 5u);
    EXPECT_EQ(run->Integer(2), 750u);
    EXPECT_EQ(run->texts[1], fadeTransition);
    EXPECT_EQ(run->texts[2], pro);
    // Leaving out the transition gives an empty id, which stands for the selected one, and not a
    // missing text. Release and cancel below differ: they carry no id text at all.
    const auto selected = Build(L"transition.saved.run", {});
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->texts[1], L"");
    EXPECT_EQ(selected->Integer(1), 5u);
    const auto duration = Build(L"transition.saved.duration.set", {{"transitionId", Str(fade.c_str())}, {"durationMs", Int(750)}});
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->Integer(1), 750u);
    EXPECT_EQ(duration->Integer(2), 0u);
    // The duration was left out and becomes 0, which is also the default shown in the field list.
    // The enabled value travels separately as the flag.
    const auto quick = Build(L"transition.saved.quick.set", {{"transitionId", Str(fade.c_str())}, {"enabled", Bool(true)}});
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->Integer(1), 0u);
    EXPECT_EQ(quick->Flag(), 1u);
    const auto quickRun = Build(L"transition.saved.quick.run", {});
    ASSERT_TRUE(quickRun);
    EXPECT_EQ(quickRun->Integer(1), 6u);
    // The position is given as a whole number and still has to arrive as the floating-point value
    // 1.0.
    const auto tbar = Build(L"transition.saved.tbar.set", {{"position", Int(1)}, {"durationMs", Int(300)}});
    ASSERT_TRUE(tbar);
    EXPECT_EQ(tbar->Integer(1), 7u);
    EXPECT_EQ(tbar->Integer(2), 300u);
    EXPECT_EQ(tbar->record.number1, 1.0);
    // Action 3 is release and 4 is cancel. The id and duration passed here are dropped by the
    // builder, because the validator refuses a payload of this kind that names a transition.
    for (const auto& [command, action] : {std::pair{L"transition.tbar.release", 3u}, std::pair{L"transition.tbar.cancel", 4u}})
    {
        const auto bar = Build(command, {{"transitionId", Str("ignored")}, {"durationMs", Int(9)}});
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->Integer(1), action);
        EXPECT_EQ(bar->Integer(2), 0u);
        EXPECT_FALSE(bar->texts[1].has_value());
        EXPECT_EQ(bar->texts[2], pro);
    }
    // A position given as text is refused rather than read as 0.
    EXPECT_FALSE(Build(L"transition.saved.tbar.set", {{"position", Str("0.5")}}));
}

// Parameters cover what a sender can ask for. The change function then alters the payload
// directly, for states the builder would not produce, such as the action number of another command
// or a position that is not a number.
TEST_F(SavedTransitionCommands, ControlValidation)
{
    using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;
    const std::string fade = Utf8(fadeTransition);
    const CommandParameters target{{"transitionId", Str(fade.c_str())}};
    // Takes the extra parameters by value and adds the usual target to them, so each row gets a
    // set of its own.
    const auto with = [&](CommandParameters extra)
    {
        extra.emplace("transitionId", Str(fade.c_str()));
        return extra;
    };
    // The changes below store a raw pointer to this text in the payload, so it has to live until
    // the loop has finished.
    const std::u16string other = u"other collection";
    // The limits are tested on both sides: a run accepts 600000 and refuses 600001, a saved
    // duration accepts 60000 and refuses both 0 and 60001. A T-bar position of 1.5 is refused, and
    // so is NaN, which a plain pair of range comparisons could let through.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        Change change;
        // Whether the command comes from the desktop. It changes the outcome for quick settings:
        // 90000 milliseconds are refused from a remote sender and accepted from the desktop.
        bool desktop;
        bool valid;
    } cases[] = {
        {"run the selected", L"transition.saved.run", {}, {}, false, true},
        {"run one", L"transition.saved.run", with({{"durationMs", Int(600000)}}), {}, false, true},
        {"run too long", L"transition.saved.run", with({{"durationMs", Int(600001)}}), {}, false, false},
        {"run an unknown one", L"transition.saved.run", {{"transitionId", Str("nowhere")}}, {}, false, false},
        {"run a switched-off one", L"transition.saved.run", {{"transitionId", Str(Utf8(spareTransition).c_str())}}, {},
         false, false},
        {"run with another action", L"transition.saved.run", {}, [](auto& p) { p.value2 = 6; }, false, false},
        {"run in another collection", L"transition.saved.run", {}, [&](auto& p) { p.text2 = other.c_str(); }, false, false},
        {"quick run with a duration", L"transition.saved.quick.run", {{"durationMs", Int(5)}}, {}, false, false},
        {"quick run", L"transition.saved.quick.run", {}, {}, false, true},
        {"tbar", L"transition.saved.tbar.set", {{"position", JsonValue(0.5)}}, {}, false, true},
        {"tbar past 1", L"transition.saved.tbar.set", {{"position", JsonValue(1.5)}}, {}, false, false},
        {"tbar NaN", L"transition.saved.tbar.set", {{"position", JsonValue(0.5)}},
         [](auto& p) { p.number1 = std::nan(""); }, false, false},
        {"select", L"transition.saved.select", target, {}, false, true},
        {"select none", L"transition.saved.select", {}, {}, false, false},
        {"delete", L"transition.saved.delete", target, {}, false, true},
        {"duration", L"transition.saved.duration.set", with({{"durationMs", Int(60000)}}), {}, false, true},
        {"duration 0", L"transition.saved.duration.set", with({{"durationMs", Int(0)}}), {}, false, false},
        {"duration past the limit", L"transition.saved.duration.set", with({{"durationMs", Int(60001)}}), {}, false, false},
        {"quick set", L"transition.saved.quick.set", with({{"enabled", Bool(true)}, {"durationMs", Int(500)}}), {}, false, true},
        {"quick set long, remote", L"transition.saved.quick.set", with({{"enabled", Bool(true)}, {"durationMs", Int(90000)}}),
         {}, false, false},
        {"quick set long, desktop", L"transition.saved.quick.set", with({{"enabled", Bool(true)}, {"durationMs", Int(90000)}}),
         {}, true, true},
        {"quick set flag 2", L"transition.saved.quick.set", with({{"enabled", Bool(true)}}), [](auto& p) { p.value1 = 2; },
         false, false},
        {"release", L"transition.tbar.release", {}, {}, false, true},
        {"release as cancel", L"transition.tbar.release", {}, [](auto& p) { p.value2 = 4; }, false, false},
        {"cancel naming a transition", L"transition.tbar.cancel", {},
         [&](auto& p) { p.text1 = other.c_str(); }, false, false},
        {"cancel", L"transition.tbar.cancel", {}, {}, false, true},
    };
    for (const auto& c : cases)
    {
        // This is fixture state that outlasts a single check, so it is set for every row;
        // otherwise a desktop row would loosen the limits for the rows after it.
        fromDesktop = c.desktop;
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

TEST_F(SavedTransitionCommands, EditorFieldsPerEditor)
{
    const struct
    {
        const wchar_t* command;
        // The keys the form starts with, in order. Fields special to the transition's type follow
        // them and are only counted here.
        std::vector<std::string> fixed;
        std::size_t properties;
    } cases[] = {
        {L"transition.saved.get", {"transitionId"}, 0},
        {L"transition.saved.create", {"name", "kind", "durationMs", "direction", "swipeIn", "color", "switchPoint"}, 0},
        {L"transition.saved.update",
         {"transitionId", "name", "durationMs", "direction", "swipeIn", "color", "switchPoint"}, 0},
        {L"transition.saved.move.create", {"name", "durationMs"}, 27},
        {L"transition.saved.move.update", {"transitionId", "name", "durationMs"}, 27},
        {L"transition.saved.shader.create", {"name", "durationMs", "direction"}, 12},
        {L"transition.saved.stinger.create", {"name", "sourceId"}, 8},
        {L"transition.saved.stinger.update", {"transitionId", "name", "sourceId"}, 8},
        {L"transition.saved.browser.create", {"name", "durationMs", "sourceId"}, 15},
        {L"transition.saved.luma.create", {"name", "durationMs", "lumaPattern", "sourceId", "lumaInvert", "lumaSoftnessPercent"}, 0},
    };
    for (const auto& c : cases)
    {
        const CommandFieldList fields = WorkspaceControlFields(*registry, CommandIdOf(c.command), pro);
        // For the move editor that is 2 + 27 = 29 fields, and 3 + 27 = 30 when updating, where the
        // target comes first. The test stops on a mismatch, because the resize below would
        // otherwise pad a short list with empty keys.
        ASSERT_EQ(fields.size(), c.fixed.size() + c.properties) << Narrow(c.command);
        std::vector<std::string> keys = Keys(fields);
        keys.resize(c.fixed.size());
        EXPECT_EQ(keys, c.fixed) << Narrow(c.command);
    }
    const CommandFieldList create = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.create"), pro);
    EXPECT_TRUE(create[0].required);
    EXPECT_EQ(create[0].maxLength, 160u);
    // The form offers five kinds only. The builder accepts more names than that: EditorPayloads
    // passes "move" and "lumaWipe" through the same command.
    EXPECT_EQ(Values(create[1]), (std::vector<std::wstring>{L"cut", L"fade", L"swipe", L"slide", L"fadeToColor"}));
    EXPECT_EQ(create[1].options[4].label, L"Fade to Color");
    EXPECT_EQ(create[2].maximum, 60000);
    EXPECT_EQ(Values(create[3]), (std::vector<std::wstring>{L"left", L"right", L"up", L"down"}));
    EXPECT_TRUE(create[4].defaultValue.empty());
    EXPECT_EQ(create[6].minimum, 0.01);
    const CommandFieldList update = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.update"), pro);
    // An update may leave the name out and so keep it, whereas creating a transition requires one.
    EXPECT_FALSE(update[1].required);
    // Every active transition of the collection for the generic editor; only its own
    // kind for a typed one.
    const std::map<std::wstring, std::uint32_t> active = ActiveKinds();
    std::vector<std::wstring> generic = Values(update[0]);
    // The size check finds missing options and the loop below finds foreign ones; either alone
    // would let the other mistake through.
    EXPECT_EQ(generic.size(), active.size());
    for (const std::wstring& value : generic)
    {
        EXPECT_EQ(active.count(value), 1u) << Narrow(value);
    }
    EXPECT_EQ(std::count(generic.begin(), generic.end(), spareTransition), 0) << "switched off";
    const std::vector<std::wstring> lumas =
        Values(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.luma.update"), pro)[0]);
    // An empty list would make the loop below pass without testing anything.
    ASSERT_FALSE(lumas.empty());
    for (const std::wstring& value : lumas)
    {
        EXPECT_EQ(active.at(value), 8u) << Narrow(value);
    }
    // The same command asked for another collection must not offer any of this collection's
    // transitions.
    for (const std::wstring& value :
         Values(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.update"), normal)[0]))
    {
        EXPECT_EQ(active.count(value), 0u) << "another collection's " << Narrow(value);
    }

    const CommandFieldList shader = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.shader.create"), pro);
    EXPECT_EQ(shader[2].label, L"Direction (Fly or Fly Rotate only)");
    ASSERT_EQ(shader[3].key, "shaderPreset");
    // The last of the 17 presets is noiseDissolve, and EditorPayloads expects the number 17 for
    // it. Presets are sent as numbers, so the order of the list should not be changed lightly.
    EXPECT_EQ(shader[3].options.size(), 17u);
    EXPECT_EQ(shader[3].options.front().value, L"swap3d");
    EXPECT_EQ(shader[3].options.front().label, L"3D Swap");
    EXPECT_EQ(shader[3].options.back().value, L"noiseDissolve");
    const LocalControlCommandField& colour = shader[7];
    EXPECT_EQ(colour.key, "shaderSwapBackgroundColor");
    EXPECT_EQ(colour.type, "text");
    EXPECT_EQ(colour.maxLength, 9u);
    const CommandFieldList stinger = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.stinger.create"), pro);
    EXPECT_TRUE(stinger[1].required);
    EXPECT_EQ(stinger[2].key, "stingerPointType");
    EXPECT_EQ(Values(stinger[2]), (std::vector<std::wstring>{L"time", L"frame"}));
    EXPECT_EQ(stinger[6].key, "stingerMatteLayout");
    // The position in this list is not the number sent: mask is third here but goes out as 4,
    // while vertical goes out as 2.
    EXPECT_EQ(Values(stinger[6]), (std::vector<std::wstring>{L"horizontal", L"vertical", L"mask"}));
    // Optional and without a default, so an untouched box does not turn into a setting. The
    // enabled field of quick transitions differs and starts as "true".
    EXPECT_EQ(stinger[5].type, "boolean");
    EXPECT_FALSE(stinger[5].required);
    EXPECT_TRUE(stinger[5].defaultValue.empty());
    const CommandFieldList browser = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.browser.create"), pro);
    // Half the 60000 allowed by the generic editor, so the duration limit belongs to the editor
    // and not to the key.
    EXPECT_EQ(browser[1].maximum, 30000);
    const CommandFieldList move = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.move.create"), pro);
    EXPECT_EQ(move[2].key, "moveSwitchPointPercent");
    EXPECT_EQ(move[2].type, "number");
    // This bounds the form only. EditorPayloads builds a payload with 500 for the same key, and it
    // passes.
    EXPECT_EQ(move[2].maximum, 100);
    EXPECT_EQ(move[2].label, L"Switch Point (%)");
    const CommandFieldList luma = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.luma.create"), pro);
    // The generic editor shows no luma fields, so the pattern list is reached through the luma
    // editors. It ends with the entry for a custom image.
    ASSERT_EQ(luma[2].options.size(), 35u);
    EXPECT_EQ(luma[2].options[24].label, L"Sinus 9");
    EXPECT_EQ(luma[2].options.back().value, L"customimage");
    EXPECT_EQ(luma[2].options.back().label, L"Custom Image");
}

TEST_F(SavedTransitionCommands, EditorPayloads)
{
    // The editors give this one text for every refusal checked below, whether a value is unknown
    // or nothing would change.
    const std::wstring invalid = L"Choose an available transition and enter properties supported by its type.";
    // Finds a setting by name, or gives null when the builder left it out. The pointer refers into
    // the captured payload, which must stay alive while it is used.
    const auto setting = [](const Captured& captured, const std::wstring& name) -> const Setting*
    {
        for (const Setting& s : captured.settings)
        {
            if (s.name == name)
            {
                return &s;
            }
        }
        return nullptr;
    };
    // Naming a transition without changing any property is refused: the target is not a change.
    // Adding a name below makes the same update acceptable.
    EXPECT_FALSE(Build(L"transition.saved.update", {{"transitionId", Str("t1")}}));
    EXPECT_EQ(error, invalid);
    const auto renamed = Build(L"transition.saved.update", {{"transitionId", Str("t1")}, {"name", Str("New")}});
    ASSERT_TRUE(renamed);
    // The target travels as a text of the payload, so the name is the only setting. Reading a
    // transition needs a target as well but must carry no settings.
    ASSERT_EQ(renamed->settings.size(), 1u);
    EXPECT_EQ(renamed->settings[0].name, L"name");
    EXPECT_EQ(renamed->settings[0].text, L"New");
    EXPECT_EQ(renamed->texts[1], L"t1");
    EXPECT_EQ(renamed->texts[2], pro);
    const auto read = Build(L"transition.saved.get", {{"transitionId", Str("t1")}});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->settings.empty());

    // Named choices are sent as numbers, for instance "down" as 4, the fourth of left, right, up
    // and down. Plain millisecond values use the same integer kind.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        const wchar_t* name;
        std::int64_t integer;
    } integers[] = {
        {"move kind on the generic editor", L"transition.saved.create", {{"name", Str("M")}, {"kind", Str("move")}}, L"kind", 5},
        {"luma wipe kind", L"transition.saved.create", {{"name", Str("L")}, {"kind", Str("lumaWipe")}}, L"kind", 8},
        {"direction down", L"transition.saved.create", {{"name", Str("D")}, {"direction", Str("down")}}, L"direction", 4},
        {"shader preset", L"transition.saved.shader.create", {{"shaderPreset", Str("noiseDissolve")}}, L"shaderPreset", 17},
        {"matte mask", L"transition.saved.stinger.create", {{"stingerMatteLayout", Str("mask")}}, L"stingerMatteLayout", 4},
        {"matte vertical", L"transition.saved.stinger.create", {{"stingerMatteLayout", Str("vertical")}}, L"stingerMatteLayout", 2},
        {"crossfade", L"transition.saved.stinger.update", {{"stingerAudioFadeStyle", Str("crossFade")}}, L"stingerAudioFadeStyle", 1},
        {"stinger duration", L"transition.saved.stinger.create", {{"durationMs", Int(900)}}, L"durationMs", 900},
        {"browser point", L"transition.saved.browser.create", {{"browserTransitionPointMs", Int(40000)}}, L"browserTransitionPointMs", 40000},
    };
    for (const auto& c : integers)
    {
        const auto built = Build(c.command, c.parameters);
        ASSERT_TRUE(built) << c.what << " " << Narrow(error);
        const Setting* found = setting(*built, c.name);
        ASSERT_NE(found, nullptr) << c.what;
        // Settings are tagged with the kind of value they hold. In this test 1 is a boolean, 2 an
        // integer, 3 a number and 4 a text.
        EXPECT_EQ(found->kind, 2u) << c.what;
        EXPECT_EQ(found->integer, c.integer) << c.what;
    }
    // Names must match exactly, so "Fade" and "Mask" are refused for their capital letter, and an
    // empty choice is not treated as left out. In the last row the only property belongs to
    // another type, which leaves nothing to change.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
    } refused[] = {
        {"empty direction", L"transition.saved.create", {{"name", Str("D")}, {"direction", Str("")}}},
        {"unknown kind", L"transition.saved.create", {{"name", Str("D")}, {"kind", Str("Fade")}}},
        {"empty shader preset", L"transition.saved.shader.create", {{"name", Str("S")}, {"shaderPreset", Str("")}}},
        {"reserved matte layout", L"transition.saved.stinger.create", {{"name", Str("S")}, {"stingerMatteLayout", Str("Mask")}}},
        {"shader preset only on a move editor", L"transition.saved.move.create", {{"shaderPreset", Str("swap3d")}}},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(Build(c.command, c.parameters)) << c.what;
        EXPECT_EQ(error, invalid) << c.what;
    }
    // A property of another kind is ignored, not refused, beside a real change.
    const auto ignored = Build(L"transition.saved.move.create", {{"name", Str("M")}, {"shaderPreset", Str("swap3d")}});
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->settings.size(), 1u);

    // The parameters are given in a different order from the one expected. The settings follow the
    // builder's own property table, which is why the switch point comes first although it was
    // passed third.
    const auto curve = Build(L"transition.saved.move.create",
                             {{"moveMatchedCurve", Int(3)}, {"moveAppearingCurve", JsonValue(3.5)},
                              {"moveSwitchPointPercent", Int(500)}, {"moveAppearingCustomX", Int(-20)},
                              {"moveMatchByNameContains", Bool(true)}});
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->settings.size(), 5u);
    EXPECT_EQ(curve->settings[0].name, L"moveSwitchPointPercent") << "table order";
    EXPECT_EQ(curve->record.settingCount, 5u);
    const Setting* matched = setting(*curve, L"moveMatchedCurve");
    ASSERT_NE(matched, nullptr);
    // The value was passed as the whole number 3 and still becomes kind 3. The property decides
    // the kind, not the way the value was written.
    EXPECT_EQ(matched->kind, 3u);
    const Setting* contains = setting(*curve, L"moveMatchByNameContains");
    ASSERT_NE(contains, nullptr);
    EXPECT_EQ(contains->kind, 1u);
    EXPECT_EQ(contains->boolean, 1u);
    // The validator accepts the payload even with a switch point of 500 and a custom value of -20,
    // so those ranges are not checked at this stage.
    EXPECT_TRUE(valid);

    // All five parameters become settings, including switchPoint, which the luma form itself does
    // not list.
    const auto luma = Build(L"transition.saved.luma.create",
                            {{"name", Str("L")}, {"lumaPattern", Str("not a pattern")}, {"lumaSoftnessPercent", Int(40)},
                             {"lumaInvert", Bool(false)}, {"switchPoint", JsonValue(0.5)}});
    ASSERT_TRUE(luma);
    const Setting* pattern = setting(*luma, L"lumaPattern");
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->kind, 4u);
    // Unlike a direction or a kind, a pattern goes out as text and is not compared with the list,
    // so an unknown name passes through unchanged.
    EXPECT_EQ(pattern->text, L"not a pattern");
    EXPECT_EQ(setting(*luma, L"lumaSoftnessPercent")->kind, 3u);
    EXPECT_EQ(luma->settings.size(), 5u);
    // The luma settings belong to the luma editors only.
    const auto generic = Build(L"transition.saved.create", {{"name", Str("G")}, {"lumaPattern", Str("clock")}});
    ASSERT_TRUE(generic);
    // Only the name is left. The pattern was dropped without an error, since the name alone is
    // already a real change.
    EXPECT_EQ(generic->settings.size(), 1u);
}

TEST_F(SavedTransitionCommands, EditorValidation)
{
    const std::u16string other = u"other collection";
    const std::u16string id = u"t1";
    const std::u16string longId(513, u'a');
    // Returns a change that sets the count and leaves the list itself alone. The number is
    // captured by value, because the change runs after this call has ended.
    const auto count = [](std::uint64_t n) { return [n](auto& p) { p.settingCount = n; }; };
    // Creating refuses a target, updating and reading need one, and reading allows no settings.
    // The limit of 29 settings equals the move editor's name, duration and 27 properties, so a
    // further property there would also need a higher limit.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        std::function<void(OrvexAutomationCoreDomainMutationPayload&)> change;
        bool valid;
    } cases[] = {
        {"create", L"transition.saved.create", {{"name", Str("N")}}, {}, true},
        {"create with a target", L"transition.saved.create", {{"name", Str("N")}, {"transitionId", Str("t1")}}, {}, false},
        {"update", L"transition.saved.update", {{"transitionId", Str("t1")}, {"name", Str("N")}}, {}, true},
        {"update without a target", L"transition.saved.luma.update", {{"name", Str("N")}}, {}, false},
        {"update target too long", L"transition.saved.update", {{"transitionId", Str("t1")}, {"name", Str("N")}},
         [&](auto& p) { p.text1 = longId.c_str(); }, false},
        {"29 settings", L"transition.saved.update", {{"transitionId", Str("t1")}, {"name", Str("N")}}, count(29), true},
        {"30 settings", L"transition.saved.update", {{"transitionId", Str("t1")}, {"name", Str("N")}}, count(30), false},
        {"no settings list", L"transition.saved.update", {{"transitionId", Str("t1")}, {"name", Str("N")}},
         [](auto& p) { p.settings = nullptr; }, false},
        {"read", L"transition.saved.get", {{"transitionId", Str("t1")}}, {}, true},
        {"read with settings", L"transition.saved.get", {{"transitionId", Str("t1")}}, count(1), false},
        {"read without a target", L"transition.saved.get", {}, {}, false},
        {"another collection", L"transition.saved.move.create", {{"name", Str("N")}},
         [&](auto& p) { p.text2 = other.c_str(); }, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

} // namespace
