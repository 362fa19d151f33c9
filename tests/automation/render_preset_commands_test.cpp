// Component presets and render profiles: their forms, the payloads they build and the
// payloads the validator lets through.

#include "tests/automation/output_profile_fixture.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/OutputDirectSettings.h"

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;
using OrvexOutputProfileTest::OutputProfileCommands;
using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;

CommandParameters Audio(CommandParameters parameters)
{
    parameters.emplace("audioSampleRateHz", Int(48000));
    parameters.emplace("audioChannels", Int(2));
    parameters.emplace("audioBitrateKbps", Int(160));
    return parameters;
}

TEST_F(OutputProfileCommands, RenderPresetForms)
{
    const struct
    {
        const wchar_t* command;
        std::size_t count;
        std::vector<std::string> first;
    } cases[] = {
        {L"output.componentPreset.list", 2, {"presetKind", "offset"}},
        {L"output.componentPreset.get", 2, {"presetKind", "presetId"}},
        {L"output.componentPreset.delete", 2, {"presetKind", "presetId"}},
        {L"output.componentPreset.create", 2 + 19, {"presetKind", "name", "videoWidth"}},
        {L"output.componentPreset.update", 3 + 19, {"presetKind", "presetId", "name", "videoWidth"}},
        {L"output.renderProfile.list", 1, {"offset"}},
        {L"output.renderProfile.get", 1, {"renderProfileId"}},
        {L"output.renderProfile.delete", 1, {"renderProfileId"}},
        {L"output.renderProfile.create", 1 + 5 + 19, {"name", "videoPresetId"}},
        {L"output.renderProfile.update", 2 + 5 + 19, {"renderProfileId", "name", "videoPresetId"}},
    };
    for (const auto& c : cases)
    {
        const CommandFieldList fields = WorkspaceControlFields(*registry, CommandIdOf(c.command), pro);
        ASSERT_EQ(fields.size(), c.count) << Narrow(c.command);
        std::vector<std::string> keys = Keys(fields);
        keys.resize(c.first.size());
        EXPECT_EQ(keys, c.first) << Narrow(c.command);
    }
    const CommandFieldList create = WorkspaceControlFields(*registry, CommandIdOf(L"output.componentPreset.create"), pro);
    EXPECT_EQ(Values(create[0]), (std::vector<std::wstring>{L"video", L"audio", L"codec", L"color", L"resize"}));
    EXPECT_EQ(create[0].options[0].label, L"Video");
    EXPECT_TRUE(create[1].required);
    EXPECT_EQ(create[1].maxLength, 512u);
    const CommandFieldList update = WorkspaceControlFields(*registry, CommandIdOf(L"output.componentPreset.update"), pro);
    EXPECT_FALSE(update[2].required);
    const CommandFieldList list = WorkspaceControlFields(*registry, CommandIdOf(L"output.renderProfile.list"), pro);
    EXPECT_EQ(list[0].defaultValue, L"0");
    EXPECT_EQ(list[0].maximum, 1000000);

    // Built-in presets are read, never changed: get offers at least what update does,
    // and every update choice is labelled by its kind word.
    const CommandFieldList get = WorkspaceControlFields(*registry, CommandIdOf(L"output.componentPreset.get"), pro);
    EXPECT_GE(get[1].options.size(), update[1].options.size());
    for (const LocalControlCommandOption& option : get[1].options)
    {
        EXPECT_NE(option.label.find(L" / "), std::wstring::npos) << Narrow(option.label);
    }
}

