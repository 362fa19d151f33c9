// The owned copies of core domain mutations, trigger scopes and output profiles:
// their limits and the storage their rebased pointers lead to.

#include "automation/src/OwnedCopies.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

// Writes a value at a byte offset of a raw record. The number of bytes written follows from the
// argument's type, so callers spell out std::uint32_t or cast to a pointer type where the field's
// width matters. The memcpy allows any alignment, but nothing checks that the offset lies inside
// the record.
template <typename Value> void Put(void* record, std::size_t offset, Value value)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, sizeof(Value));
}

// The counterpart of Put. The type can't be deduced here, so the caller names it, and it must
// match the width of the field being read.
template <typename Value> Value Get(const void* record, std::size_t offset)
{
    Value value{};
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, sizeof(Value));
    return value;
}

// Constructs a copy only to see whether the constructor accepts the source. An empty string means
// it was accepted; otherwise the result is the exception's message, so the tables can tell one
// refusal from another. An exception of a type other than std::invalid_argument passes through and
// fails the test.
template <typename Copy, typename Source> std::string Reason(const Source& source)
{
    try
    {
        Copy copy(source);
        return "";
    }
    catch (const std::invalid_argument& failure)
    {
        return failure.what();
    }
}

// A payload with its size set and all else zero: every pointer is null and every count is 0. A
// test can then fill one field and know that a refusal comes from that field.
OrvexAutomationCoreDomainMutationPayload CorePayload()
{
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    return payload;
}

// Makes a block of equal records, each starting with its own size as 32 bits and zero after that.
// A count of 0 still allocates one blank record, so data() is not null; an empty array is
// therefore marked by its count alone, and the copies have to go by that count.
std::vector<std::uint8_t> Records(std::size_t count, std::size_t bytes)
{
    std::vector<std::uint8_t> records(bytes * std::max<std::size_t>(count, 1));
    for (std::size_t index = 0; index < count; ++index)
    {
        Put(records.data() + index * bytes, 0, static_cast<std::uint32_t>(bytes));
    }
    return records;
}

