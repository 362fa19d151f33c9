// The output marking commands: their fields over the fixture's outputs, the payloads
// they build and the payloads the validator lets through.

#include "tests/automation/output_profile_fixture.h"

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;

// Makes the ids range-0 up to range-(count - 1), which are distinct. A count of 0 gives an empty
// list, which the builder must refuse.
JsonValue RangeIds(std::size_t count)
{
    return TextArray(count, "range-");
}

using OrvexOutputProfileTest::OutputProfileCommands;

// Checks which fields a command offers, and that their options and limits fit the chosen
// collection. The key lists are compared in order, so moving a field is a failure too.
TEST_F(OutputProfileCommands, MarkingFieldsFollowTheCommandAndTheCollection)
{
    const struct
    {
        const wchar_t* command;
        std::vector<std::string> keys;
    } cases[] = {
        {L"output.marking.status.get", {"layoutId"}},
        {L"output.marking.manual.toggle", {"layoutId"}},
        {L"output.marking.history.get", {"layoutId", "outputProfileId", "artifactId", "includeActive", "offset"}},
        {L"output.marking.range.update",
         {"layoutId", "outputProfileId", "artifactId", "rangeId", "inMilliseconds", "outMilliseconds"}},
        {L"output.marking.ranges.delete", {"layoutId", "outputProfileId", "artifactId", "rangeIds"}},
        {L"output.marking.ranges.export", {"layoutId", "outputProfileId", "artifactId", "rangeIds"}},
        {L"output.marking.session.delete", {"layoutId", "outputProfileId", "artifactId"}},
        {L"output.marking.session.export", {"layoutId", "outputProfileId", "artifactId"}},
    };
    for (const auto& c : cases)
    {
        const CommandFieldList fields = WorkspaceControlFields(*registry, CommandIdOf(c.command), pro);
        EXPECT_EQ(Keys(fields), c.keys) << Narrow(c.command);
        // Stops the test here if there are no fields, since fields[0] is read next.
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(Values(fields[0]), (std::vector<std::wstring>{proLayout, secondLayout})) << Narrow(c.command);
        EXPECT_EQ(fields[0].label, L"Layout");
        EXPECT_TRUE(fields[0].required);
        // The status and toggle commands offer just the layout. The other commands have at least
        // three fields, with the profile second and the artifact third.
        if (fields.size() > 2)
        {
            // Only live streams and recordings keep mark sessions; the artifact is
            // optional for the history page alone.
            EXPECT_EQ(Values(fields[1]), (std::vector<std::wstring>{streamProfile, recordingProfile}));
            EXPECT_EQ(fields[1].label, L"Recording or broadcast profile");
            EXPECT_EQ(fields[2].required, std::wstring(c.command) != L"output.marking.history.get");
            // The validator uses the same limit: it refuses a session id of 513 characters.
            EXPECT_EQ(fields[2].maxLength, 512u);
        }
    }
    const CommandFieldList normalFields =
        WorkspaceControlFields(*registry, CommandIdOf(L"output.marking.session.export"), normal);
    // The profile field stays in the list even though it has no options, so the count is still
    // three.
    ASSERT_EQ(normalFields.size(), 3u);
    // The active collection's profiles are not offered for another collection.
    EXPECT_TRUE(normalFields[1].options.empty());
    EXPECT_EQ(Values(normalFields[0]), std::vector<std::wstring>{normalLayout});

    const CommandFieldList update = WorkspaceControlFields(*registry, CommandIdOf(L"output.marking.range.update"), pro);
    ASSERT_EQ(update.size(), 6u);
    EXPECT_EQ(update[4].type, "integer");
    EXPECT_EQ(update[4].defaultValue, L"0");
    // The in time starts at 0 while the out time starts at 1, because out must be greater than in.
    EXPECT_EQ(update[5].minimum, 1);
    // The largest unsigned 32-bit value, 2^32 - 1, since the payload carries the times in 32 bits.
    EXPECT_EQ(update[5].maximum, 4294967295.0);
    EXPECT_EQ(update[5].label, L"Mark Out (ms)");
    const CommandFieldList history = WorkspaceControlFields(*registry, CommandIdOf(L"output.marking.history.get"), pro);
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history[3].type, "boolean");
    EXPECT_FALSE(history[3].required);
    EXPECT_EQ(history[3].defaultValue, L"false");
    // The same bound as in the validator, which accepts an offset of 1000000 and refuses 1000001.
    EXPECT_EQ(history[4].maximum, 1000000);
    const CommandFieldList ranges = WorkspaceControlFields(*registry, CommandIdOf(L"output.marking.ranges.delete"), pro);
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[3].type, "array");
    // The same bound as in the builder, which accepts 10000 ids and refuses 10001.
    EXPECT_EQ(ranges[3].maxItems, 10000u);
}

