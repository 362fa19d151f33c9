// The records every export and command reports in, and the filter their texts pass.

#include "automation/src/AutomationRecords.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;
using OrvexAutomationTest::Ascii;

struct SanitizeCase
{
    const wchar_t* given;
    const wchar_t* expected;
};

void PrintTo(const SanitizeCase& entry, std::ostream* out)
{
    const std::wstring given = entry.given;
    *out << std::string(given.begin(), given.end());
}

class SanitizeAutomationTextCases : public ::testing::TestWithParam<SanitizeCase>
{
};

TEST_P(SanitizeAutomationTextCases, GivesTheUserTextOrTheGenericSentence)
{
    EXPECT_EQ(SanitizeAutomationText(GetParam().given), std::wstring(GetParam().expected));
}

constexpr const wchar_t* Generic = L"Request could not be completed.";

INSTANTIATE_TEST_SUITE_P(
    Messages, SanitizeAutomationTextCases,
    ::testing::Values(SanitizeCase{L"", L""},
                      SanitizeCase{L"Hotkey focus state is not valid.", L"Hotkey focus state is not valid."},
                      SanitizeCase{L"Command is already registered.", L"Command is already registered."},
                      // A fragment inside a longer word counts.
                      SanitizeCase{L"Command handler cannot be empty.", Generic},
                      SanitizeCase{L"Automation registry handle is stale or no longer owned by this process.", Generic},
                      SanitizeCase{L"The file was replaced atomically.", Generic},
                      SanitizeCase{L"Download it with curl.", Generic}, SanitizeCase{L"A metallic finish.", Generic},
                      // Fragments are found in the lower-case form; spaces are part of them.
                      SanitizeCase{L"RUNTIME stopped.", Generic}, SanitizeCase{L"The CMD0 contract failed.", Generic},
                      SanitizeCase{L"Typed values only.", Generic},
                      SanitizeCase{L"typedvalue only.", L"typedvalue only."}, SanitizeCase{L"Read C:\\Users.", Generic},
                      SanitizeCase{L"Read \\\\server.", Generic}, SanitizeCase{L"Open libfoo.so now.", Generic},
                      SanitizeCase{L"Flags must be zero.", Generic}, SanitizeCase{L"Ask the CommandRegistry.", Generic},
                      // Texts that pass are reworded for users.
                      SanitizeCase{L"Command stable name is not in the authoritative native catalog.",
                                   L"Command stable name is not in the authoritative Orvex catalog."},
                      SanitizeCase{L"native and native again", L"Orvex and Orvex again"},
                      SanitizeCase{L"Native tools", L"Orvex tools"},
                      SanitizeCase{L"The temp file and the Temp file.", L"The file and the File."}));

TEST(ReplaceAll, NeverSearchesTheInsertedTextAndIgnoresAnEmptyPattern)
{
    std::wstring text = L"aaa";
    ReplaceAll(text, L"a", L"aa");
    EXPECT_EQ(text, L"aaaaaa");
    ReplaceAll(text, L"", L"x");
    EXPECT_EQ(text, L"aaaaaa");
    std::wstring overlapping = L"aaaa";
    ReplaceAll(overlapping, L"aa", L"b");
    EXPECT_EQ(overlapping, L"bb");
}

TEST(AutomationRecords, BuildersSanitizeTheMessageAndNeverStoreTheKey)
{
    OrvexAutomationStatus status = MakeStatus(5, L"Automation registry handle is stale.", L"some.key");
    EXPECT_EQ(status.size, 80u);
    EXPECT_EQ(status.code, 5u);
    EXPECT_EQ(Ascii(status.message), "Request could not be completed.");
    EXPECT_EQ(status.key.size, 32u);
    EXPECT_EQ(status.key.data, nullptr);
    DisposeStatus(status);

    OrvexAutomationCommandResult result = MakeCommandResult(1, 3, L"Commands are shutting down.", L"CORE");
    EXPECT_EQ(result.size, 144u);
    EXPECT_EQ(result.lifecycle, 3u);
    EXPECT_EQ(Ascii(result.message), "Commands are shutting down.");
    EXPECT_EQ(result.key.data, nullptr);
    EXPECT_EQ(result.dataKind, 0u);
    // A result that returns nothing has an all-zero data string.
    EXPECT_EQ(result.data.size, 0u);
    EXPECT_EQ(result.data.owner, nullptr);
    DisposeCommandResult(result);
    EXPECT_EQ(result.size, 144u);
    EXPECT_EQ(result.code, 0u);
    EXPECT_EQ(result.lifecycle, 0u);
    EXPECT_EQ(result.data.size, 32u);
    EXPECT_EQ(result.message.owner, nullptr);
    DisposeCommandResult(result);

    OrvexAutomationCommandAvailability empty = MakeAvailability(0, true, L"");
    EXPECT_EQ(empty.available, 1u);
    EXPECT_EQ(empty.message.data, nullptr);
    EXPECT_EQ(empty.message.size, 32u);
    DisposeAvailability(empty);
}

TEST(AutomationRecords, ADisposedAvailabilityReadsNotAvailableAndMayBeDisposedAgain)
{
    OrvexAutomationCommandAvailability availability = MakeAvailability(3, false, L"Busy now.");
    ASSERT_NE(availability.message.owner, nullptr);
    DisposeAvailability(availability);
    EXPECT_EQ(availability.size, 80u);
    EXPECT_EQ(availability.code, 1u);
    EXPECT_EQ(availability.available, 0u);
    EXPECT_EQ(availability.message.owner, nullptr);
    DisposeAvailability(availability);
    EXPECT_EQ(availability.code, 1u);
}

TEST(AutomationRecords, OwnedStringsHoldSurrogatePairsAndTheEmptyFormOwnsNothing)
{
    OrvexAutomationOwnedString text = MakeOwnedString(std::wstring(L"a\U0001F600"));
    ASSERT_EQ(text.length, 3u);
    EXPECT_EQ(text.data[1], 0xD83D);
    EXPECT_EQ(text.data[2], 0xDE00);
    EXPECT_EQ(text.data[3], u'\0');
    EXPECT_EQ(FromAbiText(text.data, text.length), std::wstring(L"a\U0001F600"));
    DisposeOwnedString(text);
    EXPECT_EQ(text.size, 32u);
    EXPECT_EQ(text.data, nullptr);
    DisposeOwnedString(text);

    const OrvexAutomationOwnedString empty = MakeOwnedString(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(empty.size, 32u);
    EXPECT_EQ(empty.owner, nullptr);

    EXPECT_THROW(ToAbiText(std::wstring(1, static_cast<wchar_t>(0xD800))), std::invalid_argument);
    const char16_t unpaired[] = {0xDC00, 0};
    EXPECT_THROW(FromAbiText(unpaired), std::invalid_argument);
    EXPECT_EQ(FromAbiText(nullptr), L"");
}

TEST(AutomationRecords, AbiTextEqualsComparesTheWholeLiteral)
{
    EXPECT_TRUE(AbiTextEquals(u"scene", 5, u"scene"));
    EXPECT_FALSE(AbiTextEquals(u"scene", 4, u"scene"));
    EXPECT_FALSE(AbiTextEquals(u"scenes", 6, u"scene"));
    EXPECT_TRUE(AbiTextEquals(u"anything", 0, u""));
    EXPECT_FALSE(AbiTextEquals(nullptr, 0, u""));
    EXPECT_FALSE(AbiTextEquals(u"scene", 5, nullptr));
}

} // namespace
