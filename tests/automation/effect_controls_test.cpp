// The effect controls: their text forms and condition test, their fields over filter
// chains on a source, a scene and a scene item, the payloads built from named
// parameters and the payloads the validator lets through.

#include "automation/src/effects/EffectControls.h"

#include "automation/src/commands/WorkspaceControlOperations.h"
#include "tests/automation/workspace_command_harness.h"

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

OrvexRuntimeTextView View(const std::u16string& text)
{
    return {sizeof(OrvexRuntimeTextView), 0, text.c_str(), text.size()};
}




class EffectControls : public WorkspaceCommandHarness
{
protected:
    void SetUp() override
    {
        WorkspaceCommandHarness::SetUp();
        OrvexRuntimeFilterCatalogSnapshot catalog{};
        catalog.size = sizeof(catalog);
        OrvexRuntimeStatus status = orvex_runtime_core_get_filter_catalog(runtime, &catalog);
        const bool read = status.code == 0;
        orvex_runtime_status_dispose(&status);
        // A visual filter for every owner with an unconditional ranged number.
        for (std::uint64_t index = 0; read && index < catalog.recordCount && filterKind.empty(); ++index)
        {
            const OrvexRuntimeFilterCatalogRecordView& entry = catalog.records[index];
            if (entry.kind != 1 || !entry.supportsSourceOwners || !entry.supportsSceneItemOwners ||
                !entry.supportsSceneOwners || entry.dependencyUnavailable)
            {
                continue;
            }
            for (std::uint64_t p = 0; p < entry.parameterCount; ++p)
            {
                const OrvexRuntimeFilterParameterDefinitionView& definition = entry.parameters[p];
                if (definition.kind == 1 && definition.hasRange != 0 && definition.conditionCount == 0 &&
                    definition.rangeRuleCount == 0 && (definition.editorFlags & 0x16u) == 0 &&
                    definition.maximum > definition.minimum)
                {
                    filterKind = OrvexWorkspaceFixture::Wide(entry.id);
                    numberKey = OrvexWorkspaceFixture::Wide(definition.key);
                    minimum = definition.minimum;
                    maximum = definition.maximum;
                    break;
                }
            }
        }
        // A visual filter for sources with an unconditional choice among options.
        for (std::uint64_t index = 0; read && index < catalog.recordCount && choiceKind.empty(); ++index)
        {
            const OrvexRuntimeFilterCatalogRecordView& entry = catalog.records[index];
            if (entry.kind != 1 || !entry.supportsSourceOwners || entry.dependencyUnavailable)
            {
                continue;
            }
            for (std::uint64_t p = 0; p < entry.parameterCount; ++p)
            {
                const OrvexRuntimeFilterParameterDefinitionView& definition = entry.parameters[p];
                if (definition.kind == 5 && definition.conditionCount == 0 && definition.optionCount > 0 &&
                    definition.options[0].conditionCount == 0 && (definition.editorFlags & 0x16u) == 0)
                {
                    choiceKind = OrvexWorkspaceFixture::Wide(entry.id);
                    choiceKey = OrvexWorkspaceFixture::Wide(definition.key);
                    choiceValue = OrvexWorkspaceFixture::Wide(definition.options[0].value);
                    break;
                }
            }
        }
        orvex_runtime_filter_catalog_snapshot_dispose(&catalog);
        ASSERT_FALSE(filterKind.empty()) << "the catalog has no ranged visual filter";
        ASSERT_FALSE(choiceKind.empty()) << "the catalog has no visual filter with a choice";
        AddFilter(1, solidSource);
        AddFilter(3, main);
        AddFilter(2, cameraItem);
        AddFilter(3, normalScene);
        AddFilter(1, textSource, choiceKind);
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.filterNodeCount; ++index)
        {
            const OrvexRuntimeCoreFilterNodeView& node = reader.view.filterNodes[index];
            nodes[{node.ownerKind, OrvexWorkspaceFixture::Wide(node.ownerId)}] = OrvexWorkspaceFixture::Wide(node.id);
        }
    }

    void AddFilter(std::uint32_t ownerKind, const std::wstring& owner, const std::wstring& kind = {})
    {
        const std::u16string ownerUnits = OrvexWorkspaceFixture::Units(owner);
        const std::u16string kindUnits = OrvexWorkspaceFixture::Units(kind.empty() ? filterKind : kind);
        OrvexRuntimeCoreFilterCreateArgs args{};
        args.size = sizeof(args);
        args.ownerKind = ownerKind;
        args.ownerId = ownerUnits.c_str();
        args.filterKind = kindUnits.c_str();
        OrvexWorkspaceFixture::Check(orvex_runtime_core_create_filter_node(runtime, &args), "filter node");
    }

    CommandFieldList Fields(std::uint32_t id) { return EffectControlFields(*registry, id, pro); }

    // The built payload, or none; the validator's answer for the (changed) record.
    std::optional<OrvexAutomationCoreDomainMutationPayload> BuildEffect(
        std::uint32_t id, const EffectParameters& parameters,
        const std::function<void(OrvexAutomationCoreDomainMutationPayload&)>& change = {})
    {
        std::optional<OrvexAutomationCoreDomainMutationPayload> built;
        std::wstring message = L"kept";
        validEffect = false;
        const bool ok = WithEffectControlPayload(
            *registry, id, parameters,
            [&](const OrvexAutomationCommandPayload& payload)
            {
                EXPECT_EQ(payload.size, 1272u);
                EXPECT_EQ(payload.kind, 6u);
                OrvexAutomationCoreDomainMutationPayload record;
                std::memcpy(&record, payload.record.bytes, sizeof(record));
                built = record;
                if (change)
                {
                    change(record);
                }
                validEffect = ValidateEffectControlPayload(*registry, id, record);
                // The texts are the builder's until it returns.
                built->text1 = built->text2 = built->text3 = built->text4 = built->text5 = nullptr;
                built->textList = nullptr;
            },
            message);
        EXPECT_EQ(ok, built.has_value());
        return built;
    }

    std::string Owner(std::uint32_t kind, const std::wstring& id) const { return Utf8(EffectText::Reference(kind, id)); }

    std::wstring filterKind, numberKey, choiceKind, choiceKey, choiceValue;
    double minimum = 0, maximum = 0;
    std::map<std::pair<std::uint32_t, std::wstring>, std::wstring> nodes;
    bool validEffect = false;
};

