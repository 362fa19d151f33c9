/*
 * Checks the helpers that read typed values out of a trigger's parameter list, replace or remove
 * entries in it, and suggest the next numbered rule name. The small builders make records whose
 * kind and value field agree, and the tests pass lists of them to the helpers. The readers report
 * a wrong type through their result and hand the value back through an output argument, so the
 * tests fill that argument beforehand to see whether it was written. The name tests build a domain
 * snapshot in memory and need no session.
 */
#include "runtime/session/triggers/TriggerParameters.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Runtime::RuntimeCode;

// Sets the key and the kind and leaves the value fields at their defaults. The cast puts a trigger
// parameter kind number into the value's kind field, which is where the readers look for it.
Core::TriggerCommandParameterRecord Parameter(std::wstring key, std::uint32_t kind)
{
    Core::TriggerCommandParameterRecord parameter;
    parameter.parameter_key = std::move(key);
    parameter.value.kind = static_cast<Core::SettingValueKind>(kind);
    return parameter;
}

Core::TriggerCommandParameterRecord Integer(std::wstring key, std::int64_t value)
{
    Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), Runtime::kTriggerParameterIntegerKind);
    parameter.value.int64Value = value;
    return parameter;
}

Core::TriggerCommandParameterRecord Text(std::wstring key, std::wstring value)
{
    Core::TriggerCommandParameterRecord parameter = Parameter(std::move(key), Runtime::kTriggerParameterTextKind);
    parameter.value.textValue = std::move(value);
    return parameter;
}

TEST(ReadOptionalTriggerUInt32Parameter, OnlyAnIntegerInTheUnsignedRangeIsTaken)
{
    // Both number fields hold 2, so a reader that took int64Value without looking at the kind
    // would wrongly accept this record.
    Core::TriggerCommandParameterRecord twoPointZero = Parameter(L"kind", Runtime::kTriggerParameterDoubleKind);
    twoPointZero.value.doubleValue = 2.0;
    twoPointZero.value.int64Value = 2;
    struct Case
    {
        std::vector<Core::TriggerCommandParameterRecord> parameters;
        bool accepted;
        std::uint32_t value;
    };
    // The 77 is the value set before the call, so it marks an output left alone. That happens for
    // an absent key, for "Kind" with another case, and for each refusal. The range ends at
    // 4294967295; one more is refused rather than wrapped to 0.
    const Case cases[] = {
        {{}, true, 77},
        {{Integer(L"other", 5)}, true, 77},
        {{Integer(L"kind", 0)}, true, 0},
        {{Integer(L"kind", 4294967295LL)}, true, 4294967295u},
        // The first of two parameters with the key counts.
        {{Integer(L"kind", 3), Integer(L"kind", -1)}, true, 3},
        {{Integer(L"Kind", 3)}, true, 77},
        {{Integer(L"kind", -1)}, false, 77},
        {{Integer(L"kind", 4294967296LL)}, false, 77},
        {{twoPointZero}, false, 77},
        {{Text(L"kind", L"2")}, false, 77},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, because a missing parameter counts as success and leaves the
        // caller's default standing.
        std::uint32_t value = 77;
        const Runtime::RuntimeResult result = Runtime::ReadOptionalTriggerUInt32Parameter(c.parameters, L"kind", value);
        EXPECT_EQ(result.Succeeded(), c.accepted) << c.value;
        if (!c.accepted)
        {
            EXPECT_EQ(result.code, RuntimeCode::InvalidArgument);
            EXPECT_EQ(result.message, L"Trigger command parameter must be a whole number.");
        }
        EXPECT_EQ(value, c.value);
    }
}

