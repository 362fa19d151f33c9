/*
 * Checks how the list of replay inputs is written as JSON, read back, validated and edited as a
 * draft. Decoding, validation and editing report bad input as an InvalidArgument result, while the
 * key builder and the encoder throw std::invalid_argument. A refused decode leaves the caller's
 * list as it was. The same limits come back in several tests: slot numbers start at 1, are unique
 * and stay below an exclusive bound, and a valid list holds 1 to 4096 inputs.
 */
#include "runtime/core/settings/ReplayInputSettings.h"

#include "tests/core/support/N_SessionAssertions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <stdexcept>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// The refused results in these tests are expected to carry this one text whichever rule was
// broken, so the larger tables add a case name to the trace.
constexpr wchar_t kInvalid[] = L"replay.inputs.invalid";

// Keeps the given order and checks nothing, so a test can also build lists that validation must
// refuse. The three texts stay empty.
std::vector<ReplayInputSetting> Slots(std::initializer_list<std::uint32_t> slots)
{
    std::vector<ReplayInputSetting> inputs;
    for (const std::uint32_t slot : slots)
    {
        inputs.push_back(ReplayInputSetting{slot, {}, {}, {}});
    }
    return inputs;
}

// Inputs 1 to `count`.
std::vector<ReplayInputSetting> Counted(std::uint32_t count)
{
    std::vector<ReplayInputSetting> inputs;
    for (std::uint32_t slot = 1; slot <= count; ++slot)
    {
        inputs.push_back(ReplayInputSetting{slot, {}, {}, {}});
    }
    return inputs;
}

// Drops the texts so that a test can assert which slots are present and in what order.
std::vector<std::uint32_t> Numbers(const std::vector<ReplayInputSetting>& inputs)
{
    std::vector<std::uint32_t> numbers;
    for (const ReplayInputSetting& input : inputs)
    {
        numbers.push_back(input.slot);
    }
    return numbers;
}

TEST(ReplayInputSettings, InputNumbersAreWrittenAsSpreadsheetColumnLetters)
{
    // The letters work as digits from 1 to 26 without a zero: 28 is 1 * 26 + 2, written ab, and
    // 703 is 1 * 676 + 1 * 26 + 1, written aaa. The cases sit on both sides of each change in
    // length, and the last is the largest 32-bit number.
    const struct
    {
        std::uint32_t slot;
        const wchar_t* letters;
    } cases[] = {{1, L"a"},     {2, L"b"},       {26, L"z"},       {27, L"aa"},
                 {28, L"ab"},   {52, L"az"},     {53, L"ba"},      {702, L"zz"},
                 {703, L"aaa"}, {18278, L"zzz"}, {18279, L"aaaa"}, {4294967295u, L"mwlqkwu"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReplayInputSettingKey(c.slot, L"sceneId"), std::wstring(L"replay.input.") + c.letters + L".sceneId")
            << c.slot;
    }
    EXPECT_EQ(ReplayInputSettingKey(3, L"storageFolder"), L"replay.input.c.storageFolder");
    // Zero has no letter in this numbering.
    EXPECT_THROW(ReplayInputSettingKey(0, L"sceneId"), std::invalid_argument);
}