// Finds each limit from both sides: the last count that is accepted and the first that is refused.
// For 4097 switcher items the array reason is expected although 4097 * 592 = 2,425,424 bytes also
// pass 2 MiB, so the count has to be checked before the bytes are added up.
TEST(OwnedCoreMutation, ArrayCountsStopAtTheirLimits)
{
    const std::u16string text = u"t";
    struct Case
    {
        const char* name;
        std::uint64_t texts;
        std::uint64_t settings;
        std::uint64_t items;
        const char* reason;
    };
    // The switcher numbers follow from the 1264-byte record: 1264 + 3540 * 592 = 2,096,944 stays
    // below 2,097,152, while one more item gives 2,097,536.
    const Case cases[] = {
        {"4096 texts", 4096, 0, 0, ""},
        {"4097 texts", 4097, 0, 0, "Invalid command array"},
        {"4105 settings", 0, 4105, 0, ""},
        {"4106 settings", 0, 4106, 0, "Invalid command array"},
        // 592 bytes each: 3540 fit in 2 MiB beside the record, 3541 do not, so the
        // byte cap stops a list before its count limit.
        {"3540 switcher items", 0, 0, 3540, ""},
        {"3541 switcher items", 0, 0, 3541, "Command too large"},
        {"4097 switcher items", 0, 0, 4097, "Invalid command array"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Every entry points to the same one-character string, which is enough because only the
        // number of entries matters here.
        std::vector<const char16_t*> texts(entry.texts, text.c_str());
        std::vector<std::uint8_t> settings = Records(entry.settings, OwnedCoreMutation::SettingBytes);
        std::vector<std::uint8_t> items = Records(entry.items, OwnedCoreMutation::SwitcherItemBytes);
        OrvexAutomationCoreDomainMutationPayload payload = CorePayload();
        payload.textList = texts.data();
        payload.textCount = entry.texts;
        payload.settings = settings.data();
        payload.settingCount = entry.settings;
        payload.switcherItems = items.data();
        payload.switcherItemCount = entry.items;
        EXPECT_EQ(Reason<OwnedCoreMutation>(payload), entry.reason);
    }
}

// The longest accepted text has 524,287 characters, which with its terminator fills exactly 1 MiB.
// The long texts are tried in the first text slot, in the last one at 1256 and inside a nested
// record, so a slot left out of the check would show.
TEST(OwnedCoreMutation, RefusesMissingArraysRecordsOfAnotherSizeAndLongTexts)
{
    const std::u16string longest(524'287, u'x');
    const std::u16string tooLong(524'288, u'x');
    std::vector<std::uint8_t> badSetting = Records(1, 56);
    // Only the size field is changed; the storage behind it keeps its full 56 bytes. The same goes
    // for the item below, whose size is one byte short, so the size has to match exactly.
    Put(badSetting.data(), 0, std::uint32_t{48});
    std::vector<std::uint8_t> badItem = Records(1, 592);
    Put(badItem.data(), 0, std::uint32_t{591});

    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas can't capture anything. The text or record they
        // need travels in data, which must stay alive until the copy has been tried.
        void (*shape)(OrvexAutomationCoreDomainMutationPayload&, const void*);
        const void* data;
        const char* reason;
    };
    const Case cases[] = {
        {"text of 524287 characters at 8", [](auto& p, const void* d) { p.text1 = static_cast<const char16_t*>(d); },
         longest.c_str(), ""},
        {"text of 524288 characters at 1256",
         [](auto& p, const void* d) { p.text14 = static_cast<const char16_t*>(d); }, tooLong.c_str(),
         "Command text too large"},
        {"text of 524288 characters in the transition override",
         [](auto& p, const void* d) { Put(p.transitionOverride, 304, static_cast<const char16_t*>(d)); },
         tooLong.c_str(), "Command text too large"},
        {"a count without its array", [](auto& p, const void*) { p.settingCount = 1; }, nullptr,
         "Invalid command array"},
        {"a setting of 48 bytes",
         [](auto& p, const void* d)
         {
             p.settings = d;
             p.settingCount = 1;
         },
         badSetting.data(), "Invalid setting"},
        {"a switcher item of 591 bytes",
         [](auto& p, const void* d)
         {
             p.switcherItems = d;
             p.switcherItemCount = 1;
         },
         badItem.data(), "Invalid switcher item"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OrvexAutomationCoreDomainMutationPayload payload = CorePayload();
        entry.shape(payload, entry.data);
        EXPECT_EQ(Reason<OwnedCoreMutation>(payload), entry.reason);
    }

    // Four texts of 300,000 characters pass 2 MiB together; the fourth is refused.
    const std::u16string large(300'000, u'y');
    OrvexAutomationCoreDomainMutationPayload four = CorePayload();
    // Fills the four slots at 8, 16, 24 and 32. Each text is within the limit for one text and
    // takes 300,001 * 2 = 600,002 bytes with its terminator. Three of them with the record make
    // 1,801,270 bytes; the fourth brings the total to 2,401,272, above 2,097,152.
    for (int index = 0; index < 4; ++index)
    {
        Put(&four, 8 + 8 * index, large.c_str());
    }
    EXPECT_EQ(Reason<OwnedCoreMutation>(four), "Command too large");
    four.text4 = nullptr;
    EXPECT_EQ(OwnedCoreMutation(four).ByteCount(), 1264u + 3 * 600'002u);
}

// Fills text slots at each level, makes the copy, then overwrites all the sources. Whatever still
// reads correctly afterwards must live in the copy's own storage.
TEST(OwnedCoreMutation, EveryTextAndNestedRecordIsOwnedByTheCopy)
{
    std::u16string scene = u"scene";
    std::u16string overrideText = u"fade";
    std::u16string element = u"element";
    std::u16string settingKey = u"key";
    std::u16string settingValue = u"value";
    std::u16string itemText = u"item";
    std::u16string itemOverride = u"stinger";
    std::vector<const char16_t*> texts{element.c_str(), nullptr};
    std::vector<std::uint8_t> settings = Records(1, 56);
    Put(settings.data(), 8, settingKey.c_str());
    Put(settings.data(), 40, settingValue.c_str());
    std::vector<std::uint8_t> items = Records(1, 592);
    Put(items.data(), 16, itemText.c_str());
    Put(items.data(), 56 + 224, itemOverride.c_str());

    OrvexAutomationCoreDomainMutationPayload payload = CorePayload();
    payload.operation = 85;
    payload.text5 = scene.c_str();
    // The same text as in text5, on purpose in a second slot. It is charged once for each slot,
    // which gives the two terms of 12 bytes in the sum at the end.
    Put(payload.savedTransition, 120, scene.c_str());
    Put(payload.transitionOverride, 8, overrideText.c_str());
    payload.textList = texts.data();
    payload.textCount = texts.size();
    payload.settings = settings.data();
    payload.settingCount = 1;
    payload.switcherItems = items.data();
    payload.switcherItemCount = 1;
    payload.value2 = 7;

    const auto copy = std::make_unique<OwnedCoreMutation>(payload);
    for (std::u16string* text : {&scene, &overrideText, &element, &settingKey, &settingValue, &itemText, &itemOverride})
    {
        // Keeps the length, so the characters are overwritten in the buffer the payload points to.
        // A copy that had kept the source pointer would now read only # signs.
        text->assign(text->size(), u'#');
    }
    // Clears the source array's own slot as well, so the copy must own the list of pointers and
    // not just the texts behind them.
    texts[0] = nullptr;
    std::fill(settings.begin(), settings.end(), 0xEE);
    std::fill(items.begin(), items.end(), 0xEE);

    const OrvexAutomationCoreDomainMutationPayload& owned = copy->Payload();
    EXPECT_EQ(owned.operation, 85u);
    EXPECT_EQ(owned.value2, 7u);
    EXPECT_EQ(std::u16string(owned.text5), u"scene");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(owned.savedTransition, 120)), u"scene");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(owned.transitionOverride, 8)), u"fade");
    ASSERT_EQ(owned.textCount, 2u);
    EXPECT_EQ(std::u16string(owned.textList[0]), u"element");
    // A null entry inside the list is kept as null and still counts. It costs its 8-byte slot but
    // no text, so the two entries add 16 bytes for slots.
    EXPECT_EQ(owned.textList[1], nullptr);
    EXPECT_EQ(Get<std::uint32_t>(owned.settings, 0), 56u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(owned.settings, 8)), u"key");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(owned.settings, 40)), u"value");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(owned.switcherItems, 16)), u"item");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(owned.switcherItems, 56 + 224)), u"stinger");
    // The record, five texts with their terminators, two array slots and the two records.
    EXPECT_EQ(copy->ByteCount(), 1264u + 12 + 12 + 10 + 16 + 8 + 12 + 10 + 16 + 56 + 592 + 16);

    // Arrays with a count of 0 come out as null pointers.
    OrvexAutomationCoreDomainMutationPayload empty = CorePayload();
    const OwnedCoreMutation emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Payload().textList, nullptr);
    EXPECT_EQ(emptyCopy.Payload().settings, nullptr);
    EXPECT_EQ(emptyCopy.Payload().switcherItems, nullptr);
}