TEST_F(OutputProfileCommands, ComponentPresetPayloads)
{
    const std::wstring invalid = L"Choose a preset type and provide valid settings for that type.";
    const auto list = Build(L"output.componentPreset.list", {{"presetKind", Str("audio")}});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Integer(1), 3u);
    EXPECT_EQ(list->Integer(2), 0u);
    EXPECT_EQ(list->texts[1], std::nullopt);
    EXPECT_TRUE(valid);
    const auto resize = Build(L"output.componentPreset.get", {{"presetKind", Str("resize")}, {"presetId", Str("z")}});
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->Integer(1), 6u);
    EXPECT_EQ(resize->texts[1], L"z");
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        bool built;
    } cases[] = {
        {"list without a kind", L"output.componentPreset.list", {}, false},
        {"capital kind", L"output.componentPreset.list", {{"presetKind", Str("Video")}}, false},
        {"audio preset with video", L"output.componentPreset.create",
         Audio({{"presetKind", Str("audio")}, {"name", Str("A")}, {"videoWidth", Int(5)}, {"videoHeight", Int(5)},
                {"videoFrameRate", Int(5)}, {"videoBitrateKbps", Int(5)}, {"videoKeyframeSeconds", Int(5)},
                {"videoRateControl", Str("CBR")}}),
         false},
        {"create without settings", L"output.componentPreset.create", {{"presetKind", Str("audio")}, {"name", Str("A")}}, false},
        {"create without name", L"output.componentPreset.create", Audio({{"presetKind", Str("audio")}}), false},
        {"incomplete section", L"output.componentPreset.create",
         {{"presetKind", Str("audio")}, {"name", Str("A")}, {"audioChannels", Int(2)}}, false},
        {"update without change", L"output.componentPreset.update", {{"presetKind", Str("audio")}, {"presetId", Str("p")}}, false},
        {"nul name", L"output.componentPreset.update", {{"presetKind", Str("audio")}, {"presetId", Str("p")},
                                                        {"name", JsonValue(std::string("a\0b", 3))}}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(c.command, c.parameters).has_value(), c.built) << c.what;
        EXPECT_EQ(error, invalid) << c.what;
    }
    const auto created = Build(L"output.componentPreset.create", Audio({{"presetKind", Str("audio")}, {"name", Str("A")}}));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->texts[4], L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.");
    EXPECT_EQ(created->texts[3], L"A");
    EXPECT_EQ(created->Integer(2), 0u);
    EXPECT_TRUE(valid);
    const auto video = Build(L"output.componentPreset.create",
                             {{"presetKind", Str("video")}, {"name", Str("V")}, {"videoWidth", Int(1280)}, {"videoHeight", Int(720)},
                              {"videoFrameRate", Int(30)}, {"videoBitrateKbps", Int(4000)}, {"videoKeyframeSeconds", Int(2)},
                              {"videoRateControl", Str("ABR")}});
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Integer(2), 1280u);
    EXPECT_EQ(video->Integer(3), 720u);
    EXPECT_EQ(video->Integer(4), 30u);
    EXPECT_EQ(video->texts[4], L"Video preset: 1280 x 720, 30 fps, 4000 kbps, keyframe 2s, ABR.");
    const auto renamed = Build(L"output.componentPreset.update",
                               {{"presetKind", Str("codec")}, {"presetId", Str("p")}, {"name", Str("New")}});
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->texts[4], std::nullopt);
    EXPECT_EQ(renamed->Integer(2), 0u);
    EXPECT_EQ(renamed->Integer(4), 0u);
}