TEST(ReadOptionalTriggerTextParameter, ATextStaysAliveInTheOwnedListAndAnEmptyOneIsNull)
{
    const std::vector<Core::TriggerCommandParameterRecord> parameters = {Text(L"transitionId", L"trn_\u00e9"),
                                                                         Text(L"empty", L""), Integer(L"number", 4),
                                                                         Text(L"transitionSoundId", L"snd")};
    // Adding at the end of a deque does not move its elements, so pointers into earlier strings
    // stay valid. In a vector, growth could move a short string together with the characters
    // stored inside it.
    std::deque<std::u16string> owned;
    // Starts non-null so that the pointer must really be replaced.
    const char16_t* id = u"stale";
    ASSERT_TRUE(Runtime::ReadOptionalTriggerTextParameter(parameters, L"transitionId", owned, id).Succeeded());
    const char16_t* sound = nullptr;
    ASSERT_TRUE(Runtime::ReadOptionalTriggerTextParameter(parameters, L"transitionSoundId", owned, sound).Succeeded());
    // The first pointer survives the second copy.
    EXPECT_EQ(std::u16string(id), u"trn_\u00e9");
    EXPECT_EQ(std::u16string(sound), u"snd");

    // An empty text and a missing key give the same answer: success and a null pointer, which
    // overwrites the earlier "stale".
    for (const wchar_t* key : {L"empty", L"absent"})
    {
        const char16_t* text = u"stale";
        EXPECT_TRUE(Runtime::ReadOptionalTriggerTextParameter(parameters, key, owned, text).Succeeded());
        EXPECT_EQ(text, nullptr) << key;
    }
    const char16_t* number = nullptr;
    const Runtime::RuntimeResult wrong =
        Runtime::ReadOptionalTriggerTextParameter(parameters, L"number", owned, number);
    EXPECT_EQ(wrong.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(wrong.message, L"Trigger command parameter has the wrong type.");
    // The two non-empty texts were copied; the empty, absent and wrongly typed ones added nothing
    // to the list.
    EXPECT_EQ(owned.size(), 2u);
}

TEST(UpdateTriggerActionParameter, AReplacedParameterKeepsItsPlaceAndANewOneGoesLast)
{
    std::vector<Core::TriggerCommandParameterRecord> parameters = {Text(L"a", L"1"), Text(L"b", L"2"),
                                                                   Text(L"c", L"3")};
    // The last argument asks for removal. The list goes from a, b, c to a, b=9, c, then gains d at
    // the end, then loses a. Removing "zz", which is not there, changes nothing, so three entries
    // remain.
    Runtime::UpdateTriggerActionParameter(parameters, Integer(L"b", 9), false);
    Runtime::UpdateTriggerActionParameter(parameters, Text(L"d", L"4"), false);
    Runtime::UpdateTriggerActionParameter(parameters, Text(L"a", L""), true);
    Runtime::UpdateTriggerActionParameter(parameters, Text(L"zz", L""), true);
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0], Integer(L"b", 9));
    EXPECT_EQ(parameters[1], Text(L"c", L"3"));
    EXPECT_EQ(parameters[2], Text(L"d", L"4"));
}

TEST(SuggestTriggerRuleName, CountsOnlyTriggerAndDigitsInTheSameScope)
{
    Core::DomainSnapshot domain;
    // Only the fields that the name search depends on are filled: the name, and the collection,
    // scope kind and scope id that decide whether a rule counts.
    const auto add = [&](std::wstring name, std::wstring collection, std::int32_t scopeKind, std::wstring scopeId)
    {
        Core::TriggerRecord trigger;
        trigger.name = std::move(name);
        trigger.collection_id = std::move(collection);
        trigger.scope_kind = scopeKind;
        trigger.scope_id = std::move(scopeId);
        domain.triggers.push_back(trigger);
    };
    // In the scope searched first, 3 and 12 count. "Trigger 4" has a space and "trigger" has no
    // digits, so neither does. The 99, 98 and 97 differ in scope id, scope kind and collection,
    // one field each.
    add(L"trigger3", L"col", 0, L"scene");
    add(L"Trigger 4", L"col", 0, L"scene");
    add(L"TRIGGER12", L"col", 0, L"scene");
    add(L"trigger", L"col", 0, L"scene");
    add(L"Trigger99", L"col", 0, L"elsewhere");
    add(L"Trigger98", L"col", 1, L"scene");
    add(L"Trigger97", L"other", 0, L"scene");
    // A non-ASCII capital does not fold to "trigger".
    add(L"TR\u0130GGER50", L"col", 0, L"scene");
    // The highest number that counts is 12, so 13 follows; the gaps below it are not filled.
    EXPECT_EQ(Runtime::SuggestTriggerRuleName(domain, L"col", 0, L"scene", {}), L"Trigger13");
    // The extra names are weighed together with the stored ones and also ignore case: 20 beats 12,
    // which gives 21.
    EXPECT_EQ(Runtime::SuggestTriggerRuleName(domain, L"col", 0, L"scene", {L"Intro", L"trigger7", L"tRiGgEr20"}),
              L"Trigger21");
    EXPECT_EQ(Runtime::SuggestTriggerRuleName(domain, L"none", 0, L"scene", {}), L"Trigger1");
    // A number beyond 64 bits is ignored; the largest one leaves nothing to offer.
    EXPECT_EQ(Runtime::SuggestTriggerRuleName(domain, L"none", 0, L"scene", {L"Trigger99999999999999999999"}),
              L"Trigger1");
    // One below the largest 64-bit number still has a successor. The next check starts at the
    // largest itself and gets an empty name instead of a wrap to 0.
    EXPECT_EQ(Runtime::SuggestTriggerRuleName(domain, L"none", 0, L"scene", {L"Trigger18446744073709551614"}),
              L"Trigger18446744073709551615");
    EXPECT_EQ(Runtime::SuggestTriggerRuleName(domain, L"none", 0, L"scene", {L"Trigger18446744073709551615"}), L"");
}

} // namespace