// A trigger scope of the given action counts per trigger, in storage the test keeps.
struct TriggerScopeFixture
{
    // Offsets used in the 56-byte scope: size at 0, trigger array at 32 and trigger count at 40.
    // Each 88-byte trigger has its action array at 48 and the count at 56. The records point into
    // the two vectors below, so a copied fixture would still lead to the original's storage.
    std::array<std::uint8_t, 56> scope{};
    std::vector<std::uint8_t> triggers;
    std::vector<std::vector<std::uint8_t>> actions;

    explicit TriggerScopeFixture(const std::vector<std::uint64_t>& actionCounts)
    {
        Put(scope.data(), 0, std::uint32_t{56});
        triggers = Records(actionCounts.size(), 88);
        for (std::size_t index = 0; index < actionCounts.size(); ++index)
        {
            // Growing the outer vector moves the inner ones but leaves their buffers where they
            // are, so the action pointers stored for earlier triggers stay valid.
            actions.push_back(Records(actionCounts[index], 96));
            std::uint8_t* trigger = triggers.data() + 88 * index;
            Put(trigger, 48, static_cast<const void*>(actions.back().data()));
            Put(trigger, 56, actionCounts[index]);
        }
        Put(scope.data(), 32, static_cast<const void*>(triggers.data()));
        Put(scope.data(), 40, static_cast<std::uint64_t>(actionCounts.size()));
    }
};