constexpr std::uint32_t kAdd = 0xF4B3DC11, kRemove = 0x5F5CA931, kMove = 0xBBE9C9FE, kEnabled = 0xC63D5C5F,
                        kNumber = 0xAC1F25B9, kBoolean = 0x9935F426, kText = 0xF33ABF29, kSave = 0xAB38200D,
                        kApply = 0xA20B516B, kDelete = 0x6D65ED7F;

TEST_F(EffectControls, FieldsFollowTheChainsAndTheCollection)
{
    const struct
    {
        std::uint32_t id;
        std::vector<std::string> keys;
    } cases[] = {
        {kRemove, {"effectId"}}, {kMove, {"effectId", "move"}}, {kEnabled, {"effectId", "value"}},
        {kSave, {"owner", "name"}}, {kApply, {"owner", "presetId"}}, {kDelete, {"presetId"}},
        {kAdd, {"owner", "effect"}}, {kNumber, {"parameter", "value"}}, {kBoolean, {"parameter", "value"}},
        {kText, {"parameter", "value"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Keys(Fields(c.id)), c.keys) << std::hex << c.id;
    }
    const CommandFieldList add = Fields(kAdd);
    const std::vector<std::wstring> owners = Values(add[0]);
    const auto offered = [&](const std::wstring& value)
    { return std::find(owners.begin(), owners.end(), value) != owners.end(); };
    EXPECT_TRUE(offered(EffectText::Reference(1, solidSource)));
    EXPECT_TRUE(offered(EffectText::Reference(3, main)));
    EXPECT_TRUE(offered(EffectText::Reference(2, cameraItem)));
    EXPECT_FALSE(offered(EffectText::Reference(3, normalScene))) << "a scene of another collection";
    EXPECT_FALSE(offered(EffectText::Reference(6, cameraItem))) << "no solo chain";
    // Scenes come with their items right after them.
    const auto scene = std::find(owners.begin(), owners.end(), EffectText::Reference(3, main));
    ASSERT_NE(scene, owners.end());
    EXPECT_EQ(*(scene + 1), EffectText::Reference(2, cameraItem));
    EXPECT_EQ(add[0].options[static_cast<std::size_t>(scene + 1 - owners.begin())].label,
              L"Instance / Main / Camera (#1)");
    EXPECT_FALSE(add[1].options.empty());

    const CommandFieldList remove = Fields(kRemove);
    const std::vector<std::wstring> effects = Values(remove[0]);
    EXPECT_EQ(effects.size(), 4u) << "the other collection's scene chain is left out";
    EXPECT_EQ(std::count(effects.begin(), effects.end(), nodes.at({3, normalScene})), 0);
    const std::vector<std::wstring> saveOwners = Values(Fields(kSave)[0]);
    EXPECT_EQ(saveOwners.size(), 4u) << "only owners with filters";
    EXPECT_EQ(Values(Fields(kApply)[0]).size(), owners.size());
    const CommandFieldList move = Fields(kMove);
    EXPECT_EQ(Values(move[1]), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
    const CommandFieldList number = Fields(kNumber);
    EXPECT_EQ(number[1].type, "number");
    EXPECT_EQ(number[1].minimum, -1e12);
    const std::wstring choice = EffectText::Parameter(nodes.at({1, solidSource}), numberKey);
    const LocalControlCommandOption* parameter = nullptr;
    for (const LocalControlCommandOption& option : number[0].options)
    {
        parameter = option.value == choice ? &option : parameter;
    }
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->detail.rfind("{\"hasRange\":true,\"minimum\":" + EffectText::Number(minimum), 0), 0u)
        << parameter->detail;
    EXPECT_NE(parameter->detail.find(",\"value\":"), std::string::npos) << "the node's current value";
    EXPECT_EQ(Fields(kEnabled)[1].defaultValue, L"true");
    EXPECT_TRUE(Fields(kText)[1].allowEmpty);
}

TEST_F(EffectControls, PayloadsAndTheirChecks)
{
    const std::wstring sourceNode = nodes.at({1, solidSource});
    const std::string parameter = Utf8(EffectText::Parameter(sourceNode, numberKey));
    const auto number = BuildEffect(kNumber, {{"parameter", JsonValue(parameter)}, {"value", JsonValue(std::int64_t{5})}});
    ASSERT_TRUE(number);
    EXPECT_EQ(number->operation, 48u);
    EXPECT_EQ(number->number1, 5.0);
    EXPECT_EQ(number->value8, 2u);
    EXPECT_FALSE(BuildEffect(kNumber, {{"parameter", JsonValue(parameter)}, {"value", JsonValue(std::string("5"))}}));
    EXPECT_FALSE(BuildEffect(kNumber, {{"parameter", JsonValue(parameter)}}));
    EXPECT_FALSE(BuildEffect(kNumber, {{"parameter", JsonValue(std::string("not json"))}, {"value", JsonValue(1.0)}}));

    // The parameter's own range decides, not the field's wide one.
    const struct
    {
        double value;
        bool valid;
    } ranges[] = {{minimum, true}, {maximum, true}, {maximum + 1, false}, {minimum - 1, false},
                  {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& r : ranges)
    {
        ASSERT_TRUE(BuildEffect(kNumber, {{"parameter", JsonValue(parameter)}, {"value", JsonValue(r.value)}}));
        EXPECT_EQ(validEffect, r.valid) << r.value;
    }
    const auto change = [](auto edit) { return std::function<void(OrvexAutomationCoreDomainMutationPayload&)>(edit); };
    const EffectParameters remove = {{"effectId", JsonValue(Utf8(sourceNode))}};
    const struct
    {
        const char* what;
        std::uint32_t id;
        EffectParameters parameters;
        std::function<void(OrvexAutomationCoreDomainMutationPayload&)> edit;
        bool valid;
    } cases[] = {
        {"remove", kRemove, remove, {}, true},
        {"remove under the add operation", kRemove, remove, change([](auto& p) { p.operation = 44; }), false},
        {"remove with int1 2", kRemove, remove, change([](auto& p) { p.value1 = 2; }), false},
        {"remove with a list action", kRemove, remove, change([](auto& p) { p.flags = 1; }), false},
        {"remove with a NaN real", kRemove, remove,
         change([](auto& p) { p.number1 = std::numeric_limits<double>::quiet_NaN(); }), false},
        {"remove of an unknown node", kRemove, {{"effectId", JsonValue(std::string("nope"))}}, {}, false},
        {"remove of the other collection's node", kRemove, {{"effectId", JsonValue(Utf8(nodes.at({3, normalScene})))}}, {},
         false},
        {"move up", kMove, {{"effectId", JsonValue(Utf8(sourceNode))}, {"move", JsonValue(std::string("1"))}}, {}, true},
        {"move five", kMove, {{"effectId", JsonValue(Utf8(sourceNode))}, {"move", JsonValue(std::string("5"))}}, {}, false},
        {"enable", kEnabled, {{"effectId", JsonValue(Utf8(sourceNode))}, {"value", JsonValue(false)}}, {}, true},
        {"add", kAdd, {{"owner", JsonValue(Owner(3, main))}, {"effect", JsonValue(Utf8(filterKind))}}, {}, true},
        {"add to another collection", kAdd, {{"owner", JsonValue(Owner(3, normalScene))}, {"effect", JsonValue(Utf8(filterKind))}},
         {}, false},
        {"add an unknown filter", kAdd, {{"owner", JsonValue(Owner(3, main))}, {"effect", JsonValue(std::string("nope"))}}, {},
         false},
        {"setter of another kind", kNumber, {{"parameter", JsonValue(parameter)}, {"value", JsonValue(1.0)}},
         change([](auto& p) { p.value8 = 1; }), false},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(BuildEffect(c.id, c.parameters, c.edit)) << c.what;
        EXPECT_EQ(validEffect, c.valid) << c.what;
    }
    const auto moved = BuildEffect(kMove, {{"effectId", JsonValue(Utf8(sourceNode))}, {"move", JsonValue(std::string("4"))}});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->value8, 4u);
    EXPECT_EQ(moved->operation, 46u);
    const auto added = BuildEffect(kAdd, {{"owner", JsonValue(Owner(2, cameraItem))}, {"effect", JsonValue(Utf8(filterKind))}});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->value2, 2u);
    EXPECT_FALSE(BuildEffect(kAdd, {{"owner", JsonValue(std::string("{\"kind\":\"2\",\"id\":\"x\"}"))}}));

    // Presets: a save lists the owner's nodes; an owner without any is refused.
    const auto saved = BuildEffect(kSave, {{"owner", JsonValue(Owner(1, solidSource))}, {"name", JsonValue(std::string("Look"))}});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->textCount, 1u);
    EXPECT_TRUE(validEffect);
    EXPECT_FALSE(BuildEffect(kSave, {{"owner", JsonValue(Owner(3, highlights))}, {"name", JsonValue(std::string("Look"))}}));
    const std::u16string foreign = OrvexWorkspaceFixture::Units(nodes.at({3, main}));
    const char16_t* foreignIds[] = {foreign.c_str()};
    ASSERT_TRUE(BuildEffect(kSave, {{"owner", JsonValue(Owner(1, solidSource))}, {"name", JsonValue(std::string("Look"))}},
                            [&](auto& p) { p.textList = foreignIds; }));
    EXPECT_FALSE(validEffect) << "a node of another owner";
    ASSERT_TRUE(BuildEffect(kSave, {{"owner", JsonValue(Owner(1, solidSource))}, {"name", JsonValue(std::string("Look"))}},
                            [&](auto& p) { p.textCount = 0; }));
    EXPECT_FALSE(validEffect);
    ASSERT_TRUE(BuildEffect(kDelete, {{"presetId", JsonValue(std::string("missing"))}}));
    EXPECT_FALSE(validEffect);

    // A choice parameter takes only one of its options' values.
    const std::string choice = Utf8(EffectText::Parameter(nodes.at({1, textSource}), choiceKey));
    const auto text = BuildEffect(kText, {{"parameter", JsonValue(choice)}, {"value", JsonValue(Utf8(choiceValue))}});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value8, 3u);
    EXPECT_TRUE(validEffect);
    ASSERT_TRUE(BuildEffect(kText, {{"parameter", JsonValue(choice)}, {"value", JsonValue(std::string("no such option"))}}));
    EXPECT_FALSE(validEffect);
    ASSERT_TRUE(BuildEffect(kText, {{"parameter", JsonValue(parameter)}, {"value", JsonValue(std::string("x"))}}));
    EXPECT_FALSE(validEffect) << "a number parameter is no text parameter";
}