// Checks where each parameter lands in the built payload and which input the builder turns down,
// with the error text that goes with it.
TEST_F(OutputProfileCommands, MarkingPayloads)
{
    // The toggle offers no offset field, yet an offset given by the caller is still carried in the
    // payload.
    const auto toggle = Build(L"output.marking.manual.toggle", {{"layoutId", Str("l1")}, {"offset", Int(7)}});
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->texts[1], L"l1");
    // The collection id is not among the parameters; the build adds it.
    EXPECT_EQ(toggle->texts[2], pro);
    EXPECT_EQ(toggle->Integer(1), 7u);
    const auto status = Build(L"output.marking.status.get", {});
    ASSERT_TRUE(status);
    // A missing layout does not stop the build but becomes an empty text. The validator is what
    // refuses a status request without a layout.
    EXPECT_EQ(status->texts[1], L"");

    const auto history = Build(L"output.marking.history.get",
                               {{"layoutId", Str("l1")}, {"outputProfileId", Str("p1")}, {"offset", Int(40)},
                                {"includeActive", Bool(true)}});
    ASSERT_TRUE(history);
    EXPECT_EQ(history->texts[4], L"p1");
    // The artifact is optional here, so leaving it out gives an empty text and no refusal.
    EXPECT_EQ(history->texts[5], L"");
    EXPECT_EQ(history->Integer(1), 40u);
    EXPECT_EQ(history->Flag(), 1u);

    // The in and out times: out must come after in; they travel as 32-bit values.
    const struct
    {
        // An empty optional means that the parameter is not sent, which must be told apart from a
        // time of 0. The 64-bit type holds 4294967295, which a signed 32-bit integer cannot. The
        // rows 5000/5000 and 5000/5001 mark the edge: a range of one millisecond is the shortest
        // allowed.
        std::optional<std::int64_t> in, out;
        const char* range;
        bool built;
    } updates[] = {
        {5000, 5000, "r1", false}, {5000, 5001, "r1", true}, {5000, 4999, "r1", false},
        {0, 4294967295, "r1", true}, {5000, 5001, "", false}, {std::nullopt, 5001, "r1", false},
        {0, std::nullopt, "r1", false},
    };
    for (const auto& u : updates)
    {
        CommandParameters parameters = Saved({{"rangeId", Str(u.range)}});
        if (u.in)
        {
            parameters.emplace("inMilliseconds", Int(*u.in));
        }
        if (u.out)
        {
            parameters.emplace("outMilliseconds", Int(*u.out));
        }
        const auto update = Build(L"output.marking.range.update", parameters);
        // An ASSERT, so that update is not dereferenced below when the build unexpectedly fails.
        // The message shows -1 for a time that was not sent.
        ASSERT_EQ(update.has_value(), u.built) << u.in.value_or(-1) << " " << u.out.value_or(-1) << " " << u.range;
        if (!u.built)
        {
            // One error text covers equal or reversed times, a missing time and an empty range id.
            EXPECT_EQ(error, L"Choose a closed mark and provide Mark Out after Mark In.");
            continue;
        }
        // The cast loses nothing, because the accepted times lie between 0 and 4294967295.
        EXPECT_EQ(update->Integer(1), static_cast<std::uint32_t>(*u.in));
        EXPECT_EQ(update->Integer(2), static_cast<std::uint32_t>(*u.out));
        EXPECT_EQ(update->texts[5], L"session-1");
        EXPECT_EQ(update->texts[6], L"r1");
        EXPECT_EQ(update->texts[4], recordingProfile);
    }
    // A time given as text is refused rather than read as 0.
    EXPECT_FALSE(Build(L"output.marking.range.update",
                       Saved({{"rangeId", Str("r1")}, {"inMilliseconds", Str("0")}, {"outMilliseconds", Int(9)}})));

    // The largest list allowed. Checking the first and last id shows that the list is neither cut
    // short nor reordered at the ends.
    const auto most = Build(L"output.marking.ranges.export", Saved({{"rangeIds", RangeIds(10000)}}));
    ASSERT_TRUE(most);
    ASSERT_EQ(most->identifiers.size(), 10000u);
    EXPECT_EQ(most->identifiers.front(), L"range-0");
    EXPECT_EQ(most->identifiers.back(), L"range-9999");
    EXPECT_EQ(most->Flag(), 0u);
    // One id too many, an empty list, and a single text where a list is expected. The three give
    // the same error.
    for (const JsonValue& refused : {RangeIds(10001), RangeIds(0), Str("range-0")})
    {
        EXPECT_FALSE(Build(L"output.marking.ranges.delete", Saved({{"rangeIds", refused}})));
        EXPECT_EQ(error, L"Choose a list of unique, nonempty IDs for this command.");
    }
    // Leaving the list out is refused as well; it is not taken to mean all ranges.
    EXPECT_FALSE(Build(L"output.marking.ranges.delete", Saved()));
    JsonValue::Array mixed;
    mixed.push_back(Str("a"));
    // One entry that is not a text spoils the whole list. It is not skipped or converted.
    mixed.push_back(Int(3));
    EXPECT_FALSE(Build(L"output.marking.ranges.delete", Saved({{"rangeIds", JsonValue(std::move(mixed))}})));

    // A session id cut short by U+0000 is refused with the session text.
    CommandParameters nul = Saved();
    // The explicit length 3 keeps the zero character and the "b" after it. Without it the string
    // would end at the zero, and the test would send the ordinary id "a".
    nul["artifactId"] = JsonValue(std::string("a\0b", 3));
    EXPECT_FALSE(Build(L"output.marking.session.delete", nul));
    EXPECT_EQ(error, L"Choose a saved output profile and provide a valid mark session ID for session actions.");
    const auto session = Build(L"output.marking.session.export", Saved());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->texts[5], L"session-1");
    // A session command names no ranges, so its list stays empty.
    EXPECT_EQ(session->identifiers.size(), 0u);
}