TEST(ReplayInputSettings, TheDefaultListEncodesAsEightCompactObjectsAndDecodesBackEqual)
{
    const std::vector<ReplayInputSetting> defaults = DefaultReplayInputs();
    EXPECT_THAT(Numbers(defaults), testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    std::wstring expected = L"[";
    for (int slot = 1; slot <= 8; ++slot)
    {
        // Putting a std::wstring in the second place makes the plus signs join text; two bare
        // literals cannot be added. The comma comes before each object except the first.
        expected += (slot > 1 ? L"," : L"") + std::wstring(L"{\"Slot\":") + std::to_wstring(slot) +
                    L",\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}";
    }
    expected += L"]";
    const std::wstring json = EncodeReplayInputs(defaults);
    EXPECT_EQ(json, expected);

    std::vector<ReplayInputSetting> decoded;
    ASSERT_TRUE(Succeeds(DecodeReplayInputs(json, decoded)));
    EXPECT_EQ(decoded, defaults);
    // The encoders accept an empty list, but the decoders refuse the resulting text, so an empty
    // list does not survive a round trip.
    EXPECT_EQ(EncodeReplayInputs({}), L"[]");
    EXPECT_EQ(EncodeReplayInputSlots(Slots({1, 2, 5})), L"[1,2,5]");
    EXPECT_EQ(EncodeReplayInputSlots({}), L"[]");
}

TEST(ReplayInputSettings, TextsAreEscapedAndKeptThroughARoundTrip)
{
    // Covers a quote, a tab, a control character and a backslash, which JSON must escape, next to
    // letters beyond ASCII, which are written as they are.
    const std::vector<ReplayInputSetting> inputs = {
        {4, L"scn_\"quoted\"\tname", L"src_\x01", L"/Volumes/Repl\u00e4y \U0001F3AC\\clips"}};
    const std::wstring json = EncodeReplayInputs(inputs);
    EXPECT_EQ(json, L"[{\"Slot\":4,\"SceneId\":\"scn_\\\"quoted\\\"\\tname\",\"AudioSourceId\":\"src_\\u0001\","
                    L"\"StorageFolder\":\"/Volumes/Repl\u00e4y \U0001F3AC\\\\clips\"}]");
    std::vector<ReplayInputSetting> decoded;
    ASSERT_TRUE(Succeeds(DecodeReplayInputs(json, decoded)));
    EXPECT_EQ(decoded, inputs);

    // 0xD800 is half of a surrogate pair and stands for no character alone, so the encoder throws
    // instead of writing broken text.
    const std::vector<ReplayInputSetting> surrogate = {{1, std::wstring(1, 0xD800), L"", L""}};
    EXPECT_THROW(EncodeReplayInputs(surrogate), std::invalid_argument);
}

TEST(ReplayInputSettings, FaultyListTextsAreRefusedAndLeaveTheOutputAlone)
{
    // Completes an object after its Slot member with valid texts, so the number cases differ only
    // in the number.
    const std::wstring tail = L",\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}";
    const struct
    {
        const char* name;
        // The limits are hit by the smallest excess: 4294967296 is one above the largest 32-bit
        // value, 161 is one above the longest id, and 2097153 is 2 * 1024 * 1024 + 1.
        std::wstring json;
    } cases[] = {
        {"empty array", L"[]"},
        {"not an array", L"{\"Slot\":1}"},
        {"not JSON", L"[{"},
        {"two inputs numbered 4", L"[{\"Slot\":4" + tail + L",{\"Slot\":4" + tail + L"]"},
        {"number 0", L"[{\"Slot\":0" + tail + L"]"},
        {"number above 32 bits", L"[{\"Slot\":4294967296" + tail + L"]"},
        {"fractional number", L"[{\"Slot\":1.5" + tail + L"]"},
        {"number as text", L"[{\"Slot\":\"1\"" + tail + L"]"},
        {"no number", L"[{\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]"},
        {"missing folder", L"[{\"Slot\":1,\"SceneId\":\"\",\"AudioSourceId\":\"\"}]"},
        {"folder not a string", L"[{\"Slot\":1,\"SceneId\":\"\",\"AudioSourceId\":\"\",\"StorageFolder\":7}]"},
        {"element not an object", L"[1]"},
        {"NUL in a scene id",
         L"[{\"Slot\":1,\"SceneId\":\"a\\u0000b\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]"},
        {"scene id of 161 characters", L"[{\"Slot\":1,\"SceneId\":\"" + std::wstring(161, L's') +
                                           L"\",\"AudioSourceId\":\"\",\"StorageFolder\":\"\"}]"},
        {"surrogate in the text", L"[{\"Slot\":1,\"SceneId\":\"" + std::wstring(1, 0xDC00) + L"\"}]"},
        {"over 2 MiB", std::wstring(2097153, L' ')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Slot 9 appears in none of the texts, so finding it afterwards shows that the failed
        // decode wrote nothing.
        std::vector<ReplayInputSetting> inputs = Slots({9});
        EXPECT_TRUE(FailsWith(DecodeReplayInputs(c.json, inputs), CoreErrorCode::InvalidArgument, kInvalid));
        EXPECT_THAT(Numbers(inputs), testing::ElementsAre(9));
    }
    // Members beyond the four are ignored.
    std::vector<ReplayInputSetting> inputs;
    ASSERT_TRUE(Succeeds(DecodeReplayInputs(L"[{\"Slot\":2,\"Extra\":true" + tail + L"]", inputs)));
    EXPECT_THAT(Numbers(inputs), testing::ElementsAre(2));
}

TEST(ReplayInputSettings, SlotListsDecodeInTheirOrderWithEmptyTexts)
{
    std::vector<ReplayInputSetting> inputs;
    ASSERT_TRUE(Succeeds(DecodeReplayInputSlots(L"[3,1]", inputs)));
    EXPECT_EQ(inputs, Slots({3, 1}));

    // The number must be written as a whole number: 1.0 is refused although its value is 1.
    for (const wchar_t* json : {L"[]", L"[0]", L"[1,1]", L"[4294967296]", L"[\"1\"]", L"[1.0]", L"{}", L"[-1]"})
    {
        std::vector<ReplayInputSetting> kept = Slots({5});
        EXPECT_TRUE(FailsWith(DecodeReplayInputSlots(json, kept), CoreErrorCode::InvalidArgument, kInvalid))
            << std::string(json, json + std::wcslen(json));
        EXPECT_EQ(kept, Slots({5}));
    }
    // The list still holds slots 3 and 1 here, so this also shows that a successful decode
    // replaces the old content.
    ASSERT_TRUE(Succeeds(DecodeReplayInputSlots(L"[4294967295]", inputs)));
    EXPECT_THAT(Numbers(inputs), testing::ElementsAre(4294967295u));
}

TEST(ReplayInputSettings, ValidationTakesTheLimitsOfEveryField)
{
    const struct
    {
        const char* name;
        // The texts with a NUL are built with an explicit length, because a plain literal would
        // end at the NUL and the case would test nothing.
        std::vector<ReplayInputSetting> inputs;
        // The bound is exclusive: with bound 7, slot 6 passes and slot 7 does not. It needs 64
        // bits because the highest one allowed is 4294967296, and a bound above that is refused
        // even when the slots themselves would fit.
        std::uint64_t bound;
        bool valid;
    } cases[] = {
        {"scene id of 160", {{1, std::wstring(160, L's'), L"", L""}}, kReplayInputSlotBound, true},
        {"scene id of 161", {{1, std::wstring(161, L's'), L"", L""}}, kReplayInputSlotBound, false},
        {"audio id of 161", {{1, L"", std::wstring(161, L'a'), L""}}, kReplayInputSlotBound, false},
        {"folder of 32767", {{1, L"", L"", std::wstring(32767, L'f')}}, kReplayInputSlotBound, true},
        {"folder of 32768", {{1, L"", L"", std::wstring(32768, L'f')}}, kReplayInputSlotBound, false},
        {"NUL in the audio id", {{1, L"", std::wstring(L"a\0b", 3), L""}}, kReplayInputSlotBound, false},
        {"NUL in the folder", {{1, L"", L"", std::wstring(L"\0", 1)}}, kReplayInputSlotBound, false},
        {"number at the bound", Slots({7}), 7, false},
        {"number below the bound", Slots({6}), 7, true},
        {"bound 0", Slots({1}), 0, false},
        {"bound past 32 bits", Slots({1}), kReplayInputSlotBound + 1, false},
        {"no input", {}, kReplayInputSlotBound, false},
        {"4096 inputs", Counted(4096), kReplayInputSlotBound, true},
        {"4097 inputs", Counted(4097), kReplayInputSlotBound, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CoreResult result = ValidateReplayInputs(c.inputs, c.bound);
        EXPECT_EQ(result.Succeeded(), c.valid);
        if (!c.valid)
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, kInvalid));
        }
    }
}