TEST_F(EffectControls, VocabularyAndTextForms)
{
    for (std::uint32_t id : {0xAB38200Du, 0xA20B516Bu, 0x6D65ED7Fu, 0xF4B3DC11u, 0x5F5CA931u, 0xBBE9C9FEu, 0xC63D5C5Fu,
                             0xAC1F25B9u, 0x9935F426u, 0xF33ABF29u})
    {
        EXPECT_TRUE(IsEffectControl(id)) << std::hex << id;
    }
    EXPECT_FALSE(IsEffectControl(0x5CD05B6D)) << "the name's hash is no id";
    EXPECT_FALSE(IsEffectControl(0));
    EXPECT_EQ(CommandIdOf(L"effect.add"), 0xF4B3DC11u);

    const struct
    {
        double value;
        const char* text;
    } numbers[] = {{1, "1"}, {0.5, "0.5"}, {0.1, "0.10000000000000001"}, {1e20, "1e+20"}, {-0.0, "-0"},
                   {1234567, "1234567"}, {12345678901234567.0, "12345678901234568"}, {-2.5, "-2.5"}};
    for (const auto& n : numbers)
    {
        EXPECT_EQ(EffectText::Number(n.value), n.text);
    }
    EXPECT_EQ(EffectText::Number(std::numeric_limits<double>::infinity()), "inf");

    EXPECT_EQ(EffectText::Serialize({{"value", JsonValue(true)}, {"effectId", JsonValue(std::string("abc"))}}),
              "{\"effectId\":\"abc\",\"value\":true}");
    EXPECT_EQ(EffectText::Serialize({}), "{}");
    EXPECT_EQ(EffectText::Serialize({{"n", JsonValue(0.1)}, {"i", JsonValue(std::int64_t{-4})}}),
              "{\"i\":-4,\"n\":0.10000000000000001}");
    EXPECT_THROW(EffectText::Serialize({{"a", JsonValue()}}), std::invalid_argument);

    JsonValue parsed;
    EXPECT_TRUE(EffectText::Parse(L"{\"a\":1}", parsed));
    EXPECT_FALSE(EffectText::Parse(L"[1]", parsed));
    const std::wstring padded = L"{\"a\":\"" + std::wstring(8193 - 8, L'x') + L"\"}";
    ASSERT_EQ(padded.size(), 8193u);
    EXPECT_FALSE(EffectText::Parse(padded, parsed));
    EXPECT_TRUE(EffectText::Parse(padded.substr(0, 8189) + L"\"}", parsed));

    EXPECT_EQ(EffectText::Reference(2, L"abc"), L"{\"kind\":2,\"id\":\"abc\"}");
    EXPECT_EQ(EffectText::Reference(3, L"a\"b"), L"{\"kind\":3,\"id\":\"a\\\"b\"}");
    EXPECT_EQ(EffectText::Parameter(L"n1", L"radius"), L"{\"node\":\"n1\",\"parameter\":\"radius\"}");
    EXPECT_THROW(EffectText::Utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), std::invalid_argument);
    EXPECT_THROW(EffectText::Wide("\xff"), std::invalid_argument);
}

