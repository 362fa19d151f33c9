// The whole-workspace view's triggers with their actions and command parameters, and
// the JSON text each action carries.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "tests/session/support/text_view_reading.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// Overwrites the kind the value came with, so a test can pair a kind number with a payload of its
// choice, fitting or not. The value is a copy, and the caller's stays as it was.
Core::TriggerCommandParameterRecord Parameter(const std::wstring& key, std::uint32_t kind, Core::SettingValue value)
{
    value.kind = static_cast<Core::SettingValueKind>(kind);
    return {key, value};
}

// Sets the text payload only; the kind is decided later by Parameter.
Core::SettingValue TextValue(const std::wstring& text)
{
    Core::SettingValue value;
    value.textValue = text;
    return value;
}

Core::SettingValue DoubleValue(double number)
{
    Core::SettingValue value;
    value.doubleValue = number;
    return value;
}

TEST(TriggerParameterJson, EachKindIsWrittenInItsOwnFormWithoutSpaces)
{
    Core::SettingValue integer;
    integer.int64Value = 500;
    Core::SettingValue negative;
    negative.int64Value = -7;
    // Carries a text as well, to prove that a boolean is written from its boolean payload. The
    // reverse case in the table has the text "true" but no boolean set, and must give false.
    Core::SettingValue boolean = TextValue(L"ignored");
    boolean.booleanValue = true;
    struct Case
    {
        std::vector<Core::TriggerCommandParameterRecord> parameters;
        std::wstring json;
    };
    // Kind 1 is quoted text, 2 a boolean, 3 an integer, 4 a double and 5 JSON that is inserted as
    // it stands; 0 and 7 are written like text. Doubles keep 17 significant digits with trailing
    // zeros, so 30 has 15 digits after the point and 0.5 has 17. Keys are escaped like values, and
    // a lone surrogate is dropped, which leaves an empty key. Parameters keep their order.
    const Case cases[] = {
        {{}, L"{}"},
        {{Parameter(L"sceneId", 1, TextValue(L"Main")), Parameter(L"durationMilliseconds", 3, integer)},
         L"{\"sceneId\":\"Main\",\"durationMilliseconds\":500}"},
        {{Parameter(L"x", 4, DoubleValue(1.25))}, L"{\"x\":1.2500000000000000}"},
        {{Parameter(L"x", 4, DoubleValue(1e21))}, L"{\"x\":1.0000000000000000e+21}"},
        {{Parameter(L"x", 4, DoubleValue(0.5)), Parameter(L"y", 4, DoubleValue(30))},
         L"{\"x\":0.50000000000000000,\"y\":30.000000000000000}"},
        {{Parameter(L"n", 3, negative)}, L"{\"n\":-7}"},
        {{Parameter(L"on", 2, boolean), Parameter(L"off", 2, TextValue(L"true"))}, L"{\"on\":true,\"off\":false}"},
        {{Parameter(L"ids", 5, TextValue(L"[\"a\",\"b\"]"))}, L"{\"ids\":[\"a\",\"b\"]}"},
        {{Parameter(L"zero", 0, TextValue(L"z")), Parameter(L"seven", 7, TextValue(L"s"))},
         L"{\"zero\":\"z\",\"seven\":\"s\"}"},
        {{Parameter(L"line\nkey", 1, TextValue(L"say \"hi\"\n"))}, L"{\"line\\nkey\":\"say \\\"hi\\\"\\n\"}"},
        {{Parameter(std::wstring(1, static_cast<wchar_t>(0xD800)), 1, TextValue(L"v"))}, L"{\"\":\"v\"}"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TriggerParameterJson(c.parameters), c.json);
    }
}

// German number format uses a comma as the decimal sign, which inside JSON would split 1234.5 into
// two parts. The point must stay whatever the process locale is.
TEST(TriggerParameterJson, NumbersIgnoreTheProcessLocale)
{
    Orvex::Tests::InCAndGermanLocale(
        []
        { EXPECT_EQ(TriggerParameterJson({Parameter(L"x", 4, DoubleValue(1234.5))}), L"{\"x\":1234.5000000000000}"); });
}