TEST(ReplayInputSettings, TheDraftEditorAddsNewNumbersAndNeverRemovesTheLastInput)
{
    std::vector<ReplayInputSetting> draft = Slots({1, 2, 3});
    std::uint64_t next = 4;
    // The last argument selects the action: 0 appends an input with the number in next and raises
    // next by one, any other value removes the input with that number and leaves next alone.
    ASSERT_TRUE(Succeeds(EditReplayInputDraft(draft, next, 0)));
    EXPECT_THAT(Numbers(draft), testing::ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(next, 5u);
    ASSERT_TRUE(Succeeds(EditReplayInputDraft(draft, next, 2)));
    EXPECT_THAT(Numbers(draft), testing::ElementsAre(1, 3, 4));
    EXPECT_EQ(next, 5u);
    // Slot 2 was removed just before, so there is nothing left to remove.
    EXPECT_TRUE(FailsWith(EditReplayInputDraft(draft, next, 2), CoreErrorCode::InvalidArgument, kInvalid));
    ASSERT_TRUE(Succeeds(EditReplayInputDraft(draft, next, 1)));
    ASSERT_TRUE(Succeeds(EditReplayInputDraft(draft, next, 3)));
    EXPECT_TRUE(FailsWith(EditReplayInputDraft(draft, next, 4), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_THAT(Numbers(draft), testing::ElementsAre(4));
    // A number freed by a removal is not handed out again.
    ASSERT_TRUE(Succeeds(EditReplayInputDraft(draft, next, 0)));
    EXPECT_THAT(Numbers(draft), testing::ElementsAre(4, 5));

    // The next number is already taken by slot 7, so adding would create a duplicate; the draft
    // must stay unchanged.
    std::vector<ReplayInputSetting> stale = Slots({7});
    std::uint64_t staleNext = 7;
    EXPECT_TRUE(FailsWith(EditReplayInputDraft(stale, staleNext, 0), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_EQ(stale, Slots({7}));

    // 4294967295 is the last number that can be given out. Adding it moves next to the bound, and
    // from then on adding fails although the list is short.
    std::vector<ReplayInputSetting> last = Slots({4294967294u});
    std::uint64_t lastNext = 4294967295u;
    ASSERT_TRUE(Succeeds(EditReplayInputDraft(last, lastNext, 0)));
    EXPECT_EQ(lastNext, kReplayInputSlotBound);
    EXPECT_TRUE(FailsWith(EditReplayInputDraft(last, lastNext, 0), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_EQ(last.size(), 2u);

    // Number 4097 is free and valid, so it is the length limit of 4096 that refuses this addition.
    std::vector<ReplayInputSetting> full = Counted(4096);
    std::uint64_t fullNext = 4097;
    EXPECT_TRUE(FailsWith(EditReplayInputDraft(full, fullNext, 0), CoreErrorCode::InvalidArgument, kInvalid));
    EXPECT_EQ(full.size(), 4096u);
}

} // namespace
} // namespace Orvex::Native::Core