TEST_F(EffectControls, ConditionsCompareTextForms)
{
    const std::u16string mode = u"mode", glow = u"glow", blur = u"blur", capitalBlur = u"Blur", flag = u"flag",
                         on = u"true", one = u"1", amount = u"amount", decimal = u"0.10000000000000001";
    const OrvexRuntimeTextView modeValues[] = {View(blur), View(glow)};
    const OrvexRuntimeTextView trueValue[] = {View(on)};
    const OrvexRuntimeTextView oneValue[] = {View(one)};
    const OrvexRuntimeTextView decimalValue[] = {View(decimal)};
    const auto condition = [](const std::u16string& key, const OrvexRuntimeTextView* values, std::uint64_t count)
    {
        OrvexRuntimeFilterParameterConditionView view{};
        view.size = sizeof(view);
        view.parameterKey = View(key);
        view.values = values;
        view.valueCount = count;
        return view;
    };
    const auto text = [](const std::u16string& key, const std::u16string& value)
    {
        OrvexRuntimeCoreFilterParameterValueView view{};
        view.parameterId = View(key);
        view.kind = 3;
        view.textValue = View(value);
        return view;
    };
    OrvexRuntimeCoreFilterParameterValueView values[3] = {text(mode, glow), {}, {}};
    values[1].parameterId = View(flag);
    values[1].kind = 1;
    values[1].booleanValue = 1;
    values[2].parameterId = View(amount);
    values[2].kind = 2;
    values[2].doubleValue = 0.1;
    OrvexRuntimeCoreFilterNodeView node{};
    node.parameters = values;
    node.parameterCount = 3;
    const OrvexRuntimeFilterParameterConditionView onMode[] = {condition(mode, modeValues, 2)};
    EXPECT_TRUE(EffectConditionsMatch(onMode, 1, node));
    EXPECT_TRUE(EffectConditionsMatch(nullptr, 0, OrvexRuntimeCoreFilterNodeView{})) << "unconditional";
    EXPECT_FALSE(EffectConditionsMatch(onMode, 1, OrvexRuntimeCoreFilterNodeView{})) << "a node without values";
    values[0] = text(mode, capitalBlur);
    EXPECT_FALSE(EffectConditionsMatch(onMode, 1, node)) << "case matters";
    values[0] = text(mode, glow);
    const OrvexRuntimeFilterParameterConditionView flagTrue[] = {condition(flag, trueValue, 1)};
    const OrvexRuntimeFilterParameterConditionView flagOne[] = {condition(flag, oneValue, 1)};
    EXPECT_TRUE(EffectConditionsMatch(flagTrue, 1, node));
    EXPECT_FALSE(EffectConditionsMatch(flagOne, 1, node));
    const OrvexRuntimeFilterParameterConditionView number[] = {condition(amount, decimalValue, 1)};
    EXPECT_TRUE(EffectConditionsMatch(number, 1, node));
    const OrvexRuntimeFilterParameterConditionView both[] = {condition(flag, oneValue, 1), condition(mode, modeValues, 2)};
    EXPECT_FALSE(EffectConditionsMatch(both, 2, node)) << "the first failing condition decides";
    const OrvexRuntimeFilterParameterConditionView empty[] = {condition(mode, nullptr, 0)};
    EXPECT_FALSE(EffectConditionsMatch(empty, 1, node));
    const std::u16string absent = u"radius";
    const OrvexRuntimeFilterParameterConditionView missing[] = {condition(absent, oneValue, 1)};
    EXPECT_FALSE(EffectConditionsMatch(missing, 1, node));
}

