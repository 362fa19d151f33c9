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

class SavedTransitionCommands : public WorkspaceCommandHarness
{
protected:
    // The kind of each active transition of the Pro collection, by id.
    std::map<std::wstring, std::uint32_t> ActiveKinds()
    {
        const Reader reader(runtime);
        std::map<std::wstring, std::uint32_t> kinds;
        for (std::uint64_t index = 0; index < reader.view.savedSceneTransitionCount; ++index)
        {
            const OrvexRuntimeCoreSavedSceneTransitionView& transition = reader.view.savedSceneTransitions[index];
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
    ASSERT_GT(countOf(1), 0) << "the collection has a cut";
    ASSERT_GT(countOf(6), 0) << "the collection has a stinger";
    const struct
    {
        const wchar_t* command;
        std::vector<std::string> keys;
        bool targetRequired;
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
        ASSERT_EQ(Keys(fields), c.keys) << Narrow(c.command);
        EXPECT_EQ(fields[0].required, c.targetRequired) << Narrow(c.command);
        std::size_t expected = 0;
        for (const auto& [id, kind] : kinds)
        {
            expected += std::find(c.leftOut.begin(), c.leftOut.end(), kind) == c.leftOut.end() ? 1 : 0;
        }
        EXPECT_EQ(fields[0].options.size(), expected) << Narrow(c.command);
        for (const LocalControlCommandOption& option : fields[0].options)
        {
            ASSERT_TRUE(kinds.count(option.value)) << Narrow(option.value);
            EXPECT_EQ(std::find(c.leftOut.begin(), c.leftOut.end(), kinds.at(option.value)), c.leftOut.end());
        }
        const std::vector<std::wstring> values = Values(fields[0]);
        EXPECT_EQ(std::find(values.begin(), values.end(), spareTransition), values.end()) << "switched off";
    }
    // Quick runs offer the quick transitions only; the fixture's own is not one.
    const std::vector<std::wstring> quick =
        Values(WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.quick.run"), pro)[0]);
    EXPECT_EQ(std::find(quick.begin(), quick.end(), fadeTransition), quick.end());
    const CommandFieldList quickSet = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.quick.set"), pro);
    EXPECT_FALSE(quickSet[1].required);
    EXPECT_EQ(quickSet[1].defaultValue, L"0");
    EXPECT_EQ(quickSet[1].maximum, 60000);
    EXPECT_EQ(quickSet[2].defaultValue, L"true");
    const CommandFieldList duration = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.duration.set"), pro);
    EXPECT_TRUE(duration[1].required);
    EXPECT_EQ(duration[1].minimum, 1);
    const CommandFieldList run = WorkspaceControlFields(*registry, CommandIdOf(L"transition.saved.run"), pro);
    EXPECT_EQ(run[1].maximum, 600000);
    EXPECT_EQ(run[0].label, L"Saved transition");
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"transition.tbar.release"), pro).empty());
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"transition.tbar.cancel"), pro).empty());
}

TEST_F(SavedTransitionCommands, ControlPayloads)
{
    const std::string fade = Utf8(fadeTransition);
    const auto run = Build(L"transition.saved.run", {{"transitionId", Str(fade.c_str())}, {"durationMs", Int(750)}});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Integer(1), 5u);
    EXPECT_EQ(run->Integer(2), 750u);
    EXPECT_EQ(run->texts[1], fadeTransition);
    EXPECT_EQ(run->texts[2], pro);
    const auto selected = Build(L"transition.saved.run", {});
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->texts[1], L"");
    EXPECT_EQ(selected->Integer(1), 5u);
    const auto duration = Build(L"transition.saved.duration.set", {{"transitionId", Str(fade.c_str())}, {"durationMs", Int(750)}});
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->Integer(1), 750u);
    EXPECT_EQ(duration->Integer(2), 0u);
    const auto quick = Build(L"transition.saved.quick.set", {{"transitionId", Str(fade.c_str())}, {"enabled", Bool(true)}});
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->Integer(1), 0u);
    EXPECT_EQ(quick->Flag(), 1u);
    const auto quickRun = Build(L"transition.saved.quick.run", {});
    ASSERT_TRUE(quickRun);
    EXPECT_EQ(quickRun->Integer(1), 6u);
    const auto tbar = Build(L"transition.saved.tbar.set", {{"position", Int(1)}, {"durationMs", Int(300)}});
    ASSERT_TRUE(tbar);
    EXPECT_EQ(tbar->Integer(1), 7u);
    EXPECT_EQ(tbar->Integer(2), 300u);
    EXPECT_EQ(tbar->record.number1, 1.0);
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

TEST_F(SavedTransitionCommands, ControlValidation)
{
    using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;
    const std::string fade = Utf8(fadeTransition);
    const CommandParameters target{{"transitionId", Str(fade.c_str())}};
    const auto with = [&](CommandParameters extra)
    {
        extra.emplace("transitionId", Str(fade.c_str()));
        return extra;
    };
    const std::u16string other = u"other collection";
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        Change change;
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
        fromDesktop = c.desktop;
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

} // namespace