// Two limits meet here: 4096 actions for one trigger and 8192 for the whole scope. In the case of
// 4096, 4096 and 1, each trigger is within its own limit and only the sum of 8193 is refused, so
// it has its own reason.
TEST(OwnedTriggerScope, ActionsStopAtEightThousandOneHundredNinetyTwo)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint64_t> actions;
        const char* reason;
    };
    const Case cases[] = {
        {"two triggers of 4096", {4096, 4096}, ""},
        {"one more action on a third trigger", {4096, 4096, 1}, "Too many trigger actions"},
        {"4097 actions on one trigger", {4097}, "Invalid trigger actions"},
        {"no triggers", {}, ""},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TriggerScopeFixture fixture(entry.actions);
        EXPECT_EQ(Reason<OwnedTriggerScope>(static_cast<const void*>(fixture.scope.data())), entry.reason);
    }
    TriggerScopeFixture full({4096, 4096});
    EXPECT_EQ(OwnedTriggerScope(full.scope.data()).ByteCount(), 56u + 2 * 88 + 8192 * 96);
}

// Starts each case from a valid scope with one trigger and two actions and spoils a single field.
// Texts may have 65,536 characters, not counting the terminator, whether they hang on the scope or
// on an action.
TEST(OwnedTriggerScope, RefusesBadRecordsAndLongTexts)
{
    const std::u16string longest(65'536, u'a');
    const std::u16string tooLong(65'537, u'a');
    struct Case
    {
        const char* name;
        void (*shape)(TriggerScopeFixture&, const char16_t*, const char16_t*);
        const char* reason;
    };
    // The case of 4097 triggers raises only the count; the storage still holds one trigger. The
    // count therefore has to be refused before the triggers are walked, or the copy would read
    // past the array.
    const Case cases[] = {
        {"scope of 48 bytes", [](auto& f, auto, auto) { Put(f.scope.data(), 0, std::uint32_t{48}); },
         "Invalid trigger scope"},
        {"4097 triggers", [](auto& f, auto, auto) { Put(f.scope.data(), 40, std::uint64_t{4097}); },
         "Invalid trigger scope"},
        {"triggers without their array",
         [](auto& f, auto, auto) { Put(f.scope.data(), 32, static_cast<const void*>(nullptr)); },
         "Invalid trigger scope"},
        {"trigger of 80 bytes", [](auto& f, auto, auto) { Put(f.triggers.data(), 0, std::uint32_t{80}); },
         "Invalid trigger actions"},
        {"actions without their array",
         [](auto& f, auto, auto) { Put(f.triggers.data(), 48, static_cast<const void*>(nullptr)); },
         "Invalid trigger actions"},
        {"action of 88 bytes", [](auto& f, auto, auto) { Put(f.actions[0].data(), 0, std::uint32_t{88}); },
         "Invalid trigger action"},
        {"action text of 65536 characters",
         [](auto& f, const char16_t* fits, auto) { Put(f.actions[0].data(), 80, fits); }, ""},
        {"action text of 65537 characters",
         [](auto& f, auto, const char16_t* over) { Put(f.actions[0].data(), 80, over); }, "Trigger text too large"},
        {"scope text of 65537 characters", [](auto& f, auto, const char16_t* over) { Put(f.scope.data(), 24, over); },
         "Trigger text too large"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TriggerScopeFixture fixture({2});
        entry.shape(fixture, longest.c_str(), tooLong.c_str());
        EXPECT_EQ(Reason<OwnedTriggerScope>(static_cast<const void*>(fixture.scope.data())), entry.reason);
    }

    // 33 action texts of 65,536 characters pass 4 MiB on top of the records.
    TriggerScopeFixture crowded({5});
    int placed = 0;
    // Five actions with seven text slots each give 35 slots, of which the first 33 are filled.
    // With terminators the texts take 33 * 131,074 = 4,325,442 bytes, above the 4,194,304 of 4
    // MiB. They all share one source string, so the total has to count every slot and not every
    // distinct text.
    for (std::size_t action = 0; action < 5; ++action)
    {
        for (const std::size_t offset : {8, 40, 48, 56, 64, 72, 80})
        {
            if (placed++ < 33)
            {
                Put(crowded.actions[0].data() + 96 * action, offset, longest.c_str());
            }
        }
    }
    EXPECT_EQ(Reason<OwnedTriggerScope>(static_cast<const void*>(crowded.scope.data())), "Trigger payload too large");
}

TEST(OwnedTriggerScope, TriggersAndActionsAreOwnedByTheCopy)
{
    std::u16string scopeText = u"collection";
    std::u16string triggerText = u"on-start";
    std::u16string actionText = u"scene.activate";
    // The second trigger has no actions, yet its source pointer is not null, because Records
    // allocates a blank record for it. The null expected at the end must therefore come from the
    // copy.
    TriggerScopeFixture fixture({1, 0});
    Put(fixture.scope.data(), 8, scopeText.c_str());
    Put(fixture.triggers.data(), 16, triggerText.c_str());
    Put(fixture.actions[0].data(), 40, actionText.c_str());

    const auto copy = std::make_unique<OwnedTriggerScope>(fixture.scope.data());
    for (std::u16string* text : {&scopeText, &triggerText, &actionText})
    {
        text->assign(text->size(), u'#');
    }
    // Overwrites sizes, counts and pointers alike, so a copy that still led to these records would
    // read 0xEEEEEEEE where the action size of 96 is expected.
    std::fill(fixture.triggers.begin(), fixture.triggers.end(), 0xEE);
    std::fill(fixture.actions[0].begin(), fixture.actions[0].end(), 0xEE);

    const std::uint8_t* scope = copy->Args();
    EXPECT_EQ(std::u16string(Get<const char16_t*>(scope, 8)), u"collection");
    // Asserted rather than expected, because the checks below step 88 bytes on to the second
    // trigger and need both records to be there.
    ASSERT_EQ(Get<std::uint64_t>(scope, 40), 2u);
    const auto* triggers = Get<const std::uint8_t*>(scope, 32);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(triggers, 16)), u"on-start");
    const auto* actions = Get<const std::uint8_t*>(triggers, 48);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(Get<std::uint32_t>(actions, 0), 96u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(actions, 40)), u"scene.activate");
    // The second trigger had no actions: its array is null.
    EXPECT_EQ(Get<const void*>(triggers + 88, 48), nullptr);
}