TEST_F(EffectControls, DiscoveryMembers)
{
    EXPECT_EQ(EffectControlDiscoveryFields("{\"hasRange\":false,\"minimum\":0.5,\"maximum\":2,\"options\":[]}"),
              "\"minimum\":0.5,\"maximum\":2,\"hasRange\":false");
    EXPECT_EQ(EffectControlDiscoveryFields("{\"hasRange\":true,\"minimum\":0,\"maximum\":100,\"options\":[],\"value\":25}"),
              "\"minimum\":0,\"maximum\":100,\"hasRange\":true,\"value\":25");
    EXPECT_EQ(EffectControlDiscoveryFields("{\"value\":\"text\"}"), "");
    EXPECT_EQ(EffectControlDiscoveryFields(""), "");
    EXPECT_EQ(EffectControlDiscoveryFields("[1]"), "");
    EXPECT_EQ(EffectControlDiscoveryFields("{\"publicValueOptions\":true,\"options\":[{\"value\":\"a\",\"label\":\"A\"},"
                                           "{\"value\":1,\"label\":\"B\"}]}"),
              "\"valueOptions\":[{\"value\":\"a\",\"label\":\"A\"}]");
    EXPECT_EQ(EffectControlDiscoveryFields("{\"options\":[{\"value\":\"a\",\"label\":\"A\"}]}"), "");
}

} // namespace