TEST(CoreDomainTriggerViews, EveryTriggerPointsAtItsOwnActionsAndEveryActionAtItsParameters)
{
    Core::DomainSnapshot domain;
    // A trigger without actions stands first, so the action lists of the later ones must not
    // depend on a trigger's index.
    Core::TriggerRecord empty;
    empty.id = L"trg_empty";
    Core::TriggerRecord first;
    first.id = L"trg_first";
    first.event_kind = 111;
    first.event_time_ms = 2500;
    first.display_order = 4;
    Core::TriggerActionRecord run;
    run.id = L"act_run";
    run.action_kind = 900;
    run.command_id = L"scene.switch";
    run.command_parameters = {Parameter(L"sceneId", 1, TextValue(L"Main"))};
    Core::TriggerActionRecord plain;
    plain.id = L"act_plain";
    plain.action_kind = 101;
    first.actions = {run, plain};
    // A full copy in which only the trigger's id and its first action's id change. If both
    // triggers were given one action list, the ids read at the end would agree.
    Core::TriggerRecord second = first;
    second.id = L"trg_second";
    second.actions[0].id = L"act_second_run";
    domain.triggers = {empty, first, second};
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = std::make_shared<const Core::DomainSnapshot>(std::move(domain));
    {
        // The block ends the text scope before the checks begin, so they read texts that have to
        // outlive it.
        RuntimeAbiTextScope scope(owner->texts);
        BuildCoreDomainTriggerViews(*owner);
    }

    ASSERT_EQ(owner->triggers.size(), 3u);
    EXPECT_EQ(owner->triggers[0].size, 216u);
    EXPECT_EQ(owner->triggers[0].actions, nullptr);
    EXPECT_EQ(owner->triggers[0].actionCount, 0u);
    const OrvexRuntimeCoreTriggerView& trigger = owner->triggers[1];
    EXPECT_EQ(trigger.eventKind, 111u);
    EXPECT_EQ(trigger.eventTimeMilliseconds, 2500u);
    EXPECT_EQ(trigger.order, 4);
    // Cooldown and the stop flag were not set, so 250 and 1 are the record's defaults.
    EXPECT_EQ(trigger.cooldownMilliseconds, 250u);
    EXPECT_EQ(trigger.stopWhenScopeInactive, 1u);
    ASSERT_EQ(trigger.actionCount, 2u);
    EXPECT_EQ(trigger.actions[0].size, 240u);
    EXPECT_EQ(trigger.actions[0].actionKind, 900u);
    // The same parameter appears twice in the view: in this JSON text and as a record in the
    // parameter list below.
    EXPECT_EQ(Read(trigger.actions[0].commandParametersJson), L"{\"sceneId\":\"Main\"}");
    ASSERT_EQ(trigger.actions[0].commandParameterCount, 1u);
    EXPECT_EQ(trigger.actions[0].commandParameters[0].size, 80u);
    EXPECT_EQ(trigger.actions[0].commandParameters[0].valueKind, 1u);
    EXPECT_EQ(Read(trigger.actions[0].commandParameters[0].textValue), L"Main");
    EXPECT_EQ(trigger.actions[1].commandParameters, nullptr);
    // Without parameters the list pointer is null, but the JSON is still an empty object, so it
    // can be parsed without a special case.
    EXPECT_EQ(Read(trigger.actions[1].commandParametersJson), L"{}");

    const OrvexRuntimeCoreTriggerView& other = owner->triggers[2];
    ASSERT_EQ(other.actionCount, 2u);
    EXPECT_NE(other.actions, trigger.actions);
    // The second trigger's actions must not start right behind the first one's two either, so a
    // single list shared by the triggers in sequence would fail here.
    EXPECT_NE(other.actions, trigger.actions + 2);
    EXPECT_EQ(Read(other.actions[0].id), L"act_second_run");
    EXPECT_EQ(Read(trigger.actions[0].id), L"act_run");
}

} // namespace