// An output profile with the given tracks, each with its three texts.
struct OutputProfileFixture
{
    // The 808-byte arguments hold the track array at 400 and its count at 408; each 48-byte track
    // has texts at 8, 24 and 32. The pointers lead into this object's own tracks and trackText, so
    // the fixture must stay where it was built while it is in use.
    std::array<std::uint8_t, 808> args{};
    std::vector<std::uint8_t> tracks;
    std::u16string trackText = u"track";

    explicit OutputProfileFixture(std::uint64_t trackCount)
    {
        Put(args.data(), 0, std::uint32_t{808});
        tracks = Records(trackCount, 48);
        for (std::uint64_t index = 0; index < trackCount; ++index)
        {
            for (const std::size_t offset : {8, 24, 32})
            {
                Put(tracks.data() + 48 * index, offset, trackText.c_str());
            }
        }
        Put(args.data(), 400, static_cast<const void*>(tracks.data()));
        Put(args.data(), 408, trackCount);
    }
};

// Covers the limits of 64 tracks and 65,536 characters, plus records with a wrong size or a
// missing pointer. The text slot at 800 is the last in the arguments, since 800 + 8 = 808.
TEST(OwnedOutputProfile, TracksAndTextsStopAtTheirLimits)
{
    const std::u16string longest(65'536, u'p');
    const std::u16string tooLong(65'537, u'p');
    struct Case
    {
        const char* name;
        std::uint64_t tracks;
        void (*shape)(OutputProfileFixture&, const char16_t*, const char16_t*);
        const char* reason;
    };
    // The missing track text is set on the second of two tracks, at 48 + 32, so checking only the
    // first track would not catch it. Unlike the optional texts in the arguments, this one may not
    // be null.
    const Case cases[] = {
        {"64 tracks", 64, [](auto&, auto, auto) {}, ""},
        {"65 tracks", 65, [](auto&, auto, auto) {}, "Invalid output profile payload"},
        {"a track count without its array", 1,
         [](auto& f, auto, auto) { Put(f.args.data(), 400, static_cast<const void*>(nullptr)); },
         "Invalid output profile payload"},
        {"arguments of 800 bytes", 0, [](auto& f, auto, auto) { Put(f.args.data(), 0, std::uint32_t{800}); },
         "Invalid output profile payload"},
        {"a track without its text at 32", 2,
         [](auto& f, auto, auto) { Put(f.tracks.data() + 48, 32, static_cast<const char16_t*>(nullptr)); },
         "Invalid output profile audio track"},
        {"a track of 40 bytes", 1, [](auto& f, auto, auto) { Put(f.tracks.data(), 0, std::uint32_t{40}); },
         "Invalid output profile audio track"},
        {"text of 65536 characters at 800", 0,
         [](auto& f, const char16_t* fits, auto) { Put(f.args.data(), 800, fits); }, ""},
        {"text of 65537 characters at 680", 0,
         [](auto& f, auto, const char16_t* over) { Put(f.args.data(), 680, over); },
         "Output profile text is too large"},
        {"track text of 65537 characters", 1,
         [](auto& f, auto, const char16_t* over) { Put(f.tracks.data(), 24, over); },
         "Output profile text is too large"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        OutputProfileFixture fixture(entry.tracks);
        entry.shape(fixture, longest.c_str(), tooLong.c_str());
        EXPECT_EQ(Reason<OwnedOutputProfile>(static_cast<const void*>(fixture.args.data())), entry.reason);
    }

    // Each text of 65,536 characters costs 262,148 bytes: from 1648, 15 fit in 4 MiB
    // and the sixteenth does not.
    OutputProfileFixture crowded(0);
    // Sixteen text slots, each given the longest text. A text is charged twice its stored size:
    // 65,537 * 2 = 131,074 bytes, doubled to 262,148. Fifteen make 3,933,868 bytes with the base
    // of 1648; sixteen make 4,196,016, which is over 4,194,304.
    const std::size_t offsets[] = {8, 16, 24, 40, 56, 64, 72, 80, 88, 96, 104, 112, 128, 136, 144, 152};
    for (const std::size_t offset : offsets)
    {
        Put(crowded.args.data(), offset, longest.c_str());
    }
    EXPECT_EQ(Reason<OwnedOutputProfile>(static_cast<const void*>(crowded.args.data())),
              "Output profile payload is too large");
    // Clearing the last slot brings the same arguments back under the cap, so it was the total
    // that refused them and not one of the texts.
    Put(crowded.args.data(), 152, static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(OwnedOutputProfile(crowded.args.data()).ByteCount(), 1648u + 15 * 262'148u);
}

TEST(OwnedOutputProfile, TextsAndTracksAreOwnedByTheCopy)
{
    std::u16string name = u"Main";
    OutputProfileFixture fixture(2);
    Put(fixture.args.data(), 8, name.c_str());
    // The same name in a second slot, far behind the first, is charged again. This gives the 2 *
    // 20 in the sum below: five characters with the terminator are 10 bytes, doubled.
    Put(fixture.args.data(), 792, name.c_str());

    const auto copy = std::make_unique<OwnedOutputProfile>(fixture.args.data());
    name.assign(name.size(), u'#');
    // All six track text slots point to this one string, so a single overwrite reaches every
    // source text of both tracks.
    fixture.trackText.assign(fixture.trackText.size(), u'#');
    std::fill(fixture.tracks.begin(), fixture.tracks.end(), 0xEE);

    const std::uint8_t* args = copy->Args();
    EXPECT_EQ(std::u16string(Get<const char16_t*>(args, 8)), u"Main");
    EXPECT_EQ(std::u16string(Get<const char16_t*>(args, 792)), u"Main");
    const auto* tracks = Get<const std::uint8_t*>(args, 400);
    ASSERT_EQ(Get<std::uint64_t>(args, 408), 2u);
    EXPECT_EQ(Get<std::uint32_t>(tracks + 48, 0), 48u);
    EXPECT_EQ(std::u16string(Get<const char16_t*>(tracks + 48, 32)), u"track");
    // Two texts of 4 and six track texts of 5 characters, 96 bytes per track.
    EXPECT_EQ(copy->ByteCount(), 1648u + 2 * 20 + 6 * 24 + 2 * 96);

    OutputProfileFixture none(0);
    // The temporary copy lives until the end of the full expression, long enough for Get to read
    // the pointer out of it. The source array is not null here, so the null again comes from the
    // count of 0.
    EXPECT_EQ(Get<const void*>(OwnedOutputProfile(none.args.data()).Args(), 400), nullptr);
}

} // namespace