TEST_F(OutputProfileCommands, RenderProfilePayloads)
{
    const auto list = Build(L"output.renderProfile.list", {{"offset", Int(32)}});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Integer(1), 32u);
    EXPECT_TRUE(valid);
    const std::wstring invalid = L"Review the render profile fields and provide a valid change.";
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        const wchar_t* refusal;
    } cases[] = {
        {"preset and direct video", L"output.renderProfile.update",
         {{"renderProfileId", Str("r")}, {"videoPresetId", Str("v")}, {"videoWidth", Int(5)}, {"videoHeight", Int(5)},
          {"videoFrameRate", Int(5)}, {"videoBitrateKbps", Int(5)}, {"videoKeyframeSeconds", Int(5)},
          {"videoRateControl", Str("CBR")}},
         L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2"},
        {"no change", L"output.renderProfile.update", {{"renderProfileId", Str("r")}},
         L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload3"},
        {"incomplete section", L"output.renderProfile.create", {{"name", Str("N")}, {"audioChannels", Int(2)}},
         L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload"},
        {"nul preset id", L"output.renderProfile.create", {{"name", Str("N")}, {"codecProfileId", JsonValue(std::string("a\0", 2))}},
         L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload"},
        {"direct settings on a read", L"output.renderProfile.get", {{"renderProfileId", Str("r")}, {"videoWidth", Int(5)}},
         L"automation.renderProfile.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload"},
        {"create without a name", L"output.renderProfile.create", {}, nullptr},
        {"update with a preset only", L"output.renderProfile.update", {{"renderProfileId", Str("r")}, {"resizePolicyId", Str("z")}},
         nullptr},
    };
    for (const auto& c : cases)
    {
        const auto built = Build(c.command, c.parameters);
        EXPECT_EQ(built.has_value(), c.refusal == nullptr) << c.what;
        if (c.refusal != nullptr)
        {
            EXPECT_EQ(error, AutomationUiMessage(c.refusal)) << c.what;
            EXPECT_EQ(error, invalid) << c.what;
        }
    }
    OrvexRuntimeDirectRenderSettingsArgs direct{};
    std::optional<std::wstring> audioText;
    const auto created = Build(L"output.renderProfile.create", Audio({{"name", Str("N")}, {"videoPresetId", Str("v")}}),
                               [&](OrvexAutomationCoreDomainMutationPayload& record)
                               {
                                   direct = MutationDirectRenderSettings(record);
                                   audioText = Text(direct.audioDetails);
                               });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->texts[1], std::nullopt);
    EXPECT_EQ(created->texts[3], L"N");
    EXPECT_EQ(created->texts[4], L"v");
    for (int index = 5; index <= 8; ++index)
    {
        EXPECT_EQ(created->texts[index], L"") << index;
    }
    EXPECT_EQ(direct.sections, 2u);
    EXPECT_EQ(audioText, L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.");
    EXPECT_TRUE(valid);
}

TEST_F(OutputProfileCommands, RenderPresetValidation)
{
    const std::u16string id = u"id";
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        Change change;
        bool valid;
    } cases[] = {
        {"profile create without name", L"output.renderProfile.create", {}, {}, false},
        {"profile create with a target", L"output.renderProfile.create", {{"name", Str("N")}},
         [&](auto& p) { p.text1 = id.c_str(); }, false},
        {"profile read", L"output.renderProfile.get", {{"renderProfileId", Str("r")}}, {}, true},
        {"profile read without id", L"output.renderProfile.delete", {}, {}, false},
        {"profile with a collection", L"output.renderProfile.get", {{"renderProfileId", Str("r")}},
         [&](auto& p) { p.text2 = id.c_str(); }, false},
        {"profile with settings", L"output.renderProfile.get", {{"renderProfileId", Str("r")}},
         [](auto& p) { p.settingCount = 1; }, false},
        {"profile list too far", L"output.renderProfile.list", {{"offset", Int(1000001)}}, {}, false},
        {"preset read", L"output.componentPreset.get", {{"presetKind", Str("color")}, {"presetId", Str("p")}}, {}, true},
        {"preset kind 7", L"output.componentPreset.get", {{"presetKind", Str("color")}, {"presetId", Str("p")}},
         [](auto& p) { p.value2 = 7; }, false},
        {"preset kind 1", L"output.componentPreset.get", {{"presetKind", Str("color")}, {"presetId", Str("p")}},
         [](auto& p) { p.value2 = 1; }, false},
        {"preset list too far", L"output.componentPreset.list", {{"presetKind", Str("color")}, {"offset", Int(1000001)}}, {},
         false},
        {"preset list at the end", L"output.componentPreset.list", {{"presetKind", Str("color")}, {"offset", Int(1000000)}}, {},
         true},
        {"preset create without settings text", L"output.componentPreset.create",
         Audio({{"presetKind", Str("audio")}, {"name", Str("A")}}), [](auto& p) { p.text4 = nullptr; }, false},
        {"preset update without id", L"output.componentPreset.update", {{"presetKind", Str("audio")}, {"name", Str("A")}}, {},
         false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

} // namespace