// Alters payloads after they are built, which reaches shapes the builder itself refuses, such as a
// range whose start equals its end. This shows that the validator does not rely on the builder's
// checks.
TEST_F(OutputProfileCommands, MarkingValidation)
{
    using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;
    // Times one millisecond apart, so that copying the start over the end, or raising the start to
    // 6000, breaks the order with a single change.
    const CommandParameters range = Saved({{"rangeId", Str("r1")}, {"inMilliseconds", Int(5000)}, {"outMilliseconds", Int(5001)}});
    const CommandParameters ranges = Saved({{"rangeIds", RangeIds(2)}});
    // These two strings live here because the changes store bare pointers to them in the payload,
    // so they must outlast the loop below.
    const std::u16string other = u"other collection";
    // One character over the limit of 512.
    const std::u16string longText(513, u'a');
    // A field that a command does not use must stay zero. An offset of 1000000 is fine for the
    // history, but an offset of 3 on a session export or of 1 on a range delete is refused.
    // Likewise the history accepts the flag value 1 and refuses 2, while a range export refuses 1.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        // A std::function and not a plain function pointer, because some changes capture the
        // strings above. An empty one leaves the payload as built.
        Change change;
        bool valid;
    } cases[] = {
        {"range update", L"output.marking.range.update", range, {}, true},
        {"start equals end", L"output.marking.range.update", range, [](auto& p) { p.value3 = p.value2; }, false},
        {"start after end", L"output.marking.range.update", range, [](auto& p) { p.value2 = 6000; }, false},
        {"range update with a list", L"output.marking.range.update", range, [](auto& p) { p.textCount = 1; }, false},
        {"range update without a session", L"output.marking.range.update", range, [](auto& p) { p.text5 = nullptr; }, false},
        {"range update without a range", L"output.marking.range.update", range, [](auto& p) { p.text6 = nullptr; }, false},
        {"ranges", L"output.marking.ranges.delete", ranges, {}, true},
        {"ranges with an offset", L"output.marking.ranges.delete", ranges, [](auto& p) { p.value2 = 1; }, false},
        {"ranges including active", L"output.marking.ranges.export", ranges, [](auto& p) { p.value1 = 1; }, false},
        {"ranges without a list", L"output.marking.ranges.export", ranges, [](auto& p) { p.textList = nullptr; }, false},
        {"ranges over the count", L"output.marking.ranges.export", ranges, [](auto& p) { p.textCount = 10001; }, false},
        {"history", L"output.marking.history.get", Saved({{"offset", Int(1000000)}, {"includeActive", Bool(true)}}), {}, true},
        {"history past the last page", L"output.marking.history.get", Saved({{"offset", Int(1000001)}}), {}, false},
        {"history flag", L"output.marking.history.get", Saved(), [](auto& p) { p.value1 = 2; }, false},
        {"history with no session", L"output.marking.history.get",
         {{"layoutId", Str("l1")}, {"outputProfileId", Str("p1")}}, {}, true},
        {"session", L"output.marking.session.delete", Saved(), {}, true},
        {"session without its id", L"output.marking.session.delete", Saved(), [](auto& p) { p.text5 = u""; }, false},
        {"session with an offset", L"output.marking.session.export", Saved({{"offset", Int(3)}}), {}, false},
        {"no profile", L"output.marking.session.export", {{"layoutId", Str("l1")}, {"artifactId", Str("s")}}, {}, false},
        {"no layout", L"output.marking.session.export", {{"outputProfileId", Str("p")}, {"artifactId", Str("s")}}, {}, false},
        {"another collection", L"output.marking.session.export", Saved(), [&](auto& p) { p.text2 = other.c_str(); }, false},
        {"session id too long", L"output.marking.session.export", Saved(), [&](auto& p) { p.text5 = longText.c_str(); }, false},
        {"status", L"output.marking.status.get", {{"layoutId", Str("l1")}}, {}, true},
        {"status without a layout", L"output.marking.status.get", {}, {}, false},
        {"toggle page offset", L"output.marking.manual.toggle", {{"layoutId", Str("l1")}, {"offset", Int(1000001)}}, {}, false},
        {"toggle in another collection", L"output.marking.manual.toggle", {{"layoutId", Str("l1")}},
         [&](auto& p) { p.text2 = other.c_str(); }, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

TEST_F(OutputProfileCommands, MarkingTextsResolve)
{
    // Every label and refusal of the family comes from the catalog, not its key.
    for (const wchar_t* command : {L"output.marking.history.get", L"output.marking.range.update", L"output.marking.ranges.delete",
                                   L"output.marking.status.get"})
    {
        for (const LocalControlCommandField& field : WorkspaceControlFields(*registry, CommandIdOf(command), pro))
        {
            // A text that could not be looked up would show its key, and these prefixes give such
            // a key away. The check for an empty label below catches a lookup that yields nothing.
            EXPECT_EQ(field.label.find(L"automation."), std::wstring::npos) << field.key;
            EXPECT_EQ(field.label.find(L"assistant."), std::wstring::npos) << field.key;
            EXPECT_FALSE(field.label.empty()) << field.key;
        }
    }
}

} // namespace
